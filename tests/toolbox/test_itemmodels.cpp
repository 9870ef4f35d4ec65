// The toolbox's item models under Qt's model tester: the per-stage table view, the event list
// with its query filter, the filter list and its query text, and the delete-button delegate.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QListView>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStyleOptionViewItem>

#include "fixtures.h"
#include "toolbox/itemmodels.h"
#include "toolboxui/deletebuttondelegate.h"

using namespace tvn;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;
using tvn::testing::smallModel;
using tvn::testing::stageTable;

namespace {

// Events signal1, signal2, signal10 (added in that order); 2 and 10 fitted.
std::unique_ptr<SignalModel> listFixture()
{
    // Builds the document that the list tests share, over a ramp trace of 5000 samples. The caller
    // owns it, while the list models only take a raw pointer to it.
    auto m = std::make_unique<SignalModel>();
    m->setFs(1000);
    m->setRawdata(tvn::testing::rampTrace(5000));
    // Names 1, 2 and 10 tell the document's own order from a text sort, which would put signal10
    // before signal2. Event 2 covers samples 200 to 250 under the key "signal2".
    for (int k : {1, 2, 10})
        m->putEvent(eventKey(k), SignalArray::make(100 * k, 100 * k + 50, k));
    // The arguments are label, stage times, stageCount and InitialTime. Event 2 therefore has
    // three rows with stageCount 2 and event 10 has one row with stageCount 1, which the combined
    // query below relies on.
    m->event("signal2").setSignal(stageTable(2, {1, 4, 6}, 2, 200));
    m->event("signal10").setSignal(stageTable(10, {5}, 1, 1000));
    return m;
}

}  // namespace

// Covers the read-only table view: one updatedata() call swaps the whole table, and each role is
// then checked for numbers, missing values, flags and the marker colour.
TEST(Eventgrid, CellsHeadersAndReset)
{
    Eventgrid grid;
    // The tester is attached while the grid is still empty, so it also follows the later resets.
    // In Fatal mode a broken model rule aborts the run instead of adding a test failure.
    QAbstractItemModelTester tester(&grid, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(grid.rowCount(), 0);
    EXPECT_EQ(grid.columnCount(), 0);

    // Each column has a kind of its own: floats with a NaN, integers, mixed values with a null and
    // an infinity, and the marker column. All have three rows, as the index does.
    std::vector<Column> cols{Column::fromDoubles(std::vector<double>{0.123456, 2.5, std::nan("")}),
                             Column::fromInt64(std::vector<std::int64_t>{3, 4, 5}),
                             Column::fromValues({true, QVariant(), std::numeric_limits<double>::infinity()}),
                             Column::fromDoubles(std::vector<double>{1.0, 0.0, std::nan("")})};
    // The index 5, 6, 7 differs from the row positions, so a vertical header that merely counted
    // rows would be caught: row 2 has to read 7.
    auto frame =
        std::make_shared<Frame>(std::move(cols), QVariantList{"a", "b", "c", "marker"}, Index::fromValues({5, 6, 7}));
    QSignalSpy reset(&grid, &QAbstractItemModel::modelReset);
    grid.updatedata(frame);
    EXPECT_EQ(reset.count(), 1);
    struct Cell {
        int r, c;
        const char *display, *tip;
    };
    // Floats are shown with four decimals and keep their full value in the tooltip, so 0.123456
    // reads 0.1235. Integers get no decimals, a flag reads "True", infinity reads "inf", and NaN
    // and null are both empty text.
    for (const Cell &cell :
         {Cell{0, 0, "0.1235", "0.123456"}, Cell{1, 0, "2.5000", "2.5"}, Cell{2, 0, "", ""}, Cell{0, 1, "3", "3"},
          Cell{0, 2, "True", "True"}, Cell{1, 2, "", ""}, Cell{2, 2, "inf", "inf"}}) {
        const QModelIndex i = grid.index(cell.r, cell.c);
        EXPECT_EQ(grid.data(i).toString(), cell.display) << cell.r << "," << cell.c;
        EXPECT_EQ(grid.data(i, Qt::ToolTipRole).toString(), cell.tip) << cell.r << "," << cell.c;
        EXPECT_EQ(grid.data(i, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        EXPECT_FALSE(grid.data(i, Qt::EditRole).isValid());
    }
    // The colour comes from the marker column (column 3) although column 0 is asked: marker 1.0
    // colours row 0, while 0.0 in row 1 and NaN in row 2 leave no colour at all.
    EXPECT_EQ(grid.data(grid.index(0, 0), Qt::BackgroundRole).value<QColor>(), QColor(228, 181, 255, 255));
    EXPECT_FALSE(grid.data(grid.index(1, 0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(grid.data(grid.index(2, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(grid.headerData(0, Qt::Horizontal).toString(), "a");
    EXPECT_EQ(grid.headerData(2, Qt::Vertical).toInt(), 7);
    EXPECT_EQ(grid.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_FALSE(grid.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    EXPECT_FALSE(grid.flags(grid.index(0, 0)).testFlag(Qt::ItemIsEditable));
    // A null table is valid input and empties the grid.
    grid.updatedata(nullptr);
    EXPECT_EQ(grid.rowCount(), 0);
}

TEST(ManualListModel, RowsChecksAndLooks)
{
    auto m = listFixture();
    // The list gets a bare pointer, so m must be declared first: locals are destroyed in reverse
    // order and the document then outlives the list.
    ManualListModel list(m.get());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.get_filtered_datalist(), (QStringList{"signal1", "signal2", "signal10"}));
    EXPECT_EQ(list.rowCount(), 3);
    EXPECT_EQ(list.currentindex(1), "signal2");
    EXPECT_EQ(list.data(list.index(0), Qt::ToolTipRole).toString(), "signal1");
    // Event 1 has no table and gives invalid values for colour and font, which leaves the look to
    // the view. Event 2 is fitted and gets both the colour and the bold font.
    EXPECT_FALSE(list.data(list.index(0), Qt::BackgroundRole).isValid());
    EXPECT_FALSE(list.data(list.index(0), Qt::FontRole).isValid());
    EXPECT_EQ(list.data(list.index(1), Qt::BackgroundRole).value<QColor>(), QColor(228, 181, 255));
    EXPECT_TRUE(list.data(list.index(1), Qt::FontRole).value<QFont>().bold());

    QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);
    // The event stores 1 or 0 and not Qt's enum value. Qt::Checked is 2 and becomes 1;
    // Qt::PartiallyChecked is 1 and becomes 0, since only a full check counts.
    EXPECT_TRUE(list.setData(list.index(2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(m->event("signal10").checked(), 1);
    ASSERT_EQ(changed.count(), 1);
    // The third argument of dataChanged lists the roles, and it names the check state alone, so
    // views need not fetch text or colours again.
    EXPECT_EQ(changed[0][2].value<QList<int>>(), QList<int>{Qt::CheckStateRole});
    EXPECT_TRUE(list.setData(list.index(2), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(m->event("signal10").checked(), 0);
    // A role other than the check state is refused and announces nothing: the count stays at the
    // two changes made above.
    EXPECT_FALSE(list.setData(list.index(2), "x", Qt::DisplayRole));
    EXPECT_EQ(changed.count(), 2);
}

TEST(ManualListModel, QueryFilter)
{
    auto m = listFixture();
    ManualListModel list(m.get());
    QAbstractItemModelTester tester(&list, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy outcome(&list, &ManualListModel::filterressig);

    // The field applied is expected twice, as the return value of apply_filter() and as the
    // argument of filterressig.
    struct Case {
        QString query;
        bool applied;
        QStringList rows;
    };
    // Time 4 and 6 are rows of event 2, 5 of event 10; labels are floats mapped to integer keys.
    const std::vector<Case> cases{{"Time > 3", true, {"signal2", "signal10"}},
                                  {"Time > 4.5 and stageCount == 1", true, {"signal10"}},
                                  {"Time > 100", true, {}},
                                  {"nosuchcolumn > 1", false, {"signal1", "signal2", "signal10"}},
                                  {"Time >", false, {"signal1", "signal2", "signal10"}},
                                  {"", false, {"signal1", "signal2", "signal10"}}};
    // The cases share one list and run in order. The unknown column comes right after the query
    // that matched nothing, so a refused query must bring back all three rows instead of keeping
    // the last result.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.query.toStdString());
        // Cleared for each case, so that the count of one below belongs to this query alone.
        outcome.clear();
        EXPECT_EQ(list.apply_filter(c.query), c.applied);
        ASSERT_EQ(outcome.count(), 1);
        EXPECT_EQ(outcome[0][0].toBool(), c.applied);
        EXPECT_EQ(list.get_filtered_datalist(), c.rows);
        if (c.applied) {
            ASSERT_TRUE(m->fileredlist());
            EXPECT_EQ(*m->fileredlist(), c.rows) << "an empty match is an empty list, not no filter";
        } else {
            // A refused or empty query leaves no filter in the document, which a null pointer
            // says; an empty list would mean that the filter hides every event.
            EXPECT_EQ(m->fileredlist(), nullptr);
        }
    }

    list.apply_filter("Time > 3");
    // The filtered copy holds two events while the document still counts three, so filtering takes
    // nothing out of the document.
    auto shown = list.get_filtered_signals();
    EXPECT_EQ(shown->datalist(), (QStringList{"signal2", "signal10"}));
    EXPECT_EQ(shown->event("signal2").data(), m->event("signal2").data());
    EXPECT_EQ(m->size(), 3);

    // A newly fitted event shows after the rebuild when it matches; the filter is re-emitted.
    m->event("signal1").setSignal(stageTable(1, {9}, 1, 100));
    outcome.clear();
    // The rebuild runs the stored query again. Event 1 now has a row with Time 9, and 9 > 3 lets
    // it in beside the two events shown before.
    list.resetmodel();
    EXPECT_EQ(list.get_filtered_datalist(), (QStringList{"signal1", "signal2", "signal10"}));
    EXPECT_EQ(outcome.count(), 1);

    // With the filter gone, the next rebuild has no query to run: it picks up the fourth event and
    // emits no outcome.
    list.remove_filter();
    m->putEvent("signal11", SignalArray::make(1, 2, 11));
    outcome.clear();
    list.resetmodel();
    EXPECT_EQ(list.rowCount(), 4);
    EXPECT_EQ(outcome.count(), 0);

    // A document of at most one event is never filtered; nor is one without tables.
    auto single = std::make_unique<SignalModel>();
    // This event has a row with Time 1, which "Time > 0" would match, so the false below comes
    // from the number of events and not from a query without hits.
    single->putEvent("signal0", SignalArray::make(1, 2, 0, stageTable(0, {1}, 1, 1)));
    ManualListModel one(single.get());
    EXPECT_FALSE(one.apply_filter("Time > 0"));
    EXPECT_EQ(one.rowCount(), 1);
    // Two events pass the limit on the number of events, so here it is the lack of any table that
    // refuses the query.
    auto bare = smallModel(2);
    ManualListModel none(bare.get());
    EXPECT_FALSE(none.apply_filter("Time > 0"));
}

// The filter reads only the columns it names; tables of another layout (columns elsewhere, other
// types, extra columns) must select the same events as the whole joined table would.
TEST(ManualListModel, QueryFilterOverTablesOfMixedLayout)
{
    auto m = std::make_unique<SignalModel>();
    m->setFs(1000);
    m->setRawdata(tvn::testing::rampTrace(5000));
    // Returns a new table with the same data in another shape, chosen by name. The word "same"
    // meets none of the conditions, so that table passes through with its columns as they were.
    auto layout = [](std::shared_ptr<Frame> t, const char *how) {
        std::vector<Column> cols;
        QVariantList names;
        for (qsizetype c = 0; c < t->columnCount(); ++c) {
            const QVariant name = t->columns().at(c);
            Column col = t->column(c);
            // Only Time changes its type. The times used here are whole numbers, so 7.0 becomes
            // the integer 7 and the comparison results cannot shift.
            if (QLatin1String(how) == QLatin1String("int") && name == "Time") {
                std::vector<std::int64_t> v;
                for (qsizetype r = 0; r < col.size(); ++r)
                    v.push_back(std::int64_t(col.number(r)));
                col = Column::fromInt64(v);
            }
            cols.push_back(col);
            names << name;
        }
        // Columns and names are reversed together, so each name keeps its data and only the
        // positions differ. Reading Time by its usual position would pick up another column.
        if (QLatin1String(how) == QLatin1String("reversed")) {
            std::reverse(cols.begin(), cols.end());
            std::reverse(names.begin(), names.end());
        }
        // The added column needs one value for each row, as the columns of a table share one
        // length.
        if (QLatin1String(how) == QLatin1String("extra")) {
            cols.push_back(Column::fromDoubles(std::vector<double>(size_t(t->rowCount()), 0.0)));
            names << "note";
        }
        return std::make_shared<Frame>(std::move(cols), names);
    };
    // Event 1 alone has several rows, with the times 1, 4 and 6. One matching row is enough to
    // show an event, so it answers "Time > 4.5" through 6 and "Time < 3" through 1.
    const struct {
        int label;
        std::vector<double> times;
        const char *how;
    } events[] = {{1, {1, 4, 6}, "same"}, {2, {5}, "reversed"}, {3, {7}, "int"}, {4, {8}, "extra"}, {5, {2}, "same"}};
    for (const auto &e : events) {
        m->putEvent(eventKey(e.label), SignalArray::make(100 * e.label, 100 * e.label + 50, e.label));
        m->event(eventKey(e.label))
            .setSignal(layout(stageTable(e.label, e.times, double(e.times.size()), 100.0 * e.label), e.how));
    }
    ManualListModel list(m.get());
    const struct {
        const char *query;
        QStringList rows;
    } cases[] = {
        {"Time > 4.5", {"signal1", "signal2", "signal3", "signal4"}},
        {"Time > 6.5 and Current > 0", {"signal3", "signal4"}},
        {"Time < 3", {"signal1", "signal5"}},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(list.apply_filter(c.query)) << c.query;
        EXPECT_EQ(list.get_filtered_datalist(), c.rows) << c.query;
    }
    // Without the odd tables the same queries take the narrow path and agree.
    for (int label : {2, 3})
        m->event(eventKey(label)).setSignal(stageTable(label, {label == 2 ? 5.0 : 7.0}, 1, 100.0 * label));
    // Events 2 and 3 now have the plain layout with their old times 5 and 7, while event 4 keeps
    // its extra column. The expected rows are therefore unchanged.
    for (const auto &c : cases) {
        EXPECT_TRUE(list.apply_filter(c.query)) << c.query;
        EXPECT_EQ(list.get_filtered_datalist(), c.rows) << c.query;
    }
}

// The active filters are joined into one query text, which is emitted anew on each accepted
// change. The spy's takeLast() removes what it reads, so every step needs an emission of its own.
TEST(FilterListModel, QueryText)
{
    FilterListModel f;
    QAbstractItemModelTester tester(&f, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy query(&f, &FilterListModel::filtersignal);
    // Asking for the query with no filters still emits, with an empty text.
    f.get_active_filters();
    EXPECT_EQ(query.takeLast()[0].toString(), "");
    // A new filter starts checked and takes effect at once. While it is the only active one, its
    // text goes out without parentheses.
    f.addnewfilter("Time > 1");
    EXPECT_EQ(query.takeLast()[0].toString(), "Time > 1");
    EXPECT_EQ(f.data(f.index(0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // From two active filters on, each is put in parentheses, so an "or" inside one filter cannot
    // combine with its neighbour across the "and".
    f.addnewfilter("Current < 5");
    EXPECT_EQ(query.takeLast()[0].toString(), "(Time > 1) and (Current < 5)");
    // A repeated text is kept as an entry of its own, with its own check box.
    f.addnewfilter("Time > 1");
    EXPECT_EQ(query.takeLast()[0].toString(), "(Time > 1) and (Current < 5) and (Time > 1)");

    EXPECT_TRUE(f.setData(f.index(0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_EQ(query.takeLast()[0].toString(), "(Current < 5) and (Time > 1)");
    // A partial check counts as unchecked, as in the event list. One active filter remains, so the
    // parentheses go away again.
    EXPECT_TRUE(f.setData(f.index(2), Qt::PartiallyChecked, Qt::CheckStateRole));
    EXPECT_EQ(query.takeLast()[0].toString(), "Current < 5");
    EXPECT_TRUE(f.setData(f.index(1), Qt::Checked, Qt::CheckStateRole)) << "unchanged value still emits";
    EXPECT_EQ(query.takeLast()[0].toString(), "Current < 5");
    const int before = int(query.count());
    EXPECT_FALSE(f.setData(f.index(1), "x", Qt::EditRole));
    EXPECT_EQ(query.count(), before);

    // Row 1 was the only active filter. The two entries that remain are both unchecked, so the
    // query becomes empty although the list is not.
    f.removefilter(1);
    EXPECT_EQ(f.filters(), (QStringList{"Time > 1", "Time > 1"}));
    EXPECT_EQ(query.takeLast()[0].toString(), "");
    // Entries installed as a whole list start unchecked, unlike those of addnewfilter().
    f.initflter({"a > 1", "b > 2"});
    EXPECT_EQ(query.count(), 0) << "replacing the list emits nothing";
    EXPECT_EQ(f.data(f.index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(f.data(f.index(1), Qt::ToolTipRole).toString(), "b > 2");
}

TEST(DeleteButtonDelegate, HitsOnlyTheButton)
{
    FilterListModel f;
    f.initflter({"a > 1", "b > 2"});
    std::vector<int> deleted;
    // The delegate does not touch the model itself; it hands the row to this callback, which here
    // only records it.
    DeleteButtonDelegate d(nullptr, [&](int row) { deleted.push_back(row); });
    QStyleOptionViewItem option;
    option.rect = QRect(0, 20, 200, 40);  // right 199, centre y 39
    // Sends one made-up mouse event straight to the delegate, with no view involved. The index is
    // fixed at row 1, so every recorded deletion must be a 1.
    auto release = [&](QPoint p, Qt::MouseButton b = Qt::LeftButton, QEvent::Type t = QEvent::MouseButtonRelease) {
        QMouseEvent e(t, QPointF(p), QPointF(p), b, b, Qt::NoModifier);
        return d.editorEvent(&e, &f, option, f.index(1));
    };
    // The left edge is 199 - 20 = 179 and the top is 39 - 7 = 32. With a width of 14 the button
    // covers the columns 179 to 192, so 193 already misses it.
    EXPECT_EQ(DeleteButtonDelegate::buttonRect(option.rect), QRect(179, 32, 14, 14));
    EXPECT_TRUE(release({179, 32}));
    // The mouse button is not looked at: a right release on the spot deletes as well.
    EXPECT_TRUE(release({185, 39}, Qt::RightButton));
    EXPECT_FALSE(release({193, 39})) << "the column right - 6 is outside";
    EXPECT_EQ(deleted, (std::vector<int>{1, 1}));
    // A press inside the button is left unhandled; only the release deletes.
    EXPECT_FALSE(release({185, 39}, Qt::LeftButton, QEvent::MouseButtonPress));
    EXPECT_EQ(deleted.size(), 2u);
    EXPECT_EQ(f.data(f.index(1), Qt::CheckStateRole).toInt(), int(Qt::Unchecked)) << "the box is not toggled";

    // Without a callback, a release on the button is still reported as handled, and nothing is
    // called.
    DeleteButtonDelegate silent;
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(185, 39), QPointF(185, 39), Qt::LeftButton, Qt::LeftButton,
                  Qt::NoModifier);
    EXPECT_TRUE(silent.editorEvent(&e, &f, option, f.index(0)));

    // A real view: the delegate removes the row through the model.
    QListView view;
    view.setModel(&f);
    // setItemDelegate() takes no ownership. The delegate is declared after the view and so is
    // destroyed first, which also takes it out of its parent's children before the view could
    // delete it.
    DeleteButtonDelegate remover(&view, [&](int row) { f.removefilter(row); });
    view.setItemDelegate(&remover);
    view.resize(300, 200);
    view.show();
    // The item's place is asked only after the view has its size and is shown, because the
    // button's position is measured from the item's right edge.
    const QRect item = view.visualRect(f.index(0));
    const QPoint hit = DeleteButtonDelegate::buttonRect(item).center();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(hit), view.viewport()->mapToGlobal(QPointF(hit)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On a release, Qt reports the buttons still held, hence NoButton as the state.
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(hit), view.viewport()->mapToGlobal(QPointF(hit)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    // Both events go to the viewport, where an item view receives its mouse input. The press comes
    // first because the view treats a release as a click only on the item that was pressed.
    QCoreApplication::sendEvent(view.viewport(), &press);
    QCoreApplication::sendEvent(view.viewport(), &up);
    EXPECT_EQ(f.filters(), QStringList{"b > 2"});
}
