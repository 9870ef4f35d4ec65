// On a sheet of 10^7 rows, a command keeps what its step replaced and shares everything else with
// the sheet: checked by buffer identity and by the bytes it holds, not by time.
#include <QUndoStack>
#include <gtest/gtest.h>

#include "fakeledgerdesk.h"
#include "frame/buffer.h"
#include "sheet/sheetcommands.h"

using namespace tvn;
using namespace tvn::sheet;
using tvn::testing::FakeLedgerdesk;

namespace {

constexpr qsizetype kRows = 10'000'000;
constexpr qint64 kColumnBytes = 8 * kRows;
// a few header cells: what a step that changes the column set or a label keeps beside handles
constexpr qint64 kHeader = 4096;

std::shared_ptr<TvnTbModel> bigBook()
{
    ColumnVector<double> a = uninitialisedCells<double>(kRows), b = uninitialisedCells<double>(kRows);
    for (qsizetype r = 0; r < kRows; ++r) {
        a[std::size_t(r)] = double(r % 1000);
        b[std::size_t(r)] = double(kRows - r);
    }
    auto sheet = std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromDoubles(std::move(a)), Column::fromDoubles(std::move(b))}, QVariantList{"a", "b"})));
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("Big"), sheet);
    book->addsheet(QStringLiteral("Small"), std::make_shared<Sheetgrid>(SheetData(Frame::full(2, 2, 1.0))));
    book->updateViewsheet(QStringLiteral("Big"));
    return book;
}

}  // namespace

TEST(SheetCommandsBig, StepsHoldWhatTheyReplaced)
{
    FakeLedgerdesk host(bigBook());
    const std::shared_ptr<Sheetgrid> big = host.book->at("Big");
    Column a, b;  // the sheet's columns before each step
    auto shares = [&](qsizetype pos, const Column &c) { return big->data().column(pos).sharesStorageWith(c); };

    struct Case {
        const char *name;
        std::function<std::unique_ptr<SheetCommand>()> make;
        qint64 heldAtMost;              // bytes the done step may hold
        std::function<void()> sharing;  // what the done step shares with the sheet before
    };
    const std::vector<Case> cases = {
        {"cell edit",
         [&] {
             return std::make_unique<Edittablevaluecommand>(host.steps,
                                                            QVariantList{7.0, 2.0, QVariantList{7, 0}, "data"});
         },
         64, [&] { EXPECT_TRUE(shares(1, b)); }},
        {"row deletion",
         [&] {
             return std::make_unique<DeleteRowscommand>(host.steps, QList<qsizetype>{5, kRows - 1});
         },
         256, [] {}},
        {"column insert", [&] { return std::make_unique<InsertColumncommand>(host.steps, qsizetype(1)); }, kHeader,
         [&] {
             EXPECT_TRUE(shares(0, a));
             EXPECT_TRUE(shares(2, b));
         }},
        {"column deletion", [&] { return std::make_unique<DeleteColumnscommand>(host.steps, QList<qsizetype>{0}); },
         kColumnBytes + kHeader, [&] { EXPECT_TRUE(shares(0, b)); }},
        {"column move",
         [&] {
             return std::make_unique<Movecolumncommand>(host.steps, QList<qsizetype>{1, 0}, QStringList{"B", "A"});
         },
         kHeader,
         [&] {
             EXPECT_TRUE(shares(0, b));
             EXPECT_TRUE(shares(1, a));
         }},
        {"label", [&] { return std::make_unique<Setaslabelcommand>(host.steps, QString("Y"), QStringList{"B"}); },
         kHeader, [&] { EXPECT_TRUE(shares(0, a) && shares(1, b)); }},
        {"paste: the old cells of the block",
         [&] {
             return std::make_unique<Pastecommand>(host.steps,
                                                   Frame({Column::full(1000, 0.5), Column::full(1000, 0.25)},
                                                         QVariantList{"A", "B"}, Index::range(5000, 6000)),
                                                   false);
         },
         2 * 8 * 1000 + 8 * 1000, [] {}},
        {"sort: the row order only",
         [&] { return std::make_unique<Sortbycolumncommand>(host.steps, QStringList{"B"}, true); }, 4 * kRows, [] {}},
        {"normalisation: the replaced column",
         [&] {
             return std::make_unique<StandNormcommand>(host.steps, QStringList{"A"}, QStringList{"Sigmoid", "all"});
         },
         kColumnBytes, [&] { EXPECT_TRUE(shares(1, b)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        a = std::as_const(*big).data().column(0);
        b = std::as_const(*big).data().column(1);
        QUndoStack stack;
        auto command = c.make();
        const SheetCommand *raw = command.get();
        ASSERT_TRUE(pushCommand(stack, std::move(command)));
        EXPECT_LE(raw->heldBytes(), c.heldAtMost);
        c.sharing();
        stack.undo();
        // undo gives back the very columns (no copy); removed rows are merged back into new ones
        EXPECT_EQ(big->rowcount(), kRows);
        const std::string name = c.name;
        // a paste writes new columns (all or nothing) and undo writes the block back into them
        if (name != "row deletion" && name.rfind("sort", 0) != 0 && name.rfind("paste", 0) != 0) {
            EXPECT_TRUE(shares(1, b));
            if (name != "cell edit") {
                EXPECT_TRUE(shares(0, a));
            }
        }
        EXPECT_EQ(big->data().column(0).number(7), 7.0);
        EXPECT_EQ(big->data().column(1).number(kRows - 1), 1.0);
    }
}

TEST(SheetCommandsBig, SheetStepsMoveSheetsWithoutCopies)
{
    FakeLedgerdesk host(bigBook());
    const std::shared_ptr<Sheetgrid> big = host.book->at("Big");
    QUndoStack stack;

    // a copy shares every column with its source until one of them is written
    ASSERT_TRUE(pushCommand(stack, std::make_unique<copysheet>(host.steps)));
    const std::shared_ptr<Sheetgrid> copy = host.book->viewdfPtr();
    ASSERT_NE(copy, big);
    EXPECT_TRUE(copy->data().column(0).sharesStorageWith(big->data().column(0)));
    EXPECT_TRUE(copy->data().column(1).sharesStorageWith(big->data().column(1)));
    stack.undo();

    // a deleted sheet lives on in its command and comes back as the same object
    auto deletion = std::make_unique<Deletesheetcommand>(host.steps, 0, "Big");
    const SheetCommand *raw = deletion.get();
    ASSERT_TRUE(pushCommand(stack, std::move(deletion)));
    // the sheet itself, which nothing else holds now
    EXPECT_GE(raw->heldBytes(), 2 * kColumnBytes);
    EXPECT_LE(raw->heldBytes(), 2 * kColumnBytes + kHeader);
    stack.undo();
    EXPECT_EQ(host.book->at("Big"), big);
    EXPECT_EQ(raw->heldBytes(), 0);

    // a transpose of 10^7 rows would make 10^7 columns: refused before anything is allocated
    host.setselect(0);
    EXPECT_FALSE(pushCommand(stack, std::make_unique<Transcopecommand>(host.steps)));
    EXPECT_EQ(big->colcount(), 2);
}
