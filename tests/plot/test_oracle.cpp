// Tick positions, tick labels, colours and number formatting checked against Debian's matplotlib
// and Python on a table of cases (one interpreter run per table).
#include <cmath>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "oracle.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "plot/pyformat.h"
#include "plot/rcparams.h"
#include "plot/ticker.h"

using namespace tvn::plot;

namespace {

// Runs tickers, number formatting, colours and named properties side by side with a real Python
// interpreter. Each test turns its table of cases into a JSON array, passes it to a script on
// standard input through runOracle(), then puts the same cases through the C++ code and compares
// the two. Results are matched by index alone, so a script has to print one entry for each case,
// in order, even where Python raises. The scripts therefore print a marker for an exception they
// catch, and where an error is an expected result the C++ side builds the same marker from its own
// exception.
QJsonObject paramsJson(const tvn::Dict &p)
{
    QJsonObject o;
    // The keys go out unchanged because the ticker script unpacks the object with ** and takes
    // them as Python keyword arguments. An empty dictionary becomes {}, which counts as false in
    // Python, so the script then skips set_params().
    for (const auto &[k, v] : p)
        o.insert(k, QJsonValue::fromVariant(v));
    return o;
}

// Meant for finite values: JSON has no number for NaN or infinity, and Qt writes them as null.
QJsonArray doublesJson(const std::vector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

// A failed run is only recorded by the EXPECT, since a function that returns a value cannot use
// ASSERT. Output that is not JSON gives a null document whose array() and object() are empty, so
// callers compare the number of entries with their table before they index into the result.
QJsonDocument runOracle(const QString &code, const QJsonArray &cases)
{
    const auto r = tvn::testing::runPython(code, {}, QJsonDocument(cases).toJson());
    EXPECT_TRUE(r.ok()) << r.err.toStdString();
    return QJsonDocument::fromJson(r.out.toUtf8());
}

// Gives a formatter the view limits and nothing else, the counterpart of class Ax in the ticker
// script. The limits come back in the order they were given, without sorting.
class FakeAxis : public TickAxis {
public:
    FakeAxis(double a, double b) : m_a(a), m_b(b) {}
    std::pair<double, double> viewInterval() const override { return {m_a, m_b}; }

private:
    double m_a, m_b;
};

// Serves both ticker tests. A case of kind "loc" yields a plain list of tick values, any other
// kind an object with the labels and the offset text, and an exception yields an object with the
// single key "error". The offset is read after format_ticks() because matplotlib works it out from
// the locations it was last given.
const char *kTickerScript = R"PY(
import json, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.ticker as T
class Ax:
    def __init__(s, v): s.v = tuple(v)
    def get_view_interval(s): return s.v
    def get_minpos(s): return 1e-300
out = []
for c in json.load(sys.stdin):
    try:
        if c["kind"] == "loc":
            loc = getattr(T, c["cls"])(**c["params"])
            if c.get("set"):
                loc.set_params(**c["set"])
            out.append([float(v) for v in loc.tick_values(c["vmin"], c["vmax"])])
        else:
            f = getattr(T, c["cls"])(**c["params"])
            f.axis = Ax(c["view"])
            labels = f.format_ticks(c["locs"])
            out.append({"labels": labels, "offset": f.get_offset() if hasattr(f, "get_offset") else ""})
    except Exception as e:
        out.append({"error": type(e).__name__})
print(json.dumps(out))
)PY";

}  // namespace

// Both sides build the locator from the same class name and parameters, and the two tick lists
// must agree in length before their values are compared.
TEST(Oracle, LocatorTickValues)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // The rc parameters outlive a single test, so a value changed elsewhere in the same process
    // could otherwise still be in force here.
    rc().resetToDefaults();
    // The params go to the constructor, while set is applied afterwards through setParams(), so a
    // row can check that a later change takes effect. Rows without a second step leave set empty.
    struct Case {
        QString cls;
        tvn::Dict params;
        double vmin, vmax;
        tvn::Dict set = {};
    };
    // Beside ordinary ranges the rows hold limits that are equal (-1, -1), reversed (5, 2), tiny
    // (1e-12 to 3e-12) or far from zero with a small span (1e6 to 1e6 + 3), where step choice and
    // rounding are most delicate. The log rows include a range within one decade, 2 to 5, and the
    // symmetrical ones a range wholly inside the linear part, -0.5 to 0.5 with linthresh 1.
    const std::vector<Case> cases = {
        {"MaxNLocator", {{"nbins", 5}}, 0, 1},
        {"MaxNLocator", {{"nbins", 5}}, 0, 7.3},
        {"MaxNLocator", {{"nbins", 5}}, -3.2, 18.7},
        {"MaxNLocator", {{"nbins", 4}}, 1e-5, 3e-5},
        {"MaxNLocator", {{"nbins", 6}}, 1000.1, 1000.9},
        {"MaxNLocator", {{"nbins", 6}}, 1e6, 1e6 + 3},
        {"MaxNLocator", {{"nbins", 5}}, -1, -1},
        {"MaxNLocator", {{"nbins", 5}, {"integer", true}}, 0, 3.7},
        {"MaxNLocator", {{"nbins", 5}, {"symmetric", true}}, -2, 5},
        {"MaxNLocator", {{"nbins", 5}, {"prune", "both"}}, 0, 10},
        {"MaxNLocator", {{"nbins", 5}, {"steps", QVariantList{1, 2, 5}}}, 0, 13},
        {"MaxNLocator", {{"nbins", 3}, {"min_n_ticks", 3}}, 0.2, 0.9},
        {"MaxNLocator", {{"nbins", 10}}, 5, 2},
        {"AutoLocator", {}, 0, 1},
        {"AutoLocator", {}, 0, 0.0033},
        {"AutoLocator", {}, 123456, 123789},
        {"AutoLocator", {}, -50, 1e4},
        {"AutoLocator", {}, 1e-12, 3e-12},
        {"LinearLocator", {{"numticks", 5}}, 0, 1},
        {"LinearLocator", {}, 2, 3},
        {"LinearLocator", {}, 4, 4},
        {"MultipleLocator", {{"base", 0.25}}, 0.1, 1.3},
        {"MultipleLocator", {{"base", 5.0}}, -12, 33},
        {"FixedLocator", {{"locs", QVariantList{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, {"nbins", 3}}, 0, 10},
        {"FixedLocator", {{"locs", QVariantList{-3, -1, 2, 5, 9}}}, 0, 10, {{"nbins", 2}}},
        {"LogLocator", {}, 1, 1000},
        {"LogLocator", {}, 0.01, 1e5},
        {"LogLocator", {{"numticks", 5}}, 1e-3, 1e12},
        {"LogLocator", {{"subs", "auto"}}, 1, 100},
        {"LogLocator", {{"subs", "all"}}, 3, 300},
        {"LogLocator", {{"base", 2.0}}, 1, 64},
        {"LogLocator", {{"subs", QVariantList{1.0, 2.0, 5.0}}}, 1, 1000},
        {"LogLocator", {{"subs", "auto"}}, 2, 5},
        {"SymmetricalLogLocator", {{"linthresh", 1.0}, {"base", 10.0}}, -100, 100},
        {"SymmetricalLogLocator", {{"linthresh", 1.0}, {"base", 10.0}}, 0, 1e4},
        {"SymmetricalLogLocator", {{"linthresh", 1.0}, {"base", 10.0}}, -0.5, 0.5},
        {"SymmetricalLogLocator", {{"linthresh", 2.0}, {"base", 10.0}}, -1e3, 5},
        {"SymmetricalLogLocator", {{"linthresh", 1.0}, {"base", 10.0}}, -1e6, 1e8, {{"numticks", 5}}},
        {"SymmetricalLogLocator", {{"linthresh", 1.0}, {"base", 10.0}}, -3e3, 7e3, {{"subs", QVariantList{1.0, 5.0}}}},
    };
    QJsonArray in;
    for (const Case &c : cases)
        in.append(QJsonObject{{"kind", "loc"},
                              {"cls", c.cls},
                              {"params", paramsJson(c.params)},
                              {"set", paramsJson(c.set)},
                              {"vmin", c.vmin},
                              {"vmax", c.vmax}});
    const QJsonArray out = runOracle(kTickerScript, in).array();
    // Has to stop the test, as the loop below indexes the array by case number.
    ASSERT_EQ(out.size(), int(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        auto loc = makeLocator(c.cls, c.params);
        // Called for every row, even with an empty dictionary, where the script makes no such
        // call. An empty set must therefore leave the locator as it was built.
        loc->setParams(c.set);
        const std::vector<double> ours = loc->tickValues(c.vmin, c.vmax);
        // If Python raised, the entry is an object and toArray() gives an empty list, so the size
        // check below fails for a locator that did return ticks.
        const QJsonArray ref = out[int(i)].toArray();
        // Names the row in the failure message. The assertion after it leaves the whole test, so
        // rows behind a wrong tick count are not compared in that run.
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 #%4").arg(c.cls).arg(c.vmin).arg(c.vmax).arg(i).toStdString());
        ASSERT_EQ(int(ours.size()), ref.size());
        // The tolerance is relative above 1 and absolute below it: a reference of 1e6 allows a
        // difference of 1e-6, a reference of 0.25 allows 1e-12. The size check above keeps ours[k]
        // in range.
        for (int k = 0; k < ref.size(); ++k)
            EXPECT_NEAR(ours[k], ref[k].toDouble(), 1e-12 * std::max(1.0, std::fabs(ref[k].toDouble())));
    }
}

// Compares the label texts and the offset text exactly, with no tolerance, since both are strings.
TEST(Oracle, FormatterLabelsAndOffsets)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    rc().resetToDefaults();
    // An empty locs means that the locations are filled in from AutoLocator before the table is
    // sent.
    struct Case {
        QString cls;
        tvn::Dict params;
        double vmin, vmax;
        std::vector<double> locs = {};
    };
    // The locations come from the C++ locators and are sent to Python as data. Both formatters
    // thus label the same numbers, and a locator that disagrees with matplotlib cannot show up
    // here as a wrong label.
    auto autoTicks = [](double a, double b) { return AutoLocator().tickValues(a, b); };
    auto logTicks = [](double a, double b) { return LogLocator().tickValues(a, b); };
    // Not const, because missing locations are filled in below. Some rows leave the usual ground
    // on purpose: FixedFormatter gets three locations for two strings, LogFormatter gets 1e5 and
    // 0.1 outside its view of 1 to 1000, and EngFormatter gets 999.99, which sits just under the
    // next prefix, along with 1e27 and 1e-30.
    std::vector<Case> cases = {
        {"ScalarFormatter", {}, 0, 1},
        {"ScalarFormatter", {}, 1000.1, 1000.9},
        {"ScalarFormatter", {}, 1e-7, 5e-7},
        {"ScalarFormatter", {}, 1e7, 5e7},
        {"ScalarFormatter", {}, 123456, 123789},
        {"ScalarFormatter", {}, -5e-6, 5e-6},
        {"ScalarFormatter", {}, -3.2, 18.7},
        {"ScalarFormatter", {}, 0.999, 1.001},
        {"ScalarFormatter", {{"useMathText", true}}, 1e7, 5e7},
        {"ScalarFormatter", {{"useMathText", true}}, 1000.1, 1000.9},
        {"ScalarFormatter", {{"useOffset", false}}, 1000.1, 1000.9},
        {"ScalarFormatter", {{"useOffset", 1000.0}}, 1000.1, 1000.9},
        {"ScalarFormatter", {}, 0, 1, {0.5}},
        {"LogFormatterSciNotation", {}, 1, 1e5, logTicks(1, 1e5)},
        {"LogFormatterSciNotation", {}, 1, 30, {2, 3, 4, 5, 6, 7, 8, 9, 20, 30}},
        {"LogFormatterSciNotation", {{"labelOnlyBase", true}}, 1, 30, {1, 2, 3, 10, 20}},
        {"LogFormatterMathtext", {}, 1e-3, 1e3, logTicks(1e-3, 1e3)},
        {"LogFormatterMathtext", {}, 1, 5, {1, 2, 3, 4, 5}},
        {"LogFormatterExponent", {}, 1e-3, 1e3, logTicks(1e-3, 1e3)},
        {"LogFormatter", {}, 1, 1000, {1, 10, 100, 1000, 1e5, 0.1}},
        {"LogFormatter", {{"base", 2.0}}, 1, 64, {1, 2, 4, 8, 16, 32, 64}},
        {"EngFormatter", {{"unit", "V"}}, 0, 0.005},
        {"EngFormatter", {{"places", 1}}, 1e3, 5e4},
        {"EngFormatter", {{"unit", "Hz"}, {"sep", ""}}, -2e6, 2e6},
        {"EngFormatter", {}, 0, 1, {0, 999.99, 1e27, 1e-30}},
        {"PercentFormatter", {{"xmax", 1.0}}, 0, 1},
        {"PercentFormatter", {{"decimals", 2}}, 0, 30},
        {"PercentFormatter", {}, 0, 0.3},
        {"StrMethodFormatter", {{"fmt", "{x:.2f} mV"}}, -1, 1},
        {"StrMethodFormatter", {{"fmt", "{x:,.0f}"}}, 0, 5e6},
        {"StrMethodFormatter", {{"fmt", "{pos}:{x:g}"}}, 0, 1},
        {"FormatStrFormatter", {{"fmt", "%1.1f%%"}}, 0, 100},
        {"FormatStrFormatter", {{"fmt", "%.3e"}}, 0, 1e-3},
        {"FormatStrFormatter", {{"fmt", "%d"}}, -3.2, 18.7},
        {"FixedFormatter", {{"seq", QStringList{"a", "b"}}}, 0, 3, {0, 1, 2}},
    };
    // Must run before the JSON is built, so that Python and formatTicks() receive the same list.
    for (Case &c : cases)
        if (c.locs.empty())
            c.locs = autoTicks(c.vmin, c.vmax);
    QJsonArray in;
    // The view travels apart from the locations because a formatter may look at both; the script
    // puts it into Ax, the loop below into FakeAxis.
    for (const Case &c : cases)
        in.append(QJsonObject{{"kind", "fmt"},
                              {"cls", c.cls},
                              {"params", paramsJson(c.params)},
                              {"view", QJsonArray{c.vmin, c.vmax}},
                              {"locs", doublesJson(c.locs)}});
    const QJsonArray out = runOracle(kTickerScript, in).array();
    ASSERT_EQ(out.size(), int(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        FakeAxis axis(c.vmin, c.vmax);
        auto f = makeFormatter(c.cls, c.params);
        // The formatter is handed the address of a local. The axis is declared first and so is
        // destroyed last, which keeps the pointer valid for as long as the formatter exists.
        f->setAxis(&axis);
        const QStringList labels = f->formatTicks(c.locs);
        const QJsonObject ref = out[int(i)].toObject();
        SCOPED_TRACE(QStringLiteral("%1 %2..%3 #%4").arg(c.cls).arg(c.vmin).arg(c.vmax).arg(i).toStdString());
        // No row of this table is expected to fail in Python, so an error entry ends the test and
        // shows the exception type.
        ASSERT_FALSE(ref.contains("error")) << ref["error"].toString().toStdString();
        QStringList refLabels;
        for (const auto &v : ref["labels"].toArray())
            refLabels << v.toString();
        // Joined into one string, so a mismatch prints the whole row of labels and a different
        // number of labels is caught by the same comparison.
        EXPECT_EQ(labels.join(" | ").toStdString(), refLabels.join(" | ").toStdString());
        // Read only after formatTicks(), the same order as in the script, because the offset
        // belongs to the locations just formatted.
        EXPECT_EQ(f->offsetText().toStdString(), ref["offset"].toString().toStdString());
    }
}

// Four ways of turning a number into text are held against Python: repr(), format() of a float,
// format() of an int and the % operator.
TEST(Oracle, NumberFormattingMatchesPython)
{
    // The json module is part of Python's standard library, so this table does not need
    // matplotlib.
    TVN_REQUIRE_PYTHON_MODULES("json");
    // The kind selects the function on both sides, and fmt stays empty for "repr", which takes no
    // format.
    struct Case {
        QString kind, fmt;
        double x;
    };
    // The values sit where the rules change. In Python repr() gives 1000000000000000.0 for 1e15
    // but 1e+16 for 1e16, and 0.0001 but 1e-05 one step lower. With ".2f", 2.675 gives 2.67,
    // because the nearest double lies just below it. Some rows must fail: "d" on a float is a
    // ValueError, while "%#x" on a float and a format without a conversion are TypeErrors. In
    // Python "%a" is the ascii() text, not the hexadecimal form that C prints.
    const std::vector<Case> cases = {
        {"repr", "", 1.0},
        {"repr", "", 0.1},
        {"repr", "", 1e-5},
        {"repr", "", 1e16},
        {"repr", "", 1e15},
        {"repr", "", 123.456},
        {"repr", "", -2.5e-300},
        {"repr", "", 0.0001},
        {"repr", "", 1.0 / 3},
        {"repr", "", 2.0 * 5e22},
        {"spec", ".2f", 3.14159},
        {"spec", "", 2.0},
        {"spec", ">8.3e", -1234.5},
        {"spec", "+,.1f", 1234567.891},
        {"spec", ".0%", 0.256},
        {"spec", "g", 1e-5},
        {"spec", ".3g", 1234.0},
        {"spec", ".3", 1.0},
        {"spec", ".2", 100.0},
        {"spec", "#.3g", 1.0},
        {"spec", "010.2f", -3.5},
        {"spec", "^9.1f", 2.25},
        {"spec", "*<7g", 0.5},
        {"spec", "e", 0.0},
        {"spec", "G", 1e-20},
        {"spec", ".2f", 2.675},
        {"spec", "_.2f", 1e6},
        {"spec", " .1f", 1.0},
        {"spec", "f", 1e300},
        {"spec", ".1f", NAN},
        {"spec", "d", 1.0},
        {"spec", ".1E", INFINITY},
        {"pct", "%1.1f%%", 12.345},
        {"pct", "%g", 1e-5},
        {"pct", "%d", -2.7},
        {"pct", "%.3e", 123456.0},
        {"pct", "%+08.2f", 3.14159},
        {"pct", "%s", 0.1},
        {"pct", "%5.1f mV", 2.0},
        {"pct", "%-6d|", 42.0},
        {"pct", "%#x", 3.0},
        {"pct", "no conversion", 1.0},
        {"pct", "%i", 1e3},
        {"pct", "%r", 2.5},
        {"pct", "%a", 1.5},
        {"pct", "%-7a|", -0.25},
        {"pct", "%.2a", 1.25},
        {"pct", "%a", NAN},
        {"int", "05d", -42},
        {"int", ",", 1234567},
        {"int", "x", 255},
        {"int", ".2f", 3},
        {"int", "+d", 7},
        {"int", "#b", 5},
    };
    // The float() and int() calls settle the type again after the trip through JSON: 1.0 may
    // arrive as the integer 1, whose repr() would be 1 and not 1.0. They also turn the spellings
    // of NaN and infinity back into numbers.
    const char *script = R"PY(
import json, sys
out = []
for c in json.load(sys.stdin):
    x = c["x"]
    try:
        if c["kind"] == "repr": out.append(repr(float(x)))
        elif c["kind"] == "spec": out.append(format(float(x), c["fmt"]))
        elif c["kind"] == "int": out.append(format(int(x), c["fmt"]))
        else: out.append(c["fmt"] % float(x))
    except Exception as e:
        out.append("!" + type(e).__name__)
print(json.dumps(out))
)PY";
    QJsonArray in;
    for (const Case &c : cases) {
        QJsonObject o{{"kind", c.kind}, {"fmt", c.fmt}};
        // JSON has no nan/inf; Python reads them back from these spellings.
        if (std::isnan(c.x) || std::isinf(c.x))
            o.insert("x", QJsonValue(tvn::pyFloatRepr(c.x)));
        else
            o.insert("x", c.x);
        in.append(o);
    }
    const QJsonArray out = runOracle(script, in).array();
    ASSERT_EQ(out.size(), int(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        QString ours;
        // Only these two exception types are turned into markers. Any other one leaves the loop
        // and fails the test.
        try {
            if (c.kind == "repr")
                ours = tvn::pyFloatRepr(c.x);
            else if (c.kind == "spec")
                ours = formatFloat(c.x, c.fmt);
            else if (c.kind == "int")
                ours = formatInt((long long)c.x, c.fmt);
            else
                ours = percentFormat(c.fmt, c.x);
        } catch (const tvn::TypeError &) {
            // Spelled as the script spells it, an exclamation mark and the Python type name, so
            // one comparison covers results and errors alike.
            ours = "!TypeError";
        } catch (const tvn::ValueError &) {
            ours = "!ValueError";
        }
        EXPECT_EQ(ours.toStdString(), out[int(i)].toString().toStdString())
            << c.kind.toStdString() << " '" << c.fmt.toStdString() << "' " << c.x;
    }
}

// Converts single colour specifications first, then checks the two name tables against the ones
// matplotlib carries.
TEST(Oracle, ColorConversions)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // In matplotlib "C3" and "C12" index the colour cycle, which is itself an rc parameter. The
    // default cycle has ten entries, so C12 wraps round to the one at index 2.
    rc().resetToDefaults();
    // A component of 0.5 scales to 127.5, halfway between two byte values, so it shows which way a
    // tie is rounded. The short form "#abc" doubles each digit to aabbcc. The last three
    // specifications are invalid: an unknown name, a grey above 1 and five hex digits.
    const QVariantList specs = {"red",
                                "C3",
                                "C12",
                                "tab:olive",
                                "#abc",
                                "#abcd",
                                "#A1B2C3",
                                "#a1b2c3d4",
                                "0.25",
                                "none",
                                "g",
                                "c",
                                "darkslategrey",
                                "rebeccapurple",
                                "Red",
                                QVariantList{0.1, 0.2, 0.3},
                                QVariantList{0.1, 0.2, 0.3, 0.4},
                                QVariantList{0.5, 1.0 / 3, 1.0 / 255 * 127.5, 0.5},
                                "notacolor",
                                "1.5",
                                "#12345"};
    // Only ValueError becomes a marker. Any other exception ends the script before it prints, and
    // runOracle() then reports the failed run.
    const char *script = R"PY(
import json, sys
import matplotlib.colors as C
out = {"cases": [], "css4": C.CSS4_COLORS, "tableau": list(C.TABLEAU_COLORS)}
for c in json.load(sys.stdin):
    if isinstance(c, list): c = tuple(c)
    try: out["cases"].append(C.to_hex(c, keep_alpha=True))
    except ValueError: out["cases"].append("!ValueError")
print(json.dumps(out))
)PY";
    QJsonArray in;
    for (const QVariant &s : specs)
        in.append(QJsonValue::fromVariant(s));
    const QJsonObject out = runOracle(script, in).object();
    const QJsonArray ref = out["cases"].toArray();
    ASSERT_EQ(ref.size(), specs.size());
    for (int i = 0; i < specs.size(); ++i) {
        QString ours;
        try {
            // The second argument keeps the alpha digits, to match keep_alpha=True in the script.
            ours = toHex(specs[i], true);
        } catch (const tvn::ValueError &) {
            ours = "!ValueError";
        }
        EXPECT_EQ(ours.toStdString(), ref[i].toString().toStdString()) << specs[i].toString().toStdString();
    }
    // the ten names in the order of the colour cycle they make
    QStringList tableau;
    for (const QJsonValue &v : out["tableau"].toArray())
        tableau << v.toString();
    // Compares the lists as a whole, so the order counts as well as the names.
    EXPECT_EQ(tableauColorNames(), tableau);
    const QJsonObject css4 = out["css4"].toObject();
    // Together with the loop below this covers both directions: each of matplotlib's names must
    // resolve, and equal counts leave no room for extra ones.
    EXPECT_EQ(css4ColorNames().size(), css4.size());
    // Called here without the alpha argument, since the table holds plain six-digit colours. The
    // reference is lowered first because matplotlib writes these in capitals.
    for (auto it = css4.begin(); it != css4.end(); ++it)
        EXPECT_EQ(toHex(QVariant(it.key())).toStdString(), it.value().toString().toLower().toStdString())
            << it.key().toStdString();
}

// Sets properties by keyword, reads one back by name, and compares the Python repr of the value.
// Many rows set by alias and read by the full name, or the other way round, so both spellings must
// reach the same property.
TEST(Oracle, PropertiesByNameReadBackAsTheLibraryReportsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // Some rows read what they never set, such as the line style of an untouched Spine, and so
    // depend on the defaults.
    rc().resetToDefaults();
    struct Case {
        const char *cls;
        tvn::Dict set;
        const char *get;
    };
    // The marker rows use both the number 3 and the string "3", which are different markers in
    // matplotlib; the repr keeps them apart. Other rows ask for errors: an unknown property in set
    // or get, a marker that does not exist, and lw given together with its alias linewidth.
    const std::vector<Case> cases = {
        {"Line2D", {{"lw", 2.5}}, "linewidth"},
        {"Line2D", {{"linewidth", "4"}}, "lw"},
        {"Line2D", {{"c", "r"}, {"alpha", 0.5}}, "color"},
        {"Line2D", {{"color", QVariantList{0.1, 0.2, 0.3}}}, "c"},
        {"Line2D", {{"marker", 3}}, "marker"},
        {"Line2D", {{"marker", "3"}}, "marker"},
        {"Line2D", {{"marker", "o"}, {"mec", "k"}}, "markeredgecolor"},
        {"Line2D", {{"marker", "o"}}, "mec"},
        {"Line2D", {{"fillstyle", "none"}}, "markerfacecolor"},
        {"Line2D", {{"ls", "dashed"}}, "linestyle"},
        {"Line2D", {{"ls", "None"}}, "ls"},
        {"Line2D", {{"ds", "steps-mid"}}, "drawstyle"},
        {"Line2D", {{"ms", 7}}, "markersize"},
        {"Line2D", {{"mew", 0.5}}, "markeredgewidth"},
        {"Line2D", {{"ydata", QVariantList{1.5, 2.5}}}, "ydata"},
        {"Line2D", {{"visible", false}, {"zorder", 4}}, "visible"},
        {"Line2D", {{"zorder", 4}}, "zorder"},
        {"Line2D", {{"label", "trace"}}, "label"},
        {"Line2D", {{"foo", 1}}, "color"},
        {"Line2D", {{"lw", 1}, {"linewidth", 2}}, "lw"},
        {"Line2D", {}, "foo"},
        {"Line2D", {{"marker", "bogus"}}, "marker"},
        {"Text", {{"ha", "right"}}, "horizontalalignment"},
        {"Text", {{"size", 14}}, "fontsize"},
        {"Text", {{"weight", "bold"}}, "fontweight"},
        {"Text", {{"fontweight", 700}}, "weight"},
        {"Text", {{"family", "serif"}}, "fontfamily"},
        {"Text", {{"rotation", "vertical"}}, "rotation"},
        {"Text", {{"color", "0.25"}}, "c"},
        {"Text", {{"position", QVariantList{0.25, 0.75}}}, "position"},
        {"Text", {{"text", "abc"}}, "text"},
        {"Text", {{"lw", 1}}, "text"},
        {"Rectangle", {{"fc", "red"}}, "facecolor"},
        {"Rectangle", {{"ec", "blue"}, {"alpha", 0.5}}, "edgecolor"},
        {"Rectangle", {{"ls", "--"}}, "linestyle"},
        {"Rectangle", {{"hatch", "//"}}, "hatch"},
        {"Rectangle", {}, "hatch"},
        {"Rectangle", {{"width", 3.5}}, "width"},
        {"Rectangle", {{"xy", QVariantList{0.5, 0.25}}}, "xy"},
        {"Axes", {{"xlim", QVariantList{0.0, 5.0}}}, "xlim"},
        {"Axes", {{"fc", "0.5"}}, "facecolor"},
        {"Axes", {{"xscale", "log"}}, "xscale"},
        {"Axes", {{"title", "T"}}, "title"},
        {"Axes", {{"ylabel", "current (pA)"}}, "ylabel"},
        {"Spine", {{"lw", 2}}, "linewidth"},
        {"Spine", {}, "linestyle"},
        {"Spine", {{"color", "red"}}, "edgecolor"},
        {"Spine", {{"position", QVariantList{"outward", 10.0}}}, "position"},
        {"Spine", {{"visible", false}}, "visible"},
    };
    // The norm() helper turns tuples and arrays into lists and numpy scalars into plain numbers,
    // so the comparison is about values and not about the container matplotlib happens to return.
    // The artists in make start with the same data as the ones built in the loop below.
    const QString script = R"PY(
import json, sys
import matplotlib
matplotlib.use("Agg")
import matplotlib.pyplot as plt
import matplotlib.artist as martist
from matplotlib.lines import Line2D
from matplotlib.text import Text
from matplotlib.patches import Rectangle
import numpy as np
def norm(v):
    if isinstance(v, (tuple, list, np.ndarray)):
        return [norm(x) for x in v]
    if isinstance(v, np.generic):
        return v.item()
    return v
make = {"Line2D": lambda: Line2D([0.0, 1.0], [0.0, 1.0]), "Text": lambda: Text(0, 0, "t"),
        "Rectangle": lambda: Rectangle((0.0, 0.0), 1.0, 1.0), "Axes": lambda: plt.figure().add_subplot(1, 1, 1),
        "Spine": lambda: plt.figure().add_subplot(1, 1, 1).spines["left"]}
out = []
for c in json.load(sys.stdin):
    a = make[c["cls"]]()
    try:
        a.set(**eval(c["set"]))
        out.append(repr(norm(martist.getp(a, c["get"]))))
    except Exception as e:
        out.append("!" + type(e).__name__ + ": " + str(e))
print(json.dumps(out))
)PY";
    QJsonArray in;
    // The properties travel as the text of a Python dictionary, which the script evaluates,
    // because JSON would blur the number types: the 10.0 of a spine position could come back as 10
    // and give another repr.
    for (const Case &c : cases)
        in.append(QJsonObject{{"cls", c.cls}, {"set", tvn::pyRepr(c.set.toVariant())}, {"get", c.get}});
    const QJsonArray out = runOracle(script, in).array();
    ASSERT_EQ(out.size(), int(cases.size()));
    // Lives outside the loop because the Spine and Axes rows take their artists from its subplots.
    Figure fig;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        ArtistPtr a;
        // A class name not listed in this chain falls through to an Axes, so a new kind of artist
        // needs a branch here as well as an entry in make.
        if (c.cls == QLatin1String("Line2D"))
            a = std::make_shared<Line2D>(std::vector<double>{0, 1}, std::vector<double>{0, 1});
        else if (c.cls == QLatin1String("Text"))
            a = std::make_shared<Text>(0, 0, "t");
        else if (c.cls == QLatin1String("Rectangle"))
            a = std::make_shared<Rectangle>(QPointF(0, 0), 1, 1);
        else if (c.cls == QLatin1String("Spine"))
            a = fig.addSubplot(1, 1, 1)->spines().at("left");
        else
            a = fig.axesPtr(fig.addSubplot(1, 1, 1));
        QString ours;
        try {
            // Setting and reading share one try block, as they do in the script, so an error from
            // either gives the result of the row.
            a->set(c.set);
            ours = tvn::pyRepr(a->get(c.get));
        } catch (const AttributeError &e) {
            // Here the message is part of the marker, so the wording has to equal Python's. The
            // same goes for TypeError below.
            ours = "!AttributeError: " + e.message();
        } catch (const tvn::TypeError &e) {
            ours = "!TypeError: " + e.message();
        } catch (const tvn::ValueError &) {
            ours = "!ValueError";
        }
        QString theirs = out[qsizetype(i)].toString();
        if (theirs.startsWith("!ValueError"))
            theirs = "!ValueError";  // the kind, not the wording, of value errors
        EXPECT_EQ(ours, theirs) << c.cls << " " << tvn::pyRepr(c.set.toVariant()).toStdString() << " -> " << c.get;
    }
}
