#include "chartdoc/figtext.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/recordkeys.h"
#include "plot/colors.h"

namespace tvn::chart {

namespace k = recordkeys;

namespace {

Dict withDefaults(const Dict &base, const Dict &changes)
{
    Dict out = k::defaults(k::figureText);
    for (const Dict *d : {&base, &changes})
        for (auto it = d->begin(); it != d->end(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

void check(const Dict &r)
{
    requireText(requiredValue(r, "text"), "text");
    const QVariantList site = readList(r, "eventsite");
    if (site.size() != 2)
        throw ValueError(QStringLiteral("eventsite must hold two numbers"));
    requireNumber(site[0], "eventsite");
    requireNumber(site[1], "eventsite");
    if (!plot::isColorLike(r.value(k::color)))
        throw ValueError(QStringLiteral("color: invalid colour %1").arg(r.value(k::color).toString()));
    if (readNumber(r, k::fontsize) <= 0)
        throw ValueError(QStringLiteral("fontsize must be positive"));
    if (!QStringList{"left", "center", "right"}.contains(readText(r, "ha")))
        throw ValueError(QStringLiteral("ha must be 'left', 'center' or 'right'"));
    if (!QStringList{"top", "bottom", "center", "baseline", "center_baseline"}.contains(readText(r, "va")))
        throw ValueError(QStringLiteral("va must be 'top', 'bottom', 'center', 'baseline' or 'center_baseline'"));
}

}  // namespace

CaptionPtr Canvascaption::create(plot::Figure *fig, const Dict &record, const QString &name)
{
    auto c = std::make_shared<Canvascaption>();
    c->m_fig = fig;
    c->m_name = name;
    c->setPlotparm(record);
    return c;
}

void Canvascaption::setPlotparm(const Dict &record)
{
    const Dict next = withDefaults(m_parm, record);
    check(next);
    m_parm = next;
    draw();
}

void Canvascaption::draw()
{
    const QVariantList site = m_parm.value("eventsite").toList();
    plot::TextPtr t = m_fig->text(site[0].toDouble(), site[1].toDouble(), m_parm.value("text").toString());
    t->setColor(m_parm.value(k::color));
    t->font().setSize(m_parm.value(k::fontsize).toDouble());
    t->font().setFamily(m_parm.value("fontname"));
    t->setHa(m_parm.value("ha").toString());
    t->setVa(m_parm.value("va").toString());
    t->setPicker(15.0);
    t->setLabel(m_name);
    if (m_text)
        m_text->remove();
    m_text = t;
}

void Canvascaption::remove()
{
    if (m_text) {
        m_text->remove();
        m_text.reset();
    }
}

void Canvascaption::restore()
{
    if (!m_text)
        draw();
}

void Canvascaption::updatepos(double fx, double fy)
{
    m_parm.insert("eventsite", QVariantList{fx, fy});
    if (m_text)
        m_text->setPosition(fx, fy);
}

void Canvascaption::updatetext(const QString &text)
{
    m_parm.insert("text", text);
    if (m_text)
        m_text->setText(text);
}

}  // namespace tvn::chart
