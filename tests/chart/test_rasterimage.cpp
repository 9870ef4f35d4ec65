// The image element against the plotting library (raster_oracle.json, written by
// raster_oracle.py): its first record, where the image and its bar stand, the bar after a changed
// record; records applied whole; its figure-file group and the older layout.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/rasterimage.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colorbar.h"
#include "plot/colors.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Puts a new element on the given axes. An invalid extent leaves the key out of the options
// altogether, so create() sees no entry rather than an empty one. The tests share this helper, so
// every image in this file except the probe and the loaded ones is created through it.
std::shared_ptr<Rasterimage> image(plot::Axes *ax, const std::vector<std::vector<double>> &rows,
                                   const QVariant &extent = {})
{
    Dict options;
    if (extent.isValid())
        options.insert("extent", extent);
    auto el = std::make_shared<Rasterimage>();
    el->create(ax, zColumns(rows), {}, {}, options);
    return el;
}

// What the oracle records of a drawn state, compared with ours.
void expectState(ChartFixture &f, const Rasterimage &el, const QJsonObject &want)
{
    // Positions, limits and ticks are compared as they stand after a draw, so the figure is
    // rendered before any of them is read.
    f.fig->renderImage();
    expectBox(f.ax()->position(), want["axes"], "axes");
    for (const bool x : {true, false}) {
        const auto [lo, hi] = x ? f.ax()->xlim() : f.ax()->ylim();
        const std::vector<double> lim = numbers(want[x ? "xlim" : "ylim"]);
        // Axis limits may differ by 1e-9, while the colour limits below must agree to within a few
        // units in the last place.
        EXPECT_NEAR(lo, lim[0], 1e-9);
        EXPECT_NEAR(hi, lim[1], 1e-9);
    }
    EXPECT_EQ(el.image()->cmap()->name(), want["cmap"].toString());
    EXPECT_EQ(el.image()->cmap()->N(), want["lut"].toInt());
    const auto [vmin, vmax] = el.image()->clim();
    EXPECT_DOUBLE_EQ(*vmin, numbers(want["clim"])[0]);
    EXPECT_DOUBLE_EQ(*vmax, numbers(want["clim"])[1]);
    // A state without a "bar" entry expects no bar. A bar that was never made and one that was
    // made and then removed both pass, and the return leaves the tick and first colour checks to
    // states that have a bar.
    if (!want.contains("bar")) {
        EXPECT_TRUE(!el.colorbar() || el.colorbar()->removed());
        return;
    }
    // ASSERT leaves only this helper, so after a missing bar the calling test still goes on to its
    // next step.
    ASSERT_TRUE(el.colorbar());
    expectBox(el.colorbar()->ax()->position(), want["bar"], "bar");
    // the library lists ticks beyond the bar's ends too; the ones on the bar must agree
    const auto [ours, theirs] = ticksOnBar(*el.colorbar(), *el.image(), want["ticks"]);
    EXPECT_EQ(ours, theirs);
    // One value taken through the norm and then the colour map checks both together: a wrong
    // limit, norm or table shifts the resulting hex colour.
    EXPECT_EQ(plot::toHex(el.image()->toRgba(el.image()->data().front()), true), want["first_colour"].toString());
}

}  // namespace

// Each oracle case is drawn twice: first as created, then after its "change" entries are laid over
// the element's own record. Both states are held against the oracle by expectState().
TEST(ImageElement, DrawnAndChangedAsTheLibraryDrawsThem)
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/raster_oracle.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject cases = QJsonDocument::fromJson(file.readAll()).object();
    // A file that does not parse gives an empty object, and the loop below would then pass without
    // checking anything.
    ASSERT_FALSE(cases.isEmpty());
    for (auto it = cases.begin(); it != cases.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject c = it.value().toObject();
        std::vector<std::vector<double>> rows;
        for (const QJsonValue &r : c["z"].toArray())
            rows.push_back(numbers(r));
        // A fresh figure for each case keeps the axes count and the layout free of the previous
        // case's image and bar.
        ChartFixture f;
        // A JSON null stands for "no extent given" and becomes an invalid QVariant, which image()
        // leaves out.
        auto el = image(f.ax(), rows, c["extent"].isNull() ? QVariant() : fromJson(c["extent"]));
        const Dict rec = el->plotparm();
        // The leading seven keys are checked with their order; the later ones, in the loop below,
        // only for being present.
        EXPECT_EQ(rec.keys().mid(0, 7),
                  (QStringList{"cmap", "norm", "alpha", "location", "pad", "fraction", "aspect"}));
        EXPECT_EQ(rec.dict("cmap").value("name").toString(), "jet");
        EXPECT_EQ(rec.dict("norm").value("normtype").toString(), "Normalize");
        EXPECT_EQ(rec.value("barvis").toBool(), true);
        EXPECT_EQ(rec.value("ylabel").toString(), "Value");
        for (const char *k : {"legend", "clim", "ylocator", "yfmt", "color_yt", "fontsize_ytl", "pad_yl"})
            EXPECT_TRUE(rec.contains(k)) << k;
        expectState(f, *el, c["drawn"].toObject());

        Dict next = rec;
        const Dict change = fromJson(c["change"]).value<Dict>();
        // The change is laid over the record one top-level key at a time, so a nested record such
        // as "norm" is replaced whole, not merged with the old one.
        for (auto k = change.begin(); k != change.end(); ++k)
            next.insert(k.key(), k.value());
        el->setPlotparm(next);
        // The element must hand back exactly the record it was given, with no entry added, dropped
        // or altered on the way.
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), next.toVariant()));
        expectState(f, *el, c["changed"].toObject());
        // the same record twice leaves exactly one bar on the figure
        const size_t axes = f.fig->axes().size();
        el->setPlotparm(next);
        // The bar stands in axes of its own, so a bar left behind by the second call would raise
        // this count.
        EXPECT_EQ(f.fig->axes().size(), axes);
    }
}

// The first half gives one element records that must each be refused without a trace; the second
// half gives it every norm kind and checks that the norm survives being read back from the
// drawing.
TEST(ImageElement, ARecordIsTakenWholeOrNotAtAll)
{
    ChartFixture f;
    auto el = image(f.ax(), {{1, 2}, {3, 4}});
    // The record and the axes count before any refusal are what every failed call below must leave
    // in place.
    const Dict good = el->plotparm();
    const size_t axes = f.fig->axes().size();
    // Copies the good record and replaces a single key, so each bad record has one defect and a
    // refusal can only come from that key.
    auto with = [&](const char *key, const QVariant &v) {
        Dict r = good;
        r.insert(key, v);
        return r;
    };
    auto normOf = [](const char *type, Dict value) {
        Dict n;
        n.insert("normtype", type);
        n.insert("value", value.toVariant());
        return n.toVariant();
    };
    Dict bigLut;
    bigLut.insert("name", "jet");
    // 2 to the power 40 is 1,099,511,627,776 entries, so the size has to be refused before a table
    // is built for it.
    bigLut.insert("lut", 1LL << 40);
    Dict noMap;
    noMap.insert("name", "nosuchmap");
    // An ordinary table size leaves the name as the only thing wrong with this map.
    noMap.insert("lut", 256);
    const struct {
        const char *why;
        Dict record;
    } bad[] = {
        {"a norm kind the table lacks", with("norm", normOf("FancyNorm", {}))},
        {"a power norm without its gamma", with("norm", normOf("PowerNorm", Dict{{"vmin", 0.0}, {"vmax", 1.0}}))},
        {"a colour table a file cannot make us allocate", with("cmap", bigLut.toVariant())},
        {"a map that does not exist", with("cmap", noMap.toVariant())},
        {"alpha beyond 1", with("alpha", 1.5)},
        {"a bar side that does not exist", with("location", "middle")},
        {"no barvis",
         [&] {
             Dict r = good;
             r.remove("barvis");
             return r;
         }()},
    };
    // The same element goes through all the records, so a change left behind by one refusal would
    // also show up in the rounds after it.
    for (const auto &b : bad) {
        SCOPED_TRACE(b.why);
        // Any exception type counts as a refusal; what matters is the state afterwards. The
        // record, the bar, the number of axes and the map are checked separately, because a
        // half-applied record could keep one and lose another.
        EXPECT_ANY_THROW(el->setPlotparm(b.record));
        EXPECT_TRUE(pyEqual(el->plotparm().toVariant(), good.toVariant()));
        ASSERT_TRUE(el->colorbar());
        EXPECT_FALSE(el->colorbar()->removed());
        EXPECT_EQ(f.fig->axes().size(), axes);
        EXPECT_EQ(el->image()->cmap()->name(), "jet");
    }
    // the seven norm kinds the editors name, each built from its own entries
    const struct {
        const char *type;
        Dict value;
    } kinds[] = {
        {"Normalize", Dict{{"vmin", 0.0}, {"vmax", 4.0}}},
        {"LogNorm", Dict{{"vmin", 1.0}, {"vmax", 4.0}}},
        {"SymLogNorm", Dict{{"vmin", -4.0}, {"vmax", 4.0}, {"linthresh", 1}}},
        {"PowerNorm", Dict{{"vmin", 0.0}, {"vmax", 4.0}, {"gamma", 0.5}}},
        {"CenteredNorm", Dict{{"vcenter", 2.0}, {"halfrange", 2.0}}},
        {"TwoSlopeNorm", Dict{{"vmin", 0.0}, {"vmax", 4.0}, {"vcenter", 1.0}}},
        {"BoundaryNorm", Dict{{"ncolors", 256}, {"boundaries", QVariantList{0, 1, 2, 4}}}},
    };
    // Makes readRecord() callable from the test. It reads the record off the drawing, where
    // plotparm() would only show that the applied record was kept.
    struct ReadBack : Rasterimage {
        Dict drawnRecord() const { return readRecord(); }
    };
    auto probe = std::make_shared<ReadBack>();
    // The probe adds its image to the same axes, which is harmless here because the axes count is
    // not compared any more.
    probe->create(f.ax(), zColumns({{1, 2}, {3, 4}}));
    for (const auto &k : kinds) {
        SCOPED_TRACE(k.type);
        el->setPlotparm(with("norm", normOf(k.type, k.value)));
        EXPECT_EQ(el->image()->norm()->className(), k.type);
        // the record read back from the drawing builds the same norm again
        probe->setPlotparm(with("norm", normOf(k.type, k.value)));
        const Dict back = probe->drawnRecord();
        // The entries must come back as given for the kind, with nothing extra: a PowerNorm yields
        // vmin, vmax and gamma alone.
        EXPECT_TRUE(pyEqual(back.dict("norm").value("value"), k.value.toVariant()));
        ASSERT_NO_THROW(probe->setPlotparm(back));
        // Reading, applying and reading again must settle at once; a value that drifted on each
        // pass would differ here.
        EXPECT_TRUE(pyEqual(probe->drawnRecord().toVariant(), back.toVariant()));
    }
}

// One file gets two groups, one written by save() and one put together by hand in the older
// layout. Each is then loaded into a figure of its own.
TEST(ImageElement, GroupRoundTripAndTheOlderLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("i.h5");
    ChartFixture f;
    // Two rows of three values, spread over 0 to 3 in x and 10 to 20 in y. The unequal sides would
    // reveal rows and columns swapped on the way through the file.
    auto el = image(f.ax(), {{1, 2, 3}, {4, 5, 6}}, QVariantList{0.0, 3.0, 10.0, 20.0});
    Dict rec = el->plotparm();
    Dict cmap;
    cmap.insert("name", "viridis");
    cmap.insert("lut", 16);
    rec.insert("cmap", cmap.toVariant());
    // A hidden bar differs from the state a new image starts in, so the loaded element has to take
    // it from the stored record.
    rec.insert("barvis", false);
    el->setPlotparm(rec);
    {
        // The writing handle lives in this block, so it is gone before the path is opened again
        // for reading.
        h5::File file = h5::createPyTablesFile(path);
        el->save(h5::createPyGroup(file.root(), "new"));
        // the older layout: the columns under data labels and a record naming the map alone
        const h5::Group old = h5::createPyGroup(file.root(), "old");
        h5::putFrame(old, "xydata", frameOf(el->columns("z"), 2));
        Dict legacy;
        // The map is a bare string here, where the current record holds a nested one with name and
        // lut.
        legacy.insert("cmap", "viridis");
        h5::PyDictItems info;
        info.emplace_back(h5::PyValue("objtype"), h5::PyValue("quadmesh"));
        info.emplace_back(h5::PyValue("name"), h5::PyValue("image1"));
        info.emplace_back(h5::PyValue("longnames"), tupleOf({}));
        info.emplace_back(h5::PyValue("units"), tupleOf({}));
        info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(legacy.toVariant()));
        info.emplace_back(h5::PyValue("axobname"), h5::PyValue("ax0"));
        // The label is repeated once for each of the three columns.
        info.emplace_back(h5::PyValue("datalabel"), tupleOf({"z", "z", "z"}));
        info.emplace_back(h5::PyValue("options"), h5::fromVariant(Dict().toVariant()));
        h5::writeAttribute(old.id(), "artistinfo", h5::PyValue::dict(std::move(info)));
        h5::writeAttribute(old.id(), "artisttype", h5::PyValue("quadmesh"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("new");
    const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
    // The saved group keeps the extent beside plotparm and carries no data labels, unlike the
    // hand-made group above.
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "axobname", "extent"}));
    const h5::FrameData z = h5::getFrame(g, "zdata");
    EXPECT_EQ(z.rows(), 2u);
    EXPECT_EQ(z.cols(), 3u);
    // Data is stored by column: index 2 is the third column, 3 from the first row and 6 from the
    // second.
    EXPECT_EQ(z.data[2].f64, (ColumnVector<double>{3, 6}));

    // a new image labels its axes in pixels; a stored one leaves its axes as they were stored
    EXPECT_EQ(f.ax()->xlabel(), "xpixel");
    EXPECT_EQ(f.ax()->ylabel(), "ypixel");
    EXPECT_EQ(f.ax()->margins(), (std::pair<double, double>{0, 0}));
    ChartFixture back;
    Rasterimage loaded;
    loaded.load(back.ax(), g);
    // The fresh axes have no label, and load() must not put "xpixel" there as creating an image
    // does.
    EXPECT_EQ(back.ax()->xlabel(), "");
    EXPECT_TRUE(pyEqual(loaded.plotparm().toVariant(), rec.toVariant()));
    EXPECT_EQ(loaded.image()->cmap()->name(), "viridis");
    EXPECT_EQ(loaded.image()->cmap()->N(), 16);
    EXPECT_TRUE(!loaded.colorbar() || loaded.colorbar()->removed());
    EXPECT_EQ(loaded.image()->extent(), (std::array<double, 4>{0, 3, 10, 20}));

    ChartFixture older;
    Rasterimage legacy;
    legacy.load(older.ax(), file.root().openGroup("old"));
    EXPECT_EQ(legacy.image()->cmap()->name(), "viridis");
    // The older group gives its data under "xydata", not "zdata", and must still load as two rows
    // by three columns.
    EXPECT_EQ(legacy.image()->rows(), 2);
    EXPECT_EQ(legacy.image()->cols(), 3);
    // the older record grows into the full one, so the editor finds every key
    EXPECT_EQ(legacy.plotparm().dict("cmap").value("name").toString(), "viridis");
    EXPECT_TRUE(legacy.plotparm().contains("barvis"));
}
