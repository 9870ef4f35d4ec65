// The staircase fit of one capture: level boundaries at the merged candidate extremes, level values
// as means of the extremes between boundaries, close levels merged by weight. The capture's stages
// are its blockade levels: inner levels at least a step below the open pore (its first level).
#include <algorithm>
#include <array>
#include <cmath>

#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox {

void mergeCloseLevels(std::vector<std::int64_t> &bound, std::vector<double> &level, std::vector<double> &weight,
                      double fl)
{
    for (;;) {
        const std::size_t L = level.size();
        if (L < 2)
            return;
        std::vector<char> t3(L - 1);
        bool any = false;
        for (std::size_t s = 0; s + 1 < L; ++s)
            any |= (t3[s] = std::abs(level[s] - level[s + 1]) < fl);
        if (!any)
            return;
        // the merged value is carried along a run of close pairs
        for (std::size_t s = 0; s + 1 < L; ++s)
            if (t3[s])
                level[s + 1] = (level[s] * weight[s] + level[s + 1] * weight[s + 1]) / (weight[s] + weight[s + 1]);
        std::vector<char> drop(L, 0);
        for (std::size_t s = 0; s + 2 < L; ++s)
            drop[s] = t3[s];
        drop[L - 1] = t3[L - 2];
        for (std::size_t s = 0; s + 2 < L; ++s)
            if (drop[s])  // weighs what it absorbed: the first segments' counts go stale once levels move
                weight[s + 1] += weight[s];
        std::size_t w = 0;
        for (std::size_t s = 0; s < L; ++s)
            if (!drop[s]) {
                bound[w] = bound[s];
                level[w] = level[s];
                weight[w] = weight[s];
                ++w;
            }
        bound.resize(w);
        level.resize(w);
        weight.resize(w);
    }
}

}  // namespace tvn::toolbox

namespace tvn::toolbox::detail {

namespace {
// one row per inner level, then the capture's summary row
constexpr auto kStageFieldList = std::to_array<double ResultRow::*>({
    &ResultRow::Baseline,
    &ResultRow::Current,
    &ResultRow::I_I0,
    &ResultRow::DeltaI,
    &ResultRow::DeltaI_I0,
    &ResultRow::Time,
    &ResultRow::stageCount,
    &ResultRow::stageindex,
});
}  // namespace

constinit const ResultFields kStageFields = kStageFieldList;

namespace {

template <class TD, class Smooth>
DetectorRows idmsLevels(std::span<const TD> data, const Smooth &smooth, FitLayerWriter &fit, const ExtractParams &p)
{
    using TS = WalkElementOf<Smooth>;
    const double fl = p.fluctuation, fs = double(p.fs);
    const std::int64_t N = std::int64_t(data.size());
    std::vector<std::int64_t> bound;
    std::vector<double> level;
    candidatesOf(smooth, fl, bound, level);
    mergeCloseExtremes(bound, level, fl);

    // Level of each segment: the mean of the extremes after the previous boundary up to its own.
    // The boundaries rise, so a run of segments starts at the first extreme after the boundary
    // before it, and runs are walked side by side.
    std::vector<double> weight(bound.size());
    parallelFor(bound.size(), twoPiecesPerThread(bound.size()), [&](std::size_t s0, std::size_t s1) {
        const ExtremeWalk<TS> walk{localCopy(smooth, kCandidateWindow)};
        std::vector<double> values;
        std::int64_t e = walk.next(s0 > 0 ? bound[s0 - 1] : 0);
        for (std::size_t s = s0; s < s1; ++s) {
            values.clear();
            for (; e >= 0 && e <= bound[s]; e = walk.next(e))
                values.push_back(walk.at(e));
            level[s] = meanOf(values);
            weight[s] = double(values.size());
        }
    });
    mergeCloseLevels(bound, level, weight, fl);
    const std::size_t L = level.size();
    if (L < 2)
        throw IndexError(QStringLiteral("IDMS: fewer than 2 levels (found %1)").arg(L));

    DetectorRows out(kStageFields);
    // the level trace covers the whole trace: the smoothed one is its background no more
    fit.reset(0.0);
    std::int64_t j = 0;
    for (std::size_t i = 0; i < L; ++i) {
        fit.fill(j, bound[i] + 1, level[i]);
        j = bound[i] + 1;
    }
    std::vector<double> tail(data.begin() + std::min(bound[L - 1] + 1, N), data.end());
    const double T = meanOf(tail);
    fit.fill(bound[L - 2] + 1, N, T);
    level[L - 1] = T;

    std::vector<double> scat(L);
    for (std::size_t i = 0; i < L; ++i)
        scat[i] = double(bound[i] - (i ? bound[i - 1] : 0)) * 1000 / fs;
    const double base = level[0];
    // The stages are the inner levels a step (fluctuation) or more below the open pore. The
    // return to it, or a noise spike after it, can end as an inner level of its own, at or within
    // a step of the open pore: it is no blockade level, and counted as a stage it would lengthen
    // the capture and lift its mean level.
    std::vector<double> inner, times;
    out.innerLevels = L - 2;
    for (std::size_t i = 1; i + 1 < L; ++i)
        if (base - level[i] >= fl) {
            inner.push_back(level[i]);
            times.push_back(scat[i]);
        }
    // A capture that begins blocked takes a blockade for its open pore: no stage lies below it,
    // and the run's note says why nothing was found.
    double highest = base;
    for (std::size_t i = 1; i < L; ++i)
        highest = std::max(highest, level[i]);
    if (inner.empty() && highest > base && highest - base >= fl)
        out.blockedStart = std::pair{base, highest};
    const double avgI = meanOf(inner);
    double timesum = 0;
    for (const double t : times)
        timesum += t;
    const double count = double(inner.size());
    auto stage = [&](double current, double ratio, double ms, double index) {
        ResultRow r;
        r.Baseline = base;
        r.Current = current;
        r.I_I0 = ratio;
        r.DeltaI = base - current;
        r.DeltaI_I0 = (base - current) / base;
        r.Time = ms;
        r.stageCount = count;
        r.stageindex = index;
        out.add(r);
    };
    for (std::size_t i = 0; i < inner.size(); ++i)
        stage(inner[i], inner[i] / base, times[i], double(i));
    // the summary row: the mean inner level, the inner levels' time, and the open-pore ratio
    // that mean gives (1 - DeltaI_I0), as every other row's ratio is its level's
    stage(avgI, avgI / base, timesum, -1.0);
    return out;
}

}  // namespace

DetectorRows individualMultistep(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    control.checkStop();
    return onSmoothedFit(trace, p.prepareparm, control,
                         [&](auto data, auto smooth, FitLayerWriter &fit) { return idmsLevels(data, smooth, fit, p); });
}

}  // namespace tvn::toolbox::detail
