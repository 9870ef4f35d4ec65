// The checkable item table: rows, check states and the check-all header, offscreen, with the
// model tester watching every reset.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include "sheet/tickgrid.h"

using namespace tvn::project;

using namespace tvn::sheet;

namespace {

// Drives ItemModel through the Qt model interface, then through a shown table view whose header
// box sets all rows. The rows come from items, and checks reads the ticks back as one list, so a
// test compares the whole column at once. Signal spies tell a single-row change, a reset and a
// header click apart by their counts. The last test needs a window on screen before it clicks,
// since the click position is computed from the header's layout.
QList<QVariantList> items(int rows, int values)
{
    QList<QVariantList> out;
    for (int r = 0; r < rows; ++r) {
        QVariantList item;
        // Row 1 of four values holds 10, 11, 12, 13.
        for (int v = 0; v < values; ++v)
            item << r * 10 + v;
        out << item;
    }
    return out;
}

// Anything other than Qt::Checked counts as false, also an invalid variant, whose toInt() is 0.
QList<bool> checks(const ItemModel &model)
{
    QList<bool> out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << (model.data(model.index(r, 0), Qt::CheckStateRole).toInt() == Qt::Checked);
    return out;
}

}  // namespace

TEST(ItemModel, CellsNameTheirPlaceAndOnlyTheFirstColumnChecks)
{
    ItemModel model(items(3, 4));
    // In Fatal mode a broken model rule aborts the run instead of failing one expectation.
    // Declared after the model, the tester is destroyed before it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(checks(model), QList<bool>(3, true));
    // The stored value here is 12; the display text is built from the one-based position instead.
    EXPECT_EQ(model.data(model.index(1, 2)).toString(), QStringLiteral("Row 2, Column 3"));
    for (int c = 0; c < 4; ++c) {
        const QModelIndex cell = model.index(0, c);
        EXPECT_EQ(model.data(cell, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        // The other columns must give an invalid variant, not Qt::Unchecked, because a view draws
        // a check box for any valid check state.
        EXPECT_EQ(model.data(cell, Qt::CheckStateRole).isValid(), c == 0) << c;
        EXPECT_EQ(model.data(cell, Qt::ToolTipRole).isValid(), c == 0) << c;
        // The flags are compared whole, so a cell that became selectable or editable would fail
        // too.
        EXPECT_EQ(model.flags(cell), c == 0 ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
    }
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::EditRole).isValid());

    // the first item alone gives the width; no items, no columns
    ItemModel ragged({QVariantList{1, 2}, QVariantList{1, 2, 3, 4, 5}});
    EXPECT_EQ(ragged.columnCount(), 2);
    ItemModel none({});
    EXPECT_EQ(none.columnCount(), 0);
    EXPECT_EQ(none.rowCount(), 0);
}

TEST(ItemModel, HeadersNameTwoColumnsOnly)
{
    ItemModel model(items(2, 4));
    struct Case {
        int section;
        Qt::Orientation orientation;
        int role;
        QVariant want;
    };
    // The model has four columns, yet section 2 already has no title; an empty want stands for an
    // invalid variant.
    const Case cases[] = {
        {0, Qt::Horizontal, Qt::DisplayRole, QStringLiteral("Title 1")},
        {1, Qt::Horizontal, Qt::DisplayRole, QStringLiteral("Title 2")},
        {2, Qt::Horizontal, Qt::DisplayRole, {}},
        {0, Qt::Vertical, Qt::DisplayRole, {}},
        {0, Qt::Horizontal, Qt::ToolTipRole, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(model.headerData(c.section, c.orientation, c.role), c.want) << c.section << " " << c.role;
}

TEST(ItemModel, OneRowChangesAloneAndOtherEditsAreIgnored)
{
    ItemModel model(items(3, 4));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    EXPECT_TRUE(model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(checks(model), (QList<bool>{true, false, true}));
    // The tooltip value follows the row's check state.
    EXPECT_FALSE(model.data(model.index(1, 0), Qt::ToolTipRole).toBool());
    EXPECT_EQ(changed.count(), 1);  // a view repaints the box at once

    // another column or another role: accepted, nothing changes
    EXPECT_TRUE(model.setData(model.index(0, 1), Qt::Unchecked, Qt::CheckStateRole));
    // The true result does not tell whether anything changed; only the states and the signal count
    // do.
    EXPECT_TRUE(model.setData(model.index(0, 0), Qt::Unchecked, Qt::EditRole));
    EXPECT_EQ(checks(model), (QList<bool>{true, false, true}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(ItemModel, HeaderClickAndUpdateResetEveryRow)
{
    ItemModel model(items(2, 4));
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    model.headerClick(false);
    EXPECT_EQ(checks(model), QList<bool>(2, false));
    model.headerClick(true);
    EXPECT_EQ(checks(model), QList<bool>(2, true));
    EXPECT_EQ(model.rowCount(), 2);
    // One row is unticked first, so the all-true list after update shows that old ticks are not
    // carried over to the new items.
    model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
    model.update(items(5, 3));
    EXPECT_EQ(checks(model), QList<bool>(5, true));
    EXPECT_EQ(model.columnCount(), 3);
    // Two header clicks and one update make three; the setData between them must not reset the
    // model.
    EXPECT_EQ(resets.count(), 3);
}

TEST(ItemModel, TheHeadersBoxChecksAndUnchecksAllRows)
{
    // The unique_ptr owns the view; the pointers below are borrowed from it. Each cast gives null
    // on a type mismatch, hence the assertions before use.
    std::unique_ptr<QWidget> demo(tickgridDemo());
    auto *view = qobject_cast<QTableView *>(demo.get());
    ASSERT_NE(view, nullptr);
    auto *model = qobject_cast<ItemModel *>(view->model());
    auto *header = qobject_cast<CheckBoxHeader *>(view->horizontalHeader());
    ASSERT_NE(model, nullptr);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->columnCount(), 4);
    demo->resize(500, 200);
    demo->show();
    // Section positions are only dependable once the window is exposed and pending layout events
    // have run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(demo.get()));
    QApplication::processEvents();

    QSignalSpy clicked(header, &CheckBoxHeader::clicked);
    // The centre of the box in viewport coordinates: the start of section 0, plus the box's
    // offset, plus half its size.
    const QPoint box(header->sectionPosition(0) + header->_x_offset + header->_width / 2,
                     header->_y_offset + header->_height / 2);
    // the header's box starts off while the row starts checked: the first click keeps it checked
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(clicked.count(), 1);
    // The signal's first argument is the box's new state, which every row then takes.
    EXPECT_TRUE(clicked.at(0).at(0).toBool());
    EXPECT_EQ(checks(*model), QList<bool>{true});
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, box);
    EXPECT_FALSE(clicked.at(1).at(0).toBool());
    EXPECT_EQ(checks(*model), QList<bool>{false});
    // a press beside the box leaves everything as it is
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionPosition(1) + 40, box.y()));
    EXPECT_EQ(clicked.count(), 2);
    EXPECT_FALSE(header->isOn);
}
