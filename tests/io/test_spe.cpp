/*
 * Builds SPE files from a SpeSpec, writes them to a temporary folder and checks both the record
 * made by spectrumpickform and the frames read by SpeFile. Versions 2.x take their fields and
 * wavelength axis from the binary header, while 3.0 takes most of them from the XML footer, so the
 * tests change the version to choose the path. Failing input is checked by the text of the Error
 * it raises. The line dump test also changes the current folder of the whole process and must put
 * it back before it can return early.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/ramanconv.h"
#include "io/recording.h"
#include "iotestutil.h"
#include "oracle.h"
#include "spewriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

// Gives the message of the Error thrown by fn. If nothing is thrown the fixed text comes back, so
// a contains() check on the expected words fails instead of passing quietly. Exceptions of other
// types are not caught and fail the test themselves.
QString errorOf(const auto &fn)
{
    try {
        fn();
    } catch (const Error &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// Compares list entries by their text, which shows whether a number kept the digits of the footer,
// such as "546.3".
QStringList texts(const QVariant &v)
{
    QStringList out;
    for (const auto &x : v.toList())
        out << x.toString();
    return out;
}

}  // namespace

TEST(Spe, HeaderRecordOfVersion2)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.width = 100, s.height = 3, s.frames = 1;
    // 100 by 3 pixels of one frame at two bytes each, matching the uint16 type the record reports.
    s.pixels = QByteArray(100 * 3 * 2, '\0');
    const Dict r = spectrumpickform(writeFile(dir, "a.spe", speBytes(s)));
    // QStringList equality includes order, so moving a key in the record fails here just as a
    // missing one does.
    EXPECT_EQ(r.keys(), (QStringList{"np_type", "itemsize", "Count", "Version", "Frame", "Width", "Height", "Laser",
                                     "Date", "Time", "ExpTime", "CWL", "Grating", "BG", "Wavedata", "WavedataRound"}));
    EXPECT_EQ(r.value("np_type").toString(), "uint16");
    EXPECT_EQ(r.value("itemsize").toInt(), 2);
    EXPECT_EQ(r.value("Count").toLongLong(), 300);
    EXPECT_EQ(r.value("Version").toDouble(), 2.5);
    EXPECT_EQ(r.value("Date").toString(), "2019-03-05");
    EXPECT_EQ(r.value("Time").toString(), "14:34:16");
    // Seventeen digits reveal that the exposure is a float32 widened to double: 0.1 in single
    // precision prints as 0.10000000149011612.
    EXPECT_EQ(QString::number(r.value("ExpTime").toDouble(), 'g', 17), "0.10000000149011612");
    EXPECT_EQ(r.value("BG").toLongLong(), 1);
    // The axis has one point for each of the 300 pixels of a frame, not for each of the 100
    // columns. It runs from 500 to 501 in 299 steps of about 0.00334.
    const QVariantList w = r.value("Wavedata").toList();
    ASSERT_EQ(w.size(), 300);
    EXPECT_EQ(w.first().toDouble(), 500.0);
    EXPECT_NEAR(w.last().toDouble(), 501.0, 1e-12);
    EXPECT_EQ(r.value("WavedataRound").toList()[1].toDouble(), 500.0);  // 500.00334... rounds to 500.0

    // A month in capitals is not recognised and gives month 00 instead of an error.
    s.date = "05MAR2019";
    EXPECT_EQ(spectrumpickform(writeFile(dir, "b.spe", speBytes(s)))["Date"].toString(), "2019-00-05");
    // 2.96 rounds to 3.0 and takes the footer path, which this file lacks.
    s.version = 2.96f;
    EXPECT_TRUE(errorOf([&] { spectrumpickform(writeFile(dir, "c.spe", speBytes(s))); }).contains("footer is missing"));

    // Built by a lambda called on the spot, so the list can be const although each spec is filled
    // in by assignments.
    const std::vector<std::pair<SpeSpec, QString>> bad = [] {
        std::vector<std::pair<SpeSpec, QString>> v;
        SpeSpec one;
        // A frame of one pixel leaves no interval between first and last axis point, so the step
        // would be divided by 1 - 1 = 0.
        one.width = 1, one.height = 1, one.pixels = QByteArray(2, '\0');
        v.push_back({one, "division by zero"});
        SpeSpec neg;
        neg.type = -1;
        v.push_back({neg, "type code -1"});
        SpeSpec big;
        // 60000 by 60000 asks for 3.6 billion axis points, and no pixels are supplied, so the
        // refusal has to come from the header's sizes. It must be an Error, the one type errorOf
        // catches.
        big.width = 60000, big.height = 60000;
        v.push_back({big, "more than this machine has"});
        return v;
    }();
    for (const auto &[spec, text] : bad)
        EXPECT_TRUE(errorOf([&] { spectrumpickform(writeFile(dir, "d.spe", speBytes(spec))); }).contains(text))
            << text.toStdString();
    // 700 bytes are fewer than the 4100 of a full header, so reading its fields fails before any
    // of them can be used.
    EXPECT_TRUE(errorOf([&] { spectrumpickform(writeFile(dir, "e.spe", QByteArray(700, '\0'))); }).contains("unpack"));
}

// A 2.x file of its header alone has a record: the axis comes from the header, not the frames.
TEST(Spe, HeaderAloneOfVersion2)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.width = 100, s.height = 3, s.frames = 2;
    const QByteArray bytes = speBytes(s);
    // Confirms that the spec added no pixel bytes, since otherwise the test would not be about a
    // bare header.
    ASSERT_EQ(bytes.size(), 4100);
    const Dict r = spectrumpickform(writeFile(dir, "header.spe", bytes));
    // Count is the pixels of one frame, 100 * 3 = 300, and is not multiplied by the two frames the
    // header announces.
    EXPECT_EQ(r.value("Count").toLongLong(), 300);
    EXPECT_EQ(r.value("Frame").toLongLong(), 2);
    EXPECT_EQ(r.value("Wavedata").toList().size(), 300);
    EXPECT_EQ(r.value("WavedataRound").toList().last().toDouble(), 501.0);
}

// Reading a 3.0 footer writes the dump of the file's lines to Ovru_new.txt in the current folder,
// each line as Python prints it as bytes, and every read replaces it; a 2.x header writes none.
TEST(Spe, FooterReadWritesTheLineDump)
{
    TVN_REQUIRE_PYTHON_MODULES();
    QTemporaryDir dir;
    // The dump goes to the current folder, so the test moves into its temporary one and remembers
    // where it was.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    SpeSpec s;
    s.version = 3.0f;
    s.width = 3, s.height = 2;
    QByteArray pixels;
    for (int i = 0; i < 48; ++i)
        pixels += char(i * 37 % 256);  // line feeds, quotes, backslashes and bytes beyond ASCII
    // A single quote and a backslash are placed by hand because Python treats them specially when
    // printing bytes: the backslash is doubled, and a quote can change which quote marks enclose
    // the line.
    pixels.replace(5, 1, "'");
    pixels.replace(9, 1, "\\");
    s.pixels = pixels;
    s.footer = speFooter();
    const QString path = writeFile(dir, "a.spe", speBytes(s));
    SpeSpec two;
    writeFile(dir, "two.spe", speBytes(two));
    // Read before any dump exists, so a missing file afterwards proves that the 2.x path wrote
    // none.
    spectrumpickform(dir.filePath("two.spe"));
    EXPECT_FALSE(QFile::exists(dir.filePath("Ovru_new.txt"))) << "a 2.x header is read without a dump";
    // An older file is put in the way, so the later comparison fails if the reader appends to it
    // or leaves it alone.
    writeFile(dir, "Ovru_new.txt", "an older dump\n");
    spectrumpickform(path);
    // Python itself produces the expected text: readlines keeps each line feed, and print writes
    // the bytes literal followed by a line end.
    const PythonResult py = runPython("import sys\n"
                                      "with open(sys.argv[1], 'rb') as f, open(sys.argv[2], 'w') as o:\n"
                                      "    for line in f.readlines():\n"
                                      "        print(line, file=o)\n",
                                      {path, dir.filePath("expected.txt")});
    // Goes back before the first ASSERT that follows, because a failing ASSERT returns from the
    // test and later tests would run in a folder that is being deleted.
    QDir::setCurrent(before);
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const auto bytesOf = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    const QByteArray dump = bytesOf(dir.filePath("Ovru_new.txt"));
    EXPECT_EQ(dump, bytesOf(dir.filePath("expected.txt")));
    // Two unreadable files would both come back as "missing" and compare equal, so this line also
    // makes sure that a real dump was read.
    EXPECT_TRUE(dump.startsWith("b'\\x00\\x00")) << dump.left(40).toStdString();
}

TEST(Spe, FooterRecordOfVersion3)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.version = 3.0f;
    s.width = 3, s.height = 2;  // binary header: Count = 6
    s.pixels = QByteArray(48, '\0');
    s.footer = speFooter();
    // The record mixes two sources: Count is the number 3 * 2 = 6 from the binary header, while
    // Width, Height and Frame are texts from the footer.
    const Dict r = spectrumpickform(writeFile(dir, "a.spe", speBytes(s)));
    EXPECT_EQ(r.value("Count").toLongLong(), 6);
    EXPECT_EQ(r.value("Version").toString(), "3.0");
    EXPECT_EQ(r.value("Frame").toString(), "2");
    EXPECT_EQ(r.value("Width").toString(), "3");
    EXPECT_EQ(r.value("Height").toString(), "2");
    EXPECT_EQ(r.value("Laser").toString(), "785.0");
    EXPECT_EQ(r.value("Date").toString(), "2019-03-05");
    EXPECT_EQ(r.value("Time").toString(), "14:34:16");
    EXPECT_EQ(r.value("ExpTime").toLongLong(), 2);
    EXPECT_EQ(r.value("CWL").toString(), "550.5");
    EXPECT_EQ(r.value("Grating").toString(), "[500nm,1200]");
    EXPECT_EQ(r.value("BG").toString(), "True");
    EXPECT_EQ(texts(r.value("Wavedata")), (QStringList{"546.21", "546.3", "600.129"}));
    EXPECT_EQ(r.value("WavedataRound").toList()[2].toDouble(), 600.13);

    // Three wavelengths for a width of five: the last one, 600.129, is repeated until the axis has
    // five entries.
    s.footer = speFooter("546.21,546.3,600.129", 5, 500);
    const Dict r5 = openXMLline(writeFile(dir, "b.spe", speBytes(s)));
    EXPECT_EQ(texts(r5.value("Wavedata")), (QStringList{"546.21", "546.3", "600.129", "600.129", "600.129"}));
    EXPECT_EQ(r5.value("ExpTime").toLongLong(), 0);

    s.footer = speFooter("1,2,3", 3, 500, false);
    EXPECT_TRUE(errorOf([&] { spectrumpickform(writeFile(dir, "c.spe", speBytes(s))); }).contains("no Wavelength"));
    s.footer = speFooter("1,x,3");
    EXPECT_TRUE(
        errorOf([&] { spectrumpickform(writeFile(dir, "d.spe", speBytes(s))); }).contains("\"x\" is not a number"));
    // The closing tag no longer matches its opening one, so the XML parser has to refuse the
    // footer.
    s.footer = speFooter().replace("</SpeFormat>", "</Spe>");
    EXPECT_TRUE(errorOf([&] { spectrumpickform(writeFile(dir, "e.spe", speBytes(s))); }).contains("not well-formed"));
}

TEST(Spe, ReadsFramesAndRegions)
{
    QTemporaryDir dir;
    SpeSpec s;
    // Twelve pixels make two frames of 3 by 2 counting up from 0, so pixel 5 of frame 1 is 6 + 5 =
    // 11.
    s.pixels = u16Pixels(12);
    const SpeData d2 = SpeFile(writeFile(dir, "two.spe", speBytes(s))).read();
    ASSERT_EQ(d2.frameCount, 2);
    ASSERT_EQ(d2.regions.size(), 1u);
    EXPECT_EQ(d2.regions[0].name, "ROI1");
    const NdArray p = d2.regionPixels(1, 0);
    EXPECT_EQ(p.shape(), (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(p.dtype(), DType::UInt16);
    EXPECT_EQ(p.at<std::uint16_t>(5), 11);
    EXPECT_EQ(d2.wavelength, (std::vector<double>{500.0, 500.5, 501.0}));
    EXPECT_EQ(d2.fileinfo.value("senserPixel").toLongLong(), 3);
    // Two frames allow indices 0 and 1; the first one past the end must throw and not read beyond
    // the pixels.
    EXPECT_THROW(d2.regionPixels(2, 0), IndexError);

    // 3.0: frame stride 24 bytes holding a 3x2 region (12 bytes) and a 2x1 region (stride 8).
    SpeSpec t;
    t.version = 3.0f;
    QByteArray px;
    for (int f = 0; f < 2; ++f)
        px += u16Pixels(6, 100 * f) + u16Pixels(2, 100 * f + 50) + QByteArray(4, 'm') + QByteArray(4, 'M');
    // Each frame is 12 bytes of region one, 4 of region two, 4 'm' bytes filling that region's
    // stride to 8, and 4 'M' bytes filling the frame to 24. Dropping the 8 filler bytes leaves the
    // 16 checked as frameBytes.
    t.pixels = px;
    t.footer = speFooter();
    const SpeData d3 = SpeFile(writeFile(dir, "three.spe", speBytes(t))).read();
    ASSERT_EQ(d3.frameCount, 2);
    ASSERT_EQ(d3.regions.size(), 2u);
    // The padding between regions and frames is left out of memory.
    EXPECT_EQ(d3.frameBytes, 16);
    // Values in frame 1 start at 100 for the first region and 150 for the second, so 104 and 151
    // show that both the frame and the region offset are right once the filler is gone.
    EXPECT_EQ(d3.regionPixels(1, 0).at<std::uint16_t>(4), 104);
    EXPECT_EQ(d3.regions[1].name, "ROI2");
    EXPECT_EQ(d3.regionPixels(1, 1).shape(), (std::vector<std::int64_t>{1, 2}));
    EXPECT_EQ(d3.regionPixels(1, 1).at<std::uint16_t>(1), 151);
    EXPECT_EQ(recordText(*d3.regions[0].info),
              "{'x': 100, 'width': 3, 'xBinning': 1, 'y': 10, 'height': 2, 'yBinning': 1}");
    EXPECT_EQ(d3.regions[1].info->value("xBinning").toLongLong(), 2);
    EXPECT_EQ(d3.fileinfo.value("senserPixel").toLongLong(), 1340);
    EXPECT_EQ(d3.wavelength.size(), 3u);

    // The last 8 bytes are filler, so cutting 10 also removes the final pixel of region two in
    // frame 1.
    t.pixels.chop(10);
    EXPECT_TRUE(errorOf([&] { SpeFile(writeFile(dir, "short.spe", speBytes(t))).read(); }).contains("do not fit"));
}
