#include "plot/artist.h"

#include "base/errors.h"
#include "plot/rcparams.h"

namespace tvn::plot {

void Artist::setAlpha(std::optional<double> a)
{
    if (a && !(*a >= 0 && *a <= 1))
        throw ValueError(QStringLiteral("alpha (%1) is outside 0-1 range").arg(*a));
    m_alpha = a;
}

bool Artist::contains(double x, double y, double radius) const
{
    return !m_extent.isNull() && m_extent.padded(radius).contains(x, y);
}

void Artist::remove()
{
    if (!m_remover)
        throw ValueError(QStringLiteral("cannot remove artist"));
    auto f = std::move(m_remover);
    m_remover = nullptr;
    f();
}

QColor Artist::withAlpha(const QColor &c) const
{
    if (!m_alpha || c.alpha() == 0)
        return c;
    QColor q = c;
    q.setAlphaF(float(*m_alpha));
    return q;
}

QString shortLineStyle(const QString &ls)
{
    if (ls == "-" || ls == "solid")
        return "-";
    if (ls == "--" || ls == "dashed")
        return "--";
    if (ls == "-." || ls == "dashdot")
        return "-.";
    if (ls == ":" || ls == "dotted")
        return ":";
    if (ls == "None" || ls == "none" || ls == " " || ls.isEmpty())
        return "None";
    throw ValueError(QStringLiteral("'%1' is not a valid value for ls; supported values are '-', '--', '-.', ':', "
                                    "'None', ' ', '', 'solid', 'dashed', 'dashdot', 'dotted'")
                         .arg(ls));
}

QString longLineStyle(const QString &ls)
{
    const QString s = shortLineStyle(ls);
    if (s == "-")
        return "solid";
    if (s == "--")
        return "dashed";
    if (s == "-.")
        return "dashdot";
    if (s == ":")
        return "dotted";
    return "None";
}

std::vector<double> dashPattern(const QString &ls, double linewidth)
{
    const QString s = shortLineStyle(ls);
    QString key;
    if (s == "--")
        key = "lines.dashed_pattern";
    else if (s == "-.")
        key = "lines.dashdot_pattern";
    else if (s == ":")
        key = "lines.dotted_pattern";
    else
        return {};
    std::vector<double> d;
    const double scale = rc().flag("lines.scale_dashes") ? std::max(linewidth, 0.0) : 1.0;
    for (const QVariant &v : rc().value(key).toList())
        d.push_back(v.toDouble() * (scale > 0 ? scale : 1.0));
    return d;
}

}  // namespace tvn::plot
