// The detectors' front end: pre-denoising against the reference libraries, turning points, step
// extremes and groups as tables of cases, level clustering, the Markov chain of levels, level
// blocks and the cutting of events to MATLAB files.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>

#include <QDir>
#include <QJsonDocument>
#include <QTemporaryDir>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp_oracle.h"
#include "toolbox/eventfinder.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::fromJson;
using tvn::testing::runJsonOracle;
using tvn::testing::testSignal;
using tvn::testing::toJson;

namespace {

// Sample numbers as times: an event found at time 40 then sits at index 40, and the cast back to
// an integer in the cut-list test loses nothing.
std::vector<double> iota(size_t n)
{
    std::vector<double> t(n);
    for (size_t i = 0; i < n; ++i)
        t[i] = double(i);
    return t;
}

// A blockade trace: baseline 100 with noise, events of depth 60 at the given spans.
std::vector<double> blockades(size_t n, const std::vector<std::pair<size_t, size_t>> &events)
{
    auto x = testSignal(n, 3);
    for (double &v : x)
        v = 100 + v;
    // Spans are half open, [a, b), and must end within the trace, since nothing checks b against
    // n. Overlapping spans would be lowered twice, to about -20.
    for (auto [a, b] : events)
        for (size_t i = a; i < b; ++i)
            x[i] -= 60;
    return x;
}

}  // namespace

TEST(Predenoise, StagesMatchReference)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy", "pywt");
    struct Case {
        int n;
        bool wavelet, filter;
        QString cut;
        bool savgol;
    };
    // Checks after the oracle pick mine[1] and mine[4] by position, so a new case belongs at the
    // end. The odd lengths 1001 and 999 matter: waverec returns one sample more than it was given,
    // which the reference cuts off with [:n].
    const std::vector<Case> cases{{1001, true, false, "1k Hz", false},
                                  {1000, false, true, "100 Hz", false},
                                  {4000, false, true, "5k Hz", true},
                                  {999, true, true, "3k Hz", true},
                                  {20, true, false, "1k Hz", false}};
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    for (const Case &c : cases) {
        const auto x = testSignal(size_t(c.n), 11 + uint64_t(c.n));
        PrepareParm p;
        p.waveletChecked = c.wavelet;
        p.filterChecked = c.filter;
        p.filterNum = c.cut;
        // The Python code repeats these numbers as literals: 50000.0 is half of fs, and
        // savgol_filter gets 11 and 3. They have to change together.
        p.fs = 100000;
        p.savgolfilterchecked = c.savgol;
        p.window_length = 11;
        p.polyorder = 3;
        mine.push_back(predenoise(x, p));
        jc.append(QJsonObject{
            {"x", toJson(x)}, {"w", c.wavelet}, {"f", c.filter}, {"cut", cutofffreq().at(c.cut)}, {"s", c.savgol}});
    }
    // The reference low-pass runs in sections too; the transfer-function form is what diverges.
    const QString code = R"(
import sys, json
import numpy as np, pywt
from scipy import signal
d = json.load(sys.stdin)
res = []
for c in d['cases']:
    x = np.array(c['x']); n = len(x)
    if c['w']:
        co = pywt.wavedec(x, 'db4')
        co[-1] *= 0
        if len(co) > 1: co[-2] *= 0
        x = pywt.waverec(co, 'db4')[:n]
    if c['f']:
        sos = signal.butter(5, c['cut'] / 50000.0, btype='low', output='sos')
        x = signal.sosfilt(sos, x)[:n]
    if c['s']:
        x = signal.savgol_filter(x, 11, 3)[:n]
    res.append(x.tolist())
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = runJsonOracle(code, {{"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto ref = fromJson(out["res"].toArray()[qsizetype(i)]);
        ASSERT_EQ(mine[i].size(), ref.size()) << i;
        EXPECT_LE(tvn::testing::maxAbsDiff(mine[i], ref), 1e-10) << i;
    }
    // A 20-sample trace through the wavelet stage is all zeros.
    EXPECT_TRUE(std::all_of(mine[4].begin(), mine[4].end(), [](double v) { return std::abs(v) < 1e-12; }));
    // 100 Hz at 100 kHz stays bounded (the transfer-function form would not).
    EXPECT_LE(tvn::testing::maxAbs(mine[1]), 10.0);
}

TEST(Predenoise, SwitchesAndErrors)
{
    const auto x = testSignal(200, 1);
    PrepareParm off;
    const auto copy = predenoise(x, off);
    EXPECT_EQ(copy, x);

    Dict d;
    d.insert("waveletChecked", 1);
    d.insert("filterChecked", "yes");
    d.insert("filterNum", "5k Hz");
    d.insert("fs", 10000);
    d.insert("savgolfilterchecked", 1);
    d.insert("window_length", 11);
    d.insert("polyorder", 3);
    const PrepareParm p = PrepareParm::fromDict(d);
    // The switches are not read alike: the integer 1 turns the smoothing on but leaves the wavelet
    // stage off, and the text "yes" does not turn the low-pass on.
    EXPECT_FALSE(p.waveletChecked);
    EXPECT_FALSE(p.filterChecked);
    EXPECT_TRUE(p.savgolfilterchecked);
    d.remove("polyorder");
    EXPECT_THROW(PrepareParm::fromDict(d), KeyError);

    PrepareParm lp;
    lp.filterChecked = true;
    lp.filterNum = "5k Hz";
    lp.fs = 10000;
    // The cut-off must lie strictly below half the sampling rate; here 5000 is exactly half of
    // 10000.
    EXPECT_THROW(predenoise(x, lp), ValueError) << "cut-off at the Nyquist frequency";
    lp.filterNum = "7k Hz";
    // 7 kHz is above the Nyquist frequency as well, but the name is not among the offered
    // cut-offs, so the lookup fails first and the error is a KeyError.
    EXPECT_THROW(predenoise(x, lp), KeyError);
}

// The blocked chain against the whole one, to the last bit, for every stage the dialog offers and
// their combinations, on traces of several blocks with blockades across the block edges.
TEST(Predenoise, BlocksGiveTheWholeTraceNumbers)
{
    struct Case {
        bool wavelet, filter, savgol;
        std::size_t n, block;
    };
    // Lengths and blocks are chosen for their remainders: 30011 is 14 blocks of 2048 and a tail of
    // 1339 samples, 20000 is exactly 20 blocks of 1000, and 5000 fits into one block of 8192.
    const Case cases[] = {
        {true, false, false, 30011, 2048},
        {false, true, false, 30011, 2048},
        {false, false, true, 30011, 2048},
        {true, true, true, 30011, 2048},
        {true, false, true, 20000, 1000},
        {false, true, true, 20000, 1000},
        {false, false, false, 5000, 1024},
        {true, true, true, 5000, 8192},  // shorter than two blocks
        // the default block on a trace long enough for the low-pass's own parallel pass
        {true, true, true, (std::size_t(1) << 19) + 4321, std::size_t(1) << 18},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wavelet << c.filter << c.savgol << " n=" << c.n << " block=" << c.block);
        std::vector<std::pair<size_t, size_t>> events;
        // Each block edge gets a blockade from 90 samples before it to 110 after, [1958, 2158) for
        // the first edge at 2048, so filter state has to carry over in the middle of an event. The
        // loop bound keeps the last one inside the trace.
        for (std::size_t at = c.block; at + 200 < c.n; at += c.block)
            events.push_back({at - 90, at + 110});
        const auto x = blockades(c.n, events);
        PrepareParm p;
        p.waveletChecked = c.wavelet;
        p.filterChecked = c.filter;
        p.filterNum = QStringLiteral("5k Hz");
        p.fs = 250000;
        p.savgolfilterchecked = c.savgol;
        p.window_length = 21;
        p.polyorder = 3;
        const std::vector<double> whole = predenoise(x, p);
        // Filled with NaN so that a sample no block writes shows up as a difference.
        std::vector<double> blocked(c.n, std::nan(""));
        predenoiseInto(x, p, blocked, c.block);
        ASSERT_EQ(blocked.size(), whole.size());
        // Comparing bytes is stricter than ==, which would let 0.0 pass for -0.0.
        EXPECT_EQ(std::memcmp(blocked.data(), whole.data(), whole.size() * sizeof(double)), 0);
        // float traces give what their widened copy gives
        const std::vector<float> xf(x.begin(), x.end());
        // Narrowing to float rounds the samples, so x is no longer the right reference. Widening
        // is exact, which makes this the same trace in double.
        const std::vector<double> wide(xf.begin(), xf.end());
        std::vector<double> blocked32(c.n);
        predenoiseInto(std::span<const float>(xf), p, blocked32, c.block);
        EXPECT_TRUE(blocked32 == predenoise(wide, p));
    }
    // a stop between blocks ends the filtering there, for the wavelet and Savitzky-Golay stages
    // (the low-pass runs as one pass, which stops on its job's cancel)
    for (int stage : {0, 2}) {
        PrepareParm p;
        p.waveletChecked = stage == 0;
        p.savgolfilterchecked = stage == 2;
        p.fs = 250000;
        p.window_length = 21;
        const auto x = blockades(40000, {});
        std::vector<double> out(x.size());
        std::atomic<int> calls{0};
        // 40000 samples in blocks of 1000 make 40 blocks, so fewer than 40 calls means the run
        // ended early. The test is >= and not ==, so that a call arriving after the third throws
        // too, and the counter is atomic in case calls come from several threads.
        auto stopAtThird = [&calls] {
            if (++calls >= 3)
                throw JobCancelled();
        };
        EXPECT_THROW(predenoiseInto(x, p, out, 1000, stopAtThird), JobCancelled) << stage;
        EXPECT_LT(calls.load(), 40) << stage;  // not one call per block of the trace
    }
    // the whole form's errors, before anything is written
    PrepareParm bad;
    bad.filterChecked = true;
    bad.filterNum = QStringLiteral("7k Hz");
    const auto x = blockades(3000, {});
    std::vector<double> out(3000, -1.0), shortOut(2999);
    EXPECT_THROW(predenoiseInto(x, bad, out, 1000), KeyError);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](double v) { return v == -1.0; }));
    // The output must be as long as the trace: 2999 places for 3000 samples are refused even with
    // every stage off, where the result would be a plain copy.
    EXPECT_THROW(predenoiseInto(x, PrepareParm{}, shortOut), ValueError);
}

TEST(NoiseAndPowers, Values)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    struct P {
        std::int64_t i, prev, next;
    };
    // prepow2 is the largest power of two strictly below its argument, so 8 gives 4, and 0 where
    // there is none. nextpow2 is the smallest one not below it, so 8 stays 8, and 0 gives 1.
    for (const P &p : {P{8, 4, 8}, P{9, 8, 16}, P{2, 1, 2}, P{1, 0, 1}, P{0, 0, 1}}) {
        EXPECT_EQ(prepow2(p.i), p.prev) << p.i;
        EXPECT_EQ(nextpow2(p.i), p.next) << p.i;
    }
    EXPECT_TRUE(std::isnan(rms({})));
    const std::vector<double> three{1, 2, 6};
    EXPECT_EQ(rms(three), 3);

    // The lengths take both branches of the reference's segment rule: 1000 samples give
    // 2^floor(log2(999)) = 512, while 65536 samples ask for 524288, which scipy shortens to the
    // length of the trace.
    const auto a = testSignal(1000, 4), b = testSignal(65536, 5);
    // A window of 2.5 sums two samples but still divides by 2.5, as the reference does with
    // ones(2) / 2.5. A window of 7 over three samples returns seven values, because numpy's 'same'
    // mode takes the longer of the two lengths.
    const auto ma = moving_average(a, 2.5), mb = moving_average(three, 7);
    EXPECT_EQ(mb.size(), 7u);
    const QString code = R"(
import sys, json
import numpy as np
from scipy import signal
d = json.load(sys.stdin)
def rmspsd(x, fs=100000):
    n = len(x)
    p = 524288 if n >= 65536 else 2 ** int(np.floor(np.log2(n - 1)))
    f, pxx = signal.welch(x, fs, window='hann', nperseg=p)
    return float(np.sqrt(np.sum(pxx) * f[1]))
a = np.array(d['a']); b = np.array(d['b'])
print(json.dumps({'ra': rmspsd(a), 'rb': rmspsd(b),
  'ma': np.convolve(a, np.ones(2) / 2.5, 'same').tolist(), 'mb': np.convolve([1, 2, 6], np.ones(7) / 7, 'same').tolist()}))
)";
    QString err;
    const QJsonObject out = runJsonOracle(code, {{"a", toJson(a)}, {"b", toJson(b)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    EXPECT_NEAR(rmsPSD(a), out["ra"].toDouble(), 1e-10 * out["ra"].toDouble());
    EXPECT_NEAR(rmsPSD(b), out["rb"].toDouble(), 1e-10 * out["rb"].toDouble());
    EXPECT_LE(tvn::testing::maxAbsDiff(ma, fromJson(out["ma"])), 1e-12);
    EXPECT_LE(tvn::testing::maxAbsDiff(mb, fromJson(out["mb"])), 1e-12);
}

TEST(Extremes, TurningPointsStepsAndGroups)
{
    struct Case {
        std::vector<double> current, times;
    };
    // The rows fit one rule: an inner sample is an extreme when the steps on its two sides
    // multiply to zero or less. A plateau therefore reports both its ends, a flat trace each inner
    // sample, a steady slope nothing, and a step next to a NaN never qualifies. End points are not
    // reported.
    for (const Case &c : std::vector<Case>{{{1, 2, 2, 1}, {1, 2}},
                                           {{0, 0, 0, 0, 0}, {1, 2, 3}},
                                           {{0, 0, 5, 5}, {1, 2}},
                                           {{1, 2, 3, 4}, {}},
                                           {{4, 3, 2, 1}, {}},
                                           {{1, 2}, {}},
                                           {{1, std::nan(""), 1, 0, 1}, {3}}}) {
        const auto e = find_extreme(iota(c.current.size()), c.current);
        EXPECT_EQ(e.time, c.times);
    }
    const std::vector<double> t3{0, 1, 2}, c3{0, 5, 0};
    // A step equal to the limit is enough: 5 passes at 5 and fails at 5.5.
    EXPECT_EQ(find_suspectSignallabel(t3, c3, 5).time, std::vector<double>{1});
    EXPECT_TRUE(find_suspectSignallabel(t3, c3, 5.5).time.empty());

    const std::vector<double> st{10, 11, 12, 13, 14}, sc{100, 20, 30, 100, 20};
    const auto g = findsignalGroup(st, sc, 50, false);
    ASSERT_EQ(g.size(), 2u);
    // Neighbouring points beyond the threshold form one group of (time, value) pairs: 20 and 30
    // belong together, the 100 at time 13 ends the group, and the 20 at time 14 opens another,
    // which is kept although the trace ends inside it.
    EXPECT_EQ(g[0], (SignalGroup{{11, 20}, {12, 30}}));
    EXPECT_EQ(g[1], (SignalGroup{{14, 20}}));
    const std::vector<double> at{0}, at10{10};
    EXPECT_EQ(findsignalGroup(at, at10, 10, false).size(), 1u) << "at the threshold is beyond for blockades";
    EXPECT_TRUE(findsignalGroup(at, at10, 10, true).empty());
    EXPECT_TRUE(findsignalGroup(st, sc, 0, false).empty());

    const std::vector<double> rows{0, 1, 1, 2, 2, 2, 3, 1};
    // The input is flat (time, value) rows, here the values 1, 2, 2, 1 at times 0 to 3. Both ends
    // of the plateau come back as rows, (1, 2) and (2, 2); with only two rows there is no inner
    // point.
    EXPECT_EQ(find_peaks(rows), (std::vector<double>{1, 2, 2, 2}));
    EXPECT_TRUE(find_peaks(std::vector<double>{0, 1, 1, 2}).empty());
}

TEST(LevelClusters, MergesNeighboursByHalfTheStep)
{
    // Two plateaus of 300 and 200 samples (lower first) at 100 kHz.
    auto make = [](double low, double high) {
        std::vector<double> d;
        for (int i = 0; i < 500; ++i) {
            d.push_back(double(i) / 100000);
            d.push_back(i < 300 ? low : high);
        }
        return d;
    };
    auto far = make(-20, -17);
    // The gaps tried, 3 here and 2 below, lie on either side of 2.5, half of the 5.0 passed in:
    // the first pair stays apart and the second is merged. Levels come back highest first.
    auto r = signal_cluster(far, 100000, 2, 1, 5.0, 7);
    ASSERT_TRUE(r);
    EXPECT_NEAR(r->levels[0].first, -17, 1e-9);
    EXPECT_NEAR(r->levels[1].first, -20, 1e-9);
    auto near = make(-20, -18);
    r = signal_cluster(near, 100000, 2, 1, 5.0, 7);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->levels[0], (std::pair<double, double>{0, 0})) << "the added row sorts first";
    // The merged level is the midpoint of -20 and -18, not the mean over samples, which would be
    // -19.2. The duration expected next is 300 samples at 100 kHz, 3 ms, and not the 5 ms of both
    // plateaus.
    EXPECT_NEAR(r->levels[1].first, -19, 1e-9);
    EXPECT_DOUBLE_EQ(r->levels[1].second, 3.0) << "the kept row keeps its own duration";
    EXPECT_EQ(std::set<int>(r->labels.begin(), r->labels.end()).size(), 1u);

    auto zero = make(0, -10);
    EXPECT_FALSE(signal_cluster(zero, 100000, 2, 1, 5.0, 7)) << "a level of exactly 0";
    std::vector<double> tiny{0, -5};
    EXPECT_FALSE(signal_cluster(tiny, 100000, 2, 1, 5.0, 7)) << "fewer samples than clusters";
    // The fourth argument is the length of the median filter, which has to be odd to have a middle
    // sample. The calls above pass 1, which leaves the data as it is.
    EXPECT_THROW(signal_cluster(far, 100000, 2, 4), ValueError) << "even kernel";

    // The median filter writes into the caller's array.
    auto spiky = make(-20, -17);
    // Rows are (time, level), so this is the level of row 100. The median over five rows replaces
    // the lone 50 with the -20 around it; a caller that still needs the raw trace has to keep its
    // own copy.
    spiky[2 * 100 + 1] = 50;
    signal_cluster(spiky, 100000, 2, 5, 5.0, 7);
    EXPECT_EQ(spiky[2 * 100 + 1], -20.0);

    std::vector<double> pts;
    for (int i = 0; i < 30; ++i) {
        pts.push_back(i % 10);
        pts.push_back(i < 15 ? 0.0 : 1.0);
    }
    pts.push_back(100);
    pts.push_back(50);
    // The 31 rows of two columns end with (100, 50), far from the rest, so it cannot gather the
    // three points a cluster needs and gets DBSCAN's noise label, -1. The other labels are not
    // checked.
    const auto labels = dbscan_cluster(pts, 31, 2, 0.5, 3);
    EXPECT_EQ(labels.back(), -1);
}

TEST(StateHops, BandsCountsAndProbabilities)
{
    std::vector<double> ss{1, 3, 2};
    const std::vector<double> data{9, 2.5, 1.5, 2.5, 1.5, 9};
    const StateHops h = statehopform(data, 1, ss);
    // The caller's levels are sorted in place, highest first, and each neighbouring pair bounds a
    // band: 2 to 3 is stage1, 1 to 2 is stage2.
    EXPECT_EQ(ss, (std::vector<double>{3, 2, 1}));
    ASSERT_EQ(h.stages.size(), 2u);
    EXPECT_EQ(h.stages[0].first, "stage1");
    EXPECT_EQ(h.stages[0].second, (std::vector<double>{2.5, 2.5}));
    EXPECT_EQ(h.stages[1].second, (std::vector<double>{1.5, 1.5}));
    // Counts run row by row, from stage and then to stage. The banded samples go 1, 2, 1, 2, which
    // is two hops 1 to 2 and one back; the 9s lie in no band and add none. Each row is then
    // divided by its own sum, giving 2 / 2 and 1 / 1, and revel_prob pairs those with the labels
    // 11, 12, 21 and 22.
    EXPECT_EQ(h.count, (std::vector<std::int64_t>{0, 2, 1, 0}));
    EXPECT_EQ(h.probability, (std::vector<double>{0, 1, 1, 0}));
    EXPECT_EQ(h.revel_prob, (std::vector<double>{11, 0, 12, 1, 21, 1, 22, 0}));

    std::vector<double> edges{3, 2, 1};
    const std::vector<double> onEdges{0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 0, 3, 0, 0, 0};  // 3 columns, column 2
    const StateHops e = statehopform(onEdges, 3, edges, 4);
    // The column reads 0, 2, 1, 3, 0, and a stage keeps whole rows of three values. One row per
    // band means that a band holds its lower edge but not its upper one: 2 goes to band 0, 1 to
    // band 1, and 3 to neither.
    EXPECT_EQ(e.stages[0].second.size(), 3u) << "2 is in band 0";
    EXPECT_EQ(e.stages[1].second.size(), 3u) << "1 is in band 1";

    std::vector<double> b2{2, 1};
    const StateHops short3 = statehopform(std::vector<double>{1, 1.5, 1}, 1, b2);
    // Three samples yield no hop although all of them lie in the band from 1 to 2, so the row sum
    // is 0 and the probability is 0 / 0, NaN.
    EXPECT_EQ(short3.count, std::vector<std::int64_t>{0});
    EXPECT_TRUE(std::isnan(short3.probability[0]));
    std::vector<double> one{1};
    // A single level bounds no band, which gives an empty result; no level at all is an error.
    EXPECT_TRUE(statehopform(data, 1, one).revel_prob.empty());
    std::vector<double> none;
    EXPECT_THROW(statehopform(data, 1, none), ValueError);
}

TEST(LevelBlocks, SingleAndMultiLevel)
{
    const std::vector<double> lv{100, 100, 50, 60, 100, 40}, du{1, 2, 3, 1, 4, 2};
    // Six values per block: mean level weighted by duration, duration, open level, their ratio,
    // depth and start. For 50 and 60 lasting 3 and 1 the mean is 210 / 4 = 52.5, the ratio 0.525,
    // the depth 47.5, and the start 1 + 2 = 3, the time before the block.
    EXPECT_EQ(block_per(lv, du, 80), (std::vector<double>{52.5, 4, 100, 0.525, 47.5, 3, 40, 2, 100, 0.4, 60, 11}));
    // Without merging, the levels beyond the threshold come first and their durations after them,
    // 50, 60, 40 and then 3, 1, 2.
    EXPECT_EQ(block_per(lv, du, 80, false), (std::vector<double>{50, 60, 40, 3, 1, 2}));
    const std::vector<double> up{50, 120, 130, 50}, upd{2, 1, 1, 5};
    // For enhancements the depth stays positive: 125 - 50 = 75.
    EXPECT_EQ(block_per(up, upd, 80, true, true), (std::vector<double>{125, 2, 50, 2.5, 75, 2}));
    const std::vector<double> eq{100, 80, 100}, eqd{1, 1, 1};
    EXPECT_EQ(block_per(eq, eqd, 80).size(), 6u) << "a level equal to the threshold is beyond";
    const std::vector<double> base{100, 100}, based{1, 1};
    // With no level beyond the threshold, the merged form throws while the plain form returns an
    // empty list.
    EXPECT_THROW(block_per(base, based, 80), ValueError);
    EXPECT_TRUE(block_per(base, based, 80, false).empty());
}

// The cut list is the event search's own: the groups of the extremes of the pre-filtered trace,
// first and last point of each, also where blocks of the filter and of the search meet.
TEST(CutSignal, ListIsTheGroupsOfTheFilteredTrace)
{
    struct Case {
        const char *name;
        bool wavelet, savgol, up;
        size_t n;
    };
    const std::vector<Case> cases{{"raw", false, false, false, 700001},
                                  {"smoothed", false, true, false, 700001},
                                  {"wavelet and smoothed", true, true, false, 600000},
                                  {"enhancements", false, true, true, 300000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<size_t, size_t>> spans;
        // The odd spacing moves the events to ever different offsets from the block edges, and a %
        // 800 varies their length from 40 to 839 samples. The first one is [1000, 1240).
        for (size_t a = 1000; a + 900 < c.n; a += 7919)
            spans.push_back({a, a + 40 + a % 800});
        std::vector<double> x = blockades(c.n, spans);
        // Mirrored about the baseline of 100, a blockade at 40 becomes an enhancement at 160, and
        // the threshold of 70 becomes 130.
        if (c.up)
            for (double &v : x)
                v = 200 - v;
        PrepareParm p;
        p.waveletChecked = c.wavelet;
        p.savgolfilterchecked = c.savgol;
        p.window_length = 21;
        p.polyorder = 3;
        const double th = c.up ? 130 : 70;
        const std::vector<double> smooth = predenoise(x, p);
        const Extremes ext = find_extreme(iota(x.size()), smooth);
        const Extremes steps = find_suspectSignallabel(ext.time, ext.current, 30);
        std::vector<std::pair<std::int64_t, std::int64_t>> expected;
        for (const SignalGroup &g : findsignalGroup(steps.time, steps.current, th, c.up))
            expected.push_back({std::int64_t(g.front().first), std::int64_t(g.back().first)});
        // Without this, two empty or nearly empty lists would agree and the comparison would show
        // little.
        ASSERT_GT(expected.size(), 30u);
        EXPECT_EQ(cutsignal({}, 0, x, th, 100, 30, 100000, c.up, p, false), expected);
    }
}

TEST(CutSignal, FilesAndList)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    QTemporaryDir dir;
    // The outer events test the margins: the first starts 40 samples into the trace and the last
    // runs to its end, so neither has 100 free samples on that side.
    const auto x = blockades(20000, {{40, 400}, {5000, 5600}, {19000, 20000}});
    PrepareParm p;
    p.savgolfilterchecked = true;
    p.window_length = 31;
    p.polyorder = 2;
    const auto list = cutsignal({}, 0, x, 70, 100, 30, 100000, false, p, false);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NEAR(double(list[1].first), 5000, 20);
    EXPECT_NEAR(double(list[1].second), 5600, 20);
    // With the last argument true the events go to files and the returned list is empty; with
    // false the list is returned, and no folder is needed.
    EXPECT_TRUE(cutsignal(dir.path(), 0, x, 70, 100, 30, 100000, false, p, true).empty());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"data0.mat", "data1.mat", "data2.mat"}));

    // Enhancements are cut like blockades.
    std::vector<double> up(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        up[i] = 200 - x[i];
    EXPECT_EQ(cutsignal({}, 0, up, 130, 100, 30, 100000, true, p, false).size(), 3u);

    const QString code = R"(
import sys, json, os
from scipy import io
d = sys.argv[1]
out = []
for k in range(3):
    m = io.loadmat(os.path.join(d, 'data%d.mat' % k))
    out.append({'vars': sorted(v for v in m if not v.startswith('__')), 'shape': list(m['d0'].shape),
                't0': float(m['d0'][0, 0]), 't1': float(m['d0'][1, 0]), 'last': float(m['d0'][-1, 0])})
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray files = QJsonDocument::fromJson(r.out.toUtf8()).array();
    EXPECT_EQ(files[0].toObject()["vars"].toVariant().toStringList(), QStringList{"d0"});
    EXPECT_EQ(files[0].toObject()["t0"].toDouble(), 0.0) << "the first event starts within 100 samples";
    const double rows1 = files[1].toObject()["shape"].toArray()[0].toDouble();
    // A file covers 100 samples on either side of the event, from first - 100 up to but not
    // including second + 100. Its first column is time in ms, hence the division by 100 at 100
    // kHz; the last row is limited to sample 19999.
    EXPECT_EQ(rows1, double(list[1].second + 100 - (list[1].first - 100)));
    EXPECT_NEAR(files[1].toObject()["t0"].toDouble(), double(list[1].first - 100) / 100, 1e-9);
    EXPECT_NEAR(files[1].toObject()["t1"].toDouble() - files[1].toObject()["t0"].toDouble(), 0.01, 1e-9);
    EXPECT_NEAR(files[2].toObject()["last"].toDouble(),
                double(std::min<std::int64_t>(19999, list[2].second + 99)) / 100, 1e-9);
}
