// Distribution artists against Debian's matplotlib and SciPy on the same data: box statistics
// for each whisker rule, kernel densities, the outlines and lines of box plots and violins, pie
// wedge angles and label places, and event rows.
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/figure.h"
#include "plot/rcparams.h"
#include "plot/stats.h"

using namespace tvn::plot;

namespace {

// Feeds the input bytes to the script's standard input and parses what it prints as one JSON
// object. A failed run is reported without stopping the test, and output that does not parse gives
// an empty object, so the later comparisons fail on sizes instead of crashing.
QJsonObject runScript(const char *code, const QByteArray &input = {})
{
    const auto r = tvn::testing::runPython(code, {}, input);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// A missing key arrives here as an undefined value and gives an empty vector. An element that is
// not a number becomes 0.
std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.toDouble());
    return out;
}

// The tolerance is relative for references above 1 in size and absolute below that: with tol 1e-12
// a reference of 50 allows 5e-11, while 0.02 allows 1e-12. A tol of 0 demands equal values.
void expectNumbers(const std::vector<double> &got, const QJsonValue &ref, double tol, const std::string &what)
{
    const std::vector<double> want = numbers(ref);
    // The loop indexes both vectors, so the sizes have to agree first. This assertion leaves only
    // this helper; the calling test carries on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol * std::max(1.0, std::abs(want[i]))) << what << " [" << i << "]";
}

// Interleaves the coordinates in the order that column_stack followed by ravel gives on the Python
// side: x {1, 2} and y {5, 6} become 1, 5, 2, 6. y must be at least as long as x.
std::vector<double> xyOf(const std::vector<double> &x, const std::vector<double> &y)
{
    std::vector<double> out;
    for (std::size_t i = 0; i < x.size(); ++i)
        out.insert(out.end(), {x[i], y[i]});
    return out;
}

// Data sets: a skewed sample with far outliers, a short one, five values, and one without spread.
std::vector<std::vector<double>> dataSets()
{
    std::vector<std::vector<double>> d(4);
    // The seed is fixed because the tests and reference() call dataSets() separately and must get
    // the same values.
    uint64_t s = 5;
    auto uniform = [&] {
        // Unsigned overflow is intended: the state wraps modulo 2^64.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top 53 bits, as many as a double holds. The added half keeps the result above
        // 0, where the logarithm below would be infinite.
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    for (int i = 0; i < 300; ++i) {
        // The Box-Muller transform turns two uniform draws into one normal value.
        const double g = std::sqrt(-2 * std::log(uniform())) * std::cos(2 * M_PI * uniform());
        // The exponential makes the sample skewed, with a median near 10. The extra 25 goes to i =
        // 0, 97, 194 and 291, which plants four values far out in the upper tail.
        d[0].push_back(std::exp(0.4 * g) * 10 + (i % 97 == 0 ? 25 : 0));
    }
    // Whole numbers from -5 up to 14, so 51 values must contain many ties, and the odd count puts
    // the median on a sample value.
    for (int i = 0; i < 51; ++i)
        d[1].push_back(std::floor(uniform() * 20) - 5);
    // Unsorted and with a repeated 2. The quartiles are 2 and 3.5, so the 1.5 rule allows -0.25 to
    // 5.75: the whiskers end at 2 and 3.5, and -1 and 8 are fliers.
    d[2] = {3.5, -1, 2, 8, 2};
    // Both quartiles are 4, so the interquartile range is 0 and 9 is a flier. With autorange the
    // whiskers span the whole data instead, from 4 to 9, and no flier is left.
    d[3] = {4, 4, 4, 4, 4, 4, 9};
    return d;
}

// Writes each set as its length followed by its values, so d[2] becomes 5, 3.5, -1, 2, 8, 2. Raw
// bytes carry the doubles over without rounding through text, which the tight tolerances depend
// on.
QByteArray packed(const std::vector<std::vector<double>> &d)
{
    QByteArray b;
    for (const auto &v : d) {
        // The length is stored as a double so that the script can read the whole stream as one
        // float array and split it afterwards.
        const double n = double(v.size());
        b += QByteArray(reinterpret_cast<const char *>(&n), sizeof n);
        b += QByteArray(reinterpret_cast<const char *>(v.data()), qsizetype(v.size() * sizeof(double)));
    }
    return b;
}

// Computes the references for all tests but the bootstrap one and prints them as a single JSON
// object. The tests look results up by the names used here, so a renamed key or a changed option
// has to be changed on both sides. Values must be finite: Python would write a bare NaN, which
// Qt's JSON parser rejects, and every reference would be lost. The Agg backend lets it draw
// without a display.
const char *kScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib import cbook
from scipy import stats
raw = np.frombuffer(sys.stdin.buffer.read(), float)
d, i = [], 0
while i < len(raw):
    n = int(raw[i]); d.append(raw[i + 1:i + 1 + n]); i += 1 + n
out = {}
keys = ["mean", "med", "q1", "q3", "iqr", "cilo", "cihi", "whislo", "whishi"]
box = {}
for name, k, kw in [("d0 1.5", 0, {}), ("d0 3", 0, {"whis": 3.0}), ("d0 pct", 0, {"whis": (5, 95)}),
                    ("d1", 1, {}), ("d2", 2, {}), ("d3", 3, {}), ("d3 autorange", 3, {"autorange": True})]:
    st = cbook.boxplot_stats(d[k], **kw)[0]
    box[name] = {"n": [float(st[key]) for key in keys], "fliers": list(map(float, st["fliers"]))}
out["box"] = box
pts = np.linspace(0, 50, 41)
kde = {}
for bw in ["scott", "silverman", 0.3]:
    g = stats.gaussian_kde(d[0], bw_method=bw)
    kde[str(bw)] = {"factor": float(g.factor), "cov": float(g.covariance[0, 0]), "vals": g(pts).tolist()}
out["kde"] = kde
# box plot artists
for name, kw in [("boxes", dict(notch=True, showmeans=True, patch_artist=True)),
                 ("boxes horizontal", dict(vert=False, meanline=True, showmeans=True, whis=(10, 90)))]:
    fig, ax = plt.subplots()
    r = ax.boxplot([d[0], d[1], d[2]], **kw)
    # closed paths carry one more vertex, for the closing code
    o = {"box0": (r["boxes"][0].get_path().vertices[:-1].ravel().tolist() if kw.get("patch_artist")
                  else np.column_stack(r["boxes"][0].get_data()).ravel().tolist())}
    for part in ["medians", "whiskers", "caps", "fliers", "means"]:
        o[part] = [np.column_stack(l.get_data()).ravel().tolist() for l in r[part]]
    o["xlim"] = list(ax.get_xlim()); o["ylim"] = list(ax.get_ylim())
    axis = ax.xaxis if kw.get("vert", True) else ax.yaxis
    o["ticks"] = list(map(float, axis.get_ticklocs()))
    fig.canvas.draw()
    o["labels"] = [t.get_text() for t in axis.get_ticklabels()]
    out[name] = o
    plt.close(fig)
# violins
fig, ax = plt.subplots()
r = ax.violinplot([d[0], d[2]], showmeans=True, showmedians=True, quantiles=[[0.1, 0.9], [0.5]])
v = {"body0": r["bodies"][0].get_paths()[0].vertices[:-1].ravel().tolist(),
     "body1": r["bodies"][1].get_paths()[0].vertices[:-1].ravel().tolist(),
     "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()),
     "body color": list(map(float, r["bodies"][0].get_facecolor()[0]))}
for part in ["cmeans", "cmins", "cmaxes", "cbars", "cmedians", "cquantiles"]:
    v[part] = np.concatenate(r[part].get_segments()).ravel().tolist()
out["violin"] = v
plt.close(fig)
# pies
pies = {}
for name, kw in [("plain", dict(labels=["a", "b", "c", "d"])),
                 ("options", dict(labels=["a", "b", "c", "d"], explode=[0, 0.1, 0, 0.2], autopct="%1.1f%%",
                                  startangle=90, counterclock=False, labeldistance=1.2, pctdistance=0.5,
                                  radius=1.3, rotatelabels=True))]:
    fig, ax = plt.subplots()
    res = ax.pie([3, 1, 2.2, 0.7], **kw)
    p = {"wedges": [[w.theta1, w.theta2, *w.center, w.r] for w in res[0]],
         "texts": [[t.get_text(), *map(float, t.get_position()), t.get_ha(), t.get_va(), float(t.get_rotation())]
                   for t in res[1]],
         "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()), "aspect": float(ax.get_aspect()),
         "colors": [list(map(float, w.get_facecolor())) for w in res[0]]}
    if len(res) > 2:
        p["autotexts"] = [[t.get_text(), *map(float, t.get_position())] for t in res[2]]
    pies[name] = p
    plt.close(fig)
out["pie"] = pies
# event rows
fig, ax = plt.subplots()
ev = ax.eventplot([[1, 2, 5], [0.5, 3], [4]], lineoffsets=2, linelengths=[1, 0.5, 2], colors=["C0", "r", "k"])
out["events"] = {"segs": [np.concatenate(c.get_segments()).ravel().tolist() for c in ev],
                 "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()),
                 "colors": [list(map(float, matplotlib.colors.to_rgba_array(c.get_color())[0])) for c in ev]}
plt.close(fig)
print(json.dumps(out))
)PY";

// The script runs once, on the first call, and later tests share the stored result. If that run
// fails, the empty object is kept too: the script's error text shows in the first test only, and
// the others fail in their comparisons. Callers check for the Python modules before they come
// here.
const QJsonObject &reference()
{
    static const QJsonObject ref = runScript(kScript, packed(dataSets()));
    return ref;
}

// The order must match the keys list in the script, since the values are compared by position.
std::vector<double> boxNumbers(const BoxStats &s)
{
    return {s.mean, s.med, s.q1, s.q3, s.iqr, s.cilo, s.cihi, s.whislo, s.whishi};
}

}  // namespace

TEST(StatsOracle, BoxStatisticsForEachWhiskerRule)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    const auto d = dataSets();
    const QJsonObject box = reference()["box"].toObject();
    // The name is the key of the reference entry, and set is an index into dataSets().
    struct Case {
        const char *name;
        int set;
        Whis whis;
        bool autorange;
    };
    // A Whis holds a factor of the interquartile range and, optionally, a pair of percentiles. The
    // row with {5, 95} has to match whis=(5, 95) in the script, so the 1.5 beside the pair must
    // have no effect. An empty Whis must equal matplotlib's default of 1.5.
    const Case cases[] = {
        {"d0 1.5", 0, {}, false},     {"d0 3", 0, {3.0, {}}, false}, {"d0 pct", 0, {1.5, {{5, 95}}}, false},
        {"d1", 1, {}, false},         {"d2", 2, {}, false},          {"d3", 3, {}, false},
        {"d3 autorange", 3, {}, true}};
    for (const Case &c : cases) {
        const BoxStats s = boxplotStats(d[std::size_t(c.set)], c.whis, c.autorange);
        const QJsonObject r = box[c.name].toObject();
        expectNumbers(boxNumbers(s), r["n"], 1e-13, c.name);
        // Fliers are input values passed through unchanged, so they must match exactly, and in the
        // same order.
        expectNumbers(s.fliers, r["fliers"], 0, std::string(c.name) + " fliers");
    }
    // NaN values are left out rather than spoiling every number
    std::vector<double> withNan = d[2];
    // The NaN goes in the middle, giving 3.5, -1, NaN, 2, 8, 2, and the result must equal the
    // reference for the set without it.
    withNan.insert(withNan.begin() + 2, std::nan(""));
    expectNumbers(boxNumbers(boxplotStats(withNan)), box["d2"].toObject()["n"], 1e-13, "d2 with NaN");
    // Empty input is not an error: it gives NaN statistics.
    EXPECT_TRUE(std::isnan(boxplotStats(std::vector<double>{}).med));
}

TEST(StatsOracle, KernelDensityEqualsScipys)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    const auto d = dataSets();
    const QJsonObject kde = reference()["kde"].toObject();
    // The same 41 points as linspace(0, 50, 41) in the script, 1.25 apart.
    std::vector<double> pts;
    for (int i = 0; i <= 40; ++i)
        pts.push_back(50.0 * i / 40);
    // The first string is the key of the reference; the other two members choose the bandwidth, by
    // rule name or as a number. The key "0.3" is what Python's str(0.3) yields.
    for (const auto &[name, bw, factor] :
         {std::tuple<const char *, QString, std::optional<double>>{"scott", "scott", {}},
          {"silverman", "silverman", {}},
          {"0.3", "", 0.3}}) {
        const GaussianKde k(d[0], bw, factor);
        const QJsonObject r = kde[name].toObject();
        // Scott's rule gives n^(-1/5) in one dimension, about 0.3196 for these 300 values;
        // Silverman's gives about 0.3385.
        EXPECT_NEAR(k.factor(), r["factor"].toDouble(), 1e-15) << name;
        // The covariance is the sample variance scaled by the squared factor, so its tolerance is
        // taken relative to its size.
        EXPECT_NEAR(k.covariance(), r["cov"].toDouble(), 1e-12 * r["cov"].toDouble()) << name;
        expectNumbers(k.evaluate(pts), r["vals"], 1e-12, name);
    }
    // A single value has no sample variance, and two equal ones have a variance of zero that
    // cannot be inverted. Both must be refused, as must an unknown rule name.
    EXPECT_THROW(GaussianKde(std::vector<double>{1.0}), tvn::ValueError);
    EXPECT_THROW(GaussianKde(std::vector<double>{2.0, 2.0}), tvn::ValueError);
    EXPECT_THROW(GaussianKde(d[0], "wide"), tvn::ValueError);
}

TEST(StatsOracle, BoxPlotArtistsAndAxes)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    // Settings reached through rc() outlive a test, so they are reset lest an earlier change alter
    // styles or limits.
    rc().resetToDefaults();
    const auto d = dataSets();
    const std::vector<Values> sets = {d[0], d[1], d[2]};
    // Two option sets cover the two forms of a box: a notched, filled patch standing upright, and
    // a plain line lying on its side. The options must mirror the script's keyword arguments.
    for (const char *name : {"boxes", "boxes horizontal"}) {
        const QJsonObject r = reference()[name].toObject();
        const bool horizontal = std::string(name) == "boxes horizontal";
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        BoxplotOptions o;
        if (horizontal) {
            o.vert = false;
            o.meanline = true;
            o.showmeans = true;
            // The percentile pair sets the whiskers here, matching whis=(10, 90).
            o.whis = {1.5, {{10, 90}}};
        } else {
            o.notch = true;
            o.showmeans = true;
            o.patchArtist = true;
        }
        const BoxplotResult b = ax->boxplot(sets, o);
        // Without patchArtist a box is a Line2D, with it a Polygon. The casts check that the
        // option picked the right type before any points are read.
        if (horizontal) {
            auto l = std::dynamic_pointer_cast<Line2D>(b.boxes[0]);
            ASSERT_TRUE(l);
            expectNumbers(xyOf(l->xdata().toVector(), l->ydata().toVector()), r["box0"], 1e-12,
                          std::string(name) + " box");
        } else {
            auto p = std::dynamic_pointer_cast<Polygon>(b.boxes[0]);
            ASSERT_TRUE(p);
            std::vector<double> xy;
            // The polygon's points come without a repeated closing vertex, so the script cuts the
            // last vertex off its path as well.
            for (const QPointF &q : p->xy())
                xy.insert(xy.end(), {q.x(), q.y()});
            expectNumbers(xy, r["box0"], 1e-12, std::string(name) + " box");
        }
        // Pairs the script's key with the matching member; pointers avoid copying the vectors.
        // Three data sets give three medians but six whiskers and six caps, so the order within a
        // list matters too.
        const std::pair<const char *, const std::vector<std::shared_ptr<Line2D>> *> parts[] = {
            {"medians", &b.medians},
            {"whiskers", &b.whiskers},
            {"caps", &b.caps},
            {"fliers", &b.fliers},
            {"means", &b.means}};
        for (const auto &[part, lines] : parts) {
            const QJsonArray want = r[part].toArray();
            ASSERT_EQ(qsizetype(lines->size()), want.size()) << name << " " << part;
            for (std::size_t i = 0; i < lines->size(); ++i)
                expectNumbers(xyOf((*lines)[i]->xdata().toVector(), (*lines)[i]->ydata().toVector()),
                              want[qsizetype(i)], 1e-12, std::string(name) + " " + part + " " + std::to_string(i));
        }
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        expectNumbers({x0, x1}, r["xlim"], 1e-9, std::string(name) + " xlim");
        expectNumbers({y0, y1}, r["ylim"], 1e-9, std::string(name) + " ylim");
        // The boxes are spread along x when upright and along y when horizontal, so the ticks and
        // labels come from that axis. Ticks sit at the whole positions 1, 2 and 3 and must match
        // exactly.
        expectNumbers(horizontal ? ax->yticks() : ax->xticks(), r["ticks"], 0, std::string(name) + " ticks");
        const auto labels = (horizontal ? ax->yaxis() : ax->xaxis()).tickLabels();
        ASSERT_EQ(qsizetype(labels.size()), r["labels"].toArray().size());
        for (std::size_t i = 0; i < labels.size(); ++i)
            EXPECT_EQ(labels[i]->text(), r["labels"][qsizetype(i)].toString());
    }
}

TEST(StatsOracle, ViolinBodiesAndLines)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    rc().resetToDefaults();
    const auto d = dataSets();
    const QJsonObject r = reference()["violin"].toObject();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    ViolinOptions o;
    o.showmeans = o.showmedians = true;
    // One list of quantiles for each body: two for the first and one for the second, so cquantiles
    // holds three lines.
    o.quantiles = {{0.1, 0.9}, {0.5}};
    const ViolinResult v = ax->violinplot({d[0], d[2]}, o);
    for (int i = 0; i < 2; ++i) {
        std::vector<double> xy;
        // Only the first path of a body is compared, and the script drops its closing vertex to
        // match.
        for (const QPointF &p : v.bodies[std::size_t(i)]->paths()[0])
            xy.insert(xy.end(), {p.x(), p.y()});
        expectNumbers(xy, r[QStringLiteral("body%1").arg(i)], 1e-12, "body " + std::to_string(i));
    }
    // The alpha is part of the comparison, so the body's transparency is checked along with its
    // colour.
    const Rgba fc = v.bodies[0]->facecolors()[0];
    expectNumbers({fc.r, fc.g, fc.b, fc.a}, r["body color"], 1e-12, "body colour");
    // cmins, cmaxes and cbars are expected although no option here asks for them, so the extremes
    // must be drawn by default.
    for (const auto &[name, lc] : {std::pair{"cmeans", v.cmeans},
                                   {"cmins", v.cmins},
                                   {"cmaxes", v.cmaxes},
                                   {"cbars", v.cbars},
                                   {"cmedians", v.cmedians},
                                   {"cquantiles", v.cquantiles}}) {
        ASSERT_TRUE(lc) << name;
        std::vector<double> xy;
        // The segments are flattened into one list in drawing order, as concatenate does in the
        // script.
        for (const auto &s : lc->segments())
            for (const QPointF &p : s)
                xy.insert(xy.end(), {p.x(), p.y()});
        expectNumbers(xy, r[name], 1e-12, name);
    }
    const auto [x0, x1] = ax->xlim();
    const auto [y0, y1] = ax->ylim();
    expectNumbers({x0, x1, y0, y1}, QJsonArray{r["xlim"][0], r["xlim"][1], r["ylim"][0], r["ylim"][1]}, 1e-9, "view");
}

TEST(StatsOracle, PieWedgesLabelsAndView)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    rc().resetToDefaults();
    for (const char *name : {"plain", "options"}) {
        const QJsonObject r = reference()["pie"].toObject()[name].toObject();
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        PieOptions o;
        o.labels = {"a", "b", "c", "d"};
        // The second case moves nearly every option off its default. Starting at 90 degrees and
        // going clockwise, the first wedge covers 3 / 6.9 of the circle, or 156.52 degrees, and so
        // runs from -66.52 to 90.
        if (std::string(name) == "options") {
            o.explode = {0, 0.1, 0, 0.2};
            o.autopct = "%1.1f%%";
            o.startangle = 90;
            o.counterclock = false;
            // Both distances are fractions of the radius: labels lie 1.2 * 1.3 = 1.56 from the
            // wedge's centre and percentages 0.5 * 1.3 = 0.65.
            o.labeldistance = 1.2;
            o.pctdistance = 0.5;
            o.radius = 1.3;
            o.rotatelabels = true;
        }
        const PieResult p = ax->pie({3, 1, 2.2, 0.7}, o);
        ASSERT_EQ(qsizetype(p.wedges.size()), r["wedges"].toArray().size());
        for (std::size_t i = 0; i < p.wedges.size(); ++i) {
            const auto &w = *p.wedges[i];
            // An exploded wedge keeps its angles and radius but has its centre moved outwards, so
            // the centre is part of the comparison.
            expectNumbers({w.theta1(), w.theta2(), w.center().x(), w.center().y(), w.r()}, r["wedges"][qsizetype(i)],
                          1e-12, std::string(name) + " wedge " + std::to_string(i));
            const Rgba c = w.facecolor();
            expectNumbers({c.r, c.g, c.b, c.a}, r["colors"][qsizetype(i)], 1e-12, "wedge colour");
            // The entry holds the text, x, y, horizontal and vertical alignment, and rotation, in
            // that order.
            const QJsonArray t = r["texts"][qsizetype(i)].toArray();
            EXPECT_EQ(p.texts[i]->text(), t[0].toString());
            expectNumbers({p.texts[i]->position().x(), p.texts[i]->position().y()}, QJsonArray{t[1], t[2]}, 1e-12,
                          std::string(name) + " label " + std::to_string(i));
            EXPECT_EQ(p.texts[i]->ha(), t[3].toString());
            EXPECT_EQ(p.texts[i]->va(), t[4].toString());
            EXPECT_NEAR(p.texts[i]->rotation(), t[5].toDouble(), 1e-9);
            // Percentage texts exist only when autopct is set, so the plain case skips this part.
            if (!p.autotexts.empty()) {
                const QJsonArray a = r["autotexts"][qsizetype(i)].toArray();
                EXPECT_EQ(p.autotexts[i]->text(), a[0].toString());
                expectNumbers({p.autotexts[i]->position().x(), p.autotexts[i]->position().y()}, QJsonArray{a[1], a[2]},
                              1e-12, std::string(name) + " percentage " + std::to_string(i));
            }
        }
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        expectNumbers({x0, x1, y0, y1}, QJsonArray{r["xlim"][0], r["xlim"][1], r["ylim"][0], r["ylim"][1]}, 1e-12,
                      std::string(name) + " view");
        // A pie hides the frame of its axes.
        EXPECT_FALSE(ax->frameOn());
    }
    // bad sizes change nothing
    Figure fig;
    // All the rejected calls share these axes, so the check for no children at the end catches an
    // artist added by any of them before it threw.
    Axes *ax = fig.addSubplot(1, 1, 1);
    EXPECT_THROW(ax->pie({1, -1}), tvn::ValueError);
    EXPECT_THROW(ax->pie({0, 0}), tvn::ValueError);
    // Without normalising, sizes are taken as fractions of the circle, and 0.7 + 0.6 = 1.3 is more
    // than a full one.
    PieOptions unnormalised;
    unnormalised.normalize = false;
    EXPECT_THROW(ax->pie({0.7, 0.6}, unnormalised), tvn::ValueError);
    PieOptions labels;
    // The number of labels must equal the number of sizes.
    labels.labels = {"one"};
    EXPECT_THROW(ax->pie({1, 2}, labels), tvn::ValueError);
    EXPECT_TRUE(ax->children().empty());
}

TEST(StatsOracle, EventRows)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "scipy");
    rc().resetToDefaults();
    const QJsonObject r = reference()["events"].toObject();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    EventplotOptions o;
    // A single offset serves all three rows, while the lengths and colours are given one per row.
    // The first row's lines therefore run from 2.5 down to 1.5.
    o.lineoffsets = {2};
    o.linelengths = {1, 0.5, 2};
    o.colors = {"C0", "r", "k"};
    const auto ev = ax->eventplot({{1, 2, 5}, {0.5, 3}, {4}}, o);
    ASSERT_EQ(ev.size(), 3u);
    for (std::size_t i = 0; i < ev.size(); ++i) {
        std::vector<double> xy;
        for (const auto &s : ev[i]->segments())
            for (const QPointF &p : s)
                xy.insert(xy.end(), {p.x(), p.y()});
        expectNumbers(xy, r["segs"][qsizetype(i)], 1e-12, "row " + std::to_string(i));
        // Event rows are made of lines, whose colour is the edge colour.
        const Rgba c = ev[i]->edgecolors()[0];
        expectNumbers({c.r, c.g, c.b, c.a}, r["colors"][qsizetype(i)], 1e-12, "colour");
    }
    const auto [x0, x1] = ax->xlim();
    const auto [y0, y1] = ax->ylim();
    expectNumbers({x0, x1, y0, y1}, QJsonArray{r["xlim"][0], r["xlim"][1], r["ylim"][0], r["ylim"][1]}, 1e-12, "view");
    // a moved row keeps its positions
    ev[1]->setLineoffset(7);
    ev[1]->setLinelength(2);
    // The second event of this row lies at 3. With offset 7 and length 2 the line goes from 7 + 1
    // = 8 to 7 - 1 = 6, upper end first.
    EXPECT_EQ(ev[1]->segments()[1][0], QPointF(3, 8));
    EXPECT_EQ(ev[1]->segments()[1][1], QPointF(3, 6));
    EventplotOptions bad;
    // Two lengths for three rows are neither one for all nor one for each, so the call must throw.
    bad.linelengths = {1, 2};
    EXPECT_THROW(ax->eventplot({{1}, {2}, {3}}, bad), tvn::ValueError);
}

namespace {

// Reads the same byte layout as the main script. numpy's global generator is seeded before each
// figure and the three boxes then draw from it in turn, so a box's notch depends on the draws made
// for the boxes before it. The keys join seed and resample count, as in "0 500".
const char *kBootstrapScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
raw = np.frombuffer(sys.stdin.buffer.read(), float)
d, i = [], 0
while i < len(raw):
    n = int(raw[i]); d.append(raw[i + 1:i + 1 + n]); i += 1 + n
out = {}
for seed, n in [(0, 500), (7, 2000)]:
    np.random.seed(seed)
    fig, ax = plt.subplots()
    b = ax.boxplot(d[:3], notch=True, bootstrap=n)
    out["%d %d" % (seed, n)] = [np.column_stack(l.get_data()).ravel().tolist() for l in b["boxes"]]
    plt.close(fig)
print(json.dumps(out))
)PY";

}  // namespace

// Bootstrap notches: with the generator seeded as numpy's, the notches are the reference's to the
// last digit; an odd and an even number of values, a few values, several boxes drawing in order.
TEST(StatsOracle, BootstrapNotchesEqualTheReferences)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const auto d = dataSets();
    const QJsonObject ref = runScript(kBootstrapScript, packed({d[0], d[1], d[2]}));
    const std::vector<Values> sets = {d[0], d[1], d[2]};
    // Each pair is a seed and a number of resamples; what rebuilds the script's key from them.
    for (const auto &[seed, n] : {std::pair{0u, 500}, std::pair{7u, 2000}}) {
        const std::string what = std::to_string(seed) + " " + std::to_string(n);
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        BoxplotOptions o;
        o.notch = true;
        o.bootstrap = n;
        o.bootstrapSeed = seed;
        const BoxplotResult b = ax->boxplot(sets, o);
        const QJsonArray want = ref[QString::fromStdString(what)].toArray();
        ASSERT_EQ(qsizetype(b.boxes.size()), want.size()) << what;
        for (std::size_t i = 0; i < b.boxes.size(); ++i) {
            // patchArtist is left off, so the boxes are lines, as in the script.
            auto l = std::dynamic_pointer_cast<Line2D>(b.boxes[i]);
            ASSERT_TRUE(l);
            // The outline passes through the ends of the notch, so comparing its points checks the
            // bootstrapped confidence limits.
            expectNumbers(xyOf(l->xdata().toVector(), l->ydata().toVector()), want[qsizetype(i)], 1e-12,
                          what + " box " + std::to_string(i));
        }
        // the same seed draws the same notches again
        Figure again;
        // The second call must start its generator afresh from the seed; carrying on from the
        // first call's state would give other limits. The last box is checked as well because it
        // comes after all the other draws.
        const BoxplotResult c = again.addSubplot(1, 1, 1)->boxplot(sets, o);
        EXPECT_EQ(c.stats[0].cilo, b.stats[0].cilo);
        EXPECT_EQ(c.stats[2].cihi, b.stats[2].cihi);
    }
    BoxplotOptions bad;
    // Zero resamples leave nothing to take percentiles of, so the call must throw before it adds
    // any artist.
    bad.bootstrap = 0;
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    EXPECT_THROW(ax->boxplot(sets, bad), tvn::ValueError);
    EXPECT_TRUE(ax->children().empty());
}
