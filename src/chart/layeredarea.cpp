#include "chart/layeredarea.h"

#include "base/dictread.h"

namespace tvn::chart {

void Layeredarea::draw()
{
    std::vector<std::vector<double>> ys;
    for (const auto *c : columns("y"))
        ys.push_back(*c);
    plot::StackplotOptions o;
    o.labels = m_longnames.mid(1);
    o.props.insert("alpha", 0.8);
    m_layers = m_ax->stackplot(*column("x"), ys, o);
    for (const auto &l : m_layers) {
        l->setPicker(5.0);
        own(l);
    }
}

Dict Layeredarea::readRecord() const
{
    QVariantList colors;
    for (const auto &l : m_layers) {
        QVariant c = l->get("facecolor");
        if (c.typeId() == QMetaType::QVariantList && !c.toList().isEmpty() &&
            c.toList().first().typeId() == QMetaType::QVariantList)
            c = c.toList().first();
        colors << hexAlpha(c);
    }
    Dict out;
    out.insert("colors", colors);
    out.insert("alpha", 0.8);
    if (!m_layers.empty() && m_layers.front()->alpha())
        out.insert("alpha", *m_layers.front()->alpha());
    return out;
}

void Layeredarea::applyRecord(const Dict &parm)
{
    const QVariantList colors = requireList(requiredValue(parm, "colors"), "colors");
    const double alpha = readNumber(parm, "alpha");
    if (size_t(colors.size()) != m_layers.size())
        throw ValueError(
            QStringLiteral("colors holds %1 colours for %2 layers").arg(colors.size()).arg(m_layers.size()));
    for (const QVariant &c : colors)
        plot::toRgba(c);
    for (size_t i = 0; i < m_layers.size(); ++i) {
        Dict props;
        props.insert("facecolor", colors[qsizetype(i)]);
        props.insert("alpha", alpha);
        m_layers[i]->set(props);
    }
}

}  // namespace tvn::chart
