// The stacked area element against the plotting library's layers (layers_oracle.json, written by
// layers_oracle.py), its record and its figure-file group.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "chartdoc/layeredarea.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Gives a stacked area drawn in ax, with one layer for each inner list of ys. The caller shares
// ownership of the element, while ax is a plain pointer that must stay valid for as long as the
// element draws in it. The label count is not checked here, which the older layout below uses to
// pass one label more than there are layers.
std::shared_ptr<Layeredarea> stacked(plot::Axes *ax, const std::vector<double> &x,
                                     const std::vector<std::vector<double>> &ys, const QStringList &labels)
{
    Dataelement::Columns data{{"x", x}};
    // The series all go in under the one key "y" and are told apart by their order, so
    // columns("y")[1] is the second list given.
    for (const auto &y : ys)
        data.push_back({"y", y});
    auto el = std::make_shared<Layeredarea>();
    el->create(ax, std::move(data), labels, {});
    return el;
}

}  // namespace

// Each case of the oracle file is drawn on a fresh chart, and its record and axis limits are held
// against the expected ones.
TEST(StackedArea, RecordAndLimitsAreTheLibrarys)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/layers_oracle.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cases = QJsonDocument::fromJson(file.readAll()).object();
    // Text that is not JSON parses to an empty object, and the loop would then run no case and
    // pass.
    ASSERT_FALSE(cases.isEmpty());
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject c = it.value().toObject(), want = c["expected"].toObject();
        std::vector<std::vector<double>> ys;
        for (const QJsonValue &v : c["y"].toArray())
            ys.push_back(numbers(v));
        QStringList labels;
        for (const QJsonValue &v : c["labels"].toArray())
            labels << v.toString();
        // A new chart for each case keeps the limits free of what an earlier case drew.
        ChartFixture f;
        auto el = stacked(f.ax(), numbers(c["x"]), ys, labels);
        const QStringList diff = recordDifferences(el->plotparm(), fromJson(want["record"]).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        // The key order is checked here too, since the lists compare element by element.
        EXPECT_EQ(el->plotparm().keys(), (QStringList{"fc", "ec", "label", "edgewidth", "alpha"}));
        for (const bool x : {true, false}) {
            const auto [lo, hi] = x ? f.ax()->xlim() : f.ax()->ylim();
            const std::vector<double> lim = numbers(want[x ? "xlim" : "ylim"]);
            // The limits are floating-point numbers, so they are compared within a small
            // tolerance.
            EXPECT_NEAR(lo, lim[0], 1e-9);
            EXPECT_NEAR(hi, lim[1], 1e-9);
        }
    }
}

// A good record must reach both the stored record and the drawn layers, and a bad one must change
// neither. Each bad record differs from the good one in a single key, so the throw can be put down
// to that key.
TEST(StackedArea, RecordsApplyWholeOrNotAtAll)
{
    ChartFixture f;
    auto el = stacked(f.ax(), {0, 1, 2}, {{1, 2, 3}, {3, 2, 1}}, {"a", "b"});
    Dict rec = el->plotparm();
    rec.insert("fc", QVariantList{"#ff0000ff", "#0000ff80"});
    rec.insert("label", QVariantList{"low", "high"});
    rec.insert("edgewidth", 2.5);
    el->setPlotparm(rec);
    EXPECT_EQ(el->layers()[1]->label(), "high");
    // value(0) gives an invalid QVariant for an empty list, which reads as 0, so a missing width
    // fails the check instead of reading past the end.
    EXPECT_EQ(el->layers()[0]->get("linewidth").toList().value(0).toDouble(), 2.5);
    // Taken from the element rather than from rec, so the later comparison is with the form in
    // which the element itself reports it.
    const Dict good = el->plotparm();
    const struct {
        const char *why;
        const char *key;
        QVariant value;
    } bad[] = {
        {"a colour list one short", "fc", QVariantList{"#00ff00ff"}},
        {"no colour", "ec", QVariantList{"#00ff00ff", "nocolour"}},
        {"alpha beyond 1", "alpha", 3.0},
        {"labels missing", "label", QVariant()},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.why);
        // Starts from the good record each time, so one bad value does not carry over into the
        // next case.
        Dict r = good;
        r.insert(b.key, b.value);
        EXPECT_ANY_THROW(el->setPlotparm(r));
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
        EXPECT_EQ(el->layers()[1]->label(), "high");
        // the layer reports its colour under the layers' alpha
        EXPECT_EQ(hexAlpha(el->layers()[0]->get("facecolor").toList().value(0)), "#ff0000cc");
    }
}

// The same three layers are saved in the present layout and in the older one, and both must load
// to the same labels, data and record.
TEST(StackedArea, GroupRoundTripAndTheOlderLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("s.h5");
    ChartFixture f;
    auto el = stacked(f.ax(), {0, 1, 2, 3}, {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 1, 1, 1}}, {"a", "b", "c"});
    Dict rec = el->plotparm();
    // Colours set by hand make sure that the record read back is the stored one and not a fresh
    // element's defaults.
    rec.insert("fc", QVariantList{"#ff0000ff", "#00ff00ff", "#0000ffff"});
    el->setPlotparm(rec);
    {
        h5::File file = h5::createPyTablesFile(path);
        el->save(h5::createPyGroup(file.root(), "new"));
        // the single-frame layout, whose names began with the X column's
        auto legacy = stacked(f.ax(), {0, 1, 2, 3}, {{1, 2, 3, 4}, {4, 3, 2, 1}, {1, 1, 1, 1}}, {"X", "a", "b", "c"});
        legacy->setPlotparm(rec);
        // Naming the base class calls its save in place of Layeredarea's own, which is how the
        // older layout gets written.
        legacy->Dataelement::save(h5::createPyGroup(file.root(), "old"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("new");
    const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "axobname", "longnames"}));
    EXPECT_EQ(info.value("longnames").toList(), (QVariantList{"a", "b", "c"}));
    EXPECT_EQ(h5::getSeries(g, "xdata").values.size(), el->column("x")->size());
    // The three y series are stored as the columns of one frame, apart from the x series.
    EXPECT_EQ(h5::getFrame(g, "ydata").cols(), 3u);
    for (const char *name : {"new", "old"}) {
        SCOPED_TRACE(name);
        ChartFixture back;
        // Declared after the chart and so destroyed before it, which keeps the axes in being for
        // the element's whole life.
        Layeredarea loaded;
        loaded.load(back.ax(), file.root().openGroup(name));
        ASSERT_EQ(loaded.layers().size(), 3u);
        EXPECT_EQ(loaded.layers()[2]->label(), "c");
        // the layer labels come back as they were stored, nothing put in front
        EXPECT_EQ(loaded.longnames(), (QStringList{"a", "b", "c"}));
        // The second series comes back in second place, so a stack loaded in another order would
        // fail.
        EXPECT_EQ(*loaded.columns("y")[1], (std::vector<double>{4, 3, 2, 1}));
        EXPECT_TRUE(pyEqual(loaded.plotparm().toVariant(), rec.toVariant()));
    }
}
