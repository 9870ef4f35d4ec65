#pragma once
// Font properties as charts set and read them (family list, style, weight name or number, size
// name or points), resolved to a QFont through QFontDatabase with fallbacks for missing families.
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

// The ink box of a line of plain text as the plotting library measures it, in pixels at the
// device's dpi about the baseline (top negative above it, as QFontMetricsF::tightBoundingRect):
// the glyphs' outlines through FreeType's auto-hinter, which puts the font's heights on the pixel
// grid, so a 12 pt "lp" at 100 dpi is 15 px tall, not the 16-17 px of the plain outlines. Falls
// back to Qt's box when the font's file is not known. Only the vertical extent follows the
// hinter; the horizontal one is Qt's.
QRectF hintedInkBox(const QString &text, const QFont &font, QPaintDevice *device);

// Families the font database knows, sorted.
QStringList availableFontFamilies();
// Adds a font file (.ttf/.otf); false when the file is not a font.
bool addFontFile(const QString &path);

}  // namespace tvn::plot
