/*
 * Shows a figure record in a settings page and builds a new record from the page on request.
 * writesetting fills the controls and notes in m_written what each one then showed beside the
 * record value behind it; readsetting passes its readings through echo, which returns the stored
 * value when the control still shows the same. The ratio tables keep that pair in their cells
 * instead, and colours are read straight from their widgets. writesetting must run before
 * readsetting for any of this to hold, and the constructor does not call it.
 */
#include "chart/canvaseditor.h"

#include <QLocale>

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::chart {

namespace {

// The text a ratio cell was filled with, to tell an edited cell from an untouched one.
constexpr int WrittenTextRole = Qt::UserRole + 1;

// The index is shared with titleFields: entry i here names the record key for the controls that
// titleFields(i) returns.
const QString titleKeys[3] = {QStringLiteral("suptitle"), QStringLiteral("supxlabel"), QStringLiteral("supylabel")};

// Returns a reference into the Dict, so the Dict must outlive every use of the result.
const QVariant &require(const Dict &d, const QString &key)
{
    const QVariant *v = d.find(key);
    if (!v)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    return *v;
}

// The pair entries of a record value ("figsize", "pos"); KeyError-free: a short list reads as 0.
QVariant pairEntry(const QVariant &pair, int i)
{
    const QVariantList l = pair.toList();
    return i < l.size() ? l[i] : QVariant(0.0);
}

}  // namespace

// The controls of one title, gathered so that writesetting and readsetting can loop over all
// three. titleFields fills it by position, so the order of these members must match its braces.
struct CanvasWholefigtreeer::TitleFields {
    QLineEdit *text;
    QDoubleSpinBox *x, *y;
    QComboBox *ha, *va;
    widgets::Fontlayout *font;
    widgets::ColorLayout *color;
};

// Builds the page and copies the record but shows none of it yet. The colour and font widgets are
// created here and placed in the form's layouts, so setupUi has to come first.
CanvasWholefigtreeer::CanvasWholefigtreeer(const Dict &settingparm, bool isgrid, QWidget *parent, Role role)
    : QWidget(parent), m_parm(settingparm), m_isgrid(isgrid), m_twin(role == Role::WholeFigure)
{
    setupUi(this);
    setWindowModality(Qt::WindowModal);
    figfc = new widgets::ColorLayout;
    formLayout->setWidget(3, QFormLayout::FieldRole, figfc);
    suptitlecolor = new widgets::ColorLayout;
    supxcolor = new widgets::ColorLayout;
    supycolor = new widgets::ColorLayout;
    gridLayout_13->addWidget(suptitlecolor, 0, 0);
    gridLayout_13->addWidget(supxcolor, 0, 1);
    gridLayout_13->addWidget(supycolor, 0, 2);
    suptitlefont = new widgets::Fontlayout;
    supxfont = new widgets::Fontlayout;
    supyfont = new widgets::Fontlayout;
    gridLayout_12->addWidget(suptitlefont, 0, 0);
    gridLayout_12->addWidget(supxfont, 0, 1);
    gridLayout_12->addWidget(supyfont, 0, 2);
}

CanvasWholefigtreeer::~CanvasWholefigtreeer() = default;

CanvasWholefigtreeer::TitleFields CanvasWholefigtreeer::titleFields(int i) const
{
    switch (i) {
    case 0:
        return {suptitleedit, title_x, title_y, comboBox_titleha, comboBox_titleva, suptitlefont, suptitlecolor};
    case 1:
        return {supxedit, xl_x, xl_y, comboBox_xha, comboBox_xva, supxfont, supxcolor};
    default:
        return {supyedit, yl_x, yl_y, comboBox_yha, comboBox_yva, supyfont, supycolor};
    }
}

// An untouched control gives back the record's own value (1 stays 1, not 1.0), so an untouched
// reading changes nothing.
void CanvasWholefigtreeer::wrote(const QObject *control, const QVariant &shown, const QVariant &given)
{
    m_written.insert(control, {shown, given});
}

// For example, a width of 12.345 in a box with two decimals shows a rounded number; while the box
// still holds that number, 12.345 itself comes back. A control set to something else and then back
// also counts as untouched. A control with no entry gives its current value.
QVariant CanvasWholefigtreeer::echo(const QObject *control, const QVariant &now) const
{
    const auto it = m_written.constFind(control);
    if (it != m_written.cend() && pyEqual(it->first, now))
        return it->second;
    return now;
}

// Fewer than two ratios hide the table, and readRatios takes that hidden state as the sign of a
// single row or column. The caption may be null.
void CanvasWholefigtreeer::writeRatios(QTableWidget *table, QLabel *caption, const QVariant &ratios,
                                       std::unique_ptr<DoubleDelegate> &delegate)
{
    const QVariantList list = isNone(ratios) ? QVariantList() : ratios.toList();
    // a refill may bring ratios to a table an earlier fill hid
    table->setHidden(list.size() < 2);
    if (caption)
        caption->setHidden(list.size() < 2);
    if (list.size() < 2)
        return;
    table->setColumnCount(int(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        auto *item = new QTableWidgetItem(pyStr(list[i]));
        item->setTextAlignment(Qt::AlignCenter);
        // The cell keeps the original value beside its text, so readRatios can return an integer 1
        // as it was given instead of parsing "1" into 1.0.
        item->setData(Qt::UserRole, list[i]);
        item->setData(WrittenTextRole, item->text());
        table->setItem(0, i, item);
    }
    // The view does not own its delegate. The new one is installed before the move frees the old
    // one, so the table never points at a deleted object.
    auto fresh = std::make_unique<DoubleDelegate>();
    table->setItemDelegate(fresh.get());
    delegate = std::move(fresh);
}

QVariant CanvasWholefigtreeer::readRatios(const QTableWidget *table) const
{
    // isHidden reports only the table's own hide flag, so this also works while the page around it
    // is not on screen.
    if (table->isHidden())
        return QVariantList{1};  // one row (column): its ratio is 1
    QVariantList out;
    for (int i = 0; i < table->columnCount(); ++i) {
        const QTableWidgetItem *item = table->item(0, i);
        const QString text = item ? item->text() : QString();
        if (item && text == item->data(WrittenTextRole).toString()) {
            out << item->data(Qt::UserRole);
            continue;
        }
        bool ok = false;
        // The C locale makes "1.5" parse the same under every system language. An empty or missing
        // cell fails the conversion and throws too.
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok)
            throw ValueError(QStringLiteral("could not convert string to float: '%1'").arg(text));
        out << v;
    }
    return out;
}

void CanvasWholefigtreeer::writesetting()
{
    // Entries of an earlier fill must go: a record without "alignedx" writes no new entry for that
    // switch, and the old one would otherwise echo the previous record's value.
    m_written.clear();
    const QVariant &figsize = require(m_parm, "figsize");
    figwidth->setValue(pairEntry(figsize, 0).toDouble());
    // The box is asked for its value after setValue because it may round or limit the number.
    // Comparing with the record's own number would make such a field look edited.
    wrote(figwidth, figwidth->value(), pairEntry(figsize, 0));
    figheight->setValue(pairEntry(figsize, 1).toDouble());
    wrote(figheight, figheight->value(), pairEntry(figsize, 1));
    figfc->initsetcolor(require(m_parm, "facecolor"));
    const QVariant &autolayout = require(m_parm, "autolayout");
    if (autolayout.toBool())
        checkBox_2->setChecked(true);
    wrote(checkBox_2, checkBox_2->isChecked(), autolayout);
    const std::pair<const char *, QDoubleSpinBox *> spacing[] = {{"top", sub_top},       {"bottom", sub_bottom},
                                                                 {"left", sub_left},     {"right", sub_right},
                                                                 {"hspace", sub_hspace}, {"wspace", sub_wspace}};
    for (const auto &[key, box] : spacing) {
        const QVariant &v = require(m_parm, key);
        box->setValue(v.toDouble());
        wrote(box, box->value(), v);
    }
    writeRatios(htb, label_19, m_parm.value("height_ratios"), m_hdelegate);
    // the column widths have no caption of their own: label_20 heads the title area
    writeRatios(wtb, nullptr, m_parm.value("width_ratios"), m_wdelegate);
    if (m_twin)
        return;
    // the figure's titles are those of a grid of axes: a single axes neither shows nor reads them
    widget->setHidden(!m_isgrid);
    verticalFrame->setHidden(!m_isgrid);
    for (int i = 0; m_isgrid && i < 3; ++i) {
        const QVariant v = m_parm.value(titleKeys[i]);
        if (!Dict::isDict(v))
            continue;
        const Dict t = v.value<Dict>();
        const TitleFields f = titleFields(i);
        // All six entries are looked up before a control of this title changes, so a missing one
        // throws without leaving the title half filled.
        const QVariant &label = require(t, "label");
        const QVariant &font = require(t, "font");
        const QVariant &ha = require(t, "ha");
        const QVariant &va = require(t, "va");
        const QVariant &pos = require(t, "pos");
        const QVariant &color = require(t, "color");
        f.text->setText(label.toString());
        wrote(f.text, f.text->text(), label);
        f.x->setValue(pairEntry(pos, 0).toDouble());
        wrote(f.x, f.x->value(), pairEntry(pos, 0));
        f.y->setValue(pairEntry(pos, 1).toDouble());
        wrote(f.y, f.y->value(), pairEntry(pos, 1));
        // An alignment the list lacks leaves the combo box where it stands. The line after it
        // pairs the text shown with the record's value, so an untouched reading still returns that
        // value.
        if (const int at = f.ha->findText(ha.toString()); at >= 0)
            f.ha->setCurrentIndex(at);
        wrote(f.ha, f.ha->currentText(), ha);
        if (const int at = f.va->findText(va.toString()); at >= 0)
            f.va->setCurrentIndex(at);
        wrote(f.va, f.va->currentText(), va);
        f.font->setfont(font.value<Dict>());
        // Compares against what the font widget reports after the fill, since its form of the font
        // may differ from the record's.
        wrote(f.font, f.font->font().toVariant(), font);
        f.color->initsetcolor(color);
    }
    // without a stored choice a switch shows the form's own default, checked (also on a refill)
    for (auto [key, box] : {std::pair{"alignedx", checkBox_x}, std::pair{"alignedy", checkBox_y}}) {
        // Without a stored choice nothing is noted, so readsetting returns the state of the switch
        // itself.
        const QVariant *v = m_parm.find(key);
        box->setChecked(!v || v->toBool());
        if (v)
            wrote(box, box->isChecked(), *v);
    }
}

// Starts from an empty Dict and not from m_parm, so keys of the record that this page does not
// handle are absent from the result.
Dict CanvasWholefigtreeer::readsetting() const
{
    Dict out;
    out.insert("figsize", QVariantList{echo(figwidth, figwidth->value()), echo(figheight, figheight->value())});
    out.insert("facecolor", figfc->color());
    out.insert("autolayout", echo(checkBox_2, checkBox_2->isChecked()));
    out.insert("top", echo(sub_top, sub_top->value()));
    out.insert("bottom", echo(sub_bottom, sub_bottom->value()));
    out.insert("left", echo(sub_left, sub_left->value()));
    out.insert("right", echo(sub_right, sub_right->value()));
    out.insert("hspace", echo(sub_hspace, sub_hspace->value()));
    out.insert("wspace", echo(sub_wspace, sub_wspace->value()));
    if (!m_isgrid)
        return out;
    // Either call can throw for a bad cell, which ends the whole reading without a partial record.
    out.insert("height_ratios", readRatios(htb));
    out.insert("width_ratios", readRatios(wtb));
    if (m_twin)
        return out;
    out.insert("alignedx", echo(checkBox_x, checkBox_x->isChecked()));
    out.insert("alignedy", echo(checkBox_y, checkBox_y->isChecked()));
    for (int i = 0; i < 3; ++i) {
        const TitleFields f = titleFields(i);
        if (f.text->text().isEmpty())
            continue;
        Dict t;
        t.insert("label", echo(f.text, f.text->text()));
        t.insert("font", echo(f.font, f.font->font().toVariant()));
        t.insert("ha", echo(f.ha, f.ha->currentText()));
        t.insert("va", echo(f.va, f.va->currentText()));
        t.insert("pos", QVariantList{echo(f.x, f.x->value()), echo(f.y, f.y->value())});
        t.insert("color", f.color->color());
        out.insert(titleKeys[i], t.toVariant());
    }
    return out;
}

void CanvasWholefigtreeer::apply()
{
    // The reading is complete before the signal goes out, so a ratio that is not a number throws
    // and receivers get nothing.
    emit parmSignal(readsetting());
}

// Sends the same record as apply; closing the surroundings is not done here.
void CanvasWholefigtreeer::accept()
{
    emit parmSignal(readsetting());
}

}  // namespace tvn::chart
