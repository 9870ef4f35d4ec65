#pragma once
// The violin plot editor (kind "violin") on its form: a face colour per body, the bodies' edge
// width and colour, the width and colour of the quartile lines ("q") and of the centre lines
// ("c"), the centre marks' colour and size. It shows and gives back the nine keys of the violin
// record, in their stored order.
#include "chart/elementeditors.h"
#include "chart/fiddleform.h"

namespace tvn::chart {

class Fiddleform : public ElementEditor, public fiddleform::Ui_Form {
    Q_OBJECT
public:
    explicit Fiddleform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for the first key the record lacks, TypeError for a width that is no number; the
    // rows written before it keep their new values.
    void writesetting() override;
    Dict readsetting() const override;

    ColorListLayout *polygoncolor;
    ColorLayout *polygonedgecolor, *qlinecolor, *clinecolor, *centercolor;
};

}  // namespace tvn::chart
