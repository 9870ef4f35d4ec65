/*
 * Fits a smooth curve to samples as a weighted sum of local polynomial pieces, with a penalty on
 * the coefficients. The constructor places the knots and stores, for each sample, its degree + 1
 * basis values and the index of the first coefficient they belong to. The matrix and vector
 * products read only those two tables, so their cost grows with the sample count and not with a
 * full matrix. solve() chains them: weighted matrix, penalty, right-hand side, band solve, then
 * back to sample space. toCoefficients() and btd1b() rely on x being in ascending order.
 */
#include "baseline/pspline.h"

#include <algorithm>
#include <cmath>

#include "baseline/params.h"

namespace tvn::baseline {

// Band k holds the entries (j, j + k), so it has n - k of them, and the inner loop stops there.
void addBand(SymBand &a, const SymBand &b, double scale)
{
    for (int k = 0; k <= b.bw; ++k)
        for (std::size_t j = 0; j + k < b.n; ++j)
            a.at(k, j) += scale * b.at(k, j);
}

PSpline::PSpline(CSpan x, std::int64_t numKnots, std::int64_t degree, int diffOrder, double lam)
    : m_n(x.size()), m_x(x.begin(), x.end())
{
    // At least two knots keep the divisor nk - 1 of the spacing above zero.
    if (numKnots < 2)
        valueError("the number of knots must be at least 2");
    if (degree < 0)
        valueError("spline degree must be greater than or equal to 0");
    // the basis holds (degree + 1) values per sample: refuse sizes no fit could use
    if (degree > 1000 || numKnots > std::int64_t(1) << 26)
        valueError("spline degree or number of knots is too large");
    // Must come before the minimum and maximum are dereferenced below.
    if (x.empty())
        valueError("the data must not be empty");
    m_degree = int(degree);
    const std::size_t nk = std::size_t(numKnots);
    const std::size_t p = std::size_t(degree);
    const double xmin = *std::min_element(x.begin(), x.end());
    const double xmax = *std::max_element(x.begin(), x.end());
    const double dx = (xmax - xmin) / double(nk - 1);
    // np.linspace-like construction of the outer knots, and the inner knots exactly at the ends
    auto linspace = [](double a, double b, std::size_t num, Vec &out) {
        // Degree 1 asks for a single outer knot, where the step would divide by zero.
        if (num == 1) {
            out.push_back(a);
            return;
        }
        const double step = (b - a) / double(num - 1);
        for (std::size_t i = 0; i < num; ++i)
            out.push_back(i + 1 == num ? b : a + double(i) * step);
    };
    if (p > 0)
        linspace(xmin - double(p) * dx, xmin - dx, p, m_knots);
    linspace(xmin, xmax, nk, m_knots);
    if (p > 0)
        linspace(xmax + dx, xmax + double(p) * dx, p, m_knots);
    // Equals numKnots + degree - 1. For 5 knots, degree 3 and x over [0, 4], the knots run from -3
    // to 7, which is 11 knots and 7 coefficients.
    m_numCoef = m_knots.size() - p - 1;
    if (diffOrder >= 0 && std::size_t(diffOrder) >= m_numCoef)
        valueError("the difference order must be less than the number of spline coefficients");

    m_first.resize(m_n);
    m_values.assign(m_n * (p + 1), 0.0);
    Vec left(p + 1), right(p + 1), nv(p + 1);
    std::size_t maxJump = 0;
    for (std::size_t i = 0; i < m_n; ++i) {
        const double xi = x[i];
        // span j with t[j] <= x < t[j + 1], the last interval closed on the right
        auto it =
            std::upper_bound(m_knots.begin() + std::ptrdiff_t(p), m_knots.begin() + std::ptrdiff_t(m_numCoef), xi);
        // The search range leaves out the knot at xmax, so a sample there lands in the last
        // interval instead of one past it.
        std::size_t span = std::size_t(it - m_knots.begin()) - 1;
        span = std::clamp(span, p, m_numCoef - 1);
        // Raises the degree by one per pass, in place, with `saved` carrying the share that moves
        // to the next basis function. For degree 1, knots 0 and 1 and xi = 0.25, left is 0.25 and
        // right 0.75, giving values 0.75 and 0.25.
        nv[0] = 1.0;
        for (std::size_t j = 1; j <= p; ++j) {
            left[j] = xi - m_knots[span + 1 - j];
            right[j] = m_knots[span + j] - xi;
            double saved = 0.0;
            for (std::size_t r = 0; r < j; ++r) {
                const double temp = nv[r] / (right[r + 1] + left[j - r]);
                nv[r] = saved + right[r + 1] * temp;
                saved = left[j - r] * temp;
            }
            nv[j] = saved;
        }
        // The nonzero functions at this sample are span - p to span, so value r belongs to
        // coefficient m_first[i] + r.
        m_first[i] = span - p;
        std::copy(nv.begin(), nv.end(), m_values.begin() + std::ptrdiff_t(i * (p + 1)));
        if (i > 0)
            maxJump = std::max(maxJump, m_first[i] - m_first[i - 1]);
    }
    m_bandwidth = int(p);
    // An order of zero or less still builds the first-order band, which is then zeroed, so
    // m_penalty has a valid shape and lam is checked either way.
    m_penalty = diffPenalty(m_numCoef, std::max(diffOrder, 1), checkLam(lam));
    if (diffOrder <= 0)
        std::fill(m_penalty.band.begin(), m_penalty.band.end(), 0.0);
    (void)maxJump;
}

Vec PSpline::coefficientPositions() const
{
    Vec pos(m_numCoef);
    const std::size_t p = std::size_t(m_degree);
    for (std::size_t j = 0; j < m_numCoef; ++j) {
        // Degree 0 has no knots to average, so the middle of the interval is used.
        if (p == 0) {
            pos[j] = 0.5 * (m_knots[j] + m_knots[j + 1]);
            continue;
        }
        double s = 0.0;
        for (std::size_t k = 1; k <= p; ++k)
            s += m_knots[j + k];
        // With knots from -3 to 7 and degree 3, the first position is the mean of -2, -1 and 0,
        // which is -1: end positions can lie outside the data.
        pos[j] = s / double(p);
    }
    return pos;
}

Vec PSpline::toCoefficients(CSpan values) const
{
    const Vec pos = coefficientPositions();
    Vec out(pos.size());
    const std::size_t n = m_x.size();
    for (std::size_t j = 0; j < pos.size(); ++j) {
        const double q = pos[j];
        // Positions at or beyond the data ends take the end value; nothing is extrapolated.
        if (q <= m_x.front()) {
            out[j] = values[0];
        } else if (q >= m_x.back()) {
            out[j] = values[n - 1];
        } else {
            // Finds the first x above q, so x0 <= q < x1 and the slope never divides by zero, even
            // with repeated x values.
            const std::size_t k = std::size_t(std::upper_bound(m_x.begin(), m_x.end(), q) - m_x.begin());
            const double x0 = m_x[k - 1], x1 = m_x[k];
            const double slope = (values[k] - values[k - 1]) / (x1 - x0);
            out[j] = slope * (q - x0) + values[k - 1];
        }
    }
    return out;
}

SymBand PSpline::btwb(CSpan w, int minBandwidth) const
{
    const std::size_t p = std::size_t(m_degree);
    // The caller can ask for a wider band so that a penalty can be added in place.
    SymBand a(m_numCoef, std::max(m_bandwidth, minBandwidth));
    for (std::size_t i = 0; i < m_n; ++i) {
        const double *v = &m_values[i * (p + 1)];
        const std::size_t f = m_first[i];
        for (std::size_t r = 0; r <= p; ++r) {
            const double wr = w[i] * v[r];
            for (std::size_t s = r; s <= p; ++s)
                a.at(int(s - r), f + r) += wr * v[s];
        }
    }
    return a;
}

SymBand PSpline::btd1b(double scale, int minBandwidth) const
{
    const std::size_t p = std::size_t(m_degree);
    std::size_t jump = 0;
    for (std::size_t i = 1; i < m_n; ++i)
        jump = std::max(jump, m_first[i] - m_first[i - 1]);
    // Neighbouring samples can start at different coefficients. With degree 3 and starts 2 and 4,
    // the products reach from coefficient 2 to 7, an offset of 5 = 3 + 2.
    SymBand a(m_numCoef, std::max<int>(int(p + jump), minBandwidth));
    auto addOuter = [&](std::size_t i, std::size_t k, double t) {
        const double *vi = &m_values[i * (p + 1)];
        const double *vk = &m_values[k * (p + 1)];
        for (std::size_t r = 0; r <= p; ++r)
            for (std::size_t s = 0; s <= p; ++s) {
                const std::size_t a1 = m_first[i] + r, a2 = m_first[k] + s;
                if (a2 < a1)
                    continue;  // the lower triangle is stored once
                a.at(int(a2 - a1), a1) += t * vi[r] * vk[s];
            }
    };
    for (std::size_t i = 0; i < m_n; ++i) {
        // The product of first differences has 2 on its diagonal, 1 at both ends, and -1 beside
        // it.
        const double diag = (i == 0 || i + 1 == m_n) ? 1.0 : 2.0;
        addOuter(i, i, scale * diag);
        if (i + 1 < m_n) {
            // Both orders are needed, because addOuter drops whatever falls below the diagonal and
            // each order supplies a different part of the upper triangle.
            addOuter(i, i + 1, -scale);
            addOuter(i + 1, i, -scale);
        }
    }
    return a;
}

Vec PSpline::btv(CSpan v) const
{
    const std::size_t p = std::size_t(m_degree);
    Vec out(m_numCoef, 0.0);
    for (std::size_t i = 0; i < m_n; ++i) {
        const double *b = &m_values[i * (p + 1)];
        for (std::size_t r = 0; r <= p; ++r)
            out[m_first[i] + r] += b[r] * v[i];
    }
    return out;
}

Vec PSpline::evaluate(CSpan coef) const
{
    const std::size_t p = std::size_t(m_degree);
    Vec out(m_n, 0.0);
    for (std::size_t i = 0; i < m_n; ++i) {
        const double *b = &m_values[i * (p + 1)];
        double s = 0.0;
        for (std::size_t r = 0; r <= p; ++r)
            s += b[r] * coef[m_first[i] + r];
        out[i] = s;
    }
    return out;
}

Vec PSpline::solve(CSpan w, CSpan y, const Vec *rhsExtra, const SymBand *penalty)
{
    // A penalty passed in replaces the stored one for this call; it is not added to it.
    const SymBand &pen = penalty ? *penalty : m_penalty;
    SymBand a = btwb(w, pen.bw);
    addBand(a, pen);
    Vec wy(m_n);
    for (std::size_t i = 0; i < m_n; ++i)
        wy[i] = w[i] * y[i];
    // m_coef first holds the right-hand side, including rhsExtra, which has one value per
    // coefficient; the solver then overwrites it with the solution.
    m_coef = btv(wy);
    if (rhsExtra)
        for (std::size_t j = 0; j < m_coef.size(); ++j)
            m_coef[j] += (*rhsExtra)[j];
    solveSymBand(a, m_coef);
    return evaluate(m_coef);
}

}  // namespace tvn::baseline
