// A look tool (run under xvfb-run): a saved project whose Folder1 holds two density scatters of
// $TVN_BENCH_ROWS points (default 10^7) and a violin chart of two columns of as many rows; Folder2,
// read last, a small line chart. The project is reopened in a shown main window and Folder1 is
// clicked in the tree, as a user does: the tool prints how long the show took and the longest time
// the event loop stood still meanwhile (a 10 ms timer's longest gap), and shoots the screen while
// the figures are built (the progress dialog) and once they are shown, tiled, into DIR.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "noquestions.h"
#include "project/projecttree.h"
#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

namespace {

const qsizetype kRows =
    qEnvironmentVariableIsSet("TVN_BENCH_ROWS") ? qEnvironmentVariableIntValue("TVN_BENCH_ROWS") : 10'000'000;

TvnSeriers series(std::vector<double> v, const QString &name, const QString &role)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}

// two clouds of points, a cheap stand-in for normal noise
std::vector<double> cloud(qsizetype rows, double centre, double spread, int seed)
{
    std::vector<double> v(static_cast<std::size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i) {
        const double u = std::fmod(double(i) * 0.6180339887 + seed * 0.1, 1.0),
                     w = std::fmod(double(i) * 0.7548776662, 1.0);
        v[std::size_t(i)] = centre + spread * std::sqrt(-2 * std::log(u + 1e-12)) * std::cos(6.283185307 * w);
    }
    return v;
}

void addChart(Projecttree &model, const QString &figtype, const chartdoc::PlotInput &input, const QString &name)
{
    auto doc = std::make_shared<chartdoc::FigureDocument>();
    chart::testprompt::NoQuestions prompter;
    chartdoc::buildChart(*doc, figtype, input, prompter);
    auto record = std::make_shared<FigureRecord>();
    record->content = chart::documentContent(doc);
    record->figtype = doc->tag.value(QStringLiteral("figtype")).toString();
    record->viewed = false;
    model.addFigureItem(record, name);
}

void writeProject(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Projecttree model(QStringLiteral("3.1.0"));
    model.projectInit(true);
    model.updateviewfolder(model.addfolder(), std::nullopt);
    for (int k = 0; k < 2; ++k) {
        chartdoc::PlotData xy;
        xy.set(QStringLiteral("X"), {series(cloud(kRows, 0, 1, k), "x", "X")});
        xy.set(QStringLiteral("Y"), {series(cloud(kRows, 5, 2, k + 7), "y", "Y")});
        addChart(model, QStringLiteral("Scatteringkde"), chartdoc::PlotInput{xy, {}},
                 QStringLiteral("density%1").arg(k + 1));
    }
    auto sheet = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromDoubles(cloud(kRows, 100, 8, 3)), Column::fromDoubles(cloud(kRows, 60, 4, 5))},
                        QVariantList{"A", "B"})));
    addChart(model, QStringLiteral("Violin"), chartdoc::PlotInput{{}, {}, sheet}, QStringLiteral("violin"));
    const QString second = model.addfolder();
    model.updateviewfolder(second, std::nullopt);
    chartdoc::PlotData small;
    small.set(QStringLiteral("X"), {series(cloud(200, 0, 1, 1), "x", "X")});
    small.set(QStringLiteral("Y"), {series(cloud(200, 0, 1, 2), "y", "Y")});
    addChart(model, QStringLiteral("Curvechart1ax"), chartdoc::PlotInput{small, {}}, QStringLiteral("line"));
    model.saveproject(path);
    std::printf("written: 2 density scatters of %lld points and a violin of 2 x %lld rows in %.1f s, %.0f MB\n",
                (long long)kRows, (long long)kRows, double(timer.elapsed()) / 1000.0, double(QFile(path).size()) / 1e6);
    std::fflush(stdout);
}

void shoot(const QString &dir, const QString &name)
{
    QApplication::primaryScreen()->grabWindow(0).save(QDir(dir).filePath(name + QStringLiteral(".png")));
    std::printf("shot %s\n", qPrintable(name));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: heavyfolder_look DIR (under xvfb-run)\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString path = QDir(dir).filePath(QStringLiteral("heavyfolder.tvn"));
    if (!QFile::exists(path))
        writeProject(path);
    Tarvena window;
    const app::Wiring wiring(window);
    window.resize(1600, 1000);
    window.show();
    QElapsedTimer timer;
    timer.start();
    window.loadproject(QVariant(path));
    std::printf("opened in %.2f s\n", double(timer.elapsed()) / 1000.0);

    // the event loop's pulse while Folder1 is shown, and a shot of what stands over it after 1.5 s
    QElapsedTimer beat;
    qint64 longest = 0;
    bool shotProgress = false;
    QTimer pulse;
    pulse.setInterval(10);
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        longest = std::max(longest, beat.restart());
        if (!shotProgress && timer.elapsed() > 1500) {
            shotProgress = true;
            auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
            std::printf("after %.1f s: %s\n", double(timer.elapsed()) / 1000.0,
                        progress ? qPrintable(QStringLiteral("progress \"%1\"").arg(progress->labelText()))
                                 : "no progress dialog");
            shoot(dir, QStringLiteral("1-building"));
        }
    });
    QTreeWidgetItem *folder = window.treeRoot[QStringLiteral("Folder1")].id;
    window.treeWidget_PE->scrollToItem(folder);
    const QPoint at = window.treeWidget_PE->visualItemRect(folder).center();
    timer.restart();
    beat.start();
    pulse.start();
    QTest::mouseClick(window.treeWidget_PE->viewport(), Qt::LeftButton, {}, at);
    const double shown = double(timer.elapsed()) / 1000.0;
    // until the canvases have drawn their first pictures
    QTest::qWait(3000);
    pulse.stop();
    std::printf("Folder1 clicked: its figures built in %.2f s; the event loop stood still at most %lld ms\n", shown,
                (long long)longest);
    window.actionContainer[QStringLiteral("actionTilesub")]->trigger();
    QTest::qWait(2000);
    QStringList titles;
    for (QMdiSubWindow *sub : window.mdiMain->subWindowList())
        if (!sub->isHidden())
            titles << sub->windowTitle();
    std::printf("windows shown: %s\n", qPrintable(titles.join(QStringLiteral(", "))));
    shoot(dir, QStringLiteral("2-shown"));
    window.hide();
    window.removeallsubwindows();
    QApplication::processEvents();
    return 0;
}
