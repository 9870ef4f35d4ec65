// Frame plots of SPE files: one spectrum image per frame, and the map of frame sums.
#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "io/binaryfile.h"
#include "io/ramanconv.h"
#include "plot/axes.h"
#include "plot/figure.h"

namespace tvn::io {

namespace {

// Byte offset of the first pixel of frame 0. frameValues adds whole frames to it, so every frame
// position in the plots depends on this value.
constexpr qint64 kFrameStart = 4100;

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
}

// Texts pass through as they are, because pyStr is meant here for the other value types of the
// record.
QString text(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? v.toString() : pyStr(v);
}

// Record values may arrive as text or as numbers, so both forms are read here. " 100 " gives 100,
// while "12.0", an empty text or a negative number throws ValueError. The name in `what` only
// serves the message.
qint64 whole(const QVariant &v, const char *what)
{
    bool ok = false;
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok || n < 0)
        throw ValueError(
            QStringLiteral("invalid literal for int() with base 10: %1 (%2)").arg(pyRepr(v), QLatin1String(what)));
    return n;
}

void printBlock(const Dict &r)
{
    say(QStringLiteral("\n------------- Important Informations -------------"));
    // Pairs of printed label and record key, printed in this order. The keys must match those
    // filled by spectrumpickform.
    const std::pair<const char *, const char *> lines[] = {{"SPE-Version:", "Version"},
                                                           {"Frames:", "Frame"},
                                                           {"Width:", "Width"},
                                                           {"Height:", "Height"},
                                                           {"Laser Wavelength (nm):", "Laser"},
                                                           {"Date:", "Date"},
                                                           {"Local Time:", "Time"},
                                                           {"Exposuretime (s):", "ExpTime"},
                                                           {"Central Wavelength (nm):", "CWL"},
                                                           {"Grating:", "Grating"},
                                                           {"BG:", "BG"}};
    for (const auto &[label, key] : lines)
        say(QLatin1String(label) + QLatin1Char(' ') + text(r.value(QLatin1String(key))));
    say(QStringLiteral("------------- End -------------\n"));
}

// What both plotting functions need to walk the frames. `count` is the number of pixels in one
// frame and `itemsize` the bytes of one pixel. `rec` is kept whole because singleSpectra_plot
// still takes the rounded wavelengths from it.
struct Frames {
    Dict rec;
    qint64 frames = 0, count = 0, itemsize = 0;
    DType type = DType::Float64;
};

Frames open(const QString &filename)
{
    Frames f;
    f.rec = spectrumpickform(filename);
    // Printed before the numbers are checked, so the block appears even when one of them turns out
    // to be unusable and throws.
    printBlock(f.rec);
    f.frames = whole(f.rec.value(QStringLiteral("Frame")), "Frame");
    f.itemsize = whole(f.rec.value(QStringLiteral("itemsize")), "itemsize");
    f.count = whole(f.rec.value(QStringLiteral("Count")), "Count");
    // The codes without a type are read as float64.
    f.type = dtypeFromName(f.rec.value(QStringLiteral("np_type")).toString()).value_or(DType::Float64);
    return f;
}

// Frame i as doubles; FormatError when it lies beyond the end of the file.
std::vector<double> frameValues(const FileBytes &fb, const Frames &f, qint64 i)
{
    const qint64 start = kFrameStart + i * f.count * f.itemsize;
    // The start is compared first so that the subtraction cannot go negative. With 4000 bytes of
    // pixels, 1000 pixels per frame and 2 bytes each, frame index 1 starts at 6100 and just fits;
    // index 2 starts at 8100, where 0 bytes remain, and throws.
    if (start > fb.size() || f.count > (fb.size() - start) / f.itemsize)
        throw FormatError(
            QStringLiteral("buffer is smaller than requested size: frame %1 lies beyond the end of the file")
                .arg(i + 1));
    std::vector<double> out(static_cast<std::size_t>(f.count));
    // The array looks straight at the file's bytes, starting at byte `start`, and gets no owner
    // for them, so `fb` must stay alive while it is used. The const_cast only satisfies the Buffer
    // type; the view is read and never written.
    const NdArray view(f.type, {f.count},
                       Buffer(Buffer(), const_cast<std::byte *>(reinterpret_cast<const std::byte *>(fb.data()))),
                       start);
    for (qint64 k = 0; k < f.count; ++k)
        out[std::size_t(k)] = view.value(k);
    return out;
}

}  // namespace

void singleSpectra_plot(const QString &filename, const QString &FolderName)
{
    const Frames f = open(filename);
    FileBytes fb(filename);
    QVariantList rounded = f.rec.value(QStringLiteral("WavedataRound")).toList();
    std::vector<double> x;
    for (const auto &v : rounded)
        x.push_back(v.toDouble());
    for (qint64 i = 0; i < f.frames; ++i) {
        say(QStringLiteral("Processing frame number  %1").arg(i + 1));
        std::vector<double> y = frameValues(fb, f, i);
        // The frame supplies `Count` values and the axis one value per rounded wavelength. A
        // mismatch stops the run at the first frame, before any image is saved.
        if (y.size() != x.size())
            throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                                 .arg(x.size())
                                 .arg(y.size()));
        plot::Figure fig;
        // `x` is copied because every later frame needs it again, while `y` belongs to this frame
        // and can be moved.
        fig.addSubplot(1, 1, 1)->plot(x, std::move(y));
        fig.savefig(FolderName + QStringLiteral("/Frame_%1.png").arg(i + 1), {}, 300.0);
    }
}

std::vector<double> spectralMap_integral(const QString &filename, const QString &FolderName)
{
    const Frames f = open(filename);
    FileBytes fb(filename);
    // Side of the square map, rounded down. The remainder is judged only after the sums are
    // complete: 10 frames give side 3, and 3 * 3 differs from 10.
    const qint64 px = qint64(std::sqrt(double(f.frames)));
    std::vector<double> integral;
    for (qint64 i = 0; i < f.frames; ++i) {
        say(QStringLiteral("Processing frame number  %1").arg(i + 1));
        // Summed in double precision: 16-bit sums would wrap.
        double sum = 0.0;
        for (double v : frameValues(fb, f, i))
            sum += v;
        integral.push_back(sum);
    }
    // Only drawing and saving are covered here. An Error from them is printed and the sums are
    // still returned, whereas a bad record or a truncated frame above throws to the caller.
    try {
        if (px * px != qint64(integral.size()))
            throw ValueError(QStringLiteral("cannot reshape array of size %1 into shape (%2,%3)")
                                 .arg(integral.size())
                                 .arg(px)
                                 .arg(px));
        // The map: one cell per frame, row by row, in a default figure with the default colour
        // map; shown on screen (until the user closes it), then drawn anew and saved at the
        // default resolution (the file appears whole or not at all).
        struct MapFigure {
            plot::FigurePtr fig = plot::figure();
            // Closing in the destructor releases the figure by its number even when drawing,
            // showing or saving throws.
            ~MapFigure() { plot::closeFigure(fig->number()); }
        };
        const auto drawMap = [&](MapFigure &map) { map.fig->addSubplot(1, 1, 1)->imshow(integral, int(px), int(px)); };
        {
            // The inner scope closes the displayed figure before the one to be saved is created,
            // so nothing done to the window reaches the image file.
            MapFigure shown;
            drawMap(shown);
            plot::show(shown.fig);
        }
        MapFigure saved;
        drawMap(saved);
        saved.fig->savefig(FolderName + QStringLiteral("/SpectralMap.png"));
    } catch (const Error &e) {
        say(e.message());
    }
    return integral;
}

}  // namespace tvn::io
