#pragma once
// Penalised B-splines: the basis on uniform knots spanning x (extended by `degree` knots on each
// side), and the banded normal equations (B'WB + penalty) c = B'W y.
#include "baseline/solvers.h"

namespace tvn::baseline {

class PSpline {
public:
    PSpline(CSpan x, std::int64_t numKnots, std::int64_t degree, int diffOrder, double lam);

    std::size_t numCoefficients() const { return m_numCoef; }
    int degree() const { return m_degree; }
    const Vec &knots() const { return m_knots; }
    // Greville abscissae: the positions of the coefficients on the x axis.
    Vec coefficientPositions() const;
    // A data-length vector carried to the coefficients by linear interpolation at their positions.
    Vec toCoefficients(CSpan values) const;

    // lam D'D of the coefficients (symmetric band).
    const SymBand &penalty() const { return m_penalty; }
    SymBand &penalty() { return m_penalty; }
    // B'WB as a symmetric band of the basis bandwidth (at least `minBandwidth`).
    SymBand btwb(CSpan w, int minBandwidth = 0) const;
    Vec btv(CSpan v) const;          // B' v
    Vec evaluate(CSpan coef) const;  // B c
    // B' T B for the data-space first-difference penalty T = D1'D1, times `scale`.
    SymBand btd1b(double scale, int minBandwidth) const;
    int basisBandwidth() const { return m_bandwidth; }

    // Solves (B'WB + penalty) c = B'(w y) + extra; returns the baseline and stores c.
    Vec solve(CSpan w, CSpan y, const Vec *rhsExtra = nullptr, const SymBand *penalty = nullptr);
    const Vec &coefficients() const { return m_coef; }

private:
    std::size_t m_n = 0, m_numCoef = 0;
    int m_degree = 3;
    int m_bandwidth = 0;
    Vec m_knots;
    std::vector<std::size_t> m_first;  // first nonzero basis index per sample
    Vec m_values;                      // (degree + 1) values per sample
    Vec m_x;
    SymBand m_penalty;
    Vec m_coef;
};

// Adds b into a (same size; a's bandwidth must be at least b's).
void addBand(SymBand &a, const SymBand &b, double scale = 1.0);

}  // namespace tvn::baseline
