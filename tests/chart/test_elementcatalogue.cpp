// The element catalogue: every data kind is built by its factory, draws, saves and loads back;
// the table refuses what it cannot build and leaves the axes untouched then.
#include <cmath>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/spiketrain.h"
#include "chartfixture.h"
#include "h5/pytables.h"
#include "plot/legend.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

using Columns = Dataelement::Columns;

// A sine on a gentle slope, with no random part, so a run can be repeated exactly. The scale
// stretches the sine but not the slope: ramp(3) gives about 0, 0.74 and 1.19, and ramp(3, 2) gives
// 0, 1.39 and 2.17. Another phase or scale therefore gives a column that differs in shape and not
// just in size.
std::vector<double> ramp(size_t n, double scale = 1, double phase = 0)
{
    std::vector<double> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = scale * std::sin(0.7 * double(i) + phase) + 0.1 * double(i);
    return v;
}

// One row of the build table. The kind must be spelled exactly as the catalogue's key, because the
// test also looks the blank element up by it and names the saved file after it.
struct Case {
    QString kind, name;  // the name the factory gives without one
    // Draws the element on the axes it is handed and returns it without adding it to a chart; the
    // test relies on that when it expects the chart's artist list to stay empty.
    std::function<ElementPtr(plot::Axes *)> build;
    bool threeD = false;  // drawn on three-dimensional axes
};

// A chart of one three-dimensional axes "ax0", with what the checks read of a fixture.
struct Fixture3d {
    // The figure is declared before the settings because members are initialised in this order and
    // the settings are constructed from it.
    std::shared_ptr<plot::Figure> fig = std::make_shared<plot::Figure>();
    Chartsettings s{fig};
    Fixture3d()
    {
        // The grid has to exist before the next statement can take its cell for the subplot.
        s.gs = fig->addGridspec(1, 1);
        s.addaxs(fig->addSubplot(s.gs->cell(0, 0), "3d"), "ax0", "3d",
                 Dict{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}});
    }
    // Offers the same ax(), s and fig that the check reads from a ChartFixture, so one generic
    // lambda serves both fixtures although they share no base class.
    plot::Axes *ax() { return s.axesItem("ax0").ax; }
};

// The start settings a pie is built with. The refusal test passes them too, so that the missing
// value column is the one thing wrong with its call.
Dict pieStart()
{
    Dict d;
    // The key is present with a null value, which is not the same as leaving the key out.
    d.insert("explode", QVariant());
    d.insert("autopct", "%1.1f%%");
    d.insert("pctdistance", 0.6);
    d.insert("shadow", false);
    d.insert("normalize", true);
    d.insert("labeldistance", 1.1);
    d.insert("startangle", 90);
    d.insert("radius", 1);
    return d;
}

// Nothing is drawn here: the builders are closures that run later, once the test has a fresh
// fixture for the kind in hand.
std::vector<Case> cases()
{
    // The closures capture x and z by copy, since both are gone when this function returns and the
    // builders run after that.
    const std::vector<double> x = {0, 1, 2, 3, 4, 5, 6, 7};
    // Columns is an ordered list of role and values, not a map, so the role "z" may occur three
    // times. The scales and phases differ to keep the three samples apart.
    const Columns z = {{"z", ramp(60)}, {"z", ramp(60, 2, 1)}, {"z", ramp(60, 0.5, 2)}};
    return {
        {"barpatchsets", "barpatch1",
         [x](plot::Axes *ax) {
             // One x column and two y columns of the same eight rows. The first name list holds
             // the x name, the second one name for each y column.
             return Artistobj::createbarpatch({{"x", x}, {"y", ramp(8, 1, 2)}, {"y", ramp(8)}}, ax, {"t"}, {"a", "b"});
         }},
        {"box", "box1",
         [z](plot::Axes *ax) {
             return Artistobj::createbox(z, ax, {"a", "b", "c"}, QStringLiteral("box1"),
                                         Dict{{"notch", false}, {"showmeans", true}, {"vert", true}});
         }},
        {"ellipse", "ellipse1",
         [](plot::Axes *ax) {
             return Artistobj::createllipse({{"x", ramp(30)}, {"y", ramp(30, 2, 1)}}, ax, {"x", "y"}, {"s", "V"},
                                            "ellipse1");
         }},
        {"Line2d", "line0",
         [x](plot::Axes *ax) {
             return Artistobj::createline2d({{"x", x}, {"y", ramp(8)}}, ax, {"time", "current"}, {"s", "nA"});
         }},
        {"histpatch", "hist0",
         [](plot::Axes *ax) {
             return Artistobj::createhistpatch({{"y", ramp(500, 3)}}, ax, {"dwell"}, {"ms"});
         }},
        {"quadmesh", "image1",
         [](plot::Axes *ax) {
             return Artistobj::createimshow({{"z", ramp(5)}, {"z", ramp(5, 2)}, {"z", ramp(5, 3)}}, ax);
         }},
        {"kdePolygon", "kde1",
         [z](plot::Axes *ax) {
             return Artistobj::createkde(z, ax, {"a", "b", "c"}, {"pA", "pA", "pA"});
         }},
        {"Line2d_fill", "errfill0",
         [x](plot::Axes *ax) {
             // The error column needs one entry for each point, hence eight equal values beside
             // the eight x.
             return Artistobj::createerrorband({{"x", x}, {"y", ramp(8)}, {"yerr", std::vector<double>(8, 0.2)}}, ax,
                                               {"x", "y"}, {"", ""});
         }},
        {"pie", "pie0",
         [](plot::Axes *ax) {
             return Artistobj::createpie({{"y", {1, 2, 3}}}, ax, {"x", "y", "z"}, pieStart());
         }},
        {"scatterkde2", "sckde0",
         [](plot::Axes *ax) {
             return Artistobj::createkdescatter({{"x", ramp(60)}, {"y", ramp(60, 2, 0.5)}}, ax, {"x", "y"}, {"", ""});
         }},
        {"scatter", "sc0",
         [x](plot::Axes *ax) {
             return Artistobj::createscatter({{"x", x}, {"y", ramp(8)}}, ax, {"x", "y"}, {"", ""});
         }},
        {"stackpolygon", "stack0",
         [x](plot::Axes *ax) {
             // The names belong to the two y columns; x is given none.
             return Artistobj::createstack(
                 {{"x", x}, {"y", std::vector<double>(8, 1)}, {"y", std::vector<double>(8, 2)}}, ax, {"low", "high"});
         }},
        {"stem", "stem",
         [x](plot::Axes *ax) {
             return Artistobj::createstem({{"x", x}, {"y", ramp(8)}}, ax, {"x", "y"}, {"", ""}, "C1-");
         }},
        {"violin", "violin0",
         [z](plot::Axes *ax) {
             return Artistobj::createviolin(z, ax, {"a", "b", "c"});
         }},
        {"Hist2d", "histmesh0",
         [](plot::Axes *ax) {
             return Artistobj::createhist2d({{"x", ramp(200)}, {"y", ramp(200, 2, 1)}}, ax, {"u", "v"});
         }},
        {"histmesh", "qm1", [z](plot::Axes *ax) { return Artistobj::createcolumnbinchart(z, ax); }},
        {"QuadContourSetfill", "qscf1", [z](plot::Axes *ax) { return Artistobj::createcontourfill(z, ax); }},
        {"QuadContourSet", "qcs1", [z](plot::Axes *ax) { return Artistobj::createcontour(z, ax); }},
        {"heatmesh", "qm1", [z](plot::Axes *ax) { return Artistobj::createheatmap(z, ax); }},
        // the start parameters given, so nothing is asked
        {"colormesh", "mesh1",
         [z](plot::Axes *ax) {
             // Built through the general create() so that the start parameters can travel in its
             // last argument under "initparm". The inner Dict is turned into a variant because a
             // Dict stores its values as variants.
             return Artistobj::create(
                 "colormesh", {z,
                               ax,
                               {"a", "b", "c"},
                               {},
                               {},
                               Dict{{"initparm", Dict{{"xlabel", "Name"}, {"ylabel", "RowIndex"}}.toVariant()}}});
         }},
        {"ev", "ev1",
         [z](plot::Axes *ax) {
             // drawn horizontally: no one to ask
             return Artistobj::createevent(z, ax, {"a", "b", "c"});
         }},
        {"scatter3d", "sc3d0",
         [x](plot::Axes *ax) {
             return Artistobj::createscatter3d({{"x", x}, {"y", ramp(8)}, {"z", ramp(8, 2)}}, ax, {"x", "y", "z"},
                                               {"", "", ""});
         },
         true},
        {"line3d", "line3d0",
         [x](plot::Axes *ax) {
             return Artistobj::createline3d({{"x", x}, {"y", ramp(8)}, {"z", ramp(8, 2)}}, ax, {"x", "y", "z"},
                                            {"s", "pA", "mV"});
         },
         true},
        {"surface3d", "surface0",
         [z](plot::Axes *ax) {
             // The name is left empty here, so the factory supplies "surface0"; a bare make() of
             // the same kind starts from "surface1".
             return Artistobj::create(
                 "surface3d",
                 {z, ax, {}, {}, {}, Dict{{"initparm", Dict{{"xlabel", "None"}, {"ylabel", "RowIndex"}}.toVariant()}}});
         },
         true},
        {"wireframe3d", "wf0",
         [z](plot::Axes *ax) {
             // Unlike the surface above, this call hands the name over itself. It differs from the
             // "wf1" a blank element carries, so the name check after loading can tell a stored
             // name from a default.
             return Artistobj::create(
                 "wireframe3d", {z,
                                 ax,
                                 {},
                                 {},
                                 QStringLiteral("wf0"),
                                 Dict{{"initparm", Dict{{"xlabel", "Header"}, {"ylabel", "RowIndex"}}.toVariant()}}});
         },
         true},
    };
}

}  // namespace

TEST(ElementCatalogue, EveryDataKindBuildsDrawsSavesAndLoads)
{
    // Holds one file for each kind and is deleted with its contents at the end of the test, so it
    // has to outlive all the checks below.
    QTemporaryDir dir;
    const std::vector<Case> all = cases();
    // every kind drawn from data has a case here, so a new row cannot go untested
    QStringList dataKinds;
    // The wanted kinds are read from the catalogue itself rather than written out again, which
    // makes a newly added data row fail the comparison until cases() covers it.
    for (auto it = Artistobj::obj().begin(); it != Artistobj::obj().end(); ++it)
        if (it.value().source == Artistobj::Source::Data)
            dataKinds << it.key();
    QStringList covered;
    for (const Case &c : all)
        covered << c.kind;
    // The cases stand in another order than the catalogue, so both lists are sorted first.
    // Comparing lists instead of sets also catches a kind that has two cases.
    covered.sort();
    dataKinds.sort();
    EXPECT_EQ(covered, dataKinds);

    // A generic lambda because the two fixture types are unrelated. A failed ASSERT inside leaves
    // just this lambda, so the kinds after it are still checked.
    auto check = [&](const Case &c, auto &f, auto &back) {
        // Counted first because the element's artists are recognised by growth, without assuming
        // that fresh axes start with no children.
        const size_t before = f.ax()->children().size();
        const ElementPtr el = c.build(f.ax());
        ASSERT_TRUE(el);
        EXPECT_EQ(el->artisttype(), c.kind);
        EXPECT_EQ(el->name(), c.name);
        EXPECT_EQ(el->ax(), f.ax());
        // drawn, but known to no chart until its caller registers it
        EXPECT_FALSE(el->artists().empty());
        EXPECT_GT(f.ax()->children().size(), before);
        EXPECT_TRUE(f.s.ax_artistlist("ax0").isEmpty());
        // Saving the figure makes it draw, so an artist that can be built but not rendered fails
        // here and not just on screen.
        EXPECT_FALSE(f.fig->saveToBuffer({}).isEmpty());

        const QString path = dir.filePath(c.kind + ".h5");
        {
            // The writing handle lives in a scope of its own: it is committed and closed before
            // the same path is opened for reading.
            h5::File file = h5::createPyTablesFile(path);
            el->save(h5::createPyGroup(file.root(), "el"));
            file.commit();
        }
        h5::File file = h5::File::openRead(path);
        // A blank element with the default name of its kind. For "scatter" that is "sc1" while the
        // case expects "sc0", so the name check below passes only if load() took the name from the
        // file.
        const ElementPtr loaded = Artistobj::get(c.kind).make();
        // Loaded into a second figure, so that what is drawn there comes from the file and cannot
        // be an artist left by the build.
        loaded->load(back.ax(), file.root().openGroup("el"));
        EXPECT_EQ(loaded->artisttype(), c.kind);
        EXPECT_EQ(loaded->name(), c.name);
        // Comparing the list of differences with an empty list makes a failure print which entries
        // of the record differ.
        EXPECT_EQ(recordDifferences(loaded->plotparm(), el->plotparm()), QStringList{});
        EXPECT_EQ(loaded->artists().size(), el->artists().size());
        EXPECT_FALSE(back.fig->saveToBuffer({}).isEmpty());
    };
    for (const Case &c : all) {
        SCOPED_TRACE(c.kind.toStdString());
        if (c.threeD) {
            // Each kind gets a new pair of charts, one to build in and one to load into, so no
            // earlier kind can affect the child counts or the artist list.
            Fixture3d f, back;
            check(c, f, back);
        } else {
            ChartFixture f, back;
            check(c, f, back);
        }
    }
}

TEST(ElementCatalogue, KindsAreExactAndEachRowMakesItsOwnKind)
{
    QStringList kinds;
    // The keys are gathered in the catalogue's own order and compared unsorted further down, which
    // makes the order of the rows part of what is tested.
    for (auto it = Artistobj::obj().begin(); it != Artistobj::obj().end(); ++it) {
        kinds << it.key();
        const Artistobj::Row &row = artistobj.get(it.key());
        // the figure text is made by its own maker: no axes holds it
        EXPECT_EQ(row.makeText ? row.makeText()->artisttype() : row.make()->artisttype(), it.key());
        // Together with the next line this fixes what a row may offer. Data kinds have both make
        // and build, annotations have make alone, and the figure text has neither and uses
        // makeText.
        EXPECT_EQ(bool(row.make), row.source != Artistobj::Source::Figure) << it.key().toStdString();
        EXPECT_EQ(bool(row.build), row.source == Artistobj::Source::Data) << it.key().toStdString();
    }
    EXPECT_EQ(kinds, (QStringList{"barpatchsets",
                                  "box",
                                  "QuadContourSetfill",
                                  "QuadContourSet",
                                  "ellipse",
                                  "ev",
                                  "histmesh",
                                  "heatmesh",
                                  "Hist2d",
                                  "Line2d",
                                  "histpatch",
                                  "quadmesh",
                                  "kdePolygon",
                                  "Line2d_fill",
                                  "colormesh",
                                  "pie",
                                  "scatterkde2",
                                  "scatter",
                                  "stackpolygon",
                                  "stem",
                                  "violin",
                                  "InfLine",
                                  "InfSpan",
                                  "FigText",
                                  "TextNote",
                                  "scatter3d",
                                  "line3d",
                                  "surface3d",
                                  "wireframe3d"}));
    for (const char *annotation : {"InfLine", "InfSpan", "TextNote"})
        EXPECT_EQ(Artistobj::get(annotation).source, Artistobj::Source::Annotation) << annotation;
    EXPECT_EQ(Artistobj::get("FigText").source, Artistobj::Source::Figure);
    // Lookup is by the exact key: another case, a shortened key or a trailing blank is refused
    // instead of being matched to the nearest kind.
    for (const char *wrong : {"line2d", "scatterkde", "FigText ", ""})
        EXPECT_THROW(Artistobj::get(wrong), KeyError) << wrong;
    // Written as try and catch because the message is checked as well as the type. The ADD_FAILURE
    // is reached only when nothing was thrown.
    try {
        makeElement("line2d");
        ADD_FAILURE() << "made an element of an unknown kind";
    } catch (const KeyError &e) {
        EXPECT_STREQ(e.what(), "'line2d'");  // the reader names the kind it could not make
    }
}

// The line and density-scatter factories title the axes from the long names and units, as a
// chart does; the banded line's legend entry is its name, not an anonymous child, and the
// stacked area's entries are the Y names.
TEST(ElementCatalogue, LineFactoriesTitleTheAxesAndNameTheirLegendEntries)
{
    const Columns points = {{"x", {0, 1, 2, 3, 4}}, {"y", {0, 1, 0, 1, 5}}};
    // Both factories are wrapped to one signature, with the units as the argument that varies, so
    // the same title checks run for each.
    const std::pair<const char *, std::function<void(plot::Axes *, const QStringList &)>> factories[] = {
        {"line",
         [&](plot::Axes *ax, const QStringList &u) {
             Artistobj::createline2d(points, ax, {"Time", "Current"}, u);
         }},
        {"density scatter", [&](plot::Axes *ax, const QStringList &u) {
             Artistobj::createkdescatter(points, ax, {"Time", "Current"}, u);
         }}};
    for (const auto &[what, make] : factories) {
        SCOPED_TRACE(what);
        ChartFixture f;
        // The title is the long name, a slash and the unit: "Time" with "s" becomes "Time/s".
        make(f.ax(), {"s", "pA"});
        EXPECT_EQ(f.ax()->xlabel(), "Time/s");
        EXPECT_EQ(f.ax()->ylabel(), "Current/pA");
        // A second chart, because the axes of the first already carry titles that could hide a
        // factory that sets none.
        ChartFixture g;
        make(g.ax(), {"", "pA"});
        EXPECT_EQ(g.ax()->xlabel(), "Time");
        EXPECT_EQ(g.ax()->ylabel(), "Current/pA");
    }

    // the stacked area's layers are the Y names, in column order
    ChartFixture st;
    Artistobj::createstack({{"x", {0, 1, 2}}, {"y", {1, 1, 1}}, {"y", {2, 2, 2}}}, st.ax(), {"low", "high"});
    const plot::Legend *layers = st.ax()->legend();
    // Asserted and not just expected, since the lines below read through this pointer.
    ASSERT_TRUE(layers);
    ASSERT_EQ(layers->texts().size(), 2u);
    EXPECT_EQ(layers->texts()[0]->text(), "low");
    EXPECT_EQ(layers->texts()[1]->text(), "high");

    ChartFixture g;
    const ElementPtr band = Artistobj::createerrorband({{"x", {0, 1, 2}}, {"y", {1, 3, 2}}, {"yerr", {0.1, 0.2, 0.1}}},
                                                       g.ax(), {"Time", "Current"}, {"s", "pA"}, "errfill0");
    const plot::Legend *legend = g.ax()->legend();
    ASSERT_TRUE(legend);
    // Exactly one entry: the line and its band share it, so the polygon must not add one of its
    // own.
    ASSERT_EQ(legend->texts().size(), 1u);
    EXPECT_EQ(legend->texts().front()->text(), "errfill0");
    // The name is also stored as the label in the line's part of the record, which is what an
    // editor or a saved file would see.
    EXPECT_EQ(band->plotparm().dict("lineparm").value("linelabel").toString(), "errfill0");
}

// These names are not always those a factory gives. A bare histogram starts as "histpatch0" and a
// bare stack as "pg1", while their factories name them "hist0" and "stack0" in the build table
// above.
TEST(ElementCatalogue, AnElementMadeWithoutArgumentsHasItsKindsDefaultName)
{
    // the name a stored element or a factory call without a name starts from
    const std::pair<const char *, const char *> defaults[] = {{"Line2d", "line0"},
                                                              {"Line2d_fill", "errfill1"},
                                                              {"scatter", "sc1"},
                                                              {"stem", "stem0"},
                                                              {"box", "box1"},
                                                              {"violin", "violin0"},
                                                              {"kdePolygon", "kde1"},
                                                              {"pie", "pie0"},
                                                              {"histpatch", "histpatch0"},
                                                              {"histmesh", "qm1"},
                                                              {"colormesh", "mesh1"},
                                                              {"QuadContourSet", "qcs1"},
                                                              {"QuadContourSetfill", "qscf1"},
                                                              {"quadmesh", "image1"},
                                                              {"Hist2d", "histmesh1"},
                                                              {"ev", "ev1"},
                                                              {"stackpolygon", "pg1"},
                                                              {"scatterkde2", "sckde1"},
                                                              {"barpatchsets", "barpatch1"},
                                                              {"InfLine", "infine0"},
                                                              {"InfSpan", "infspan0"},
                                                              {"TextNote", "note0"},
                                                              {"surface3d", "surface1"},
                                                              {"wireframe3d", "wf1"},
                                                              {"line3d", "line3d0"},
                                                              {"scatter3d", "sc3d0"}};
    for (const auto &[kind, name] : defaults)
        EXPECT_EQ(Artistobj::get(kind).make()->name(), name) << kind;
}

TEST(ElementCatalogue, FactoriesRefuseWhatTheyCannotBuildAndDrawNothing)
{
    ChartFixture f;
    // Taken once and compared after each refused call on the same axes, so an artist left behind
    // by a half-finished build shows up at the call that left it.
    const size_t before = f.ax()->children().size();
    struct Bad {
        const char *what;
        std::function<void()> call;
    };
    // The calls are stored and not yet made; each runs inside EXPECT_THROW below. They capture the
    // fixture by reference, which outlives them.
    const std::vector<Bad> refused = {
        {"an annotation kind",
         [&] {
             // This kind is in the catalogue, so the lookup succeeds; it is refused because an
             // annotation row has no build. Hence a ValueError and not the KeyError of an unknown
             // kind.
             Artistobj::create("InfLine", {{}, f.ax(), {}, {}, "infline1", {}});
         }},
        {"no axes",
         [&] {
             Artistobj::createline2d({{"x", {0, 1}}, {"y", {0, 1}}}, nullptr, {}, {});
         }},
        {"a curve without y",
         [&] {
             Artistobj::createline2d({{"x", {0, 1}}}, f.ax(), {}, {});
         }},
        {"a histogram without y",
         [&] {
             Artistobj::createhistpatch({{"x", {0, 1}}}, f.ax(), {}, {});
         }},
        {"an image without z",
         [&] {
             Artistobj::createimshow({{"y", {0, 1}}}, f.ax());
         }},
        {"a pie without values",
         [&] {
             // Names and start settings are complete here, so the refusal can only come from the
             // absent y column.
             Artistobj::createpie({{"x", {1, 2}}}, f.ax(), {"a", "b"}, pieStart());
         }},
        {"violins without samples",
         [&] {
             Artistobj::createviolin({{"y", {1, 2}}}, f.ax(), {});
         }},
        {"columns of unequal length",
         [&] {
             // Three x against two y: there is no cutting to the shorter column.
             Artistobj::createscatter({{"x", {0, 1, 2}}, {"y", {0, 1}}}, f.ax(), {}, {});
         }},
    };
    for (const Bad &b : refused) {
        EXPECT_THROW(b.call(), ValueError) << b.what;
        EXPECT_EQ(f.ax()->children().size(), before) << b.what;
    }
    // The arguments are empty too, so a KeyError shows that the kind is looked up before the axes
    // and columns are examined.
    EXPECT_THROW(Artistobj::create("nokind", {}), KeyError);
}

TEST(ElementCatalogue, FactoriesPassTheirOwnArguments)
{
    ChartFixture f;
    // the stack's layers take the y names; the named curve keeps its name
    auto stack = std::dynamic_pointer_cast<Dataelement>(
        Artistobj::createstack({{"x", {0, 1}}, {"y", {1, 2}}, {"y", {2, 1}}}, f.ax(), {"low", "high"}, "layers"));
    // The factories return the general element pointer, while the options and long names are read
    // through Dataelement. The cast gives null for any other type, which must stop the test before
    // the pointer is used.
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->longnames(), (QStringList{"low", "high"}));
    EXPECT_EQ(stack->name(), "layers");
    // the histogram's orientation and the bars' layout options reach the element
    auto hist = std::dynamic_pointer_cast<Dataelement>(
        Artistobj::createhistpatch({{"y", ramp(100)}}, f.ax(), {"y"}, {""}, "horizontal", "h"));
    EXPECT_EQ(hist->options().value("orientation").toString(), "horizontal");
    // The orientation is kept in two places, the options and the plot record, and both must agree
    // with the argument.
    EXPECT_EQ(hist->plotparm().value("orientation").toString(), "horizontal");
    auto bars = std::dynamic_pointer_cast<Dataelement>(Artistobj::createbarpatch(
        {{"x", {0, 1, 2}}, {"y", {1, 2, 3}}, {"y", {3, 2, 1}}}, f.ax(), {"day"}, {"a", "b"}, "bars", true));
    // The last argument of the call, true, arrives as the "stacked" option.
    EXPECT_TRUE(bars->options().value("stacked").toBool());
    EXPECT_EQ(bars->options().value("ynames").toStringList(), (QStringList{"a", "b"}));
    // The long names are the x name followed by the y names, in column order; the y names are held
    // a second time in the options.
    EXPECT_EQ(bars->longnames(), (QStringList{"day", "a", "b"}));
    auto stem = std::dynamic_pointer_cast<Dataelement>(
        Artistobj::createstem({{"x", {0, 1}}, {"y", {1, 2}}}, f.ax(), {"x", "y"}, {"", ""}, "C2--"));
    EXPECT_EQ(stem->options().value("linefmt").toString(), "C2--");
}
