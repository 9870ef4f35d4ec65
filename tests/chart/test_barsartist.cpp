// The bar element against the plotting library's drawing of the same bars (bars_oracle.json,
// written by bars_oracle.py), its layout, its record and its figure-file group.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/barsartist.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// If the file cannot be opened, the expectation fails and the result is an empty object. The
// caller asserts that it is not empty, since a loop over no cases would otherwise pass without
// checking a thing.
QJsonObject oracleCases()
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/bars_oracle.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Puts the columns in the order x, every y, every yerr, and adds one x name and one y name (s0, s1
// and so on) for each y. Error columns are matched to the y columns from the first on, so fewer of
// them than series leaves the later sets without error bars.
std::shared_ptr<Barsartist> bars(plot::Axes *ax, const std::vector<double> &x,
                                 const std::vector<std::vector<double>> &ys,
                                 const std::vector<std::vector<double>> &errs, const QString &orientation, bool stacked)
{
    Dataelement::Columns data{{"x", x}};
    QStringList xnames, ynames;
    for (size_t j = 0; j < ys.size(); ++j) {
        data.push_back({"y", ys[j]});
        xnames << "X";
        ynames << QStringLiteral("s%1").arg(j);
    }
    for (const auto &e : errs)
        data.push_back({"yerr", e});
    Dict o;
    o.insert("orientation", orientation);
    o.insert("stacked", stacked);
    o.insert("xnames", xnames);
    o.insert("ynames", ynames);
    auto el = std::make_shared<Barsartist>();
    el->create(ax, std::move(data), {}, {}, o);
    return el;
}

// The common chart of the record and file tests: x steps by 10, so two sets share it as bars 5
// wide, the first centred at 7.5, 17.5 and 27.5. Only the first set has error bars.
std::shared_ptr<Barsartist> twoSeries(ChartFixture &f)
{
    return bars(f.ax(), {10, 20, 30}, {{1, 2, 3}, {3, 1, 2}}, {{0.1, 0.2, 0.3}}, "vertical", false);
}

}  // namespace

// Draws each stored case with the element and compares bars, record, axis labels and limits with
// the stored results.
TEST(BarElement, DrawsAndReadsBackWhatTheLibraryDoes)
{
    const QJsonObject cases = oracleCases();
    ASSERT_FALSE(cases.isEmpty());
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject c = it.value().toObject(), want = c["expected"].toObject();
        std::vector<std::vector<double>> ys, errs;
        for (const QJsonValue &v : c["y"].toArray())
            ys.push_back(numbers(v));
        for (const QJsonValue &v : c["yerr"].toArray())
            errs.push_back(numbers(v));
        ChartFixture f;
        auto el = bars(f.ax(), numbers(c["x"]), ys, errs, c["orientation"].toString(), c["stacked"].toBool());
        const QJsonArray rects = want["rects"].toArray();
        // The counts are asserted before the loops, because the stored lists are indexed by the
        // element's own set and bar numbers.
        ASSERT_EQ(size_t(rects.size()), el->bars().size());
        for (size_t j = 0; j < el->bars().size(); ++j) {
            const auto &patches = el->bars()[j]->patches();
            ASSERT_EQ(size_t(rects[qsizetype(j)].toArray().size()), patches.size());
            for (size_t i = 0; i < patches.size(); ++i) {
                const std::vector<double> r = numbers(rects[qsizetype(j)].toArray()[qsizetype(i)]);
                // In the order the stored rectangles use: left, bottom, width and height.
                const std::vector<double> ours = {patches[i]->x(), patches[i]->y(), patches[i]->width(),
                                                  patches[i]->height()};
                for (size_t k = 0; k < 4; ++k)
                    EXPECT_NEAR(ours[k], r[k], 1e-12) << "set " << j << " bar " << i << " item " << k;
            }
        }
        // Gives one line of text for each entry that differs, so a failure names the keys instead
        // of printing two whole records.
        const QStringList diff = recordDifferences(el->plotparm(), fromJson(want["record"]).value<Dict>());
        EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        EXPECT_EQ(f.ax()->xlabel(), want["xlabel"].toString());
        EXPECT_EQ(f.ax()->ylabel(), want["ylabel"].toString());
        // One pass for each axis. The limits get a looser tolerance than the bars, 1e-9 against
        // 1e-12.
        for (const bool x : {true, false}) {
            const auto [lo, hi] = x ? f.ax()->xlim() : f.ax()->ylim();
            const std::vector<double> lim = numbers(want[x ? "xlim" : "ylim"]);
            EXPECT_NEAR(lo, lim[0], 1e-9) << (x ? "x" : "y");
            EXPECT_NEAR(hi, lim[1], 1e-9) << (x ? "x" : "y");
        }
    }
}

// Checks the widths and bar centres as plain numbers, without drawing.
TEST(BarElement, LayoutOfNumbersAndCategories)
{
    const struct {
        const char *why;
        std::vector<double> x;
        size_t series;
        // isseq says that x holds numbers. When it is false, each bar is placed by its index, 0,
        // 1, 2, and the x values play no part, which is why those rows can hold zeros.
        bool stacked, isseq;
        double width;
        std::vector<std::vector<double>> sites;
    } cases[] = {
        {"categories, one series", {0, 0, 0}, 1, false, false, 0.8, {{0, 1, 2}}},
        {"categories, two series", {0, 0, 0}, 2, false, false, 0.4, {{-0.2, 0.8, 1.8}, {0.2, 1.2, 2.2}}},
        {"categories, three series round the width",
         {0, 0},
         3,
         false,
         false,
         0.27,
         {{-0.27, 0.73}, {0, 1}, {0.27, 1.27}}},
        {"categories stacked keep 0.8", {0, 0}, 3, true, false, 0.8, {{0, 1}, {0, 1}, {0, 1}}},
        {"numbers, two series", {10, 20, 30}, 2, false, true, 5, {{7.5, 17.5, 27.5}, {12.5, 22.5, 32.5}}},
        {"numbers stacked touch", {10, 20, 30}, 2, true, true, 10, {{10, 20, 30}, {10, 20, 30}}},
        {"width from the first step only", {0, 1, 5}, 1, false, true, 1, {{0, 1, 5}}},
        {"descending numbers", {3, 2, 1}, 2, false, true, 0.5, {{2.75, 1.75, 0.75}, {3.25, 2.25, 1.25}}},
    };
    // Two series on 10, 20, 30 share the step of 10, so the width is 5 and the centres are 10 -
    // 2.5 and 10 + 2.5. Three category series share 0.8, and 0.2667 is rounded to 0.27 before the
    // offsets are taken. Descending x uses the size of the step: 1 / 2 = 0.5.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        const BarLayout l = preparedata(c.x, c.series, c.stacked, c.isseq);
        EXPECT_EQ(l.bargroup, c.series);
        EXPECT_NEAR(l.barwidth, c.width, 1e-12);
        ASSERT_EQ(l.sites.size(), c.sites.size());
        for (size_t j = 0; j < l.sites.size(); ++j)
            for (size_t i = 0; i < l.sites[j].size(); ++i)
                EXPECT_NEAR(l.sites[j][i], c.sites[j][i], 1e-12) << j << "," << i;
    }
    // one number has no step: its bar is as wide as a category's
    const BarLayout one = preparedata({4}, 1, false, true);
    EXPECT_NEAR(one.barwidth, 0.8, 1e-12);
    EXPECT_EQ(one.sites.front(), std::vector<double>{4});
}

// Applies an edited record, applies it again, and then tries records that must be refused without
// any effect.
TEST(BarElement, RecordChangesWidthLabelsAndErrorBars)
{
    ChartFixture f;
    auto el = twoSeries(f);
    Dict rec = el->plotparm();
    EXPECT_EQ(rec.keys(), (QStringList{"rect0", "rect1"}));
    EXPECT_TRUE(rec.dict("rect0").contains("errorparm"));
    EXPECT_FALSE(rec.dict("rect1").contains("errorparm"));

    // These are copies of the nested parts. They have to be put back from the inside out, the line
    // into the error part, that into the set and the set into the record, or the edits are lost.
    Dict r0 = rec.dict("rect0"), bar = r0.dict("barparm"), lab = r0.dict("barlabelparm");
    bar.insert("width", 2.0);
    bar.insert("fccolor", "#ff0000ff");
    lab.insert("exist", true);
    Dict err = r0.dict("errorparm"), line = err.dict("errorline");
    line.insert("linecolor", "#00ff00ff");
    err.insert("errorline", line.toVariant());
    r0.insert("barparm", bar.toVariant());
    r0.insert("barlabelparm", lab.toVariant());
    r0.insert("errorparm", err.toVariant());
    rec.insert("rect0", r0.toVariant());
    el->setPlotparm(rec);
    // The first set's own patch, not a copy. It is read again after each refused record to show
    // that its width is still 2.
    const auto &p = el->bars()[0]->patches()[0];
    // the bar keeps its centre at 7.5
    EXPECT_DOUBLE_EQ(p->x(), 6.5);
    // Half of the new width on each side of the centre: 7.5 - 1 = 6.5, which is the left edge
    // checked above.
    EXPECT_DOUBLE_EQ(p->width(), 2.0);
    EXPECT_EQ(el->barLabels(0).size(), 3u);
    EXPECT_TRUE(el->barLabels(1).empty());
    // applied twice: still one set of labels
    el->setPlotparm(rec);
    EXPECT_EQ(el->barLabels(0).size(), 3u);
    // Counted on the axes too, because labels left over from the first time would be missing from
    // the element's own list and still be drawn.
    EXPECT_EQ(f.ax()->texts().size(), 3u);
    const Dict back = el->plotparm().dict("rect0");
    EXPECT_EQ(back.dict("errorparm").dict("errorline").value("linecolor").toString(), "#00ff00ff");

    // a bad entry anywhere changes nothing
    const Dict good = el->plotparm();
    // Each record is a copy of the good one with a single fault, so a refusal can have only that
    // cause. In the third, "fmt" stands in the font part as well as in its own entry, and the
    // labels are switched on so that it matters.
    const struct {
        const char *why;
        Dict rec;
    } bad[] = {
        {"no such bar set",
         [&] {
             Dict d = good;
             d.insert("rect7", good.value("rect0"));
             return d;
         }()},
        {"error bars without their record",
         [&] {
             Dict d = good;
             Dict e = good.dict("rect0");
             e.remove("errorparm");
             d.insert("rect0", e.toVariant());
             return d;
         }()},
        {"label option twice",
         [&] {
             Dict d = good, e = good.dict("rect1"), l = e.dict("barlabelparm"), font = l.dict("fontdict");
             font.insert("fmt", "%d");
             l.insert("exist", true);
             l.insert("fontdict", font.toVariant());
             e.insert("barlabelparm", l.toVariant());
             d.insert("rect1", e.toVariant());
             return d;
         }()},
        {"no colour",
         [&] {
             Dict d = good, e = good.dict("rect1"), b = e.dict("barparm");
             b.insert("fccolor", "nocolour");
             e.insert("barparm", b.toVariant());
             d.insert("rect1", e.toVariant());
             return d;
         }()},
    };
    for (const auto &b : bad) {
        SCOPED_TRACE(b.why);
        // The faults are of different kinds, so the type of the exception is left open. What
        // counts is that the record, the bar and the labels stay as they were.
        EXPECT_ANY_THROW(el->setPlotparm(b.rec));
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
        EXPECT_DOUBLE_EQ(p->width(), 2.0);
        EXPECT_EQ(f.ax()->texts().size(), 3u);
    }
    // The labels are texts on the axes and not part of the bars, so their removal is checked
    // separately.
    el->remove();
    EXPECT_TRUE(f.ax()->texts().empty());
}

// Saves one element in two layouts, then loads both and expects the same chart from each.
TEST(BarElement, GroupRoundTripAndTheOlderLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("b.h5");
    ChartFixture f;
    auto el = twoSeries(f);
    Dict rec = el->plotparm();
    Dict r1 = rec.dict("rect1"), bar = r1.dict("barparm");
    // A value that a new chart does not have, so a load that ignored the stored record would be
    // noticed.
    bar.insert("hatch", "//");
    r1.insert("barparm", bar.toVariant());
    rec.insert("rect1", r1.toVariant());
    el->setPlotparm(rec);
    {
        // Writing has its own block: the file is committed and closed before the same path is
        // opened for reading.
        h5::File file = h5::createPyTablesFile(path);
        el->save(h5::createPyGroup(file.root(), "new"));
        // the single-frame layout stored charts were written in
        el->Dataelement::save(h5::createPyGroup(file.root(), "old"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("new");
    const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "axobname", "xnames", "ynames", "orientation",
                                        "stacked", "datalabel"}));
    // The column labels are stored once for each kind, although there are two y columns. How many
    // there are follows from the width of the "ydata" frame.
    EXPECT_EQ(info.value("datalabel").toList(), (QVariantList{"x", "y", "yerr"}));
    EXPECT_EQ(h5::getFrame(g, "ydata").cols(), 2u);
    EXPECT_EQ(h5::getFrame(g, "yerrdata").cols(), 1u);
    EXPECT_EQ(h5::getSeries(g, "xdata").values.f64, (ColumnVector<double>{10, 20, 30}));
    for (const char *name : {"new", "old"}) {
        SCOPED_TRACE(name);
        // New axes for each layout, so that nothing drawn by the first load can affect the second.
        ChartFixture back;
        Barsartist loaded;
        loaded.load(back.ax(), file.root().openGroup(name));
        EXPECT_EQ(loaded.name(), "barpatch1");
        ASSERT_EQ(loaded.bars().size(), 2u);
        EXPECT_TRUE(loaded.bars()[0]->errorbar());
        EXPECT_FALSE(loaded.bars()[1]->errorbar());
        // The last bar of the second series 3, 1, 2.
        EXPECT_EQ(loaded.bars()[1]->patches()[2]->height(), 2.0);
        EXPECT_TRUE(pyEqual(loaded.plotparm().toVariant(), rec.toVariant()));
    }
}

TEST(BarElement, DrawingOrderReachesEveryPart)
{
    ChartFixture f;
    // Error bars on the first set and labels on the second, so that every kind of part exists when
    // the order is changed.
    auto el = bars(f.ax(), {0, 1, 2}, {{1, 2, 3}, {2, 1, 2}}, {{0.1, 0.2, 0.3}}, "vertical", false);
    Dict rec = el->plotparm();
    Dict entry = rec.dict("rect1");
    Dict labels = entry.dict("barlabelparm");
    labels.insert("exist", true);
    entry.insert("barlabelparm", labels.toVariant());
    rec.insert("rect1", entry.toVariant());
    el->setPlotparm(rec);
    ASSERT_FALSE(el->barLabels(1).empty());
    EXPECT_EQ(el->zorder(), 1.0) << "the library's order of patches";
    el->setZorder(3.5);
    EXPECT_EQ(el->zorder(), 3.5);
    for (const auto &c : el->bars()) {
        for (const auto &p : c->patches())
            EXPECT_EQ(p->zorder(), 3.5);
        // The second set has no error bars, and its pointer is null.
        if (c->errorbar()) {
            for (const auto &l : c->errorbar()->barlinecols())
                EXPECT_EQ(l->zorder(), 3.5);
        }
    }
    for (const auto &t : el->barLabels(1))
        EXPECT_EQ(t->zorder(), 3.5);
    // NaN has no place in an order. It is refused before anything changes, so 3.5 is still in
    // force afterwards.
    EXPECT_THROW(el->setZorder(NAN), ValueError);
    EXPECT_EQ(el->zorder(), 3.5);
}
