/*
 * Runs the SPE conversions on small synthetic spectra and checks the text tables, CSV, NPY arrays
 * and PNG images they leave on disk. The helper example() makes the bytes for the text, CSV and
 * NPY tests, while the plotting test fills its own SpeSpec so that the sums are large. Several
 * steps build on earlier ones: spectra_from_spe writes the text file that read_infos and
 * convert_txtnpy then read. Checks that a file is absent therefore depend on where they stand in
 * the test.
 */
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "io/npyfile.h"
#include "io/ramanconv.h"
#include "iotestutil.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "spewriter.h"

using namespace tvn;
using namespace tvn::io;
using namespace tvn::testing;

namespace {

QByteArray readAll(const QString &path)
{
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns one.
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Two frames of width 3 (one row), 16-bit pixels, wavelengths 500.0, 500.5, 501.0.
QByteArray example(int frames = 2, int laser = 785)
{
    SpeSpec s;
    s.width = 3, s.height = 1, s.frames = frames;
    s.laser = laser;
    const int px[2][3] = {{12, 15, 11}, {13, 14, 10}};
    for (int f = 0; f < frames; ++f)
        for (int j = 0; j < 3; ++j) {
            // Frames beyond the second repeat the two rows, raised by 10 for each further pair.
            // Frame index 2 is thus 22, 25, 21 and index 3 is 23, 24, 20, which keeps all frames
            // of a map distinct.
            const auto v = std::uint16_t(px[f % 2][j] + 10 * (f / 2));
            s.pixels.append(reinterpret_cast<const char *>(&v), 2);
        }
    return speBytes(s);
}

}  // namespace

TEST(RamanConv, TextTablesInBothOrientations)
{
    QTemporaryDir dir;
    const QString spe = writeFile(dir, "ex.spe", example());
    // With the last argument false each frame is a row. The Wavelength row ends in a tab, the
    // frame rows do not.
    convert_txt(spe, dir.path(), "rows", "tab", false, false);
    EXPECT_EQ(readAll(dir.filePath("rows.txt")),
              "Wavelength\t500.0\t500.5\t501.0\t\nFrame 1\t12\t15\t11\nFrame 2\t13\t14\t10\n");
    // The last argument set to true turns the table: one row per wavelength, one column per frame,
    // so the 500.5 row holds the middle pixels 15 and 14.
    convert_txt(spe, dir.path(), "cols", "tab", false, true);
    EXPECT_EQ(readAll(dir.filePath("cols.txt")),
              "Wavelength\tFrame 1\tFrame 2\t\n500.0\t12\t13\n500.5\t15\t14\n501.0\t11\t10\n");
    // The separator "x" puts "; " between the cells of the frame rows, but the Wavelength row
    // keeps its tabs.
    convert_txt(spe, dir.path(), "semi", "x", false, false);
    EXPECT_EQ(readAll(dir.filePath("semi.txt")),
              "Wavelength\t500.0\t500.5\t501.0\t\nFrame 1; 12; 15; 11\nFrame 2; 13; 14; 10\n");
    // The first flag puts information lines starting with '#' before the table, nine of them here,
    // so the table starts at lines[9].
    convert_txt(spe, dir.path(), "head", "tab", true, true);
    const QList<QByteArray> lines = readAll(dir.filePath("head.txt")).split('\n');
    EXPECT_EQ(lines[0], "#SPE version: 2.5");
    EXPECT_EQ(lines[1], "#Frame width: 3");
    // The exposure is a 32-bit float; 0.1 widened to double prints with these digits.
    EXPECT_EQ(lines[4], "#Exposure (s): 0.10000000149011612");
    EXPECT_EQ(lines[5], "#Laser Wavelength (nm): 785.0");
    EXPECT_EQ(lines[7], "#Date collected: 2019-03-05");
    EXPECT_EQ(lines[8], "#Time collected (hhmmss): 14:34:16");
    EXPECT_EQ(lines[9], "Wavelength\tFrame 1\tFrame 2\t");

    // A broken SPE file leaves no text file behind.
    EXPECT_THROW(convert_txt(writeFile(dir, "bad.spe", QByteArray(100, '\0')), dir.path(), "bad"), FormatError);
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.txt")));
}

TEST(RamanConv, FoldersReadersAndMaps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("run"));
    const QString spe = writeFile(dir, "run/sample.spe", example());
    // By default the text goes into a new folder beside the SPE file, named after it. The second
    // call, with its longer argument list, returns the folder txt-Files instead.
    EXPECT_EQ(spectra_from_spe(spe), dir.filePath("run/sample"));
    EXPECT_TRUE(QFile::exists(dir.filePath("run/sample/sample.txt")));
    EXPECT_EQ(spectra_from_spe(spe, false, false, true, "tab", true, true, true), dir.filePath("run/txt-Files"));
    EXPECT_TRUE(QFile::exists(dir.filePath("run/txt-Files/sample.txt")));

    // The wavelength comes first, the laser second: 1e7 / 532 - 1e7 / 600 = 18796.99 - 16666.67 =
    // 2130.33 per cm. A wavelength shorter than the laser's gives a negative shift, and a laser of
    // 0 is refused.
    EXPECT_EQ(rel_wavenumber(600, 532), 2130.3258145363397);
    EXPECT_EQ(rel_wavenumber(532, 532), 0.0);
    EXPECT_LT(rel_wavenumber(500, 532), 0.0);
    EXPECT_THROW(rel_wavenumber(500, 0), ValueError);

    // Reads the '#' lines of the text file written by the first spectra_from_spe call above.
    const Dict info = read_infos(dir.filePath("run/sample/sample.txt"));
    EXPECT_EQ(info.value("Laser Wavelength (nm)").toDouble(), 785.0);
    EXPECT_EQ(info.value("Laser Wavelength (nm)").typeId(), QMetaType::Double);
    // A value that is not a number stays text, with the space after the colon; the time 14:34:16
    // comes back as its hour alone.
    EXPECT_EQ(info.value("Date collected").toString(), " 2019-03-05");
    EXPECT_EQ(info.value("Time collected (hhmmss)").toDouble(), 14.0);

    // Reference spectra: single-frame files a, b, c; a stray file in the folder is ignored.
    ASSERT_TRUE(QDir(dir.path()).mkpath("refs"));
    // The three files hold the same single frame, so the first pixel, 12, appears in every column
    // of the first data row.
    for (const char *n : {"a", "b", "c"})
        writeFile(dir, QStringLiteral("refs/%1.spe").arg(n), example(1, 532));
    writeFile(dir, "refs/notes.txt", "not a spectrum");
    // The CSV lands beside the refs folder, not in it, and takes its column titles from the file
    // names.
    multiple_spectra(dir.filePath("refs"));
    const QList<QByteArray> csv = readAll(dir.filePath("Referenzspektren_alle.csv")).split('\n');
    EXPECT_EQ(csv[0], "rel. Wavenumber (cm^-1),a,b,c");
    EXPECT_TRUE(csv[1].endsWith(",12.0,12.0,12.0")) << csv[1].toStdString();
    // Exact equality means the CSV text must carry enough digits to give back the same double.
    EXPECT_EQ(csv[1].split(',')[0].toDouble(), rel_wavenumber(500.0, 532));

    // A map of 4 frames of 3 wavelengths: (2, 2, 3), frame k at row k / 2, column k % 2.
    ASSERT_TRUE(QDir(dir.path()).mkpath("run/mapdir") && QDir(dir.path()).mkpath("run/m3"));
    const QString map = writeFile(dir, "run/mapdir/map.spe", example(4));
    spectra_from_spe(map, false, false);
    const QString txt = dir.filePath("run/mapdir/map/map.txt");
    // With true the cube is returned and nothing is written; without it the result is empty and
    // the arrays go to the folder above the text file's own. The check that data.npy is absent
    // must therefore come before the second call.
    const auto gui = convert_txtnpy(txt, true);
    ASSERT_TRUE(gui);
    EXPECT_EQ(gui->first.shape(), (std::vector<std::int64_t>{2, 2, 3}));
    EXPECT_EQ(gui->first.at<double>(1 * 3 * 2 + 0 * 3 + 1), 25.0);  // frame 2 (row 1, col 0), pixel 1
    EXPECT_FALSE(QFile::exists(dir.filePath("run/mapdir/data.npy")));
    EXPECT_FALSE(convert_txtnpy(txt));
    const NdArray cube = readNpy(dir.filePath("run/mapdir/data.npy"));
    EXPECT_EQ(cube.shape(), (std::vector<std::int64_t>{2, 2, 3}));
    // The stored axis is in relative wavenumbers, computed with the 785 nm laser of the SPE file.
    EXPECT_EQ(readNpy(dir.filePath("run/mapdir/wellenlaenge.npy")).at<double>(0), rel_wavenumber(500.0, 785));
    const QString three = writeFile(dir, "run/m3/three.spe", example(3));
    spectra_from_spe(three, false, false);
    // Three frames do not fill a square grid, so no cube can be made.
    EXPECT_THROW(convert_txtnpy(dir.filePath("run/m3/three/three.txt"), true), ValueError);
}

TEST(RamanConv, FramePlotsAndSpectralMap)
{
    QTemporaryDir dir;
    SpeSpec s;
    s.width = 4, s.height = 1, s.frames = 16;
    // Frame f holds 60000 + f and the next three integers. For f = 4 that is 60004 + 60005 + 60006
    // + 60007 = 240022, far above the 16-bit limit of 65535.
    for (int f = 0; f < 16; ++f)
        s.pixels += u16Pixels(4, 60000 + f);  // 16-bit sums that would wrap
    const QString spe = writeFile(dir, "map.spe", speBytes(s));
    // The map is shown on screen first (here a handler records it), then saved; neither figure
    // stays open afterwards.
    std::vector<std::pair<int, std::size_t>> shown;  // figure number, images of its axes
    tvn::plot::setShowHandler([&](const tvn::plot::FigurePtr &fig) {
        shown.emplace_back(fig->number(), fig->axes().front()->images().size());
    });
    const auto openBefore = tvn::plot::figureNumbers();
    const std::vector<double> sums = spectralMap_integral(spe, dir.path());
    // The handler refers to the local vector shown, so it must be taken out before the test ends.
    tvn::plot::setShowHandler({});
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].second, 1u);
    EXPECT_EQ(tvn::plot::figureNumbers(), openBefore);
    ASSERT_EQ(sums.size(), 16u);
    EXPECT_EQ(sums[4], 4 * 60004.0 + 6);  // frame 5: the first cell of the second row
    // A default figure at the default resolution with the map in a square axes box; the cell
    // centres and colours (default colour map over the sums) are where the library puts them.
    const QImage map(dir.filePath("SpectralMap.png"));
    ASSERT_EQ(map.size(), QSize(640, 480));
    // Cells are about 92.4 pixels apart both ways: 189 + 3 * 92.4 is about 466, the column of
    // frame 16. The sums grow with the frame number, so frame 1 gets the dark end of the colour
    // map and frame 16 the bright end.
    const struct {
        int x, y;
        QRgb color;
        const char *what;
    } cells[] = {{189, 103, qRgb(68, 1, 84), "frame 1"},
                 {281, 103, qRgb(72, 25, 107), "frame 2"},
                 {189, 196, qRgb(56, 86, 139), "frame 5, the first of the second row"},
                 {466, 381, qRgb(253, 231, 36), "frame 16"}};
    // The mask drops the alpha byte, leaving only red, green and blue to compare.
    for (const auto &c : cells)
        EXPECT_EQ(map.pixel(c.x, c.y) & 0xffffff, c.color & 0xffffff) << c.what;
    EXPECT_LT(qGray(map.pixel(143, 240)), 128);           // the left spine of the axes
    EXPECT_EQ(map.pixel(300, 30) & 0xffffff, 0xffffffu);  // the figure around it

    // An output folder that cannot be written: the message is printed, nothing is left behind.
    const QString missing = dir.filePath("no/such/folder");
    EXPECT_EQ(spectralMap_integral(spe, missing).size(), 16u);
    EXPECT_FALSE(QFileInfo::exists(missing));

    s.frames = 10;
    // A frame takes 8 bytes, 4 pixels of 2 bytes each, and the pixel data has to shrink along with
    // the frame count.
    s.pixels.truncate(10 * 8);
    // The first call left this image behind; unless it is removed, the check that ten frames draw
    // no map would find the old one. The ten sums are returned all the same.
    QFile::remove(dir.filePath("SpectralMap.png"));
    EXPECT_EQ(spectralMap_integral(writeFile(dir, "ten.spe", speBytes(s)), dir.path()).size(), 10u);
    EXPECT_FALSE(QFile::exists(dir.filePath("SpectralMap.png")));

    s.frames = 3;
    s.pixels.truncate(3 * 8);
    singleSpectra_plot(writeFile(dir, "three.spe", speBytes(s)), dir.path());
    // Image names count from 1, and each image is three times the default 640 x 480 in both
    // directions.
    for (int i = 1; i <= 3; ++i) {
        const QImage img(dir.filePath(QStringLiteral("Frame_%1.png").arg(i)));
        EXPECT_EQ(img.size(), QSize(1920, 1440)) << i;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("Frame_4.png")));
}
