#include "chart/countbars.h"

#include "base/dictread.h"

namespace tvn::chart {

void Countbars::draw()
{
    plot::HistOptions o;
    o.bins = plot::Bins::ofRule(QStringLiteral("sqrt"));
    o.density = true;
    o.histtype = QStringLiteral("barstacked");
    o.orientation = m_options.value("orientation", QStringLiteral("vertical")).toString();
    o.color = {m_options.value("initcolor", QStringLiteral("#1f77b4ff"))};
    o.label = {m_name};
    o.props.insert("linewidth", 0.2);
    m_hist = m_ax->hist(plot::Values(*column("y")), o);
    for (const plot::BarContainerPtr &b : m_hist.bars) {
        m_containers.push_back(b);
        for (const auto &p : b->patches())
            own(p);
    }
}

Dict Countbars::readRecord() const
{
    Dict out;
    if (m_hist.bars.empty() || m_hist.bars.front()->patches().empty())
        return out;
    const auto &p = *m_hist.bars.front()->patches().front();
    out.insert("facecolor", hexAlpha(p.get("facecolor")));
    out.insert("edgecolor", hexAlpha(p.get("edgecolor")));
    out.insert("linewidth", p.get("linewidth"));
    return out;
}

void Countbars::applyRecord(const Dict &parm)
{
    Dict props;
    for (const char *k : {"facecolor", "edgecolor", "linewidth"})
        props.insert(QString::fromLatin1(k), requiredValue(parm, k));
    plot::Rectangle scratch(QPointF(0, 0), 1, 1);
    scratch.set(props);
    for (const plot::BarContainerPtr &b : m_hist.bars)
        for (const auto &p : b->patches())
            p->set(props);
}

std::vector<FitColumn> Countbars::fitobjdata() const
{
    if (m_hist.n.empty())
        return {};
    std::vector<double> centres;
    for (size_t i = 0; i + 1 < m_hist.bins.size(); ++i)
        centres.push_back((m_hist.bins[i] + m_hist.bins[i + 1]) / 2);
    return {{m_longnames.value(0, "X"), centres, m_units.value(0), QStringLiteral("float64")},
            {QStringLiteral("density"), m_hist.n.front(), {}, QStringLiteral("float64")}};
}

}  // namespace tvn::chart
