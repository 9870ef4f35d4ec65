// The PDF rewrite of the writer's own files: what it keeps must still read (cross-references,
// fonts), and a file it cannot read whole goes out exactly as written.
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "plot/pdfcontent.h"
#include "plot/pdfmarkers.h"
#include "plot/pdftidy.h"

using namespace tvn::plot;

namespace {

// Checks the PDF rewrite by taking finished files apart again at the byte level. The input is made
// by QPdfWriter directly or by saving a Figure, goes through tidyPdf(), and is then read by small
// helpers that find the embedded fonts, the cross-reference table and the inflated page content.
// Other tests damage a file on purpose and expect the same bytes back, or compare marker
// placements with those in the SVG output. The last one feeds leanContent() with hand-written page
// content and needs no file at all.
QByteArray writerPdf()
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter and then the writer before the buffer is read, since
        // the end of the file, with its cross-references, is written only when they finish.
        QPdfWriter pdf(&buf);
        // At 72 dots per inch one painter unit is one PDF point.
        pdf.setResolution(72);
        QPainter p(&pdf);
        p.setFont(QFont(QStringLiteral("DejaVu Sans"), 12));
        p.drawText(QPointF(20, 40), QStringLiteral("Tarvena 0.25 nA"));
        p.drawLine(QPointF(10, 10), QPointF(100, 50));
    }
    return buf.data();
}

// The font programs embedded in a file (inflated).
std::vector<QByteArray> fontPrograms(const QByteArray &pdf)
{
    std::vector<QByteArray> out;
    // In a PDF the Length1 entry of a font stream gives the size of the font program after
    // inflating, which is the number qUncompress() needs.
    static const QRegularExpression re(QStringLiteral("/Length1 (\\d+)"));
    // Latin-1 maps each byte to one character, so the match positions in the string are also byte
    // offsets in the file.
    for (auto it = re.globalMatch(QString::fromLatin1(pdf)); it.hasNext();) {
        const auto m = it.next();
        const qsizetype s = pdf.indexOf("stream\n", m.capturedEnd()) + 7, e = pdf.indexOf("\nendstream", s);
        const uint32_t n = m.captured(1).toUInt();
        // qUncompress() wants the inflated size in front of the zlib data as four bytes, highest
        // first. A size of 4660, which is 0x1234, becomes 00 00 12 34.
        QByteArray z(4, '\0');
        z[0] = char(n >> 24);
        z[1] = char(n >> 16);
        z[2] = char(n >> 8);
        z[3] = char(n);
        out.push_back(qUncompress(z + pdf.mid(s, e - s)));
        EXPECT_EQ(out.back().size(), qsizetype(n));
    }
    return out;
}

// Every cross-reference entry in use points at its object.
void expectCrossReferences(const QByteArray &pdf)
{
    // The search runs from the end because the pointer that counts is the last one in the file.
    const qsizetype sx = pdf.lastIndexOf("startxref\n");
    ASSERT_GE(sx, 0);
    // Skips the ten bytes of "startxref\n" and reads the digits up to the next line break.
    const qsizetype xref = pdf.mid(sx + 10, 12).split('\n').front().toLongLong();
    ASSERT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
    const QList<QByteArray> lines = pdf.mid(xref).split('\n');
    const int count = lines[1].split(' ')[1].toInt();
    ASSERT_GT(count, 3);
    for (int k = 0; k < count; ++k) {
        const QByteArray &line = lines[2 + k];
        // An entry is ten digits of offset, a space, five digits of generation, a space and the
        // flag, which puts the flag at index 17. Entries marked f are free and point at no object.
        if (line.size() < 18 || line[17] != 'n')
            continue;
        const qsizetype off = line.left(10).toLongLong();
        EXPECT_TRUE(pdf.mid(off).startsWith(QByteArray::number(k) + " 0 obj")) << "object " << k;
    }
}

QByteArray saved(Figure &fig, const QString &format, bool tight = false)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    SaveOptions o;
    o.format = format;
    if (tight)
        o.bboxInches = QStringLiteral("tight");
    // Each call draws the figure anew, so one Figure can be saved in several formats and with
    // different options.
    fig.savefig(&buf, o);
    return buf.data();
}

// The page's content, inflated.
QByteArray pageContent(const QByteArray &pdf)
{
    // Takes the first page found, which is enough for the single-page files made here.
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
    const auto m = contents.match(QString::fromLatin1(pdf));
    if (!m.hasMatch())
        return {};
    // The line break in front of the number keeps object 2 from being found inside "12 0 obj".
    const qsizetype obj = pdf.indexOf("\n" + m.captured(1).toLatin1() + " 0 obj");
    const qsizetype s = pdf.indexOf("stream\n", obj) + 7, e = pdf.indexOf("\nendstream", s);
    // The content's inflated size is not known here, so the prefix states 16 MiB (0x01000000) as a
    // first estimate for the buffer. The explicit length of 4 is needed because the literal
    // contains zero bytes, where a plain C string would end.
    return qUncompress(QByteArray("\x01\x00\x00\x00", 4) + pdf.mid(s, e - s));
}

}  // namespace

TEST(PdfFiles, EmbeddedFontsKeepTheirGlyphsAndNamesWithoutTheRest)
{
    const QByteArray raw = writerPdf();
    const QByteArray tidy = tidyPdf(raw);
    ASSERT_LT(tidy.size(), raw.size());
    expectCrossReferences(tidy);
    const auto before = fontPrograms(raw), after = fontPrograms(tidy);
    ASSERT_EQ(before.size(), 1u);
    ASSERT_EQ(after.size(), 1u);
    // The rewritten font must shrink to less than a quarter, so dropping a small table would not
    // be enough.
    EXPECT_LT(after[0].size(), before[0].size() / 4);
    // Both fonts are loaded at the same pixel size, which lets outlines and advances be compared
    // directly.
    const QRawFont a(before[0], 12), b(after[0], 12);
    ASSERT_TRUE(a.isValid());
    ASSERT_TRUE(b.isValid());
    EXPECT_EQ(b.familyName(), a.familyName());
    EXPECT_EQ(b.styleName(), a.styleName());
    // Glyph numbers must stay as they were, since the page content refers to glyphs by number.
    // Glyph 0, the one for missing characters, is left out of the comparison.
    for (quint32 g = 1; g < 12; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(b.pathForGlyph(g), a.pathForGlyph(g));
        EXPECT_EQ(b.advancesForGlyphIndexes(QList<quint32>{g}), a.advancesForGlyphIndexes(QList<quint32>{g}));
    }
    // a figure's file goes through the same rewrite
    Figure fig(QSizeF(3, 2), 100);
    fig.addSubplot(1, 1, 1)->setTitle(QStringLiteral("0.25 nA"));
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    fig.savefig(&buf, QStringLiteral("pdf"));
    expectCrossReferences(buf.data());
    for (const QByteArray &program : fontPrograms(buf.data()))
        EXPECT_LT(program.size(), 4000);
}

// (and with markers to place, it gives nothing)
TEST(PdfFiles, AFileNotReadWholeGoesOutAsWritten)
{
    const QByteArray raw = writerPdf();
    const qsizetype sx = raw.lastIndexOf("startxref\n");
    const qsizetype length1 = raw.indexOf("/Length1 ");
    QByteArray longStream = raw;
    {  // the font stream's length object, past its data
        // The space after "/Length" keeps the search from stopping at "/Length1". The number found
        // is a reference to another object, which holds the actual length.
        const qsizetype ref = raw.indexOf("/Length ", length1) + 8;
        const QByteArray obj = raw.mid(ref, raw.indexOf(' ', ref) - ref) + " 0 obj\n";
        // Lands on the first digit of the length, just behind the "obj" line. The digits up to the
        // line break are then replaced.
        const qsizetype at = raw.indexOf("\n" + obj) + 1 + obj.size();
        longStream.replace(at, raw.indexOf('\n', at) - at, "999999");
    }
    QByteArray badXref = raw;
    // Offset 10 past sx is the first digit of the table's position, so a position such as 13579
    // turns into 93579.
    badXref.replace(sx + 10, 1, "9");
    QByteArray badEntry = raw;
    // Goes back ten bytes from the first entry in use to its offset field and writes ten digits
    // there, so the layout of the file stays the same. Byte 3 lies within the PDF header, where no
    // object starts.
    badEntry.replace(raw.indexOf(" 00000 n \n", raw.indexOf("xref\n")) - 10, 10, "0000000003");
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut in half", raw.left(raw.size() / 2)},
        {"no startxref", raw.left(sx)},
        {"startxref elsewhere", badXref},
        {"an entry off its object", badEntry},
        {"a stream longer than its object", longStream},
        {"empty", QByteArray()},
        {"not a PDF", QByteArray("%PDF-1.4\nstartxref\n5\n%%EOF\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Byte equality also covers the empty input, which must come back empty.
        EXPECT_EQ(tidyPdf(c.bytes), c.bytes);
    }
    // with markers kept for the file, one not read whole gives nothing: the caller draws it again
    PdfMarkerScope markers;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buf);
        pdf.setResolution(72);
        QPainter p(&pdf);
        SvgMarkerBatch batch;
        SvgMarkerLook look;
        look.outline.addEllipse(QPointF(0, 0), 3, 3);
        look.fill = Qt::red;
        batch.looks.push_back(look);
        for (int i = 0; i < 20; ++i)
            batch.points.emplace_back(QPointF(10 + i, 20), 0);
        // While the scope is alive, it is the sink found for a painter on a PDF writer. Markers go
        // to it, and the page gets only a placeholder until tidyPdf() receives the scope.
        ASSERT_EQ(MarkerSink::forPainter(&p), &markers);
        markers.place(&p, batch);
    }
    const QByteArray withPlaceholder = buf.data();
    // The twenty points share one look, so the result holds one form and twenty placements of it.
    const QByteArray placed = tidyPdf(withPlaceholder, {}, &markers);
    EXPECT_EQ(placed.count("/Subtype /Form"), 1);
    EXPECT_EQ(pageContent(placed).count(" cm /Mk0 Do"), 20);
    // The untouched file is no fallback here, since it holds the placeholder in place of the
    // markers. An empty result tells the caller so.
    EXPECT_TRUE(tidyPdf(withPlaceholder.left(withPlaceholder.size() / 2), {}, &markers).isEmpty());
    // "OTTO" marks an OpenType font with CFF outlines. It gives an empty result, as does the
    // TrueType program cut off after 300 bytes in the next check.
    EXPECT_TRUE(leanFontProgram(QByteArray("OTTO") + QByteArray(200, '\0')).isEmpty());
    EXPECT_TRUE(leanFontProgram(fontPrograms(raw)[0].left(300)).isEmpty());
}

// Markers go in as one form placed at every point: the placements, each a move from the last,
// add up to the points the SVG file places its markers at, and a tight save moves them all by its
// crop; the page keeps the figure's exact size.
TEST(PdfFiles, MarkersAreOneFormPlacedAtEveryPoint)
{
    Figure fig(QSizeF(6.4, 4.8), 100);
    Axes *ax = fig.addSubplot(1, 1, 1);
    std::vector<double> x, y;
    for (int i = 0; i < 1000; ++i) {
        x.push_back(i * 0.01);
        y.push_back(std::sin(i * 0.37) * 3.1);
    }
    ax->plot(x, y, "o");
    // Captures the move and the form's name. The matrix 1 0 0 1 leaves scale and rotation alone.
    static const QRegularExpression place(QStringLiteral("1 0 0 1 (\\S+) (\\S+) cm /(\\w+) Do"));
    static const QRegularExpression box(QStringLiteral("/MediaBox \\[0 0 ([\\d.]+) ([\\d.]+)\\]"));
    std::vector<QPointF> placed[2];
    // The whole page comes first and fills placed[0], the tight save fills placed[1]; the bool
    // serves as the index.
    for (const bool tight : {false, true}) {
        SCOPED_TRACE(tight ? "tight" : "whole");
        const QByteArray pdf = saved(fig, QStringLiteral("pdf"), tight);
        expectCrossReferences(pdf);
        EXPECT_EQ(pdf.count("/Subtype /Form"), 1);
        const QString content = QString::fromLatin1(pageContent(pdf));
        QPointF at;
        for (auto it = place.globalMatch(content); it.hasNext();) {
            const auto m = it.next();
            // Each cm applies on top of the one before, so a marker's position is the running sum:
            // moves of (10, 20) and (5, -3) put the second marker at (15, 17).
            at += QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
            placed[tight].push_back(at);
        }
        ASSERT_EQ(placed[tight].size(), 1000u);
        const auto b = box.match(QString::fromLatin1(pdf));
        ASSERT_TRUE(b.hasMatch());
        // The flip turns coordinates that run down from the top into PDF's, which run up from the
        // bottom. It must use the page height exactly as the MediaBox spells it, or the content
        // would sit slightly off the page.
        EXPECT_TRUE(content.contains(QStringLiteral("1 0 0 -1 0 %1 cm").arg(b.captured(2))));
        if (!tight) {
            // 6.4 by 4.8 inches at 72 points each make 460.8 by 345.6; the figure's 100 dots per
            // inch play no part.
            EXPECT_EQ(b.captured(1) + ' ' + b.captured(2), QStringLiteral("460.8 345.6"));
            static const QRegularExpression use(
                QStringLiteral("<use xlink:href=\"#tvnm\\d+\" x=\"([^\"]+)\" y=\"([^\"]+)\""));
            std::vector<QPointF> used;
            for (auto it = use.globalMatch(QString::fromUtf8(saved(fig, QStringLiteral("svg")))); it.hasNext();) {
                const auto m = it.next();
                used.emplace_back(m.captured(1).toDouble(), m.captured(2).toDouble());
            }
            ASSERT_GE(used.size(), placed[0].size());
            const std::size_t first = used.size() - placed[0].size();  // the tick marks come first
            double worst = 0;
            for (std::size_t i = 0; i < placed[0].size(); ++i)
                worst = std::max(worst, QLineF(placed[0][i], used[first + i]).length());
            // The positions are sums of up to a thousand rounded moves, so the limit of 0.002
            // points also shows that rounding does not pile up along the way.
            EXPECT_LT(worst, 2e-3);
        }
    }
    const QPointF shift = placed[1][0] - placed[0][0];
    // The crop has to move the markers noticeably, or the comparison below would prove nothing
    // about it.
    EXPECT_GT(shift.manhattanLength(), 1.0);
    double worst = 0;
    // Every marker must have moved by the same amount as the first one.
    for (std::size_t i = 0; i < placed[0].size(); ++i)
        worst = std::max(worst, QLineF(placed[1][i] - placed[0][i], shift).length());
    EXPECT_LT(worst, 2e-3);
}

// The writer's page content without its repeated state: every path is painted with what it was
// painted with, cases laid out as the writer lays them out.
TEST(PdfFiles, LeanContentKeepsWhatEveryPathIsPaintedWith)
{
    struct Case {
        const char *what, *in, *out;
    };
    // In the first case the blocks that set a pen and paint nothing vanish, and the three fills
    // share one saved state. The second fill writes only its new colour 0 1 0, the third writes
    // none because that colour is still in force. The line back to 0 0 before h goes too, as a
    // fill closes the outline anyway. In the second case the last block sets no graphics state, so
    // joining it to the one before would let /GSb leak into it.
    const std::vector<Case> cases = {
        {"facets: pen-only states dropped, fills joined, a colour set again dropped, closing lines left to the close",
         "q\n0 0 0 SCN\n1 w 2 J\nQ\nq\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 m\n4 0 l\n4 4 l\n0 0 l\nh\nf*\nQ\n"
         "q\n0 0 0 SCN\n1 w 2 J\nQ\nq\n/CSp cs 0 1 0 scn\n/GSa gs\n5 5 m\n9 5 l\n9 9 l\n5 5 l\nh\nf*\nQ\n"
         "q\n/CSp cs 0 1 0 scn\n/GSa gs\n1 1 m\n2 1 l\nh\nf*\nQ\n",
         "q\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 m\n4 0 l\n4 4 l\nh\nf*\n0 1 0 scn\n5 5 m\n9 5 l\n9 9 l\nh\nf*\n"
         "1 1 m\n2 1 l\nh\nf*\nQ\n"},
        {"another graphics state, or less set, starts a state of its own",
         "q\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 4 4 re\nf\nQ\nq\n/CSp cs 1 0 0 scn\n/GSb gs\n0 0 4 4 re\nf\nQ\n"
         "q\n1 0 0 scn\n0 0 4 4 re\nf\nQ\n",
         "q\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 4 4 re\nf\nQ\nq\n/CSp cs 1 0 0 scn\n/GSb gs\n0 0 4 4 re\nf\nQ\n"
         "q\n1 0 0 scn\n0 0 4 4 re\nf\nQ\n"},
        {"a colour space set again resets the colour: kept where no value follows",
         "q\n/CSp cs 1 0 0 scn\n0 0 4 4 re\nf\nQ\nq\n/CSp cs 1 0 0 scn\n0 0 4 4 re\nf\nQ\nq\n/CSp cs\n0 0 4 4 "
         "re\nf\nQ\n",
         "q\n/CSp cs 1 0 0 scn\n0 0 4 4 re\nf\n0 0 4 4 re\nf\n/CSp cs\n0 0 4 4 re\nf\nQ\n"},
        {"a line setting repeated is dropped, but not after a graphics state that may set it",
         "q\n2 w\n0 0 m\n4 4 l\nS\nQ\nq\n2 w\n0 4 m\n4 0 l\nS\nQ\nq\n/GSa gs\n2 w\n1 1 m\n1 1 l\nS\nQ\n",
         "q\n2 w\n0 0 m\n4 4 l\nS\n0 4 m\n4 0 l\nS\n/GSa gs\n2 w\n1 1 m\n1 1 l\nS\nQ\n"},
        {"settings between paths in one saved state, and in a saved state within, against those in force",
         "q\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 4 4 re\nf\n/CSp cs 0 1 0 scn\n/GSa gs\n0 0 4 4 re\nf\nQ\n"
         "2 w\nq\n2 w\n0 0 m\n4 4 l\nS\n3 w\nQ\n2 w\n0 4 m\n4 0 l\nS\n",
         "q\n/CSp cs 1 0 0 scn\n/GSa gs\n0 0 4 4 re\nf\n0 1 0 scn\n0 0 4 4 re\nf\nQ\n"
         "2 w\nq\n0 0 m\n4 4 l\nS\n3 w\nQ\n0 4 m\n4 0 l\nS\n"},
        {"a saved state ending in another is one: tick marks as the writer places them",
         "q\n0 0 0 scn\nq\n0 0 0 RG 0.6 w\n1 9 m\n1 7 l\nS\nQ\nQ\nq\n0 0 0 scn\nq\n0 0 0 RG 0.6 w\n3 9 m\n3 7 "
         "l\nS\nQ\nQ\n",
         "q\n0 0 0 scn\n0 0 0 RG 0.6 w\n1 9 m\n1 7 l\nS\n3 9 m\n3 7 l\nS\nQ\n"},
        {"a stroked outline keeps its closing line; clips, transforms and text keep their states; a clip alone goes",
         "q\n0 0 m\n4 0 l\n0 0 l\nh\nS\nQ\nq\n0 0 9 9 re\nW n\n0 0 m\n4 0 l\nS\nQ\nq\n1 0 0 1 5 5 cm\n/M0 Do\nQ\n"
         "q\nBT\n/F1 12 Tf\n(a \\) b) Tj\nET\nQ\nq\n0 0 9 9 re\nW n\nQ\n",
         "q\n0 0 m\n4 0 l\n0 0 l\nh\nS\nQ\nq\n0 0 9 9 re\nW n\n0 0 m\n4 0 l\nS\nQ\nq\n1 0 0 1 5 5 cm\n/M0 Do\nQ\n"
         "q\nBT\n/F1 12 Tf\n(a \\) b) Tj\nET\nQ\n"},
    };
    // Compared as text, byte for byte, so line breaks and the order of operators count as well.
    for (const Case &c : cases)
        EXPECT_EQ(leanContent(c.in).toStdString(), std::string(c.out)) << c.what;
    // what is not read here goes out as given
    for (const char *in :
         {"q\n0 0 4 4 re\nf\n", "Q\nq\n", "q\nBI /W 1 /H 1 ID \x01 EI\nQ\nq\nQ\n", "q\n(open Tj\nQ\n", "q\nQ\n1 2\n"})
        EXPECT_EQ(leanContent(in), QByteArray(in)) << in;
}
