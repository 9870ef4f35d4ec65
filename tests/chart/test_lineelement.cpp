// The curve element: its eleven-key record, its figure-file group, and groups of the older layout.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartfixture.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// Order counts as well as spelling: the tests compare this list with keys(), and two QStringLists
// are equal just when they hold the same strings in the same places.
const QStringList kLineKeys = {"linelabel",       "linewidth",       "linestyle",  "drawstyle",
                               "linecolor",       "markerstyle",     "markersize", "markeredgewidth",
                               "markeredgecolor", "markerfacecolor", "fillstyle"};

// Turns the stored Python value into a QVariant and unwraps the Dict from it. value<Dict>() gives
// an empty Dict when the variant holds another type, so such an attribute shows up in the key
// checks of the caller.
Dict infoOf(const h5::Group &g)
{
    return h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
}

}  // namespace

TEST(LineElement, RecordHoldsTheElevenKeysOfTheDrawnLine)
{
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1, 2}, {2, 1, 0});
    const Dict rec = c->plotparm();
    EXPECT_EQ(rec.keys(), kLineKeys);
    EXPECT_EQ(rec.value("linelabel").toString(), "line0");
    // the first cycle colour, opaque: the alpha digits are there
    EXPECT_EQ(rec.value("linecolor").toString(), "#1f77b4ff");
    // re-applying the fresh record changes nothing
    c->setPlotparm(rec);
    EXPECT_TRUE(pyEqual(c->detectsetupter().toVariant(), rec.toVariant()));

    // A changed copy of the whole record, because a record that lacks fillstyle, for one, is
    // refused. The last two digits of #ff000080 are the alpha: 0x80 of 0xff, about half opaque.
    Dict half = rec;
    half.insert("linecolor", "#ff000080");
    half.insert("markerstyle", "o");
    c->setPlotparm(half);
    EXPECT_EQ(c->detectsetupter().value("linecolor").toString(), "#ff000080");
    EXPECT_EQ(c->line()->marker().toString(), "o");
    EXPECT_TRUE(pyEqual(c->plotparm().toVariant(), half.toVariant()));
}

TEST(LineElement, BadRecordsChangeNothing)
{
    ChartFixture f;
    auto c = f.curve("ax0", {0, 1, 2}, {2, 1, 0});
    const Dict good = c->plotparm();
    // Three of the four records also carry a width of 7.0. A setter that applied key after key
    // until it met the bad one would leave that width behind, and the comparison with the good
    // record would show it.
    const struct {
        const char *why;
        Dict rec;
    } cases[] = {
        {"unknown line style",
         [&] {
             Dict d = good;
             d.insert("linestyle", "wiggly");
             d.insert("linewidth", 7.0);
             return d;
         }()},
        {"fill style missing",
         [&] {
             Dict d = good;
             d.remove("fillstyle");
             d.insert("linewidth", 7.0);
             return d;
         }()},
        {"marker size beyond bound",
         [&] {
             Dict d = good;
             d.insert("markersize", 1e9);
             return d;
         }()},
        {"key of neither layout", Dict{{"linewidth", 7.0}, {"nosuchkey", 1}}},
    };
    for (const auto &c2 : cases) {
        SCOPED_TRACE(c2.why);
        EXPECT_ANY_THROW(c->setPlotparm(c2.rec));
        // One curve serves all the cases, so it has to be back at the good record here before the
        // next case starts from it.
        EXPECT_TRUE(pyEqual(c->plotparm().toVariant(), good.toVariant()));
        EXPECT_TRUE(pyEqual(c->detectsetupter().toVariant(), good.toVariant()));
    }
}

TEST(LineElement, GroupRoundTripsInItsOwnLayout)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("l.h5");
    ChartFixture f;
    // Each axis label is the name and the unit joined by a slash: "Time" and "s" give "Time/s".
    auto c = Xycurve::create(f.ax(), {1, 2, 3, 4}, {0.5, -1, 2, 8}, {"Time", "Current"}, "trace", {"s", "pA"});
    f.s.addartist("ax0", "trace", c);
    Dict look = c->plotparm();
    look.insert("linestyle", "--");
    look.insert("markerstyle", "s");
    look.insert("linewidth", 2.5);
    c->setPlotparm(look);
    EXPECT_EQ(c->xlabel(), "Time/s");
    EXPECT_EQ(c->ylabel(), "Current/pA");
    {
        // The writing handle lives in this block alone, so it is gone before the same path is
        // opened for reading.
        h5::File file = h5::createPyTablesFile(path);
        c->save(h5::createPyGroup(file.root(), "trace"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("trace");
    const Dict info = infoOf(g);
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "axobname"}));
    EXPECT_EQ(info.value("objtype").toString(), "Line2d");
    EXPECT_EQ(info.value("axobname").toString(), "ax0");
    EXPECT_EQ(h5::toVariant(h5::readAttribute(g.id(), "artisttype")).toString(), "Line2d");
    const h5::FrameData xy = h5::getFrame(g, "xydata");
    // Fatal on purpose: the check of the first column below indexes xy.data, which needs the
    // columns to be there.
    ASSERT_EQ(xy.cols(), 2u);
    EXPECT_EQ(xy.rows(), 4u);
    EXPECT_EQ(xy.columns, h5::Axis::range(2));
    EXPECT_EQ(xy.data[0].f64, (ColumnVector<double>{1, 2, 3, 4}));

    ChartFixture back;
    Xycurve loaded;
    loaded.load(back.ax(), g);
    EXPECT_EQ(loaded.name(), "trace");
    EXPECT_EQ(loaded.line()->ydata(), (std::vector<double>{0.5, -1, 2, 8}));
    EXPECT_TRUE(pyEqual(loaded.plotparm().toVariant(), look.toVariant()));
    EXPECT_EQ(loaded.line()->linestyle(), "--");
    // names and units are the chart's, not the file's
    EXPECT_EQ(loaded.xlabel(), "X");
    EXPECT_EQ(loaded.ylabel(), "Y");
}

TEST(LineElement, StoredChartsOfTheOlderLayoutStillOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.h5");
    {
        h5::File file = h5::createPyTablesFile(path);
        const h5::Group g = h5::createPyGroup(file.root(), "line0");
        h5::writeAttribute(g.id(), "artisttype", h5::PyValue("Line2d"));
        // The older record uses short keys (label, color, marker) and a separate alpha, and it has
        // five entries where the present one has eleven. Loading has to translate the names and
        // fill in the rest.
        Dict parm;
        parm.insert("label", "current");
        parm.insert("color", "red");
        parm.insert("linewidth", 3.0);
        parm.insert("marker", "o");
        parm.insert("alpha", 0.5);
        Dict info;
        info.insert("name", "line0");
        info.insert("plotparm", parm.toVariant());
        info.insert("longnames", QStringList{"time", "current"});
        h5::writeAttribute(g.id(), "artistinfo", h5::fromVariant(info.toVariant()));
        const std::vector<double> x{0, 1, 2}, y{5, 6, 7};
        // Each coordinate becomes an array of its own, where the new layout has one two-column
        // frame. The spec holds just a pointer to the numbers, so both vectors are declared
        // outside the loop and outlive the write.
        for (const auto &[key, values] : {std::pair{"x", &x}, std::pair{"y", &y}}) {
            h5::ArraySpec spec;
            spec.dims = {hsize_t(values->size())};
            spec.data = values->data();
            h5::writeCArray(g, key, spec);
        }
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    ChartFixture f;
    Xycurve c;
    c.load(f.ax(), file.root().openGroup("line0"));
    EXPECT_EQ(c.line()->ydata(), (std::vector<double>{5, 6, 7}));
    // The old alpha stays a property of the line and is not folded into the colour: the record
    // below still gives red with the opaque digits ff, not 80.
    EXPECT_EQ(c.line()->alpha(), 0.5);
    const Dict rec = c.plotparm();
    EXPECT_EQ(rec.keys(), kLineKeys);
    EXPECT_EQ(rec.value("linelabel").toString(), "current");
    EXPECT_EQ(rec.value("linecolor").toString(), "#ff0000ff");
    EXPECT_EQ(rec.value("linewidth").toDouble(), 3.0);
    EXPECT_EQ(c.fitobjdata().at(1).name, "current");

    // saved again, it is in the new layout
    QTemporaryDir again;
    h5::File out = h5::createPyTablesFile(again.filePath("new.h5"));
    const h5::Group g = h5::createPyGroup(out.root(), "line0");
    c.save(g);
    EXPECT_TRUE(g.hasChild("xydata"));
    EXPECT_FALSE(g.hasChild("x"));
}

TEST(LineElement, CopyTakesTheLookNotTheAxesLabels)
{
    // One row of two axes, so that the copy can go to axes other than those of its source.
    ChartFixture f(1, 2);
    auto c = f.curve("ax0", {0, 1}, {1, 0});
    Dict look = c->plotparm();
    look.insert("linecolor", "#00ff00ff");
    c->setPlotparm(look);
    // Set before the copy is made, so that a copy which brought its own axis names along would
    // overwrite it.
    f.ax("ax1")->setXlabel("kept");
    const ElementPtr copy = c->copy(f.ax("ax1"));
    EXPECT_EQ(copy->ax(), f.ax("ax1"));
    EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), look.toVariant()));
    EXPECT_EQ(f.ax("ax1")->xlabel(), "kept");
}
