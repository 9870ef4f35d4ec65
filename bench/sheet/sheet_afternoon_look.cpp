// Under a display (xvfb-run): an analyst's afternoon with a long event table, through the real
// workbench. A sheet of $TVN_BENCH_SCALE x 2*10^6 events (id, dwell time with gaps, amplitude, pore
// name, time, kept flag) and a sheet of fits are opened in one sheet window; Select all and Copy
// (timed, the clipboard's lines counted), a block copied on a page, the merge dialog on its
// defaults with the key ticked, the colour chooser with a typo and then a colour typed and OK, a
// bar chart whose legend follows a colour edit, and the clustering window's DBSCAN page. Each
// step is shot to <folder>/<step>.png. Not a test.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "chart/plotcharts.h"
#include "chartdoc/recordkeys.h"
#include "core/workbook.h"
#include "peer.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetdialogs.h"
#include "shell/workbench.h"
#include "widgets/huechooser.h"

using namespace tvn;

namespace {

void settle(int ms = 400)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

void shoot(const QDir &out, const char *step)
{
    settle();
    const QString path = out.filePath(QString::fromLatin1(step) + ".png");
    QGuiApplication::primaryScreen()->grabWindow(0).save(path);
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
}

std::shared_ptr<TvnTbModel> events(qsizetype n)
{
    ColumnVector<int64_t> id(size_t(n), 0), when(size_t(n), 0);
    ColumnVector<double> dwell(size_t(n), 0.0), amp(size_t(n), 0.0);
    ColumnVector<uint8_t> kept(size_t(n), 0);
    QStringList pore;
    const QStringList pores{"pore a", "pore b", "pore c"};
    for (qsizetype r = 0; r < n; ++r) {
        id[size_t(r)] = r;
        dwell[size_t(r)] = r % 97 == 5 ? std::nan("") : 0.1 + 0.001 * double(r % 1000);
        amp[size_t(r)] = 50 + 20 * std::sin(double(r) * 0.37);
        pore << pores[r % 3];
        when[size_t(r)] = (1704067200LL + r) * 1000000000LL;
        kept[size_t(r)] = r % 5 != 0;
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("events", std::make_shared<Sheetgrid>(SheetData(
                               Frame({Column::fromInt64(std::move(id)), Column::fromDoubles(std::move(dwell)),
                                      Column::fromDoubles(std::move(amp)), Column::fromStrings(pore),
                                      Column::fromDateTimes(std::move(when)), Column::fromBools(std::move(kept))},
                                     QVariantList{"event", "dwell", "amplitude", "pore", "time", "kept"}))));
    book->insert("fits", std::make_shared<Sheetgrid>(SheetData(
                             Frame({Column::fromInt64(std::vector<int64_t>{0, 1, 2, 3, 4, 5}),
                                    Column::fromDoubles(std::vector<double>{51, 57, 66, 68, 61, 50}),
                                    Column::fromDoubles(std::vector<double>{0.9, 0.8, 0.99, 0.7, 0.95, 0.85})},
                                   QVariantList{"event", "amplitude", "r2"}))));
    book->updateViewsheet("events");
    return book;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    shell::Tarvena w;
    const app::Wiring wiring(w);
    w.resize(1600, 1000);
    w.show();
    const qsizetype n = tvn::bench::scaled(2'000'000, 2'000);

    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    const auto book = events(n);
    w.projecttree->addTableItem(book, "afternoon");
    w.tableWidget_PE->selectRow(0);
    w.actionContainer["actionOpenDataTable"]->trigger();
    QMdiSubWindow *sub = w.mdiMain->subWindowList().value(0);
    auto *desk = sub ? dynamic_cast<sheet::Ledgerdesk *>(sub->widget()) : nullptr;
    if (!desk)
        return 1;
    sub->resize(1250, 760);
    // the window's shortcuts need it active, as a user's click makes it
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        std::fprintf(stderr, "the window did not become active; its shortcuts may not answer\n");
    w.mdiMain->setActiveSubWindow(sub);
    shoot(out, "01_sheet");

    desk->tb->setFocus();
    QTest::keyClick(desk->tb, Qt::Key_A, Qt::ControlModifier);
    const auto t0 = std::chrono::steady_clock::now();
    QTest::keyClick(desk->tb, Qt::Key_C, Qt::ControlModifier);
    const double copySeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const QString text = QApplication::clipboard()->text();
    std::printf("select all + copy of %lld rows: %.2f s, %lld characters, %lld lines\n", (long long)n, copySeconds,
                (long long)text.size(), (long long)text.count(u'\n'));
    std::printf("first line: %s\nlast line: %s\n", qPrintable(text.section(u'\n', 0, 0)),
                qPrintable(text.section(u'\n', -2, -2)));
    shoot(out, "02_select_all_copied");

    QTest::mouseClick(desk->tb->floating_button_down, Qt::LeftButton);
    desk->tb->setFocus();
    settle();
    auto cell = [&](int row, int col) { return desk->tb->visualRect(desk->tb->model()->index(row, col)).center(); };
    const int last = desk->tb->model()->rowCount() - 1;
    QTest::mouseClick(desk->tb->viewport(), Qt::LeftButton, {}, cell(last - 3, 0));
    QTest::mouseClick(desk->tb->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(last, 3));
    QTest::keyClick(desk->tb, Qt::Key_C, Qt::ControlModifier);
    std::printf("status bar: %s\n", qPrintable(w.statusBar()->currentMessage()));
    shoot(out, "03_page_copied");

    // the merge on its defaults, the key A ticked
    QTimer::singleShot(300, [&] {
        auto *d = qobject_cast<sheet::Joinform *>(QApplication::activeModalWidget());
        if (!d)
            return;
        d->comboBox_right->setCurrentText("fits");
        d->combox_on->setChecked(0, false);
        d->combox_on->setChecked(1, true);
        shoot(out, "04_merge_dialog");
        d->buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    desk->actioncontainer.at("actionjoinform")->trigger();
    shoot(out, "05_merged");

    // the colour chooser: a typo and OK, then a colour typed and OK
    widgets::HuechooserSel chooser("#1f77b4", &w);
    QTimer::singleShot(300, [&] {
        chooser.lineEdit->selectAll();
        QTest::keyClicks(chooser.lineEdit, "#d6272");
        QTimer::singleShot(300, [&] {
            shoot(out, "06_colour_refused");
            if (auto *box = QApplication::activeModalWidget(); box && box != &chooser)
                box->close();
            QTimer::singleShot(300, [&] {
                chooser.lineEdit->selectAll();
                QTest::keyClicks(chooser.lineEdit, "#d62728");
                shoot(out, "07_colour_typed");
                chooser.buttonBox->button(QDialogButtonBox::Ok)->click();
            });
        });
        chooser.buttonBox->button(QDialogButtonBox::Ok)->click();
    });
    std::printf("colour chooser gave %s\n", qPrintable(chooser.getValue()));

    // a bar chart of the fits with its legend, then its bars recoloured
    auto chart = chart::makeChart("BarPlot1ax");
    chartdoc::PlotData data;
    const Sheetgrid &fits = *book->at("fits");
    data.set("X", {TvnSeriers(fits.data().column(0), QVariantList{"event", "X", "", "int64"})});
    data.set("Y", {TvnSeriers(fits.data().column(1), QVariantList{"amplitude", "Y", "pA", "float64"})});
    chart->plot(data);
    chartdoc::FigureDocument &doc = chart->document();
    const auto axes = chartdoc::RecordTarget::ofAxes("ax0");
    Dict a = doc.record(axes);
    Dict face = a.dict(chartdoc::recordkeys::faceparm);
    face.insert(chartdoc::recordkeys::lengedShow, true);
    a.insert(chartdoc::recordkeys::faceparm, face.toVariant());
    doc.setRecord(axes, a);
    const auto bars = chartdoc::RecordTarget::ofElement("ax0", "barpatch1");
    Dict r = doc.record(bars);
    Dict set = r.dict("rect0");
    Dict bar = set.dict(chartdoc::recordkeys::barparm);
    bar.insert("fccolor", "#d62728ff");
    set.insert(chartdoc::recordkeys::barparm, bar.toVariant());
    r.insert("rect0", set.toVariant());
    doc.setRecord(bars, r);
    chart->fig()->savefig(out.filePath("08_bars_recoloured_export.png"), {}, 100.0);
    QMdiSubWindow *chartSub = w.mdiMain->addSubWindow(chart.release());
    chartSub->resize(700, 560);
    chartSub->show();
    shoot(out, "08_bars_recoloured");

    // the clustering window on the sheet in view, its DBSCAN page
    w.mdiMain->setActiveSubWindow(sub);
    desk->setselect(0);
    w.actionContainer["actioncluster"]->trigger();
    settle();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *tabs = top->findChild<QTabWidget *>("tabWidget"); tabs && top->isVisible()) {
            if (auto *model = top->findChild<QComboBox *>("comboBox_model"))
                model->setCurrentText("DBSCAN");
        }
    shoot(out, "09_cluster_dbscan");
    std::fflush(stdout);
    // the windows would ask about the unsaved project on the way out
    std::_Exit(0);
}
