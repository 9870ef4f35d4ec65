#pragma once
// Maths in texts: the parts between unescaped '$' signs laid out by a small box model after the
// library's mathtext, to the width, height and descent the library reports.
#include <vector>

#include <QPointF>
#include <QSize>
#include <QString>

#include "plot/fonts.h"
#include "plot/textbase.h"

class QPaintDevice;

namespace tvn::plot::mathtext {

// A stretch of a text line: plain text (with "\$" unescaped) or the maths between two '$' signs.
struct Piece {
    QString text;
    bool math;
};

// The pieces of one line; a line with an odd count of '$' signs is plain text.
std::vector<Piece> splitMath(const QString &s);

struct MathLine {
    double width = 0, height = 0, descent = 0;  // as the library reports the line
    std::vector<TextRun> runs;                  // x from the box's left, y from the baseline, up
    // raster: the image the line is drawn as (its bottom row `descent` below the baseline) and
    // each run's pen in it, from its top-left, y down
    QSize image;
    std::vector<QPointF> imagePen;
};

// Lays out a line holding maths: non-maths parts in the text's font, maths after the rules above.
// Raster output reports the ink box padded by a pixel and drawn as an image hanging from the line
// box; vector output reports the box itself, rounded up to whole points.
MathLine layoutMathLine(const QString &text, const FontProperties &fp, QPaintDevice *device);

}  // namespace tvn::plot::mathtext
