// Windows, periodogram and Welch spectra against the reference library, as tables of cases.
// Tolerances: windows 1e-13 absolute (values are at most 1), spectra 1e-12 relative to the
// largest power of the case, frequencies exact to 1e-12 relative.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "dsp/spectral.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;
using tvn::testing::fromJson;
using tvn::testing::maxAbs;
using tvn::testing::maxAbsDiff;
using tvn::testing::testSignal;
using tvn::testing::toJson;

// Each window is built at every length in both periodic and symmetric form, then the whole batch
// goes to the reference in one script run and is compared entry by entry.
TEST(Windows, MatchReferenceWindows)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    struct Case {
        QString name;
        std::vector<double> params;
    };
    std::vector<Case> cases;
    // The alias "hanning" is left out here; NamesAndErrors ties it to "hann" by exact equality
    // instead.
    for (const QString &n : windowNames())
        if (n != "hanning")
            cases.push_back({n, {}});
    // The cases from here on pass explicit parameters. Some of these windows, such as kaiser, are
    // not in windowNames() because they cannot be built without one.
    cases.push_back({"kaiser", {8.6}});
    cases.push_back({"gaussian", {2.5}});
    cases.push_back({"general_gaussian", {1.5, 3.0}});
    cases.push_back({"general_hamming", {0.6}});
    cases.push_back({"tukey", {0.3}});
    cases.push_back({"tukey", {1.0}});
    cases.push_back({"taylor", {5, 40}});
    cases.push_back({"general_cosine", {0.5, 0.3, 0.2}});
    // Lengths 1 to 3 reach the degenerate shapes, and 7 with 8 and 64 with 255 cover both odd and
    // even lengths.
    const std::vector<int> lengths{1, 2, 3, 7, 8, 64, 255};
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    for (const Case &c : cases)
        for (int n : lengths)
            for (bool periodic : {true, false}) {
                // The JSON request and the local result must be appended together, because the
                // comparison below pairs them by index alone.
                jc.append(QJsonObject{{"name", c.name}, {"params", toJson(c.params)}, {"n", n}, {"fftbins", periodic}});
                mine.push_back(getWindow(c.name, n, periodic, c.params));
            }
    // A window with parameters is passed to SciPy as a tuple of name and values, but
    // general_cosine takes its whole coefficient list as one argument, so it is packed separately.
    const QString code = R"(
import sys, json
from scipy import signal
d = json.load(sys.stdin)
res = []
for c in d['cases']:
    w = (c['name'], *c['params']) if c['params'] else c['name']
    if c['name'] == 'general_cosine':
        w = ('general_cosine', c['params'])
    res.append(signal.get_window(w, c['n'], fftbins=c['fftbins']).tolist())
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray res = out["res"].toArray();
    ASSERT_EQ(res.size(), qsizetype(mine.size()));
    for (qsizetype i = 0; i < res.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(jc[i].toObject()).toJson(QJsonDocument::Compact).toStdString());
        const auto ref = fromJson(res[i]);
        // A length mismatch ends the test here, so the element-wise difference only sees vectors
        // of equal size.
        ASSERT_EQ(ref.size(), mine[size_t(i)].size());
        EXPECT_LE(maxAbsDiff(ref, mine[size_t(i)]), 1e-13);
    }
}

TEST(Windows, NamesAndErrors)
{
    EXPECT_EQ(getWindow("hanning", 16), getWindow("hann", 16));
    EXPECT_TRUE(windowNames().contains("hanning"));
    EXPECT_FALSE(windowNames().contains("kaiser"));  // needs a parameter
    // A missing parameter, a name in the wrong case and a negative length are all rejected, while
    // length 0 is valid and yields an empty window.
    EXPECT_THROW(getWindow("kaiser", 16), ValueError);
    EXPECT_THROW(getWindow("Hann", 16), ValueError);
    EXPECT_THROW(getWindow("hann", -1), ValueError);
    EXPECT_TRUE(getWindow("hann", 0).empty());
}

namespace {

struct PsdCase {
    int n;
    QString kind;  // "periodogram" or "welch"
    QString window;
    // Held as JSON values so that one Null serves both sides: it reaches the script as None and
    // becomes an empty optional for the C++ options, leaving each side to its own default.
    QJsonValue nfft, nperseg, noverlap;
    QString detrend;  // "none", "constant", "linear"
    bool onesided;
    QString scaling;
    // The defaulted fields stay last so that the table rows below can omit them.
    QString average = "mean";
    double fs = 1000.0;
};

}  // namespace

TEST(Spectra, PeriodogramAndWelchMatchReference)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const QJsonValue none = QJsonValue::Null;
    // The rows vary one-sided and two-sided output, scaling, detrending and segment layout. The
    // two median rows differ in segment count: 255 samples with overlap 200 advance by 55 and give
    // 87 segments, while 256 with the default half overlap advance by 128 and give 38, so the
    // median is taken over both an odd and an even count. In the last row the segment shrinks to
    // the 100 samples present, giving 51 bins spaced 10 Hz apart.
    const std::vector<PsdCase> cases = {
        {300, "periodogram", "boxcar", none, none, none, "constant", true, "density"},
        {300, "periodogram", "hann", 256, none, none, "linear", true, "density"},  // cut to nfft
        {300, "periodogram", "hann", 512, none, none, "none", true, "spectrum"},   // zero-padded
        {300, "periodogram", "hamming", 300, none, none, "constant", false, "density"},
        {301, "periodogram", "blackman", 301, none, none, "linear", true, "spectrum"},  // odd nfft
        {301, "periodogram", "flattop", 400, none, none, "constant", false, "spectrum"},
        {2, "periodogram", "hann", 256, none, none, "linear", true, "density"},
        {1, "periodogram", "boxcar", none, none, none, "none", true, "density"},
        {5000, "welch", "hann", none, none, none, "constant", true, "density"},
        {5000, "welch", "hann", none, 500, 100, "linear", true, "density"},
        {5000, "welch", "tukey", 1024, 333, none, "none", false, "spectrum"},
        {5000, "welch", "nuttall", none, 255, 200, "constant", true, "density", "median"},
        {5000, "welch", "hann", none, 256, none, "constant", true, "spectrum", "median"},
        {100, "welch", "hann", none, none, none, "constant", true, "density"},  // nperseg > length
    };
    const std::vector<double> x = testSignal(5000, 3, 2.0);
    QJsonArray jc;
    std::vector<Spectrum> mine;
    for (const PsdCase &c : cases) {
        // Each case views the first n samples of the one shared signal, and the script slices the
        // same prefix, so the data is sent only once.
        const std::span<const double> xs(x.data(), size_t(c.n));
        jc.append(QJsonObject{{"n", c.n},
                              {"kind", c.kind},
                              {"window", c.window},
                              {"nfft", c.nfft},
                              {"nperseg", c.nperseg},
                              {"noverlap", c.noverlap},
                              {"detrend", c.detrend},
                              {"onesided", c.onesided},
                              {"scaling", c.scaling},
                              {"average", c.average},
                              {"fs", c.fs}});
        // Turns Null into an empty optional and a number such as 500 into a set one.
        auto opt = [](const QJsonValue &v) {
            return v.isNull() ? std::optional<long long>() : std::optional<long long>(v.toInteger());
        };
        // detrendFromName throws on "none", so that word is mapped by hand; the script likewise
        // turns it into False.
        const Detrend dt = c.detrend == "none" ? Detrend::None : detrendFromName(c.detrend);
        // Periodogram rows do not use nperseg, noverlap or average; both sides ignore them.
        if (c.kind == "periodogram") {
            PeriodogramOptions o;
            o.fs = c.fs;
            o.window = c.window;
            o.nfft = opt(c.nfft);
            o.detrend = dt;
            o.returnOnesided = c.onesided;
            o.scaling = scalingFromName(c.scaling);
            mine.push_back(periodogram(xs, o));
        } else {
            WelchOptions o;
            o.fs = c.fs;
            o.window = c.window;
            o.nfft = opt(c.nfft);
            o.nperseg = opt(c.nperseg);
            o.noverlap = opt(c.noverlap);
            o.detrend = dt;
            o.returnOnesided = c.onesided;
            o.scaling = scalingFromName(c.scaling);
            o.average = c.average == "median" ? Average::Median : Average::Mean;
            mine.push_back(welch(xs, o));
        }
    }
    // Warnings are silenced because SciPy can warn about inputs shorter than a segment, which is a
    // case tested here on purpose.
    const QString code = R"(
import sys, json, warnings, numpy as np
from scipy import signal
warnings.simplefilter('ignore')
d = json.load(sys.stdin)
x = np.array(d['x'])
res = []
for c in d['cases']:
    xs = x[:c['n']]
    dt = False if c['detrend'] == 'none' else c['detrend']
    if c['kind'] == 'periodogram':
        f, p = signal.periodogram(xs, fs=c['fs'], window=c['window'], nfft=c['nfft'], detrend=dt,
                                  return_onesided=c['onesided'], scaling=c['scaling'])
    else:
        f, p = signal.welch(xs, fs=c['fs'], window=c['window'], nperseg=c['nperseg'], noverlap=c['noverlap'],
                            nfft=c['nfft'], detrend=dt, return_onesided=c['onesided'], scaling=c['scaling'],
                            average=c['average'])
    res.append({'f': f.tolist(), 'p': p.tolist()})
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}, {"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray res = out["res"].toArray();
    ASSERT_EQ(res.size(), qsizetype(mine.size()));
    for (qsizetype i = 0; i < res.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(jc[i].toObject()).toJson(QJsonDocument::Compact).toStdString());
        const auto f = fromJson(res[i].toObject()["f"]), p = fromJson(res[i].toObject()["p"]);
        const Spectrum &m = mine[size_t(i)];
        ASSERT_EQ(f.size(), m.freqs.size());
        ASSERT_EQ(p.size(), m.pxx.size());
        // Two-sided output contains negative frequencies, so the scale is the largest magnitude:
        // at fs = 1000 with nfft 400 that is 500, allowing an error of 5e-10.
        EXPECT_LE(maxAbsDiff(f, m.freqs), 1e-12 * maxAbs(f));
        // The bound follows the strongest bin, so bins far below the peak are held to that
        // absolute error and not to 1e-12 of their own value.
        EXPECT_LE(maxAbsDiff(p, m.pxx), 1e-12 * maxAbs(p));
    }
}

TEST(Spectra, ErrorsAndEdges)
{
    const std::vector<double> x = testSignal(100);
    EXPECT_TRUE(periodogram(std::vector<double>{}).pxx.empty());
    // One options object serves the next three checks, so each resets the field that made the
    // previous one fail; otherwise the throw could come from the wrong cause.
    WelchOptions o;
    o.nperseg = 50;
    // An overlap equal to the segment length would leave a step of 0 between segments.
    o.noverlap = 50;
    EXPECT_THROW(welch(x, o), ValueError);
    o.noverlap.reset();
    // nperseg is still 50 here, and a transform shorter than its segment is refused.
    o.nfft = 20;
    EXPECT_THROW(welch(x, o), ValueError);
    o.nfft.reset();
    o.nperseg = 0;
    EXPECT_THROW(welch(x, o), ValueError);
    EXPECT_THROW(scalingFromName("Density"), ValueError);
    // The two parsers accept different words: "none" is an error for detrendFromName but a valid
    // choice in the dialog text, where "default" and "mean" both select constant detrending.
    EXPECT_THROW(detrendFromName("none"), ValueError);
    EXPECT_EQ(detrendFromDialogText("none"), Detrend::None);
    EXPECT_EQ(detrendFromDialogText("default"), Detrend::Constant);
    EXPECT_EQ(detrendFromDialogText("mean"), Detrend::Constant);
    EXPECT_EQ(detrendFromDialogText("linear"), Detrend::Linear);
    // The spectrum of a NaN-carrying signal is NaN, not a silent number.
    std::vector<double> bad = x;
    // Every frequency bin sums over all samples, so a single NaN must reach each of them.
    bad[10] = std::nan("");
    for (double v : periodogram(bad).pxx)
        EXPECT_TRUE(std::isnan(v));
    // Parseval: a density periodogram with a boxcar window integrates to the mean power.
    PeriodogramOptions po;
    po.fs = 10.0;
    // Detrending would take power out of the spectrum that the sum of squares below still counts.
    po.detrend = Detrend::None;
    po.returnOnesided = false;
    const Spectrum s = periodogram(x, po);
    double power = 0, integral = 0;
    for (double v : x)
        power += v * v;
    for (double v : s.pxx)
        integral += v * (po.fs / double(x.size()));
    // The bin width is fs / N = 10 / 100 = 0.1. The tolerance scales with the summed power, not
    // the mean, so for 100 samples it amounts to 1e-10 of the expected value.
    EXPECT_NEAR(integral, power / double(x.size()), 1e-12 * power);
}

// Long transforms run threaded, long windows and segments are filled on every core and plans and
// windows come from caches: a long periodogram still equals the reference, and asking again (from
// the caches) gives the same bits.
TEST(Spectra, LongPeriodogramMatchesReferenceAndRepeats)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    // The length is odd, so the one-sided result has 150001 bins and no bin at exactly half the
    // sampling rate.
    const std::vector<double> x = testSignal(300001, 3, 2.0);
    PeriodogramOptions o;
    o.fs = 1000;
    o.window = "hann";
    o.detrend = Detrend::Constant;
    // The declarators are evaluated left to right, so the first call has finished before the
    // second one starts.
    const Spectrum first = periodogram(x, o), again = periodogram(x, o);
    EXPECT_EQ(first.pxx, again.pxx);
    QString err;
    // The script names only fs and window and relies on SciPy's defaults for the rest: constant
    // detrending, one-sided output and density scaling. The options above have to stay equivalent
    // to these.
    const QJsonObject out = tvn::testing::runJsonOracle(R"(
import sys, json, numpy as np
from scipy import signal
d = json.load(sys.stdin)
f, p = signal.periodogram(np.array(d['x']), fs=1000, window='hann')
print(json.dumps({'p': p.tolist()}))
)",
                                                        {{"x", toJson(x)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const auto p = fromJson(out["p"]);
    ASSERT_EQ(p.size(), first.pxx.size());
    EXPECT_LE(maxAbsDiff(p, first.pxx), 1e-12 * maxAbs(p));
}
