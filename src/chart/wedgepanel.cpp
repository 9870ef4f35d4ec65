#include "chart/wedgepanel.h"

#include "base/dictread.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

Wedgeform::Wedgeform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    wedgecolor = new ColorListLayout(this);
    formLayout->setWidget(0, QFormLayout::FieldRole, wedgecolor);
    labelfont = new Fontlayout;
    labelfont->setFixedHeight(25);
    formLayout->setWidget(1, QFormLayout::FieldRole, labelfont);
    labelcolor = new ColorLayout(this);
    formLayout->setWidget(2, QFormLayout::FieldRole, labelcolor);
    pctfont = new Fontlayout;
    pctfont->setFixedHeight(25);
    formLayout->setWidget(3, QFormLayout::FieldRole, pctfont);
    pctcolor = new ColorLayout(this);
    formLayout->setWidget(4, QFormLayout::FieldRole, pctcolor);
    useApplyAllButton(pbt_applytoall);
}

namespace {

void writeText(const Dict &parm, const char *group, Fontlayout *font, ColorLayout *colour)
{
    const Dict g = chartdoc::requiredRecord(parm, group);
    const QVariant &family = requiredValue(g, k::fontname);
    const QVariant &style = requiredValue(g, k::fontstyle);
    const QVariant &weight = requiredValue(g, k::fontweight);
    const QVariant &size = requiredValue(g, k::fontsize);
    font->initFont(family, style, weight, size);
    colour->setColor(requiredValue(g, k::color));
}

QVariant readText(const Fontlayout *font, const ColorLayout *colour)
{
    const Dict f = font->font();
    const QVariant shown[] = {colour->color(), requiredValue(f, "family"), requiredValue(f, "style"),
                              requiredValue(f, "weight"), requiredValue(f, "size")};
    Dict g;
    for (size_t i = 0; i < k::pieText.size(); ++i)
        g.insert(k::pieText[i], shown[i]);
    return g.toVariant();
}

}  // namespace

void Wedgeform::writesetting()
{
    wedgecolor->setColor(requireList(requiredValue(chartdoc::requiredRecord(m_parm, k::wedges), k::color), k::color));
    writeText(m_parm, k::texts, labelfont, labelcolor);
    writeText(m_parm, k::autotexts, pctfont, pctcolor);
}

Dict Wedgeform::readsetting() const
{
    Dict wedges;
    wedges.insert(k::color, wedgecolor->color());
    Dict out;
    out.insert(k::wedges, wedges.toVariant());
    out.insert(k::texts, readText(labelfont, labelcolor));
    out.insert(k::autotexts, readText(pctfont, pctcolor));
    return out;
}

}  // namespace tvn::chart
