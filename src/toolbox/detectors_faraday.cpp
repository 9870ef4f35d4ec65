// The collision-electrode step detector: every merged candidate beyond the threshold is a step
// from a baseline of its own, followed on the raw trace until a running mean is back at it.
#include <algorithm>
#include <cmath>

#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

template <class TD, class TS>
DetectorRows faraday(std::span<const TD> data, std::span<const TS> smooth, const ExtractParams &p,
                     ExtractionControl &control)
{
    const bool up = p.is_up;
    const std::int64_t N = std::int64_t(data.size());
    const double fs = double(p.fs), th = p.stepThrehold, endTh = p.end_th;
    DetectorRows out;
    out.fit.assign(smooth.begin(), smooth.end());

    std::vector<std::int64_t> re_time;
    std::vector<double> re_value;
    candidatesOf(smooth, p.fluctuation, re_time, re_value);
    mergeCloseExtremes(re_time, re_value, p.fluctuation);
    std::vector<std::size_t> t1;
    for (std::size_t k = 0; k < re_value.size(); ++k)
        if (up ? re_value[k] > th : re_value[k] < th)
            t1.push_back(k);

    std::vector<double> buf, scratch;
    auto read = [&](std::int64_t a, std::int64_t b) {  // raw samples [a, b), cut to the trace
        a = std::clamp<std::int64_t>(a, 0, N);
        b = std::clamp<std::int64_t>(b, a, N);
        buf.assign(data.begin() + a, data.begin() + b);
    };
    auto fill = [&](std::int64_t a, std::int64_t b, double v) {
        a = std::clamp<std::int64_t>(a, 0, N);
        b = std::clamp<std::int64_t>(b, a, N);
        if (!std::isnan(v))
            std::fill(out.fit.begin() + a, out.fit.begin() + b, v);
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
        if (t1[i] == 0)
            continue;  // no candidate before it to serve as the onset
        const std::int64_t o = re_time[t1[i] - 1];
        // the baseline window is cut at the trace start
        const std::int64_t start_point = std::max<std::int64_t>(o - p.base_num, 0);
        read(start_point, o);
        const double temp_base = meanOf(buf);
        const double baseline_std = pstdOf(buf, scratch);

        std::int64_t j = peak;
        for (;;) {
            read(j, j + p.end_num);
            const double m = meanOf(buf);
            if (!(std::abs(m - temp_base) > endTh && (up ? m > temp_base : m < temp_base)))
                break;
            ++j;
        }
        read(j, j + p.end_num);
        std::int64_t end_point = j + p.end_num;
        for (std::size_t q = 0; q < buf.size(); ++q)
            if (up ? buf[q] < temp_base : buf[q] > temp_base) {
                end_point = j + std::int64_t(q);
                break;
            }
        end_point = std::min(end_point, N);  // an event that never returns ends with the trace
        temp4 = start_point;
        temp5 = end_point;
        const double temp_time = double(end_point - o) / fs;
        read(o, end_point);
        if (buf.empty())
            continue;
        const double value = up ? *std::max_element(buf.begin(), buf.end()) : *std::min_element(buf.begin(), buf.end());
        if (up ? value < temp_base : value > temp_base)
            continue;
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
        const double row[17] = {temp_base, baseline_std,
                                value,     value / temp_base,
                                deltaI,    deltaI / temp_base,
                                timeMs,    charge,
                                std_stage, initial,
                                timediff,  -1.0,
                                -1.0,      double(i),
                                1.0,       -1.0,
                                0.0};
        out.rows.insert(out.rows.end(), std::begin(row), std::end(row));
    }
    return out;
}

}  // namespace

DetectorRows faradayStep(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    return onSmoothed(trace, p.prepareparm, [&](auto data, auto smooth) { return faraday(data, smooth, p, control); });
}

}  // namespace tvn::toolbox::detail
