/*
 * Draws one bar container per y column at positions 0 to n-1, labels those positions with the x
 * values, and saves or restores one face colour per container. draw fills m_bars in column order
 * and both record methods walk it in that order, so colour j belongs to y column j. applyRecord
 * checks its list against m_bars, so a record fits only after draw has built the containers.
 */
#include "chart/barsartist.h"

#include "base/dictread.h"
#include "base/pyrepr.h"

namespace tvn::chart {

void Barsartist::draw()
{
    const std::vector<double> &x = *column("x");
    const auto ys = columns("y");
    const auto errs = columns("yerr");
    const bool horizontal = m_options.value("orientation").toString() == QLatin1String("horizontal");
    const bool stacked = m_options.value("stacked").toBool();
    const QStringList ynames = m_options.value("ynames").toStringList();
    const size_t n = x.size(), k = ys.size();
    std::vector<double> pos(n), bottom(n, 0.0);
    QStringList ticks;
    for (size_t i = 0; i < n; ++i)
        ticks << pyFloatRepr(x[i]);
    // grouped bars share the 0.8 of each category; stacked ones take it whole
    const double width = stacked ? 0.8 : 0.8 / double(std::max<size_t>(k, 1));
    m_bars.clear();
    for (size_t j = 0; j < k; ++j) {
        // With two grouped columns width is 0.4, so category 0 gets bar centres -0.2 and 0.2 and
        // the pair fills -0.4 to 0.4 around its tick.
        for (size_t i = 0; i < n; ++i)
            pos[i] = stacked ? double(i) : double(i) - 0.4 + width * (double(j) + 0.5);
        plot::BarOptions o;
        o.width = {width};
        if (stacked)
            o.bottom = bottom;
        if (j < errs.size())
            (horizontal ? o.xerr : o.yerr) = plot::ErrorValues{*errs[j], {}};
        o.label = ynames.value(qsizetype(j), QStringLiteral("%1%2").arg(m_name).arg(j));
        o.capsize = 3;
        auto bars = horizontal ? m_ax->barh(pos, *ys[j], o) : m_ax->bar(pos, *ys[j], o);
        // The sums grow only after the column is drawn: values 2 then 3 put the second bar from 2
        // to 5.
        if (stacked)
            for (size_t i = 0; i < n; ++i)
                bottom[i] += (*ys[j])[i];
        m_bars.push_back(bars);
        m_containers.push_back(bars);
        for (const auto &p : bars->patches())
            own(p);
    }
    std::vector<double> centres(n);
    for (size_t i = 0; i < n; ++i)
        centres[i] = double(i);
    if (horizontal)
        m_ax->setYticks(centres, ticks);
    else
        m_ax->setXticks(centres, ticks);
}

Dict Barsartist::readRecord() const
{
    QVariantList colors;
    // The first patch speaks for its whole set. A set without patches adds a null entry, which
    // keeps the list as long as m_bars.
    for (const auto &b : m_bars)
        colors << (b->patches().empty() ? QVariant() : QVariant(hexAlpha(b->patches().front()->get("facecolor"))));
    Dict out;
    out.insert("facecolors", colors);
    return out;
}

void Barsartist::applyRecord(const Dict &parm)
{
    const QVariantList colors = requireList(requiredValue(parm, "facecolors"), "facecolors");
    if (size_t(colors.size()) != m_bars.size())
        throw ValueError(
            QStringLiteral("facecolors holds %1 colours for %2 bar sets").arg(colors.size()).arg(m_bars.size()));
    // Parsing every colour first lets a bad one throw before any bar set has been recoloured.
    for (const QVariant &c : colors)
        plot::toRgba(c);
    for (size_t j = 0; j < m_bars.size(); ++j) {
        Dict props;
        props.insert("facecolor", colors[qsizetype(j)]);
        for (const auto &p : m_bars[j]->patches())
            p->set(props);
    }
}

}  // namespace tvn::chart
