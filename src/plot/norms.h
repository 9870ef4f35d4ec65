#pragma once
// Norms: maps from data values onto [0, 1] (or, for BoundaryNorm, onto colour-table indices)
// before a colour map colours them. Calling a norm first takes its unset limits from the values
// it sees (autoscaleNone), as the library does. NaN maps to NaN (the map's bad colour); values
// outside the limits map below 0 or above 1 unless clip is set.
#include <memory>
#include <optional>
#include <vector>

#include <QString>

namespace tvn::plot {

class Normalize {
public:
    explicit Normalize(std::optional<double> vmin = std::nullopt, std::optional<double> vmax = std::nullopt,
                       bool clip = false)
        : m_vmin(vmin), m_vmax(vmax), m_clip(clip)
    {
    }
    virtual ~Normalize() = default;
    virtual QString className() const { return QStringLiteral("Normalize"); }
    std::optional<double> vmin() const { return m_vmin; }
    std::optional<double> vmax() const { return m_vmax; }
    virtual void setVmin(std::optional<double> v) { m_vmin = v; }
    virtual void setVmax(std::optional<double> v) { m_vmax = v; }
    bool clip() const { return m_clip; }
    void setClip(bool c) { m_clip = c; }
    bool scaled() const { return m_vmin && m_vmax; }
    // Sets the unset limits from the finite values (positive ones for LogNorm).
    virtual void autoscaleNone(const double *data, std::size_t n);
    // Forgets both limits and takes them from the values.
    virtual void autoscale(const double *data, std::size_t n);

    // The normalised values; out may be data. Unset limits are first taken from the values;
    // ValueError when vmin > vmax (or the norm's own order rules fail).
    void operator()(const double *data, double *out, std::size_t n);
    // One value for the limits as they are; ValueError when a limit is unset.
    double operator()(double v) const { return map(v); }
    virtual double map(double v) const;
    // The data value of a normalised value; ValueError when the norm has no inverse.
    virtual double inverse(double v) const;
    // Whether the norm's results are colour-table indices (BoundaryNorm) rather than [0, 1].
    virtual bool mapsToIndices() const { return false; }

protected:
    // The checks done once per call before mapping values (limits set, in order).
    virtual void checkLimits() const;
    std::optional<double> m_vmin, m_vmax;
    bool m_clip;
};
using NormalizePtr = std::shared_ptr<Normalize>;

// Logarithmic (base 10); values <= 0 map to NaN and do not take part in autoscaling.
class LogNorm : public Normalize {
public:
    using Normalize::Normalize;
    QString className() const override { return QStringLiteral("LogNorm"); }
    void autoscaleNone(const double *data, std::size_t n) override;
    void autoscale(const double *data, std::size_t n) override;
    double map(double v) const override;
    double inverse(double v) const override;

protected:
    void checkLimits() const override;  // ValueError "Invalid vmin or vmax" for limits <= 0
};

// Linear within +-linthresh (stretched by linscale), logarithmic outside.
class SymLogNorm : public Normalize {
public:
    // ValueError when linthresh <= 0.
    SymLogNorm(double linthresh, double linscale = 1.0, std::optional<double> vmin = std::nullopt,
               std::optional<double> vmax = std::nullopt, bool clip = false, double base = 10);
    QString className() const override { return QStringLiteral("SymLogNorm"); }
    double linthresh() const { return m_linthresh; }
    double linscale() const { return m_linscale; }
    double base() const { return m_base; }
    double map(double v) const override;
    double inverse(double v) const override;
    double transform(double v) const;
    double inverseTransform(double v) const;

private:
    double m_linthresh, m_linscale, m_base, m_linscaleAdj;
};

// ((v - vmin) / (vmax - vmin)) ^ gamma, values below vmin at 0.
class PowerNorm : public Normalize {
public:
    explicit PowerNorm(double gamma, std::optional<double> vmin = std::nullopt,
                       std::optional<double> vmax = std::nullopt, bool clip = false)
        : Normalize(vmin, vmax, clip), m_gamma(gamma)
    {
    }
    QString className() const override { return QStringLiteral("PowerNorm"); }
    double gamma() const { return m_gamma; }
    double map(double v) const override;
    double inverse(double v) const override;

private:
    double m_gamma;
};

// Two linear pieces: [vmin, vcenter] onto [0, 0.5], [vcenter, vmax] onto [0.5, 1].
class TwoSlopeNorm : public Normalize {
public:
    // ValueError unless vmin < vcenter < vmax (for the limits given).
    explicit TwoSlopeNorm(double vcenter, std::optional<double> vmin = std::nullopt,
                          std::optional<double> vmax = std::nullopt);
    QString className() const override { return QStringLiteral("TwoSlopeNorm"); }
    double vcenter() const { return m_vcenter; }
    void setVcenter(double c) { m_vcenter = c; }
    // A limit on the wrong side of the centre is mirrored from the other one.
    void autoscaleNone(const double *data, std::size_t n) override;
    double map(double v) const override;
    double inverse(double v) const override;

protected:
    void checkLimits() const override;

private:
    double m_vcenter;
};

// Symmetric about vcenter: the limits are vcenter -+ halfrange, halfrange taken from the data
// when unset.
class CenteredNorm : public Normalize {
public:
    explicit CenteredNorm(double vcenter = 0, std::optional<double> halfrange = std::nullopt, bool clip = false);
    QString className() const override { return QStringLiteral("CenteredNorm"); }
    double vcenter() const { return m_vcenter; }
    void setVcenter(double c);
    std::optional<double> halfrange() const { return m_halfrange; }
    void setHalfrange(std::optional<double> h);
    void autoscaleNone(const double *data, std::size_t n) override;
    void autoscale(const double *data, std::size_t n) override;

private:
    double m_vcenter;
    std::optional<double> m_halfrange;
};

// Discrete: the index of the bin between boundaries, spread over `ncolors` table entries.
// extend ("neither", "both", "min", "max") adds a bin below / above the boundaries.
class BoundaryNorm : public Normalize {
public:
    // ValueError for fewer than 2 boundaries, clip together with extend, or more bins than colours.
    BoundaryNorm(std::vector<double> boundaries, int ncolors, bool clip = false,
                 const QString &extend = QStringLiteral("neither"));
    QString className() const override { return QStringLiteral("BoundaryNorm"); }
    const std::vector<double> &boundaries() const { return m_boundaries; }
    int ncolors() const { return m_ncolors; }
    QString extend() const { return m_extend; }
    void autoscaleNone(const double *, std::size_t) override {}
    void autoscale(const double *, std::size_t) override {}
    double map(double v) const override;      // an index: -1 under, ncolors over
    double inverse(double v) const override;  // ValueError: not invertible
    bool mapsToIndices() const override { return true; }

private:
    std::vector<double> m_boundaries;
    int m_ncolors, m_nregions, m_offset;
    QString m_extend;
};

}  // namespace tvn::plot
