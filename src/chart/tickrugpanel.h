#pragma once
// The event raster editor (kind "ev"): one line style and one line width for all rows, and per
// row a colour, an offset and a length, the two number lists edited in place in one-row tables.
// It shows and gives back the raster's five keys in their stored order; the orientation is not
// part of the record. Built in code: five form rows, no apply-to-all button.
#include "chart/elementeditors.h"
#include "chart/numberrow.h"

namespace tvn::chart {

class EventEditer : public ElementEditor {
    Q_OBJECT
public:
    explicit EventEditer(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for the first key the record lacks. A line style the list does not hold leaves
    // the list where it is; a width is held within 0.1 to 10.
    void writesetting() override;
    Dict readsetting() const override;

    // The line styles offered, in the list's order.
    static const QStringList &linestyleItems();

    QFormLayout *formLayout;
    QLabel *label_0, *label_s, *label_1, *label_2, *label_3;
    QComboBox *ls;
    QDoubleSpinBox *lw;
    ColorListLayout *coloredit;
    Numberrow *lineoffsetsedit, *linelengthsedit;

private:
    // The labels' texts, set once at construction.
    void retranslateUi();
};

}  // namespace tvn::chart
