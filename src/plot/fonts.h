#pragma once
// Font properties as charts set and read them (family list, style, weight name or number, size
// name or points), resolved to a QFont through QFontDatabase with fallbacks for missing families.
#include <optional>
#include <vector>

#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>

class QPaintDevice;

namespace tvn::plot {

class FontProperties {
public:
    FontProperties();  // the rc defaults
    QStringList family() const { return m_family; }
    void setFamily(const QVariant &f);  // a name or a list of names / generic families
    QString style() const { return m_style; }
    void setStyle(const QString &s);              // normal, italic, oblique
    QVariant weight() const { return m_weight; }  // as set: "bold" or 700
    void setWeight(const QVariant &w);
    QVariant size() const { return m_size; }  // as set: "large" or 12.0
    void setSize(const QVariant &s);
    double sizeInPoints() const;
    int numericWeight() const;
    // The first family of the list that the font database has (generic names expand to the rc
    // lists); "DejaVu Sans" when none is present.
    QString resolvedFamily() const;
    // A QFont of this size in points, to be used on a device whose logical dpi is the figure dpi.
    QFont toQFont() const;
    bool operator==(const FontProperties &o) const;

private:
    QStringList m_family;
    QString m_style;
    QVariant m_weight;
    QVariant m_size;
};

// How text is measured on this thread. Raster output measures the outlines through FreeType's
// auto-hinter at the device dpi; PDF measures them unhinted at 72 dpi; SVG unhinted at 100 pt,
// scaled to the size (so kerning is rounded on a finer grid).
enum class TextMeasure { Raster, Pdf, Svg };
TextMeasure textMeasure();
// Sets the thread's measure while alive (vector output sets it around its drawing and layout).
class TextMeasureScope {
public:
    explicit TextMeasureScope(TextMeasure m);
    ~TextMeasureScope();
    TextMeasureScope(const TextMeasureScope &) = delete;
    TextMeasureScope &operator=(const TextMeasureScope &) = delete;

private:
    TextMeasure m_saved;
};

// A line of plain text laid out as the plotting library lays it out through FreeType: the
// horizontal resolution eight times finer and scaled back (hinting only moves heights), the
// advances of the thread's measure, kerning by FreeType's default mode. Pixels at the dpi, y up
// about the baseline; the pen starts at x = 0. The library's box of the line runs from the pen's
// start to its end (`advance`) across, and over the ink (a blank's counting as the origin) up and
// down.
struct GlyphLine {
    std::vector<quint32> glyphs;  // glyph indices of the font file
    std::vector<double> x;        // pen position of each glyph
    double advance = 0;
    double left = 0, right = 0, top = 0, bottom = 0;  // the ink
    bool inked = false;                               // false for blanks
};
// nullopt when the font's file is not known or lacks one of the characters (Qt measures then).
std::optional<GlyphLine> layoutGlyphLine(const QString &text, const QFont &font, double dpi);

// One glyph's metrics as the maths layout reads them, in pixels at (points, dpi) with the
// thread's hinting: the unhinted advance, the hinted ink width, the height above the baseline
// (iceberg) and the outline's height, the ink box (y up).
struct GlyphMetrics {
    quint32 index = 0;
    double advance = 0, width = 0, height = 0, iceberg = 0;
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
};
// nullopt when the file is not known or lacks the character.
std::optional<GlyphMetrics> glyphMetrics(const QFont &font, uint codepoint, double points, double dpi);
// FreeType's default kerning between two glyphs of the font's file, in pixels.
double glyphKerning(const QFont &font, quint32 left, quint32 right, double points, double dpi);

// A family as the font database names it without the foundry tag it adds when several foundries
// give one family ("C059 [urw]" is C059).
QString withoutFoundry(const QString &family);
// The families of the installed fonts, each once under its own name (no foundry tag), in the
// order of their lower-case forms.
QStringList availableFontFamilies();
// Adds a font file (.ttf/.otf); false when the file is not a font.
bool addFontFile(const QString &path);

}  // namespace tvn::plot
