// The statistical layer's rules that need no reference run: grouping levels and their labels,
// palettes, the caps that refuse unbounded figures before drawing, and that a refused figure
// call leaves no figure registered.
#include <algorithm>
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "plot/collections.h"
#include "plot/patches.h"
#include "plot/statplot.h"

using namespace tvn::plot;
using namespace tvn::plot::stat;

namespace {

// Builds a table whose three columns have equal length. The codes and the names cycle with the
// same period, so row i holds code i % distinct and the matching "g" text: rampTable(400, 80)
// gives 80 levels of 5 rows each in either column. distinct must not be zero, as it is the
// divisor.
StatTable rampTable(int rows, int distinct)
{
    StatTable t;
    std::vector<double> v, code;
    QStringList names;
    for (int i = 0; i < rows; ++i) {
        v.push_back(std::sin(i * 0.37) * 10 + i * 0.01);
        code.push_back(double(i % distinct));
        names << QStringLiteral("g%1").arg(i % distinct);
    }
    t.addNumbers("v", v);
    t.addNumbers("code", code, true);
    t.addTexts("name", names);
    return t;
}

TEST(StatLevels, NumbersSortTextsKeepTheirOrderMissingValuesAreNoLevel)
{
    StatColumn num;
    num.name = "n";
    num.numbers = {2.5, NAN, 1, 2.5, 10};
    // Numeric levels are sorted by value, not as text, so 10 comes after 2.5. The codes index that
    // sorted list: 2.5 becomes 1, NaN becomes -1, 1 becomes 0 and 10 becomes 2, while the repeated
    // 2.5 adds no label.
    const Levels a = categoricalLevels(num);
    EXPECT_EQ(a.labels, (QStringList{"1.0", "2.5", "10.0"}));
    EXPECT_EQ(a.codes, (std::vector<int>{1, -1, 0, 1, 2}));

    StatColumn ints = num;
    // The integral flag changes only how the labels are written: 3 is shown as "3", where a
    // measured column would show "3.0".
    ints.integral = true;
    ints.numbers = {3, 1, 3};
    EXPECT_EQ(categoricalLevels(ints).labels, (QStringList{"1", "3"}));

    StatColumn text;
    text.name = "t";
    text.numeric = false;
    // An empty text plays the part NaN has among numbers and gets code -1. The others keep the
    // order of first appearance, so "b" stays ahead of "a".
    text.texts = {"b", "", "a", "b"};
    const Levels c = categoricalLevels(text);
    EXPECT_EQ(c.labels, (QStringList{"b", "a"}));
    EXPECT_EQ(c.codes, (std::vector<int>{0, -1, 1, 0}));

    try {
        // Three levels against a cap of two. The message is built from the role passed in and the
        // column's own name, so both have to reach the error text.
        categoricalLevels(num, 2, "hue variable");
        FAIL() << "no cap";
    } catch (const tvn::ValueError &e) {
        EXPECT_TRUE(e.message().contains("hue variable 'n' has more than 2 levels")) << e.message().toStdString();
    }
}

TEST(StatPalettes, QualitativeMapsRepeatAndDesaturate)
{
    // Two more colours than the map has, so that the wrap shows: index 10 must give index 0 again.
    const std::vector<Rgba> tab = colorPalette("tab10", 12);
    ASSERT_EQ(tab.size(), 12u);
    EXPECT_EQ(toHex(tab[0]), "#1f77b4");
    EXPECT_EQ(toHex(tab[1]), "#ff7f0e");
    EXPECT_EQ(tab[10], tab[0]);
    const std::vector<Rgba> set1 = colorPalette("Set1", 10);
    EXPECT_EQ(toHex(set1[0]), "#e41a1c");
    EXPECT_EQ(set1[9], set1[0]);  // nine colours
    EXPECT_EQ(toHex(colorPalette("", 1)[0]), "#1f77b4");
    // the violins' saturation of 0.75
    EXPECT_EQ(toHex(desaturate(tab[0], 0.75)), "#3274a1");
    // Only the saturation in hue, lightness and saturation is scaled. For #ff7f0e the channels are
    // 255, 127 and 14 with the middle at 134.5; shrinking their distances from it to 0.75 gives
    // about 225, 129 and 44, which is #e1812c.
    EXPECT_EQ(toHex(desaturate(tab[1], 0.75)), "#e1812c");
    // A continuous map has no list of separate colours to take from, so it is refused rather than
    // sampled.
    EXPECT_THROW(colorPalette("viridis", 3), tvn::ValueError);
    EXPECT_EQ(paletteNames().size(), 12);
}

TEST(StatDensity, RefusesDataWithoutSpread)
{
    // One point and three equal points both have no variance to derive a bandwidth from.
    const std::vector<double> one = {4.0}, flat = {2, 2, 2};
    EXPECT_THROW(kdeCurve(one), tvn::ValueError);
    EXPECT_THROW(kdeCurve(flat), tvn::ValueError);
    KdeOptions bad;
    // The method is a text holding either a rule name or a number, such as "0.25" in the oracle
    // tests; this one is neither.
    bad.bwMethod = "wide";
    const std::vector<double> v = {1, 2, 4};
    EXPECT_THROW(kdeCurve(v, bad), tvn::ValueError);
}

// Every refused call: the message names what is wrong, and no figure stays registered.
TEST(StatCaps, RefusedFiguresLeaveNothingBehind)
{
    // 80 levels lie above both the hue cap of 50 and the facet cap of 64, so one table serves both
    // refusals.
    const StatTable many = rampTable(400, 80);
    struct Refusal {
        const char *what;
        std::function<void()> call;
        const char *message;
    };
    const std::vector<Refusal> refusals = {
        {"hue levels",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.hue = "code";
             displot(many, o);
         },
         "more than 50 levels"},
        {"facets",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.col = "code";
             displot(many, o);
         },
         "more than 64 levels"},
        {"canvas",
         [&] {
             DisplotOptions o;
             o.x = "v";
             // Inches: at 100 dots per inch this would be 20000 pixels a side, past the limit of
             // 16384.
             o.height = 200;
             displot(many, o);
         },
         "more than 16384 a side"},
        {"legend widening past the canvas",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.hue = "name";
             // Chosen to fit by itself: at 100 dots per inch it is 16380 pixels, 4 short of the
             // limit, so only the room added for the legend can push the width over.
             o.height = 163.8;
             // 50 levels sit exactly on the hue cap and pass it, which leaves the canvas check to
             // refuse the figure.
             displot(rampTable(100, 50), o);
         },
         "more than 16384 a side"},
        {"text data",
         [&] {
             DisplotOptions o;
             o.x = "name";
             displot(many, o);
         },
         "holds no numbers"},
        {"empirical distribution of two variables",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.y = "code";
             o.kind = "ecdf";
             displot(many, o);
         },
         "Bivariate ECDF"},
        {"cumulative density of two variables beyond its bound",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.y = "code";
             o.kind = "kde";
             o.kdeOptions.cumulative = true;
             // A 2000 by 2000 grid over 400 rows would need 1.6 billion pairs of grid point and
             // kernel.
             o.kdeOptions.gridsize = 2000;
             displot(many, o);
         },
         "is too long to compute"},
        {"histogram of numbers against texts",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.y = "name";
             displot(many, o);
         },
         "holds no numbers"},
        {"unknown kind",
         [&] {
             DisplotOptions o;
             o.x = "v";
             o.kind = "box";
             displot(many, o);
         },
         "`kind` must be one of"},
        {"bins",
         [&] {
             DisplotOptions o;
             o.x = "v";
             // The rule is emptied so that the count of zero is what the call has to judge.
             o.binsRule.clear();
             o.bins = 0;
             displot(many, o);
         },
         "number of bins"},
    };
    // Taken once before the loop, so a figure left behind by one entry also fails the comparison
    // for the entries after it.
    const std::vector<int> before = figureNumbers();
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        try {
            r.call();
            // ADD_FAILURE records the failure and goes on, so the remaining entries are still
            // tried; FAIL would leave the test here.
            ADD_FAILURE() << "accepted";
        } catch (const tvn::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(r.message))) << e.message().toStdString();
        }
        EXPECT_EQ(figureNumbers(), before);
    }
    // Kept out of the list because the type matters here: a missing column must be a KeyError,
    // while the loop accepts whatever derives from Error.
    DisplotOptions o;
    o.x = "missing";
    EXPECT_THROW(displot(many, o), tvn::KeyError);
    EXPECT_EQ(figureNumbers(), before);
}

TEST(StatTableRules, ColumnsMustAgree)
{
    StatTable t;
    // The first column fixes the row count at two. The next call breaks that count; the one after
    // it has the right count but reuses a name, which is refused even though the new column holds
    // texts.
    t.addNumbers("a", {1, 2});
    EXPECT_THROW(t.addNumbers("b", {1}), tvn::ValueError);
    EXPECT_THROW(t.addTexts("a", {"x", "y"}), tvn::ValueError);
    EXPECT_THROW(t.column("c"), tvn::KeyError);
}

}  // namespace

TEST(StatCaps, ViolinAndPairRefusalsNameTheProblem)
{
    const StatTable many = rampTable(400, 80);
    struct Refusal {
        const char *what;
        std::function<void()> call;
        const char *message;
    };
    const std::vector<Refusal> refusals = {
        {"a violin per distinct value",
         [&] {
             FigurePtr f = figure();
             ViolinplotOptions o;
             o.x = "v";
             // The code column has only 80 values, so it is the distinct values of v that exceed
             // the cap of 200.
             o.y = "code";
             violinplot(*f->addSubplot(1, 1, 1), many, o);
         },
         "more than 200 levels"},
        {"groups times levels",
         [&] {
             FigurePtr f = figure();
             ViolinplotOptions o;
             o.x = "name";
             o.y = "v";
             o.hue = "code";
             // 20 names times 20 codes would be 400 violins, although neither count passes the cap
             // on levels.
             violinplot(*f->addSubplot(1, 1, 1), rampTable(400, 20), o);
         },
         "more than 200 violins"},
        {"split of three levels",
         [&] {
             FigurePtr f = figure();
             ViolinplotOptions o;
             o.x = "name";
             o.y = "v";
             o.hue = "code";
             o.split = true;
             // Three codes, one more than the two halves a split violin has room for.
             violinplot(*f->addSubplot(1, 1, 1), rampTable(30, 3), o);
         },
         "exactly two hue levels"},
        {"no numbers",
         [&] {
             FigurePtr f = figure();
             ViolinplotOptions o;
             o.x = "name";
             o.y = "name";
             violinplot(*f->addSubplot(1, 1, 1), many, o);
         },
         "appears to be numeric"},
        {"inner mark",
         [&] {
             FigurePtr f = figure();
             ViolinplotOptions o;
             o.y = "v";
             o.inner = "whisker";
             violinplot(*f->addSubplot(1, 1, 1), many, o);
         },
         "Inner style 'whisker' not recognized"},
        {"pair variables",
         [&] {
             StatTable wide;
             // Thirteen numeric columns, one more than a side may hold. No variables are named in
             // the call, so the numeric columns themselves become the grid.
             for (int k = 0; k < 13; ++k)
                 wide.addNumbers(QStringLiteral("c%1").arg(k), {1, 2, 3});
             pairplot(wide, {});
         },
         "more than 12 a side"},
        {"pair of texts",
         [&] {
             PairplotOptions o;
             o.vars = {"v", "name"};
             pairplot(many, o);
         },
         "holds no numbers"},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.what);
        // Taken afresh for each entry, because it tells which figures this entry opened and the
        // clean-up below has to close.
        const std::vector<int> before = figureNumbers();
        try {
            r.call();
            ADD_FAILURE() << "accepted";
        } catch (const tvn::Error &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(r.message))) << e.message().toStdString();
        }
        // the violin calls made their own figure, which the caller closes; the pair calls none
        for (int num : figureNumbers())
            if (std::find(before.begin(), before.end(), num) == before.end())
                closeFigure(num);
    }
}

TEST(StatPair, OneVariableIsAGridOfOne)
{
    PairplotOptions o;
    o.vars = {"v"};
    StatGrid g = pairplot(rampTable(50, 3), o);
    ASSERT_EQ(g.axes.size(), 1u);
    // the cell and its diagonal twin
    EXPECT_EQ(g.figure->axes().size(), 2u);
    // One cell of the default height, with no width added since there is no hue and so no outside
    // legend.
    EXPECT_EQ(g.figure->sizeInches(), QSizeF(2.5, 2.5));
    closeFigure(g.figure->number());
}

// The band comes from seeded resamples: the same seed draws it again, another seed moves it.
TEST(StatRegression, SeededBandAndMissingPairs)
{
    std::vector<double> x, y;
    for (int i = 0; i < 60; ++i) {
        x.push_back(i);
        y.push_back(0.5 * i + std::sin(i * 1.7) * 4);
    }
    // The gaps lie in different rows, so dropping incomplete pairs removes two of the 60 points
    // and leaves 58.
    x[3] = NAN;
    y[7] = NAN;
    // Draws one regression and returns the heights of the band's outline with the number of
    // scattered points. The band is found among the polygon children and the points among the path
    // collections; both are copied out before the figure is closed.
    auto band = [&](unsigned seed) {
        FigurePtr f = figure();
        Axes *ax = f->addSubplot(1, 1, 1);
        RegplotOptions o;
        o.seed = seed;
        regplot(*ax, x, y, o);
        std::vector<double> v;
        for (const ArtistPtr &a : ax->children())
            if (auto pc = std::dynamic_pointer_cast<PolyCollection>(a))
                for (const auto &poly : pc->paths())
                    for (const QPointF &p : poly)
                        v.push_back(p.y());
        std::size_t points = 0;
        for (const auto &c : ax->collections())
            if (auto pc = std::dynamic_pointer_cast<PathCollection>(c))
                points += pc->offsets().size();
        closeFigure(f->number());
        return std::make_pair(v, points);
    };
    const auto [a, na] = band(1);
    const auto [b, nb] = band(1);
    const auto [c, nc] = band(2);
    EXPECT_FALSE(a.empty());
    // Compared without tolerance: equal seeds must lead to identical resamples, not merely similar
    // ones.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(na, 58u);
    // Here the figure belongs to the test, not to the refused call, so it is closed by hand after
    // the throw.
    FigurePtr f = figure();
    EXPECT_THROW(regplot(*f->addSubplot(1, 1, 1), x, std::vector<double>{1, 2}), tvn::ValueError);
    closeFigure(f->number());
}
