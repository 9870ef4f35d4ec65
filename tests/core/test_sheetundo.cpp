// Undo steps of sheets and workbooks: undo restores the exact sheet, redo the exact result, each
// with one notification, a failing step leaves no trace, and a step holds only what it changed.
#include <cmath>
#include <functional>

#include <QDateTime>
#include <QTimeZone>
#include <QUndoStack>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "core/sheetundo.h"

using namespace tvn;

namespace {

// An invalid QVariant, which Column::fromValues takes as a missing cell in a text column; float
// columns use NaN for the same purpose.
const QVariant None;
const double NaN = std::nan("");

// Six rows of every column type, with missing cells, a header, attrinfo and fit data.
std::shared_ptr<Sheetgrid> mixedSheet()
{
    // Codes index the category list given below: 0 is "lo", 1 "mid", 2 "hi", and -1 names no
    // category, so row 2 has a missing cell here.
    const std::vector<std::int32_t> codes{0, 1, -1, 1, 0, 2};
    // The missing time sits in row 1, where the float and text columns lack a cell too. The cell
    // test writes to that row, so it covers writes over missing cells of three types.
    const std::vector<std::int64_t> times{5, Column::kNaT, 3, 1, 2, 4};
    std::vector<Column> cols{
        Column::fromValues({2.5, NaN, -1.0, 4.0, 0.5, 3.0}),
        Column::fromValues({3, 1, 2, 6, 5, 4}),
        Column::fromValues({"e", None, "c", "a", "b", "d"}),
        Column::fromCategories(std::span<const std::int32_t>(codes), Column::fromValues({"lo", "mid", "hi"})),
        Column::fromDateTimes(std::span<const std::int64_t>(times)),
        Column::fromValues({true, false, true, true, false, false}),
    };
    // Tests address these columns by position as A to F, not by the names passed here: A is the
    // float column, B the int one, F the bool one.
    auto s = std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), QVariantList{"f", "i", "t", "c", "d", "b"})));
    s->setxylabel({"A"}, "X");
    s->setAttrinfo(Dict{{"range", QVariantList{1, 2}}});
    // The sheet needs fit data from the start, otherwise the case that sets it to nullopt would
    // change nothing and its undo would prove nothing.
    s->setFitdata(FitArray::fromFrame(Frame::full(2, 1, 0.5)));
    s->setSheetname("S1");
    return s;
}

// Compares part by part, so that a failure names the part that differs. It goes beyond cell
// values: dtypes, the kind of index, header, attrinfo and fit data must match as well.
void expectSame(const Sheetgrid &a, const Sheetgrid &b)
{
    EXPECT_EQ(a.sheetname(), b.sheetname());
    EXPECT_EQ(a.columns(), b.columns());
    EXPECT_EQ(a.data().dtypeNames(), b.data().dtypeNames());
    EXPECT_TRUE(a.data().equals(b.data())) << qPrintable(a.data().toString()) << qPrintable(b.data().toString());
    EXPECT_TRUE(a.data().index() == b.data().index());
    // Equal labels are not enough: a range that came back from undo as a list of the same labels
    // would be a different sheet.
    EXPECT_TRUE(a.data().index().isRange() == b.data().index().isRange());
    EXPECT_TRUE(a.htinfo().equals(b.htinfo())) << qPrintable(a.htinfo().toString());
    EXPECT_TRUE(a.htinfo().index() == b.htinfo().index());
    EXPECT_EQ(a.attrinfo().keys(), b.attrinfo().keys());
    EXPECT_TRUE(a.attrinfo() == b.attrinfo());
    // Guards the dereference of b.fitdata below. A fatal assertion leaves this helper alone, so
    // the calling test runs on after it.
    ASSERT_EQ(a.fitdata.has_value(), b.fitdata.has_value());
    if (a.fitdata) {
        EXPECT_TRUE(a.fitdata->equals(*b.fitdata));
    }
}

using MakeStep = std::function<std::unique_ptr<SheetStep>(std::shared_ptr<Sheetgrid>)>;
using Kind = SheetRecord::DataKind;

// Turns an operation on a sheet into a factory for its step. The operation is captured by value,
// because the factory runs long after op() has returned, once per fresh sheet.
template <typename Op> MakeStep op(Op f)
{
    return [f](std::shared_ptr<Sheetgrid> s) { return sheetStep(std::move(s), f, QStringLiteral("step")); };
}

}  // namespace

// Runs each kind of edit on its own fresh sheet and checks two things: the round trip through undo
// and redo, and which record the step chose for the data frame.
TEST(SheetUndo, UndoAndRedoRestoreTheExactSheet)
{
    struct Case {
        const char *name;
        MakeStep make;
        Kind kind;  // what the step keeps of the data frame
    };
    const QList<Case> cases = {
        {"column assignment",
         [](auto s) {
             // B holds ints and receives fractions, so undo has to bring back the int dtype along
             // with the cells.
             return replaceColumnsStep(s, {"B"}, {Column::fromValues({0.5, 1.5, 2.5, 3.5, 4.5, 5.5})}, "assign");
         },
         Kind::Columns},
        {"assignment by an expression", op([](Sheetgrid &t) { return t.dataeval(QVariant("A = A * 2")); }),
         Kind::Columns},
        {"row deletion", op([](Sheetgrid &t) {
             // Rows from the middle: undo must put them back between their neighbours, not at the
             // end.
             return t.removeRows({1, 4});
         }),
         Kind::RemovedRows},
        {"deleting the last rows", op([](Sheetgrid &t) {
             // Here 0 to 3 remain, still an unbroken run, unlike 0, 2, 3, 5 in the case before.
             // Undo must restore the original range index from both.
             return t.removeRows({4, 5});
         }),
         Kind::RemovedRows},
        {"rows with missing cells", op([](Sheetgrid &t) { return t.deletenanrows(); }), Kind::RemovedRows},
        {"sort by two keys", op([](Sheetgrid &t) {
             // F has ties, so the second key matters: rows 1, 4, 5 (false) come before 0, 2, 3
             // (true), and among the latter C descends as e, c, a.
             return t.sort(QStringList{"F", "C"}, {true, false});
         }),
         Kind::Permutation},
        {"sort by text with a missing cell", op([](Sheetgrid &t) { return t.sort("C", true); }), Kind::Permutation},
        {"sort by dates, descending", op([](Sheetgrid &t) { return t.sort("E", false); }), Kind::Permutation},
        {"column insert", op([](Sheetgrid &t) { return t.insertColumn(2); }), Kind::Frame},
        {"column removal", op([](Sheetgrid &t) {
             return t.removeColumns({0, 3});
         }),
         Kind::Frame},
        {"column type", op([](Sheetgrid &t) { return t.updatetype("B", "float64"); }), Kind::Columns},
        // six by six: the shape stays, every column is replaced
        {"transpose", op([](Sheetgrid &t) { return t.transcope(); }), Kind::Columns},
        {"paste that adds rows", op([](Sheetgrid &t) {
             // The labels are 5 and 6: row 5 exists and is overwritten, row 6 is new. The added
             // row changes the shape, hence a whole frame is kept.
             return t.pastedata(Frame({Column::fromValues({7, 8})}, QVariantList{"B"}, Index::range(5, 7)), true);
         }),
         Kind::Frame},
        {"whole frame", [](auto s) { return replaceFrameStep(s, Frame::full(3, 6, 1.0), std::nullopt, "frame"); },
         Kind::Frame},
        {"header cell", [](auto s) { return setHeaderCellStep(s, 2, 0, "mV", "unit"); }, Kind::None},
        {"attrinfo",
         [](auto s) {
             return setInfoStep(s, Dict{{"comments", "c"}, {"new", 1}}, "info");
         },
         Kind::None},
        {"fit data", [](auto s) { return setFitdataStep(s, std::nullopt, "fit"); }, Kind::None},
        {"two operations in one step", op([](Sheetgrid &t) {
             // Neither a row order nor a set of removed rows describes both operations together,
             // so the step falls back to the frame. The lambda returns nothing, which counts as
             // success: the push below must yield true.
             t.sort("A", true);
             t.removeRows({0});
         }),
         Kind::Frame},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = mixedSheet();
        int heard = 0;
        auto sub = sheet->changes().subscribe([&](const SheetChange &) { ++heard; });
        // A copy by value, taken before the step exists; it is the reference for each undo below.
        const Sheetgrid before = *sheet;
        QUndoStack stack;
        auto step = c.make(sheet);
        // Taken before the move, since the stack owns the step afterwards. It stays valid while
        // the stack keeps the command.
        const SheetStep *raw = step.get();
        ASSERT_TRUE(pushStep(stack, std::move(step)));
        EXPECT_EQ(raw->state().dataKind(), c.kind);
        EXPECT_EQ(stack.count(), 1);
        const Sheetgrid after = *sheet;
        // Drops what the first run of the step announced, so that the count below covers undo and
        // redo alone.
        heard = 0;
        // A second round shows that the state a step saves while undoing and redoing is as
        // complete as the one it saved at first.
        for (int round = 1; round <= 2; ++round) {
            stack.undo();
            expectSame(*sheet, before);
            stack.redo();
            expectSame(*sheet, after);
            // One notification for each undo and each redo: 2 after the first round, 4 after the
            // second.
            EXPECT_EQ(heard, 2 * round);
        }
        stack.undo();
        // what undo restored is the sheet's own again: writing it leaves the copy alone
        sheet->setCell(0, 0, 99.0);
        EXPECT_EQ(before.data().at(0, 0).toDouble(), 2.5);
    }
}

// A cell that fits its column's dtype is kept as a single cell; a value that forces another dtype
// makes the step keep the column, since every cell is converted with it.
TEST(SheetUndo, ACellStepKeepsOneCellUnlessTheDtypeChanges)
{
    struct Case {
        const char *name;
        qsizetype column;
        QVariant value;
        bool keepsColumn;
    };
    // Each value differs from what row 1 holds in that column, for example 7 over 1 or "hi" over
    // "mid", so no case is an edit without effect.
    const QList<Case> cases = {
        {"float over a missing cell", 0, 9.5, false},
        {"int", 1, 7, false},
        {"text over a missing cell", 2, "z", false},
        {"category", 3, "hi", false},
        {"datetime", 4, QDateTime::fromMSecsSinceEpoch(1000, QTimeZone::utc()), false},
        {"bool", 5, true, false},
        {"int takes a fraction", 1, 0.25, true},
        {"float takes a text", 0, "x", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = mixedSheet();
        const Sheetgrid before = *sheet;
        QUndoStack stack;
        auto step = setCellStep(sheet, 1, c.column, c.value, "Edit Cell");
        const CellStep *raw = step.get();
        ASSERT_TRUE(pushStep(stack, std::move(step)));
        EXPECT_EQ(raw->state().keepsColumn(), c.keepsColumn);
        const Sheetgrid after = *sheet;
        // Without a visible change the undo checks below would pass even for a step that does
        // nothing.
        EXPECT_FALSE(after.data().equals(before.data()));
        stack.undo();
        expectSame(*sheet, before);
        stack.redo();
        expectSame(*sheet, after);
        stack.undo();
        expectSame(*sheet, before);
    }

    // on a long column the write goes in place and the step keeps one cell
    auto sheet = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::full(1'000'000, 1.0), Column::full(1'000'000, 1.0)}, QVariantList{0, 1})));
    // Address of the column's buffer before the edit. If the write copied the column, the address
    // read after the push would differ.
    const double *cells = sheet->data().column(0).doubles().data();
    QUndoStack stack;
    auto step = setCellStep(sheet, 500'000, 0, 2.0, "Edit Cell");
    const CellStep *raw = step.get();
    ASSERT_TRUE(pushStep(stack, std::move(step)));
    EXPECT_EQ(sheet->data().column(0).doubles().data(), cells);
    // One cell against the 8,000,000 bytes that a column of a million doubles takes.
    EXPECT_LT(raw->heldBytes(), 100);
    stack.undo();
    EXPECT_EQ(sheet->data().at(500'000, 0).toDouble(), 1.0);
    // The row lies beyond the million rows. The step is performed directly, without a stack, so
    // the exception is seen as it is thrown.
    EXPECT_THROW(setCellStep(sheet, 2'000'000, 0, 2.0, "Edit Cell")->perform(), IndexError);
}

TEST(SheetUndo, ACombiningPasteInsideTheRowsKeepsTheirLabelsAndOrder)
{
    // Rows 4 and 1 of an existing column and of a new one: no row is added, so the rows keep their
    // order and labels (a range stays a range, unsorted labels stay unsorted), and undo gives the
    // very sheet back.
    const Frame block({Column::fromValues({7.5, 8.5}), Column::fromValues({1.0, 2.0})}, QVariantList{"A", "G"},
                      Index::fromValues({4, 1}));
    // In the reversed labels, label 4 is at position 1 and label 1 at position 4. A paste that
    // went by position instead of label would swap 7.5 and 8.5.
    const struct {
        const char *name;
        Index rows;
    } cases[] = {{"range", Index::range(6)}, {"unsorted labels", Index::fromValues({5, 4, 3, 2, 1, 0})}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = mixedSheet();
        // Changes the index outside the history, so it has to happen before the reference copy is
        // made.
        sheet->data().setIndex(c.rows);
        const Sheetgrid before = *sheet;
        QUndoStack stack;
        ASSERT_TRUE(pushStep(stack, sheetStep(
                                        sheet, [&](Sheetgrid &t) { return t.pastedata(block, true); }, "paste")));
        const Frame &df = sheet->data();
        EXPECT_TRUE(df.index() == c.rows) << qPrintable(df.toString());
        EXPECT_EQ(df.index().isRange(), c.rows.isRange());
        const qsizetype at4 = c.rows.indexOf(4), at1 = c.rows.indexOf(1);
        EXPECT_EQ(df.at(at4, 0).toDouble(), 7.5);
        EXPECT_EQ(df.at(at1, 0).toDouble(), 8.5);
        // Label 0 is not in the block, so its cell must keep its value: 2.5 at position 0 with the
        // range, 3.0 at position 5 with the reversed labels.
        EXPECT_EQ(df.at(c.rows.indexOf(0), 0).toDouble(), before.data().at(c.rows.indexOf(0), 0).toDouble());
        // G is new and stands last; its second value belongs to label 1.
        EXPECT_EQ(df.at(at1, df.columnCount() - 1).toDouble(), 2.0);
        const Sheetgrid after = *sheet;
        stack.undo();
        expectSame(*sheet, before);
        stack.redo();
        expectSame(*sheet, after);
    }
}

// Drives BlockRecord directly, the record for a paste that stays within existing rows and columns
// and needs no dtype change.
TEST(SheetUndo, APasteInsideTheSheetKeepsTheOldCellsOfItsBlock)
{
    // rows 1 and 4 of every column type, one pasted cell missing (it leaves the sheet's cell)
    const Frame block({Column::fromValues({7.5, NaN}), Column::fromValues({8, 9}), Column::fromValues({"p", "q"}),
                       Column::fromCategories(std::vector<std::int32_t>{2, 0}, Column::fromValues({"lo", "mid", "hi"})),
                       Column::fromValues({false, true})},
                      QVariantList{"A", "B", "C", "D", "F"}, Index::fromValues({4, 1}));
    auto sheet = mixedSheet();
    ASSERT_TRUE(BlockRecord::fits(*sheet, block, false));
    // The same block with the flag set, as for a combining paste, is not accepted as a block
    // record.
    EXPECT_FALSE(BlockRecord::fits(*sheet, block, true));
    const Sheetgrid before = *sheet;
    QUndoStack stack;
    // The operation refers to block by reference. That holds because block is declared before the
    // stack and so outlives the step.
    auto step = std::make_unique<StepCommand<BlockRecord>>(
        BlockRecord(sheet), [&](BlockRecord &r) { return r.perform(block); }, "paste");
    const auto *raw = step.get();
    ASSERT_TRUE(pushStep(stack, std::move(step)));
    const Sheetgrid after = *sheet;
    EXPECT_EQ(after.data().at(4, 0).toDouble(), 7.5);
    // Row 1 held "mid"; the block's second row, labelled 1, carries code 0, which is "lo".
    EXPECT_EQ(after.data().at(1, 3).toString(), "lo");
    // Ten cells were overwritten, two rows in five columns, and the limit leaves room for little
    // more than those and their places.
    EXPECT_LT(raw->heldBytes(), 400);
    for (int round = 0; round < 2; ++round) {
        stack.undo();
        expectSame(*sheet, before);
        stack.redo();
        expectSame(*sheet, after);
    }

    // a column of another dtype is converted by the paste, which a block cannot take back
    const Frame text({Column::fromValues({"x"})}, QVariantList{"A"}, Index::fromValues({0}));
    EXPECT_FALSE(BlockRecord::fits(*sheet, text, false));
    // a category the column lacks: the paste fails and nothing changes
    const Frame unknown({Column::fromValues({1.0}),
                         Column::fromCategories(std::vector<std::int32_t>{0}, Column::fromValues({"nowhere"}))},
                        QVariantList{"A", "D"}, Index::fromValues({0}));
    // A could take its value, while D fails. The comparison with the state after the last redo
    // shows that no part of A's write remains.
    BlockRecord failing(sheet);
    EXPECT_THROW(failing.perform(unknown), TypeError);
    expectSame(*sheet, after);
}

// Covers both ways to fail: an operation that returns false makes pushStep return false, while an
// exception passes through to the caller. Either way nothing is pushed.
TEST(SheetUndo, AFailingStepLeavesTheStackAndTheSheetAsTheyWere)
{
    auto sheet = mixedSheet();
    QUndoStack stack;
    ASSERT_TRUE(pushStep(stack, replaceColumnsStep(sheet, {"A"}, {Column::full(6, 1.0)}, "assign")));
    stack.undo();  // a step to redo, which a failing step must not discard
    const Sheetgrid before = *sheet;
    int heard = 0;
    auto sub = sheet->changes().subscribe([&](const SheetChange &) { ++heard; });

    EXPECT_FALSE(pushStep(stack, sheetStep(
                                     sheet, [](Sheetgrid &t) { return t.dataeval(QVariant("A +")); }, "eval")));
    EXPECT_THROW(pushStep(stack, sheetStep(
                                     sheet, [](Sheetgrid &t) { return t.removeRows({99}); }, "rows")),
                 KeyError);
    // Both steps so far failed without changing the sheet, so listeners must have heard nothing.
    // The steps that change it first come after this check.
    EXPECT_EQ(heard, 0);
    // an operation that changes the sheet and then fails is put back
    EXPECT_FALSE(pushStep(stack, sheetStep(
                                     sheet,
                                     [](Sheetgrid &t) {
                                         // Two real changes, a cell from 2.5 to 9.0 and a new row
                                         // order, have to be rolled back although no exception is
                                         // thrown.
                                         t.setCell(0, 0, 9.0);
                                         t.sort("B", true);
                                         return false;
                                     },
                                     "half")));
    EXPECT_THROW(pushStep(stack, sheetStep(
                                     sheet,
                                     [](Sheetgrid &t) {
                                         // Touches the header as well as the rows, so the rollback
                                         // must cover more than the data frame.
                                         t.setHeaderCell(0, 1, "gone");
                                         t.removeRows({0});
                                         throw ValueError("late failure");
                                     },
                                     "late")),
                 ValueError);
    expectSame(*sheet, before);
    EXPECT_EQ(stack.count(), 1);
    // QUndoStack::push deletes the commands that could be redone. That the undone assignment is
    // still there shows that the failed steps never reached the stack.
    EXPECT_TRUE(stack.canRedo());
}

TEST(SheetUndo, AStepOnASheetChangedBehindTheHistoryIsReportedNotApplied)
{
    QList<ErrorReport> reports;
    // QUndoStack::undo returns nothing, so a step that cannot be undone tells of it through this
    // reporter. The lambda refers to the local list and is therefore replaced at the end of the
    // test.
    setErrorReporter([&](const ErrorReport &r) { reports << r; });
    auto sheet = mixedSheet();
    QUndoStack stack;
    ASSERT_TRUE(pushStep(stack, replaceColumnsStep(sheet, {"F"}, {Column::full(6, 1.0)}, "assign")));
    ASSERT_TRUE(pushStep(stack, sheetStep(
                                    sheet, [](Sheetgrid &t) { return t.sort("A", true); }, "sort")));
    // Position 5 is F, the column whose old cells the assignment step holds.
    sheet->removeColumns({5});  // not through the stack
    // Leaves five rows, while the sort step remembers an order of six.
    sheet->removeRows({0});
    const Sheetgrid changed = *sheet;
    stack.undo();  // the sort: the rows no longer match
    stack.undo();  // the assignment: its column is gone
    expectSame(*sheet, changed);
    ASSERT_EQ(reports.size(), 2);
    // The steps are undone last first, so the sort reports first, under the text it was given.
    EXPECT_EQ(reports[0].where, "sort");
    EXPECT_TRUE(reports[1].text.contains("outside the undo history"));
    setErrorReporter({});
}

TEST(SheetUndo, WorkbookStepsRestoreTheSheetList)
{
    auto wb = std::make_shared<TvnTbModel>();
    for (const char *name : {"S1", "S2", "S3"})
        wb->addnewsheet(QString::fromLatin1(name));
    // Makes S2 the current sheet, so deleting it also changes the current index, which undo must
    // restore.
    wb->updateViewsheet("S2");
    const auto s2 = wb->at("S2");
    int heard = 0;
    auto sub = wb->changes().subscribe([&](const SheetChange &) { ++heard; });
    QUndoStack stack;

    auto del = workbookStep(
        wb, [](TvnTbModel &w) { return w.deletesheet("S2"); }, "delete sheet");
    const WorkbookStep *raw = del.get();
    ASSERT_TRUE(pushStep(stack, std::move(del)));
    EXPECT_EQ(wb->datalist(), (QStringList{"S1", "S3"}));
    EXPECT_GT(raw->heldBytes(), 0);  // the deleted sheet lives on in the step
    ASSERT_TRUE(pushStep(stack, workbookStep(
                                    wb, [](TvnTbModel &w) { return w.updatesheetname("S1", "T1"); }, "rename")));
    // The renamed sheet now stands behind S3, so undo has to bring back its place in the list as
    // well as its name.
    EXPECT_EQ(wb->datalist(), (QStringList{"S3", "T1"}));
    heard = 0;

    stack.undo();
    EXPECT_EQ(wb->datalist(), (QStringList{"S1", "S3"}));
    EXPECT_EQ(wb->at("S1")->sheetname(), "S1");
    stack.undo();
    EXPECT_EQ(wb->datalist(), (QStringList{"S1", "S2", "S3"}));
    EXPECT_EQ(wb->at("S2"), s2);  // the very sheet, at its old place
    EXPECT_EQ(wb->currentdataindex(), "S2");
    // The deleted sheet is back in the workbook, so the step no longer counts it as held.
    EXPECT_EQ(raw->heldBytes(), 0);
    EXPECT_EQ(heard, 2);
    stack.redo();
    stack.redo();
    EXPECT_EQ(wb->datalist(), (QStringList{"S3", "T1"}));
    EXPECT_EQ(wb->currentdataindex(), "T1");
    EXPECT_EQ(heard, 4);
    // a sheet step on a sheet of the workbook is heard through the workbook too
    ASSERT_TRUE(pushStep(stack, setCellStep(wb->at("T1"), 0, 0, 1.0, "edit")));
    stack.undo();
    // Two more than before: one for the edit, one for its undo.
    EXPECT_EQ(heard, 6);

    // S3 is taken, so the rename fails, and a failed workbook step notifies nobody either.
    EXPECT_FALSE(pushStep(stack, workbookStep(
                                     wb, [](TvnTbModel &w) { return w.updatesheetname("T1", "S3"); }, "rename")));
    EXPECT_EQ(heard, 6);
}

TEST(SheetUndo, AStepHoldsOnlyWhatItChanged)
{
    // 10^6 rows x 20 float columns (160 MB): the step of a column assignment holds one column,
    // a row deletion the removed cells, a sort the row order.
    const qsizetype n = 1'000'000, ncols = 20;
    std::vector<Column> cols;
    for (qsizetype c = 0; c < ncols; ++c) {
        ColumnVector<double> v(static_cast<std::size_t>(n));
        // 7919 shares no factor with 1,000,000, so each column holds every value from 0 to 999,999
        // once, in scattered order, and sorting meets no ties. The products reach about 7.9
        // billion and need a 64-bit qsizetype.
        for (qsizetype r = 0; r < n; ++r)
            v[std::size_t(r)] = double((r * 7919 + c * 104729) % n);
        cols.push_back(Column::fromDoubles(std::move(v)));
    }
    auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), Index::range(ncols))));
    // 8,000,000 bytes for a column and 160,000,000 for the sheet, the yardsticks for the limits
    // below.
    const qint64 column = n * 8, sheetBytes = ncols * column;
    const Sheetgrid before = *sheet;
    QUndoStack stack;

    auto assign = replaceColumnsStep(sheet, {"C"}, {Column::full(n, 1.0)}, "assign");
    const SheetStep *a = assign.get();
    ASSERT_TRUE(pushStep(stack, std::move(assign)));
    EXPECT_EQ(a->heldBytes(), column);
    stack.undo();
    EXPECT_EQ(a->heldBytes(), column);  // now the assigned column
    EXPECT_TRUE(sheet->data().equals(before.data()));
    stack.redo();

    auto rows = sheetStep(
        sheet,
        [](Sheetgrid &t) {
            // First, middle and last row, so undo has to insert at both ends and in between.
            return t.removeRows({0, 500000, 999999});
        },
        "rows");
    const SheetStep *r = rows.get();
    ASSERT_TRUE(pushStep(stack, std::move(rows)));
    // 504 bytes: three rows of 20 cells at 8 bytes each, plus 8 bytes per row to say which one it
    // was.
    EXPECT_LE(r->heldBytes(), 3 * ncols * 8 + 3 * 8);

    auto sort = sheetStep(
        sheet, [](Sheetgrid &t) { return t.sort("A", false); }, "sort");
    const SheetStep *s = sort.get();
    ASSERT_TRUE(pushStep(stack, std::move(sort)));
    EXPECT_LE(s->heldBytes(), n * 4);  // one 32-bit row position per row
    // At most 8,000,000 + 504 + 4,000,000 bytes, about 12 MB, against a limit of 20 MB.
    EXPECT_LT(a->heldBytes() + r->heldBytes() + s->heldBytes(), sheetBytes / 8);

    // Takes back the sort, then the row deletion, then the assignment; each step finds the sheet
    // as it left it.
    stack.undo();
    stack.undo();
    stack.undo();
    EXPECT_TRUE(sheet->data().equals(before.data()));
    EXPECT_TRUE(sheet->data().index() == before.data().index());
}
