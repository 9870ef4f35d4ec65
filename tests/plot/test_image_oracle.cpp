// Colour maps, the linear norm and images of arrays against Debian's matplotlib: map values and
// tables, the limits, ticks and box of an image axes, and the pixels a small image renders to.
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "oracle.h"
#include "plot/figure.h"
#include "plot/image.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

namespace {

// Two Python scripts each print one JSON object keyed by case name, and the tests repeat the same
// calls in C++ and compare entry by entry. The inputs are written out on both sides, so samples,
// case names and options must be changed together in script and test. A failed run is recorded but
// does not stop the test; it yields an empty object, and the later size checks then fail. The
// first test covers colour maps and norms without drawing; the second covers axes state and
// rendered pixels.
QJsonObject runScript(const char *code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Turns null into NaN. A missing entry reads as an empty list, which the size check in
// expectNumbers reports.
std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray())
        out.push_back(x.isNull() ? std::nan("") : x.toDouble());
    return out;
}

// The tolerance is absolute, and 0 asks for equality. A NaN on either side never matches.
void expectNumbers(const std::vector<double> &got, const QJsonValue &ref, double tol, const std::string &what)
{
    const std::vector<double> want = numbers(ref);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
}

// Values outside [0, 1], the ends, bin edges and NaN (sent as null).
const std::vector<double> kSamples = {-0.5, -1e-9, 0.0,       0.1, 0.25, 1.0 / 3,
                                      0.5,  0.999, 0.9999999, 1.0, 1.2,  std::nan("")};

// The list xs has to equal kSamples in values and order, since results are matched by position: 12
// samples with four channels each give 48 numbers. Passing whole numbers from arange to a map
// picks table entries directly instead of scaling from 0..1.
const char *kColormapScript = R"PY(
import json, math
import numpy as np
import matplotlib
xs = [-0.5, -1e-9, 0.0, 0.1, 0.25, 1.0 / 3, 0.5, 0.999, 0.9999999, 1.0, 1.2, float("nan")]
out = {}
for name in ["viridis", "viridis_r", "gray", "gray_r", "jet", "jet_r"]:
    c = matplotlib.colormaps[name]
    out[name] = {"N": c.N, "class": type(c).__name__, "name": c.name,
                 "values": np.asarray(c(np.array(xs))).ravel().tolist(),
                 "bytes": np.asarray(c(np.arange(c.N), bytes=True)).ravel().tolist()}
for name, n in [("jet", 8), ("viridis", 5)]:
    c = matplotlib.cm.get_cmap(name, n)
    out["%s%d" % (name, n)] = {"N": c.N, "class": type(c).__name__, "name": c.name,
                               "values": np.asarray(c(np.arange(n))).ravel().tolist()}
norm = matplotlib.colors.Normalize(2, 6)
clip = matplotlib.colors.Normalize(2, 6, clip=True)
vs = [0.0, 2.0, 3.0, 6.0, 7.5]
out["norm"] = [float(v) for v in norm(np.array(vs))]
out["clip"] = [float(v) for v in clip(np.array(vs))]
print(json.dumps(out))
)PY";

// state() applies the aspect before it reads anything, because this step can change the box or the
// limits. The case names are the keys by which the C++ table finds its references.
const char *kAxesScript = R"PY(
import json, io
import numpy as np
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
out = {}
def state(ax, im):
    ax.apply_aspect()
    return {"xlim": list(ax.get_xlim()), "ylim": list(ax.get_ylim()), "xticks": [float(t) for t in ax.get_xticks()],
            "yticks": [float(t) for t in ax.get_yticks()], "pos": list(ax.get_position().bounds),
            "aspect": ax.get_aspect(), "extent": list(im.get_extent()), "clim": list(im.get_clim())}
def arr(r, c): return np.arange(float(r * c)).reshape(r, c)
cases = [("default", arr(3, 4), {}), ("lower", arr(3, 4), {"origin": "lower"}), ("wide", arr(2, 10), {}),
         ("tall", arr(10, 2), {}), ("extent", arr(2, 3), {"extent": (0, 30, 5, 0)}),
         ("extent lower", arr(2, 3), {"extent": (10, 0, 0, 5), "origin": "lower"}),
         ("aspect auto", arr(2, 3), {"aspect": "auto"}), ("vmin", arr(20, 30), {"vmin": 100.0}),
         ("vmax", arr(20, 30), {"vmax": 100.0})]
for name, a, kw in cases:
    fig = plt.figure(); ax = fig.add_subplot()
    out[name] = state(ax, ax.imshow(a, **kw))
# a line beyond the image: margins grow from the data limits but stop at the image edges they meet
fig = plt.figure(); ax = fig.add_subplot()
im = ax.imshow(arr(2, 2))
ax.plot([0, 3], [0.5, 2])
out["with line"] = state(ax, im)
# the pixels of a small image with a bad value, at the cell centres
a = arr(3, 4); a[1, 2] = np.nan
fig = plt.figure(figsize=(4, 3), dpi=100); ax = fig.add_subplot()
ax.imshow(a)
buf = io.BytesIO(); fig.savefig(buf, format="rgba", dpi=100)
w, h = fig.canvas.get_width_height()
px = np.frombuffer(buf.getvalue(), np.uint8).reshape(h, w, 4)
cells = []
for r in range(3):
    for c in range(4):
        x, y = ax.transData.transform((c, r))
        cells.append([int(v) for v in px[int(h - y), int(x)][:3]])
out["pixels"] = cells
print(json.dumps(out))
)PY";

}  // namespace

TEST(ImageOracle, ColormapsAndNormMatchTheLibrary)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kColormapScript);
    for (const QString name : {"viridis", "viridis_r", "gray", "gray_r", "jet", "jet_r"}) {
        const std::string what = name.toStdString();
        const QJsonObject r = ref[name].toObject();
        const ColormapPtr c = getCmap(name);
        EXPECT_EQ(c->N(), r["N"].toInt()) << what;
        EXPECT_EQ(c->className(), r["class"].toString()) << what;
        EXPECT_EQ(c->name(), r["name"].toString()) << what;
        std::vector<double> got;
        for (double x : kSamples) {
            // Called with a plain number, the map must also deal with values below 0, above 1 and
            // NaN, which have colours of their own.
            const Rgba v = (*c)(x);
            got.insert(got.end(), {v.r, v.g, v.b, v.a});
        }
        expectNumbers(got, r["values"], 1e-12, what + " values");
        // the whole table in bytes, as images draw it
        const std::vector<QRgb> table = c->premultipliedTable();
        std::vector<double> bytes;
        // Only the N regular entries are compared. These maps are opaque, so premultiplying by
        // alpha leaves the channels equal to matplotlib's plain bytes.
        for (int i = 0; i < c->N(); ++i) {
            const QRgb q = table[std::size_t(i)];
            bytes.insert(bytes.end(), {double(qRed(q)), double(qGreen(q)), double(qBlue(q)), double(qAlpha(q))});
        }
        expectNumbers(bytes, r["bytes"], 0, what + " bytes");
    }
    // Asks for fewer colours than the map has. The key joins name and count, as in "jet8", and the
    // table is read directly, so "viridis" with 5 colours gives 20 numbers.
    for (const auto &[name, n] : {std::pair{"jet", 8}, std::pair{"viridis", 5}}) {
        const std::string what = std::string(name) + " resampled";
        const QJsonObject r = ref[QString::fromLatin1(name) + QString::number(n)].toObject();
        const ColormapPtr c = getCmap(name, n);
        EXPECT_EQ(c->N(), r["N"].toInt()) << what;
        EXPECT_EQ(c->className(), r["class"].toString()) << what;
        EXPECT_EQ(c->name(), r["name"].toString()) << what;
        std::vector<double> got;
        for (const Rgba &v : c->lut())
            got.insert(got.end(), {v.r, v.g, v.b, v.a});
        expectNumbers(got, r["values"], 1e-12, what);
    }
    // Over 2..6, the value 3 becomes 0.25 in both. Outside the limits, 0 and 7.5 become -0.5 and
    // 1.375 without clipping, and 0 and 1 with it.
    const Normalize norm(2, 6), clip(2, 6, true);
    std::vector<double> n, k;
    for (double v : {0.0, 2.0, 3.0, 6.0, 7.5}) {
        n.push_back(norm(v));
        k.push_back(clip(v));
    }
    expectNumbers(n, ref["norm"], 1e-15, "Normalize");
    expectNumbers(k, ref["clip"], 1e-15, "Normalize clip");
}

TEST(ImageOracle, ImageAxesLimitsTicksBoxAndPixels)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kAxesScript);
    // Counterpart of arr() in the script: the numbers from 0 up, row by row, so in a 3 x 4 array
    // index 6 is row 1, column 2.
    auto arr = [](int r, int c) {
        std::vector<double> v(std::size_t(r * c));
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = double(i);
        return v;
    };
    struct Case {
        const char *name;
        int rows, cols;
        ImshowOptions opts;
    };
    // The options are filled in by index just below, so a new case belongs at the end; one put in
    // the middle would shift them onto the wrong names.
    std::vector<Case> cases = {{"default", 3, 4, {}},     {"lower", 3, 4, {}},  {"wide", 2, 10, {}},
                               {"tall", 10, 2, {}},       {"extent", 2, 3, {}}, {"extent lower", 2, 3, {}},
                               {"aspect auto", 2, 3, {}}, {"vmin", 20, 30, {}}, {"vmax", 20, 30, {}}};
    cases[1].opts.origin = "lower";
    // The order is left, right, bottom, top, so this image has its first row at y = 0, at the top
    // of a y axis that runs downwards.
    cases[4].opts.extent = std::array<double, 4>{0, 30, 5, 0};
    cases[5].opts.extent = std::array<double, 4>{10, 0, 0, 5};
    cases[5].opts.origin = "lower";
    cases[6].opts.aspect = "auto";
    // Only one limit is given here and in the next case; the other comes from the data, which runs
    // from 0 to 599.
    cases[7].opts.vmin = 100.0;
    cases[8].opts.vmax = 100.0;
    auto check = [&](Axes *ax, AxesImage &im, const QString &name) {
        const std::string what = name.toStdString();
        const QJsonObject r = ref[name].toObject();
        // Has to come before the limits and the position are read, as in the script, because
        // fitting the aspect can shrink the box.
        ax->applyAspect();
        const auto [x0, x1] = ax->xlim();
        const auto [y0, y1] = ax->ylim();
        expectNumbers({x0, x1}, r["xlim"], 1e-12, what + " xlim");
        expectNumbers({y0, y1}, r["ylim"], 1e-12, what + " ylim");
        const Bbox p = ax->position();
        expectNumbers({p.x0, p.y0, p.width(), p.height()}, r["pos"], 1e-12, what + " position");
        // The aspect arrives as the string "auto" or as a number, so the JSON type decides how to
        // compare.
        if (r["aspect"].isString())
            EXPECT_EQ(ax->aspect().toString(), r["aspect"].toString()) << what;
        else
            EXPECT_EQ(ax->aspect().toDouble(), r["aspect"].toDouble()) << what;
        expectNumbers(ax->xticks(), r["xticks"], 1e-9, what + " xticks");
        expectNumbers(ax->yticks(), r["yticks"], 1e-9, what + " yticks");
        const auto e = im.extent();
        expectNumbers({e[0], e[1], e[2], e[3]}, r["extent"], 0, what + " extent");
        const auto [lo, hi] = im.clim();
        // A limit that is still unset becomes NaN and so fails the comparison.
        expectNumbers({lo.value_or(NAN), hi.value_or(NAN)}, r["clim"], 0, what + " clim");
    };
    for (const Case &c : cases) {
        // Both sides use their default figure size here. The size matters, because the box left
        // after fitting the aspect depends on the shape of the figure.
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        auto im = ax->imshow(arr(c.rows, c.cols), c.rows, c.cols, c.opts);
        check(ax, *im, c.name);
    }
    {
        Figure fig;
        Axes *ax = fig.addSubplot(1, 1, 1);
        auto im = ax->imshow(arr(2, 2), 2, 2);
        // The line reaches x = 3 while the image ends at 1.5, so the limits must take in both. It
        // is drawn after the image, in the same order as in the script.
        ax->plot({0, 3}, {0.5, 2});
        check(ax, *im, "with line");
    }
    {
        Figure fig(QSizeF(4, 3), 100.0);
        Axes *ax = fig.addSubplot(1, 1, 1);
        std::vector<double> a = arr(3, 4);
        // Row 1, column 2, the cell the script sets to NaN; both sides must show the background
        // there.
        a[6] = std::nan("");
        ax->imshow(a, 3, 4);
        const QImage img = fig.renderImage();
        const QJsonArray want = ref["pixels"].toArray();
        // Three rows of four cells. The check guards the indexing by r * 4 + c below.
        ASSERT_EQ(want.size(), 12);
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const QPointF d = ax->transData()->map({double(c), double(r)});
                // Cuts the position down to a whole pixel and flips y just as the script does, so
                // both sides read the same pixel.
                const QRgb got = img.pixel(int(d.x()), int(img.height() - d.y()));
                expectNumbers({double(qRed(got)), double(qGreen(got)), double(qBlue(got))}, want[r * 4 + c], 0,
                              "pixel of cell " + std::to_string(r) + "," + std::to_string(c));
            }
    }
}
