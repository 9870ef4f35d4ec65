// Every named colour map (and its reversed form) and the norms against Debian's matplotlib: the
// tables at the default size and resampled, the extremes, norm values with their autoscaled
// limits, inverses and the messages of refused norms.
#include <cmath>
#include <functional>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "oracle.h"
#include "plot/colormaps.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::plot;

namespace {

// Runs a Python script and parses its output as one JSON object. A failed run is recorded with the
// script's error text but doesn't stop the caller, since gtest's fatal assertions can't be used in
// a function that returns a value. Output that isn't valid JSON gives an empty object, so the
// callers' size checks fail next.
QJsonObject runScript(const char *code)
{
    const auto r = tvn::testing::runPython(code);
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8()).object();
}

// Turns a JSON array into doubles. JSON has no infinities or NaN, so the scripts send them as
// strings; a string other than "inf" or "-inf" is read as NaN, and so is null.
std::vector<double> numbers(const QJsonValue &v)
{
    std::vector<double> out;
    for (const QJsonValue &x : v.toArray()) {
        if (x.isString())  // inf, -inf, nan
            out.push_back(x.toString() == "inf" ? INFINITY : x.toString() == "-inf" ? -INFINITY : NAN);
        else
            out.push_back(x.isNull() ? std::nan("") : x.toDouble());
    }
    return out;
}

// Compares two lists number by number. Tolerances don't work for special values, because inf - inf
// is NaN and NaN equals nothing, so infinities must match exactly, sign included, and NaN must
// meet NaN.
void expectNumbers(const std::vector<double> &got, const QJsonValue &ref, double tol, const std::string &what)
{
    const std::vector<double> want = numbers(ref);
    // The loop indexes both lists, so a length mismatch has to end the comparison here. The fatal
    // assertion leaves this helper only; the calling test goes on.
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::isnan(want[i]) || std::isinf(want[i]))
            EXPECT_TRUE(std::isnan(want[i]) ? std::isnan(got[i]) : got[i] == want[i])
                << what << " [" << i << "] " << got[i] << " vs " << want[i];
        else
            EXPECT_NEAR(got[i], want[i], tol) << what << " [" << i << "]";
    }
}

// Each map is stored under "name/size", where None stands for its default size. Integer arguments
// index the colour table directly, while floats are positions from 0 to 1, so arange(N) lists the
// table itself and -1.0 and 2.0 fetch the colours for values below and above the range.
const char *kMapsScript = R"PY(
import json
import numpy as np
import matplotlib
out = {"names": sorted(matplotlib.colormaps, key=lambda s: (s.lower(), s)), "maps": {}}
for name in matplotlib.colormaps:
    for lut in [None, 1, 7, 300]:
        c = matplotlib.cm.get_cmap(name, lut)
        out["maps"]["%s/%s" % (name, lut)] = {
            "N": c.N, "class": type(c).__name__, "name": c.name,
            "lut": np.asarray(c(np.arange(c.N))).ravel().tolist(),
            "ends": np.asarray(c(np.array([-1.0, 2.0]))).ravel().tolist()}
print(json.dumps(out))
)PY";

}  // namespace

TEST(ColorOracle, EveryNamedMapAndItsResampledTables)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    rc().resetToDefaults();
    const QJsonObject ref = runScript(kMapsScript);
    QStringList want;
    for (const QJsonValue &v : ref["names"].toArray())
        want << v.toString();
    // Compares order as well as content: names sort without regard to case, with the exact
    // spelling breaking ties. A missing or extra map stops the test before any table is looked up.
    ASSERT_EQ(colormapNames(), want);
    const QJsonObject maps = ref["maps"].toObject();
    for (auto it = maps.begin(); it != maps.end(); ++it) {
        // Undoes the script's key: "viridis/7" gives the name and a table size of 7, and
        // "viridis/None" asks for the map without a size.
        const QStringList key = it.key().split('/');
        const std::string what = it.key().toStdString();
        const QJsonObject r = it.value().toObject();
        const ColormapPtr c = key[1] == "None" ? getCmap(key[0]) : getCmap(key[0], key[1].toInt());
        EXPECT_EQ(c->N(), r["N"].toInt()) << what;
        EXPECT_EQ(c->className(), r["class"].toString()) << what;
        EXPECT_EQ(c->name(), r["name"].toString()) << what;
        std::vector<double> lut;
        for (int i = 0; i < c->N(); ++i) {
            const Rgba v = c->entry(i);
            // Entries are laid out r, g, b, a, row after row, which is the order ravel() gives on
            // the Python side.
            lut.insert(lut.end(), {v.r, v.g, v.b, v.a});
        }
        expectNumbers(lut, r["lut"], 1e-12, what + " table");
        std::vector<double> ends;
        // The two positions lie outside 0 to 1, so they yield the under and over colours in the
        // order of the script's "ends".
        for (double x : {-1.0, 2.0}) {
            const Rgba v = (*c)(x);
            ends.insert(ends.end(), {v.r, v.g, v.b, v.a});
        }
        expectNumbers(ends, r["ends"], 1e-12, what + " under/over");
    }
}

namespace {

// Each norm is applied to the sample values before its limits are read, because a norm built
// without limits takes them from the data in that first call. Refusals are kept under separate
// keys by stage: "init_error" for the constructor, "error" for applying it and "inverse_error" for
// the inverse. A norm that can't be inverted thus still reports its values and limits. The last
// group is only constructed, as its arguments are expected to be refused at once.
const char *kNormScript = R"PY(
import json, math
import numpy as np
from matplotlib import colors as C
xs = [-100.0, -4.0, -1.0, 0.0, 0.5, 1.0, 2.0, 3.0, 4.9, 5.0, 8.0, 1000.0, float("nan")]
ts = [-0.5, 0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.5]
def enc(v):
    v = float(v)
    return str(v) if math.isinf(v) or math.isnan(v) else v
def run(norm):
    r = {}
    try:
        y = norm(np.ma.masked_invalid(np.array(xs)))  # as images and scatter hand values over
        r["values"] = [enc(v) for v in np.ma.filled(np.ma.asarray(y).astype(float), np.nan)]
        r["limits"] = [norm.vmin, norm.vmax]
        try:
            r["inverse"] = [enc(v) for v in np.ma.filled(np.ma.asarray(norm.inverse(np.array(ts))).astype(float), np.nan)]
        except ValueError as e:
            r["inverse_error"] = str(e)
    except ValueError as e:
        r["error"] = str(e)
    return r
cases = {
    "linear auto": lambda: C.Normalize(),
    "linear set": lambda: C.Normalize(-2, 6),
    "linear clip": lambda: C.Normalize(0, 5, clip=True),
    "linear equal": lambda: C.Normalize(3, 3),
    "linear reversed": lambda: C.Normalize(6, -2),
    "log auto": lambda: C.LogNorm(),
    "log set": lambda: C.LogNorm(1, 100),
    "log clip": lambda: C.LogNorm(0.5, 8, clip=True),
    "log nonpositive": lambda: C.LogNorm(-1, 10),
    "symlog": lambda: C.SymLogNorm(1, 1, -100, 100),
    "symlog e": lambda: C.SymLogNorm(2, 0.5, -50, 50, base=math.e),
    "symlog auto": lambda: C.SymLogNorm(0.5),
    "power": lambda: C.PowerNorm(2, 1, 3),
    "power half auto": lambda: C.PowerNorm(0.5),
    "twoslope": lambda: C.TwoSlopeNorm(0, -2, 4),
    "twoslope auto": lambda: C.TwoSlopeNorm(1),
    "centered": lambda: C.CenteredNorm(),
    "centered half": lambda: C.CenteredNorm(1, 2),
    "boundary": lambda: C.BoundaryNorm([0, 1, 2, 5], 256),
    "boundary both": lambda: C.BoundaryNorm([0, 1, 2, 5], 256, extend="both"),
    "boundary max": lambda: C.BoundaryNorm([0, 1, 2, 5], 256, extend="max"),
    "boundary clip": lambda: C.BoundaryNorm([0, 1, 2, 5], 3, clip=True),
    "boundary one": lambda: C.BoundaryNorm([0, 1], 256),
}
out = {}
for k, f in cases.items():
    try:
        out[k] = run(f())
    except ValueError as e:
        out[k] = {"init_error": str(e)}
for k, f in {"symlog zero": lambda: C.SymLogNorm(0), "twoslope order": lambda: C.TwoSlopeNorm(0, 1, 2),
             "boundary few": lambda: C.BoundaryNorm([1], 3), "boundary bins": lambda: C.BoundaryNorm([1, 2, 3], 1),
             "boundary clip extend": lambda: C.BoundaryNorm([1, 2], 3, clip=True, extend="both")}.items():
    try:
        f()
        out[k] = {}
    except ValueError as e:
        out[k] = {"init_error": str(e)}
print(json.dumps(out))
)PY";

}  // namespace

TEST(ColorOracle, NormValuesLimitsInversesAndMessages)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    const QJsonObject ref = runScript(kNormScript);
    // Results are matched by position, so both lists must repeat the script's xs and ts in the
    // same order, with the NaN last.
    const std::vector<double> xs = {-100, -4, -1, 0, 0.5, 1, 2, 3, 4.9, 5, 8, 1000, NAN};
    const std::vector<double> ts = {-0.5, 0.0, 0.1, 0.25, 0.5, 0.75, 1.0, 1.5};
    // The keys must be spelled as in the script, since they look up the reference results. The
    // values are factories and not finished norms, so that a constructor that throws does so
    // inside the loop's try block and can be checked against its own case.
    const std::map<QString, std::function<NormalizePtr()>> cases = {
        {"linear auto", [] { return std::make_shared<Normalize>(); }},
        {"linear set", [] { return std::make_shared<Normalize>(-2, 6); }},
        {"linear clip", [] { return std::make_shared<Normalize>(0, 5, true); }},
        {"linear equal", [] { return std::make_shared<Normalize>(3, 3); }},
        {"linear reversed", [] { return std::make_shared<Normalize>(6, -2); }},
        {"log auto", [] { return std::make_shared<LogNorm>(); }},
        {"log set", [] { return std::make_shared<LogNorm>(1, 100); }},
        {"log clip", [] { return std::make_shared<LogNorm>(0.5, 8, true); }},
        {"log nonpositive", [] { return std::make_shared<LogNorm>(-1, 10); }},
        {"symlog", [] { return std::make_shared<SymLogNorm>(1, 1, -100, 100); }},
        {"symlog e", [] { return std::make_shared<SymLogNorm>(2, 0.5, -50, 50, false, M_E); }},
        {"symlog auto", [] { return std::make_shared<SymLogNorm>(0.5); }},
        {"power", [] { return std::make_shared<PowerNorm>(2, 1, 3); }},
        {"power half auto", [] { return std::make_shared<PowerNorm>(0.5); }},
        {"twoslope", [] { return std::make_shared<TwoSlopeNorm>(0, -2, 4); }},
        {"twoslope auto", [] { return std::make_shared<TwoSlopeNorm>(1); }},
        {"centered", [] { return std::make_shared<CenteredNorm>(); }},
        {"centered half", [] { return std::make_shared<CenteredNorm>(1, 2); }},
        {"boundary",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{0, 1, 2, 5}, 256);
         }},
        {"boundary both",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{0, 1, 2, 5}, 256, false, "both");
         }},
        {"boundary max",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{0, 1, 2, 5}, 256, false, "max");
         }},
        {"boundary clip",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{0, 1, 2, 5}, 3, true);
         }},
        {"boundary one",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{0, 1}, 256);
         }},
        {"symlog zero", [] { return std::make_shared<SymLogNorm>(0); }},
        {"twoslope order", [] { return std::make_shared<TwoSlopeNorm>(0, 1, 2); }},
        {"boundary few", [] { return std::make_shared<BoundaryNorm>(std::vector<double>{1}, 3); }},
        {"boundary bins",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{1, 2, 3}, 1);
         }},
        {"boundary clip extend",
         [] {
             return std::make_shared<BoundaryNorm>(std::vector<double>{1, 2}, 3, true, "both");
         }},
    };
    // Catches a case added on one side only.
    ASSERT_EQ(cases.size(), std::size_t(ref.size()));
    for (const auto &[name, make] : cases) {
        const std::string what = name.toStdString();
        const QJsonObject r = ref[name].toObject();
        NormalizePtr norm;
        // A refused constructor is a result too: its message must equal the library's. If the
        // library accepted the arguments, the reference text is empty and the comparison fails.
        try {
            norm = make();
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), r["init_error"].toString()) << what;
            continue;
        }
        // The opposite case: the norm was built here although the library refused it. Being fatal,
        // this ends the whole test, not just this case.
        ASSERT_FALSE(r.contains("init_error")) << what;
        std::vector<double> got(xs.size());
        // Some bad limits come to light only now. The reversed norm, 6 down to -2, is constructed
        // without complaint and refused when it is applied.
        try {
            (*norm)(xs.data(), got.data(), xs.size());
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), r["error"].toString()) << what;
            continue;
        }
        ASSERT_FALSE(r.contains("error")) << what << ": " << r["error"].toString().toStdString();
        // The NaN sample is last in xs, so back() is its result. Both sides are overwritten for
        // norms that give table indices, which takes that one known difference out of the
        // comparison.
        if (norm->mapsToIndices())
            got.back() = NAN;  // NaN takes the bad colour here; the library sends it to the over bin
        std::vector<double> want = numbers(r["values"]);
        if (norm->mapsToIndices())
            want.back() = NAN;
        // expectNumbers() takes its reference as JSON, so the adjusted list is packed again, with
        // NaN as the string that numbers() reads back.
        QJsonArray w;
        for (double v : want)
            w.append(std::isnan(v) ? QJsonValue(QStringLiteral("nan")) : QJsonValue(v));
        expectNumbers(got, w, 1e-12, what + " values");
        // The limits can be dereferenced because applying the norm has filled in those left unset.
        // For "linear auto" they are the smallest and largest samples, -100 and 1000, with NaN
        // ignored.
        expectNumbers({*norm->vmin(), *norm->vmax()}, r["limits"], 1e-12, what + " limits");
        if (r.contains("inverse_error")) {
            // One value is enough, since the refusal concerns the kind of norm and not its
            // argument. Reaching the line after the call means nothing was thrown, and that is
            // recorded as a failure.
            try {
                norm->inverse(0.5);
                ADD_FAILURE() << what << ": no inverse expected";
            } catch (const ValueError &e) {
                EXPECT_EQ(e.message(), r["inverse_error"].toString()) << what;
            }
        } else {
            std::vector<double> inv;
            for (double t : ts)
                inv.push_back(norm->inverse(t));
            // Looser than for the forward values, because inverses return to data scale, where
            // numbers in the hundreds carry larger rounding errors.
            expectNumbers(inv, r["inverse"], 1e-9, what + " inverse");
        }
    }
}

TEST(ColorOracle, NamedTablesInTheLibrarysOrderAndTheHueOrderedPalette)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // The xkcd keys carry their "xkcd:" prefix, so merging the two tables loses no CSS name.
    // Sorting tuples of (hsv, name) orders by hue, then saturation, then value, and falls back on
    // the name for equal colours, which makes the order unique.
    const QJsonObject ref = runScript(R"PY(
import json
import matplotlib.colors as C
joined = {**C.CSS4_COLORS, **C.XKCD_COLORS}
byhue = sorted((tuple(C.rgb_to_hsv(C.to_rgb(v))), n) for n, v in joined.items())
print(json.dumps({
    "base": list(C.BASE_COLORS), "tab": list(C.TABLEAU_COLORS),
    "xkcd": [[n, v] for n, v in C.XKCD_COLORS.items()],
    "hue": [[n, C.rgb2hex(C.hsv_to_rgb(h))] for h, n in byhue]}))
)PY");
    auto names = [](const QJsonValue &v) {
        QStringList l;
        for (const QJsonValue &x : v.toArray())
            l << x.toString();
        return l;
    };
    // Order matters in these comparisons: Python dictionaries keep insertion order, so the lists
    // arrive as the library defines them.
    EXPECT_EQ(baseColorNames(), names(ref["base"]));
    EXPECT_EQ(tableauColorNames(), names(ref["tab"]));

    const QJsonArray xkcd = ref["xkcd"].toArray();
    const QStringList ours = xkcdColorNames();
    ASSERT_EQ(ours.size(), xkcd.size());
    for (int i = 0; i < xkcd.size(); ++i) {
        const QString name = xkcd[i][0].toString();
        EXPECT_EQ(ours[i], name);
        // Goes beyond the list of names: each name must also resolve through the general colour
        // parser to the library's hex value.
        EXPECT_EQ(toHex(QVariant(name)), xkcd[i][1].toString()) << name.toStdString();
    }

    const QJsonArray hue = ref["hue"].toArray();
    const QList<NamedColor> &palette = css4XkcdByHue();
    ASSERT_EQ(palette.size(), hue.size());
    int mismatches = 0;
    // Stops after five mismatches, because one misplaced entry shifts those after it and would
    // otherwise flood the output.
    for (int i = 0; i < hue.size() && mismatches < 5; ++i) {
        const NamedColor want{hue[i][0].toString(), hue[i][1].toString()};
        if (!(palette[i] == want)) {
            ++mismatches;
            ADD_FAILURE() << "entry " << i << ": " << palette[i].name.toStdString() << " "
                          << palette[i].hex.toStdString() << " vs " << want.name.toStdString() << " "
                          << want.hex.toStdString();
        }
    }
}

TEST(ColorOracle, XkcdNamesAnyCaseAndUnknownOnesRefused)
{
    EXPECT_EQ(toHex(QVariant("xkcd:Cloudy Blue")), "#acc2d9");
    EXPECT_EQ(toHex(QVariant("XKCD:sky blue"), true), "#75bbfdff");
    // The alpha argument applies to named colours as well: 0.5 becomes 80 where the line above has
    // ff.
    EXPECT_EQ(toHex(toRgba(QVariant("xkcd:sky blue"), 0.5), true), "#75bbfd80");
    // Case is forgiven but spacing is not. "skyblue" is a CSS name, yet behind the prefix it is
    // refused, so the lookup doesn't fall back on the other tables; a space after the colon isn't
    // trimmed either.
    for (const char *bad : {"xkcd:", "xkcd:no such colour", "xkcd:skyblue", "xkcd: sky blue"}) {
        EXPECT_FALSE(isColorLike(QVariant(bad))) << bad;
        EXPECT_THROW(toRgba(QVariant(bad)), ValueError) << bad;
    }
}
