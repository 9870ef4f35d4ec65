#pragma once
// The offset-line editor: the line editor's eleven-key record with a twelfth key, "yoffset", the
// line's vertical offset, shown in the box below the fill style (two decimals, -1e40 to 1e47, as
// the box clamps). No element kind opens it; a caller builds it on a record and hosts it. It has
// no parent argument: a host that places it in a layout or tab becomes its parent.
#include "chart/lineeditors.h"
#include "chart/moreeditorforms.h"

namespace tvn::chart {

class Shiftedtraceform : public ElementEditor, public Ui_ShiftedtraceformForm {
    Q_OBJECT
public:
    explicit Shiftedtraceform(const Dict &tracepanel = {});
    // The line editor's steps, then "yoffset"; KeyError for a missing key, TypeError for an
    // offset that is not a number (the line rows keep their new values).
    void writesetting() override;
    Dict readsetting() const override;
    const LineControls &controls() const { return m_c; }

    ColorLayout *linecolor, *eccolor, *fccolor;

private:
    LineControls m_c;
};

}  // namespace tvn::chart
