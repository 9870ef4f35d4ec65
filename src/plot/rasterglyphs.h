#pragma once
// Plain text as the plotting library's raster output draws it, for the renderer's raster path.
#include <optional>
#include <vector>

#include <QFont>
#include <QPointF>
#include <QSize>
#include <QString>

namespace tvn::plot {

// A line of plain text drawn glyph by glyph as the library does: every glyph rendered by FreeType
// at its pen position, its bitmap put at a whole pixel of one coverage image (at trunc(bitmap
// left - xMin), so every glyph after the first lands a pixel right of where its pen would put it;
// overlapping coverage is or-ed, as there). The caller puts column 0 at the pen's start plus
// `xMin`, rounded, and the bottom row at the baseline plus `descent`, rounded.
struct GlyphImage {
    std::vector<quint8> coverage;  // rows top down, `width` bytes each
    int width = 0, height = 0;
    double xMin = 0;     // the ink's left edge from the pen's start
    double descent = 0;  // the ink's depth below the baseline
};
// nullopt outside raster measuring, or where layoutGlyphLine has no line.
std::optional<GlyphImage> rasterGlyphLine(const QString &text, const QFont &font, double dpi);

// A character of maths and its pen in the maths image (pixels from the top-left, y down).
struct PlacedGlyph {
    QFont font;
    uint codepoint = 0;
    QPointF pen;
};
// The maths image as the library draws it: each glyph rendered by FreeType on its own and or-ed
// in with its bitmap's left edge at trunc(pen x) + its bearing and its top row at trunc(pen y -
// height above the baseline), as the library converts the positions. nullopt outside raster
// measuring or where a glyph's font file is not known; `descent` is left to the caller.
std::optional<GlyphImage> rasterPlacedGlyphs(const std::vector<PlacedGlyph> &glyphs, QSize size, double dpi);

}  // namespace tvn::plot
