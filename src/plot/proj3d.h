#pragma once
// The projection of a 3-D axes: 4x4 homogeneous matrices (row-major) from data limits to a unit
// box, from the box to the viewer's frame, and from there to the picture plane, as the plotting
// library's 3-D toolkit builds them; and points pushed through them.
#include <array>
#include <cstddef>
#include <memory>

namespace tvn::plot {

using Mat4 = std::array<double, 16>;
using Vec3 = std::array<double, 3>;

Mat4 identity4();
Mat4 multiply(const Mat4 &a, const Mat4 &b);
// Scales the data box onto [0, aspect_i] in each direction.
Mat4 worldTransformation(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                         const Vec3 &aspect);
// A camera at `eye` looking at `centre` with `up` pointing up, turned by `roll` (radians).
Mat4 viewTransformation(const Vec3 &eye, const Vec3 &centre, const Vec3 &up, double roll);
Mat4 perspTransformation(double zfront, double zback, double focalLength);
Mat4 orthoTransformation(double zfront, double zback);

// One point through M with the perspective divide: (x, y, depth).
inline Vec3 projectPoint(const Mat4 &m, double x, double y, double z)
{
    const double w = m[12] * x + m[13] * y + m[14] * z + m[15];
    return {(m[0] * x + m[1] * y + m[2] * z + m[3]) / w, (m[4] * x + m[5] * y + m[6] * z + m[7]) / w,
            (m[8] * x + m[9] * y + m[10] * z + m[11]) / w};
}

// n points in place: x, y take the projected picture coordinates, z the depth.
void projectPoints(const Mat4 &m, double *x, double *y, double *z, std::size_t n);

class Scale;

// A 3-D axes' projection: the z values go through the z axis' scale first (a log axis places
// them by their logarithm), then through M. On a log axis a value at or below zero has no place
// and becomes NaN, so that a line breaks and a point or vertex is left out there.
struct Projection3D {
    Mat4 m;
    std::shared_ptr<const Scale> zscale;  // null or linear: z as it is

    double scaledZ(double z) const;
    Vec3 point(double x, double y, double z) const { return projectPoint(m, x, y, scaledZ(z)); }
    // As projectPoints, z scaled in place first.
    void points(double *x, double *y, double *z, std::size_t n) const;
};

// Angles folded into (-180, 180] and texts' angles into (-90, 90].
double normAngle(double a);
double normTextAngle(double a);

}  // namespace tvn::plot
