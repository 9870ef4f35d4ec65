// The workbench under a display with a 10^5-row sheet whose columns carry the roles X, Y, Y,
// yerr and label: every Plot menu entry of the line, scatter and bar kinds triggered on the
// selection of all five columns, each chart maximised and shot to <folder>/<action>.png (the
// density kinds take 10^5 rows at most, so this sheet suits them too). Not a test.
#include <cmath>
#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "chartdoc/chartkinds.h"
#include "looksheet.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Tarvena w;
    auto owned = std::make_unique<QuietDialogs>();
    QuietDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);
    w.resize(1600, 1000);
    w.show();

    const std::size_t n = 100000;
    std::vector<double> t(n), a(n), b(n), e(n), l(n);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = double(i) * 1e-4;
        const double noise = std::sin(double(i) * 12.9898) * 43758.5453;
        const double r = noise - std::floor(noise);
        a[i] = 100.0 * std::sin(t[i]) + 10.0 * (r - 0.5);
        b[i] = 40.0 + 20.0 * std::cos(0.5 * t[i]) + 5.0 * r;
        e[i] = 2.0 + 2.0 * r;
        l[i] = double(int(t[i]) % 3);
    }
    auto book = std::make_shared<TvnTbModel>();
    auto sheet = std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(a)), Column::fromDoubles(std::move(b)),
               Column::fromDoubles(std::move(e)), Column::fromDoubles(std::move(l))},
              QVariantList{"time", "I1", "I2", "err", "group"})));
    sheet->setxylabel({"A", "B", "C", "D", "E"}, QVariantList{"X", "Y", "Y", "yerr", "label"});
    book->insert("Sheet1", sheet);
    book->updateViewsheet("Sheet1");
    auto *desk = look::openSheetWindow(w, book, QString("recording"));
    QMdiSubWindow *sheetSub = w.mdiMain->subWindowList().value(0);
    if (!desk)
        return 1;
    // all five columns, or the first `count`
    auto select = [&](int count) {
        desk->htview->clearSelection();
        for (int c = 0; c < count; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
    };
    // the charts that ask (twin axis, grid columns) take the dialog's first answer
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    answer.start(300);
    QStringList actions;
    for (const chartdoc::PoolRow &row : chartdoc::fig2Dpool())
        if (chartdoc::chartClassForKind(row.figtype))
            actions << row.action;
    for (const QString &name : actions) {
        sheetSub->showNormal();
        w.mdiMain->setActiveSubWindow(sheetSub);
        app.processEvents();
        // the scatter with density margins takes one pair
        select(name == QLatin1String("actionScatterDist") ? 2 : 5);
        const qsizetype before = w.mdiMain->subWindowList().size();
        QAction *action = w.actionContainer.value(name);
        if (!action) {
            std::printf("%s: no action\n", qPrintable(name));
            continue;
        }
        action->trigger();
        if (w.mdiMain->subWindowList().size() == before) {
            std::printf("%s: no chart (%s)\n", qPrintable(name),
                        qPrintable(dialogs->texts.value(dialogs->texts.size() - 1)));
            continue;
        }
        QMdiSubWindow *sub = w.mdiMain->subWindowList().last();
        sub->showMaximized();
        app.processEvents();
        auto *chart = dynamic_cast<chart::Plotchart *>(sub->widget());
        std::printf("%s: %s, axes %s\n", qPrintable(name), chart ? qPrintable(chart->windowTitle()) : "?",
                    chart ? qPrintable(chart->settings().axs.keys().join(",")) : "");
        w.grab().save(out.filePath(name + ".png"));
        if (chart)
            chart->closewithoutconfirm = true;
        sub->close();
        app.processEvents();
    }
    return 0;
}
