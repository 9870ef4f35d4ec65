// A linear regression of y on x as seaborn's regplot draws it: the points, the least-squares
// line over the range of x and a bootstrap confidence band. The resampling is seeded, so a
// figure draws the same band every time; the resamples run on the executor, each from its own
// seed, so the band does not depend on how the work is split.
#include <algorithm>
#include <cmath>
#include <random>

#include "base/errors.h"
#include "base/executor.h"
#include "plot/collections.h"
#include "plot/containers.h"
#include "plot/lines.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"
#include "plot/statplot.h"
#include "plot/stats.h"

namespace tvn::plot::stat {

namespace {

// pinv([1 x]) . y: the least-squares intercept and slope, or the minimum-norm solution when x
// has no spread.
std::pair<double, double> leastSquares(const std::vector<double> &x, const std::vector<double> &y,
                                       const std::vector<std::size_t> *pick = nullptr)
{
    const std::size_t n = pick ? pick->size() : x.size();
    auto X = [&](std::size_t i) { return x[pick ? (*pick)[i] : i]; };
    auto Y = [&](std::size_t i) { return y[pick ? (*pick)[i] : i]; };
    double mx = 0, my = 0;
    for (std::size_t i = 0; i < n; ++i) {
        mx += X(i);
        my += Y(i);
    }
    mx /= double(n);
    my /= double(n);
    double sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sxx += (X(i) - mx) * (X(i) - mx);
        sxy += (X(i) - mx) * (Y(i) - my);
    }
    if (sxx > 0) {
        const double slope = sxy / sxx;
        return {my - slope * mx, slope};
    }
    // every x the same: the columns [1, x0] are parallel
    const double x0 = n ? X(0) : 0;
    const double k = my / (1 + x0 * x0);
    return {k, k * x0};
}

}  // namespace

void regplot(Axes &ax, std::span<const double> xIn, std::span<const double> yIn, const RegplotOptions &o)
{
    if (xIn.size() != yIn.size())
        throw ValueError(
            QStringLiteral("x and y must have the same length (%1 and %2)").arg(xIn.size()).arg(yIn.size()));
    if (o.nBoot < 1 || o.nBoot > 100000)
        throw ValueError(QStringLiteral("the number of bootstrap samples must be between 1 and 100000"));
    if (!(o.ci > 0 && o.ci < 100))
        throw ValueError(QStringLiteral("the confidence interval must be between 0 and 100"));
    std::vector<double> x, y;
    for (std::size_t i = 0; i < xIn.size(); ++i)
        if (!std::isnan(xIn[i]) && !std::isnan(yIn[i])) {
            x.push_back(xIn[i]);
            y.push_back(yIn[i]);
        }

    // The colour: the next of the axes' cycle, taken by a line that is removed again.
    QVariant color = o.color;
    if (!color.isValid()) {
        auto probe = ax.plot(std::vector<double>{}, std::vector<double>{});
        color = probe->color();
        probe->remove();
    }
    const QString hex = toHex(toRgb(color));

    if (o.scatter) {
        ScatterOptions so;
        so.c = hex;
        so.marker = QStringLiteral("o");
        so.linewidths = {rc().number(QStringLiteral("lines.markeredgewidth"))};
        so.alpha = 0.8;
        so.label = o.label;
        ax.scatter(x, y, so);
    }
    if (!o.fitReg || x.empty())
        return;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    double x0 = *lo, x1 = *hi;
    if (!o.truncate) {
        const auto lim = ax.xlim();
        x0 = lim.first;
        x1 = lim.second;
    }
    const int gridSize = 100;
    std::vector<double> grid(gridSize);
    for (int i = 0; i < gridSize; ++i)
        grid[std::size_t(i)] = x0 + (x1 - x0) * double(i) / double(gridSize - 1);
    grid.back() = x1;
    const auto [b0, b1] = leastSquares(x, y);
    std::vector<double> yhat(gridSize);
    for (int i = 0; i < gridSize; ++i)
        yhat[std::size_t(i)] = b0 + b1 * grid[std::size_t(i)];

    // The band: percentiles of the fitted lines over resamples of the points.
    const std::size_t nb = std::size_t(o.nBoot), n = x.size();
    std::vector<std::pair<double, double>> betas(nb);
    tvn::parallelFor(nb, 8, [&](std::size_t from, std::size_t to) {
        std::vector<std::size_t> pick(n);
        for (std::size_t b = from; b < to; ++b) {
            // each resample reads every point: a job cancelled meanwhile stops here
            if (tvn::cancelRequested())
                throw tvn::JobCancelled();
            std::seed_seq seq{o.seed, unsigned(b)};
            std::mt19937_64 gen(seq);
            std::uniform_int_distribution<std::size_t> draw(0, n - 1);
            for (std::size_t &p : pick)
                p = draw(gen);
            betas[b] = leastSquares(x, y, &pick);
        }
    });
    std::vector<double> bandLo(gridSize), bandHi(gridSize);
    tvn::parallelFor(std::size_t(gridSize), 4, [&](std::size_t from, std::size_t to) {
        std::vector<double> at(nb);
        for (std::size_t i = from; i < to; ++i) {
            for (std::size_t b = 0; b < nb; ++b)
                at[b] = betas[b].first + betas[b].second * grid[i];
            std::sort(at.begin(), at.end());
            bandLo[i] = percentileSorted(at, 50 - o.ci / 2);
            bandHi[i] = percentileSorted(at, 50 + o.ci / 2);
        }
    });
    auto line = coloredLine(ax, grid, yhat, hex);
    line->setLinewidth(rc().number(QStringLiteral("lines.linewidth")) * 1.5);
    if (!o.truncate)
        line->stickyX() = {grid.front(), grid.back()};
    FillBetweenOptions fo;
    fo.props.insert(QStringLiteral("facecolor"), hex);
    fo.alpha = 0.15;
    ax.fillBetween(grid, bandLo, bandHi, fo);
}

}  // namespace tvn::plot::stat
