/*
 * Boxes and points go through a small tree of immutable transform objects, whose leaves hold
 * either a fixed matrix, box sources or per-axis functions. The free functions at the end build
 * the nodes as shared pointers, and combining nodes keep their parts alive through them. An affine
 * node answers through matrix(), which live nodes recompute on each call, so nothing derived from
 * a source is cached here. Other nodes answer point by point through map(), or in batches through
 * mapMany().
 */
#include "plot/transforms.h"

#include <cmath>
#include <limits>

namespace tvn::plot {

Bbox Bbox::null()
{
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, -inf, -inf};
}

bool Bbox::isNull() const
{
    // An inverted box also fails the corner test, so x0 must be positive infinity as well: {5, 0,
    // 1, 1} is inverted but not null.
    return !(x1 >= x0 && y1 >= y0) && std::isinf(x0) && x0 > 0;
}

bool Bbox::contains(double x, double y) const
{
    return x >= xmin() && x <= xmax() && y >= ymin() && y <= ymax();
}

bool Bbox::overlaps(const Bbox &o) const
{
    // Strict comparisons: boxes that only share an edge, such as x 0..1 and 1..2, do not overlap.
    return xmin() < o.xmax() && o.xmin() < xmax() && ymin() < o.ymax() && o.ymin() < ymax();
}

Bbox Bbox::unite(const Bbox &o) const
{
    // Null boxes must leave before the min/max below: xmin() and xmax() sort the corners, so a
    // null box would read as infinite both ways and swallow the other one.
    if (isNull())
        return o;
    if (o.isNull())
        return *this;
    return {std::min(xmin(), o.xmin()), std::min(ymin(), o.ymin()), std::max(xmax(), o.xmax()),
            std::max(ymax(), o.ymax())};
}

void Transform::mapMany(double *x, double *y, std::size_t n) const
{
    if (isAffine()) {
        // Read once per batch, so a live source is evaluated once and all points use the same
        // matrix.
        const QTransform m = matrix();
        const double a = m.m11(), b = m.m12(), c = m.m21(), d = m.m22(), e = m.dx(), f = m.dy();
        for (std::size_t i = 0; i < n; ++i) {
            // Both inputs are copied first, since y needs the old x after x[i] is overwritten.
            const double px = x[i], py = y[i];
            x[i] = a * px + c * py + e;
            y[i] = b * px + d * py + f;
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF p = map({x[i], y[i]});
        x[i] = p.x();
        y[i] = p.y();
    }
}

Bbox Transform::mapBbox(const Bbox &b) const
{
    // Only two corners are mapped and they are not sorted, so a flip yields an inverted box. Under
    // rotation the result need not enclose the mapped box.
    const QPointF p0 = map({b.x0, b.y0}), p1 = map({b.x1, b.y1});
    return {p0.x(), p0.y(), p1.x(), p1.y()};
}

namespace {

class AffineBase : public Transform {
public:
    bool isAffine() const override { return true; }
    QPointF map(QPointF p) const override { return matrix().map(p); }
    TransformPtr inverted() const override;
};

class FixedAffine : public AffineBase {
public:
    explicit FixedAffine(const QTransform &m) : m_m(m) {}
    QTransform matrix() const override { return m_m; }

private:
    QTransform m_m;
};

// shared_from_this() needs the transform to be owned by a shared pointer, which the factories
// below ensure.
TransformPtr AffineBase::inverted() const
{
    // Live inverse: recomputed from the source each time.
    auto self = std::static_pointer_cast<const AffineBase>(shared_from_this());
    class Inv : public AffineBase {
    public:
        explicit Inv(std::shared_ptr<const AffineBase> s) : m_s(std::move(s)) {}
        QTransform matrix() const override
        {
            bool ok = false;
            QTransform i = m_s->matrix().inverted(&ok);
            // A singular matrix, as from a zero-size target box, inverts to the identity.
            return ok ? i : QTransform();
        }
        TransformPtr inverted() const override { return m_s; }

    private:
        std::shared_ptr<const AffineBase> m_s;
    };
    return std::make_shared<Inv>(self);
}

QTransform boxMap(const Bbox &from, const Bbox &to)
{
    const double fw = from.width(), fh = from.height();
    // A zero-width source gets scale 0, which sends every x to to.x0 instead of dividing by zero.
    // Otherwise, from 2..4 to 0..100 gives sx = 50 and offset -100, so 3 maps to 50.
    const double sx = fw != 0 ? to.width() / fw : 0;
    const double sy = fh != 0 ? to.height() / fh : 0;
    return QTransform(sx, 0, 0, sy, to.x0 - from.x0 * sx, to.y0 - from.y0 * sy);
}

class LiveBoxAffine : public AffineBase {
public:
    LiveBoxAffine(BboxSource from, BboxSource to) : m_from(std::move(from)), m_to(std::move(to)) {}
    QTransform matrix() const override
    {
        // An empty source stands for the unit box.
        return boxMap(m_from ? m_from() : Bbox::unit(), m_to ? m_to() : Bbox::unit());
    }

private:
    BboxSource m_from, m_to;
};

class Blended : public Transform {
public:
    Blended(TransformPtr x, TransformPtr y) : m_x(std::move(x)), m_y(std::move(y)) {}
    bool isAffine() const override { return m_x->isAffine() && m_y->isAffine(); }
    QTransform matrix() const override
    {
        const QTransform a = m_x->matrix(), b = m_y->matrix();
        // Cross terms are dropped, so this agrees with map() only when the x part ignores y and
        // the y part ignores x.
        return QTransform(a.m11(), 0, 0, b.m22(), a.dx(), b.dy());
    }
    QPointF map(QPointF p) const override { return {m_x->map(p).x(), m_y->map(p).y()}; }
    TransformPtr inverted() const override { return blended(m_x->inverted(), m_y->inverted()); }

private:
    TransformPtr m_x, m_y;
};

class Composite : public Transform {
public:
    Composite(TransformPtr a, TransformPtr b) : m_a(std::move(a)), m_b(std::move(b)) {}
    bool isAffine() const override { return m_a->isAffine() && m_b->isAffine(); }
    // QTransform multiplies row vectors, so the left factor applies first, as in map().
    QTransform matrix() const override { return m_a->matrix() * m_b->matrix(); }
    QPointF map(QPointF p) const override { return m_b->map(m_a->map(p)); }
    void mapMany(double *x, double *y, std::size_t n) const override
    {
        // An affine pair collapses into one matrix and one pass; otherwise each part runs over the
        // whole batch with its own fast path.
        if (isAffine()) {
            Transform::mapMany(x, y, n);
            return;
        }
        m_a->mapMany(x, y, n);
        m_b->mapMany(x, y, n);
    }
    // Undoing a then b means undoing b first.
    TransformPtr inverted() const override { return composite(m_b->inverted(), m_a->inverted()); }

private:
    TransformPtr m_a, m_b;
};

class Separable : public Transform {
public:
    using F = std::function<double(double)>;
    Separable(F fx, F fy, F ifx, F ify)
        : m_fx(std::move(fx)), m_fy(std::move(fy)), m_ifx(std::move(ifx)), m_ify(std::move(ify))
    {
    }
    QPointF map(QPointF p) const override { return {m_fx ? m_fx(p.x()) : p.x(), m_fy ? m_fy(p.y()) : p.y()}; }
    void mapMany(double *x, double *y, std::size_t n) const override
    {
        if (m_fx)
            for (std::size_t i = 0; i < n; ++i)
                x[i] = m_fx(x[i]);
        if (m_fy)
            for (std::size_t i = 0; i < n; ++i)
                y[i] = m_fy(y[i]);
    }
    // An empty function leaves its axis unchanged, so with both empty the base class's identity
    // matrix is correct.
    bool isAffine() const override { return !m_fx && !m_fy; }
    // Swapping the pairs makes a second inversion restore the original. An axis with a forward
    // function needs its inverse too, or the inverted transform passes that axis through
    // unchanged.
    TransformPtr inverted() const override { return separable(m_ifx, m_ify, m_fx, m_fy); }

private:
    F m_fx, m_fy, m_ifx, m_ify;
};

}  // namespace

TransformPtr identityTransform()
{
    static const TransformPtr t = std::make_shared<FixedAffine>(QTransform());
    return t;
}

TransformPtr affine(const QTransform &m)
{
    return std::make_shared<FixedAffine>(m);
}

TransformPtr scaleTranslate(double sx, double sy, double tx, double ty)
{
    return affine(QTransform(sx, 0, 0, sy, tx, ty));
}

TransformPtr bboxTransformTo(BboxSource to)
{
    return std::make_shared<LiveBoxAffine>(nullptr, std::move(to));
}

TransformPtr bboxTransformFrom(BboxSource from)
{
    return std::make_shared<LiveBoxAffine>(std::move(from), nullptr);
}

TransformPtr bboxTransform(BboxSource from, BboxSource to)
{
    return std::make_shared<LiveBoxAffine>(std::move(from), std::move(to));
}

TransformPtr blended(TransformPtr x, TransformPtr y)
{
    return std::make_shared<Blended>(std::move(x), std::move(y));
}

TransformPtr composite(TransformPtr a, TransformPtr b)
{
    return std::make_shared<Composite>(std::move(a), std::move(b));
}

TransformPtr separable(std::function<double(double)> fx, std::function<double(double)> fy,
                       std::function<double(double)> ifx, std::function<double(double)> ify)
{
    return std::make_shared<Separable>(std::move(fx), std::move(fy), std::move(ifx), std::move(ify));
}

}  // namespace tvn::plot
