#include "fit/peakguess.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/errors.h"

namespace tvn::fit {

namespace {

// For every point, the lowest value from just after the nearest strictly higher point before it
// (or from the first point) up to the point itself: one pass with a stack of ever lower points,
// each holding the lowest value of the stretch it closes.
std::vector<double> lowestSinceHigher(std::span<const double> y, bool backwards)
{
    const std::size_t n = y.size();
    struct Entry {
        double value, lowest;
    };
    std::vector<Entry> stack;
    std::vector<double> out(n);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = backwards ? n - 1 - k : k;
        double lowest = y[i];
        while (!stack.empty() && stack.back().value <= y[i]) {
            lowest = std::min(lowest, stack.back().lowest);
            stack.pop_back();
        }
        stack.push_back({y[i], lowest});
        out[i] = lowest;
    }
    return out;
}

}  // namespace

std::vector<PeakPoints> distinctPeaks(std::span<const double> y, std::span<const double> x, std::size_t count)
{
    Vec px, py;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i)
        if (std::isfinite(x[i]) && std::isfinite(y[i])) {
            px.push_back(x[i]);
            py.push_back(y[i]);
        }
    const std::size_t n = px.size();
    if (n == 0 || count == 0)
        return {};
    if (!std::is_sorted(px.begin(), px.end())) {
        std::vector<std::size_t> order(n);
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return px[a] < px[b]; });
        Vec sx(n), sy(n);
        for (std::size_t k = 0; k < n; ++k) {
            sx[k] = px[order[k]];
            sy[k] = py[order[k]];
        }
        px.swap(sx);
        py.swap(sy);
    }
    // local maxima: runs of equal values with lower neighbours (or an edge) on both sides, each
    // taken at its middle
    struct Peak {
        std::size_t at;
        double prominence;
    };
    std::vector<Peak> peaks;
    const std::vector<double> left = lowestSinceHigher(py, false), right = lowestSinceHigher(py, true);
    for (std::size_t a = 0; a < n;) {
        std::size_t b = a;
        while (b + 1 < n && py[b + 1] == py[a])
            ++b;
        if ((a == 0 || py[a - 1] < py[a]) && (b + 1 == n || py[b + 1] < py[a])) {
            // a run at an edge has nothing beyond it on that side: only the other side's base counts
            const std::size_t mid = a + (b - a) / 2;
            const double base = a == 0 && b + 1 == n ? py[mid]
                                : a == 0             ? right[mid]
                                : b + 1 == n         ? left[mid]
                                                     : std::max(left[mid], right[mid]);
            peaks.push_back({mid, py[mid] - base});
        }
        a = b + 1;
    }
    // the most prominent first; among equals the higher, then the earlier
    std::stable_sort(peaks.begin(), peaks.end(), [&](const Peak &p, const Peak &q) {
        if (p.prominence != q.prominence)
            return p.prominence > q.prominence;
        return py[p.at] > py[q.at];
    });
    peaks.resize(std::min(peaks.size(), count));
    std::sort(peaks.begin(), peaks.end(), [](const Peak &p, const Peak &q) { return p.at < q.at; });
    // each peak reaches from the lowest point between it and its left neighbour to the lowest point
    // before its right neighbour; the valley point belongs to both sides
    std::vector<PeakPoints> out;
    std::size_t begin = 0;
    for (std::size_t k = 0; k < peaks.size(); ++k) {
        std::size_t end = n - 1;
        if (k + 1 < peaks.size())
            end = std::size_t(std::min_element(py.begin() + std::ptrdiff_t(peaks[k].at),
                                               py.begin() + std::ptrdiff_t(peaks[k + 1].at) + 1) -
                              py.begin());
        PeakPoints p;
        p.x.assign(px.begin() + std::ptrdiff_t(begin), px.begin() + std::ptrdiff_t(end) + 1);
        p.y.assign(py.begin() + std::ptrdiff_t(begin), py.begin() + std::ptrdiff_t(end) + 1);
        p.top = py[peaks[k].at];
        out.push_back(std::move(p));
        begin = end;
    }
    std::stable_sort(out.begin(), out.end(), [](const PeakPoints &p, const PeakPoints &q) { return p.top > q.top; });
    return out;
}

Parameters guessSum(const std::vector<const FitModelFactory *> &models, const std::vector<std::string> &prefixes,
                    std::span<const double> y, std::span<const double> x)
{
    if (models.size() != prefixes.size())
        throw ValueError("a sum of models needs one prefix for each model");
    const std::size_t peakModels =
        std::size_t(std::count_if(models.begin(), models.end(), [](const auto *m) { return m->peak; }));
    const std::vector<PeakPoints> peaks = peakModels > 1 ? distinctPeaks(y, x, peakModels) : std::vector<PeakPoints>{};
    Parameters out;
    std::size_t nextPeak = 0;
    for (std::size_t k = 0; k < models.size(); ++k) {
        const FitModelFactory &m = *models[k];
        const std::string &prefix = prefixes[k];
        if (!m.peak || peakModels < 2) {
            out += m.guess(y, x, prefix, 0);
            continue;
        }
        const std::size_t at = nextPeak++;
        if (at < peaks.size()) {
            out += m.guess(peaks[at].y, peaks[at].x, prefix, 0);
            continue;
        }
        // more peaks asked for than the data shows: copies of the highest, set apart by its width
        // (one width left, one right, two left, ...)
        Parameters p = peaks.empty() ? m.guess(y, x, prefix, 0) : m.guess(peaks[0].y, peaks[0].x, prefix, 0);
        const std::size_t extra = at - peaks.size() + 1;
        const double step = double((extra + 1) / 2) * (extra % 2 ? -1.0 : 1.0);
        if (p.contains(prefix + "center") && p.contains(prefix + "sigma"))
            p[prefix + "center"].value += step * p.value(prefix + "sigma");
        out += p;
    }
    return out;
}

std::vector<std::string> undeterminedParameters(const Parameters &fitted, double factor)
{
    std::vector<std::string> out;
    for (const Parameter &p : fitted)
        if (p.vary && !p.constrained() && p.stderror && std::isfinite(*p.stderror) && *p.stderror > 0 &&
            *p.stderror >= factor * std::fabs(p.value))
            out.push_back(p.name);
    return out;
}

}  // namespace tvn::fit
