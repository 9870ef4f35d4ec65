/*
 * Moves a box plot record into form widgets and back. The constructor replaces fields of the
 * generated form with colour pickers and fills the marker list; writesetting() then shows the
 * record and readsetting() builds a new one from the widgets. Both consult m_parm for the optional
 * groups, so the groups that come out are the ones that went in.
 */
#include "chart/quartilepanel.h"

#include <QIcon>
#include <QListView>

#include "base/dictread.h"
#include "chartdoc/recordkeys.h"

namespace tvn::chart {

namespace k = chartdoc::recordkeys;

// setupUi() must run first, since it creates formLayout. The row numbers below are positions in
// that form: a row added to or removed from the .ui file shifts every later picker.
Quartileform::Quartileform(const Dict &parm, QWidget *parent) : ElementEditor(parent)
{
    setupUi(this);
    m_parm = parm;
    box_ec = new ColorLayout(this);
    box_fc = new ColorListLayout(this);
    formLayout->setWidget(2, QFormLayout::FieldRole, box_ec);
    formLayout->setWidget(3, QFormLayout::FieldRole, box_fc);
    caps_lc = new ColorLayout(this);
    formLayout->setWidget(6, QFormLayout::FieldRole, caps_lc);
    means_ec = new ColorLayout(this);
    means_fc = new ColorLayout(this);
    formLayout->setWidget(11, QFormLayout::FieldRole, means_ec);
    formLayout->setWidget(12, QFormLayout::FieldRole, means_fc);
    medians_lc = new ColorLayout(this);
    formLayout->setWidget(15, QFormLayout::FieldRole, medians_lc);
    whiskers_lc = new ColorLayout(this);
    formLayout->setWidget(18, QFormLayout::FieldRole, whiskers_lc);
    _initcontrol();
}

// The two lists run in parallel: code i belongs to name i, which _initcontrol() relies on.
std::pair<QVariantList, QStringList> Quartileform::markerstyle()
{
    std::pair<QVariantList, QStringList> out;
    for (const auto &[code, name] : markerTable()) {
        out.first << code;
        out.second << name;
    }
    return out;
}

// Each item shows the name and carries the code as its data, which readsetting() reads back. The
// icon loop indexes `names` by combo row, so the form itself must bring no items of its own.
void Quartileform::_initcontrol()
{
    const auto [codes, names] = markerstyle();
    for (qsizetype i = 0; i < codes.size(); ++i)
        comboBox_markerstyle->addItem(names[i], codes[i]);
    comboBox_markerstyle->setStyleSheet(QStringLiteral("QAbstractItemView::item {height: 30px}"));
    comboBox_markerstyle->setView(new QListView(comboBox_markerstyle));
    for (int i = 0; i < comboBox_markerstyle->count(); ++i) {
        QIcon icon;
        icon.addFile(QStringLiteral(":/marker/%1.svg").arg(names[i]), QSize(50, 50));
        comboBox_markerstyle->setItemIcon(i, icon);
    }
}

namespace {

// There is no default: a key the group lacks is an error, as is a value that is not a number.
double number(const Dict &group, const char *key)
{
    return requireNumber(requiredValue(group, key), key);
}

}  // namespace

// Only the box group is demanded; each other group is looked for first. The widgets are set one
// after another, with no rollback when a later key throws.
void Quartileform::writesetting()
{
    const Dict box = chartdoc::requiredRecord(m_parm, k::boxGroup);
    box_lw->setValue(number(box, k::linewidth));
    box_ec->setColor(requiredValue(box, k::shortEdge));
    // The faces are a list with one colour per box, while the edge is a single colour for all of
    // them.
    box_fc->setColor(requireList(requiredValue(box, k::shortFace), k::shortFace));
    if (m_parm.contains(k::capsGroup)) {
        const Dict caps = chartdoc::requiredRecord(m_parm, k::capsGroup);
        cap_lw->setValue(number(caps, k::linewidth));
        caps_lc->setColor(requiredValue(caps, k::shortLineColor));
    }
    if (m_parm.contains(k::meansGroup)) {
        const Dict means = chartdoc::requiredRecord(m_parm, k::meansGroup);
        selectCode(comboBox_markerstyle, requiredValue(means, k::markerOf));
        markersize->setValue(number(means, k::markersize));
        markeredgewidth->setValue(number(means, k::shortEdgeWidth));
        means_ec->setColor(requiredValue(means, k::shortEdge));
        means_fc->setColor(requiredValue(means, k::shortFace));
    }
    // Medians and whiskers share the same two keys and so one loop. The caps stay outside it
    // because their width is stored under k::linewidth, not k::shortLineWidth.
    for (const auto &[group, width, colour] : {std::tuple{k::mediansGroup, medians_lw, medians_lc},
                                               std::tuple{k::whiskersGroup, whiskers_lw, whiskers_lc}}) {
        if (!m_parm.contains(group))
            continue;
        const Dict g = chartdoc::requiredRecord(m_parm, group);
        width->setValue(number(g, k::shortLineWidth));
        colour->setColor(requiredValue(g, k::shortLineColor));
    }
}

// Presence is decided by m_parm and not by the widgets: the rows of an absent group still hold
// values, but these must not turn into a group the plot does not draw.
Dict Quartileform::readsetting() const
{
    // each group in the order the element reads it from its drawing
    Dict out;
    Dict box;
    box.insert(k::linewidth, box_lw->value());
    box.insert(k::shortFace, box_fc->color());
    box.insert(k::shortEdge, box_ec->color());
    out.insert(k::boxGroup, box.toVariant());
    if (m_parm.contains(k::capsGroup)) {
        Dict caps;
        caps.insert(k::linewidth, cap_lw->value());
        caps.insert(k::shortLineColor, caps_lc->color());
        out.insert(k::capsGroup, caps.toVariant());
    }
    if (m_parm.contains(k::meansGroup)) {
        Dict means;
        // The marker's code, not the name on display, so that selectCode() can find it again.
        means.insert(k::markerOf, comboBox_markerstyle->currentData());
        means.insert(k::markersize, markersize->value());
        means.insert(k::shortEdge, means_ec->color());
        means.insert(k::shortFace, means_fc->color());
        means.insert(k::shortEdgeWidth, markeredgewidth->value());
        out.insert(k::meansGroup, means.toVariant());
    }
    // The same group, widget and key pairing as in writesetting(); a change to one loop needs the
    // same change in the other.
    for (const auto &[group, width, colour] : {std::tuple{k::mediansGroup, medians_lw, medians_lc},
                                               std::tuple{k::whiskersGroup, whiskers_lw, whiskers_lc}}) {
        if (!m_parm.contains(group))
            continue;
        Dict g;
        g.insert(k::shortLineWidth, width->value());
        g.insert(k::shortLineColor, colour->color());
        out.insert(group, g.toVariant());
    }
    return out;
}

}  // namespace tvn::chart
