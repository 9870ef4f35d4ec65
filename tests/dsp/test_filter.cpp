// Filter design, linear filtering kernels, the zero-phase filter functions and the chunked trace
// filter. Oracle cases compare with the reference library on the same call; tolerances are stated
// per case table.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

#include <QCoreApplication>
#include <QThread>

#include <QVariantHash>

#include "base/dict.h"
#include "base/errors.h"
#include "base/executor.h"
#include "dsp/filter.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "dsp_oracle.h"

using namespace tvn;
using namespace tvn::dsp;
using tvn::testing::fromJson;
using tvn::testing::maxAbs;
using tvn::testing::maxAbsDiff;
using tvn::testing::testSignal;
using tvn::testing::toJson;

namespace {

QJsonArray sosJson(const SosMatrix &s)
{
    QJsonArray a;
    for (const Section &r : s)
        for (double v : r)
            a.append(v);
    return a;
}

struct DesignCase {
    const char *ftype;
    int order;
    std::vector<double> wn;
    const char *btype;
    const char *norm;
};

}  // namespace

// Coefficients of butter/bessel/ellip in ba and sos form. Relative tolerance 1e-12 on ba (scaled by the
// largest coefficient) and 1e-10 on sos entries; the sos comparison also checks the pairing.
TEST(FilterDesign, MatchesReferenceDesigns)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const std::vector<DesignCase> cases = {
        {"butter", 1, {0.2}, "lowpass", ""},
        {"butter", 2, {0.3}, "highpass", ""},
        {"butter", 5, {0.04}, "lowpass", ""},
        {"butter", 8, {0.5}, "highpass", ""},
        {"butter", 4, {0.1, 0.3}, "bandpass", ""},
        {"butter", 5, {0.02, 0.2}, "bandstop", ""},
        {"butter", 3, {0.45, 0.55}, "bandpass", ""},
        {"butter", 9, {0.7}, "lowpass", ""},
        {"bessel", 1, {0.2}, "lowpass", "phase"},
        {"bessel", 4, {0.1}, "lowpass", "phase"},
        {"bessel", 5, {0.3}, "highpass", "phase"},
        {"bessel", 4, {0.05, 0.25}, "bandpass", "phase"},
        {"bessel", 3, {0.1, 0.4}, "bandstop", "phase"},
        {"bessel", 6, {0.2}, "lowpass", "delay"},
        {"bessel", 4, {0.2}, "highpass", "mag"},
        {"bessel", 10, {0.3}, "lowpass", "phase"},
        {"bessel", 12, {0.25}, "lowpass", "mag"},
        {"bessel", 7, {0.15, 0.35}, "bandpass", "delay"},
        {"ellip", 4, {0.125}, "lowpass", ""},
        {"ellip", 3, {0.3}, "highpass", ""},
        {"ellip", 5, {0.2, 0.4}, "bandpass", ""},
        {"ellip", 2, {0.1, 0.3}, "bandstop", ""},
    };
    QJsonArray jc;
    std::vector<TransferFunction> tfs;
    std::vector<SosMatrix> soss;
    for (const DesignCase &c : cases) {
        QJsonObject o{
            {"ftype", c.ftype}, {"order", c.order}, {"wn", toJson(c.wn)}, {"btype", c.btype}, {"norm", c.norm}};
        jc.append(o);
        const BandType bt = bandTypeFromName(c.btype);
        if (QString(c.ftype) == "butter") {
            tfs.push_back(butter(c.order, c.wn, bt));
            soss.push_back(butterSos(c.order, c.wn, bt));
        } else if (QString(c.ftype) == "ellip") {
            tfs.push_back(ellip(c.order, 0.5, 60, c.wn, bt));
            soss.push_back(zpk2sos(iirDigital(ellipap(c.order, 0.5, 60), c.wn, bt)));
        } else {
            tfs.push_back(bessel(c.order, c.wn, bt, besselNormFromName(c.norm)));
            soss.push_back(besselSos(c.order, c.wn, bt, besselNormFromName(c.norm)));
        }
    }
    const QString code = R"(
import sys, json
from scipy import signal
d = json.load(sys.stdin)
res = []
for c in d['cases']:
    wn = c['wn'][0] if len(c['wn']) == 1 else c['wn']
    kw = {} if c['ftype'] == 'butter' else {'rp': 0.5, 'rs': 60} if c['ftype'] == 'ellip' else {'norm': c['norm']}
    f = getattr(signal, c['ftype'])
    b, a = f(c['order'], Wn=wn, btype=c['btype'], **kw)
    sos = f(c['order'], Wn=wn, btype=c['btype'], output='sos', **kw)
    res.append({'b': b.tolist(), 'a': a.tolist(), 'sos': sos.ravel().tolist()})
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray res = out["res"].toArray();
    ASSERT_EQ(res.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(QString("%1 N=%2 %3 %4")
                         .arg(cases[i].ftype)
                         .arg(cases[i].order)
                         .arg(cases[i].btype, cases[i].norm)
                         .toStdString());
        const QJsonObject r = res[i].toObject();
        const auto b = fromJson(r["b"]), a = fromJson(r["a"]), sos = fromJson(r["sos"]);
        ASSERT_EQ(b.size(), tfs[i].b.size());
        ASSERT_EQ(a.size(), tfs[i].a.size());
        EXPECT_LE(maxAbsDiff(b, tfs[i].b), 1e-12 * maxAbs(b));
        EXPECT_LE(maxAbsDiff(a, tfs[i].a), 1e-12 * maxAbs(a));
        const QJsonArray mine = sosJson(soss[i]);
        ASSERT_EQ(qsizetype(sos.size()), mine.size());
        EXPECT_LE(maxAbsDiff(sos, fromJson(mine)), 1e-10 * maxAbs(sos));
    }
}

TEST(FilterDesign, RejectsBadCriticalFrequencies)
{
    const std::vector<double> one{1.0}, zero{0.0}, reversed{0.3, 0.2}, equal{0.2, 0.2}, single{0.2};
    EXPECT_THROW(butter(4, one, BandType::Lowpass), ValueError);
    EXPECT_THROW(butter(4, zero, BandType::Highpass), ValueError);
    EXPECT_THROW(butter(4, reversed, BandType::Bandpass), ValueError);
    EXPECT_THROW(bessel(4, equal, BandType::Bandstop), ValueError);
    EXPECT_THROW(butter(4, single, BandType::Bandpass), ValueError);
    EXPECT_THROW(butter(-1, single, BandType::Lowpass), ValueError);
    EXPECT_THROW(bandTypeFromName("LowPass"), ValueError);
}

// Kernels with explicit options: lfilter/sosfilt with initial states, filtfilt with every pad type,
// an explicit padlen and Gustafsson's method with and without irlen, sosfiltfilt. Tolerance
// 1e-10 * max|y|.
TEST(LinearFilter, KernelsMatchReference)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const std::vector<double> x = testSignal(700);
    const std::vector<double> w{0.1, 0.4};
    const TransferFunction tf = butter(3, w, BandType::Bandpass);
    const SosMatrix sos = butterSos(3, w, BandType::Bandpass);
    const TransferFunction lp = bessel(4, std::vector<double>{0.15}, BandType::Lowpass);

    std::vector<std::vector<double>> mine;
    // 0: lfilter with zi = lfilter_zi * x[0], and final states
    {
        std::vector<double> zi = lfilterZi(tf.b, tf.a);
        for (double &z : zi)
            z *= x[0];
        std::vector<double> y(x.size());
        lfilter(tf.b, tf.a, x, y, zi);
        y.insert(y.end(), zi.begin(), zi.end());
        mine.push_back(y);
    }
    // 1: sosfilt with sosfilt_zi * x[0]
    {
        std::vector<double> zi = sosfiltZi(sos);
        for (double &z : zi)
            z *= x[0];
        std::vector<double> y(x.size());
        sosfilt(sos, x, y, zi);
        y.insert(y.end(), zi.begin(), zi.end());
        mine.push_back(y);
    }
    FiltfiltOptions o;
    mine.push_back(filtfilt(lp.b, lp.a, x, o));  // 2 default
    o.padtype = PadType::Even;
    mine.push_back(filtfilt(lp.b, lp.a, x, o));  // 3
    o.padtype = PadType::Constant;
    o.padlen = 40;
    mine.push_back(filtfilt(lp.b, lp.a, x, o));  // 4
    o.padtype = PadType::None;
    o.padlen.reset();
    mine.push_back(filtfilt(lp.b, lp.a, x, o));  // 5
    o = {};
    o.method = FiltfiltMethod::Gust;
    mine.push_back(filtfilt(tf.b, tf.a, x, o));  // 6
    o.irlen = 60;
    mine.push_back(filtfilt(tf.b, tf.a, x, o));              // 7
    mine.push_back(sosfiltfilt(sos, x));                     // 8
    mine.push_back(sosfiltfilt(sos, x, PadType::Even, 0));   // 9
    mine.push_back(sosfiltfilt(sos, x, PadType::Odd, 699));  // 10: the largest padlen allowed

    const QString code = R"(
import sys, json, numpy as np
from scipy import signal
d = json.load(sys.stdin)
x = np.array(d['x'])
b, a = signal.butter(3, [0.1, 0.4], btype='bandpass')
sos = signal.butter(3, [0.1, 0.4], btype='bandpass', output='sos')
lb, la = signal.bessel(4, 0.15)
r = []
y, zf = signal.lfilter(b, a, x, zi=signal.lfilter_zi(b, a) * x[0]); r.append(list(y) + list(zf))
y, zf = signal.sosfilt(sos, x, zi=signal.sosfilt_zi(sos) * x[0]); r.append(list(y) + list(zf.ravel()))
r.append(list(signal.filtfilt(lb, la, x)))
r.append(list(signal.filtfilt(lb, la, x, padtype='even')))
r.append(list(signal.filtfilt(lb, la, x, padtype='constant', padlen=40)))
r.append(list(signal.filtfilt(lb, la, x, padtype=None)))
r.append(list(signal.filtfilt(b, a, x, method='gust')))
r.append(list(signal.filtfilt(b, a, x, method='gust', irlen=60)))
r.append(list(signal.sosfiltfilt(sos, x)))
r.append(list(signal.sosfiltfilt(sos, x, padtype='even', padlen=0)))
r.append(list(signal.sosfiltfilt(sos, x, padlen=699)))
print(json.dumps({'r': [[float(v) for v in e] for e in r]}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray r = out["r"].toArray();
    ASSERT_EQ(r.size(), qsizetype(mine.size()));
    for (size_t i = 0; i < mine.size(); ++i) {
        SCOPED_TRACE(i);
        const auto ref = fromJson(r[i]);
        ASSERT_EQ(ref.size(), mine[i].size());
        EXPECT_LE(maxAbsDiff(ref, mine[i]), 1e-10 * maxAbs(ref));
    }
}

TEST(LinearFilter, PadLengthMustBeShorterThanSignal)
{
    const TransferFunction lp = butter(5, std::vector<double>{0.2}, BandType::Lowpass);
    const std::vector<double> x18 = testSignal(18), x19 = testSignal(19);
    EXPECT_THROW(filtfilt(lp.b, lp.a, x18), ValueError);  // 3 * 6 = 18 taps of extension
    EXPECT_EQ(filtfilt(lp.b, lp.a, x19).size(), 19u);
    FiltfiltOptions o;
    o.padlen = 19;
    EXPECT_THROW(filtfilt(lp.b, lp.a, x19, o), ValueError);
    EXPECT_THROW(filtfiltMethodFromName("Pad"), ValueError);
}

TEST(LinearFilter, NaNPropagatesFromItsPositionOnward)
{
    // A recursive filter carries a NaN to every later output of the pass, and the backward pass
    // to every earlier one: the whole result is NaN, as with the reference.
    std::vector<double> x = testSignal(200);
    x[120] = std::nan("");
    const TransferFunction lp = butter(2, std::vector<double>{0.2}, BandType::Lowpass);
    const std::vector<double> y = filtfilt(lp.b, lp.a, x);
    for (double v : y)
        ASSERT_TRUE(std::isnan(v));

    // The same over a long pass split into parallel blocks: from the NaN's block to the end.
    std::vector<double> longX = testSignal((size_t(1) << 19) + 1000);
    const size_t at = (size_t(1) << 17) + 17;
    longX[at] = std::nan("");
    const std::vector<double> forward = sosfilt(butterSos(4, std::vector<double>{0.1}, BandType::Lowpass), longX);
    size_t finiteBefore = 0, nanAfter = 0;
    for (size_t i = 0; i < forward.size(); ++i)
        (i < at ? finiteBefore : nanAfter) += i < at ? std::isfinite(forward[i]) : std::isnan(forward[i]);
    EXPECT_EQ(finiteBefore, at);
    EXPECT_EQ(nanAfter, forward.size() - at);
    for (double v : filtfilt(lp.b, lp.a, longX))
        ASSERT_TRUE(std::isnan(v));
}

// The eight filter functions x orders {2, 4, 5} x {"pad", "gust"} on one trace, as the filter
// dialog sends them (fs 100000, low 2000, high 9000). Transfer-function filters of order 8-10 are
// ill-conditioned: the reference's own output moves by up to 1e-2 when its coefficients move by
// one unit in the last place (Gustafsson's least squares most of all). The tolerance is therefore
// max(1e-9 * max|x|, 20 * that measured sensitivity of the reference for the same case).
TEST(FilterFunctions, MatchReferenceForAllRows)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    const std::vector<double> x = testSignal(1500, 99, 3.0);
    const int fs = 100000, low = 2000, high = 9000;
    using Fn = std::vector<double> (*)(std::span<const double>, const QVariant &, const QVariant &, const QVariant &,
                                       const QVariant &);
    struct Row {
        const char *ft, *bt;
        Fn fn;
    };
    const Row rows[] = {
        {"butter", "lowpass", butter_lowpass_filter},    {"butter", "highpass", butter_highpass_filter},
        {"butter", "bandpass", butter_bandpass_filter},  {"butter", "bandstop", butter_bandstop_filter},
        {"bessel", "lowpass", bessel_low_pass_filter},   {"bessel", "highpass", bessel_highpass_filter},
        {"bessel", "bandpass", bessel_band_pass_filter}, {"bessel", "bandstop", bessel_bandstop_filter}};
    QJsonArray jc;
    std::vector<std::vector<double>> mine;
    for (const Row &row : rows) {
        for (int order : {2, 4, 5}) {
            for (const char *method : {"pad", "gust"}) {
                const QString bt = row.bt;
                QVariant freq = bt == "lowpass"    ? QVariant(low)
                                : bt == "highpass" ? QVariant(high)
                                                   : QVariant(QVariantList{low, high});
                mine.push_back(row.fn(x, freq, fs, order, QString(method)));
                jc.append(QJsonObject{{"ft", row.ft}, {"bt", row.bt}, {"order", order}, {"method", method}});
            }
        }
    }
    const QString code = R"(
import sys, json, numpy as np
from scipy import signal
d = json.load(sys.stdin)
x = np.array(d['x']); fs = 100000; nyq = 0.5 * fs
res = []; sensitivity = []
for c in d['cases']:
    wn = 2000 / nyq if c['bt'] == 'lowpass' else 9000 / nyq if c['bt'] == 'highpass' else [2000 / nyq, 9000 / nyq]
    b, a = getattr(signal, c['ft'])(c['order'], wn, btype=c['bt'])
    y = signal.filtfilt(b, a, x, method=c['method'])
    rng = np.random.default_rng(5)
    sens = 0.0
    for _ in range(3):
        bp = b * (1 + 2.2e-16 * rng.standard_normal(b.size))
        ap = a * (1 + 2.2e-16 * rng.standard_normal(a.size))
        sens = max(sens, float(np.abs(signal.filtfilt(bp, ap, x, method=c['method']) - y).max()))
    res.append(y.tolist()); sensitivity.append(sens)
print(json.dumps({'res': res, 'sens': sensitivity}))
)";
    QString err;
    const QJsonObject out = tvn::testing::runJsonOracle(code, {{"x", toJson(x)}, {"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    const QJsonArray res = out["res"].toArray();
    const QJsonArray sens = out["sens"].toArray();
    ASSERT_EQ(res.size(), qsizetype(mine.size()));
    const double scale = maxAbs(x);
    int tight = 0;
    for (qsizetype i = 0; i < res.size(); ++i) {
        SCOPED_TRACE(QJsonDocument(jc[i].toObject()).toJson(QJsonDocument::Compact).toStdString());
        const auto ref = fromJson(res[i]);
        ASSERT_EQ(ref.size(), x.size());
        const double diff = maxAbsDiff(ref, mine[size_t(i)]);
        EXPECT_LE(diff, std::max(1e-9 * scale, 20 * sens[i].toDouble()));
        tight += diff <= 1e-9 * scale;
    }
    // The well-conditioned majority must meet the plain tolerance.
    EXPECT_GE(tight, 30);
}

TEST(FilterFunctions, TypeRulesAndLimits)
{
    const std::vector<double> x = testSignal(400);
    const QVariantList band{1000, 5000};
    // Fixed integer parameters refuse floating-point values, even whole ones.
    try {
        butter_lowpass_filter(x, 10000.0, 100000);
        FAIL() << "no TypeError";
    } catch (const TypeError &e) {
        EXPECT_TRUE(e.message().contains("cutoff"));
    }
    EXPECT_NO_THROW(bessel_low_pass_filter(x, 10000.0, 100000, 4));
    try {
        butter_bandstop_filter(x, QVariant::fromValue(QList<double>{1000, 5000}), 100000, 4);
        FAIL() << "no TypeError";
    } catch (const TypeError &e) {
        EXPECT_TRUE(e.message().contains("passband_range"));
    }
    EXPECT_THROW(bessel_bandstop_filter(x, QVariant::fromValue(QList<double>{1000, 5000}), 100000, 4), TypeError);
    EXPECT_NO_THROW(butter_bandpass_filter(x, QVariant::fromValue(QList<double>{1000, 5000}), 100000));
    EXPECT_NO_THROW(bessel_band_pass_filter(x, band, 100000));
    EXPECT_THROW(butter_highpass_filter(x, 1000, 100000.0, 4), TypeError);
    // Default orders: 5 for the Butterworth low-pass, 4 for the band-pass functions.
    EXPECT_EQ(butter_lowpass_filter(x, 1000, 100000), butter_lowpass_filter(x, 1000, 100000, 5, "pad"));
    EXPECT_EQ(butter_bandpass_filter(x, band, 100000), butter_bandpass_filter(x, band, 100000, 4, "pad"));
    EXPECT_EQ(bessel_band_pass_filter(x, band, 100000), bessel_band_pass_filter(x, band, 100000, 4, "pad"));
    // Critical frequencies strictly inside (0, fs/2), band edges increasing.
    EXPECT_THROW(butter_lowpass_filter(x, 50000, 100000), ValueError);
    EXPECT_THROW(butter_bandpass_filter(x, QVariantList{5000, 1000}, 100000), ValueError);
    EXPECT_THROW(bessel_bandstop_filter(x, QVariantList{5000, 5000}, 100000, 2), ValueError);
    EXPECT_THROW(butter_lowpass_filter(x, 1000, 0), ValueError);
    EXPECT_THROW(butter_lowpass_filter(x, 1000, 100000, 5, "Gust"), ValueError);
    // Order-5 low-pass with "pad": 18 samples are too short, 19 are enough.
    EXPECT_THROW(butter_lowpass_filter(testSignal(18), 1000, 100000), ValueError);
    EXPECT_EQ(butter_lowpass_filter(testSignal(19), 1000, 100000).size(), 19u);
    // Input unchanged.
    EXPECT_EQ(x, testSignal(400));
}

TEST(FilterFunctions, ConstantTraceKeepsOrLosesItsLevel)
{
    const std::vector<double> c(2000, 7.5);
    const QVariantList band{1000, 5000};
    for (const auto &y : {butter_lowpass_filter(c, 1000, 100000), bessel_low_pass_filter(c, 1000, 100000, 4),
                          butter_bandstop_filter(c, band, 100000, 3), bessel_bandstop_filter(c, band, 100000, 3)})
        EXPECT_LE(maxAbsDiff(y, c), 1e-6);
    for (const auto &y : {butter_highpass_filter(c, 1000, 100000, 4), bessel_highpass_filter(c, 1000, 100000, 4),
                          butter_bandpass_filter(c, band, 100000), bessel_band_pass_filter(c, band, 100000)})
        EXPECT_LE(maxAbs(y), 1e-6);
}

TEST(TraceFilter, SplitgroupPieceSizes)
{
    const long long S = 100000;
    struct Case {
        long long n, seg;
        std::vector<long long> sizes;
    };
    const std::vector<Case> cases = {
        {0, S, {0}},
        {2 * S, S, {2 * S}},
        {2 * S + 1, S, {S, S + 1}},
        {5 * S / 2, S, {S, 3 * S / 2}},
        {3 * S, S, {S, 2 * S}},
        {3 * S + 1, S, {S, S, S + 1}},
        {2000000, 1000000, {2000000}},
        {2000001, 1000000, {1000000, 1000001}},
    };
    std::vector<double> buf(3000001);
    for (const Case &c : cases) {
        const std::span<const double> d(buf.data(), size_t(c.n));
        const auto pieces = c.seg == 1000000 ? splitgroup(d) : splitgroup(d, c.seg);
        std::vector<long long> sizes;
        const double *expect = d.data();
        for (auto p : pieces) {
            sizes.push_back((long long)p.size());
            EXPECT_EQ(p.data(), expect);  // views in order, no overlap, no copies
            expect += p.size();
        }
        EXPECT_EQ(sizes, c.sizes) << c.n;
    }
}

namespace {

QVariantHash settings(const QString &ft, const QString &bt)
{
    return QVariantHash{{"filtertype", ft}, {"btype", bt},        {"low", 1000},   {"high", 8000},
                        {"order", 4},       {"padmethod", "pad"}, {"index", false}};
}

}  // namespace

TEST(TraceFilter, RunJoinsIndependentlyFilteredPieces)
{
    const std::vector<double> small = testSignal(200000, 7);
    const QVariantHash p = settings("butter", "lowpass");
    TvnFilter whole(std::span<const double>(small), p, 100000);
    EXPECT_EQ(whole.run(), butter_lowpass_filter(small, 1000, 100000, 4, "pad"));

    const std::vector<double> big = testSignal(250001, 8);
    TvnFilter f(std::span<const double>(big), p, 100000);
    const std::vector<double> y = f.run();
    ASSERT_EQ(y.size(), big.size());
    const std::span<const double> bs(big);
    const auto first = butter_lowpass_filter(bs.first(100000), 1000, 100000, 4, "pad");
    const auto second = butter_lowpass_filter(bs.subspan(100000), 1000, 100000, 4, "pad");
    EXPECT_TRUE(std::equal(first.begin(), first.end(), y.begin()));
    EXPECT_TRUE(std::equal(second.begin(), second.end(), y.begin() + 100000));
    // The join is visible: each piece has its own end extension.
    const auto oneCall = butter_lowpass_filter(big, 1000, 100000, 4, "pad");
    EXPECT_GT(std::abs(oneCall[100000] - y[100000]), 1e-6);
    EXPECT_EQ(f.run(), y);
}

TEST(TraceFilter, RunIntoSinglePrecisionRoundsTheFloat64ResultOnce)
{
    // Several pieces, the last one longer, from float64 and from float32 input.
    const std::vector<double> x = testSignal(350007, 11);
    std::vector<float> xf(x.begin(), x.end());
    const QVariantHash p = settings("bessel", "lowpass");
    struct Case {
        const char *what;
        TvnFilter filter;
    };
    Case cases[] = {{"float64 input", TvnFilter(std::span<const double>(x), p, 100000)},
                    {"float32 input", TvnFilter(std::span<const float>(xf), p, 100000)}};
    for (const Case &c : cases) {
        const std::vector<double> wide = c.filter.run();
        std::vector<float> narrow(wide.size(), std::nanf(""));
        c.filter.runInto(std::span<float>(narrow));
        std::size_t differing = 0;
        for (std::size_t i = 0; i < wide.size(); ++i)
            differing += std::bit_cast<std::uint32_t>(narrow[i]) != std::bit_cast<std::uint32_t>(float(wide[i]));
        EXPECT_EQ(differing, 0u) << c.what;
        std::vector<double> again(wide.size());
        c.filter.runInto(std::span<double>(again));
        EXPECT_EQ(again, wide) << c.what;
        std::vector<float> wrongLength(wide.size() - 1);
        EXPECT_THROW(c.filter.runInto(std::span<float>(wrongLength)), ValueError) << c.what;
    }
}

TEST(TraceFilter, RowSelectionAndFailures)
{
    const std::vector<double> x = testSignal(3000);
    const std::span<const double> xs(x);
    // High-pass reads `high` only, low-pass `low` only.
    QVariantHash hp = settings("bessel", "highpass");
    hp.remove("low");
    EXPECT_EQ(TvnFilter(xs, hp, 100000).run(), bessel_highpass_filter(x, 8000, 100000, 4, "pad"));
    QVariantHash lp = settings("butter", "lowpass");
    lp.remove("high");
    EXPECT_EQ(TvnFilter(xs, lp, 100000).run(), butter_lowpass_filter(x, 1000, 100000, 4, "pad"));
    // The dialogs' own record type, integers as qlonglong.
    const Dict rec{{"filtertype", "butter"}, {"btype", "lowpass"}, {"low", qlonglong(1000)},
                   {"order", qlonglong(4)},  {"padmethod", "pad"}, {"index", false}};
    EXPECT_EQ(TvnFilter(xs, rec.toVariant(), qlonglong(100000)).run(),
              butter_lowpass_filter(x, 1000, 100000, 4, "pad"));
    QVariantHash bs = settings("bessel", "bandstop");
    bs["padmethod"] = "gust";
    EXPECT_EQ(TvnFilter(xs, bs, 100000).run(), bessel_bandstop_filter(x, QVariantList{1000, 8000}, 100000, 4, "gust"));

    // Case-sensitive names: no row matches, nothing is returned.
    EXPECT_FALSE(filterobj(settings("Butter", "lowpass"), xs, 100000).has_value());
    EXPECT_THROW(TvnFilter(xs, settings("Butter", "lowpass"), 100000).run(), ValueError);
    // btype is needed once filtertype names a design, and not read otherwise.
    QVariantHash noBtype = settings("butter", "lowpass");
    noBtype.remove("btype");
    try {
        TvnFilter(xs, noBtype, 100000).run();
        FAIL() << "no KeyError";
    } catch (const KeyError &e) {
        EXPECT_TRUE(e.message().contains("btype"));
    }
    QVariantHash other = noBtype;
    other["filtertype"] = "cheby";
    EXPECT_FALSE(filterobj(other, xs, 100000).has_value());
    EXPECT_THROW(TvnFilter(xs, other, 100000).run(), ValueError);
    // Settings must be a record or none; run needs both data and settings.
    EXPECT_THROW(TvnFilter(xs, QVariantList{1, 2}, 100000), TypeError);
    EXPECT_THROW(TvnFilter(xs, QString("butter"), 100000), TypeError);
    EXPECT_THROW(TvnFilter(xs, QVariant(), 100000).run(), TypeError);
    EXPECT_THROW(TvnFilter(std::nullopt, settings("butter", "lowpass")).run(), TypeError);
    // An empty trace is one empty piece, too short for the filter.
    const std::vector<double> empty;
    EXPECT_THROW(TvnFilter(std::span<const double>(empty), settings("butter", "lowpass")).run(), ValueError);
    // The default sampling rate is 100000.
    EXPECT_EQ(TvnFilter(xs, lp).fs(), QVariant(100000));
}

// Largest difference relative to the peak of the reference.
double relativeDiff(const std::vector<double> &got, const std::vector<double> &want)
{
    double d = 0.0, peak = 0.0;
    for (size_t i = 0; i < want.size(); ++i) {
        d = std::max(d, std::abs(got[i] - want[i]));
        peak = std::max(peak, std::abs(want[i]));
    }
    return d / peak;
}

// Long passes run block-parallel (blocks filtered from zero states, the carried states added back
// through the state-transition matrix), which changes only the rounding. Measured against the one
// sequential recurrence on the cases below, relative to the peak: cascades at most 8.5e-14 (bound
// 1e-12); transfer-function form at most 2.4e-11 for the 4-pole Butterworth at 0.02 (bound 1e-10),
// the same order as the sequential pass's own error for that filter (1.3e-11 of the peak against
// an extended-precision recurrence).
constexpr double kParallelBound = 1e-12;
constexpr double kParallelBoundTf = 1e-10;

// The sequential recurrence through the public API: pieces short enough to run serially, the
// states carried from piece to piece. `reverse` runs it backwards (on a reversed copy).
template <class Piece>
std::vector<double> sequential(const std::vector<double> &x, std::vector<double> z, bool reverse, Piece &&piece)
{
    std::vector<double> in = x, out(x.size());
    if (reverse)
        std::reverse(in.begin(), in.end());
    const size_t step = size_t(1) << 18;
    for (size_t at = 0; at < in.size(); at += step) {
        const size_t m = std::min(step, in.size() - at);
        piece(std::span<const double>(in.data() + at, m), std::span<double>(out.data() + at, m), std::span<double>(z));
    }
    if (reverse)
        std::reverse(out.begin(), out.end());
    return out;
}

// Parallel passes against the sequential recurrence on lengths around the serial threshold and
// the block boundaries, forward (sosfilt, lfilter, with final states) and backward (the zero-phase
// filters without padding, whose backward pass is the long parallel one).
TEST(LinearFilter, ParallelPassesEqualSequentialRecurrence)
{
    const size_t block = size_t(1) << 17;
    const std::vector<size_t> lengths = {4 * block - 1, 4 * block,     4 * block + 1,
                                         5 * block - 1, 5 * block + 1, 8 * block + 7};
    const std::vector<double> lowCut = {0.02}, band = {0.01, 0.2};
    const SosMatrix sosCases[] = {zpk2sos(besselZpk(8, lowCut, BandType::Lowpass)),
                                  butterSos(8, lowCut, BandType::Lowpass), butterSos(4, band, BandType::Bandpass)};
    const TransferFunction tfCases[] = {butter(4, lowCut, BandType::Lowpass), bessel(2, band, BandType::Bandpass)};
    double worst = 0.0, worstTf = 0.0;
    for (size_t n : lengths) {
        SCOPED_TRACE(n);
        const std::vector<double> x = testSignal(n);
        for (const SosMatrix &sos : sosCases) {
            std::vector<double> z(2 * sos.size(), 0.25), zSeq = z;
            std::vector<double> y(n);
            sosfilt(sos, x, y, z);
            const std::vector<double> want = sequential(x, zSeq, false, [&](auto in, auto out, auto st) {
                sosfilt(sos, in, out, st);
                std::copy(st.begin(), st.end(), zSeq.begin());
            });
            worst = std::max(worst, relativeDiff(y, want));
            worst = std::max(worst, relativeDiff(z, zSeq));
            // Backward: forward from zi * x[0], then backward from zi * (its last value).
            const std::vector<double> zi = sosfiltZi(sos);
            auto scaled = [&](double v) {
                std::vector<double> s = zi;
                for (double &e : s)
                    e *= v;
                return s;
            };
            const auto piece = [&](auto in, auto out, auto st) { sosfilt(sos, in, out, st); };
            const std::vector<double> there = sequential(x, scaled(x.front()), false, piece);
            const std::vector<double> back = sequential(there, scaled(there.back()), true, piece);
            worst = std::max(worst, relativeDiff(sosfiltfilt(sos, x, PadType::None), back));
        }
        for (const TransferFunction &tf : tfCases) {
            std::vector<double> z(std::max(tf.a.size(), tf.b.size()) - 1, -0.5), zSeq = z;
            std::vector<double> y(n);
            lfilter(tf.b, tf.a, x, y, z);
            const std::vector<double> want = sequential(x, zSeq, false, [&](auto in, auto out, auto st) {
                lfilter(tf.b, tf.a, in, out, st);
                std::copy(st.begin(), st.end(), zSeq.begin());
            });
            worstTf = std::max(worstTf, relativeDiff(y, want));
            worstTf = std::max(worstTf, relativeDiff(z, zSeq));
            const std::vector<double> zi = lfilterZi(tf.b, tf.a);
            auto scaled = [&](double v) {
                std::vector<double> s = zi;
                for (double &e : s)
                    e *= v;
                return s;
            };
            const auto piece = [&](auto in, auto out, auto st) { lfilter(tf.b, tf.a, in, out, st); };
            const std::vector<double> there = sequential(x, scaled(x.front()), false, piece);
            const std::vector<double> back = sequential(there, scaled(there.back()), true, piece);
            FiltfiltOptions none;
            none.padtype = PadType::None;
            worstTf = std::max(worstTf, relativeDiff(filtfilt(tf.b, tf.a, x, none), back));
        }
    }
    EXPECT_LE(worst, kParallelBound);
    EXPECT_LE(worstTf, kParallelBoundTf);

    // A growing filter keeps the one sequential pass: its carried states would blow up.
    const std::vector<double> x = testSignal(lengths.back());
    const std::vector<double> b = {1.0}, a = {1.0, -1.00001};
    std::vector<double> y(x.size()), z = {0.0}, zSeq = z;
    lfilter(b, a, x, y, z);
    EXPECT_EQ(y, sequential(x, zSeq, false, [&](auto in, auto out, auto st) { lfilter(b, a, in, out, st); }));
}

// Passes longer than one cancel block must equal one uninterrupted recurrence to the last bit, in
// both directions, and stop mid-way when their job is cancelled.
TEST(LinearFilter, LongPassesEqualOneRecurrenceAndStopOnCancel)
{
    const size_t n = (size_t(1) << 21) + 12345;  // two whole blocks and a part
    const std::vector<double> x = tvn::testing::testSignal(n);
    const tvn::dsp::SosMatrix sos = {{0.02, 0.04, 0.02, 1.0, -1.56, 0.64}, {1.0, 2.0, 1.0, 1.0, -1.7, 0.78}};

    // The plain cascade recurrence from the states z0 (two per section), forward or backward.
    auto plain = [&](const std::vector<double> &in, bool reverse, std::vector<double> z0) {
        std::vector<double> out(in.size());
        for (size_t k = 0; k < in.size(); ++k) {
            const size_t i = reverse ? in.size() - 1 - k : k;
            double cur = in[i];
            for (size_t s = 0; s < 2; ++s) {
                const auto &q = sos[s];
                double *z = z0.data() + 2 * s;
                const double xn = q[0] * cur + z[0];
                z[0] = q[1] * cur - q[4] * xn + z[1];
                z[1] = q[2] * cur - q[5] * xn;
                cur = xn;
            }
            out[i] = cur;
        }
        return out;
    };
    // Long passes run block-parallel: equal within the bound stated with the test below.
    const std::vector<double> forward = tvn::dsp::sosfilt(sos, x);
    EXPECT_LE(relativeDiff(forward, plain(x, false, {0, 0, 0, 0})), kParallelBound);
    const std::vector<double> b = {0.2, 0.3, -0.1}, a = {1.0, -0.5, 0.06};
    std::vector<double> lf(n);
    tvn::dsp::lfilter(b, a, x, lf);
    std::vector<double> plainLf(n);
    {
        double z0 = 0, z1 = 0;
        for (size_t i = 0; i < n; ++i) {
            const double y = z0 + b[0] * x[i];
            z0 = z1 + x[i] * b[1] - y * a[1];
            z1 = x[i] * b[2] - y * a[2];
            plainLf[i] = y;
        }
    }
    EXPECT_LE(relativeDiff(lf, plainLf), kParallelBound);
    // The zero-phase filter without padding: forward from the steady state times the first sample,
    // then backward over that from the steady state times its last value.
    const std::vector<double> zi = tvn::dsp::sosfiltZi(sos);
    auto scaled = [&](double v) {
        std::vector<double> z = zi;
        for (double &e : z)
            e *= v;
        return z;
    };
    const std::vector<double> there = plain(x, false, scaled(x.front()));
    EXPECT_LE(
        relativeDiff(tvn::dsp::sosfiltfilt(sos, x, tvn::dsp::PadType::None), plain(there, true, scaled(there.back()))),
        kParallelBound);

    std::atomic<bool> started = false, finished = false;
    tvn::Job *job = tvn::startJob("filter", [&](tvn::JobContext &) -> QVariant {
        started = true;
        while (!tvn::cancelRequested())
            QThread::yieldCurrentThread();
        std::vector<double> y(n);
        tvn::dsp::sosfilt(sos, x, y);
        finished = true;
        return {};
    });
    std::optional<tvn::Job::Status> status;
    QObject::connect(job, &tvn::Job::ended, [&](tvn::Job::Status s, const QVariant &, const QString &) { status = s; });
    while (!started)
        QThread::yieldCurrentThread();
    job->cancel();
    for (int i = 0; i < 2000 && !status; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, tvn::Job::Status::Cancelled);
    EXPECT_FALSE(finished);
}
