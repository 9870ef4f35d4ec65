#pragma once
// The piece of laid-out text both the renderer and the maths layout speak, apart from either so
// that neither header includes the other.
#include <vector>

#include <QFont>
#include <QString>

namespace tvn::plot {

// One piece of laid-out text: a run of characters in one font, at (x, y) from the text box's
// bottom-left corner (pixels, y up) to the run's baseline. Where the layout placed each glyph
// itself, `pen` holds the glyphs' pen positions from (x, y), one per character; raster output
// draws them there.
struct TextRun {
    QString text;
    QFont font;
    double x = 0, y = 0;
    std::vector<double> pen;
};

}  // namespace tvn::plot
