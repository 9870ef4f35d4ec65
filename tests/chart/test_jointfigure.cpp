// The joint figure, the pair figure's twin: its identity, the pair dialog's settings read into one
// x and one y column, what it refuses, its figure file, and its place outside the chart-kind
// tables.
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/chartkinds.h"
#include "chartdoc/statstore.h"
#include "h5/pytables.h"
#include "plot/axis.h"
#include "plot/legend.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// Keys A, B, C, D named "Time", "", "Current", "state": numbers, numbers, numbers, texts.
Sheetgrid sheet(int rows = 60)
{
    // The values are worked out from the row number alone, so two calls with the same row count
    // give equal sheets. Row 1 gives time 1 + 37 / 10 = 4.7, b 13 / 3 and current 100 - 20 + 2 / 4
    // = 80.5.
    std::vector<double> time, b, current;
    QStringList state;
    for (int i = 0; i < rows; ++i) {
        // 37 and 101 share no factor, so the times are all different for up to 101 rows, and they
        // stay between 1 and 11.
        time.push_back(1 + (i * 37 % 101) / 10.0);
        b.push_back((i * 13 % 29) / 3.0);
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        state << (i % 2 == 0 ? "open" : "blocked");
    }
    Frame f(
        {Column::fromDoubles(time), Column::fromDoubles(b), Column::fromDoubles(current), Column::fromStrings(state)},
        QVariantList{"A", "B", "C", "D"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"A", "B", "C", "D"});
    // B's name is empty, so the cases below expect its key "B" as the label, where A and C show as
    // "Time" and "Current".
    s.setNames(QVariantList{"Time", "", "Current", "state"});
    return s;
}

// What the pair dialog gives, untouched but for `changes`.
Dict settings(std::initializer_list<std::pair<QString, QVariant>> changes = {})
{
    // A null QVariant stands for a field in which nothing was chosen.
    Dict d{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariant()},  {"hue", QVariant()},
           {"palette", "tab10"},   {"kind", "scatter"},    {"diag_kind", "auto"}, {"height", 2.5},
           {"aspect", 1.0},        {"corner", false},      {"dropna", false}};
    // A change replaces the value of a key already there and adds one that is not, such as ratio
    // or bins, so a case can also give settings the dialog does not.
    for (const auto &[k, v] : changes)
        d.insert(k, v);
    return d;
}

}  // namespace

TEST(JointFigure, IsThePairFiguresTwinThatNoChartKindLeadsTo)
{
    StatFigure f("SNS_JOINT");
    // Comparing the key list as a whole pins the order of the tag's keys as well as their names.
    EXPECT_EQ(f.tag.keys(), (QStringList{"widgettype", "figtype", "fitenabled", "figlabel"}));
    EXPECT_EQ(f.tag.value("figtype").toString(), "SNS_JOINT");
    EXPECT_EQ(f.tag.value("figlabel").toString(), "jointplot");
    EXPECT_FALSE(f.tag.value("fitenabled").toBool());
    // The defaults are compared with the pair figure's rather than written out here, so a change
    // to one kind alone fails.
    EXPECT_TRUE(pyEqual(statDefaultSettings("SNS_JOINT").toVariant(), statDefaultSettings("SNS_PAIR").toVariant()));
    for (const KindClass &k : figattrsnew())
        EXPECT_NE(k.figtype, "SNS_JOINT");
    for (const PoolRow &row : fig2Dpool())
        EXPECT_NE(row.figtype, "SNS_JOINT");
    for (const auto &[set, kinds] : gallerysettype())
        EXPECT_FALSE(kinds.contains("SNS_JOINT")) << set.toStdString();
    EXPECT_FALSE(isStatFigureKind("SNS_JOINT"));
}

// Each case names the x and y columns that the pair settings must come down to, read back from the
// joint panel's axis labels. An axis left open is filled with the first numeric column not yet
// taken: x "Time" leaves y to "B", as does choosing nothing at all.
TEST(JointFigure, DrawsOneColumnOverAnotherFromThePairSettings)
{
    struct Case {
        const char *what;
        Dict settings;
        QString x, y;
    };
    const std::vector<Case> cases = {
        {"x and y chosen", settings({{"x_vars", "Current"}, {"y_vars", "Time"}}), "Current", "Time"},
        {"one-label lists", settings({{"x_vars", QVariantList{"B"}}, {"y_vars", QVariantList{"Current"}}}), "B",
         "Current"},
        {"two vars", settings({{"vars", QVariantList{"Current", "B"}}}), "Current", "B"},
        {"x alone takes the first other numeric column", settings({{"x_vars", "Time"}}), "Time", "B"},
        {"nothing chosen: the first two numeric columns", settings(), "Time", "B"},
        {"hue is no candidate", settings({{"hue", "state"}}), "Time", "B"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StatFigure f("SNS_JOINT");
        f.draw(sheet(), c.settings);
        const std::vector<plot::Axes *> axes = f.figure()->axes();
        // The order is relied on below: the joint panel first, then the marginal that shares its x
        // axis, then the one that shares its y axis.
        ASSERT_EQ(axes.size(), 3u);
        EXPECT_EQ(axes[0]->xlabel(), c.x);
        EXPECT_EQ(axes[0]->ylabel(), c.y);
        // the marginals share the joint panel's data axes and show no labels
        EXPECT_EQ(axes[1]->xlim(), axes[0]->xlim());
        EXPECT_EQ(axes[2]->ylim(), axes[0]->ylim());
        EXPECT_FALSE(axes[1]->xaxis().label().visible());
        EXPECT_FALSE(axes[2]->yaxis().label().visible());
        // the square figure of the dialog's height
        EXPECT_DOUBLE_EQ(f.figure()->sizeInches().width(), f.figure()->sizeInches().height());
        // The figure keeps the settings as they were given, not the columns it settled on: with x
        // alone chosen, y_vars is still null in the record.
        EXPECT_TRUE(pyEqual(f.settings().parm.value("initdrawparm"), c.settings.toVariant()));
    }

    // with hue the legend is the joint panel's, titled by the column
    StatFigure hued("SNS_JOINT");
    hued.draw(sheet(), settings({{"hue", "state"}, {"kind", "kde"}}));
    const plot::Legend *leg = hued.figure()->axes()[0]->getLegend();
    // Asserted because the title is read through this pointer on the next line.
    ASSERT_TRUE(leg);
    EXPECT_EQ(leg->title(), "state");
}

// A refused draw must throw and leave nothing behind: the figure stays undrawn and no figure
// number is taken up. Each row changes the default settings just enough to be refused for its own
// reason.
TEST(JointFigure, RefusesWhatItCannotDrawAndKeepsNothing)
{
    struct Case {
        const char *what;
        Dict settings;
    };
    const std::vector<Case> cases = {
        {"two x columns", settings({{"x_vars", QVariantList{"Time", "B"}}})},
        {"three vars", settings({{"vars", QVariantList{"Time", "B", "Current"}}})},
        {"a text column", settings({{"x_vars", "state"}, {"y_vars", "Time"}})},
        {"no such column", settings({{"x_vars", "Depth"}})},
        {"hue with a regression", settings({{"hue", "state"}, {"kind", "reg"}})},
        {"an unknown kind", settings({{"kind", "hex"}})},
        {"a key of no joint setting", settings({{"joint_kws", Dict{}.toVariant()}})},
        {"a ratio that is no whole number", settings({{"ratio", 2.5}})},
        {"a ratio of none", settings({{"ratio", 0}})},
        {"a negative space", settings({{"space", -0.1}})},
        {"limits of one number", settings({{"xlim", QVariantList{1.0}}})},
        {"limits beyond the numbers", settings({{"ylim", QVariantList{2, qInf()}}})},
        {"bins with a scatter", settings({{"bins", 20}})},
        {"an unknown bin rule", settings({{"kind", "hist"}, {"bins", "many"}})},
        {"three bin counts", settings({{"kind", "hist"}, {"bins", QVariantList{5, 6, 7}}})},
    };
    // Counted once before the loop, so a number left over from one case also shows in the cases
    // after it.
    const int before = int(plot::figureNumbers().size());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        StatFigure f("SNS_JOINT");
        // The macro also accepts types derived from Error, so a case does not pin which kind of
        // error is thrown.
        EXPECT_THROW(f.draw(sheet(), c.settings), Error);
        EXPECT_FALSE(f.drawn());
        EXPECT_EQ(int(plot::figureNumbers().size()), before);
    }
    // one numeric column is no pair
    Frame one({Column::fromDoubles(std::vector<double>{1, 2, 3})}, QVariantList{"A"});
    // Default settings need two numeric columns to fill x and y, and this sheet has one, so here
    // the error's type is checked as well.
    Sheetgrid lone{SheetData(std::move(one))};
    lone.setColumns({"A"});
    StatFigure f("SNS_JOINT");
    EXPECT_THROW(f.draw(lone, settings()), ValueError);
}

TEST(JointFigure, AFigureFileDrawsItAgainWithoutTheDialog)
{
    // Declared first and so destroyed last, after the file opened for reading below, when the
    // directory and the figure file in it are removed.
    QTemporaryDir dir;
    const QString path = dir.filePath("joint.tvnfig");
    StatFigure f("SNS_JOINT");
    const Dict s = settings({{"x_vars", "Current"}, {"y_vars", "Time"}, {"hue", "state"}, {"kind", "hist"}});
    f.draw(sheet(), s);
    {
        // The inner block ends the writing handle's life before the same path is opened for
        // reading.
        h5::File file = h5::createPyTablesFile(path);
        // The group is opened again by this name further down, so the two must agree.
        f.writeGroup(h5::createPyGroup(file.root(), "jointplot1"), Dict{{"itemname", "jointplot1"}});
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    const std::unique_ptr<StatFigure> back = StatFigure::read(file.root().openGroup("jointplot1"));
    EXPECT_EQ(back->figtype(), "SNS_JOINT");
    // The settings come back whole, hue and kind included, which is what lets the figure be drawn
    // with no dialog asked.
    EXPECT_TRUE(pyEqual(back->settings().parm.value("initdrawparm"), s.toVariant()));
    const std::vector<plot::Axes *> a = f.figure()->axes(), b = back->figure()->axes();
    // The loop indexes b by the positions of a, so b must have its three axes before it starts.
    ASSERT_EQ(b.size(), 3u);
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(b[i]->xlim(), a[i]->xlim());
        EXPECT_EQ(b[i]->ylim(), a[i]->ylim());
        // Equal numbers of children show that as many artists were drawn again; their looks are
        // not compared.
        EXPECT_EQ(b[i]->children().size(), a[i]->children().size());
    }
}
