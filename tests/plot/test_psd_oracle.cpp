// Welch power spectra (plot::psd) and Axes::psd against Debian's matplotlib on the same signal:
// the densities and frequencies for each option (segment length, overlap, padding shorter and
// longer than a segment, odd lengths, sides, detrending, windows, scaling, short signals), and
// the drawn line, labels, grid and ticks of Axes.psd.
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "dsp_oracle.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/psd.h"

using namespace tvn::plot;
using tvn::testing::fromJson;
using tvn::testing::toJson;

namespace {

// A blockade-like trace: a baseline with a 50 Hz hum, a slow drift and noise, sampled at 1 kHz.
std::vector<double> trace(std::size_t n)
{
    // The fixed seed gives the same samples on every call, and a shorter trace is the start of a
    // longer one. The multiply and add rely on unsigned wrap-around modulo 2^64.
    std::uint64_t s = 99;
    auto uniform = [&] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits fill a double's mantissa, so the value lies between 0 and 1; subtracting
        // 0.5 below centres the noise on zero.
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 100 + 0.002 * double(i) + 3 * std::sin(2 * M_PI * 50 * double(i) / 1000) + (uniform() - 0.5);
    return v;
}

// One row of the comparison: `length` samples of trace(), with `options` given to both
// implementations, and `what` naming the row in failure messages.
struct Case {
    const char *what;
    std::size_t length;
    PsdOptions options;
};

QJsonObject kwargs(const PsdOptions &o)
{
    // Options left unset are omitted, so matplotlib applies its own defaults and the test also
    // checks that ours agree. Counts travel as JSON doubles and the script turns them back into
    // ints.
    QJsonObject k;
    if (o.nfft)
        k["NFFT"] = double(*o.nfft);
    if (o.fs)
        k["Fs"] = *o.fs;
    if (o.fc)
        k["Fc"] = *o.fc;
    k["detrend"] = o.detrend;
    if (!o.window.empty())
        k["window"] = toJson(o.window);
    if (o.noverlap)
        k["noverlap"] = double(*o.noverlap);
    if (o.padTo)
        k["pad_to"] = double(*o.padTo);
    k["sides"] = o.sides;
    if (o.scaleByFreq)
        k["scale_by_freq"] = *o.scaleByFreq;
    return k;
}

void expectClose(const std::vector<double> &got, const QJsonValue &ref, double rel, const std::string &what)
{
    const std::vector<double> want = fromJson(ref);
    // Stops before an index could run past the shorter vector. It leaves only this helper; the
    // calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    // The absolute 1e-12 keeps a reference of zero from demanding an exact match. With rel 1e-9
    // and a reference of 2.0, the allowed difference is about 2e-9.
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], rel * std::max(1e-300, std::abs(want[i])) + 1e-12) << what << " [" << i << "]";
}

}  // namespace

TEST(PsdOracle, DensitiesFrequenciesAndTheDrawnSpectrumMatchMatplotlib)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    PsdOptions linear;
    linear.nfft = 200;
    linear.fs = 1000;
    linear.detrend = "linear";
    PsdOptions boxcar;
    boxcar.nfft = 64;
    // One weight per sample: the window has to be as long as the 64-sample segment.
    boxcar.window = std::vector<double>(64, 1.0);
    boxcar.scaleByFreq = false;
    // The braces fill PsdOptions by position: nfft, fs, fc, detrend, window, noverlap, padTo,
    // sides, scaleByFreq. Reordering its fields would change these rows. In the second row,
    // segments of 128 overlapping by 96 start every 32 samples.
    const std::vector<Case> cases = {
        {"defaults", 1000, {}},
        {"overlapping segments, mean removed", 3000, {128, 1000.0, {}, "mean", {}, 96, {}, "default", {}}},
        {"padded beyond a segment", 1500, {128, 1000.0, {}, "none", {}, 64, 300, "onesided", {}}},
        {"padding shorter than a segment crops", 1500, {256, 1000.0, {}, "default", {}, {}, 100, "default", {}}},
        {"odd segment, two-sided, centre frequency", 2001, {255, 1000.0, 50.0, "none", {}, 10, {}, "twosided", {}}},
        {"odd padding, one-sided", 2001, {200, 1000.0, {}, "none", {}, {}, 257, "onesided", {}}},
        {"even padding, two-sided", 1024, {100, 500.0, {}, "mean", {}, 50, 128, "twosided", {}}},
        {"linear detrend", 2500, linear},
        {"boxcar window, power per segment", 640, boxcar},
        {"signal shorter than a segment", 100, {256, 1000.0, {}, "none", {}, {}, {}, "default", {}}},
    };
    // All cases go to a single Python run as one array, and the answers come back in the same
    // order.
    QJsonArray input;
    for (const Case &c : cases) {
        const std::vector<double> x = trace(c.length);
        input.append(QJsonObject{{"x", toJson(x)}, {"kw", kwargs(c.options)}});
    }
    // mlab.psd takes no centre frequency, so Fc is popped from the arguments and passed to ax.psd
    // alone. Hence `freqs` is unshifted while `afreqs` has Fc added, 50 higher in the row that
    // sets it.
    const char *code = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib import mlab
out = []
for case in json.load(sys.stdin):
    x = np.array(case["x"])
    kw = dict(case["kw"])
    if "window" in kw:
        kw["window"] = np.array(kw["window"])
    for k in ("NFFT", "noverlap", "pad_to"):
        if k in kw:
            kw[k] = int(kw[k])
    fc = kw.pop("Fc", None)
    pxx, freqs = mlab.psd(x, **kw)
    fig, ax = plt.subplots()
    apxx, afreqs, line = ax.psd(x, Fc=fc, return_line=True, **kw)
    out.append({"pxx": pxx.tolist(), "freqs": freqs.tolist(), "afreqs": afreqs.tolist(),
                "ydata": line[0].get_ydata().tolist(), "xlabel": ax.get_xlabel(),
                "ylabel": ax.get_ylabel(), "yticks": ax.get_yticks().tolist(),
                "grid": ax.yaxis._major_tick_kw.get("gridOn", False)})
    plt.close(fig)
print(json.dumps(out))
)PY";
    const auto r = tvn::testing::runPython(code, {}, QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray ref = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Cases and answers are paired by index below.
    ASSERT_EQ(ref.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject want = ref[qsizetype(i)].toObject();
        // Regenerated rather than stored: trace() repeats the exact samples sent to Python.
        const std::vector<double> x = trace(c.length);
        // The free function must return unshifted frequencies even when fc is set; the shift is
        // expected only from Axes::psd below.
        const PsdResult got = psd(x, c.options);
        expectClose(got.pxx, want["pxx"], 1e-9, "Pxx");
        expectClose(got.freqs, want["freqs"], 1e-12, "freqs");

        auto fig = figure();
        Axes *ax = fig->addSubplot(1, 1, 1);
        const PsdResult drawn = ax->psd(x, c.options);
        expectClose(drawn.freqs, want["afreqs"], 1e-12, "shifted freqs");
        ASSERT_EQ(ax->lines().size(), 1u);
        std::vector<double> ydata(ax->lines()[0]->ydata().begin(), ax->lines()[0]->ydata().end());
        expectClose(ydata, want["ydata"], 1e-9, "dB");
        EXPECT_EQ(ax->xlabel(), want["xlabel"].toString());
        EXPECT_EQ(ax->ylabel(), want["ylabel"].toString());
        // Ticks are compared exactly, with no tolerance.
        EXPECT_EQ(ax->yticks(), fromJson(want["yticks"]));
        EXPECT_EQ(ax->yaxis().gridOn(), want["grid"].toBool());
        closeFigure(fig->number());
    }
}

TEST(Psd, RefusesOptionsThatDescribeNoSpectrum)
{
    const std::vector<double> x = trace(512);
    // Each bad set differs from the defaults in one option, so a throw can be put down to that
    // option.
    auto with = [](auto edit) {
        PsdOptions o;
        edit(o);
        return o;
    };
    const std::vector<std::pair<const char *, PsdOptions>> bad = {
        {"no segment", with([](PsdOptions &o) { o.nfft = 0; })},
        {"overlap of a whole segment", with([](PsdOptions &o) { o.noverlap = 256; })},
        {"negative overlap", with([](PsdOptions &o) { o.noverlap = -1; })},
        {"no transform points", with([](PsdOptions &o) { o.padTo = 0; })},
        {"window of another length", with([](PsdOptions &o) { o.window = std::vector<double>(100, 1.0); })},
        {"unknown sides", with([](PsdOptions &o) { o.sides = "both"; })},
        {"unknown detrend", with([](PsdOptions &o) { o.detrend = "quadratic"; })},
    };
    for (const auto &[what, o] : bad) {
        SCOPED_TRACE(what);
        auto fig = figure();
        Axes *ax = fig->addSubplot(1, 1, 1);
        EXPECT_THROW(ax->psd(x, o), tvn::ValueError);
        // The options must be checked before the axes are touched: a refused call leaves neither a
        // line nor a label behind. A new figure per case keeps one case from hiding another's
        // leftovers.
        EXPECT_TRUE(ax->lines().empty());
        EXPECT_EQ(ax->ylabel(), "");
        closeFigure(fig->number());
    }
}
