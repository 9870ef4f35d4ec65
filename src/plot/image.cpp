/*
 * Turns a row-major array of numbers into a coloured picture and places it on the axes. Drawing
 * maps the extent to device coordinates, trims it to what is visible, then works backwards from
 * each output column and row to a position in the array. Those positions go to the nearest-cell or
 * the bilinear resampler, which share the value-to-colour step and fill rows in parallel. The norm
 * and colour map are shared state that must be set up before the rows start. Hit testing relies on
 * the box that the last draw left behind.
 */
#include "plot/image.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/axes.h"
#include "plot/rcparams.h"

namespace tvn::plot {

AxesImage::AxesImage(ColormapPtr cmap, NormalizePtr norm, const QString &origin, const QString &interpolation)
    : ScalarMappable(std::move(norm), std::move(cmap)), m_origin(origin), m_interpolation(interpolation)
{
    // An empty origin is rejected too, so a caller that wants the configured default has to
    // resolve it before constructing the image.
    if (origin != QLatin1String("upper") && origin != QLatin1String("lower"))
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for origin; supported values are 'upper', 'lower'").arg(origin));
    m_zorder = 0;
}

void AxesImage::setData(std::vector<double> values, int rows, int cols)
{
    // The sign test comes first because a negative count cast to size_t would wrap to a huge
    // number. Nothing is stored until the sizes agree, so a failed call leaves the previous array
    // in place.
    if (rows < 0 || cols < 0 || std::size_t(rows) * std::size_t(cols) != values.size())
        throw ValueError(QStringLiteral("cannot reshape array of size %1 into shape (%2,%3)")
                             .arg(values.size())
                             .arg(rows)
                             .arg(cols));
    m_rows = rows;
    m_cols = cols;
    m_array = std::move(values);
    m_hasArray = true;
    // Reads m_array rather than the parameter, which has just been moved from. Only limits the
    // norm does not have yet are filled in, so a second data set keeps the limits found from the
    // first.
    m_norm->autoscaleNone(m_array.data(), m_array.size());
    changed();
}

// Without an explicit extent each cell is one unit wide and centred on its index. For 2 rows and 3
// columns, "upper" gives (-0.5, 2.5, 1.5, -0.5) and "lower" gives (-0.5, 2.5, -0.5, 1.5). Bottom
// is greater than top in the first case, so callers must not assume that the pairs increase.
std::array<double, 4> AxesImage::extent() const
{
    if (m_dataExtent)
        return *m_dataExtent;
    const double c = m_cols - 0.5, r = m_rows - 0.5;
    if (m_origin == QLatin1String("upper"))
        return {-0.5, c, r, -0.5};
    return {-0.5, c, -0.5, r};
}

void AxesImage::setExtent(const std::array<double, 4> &e)
{
    // All four numbers are checked before any is stored, so a bad extent changes neither the image
    // nor the axes.
    for (double v : e)
        if (!std::isfinite(v))
            throw ValueError(QStringLiteral("extent must be finite"));
    m_dataExtent = e;
    markStale();
    // An image that is not on an axes only remembers the extent; there are no limits to update
    // yet.
    if (!m_axes)
        return;
    // The arguments are the x pair and the y pair, not two corner points.
    m_axes->updateDatalim({e[0], e[1]}, {e[2], e[3]});
    // the limits follow the extent (in its order) where the axes autoscales, which it goes on doing
    if (m_axes->autoscaleXOn())
        m_axes->setXlimKeepAutoscale(e[0], e[1]);
    if (m_axes->autoscaleYOn())
        m_axes->setYlimKeepAutoscale(e[2], e[3]);
}

// Keeps the order of the extent, so the first edge can be the larger one when the image is
// mirrored.
std::array<double, 2> AxesImage::stickyX() const
{
    const auto e = extent();
    return {e[0], e[1]};
}

std::array<double, 2> AxesImage::stickyY() const
{
    const auto e = extent();
    return {e[2], e[3]};
}

void AxesImage::setInterpolation(const QString &name)
{
    // The configured default is read at the time of the call, so a later change of the setting
    // does not affect this image.
    m_interpolation = name.isEmpty() ? rc().value("image.interpolation").toString() : name;
    markStale();
}

// Checks the pair that would result, not just the arguments: with a norm at (0, 3), setting only
// vmin to 5 compares 5 with 3 and throws before the norm is touched. An end that is missing both
// here and in the norm counts as infinite and so cannot fail the test.
void AxesImage::setClim(std::optional<double> vmin, std::optional<double> vmax)
{
    const double lo = vmin ? *vmin : m_norm->vmin().value_or(-std::numeric_limits<double>::infinity());
    const double hi = vmax ? *vmax : m_norm->vmax().value_or(std::numeric_limits<double>::infinity());
    if (lo > hi)
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    ScalarMappable::setClim(vmin, vmax);
}

namespace {

// The colour-table entry of one value: a linear norm inline, any other through its map.
struct ValueToEntry {
    // References only: the norm and the map must outlive this object, which is built for one
    // resampling and copies the limits once instead of asking for them per value.
    const Normalize &norm;
    const Colormap &cmap;
    bool linear, indices;
    double lo, span;
    bool clip;
    double hi;
    // The exact type is compared because a class derived from Normalize may map differently and
    // must go through its own map(). The fallbacks 0 and 1 keep the members defined for a norm
    // without limits.
    ValueToEntry(const Normalize &n, const Colormap &c)
        : norm(n), cmap(c), linear(typeid(n) == typeid(Normalize)), indices(n.mapsToIndices()),
          lo(n.scaled() ? *n.vmin() : 0), span(n.scaled() ? *n.vmax() - *n.vmin() : 1), clip(n.clip()),
          hi(n.scaled() ? *n.vmax() : 1)
    {
    }
    int operator()(double v) const
    {
        // NaN and infinities go straight to the bad-colour entry, N + 2, before any arithmetic or
        // conversion to an index.
        if (!std::isfinite(v))
            return cmap.N() + 2;
        if (linear) {
            // std::clamp needs lo <= hi; both resamplers reject reversed limits before they build
            // this object.
            if (clip)
                v = std::clamp(v, lo, hi);
            // With limits 2 and 6 the value 3 gives 0.25. Equal limits would divide by zero, so
            // every finite value then takes position 0.
            return cmap.index(span == 0 ? 0.0 : (v - lo) / span);
        }
        const double t = norm.map(v);
        // Such a norm yields a table entry already, not a fraction of the colour range, so it must
        // not be scaled by the map again.
        return indices ? cmap.indexOfEntry(t) : cmap.index(t);
    }
};

// Rows of an output image in parallel pieces.
template <class F> void forRows(int h, int w, F &&row)
{
    // Aims at about 65536 pixels per piece: 65 rows at a width of 1000, and a single row once the
    // width exceeds 65536. The callback runs concurrently for different rows, so it may write only
    // to its own row.
    const std::size_t grain = std::max<std::size_t>(1, std::size_t(65536 / std::max(1, w)));
    parallelFor(std::size_t(h), grain, [&](std::size_t j0, std::size_t j1) {
        for (std::size_t j = j0; j < j1; ++j)
            row(int(j));
    });
}

}  // namespace

QImage AxesImage::resample(const std::vector<int> &colIndex, const std::vector<int> &rowIndex) const
{
    const int w = int(colIndex.size()), h = int(rowIndex.size());
    // The pixel format has to match the premultiplied table, whose entries are copied into the
    // scan lines unchanged.
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ValueError(QStringLiteral("the image of %1 x %2 pixels is too large to draw").arg(w).arg(h));
    const std::vector<QRgb> table = m_cmap->premultipliedTable(m_alpha);
    const QRgb bad = table[std::size_t(m_cmap->N() + 2)];
    // A norm with neither limits nor direct indices cannot place a value, so every covered pixel
    // gets the bad colour while pixels outside the image stay transparent.
    const bool scaled = m_norm->scaled() || m_norm->mapsToIndices();
    if (m_norm->scaled() && *m_norm->vmin() > *m_norm->vmax())
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    if (scaled && !m_norm->mapsToIndices())
        m_norm->map(*m_norm->vmin());  // the norm's own checks (log limits, centre order) fail here, once
    const ValueToEntry entry(*m_norm, *m_cmap);
    forRows(h, w, [&](int j) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        const int r = rowIndex[std::size_t(j)];
        if (r < 0) {
            std::fill(line, line + w, QRgb(0));
            return;
        }
        const double *src = m_array.data() + std::size_t(r) * std::size_t(m_cols);
        for (int i = 0; i < w; ++i) {
            const int c = colIndex[std::size_t(i)];
            if (c < 0)
                line[i] = 0;
            else
                line[i] = scaled ? table[std::size_t(entry(src[c]))] : bad;
        }
    });
    return out;
}

QImage AxesImage::resampleBilinear(const std::vector<double> &colPos, const std::vector<double> &rowPos) const
{
    const int w = int(colPos.size()), h = int(rowPos.size());
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ValueError(QStringLiteral("the image of %1 x %2 pixels is too large to draw").arg(w).arg(h));
    const std::vector<QRgb> table = m_cmap->premultipliedTable(m_alpha);
    const QRgb bad = table[std::size_t(m_cmap->N() + 2)];
    const bool scaled = m_norm->scaled() || m_norm->mapsToIndices();
    if (m_norm->scaled() && *m_norm->vmin() > *m_norm->vmax())
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    // Runs the norm's own checks once on this thread, before the parallel rows, as in the
    // nearest-cell version.
    if (scaled && !m_norm->mapsToIndices())
        m_norm->map(*m_norm->vmin());
    const ValueToEntry entry(*m_norm, *m_cmap);
    // neighbours and weights per column, clamped at the outer cell centres
    struct Tap {
        int k0 = -1, k1 = -1;
        double f = 0;
    };
    // Cell centres lie at k + 0.5, hence the shift by half a cell. With n = 4, position 1.25 gives
    // u = 0.75: cells 0 and 1, with weight 0.75 on cell 1. Position 3.9 is clamped to u = 3, so
    // both neighbours are cell 3 and the outer half cell keeps a flat colour. A NaN position keeps
    // k0 = -1, meaning outside. n must be at least 1, which draw ensures by returning early for an
    // empty array.
    auto taps = [](const std::vector<double> &pos, int n) {
        std::vector<Tap> t(pos.size());
        for (std::size_t i = 0; i < pos.size(); ++i) {
            const double p = pos[i];
            if (!std::isfinite(p))
                continue;
            const double u = std::clamp(p - 0.5, 0.0, double(n - 1));
            const int k0 = std::min(int(u), n - 1);
            t[i] = {k0, std::min(k0 + 1, n - 1), u - k0};
        }
        return t;
    };
    const std::vector<Tap> ct = taps(colPos, m_cols), rt = taps(rowPos, m_rows);
    forRows(h, w, [&](int j) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        const Tap r = rt[std::size_t(j)];
        if (r.k0 < 0) {
            std::fill(line, line + w, QRgb(0));
            return;
        }
        const double *a = m_array.data() + std::size_t(r.k0) * std::size_t(m_cols);
        const double *b = m_array.data() + std::size_t(r.k1) * std::size_t(m_cols);
        for (int i = 0; i < w; ++i) {
            const Tap c = ct[std::size_t(i)];
            if (c.k0 < 0) {
                line[i] = 0;
                continue;
            }
            if (!scaled) {
                line[i] = bad;
                continue;
            }
            const double v[4] = {a[c.k0], a[c.k1], b[c.k0], b[c.k1]};
            const double wt[4] = {(1 - c.f) * (1 - r.f), c.f * (1 - r.f), (1 - c.f) * r.f, c.f * r.f};
            // Finite and bad neighbours are weighed apart so that one NaN does not spoil the
            // pixel. With weights 0.75 on the value 10 and 0.25 on NaN, wbad is 0.25 and the
            // result is 7.5 / 0.75 = 10; with the weights swapped wbad is 0.75 and the pixel is
            // bad.
            double sum = 0, wsum = 0, wbad = 0;
            for (int k = 0; k < 4; ++k) {
                if (wt[k] == 0)
                    continue;
                if (std::isfinite(v[k])) {
                    sum += wt[k] * v[k];
                    wsum += wt[k];
                } else {
                    wbad += wt[k];
                }
            }
            // a pixel mostly over bad cells is bad; otherwise the finite neighbours share the weight
            line[i] = wbad >= 0.5 || wsum == 0 ? bad : table[std::size_t(entry(sum / wsum))];
        }
    });
    return out;
}

QImage AxesImage::toQImage() const
{
    // Identity indices make each array cell exactly one pixel. Origin and extent play no part
    // here.
    std::vector<int> cols(static_cast<std::size_t>(m_cols)), rows(static_cast<std::size_t>(m_rows));
    for (int i = 0; i < m_cols; ++i)
        cols[std::size_t(i)] = i;
    for (int j = 0; j < m_rows; ++j)
        rows[std::size_t(j)] = j;
    return resample(cols, rows);
}

void AxesImage::draw(Renderer &r)
{
    // Cleared before any early return, so an image that is hidden, empty or off an axes cannot be
    // hit through the box of an earlier draw.
    m_extent = Bbox::null();
    if (!m_visible || !m_axes || m_rows == 0 || m_cols == 0)
        return;
    const auto [left, right, bottom, top] = extent();
    const TransformPtr t = transform();
    const QPointF p0 = t->map({left, bottom}), p1 = t->map({right, top});
    // Reversed axes or a reversed extent can swap the mapped corners, so they are sorted here; the
    // direction is recovered later through the inverse transform.
    const Bbox shown{std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y()), std::max(p0.x(), p1.x()),
                     std::max(p0.y(), p1.y())};
    // Written as a negated test so that NaN sizes are turned away as well as empty ones.
    if (!(shown.width() > 0 && shown.height() > 0))
        return;
    // Stores the box before clipping; the steps below narrow only the local copy.
    m_extent = shown;
    // the part to draw: inside the axes (when clipped) and inside the device
    Bbox area = shown;
    auto intersect = [&area](const Bbox &b) {
        area = {std::max(area.x0, b.xmin()), std::max(area.y0, b.ymin()), std::min(area.x1, b.xmax()),
                std::min(area.y1, b.ymax())};
    };
    if (m_clipOn)
        intersect(m_axes->windowBox());
    intersect({0, 0, r.width(), r.height()});
    if (!(area.x1 > area.x0 && area.y1 > area.y0))
        return;
    // One output pixel per device pixel; vector output gets the resolution of a raster figure.
    const double mag = r.isVector() ? std::max(1.0, rc().number("figure.dpi") / r.dpi()) : 1.0;
    const double H = r.height();
    // Raster output covers whole device pixels; vector output has whole image pixels over the
    // exact area, so none of them lies outside the image (an opaque image needs no mask).
    const bool exact = r.isVector();
    // Rows count down from the top while plot y counts up, so the top edge y1 gives Y0: with
    // height 400, y from 100 to 300 and mag 1, Y0 is 100 and Y1 is 300. For raster output an area
    // from 10.3 to 20.2 grows to 10 to 21, which is 11 columns of step 1.
    const double X0 = exact ? area.x0 * mag : std::floor(area.x0 * mag);
    const double X1 = exact ? area.x1 * mag : std::ceil(area.x1 * mag);
    const double Y0 = exact ? (H - area.y1) * mag : std::floor((H - area.y1) * mag);
    const double Y1 = exact ? (H - area.y0) * mag : std::ceil((H - area.y0) * mag);
    // The small tolerance keeps rounding noise from adding a column: a width of 100.0000001 stays
    // 100. A real fraction still rounds up, so 100.4 becomes 101 columns, each slightly narrower
    // than one unit.
    const double w = exact ? std::max(1.0, std::ceil(X1 - X0 - 1e-6)) : X1 - X0;
    const double h = exact ? std::max(1.0, std::ceil(Y1 - Y0 - 1e-6)) : Y1 - Y0;
    const double stepX = (X1 - X0) / w, stepY = (Y1 - Y0) / h;
    // Tested in floating point before the position tables and the image are allocated.
    if (w * h > 2.5e8)
        throw ValueError(QStringLiteral("the image of %1 x %2 pixels is too large to draw").arg(w).arg(h));
    // Nearest value per output column and row: the display-to-data map is separable, so one
    // table per direction does (non-linear scales included).
    const TransformPtr inv = t->inverted();
    const double xmid = (shown.x0 + shown.x1) / 2, ymid = (shown.y0 + shown.y1) / 2;
    const bool upper = m_origin == QLatin1String("upper");
    // the position of each output column and row in cell units (NaN outside the image)
    std::vector<double> colPos(static_cast<std::size_t>(w)), rowPos(static_cast<std::size_t>(h));
    // Samples at pixel centres. Measuring u from left towards right also handles a reversed
    // extent: with left 10, right 0 and 4 columns, x = 7.5 gives u = 0.25 and position 1. The
    // range test is false for NaN too, so points that the inverse cannot map count as outside.
    for (std::size_t i = 0; i < colPos.size(); ++i) {
        const double xd = inv->map({(X0 + (double(i) + 0.5) * stepX) / mag, ymid}).x();
        const double u = (xd - left) / (right - left);
        colPos[i] = u >= 0 && u < 1 ? u * m_cols : NAN;
    }
    for (std::size_t j = 0; j < rowPos.size(); ++j) {
        const double yd = inv->map({xmid, H - (Y0 + (double(j) + 0.5) * stepY) / mag}).y();
        // Row 0 sits at the top for "upper", so u is measured from there. With 2 rows and the
        // default extent, top is -0.5 and bottom 1.5; y = 1 gives u = 0.75, position 1.5 and so
        // row 1.
        const double u = upper ? (yd - top) / (bottom - top) : (yd - bottom) / (top - bottom);
        rowPos[j] = u >= 0 && u < 1 ? u * m_rows : NAN;
    }
    QImage img;
    if (m_interpolation == QLatin1String("bilinear")) {
        img = resampleBilinear(colPos, rowPos);
    } else {
        // u is below 1, but u * n can still round up to n, so the index is capped at the last
        // cell.
        auto cell = [](double p, int n) { return std::isfinite(p) ? std::min(n - 1, int(p)) : -1; };
        std::vector<int> colIndex(colPos.size()), rowIndex(rowPos.size());
        for (std::size_t i = 0; i < colPos.size(); ++i)
            colIndex[i] = cell(colPos[i], m_cols);
        for (std::size_t j = 0; j < rowPos.size(); ++j)
            rowIndex[j] = cell(rowPos[j], m_rows);
        img = resample(colIndex, rowIndex);
    }
    // A raster image can reach up to a pixel beyond the visible area after rounding outwards, so
    // the clip box is still needed although the area was already intersected with it.
    GraphicsContext gc;
    if (m_clipOn)
        gc.clip = m_axes->windowBox();
    // Divides the magnification out again and flips y back, so the box is in the renderer's own
    // units whatever the image resolution.
    r.drawImage({X0 / mag, H - Y1 / mag, X1 / mag, H - Y0 / mag}, img, gc);
}

// Tests the whole box of the last draw, in device coordinates; transparent and bad pixels count as
// part of the image, and the radius is ignored.
bool AxesImage::contains(double x, double y, double) const
{
    return !m_extent.isNull() && m_extent.contains(x, y);
}

const PropertyTable &AxesImage::propertyTable()
{
    // Built once on first use and chained to the Artist table, so the entries here only add to the
    // inherited properties.
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<AxesImage>(
                "clim", {},
                [](const AxesImage &im) {
                    // An unset limit is reported as an invalid QVariant, which keeps it distinct
                    // from a limit of 0.
                    const auto [lo, hi] = im.clim();
                    return QVariant(QVariantList{lo ? QVariant(*lo) : QVariant(), hi ? QVariant(*hi) : QVariant()});
                },
                [](AxesImage &im, const QVariant &v) {
                    const QVariantList l = v.toList();
                    if (l.size() != 2)
                        throw ValueError(QStringLiteral("clim must be a pair (vmin, vmax)"));
                    im.setClim(readOptionalFloat(l[0]), readOptionalFloat(l[1]));
                }),
            prop<AxesImage>(
                "cmap", {}, [](const AxesImage &im) { return QVariant(im.cmap()->name()); },
                [](AxesImage &im, const QVariant &v) { im.setCmap(readText(v)); }),
            prop<AxesImage>(
                "extent", {},
                [](const AxesImage &im) {
                    const auto e = im.extent();
                    return QVariant(QVariantList{e[0], e[1], e[2], e[3]});
                },
                [](AxesImage &im, const QVariant &v) {
                    const std::vector<double> e = readFloats(v);
                    if (e.size() != 4)
                        throw ValueError(QStringLiteral("extent must be (left, right, bottom, top)"));
                    // Goes through the setter so that the finite check and the update of the axes
                    // limits apply to property changes as well.
                    im.setExtent({e[0], e[1], e[2], e[3]});
                }),
            prop<AxesImage>(
                "interpolation", {}, [](const AxesImage &im) { return QVariant(im.interpolation()); },
                [](AxesImage &im, const QVariant &v) { im.setInterpolation(isNone(v) ? QString() : readText(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
