// Meshes against Debian's matplotlib: the cell corners each shading makes from the same inputs,
// the view they leave, the counts and edges of hist2d, and the pixels a flat and a gouraud
// mesh render to.
#include <cmath>

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/figure.h"
#include "plot/mesh.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// The input bytes go to the script's standard input, which the histogram test uses to hand over
// its points unrounded. A failed run is recorded and the caller gets an empty object at worst.
QJsonObject runScript(const char *code, const QByteArray &input = {})
{
    const auto r = tvn::testing::runPython(code, {}, input);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// JSON has no NaN, so the scripts write null for it and it is turned back here. A value that is
// not an array gives an empty vector, which then fails on size in expectNumbers.
std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isNull() ? std::nan("") : x.toDouble());
    return out;
}

// NaN is near nothing, itself included, so a NaN in the reference is matched by asking for one at
// the same index. A NaN where the reference has a number fails in EXPECT_NEAR.
void expectNumbers(const std::vector<double> &got, const QJsonValue &ref, double tol, const std::string &what)
{
    const std::vector<double> want = numbers(ref);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i])) {
            EXPECT_TRUE(std::isnan(got[i])) << what << " [" << i << "]";
            continue;
        }
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
    }
}

// Same formula as field in the scripts, stored row by row. For 3 by 4 values element 5 is row 1,
// column 1: sin(0.7) * cos(0.9) + 0.1, about 0.50. The two directions differ, so swapped rows and
// columns would show.
std::vector<double> field(int rows, int cols)
{
    std::vector<double> c;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            c.push_back(std::sin(0.7 * k) * std::cos(0.9 * r) + 0.1 * r);
    return c;
}

// One call of pcolormesh, paired with the script's entry of the same name.
struct MeshCase {
    const char *name;
    // Shape of the values, not of the corners.
    int rows, cols;
    // Zero rows and columns mean that x and y are one coordinate per column and per row; otherwise
    // both hold a full grid of points row by row. An empty grid stands for values given alone.
    MeshGrid grid;
    const char *shading;
};

// The same cases are built in the script below, by name.
const std::vector<MeshCase> kMeshCases = {
    {"flat C only", 3, 4, {}, "flat"},
    {"auto C only", 3, 4, {}, "auto"},
    {"gouraud C only", 3, 4, {}, "gouraud"},
    {"nearest uneven", 3, 4, {{0, 1, 3, 7}, {10, 20, 40}, 0, 0}, "nearest"},
    {"auto equal sizes", 3, 4, {{0, 1, 3, 7}, {10, 20, 40}, 0, 0}, "auto"},
    {"flat edges", 3, 4, {{0, 1, 3, 7, 8}, {-1, 0, 2, 5}, 0, 0}, "flat"},
    {"flat skewed grid", 2, 2, {{0, 1, 2, 0.5, 1.5, 2.5, 1, 2, 3}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 3, 3}, "flat"},
    {"gouraud skewed grid", 3, 3, {{0, 1, 2, 0.5, 1.5, 2.5, 1, 2, 3}, {0, 0, 0, 1, 1, 1, 2, 2, 2}, 3, 3}, "gouraud"},
    {"nearest single column", 3, 1, {{5}, {0, 1, 2}, 0, 0}, "nearest"},
};

// The coordinates are recorded with their own shape, because the number of corners depends on the
// shading: one more than the values each way for flat, the same as the values for gouraud.
const char *kMeshScript = R"PY(
import json
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
def field(r, c):
    k, j = np.meshgrid(np.arange(c), np.arange(r))
    return np.sin(0.7 * k) * np.cos(0.9 * j) + 0.1 * j
sx = np.array([[0, 1, 2], [0.5, 1.5, 2.5], [1, 2, 3]], float)
sy = np.array([[0, 0, 0], [1, 1, 1], [2, 2, 2]], float)
cases = {"flat C only": ((3, 4), (), "flat"), "auto C only": ((3, 4), (), "auto"),
         "gouraud C only": ((3, 4), (), "gouraud"),
         "nearest uneven": ((3, 4), ([0, 1, 3, 7], [10, 20, 40]), "nearest"),
         "auto equal sizes": ((3, 4), ([0, 1, 3, 7], [10, 20, 40]), "auto"),
         "flat edges": ((3, 4), ([0, 1, 3, 7, 8], [-1, 0, 2, 5]), "flat"),
         "flat skewed grid": ((2, 2), (sx, sy), "flat"), "gouraud skewed grid": ((3, 3), (sx, sy), "gouraud"),
         "nearest single column": ((3, 1), ([5], [0, 1, 2]), "nearest")}
out = {}
for name, (shape, xy, shading) in cases.items():
    fig, ax = plt.subplots()
    m = ax.pcolormesh(*xy, field(*shape), shading=shading)
    c = m.get_coordinates()
    out[name] = {"x": c[..., 0].ravel().tolist(), "y": c[..., 1].ravel().tolist(), "rows": c.shape[0],
                 "cols": c.shape[1], "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()),
                 "clim": list(m.get_clim())}
    plt.close(fig)
errors = {}
for name, xy, shape, shading in [("flat same size", ([0, 1, 2, 3], [0, 1, 2]), (3, 4), "flat"),
                                 ("gouraud edges", ([0, 1, 2, 3, 4], [0, 1, 2, 3]), (3, 4), "gouraud")]:
    fig, ax = plt.subplots()
    try:
        ax.pcolormesh(*xy, field(*shape), shading=shading)
        errors[name] = ""
    except Exception as e:
        errors[name] = type(e).__name__
    plt.close(fig)
out["errors"] = errors
print(json.dumps(out))
)PY";

}  // namespace

TEST(MeshOracle, ShadingsMakeTheLibrarysCellCornersAndView)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kMeshScript);
    for (const MeshCase &mc : kMeshCases) {
        const std::string what = mc.name;
        const QJsonObject r = ref[mc.name].toObject();
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        MeshOptions o;
        o.shading = mc.shading;
        const QuadMeshPtr m = ax->pcolormesh(field(mc.rows, mc.cols), mc.rows, mc.cols, mc.grid, o);
        // For centred shadings the corners are worked out from the centres: x of 0, 1, 3, 7 gives
        // the edges -0.5, 0.5, 2, 5, 9, midpoints inside and a mirrored half step at each end. A
        // single column has no neighbour to take a half step from, which is why it has a case of
        // its own.
        EXPECT_EQ(m->vertexRows(), r["rows"].toInt()) << what;
        EXPECT_EQ(m->vertexCols(), r["cols"].toInt()) << what;
        expectNumbers(m->coordinatesX(), r["x"], 1e-12, what + " x");
        expectNumbers(m->coordinatesY(), r["y"], 1e-12, what + " y");
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        expectNumbers({x0, x1}, r["xlim"], 1e-9, what + " xlim");
        expectNumbers({y0, y1}, r["ylim"], 1e-9, what + " ylim");
        // The colour limits must be set from the values by the time pcolormesh returns, without a
        // draw, since both optionals are dereferenced here.
        const auto [v0, v1] = m->clim();
        expectNumbers({*v0, *v1}, r["clim"], 1e-12, what + " clim");
    }
    // With C alone the library keeps the centres as corners for "nearest", one cell short per
    // direction with the values misplaced; here the cells are centred on the indices.
    {
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        MeshOptions o;
        o.shading = "nearest";
        const QuadMeshPtr m = ax->pcolormesh(field(3, 4), 3, 4, {}, o);
        // Four columns centred on 0 to 3 need five edges from -0.5 to 3.5, and three rows need
        // four edges from -0.5 to 2.5, so all 12 values keep a cell.
        ASSERT_EQ(m->vertexCols(), 5);
        ASSERT_EQ(m->vertexRows(), 4);
        EXPECT_EQ(m->coordinatesX().front(), -0.5);
        EXPECT_EQ(m->coordinatesY().back(), 2.5);
        EXPECT_EQ(m->size(), 12u);
    }
    // sizes that do not fit the shading are refused, and nothing is added
    const QJsonObject errors = ref["errors"].toObject();
    // The library's own refusals are checked first, so the exception types expected below rest on
    // what it does.
    EXPECT_EQ(errors["flat same size"].toString(), "TypeError");
    EXPECT_EQ(errors["gouraud edges"].toString(), "TypeError");
    // The refused calls share these axes, so one look at the collections at the end shows that
    // none of them left a mesh behind.
    Figure fig;
    Axes *ax = fig.addSubplot(1, 1, 1);
    MeshOptions flat;
    flat.shading = "flat";
    // Flat shading of 3 by 4 values needs 5 x and 4 y edges; here there are 4 and 3, one per
    // value.
    EXPECT_THROW(ax->pcolormesh(field(3, 4), 3, 4, {{0, 1, 2, 3}, {0, 1, 2}, 0, 0}, flat), tvn::TypeError);
    MeshOptions gouraud;
    gouraud.shading = "gouraud";
    // The reverse case: gouraud needs one point per value, 4 and 3, and gets 5 and 4.
    EXPECT_THROW(ax->pcolormesh(field(3, 4), 3, 4, {{0, 1, 2, 3, 4}, {0, 1, 2, 3}, 0, 0}, gouraud), tvn::TypeError);
    MeshOptions bad;
    // An unknown shading is a bad value rather than a mismatch of sizes, hence the other exception
    // type.
    bad.shading = "smooth";
    EXPECT_THROW(ax->pcolormesh(field(3, 4), 3, 4, {}, bad), tvn::ValueError);
    EXPECT_TRUE(ax->collections().empty());
}

namespace {

// Standard input holds three equally long blocks of doubles: x, y and the weights. A ValueError is
// recorded as an empty "h", which the test takes as a refusal, and NaN is written as null so that
// the output can be parsed.
const char *kHist2dScript = R"PY(
import json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
d = np.frombuffer(sys.stdin.buffer.read(), float).reshape(3, -1)
x, y, w = d
out = {}
cases = {"bins": dict(bins=[5, 4]), "range density": dict(bins=6, range=[[-1, 1], [-0.5, 2]], density=True),
         "weights cmin": dict(bins=[3, 7], weights=w, cmin=2.0)}
for name, kw in cases.items():
    fig, ax = plt.subplots()
    try:
        h, xe, ye, m = ax.hist2d(x, y, **kw)
    except ValueError:
        out[name] = {"h": []}
        continue
    out[name] = {"h": np.where(np.isnan(h), None, h).ravel().tolist(), "xe": xe.tolist(), "ye": ye.tolist(),
                 "xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()), "clim": list(m.get_clim()),
                 "array": np.ma.filled(m.get_array().astype(float), np.nan).ravel().tolist()}
    plt.close(fig)
print(json.dumps(out).replace("NaN", "null"))
)PY";

}  // namespace

TEST(MeshOracle, Hist2dCountsEdgesAndView)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    // points with exact repeats on bin edges, one NaN and a few outside the explicit range
    std::vector<double> x, y, w;
    // A generator with a fixed start gives the same points in every run. The top 53 bits divided
    // by 2^53 give a double from 0 up to but not including 1.
    uint64_t s = 11;
    for (int i = 0; i < 400; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = double(s >> 11) / double(1ULL << 53);
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = double(s >> 11) / double(1ULL << 53);
        // Every 50th x is 1.0 and every 40th y is 2.0, the upper ends of the explicit range, where
        // numpy still counts a point in the last bin. The other x run from -1.5 to 1.5, so some
        // fall outside that range.
        x.push_back(i % 50 == 0 ? 1.0 : 3 * u - 1.5);
        y.push_back(i % 40 == 0 ? 2.0 : v * v * 3 - 0.5);
        w.push_back(0.5 + (i % 3));
    }
    // With a NaN in x no range can be found automatically, so the two cases without an explicit
    // range must be refused; the case with one has to leave the point out.
    x[7] = std::nan("");
    // The raw doubles are joined in the order x, y, w, which the script's reshape to three rows
    // relies on.
    QByteArray input;
    for (const auto *v : {&x, &y, &w})
        input += QByteArray(reinterpret_cast<const char *>(v->data()), qsizetype(v->size() * sizeof(double)));
    const QJsonObject ref = runScript(kHist2dScript, input);

    struct Case {
        const char *name;
        Hist2dOptions o;
    };
    Hist2dOptions bins;
    bins.nx = 5;
    bins.ny = 4;
    Hist2dOptions rangeDensity;
    rangeDensity.nx = rangeDensity.ny = 6;
    rangeDensity.xrange = {{-1, 1}};
    rangeDensity.yrange = {{-0.5, 2}};
    rangeDensity.density = true;
    Hist2dOptions weighted;
    weighted.nx = 3;
    weighted.ny = 7;
    weighted.weights = w;
    weighted.cmin = 2.0;
    for (const Case &c : {Case{"bins", bins}, Case{"range density", rangeDensity}, Case{"weights cmin", weighted}}) {
        const std::string what = c.name;
        const QJsonObject r = ref[c.name].toObject();
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        // A case the script did not report at all is a failure, unlike a reported refusal. The
        // loop goes on so that the other cases are still checked.
        if (r.isEmpty()) {
            ADD_FAILURE() << what << ": no reference";
            continue;
        }
        Hist2dResult h;
        // A refusal here passes only if the library refused too. If only the library did, the
        // counts below differ in size from its empty list and the case fails.
        try {
            h = ax->hist2d(x, y, c.o);
        } catch (const tvn::ValueError &e) {
            // numpy refuses an automatic range over NaN the same way
            EXPECT_TRUE(r["h"].toArray().isEmpty()) << what << ": " << e.what();
            continue;
        }
        // The counts run through the y bins within each x bin. The mesh has one row per y bin, so
        // its values are the same counts transposed and have a reference of their own.
        expectNumbers(h.counts, r["h"], 1e-9, what + " counts");
        expectNumbers(h.xedges, r["xe"], 1e-12, what + " x edges");
        expectNumbers(h.yedges, r["ye"], 1e-12, what + " y edges");
        expectNumbers(h.mesh->array(), r["array"], 1e-9, what + " mesh values");
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        // The view must end exactly at the outer edges, without margins.
        expectNumbers({x0, x1, y0, y1}, QJsonArray{r["xlim"][0], r["xlim"][1], r["ylim"][0], r["ylim"][1]}, 1e-12,
                      what + " view");
        const auto [v0, v1] = h.mesh->clim();
        expectNumbers({*v0, *v1}, r["clim"], 1e-9, what + " clim");
    }
}

namespace {

// Takes the shading and the output path as arguments and writes bare RGBA bytes, so no image
// format comes between the two renderings.
const char *kDrawScript = R"PY(
import io, json, sys
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
def field(r, c):
    k, j = np.meshgrid(np.arange(c), np.arange(r))
    return np.sin(0.7 * k) * np.cos(0.9 * j) + 0.1 * j
shading = sys.argv[1]
fig, ax = plt.subplots(figsize=(4, 3), dpi=100)
x = np.array([0, 1, 1.5, 3, 4.5, 5, 7, 8, 9.5])
y = np.array([0, 2, 3, 3.5, 6, 7, 9])
if shading == "gouraud":
    ax.pcolormesh(x, y, field(7, 9), shading="gouraud", cmap="viridis")
else:
    ax.pcolormesh(x, y, field(6, 8), shading="flat", cmap="viridis")
buf = io.BytesIO(); fig.savefig(buf, format="rgba", dpi=100)
open(sys.argv[2], "wb").write(buf.getvalue())
)PY";

}  // namespace

// The cells land on the same pixels in the same colours; gouraud blends the same way.
TEST(MeshOracle, FlatAndGouraudMeshesRenderLikeTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    for (const char *shading : {"flat", "gouraud"}) {
        // The directory is removed at the end of each pass, so the file has to be read within it.
        QTemporaryDir dir;
        const QString path = dir.filePath("mesh.rgba");
        const auto r = tvn::testing::runPython(kDrawScript, {shading, path});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        Figure fig(QSizeF(4, 3), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        const bool g = std::string(shading) == "gouraud";
        MeshOptions o;
        o.shading = shading;
        o.cmap = "viridis";
        // The grid has 9 x and 7 y positions. Gouraud puts a value on each point, 7 by 9; flat
        // puts one in each cell between them, 6 by 8.
        const int rows = g ? 7 : 6, cols = g ? 9 : 8;
        ax->pcolormesh(field(rows, cols), rows, cols,
                       {{0, 1, 1.5, 3, 4.5, 5, 7, 8, 9.5}, {0, 2, 3, 3.5, 6, 7, 9}, 0, 0}, o);
        const QImage ours = fig.renderImage().convertToFormat(QImage::Format_RGBA8888);
        ASSERT_EQ(ours.width(), 400);
        ASSERT_EQ(ours.height(), 300);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // The QImage below only wraps these bytes and does not copy them, so the buffer must hold
        // all 480000 and outlive the image.
        ASSERT_EQ(raw.size(), 400 * 300 * 4);
        const QImage theirs(reinterpret_cast<const uchar *>(raw.constData()), 400, 300, QImage::Format_RGBA8888);
        const Bbox box = ax->windowBox();
        double sum = 0;
        std::size_t n = 0, off = 0;
        // The window box counts y upwards and the image rows downwards, so the top row is 300 -
        // y1. With a box from y = 33 to 264 the rows run from 38 to 264. The two pixels left out
        // on each side keep the frame out of the comparison.
        for (int py = int(300 - box.y1) + 2; py < int(300 - box.y0) - 2; ++py)
            for (int px = int(box.x0) + 2; px < int(box.x1) - 2; ++px) {
                const QRgb a = ours.pixel(px, py), b = theirs.pixel(px, py);
                // A pixel counts by its worst colour channel, so an error in one channel is not
                // thinned out by the other two.
                const int d = std::max(
                    {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                sum += d;
                off += d > 12;
                ++n;
            }
        // The two limits work together: the mean catches a slight change of colour over the whole
        // mesh, and the share of pixels off by more than 12 levels catches misplaced cells, with
        // up to one percent allowed for blending along the cell edges.
        EXPECT_LT(sum / double(n), 1.5) << shading;
        EXPECT_LT(double(off) / double(n), 0.01) << shading;
    }
}
