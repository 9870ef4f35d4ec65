// Opening a project of many folders, each one recording, two workbooks and five figures (200 and
// 2,000 folders at full scale, so that a cost growing faster than the folders shows; the goal is
// 2,000 folders in under 60 s and 1.5 GB; $TVN_BENCH_SCALE scales the counts;
// $TVN_BENCH_STATFIGURES adds statistical figures): each project is written once through
// the model's own save path with figures made on documents, then a fresh process of this program
// opens it as the user opens it and prints the time and its peak resident memory, then the time
// of saving it again before any folder was shown. Beside it,
// Python unpacks the same file and reads every folder's recording, workbooks and figure store
// with PyTables and pandas.
// With --look DIR it writes such a project ($TVN_BENCH_ROWS rows in each folder's first sheet)
// and opens it in a shown main window (run it under xvfb-run), then shoots the workspace after
// opening, after selecting other folders, cascading and tiling, and after opening a workbook and
// a chart from the item table, into DIR.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/wiring.h"
#include "benchproject.h"
#include "chart/chartcore.h"
#include "chart/statwindow.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/statstore.h"
#include "noquestions.h"
#include "peer.h"
#include "project/projecttree.h"
#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

using tvn::chart::testprompt::NoQuestions;

namespace {

// $TVN_BENCH_FIGURES figures per folder (default 5): 0 shows what the rest of a folder costs.
const int kFiguresPerFolder =
    qEnvironmentVariableIsSet("TVN_BENCH_FIGURES") ? qEnvironmentVariableIntValue("TVN_BENCH_FIGURES") : 5;

// $TVN_BENCH_STATFIGURES statistical figures (regressions of 200 points) per folder besides
// them (default 0).
const int kStatFiguresPerFolder =
    qEnvironmentVariableIsSet("TVN_BENCH_STATFIGURES") ? qEnvironmentVariableIntValue("TVN_BENCH_STATFIGURES") : 0;

// $TVN_BENCH_ROWS rows in each folder's first workbook (default 20).
const qsizetype kSheetRows =
    qEnvironmentVariableIsSet("TVN_BENCH_ROWS") ? qEnvironmentVariableIntValue("TVN_BENCH_ROWS") : 20;

double statusMegabytes(const char *key)
{
    const double kb = tvn::bench::statusKilobytes(key);
    return kb < 0 ? -1 : kb / 1024.0;
}

TvnSeriers series(const QString &name, const QString &role, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}

std::shared_ptr<FigureRecord> lineFigure(std::int64_t folder, int figure)
{
    std::vector<double> t(200), y(200);
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = double(i) * 1e-3;
        y[i] = std::sin(double(i) * 0.05 + double(figure)) + double(folder);
    }
    chartdoc::PlotData data;
    data.set(QStringLiteral("X"), {series(QStringLiteral("Time"), QStringLiteral("X"), t)});
    data.set(QStringLiteral("Y"), {series(QStringLiteral("I"), QStringLiteral("Y"), y)});
    auto doc = std::make_shared<chartdoc::FigureDocument>();
    NoQuestions prompter;
    chartdoc::buildChart(*doc, QStringLiteral("Curvechart1ax"), chartdoc::PlotInput{data, {}}, prompter);
    auto record = std::make_shared<FigureRecord>();
    record->content = chart::documentContent(doc);
    record->figtype = doc->tag.value(QStringLiteral("figtype")).toString();
    record->viewed = false;
    return record;
}

std::shared_ptr<FigureRecord> statFigure(std::int64_t folder, int figure)
{
    std::vector<double> x(200), y(200);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] = double(i) * 1e-3;
        y[i] = 0.5 * x[i] + std::sin(double(i) * 0.7 + double(figure)) * 0.1 + double(folder);
    }
    auto doc = std::make_shared<chartdoc::StatFigure>(QStringLiteral("SNS_regplot"));
    doc->drawRegression({series(QStringLiteral("Time"), QStringLiteral("X"), x)},
                        {series(QStringLiteral("I"), QStringLiteral("Y"), y)});
    auto record = std::make_shared<FigureRecord>();
    record->content = chart::statContent(doc);
    record->figtype = doc->figtype();
    record->viewed = false;
    return record;
}

void writeProject(const QString &path, std::int64_t folders)
{
    Projecttree model(QStringLiteral("3.1.0"));
    model.projectInit(true);
    for (std::int64_t f = 0; f < folders; ++f) {
        const QString name = model.addfolder();
        model.updateviewfolder(name, std::nullopt);
        benchproject::addFolderRecording(model, f);
        for (int w = 0; w < 2; ++w) {
            const qsizetype rows = w == 0 ? kSheetRows : 20;
            std::vector<double> cells(std::size_t(rows) * 3);
            for (std::size_t i = 0; i < cells.size(); ++i)
                cells[i] = double(f + w) + double(i % 1000) * 1e-3;
            model.addnewTablewithdata(SheetData::fromArray(rows, 3, cells));
        }
        for (int k = 0; k < kFiguresPerFolder; ++k)
            model.addFigureItem(lineFigure(f, k));
        for (int k = 0; k < kStatFiguresPerFolder; ++k)
            model.addFigureItem(statFigure(f, k));
    }
    model.saveproject(path);
}

// The child: opens the project with the program's wiring, prints seconds and peak megabytes.
int openAndMeasure(const QString &path, std::int64_t folders)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_shell_manyfolders";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Tarvena window;
    const app::Wiring wiring(window);
    const double before = statusMegabytes("VmRSS:");
    QElapsedTimer timer;
    timer.start();
    window.loadproject(QVariant(path));
    const double seconds = double(timer.elapsed()) / 1000.0;
    qsizetype figures = 0;
    for (auto it = window.projecttree->project.begin(); it != window.projecttree->project.end(); ++it)
        figures += it->second.value(QStringLiteral("Figure")).size();
    std::printf("open %lld folders (%lld figures): %.1f s, peak %.0f MB resident (%.0f MB before opening)\n",
                (long long)window.projecttree->project.size(), (long long)figures, seconds, statusMegabytes("VmHWM:"),
                before);
    // saved again at once: the figures go back from their stored groups, none of them built
    timer.restart();
    const QString again = path + QStringLiteral(".again.tvn");
    const bool saved = window.projecttree->saveproject(again).first;
    std::printf("saved again without showing a folder: %.1f s%s\n", double(timer.elapsed()) / 1000.0,
                saved ? "" : " (failed)");
    QFile::remove(again);
    return window.projecttree->project.size() == folders &&
                   figures == folders * (kFiguresPerFolder + kStatFiguresPerFolder)
               ? 0
               : 1;
}

void shoot(Tarvena &window, const QString &dir, const QString &name)
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    const QList<QMdiSubWindow *> subs = window.mdiMain->subWindowList();
    qsizetype shown = 0;
    QStringList titles;
    for (QMdiSubWindow *sub : subs)
        if (!sub->isHidden()) {
            ++shown;
            titles << sub->windowTitle();
        }
    std::printf("%s: %lld sub-windows, %lld shown: %s\n", qPrintable(name), (long long)subs.size(), (long long)shown,
                qPrintable(titles.join(QStringLiteral(", "))));
    std::fflush(stdout);
    window.screen()->grabWindow(window.winId()).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

// Opens the project in a shown window and shoots the steps a user takes through its folders.
int look(const QString &dir, std::int64_t folders)
{
    int argc = 1;
    char name[] = "bench_shell_manyfolders";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QString path = QDir(dir).filePath(QStringLiteral("folders.tvn"));
    writeProject(path, folders);
    Tarvena window;
    const app::Wiring wiring(window);
    window.resize(1600, 1000);
    window.show();
    window.loadproject(QVariant(path));
    shoot(window, dir, QStringLiteral("1-opened"));
    window.projects().selectTreeNode(QStringLiteral("Folder7"));
    shoot(window, dir, QStringLiteral("2-folder7"));
    window.actionContainer[QStringLiteral("actionCascade")]->trigger();
    shoot(window, dir, QStringLiteral("3-folder7-cascade"));
    window.projects().selectTreeNode(QStringLiteral("Folder20"), QStringLiteral("Figure"));
    window.actionContainer[QStringLiteral("actionTilesub")]->trigger();
    shoot(window, dir, QStringLiteral("4-folder20-figures-tiled"));
    window.projects().selectTreeNode(QStringLiteral("Folder7"), QStringLiteral("Table"));
    window.tableWidget_PE->selectRow(0);
    window.alldatatableEntrance();
    shoot(window, dir, QStringLiteral("5-folder7-table-opened"));
    window.projects().selectTreeNode(QStringLiteral("Folder30"), QStringLiteral("Figure"));
    window.tableWidget_PE->selectRow(3);
    window.alldatatableEntrance();
    shoot(window, dir, QStringLiteral("6-folder30-figure4-opened"));
    window.actionContainer[QStringLiteral("actionTilesub")]->trigger();
    shoot(window, dir, QStringLiteral("7-folder30-tiled"));
    window.projects().selectTreeNode(QStringLiteral("Folder7"));
    window.actionContainer[QStringLiteral("actionTilesub")]->trigger();
    shoot(window, dir, QStringLiteral("8-folder7-again-tiled"));
    std::printf("pending chart windows: %lld\n", (long long)window.windows.pendingCount());
    // the charts go without their close question, as when the main window closes
    window.removeallsubwindows();
    QApplication::processEvents();
    return 0;
}

int measure(int argc, char **argv, std::int64_t folders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("folders.tvn"));
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        QElapsedTimer timer;
        timer.start();
        const double before = statusMegabytes("VmRSS:");
        writeProject(path, folders);
        std::printf("written %lld folders in %.1f s, %.0f MB (the writer grew %.0f MB)\n", (long long)folders,
                    double(timer.elapsed()) / 1000.0, double(QFile(path).size()) / 1e6,
                    statusMegabytes("VmHWM:") - before);
    }
    tvn::bench::Peer python(
        {"pandas", "tables"},
        QStringLiteral("import io, os, tempfile, warnings, zipfile, tables, pandas as pd\n"
                       "warnings.simplefilter('ignore')\n"
                       "def open_project(path):\n"
                       "    out = []\n"
                       "    with tempfile.TemporaryDirectory() as tmp, zipfile.ZipFile(path) as z:\n"
                       "        for member in z.namelist():\n"
                       "            inner = zipfile.ZipFile(io.BytesIO(z.read(member)))\n"
                       "            data = inner.extract('Data.tvndat', tmp)\n"
                       "            with tables.open_file(data) as h:\n"
                       "                out.append(h.root.trace.sweep0.Im.read())\n"
                       "            table = inner.extract('Table.tvntbz', tmp)\n"
                       "            with pd.HDFStore(table, mode='r') as st:\n"
                       "                out += [st.get(k) for k in st.keys() if k.endswith('/df')]\n"
                       "            figs = inner.extract('Figure.tvnfigz', tmp)\n"
                       "            with tables.open_file(figs) as h:\n"
                       "                out += [n.read() for n in h.walk_nodes('/', 'Leaf')]\n"
                       "            os.remove(data); os.remove(table); os.remove(figs)\n"
                       "    return out\n"),
        {{"Open", "open_project(args[0])"}}, [&] { return QStringList{path}; });
    python.run();
    if (const double ms = python.ms(QStringLiteral("Open")); ms >= 0)
        std::printf("peer (PyTables + pandas reading every folder): %.1f s\n", ms / 1000.0);
    else
        std::printf("peer not run\n");
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--open"), path, QString::number(folders)});
    child.waitForFinished(-1);
    return child.exitCode();
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && QByteArray(argv[1]) == "--open")
        return openAndMeasure(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    if (argc == 3 && QByteArray(argv[1]) == "--look")
        return look(QString::fromLocal8Bit(argv[2]), tvn::bench::scaled(2000, 4));
    int failed = 0;
    for (const std::int64_t folders : {tvn::bench::scaled(200, 2), tvn::bench::scaled(2000, 4)}) {
        std::printf("-- %lld folders\n", (long long)folders);
        std::fflush(stdout);
        failed |= measure(argc, argv, folders);
    }
    return failed;
}
