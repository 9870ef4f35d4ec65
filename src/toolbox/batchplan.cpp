#include "toolbox/batchplan.h"

#include <algorithm>
#include <cmath>

#include "base/dictread.h"
#include "plot/figure.h"
#include "toolbox/exports.h"
#include "toolbox/runbatch_detail.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolbox {

namespace {

// An uncompressed image of the default figure at `dpi`, four bytes a pixel, as the TIFF files are.
std::uint64_t rasterBytes(double dpi)
{
    installFigureSettings();
    const QSizeF inches = plot::Figure().sizeInches();
    return std::uint64_t(std::ceil(inches.width() * dpi)) * std::uint64_t(std::ceil(inches.height() * dpi)) * 4 + 4096;
}

// An SVG of a figure whose upper panel draws `samples` dots and whose lower one a map of `cells`
// (embedded as base64 of at most four bytes a cell).
std::uint64_t vectorBytes(std::int64_t samples, std::uint64_t cells)
{
    return 200 * std::uint64_t(samples) + cells * 6 + 65536;
}

// Bytes of `values` numbers in the data file of `suffix` (texts take some 25 characters a number).
std::uint64_t dataBytes(const QString &suffix, std::uint64_t values)
{
    const bool text =
        suffix == QLatin1String(".csv") || suffix == QLatin1String(".txt") || suffix == QLatin1String(".xlsx");
    return values * (text ? 25 : 8) + 4096;
}

bool dataSuffix(const QString &suffix)
{
    return QStringList{".mat", ".npy", ".csv", ".txt", ".xlsx"}.contains(suffix);
}

}  // namespace

PlannedWrite plannedWrite(const SignalModel &doc, const QString &kind, const Dict &parm)
{
    PlannedWrite plan;
    plan.folder = parm.value(QStringLiteral("folder")).toString();
    const QString suffix = parm.value(QStringLiteral("suffix")).toString();
    const bool tofile = parm.value(QStringLiteral("tofile")).toBool();
    const std::int64_t input = parm.value(QStringLiteral("input")).toLongLong();
    const std::int64_t length = doc.datasize();
    const bool exporting = kind == QLatin1String("export");
    // the export counts its choices (every event, filtered, checked, marked) from 0, the spectral
    // jobs from 1
    const batch::Selection sel(doc, exporting ? input + 1 : input);
    const std::uint64_t figure300 = rasterBytes(300), figure150 = rasterBytes(150);
    for (const auto &[key, ev] : doc.events()) {
        if (!sel.chosen(key, ev))
            continue;
        ++plan.events;
        const std::int64_t n = eventWindow(ev.startindex(), ev.stopindex(), doc.baseindex, length).size();
        if (kind == QLatin1String("psd")) {
            if (parm.value(QStringLiteral("tofigure")).toBool()) {
                ++plan.files;
                plan.bytes += figure300;
            }
            if (tofile && dataSuffix(suffix)) {
                const Dict opts = parm.value(QStringLiteral("spectrumoptions")).value<Dict>();
                const std::int64_t nfft = std::max<std::int64_t>(opts.value(QStringLiteral("nfft")).toLongLong(), n);
                ++plan.files;
                plan.bytes += dataBytes(suffix, 2 * std::uint64_t(nfft / 2 + 1));
            }
        } else if (exporting) {
            const std::uint64_t columns =
                std::max<qsizetype>(1, parm.value(QStringLiteral("datasource")).toList().size());
            if (dataSuffix(suffix)) {
                ++plan.files;
                plan.bytes += dataBytes(suffix, columns * std::uint64_t(n));
            }
            if (parm.value(QStringLiteral("plot")).toBool()) {
                ++plan.files;
                plan.bytes += figure150;
            }
        } else {
            // a map as large as the segment (short-time and superlet maps hold about as many cells
            // as samples per frequency row; a full-size recurrence image n x n)
            std::uint64_t cells = std::uint64_t(n) * 64;
            if (kind == QLatin1String("recurrence")) {
                const std::int64_t pixel =
                    parm.value(QStringLiteral("plotparm")).value<Dict>().value(QStringLiteral("pixel")).toLongLong();
                const std::uint64_t side = std::uint64_t(pixel > 0 ? pixel : n);
                cells = side * side;
            }
            plan.files += 2;
            plan.bytes += figure300 + vectorBytes(n, cells);
            if (tofile && (suffix == QLatin1String(".mat") || suffix == QLatin1String(".npy"))) {
                ++plan.files;
                plan.bytes += dataBytes(suffix, cells + std::uint64_t(n));
            }
        }
    }
    return plan;
}

QString sizeText(std::uint64_t bytes)
{
    const double b = double(bytes);
    if (b >= 1e9)
        return QStringLiteral("%1 GB").arg(b / 1e9, 0, 'f', 1);
    if (b >= 1e6)
        return QStringLiteral("%1 MB").arg(std::llround(b / 1e6));
    return QStringLiteral("%1 KB").arg(std::max<long long>(1, std::llround(b / 1e3)));
}

}  // namespace tvn::toolbox
