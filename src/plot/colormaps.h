#pragma once
// Colour maps and the linear norm: a Colormap turns values in [0, 1] into colours through a
// lookup table of N entries, with separate colours for values below 0 ("under"), above 1
// ("over") and NaN ("bad", transparent by default). ListedColormap holds its colours;
// LinearSegmentedColormap interpolates per-channel anchor tables. The registry knows
// "viridis", "gray" and "jet" and their reversed "_r" forms.
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QRgb>
#include <QString>
#include <QStringList>

#include "plot/colors.h"
#include "plot/norms.h"

namespace tvn::plot {

class Colormap;
using ColormapPtr = std::shared_ptr<Colormap>;

class Colormap {
public:
    virtual ~Colormap() = default;
    virtual QString className() const = 0;
    QString name() const { return m_name; }
    int N() const { return int(m_lut.size()); }

    // The colour of a normalised value (NaN: bad, < 0: under, > 1: over; 1 is the last entry).
    Rgba operator()(double x) const { return entry(index(x)); }
    // The lookup index of a normalised value: 0..N-1, or N (under), N+1 (over), N+2 (bad).
    int index(double x) const
    {
        if (x != x)
            return N() + 2;
        double xa = x * N();
        if (xa < 0)
            return N();
        if (xa >= N())
            return xa == N() ? N() - 1 : N() + 1;
        return int(xa);
    }
    // The lookup index of a table index as a norm of indices gives it: < 0 under, >= N over.
    int indexOfEntry(double i) const
    {
        if (i != i)
            return N() + 2;
        return i < 0 ? N() : i >= N() ? N() + 1 : int(i);
    }
    // Entries 0..N-1 of the table, then under, over and bad.
    Rgba entry(int i) const;
    const std::vector<Rgba> &lut() const { return m_lut; }

    Rgba bad() const { return m_bad; }
    Rgba under() const { return m_under.value_or(m_lut.front()); }
    Rgba over() const { return m_over.value_or(m_lut.back()); }
    void setBad(const Rgba &c) { m_bad = c; }
    void setUnder(const Rgba &c) { m_under = c; }
    void setOver(const Rgba &c) { m_over = c; }

    // The map with its table in reverse order and under/over swapped, named name + "_r".
    virtual ColormapPtr reversed() const = 0;
    // The same map with `lutsize` entries.
    virtual ColormapPtr resampled(int lutsize) const = 0;

    // The N + 3 entries of the table as premultiplied 8-bit ARGB; `alpha` replaces the
    // entries' own alpha (a transparent bad colour stays transparent).
    std::vector<QRgb> premultipliedTable(std::optional<double> alpha = std::nullopt) const;

protected:
    Colormap(QString name, std::vector<Rgba> lut) : m_name(std::move(name)), m_lut(std::move(lut)) {}
    void copyExtremes(Colormap &to, bool swap) const;
    QString reversedName() const;
    QString m_name;
    std::vector<Rgba> m_lut;
    Rgba m_bad{0, 0, 0, 0};
    std::optional<Rgba> m_under, m_over;
};

class ListedColormap : public Colormap {
public:
    // The colours are used as they are; with N larger than their count they repeat in order.
    explicit ListedColormap(std::vector<Rgba> colors, const QString &name = QStringLiteral("from_list"),
                            std::optional<int> N = std::nullopt);
    QString className() const override { return QStringLiteral("ListedColormap"); }
    const std::vector<Rgba> &colors() const { return m_lut; }
    ColormapPtr reversed() const override;
    ColormapPtr resampled(int lutsize) const override;
};

// One channel's anchors: (x, value below x, value above x), x rising from 0 to 1.
using SegmentTable = std::vector<std::array<double, 3>>;

class LinearSegmentedColormap : public Colormap {
public:
    // ValueError when a table does not start at 0, end at 1 or rise in x.
    LinearSegmentedColormap(const QString &name, std::array<SegmentTable, 3> rgb, int N = 256, double gamma = 1.0);
    // Channels given as functions of x in [0, 1] (values clipped to [0, 1]).
    using ChannelFunction = std::function<double(double)>;
    LinearSegmentedColormap(const QString &name, std::array<ChannelFunction, 3> rgb, int N = 256, double gamma = 1.0);
    QString className() const override { return QStringLiteral("LinearSegmentedColormap"); }
    // Empty tables for a map of functions.
    const std::array<SegmentTable, 3> &segmentData() const { return m_segments; }
    bool isFunctional() const { return bool(m_functions[0]); }
    double gamma() const { return m_gamma; }
    ColormapPtr reversed() const override;
    ColormapPtr resampled(int lutsize) const override;

private:
    std::array<SegmentTable, 3> m_segments;
    std::array<ChannelFunction, 3> m_functions;
    double m_gamma;
};

// A new copy of a registered map (empty name: the rc "image.cmap"); `lut` resamples it.
// ValueError naming the known maps for any other name.
ColormapPtr getCmap(const QString &name = {}, std::optional<int> lut = std::nullopt);
// The registered names, sorted case-insensitively.
QStringList colormapNames();

// The link from data to colours shared by images and collections: an array, a norm and a colour
// map. Changes through these setters call changed(), which marks the owner stale and tells the
// listeners (a colour bar) about it.
class ScalarMappable {
public:
    explicit ScalarMappable(NormalizePtr norm = {}, ColormapPtr cmap = {});
    virtual ~ScalarMappable() = default;

    // Values coloured by the map; an empty array means "no mapped colours".
    const std::vector<double> &array() const { return m_array; }
    bool hasArray() const { return m_hasArray; }
    void setArray(std::vector<double> a);
    void clearArray();

    ColormapPtr cmap() const { return m_cmap; }
    void setCmap(ColormapPtr c);        // null: the rc "image.cmap"
    void setCmap(const QString &name);  // a registered map (ValueError otherwise)
    NormalizePtr norm() const { return m_norm; }
    void setNorm(NormalizePtr n);  // null: a new Normalize; unset limits from the array
    std::pair<std::optional<double>, std::optional<double>> clim() const { return {m_norm->vmin(), m_norm->vmax()}; }
    // Unset ends keep their value.
    void setClim(std::optional<double> vmin, std::optional<double> vmax);
    // The norm's limits from the array (all / the unset ones).
    void autoscale();
    void autoscaleNone();

    // Values through the norm and the map; alpha replaces the map's alpha when set.
    Rgba toRgba(double v, std::optional<double> alpha = std::nullopt) const;
    std::vector<Rgba> toRgba(const std::vector<double> &v, std::optional<double> alpha = std::nullopt) const;

    // Tells the owner and the listeners that the mapping changed.
    void changed();
    // A listener called on every change; the id removes it.
    int addChangedListener(std::function<void()> f);
    void removeChangedListener(int id);

protected:
    // The owner's reaction to a change (an artist marks itself stale).
    virtual void mappableChanged() {}

    std::vector<double> m_array;
    bool m_hasArray = false;
    NormalizePtr m_norm;
    ColormapPtr m_cmap;

private:
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListener = 0;
};

}  // namespace tvn::plot
