// The sheet window's commands: each one's result, undo that gives back the exact workbook, redo
// that gives the result again, failures that leave no step and no change, and the window's
// selection, page and scroll bars around them.
#include <cmath>
#include <functional>
#include <random>

#include <QTranslator>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "config/translationpack.h"
#include "fakeledgerdesk.h"
#include "sheet/sheetcommands.h"

using namespace tvn;
using namespace tvn::sheet;
using namespace tvn::config;
using tvn::testing::FakeLedgerdesk;

namespace {

// An invalid QVariant. It stands for the missing cell in the text column of the mixed sheet and
// for the absent "keys" value in the concatenation parameters.
const QVariant None;
// The missing value of the float columns. NaN is not equal to itself, so columns that hold it are
// compared with equals() or through std::isnan, not with a plain ==.
const double NaN = std::nan("");

// Six rows of every column type with missing cells, a label, attrinfo and fit data.
std::shared_ptr<Sheetgrid> mixedSheet()
{
    // Codes index into the categories lo, mid, hi, and -1 marks a missing cell, so the column
    // reads lo, mid, missing, mid, lo, hi. The missing cell is in row 2, while the float, text and
    // date columns miss row 1. The NaN-row case depends on exactly these two rows being
    // incomplete.
    const std::vector<std::int32_t> codes{0, 1, -1, 1, 0, 2};
    const std::vector<std::int64_t> times{5, Column::kNaT, 3, 1, 2, 4};
    std::vector<Column> cols{
        Column::fromValues({2.5, NaN, -1.0, 4.0, 0.5, 3.0}),
        Column::fromValues({3, 1, 2, 6, 5, 4}),
        Column::fromValues({"e-1", None, "c-2-x", "a", "b-3", "d"}),
        Column::fromCategories(std::span<const std::int32_t>(codes), Column::fromValues({"lo", "mid", "hi"})),
        Column::fromDateTimes(std::span<const std::int64_t>(times)),
        Column::fromValues({true, false, true, true, false, false}),
    };
    // The names f, i, t, c, d, b differ on purpose from the letters A to F that columns() gives by
    // position. A command that mixes up names and letters therefore shows up in the checks.
    auto s = std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), QVariantList{"f", "i", "t", "c", "d", "b"})));
    // Label, attrinfo and fit data are filled so that expectSameSheet has something to compare in
    // them. With empty ones, an undo that lost this side data would still pass.
    s->setxylabel({"A"}, "X");
    s->setAttrinfo(Dict{{"range", QVariantList{1, 2}}});
    s->setFitdata(FitArray::fromFrame(Frame::full(2, 1, 0.5)));
    return s;
}

std::shared_ptr<Sheetgrid> numericSheet()
{
    // No cell is missing here, so the same sheet serves the fit, the normalisation and the NaN-row
    // case that finds nothing to drop. The int column runs evenly from 10 to 40, which makes its
    // Min-Max values 0, 1/3, 2/3 and 1.
    return std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromValues({1.0, 2.0, 3.0, 4.0}), Column::fromValues({2.0, 4.1, 5.9, 8.2}),
                         Column::fromValues({10, 20, 30, 40})},
                        QVariantList{"x", "y", "n"})));
}

// An event table for the time sums: groups of signalLabel with Current and Time.
std::shared_ptr<Sheetgrid> eventSheet()
{
    // Event 1 has four rows and event 2 has three. The time sums need an event of at least three
    // rows, as the failure case with the smaller "pairs" sheet shows.
    return std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromValues({1, 1, 1, 1, 2, 2, 2}), Column::fromValues({5.0, 20.0, 3.0, 30.0, 1.0, 50.0, 2.0}),
               Column::fromValues({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7})},
              QVariantList{"signalLabel", "Current", "Time"})));
}

// Workbook S1 (mixed, in view), S2 (numeric), Ev (events), with a fresh name counter.
std::shared_ptr<TvnTbModel> fixture()
{
    // The order of the calls fixes the rows that the tests use as plain numbers: S1 is row 0, S2
    // row 1 and Ev row 2. The sheets are built anew on each call, so a test can write into its
    // workbook without touching the next one's.
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("S1"), mixedSheet());
    book->addsheet(QStringLiteral("S2"), numericSheet());
    book->addsheet(QStringLiteral("Ev"), eventSheet());
    book->updateViewsheet(QStringLiteral("S1"));
    return book;
}

// Compares two sheets part by part, so that a failure names the part that differs. An ASSERT
// leaves this helper but not the test that called it; the two used here stop before data or fit
// data would be read from a sheet that has none.
void expectSameSheet(const Sheetgrid &a, const Sheetgrid &b)
{
    EXPECT_EQ(a.sheetname(), b.sheetname());
    ASSERT_EQ(a.hasData(), b.hasData());
    EXPECT_EQ(a.columns(), b.columns());
    EXPECT_EQ(a.data().dtypeNames(), b.data().dtypeNames());
    EXPECT_TRUE(a.data().equals(b.data())) << qPrintable(a.data().toString()) << "\n"
                                           << qPrintable(b.data().toString());
    EXPECT_TRUE(a.data().index() == b.data().index());
    // Equal index values are not enough: an index kept as a range and one that lists the same
    // numbers count as different, so an undo has to give back the same kind of index too.
    EXPECT_EQ(a.data().index().isRange(), b.data().index().isRange());
    EXPECT_TRUE(a.htinfo().equals(b.htinfo())) << qPrintable(a.htinfo().toString()) << "\n"
                                               << qPrintable(b.htinfo().toString());
    EXPECT_EQ(a.attrinfo().keys(), b.attrinfo().keys());
    EXPECT_TRUE(a.attrinfo() == b.attrinfo());
    // Both sheets must agree on having fit data before either optional is dereferenced below.
    ASSERT_EQ(a.fitdata.has_value(), b.fitdata.has_value());
    if (a.fitdata) {
        EXPECT_TRUE(a.fitdata->equals(*b.fitdata));
    }
}

// The workbook as deep copies: names in order, the sheets, the sheet in view.
struct Picture {
    // Names and sheets run in parallel: sheets[i] is the copy of the sheet called names[i], and
    // expectSame relies on that.
    QStringList names;
    std::vector<Sheetgrid> sheets;
    QString current;
};

// Copies each sheet by value, so later commands on the workbook cannot reach the picture. Take it
// right before the step under test, since whatever changed earlier becomes part of the baseline.
Picture picture(const TvnTbModel &book)
{
    Picture p;
    p.names = book.datalist();
    for (const QString &n : p.names)
        p.sheets.push_back(*book.at(n));
    p.current = book.currentdataindex();
    return p;
}

// Checks the workbook against a picture. Pass false for current when an undo may leave another
// sheet in view: undoing an added sheet shows the first sheet of the workbook, whichever one was
// in view before.
void expectSame(const TvnTbModel &book, const Picture &p, bool current = true)
{
    // The name lists have to match before the loop, because it uses the picture's names to look up
    // sheets in the workbook and its positions to index the copies.
    ASSERT_EQ(book.datalist(), p.names);
    for (qsizetype i = 0; i < p.names.size(); ++i) {
        SCOPED_TRACE(qPrintable(p.names[i]));
        expectSameSheet(*book.at(p.names[i]), p.sheets[std::size_t(i)]);
    }
    if (current) {
        EXPECT_EQ(book.currentdataindex(), p.current);
    }
}

using Make = std::function<std::unique_ptr<SheetCommand>(FakeLedgerdesk &)>;
using Check = std::function<void(const TvnTbModel &, const SheetCommand &)>;

// Returns a factory and builds nothing yet. The arguments are captured by value, so the factory
// outlives the table row it was written in and can run against any host. Building late matters for
// commands that look at the sheet in view when they are made: the test selects the case's sheet
// first. The host's steps object goes in as the first constructor argument.
template <typename C, typename... Args> Make make(Args... args)
{
    return [=](FakeLedgerdesk &host) { return std::make_unique<C>(host.steps, args...); };
}

const Sheetgrid &view(const TvnTbModel &book)
{
    return book.viewdf();
}

}  // namespace

// Runs each case on its own workbook and stack. The hand-written check looks at the first result,
// and the picture taken right after it then stands for that result in the later redos. A new
// command needs a row here, with the sheet it starts from and a check of its outcome.
TEST(SheetCommands, RedoUndoRedoOfEveryCommand)
{
    struct Case {
        const char *name;
        const char *sheet;  // the sheet in view when the command is made
        Make make;
        Check check;  // the result after the first redo; every redo gives exactly that
    };
    // With only cond1 filled in, the rule is "greater than 2 becomes 0" on column A. Of 2.5, NaN,
    // -1, 4, 0.5 and 3 it changes 2.5, 4 and 3; NaN fails the comparison and stays.
    const Dict replaceParm{{"cols", QVariantList{"A"}},
                           {"type", "float"},
                           {"cond1", QVariant::fromValue(Dict{{"cond", ">"}, {"value", 2}})},
                           {"bool", "and"},
                           {"newvalue", 0}};
    const std::vector<Case>
        cases =
            {
                {"new sheet", "S1", make<AddEmptysheetcommand>(),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The fixture's name counter is fresh, so the first generated name is Sheet1.
                     EXPECT_EQ(b.datalist().last(), "Sheet1");
                     EXPECT_EQ(b.currentdataindex(), "Sheet1");
                     // Without arguments the new sheet has 50 rows and 2 columns; shape() gives
                     // rows first.
                     EXPECT_EQ(view(b).shape(), std::make_pair(qsizetype(50), qsizetype(2)));
                     EXPECT_EQ(view(b).names(), (QVariantList{"newCol1", "newCol2"}));
                 }},
                {"new sheet of a given size", "S1", make<AddEmptysheetcommand>(3, 4),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The constructor takes columns before rows, the other way round from
                     // shape(): arguments 3 and 4 give 4 rows by 3 columns.
                     EXPECT_EQ(view(b).shape(), std::make_pair(qsizetype(4), qsizetype(3)));
                 }},
                {"copy", "S2", make<copysheet>(),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     EXPECT_EQ(b.currentdataindex(), "Sheet1");
                     EXPECT_TRUE(view(b).data().equals(b.at("S2")->data()));
                     EXPECT_EQ(view(b).sheetname(), "Sheet1");
                 }},
                {"rename", "S1", make<Updatesheetnamecommand>(QString("S2"), QString("R2")),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The new name takes the old one's place in the list instead of moving to the
                     // end, and the sheet's own sheetname() has to follow the workbook's name.
                     EXPECT_EQ(b.datalist(), (QStringList{"S1", "R2", "Ev"}));
                     EXPECT_EQ(b.at("R2")->sheetname(), "R2");
                 }},
                {"delete a sheet", "S1", make<Deletesheetcommand>(qsizetype(1), QString("S2")),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     EXPECT_EQ(b.datalist(), (QStringList{"S1", "Ev"}));
                 }},
                {"delete the sheet in view", "Ev", make<Deletesheetcommand>(qsizetype(2), QString("Ev")),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "S1"); }},
                {"cell edit", "S1", make<Edittablevaluecommand>(QVariantList{NaN, 7.0, QVariantList{1, 0}, "data"}),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).data().column(0).at(1), 7.0); }},
                {"cell edit that changes the dtype", "S1",
                 make<Edittablevaluecommand>(QVariantList{2.5, "abc", QVariantList{0, 0}, "data"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The edit list holds the old value, the new value, the row and column, and
                     // the part of the sheet. Text does not fit a float column, so the whole
                     // column becomes object, and undo has to bring back the dtype as well as the
                     // cell.
                     EXPECT_EQ(view(b).data().column(0).dtypeName(), "object");
                 }},
                {"text edit of an int column", "S1",
                 make<Edittablevaluecommand>(QVariantList{3, 1.5, QVariantList{0, 1}, "Info"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Writing 1.5 at row 0 of an int column turns the column into float64 rather
                     // than cutting the value to 1.
                     EXPECT_EQ(view(b).data().column(1).dtypeName(), "float64");  // "Info" is not "info"
                 }},
                {"name edit", "S1", make<Edittablevaluecommand>(QVariantList{"i", "count", QVariantList{0, 1}, "info"}),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).names()[1], "count"); }},
                {"unit edit", "S1", make<Edittablevaluecommand>(QVariantList{"", "mV", QVariantList{2, 0}, "info"}),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).units()[0], "mV"); }},
                {"delete rows", "S1", make<DeleteRowscommand>(QList<qsizetype>{1, 4}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Rows 1 and 4 leave 3, 1, 2, 6, 5, 4 as 3, 2, 6, 4. The index is numbered
                     // again from 0, so the old labels 0, 2, 3, 5 must not show.
                     EXPECT_EQ(view(b).rowcount(), 4);
                     EXPECT_EQ(view(b).dataindex(), (QVariantList{0, 1, 2, 3}));
                     EXPECT_EQ(view(b).data().column(1).toList(), (QVariantList{3, 2, 6, 4}));
                 }},
                {"drop NaN rows", "S1", make<Deletenanrowscommand>(),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Row 1 misses its float, text and date, and row 2 its category. Rows 0, 3, 4
                     // and 5 remain, which are 3, 6, 5 and 4 in the int column.
                     EXPECT_EQ(view(b).data().column(1).toList(), (QVariantList{3, 6, 5, 4}));
                 }},
                {"drop NaN rows without any", "S2", make<Deletenanrowscommand>(),
                 [](const TvnTbModel &b, const SheetCommand &c) {
                     // Finding nothing to drop counts as success: the command still becomes a step
                     // on the stack, unlike the failures of the next test.
                     EXPECT_TRUE(c.flag());
                     EXPECT_EQ(view(b).rowcount(), 4);
                 }},
                {"find and replace", "S1", make<Seekswapformcommand>(replaceParm),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     EXPECT_TRUE(view(b).data().column(0).equals(Column::fromValues({0.0, NaN, -1.0, 0.0, 0.5, 0.0})));
                 }},
                {"data eval into a new column", "S2", make<Dataevalcommand>(QString("D=A+B")),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Expressions address columns by letter, so A and B are the columns named x
                     // and y. The target D lies just past the last letter, and the result is
                     // appended under D as its letter and its name.
                     EXPECT_EQ(view(b).columns(), (QStringList{"A", "B", "C", "D"}));
                     EXPECT_EQ(view(b).names()[3], "D");
                 }},
                {"data eval into a column", "S2", make<Dataevalcommand>(QString("C=A*2")),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The target exists, so its content is replaced: twice x gives 2, 4, 6, 8 as
                     // floats in what was an int column.
                     EXPECT_EQ(view(b).data().column(2).toList(), (QVariantList{2.0, 4.0, 6.0, 8.0}));
                 }},
                {"delete columns", "S1", make<DeleteColumnscommand>(QList<qsizetype>{1, 3}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Letters follow position. After columns 1 and 3 are gone, the remaining four
                     // are lettered A to D again while their names f, t, d, b move with the data.
                     EXPECT_EQ(view(b).columns(), (QStringList{"A", "B", "C", "D"}));
                     EXPECT_EQ(view(b).names(), (QVariantList{"f", "t", "d", "b"}));
                 }},
                {"fill", "S1",
                 make<Autofillcommand>(QStringList{"B", "F"},
                                       std::optional<std::vector<Column>>(
                                           std::vector<Column>{Column::fromValues({1.0, 3.0, 5.0, 7.0, 9.0, 11.0}),
                                                               Column::fromValues({1.0, 3.0, 5.0, 7.0, 9.0, 11.0})})),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The blocks replace whole columns, dtype included: the int column takes the
                     // floats, and F, which held booleans, becomes float64.
                     EXPECT_EQ(view(b).data().column(1).toList(), (QVariantList{1.0, 3.0, 5.0, 7.0, 9.0, 11.0}));
                     EXPECT_EQ(view(b).data().column(5).dtypeName(), "float64");
                 }},
                {"rename columns", "S1",
                 make<Retitleformcommand>(Dict{{"index", "letter"}, {"prefix", ""}, {"suffix", "x"}}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The base is the column's letter, not its old name. The suffix is joined
                     // with an underscore, and an empty prefix adds neither text nor underscore,
                     // hence A_x and not _A_x.
                     EXPECT_EQ(view(b).names(), (QVariantList{"A_x", "B_x", "C_x", "D_x", "E_x", "F_x"}));
                 }},
                {"paste inside", "S1",
                 make<Pastecommand>(Frame({Column::fromValues({8, 9}), Column::fromValues({"p", "q"})},
                                          QVariantList{"B", "C"}, Index::fromValues({3, 4})),
                                    false),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The pasted frame carries its own target: its index values are the rows, its
                     // column names the letters. Labels 3 and 4 put 8 and 9 over 6 and 5, and the
                     // sheet keeps its 6 by 6 shape.
                     EXPECT_EQ(view(b).data().column(1).toList(), (QVariantList{3, 1, 2, 8, 9, 4}));
                     EXPECT_EQ(view(b).shape(), std::make_pair(qsizetype(6), qsizetype(6)));
                 }},
                {"paste with a missing cell, dates and a category", "S1",
                 make<Pastecommand>(Frame({Column::fromValues({NaN, 9.5}),
                                           Column::fromCategories(std::vector<std::int32_t>{2, 0},
                                                                  Column::fromValues({"lo", "mid", "hi"})),
                                           Column::fromDateTimes(std::vector<std::int64_t>{Column::kNaT, 77'000'000})},
                                          QVariantList{"A", "D", "E"}, Index::fromValues({0, 1})),
                                    false),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     const Frame &df = view(b).data();
                     // Row 0 of the pasted block is NaN, so the sheet's 2.5 stays, while 9.5 fills
                     // the sheet's own missing cell in row 1.
                     EXPECT_TRUE(df.column(0).equals(Column::fromValues({2.5, 9.5, -1.0, 4.0, 0.5, 3.0})));
                     // Code 2 of the pasted categories is hi, and it replaces lo in row 0. The
                     // paste works because the sheet's column knows that category; the failure
                     // test pastes one that it does not know.
                     EXPECT_EQ(df.column(3).at(0), "hi");
                     EXPECT_EQ(df.column(4).datetimes()[1], 77'000'000);
                     EXPECT_EQ(df.column(4).datetimes()[0], 5);  // a missing pasted cell leaves the sheet's
                 }},
                {"paste that grows the sheet", "S1",
                 make<Pastecommand>(
                     Frame({Column::fromValues({1.5, 2.5, 3.5})}, QVariantList{"B"}, Index::fromValues({5, 6, 7})),
                     true),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).rowcount(), 8); }},
                {"paste that adds a column", "S2",
                 make<Pastecommand>(Frame({Column::fromValues({1, 2}), Column::fromValues({3, 4})},
                                          QVariantList{"C", "D"}, Index::fromValues({0, 1})),
                                    true),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // D is one column past the sheet's last, so the paste has to create it. The
                     // block covers rows 0 and 1 of a sheet with four rows.
                     EXPECT_EQ(view(b).columns(), (QStringList{"A", "B", "C", "D"}));
                     EXPECT_EQ(view(b).names()[3], "D");
                 }},
                {"insert a column", "S1", make<InsertColumncommand>(qsizetype(1)),
                 [](const TvnTbModel &b, const SheetCommand &c) {
                     EXPECT_EQ(view(b).names()[1], "newCol1");
                     // Check receives the base class so that one table can hold every command. The
                     // cast is valid because the factory in the same row builds exactly this type;
                     // keep the two together when you copy a row.
                     EXPECT_EQ(static_cast<const InsertColumncommand &>(c).colname(), 1);
                 }},
                {"insert into a sheet without columns", "S1",
                 [](FakeLedgerdesk &h) {
                     // This sheet has no columns and three rows. It is added inside the factory,
                     // which runs before the first picture is taken, so it belongs to the state
                     // that undo must give back and is not taken for a leftover of the command.
                     h.book->addnewsheet(QStringLiteral("E"), 0, 3);
                     return std::make_unique<InsertColumncommand>(h.steps, qsizetype(0));
                 },
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).colcount(), 1); }},
                {"insert a column of values", "S2",
                 make<InsertColumncommand>(qsizetype(3), std::optional<QString>("mean"),
                                           std::optional<Column>(Column::fromValues({1.0, 1.0, 1.0, 1.0}))),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(view(b).names()[3], "mean"); }},
                {"split a column", "S1", make<SplitColumncommand>(qsizetype(2), QString("-")),
                 [](const TvnTbModel &b, const SheetCommand &c) {
                     // The longest split decides the number of new columns: "c-2-x" has three
                     // pieces, so t0, t1 and t2 are inserted right behind t, which itself stays.
                     // Texts such as "a" have fewer pieces and the missing cell has none.
                     EXPECT_EQ(view(b).names().mid(2, 4), (QVariantList{"t", "t0", "t1", "t2"}));
                     EXPECT_EQ(*static_cast<const SplitColumncommand &>(c).colindexs(),
                               (Sheetgrid::Positions{3, 4, 5}));
                 }},
                {"grouping", "S1", make<Statehopformcommand>(QString("B"), QList<double>{2, 5}),
                 [](const TvnTbModel &b, const SheetCommand &c) {
                     // Cutting at 2 and 5 makes three groups and appends them as a category
                     // column. The cut points must still be in the command after the run, since a
                     // redo needs them again.
                     EXPECT_EQ(view(b).names().last(), "group1");
                     EXPECT_EQ(view(b).data().column(6).dtypeName(), "category");
                     EXPECT_EQ(static_cast<const Statehopformcommand &>(c).cutlist(), (QList<double>{2, 5}));
                 }},
                {"least squares fit", "S2", make<SMOLScommand>(QStringList{"A", "B"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The fit appends three columns behind the sheet's three: the fitted values,
                     // named after the second column given, and a lower and an upper bound.
                     EXPECT_EQ(view(b).names().mid(3), (QVariantList{"olsfit_B", "fitlower", "fitupper"}));
                 }},
                {"sort", "S1", make<Sortbycolumncommand>(QStringList{"B"}, true),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The whole rows move with their key, and the index is numbered afresh, so
                     // undo cannot work out the old order from the sorted sheet alone.
                     EXPECT_EQ(view(b).data().column(1).toList(), (QVariantList{1, 2, 3, 4, 5, 6}));
                     EXPECT_EQ(view(b).dataindex(), (QVariantList{0, 1, 2, 3, 4, 5}));
                 }},
                {"sort by two keys, descending", "S1", make<Sortbycolumncommand>(QStringList{"F", "A"}, false),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // F is boolean and the first key; in descending order true comes before
                     // false.
                     EXPECT_EQ(view(b).data().column(5).toList().first(), true);
                 }},
                {"move columns", "S1",
                 make<Movecolumncommand>(QList<qsizetype>{1, 2, 0, 3, 4, 5}, QStringList{"B", "C", "A", "D", "E", "F"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The positions say which old column comes to each place: 1, 2, 0 puts i, t
                     // and f in front. The data moves, but the letters stay A, B, C by place.
                     EXPECT_EQ(view(b).names().mid(0, 3), (QVariantList{"i", "t", "f"}));
                     EXPECT_EQ(view(b).columns().mid(0, 3), (QStringList{"A", "B", "C"}));
                 }},
                {"set a label", "S1", make<Setaslabelcommand>(QString("Y"), QStringList{"C", "D"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // A keeps the X it had from the fixture, and B, which has no label, reads as
                     // the text "None". The command touches just the columns it is given.
                     EXPECT_EQ(view(b).xylabel().mid(0, 4), (QVariantList{"X", "None", "Y", "Y"}));
                 }},
                {"type of one column", "S1", make<Updatetypecommand>(QVariantList{1, "int64", "float64"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The list holds the column's position, the old type and the new type. The
                     // type shown in the sheet's header information has to change along with the
                     // data, so both are checked.
                     EXPECT_EQ(view(b).data().column(1).dtypeName(), "float64");
                     EXPECT_EQ(view(b).dtypes()[1], "float64");
                 }},
                {"type of columns", "S2",
                 make<Settypeascommand>(QStringList{"A", "C"}, QList<qsizetype>{0, 2}, QString("object")),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     EXPECT_EQ(view(b).data().dtypeNames(), (QStringList{"object", "float64", "object"}));
                 }},
                {"normalisation", "S2", make<StandNormcommand>(QStringList{"A", "C"}, QStringList{"Min-Max", "col"}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Min-Max by column: the range is 40 - 10 = 30, so 20 becomes 10/30 and 30
                     // becomes 20/30.
                     EXPECT_EQ(view(b).data().column(2).toList(), (QVariantList{0.0, 1.0 / 3, 2.0 / 3, 1.0}));
                 }},
                {"query", "S2", make<Exprformcommand>(QString("A > 2")),
                 [](const TvnTbModel &b, const SheetCommand &c) {
                     const QString name = *static_cast<const Exprformcommand &>(c).newsheet();
                     EXPECT_EQ(name, "Sheet1");  // the proposed name is no identifier
                     // Of x = 1, 2, 3, 4 the query keeps 3 and 4. The result goes into a new sheet
                     // and the queried one stays whole.
                     EXPECT_EQ(b.at(name)->rowcount(), 2);
                 }},
                {"pivot", "Ev",
                 make<Pivotcommand>(std::optional<Dict>(Dict{{"values", QVariantList{"Time"}},
                                                             {"index", QVariantList{"signalLabel"}},
                                                             {"columns", QVariantList{}},
                                                             {"aggfunc", "sum"}})),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // The rows are grouped by signalLabel, which has the values 1 and 2, so the
                     // pivot has two rows.
                     EXPECT_EQ(b.currentdataindex(), "Ev_pivot");
                     EXPECT_EQ(view(b).rowcount(), 2);
                 }},
                {"value counts", "S2", make<ValueCountcommand>(qsizetype(1)),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "S2_colB_counts"); }},
                {"unpivot", "S2", make<UnPivotcommand>(std::optional<Dict>(Dict{{"id_vars", QVariantList{"x"}}})),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // With x as the identifier, y and n are stacked under each other: two columns
                     // of four rows give eight.
                     EXPECT_EQ(b.currentdataindex(), "S2_unpivot");
                     EXPECT_EQ(view(b).rowcount(), 8);
                 }},
                {"time sums", "Ev", make<TimeSumcommand>(10.0),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.datalist().last(), "Ev_timesum"); }},
                {"transpose", "S2", make<Transcopecommand>(),
                 [](const TvnTbModel &b,
                    const SheetCommand &) { EXPECT_EQ(view(b).shape(), std::make_pair(qsizetype(3), qsizetype(4))); }},
                {"data from the console", "S1", make<AddDataSheet>(SheetData(Frame::full(3, 2, 1.5)), HeaderData()),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     EXPECT_EQ(b.currentdataindex(), "Sheet1");
                     EXPECT_EQ(view(b).shape(), std::make_pair(qsizetype(3), qsizetype(2)));
                 }},
                {"a sheet handed in", "S1",
                 make<Addsheetwithallinfocommand>(std::optional<QString>("fit"), *numericSheet()),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "fit"); }},
                {"a sheet with a name that is taken", "S1",
                 make<Addnewsheetfromclustercommand>(std::optional<QString>("S2"), *numericSheet()),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "Sheet1"); }},
                {"a curve-fit sheet", "S1",
                 make<Addcurvefitsheetcommand>(std::optional<QString>("9x"), *numericSheet()),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "Sheet1"); }},
                {"covariance", "S2",
                 make<Covcommand>(numericSheet()->covariance().sheet->deepcopy(), std::optional<QString>("cov")),
                 [](const TvnTbModel &b, const SheetCommand &) { EXPECT_EQ(b.currentdataindex(), "cov"); }},
                {"concatenation", "S1",
                 make<Concatcommand>(Dict{{"sheetlist", QVariantList{"S2", "S2"}},
                                          {"colindex", "Key"},
                                          {"axis", 0},
                                          {"join", "outer"},
                                          {"ignore_index", true},
                                          {"keys", None}}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // Naming a sheet twice is allowed. Four rows and four rows give eight, and
                     // the new sheet's name is made from the names in the list.
                     EXPECT_EQ(b.currentdataindex(), "concatedS2_S2");
                     EXPECT_EQ(view(b).rowcount(), 8);
                 }},
                {"merge", "S1",
                 make<Mergecommand>(Dict{{"left", "S2"},
                                         {"right", "Ev"},
                                         {"colindex", "Key"},
                                         {"how", "inner"},
                                         {"left_index", true},
                                         {"right_index", true}}),
                 [](const TvnTbModel &b, const SheetCommand &) {
                     // An inner join on the row indexes keeps the labels that both sheets have: 0
                     // to 3 in S2 and 0 to 6 in Ev give four rows.
                     EXPECT_EQ(b.currentdataindex(), "mergeded_S2_Ev");
                     EXPECT_EQ(view(b).rowcount(), 4);
                 }},
            };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLedgerdesk host(fixture());
        // The sheet has to be in view before the factory runs, because most of these commands are
        // not told which sheet they work on.
        host.book->updateViewsheet(c.sheet);
        QUndoStack stack;
        // QUndoStack takes a new limit only while it is empty, so this comes before the push.
        stack.setUndoLimit(10);
        // The command is made before the picture, since a factory may add sheets of its own to the
        // workbook.
        auto command = c.make(host);
        const Picture before = picture(*host.book);
        // The move below hands the command to the stack, so a plain pointer is kept for reading
        // its results. It holds as long as the stack keeps the command, which it does through undo
        // and redo.
        const SheetCommand *raw = command.get();
        ASSERT_TRUE(pushCommand(stack, std::move(command))) << qPrintable(raw->message());
        ASSERT_EQ(stack.count(), 1);
        EXPECT_TRUE(raw->flag());
        c.check(*host.book, *raw);
        const Picture after = picture(*host.book);
        // The second round starts from what the first undo and redo left behind. It finds a
        // command that uses up its saved state on the first undo, or that builds its record
        // differently on a redo.
        for (int round = 0; round < 2; ++round) {
            stack.undo();
            // the sheet in view after undoing an added sheet is the workbook's first one
            expectSame(*host.book, before, false);
            stack.redo();
            expectSame(*host.book, after);
        }
        stack.undo();
        // what undo gave back is the workbook's own: a write into it leaves the command's record alone
        Sheetgrid &s1 = *host.book->at("S1");
        // The write hits the sheet after an undo. If the command had handed out its own saved copy
        // instead of a separate one, 99 would now be in that record too. Redo and undo then run
        // over the changed cell, and writing 2.5 back must give the first picture again. No case
        // deletes or renames S1, and the reference is used across both steps, so the sheet object
        // has to survive them.
        s1.setCell(0, 0, 99.0);
        stack.redo();
        stack.undo();
        s1.setCell(0, 0, 2.5);
        expectSame(*host.book, before, false);
    }
}

// The counterpart of the test above: each command is refused, and the stack and workbook must look
// as if it had not been tried. The reasons range from bad expressions and missing columns to data
// the target type cannot hold.
TEST(SheetCommands, FailuresLeaveNoStepAndNoChange)
{
    struct Case {
        const char *name;
        const char *sheet;
        Make make;
    };
    auto resultSheet = [] {
        // A plain numeric sheet with a "model" entry in its attrinfo. Its new name would be free,
        // so the refusal of the rename has to come from the sheet and not from a name clash.
        auto s = numericSheet();
        s->setAttrinfo(Dict{{"model", "ADEPT"}});
        return s;
    };
    const std::vector<Case> cases = {
        {"rename of an analysis result", "S1",
         [&](FakeLedgerdesk &h) {
             h.book->addsheet(QStringLiteral("result"), resultSheet());
             h.book->updateViewsheet("S1");
             return std::make_unique<Updatesheetnamecommand>(h.steps, QString("result"), QString("mine"));
         }},
        {"rename onto a taken name", "S1", make<Updatesheetnamecommand>(QString("S1"), QString("S2"))},
        {"query that does not parse", "S2", make<Exprformcommand>(QString("A >"))},
        {"data eval that does not parse", "S2", make<Dataevalcommand>(QString("A+"))},
        {"split at a separator that is not there", "S1", make<SplitColumncommand>(qsizetype(2), QString("#"))},
        {"integer type of a column with a missing value", "S1",
         make<Updatetypecommand>(QVariantList{0, "float64", "int64"})},
        {"integer type where the middle column fails", "S1",
         make<Settypeascommand>(QStringList{"B", "A", "F"}, QList<qsizetype>{1, 0, 5}, QString("int64"))},
        {"normalisation of an unknown method", "S2",
         make<StandNormcommand>(QStringList{"A"}, QStringList{"Z-Score", "row"})},
        {"normalisation of text", "S1", make<StandNormcommand>(QStringList{"A", "C"}, QStringList{"Sigmoid", "all"})},
        {"cancelled fill", "S1", make<Autofillcommand>(QStringList{"A"}, std::optional<std::vector<Column>>())},
        {"fill block of another length", "S1",
         make<Autofillcommand>(QStringList{"A"},
                               std::optional<std::vector<Column>>(std::vector<Column>{Column::fromValues({1.0})}))},
        {"paste that the sheet cannot take", "S1",
         make<Pastecommand>(
             Frame({Column::fromValues({1.0}), Column::fromCategories(std::vector<std::int32_t>{0},
                                                                       Column::fromValues({"nowhere"}))},
                   QVariantList{"A", "D"}, Index::fromValues({0})),
             false)},
        {"pivot without parameters", "S2", make<Pivotcommand>()},
        {"pivot without aggfunc", "S2",
         make<Pivotcommand>(std::optional<Dict>(
             Dict{{"values", QVariantList{"y"}}, {"index", QVariantList{"x"}}, {"columns", QVariantList{}}}))},
        {"unpivot with a parameter it does not know", "S2",
         make<UnPivotcommand>(std::optional<Dict>(Dict{{"id", QVariantList{"x"}}}))},
        {"value counts of a column that is not there", "S2", make<ValueCountcommand>(qsizetype(9))},
        {"time sums without event columns", "S2", make<TimeSumcommand>(10.0)},
        {"time sums where no event has three rows", "S1",
         [](FakeLedgerdesk &h) {
             // Event 1 has two rows and event 2 has one, so the columns are right but no event is
             // long enough to sum. That separates this failure from the one where the columns are
             // missing.
             h.book->addsheet(QStringLiteral("pairs"),
                              std::make_shared<Sheetgrid>(SheetData(Frame(
                                  {Column::fromValues({1, 1, 2}), Column::fromValues({5.0, 20.0, 30.0}),
                                   Column::fromValues({1.0, 2.0, 3.0})},
                                  QVariantList{"signalLabel", "Current", "Time"}))));
             h.book->updateViewsheet("pairs");
             return std::make_unique<TimeSumcommand>(h.steps, 10.0);
         }},
        {"concatenation of a sheet that is not there", "S1",
         make<Concatcommand>(Dict{{"sheetlist", QVariantList{"S2", "nope"}},
                                  {"colindex", "Key"},
                                  {"axis", 0},
                                  {"join", "outer"},
                                  {"ignore_index", true},
                                  {"keys", None}})},
        {"merge without sheets", "S1", make<Mergecommand>(Dict{{"how", "inner"}})},
        {"delete rows that are not there", "S2", make<DeleteRowscommand>(QList<qsizetype>{1, 40})},
        {"delete every column", "S2", make<DeleteColumnscommand>(QList<qsizetype>{0, 1, 2})},
        {"sort by a key that is not there", "S2", make<Sortbycolumncommand>(QStringList{"Q"}, true)},
        {"move by a key that is not there", "S2",
         make<Movecolumncommand>(QList<qsizetype>{1, 0, 2}, QStringList{"B", "Q", "C"})},
        {"label with a key that is not there", "S2", make<Setaslabelcommand>(QString("Y"), QStringList{"A", "Q"})},
        {"cell outside the sheet", "S2", make<Edittablevaluecommand>(QVariantList{1, 2, QVariantList{40, 0}, "data"})},
        {"transpose of more rows than a sheet may have columns", "S1",
         [](FakeLedgerdesk &h) {
             // One row more than the limit, since each row would turn into a column. This pins the
             // limit at its edge instead of at some far larger size.
             h.book->addsheet(QStringLiteral("long"), std::make_shared<Sheetgrid>(SheetData(
                                                          Frame({Column::full(Transcopecommand::kMaxColumns + 1, 1.0)},
                                                                QVariantList{"v"}))));
             return std::make_unique<Transcopecommand>(h.steps);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FakeLedgerdesk host(fixture());
        QUndoStack stack;
        stack.setUndoLimit(10);
        // a done step and an undone one: a failure must keep both, the redo history included
        host.book->updateViewsheet("Ev");
        // Two inserts on Ev, the second undone, leave one step to undo and one to redo. They are
        // made before the case's sheet is put in view, so the history belongs to another sheet
        // than the failing command.
        pushCommand(stack, std::make_unique<InsertColumncommand>(host.steps, qsizetype(0)));
        pushCommand(stack, std::make_unique<InsertColumncommand>(host.steps, qsizetype(0)));
        stack.undo();
        host.book->updateViewsheet(c.sheet);
        auto command = c.make(host);
        const Picture before = picture(*host.book);
        const QString current = host.book->currentdataindex();
        EXPECT_FALSE(pushCommand(stack, std::move(command)));
        EXPECT_EQ(stack.count(), 2);
        // QUndoStack throws away undone steps as soon as a new command is pushed. A redo that is
        // still there shows that the failed command was tried out before it got near the stack.
        EXPECT_TRUE(stack.canRedo());
        expectSame(*host.book, before, false);
        // Selects the sheet that was in view before the failure by its row, so the undo that
        // follows starts from a known selection and has to find Ev by itself.
        host.setselect(host.book->datalist().indexOf(current));
        stack.undo();
        // The insert had put a new column at position 0 of Ev. With signalLabel first again, the
        // step kept on the stack still works after the failure and is not merely counted.
        EXPECT_EQ(host.book->at("Ev")->names().first(), "signalLabel");
    }
}

TEST(SheetCommands, FailedStepPushedDirectlyLeavesTheStack)
{
    FakeLedgerdesk host(fixture());
    QUndoStack stack;
    // QUndoStack::push takes ownership of the raw pointer and runs redo at once. This goes around
    // pushCommand and shows that a command still copes with failure when it is pushed the ordinary
    // way.
    stack.push(new DeleteRowscommand(host.steps, {0}));
    stack.push(new Exprformcommand(host.steps, "A >"));  // obsolete after its redo: the stack drops it
    EXPECT_EQ(stack.count(), 1);
    // The top of the stack is the earlier step again, so the window would offer to undo the row
    // deletion and not the failed query.
    EXPECT_EQ(stack.undoText(), "Delete rows");
    stack.undo();
    EXPECT_EQ(host.book->viewdf().rowcount(), 6);

    // the reason of a failure the operation names itself reaches the window
    QString message;
    // pushCommand destroys or keeps the command on its own terms, so the reason comes back through
    // the optional last argument. The text itself is left open here and must just not be empty.
    EXPECT_FALSE(pushCommand(
        stack, std::make_unique<Concatcommand>(host.steps, Dict{{"sheetlist", QVariantList{"nope"}}}), &message));
    EXPECT_FALSE(message.isEmpty());
}

TEST(SheetCommands, ReselectsItsSheetAndPutsBackPageAndBars)
{
    FakeLedgerdesk host(fixture());
    QUndoStack stack;
    // Three different values, none of them zero, so that a position that was reset or mixed up
    // with another one is noticed.
    host.group = 3;
    host.vertical = 120;
    host.horizontal = 30;
    ASSERT_TRUE(pushCommand(stack, std::make_unique<Edittablevaluecommand>(
                                       host.steps, QVariantList{2.5, 5.0, QVariantList{0, 0}, "data"})));
    EXPECT_EQ(std::make_tuple(host.group, host.vertical, host.horizontal), std::make_tuple(3, 120, 30));
    // The step belongs to S1 while S2 is now in view. Undo has to bring S1 back first and then set
    // page and bars; otherwise the old positions would land on the wrong sheet.
    host.setselect(1);  // the user looks at another sheet
    stack.undo();
    EXPECT_EQ(host.book->currentdataindex(), "S1");
    EXPECT_EQ(host.book->at("S1")->data().column(0).at(0), 2.5);
    EXPECT_EQ(std::make_tuple(host.group, host.vertical, host.horizontal), std::make_tuple(3, 120, 30));
    host.setselect(2);
    stack.redo();
    EXPECT_EQ(host.book->currentdataindex(), "S1");
    EXPECT_EQ(host.book->at("S1")->data().column(0).at(0), 5.0);

    // a sort puts back the horizontal bar only
    host.vertical = 80;
    host.horizontal = 40;
    ASSERT_TRUE(pushCommand(stack, std::make_unique<Sortbycolumncommand>(host.steps, QStringList{"B"}, true)));
    // Sorting moves the rows, so the old vertical position means nothing afterwards and ends at 0
    // instead of 80. The columns keep their places, and 40 stays. The undo below behaves the same
    // way.
    EXPECT_EQ(std::make_pair(host.vertical, host.horizontal), std::make_pair(0, 40));
    host.setselect(1);
    stack.undo();
    EXPECT_EQ(host.book->currentdataindex(), "S1");
    EXPECT_EQ(std::make_pair(host.vertical, host.horizontal), std::make_pair(0, 40));
}

TEST(SheetCommands, SheetListCommandsSelectAndName)
{
    FakeLedgerdesk host(fixture());
    QUndoStack stack;
    // a new sheet is selected after the list's reset, and comes back under its name
    ASSERT_TRUE(pushCommand(stack, std::make_unique<AddEmptysheetcommand>(host.steps)));
    // The three fixture sheets take rows 0 to 2, so the new one is row 3.
    EXPECT_EQ(host.selected, 3);
    stack.undo();
    // Undoing an added sheet ends on the first sheet of the workbook.
    EXPECT_EQ(host.book->currentdataindex(), "S1");
    stack.redo();
    EXPECT_EQ(host.book->datalist().last(), "Sheet1");

    // a redo of a copy gives it the name of its first run
    host.setselect(1);
    ASSERT_TRUE(pushCommand(stack, std::make_unique<copysheet>(host.steps)));
    // Sheet1 is back in the list after the redo, so the copy takes the next generated name. Its
    // own redo below must use Sheet2 again and not draw a third name from the counter.
    EXPECT_EQ(host.book->datalist().last(), "Sheet2");
    stack.undo();
    stack.redo();
    EXPECT_EQ(host.book->datalist().last(), "Sheet2");
    // the copy shares no cell with its source once written
    host.book->at("Sheet2")->setCell(0, 0, -5.0);
    // The source still reads 1.0 after -5.0 went into the same cell of the copy, so the two do not
    // share their data.
    EXPECT_EQ(host.book->at("S2")->data().column(0).at(0), 1.0);

    // a deleted sheet comes back at its row and is selected; its later steps still apply
    host.setselect(1);
    // A step on S2 goes under the deletion of S2, to see that it still finds its sheet once that
    // sheet has been removed and put back.
    ASSERT_TRUE(pushCommand(stack, std::make_unique<DeleteRowscommand>(host.steps, QList<qsizetype>{0})));
    ASSERT_TRUE(pushCommand(stack, std::make_unique<Deletesheetcommand>(host.steps, 1, "S2")));
    EXPECT_EQ(host.book->currentdataindex(), "S1");
    EXPECT_EQ(host.selected, 0);
    stack.undo();
    // Undo puts the sheet back at row 1 and not at the end, because rows recorded by other steps
    // count on the old order.
    EXPECT_EQ(host.book->datalist().indexOf("S2"), 1);
    EXPECT_EQ(host.selected, 1);
    EXPECT_EQ(host.book->currentdataindex(), "S2");
    stack.undo();
    // The older step is undone on the restored sheet and gives it back its fourth row.
    EXPECT_EQ(host.book->at("S2")->rowcount(), 4);
    stack.redo();
    stack.redo();
    stack.undo();
    // Both steps are redone, then only the deletion is undone: S2 returns as it was when it was
    // deleted, with three rows and not the four of the fixture.
    EXPECT_EQ(host.book->at("S2")->rowcount(), 3);
}

// Sequences of sheet-list steps undone and redone whole: every redo gives each added or copied
// sheet the name of its first run, so the list (and the steps that name those sheets) come back.
TEST(SheetCommands, UndoAllRedoAllGivesTheSameSheetNames)
{
    // A fixed seed, and the standard defines the output of mt19937, so the same sequences come up
    // on every run and a failing sequence number can be looked at again.
    std::mt19937 random(77);
    for (int sequence = 0; sequence < 20; ++sequence) {
        SCOPED_TRACE(sequence);
        FakeLedgerdesk host(fixture());
        QUndoStack stack;
        for (int step = 0; step < 8; ++step) {
            const QStringList list = host.book->datalist();
            // Drawn before the kind of step is chosen, so each step uses two numbers whether or
            // not it needs a row. The list has at least one sheet here, which keeps the modulo
            // from dividing by zero.
            const int row = int(random() % unsigned(list.size()));
            switch (random() % 4) {
            case 0:
                ASSERT_TRUE(pushCommand(stack, std::make_unique<AddEmptysheetcommand>(host.steps)));
                break;
            case 1:
                host.setselect(row);
                ASSERT_TRUE(pushCommand(stack, std::make_unique<copysheet>(host.steps)));
                break;
            case 2:
                // The last sheet is not deleted, so the next step has a row to pick. The step is
                // skipped in that case, and a sequence may then hold fewer than eight.
                if (list.size() > 1) {
                    ASSERT_TRUE(pushCommand(stack, std::make_unique<Deletesheetcommand>(host.steps, row, list[row])));
                }
                break;
            default:
                // The step number makes the new name unique within its sequence, and generated
                // names start with Sheet, so this rename cannot run into a taken name and be
                // refused.
                ASSERT_TRUE(pushCommand(stack, std::make_unique<Updatesheetnamecommand>(
                                                   host.steps, list[row], QStringLiteral("R%1").arg(step))));
            }
        }
        const QStringList after = host.book->datalist();
        for (int round = 0; round < 2; ++round) {
            // No undo limit is set in this test, so the loop gets back to the very first step and
            // the fixture's own list must appear.
            while (stack.canUndo())
                stack.undo();
            EXPECT_EQ(host.book->datalist(), (QStringList{"S1", "S2", "Ev"}));
            while (stack.canRedo())
                stack.redo();
            // Renames and deletions further up the stack refer to sheets by name. If a redo gave
            // an added sheet another name than on its first run, those steps would miss it and the
            // lists would differ.
            EXPECT_EQ(host.book->datalist(), after);
        }
    }
}

// The commands need a workbook and a stack, nothing that shows them: with no view listening,
// steps of cells, columns and the sheet list undo to the workbook as it was and redo to the
// workbook as they left it, and a refused step leaves no trace.
TEST(SheetCommands, RunOnAWorkbookWithNoView)
{
    auto book = fixture();
    QUndoStack stack;
    // SheetSteps is built straight from workbook and stack here; in the other tests the fake
    // window supplies it. Its push does the part that pushCommand does elsewhere, refusals
    // included.
    SheetSteps steps(book, stack);
    const Picture start = picture(*book);
    ASSERT_TRUE(
        steps.push(std::make_unique<Edittablevaluecommand>(steps, QVariantList{2.5, 9.0, QVariantList{0, 0}, "data"})));
    ASSERT_TRUE(steps.push(std::make_unique<InsertColumncommand>(steps, qsizetype(1))));
    ASSERT_TRUE(steps.push(std::make_unique<copysheet>(steps)));
    ASSERT_TRUE(steps.push(std::make_unique<Deletesheetcommand>(steps, 1, QStringLiteral("S2"))));
    ASSERT_TRUE(steps.push(std::make_unique<AddEmptysheetcommand>(steps)));
    EXPECT_FALSE(steps.push(std::make_unique<Exprformcommand>(steps, QStringLiteral("A >"))));
    // Five steps went through, and the refused query is not among them.
    EXPECT_EQ(stack.count(), 5);
    const Picture end = picture(*book);
    // The copy of S2 takes the name Sheet1 and joins the end of the list, S2 is then deleted, and
    // the empty sheet comes last as Sheet2.
    EXPECT_EQ(end.names, (QStringList{"S1", "Ev", "Sheet1", "Sheet2"}));
    EXPECT_EQ(book->at("S1")->colcount(), 7);
    for (int round = 0; round < 2; ++round) {
        while (stack.canUndo())
            stack.undo();
        // The sheet in view is compared here as well: with everything undone, S1 has to be in view
        // as at the start, even with no window to select it.
        expectSame(*book, start);
        while (stack.canRedo())
            stack.redo();
        expectSame(*book, end);
    }
}

TEST(SheetCommands, UndoLimitOfTheWindow)
{
    FakeLedgerdesk host(fixture());
    QUndoStack stack;
    stack.setUndoLimit(10);
    // One step more than the limit of 10, so the stack drops the oldest insert and keeps the other
    // ten.
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(pushCommand(stack, std::make_unique<InsertColumncommand>(host.steps, qsizetype(0))));
    EXPECT_EQ(stack.count(), 10);
    for (int i = 0; i < 10; ++i)
        stack.undo();
    EXPECT_FALSE(stack.canUndo());
    // The mixed sheet has six columns. Ten inserts were undone, but the dropped one can no longer
    // be, and its column stays: 6 + 1 = 7.
    EXPECT_EQ(host.book->viewdf().colcount(), 7);
    // Three redos and one undo leave the stack in the middle, with two steps done and eight
    // undone. The new push must then discard those eight.
    for (int i = 0; i < 3; ++i)
        stack.redo();
    stack.undo();
    ASSERT_TRUE(pushCommand(stack, std::make_unique<DeleteRowscommand>(host.steps, QList<qsizetype>{0})));
    EXPECT_FALSE(stack.canRedo());
}

TEST(SheetCommands, RepeatedRedosKeepTheirParameters)
{
    FakeLedgerdesk host(fixture());
    QUndoStack stack;
    host.setselect(1);
    ASSERT_TRUE(pushCommand(stack, std::make_unique<SMOLScommand>(host.steps, QStringList{"A", "B"})));
    // The first push and the two redos run the fit three times in total. Undo has to remove the
    // three added columns each time, or the next redo would append beside them.
    for (int i = 0; i < 2; ++i) {
        stack.undo();
        EXPECT_EQ(host.book->viewdf().colcount(), 3);
        stack.redo();
    }
    // the log is not undone: one summary for every redo
    EXPECT_EQ(host.logs.size(), 3);
    // The summary goes to the log as HTML with a table, not as plain text.
    EXPECT_TRUE(host.logs.first().contains("<table")) << qPrintable(host.logs.first());

    host.setselect(0);
    ASSERT_TRUE(pushCommand(stack, std::make_unique<Statehopformcommand>(host.steps, "B", QList<double>{2, 5})));
    // The list read from a category column holds the group numbers. They are kept after the first
    // run and compared again after three more.
    const QVariantList bins = host.book->viewdf().data().column(6).toList();
    // With cuts at 2 and 5, values up to 2 are group 0, values above 2 up to 5 are group 1, and
    // the rest group 2. A cut point belongs to the lower group: 3, 1, 2, 6, 5, 4 become 1, 0, 0,
    // 2, 1, 1.
    EXPECT_EQ(bins, (QVariantList{1, 0, 0, 2, 1, 1}));
    for (int i = 0; i < 3; ++i) {
        stack.undo();
        stack.redo();
    }
    EXPECT_EQ(host.book->viewdf().data().column(6).toList(), bins);
}

// Checks the arithmetic through the static getvalue, with no workbook or stack involved. The scope
// "col" treats each column by itself, while "all" takes the given columns as one block.
TEST(SheetCommands, Normalisation)
{
    const std::vector<Column> cols{Column::fromValues({1.0, 2.0, 3.0}), Column::fromValues({10, 20, 30})};
    auto values = [&](const std::vector<Column> &in, const char *method, const char *scope) {
        std::vector<QVariantList> out;
        for (const Column &c : StandNormcommand::getvalue(in, method, scope))
            out.push_back(c.toList());
        return out;
    };
    // Compares number by number with a small tolerance. NaN needs its own branch, because
    // EXPECT_NEAR fails on NaN even when NaN is the expected result.
    auto near = [](const QVariantList &got, const QVariantList &want) {
        ASSERT_EQ(got.size(), want.size());
        for (qsizetype i = 0; i < got.size(); ++i) {
            const double g = got[i].toDouble(), w = want[i].toDouble();
            if (std::isnan(w))
                EXPECT_TRUE(std::isnan(g)) << i;
            else
                EXPECT_NEAR(g, w, 1e-12) << i;
        }
    };
    // sample deviation per column: both become -1, 0, 1
    for (const QVariantList &c : values(cols, "Z-Score", "col"))
        near(c, {-1.0, 0.0, 1.0});
    // one block: mean 11, population deviation over six values
    const double sd = std::sqrt((100 + 81 + 64 + 1 + 81 + 361) / 6.0);
    // The block is 1, 2, 3, 10, 20, 30 with the sum 66, so the mean is 11. The squared distances
    // add up to 688, and 688 / 6 gives a deviation of about 10.71; 20 therefore becomes 9 / 10.71,
    // about 0.84. By column the divisor is n - 1, here it is n.
    near(values(cols, "Z-Score", "all")[1], {(10 - 11) / sd, (20 - 11) / sd, (30 - 11) / sd});
    // Smallest and largest come from both columns, 1 and 30, so even the first column is divided
    // by 29.
    near(values(cols, "Min-Max", "all")[0], {0.0, 1.0 / 29, 2.0 / 29});
    near(values(cols, "Min-Max", "col")[1], {0.0, 0.5, 1.0});
    // Sigmoid works on each value alone, 1 / (1 + e^-x), so 0 gives 0.5 and -1 about 0.269. The
    // scope plays no part, and a word that is neither "col" nor "all" is accepted.
    near(values({Column::fromValues({0.0, -1.0})}, "Sigmoid", "anything")[0], {0.5, 1 / (1 + std::exp(1.0))});
    // missing values: the block loses every value, a column only its own cell
    const std::vector<Column> holed{Column::fromValues({1.0, NaN, 3.0}), Column::fromValues({1.0, 2.0, 3.0})};
    // The NaN is in the first column, yet the second one, which is complete, turns to NaN too:
    // both share one mean and one deviation.
    near(values(holed, "Z-Score", "all")[1], {NaN, NaN, NaN});
    // The NaN is left out of the column's own figures: 1 and 3 have the mean 2 and the sample
    // deviation √2, which gives -1/√2 and 1/√2.
    near(values(holed, "Z-Score", "col")[0], {-0.7071067811865476, NaN, 0.7071067811865476});
    // A constant column has the deviation 0, so its values are 0 / 0. The result is NaN, not zero
    // and not a refusal; Min-Max below meets the same with a range of 0.
    near(values({Column::fromValues({4.0, 4.0})}, "Z-Score", "col")[0], {NaN, NaN});
    near(values({Column::fromValues({4.0, 4.0})}, "Min-Max", "col")[0], {NaN, NaN});
}

// The undo commands' names have no catalogue entries: under Chinese they read in English.
TEST(SheetCommands, UndoTextsStayEnglishUnderChinese)
{
    // The pack's resources are set up before install looks for them. The install is asserted
    // because without a working translator the texts would be English anyway and the test would
    // show nothing.
    translationpack::qInitResources();
    QTranslator translator;
    ASSERT_TRUE(translationpack::install(translator));
    FakeLedgerdesk host(fixture());
    const Sheetgrid sheet = *numericSheet();
    // The commands are built but not pushed, so empty dictionaries, frames and sheets will do as
    // arguments. Some texts occur twice, such as "Insert columns" and "Update Type", so the text
    // does not tell which command made a step.
    const std::vector<std::pair<Make, const char *>> commands = {
        {make<AddEmptysheetcommand>(), "new sheet"},
        {make<copysheet>(), "copy sheet"},
        {make<Updatesheetnamecommand>(QString("S2"), QString("R2")), "sheet rename"},
        {make<Deletesheetcommand>(qsizetype(1), QString("S2")), "delete sheet"},
        {make<Edittablevaluecommand>(QVariantList{1, 2, QVariantList{0, 0}, "data"}), "Edit Cell"},
        {make<DeleteRowscommand>(QList<qsizetype>{0}), "Delete rows"},
        {make<Deletenanrowscommand>(), "Drop NaN rows"},
        {make<Seekswapformcommand>(Dict()), "Find and replace"},
        {make<Dataevalcommand>(QString("A=B")), "Data Eval"},
        {make<DeleteColumnscommand>(QList<qsizetype>{0}), "Delete columns"},
        {make<Autofillcommand>(QStringList{"A"}, std::optional<std::vector<Column>>()), "Auto fill"},
        {make<Retitleformcommand>(Dict()), "Rename columns"},
        {make<Pastecommand>(Frame(), false), "paste"},
        {make<InsertColumncommand>(qsizetype(0)), "Insert columns"},
        {make<SplitColumncommand>(qsizetype(0), QString("-")), "Insert columns"},
        {make<Statehopformcommand>(QString("B"), QList<double>{1}), "Statehopform"},
        {make<SMOLScommand>(QStringList{"A", "B"}), "OLS fit"},
        {make<Sortbycolumncommand>(QStringList{"A"}, true), "Sort by column"},
        {make<Movecolumncommand>(QList<qsizetype>{0}, QStringList{"A"}), "Move columns"},
        {make<Setaslabelcommand>(QString("Y"), QStringList{"A"}), "Update Label"},
        {make<Updatetypecommand>(QVariantList{0, "float64", "object"}), "Update Type"},
        {make<Settypeascommand>(QStringList{"A"}, QList<qsizetype>{0}, QString("object")), "Update Type"},
        {make<StandNormcommand>(QStringList{"A"}, QStringList{"Sigmoid", "all"}), "Normalization"},
        {make<Exprformcommand>(QString("A > 1")), "Data query"},
        {make<Pivotcommand>(), "Pivot"},
        {make<ValueCountcommand>(qsizetype(0)), "Value Count"},
        {make<UnPivotcommand>(), "UnPivot"},
        {make<TimeSumcommand>(1.0), "timesum"},
        {make<Transcopecommand>(), "transpose"},
        {make<AddDataSheet>(SheetData(), HeaderData()), "add data"},
        {make<Addsheetwithallinfocommand>(std::optional<QString>(), sheet), "add sheet"},
        {make<Addnewsheetfromclustercommand>(std::optional<QString>(), sheet), "add cluster sheet"},
        {make<Addcurvefitsheetcommand>(std::optional<QString>(), sheet), "add fit sheet"},
        {make<Covcommand>(sheet, std::optional<QString>()), "covariance"},
        {make<Concatcommand>(Dict()), "Concat"},
        {make<Mergecommand>(Dict()), "Merge"},
    };
    // Guards the table against a lost row. A new command needs its row above and this number
    // raised.
    EXPECT_EQ(commands.size(), 36u);
    for (const auto &[makeCommand, english] : commands) {
        auto command = makeCommand(host);
        // The text is read while the translator is installed, from the Qt command that the undo
        // menu would show.
        EXPECT_EQ(command->undoCommand().text(), english);
    }
    // Takes the translator out again, so that tests later in the same process do not run under
    // Chinese.
    translationpack::remove(translator);
}
