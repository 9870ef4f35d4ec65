// Analyses of the stretch around an event against the reference libraries: detrending, the
// periodogram, the short-time transform (and its files), the recurrence plot (against the
// full-matrix computation and the image library's nearest resize) and the capture-rate fit.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include "base/errors.h"
#include "dsp_oracle.h"
#include "fixtures.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "toolbox/analyses.h"

using namespace tvn;
using namespace tvn::toolbox;
using tvn::testing::fromJson;
using tvn::testing::runJsonOracle;
using tvn::testing::testSignal;
using tvn::testing::toJson;

namespace {

// A model over a reproducible noisy trace with one current event.
std::unique_ptr<SignalModel> noisyModel(std::int64_t n, std::int64_t start, std::int64_t stop, double fs = 10000)
{
    // The event covers the samples from start up to, not including, stop. It is made the current
    // one because psdanalysis, stftanalysis and rcplot are given no event key here.
    auto m = std::make_unique<SignalModel>();
    m->setFs(fs);
    const auto x = testSignal(size_t(n), 99);
    NdArray a = NdArray::allocate(DType::Float64, {n});
    std::copy(x.begin(), x.end(), a.mutableSpan<double>().begin());
    m->setRawdata(a);
    m->setFitdata(copyArray(a));
    m->putEvent("signal3", SignalArray::make(start, stop, 3));
    m->setCurrentindex("signal3");
    return m;
}

double segmentMean(const std::vector<double> &v, size_t a, size_t b)
{
    // The mean over a up to, not including, b; b must lie above a, or the division is 0 by 0.
    double s = 0;
    for (size_t i = a; i < b; ++i)
        s += v[i];
    return s / double(b - a);
}

}  // namespace

// The event at 1000 to 1100 is taken with 200 samples on either side, raw samples 800 to 1299,
// hence 500 values. They split into before, event and after, and each part loses its own mean. The
// first part also holds the event's first sample (index 200), so the cuts are at 201 and 300.
TEST(Detrend, SegmentMeansRemoved)
{
    auto m = noisyModel(3000, 1000, 1100);
    const auto before = toDoubles(m->rawdata());
    const auto d = detrendsignal(*m, "signal3");
    ASSERT_EQ(d.size(), 500u);
    for (auto [a, b] : {std::pair{0u, 201u}, std::pair{201u, 300u}, std::pair{300u, 500u}})
        EXPECT_NEAR(segmentMean(d, a, b), 0, 1e-12) << a;
    // Each segment is the raw stretch shifted by one constant.
    EXPECT_NEAR(d[1] - d[0], before[801] - before[800], 1e-12);
    // Index 250 is raw sample 800 + 250 = 1050, inside the event. Differences of neighbours within
    // one part do not depend on the constant taken from it.
    EXPECT_NEAR(d[250] - d[249], before[1050] - before[1049], 1e-12);
    EXPECT_EQ(toDoubles(m->rawdata()), before) << "the trace is not changed";
    // A second call must give the identical values, which it could not if the first had altered
    // the trace it reads.
    EXPECT_EQ(detrendsignal(*m, "signal3"), d);

    // An event of one sample: 200 + 1 + 200 = 401 values. The first part already holds that
    // sample, so the middle part, 201 to 201, is empty and must not upset the means of the other
    // two.
    m->putEvent("signal4", SignalArray::make(1000, 1001, 4));
    const auto e = detrendsignal(*m, "signal4");
    ASSERT_EQ(e.size(), 401u);
    EXPECT_NEAR(segmentMean(e, 0, 201), 0, 1e-12);
    EXPECT_NEAR(segmentMean(e, 201, 401), 0, 1e-12);
    EXPECT_THROW(detrendsignal(*m, "signal9"), KeyError);
}

// Runs each case through the model operation and through scipy on the same samples, then compares
// bin by bin. The second half checks that a run to a file alone returns no plot data and writes a
// CSV named after the event's key.
TEST(Spectra, PeriodogramMatchesReferenceAndWritesFiles)
{
    // The macro skips by returning from the function it stands in, so it belongs in the test body
    // itself and before any work.
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    QTemporaryDir dir;
    auto m = noisyModel(5000, 2000, 2600);
    struct Case {
        QString window;
        int nfft;  // 0: none
        QString scaling;
    };
    // The lengths cover the reference's three ways: no nfft uses the samples as they are, 512 is
    // below the event's 600 samples and crops them, and 4096 pads them with zeros.
    const std::vector<Case> cases{{"hann", 0, "density"}, {"boxcar", 512, "spectrum"}, {"hamming", 4096, "density"}};
    QJsonArray jc;
    std::vector<PsdPlotData> mine;
    for (const Case &c : cases) {
        Dict opts;
        opts.insert("window", c.window);
        // 0 becomes an invalid QVariant, the counterpart of the None that the script makes of it
        // with "or None".
        opts.insert("nfft", c.nfft ? QVariant(c.nfft) : QVariant());
        opts.insert("detrend", "constant");
        opts.insert("scaling", c.scaling);
        Dict parm;
        parm.insert("input", 0);
        parm.insert("tofigure", true);
        parm.insert("tofile", false);
        parm.insert("folder", dir.path());
        parm.insert("suffix", ".csv");
        parm.insert("spectrumoptions", QVariant::fromValue(opts));
        // The result is an optional and holds a value only because tofigure is set; with it off,
        // as further down, there is nothing to dereference.
        mine.push_back(*psdanalysis(*m, parm));
        jc.append(QJsonObject{{"window", c.window}, {"nfft", c.nfft}, {"scaling", c.scaling}});
    }
    const QString code = R"(
import sys, json
import numpy as np
from scipy import signal
d = json.load(sys.stdin)
x = np.array(d['x'])
res = []
for c in d['cases']:
    f, p = signal.periodogram(x, 10000, window=c['window'], nfft=c['nfft'] or None, detrend='constant', scaling=c['scaling'])
    res.append({'f': f.tolist(), 'p': p.tolist()})
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = runJsonOracle(code, {{"cases", jc}, {"x", toJson(toDoubles(m->currentrawdata()))}}, &err);
    // An empty object is taken as a failed run. Stopping here keeps the loop below from indexing
    // results that do not exist and shows what the script printed as its error.
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        const auto f = fromJson(out["res"].toArray()[qsizetype(i)].toObject()["f"]);
        const auto p = fromJson(out["res"].toArray()[qsizetype(i)].toObject()["p"]);
        const Column xs = mine[i].X.at(0).values(), ys = mine[i].Y.at(0).values();
        ASSERT_EQ(size_t(ys.size()), p.size());
        const double peak = *std::max_element(p.begin(), p.end());
        for (size_t k = 0; k < p.size(); ++k) {
            EXPECT_NEAR(xs.doubles()[k], f[k], 1e-9);
            // The tolerance follows the highest peak, not the bin itself: with the mean removed
            // some bins are near zero, and there rounding alone makes a large relative error.
            EXPECT_NEAR(ys.doubles()[k], p[k], 1e-9 * peak);
        }
    }
    // The flag chooses between density and spectrum: true puts the squared current unit over Hz,
    // false leaves the squared unit alone.
    EXPECT_EQ(spectrumHeader("pA", true)->at(2, 1).toString(), "$pA^2/Hz$");
    EXPECT_EQ(spectrumHeader("pA", false)->at(2, 1).toString(), "$pA^2$");

    // To a file only: nothing returned, the CSV carries the two headers.
    Dict opts;
    opts.insert("window", "hann");
    opts.insert("scaling", "density");
    Dict parm;
    parm.insert("tofigure", false);
    parm.insert("tofile", true);
    parm.insert("folder", dir.path());
    parm.insert("suffix", ".csv");
    parm.insert("spectrumoptions", QVariant::fromValue(opts));
    EXPECT_EQ(psdanalysis(*m, parm), std::nullopt);
    QFile f(dir.filePath("signal3.csv"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readLine().trimmed(), "Frequenct(Hz),PSD(pA^2/Hz)");
}

// Writes the transform as .npy and as .mat, then lets Python load both files, recompute the
// transform from the saved samples and compare. So the numbers, the array shapes and the names
// inside the files are checked in one go.
TEST(Spectra, ShortTimeTransformFiles)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    QTemporaryDir dir;
    auto m = noisyModel(3000, 1000, 1500);
    // A run of zeros gives |Z| = 0 in some segment: minus infinity, not NaN.
    NdArray raw = m->rawdata();
    // These writes have to reach the model's own samples, or the search for minus infinity below
    // finds nothing. In the 900-sample stretch the zeros lie at 200 to 599; with segments of 128
    // every 64 samples, several fall wholly inside and have amplitude 0 at each frequency.
    for (std::int64_t i = 1000; i < 1400; ++i)
        raw.mutableSpan<double>()[size_t(i)] = 0;
    Dict sp;
    sp.insert("window", "hann");
    sp.insert("nperseg", 128);
    sp.insert("detrend", false);
    Dict parm;
    parm.insert("tofigure", true);
    parm.insert("tofile", true);
    parm.insert("folder", dir.path());
    parm.insert("suffix", ".npy");
    parm.insert("stftparm", QVariant::fromValue(sp));
    const auto t = stftanalysis(*m, parm);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->key, "signal3");
    EXPECT_EQ(t->stretch.size(), 900u);
    EXPECT_EQ(t->amp.values.size(), t->amp.y.size() * t->amp.x.size());
    EXPECT_TRUE(
        std::any_of(t->amp.values.begin(), t->amp.values.end(), [](double v) { return std::isinf(v) && v < 0; }));
    // The same transform again in the other format; the script requires both files to hold
    // identical amplitudes.
    parm.insert("suffix", ".mat");
    stftanalysis(*m, parm);
    parm.insert("suffix", ".png");
    EXPECT_THROW(stftanalysis(*m, parm), ValueError);

    // The amplitude is 10 times the natural logarithm of |Z|, not the base-10 one. Infinite cells
    // are compared by position and left out of the error, because the difference of two equal
    // infinities is NaN. The .npy suffix stays in the archive's name, which therefore ends in
    // .npy.npz.
    const QString code = R"(
import sys, json, os
import numpy as np
from scipy import signal, io
folder = sys.argv[1]
z = np.load(os.path.join(folder, 'signal3.npy.npz'))
m = io.loadmat(os.path.join(folder, 'signal3.mat'))
f, t, Z = signal.stft(z['rawdata'], 10000, window='hann', nperseg=128, detrend=False)
with np.errstate(divide='ignore'):
    amp = 10 * np.log(np.abs(Z))
fin = np.isfinite(amp)
print(json.dumps({'members': list(z.files), 'vars': sorted(k for k in m if not k.startswith('__')),
  'ampshape': list(m['amp'].shape), 'tshape': list(m['t'].shape),
  'same_inf': bool(np.array_equal(np.isinf(amp), np.isinf(z['amp']))),
  'err': float(np.max(np.abs(amp[fin] - z['amp'][fin])) / np.max(np.abs(amp[fin]))),
  'matsame': bool(np.array_equal(m['amp'], z['amp'])), 'tsame': bool(np.allclose(m['t'][0], t, rtol=0, atol=1e-12))}))
)";
    // The data travel in the files, so the script gets only the folder, as sys.argv[1], and
    // nothing on standard input.
    const auto r = tvn::testing::runPython(code, {dir.path()});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o["members"].toVariant().toStringList(), (QStringList{"t", "f", "amp", "rawdata"}));
    EXPECT_EQ(o["vars"].toVariant().toStringList(), (QStringList{"amp", "f", "t"}));
    // Rows are frequencies and columns times. For 900 samples and segments of 128 the reference
    // gives 128 / 2 + 1 = 65 rows and 16 columns.
    EXPECT_EQ(o["ampshape"].toVariant().toList(),
              (QVariantList{qlonglong(t->amp.y.size()), qlonglong(t->amp.x.size())}));
    // A MATLAB file has no one-dimensional arrays, so the times come back as a matrix of one row.
    EXPECT_EQ(o["tshape"].toVariant().toList(), (QVariantList{1, qlonglong(t->amp.x.size())}));
    EXPECT_TRUE(o["same_inf"].toBool());
    EXPECT_LE(o["err"].toDouble(), 1e-9);
    EXPECT_TRUE(o["matsame"].toBool());
    EXPECT_TRUE(o["tsame"].toBool());
}

// Needs no reference: fixed points are drawn to a file named from the key plus "_psd.tif", and the
// labels are read from a figure built from the same data. The trace is the first axes and the
// spectrum the second.
TEST(Spectra, EventFigure)
{
    QTemporaryDir dir;
    const std::vector<double> f{1, 10, 100}, p{1, 0.1, 0.01}, t{0, 1e-5, 2e-5}, x{100, 60, 100};
    curvechartpsd(f, p, t, x, "signal7", "pA", "$pA^2/Hz$", dir.path());
    QImageReader img(dir.filePath("signal7_psd.tif"));
    // 1920 / 300 = 6.4 and 1440 / 300 = 4.8 inches.
    EXPECT_EQ(img.size(), QSize(1920, 1440)) << "300 dpi of the default figure size";
    // the spectrum's axis names the density's unit; the trace's names the current's
    const auto fig = psdFigure(f, p, t, x, "pA", "$pA^2/Hz$");
    ASSERT_EQ(fig->axes().size(), 2u);
    EXPECT_EQ(fig->axes()[0]->ylabel(), "Current (pA)");
    EXPECT_EQ(fig->axes()[1]->ylabel(), "PSD($pA^2/Hz$)");
    EXPECT_EQ(fig->axes()[1]->xlabel(), "Frequenct(Hz)");
}

// A pixel is 255 where two samples lie closer than the 20th percentile of all pairwise distances,
// else 0. The script builds the whole n x n matrix and resizes it with the image library, and the
// image here must equal that result byte for byte.
TEST(Recurrence, MatchesFullMatrixAndNearestResize)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "PIL");
    struct Case {
        int n;
        int pixel;
    };
    // Pixel 0 asks for the image at its own size, n x n. The others both enlarge (50 to 128, 777
    // to 1024) and shrink (777 to 128, 3000 to 1024), as nearest-neighbour rounding can go wrong
    // in either direction.
    const std::vector<Case> cases{{50, 0}, {50, 128}, {777, 0}, {777, 128}, {777, 1024}, {3000, 128}, {3000, 1024}};
    QJsonArray jc;
    std::vector<std::vector<std::uint8_t>> mine;
    for (const Case &c : cases) {
        auto x = testSignal(size_t(c.n), 5 + uint64_t(c.n));
        // Ties matter because the comparison with the percentile is strict: a distance equal to
        // the threshold must stay 0, and one wrong tie changes the hash.
        for (size_t i = 0; i < x.size(); i += 7)
            x[i] = std::round(x[i] * 4) / 4;  // repeated values and equal distances
        mine.push_back(recurrencePlot(x, c.pixel == 0 ? c.n : c.pixel));
        jc.append(QJsonObject{{"x", toJson(x)}, {"pixel", c.pixel}});
    }
    const QString code = R"(
import sys, json, hashlib
import numpy as np
from PIL import Image
d = json.load(sys.stdin)
res = []
for c in d['cases']:
    x = np.array(c['x'])
    z = (x - x.mean()) / x.std()
    dist = np.abs(z[:, None] - z[None, :])
    rp = (dist < np.percentile(dist, 20)).astype(np.uint8) * 255
    img = Image.fromarray(rp, 'L')
    p = c['pixel'] or len(x)
    out = np.asarray(img.resize((p, p), Image.NEAREST))
    res.append({'sha': hashlib.sha1(out.tobytes()).hexdigest(), 'share': float((rp > 0).mean())})
print(json.dumps({'res': res}))
)";
    QString err;
    const QJsonObject out = runJsonOracle(code, {{"cases", jc}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    for (size_t i = 0; i < cases.size(); ++i) {
        const QJsonObject r = out["res"].toArray()[qsizetype(i)].toObject();
        const QByteArray bytes(reinterpret_cast<const char *>(mine[i].data()), qsizetype(mine[i].size()));
        // Equal hashes mean every pixel agrees; there is no tolerance, so the threshold must come
        // out exactly as numpy's percentile does.
        EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex(), r["sha"].toString().toLatin1())
            << cases[i].n << " at " << cases[i].pixel;
        // Checks the reference itself: about a fifth of the pairs should be set, a little off
        // where ties sit at the threshold.
        EXPECT_NEAR(r["share"].toDouble(), 0.2, 0.01);
    }

    // A constant trace has deviation 0, so the script's formula would give 0 / 0. NaN compares
    // false with everything, which means no pixel set, and that blank image is what is expected
    // here.
    const std::vector<double> flat(300, 2.5);
    const auto img = recurrencePlot(flat, 64);
    EXPECT_TRUE(std::all_of(img.begin(), img.end(), [](std::uint8_t v) { return v == 0; }));
}

// The operation as the model offers it: size given as text, result returned, written to a file or
// both, and the inputs it must refuse.
TEST(Recurrence, ModelOperation)
{
    QTemporaryDir dir;
    auto m = noisyModel(3000, 1000, 1300);
    Dict plotparm;
    plotparm.insert("pixel", "0");
    Dict parm;
    parm.insert("input", 0);
    parm.insert("tofigure", true);
    parm.insert("tofile", true);
    parm.insert("folder", dir.path());
    parm.insert("suffix", ".npy");
    parm.insert("plotparm", QVariant::fromValue(plotparm));
    auto r = rcplot(*m, parm);
    ASSERT_TRUE(r);
    // Size "0" means one pixel per sample: the event's 300 samples plus 200 on either side make
    // 700.
    EXPECT_EQ(r->pixel, 700);
    EXPECT_EQ(r->image.size(), 700u * 700u);
    EXPECT_TRUE(QFile::exists(dir.filePath("signal3.npy.npz")));
    plotparm.insert("pixel", "256");
    parm.insert("plotparm", QVariant::fromValue(plotparm));
    parm.insert("tofigure", false);
    parm.insert("suffix", ".mat");
    EXPECT_EQ(rcplot(*m, parm), std::nullopt);
    EXPECT_TRUE(QFile::exists(dir.filePath("signal3.mat")));

    // Text that is not a number must end in ValueError and not be read as 0, which would mean full
    // size.
    plotparm.insert("pixel", "big");
    parm.insert("plotparm", QVariant::fromValue(plotparm));
    EXPECT_THROW(rcplot(*m, parm), ValueError);
    // 29000 event samples plus 400 around them make 29400, and their square is over 864 million
    // pixels.
    auto longModel = noisyModel(40000, 1000, 30000);
    plotparm.insert("pixel", "0");
    parm.insert("plotparm", QVariant::fromValue(plotparm));
    EXPECT_THROW(rcplot(*longModel, parm), ValueError) << "an n x n image of 29400 samples is refused";
    // Choosing an unknown key raises nothing by itself; the KeyError comes when the operation
    // looks the event up.
    m->setCurrentindex("signal8");
    EXPECT_THROW(rcplot(*m, parm), KeyError);
}

// The result is a pair, the rate per second and its error. Start times are in milliseconds; the
// fit runs over a 100-bin density histogram of the gaps between them, in seconds.
TEST(CaptureRate, MatchesCurveFit)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    // The arguments are time, amplitude and time constant: at time 0 the amplitude itself, after
    // one time constant the amplitude over e.
    EXPECT_EQ(singleExponential(0, 3, 2), 3);
    EXPECT_DOUBLE_EQ(singleExponential(2, 3, 2), 3 / std::exp(1.0));
    EXPECT_EQ(capturerate({}), (std::array<double, 2>{0, 0}));
    // One start time gives no gap to fit, so the answer is 0 and 0, as for none.
    const std::vector<double> one{5.0};
    EXPECT_EQ(capturerate(one), (std::array<double, 2>{0, 0}));
    // start times that are not numbers fail as numpy's histogram does, before any fit
    for (const std::vector<double> &bad :
         {std::vector<double>{10, NAN, 30, 45}, std::vector<double>{10, INFINITY, 30}}) {
        // The message is checked at both ends only, as the range printed between them differs from
        // case to case.
        try {
            capturerate(bad);
            ADD_FAILURE() << "no error";
        } catch (const ValueError &e) {
            EXPECT_TRUE(e.message().startsWith("autodetected range of [")) << e.message().toStdString();
            EXPECT_TRUE(e.message().endsWith("] is not finite")) << e.message().toStdString();
        }
    }

    // Exponential gaps of mean 100 ms from a fixed generator.
    std::vector<std::vector<double>> sets;
    // 101 start times give 100 gaps, as many as there are bins, so that histogram is sparse; 5000
    // give a smooth one.
    for (int n : {101, 5000}) {
        std::vector<double> st;
        double t = 0;
        uint64_t s = 42 + uint64_t(n);
        for (int i = 0; i < n; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // The shift keeps the top 53 bits, as many as a double holds exactly; the added half
            // keeps u above 0, where the logarithm would be infinite.
            const double u = (double(s >> 11) + 0.5) / double(1ULL << 53);
            t += -100.0 * std::log(u);
            st.push_back(t);
        }
        sets.push_back(st);
    }
    // The fit uses each bin's left edge. For an exponential that shift changes only the amplitude,
    // not the time constant the rate comes from. The error is the rate over the root of the number
    // of start times, not of gaps.
    const QString code = R"(
import sys, json
import numpy as np
from scipy.optimize import curve_fit
d = json.load(sys.stdin)
res = []
for st in d['sets']:
    iv = np.diff(np.array(st)) / 1000.0
    h, e = np.histogram(iv, bins=100, density=True)
    p, _ = curve_fit(lambda t, a, tau: a * np.exp(-t / tau), e[:-1], h, p0=[1, np.mean(iv)])
    res.append([1 / p[1], 1 / (p[1] * np.sqrt(len(st)))])
print(json.dumps({'res': res}))
)";
    QString err;
    QJsonArray js;
    for (const auto &st : sets)
        js.append(toJson(st));
    const QJsonObject out = runJsonOracle(code, {{"sets", js}}, &err);
    ASSERT_FALSE(out.isEmpty()) << err.toStdString();
    for (size_t i = 0; i < sets.size(); ++i) {
        const auto ref = fromJson(out["res"].toArray()[qsizetype(i)]);
        const auto mine = capturerate(sets[i]);
        // Relative bounds, since two iterative fits stop at slightly different points.
        EXPECT_NEAR(mine[0], ref[0], 1e-6 * ref[0]);
        EXPECT_NEAR(mine[1], ref[1], 1e-6 * ref[1]);
    }
    // Gaps of mean 100 ms are 0.1 s, so the rate is 10 per second; its error for 5000 starts is
    // about 10 / 70.7 = 0.14, well inside 0.5.
    EXPECT_NEAR(capturerate(sets[1])[0], 10, 0.5);
}
