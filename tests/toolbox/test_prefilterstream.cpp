// The pre-filtered trace in pieces and the cut over it: the numbers and events of the whole-trace
// forms for every block size, piece split and order, and thread count (TVN_TEST_THREADS sets the
// pool).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <vector>

#include "base/errors.h"
#include "base/executor.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"

using namespace tvn;
using namespace tvn::toolbox;

namespace {

const bool g_pool = [] {
    if (const char *t = std::getenv("TVN_TEST_THREADS"))
        Executor::configure(unsigned(std::atoi(t)));
    return true;
}();

// A drifting baseline with noise and blockades of 20 to 60 samples, one across every multiple of
// `edge` and others at random places.
std::vector<double> driftingTrace(std::size_t n, std::size_t edge, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 2.5);
    std::uniform_int_distribution<std::size_t> width(20, 60);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 100.0 + 6.0 * std::sin(double(i) * 3e-5) + noise(gen);
    std::vector<std::size_t> starts;
    for (std::size_t at = edge; at < n; at += edge)
        starts.push_back(at - 10);
    std::uniform_int_distribution<std::size_t> place(0, n - 100);
    for (int k = 0; k < int(n / 2000); ++k)
        starts.push_back(place(gen));
    for (std::size_t s : starts)
        for (std::size_t i = s, e = std::min(n, s + width(gen)); i < e; ++i)
            x[i] -= 35.0;
    return x;
}

PrepareParm chain(bool wavelet, bool lowpass, bool savgol, long long window = 21)
{
    PrepareParm p;
    p.waveletChecked = wavelet;
    p.filterChecked = lowpass;
    p.filterNum = QStringLiteral("5k Hz");
    p.fs = 100000;
    p.savgolfilterchecked = savgol;
    p.window_length = window;
    p.polyorder = 3;
    return p;
}

std::vector<std::pair<std::int64_t, std::int64_t>> asPairs(const std::vector<CandidateGroup> &g)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const CandidateGroup &c : g)
        out.emplace_back(c.first, c.last);
    return out;
}

}  // namespace

TEST(PrefilterStream, PiecesHoldTheWholeNumbersWithTheirHalos)
{
    struct Case {
        PrepareParm p;
        std::size_t n, block;
    };
    const Case cases[] = {
        {chain(true, false, false), 100003, 4096},
        {chain(false, false, true), 100003, 4096},
        {chain(true, false, true), 100003, 1000},
        {chain(true, false, true, 101), 30011, 256},
        {chain(true, false, true, 20), 30011, 999},
        {chain(true, true, true), 30011, 2048},
        {chain(true, false, true), 3000, 8192},
        {chain(false, false, true, 101), 2000, 1},
        // the low-pass in stretches of its own blocks, long enough for its parallel pass
        {chain(true, true, true), (std::size_t(1) << 20) + 12345, 65536},
        {chain(false, true, false), (std::size_t(1) << 20) + 12345, 4096},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.p.waveletChecked << c.p.filterChecked << c.p.savgolfilterchecked
                                          << " window=" << c.p.window_length << " n=" << c.n << " block=" << c.block);
        const std::vector<double> x = driftingTrace(c.n, c.block, 5);
        std::vector<double> whole(c.n);
        predenoiseInto(x, c.p, whole, c.block);
        std::vector<double> got(c.n, std::nan(""));
        std::vector<char> covered(c.n, 0);
        std::mutex mutex;
        bool halosMatch = true, overlap = false;
        predenoiseStream(
            x, c.p,
            [&](std::int64_t lo, std::int64_t hi, const double *y) {
                const std::lock_guard<std::mutex> lock(mutex);
                std::memcpy(got.data() + lo, y, std::size_t(hi - lo) * sizeof(double));
                for (std::int64_t i = lo; i < hi; ++i)
                    overlap |= covered[std::size_t(i)]++ != 0;
                if (lo > 0)
                    halosMatch &= std::memcmp(&y[-1], &whole[std::size_t(lo - 1)], sizeof(double)) == 0;
                if (hi < std::int64_t(c.n))
                    halosMatch &= std::memcmp(&y[hi - lo], &whole[std::size_t(hi)], sizeof(double)) == 0;
            },
            c.block);
        EXPECT_FALSE(overlap);
        EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), std::ptrdiff_t(c.n));
        EXPECT_TRUE(halosMatch);
        EXPECT_EQ(std::memcmp(got.data(), whole.data(), c.n * sizeof(double)), 0);
    }
}

TEST(PrefilterStream, StopsBetweenBlocksAndRejectsWhatTheWholeFormRejects)
{
    const std::vector<double> x = driftingTrace(200000, 1000, 2);
    std::atomic<int> calls{0}, pieces{0};
    auto stopAtThird = [&calls] {
        if (++calls >= 3)
            throw JobCancelled();
    };
    EXPECT_THROW(predenoiseStream(
                     x, chain(true, false, true), [&](std::int64_t, std::int64_t, const double *) { ++pieces; }, 1000,
                     stopAtThird),
                 JobCancelled);
    EXPECT_LT(calls.load(), 60);
    const std::vector<double> shortTrace(10, 1.0);
    EXPECT_THROW(
        predenoiseStream(shortTrace, chain(false, false, true), [](std::int64_t, std::int64_t, const double *) {}),
        ValueError);
}

TEST(CandidateGroupScan, AnyPieceSplitGivesTheWholeTraceGroups)
{
    const std::vector<double> x = driftingTrace(300000, 65536, 9);
    for (auto [fl, up] : {std::pair{6.0, false}, std::pair{6.0, true}, std::pair{0.0, false}}) {
        SCOPED_TRACE(::testing::Message() << "fl=" << fl << " up=" << up);
        const double th = up ? 104 : 80;
        const auto whole = asPairs(findCandidateGroups(std::span<const double>(x), fl, th, up));
        ASSERT_GT(whole.size(), 50u);
        // pieces of one sample, of a few, across the scan's own blocks, and one piece, in any order
        for (std::int64_t piece : {1, 2, 3, 7, 65535, 65537, 300000}) {
            CandidateGroupScan scan(std::int64_t(x.size()), fl, th, up);
            std::vector<std::int64_t> starts;
            for (std::int64_t lo = 0; lo < std::int64_t(x.size()); lo += piece)
                starts.push_back(lo);
            std::shuffle(starts.begin(), starts.end(), std::mt19937(unsigned(piece)));
            for (std::int64_t lo : starts)
                scan.add(lo, std::min<std::int64_t>(lo + piece, std::int64_t(x.size())), x.data() + lo);
            EXPECT_EQ(asPairs(scan.finish()), whole) << "piece " << piece;
        }
    }
}

TEST(CutSignal, FilteredCutGivesTheGroupsOfTheWholeFilteredTrace)
{
    const std::size_t n = 400001;
    for (std::size_t block : {std::size_t(1000), std::size_t(4096), std::size_t(1) << 18}) {
        const std::vector<double> x = driftingTrace(n, block * 3 + 17, 4);
        for (const PrepareParm &p : {chain(true, false, true), chain(true, false, false), chain(false, false, true, 51),
                                     chain(false, true, true)}) {
            SCOPED_TRACE(::testing::Message() << "block=" << block << " chain " << p.waveletChecked << p.filterChecked
                                              << p.savgolfilterchecked);
            const std::vector<double> filtered = predenoise(x, p);
            const auto want = asPairs(findCandidateGroups(std::span<const double>(filtered), 5.0, 80.0, false));
            ASSERT_GT(want.size(), 100u);
            EXPECT_EQ(tvn::toolbox::detail::cutsignalInBlocks(x, 80.0, 5.0, false, p, block), want);
        }
    }
    // float traces: the events of their widened copy, through the public form
    const std::vector<double> x = driftingTrace(n, 100000, 6);
    const std::vector<float> xf(x.begin(), x.end());
    const std::vector<double> wide(xf.begin(), xf.end());
    const PrepareParm p = chain(true, false, true);
    const auto cut = cutsignal(QString(), 0.0, std::span<const float>(xf), 80.0, 0.0, 5.0, 100000.0, false, p, false);
    const std::vector<double> filtered = predenoise(wide, p);
    EXPECT_EQ(cut, asPairs(findCandidateGroups(std::span<const double>(filtered), 5.0, 80.0, false)));
}
