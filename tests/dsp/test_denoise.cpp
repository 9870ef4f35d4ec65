// Smoothing and denoising against the reference libraries (Savitzky-Golay and median filters,
// LOWESS, the wavelet transform with every extension mode). Tolerance 1e-10 relative to the
// largest value of each case unless stated.
#include <gtest/gtest.h>

#include "base/dict.h"
#include "base/errors.h"
#include "dsp/denoise.h"
#include "dsp/filter.h"
#include "dsp/smoothing.h"
#include "dsp/wavelet.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;
using tvn::testing::fromJson;
using tvn::testing::maxAbs;
using tvn::testing::maxAbsDiff;
using tvn::testing::testSignal;
using tvn::testing::toJson;

namespace {

// Entry i of ref, mine and cases must describe the same case, so callers append to their lists
// together. The fatal assertions return from this helper only, not from the calling test.
void compareAll(const QJsonArray &ref, const std::vector<std::vector<double>> &mine, const QJsonArray &cases,
                double tol = 1e-10)
{
    ASSERT_EQ(ref.size(), qsizetype(mine.size()));
    for (qsizetype i = 0; i < ref.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(cases[i].toObject()).toJson(QJsonDocument::Compact).toStdString());
        const auto r = fromJson(ref[i]);
        ASSERT_EQ(r.size(), mine[size_t(i)].size());
        // The floor of 1.0 keeps the tolerance usable for small or all-zero references: a peak of
        // 30 allows 3e-9, a peak of 0 still allows 1e-10.
        EXPECT_LE(maxAbsDiff(r, mine[size_t(i)]), tol * std::max(1.0, maxAbs(r)));
    }
}

}  // namespace

TEST(Smoothing, SavgolAndMedfiltMatchReference)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const std::vector<double> x = testSignal(200, 11, 1.0);
    struct Case {
        int n, window, poly, deriv;
        double delta;
        QString mode;
    };
    std::vector<Case> cases;
    for (const QString m : {"interp", "mirror", "constant", "nearest", "wrap"}) {
        cases.push_back({200, 7, 2, 0, 1.0, m});
        // An even window, and a delta that matters: a first derivative is scaled by 1 / delta,
        // here by 2.
        cases.push_back({200, 8, 3, 1, 0.5, m});
        cases.push_back({200, 11, 4, 2, 1.0, m});
        cases.push_back({200, 5, 1, 3, 1.0, m});  // deriv above polyorder: zero coefficients
        // The interp mode fits a polynomial to the window at each end, so it needs a signal at
        // least as long as the window and cannot run this case.
        if (m != "interp")
            cases.push_back({5, 7, 2, 0, 1.0, m});  // window longer than the signal
    }
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    for (const Case &c : cases) {
        jc.append(QJsonObject{{"kind", "savgol"},
                              {"n", c.n},
                              {"window", c.window},
                              {"poly", c.poly},
                              {"deriv", c.deriv},
                              {"delta", c.delta},
                              {"mode", c.mode}});
        mine.push_back(savgolFilter(std::span<const double>(x).first(size_t(c.n)), c.window, c.poly, c.deriv, c.delta,
                                    savgolModeFromName(c.mode)));
    }
    // Kernel 1 returns the input. The pairs {5, 7} and {30, 51} have a kernel longer than the
    // signal: at the middle sample 2 of five, a kernel of 7 covers positions -1 to 5, so two of
    // its values are padding zeros.
    for (const auto &[n, k] :
         std::vector<std::pair<int, int>>{{200, 1}, {200, 3}, {200, 11}, {5, 7}, {200, 51}, {30, 51}}) {
        jc.append(QJsonObject{{"kind", "medfilt"}, {"n", n}, {"k", k}});
        mine.push_back(medianFilter(std::span<const double>(x).first(size_t(n)), k));
    }
    // The script walks the cases in the order sent, which keeps its results aligned with mine.
    // Only the JSON goes to stdout.
    const QString code = R"(
import sys, json, warnings, numpy as np
from scipy import signal
warnings.simplefilter('ignore')
d = json.load(sys.stdin)
x = np.array(d['x'])
res = []
for c in d['cases']:
    xs = x[:c['n']]
    if c['kind'] == 'savgol':
        y = signal.savgol_filter(xs, c['window'], c['poly'], deriv=c['deriv'], delta=c['delta'], mode=c['mode'])
    else:
        y = signal.medfilt(xs, c['k'])
    res.append(y.tolist())
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}, {"cases", jc}}, &err);
    // An empty object means the script gave no usable result; err then says why.
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    compareAll(out["res"].toArray(), mine, jc);
}

TEST(Smoothing, LowessMatchesReference)
{
    TVN_REQUIRE_PYTHON_MODULES("statsmodels");
    std::vector<double> y = testSignal(200, 5);
    y[50] += 25;  // an outlier the robustness passes must discount
    std::vector<double> t(y.size());
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i) / 1000.0;
    // Of 200 samples, 0.3 takes 60 neighbours for each local fit, 0.05 takes 10 and 1.0 takes all
    // of them. The last value, 0.0, is the edge case with no neighbours asked for.
    const std::vector<double> fracs{0.3, 0.05, 1.0, 0.0};
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    for (double f : fracs) {
        jc.append(QJsonObject{{"frac", f}});
        mine.push_back(lowessFit(y, t, f));
    }
    // The reference returns rows of time and fitted value sorted by time, and column 1 is the fit.
    // Since t rises steadily, sorted order is input order and the values line up with lowessFit.
    const QString code = R"(
import sys, json, numpy as np
from statsmodels.nonparametric.smoothers_lowess import lowess
d = json.load(sys.stdin)
y = np.array(d['y']); t = np.array(d['t'])
print(json.dumps({'res': [lowess(y, t, frac=c['frac'])[:, 1].tolist() for c in d['cases']]}))
)";
    QString err;
    const QJsonObject out =
        tvn::testing::runJsonOracle(code, {{"y", toJson(y)}, {"t", toJson(t)}, {"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    compareAll(out["res"].toArray(), mine, jc);
}

// Multilevel decomposition and reconstruction for wavelets of every family, all nine extension
// modes, odd and even lengths and a signal shorter than the filter.
TEST(Wavelets, DecompositionAndReconstructionMatchReference)
{
    TVN_REQUIRE_PYTHON_MODULES("pywt");
    const std::vector<double> x = testSignal(101, 21, 0.5);
    const QStringList wavelets{"haar", "db4", "sym5", "coif2", "bior3.5", "rbio2.2", "dmey"};
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    // Seven wavelets, nine modes, three lengths and two levels give 378 cases.
    for (const QString &wn : wavelets)
        for (const QString &mn : waveletModeNames())
            for (int n : {7, 64, 101})
                for (int level : {-1, 2}) {
                    const Wavelet &w = wavelet(wn);
                    const std::span<const double> xs = std::span<const double>(x).first(size_t(n));
                    // In the case list -1 stands for the automatic level, sent as nullopt here and
                    // as None in the script. Passed on as a real level it would throw, as
                    // NamesModesAndErrors checks.
                    const auto coeffs = wavedec(xs, w, waveletModeFromName(mn),
                                                level < 0 ? std::nullopt : std::optional<long long>(level));
                    // All bands in the order wavedec returns them, then the reconstruction, in one
                    // row. The script concatenates in the same order, so a band of the wrong
                    // length shows up as a size mismatch or as shifted values.
                    std::vector<double> flat;
                    for (const auto &c : coeffs)
                        flat.insert(flat.end(), c.begin(), c.end());
                    // Left untrimmed on both sides: after at least one level the reconstruction
                    // has an even length, so 101 samples come back as 102.
                    const auto rec = waverec(coeffs, w, waveletModeFromName(mn));
                    flat.insert(flat.end(), rec.begin(), rec.end());
                    mine.push_back(flat);
                    jc.append(QJsonObject{{"w", wn}, {"mode", mn}, {"n", n}, {"level", level}});
                }
    // Level 2 on 7 samples is deeper than the reference advises for the longer filters, and it
    // warns about that, hence the muted warnings.
    const QString code = R"(
import sys, json, warnings, numpy as np
import pywt
warnings.simplefilter('ignore')
d = json.load(sys.stdin)
x = np.array(d['x'])
res = []
for c in d['cases']:
    lv = None if c['level'] < 0 else c['level']
    co = pywt.wavedec(x[:c['n']], c['w'], mode=c['mode'], level=lv)
    rec = pywt.waverec(co, c['w'], mode=c['mode'])
    res.append(np.concatenate(co + [rec]).tolist())
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}, {"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    compareAll(out["res"].toArray(), mine, jc);
}

TEST(Wavelets, NamesModesAndErrors)
{
    EXPECT_EQ(discreteWaveletNames().size(), 106);
    EXPECT_TRUE(discreteWaveletNames().contains("db38"));
    EXPECT_THROW(wavelet("morl"), ValueError);  // continuous: no filter bank
    EXPECT_THROW(waveletModeFromName("sym"), ValueError);
    // The deepest useful level is floor(log2(n / (filter length - 1))): 1000 / 7 is about 142.9,
    // between 2^7 and 2^8, so 7. For 5 samples the quotient is below 1 and the result stops at 0.
    EXPECT_EQ(dwtMaxLevel(1000, 8), 7);
    EXPECT_EQ(dwtMaxLevel(5, 8), 0);
    EXPECT_THROW(wavedec(std::vector<double>(64, 1.0), wavelet("db2"), WaveletMode::Symmetric, -1), ValueError);
}

TEST(Denoise, PartFunctionsReadTheirKeys)
{
    TVN_REQUIRE_PYTHON_MODULES("pywt");
    const std::vector<double> x = testSignal(301, 4);
    const Dict wp{{"wavelet", "db4"}, {"mode", "symmetric"}, {"level", qlonglong(3)}};
    const std::vector<double> y = wavelet_denoising(x, wp);
    ASSERT_EQ(y.size(), x.size());  // odd length kept
    // Level 3 gives one approximation and three detail bands. The script zeroes the two finest
    // details, keeps the third and the approximation, and cuts the 302 reconstructed samples back
    // to 301.
    const QString code = R"(
import sys, json, numpy as np, pywt
x = np.array(json.load(sys.stdin)['x'])
c = pywt.wavedec(x, 'db4', mode='symmetric', level=3)
c[-1] *= 0; c[-2] *= 0
print(json.dumps({'y': pywt.waverec(c, 'db4', mode='symmetric')[:x.size].tolist()}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    EXPECT_LE(maxAbsDiff(fromJson(out["y"]), y), 1e-10 * maxAbs(y));

    // A low sine passes almost unchanged.
    std::vector<double> s(512);
    // Two full periods of 256 samples. At 1/256 cycles per sample the sine lies far below the two
    // removed bands, which together start near 1/8.
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = std::sin(2 * M_PI * double(i) / 256.0);
    EXPECT_LE(maxAbsDiff(wavelet_denoising(s, wp), s), 0.05);
    // One level: only its detail band goes, the approximation stays (the trace is not zeroed).
    const Dict one{{"wavelet", "haar"}, {"mode", "symmetric"}, {"level", qlonglong(1)}};
    // Without its detail band, haar replaces each pair of samples by their mean. The error is at
    // most half a step of the sine, about pi / 256 = 0.012, well inside 0.05.
    EXPECT_LE(maxAbsDiff(wavelet_denoising(s, one), s), 0.05);
    const Dict zero{{"wavelet", "haar"}, {"mode", "symmetric"}, {"level", qlonglong(0)}};
    // With no level there is no detail band to remove, so the input must come back exactly.
    EXPECT_EQ(wavelet_denoising(s, zero), s);
    const Dict autoLevel{{"wavelet", "db4"}, {"mode", "periodization"}, {"level", QVariant()}};
    EXPECT_EQ(wavelet_denoising(x, autoLevel).size(), x.size());

    // medfilt removes a one-sample spike; the ends see zero padding.
    std::vector<double> spike(9, 1.0);
    spike[4] = 50;
    // At the spike the window holds 1, 50, 1 and its median is 1. At each end it holds 0, 1, 1, so
    // a single padding zero does not pull the median down.
    const std::vector<double> m = medfilt(spike, Dict{{"kernel_size", qlonglong(3)}});
    EXPECT_EQ(m, (std::vector<double>{1, 1, 1, 1, 1, 1, 1, 1, 1}));
    const std::vector<double> m5 = medfilt(std::vector<double>{5, 5, 5}, Dict{{"kernel_size", qlonglong(3)}});
    EXPECT_EQ(m5, (std::vector<double>{5, 5, 5}));
    // An even kernel has no centre sample and is refused.
    EXPECT_THROW(medfilt(spike, Dict{{"kernel_size", qlonglong(4)}}), ValueError);
    EXPECT_THROW(medfilt(spike, Dict{}), KeyError);

    const Dict sg{{"window_length", qlonglong(7)},
                  {"polyorder", qlonglong(2)},
                  {"deriv", qlonglong(0)},
                  {"delta", 1.0},
                  {"mode", "interp"}};
    // The direct call leaves out deriv, delta and mode, so this also ties its defaults to the
    // values in sg.
    EXPECT_EQ(savgol_filter(x, sg), savgolFilter(x, 7, 2));
    Dict bad = sg;
    // The polynomial order must be below the window length, and 7 is not below 7.
    bad.insert("polyorder", qlonglong(7));
    EXPECT_THROW(savgol_filter(x, bad), ValueError);
    // Starts again from the valid settings, so that the missing mode is the only possible cause of
    // the error.
    bad = sg;
    bad.remove("mode");
    EXPECT_THROW(savgol_filter(x, bad), KeyError);

    std::vector<double> t(x.size());
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(i + 100) / 1000.0;
    EXPECT_EQ(lowess(x, t, Dict{{"frac", 0.3}}).size(), x.size());
    // A fraction above 1 would ask for more neighbours than there are samples.
    EXPECT_THROW(lowess(x, t, Dict{{"frac", 1.5}}), ValueError);
}

TEST(Denoise, RecordingModuleFilters)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const std::vector<double> x = testSignal(400, 6, 2.0);
    // No filter settings are passed: the design is fixed inside the function, and the ellip call
    // in the script states the one it must match.
    const std::vector<double> y = tracestore::filtfilt(x);
    const QString code = R"(
import sys, json, numpy as np
from scipy import signal
x = np.array(json.load(sys.stdin)['x'])
b, a = signal.ellip(4, 0.01, 120, 0.125)
print(json.dumps({'y': signal.filtfilt(b, a, x).tolist()}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    // Scaled by the peak of the input, not of the filtered result.
    EXPECT_LE(maxAbsDiff(fromJson(out["y"]), y), 1e-9 * maxAbs(x));
    EXPECT_THROW(tracestore::filtfilt(testSignal(15)), ValueError);  // 3 * 5 taps of padding
    // The signal must be longer than the padding of 15, which makes 16 samples the shortest
    // accepted input.
    EXPECT_EQ(tracestore::filtfilt(testSignal(16)).size(), 16u);

    // The call without an order must equal order 5.
    EXPECT_EQ(tracestore::butter_lowpass_filter({}, x, 1000, 100000), butter_lowpass_filter(x, 1000, 100000, 5));
    // Written as try and catch so that the message can be checked for the parameter's name; FAIL
    // ends the test if nothing is thrown.
    try {
        tracestore::butter_lowpass_filter({}, x, 1000.0, 100000);
        FAIL() << "no TypeError";
    } catch (const TypeError &e) {
        EXPECT_TRUE(e.message().contains("cutoff"));
    }
    // A bool is refused as the order, even though it would convert to an integer.
    EXPECT_THROW(tracestore::butter_lowpass_filter({}, x, 1000, 100000, true), TypeError);
    // 1e5 is a whole number but a double, so it is refused; the next line passes the same rate as
    // an int.
    EXPECT_THROW(tracestore::butter_highpass_filter({}, x, 1000, 1e5, 4), TypeError);
    EXPECT_NO_THROW(tracestore::butter_highpass_filter({}, x, 1000, 100000, 4));
}
