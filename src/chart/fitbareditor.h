#pragma once
// The editor of histogram bars with a fitted line: {barparm: {label, linewidth, linestyle,
// fccolor, egcolor, hatch, fill}, lineparm: the eleven-key line record}. The bar colours come back
// as the pickers hold them, the line's as their text. No element kind opens it (the fitted
// histogram is drawn as a bar set and a line, each with its own editor); a caller builds it on a
// record and hosts it. The earlier bar form (Ui_columnformForm) has no editor: only the form demo
// sets it up.
#include "chart/elementeditors.h"
#include "chart/moreeditorforms.h"

namespace tvn::chart {

class Bincurveform : public ElementEditor, public Ui_bincurveformForm {
    Q_OBJECT
public:
    explicit Bincurveform(const Dict &histfittracepanel = {});
    // The bar keys, then the line keys; KeyError for a missing key, ValueError for a line style,
    // draw style or marker the lists lack (the rows before keep their new values). A hatch or fill
    // style the list lacks leaves that list as it is; a null hatch shows no hatch.
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

    ColorLayout *barec, *barfc, *linecolor, *eccolor, *fccolor;

private:
    void _initcontrol();

    LineControls m_c;
};

}  // namespace tvn::chart
