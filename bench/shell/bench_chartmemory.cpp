// Deleting a chart gives its memory back: a line chart of 10^7 points is drawn from a sheet window
// as the user draws it, then deleted from the project; the resident memory is printed before the
// chart, with it, and after it went. $TVN_BENCH_SCALE scales the points (0.1: 10^6).
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QFile>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "peer.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// A negative reading is passed on as -1 rather than scaled, so it stays recognisable in the
// printout.
double residentMegabytes()
{
    const double kb = tvn::bench::statusKilobytes("VmRSS:");
    return kb < 0 ? -1 : kb / 1024.0;
}

// No exec() loop runs here, so objects given to deleteLater() are deleted by sending their events
// explicitly. Several rounds are made because a deletion or a handler can post further events.
void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, which picks its platform when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 points = tvn::bench::scaled(10'000'000, 1000);
    Tarvena window;
    const app::Wiring wiring(window);
    {
        // The enclosing block drops the local pointers to sheet and book before anything is
        // measured, so they don't keep the data alive.
        ColumnVector<double> x = uninitialisedCells<double>(size_t(points)),
                             y = uninitialisedCells<double>(size_t(points));
        for (qint64 i = 0; i < points; ++i) {
            x[size_t(i)] = double(i) * 4e-3;
            y[size_t(i)] = 100 + std::sin(double(i) * 1e-3);
        }
        auto sheet = std::make_shared<Sheetgrid>(SheetData(
            Frame({Column::fromDoubles(std::move(x)), Column::fromDoubles(std::move(y))}, QVariantList{"t", "I"})));
        sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
        auto book = std::make_shared<TvnTbModel>();
        book->insert("Sheet1", sheet);
        book->updateViewsheet("Sheet1");
        window.treeWidget_PE->setCurrentItem(window.treeRoot["Folder1"].subtree["Table"]);
        window.projecttree->addTableItem(book, QString("tb"));
    }
    window.tableWidget_PE->selectRow(0);
    window.actionContainer["actionOpenDataTable"]->trigger();
    // value(0) gives null when no window opened, which ends the run with 1 below.
    QMdiSubWindow *sub = window.mdiMain->subWindowList().value(0);
    auto *desk = sub ? dynamic_cast<sheet::Ledgerdesk *>(sub->widget()) : nullptr;
    if (!desk)
        return 1;
    window.mdiMain->setActiveSubWindow(sub);
    settle();
    // Read once, with the sheet already open, so both rounds are compared with a baseline that
    // includes the sheet.
    const double before = residentMegabytes();
    std::printf("%lld points: a sheet of %.0f MB\n", (long long)points, 16.0 * double(points) / (1024.0 * 1024.0));
    std::printf("before the chart   %8.0f MB resident\n", before);
    double drawn = 0, after = 0;
    // The second round shows whether memory left over from the first is reused or grows again.
    for (int round = 0; round < 2; ++round) {
        // Select without Clear adds to the selection, and Columns widens each single cell to its
        // whole column, so both columns end up selected.
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        window.actionContainer["actionCurvechart"]->trigger();
        settle();
        // Exactly one figure is expected; a second would mean that the last round's chart is still
        // in the project.
        const QStringList figures = window.projecttree->project.at("Folder1").at("Figure").keys();
        if (figures.size() != 1)
            return 1;
        drawn = residentMegabytes();
        // Set before the drop, so that the window's closing doesn't wait for an answer nobody
        // gives. The record's scope ends with this statement, ahead of the drop.
        if (auto record = window.projecttree->getitem({"Folder1", "Figure", figures.front()}).figure())
            if (auto *chart = dynamic_cast<chart::Plotchart *>(record->window()))
                chart->closewithoutconfirm = true;
        window.projecttree->dropitemwithname("Folder1", "Figure", figures.front());
        // Deferred deletions have to run before the reading, or the chart would still be counted.
        settle();
        after = residentMegabytes();
        std::printf("round %d: with the chart %8.0f MB, after deleting it %8.0f MB (%+.0f MB against before)\n",
                    round + 1, drawn, after, after - before);
        window.mdiMain->setActiveSubWindow(sub);
    }
    return 0;
}
