// The contour-line and filled-contour elements: what they draw and read back against the plotting
// library (isolines_oracle.py draws the same tables at test time and applies the same changed
// records), records read back unchanged after an apply and refused whole, the labels switched
// off, on and restyled, their figure-file groups as Python reads them, copies and removal through
// the chart window with undo, and the catalogue's factories.
#include <cmath>
#include <set>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QApplication>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/elementeditors.h"
#include "chart/figeditors.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figfile.h"
#include "chartdoc/isobands.h"
#include "chartdoc/isolines.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "oracle.h"
#include "plot/colors.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

using Table = std::vector<std::vector<double>>;  // rows of values

// A hill over a rows x cols grid, heights about -0.3 .. 1.4 (plus `lift`).
Table hill(int rows, int cols, double lift = 0)
{
    // The grid spans -2 to 2 both ways whatever its size, so tables of different shapes show the
    // same hill. Column 0 lies at x = -2 and the last column at x = 2.
    Table t(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Divides by cols - 1 and rows - 1, so both counts must be at least 2; a single row or
            // column would give 0/0 and fill the table with NaN.
            const double x = -2 + 4.0 * c / (cols - 1), y = -2 + 4.0 * r / (rows - 1);
            // The sine term tilts the hill so that left and right differ, and a table drawn
            // mirrored in x would not match. It also pulls the floor down near x = -1.2. There, at
            // y = ±2, the value is about -0.3 - 0.2 + 0.01 = -0.49, which a lift of 0.5 brings to
            // just above zero.
            t[size_t(r)][size_t(c)] = std::exp(-x * x - y * y) * 1.7 - 0.3 + 0.2 * std::sin(1.3 * x) + lift;
        }
    return t;
}

// Turns a record into JSON for the Python script, going down into nested records by recursion.
QJsonValue toJson(const QVariant &v)
{
    // A none value has to stay an explicit null, because that is how a change tells the script to
    // switch the labels off.
    if (isNone(v))
        return QJsonValue::Null;
    if (Dict::isDict(v)) {
        QJsonObject o;
        const Dict d = v.value<Dict>();
        // QJsonObject keeps its keys sorted, so the order of the record's entries does not reach
        // the script. Nothing compared there may depend on it.
        for (auto it = d.begin(); it != d.end(); ++it)
            o.insert(it.key(), toJson(it.value()));
        return o;
    }
    return QJsonValue::fromVariant(v);
}

// Draws through the catalogue's factories but registers nothing with the chart settings. Tests
// that need the element known to the window or the figure file call addartist themselves.
std::shared_ptr<Contourelement> contour(plot::Axes *ax, const Table &t, bool filled)
{
    ElementPtr el = filled ? Artistobj::createcontourfill(zColumns(t), ax) : Artistobj::createcontour(zColumns(t), ax);
    // The cast gives null if the factory returns another kind of element. Callers use the result
    // unchecked, so such a mistake ends the test at once.
    return std::dynamic_pointer_cast<Contourelement>(el);
}

// The record read back from the drawing, for a read -> apply -> read check.
template <class E> struct Reading : E {
    using E::readRecord;
};

// What is drawn, as text: levels, their colours, the set's lines, the labels and the bar.
std::string drawnState(const Contourelement &el)
{
    // The text is meant for comparing two states of the same or a copied element. It depends on
    // the order of levels and labels, and needs a contour set to be present.
    const plot::ContourSet &cs = *el.contourSet();
    QStringList out;
    QStringList levels, colours;
    // Seventeen significant digits tell any two different doubles apart, so a level that moved by
    // one bit still changes the text.
    for (double v : cs.levels())
        levels << QString::number(v, 'g', 17);
    for (const plot::Rgba &c : cs.tcolors())
        colours << plot::toHex(QVariant(c.toTuple()), true);
    out << "levels " + levels.join(",") << "colours " + colours.join(",");
    // An unset limit prints as nan and so differs in the text from any real limit.
    const auto [lo, hi] = cs.clim();
    out << QStringLiteral("clim %1 %2 alpha %3")
               .arg(lo.value_or(NAN))
               .arg(hi.value_or(NAN))
               .arg(cs.alpha().value_or(1));
    if (!cs.filled()) {
        // one style for every level or one per level: the same lines
        QStringList styles = cs.linestyles();
        styles.removeDuplicates();
        out << QStringLiteral("lines %1 %2").arg(cs.linewidths().front()).arg(styles.join(","));
    }
    // Missing labels and an empty list of labels give different text: "no labels" against "labels
    // " with nothing after it. A label that has lost its axes is marked "/off", so a stale text
    // left in the list shows up.
    if (el.labels()) {
        QStringList texts;
        for (const plot::TextPtr &t : *el.labels())
            texts << t->text() + "/" + plot::toHex(t->color(), true) + "/" + QString::number(t->font().sizeInPoints()) +
                         "/" + QString::number(t->alpha().value_or(1)) + (t->axes() ? "" : "/off");
        out << "labels " + texts.join(",");
    } else {
        out << "no labels";
    }
    // The number of axes in the figure is part of the state because a bar brings axes of its own.
    // A bar left behind after a redraw would raise the count even if the element no longer points
    // to it.
    const bool bar = el.colorbar() && !el.colorbar()->removed();
    out << QStringLiteral("bar %1 of %2 axes").arg(bar).arg(el.ax()->figure()->axes().size());
    return out.join("\n").toStdString();
}

// The record entries the library can tell must equal ours; nested records key by key.
void expectRecordHolds(const Dict &ours, const Dict &theirs, const QString &where = {})
{
    // Walks the library's entries, not ours, so our record may hold more keys than the library can
    // report. Nested keys are named by their path in messages, for example norm.value.vmin.
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        const QString key = where + it.key();
        // The assertion leaves just this level of the recursion; the calling level goes on with
        // its next key.
        ASSERT_TRUE(ours.contains(it.key())) << key.toStdString();
        if (Dict::isDict(it.value()))
            expectRecordHolds(ours.dict(it.key()), it.value().value<Dict>(), key + ".");
        else
            EXPECT_TRUE(closeValue(ours.value(it.key()), it.value()))
                << key.toStdString() << ": "
                << QJsonDocument::fromVariant(QVariantList{ours.value(it.key()), it.value()})
                       .toJson(QJsonDocument::Compact)
                       .toStdString();
    }
}

// Compares a drawn element with one state reported by the Python script. An assertion that fails
// here returns from this helper alone, so the calling test still runs on.
void expectState(ChartFixture &f, const Contourelement &el, const QJsonObject &want)
{
    // Rendering comes first, so positions, labels and ticks are read as they stand after a full
    // draw.
    f.fig->renderImage();
    const plot::ContourSet &cs = *el.contourSet();
    std::vector<double> levels;
    for (const QJsonValue &v : want["levels"].toArray())
        levels.push_back(v.toDouble());
    ASSERT_EQ(cs.levels().size(), levels.size());
    // The tolerance is relative above 1 and absolute below: a level of 0.2 may be off by 1e-12, a
    // level of 1.4 by 1.4e-12.
    for (size_t i = 0; i < levels.size(); ++i)
        EXPECT_NEAR(cs.levels()[i], levels[i], 1e-12 * std::max(1.0, std::abs(levels[i])));
    const auto [lo, hi] = cs.clim();
    // NaN compares unequal to everything, so an element with an unset limit fails here instead of
    // passing by accident.
    EXPECT_DOUBLE_EQ(lo.value_or(NAN), want["clim"][0].toDouble());
    EXPECT_DOUBLE_EQ(hi.value_or(NAN), want["clim"][1].toDouble());
    QStringList colours, theirs;
    for (const plot::Rgba &c : cs.tcolors())
        colours << plot::toHex(QVariant(c.toTuple()), true);
    for (const QJsonValue &c : want["colours"].toArray())
        theirs << c.toString();
    EXPECT_EQ(colours, theirs);
    // A null means that the library shows no labels, and then ours must be absent, not merely an
    // empty list.
    if (want["labels"].isNull()) {
        EXPECT_FALSE(el.labels().has_value());
    } else {
        ASSERT_TRUE(el.labels().has_value());
        QStringList texts, wanted;
        std::set<QString> labelColours;
        for (const plot::TextPtr &t : *el.labels()) {
            texts << t->text();
            // Colours are gathered as a set: which colours occur is compared, not which label has
            // which one.
            labelColours.insert(plot::toHex(t->color(), true));
            EXPECT_EQ(t->font().sizeInPoints(), want["label_size"].toDouble());
        }
        // Labels may be placed in another order than in the library, so our texts are sorted. The
        // wanted list is taken as it comes, so the script has to send it sorted.
        texts.sort();
        for (const QJsonValue &t : want["labels"].toArray())
            wanted << t.toString();
        EXPECT_EQ(texts, wanted);
        std::set<QString> wantedColours;
        for (const QJsonValue &c : want["label_colours"].toArray())
            wantedColours.insert(c.toString());
        EXPECT_EQ(labelColours, wantedColours);
    }
    expectBox(f.ax()->position(), want["axes"], "axes");
    // A missing "bar" entry means that no bar is expected, which is checked further down. Present,
    // it holds the box of the bar's axes.
    if (want.contains("bar")) {
        ASSERT_TRUE(el.colorbar() && !el.colorbar()->removed());
        expectBox(el.colorbar()->ax()->position(), want["bar"], "bar");
    }
    // An entry for ticks presumes a bar as well, since the bar's long axis is asked for them.
    if (want.contains("ticks")) {
        std::vector<double> ours, wantedTicks;
        // A locator may return ticks just outside the range. Both lists are cut to the limits,
        // with a slack of 1e-12 so that a tick lying on a limit is not lost to rounding. What
        // remains must match exactly.
        for (double t : el.colorbar()->longAxis().majorLocator()->tickValues(*lo, *hi))
            if (t >= *lo - 1e-12 && t <= *hi + 1e-12)
                ours.push_back(t);
        for (const QJsonValue &t : want["ticks"].toArray())
            if (t.toDouble() >= *lo - 1e-12 && t.toDouble() <= *hi + 1e-12)
                wantedTicks.push_back(t.toDouble());
        EXPECT_EQ(ours, wantedTicks);
    }
    if (!want.contains("bar")) {
        EXPECT_TRUE(!el.colorbar() || el.colorbar()->removed());
    }
    expectRecordHolds(el.plotparm(), fromJson(want["record"]).value<Dict>());
}

// A complete font entry in which nothing but the size varies, so a test that changes the size
// keeps family, style and weight fixed.
Dict font(double size)
{
    Dict f;
    f.insert("family", "DejaVu Sans");
    f.insert("style", "normal");
    f.insert("weight", "normal");
    f.insert("size", size);
    return f;
}

// Leaves the colour key out when no colour is given. For lines that means labels in the colours of
// their lines; for bands such a record is refused.
Dict labelRecord(const QString &fmt, double size, const QVariant &color = {})
{
    Dict c;
    c.insert("fmt", fmt);
    c.insert("font", font(size).toVariant());
    if (color.isValid())
        c.insert("color", color);
    return c;
}

// Replaces whole top-level entries and does not merge nested ones: a change with a "norm" drops
// everything the old norm held. A none value is stored as an entry, it does not remove the key.
Dict changed(Dict r, const Dict &change)
{
    for (auto it = change.begin(); it != change.end(); ++it)
        r.insert(it.key(), it.value());
    return r;
}

}  // namespace

TEST(ContourElements, DrawnAndChangedAsTheLibraryDrawsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // Both sides must start from the same default settings, since sizes, fonts and colours come
    // from them; an earlier test in the process may have altered ours.
    plot::rc().resetToDefaults();
    auto record = [](const char *json) { return fromJson(QJsonDocument::fromJson(json).object()).value<Dict>(); };
    const Dict recoloured = record(R"({"cmap": {"name": "viridis", "lut": 16}, "alpha": 0.5,
        "norm": {"normtype": "Normalize", "value": {"vmin": -0.2, "vmax": 1.2}},
        "barvis": true, "location": "left", "pad": 0.1, "fraction": 0.2, "aspect": 10,
        "clineparm": {"linewidth": 3, "linestyle": "--"}})");
    // Built on the recoloured record, so these cases change map, norm, opacity, bar and line style
    // together with the labels.
    Dict restyled = recoloured;
    restyled.insert("clabelparm", labelRecord("%1.1f", 10, "#ff0000ff").toVariant());
    // Labels and bar are switched off together, which also checks that the plot's axes end up with
    // the box the library gives them once the bar is gone.
    Dict hidden = recoloured;
    hidden.insert("clabelparm", QVariant());
    hidden.insert("barvis", false);
    // labels off on a positive table under a log norm: the lines are drawn anew at log levels
    Dict logged = record(R"({"cmap": {"name": "jet", "lut": 256}, "alpha": 1,
        "norm": {"normtype": "LogNorm", "value": {"vmin": 0.1, "vmax": 2.0}},
        "barvis": true, "location": "bottom", "pad": 0.15, "fraction": 0.1, "aspect": 20,
        "clineparm": {"linewidth": 1, "linestyle": "-"}})");
    // A log norm needs positive values. The table for this case is lifted by 0.5, which leaves its
    // lowest value just under 0.01 but above zero.
    logged.insert("clabelparm", QVariant());
    struct Case {
        const char *why;
        Table z;
        bool filled;
        Dict change;
    };
    // The tables are not all square, and their row and column counts vary, so a mix-up of rows and
    // columns would show in the drawing.
    const std::vector<Case> cases = {
        {"lines restyled", hill(30, 30), false, restyled},
        {"lines without labels or bar", hill(25, 40), false, hidden},
        {"lines anew under a log norm", hill(30, 20, 0.5), false, logged},
        {"bands without labels or bar", hill(30, 30), true, hidden},
        {"bands restyled", hill(20, 35), true, restyled},
    };
    // One Python run draws the whole batch, and the answers are matched to the cases by position,
    // so both lists must keep the same order.
    QJsonArray in;
    for (const Case &c : cases) {
        in << QJsonObject{{"z", jsonTable(c.z)}, {"filled", c.filled}, {"change", toJson(c.change.toVariant())}};
    }
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/isolines_oracle.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const auto r = tvn::testing::runPython(QString::fromUtf8(script.readAll()), {}, QJsonDocument(in).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray out = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Guards the indexing below: with a shorter answer, later cases would be compared against
    // empty objects.
    ASSERT_EQ(size_t(out.size()), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].why);
        ChartFixture f;
        auto el = contour(f.ax(), cases[i].z, cases[i].filled);
        const Dict first = el->plotparm();
        // The order of the keys matters here, not just their presence, as the record is written to
        // figure files in this form.
        EXPECT_EQ(first.keys().mid(0, 10), (QStringList{"cmap", "norm", "alpha", "location", "pad", "fraction",
                                                        "aspect", "legend", "barvis", "clim"}));
        // A fresh band record has no line settings. The changes above carry them for bands too;
        // they are then kept in the record without being refused, as the comparison after the
        // apply shows.
        EXPECT_EQ(first.contains("clineparm"), !cases[i].filled);
        EXPECT_EQ(first.value("ylabel").toString(), "Value");
        expectState(f, *el, out[qsizetype(i)].toObject()["drawn"].toObject());
        const Dict next = changed(first, cases[i].change);
        // The same element is checked twice, as first drawn and after the change, so the second
        // check also covers what the change had to clear away.
        el->setPlotparm(next);
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), next.toVariant()));
        expectState(f, *el, out[qsizetype(i)].toObject()["changed"].toObject());
    }
}

// Checks that a record is a fixed point: read from the drawing, applied and read again, it must
// change neither itself nor the picture. Lines and bands go through it, each with a full table and
// with one that has gaps.
TEST(ContourElements, ARecordReadBackIsTheOneApplied)
{
    Table holes = hill(20, 20);
    holes[3][4] = holes[10][11] = std::nan("");  // a sheet with empty cells
    for (const bool filled : {false, true})
        for (const Table &t : {hill(24, 30), holes}) {
            SCOPED_TRACE(filled ? "bands" : "lines");
            ChartFixture f;
            std::shared_ptr<Contourelement> el;
            if (filled) {
                // Made directly instead of through the factory, because a factory element is not a
                // Reading and could not be cast to one in reread.
                auto b = std::make_shared<Reading<Isobands>>();
                b->create(f.ax(), zColumns(t));
                el = b;
            } else {
                auto l = std::make_shared<Reading<Isolines>>();
                l->create(f.ax(), zColumns(t));
                el = l;
            }
            // The static cast is valid because the element was built a few lines up as the
            // matching Reading type, chosen by the same flag.
            auto reread = [&] {
                return filled ? std::static_pointer_cast<Reading<Isobands>>(el)->readRecord()
                              : std::static_pointer_cast<Reading<Isolines>>(el)->readRecord();
            };
            // the norm spans the values' own extremes, the empty cells left out
            double lo = INFINITY, hi = -INFINITY;
            for (const auto &row : t)
                for (double v : row)
                    if (std::isfinite(v)) {
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
            const Dict value = el->plotparm().dict("norm").dict("value");
            // The key order is compared as well, vmax before vmin.
            EXPECT_EQ(value.keys(), (QStringList{"vmax", "vmin"}));
            EXPECT_EQ(value.value("vmin").toDouble(), lo);
            EXPECT_EQ(value.value("vmax").toDouble(), hi);
            // a copy draws what the element draws under its record: colours over the values'
            // own range, where the fresh drawing took the limits of its levels
            ChartFixture other;
            // The copy goes into a figure of its own, so both figures hold the same number of
            // axes. That count is part of the drawn state, and a copy beside the source would
            // differ for that reason alone.
            auto copy = std::dynamic_pointer_cast<Contourelement>(el->copy(other.ax()));
            EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), el->plotparm().toVariant()));
            const std::string fresh = drawnState(*el);
            // Applying the element's own record moves the colour limits from the outer levels to
            // the values' extremes, so from here on element and copy are drawn under the same
            // rule. The order matters: the fresh state has to be taken before this apply.
            el->setPlotparm(el->plotparm());
            EXPECT_NE(drawnState(*el), fresh);
            EXPECT_EQ(drawnState(*copy), drawnState(*el));
            EXPECT_EQ(copy->contourSet()->clim(), (std::pair<std::optional<double>, std::optional<double>>{lo, hi}));
            // applied as read, with labels shown, then off, then on again: nothing drawn changes
            std::vector<Dict> steps = {el->plotparm()};
            // The records are prepared before any step is applied, so "on" still carries label
            // settings although the step before it removes them from the element.
            Dict off = el->plotparm();
            off.remove("clabelparm");
            steps.push_back(off);
            Dict on = el->plotparm();
            Dict lab = on.dict("clabelparm");
            // Another number form than the drawn one makes the last step a real change, not a mere
            // return to the first.
            lab.insert("fmt", "%1.3f");
            on.insert("clabelparm", lab.toVariant());
            steps.push_back(on);
            for (const Dict &step : steps) {
                el->setPlotparm(step);
                // The drawing itself is asked, not the stored record, which would give back the
                // applied one even if the drawing had ignored part of it.
                const Dict read = reread();
                const std::string drawn = drawnState(*el);
                // Applying what was just read must leave the second reading without differences
                // and the drawn text the same.
                el->setPlotparm(read);
                const QStringList diff = recordDifferences(reread(), read);
                EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
                EXPECT_EQ(drawnState(*el), drawn);
            }
        }
}

// A refused record must leave the stored record, the picture, the contour set and the axes'
// children as they were. Each entry damages one thing in an otherwise good record, so the refusal
// can be put down to that one thing.
TEST(ContourElements, ABadRecordChangesNothing)
{
    // The two flags say which kinds must refuse the damage. Missing line settings, for example,
    // are no fault in a band record, which has none of its own.
    struct Bad {
        const char *why;
        bool lines, bands;
        std::function<void(Dict &)> spoil;
    };
    // Makes a function that changes one key inside a nested record. The nested record is taken out
    // as a copy, so it has to be inserted again for the change to count.
    auto in = [](const char *group, const char *key, const QVariant &v) {
        return [=](Dict &r) {
            Dict g = r.dict(group);
            g.insert(key, v);
            r.insert(group, g.toVariant());
        };
    };
    // Its norm has the right shape, a kind and a value, so the unknown kind is what the check has
    // to catch.
    Dict kindless;
    kindless.insert("normtype", "FancyNorm");
    kindless.insert("value", Dict().toVariant());
    const std::vector<Bad> bad = {
        {"a norm kind the table lacks", true, true, [&](Dict &r) { r.insert("norm", kindless.toVariant()); }},
        {"alpha beyond 1", true, true, [](Dict &r) { r.insert("alpha", 1.5); }},
        {"no barvis", true, true, [](Dict &r) { r.remove("barvis"); }},
        {"a bar side that does not exist", true, true, [](Dict &r) { r.insert("location", "middle"); }},
        {"no line settings", true, false, [](Dict &r) { r.remove("clineparm"); }},
        {"a negative line width", true, false, in("clineparm", "linewidth", -1)},
        {"a line style that does not exist", true, false, in("clineparm", "linestyle", "wavy")},
        {"a label form with two numbers", true, true, in("clabelparm", "fmt", "%d-%d")},
        {"a label form without a number", true, true, in("clabelparm", "fmt", "level")},
        {"a label font that is text", true, true, in("clabelparm", "font", "big")},
        {"a label font style that does not exist", true, true,
         in("clabelparm", "font", Dict{{"style", "slanted"}}.toVariant())},
        {"a label font size beyond reason", true, true, in("clabelparm", "font", Dict{{"size", 1e9}}.toVariant())},
        {"label settings that are a list", true, true, [](Dict &r) { r.insert("clabelparm", QVariantList{1}); }},
        {"band labels without a colour", false, true,
         [](Dict &r) {
             Dict c = r.dict("clabelparm");
             c.remove("color");
             r.insert("clabelparm", c.toVariant());
         }},
        {"band labels of no colour", false, true, in("clabelparm", "color", "nocolour")},
    };
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "bands" : "lines");
        ChartFixture f;
        auto el = contour(f.ax(), hill(20, 24), filled);
        // drawn as its record has it, the look a refused record puts back
        el->setPlotparm(el->plotparm());
        // both label states: shown as drawn, and off (where a record may put them on)
        Dict off = el->plotparm();
        off.remove("clabelparm");
        // Shown has to come first: once the record without labels is applied, nothing in this loop
        // switches them on again.
        for (const bool shown : {true, false}) {
            if (!shown)
                el->setPlotparm(off);
            const Dict good = el->plotparm();
            const std::string drawn = drawnState(*el);
            // Comparing the pointer later proves more than an equal picture: a set that was
            // removed and drawn again with the same look would fail.
            const auto set = el->contourSet();
            const size_t children = f.ax()->children().size();
            for (const Bad &b : bad) {
                if (!(filled ? b.bands : b.lines))
                    continue;
                SCOPED_TRACE(b.why);
                Dict r = good;
                // In the round without labels the record gets valid label settings first, so the
                // label cases have something to spoil. The other cases then ask for labels and
                // carry a fault at once, and the labels must not appear.
                if (!r.contains("clabelparm"))
                    r.insert("clabelparm", labelRecord("%g", 10, "#000000ff").toVariant());
                b.spoil(r);
                // The kind of exception is left open; that the record is refused is what counts.
                // The good record stays valid for the whole loop because each refusal is checked
                // to leave it in place.
                EXPECT_ANY_THROW(el->setPlotparm(r));
                EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
                EXPECT_EQ(drawnState(*el), drawn);
                EXPECT_EQ(el->contourSet(), set);
                EXPECT_EQ(f.ax()->children().size(), children);
            }
        }
    }
}

TEST(ContourElements, LabelsGoOffComeBackAndTakeTheirSettings)
{
    ChartFixture f;
    auto lines = contour(f.ax(), hill(30, 30), false);
    // The old set and its texts are held here so that they can still be asked for their axes after
    // the element has replaced them.
    const auto first = lines->contourSet();
    const auto oldLabels = *lines->labels();
    ASSERT_FALSE(oldLabels.empty());
    for (const plot::TextPtr &t : oldLabels)
        EXPECT_EQ(plot::toHex(t->color(), true), "#000000ff");
    Dict r = lines->plotparm();
    r.insert("clabelparm", QVariant());  // none is the same as absent
    lines->setPlotparm(r);
    // the lines are drawn anew without labels; the old set and its texts are gone
    EXPECT_FALSE(lines->labels().has_value());
    EXPECT_NE(lines->contourSet(), first);
    EXPECT_EQ(first->axes(), nullptr);
    for (const plot::TextPtr &t : oldLabels)
        EXPECT_EQ(t->axes(), nullptr);
    // One child is the new set by itself. Old labels, or an old set left on the axes, would raise
    // the count.
    EXPECT_EQ(f.ax()->children().size(), 1u);
    EXPECT_EQ(lines->artists().size(), 1u);
    // on again: placed without a colour they take their lines' colours; "%d" truncates
    r.insert("clabelparm", labelRecord("%d", 12).toVariant());
    lines->setPlotparm(r);
    ASSERT_TRUE(lines->labels() && !lines->labels()->empty());
    const auto &levels = lines->contourSet()->levels();
    const auto colours = lines->contourSet()->tcolors();
    std::set<QString> texts;
    for (const plot::TextPtr &t : *lines->labels()) {
        texts.insert(t->text());
        EXPECT_EQ(t->font().sizeInPoints(), 12);
        const double level = std::stod(t->text().toStdString());
        // Truncation goes towards zero, so a level of -0.3 or 0.9 reads "0" and one of 1.2 reads
        // "1". That is why just two texts can occur on this hill.
        EXPECT_LE(std::abs(level), 1.5);
        EXPECT_NE(plot::toHex(t->color(), true), "#000000ff");
    }
    EXPECT_EQ(texts, (std::set<QString>{"0", "1"}));
    // a new map recolours labels that follow their lines, and the opacity reaches every label
    Dict cmap;
    cmap.insert("name", "gray");
    cmap.insert("lut", 256);
    r.insert("cmap", cmap.toVariant());
    r.insert("alpha", 0.4);
    lines->setPlotparm(r);
    const auto grey = lines->contourSet()->tcolors();
    for (const plot::TextPtr &t : *lines->labels()) {
        const QString hex = plot::toHex(t->color(), true);
        // The label is matched against the colours of all levels because its text cannot name its
        // own: under "%d" the levels 0.3 and 0.6 both read "0".
        bool someLevel = false;
        for (size_t i = 0; i < levels.size(); ++i)
            someLevel = someLevel || hex == plot::toHex(QVariant(grey[i].toTuple()), true);
        EXPECT_TRUE(someLevel) << hex.toStdString();
        EXPECT_DOUBLE_EQ(t->alpha().value_or(1), 0.4);
    }
    (void)colours;

    // bands are never drawn anew; their labels take the record's colour, font and form
    auto bands = contour(f.ax(), hill(30, 30), true);
    // Kept to show that switching labels off and on leaves the bands' set in place, where the
    // lines above got a new one.
    const auto set = bands->contourSet();
    Dict b = bands->plotparm();
    EXPECT_EQ(b.dict("clabelparm").value("color").toString(), "#000000ff");
    b.remove("clabelparm");
    bands->setPlotparm(b);
    EXPECT_FALSE(bands->labels().has_value());
    b.insert("clabelparm", labelRecord("%1.1f", 14, "#ff0000ff").toVariant());
    bands->setPlotparm(b);
    EXPECT_EQ(bands->contourSet(), set);
    ASSERT_TRUE(bands->labels() && !bands->labels()->empty());
    for (const plot::TextPtr &t : *bands->labels()) {
        EXPECT_EQ(plot::toHex(t->color(), true), "#ff0000ff");
        EXPECT_EQ(t->font().sizeInPoints(), 14);
        EXPECT_TRUE(t->text().contains('.')) << t->text().toStdString();
    }
    // a changed form reaches labels already shown
    b.insert("clabelparm", labelRecord("%1.2f", 14, "#0000ffff").toVariant());
    bands->setPlotparm(b);
    for (const plot::TextPtr &t : *bands->labels()) {
        // Counts the digits after the point: a level of 0.4 must now read "0.40", not the "0.4" of
        // the form before.
        EXPECT_EQ(t->text().section('.', 1).size(), 2) << t->text().toStdString();
        EXPECT_EQ(plot::toHex(t->color(), true), "#0000ffff");
    }
}

// Follows both kinds through a file: written here, read by pandas and PyTables, then loaded into
// fresh elements. Edited looks are used so that a load falling back to defaults would not pass.
TEST(ContourElements, FigureFileGroupsReadableByPythonAndReloaded)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "pandas");
    QTemporaryDir dir;
    const QString path = dir.filePath("c.tvnfig");
    // Two figures, so that each element sits on the first axes of its own chart and is drawn alone
    // with its own bar.
    ChartFixture f, g;
    auto lines = contour(f.ax(), hill(12, 17), false);
    auto bands = contour(g.ax(), hill(12, 17), true);
    // edited looks survive the trip: lines without labels in another map, bands without a bar
    Dict l = lines->plotparm();
    l.remove("clabelparm");
    // Having applied a record before saving, each source is drawn by its record, as a loaded
    // element is; without that the drawn states compared below could differ in their colour range.
    l.insert("cmap", Dict{{"name", "viridis"}, {"lut", 32}}.toVariant());
    lines->setPlotparm(l);
    Dict b = bands->plotparm();
    b.insert("barvis", false);
    b.insert("clabelparm", labelRecord("%1.2f", 9, "#00ff00ff").toVariant());
    bands->setPlotparm(b);
    {
        // The file lives in this inner scope, so it is committed and closed before Python opens
        // the same path.
        h5::File file = h5::createPyTablesFile(path);
        lines->save(h5::createPyGroup(file.root(), "lines"));
        bands->save(h5::createPyGroup(file.root(), "bands"));
        file.commit();
    }
    // The script uses the plain Python libraries and no code of ours, so it shows that the groups
    // are readable from outside. The cell at row 11, column 16 is the last one of the 12 by 17
    // table; in a transposed table that index would not exist.
    const QString script = R"(
import json, sys
import pandas as pd, tables
out = {}
with tables.open_file(sys.argv[1]) as f:
    for g in f.root._v_groups.values():
        info = g._v_attrs["artistinfo"]
        df = pd.read_hdf(sys.argv[1], g._v_pathname + "/zdata")
        out[g._v_name] = {"type": g._v_attrs["artisttype"], "keys": list(info.keys()), "name": info["name"],
                          "axobname": info["axobname"], "nodes": sorted(g._v_groups),
                          "shape": list(df.shape), "corner": float(df.iloc[11, 16]),
                          "cmap": info["plotparm"]["cmap"]["name"],
                          "labels": info["plotparm"].get("clabelparm")}
print(json.dumps(out))
)";
    const auto r = tvn::testing::runPython(script, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const QJsonObject gl = out["lines"].toObject(), gb = out["bands"].toObject();
    EXPECT_EQ(gl["type"].toString(), "QuadContourSet");
    EXPECT_EQ(gb["type"].toString(), "QuadContourSetfill");
    for (const QJsonObject &g : {gl, gb}) {
        EXPECT_EQ(g["keys"].toArray(), (QJsonArray{"objtype", "name", "plotparm", "axobname"}));
        EXPECT_EQ(g["nodes"].toArray(), QJsonArray{"zdata"});
        EXPECT_EQ(g["shape"].toArray(), (QJsonArray{12, 17}));
        EXPECT_DOUBLE_EQ(g["corner"].toDouble(), hill(12, 17)[11][16]);
        EXPECT_EQ(g["axobname"].toString(), "ax0");
    }
    EXPECT_EQ(gl["name"].toString(), "qcs1");
    EXPECT_EQ(gb["name"].toString(), "qscf1");
    EXPECT_EQ(gl["cmap"].toString(), "viridis");
    // The script reads the labels with get, so an absent key arrives as null. The record was saved
    // without that key.
    EXPECT_TRUE(gl["labels"].isNull());
    EXPECT_EQ(gb["labels"].toObject()["color"].toString(), "#00ff00ff");

    h5::File file = h5::File::openRead(path);
    for (const auto &[group, source] :
         std::vector<std::pair<QString, std::shared_ptr<Contourelement>>>{{"lines", lines}, {"bands", bands}}) {
        SCOPED_TRACE(group.toStdString());
        ChartFixture back;
        // The type name stored with the element picks the class, and load then draws into the
        // given axes, as for a chart being opened.
        ElementPtr loaded = makeElement(source->artisttype());
        loaded->load(back.ax(), file.root().openGroup(group));
        auto el = std::dynamic_pointer_cast<Contourelement>(loaded);
        EXPECT_EQ(el->name(), source->name());
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), source->plotparm().toVariant()));
        EXPECT_EQ(drawnState(*el), drawnState(*source));
        // Column 16 is the last of the 17, so a lost or shifted column would show.
        EXPECT_EQ(*el->columns("z")[16], *source->columns("z")[16]);
        EXPECT_TRUE(back.ax()->xlabel().isEmpty());
    }

    // a group whose table cannot be contoured is refused and draws nothing
    const QString badPath = dir.filePath("bad.tvnfig");
    {
        h5::File bad = h5::createPyTablesFile(badPath);
        const h5::Group g = h5::createPyGroup(bad.root(), "one");
        // Saved whole first, and then the table is replaced, so the record and type are good and
        // the table alone is at fault.
        lines->save(g);
        const std::vector<double> row = {1, 2, 3};
        h5::putFrame(g, "zdata", frameOf({&row}, 3));
        const h5::Group noRecord = h5::createPyGroup(bad.root(), "norecord");
        bands->save(noRecord);
        // This group keeps its table, but its information is emptied, so there is no record to
        // draw from.
        h5::writeAttribute(noRecord.id(), "artistinfo", h5::PyValue::dict({}));
        bad.commit();
    }
    h5::File bad = h5::File::openRead(badPath);
    for (const char *group : {"one", "norecord"}) {
        SCOPED_TRACE(group);
        ChartFixture back;
        // The class has to fit the group's saved type, so that the refusal comes from the damaged
        // content and not from a wrong element kind.
        ElementPtr el = makeElement(QString(group) == "one" ? "QuadContourSet" : "QuadContourSetfill");
        EXPECT_ANY_THROW(el->load(back.ax(), bad.root().openGroup(group)));
        EXPECT_TRUE(back.ax()->children().empty());
    }
}

// Runs copy, undo, restyle, delete and undo on the window's own stack. Both kinds use the same
// window in turn, so each pass must leave the left axes empty for the next.
TEST(ContourElements, CopiedAndRemovedThroughTheWindowWithUndo)
{
    Fig2DCore w;
    w.buildgridspec(1, 2, true);
    plot::Axes *ax0 = w.settings().axesItem("ax0").ax;
    plot::Axes *ax1 = w.settings().axesItem("ax1").ax;
    for (const bool filled : {false, true}) {
        SCOPED_TRACE(filled ? "bands" : "lines");
        auto el = contour(ax0, hill(16, 16), filled);
        const QString name = w.addartist("ax0", el->name(), el);
        ASSERT_EQ(name, el->name());
        // Counted with the source's bar already drawn. A copy must add one to it and a removal
        // must take one away.
        const size_t figAxes = w.fig()->axes().size();
        const size_t onSource = ax0->children().size();
        const int steps = w.undoStack().count();

        // The dragged element is named by its axes and its own name, as in "ax0,qcs1". The copy
        // keeps the name because the target axes have no element called that.
        const QString copied = w.dropElement("ax0," + name, "ax1");
        ASSERT_EQ(copied, name);
        auto copy = std::dynamic_pointer_cast<Contourelement>(w.settings().getartist("ax1", copied));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->ax(), ax1);
        EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), el->plotparm().toVariant()));
        EXPECT_EQ(w.fig()->axes().size(), figAxes + 1);  // the copy's own bar
        EXPECT_EQ(ax0->children().size(), onSource);
        // Undoing the copy has to take away its bar too, not just the set and labels on the target
        // axes.
        w.undoStack().undo();
        EXPECT_TRUE(ax1->children().empty());
        EXPECT_EQ(w.fig()->axes().size(), figAxes);

        // removal takes the set, every label and the bar; undo draws them again with the record
        Dict look = el->plotparm();
        look.insert("alpha", 0.7);
        ASSERT_TRUE(w.applyElementRecord("ax0", name, look));
        const std::string drawn = drawnState(*el);
        ASSERT_TRUE(w.deleteartist("ax0", name));
        EXPECT_TRUE(ax0->children().empty());
        EXPECT_EQ(w.fig()->axes().size(), figAxes - 1);
        // The undone copy is not counted: a new command discards what could have been redone. From
        // steps, the copy gives steps + 1, the record takes its place at steps + 1, and the
        // deletion makes steps + 2.
        EXPECT_EQ(w.undoStack().count(), steps + 2);
        w.undoStack().undo();
        // The same element object is drawn again, so the pointer held by the test can be used to
        // compare it.
        EXPECT_EQ(drawnState(*el), drawn);
        EXPECT_EQ(w.fig()->axes().size(), figAxes);
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), look.toVariant()));
        w.undoStack().undo();  // the look
        EXPECT_DOUBLE_EQ(el->contourSet()->alpha().value_or(1), 1.0);
        // Clears the left axes for the second pass, whose checks expect them to be empty after its
        // own removal.
        ASSERT_TRUE(w.deleteartist("ax0", name));
    }
    w.closewithoutconfirm = true;
}

TEST(ContourElements, CatalogueRowsFactoriesAndEditorLink)
{
    for (const auto &[kind, name] :
         std::vector<std::pair<QString, QString>>{{"QuadContourSet", "qcs1"}, {"QuadContourSetfill", "qscf1"}}) {
        SCOPED_TRACE(kind.toStdString());
        ElementPtr el = makeElement(kind);
        EXPECT_EQ(el->artisttype(), kind);
        EXPECT_EQ(el->name(), name);
        EXPECT_EQ(el->ax(), nullptr);
        EXPECT_TRUE(el->artists().empty());
        // A single need: the table alone is enough to draw, and its rows and columns serve as the
        // grid.
        EXPECT_EQ(Artistobj::get(kind).needs, QStringList{"z"});

        ChartFixture f;
        ElementInput in;
        in.plotdata = zColumns(hill(8, 9));
        in.ax = f.ax();
        // A name given in the input overrides the default one checked above.
        in.name = "mine";
        ElementPtr made = Artistobj::create(kind, in);
        EXPECT_EQ(made->name(), "mine");
        EXPECT_EQ(made->artisttype(), kind);
        // the element labels no axes and is not registered
        EXPECT_TRUE(f.ax()->xlabel().isEmpty());
        EXPECT_TRUE(f.s.axesItem("ax0").elements.size() == 0u);

        // refused before anything is drawn: no axes, no "z", a table of one row, unequal columns
        ChartFixture g;
        // The count is taken before the attempts, so a bar drawn ahead of a late refusal would be
        // noticed.
        const size_t figAxes = g.fig->axes().size();
        ElementInput noAxes = in;
        noAxes.ax = nullptr;
        EXPECT_THROW(Artistobj::create(kind, noAxes), ValueError);
        // Everything except the data is valid in these inputs, so the data must be what gets
        // refused.
        auto input = [&](Dataelement::Columns data) {
            ElementInput i;
            i.plotdata = std::move(data);
            i.ax = g.ax();
            return i;
        };
        EXPECT_THROW(Artistobj::create(kind, input({{"x", std::vector<double>{1, 2}}})), ValueError);
        // A table with too few rows is a TypeError, unlike the other refusals here, which are
        // ValueErrors.
        EXPECT_THROW(Artistobj::create(kind, input(zColumns({{1, 2, 3}}))), TypeError);
        // Columns of one table share the key "z" and come one entry each; here they hold 2 and 3
        // values and cannot form a grid.
        EXPECT_THROW(
            Artistobj::create(kind, input({{"z", std::vector<double>{1, 2}}, {"z", std::vector<double>{1, 2, 3}}})),
            ValueError);
        EXPECT_TRUE(g.ax()->children().empty());
        EXPECT_EQ(g.fig->axes().size(), figAxes);

        // the contour editor opens on both kinds; an unchanged record is not applied again
        ArtistParmSetter *dialog = setterwidget(*made, nullptr, [](const Dict &) {});
        EXPECT_EQ(QString::fromLatin1(dialog->setwidget()->metaObject()->className()), "tvn::chart::ContourEditer");
        dialog->close();
        EXPECT_TRUE(keepsRecord(made->plotparm(), made->plotparm()));
        FigEditorHost host;
        // The counter shows whether opening the editor applied anything; the user has changed
        // nothing, so it has to stay 0.
        int applied = 0;
        EXPECT_NO_THROW(host.editElement(nullptr, *made, [&](const Dict &) { ++applied; }));
        EXPECT_EQ(applied, 0);
        // The host does not hand back the dialog it opened, so it is looked for among the
        // top-level windows.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *opened = qobject_cast<ArtistParmSetter *>(top))
                opened->close();
        // No event loop runs in this test, so deferred deletions would stay pending. Sending them
        // now destroys closed dialogs marked for deletion before the element and host they were
        // opened with go out of scope.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ChartFixture f;
    EXPECT_EQ(Artistobj::createcontour(zColumns(hill(5, 5)), f.ax())->artisttype(), "QuadContourSet");
    EXPECT_EQ(Artistobj::createcontourfill(zColumns(hill(5, 5)), f.ax(), "b2")->name(), "b2");
}

// Saves and reloads a whole chart through its settings, where the earlier file test handled single
// elements.
TEST(ContourElements, AChartOfBothSurvivesItsFigureFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("both.tvnfig");
    ChartFixture f(1, 2);
    auto lines = contour(f.ax("ax0"), hill(20, 30), false);
    auto bands = contour(f.ax("ax1"), hill(20, 30), true);
    Dict l = lines->plotparm();
    l.remove("clabelparm");
    lines->setPlotparm(l);
    // The figure is written from the settings, so elements that are merely drawn have to be
    // registered with them first.
    f.s.addartist("ax0", lines->name(), lines);
    f.s.addartist("ax1", bands->name(), bands);
    for (const char *ax : {"ax0", "ax1"})
        f.s.get_axparm(ax);
    {
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        Dict tag, info;
        tag.insert("figtype", "Isolinechart");
        info.insert("itemname", "fig");
        writeFigureGroup(f.s, tag, info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    // The size is given in centimetres over 2.54, so 12 by 10 cm is about 4.72 by 3.94 inches, or
    // some 472 by 394 pixels at 100 dots per inch.
    auto fig = std::make_shared<plot::Figure>(QSizeF(12 / 2.54, 10 / 2.54), 100);
    Chartsettings back(fig);
    h5::File file = h5::File::openRead(path);
    // Reading reports problems as a list instead of stopping at the first, so the list must be
    // checked or a partly loaded chart would go unnoticed.
    const QStringList problems = loadProblemTexts(readFigureGroup(back, file.root().openGroup("fig")));
    EXPECT_TRUE(problems.isEmpty()) << problems.join("; ").toStdString();
    for (const auto &[ax, source] :
         std::vector<std::pair<QString, std::shared_ptr<Contourelement>>>{{"ax0", lines}, {"ax1", bands}}) {
        SCOPED_TRACE(ax.toStdString());
        const AxesItem &got = back.axesItem(ax);
        ASSERT_EQ(got.elements.size(), 1u);
        auto el = std::dynamic_pointer_cast<Contourelement>(got.elements.values().front());
        ASSERT_TRUE(el);
        EXPECT_EQ(el->name(), source->name());
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), source->plotparm().toVariant()));
        EXPECT_EQ(el->labels().has_value(), source->labels().has_value());
        EXPECT_EQ(el->contourSet()->levels(), source->contourSet()->levels());
        // The colours are counted, not compared: the saved bands are still as freshly drawn,
        // coloured over their levels' limits, while a loaded element is coloured over the range in
        // its record.
        EXPECT_EQ(el->contourSet()->tcolors().size(), source->contourSet()->tcolors().size());
    }
    // Bars count as axes, so both figures have two plots and two bars, four in all.
    EXPECT_EQ(back.fig->axes().size(), f.fig->axes().size());
}

// Accepts two outcomes for a table without usable contours: a refusal that leaves no trace, or an
// element that can be rendered and take its own record. Anything between the two fails.
TEST(ContourElements, TablesWithoutContoursAreDrawnOrRefusedWhole)
{
    const double nan = std::nan("");
    const struct {
        const char *why;
        Table z;
    } tables[] = {
        {"every value equal", Table(5, std::vector<double>(6, 2.0))},
        {"no value at all", Table(3, std::vector<double>(3, nan))},
        {"one value among empty cells", {{nan, nan, nan}, {nan, 1.0, nan}, {nan, nan, nan}}},
    };
    for (const auto &t : tables)
        for (const bool filled : {false, true}) {
            SCOPED_TRACE(std::string(t.why) + (filled ? " (bands)" : " (lines)"));
            ChartFixture f;
            const size_t figAxes = f.fig->axes().size();
            std::shared_ptr<Contourelement> el;
            try {
                el = contour(f.ax(), t.z, filled);
            } catch (const std::exception &e) {
                EXPECT_NE(std::string(e.what()), "");
                // A refusal may come late, after some drawing was done, so the axes and the figure
                // are both checked for leftovers.
                EXPECT_TRUE(f.ax()->children().empty());
                EXPECT_EQ(f.fig->axes().size(), figAxes);
                continue;
            }
            // drawn: it draws, and its own record applies
            EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());
            // A table of equal values has the same lowest and highest value, here 2.0, so its own
            // record holds a range of zero width. That must neither be refused nor spoil the
            // rendering that follows.
            EXPECT_NO_THROW(el->setPlotparm(el->plotparm()));
            EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());
        }
}
