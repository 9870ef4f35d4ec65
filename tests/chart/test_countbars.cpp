// The histogram element against the plotting library's histogram of the same record
// (counts_oracle.json, written by counts_oracle.py), its record changes and its figure-file group.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "chartdoc/countbars.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// The rectangles on the axes.
size_t rectangles(const plot::Axes &ax)
{
    size_t n = 0;
    // Only direct children of the axes are counted, and the cast yields null for artists of other
    // types. Bars that an earlier drawing left behind would be counted too, which is what lets the
    // tests notice them.
    for (const plot::ArtistPtr &a : ax.children())
        n += std::dynamic_pointer_cast<plot::Rectangle>(a) != nullptr;
    return n;
}

// Builds an element called "h" on the given axes from one value column. With an empty weight
// vector the "weight" column is left out altogether rather than passed empty. The column name and
// unit given here end up in the x label as "Current/pA".
std::shared_ptr<Countbars> histogram(plot::Axes *ax, std::vector<double> y, std::vector<double> weight = {},
                                     const QString &orientation = "vertical")
{
    Dataelement::Columns data{{"y", std::move(y)}};
    if (!weight.empty())
        data.push_back({"weight", std::move(weight)});
    Dict o;
    o.insert("orientation", orientation);
    auto el = std::make_shared<Countbars>();
    el->setName("h");
    el->create(ax, std::move(data), {"Current"}, {"pA"}, o);
    return el;
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: an expected 500 allows a
// difference of 5e-7. A size mismatch leaves only this helper, so the calling test carries on
// after it; the size check has to come first because the loop indexes both vectors.
void expectNear(const std::vector<double> &ours, const std::vector<double> &theirs, const char *what)
{
    ASSERT_EQ(ours.size(), theirs.size()) << what;
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_NEAR(ours[i], theirs[i], 1e-9 * std::max(1.0, std::abs(theirs[i]))) << what << " " << i;
}

}  // namespace

TEST(Histogram, DefaultRecordDrawsTheLibrarysBars)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/counts_oracle.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cases = QJsonDocument::fromJson(file.readAll()).object();
    // A file that does not parse gives an empty object. Without this check the loop would run zero
    // times and the test would pass having compared nothing.
    ASSERT_FALSE(cases.isEmpty());
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject c = it.value().toObject(), want = c["expected"].toObject();
        // Each case gets its own axes, so bars and labels of one case cannot reach the next.
        ChartFixture f;
        auto el = histogram(f.ax(), numbers(c["y"]), numbers(c["weight"]), c["orientation"].toString());
        expectNear(el->hist().bins, numbers(want["bins"]), "bin edges");
        // There is one value column, hence one list of heights; the check guards the n[0] below.
        ASSERT_EQ(el->hist().n.size(), 1u);
        expectNear(el->hist().n[0], numbers(want["n"]), "heights");
        const QJsonArray rects = want["rects"].toArray();
        const auto &patches = el->hist().bars.at(0)->patches();
        // The loop walks the drawn patches and indexes the expected rectangles with the same
        // counter, so the counts have to agree before it starts.
        ASSERT_EQ(patches.size(), size_t(rects.size()));
        for (size_t i = 0; i < patches.size(); ++i)
            expectNear({patches[i]->x(), patches[i]->y(), patches[i]->width(), patches[i]->height()},
                       numbers(rects[qsizetype(i)]), "rectangle");
        const Dict rec = el->plotparm();
        // The list comparison covers the order of the keys as well as their presence, so adding,
        // dropping or moving an entry of the record fails here.
        EXPECT_EQ(rec.keys(), (QStringList{"bins", "density", "histtype", "facecolor", "edgecolor", "linewidth",
                                           "rwidth", "orientation", "hatch", "label", "range"}));
        QVariantList range;
        for (double v : numbers(want["range"]))
            range << v;
        EXPECT_TRUE(closeValue(rec.value("range"), range));
        // The fit data come as two columns: the middles of the bins, one fewer than the edges, and
        // the bar heights, which must equal the histogram's own.
        const auto fit = el->fitobjdata();
        ASSERT_EQ(fit.size(), 2u);
        EXPECT_EQ(fit[0].name, "bins");
        expectNear(fit[0].data, numbers(want["centres"]), "fit positions");
        expectNear(fit[1].data, numbers(want["n"]), "fit heights");
    }
}

TEST(Histogram, ARecordIsDrawnAfreshOnlyWhenItDiffers)
{
    ChartFixture f;
    std::vector<double> y;
    for (int i = 0; i < 100; ++i)
        y.push_back(std::sin(i * 0.3) * 5);
    auto el = histogram(f.ax(), y);
    // The bar object itself is kept, not its geometry. A redraw from an equal record would give
    // bars of the same size and place, so only comparing identity can tell that nothing was drawn
    // again.
    const auto firstBar = el->hist().bars.at(0)->patches().at(0);
    el->setPlotparm(el->plotparm());
    EXPECT_EQ(el->hist().bars.at(0)->patches().at(0), firstBar) << "an equal record redrew the bars";

    // other bins over the range of the first drawing
    Dict rec = el->plotparm();
    const QVariant range = rec.value("range");
    // Four bins need five edges, and the "range" entry still in the record fixes the outermost
    // two. "stacked" is not a key of the default record, so this also covers a record with an
    // additional entry.
    rec.insert("bins", 4);
    rec.insert("stacked", false);
    el->setPlotparm(rec);
    EXPECT_EQ(el->hist().bins.size(), 5u);
    EXPECT_TRUE(closeValue(QVariantList{el->hist().bins.front(), el->hist().bins.back()}, range));
    EXPECT_EQ(rectangles(*f.ax()), 4u) << "the old bars left the axes";
    // a record without a range is stored with the one it was drawn over
    rec.remove("range");
    // Asking for five bins makes the record differ from the drawn one, so a redraw is certain. It
    // also sets the count of five rectangles that the refused records below are checked against.
    rec.insert("bins", 5);
    el->setPlotparm(rec);
    EXPECT_TRUE(el->plotparm().contains("range"));

    // Taken after the last accepted change. Each bad record is this one with a single entry
    // replaced, so a throw can only come from that entry.
    const Dict good = el->plotparm();
    const struct {
        const char *why;
        const char *key;
        QVariant value;
    } bad[] = {
        {"no such bin rule", "bins", "nosuchrule"},
        {"no bins at all", "bins", 0},
        {"a range of one number", "range", QVariantList{1.0}},
        {"no colour", "facecolor", "nocolour"},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.why);
        Dict r = good;
        r.insert(b.key, b.value);
        // A refused record has to leave both the stored record and the bars as they were. The
        // state is checked after every refusal, so an entry that slipped in or a half-finished
        // redraw shows up under the case that caused it.
        EXPECT_ANY_THROW(el->setPlotparm(r));
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
        EXPECT_EQ(rectangles(*f.ax()), 5u);
    }
}

TEST(Histogram, GroupRoundTripAndTheOlderLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.h5");
    ChartFixture f;
    // Two of the weights are negative on purpose: -2 and -1 must come back from the file as 2 and
    // 1.
    auto el = histogram(f.ax(), {1, 2, 2, 3, 3, 3, 4, 4, 5}, {1, -2, 1, 1, -1, 1, 1, 1, 3});
    Dict rec = el->plotparm();
    rec.insert("bins", 4);
    rec.insert("facecolor", "#ff0000ff");
    el->setPlotparm(rec);
    {
        // The block ends the life of the writing handle before the same path is opened for
        // reading.
        h5::File file = h5::createPyTablesFile(path);
        el->save(h5::createPyGroup(file.root(), "new"));
        // The qualified call runs the base class's save instead of the histogram's own, which
        // gives the group the plainer layout that load must still accept.
        el->Dataelement::save(h5::createPyGroup(file.root(), "old"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("new");
    const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "initcolor"}));
    // weights are stored as the element uses them
    EXPECT_EQ(h5::getSeries(g, "weightdata").values.f64, (ColumnVector<double>{1, 2, 1, 1, 1, 1, 1, 1, 3}));
    for (const char *name : {"new", "old"}) {
        SCOPED_TRACE(name);
        // New axes for each layout, so the second load does not meet the first one's bars.
        ChartFixture back;
        Countbars loaded;
        loaded.load(back.ax(), file.root().openGroup(name));
        EXPECT_EQ(loaded.name(), "h");
        // Heights and edges are compared exactly, without a tolerance: both layouts have to bring
        // back the same samples, weights and record, and so the same bins.
        EXPECT_EQ(loaded.hist().n, el->hist().n);
        EXPECT_EQ(loaded.hist().bins, el->hist().bins);
        EXPECT_TRUE(pyEqual(loaded.plotparm().toVariant(), el->plotparm().toVariant()));
    }
}

// A stored histogram has no column names: reading it must leave the labels to the axes (their
// records, or the axes it shares one with), where it wrote "Y" and "Density" over them, and the
// top histogram of a reopened scatter with margins was labelled "Y" under a column "A".
TEST(Histogram, AStoredHistogramLeavesTheAxesLabelsAsTheyStand)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("h.h5");
    ChartFixture f;
    auto el = histogram(f.ax(), {1, 2, 2, 3, 3, 3, 4});
    // Creating an element with column names does write both labels. That makes the checks below
    // meaningful: the loaded elements must not do what this one did.
    EXPECT_EQ(f.ax()->xlabel(), "Current/pA");
    EXPECT_EQ(f.ax()->ylabel(), "Density");
    {
        h5::File file = h5::createPyTablesFile(path);
        el->save(h5::createPyGroup(file.root(), "new"));
        el->Dataelement::save(h5::createPyGroup(file.root(), "old"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    for (const char *name : {"new", "old"}) {
        SCOPED_TRACE(name);
        ChartFixture back;
        // Neither label is one the element would write. The empty y label matters most, since an
        // empty text must not be taken as room for "Density".
        back.ax()->setXlabel("A");
        back.ax()->setYlabel("");
        Countbars loaded;
        loaded.load(back.ax(), file.root().openGroup(name));
        // Shows that the load really produced the histogram, so unchanged labels cannot be the
        // result of a load that did nothing.
        EXPECT_EQ(loaded.hist().n, el->hist().n);
        EXPECT_EQ(back.ax()->xlabel(), "A");
        EXPECT_EQ(back.ax()->ylabel(), "");
    }
}
