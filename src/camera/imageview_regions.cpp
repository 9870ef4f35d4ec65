// The regions over the image, the live spectrum under them and what they hand out.
#include <algorithm>
#include <cmath>

#include <QCoreApplication>

#include "base/errors.h"
#include "camera/imageview.h"

namespace tvn::camera {

namespace {

// These texts must equal the object names given to the two radio buttons, because changeroitype
// stores such a name in roitype and the methods below compare it with these.
const QString kRect = QStringLiteral("rectROI");
const QString kLine = QStringLiteral("lineROI");

ValueError notSupported()
{
    return ValueError(QStringLiteral("Not supported ROI"));
}

// Returns rows first, then columns, the order that roi->dim is compared in. Anything but a 2-D
// array counts as 0 by 0.
std::pair<long long, long long> dimOf(const TvnROI &roi)
{
    const NdArray &a = roi.data();
    if (a.ndim() != 2)
        return {0, 0};
    return {(long long)a.shape()[0], (long long)a.shape()[1]};
}

// The band height of a frame: ten rows, or all of a smaller frame.
double bandHeight(long long rows)
{
    return rows > 10 ? 10.0 : double(rows);
}

void require2d(const NdArray &a)
{
    if (a.ndim() != 2)
        throw ValueError(QStringLiteral("a camera region needs a 2-D pixel array"));
}

// The offset is added here because updaterfroi shifts the reference region outside its state;
// without it a line reference would sample the very pixels of the main region.
BandSamples bandOf(const RoiItem &shape, const NdArray &a)
{
    const RoiState s = shape.state();
    return sampleBand(a, s.pos + shape.offset(), s.size.width(), s.size.height(), s.angle);
}

}  // namespace

void Imageview::changeroitype(const QString &name)
{
    // Both radio buttons report a switch. The one going off reports first, with the name that is
    // still current, and is ignored here.
    if (name == roitype)
        return;
    roitype = name;
    if (!m_data)
        return;  // the first frame makes the region in this shape
    if (roi)
        imageplot->removeItem(roi);
    // Each pointer is cleared as soon as its item is removed, because the plot deletes removed
    // items and the methods called below test these pointers.
    roi = nullptr;
    if (rfroi)
        imageplot->removeItem(rfroi);
    rfroi = nullptr;
    addroi(roitype);
    if (cbt_rfroi->isChecked())
        addrfROI();
    updateroi();
}

void Imageview::addroi(const QString &type)
{
    // Checked before anything changes, so an unknown shape leaves roitype and roi as they were.
    if (type != kRect && type != kLine)
        throw notSupported();
    if (!m_data)
        return;
    const QPen pen(QColor(QStringLiteral("orange")), 2);
    roitype = type;
    const auto [rows, cols] = dimOf(*m_data);
    const double h = bandHeight(rows);
    // Both shapes start as the same full-width band at the top. For 256 rows the height is 10: the
    // rectangle starts at y = 0, while the line runs along the band's middle at y = 5. An existing
    // region is not removed here; the callers do that first.
    if (type == kRect)
        roi = new QuadROI(imageplot, QPointF(0, 0), QSizeF(double(cols), h), false, false, kRect, pen);
    else
        roi = new LineROI(imageplot, QPointF(0, h / 2), QPointF(double(cols), h / 2), h, kLine, pen);
    // Only the main region triggers a recalculation. The reference gets no such connection, since
    // updatePlot moves it itself through updaterfroi.
    connect(roi, &RoiItem::regionChanged, this, [this] { updatePlot(); });
}

void Imageview::addrfROI()
{
    if (!cbt_rfroi->isChecked()) {
        if (rfroi)
            imageplot->removeItem(rfroi);
        rfroi = nullptr;
        rfoffset->setEnabled(false);
        // the curve follows the box at once; otherwise it shows a subtraction the box no longer asks for
        updatePlot();
        imageplot->replot(QCustomPlot::rpQueuedReplot);
        return;
    }
    // Enabled even before the first frame, so the offset can be chosen early; updateroi creates
    // the region later if the box is still ticked.
    rfoffset->setEnabled(true);
    if (!m_data)
        return;  // made with the first frame
    if (rfroi)
        imageplot->removeItem(rfroi);
    // The reference starts at the bottom edge: with 256 rows the rectangle begins at y = 246 and
    // the line lies at y = 251. When a main region exists, updaterfroi replaces this position at
    // once by that region's state plus the offset.
    const auto [rows, cols] = dimOf(*m_data);
    const double h = bandHeight(rows);
    const QPen pen(QColor(QStringLiteral("red")), 1);
    if (roitype == kRect)
        rfroi = new QuadROI(imageplot, QPointF(0, double(rows) - h), QSizeF(double(cols), h), false, false,
                            QStringLiteral("rf"), pen);
    else if (roitype == kLine)
        rfroi = new LineROI(imageplot, QPointF(0, double(rows) - h / 2), QPointF(double(cols), double(rows) - h / 2), h,
                            QStringLiteral("rf"), pen);
    else
        throw notSupported();
    rfroi->maxBounds = rfroi->viewbound = QRectF(0, 0, double(cols), double(rows));
    updaterfroi();
    updatePlot();  // at once, as when the box is cleared
    imageplot->replot(QCustomPlot::rpQueuedReplot);
}

void Imageview::updaterfroi()
{
    if (!rfroi || !roi)
        return;
    // The reference follows the main region, shifted where it is drawn, not in its state.
    rfroi->setState(roi->state(), false);
    // The shift is vertical only, so the reference keeps the x position of the main region. The
    // subtraction in spectrum relies on this, as it pairs values by index.
    rfroi->setOffset(QPointF(0, rfoffset->value()));
}

void Imageview::updateroi()
{
    if (!m_data)
        return;
    const auto d = dimOf(*m_data);
    // Three cases: no region yet, so it is made along with a reference if the box was ticked
    // early; a frame of another size, so both are rebuilt at the default place; or the same size,
    // so the region stays where the user put it.
    if (!roi) {
        addroi(roitype);
        if (cbt_rfroi->isChecked() && !rfroi)
            addrfROI();
    } else if (roi->dim != d) {
        imageplot->removeItem(roi);
        roi = nullptr;
        addroi(roitype);
        if (cbt_rfroi->isChecked()) {
            if (rfroi)
                imageplot->removeItem(rfroi);
            rfroi = nullptr;
            addrfROI();
        }
    }
    if (!roi)
        return;
    // Recorded here and not in addroi, so the next frame can be compared with the size this region
    // was made for.
    roi->dim = d;
    const QRectF image(0, 0, double(d.second), double(d.first));
    roi->maxBounds = roi->viewbound = image;
    if (rfroi)
        rfroi->maxBounds = rfroi->viewbound = image;
    updatePlot();
}

// Returns one value per covered column, reduced like the main spectrum. No value means there is
// nothing to subtract, which callers must tell apart from a background of zeros.
std::optional<std::vector<double>> Imageview::background(const NdArray &data, Reduce how)
{
    require2d(data);
    if (!rfroi)
        return std::nullopt;
    const long long rows = data.shape()[0], cols = data.shape()[1];
    const PixelBlock block = coveredBlock(rfroi->boundingBox(), rows, cols);
    if (roitype == kRect) {
        // Must come before reduceRows, which returns NaN for a mean over no rows and 0 for a sum.
        if (block.rows.empty() || block.cols.empty())
            return std::nullopt;
        return reduceRows(data, block, how);
    }
    if (roitype == kLine) {
        BandSamples band = bandOf(*rfroi, data);
        if (band.along > block.cols.size())
            band.along = int(block.cols.size());  // the first samples along it, one per column
        // Samples are stored step by step along the band, so cutting the tail drops whole steps
        // and leaves the remaining ones intact.
        band.values.resize(std::size_t(band.along) * std::size_t(band.across));
        std::vector<double> out = reduceAcross(band, how);
        // All samples of a band outside the image are NaN. The test also holds for an empty
        // result, so that counts as no background too.
        if (std::all_of(out.begin(), out.end(), [](double v) { return std::isnan(v); }))
            return std::nullopt;
        return out;
    }
    throw notSupported();
}

std::vector<double> Imageview::backgrounddata(const NdArray *data, const QString &method)
{
    if (roitype != kRect && roitype != kLine)
        throw notSupported();
    if (!m_data)
        throw ValueError(QStringLiteral("no region is shown"));
    if (!rfroi)
        throw ValueError(QStringLiteral("no reference region is drawn"));
    const NdArray &a = data ? *data : m_data->data();
    // A reference region wholly outside the image gives an empty vector here, not an error; a
    // missing one has already thrown above.
    return background(a, reduceFromText(method)).value_or(std::vector<double>{});
}

Imageview::Spectrum Imageview::spectrum(const NdArray &pixels, Reduce how, bool removeBackground)
{
    Spectrum s;
    if (!roi)
        return s;
    require2d(pixels);
    const long long rows = pixels.shape()[0], cols = pixels.shape()[1];
    const PixelBlock block = coveredBlock(roi->boundingBox(), rows, cols);
    for (long long c = block.cols.first; c < block.cols.stop; ++c)
        s.columns.push_back(c);
    if (roitype == kRect) {
        s.values = reduceRows(pixels, block, how);
    } else if (roitype == kLine) {
        s.values = reduceAcross(bandOf(*roi, pixels), how);
    } else {
        throw notSupported();
    }
    // The band's steps and the covered columns differ in number on a sloping band.
    const std::size_t n = std::min(s.columns.size(), s.values.size());
    s.columns.resize(n);
    s.values.resize(n);
    if (removeBackground && rfroi) {
        // a reference region outside the image subtracts nothing: an average over no pixels makes the curve NaN
        if (const auto bg = background(pixels, how)) {
            // Value i of the reference is taken from value i of the curve, whatever the column
            // numbers. If the reference is shorter, the curve is cut to its length, so no value is
            // left without its background removed.
            const std::size_t m = std::min(n, bg->size());
            s.columns.resize(m);
            s.values.resize(m);
            for (std::size_t i = 0; i < m; ++i)
                s.values[i] -= (*bg)[i];
            s.backgroundRemoved = true;
        }
    }
    return s;
}

void Imageview::updatePlot()
{
    if (!roi || !m_data)
        return;
    // The reference must catch up first, otherwise the subtraction would use its place from before
    // the drag or the offset change.
    updaterfroi();
    const Spectrum s = spectrum(m_data->data(), Reduce::Mean, rfroi != nullptr);
    QString notice;
    if (rfroi && !s.backgroundRemoved)
        notice = QCoreApplication::translate("Imageview",
                                             "The reference region lies outside the image: nothing is subtracted.");
    // Checked last so that it replaces the message about the reference: without covered pixels
    // there is no curve to subtract from.
    if (s.columns.empty())
        notice = QCoreApplication::translate("Imageview", "The region covers no pixels.");
    setNotice(notice);
    m_curveX.assign(s.columns.begin(), s.columns.end());
    m_curveY = s.values;
    // The final true tells the graph that the keys are already sorted, which holds because the
    // columns are pushed in rising order.
    lineDataitem->setData(QVector<double>(m_curveX.begin(), m_curveX.end()),
                          QVector<double>(m_curveY.begin(), m_curveY.end()), true);
    if (!m_curveX.empty()) {
        vertical_line->setBounds(m_curveX.front(), m_curveX.back());
        // Only the values are fitted: x stays linked to the image, which must not jump while the
        // region is dragged.
        lineDataitem->rescaleValueAxis(false, false);
    }
    curvechart->replot(QCustomPlot::rpQueuedReplot);
    // The regions may have moved from code (a frame, an offset, a reference following): their
    // layer alone is redrawn, never the image.
    imageplot->itemLayer()->replot();
}

RegionPair Imageview::regionOver(const NdArray &data)
{
    if (roitype != kRect && roitype != kLine)
        throw notSupported();
    if (!m_data || !roi)
        throw ValueError(QStringLiteral("no region is drawn"));
    require2d(data);
    const long long rows = data.shape()[0], cols = data.shape()[1];
    const PixelBlock block = coveredBlock(roi->boundingBox(), rows, cols);
    RegionPair out;
    // A column beyond the wavelength list gets NaN, so x always has one entry per covered column.
    for (long long c = block.cols.first; c < block.cols.stop; ++c)
        out.x.push_back(std::size_t(c) < m_wavelength.size() ? m_wavelength[std::size_t(c)] : NAN);
    if (roitype == kRect) {
        out.rows = std::size_t(block.rows.size());
        out.cols = std::size_t(block.cols.size());
        out.values = blockValues(data, block);
        return out;
    }
    const BandSamples band = bandOf(*roi, data);
    const int along = std::min(band.along, int(out.x.size()));
    out.x.resize(std::size_t(along));
    out.rows = std::size_t(band.across);
    out.cols = std::size_t(along);
    out.values.resize(std::size_t(band.across) * std::size_t(along));
    // Turns the samples from step-by-step order into rows across the band, the layout that the
    // rectangle case returns. With 3 steps and 2 across, sample i = 2, j = 0 moves from index 4 to
    // index 2.
    for (int i = 0; i < along; ++i)
        for (int j = 0; j < band.across; ++j)
            out.values[std::size_t(j) * std::size_t(along) + std::size_t(i)] =
                band.values[std::size_t(i) * std::size_t(band.across) + std::size_t(j)];
    return out;
}

RegionPair Imageview::getroidata()
{
    if (!m_data)
        throw ValueError(QStringLiteral("no region is shown"));
    return regionOver(m_data->data());
}

RegionPair Imageview::getArrayRegion(const NdArray &data)
{
    // The pixels may come from another frame, but the region and the wavelengths are still those
    // on view, so this throws while no region is drawn.
    return regionOver(data);
}

}  // namespace tvn::camera
