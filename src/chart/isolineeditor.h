#pragma once
// The contour editor (kinds "QuadContourSet" and "QuadContourSetfill"): the colour-mesh
// editor's colour map, norm, limits, opacity and colour bar, with the contour lines' width and
// style and the contour labels (on or off, number format, font and, for filled sets, colour).
// One editor serves both kinds and tells them apart by the record alone: a record with
// "clineparm" is a line set.
#include <utility>

#include "chart/colourforms.h"
#include "chart/colourmapped.h"

namespace tvn::chart {

class ContourEditer : public ColourMappedEditor, public Ui_qcsedit {
    Q_OBJECT
public:
    explicit ContourEditer(const Dict &meshpaintpanel, QWidget *parent = nullptr);
    Dict readControls() const override;
    // The line-style codes and the names the list shows, position for position.
    static std::pair<QStringList, QStringList> linestyle();
    // True when `fmt` formats one number the way the contour labels take it (a printf form with
    // exactly one conversion that takes integers and fractions alike).
    static bool labelFormatValid(const QString &fmt);
    // Takes back the latest edit of the label format when it is no such form.
    void checkstringvalid();
    bool isfill() const { return m_isfill; }

    Fontlayout *clabelfont;
    ColorLayout *clcolor;

protected:
    void writeControls() override;

private:
    bool m_isfill = false;
};

}  // namespace tvn::chart
