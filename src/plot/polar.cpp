#include "plot/polar.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "plot/figure.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plot/renderer.h"

namespace tvn::plot {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double degrees(double r)
{
    return r * 180 / kPi;
}
double radians(double d)
{
    return d * kPi / 180;
}

bool fullCircle(double t0, double t1)
{
    return std::fabs(std::fabs(degrees(t1) - degrees(t0)) - 360.0) < 1e-12;
}

// (theta, r) to display pixels through the live state of its axes.
class PolarTransform : public Transform {
public:
    explicit PolarTransform(const PolarAxes *ax) : m_ax(ax) {}
    QPointF map(QPointF p) const override { return m_ax->toDisplay(p.x(), p.y()); }
    void mapMany(double *x, double *y, std::size_t n) const override
    {
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF d = m_ax->toDisplay(x[i], y[i]);
            x[i] = d.x();
            y[i] = d.y();
        }
    }
    TransformPtr inverted() const override;

private:
    const PolarAxes *m_ax;
};

// Display pixels back to (theta, r); theta in [0, 2 pi) before the direction and offset.
class InvertedPolarTransform : public Transform {
public:
    explicit InvertedPolarTransform(const PolarAxes *ax) : m_ax(ax) {}
    QPointF map(QPointF p) const override
    {
        const Bbox box = m_ax->windowBox();
        const auto [y0, y1] = m_ax->ylim();
        const double scale = 0.5 / std::fabs(y1 - m_ax->rorigin());
        const double x = ((p.x() - box.x0) / box.width() - 0.5) / scale;
        const double y = ((p.y() - box.y0) / box.height() - 0.5) / scale;
        double t = std::atan2(y, x);
        t = (t - m_ax->thetaOffset()) * m_ax->thetaDirection();
        t = std::fmod(std::fmod(t, 2 * kPi) + 2 * kPi, 2 * kPi);
        const double r = std::hypot(x, y) * m_ax->rsign() + m_ax->rorigin();
        return {t, r};
    }
    TransformPtr inverted() const override { return std::make_shared<PolarTransform>(m_ax); }

private:
    const PolarAxes *m_ax;
};

TransformPtr PolarTransform::inverted() const
{
    return std::make_shared<InvertedPolarTransform>(m_ax);
}

// The extra room of an outward tick before its label (the library's tick padding).
double tickPadding(const TickStyle &st)
{
    if (st.direction == "in")
        return 0;
    if (st.direction == "inout")
        return st.size * 0.5;
    return st.size;
}

}  // namespace

// --- locators and formatter ----------------------------------------------------------------

std::vector<double> ThetaLocator::tickValues(double vmin, double vmax) const
{
    if (fullCircle(vmin, vmax)) {
        std::vector<double> out(8);
        for (int k = 0; k < 8; ++k)
            out[std::size_t(k)] = k * 2 * kPi / 8;
        return out;
    }
    AutoLocator base;
    base.setAxis(m_axis);
    std::vector<double> out = base.tickValues(degrees(vmin), degrees(vmax));
    for (double &v : out)
        v = radians(v);
    return out;
}

QString ThetaFormatter::format(double x, int) const
{
    const auto [vmin, vmax] = view();
    const double d = degrees(std::fabs(vmax - vmin));
    const int digits = std::max(-int(std::log10(d) - 1.5), 0);
    return QString::number(degrees(x), 'f', digits) + QChar(0x00B0);
}

std::vector<double> RadialLocator::tickValues(double vmin, double vmax) const
{
    std::vector<double> base = AutoLocator::tickValues(vmin, vmax);
    if (!m_polar)
        return base;
    const auto [t0, t1] = m_polar->xlim();
    const double origin = m_polar->rorigin() * m_polar->rsign();
    const auto [r0, r1] = m_polar->ylim();
    // the full circle's ticks start above the centre
    if (fullCircle(t0, t1) && std::min(r0, r1) <= origin) {
        std::vector<double> out;
        for (double t : base)
            if (t > origin)
                out.push_back(t);
        return out;
    }
    return base;
}

std::pair<double, double> RadialLocator::viewLimits(double dmin, double dmax) const
{
    auto [a, b] = AutoLocator::viewLimits(dmin, dmax);
    if (b > a)
        a = std::min(0.0, a);
    return nonsingular(a, b);
}

// --- axes ----------------------------------------------------------------------------------

PolarAxes::PolarAxes(Figure *fig, const Bbox &position) : Axes(fig, position)
{
    m_polar = std::make_shared<PolarTransform>(this);
    setBoxAspect(1.0);
    setXlim(0.0, 2 * kPi);
    xaxis().setMajorLocator(std::make_shared<ThetaLocator>());
    xaxis().setMajorFormatter(std::make_shared<ThetaFormatter>());
    yaxis().setMajorLocator(std::make_shared<RadialLocator>(this));
    for (const char *n : {"left", "right", "bottom", "top"})
        spine(n).setVisible(false);
    grid(rc().flag("polaraxes.grid"));
}

void PolarAxes::setThetaOffset(double radians)
{
    m_offset = radians;
    markStale();
}

void PolarAxes::setThetaZeroLocation(const QString &loc, double offsetDegrees)
{
    static const std::pair<const char *, double> mapping[] = {{"N", 0.5}, {"NW", 0.75}, {"W", 1.0}, {"SW", 1.25},
                                                              {"S", 1.5}, {"SE", 1.75}, {"E", 0.0}, {"NE", 0.25}};
    for (const auto &[name, turns] : mapping)
        if (loc == QLatin1String(name))
            return setThetaOffset(turns * kPi + radians(offsetDegrees));
    throw ValueError(QStringLiteral("'%1' is not a valid value for loc; supported values are 'N', 'NW', 'W', 'SW', "
                                    "'S', 'SE', 'E', 'NE'")
                         .arg(loc));
}

void PolarAxes::setThetaDirection(const QVariant &direction)
{
    const QString s = direction.toString();
    if (s == "clockwise") {
        m_direction = -1;
    } else if (s == "counterclockwise" || s == "anticlockwise") {
        m_direction = 1;
    } else if (direction.canConvert<double>() && (direction.toDouble() == 1 || direction.toDouble() == -1)) {
        m_direction = int(direction.toDouble());
    } else {
        throw ValueError(QStringLiteral("direction must be 1, -1, clockwise or counterclockwise"));
    }
    markStale();
}

void PolarAxes::setRlabelPosition(double degrees)
{
    m_rlabel = degrees;
    markStale();
}

double PolarAxes::rorigin() const
{
    return m_rorigin.value_or(ylim().first);
}

void PolarAxes::setRorigin(std::optional<double> r)
{
    m_rorigin = r;
    markStale();
}

double PolarAxes::rsign() const
{
    const auto [a, b] = ylim();
    return b - a >= 0 ? 1.0 : -1.0;
}

QPointF PolarAxes::toDisplay(double theta, double r) const
{
    const double t = theta * m_direction + m_offset;
    const auto [y0, y1] = ylim();
    const double origin = rorigin();
    double rr = (r - origin) * rsign();
    if (!(rr >= 0))
        rr = kNaN;
    // the upper limit reaches the rim: half the box from the centre
    const double lo = std::min(origin, y1), hi = std::max(origin, y1);
    (void)y0;
    const double scale = 0.5 / (hi - lo);
    const Bbox box = windowBox();
    return {box.x0 + (0.5 + rr * std::cos(t) * scale) * box.width(),
            box.y0 + (0.5 + rr * std::sin(t) * scale) * box.height()};
}

std::vector<double> PolarAxes::rTicksDrawn() const
{
    std::vector<double> locs;
    try {
        locs = yaxis().majorTickLocs();
    } catch (const Error &) {
    }
    const auto [a, b] = ylim();
    const double lo = std::min(a, b), hi = std::max(a, b), tol = 1e-10 * (hi - lo);
    std::vector<double> out;
    for (double v : locs)
        if (v >= lo - tol && v <= hi + tol)
            out.push_back(v);
    return out;
}

std::vector<PolarAxes::Label> PolarAxes::thetaLabels(double dpi) const
{
    std::vector<double> locs;
    try {
        locs = xaxis().majorTickLocs();
    } catch (const Error &) {
    }
    const auto [t0, t1] = xlim();
    const double lo = std::min(t0, t1), hi = std::max(t0, t1), tol = 1e-10 * (hi - lo);
    std::vector<double> drawn;
    for (double v : locs)
        if (v >= lo - tol && v <= hi + tol)
            drawn.push_back(v);
    const QStringList texts = xaxis().majorFormatter()->formatTicks(drawn);
    const TickStyle &st = xaxis().tickStyle(true);
    // outside the rim by the tick's pad and padding and 7 points more (the labels are centred)
    const double pad = (st.pad + tickPadding(st) + 7) * dpi / 72;
    const double rmax = ylim().second;
    std::vector<Label> out;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const double angle = drawn[i] * m_direction + m_offset;
        const QPointF rim = toDisplay(drawn[i], rmax);
        out.push_back(
            {drawn[i], texts.value(int(i)), {rim.x() + pad * std::cos(angle), rim.y() + pad * std::sin(angle)}});
    }
    return out;
}

std::vector<PolarAxes::Label> PolarAxes::rLabels() const
{
    std::vector<double> all;
    try {
        all = yaxis().majorTickLocs();
    } catch (const Error &) {
    }
    const QStringList texts = yaxis().majorFormatter()->formatTicks(all);
    const std::vector<double> drawn = rTicksDrawn();
    std::vector<Label> out;
    for (double r : drawn) {
        const auto it = std::find(all.begin(), all.end(), r);
        const QString text = it == all.end() ? QString() : texts.value(int(it - all.begin()));
        out.push_back({r, text, toDisplay(radians(m_rlabel), r)});
    }
    return out;
}

void PolarAxes::draw(Renderer &r)
{
    if (!m_visible)
        return;
    applyAspect();
    const Bbox box = windowBox();
    (void)xlim();
    (void)ylim();
    const double dpi = r.dpi();
    const QPointF c{(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
    const double radius = box.width() / 2;
    auto circle = [&](double rad) {
        std::vector<double> xs(361), ys(361);
        for (int k = 0; k <= 360; ++k) {
            xs[std::size_t(k)] = c.x() + rad * std::cos(radians(k));
            ys[std::size_t(k)] = c.y() + rad * std::sin(radians(k));
        }
        return std::pair{xs, ys};
    };
    if (axisOn() && frameOn() && patchVisible()) {
        QPainterPath disc;
        disc.addEllipse(c, radius, radius);
        GraphicsContext none;
        none.linewidth = 0;
        r.drawPath(disc, none, plot::toRgba(facecolor()).toQColor());
    }
    // the titles stand a twentieth of the box higher, above the top theta label
    layoutTitles(dpi, Bbox{box.x0, box.y1, box.x1, box.y0 + 1.05 * box.height()});

    std::vector<DrawItem> decor;
    // children in data coordinates keep them for the limits and are drawn through the projection
    const TransformPtr data = transData();
    auto drawChild = [&r, data, this](const ArtistPtr &a) {
        const bool projected = a->transform().get() == data.get();
        if (projected)
            a->setTransform(m_polar);
        a->draw(r);
        if (projected)
            a->setTransform(data);
    };
    if (axisOn()) {
        decor.push_back({1.5, [&, this] {
                             const auto [r0, r1] = ylim();
                             const TickStyle &tx = xaxis().tickStyle(true), &ty = yaxis().tickStyle(true);
                             auto gridGc = [](const TickStyle &st) {
                                 GraphicsContext gc;
                                 Rgba col = plot::toRgba(st.gridColor);
                                 col.a *= st.gridAlpha;
                                 gc.color = col.toQColor();
                                 gc.linewidth = st.gridLinewidth;
                                 gc.dashes = dashPattern(st.gridLinestyle, gc.linewidth);
                                 return gc;
                             };
                             const std::vector<Label> thetas = thetaLabels(dpi), radii = rLabels();
                             if (tx.gridOn) {
                                 const GraphicsContext gc = gridGc(tx);
                                 for (const Label &l : thetas) {
                                     const QPointF a = toDisplay(l.loc, r0), b = toDisplay(l.loc, r1);
                                     double xs[2] = {a.x(), b.x()}, ys[2] = {a.y(), b.y()};
                                     r.drawPolyline(xs, ys, 2, gc);
                                 }
                             }
                             if (ty.gridOn) {
                                 const GraphicsContext gc = gridGc(ty);
                                 for (const Label &l : radii) {
                                     const QPointF p = toDisplay(0, l.loc);
                                     const auto [xs, ys] = circle(std::hypot(p.x() - c.x(), p.y() - c.y()));
                                     r.drawPolyline(xs.data(), ys.data(), xs.size(), gc);
                                 }
                             }
                             auto label = [&](const TickStyle &st, const Label &l, const QString &ha,
                                              const QString &va) {
                                 if (!st.label1On || l.text.isEmpty())
                                     return;
                                 FontProperties fp;
                                 fp.setSize(st.labelsize);
                                 const QVariant lc = st.labelcolor.toString() == "inherit" ? st.color : st.labelcolor;
                                 r.drawText(l.anchor.x(), l.anchor.y(), l.text, fp, plot::toRgba(lc).toQColor(),
                                            st.labelrotation, ha, va);
                             };
                             for (const Label &l : thetas)
                                 label(tx, l, "center", "center");
                             for (const Label &l : radii)
                                 label(ty, l, "left", "bottom");
                         }});
        if (frameOn())
            decor.push_back({2.5, [&] {
                                 GraphicsContext gc;
                                 gc.color = plot::toRgba(rc().value("axes.edgecolor")).toQColor();
                                 gc.linewidth = rc().number("axes.linewidth");
                                 const auto [xs, ys] = circle(radius);
                                 r.drawPolyline(xs.data(), ys.data(), xs.size(), gc);
                             }});
    }
    drawInZOrder(r, std::move(decor), drawChild);
    m_extent = box;
    m_stale = false;
}

Bbox PolarAxes::tightBbox(double dpi, bool)
{
    applyAspect();
    const Bbox box = windowBox();
    Bbox b = box;
    if (axisOn()) {
        auto extent = [&](const TickStyle &st, const Label &l, const QString &ha, const QString &va) {
            if (!st.label1On || l.text.isEmpty())
                return;
            FontProperties fp;
            fp.setSize(st.labelsize);
            b = b.unite(textExtent(l.anchor.x(), l.anchor.y(), l.text, fp, dpi, st.labelrotation, ha, va));
        };
        for (const Label &l : thetaLabels(dpi))
            extent(xaxis().tickStyle(true), l, "center", "center");
        for (const Label &l : rLabels())
            extent(yaxis().tickStyle(true), l, "left", "bottom");
    }
    // the titles stand a twentieth of the box higher, above the top theta label
    layoutTitles(dpi, Bbox{box.x0, box.y1, box.x1, box.y0 + 1.05 * box.height()});
    return uniteTitles(b, dpi);
}

}  // namespace tvn::plot
