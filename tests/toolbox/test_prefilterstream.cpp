// The pre-filtered trace in pieces, computed again on demand as a fit background, and the cut over
// it: the numbers and events of the whole-trace forms for every block size, piece split and order,
// and thread count (TVN_TEST_THREADS sets the pool).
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
#include "bithash.h"
#include "toolbox/eventfinder.h"
#include "toolbox/fittedtrace.h"
#include "toolbox/prefilteredtrace.h"
#include "toolbox/signalextraction.h"
#include "toolbox/signalextraction_detail.h"
#include "toolbox/signalfit.h"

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

namespace {

bool sameBits(const double *a, const double *b, std::size_t n)
{
    return std::memcmp(a, b, n * sizeof(double)) == 0;
}

// Random ranges of a trace n long: short ones, ones across the low-pass's blocks, the two ends.
std::vector<std::pair<qsizetype, qsizetype>> someRanges(qsizetype n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::vector<std::pair<qsizetype, qsizetype>> out{{0, std::min<qsizetype>(n, 7)},
                                                     {std::max<qsizetype>(0, n - 5), n}};
    for (qsizetype len : {qsizetype(1), qsizetype(13), qsizetype(1000), qsizetype(140000)}) {
        if (len > n)
            continue;
        std::uniform_int_distribution<qsizetype> at(0, n - len);
        for (int k = 0; k < 4; ++k) {
            const qsizetype a = at(gen);
            out.emplace_back(a, a + len);
        }
    }
    return out;
}

template <class T> void checkComputedTrace(std::span<const T> x, const PrepareParm &p, unsigned seed)
{
    const qsizetype n = qsizetype(x.size());
    std::vector<double> want(x.size());
    predenoiseInto(x, p, want);
    // made with the run's copy, and without
    std::vector<double> out(x.size());
    const auto withOut = PrefilteredTrace::make(x, p, out);
    EXPECT_TRUE(sameBits(out.data(), want.data(), want.size())) << "the run's copy";
    const auto computed = PrefilteredTrace::make(x, p);
    for (const auto &bg : {withOut, computed}) {
        ASSERT_EQ(bg->rows(), n);
        std::vector<double> all(x.size());
        bg->read(0, n, all.data());
        EXPECT_TRUE(sameBits(all.data(), want.data(), want.size())) << "the whole trace";
    }
    // ranges and single cells, from several threads at once
    std::atomic<int> wrong{0};
    parallelFor(6, 1, [&](std::size_t t0, std::size_t t1) {
        for (std::size_t t = t0; t < t1; ++t) {
            std::vector<double> got;
            for (const auto &[a, b] : someRanges(n, seed + unsigned(t))) {
                got.assign(std::size_t(b - a), std::nan(""));
                computed->read(a, b - a, got.data());
                wrong += !sameBits(got.data(), want.data() + a, got.size());
            }
            std::mt19937 gen(seed * 31 + unsigned(t));
            std::uniform_int_distribution<qsizetype> row(0, n - 1);
            for (int k = 0; k < 200; ++k) {
                // a cell, then its neighbour (the cached piece) and one far off
                const qsizetype i = row(gen), j = std::min(n - 1, i + 1);
                for (qsizetype r : {i, j}) {
                    const double v = computed->at(r);
                    wrong += !sameBits(&v, &want[std::size_t(r)], 1);
                }
            }
        }
    });
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_THROW(computed->read(n - 3, 4, out.data()), IndexError);
    EXPECT_THROW(computed->read(-1, 1, out.data()), IndexError);
}

}  // namespace

// The filtered trace computed again from the samples reads as the filtered copy, to the bit, for
// every chain on float64 and float32 traces, short ones (one block of the wavelet), and long ones
// (blocked wavelet, the low-pass's parallel pass when the pool has threads, ranges across its blocks).
TEST(PrefilteredTrace, ReadsGiveTheFilteredCopyBitForBit)
{
    const PrepareParm chains[] = {chain(true, false, false), chain(false, true, false),    chain(false, false, true),
                                  chain(true, true, false),  chain(true, false, true, 51), chain(false, true, true),
                                  chain(true, true, true)};
    for (std::size_t n : {std::size_t(4001), std::size_t(70001), (std::size_t(1) << 19) + 77777}) {
        const std::vector<double> x = driftingTrace(n, 65536, unsigned(n));
        const std::vector<float> xf(x.begin(), x.end());
        for (const PrepareParm &p : chains) {
            SCOPED_TRACE(::testing::Message()
                         << "n=" << n << " chain " << p.waveletChecked << p.filterChecked << p.savgolfilterchecked);
            checkComputedTrace(std::span<const double>(x), p, unsigned(n) + 1);
            if (n < 100000 || p.filterChecked)
                checkComputedTrace(std::span<const float>(xf), p, unsigned(n) + 2);
        }
    }
}

namespace tdetail = tvn::toolbox::detail;

// The run's view of the filtered trace reads every sample as the copy holds it, walked forward,
// backward and by jumps, with windows far shorter than the walks; so do the walks over extremes.
TEST(PrefilteredTrace, TheRunsViewReadsTheCopyHoweverItIsWalked)
{
    const std::size_t n = 300007;
    const std::vector<double> x = driftingTrace(n, 5000, 8);
    for (const PrepareParm &p : {chain(true, false, true), chain(true, true, true)}) {
        SCOPED_TRACE(::testing::Message() << "chain " << p.waveletChecked << p.filterChecked << p.savgolfilterchecked);
        std::vector<double> want(n);
        predenoiseInto(std::span<const double>(x), p, want);
        const auto computed = PrefilteredTrace::make(std::span<const double>(x), p);
        for (std::size_t window : {std::size_t(100), std::size_t(4099), std::size_t(1) << 20}) {
            const tdetail::SmoothedView view(*computed, {}, window);
            ASSERT_EQ(view.size(), n);
            std::size_t wrong = 0;
            // short windows walk a stretch across one of the low-pass's blocks, the others all
            const std::size_t lo = window < 1000 ? 120000 : 0, hi = window < 1000 ? 150000 : n;
            for (std::size_t i = lo; i < hi; i += 1 + i % 3)
                wrong += view[i] != want[i];
            for (std::size_t i = hi; i-- > lo;)
                wrong += view[i] != want[i];
            std::mt19937 gen{unsigned(window)};
            std::uniform_int_distribution<std::size_t> at(0, n - 1);
            for (int k = 0; k < 300; ++k) {
                const std::size_t i = at(gen);
                wrong += view[i] != want[i];
            }
            EXPECT_EQ(wrong, 0u) << "window " << window;
            // extremes found through the view are those of the copy
            const tdetail::ExtremeWalk<tdetail::SmoothedView> walk{tdetail::SmoothedView(view, window)};
            const tdetail::ExtremeWalk<double> copy{std::span<const double>(want)};
            for (std::int64_t i : {std::int64_t(1), std::int64_t(n / 2), std::int64_t(n - 2)})
                EXPECT_EQ(walk.next(i), copy.next(i)) << i;
            for (std::int64_t i = std::int64_t(n) - 2; i > std::int64_t(n) - 20000; i = copy.prev(i))
                ASSERT_EQ(walk.prev(i), copy.prev(i)) << i;
        }
        std::vector<std::int64_t> t1, t2;
        std::vector<double> v1, v2;
        tdetail::candidatesOf(tdetail::SmoothedView(*computed, {}), 8.0, t1, v1);
        tdetail::candidatesOf(std::span<const double>(want), 8.0, t2, v2);
        EXPECT_EQ(t1, t2);
        EXPECT_EQ(v1, v2);
        EXPECT_GT(t1.size(), 500u);
        EXPECT_EQ(asPairs(tdetail::findCandidateGroups(tdetail::SmoothedView(*computed, {}), 8.0, 80.0, false)),
                  asPairs(findCandidateGroups(std::span<const double>(want), 8.0, 80.0, false)));
    }
}

// A computed background held by a fit keeps the samples it reads alive when they are the fit's
// own trace; over other samples the fit keeps the values instead. Either reads the same cells.
TEST(PrefilteredTrace, FitsKeepTheirSamplesAliveOrTheValues)
{
    const std::size_t n = 200003;
    const PrepareParm p = chain(true, true, true);
    auto samples = std::make_shared<std::vector<float>>();
    for (double v : driftingTrace(n, 10000, 3))
        samples->push_back(float(v));
    std::vector<double> want(n);
    predenoiseInto(std::span<const float>(*samples), p, want);
    const auto bg = PrefilteredTrace::make(std::span<const float>(*samples), p);
    EXPECT_LT(bg->heldBytes(), qint64(n / 2)) << "far less than a copy";

    FitLayerWriter w(qsizetype(n), FitLayer::Background::Computed, 0, {}, bg);
    w.fill(1000, 2000, 7.5);
    std::vector<FitLayer> layers;
    layers.push_back(w.finish());
    layers.push_back(layers.front());  // two columns over one background
    const FittedTrace fit(n, layers, TraceView(std::span<const float>(*samples)));
    std::vector<double> cells = want;
    std::fill(cells.begin() + 1000, cells.begin() + 2000, 7.5);

    FitArray::Samples own;
    own.f32 = samples->data();
    own.owner = samples;
    const std::vector<float> other(samples->begin(), samples->end());
    FitArray::Samples foreign;
    foreign.f32 = other.data();
    const FitArray shared = fit.fitArray(2, 0, 0.01, own);
    const FitArray kept = fit.fitArray(2, 0, 0.01, foreign);
    EXPECT_GE(shared.heldBytes(), bg->heldBytes());
    EXPECT_LT(shared.heldBytes(), 2 * bg->heldBytes()) << "the background computed, counted once";
    EXPECT_GE(kept.heldBytes(), qint64(8 * n)) << "the values kept once for both columns";
    EXPECT_LT(kept.heldBytes(), qint64(9 * n));
    const std::weak_ptr<std::vector<float>> alive = samples;
    samples.reset();
    EXPECT_FALSE(alive.expired()) << "the array keeps its trace's samples";
    for (const FitArray *a : {&shared, &kept})
        for (qsizetype col : {2, 3}) {
            const std::vector<double> got = a->read(col, 0, qsizetype(n));
            EXPECT_TRUE(sameBits(got.data(), cells.data(), n)) << "column " << col;
            EXPECT_EQ(a->value(1500, col), 7.5);
            EXPECT_EQ(a->value(123456, col), cells[123456]);
        }

    // the toolbox window's fit: over the samples the run read it computes, over others (here a
    // float64 copy) it keeps the values
    NdArray raw = NdArray::allocate(DType::Float32, {std::int64_t(n)});
    std::copy(other.begin(), other.end(), raw.mutableSpan<float>().begin());
    NdArray wide = NdArray::allocate(DType::Float64, {std::int64_t(n)});
    std::copy(other.begin(), other.end(), wide.mutableSpan<double>().begin());
    FitLayerWriter wr(qsizetype(n), FitLayer::Background::Computed, 0, {},
                      PrefilteredTrace::make(raw.span<float>(), p));
    wr.fill(1000, 2000, 7.5);
    const FittedTrace overRaw(n, {wr.finish()}, TraceView(raw.span<float>()));
    for (const NdArray *t : {&raw, &wide}) {
        const SignalFit sf = SignalFit::ofFitted(overRaw, 1, *t);
        if (t == &raw)
            EXPECT_LT(sf.heldBytes(*t), std::size_t(n / 2));
        else
            EXPECT_GE(sf.heldBytes(*t), std::size_t(8 * n));
        const std::vector<double> got = sf.read(0, std::int64_t(n));
        EXPECT_TRUE(sameBits(got.data(), cells.data(), n));
    }
}

// Every detector with a pre-filter over a trace long enough that the run reads its filtered trace
// in many windows (walks back across their starts, blocks of the candidate search side by side)
// gives the rows and fit cells it gave reading a whole filtered copy (hashed bit for bit).
TEST(PrefilteredTrace, DetectorsOverTheComputedTraceGiveTheRowsOfTheCopy)
{
    struct Case {
        const char *model;
        bool lowpass;
        std::uint64_t rows, fit;
        qsizetype fewestRows = 100;
    };
    const Case cases[] = {
        {"singleStepOriginal", false, 0x9da9b2f570975975ULL, 0x830b1dd4cee1011aULL},
        {"singleStepOriginal", true, 0x901bbde28c9b6c15ULL, 0xfee654d2f4c79aa8ULL},
        {"singleStepReduced", false, 0x5e1d7cd17276d2a2ULL, 0x571e3d0750a8bf5cULL},
        {"singleStepAdept2", false, 0x76db9d6601ece034ULL, 0x374779a920277658ULL},
        {"multistepstvn", false, 0xbe169b7683af76eeULL, 0xde4d8290e79ba2bdULL},
        {"multistepstvn", true, 0x64cf68a5c2c1e860ULL, 0xd39289d1773444a1ULL},
        // time constants from one sample on
        {"multistepsadept", false, 0xa9f171a5b3daa899ULL, 0x7ad10b38fe0926b6ULL},
        {"IDMS", false, 0x0a5be01e903bbb3dULL, 0xf3ba7c54783e624ULL},
        // the trace is no capture: its first level is a blockade, over which few levels are stages
        {"IDMS", true, 0x64fb0fc79ae6fdbbULL, 0xd14d9196842939c4ULL, 10},
        {"faradayStep", false, 0xb5f7a7188e202eccULL, 0x5626e8c110cb6c9eULL},
        {"faradayStep", true, 0xf7f3e4a6a6bb9ce0ULL, 0x28d245963ffa03fdULL},
        {"multistepKmeans", false, 0x2515695f9420f8b1ULL, 0x6c7f5fa7beb72525ULL},
    };
    const std::size_t n = (std::size_t(1) << 21) + 54321;
    const std::vector<float> x = [n] {
        const std::vector<double> d = driftingTrace(n, 300000, 11);
        return std::vector<float>(d.begin(), d.end());
    }();
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.model) + (c.lowpass ? " low-passed" : ""));
        // the low-pass on one thread is the serial pass, whose last bits differ from the
        // block-parallel one the hashes were taken with
        if (c.lowpass && Executor::threadCount() < 2)
            continue;
        Dict r = defaultExtractionRecord(QString::fromLatin1(c.model));
        Dict prepare = r.value("prepareParm").value<Dict>();
        prepare["waveletChecked"] = true;
        prepare["savgolfilterchecked"] = true;
        prepare["filterChecked"] = c.lowpass;
        prepare["filterNum"] = QStringLiteral("5k Hz");
        prepare["fs"] = 100000;
        r["prepareParm"] = QVariant::fromValue(prepare);
        r["fs"] = 100000;
        r["initialTime"] = 0;
        r["stepThrehold"] = 80.0;
        r["baseLine"] = 100.0;
        r["fluctuation"] = 8.0;
        r["fluctuation2"] = 16.0;
        r["end_num"] = 50;
        r["timethrehold"] = 0.0;
        SignalExtraction engine(r, std::span<const float>(x));
        const ExtractionResult res = engine.runanalysis();
        EXPECT_GT(res.result.rowCount(), c.fewestRows);
        std::uint64_t rows = 0xcbf29ce484222325ULL, fit = rows;
        for (qsizetype i = 0; i < res.result.rowCount(); ++i)
            for (qsizetype k = 0; k < res.result.columnCount(); ++k)
                rows = fnv(rows, res.result.at(i, k).toDouble());
        const std::size_t k = std::size_t(res.fitColumns);
        std::vector<double> column(n);
        for (std::size_t col = 0; col < k; ++col) {
            res.fit.read(col, k, 0, n, column.data());
            for (double v : column)
                fit = fnv(fit, v);
        }
        EXPECT_EQ(rows, c.rows) << std::hex << "0x" << rows << "ULL";
        EXPECT_EQ(fit, c.fit) << std::hex << "0x" << fit << "ULL";
    }
}
