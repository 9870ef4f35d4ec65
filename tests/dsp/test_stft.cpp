// Short-time Fourier transform against the reference library over a table of lengths, windows,
// segment lengths and detrending; complex values to 1e-12 relative to the largest magnitude.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "dsp/stft.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;
using tvn::testing::fromJson;
using tvn::testing::testSignal;
using tvn::testing::toJson;

// The cases first run through stft here, then travel as one JSON batch to a single Python process,
// and the answers are matched by position. Both loops must therefore keep the order of the case
// table.
TEST(Stft, MatchesReference)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    struct Case {
        int n;
        QString window;
        long long nperseg;
        QString detrend;  // "", "constant", "linear"
        int nfft;         // 0: default
        int noverlap;     // -1: default
    };
    // Odd and even segments, a segment longer than the signal, padding to whole segments.
    const std::vector<Case> cases{{500, "hann", 256, "", 0, -1},          {500, "hamming", 64, "constant", 0, -1},
                                  {77, "hann", 256, "", 0, -1},           {1000, "blackman", 33, "linear", 0, -1},
                                  {300, "boxcar", 50, "", 128, 10},       {1, "hann", 8, "", 0, -1},
                                  {257, "hanning", 16, "constant", 0, -1}};
    QJsonArray jc;
    std::vector<StftResult> mine;
    for (const Case &c : cases) {
        // The seed follows the length, so the two 500-sample cases both use 507 and differ in
        // their options alone.
        const auto x = testSignal(size_t(c.n), 7 + uint64_t(c.n));
        StftOptions o;
        o.fs = 1250.0;
        o.window = c.window;
        o.nperseg = c.nperseg;
        // A zero here, like the -1 for noverlap below, leaves the option unset on both sides, so
        // the defaults themselves are compared.
        if (c.nfft)
            o.nfft = c.nfft;
        if (c.noverlap >= 0)
            o.noverlap = c.noverlap;
        o.detrend = c.detrend.isEmpty() ? Detrend::None : detrendFromName(c.detrend);
        mine.push_back(stft(x, o));
        // The reference gets "hann" where the table says "hanning", so that case also proves the
        // two names mean the same window in stft.
        jc.append(QJsonObject{{"x", toJson(x)},
                              {"window", c.window == "hanning" ? QString("hann") : c.window},
                              {"nperseg", c.nperseg},
                              {"nfft", c.nfft},
                              {"noverlap", c.noverlap},
                              {"detrend", c.detrend}});
    }
    // ravel flattens row by row, with frequencies as rows, so values must hold the segments of the
    // first frequency, then those of the next.
    const QString code = R"(
import sys, json, warnings
import numpy as np
from scipy import signal
warnings.simplefilter('ignore')
d = json.load(sys.stdin)
res = []
for c in d['cases']:
    kw = dict(fs=1250.0, window=c['window'], nperseg=c['nperseg'], detrend=c['detrend'] or False)
    if c['nfft']: kw['nfft'] = c['nfft']
    if c['noverlap'] >= 0: kw['noverlap'] = c['noverlap']
    f, t, z = signal.stft(np.array(c['x']), **kw)
    res.append({'f': f.tolist(), 't': t.tolist(), 're': z.real.ravel().tolist(), 'im': z.imag.ravel().tolist(),
                'rows': z.shape[0]})
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray res = out["res"].toArray();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject r = res[qsizetype(i)].toObject();
        const auto f = fromJson(r["f"]), t = fromJson(r["t"]), re = fromJson(r["re"]), im = fromJson(r["im"]);
        ASSERT_EQ(mine[i].y.size(), f.size());
        ASSERT_EQ(mine[i].x.size(), t.size());
        for (size_t k = 0; k < f.size(); ++k)
            EXPECT_NEAR(mine[i].y[k], f[k], 1e-12 * 1250);
        for (size_t k = 0; k < t.size(); ++k)
            EXPECT_NEAR(mine[i].x[k], t[k], 1e-12);
        ASSERT_EQ(mine[i].values.size(), re.size());
        double peak = 0;
        for (size_t k = 0; k < re.size(); ++k)
            peak = std::max(peak, std::hypot(re[k], im[k]));
        double worst = 0;
        for (size_t k = 0; k < re.size(); ++k)
            worst = std::max(worst, std::abs(mine[i].values[k] - std::complex<double>(re[k], im[k])));
        // The bound follows the largest magnitude because bins near zero hold little but rounding
        // noise. The 1e-300 floor keeps it above zero when the whole reference is zero.
        EXPECT_LE(worst, 1e-12 * std::max(peak, 1e-300));
    }
}

TEST(Stft, RefusesBadSegments)
{
    const std::vector<double> x(100, 1.0);
    StftOptions o;
    o.nperseg = 0;
    EXPECT_THROW(stft(x, o), ValueError);
    o.nperseg = 32;
    o.nfft = 16;
    EXPECT_THROW(stft(x, o), ValueError);
    // Without this reset the nfft of 16, shorter than the segment, could cause the next throw and
    // hide whether the overlap is checked. An overlap of 32 on a segment of 32 would advance by 0
    // samples.
    o.nfft.reset();
    o.noverlap = 32;
    EXPECT_THROW(stft(x, o), ValueError);
}
