// The event raster element against the plotting library's eventplot (spiketrain_oracle.py, run at
// test time): the fresh record, the collections before and after an edit, the limits and labels;
// records taken whole or refused whole; the orientation asked once; its figure-file group as
// pandas and PyTables read it; copy and removal in a chart window with undo; and the catalogue's
// factory beside the three-dimensional factories that refuse.
#include <cmath>
#include <random>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/chartcore.h"
#include "chart/figeditors.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/spiketrain.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

using Columns = Dataelement::Columns;

// Answers the orientation question without a user and counts how often it was asked.
class ScriptedOrientation : public ChartPrompter {
public:
    // Holding nothing stands for a cancelled dialog.
    std::optional<QString> answer;
    int asked = 0;
    QString title, label;
    QStringList items;
    int current = -1;
    // Hands the answer back without looking it up in the offered items, so a test can also feed in
    // a word that was never on the list.
    std::optional<QString> getItem(QWidget *, const QString &t, const QString &l, const QStringList &i, int c) override
    {
        ++asked;
        title = t;
        label = l;
        items = i;
        current = c;
        return answer;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        // Marks the test as failed without stopping it, then answers like a cancelled dialog so
        // that the calling code can run on.
        ADD_FAILURE() << "the raster asks no number";
        return std::nullopt;
    }
};

// A scripted question for one test, handed to the creations that may ask it.
struct Asked {
    // prompter() lends a plain pointer, so an Asked has to live at least as long as the creation
    // that uses it.
    std::shared_ptr<ScriptedOrientation> p = std::make_shared<ScriptedOrientation>();
    explicit Asked(std::optional<QString> answer = QStringLiteral("horizontal")) { p->answer = std::move(answer); }
    ChartPrompter *prompter() const { return p.get(); }
    int count() const { return p->asked; }
};

// Series of event times: sorted cumulative intervals, shuffled so the drawing has to sort them.
std::vector<std::vector<double>> trains(size_t series, size_t events, unsigned seed)
{
    // A fixed seed repeats the same trains from run to run. Another standard library may draw
    // other numbers, which does no harm: the Python side is sent the values themselves.
    std::mt19937 gen(seed);
    // A rate of 2 means gaps of 0.5 on average, so 40 events end near 20.
    std::exponential_distribution<double> gap(2.0);
    std::vector<std::vector<double>> out(series);
    for (auto &s : out) {
        double t = 0;
        for (size_t i = 0; i < events; ++i)
            s.push_back(t += gap(gen));
        std::shuffle(s.begin(), s.end(), gen);
    }
    return out;
}

// One "z" column per series (the fixture's zColumns takes rows).
Columns seriesColumns(const std::vector<std::vector<double>> &z)
{
    // The columns all share the name "z"; only their order tells the series apart, and the
    // colours, offsets and lengths of a record follow that same order.
    Columns out;
    for (const auto &c : z)
        out.push_back({"z", c});
    return out;
}

std::shared_ptr<TvnEvent> raster(plot::Axes *ax, const std::vector<std::vector<double>> &z,
                                 const QString &orientation = "horizontal")
{
    // The orientation goes in as an argument and no prompter with it, so tests that use this
    // helper need no scripted answer.
    auto el = std::make_shared<TvnEvent>();
    el->create(ax, seriesColumns(z), {}, orientation);
    return el;
}

// Everything a record changes on the collections, as text.
QString look(const TvnEvent &e)
{
    // Only the number of positions is included, not their values; expectCollectionsAre compares
    // those. Equal texts therefore mean the same look and the same event counts.
    QStringList out;
    for (const auto &ec : e.artist())
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(ec->linestyles().join("/"), hexAlpha(ec->originalEdgecolor().value(0)))
                   .arg(ec->lineoffset())
                   .arg(ec->linelength())
                   .arg(ec->linewidths().at(0))
                   .arg(ec->positions().size());
    return out.join("; ");
}

void expectCollectionsAre(const TvnEvent &e, const QJsonArray &want)
{
    // An ASSERT in a helper leaves only the helper, and the calling test goes on. It is needed
    // because the loop below indexes both sides together.
    ASSERT_EQ(size_t(want.size()), e.artist().size());
    for (size_t i = 0; i < e.artist().size(); ++i) {
        SCOPED_TRACE("collection " + std::to_string(i));
        const plot::EventCollection &ec = *e.artist()[i];
        const QJsonObject w = want[qsizetype(i)].toObject();
        const QJsonArray pos = w["positions"].toArray();
        ASSERT_EQ(size_t(pos.size()), ec.positions().size());
        // Compared exactly: drawing reorders the positions but computes nothing from them, and the
        // JSON in both directions carries enough digits to restore each double.
        for (qsizetype k = 0; k < pos.size(); ++k)
            EXPECT_EQ(ec.positions()[size_t(k)], pos[k].toDouble()) << k;
        EXPECT_DOUBLE_EQ(ec.lineoffset(), w["lineoffset"].toDouble());
        EXPECT_DOUBLE_EQ(ec.linelength(), w["linelength"].toDouble());
        // Both sides are brought to one hex form with alpha, so a colour given as "red" and one
        // given as "#ff0000ff" compare as equal.
        EXPECT_EQ(hexAlpha(ec.originalEdgecolor().value(0)), w["color"].toString());
        EXPECT_DOUBLE_EQ(ec.linewidths().at(0), w["linewidth"].toDouble());
        EXPECT_EQ(ec.isHorizontal(), w["horizontal"].toBool());
    }
}

// Line style and width hold for the whole raster, while colours, offsets and lengths need one
// entry per series. The keys go in in the order a fresh raster reports them.
Dict record(const QVariant &styles, const QVariantList &colors, const QVariantList &offsets,
            const QVariantList &lengths, const QVariant &widths)
{
    Dict d;
    d.insert("linestyles", styles);
    d.insert("colors", colors);
    d.insert("lineoffsets", offsets);
    d.insert("linelengths", lengths);
    d.insert("linewidths", widths);
    return d;
}

// The map sorts the keys, so their order is lost on the way to Python; a test that cares about the
// order has to check it separately.
QJsonObject toJson(const Dict &d)
{
    return QJsonObject::fromVariantMap([&] {
        QVariantMap m;
        for (auto it = d.begin(); it != d.end(); ++it)
            m.insert(it.key(), it.value());
        return m;
    }());
}

}  // namespace

// Cases and bad records are gathered first and sent to Python in a single run; the C++ side is
// then drawn and compared against that one reply. The reply is matched by position, so the order
// of both lists matters.
TEST(EventRaster, DrawsAndEditsAsTheLibrarysEventplot)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib", "numpy");
    Asked asked;
    struct Case {
        std::vector<std::vector<double>> z;
        QString orientation;
        Dict edit;
    };
    // Each list in an edit is as long as its case has series: 3, 12 and 1. The colours cover
    // names, hex with alpha and cycle entries, and the last case has unsorted, negative events and
    // a width given as an integer.
    const std::vector<Case> cases = {
        {trains(3, 40, 1), "horizontal", record("dashed", {"red", "#00ff0080", "C3"}, {1, 5.5, -3}, {0.5, 2, 1}, 3.0)},
        // past ten series the colour cycle starts again at C0
        {trains(12, 5, 2), "vertical",
         record("dotted", QVariantList(12, "#123456ff"), QVariantList(12, 1.0), QVariantList(12, 0.25), 0.5)},
        {{{4, -2, 7.5, 0, 3}}, "horizontal", record("dashdot", {"k"}, {10}, {4}, 1)},
    };
    QJsonArray jc;
    for (const Case &c : cases)
        jc << QJsonObject{{"z", jsonTable(c.z)}, {"orientation", c.orientation}, {"edit", toJson(c.edit)}};

    // bad records as the library takes them (true: it refuses them too)
    const std::vector<std::vector<double>> badz = trains(3, 6, 3);
    // Fits the three series of badz, so when one key is changed below, that key alone can be the
    // reason for a refusal.
    const Dict good = record("solid", {"C0", "C1", "C2"}, {2, 4, 6}, {1, 1, 1}, 1.5);
    struct Bad {
        const char *why;
        const char *key;
        QVariant value;
        bool library;  // the library refuses it as well
    };
    // An invalid QVariant means that the key is removed, not that it is set to nothing. The last
    // three rows concern only the raster's own rules and are not sent to Python; JSON has no way
    // to write infinity or NaN anyway.
    const std::vector<Bad> bad = {
        {"a colour list one short", "colors", QVariantList{"red", "blue"}, true},
        {"no colour", "colors", QVariantList{"red", "nocolour", "blue"}, true},
        {"an unknown line style", "linestyles", "wiggly", true},
        {"no offsets", "lineoffsets", QVariant(), true},
        {"a length that is text", "linelengths", QVariantList{1, "long", 1}, true},
        {"offsets that are no list", "lineoffsets", 2, true},
        {"lengths one short", "linelengths", QVariantList{1, 1}, true},
        {"a negative width", "linewidths", -1.0, false},
        {"an infinite offset", "lineoffsets", QVariantList{2, INFINITY, 6}, false},
        {"a length that is NaN", "linelengths", QVariantList{1, NAN, 1}, false},
    };
    QJsonArray jb;
    for (const Bad &b : bad)
        if (b.library) {
            Dict r = good;
            if (b.value.isValid())
                r.insert(b.key, b.value);
            else
                r.remove(b.key);
            // Only the rows marked for the library are appended, so positions in this array differ
            // from positions in bad as soon as a row is left out.
            jb << toJson(r);
        }
    QFile script(QStringLiteral(TVN_TEST_DATA_DIR "/spiketrain_oracle.py"));
    ASSERT_TRUE(script.open(QIODevice::ReadOnly));
    const auto r = tvn::testing::runPython(
        QString::fromUtf8(script.readAll()), {},
        QJsonDocument(QJsonObject{{"cases", jc}, {"bad", jb}, {"badz", jsonTable(badz)}}).toJson());
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case &c = cases[i];
        const QJsonObject want = out["cases"].toArray()[qsizetype(i)].toObject();
        // A new figure for each case, since limits and labels left by an earlier raster would mix
        // with those compared below.
        ChartFixture f;
        auto el = raster(f.ax(), c.z, c.orientation);
        EXPECT_EQ(el->colcount(), int(c.z.size()));
        EXPECT_EQ(el->plotparm().keys(),
                  (QStringList{"linestyles", "colors", "lineoffsets", "linelengths", "linewidths"}));
        const QStringList diff = recordDifferences(el->plotparm(), fromJson(want["record"]).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        expectCollectionsAre(*el, want["fresh"].toArray());
        // One body for both axes: the flag picks the pair of limits and the matching key in the
        // reply.
        for (const bool x : {true, false}) {
            const auto [lo, hi] = x ? f.ax()->xlim() : f.ax()->ylim();
            const QJsonArray lim = want[x ? "xlim" : "ylim"].toArray();
            // Limits are calculated from the data with margins, so unlike the positions they get a
            // small tolerance.
            EXPECT_NEAR(lo, lim[0].toDouble(), 1e-9);
            EXPECT_NEAR(hi, lim[1].toDouble(), 1e-9);
        }
        EXPECT_EQ(f.ax()->xlabel(), want["xlabel"].toString());
        EXPECT_EQ(f.ax()->ylabel(), want["ylabel"].toString());

        el->setPlotparm(c.edit);
        expectCollectionsAre(*el, want["edited"].toArray());
        // The record reads back in the words it was given: "red" and "C3" are not rewritten as hex
        // colours.
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), c.edit.toVariant()));
        // what is read applies back without changing anything drawn
        const QString drawn = look(*el);
        el->setPlotparm(el->plotparm());
        EXPECT_EQ(look(*el), drawn);
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), c.edit.toVariant()));
        // Rendering at the end shows that the edited collections can still be drawn, which reading
        // their properties does not prove.
        EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());
    }

    const QJsonArray refused = out["refused"].toArray();
    // Runs through the library's replies and moves on only for rows that were sent. The check
    // after the loop makes sure that all seven were used up and none was matched with the wrong
    // row.
    qsizetype asLibrary = 0;
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.why);
        if (b.library) {
            EXPECT_TRUE(refused[asLibrary++].toBool()) << "the library takes it";
        }
        ChartFixture f;
        auto el = raster(f.ax(), badz);
        Dict edited = good;
        // Colours and width are moved away from both the fresh look and the good record, so a
        // refusal that fell back to either would show as a change.
        edited.insert("colors", QVariantList{"#010203ff", "#040506ff", "#070809ff"});
        edited.insert("linewidths", 2.5);
        el->setPlotparm(edited);
        const QString before = look(*el);
        Dict rec = edited;
        if (b.value.isValid())
            rec.insert(b.key, b.value);
        else
            rec.remove(b.key);
        EXPECT_ANY_THROW(el->setPlotparm(rec));
        // refused whole: not even the collections before the faulty entry changed
        EXPECT_EQ(look(*el), before);
        // The look covers what is drawn and this covers the stored record; a refusal must leave
        // both as they were, or the next read would report values that are not on screen.
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), edited.toVariant()));
    }
    EXPECT_EQ(asLibrary, refused.size());
}

TEST(EventRaster, AsksItsOrientationOnceAtTheFirstDrawing)
{
    const auto z = trains(2, 8, 4);
    struct Case {
        std::optional<QString> answer;
        QString orientation, xlabel, ylabel;
    };
    // The labels follow the orientation: the event times run along x when it is horizontal, so
    // "Values" stands there, and the two swap when it is vertical. A cancelled question counts as
    // horizontal.
    const std::vector<Case> cases = {
        {"vertical", "vertical", "Items", "Values"},
        {"horizontal", "horizontal", "Values", "Items"},
        {std::nullopt, "horizontal", "Values", "Items"},  // cancelled
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.value_or("cancel").toStdString());
        Asked asked(c.answer);
        // Two axes: the first takes the original, and the second stays unlabelled to receive the
        // copy.
        ChartFixture f(1, 2);
        auto el = std::make_shared<TvnEvent>();
        // The empty orientation is what makes creation turn to the prompter.
        el->create(f.ax(), seriesColumns(z), {"a", "b"}, {}, asked.prompter());
        EXPECT_EQ(asked.count(), 1);
        EXPECT_EQ(asked.p->title, "Set Plot orientation");
        EXPECT_EQ(asked.p->label, "orientation:");
        EXPECT_EQ(asked.p->items, (QStringList{"horizontal", "vertical"}));
        // Item 0, "horizontal", is preselected, which is also what cancelling leads to.
        EXPECT_EQ(asked.p->current, 0);
        EXPECT_EQ(el->orientation(), c.orientation);
        EXPECT_EQ(el->artist().front()->orientation(), c.orientation);
        EXPECT_EQ(f.ax()->xlabel(), c.xlabel);
        EXPECT_EQ(f.ax()->ylabel(), c.ylabel);
        // a copy draws the same way without asking and leaves its axes' labels alone
        auto copy = std::dynamic_pointer_cast<TvnEvent>(el->copy(f.ax("ax1")));
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->orientation(), c.orientation);
        EXPECT_EQ(copy->artist().front()->orientation(), c.orientation);
        EXPECT_EQ(f.ax("ax1")->xlabel(), "");
        EXPECT_EQ(asked.count(), 1);
    }
    {
        // without axes there is nothing to draw on, and nothing is asked
        Asked once;
        ChartFixture f;
        // The raster is drawn with a given orientation first, so the exception can only come from
        // copying without axes.
        EXPECT_THROW(raster(f.ax(), z)->copy(nullptr), ValueError);
        // The axes are checked before the question, so a user is not asked about a drawing that
        // cannot happen; the count of 0 below holds that order.
        EXPECT_THROW(TvnEvent().create(nullptr, seriesColumns(z), {}, {}, once.prompter()), ValueError);
        EXPECT_EQ(once.count(), 0);
    }
    // an answer that is no orientation draws nothing
    Asked odd(QStringLiteral("diagonal"));
    ChartFixture f;
    TvnEvent el;
    EXPECT_THROW(el.create(f.ax(), seriesColumns(z), {}, {}, odd.prompter()), ValueError);
    // A wrong word passed as an argument is refused just like a wrong answer, so both routes end
    // in the same check of the orientation.
    EXPECT_THROW(el.create(f.ax(), seriesColumns(z), {}, "sideways", odd.prompter()), ValueError);
    EXPECT_TRUE(f.ax()->children().empty());
    // After two refusals the element still reports the names X and Y.
    EXPECT_EQ(el.longnames(), (QStringList{"X", "Y"}));
}

TEST(EventRaster, PaddedColumnsDrawTheirEventsOnly)
{
    // sheet columns are padded with NaN; the positions sort as numpy sorts them, NaN last
    std::vector<std::vector<double>> z = trains(4, 25000, 5);
    std::mt19937 gen(6);
    // The stride grows with the series: the first loses every third value, 8334 of 25000, the
    // second every fourth, 6250. The gaps are spread out, so the NaN values have to be moved to
    // the end and are not there already.
    for (size_t i = 0; i < z.size(); ++i)
        for (size_t k = 0; k < z[i].size(); k += 3 + i)
            z[i][k] = NAN;
    z[3].assign(z[3].size(), NAN);  // a column without events
    Asked asked;
    ChartFixture f;
    auto el = raster(f.ax(), z, "vertical");
    double hi = -INFINITY;
    for (size_t i = 0; i < z.size(); ++i) {
        const std::vector<double> &p = el->artist()[i]->positions();
        // Splits the positions at the first NaN. The part before it must ascend and the rest must
        // be NaN throughout; NaN compares false with everything, so an ordinary sort by less-than
        // has no defined result on such data.
        const auto nan = std::find_if(p.begin(), p.end(), [](double v) { return std::isnan(v); });
        EXPECT_TRUE(std::is_sorted(p.begin(), nan));
        EXPECT_TRUE(std::all_of(nan, p.end(), [](double v) { return std::isnan(v); }));
        // Padding is moved, not dropped: as many NaN values come out as went in.
        EXPECT_EQ(size_t(std::count_if(z[i].begin(), z[i].end(), [](double v) { return std::isnan(v); })),
                  size_t(p.end() - nan));
        // The column without events begins with NaN, so there is no last event and stepping back
        // one would leave the array.
        if (nan != p.begin())
            hi = std::max(hi, *(nan - 1));
    }
    // the limits cover the events and nothing else
    const auto [lo, top] = f.ax()->ylim();
    EXPECT_TRUE(std::isfinite(lo) && std::isfinite(top));
    EXPECT_GE(top, hi);
    // 25000 gaps of about 0.5 end near 12500, so the limit must stay below roughly 13750. That
    // leaves room for a margin of a few percent but not for anything the padding might add.
    EXPECT_LT(top, hi * 1.1);
    EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());
}

TEST(EventRaster, FigureFileGroupReadsBackInPythonAndHere)
{
    TVN_REQUIRE_PYTHON_MODULES("tables", "pandas");
    Asked asked(QStringLiteral("vertical"));
    QTemporaryDir dir;
    const QString path = dir.filePath("ev.tvnfig");
    const auto z = trains(3, 7, 8);
    ChartFixture f;
    // The element is stored with the name of its axes, and this property is where the "ax0"
    // expected further down comes from.
    f.ax()->setProperty("obname", "ax0");
    auto el = std::make_shared<TvnEvent>();
    // The orientation comes from the question here, so the stored value shows that an answer is
    // kept like an argument would be.
    el->create(f.ax(), seriesColumns(z), {"first", "second", "third"}, {}, asked.prompter());
    const Dict edited = record("dashed", {"#ff0000ff", "#00ff0080", "#0000ffff"}, {1, 3, 9}, {0.5, 1, 2}, 2.0);
    el->setPlotparm(edited);
    {
        h5::File file = h5::createPyTablesFile(path);
        // The block around this closes the file before Python opens the same path.
        el->save(h5::createPyGroup(file.root(), "ev1"));
        file.commit();
    }
    // The keys travel as a list of their own because a JSON object does not keep their order once
    // Qt has parsed it. The values are transposed, so each inner list is one series, as in z.
    const QString script = R"(
import json, sys
import pandas as pd, tables
with tables.open_file(sys.argv[1]) as f:
    g = f.root.ev1
    info = g._v_attrs["artistinfo"]
    kind = g._v_attrs["artisttype"]
df = pd.read_hdf(sys.argv[1], "/ev1/zdata")
print(json.dumps({"type": kind, "keys": list(info.keys()), "info": info, "shape": list(df.shape),
                  "columns": [int(c) for c in df.columns], "index": [int(i) for i in df.index],
                  "values": df.values.T.tolist()}))
)";
    const auto r = tvn::testing::runPython(script, {path});
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject out = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(out["type"].toString(), "ev");
    EXPECT_EQ(out["keys"].toArray(),
              (QJsonArray{"objtype", "name", "longnames", "plotparm", "axobname", "orientation"}));
    const QJsonObject info = out["info"].toObject();
    EXPECT_EQ(info["objtype"].toString(), "ev");
    EXPECT_EQ(info["name"].toString(), "ev1");
    EXPECT_EQ(info["longnames"].toArray(), (QJsonArray{"first", "second", "third"}));
    EXPECT_EQ(info["axobname"].toString(), "ax0");
    EXPECT_EQ(info["orientation"].toString(), "vertical");
    EXPECT_TRUE(recordDifferences(fromJson(info["plotparm"]).value<Dict>(), edited).isEmpty());
    // Seven events down, three series across. The columns are labelled by number and not by "z",
    // which would not tell them apart.
    EXPECT_EQ(out["shape"].toArray(), (QJsonArray{7, 3}));
    EXPECT_EQ(out["columns"].toArray(), (QJsonArray{0, 1, 2}));
    EXPECT_EQ(out["index"].toArray(), (QJsonArray{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(out["values"].toArray(), jsonTable(z));  // the table as given, not sorted

    h5::File file = h5::File::openRead(path);
    ChartFixture back;
    // Made empty from its kind, then filled from the group. Loading takes no prompter, so the
    // orientation has to come out of the file.
    const ElementPtr loaded = makeElement("ev");
    loaded->load(back.ax(), file.root().openGroup("ev1"));
    auto ev = std::dynamic_pointer_cast<TvnEvent>(loaded);
    ASSERT_TRUE(ev);
    EXPECT_EQ(asked.count(), 1);  // only the first drawing asked
    EXPECT_EQ(ev->name(), "ev1");
    EXPECT_EQ(ev->orientation(), "vertical");
    EXPECT_EQ(ev->longnames(), (QStringList{"first", "second", "third"}));
    EXPECT_TRUE(pyEqual(ev->plotparm().toVariant(), edited.toVariant()));
    EXPECT_EQ(look(*ev), look(*el));
    // Still in the shuffled order: the sorting belongs to the drawn collections and does not reach
    // the element's own columns.
    EXPECT_EQ(*ev->columns("z")[2], z[2]);
    EXPECT_EQ(back.ax()->xlabel(), "");  // a reload sets no labels
}

TEST(EventRaster, DamagedGroupsAndABadStoredLookAreRefused)
{
    Asked asked;
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.tvnfig");
    const auto z = trains(2, 4, 9);
    // A complete description from which each damaged group differs in a single point, so the
    // refusal can be traced to that point.
    Dict info;
    info.insert("objtype", "ev");
    info.insert("name", "ev1");
    info.insert("longnames", QVariantList{"a", "b"});
    info.insert("plotparm", record("solid", {"red", "blue"}, {2, 4}, {1, 1}, 1.5).toVariant());
    info.insert("axobname", "ax0");
    info.insert("orientation", "horizontal");
    struct Damage {
        const char *why;
        const char *key;
        QVariant value;  // invalid: the key is left out
        bool frame = true;
    };
    // The last row sets the name to the value it already has; its only damage is the flag that
    // leaves out the table.
    const std::vector<Damage> damaged = {
        {"no orientation", "orientation", QVariant()},
        {"an orientation that is none", "orientation", "diagonal"},
        {"no name", "name", QVariant()},
        {"no record", "plotparm", QVariant()},
        {"a record that is text", "plotparm", "solid"},
        {"names that are no sequence", "longnames", 3},
        {"no frame", "name", "ev1", false},
    };
    // Well formed as a record, but with one colour for two series, so it is setting the look that
    // fails and not reading it.
    Dict badLook = info;
    badLook.insert("plotparm", record("solid", {"red"}, {2, 4}, {1, 1}, 1.5).toVariant());
    {
        h5::File file = h5::createPyTablesFile(path);
        // Writes the attributes and the table directly, in the layout save() uses, because saving
        // an element always writes a whole group.
        auto write = [&](const QString &name, const Dict &d, bool frame) {
            h5::Group g = h5::createPyGroup(file.root(), name);
            h5::writeAttribute(g.id(), "artistinfo", h5::fromVariant(d.toVariant()));
            h5::writeAttribute(g.id(), "artisttype", h5::PyValue("ev"));
            if (frame)
                h5::putFrame(g, "zdata", frameOf(std::vector<const std::vector<double> *>{&z[0], &z[1]}, z[0].size()));
        };
        for (size_t i = 0; i < damaged.size(); ++i) {
            Dict d = info;
            if (damaged[i].value.isValid())
                d.insert(damaged[i].key, damaged[i].value);
            else
                d.remove(damaged[i].key);
            write(QStringLiteral("d%1").arg(i), d, damaged[i].frame);
        }
        write("badlook", badLook, true);
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    for (size_t i = 0; i < damaged.size(); ++i) {
        SCOPED_TRACE(damaged[i].why);
        // Fresh axes and a fresh element for each group, so anything left on them comes from this
        // one failed load.
        ChartFixture f;
        TvnEvent el;
        EXPECT_ANY_THROW(el.load(f.ax(), file.root().openGroup(QStringLiteral("d%1").arg(i))));
        // A failed load leaves nothing half done: no collection on the axes and none held by the
        // element.
        EXPECT_TRUE(f.ax()->children().empty());
        EXPECT_TRUE(el.artist().empty());
        EXPECT_EQ(el.name(), "ev1");
    }
    // a look the raster cannot take is refused too, not replaced by a fresh one (the figure reader
    // then keeps the group as stored)
    ChartFixture f;
    TvnEvent el;
    EXPECT_ANY_THROW(el.load(f.ax(), file.root().openGroup("badlook")));
    EXPECT_EQ(asked.count(), 0);
}

TEST(EventRaster, CopiedAndRemovedInAChartWindowWithUndo)
{
    Asked asked(QStringLiteral("vertical"));
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(1, 2, true);
    // Both pointers are used again after every undo and redo below, so the test relies on the
    // window keeping the same axes objects throughout.
    plot::Axes *a0 = w->settings().axesItem("ax0").ax, *a1 = w->settings().axesItem("ax1").ax;
    const auto z = trains(3, 30, 10);
    ElementPtr el = Artistobj::createevent(seriesColumns(z), a0, {"a", "b", "c"}, asked.prompter());
    ASSERT_EQ(el->name(), "ev1");
    // Creating the raster only draws it. This call enters it under its name, which the edit, the
    // copy and the removal use to find it.
    w->settings().addartist("ax0", "ev1", el);
    w->treeInit();
    const Dict edited = record("dashed", {"#ff0000ff", "#00ff00ff", "#0000ffff"}, {1, 2, 3}, {0.8, 0.8, 0.8}, 2.0);
    ASSERT_TRUE(w->applyElementRecord("ax0", "ev1", edited));
    const QString drawn = look(*std::static_pointer_cast<TvnEvent>(el));
    // the window's editor host opens the raster's editor on it, and nothing is applied before
    // Apply or OK
    bool applied = false;
    FigEditorHost().editElement(w.get(), *el, [&](const Dict &) { applied = true; });
    EXPECT_FALSE(applied);
    EXPECT_TRUE(hasFigEditor("ev"));
    auto *host = w->findChild<ArtistParmSetter *>();
    ASSERT_NE(host, nullptr);
    EXPECT_STREQ(host->setwidget()->metaObject()->className(), "tvn::chart::EventEditer");
    host->close();
    // the element's collections on an axes, and whether any raster is left there at all
    auto onAxes = [](plot::Axes *ax, const ElementPtr &e) {
        // Counts the element's collections among the children of the axes. Three series give 3; a
        // collection added twice would raise the count, and one taken off would lower it.
        size_t n = 0;
        for (const auto &a : e->artists())
            for (const auto &c : ax->children())
                n += c == a;
        return n;
    };
    auto events = [](plot::Axes *ax) {
        // Goes by class name and not by element, so it also finds collections left behind by a
        // raster that the settings no longer know.
        return std::count_if(ax->children().begin(), ax->children().end(),
                             [](const plot::ArtistPtr &a) { return a->className() == "EventCollection"; });
    };

    // The source is written as axes and element joined by a comma. Names count per axes, so the
    // copy can be "ev1" again on ax1.
    const QString name = w->dropElement("ax0,ev1", "ax1");
    ASSERT_EQ(name, "ev1");
    auto copy = std::dynamic_pointer_cast<TvnEvent>(w->settings().getartist("ax1", name));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, el);
    EXPECT_EQ(copy->orientation(), "vertical");
    // The edited look is copied and not the fresh one, although the copy is made by drawing anew.
    EXPECT_EQ(look(*copy), drawn);
    EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), edited.toVariant()));
    EXPECT_EQ(onAxes(a1, copy), 3u);
    EXPECT_EQ(a1->xlabel(), "");
    EXPECT_EQ(asked.count(), 1);

    ASSERT_TRUE(w->deleteartist("ax0", "ev1"));
    EXPECT_EQ(events(a0), 0);
    EXPECT_FALSE(w->settings().axesItem("ax0").elements.contains("ev1"));
    // Twice round, because a step that works once may still leave something behind that makes the
    // second undo or redo fail.
    for (int round = 0; round < 2; ++round) {
        w->undoStack().undo();
        // Looked up by name each time, so the entry in the settings is checked along with the
        // drawing on the axes.
        ElementPtr back = w->settings().getartist("ax0", "ev1");
        EXPECT_EQ(onAxes(a0, back), 3u);
        EXPECT_EQ(look(*std::static_pointer_cast<TvnEvent>(back)), drawn);
        w->undoStack().redo();
        EXPECT_EQ(events(a0), 0);
    }
    // undoing the copy takes it off its axes again
    w->undoStack().undo();
    // The loop ended with a redo, so the first undo brings the removed raster back and this second
    // one takes back the copy on ax1.
    w->undoStack().undo();
    EXPECT_FALSE(w->settings().axesItem("ax1").elements.contains("ev1"));
    EXPECT_EQ(events(a1), 0);
    // The collections back on ax0 are those of the element created at the start, not of a
    // replacement.
    EXPECT_EQ(onAxes(a0, el), 3u);
    EXPECT_EQ(asked.count(), 1);
}

TEST(EventRaster, TheFactoryBuildsEv1AndTheThreeDimensionalOnesRefuse)
{
    Asked asked;
    ChartFixture f;
    const auto z = trains(2, 5, 11);
    // The kind selects the raster, and with the orientation left empty the prompter is asked,
    // exactly once as checked below.
    ElementPtr el =
        Artistobj::create("ev", {seriesColumns(z), f.ax(), {"u", "v"}, {}, "ignored", {}, asked.prompter()});
    EXPECT_EQ(el->artisttype(), "ev");
    EXPECT_EQ(el->name(), "ev1");
    EXPECT_EQ(std::static_pointer_cast<TvnEvent>(el)->longnames(), (QStringList{"u", "v"}));
    EXPECT_EQ(el->artists().size(), 2u);
    // The factory draws but does not register: entering the element in the settings is left to the
    // caller.
    EXPECT_TRUE(f.s.ax_artistlist("ax0").isEmpty());
    EXPECT_EQ(asked.count(), 1);

    // data it cannot draw is refused before anything is drawn
    ChartFixture g;
    EXPECT_THROW(Artistobj::createevent({{"y", {1, 2}}}, g.ax(), {}), ValueError);
    // Two columns of lengths 2 and 1: series have to be equally long, with NaN as padding where
    // events are missing.
    EXPECT_THROW(Artistobj::createevent({{"z", {1, 2}}, {"z", {1}}}, g.ax(), {}), ValueError);
    EXPECT_THROW(Artistobj::createevent(seriesColumns(z), nullptr, {}), ValueError);
    EXPECT_TRUE(g.ax()->children().empty());

    struct ThreeD {
        const char *kind;
        std::function<ElementPtr()> call;
    };
    // Complete data with all three coordinates, so the kind of axes is the only thing left to
    // object to.
    const Columns xyz = {{"x", {0, 1}}, {"y", {1, 2}}, {"z", {2, 3}}};
    // the three-dimensional kinds draw on three-dimensional axes only
    const std::vector<ThreeD> refused = {
        {"scatter3d",
         [&] {
             return Artistobj::createscatter3d(xyz, g.ax(), {"X", "Y", "Z"}, {"", "", ""});
         }},
        {"line3d",
         [&] {
             return Artistobj::createline3d(xyz, g.ax(), {"X", "Y", "Z"}, {"", "", ""});
         }},
        {"surface3d", [&] { return Artistobj::createsurface(xyz, g.ax()); }},
        {"wireframe3d",
         [&] {
             return Artistobj::create("wireframe3d", {xyz, g.ax(), {}, {}, {}, {}});
         }},
    };
    for (const ThreeD &t : refused) {
        SCOPED_TRACE(t.kind);
        // Written out instead of EXPECT_THROW because the message is compared too, and it has to
        // name the kind. An exception of another type is not caught here and fails the test.
        try {
            t.call();
            ADD_FAILURE() << "a three-dimensional element was drawn on two-dimensional axes";
        } catch (const ValueError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("a '%1' element needs three-dimensional axes to draw on").arg(t.kind));
        }
        // All refusals share the same axes, so an artist left by one of them would also fail the
        // ones after it.
        EXPECT_TRUE(g.ax()->children().empty());
        EXPECT_TRUE(g.s.ax_artistlist("ax0").isEmpty());
        // a reader can make one to load
        EXPECT_EQ(makeElement(t.kind)->artisttype(), t.kind);
    }
    // Missing axes give the same exception type as axes of the wrong kind.
    EXPECT_THROW(Artistobj::createwireframe(xyz, nullptr), ValueError);
}

TEST(EventRaster, AChartWithARasterSurvivesSaveAndReopen)
{
    Asked asked(QStringLiteral("vertical"));
    QTemporaryDir dir;
    Fig2DCore w;
    // The item name becomes the name of the group in the file, under which the chart is opened
    // again below.
    w.info.insert("itemname", "spikes");
    w.buildgridspec(1, 1, true);
    const auto z = trains(4, 50, 12);
    ElementPtr el = Artistobj::createevent(seriesColumns(z), w.settings().axesItem("ax0").ax, {"a", "b", "c", "d"},
                                           asked.prompter());
    w.settings().addartist("ax0", el->name(), el);
    w.treeInit();
    // Starts from the fresh record and changes two keys, so colours, lengths and width make the
    // round trip with the values from the first drawing.
    Dict rec = el->plotparm();
    rec.insert("linestyles", "dotted");
    rec.insert("lineoffsets", QVariantList{10, 20, 30, 40});
    ASSERT_TRUE(w.applyElementRecord("ax0", "ev1", rec));
    const QString path = dir.filePath("spikes.tvnfig");
    w.exporttvnfig(path);

    h5::File file = h5::File::openRead(path);
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("spikes"));
    // Checked before the element is fetched, since the texts of these problems explain why a
    // raster might be missing from the reopened chart.
    EXPECT_TRUE(back.document().loadProblems().isEmpty())
        << loadProblemTexts(back.document().loadProblems()).join("; ").toStdString();
    auto loaded = std::dynamic_pointer_cast<TvnEvent>(back.settings().getartist("ax0", "ev1"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(asked.count(), 1);
    EXPECT_EQ(loaded->orientation(), "vertical");
    EXPECT_EQ(look(*loaded), look(*std::static_pointer_cast<TvnEvent>(el)));
    EXPECT_TRUE(pyEqual(loaded->plotparm().toVariant(), rec.toVariant()));
    plot::Axes *ax = back.settings().axesItem("ax0").ax;
    // Loading a raster sets no labels, so these two must have been stored with the axes
    // themselves.
    EXPECT_EQ(ax->xlabel(), "Items");
    EXPECT_EQ(ax->ylabel(), "Values");
    // Compared exactly with the limits of the first window: the stored numbers have to be
    // restored, and fitting them anew to the loaded events would not be enough.
    EXPECT_EQ(ax->ylim(), w.settings().axesItem("ax0").ax->ylim());
}
