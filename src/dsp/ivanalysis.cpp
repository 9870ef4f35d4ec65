/*
 * Reduces a current-voltage sweep to line fits, numerical derivatives, their extremes, a
 * normalised conductance and a rectification ratio. ivanalysis drives the work: it splits the
 * samples by the sign of the voltage for linregress, applies gradient twice in a row and samples a
 * LinearInterpolator at mirrored voltages. Sample order matters to gradient, which works on
 * neighbours as given, whereas the interpolator sorts a copy of its own. Input that cannot be
 * processed raises ValueError.
 */
#include "dsp/ivanalysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/errors.h"
#include "dsp/spectral.h"

namespace tvn::dsp {

namespace {

// First index of the largest (largest = true) or smallest value; a NaN wins at its first position.
size_t argExtreme(std::span<const double> v, bool largest)
{
    size_t best = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        if (std::isnan(v[i]))
            return i;
        // Strict comparison keeps the first of several equal extremes.
        if (largest ? v[i] > v[best] : v[i] < v[best])
            best = i;
    }
    return best;
}

}  // namespace

LineFit linregress(std::span<const double> x, std::span<const double> y)
{
    if (x.empty() || y.empty())
        throw ValueError("Inputs must not be empty.");
    if (x.size() != y.size())
        throw ValueError("x and y must have the same length");
    const auto [mn, mx] = std::minmax_element(x.begin(), x.end());
    // With identical x values the spread sxx is zero and the slope undefined.
    if (*mn == *mx && x.size() > 1)
        throw ValueError("Cannot calculate a linear regression if all x values are identical");
    const double n = double(x.size());
    const double xm = pairwiseSum(x) / n, ym = pairwiseSum(y) / n;
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        // Deviations from the means are summed instead of raw products, which avoids cancellation
        // when x lies far from zero.
        sxx += (x[i] - xm) * (x[i] - xm);
        sxy += (x[i] - xm) * (y[i] - ym);
    }
    LineFit f;
    f.slope = (sxy / n) / (sxx / n);
    f.intercept = ym - f.slope * xm;
    return f;
}

std::vector<double> gradient(std::span<const double> f, std::span<const double> x)
{
    const size_t n = f.size();
    if (n < 2)
        throw ValueError("Shape of array too small to calculate a numerical gradient, at least (edge_order + 1) "
                         "elements are required.");
    if (x.size() != n)
        throw ValueError("when 1d, distances must match the length of the corresponding dimension");
    std::vector<double> out(n);
    for (size_t i = 1; i + 1 < n; ++i) {
        // The weights allow for uneven spacing and are exact for parabolas. With x = 0, 1, 3 and f
        // = x^2 they are -2/3, 1/2 and 1/6, giving 0 + 0.5 + 1.5 = 2 at x = 1. Equal spacing
        // reduces them to the central difference.
        const double dx1 = x[i] - x[i - 1], dx2 = x[i + 1] - x[i];
        const double a = -(dx2) / (dx1 * (dx1 + dx2));
        const double b = (dx2 - dx1) / (dx1 * dx2);
        const double c = dx1 / (dx2 * (dx1 + dx2));
        out[i] = a * f[i - 1] + b * f[i] + c * f[i + 1];
    }
    // The end points have one neighbour only and fall back to a simple difference.
    out[0] = (f[1] - f[0]) / (x[1] - x[0]);
    out[n - 1] = (f[n - 1] - f[n - 2]) / (x[n - 1] - x[n - 2]);
    return out;
}

LinearInterpolator::LinearInterpolator(std::span<const double> x, std::span<const double> y)
{
    if (x.size() != y.size())
        throw ValueError("x and y arrays must be equal in length along interpolation axis.");
    if (x.size() < 2)
        throw ValueError("x and y arrays must have at least 2 entries");
    // Sorting indices keeps each y with its x, and the caller's arrays remain untouched.
    std::vector<size_t> order(x.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return x[a] < x[b]; });
    for (size_t i : order) {
        m_x.push_back(x[i]);
        m_y.push_back(y[i]);
    }
}

double LinearInterpolator::operator()(double v) const
{
    // searchsorted (left), clipped to [1, n-1]
    size_t hi = size_t(std::lower_bound(m_x.begin(), m_x.end(), v) - m_x.begin());
    // The clamp guarantees a sample on both sides. Values outside the data are therefore
    // extrapolated along the first or last segment.
    hi = std::clamp<size_t>(hi, 1, m_x.size() - 1);
    const size_t lo = hi - 1;
    const double slope = (m_y[hi] - m_y[lo]) / (m_x[hi] - m_x[lo]);
    return slope * (v - m_x[lo]) + m_y[lo];
}

IvAnalysis ivanalysis(std::span<const double> vols, std::span<const double> currents)
{
    if (vols.size() != currents.size())
        throw ValueError("voltages and currents must have the same length");
    if (vols.empty())
        throw ValueError("attempt to get argmin of an empty sequence");
    IvAnalysis r;
    std::vector<double> absV(vols.size());
    for (size_t i = 0; i < vols.size(); ++i)
        absV[i] = std::abs(vols[i]);
    // The sample closest to zero bias stands in for zero, so I0 is a measured current, not an
    // interpolated one.
    r.idx0 = (long long)argExtreme(absV, false);
    r.I0 = currents[size_t(r.idx0)];
    std::vector<double> px, py, nx, ny;
    for (size_t i = 0; i < vols.size(); ++i) {
        // Samples at exactly zero join neither branch. A sweep lacking one polarity leaves that
        // list empty, and linregress then throws.
        if (vols[i] > 0) {
            px.push_back(vols[i]);
            py.push_back(currents[i]);
        } else if (vols[i] < 0) {
            nx.push_back(vols[i]);
            ny.push_back(currents[i]);
        }
    }
    r.positive = linregress(px, py);
    r.negative = linregress(nx, ny);
    r.all = linregress(vols, currents);
    r.dIdV = gradient(currents, vols);
    r.d2IdV2 = gradient(r.dIdV, vols);
    const size_t imax = argExtreme(r.dIdV, true), imin = argExtreme(r.dIdV, false);
    r.Vmax = vols[imax];
    r.Gmax = r.dIdV[imax];
    r.Vmin = vols[imin];
    r.Gmin = r.dIdV[imin];
    r.ratio.resize(vols.size());
    // Ratio of I/V to dI/dV, which is 1 for an ohmic sample; NaN marks points where either
    // division would have a zero divisor.
    for (size_t i = 0; i < vols.size(); ++i)
        r.ratio[i] = (vols[i] != 0 && r.dIdV[i] != 0) ? (currents[i] / vols[i]) / r.dIdV[i] : std::nan("");
    r.Vpk = vols[argExtreme(r.d2IdV2, true)];
    const LinearInterpolator f(vols, currents);
    for (double v0 : vols) {
        if (!(v0 > 0))
            continue;
        // The sweep need not contain -v0, so both currents come from the interpolator. Currents of
        // 4 and -2 give a ratio of 2, while a reverse current of almost zero yields NaN, keeping
        // rr as long as rrVoltages.
        const double ip = f(v0), in = f(-v0);
        r.rrVoltages.push_back(v0);
        r.rr.push_back(std::abs(in) > 1e-15 ? std::abs(ip / in) : std::nan(""));
    }
    return r;
}

}  // namespace tvn::dsp
