/*
 * Moves the settings of one axis or one frame between a Dict and widgets handed in by pointer.
 * Filling looks each value up by key, checks its kind and sets the widget at once, so an exception
 * leaves the widgets before it changed. Reading appends the keys in a fixed order. An editor's own
 * limits and choices come in as callbacks while filling and as finished values while reading. No
 * state is kept here, so a legend place the list cannot name is fetched from the caller when the
 * frame is read.
 */
#include "chart/axesfields.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/axeseditrules.h"
#include "chartdoc/recordkeys.h"
#include "plot/artist.h"
#include "widgets/colorbutton.h"

namespace tvn::chart::axesfields {

namespace rk = chartdoc::recordkeys;

namespace {

// Use the result's constData() only inside the call that receives it: the temporary bytes die at
// the end of that full expression, and a stored pointer would dangle.
QByteArray nameOf(const QString &key)
{
    return key.toUtf8();
}

QString textOf(const Dict &d, const QString &key)
{
    return requireText(need(d, key), nameOf(key).constData());
}

double numberOf(const Dict &d, const QString &key)
{
    return requireNumber(need(d, key), nameOf(key).constData());
}

}  // namespace

const QVariant &need(const Dict &d, const QString &key)
{
    return requiredValue(d, nameOf(key).constData());
}

// a value that is no whole number is rounded, not refused: the settings store writes xtl_deg from
// the axis's label rotation, a double, so refusing would fail the fill of stored records
int wholeOf(const QVariant &v, const QString &key)
{
    const double x = requireNumber(v, nameOf(key).constData());
    // NaN has to be stopped here: it passes through clamp, since comparisons with it are false,
    // and lround gives no defined result for it.
    if (std::isnan(x))
        throw ValueError(QStringLiteral("%1 cannot be NaN").arg(key));
    // The clamp comes before the rounding so that the result fits an int. Halves round away from
    // zero: 44.5 gives 45 and -44.5 gives -45.
    return int(std::lround(std::clamp(x, -2.0e9, 2.0e9)));
}

void fillFont(widgets::Fontlayout *f, const Dict &d, const QString &suffix)
{
    // The font key table is read by position: entries 0 to 3 have to stay family, style, weight
    // and size, or the picker gets its values swapped.
    const QVariant &family = need(d, rk::fontKey(rk::fontKeys[0], suffix)),
                   &style = need(d, rk::fontKey(rk::fontKeys[1], suffix)),
                   &weight = need(d, rk::fontKey(rk::fontKeys[2], suffix)),
                   &size = need(d, rk::fontKey(rk::fontKeys[3], suffix));
    f->initFont(family, style, weight, size);
}

void readFont(Dict &out, const widgets::Fontlayout *f, const QString &suffix)
{
    // One table drives both sides: the picker's dictionary is looked up by the plain entry name,
    // the record's key is built from the same entry and the suffix.
    const Dict font = f->font();
    for (const rk::FontKey &k : rk::fontKeys)
        out.insert(rk::fontKey(k, suffix), requiredValue(font, k.entry));
}

// The colour is whatever text the picker's line edit holds, passed on unparsed.
QString colourText(const widgets::ColorLayout *c)
{
    return c->lineedit()->text();
}

ChoiceKeys::ChoiceKeys(const QString &a)
    : lim(rk::axis::lim.of(a)), locator(rk::axis::locator.of(a)), lctvalue(rk::axis::locatorValue.of(a)),
      mlocator(rk::axis::minorLocator.of(a)), mlctvalue(rk::axis::minorValue.of(a)), fmt(rk::axis::formatter.of(a)),
      fmtvalue(rk::axis::formatterValue.of(a))
{
}

void fillAxis(const AxisFields &f, const Dict &d, const std::function<void()> &limits,
              const std::function<void()> &choices)
{
    namespace k = rk::axis;
    const QString &a = f.letter;
    f.label->setText(textOf(d, k::label.of(a)));
    f.lpad->setValue(numberOf(d, k::labelPad.of(a)));
    fillFont(f.lfont, d, k::labelFont.of(a));
    f.lcolor->initsetcolor(need(d, k::labelColor.of(a)));
    // An editor may pass an empty function where it has nothing to show; calling one would throw
    // std::bad_function_call.
    if (limits)
        limits();
    // a text no list item has leaves the list as it is
    f.tickpos->setCurrentText(textOf(d, k::position.of(a)));
    f.tickstyle->setCurrentText(textOf(d, k::majorDirection.of(a)));
    f.ticklength->setValue(numberOf(d, k::majorLength.of(a)));
    f.tickwidth->setValue(numberOf(d, k::majorWidth.of(a)));
    f.tcolor->initsetcolor(need(d, k::majorColor.of(a)));
    f.tickspad->setValue(numberOf(d, k::majorPad.of(a)));
    if (choices)
        choices();
    fillFont(f.tlfont, d, k::tickLabelFont.of(a));
    f.tlcolor->initsetcolor(need(d, k::tickLabelColor.of(a)));
    f.tldeg->setValue(wholeOf(need(d, k::tickRotation.of(a)), k::tickRotation.of(a)));
}

void readAxis(Dict &out, const AxisFields &f, const QVariant &lim, const AxisChoices &choices)
{
    namespace k = rk::axis;
    const QString &a = f.letter;
    out.insert(k::label.of(a), f.label->text());
    // fillAxis does not set this list, so the text read is what the editor put there or the user
    // chose.
    out.insert(k::labelloc.of(a), f.labelloc->currentText());
    out.insert(k::labelPad.of(a), f.lpad->value());
    readFont(out, f.lfont, k::labelFont.of(a));
    out.insert(k::labelColor.of(a), colourText(f.lcolor));
    out.insert(k::lim.of(a), lim);
    out.insert(k::position.of(a), f.tickpos->currentText());
    out.insert(k::locator.of(a), choices.major.kind);
    out.insert(k::locatorValue.of(a), choices.major.params);
    // Without a minor choice neither key is written, and keepUntouched then passes a stored pair
    // through.
    if (choices.minor) {
        out.insert(k::minorLocator.of(a), choices.minor->kind);
        out.insert(k::minorValue.of(a), choices.minor->params);
    }
    out.insert(k::formatter.of(a), choices.formatter.kind);
    out.insert(k::formatterValue.of(a), choices.formatter.params);
    readFont(out, f.tlfont, k::tickLabelFont.of(a));
    const QString direction = f.tickstyle->currentText(), colour = colourText(f.tcolor);
    out.insert(k::majorDirection.of(a), direction);
    out.insert(k::majorLength.of(a), f.ticklength->value());
    out.insert(k::majorWidth.of(a), f.tickwidth->value());
    out.insert(k::majorColor.of(a), colour);
    out.insert(k::majorPad.of(a), f.tickspad->value());
    // minor ticks follow the major ones, at the plotting library's length ratio (2 to 3.5)
    out.insert(k::minorDirection.of(a), direction);
    // A major length of 7 gives 4. While the major length is untouched this equals the value first
    // shown, so keepUntouched returns the stored minor length even where it has another ratio.
    out.insert(k::minorLength.of(a), f.ticklength->value() * 2 / 3.5);
    out.insert(k::minorWidth.of(a), f.tickwidth->value());
    out.insert(k::minorColor.of(a), colour);
    out.insert(k::tickRotation.of(a), qlonglong(f.tldeg->value()));
    out.insert(k::tickLabelColor.of(a), colourText(f.tlcolor));
}

// ---- the frame ----

namespace {

bool flagOf(const Dict &d, const QString &key)
{
    return requireBool(need(d, key), nameOf(key).constData());
}

// A list entry of a stored pair: IndexError past its end.
QVariant elementOf(const Dict &d, const QString &key, qsizetype i)
{
    const QVariantList seq = requireList(need(d, key), nameOf(key).constData());
    if (i >= seq.size())
        throw IndexError(QStringLiteral("%1: index %2 out of range").arg(key).arg(i));
    return seq[i];
}

// The result is a position in the code list and is used directly as the combo's index, so the form
// has to list the styles in the same order. readFrame relies on that order too.
int lineStyleIndex(const Dict &d, bool longNames)
{
    const QString ls = textOf(d, rk::gridls);
    const QStringList codes = axesrules::linestyle().codes;
    qsizetype at = codes.indexOf(ls);
    // axes editor's Frame tab and marginal pages: a long style name maps to its code instead of failing the fill
    if (at < 0 && longNames)
        at = codes.indexOf(plot::shortLineStyle(ls));
    if (at < 0)
        throw ValueError(QStringLiteral("%1 is not in list").arg(pyRepr(ls)));
    return int(at);
}

}  // namespace

void fillFrame(const FrameFields &f, const Dict &d, const FrameRules &rules)
{
    // One pointer stands for its whole group: once title is set, titleFont and titleColor are used
    // untested. The aspect, spine width, legend and grid groups work the same way.
    if (f.title) {
        f.title->setText(textOf(d, rk::title));
        fillFont(f.titleFont, d, rk::titleFont);
        f.titleColor->initsetcolor(need(d, rk::titleColor));
    }
    if (f.face)
        f.face->initsetcolor(need(d, rk::axfc));
    if (f.aspectType) {
        // a text no list item has leaves the list as it is
        f.aspectType->setCurrentText(textOf(d, rk::aspecttype));
        f.aspectValue->setValue(numberOf(d, rk::aspectvalue));
    }
    // the sides in the order the form shows them
    for (const size_t i : {size_t(2), size_t(0), size_t(3), size_t(1)}) {
        const SpineFields &s = f.spines[i];
        if (!s.shown)
            continue;
        // The same index picks the widgets and the side's name, so the spines array has to follow
        // the order of spineSides.
        const char *side = rk::spineSides[i];
        s.shown->setChecked(flagOf(d, rk::spineKey(side, rk::spineShown)));
        const QString loc = rk::spineKey(side, rk::spineLoc);
        // Frame tab and marginal pages: a named place ("center") stays as stored instead of failing the fill
        if (const QVariant &v = need(d, loc); rules.namedSpinePlaces && v.typeId() == QMetaType::QString) {
            // A bare name carries no amount, so that box keeps its earlier value. readFrame will
            // make a pair of the two, and keepUntouched puts the stored name back as long as
            // neither is changed.
            s.type->setCurrentText(v.toString());
            continue;
        }
        // A stored ["outward", 10.0] sets the type to "outward" and the amount to 10. A list of
        // one entry sets the type and then throws IndexError at the second lookup.
        s.type->setCurrentText(requireText(elementOf(d, loc, 0), nameOf(loc).constData()));
        s.amount->setValue(requireNumber(elementOf(d, loc, 1), nameOf(loc).constData()));
    }
    if (f.spineWidth) {
        // Only one side's width and colour are shown. If the left spine has 1 and the right 2, the
        // box shows 1.
        f.spineWidth->setValue(numberOf(d, rk::spineKey(f.spinesShownBy, rk::spineWidth)));
        f.spineColor->initsetcolor(need(d, rk::spineKey(f.spinesShownBy, rk::spineColor)));
    }
    if (f.legendShown) {
        // Unlike the other flags of the frame this one is read by Python truth, so None or 0
        // unticks the box instead of failing.
        f.legendShown->setChecked(axesrules::truthOf(need(d, rk::lengedShow)));
        const QVariant &loc = need(d, rk::lengedloc);
        // an integer that is no location stays as stored behind customed; no entry would read back -1
        const bool code = isIntegerVariant(loc) && loc.toLongLong() >= 0 && loc.toLongLong() < customedLegendPlace;
        // Codes 0 to 10 are the list's own indexes, so 4 picks entry 4; -1, 11 or a value that is
        // no integer picks entry 11.
        f.legendPlace->setCurrentIndex(code ? int(loc.toLongLong()) : customedLegendPlace);
        f.legendFrame->setChecked(flagOf(d, rk::lgframeon));
        fillFont(f.legendFont, d, rk::legendFont);
        f.legendColor->initsetcolor(need(d, rk::lgcolor));
        const QVariant &columns = need(d, rk::lgncol);
        // With wholeColumns the value goes through requireInteger and is clamped before the cast
        // to int; without it a float is accepted, and 2.6 shows as 3.
        f.legendColumns->setValue(
            rules.wholeColumns ? int(std::clamp<long long>(requireInteger(columns, rk::lgncol), INT_MIN, INT_MAX))
                               : wholeOf(columns, rk::lgncol));
    }
    if (f.gridShown) {
        f.gridShown->setChecked(flagOf(d, rk::gridshow));
        f.gridWidth->setValue(numberOf(d, rk::gridlw));
        f.gridStyle->setCurrentIndex(lineStyleIndex(d, rules.longStyleNames));
        f.gridColor->initsetcolor(need(d, rk::gridlc));
    }
}

void readFrame(Dict &out, const FrameFields &f, const std::function<QVariant()> &storedPlace)
{
    if (f.title) {
        out.insert(rk::title, f.title->text());
        out.insert(rk::titleColor, colourText(f.titleColor));
        readFont(out, f.titleFont, rk::titleFont);
    }
    if (f.face)
        out.insert(rk::axfc, colourText(f.face));
    if (f.aspectType) {
        out.insert(rk::aspecttype, f.aspectType->currentText());
        out.insert(rk::aspectvalue, f.aspectValue->value());
    }
    if (f.spineWidth) {
        for (size_t i = 0; i < rk::spineSides.size(); ++i) {
            const char *side = rk::spineSides[i];
            // The one width and colour go to all four sides. Sides that differed keep their stored
            // values through keepUntouched until the user changes the box; a new width of 3 then
            // replaces each of them.
            out.insert(rk::spineKey(side, rk::spineWidth), f.spineWidth->value());
            out.insert(rk::spineKey(side, rk::spineColor), colourText(f.spineColor));
            // A side without its own widgets still gets width and colour, but no shown or place
            // key.
            if (const SpineFields &s = f.spines[i]; s.shown) {
                out.insert(rk::spineKey(side, rk::spineShown), s.shown->isChecked());
                out.insert(rk::spineKey(side, rk::spineLoc), QVariantList{s.type->currentText(), s.amount->value()});
            }
        }
    }
    if (f.legendShown) {
        out.insert(rk::lengedShow, f.legendShown->isChecked());
        // storedPlace is called only for the "customed" entry, so it has to be a callable function
        // on a page with a legend.
        const int loc = f.legendPlace->currentIndex();
        // "customed" stands for the stored place
        out.insert(rk::lengedloc, loc == customedLegendPlace ? storedPlace() : QVariant(qlonglong(loc)));
        out.insert(rk::lgframeon, f.legendFrame->isChecked());
        readFont(out, f.legendFont, rk::legendFont);
        out.insert(rk::lgcolor, colourText(f.legendColor));
        out.insert(rk::lgncol, qlonglong(f.legendColumns->value()));
    }
    if (f.gridShown) {
        out.insert(rk::gridshow, f.gridShown->isChecked());
        out.insert(rk::gridlw, f.gridWidth->value());
        // an emptied list reads as Python reads index -1: the last code
        const QStringList codes = axesrules::linestyle().codes;
        // With three codes, index -1 becomes 2. An empty code list throws for -1 as well as for 0,
        // so the lookup below stays in range.
        const int at = f.gridStyle->currentIndex();
        if (at < -codes.size() || at >= codes.size())
            throw IndexError(QStringLiteral("list index out of range"));
        out.insert(rk::gridls, codes[at < 0 ? at + codes.size() : at]);
        out.insert(rk::gridlc, colourText(f.gridColor));
    }
}

}  // namespace tvn::chart::axesfields
