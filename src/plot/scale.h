/*
 * Defines the mapping between values and the coordinate an axis is laid out in, together with the
 * tick helpers that suit each mapping. Callers work through ScalePtr and the virtual functions, so
 * they need not know which scale they hold. Parameters are fixed at construction, and the default
 * locators and formatters are created anew on each call, so axes sharing a scale do not share
 * these through it.
 */
#pragma once
// Axis scales: "linear", "log" and "symlog", each with its forward/inverse function, default
// locators and formatters, and the rule that keeps limits inside the scale's domain.
#include <functional>
#include <memory>

#include "plot/ticker.h"

namespace tvn::plot {

class Scale {
public:
    virtual ~Scale() = default;
    virtual QString name() const = 0;
    virtual double forward(double v) const = 0;
    virtual double inverse(double v) const = 0;
    virtual LocatorPtr defaultMajorLocator() const = 0;
    virtual FormatterPtr defaultMajorFormatter() const = 0;
    // Scales that do not override the two minor defaults get the null locator and formatter.
    virtual LocatorPtr defaultMinorLocator() const { return std::make_shared<NullLocator>(); }
    virtual FormatterPtr defaultMinorFormatter() const { return std::make_shared<NullFormatter>(); }
    // Limits adjusted to the domain (log: non-positive ends replaced by minpos).
    virtual std::pair<double, double> limitRange(double vmin, double vmax, double minpos) const
    {
        (void)minpos;
        return {vmin, vmax};
    }
    // True only for LinearScale; FuncScale stays false even when its function happens to be a
    // straight line.
    virtual bool isLinear() const { return false; }
};
using ScalePtr = std::shared_ptr<Scale>;

class LinearScale : public Scale {
public:
    QString name() const override { return QStringLiteral("linear"); }
    double forward(double v) const override { return v; }
    double inverse(double v) const override { return v; }
    LocatorPtr defaultMajorLocator() const override { return std::make_shared<AutoLocator>(); }
    FormatterPtr defaultMajorFormatter() const override { return std::make_shared<ScalarFormatter>(); }
    bool isLinear() const override { return true; }
};

class LogScale : public Scale {
public:
    explicit LogScale(double base = 10.0) : m_base(base) {}
    QString name() const override { return QStringLiteral("log"); }
    double forward(double v) const override;
    double inverse(double v) const override;
    LocatorPtr defaultMajorLocator() const override { return std::make_shared<LogLocator>(m_base); }
    FormatterPtr defaultMajorFormatter() const override { return std::make_shared<LogFormatterSciNotation>(m_base); }
    LocatorPtr defaultMinorLocator() const override
    {
        return std::make_shared<LogLocator>(m_base, std::vector<double>{}, QStringLiteral("auto"));
    }
    FormatterPtr defaultMinorFormatter() const override
    {
        return std::make_shared<LogFormatterSciNotation>(m_base, false);
    }
    // Needed because forward sends non-positive values to -1000: in base 10, limits of 0 and 100
    // would otherwise span -1000 to 2.
    std::pair<double, double> limitRange(double vmin, double vmax, double minpos) const override;
    double base() const { return m_base; }

private:
    double m_base;
};

// Linear within linthresh of zero and logarithmic beyond it on both sides. Zero and negative
// values are in its domain, so the inherited limitRange, which changes nothing, is enough.
class SymmetricalLogScale : public Scale {
public:
    explicit SymmetricalLogScale(double base = 10, double linthresh = 2, double linscale = 1);
    QString name() const override { return QStringLiteral("symlog"); }
    double forward(double v) const override;
    double inverse(double v) const override;
    LocatorPtr defaultMajorLocator() const override
    {
        // The locator takes the threshold first and the base second, the reverse of this class's
        // constructor.
        return std::make_shared<SymmetricalLogLocator>(m_linthresh, m_base);
    }
    FormatterPtr defaultMajorFormatter() const override
    {
        return std::make_shared<LogFormatterSciNotation>(m_base, false, std::pair<double, double>{1, 0.4}, m_linthresh);
    }
    double base() const { return m_base; }
    double linthresh() const { return m_linthresh; }
    double linscale() const { return m_linscale; }

private:
    // m_linscaleAdj is the slope of the linear part, derived once in the constructor: linscale 1
    // with base 10 gives 1 / 0.9 = 1.111. The linscale() getter returns the value as given, not
    // this one.
    double m_base, m_linthresh, m_linscale, m_linscaleAdj;
};

// A scale given by a forward function and its inverse (a colour bar's long axis on its norm's
// function); ticks as on a linear axis.
class FuncScale : public Scale {
public:
    // Both functions must be callable, since an empty std::function throws when called, and the
    // second must undo the first; neither is checked here.
    FuncScale(std::function<double(double)> forward, std::function<double(double)> inverse)
        : m_forward(std::move(forward)), m_inverse(std::move(inverse))
    {
    }
    // makeScale does not accept this name, so such a scale has to be constructed directly.
    QString name() const override { return QStringLiteral("function"); }
    double forward(double v) const override { return m_forward(v); }
    double inverse(double v) const override { return m_inverse(v); }
    LocatorPtr defaultMajorLocator() const override { return std::make_shared<AutoLocator>(); }
    FormatterPtr defaultMajorFormatter() const override { return std::make_shared<ScalarFormatter>(); }

private:
    std::function<double(double)> m_forward, m_inverse;
};

// "linear", "log", "symlog" with keyword parameters (base, linthresh, linscale); ValueError
// for an unknown name.
ScalePtr makeScale(const QString &name, const Dict &params = {});

}  // namespace tvn::plot
