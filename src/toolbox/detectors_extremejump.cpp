// The threshold-free blockade detector: drops between successive extremes of the raw trace larger
// than a multiple of the spread of all such differences start events.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/arraysum.h"
#include "base/executor.h"
#include "dsp/linearfilter.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox::detail {

namespace {

// The extremes of a walk counted in blocks of samples, so that the k-th one is found with a walk
// of at most a block: whole-trace passes over the extremes then split over the cores.
template <class T> struct ExtremeBlocks {
    static constexpr std::int64_t kBlock = std::int64_t(1) << 18;
    const ExtremeWalk<T> &walk;
    std::vector<std::int64_t> first;  // the block's first extreme, or -1
    std::vector<std::size_t> before;  // extremes in the blocks before
    std::size_t total = 0;

    explicit ExtremeBlocks(const ExtremeWalk<T> &w) : walk(w)
    {
        const std::int64_t n = std::int64_t(w.x.size());
        const std::int64_t span = std::max<std::int64_t>(n - 2, 0);  // interior samples 1 .. n-2
        const std::size_t blocks = std::size_t((span + kBlock - 1) / kBlock);
        first.assign(blocks, -1);
        std::vector<std::size_t> count(blocks, 0);
        parallelFor(blocks, 1, [&](std::size_t b0, std::size_t b1) {
            for (std::size_t b = b0; b < b1; ++b) {
                const std::int64_t s = 1 + std::int64_t(b) * kBlock, e = std::min(n - 1, s + kBlock);
                std::size_t c = 0;
                for (std::int64_t i = s; i < e; ++i)
                    if (w.isExtreme(i)) {
                        if (c++ == 0)
                            first[b] = i;
                    }
                count[b] = c;
            }
        });
        before.resize(blocks);
        for (std::size_t b = 0; b < blocks; ++b) {
            before[b] = total;
            total += count[b];
        }
    }
    std::size_t blockCount() const { return first.size(); }
    std::int64_t blockStart(std::size_t b) const { return 1 + std::int64_t(b) * kBlock; }
    // The k-th extreme (k < total).
    std::int64_t at(std::size_t k) const
    {
        const auto it = std::upper_bound(before.begin(), before.end(), k);
        std::size_t b = std::size_t(it - before.begin()) - 1;
        while (first[b] < 0)  // blocks without extremes share their successor's count
            --b;
        std::int64_t i = first[b];
        for (std::size_t m = before[b]; m < k; ++m)
            i = walk.next(i);
        return i;
    }
};

// The sum of `n` terms in exactly the order of streamedPairwiseSum (runs summed pairwise, their
// sums added in order), the runs summed side by side: leaf(offset, count) yields terms
// [offset, offset + count) one after the other.
template <class Leaf> double parallelRunSum(std::size_t n, std::size_t runsPerPiece, Leaf &&leaf)
{
    constexpr std::size_t kRun = kArraySumRun;
    const std::size_t runs = (n + kRun - 1) / kRun;
    std::vector<double> sums(runs);
    parallelFor(runs, std::max<std::size_t>(runsPerPiece, 1), [&](std::size_t r0, std::size_t r1) {
        auto next = leaf(r0 * kRun, std::min(n, r1 * kRun) - r0 * kRun);
        for (std::size_t r = r0; r < r1; ++r)
            sums[r] = tvn::detail::streamedPairwiseRun(std::min(kRun, n - r * kRun), next);
    });
    double s = 0;
    for (const double v : sums)
        s += v;
    return s;
}

template <class T> DetectorRows extremeJump(std::span<const T> data, const ExtractParams &p, ExtractionControl &control)
{
    DetectorRows out;
    out.fit = dsp::filterOutput(data.size());
    parallelFor(data.size(), std::size_t(1) << 20, [&](std::size_t a, std::size_t b) {
        std::copy(data.begin() + std::ptrdiff_t(a), data.begin() + std::ptrdiff_t(b),
                  out.fit.begin() + std::ptrdiff_t(a));
    });
    if (p.is_up)
        return out;
    const ExtremeWalk<T> walk{data};
    const double fs = double(p.fs);

    // The spread of the differences between successive extremes, two-pass and summed pairwise as
    // the array library does; the walk is repeated for each pass instead of keeping one difference
    // per extreme (a third of the samples on a noisy trace), each pass split over the cores.
    const ExtremeBlocks<T> extremes(walk);
    const std::size_t count = extremes.total > 0 ? extremes.total - 1 : 0;
    const std::size_t runsPerPiece = twoPiecesPerThread((count + kArraySumRun - 1) / kArraySumRun);
    auto differences = [&](auto term) {
        return parallelRunSum(count, runsPerPiece, [&](std::size_t offset, std::size_t) {
            // the terms from the offset-th difference on, walked lazily
            return [&walk, term, prev = extremes.at(offset), i = std::int64_t(-1)]() mutable {
                if (i < 0)
                    i = walk.next(prev);
                const double v = term(walk.at(i) - walk.at(prev));
                prev = i;
                i = walk.next(i);
                return v;
            };
        });
    };
    double sigma = std::numeric_limits<double>::quiet_NaN();
    if (count) {
        const double m = differences([](double v) { return v; }) / double(count);
        const double squares = differences([m](double v) { return (v - m) * (v - m); });
        sigma = double(p.sigma) * std::sqrt(squares / double(count));
    }

    // sample numbers of the extremes a drop starts from, block by block
    std::vector<std::vector<std::int64_t>> blockJumps(extremes.blockCount());
    parallelFor(extremes.blockCount(), 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            const std::int64_t e = extremes.blockStart(b) + ExtremeBlocks<T>::kBlock;
            std::int64_t i = extremes.first[b];
            if (i < 0)
                continue;
            for (std::int64_t at = walk.prev(i); i >= 0 && i < e; at = i, i = walk.next(i)) {
                if (at < 0)
                    continue;
                const double dk = walk.at(i) - walk.at(at);
                if (std::abs(dk) > sigma && dk < 0)
                    blockJumps[b].push_back(at);
            }
        }
    });
    std::vector<std::int64_t> jumps;
    for (const auto &b : blockJumps)
        jumps.insert(jumps.end(), b.begin(), b.end());
    blockJumps = {};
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
