// The threshold-free blockade detector: drops between successive extremes of the raw trace larger
// than a multiple of the spread of all such differences start events.
#include <algorithm>
#include <cmath>
#include <limits>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

template <class T> DetectorRows extremeJump(std::span<const T> data, const ExtractParams &p, ExtractionControl &control)
{
    DetectorRows out;
    out.fit.assign(data.begin(), data.end());
    if (p.is_up)
        return out;
    const ExtremeWalk<T> walk{data};
    const double fs = double(p.fs);

    // The spread of the differences between successive extremes, two-pass and summed pairwise as
    // the array library does; the walk is repeated for each pass instead of keeping one difference
    // per extreme (a third of the samples on a noisy trace).
    std::size_t count = 0;
    {
        std::int64_t prev = walk.next(0);
        for (std::int64_t i = prev >= 0 ? walk.next(prev) : -1; i >= 0; prev = i, i = walk.next(i))
            ++count;
    }
    auto differences = [&](auto term) {
        std::int64_t prev = walk.next(0), i = prev >= 0 ? walk.next(prev) : -1;
        auto next = [&] {
            const double v = term(walk.at(i) - walk.at(prev));
            prev = i;
            i = walk.next(i);
            return v;
        };
        return streamedPairwiseSum(count, next);
    };
    double sigma = std::numeric_limits<double>::quiet_NaN();
    if (count) {
        const double m = differences([](double v) { return v; }) / double(count);
        const double squares = differences([m](double v) { return (v - m) * (v - m); });
        sigma = double(p.sigma) * std::sqrt(squares / double(count));
    }

    std::vector<std::int64_t> jumps;  // sample numbers of the extremes a drop starts from
    {
        std::int64_t at = walk.next(0);
        for (std::int64_t i = at >= 0 ? walk.next(at) : -1; i >= 0; at = i, i = walk.next(i)) {
            const double dk = walk.at(i) - walk.at(at);
            if (std::abs(dk) > sigma && dk < 0)
                jumps.push_back(at);
        }
    }
    std::vector<double> scratch;

    std::vector<double> buf;
    auto fill = [&](std::int64_t a, std::int64_t b, double v) {
        if (!std::isnan(v) && a < b)
            std::fill(out.fit.begin() + a, out.fit.begin() + b, v);
    };
    auto read = [&](std::int64_t a, std::int64_t b) {  // samples [a, b)
        buf.assign(data.begin() + std::max<std::int64_t>(a, 0), data.begin() + std::max(a, b));
    };
    std::int64_t start_point = 0, end_point = 0;
    double prevInitial = 0, prevTime = 0;
    bool first = true;
    const std::size_t J = jumps.size();
    for (std::size_t index = 0; index < J; ++index) {
        control.report(progressPercent(index, J));
        control.checkStop();
        const std::int64_t jump = jumps[index];
        if (start_point < jump && jump < end_point)
            continue;  // inside the last event
        start_point = jump;
        const std::int64_t w = start_point - 100 > end_point ? start_point - 100 : end_point;
        read(w, start_point + 1);
        const double baseline_temp = meanOf(buf);
        const double baseline_std = pstdOf(buf, scratch);
        fill(w, start_point + 1, baseline_temp);
        const double thr = baseline_temp - sigma;

        std::int64_t j = walk.next(start_point), before = start_point, stop = start_point;
        const std::int64_t signal_start = j;
        std::int64_t signal_end = 0;
        for (; j >= 0; before = j, j = walk.next(j)) {
            const double c = walk.at(j);
            stop = j;
            if (c < thr)
                continue;
            signal_end = before;
            if (!(c > thr && std::abs(c - baseline_temp) > sigma / 3 && c < baseline_temp))
                break;
        }
        end_point = stop;
        const double signal_time = double(end_point - start_point) / fs;
        read(signal_start, signal_end + 1);
        const double value1 = meanOf(buf);
        const double signalRMS = pstdOf(buf, scratch);
        fill(start_point + 1, end_point, value1);
        read(start_point, end_point);
        double trapz = 0;
        if (buf.size() >= 2)
            trapz = (dsp::pairwiseSum(buf) - (buf.front() + buf.back()) / 2) / fs;
        const double charge = baseline_temp * signal_time - trapz;

        const double initial = double(start_point) / fs * 1000 + p.initialTime;
        const double timeMs = signal_time * 1000;
        const double timediff = first ? 0.0 : initial - prevInitial - prevTime;
        first = false;
        prevInitial = initial;
        prevTime = timeMs;
        const double di = baseline_temp - value1;
        const double row[17] = {baseline_temp,
                                baseline_std,
                                value1,
                                value1 / baseline_temp,
                                di,
                                di / value1,
                                timeMs,
                                charge,
                                signalRMS,
                                initial,
                                timediff,
                                -1.0,
                                -1.0,
                                double(index),
                                1.0,
                                -1.0,
                                0.0};
        out.rows.insert(out.rows.end(), std::begin(row), std::end(row));
    }
    return out;
}

}  // namespace

DetectorRows extremejump(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return std::visit([&](auto s) { return extremeJump(s, p, control); }, trace);
}

}  // namespace tvn::toolbox::detail
