#pragma once
// The one filler and reader of what the three axes editors (AxesEdit, flatruler::AxesEdit,
// AxesmarginalEdit) show alike: of the frame its title, face, spines, legend and grid; of an axis
// its label with pad, font and colour, the tick position, the major ticks (the minor ones follow
// them) and the tick labels' font, colour and rotation, in the keys of recordkeys.h. Each editor
// keeps its own form, limits fields and locator and formatter choice rules, and hands them to
// these in the record's order.
//
// A fill stops at the first key the record lacks (KeyError) or value a widget cannot take
// (TypeError, ValueError), keeping what it set before.
#include <array>
#include <functional>
#include <optional>
#include <utility>

#include <QString>
#include <QVariant>

#include "base/dict.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace tvn::widgets {
class ColorLayout;
class Fontlayout;
}  // namespace tvn::widgets

namespace tvn::chart::axesfields {

// A record's value; KeyError naming the key when the record lacks it.
const QVariant &need(const Dict &d, const QString &key);
// A whole number for a spin box: a float is rounded, NaN is a ValueError, a number beyond the
// box's reach shows at its bound.
int wholeOf(const QVariant &v, const QString &key);
// The four font keys ahead of the suffix, all looked up before the picker changes.
void fillFont(widgets::Fontlayout *f, const Dict &d, const QString &suffix);
void readFont(Dict &out, const widgets::Fontlayout *f, const QString &suffix);
QString colourText(const widgets::ColorLayout *c);

// The widgets of one axis that every axes editor shows alike.
struct AxisFields {
    QString letter;  // the axis the keys name: "x", "y" or "z"
    QLineEdit *label = nullptr;
    QComboBox *labelloc = nullptr;
    QDoubleSpinBox *lpad = nullptr;
    widgets::Fontlayout *lfont = nullptr;
    widgets::ColorLayout *lcolor = nullptr;
    QComboBox *tickpos = nullptr, *tickstyle = nullptr;
    QDoubleSpinBox *ticklength = nullptr, *tickwidth = nullptr, *tickspad = nullptr;
    widgets::ColorLayout *tcolor = nullptr;
    widgets::Fontlayout *tlfont = nullptr;
    widgets::ColorLayout *tlcolor = nullptr;
    QSpinBox *tldeg = nullptr;
};

// Shows an axis: its label, pad, font and colour, then the editor's `limits`, then the tick
// position and the major ticks, then the editor's `choices` (locators and formatter), then the
// tick labels.
void fillAxis(const AxisFields &f, const Dict &d, const std::function<void()> &limits,
              const std::function<void()> &choices);

// The keys of one axis that an editor's limits and locator and formatter choices read, named with
// its letter.
struct ChoiceKeys {
    explicit ChoiceKeys(const QString &letter);
    QString lim, locator, lctvalue, mlocator, mlctvalue, fmt, fmtvalue;
};

// A locator's or formatter's choice as an editor reads it: the class and its parameters.
struct Choice {
    QString kind;
    QVariant params;
};
struct AxisChoices {
    Choice major;
    std::optional<Choice> minor;  // none on editors without a minor locator
    Choice formatter;
};
// The axis as the widgets show it, appended to `out` in the record's order: label, its place,
// pad, font and colour, `lim`, the tick position, the choices, the tick labels' font, the major
// ticks and the minor ones following them (at the plotting library's length ratio 2 to 3.5), the
// rotation and the tick labels' colour.
void readAxis(Dict &out, const AxisFields &f, const QVariant &lim, const AxisChoices &choices);

// ---- the frame ----

// One spine's widgets: whether it is shown and where it stands (a type and an amount).
struct SpineFields {
    QCheckBox *shown = nullptr;
    QComboBox *type = nullptr;
    QDoubleSpinBox *amount = nullptr;
};

// The widgets of an axes' frame that the editors show alike: title, face, spines, legend and
// grid. A part an editor's page lacks is null; its keys are neither filled nor read.
struct FrameFields {
    QLineEdit *title = nullptr;
    widgets::Fontlayout *titleFont = nullptr;
    widgets::ColorLayout *titleColor = nullptr;
    widgets::ColorLayout *face = nullptr;
    QComboBox *aspectType = nullptr;
    QDoubleSpinBox *aspectValue = nullptr;
    // one width and one colour stand for all four spines, shown from the side `spinesShownBy`
    QDoubleSpinBox *spineWidth = nullptr;
    widgets::ColorLayout *spineColor = nullptr;
    const char *spinesShownBy = "left";
    std::array<SpineFields, 4> spines{};  // in the order of recordkeys::spineSides; null: not on the page
    QCheckBox *legendShown = nullptr;
    QComboBox *legendPlace = nullptr;
    QCheckBox *legendFrame = nullptr;
    widgets::Fontlayout *legendFont = nullptr;
    widgets::ColorLayout *legendColor = nullptr;
    QSpinBox *legendColumns = nullptr;
    QCheckBox *gridShown = nullptr;
    QDoubleSpinBox *gridWidth = nullptr;
    QComboBox *gridStyle = nullptr;
    widgets::ColorLayout *gridColor = nullptr;
};

// What an editor's own records may hold where the editors differ: the earlier editor's flat
// records name a grid style by its code only and count legend columns in whole numbers.
struct FrameRules {
    bool longStyleNames = true;  // a grid style may be the plotting library's long name ("dashed"), mapped to its code
    bool wholeColumns = false;   // the legend columns must be an integer, not a float
    bool namedSpinePlaces = true;  // a spine position may be a bare place name ("center")
};

// The legend place list's entry for a place no location code names.
inline constexpr int customedLegendPlace = 11;

// Shows a frame, in the order title, face, spines, legend, grid: a named spine place ("center")
// picks its type only where the rules allow one (else it fails as no pair), a legend place that
// is no location code shows as "customed".
void fillFrame(const FrameFields &f, const Dict &d, const FrameRules &rules = {});
// The frame as the widgets show it, appended to `out` in the record's order (frameKeys());
// "customed" reads back as `storedPlace()`, the place the record holds. IndexError for a grid
// style list left without a choice it can name.
void readFrame(Dict &out, const FrameFields &f, const std::function<QVariant()> &storedPlace);

}  // namespace tvn::chart::axesfields
