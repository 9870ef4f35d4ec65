/*
 * Carries an element's colour settings between its record and the controls of an editor's form.
 * buildColourControls() must run first, as it looks up the control pointers that the other methods
 * use unchecked. writesetting() then fills the controls and keeps a snapshot of what they show;
 * readsetting() compares the controls with that snapshot to tell an edit from a value that was
 * merely rounded or not listed. The locator list drives the formatter list, and both decide which
 * value fields are enabled, so the order in which the controls are written matters.
 */
#include "chart/colourmapped.h"

#include <algorithm>
#include <climits>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "chart/scalingchooser.h"
#include "plot/colormaps.h"

namespace tvn::chart {

namespace {

// A list shows the entry of that text; a text it does not offer leaves it where it is.
void selectText(QComboBox *box, const QString &text)
{
    // findText gives -1 for a text that is not listed. Selecting the entry already shown emits no
    // currentIndexChanged, so a caller cannot count on the connected slot having run.
    const int at = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (at >= 0)
        box->setCurrentIndex(at);
}

double number(const Dict &rec, const char *key)
{
    return requireNumber(requiredValue(rec, key), key);
}

int integer(const Dict &rec, const char *key)
{
    // Clamped before the cast, so a stored 5000000000 becomes 2147483647 instead of wrapping to an
    // unrelated number; the spin box then applies its own range.
    return int(std::clamp<long long>(requireInteger(requiredValue(rec, key), key), INT_MIN, INT_MAX));
}

// The colour maps as the list shows them: each drawn as its ramp (150 x 40).
const std::vector<std::pair<QString, QIcon>> &cmapIcons()
{
    // Drawn once, at the first call, and then shared by every editor. The pixmaps need a running
    // GUI application, so this must not be called during static initialisation.
    static const std::vector<std::pair<QString, QIcon>> icons = [] {
        QStringList names = plot::colormapNames();
        // Sorted without regard to case; a plain comparison would put the names starting with a
        // capital ahead of those in lower case. Names that differ only in case keep their original
        // order.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return a.toUpper() < b.toUpper(); });
        std::vector<std::pair<QString, QIcon>> out;
        for (const QString &name : names) {
            QPixmap pix(150, 40);
            QPainter p(&pix);
            const plot::ColormapPtr cmap = plot::getCmap(name);
            for (int x = 0; x < 150; ++x) {
                // Samples the middle of each pixel column: x = 0 gives 0.0033 and x = 149 gives
                // 0.9967, so the ramp is spread evenly and stays inside 0..1.
                const plot::Rgba c = (*cmap)((x + 0.5) / 150.0);
                p.setPen(QColor::fromRgbF(float(c.r), float(c.g), float(c.b), float(c.a)));
                p.drawLine(x, 0, x, 39);
            }
            // The painter has to finish with the pixmap before the icon takes its copy.
            p.end();
            out.emplace_back(name, QIcon(pix));
        }
        return out;
    }();
    return icons;
}

// Finds a control by name and type among the form's direct children; one nested in a group box, or
// of another class, counts as absent. The KeyError makes a form that lacks a control fail while
// the editor is being built, not later through a null pointer.
template <typename W> W *control(QWidget *form, const char *name)
{
    auto *w = form->findChild<W *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!w)
        throw KeyError(QStringLiteral("the form has no '%1'").arg(QLatin1String(name)));
    return w;
}

bool isLogLocator(const QString &name)
{
    return name == QLatin1String("LogLocator") || name == QLatin1String("SymmetricalLogLocator");
}

}  // namespace

void ColourMappedEditor::buildColourControls(const PickerCells &cells)
{
    m_cmap = control<QComboBox>(this, "comboBox_cmap");
    m_lut = control<QSpinBox>(this, "lut");
    m_normtype = control<QLineEdit>(this, "normlineEdit");
    m_climLow = control<QDoubleSpinBox>(this, "clim_min");
    m_climHigh = control<QDoubleSpinBox>(this, "clim_max");
    m_alpha = control<QDoubleSpinBox>(this, "coloralpha");
    m_locator = control<QComboBox>(this, "barlocator");
    m_formatter = control<QComboBox>(this, "barformatter");
    m_num = control<QSpinBox>(this, "barlocatorNum");
    m_base = control<QSpinBox>(this, "barlocatorBase");
    m_vmax = control<QSpinBox>(this, "barvmax");
    m_fmt = control<QLineEdit>(this, "barfmt");
    m_unit = control<QLineEdit>(this, "barunit");
    m_label = control<QLineEdit>(this, "baryl");
    m_tickpad = control<QDoubleSpinBox>(this, "bartickspad");
    m_ticklength = control<QDoubleSpinBox>(this, "barticklength");
    m_tickwidth = control<QDoubleSpinBox>(this, "bartickwidth");
    m_labelpad = control<QDoubleSpinBox>(this, "barlabelpad");
    m_fraction = control<QDoubleSpinBox>(this, "barfraction");
    m_spacing = control<QDoubleSpinBox>(this, "barspacing");
    m_aspect = control<QDoubleSpinBox>(this, "baraspect");
    m_barvis = control<QCheckBox>(this, "barvis");
    m_barpos = control<QComboBox>(this, "barpos");
    m_labelpos = control<QComboBox>(this, "barlabelpos");

    m_cmap->setMaxVisibleItems(10);
    bartickcolor = new ColorLayout(this);
    bartickcolor->setFixedHeight(25);
    cells.ticks->addWidget(bartickcolor, 0, 1, 1, 1);
    ytcolor = new ColorLayout(this);
    ytcolor->setFixedHeight(25);
    // Made without a parent: the layout it is added to below hands it to the form's widget, which
    // then owns it.
    ytfont = new Fontlayout;
    ytfont->setFixedHeight(25);
    cells.tickLabels->addWidget(ytfont, 0, 1, 1, 1);
    cells.tickLabels->addWidget(ytcolor, 1, 1, 1, 1);
    ylcolor = new ColorLayout(this);
    ylcolor->setFixedHeight(25);
    ylfont = new Fontlayout;
    ylfont->setFixedHeight(25);
    cells.form->setWidget(cells.labelFontRow, QFormLayout::FieldRole, ylfont);
    cells.form->setWidget(cells.labelColourRow, QFormLayout::FieldRole, ylcolor);
    // Looked up with findChild instead of control(), since a form may do without this button; the
    // norm button below is required.
    if (auto *all = findChild<QPushButton *>(QStringLiteral("pbt_applytoall"), Qt::FindDirectChildrenOnly))
        connect(all, &QPushButton::clicked, this, &ColourMappedEditor::applytoall);
    connect(control<QPushButton>(this, "norm_pbt"), &QPushButton::clicked, this, &ColourMappedEditor::getnormparm);
    m_norm = Dict();

    for (const auto &[name, icon] : cmapIcons())
        m_cmap->addItem(icon, name);
    m_cmap->setStyleSheet(QStringLiteral("QAbstractItemView::item {height: 30px;}"));
    m_cmap->setView(new QListView(m_cmap));
    // Has to follow setView(), which replaces the list's view: a width set earlier would be lost
    // with the old one.
    if (cells.cmapViewWidth > 0)
        m_cmap->view()->setFixedWidth(cells.cmapViewWidth);
    m_cmap->setMinimumHeight(25);
    m_cmap->setIconSize(QSize(150, 40));
    locator = {"AutoLocator",           "MaxNLocator", "LinearLocator",     "LogLocator",
               "SymmetricalLogLocator", "NullLocator", "StrCategoryLocator"};
    formatter = {"NullFormatter", "StrMethodFormatter", "ScalarFormatter",
                 "EngFormatter",  "PercentFormatter",   "StrCategoryFormatter"};
    logformatter = {"LogFormatterSciNotation", "LogFormatterMathtext", "LogFormatterExponent"};
    // Leaves out the last entry, "StrCategoryLocator", so the user cannot pick it; the list offers
    // the other six. A record that holds it is handled in writeBar(), and a new locator must go
    // before it in the list to be offered.
    m_locator->addItems(locator.mid(0, locator.size() - 1));
    m_formatter->addItems(formatter + logformatter);
    connect(m_locator, &QComboBox::currentIndexChanged, this, &ColourMappedEditor::updatebarlocator);
    connect(m_formatter, &QComboBox::currentIndexChanged, this, &ColourMappedEditor::updatebarformatter);
}

void ColourMappedEditor::writesetting()
{
    // Emptied first, so that if writeControls() throws halfway no old snapshot remains.
    // readsetting() would otherwise compare the half-filled controls with the values of an earlier
    // record.
    m_shown = Dict();
    writeControls();
    // The snapshot comes from the controls, not from the record, because the two can differ from
    // the start: in a box with two decimals a stored 0.123 reads back as 0.12.
    m_shown = readControls();
}

Dict ColourMappedEditor::readsetting() const
{
    Dict out = readControls();
    const QVariant *shownClim = m_shown.find("clim");
    // Must be worked out before the loop below, which puts stored values back into the record.
    const bool climEdited = shownClim && out.contains("clim") && !pyEqual(out.value("clim"), *shownClim);
    // A copy of what the controls show now. After the loop the record mixes stored and shown
    // values, and comparing that with the snapshot would take mere rounding for an edit.
    const Dict shownNow = out;
    // a key whose controls still show what writesetting put there keeps the stored value: the
    // controls round numbers and cannot show every locator, the record must not change for that
    for (auto it = out.begin(); it != out.end(); ++it) {
        const QVariant *stored = m_parm.find(it.key());
        // Example: alpha is stored as 0.123 and shown as 0.12. Untouched, it reads 0.12, equals
        // the snapshot and yields 0.123 again; changed to 0.5 it differs and 0.5 stays. A key that
        // the record or the snapshot lacks keeps the control's value.
        if (stored && m_shown.contains(it.key()) && pyEqual(it.value(), m_shown.value(it.key())))
            it.value() = *stored;
    }
    // The locator and formatter are read as one: once either is edited the formatter is the one
    // the list shows (with its values when it is another kind than the stored one), or a stored
    // formatter the list could not offer would come back beside the edited locator's values.
    static const char *const ticks[] = {"ylocator", "ylctvalue", "yfmt", "yfmtvalue"};
    // Keys an editor does not have are skipped, so one without colour bar keys never counts as
    // edited here.
    const bool ticksEdited = std::any_of(std::begin(ticks), std::end(ticks), [&](const char *key) {
        return shownNow.contains(key) && m_shown.contains(key) && !pyEqual(shownNow.value(key), m_shown.value(key));
    });
    // Example: the stored formatter is not listed, the list shows "ScalarFormatter", and the user
    // changes nbins from 5 to 7. The loop has put the stored formatter back; this replaces it with
    // "ScalarFormatter" and its empty values. When the shown kind equals the stored one, the
    // values settled by the loop stay.
    if (ticksEdited && shownNow.contains("yfmt")) {
        out.insert("yfmt", shownNow.value("yfmt"));
        if (!pyEqual(shownNow.value("yfmt"), m_parm.value("yfmt")))
            out.insert("yfmtvalue", shownNow.value("yfmtvalue"));
    }
    // the elements draw with the norm's limits ("clim" is their copy of them): edited limits go
    // into a norm that has them, as setting the limits of a drawn mappable does
    if (climEdited && out.contains("norm")) {
        // The edited limits win over the vmin and vmax of whatever norm the record now holds. The
        // changed records are then put back level by level, value into norm and norm into the
        // result. A norm without both limits is left as it is.
        Dict norm = out.dict("norm");
        Dict value = norm.dict("value");
        if (value.contains("vmin") && value.contains("vmax")) {
            value.insert("vmin", m_climLow->value());
            value.insert("vmax", m_climHigh->value());
            norm.insert("value", value.toVariant());
            out.insert("norm", norm.toVariant());
        }
    }
    return out;
}

std::optional<Dict> ColourMappedEditor::askNorm(const Dict &current)
{
    Uniformscalingchooser chooser(current);
    return chooser.getValue();
}

void ColourMappedEditor::getnormparm()
{
    // a slot: a norm record the chooser cannot show is reported, not thrown through the event loop
    guarded(QStringLiteral("Norm"), [this] {
        const std::optional<Dict> chosen = askNorm(m_norm);
        if (!chosen)
            return;
        m_norm = *chosen;
        m_normtype->setText(m_norm.value("normtype").toString());
    });
}

// Changing the locator discards the formatter chosen before: the list is refilled and set to a
// default. Whoever sets both must therefore set the locator first, as writeBar() does.
void ColourMappedEditor::updatebarlocator()
{
    const QString name = m_locator->currentText();
    // Emptying the list also runs updatebarformatter(), with an empty text, which returns there
    // without touching the fields.
    m_formatter->clear();
    const bool log = isLogLocator(name);
    if (log) {
        m_formatter->addItems(logformatter);
        m_formatter->setCurrentText(QStringLiteral("LogFormatterSciNotation"));
    } else {
        m_formatter->addItems(formatter + logformatter);
        m_formatter->setCurrentText(QStringLiteral("ScalarFormatter"));
    }
    // The count field serves the four locators that take a number (MaxN, Linear and the two log
    // ones); the base field serves the log ones alone.
    m_num->setEnabled(name != QLatin1String("AutoLocator") && name != QLatin1String("NullLocator"));
    m_base->setEnabled(log);
}

void ColourMappedEditor::updatebarformatter()
{
    const QString name = m_formatter->currentText();
    // Reached with an empty text while updatebarlocator() refills the list; the fields then wait
    // for the entry selected afterwards.
    if (!formatter.contains(name) && !logformatter.contains(name))
        return;
    m_fmt->setEnabled(name == QLatin1String("StrMethodFormatter"));
    m_unit->setEnabled(name == QLatin1String("EngFormatter"));
    m_vmax->setEnabled(name == QLatin1String("PercentFormatter"));
}

void ColourMappedEditor::writeCmap(const Dict &p)
{
    const Dict cmap = chartdoc::requiredRecord(p, "cmap");
    selectText(m_cmap, readText(cmap, "name"));
    m_lut->setValue(integer(cmap, "lut"));
}

void ColourMappedEditor::writeNorm(const Dict &p)
{
    // The whole record is kept because the line edit shows its kind only; the norm's other values
    // live nowhere else in the controls.
    m_norm = chartdoc::requiredRecord(p, "norm");
    m_normtype->setText(readText(m_norm, "normtype"));
}

void ColourMappedEditor::writeClim(const Dict &p)
{
    const QVariantList clim = requireList(requiredValue(p, "clim"), "clim");
    // Checked before either box is written, so a list of the wrong length leaves both limits as
    // they were.
    if (clim.size() != 2)
        throw ValueError(QStringLiteral("clim must hold two numbers, not %1").arg(clim.size()));
    m_climLow->setValue(requireNumber(clim[0], "clim"));
    m_climHigh->setValue(requireNumber(clim[1], "clim"));
}

void ColourMappedEditor::writeAlpha(const Dict &p)
{
    m_alpha->setValue(number(p, "alpha"));
}

void ColourMappedEditor::writeMapping(const Dict &p)
{
    writeCmap(p);
    writeNorm(p);
    writeClim(p);
    writeAlpha(p);
}

// Writes the locator before the formatter, because a change of locator resets the formatter list.
// The enable rules are repeated here although the two slots have them too: when a list already
// shows the wanted entry no signal is sent and the slot does not run.
void ColourMappedEditor::writeBar(const Dict &p)
{
    m_ticklength->setValue(number(p, "length_yt"));
    m_tickwidth->setValue(number(p, "width_yt"));
    bartickcolor->initsetcolor(requiredValue(p, "color_yt"));
    m_tickpad->setValue(number(p, "pad_yt"));

    const QString loc = readText(p, "ylocator");
    selectText(m_locator, loc);  // runs updatebarlocator, which resets the formatter
    const Dict lctvalue = chartdoc::requiredRecord(p, "ylctvalue");
    // This locator is not in the list, so the list still shows another one. Disabling it keeps the
    // user from changing it, and readsetting() gives back the stored name because the shown entry
    // equals the snapshot.
    if (loc == QLatin1String("StrCategoryLocator")) {
        m_locator->setEnabled(false);
        m_num->setEnabled(false);
        m_base->setEnabled(false);
    } else if (loc == QLatin1String("AutoLocator") || loc == QLatin1String("NullLocator")) {
        m_num->setEnabled(false);
        m_base->setEnabled(false);
    } else if (loc == QLatin1String("MaxNLocator")) {
        m_num->setEnabled(true);
        m_num->setValue(integer(lctvalue, "nbins"));
        m_base->setEnabled(false);
    } else if (loc == QLatin1String("LinearLocator")) {
        m_num->setEnabled(true);
        m_num->setValue(integer(lctvalue, "numticks"));
        m_base->setEnabled(false);
    } else if (isLogLocator(loc)) {
        // Example: "LogLocator" with {numticks: 9, base: 10} enables both fields and sets them to
        // 9 and 10. Both keys are required here, while for AutoLocator and NullLocator the record
        // may be empty.
        m_num->setEnabled(true);
        m_num->setValue(integer(lctvalue, "numticks"));
        m_base->setEnabled(true);
        m_base->setValue(integer(lctvalue, "base"));
    }

    const QString fmt = readText(p, "yfmt");
    if (fmt == QLatin1String("StrCategoryFormatter"))
        m_formatter->setEnabled(false);
    // What can be selected depends on the locator written above: after a log locator only the
    // three log formatters are listed, so a stored "ScalarFormatter" leaves the list at
    // "LogFormatterSciNotation".
    selectText(m_formatter, fmt);
    // The log formatters match none of these branches: they have no field of their own, and
    // readBar() takes their base from the locator's base field. "yfmtvalue" is required just for
    // the three kinds that show a value.
    if (fmt == QLatin1String("StrCategoryFormatter") || fmt == QLatin1String("NullFormatter") ||
        fmt == QLatin1String("ScalarFormatter")) {
        m_fmt->setEnabled(false);
        m_unit->setEnabled(false);
        m_vmax->setEnabled(false);
    } else if (fmt == QLatin1String("StrMethodFormatter")) {
        m_fmt->setEnabled(true);
        m_fmt->setText(readText(chartdoc::requiredRecord(p, "yfmtvalue"), "fmt"));
        m_unit->setEnabled(false);
        m_vmax->setEnabled(false);
    } else if (fmt == QLatin1String("EngFormatter")) {
        m_fmt->setEnabled(false);
        m_unit->setEnabled(true);
        m_unit->setText(readText(chartdoc::requiredRecord(p, "yfmtvalue"), "unit"));
        m_vmax->setEnabled(false);
    } else if (fmt == QLatin1String("PercentFormatter")) {
        m_fmt->setEnabled(false);
        m_unit->setEnabled(false);
        m_vmax->setEnabled(true);
        m_vmax->setValue(integer(chartdoc::requiredRecord(p, "yfmtvalue"), "xmax"));
    }

    ytcolor->initsetcolor(requiredValue(p, "color_ytl"));
    ytfont->initFont(requiredValue(p, "fontname_ytl"), requiredValue(p, "fontstyle_ytl"),
                     requiredValue(p, "fontweight_ytl"), requiredValue(p, "fontsize_ytl"));
    m_barvis->setChecked(requireBool(requiredValue(p, "barvis"), "barvis"));
    selectText(m_barpos, readText(p, "location"));
    m_spacing->setValue(number(p, "pad"));
    m_fraction->setValue(number(p, "fraction"));
    m_aspect->setValue(number(p, "aspect"));
    m_label->setText(readText(p, "ylabel"));
    ylfont->initFont(requiredValue(p, "fontname_yl"), requiredValue(p, "fontstyle_yl"),
                     requiredValue(p, "fontweight_yl"), requiredValue(p, "fontsize_yl"));
    ylcolor->initsetcolor(requiredValue(p, "fontcolor_yl"));
    selectText(m_labelpos, readText(p, "blloc"));
    m_labelpad->setValue(number(p, "pad_yl"));
}

QVariant ColourMappedEditor::readCmap() const
{
    Dict cmap;
    cmap.insert("name", m_cmap->currentText());
    cmap.insert("lut", m_lut->value());
    return cmap.toVariant();
}

QVariant ColourMappedEditor::readClim() const
{
    return QVariantList{m_climLow->value(), m_climHigh->value()};
}

double ColourMappedEditor::readAlpha() const
{
    return m_alpha->value();
}

// Builds the value records from the kinds shown, not from which fields are enabled. MaxNLocator
// with 5 in the count field gives {nbins: 5}, a log locator gives numticks and base, and
// AutoLocator and NullLocator give an empty record. Numbers left over in disabled fields thus stay
// out of "ylctvalue".
void ColourMappedEditor::readBar(Dict &d) const
{
    const QString loc = m_locator->currentText();
    Dict lctvalue;
    if (loc == QLatin1String("MaxNLocator")) {
        lctvalue.insert("nbins", m_num->value());
    } else if (loc == QLatin1String("LinearLocator")) {
        lctvalue.insert("numticks", m_num->value());
    } else if (isLogLocator(loc)) {
        lctvalue.insert("numticks", m_num->value());
        lctvalue.insert("base", m_base->value());
    }
    const QString fmt = m_formatter->currentText();
    // Stays empty for the Null, Scalar and StrCategory formatters. A log formatter takes the base
    // field even when a non-log locator has it disabled, so with 10 there the record is {base:
    // 10}.
    Dict fmtvalue;
    if (fmt == QLatin1String("StrMethodFormatter"))
        fmtvalue.insert("fmt", m_fmt->text());
    else if (fmt == QLatin1String("EngFormatter"))
        fmtvalue.insert("unit", m_unit->text());
    else if (fmt == QLatin1String("PercentFormatter"))
        fmtvalue.insert("xmax", m_vmax->value());
    else if (logformatter.contains(fmt))
        fmtvalue.insert("base", m_base->value());
    const Dict tf = ytfont->font(), lf = ylfont->font();
    d.insert("ylocator", loc);
    d.insert("ylctvalue", lctvalue.toVariant());
    d.insert("color_yt", bartickcolor->lineedit()->text());
    d.insert("length_yt", m_ticklength->value());
    d.insert("width_yt", m_tickwidth->value());
    d.insert("pad_yt", m_tickpad->value());
    d.insert("yfmt", fmt);
    d.insert("yfmtvalue", fmtvalue.toVariant());
    d.insert("fontname_ytl", tf.value("family"));
    d.insert("fontstyle_ytl", tf.value("style"));
    d.insert("fontweight_ytl", tf.value("weight"));
    d.insert("fontsize_ytl", tf.value("size"));
    d.insert("color_ytl", ytcolor->lineedit()->text());
    d.insert("barvis", m_barvis->isChecked());
    d.insert("location", m_barpos->currentText());
    d.insert("pad", m_spacing->value());
    d.insert("fraction", m_fraction->value());
    d.insert("aspect", m_aspect->value());
    d.insert("ylabel", m_label->text());
    d.insert("blloc", m_labelpos->currentText());
    d.insert("fontname_yl", lf.value("family"));
    d.insert("fontstyle_yl", lf.value("style"));
    d.insert("fontweight_yl", lf.value("weight"));
    d.insert("fontsize_yl", lf.value("size"));
    d.insert("fontcolor_yl", ylcolor->lineedit()->text());
    d.insert("pad_yl", m_labelpad->value());
}

}  // namespace tvn::chart
