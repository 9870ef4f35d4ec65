// The example data: the legacy stream against the array library's, the gallery and clustering
// sets against the library generators they follow, the fixed tables, the sample folder, and the
// distribution sampler against the reference distributions' CDFs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "base/errors.h"
#include "datasets/distribution.h"
#include "datasets/galleryset.h"
#include "datasets/legacyrandom.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::datasets;

namespace {

// Expects the script to print one JSON object. A failed run or unreadable output yields an empty
// object, so the comparisons that follow fail on array length instead of passing by accident.
QJsonObject python(const QString &code)
{
    const tvn::testing::PythonResult r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Returns a copy, so callers may pass a temporary frame, as with columnOf(histogram(), "y5").
std::vector<double> columnOf(const Frame &f, const char *name)
{
    const auto d = f.column(QVariant(QString::fromLatin1(name))).doubles();
    return {d.begin(), d.end()};
}

// The tolerance is absolute near zero and relative for large values: tol 1e-15 at a value of 200
// allows about 2e-13, while tol 0 demands equality. A failed ASSERT leaves only this helper; the
// calling test goes on.
void expectClose(const std::vector<double> &got, const QJsonArray &want, double tol, const char *what)
{
    ASSERT_EQ(got.size(), std::size_t(want.size())) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[qsizetype(i)].toDouble(), tol * (1 + std::abs(got[i]))) << what << " [" << i << "]";
}

}  // namespace

TEST(LegacyRandom, SameStreamAsTheArrayLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    // The draws share one generator, so their order is part of the expected result: 5 uniforms, 7
    // normals, 3 scaled normals, then the shuffle. The C++ calls below must follow the same order
    // and counts, or all later values shift.
    const QJsonObject want = python(R"PY(
import json, numpy as np
np.random.seed(19680801)
u = np.random.random(5).tolist()
g = np.random.randn(7).tolist()
n = np.random.normal(3.0, 2.0, 3).tolist()
a = np.arange(10); np.random.shuffle(a)
r = np.random.RandomState(8).uniform(-10, 10, 4).tolist()
print(json.dumps({"u": u, "g": g, "n": n, "s": a.tolist(), "r": r}))
)PY");
    LegacyRandom rng(19680801);
    std::vector<double> u, g, n, r;
    for (int i = 0; i < 5; ++i)
        u.push_back(rng.randomDouble());
    for (int i = 0; i < 7; ++i)  // an odd count: the kept second value carries into normal()
        g.push_back(rng.gauss());
    for (int i = 0; i < 3; ++i)
        n.push_back(rng.normal(3.0, 2.0));
    std::vector<std::int64_t> s(10);
    std::iota(s.begin(), s.end(), 0);
    rng.shuffle(std::span<std::int64_t>(s));
    // A second generator with its own seed, like RandomState(8) in the script, so it neither
    // depends on nor disturbs the first stream.
    LegacyRandom eight(8);
    for (int i = 0; i < 4; ++i)
        r.push_back(eight.uniform(-10, 10));
    expectClose(u, want["u"].toArray(), 0, "random");
    expectClose(g, want["g"].toArray(), 1e-15, "randn");
    expectClose(n, want["n"].toArray(), 1e-15, "normal");
    expectClose(r, want["r"].toArray(), 1e-15, "uniform");
    // Widened to double to reuse expectClose; the values 0 to 9 convert exactly, so tolerance 0
    // still holds.
    std::vector<double> sd(s.begin(), s.end());
    expectClose(sd, want["s"].toArray(), 0, "shuffle");
}

TEST(Galleryset, SeededSetsFollowTheLibraryGenerators)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    // The first three sets each reseed the global generator. The cluster sets seed it once with 0:
    // circles, moons and the final uniform pairs draw from it in that order, while the blobs use
    // their own random_state and do not advance it. The result is transposed so that each JSON
    // entry is one column.
    const QJsonObject want = python(R"PY(
import json, numpy as np
from sklearn import datasets
np.random.seed(19680801)
x = np.random.standard_normal(100000); y = 2.0 + 3.0 * x + 4.0 * np.random.standard_normal(100000)
np.random.seed(19680801)
h = [ (m + s * np.random.randn(2000)) for m, s in zip((50,100,150,200,250,300), (15,15,25,25,30,30)) ]
np.random.seed(19680801)
ev = np.random.random((6, 50))
np.random.seed(0)
n = 500
c = datasets.make_circles(n_samples=n, factor=0.5, noise=0.05)[0]
mo = datasets.make_moons(n_samples=n, noise=0.05)[0]
b = datasets.make_blobs(n_samples=n, random_state=8)[0]
no = np.random.rand(n, 2)
X, _ = datasets.make_blobs(n_samples=n, random_state=170)
an = np.dot(X, [[0.6, -0.6], [-0.4, 0.8]])
va = datasets.make_blobs(n_samples=n, cluster_std=[1.0, 2.5, 0.5], random_state=170)[0]
cl = np.concatenate((c, mo, b, an, va, no), axis=1)
print(json.dumps({"x": x[:50].tolist(), "y": y[-50:].tolist(), "h5": h[5][:20].tolist(),
                  "ev": ev[3].tolist(), "cluster": cl.T.tolist()}))
)PY");
    const Frame h2 = hist2d();
    auto x = columnOf(h2, "x"), y = columnOf(h2, "y");
    ASSERT_EQ(x.size(), 100000u);
    // The head of x checks the start of the stream and the tail of y its end, after 200000 normal
    // draws, so a slip anywhere between shows up.
    expectClose({x.begin(), x.begin() + 50}, want["x"].toArray(), 1e-15, "hist2d x");
    expectClose({y.end() - 50, y.end()}, want["y"].toArray(), 1e-15, "hist2d y");
    // y5 is the sixth series, so its first value comes after 5 * 2000 earlier draws.
    auto y5 = columnOf(histogram(), "y5");
    expectClose({y5.begin(), y5.begin() + 20}, want["h5"].toArray(), 1e-15, "histogram y5");
    expectClose(columnOf(eventgalleryset(), "C3"), want["ev"].toArray(), 0, "eventgalleryset C3");
    // Seeded generators give the same frame on every call.
    EXPECT_EQ(columnOf(hist2d(), "y"), y);

    // Six sets of two columns each give the 12 columns. They are compared by position, so the
    // order of concatenation in the script matters, with the uniform pairs last.
    const Frame cl = clusterdata(500);
    ASSERT_EQ(cl.rowCount(), 500);
    const QJsonArray cols = want["cluster"].toArray();
    ASSERT_EQ(cl.columnCount(), 12);
    for (qsizetype c = 0; c < 12; ++c) {
        // The tolerance is wider than above because these values also pass through sines, cosines
        // and a matrix product.
        const auto d = cl.column(c).doubles();
        expectClose({d.begin(), d.end()}, cols[c].toArray(), 1e-12, qPrintable(cl.columnLabels()[c].toString()));
    }
    EXPECT_EQ(cl.columnLabels().last().toString(), "random_y");
    EXPECT_EQ(clusterdata(10).rowCount(), 10);
    EXPECT_THROW(clusterdata(0), ValueError);
}

TEST(Galleryset, FixedTablesAndTheirShapes)
{
    const auto &table = tvngalleryset();
    // Compared as a list, so the order of the sets counts as well as their names.
    EXPECT_EQ(table.keys(),
              (QList<QString>{"bargalleryset", "errorbardata", "fillbetween", "layerchart", "lollipopchart",
                              "cmapdata1", "hist2d", "hist2d2", "columnbinchart", "histogram"}));
    const Frame &bars = table.at("bargalleryset");
    EXPECT_EQ(bars.at(4, 0).toString(), "Question 5");
    EXPECT_EQ(bars.column(1).dtype(), DType::Int64);
    // Column 0 holds the question's label and the counts start at column 1, hence c - 1 into the
    // expected array.
    for (int c = 1; c <= 5; ++c)
        EXPECT_EQ(bars.at(4, c).toLongLong(), (std::array<int, 5>{21, 29, 5, 5, 40})[std::size_t(c - 1)]);
    const Frame &err = table.at("errorbardata");
    EXPECT_EQ(err.at(9, 0).toLongLong(), 9);
    // 0.45 is 9 / 20, with 9 being the value in column 0 of this row.
    EXPECT_DOUBLE_EQ(err.at(9, 1).toDouble(), 2.5 * std::sin(0.45 * M_PI));
    EXPECT_DOUBLE_EQ(err.at(0, 2).toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(err.at(9, 2).toDouble(), 0.2);
    EXPECT_EQ(table.at("fillbetween").rowCount(), 200);
    EXPECT_NEAR(table.at("fillbetween").at(199, 0).toDouble(), 1.99, 1e-12);
    EXPECT_DOUBLE_EQ(table.at("lollipopchart").at(40, 0).toDouble(), 2 * M_PI);
    EXPECT_EQ(table.at("layerchart").at(7, 3).toLongLong(), 4560);
    const Frame &grid = table.at("cmapdata1");
    EXPECT_EQ(grid.rowCount(), 1024);
    // Labels count like spreadsheet columns, so the last one also pins the width: A=1, M=13, J=10
    // gives 1 * 676 + 13 * 26 + 10 = 1024. In the same way IF is 240, DP is 120 and CV is 100.
    EXPECT_EQ(grid.columnLabels().last().toString(), "AMJ");
    EXPECT_EQ(grid.at(0, 500).toDouble(), 0.0);
    const Frame c2 = cmapdata2(), c3 = cmapdata3();
    EXPECT_EQ(c2.rowCount(), 160);
    EXPECT_EQ(c2.columnLabels().last().toString(), "IF");
    EXPECT_EQ(c3.columnCount(), 120);
    EXPECT_EQ(c3.columnLabels().last().toString(), "DP");
    const Frame &walk = table.at("hist2d2");
    // 800000 rows are 1000 runs of 800 points laid end to end. The x values restart at row 800,
    // and row 799 ends the first run at 4 pi.
    ASSERT_EQ(walk.rowCount(), 800000);
    EXPECT_EQ(walk.at(0, 0).toDouble(), walk.at(800, 0).toDouble());
    EXPECT_DOUBLE_EQ(walk.at(799, 0).toDouble(), 4 * M_PI);
    const Frame &bins = table.at("columnbinchart");
    EXPECT_EQ(bins.columnLabels().last().toString(), "CV");
    EXPECT_EQ(bins.at(950, 0).toDouble(), 0.0);  // the sine series start at 0
}

TEST(Galleryset, SampleFolderInListingOrderAndStopsAtABrokenFile)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("a.csv", "p,q\n1,2\n3,4\n");
    write("clusterdata.csv", "z\n7\n");
    // Two files give two keys, not three: clusterdata.csv takes over the built-in entry of that
    // name and keeps its leading position, and its single row shows that the file's content won.
    const auto sets = makertracestoresets(dir.path());
    ASSERT_EQ(sets.keys().size(), 2);
    EXPECT_EQ(sets.keys().front(), "clusterdata");  // replaced in its place
    EXPECT_EQ(sets.at("clusterdata").rowCount(), 1);
    EXPECT_EQ(sets.at("a").at(1, 1).toLongLong(), 4);
    // A missing folder is no error; the built-in set remains.
    EXPECT_EQ(makertracestoresets(dir.filePath("missing")).keys(), QList<QString>{"clusterdata"});
    EXPECT_EQ(tracestoresets().keys().front(), "clusterdata");
}

// The sheet dialog's built-in list reads the sample folder beside the program, where a user puts
// CSV files.
TEST(Galleryset, SampleSheetsBesideTheProgramAreListed)
{
    const QString folder = QCoreApplication::applicationDirPath() + "/datasets/tracestores";
    EXPECT_EQ(QDir(sampleSheetFolder()).absolutePath(), QDir(folder).absolutePath());
    // Remembers whether the folder was there before, so that cleanup removes it only if this test
    // made it.
    const bool made = !QDir(folder).exists();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + "/zz_ions.csv";
    {
        // The inner scope closes the file, which flushes the text to disk before the folder is
        // read.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Current,Dwell\n31.2,0.4\n54.7,0.9\n");
    }
    const auto sets = makertracestoresets();
    // Cleanup runs before the first check on the result, because a failing ASSERT returns at once
    // and would leave the sample file behind. rmpath removes only empty directories, so other
    // files in there survive.
    QFile::remove(file);
    if (made)
        QDir(QCoreApplication::applicationDirPath()).rmpath("datasets/tracestores");
    ASSERT_TRUE(sets.contains("zz_ions")) << QStringList(sets.keys()).join(',').toStdString();
    EXPECT_EQ(sets.keys().front(), "clusterdata");
    EXPECT_DOUBLE_EQ(sets.at("zz_ions").at(1, 0).toDouble(), 54.7);
}

TEST(DistributionData, SamplesFollowTheReferenceDistributions)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy");
    // Seeding makes the samples repeat from run to run. The initializers below run in the order
    // listed, so a case added in the middle changes the samples of those after it.
    globalRandom().random.seed(3);
    DistributionData d(2000);
    // The name serves both as JSON key and as the scipy.stats attribute, and args go to that
    // distribution's CDF, so they must match the sampler call beside them. alpha() is called
    // without an argument, which ties its default to 3.57.
    struct Case {
        const char *name;
        std::vector<double> args;
        NdArray sample;
    } cases[] = {
        {"alpha", {3.57}, d.alpha()},
        {"anglit", {}, d.anglit()},
        {"arcsine", {}, d.arcsine()},
        {"argus", {1.5}, d.argus(1.5)},
        {"beta", {2.3, 0.7}, d.beta(2.3, 0.7)},
        {"betaprime", {5, 6}, d.betaprime(5, 6)},
        {"bradford", {0.3}, d.bradford(0.3)},
        {"burr", {10.5, 4.3}, d.burr(10.5, 4.3)},
        {"burr12", {10, 4}, d.burr12(10, 4)},
        {"cauchy", {}, d.cauchy()},
        {"chi", {78}, d.chi(78)},
        {"chi2", {55}, d.chi2(55)},
        {"cosine", {}, d.cosine()},
        {"crystalball", {2, 3}, d.crystalball(2, 3)},
        {"dgamma", {1.1}, d.dgamma(1.1)},
    };
    // The samples travel over standard input as JSON: 15 cases of 2000 numbers are too bulky for
    // arguments.
    QJsonObject input;
    for (const Case &c : cases) {
        QJsonArray v;
        for (double x : c.sample.span<double>())
            v.append(x);
        QJsonArray args;
        for (double a : c.args)
            args.append(a);
        input[QString::fromLatin1(c.name)] = QJsonObject{{"args", args}, {"x", v}};
    }
    const tvn::testing::PythonResult r =
        tvn::testing::runPython(R"PY(
import json, sys
from scipy import stats
cases = json.load(sys.stdin)
out = {}
for name, c in cases.items():
    out[name] = stats.kstest(c["x"], getattr(stats, name).cdf, args=tuple(c["args"])).pvalue
print(json.dumps(out))
)PY",
                                {}, QJsonDocument(input).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject p = QJsonDocument::fromJson(r.out.toUtf8()).object();
    for (const Case &c : cases) {
        EXPECT_EQ(c.sample.shape(), (std::vector<std::int64_t>{2000})) << c.name;
        // A p-value this small would mean the sample hardly fits the distribution. A name absent
        // from the reply reads as 0 and fails too.
        EXPECT_GT(p[QString::fromLatin1(c.name)].toDouble(), 1e-3) << c.name;
    }
    // A list of sizes gives an array of that shape instead of a flat one.
    EXPECT_EQ(DistributionData({2, 3}).beta(2, 2).shape(), (std::vector<std::int64_t>{2, 3}));
    // Parameters outside a distribution's domain are refused: beta needs positive shapes, and
    // crystalball needs its second parameter above 1.
    EXPECT_THROW(d.beta(-1, 2), ValueError);
    EXPECT_THROW(d.crystalball(2, 1), ValueError);
    const QStringList &names = DistributionData::distributionlist();
    EXPECT_EQ(names.size(), 106);
    EXPECT_TRUE(names.contains("gilbrat") && names.contains("trapz"));
    // Index 14 is also the position of dgamma, the last of the cases above.
    EXPECT_EQ(names[14], "dgamma");
}
