// The settings store: the registry of axes and elements, records checked whole before they are
// applied, the figure record, settings paste and the tick-label scaler.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include <QSet>

#include "chartdoc/chartkinds.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/glyphoutlines.h"
#include "chartfixture.h"
#include "plot/axes3d.h"
#include "plot/legend.h"
#include "plot/lines.h"
#include "plot/polar.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

// A name passed to the registry is a request, and the call returns the name really given. A free
// name is kept as it is, and a taken one is moved to the next free number, so code that adds an
// axes or element has to go on with the returned name.
TEST(ChartRegistry, NamesAreFreedAndTakenInOrder)
{
    ChartFixture f(1, 2);
    EXPECT_EQ(f.s.axs.keys(), (QStringList{"ax0", "ax1"}));
    // The fixture already holds ax0 and ax1, so asking for "ax1" yields "ax2". The axes passed in
    // is a third one on the figure, although it covers the same half as an existing one: the
    // registry goes by names and not by place.
    EXPECT_EQ(f.s.addaxs(f.fig->addSubplot(1, 2, 1), "ax1"), "ax2");
    f.curve("ax0", {0, 1}, {0, 1});
    // the same name in the same axes moves on; another axes may hold it too
    EXPECT_EQ(f.s.addartist("ax0", "line0", Xycurve::create(f.ax(), {0}, {0}, {})), "line1");
    EXPECT_EQ(f.s.addartist("ax1", "line0", Xycurve::create(f.ax("ax1"), {0}, {0}, {})), "line0");
    EXPECT_EQ(f.s.axesItem("ax0").elements.keys(), (QStringList{"line0", "line1"}));
    EXPECT_EQ(f.s.getartist("ax0", "line1")->name(), "line1");
    EXPECT_EQ(f.s.ax_artistlist("ax0"), (QStringList{"line0", "line1"}));
    // ax2 is registered but holds no elements, so its list is empty, while ax9 was never
    // registered and raises KeyError. A caller can therefore tell an empty axes from a wrong name.
    EXPECT_EQ(f.s.ax_artistlist("ax2"), QStringList{});
    EXPECT_THROW(f.s.ax_artistlist("ax9"), KeyError);

    // The twin's name is built from the base name, "_twin" and the direction, here "ax0_twinx".
    // The registry entry keeps the pair of base name and direction, and the plotted axes points
    // back to its base through twinOf().
    const auto twin = f.s.add_twinax("ax0", "x");
    EXPECT_EQ(twin, (std::pair<bool, QString>{true, "ax0_twinx"}));
    EXPECT_EQ(f.s.axesItem("ax0_twinx").twinedax, (std::pair<QString, QString>{"ax0", "x"}));
    EXPECT_EQ(f.s.axesItem("ax0_twinx").ax->twinOf(), f.ax());
    // a second x twin takes the next free name; the first keeps its own
    EXPECT_EQ(f.s.add_twinax("ax0", "x"), (std::pair<bool, QString>{true, "ax0_twinx0"}));
    EXPECT_EQ(f.s.axesItem("ax0_twinx0").ax->twinOf(), f.ax());
    EXPECT_NE(f.s.axesItem("ax0_twinx0").ax, f.s.axesItem("ax0_twinx").ax);
    // A twin is drawn over its base, so it carries the same grid indexing. Two twins of one base
    // are separate axes objects that share that cell.
    EXPECT_EQ(f.s.axesItem("ax0_twinx0").gsindexing, f.s.axesItem("ax0").gsindexing);
}

TEST(ChartRegistry, RemovalsCheckNamesFirstAndKeepTheLastAxes)
{
    ChartFixture f(1, 2);
    f.curve("ax0", {0, 1}, {0, 1});
    // The count is taken before the two failing calls so that it can show both names were looked
    // up first. A delete that took the artist off the axes before finding the name unknown would
    // change this number.
    const size_t children = f.ax()->children().size();
    EXPECT_THROW(f.s.deleteartist("ax0", "nope"), KeyError);
    EXPECT_THROW(f.s.deleteartist("axX", "line0"), KeyError);
    EXPECT_EQ(f.ax()->children().size(), children);

    EXPECT_EQ(f.s.deleteartist("ax0", "line0"), 0);
    EXPECT_TRUE(f.ax()->lines().empty());
    // Deleting an axes has to clear it from two places, the figure's own list and the registry
    // with its record. The next lines look at both, since leaving one behind would make the two
    // disagree about which axes exist.
    f.s.deleteaxes("ax1");
    EXPECT_EQ(f.fig->axes().size(), 1u);
    EXPECT_FALSE(f.s.axesparm().contains("ax1"));
    // A plain throw check would see the type alone, and the message text is compared here as well.
    // FAIL ends the test at once if the call returns, so the count after the block is reached
    // through the handler.
    try {
        f.s.deleteaxes("ax0");
        FAIL() << "the last axes went";
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "Only one ax exists, you could delete this figure directly!");
    }
    EXPECT_EQ(f.s.axcount(), 1);
}

TEST(ChartRegistry, RecordsTakenReadTheLimitsTheAxesShows)
{
    ChartFixture f;
    f.curve("ax0", {0, 10}, {0, 5});
    f.ax()->setXlim(4.0, 6.0);
    // Registering an axes makes an entry in the record map, but its value is None until a record
    // is read or stored. Code that walks the map has to expect None for an axes nobody has read
    // yet.
    EXPECT_TRUE(isNone(f.s.axesparm().value("ax0")));
    // The four switches after the name are, in order, leaving out what another axes owns, the face
    // part, the x part and the y part. A fifth asks for the z part. Reading also stores the
    // result, which is why the map has something to show below.
    f.s.get_axparm("ax0", false, false, true, false);  // x part only
    // zoom and pan after the record was taken: its readers see the limits drawn
    f.ax()->setXlim(2.0, 3.0);
    f.ax()->setYlim(-1.0, 1.0);
    // The record was taken with x limits 4 to 6, and the map now gives 2 to 3, so limits are
    // refreshed when the map is read. The refresh touches parts already in the record: the y
    // limits changed too, yet no y part appears.
    const Dict rec = f.s.axesparm().value("ax0").value<Dict>();
    EXPECT_TRUE(pyEqual(rec.dict("xaxisparm").value("xlim"), QVariantList{2.0, 3.0}));
    EXPECT_FALSE(rec.contains("yaxisparm"));
}

// The second argument asks for the record without what another axes already holds. An x twin
// shares the x axis and the frame with its base, so its own y part is left, and a y twin is the
// mirror case. Recording the shared parts twice would let two records disagree about one axis.
TEST(ChartRecords, TwinRecordLeavesOutWhatItsBaseOwns)
{
    ChartFixture f;
    f.s.add_twinax("ax0", "x");
    f.s.add_twinax("ax0", "y");
    EXPECT_EQ(f.s.get_axparm("ax0_twinx", true).keys(), (QStringList{"type", "yaxisparm"}));
    EXPECT_EQ(f.s.get_axparm("ax0_twiny", true).keys(), (QStringList{"type", "xaxisparm"}));
    EXPECT_EQ(f.s.get_axparm("ax0", true).keys(), (QStringList{"type", "faceparm", "xaxisparm", "yaxisparm"}));
    // without the switch even a twin reads whole
    EXPECT_EQ(f.s.get_axparm("ax0_twinx").keys(), (QStringList{"type", "faceparm", "xaxisparm", "yaxisparm"}));
}

// Axes that share an axis through sharex or sharey lose just that axis' part when the switch is
// on. Unlike a twin they have a frame of their own, so their face part stays.
TEST(ChartRecords, SharedAxesAreRecordedWhereTheyLiveAndStoredRecordsAreKept)
{
    ChartFixture f(1, 3);
    f.ax("ax1")->sharex(f.ax("ax0"));
    f.ax("ax2")->sharey(f.ax("ax0"));
    EXPECT_EQ(f.s.get_axparm("ax1", true).keys(), (QStringList{"type", "faceparm", "yaxisparm"}));
    EXPECT_EQ(f.s.get_axparm("ax2", true).keys(), (QStringList{"type", "faceparm", "xaxisparm"}));
    // the one the others share with keeps all its parts
    EXPECT_EQ(f.s.get_axparm("ax0", true).keys(), (QStringList{"type", "faceparm", "xaxisparm", "yaxisparm"}));
    // a z part is only for 3-D axes
    EXPECT_EQ(f.s.get_axparm("ax0", false, true, true, true, true).keys(),
              (QStringList{"type", "faceparm", "xaxisparm", "yaxisparm"}));

    // a record handed in is stored as it is; none reads one with the switches
    const Dict mine{{"type", "default"}, {"faceparm", Dict{{"title", "kept"}}.toVariant()}};
    f.s.addaxparm("ax1", mine);
    EXPECT_TRUE(pyEqual(f.s.axesparm().value("ax1"), mine.toVariant()));
    f.s.addaxparm("ax2", std::nullopt, true);
    EXPECT_EQ(f.s.axesparm().value("ax2").value<Dict>().keys(), (QStringList{"type", "faceparm", "xaxisparm"}));
    // With a twin switch of false and y as the sole part asked for, the new record holds the type
    // and the y part. The face and x parts stored two lines earlier are gone, so storing replaces
    // the whole record and does not merge into it.
    f.s.addaxparm("ax2", std::nullopt, false, false, false, true);
    EXPECT_EQ(f.s.axesparm().value("ax2").value<Dict>().keys(), (QStringList{"type", "yaxisparm"}));
    // The name is checked before the record is stored. Otherwise the map would gain a key for an
    // axes that the registry does not know.
    EXPECT_THROW(f.s.addaxparm("ax9", mine), KeyError);
    EXPECT_FALSE(f.s.axesparm().contains("ax9"));
}

TEST(ChartRecords, FaceRecordHasItsKeysInOrder)
{
    ChartFixture f;
    const QStringList keys = f.s.get_axfaceparm("ax0").keys();
    // The size is asserted fatally because the slices below would say little about a list of
    // another length. A key added to the face record changes this count, and one put among the
    // first ten or at the end also shows up in the order checks.
    ASSERT_EQ(keys.size(), 38);
    EXPECT_EQ(keys.mid(0, 10), (QStringList{"title", "titleColor", "fontname_tl", "fontstyle_tl", "fontweight_tl",
                                            "fontsize_tl", "axfc", "aspecttype", "aspectvalue", "bottomwidth"}));
    EXPECT_EQ(keys.last(), "gridlc");
    EXPECT_EQ(f.s.get_axisparm(f.ax(), true).size(), 33);
}

TEST(ChartRecords, ALegendWithoutEntriesReadsAsNone)
{
    // a legend over an axes whose only curve has no label shows nothing: the record says so, with
    // the defaults of an absent legend, so applying it back builds no empty legend
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    // Labels that begin with an underscore are left out of a legend, so the curve gives it no
    // entry. The two assertions after this make sure the case is really set up: a legend object
    // exists and has no texts.
    f.ax()->lines().front()->setLabel("_nolegend_");
    ASSERT_TRUE(f.ax()->legend());
    ASSERT_TRUE(f.ax()->getLegend()->texts().empty());
    const Dict face = f.s.get_axfaceparm("ax0");
    EXPECT_FALSE(face.value("lengedShow").toBool());
    EXPECT_EQ(face.value("lengedloc").toInt(), 0);
    EXPECT_EQ(face.value("fontname_lg"), "Times New Roman");
    EXPECT_EQ(face.value("lgcolor"), "black");
    EXPECT_EQ(face.value("lgncol").toInt(), 1);
    // The record just read has its show flag off, so applying it takes away the legend object that
    // is still on the axes. Without the removal an empty legend would live on after a plain read
    // and apply.
    f.s.setaxfaceparm(f.ax(), face);
    EXPECT_EQ(f.ax()->getLegend(), nullptr);
}

TEST(ChartRecords, ABadRecordChangesNothing)
{
    struct Bad {
        const char *part, *key;
        QVariant value;
    };
    // Each row holds one value that must be refused: an unknown colour or name, a location code
    // out of range, text where a size is due, a limit list with one end instead of two. Together
    // they reach the face, x and y parts.
    const std::vector<Bad> bad = {
        {"faceparm", "gridlc", "not-a-colour"},
        {"faceparm", "aspecttype", "sideways"},
        {"faceparm", "lengedloc", 42},
        {"faceparm", "fontsize_tl", "big"},
        {"xaxisparm", "xlocator", "NoLocator"},
        {"xaxisparm", "xlim", QVariantList{0.0}},
        {"yaxisparm", "direction_majoryt", "up"},
        {"yaxisparm", "yfmt", "Fmt"},
    };
    for (const Bad &b : bad) {
        SCOPED_TRACE(b.key);
        ChartFixture f;
        f.curve("ax0", {0, 1}, {0, 1});
        // Reading stores the record as well, so the copy kept next is also what the map holds at
        // this moment. The last check of the loop relies on that when it compares the map with it.
        Dict rec = f.s.get_axparm("ax0");
        const Dict stored = rec;
        // a good change in every part besides the bad value
        Dict face = rec.dict("faceparm"), x = rec.dict("xaxisparm"), y = rec.dict("yaxisparm");
        face.insert("title", "changed");
        x.insert("xlabel", "changed");
        y.insert("ylabel", "changed");
        // The reference picks the edited part that gets the bad value, so that value sits beside a
        // good change. The parts are copies, which is why all three are put back into the record
        // afterwards.
        Dict &target = QString(b.part) == "faceparm" ? face : QString(b.part) == "xaxisparm" ? x : y;
        target.insert(b.key, b.value);
        rec.insert("faceparm", face.toVariant());
        rec.insert("xaxisparm", x.toVariant());
        rec.insert("yaxisparm", y.toVariant());
        // Any exception type is accepted, as what matters is the state afterwards. If parts were
        // applied as they were checked, a bad y value would leave the new title and x label
        // behind; empty texts show that the whole record was checked first.
        EXPECT_ANY_THROW(f.s.axsetter(rec, "ax0"));
        EXPECT_EQ(f.ax()->titleText(), "");
        EXPECT_EQ(f.ax()->xlabel(), "");
        EXPECT_EQ(f.ax()->ylabel(), "");
        EXPECT_TRUE(pyEqual(f.s.axesparm().value("ax0"), stored.toVariant()));
    }
}

// The setter compares the incoming record with the stored one part by part and applies the parts
// that differ. The unit is the part and not the single key, which decides what happens to edits
// made directly on the axes.
TEST(ChartRecords, OnlyPartsThatDifferAreApplied)
{
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    const Dict rec = f.s.get_axparm("ax0");
    // the live title changes behind the record; re-applying the same record leaves it
    f.ax()->setTitle("live");
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->titleText(), "live");
    Dict changed = rec;
    Dict face = rec.dict("faceparm");
    // One changed width makes the face part differ, so all of its keys are applied, among them the
    // empty title read at the start. That overwrites the title "live" set directly on the axes.
    face.insert("bottomwidth", 2.0);
    changed.insert("faceparm", face.toVariant());
    f.s.axsetter(changed, "ax0");
    EXPECT_EQ(f.ax()->titleText(), "");  // the whole face part went in
    EXPECT_EQ(f.ax()->spine("bottom").linewidth(), 2.0);
}

TEST(ChartRecords, ScaleIsSetBeforeLimits)
{
    ChartFixture f;
    f.curve("ax0", {0, 1, 2}, {1, 10, 100});
    Dict rec = f.s.get_axparm("ax0");
    Dict y = rec.dict("yaxisparm");
    // The test puts no scale name in the record: choosing LogLocator is what turns the axis
    // logarithmic. Locator, its values and limits arrive in one part, so the setter alone decides
    // the order in which they take effect.
    y.insert("ylocator", "LogLocator");
    Dict lct;
    lct.insert("base", 10.0);
    lct.insert("numticks", 15);
    y.insert("ylctvalue", lct.toVariant());
    y.insert("ylim", QVariantList{1.0, 1000.0});
    rec.insert("yaxisparm", y.toVariant());
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->yscale(), "log");
    // The limits must come out as the record's 1 and 1000. A scale change made after them could
    // choose limits of its own, for instance from the data that runs from 1 to 100.
    EXPECT_EQ(f.ax()->ylim(), (std::pair<double, double>{1.0, 1000.0}));
    const Dict again = f.s.get_axisparm(f.ax(), false);
    EXPECT_EQ(again.value("ylocator").toString(), "LogLocator");
    EXPECT_TRUE(pyEqual(again.value("ylim"), QVariantList{1.0, 1000.0}));
}

TEST(ChartRecords, ASymmetricLogAxisKeepsItsTickCount)
{
    ChartFixture f;
    f.curve("ax0", {0, 1, 2}, {-100, 0, 100});
    Dict rec = f.s.get_axparm("ax0");
    Dict y = rec.dict("yaxisparm");
    // The locator name switches the axis to symlog, and the values that come with it have to
    // survive the way through the live locator. The threshold of 3 and the count of 7 are read
    // back from the axes, not from the dictionary written here.
    y.insert("ylocator", "SymmetricalLogLocator");
    y.insert("ylctvalue", Dict{{"base", 10.0}, {"linthresh", 3.0}, {"numticks", 7}}.toVariant());
    rec.insert("yaxisparm", y.toVariant());
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->yscale(), "symlog");
    const Dict lct = f.s.get_axisparm(f.ax(), false).dict("ylctvalue");
    EXPECT_EQ(lct.value("numticks").toInt(), 7);
    EXPECT_EQ(lct.value("linthresh").toDouble(), 3.0);
    // a count that is no whole number changes nothing
    Dict bad = rec;
    y.insert("ylctvalue", Dict{{"base", 10.0}, {"linthresh", 3.0}, {"numticks", "many"}}.toVariant());
    y.insert("ylocator", "SymmetricalLogLocator");
    bad.insert("yaxisparm", y.toVariant());
    // This reading is taken after the good record went in, so it holds the count of 7. The refused
    // record must leave the live axis equal to it, which needs the count to be converted and
    // checked before a locator is built.
    const Dict before = f.s.get_axisparm(f.ax(), false);
    EXPECT_ANY_THROW(f.s.axsetter(bad, "ax0"));
    EXPECT_TRUE(pyEqual(f.s.get_axisparm(f.ax(), false).toVariant(), before.toVariant()));
}

TEST(ChartRecords, ScaleFactorFormatterLabelsTicks)
{
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    Dict rec = f.s.get_axparm("ax0");
    Dict x = rec.dict("xaxisparm");
    // The formatter settings are nested: the function name and its parameters form one dictionary,
    // which goes under the formatter's value key. The label is the prefix, then the tick times the
    // factor, then the suffix, so 0.5 with 1000 gives "<500.0 ms".
    Dict fmt, parm;
    parm.insert("scalfactor", 1000.0);
    fmt.insert("func", "Scale Factor");
    fmt.insert("parm", parm.toVariant());
    x.insert("xfmt", "FuncFormatter");
    x.insert("xfmtvalue", fmt.toVariant());
    x.insert("prefix_xtl", "<");
    x.insert("suffix_xtl", " ms");
    rec.insert("xaxisparm", x.toVariant());
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->xaxis().majorFormatter()->format(0.5, 0), "<500.0 ms");

    // a factor applied to another axes leaves this one's labels as its record says
    ChartFixture other;
    other.curve("ax0", {0, 1}, {0, 1});
    // Changing the factor means putting each dictionary back into the one around it, since
    // inserting stored the earlier contents. In the second chart 0.5 times 2 gives 1.0, and the
    // first chart's formatter must still use 1000, so the factor belongs to the formatter and
    // cannot be shared state.
    parm.insert("scalfactor", 2.0);
    fmt.insert("parm", parm.toVariant());
    x.insert("xfmtvalue", fmt.toVariant());
    rec.insert("xaxisparm", x.toVariant());
    other.s.axsetter(rec, "ax0");
    EXPECT_EQ(other.ax()->xaxis().majorFormatter()->format(0.5, 0), "<1.0 ms");
    EXPECT_EQ(f.ax()->xaxis().majorFormatter()->format(0.5, 0), "<500.0 ms");

    // read back, the record keeps the factor: applied to a fresh chart (a reopened file, a
    // settings paste) it labels the ticks as before
    const Dict read = f.s.get_axparm("ax0").dict("xaxisparm");
    EXPECT_EQ(read.value("xfmt"), "FuncFormatter");
    EXPECT_EQ(read.dict("xfmtvalue").value("func"), "Scale Factor");
    EXPECT_EQ(read.dict("xfmtvalue").dict("parm").value("scalfactor").toDouble(), 1000.0);
    ChartFixture reopened;
    reopened.curve("ax0", {0, 1}, {0, 1});
    // The new chart's own record is the base and just its x part is swapped. The other parts equal
    // what is stored and are skipped, so the label below comes from the x part alone.
    Dict again = reopened.s.get_axparm("ax0");
    again.insert("xaxisparm", read.toVariant());
    reopened.s.axsetter(again, "ax0");
    // (a reading carries no prefix or suffix: those live in the stored record)
    EXPECT_EQ(reopened.ax()->xaxis().majorFormatter()->format(0.5, 0), "500.0");
}

TEST(ChartRecords, FixedTicksKeepTheirCount)
{
    // ten fixed ticks thinned to at most 3 by the record's nbins; the count reads back
    ChartFixture f;
    f.curve("ax0", {0, 9}, {0, 1});
    Dict rec = f.s.get_axparm("ax0");
    Dict x = rec.dict("xaxisparm");
    QVariantList ticks, labels;
    for (int i = 0; i < 10; ++i) {
        ticks << double(i);
        labels << QString::number(i);
    }
    x.insert("xlocator", "FixedLocator");
    x.insert("xticks", Dict{{"ticks", ticks}, {"labels", labels}}.toVariant());
    // Thinning keeps every n-th tick, with n being 10 divided by 3 and rounded up, which is 4.
    // That gives 0, 4 and 8. A step of 3 would give 0, 3, 6 and 9, one more than the limit allows.
    x.insert("xlctvalue", Dict{{"nbins", 3}}.toVariant());
    x.insert("xfmt", "FixedFormatter");
    rec.insert("xaxisparm", x.toVariant());
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->xaxis().majorLocator()->tickValues(0, 9), (std::vector<double>{0, 4, 8}));
    const Dict read = f.s.get_axparm("ax0").dict("xaxisparm");
    EXPECT_EQ(read.dict("xlctvalue").value("nbins").toInt(), 3);
    // no count: every tick again
    x.insert("xlctvalue", Dict{{"nbins", QVariant()}}.toVariant());
    rec.insert("xaxisparm", x.toVariant());
    f.s.axsetter(rec, "ax0");
    EXPECT_EQ(f.ax()->xaxis().majorLocator()->tickValues(0, 9).size(), 10u);
}

TEST(ChartRecords, TickLabelScalerWritesPythonFloats)
{
    // The product is written the way Python prints a float: a whole number keeps ".0", the
    // shortest digits that read back exactly are used, and an exponent appears for very small or
    // large values. So 0.1 times 3 shows its rounding error, and -5 times 0 keeps the minus sign
    // of negative zero.
    const std::vector<std::tuple<double, double, const char *>> rows = {
        {2, 1, "2.0"},           {0.5, 1000, "500.0"},   {0.1, 3, "0.30000000000000004"},
        {0.00002, 0.5, "1e-05"}, {2.5e16, 1, "2.5e+16"}, {5, 0, "0.0"},
        {-5, 0, "-0.0"},
    };
    for (const auto &[x, factor, text] : rows)
        EXPECT_EQ(scaledTickLabel(x, factor), QString::fromLatin1(text)) << x << " * " << factor;
    EXPECT_EQ(tvnlocator().size(), 9);
    EXPECT_EQ(tvnformatter().size(), 11);
}

TEST(ChartRecords, MinorTicksReadAsDrawnAndAChoiceAppliesAndGoesBack)
{
    ChartFixture f;
    f.curve("ax0", {0, 1, 2}, {1, 10, 100});
    f.ax()->setYscale("log");
    // The minor ticks the log scale brings by itself are kept as the reference. The test comes
    // back to them after the cases and again after the older record, so an empty list here would
    // make those checks worthless.
    const std::vector<double> ownLog = f.ax()->yaxis().minorTickLocs();
    ASSERT_FALSE(ownLog.empty());
    // the record says what the axes draw: log minor ticks on y, none on x; applied, it is no change
    const Dict before = f.s.get_axparm("ax0");
    EXPECT_EQ(before.dict("yaxisparm").value("ymlocator").toString(), "LogLocator");
    EXPECT_EQ(pyRepr(before.dict("yaxisparm").value("ymlctvalue")), "{}");
    EXPECT_EQ(before.dict("xaxisparm").value("xmlocator").toString(), "NullLocator");
    const plot::LocatorPtr ownLocator = f.ax()->yaxis().minorLocator();
    f.s.axsetter(before, "ax0");
    // The pointers are compared, not the class names. Applying a record that changes nothing must
    // leave the very same locator object in place, as a new one of the same kind would already
    // count as a change.
    EXPECT_EQ(f.ax()->yaxis().minorLocator(), ownLocator);

    // The axis letter also builds the record keys, so "x" leads to xaxisparm, xmlocator and
    // xmlctvalue. The predicate looks at the ticks drawn, because a locator of the right class
    // could still be set up wrongly.
    struct Case {
        const char *axis;
        const char *locator;
        Dict value;
        std::function<bool(const std::vector<double> &)> drawn;
    };
    Dict nbins;
    nbins.insert("nbins", qlonglong(20));
    Dict numticks;
    numticks.insert("numticks", qlonglong(7));
    const std::vector<Case> cases = {
        {"x", "MaxNLocator", nbins, [](const std::vector<double> &t) { return t.size() > 10; }},
        {"x", "LinearLocator", numticks, [](const std::vector<double> &t) { return !t.empty(); }},
        {"y", "MultipleLocator", {}, [](const std::vector<double> &t) { return !t.empty(); }},
        // as the plotting library draws set_minor_locator(NullLocator()): no minor ticks at all
        {"y", "NullLocator", {}, [](const std::vector<double> &t) { return t.empty(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locator);
        const QString a = c.axis;
        const QString section = a + "axisparm";
        plot::Axis &axis = a == "x" ? f.ax()->xaxis() : f.ax()->yaxis();
        // What the axis has before the case is kept so that the end of the loop can ask for it
        // back. The cases share one chart, and undoing each one is what lets the next start from
        // the axis' own minor ticks.
        const std::vector<double> own = axis.minorTickLocs();
        const plot::LocatorPtr ownLoc = axis.minorLocator();
        Dict rec = f.s.get_axparm("ax0");
        Dict part = rec.dict(section);
        part.insert(a + "mlocator", c.locator);
        part.insert(a + "mlctvalue", c.value.toVariant());
        rec.insert(section, part.toVariant());
        f.s.axsetter(rec, "ax0");
        EXPECT_EQ(axis.minorLocator()->className(), c.locator);
        EXPECT_TRUE(c.drawn(axis.minorTickLocs()));
        const Dict read = f.s.get_axparm("ax0").dict(section);
        EXPECT_EQ(read.value(a + "mlocator").toString(), c.locator);
        EXPECT_TRUE(pyEqual(read.value(a + "mlctvalue"), c.value.toVariant()));
        // the same record again is no change; the record from before gives the axis its own back
        const plot::LocatorPtr chosen = axis.minorLocator();
        f.s.axsetter(rec, "ax0");
        EXPECT_EQ(axis.minorLocator(), chosen);
        // The earlier record names the axis' own locator with empty values. Applying it brings
        // back the same object as before the choice, so the axis' own locator must be remembered
        // and not rebuilt from its name.
        f.s.axsetter(before, "ax0");
        EXPECT_EQ(axis.minorLocator(), ownLoc);
        EXPECT_EQ(axis.minorTickLocs(), own);
        // The two parts are compared as text, which is stricter than comparing values: the order
        // of the keys and the difference between 1 and 1.0 count too.
        EXPECT_EQ(pyRepr(f.s.get_axparm("ax0").dict(section).toVariant()), pyRepr(before.dict(section).toVariant()));
    }
    EXPECT_EQ(f.ax()->yaxis().minorTickLocs(), ownLog);

    // a record written before minor ticks were read says "NullLocator" on the log axis; applied
    // to axes just opened it keeps their log minor ticks and is kept as what they draw
    Dict legacy = before;
    Dict ypart = legacy.dict("yaxisparm");
    ypart.insert("ymlocator", "NullLocator");
    legacy.insert("yaxisparm", ypart.toVariant());
    // Dropping the stored record makes the axes look newly opened, and this decides what
    // "NullLocator" means. In the loop the stored record said "LogLocator", so the name was a
    // choice and cleared the ticks. With nothing stored, the same name on a log axis is read as no
    // choice at all.
    f.s.storeAxesparm("ax0", QVariant());
    f.s.axsetter(legacy, "ax0");
    EXPECT_EQ(f.ax()->yaxis().minorTickLocs(), ownLog);
    EXPECT_EQ(f.s.axesparm("ax0").value<Dict>().dict("yaxisparm").value("ymlocator").toString(), "LogLocator");

    // an unknown name or a value the locator refuses changes nothing
    for (const auto &[name, value] : {std::pair<QString, Dict>{"NoSuchLocator", {}}, {"MaxNLocator", [] {
                                                                                          Dict d;
                                                                                          d.insert("nbinz",
                                                                                                   qlonglong(5));
                                                                                          return d;
                                                                                      }()}}) {
        SCOPED_TRACE(name.toStdString());
        Dict rec = f.s.get_axparm("ax0");
        Dict part = rec.dict("xaxisparm");
        part.insert("xlabel", "changed");
        part.insert("xmlocator", name);
        part.insert("xmlctvalue", value.toVariant());
        rec.insert("xaxisparm", part.toVariant());
        EXPECT_ANY_THROW(f.s.axsetter(rec, "ax0"));
        EXPECT_NE(f.ax()->xlabel(), "changed");
    }
}

TEST(ChartFigureRecord, ReadsSizeInCentimetresAndKeepsTheHandLayout)
{
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    Dict rec = f.s.getfigureparm();
    // The record gives the size in centimetres while the figure keeps inches, so 12 cm reads as 12
    // here and as 12 / 2.54, about 4.72 inches, on the figure.
    EXPECT_TRUE(pyEqual(rec.value("figsize"), QVariantList{12.0, 10.0}));
    EXPECT_EQ(rec.value("facecolor").toString(), "#ffffffff");
    EXPECT_FALSE(rec.value("autolayout").toBool());
    EXPECT_DOUBLE_EQ(rec.value("left").toDouble(), 0.125);
    // applying what was read does not lay the chart out anew
    f.s.setChartopts(rec);
    EXPECT_DOUBLE_EQ(f.fig->subplotpars().left, 0.125);
    EXPECT_TRUE(pyEqual(f.s.getfigureparm().toVariant(), rec.toVariant()));

    // A height of zero is refused. The new left margin in the same record is valid by itself, so
    // finding 0.125 and the old width afterwards shows that the figure record is also checked
    // whole before any of it is used.
    rec.insert("figsize", QVariantList{24.0, 0.0});
    rec.insert("left", 0.3);
    EXPECT_THROW(f.s.setChartopts(rec), ValueError);
    EXPECT_DOUBLE_EQ(f.fig->subplotpars().left, 0.125);
    EXPECT_NEAR(f.fig->sizeInches().width(), 12 / 2.54, 1e-12);

    // the layout part alone, as the figure holds it
    f.fig->subplotsAdjust(0.2, 0.15, 0.85, 0.9, 0.3, 0.25);
    const Dict layout = f.s.subplotsparm();
    EXPECT_EQ(layout.keys(), (QStringList{"autolayout", "top", "bottom", "left", "right", "hspace", "wspace"}));
    EXPECT_TRUE(pyEqual(layout.toVariant(), Dict{{"autolayout", false},
                                                 {"top", 0.9},
                                                 {"bottom", 0.15},
                                                 {"left", 0.2},
                                                 {"right", 0.85},
                                                 {"hspace", 0.25},
                                                 {"wspace", 0.3}}
                                                .toVariant()));
}

TEST(ChartFigureRecord, LayoutSetterTakesOnlyLayoutKeys)
{
    ChartFixture f;
    f.curve("ax0", {0, 1}, {0, 1});
    // A layout record may be partial. The two keys given reach both the figure and the stored
    // figure options, and the lines below check each side.
    f.s.setSubplotsparm(Dict{{"left", 0.2}, {"top", 0.85}});
    EXPECT_DOUBLE_EQ(f.fig->subplotpars().left, 0.2);
    EXPECT_DOUBLE_EQ(f.fig->subplotpars().top, 0.85);
    EXPECT_DOUBLE_EQ(f.s.subplotsparm().value("left").toDouble(), 0.2);
    EXPECT_DOUBLE_EQ(f.s.chartopts().value("top").toDouble(), 0.85);
    const QSizeF size = f.fig->sizeInches();
    // The first record has a valid margin next to a figure size, which is no layout key, and the
    // second has text for a margin. Both must fail before the left margin moves from 0.2, on the
    // figure as well as in the stored options.
    for (const Dict &bad : {Dict{{"left", 0.3}, {"figsize", QVariantList{30.0, 30.0}}}, Dict{{"left", "wide"}}}) {
        EXPECT_ANY_THROW(f.s.setSubplotsparm(bad));
        EXPECT_DOUBLE_EQ(f.fig->subplotpars().left, 0.2);
        EXPECT_EQ(f.fig->sizeInches(), size);
        EXPECT_DOUBLE_EQ(f.s.chartopts().value("left").toDouble(), 0.2);
    }
}

TEST(ChartRegistry, ParameterMapIsMadeFromTheStoredRecords)
{
    ChartFixture f(1, 2);
    f.curve("ax0", {0, 1}, {0, 1});
    Dict p = f.s.parm();
    EXPECT_EQ(p.keys(), (QStringList{"chartopts", "axesparm", "artristparm", "initdrawparm"}));
    EXPECT_EQ(p.dict("axesparm").keys(), (QStringList{"ax0", "ax1"}));
    EXPECT_TRUE(isNone(p.dict("axesparm").value("ax1")));
    const Dict ax0 = f.s.get_axparm("ax0");
    // Reading the record of ax0 stored it, so a map fetched afterwards holds it. The map in p was
    // fetched earlier and is a snapshot, which is why parm() is called again.
    EXPECT_EQ(f.s.parm().dict("axesparm").dict("ax0"), ax0);

    // records stored by name; the map keeps registration order
    f.s.storeAxesparm("ax1", ax0.toVariant());
    f.s.storeAxesparm("ax0", QVariant());
    f.s.storeChartopts(Dict{{"left", 0.2}});
    p = f.s.parm();
    EXPECT_EQ(f.s.axesparm().keys(), (QStringList{"ax0", "ax1"}));
    EXPECT_TRUE(isNone(f.s.axesparm().value("ax0")));
    EXPECT_EQ(f.s.axesparm().value("ax1").value<Dict>().keys(), ax0.keys());
    EXPECT_DOUBLE_EQ(p.dict("chartopts").value("left").toDouble(), 0.2);

    // a record that does not fit changes nothing
    struct Bad {
        const char *what;
        QString axes;
        QVariant record;
    };
    // None is a valid record for a registered axes, so the first row fails through its name alone.
    // The other two use registered names and fail through the type of the value. The whole map is
    // compared after each to show that it did not move.
    const std::vector<Bad> bad = {
        {"an axes not registered", "ax9", QVariant()},
        {"a record of the wrong kind", "ax0", 1},
        {"a list for a record", "ax1", QVariantList{1, 2}},
    };
    for (const Bad &b : bad) {
        EXPECT_ANY_THROW(f.s.storeAxesparm(b.axes, b.record)) << b.what;
        EXPECT_EQ(f.s.parm(), p) << b.what;
    }

    f.s.clear();
    p = f.s.parm();
    for (const char *key : {"chartopts", "axesparm", "artristparm", "initdrawparm"})
        EXPECT_TRUE(p.dict(key).isEmpty()) << key;
}

TEST(ChartRegistry, EveryRecordIsKeptInTheParameterMap)
{
    ChartFixture f(1, 2);
    f.curve("ax0", {0, 1, 2}, {0, 1, 4});
    f.curve("ax1", {0, 1}, {3, 1});
    // what the writers store is what the map holds, under the axes' names
    Dict rec = f.s.get_axparm("ax0");
    Dict face = rec.dict("faceparm");
    face.insert("title", "first");
    rec.insert("faceparm", face.toVariant());
    f.s.axsetter(rec, "ax0");
    f.s.setChartopts(Dict{{"left", 0.2}, {"facecolor", "#ffeeddff"}});
    // The limits are changed on the axes after its record was stored. The map fetched next gives
    // -1 to 5 for them, while the title still comes from the stored record.
    f.ax()->setXlim(-1, 5);
    const Dict p = f.s.parm();
    EXPECT_EQ(p.dict("axesparm").dict("ax0").dict("faceparm").value("title").toString(), "first");
    EXPECT_EQ(p.dict("axesparm").dict("ax0").dict("xaxisparm").value("xlim").toList(), (QVariantList{-1.0, 5.0}));
    EXPECT_TRUE(isNone(p.dict("axesparm").value("ax1")));
    EXPECT_DOUBLE_EQ(p.dict("chartopts").value("left").toDouble(), 0.2);
    EXPECT_EQ(f.s.chartopts(), p.dict("chartopts"));

    // read -> apply -> read: the records applied again draw the same and read the same
    f.s.axsetter(p.dict("axesparm").dict("ax0"), "ax0");
    f.s.setChartopts(p.dict("chartopts"));
    EXPECT_EQ(f.s.parm(), p);
    EXPECT_EQ(recordDifferences(f.s.get_axparm("ax0"), p.dict("axesparm").dict("ax0")), QStringList{});

    // a record stored by hand must be a record or None, for a registered axes
    EXPECT_THROW(f.s.storeAxesparm("ax9", QVariant()), KeyError);
    EXPECT_THROW(f.s.storeAxesparm("ax1", 3), ValueError);
    EXPECT_EQ(f.s.parm(), p);

    // moving and renaming an axes carry its record along; the map follows registration order
    f.s.moveaxes("ax0", 1);
    EXPECT_EQ(f.s.axs.keys(), (QStringList{"ax1", "ax0"}));
    EXPECT_EQ(f.s.axesparm().keys(), (QStringList{"ax1", "ax0"}));
    f.s.renameaxes("ax0", "main");
    EXPECT_EQ(f.s.axesparm().keys(), (QStringList{"ax1", "main"}));
    EXPECT_TRUE(pyEqual(f.s.axesparm("main"), p.dict("axesparm").value("ax0")));
    // The name is also kept on the axes object as a property, and renaming has to update it
    // together with the registry key. Otherwise a lookup by object and one by key would give
    // different names.
    EXPECT_EQ(f.s.axesItem("main").ax->property("obname").toString(), "main");
    // Renaming to a taken name is refused, unlike adding, which moves on to a free number. The
    // keys are checked again to show that the failed rename left both names alone.
    EXPECT_THROW(f.s.renameaxes("main", "ax1"), ValueError);
    EXPECT_EQ(f.s.axesparm().keys(), (QStringList{"ax1", "main"}));

    // deleting an axes drops its record
    f.s.deleteaxes("ax1");
    EXPECT_EQ(f.s.axesparm().keys(), QStringList{"main"});
}

TEST(ChartRecords, ZAxisRecordsAreRefusedOnTwoDimensionalAxes)
{
    ChartFixture f(1, 2);
    f.s.axesItem("ax1").axtype = "3d";  // registered as 3-D, but the axes drawn are 2-D
    for (const char *name : {"ax0", "ax1"}) {
        plot::Axes *ax = f.ax(name);
        const auto limits = ax->xlim();
        // The first pass reads and the second writes. Both branches of the conditional must have
        // the same type, so the record that the reader returns is cast to void to match the
        // setter.
        for (int writer = 0; writer < 2; ++writer) {
            try {
                writer ? f.s.setzaxisparm(ax, Dict{{"zlabel", "z"}}) : void(f.s.get_zaxisparm(ax));
                ADD_FAILURE() << name << " gave a z record";
            } catch (const ValueError &e) {
                // For ax1 the registry says 3-D, and the call is still refused, so the decision
                // rests on the axes object itself and not on the registered type. The checks after
                // the loop show that neither call moved the limits or stored a record.
                EXPECT_STREQ(e.what(), "a two-dimensional axes has no z axis");
            }
        }
        EXPECT_EQ(ax->xlim(), limits);
        EXPECT_TRUE(isNone(f.s.axesparm().value(name)));
    }
}

TEST(ChartRecords, ZAxisRecordOfThreeDimensionalAxes)
{
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings s(fig);
    s.gs = fig->addGridspec(1, 1);
    // The chart is put together by hand here because the test needs the 3-D class for its z
    // limits, scale and ticks. The cast gives null for another kind of axes, and the assertion
    // stops the test before the pointer is used.
    auto *ax = dynamic_cast<plot::Axes3D *>(fig->addSubplot(s.gs->cell(0, 0), "3d"));
    ASSERT_NE(ax, nullptr);
    s.addaxs(ax, "ax0", "3d", Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}});
    ax->plot3D({0, 1}, {0, 1}, {2, 8});

    const Dict z = s.get_zaxisparm(ax);
    // This is the count while the axis has no fixed ticks. Further down the same reading has 32
    // keys, the extra one being "zticks", so the size of a z record depends on the locator in use.
    EXPECT_EQ(z.size(), 31);
    EXPECT_FALSE(z.contains("prefix_ztl"));
    EXPECT_EQ(z.value("zlim").toList().value(1).toDouble(), ax->zlim3d().second);
    const Dict rec = s.get_axparm("ax0", false, true, true, true, true);
    EXPECT_TRUE(Dict::isDict(rec.value("zaxisparm")));
    EXPECT_TRUE(Dict::isDict(rec.value("viewparm")));

    // The edit starts from a full reading, and it changes text, limits, locator and font size
    // together. Some results are checked on the axes and some in a new reading, which covers both
    // the setter and the reader.
    Dict edited = z;
    edited.insert("zlabel", "depth");
    edited.insert("zlim", QVariantList{-1.0, 4.0});
    edited.insert("zlocator", "MaxNLocator");
    edited.insert("zlctvalue", Dict{{"nbins", 3}, {"integer", false}}.toVariant());
    edited.insert("fontsize_ztl", 14.0);
    s.setzaxisparm(ax, edited);
    EXPECT_EQ(ax->zlabel(), "depth");
    EXPECT_EQ(ax->zlim3d(), (std::pair<double, double>{-1, 4}));
    EXPECT_EQ(ax->zaxis().majorLocator()->className(), "MaxNLocator");
    const Dict back = s.get_zaxisparm(ax);
    EXPECT_EQ(back.value("fontsize_ztl").toDouble(), 14.0);
    EXPECT_EQ(back.value("zlctvalue").value<Dict>().value("nbins").toInt(), 3);

    // a log z record read from a log axis applies back to a linear one; the end below zero
    // becomes positive
    ax->setZscale("log");
    const Dict logRecord = s.get_zaxisparm(ax);
    EXPECT_EQ(logRecord.value("zlocator").toString(), "LogLocator");
    s.setzaxisparm(ax, back);
    EXPECT_EQ(ax->zscale(), "linear");
    // The axis is linear with limits of -1 to 4 when the log record arrives. A log axis cannot
    // show -1, so the lower end has to become positive, while the upper end of 4 stays as it was.
    s.setzaxisparm(ax, logRecord);
    EXPECT_EQ(ax->zscale(), "log");
    EXPECT_GT(ax->zlim3d().first, 0);
    EXPECT_EQ(ax->zlim3d().second, 4);
    s.setzaxisparm(ax, back);
    EXPECT_EQ(ax->zscale(), "linear");
    // fixed ticks come back with their ticks; a record without them keeps the axis' ticks
    ax->setZticks({0, 2}, {"low", "high"});
    const Dict fixed = s.get_zaxisparm(ax);
    EXPECT_EQ(fixed.size(), 32);
    EXPECT_EQ(fixed.value("zticks").value<Dict>().value("labels").toStringList(), (QStringList{"low", "high"}));
    // The record still names the fixed locator but no longer says where the ticks are. Applying it
    // must change the label and leave the ticks at 0 and 2, and not put an empty list in their
    // place.
    Dict noTicks = fixed;
    noTicks.remove("zticks");
    noTicks.insert("zlabel", "kept ticks");
    s.setzaxisparm(ax, noTicks);
    EXPECT_EQ(ax->zlabel(), "kept ticks");
    EXPECT_EQ(ax->zticks(), (std::vector<double>{0, 2}));
}

TEST(ChartPaste, SettingsGoOnlyBetweenChartsOfTheSameShape)
{
    ChartFixture a(1, 2), b(1, 2), c;
    for (ChartFixture *f : {&a, &b})
        for (const char *ax : {"ax0", "ax1"})
            f->curve(ax, {0, 1}, {0, 1});
    a.ax("ax1")->setTitle("from a");
    // This curve is styled in the source chart alone. After the paste the curve of the same name
    // in ax0 has the new colour, while the one in ax1 still has its width of 1.5, so element
    // settings find their target by axes name and element name.
    a.s.getartist("ax0", "line0")->setPlotparm(Dict{{"color", "red"}, {"linewidth", 3.0}});
    for (const char *ax : {"ax0", "ax1"})
        a.s.get_axparm(ax);
    Dict opts = a.s.getfigureparm();
    opts.insert("facecolor", "#ff0000ff");
    a.s.setChartopts(opts);
    const Chartsettings::Copy copy = a.s.copyparm();

    // A chart of another shape is turned down through the return value and not by an exception, so
    // the caller has to look at the result. The white face shows that nothing was pasted in part.
    EXPECT_FALSE(c.s.pasteallparm(copy));
    EXPECT_EQ(c.fig->facecolor().toString(), "white");
    // the axes records alone do not travel: only the grids are compared
    EXPECT_FALSE(c.s.pasteallaxesparm(copy));
    // This call has to come before the full paste. Afterwards the title would already be there,
    // and the next check could not show that a true result here leaves the titles alone.
    EXPECT_TRUE(b.s.pasteallaxesparm(copy));
    EXPECT_EQ(b.ax("ax1")->titleText(), "");

    EXPECT_TRUE(b.s.pasteallparm(copy));
    EXPECT_EQ(b.ax("ax1")->titleText(), "from a");
    EXPECT_EQ(b.s.getartist("ax0", "line0")->plotparm().value("linecolor").toString(), "#ff0000ff");
    EXPECT_EQ(b.s.getartist("ax1", "line0")->plotparm().value("linewidth").toDouble(), 1.5);
    EXPECT_EQ(b.fig->facecolor().toString(), "#ff0000ff");
}

TEST(ChartElements, CurveRecordIsCheckedWholeAndCopiesKeepIt)
{
    ChartFixture f(1, 2);
    auto c = f.curve("ax0", {0, 1, 2}, {2, 1, 0});
    const Dict before = c->plotparm();
    // The width is valid in both calls, and the fault is an unknown line style in one and an
    // unknown key in the other. An unchanged record afterwards shows that the width was not
    // applied before the rest was checked.
    EXPECT_ANY_THROW(c->setPlotparm(Dict{{"linewidth", 4.0}, {"linestyle", "wiggly"}}));
    EXPECT_ANY_THROW(c->setPlotparm(Dict{{"linewidth", 4.0}, {"nosuchkey", 1}}));
    EXPECT_TRUE(pyEqual(c->plotparm().toVariant(), before.toVariant()));
    c->setPlotparm(Dict{{"color", "#123456"}, {"marker", "o"}});
    // The copy is made on another axes, and its full record must equal the original's, including
    // the colour and marker just set. Copying has to carry the settings along and not start from
    // the defaults.
    const ElementPtr copy = c->copy(f.ax("ax1"));
    EXPECT_EQ(copy->ax(), f.ax("ax1"));
    EXPECT_TRUE(pyEqual(copy->plotparm().toVariant(), c->plotparm().toVariant()));
    EXPECT_THROW(Xycurve::create(f.ax(), {0, 1}, {0}, {}), ValueError);
}

TEST(ChartKinds, TablesHoldEveryKindOnce)
{
    EXPECT_EQ(fig2Dpool().size(), 39u);
    EXPECT_EQ(fig3Dpool().size(), 5u);
    EXPECT_EQ(figattrsnew().size(), 44u);
    // Sets drop duplicates, so 44 different keys from a table of 44 rows means no kind is listed
    // twice. For the classes, four kinds with one class in common lose three entries, which gives
    // 41.
    QSet<QString> keys, classes;
    for (const KindClass &k : figattrsnew()) {
        keys.insert(k.figtype);
        classes.insert(k.className);
    }
    EXPECT_EQ(keys.size(), 44);
    EXPECT_EQ(classes.size(), 41);  // the four bar kinds share one class
    // every pool kind has a class but the three kinds no chart draws
    const QStringList classless = {"Linexyerror1ax", "psdplot", "Bar3D"};
    for (const auto *pool : {&fig2Dpool(), &fig3Dpool()})
        for (const PoolRow &row : *pool)
            EXPECT_EQ(keys.contains(row.figtype), !classless.contains(row.figtype)) << row.figtype.toStdString();
    EXPECT_EQ(chartClassOf("Columnchart1ax"), chartClassOf("Barhlayerchart1ax"));
    EXPECT_THROW(chartClassOf("Bar3D"), KeyError);
    for (const auto &[set, kinds] : gallerysettype())
        EXPECT_EQ(kinds.contains("1DHist"), set == "colData") << set.toStdString();

    // the element catalogue makes each kind it lists, and names none it lacks
    for (const auto &[kind, row] : Artistobj::obj())
        EXPECT_EQ(row.makeText ? row.makeText()->artisttype() : makeElement(kind)->artisttype(), kind);
    EXPECT_EQ(Artistobj::obj().size(), 29);
    EXPECT_THROW(makeElement("line2d"), KeyError);
}

TEST(ChartMarkers, EveryEngineMarkerHasANamedOutline)
{
    EXPECT_EQ(markerSymbols().size(), 41u);
    const auto table = mplmarkspath();
    // There are 41 symbols for 38 outlines, and each symbol's name is found in the table below, so
    // some symbols share a name. The counts differ for that reason and should not be made equal.
    EXPECT_EQ(table.size(), 38u);
    EXPECT_EQ(table.back().first, "nothing");
    EXPECT_TRUE(table.back().second.isEmpty());
    // every symbol is one the curves accept, and every drawn one has an outline
    for (const MarkerSymbol &m : markerSymbols()) {
        EXPECT_TRUE(plot::isValidMarker(m.symbol)) << m.symbol.toString().toStdString();
        const auto it = std::find_if(table.begin(), table.end(), [&](const auto &p) { return p.first == m.name; });
        ASSERT_NE(it, table.end());
        // The check holds in both directions: a marker named "nothing" has an empty outline, and
        // one with any other name must have something to draw.
        EXPECT_EQ(it->second.isEmpty(), m.name == "nothing") << m.name.toStdString();
    }
}

// A polar axes' record reads its frame and applies back onto a fresh polar axes: its theta ticks
// and round box stay, and a bad frame is refused before anything of the record changes.
TEST(ChartRecords, PolarAxesRecordsApplyBackUnchanged)
{
    constexpr double pi = 3.141592653589793;
    auto fig = std::make_shared<plot::Figure>();
    Chartsettings s(fig);
    s.gs = fig->addGridspec(1, 2);
    auto *ax = dynamic_cast<plot::PolarAxes *>(fig->addSubplot(s.gs->cell(0, 0), "polar"));
    auto *other = dynamic_cast<plot::PolarAxes *>(fig->addSubplot(s.gs->cell(0, 1), "polar"));
    ASSERT_TRUE(ax && other);
    s.addaxs(ax, "ax0", "polar");
    s.addaxs(other, "ax1", "polar");
    ax->plot({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0});
    other->plot({0.0, 1.0, 2.0}, {1.0, 2.0, 3.0});
    // Calling this without a record reads one from the axes and stores it, while ax1 still has its
    // default frame. The reading after it serves as the untouched record that is applied again
    // later.
    s.addaxparm("ax1");
    const Dict untouched = s.get_axparm("ax1");
    ax->setThetaZeroLocation("N");
    ax->setThetaDirection(QStringLiteral("clockwise"));
    ax->setRlabelPosition(60);
    ax->setRorigin(-1.0);
    ax->setXlim(0.0, pi);
    ax->setYlim(0.0, 5.0);
    const Dict rec = s.get_axparm("ax0");
    // A polar axes adds a frame part after the usual ones. The angle is recorded as the x part and
    // the radius as the y part, each naming its own special locator, so applying them must not
    // replace those with plain ones.
    EXPECT_EQ(rec.keys(), (QStringList{"type", "faceparm", "xaxisparm", "yaxisparm", "polarparm"}));
    EXPECT_EQ(rec.value("type").toString(), "polar");
    EXPECT_EQ(rec.dict("xaxisparm").value("xlocator").toString(), "ThetaLocator");
    EXPECT_EQ(rec.dict("xaxisparm").value("xfmt").toString(), "ThetaFormatter");
    EXPECT_EQ(rec.dict("yaxisparm").value("ylocator").toString(), "RadialLocator");

    // the untouched record applied again changes nothing of the polar frame
    s.axsetter(untouched, "ax1");
    // The full circle from 0 to 2 pi is the default angle range. Ordinary limit or aspect handling
    // could alter it, so the limits, the theta locator and the aspect are each looked at after the
    // record is applied.
    EXPECT_EQ(other->xlim(), (std::pair<double, double>{0, 2 * pi}));
    EXPECT_EQ(other->xaxis().majorLocator()->className(), "ThetaLocator");
    EXPECT_EQ(other->aspect().toString(), "auto");

    Dict moved = rec;
    moved.insert("type", "polar");
    s.axsetter(moved, "ax1");
    // The values come back as numbers: north is an offset of pi / 2 and clockwise is a direction
    // of -1. They were set on the first axes and are read from the second, so they travelled
    // through the record.
    EXPECT_DOUBLE_EQ(other->thetaOffset(), pi / 2);
    EXPECT_EQ(other->thetaDirection(), -1);
    EXPECT_EQ(other->rlabelPosition(), 60);
    EXPECT_EQ(other->rorigin(), -1);
    EXPECT_EQ(other->xlim(), (std::pair<double, double>{0, pi}));
    EXPECT_EQ(other->ylim(), (std::pair<double, double>{0, 5}));
    EXPECT_EQ(s.get_axparm("ax1").dict("polarparm").toVariant(), rec.dict("polarparm").toVariant());

    // a bad frame is refused whole: the title in the same record does not arrive
    const std::pair<const char *, QVariant> bad[] = {
        {"theta_direction", 0}, {"theta_offset", "east"}, {"rorigin", std::numeric_limits<double>::infinity()}};
    for (const auto &[key, value] : bad) {
        // This record was already applied to ax1, so the new title and one bad frame value are all
        // that differs. The face part comes before the frame part in the record, and the title
        // would arrive if the frame were checked only when its turn came.
        Dict r = rec;
        Dict face = r.dict("faceparm");
        face.insert("title", "not this");
        r.insert("faceparm", face.toVariant());
        Dict frame = r.dict("polarparm");
        frame.insert(key, value);
        r.insert("polarparm", frame.toVariant());
        EXPECT_THROW(s.axsetter(r, "ax1"), ValueError) << key;
        EXPECT_EQ(other->titleText(), "") << key;
        EXPECT_EQ(other->thetaDirection(), -1) << key;
    }
}
