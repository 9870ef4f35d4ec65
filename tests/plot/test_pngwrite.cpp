// The parallel PNG writer: what a reader decodes equals what Qt's own writer stores, for images of
// one strip and of many (each strip deflated apart), opaque and translucent, with the resolution
// kept; a device that refuses the bytes is an error, not a short file.
#include <cmath>
#include <cstdint>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/pngwrite.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

namespace {

// Images are encoded twice, by writePng and by Qt's QImageWriter, and both results are decoded by
// Qt before pixels are compared, since two encoders may give different bytes for the same picture.
// Synthetic images go straight to writePng, while a scatter figure reaches the writer through
// savefig. Decoding ends in one ARGB32 format, so a file stored without alpha can still equal one
// stored with it. A failed load is recorded and leaves a null image for the caller's checks.
QImage decoded(const QByteArray &bytes)
{
    QImage img;
    EXPECT_TRUE(img.loadFromData(bytes, "PNG"));
    return img.convertToFormat(QImage::Format_ARGB32);
}

QByteArray ours(const QImage &img)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    writePng(&b, img);
    return b.data();
}

QByteArray qts(const QImage &img)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    QImageWriter w(&b, "PNG");
    EXPECT_TRUE(w.write(img));
    return b.data();
}

// Noise with runs, so that every filter wins somewhere and strips compress differently.
QImage noisy(int w, int h, bool translucent)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // The fixed seed gives the same image on each run. The state advances once per pixel whatever
    // translucent says, so both kinds start from the same colour bytes.
    std::uint64_t s = 7;
    for (int y = 0; y < h; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const int v = int(s >> 56);
            const int a = translucent ? int((s >> 40) & 0xff) : 255;
            // Blocks of 16 by 8 pixels hold either ramps or noise: in the top rows x = 0 gives 0,
            // a ramp, x = 16 gives 1, noise, and x = 48 gives 3, a ramp again.
            const bool run = (x / 16 + y / 8) % 3 == 0;
            // The premultiplied format needs each colour channel at or below alpha, so 255 at
            // alpha 128 is stored as 128.
            line[x] = qPremultiply(qRgba(run ? x & 255 : v, run ? y & 255 : 255 - v, (x * y) & 255, a));
        }
    }
    return img;
}

}  // namespace

TEST(PngWrite, DecodesAsQtsOwnWriterForOneStripAndMany)
{
    struct Case {
        const char *name;
        QImage img;
    };
    const Case cases[] = {
        {"one pixel", noisy(1, 1, false)},
        {"one column of many strips", noisy(1, 40000, true)},
        {"opaque, several strips", noisy(640, 480, false)},
        {"translucent, several strips", noisy(333, 517, true)},
        {"blank",
         [] {
             QImage i(300, 900, QImage::Format_ARGB32_Premultiplied);
             i.fill(Qt::transparent);
             return i;
         }()},
    };
    for (const Case &c : cases) {
        const QByteArray mine = ours(c.img);
        ASSERT_TRUE(mine.startsWith("\x89PNG\r\n\x1a\n")) << c.name;
        const QImage a = decoded(mine), b = decoded(qts(c.img));
        // Two null images compare equal, so this check keeps a pair of failed decodes from passing
        // as a match.
        ASSERT_EQ(a.size(), c.img.size()) << c.name;
        EXPECT_TRUE(a == b) << c.name << ": decoded pixels differ from Qt's writer";
    }
}

TEST(PngWrite, SavedFigureKeepsPixelsResolutionAndCompressesAsOneStream)
{
    rc().resetToDefaults();
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    std::vector<double> x(2000), y(2000);
    for (int i = 0; i < 2000; ++i) {
        x[std::size_t(i)] = std::sin(i * 0.37);
        y[std::size_t(i)] = std::cos(i * 0.21);
    }
    ScatterOptions faint;
    faint.alpha = 0.4;
    ax->scatter(x, y, faint);
    for (bool transparent : {false, true}) {
        QBuffer b;
        b.open(QIODevice::WriteOnly);
        fig.savefig(&b, "png", 150.0, transparent);
        QImage img;
        ASSERT_TRUE(img.loadFromData(b.data(), "PNG"));
        const QImage drawn = fig.renderImage(150.0, transparent);
        // The rendered image also passes through a PNG, so any rounding to unpremultiplied colour
        // falls on both sides.
        EXPECT_TRUE(img.convertToFormat(QImage::Format_ARGB32) == decoded(qts(drawn))) << "transparent " << transparent;
        // QImage equality ignores resolution, hence the separate checks.
        EXPECT_EQ(img.dotsPerMeterX(), drawn.dotsPerMeterX());
        EXPECT_EQ(img.dotsPerMeterY(), drawn.dotsPerMeterY());
        // strips primed with their predecessors cost little against one stream at the same level
        EXPECT_LT(double(b.size()), 1.1 * double(qts(drawn).size())) << "transparent " << transparent;
    }
}

TEST(PngWrite, RefusingDeviceIsAnError)
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_THROW(writePng(&readOnly, noisy(20, 20, false)), IOError);
    Figure fig(QSizeF(1, 1), 50.0);
    EXPECT_THROW(fig.savefig(&readOnly, "png"), IOError);
    EXPECT_EQ(readOnly.size(), 0);
}
