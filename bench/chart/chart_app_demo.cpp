// The workbench under a display with a 10^6-row sheet: its two columns plotted through the Plot
// menu's line chart, the curve edited, a twin axes added and the curve copied onto it, the
// project saved and opened again. Screenshots of the main window after each stage go to the
// folder given (default: the current folder).
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "looksheet.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// Drives the whole workbench on a display as a user would and saves a picture of it after editing
// and after reopening. main() fills a sheet, selects its columns, triggers the chart action, edits
// the curve and copies it to a twin axes; two nested timers then give the event loop time to paint
// before each shot. This class answers the prompts, since a modal box would halt the run.
// firstChart() finds the chart once after plotting and again after the project is loaded.
class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QString savePath;
    int information(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return savePath;
    }
};

// Goes through the subwindows in list order; the cast gives null for a sheet, which is skipped.
// Returns null without a chart, and the window keeps ownership of the one returned.
chart::Fig2DCore *firstChart(Tarvena &w)
{
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            return c;
    return nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Tarvena w;
    auto dialogs = std::make_unique<QuietDialogs>();
    // Set before the move, after which this pointer is empty. The path is the same one that is
    // loaded after saving.
    dialogs->savePath = out.filePath("chart_app_demo.tvn");
    w.setDialogs(std::move(dialogs));
    // A named object, so that it lives until main() returns; a temporary would be destroyed on
    // this very line.
    const app::Wiring wiring(w);
    w.resize(1500, 950);
    w.show();

    const std::size_t n = 1000000;
    std::vector<double> t(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Runs from 0 to just under 10, so y is a slow wave of height 100 with a ripple of height
        // 10.
        t[i] = double(i) * 1e-5;
        y[i] = 100.0 * std::sin(t[i]) + 10.0 * std::sin(37.0 * t[i]);
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", std::make_shared<Sheetgrid>(
                               SheetData(Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(y))},
                                               QVariantList{"time", "current"}))));
    book->updateViewsheet("Sheet1");
    auto *desk = look::openSheetWindow(w, book, QString("recording"));
    if (!desk)
        return 1;
    w.mdiMain->setActiveSubWindow(w.mdiMain->subWindowList()[0]);
    // This call replaces the selection, so it comes first; the plain Select flag below then adds
    // the second column without dropping this one.
    desk->htview->selectColumn(0);
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionCurvechart"]->trigger();
    chart::Fig2DCore *c = firstChart(w);
    if (!c)
        return 2;
    c->applyElementRecord("ax0", "line0", Dict{{"color", "tab:red"}, {"linewidth", 0.8}});
    const QString twin = c->addTwin("ax0", "x");
    // The source is written as axes and element joined by a comma. The copy is then styled on its
    // own under the twin's name.
    c->dropElement("ax0,line0", twin);
    c->applyElementRecord(twin, "line0", Dict{{"color", "tab:blue"}, {"linewidth", 0.5}, {"alpha", 0.6}});
    auto shoot = [&](const char *name) {
        // Handles pending paint events first, so the grab shows the latest state.
        app.processEvents();
        w.grab().save(out.filePath(QString::fromLatin1(name)));
    };
    QTimer::singleShot(800, [&] {
        shoot("app_edited.png");
        w.actionContainer["actionSave"]->trigger();
        w.loadproject(QVariant(out.filePath("chart_app_demo.tvn")));
        // Looked up afresh, since c points to a chart from before the project was loaded.
        chart::Fig2DCore *again = firstChart(w);
        if (again)
            again->parentWidget()->resize(900, 600);
        // again is captured by value because it is a local of the outer callback, which has
        // returned when this one runs; what is taken by reference lives in main() until exec()
        // ends.
        QTimer::singleShot(800, [&, again] {
            shoot("app_reopened.png");
            std::printf("reopened chart: %s, elements %s / %s\n", again ? "yes" : "no",
                        again ? qPrintable(again->settings().axesItem("ax0").elements.keys().join(",")) : "",
                        again && again->settings().axs.size() > 1
                            ? qPrintable(again->settings().axs.values().last()->elements.keys().join(","))
                            : "");
            // Set on each chart before quitting, so that none of them asks for confirmation.
            for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
                if (auto *ch = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
                    ch->closewithoutconfirm = true;
            app.quit();
        });
    });
    return app.exec();
}
