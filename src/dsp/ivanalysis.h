#pragma once
// Current-voltage analysis of per-sweep mean voltages and currents: line fits of the positive,
// negative and whole branches, the differential conductance and its derivative, and the
// rectification ratio. Voltages in mV and currents in pA give conductances in nS.
#include <span>
#include <vector>

namespace tvn::dsp {

struct LineFit {
    double slope = 0;
    double intercept = 0;
};

// Ordinary least squares y = slope x + intercept. ValueError for no points or, with more than
// one point, all x equal; a single point gives NaN.
LineFit linregress(std::span<const double> x, std::span<const double> y);

// dy/dx with (non-uniform) coordinates: second-order differences inside, one-sided at the ends.
// ValueError for fewer than two points.
std::vector<double> gradient(std::span<const double> y, std::span<const double> x);

// Piecewise-linear interpolation through the points ordered by x (ties keep their order),
// continued along the end segments. ValueError for fewer than two points.
class LinearInterpolator {
public:
    LinearInterpolator(std::span<const double> x, std::span<const double> y);
    double operator()(double x) const;

private:
    std::vector<double> m_x, m_y;
};

struct IvAnalysis {
    long long idx0 = 0;  // first voltage of smallest magnitude
    double I0 = 0;
    LineFit positive, negative, all;
    std::vector<double> dIdV, d2IdV2;
    double Vmax = 0, Gmax = 0, Vmin = 0, Gmin = 0;
    double Vpk = 0;                  // threshold voltage: first position of the largest d2I/dV2
    std::vector<double> ratio;       // (I / V) / (dI/dV), NaN where V or dI/dV is 0
    std::vector<double> rrVoltages;  // the positive voltages, in sweep order
    std::vector<double> rr;          // |f(V0) / f(-V0)|, NaN where |f(-V0)| <= 1e-15
};

// Needs at least two different voltages on each side of 0 for the branch fits.
IvAnalysis ivanalysis(std::span<const double> vols, std::span<const double> currents);

}  // namespace tvn::dsp
