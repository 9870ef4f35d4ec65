#pragma once
// The pie editor (kind "pie") on its form: the wedges' colours, and the font and colour of the
// wedge labels and of the percentages. It shows and gives back the pie record's three groups,
// "wedges", "texts" and "autotexts", the text groups in their stored key order; "Applied to all"
// sends the record to the other pies of a whole-figure edit.
#include "chart/elementeditors.h"
#include "chart/wedgeform.h"

namespace tvn::chart {

class Wedgeform : public ElementEditor, public wedgeform::Ui_wedgeformForm {
    Q_OBJECT
public:
    explicit Wedgeform(const Dict &parm, QWidget *parent = nullptr);
    // KeyError for the first key the record lacks ("wedges" and its colours, then each text
    // group's font and colour); the rows written before it keep their new values.
    void writesetting() override;
    Dict readsetting() const override;

    ColorListLayout *wedgecolor;
    Fontlayout *labelfont, *pctfont;
    ColorLayout *labelcolor, *pctcolor;
};

}  // namespace tvn::chart
