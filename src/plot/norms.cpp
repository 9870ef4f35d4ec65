/*
 * Turns data values into positions along a colour map, 0 at vmin and 1 at vmax, or into colour
 * indices for BoundaryNorm, and converts positions back where the mapping can be inverted. Bulk
 * calls enter through Normalize::operator(), which fills unset limits from the finite data, checks
 * them and then maps value by value. map() and inverse() do not scale by themselves, so limits
 * have to be set or autoscaled beforehand. The classes share this sequence and the vmin/vmax
 * state, and differ in how they choose limits and in the curve between them.
 */
#include "plot/norms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QStringList>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::plot {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The smallest and largest finite value (positive only when asked); lo > hi when there is none.
std::pair<double, double> finiteRange(const double *data, std::size_t n, bool positiveOnly)
{
    // pieces in parallel: an image of 2000 x 2000 values is scanned on its first drawing
    constexpr std::size_t kPiece = std::size_t(1) << 18;
    // One slot per piece, rounded up (300000 values make 2 pieces), lets workers store results
    // without a lock. The {inf, -inf} start is neutral for min and max, so no finite data, or n =
    // 0, comes out as lo > hi.
    std::vector<std::pair<double, double>> part((n + kPiece - 1) / kPiece, {kInf, -kInf});
    parallelFor(n, kPiece, [&](std::size_t i0, std::size_t i1) {
        double lo = kInf, hi = -kInf;
        for (std::size_t i = i0; i < i1; ++i) {
            const double v = data[i];
            if (std::isfinite(v) && (!positiveOnly || v > 0)) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        }
        // The slot follows from where the chunk starts; two chunks starting in the same piece
        // would overwrite each other's range.
        part[i0 / kPiece] = {lo, hi};
    });
    double lo = kInf, hi = -kInf;
    for (const auto &[a, b] : part) {
        lo = std::min(lo, a);
        hi = std::max(hi, b);
    }
    return {lo, hi};
}

}  // namespace

// A limit already set is kept and just the missing one is taken from the data. With vmin = 5 and
// data 1..3, vmax becomes 3, which checkLimits then rejects.
void Normalize::autoscaleNone(const double *data, std::size_t n)
{
    if (m_vmin && m_vmax)
        return;
    const auto [lo, hi] = finiteRange(data, n, false);
    if (lo > hi)
        return;  // nothing finite to scale to
    if (!m_vmin)
        setVmin(lo);
    if (!m_vmax)
        setVmax(hi);
}

void Normalize::autoscale(const double *data, std::size_t n)
{
    // Both limits must be cleared first, because autoscaleNone leaves set ones alone. Data without
    // a finite value leaves them unset.
    m_vmin.reset();
    m_vmax.reset();
    autoscaleNone(data, n);
}

void Normalize::checkLimits() const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    // Equal limits pass here; the map methods handle them before dividing by the range.
    if (*m_vmin > *m_vmax)
        throw ValueError(QStringLiteral("minvalue must be less than or equal to maxvalue"));
}

// Scaling comes before the loop so that the whole array is mapped with the same limits. Checking
// before the loop means bad limits throw before anything is written to out; an empty or all-NaN
// array with unset limits throws too, unless the norm maps to indices. Each value is read before
// its result is stored, so data and out may be the same array.
void Normalize::operator()(const double *data, double *out, std::size_t n)
{
    autoscaleNone(data, n);
    if (!mapsToIndices())
        checkLimits();
    for (std::size_t i = 0; i < n; ++i)
        out[i] = map(data[i]);
}

double Normalize::map(double v) const
{
    checkLimits();
    const double lo = *m_vmin, hi = *m_vmax;
    // A zero range would divide by zero, so numbers map to 0 while NaN (the one value unequal to
    // itself) passes through.
    if (lo == hi)
        return v == v ? 0.0 : v;
    if (m_clip && v == v)
        v = std::clamp(v, lo, hi);
    // Without clipping the result may leave 0..1: for limits 10..20, 25 gives 1.5.
    return (v - lo) / (hi - lo);
}

double Normalize::inverse(double v) const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    return *m_vmin + v * (*m_vmax - *m_vmin);
}

// --- LogNorm ---

void LogNorm::autoscaleNone(const double *data, std::size_t n)
{
    if (m_vmin && m_vmax)
        return;
    // Zero and negative values have no logarithm and are ignored: -1, 0, 2, 50 scale to 2..50.
    const auto [lo, hi] = finiteRange(data, n, true);
    if (lo > hi)
        return;
    if (!m_vmin)
        m_vmin = lo;
    if (!m_vmax)
        m_vmax = hi;
}

void LogNorm::autoscale(const double *data, std::size_t n)
{
    m_vmin.reset();
    m_vmax.reset();
    autoscaleNone(data, n);
}

void LogNorm::checkLimits() const
{
    Normalize::checkLimits();
    // Equal limits are exempt because map returns before taking a logarithm of them.
    if (*m_vmin != *m_vmax && (*m_vmin <= 0 || !std::isfinite(std::log10(*m_vmax))))
        throw ValueError(QStringLiteral("Invalid vmin or vmax"));
}

double LogNorm::map(double v) const
{
    checkLimits();
    const double lo = *m_vmin, hi = *m_vmax;
    if (lo == hi)
        return v == v ? 0.0 : v;
    // Clipping precedes the sign test, so with limits 1..100 a value of -5 is raised to 1 and maps
    // to 0; without clipping it becomes NaN.
    if (m_clip && v == v)
        v = std::clamp(v, lo, hi);
    if (!(v > 0))
        return kNaN;  // masked: the bad colour
    const double t0 = std::log10(lo), t1 = std::log10(hi);
    const double t = (std::log10(v) - t0) / (t1 - t0);
    return std::isfinite(t) ? t : kNaN;
}

double LogNorm::inverse(double v) const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    checkLimits();
    const double t0 = std::log10(*m_vmin), t1 = std::log10(*m_vmax);
    return std::pow(10.0, t0 + v * (t1 - t0));
}

// --- SymLogNorm ---

SymLogNorm::SymLogNorm(double linthresh, double linscale, std::optional<double> vmin, std::optional<double> vmax,
                       bool clip, double base)
    : Normalize(vmin, vmax, clip), m_linthresh(linthresh), m_linscale(linscale), m_base(base)
{
    // Written as a negation so that NaN is rejected as well.
    if (!(linthresh > 0))
        throw ValueError(QStringLiteral("'linthresh' must be positive"));
    m_linscaleAdj = linscale / (1.0 - 1.0 / base);
}

// Linear up to linthresh, logarithmic beyond, mirrored for negative values. The branches meet at
// the threshold, where the logarithm is 0. With linthresh 2, linscale 1 and base 10 the adjusted
// scale is 1.111, so 2 gives 2.222 and 200 gives 2 * (1.111 + 2) = 6.222.
double SymLogNorm::transform(double v) const
{
    const double a = std::abs(v);
    if (a <= m_linthresh)
        return v * m_linscaleAdj;
    const double s = v < 0 ? -1.0 : 1.0;
    return s * m_linthresh * (m_linscaleAdj + std::log(a / m_linthresh) / std::log(m_base));
}

double SymLogNorm::inverseTransform(double v) const
{
    const double a = std::abs(v);
    // The threshold as it appears after transform, which decides the branch to undo: 2.222 in the
    // example there, so 6.222 goes back through the power to 200.
    const double invlinthresh = m_linthresh * m_linscaleAdj;
    if (a <= invlinthresh)
        return v / m_linscaleAdj;
    const double s = v < 0 ? -1.0 : 1.0;
    return s * m_linthresh * std::pow(m_base, a / m_linthresh - m_linscaleAdj);
}

double SymLogNorm::map(double v) const
{
    checkLimits();
    const double lo = *m_vmin, hi = *m_vmax;
    if (lo == hi)
        return v == v ? 0.0 : v;
    if (m_clip && v == v)
        v = std::clamp(v, lo, hi);
    // The limits go through the same curve and may be zero or negative; limits -10..10 put 0 at
    // 0.5.
    const double t0 = transform(lo), t1 = transform(hi);
    return (transform(v) - t0) / (t1 - t0);
}

double SymLogNorm::inverse(double v) const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    const double t0 = transform(*m_vmin), t1 = transform(*m_vmax);
    return inverseTransform(t0 + v * (t1 - t0));
}

// --- PowerNorm ---

double PowerNorm::map(double v) const
{
    checkLimits();
    const double lo = *m_vmin, hi = *m_vmax;
    if (lo == hi)
        return v == v ? 0.0 : v;
    if (m_clip && v == v)
        v = std::clamp(v, lo, hi);
    if (v != v)
        return v;
    // Values below vmin are held at 0, since a negative base with a fractional exponent would give
    // NaN. For gamma 0.5 and limits 0..4, 1 maps to 1 / 2 = 0.5.
    const double d = std::max(v - lo, 0.0);
    return std::pow(d, m_gamma) / std::pow(hi - lo, m_gamma);
}

double PowerNorm::inverse(double v) const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    return std::pow(v, 1.0 / m_gamma) * (*m_vmax - *m_vmin) + *m_vmin;
}

// --- TwoSlopeNorm ---

TwoSlopeNorm::TwoSlopeNorm(double vcenter, std::optional<double> vmin, std::optional<double> vmax)
    : Normalize(vmin, vmax), m_vcenter(vcenter)
{
    // Limits given here must lie strictly on either side of the centre; checkLimits also accepts
    // equality, which autoscaleNone can produce.
    if ((vmin && vcenter <= *vmin) || (vmax && vcenter >= *vmax) || (vmin && vmax && *vmin >= *vmax))
        throw ValueError(QStringLiteral("vmin, vcenter, and vmax must be in ascending order"));
}

void TwoSlopeNorm::autoscaleNone(const double *data, std::size_t n)
{
    Normalize::autoscaleNone(data, n);
    // Data on one side of the centre pulls the other limit onto it: values 2..8 around 0 give
    // limits 0..8, and 0 still maps to 0.5.
    if (m_vmin && *m_vmin > m_vcenter)
        m_vmin = m_vcenter;
    if (m_vmax && *m_vmax < m_vcenter)
        m_vmax = m_vcenter;
}

void TwoSlopeNorm::checkLimits() const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    if (!(*m_vmin <= m_vcenter && m_vcenter <= *m_vmax))
        throw ValueError(QStringLiteral("vmin, vcenter, vmax must increase monotonically"));
}

namespace {

// np.interp through three rising points, -inf / inf outside them.
double interp3(double v, const double (&x)[3], const double (&y)[3])
{
    if (v != v)
        return v;
    if (v < x[0])
        return -kInf;
    if (v > x[2])
        return kInf;
    // The first segment is taken up to the middle point unless it has no width; the second covers
    // the rest.
    const int k = v <= x[1] && x[1] > x[0] ? 0 : 1;
    // A segment without width returns its upper end instead of computing 0 / 0.
    if (x[k + 1] == x[k])
        return y[k + 1];
    return y[k] + (v - x[k]) * (y[k + 1] - y[k]) / (x[k + 1] - x[k]);
}

}  // namespace

double TwoSlopeNorm::map(double v) const
{
    checkLimits();
    // Each side gets half the colour range whatever its width: with -1, 0, 10, the value -0.5 maps
    // to 0.25 and 5 to 0.75.
    const double x[3] = {*m_vmin, m_vcenter, *m_vmax};
    const double y[3] = {0.0, 0.5, 1.0};
    return interp3(v, x, y);
}

double TwoSlopeNorm::inverse(double v) const
{
    if (!scaled())
        throw ValueError(QStringLiteral("Not invertible until both vmin and vmax are set"));
    const double x[3] = {0.0, 0.5, 1.0};
    const double y[3] = {*m_vmin, m_vcenter, *m_vmax};
    return interp3(v, x, y);
}

// --- CenteredNorm ---

CenteredNorm::CenteredNorm(double vcenter, std::optional<double> halfrange, bool clip)
    : Normalize(std::nullopt, std::nullopt, clip), m_vcenter(vcenter)
{
    setHalfrange(halfrange);
}

void CenteredNorm::setVcenter(double c)
{
    m_vcenter = c;
    // The limits are derived from centre and half range, so moving the centre has to recompute
    // them.
    setHalfrange(m_halfrange);
}

void CenteredNorm::setHalfrange(std::optional<double> h)
{
    m_halfrange = h;
    if (!h) {
        m_vmin.reset();
        m_vmax.reset();
    } else {
        m_vmin = m_vcenter - std::abs(*h);
        m_vmax = m_vcenter + std::abs(*h);
    }
}

void CenteredNorm::autoscale(const double *data, std::size_t n)
{
    const auto [lo, hi] = finiteRange(data, n, false);
    if (lo > hi)
        return;
    // The larger distance keeps the limits symmetric: data -2..5 around 0 gives -5..5.
    setHalfrange(std::max(m_vcenter - lo, hi - m_vcenter));
}

void CenteredNorm::autoscaleNone(const double *data, std::size_t n)
{
    // The half range, not the limits, marks the norm as scaled, so later arrays do not rescale it.
    if (!m_halfrange && n)
        autoscale(data, n);
}

// --- BoundaryNorm ---

BoundaryNorm::BoundaryNorm(std::vector<double> boundaries, int ncolors, bool clip, const QString &extend)
    : Normalize(std::nullopt, std::nullopt, clip), m_boundaries(std::move(boundaries)), m_ncolors(ncolors),
      m_extend(extend)
{
    if (clip && extend != QLatin1String("neither"))
        throw ValueError(QStringLiteral("'clip=True' is not compatible with 'extend'"));
    if (extend != QLatin1String("neither") && extend != QLatin1String("both") && extend != QLatin1String("min") &&
        extend != QLatin1String("max"))
        throw ValueError(
            QStringLiteral("'%1' is not a valid value for extend; supported values are 'neither', 'both', 'min', 'max'")
                .arg(extend));
    if (m_boundaries.size() < 2) {
        QStringList b;
        for (double v : m_boundaries)
            b << QString::number(v);
        throw ValueError(QStringLiteral("You must provide at least 2 boundaries (1 region) but you passed in [%1]")
                             .arg(b.join(", ")));
    }
    if (!std::is_sorted(m_boundaries.begin(), m_boundaries.end()))
        throw ValueError(QStringLiteral("boundaries must be monotonically increasing"));
    m_vmin = m_boundaries.front();
    m_vmax = m_boundaries.back();
    const bool below = extend == QLatin1String("both") || extend == QLatin1String("min");
    const bool above = extend == QLatin1String("both") || extend == QLatin1String("max");
    m_offset = below ? 1 : 0;
    // Each extension adds a region beside those between boundaries: 4 boundaries with "both" make
    // 5. m_offset shifts the inner regions up when index 0 is kept for the lower extension.
    m_nregions = int(m_boundaries.size()) - 1 + (below ? 1 : 0) + (above ? 1 : 0);
    if (m_nregions > m_ncolors)
        throw ValueError(QStringLiteral("There are %1 color bins including extensions, but ncolors = %2; ncolors "
                                        "must equal or exceed the number of bins")
                             .arg(m_nregions)
                             .arg(m_ncolors));
}

double BoundaryNorm::map(double v) const
{
    // NaN takes the bad colour (not the over colour its fill value would give)
    if (v != v)
        return v;
    const double lo = m_boundaries.front(), hi = m_boundaries.back();
    int maxCol = m_ncolors;
    if (m_clip) {
        v = std::clamp(v, lo, hi);
        maxCol = m_ncolors - 1;
    }
    // Results of -1 and ncolors lie just outside the valid indices 0..ncolors-1, which keeps
    // values out of range distinct. The last boundary itself counts as above; clipping turns that
    // result into the last colour.
    if (v < lo)
        return -1;
    if (v >= hi)
        return maxCol;
    // np.digitize: the number of boundaries <= v
    const int bin = int(std::upper_bound(m_boundaries.begin(), m_boundaries.end(), v) - m_boundaries.begin());
    double iret = bin - 1 + m_offset;
    if (m_ncolors > m_nregions) {
        // A single region takes the middle colour, as the spreading formula would divide by zero.
        if (m_nregions == 1)
            iret = iret == 0 ? double((m_ncolors - 1) / 2) : iret;
        else
            iret = double(m_ncolors - 1) / double(m_nregions - 1) * iret;
    }
    return double(int(iret));  // truncation, as the int16 cast
}

double BoundaryNorm::inverse(double) const
{
    throw ValueError(QStringLiteral("BoundaryNorm is not invertible"));
}

}  // namespace tvn::plot
