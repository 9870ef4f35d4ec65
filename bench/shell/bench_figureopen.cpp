// Reopening a project whose figures are heavy: Folder1 holds a sheet of $TVN_BENCH_ROWS rows
// (default 10^6) and three figures over it (a contour of 10^6 cells, a scatter of the sheet's
// 10^6 points, a histogram figure of the statistical window over its first column); Folder2, the
// folder read last and so shown after opening, holds a small sheet and a line chart. The project
// is written once through the model's own save path; a fresh process opens it as the user does and
// prints when the tree and the item table were filled (the open's end) and when Folder1's figures
// were built and drawn once it is selected, with its resident memory. Beside it, Python reads
// Folder1's figure datasets with PyTables (h5py here lacks the blosc filter) and draws the same contour and scatter
// with matplotlib. With --look DIR it opens the project in a shown main window (run it under xvfb-run) and shoots the
// window after opening and after selecting Folder1, into DIR.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "chart/statwindow.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/statstore.h"
#include "noquestions.h"
#include "peer.h"
#include "plotcanvas/canvas.h"
#include "project/projecttree.h"
#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;

using tvn::chart::testprompt::NoQuestions;

namespace {

const qsizetype kRows =
    qEnvironmentVariableIsSet("TVN_BENCH_ROWS") ? qEnvironmentVariableIntValue("TVN_BENCH_ROWS") : 1'000'000;
// two columns of this many rows: the most cells a contour takes
const qsizetype kContourRows = qsizetype(tvn::bench::scaled(500'000, 100));

double megabytes(const char *key)
{
    const double kb = tvn::bench::statusKilobytes(key);
    return kb < 0 ? -1 : kb / 1024.0;
}

// The peer computes the same numbers with numpy.
std::vector<double> contourColumn(qsizetype rows, int c)
{
    std::vector<double> z(static_cast<std::size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i)
        z[std::size_t(i)] = std::sin(double(i) * 2e-5 + c) + 0.5 * std::cos(double(i) * 7e-5 * (c + 1));
    return z;
}

std::shared_ptr<TvnTbModel> pointSheet(qsizetype rows)
{
    std::vector<double> x(static_cast<std::size_t>(rows)), y(static_cast<std::size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i) {
        x[std::size_t(i)] = double(i) / double(rows);
        y[std::size_t(i)] = std::sin(double(i) * 1e-3) + double(i % 97) / 97.0;
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1",
                 std::make_shared<Sheetgrid>(SheetData(Frame(
                     {Column::fromDoubles(std::move(x)), Column::fromDoubles(std::move(y))}, QVariantList{"A", "B"}))));
    book->updateViewsheet("Sheet1");
    return book;
}

void addChart(Projecttree &model, const QString &figtype, const chartdoc::PlotInput &input, const QString &name)
{
    auto doc = std::make_shared<chartdoc::FigureDocument>();
    NoQuestions prompter;
    chartdoc::buildChart(*doc, figtype, input, prompter);
    auto record = std::make_shared<FigureRecord>();
    record->content = chart::documentContent(doc);
    record->figtype = doc->tag.value(QStringLiteral("figtype")).toString();
    record->viewed = false;
    model.addFigureItem(record, name);
}

chartdoc::PlotInput xyInput(const Sheetgrid &sheet)
{
    chartdoc::PlotData data;
    data.set(QStringLiteral("X"), {sheet.getcolitem(sheet.columns().at(0), true, false)});
    data.set(QStringLiteral("Y"), {sheet.getcolitem(sheet.columns().at(1), true, false)});
    return chartdoc::PlotInput{data, {}};
}

void writeProject(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    Projecttree model(QStringLiteral("3.1.0"));
    model.projectInit(true);
    model.updateviewfolder(model.addfolder(), std::nullopt);
    const auto points = pointSheet(kRows);
    model.addTableItem(points, QStringLiteral("points"));
    const Sheetgrid &sheet = *points->at("Sheet1");
    auto grid = std::make_shared<Sheetgrid>(SheetData(Frame(
        {Column::fromDoubles(contourColumn(kContourRows, 0)), Column::fromDoubles(contourColumn(kContourRows, 1))},
        QVariantList{"z0", "z1"})));
    addChart(model, QStringLiteral("Isolinechart"), chartdoc::PlotInput{{}, {}, grid}, QStringLiteral("contour"));
    addChart(model, QStringLiteral("2DScattering1ax"), xyInput(sheet), QStringLiteral("scatter"));
    auto stat = std::make_shared<chartdoc::StatFigure>(QStringLiteral("SNS_DIS"));
    stat->draw(sheet, chartdoc::statDefaultSettings(QStringLiteral("SNS_DIS")));
    auto record = std::make_shared<FigureRecord>();
    record->content = chart::statContent(stat);
    record->figtype = stat->figtype();
    record->viewed = false;
    model.addFigureItem(record, QStringLiteral("histogram"));
    const QString second = model.addfolder();
    model.updateviewfolder(second, std::nullopt);
    const auto small = pointSheet(200);
    model.addTableItem(small, QStringLiteral("small"));
    addChart(model, QStringLiteral("Curvechart1ax"), xyInput(*small->at("Sheet1")), QStringLiteral("line"));
    model.saveproject(path);
    std::printf("written: %lld rows, contour of %lld cells, in %.1f s, %.0f MB\n", (long long)kRows,
                (long long)kContourRows * 2, double(timer.elapsed()) / 1000.0, double(QFile(path).size()) / 1e6);
    std::fflush(stdout);
}

qsizetype windowsOf(Tarvena &window)
{
    return window.mdiMain->subWindowList().size();
}

// Every shown chart's canvas holds a picture.
bool allDrawn(Tarvena &window)
{
    for (QMdiSubWindow *sub : window.mdiMain->subWindowList())
        for (const plotcanvas::FigureCanvas *canvas : sub->findChildren<plotcanvas::FigureCanvas *>())
            if (canvas->isVisible() && canvas->image().isNull())
                return false;
    return true;
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The child: opens the project, then shows Folder1; prints each step's time and memory. `inline`:
// the figures are built on the GUI thread, as before they were built as a drawing job.
int openAndMeasure(const QString &path, bool inlineBuilds)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "bench_shell_figureopen";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    Tarvena window;
    const app::Wiring wiring(window);
    if (inlineBuilds)
        window.windows.buildStoredFigures = nullptr;
    window.resize(1600, 1000);
    window.show();
    QElapsedTimer timer;
    timer.start();
    window.loadproject(QVariant(path));
    settle();
    const double opened = double(timer.elapsed()) / 1000.0;
    std::printf("tree and item table filled, the folder in view drawn: %.2f s (%lld windows, %lld figures waiting), "
                "%.0f MB resident\n",
                opened, (long long)windowsOf(window), (long long)window.windows.pendingCount(), megabytes("VmRSS:"));
    std::fflush(stdout);
    // the event loop's pulse meanwhile: the longest gap between two ticks of a 10 ms timer
    QElapsedTimer beat;
    qint64 stoodStill = 0;
    QTimer pulse;
    pulse.setInterval(10);
    QObject::connect(&pulse, &QTimer::timeout, [&] { stoodStill = std::max(stoodStill, beat.restart()); });
    timer.restart();
    beat.start();
    pulse.start();
    window.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
    settle();
    const double shown = double(timer.elapsed()) / 1000.0;
    // the canvases draw their first pictures as jobs: until all three have one
    while (!allDrawn(window) && timer.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double drawn = double(timer.elapsed()) / 1000.0;
    stoodStill = std::max(stoodStill, beat.elapsed());
    pulse.stop();
    std::printf("Folder1 selected, its 3 figures built%s: %.2f s, drawn: %.2f s (%lld windows), peak %.0f MB "
                "resident; the event loop stood still at most %lld ms meanwhile\n",
                inlineBuilds ? " on the GUI thread" : " as a job", shown, drawn, (long long)windowsOf(window),
                megabytes("VmHWM:"), (long long)stoodStill);
    std::printf("an open that builds every figure first would show its tree after about %.1f s\n", opened + shown);
    window.removeallsubwindows();
    QApplication::processEvents();
    return windowsOf(window) == 0 && window.windows.pendingCount() == 0 ? 0 : 1;
}

void shoot(Tarvena &window, const QString &dir, const QString &name)
{
    settle();
    QStringList titles;
    for (QMdiSubWindow *sub : window.mdiMain->subWindowList())
        if (!sub->isHidden())
            titles << sub->windowTitle();
    std::printf("%s: %lld windows shown: %s\n", qPrintable(name), (long long)titles.size(),
                qPrintable(titles.join(QStringLiteral(", "))));
    std::fflush(stdout);
    window.screen()->grabWindow(window.winId()).save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

int look(const QString &dir)
{
    int argc = 1;
    char name[] = "bench_shell_figureopen";
    char *argv[] = {name, nullptr};
    QApplication app(argc, argv);
    const QString path = QDir(dir).filePath(QStringLiteral("heavy.tvn"));
    writeProject(path);
    Tarvena window;
    const app::Wiring wiring(window);
    window.resize(1600, 1000);
    window.show();
    QElapsedTimer timer;
    timer.start();
    window.loadproject(QVariant(path));
    std::printf("opened in %.2f s\n", double(timer.elapsed()) / 1000.0);
    shoot(window, dir, QStringLiteral("1-opened"));
    timer.restart();
    window.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
    std::printf("Folder1 shown in %.2f s\n", double(timer.elapsed()) / 1000.0);
    window.actionContainer[QStringLiteral("actionTilesub")]->trigger();
    shoot(window, dir, QStringLiteral("2-folder1-figures-tiled"));
    window.removeallsubwindows();
    QApplication::processEvents();
    return 0;
}

int measure(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heavy.tvn"));
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        writeProject(path);
    }
    tvn::bench::Peer python(
        {"numpy", "tables", "matplotlib"},
        QStringLiteral(
            "import io, tempfile, warnings, zipfile, tables, numpy as np, matplotlib\n"
            "warnings.simplefilter('ignore')\n"
            "matplotlib.use('Agg')\n"
            "import matplotlib.pyplot as plt\n"
            "rows, crows = int(args[1]), int(args[2])\n"
            "def read_figures(path):\n"
            "    with zipfile.ZipFile(path) as z:\n"
            "        inner = zipfile.ZipFile(io.BytesIO(z.read('Folder1.tvnfd')))\n"
            "        data = inner.read('Figure.tvnfigz')\n"
            "    out = []\n"
            "    with tempfile.NamedTemporaryFile(suffix='.h5') as f:\n"
            "        f.write(data); f.flush()\n"
            "        with tables.open_file(f.name) as h:\n"
            "            out += [n.read() for n in h.walk_nodes('/', 'Leaf')]\n"
            "    return out\n"
            "i = np.arange(crows, dtype=float)\n"
            "Z = np.column_stack([np.sin(i * 2e-5 + c) + 0.5 * np.cos(i * 7e-5 * (c + 1)) for c in (0, 1)])\n"
            "k = np.arange(rows, dtype=float)\n"
            "X, Y = k / rows, np.sin(k * 1e-3) + (k % 97) / 97\n"
            "def draw(kind):\n"
            "    fig, ax = plt.subplots(figsize=(6.4, 4.8))\n"
            "    if kind == 'contour':\n"
            "        cs = ax.contour(Z, cmap='jet'); ax.clabel(cs); fig.colorbar(cs)\n"
            "    else:\n"
            "        ax.scatter(X, Y)\n"
            "    buf = io.BytesIO(); fig.savefig(buf, format='png'); plt.close(fig)\n"),
        {{"Read", "read_figures(args[0])"}, {"Contour", "draw('contour')"}, {"Scatter", "draw('scatter')"}},
        [&] {
            return QStringList{path, QString::number(kRows), QString::number(kContourRows)};
        },
        1);
    python.run();
    const auto seconds = [&](const char *key) { return python.ms(QString::fromLatin1(key)) / 1000.0; };
    if (python.ms(QStringLiteral("Read")) >= 0)
        std::printf("peer: PyTables reads Folder1's figure datasets in %.2f s; matplotlib draws the contour in %.2f s "
                    "and the scatter in %.2f s\n",
                    seconds("Read"), seconds("Contour"), seconds("Scatter"));
    else
        std::printf("peer not run\n");
    std::fflush(stdout);
    int failed = 0;
    for (const char *how : {"--open-inline", "--open"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QString::fromLocal8Bit(argv[0]), {QString::fromLatin1(how), path});
        child.waitForFinished(-1);
        failed |= child.exitCode();
    }
    return failed;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && (QByteArray(argv[1]) == "--open" || QByteArray(argv[1]) == "--open-inline"))
        return openAndMeasure(QString::fromLocal8Bit(argv[2]), QByteArray(argv[1]) == "--open-inline");
    if (argc == 3 && QByteArray(argv[1]) == "--look")
        return look(QString::fromLocal8Bit(argv[2]));
    return measure(argc, argv);
}
