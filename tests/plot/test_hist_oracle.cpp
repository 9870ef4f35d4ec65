// Histogram bins and counts against Debian's numpy (every bin rule, ranges, weights, NaN, ties) and
// hist() against its matplotlib: counts, edges, the patches drawn and the autoscaled limits for the
// histogram types, stacking, cumulative sums, density, orientation, rwidth and align. One
// interpreter run per table.
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/hist.h"

using namespace tvn::plot;

namespace {

// The tests build sample sets with a small seeded generator, describe each call as JSON, send the
// whole table to Python in one run and compare the replies with histogram() or Axes::hist() by
// index. A case numpy refuses comes back as an error record, and the C++ call must then throw as
// well. The refusals test needs no interpreter and states its expectations directly. This state is
// shared by all the sample builders, so adding or moving a draw changes the data of everything
// drawn after it.
std::uint64_t g_state = 12345;
// Advances the state by one multiply-and-add step, wrapping modulo 2^64 as unsigned arithmetic
// does, and turns the upper 53 bits into a double. The added 0.5 keeps the result above zero, so
// the logarithms taken of it below stay finite.
double uniform()
{
    g_state = g_state * 6364136223846793005ULL + 1442695040888963407ULL;
    return (double(g_state >> 11) + 0.5) / double(1ULL << 53);
}

// Dwell-time-like samples: a normal current level, a skewed (exponential) dwell, integer counts
// with many ties, and a set with NaN holes.
std::vector<double> normal(std::size_t n, double mu, double sigma)
{
    std::vector<double> v(n);
    // Box-Muller: one draw gives the radius and a second the angle. C++ leaves open which of the
    // two is drawn first, so values may differ between compilers; that does no harm, because the
    // same array goes to both sides.
    for (double &x : v)
        x = mu + sigma * std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
    return v;
}

// Inverts the exponential distribution function: a draw u becomes -tau * ln(u), so u = 0.5 with
// tau = 0.3 gives about 0.208.
std::vector<double> exponential(std::size_t n, double tau)
{
    std::vector<double> v(n);
    for (double &x : v)
        x = -tau * std::log(uniform());
    return v;
}

// Scales a draw by hi and rounds down, so 0.5 with hi = 12 gives 6. With few distinct values, many
// samples tie and some sit exactly on a bin edge.
std::vector<double> integers(std::size_t n, int hi)
{
    std::vector<double> v(n);
    for (double &x : v)
        x = std::floor(uniform() * hi);
    return v;
}

// JSON has no number for NaN, so it travels as the string "nan", which Python's float() reads
// back.
QJsonArray toJson(const std::vector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a.append(std::isnan(x) ? QJsonValue(QStringLiteral("nan")) : QJsonValue(x));
    return a;
}

// Reverse of toJson: a string element becomes NaN. A value that is missing or not an array gives
// an empty vector, which then fails the size check in expectNear if numbers were due.
std::vector<double> fromJson(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isString() ? std::nan("") : x.toDouble());
    return out;
}

// A failed run is only recorded here, since a fatal assertion cannot be used in a function that
// returns a value. Output that does not parse yields an empty array, so callers must check the
// size before they index the result.
QJsonValue runOracle(const QString &code, const QJsonArray &cases)
{
    const auto r = tvn::testing::runPython(code, {}, QJsonDocument(cases).toJson());
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).array();
}

// The JSON type selects the kind of bins, as it does for numpy: "fd" is a rule, [0, 1, 3] a list
// of edges and 10 a count.
Bins binsOf(const QJsonValue &b)
{
    if (b.isString())
        return Bins::ofRule(b.toString());
    if (b.isArray())
        return Bins::ofEdges(fromJson(b));
    return Bins::ofCount(b.toInt());
}

// A null or absent range gives an empty Range, which leaves the limits to the data; [90, 105]
// gives the pair (90, 105).
Range rangeOf(const QJsonValue &r)
{
    if (!r.isArray())
        return {};
    return std::pair{r.toArray()[0].toDouble(), r.toArray()[1].toDouble()};
}

// The tolerance is relative for references above 1 in size and absolute below: with rel = 1e-9, a
// reference of 400 allows 4e-7, while 0.01 allows 1e-9. A rel of 0 asks for equality. A size
// mismatch ends only this helper, and the calling test goes on.
void expectNear(const std::vector<double> &ours, const std::vector<double> &theirs, double rel, const QString &what)
{
    ASSERT_EQ(ours.size(), theirs.size()) << what.toStdString();
    for (std::size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], rel * std::max(1.0, std::fabs(theirs[i])))
            << what.toStdString() << " [" << i << "]";
}

// Each case has its own try block, so a refusal yields an error record in its place and the
// replies stay aligned with the cases sent.
const char *kNumpyScript = R"PY(
import json, sys, warnings
import numpy as np
warnings.simplefilter("ignore")
out = []
for c in json.load(sys.stdin):
    a = np.array([float(v) for v in c["data"]])
    w = np.array(c["weights"]) if c.get("weights") is not None else None
    rng = tuple(c["range"]) if c.get("range") is not None else None
    try:
        n, e = np.histogram(a, bins=c["bins"], range=rng, weights=w, density=c.get("density", False))
        out.append({"n": n.astype(float).tolist(), "edges": e.tolist()})
    except Exception as ex:
        out.append({"error": type(ex).__name__})
print(json.dumps(out))
)PY";

}  // namespace

TEST(HistogramOracle, BinRulesAndCountsMatchNumpy)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    const std::vector<double> level = normal(2000, 100, 8);
    const std::vector<double> dwell = exponential(1500, 0.3);
    const std::vector<double> counts = integers(800, 12);
    std::vector<double> holes = normal(300, 0, 1);
    // Every 17th value from index 0 on becomes NaN, 18 of the 300. This set is used only with a
    // range, since limits cannot be taken from data that holds NaN.
    for (std::size_t i = 0; i < holes.size(); i += 17)
        holes[i] = std::nan("");
    const std::vector<double> tiny = {1.5, 1.5, 1.5};
    const std::vector<double> small = normal(40, 5, 2);
    // Sized to the longest sample set, so a shorter one can use the leading part. The weights lie
    // between 0.5 and 1.5.
    std::vector<double> weights(level.size());
    for (std::size_t i = 0; i < weights.size(); ++i)
        weights[i] = 0.5 + uniform();

    // Holds a pointer to its samples, so the vectors above must outlive the table. The two flags
    // come last so that most rows can leave them out.
    struct Case {
        const std::vector<double> *data;
        QJsonValue bins;
        QJsonValue range;
        bool weighted = false;
        bool density = false;
    };
    // A null value becomes None in Python and an empty Range in rangeOf, so both sides derive the
    // limits from the data.
    const QJsonValue none;
    std::vector<Case> cases;
    for (const std::vector<double> *d : {&level, &dwell, &counts, &small})
        for (const QString &rule : binRuleNames())
            cases.push_back({d, rule, none});
    for (const QString &rule : binRuleNames()) {
        cases.push_back({&level, rule, QJsonArray{90, 105}});  // rules see only the values in range
        cases.push_back({&holes, rule, QJsonArray{-2, 2}});    // NaN left out by the range
        cases.push_back({&tiny, rule, none});                  // one distinct value
    }
    cases.push_back({&level, 10, none});
    cases.push_back({&level, 1, none});
    cases.push_back({&level, 37, QJsonArray{80, 120}});
    cases.push_back({&level, 20, none, true});
    cases.push_back({&level, 20, none, true, true});
    cases.push_back({&dwell, 25, none, false, true});
    cases.push_back({&counts, 12, none});                             // integer ties on the edges
    // Bins are half open except the last one, which includes its right edge. So [1, 1) stays
    // empty, the ones fall into [1, 3), and 11 is counted in [7, 11].
    cases.push_back({&counts, QJsonArray{0, 1, 1, 3, 7, 11}, none});  // a zero-width bin
    cases.push_back({&dwell, QJsonArray{0, 0.1, 0.2, 0.5, 1, 5}, none, true});
    // Equal values span nothing, so the limits are widened by 0.5 on each side: the edges are 1,
    // 1.25, 1.5, 1.75 and 2, and all three samples land in the third bin.
    cases.push_back({&tiny, 4, none});

    QJsonArray in;
    for (const Case &c : cases) {
        QJsonObject o{{"data", toJson(*c.data)}, {"bins", c.bins}, {"range", c.range}, {"density", c.density}};
        // numpy wants one weight per sample, so the weights are cut to the length of the data; the
        // 1500 dwell samples take the first 1500.
        if (c.weighted)
            o.insert("weights", toJson(std::vector<double>(weights.begin(), weights.begin() + long(c.data->size()))));
        in.append(o);
    }
    const QJsonArray expected = runOracle(kNumpyScript, in).toArray();
    // Must be fatal, because the loop below indexes the replies by case number.
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // The bins are wrapped in an array for the label because a QJsonDocument is built from an
        // array or an object, not from a bare number or string.
        const QString what =
            QStringLiteral("case %1 bins=%2")
                .arg(i)
                .arg(QString::fromUtf8(QJsonDocument(QJsonArray{c.bins}).toJson(QJsonDocument::Compact)));
        const QJsonObject e = expected[qsizetype(i)].toObject();
        if (e.contains("error")) {
            // Only the fact that something is thrown is compared here; the refusals test pins down
            // the exception types.
            EXPECT_ANY_THROW(histogram(*c.data, binsOf(c.bins), rangeOf(c.range))) << what.toStdString();
            continue;
        }
        const Histogram h = histogram(*c.data, binsOf(c.bins), rangeOf(c.range),
                                      c.weighted ? Values(weights).first(c.data->size()) : Values{}, c.density);
        expectNear(h.edges, fromJson(e["edges"]), 1e-12, what + " edges");
        // Plain counts are whole numbers and must match exactly. Weighted sums and densities
        // depend on the order of additions and divisions, so they get a small tolerance.
        expectNear(h.counts, fromJson(e["n"]), c.weighted || c.density ? 1e-9 : 0, what + " counts");
    }
}

TEST(HistogramOracle, RefusalsMatchNumpy)
{
    const std::vector<double> x = {1, 2, 3};
    const std::vector<double> w = {1, 1, 1};
    // The calls up to the infinite range each spoil one argument: an unknown rule, no bins, edges
    // that go down, a reversed range and an endless one.
    EXPECT_THROW(histogram(x, Bins::ofRule("knuth")), tvn::ValueError);
    EXPECT_THROW(histogram(x, Bins::ofCount(0)), tvn::ValueError);
    EXPECT_THROW(histogram(x, Bins::ofEdges({0, 2, 1})), tvn::ValueError);
    EXPECT_THROW(histogram(x, Bins::ofCount(5), std::pair{3.0, 1.0}), tvn::ValueError);
    EXPECT_THROW(histogram(x, Bins::ofCount(5), std::pair{0.0, INFINITY}), tvn::ValueError);
    // The rule and the weights are each fine alone. Combining them is refused with a TypeError, as
    // in numpy, whose rules for choosing a width do not support weights.
    EXPECT_THROW(histogram(x, Bins::ofRule("fd"), {}, w), tvn::TypeError);
    // Without a range the limits would have to come from the data, and a NaN among them leaves no
    // finite limits.
    const std::vector<double> withNan = {1, std::nan(""), 3};
    EXPECT_THROW(histogram(withNan, Bins::ofCount(5)), tvn::ValueError);
    // an empty set bins over [0, 1]
    const Histogram empty = histogram(std::vector<double>{}, Bins::ofCount(2));
    EXPECT_EQ(empty.edges, (std::vector<double>{0, 0.5, 1}));
    EXPECT_EQ(empty.counts, (std::vector<double>{0, 0}));
}

namespace {

// A single data set is passed bare, and its results are wrapped again, so the reply has one row of
// counts and one shape group per set in either case. Bars are reported as x, y, width and height,
// outlines as the points of their polygon.
const char *kHistScript = R"PY(
import json, sys, warnings
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.container import BarContainer
warnings.simplefilter("ignore")
out = []
for c in json.load(sys.stdin):
    fig, ax = plt.subplots()
    data = [np.array([float(v) for v in d]) for d in c["data"]]
    kw = dict(c["kw"])
    if "range" in kw: kw["range"] = tuple(kw["range"])
    if "weights" in kw: kw["weights"] = [np.array(w) for w in kw["weights"]]
    x = data[0] if len(data) == 1 else data
    if len(data) == 1 and "weights" in kw: kw["weights"] = kw["weights"][0]
    n, bins, patches = ax.hist(x, **kw)
    n = np.atleast_2d(n)
    groups = [patches] if len(data) == 1 else list(patches)
    shapes = []
    for g in groups:
        if isinstance(g, BarContainer):
            shapes.append([[p.get_x(), p.get_y(), p.get_width(), p.get_height()] for p in g])
        else:
            poly = g[0] if isinstance(g, list) else g
            shapes.append(poly.get_xy().tolist())
    out.append({"n": n.tolist(), "bins": list(bins), "shapes": shapes,
                "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim())})
    plt.close(fig)
print(json.dumps(out, default=float))
)PY";

}  // namespace

TEST(HistogramOracle, HistTypesStackingCumulativeAndLimitsMatchMatplotlib)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "matplotlib");
    // Reseeding here makes the samples independent of whether the tests above ran first, for
    // example under a test filter.
    g_state = 777;
    const std::vector<std::vector<double>> one = {normal(500, 0, 1)};
    const std::vector<std::vector<double>> two = {normal(400, 0, 1), normal(300, 1.5, 0.7)};
    const std::vector<std::vector<double>> three = {exponential(200, 1), exponential(150, 2), normal(100, 3, 1)};
    // One list of weights per data set, one weight per sample, cycling through seven values from
    // 0.25 to about 1.107.
    const QJsonArray w2 = [&] {
        QJsonArray a;
        for (const auto &d : two) {
            QJsonArray w;
            for (std::size_t i = 0; i < d.size(); ++i)
                w.append(0.25 + double(i % 7) / 7.0);
            a.append(w);
        }
        return a;
    }();
    // The keywords use matplotlib's names and serve twice: Python passes them straight to hist(),
    // while the loop below copies them into HistOptions one by one. A new keyword needs a line
    // there too, or the C++ side would run without it.
    struct Case {
        const std::vector<std::vector<double>> *data;
        QJsonObject kw;
    };
    const std::vector<Case> cases = {
        {&one, {}},
        {&one, {{"bins", "auto"}, {"histtype", "step"}}},
        {&one, {{"bins", 15}, {"histtype", "stepfilled"}, {"orientation", "horizontal"}}},
        {&one, {{"bins", 12}, {"density", true}, {"cumulative", true}}},
        {&one, {{"bins", 12}, {"cumulative", -1}}},
        {&one, {{"bins", 12}, {"density", true}, {"cumulative", -1}, {"histtype", "step"}}},
        {&one, {{"bins", "fd"}, {"rwidth", 0.5}, {"align", "left"}}},
        {&one, {{"bins", 8}, {"align", "right"}, {"histtype", "step"}, {"range", QJsonArray{-1, 1}}}},
        {&one, {{"bins", 10}, {"bottom", 5}}},
        {&one, {{"bins", 10}, {"log", true}}},
        {&two, {{"bins", 10}}},
        {&two, {{"bins", "sturges"}, {"stacked", true}}},
        {&two, {{"bins", 10}, {"histtype", "barstacked"}, {"density", true}}},
        {&two, {{"bins", 10}, {"histtype", "step"}, {"stacked", true}}},
        {&two, {{"bins", 10}, {"histtype", "stepfilled"}, {"stacked", true}, {"orientation", "horizontal"}}},
        {&two, {{"bins", 9}, {"weights", w2}, {"density", true}}},
        {&two, {{"bins", QJsonArray{-3, -1, 0, 0.5, 1, 4}}, {"histtype", "step"}}},
        {&three, {{"bins", "doane"}, {"rwidth", 0.9}}},
        {&three, {{"bins", 20}, {"histtype", "barstacked"}, {"cumulative", true}, {"orientation", "horizontal"}}},
    };
    QJsonArray in;
    for (const Case &c : cases) {
        QJsonArray data;
        for (const auto &d : *c.data)
            data.append(toJson(d));
        in.append(QJsonObject{{"data", data}, {"kw", c.kw}});
    }
    const QJsonArray expected = runOracle(kHistScript, in).toArray();
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (std::size_t ci = 0; ci < cases.size(); ++ci) {
        const Case &c = cases[ci];
        const QString what = QStringLiteral("case %1 %2")
                                 .arg(ci)
                                 .arg(QString::fromUtf8(QJsonDocument(c.kw).toJson(QJsonDocument::Compact)));
        FigurePtr fig = figure(QSizeF(6.4, 4.8), 100);
        Axes *ax = fig->addSubplot(1, 1, 1);
        HistOptions o;
        // Copied only when given, as are rwidth and bottom, so the defaults of HistOptions are
        // tested too.
        if (c.kw.contains("bins"))
            o.bins = binsOf(c.kw["bins"]);
        o.range = rangeOf(c.kw["range"]);
        o.density = c.kw["density"].toBool();
        // toInt() on a JSON boolean returns 0, so true needs its own branch to become 1. The
        // reverse sum -1 passes through, and an absent key gives 0.
        o.cumulative = c.kw["cumulative"].isBool() ? int(c.kw["cumulative"].toBool()) : c.kw["cumulative"].toInt();
        o.histtype = c.kw["histtype"].toString("bar");
        o.orientation = c.kw["orientation"].toString("vertical");
        o.align = c.kw["align"].toString("mid");
        o.stacked = c.kw["stacked"].toBool();
        o.log = c.kw["log"].toBool();
        if (c.kw.contains("rwidth"))
            o.rwidth = c.kw["rwidth"].toDouble();
        if (c.kw.contains("bottom"))
            o.bottom = c.kw["bottom"].toDouble();
        // Filled completely before Values are made from its elements, and alive until after the
        // call, so the options stay usable even if Values only refers to the numbers.
        std::vector<std::vector<double>> weights;
        for (const QJsonValue &w : c.kw["weights"].toArray())
            weights.push_back(fromJson(w));
        for (const auto &w : weights)
            o.weights.push_back(w);
        std::vector<Values> data(c.data->begin(), c.data->end());
        const HistResult r = ax->hist(data, o);
        const QJsonObject e = expected[qsizetype(ci)].toObject();
        expectNear(r.bins, fromJson(e["bins"]), 1e-12, what + " bins");
        ASSERT_EQ(r.n.size(), std::size_t(e["n"].toArray().size())) << what.toStdString();
        for (std::size_t i = 0; i < r.n.size(); ++i)
            expectNear(r.n[i], fromJson(e["n"].toArray()[qsizetype(i)]), 1e-9, what + " n");
        const QJsonArray shapes = e["shapes"].toArray();
        // Both "bar" and "barstacked" give rectangles; the two step types give one polygon per
        // data set.
        if (o.histtype.startsWith("bar")) {
            ASSERT_EQ(r.bars.size(), std::size_t(shapes.size())) << what.toStdString();
            for (std::size_t i = 0; i < r.bars.size(); ++i) {
                std::vector<double> ours, theirs;
                // Each bar adds four numbers, so a missing bar shows as a size mismatch. An index
                // in a failure message splits by four: [9] is the y of bar 2, counting from 0.
                for (const auto &p : r.bars[i]->patches())
                    ours.insert(ours.end(), {p->x(), p->y(), p->width(), p->height()});
                for (const QJsonValue &p : shapes[qsizetype(i)].toArray())
                    for (const QJsonValue &v : p.toArray())
                        theirs.push_back(v.toDouble());
                expectNear(ours, theirs, 1e-9, what + " bars");
            }
        } else {
            ASSERT_EQ(r.polygons.size(), std::size_t(shapes.size())) << what.toStdString();
            for (std::size_t i = 0; i < r.polygons.size(); ++i) {
                std::vector<double> ours, theirs;
                // Points are compared in drawing order, so the outline must also start at the same
                // corner and run the same way round.
                for (const QPointF &p : r.polygons[i]->xy())
                    ours.insert(ours.end(), {p.x(), p.y()});
                for (const QJsonValue &p : shapes[qsizetype(i)].toArray())
                    for (const QJsonValue &v : p.toArray())
                        theirs.push_back(v.toDouble());
                expectNear(ours, theirs, 1e-9, what + " outline");
            }
        }
        // The limits are read after drawing, so they reflect the autoscaling over the patches,
        // including the baseline set by bottom.
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        expectNear({x0, x1}, fromJson(e["xlim"]), 1e-9, what + " xlim");
        expectNear({y0, y1}, fromJson(e["ylim"]), 1e-9, what + " ylim");
    }
}
