/*
 * Edits three axes records at once: the main axes and the two marginal axes beside it, held as a
 * list in that order. The constructor builds the pickers and ties the widgets into frame and axis
 * tables, so that one set of fill, read and choice routines serves all four axis pages.
 * writesetting checks the list, fills the form and then reads it back as a snapshot. readsetting
 * compares the widgets with that snapshot and returns the stored value wherever nothing changed,
 * so rounding or clamping in a widget does not alter a record. Between the two, combo box signals
 * rebuild dependent lists and open or close the parameter fields.
 */
#include "chart/margaxes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <QTabWidget>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/axesform.h"
#include "chartdoc/recordkeys.h"
#include "plot/artist.h"
#include "widgets/wheelguard.h"

namespace tvn::chart {

using axesrules::placed;
using widgets::ColorLayout;
using widgets::Fontlayout;

namespace {

// ---- the record keys (recordkeys.h) ----

namespace rk = chartdoc::recordkeys;

using AxisKeys = axesfields::ChoiceKeys;

// ---- reading a record ----

const QVariant &need(const Dict &d, const QString &k)
{
    // The reference is passed straight on, so the dictionary must stay alive for as long as the
    // caller uses the result.
    return requiredValue(d, k.toUtf8().constData());
}

QByteArray nameOf(const QString &k)
{
    // Returned as an owning byte array, so that constData() on the temporary stays valid until the
    // end of the caller's full expression.
    return k.toUtf8();
}

using axesfields::wholeOf;

QString textOf(const Dict &d, const QString &k)
{
    return requireText(need(d, k), nameOf(k).constData());
}

Dict dictOf(const Dict &d, const QString &k)
{
    // The type is checked before value<Dict>(), which would otherwise turn a wrong type into an
    // empty dictionary and hide the error until a later key lookup.
    const QVariant &v = need(d, k);
    if (!Dict::isDict(v))
        throw TypeError(QStringLiteral("%1 must be a dictionary, not %2").arg(k, pyTypeName(v)));
    return v.value<Dict>();
}

// Element i of a position or limits sequence: IndexError past its end.
const QVariant elementOf(const Dict &d, const QString &k, qsizetype i)
{
    // Only the upper end is checked, so i must not be negative; the callers here pass 0 and 1. A
    // one-element sequence passes for 0 and throws for 1.
    const QVariantList seq = requireList(need(d, k), nameOf(k).constData());
    if (i >= seq.size())
        throw IndexError(QStringLiteral("%1: index %2 out of range").arg(k).arg(i));
    return seq[i];
}

void setCount(QSpinBox *box, const Dict &params, const char *k)
{
    // QSpinBox clamps to its range without an error. In a box that ends at 99, a stored 500 shows
    // as 99; the snapshot then also holds 99, so an untouched box still gives back 500.
    box->setValue(wholeOf(requiredValue(params, k), QString::fromLatin1(k)));
}

bool isLogLocator(const QString &kind)
{
    // These two kinds are the ones that use both a tick count and a base, and that restrict the
    // formatter and minor lists to logarithmic entries.
    return kind == QLatin1String("LogLocator") || kind == QLatin1String("SymmetricalLogLocator");
}

// The record the editor gives back, in the stored key order: every key whose widget still shows
// what it showed right after the record was written keeps the stored value; keys the form does
// not show pass through, keys the stored record lacks come last.
Dict keepUntouched(const Dict &stored, const Dict &shown, const Dict &read)
{
    Dict out;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // find gives null for an absent key. A null here means that the form has no such key, and
        // the stored value passes through.
        const QVariant *now = read.find(it.key());
        const QVariant *before = shown.find(it.key());
        // With 0.123456 stored and 0.12 shown, reading 0.12 keeps 0.123456, while reading 0.5
        // returns 0.5. A key that is read now but was absent from the snapshot counts as changed
        // and takes the new value.
        out.insert(it.key(), !now || (before && pyEqual(*before, *now)) ? it.value() : *now);
    }
    for (auto it = read.begin(); it != read.end(); ++it)
        if (!out.contains(it.key()))
            out.insert(it.key(), it.value());
    return out;
}

QStringList withoutLast(QStringList list)
{
    // Works on its own copy, so the member list stays whole. The list must not be empty, and the
    // callers rely on StrCategoryLocator being the last entry of locator.
    list.removeLast();
    return list;
}

}  // namespace

// Builds and wires the form but shows no record yet: the argument is only kept, and writesetting
// must run to check it and fill the widgets. The order inside matters: form first, then pickers
// and list entries, then connections, and last the tables that copy the widget pointers.
AxesmarginalEdit::AxesmarginalEdit(const QVariant &record, QWidget *parent)
    : QWidget(parent), locator{"AutoLocator",           "MaxNLocator", "LinearLocator",     "LogLocator",
                               "SymmetricalLogLocator", "NullLocator", "StrCategoryLocator"},
      formatter{"NullFormatter", "StrMethodFormatter", "ScalarFormatter",
                "EngFormatter",  "PercentFormatter",   "StrCategoryFormatter"},
      logformatter(chart::axesform::logFormatterNames()), tickpos{QStringLiteral("in"), QStringLiteral("out"),
                                                                  QStringLiteral("inout")}
{
    // Creates the widgets and layouts that all the following lines use, so it has to come first.
    setupUi(this);
    tabWidget->setTabPosition(QTabWidget::West);
    m_flatruler = record;
    for (QComboBox *ls : {gridls, mxgridls, mygridls})
        ls->addItems(linestyle().names);

    // the main axes' pickers, in the cells the form leaves empty
    titlefont = placed(new Fontlayout, formLayout_3, 1);
    titlecolor = placed(new ColorLayout, formLayout_3, 2);
    axfc = placed(new ColorLayout, formLayout_3, 3);
    splinecolor = placed(new ColorLayout, gridLayout_2, 1, 1);
    lgfont = placed(new Fontlayout, formLayout_3, 13);
    lgcolor = placed(new ColorLayout, formLayout_3, 14);
    gridcolor = placed(new ColorLayout, formLayout_3, 19);
    xlfont = placed(new Fontlayout, formLayout_5, 2);
    xlcolor = placed(new ColorLayout, formLayout_5, 3);
    xtcolor = placed(new ColorLayout, gridLayout_8, 1, 1);
    xtlfont = placed(new Fontlayout, formLayout_5, 19);
    xtlcolor = placed(new ColorLayout, formLayout_5, 20);
    ylfont = placed(new Fontlayout, formLayout_4, 2);
    ylcolor = placed(new ColorLayout, formLayout_4, 3);
    ytcolor = placed(new ColorLayout, gridLayout_7, 1, 1);
    ytlfont = placed(new Fontlayout, formLayout_4, 19);
    ytlcolor = placed(new ColorLayout, formLayout_4, 20);

    // Filled before they are connected, so building runs no choice rule. Each list is connected
    // once: a second connection would only run the same rule again to the same end.
    const QStringList formatters = formatter + logformatter;
    xmajorlocator->addItems(locator);
    xminorlocator->addItems(locator);
    // The categorical entry is left out of the major lists of the main y axis and of both marginal
    // pages; only the main x axis offers it there.
    ymajorlocator->addItems(withoutLast(locator));
    yminorlocator->addItems(withoutLast(locator));
    xtformatter->addItems(formatters);
    ytformatter->addItems(formatters);
    // currentIndexChanged also fires when code changes the index, including through clear() and
    // the first addItems. The rules therefore run while a record is being written, not just on
    // user input.
    connect(xmajorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updatextmajor);
    connect(xminorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updatextminor);
    connect(xtformatter, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updatexfmt);
    connect(ymajorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateytmajor);
    connect(yminorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateytminor);
    connect(ytformatter, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateyfmt);

    mxfccolor = placed(new ColorLayout, formLayout_9, 0);
    mxsplinecolor = placed(new ColorLayout, gridLayout_57, 0, 3);
    mxgridcolor = placed(new ColorLayout, gridLayout, 0, 3);
    mxylfont = placed(new Fontlayout, formLayout_9, 7);
    mxylcolor = placed(new ColorLayout, formLayout_9, 8);
    mxytcolor = placed(new ColorLayout, gridLayout_32, 1, 1);
    mxytlfont = placed(new Fontlayout, formLayout_9, 22);
    mxytlcolor = placed(new ColorLayout, formLayout_9, 23);
    myfccolor = placed(new ColorLayout, formLayout_10, 0);
    mysplinecolor = placed(new ColorLayout, gridLayout_43, 0, 3);
    mygridcolor = placed(new ColorLayout, gridLayout_16, 0, 3);
    myxlfont = placed(new Fontlayout, formLayout_10, 9);
    myxlcolor = placed(new ColorLayout, formLayout_10, 10);
    myxtcolor = placed(new ColorLayout, gridLayout_37, 1, 1);
    myxtlfont = placed(new Fontlayout, formLayout_10, 24);
    myxtlcolor = placed(new ColorLayout, formLayout_10, 25);

    mxymajorlocator->addItems(withoutLast(locator));
    mxytformatter->addItems(formatters);
    myxmajorlocator->addItems(withoutLast(locator));
    myxtformatter->addItems(formatters);
    connect(mxymajorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateaxhistXtmajor);
    connect(mxytformatter, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateaxhistXfmt);
    connect(myxmajorlocator, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateaxhistYmajor);
    connect(myxtformatter, &QComboBox::currentIndexChanged, this, &AxesmarginalEdit::updateaxhistYfmt);

    // The tables copy plain pointers, so they can be filled only after the pickers above exist.
    // The widgets remain owned by the form.
    m_mainFrame.face = axfc;
    m_mainFrame.spineWidth = spWidth;
    m_mainFrame.spineColor = splinecolor;
    m_mainFrame.spinesShownBy = "bottom";
    m_mainFrame.legendShown = legendshow;
    m_mainFrame.legendPlace = comboBox_legendloc;
    m_mainFrame.legendFrame = frameonShow;
    m_mainFrame.legendFont = lgfont;
    m_mainFrame.legendColor = lgcolor;
    m_mainFrame.legendColumns = lgncol;
    m_mainFrame.gridShown = gridshow;
    m_mainFrame.gridWidth = gridlw;
    m_mainFrame.gridStyle = gridls;
    m_mainFrame.gridColor = gridcolor;
    m_xFrame.face = mxfccolor;
    m_xFrame.spineWidth = mxspWidth;
    m_xFrame.spineColor = mxsplinecolor;
    // One row for each side in the order bottom, top, left, right, each with its check box and two
    // position widgets. The other marginal frame uses the same order.
    m_xFrame.spines = {{{checkBox_mxspBottom, mxbottompostype, mxbottompossite},
                        {checkBox_mxspTop, mxtoppostype, mxtoppossite},
                        {checkBox_mxspleft, mxleftpostype, mxleftpossite},
                        {checkBox_mxspRight, mxrightpostype, mxrightpossite}}};
    m_xFrame.gridShown = mxgridshow;
    m_xFrame.gridWidth = mxgridlw;
    m_xFrame.gridStyle = mxgridls;
    m_xFrame.gridColor = mxgridcolor;
    m_yFrame.face = myfccolor;
    m_yFrame.spineWidth = myspWidth;
    m_yFrame.spineColor = mysplinecolor;
    m_yFrame.spines = {{{checkBox_myspBottom, mybottompostype, mybottompossite},
                        {checkBox_myspTop, mytoppostype, mytoppossite},
                        {checkBox_myspleft, myleftpostype, myleftpossite},
                        {checkBox_myspRight, myrightpostype, myrightpossite}}};
    m_yFrame.gridShown = mygridshow;
    m_yFrame.gridWidth = mygridlw;
    m_yFrame.gridStyle = mygridls;
    m_yFrame.gridColor = mygridcolor;
    // Initialised by position, so the order must match the members of AxisPage. Swapping two
    // widgets of the same type, such as the lower and upper limit, would compile and silently
    // exchange their values. The leading letter selects the record keys.
    m_x = {"x",           xlabeledit,  xlabelloc,    xlpad,         xlfont,     xlcolor,   xlimmin,
           xlimmax,       xtickpos,    xtickstyle,   xticklength,   xtickwidth, xtickspad, xtcolor,
           xmajorlocator, xlocatorNum, xlocatorBase, xminorlocator, xmlNum,     xmlBase,   xtformatter,
           xtlfmt,        xtlunit,     xtlvmax,      xtlfont,       xtlcolor,   xtldeg};
    m_y = {"y",           ylabeledit,  ylabelloc,    ylpad,         ylfont,     ylcolor,   ylimmin,
           ylimmax,       ytickpos,    ytickstyle,   yticklength,   ytickwidth, ytickspad, ytcolor,
           ymajorlocator, ylocatorNum, ylocatorBase, yminorlocator, ymlNum,     ymlBase,   ytformatter,
           ytlfmt,        ytlunit,     ytlvmax,      ytlfont,       ytlcolor,   ytldeg};
    // The marginal axes with the x frame edit their y axis, hence the letter "y". The three nulls
    // are the minor locator, its count and its base: this page has none, so shared code must test
    // p.minor before it touches them.
    m_mxy = {"y",         mxylabeledit, mxylabelloc,     mxylpad,       mxylfont,       mxylcolor,
             mxylimmin,   mxylimmax,    mxytickpos,      mxytickstyle,  mxyticklength,  mxytickwidth,
             mxytickspad, mxytcolor,    mxymajorlocator, mxylocatorNum, mxylocatorBase, nullptr,
             nullptr,     nullptr,      mxytformatter,   mxytlfmt,      mxytlunit,      mxytlvmax,
             mxytlfont,   mxytlcolor,   mxytldeg};
    // The counterpart page: the other marginal axes edit their x axis, again without minor locator
    // widgets.
    m_myx = {"x",         myxlabeledit, myxlabelloc,     myxlpad,       myxlfont,       myxlcolor,
             myxlimmin,   myxlimmax,    myxtickpos,      myxtickstyle,  myxticklength,  myxtickwidth,
             myxtickspad, myxtcolor,    myxmajorlocator, myxlocatorNum, myxlocatorBase, nullptr,
             nullptr,     nullptr,      myxtformatter,   myxtlfmt,      myxtlunit,      myxtlvmax,
             myxtlfont,   myxtlcolor,   myxtldeg};
    // an addition: a wheel over an unfocused box scrolls the page instead of changing a value
    widgets::wheelOnlyWhenFocused(this);
}

// ---- the choice rules ----

void AxesmarginalEdit::followMajor(const AxisPage &p)
{
    // Runs when the major locator changes, and rebuilds what depends on it: the formatter list,
    // the minor list where there is one, and the access to count and base. Both lists are
    // refilled, so earlier choices in them are lost.
    const QString chosen = p.major->currentText();
    const bool log = isLogLocator(chosen);
    // the formatter list is emptied and filled before the minor list, so its rule runs first
    p.fmt->clear();
    if (p.minor)
        p.minor->clear();
    if (log) {
        // A logarithmic axis offers logarithmic formatters only, whereas the other branch offers
        // the plain and the logarithmic ones together.
        p.fmt->addItems(logformatter);
        p.fmt->setCurrentText(QStringLiteral("LogFormatterSciNotation"));
        p.num->setEnabled(true);
        p.base->setEnabled(true);
        if (p.minor) {
            p.minor->addItems({QStringLiteral("LogLocator"), QStringLiteral("SymmetricalLogLocator")});
            // The minor locator has to be of the same logarithmic kind as the major one, so it is
            // set to match and locked.
            p.minor->setCurrentText(chosen);
            p.minor->setEnabled(false);
        }
    } else {
        p.fmt->addItems(formatter + logformatter);
        // Filling the empty list selects its first entry, NullFormatter, which would hide the tick
        // labels; ScalarFormatter is therefore chosen explicitly.
        p.fmt->setCurrentText(QStringLiteral("ScalarFormatter"));
        if (p.minor) {
            p.minor->addItems({QStringLiteral("AutoLocator"), QStringLiteral("MaxNLocator"),
                               QStringLiteral("LinearLocator"), QStringLiteral("NullLocator"),
                               QStringLiteral("StrCategoryLocator")});
            // The minor choice starts out equal to the major one. Choosing MaxNLocator as major,
            // for example, also selects MaxNLocator as minor, which the user may then change.
            p.minor->setCurrentText(chosen);
            p.minor->setEnabled(true);
        }
    }
    // Opens just the boxes that majorChoice will read: none for these three kinds, the count alone
    // for the next two. The logarithmic kinds match neither test and keep both boxes open from
    // above.
    if (chosen == QLatin1String("AutoLocator") || chosen == QLatin1String("NullLocator") ||
        chosen == QLatin1String("StrCategoryLocator")) {
        p.num->setEnabled(false);
        p.base->setEnabled(false);
    } else if (chosen == QLatin1String("MaxNLocator") || chosen == QLatin1String("LinearLocator")) {
        p.num->setEnabled(true);
        p.base->setEnabled(false);
    }
}

// Needs a page with minor widgets. Only the two main axes connect to it, since the marginal pages
// hold nulls there.
void AxesmarginalEdit::followMinor(const AxisPage &p)
{
    // the axes editor's minor rule is this editor's as well
    chart::axesform::AxisChoices choices;
    choices.minor = p.minor;
    choices.minorNum = p.mlNum;
    choices.minorBase = p.mlBase;
    chart::axesform::followMinor(choices);
}

void AxesmarginalEdit::followFormatter(const AxisPage &p)
{
    // While followMajor refills the list, this also runs with an empty text after clear(). That
    // matches none of the named formatters, so the fields stay as they are until an entry is
    // selected.
    const QString chosen = p.fmt->currentText();
    // At most one field is open at a time, the one whose text or number the chosen formatter
    // stores: the format string, the unit or the maximum.
    auto open = [&](bool fmt, bool unit, bool vmax) {
        p.tlfmt->setEnabled(fmt);
        p.tlunit->setEnabled(unit);
        p.tlvmax->setEnabled(vmax);
    };
    if (chosen == QLatin1String("NullFormatter") || chosen == QLatin1String("ScalarFormatter") ||
        chosen == QLatin1String("StrCategoryFormatter"))
        open(false, false, false);
    else if (chosen == QLatin1String("StrMethodFormatter"))
        open(true, false, false);
    else if (chosen == QLatin1String("EngFormatter"))
        open(false, true, false);
    else if (chosen == QLatin1String("PercentFormatter"))
        open(false, false, true);
    else if (logformatter.contains(chosen))
        open(false, false, false);
}

// The slots from here on only bind a signal to its page; the rules themselves are shared, so a
// change to a rule reaches all the connected pages.
void AxesmarginalEdit::updatextmajor()
{
    followMajor(m_x);
}
void AxesmarginalEdit::updatextminor()
{
    followMinor(m_x);
}
void AxesmarginalEdit::updatexfmt()
{
    followFormatter(m_x);
}
void AxesmarginalEdit::updateytmajor()
{
    followMajor(m_y);
}
void AxesmarginalEdit::updateytminor()
{
    followMinor(m_y);
}
void AxesmarginalEdit::updateyfmt()
{
    followFormatter(m_y);
}
// Despite the X in its name, this slot serves the y axis page of the marginal axes that have the x
// frame. The two Y slots below serve an x axis page in the same way.
void AxesmarginalEdit::updateaxhistXtmajor()
{
    followMajor(m_mxy);
}
void AxesmarginalEdit::updateaxhistXfmt()
{
    followFormatter(m_mxy);
}
void AxesmarginalEdit::updateaxhistYmajor()
{
    followMajor(m_myx);
}
void AxesmarginalEdit::updateaxhistYfmt()
{
    followFormatter(m_myx);
}

// ---- fills ----

void AxesmarginalEdit::writesetting()
{
    // The type must be exactly QVariantList. A string list is refused here, although toList()
    // could convert it.
    if (m_flatruler.typeId() != QMetaType::QVariantList)
        throw TypeError(QStringLiteral("cannot unpack non-iterable %1 object").arg(pyTypeName(m_flatruler)));
    const QVariantList records = m_flatruler.toList();
    if (records.size() != 3)
        throw ValueError(records.size() < 3
                             ? QStringLiteral("not enough values to unpack (expected 3, got %1)").arg(records.size())
                             : QStringLiteral("too many values to unpack (expected 3)"));
    // All three records are unpacked before a widget is touched, so a wrong count or a
    // non-dictionary entry leaves the form and the earlier snapshot as they were.
    Dict parts[3];
    for (int i = 0; i < 3; ++i) {
        const std::optional<Dict> rec = recordArg(records[i], "flatruler");
        if (!rec)
            throw TypeError(QStringLiteral("flatruler must be a dictionary, not NoneType"));
        parts[i] = *rec;
    }
    // The old snapshot goes before the filling starts. If a fill throws halfway, readsetting finds
    // no snapshot and returns plain widget values instead of comparing them with those of another
    // record.
    m_shown.clear();
    // Set before the filling, because the snapshot read below may need the stored legend place
    // through shownRecords.
    m_written = {parts[0].toVariant(), parts[1].toVariant(), parts[2].toVariant()};
    writeaxsetting(parts[0]);
    writeaxhistXsetting(parts[1]);
    writeaxhistYsetting(parts[2]);
    // what the form shows now is what "untouched" means for the next reading
    try {
        // Taken with the same reader that readsetting uses, so both sides of the later comparison
        // have gone through the same rounding and conversion.
        m_shown = readWidgets();
    } catch (const std::exception &) {
        // A form that cannot be read back yet is no reason to fail the writing. Without a
        // snapshot, readsetting simply does no merging.
        m_shown.clear();
    }
}

void AxesmarginalEdit::writeaxsetting(const Dict &rec)
{
    axesfields::fillFrame(m_mainFrame, rec);
    writeAxis(m_x, rec);
    writeAxis(m_y, rec);
}

void AxesmarginalEdit::writeaxhistXsetting(const Dict &rec)
{
    axesfields::fillFrame(m_xFrame, rec);
    writeAxis(m_mxy, rec);
}

void AxesmarginalEdit::writeaxhistYsetting(const Dict &rec)
{
    axesfields::fillFrame(m_yFrame, rec);
    writeAxis(m_myx, rec);
}

axesfields::AxisFields AxesmarginalEdit::fieldsOf(const AxisPage &p)
{
    // Leaves out the limits, locators and formatter, which writeAxis and readAxis handle
    // themselves. The order is positional and must match AxisFields.
    return {p.letter,     p.label,     p.labelloc, p.lpad,   p.lfont,  p.lcolor,  p.tickpos, p.tickstyle,
            p.ticklength, p.tickwidth, p.tickspad, p.tcolor, p.tlfont, p.tlcolor, p.tldeg};
}

void AxesmarginalEdit::writeAxis(const AxisPage &p, const Dict &rec)
{
    // the label location stays as the user left it: records of this kind do not place labels
    const AxisKeys k(p.letter);
    // The shared filler sets the common fields and gets two callbacks for what differs here: the
    // first loads the limits, the second the locators and the formatter.
    axesfields::fillAxis(
        fieldsOf(p), rec,
        [&] {
            p.limmin->setValue(requireNumber(elementOf(rec, k.lim, 0), nameOf(k.lim).constData()));
            p.limmax->setValue(requireNumber(elementOf(rec, k.lim, 1), nameOf(k.lim).constData()));
        },
        [&] {
            // the locator first: choosing it rebuilds the formatter list the formatter is chosen from
            showMajor(p, rec);
            // Comes after the major locator, whose rule refills the minor list and would overwrite
            // a minor choice made earlier.
            if (p.minor)
                showMinor(p, rec);
            showFormatter(p, rec);
        });
}

// Every page shows a stored choice alike: the combo box is opened again after an earlier
// categorical one, and both logarithmic locators load their count and base.
void AxesmarginalEdit::showMajor(const AxisPage &p, const Dict &rec)
{
    const AxisKeys k(p.letter);
    const QString kind = textOf(rec, k.locator);
    // If this changes the index, followMajor runs at once and rebuilds the lists. If the kind is
    // already selected, no signal fires, which is why the enabled states are set again explicitly
    // below.
    p.major->setCurrentText(kind);
    p.major->setEnabled(true);
    if (kind == QLatin1String("StrCategoryLocator")) {
        // A categorical axis gets its locator from the data, so the choice is locked; the line
        // above the test unlocks it again for the next record.
        p.major->setEnabled(false);
        p.num->setEnabled(false);
        p.base->setEnabled(false);
    } else if (kind == QLatin1String("AutoLocator") || kind == QLatin1String("NullLocator")) {
        p.num->setEnabled(false);
        p.base->setEnabled(false);
    } else if (kind == QLatin1String("MaxNLocator") || kind == QLatin1String("LinearLocator")) {
        p.num->setEnabled(true);
        // The two kinds keep their count under different names: {nbins: 5} for MaxNLocator and
        // {numticks: 5} for LinearLocator both show 5 in the same box.
        setCount(p.num, dictOf(rec, k.lctvalue), kind == QLatin1String("MaxNLocator") ? "nbins" : "numticks");
        p.base->setEnabled(false);
    } else if (isLogLocator(kind)) {
        if (p.minor) {
            // Repeats part of followMajor for the case where the major kind was already selected
            // and its rule did not run.
            p.minor->setCurrentText(kind);
            p.minor->setEnabled(false);
        }
        p.num->setEnabled(true);
        setCount(p.num, dictOf(rec, k.lctvalue), "numticks");
        p.base->setEnabled(true);
        setCount(p.base, dictOf(rec, k.lctvalue), "base");
    }
}

void AxesmarginalEdit::showMinor(const AxisPage &p, const Dict &rec)
{
    const AxisKeys k(p.letter);
    const QString kind = textOf(rec, k.mlocator);
    // Selects only an entry that the list already holds; on a combo box that cannot be edited, an
    // unknown text leaves the current choice unchanged.
    p.minor->setCurrentText(kind);
    p.minor->setEnabled(true);
    if (kind == QLatin1String("StrCategoryLocator")) {
        p.minor->setEnabled(false);
        p.mlNum->setEnabled(false);
        p.mlBase->setEnabled(false);
    } else if (kind == QLatin1String("AutoLocator") || kind == QLatin1String("NullLocator") || isLogLocator(kind)) {
        // The logarithmic kinds close both boxes here, unlike in the major locator, because
        // minorChoice stores no parameters for them.
        p.mlNum->setEnabled(false);
        p.mlBase->setEnabled(false);
    } else if (kind == QLatin1String("MaxNLocator") || kind == QLatin1String("LinearLocator")) {
        p.mlNum->setEnabled(true);
        setCount(p.mlNum, dictOf(rec, k.mlctvalue), kind == QLatin1String("MaxNLocator") ? "nbins" : "numticks");
        p.mlBase->setEnabled(false);
    }
}

void AxesmarginalEdit::showFormatter(const AxisPage &p, const Dict &rec)
{
    const AxisKeys k(p.letter);
    const QString kind = textOf(rec, k.fmt);
    // Picks from the list that the major locator has just rebuilt, so it has to run after
    // showMajor.
    p.fmt->setCurrentText(kind);
    p.fmt->setEnabled(kind != QLatin1String("StrCategoryFormatter"));
    // The same opening as in followFormatter, done again because choosing an unchanged entry sends
    // no signal. Each branch below also loads the parameter of its kind; the other fields keep
    // their earlier contents.
    auto open = [&](bool fmt, bool unit, bool vmax) {
        p.tlfmt->setEnabled(fmt);
        p.tlunit->setEnabled(unit);
        p.tlvmax->setEnabled(vmax);
    };
    if (kind == QLatin1String("NullFormatter") || kind == QLatin1String("ScalarFormatter") ||
        kind == QLatin1String("StrCategoryFormatter")) {
        open(false, false, false);
    } else if (kind == QLatin1String("StrMethodFormatter")) {
        open(true, false, false);
        p.tlfmt->setText(readText(dictOf(rec, k.fmtvalue), "fmt"));
    } else if (kind == QLatin1String("EngFormatter")) {
        open(false, true, false);
        p.tlunit->setText(readText(dictOf(rec, k.fmtvalue), "unit"));
    } else if (kind == QLatin1String("PercentFormatter")) {
        open(false, false, true);
        setCount(p.tlvmax, dictOf(rec, k.fmtvalue), "xmax");
    }
}

// ---- readers ----

namespace {

// A choice as the record keeps it: the kind and its parameters.
struct Choice {
    QString kind;
    // Empty for kinds without parameters, such as AutoLocator.
    Dict params;
};

Choice majorChoice(const QComboBox *major, const QSpinBox *num, const QSpinBox *base)
{
    // The parameter names mirror those showMajor loads, so a choice survives writing and reading.
    // LogLocator with count 9 and base 10 gives {numticks: 9, base: 10}, while AutoLocator gives
    // an empty dictionary.
    Choice c{major->currentText(), {}};
    if (c.kind == QLatin1String("MaxNLocator")) {
        c.params.insert("nbins", qlonglong(num->value()));
    } else if (c.kind == QLatin1String("LinearLocator")) {
        c.params.insert("numticks", qlonglong(num->value()));
    } else if (isLogLocator(c.kind)) {
        c.params.insert("numticks", qlonglong(num->value()));
        c.params.insert("base", qlonglong(base->value()));
    }
    return c;
}

Choice minorChoice(const QComboBox *minor, const QSpinBox *num)
{
    // the minor base box is never read: a minor locator here has no base
    Choice c{minor->currentText(), {}};
    // Other kinds, the logarithmic ones included, leave the parameters empty.
    if (c.kind == QLatin1String("MaxNLocator"))
        c.params.insert("nbins", qlonglong(num->value()));
    else if (c.kind == QLatin1String("LinearLocator"))
        c.params.insert("numticks", qlonglong(num->value()));
    return c;
}

Choice formatterChoice(const QComboBox *fmt, const QLineEdit *tlfmt, const QLineEdit *tlunit, const QSpinBox *tlvmax,
                       const QSpinBox *base, const QStringList &logformatter)
{
    // Reads only the field that belongs to the chosen kind. Text left in a closed field from an
    // earlier choice does not reach the record.
    Choice c{fmt->currentText(), {}};
    if (c.kind == QLatin1String("StrMethodFormatter"))
        c.params.insert("fmt", tlfmt->text());
    else if (c.kind == QLatin1String("EngFormatter"))
        c.params.insert("unit", tlunit->text());
    else if (c.kind == QLatin1String("PercentFormatter"))
        c.params.insert("xmax", qlonglong(tlvmax->value()));
    else if (logformatter.contains(c.kind))
        // the formatter has no base field of its own: the locator's serves
        c.params.insert("base", qlonglong(base->value()));
    return c;
}

}  // namespace

Dict AxesmarginalEdit::readAxis(const AxisPage &p) const
{
    const AxisKeys k(p.letter);
    const Choice major = majorChoice(p.major, p.num, p.base);
    // Without minor widgets the choice is left unset rather than empty, so that the shared reader
    // can tell "no minor locator" from a locator without parameters.
    const std::optional<Choice> minor = p.minor ? std::optional(minorChoice(p.minor, p.mlNum)) : std::nullopt;
    const Choice fmt = formatterChoice(p.fmt, p.tlfmt, p.tlunit, p.tlvmax, p.base, logformatter);

    Dict out;
    axesfields::readAxis(
        out, fieldsOf(p), QVariantList{p.limmin->value(), p.limmax->value()},
        {{major.kind, major.params.toVariant()},
         minor ? std::optional(axesfields::Choice{minor->kind, minor->params.toVariant()}) : std::nullopt,
         {fmt.kind, fmt.params.toVariant()}});
    return out;
}

Dict AxesmarginalEdit::readaxsetting() const
{
    Dict out;
    axesfields::readFrame(out, m_mainFrame, [this] {
        // "customed" stands for the stored place of the record the form shows
        const QVariantList records = shownRecords();
        // Taken from the record last written, or from the constructor's record before that,
        // because the widgets cannot express a custom place.
        const std::optional<Dict> first = records.isEmpty() ? std::nullopt : recordArg(records[0], "flatruler");
        if (!first)
            throw KeyError(QStringLiteral("'%1'").arg(rk::lengedloc));
        // The lambda's deduced return type drops the reference, so the value is copied out before
        // the local record goes away.
        return need(*first, rk::lengedloc);
    });
    const Dict x = readAxis(m_x), y = readAxis(m_y);
    for (const Dict *axis : {&x, &y})
        for (auto it = axis->begin(); it != axis->end(); ++it)
            out.insert(it.key(), it.value());
    return out;
}

Dict AxesmarginalEdit::readaxXsetting() const
{
    Dict out;
    // No legend widgets are bound in this frame, so there is no stored legend place to look up and
    // the callback stays empty.
    axesfields::readFrame(out, m_xFrame, {});
    const Dict axis = readAxis(m_mxy);
    for (auto it = axis.begin(); it != axis.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

Dict AxesmarginalEdit::readaxYsetting() const
{
    Dict out;
    axesfields::readFrame(out, m_yFrame, {});
    const Dict axis = readAxis(m_myx);
    for (auto it = axis.begin(); it != axis.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

QVariantList AxesmarginalEdit::shownRecords() const
{
    // Before the first successful unpacking this falls back to the constructor's argument.
    // toList() gives an empty list if that cannot be converted, so callers must check the size.
    return m_written.isEmpty() ? m_flatruler.toList() : m_written;
}

QVariantList AxesmarginalEdit::readWidgets() const
{
    const Dict main = readaxsetting(), x = readaxXsetting(), y = readaxYsetting();
    // The order is the one writesetting unpacks; readsetting matches snapshot, stored and current
    // records by this index.
    return {main.toVariant(), x.toVariant(), y.toVariant()};
}

QVariantList AxesmarginalEdit::readsetting() const
{
    const QVariantList read = readWidgets();
    const QVariantList stored = shownRecords();
    QVariantList out;
    for (qsizetype i = 0; i < read.size(); ++i) {
        const Dict now = read[i].value<Dict>();
        // Merging needs a complete snapshot and a stored dictionary at the same position. If
        // either is lacking, the widget values go out as read.
        const std::optional<Dict> kept = m_shown.size() == 3 && stored.size() == 3 && Dict::isDict(stored[i])
                                             ? std::optional(stored[i].value<Dict>())
                                             : std::nullopt;
        out << (kept ? keepUntouched(*kept, m_shown[i].value<Dict>(), now) : now).toVariant();
    }
    return out;
}

QVariantList marginalRecords(const Dict &main, const Dict &top, const Dict &right)
{
    // Joins the named sections of a nested axes record into the single-level form this editor
    // works on. A section that is not a dictionary throws TypeError.
    auto flat = [](const Dict &axes, std::initializer_list<const char *> sections) {
        Dict out;
        for (const char *section : sections) {
            const Dict part = dictOf(axes, QString::fromLatin1(section));
            for (auto it = part.begin(); it != part.end(); ++it)
                out.insert(it.key(), it.value());
        }
        return out.toVariant();
    };
    // The main axes keep both axis sections, the top axes only y and the right axes only x. This
    // matches the pages the form has and the order writesetting expects.
    return {flat(main, {"faceparm", "xaxisparm", "yaxisparm"}), flat(top, {"faceparm", "yaxisparm"}),
            flat(right, {"faceparm", "xaxisparm"})};
}

void AxesmarginalEdit::applytoall()
{
    // Read in full before the signal is sent, so an error while reading reaches the caller and no
    // receiver gets a partial list.
    const QVariantList records = readsetting();
    emit applyall(records);
}

}  // namespace tvn::chart
