// The axes layout wizard: its form, the layouts it gives for the cells marked out in its table,
// the layouts it refuses (staying on the page and saying why), its one preview, and Cancel.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "chart/layoutwizard.h"
#include "plot/axes3d.h"
#include "plot/polar.h"
#include "plotcanvas/canvas.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Stands in for the message boxes: it keeps the text of each and answers Ok at once, so a refusal
// does not stop the test to wait for a user.
class RecordingDialogs : public UserDialogs {
public:
    QStringList shown;
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
    int critical(QWidget *, const QString &title, const QString &text, int) override
    {
        // The prefix tells a critical box from a warning in the one list, so the expected texts
        // also pin which of the two was shown.
        shown << "critical " + title + ": " + text;
        return QMessageBox::Ok;
    }
};

// Finds a child of the form by its object name. A missing one is reported by name and comes back
// as null; EXPECT is used because ASSERT cannot stand in a function that returns a value.
template <class T> T *part(QWidget &w, const char *name)
{
    T *p = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(p) << name;
    return p;
}

// A wizard driven as a user would: size and grid on page 0, cells marked on page 1, kinds on
// page 2.
struct Driver {
    AxesWizard w;
    // Not owned: the wizard takes the dialogs over in the constructor, and this pointer is good
    // for as long as w lives.
    RecordingDialogs *dialogs;
    QTableWidget *table;

    Driver()
    {
        auto d = std::make_unique<RecordingDialogs>();
        // The pointer must be taken before the move, which leaves d empty.
        dialogs = d.get();
        w.setDialogs(std::move(d));
        table = part<QTableWidget>(w, "tableWidget");
        // Puts the wizard on its first page without showing it, so that next() and back() have a
        // page to start from.
        w.restart();
    }
    // Fills in page 0 and moves on to the table page. The default size is the form's own 20 by 15
    // cm.
    void grid(int rows, int cols, double wcm = 20, double hcm = 15)
    {
        part<QSpinBox>(w, "spinBox_row")->setValue(rows);
        part<QSpinBox>(w, "spinBox_col")->setValue(cols);
        part<QDoubleSpinBox>(w, "figwidth")->setValue(wcm);
        part<QDoubleSpinBox>(w, "figheight")->setValue(hcm);
        w.next();
    }
    // Marks the cells (r0, c0) .. (r1, c1) as one new axes.
    void mark(int r0, int c0, int r1, int c1)
    {
        // setRangeSelected adds to the selection, so cells still selected would otherwise be
        // marked along with the new ones.
        table->clearSelection();
        // Both corners belong to the range: (0, 0) to (1, 0) marks two cells.
        table->setRangeSelected(QTableWidgetSelectionRange(r0, c0, r1, c1), true);
        part<QPushButton>(w, "pbt_set")->click();
    }
    // Gives the kind boxes in the order of the form's rows, so index k is the box for axes k. The
    // form is filled on the way to page 2 and is empty before that.
    std::vector<QComboBox *> kinds() const
    {
        std::vector<QComboBox *> out;
        auto *form = w.findChild<QFormLayout *>("formLayout");
        for (int r = 0; r < form->rowCount(); ++r)
            out.push_back(qobject_cast<QComboBox *>(form->itemAt(r, QFormLayout::FieldRole)->widget()));
        return out;
    }
    QStringList cellTexts() const
    {
        QStringList out;
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c)
                out << table->item(r, c)->text();
        // The texts run along row 0 first and then row 1. Each cell must hold an item, unmarked
        // ones with an empty text, since item() gives null where none was set.
        return out;
    }
};

using Cell = FreeLayout::Cell;

}  // namespace

// Checks the form as it is before any step is taken, with the preview and the kind form still
// empty, then sets up the same form on a plain wizard to tell the form's own texts from those
// AxesWizard puts in.
TEST(LayoutWizard, TheFormHasItsPagesFieldsAndTexts)
{
    AxesWizard w;
    EXPECT_EQ(w.objectName(), "Wizard");
    EXPECT_EQ(w.size(), QSize(471, 406));
    EXPECT_EQ(w.windowTitle(), "Axes Builder");
    EXPECT_FALSE(w.isSizeGripEnabled());
    EXPECT_FALSE(w.isModal());
    EXPECT_EQ(w.wizardStyle(), QWizard::ModernStyle);
    // The tests below use these ids as page numbers: size and grid, table, kinds, preview.
    EXPECT_EQ(w.pageIds(), (QList<int>{0, 1, 2, 3}));
    QStringList titles;
    for (int id : w.pageIds())
        titles << w.page(id)->title();
    // Titles are compared to the letter, including the space at the end of the first.
    EXPECT_EQ(titles, (QStringList{"Asexgrid ", "Add Axes", "Set Axes Type", "Preview"}));
    EXPECT_TRUE(w.page(0)->subTitle().isEmpty());
    EXPECT_TRUE(part<QLabel>(w, "label_4")->font().bold());
    EXPECT_TRUE(part<QLabel>(w, "label_7")->font().bold());
    EXPECT_EQ(part<QLabel>(w, "label_5")->text(), "Width/cm");
    EXPECT_EQ(part<QLabel>(w, "label_9")->alignment(), Qt::AlignCenter);
    for (const char *name : {"figwidth", "figheight"}) {
        auto *box = part<QDoubleSpinBox>(w, name);
        EXPECT_EQ(box->minimum(), 1.0);
        EXPECT_EQ(box->maximum(), 99.99);
        EXPECT_EQ(box->decimals(), 2);
        EXPECT_EQ(box->minimumHeight(), 30);
        // Equal minimum and maximum heights fix the height of the box.
        EXPECT_EQ(box->maximumHeight(), 30);
    }
    EXPECT_EQ(part<QDoubleSpinBox>(w, "figwidth")->value(), 20.0);
    EXPECT_EQ(part<QDoubleSpinBox>(w, "figheight")->value(), 15.0);
    for (const char *name : {"spinBox_row", "spinBox_col"}) {
        auto *box = part<QSpinBox>(w, name);
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 99);
        EXPECT_EQ(box->value(), 2);
    }
    auto *table = part<QTableWidget>(w, "tableWidget");
    EXPECT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->columnCount(), 2);
    // The wizard is not shown here, so isVisible() would be false for each child. isVisibleTo()
    // asks whether the header would show once the wizard does.
    EXPECT_FALSE(table->horizontalHeader()->isVisibleTo(&w));
    EXPECT_FALSE(table->verticalHeader()->isVisibleTo(&w));
    // The headers are hidden but still carry their texts.
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QString::fromUtf8("新建列"));
    EXPECT_EQ(table->verticalHeaderItem(0)->text(), QString::fromUtf8("新建行"));
    // "Add Axes" left of "Reset", space before, between and after
    auto *row = w.findChild<QGridLayout *>("gridLayout_3");
    ASSERT_TRUE(row);
    int r = 0, c = 0, rs = 0, cs = 0;
    // The position is written through the four pointers; only the column matters here.
    row->getItemPosition(row->indexOf(part<QPushButton>(w, "pbt_set")), &r, &c, &rs, &cs);
    EXPECT_EQ(c, 1);
    row->getItemPosition(row->indexOf(part<QPushButton>(w, "pbt_reset")), &r, &c, &rs, &cs);
    EXPECT_EQ(c, 3);
    for (int col : {0, 2, 4})
        EXPECT_TRUE(row->itemAtPosition(0, col)->spacerItem()) << col;
    EXPECT_EQ(w.findChild<QFormLayout *>("formLayout")->rowCount(), 0);
    EXPECT_EQ(w.findChild<QVBoxLayout *>("verticalLayout_3")->count(), 0);

    // a wizard named already keeps its name
    QWizard named;
    named.setObjectName("mine");
    Ui_Wizard form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
    // The form's own title is "Wizard"; "Axes Builder" above is what AxesWizard sets over it.
    EXPECT_EQ(named.windowTitle(), "Wizard");
}

// Goes through the wizard from the grid to the preview for each case and compares the layout with
// the cells marked. Marks name their first and last cell, while a layout's ranges leave out their
// end: a mark from (0, 0) to (1, 0) becomes rows {0, 2} and columns {0, 1}.
TEST(LayoutWizard, MarkedCellsGiveTheLayout)
{
    struct Mark {
        int r0, c0, r1, c1;
    };
    struct Case {
        const char *what;
        int rows, cols;
        std::vector<Mark> marks;
        QStringList kinds;
        std::vector<Cell> expected;
        QStringList cells;  // the cell texts row by row once the table page is left
    };
    // A later mark takes its cells away from earlier axes. In a 2 by 2 grid marked whole as ax0, a
    // second mark over the top row becomes ax1 and leaves ax0 the bottom row, rows {1, 2}. Where
    // the second mark covers ax0 whole, ax0 is gone, and the one axes left is renamed to ax0 when
    // the table page is left.
    const std::vector<Case> cases = {
        {"one axes over all four cells",
         2,
         2,
         {{0, 0, 1, 1}},
         {"default"},
         {{"ax0", {0, 2}, {0, 2}, "default"}},
         {"ax0", "ax0", "ax0", "ax0"}},
        {"three axes side by side",
         1,
         3,
         {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 0, 2}},
         {"default", "polar", "3d"},
         {{"ax0", {0, 1}, {0, 1}, "default"}, {"ax1", {0, 1}, {1, 2}, "polar"}, {"ax2", {0, 1}, {2, 3}, "3d"}},
         {"ax0", "ax1", "ax2"}},
        {"a column span beside two cells",
         2,
         2,
         {{0, 0, 1, 0}, {0, 1, 0, 1}, {1, 1, 1, 1}},
         {"3d", "default", "default"},
         {{"ax0", {0, 2}, {0, 1}, "3d"}, {"ax1", {0, 1}, {1, 2}, "default"}, {"ax2", {1, 2}, {1, 2}, "default"}},
         {"ax0", "ax1", "ax0", "ax2"}},
        {"an axes taken over whole: the rest renamed from ax0",
         2,
         2,
         {{0, 0, 0, 0}, {0, 0, 1, 1}},
         {"default"},
         {{"ax0", {0, 2}, {0, 2}, "default"}},
         {"ax0", "ax0", "ax0", "ax0"}},
        {"an axes keeping a rectangle of its cells",
         2,
         2,
         {{0, 0, 1, 1}, {0, 0, 0, 1}},
         {"default", "3d"},
         {{"ax0", {1, 2}, {0, 2}, "default"}, {"ax1", {0, 1}, {0, 2}, "3d"}},
         {"ax1", "ax1", "ax0", "ax0"}},
        // ax0 keeps the corners (0, 0) and (1, 1) after ax1 and ax2 take the other two: it spans
        // the whole grid, over both
        {"an axes keeping cells that are no rectangle overlaps the others",
         2,
         2,
         {{0, 0, 1, 1}, {0, 1, 0, 1}, {1, 0, 1, 0}},
         {"default", "polar", "3d"},
         {{"ax0", {0, 2}, {0, 2}, "default"}, {"ax1", {0, 1}, {1, 2}, "polar"}, {"ax2", {1, 2}, {0, 1}, "3d"}},
         {"ax0", "ax1", "ax2", "ax0"}},
        {"eleven axes: ax10 comes after ax9",
         1,
         11,
         {{0, 0, 0, 0},
          {0, 1, 0, 1},
          {0, 2, 0, 2},
          {0, 3, 0, 3},
          {0, 4, 0, 4},
          {0, 5, 0, 5},
          {0, 6, 0, 6},
          {0, 7, 0, 7},
          {0, 8, 0, 8},
          {0, 9, 0, 9},
          {0, 10, 0, 10}},
         {},
         {},
         {"ax0", "ax1", "ax2", "ax3", "ax4", "ax5", "ax6", "ax7", "ax8", "ax9", "ax10"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        // A size other than the form's 20 by 15 shows that the layout takes its figure size from
        // the boxes, width first.
        d.grid(c.rows, c.cols, 25.4, 12.7);
        ASSERT_EQ(d.w.currentId(), 1);
        EXPECT_EQ(d.table->rowCount(), c.rows);
        EXPECT_EQ(d.table->columnCount(), c.cols);
        for (const Mark &m : c.marks)
            d.mark(m.r0, m.c0, m.r1, m.c1);
        d.w.next();
        // A refused table stays on page 1, and the message then tells why the case failed.
        ASSERT_EQ(d.w.currentId(), 2) << d.dialogs->shown.join("\n").toStdString();
        EXPECT_EQ(d.cellTexts(), c.cells);
        const auto boxes = d.kinds();
        // The case of eleven has no expected list, so its count is given here; it is the one case
        // with eleven cells.
        ASSERT_EQ(boxes.size(), size_t(c.cells.size() == 11 ? 11 : c.expected.size()));
        for (QComboBox *box : boxes) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            EXPECT_EQ(items, (QStringList{"default", "3d", "polar"}));
            EXPECT_EQ(box->currentIndex(), 0);
        }
        // With no kinds listed the loop does not run, and the boxes stay at "default".
        for (qsizetype k = 0; k < c.kinds.size(); ++k)
            boxes[size_t(k)]->setCurrentText(c.kinds[k]);
        d.w.next();
        ASSERT_EQ(d.w.currentId(), 3) << d.dialogs->shown.join("\n").toStdString();
        EXPECT_TRUE(d.w.flag());
        const FreeLayout got = d.w.layout();
        EXPECT_EQ(got.rows, c.rows);
        EXPECT_EQ(got.cols, c.cols);
        EXPECT_EQ(got.figsizeCm, (std::pair{25.4, 12.7}));
        if (!c.expected.empty())
            EXPECT_EQ(got.axes, c.expected);
        else
            for (int k = 0; k < 11; ++k)
                EXPECT_EQ(got.axes[size_t(k)], (Cell{QStringLiteral("ax%1").arg(k), {0, 1}, {k, k + 1}, "default"}));
        // Axes k of the eleven takes column k alone, so the last is ax10 with columns {10, 11}.
        // Sorting the names as text would put ax10 right after ax1 and fail here.
        EXPECT_TRUE(d.dialogs->shown.isEmpty()) << d.dialogs->shown.join("\n").toStdString();
    }
}

// Twelve axes are two more than the cycle has colours, so the wrap shows in the last two columns.
TEST(LayoutWizard, ColoursRunThroughTheTableauCycleAndAnEmptySelectionUsesNoName)
{
    Driver d;
    d.grid(1, 12);
    d.table->clearSelection();
    // Clicked with nothing selected: this must use up neither a name nor a colour, so that the
    // first real mark still gets ax0 and the first colour.
    part<QPushButton>(d.w, "pbt_set")->click();
    for (int c = 0; c < 12; ++c)
        d.mark(0, c, 0, c);
    EXPECT_EQ(d.table->item(0, 0)->text(), "ax0") << "no name was used up without a selection";
    EXPECT_EQ(d.table->item(0, 0)->background().color(), QColor("#1f77b4"));
    EXPECT_EQ(d.table->item(0, 1)->background().color(), QColor("#ff7f0e"));
    EXPECT_EQ(d.table->item(0, 9)->background().color(), QColor("#17becf"));
    // after the tenth colour the first comes again
    EXPECT_EQ(d.table->item(0, 10)->background().color(), QColor("#1f77b4"));
    EXPECT_EQ(d.table->item(0, 11)->background().color(), QColor("#ff7f0e"));
    EXPECT_EQ(d.table->item(0, 11)->font().pointSize(), 12);
    EXPECT_EQ(d.table->item(0, 11)->textAlignment(), int(Qt::AlignCenter));
    // Marking clears the selection, so a second click would not mark the same cells again.
    EXPECT_TRUE(d.table->selectedItems().isEmpty());
}

// Leaving the table page is refused when a cell has no axes or when there are more than 64 axes.
// The wizard then stays on page 1 with one message shown, no layout flagged as ready and the marks
// kept.
TEST(LayoutWizard, ATableThatCannotBeLaidOutKeepsThePageAndSaysWhy)
{
    struct Case {
        const char *what;
        int rows, cols;
        std::vector<std::array<int, 4>> marks;
        const char *message;
    };
    // In the first case the mark covers column 0 alone, so (0, 1) and (1, 1) stay empty. The grid
    // of 65 columns is marked in full, so its count is the one thing wrong with it.
    const std::vector<Case> cases = {
        {"a cell without an axes",
         2,
         2,
         {{0, 0, 1, 0}},
         "critical Error: There are empty cell without axes in the grid"},
        {"nothing marked", 1, 1, {}, "critical Error: There are empty cell without axes in the grid"},
        {"more axes than a figure holds", 1, 65, {}, "Error: The grid holds 65 axes; one figure holds at most 64."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Driver d;
        d.grid(c.rows, c.cols);
        for (const auto &m : c.marks)
            d.mark(m[0], m[1], m[2], m[3]);
        // The 65 single-cell marks are made here rather than listed in the table above.
        if (c.cols == 65)
            for (int k = 0; k < 65; ++k)
                d.mark(0, k, 0, k);
        const QStringList before = d.cellTexts();
        d.w.next();
        EXPECT_EQ(d.w.currentId(), 1);
        // Comparing the whole list also makes sure that no second box was shown.
        EXPECT_EQ(d.dialogs->shown, QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(d.w.flag());
        EXPECT_EQ(d.cellTexts(), before) << "the cells stay as marked";
    }
}

// Going back one page from the preview keeps the chosen kinds, while going back to the table page
// clears the marks, the kinds and the flag. Names and colours then begin again with the first
// ones.
TEST(LayoutWizard, KindsSurviveGoingBackFromThePreviewAndTheTableStartsOverOnItsPage)
{
    Driver d;
    d.grid(1, 3);
    d.mark(0, 0, 0, 0);
    d.mark(0, 1, 0, 1);
    d.mark(0, 2, 0, 2);
    d.w.next();
    d.kinds()[1]->setCurrentText("3d");
    d.kinds()[2]->setCurrentText("polar");
    d.w.next();
    ASSERT_EQ(d.w.currentId(), 3);
    auto *previews = d.w.findChild<QVBoxLayout *>("verticalLayout_3");
    ASSERT_EQ(previews->count(), 1);
    auto *canvas = qobject_cast<plotcanvas::FigureCanvas *>(previews->itemAt(0)->widget());
    ASSERT_TRUE(canvas);
    // A shared pointer of the test's own, which keeps the figure in being after the wizard drops
    // its preview and lets the count below tell whether the wizard still holds it.
    const auto fig = canvas->figure();
    EXPECT_EQ(fig->number(), 0) << "a preview takes no figure number";
    ASSERT_EQ(fig->axes().size(), 3u);
    // The first axes was left at "default", so it must be neither of the two special types.
    EXPECT_FALSE(dynamic_cast<plot::Axes3D *>(fig->axes()[0]) || dynamic_cast<plot::PolarAxes *>(fig->axes()[0]));
    EXPECT_TRUE(dynamic_cast<plot::Axes3D *>(fig->axes()[1]));
    EXPECT_TRUE(dynamic_cast<plot::PolarAxes *>(fig->axes()[2]));
    for (int k = 0; k < 3; ++k) {
        const auto texts = fig->axes()[size_t(k)]->texts();
        // The preview writes each axes' name into it as its one text.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0]->text(), QStringLiteral("ax%1").arg(k));
    }
    d.w.back();
    ASSERT_EQ(d.w.currentId(), 2);
    EXPECT_EQ(d.kinds()[1]->currentText(), "3d");
    // Coming to the preview page a second time builds a new preview in place of the first.
    d.w.next();
    // one preview, the earlier one gone with its figure
    EXPECT_EQ(previews->count(), 1);
    // A count of 1 means that the test's own pointer is the last owner.
    EXPECT_EQ(fig.use_count(), 1) << "the wizard let go of the earlier preview figure";
    EXPECT_EQ(d.w.layout().axes[1].kind, "3d");
    EXPECT_EQ(d.w.layout().axes[2].kind, "polar");

    // back to the table page: everything starts over
    d.w.back();
    // From page 3 the first step leads to the kinds and this one to the table.
    d.w.back();
    ASSERT_EQ(d.w.currentId(), 1);
    EXPECT_EQ(d.cellTexts(), (QStringList{"", "", ""}));
    EXPECT_FALSE(d.w.flag());
    EXPECT_EQ(d.w.findChild<QFormLayout *>("formLayout")->rowCount(), 0);
    // One mark over two cells, which must get the first name and colour although three axes had
    // been named before.
    d.mark(0, 0, 0, 1);
    EXPECT_EQ(d.table->item(0, 0)->text(), "ax0");
    EXPECT_EQ(d.table->item(0, 0)->background().color(), QColor("#1f77b4"));
    // Reset empties the table too
    part<QPushButton>(d.w, "pbt_reset")->click();
    EXPECT_EQ(d.cellTexts(), (QStringList{"", "", ""}));
}

// getValue() runs the wizard until it is finished or cancelled, so the user's steps have to be
// queued beforehand. Finish must give the flag and a layout, and cancelling must give neither from
// whichever page it is done.
TEST(LayoutWizard, FinishGivesTheLayoutAndCancelNothing)
{
    {
        Driver d;
        // The timer fires once an event loop runs, which here is inside getValue(). With d.w as
        // its context, the steps are dropped if the wizard is destroyed first.
        QTimer::singleShot(0, &d.w, [&] {
            d.grid(2, 2);
            d.mark(0, 0, 1, 1);
            d.w.next();
            d.w.next();
            d.w.button(QWizard::FinishButton)->click();
        });
        const auto [flag, layout] = d.w.getValue();
        EXPECT_TRUE(flag);
        // Asserted because the layout is optional and is read on the next line.
        ASSERT_TRUE(layout);
        // The fields are the axes, then the rows, the columns and the size in cm, here the form's
        // defaults.
        EXPECT_EQ(*layout, (FreeLayout{{{"ax0", {0, 2}, {0, 2}, "default"}}, 2, 2, {20.0, 15.0}}));
    }
    for (int page = 0; page < 4; ++page) {
        SCOPED_TRACE(page);
        Driver d;
        QTimer::singleShot(0, &d.w, [&] {
            d.grid(1, 1);
            d.mark(0, 0, 0, 0);
            // grid() already leads to page 1, so this steps on for pages 2 and 3 alone. The single
            // cell is marked first because an unmarked one would hold the wizard on page 1 and the
            // loop would not end.
            while (d.w.currentId() < page)
                d.w.next();
            // For page 0 the step made by grid() has to be taken back.
            if (page == 0)
                d.w.back();
            d.w.reject();
        });
        const auto [flag, layout] = d.w.getValue();
        // On page 3 the layout was complete before the wizard was rejected, and even then it must
        // not be handed out.
        EXPECT_FALSE(flag);
        EXPECT_FALSE(layout);
    }
}

// The wizard has no catalogue entries: under Chinese it reads in English, and the switch back
// keeps the grid.
TEST(LayoutWizard, EnglishTextsUnderChineseAndBackAfterALanguageSwitch)
{
    QTranslator zh;
    // Without the catalogue the texts would be English anyway, and the test would show nothing.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the wizard is made, so that its texts are set with the Chinese catalogue in
    // place.
    QCoreApplication::installTranslator(&zh);
    Driver d;
    EXPECT_EQ(d.w.page(2)->title(), "Set Axes Type");
    EXPECT_EQ(part<QPushButton>(d.w, "pbt_set")->text(), "Add Axes");
    EXPECT_EQ(d.w.windowTitle(), "Axes Builder") << "the wizard's own title stays";
    // 65 columns serve twice: they bring up the message whose language is checked, and they give a
    // grid far from the form's 2 by 2, so a switch that set the table up anew would show.
    d.grid(1, 65);
    for (int k = 0; k < 65; ++k)
        d.mark(0, k, 0, k);
    d.w.next();
    EXPECT_EQ(d.dialogs->shown, QStringList{"Error: The grid holds 65 axes; one figure holds at most 64."});
    // the switch back, with a grid of one row, keeps every marked cell
    const QStringList marked = d.cellTexts();
    QCoreApplication::removeTranslator(&zh);
    // Removing a translator leaves the change events for the widgets in the queue. No event loop
    // runs here, so they are delivered by hand; the null receiver means all objects.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(d.table->rowCount(), 1);
    EXPECT_EQ(d.table->columnCount(), 65);
    EXPECT_EQ(d.cellTexts(), marked);
    EXPECT_EQ(d.w.page(2)->title(), "Set Axes Type");
    EXPECT_EQ(part<QLabel>(d.w, "label_4")->text(), "Figure Size");
    EXPECT_EQ(d.w.windowTitle(), "Axes Builder");
}
