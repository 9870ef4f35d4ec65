#pragma once
// What the renderer and the maths layout both speak, apart from either so that neither header
// includes the other: a run of laid-out text, the device texts are measured on, and the plain
// form of a text with maths.
#include <vector>

#include <QFont>
#include <QString>

class QPaintDevice;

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

// A small image whose logical dpi is `dpi`, to measure text before drawing.
QPaintDevice *measuringDevice(double dpi);

// The text with math markup turned into plain characters (for SVG titles, logs, tests).
QString mathToPlain(const QString &s);

}  // namespace tvn::plot
