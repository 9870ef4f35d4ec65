// The collision-electrode step detector: every merged candidate beyond the threshold is a step
// from a baseline of its own, followed on the raw trace until a running mean is back at it; its
// level is the plateau the event's samples hold, not its extreme sample.
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// The first j >= start at which the mean of the raw samples [j, j + w) (cut to the trace) is no
// longer more than endTh beyond base on the event's side. The window moves by a running sum, so a
// never-returning event costs O(N), not O(N w); a running mean close enough to a limit that
// rounding could decide it is taken again exactly, so every decision is the exact mean's.
template <class T>
std::int64_t returnScan(std::span<const T> data, std::int64_t start, std::int64_t w, double base, double endTh, bool up,
                        std::vector<double> &buf)
{
    const std::int64_t N = std::int64_t(data.size());
    auto exactMean = [&](std::int64_t j) {
        const std::int64_t a = std::clamp<std::int64_t>(j, 0, N), b = std::clamp<std::int64_t>(j + w, a, N);
        buf.assign(data.begin() + a, data.begin() + b);
        return meanOf(buf);
    };
    auto goesOn = [&](double m) { return std::abs(m - base) > endTh && (up ? m > base : m < base); };
    std::int64_t j = start;
    if (w <= 0 || j < 0) {
        while (goesOn(exactMean(j)))
            ++j;
        return j;
    }
    double sum = 0, abssum = 0, absmax = 0;
    int steps = 0;
    auto restart = [&] {
        sum = abssum = 0;
        for (std::int64_t i = j; i < std::min(j + w, N); ++i) {
            sum += double(data[std::size_t(i)]);
            abssum += std::abs(double(data[std::size_t(i)]));
        }
        absmax = abssum;
        steps = 0;
    };
    restart();
    constexpr int kRestart = 1024;  // bounds the rounding the slides gather
    for (;;) {
        const std::int64_t count = std::min(j + w, N) - j;
        if (count <= 0)
            return j;  // an empty window has no mean: the scan ends
        const double m = sum / double(count);
        const double tol = double(w + 4 * kRestart) * 8 * std::numeric_limits<double>::epsilon() *
                           (absmax / double(count) + std::abs(base) + std::abs(endTh));
        const double dist = std::abs(m - base);
        const bool close = !std::isfinite(m) || !std::isfinite(tol) || std::abs(dist - endTh) <= tol || dist <= tol;
        if (!goesOn(close ? exactMean(j) : m))
            return j;
        if (j + w < N) {
            const double in = double(data[std::size_t(j + w)]);
            sum += in;
            abssum += std::abs(in);
        }
        const double leaving = double(data[std::size_t(j)]);
        sum -= leaving;
        abssum -= std::abs(leaving);
        absmax = std::max(absmax, abssum);
        ++j;
        if (++steps == kRestart || !std::isfinite(sum))
            restart();
    }
}

template <class TD, class Smooth>
DetectorRows faraday(std::span<const TD> data, const Smooth &smooth, FitLayerWriter &fit, const ExtractParams &p,
                     ExtractionControl &control)
{
    const bool up = p.is_up;
    const std::int64_t N = std::int64_t(data.size());
    const double fs = double(p.fs), th = p.stepThrehold, endTh = p.end_th, bl = p.baseLine, tol = p.fluctuation / 3;
    DetectorRows out;

    std::vector<std::int64_t> re_time;
    std::vector<double> re_value;
    candidatesOf(smooth, p.fluctuation, re_time, re_value);
    mergeCloseExtremes(re_time, re_value, p.fluctuation);
    std::vector<std::size_t> t1;
    for (std::size_t k = 0; k < re_value.size(); ++k)
        if (up ? re_value[k] > th : re_value[k] < th)
            t1.push_back(k);

    const ExtremeWalk<WalkElementOf<Smooth>> walk{smooth};
    std::vector<double> buf, scratch;
    auto read = [&](std::int64_t a, std::int64_t b) {  // raw samples [a, b), cut to the trace
        a = std::clamp<std::int64_t>(a, 0, N);
        b = std::clamp<std::int64_t>(b, a, N);
        buf.assign(data.begin() + a, data.begin() + b);
    };
    auto fill = [&](std::int64_t a, std::int64_t b, double v) {
        a = std::clamp<std::int64_t>(a, 0, N);
        b = std::clamp<std::int64_t>(b, a, N);
        if (!std::isnan(v))  // a NaN would blank the valid curve of the event it starts inside
            fit.fill(a, b, v);
    };
    std::int64_t temp4 = 0, temp5 = 0;
    double prevInitial = 0, prevTime = 0;
    bool first = true;
    const std::size_t n = t1.size();
    for (std::size_t i = 0; i < n; ++i) {
        control.report(progressPercent(i, n));
        control.checkStop();
        const std::int64_t peak = re_time[t1[i]];
        if (temp4 < peak && peak < temp5)
            continue;
        // Where the recording begins inside the event (beyond the threshold, or on a shoulder on
        // the event's side of the open pore all the way to its first candidate beyond it, which
        // the trace after the event leaves towards the open pore: a two-level blockade), its
        // steps would be measured against its own first level as their baseline: it is followed
        // to the first candidate back on the open-pore side, left out and named. A first
        // candidate without one before it has no onset and is passed over.
        if (t1[i] == 0 || temp5 == 0) {
            const std::int64_t first = walk.next(0);
            std::size_t back = t1[i] + 1;
            while (back < re_value.size() && (up ? re_value[back] > th : re_value[back] < th))
                ++back;
            const std::int64_t backAt = back < re_time.size() ? re_time[back] : N;
            auto inside = [&](double v) { return std::abs(v - bl) > tol && (up ? v > bl : v < bl); };
            bool begun = first >= 0 && t1[i] == 0 && (up ? walk.at(first) > th : walk.at(first) < th);
            if (!begun && temp5 == 0 && first >= 0 && inside(walk.at(first))) {
                begun = true;
                for (std::size_t c = 0; c < t1[i] && begun; ++c)
                    begun = inside(re_value[c]);
                begun = begun && leavesItsOpeningLevel(walk, peak, peak, th, tol, up);
            }
            if (begun) {
                temp4 = 0;
                temp5 = backAt;
                out.startsWithRecording.push_back(double(first) / fs * 1000);
                continue;
            }
            if (t1[i] == 0)
                continue;
        }
        const std::int64_t o = re_time[t1[i] - 1];
        // the baseline window is cut at the trace start
        const std::int64_t start_point = std::max<std::int64_t>(o - p.base_num, 0);
        read(start_point, o);
        const double temp_base = meanOf(buf);
        const double baseline_std = pstdOf(buf, scratch);

        const std::int64_t j = returnScan(data, peak, p.end_num, temp_base, endTh, up, buf);
        read(j, j + p.end_num);
        std::int64_t end_point = j + p.end_num;
        for (std::size_t q = 0; q < buf.size(); ++q)
            if (up ? buf[q] < temp_base : buf[q] > temp_base) {
                end_point = j + std::int64_t(q);
                break;
            }
        // an event that never returns ends with the trace: "Time" would otherwise count end_num samples past it
        end_point = std::min(end_point, N);
        temp4 = start_point;
        temp5 = end_point;
        const double temp_time = double(end_point - o) / fs;
        read(o, end_point);
        if (buf.empty())
            continue;
        const double extreme =
            up ? *std::max_element(buf.begin(), buf.end()) : *std::min_element(buf.begin(), buf.end());
        if (up ? extreme < temp_base : extreme > temp_base)
            continue;
        // The event's level is its plateau: the mean of its samples beyond half-way from the
        // baseline to the extreme. The extreme alone lies a few noise widths beyond it.
        const double half = (temp_base + extreme) / 2;
        scratch.clear();
        for (const double v : buf)
            if (up ? v >= half : v <= half)
                scratch.push_back(v);
        const double value = meanOf(scratch);
        fill(start_point, o, temp_base);
        fill(o, end_point, value);
        double integral = 0;
        if (buf.size() >= 2)
            integral = (dsp::pairwiseSum(buf) - (buf.front() + buf.back()) / 2) / fs;
        const double charge = up ? integral - temp_base * temp_time : temp_base * temp_time - integral;
        const double std_stage = pstdOf(buf, scratch);
        const double deltaI = up ? value - temp_base : temp_base - value;

        // this detector is run without the trace's time offset
        const double initial = double(o) / fs * 1000;
        const double timeMs = temp_time * 1000;
        const double timediff = first ? 0.0 : initial - prevInitial - prevTime;
        first = false;
        prevInitial = initial;
        prevTime = timeMs;
        out.add({.Baseline = temp_base,
                 .Baseline_std = baseline_std,
                 .Current = value,
                 .I_I0 = value / temp_base,
                 .DeltaI = deltaI,
                 .DeltaI_I0 = deltaI / temp_base,
                 .Time = timeMs,
                 .Charge = charge,
                 .stdev = std_stage,
                 .InitialTime = initial,
                 .timediff = timediff,
                 .signalLabel = double(i)});
    }
    return out;
}

}  // namespace

DetectorRows faradayStep(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothedFit(trace, p.prepareparm, control, [&](auto data, auto smooth, FitLayerWriter &fit) {
        return faraday(data, smooth, fit, p, control);
    });
}

}  // namespace tvn::toolbox::detail
