/*
 * Converts values to scale coordinates and back for the logarithmic and symmetric logarithmic
 * scales, and builds scales by name. makeScale reads keyword parameters, fills in defaults and
 * passes them to a constructor; forward and inverse then work from the stored members alone. Each
 * inverse mirrors its forward, so the two must change together.
 */
#include "plot/scale.h"

#include <cmath>
#include <limits>

#include "base/errors.h"

namespace tvn::plot {

double LogScale::forward(double v) const
{
    // Non-positive values map far below the axis instead of to NaN, so lines are clipped, not lost.
    if (v <= 0)
        return -1000;
    return std::log(v) / std::log(m_base);
}

double LogScale::inverse(double v) const
{
    // The floor of -1000 underflows to 0 in base 10, so non-positive inputs do not round-trip.
    return std::pow(m_base, v);
}

std::pair<double, double> LogScale::limitRange(double vmin, double vmax, double minpos) const
{
    if (!std::isfinite(minpos))
        minpos = 1e-300;
    return {vmin <= 0 ? minpos : vmin, vmax <= 0 ? minpos : vmax};
}

SymmetricalLogScale::SymmetricalLogScale(double base, double linthresh, double linscale)
    : m_base(base), m_linthresh(linthresh), m_linscale(linscale)
{
    if (base <= 1.0)
        throw ValueError(QStringLiteral("'base' must be larger than 1"));
    if (linthresh <= 0.0)
        throw ValueError(QStringLiteral("'linthresh' must be positive"));
    if (linscale <= 0.0)
        throw ValueError(QStringLiteral("'linscale' must be positive"));
    m_linscaleAdj = linscale / (1.0 - 1.0 / base);
}

double SymmetricalLogScale::forward(double v) const
{
    const double a = std::fabs(v);
    if (a <= m_linthresh)
        return v * m_linscaleAdj;
    // With the defaults, 2 maps to 2.222 by either branch, so the curve has no jump, and 20 maps
    // to 2 * (1.111 + 1) = 4.222.
    return std::copysign(m_linthresh * (m_linscaleAdj + std::log(a / m_linthresh) / std::log(m_base)), v);
}

double SymmetricalLogScale::inverse(double v) const
{
    const double a = std::fabs(v);
    // The threshold in scale coordinates, 2.222 with the defaults.
    const double invlinthresh = m_linthresh * m_linscaleAdj;
    if (a <= invlinthresh)
        return v / m_linscaleAdj;
    return std::copysign(m_linthresh * std::pow(m_base, a / m_linthresh - m_linscaleAdj), v);
}

ScalePtr makeScale(const QString &name, const Dict &params)
{
    auto num = [&](const char *k, double def) {
        const QVariant *v = params.find(QLatin1String(k));
        // Keys the chosen scale does not ask for are ignored.
        return v ? v->toDouble() : def;
    };
    if (name == "linear")
        return std::make_shared<LinearScale>();
    if (name == "log")
        return std::make_shared<LogScale>(num("base", 10));
    if (name == "symlog")
        return std::make_shared<SymmetricalLogScale>(num("base", 10), num("linthresh", 2), num("linscale", 1));
    throw ValueError(QStringLiteral("'%1' is not a valid value for scale; supported values are 'linear', 'log', "
                                    "'symlog'")
                         .arg(name));
}

}  // namespace tvn::plot
