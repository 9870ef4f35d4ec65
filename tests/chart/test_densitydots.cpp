// The density-coloured scatter: the estimate against SciPy's, the order and colours it draws, its
// record, the colour bar, and its group of the figure file.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/errors.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/figfile.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "oracle.h"
#include "plot/collections.h"
#include "plot/colorbar.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

TEST(Densitydots, OrdersPointsByDensityAndColoursThemZeroToOne)
{
    ChartFixture f;
    // The four columns are x, y, colours and sizes; leaving the colours empty asks for the
    // estimate. Points are reordered from the least to the most dense, so the isolated (4, 5),
    // given last, comes first, and (1, 1) comes last and is drawn over the others.
    auto d = Densitydots::create(f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, {}}, {"X", "Y"});
    EXPECT_EQ(d->data().x, (std::vector<double>{4, 0, 3, 2, 1}));
    EXPECT_EQ(d->data().y, (std::vector<double>{5, 0, 1, 0, 1}));
    // SciPy 1.10.1's gaussian_kde at the points, scaled to 0..1
    const std::vector<double> expected = {0, 0.850488714988, 0.859156443285, 0.970073748513, 1};
    // The colours follow the new order of the points, not the order they were given in: 0 belongs
    // to (4, 5) and 1 to (1, 1).
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR((*d->data().color)[i], expected[i], 1e-12) << i;
    EXPECT_EQ(d->sizescale(), 3);
    EXPECT_EQ(f.ax()->margins(), (std::pair<double, double>{0.0, 0.0}));
    EXPECT_EQ(f.ax()->xlabel(), "X");
    // Only the leading ten keys are compared here; the test of the whole record covers the rest.
    EXPECT_EQ(d->plotparm().keys().mid(0, 10),
              (QStringList{"s", "cmap", "marker", "norm", "alpha", "ishc", "location", "pad", "fraction", "aspect"}));
    EXPECT_EQ(d->plotparm().dict("norm").dict("value").keys(), (QStringList{"vmax", "vmin"}));
    EXPECT_TRUE(d->colorbar());

    // given colours: no estimate, order kept
    auto given =
        Densitydots::create(f.ax(), {{3, 1, 2}, {1, 1, 1}, std::vector<double>{0.3, 0.1, 0.2}, {}}, {"X", "Y"});
    EXPECT_EQ(given->data().x, (std::vector<double>{3, 1, 2}));
    // With y equal to x both variances and the covariance are 1, so the determinant 1 * 1 - 1 * 1
    // is 0 and the kernel has no inverse.
    EXPECT_THROW(Densitydots::create(f.ax(), {{0, 1, 2}, {0, 1, 2}, {}, {}}, {}), ValueError);  // collinear
    // collinear points are refused by the binned estimate too; points with their own colours need none
    std::vector<double> many(kMaxDensityPoints + 1);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = double(i % 7);
    EXPECT_THROW(kdeDensity(many, many), ValueError);
    EXPECT_NO_THROW(Densitydots::create(f.ax(), {many, many, many, {}}, {}));
}

// Marker areas are the scale squared, or the scale times each size squared, from the first
// drawing on: applying the record unchanged leaves every point its size.
TEST(Densitydots, MarkerAreasAreTheScaleSquaredOrTimesTheSizeSquared)
{
    ChartFixture f;
    // The scatter is the element's first artist. Its list of areas has a single entry shared by
    // all points when no sizes were given, and one entry per point otherwise.
    auto areas = [](const Densitydots &d) {
        return std::dynamic_pointer_cast<plot::PathCollection>(d.artists().front())->sizes();
    };
    auto plain = Densitydots::create(f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, {}}, {"X", "Y"});
    EXPECT_EQ(plain->plotparm().value("s").toDouble(), 3);
    EXPECT_EQ(areas(*plain), std::vector<double>{9});
    // The record holds the scale 3, not the area 9. Applying it again must start from the scale
    // and come to 9 once more, not square an area already squared.
    plain->setPlotparm(plain->plotparm());
    EXPECT_EQ(areas(*plain), std::vector<double>{9});

    auto sized = Densitydots::create(
        f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, std::vector<double>{1, -2, 3, 4, 5}}, {"X", "Y"});
    // With sizes given the default scale is 1 instead of 3, so the areas start out as the plain
    // squares of the sizes.
    EXPECT_EQ(sized->plotparm().value("s").toDouble(), 1);
    std::vector<double> squares;
    // The sizes are read back from the element because the points were sorted by density and their
    // sizes moved with them. Squaring makes the sign of the -2 irrelevant.
    for (double v : *sized->data().size)
        squares.push_back(v * v);
    EXPECT_EQ(areas(*sized), squares);
    // With sizes present the scale multiplies the areas and is not squared itself: a size of 3 at
    // scale 2 gives 2 * 9 = 18, not 36.
    sized->setPlotparm(Dict{{"s", 2.0}});
    for (double &a : squares)
        a *= 2;
    EXPECT_EQ(areas(*sized), squares);
}

namespace {

// Seeded points: a tight correlated cluster, a wide one and a sprinkling of outliers, so the
// estimate spans dense cores, thin tails and near-isolated points.
void clusters(size_t n, std::vector<double> &x, std::vector<double> &y)
{
    // The seed is fixed, but the standard leaves the algorithm of normal_distribution to the
    // library, so the points may differ between platforms. The checks compare two estimates of the
    // same points and expect no particular values.
    std::mt19937_64 gen(5);
    std::normal_distribution<double> z;
    x.resize(n);
    y.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const double a = z(gen), b = z(gen);
        // The order of the tests matters: 300 is a multiple of both 100 and 3 and must become an
        // outlier. About 1 point in 100 is one, roughly a third fall in the wide cluster and the
        // rest in the tight one.
        if (i % 100 == 0) {
            x[i] = 12 * a;
            y[i] = 12 * b;
        } else if (i % 3 == 0) {
            x[i] = 3 + 2.5 * a;
            y[i] = -1 + 0.5 * b;
        } else {
            x[i] = a;
            // Sharing the draw a with x is what correlates the two coordinates and makes the
            // cluster narrow across its slope.
            y[i] = 0.8 * a + 0.3 * b;
        }
    }
}

}  // namespace

// The grid estimate against the exact sum at every point, on data that beat a coarse grid: dense
// correlated cores, tails and outliers whose own kernel dominates their density.
TEST(Densitydots, BinnedEstimateIsWithinOnePercentOfTheExactSum)
{
    // Both sizes have to stay within kMaxDensityPoints. Above it kdeDensity bins as well, and the
    // test would compare the binned estimate with itself.
    for (const size_t n : {size_t(3000), size_t(8000)}) {
        SCOPED_TRACE(n);
        std::vector<double> x, y;
        clusters(n, x, y);
        const std::vector<double> binned = binnedKdeDensity(x, y);
        const std::vector<double> exact = kdeDensity(x, y);
        ASSERT_EQ(binned.size(), n);
        double worst = 0;
        // The error is relative and the worst point decides, so a sparse tail counts as much as a
        // dense core: 0.102 against 0.1 is already 2 percent and fails.
        for (size_t i = 0; i < n; ++i)
            worst = std::max(worst, std::abs(binned[i] / exact[i] - 1));
        EXPECT_LT(worst, 0.01);
    }
    // beyond the exact sum's ceiling the estimate is binned: spot checks against the exact sum
    std::vector<double> x, y;
    clusters(kMaxDensityPoints + 5000, x, y);
    const std::vector<double> d = kdeDensity(x, y);
    const size_t n = x.size();
    // This is the square of Scott's bandwidth factor. In two dimensions the factor is n^(-1/6), so
    // its square is n^(-1/3); 1000 points would give 0.1.
    const double f2 = std::pow(double(n), -1.0 / 3.0);
    double mx = 0, my = 0;
    for (size_t i = 0; i < n; ++i) {
        mx += x[i] / double(n);
        my += y[i] / double(n);
    }
    // The kernel's covariance matrix: a is the variance of x, c that of y and b their covariance,
    // each with the divisor n - 1 and scaled by the squared bandwidth factor. The means have to be
    // complete before this second pass.
    double a = 0, b = 0, c = 0;
    for (size_t i = 0; i < n; ++i) {
        a += (x[i] - mx) * (x[i] - mx) * f2 / double(n - 1);
        b += (x[i] - mx) * (y[i] - my) * f2 / double(n - 1);
        c += (y[i] - my) * (y[i] - my) * f2 / double(n - 1);
    }
    const double det = a * c - b * b;
    // Each check sums over all n points, so only every 997th point is tried. The step shares no
    // factor with 3, so the samples fall in both clusters, and index 0 adds an outlier.
    for (size_t i = 0; i < n; i += 997) {
        double sum = 0;
        for (size_t j = 0; j < n; ++j) {
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            // The exponent is the quadratic form of the inverse covariance written out: inverting
            // a 2x2 matrix swaps a and c, negates b and divides by det.
            sum += std::exp(-0.5 * (c * dx * dx - 2 * b * dx * dy + a * dy * dy) / det);
        }
        // The sum still lacks its normalisation. The density is sum / (2 * pi * sqrt(det) * n), so
        // the quotient here is the estimate over the exact value and should be 1 to within one
        // percent.
        EXPECT_NEAR(d[i] * 2 * M_PI * std::sqrt(det) * double(n) / sum, 1.0, 0.01) << i;
    }
}

TEST(Densitydots, EstimateEqualsSciPysOnScatteredData)
{
    TVN_REQUIRE_PYTHON_MODULES("scipy", "numpy");
    std::vector<double> x(300), y(300);
    uint64_t s = 11;
    auto next = [&] {
        // A linear congruential generator that relies on unsigned arithmetic wrapping modulo 2^64,
        // so every platform gets the same points. The upper 53 bits over 2^53 give a double from 0
        // up to but not including 1.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) / double(1ULL << 53);
    };
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = next() * 4;
        // The added noise keeps the points off a single line; without it the covariance would be
        // singular and the estimate refused.
        y[i] = x[i] * 0.5 + next();
    }
    const std::vector<double> ours = kdeDensity(x, y);
    QJsonArray jx, jy;
    for (size_t i = 0; i < x.size(); ++i) {
        jx << x[i];
        jy << y[i];
    }
    // The points go to the script as JSON on standard input, and SciPy evaluates its estimate at
    // the same points it was built from, as kdeDensity does.
    const auto r =
        tvn::testing::runPython("import json, sys, numpy as np\nfrom scipy.stats import gaussian_kde\n"
                                "d = json.load(sys.stdin)\nxy = np.vstack([d['x'], d['y']])\n"
                                "print(json.dumps(gaussian_kde(xy)(xy).tolist()))\n",
                                {}, QJsonDocument(QJsonObject{{"x", jx}, {"y", jy}}).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray theirs = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Output that does not parse gives an empty array, which stops the test here instead of
    // comparing against zeros.
    ASSERT_EQ(theirs.size(), qsizetype(ours.size()));
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[qsizetype(i)].toDouble(), 1e-12 * std::abs(ours[i]) + 1e-15) << i;
}

TEST(Densitydots, BadRecordsKeepTheDrawingAndBarsGiveTheirRoomBack)
{
    ChartFixture f;
    // Measured before the element exists, because creating it narrows the axes to make room for
    // the colour bar. Hiding the bar later has to bring back exactly this width.
    const double width = f.ax()->position().width();
    auto d = Densitydots::create(f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, {}}, {"X", "Y"});
    EXPECT_LT(f.ax()->position().width(), width);
    const Dict before = d->plotparm();
    // Kept to compare identity: a refused record must leave this very bar in place, not replace it
    // with an equal one.
    const auto bar = d->colorbar();
    // These records name only the entry to change, since setPlotparm leaves the entries not
    // mentioned alone. The bad values lie in different parts of the drawing: the marker, the norm
    // type, an alpha above 1 and the bar's location.
    for (const Dict &bad : {Dict{{"marker", "nope"}}, Dict{{"norm", Dict{{"normtype", "Crooked"}}.toVariant()}},
                            Dict{{"alpha", 2.0}}, Dict{{"location", "inside"}}}) {
        EXPECT_ANY_THROW(d->setPlotparm(bad));
        EXPECT_TRUE(pyEqual(d->plotparm().toVariant(), before.toVariant()));
        EXPECT_EQ(d->colorbar(), bar);
    }
    d->setPlotparm(Dict{{"barvis", false}});
    EXPECT_FALSE(d->colorbar());
    EXPECT_NEAR(f.ax()->position().width(), width, 1e-12);
    d->setPlotparm(Dict{{"barvis", true}});
    EXPECT_TRUE(d->colorbar());
    d->setPlotparm(Dict{{"barvis", false}});
    // Removing must also work when there is no bar to take down, and must still clear the scatter
    // from the axes.
    d->remove();  // with the bar hidden
    EXPECT_TRUE(f.ax()->collections().empty());
}

TEST(Densitydots, FileGroupKeepsPointsColoursAndRecord)
{
    QTemporaryDir dir;
    ChartFixture f;
    auto d = Densitydots::create(f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, std::vector<double>{1, -2, 3, 4, 5}},
                                 {"X", "Y"});
    f.s.addartist("ax0", "sckde0", d);
    // Set after the element was added to the settings, which share it, so the file has to carry
    // the changed alpha and not the one at the time of adding.
    d->setPlotparm(Dict{{"alpha", 0.5}});
    const QString path = dir.filePath("d.tvnfig");
    {
        h5::File file = h5::createPyTablesFile(path);
        Dict tag, info;
        tag.insert("figtype", "Scatteringkde");
        writeFigureGroup(f.s, tag, info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::FrameData saved =
        h5::getFrame(file.root().openGroup("fig").openGroup("ax0").openGroup("sckde0"), "savedata");
    // Column 0 holds x and column 3 the sizes. The fourth column is there because this element was
    // given sizes.
    ASSERT_EQ(saved.cols(), 4u);
    // the sizes in point order, as absolute values
    ASSERT_EQ(saved.data[3].f64.size(), 5u);
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(saved.data[3].f64[i], std::abs((*d->data().size)[i]));
    EXPECT_EQ(std::vector<double>(saved.data[0].f64.begin(), saved.data[0].f64.end()), d->data().x);
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings back(fig);
    EXPECT_TRUE(readFigureGroup(back, file.root().openGroup("fig")).isEmpty());
    const auto loaded = std::dynamic_pointer_cast<Densitydots>(back.getartist("ax0", "sckde0"));
    ASSERT_TRUE(loaded);
    // The points come back in their sorted order with the stored colours, and both are compared
    // exactly.
    EXPECT_EQ(loaded->data().x, d->data().x);
    EXPECT_EQ(*loaded->data().color, *d->data().color);
    // An element with sizes has the scale 1; a load that lost them would come back with 3.
    EXPECT_EQ(loaded->sizescale(), 1);
    EXPECT_EQ(loaded->plotparm().value("alpha").toDouble(), 0.5);
    const ElementPtr copy = loaded->copy(back.axesItem("ax0").ax);
    EXPECT_EQ(copy->name(), "sckde0");
}

TEST(Densitydots, RecordHoldsTheBarAndLimitsAndAppliesThemBack)
{
    QTemporaryDir dir;
    ChartFixture f;
    auto d = Densitydots::create(f.ax(), {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, {}}, {"X", "Y"});
    const Dict rec = d->plotparm();
    EXPECT_EQ(
        rec.keys(),
        (QStringList{"s",        "cmap",         "marker",        "norm",           "alpha",        "ishc",
                     "location", "pad",          "fraction",      "aspect",         "clim",         "legend",
                     "ylabel",   "fontname_yl",  "fontstyle_yl",  "fontweight_yl",  "fontsize_yl",  "fontcolor_yl",
                     "pad_yl",   "blloc",        "barvis",        "length_yt",      "width_yt",     "color_yt",
                     "pad_yt",   "fontname_ytl", "fontstyle_ytl", "fontweight_ytl", "fontsize_ytl", "color_ytl",
                     "ylocator", "ylctvalue",    "yfmt",          "yfmtvalue"}));
    // the entries matplotlib reads off the same scatter and bar
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/densitybar_record.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const Dict theirs = fromJson(QJsonDocument::fromJson(file.readAll()).object()).value<Dict>();
    Dict ours;
    // Only the entries present in the reference file are compared. A key that the record lacks
    // gives an invalid value here and so appears as a difference.
    for (const QString &key : theirs.keys())
        ours.insert(key, rec.value(key));
    EXPECT_EQ(recordDifferences(ours, theirs), QStringList{});

    // read, applied and read again: the same record
    d->setPlotparm(rec);
    EXPECT_TRUE(pyEqual(d->plotparm().toVariant(), rec.toVariant()));

    // edits reach the drawing: limits, the legend text, the bar's label and its ticks
    d->setPlotparm(
        Dict{{"clim", QVariantList{0.2, 0.8}}, {"legend", "dense"}, {"ylabel", "Density"}, {"fontsize_ytl", 14.0}});
    EXPECT_EQ(d->artists().front()->label(), "dense");
    ASSERT_TRUE(d->colorbar());
    EXPECT_EQ(d->colorbar()->ax()->yaxis().label().text(), "Density");
    EXPECT_TRUE(pyEqual(d->plotparm().value("clim"), QVariantList{0.2, 0.8}));
    EXPECT_DOUBLE_EQ(d->plotparm().value("fontsize_ytl").toDouble(), 14.0);
    // a new norm with the limits left alone: the norm decides them
    Dict norm = d->plotparm().dict("norm");
    norm.insert("value", Dict{{"vmax", 0.9}, {"vmin", 0.1}}.toVariant());
    d->setPlotparm(Dict{{"norm", norm.toVariant()}});
    EXPECT_TRUE(pyEqual(d->plotparm().value("clim"), QVariantList{0.1, 0.9}));
    // a hidden bar keeps its entries for when it is shown again
    d->setPlotparm(Dict{{"barvis", false}});
    // No bar exists at this point, so the record cannot be reading the text off the drawing; the
    // entry has to be kept by the element itself and handed to the new bar below.
    EXPECT_EQ(d->plotparm().value("ylabel").toString(), "Density");
    d->setPlotparm(Dict{{"barvis", true}});
    EXPECT_EQ(d->colorbar()->ax()->yaxis().label().text(), "Density");
    // a locator the bar does not know is refused and the drawing stays
    const Dict before = d->plotparm();
    EXPECT_ANY_THROW(d->setPlotparm(Dict{{"ylocator", "NoLocator"}}));
    EXPECT_TRUE(pyEqual(d->plotparm().toVariant(), before.toVariant()));
    // The bar must still be there with its label: a refusal that came after the old bar was taken
    // down would fail here even if the record looked unchanged.
    ASSERT_TRUE(d->colorbar());
    EXPECT_EQ(d->colorbar()->ax()->yaxis().label().text(), "Density");

    // the figure file keeps the new entries
    f.s.addartist("ax0", "sckde0", d);
    const QString path = dir.filePath("d.tvnfig");
    {
        h5::File out = h5::createPyTablesFile(path);
        Dict tag;
        tag.insert("figtype", "Scatteringkde");
        writeFigureGroup(f.s, tag, {}, h5::createPyGroup(out.root(), "fig"));
        out.commit();
    }
    h5::File in = h5::File::openRead(path);
    Chartsettings back(std::make_shared<plot::Figure>());
    EXPECT_TRUE(readFigureGroup(back, in.root().openGroup("fig")).isEmpty());
    // The whole record is compared after all the edits above, so the changed limits, legend text,
    // bar label and tick size have to survive the file as well.
    EXPECT_EQ(recordDifferences(back.getartist("ax0", "sckde0")->plotparm(), d->plotparm()), QStringList{});
}
