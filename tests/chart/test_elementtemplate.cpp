// The element skeleton: it stores records without applying them, writes a plain array node and
// reads it back, and copies share its record.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "chartdoc/elementtemplate.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

TEST(ElementTemplate, DrawsLabelsAndForgetsAGivenRecordOnCreate)
{
    ChartFixture f;
    Elementtemplate t("sk", f.ax(), {0, 1, 2}, {3, 4, 5}, {"Time", "Current"}, {"s", ""}, Dict{{"k", 1}});
    EXPECT_TRUE(t.hasPlotparm());
    t.create();
    EXPECT_FALSE(t.hasPlotparm());
    EXPECT_EQ(f.ax()->xlabel(), "Time/s");
    EXPECT_EQ(f.ax()->ylabel(), "Current");
    EXPECT_EQ(t.line()->label(), "sk");
    // a record is stored as it is; the line keeps its look
    const QVariant color = t.line()->color();
    t.setPlotparm(Dict{{"linecolor", "#ff0000ff"}});
    EXPECT_EQ(t.plotparm().value("linecolor").toString(), "#ff0000ff");
    EXPECT_TRUE(pyEqual(t.line()->color(), color));
    // removing leaves the line where it is
    t.remove();
    EXPECT_EQ(f.ax()->lines().size(), 1u);

    // without axes the old record stays
    Elementtemplate loose("loose", nullptr, {}, {}, {"X", "Y"}, {"", ""}, Dict{{"old", true}});
    loose.setPlotparm(Dict{{"new", true}});
    EXPECT_TRUE(loose.plotparm().contains("old"));
}

TEST(ElementTemplate, GroupRoundTripAndCopy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.h5");
    ChartFixture f(1, 2);
    Elementtemplate t("sk", f.ax(), {1, 2, 3}, {-1, 0.5, 7}, {"Time", "Current"}, {"s", "pA"});
    t.create();
    t.setPlotparm(Dict{{"note", "kept"}});
    {
        h5::File file = h5::createPyTablesFile(path);
        t.save(h5::createPyGroup(file.root(), "sk"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const h5::Group g = file.root().openGroup("sk");
    const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
    EXPECT_EQ(info.keys(), (QStringList{"objtype", "name", "plotparm", "axobname"}));
    EXPECT_EQ(info.value("objtype").toString(), "Line2d");
    const h5::Handle ds = g.openDataset("xydata");
    EXPECT_EQ(h5::datasetDims(ds.id()), (std::vector<hsize_t>{3, 2}));

    Elementtemplate back("other");
    back.load(f.ax("ax1"), g);
    EXPECT_EQ(back.name(), "sk");
    EXPECT_EQ(back.xdata(), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(back.ydata(), (std::vector<double>{-1, 0.5, 7}));
    EXPECT_EQ(back.plotparm().value("note").toString(), "kept");
    EXPECT_EQ(back.xlabel(), "X");

    const ElementPtr copy = t.copy(f.ax("ax1"));
    EXPECT_EQ(copy->ax(), f.ax("ax1"));
    EXPECT_EQ(copy->plotparm().value("note").toString(), "kept");
    EXPECT_EQ(f.ax("ax1")->lines().size(), 2u);

    // a copy under a name of its own: the source's data and record, the default names, and the
    // target's labels left alone
    f.ax("ax1")->setXlabel("kept x");
    const auto named = t.copy("sk2", f.ax("ax1"));
    EXPECT_EQ(named->name(), "sk2");
    EXPECT_EQ(named->line()->label(), "sk2");
    EXPECT_EQ(named->xdata(), t.xdata());
    EXPECT_EQ(named->ydata(), t.ydata());
    EXPECT_EQ(named->plotparm().value("note").toString(), "kept");
    EXPECT_EQ(named->xlabel(), "X");
    EXPECT_EQ(named->ylabel(), "Y");
    EXPECT_EQ(f.ax("ax1")->xlabel(), "kept x");
    EXPECT_EQ(t.name(), "sk");
    EXPECT_THROW(t.copy("sk3", nullptr), ValueError);
}
