#pragma once
// A combo box whose items the catalogue translates shows the translated text, so the text is no
// value: each such item keeps the value the program reads back (the English word a step or a
// stored record knows) as its item data, and the code reads that data (and selects by it with
// findData when a stored value sets the box). The same choice then gives the same value in every
// interface language.
#include <QStringList>

class QComboBox;

namespace tvn::widgets {

// Gives the items of `box`, in their order, the values `values` (one per item; a form's items
// are listed where the form is set up).
void setItemValues(QComboBox *box, const QStringList &values);
// The value of the current item: its data, or its text where it holds none (an entry typed into
// an editable box, a name the user gave); empty with no current item.
QString currentValue(const QComboBox *box);

}  // namespace tvn::widgets
