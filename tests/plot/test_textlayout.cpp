// Text layout without the reference: malformed maths is laid out without a crash, maths reads
// back as plain characters, the measure follows the thread's output, and a right-aligned label's
// box ends at its anchor.
#include <cmath>

#include <gtest/gtest.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include "plot/figure.h"
#include "plot/fonts.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"
#include "plot/text.h"

using namespace tvn::plot;

namespace {

bool finite(const Bbox &b)
{
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
}

}  // namespace

TEST(TextLayout, MalformedMathsGetsAFiniteBox)
{
    rc().resetToDefaults();
    const QStringList texts = {"$$",
                               "$x^$",
                               "$^2$",
                               "$_{}$",
                               "${{$",
                               "$}$",
                               "$x^}$",
                               "$\\frac{a}$",
                               "$\\unknowncommand$",
                               "$\\left( x \\right)$",
                               "$a^{b^{c^{d^{e^{f^{g^{h}}}}}}}$",
                               "$x_1^2_3$",
                               "a \\$ b",
                               "$a$ $",
                               "   ",
                               ""};
    for (const QString &t : texts)
        for (const TextMeasure m : {TextMeasure::Raster, TextMeasure::Pdf, TextMeasure::Svg}) {
            const TextMeasureScope scope(m);
            const Bbox b =
                textExtent(10, 20, t, FontProperties(), m == TextMeasure::Raster ? 100 : 72, 0, "left", "baseline");
            EXPECT_TRUE(finite(b)) << t.toStdString();
            EXPECT_GE(b.width(), 0) << t.toStdString();
            EXPECT_GE(b.height(), 0) << t.toStdString();
        }
}

TEST(TextLayout, MathsReadsBackAsPlainCharacters)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"$\\mu \\pm \\sigma$", "\u03bc\u00b1\u03c3"},
        {"$I_0$ (pA)", "I0 (pA)"},
        {"$-2$", "\u22122"},
        {"$10^{-3}$", "10\u22123"},
        {"$\\Delta I/I_0 = 0.42$", "\u0394I/I0=0.42"},
        {"$\\mathrm{d}x$", "dx"},
        {"costs \\$5", "costs $5"},
        // a script or a group end with nothing before it is no character
        {"$^2$", "2"},
        {"$x^}$", "x"},
    };
    for (const auto &[in, want] : cases)
        EXPECT_EQ(mathToPlain(in), want) << in.toStdString();
}

// Raster output measures hinted at its dpi, vector output unhinted: the scope switches between
// them and restores the outer measure, nested or not.
TEST(TextLayout, MeasureFollowsTheThreadsOutput)
{
    rc().resetToDefaults();
    FontProperties fp;
    fp.setSize(10);
    const QString s = QStringLiteral("current (pA)");
    EXPECT_EQ(textMeasure(), TextMeasure::Raster);
    const Bbox raster = textExtent(0, 0, s, fp, 72, 0, "left", "baseline");
    Bbox pdf, svg;
    {
        const TextMeasureScope outer(TextMeasure::Pdf);
        pdf = textExtent(0, 0, s, fp, 72, 0, "left", "baseline");
        {
            const TextMeasureScope inner(TextMeasure::Svg);
            EXPECT_EQ(textMeasure(), TextMeasure::Svg);
            svg = textExtent(0, 0, s, fp, 72, 0, "left", "baseline");
        }
        EXPECT_EQ(textMeasure(), TextMeasure::Pdf);
    }
    EXPECT_EQ(textMeasure(), TextMeasure::Raster);
    // hinted heights sit on whole pixels; unhinted ones need not
    EXPECT_DOUBLE_EQ(raster.height(), std::round(raster.height()));
    EXPECT_NE(pdf.height(), raster.height());
    // the vector measures differ only by where kerning is rounded
    EXPECT_NEAR(svg.width(), pdf.width(), 0.2);
    EXPECT_NEAR(svg.height(), pdf.height(), 0.05);
}

// The box is placed by the alignment: a right-aligned label ends at its anchor, a centred one is
// split by it, whatever the mix of text and maths.
TEST(TextLayout, AlignmentPlacesTheBoxAboutTheAnchor)
{
    rc().resetToDefaults();
    for (const QString &t : {QStringLiteral("Wa To"), QStringLiteral("$\\Delta I/I_0$"), QStringLiteral("a $x^2$ b")}) {
        const Bbox left = textExtent(100, 50, t, FontProperties(), 100, 0, "left", "baseline");
        const Bbox right = textExtent(100, 50, t, FontProperties(), 100, 0, "right", "baseline");
        const Bbox centre = textExtent(100, 50, t, FontProperties(), 100, 0, "center", "baseline");
        EXPECT_DOUBLE_EQ(left.x0, 100) << t.toStdString();
        EXPECT_DOUBLE_EQ(right.x1, 100) << t.toStdString();
        EXPECT_NEAR((centre.x0 + centre.x1) / 2, 100, 1e-9) << t.toStdString();
        EXPECT_NEAR(right.width(), left.width(), 1e-9) << t.toStdString();
    }
}

// Chinese figure text is drawn with the glyphs of a CJK font the machine has, not the missing-glyph
// box: two different characters ink differently, and neither inks as a character no font has.
TEST(TextLayout, ChineseTextDrawsCjkGlyphs)
{
    ASSERT_FALSE(QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        << "no font with Chinese characters: scripts/install-packages installs one";
    rc().resetToDefaults();
    const auto drawn = [](const QString &text, TextMeasure measure) {
        const TextMeasureScope scope(measure);
        Figure fig(QSizeF(2, 1), 100);
        TextPtr t = fig.suptitle(text, 0.5, 0.5);
        FontProperties f;
        f.setSize(40.0);
        t->setFont(f);
        t->setVa("center");
        return fig.renderImage();
    };
    const QImage dian = drawn(QString::fromUtf8("电"), TextMeasure::Raster);
    const QImage tian = drawn(QString::fromUtf8("田"), TextMeasure::Raster);
    const QImage none = drawn(QString(QChar(0xE000)), TextMeasure::Raster);  // private use: in no font
    EXPECT_NE(dian, tian) << "two characters drawn as one box";
    EXPECT_NE(dian, none);
    EXPECT_NE(tian, none);
    const auto inked = [](const QImage &img) {
        qsizetype n = 0;
        const QImage rgb = img.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < rgb.height(); ++y)
            for (int x = 0; x < rgb.width(); ++x)
                n += qGray(rgb.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(inked(dian), 50) << "the character has ink";
    // the label of a figure in a Chinese session: both characters drawn
    EXPECT_NE(drawn(QString::fromUtf8("电流"), TextMeasure::Raster),
              drawn(QString::fromUtf8("电") + QChar(0xE000), TextMeasure::Raster));

    // a PDF embeds the glyphs from a font that has them
    QTemporaryDir dir;
    Figure fig(QSizeF(2, 1), 100);
    fig.suptitle(QString::fromUtf8("电流 (pA)"), 0.5, 0.5);
    const QString path = dir.filePath("a.pdf");
    fig.savefig(path);
    QFile pdf(path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QStringList fonts;
    for (qsizetype at = bytes.indexOf("/BaseFont"); at >= 0; at = bytes.indexOf("/BaseFont", at + 1))
        fonts << QString::fromLatin1(bytes.mid(at + 10, bytes.indexOf('/', at + 11) - at - 10)).trimmed();
    const QStringList cjk = QFontDatabase::families(QFontDatabase::SimplifiedChinese);
    bool embedded = false;
    for (const QString &f : fonts)
        for (const QString &family : cjk)
            embedded = embedded || f.contains(QString(family).remove(' '), Qt::CaseInsensitive);
    EXPECT_TRUE(embedded) << fonts.join(", ").toStdString();
}

// A family that several foundries give (the URW fonts Ghostscript installs, as OpenType and Type 1)
// is named by the font database with a foundry tag, "C059 [urw]". Figures and the font dialog know
// it by its own name, and text in that family draws in it, not in the fallback.
TEST(TextLayout, AFamilySeveralFoundriesGiveIsOneNameAndDrawsInItsOwnFont)
{
    rc().resetToDefaults();
    const std::pair<const char *, const char *> names[] = {
        {"C059 [urw]", "C059"},
        {"Nimbus Sans [URW ]", "Nimbus Sans"},
        {"DejaVu Sans", "DejaVu Sans"},
        {"[urw]", "[urw]"},
        {"Odd]", "Odd]"},
        {"A [b] c", "A [b] c"},
    };
    for (const auto &[given, want] : names)
        EXPECT_EQ(withoutFoundry(given), want) << given;

    const QStringList families = availableFontFamilies();
    ASSERT_FALSE(families.isEmpty());
    QStringList tags;
    for (const QString &f : families)
        if (withoutFoundry(f) != f)
            tags << f;
    EXPECT_EQ(tags.join(", ").toStdString(), "");
    EXPECT_EQ(QSet<QString>(families.begin(), families.end()).size(), families.size());
    for (qsizetype i = 1; i < families.size(); ++i)
        EXPECT_LE(families[i - 1].toLower(), families[i].toLower());

    QString tagged;
    for (const QString &f : QFontDatabase::families())
        if (withoutFoundry(f) != f)
            tagged = withoutFoundry(f);
    if (tagged.isEmpty())
        GTEST_SKIP() << "no family here comes from several foundries";
    EXPECT_TRUE(families.contains(tagged)) << tagged.toStdString();
    FontProperties fp;
    fp.setFamily(tagged);
    EXPECT_EQ(fp.resolvedFamily().toStdString(), tagged.toStdString());
    EXPECT_EQ(withoutFoundry(QFontInfo(fp.toQFont()).family()).toStdString(), tagged.toStdString());
    // as a record may hold it, with a foundry tag
    fp.setFamily(tagged + " [urw]");
    EXPECT_EQ(fp.resolvedFamily().toStdString(), tagged.toStdString());
}
