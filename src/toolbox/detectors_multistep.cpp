// The multi-level blockade detector: the extremes of an event are cut into levels where successive
// extremes jump by at least the level step; short or close levels fold into the level before.
#include <algorithm>
#include <cmath>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// Events are taken in order because each one's baseline window, its gap to the event before and
// its raw reads depend on what the loop carried over from earlier events. Levels are cut on the
// extremes of the smoothed trace, while baseline and charge come from raw samples.
template <class TD, class Smooth>
DetectorRows multiStep(std::span<const TD> data, const Smooth &smooth, FitLayerWriter &fit, const ExtractParams &p,
                       ExtractionControl &control)
{
    using TS = WalkElementOf<Smooth>;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    // A second fluctuation of 0 means none was given, so the candidate fluctuation doubles as the
    // level step.
    const double fl2 = p.fluctuation2 == 0 ? p.fluctuation : p.fluctuation2;
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, false);

    DetectorRows out;
    FillLog fills;
    auto fillIncl = [&](std::int64_t a, std::int64_t b, double v) { fills.add(a, b + 1, v); };  // [a, b]
    const ExtremeWalk<TS> walk{smooth};
    const std::vector<std::int64_t> starts = eventStarts<TS>(smooth, groups, bl, tol, false);
    // Each measured event registers its range and baseline here, and later raw reads go through
    // this log, since data itself is const and stays unchanged.
    ClipLog clip;
    std::vector<double> buf, scratch, S;
    std::vector<std::int64_t> E;  // sample number of every value of S, so stage ends stay aligned
    std::vector<std::size_t> P;
    std::int64_t vartualendpoint = 0;
    double signallable = 0, timderecord = 0, prevInitial = 0;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        signallable += 1;
        const CandidateGroup &g = groups[k];
        const std::int64_t s = g.first;

        const std::int64_t startpoint = starts[k];
        // At most 100 samples before the start, never reaching back past the previous event's
        // stop: start 1050 after stop 1000 reads 1000 to 1050, not 950 to 1050. A start before
        // that stop leaves the window empty and the baseline NaN.
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        const double temp_base = meanOf(buf);
        const double temp_base_std = pstdOf(buf, scratch);
        // An event that began with the recording is followed to its end (against the given
        // baseline, its own level being no open pore), then left out.
        const bool withRecording =
            beganWithRecording(walk, startpoint, vartualendpoint, g.first, g.last, th, bl, tol, false);
        // The event writes no row, yet its stop, start and duration are still carried over, so the
        // next baseline window and timediff count from its end. Its label number is used up as
        // well.
        if (withRecording) {
            const EventEnd end = blockadeEnd(walk, g.last, th, bl, bl, tol, [](std::int64_t, double) {});
            const double initial = double(startpoint) / fs * 1000 + p.initialTime;
            out.startsWithRecording.push_back(initial);
            vartualendpoint = end.stop;
            prevInitial = initial;
            timderecord = double(end.stop - startpoint) / fs * 1000;
            continue;
        }
        fillIncl(baseusedvalue, startpoint, temp_base);

        S.clear();
        E.clear();
        // S and E grow together here and in the callback below, so E[m] is the sample at which
        // extreme S[m] lies. A negative index from the walk means no further extreme.
        for (std::int64_t i = s; i >= 0 && i <= g.last; i = walk.next(i)) {
            S.push_back(walk.at(i));
            E.push_back(i);
        }
        const auto [endpoint, stop] =
            blockadeEnd(walk, g.last, th, bl, temp_base, tol, [&](std::int64_t idx, double v) {
                S.push_back(v);
                E.push_back(idx);
            });
        const std::int64_t vend = stop;

        P.clear();
        // P holds the last extreme before each jump. With a step of 10, S = 50, 51, 30, 31 gives P
        // = {1}, hence the levels S[0..1] and S[2..3].
        for (std::size_t m = 0; m + 1 < S.size(); ++m)
            if (std::abs(S[m] - S[m + 1]) >= fl2)
                P.push_back(m);

        const double initial = double(startpoint) / fs * 1000 + p.initialTime;
        // The gap runs from the end of the previous event to this start, all in ms; the first
        // group has nothing before it and gets 0.
        const double timediff = k == 0 ? 0.0 : initial - prevInitial - timderecord;
        const double dwell = double(vend - startpoint) / fs;
        // Without a local baseline (the start lies inside an earlier event, often far back) the
        // charge is not a number and clipping changes nothing: only the level's samples are read.
        const bool noBase = std::isnan(temp_base);
        // One buffer serves both the charge over [startpoint, vend) and the single level over [s,
        // endpoint], so it must span both ranges, and every index into it is shifted by lo.
        const std::int64_t lo = noBase ? s : startpoint, hi = std::max(vend, endpoint + 1);
        clip.read(data, lo, hi, buf);
        // Starting from the baseline lets its NaN pass into the charge when there is none;
        // otherwise the sum below replaces it.
        double charge = temp_base;
        if (!noBase) {
            for (std::int64_t i = startpoint; i < vend; ++i) {
                double &v = buf[std::size_t(i - lo)];
                // Samples above the baseline must not cancel blocked charge: with baseline 100,
                // samples 90, 105, 80 add 10 + 0 + 20 = 30 rather than 25. The single-level mean
                // below reads these clipped values too.
                v = v > temp_base ? temp_base : v;
            }
            scratch.resize(std::size_t(vend - startpoint));
            for (std::int64_t i = startpoint; i < vend; ++i)
                scratch[std::size_t(i - startpoint)] = temp_base - buf[std::size_t(i - lo)];
            charge = dsp::pairwiseSum(scratch) / fs;
        }
        auto row = [&](double current, double timeMs, double chg, double sd, double count, double index) {
            const double di = temp_base - current;
            out.add({.Baseline = temp_base,
                     .Baseline_std = temp_base_std,
                     .Current = current,
                     .I_I0 = current / temp_base,
                     .DeltaI = di,
                     .DeltaI_I0 = di / temp_base,
                     .Time = timeMs,
                     .Charge = chg,
                     .stdev = sd,
                     .InitialTime = initial,
                     .timediff = timediff,
                     .signalLabel = signallable,
                     .stageCount = count,
                     .stageindex = index});
        };

        // Without a jump the level is the mean of raw samples, not of extremes, and the summary
        // row (index -1) stands alone with a stage count of 1.
        if (P.empty()) {
            const std::span<const double> level(buf.data() + (s - lo), std::size_t(endpoint - s + 1));
            const double current = meanOf(level);
            const double sd = pstdOf(level, scratch);
            fillIncl(startpoint + 1, vend - 1, current);
            row(current, dwell * 1000, charge, sd, 1, -1);
        } else {
            auto meanS = [&](std::size_t a, std::size_t b) { return meanOf({S.data() + a, b - a + 1}); };
            auto stdS = [&](std::size_t a, std::size_t b) { return pstdOf({S.data() + a, b - a + 1}, scratch); };
            std::vector<double> k_stage, k_std, k_time;
            // The first level is timed from startpoint, not from its first extreme, and is kept
            // however short, as no level precedes it to fold into.
            const std::size_t m0 = P.front();
            k_stage.push_back(meanS(0, m0));
            k_std.push_back(stdS(0, m0));
            std::int64_t k_stage_endpoint = E[m0];
            k_time.push_back(double(k_stage_endpoint - startpoint) / fs);
            fillIncl(startpoint + 1, k_stage_endpoint, k_stage.back());
            // The presignal pair marks where the last kept level begins, as an index into S and as
            // a sample number, so that a fold can measure that level again from its start. j is
            // the first extreme of the segment being judged.
            std::size_t presignal_extrame_startpoint = 0, j = m0 + 1;
            std::int64_t presignal_stage_startpoint = startpoint, k_stage_startpoint = k_stage_endpoint;
            for (std::size_t q = 1; q < P.size(); ++q) {
                const std::size_t m = P[q];
                const double c = meanS(j, m), cs = stdS(j, m);
                const std::int64_t e = E[m];
                // A segment folds when its mean is within half a step of the last level or when it
                // is too short: 20 samples at 100000 per second are 0.2 ms, which folds under a
                // limit of 0.5.
                if (std::abs(c - k_stage.back()) < fl2 * 0.5 ||
                    double(e - k_stage_endpoint) / fs * 1000 < p.timethrehold) {
                    k_stage.back() = meanS(presignal_extrame_startpoint, m);
                    k_std.back() = stdS(presignal_extrame_startpoint, m);
                    k_stage_endpoint = e;
                    k_time.back() = double(e - presignal_stage_startpoint) / fs;
                    // This range covers the fill already logged for the level, so the later entry
                    // has to win.
                    fillIncl(presignal_stage_startpoint + 1, e, k_stage.back());
                } else {
                    k_stage.push_back(c);
                    k_std.push_back(cs);
                    k_stage_endpoint = e;
                    k_time.push_back(double(e - k_stage_startpoint) / fs);
                    fillIncl(k_stage_startpoint + 1, e, c);
                    presignal_extrame_startpoint = j;
                    presignal_stage_startpoint = k_stage_startpoint;
                }
                j = m + 1;
                k_stage_startpoint = e;
            }
            // The last jump lies at S.size() - 2 at the latest, so at least one extreme remains
            // for the closing segment. It is timed to endpoint, not to its last extreme.
            const std::size_t last = S.size() - 1;
            const double c = meanS(j, last), cs = stdS(j, last);
            if (std::abs(c - k_stage.back()) < fl2 * 0.5 ||
                double(endpoint - k_stage_endpoint) / fs * 1000 < p.timethrehold) {
                k_stage.back() = meanS(presignal_extrame_startpoint, last);
                k_std.back() = stdS(presignal_extrame_startpoint, last);
                k_time.back() = double(endpoint - presignal_stage_startpoint) / fs;
                fillIncl(presignal_stage_startpoint + 1, endpoint, k_stage.back());
            } else {
                k_time.push_back(double(endpoint - k_stage_endpoint) / fs);
                k_stage.push_back(c);
                k_std.push_back(cs);
                fillIncl(k_stage_endpoint + 1, endpoint, c);
            }
            fillIncl(endpoint + 1, vend, temp_base);
            const double levels = double(k_stage.size());
            // The summary current is the plain mean of the levels, not weighted by time: 60 for 5
            // ms and 40 for 1 ms give 50. Only this row carries the event's charge; the stage rows
            // hold 0.
            row(meanOf(k_stage), dwell * 1000, charge, meanOf(k_std), levels, -1);
            for (std::size_t n = 0; n < k_stage.size(); ++n)
                row(k_stage[n], k_time[n] * 1000, 0.0, k_std[n], levels, double(n));
        }
        // Registered only after the event's own reads, so its clipping reaches later events alone.
        clip.add(startpoint, vend, temp_base);
        vartualendpoint = vend;
        prevInitial = initial;
        timderecord = dwell * 1000;
    }
    // The fitted trace is first written here, once every event has logged its ranges.
    fills.apply(fit);
    return out;
}

}  // namespace

DetectorRows multistepstvn(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothedFit(trace, p.prepareparm, control, [&](auto data, auto smooth, FitLayerWriter &fit) {
        return multiStep(data, smooth, fit, p, control);
    });
}

}  // namespace tvn::toolbox::detail
