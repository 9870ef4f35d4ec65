/*
 * Turns a stored axes record into an editable form and back into a record. The constructor keeps
 * the record, builds the widgets and enables a tab only for the parts the record holds;
 * writesetting then fills the fields from that record and keeps a snapshot of what they show.
 * readsetting reads the fields again and hands record, snapshot and new reading to keepUntouched,
 * so snapshot and reading have to come from the same code. The three axes share one
 * implementation: an AxisTab bundles the widgets of one axis, and the building, filling and
 * reading methods work on whichever bundle they are given.
 */
#include "chart/axesedit.h"

#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/axesfields.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/recordkeys.h"
#include "plot/artist.h"
#include "widgets/pagetabs.h"
#include "widgets/typednumber.h"
#include "widgets/wheelguard.h"

namespace tvn::chart {

using widgets::ColorLayout;
using widgets::Fontlayout;
using namespace axesrules;
namespace recordkeys = chartdoc::recordkeys;

namespace {

const QVariant &need(const Dict &d, const QString &key)
{
    return requiredValue(d, key.toUtf8().constData());
}

double numberOf(const Dict &d, const QString &key)
{
    return requireNumber(need(d, key), key.toUtf8().constData());
}

// Whole-number fields take what the plotting library keeps as a float (a log base of 10.0).
int wholeOf(const Dict &d, const QString &key)
{
    // Rounds to the nearest whole number with halves away from zero: 10.0 gives 10 and 2.5 gives
    // 3, where a plain cast would give 2.
    return int(std::lround(numberOf(d, key)));
}

// A count the plotting library may keep as a word ("auto") or None: the box then keeps what it
// shows, and a record the user leaves alone keeps the word.
void setCount(QSpinBox *box, const Dict &d, const QString &key)
{
    const QVariant &v = need(d, key);
    if (isNone(v) || v.typeId() == QMetaType::QString)
        return;
    // Words and None have returned above, so the number check sees only the remaining values.
    box->setValue(int(std::lround(requireNumber(v, key.toUtf8().constData()))));
}

// A stored string is taken as it is and other types go through pyStr, so a locator or formatter
// name compares directly with the literals in writeChoices.
QString textOf(const Dict &d, const QString &key)
{
    const QVariant &v = need(d, key);
    return v.typeId() == QMetaType::QString ? v.toString() : pyStr(v);
}

// A missing key and a key stored as None count the same: the constructor then disables the tab,
// and filling and reading both pass the part over.
bool present(const Dict &d, const char *key)
{
    const QVariant *v = d.find(QString::fromLatin1(key));
    return v && !isNone(*v);
}

}  // namespace

// The order of the steps counts: setupUi creates the widgets that everything after it uses, the
// scale rows and part flags come next, then the bundles in m_tabs, and only then buildAxisTab,
// which works through those bundles.
AxesEdit::AxesEdit(const Dict &record, const QString &obname, QWidget *parent)
    : AxesEditor(parent), locator(chartdoc::tvnlocator()), formatter(chart::axesform::formatterNames()),
      logformatter(chart::axesform::logFormatterNames())
{
    setupUi(this);
    // the spine position lists restyled and a scale row per axis: an addition; every control of the form works as it
    // stands
    chart::axesform::fitPositionKinds(*this, this);
    // Made before the axis tabs are built, because buildAxisTab ties each scale box to its major
    // locator list.
    xscale = chart::axesform::addScaleRow(xaxis, QStringLiteral("x"));
    yscale = chart::axesform::addScaleRow(yaxis, QStringLiteral("y"));
    zscale = chart::axesform::addScaleRow(zaxis, QStringLiteral("z"));
    // applytoall sends objectName() along with the record, so this name is what receivers of
    // applyall get; an empty obname leaves the current name in place.
    if (!obname.isEmpty())
        setObjectName(obname);
    tabWidget->setTabPosition(QTabWidget::North);
    // This copy has three uses: writesetting fills the fields from it, readsetting passes it on as
    // the base of the result, and readAxis copies the fixed tick entries out of it.
    m_flatruler = record;
    // a tab widget hands its focus to its bar, which hidden would hold Tab on the field before it
    for (QTabWidget *t : {tabWidget_2, tabWidget_3, tabWidget_4, tabWidget_5})
        widgets::hidePageTabs(t);
    for (QTabWidget *t : {tabWidget_2, tabWidget_3, tabWidget_4, tabWidget_5})
        t->setFixedHeight(35);
    for (QComboBox *c : {comboBox_xfunc, comboBox_yfunc, comboBox_zfunc})
        c->addItems(functionChoices());
    // Connected after the lists are filled: the first item added to an empty combo box moves its
    // index from -1 to 0 and signals, and these slots read m_tabs, which is not filled until
    // further down.
    connect(comboBox_xfunc, &QComboBox::currentIndexChanged, this, &AxesEdit::updatexfuncediter);
    connect(comboBox_yfunc, &QComboBox::currentIndexChanged, this, &AxesEdit::updateyfuncediter);
    connect(comboBox_zfunc, &QComboBox::currentIndexChanged, this, &AxesEdit::updatezfuncediter);
    for (QLineEdit *e : {lineEdit_xMultipleLocatorbase, lineEdit_yMultipleLocatorbase}) {
        // The line edit is the validator's parent and so deletes it; setValidator by itself takes
        // no ownership.
        auto *v = widgets::numberRule(new widgets::CommaKeepingRule<QDoubleValidator>(e));
        v->setDecimals(2);
        e->setValidator(v);
    }

    hasface = present(m_flatruler, "faceparm");
    if (hasface) {
        gridls->addItems(linestyle().names);
        // These font and colour widgets are made only in this branch, and writesetting and
        // readWidgets test hasface before they turn to the frame tab.
        titlefont = placed(new Fontlayout, formLayout_3, 1);
        titlecolor = placed(new ColorLayout, formLayout_3, 2);
        axfc = placed(new ColorLayout, formLayout_3, 3);
        splinecolor = placed(new ColorLayout, formLayout_3, 8);
        lgfont = placed(new Fontlayout, formLayout_3, 14);
        lgcolor = placed(new ColorLayout, formLayout_3, 15);
        gridcolor = placed(new ColorLayout, formLayout_3, 20);
    } else {
        // Page 0 belongs to the frame; the axis with index i has page i + 1, hence the offset in
        // the loop further down.
        tabWidget->setTabEnabled(0, false);
    }

    hasxaxis = present(m_flatruler, "xaxisparm");
    hasyaxis = present(m_flatruler, "yaxisparm");
    haszaxis = present(m_flatruler, "zaxisparm");
    for (int i = 0; i < 3; ++i)
        m_tabs[size_t(i)] = tab(i);
    // a 3-D axes' y ticks stand at the "top" or "bottom" of the box
    ytickpos->clear();
    ytickpos->addItems(haszaxis ? QStringList{"top", "bottom"} : QStringList{"left", "right"});
    const bool has[3] = {hasxaxis, hasyaxis, haszaxis};
    for (int i = 0; i < 3; ++i) {
        // A missing axis gets neither its list entries nor its font and colour widgets; the three
        // axis flags keep writesetting and readWidgets away from its bundle.
        if (has[i])
            buildAxisTab(m_tabs[size_t(i)]);
        else
            tabWidget->setTabEnabled(i + 1, false);
    }

    for (QLineEdit *e : {xlimmin, xlimmax, ylimmin, ylimmax, zlimmin, zlimmax}) {
        auto *v = widgets::numberRule(new widgets::CommaKeepingRule<QDoubleValidator>(e));
        // The limit of four decimals concerns typing: setText does not refuse longer text, so a
        // stored limit with more digits can still be shown.
        v->setDecimals(4);
        e->setValidator(v);
    }
    allfont = new Fontlayout;
    allfont->setFixedHeight(25);
    gridLayout->addWidget(allfont, 1, 0, 1, 1);
    connect(applyaxset, &QPushButton::clicked, this, &AxesEdit::applytoall);
    connect(pbt_reverseX, &QPushButton::clicked, this, &AxesEdit::reverseXlim);
    connect(pbt_reverseY, &QPushButton::clicked, this, &AxesEdit::reverseYlim);
    connect(pbt_reverseZ, &QPushButton::clicked, this, &AxesEdit::reverseZlim);
    // boxes take the wheel only when focused: an addition; every control of the form works as it stands
    widgets::wheelOnlyWhenFocused(this);
    // Stands at the end, when the scale rows, the axis tabs and the font and colour widgets have
    // all been made.
    widgets::keepTypedCommas(this);
}

// Fills the bundle by position, so the three lists must keep the same order as the members of
// AxisTab, and a new member needs an entry at the same place in each. The font and colour entries
// are addresses of the editor's own pointers, not the pointers themselves, because the constructor
// calls this before buildAxisTab has created those widgets.
AxesEdit::AxisTab AxesEdit::tab(int index)
{
    switch (index) {
    case 0:
        return {0,
                "x",
                xlabeledit,
                xlimmin,
                xlimmax,
                lineEdit_xMultipleLocatorbase,
                xtlfmt,
                xtlunit,
                xtlseq,
                lineEdit_xfuncparm,
                xlabelloc,
                xtickpos,
                xtickstyle,
                xmajorlocator,
                xminorlocator,
                xtformatter,
                comboBox_xfunc,
                xlpad,
                xticklength,
                xtickwidth,
                xtickspad,
                spinbox_xsymloglocator_linthresh,
                xmlNum,
                xmlBase,
                xtldeg,
                spinBox_xlinelocator_numticks,
                spinBox_xmaxlocator_nbins,
                spinbox_xloglocator_base,
                spinbox_xloglocator_numticks,
                spinbox_xsymloglocator_base,
                spinbox_xsymloglocator_numticks,
                spinBox_xfixlocator_nbins,
                xtlxmax,
                xtldecimals,
                checkBox_xmaxlocator_int,
                &xlfont,
                &xtlfont,
                &xlcolor,
                &xtcolor,
                &xtlcolor,
                formLayout_5,
                gridLayout_8,
                chart::axesform::axisChoices(*this, chart::axesform::Axis::X)};
    case 1:
        return {1,
                "y",
                ylabeledit,
                ylimmin,
                ylimmax,
                lineEdit_yMultipleLocatorbase,
                ytlfmt,
                ytlunit,
                yxtlseq,
                lineEdit_yfuncparm,
                ylabelloc,
                ytickpos,
                ytickstyle,
                ymajorlocator,
                yminorlocator,
                ytformatter,
                comboBox_yfunc,
                ylpad,
                yticklength,
                ytickwidth,
                ytickspad,
                spinbox_ysymloglocator_linthresh,
                ymlNum,
                ymlBase,
                ytldeg,
                spinBox_ylinelocator_numticks,
                spinBox_ymaxlocator_nbins,
                spinbox_yloglocator_base,
                spinbox_yloglocator_numticks,
                spinbox_ysymloglocator_base,
                spinbox_ysymloglocator_numticks,
                spinBox_yfixlocator_nbins,
                ytlxmax,
                ytldecimals,
                checkBox_ymaxlocator_int,
                &ylfont,
                &ytlfont,
                &ylcolor,
                &ytcolor,
                &ytlcolor,
                formLayout_4,
                gridLayout_7,
                chart::axesform::axisChoices(*this, chart::axesform::Axis::Y)};
    default:
        break;
    }
    // Every index other than 0 and 1 ends here; the constructor asks for 0, 1 and 2.
    return {2,
            "z",
            zlabeledit,
            zlimmin,
            zlimmax,
            lineEdit_zMultipleLocatorbase,
            ztlfmt,
            ztlunit,
            zxtlseq,
            lineEdit_zfuncparm,
            zlabelloc,
            ztickpos,
            ztickstyle,
            zmajorlocator,
            zminorlocator,
            ztformatter,
            comboBox_zfunc,
            zlpad,
            zticklength,
            ztickwidth,
            ztickspad,
            spinbox_zsymloglocator_linthresh,
            zmlNum,
            zmlBase,
            ztldeg,
            spinBox_zlinelocator_numticks,
            spinBox_zmaxlocator_nbins,
            spinbox_zloglocator_base,
            spinbox_zloglocator_numticks,
            spinbox_zsymloglocator_base,
            spinbox_zsymloglocator_numticks,
            spinBox_zfixlocator_nbins,
            ztlxmax,
            ztldecimals,
            checkBox_zmaxlocator_int,
            &zlfont,
            &ztlfont,
            &zlcolor,
            &ztcolor,
            &ztlcolor,
            formLayout_6,
            gridLayout_11,
            chart::axesform::axisChoices(*this, chart::axesform::Axis::Z)};
}

// Creates the widgets of one axis and stores them through the bundle's addresses, so they land in
// the editor's members, such as xlfont, although the bundle itself is const. Must run once per
// axis, before fieldsOf is called for it.
void AxesEdit::buildAxisTab(const AxisTab &t)
{
    *t.lfont = placed(new Fontlayout, t.form, 2);
    *t.lcolor = placed(new ColorLayout, t.form, 3);
    *t.tcolor = placed(new ColorLayout, t.tickGrid, 1, 1);
    *t.tlfont = placed(new Fontlayout, t.form, 19);
    *t.tlcolor = placed(new ColorLayout, t.form, 20);
    t.major->addItems(locator);
    t.minor->addItems(locator);
    // Both kinds of formatter share one list, the ordinary names first; readAxis tells a
    // logarithmic one by looking its name up in logformatter.
    t.fmt->addItems(formatter + logformatter);
    // filled before connected, so building runs none of the page switches
    using Slot = void (AxesEdit::*)();
    static const Slot majors[3] = {&AxesEdit::updatextmajor, &AxesEdit::updateytmajor, &AxesEdit::updateztmajor};
    static const Slot minors[3] = {&AxesEdit::updatextminor, &AxesEdit::updateytminor, &AxesEdit::updateztminor};
    static const Slot fmts[3] = {&AxesEdit::updatexfmt, &AxesEdit::updateyfmt, &AxesEdit::updatezfmt};
    // The signal carries the new index, which Qt drops because the slots take no argument; they
    // read the current choice from the widgets instead. The axis index picks the slot, so the
    // order in the three tables must be x, y, z.
    connect(t.major, &QComboBox::currentIndexChanged, this, majors[t.index]);
    connect(t.minor, &QComboBox::currentIndexChanged, this, minors[t.index]);
    connect(t.fmt, &QComboBox::currentIndexChanged, this, fmts[t.index]);
    // The Z tab's page titles stay in sight; a click on one only turns the page (the way to the
    // LogFormatter page there), the choice that is read stays in the lists.
    // the scale row drives the major locator: an addition; every control of the form works as it stands
    QComboBox *const scales[3] = {xscale, yscale, zscale};
    chart::axesform::bindScale(this, scales[t.index], t.major);
}

// ---- slots ----

void AxesEdit::updateFuncEditor(const AxisTab &t)
{
    // Any other function leaves the field and its validator as they are.
    if (t.func->currentText() != QLatin1String(scaleFactor))
        return;
    // Each switch to this function makes a new validator that is a child of the line edit, so
    // without the delete below they would pile up for as long as the field lives. The old one goes
    // only after its replacement is installed, and where there was none, deleting null does
    // nothing.
    const QValidator *old = t.funcParm->validator();
    auto *v = widgets::numberRule(new widgets::CommaKeepingRule<QDoubleValidator>(t.funcParm));
    v->setDecimals(4);
    t.funcParm->setValidator(v);
    delete old;
}

// The signal does not say which axis it came from, so each axis has its own slot, here and for the
// locators and formatters below; in m_tabs 0 is x, 1 is y and 2 is z.
void AxesEdit::updatexfuncediter()
{
    updateFuncEditor(m_tabs[0]);
}
void AxesEdit::updateyfuncediter()
{
    updateFuncEditor(m_tabs[1]);
}
void AxesEdit::updatezfuncediter()
{
    updateFuncEditor(m_tabs[2]);
}

namespace {
// Both texts are copied before either field is set, since the first setText overwrites one of
// them. Nothing is parsed, so 0 and 10 become 10 and 0, and an empty or half-typed field is
// swapped just the same.
void swapTexts(QLineEdit *a, QLineEdit *b)
{
    const QString first = a->text(), second = b->text();
    a->setText(second);
    b->setText(first);
}
}  // namespace

void AxesEdit::reverseXlim()
{
    swapTexts(xlimmin, xlimmax);
}
void AxesEdit::reverseYlim()
{
    swapTexts(ylimmin, ylimmax);
}
void AxesEdit::reverseZlim()
{
    swapTexts(zlimmin, zlimmax);
}

void AxesEdit::updatextmajor()
{
    chart::axesform::followMajor(m_tabs[0].choices);
}
void AxesEdit::updatextminor()
{
    chart::axesform::followMinor(m_tabs[0].choices);
}
void AxesEdit::updatexfmt()
{
    chart::axesform::followFormatter(m_tabs[0].choices);
}
void AxesEdit::updateytmajor()
{
    chart::axesform::followMajor(m_tabs[1].choices);
}
void AxesEdit::updateytminor()
{
    chart::axesform::followMinor(m_tabs[1].choices);
}
void AxesEdit::updateyfmt()
{
    chart::axesform::followFormatter(m_tabs[1].choices);
}
void AxesEdit::updateztmajor()
{
    chart::axesform::followMajor(m_tabs[2].choices);
}
void AxesEdit::updateztminor()
{
    chart::axesform::followMinor(m_tabs[2].choices);
}
void AxesEdit::updatezfmt()
{
    chart::axesform::followFormatter(m_tabs[2].choices);
}

void AxesEdit::applytoall()
{
    // a field that holds no number ends the press with a message, headed by the button's own
    // text, and sends nothing
    Dict record;
    // Only the reading runs inside the guard; the signal is sent after it, so whatever a connected
    // receiver does is outside the guard.
    if (guarded(applyaxset->text(), [&] { record = readsetting(); }))
        emit applyall(objectName(), record);
}

// ---- the whole record ----

void AxesEdit::writesetting()
{
    // Each call starts from the stored record again and writes over what the user has changed in
    // the fields it fills. The flags were set from this same record, so the keys asked for here
    // are present.
    if (hasface)
        writefaceparm(need(m_flatruler, "faceparm").value<Dict>());
    if (hasxaxis)
        writexaxisparm(need(m_flatruler, "xaxisparm").value<Dict>());
    if (hasyaxis)
        writeyaxisparm(need(m_flatruler, "yaxisparm").value<Dict>());
    if (haszaxis)
        writezaxisparm(need(m_flatruler, "zaxisparm").value<Dict>());
    // what the form shows now is what "untouched" means for the next reading
    try {
        // Taken through the same reading as a later readsetting, so what a widget does to a value
        // appears on both sides: a log base stored as 10.0 is read back as the whole number 10
        // each time and does not look like an edit.
        m_shown = readWidgets();
    } catch (const std::exception &) {
        // A field whose text is not a number makes the reading throw. The filling still completes,
        // but with an empty snapshot, so no earlier values are at hand for the next reading.
        m_shown = Dict();
    }
}

// Plain reading without the comma check, which readsetting adds. A part the record lacks gets no
// key at all, not a None. The first field that cannot be read ends the whole reading with an
// exception.
Dict AxesEdit::readWidgets() const
{
    Dict out;
    if (hasface)
        out.insert("faceparm", readfaceparm().toVariant());
    if (hasxaxis)
        out.insert("xaxisparm", readxaxisparm().toVariant());
    if (hasyaxis)
        out.insert("yaxisparm", readyaxisparm().toVariant());
    if (haszaxis)
        out.insert("zaxisparm", readzaxisparm().toVariant());
    return out;
}

Dict AxesEdit::readsetting() const
{
    // Comes before readWidgets, so typed commas are dealt with ahead of any conversion of text to
    // a number.
    widgets::refuseTypedCommas(this);
    return keepUntouched(m_flatruler, m_shown, readWidgets());
}

// ---- the Frame tab ----

axesfields::FrameFields AxesEdit::frameFields() const
{
    return chart::axesform::frameFields(*this);
}

void AxesEdit::writefaceparm(const Dict &p)
{
    axesfields::fillFrame(frameFields(), p);
}

Dict AxesEdit::readfaceparm() const
{
    Dict p;
    // The stored lengedloc value goes in as a callback, so it is looked up only if readFrame asks
    // for it.
    axesfields::readFrame(p, frameFields(),
                          [this] { return need(m_flatruler.dict("faceparm"), recordkeys::lengedloc); });
    return p;
}

// ---- the axis tabs ----

void AxesEdit::writexaxisparm(const Dict &s)
{
    writeAxis(m_tabs[0], s);
}
void AxesEdit::writeyaxisparm(const Dict &s)
{
    writeAxis(m_tabs[1], s);
}
void AxesEdit::writezaxisparm(const Dict &s)
{
    writeAxis(m_tabs[2], s);
}
Dict AxesEdit::readxaxisparm() const
{
    return readAxis(m_tabs[0]);
}
Dict AxesEdit::readyaxisparm() const
{
    return readAxis(m_tabs[1]);
}
Dict AxesEdit::readzaxisparm() const
{
    return readAxis(m_tabs[2]);
}

// Follows the bundle's addresses at the moment of the call, so it gives usable widgets only once
// buildAxisTab has run for this axis. The entries are matched by position with the members of
// AxisFields.
axesfields::AxisFields AxesEdit::fieldsOf(const AxisTab &t) const
{
    return {t.a,          t.label,     t.labelloc, t.lpad,    *t.lfont,  *t.lcolor,  t.tickpos, t.tickstyle,
            t.ticklength, t.tickwidth, t.tickspad, *t.tcolor, *t.tlfont, *t.tlcolor, t.tldeg};
}

void AxesEdit::writeAxis(const AxisTab &t, const Dict &s)
{
    const QString &a = t.a;
    // x enables its choices again on every write; y and z keep what an earlier write disabled
    const bool x = t.index == 0;
    // The limits and the locator and formatter choices go in as callbacks, which leaves it to
    // fillAxis when they are written among the fields it fills itself.
    axesfields::fillAxis(
        fieldsOf(t), s,
        [&] {
            const QString limKey = recordkeys::axis::lim.of(a);
            // The count is checked before the two elements are read, so a list of any other length
            // ends in an error such as "xlim must hold two values".
            const QVariantList lim = requireList(need(s, limKey), limKey.toUtf8().constData());
            if (lim.size() != 2)
                throw ValueError(QStringLiteral("%1lim must hold two values").arg(a));
            // The stored order is kept: an axis stored as 10, 0 shows 10 in the first field, the
            // same state a press of the reverse button leaves for 0, 10.
            t.limmin->setText(numberText(lim[0]));
            t.limmax->setText(numberText(lim[1]));
            // a long limit (a log axis' 0.8912509381337456) shows from its first digit
            t.limmin->setCursorPosition(0);
            t.limmax->setCursorPosition(0);
        },
        [&] { writeChoices(t, s, x); });
}

// Selects the major locator, the minor locator and the formatter in that order, and fills the
// fields of the selected ones only. Their value dictionaries are fetched inside lambdas or
// branches, so a choice without fields, such as AutoLocator, does not need its dictionary in the
// record.
void AxesEdit::writeChoices(const AxisTab &t, const Dict &s, bool x)
{
    const axesfields::ChoiceKeys k(t.a);
    const QString major = textOf(s, k.locator);
    t.major->setCurrentText(major);
    if (x)
        t.major->setEnabled(true);
    auto lct = [&] { return need(s, k.lctvalue).value<Dict>(); };
    if (major == "LinearLocator") {
        setCount(t.linNumticks, lct(), "numticks");
    } else if (major == "MultipleLocator") {
        t.multBase->setText(numberText(need(lct(), "base")));
    } else if (major == "MaxNLocator") {
        const Dict p = lct();
        setCount(t.maxNbins, p, "nbins");
        t.maxInt->setChecked(need(p, "integer").toBool());
    } else if (major == "LogLocator") {
        const Dict p = lct();
        setCount(t.logBase, p, "base");
        setCount(t.logNumticks, p, "numticks");
    } else if (major == "SymmetricalLogLocator") {
        const Dict p = lct();
        setCount(t.symBase, p, "base");
        setCount(t.symNumticks, p, "numticks");
        t.symLinthresh->setValue(numberOf(p, "linthresh"));
    } else if (major == "FixedLocator") {
        const QVariant &n = need(lct(), "nbins");
        t.fixNbins->setValue(isNone(n) ? 0 : int(std::lround(requireNumber(n, "nbins"))));
        // Disabling stops the user's input only; the box keeps its text, and readAxis goes on
        // reading it.
        t.major->setEnabled(false);
    } else if (major == "StrCategoryLocator") {
        t.major->setEnabled(false);
        if (x)
            t.minor->setEnabled(false);
    }
    // Called directly as well as from the slot: setting the text that is already current emits no
    // signal, and this step would then be left out.
    chart::axesform::followMajor(t.choices);
    QComboBox *const scales[3] = {xscale, yscale, zscale};
    // No scale is looked up in the record here; the scale box is set from the major locator list,
    // so this has to come after the locator is selected.
    chart::axesform::followScale(scales[t.index], t.major);

    const QString minor = textOf(s, k.mlocator);
    t.minor->setCurrentText(minor);
    if (x)
        t.minor->setEnabled(true);
    if (minor == "StrCategoryLocator" || minor == "FixedLocator") {
        t.minor->setEnabled(false);
        t.mlNum->setEnabled(false);
        t.mlBase->setEnabled(false);
    }
    if (minor == "AutoLocator" || minor == "NullLocator" || minor == "StrCategoryLocator" || minor == "LogLocator" ||
        minor == "SymmetricalLogLocator") {
        t.mlNum->setEnabled(false);
        t.mlBase->setEnabled(false);
    } else if (minor == "MaxNLocator" || minor == "LinearLocator") {
        // One box serves two locators, holding nbins for MaxNLocator and numticks for
        // LinearLocator; readAxis picks the key by the same names. It is enabled explicitly
        // because an earlier write may have disabled it.
        t.mlNum->setEnabled(true);
        t.mlNum->setValue(wholeOf(need(s, k.mlctvalue).value<Dict>(), minor == "MaxNLocator" ? "nbins" : "numticks"));
        t.mlBase->setEnabled(false);
    }

    const QString fmt = textOf(s, k.fmt);
    t.fmt->setCurrentText(fmt);
    t.fmt->setEnabled(true);
    auto fmtv = [&] { return need(s, k.fmtvalue).value<Dict>(); };
    if (fmt == "StrCategoryFormatter" || fmt == "FixedFormatter") {
        t.fmt->setEnabled(false);
    } else if (fmt == "StrMethodFormatter") {
        t.strfmt->setText(textOf(fmtv(), "fmt"));
    } else if (fmt == "EngFormatter") {
        const Dict p = fmtv();
        t.engUnit->setText(textOf(p, "unit"));
        t.engSep->setText(textOf(p, "sep"));
    } else if (fmt == "PercentFormatter") {
        const Dict p = fmtv();
        // The box takes whole numbers, so an xmax stored as 100.0 shows as 100 and is read back as
        // an integer.
        t.pctXmax->setValue(wholeOf(p, "xmax"));
        t.pctDecimals->setValue(wholeOf(p, "decimals"));
    } else if (fmt == "FuncFormatter") {
        const Dict p = fmtv();
        const QVariant &func = need(p, "func");
        if (func.toString() == QLatin1String(scaleFactor)) {
            // The function is selected before its parameter is set: a change of the list runs
            // updateFuncEditor, which gives the field its validator.
            t.func->setCurrentText(QString::fromLatin1(scaleFactor));
            t.funcParm->setText(numberText(need(p.dict("parm"), "scalfactor")));
        } else if (isNone(func)) {
            t.func->setCurrentText(QStringLiteral("None"));
            if (x)
                t.func->setEnabled(false);
            t.funcParm->setEnabled(false);
        }
    }
}

// The counterpart of writeChoices: the dictionaries for major locator, minor locator and formatter
// receive only the fields of the current choice, so values left on the other pages are not stored.
// A choice without fields gives an empty dictionary, not None. Text that is not a number ends the
// reading with an exception.
Dict AxesEdit::readAxis(const AxisTab &t) const
{
    const QString &a = t.a;
    Dict out;
    const QString major = t.major->currentText();
    Dict lct;
    if (major == "LinearLocator") {
        lct.insert("numticks", qlonglong(t.linNumticks->value()));
    } else if (major == "MultipleLocator") {
        lct.insert("base", numberFromText(t.multBase->text()));
    } else if (major == "MaxNLocator") {
        lct.insert("nbins", qlonglong(t.maxNbins->value()));
        lct.insert("integer", t.maxInt->isChecked());
    } else if (major == "LogLocator") {
        lct.insert("numticks", qlonglong(t.logNumticks->value()));
        lct.insert("base", qlonglong(t.logBase->value()));
    } else if (major == "SymmetricalLogLocator") {
        lct.insert("numticks", qlonglong(t.symNumticks->value()));
        lct.insert("base", qlonglong(t.symBase->value()));
        lct.insert("linthresh", t.symLinthresh->value());
    } else if (major == "FixedLocator") {
        // the tick places and texts are not edited here: they pass through as stored
        const Dict stored = m_flatruler.dict(a + "axisparm");
        // The ticks go into the axis part itself, beside the locator, not into its value
        // dictionary; a record without them gets no such key.
        if (const QVariant *ticks = stored.find(recordkeys::axis::fixedTicks.of(a)))
            out.insert(recordkeys::axis::fixedTicks.of(a), *ticks);
        const int n = t.fixNbins->value();
        // A spin box cannot show None, so 0 stands for it here and in writeChoices; any other
        // count, say 5, is stored as it is.
        lct.insert("nbins", n == 0 ? QVariant() : QVariant(qlonglong(n)));
    }

    const QString minor = t.minor->currentText();
    Dict mlct;
    if (minor == "MaxNLocator")
        mlct.insert("nbins", qlonglong(t.mlNum->value()));
    else if (minor == "LinearLocator")
        mlct.insert("numticks", qlonglong(t.mlNum->value()));

    const QString fmt = t.fmt->currentText();
    Dict fmtv;
    if (fmt == "StrMethodFormatter") {
        fmtv.insert("fmt", t.strfmt->text());
    } else if (fmt == "EngFormatter") {
        fmtv.insert("unit", t.engUnit->text());
        fmtv.insert("sep", t.engSep->text());
    } else if (fmt == "PercentFormatter") {
        fmtv.insert("xmax", qlonglong(t.pctXmax->value()));
        fmtv.insert("decimals", qlonglong(t.pctDecimals->value()));
    } else if (logformatter.contains(fmt)) {
        // A logarithmic formatter takes its base from a locator's box: from the LogLocator page
        // when that is the major locator, otherwise from the symmetrical log page. With a
        // LogLocator of base 2 the formatter is stored with base 2 as well.
        fmtv.insert("base", qlonglong(major == "LogLocator" ? t.logBase->value() : t.symBase->value()));
    } else if (fmt == "FuncFormatter") {
        if (t.func->currentText() == QLatin1String(scaleFactor)) {
            fmtv.insert("func", QString::fromLatin1(scaleFactor));
            Dict parm;
            parm.insert("scalfactor", numberFromText(t.funcParm->text()));
            fmtv.insert("parm", parm.toVariant());
        } else {
            // Every choice other than the scale factor is stored as None, without a parm entry.
            fmtv.insert("func", QVariant());
        }
    }

    // The result goes in already holding the fixed ticks, if there were any. The three pairs of
    // name and values must stay in the order major locator, minor locator, formatter, as they look
    // alike and a swap would be easy to miss.
    axesfields::readAxis(
        out, fieldsOf(t), QVariantList{numberFromText(t.limmin->text()), numberFromText(t.limmax->text())},
        {{major, lct.toVariant()}, axesfields::Choice{minor, mlct.toVariant()}, {fmt, fmtv.toVariant()}});
    return out;
}

}  // namespace tvn::chart
