/*
 * Draws a colour bar beside its parent axes and keeps it in step with the mappable it explains.
 * updateNormal() is the centre: processValues() turns the norm, colour map or contour set into
 * boundaries and cell values, resetScale() fits the long axis to the norm, and the results become
 * inner edges (m_y) and extension lengths (m_extLen). From these the cells, extensions, outline
 * and contour lines are built and handed to artists in the bar's own axes. Placement is a separate
 * path: relayout() splits the parents' common box with colorbarSplit(). The change listener is
 * added by connect(), not by the constructor.
 */
#include "plot/colorbar.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <typeinfo>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/rcparams.h"
#include "plot/scale.h"

namespace tvn::plot {

// The bar's cells between the inner edges along the long axis, and the extension shapes beyond
// them, filled without antialiasing so that neighbours neither overlap nor leave a seam.
class ColorbarSolids : public Artist {
public:
    explicit ColorbarSolids(bool vertical) : m_vertical(vertical) { m_zorder = 1; }
    QString className() const override { return QStringLiteral("QuadMesh"); }
    // Edges are data values along the long axis, one more than the colours. draw() uses as many
    // cells as both lists cover, so 5 edges with 3 colours give 3 cells, and two empty lists give
    // none.
    void setCells(std::vector<double> edges, std::vector<Rgba> colors)
    {
        m_edges = std::move(edges);
        m_colors = std::move(colors);
        markStale();
    }
    // The polygons are in axes coordinates, where the inner bar runs from 0 to 1, unlike the cell
    // edges, which are data values. An extension below the bar therefore has negative coordinates
    // along the long axis.
    void setExtensions(std::vector<std::pair<std::vector<QPointF>, Rgba>> ext)
    {
        m_ext = std::move(ext);
        markStale();
    }
    void draw(Renderer &r) override
    {
        // Reset before the early returns, so a hidden bar or one without cells does not keep the
        // extent of an earlier drawing.
        m_extent = Bbox::null();
        if (!m_visible || !m_axes)
            return;
        std::vector<double> x, y;
        // Polygon i owns the points from starts[i] up to starts[i + 1], so the list has one entry
        // more than there are polygons: two triangles give {0, 3, 6}.
        std::vector<std::size_t> starts{0};
        // extensions lie outside the axes: drawn unclipped, behind the cells
        if (!m_ext.empty()) {
            std::vector<Rgba> colors;
            for (const auto &[poly, c] : m_ext) {
                for (const QPointF &p : poly) {
                    const QPointF d = m_axes->transAxes()->map(p);
                    x.push_back(d.x());
                    y.push_back(d.y());
                }
                starts.push_back(x.size());
                colors.push_back(c);
            }
            fillConvexPolygons(r, Bbox{0, 0, r.width(), r.height()}, x, y, starts, colors);
        }
        // The inner test keeps an empty edge list from wrapping around to a huge unsigned count.
        const std::size_t n = std::min(m_colors.size(), m_edges.size() ? m_edges.size() - 1 : 0);
        if (n == 0)
            return;
        x.clear();
        y.clear();
        starts.assign(1, 0);
        const TransformPtr t = m_axes->transData();
        for (std::size_t k = 0; k < n; ++k) {
            const double a = m_edges[k], b = m_edges[k + 1];
            // Corners are written for a vertical bar, 0 to 1 across and a to b along it; a
            // horizontal bar swaps the coordinates just before mapping. This relies on the short
            // axis having the limits 0 and 1, which the constructor sets.
            const QPointF corners[4] = {{0, a}, {1, a}, {1, b}, {0, b}};
            for (QPointF c : corners) {
                const QPointF d = t->map(m_vertical ? c : QPointF(c.y(), c.x()));
                x.push_back(d.x());
                y.push_back(d.y());
            }
            starts.push_back(x.size());
        }
        // Cut to n so that the colours match the polygons in starts, even when more colours than
        // cells were set.
        std::vector<Rgba> colors(m_colors.begin(), m_colors.begin() + std::ptrdiff_t(n));
        const Bbox wb = m_axes->windowBox();
        m_extent = wb;
        if (r.isVector() && n >= 50) {
            // many cells go into vector output as one image, as the reference rasterises them:
            // hundreds of abutting polygons show seams in viewers that antialias each one
            drawRasterised(r, wb, n);
            return;
        }
        fillConvexPolygons(r, wb, x, y, starts, colors);
    }

private:
    // The bar's box at the figure's dpi, as the reference rasterises it, each pixel the colour of
    // the cell under its centre: an image one pixel across would be smoothed by viewers that
    // interpolate images over the bar's whole width.
    void drawRasterised(Renderer &r, const Bbox &wb, std::size_t n)
    {
        // Image pixels per renderer unit, at least 1. With figure.dpi 100 and a renderer at 72 dpi
        // it is about 1.39, so a bar 200 units long gets 278 pixels along its length.
        const double mag = std::max(1.0, rc().number("figure.dpi") / r.dpi());
        const int len = int(std::ceil((m_vertical ? wb.height() : wb.width()) * mag));
        const int across = std::max(1, int(std::ceil((m_vertical ? wb.width() : wb.height()) * mag)));
        if (len <= 0)
            return;
        // Each pixel centre is taken back to a data value through the inverse transform, so cells
        // have the right lengths on a nonlinear axis too.
        const TransformPtr inv = m_axes->transData()->inverted();
        // An inverted norm gives falling edges. The binary search needs the comparison that
        // matches the order, hence the two branches below.
        const bool rising = m_edges[n] >= m_edges[0];
        QImage img = m_vertical ? QImage(across, len, QImage::Format_ARGB32_Premultiplied)
                                : QImage(len, across, QImage::Format_ARGB32_Premultiplied);
        for (int k = 0; k < len; ++k) {
            // pixel k from the top (vertical) or the left (horizontal)
            const double c = (k + 0.5) / mag;
            const QPointF d = m_vertical ? inv->map({(wb.xmin() + wb.xmax()) / 2, wb.ymax() - c})
                                         : inv->map({wb.xmin() + c, (wb.ymin() + wb.ymax()) / 2});
            const double v = m_vertical ? d.y() : d.x();
            std::size_t cell = 0;
            if (rising)
                cell = std::size_t(std::upper_bound(m_edges.begin(), m_edges.begin() + std::ptrdiff_t(n) + 1, v) -
                                   m_edges.begin());
            else
                cell = std::size_t(std::upper_bound(m_edges.begin(), m_edges.begin() + std::ptrdiff_t(n) + 1, v,
                                                    std::greater<double>()) -
                                   m_edges.begin());
            // The search returns the number of edges at or before v, so the cell is one less. With
            // edges {0, 1, 2}, v = 1 gives 2 and so cell 1; v = 2 gives 3, which is clamped to 2
            // and also ends in cell 1. Clamping also catches centres that rounding puts just
            // outside the bar.
            cell = std::clamp<std::size_t>(cell, 1, n) - 1;
            const Rgba &col = m_colors[cell];
            // The image format stores premultiplied colours and setPixel() writes the value as it
            // is, so translucent cells have to be multiplied by their alpha here.
            const QRgb px = qPremultiply(qRgba(int(std::lround(col.r * 255)), int(std::lround(col.g * 255)),
                                               int(std::lround(col.b * 255)), int(std::lround(col.a * 255))));
            for (int j = 0; j < across; ++j)
                if (m_vertical)
                    img.setPixel(j, k, px);
                else
                    img.setPixel(k, j, px);
        }
        GraphicsContext gc;
        gc.clip = wb;
        r.drawImage(wb, img, gc);
    }

    bool m_vertical;
    std::vector<double> m_edges;
    std::vector<Rgba> m_colors;
    std::vector<std::pair<std::vector<QPointF>, Rgba>> m_ext;
};

namespace {

// numpy.interp: clamped at both ends.
double interp(double x, const std::vector<double> &xp, const std::vector<double> &fp)
{
    // NaN and an empty table give NaN. Otherwise xp must rise and fp must be at least as long as
    // xp.
    if (x != x || xp.empty())
        return std::numeric_limits<double>::quiet_NaN();
    if (x <= xp.front())
        return fp.front();
    if (x >= xp.back())
        return fp.back();
    // The clamps above leave xp.front() < x < xp.back(), so k + 1 is a valid index. For xp {0, 10,
    // 20}, fp {0, 0.5, 1} and x = 15, k is 1 and the result is 0.5 + 5 * 0.5 / 10 = 0.75.
    const auto it = std::upper_bound(xp.begin(), xp.end(), x);
    const std::size_t k = std::size_t(it - xp.begin()) - 1;
    const double d = xp[k + 1] - xp[k];
    return d == 0 ? fp[k] : fp[k] + (x - xp[k]) * (fp[k + 1] - fp[k]) / d;
}

// n values from 0 to 1 with both ends included: 5 gives 0, 0.25, 0.5, 0.75, 1. A single value is
// 0, which avoids dividing by zero.
std::vector<double> evenlySpaced(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = n > 1 ? double(i) / double(n - 1) : 0.0;
    return v;
}

// Null for a mappable that is no contour set; callers use this to choose between levels and a
// norm's own range.
const ContourSet *asContourSet(const ScalarMappable *m)
{
    return dynamic_cast<const ContourSet *>(m);
}

}  // namespace

// Throws ValueError for the first bad option. An empty extend passes, since the constructor then
// asks the contour set or norm, and an unset extendfrac passes because it has a default.
void Colorbar::checkOptions(const ColorbarOptions &o)
{
    if (o.spacing != QLatin1String("uniform") && o.spacing != QLatin1String("proportional"))
        throw ValueError(QStringLiteral("'%1' is not a valid value for spacing; supported values are 'uniform', "
                                        "'proportional'")
                             .arg(o.spacing));
    static const QStringList extends = {"neither", "both", "min", "max"};
    if (!o.extend.isEmpty() && !extends.contains(o.extend))
        throw ValueError(QStringLiteral("'%1' is not a valid value for extend; supported values are 'neither', "
                                        "'both', 'min', 'max'")
                             .arg(o.extend));
    const QVariant &f = o.extendfrac;
    if (!f.isValid() || f.isNull())
        return;
    if (f.typeId() == QMetaType::QString) {
        if (f.toString().toLower() != QLatin1String("auto"))
            throw ValueError(QStringLiteral("'%1' is not a valid value for extendfrac; supported values are 'auto'")
                                 .arg(f.toString().toLower()));
        return;
    }
    // A single number is treated as a list of one. Strings inside a list are refused even when
    // they read as numbers, and d == d refuses NaN.
    const QVariantList l = f.typeId() == QMetaType::QVariantList ? f.toList() : QVariantList{f};
    bool ok = l.size() == 1 || l.size() == 2;
    for (const QVariant &v : l) {
        bool isNum = false;
        const double d = v.toDouble(&isNum);
        ok = ok && isNum && v.typeId() != QMetaType::QString && v.isValid() && !v.isNull() && d == d;
    }
    if (!ok)
        throw ValueError(QStringLiteral("invalid value for extendfrac"));
}

Colorbar::Colorbar(Figure *fig, std::shared_ptr<Axes> cax, std::shared_ptr<ScalarMappable> mappable,
                   std::vector<std::pair<Axes *, Bbox>> parents, const ColorbarOptions &o)
    : m_fig(fig), m_cax(std::move(cax)), m_mappable(std::move(mappable)), m_parents(std::move(parents)),
      m_location(o.location.isEmpty() ? QStringLiteral("right") : o.location), m_aspect(o.aspect),
      m_extendRect(o.extendrect), m_proportional(o.spacing == QLatin1String("proportional")), m_spacing(o.spacing)
{
    // Checked before the axes are touched, so a bad option throws while they are still unchanged.
    checkOptions(o);
    const ContourSet *cs = asContourSet(m_mappable.get());
    m_extend = o.extend;
    if (m_extend.isEmpty()) {
        if (cs)
            m_extend = cs->extend();
        else if (auto bn = std::dynamic_pointer_cast<BoundaryNorm>(m_mappable->norm()))
            m_extend = bn->extend();
        else
            m_extend = QStringLiteral("neither");
    }
    // The only string checkOptions() lets through is "auto", stored as no fraction at all;
    // updateNormal() then takes the lengths from the neighbouring cells.
    if (o.extendfrac.typeId() == QMetaType::QString) {
        m_extendFrac.reset();
    } else if (o.extendfrac.isValid() && !o.extendfrac.isNull()) {
        const QVariantList l =
            o.extendfrac.typeId() == QMetaType::QVariantList ? o.extendfrac.toList() : QVariantList{o.extendfrac};
        // For a list of one number front and back are the same entry, so both ends get that
        // length.
        m_extendFrac = {l.front().toDouble(), l.back().toDouble()};
    } else {
        m_extendFrac = {0.05, 0.05};
    }

    const bool vertical = orientation() == QLatin1String("vertical");
    Axes &a = *m_cax;
    a.setProperty(QStringLiteral("label"), QStringLiteral("<colorbar>"));
    a.setLabel(QStringLiteral("<colorbar>"));
    a.setBoxAspect(vertical ? m_aspect : 1.0 / m_aspect);
    // the outline follows the extensions, so it replaces the four spines
    for (const auto &[name, spine] : a.spines())
        spine->setVisible(false);
    m_solids = std::make_shared<ColorbarSolids>(vertical);
    m_solids->setTransform(a.transData());
    a.addArtist(m_solids, false);
    // The outline starts empty and gets its points from updateNormal(). It lives in axes
    // coordinates and is not clipped, because the extensions reach outside the 0 to 1 box.
    m_outline = std::make_shared<Polygon>(std::vector<QPointF>{}, true);
    m_outline->setFacecolor(QStringLiteral("none"));
    m_outline->setEdgecolor(rc().value("axes.edgecolor"));
    m_outline->setLinewidth(rc().number("axes.linewidth"));
    m_outline->setTransform(a.transAxes());
    m_outline->setClipOn(false);
    m_outline->setZorder(2.5);
    a.addArtist(m_outline, false);
    // the extensions take their share of the bar's original length
    a.setAxesLocator([this, vertical](const Bbox &pos) {
        // The lengths are read at each call, so later changes by updateNormal() take effect
        // without setting the locator again. They are fractions of the inner bar: with 0.05 at
        // both ends len is 1.1, and a box 110 high leaves 5 below, 100 for the bar and 5 above.
        const double lo = extendLower() ? m_extLen[0] : 0, hi = extendUpper() ? m_extLen[1] : 0;
        if (m_extend == QLatin1String("neither"))
            return pos;
        const double len = lo + hi + 1, shrink = 1 / len, offset = lo / len;
        if (vertical)
            return Bbox{pos.x0, pos.y0 + offset * pos.height(), pos.x1,
                        pos.y0 + offset * pos.height() + pos.height() * shrink};
        return Bbox{pos.x0 + offset * pos.width(), pos.y0, pos.x0 + offset * pos.width() + pos.width() * shrink,
                    pos.y1};
    });
    // the short axis carries nothing; the long one ticks on the bar's side
    if (vertical) {
        a.setXlim(0, 1);
        a.setXticks({});
        a.xaxis().setTicks({}, {}, true);
        a.yaxis().setTicksPosition(m_location);
        a.yaxis().setLabelPosition(m_location);
    } else {
        a.setYlim(0, 1);
        a.setYticks({});
        a.yaxis().setTicks({}, {}, true);
        a.xaxis().setTicksPosition(m_location);
        a.xaxis().setLabelPosition(m_location);
    }
    // Comes last because it uses the extend settings, both artists and the axes prepared above.
    updateNormal();
}

Colorbar::~Colorbar()
{
    if (m_listener >= 0 && m_mappable)
        m_mappable->removeChangedListener(m_listener);
    // The locator captures this object, and the axes are shared and may live longer, so it has to
    // be taken out here.
    if (m_cax)
        m_cax->setAxesLocator({});
}

// Call this once a shared_ptr owns the bar: weak_from_this() is empty before that, as in the
// constructor, and the listener would then do nothing. The weak pointer keeps the mappable from
// holding the bar alive.
void Colorbar::connect()
{
    std::weak_ptr<Colorbar> self = weak_from_this();
    m_listener = m_mappable->addChangedListener([self] {
        if (auto cb = self.lock(); cb && !cb->m_removed)
            cb->updateNormal();
    });
}

Axis &Colorbar::longAxis()
{
    return orientation() == QLatin1String("vertical") ? m_cax->yaxis() : m_cax->xaxis();
}

void Colorbar::setLabel(const QString &label)
{
    if (orientation() == QLatin1String("vertical"))
        m_cax->setYlabel(label);
    else
        m_cax->setXlabel(label);
}

QString Colorbar::label() const
{
    return orientation() == QLatin1String("vertical") ? m_cax->ylabel() : m_cax->xlabel();
}

namespace {

// Boundaries spaced evenly from 0 to 1; values well beyond the ends go far out, so that no tick
// lands in an extension.
double forwardEven(const std::vector<double> &b, double x)
{
    if (b.empty())
        return x;
    // Boundaries {0, 1, 5} sit at 0, 0.5 and 1, so 3 maps to 0.75. Values past an end by no more
    // than a millionth of the span stay on that end, which keeps rounding from throwing away the
    // outermost ticks.
    const double y = interp(x, b, evenlySpaced(b.size()));
    const double eps = (b.back() - b.front()) * 1e-6;
    if (x < b.front() - eps)
        return -1;
    if (x > b.back() + eps)
        return 2;
    return y;
}

// Swaps the two tables of forwardEven(). Positions outside 0 to 1 give the first or last boundary,
// so the far positions -1 and 2 do not lead back to the value they came from.
double inverseEven(const std::vector<double> &b, double x)
{
    return b.empty() ? x : interp(x, evenlySpaced(b.size()), b);
}

}  // namespace

double Colorbar::forwardBoundaries(double x) const
{
    return forwardEven(m_boundaries, x);
}

double Colorbar::inverseBoundaries(double x) const
{
    return inverseEven(m_boundaries, x);
}

// Fills m_boundaries and m_values, including one extra cell for each open end, and copies the
// boundaries into the list behind m_scaleEdges. An existing uniform scale reads that same list, so
// it follows without being rebuilt.
void Colorbar::processValues()
{
    const NormalizePtr norm = m_mappable->norm();
    if (const ContourSet *cs = asContourSet(m_mappable.get())) {
        // a contour set brings its own edges (its levels, the open ends far out) and values
        m_values = cs->layers();
        m_boundaries = cs->levels();
        const bool log = std::dynamic_pointer_cast<LogNorm>(norm) != nullptr;
        if (cs->extend() == "both" || cs->extend() == "min")
            m_boundaries.insert(m_boundaries.begin(), log ? 1e-250 : -1e250);
        if (cs->extend() == "both" || cs->extend() == "max")
            m_boundaries.push_back(1e250);
        *m_scaleEdges = m_boundaries;
        return;
    }
    const auto bn = std::dynamic_pointer_cast<BoundaryNorm>(norm);
    // A colour map of N colours needs N + 1 edges, in normalised units until norm->inverse() is
    // applied below. With 256 colours and both ends open there are 259 edges and 258 values.
    std::vector<double> b = bn ? bn->boundaries() : evenlySpaced(std::size_t(m_mappable->cmap()->N() + 1));
    if (extendLower())
        b.insert(b.begin(), b.front() - 1);
    if (extendUpper())
        b.push_back(b.back() + 1);
    // A norm without limits would leave vmin() and vmax() empty, and they are dereferenced just
    // below.
    if (!norm->scaled()) {
        norm->setVmin(0.0);
        norm->setVmax(1.0);
    }
    // Equal limits are spread apart so that the bar has a length. They are written to the norm
    // shared with the mappable, so its colours use the new limits as well.
    const auto [lo, hi] = nonsingular(*norm->vmin(), *norm->vmax(), 0.1);
    norm->setVmin(lo);
    norm->setVmax(hi);
    if (!bn)
        for (double &v : b)
            v = norm->inverse(v);
    m_boundaries = std::move(b);
    m_values.resize(m_boundaries.size() - 1);
    for (std::size_t i = 0; i + 1 < m_boundaries.size(); ++i)
        m_values[i] = 0.5 * (m_boundaries[i] + m_boundaries[i + 1]);
    *m_scaleEdges = m_boundaries;
}

// Runs when the mappable has a different norm object from last time. The order of the tests
// matters: contour sets and boundary norms must be caught before the tests on the plain norm
// classes.
void Colorbar::resetScale()
{
    const NormalizePtr norm = m_mappable->norm();
    const ContourSet *cs = asContourSet(m_mappable.get());
    const auto bn = std::dynamic_pointer_cast<BoundaryNorm>(norm);
    Axis &axis = longAxis();
    ScalePtr scale;
    if (cs && std::dynamic_pointer_cast<LogNorm>(norm)) {
        scale = makeScale(QStringLiteral("log"));
    } else if ((cs || bn) && m_proportional) {
        scale = makeScale(QStringLiteral("linear"));
    } else if (cs || bn) {
        // the scale shares the edges, so it follows them and may outlive this bar in its axes
        const auto edges = m_scaleEdges;
        scale = std::make_shared<FuncScale>([edges](double x) { return forwardEven(*edges, x); },
                                            [edges](double x) { return inverseEven(*edges, x); });
    } else if (auto sl = std::dynamic_pointer_cast<SymLogNorm>(norm)) {
        Dict params;
        params.insert(QStringLiteral("linthresh"), sl->linthresh());
        params.insert(QStringLiteral("linscale"), sl->linscale());
        params.insert(QStringLiteral("base"), sl->base());
        scale = makeScale(QStringLiteral("symlog"), params);
    } else if (std::dynamic_pointer_cast<LogNorm>(norm)) {
        // A logarithmic norm gets a real log scale rather than the general function scale at the
        // end, as does a log contour set above.
        scale = makeScale(QStringLiteral("log"));
    } else if (typeid(*norm) == typeid(Normalize)) {
        // The exact type is tested because a derived norm may map nonlinearly; such norms fall
        // through to the function scale below.
        scale = makeScale(QStringLiteral("linear"));
    } else {
        // A weak pointer, so that the axis does not keep a replaced norm alive. Once the norm is
        // gone, or while it has no limits, the scale passes values through unchanged.
        std::weak_ptr<Normalize> wn = norm;
        scale = std::make_shared<FuncScale>(
            [wn](double x) {
                const auto n = wn.lock();
                return n && n->scaled() ? n->map(x) : x;
            },
            [wn](double x) {
                const auto n = wn.lock();
                return n && n->scaled() ? n->inverse(x) : x;
            });
    }
    axis.setScale(scale);
    if (cs) {
        axis.setMajorLocator(std::make_shared<FixedLocator>(cs->levels(), 10));
    } else if (bn) {
        axis.setMajorLocator(std::make_shared<FixedLocator>(bn->boundaries(), 10));
        axis.setMinorLocator(std::make_shared<FixedLocator>(bn->boundaries()));
    }
    // Kept for the comparison in updateNormal(). While the norm object stays the same the scale is
    // not rebuilt, so locators set on the axis from outside survive a change of limits.
    m_scaleNorm = norm.get();
}

// Rebuilds everything shown from the mappable's present state. The order is binding: limits before
// boundaries, boundaries before m_y and m_extLen, and those two before the outline, cells,
// extensions and lines, which read them.
void Colorbar::updateNormal()
{
    const NormalizePtr norm = m_mappable->norm();
    if (!norm->scaled() && m_mappable->hasArray())
        m_mappable->norm()->autoscaleNone(m_mappable->array().data(), m_mappable->array().size());
    processValues();
    if (norm.get() != m_scaleNorm)
        resetScale();

    const bool vertical = orientation() == QLatin1String("vertical");
    // The half-open range i0 to i1 holds the inner edges, without the extra edge of each open end.
    const std::size_t i0 = extendLower() ? 1 : 0, i1 = m_boundaries.size() - (extendUpper() ? 1 : 0);
    if (i1 < i0 + 2) {
        // a line set of one level: nothing spreads along the bar, the level sits in its middle
        const double v = i1 > i0 ? m_boundaries[i0] : 0.0;
        const auto [lo, hi] = nonsingular(v, v, 0.1);
        m_vmin = lo;
        m_vmax = hi;
        m_y = {lo, hi};
        m_extLen[0] = m_extLen[1] = 0;
        if (vertical)
            m_cax->setYlim(lo, hi);
        else
            m_cax->setXlim(lo, hi);
        m_outline->setXy(outline());
        m_solids->setCells({}, {});
        m_solids->setExtensions({});
        m_cax->markStale();
        return;
    }
    m_vmin = m_boundaries[i0];
    m_vmax = m_boundaries[i1 - 1];

    // the inner edges from 0 to 1 as the bar shows them, and the extensions' lengths
    const ContourSet *cs = asContourSet(m_mappable.get());
    // Both lists describe the same edges: y by value, yscaled as they appear on the bar. For
    // boundaries {0, 1, 5} y becomes 0, 0.2, 1, while yscaled becomes 0, 0.5, 1 with uniform
    // spacing.
    const bool byBoundaries = cs || std::dynamic_pointer_cast<BoundaryNorm>(norm);
    std::vector<double> y, yscaled;
    for (std::size_t i = i0; i < i1; ++i) {
        const double b = m_boundaries[i];
        if (byBoundaries) {
            y.push_back(b);
            yscaled.push_back(m_proportional ? b : forwardBoundaries(b));
        } else {
            y.push_back(norm->map(b));
            yscaled.push_back(y.back());
        }
    }
    auto unit = [](std::vector<double> &v) {
        const double a = v.front(), d = v.back() - v.front();
        for (double &x : v)
            x = (x - a) / d;
    };
    unit(y);
    unit(yscaled);
    m_extLen[0] = m_extLen[1] = 0;
    if (m_extend != QLatin1String("neither")) {
        if (m_extendFrac) {
            m_extLen[0] = m_extendFrac->first;
            m_extLen[1] = m_extendFrac->second;
        } else {
            // Automatic extensions are as long as the cell next to them on the bar. Boundaries {0,
            // 1, 5} give 0.5 at both ends with uniform spacing, but 0.2 and 0.8 with proportional
            // spacing.
            m_extLen[0] = yscaled[1] - yscaled[0];
            m_extLen[1] = yscaled[yscaled.size() - 1] - yscaled[yscaled.size() - 2];
        }
    }
    // The edges go back to data values, because the cells and lines are drawn in data coordinates.
    // In the example above 0.2 * (5 - 0) + 0 gives 1 again.
    m_y = y;
    for (double &v : m_y)
        v = byBoundaries ? v * (m_vmax - m_vmin) + m_vmin : norm->inverse(v);

    if (m_extend != QLatin1String("neither")) {
        // The inner bar is shortened along its length only, so its aspect has to shrink by the
        // same factor to keep the width. With 0.05 at both ends and an aspect of 20 it becomes 20
        // / 1.1, about 18.2.
        const double shrink = 1 / ((extendLower() ? m_extLen[0] : 0) + (extendUpper() ? m_extLen[1] : 0) + 1);
        m_cax->setBoxAspect(vertical ? m_aspect * shrink : 1 / (m_aspect * shrink));
    } else {
        m_cax->setBoxAspect(vertical ? m_aspect : 1 / m_aspect);
    }
    if (vertical)
        m_cax->setYlim(m_vmin, m_vmax);
    else
        m_cax->setXlim(m_vmin, m_vmax);

    std::vector<QPointF> out = outline();
    m_outline->setXy(out);
    // An unfilled contour set shows lines instead of cells. Empty lists are passed on purpose, to
    // clear what an earlier update may have set.
    const bool filled = !cs || cs->filled();
    m_solids->setCells(filled ? m_y : std::vector<double>{}, filled ? cellColors() : std::vector<Rgba>{});
    m_solids->setExtensions(filled ? extensionPatches() : std::vector<std::pair<std::vector<QPointF>, Rgba>>{});
    if (cs && !cs->filled())
        addLines();
    m_cax->markStale();
}

std::vector<Rgba> Colorbar::cellColors() const
{
    // Entry 0 belongs to the lower extension when that end is open, so the inner cells start one
    // later. With 4 colours and both ends open there are 6 values, and the cells take entries 1 to
    // 4.
    const std::size_t i0 = extendLower() ? 1 : 0;
    const std::size_t n = m_y.empty() ? 0 : m_y.size() - 1;
    std::vector<Rgba> out;
    out.reserve(n);
    if (const ContourSet *cs = asContourSet(m_mappable.get())) {
        const std::vector<Rgba> c = cs->tcolors();
        for (std::size_t k = 0; k < n && i0 + k < c.size(); ++k)
            out.push_back(c[i0 + k]);
        return out;
    }
    const auto *artist = dynamic_cast<const Artist *>(m_mappable.get());
    const std::optional<double> alpha = artist ? artist->alpha() : std::nullopt;
    for (std::size_t k = 0; k < n && i0 + k < m_values.size(); ++k)
        out.push_back(m_mappable->toRgba(m_values[i0 + k], alpha));
    return out;
}

// Builds the end shapes in axes coordinates, starting from the inner bar's edges at 0 and 1. Their
// corners must agree with those in outline(), or the border would not follow the fill.
std::vector<std::pair<std::vector<QPointF>, Rgba>> Colorbar::extensionPatches() const
{
    std::vector<std::pair<std::vector<QPointF>, Rgba>> out;
    if (m_values.empty())
        return out;
    const auto *artist = dynamic_cast<const Artist *>(m_mappable.get());
    const std::optional<double> alpha = artist ? artist->alpha() : std::nullopt;
    const ContourSet *cs = asContourSet(m_mappable.get());
    const bool indices = m_mappable->norm()->mapsToIndices();
    // The open ends show the map's under and over colours. Taking them from a value beyond the
    // limits sent back through the norm, as the cells are, breaks for norms whose inverse folds
    // back into the range (a power norm's lower end showed a colour from the middle).
    auto color = [&](bool lower) {
        if (cs) {
            const std::vector<Rgba> c = cs->tcolors();
            return lower ? c.front() : c.back();
        }
        // Such a norm gets the value of the extra end cell. Boundaries {0, 1, 5} open at both ends
        // were widened to -1 and 6, so the ends are coloured for -0.5 and 5.5.
        if (indices)
            return m_mappable->toRgba(lower ? m_values.front() : m_values.back(), alpha);
        Rgba c = lower ? m_mappable->cmap()->under() : m_mappable->cmap()->over();
        if (alpha)
            c.a = *alpha;
        return c;
    };
    const double bot = -m_extLen[0], top = 1 + m_extLen[1];
    // Shapes are written for a vertical bar; swapping x and y lays them along a horizontal one.
    auto oriented = [this](std::vector<QPointF> v) {
        if (orientation() == QLatin1String("horizontal"))
            for (QPointF &p : v)
                p = {p.y(), p.x()};
        return v;
    };
    if (extendLower()) {
        std::vector<QPointF> xy = m_extendRect ? std::vector<QPointF>{{0, 0}, {0, bot}, {1, bot}, {1, 0}}
                                               : std::vector<QPointF>{{0, 0}, {0.5, bot}, {1, 0}};
        out.emplace_back(oriented(xy), color(true));
    }
    if (extendUpper()) {
        std::vector<QPointF> xy = m_extendRect ? std::vector<QPointF>{{0, 1}, {0, top}, {1, top}, {1, 1}}
                                               : std::vector<QPointF>{{0, 1}, {0.5, top}, {1, 1}};
        out.emplace_back(oriented(xy), color(false));
    }
    return out;
}

std::vector<QPointF> Colorbar::outline() const
{
    // A closed end has length 0, so its tip falls onto the bar's edge and the same list of points
    // draws a straight side there. The first point is repeated at the end to close the path.
    const double bot = extendLower() ? -m_extLen[0] : 0, top = 1 + (extendUpper() ? m_extLen[1] : 0);
    std::vector<QPointF> xy =
        m_extendRect
            ? std::vector<QPointF>{{0, 0}, {0, bot}, {1, bot}, {1, 0}, {1, 1}, {1, top}, {0, top}, {0, 1}, {0, 0}}
            : std::vector<QPointF>{{0, 0}, {0.5, bot}, {1, 0}, {1, 1}, {0.5, top}, {0, 1}, {0, 0}};
    if (orientation() == QLatin1String("horizontal"))
        for (QPointF &p : xy)
            p = {p.y(), p.x()};
    return xy;
}

// Places one line across the bar for each contour level within its range. It needs m_y from the
// current update, with as many entries as there are inner boundaries.
void Colorbar::addLines()
{
    const ContourSet *cs = asContourSet(m_mappable.get());
    if (!cs)
        return;
    const NormalizePtr norm = m_mappable->norm();
    const std::size_t i0 = extendLower() ? 1 : 0, i1 = m_boundaries.size() - (extendUpper() ? 1 : 0);
    // where each level sits on the bar: interpolated between the edges in normalised values
    std::vector<double> b(m_boundaries.begin() + std::ptrdiff_t(i0), m_boundaries.begin() + std::ptrdiff_t(i1));
    const bool indices = norm->mapsToIndices();
    if (!indices)
        for (double &v : b)
            v = norm->map(v);
    const std::vector<Rgba> colors = cs->tcolors();
    const std::vector<double> &widths = cs->linewidths();
    // A small tolerance keeps levels that rounding moves slightly past the first or last edge.
    const double rtol = (m_y.back() - m_y.front()) * 1e-10;
    std::vector<LineCollection::Segment> segs;
    QVariantList segColors;
    std::vector<double> segWidths;
    const bool vertical = orientation() == QLatin1String("vertical");
    for (std::size_t i = 0; i < cs->levels().size(); ++i) {
        const double lev = cs->levels()[i];
        // Interpolating in normalised values puts a level where the norm does, for example evenly
        // by decade on a log norm. Norms that map to indices would give several values the same
        // number, so raw levels are used for them.
        const double y = interp(indices ? lev : norm->map(lev), b, m_y);
        if (!(y < m_y.back() + rtol && y > m_y.front() - rtol))
            continue;
        segs.push_back(vertical ? LineCollection::Segment{{0, y}, {1, y}} : LineCollection::Segment{{y, 0}, {y, 1}});
        const Rgba &c = colors[i % colors.size()];
        segColors << QVariant::fromValue(QVariantList{c.r, c.g, c.b, c.a});
        segWidths.push_back(widths.empty() ? 1.0 : widths[i % widths.size()]);
    }
    // Created on the first update and reused afterwards, so repeated updates do not pile up
    // artists in the axes.
    if (!m_lines) {
        m_lines = std::make_shared<LineCollection>();
        m_lines->setTransform(m_cax->transData());
        // the lines at the ends are drawn whole, over the outline's inner edge
        m_lines->setClipOn(false);
        m_cax->addArtist(m_lines, false);
    }
    m_lines->setSegments(std::move(segs));
    // setLinewidths() throws for an empty list. With no segments there is nothing to draw, so the
    // old colours and widths may stay.
    if (!segColors.isEmpty()) {
        m_lines->setColor(segColors);
        m_lines->setLinewidths(segWidths);
    }
}

// Returns the parents' remaining box and the bar's box. With a box from 0 to 1, location "right",
// fraction 0.15 and pad 0.05, the parents keep 0 to 0.8 and the bar takes 0.85 to 1. A location
// other than left, right or bottom is treated as top.
std::pair<Bbox, Bbox> colorbarSplit(const Bbox &pb, const QString &loc, double fraction, double pad, double shrink,
                                    QPointF anchor)
{
    const double w = pb.width(), h = pb.height();
    Bbox keep, bar;
    if (loc == QLatin1String("left")) {
        bar = {pb.x0, pb.y0, pb.x0 + fraction * w, pb.y1};
        keep = {pb.x0 + (fraction + pad) * w, pb.y0, pb.x1, pb.y1};
    } else if (loc == QLatin1String("right")) {
        keep = {pb.x0, pb.y0, pb.x0 + (1 - fraction - pad) * w, pb.y1};
        bar = {pb.x0 + (1 - fraction) * w, pb.y0, pb.x1, pb.y1};
    } else if (loc == QLatin1String("bottom")) {
        bar = {pb.x0, pb.y0, pb.x1, pb.y0 + fraction * h};
        keep = {pb.x0, pb.y0 + (fraction + pad) * h, pb.x1, pb.y1};
    } else {
        keep = {pb.x0, pb.y0, pb.x1, pb.y0 + (1 - fraction - pad) * h};
        bar = {pb.x0, pb.y0 + (1 - fraction) * h, pb.x1, pb.y1};
    }
    if (loc == QLatin1String("left") || loc == QLatin1String("right")) {
        // Shrinking acts along the bar, and the anchor shares out the freed length: a height of 1
        // with shrink 0.5 and anchor 0.5 gives a bar from 0.25 to 0.75, while anchor 0 leaves it
        // at the bottom.
        const double bh = bar.height() * shrink;
        const double y0 = bar.y0 + (bar.height() - bh) * anchor.y();
        bar = {bar.x0, y0, bar.x1, y0 + bh};
    } else {
        const double bw = bar.width() * shrink;
        const double x0 = bar.x0 + (bar.width() - bw) * anchor.x();
        bar = {x0, bar.y0, x0 + bw, bar.y1};
    }
    return {keep, bar};
}

// Only stores the numbers; relayout() applies them the next time it runs.
void Colorbar::setGeometry(double fraction, double pad, double shrink, QPointF anchor)
{
    m_fraction = fraction;
    m_pad = pad;
    m_shrink = shrink;
    m_anchor = anchor;
}

// Carries box along with the linear map that takes from onto to, so several parents keep their
// arrangement. With widths 0 to 1 going to 0 to 0.8, a box from 0.5 to 1 lands on 0.4 to 0.8. A
// from without width or height is moved but not scaled.
Bbox shrinkInto(const Bbox &box, const Bbox &from, const Bbox &to)
{
    const double sx = from.width() > 0 ? to.width() / from.width() : 1.0;
    const double sy = from.height() > 0 ? to.height() / from.height() : 1.0;
    return {to.x0 + (box.x0 - from.x0) * sx, to.y0 + (box.y0 - from.y0) * sy, to.x0 + (box.x1 - from.x0) * sx,
            to.y0 + (box.y1 - from.y0) * sy};
}

void Colorbar::relayout()
{
    if (m_removed || m_parents.empty())
        return;
    // One parent without a subplot cell is enough to leave all positions alone, since the common
    // box can only be worked out anew when every parent was placed by a grid.
    for (const auto &[ax, box] : m_parents)
        if (!ax->subplotSpec())
            return;
    // the parents were just placed in their cells: the box around them is the one to split
    Bbox pb = Bbox::null();
    for (auto &[ax, box] : m_parents) {
        // Stored before the parents shrink, because remove() gives them back this box.
        box = ax->position(true);
        pb = pb.unite(box);
    }
    const auto [keep, bar] = colorbarSplit(pb, m_location, m_fraction, m_pad, m_shrink, m_anchor);
    for (const auto &[ax, box] : m_parents)
        ax->setPosition(shrinkInto(box, pb, keep));
    m_cax->setPosition(bar);
}

// For a figure that goes away before the bar. Marking the bar as removed makes later calls of
// remove() and relayout() return before they use the figure or the parents.
void Colorbar::figureGone()
{
    if (m_listener >= 0)
        m_mappable->removeChangedListener(m_listener);
    m_listener = -1;
    m_removed = true;
    m_fig = nullptr;
}

void Colorbar::remove()
{
    if (m_removed)
        return;
    // Set before anything is taken apart, so that a repeated call, or a change notice arriving
    // meanwhile, does nothing.
    m_removed = true;
    if (m_listener >= 0)
        m_mappable->removeChangedListener(m_listener);
    m_listener = -1;
    // Parents are plain pointers and may have been deleted from the figure since. They are
    // compared with the figure's live axes first and used only when found there.
    const std::vector<Axes *> live = m_fig->axes();
    if (std::find(live.begin(), live.end(), m_cax.get()) != live.end())
        m_fig->delaxes(m_cax.get());
    for (const auto &[ax, box] : m_parents)
        if (std::find(live.begin(), live.end(), ax) != live.end()) {
            ax->setPosition(box);
            ax->setAnchor({0.5, 0.5});
        }
    // Kept last: should the figure hold the last owning pointer, the bar could be destroyed in
    // this call, so no member may be used after it.
    m_fig->forgetColorbar(this);
}

}  // namespace tvn::plot
