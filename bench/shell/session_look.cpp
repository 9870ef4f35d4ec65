// A user's whole session with a long recording, through the real windows, for a look under a
// display (xvfb-run): a seeded recording of 10^8 float32 samples at 100 kHz (a bare .dat, 400 MB)
// is imported and opened, low-pass filtered, baseline-corrected, mapped with superlets over the
// cursors' default span and extracted with three detectors; the first result is opened as a sheet
// and a dozen charts are drawn from it; the project is saved, closed and reopened. Each step prints
// its time, the peak resident memory during it and what it gave. `--shots FOLDER` saves the main
// window after each step and each chart before the save and after the reopen; `--project FILE`
// saves the project there and leaves it. $TVN_BENCH_SCALE scales the recording (0.01: 10^6
// samples).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/wiring.h"
#include "blockaderecording.h"
#include "chart/plotcharts.h"
#include "iodispatch/loaddispatch.h"
#include "peer.h"
#include "sheet/ledgerdesk.h"
#include "toolbox/signalextraction.h"
#include "trace/processdialogs.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::widgets;

namespace {

constexpr double kRate = 100000;

class SaidDialogs : public UserDialogs {
public:
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  said: %s: %s\n", qPrintable(title), qPrintable(text.left(300)));
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  warned: %s: %s\n", qPrintable(title), qPrintable(text.left(300)));
        return QMessageBox::Ok;
    }
};

double statusMB(const char *field)
{
    const double kb = tvn::bench::statusKilobytes(field);
    return kb < 0 ? -1 : kb / 1024;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

double g_overall = 0;

void step(const char *name, const std::function<void()> &work)
{
    resetPeak();
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double peak = statusMB("VmHWM:");
    g_overall = std::max(g_overall, peak);
    std::printf("%-34s %8.1f s   peak %7.0f MB   after %7.0f MB\n", name, s, peak, statusMB("VmRSS:"));
}

// The session's recording, its drift 5 pA.
void writeRecording(const QString &path, qint64 samples)
{
    benchproject::writeBlockadeRecording(path, samples, 20261231, 5.f);
}

template <typename W> W *windowOf(Tarvena &w)
{
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *v = dynamic_cast<W *>(sub->widget()))
            return v;
    return nullptr;
}

void closeChartsQuietly(Tarvena &w)
{
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Plotchart *>(sub->widget()))
            c->closewithoutconfirm = true;
}

// The processing dialogs the window left open once their work is applied, closed as a user would.
void closeDialogs(QWidget *window)
{
    for (QDialog *dialog : window->findChildren<QDialog *>())
        if (dialog->isVisible())
            dialog->close();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    QString shots, kept;
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--shots"))
            shots = QString::fromLocal8Bit(argv[i + 1]);
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--project"))
            kept = QString::fromLocal8Bit(argv[i + 1]);
    }
    int shotIndex = 0;
    auto shot = [&](QWidget *w, const char *name) {
        for (int i = 0; i < 5; ++i)
            QTest::qWait(100);
        if (!shots.isEmpty())
            w->grab().save(
                QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(shotIndex++, 2, 10, QChar('0')).arg(name)));
    };
    // Each chart maximised on its own, named by its title, to set beside the same chart after the
    // reopen: a tiled dozen is too small to tell a lost label or line.
    auto shootCharts = [&](Tarvena &w, const char *stage) {
        if (shots.isEmpty())
            return;
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList()) {
            if (!dynamic_cast<chart::Plotchart *>(sub->widget()))
                continue;
            w.mdiMain->setActiveSubWindow(sub);
            sub->showMaximized();
            for (int i = 0; i < 3; ++i)
                QTest::qWait(100);
            sub->grab().save(
                QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(QLatin1String(stage), sub->windowTitle())));
            sub->showNormal();
        }
        w.mdiMain->tileSubWindows();
    };

    // A chart kind that asks first (an orientation, a bin count) is answered with its defaults, as a
    // user who clicks OK does.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            std::printf("  asked: %s: OK\n", qPrintable(dialog->windowTitle()));
            dialog->accept();
        }
    });
    answer.start(300);

    const qint64 samples = bench::scaled(100'000'000, 1'000'000);
    QTemporaryDir dir;
    const QString raw = dir.filePath(QStringLiteral("run.dat"));
    const QString project = kept.isEmpty() ? dir.filePath(QStringLiteral("run.tvn")) : kept;
    writeRecording(raw, samples);
    std::printf("recording: %lld float32 samples at %.0f Hz, %.0f MB\n", (long long)samples, kRate,
                double(QFileInfo(raw).size()) / 1e6);

    auto window = std::make_unique<Tarvena>();
    window->setDialogs(std::make_unique<SaidDialogs>());
    auto wiring = std::make_unique<app::Wiring>(*window);
    window->resize(1600, 1000);
    window->show();
    trace::Tracebench *bench = nullptr;
    auto waitIdle = [&](const char *what) {
        if (!QTest::qWaitFor([&] { return !bench->busy(); }, 1200000))
            std::printf("  %s did not end within 20 minutes\n", what);
    };

    step("import and open", [&] {
        iodispatch::LoadResult loaded = iodispatch::DataLoad(raw).read();
        if (!loaded.ok)
            std::abort();
        auto rec = std::get<std::shared_ptr<TvnSamData>>(loaded.item);
        const QString sweep = rec->sweeps().front();
        rec->sweep(sweep)[rec->sweep(sweep).channels().front()].info().insert(QStringLiteral("fs"), kRate);
        window->projecttree->addDataItem(rec, QStringLiteral("run"));
        window->projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Data"));
        window->createRawDatafig({"Folder1", "Data", "run"}, QStringLiteral("run"));
        bench = windowOf<trace::Tracebench>(*window);
        if (!bench)
            std::abort();
        bench->dialogs = std::make_shared<SaidDialogs>();
        window->mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(bench->parentWidget()));
        bench->parentWidget()->showMaximized();
    });
    shot(window.get(), "opened");

    step("low-pass filter (preview, apply)", [&] {
        Dict filter = trace::DataFilter().getValue();
        filter["index"] = false;
        filter["btype"] = "lowpass";
        filter["low"] = 10000;
        filter["high"] = 20000;
        bench->filter();
        bench->applyfilter(-1, filter.toVariant());
        waitIdle("the filter's preview");
        bench->applyfilter(1, filter.toVariant());
        waitIdle("the filter");
        closeDialogs(bench);
    });
    step("baseline subtracted (poly)", [&] {
        Dict baseline = trace::Flatteningform().getValue().value<Dict>();
        baseline["index"] = false;
        baseline["applyremove"] = true;
        bench->fitbaseline();
        bench->startfitbaseline(1, baseline.toVariant());
        waitIdle("the baseline");
        closeDialogs(bench);
    });
    std::printf("  level lines: %s, %s\n", qPrintable(bench->baselinecurose->labelText()),
                qPrintable(bench->levelcurose->labelText()));
    shot(window.get(), "processed");

    const auto figures = [](Tarvena &w) { return w.projecttree->project.at("Folder1").at("Figure").keys(); };
    step("superlets over the default span", [&] {
        const qsizetype before = figures(*window).size();
        std::printf("  span %.1f s to %.1f s\n", bench->cv1->value(), bench->cv2->value());
        bench->superlesTimeFreq();
        if (!QTest::qWaitFor([&] { return figures(*window).size() > before; }, 1200000))
            std::printf("  no superlet map within 20 minutes\n");
    });
    shot(window.get(), "superlets");

    const auto tables = [](Tarvena &w) { return w.projecttree->project.at("Folder1").at("Table").keys(); };
    for (const char *detector : {"singleStepOriginal", "faradayStep", "singleStepAdept2"}) {
        const QString title = QStringLiteral("extraction, %1").arg(QLatin1String(detector));
        step(qPrintable(title), [&] {
            window->mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(bench->parentWidget()));
            Dict record = toolbox::defaultExtractionRecord(QString::fromLatin1(detector));
            record["baseLine"] = bench->baselinecurose->value();
            record["stepThrehold"] = bench->levelcurose->value();
            record["fluctuation"] = 10.0;
            record["fluctuation2"] = 20.0;
            bench->extractDialog = [record](const std::optional<Dict> &, std::pair<double, double>) {
                return std::optional<Dict>(record);
            };
            const qsizetype before = tables(*window).size();
            bench->openParmDialog();
            if (!QTest::qWaitFor([&] { return tables(*window).size() > before; }, 1200000)) {
                std::printf("  no result within 20 minutes\n");
                return;
            }
            const QString name = tables(*window).last();
            const auto book = window->projecttree->getitem({"Folder1", "Table", name}).workbook();
            std::printf("  %s: %lld events\n", qPrintable(name), (long long)book->at("result")->data().rowCount());
        });
    }
    shot(window.get(), "extracted");

    const QStringList kinds{"actionCurvechart",     "actionColumnchart", "actionBandchart",     "actionSpikechart",
                            "actionLollipopchart",  "actionCountchart",  "actionQuartilechart", "actionFiddlechart",
                            "actionColumnbinchart", "actionLayerchart",  "actionBarlayerchart", "actionWedgechart"};
    step("a dozen charts of the first result", [&] {
        window->treeWidget_PE->setCurrentItem(window->treeRoot["Folder1"].subtree["Table"]);
        window->tableWidget_PE->selectRow(0);
        window->actionContainer["actionOpenDataTable"]->trigger();
        auto *desk = windowOf<sheet::Ledgerdesk>(*window);
        if (!desk) {
            std::printf("  no sheet window\n");
            return;
        }
        const qsizetype before = figures(*window).size();
        for (qsizetype k = 0; k < kinds.size(); ++k) {
            window->mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(desk->parentWidget()));
            desk->htview->clearSelection();
            // the depth (E) against the dwell time (G), three columns for the layered kinds and the
            // charges (H) over the dwell times for the wedges, whose sizes take one sign
            const std::vector<int> columns = kinds[k] == QLatin1String("actionWedgechart")   ? std::vector<int>{6, 7}
                                             : kinds[k] == QLatin1String("actionLayerchart") ? std::vector<int>{6, 4, 7}
                                                                                             : std::vector<int>{6, 4};
            for (int c : columns)
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
            if (QAction *a = window->actionContainer.value(kinds[k]))
                a->trigger();
            QCoreApplication::processEvents();
        }
        std::printf("  %lld charts drawn\n", (long long)(figures(*window).size() - before));
    });
    window->mdiMain->tileSubWindows();
    shot(window.get(), "charts");
    shootCharts(*window, "saved");

    // A chart that refuses its columns says why (a pie of more than 1000 wedges, say); the figure
    // list counts what was drawn.
    step("save project", [&] {
        const auto saved = window->projecttree->saveproject(project);
        if (!saved.first)
            std::printf("  %s\n", qPrintable(saved.second));
    });
    std::printf("  project file %.0f MB\n", double(QFileInfo(project).size()) / 1e6);
    step("close", [&] {
        closeChartsQuietly(*window);
        wiring.reset();
        window.reset();
    });

    auto again = std::make_unique<Tarvena>();
    again->setDialogs(std::make_unique<SaidDialogs>());
    auto rewired = std::make_unique<app::Wiring>(*again);
    again->resize(1600, 1000);
    again->show();
    step("reopen", [&] { again->loadproject(QVariant(project)); });
    std::printf("  reopened: %lld data, %lld tables, %lld figures\n",
                (long long)again->projecttree->project.at("Folder1").at("Data").size(),
                (long long)tables(*again).size(), (long long)figures(*again).size());
    shot(again.get(), "reopened");
    shootCharts(*again, "reopened");
    shot(again.get(), "reopened-tiled");
    std::printf("overall peak %.0f MB\n", g_overall);
    closeChartsQuietly(*again);
    rewired.reset();
    again.reset();
    return 0;
}
