// The clustering multi-level detector: the raw samples of each blockade are clustered by their
// current (after a median filter inside the clustering), and every cluster that remains is one
// level, measured as the mean of its raw samples. One wide row per event, six columns per cluster.
#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

template <class TD, class TS>
DetectorRows kmeansSteps(std::span<const TD> data, std::span<const TS> smooth, const ExtractParams &p,
                         ExtractionControl &control)
{
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const std::size_t nc = std::size_t(p.clusterNum);
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, false);

    DetectorRows out;
    out.width = 2 + 6 * nc + 3;
    out.fitColumns = 2;  // the levels, and each sample's cluster (-1 outside clustered events)
    out.fit.resize(2 * smooth.size());
    for (std::size_t i = 0; i < smooth.size(); ++i) {
        out.fit[2 * i] = double(smooth[i]);
        out.fit[2 * i + 1] = -1;
    }
    const ExtremeWalk<TS> walk{smooth};
    std::vector<double> buf, scratch, rows, level;
    std::int64_t vartualendpoint = 0;
    double prevInitial = 0, prevTimesum = 0;
    bool first = true;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        const CandidateGroup &g = groups[k];
        const std::int64_t startpoint = eventStart(walk, g.first, bl, tol, false);
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        buf.assign(data.begin() + baseusedvalue, data.begin() + std::max(baseusedvalue, startpoint + 1));
        const double temp_base = meanOf(buf);
        const double temp_base_std = pstdOf(buf, scratch);
        if (!std::isnan(temp_base))
            for (std::int64_t i = baseusedvalue; i <= startpoint; ++i)
                out.fit[2 * std::size_t(i)] = temp_base;
        const auto [endpoint, stop] = blockadeEnd(walk, g.last, th, bl, temp_base, tol, [](std::int64_t, double) {});
        vartualendpoint = stop;

        // (time in s, raw current) of every sample from the group's first extreme to the event's end
        const std::size_t n = std::size_t(endpoint - g.first + 1);
        rows.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            rows[2 * i] = double(g.first + std::int64_t(i)) / fs;
            rows[2 * i + 1] = double(data[std::size_t(g.first) + i]);
        }
        const std::optional<LevelClusters> clusters =
            signal_cluster(rows, p.fs, p.clusterNum, p.kernel_size, p.fluctuation, p.seed);
        if (!clusters)
            continue;  // no level split for this event: no row
        const std::vector<int> &labels = clusters->labels;
        for (std::size_t i = 0; i < n; ++i)
            out.fit[2 * (std::size_t(g.first) + i) + 1] = labels[i];

        const std::size_t at = out.rows.size();
        out.rows.insert(out.rows.end(), {temp_base, temp_base_std});
        double timesum = 0;
        for (std::size_t c = 0; c < nc; ++c) {
            level.clear();
            for (std::size_t i = 0; i < n; ++i)
                if (labels[i] == int(c))
                    level.push_back(double(data[std::size_t(g.first) + i]));
            if (level.empty()) {
                out.rows.insert(out.rows.end(), 6, 0.0);
                continue;
            }
            const double current = meanOf(level);
            const double ms = double(level.size()) / fs * 1000;
            timesum += ms;
            for (std::size_t i = 0; i < n; ++i)
                if (labels[i] == int(c))
                    out.fit[2 * (std::size_t(g.first) + i)] = current;
            out.rows.insert(out.rows.end(), {current, current / temp_base, temp_base - current,
                                             (temp_base - current) / temp_base, ms, pstdOf(level, scratch)});
        }
        const double initial = double(startpoint) / fs * 1000 + p.initialTime;
        out.rows.insert(out.rows.end(), {timesum, initial, first ? 0.0 : initial - prevInitial - prevTimesum});
        if (out.rows.size() - at != out.width)
            throw ValueError(QStringLiteral("a clustered event gave %1 values for %2 columns")
                                 .arg(out.rows.size() - at)
                                 .arg(out.width));
        prevInitial = initial;
        prevTimesum = timesum;
        first = false;
    }
    return out;
}

}  // namespace

DetectorRows multistepsKmeans(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothed(trace, p.prepareparm,
                      [&](auto data, auto smooth) { return kmeansSteps(data, smooth, p, control); });
}

}  // namespace tvn::toolbox::detail
