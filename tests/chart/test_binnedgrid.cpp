// The binned grid elements against numpy and the plotting library (binnedgrid_oracle.py draws the
// same cases at test time): the two-dimensional histogram and the per-column histograms, their
// first records, binning again on a changed range, count or density; records read back as they
// were applied; bad records refused whole; the figure file as Python reads it; copy, removal and
// undo in the chart window; the catalogue's factories.
#include <cmath>
#include <random>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chartdoc/binnedgrid.h"
#include "chartdoc/columnbins.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

const double kNaN = std::nan("");

// A fixed seed for each column gives the same samples on every run of one build. The standard
// leaves the method of normal_distribution open, so another library may give other numbers. That
// does no harm, because the reference results are worked out from these very samples.
std::vector<double> normals(size_t n, double scale, double shift, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> v(n);
    for (double &x : v)
        x = shift + scale * d(gen);
    return v;
}

// JSON has no NaN or infinity, so both are written as null and the script cannot tell one from the
// other. That is enough here, since neither falls into a bin.
QJsonArray jsonOf(const std::vector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a << (std::isfinite(x) ? QJsonValue(x) : QJsonValue());
    return a;
}

// An empty variant becomes null, which is how a case without a range reaches the script.
QJsonValue jsonOf(const QVariant &v)
{
    return isNone(v) ? QJsonValue() : QJsonValue::fromVariant(v);
}

// The tolerance is relative for large values and absolute for those below one: 5e-9 at 5000, but
// 1e-12 at 0.001. An expected NaN is matched only by a NaN, and a NaN where a number is expected
// fails, since every comparison with it is false. At most five differences are printed, so that a
// wrong grid of 10000 cells stays readable.
void expectClose(const std::vector<double> &ours, const std::vector<double> &theirs, const char *what)
{
    // A failed ASSERT in a helper returns from the helper alone. The calling test goes on with its
    // next check.
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    size_t bad = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
        const double a = ours[i], b = theirs[i];
        const bool same = std::isnan(b) ? std::isnan(a) : std::abs(a - b) <= 1e-12 * std::max(1.0, std::abs(b));
        if (!same && bad++ < 5)
            ADD_FAILURE() << what << "[" << i << "]: " << a << " != " << b;
    }
}

// Axes, bar, limits, the bar's label and ticks as the library lays them out.
void expectLayout(ChartFixture &f, const Binnedmesh &el, const QJsonObject &want)
{
    // The figure is drawn first, so that the positions and ticks read below are those of a
    // finished drawing.
    f.fig->renderImage();
    expectBox(f.ax()->position(), want["axes"], "axes");
    // Asserted because the next lines use the bar without a further check.
    ASSERT_TRUE(el.colorbar());
    expectBox(el.colorbar()->ax()->position(), want["bar"], "bar");
    EXPECT_EQ(el.colorbar()->label(), want["barlabel"].toString());
    // the library lists ticks beyond the bar's ends too; the ones on the bar must agree
    const auto [ours, theirs] = ticksOnBar(*el.colorbar(), *el.mesh(), want["ticks"]);
    expectClose(ours, theirs, "bar ticks");
    const auto [x0, x1] = f.ax()->xlim();
    const auto [y0, y1] = f.ax()->ylim();
    expectClose(
        {x0, x1, y0, y1},
        {numbers(want["xlim"])[0], numbers(want["xlim"])[1], numbers(want["ylim"])[0], numbers(want["ylim"])[1]},
        "limits");
}

// Sends all cases as one JSON object and parses what the script prints. If the script cannot be
// read the result is an empty object, and the size check in the calling test stops it there.
QJsonObject runOracle(const QJsonObject &cases)
{
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/binnedgrid_oracle.py"));
    if (!script.open(QIODevice::ReadOnly))
        return {};
    const auto r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {}, QJsonDocument(cases).toJson());
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Works on its own copy of the record and replaces whole top-level entries. A change to "norm" or
// "cmap" must therefore bring the complete nested record, as nothing is merged inside it.
Dict changed(Dict rec, const Dict &change)
{
    for (auto it = change.begin(); it != change.end(); ++it)
        rec.insert(it.key(), it.value());
    return rec;
}

// The cast gives null if the factory returns another kind of element, so the tests that depend on
// it assert the pointer. The two names become the axis labels.
std::shared_ptr<Binnedgrid> hist2d(plot::Axes *ax, std::vector<double> x, std::vector<double> y)
{
    return std::dynamic_pointer_cast<Binnedgrid>(
        Artistobj::createhist2d({{"x", std::move(x)}, {"y", std::move(y)}}, ax, {"dwell", "depth"}));
}

// Each inner vector becomes a column called "z", and the order of the vectors is the order of the
// columns in the chart.
std::shared_ptr<TvnFrmeHist> columnHist(plot::Axes *ax, const std::vector<std::vector<double>> &z)
{
    Dataelement::Columns cols;
    for (const auto &c : z)
        cols.push_back({"z", c});
    return std::dynamic_pointer_cast<TvnFrmeHist>(Artistobj::createcolumnbinchart(std::move(cols), ax));
}

// Returns a copy, so the values can be kept and compared after the element has changed its mesh.
std::vector<double> meshValues(const Binnedmesh &el)
{
    return el.mesh()->array();
}

}  // namespace

// Runs all cases through the script once, then draws each with the element. Every case compares
// counts and edges; only first drawings also compare the record, colour limits and layout.
TEST(Hist2dElement, BinsAsTheLibraryDoes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    // first drawings from the defaults, then records that bin again (the norm stays the stored one)
    struct Case {
        const char *what;
        std::vector<double> x, y;
        QVariant bins, range;
        bool density;
        // True for a chart drawn from the defaults alone. False means that it is drawn first and
        // then given the bins, range and density of the row, which makes it bin again.
        bool first;
    };
    const std::vector<double> gx = normals(5000, 1, 0, 1), gy = normals(5000, 2, 1, 2);
    // Only x gets the two values; y stays finite. A row is left out of the counts when either of
    // its samples lies outside the bins.
    std::vector<double> withNan = gx;
    withNan[3] = kNaN;
    withNan[10] = INFINITY;
    // Ten standard deviations away from the x samples, so the grid is empty. Density then divides
    // zero by zero and numpy gives NaN in each cell, while plain counts give zeros.
    const QVariantList away{QVariantList{10, 11}, QVariantList{10, 11}};
    // With one single x value there is no width to divide, and numpy widens the range by a half on
    // each side: 2.5 becomes 2 to 3, in 100 bins of 0.01.
    const std::vector<Case> cases = {
        {"defaults", gx, gy, QVariantList{100, 100}, QVariant(), true, true},
        {"one x value", std::vector<double>(300, 2.5), normals(300, 1, 0, 3), QVariantList{100, 100}, QVariant(), true,
         true},
        {"40 by 20 counts over a range", gx, gy, QVariantList{40, 20},
         QVariantList{QVariantList{-1, 2}, QVariantList{-3, 0.5}}, false, false},
        {"one count for both axes", gx, gy, 7, QVariantList{QVariantList{-2, 2}, QVariantList{-2, 2}}, true, false},
        {"a range without data, density", gx, gy, QVariantList{10, 10}, away, true, false},
        {"a range without data, counts", gx, gy, QVariantList{10, 10}, away, false, false},
        // a stored range: NaN and infinity fall outside every bin
        {"NaN and infinity of a stored chart", withNan, gy, QVariantList{30, 30},
         QVariantList{QVariantList{-3, 3}, QVariantList{-3, 3}}, false, false},
    };
    QJsonArray in;
    for (const Case &c : cases)
        in << QJsonObject{{"x", jsonOf(c.x)},
                          {"y", jsonOf(c.y)},
                          {"bins", jsonOf(c.bins)},
                          {"range", jsonOf(c.range)},
                          {"density", c.density}};
    // The script expects both lists, so the one this test does not use is sent empty.
    const QJsonObject out = runOracle(QJsonObject{{"hist2d", in}, {"columns", QJsonArray()}});
    ASSERT_EQ(out["hist2d"].toArray().size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject want = out["hist2d"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        // True for the stored-chart row alone. A first drawing refuses samples that are not
        // finite, so that row is drawn from the clean x and gets its NaN and infinity through a
        // file.
        const bool missing = std::any_of(c.x.begin(), c.x.end(), [](double v) { return !std::isfinite(v); });
        auto el = hist2d(f.ax(), missing ? gx : c.x, c.y);
        ASSERT_TRUE(el);
        if (!c.first) {
            const Dict before = el->plotparm();
            // Only the three binning keys change. The norm in the record is still the one from the
            // first drawing, which the limits below depend on.
            el->setPlotparm(changed(before, {{"bins", c.bins}, {"range", c.range}, {"density", c.density}}));
            if (missing) {
                // the same chart with the samples a file holds
                QTemporaryDir dir;
                h5::File file = h5::createPyTablesFile(dir.filePath("nan.h5"));
                const h5::Group g = h5::createPyGroup(file.root(), "el");
                // Saved after the record was applied, so the group already holds the new bins and
                // range. Then only the x samples are exchanged, and loading bins the damaged
                // samples with that record.
                el->save(g);
                g.removeChild("xdata");
                const plot::SharedValues x = c.x;
                h5::putFrame(g, "xdata", frameOf({&x}, x.size()));
                // Taken off the axes before the loaded element is drawn on the same ones, so that
                // only one mesh and one bar are left.
                el->remove();
                el = std::dynamic_pointer_cast<Binnedgrid>(makeElement("Hist2d"));
                el->load(f.ax(), g);
                // Shows that the NaN really came through the file; otherwise the comparison would
                // only repeat the clean case.
                EXPECT_TRUE(std::isnan(el->xdata()[3]));
            }
            // binned again, coloured by the stored norm
            const auto [lo, hi] = el->mesh()->clim();
            // The limits must equal those of the first record even though the new counts may lie
            // far outside them.
            EXPECT_EQ(*lo, before.dict("norm").dict("value").value("vmin").toDouble());
            EXPECT_EQ(*hi, before.dict("norm").dict("value").value("vmax").toDouble());
        }
        const plot::Hist2dResult &h = el->hist();
        expectClose(h.counts, numbers(want["counts"]), "counts");
        expectClose(h.xedges, numbers(want["xedges"]), "xedges");
        expectClose(h.yedges, numbers(want["yedges"]), "yedges");
        // After binning again the norm no longer follows from the data, so the checks on record,
        // limits and layout below apply to first drawings alone.
        if (!c.first)
            continue;
        const Dict rec = el->plotparm();
        // The default range is written into the record as the first and last edge of each axis, so
        // a later edit starts from real numbers.
        const auto xe = numbers(want["xedges"]), ye = numbers(want["yedges"]);
        EXPECT_TRUE(closeValue(rec.value("range"),
                               QVariantList{QVariantList{xe.front(), xe.back()}, QVariantList{ye.front(), ye.back()}}));
        const std::vector<double> clim = numbers(want["clim"]);
        EXPECT_DOUBLE_EQ(rec.dict("norm").dict("value").value("vmin").toDouble(), clim[0]);
        EXPECT_DOUBLE_EQ(rec.dict("norm").dict("value").value("vmax").toDouble(), clim[1]);
        expectLayout(f, *el, want);
    }
}

// All columns are binned over one common set of edges, and each gives one column of the mesh. The
// comparison runs as for the two-dimensional histogram.
TEST(ColumnHistElement, BinsEveryColumnAsNumpyDoes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    struct Case {
        const char *what;
        std::vector<std::vector<double>> z;
        QVariant bins, range;
        bool density;
        bool first;
    };
    const std::vector<std::vector<double>> three = {normals(400, 1, 0, 4), normals(400, 3, 2, 5),
                                                    normals(400, 0.5, -1, 6)};
    // The second column lies around 5.5 with a spread of 0.1, so the range 0 to 1 holds none of
    // it. Its density is zero divided by zero, a NaN column beside a normal one, and as counts it
    // is all zeros.
    const std::vector<std::vector<double>> apart = {normals(200, 0.1, 0.5, 7), normals(200, 0.1, 5.5, 8)};
    const std::vector<Case> cases = {
        {"three columns", three, 100, QVariant(), true, true},
        {"one column", {normals(500, 1, 0, 9)}, 100, QVariant(), true, true},
        {"equal values", {std::vector<double>(50, 3), std::vector<double>(50, 3)}, 100, QVariant(), true, true},
        {"seven bins of counts", three, 7, QVariantList{-2, 4}, false, false},
        {"a column outside the range, density", apart, 20, QVariantList{0, 1}, true, false},
        {"a column outside the range, counts", apart, 20, QVariantList{0, 1}, false, false},
    };
    QJsonArray in;
    for (const Case &c : cases) {
        QJsonArray z;
        for (const auto &col : c.z)
            z << jsonOf(col);
        in << QJsonObject{{"z", z}, {"bins", jsonOf(c.bins)}, {"range", jsonOf(c.range)}, {"density", c.density}};
    }
    const QJsonObject out = runOracle(QJsonObject{{"hist2d", QJsonArray()}, {"columns", in}});
    ASSERT_EQ(out["columns"].toArray().size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(c.what);
        const QJsonObject want = out["columns"].toArray()[qsizetype(i)].toObject();
        ChartFixture f;
        auto el = columnHist(f.ax(), c.z);
        ASSERT_TRUE(el);
        // Drawn from the defaults first, then binned again by a record in which only these three
        // keys differ.
        if (!c.first)
            el->setPlotparm(changed(el->plotparm(), {{"bins", c.bins}, {"range", c.range}, {"density", c.density}}));
        // In this chart the bins are a single number, as the columns themselves make up the other
        // direction.
        const int bins = c.bins.toInt();
        const std::vector<double> edges = numbers(want["edges"]);
        // the mesh: columns centred on their index, the bins up the value axis
        const plot::QuadMesh &m = *el->mesh();
        // A mesh stores the corners of its cells, one more than the cells in each direction: three
        // columns and 100 bins need 4 by 101 corners. The loops below run to and including the
        // last corner for the same reason.
        ASSERT_EQ(m.vertexCols(), int(c.z.size()) + 1);
        ASSERT_EQ(m.vertexRows(), bins + 1);
        std::vector<double> cx, by;
        // The corners are stored row by row, so the first row gives the column edges. The bin
        // edges are the first corner of each row, found at k times the row length: 0, 4, 8 for
        // three columns.
        for (int k = 0; k <= int(c.z.size()); ++k)
            cx.push_back(m.coordinatesX()[size_t(k)]);
        for (int k = 0; k <= bins; ++k)
            by.push_back(m.coordinatesY()[size_t(k) * m.vertexCols()]);
        expectClose(cx, numbers(want["columnedges"]), "column edges");
        expectClose(by, edges, "bin edges");
        expectClose(meshValues(*el), numbers(want["matrix"]), "matrix");
        if (!c.first)
            continue;
        const Dict rec = el->plotparm();
        // Only the first ten keys are compared, with their order. This kind begins with "range",
        // where the two-dimensional one has it after "norm".
        EXPECT_EQ(rec.keys().mid(0, 10), (QStringList{"range", "bins", "density", "cmap", "alpha", "location", "pad",
                                                      "fraction", "aspect", "norm"}));
        EXPECT_TRUE(closeValue(rec.value("range"), jsonOf(numbers(want["range"])).toVariantList()));
        const std::vector<double> clim = numbers(want["clim"]);
        EXPECT_DOUBLE_EQ(rec.dict("norm").dict("value").value("vmin").toDouble(), clim[0]);
        EXPECT_DOUBLE_EQ(rec.dict("norm").dict("value").value("vmax").toDouble(), clim[1]);
        EXPECT_EQ(f.ax()->xlabel(), "Frame");
        EXPECT_EQ(f.ax()->ylabel(), "hist");
        expectLayout(f, *el, want);
    }
}

// Applies a chain of changes to both kinds of element and checks after each that the record reads
// back unchanged and that the mesh is replaced only when the binning changed.
TEST(BinnedElements, ARecordReadsBackAsAppliedAndOnlyBinningChangesBinAgain)
{
    ChartFixture f(1, 2);
    std::vector<std::shared_ptr<Binnedmesh>> els = {
        hist2d(f.ax("ax0"), normals(2000, 1, 0, 11), normals(2000, 1, 0, 12)),
        columnHist(f.ax("ax1"), {normals(300, 1, 0, 13), normals(300, 2, 0, 14)}),
    };
    for (const auto &el : els) {
        SCOPED_TRACE(el->artisttype().toStdString());
        // Counted while both colour bars are shown, as each bar has axes of its own in the figure.
        // Hiding the bar of one element must lower the number by exactly one.
        const size_t axes = f.fig->axes().size();
        Dict rec = el->plotparm();
        for (const char *k : {"legend", "barvis", "clim", "ylabel", "ylocator", "yfmt", "color_yt", "fontsize_ytl"})
            EXPECT_TRUE(rec.contains(k)) << k;
        EXPECT_EQ(rec.value("ylabel").toString(), "Density");
        // The two kinds take differently shaped bins and ranges, a pair for each axis or single
        // values, so the steps below choose by this.
        const bool grid = el->artisttype() == "Hist2d";
        struct Step {
            const char *what;
            Dict change;
            // Whether the step must give the element a new mesh. Colours, opacity, norm and bar
            // are changed on the mesh that is already there.
            bool rebins;
        };
        const std::vector<Step> steps = {
            {"the same record", {}, false},
            {"another map and opacity",
             {{"cmap", Dict{{"name", "viridis"}, {"lut", 16}}.toVariant()}, {"alpha", 0.4}},
             false},
            {"a log norm with its limits",
             {{"norm",
               Dict{{"normtype", "LogNorm"}, {"value", Dict{{"vmax", 0.3}, {"vmin", 0.01}}.toVariant()}}.toVariant()},
              {"clim", QVariantList{0.01, 0.3}}},
             false},
            {"no bar", {{"barvis", false}}, false},
            {"a bar on the left", {{"barvis", true}, {"location", "left"}, {"pad", 0.1}}, false},
            {"other bins", {{"bins", grid ? QVariant(QVariantList{20, 30}) : QVariant(25)}}, true},
            {"counts", {{"density", false}}, true},
            {"another range",
             {{"range", grid ? QVariant(QVariantList{QVariantList{-1, 1}, QVariantList{-2, 2}})
                             : QVariant(QVariantList{-1, 3})}},
             true},
        };
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            // Holds the old mesh alive through the change, so that it can still be asked
            // afterwards whether it was taken off its axes.
            const auto mesh = el->mesh();
            // The changes add up: each step starts from the record of the one before. The map,
            // opacity and log norm set early on must therefore survive the later binning steps.
            rec = changed(rec, s.change);
            el->setPlotparm(rec);
            EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), rec.toVariant()));
            // Compares the objects and not their values, because a mesh drawn again from the same
            // record would look equal.
            EXPECT_EQ(el->mesh() == mesh, !s.rebins);
            // the old mesh is off the axes, the new one on it
            EXPECT_EQ(mesh->axes() == nullptr, s.rebins);
            EXPECT_EQ(el->mesh()->axes(), el->ax());
            // what is drawn reads back as applied (the bar's own keys only while it is shown)
            const Dict back = el->drawnRecord();
            for (const QString &k : rec.keys())
                if (rec.value("barvis").toBool() ||
                    (!k.contains("_y") && k != "ylabel" && k != "blloc" && k != "ylocator" && k != "ylctvalue" &&
                     k != "yfmt" && k != "yfmtvalue")) {
                    EXPECT_TRUE(closeValue(back.value(k), rec.value(k))) << k.toStdString();
                }
            // The count is taken again after every step, so a bar's axes left behind by a new
            // drawing would show here.
            EXPECT_EQ(f.fig->axes().size(), axes - (rec.value("barvis").toBool() ? 0 : 1));
            EXPECT_EQ(bool(el->colorbar()), rec.value("barvis").toBool());
        }
        // Set by the second and third steps and still in force on the mesh that the last step
        // made.
        EXPECT_DOUBLE_EQ(*el->mesh()->alpha(), 0.4);
        EXPECT_EQ(el->mesh()->cmap()->N(), 16);
        EXPECT_EQ(el->mesh()->norm()->className(), "LogNorm");
    }
}

// Each row spoils one key of a good record. After the refusal the record, the mesh, the bar and
// the drawn values must be the very ones from before.
TEST(BinnedElements, ABadRecordIsRefusedWholeAndChangesNothing)
{
    ChartFixture f(1, 2);
    std::vector<std::shared_ptr<Binnedmesh>> els = {
        hist2d(f.ax("ax0"), normals(500, 1, 0, 21), normals(500, 1, 0, 22)),
        columnHist(f.ax("ax1"), {normals(100, 1, 0, 23), normals(100, 1, 0, 24), normals(100, 1, 0, 25)}),
    };
    struct Bad {
        const char *what;
        QString key;
        QVariant grid, columns;  // the value for each kind; invalid: the key is left out
    };
    // An invalid variant tells the loop to remove the key. It differs from the null pointer in the
    // "no range" row, which is a valid variant and puts the key in with no value.
    const QVariant drop;
    // The large grid asks for 100000 x 100000 = 10 billion cells; for the columns it is 2 million
    // bins in each of three. Both must be turned down by their size, before such a mesh is built.
    const std::vector<Bad> bad = {
        {"no bins", "bins", 0, 0},
        {"negative bins", "bins", QVariantList{10, -3}, -3},
        {"bins of one axis", "bins", QVariantList{10}, QVariantList{10}},
        {"bins that are not whole", "bins", 2.5, 2.5},
        {"bins as text", "bins", "many", "many"},
        {"too many cells", "bins", QVariantList{100000, 100000}, 2000000},
        {"bins missing", "bins", drop, drop},
        {"a reversed range", "range", QVariantList{QVariantList{1, 0}, QVariantList{0, 1}}, QVariantList{1, 0}},
        {"an infinite range", "range", QVariantList{QVariantList{0, INFINITY}, QVariantList{0, 1}},
         QVariantList{0, INFINITY}},
        {"a range of one axis", "range", QVariantList{QVariantList{0, 1}}, QVariantList{0}},
        {"no range", "range", QVariant::fromValue(nullptr), QVariant::fromValue(nullptr)},
        {"density as text", "density", "yes", "yes"},
        {"density missing", "density", drop, drop},
        {"an unknown norm", "norm", Dict{{"normtype", "Bogus"}, {"value", Dict().toVariant()}}.toVariant(),
         Dict{{"normtype", "Bogus"}, {"value", Dict().toVariant()}}.toVariant()},
        {"a map of no colours", "cmap", Dict{{"name", "jet"}, {"lut", 0}}.toVariant(),
         Dict{{"name", "jet"}, {"lut", 0}}.toVariant()},
        {"an unknown map", "cmap", Dict{{"name", "nomap"}, {"lut", 8}}.toVariant(),
         Dict{{"name", "nomap"}, {"lut", 8}}.toVariant()},
        {"opacity above one", "alpha", 2, 2},
        {"a bar nowhere", "location", "middle", "middle"},
        {"barvis missing", "barvis", drop, drop},
    };
    for (const auto &el : els) {
        SCOPED_TRACE(el->artisttype().toStdString());
        const Dict good = el->plotparm();
        // Kept as pointers, so that an element which took its drawing down and built an equal one
        // would still fail.
        const auto mesh = el->mesh();
        const auto bar = el->colorbar();
        const std::vector<double> shown = meshValues(*el);
        const bool grid = el->artisttype() == "Hist2d";
        for (const Bad &b : bad) {
            SCOPED_TRACE(b.what);
            Dict rec = good;
            const QVariant &v = grid ? b.grid : b.columns;
            if (v.isValid())
                rec.insert(b.key, v);
            else
                rec.remove(b.key);
            // Any exception will do, as the faults range from missing keys to wrong types and
            // values out of range.
            EXPECT_ANY_THROW(el->setPlotparm(rec));
            EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
            EXPECT_EQ(el->mesh(), mesh);
            EXPECT_EQ(el->colorbar(), bar);
            // The same pointer could still belong to a bar already taken off the figure, so this
            // is asked separately.
            EXPECT_FALSE(bar->removed());
            EXPECT_EQ(meshValues(*el), shown);
        }
    }
}

// Data that cannot be binned must raise ValueError and leave nothing on the axes. Missing cells
// and empty samples are then shown to be allowed where they have a meaning.
TEST(BinnedElements, FirstDrawingsRefuseDataTheyCannotBin)
{
    ChartFixture f;
    // The number of things on the axes before any attempt. It is compared after each one, so a
    // half-finished drawing left behind by an early row is noticed at that row.
    const size_t before = f.ax()->children().size();
    struct Bad {
        const char *what;
        std::function<void()> call;
    };
    // Each call is wrapped in a function, so that it runs inside the check for the exception and
    // not while the table is being built.
    const std::vector<Bad> refused = {
        {"x and y of unequal length",
         [&] {
             Artistobj::createhist2d({{"x", {1, 2, 3}}, {"y", {1, 2}}}, f.ax(), {});
         }},
        {"a NaN in x",
         [&] {
             Artistobj::createhist2d({{"x", {1, kNaN}}, {"y", {1, 2}}}, f.ax(), {});
         }},
        {"an infinite y",
         [&] {
             Artistobj::createhist2d({{"x", {1, 2}}, {"y", {1, INFINITY}}}, f.ax(), {});
         }},
        {"a histogram without y",
         [&] {
             Artistobj::createhist2d({{"x", {1, 2}}}, f.ax(), {});
         }},
        {"columns of unequal length",
         [&] {
             Artistobj::createcolumnbinchart({{"z", {1, 2}}, {"z", {1}}}, f.ax());
         }},
        {"no rows",
         [&] {
             Artistobj::createcolumnbinchart({{"z", std::vector<double>{}}}, f.ax());
         }},
        {"no columns",
         [&] {
             Artistobj::createcolumnbinchart({{"y", {1, 2}}}, f.ax());
         }},
    };
    for (const Bad &b : refused) {
        EXPECT_THROW(b.call(), ValueError) << b.what;
        EXPECT_EQ(f.ax()->children().size(), before) << b.what;
    }
    // a missing cell (the padding of a shorter column) takes no part in the range or the counts
    {
        // Axes of its own, because this chart is really drawn and would change what stands on the
        // shared ones.
        ChartFixture g;
        auto gap = std::dynamic_pointer_cast<TvnFrmeHist>(
            Artistobj::createcolumnbinchart({{"z", {1, 2}}, {"z", {1, kNaN}}}, g.ax()));
        ASSERT_TRUE(gap);
        // The smallest and largest of the values present, 1, 2 and 1. Had the NaN taken part, the
        // limits could not be these.
        EXPECT_EQ(gap->plotparm().value("range").toList(), (QVariantList{1.0, 2.0}));
    }
    // empty columns bin over 0..1 into zeros, as numpy does
    auto empty = std::dynamic_pointer_cast<Binnedgrid>(Artistobj::create(
        "Hist2d", {{{"x", std::vector<double>{}}, {"y", std::vector<double>{}}}, f.ax(), {}, {}, {}, {}}));
    ASSERT_TRUE(empty);
    // Made through the general factory without names, this element gets the catalogue's default
    // name and the labels X and Y, while the histogram's own factory starts at "histmesh0".
    EXPECT_EQ(empty->name(), "histmesh1");
    EXPECT_EQ(empty->xname(), "X");
    EXPECT_EQ(empty->yname(), "Y");
    EXPECT_EQ(empty->hist().xedges.front(), 0);
    EXPECT_EQ(empty->hist().xedges.back(), 1);
}

// Covers what the factories settle besides the drawing: names, axis labels, the order of the
// record's keys and the sharing of the sample columns.
TEST(BinnedElements, FactoriesNameLabelAndShareTheColumns)
{
    ChartFixture f(1, 2);
    // The shared type matters here: the address checks below hold only if the factory takes over
    // this storage without copying the values.
    const plot::SharedValues x = normals(1000, 1, 0, 31), y = normals(1000, 1, 0, 32);
    auto grid = std::dynamic_pointer_cast<Binnedgrid>(
        Artistobj::createhist2d({{"x", x}, {"y", y}}, f.ax("ax0"), {"dwell", "depth"}));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->name(), "histmesh0");
    EXPECT_EQ(grid->artisttype(), "Hist2d");
    EXPECT_EQ(f.ax("ax0")->xlabel(), "dwell");
    EXPECT_EQ(f.ax("ax0")->ylabel(), "depth");
    EXPECT_EQ(grid->mesh()->label(), "histmesh0");
    // the sheet's values themselves, not a copy
    EXPECT_EQ(grid->xdata().data(), x.data());
    EXPECT_EQ(grid->ydata().data(), y.data());
    EXPECT_EQ(grid->plotparm().keys().mid(0, 10), (QStringList{"bins", "density", "cmap", "alpha", "location", "pad",
                                                               "fraction", "aspect", "norm", "range"}));
    // The default is one number for each axis. A record may also give a single number for both, as
    // other tests here do.
    EXPECT_TRUE(pyEqual(grid->plotparm().value("bins"), QVariantList{100, 100}));
    EXPECT_EQ(grid->plotparm().dict("norm").dict("value").keys(), (QStringList{"vmax", "vmin"}));

    // A name passed in replaces the default, which the next check relies on.
    auto cols = std::dynamic_pointer_cast<TvnFrmeHist>(
        Artistobj::createcolumnbinchart({{"z", x}, {"z", y}}, f.ax("ax1"), "frames"));
    ASSERT_TRUE(cols);
    EXPECT_EQ(cols->name(), "frames");
    EXPECT_EQ(cols->zdata()[1]->data(), y.data());
    // Elements made by the catalogue hold no data yet. The name is already set, and these are the
    // defaults a loaded group or a plain create starts from.
    EXPECT_EQ(Artistobj::get("histmesh").make()->name(), "qm1");
    EXPECT_EQ(Artistobj::get("Hist2d").make()->name(), "histmesh1");
}

// Writes both kinds into one figure file, looks at it from Python where that is possible, and
// reads it back into a new figure.
TEST(BinnedElements, FigureFileRoundTripReadableByPandas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("binned.tvnfig");
    ChartFixture f(1, 2);
    auto grid = hist2d(f.ax("ax0"), normals(800, 1, 0, 41), normals(800, 1, 0, 42));
    auto cols = columnHist(f.ax("ax1"), {normals(120, 1, 0, 43), normals(120, 1, 0, 44), normals(120, 1, 0, 45)});
    // Both records are moved away from their defaults first, so a reader that ignored the stored
    // record would give a visibly different chart.
    grid->setPlotparm(changed(grid->plotparm(), {{"bins", QVariantList{40, 20}}, {"density", false}, {"alpha", 0.5}}));
    cols->setPlotparm(changed(cols->plotparm(), {{"bins", 12}, {"barvis", false}}));
    // The figure writer works from the settings, so the elements must be registered there. Axes
    // and name together make the group path used below, such as /fig/ax0/histmesh0.
    f.s.addartist("ax0", grid->name(), grid);
    f.s.addartist("ax1", cols->name(), cols);
    {
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(f.s, Dict{{"figtype", "Hist2d"}}, Dict{{"itemname", "fig"}},
                         h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    // Only the look from Python depends on these modules. The reading back further down runs in
    // any case.
    if (tvn::testing::hasPythonModules({"tables", "pandas"})) {
        // Reports for each element its type, the order of the keys in its information, its bins,
        // and the shape of each frame as pandas reads it.
        const QString script = R"(
import json, sys
import pandas as pd, tables
out = {}
with tables.open_file(sys.argv[1]) as f:
    for path in ("/fig/ax0/histmesh0", "/fig/ax1/qm1"):
        g = f.get_node(path)
        info = g._v_attrs["artistinfo"]
        frames = {k: list(pd.read_hdf(sys.argv[1], path + "/" + k).shape) for k in g._v_groups}
        out[path] = {"type": g._v_attrs["artisttype"], "keys": list(info.keys()), "name": info["name"],
                     "longnames": list(info.get("longnames", ())), "bins": info["plotparm"]["bins"],
                     "frames": frames}
print(json.dumps(out))
)";
        const auto r = tvn::testing::runPython(script, {path});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
        const QJsonObject g = out["/fig/ax0/histmesh0"].toObject(), c = out["/fig/ax1/qm1"].toObject();
        EXPECT_EQ(g["type"].toString(), "Hist2d");
        // The key order is part of the check. "longnames" belongs to the two-dimensional kind
        // only, and the column kind below is stored without it.
        EXPECT_EQ(g["keys"].toArray(), (QJsonArray{"objtype", "name", "longnames", "plotparm", "axobname"}));
        EXPECT_EQ(g["longnames"].toArray(), (QJsonArray{"dwell", "depth"}));
        EXPECT_EQ(g["bins"].toArray(), (QJsonArray{40, 20}));
        // Two frames of 800 rows and one column for the grid. The column chart has a single
        // "zdata" frame instead, whose three columns of 120 rows are its data columns.
        EXPECT_EQ(g["frames"].toObject(), (QJsonObject{{"xdata", QJsonArray{800, 1}}, {"ydata", QJsonArray{800, 1}}}));
        EXPECT_EQ(c["type"].toString(), "histmesh");
        EXPECT_EQ(c["keys"].toArray(), (QJsonArray{"objtype", "name", "plotparm", "axobname"}));
        EXPECT_EQ(c["bins"].toInt(), 12);
        EXPECT_EQ(c["frames"].toObject(), (QJsonObject{{"zdata", QJsonArray{120, 3}}}));
    }
    // A figure without any axes, so all that is found in it afterwards came from the file.
    auto fig = std::make_shared<plot::Figure>(QSizeF(8, 4), 100);
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    // The reader reports its problems as a list and not by an exception, so the list has to be
    // checked: an element that failed to load would appear there.
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    for (const auto &[axes, source] : {std::pair<QString, std::shared_ptr<Binnedmesh>>{"ax0", grid},
                                       std::pair<QString, std::shared_ptr<Binnedmesh>>{"ax1", cols}}) {
        SCOPED_TRACE(axes.toStdString());
        auto el = std::dynamic_pointer_cast<Binnedmesh>(back.getartist(axes, source->name()));
        ASSERT_TRUE(el);
        EXPECT_EQ(el->artisttype(), source->artisttype());
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), source->plotparm().toVariant()));
        EXPECT_EQ(meshValues(*el), meshValues(*source));
        // The column chart was saved with its bar hidden, so this also shows that loading does not
        // bring the bar back.
        EXPECT_EQ(bool(el->colorbar()), bool(source->colorbar()));
        EXPECT_EQ(el->mesh()->alpha(), source->mesh()->alpha());
    }
    auto g = std::dynamic_pointer_cast<Binnedgrid>(back.getartist("ax0", "histmesh0"));
    EXPECT_EQ(g->xname(), "dwell");
    // The samples come back exactly, which is why the counts binned from them can be compared
    // without a tolerance.
    EXPECT_EQ(g->xdata(), grid->xdata());
    EXPECT_EQ(g->hist().counts, grid->hist().counts);
}

// Three groups, each with one fault, are written by hand and must make load throw instead of
// drawing a partial chart.
TEST(BinnedElements, DamagedGroupsAndRecordsAreRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.h5");
    ChartFixture f(1, 2);
    auto grid = hist2d(f.ax("ax0"), normals(300, 1, 0, 51), normals(300, 1, 0, 52));
    auto cols = columnHist(f.ax("ax1"), {normals(50, 1, 0, 53), normals(50, 1, 0, 54)});
    {
        h5::File file = h5::createPyTablesFile(path);
        // no y samples; x and y of different lengths; a zdata without columns
        const h5::Group noY = h5::createPyGroup(file.root(), "noY");
        // Saved whole first and then robbed of one child, so the missing samples are the only
        // fault in the group.
        grid->save(noY);
        noY.removeChild("ydata");
        const h5::Group uneven = h5::createPyGroup(file.root(), "uneven");
        grid->save(uneven);
        uneven.removeChild("ydata");
        // One sample fewer than x, 299 against 300. The frame itself is well formed, and the fault
        // shows only when the two lengths are compared.
        const plot::SharedValues shorter(grid->ydata().begin(), grid->ydata().end() - 1);
        h5::putFrame(uneven, "ydata", frameOf({&shorter}, shorter.size()));
        // a stored record whose binning cannot be drawn: refused, not drawn with the defaults (the
        // figure reader then keeps the group as stored)
        const h5::Group badBins = h5::createPyGroup(file.root(), "badBins");
        Dict rec = cols->plotparm();
        // The element refuses this value, so it cannot be set and then saved. The group's
        // attributes are therefore written one by one, with everything but the bins as a normal
        // save has it.
        rec.insert("bins", -4);
        h5::putFrame(badBins, "zdata", frameOf(cols->zdata(), 50));
        h5::writeAttribute(badBins.id(), "artisttype", h5::PyValue("histmesh"));
        h5::PyDictItems info;
        info.emplace_back(h5::PyValue("objtype"), h5::PyValue("histmesh"));
        info.emplace_back(h5::PyValue("name"), h5::PyValue("qm1"));
        info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(rec.toVariant()));
        info.emplace_back(h5::PyValue("axobname"), h5::PyValue("ax1"));
        h5::writeAttribute(badBins.id(), "artistinfo", h5::PyValue::dict(std::move(info)));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    // The kind selects the element to make, and the second name is the group it has to refuse.
    for (const auto &[kind, name] : {std::pair{"Hist2d", "noY"}, {"Hist2d", "uneven"}, {"histmesh", "badBins"}}) {
        // New axes for each group, so that a load which fails halfway cannot disturb the next one.
        ChartFixture back;
        ElementPtr el = makeElement(kind);
        EXPECT_ANY_THROW(el->load(back.ax(), file.root().openGroup(name))) << name;
    }
}

// Takes both kinds through copy, paste, delete and undo in a real window, and ends with an edited
// record that is undone.
TEST(BinnedElements, CopyPasteRemoveAndUndoInTheChartWindow)
{
    Fig2DCore w(nullptr, {24, 12});
    w.buildgridspec(1, 2, true);
    auto grid = hist2d(w.settings().axesItem("ax0").ax, normals(1000, 1, 0, 61), normals(1000, 1, 0, 62));
    auto cols = columnHist(w.settings().axesItem("ax0").ax, {normals(100, 1, 0, 63), normals(100, 1, 0, 64)});
    w.addartist("ax0", grid->name(), grid);
    w.addartist("ax0", cols->name(), cols);
    // The single number 25 stands for both axes. The edit comes before the copying, so a pasted
    // element has to bring along more than the defaults.
    grid->setPlotparm(
        changed(grid->plotparm(), {{"bins", 25}, {"cmap", Dict{{"name", "magma"}, {"lut", 32}}.toVariant()}}));
    plot::Figure &fig = *w.settings().fig;
    for (const std::shared_ptr<Binnedmesh> &source :
         {std::shared_ptr<Binnedmesh>(grid), std::shared_ptr<Binnedmesh>(cols)}) {
        SCOPED_TRACE(source->artisttype().toStdString());
        // Counted anew for each kind. A pasted element adds one more set of axes, which belongs to
        // its colour bar.
        const size_t axes = fig.axes().size();
        w.copyartist("ax0", source->name());
        const QString name = w.pasteartist("ax1");
        // The copy keeps its source's name, so the axes it stands on tell the two apart in the
        // calls below.
        ASSERT_EQ(name, source->name());
        auto copy = std::dynamic_pointer_cast<Binnedmesh>(w.settings().getartist("ax1", name));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->ax(), w.settings().axesItem("ax1").ax);
        EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), source->plotparm().toVariant()));
        EXPECT_EQ(meshValues(*copy), meshValues(*source));
        EXPECT_EQ(copy->data().front().values.data(), source->data().front().values.data());  // shared, not copied
        EXPECT_EQ(fig.axes().size(), axes + 1);                                               // the copy's bar

        // removal takes the mesh and its bar off; undo puts both back as they were
        ASSERT_TRUE(w.deleteartist("ax1", name));
        EXPECT_EQ(fig.axes().size(), axes);
        // The element outlives its removal, as the test still holds it; what must end is the link
        // between its mesh and the axes.
        EXPECT_EQ(copy->mesh()->axes(), nullptr);
        w.undoStack().undo();
        EXPECT_EQ(fig.axes().size(), axes + 1);
        // Undo puts back the same object and does not build a new one, so pointers held elsewhere
        // stay good.
        EXPECT_EQ(w.settings().getartist("ax1", name), copy);
        EXPECT_EQ(copy->mesh()->axes(), copy->ax());
        EXPECT_EQ(meshValues(*copy), meshValues(*source));
        EXPECT_EQ(copy->mesh()->cmap()->name(), source->mesh()->cmap()->name());
        // Deleted once more, so that the second kind starts with "ax1" empty and the axes count as
        // it was.
        ASSERT_TRUE(w.deleteartist("ax1", name));
    }
    // an edited record is one undo step that binning undo puts back
    const Dict before = cols->plotparm();
    // The values are copied before the edit, because binning replaces the mesh they come from.
    const std::vector<double> shown = meshValues(*cols);
    ASSERT_TRUE(w.applyElementRecord("ax0", cols->name(), changed(before, {{"bins", 9}})));
    // Nine bins in each of the two columns make 18 cells, which proves that the edit took effect
    // before it is undone.
    EXPECT_EQ(meshValues(*cols).size(), 9u * 2u);
    w.undoStack().undo();
    EXPECT_TRUE(pyEqual(cols->plotparm().toVariant(), before.toVariant()));
    // Undo applies the old record, and binning the same samples with it gives exactly the old
    // values, so no tolerance is needed.
    EXPECT_EQ(meshValues(*cols), shown);
    w.closewithoutconfirm = true;
}
