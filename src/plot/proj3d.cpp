/*
 * Builds the 4x4 matrices that carry a 3-D point from data to picture and pushes points through
 * them. Points are column vectors, so multiply(a, b) applies b first: the world matrix belongs
 * rightmost, then the view, then the perspective or orthographic one. Projection3D holds the
 * finished matrix and scales z before using it. Degenerate input is not checked and yields
 * infinities or NaN.
 */
#include "plot/proj3d.h"

#include <cmath>
#include <limits>

#include "base/executor.h"
#include "plot/scale.h"

namespace tvn::plot {

Mat4 identity4()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Mat4 multiply(const Mat4 &a, const Mat4 &b)
{
    Mat4 c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[i * 4 + k] * b[k * 4 + j];
            c[i * 4 + j] = s;
        }
    return c;
}

// With x limits 2 and 6 and an aspect of 2, dx is 2 and x = 4 lands at 4/2 - 2/2 = 1, the middle
// of [0, 2]. Equal limits make dx zero.
Mat4 worldTransformation(double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                         const Vec3 &aspect)
{
    const double dx = (xmax - xmin) / aspect[0];
    const double dy = (ymax - ymin) / aspect[1];
    const double dz = (zmax - zmin) / aspect[2];
    return {1 / dx, 0, 0, -xmin / dx, 0, 1 / dy, 0, -ymin / dy, 0, 0, 1 / dz, -zmin / dz, 0, 0, 0, 1};
}

namespace {

Vec3 sub(const Vec3 &a, const Vec3 &b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vec3 unit(const Vec3 &a)
{
    const double n = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return {a[0] / n, a[1] / n, a[2] / n};
}

}  // namespace

// n points from the centre back to the eye, so what lies in front of the camera gets a negative z.
// An up vector parallel to n, or an eye at the centre, leaves unit() dividing by zero.
Mat4 viewTransformation(const Vec3 &eye, const Vec3 &centre, const Vec3 &up, double roll)
{
    const Vec3 n = unit(sub(eye, centre));
    Vec3 u = unit(cross(up, n));
    Vec3 v = cross(n, u);
    if (roll != 0) {
        // A positive turn of the camera turns the world the other way.
        const double angle = -roll;
        // t equals 1 - cos(angle); the half-angle form keeps its precision for small turns. The
        // matrix r rotates about n, so n itself needs no turning.
        const double s = std::sin(angle), c = std::cos(angle), t = 2 * std::pow(std::sin(angle / 2), 2);
        const double vx = n[0], vy = n[1], vz = n[2];
        const double r[9] = {t * vx * vx + c,      t * vx * vy - vz * s, t * vx * vz + vy * s,
                             t * vy * vx + vz * s, t * vy * vy + c,      t * vy * vz - vx * s,
                             t * vz * vx - vy * s, t * vz * vy + vx * s, t * vz * vz + c};
        auto turn = [&](const Vec3 &a) {
            return Vec3{r[0] * a[0] + r[1] * a[1] + r[2] * a[2], r[3] * a[0] + r[4] * a[1] + r[5] * a[2],
                        r[6] * a[0] + r[7] * a[1] + r[8] * a[2]};
        };
        u = turn(u);
        v = turn(v);
    }
    Mat4 mr = identity4(), mt = identity4();
    for (int j = 0; j < 3; ++j) {
        mr[0 * 4 + j] = u[std::size_t(j)];
        mr[1 * 4 + j] = v[std::size_t(j)];
        mr[2 * 4 + j] = n[std::size_t(j)];
        mt[j * 4 + 3] = -eye[std::size_t(j)];
    }
    // The shift of the eye to the origin must come before the rotation.
    return multiply(mr, mt);
}

// The last row makes w = -z, so the divide shrinks x and y with distance. Depth is -1 at z =
// zfront and 1 at z = zback.
Mat4 perspTransformation(double zfront, double zback, double focalLength)
{
    const double e = focalLength;
    const double b = (zfront + zback) / (zfront - zback);
    const double c = -2 * (zfront * zback) / (zfront - zback);
    return {e, 0, 0, 0, 0, e, 0, 0, 0, 0, b, c, 0, 0, -1, 0};
}

// For zfront = -10 and zback = 10, w is 20 at every z, so x becomes 2x/20 and nothing shrinks with
// distance.
Mat4 orthoTransformation(double zfront, double zback)
{
    const double a = -(zfront + zback);
    const double b = -(zfront - zback);
    return {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, 0, 0, 0, a, b};
}

void projectPoints(const Mat4 &m, double *x, double *y, double *z, std::size_t n)
{
    // Each index touches only its own three entries, so separate ranges can run at once.
    auto run = [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const Vec3 p = projectPoint(m, x[i], y[i], z[i]);
            x[i] = p[0];
            y[i] = p[1];
            z[i] = p[2];
        }
    };
    parallelFor(n, 65536, run);
}

double Projection3D::scaledZ(double z) const
{
    if (!zscale || zscale->isLinear())
        return z;
    // The negated test also catches NaN.
    if (zscale->name() == QLatin1String("log") && !(z > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return zscale->forward(z);
}

void Projection3D::points(double *x, double *y, double *z, std::size_t n) const
{
    if (zscale && !zscale->isLinear())
        for (std::size_t i = 0; i < n; ++i)
            z[i] = scaledZ(z[i]);
    projectPoints(m, x, y, z, n);
}

// fmod keeps the sign of its argument, hence the second round: -900 gives -180, then 180.
double normAngle(double a)
{
    a = std::fmod(std::fmod(a + 360, 360) + 360, 360);
    return a > 180 ? a - 360 : a;
}

// A half turn keeps a text's slope, so 135 becomes -45.
double normTextAngle(double a)
{
    a = std::fmod(std::fmod(a + 180, 180) + 180, 180);
    return a > 90 ? a - 180 : a;
}

}  // namespace tvn::plot
