#include "plot/image.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/rcparams.h"

namespace tvn::plot {

AxesImage::AxesImage(ColormapPtr cmap, NormalizePtr norm, const QString &origin, const QString &interpolation)
    : m_origin(origin), m_interpolation(interpolation), m_cmap(cmap ? std::move(cmap) : getCmap()),
      m_norm(norm ? std::move(norm) : std::make_shared<Normalize>())
{
    if (origin != QLatin1String("upper") && origin != QLatin1String("lower"))
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for origin; supported values are 'upper', 'lower'").arg(origin));
    m_zorder = 0;
}

void AxesImage::setData(std::vector<double> values, int rows, int cols)
{
    if (rows < 0 || cols < 0 || std::size_t(rows) * std::size_t(cols) != values.size())
        throw ValueError(QStringLiteral("cannot reshape array of size %1 into shape (%2,%3)")
                             .arg(values.size())
                             .arg(rows)
                             .arg(cols));
    m_data = std::move(values);
    m_rows = rows;
    m_cols = cols;
    m_norm->autoscaleNone(m_data.data(), m_data.size());
    markStale();
}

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
    for (double v : e)
        if (!std::isfinite(v))
            throw ValueError(QStringLiteral("extent must be finite"));
    m_dataExtent = e;
    markStale();
    if (!m_axes)
        return;
    m_axes->updateDatalim({e[0], e[1]}, {e[2], e[3]});
    // the limits follow the extent (in its order) where the axes autoscales, which it goes on doing
    if (m_axes->autoscaleXOn())
        m_axes->setXlimKeepAutoscale(e[0], e[1]);
    if (m_axes->autoscaleYOn())
        m_axes->setYlimKeepAutoscale(e[2], e[3]);
}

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
    m_interpolation = name.isEmpty() ? rc().value("image.interpolation").toString() : name;
    markStale();
}

void AxesImage::setCmap(ColormapPtr c)
{
    m_cmap = c ? std::move(c) : getCmap();
    markStale();
}

void AxesImage::setCmap(const QString &name)
{
    m_cmap = getCmap(name);
    markStale();
}

void AxesImage::setNorm(NormalizePtr n)
{
    m_norm = n ? std::move(n) : std::make_shared<Normalize>();
    m_norm->autoscaleNone(m_data.data(), m_data.size());
    markStale();
}

void AxesImage::setClim(std::optional<double> vmin, std::optional<double> vmax)
{
    const double lo = vmin ? *vmin : m_norm->vmin().value_or(-std::numeric_limits<double>::infinity());
    const double hi = vmax ? *vmax : m_norm->vmax().value_or(std::numeric_limits<double>::infinity());
    if (lo > hi)
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    if (vmin)
        m_norm->setVmin(vmin);
    if (vmax)
        m_norm->setVmax(vmax);
    markStale();
}

QImage AxesImage::resample(const std::vector<int> &colIndex, const std::vector<int> &rowIndex) const
{
    const int w = int(colIndex.size()), h = int(rowIndex.size());
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    if (out.isNull())
        throw ValueError(QStringLiteral("the image of %1 x %2 pixels is too large to draw").arg(w).arg(h));
    const std::vector<QRgb> table = m_cmap->premultipliedTable(m_alpha);
    const int N = m_cmap->N();
    const QRgb bad = table[std::size_t(N + 2)];
    const bool scaled = m_norm->scaled();
    const double lo = scaled ? *m_norm->vmin() : 0, hi = scaled ? *m_norm->vmax() : 1;
    if (scaled && lo > hi)
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
    const double span = hi - lo;
    const bool clip = m_norm->clip();
    const Colormap &cmap = *m_cmap;
    for (int j = 0; j < h; ++j) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        const int r = rowIndex[std::size_t(j)];
        if (r < 0) {
            std::fill(line, line + w, QRgb(0));
            continue;
        }
        const double *src = m_data.data() + std::size_t(r) * std::size_t(m_cols);
        for (int i = 0; i < w; ++i) {
            const int c = colIndex[std::size_t(i)];
            if (c < 0) {
                line[i] = 0;
                continue;
            }
            double v = src[c];
            if (!std::isfinite(v) || !scaled) {
                line[i] = bad;
                continue;
            }
            if (clip)
                v = std::clamp(v, lo, hi);
            const double x = span == 0 ? 0.0 : (v - lo) / span;
            line[i] = table[std::size_t(cmap.index(x))];
        }
    }
    return out;
}

QImage AxesImage::toQImage() const
{
    std::vector<int> cols(static_cast<std::size_t>(m_cols)), rows(static_cast<std::size_t>(m_rows));
    for (int i = 0; i < m_cols; ++i)
        cols[std::size_t(i)] = i;
    for (int j = 0; j < m_rows; ++j)
        rows[std::size_t(j)] = j;
    return resample(cols, rows);
}

void AxesImage::draw(Renderer &r)
{
    m_extent = Bbox::null();
    if (!m_visible || !m_axes || m_rows == 0 || m_cols == 0)
        return;
    const auto [left, right, bottom, top] = extent();
    const TransformPtr t = transform();
    const QPointF p0 = t->map({left, bottom}), p1 = t->map({right, top});
    const Bbox shown{std::min(p0.x(), p1.x()), std::min(p0.y(), p1.y()), std::max(p0.x(), p1.x()),
                     std::max(p0.y(), p1.y())};
    if (!(shown.width() > 0 && shown.height() > 0))
        return;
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
    const double X0 = std::floor(area.x0 * mag), X1 = std::ceil(area.x1 * mag);
    const double Y0 = std::floor((H - area.y1) * mag), Y1 = std::ceil((H - area.y0) * mag);
    const double w = X1 - X0, h = Y1 - Y0;
    if (w * h > 2.5e8)
        throw ValueError(QStringLiteral("the image of %1 x %2 pixels is too large to draw").arg(w).arg(h));
    // Nearest value per output column and row: the display-to-data map is separable, so one
    // table per direction does (non-linear scales included).
    const TransformPtr inv = t->inverted();
    const double xmid = (shown.x0 + shown.x1) / 2, ymid = (shown.y0 + shown.y1) / 2;
    auto cell = [](double u, int n) {
        if (!(u >= 0) || !(u < 1))
            return -1;
        return std::min(n - 1, int(u * n));
    };
    std::vector<int> colIndex(static_cast<std::size_t>(w)), rowIndex(static_cast<std::size_t>(h));
    for (std::size_t i = 0; i < colIndex.size(); ++i) {
        const double xd = inv->map({(X0 + double(i) + 0.5) / mag, ymid}).x();
        colIndex[i] = cell((xd - left) / (right - left), m_cols);
    }
    const bool upper = m_origin == QLatin1String("upper");
    for (std::size_t j = 0; j < rowIndex.size(); ++j) {
        const double yd = inv->map({xmid, H - (Y0 + double(j) + 0.5) / mag}).y();
        rowIndex[j] = cell(upper ? (yd - top) / (bottom - top) : (yd - bottom) / (top - bottom), m_rows);
    }
    const QImage img = resample(colIndex, rowIndex);
    GraphicsContext gc;
    if (m_clipOn)
        gc.clip = m_axes->windowBox();
    r.drawImage({X0 / mag, H - Y1 / mag, X1 / mag, H - Y0 / mag}, img, gc);
}

bool AxesImage::contains(double x, double y, double) const
{
    return !m_extent.isNull() && m_extent.contains(x, y);
}

const PropertyTable &AxesImage::propertyTable()
{
    static const PropertyTable table(
        &Artist::propertyTable(),
        {
            prop<AxesImage>(
                "clim", {},
                [](const AxesImage &im) {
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
                    im.setExtent({e[0], e[1], e[2], e[3]});
                }),
            prop<AxesImage>(
                "interpolation", {}, [](const AxesImage &im) { return QVariant(im.interpolation()); },
                [](AxesImage &im, const QVariant &v) { im.setInterpolation(isNone(v) ? QString() : readText(v)); }),
        });
    return table;
}

}  // namespace tvn::plot
