// Contours against Debian's matplotlib on a known field: automatic and explicit levels, the
// values coloured and their colours, the crossing points of every line, the area of every band,
// the view, and where clabel puts its labels; masked corners from committed reference data.
#include <algorithm>
#include <cmath>
#include <limits>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/colorbar.h"
#include "plot/contour.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// The EXPECT reports the script's error text and lets the function return; an empty object then
// makes the comparisons of the first case fail.
QJsonObject runScript(const char *code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// A missing key gives an empty vector, and an element that is no number, null included, becomes 0.
// Fields with masked values therefore go through nullsAsNan() instead.
std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.toDouble());
    return out;
}

// The tolerance is absolute, so callers pick it for the size of the numbers at hand. Unequal
// lengths end this helper before the loop could index past the shorter list; the calling test
// continues and reports its other checks.
void expectNumbers(const std::vector<double> &got, const QJsonValue &ref, double tol, const std::string &what)
{
    const std::vector<double> want = numbers(ref);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Two bumps and a ramp on an uneven grid: closed loops, lines ending on the border, a saddle.
constexpr int kRows = 23, kCols = 31;
// Runs from -3 to 3 with both ends hit, as c / 30 goes from 0 to 1. The power 1.2 makes the cells
// widen to the right: the first is about 0.10 wide, the last about 0.24. Code that took the
// columns as evenly spaced would misplace the crossings.
std::vector<double> gridX()
{
    std::vector<double> x;
    for (int c = 0; c < kCols; ++c)
        x.push_back(-3 + 6.0 * std::pow(c / double(kCols - 1), 1.2));
    return x;
}
// Even steps of 4 / 22, about 0.18, from -2 to 2. 4.0 * r is evaluated first, so the division is
// done in double.
std::vector<double> gridY()
{
    std::vector<double> y;
    for (int r = 0; r < kRows; ++r)
        y.push_back(-2 + 4.0 * r / (kRows - 1));
    return y;
}
// y is the outer loop, so the values lie row by row: row r, column c is element r * kCols + c of
// 713. The scripts spell out the same formula in numpy, and a change to it has to be made in each
// of them as well.
std::vector<double> field()
{
    const auto x = gridX(), y = gridY();
    std::vector<double> z;
    for (double yy : y)
        for (double xx : x)
            z.push_back(std::exp(-((xx - 1) * (xx - 1) + yy * yy)) -
                        0.8 * std::exp(-((xx + 1.2) * (xx + 1.2) + (yy - 0.5) * (yy - 0.5)) / 0.5) + 0.05 * xx +
                        0.0137);
    return z;
}

// Runs the named cases and records what the test compares. Points, starts and path counts are
// taken before clabel, which cuts the lines for its labels; the lengths removed and the pieces
// left are recorded after it. A band's area is the absolute value of a signed sum, so holes, which
// run the other way, are subtracted. Starts are rounded and sorted, because the order of paths is
// not part of the comparison.
const char *kScript = R"PY(
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
from matplotlib.path import Path
R, C = 23, 31
x = -3 + 6.0 * (np.arange(C) / (C - 1)) ** 1.2
y = -2 + 4.0 * np.arange(R) / (R - 1)
X, Y = np.meshgrid(x, y)
Z = np.exp(-((X - 1) ** 2 + Y ** 2)) - 0.8 * np.exp(-((X + 1.2) ** 2 + (Y - 0.5) ** 2) / 0.5) + 0.05 * X + 0.0137
def area(polys):
    a = 0.0
    for p in polys:
        a += 0.5 * np.sum(p[:-1, 0] * p[1:, 1] - p[1:, 0] * p[:-1, 1]) + 0.5 * (p[-1, 0] * p[0, 1] - p[0, 0] * p[-1, 1])
    return a
out = {}
cases = {"lines": (False, {}), "lines levels": (False, {"levels": [-0.5, -0.2, 0.1, 0.4]}),
         "lines five": (False, {"levels": 5}), "lines one colour": (False, {"colors": "k"}),
         "filled": (True, {}), "filled extend both": (True, {"extend": "both"}),
         "filled levels max": (True, {"levels": [-0.6, -0.3, 0, 0.3, 0.6], "extend": "max"})}
for name, (filled, kw) in cases.items():
    fig, ax = plt.subplots()
    cs = (ax.contourf if filled else ax.contour)(x, y, Z, **kw)
    r = {"levels": list(map(float, cs.levels)), "layers": list(map(float, cs.layers)),
         "colors": np.asarray(cs.tcolors).reshape(-1).tolist(), "xlim": list(ax.get_xlim()),
         "ylim": list(ax.get_ylim()), "clim": list(cs.get_clim())}
    if filled:
        r["areas"] = [abs(sum(area(Path(v, k).to_polygons(closed_only=False)) for v, k in zip(segs, kinds)))
                      for segs, kinds in zip(cs.allsegs, cs.allkinds)]
    else:
        r["points"] = [np.unique(np.round(np.concatenate(s), 9), axis=0).ravel().tolist() if len(s) else []
                       for s in cs.allsegs]
        r["npaths"] = [len(s) for s in cs.allsegs]
        r["starts"] = [sorted(np.round(np.concatenate([p[0], p[1]]), 9).tolist() for p in s) for s in cs.allsegs]
        r["styles"] = [str(c.get_linestyle()[0][1] is not None) for c in cs.collections]
        r["widths"] = [float(c.get_linewidth()[0]) for c in cs.collections]
    if name == "lines levels":
        def length(paths):
            return sum(float(np.hypot(*np.diff(ax.transData.transform(p), axis=0).T).sum()) for p in paths)
        before = [length(s) for s in cs.allsegs]
        texts = ax.clabel(cs, fontsize=10, fmt="%1.2f")
        r["labels"] = [[t.get_text(), *map(float, t.get_position()), float(t.get_rotation())] for t in texts]
        r["removed"] = [b - length([c.vertices for c in col.get_paths()]) for b, col in zip(before, cs.collections)]
        r["pieces"] = [len(col.get_paths()) for col in cs.collections]
    if name == "filled":
        texts = ax.clabel(cs, fontsize=10, fmt="%1.2f")
        r["labels"] = [t.get_text() for t in texts]
        r["label_colors"] = [list(t.get_color()) for t in texts]
    out[name] = r
    plt.close(fig)
print(json.dumps(out))
)PY";

// Brings a level's lines into the form the script gets from np.round and np.unique: nine decimals,
// sorted by x and then y, duplicates dropped, written as x, y, x, y. Path order and direction fall
// out, and the point that closes a ring, stored at both of its ends, counts once.
std::vector<double> uniquePoints(const std::vector<Polyline> &paths)
{
    std::vector<std::pair<double, double>> p;
    for (const Polyline &l : paths)
        for (const QPointF &q : l)
            p.push_back({std::round(q.x() * 1e9) / 1e9, std::round(q.y() * 1e9) / 1e9});
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    std::vector<double> out;
    for (const auto &[a, b] : p)
        out.insert(out.end(), {a, b});
    return out;
}

// The shoelace formula for each polygon. The square (0,0), (1,0), (1,1), (0,1) gives the terms 0,
// 1, 1, 0, whose half sum is 1. The absolute value is taken per polygon, so winding doesn't
// matter, but a hole passed as a polygon of its own would be added, not subtracted.
double area(const std::vector<Polyline> &polys)
{
    double total = 0;
    for (const Polyline &p : polys) {
        double a = 0;
        for (std::size_t i = 0; i < p.size(); ++i) {
            // The modulo joins the last point to the first. Where a polygon already repeats its
            // first point at the end, that extra edge has no length and adds 0.
            const QPointF &u = p[i], &v = p[(i + 1) % p.size()];
            a += u.x() * v.y() - v.x() * u.y();
        }
        total += std::abs(a) / 2;
    }
    return total;
}

}  // namespace

// The cases are those of the script, matched by name. Both kinds share the checks on levels,
// colours and view, then lines are compared by their points and bands by their area. Labels come
// last within a case, because labelling lines changes the segments the earlier checks read.
TEST(ContourOracle, LevelsColoursLinesAndBandsMatchTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kScript);
    struct Case {
        const char *name;
        bool filled;
        ContourOptions o;
    };
    ContourOptions levels;
    levels.levels = {-0.5, -0.2, 0.1, 0.4};
    ContourOptions five;
    // Asks for a number of levels instead of listing them. The locator picks round values, so the
    // count that comes out may differ from 5; the levels check below compares the result itself.
    five.nlevels = 5;
    ContourOptions black;
    black.colors = "k";
    ContourOptions both;
    both.extend = "both";
    ContourOptions max;
    max.levels = {-0.6, -0.3, 0, 0.3, 0.6};
    max.extend = "max";
    const std::vector<Case> cases = {{"lines", false, {}},
                                     {"lines levels", false, levels},
                                     {"lines five", false, five},
                                     {"lines one colour", false, black},
                                     {"filled", true, {}},
                                     {"filled extend both", true, both},
                                     {"filled levels max", true, max}};
    // Computed once, as the cases differ in their options and not in the field.
    const std::vector<double> z = field();
    for (const Case &c : cases) {
        const std::string what = c.name;
        const QJsonObject r = ref[c.name].toObject();
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        // The grid holds one x per column and one y per row.
        const MeshGrid grid{gridX(), gridY(), 0, 0};
        const ContourSetPtr cs =
            c.filled ? ax->contourf(z, kRows, kCols, grid, c.o) : ax->contour(z, kRows, kCols, grid, c.o);
        expectNumbers(cs->levels(), r["levels"], 1e-12, what + " levels");
        expectNumbers(cs->layers(), r["layers"], 1e-9, what + " layers");
        std::vector<double> colors;
        // Four numbers per colour in the order r, g, b, a, the same flat list as reshape(-1) gives
        // in the script.
        for (const Rgba &k : cs->tcolors())
            colors.insert(colors.end(), {k.r, k.g, k.b, k.a});
        expectNumbers(colors, r["colors"], 1e-9, what + " colours");
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        // The four limits are joined into one list on each side, so the index in a failure tells
        // which is off: 0 and 1 are x, 2 and 3 are y.
        expectNumbers({x0, x1, y0, y1}, QJsonArray{r["xlim"][0], r["xlim"][1], r["ylim"][0], r["ylim"][1]}, 1e-12,
                      what + " view");
        const auto [v0, v1] = cs->clim();
        expectNumbers({*v0, *v1}, r["clim"], 1e-12, what + " clim");
        // Line sets have an entry per level and filled sets one per band. Five levels with extend
        // max, for example, make four bands between the levels and one above them.
        ASSERT_EQ(qsizetype(cs->allsegs().size()), r[c.filled ? "areas" : "points"].toArray().size()) << what;
        for (std::size_t i = 0; i < cs->allsegs().size(); ++i) {
            const std::string at = what + " level " + std::to_string(i);
            if (c.filled) {
                // the bands only differ inside saddle cells, which are split differently
                const double want = r["areas"][qsizetype(i)].toDouble();
                // 24 is the area of the grid, 6 wide and 4 high, so a band may be off by 0.2
                // percent of it, or 0.048.
                EXPECT_NEAR(area(cs->allsegs()[i]), want, 2e-3 * 24) << at;
            } else {
                expectNumbers(uniquePoints(cs->allsegs()[i]), r["points"][qsizetype(i)], 1e-8, at + " points");
                // The point sets say nothing about how the points are joined; the path count
                // notices a line split in two or two lines run together.
                EXPECT_EQ(qsizetype(cs->allsegs()[i].size()), r["npaths"][qsizetype(i)].toInt()) << at;
                // each path starts where the reference's does and runs the same way
                std::vector<std::vector<double>> starts;
                // Two points per path fix both its start and its direction. They are rounded to
                // nine decimals like the script's, so that sorting puts equal paths at equal
                // places.
                for (const Polyline &p : cs->allsegs()[i])
                    starts.push_back({std::round(p[0].x() * 1e9) / 1e9, std::round(p[0].y() * 1e9) / 1e9,
                                      std::round(p[1].x() * 1e9) / 1e9, std::round(p[1].y() * 1e9) / 1e9});
                std::sort(starts.begin(), starts.end());
                const QJsonArray ws = r["starts"][qsizetype(i)].toArray();
                ASSERT_EQ(qsizetype(starts.size()), ws.size()) << at;
                for (std::size_t k = 0; k < starts.size(); ++k)
                    expectNumbers(starts[k], ws[qsizetype(k)], 1e-8, at + " start of path " + std::to_string(k));
                // The script writes True where matplotlib reports a dash pattern, so this compares
                // dashed with solid. matplotlib dashes negative levels when the lines have a
                // single colour, which makes the one-colour case the telling one.
                EXPECT_EQ(cs->linestyles()[qsizetype(i)] != "solid", r["styles"][qsizetype(i)].toString() == "True")
                    << at;
                // Widths may be fewer than levels and are then repeated: with a single width, i %
                // 1 is 0 for each level.
                EXPECT_DOUBLE_EQ(cs->linewidths()[i % cs->linewidths().size()], r["widths"][qsizetype(i)].toDouble())
                    << at;
            }
        }
        if (what == "lines levels") {
            ClabelOptions lo;
            lo.fmt = "%1.2f";
            // Lengths are measured in pixels, after the data transform, because the gaps are cut
            // to fit text, whose size is fixed in pixels and not in data units.
            auto length = [&](const std::vector<Polyline> &paths) {
                double sum = 0;
                for (const Polyline &p : paths)
                    for (std::size_t k = 1; k < p.size(); ++k) {
                        const QPointF a = ax->transData()->map(p[k - 1]), b = ax->transData()->map(p[k]);
                        sum += std::hypot(b.x() - a.x(), b.y() - a.y());
                    }
                return sum;
            };
            // Measured before clabel, which breaks the lines held in the set itself; afterwards
            // the uncut lengths could not be recovered from allsegs().
            std::vector<double> before;
            for (const auto &segs : cs->allsegs())
                before.push_back(length(segs));
            const auto texts = ax->clabel(*cs, lo);
            // the lines are broken under the labels: as much line is gone as in the reference,
            // in as many pieces
            for (std::size_t i = 0; i < cs->allsegs().size(); ++i) {
                const std::string lvl = "level " + std::to_string(i);
                EXPECT_NEAR(before[i] - length(cs->allsegs()[i]), r["removed"][qsizetype(i)].toDouble(), 3.0) << lvl;
                // A cut in an open line leaves two pieces, while a single cut in a ring leaves one
                // open line, so the count also shows what kind of path carried the label.
                EXPECT_EQ(qsizetype(cs->allsegs()[i].size()), r["pieces"][qsizetype(i)].toInt()) << lvl;
            }
            const QJsonArray want = r["labels"].toArray();
            ASSERT_EQ(qsizetype(texts.size()), want.size());
            // paths come in another order, so each label is matched to the nearest of its level
            std::size_t exact = 0;
            for (std::size_t k = 0; k < texts.size(); ++k) {
                // The search starts at infinity, so a label whose text does not occur in the
                // reference fails the distance check instead of passing unnoticed.
                double best = INFINITY, rot = 0;
                for (const QJsonValue &v : want) {
                    const QJsonArray w = v.toArray();
                    if (w[0].toString() != texts[k]->text())
                        continue;
                    // Label positions are in data units on both sides, so this distance is too.
                    const double d = std::hypot(texts[k]->position().x() - w[1].toDouble(),
                                                texts[k]->position().y() - w[2].toDouble());
                    if (d < best) {
                        best = d;
                        rot = w[3].toDouble();
                    }
                }
                // A label's width in whole pixels sets the blocks it may sit in; our font metrics
                // differ by a fraction of a pixel, which moves at most one label by a block.
                EXPECT_LT(best, 0.6) << texts[k]->text().toStdString();
                // Rotation is compared just for labels on the reference's spot; one that has moved
                // by a block sits on another stretch of the line with another slope.
                if (best < 0.01) {
                    ++exact;
                    // Angles half a turn apart lie along the same line. With 179.8 against 0.1 the
                    // difference is 179.7, and the smaller of 179.7 and 0.3 passes.
                    const double dr = std::fmod(std::abs(texts[k]->rotation() - rot), 180.0);
                    EXPECT_LT(std::min(dr, 180 - dr), 0.5) << texts[k]->text().toStdString();
                }
            }
            // At most one label may be off its spot. The 1 is added on the left because
            // subtracting it from an unsigned size would wrap around for an empty list.
            EXPECT_GE(exact + 1, texts.size());
        }
        if (what == "filled") {
            // band i takes level i's text and the band's colour, as the reference pairs them
            ClabelOptions lo;
            lo.fmt = "%1.2f";
            const auto texts = ax->clabel(*cs, lo);
            const QJsonArray want = r["labels"].toArray(), wc = r["label_colors"].toArray();
            QStringList mine, theirs;
            for (const auto &t : texts)
                mine << t->text();
            for (const QJsonValue &v : want)
                theirs << v.toString();
            // A band may be labelled several times. Dropping repeats keeps the first of each text
            // in its order, so the lists compare which levels are labelled and in what sequence,
            // not how often.
            mine.removeDuplicates();
            theirs.removeDuplicates();
            EXPECT_EQ(mine, theirs);
            for (const auto &t : texts) {
                const int k = int(theirs.indexOf(t->text()));
                ASSERT_GE(k, 0);
                const Rgba c = toRgba(t->color());
                // The colour is looked up by the text's place in the full list. label_colors runs
                // parallel to that list, so k, an index into the shortened one, would pick the
                // wrong colour once a text had been repeated.
                const QJsonArray w = wc[want.toVariantList().indexOf(t->text())].toArray();
                EXPECT_NEAR(c.r, w[0].toDouble(), 1e-6) << t->text().toStdString();
                EXPECT_NEAR(c.g, w[1].toDouble(), 1e-6) << t->text().toStdString();
                EXPECT_NEAR(c.b, w[2].toDouble(), 1e-6) << t->text().toStdString();
            }
        }
    }
}

// The refused calls share one axes, which must still have no children after the last of them. Bad
// options throw ValueError and bad shapes TypeError. The same axes then takes valid contours, so a
// refusal doesn't spoil it for later use.
TEST(Contour, BadInputIsRefusedAndAddsNothing)
{
    rc().resetToDefaults();
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    const std::vector<double> z = field();
    // Levels have to rise; these fall from 0.2 to 0.1.
    ContourOptions down;
    down.levels = {0.2, 0.1};
    EXPECT_THROW(ax->contour(z, kRows, kCols, {}, down), tvn::ValueError);
    // A band needs a lower and an upper level, so a single one is refused for filled contours. For
    // lines it is valid, as the ring at 0.5 below shows.
    ContourOptions one;
    one.levels = {0.1};
    EXPECT_THROW(ax->contourf(z, kRows, kCols, {}, one), tvn::ValueError);
    ContourOptions ext;
    ext.extend = "above";
    EXPECT_THROW(ax->contourf(z, kRows, kCols, {}, ext), tvn::ValueError);
    // Two coordinates a side do not fit a field of 23 rows and 31 columns.
    EXPECT_THROW(ax->contour(z, kRows, kCols, {{0, 1}, {0, 1}, 0, 0}), tvn::TypeError);
    // A single row has no cells, as a cell needs two rows and two columns of points.
    EXPECT_THROW(ax->contour(std::vector<double>(5, 1.0), 1, 5), tvn::TypeError);
    EXPECT_TRUE(ax->children().empty());
    // a closed ring is one path ending where it starts
    std::vector<double> bump;
    // A bump of height 1 at the centre (4, 4). The level 0.5 lies at radius sqrt(6 ln 2), about
    // 2.04, well inside the border at distance 4, so its line closes on itself instead of ending
    // at the edge.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 9; ++c)
            bump.push_back(std::exp(-((r - 4) * (r - 4) + (c - 4) * (c - 4)) / 6.0));
    ContourOptions half;
    half.levels = {0.5};
    const ContourSetPtr ring = ax->contour(bump, 9, 9, {}, half);
    ASSERT_EQ(ring->allsegs()[0].size(), 1u);
    // The ends are compared without a tolerance, so the closing point has to be a copy of the
    // first and not one computed again.
    EXPECT_EQ(ring->allsegs()[0][0].front(), ring->allsegs()[0][0].back());
    // a filled set takes labels too, and its bands stay whole
    const ContourSetPtr bands = ax->contourf(bump, 9, 9);
    // auto without a reference makes this a copy, so it would show any change that clabel made to
    // the set's own segments.
    const auto segsBefore = bands->allsegs();
    const auto texts = ax->clabel(*bands);
    EXPECT_FALSE(texts.empty());
    EXPECT_EQ(bands->allsegs(), segsBefore);
}

namespace {

// Saves bare RGBA bytes instead of a PNG, so the pixels reach the test without an image decoder in
// between. The figure is 4 x 3 inches at 100 dpi, the size the test relies on when it wraps the
// bytes.
const char *kDrawScript = R"PY(
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
R, C = 23, 31
x = -3 + 6.0 * (np.arange(C) / (C - 1)) ** 1.2
y = -2 + 4.0 * np.arange(R) / (R - 1)
X, Y = np.meshgrid(x, y)
Z = np.exp(-((X - 1) ** 2 + Y ** 2)) - 0.8 * np.exp(-((X + 1.2) ** 2 + (Y - 0.5) ** 2) / 0.5) + 0.05 * X + 0.0137
fig, ax = plt.subplots(figsize=(4, 3), dpi=100)
ax.contourf(x, y, Z, levels=9, cmap="viridis", extend="both")
fig.savefig(sys.argv[1], format="rgba", dpi=100)
)PY";

}  // namespace

// The bands fill the same pixels in the same colours.
TEST(ContourOracle, FilledBandsRenderLikeTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    QTemporaryDir dir;
    const QString path = dir.filePath("contourf.rgba");
    const auto r = tvn::testing::runPython(kDrawScript, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray raw = f.readAll();
    // 400 x 300 pixels of four bytes are 480000. The raw data has no header, so its length is the
    // one sign that the size is as expected.
    ASSERT_EQ(raw.size(), 400 * 300 * 4);
    // QImage takes the buffer without copying it, so raw has to live, unchanged, as long as theirs
    // is used.
    const QImage theirs(reinterpret_cast<const uchar *>(raw.constData()), 400, 300, QImage::Format_RGBA8888);
    Figure fig(QSizeF(4, 3), 100.0);
    Axes *ax = fig.addSubplot(1, 1, 1);
    ContourOptions o;
    o.nlevels = 9;
    o.cmap = "viridis";
    o.extend = "both";
    ax->contourf(field(), kRows, kCols, {gridX(), gridY(), 0, 0}, o);
    const QImage ours = fig.renderImage().convertToFormat(QImage::Format_RGBA8888);
    const Bbox box = ax->windowBox();
    std::size_t n = 0, off = 0;
    // Image rows count from the top, hence 300 - y1 for the first one. For a box from y0 = 33 to
    // y1 = 264 the rows 38 to 264 are compared: two pixels at each side are left out, which keeps
    // the frame line from counting.
    for (int py = int(300 - box.y1) + 2; py < int(300 - box.y0) - 2; ++py)
        for (int px = int(box.x0) + 2; px < int(box.x1) - 2; ++px) {
            const QRgb a = ours.pixel(px, py), b = theirs.pixel(px, py);
            // A pixel is off when its worst channel differs by more than 12 of 255. The comparison
            // is a bool, which adds 1 or 0 to the count.
            off += std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                             std::abs(qBlue(a) - qBlue(b))}) > 12;
            ++n;
        }
    // only pixels on band edges may fall to the neighbouring band
    EXPECT_LT(double(off) / double(n), 0.02);
}

namespace {

// The same field and levels as in the case with four explicit levels, drawn in black so that lines
// and labels both count as dark ink.
const char *kLabelScript = R"PY(
import sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
R, C = 23, 31
x = -3 + 6.0 * (np.arange(C) / (C - 1)) ** 1.2
y = -2 + 4.0 * np.arange(R) / (R - 1)
X, Y = np.meshgrid(x, y)
Z = np.exp(-((X - 1) ** 2 + Y ** 2)) - 0.8 * np.exp(-((X + 1.2) ** 2 + (Y - 0.5) ** 2) / 0.5) + 0.05 * X + 0.0137
fig, ax = plt.subplots(figsize=(4, 3), dpi=100)
cs = ax.contour(x, y, Z, levels=[-0.5, -0.2, 0.1, 0.4], colors="k")
ax.clabel(cs, fontsize=10, fmt="%1.2f")
fig.savefig(sys.argv[1])
)PY";

// The part of the box's pixels that are dark. The limit is a channel sum of 480: a grey of 159
// adds up to 477 and counts, one of 160 does not. Pixels at the blurred edge of a line therefore
// count or not by how dark they are. The box's last row and column are included, and it has to lie
// inside the image and hold at least one pixel.
double inkShare(const QImage &img, const QRect &box)
{
    std::size_t n = 0, inked = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            inked += qRed(p) + qGreen(p) + qBlue(p) < 3 * 160;
            ++n;
        }
    return double(inked) / double(n);
}

}  // namespace

// Labelled lines drawn as the reference draws them: the gaps under the labels leave as much ink
// inside the axes (without the gaps the lines cross the label texts and ink more).
TEST(ContourOracle, LabelledLinesRenderLikeTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    QTemporaryDir dir;
    const QString path = dir.filePath("labels.png");
    const auto r = tvn::testing::runPython(kLabelScript, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QImage theirs(path);
    double shares[2] = {};
    // Draws the figure with gaps under the labels and without. The first share is compared with
    // the reference, the second with the first, so shares[0] has to be filled before the check
    // after the loop.
    for (const bool gaps : {true, false}) {
        Figure fig(QSizeF(4, 3), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        ContourOptions o;
        o.levels = {-0.5, -0.2, 0.1, 0.4};
        o.colors = QStringLiteral("k");
        const ContourSetPtr cs = ax->contour(field(), kRows, kCols, {gridX(), gridY(), 0, 0}, o);
        ClabelOptions lo;
        lo.fmt = "%1.2f";
        // The one option that differs between the two passes, so a change in ink can be put down
        // to the gaps.
        lo.inlineGaps = gaps;
        ax->clabel(*cs, lo);
        const QImage ours = fig.renderImage();
        ASSERT_EQ(ours.size(), theirs.size());
        const Bbox b = ax->windowBox();
        // Both corners of a QRect built from points belong to it. The offsets of 2 keep the axes'
        // frame, which is dark too, out of the count.
        const QRect box(QPoint(int(b.x0) + 2, int(300 - b.y1) + 2), QPoint(int(b.x1) - 2, int(300 - b.y0) - 2));
        shares[gaps ? 0 : 1] = inkShare(ours, box);
        if (gaps) {
            // The tolerance is relative, 6 percent of the reference's share: if a tenth of its
            // pixels were ink, ours could lie between 0.094 and 0.106.
            EXPECT_NEAR(shares[0], inkShare(theirs, box), 0.06 * inkShare(theirs, box));
            if (qEnvironmentVariableIsSet("TVN_PLOT_KEEP")) {
                ours.save("/tmp/clabel_ours.png");
                theirs.save("/tmp/clabel_ref.png");
            }
        }
    }
    // Without gaps the ink must grow by more than 5 percent. This shows that the measure responds
    // to the gaps at all; otherwise the comparison above could pass with lines running through the
    // texts.
    EXPECT_GT(shares[1], shares[0] * 1.05);
}

namespace {

// The field peaks near 1000 and sinks to about -0.01 far from the bumps, so it spans several
// decades and also holds values that have no logarithm. The canvas is drawn before the bar's ticks
// are read.
const char *kLogScript = R"PY(
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.colors as mc
import matplotlib.ticker as mt
R, C = 23, 31
x = -3 + 6.0 * (np.arange(C) / (C - 1)) ** 1.2
y = -2 + 4.0 * np.arange(R) / (R - 1)
X, Y = np.meshgrid(x, y)
Z = 1000 * np.exp(-((X - 1) ** 2 + Y ** 2) * 2) + 0.05 * np.exp(-(X + 1) ** 2) - 0.01
out = {}
for name, filled, kw in [("filled lognorm", True, {"norm": mc.LogNorm()}),
                         ("lines loglocator", False, {"locator": mt.LogLocator()}),
                         ("filled extend", True, {"locator": mt.LogLocator(), "extend": "both"})]:
    fig, ax = plt.subplots()
    cs = (ax.contourf if filled else ax.contour)(x, y, Z, **kw)
    cb = fig.colorbar(cs, ax=ax)
    fig.canvas.draw()
    out[name] = {"levels": list(map(float, cs.levels)), "layers": list(map(float, cs.layers)),
                 "colors": np.asarray(cs.tcolors).reshape(-1).tolist(), "norm": type(cs.norm).__name__,
                 "clim": list(map(float, cs.get_clim())), "scale": cb.ax.get_yscale(),
                 "ticks": list(map(float, cb.ax.yaxis.get_ticklocs())),
                 "npaths": [len(s) for s in cs.allsegs]}
    plt.close(fig)
print(json.dumps(out))
)PY";

}  // namespace

// Contours on a log scale (a LogNorm or a LogLocator): values <= 0 left out, levels by decades,
// geometric band values, log colours, and a colour bar on a log axis with the levels as ticks.
TEST(ContourOracle, LogContoursAsTheLibraryMakesThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kLogScript);
    const std::vector<double> x = gridX(), y = gridY();
    std::vector<double> z;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            // Capital names as in the script's formula. The loops fill the field row by row, the
            // order contour() and contourf() expect.
            const double X = x[std::size_t(c)], Y = y[std::size_t(r)];
            z.push_back(1000 * std::exp(-((X - 1) * (X - 1) + Y * Y) * 2) + 0.05 * std::exp(-(X + 1) * (X + 1)) - 0.01);
        }
    // lognorm chooses between the two ways of asking for a log scale, through a norm or through a
    // locator. The names are keys of the script's result.
    struct Row {
        const char *name;
        bool filled, lognorm;
        QString extend;
    };
    for (const Row &row :
         {Row{"filled lognorm", true, true, "neither"}, Row{"lines loglocator", false, false, "neither"},
          Row{"filled extend", true, false, "both"}}) {
        const std::string what = row.name;
        const QJsonObject r = ref[row.name].toObject();
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        ContourOptions o;
        // Just one of the two is set. Given a LogLocator alone, matplotlib makes a LogNorm by
        // itself, and the class name check below asks the same of this code.
        if (row.lognorm)
            o.norm = std::make_shared<LogNorm>();
        else
            o.locator = std::make_shared<LogLocator>();
        o.extend = row.extend;
        const MeshGrid grid{x, y, 0, 0};
        const ContourSetPtr cs =
            row.filled ? ax->contourf(z, kRows, kCols, grid, o) : ax->contour(z, kRows, kCols, grid, o);
        auto cb = fig.colorbar(cs, ax);
        // Rendered before the bar is examined, since the script reads its ticks after a draw as
        // well.
        fig.renderImage();
        expectNumbers(cs->levels(), r["levels"], 1e-12, what + " levels");
        expectNumbers(cs->layers(), r["layers"], 1e-9, what + " layers");
        EXPECT_EQ(cs->norm()->className(), r["norm"].toString()) << what;
        // Both limits must be set by now; they are optional values and are read directly.
        expectNumbers({*cs->norm()->vmin(), *cs->norm()->vmax()}, r["clim"], 1e-12, what + " colour limits");
        std::vector<double> colors;
        for (const Rgba &c : cs->tcolors())
            colors.insert(colors.end(), {c.r, c.g, c.b, c.a});
        // The limit is looser than the 1e-9 used for linear colours, because these pass through a
        // logarithm first.
        expectNumbers(colors, r["colors"], 1e-6, what + " colours");
        EXPECT_EQ(cb->longAxis().scale()->name(), r["scale"].toString()) << what;
        expectNumbers(cb->longAxis().majorTickLocs(), r["ticks"], 1e-9, what + " bar ticks");
        // Lines away from the left-out values run as the reference's. Near them they differ: a
        // value <= 0 leaves its whole cell out, where the reference still contours the
        // triangle of the other three corners.
        if (!row.filled)
            for (std::size_t i = 0; i < cs->levels().size(); ++i) {
                // Levels below 1 run close to the left-out values, where the two may differ, so
                // path counts are compared from 1 upwards.
                if (cs->levels()[i] >= 1) {
                    EXPECT_EQ(qsizetype(cs->allsegs()[i].size()), r["npaths"][qsizetype(i)].toInt()) << what;
                }
            }
    }
}

namespace {

// JSON has no NaN, so masked values arrive as null. numbers() would turn them into 0, an ordinary
// value that a contour could run through, while NaN stays masked.
std::vector<double> nullsAsNan(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isNull() ? std::numeric_limits<double>::quiet_NaN() : x.toDouble());
    return out;
}

}  // namespace

// Masked values (NaN, and values <= 0 on a log scale) drop only the cells' corners they sit on:
// a cell with one masked corner is contoured over the triangle of the other three, one with two
// or more is left out. The reference (data/contour_masked.py) gives every path's vertices in
// order and every band's area.
TEST(ContourOracle, MaskedCornersKeepTheTriangleOfTheOtherThree)
{
    rc().resetToDefaults();
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/contour_masked.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject ref = QJsonDocument::fromJson(f.readAll()).object();
    // The grid comes from the reference file and not from gridX() and gridY(), so its size is
    // taken from the lists: a row per y and a column per x.
    const std::vector<double> x = numbers(ref["x"]), y = numbers(ref["y"]);
    const int rows = int(y.size()), cols = int(x.size());
    ContourOptions logLocator;
    logLocator.locator = std::make_shared<LogLocator>();
    ContourOptions logNorm;
    logNorm.norm = std::make_shared<LogNorm>();
    logNorm.levels = {0.3, 1, 3, 10, 30};
    ContourOptions nanLines;
    nanLines.levels = {-0.6, -0.3, 0.0, 0.3, 0.6};
    ContourOptions nanBands;
    nanBands.levels = {-0.9, -0.6, -0.3, 0.0, 0.3, 0.6, 0.9};
    // The lines and the filled case with a LogLocator share their options; which of them is drawn
    // is decided by the filled flag in the reference. Adding a case takes a record of the same
    // name in the file.
    const std::vector<std::pair<const char *, ContourOptions>> cases = {{"log lines", logLocator},
                                                                        {"log lines norm", logNorm},
                                                                        {"log filled", logLocator},
                                                                        {"nan lines", nanLines},
                                                                        {"nan filled", nanBands}};
    for (const auto &[name, o] : cases) {
        const std::string what = name;
        const QJsonObject r = ref[name].toObject();
        // An unknown name would give an empty record, which would then read as an unfilled case
        // without levels; stopping here names the real cause.
        ASSERT_FALSE(r.isEmpty()) << what;
        const bool filled = r["filled"].toBool();
        // The record names its field, so several cases can use one set of values stored once in
        // the file.
        const std::vector<double> z = nullsAsNan(ref[r["field"].toString()]);
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        const MeshGrid grid{x, y, 0, 0};
        const ContourSetPtr cs = filled ? ax->contourf(z, rows, cols, grid, o) : ax->contour(z, rows, cols, grid, o);
        const std::vector<double> want = numbers(r["levels"]);
        ASSERT_EQ(cs->levels().size(), want.size()) << what;
        // The tolerance scales with the level, as log levels spread over decades: 1000 may be off
        // by 1e-9, 0.001 by about 2e-15. The added 1e-15 keeps it above zero for the level 0.0 of
        // the linear cases.
        for (std::size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(cs->levels()[i], want[i], 1e-12 * std::abs(want[i]) + 1e-15) << what << " level " << i;
        const QJsonArray per = r[filled ? "areas" : "paths"].toArray();
        ASSERT_EQ(qsizetype(cs->allsegs().size()), per.size()) << what;
        for (std::size_t i = 0; i < cs->allsegs().size(); ++i) {
            const std::string at = what + " level " + std::to_string(i);
            const std::vector<Polyline> &mine = cs->allsegs()[i];
            if (filled) {
                // These areas have to agree to 1e-9, far closer than the 0.048 allowed on the
                // unmasked field, so a triangle dropped or added at a masked corner shows.
                EXPECT_NEAR(area(mine), per[qsizetype(i)].toDouble(), 1e-9) << at;
                continue;
            }
            // each reference path is one of ours, vertex by vertex and in the same direction
            const QJsonArray paths = per[qsizetype(i)].toArray();
            // With equal counts, and a path of ours found for each of the reference's, a stray
            // extra line has no room to go unnoticed.
            ASSERT_EQ(qsizetype(mine.size()), paths.size()) << at;
            for (const QJsonValue &pv : paths) {
                const std::vector<double> w = numbers(pv);
                // The search reads two points, which are four numbers, so a shorter path has to
                // stop the test first.
                ASSERT_GE(w.size(), 4u) << at;
                // The second point is compared too because a ring may start at the right place and
                // still run the wrong way round. Paths are searched for instead of paired by
                // index, so their order within a level is free.
                const auto same = std::find_if(mine.begin(), mine.end(), [&](const Polyline &p) {
                    return std::abs(p[0].x() - w[0]) < 1e-9 && std::abs(p[0].y() - w[1]) < 1e-9 &&
                           std::abs(p[1].x() - w[2]) < 1e-9 && std::abs(p[1].y() - w[3]) < 1e-9;
                });
                ASSERT_NE(same, mine.end()) << at << ": no path starts at " << w[0] << ", " << w[1];
                std::vector<double> got;
                for (const QPointF &q : *same)
                    got.insert(got.end(), {q.x(), q.y()});
                // Compares the whole path in order, so a vertex left out, doubled or swapped is
                // caught even if the line would look the same.
                expectNumbers(got, pv, 1e-9, at + " path vertices");
            }
        }
    }
}
