// "Extract Spectrum": the spectra of the chosen region and frames, handed to the project as a
// table. Every frame is read straight from its own pixel buffer.
#include <cmath>

#include <QCoreApplication>

#include "base/errors.h"
#include "base/executor.h"
#include "base/textcontext.h"
#include "camera/camerawindow.h"
#include "camera/crosscutdialog.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "io/ramanconv.h"

namespace tvn::camera {

namespace {

constexpr tvn::TextContext ctr{"Camerawindow"};

// One sheet column while it is being built. All columns must end up equally long, because the cell
// loop in extract reads the same row from each.
struct Column {
    QString name;
    std::vector<double> values;
};

}  // namespace

// Checks the choices, gathers the frames that match the shown region, computes one spectrum per
// frame in parallel, then builds the x column and lays everything out row by row. Refusals are
// thrown as ValueError before a workbook exists.
std::shared_ptr<TvnTbModel> Camerawindow::extract(const Dict &choices)
{
    if (!model || !imv->data())
        throw ValueError(ctr("No region is shown."));
    // The choices are compared with one word each, so any other value falls to the other side: the
    // drawn region, the current frame, the mean.
    const bool full = choices.value(QStringLiteral("sectionrange")).toString() == QLatin1String("full");
    const bool all = choices.value(QStringLiteral("framerange")).toString() == QLatin1String("all");
    const QVariantList unit = choices.value(QStringLiteral("xunit")).toList();
    // The unit is a pair of index and label: 0 keeps the axis as it is, 1 converts to Raman shift,
    // 2 to cm^-1. The label only names the x column.
    const int unitIndex = unit.isEmpty() ? 0 : unit.front().toInt();
    const QString unitText = unit.size() > 1 ? unit[1].toString() : QStringLiteral("wavelength / nm");
    const double laser = choices.value(QStringLiteral("laser")).toDouble();
    const Reduce how =
        choices.value(QStringLiteral("method")).toString() == QLatin1String("sum") ? Reduce::Sum : Reduce::Mean;
    const bool removerf = choices.value(QStringLiteral("removerf")).toBool();
    // Written as a negation so that a NaN wavelength is refused along with zero and negative ones.
    if (unitIndex == 1 && !(laser > 0))
        throw ValueError(ctr("The Raman shift needs a laser wavelength above 0 nm."));
    if (!full && !imv->roi)
        throw ValueError(ctr("No region of interest is drawn."));
    if (removerf && !imv->rfroi)
        throw ValueError(ctr("Remove background needs the reference region (rfROI)."));

    // Holding the pointer keeps the region alive while `shownPixels` refers into it.
    const std::shared_ptr<TvnROI> shown = imv->data();
    const NdArray &shownPixels = shown->data();
    const long long rows = shownPixels.shape()[0], cols = shownPixels.shape()[1];
    const QString regionName = model->currentviewroi.value_or(QString());
    QStringList frames = all ? model->frames() : QStringList{model->currentviewframe.value_or(QString())};

    // The frames whose region has the shown region's size; the others are left out.
    std::vector<std::shared_ptr<TvnROI>> regions;
    QStringList names;
    for (const QString &f : frames) {
        const std::shared_ptr<FramestackFrame> frame = model->model->find(f);
        if (!frame)
            continue;
        const std::shared_ptr<TvnROI> *r = frame->roiMap()->find(regionName);
        if (!r || (*r)->data().ndim() != 2 || (*r)->data().shape()[0] != rows || (*r)->data().shape()[1] != cols)
            continue;
        // `regions` and `names` grow together, so regions[k] and names[k] describe the same frame;
        // the headers rely on this after the parallel part.
        regions.push_back(*r);
        names << f;
    }
    if (regions.empty())
        throw ValueError(ctr("No frame holds the region %1 at the shown size.").arg(regionName));

    // The columns come from the shown frame; every frame of this size covers the same ones.
    std::vector<long long> columns;
    if (full) {
        for (long long c = 0; c < cols; ++c)
            columns.push_back(c);
    } else {
        // Only the column numbers are taken from this call; the shown frame's values are computed
        // again below if it is among the chosen frames.
        columns = imv->spectrum(shownPixels, how, removerf).columns;
    }
    // Slot 0 is the x column, and frame k goes to slot k + 1. The vector has its full size before
    // the threads start, so each writes its own slot without a lock and nothing is reallocated.
    std::vector<Column> out(regions.size() + 1);
    // One spectrum per frame, spread over the cores; each reads its frame's buffer in place.
    tvn::parallelFor(regions.size(), 8, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const NdArray &px = regions[k]->data();
            std::vector<double> v;
            if (full) {
                // All rows are reduced to one value per column, so `v` has `cols` entries, as the
                // background loop below expects.
                v = reduceRows(px, {{0, rows}, {0, cols}}, how);
                if (removerf) {
                    const PixelBlock rf = coveredBlock(imv->rfroi->boundingBox(), rows, cols);
                    const std::vector<double> bg = imv->backgrounddata(&px, how == Reduce::Sum ? "sum" : "mean");
                    for (long long c = 0; c < cols; ++c) {
                        // The background starts at the reference block's first column, so the
                        // index is shifted: with a block starting at column 10, column 12 uses
                        // bg[2]. Columns outside the block have no background and become NaN
                        // rather than staying uncorrected.
                        const long long i = c - rf.cols.first;
                        v[std::size_t(c)] =
                            i >= 0 && std::size_t(i) < bg.size() ? v[std::size_t(c)] - bg[std::size_t(i)] : NAN;
                    }
                }
            } else {
                v = imv->spectrum(px, how, removerf).values;
            }
            // Brings each spectrum to the length of the x column, padding with NaN; a shorter one
            // would be read past its end when the cells are filled.
            v.resize(columns.size(), NAN);
            out[k + 1].values = std::move(v);
        }
    });

    // A region whose wavelengths cannot be read yields an empty list, which makes the x column
    // fall back to pixel numbers.
    const std::vector<double> wavelength = [&] {
        try {
            return shown->wavelength();
        } catch (const Error &) {
            return std::vector<double>{};
        }
    }();
    // Pixel numbers cannot be converted, so without wavelengths only unit 0 is accepted.
    if (wavelength.empty() && unitIndex != 0)
        throw ValueError(ctr("The region has no wavelengths to convert."));
    out[0].name = wavelength.empty() ? QStringLiteral("pixel") : unitText;
    for (const long long c : columns) {
        const std::size_t i = std::size_t(c);
        // A column beyond the end of a shorter axis gets NaN: with 1000 wavelengths, column 1000
        // has none.
        double x = wavelength.empty() ? double(c) : i < wavelength.size() ? wavelength[i] : NAN;
        if (unitIndex == 1)
            x = io::rel_wavenumber(x, laser);
        else if (unitIndex == 2)
            x = 1e7 / x;  // nm to cm^-1
        // For unit 2, 500 nm becomes 1e7 / 500 = 20000 cm^-1.
        out[0].values.push_back(x);
    }
    for (std::size_t k = 0; k < std::size_t(names.size()); ++k)
        out[k + 1].name = names[qsizetype(k)];

    const qsizetype nrows = qsizetype(columns.size()), ncols = qsizetype(out.size());
    // Cells are stored row by row: with 3 columns, row 2 of column 1 lands at 2 * 3 + 1 = 7.
    std::vector<double> cells(std::size_t(nrows * ncols));
    for (qsizetype r = 0; r < nrows; ++r)
        for (qsizetype c = 0; c < ncols; ++c)
            cells[std::size_t(r * ncols + c)] = out[std::size_t(c)].values[std::size_t(r)];
    // Four header rows, one entry per column in each: the name, the X or Y role, an empty text and
    // the value type.
    QVariantList header[4];
    for (qsizetype c = 0; c < ncols; ++c) {
        header[0] << out[std::size_t(c)].name;
        header[1] << (c == 0 ? QStringLiteral("X") : QStringLiteral("Y"));
        header[2] << QString();
        header[3] << QStringLiteral("float64");
    }
    auto sheet =
        std::make_shared<Sheetgrid>(SheetData::fromArray(nrows, ncols, cells),
                                    HeaderData(QList<QVariantList>{header[0], header[1], header[2], header[3]}));
    sheet->setAttrinfo(Dict{{"model", "customized"},
                            {"filename", model->fileinfo().value(QStringLiteral("filename"))},
                            {"comments", QStringLiteral("%1 %2").arg(regionName, how == Reduce::Sum ? "sum" : "mean")},
                            {"range", qlonglong(0)}});
    auto workbook = std::make_shared<TvnTbModel>();
    workbook->addsheet(QStringLiteral("Spectrum"), sheet);
    return workbook;
}

// The choices come from `askExtraction` when it is set, otherwise from the dialog. A cancelled
// question ends here with the status text untouched.
void Camerawindow::getroidata()
{
    std::optional<Dict> choices;
    if (askExtraction) {
        choices = askExtraction(this);
    } else {
        // One dialog per window, so a second run starts from the first run's choices.
        auto *dialog = findChild<CrossSectionTool *>();
        // The window is the dialog's parent, which lets findChild meet it on the next run and
        // deletes it with the window.
        if (!dialog)
            dialog = new CrossSectionTool(this);
        choices = dialog->getValue();
    }
    if (!choices)
        return;
    std::shared_ptr<TvnTbModel> workbook;
    try {
        workbook = extract(*choices);
    } catch (const Error &e) {
        showStatus(e.message());  // the choices are refused, nothing is handed on
        return;
    }
    if (transdatasignal)
        transdatasignal(info, workbook);
    showStatus(ctr("The spectrum was handed to the project's tables."));
}

}  // namespace tvn::camera
