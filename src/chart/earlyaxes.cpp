/*
 * Edits one flat record of axes settings through a Qt form: writing copies the record into the
 * widgets, and reading builds a new record from what the widgets hold. The constructor fills the
 * choice lists, adds the widgets the form lacks, and connects the slots last. From then on a
 * change of major locator refills the minor locator and formatter lists, so both the user and
 * writesetting set these off. For that reason the major choice has to be written before the minor
 * one and the formatter. Code shared by both axes works on a bundle of widget pointers from
 * axis(), so most steps are written once for x and y.
 */
#include "chart/earlyaxes.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/recordkeys.h"
#include "widgets/wheelguard.h"

namespace tvn::chart::flatruler {

using axesrules::placed;
using widgets::ColorLayout;
using widgets::Fontlayout;

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Frame keys come first, then the x keys, then the y keys, which is also
// the order in which readsetting fills its record.
const QStringList &recordKeys()
{
    static const QStringList keys = [] {
        QStringList out;
        for (const chartdoc::recordkeys::AxesKey &k : chartdoc::recordkeys::frameKeys())
            out << k.key;
        for (const char *a : {"x", "y"})
            for (const chartdoc::recordkeys::AxesKey &k : chartdoc::recordkeys::axisKeys(QString::fromLatin1(a), true))
                out << k.key;
        return out;
    }();
    return keys;
}

namespace {

// These strings are compared with the text of the lists and with the names stored in records.
// Changing one would stop existing records from matching the branches below.
const QString autoLocator = QStringLiteral("AutoLocator"), maxNLocator = QStringLiteral("MaxNLocator"),
              linearLocator = QStringLiteral("LinearLocator"), logLocator = QStringLiteral("LogLocator"),
              symLogLocator = QStringLiteral("SymmetricalLogLocator"), nullLocator = QStringLiteral("NullLocator"),
              categoryLocator = QStringLiteral("StrCategoryLocator"), fixedLocator = QStringLiteral("FixedLocator");
const QString nullFormatter = QStringLiteral("NullFormatter"), methodFormatter = QStringLiteral("StrMethodFormatter"),
              scalarFormatter = QStringLiteral("ScalarFormatter"), engFormatter = QStringLiteral("EngFormatter"),
              percentFormatter = QStringLiteral("PercentFormatter"),
              categoryFormatter = QStringLiteral("StrCategoryFormatter"),
              funcFormatter = QStringLiteral("FuncFormatter"), sciFormatter = QStringLiteral("LogFormatterSciNotation");

// Both kinds take a count and a base and force the minor locator to a logarithmic kind, so they
// share one test.
bool isLogLocator(const QString &name)
{
    return name == logLocator || name == symLogLocator;
}

// Callers pass constData() of this temporary straight into a call, where it lives until the full
// expression ends. Storing that pointer would leave it dangling. Characters outside Latin-1 do not
// survive the conversion, so keys must stay within it.
QByteArray latin(const QString &key)
{
    return key.toLatin1();
}

// The result is a reference, so the dictionary has to outlive its use.
const QVariant &need(const Dict &d, const QString &key)
{
    return requiredValue(d, latin(key).constData());
}

// A parameter map of the record ("xlctvalue", ...): TypeError when the key holds something else.
Dict mapOf(const Dict &d, const QString &key)
{
    const QVariant &v = need(d, key);
    if (!Dict::isDict(v))
        throw TypeError(QStringLiteral("%1 must be a dictionary, not %2").arg(key, pyTypeName(v)));
    return v.value<Dict>();
}

QString textOf(const QVariant &v, const QString &key)
{
    return requireText(v, latin(key).constData());
}

double numberOf(const QVariant &v, const QString &key)
{
    return requireNumber(v, latin(key).constData());
}

// A whole number for an integer box; one beyond the int range shows as the box's nearest bound.
int wholeOf(const QVariant &v, const QString &key)
{
    // Clamping happens in long long before the cast, so 3000000000 becomes 2147483647 instead of
    // wrapping to a negative number. The spin box then applies its own range.
    return int(std::clamp<long long>(requireInteger(v, latin(key).constData()), INT_MIN, INT_MAX));
}

// Element i of a stored pair or list.
QVariant elementOf(const QVariant &v, int i, const QString &key)
{
    // The value must be a list. An index past its end gives an IndexError, so a limit pair with
    // one number fails on element 1. A negative index is not tested for; the callers here pass 0
    // and 1.
    const QVariantList list = requireList(v, latin(key).constData());
    if (i >= list.size())
        throw IndexError(QStringLiteral("list index out of range"));
    return list[i];
}

// A limit field holds its number as text.
void putLimit(QLineEdit *edit, const Dict &d, const QString &key, int element)
{
    const QVariant v = elementOf(need(d, key), element, key);
    // The number is checked before the field is touched, so a bad element leaves the old text
    // standing.
    edit->setText(axesrules::numberText(numberOf(v, key)));
}

// A locator's or formatter's parameters as readsetting finds them: none when the chosen kind has
// no rule (an emptied list), which fails the reading where the entry comes up.
using Arguments = std::optional<Dict>;

// Turns a missing set of parameters into an Error at the moment the entry is needed, not when the
// choice was read. An empty Dict is a valid result and passes through; it means the kind takes no
// parameters.
QVariant argumentsAt(const Arguments &args, const QString &key)
{
    if (!args)
        throw Error(QStringLiteral("local variable '%1' referenced before assignment").arg(key));
    return args->toVariant();
}

Dict oneEntry(const char *key, const QVariant &value)
{
    Dict d;
    d.insert(QString::fromLatin1(key), value);
    return d;
}

// The empty Dict and nullopt differ: the first is a known kind without parameters, the second an
// unknown or empty name that makes readsetting fail. With the starting values 5 and 10,
// MaxNLocator gives nbins 5, and LogLocator gives numticks 5 and base 10.
Arguments majorArguments(const QString &kind, const QSpinBox *num, const QSpinBox *base)
{
    if (kind == autoLocator || kind == nullLocator || kind == categoryLocator || kind == fixedLocator)
        return Dict();
    if (kind == maxNLocator)
        return oneEntry("nbins", qlonglong(num->value()));
    if (kind == linearLocator)
        return oneEntry("numticks", qlonglong(num->value()));
    if (isLogLocator(kind)) {
        Dict d = oneEntry("numticks", qlonglong(num->value()));
        d.insert(QStringLiteral("base"), qlonglong(base->value()));
        return d;
    }
    return std::nullopt;
}

// Unlike the major rule, a logarithmic minor locator stores no parameters, which is why no base
// box is passed in.
Arguments minorArguments(const QString &kind, const QSpinBox *num)
{
    if (kind == autoLocator || kind == nullLocator || kind == categoryLocator || isLogLocator(kind) ||
        kind == fixedLocator)
        return Dict();
    if (kind == maxNLocator)
        return oneEntry("nbins", qlonglong(num->value()));
    if (kind == linearLocator)
        return oneEntry("numticks", qlonglong(num->value()));
    return std::nullopt;
}

// The base given to a logarithmic formatter comes from the major locator's base box, so ticks and
// their labels share one number. The percent maximum is stored under xmax for both axes.
Arguments formatterArguments(const QString &kind, const QStringList &logformatter, const QLineEdit *fmt,
                             const QLineEdit *unit, const QSpinBox *vmax, const QSpinBox *base)
{
    if (kind == nullFormatter || kind == scalarFormatter || kind == categoryFormatter || kind == funcFormatter)
        return Dict();
    if (kind == methodFormatter)
        return oneEntry("fmt", fmt->text());
    if (kind == engFormatter)
        return oneEntry("unit", unit->text());
    if (kind == percentFormatter)
        return oneEntry("xmax", qlonglong(vmax->value()));
    if (logformatter.contains(kind))
        return oneEntry("base", qlonglong(base->value()));
    return std::nullopt;
}

QStringList earlierLocators()
{
    return {autoLocator,   maxNLocator, linearLocator,   logLocator,
            symLogLocator, nullLocator, categoryLocator, fixedLocator};
}

// The logarithmic formatters are kept in a list of their own, because followMajor offers them
// alone once the major locator is logarithmic.
QStringList earlierFormatters()
{
    return {nullFormatter,    methodFormatter,   scalarFormatter, engFormatter,
            percentFormatter, categoryFormatter, funcFormatter};
}

}  // namespace

AxesEdit::AxesEdit(std::optional<Dict> flatruler, QWidget *parent)
    : QWidget(parent), tickpos{QStringLiteral("in"), QStringLiteral("out"), QStringLiteral("inout")},
      locator(earlierLocators()), formatter(earlierFormatters()), logformatter(chart::axesform::logFormatterNames())
{
    // The form's widgets exist from here on; everything below uses them.
    setupUi(this);
    chart::axesform::fitPositionKinds(*this, this);
    tabWidget->setTabPosition(QTabWidget::West);
    m_flatruler = std::move(flatruler);
    gridls->addItems(linestyle().names);

    // The earlier record places y ticks left or right and edits no z axis.
    ytickpos->clear();
    ytickpos->addItems({QStringLiteral("left"), QStringLiteral("right")});
    // The tab is disabled and not removed, so the form's z widgets still exist and the other tabs
    // keep their indexes.
    tabWidget->setTabEnabled(tabWidget->indexOf(zaxis), false);
    // the limit fields start at zero, as number boxes would
    for (QLineEdit *limit : {xlimmin, xlimmax, ylimmin, ylimmax})
        limit->setText(axesrules::numberText(0.0));

    // The numbers are rows, or a row and a column, of the form's layouts. Moving a row in the form
    // means changing the matching number here.
    titlefont = placed(new Fontlayout, formLayout_3, 1);
    titlecolor = placed(new ColorLayout, formLayout_3, 2);
    axfc = placed(new ColorLayout, formLayout_3, 3);
    splinecolor = placed(new ColorLayout, formLayout_3, 8);
    lgfont = placed(new Fontlayout, formLayout_3, 14);
    lgcolor = placed(new ColorLayout, formLayout_3, 15);
    gridcolor = placed(new ColorLayout, formLayout_3, 20);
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
    allfont = placed(new Fontlayout, gridLayout, 1, 0);

    // The count and base of the major locator stand where the form has its locator pages, which
    // this record does not use; the percent maximum replaces the form's own percent fields.
    addLocatorFields(formLayout_5, tabWidget_2, xlocatorNum, xlocatorBase);
    // These calls set the member pointers, which are null until then, so they must come before
    // anything that uses axis() or those boxes.
    addLocatorFields(formLayout_4, tabWidget_3, ylocatorNum, ylocatorBase);
    // The helper serves both axes and cannot tell which one it builds for, so the object names are
    // given here.
    xlocatorNum->setObjectName(QStringLiteral("xlocatorNum"));
    xlocatorBase->setObjectName(QStringLiteral("xlocatorBase"));
    ylocatorNum->setObjectName(QStringLiteral("ylocatorNum"));
    ylocatorBase->setObjectName(QStringLiteral("ylocatorBase"));
    addPercentField(tabWidget_4, QStringLiteral("PercentFormatter"), xtlvmax);
    addPercentField(tabWidget_5, QStringLiteral("PercentFormatter_y"), ytlvmax);
    xtlvmax->setObjectName(QStringLiteral("xtlvmax"));
    ytlvmax->setObjectName(QStringLiteral("ytlvmax"));
    // nor does it keep a tick-label prefix and suffix
    widget_2->hide();
    widget_3->hide();

    // Filling an empty list selects its first entry, so all four locators start on AutoLocator.
    // The complete formatter list fits that start, as followMajor would offer the same one.
    for (QComboBox *box : {xmajorlocator, xminorlocator, ymajorlocator, yminorlocator})
        box->addItems(locator);
    xtformatter->addItems(formatter + logformatter);
    ytformatter->addItems(formatter + logformatter);

    // Filled before connected, so that filling runs no slot.
    connect(xmajorlocator, &QComboBox::currentIndexChanged, this, &AxesEdit::updatextmajor);
    // The slots take no index; they read the current text again, so they work the same whichever
    // way the choice changed.
    connect(xminorlocator, &QComboBox::currentIndexChanged, this, &AxesEdit::updatextminor);
    connect(xtformatter, &QComboBox::currentIndexChanged, this, &AxesEdit::updatexfmt);
    connect(ymajorlocator, &QComboBox::currentIndexChanged, this, &AxesEdit::updateytmajor);
    connect(yminorlocator, &QComboBox::currentIndexChanged, this, &AxesEdit::updateytminor);
    connect(ytformatter, &QComboBox::currentIndexChanged, this, &AxesEdit::updateyfmt);
    // a scale row per axis: an addition; it sets the major locator as the list does
    xscale = chart::axesform::addScaleRow(xaxis, QStringLiteral("x"));
    yscale = chart::axesform::addScaleRow(yaxis, QStringLiteral("y"));
    // The scale rows must exist before they are bound, and the major lists are already filled by
    // now.
    chart::axesform::bindScale(this, xscale, xmajorlocator);
    chart::axesform::bindScale(this, yscale, ymajorlocator);
    connect(applyaxset, &QPushButton::clicked, this, &AxesEdit::applytoall);
    connect(pbt_reverseX, &QPushButton::clicked, this, &AxesEdit::reverseXlim);
    connect(pbt_reverseY, &QPushButton::clicked, this, &AxesEdit::reverseYlim);
    // an addition: a wheel over an unfocused box scrolls the page instead of changing a value
    widgets::wheelOnlyWhenFocused(this);
}

// Puts a count box and a base box in the form row that held the locator pages, and hands both back
// through the reference parameters.
void AxesEdit::addLocatorFields(QFormLayout *page, QTabWidget *locatorPages, QSpinBox *&num, QSpinBox *&base)
{
    int row = -1;
    QFormLayout::ItemRole role{};
    // The row is looked up before the pages leave the layout, since a widget no longer in it has
    // no position. Removing a widget from a form layout keeps its row, so the new box can take the
    // same place. The role is fetched because the call reports it, but it is not used.
    page->getWidgetPosition(locatorPages, &row, &role);
    page->removeWidget(locatorPages);
    locatorPages->hide();

    auto *box = new QWidget;
    box->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *numLabel = new QLabel(tr("Num"), box);
    auto *baseLabel = new QLabel(tr("Base"), box);
    // The range stays at Qt's default of 0 to 99, so a stored count of 150 shows as 99 and is read
    // back as 99. The same holds for the base.
    num = new QSpinBox(box);
    num->setValue(5);
    base = new QSpinBox(box);
    base->setValue(10);
    layout->addWidget(numLabel);
    layout->addWidget(num);
    layout->addWidget(baseLabel);
    layout->addWidget(base);
    layout->addStretch();
    // The box was created without a parent; placing it in the layout gives it one, which then owns
    // it and the fields inside.
    page->setWidget(row, QFormLayout::FieldRole, box);
}

void AxesEdit::addPercentField(QTabWidget *formatterPages, const QString &pageName, QSpinBox *&vmax)
{
    // The page is found by its object name in the form, so renaming it there breaks this lookup.
    // The assertion reports that in debug builds.
    auto *page = formatterPages->findChild<QWidget *>(pageName);
    Q_ASSERT(page && page->layout());
    // The page's own widgets are hidden before the new ones are added; done afterwards, the loop
    // would hide the new label and box as well.
    for (QWidget *w : page->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->hide();
    auto *label = new QLabel(tr("Vmax"), page);
    vmax = new QSpinBox(page);
    // A record with a maximum of 250 shows as 100 because of this range, and readsetting then
    // gives 100.
    vmax->setRange(0, 100);
    vmax->setValue(100);
    page->layout()->addWidget(label);
    page->layout()->addWidget(vmax);
}

// Gathers the widgets of one axis so that the shared methods need no x and y variants. Index 0 is
// x and any other index gives y. The lists are matched to AxisWidgets by position, and many
// neighbours share a type, so a swapped pair would compile and write into the wrong widget. Keep
// the order equal to the declaration in both lists.
AxesEdit::AxisWidgets AxesEdit::axis(int index) const
{
    if (index == 0)
        return {QStringLiteral("x"),
                xlabeledit,
                xlimmin,
                xlimmax,
                xtlfmt,
                xtlunit,
                xlabelloc,
                xtickpos,
                xtickstyle,
                xmajorlocator,
                xminorlocator,
                xtformatter,
                xlpad,
                xticklength,
                xtickwidth,
                xtickspad,
                xmlNum,
                xmlBase,
                xtldeg,
                xlocatorNum,
                xlocatorBase,
                xtlvmax,
                xlfont,
                xtlfont,
                xlcolor,
                xtcolor,
                xtlcolor};
    return {QStringLiteral("y"),
            ylabeledit,
            ylimmin,
            ylimmax,
            ytlfmt,
            ytlunit,
            ylabelloc,
            ytickpos,
            ytickstyle,
            ymajorlocator,
            yminorlocator,
            ytformatter,
            ylpad,
            yticklength,
            ytickwidth,
            ytickspad,
            ymlNum,
            ymlBase,
            ytldeg,
            ylocatorNum,
            ylocatorBase,
            ytlvmax,
            ylfont,
            ytlfont,
            ylcolor,
            ytcolor,
            ytlcolor};
}

// Turns a missing record into a TypeError, so callers need no test of their own. The reference
// points into m_flatruler, so setting another record while it is held changes what it shows.
const Dict &AxesEdit::record() const
{
    if (!m_flatruler)
        throw TypeError(QStringLiteral("'NoneType' object is not subscriptable"));
    return *m_flatruler;
}

// ---- reversal ----

void AxesEdit::reverse(QLineEdit *lower, QLineEdit *upper)
{
    // both must read as numbers before either changes
    axesrules::numberFromText(lower->text());
    axesrules::numberFromText(upper->text());
    // The texts themselves are exchanged, not the parsed numbers, so the user's spelling survives:
    // 0.50 and 2 become 2 and 0.50.
    const QString low = lower->text(), high = upper->text();
    lower->setText(high);
    upper->setText(low);
}

void AxesEdit::reverseXlim()
{
    reverse(xlimmin, xlimmax);
}

void AxesEdit::reverseYlim()
{
    reverse(ylimmin, ylimmax);
}

// ---- writing ----

void AxesEdit::writesetting()
{
    // Taken first, so an editor without a record fails before any widget changes.
    const Dict &d = record();
    writeCommon(d);
    for (int i = 0; i < 2; ++i) {
        const AxisWidgets w = axis(i);
        const QString lim = chartdoc::recordkeys::axis::lim.of(w.a);
        axesfields::fillAxis(
            fieldsOf(w), d,
            [&] {
                putLimit(w.limmin, d, lim, 0);
                putLimit(w.limmax, d, lim, 1);
            },
            [&] {
                // The order matters: setting the major locator can clear and refill the minor and
                // formatter lists, which would undo those two if they had been written earlier.
                writeMajor(w, d);
                writeMinor(w, d);
                // the y formatter's lock leaves its format field as it is
                writeFormatter(w, d, i == 0);
            });
    }
}

axesfields::FrameFields AxesEdit::frameFields() const
{
    return chart::axesform::frameFields(*this);
}

void AxesEdit::writeCommon(const Dict &d)
{
    // the flat records name a grid style by its code and count legend columns in whole numbers;
    // a spine place is a pair: a bare name ("center") fails here, since the page cannot show it
    // and would send ['outward', 0.0] in its place
    axesfields::fillFrame(frameFields(), d, {false, true, false});
}

// The limits, locators and formatter are missing from this set because writesetting and
// readsetting handle them themselves. The values are matched by position here too.
axesfields::AxisFields AxesEdit::fieldsOf(const AxisWidgets &w)
{
    return {w.a,          w.label,     w.labelloc, w.lpad,   w.lfont,  w.lcolor,  w.tickpos, w.tickstyle,
            w.ticklength, w.tickwidth, w.tickspad, w.tcolor, w.tlfont, w.tlcolor, w.tldeg};
}

// Shows the major locator and its parameters. The name is read before any widget changes, so a
// missing key leaves the locator as it was.
void AxesEdit::writeMajor(const AxisWidgets &w, const Dict &d)
{
    const axesfields::ChoiceKeys k(w.a);
    const QString &key = k.locator, &valueKey = k.lctvalue;
    const QString name = textOf(need(d, key), key);
    // If this changes the selection, updatextmajor or updateytmajor runs before the call returns
    // and refills the other two lists. If the name was already selected no signal comes, so the
    // enabled states are set again below without relying on the slot.
    w.major->setCurrentText(name);
    // Releases the lock that an earlier record with a category or fixed locator may have left.
    w.major->setEnabled(true);
    // These two kinds come from the data and have no parameters here, so the list and both boxes
    // are locked.
    if (name == categoryLocator || name == fixedLocator) {
        w.major->setEnabled(false);
        w.locatorNum->setEnabled(false);
        w.locatorBase->setEnabled(false);
    }
    // the scale row followed the locator's text before its lock changed: a locked locator locks it
    chart::axesform::followScale(w.a == QLatin1String("x") ? xscale : yscale, w.major);
    if (name == autoLocator || name == nullLocator) {
        w.locatorNum->setEnabled(false);
        w.locatorBase->setEnabled(false);
    } else if (name == maxNLocator || name == linearLocator) {
        w.locatorNum->setEnabled(true);
        const char *entry = name == maxNLocator ? "nbins" : "numticks";
        // The parameter map is a temporary that ends with this statement, so its entry is turned
        // into an int within it. A missing entry throws and ends the writing; the logarithmic
        // branch below tolerates that instead.
        w.locatorNum->setValue(wholeOf(requiredValue(mapOf(d, valueKey), entry), QString::fromLatin1(entry)));
        w.locatorBase->setEnabled(false);
    } else if (isLogLocator(name)) {
        w.minor->setCurrentText(name);
        w.minor->setEnabled(false);
        w.locatorNum->setEnabled(true);
        w.locatorBase->setEnabled(true);
        // a logarithmic locator's parameters are shown where the record has them
        try {
            // An Error here is dropped and the boxes keep their values. The count is set before
            // the base is read, so a record with numticks but no base still changes the first box.
            const Dict args = mapOf(d, valueKey);
            w.locatorNum->setValue(wholeOf(requiredValue(args, "numticks"), QStringLiteral("numticks")));
            w.locatorBase->setValue(wholeOf(requiredValue(args, "base"), QStringLiteral("base")));
        } catch (const Error &) {
        }
    }
}

// Runs after writeMajor, so it selects from the list that the major choice left in place.
void AxesEdit::writeMinor(const AxisWidgets &w, const Dict &d)
{
    const axesfields::ChoiceKeys k(w.a);
    const QString &key = k.mlocator, &valueKey = k.mlctvalue;
    const QString name = textOf(need(d, key), key);
    w.minor->setCurrentText(name);
    w.minor->setEnabled(true);
    // FixedLocator matches neither branch below, so its two boxes have to be disabled here.
    if (name == categoryLocator || name == fixedLocator) {
        w.minor->setEnabled(false);
        w.mlNum->setEnabled(false);
        w.mlBase->setEnabled(false);
    }
    // Logarithmic kinds belong here because minorArguments stores nothing for them; open boxes
    // would take numbers that get lost.
    if (name == autoLocator || name == nullLocator || isLogLocator(name)) {
        w.mlNum->setEnabled(false);
        w.mlBase->setEnabled(false);
    } else if (name == maxNLocator || name == linearLocator) {
        w.mlNum->setEnabled(true);
        const char *entry = name == maxNLocator ? "nbins" : "numticks";
        w.mlNum->setValue(wholeOf(requiredValue(mapOf(d, valueKey), entry), QString::fromLatin1(entry)));
        w.mlBase->setEnabled(false);
    }
}

// Shows the formatter and opens the one field its kind uses. A logarithmic formatter has no
// branch, since its base is taken from the major locator's base box when reading.
void AxesEdit::writeFormatter(const AxisWidgets &w, const Dict &d, bool lockFormatField)
{
    const axesfields::ChoiceKeys k(w.a);
    const QString &key = k.fmt, &valueKey = k.fmtvalue;
    const QString name = textOf(need(d, key), key);
    w.fmt->setCurrentText(name);
    w.fmt->setEnabled(true);
    if (name == categoryFormatter || name == funcFormatter) {
        w.fmt->setEnabled(false);
        // The flag makes a difference for FuncFormatter alone: a category formatter has all three
        // fields disabled further down, whatever the flag says.
        if (lockFormatField)
            w.tlfmt->setEnabled(false);
        w.tlunit->setEnabled(false);
        w.tlvmax->setEnabled(false);
    }
    // Sets all three fields at once, so a field opened by the previous formatter is closed again.
    auto fields = [&](bool fmt, bool unit, bool vmax) {
        w.tlfmt->setEnabled(fmt);
        w.tlunit->setEnabled(unit);
        w.tlvmax->setEnabled(vmax);
    };
    if (name == nullFormatter || name == scalarFormatter || name == categoryFormatter) {
        fields(false, false, false);
    } else if (name == methodFormatter) {
        fields(true, false, false);
        // The field is opened before the stored text is read, so a record without fmt throws with
        // the field already enabled.
        w.tlfmt->setText(textOf(requiredValue(mapOf(d, valueKey), "fmt"), QStringLiteral("fmt")));
    } else if (name == engFormatter) {
        fields(false, true, false);
        w.tlunit->setText(textOf(requiredValue(mapOf(d, valueKey), "unit"), QStringLiteral("unit")));
    } else if (name == percentFormatter) {
        fields(false, false, true);
        w.tlvmax->setValue(wholeOf(requiredValue(mapOf(d, valueKey), "xmax"), QStringLiteral("xmax")));
    }
}

// ---- reading ----

Dict AxesEdit::readsetting() const
{
    // the locator and formatter choices with their parameters come first
    Arguments args[2][3];
    // The first index is the axis, x then y; the second is major locator, minor locator,
    // formatter. An unknown choice is kept as nullopt at this stage and does not throw yet.
    QString kinds[2][3];
    for (int i = 0; i < 2; ++i) {
        const AxisWidgets w = axis(i);
        kinds[i][0] = w.major->currentText();
        args[i][0] = majorArguments(kinds[i][0], w.locatorNum, w.locatorBase);
        kinds[i][1] = w.minor->currentText();
        args[i][1] = minorArguments(kinds[i][1], w.mlNum);
        kinds[i][2] = w.fmt->currentText();
        args[i][2] = formatterArguments(kinds[i][2], logformatter, w.tlfmt, w.tlunit, w.tlvmax, w.locatorBase);
    }

    Dict out;
    // The legend place can be taken from the stored record, through a function that looks it up
    // when called. In that case reading needs a record and throws a TypeError without one.
    axesfields::readFrame(out, frameFields(), [this] { return need(record(), "lengedloc"); });
    for (int i = 0; i < 2; ++i) {
        const AxisWidgets w = axis(i);
        // The lower limit is parsed in its own statement, so when both texts are bad the error
        // reported is the one for the lower.
        const double low = axesrules::numberFromText(w.limmin->text());
        const QVariantList lim{low, axesrules::numberFromText(w.limmax->text())};
        axesfields::AxisChoices choices;
        const axesfields::ChoiceKeys k(w.a);
        // A choice without parameters throws here, after the frame and this axis's limits were
        // read, so an error in those is reported first.
        choices.major = {kinds[i][0], argumentsAt(args[i][0], k.lctvalue)};
        choices.minor = axesfields::Choice{kinds[i][1], argumentsAt(args[i][1], k.mlctvalue)};
        choices.formatter = {kinds[i][2], argumentsAt(args[i][2], k.fmtvalue)};
        axesfields::readAxis(out, fieldsOf(w), lim, choices);
    }
    return out;
}

void AxesEdit::applytoall()
{
    const Dict parm = readsetting();
    emit applyall(parm);
}

// ---- choices ----

void AxesEdit::followMajor(const AxisWidgets &w)
{
    const QString chosen = w.major->currentText();
    // Signals are not blocked, so clearing and refilling run the formatter and minor slots several
    // times, at first with an empty text. Those slots must cope with that.
    w.fmt->clear();
    w.minor->clear();
    if (isLogLocator(chosen)) {
        w.fmt->addItems(logformatter);
        w.fmt->setCurrentText(sciFormatter);
        w.locatorNum->setEnabled(true);
        w.locatorBase->setEnabled(true);
        w.minor->addItems({logLocator, symLogLocator});
        w.minor->setCurrentText(chosen);
        w.minor->setEnabled(false);
    } else {
        w.fmt->addItems(formatter + logformatter);
        w.fmt->setCurrentText(scalarFormatter);
        w.minor->addItems({autoLocator, maxNLocator, linearLocator, nullLocator, categoryLocator});
        // FixedLocator is not on this minor list. Unless the box is editable, setting a text it
        // lacks changes nothing, so the first entry, AutoLocator, stays selected.
        w.minor->setCurrentText(chosen);
        w.minor->setEnabled(true);
    }
    // FixedLocator matches neither branch, so the boxes keep their state here; writeMajor disables
    // them when a record brings that kind.
    if (chosen == autoLocator || chosen == nullLocator || chosen == categoryLocator) {
        w.locatorNum->setEnabled(false);
        w.locatorBase->setEnabled(false);
    } else if (chosen == maxNLocator || chosen == linearLocator) {
        w.locatorNum->setEnabled(true);
        w.locatorBase->setEnabled(false);
    }
}

// Opens the field the chosen formatter needs, as writeFormatter does, but fills in no values, so
// text typed earlier is still there when the user returns to a kind.
void AxesEdit::followFormatter(const AxisWidgets &w)
{
    const QString chosen = w.fmt->currentText();
    auto fields = [&](bool fmt, bool unit, bool vmax) {
        w.tlfmt->setEnabled(fmt);
        w.tlunit->setEnabled(unit);
        w.tlvmax->setEnabled(vmax);
    };
    if (chosen == nullFormatter || chosen == scalarFormatter || chosen == categoryFormatter)
        fields(false, false, false);
    else if (chosen == methodFormatter)
        fields(true, false, false);
    else if (chosen == engFormatter)
        fields(false, true, false);
    else if (chosen == percentFormatter)
        fields(false, false, true);
    else if (logformatter.contains(chosen))
        fields(false, false, false);
    // any other text ("FuncFormatter", an emptied list) leaves the fields as they are
}

void AxesEdit::updatextmajor()
{
    followMajor(axis(0));
}

void AxesEdit::updateytmajor()
{
    followMajor(axis(1));
}

void AxesEdit::updatextminor()
{
    // The shared rule takes its widgets by position. The minor list and its two boxes are given
    // and the remaining pointers are null, so a new use of them in that rule would need them
    // filled in here and in updateytminor.
    chart::axesform::followMinor({nullptr, nullptr, xminorlocator, xmlNum, xmlBase, nullptr, nullptr, {}});
}

void AxesEdit::updateytminor()
{
    chart::axesform::followMinor({nullptr, nullptr, yminorlocator, ymlNum, ymlBase, nullptr, nullptr, {}});
}

void AxesEdit::updatexfmt()
{
    followFormatter(axis(0));
}

void AxesEdit::updateyfmt()
{
    followFormatter(axis(1));
}

}  // namespace tvn::chart::flatruler
