#pragma once
// Coordinate transforms: bounding boxes, affine maps, blended (x from one, y from another),
// composite (a then b) and box-to-box maps. Transforms that depend on live state (axes limits,
// figure size) read it through bbox sources each time they are evaluated, so a transform handed
// out once stays right when the state changes.
#include <functional>
#include <memory>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QTransform>

namespace tvn::plot {

// An axis-aligned box given by two corners (x0,y0) and (x1,y1); x1 < x0 is allowed (inverted).
struct Bbox {
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    static Bbox fromBounds(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }
    static Bbox unit() { return {0, 0, 1, 1}; }
    static Bbox null();
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
    double xmin() const { return std::min(x0, x1); }
    double xmax() const { return std::max(x0, x1); }
    double ymin() const { return std::min(y0, y1); }
    double ymax() const { return std::max(y0, y1); }
    bool isNull() const;
    bool contains(double x, double y) const;
    bool overlaps(const Bbox &o) const;
    Bbox unite(const Bbox &o) const;  // null boxes are ignored
    Bbox padded(double p) const { return {x0 - p, y0 - p, x1 + p, y1 + p}; }
    bool operator==(const Bbox &o) const = default;
};

using BboxSource = std::function<Bbox()>;

class Transform;
using TransformPtr = std::shared_ptr<const Transform>;

class Transform : public std::enable_shared_from_this<Transform> {
public:
    virtual ~Transform() = default;
    virtual QPointF map(QPointF p) const = 0;
    // Maps n points in place (the hot path for long lines).
    virtual void mapMany(double *x, double *y, std::size_t n) const;
    virtual TransformPtr inverted() const = 0;
    virtual bool isAffine() const { return false; }
    // The current matrix of an affine transform.
    virtual QTransform matrix() const { return {}; }
    Bbox mapBbox(const Bbox &b) const;
};

// The identity.
TransformPtr identityTransform();
// A fixed affine map (QTransform semantics: x' = m11 x + m21 y + dx).
TransformPtr affine(const QTransform &m);
// scale, then translate
TransformPtr scaleTranslate(double sx, double sy, double tx = 0, double ty = 0);
// Maps the unit box onto the live box of `to`.
TransformPtr bboxTransformTo(BboxSource to);
// Maps the live box of `from` onto the unit box.
TransformPtr bboxTransformFrom(BboxSource from);
// Maps the live box `from` onto the live box `to`.
TransformPtr bboxTransform(BboxSource from, BboxSource to);
// x through `x`, y through `y`.
TransformPtr blended(TransformPtr x, TransformPtr y);
// `a` first, then `b`.
TransformPtr composite(TransformPtr a, TransformPtr b);
// Per-axis non-affine functions (a scale): x' = fx(x), y' = fy(y); inverses given.
TransformPtr separable(std::function<double(double)> fx, std::function<double(double)> fy,
                       std::function<double(double)> ifx, std::function<double(double)> ify);

}  // namespace tvn::plot
