#pragma once
// The "Text Editer" dialog of a chart window: a new figure text ("Text") or a new note with an
// arrow ("Annotations") at the double-clicked spot. It returns the record the new element is
// drawn from: {"model": "text", "eventsite", "text"} for a figure text, the note record of
// Arrowcallout::defaultRecord for a note, its arrow pointing where the dialog says.
#include <optional>

#include <QDialog>

#include "base/dict.h"

class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tvn::chart {

class FigTextDialog : public QDialog {
    Q_OBJECT
public:
    // `textparm`: {"model": None, "eventsite": [x, y]} in figure fractions.
    explicit FigTextDialog(const Dict &textparm, QWidget *parent = nullptr);
    // Runs the dialog; the record on OK, nullopt on Cancel.
    std::optional<Dict> getValue();
    // The record OK would return now.
    Dict record() const;

    QRadioButton *rbtext, *rbnote;
    QLineEdit *lineEdittext;
    // Where a note's arrow points, in figure fractions (shown for a note only); it starts a little
    // below and left of the text so the arrow is seen.
    QDoubleSpinBox *arrowX, *arrowY;
    QPushButton *okButton;

private:
    Dict m_textparm;
};

}  // namespace tvn::chart
