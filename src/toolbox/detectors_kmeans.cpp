// The clustering multi-level detector: the raw samples of each blockade are clustered by their
// current (after a median filter inside the clustering), and every cluster that remains is one
// level, measured as the mean of its raw samples. One wide row per event, six columns per cluster.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "base/errors.h"
#include "base/executor.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// A row is the event's baseline, then six columns per possible level (named with the level's
// number, zeros for a level no sample took), then the event's totals.
struct ClusterLevel {
    double Current = 0, I_I0 = 0, DeltaI = 0, DeltaI_I0 = 0, Time = 0, stdev = 0;
};
constexpr auto kLevelColumns = std::to_array<NamedColumn<ClusterLevel>>({
    {"Current", ColumnUnit::Trace, &ClusterLevel::Current},
    {"I_I0", ColumnUnit::None, &ClusterLevel::I_I0},
    {"DeltaI", ColumnUnit::Trace, &ClusterLevel::DeltaI},
    {"DeltaI/I0", ColumnUnit::None, &ClusterLevel::DeltaI_I0},
    {"Time", ColumnUnit::Ms, &ClusterLevel::Time},
    {"std", ColumnUnit::Trace, &ClusterLevel::stdev},
});
static_assert(coversEveryField(kLevelColumns));

struct EventEnds {
    double baseline = 0, baseline_std = 0, Timesum = 0, InitialTime = 0, timediff = 0;
};
// The totals carry the result row's names: the readers of any event table find an event's start
// and duration under them.
constexpr auto kEndColumns = std::to_array<NamedColumn<EventEnds>>({
    {"baseline", ColumnUnit::Trace, &EventEnds::baseline},
    {"baseline_std", ColumnUnit::Trace, &EventEnds::baseline_std},
    {resultName(&ResultRow::Time), ColumnUnit::Ms, &EventEnds::Timesum},
    {resultName(&ResultRow::InitialTime), ColumnUnit::Ms, &EventEnds::InitialTime},
    {resultName(&ResultRow::timediff), ColumnUnit::Ms, &EventEnds::timediff},
});
static_assert(coversEveryField(kEndColumns));
constexpr std::size_t kEndsBeforeLevels = 2;

std::size_t rowWidth(std::size_t levels)
{
    return kEndColumns.size() + kLevelColumns.size() * levels;
}

// An event's row (rowWidth(levels.size()) values) in the order of clusteredColumns.
void writeEventRow(const EventEnds &ends, const std::vector<ClusterLevel> &levels, double *out)
{
    std::array<double, kEndColumns.size()> e;
    writeNamedRow(ends, kEndColumns, e.data());
    out = std::copy_n(e.begin(), kEndsBeforeLevels, out);
    for (const ClusterLevel &l : levels) {
        writeNamedRow(l, kLevelColumns, out);
        out += kLevelColumns.size();
    }
    std::copy(e.begin() + kEndsBeforeLevels, e.end(), out);
}

// One event's clustering: what the rows and the fitted trace take from it.
struct ClusteredEvent {
    std::optional<LevelClusters> clusters;
    std::vector<ClusterLevel> levels;  // per cluster, zeros where it took no sample
    double timesum = 0;
};

// Events whose clusterings run side by side before their rows are written in order.
constexpr std::size_t kClusterWindow = 256;

template <class TD, class Smooth>
DetectorRows kmeansSteps(std::span<const TD> data, const Smooth &smooth, TwoColumnFit &fit, const ExtractParams &p,
                         ExtractionControl &control)
{
    using TS = WalkElementOf<Smooth>;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const std::size_t nc = std::size_t(p.clusterNum);
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, false);

    DetectorRows out;
    out.width = rowWidth(nc);
    out.fitColumns = 2;  // the levels, and each sample's cluster (-1 outside clustered events)
    const ExtremeWalk<TS> walk{smooth};
    const std::vector<std::int64_t> starts = eventStarts<TS>(smooth, groups, bl, tol, false);

    // The bounds of each event depend on where the previous one stopped, and they read only the
    // smoothed trace: one cheap pass in order.
    struct Bounds {
        std::int64_t startpoint, baseusedvalue, endpoint;
        double base, baseStd;
        bool withRecording;  // began with the recording: followed to its end, then left out
    };
    std::vector<Bounds> bounds;
    bounds.reserve(groups.size());
    {
        std::vector<double> buf, scratch;
        std::int64_t vartualendpoint = 0;
        for (std::size_t k = 0; k < groups.size(); ++k) {
            const CandidateGroup &g = groups[k];
            const std::int64_t startpoint = starts[k];
            const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
            buf.assign(data.begin() + baseusedvalue, data.begin() + std::max(baseusedvalue, startpoint + 1));
            const double temp_base = meanOf(buf);
            const double temp_base_std = pstdOf(buf, scratch);
            // its own level is no open pore: its end is found against the given baseline
            const bool withRecording =
                beganWithRecording(walk, startpoint, vartualendpoint, g.first, g.last, th, bl, tol, false);
            const auto [endpoint, stop] =
                blockadeEnd(walk, g.last, th, bl, withRecording ? bl : temp_base, tol, [](std::int64_t, double) {});
            vartualendpoint = stop;
            bounds.push_back({startpoint, baseusedvalue, endpoint, temp_base, temp_base_std, withRecording});
            if (withRecording)
                out.startsWithRecording.push_back(double(startpoint) / fs * 1000 + p.initialTime);
        }
    }

    // The clusterings are independent and take nearly all the time: they run on the executor a
    // window of events at a time; rows and the fitted trace are then written in event order.
    auto cluster = [&](std::size_t k, std::vector<double> &rows, std::vector<double> &level,
                       std::vector<double> &scratch) {
        const CandidateGroup &g = groups[k];
        const Bounds &e = bounds[k];
        ClusteredEvent r;
        if (e.withRecording)
            return r;
        // (time in s, raw current) of every sample from the group's first extreme to the event's end
        const std::size_t n = std::size_t(e.endpoint - g.first + 1);
        rows.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            rows[2 * i] = double(g.first + std::int64_t(i)) / fs;
            rows[2 * i + 1] = double(data[std::size_t(g.first) + i]);
        }
        r.clusters = signal_cluster(rows, p.fs, p.clusterNum, p.kernel_size, p.fluctuation, p.seed);
        if (!r.clusters)
            return r;
        const std::vector<int> &labels = r.clusters->labels;
        r.levels.assign(nc, {});
        for (std::size_t c = 0; c < nc; ++c) {
            level.clear();
            for (std::size_t i = 0; i < n; ++i)
                if (labels[i] == int(c))
                    level.push_back(double(data[std::size_t(g.first) + i]));
            if (level.empty())
                continue;
            ClusterLevel &l = r.levels[c];
            l.Current = meanOf(level);
            l.I_I0 = l.Current / e.base;
            l.DeltaI = e.base - l.Current;
            l.DeltaI_I0 = (e.base - l.Current) / e.base;
            l.Time = double(level.size()) / fs * 1000;
            l.stdev = pstdOf(level, scratch);
            r.timesum += l.Time;
        }
        return r;
    };

    // no group, or none that clusters, leaves a table of 0 rows rather than an index error
    double prevInitial = 0, prevTimesum = 0;
    bool first = true;
    const std::size_t G = groups.size();
    std::vector<ClusteredEvent> window;
    for (std::size_t w0 = 0; w0 < G; w0 += kClusterWindow) {
        control.checkStop();
        const std::size_t w1 = std::min(G, w0 + kClusterWindow);
        window.assign(w1 - w0, {});
        parallelFor(w1 - w0, 1, [&](std::size_t from, std::size_t to) {
            std::vector<double> rows, level, scratch;
            for (std::size_t k = from; k < to; ++k)
                window[k] = cluster(w0 + k, rows, level, scratch);
        });
        for (std::size_t k = w0; k < w1; ++k) {
            control.report(progressPercent(k, G));
            const CandidateGroup &g = groups[k];
            const Bounds &e = bounds[k];
            if (!std::isnan(e.base) && !e.withRecording)
                fit.fill(e.baseusedvalue, e.startpoint + 1, 0, e.base);
            const ClusteredEvent &r = window[k - w0];
            if (!r.clusters)
                continue;  // no level split for this event: no row
            const std::vector<int> &labels = r.clusters->labels;
            const std::size_t n = std::size_t(e.endpoint - g.first + 1);
            // each sample's cluster, and its cluster's level where the cluster holds samples
            const auto sameRuns = [&](auto &&write) {
                for (std::size_t i = 0; i < n;) {
                    std::size_t j = i + 1;
                    while (j < n && labels[j] == labels[i])
                        ++j;
                    write(g.first + std::int64_t(i), g.first + std::int64_t(j), labels[i]);
                    i = j;
                }
            };
            sameRuns([&](std::int64_t a, std::int64_t b, int label) { fit.fill(a, b, 1, double(label)); });
            sameRuns([&](std::int64_t a, std::int64_t b, int label) {
                // an empty cluster, or a label of none, writes no level
                if (label >= 0 && std::size_t(label) < nc && r.levels[std::size_t(label)].Time != 0)
                    fit.fill(a, b, 0, r.levels[std::size_t(label)].Current);
            });
            const double initial = double(e.startpoint) / fs * 1000 + p.initialTime;
            const EventEnds ends{e.base, e.baseStd, r.timesum, initial,
                                 first ? 0.0 : initial - prevInitial - prevTimesum};
            const std::size_t at = out.rows.size();
            out.rows.resize(at + out.width);
            writeEventRow(ends, r.levels, out.rows.data() + at);
            prevInitial = initial;
            prevTimesum = r.timesum;
            first = false;
        }
    }
    return out;
}

}  // namespace

DetectorRows multistepsKmeans(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothedShared(trace, p.prepareparm, control, false, -1.0, [&](auto data, auto smooth, TwoColumnFit &fit) {
        return kmeansSteps(data, smooth, fit, p, control);
    });
}

std::vector<ResultColumn> clusteredColumns(const ExtractParams &p)
{
    const QString f64 = QStringLiteral("float64");
    std::vector<ResultColumn> out;
    auto add = [&](const QString &name, ColumnUnit unit) { out.push_back({name, unitText(unit, p.unit), f64}); };
    for (std::size_t c = 0; c < kEndsBeforeLevels; ++c)
        add(QString::fromLatin1(kEndColumns[c].name), kEndColumns[c].unit);
    for (std::int64_t level = 0; level < p.clusterNum; ++level)
        for (const auto &c : kLevelColumns)
            add(QString::fromLatin1(c.name) + QString::number(level), c.unit);
    for (std::size_t c = kEndsBeforeLevels; c < kEndColumns.size(); ++c)
        add(QString::fromLatin1(kEndColumns[c].name), kEndColumns[c].unit);
    return out;
}

}  // namespace tvn::toolbox::detail
