// The single-level detectors: every candidate group is one event with one level, measured on the
// raw trace against a local baseline of at most 101 samples before the event.
#include <algorithm>
#include <cmath>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// Both variants integrate charge up to the point where the walk stopped. Original also times the
// event to there and takes its level as a mean of samples; Reduced times it to the last point
// beyond the threshold and derives the level from charge over time.
enum class Variant { Original, Reduced };

template <class TD, class Smooth>
DetectorRows singleStep(std::span<const TD> data, const Smooth &smooth, FitLayerWriter &fit, const ExtractParams &p,
                        ExtractionControl &control, Variant variant)
{
    using TS = WalkElementOf<Smooth>;
    const bool up = p.is_up;
    const double th = p.stepThrehold, bl = p.baseLine, tol = p.fluctuation / 3, fs = double(p.fs);
    const std::vector<CandidateGroup> groups = findCandidateGroups(smooth, p.fluctuation, th, up);

    DetectorRows out;
    out.rows.reserve(groups.size() * out.width);
    FillLog fills;
    auto fill = [&](std::int64_t a, std::int64_t b, double v) { fills.add(a, b, v); };  // [a, b)

    const ExtremeWalk<TS> walk{smooth};
    const std::vector<std::int64_t> starts = eventStarts<TS>(smooth, groups, bl, tol, up);
    ClipLog clip;
    clip.up = up;
    std::vector<double> buf, scratch;
    std::int64_t vartualendpoint = 0;
    double prevInitial = 0, prevTime = 0;
    const std::size_t G = groups.size();
    for (std::size_t k = 0; k < G; ++k) {
        control.report(progressPercent(k, G));
        control.checkStop();
        const CandidateGroup &g = groups[k];
        const std::int64_t s = g.first;

        const std::int64_t startpoint = starts[k];
        // The window holds up to 101 samples and begins no earlier than the previous event's end.
        // With startpoint 1000 and that end at 950 it is samples 950 to 1000, 51 in all.
        const std::int64_t baseusedvalue = startpoint - 100 > vartualendpoint ? startpoint - 100 : vartualendpoint;
        clip.read(data, baseusedvalue, startpoint + 1, buf);
        const double temp_base = meanOf(buf);
        const double temp_base_std = pstdOf(buf, scratch);
        // An event that began with the recording is followed to its end (against the given
        // baseline, its own level being no open pore), then left out.
        const bool withRecording =
            beganWithRecording(walk, startpoint, vartualendpoint, g.first, g.last, th, bl, tol, up);
        const double open = withRecording ? bl : temp_base;
        if (!withRecording)
            fill(baseusedvalue, startpoint + 1, temp_base);

        // End extension: beyond the threshold extends; the band towards the baseline is stepped over.
        std::int64_t endpoint = g.last, stop = g.last;
        // stop moves before the tests, so the point that breaks the walk still becomes vend. A
        // negative index means no further point is left.
        for (std::int64_t idx = walk.next(g.last); idx >= 0;) {
            const double v = walk.at(idx);
            stop = idx;
            // For a downward event with th 80, bl and open 100 and tol 3, a point at 75 extends,
            // 90 is stepped over, and 98 or 101 ends the walk. If open is NaN the distance test
            // fails, so a point in the band ends it too.
            if (up ? v > th : v < th) {
                // A downward Original event keeps g.last as the end of its level, though vend
                // still moves on.
                if (up || variant == Variant::Reduced)
                    endpoint = idx;
            } else if (!((up ? (v < th && v > bl) : (v > th && v < bl)) && std::abs(v - open) > tol)) {
                break;
            }
            idx = walk.next(idx);
        }
        const std::int64_t vend = stop;

        // Measures on the working copy [startpoint, max(vend, endpoint + 1)). Without a local
        // baseline (the start lies inside an earlier event, often far back) the charge is not a
        // number and clipping changes nothing, so only the level's own samples are read.
        const bool noBase = std::isnan(temp_base);
        const std::int64_t lo = noBase ? s : startpoint, hi = std::max(vend, endpoint + 1);
        clip.read(data, lo, hi, buf);
        // Both views share buf: level covers s to endpoint inclusive, event covers lo up to but
        // not including vend. Taking hi as the larger of the two ends keeps level inside the
        // buffer even when the walk found no later point.
        const std::span<const double> level(buf.data() + (s - lo), std::size_t(endpoint - s + 1));
        const std::span<double> event(buf.data(), std::size_t(vend - lo));
        // Writes into buf, so level is clipped along with event; a measure that needs the
        // unclipped samples has to run first.
        auto clipSpan = [&] {
            for (double &v : event)
                v = up ? (v < temp_base ? temp_base : v) : (v > temp_base ? temp_base : v);
        };
        auto chargeOf = [&] {
            if (noBase)
                return temp_base;
            scratch.resize(event.size());
            for (std::size_t i = 0; i < event.size(); ++i)
                scratch[i] = up ? event[i] - temp_base : temp_base - event[i];
            return dsp::pairwiseSum(scratch) / fs;
        };
        double realcurrent = 0, deltaI = 0, signalRMS = 0, charge = 0, timeMs = 0;
        if (withRecording) {
            timeMs = double((variant == Variant::Original ? vend : endpoint) - startpoint) / fs * 1000;
        } else if (variant == Variant::Original) {
            // The spread of a downward level is taken before clipping and that of an upward one
            // after it, so moving clipSpan changes stdev.
            if (!up)
                signalRMS = pstdOf(level, scratch);
            clipSpan();
            charge = chargeOf();
            realcurrent = meanOf(level);
            if (up)
                signalRMS = pstdOf(level, scratch);
            deltaI = up ? realcurrent - temp_base : temp_base - realcurrent;
            timeMs = double(vend - startpoint) / fs * 1000;
            fill(startpoint + 1, vend, realcurrent);
        } else {
            signalRMS = pstdOf(level, scratch);
            clipSpan();
            charge = chargeOf();
            // The level is the height of a rectangle with the event's charge: 0.01 over 0.0005 s
            // gives a deltaI of 20, so a downward event from a baseline of 100 gets a current of
            // 80.
            const double realtime = double(endpoint - startpoint) / fs;
            deltaI = charge / realtime;
            realcurrent = up ? temp_base + deltaI : temp_base - deltaI;
            timeMs = realtime * 1000;
            fill(startpoint + 1, endpoint + 1, realcurrent);
            fill(endpoint + 1, vend, temp_base);
        }
        if (!withRecording)
            clip.add(startpoint, vend, temp_base);
        // Set for events that are left out as well, so the next baseline window cannot reach back
        // into one.
        vartualendpoint = vend;

        const double initial = double(startpoint) / fs * 1000 + p.initialTime;
        // The gap from the previous event's end to this start: a start at 15 ms after one at 10 ms
        // that lasted 2 ms gives 3 ms.
        const double timediff = k == 0 ? 0.0 : initial - prevInitial - prevTime;
        prevInitial = initial;
        prevTime = timeMs;
        if (withRecording) {
            // k still advances, so labels skip the omitted group: if group 0 is left out, the
            // first row carries label 1 and a gap measured from that group's end.
            out.startsWithRecording.push_back(initial);
            continue;
        }
        out.add({.Baseline = temp_base,
                 .Baseline_std = temp_base_std,
                 .Current = realcurrent,
                 .I_I0 = realcurrent / temp_base,
                 .DeltaI = deltaI,
                 .DeltaI_I0 = deltaI / temp_base,
                 .Time = timeMs,
                 .Charge = charge,
                 .stdev = signalRMS,
                 .InitialTime = initial,
                 .timediff = timediff,
                 .signalLabel = double(k)});
    }
    fills.apply(fit);
    return out;
}

DetectorRows run(const TraceView &trace, const ExtractParams &p, ExtractionControl &control, Variant variant)
{
    return onSmoothedFit(trace, p.prepareparm, control, [&](auto data, auto smooth, FitLayerWriter &fit) {
        return singleStep(data, smooth, fit, p, control, variant);
    });
}

}  // namespace

DetectorRows singleStepOriginal(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return run(trace, p, control, Variant::Original);
}

DetectorRows singleStepReduced(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return run(trace, p, control, Variant::Reduced);
}

}  // namespace tvn::toolbox::detail
