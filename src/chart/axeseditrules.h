#pragma once
// The rules of the axes editor that need no widget: the function and line-style choices, the text
// form of the numbers it shows, and how a record read from the form keeps the stored value of
// every field the user left alone (so an untouched OK changes nothing). Which locator and
// formatter choices a major locator allows is the form's own.
#include <QFormLayout>
#include <QGridLayout>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/dict.h"

namespace tvn::chart::axesrules {

// The names of the tick-label functions a "FuncFormatter" may use, then "None".
QStringList functionChoices();
inline constexpr const char *scaleFactor = "Scale Factor";

// The grid line styles (the line editors' codes and names), as new lists on every call.
struct LineStyles {
    QStringList codes, names;
};
LineStyles linestyle();

// The text a number is shown as: Python's repr (2 -> "2", 0.5 -> "0.5", 1e-05, 1e+16); a text
// stays as it is.
QString numberText(const QVariant &value);
// A field's text read as a float as Python's float() reads it (blanks around it allowed);
// ValueError "could not convert string to float: '...'" otherwise.
double numberFromText(const QString &text);

// The record an editor gives back: `read` (what the widgets show now) where every value that
// still equals `shown` (what the widgets showed right after the record was written) is taken
// from `stored` instead. Works on the record's sections and their keys: a section the user did
// not touch comes back as stored, key order and value kinds included; keys the form does not
// show (tick label prefix and suffix, "type", a 3-D view) stay as stored.
Dict keepUntouched(const Dict &stored, const Dict &shown, const Dict &read);

// The four sections of an axes record, in the editor's order.
const QStringList &sectionKeys();

// Python's truth of a stored value: None, False, zero, an empty text, list or dictionary are false.
bool truthOf(const QVariant &v);

// A picker put into a form's field cell, or a grid's cell, at the editors' row height.
template <class T> T *placed(T *w, QFormLayout *form, int row)
{
    w->setFixedHeight(25);
    form->setWidget(row, QFormLayout::FieldRole, w);
    return w;
}
template <class T> T *placed(T *w, QGridLayout *grid, int row, int column)
{
    w->setFixedHeight(25);
    grid->addWidget(w, row, column, 1, 1);
    return w;
}

}  // namespace tvn::chart::axesrules
