#pragma once
// Numbers are typed, checked and read in one form on every system: a dot before the decimals and
// no group separators, the form the stored records, the sheet's cells and the forms' own defaults
// use. A system locale that writes decimal commas would otherwise let a validator pass "0,8" that
// the read then refuses, and refuse the form's own "0.8".
#include <QLocale>
#include <QString>
#include <QValidator>

#include <optional>

class QDialog;
class QDialogButtonBox;
class QWidget;

namespace tvn::widgets {

// The one locale of typed numbers (C, group separators neither written nor accepted).
QLocale numberLocale();

// Makes numberLocale() the default of everything built afterwards (validators, spin boxes) and
// gives the C library's number functions the same dot; the application calls it once at
// start-up, right after QApplication, before any other thread runs.
void useNumberLocale();

// Gives `validator` the number locale, whatever the default is, and hands it back.
template <class V> V *numberRule(V *validator)
{
    validator->setLocale(numberLocale());
    return validator;
}

// What every comma-keeping rule is, whatever validator it keeps commas for.
class KeepsTypedCommas {
public:
    virtual ~KeepsTypedCommas() = default;
};

// A number-locale validator that keeps a typed comma in the field, as not yet acceptable, where
// the plain validator would drop the key: on a decimal-comma system "1,5" would otherwise become
// 15 without a word. The field's reader then refuses the text by name (typedCommaRefusal).
template <class V> class CommaKeepingRule : public V, public KeepsTypedCommas {
public:
    using V::V;
    QValidator::State validate(QString &input, int &pos) const override
    {
        if (input.contains(QLatin1Char(',')))
            return QValidator::Intermediate;
        return V::validate(input, pos);
    }
    void fixup(QString &input) const override
    {
        if (!input.contains(QLatin1Char(',')))
            V::fixup(input);
    }
};

// The same for every spin box of the program whose locale writes a decimal dot, from
// useNumberLocale on: a typed comma is put into the box's text, where the box would drop the key
// ("2,5" became 25). A box applied as it changes refuses the comma when it loses the focus or
// Return is pressed (reported as refuseTypedCommas words it) and gets back the value it had
// before; the boxes under `root`, whose form reads them at OK, keep the comma there instead, where
// the box would read it as a group separator, and the form's reader refuses it with
// refuseTypedCommas.
void keepTypedCommas(QWidget *root);
// The words of that refusal for the first such box that holds a comma, `root` itself or under it
// (or enabled field of a CommaKeepingRule), empty when none does: the field's name as the user reads it (its label, in
// the interface's language), then the words Python uses for a text that is no number ("Width: could not convert string
// to float: '1,5'"). Every refusal of a comma, at OK or at once, uses these words and is logged as a warning: a refused
// entry is no failure of the program.
QString typedCommaRefusal(const QWidget *root);
// RefusedInput (a ValueError) in those words.
void refuseTypedCommas(const QWidget *root);
// For a dialog whose OK (the box's accepted) reads every enabled spin box: keepTypedCommas on it,
// and OK refuses a comma in an enabled box (reported under the dialog's title, in those words)
// and leaves the dialog open. Call after the form is set up. With `shownOnly`, a box the dialog's
// choices hide (another page, a field of another kind) is not read, so not refused.
void refuseTypedCommasAtOk(QDialog *dialog, QDialogButtonBox *buttons, bool shownOnly = false);

// The number a field's text holds in the number locale (blanks around it allowed), or nothing.
std::optional<double> typedDouble(const QString &text);
std::optional<qlonglong> typedWhole(const QString &text);

}  // namespace tvn::widgets
