// The one mutation path of sheets and workbooks: one notification per operation that changed
// something, none for one that failed, naming the sheet and what changed.
#include <cmath>
#include <functional>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"

using namespace tvn;

namespace {

using C = SheetChange;

// A workbook with two sheets: S1 (A float with a NaN, B int, C text) in view, and S2.
struct Fixture {
    // The subscriptions are declared after the record and the counter they write to, so they are
    // destroyed first and no callback can reach a member that is already gone.
    std::shared_ptr<TvnTbModel> wb = std::make_shared<TvnTbModel>();
    std::shared_ptr<Sheetgrid> s1;
    std::vector<SheetChange> heard;  // what the workbook's observer heard
    int sheetHeard = 0;              // what the sheet's own observer heard
    ChangeNotifier::Subscription wbSub, sheetSub;

    // Both callbacks capture this, so a Fixture has to stay at the address where it was built.
    Fixture()
    {
        // The column types matter to the cases: B holds ints, so writing 2.5 there changes its
        // type, and C holds text, so it cannot become int64. The NaN in row 1 of A gives the NaN
        // row deletion a row to drop.
        Frame f({Column::fromValues({1.0, std::nan(""), 3.0, 2.0}), Column::fromValues({4, 3, 2, 1}),
                 Column::fromValues({"a", "b", "c", "d"})},
                QVariantList{"x", "y", "z"});
        s1 = std::make_shared<Sheetgrid>(SheetData(std::move(f)));
        // S2 goes in first and S1 last, which leaves S1 in view.
        wb->addsheet(QStringLiteral("S2"),
                     std::make_shared<Sheetgrid>(SheetData::fromArray(2, 1, std::vector{1.0, 2.0})));
        wb->addsheet(QStringLiteral("S1"), s1);
        // Subscribing comes after both addsheet calls, so heard starts empty and holds only what a
        // test itself causes.
        wbSub = wb->changes().subscribe([this](const SheetChange &c) { heard.push_back(c); });
        sheetSub = s1->changes().subscribe([this](const SheetChange &) { ++sheetHeard; });
    }
};

// One row of the table: an operation run on a fresh Fixture and the notification expected from it.
struct Case {
    const char *name;
    std::function<void(Fixture &)> op;
    // The mask is compared for equality, so an extra part fails a case just as a missing one does.
    // Zero also covers an operation with nothing to do, such as viewing the sheet already in view.
    unsigned parts;  // what the one notification must name; 0: the operation fails, none
    // An empty string means the notification is expected to name no sheet.
    const char *sheet = "S1";
};

}  // namespace

TEST(SheetChanges, OneNotificationPerOperationNoneForAFailure)
{
    // Parts tell apart operations that look alike: 5.0 written into the float column A is Cells
    // alone, while 2.5 written into the int column B must also convert the column and so adds
    // Columns.
    const QList<Case> cases = {
        {"cell edit", [](Fixture &f) { f.s1->setCell(0, 0, 5.0); }, C::Cells},
        {"cell edit that upcasts", [](Fixture &f) { f.s1->setCell(0, 1, 2.5); }, C::Cells | C::Columns},
        {"header cell", [](Fixture &f) { f.s1->setHeaderCell(2, 0, "mV"); }, C::Header},
        {"live column record", [](Fixture &f) { (*f.s1)[QVariant("A")].column().setUnit("pA"); }, C::Header},
        {"column assignment",
         [](Fixture &f) {
             f.s1->assignColumns({"B"}, {Column::fromValues({9, 9, 9, 9})});
         },
         C::Columns},
        {"replace data",
         [](Fixture &f) {
             f.s1->replacedata({"A", "B"}, Frame::full(4, 2, 0.5).toNumpy());
         },
         C::Columns},
        {"column insert", [](Fixture &f) { f.s1->insertColumn(1, QString("new")); }, C::ColumnSet | C::Header},
        {"column remove",
         [](Fixture &f) {
             // Two columns go in one call, and still one notification is expected, not one per
             // column.
             f.s1->removeColumns({0, 2});
         },
         C::ColumnSet | C::Header},
        {"column move",
         [](Fixture &f) {
             // The same three columns remain, yet a new order counts as ColumnSet because their
             // positions change.
             f.s1->columndrag({"C", "A", "B"});
         },
         C::ColumnSet | C::Header},
        {"column names", [](Fixture &f) { f.s1->retitleform("letter", "c", ""); }, C::Header},
        {"labels of some columns",
         [](Fixture &f) {
             f.s1->setxylabel({"A", "B"}, "Y");
         },
         C::Header},
        {"column type", [](Fixture &f) { f.s1->updatetype("B", "float64"); }, C::Columns | C::Header},
        {"row delete",
         [](Fixture &f) {
             // These are row labels, not plain positions: a label that does not exist raises
             // KeyError, as the case for label 99 below checks.
             f.s1->removeRows({1, 3});
         },
         C::Rows},
        {"rows with NaN", [](Fixture &f) { f.s1->deletenanrows(); }, C::Rows},
        {"sort", [](Fixture &f) { f.s1->sort("B", true); }, C::Rows},
        {"eval into a column", [](Fixture &f) { f.s1->dataeval(QVariant("A = A * 2")); }, C::Columns | C::Header},
        {"eval a new column", [](Fixture &f) { f.s1->dataeval(QVariant("D = A + B")); }, C::ColumnSet | C::Header},
        {"find and replace",
         [](Fixture &f) {
             // B holds 4, 3, 2, 1, so the condition B > 2 matches 4 and 3 and the replacement has
             // something to change.
             Dict cond{{"cond", ">"}, {"value", 2}};
             f.s1->seekswapform(
                 Dict{{"cols", QVariantList{"B"}}, {"type", "num"}, {"cond1", cond.toVariant()}, {"newvalue", 0}});
         },
         C::Columns},
        {"paste", [](Fixture &f) { f.s1->pastedata(Frame({Column::fromValues({7.0})}, QVariantList{"A"}), false); },
         C::Columns | C::Header},
        {"transpose", [](Fixture &f) { f.s1->transcope(); }, C::Data | C::Header},
        {"grouping",
         [](Fixture &f) {
             // A single cut at 2.5 splits the B values 4, 3, 2, 1 into two groups, 4 and 3 against
             // 2 and 1.
             QList<double> cuts{2.5};
             f.s1->statehopformgroupby("B", cuts);
         },
         C::ColumnSet | C::Header},
        {"attrinfo",
         [](Fixture &f) {
             f.s1->setAttrinfo(Dict{{"comments", "c"}});
         },
         C::Info},
        {"fit data", [](Fixture &f) { f.s1->setFitdata(FitArray::fromFrame(Frame::full(1, 1, 0.0))); }, C::Info},
        {"whole frame", [](Fixture &f) { f.s1->setData(Frame::full(2, 3, 1.0)); }, C::Data},
        {"header through the workbook", [](Fixture &f) { f.wb->setViewdatainfos(f.s1->htinfo().copy()); }, C::Header},
        {"a whole sheet assigned", [](Fixture &f) { *f.s1 = Sheetgrid(); }, C::Everything},
        // workbook operations
        {"new sheet", [](Fixture &f) { f.wb->addnewsheet(QString("S3")); }, C::SheetList | C::Current, "S3"},
        {"delete a sheet not in view", [](Fixture &f) { f.wb->deletesheet("S2"); }, C::SheetList, "S2"},
        {"delete the sheet in view", [](Fixture &f) { f.wb->deletesheet("S1"); }, C::SheetList | C::Current, ""},
        {"rename", [](Fixture &f) { f.wb->updatesheetname("S1", "T1"); }, C::SheetList | C::Name | C::Current, ""},
        {"view another sheet", [](Fixture &f) { f.wb->updateViewsheet("S2"); }, C::Current, "S2"},
        {"log", [](Fixture &f) { f.wb->appendlog(QString("note")); }, C::Log, ""},
        {"analysis adds a sheet", [](Fixture &f) { f.wb->exprform("B > 1"); }, C::SheetList | C::Current, "Sheet1"},
        {"the dictionary's own insert", [](Fixture &f) { f.wb->insert("S9", std::make_shared<Sheetgrid>()); },
         C::SheetList, "S9"},
        // failures: nothing changes, nothing is told
        {"eval that fails", [](Fixture &f) { EXPECT_FALSE(f.s1->dataeval(QVariant("A +")).first); }, 0},
        {"unknown row label", [](Fixture &f) { EXPECT_THROW(f.s1->removeRows({99}), KeyError); }, 0},
        {"conversion that fails", [](Fixture &f) { EXPECT_FALSE(f.s1->updatetype("C", "int64").first); }, 0},
        {"removing every column",
         [](Fixture &f) {
             // Refusals come in two forms: some operations return false, alone or first in a pair,
             // and others throw. Each failing case checks its own form inside the lambda, and the
             // loop then checks the silence.
             EXPECT_FALSE(f.s1->removeColumns({0, 1, 2}).first);
         },
         0},
        {"taken column key", [](Fixture &f) { EXPECT_THROW(f.s1->insertColumn(0, QString("A")), ValueError); }, 0},
        {"assignment of a wrong length",
         [](Fixture &f) { EXPECT_THROW(f.s1->assignColumns({"A"}, {Column::fromValues({1.0})}), ValueError); }, 0},
        {"sort by a missing key", [](Fixture &f) { EXPECT_THROW(f.s1->sort("Q", true), KeyError); }, 0},
        {"rename onto a taken name", [](Fixture &f) { EXPECT_FALSE(f.wb->updatesheetname("S1", "S2")); }, 0},
        {"view the sheet in view", [](Fixture &f) { f.wb->updateViewsheet("S1"); }, 0},
        {"a log entry that is no text", [](Fixture &f) { EXPECT_THROW(f.wb->appendlog(QVariant(3)), TypeError); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new Fixture per case keeps one operation's changes and notifications out of the next.
        Fixture f;
        // This copy is taken before the operation so that a failed one can be shown to have left
        // the data as it was.
        const Sheetgrid before = *f.s1;
        c.op(f);
        if (!c.parts) {
            EXPECT_TRUE(f.heard.empty());
            EXPECT_EQ(f.sheetHeard, 0);
            // Column A contains a NaN, so this holds only if equals() accepts a NaN in the same
            // place on both sides. The header is not compared here.
            EXPECT_TRUE(f.s1->data().equals(before.data()));
            continue;
        }
        // An assertion rather than an expectation, because heard[0] is read next. When it fails it
        // leaves the whole test, so the remaining cases do not run.
        ASSERT_EQ(f.heard.size(), 1u);
        EXPECT_EQ(f.heard[0].parts, c.parts);
        EXPECT_EQ(f.heard[0].sheet, QString::fromLatin1(c.sheet));
    }
}

// The steps share one Fixture and heard is not cleared, so each index below relies on every
// earlier step having sent exactly one notification.
TEST(SheetChanges, NotificationsLocateTheChange)
{
    Fixture f;
    // The arguments are row, then column. The value is an int going into the int column B, so no
    // conversion is involved.
    f.s1->setCell(2, 1, 7);
    ASSERT_EQ(f.heard.size(), 1u);
    // The source is the address of the sheet object itself, which identifies it whatever key it is
    // held under.
    EXPECT_EQ(f.heard[0].source, f.s1.get());
    EXPECT_EQ(f.heard[0].firstRow, 2);
    EXPECT_EQ(f.heard[0].lastColumn, 1);
    EXPECT_FALSE(f.heard[0].reshaped());

    f.s1->assignColumns({"C", "A"}, {Column::fromValues({1, 2, 3, 4}), Column::fromValues({1, 2, 3, 4})});
    // The call named C before A, but the notification lists positions in ascending order: A is 0
    // and C is 2.
    EXPECT_EQ(f.heard[1].columns, (QList<qsizetype>{0, 2}));

    f.wb->updatesheetname("S1", "T1");
    EXPECT_EQ(f.heard[2].oldName, "S1");
    // Renaming the key in the workbook also renames the sheet object.
    EXPECT_EQ(f.s1->sheetname(), "T1");
    // a change after the rename is named by the new key
    f.s1->setCell(0, 0, 1.0);
    EXPECT_EQ(f.heard[3].sheet, "T1");
}

TEST(SheetChanges, ObserversLeaveAndSheetsLeaveTheirWorkbook)
{
    Fixture f;
    // This shared pointer keeps the sheet alive after the workbook drops it, so it can still be
    // edited below.
    std::shared_ptr<Sheetgrid> s2 = f.wb->at("S2");
    f.wb->deletesheet("S2");
    // The deletion sends a notification of its own, which must not be mistaken for one from the
    // edit that follows.
    f.heard.clear();
    s2->setCell(0, 0, 3.0);  // no longer the workbook's: the workbook is not told
    EXPECT_TRUE(f.heard.empty());

    f.wbSub.reset();
    f.s1->setCell(0, 0, 3.0);
    EXPECT_TRUE(f.heard.empty());
    // Ending the workbook observer's subscription leaves the sheet's own observer in place, and it
    // hears this one edit.
    EXPECT_EQ(f.sheetHeard, 1);

    // a copy or a move of a sheet starts without observers; the original keeps its own
    Sheetgrid copy = *f.s1;
    EXPECT_EQ(copy.changes().observerCount(), 0);
    Sheetgrid moved = std::move(copy);
    EXPECT_EQ(moved.changes().observerCount(), 0);
    // The two are the workbook's subscription and sheetSub; copying the sheet took neither away.
    EXPECT_EQ(f.s1->changes().observerCount(), 2);

    // a copied workbook holds the same sheets and tells its own observers, not the original's
    f.wbSub = f.wb->changes().subscribe([&](const SheetChange &c) { f.heard.push_back(c); });
    int copyHeard = 0;
    {
        // From here two workbooks watch the same sheet object, and the edit below must reach the
        // observers of each once.
        TvnTbModel copy = *f.wb;
        auto copySub = copy.changes().subscribe([&](const SheetChange &) { ++copyHeard; });
        f.s1->setCell(0, 0, 4.0);
    }
    f.s1->setCell(0, 0, 5.0);  // the copy is gone: nothing dangles
    EXPECT_EQ(copyHeard, 1);
    // The original's observer hears both edits, 4.0 and 5.0, while the copy's observer was there
    // only for 4.0.
    EXPECT_EQ(f.heard.size(), 2u);

    // a subscription outliving its workbook is harmless
    ChangeNotifier::Subscription late;
    {
        TvnTbModel local;
        late = local.changes().subscribe([](const SheetChange &) {});
    }
    // The subscription has to notice that its notifier is gone, and the reset after it must then
    // do nothing.
    EXPECT_FALSE(late.isActive());
    late.reset();
}

TEST(SheetChanges, ASheetHeldUnderSeveralKeysIsWatchedUntilItsLastKeyGoes)
{
    Fixture f;
    f.wb->insert("again", f.s1);  // the same sheet under a second key
    EXPECT_EQ(f.s1->changes().observerCount(), 2) << "one subscription per sheet, not per key";
    // Returns how many notifications the operation and a following edit of s1 cause together: 2
    // means the workbook still watches s1, 1 means only the operation itself was heard.
    const auto heardAfter = [&](auto op) {
        f.heard.clear();
        op();
        f.s1->setCell(0, 0, 9.0);
        return f.heard.size();
    };
    EXPECT_EQ(heardAfter([&] { f.wb->remove("S1"); }), 2u) << "held by 'again' still";
    EXPECT_EQ(f.heard.back().sheet, "again") << "named by the key that holds it";
    // a key replaced by another sheet lets the sheet it held go
    auto other = std::make_shared<Sheetgrid>(SheetData::fromArray(1, 1, std::vector{1.0}));
    // Only the replacement is heard. "again" was the last key holding s1, so the edit of s1 that
    // follows no longer reaches the workbook.
    EXPECT_EQ(heardAfter([&] { f.wb->insert("again", other); }), 1u);
    // What remains is sheetSub, the fixture's own subscription.
    EXPECT_EQ(f.s1->changes().observerCount(), 1);
    f.heard.clear();
    other->setCell(0, 0, 2.0);
    ASSERT_EQ(f.heard.size(), 1u);
    EXPECT_EQ(f.heard[0].sheet, "again");
    // a renamed sheet is still found under its key
    other->setSheetname("elsewhere");
    f.heard.clear();
    other->setCell(0, 0, 3.0);
    ASSERT_EQ(f.heard.size(), 1u);
    EXPECT_EQ(f.heard[0].sheet, "again");
    // The helper edits s1, which was let go earlier, so the 1 is the removal alone. Whether the
    // taken sheet is still watched is checked separately by editing it below.
    EXPECT_EQ(heardAfter([&] { f.wb->take("again"); }), 1u);
    f.heard.clear();
    other->setCell(0, 0, 4.0);
    EXPECT_TRUE(f.heard.empty());
}

TEST(SheetChanges, AnObserverMayChangeTheSheetItHears)
{
    // a view that writes back (a derived column kept up to date) starts an operation of its own
    Fixture f;
    // Counts the Cells notifications heard and is never lowered, so the observer writes back once
    // only.
    int depth = 0;
    // Declared after the fixture and the counter, so the subscription ends before the things its
    // callback refers to.
    auto sub = f.s1->changes().subscribe([&](const SheetChange &c) {
        if (c.has(C::Cells) && depth++ == 0)
            f.s1->setHeaderCell(0, 0, "edited");
    });
    f.s1->setCell(0, 0, 2.0);
    // One is for the edit and one for the header the observer wrote; a nested operation is not
    // merged into the one that set it off.
    ASSERT_EQ(f.heard.size(), 2u);
    // The order is fixed too: the workbook hears the edit first, although the header was set while
    // that edit was still being delivered.
    EXPECT_EQ(f.heard[0].parts, unsigned(C::Cells));
    EXPECT_EQ(f.heard[1].parts, unsigned(C::Header));
}
