#pragma once
// A combo box whose items the catalogue translates shows the translated text, so the text is no
// value: each such item keeps the value the program reads back (the English word a step or a
// stored record knows) as its item data, and the code reads and selects by that data. The same
// choice then gives the same value in every interface language.
#include <QStringList>
#include <QVariant>

class QComboBox;

namespace tvn::widgets {

// Gives the items of `box`, in their order, the values `values` (one per item; a form's items
// are listed where the form is set up).
void setItemValues(QComboBox *box, const QStringList &values);
// The value of the current item: its data, or its text where it holds none (an entry typed into
// an editable box, a name the user gave); empty with no current item.
QString currentValue(const QComboBox *box);
// Makes the item holding `value` current and gives true; false, with nothing changed, when no
// item holds it.
bool selectValue(QComboBox *box, const QVariant &value);

}  // namespace tvn::widgets
