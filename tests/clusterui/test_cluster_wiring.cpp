// The clustering entrance of the controller with the installed window kinds: the tool opens on the
// sheet in view of the active sheet window, and its Apply files the result sheet as one undoable
// step of that window.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUndoStack>

#include "app/wiring.h"
#include "clusterui/groupingwindow.h"
#include "privatehome.h"
#include "sheet/ledgerdesk.h"
#include "shell/workbench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// Stands in for the message boxes: a warning is stored and answered with Ok at once, so no modal
// box holds up the test, and the number of refusals can be counted afterwards.
class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList shown;
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
};

std::shared_ptr<Sheetgrid> sheetOf(const std::vector<std::vector<double>> &columns)
{
    std::vector<Column> cols;
    QVariantList labels;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        cols.push_back(Column::fromDoubles(std::span<const double>(columns[k])));
        labels << QStringLiteral("c%1").arg(k);
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), labels)));
}

}  // namespace

TEST(ClusterController, OpensOnTheSheetInViewAndAppliesAsAnUndoableSheet)
{
    Tarvena w;
    auto d = std::make_unique<QuietDialogs>();
    // The raw pointer is taken before the ownership moves into the window on the next line; it is
    // how the test reads the warnings later.
    QuietDialogs *dialogs = d.get();
    w.setDialogs(std::move(d));
    w.setWindowKinds(app::windowKinds());
    w.cluster();  // no sub-window: nothing opens
    EXPECT_FALSE(w.clusterobj);

    w.createNewTable();
    QMdiSubWindow *sub = w.mdiMain->subWindowList().first();
    auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sub->widget());
    ASSERT_TRUE(desk);
    auto workbook = desk->workbook();
    ASSERT_TRUE(workbook);
    workbook->addsheet(QStringLiteral("single"), sheetOf({{1, 2, 3}}));
    w.mdiMain->setActiveSubWindow(sub);
    w.cluster();
    EXPECT_FALSE(w.clusterobj) << "a one-column sheet has no Y to cluster";
    ASSERT_EQ(dialogs->shown.size(), 1);

    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        // Even rows lie near (0, 0) and odd rows near (8, 8): row 1 is (8.01, 7.99). The drift is
        // at most 0.39, far below the gap of 8.
        x.push_back((i % 2) * 8 + 0.01 * i);
        y.push_back((i % 2) * 8 - 0.01 * i);
    }
    workbook->addsheet(QStringLiteral("points"), sheetOf({x, y}));
    w.cluster();
    auto *tool = qobject_cast<clusterui::Clustering *>(w.clusterobj.data());
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->lineEdit_datasource->text(), "Folder1_Table_Table1");
    tool->pbt_fit->click();
    QElapsedTimer t;
    t.start();
    // The run ends through the event loop, so the loop must keep turning here; a run that hangs
    // gives up after 30 seconds and fails on the missing result below.
    while (tool->running() && t.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(tool->fitresult);
    tool->pbt_record->click();
    // The name is copied before Apply, which clears the record.
    const QString name = tool->record->name;
    const int steps = desk->undoStack->count();
    tool->pbt_apply->click();
    EXPECT_TRUE(workbook->datalist().contains(name));
    EXPECT_EQ(desk->undoStack->count(), steps + 1);
    // The filed sheet holds X, Y and the label column of the one recorded run.
    EXPECT_EQ(workbook->at(name)->colcount(), 3);
    desk->undoStack->undo();
    EXPECT_FALSE(workbook->datalist().contains(name));
    delete tool;
}
