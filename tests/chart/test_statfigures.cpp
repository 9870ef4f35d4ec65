// The statistical figures drawn from a sheet with their stored settings: the dialogs' untouched
// results draw at once, stored settings are read strictly (unknown keys, wrong types and labels
// of no column refused before anything is drawn), one ticked variable is a list of one, and the
// regression pairs a single X with every Y without changing the caller's list.
#include <algorithm>

#include <QCoreApplication>
#include <QTranslator>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/statfigures.h"
#include "chartdoc/statstore.h"
#include "plot/collections.h"
#include "plot/lines.h"
#include "plot/patches.h"

using namespace tvn;
using namespace tvn::chartdoc;
using namespace tvn::plot;

namespace {

// Columns keyed by their labels, as the figures relabel their copy: numbers, integer codes and
// texts.
Sheetgrid sheet()
{
    // Each column follows from the row number i, so the tests can work out its values. Time is 1 +
    // (i * 37 % 101) / 10: row 0 gives 1.0, row 1 gives 4.7, and the values stay between 1.0 and
    // 11.0.
    std::vector<double> time, current;
    std::vector<int64_t> code;
    QStringList state;
    for (int i = 0; i < 120; ++i) {
        time.push_back(1 + (i * 37 % 101) / 10.0);
        // Three levels 20 apart, each raised by at most 16 / 4 = 4.0, so they don't overlap: row 1
        // gives 100 - 20 + (53 % 17) / 4 = 80.5. The state text below is chosen by the same i % 3,
        // so each state goes with one level.
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        code.push_back(i % 2);
        state << (i % 3 == 0 ? "open" : i % 3 == 1 ? "blocked" : "partial");
    }
    // The cells of the QVariantList label the columns in the order they are given; the two lists
    // must keep the same length and order.
    Frame f(
        {Column::fromDoubles(time), Column::fromDoubles(current), Column::fromInt64(code), Column::fromStrings(state)},
        QVariantList{"Time", "Current", "code", "state"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"Time", "Current", "code", "state"});
    return s;
}

// Counts by dynamic cast, so an artist of a class derived from T counts as a T too. Other kinds of
// artist among the children are passed over.
template <typename T> int countOf(const Axes &ax)
{
    int n = 0;
    for (const ArtistPtr &a : ax.children())
        if (std::dynamic_pointer_cast<T>(a))
            ++n;
    return n;
}

TEST(StatFigures, TableTypesFollowTheColumns)
{
    // The order of names() is the order of the columns, and later tests rely on it where they name
    // the first column.
    const stat::StatTable t = statTableOf(sheet());
    EXPECT_EQ(t.names(), (QStringList{"Time", "Current", "code", "state"}));
    EXPECT_TRUE(t.column("Time").numeric);
    // The integer codes stay apart from the doubles: a column can be integral as well as numeric.
    EXPECT_TRUE(t.column("code").integral);
    EXPECT_FALSE(t.column("state").numeric);
    // Row 1 has i % 3 == 1, which sheet() writes as "blocked"; so the table keeps the texts
    // themselves, in row order, for a column that is not numeric.
    EXPECT_EQ(t.column("state").texts.value(1), "blocked");
}

TEST(StatFigures, UntouchedDialogResultsDraw)
{
    const Sheetgrid s = sheet();
    // the distribution dialog's OK on its defaults
    Dict dis{{"x", "Time"},    {"y", QVariant()}, {"hue", QVariant()},    {"row", QVariant()},  {"col", QVariant()},
             {"kind", "hist"}, {"rug", false},    {"color", "#1f77b4ff"}, {"palette", "tab10"}, {"log_scale", false},
             {"bins", 100},    {"stat", "count"}, {"kde", false}};
    // The norm is a Dict inside a Dict, so each level is wrapped with QVariant::fromValue. Its
    // vmax of 0 lies below its vmin of 1, and with hue at None the figure must still draw.
    const Dict norm{{"normtype", "Normalize"}, {"value", QVariant::fromValue(Dict{{"vmax", 0}, {"vmin", 1}})}};
    dis.insert("hue_norm", QVariant::fromValue(norm));
    stat::StatGrid g = drawDistributionFigure(s, dis);
    ASSERT_EQ(g.figure->axes().size(), 1u);
    // One bar for each of the 100 bins, as no hue splits them. The count is exact, so a Rectangle
    // added to the axes' children for some other purpose would break it.
    EXPECT_EQ(countOf<Rectangle>(*g.axes[0]), 100);
    EXPECT_EQ(g.figure->sizeInches(), QSizeF(5, 5));
    // Figures are registered by number until they are closed. Each drawn figure is closed here so
    // that the registry does not fill up across the tests, several of which compare
    // figureNumbers() before and after.
    closeFigure(g.figure->number());

    // the pair dialog's: every numeric column, and one ticked variable as a list of one
    Dict pair{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariant()},  {"hue", QVariant()},
              {"palette", "tab10"},   {"kind", "scatter"},    {"diag_kind", "auto"}, {"height", 2.5},
              {"aspect", 1.0},        {"corner", false},      {"dropna", false}};
    // With x_vars, y_vars and vars at None the variables are the numeric columns Time, Current and
    // code; state is left out as text.
    g = drawPairFigure(s, pair);
    // Three variables make 3 x 3 = 9 panels, and each of the three diagonal panels has a twin axes
    // for its own distribution.
    EXPECT_EQ(g.figure->axes().size(), 9u + 3u);
    // Three panels of height 2.5 give 7.5, and the width is the same because the aspect is 1.0.
    EXPECT_EQ(g.figure->sizeInches(), QSizeF(7.5, 7.5));
    closeFigure(g.figure->number());
    // A plain string in place of a list. It must be read as one label and not as four characters,
    // and gives a 1 x 1 grid.
    pair.insert("vars", "Time");
    g = drawPairFigure(s, pair);
    // This counts the grid's own axes, which leave out the diagonal twins; figure->axes() above
    // counts those as well.
    EXPECT_EQ(g.axes.size(), 1u);
    closeFigure(g.figure->number());

    // the violin dialog's, with y and hue left at None: one violin of the first column
    const Dict violin{{"x", "Time"},          {"y", QVariant()},    {"hue", QVariant()}, {"bw", "scott"},
                      {"cut", 2.0},           {"scale", "area"},    {"scale_hue", true}, {"gridsize", 100},
                      {"width", 0.8},         {"inner", "box"},     {"split", false},    {"dodge", true},
                      {"color", "#1f77b4ff"}, {"palette", "tab10"}, {"saturation", 0.75}};
    // The violin draws into an axes that the caller supplies, while the distribution and pair
    // figures make their own figure. The caller therefore opens and closes this one.
    FigurePtr f = figure();
    Axes *ax = f->addSubplot(1, 1, 1);
    drawViolinFigure(*ax, s, violin);
    // The violin's body is a PolyCollection, so one of them means one violin although the sheet
    // has three numeric columns.
    EXPECT_EQ(countOf<PolyCollection>(*ax), 1);
    EXPECT_EQ(ax->xlabel(), "Time");
    closeFigure(f->number());
}

TEST(StatFigures, StoredSettingsAreReadStrictly)
{
    const Sheetgrid s = sheet();
    struct Bad {
        const char *what;
        Dict settings;
        int figure;  // 0 pair, 1 distribution, 2 violin
        // A fragment that the error's message must contain, not the whole text, so the rest of the
        // wording, such as the bounds, can change without touching this table.
        const char *message;
    };
    // The rows give only the keys they need, so a missing setting is no error in itself, and the
    // fragment shows that it was the bad key that caused the refusal. A new row should likewise
    // hold one fault, or the order of the checks decides which message comes.
    const std::vector<Bad> bads = {
        {"unknown key", Dict{{"x", "Time"}, {"markers", "o"}}, 1, "'markers' is no setting of the distribution figure"},
        {"no such column", Dict{{"x", "Voltage"}}, 1, "no column 'Voltage'"},
        {"label of another type", Dict{{"x", 3}}, 1, "x must be a column label"},
        {"bins beyond the bound", Dict{{"x", "Time"}, {"bins", 1000000}}, 1, "bins must be between"},
        {"two hue columns", Dict{{"hue", QVariantList{"code", "state"}}}, 0, "hue takes one column"},
        {"height beyond the bound", Dict{{"height", 1e9}}, 0, "height must be between"},
        {"pickled norm", Dict{{"x", "Time"}, {"hue_norm", "cnorm\nNormalize"}}, 1, "norm description"},
        {"grid too fine", Dict{{"x", "state"}, {"y", "Time"}, {"gridsize", 100000}}, 2, "gridsize must be between"},
        {"cut not finite", Dict{{"x", "state"}, {"y", "Time"}, {"cut", INFINITY}}, 2, "cut must be between"},
    };
    // Taken once before the loop: after every row the open figures must be these again, so one row
    // that leaves a figure behind also fails the rows after it.
    const std::vector<int> before = figureNumbers();
    for (const Bad &b : bads) {
        SCOPED_TRACE(b.what);
        try {
            if (b.figure == 0) {
                drawPairFigure(s, b.settings);
            } else if (b.figure == 1) {
                drawDistributionFigure(s, b.settings);
            } else {
                FigurePtr f = figure();
                // The violin's figure exists before the settings are read, so it must be closed
                // even when the draw throws. The destructor runs while the exception unwinds,
                // ahead of the catch body and the count below; f is declared earlier and so still
                // holds the figure at that point.
                struct Closer {
                    int n;
                    ~Closer() { closeFigure(n); }
                } closer{f->number()};
                drawViolinFigure(*f->addSubplot(1, 1, 1), s, b.settings);
            }
            // Reached when nothing was thrown, that is, when the bad settings were accepted.
            ADD_FAILURE() << "accepted";
        } catch (const Error &e) {
            // Caught as the base class Error, so the table fixes what the message says and leaves
            // the exact error type open.
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(b.message))) << e.message().toStdString();
        }
        EXPECT_EQ(figureNumbers(), before);
    }
}

TEST(StatFigures, RegressionPairsEveryYWithAnX)
{
    const Sheetgrid s = sheet();
    // Wraps one column of the sheet with a header of four cells: name, an empty second cell, unit
    // and type. The name and the unit come back in the axis labels below.
    auto col = [&](int i, const QString &name, const QString &unit) {
        return TvnSeriers(s.data().column(i), QVariantList{name, "", unit, "float64"});
    };
    const std::vector<TvnSeriers> oneX = {col(0, "Time", "ms")};
    // Time appears here as well as in oneX, so its pair sets a column against itself; that is
    // allowed and gets a line like the others.
    const std::vector<TvnSeriers> threeY = {col(1, "Current", "pA"), col(2, "code", ""), col(0, "Time", "ms")};
    FigurePtr f = figure();
    Axes *ax = f->addSubplot(1, 1, 1);
    drawRegressionFigure(*ax, oneX, threeY, 4);
    // The single X is repeated to match the three Y columns, and that must happen on a copy: a
    // list passed in with one entry still has one afterwards.
    EXPECT_EQ(oneX.size(), 1u);  // the caller's list
    ASSERT_EQ(ax->lines().size(), 3u);
    // Each pair takes the next colour of the default cycle, in the order of the Y columns; the
    // three checks would fail if the pairs were drawn in another order or shared a colour.
    EXPECT_EQ(toHex(toRgba(ax->lines()[0]->color())), "#1f77b4");
    EXPECT_EQ(toHex(toRgba(ax->lines()[1]->color())), "#ff7f0e");
    EXPECT_EQ(toHex(toRgba(ax->lines()[2]->color())), "#2ca02c");
    QStringList labels;
    // Collections without a label are passed over, so this gathers just the ones that name a Y
    // column.
    for (const auto &c : ax->collections())
        if (!c->label().isEmpty())
            labels << c->label();
    EXPECT_EQ(labels, (QStringList{"Current", "code", "Time"}));
    // A label is the name, a slash and the unit. The X is the same for all pairs; the y label is
    // that of the last pair, whose Y is Time in ms, and not that of Current, which comes first.
    EXPECT_EQ(ax->xlabel(), "Time/ms");
    EXPECT_EQ(ax->ylabel(), "Time/ms");
    closeFigure(f->number());

    f = figure();
    ax = f->addSubplot(1, 1, 1);
    drawRegressionFigure(*ax, threeY, oneX);
    // The repetition works one way only: three X against one Y give a single line, drawn from the
    // first X, Current. The lines are therefore as many as the Y columns in both calls.
    EXPECT_EQ(ax->lines().size(), 1u);
    EXPECT_EQ(ax->xlabel(), "Current/pA");
    // An empty X list is refused just as an empty Y list is below; with either one empty there is
    // no pair to draw.
    EXPECT_THROW(drawRegressionFigure(*ax, {}, oneX), ValueError);
    try {
        drawRegressionFigure(*ax, oneX, {});
    } catch (const ValueError &e) {
        EXPECT_EQ(e.message(), "one X and Y must be selected at least!");
    }
    closeFigure(f->number());
}

// The table reads a date-time column as NaN numbers, so a figure that draws one is refused by the
// column's name before anything is drawn; a text column stays a category, and a date-time column
// the figure does not draw is no obstacle.
TEST(StatFigures, ADrawnDateTimeColumnIsRefusedByName)
{
    const Sheetgrid base = sheet();
    // Nanoseconds since 1970: 1704103200 seconds is 2024-01-01 10:00:00 UTC, the text that the
    // refusal quotes.
    std::vector<int64_t> days(std::size_t(base.rowcount()), 1704103200000000000LL);
    // The first row has no date. The message must still quote a real one, so it has to look past
    // the missing value and take the date from the next row.
    days[0] = Column::kNaT;
    std::vector<Column> cells;
    // The Frame is built afresh from copies of the base columns with the dates added last, which
    // makes "day" column index 4 for the regression part below.
    for (qsizetype i = 0; i < base.colcount(); ++i)
        cells.push_back(base.data().column(i));
    cells.push_back(Column::fromDateTimes(std::span<const int64_t>(days)));
    Sheetgrid s{SheetData(Frame(std::move(cells), QVariantList{"Time", "Current", "code", "state", "day"}))};
    s.setColumns({"Time", "Current", "code", "state", "day"});
    // The whole message is compared, so the column's name, the quoted value and the reason must
    // all be right, and the same for every figure and role.
    const QString dayRefused = "column 'day' holds date-times ('2024-01-01 10:00:00'), which are no numbers: only "
                               "numeric columns can be drawn";
    struct Case {
        const char *what;
        int figure;  // 0 pair, 1 joint, 2 distribution, 3 violin
        Dict settings;
        bool refused;
    };
    // The date-time column is tried in each role: as x, y, variable, hue and facet, and through an
    // empty Dict that takes every column. The cases that must draw use the same sheet with "day"
    // present but not chosen, and the text column as a category.
    const std::vector<Case> cases = {
        {"pair of every column", 0, Dict{}, true},
        {"pair of listed variables", 0, Dict{{"vars", QVariantList{"Time", "day"}}}, true},
        {"pair with a date-time hue", 0, Dict{{"vars", QVariantList{"Time", "Current"}}, {"hue", "day"}}, true},
        {"pair of other columns, a text hue", 0, Dict{{"vars", QVariantList{"Time", "Current"}}, {"hue", "state"}},
         false},
        {"joint x", 1, Dict{{"x_vars", "day"}, {"y_vars", "Current"}}, true},
        {"joint of other columns", 1, Dict{{"x_vars", "Time"}, {"y_vars", "Current"}}, false},
        {"distribution x", 2, Dict{{"x", "day"}}, true},
        {"distribution facets", 2, Dict{{"x", "Time"}, {"col", "day"}}, true},
        {"distribution of another column, a text hue", 2, Dict{{"x", "Time"}, {"hue", "state"}}, false},
        {"violin values", 3, Dict{{"x", "state"}, {"y", "day"}}, true},
        {"violins of every column", 3, Dict{}, true},
        {"violins of another column by a text", 3, Dict{{"x", "state"}, {"y", "Time"}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Taken for each case, so that the catch below can tell the figures that this case opened
        // from those that were there before.
        const std::vector<int> before = figureNumbers();
        try {
            // The violin needs an axes made here, before the draw can refuse. Its closeFigure is
            // skipped when the draw throws, and the catch closes the figure instead.
            if (c.figure == 3) {
                FigurePtr f = figure();
                Axes *ax = f->addSubplot(1, 1, 1);
                drawViolinFigure(*ax, s, c.settings);
                closeFigure(f->number());
            } else {
                const stat::StatGrid g = c.figure == 0   ? drawPairFigure(s, c.settings)
                                         : c.figure == 1 ? drawJointFigure(s, c.settings)
                                                         : drawDistributionFigure(s, c.settings);
                closeFigure(g.figure->number());
            }
            EXPECT_FALSE(c.refused) << "drawn";
        } catch (const ValueError &e) {
            EXPECT_TRUE(c.refused) << e.message().toStdString();
            EXPECT_EQ(e.message(), dayRefused);
            // Closes whatever this case left open, which is the violin's figure, since it was made
            // before the refusal.
            for (int n : figureNumbers())
                if (std::find(before.begin(), before.end(), n) == before.end())
                    closeFigure(n);
        }
    }

    // the regression's X and Y are numbers: a text or date-time one is refused, not drawn empty
    const TvnSeriers time(s.data().column(0), QVariantList{"Time", "X", "", "float64"}),
        state(s.data().column(3), QVariantList{"state", "X", "", "object"}),
        day(s.data().column(4), QVariantList{"day", "Y", "", "datetime64[ns]"});
    FigurePtr f = figure();
    Axes *ax = f->addSubplot(1, 1, 1);
    // One wrong column on each side: a text X with a good Y, then a good X with a date-time Y. So
    // both lists are checked, and for both kinds of value.
    const std::pair<std::vector<TvnSeriers>, std::vector<TvnSeriers>> pairs[] = {{{state}, {time}}, {{time}, {day}}};
    // The quoted value is the first cell of the state column: row 0 has i % 3 == 0, which is
    // "open".
    const QString says[] = {"column 'state' holds 'open', which is no number: only numeric columns can be drawn",
                            dayRefused};
    for (int i = 0; i < 2; ++i) {
        try {
            drawRegressionFigure(*ax, pairs[i].first, pairs[i].second);
            ADD_FAILURE() << "drawn";
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), says[i]);
        }
        // Both refusals share one axes, which must stay without lines; a check made after the
        // first pair was drawn would show here.
        EXPECT_TRUE(ax->lines().empty());
    }
    closeFigure(f->number());
}

}  // namespace

// The pair figure draws every row in each panel: a sheet past what its grid can take is refused
// with that number of rows before anything is drawn (10^7 rows in 16 panels took 17 GB); one
// within it draws.
TEST(StatFigures, APairFigureRefusesMoreRowsThanItsGridTakes)
{
    // Two variables make four panels and each draws every row, so a sheet costs rows x 4 points.
    // Dividing the limit by 4 gives the largest number of rows that is still taken.
    const std::int64_t most = plot::stat::maxPairPoints / 4;  // two variables, 2 x 2 panels
    // One row past the limit is the smallest sheet that is refused; 1000 rows show that the same
    // figure draws when it is within it.
    for (const std::int64_t rows : {most + 1, std::int64_t(1000)}) {
        SCOPED_TRACE(rows);
        std::vector<double> a(static_cast<std::size_t>(rows)), b(static_cast<std::size_t>(rows));
        for (std::int64_t i = 0; i < rows; ++i) {
            // Short repeating runs of 97 and 89 whole numbers: the refusal depends on the number
            // of rows and not on the values.
            a[std::size_t(i)] = double(i % 97);
            b[std::size_t(i)] = double(i % 89);
        }
        const Sheetgrid s(SheetData(Frame({Column::fromDoubles(std::move(a)), Column::fromDoubles(std::move(b))},
                                          QVariantList{"depth", "dwell"})));
        StatFigure f("SNS_PAIR");
        const std::vector<int> before = figureNumbers();
        if (rows > most) {
            try {
                // An empty Dict pairs every numeric column, here both of them, which gives the
                // four panels that the message names.
                f.draw(s, Dict{});
                ADD_FAILURE() << "drawn";
            } catch (const ValueError &e) {
                // The numbers are filled in as plain digits, the limit first and then the sheet's
                // own rows, so the text follows maxPairPoints if that constant changes.
                EXPECT_EQ(e.message(), QString("a pair figure of 4 panels draws each of its rows 4 times: it takes at "
                                               "most %1 rows, and the sheet holds %2; sample the rows or pair fewer "
                                               "variables")
                                           .arg(most)
                                           .arg(rows));
            }
            // the limit has no catalogue entry: under Chinese it reads the same
            QTranslator zh;
            // Asserted before it is installed: with a catalogue that did not load, the comparison
            // below would pass without testing anything.
            ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
            QCoreApplication::installTranslator(&zh);
            try {
                f.draw(s, Dict{});
                ADD_FAILURE() << "drawn";
            } catch (const ValueError &e) {
                EXPECT_EQ(e.message(), QString("a pair figure of 4 panels draws each of its rows 4 times: it takes at "
                                               "most %1 rows, and the sheet holds %2; sample the rows or pair fewer "
                                               "variables")
                                           .arg(most)
                                           .arg(rows));
            }
            // Taken out again at once, so that what runs after this does not read its texts in
            // Chinese.
            QCoreApplication::removeTranslator(&zh);
            // After two refused draws the object holds no figure and none was registered, so it
            // can be used as if draw had not been called.
            EXPECT_FALSE(f.drawn());
            EXPECT_EQ(figureNumbers(), before);
        } else {
            ASSERT_NO_THROW(f.draw(s, Dict{}));
            EXPECT_TRUE(f.drawn());
        }
    }
}
