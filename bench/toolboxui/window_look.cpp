// The toolbox window over a recording of real size, for a look under a display: 10^8 float32
// samples at 100 kHz (1000 s) with a blockade every 1000 samples (10^5 known events).
// `--shots FOLDER` runs a scripted session and saves a screenshot of the window after each step:
// open, step through events with the arrow key, the whole trace with level lines, a detector run,
// step lines in edit mode and a dragged level, marks and a filter, the model saved and loaded
// into a second window, a result sheet handed over, and the chart windows: the spectrum and the
// short-time transform of the shown event, the event summary and the all-point histograms of the
// event and of the whole trace. Without it the window stays open. `--zh` runs it in Chinese and
// first shoots the extraction dialog as the recording window opens it. `--fit FOLDER` runs
// singleStepOriginal and then singleStepAdept2 and shoots the whole-trace fit of each, whole and
// zoomed to 1 ms, printing the resident memory before and after each drawing.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include <qcustomplot.h>

#include "chart/chartcore.h"
#include "config/translationpack.h"
#include "core/workbook.h"
#include "toolbox/signalextraction.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/toolboxdialogs.h"
#include "toolboxui/blockadebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg;
using namespace tvn::config;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

// Drives the real toolbox window through its own actions over a synthetic recording, timing the
// steps and grabbing pictures. The hooks and dialog objects set in main() answer what a user would
// be asked, so a run needs no input. Both scripted modes are driven by a timer: a tick starts work
// and a later tick finds jobRunning() false and goes on, which leaves the event loop free for the
// job. `--fit` is looked at before `--shots`, and its branch returns, so the two scripts do not
// run together. The lambdas share main()'s local variables by reference, which stay alive because
// main() returns only after app.exec() has ended.
constexpr std::int64_t kSamples = 100'000'000;
constexpr double kRate = 1e5;
// One period is 10 ms at kRate. It must stay longer than 620 samples, where the blockade ends, and
// should divide kSamples so that the recording ends on a whole period.
constexpr std::int64_t kPeriod = 1000;

// Returns the trace, about 400 MB as float32, and appends one start and end pair per event to
// pairs without clearing it first.
NdArray recording(QVariantList &pairs)
{
    NdArray a = NdArray::allocate(DType::Float32, {kSamples});
    auto s = a.mutableSpan<float>();
    std::uint64_t r = 11;
    for (std::int64_t i = 0; i < kSamples; ++i) {
        // The fixed seed and the wrapping 64-bit product repeat the same noise in every run;
        // scaled below, it stays within 1.5 pA of the level, far less than the steps of 20 and 40
        // pA.
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::int64_t p = i % kPeriod;
        // A two-level blockade: 120 pA open pore, 80 then 60 pA inside the event.
        const double level = p >= 500 && p < 560 ? 80 : p >= 560 && p < 620 ? 60 : 120;
        s[size_t(i)] = float(level + 3 * (double(r >> 11) / double(1ULL << 53) - 0.5));
    }
    // The end is one past the last blockade sample: event 0 is {500, 620} and covers samples 500
    // to 619, event 2 is {2500, 2620}.
    for (std::int64_t e = 0; e < kSamples / kPeriod; ++e)
        pairs << QVariant(QVariantList{qlonglong(e * kPeriod + 500), qlonglong(e * kPeriod + 620)});
    return a;
}

// Chart windows close without asking.
class ChartAnswers : public tvn::widgets::UserDialogs {
public:
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
};

// Gives the same path for saving and opening, so the model that one window saves is the one the
// second window loads.
class Dialogs : public tvn::widgets::UserDialogs {
public:
    QString path;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return path;
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return path; }
};

// Resident memory of the process in MB.
double residentMB()
{
    // The first two fields of statm are total and resident size in pages: 25600 resident pages of
    // 4096 bytes give 104.9 MB. If the file cannot be opened, resident keeps its 0.
    std::ifstream statm("/proc/self/statm");
    long long total = 0, resident = 0;
    statm >> total >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--shots"));
    // Stays empty when the option is absent or has no folder after it; the later isEmpty() tests
    // rely on that.
    const QString shots = at >= 0 && at + 1 < args.size() ? args.at(at + 1) : QString();
    // Lives in main()'s scope because the application does not take ownership of an installed
    // translator. It is installed before the first widget is made, so texts set during
    // construction are already in Chinese.
    QTranslator zh;
    if (args.contains(QStringLiteral("--zh"))) {
        translationpack::qInitResources();
        // A missing catalogue is only reported; the run goes on with the untranslated texts.
        if (!translationpack::install(zh))
            std::printf("no Chinese catalogue\n");
        if (!shots.isEmpty()) {
            QDir().mkpath(shots);
            // Shot before the recording is made, since this dialog needs no samples. Its file name
            // has a fixed 00 and does not use the shot counter, which starts at 01.
            Extractdialog d(nullptr, std::nullopt, std::pair{120.0, 100.0}, Extractdialog::Opener::RecordingWindow);
            d.show();
            QApplication::processEvents();
            d.grab().save(QDir(shots).filePath(QStringLiteral("00_extractdialog.png")));
        }
    }

    QVariantList pairs;
    QElapsedTimer clock;
    clock.start();
    NdArray samples = recording(pairs);
    std::printf("recording: %lld samples, %lld events, made in %lld ms\n", (long long)kSamples, (long long)pairs.size(),
                (long long)clock.elapsed());

    auto dialogs = std::make_shared<Dialogs>();
    dialogs->path = QDir::temp().filePath(QStringLiteral("window_look.tvnmd"));
    auto *w = new RaridovuVuzuRed;
    w->dialogs = dialogs;
    w->chartDialogs = std::make_shared<ChartAnswers>();
    w->workfolder = QDir::tempPath();
    Dict extraction = defaultExtractionRecord(QStringLiteral("singleStepOriginal"));
    {
        // value<Dict>() returns a copy, so the changed inner record has to be stored back under
        // prepareParm or the two switches would have no effect.
        Dict prep = extraction.value(QStringLiteral("prepareParm")).value<Dict>();
        prep[QStringLiteral("waveletChecked")] = false;
        prep[QStringLiteral("savgolfilterchecked")] = false;
        extraction[QStringLiteral("prepareParm")] = QVariant::fromValue(prep);
        extraction[QStringLiteral("baseLine")] = 120.0;
        // Lies between the open pore at 120 pA and the first stage at 80 pA, so the noise of 1.5
        // pA cannot carry either level across it.
        extraction[QStringLiteral("stepThrehold")] = 100.0;
        extraction[QStringLiteral("fluctuation")] = 5.0;
        extraction[QStringLiteral("fluctuation2")] = 5.0;
        extraction[QStringLiteral("end_num")] = 20;
        extraction[QStringLiteral("base_num")] = 100;
        extraction[QStringLiteral("timethrehold")] = 0.0;
    }
    // Answers the extraction action with this record instead of opening a dialog. The record is
    // captured by value, so the hook does not depend on later changes to extraction.
    w->hooks.extract = [extraction](QWidget *, const Dict &) -> std::optional<Dict> { return extraction; };
    // 65 separates the two stages of the synthetic blockade, 80 and 60 pA.
    w->hooks.query = [](QWidget *, const Dict &) -> std::optional<QString> { return QStringLiteral("Current < 65"); };
    w->hooks.stft = [](QWidget *, const Dict &) -> std::optional<Dict> {
        Dict opts;
        opts.insert(QStringLiteral("window"), QStringLiteral("hann"));
        // An event has only 120 samples, so the segment must be short: 32 samples are 0.32 ms,
        // about half of one 60-sample stage, with frequency bins 3125 Hz apart.
        opts.insert(QStringLiteral("nperseg"), 32);
        opts.insert(QStringLiteral("detrend"), false);
        Dict parm;
        parm.insert(QStringLiteral("input"), 0);
        parm.insert(QStringLiteral("tofigure"), true);
        parm.insert(QStringLiteral("tofile"), false);
        parm.insert(QStringLiteral("folder"), QDir::tempPath());
        parm.insert(QStringLiteral("suffix"), QStringLiteral(".npy"));
        parm.insert(QStringLiteral("stftparm"), QVariant::fromValue(opts));
        return parm;
    };
    w->hooks.psd = [](QWidget *, const Dict &) -> std::optional<Dict> {
        Dict opts;
        opts.insert(QStringLiteral("window"), QStringLiteral("hann"));
        // The key is present but holds an invalid QVariant, so no transform length is given.
        opts.insert(QStringLiteral("nfft"), QVariant());
        opts.insert(QStringLiteral("detrend"), QStringLiteral("constant"));
        opts.insert(QStringLiteral("scaling"), QStringLiteral("density"));
        Dict parm;
        parm.insert(QStringLiteral("input"), 0);
        parm.insert(QStringLiteral("tofigure"), true);
        parm.insert(QStringLiteral("tofile"), false);
        parm.insert(QStringLiteral("folder"), QDir::tempPath());
        parm.insert(QStringLiteral("suffix"), QStringLiteral(".csv"));
        parm.insert(QStringLiteral("spectrumoptions"), QVariant::fromValue(opts));
        return parm;
    };
    int handed = 0;
    // Captures handed by reference. The second window gets a copy of this function later and so
    // adds to the same counter.
    w->resultSink = [&](const std::shared_ptr<TvnTbModel> &, const QString &name, const Dict &) {
        ++handed;
        std::printf("result sheet handed over: %s\n", qPrintable(name));
    };

    clock.restart();
    w->initdata(
        {{QStringLiteral("rawdata"), QVariant::fromValue(samples)},
         {QStringLiteral("fs"), kRate},
         {QStringLiteral("filename"), QStringLiteral("look_1000s")},
         {QStringLiteral("unit"), QStringLiteral("pA")},
         {QStringLiteral("attrinfo"), Dict{{QStringLiteral("comments"), QStringLiteral("synthetic")}}.toVariant()},
         {QStringLiteral("signal"), pairs}});
    w->resize(1500, 900);
    w->show();
    std::printf("window ready in %lld ms\n", (long long)clock.elapsed());
    const int fitAt = args.indexOf(QStringLiteral("--fit"));
    const QString fitShots = fitAt >= 0 && fitAt + 1 < args.size() ? args.at(fitAt + 1) : QString();
    if (!fitShots.isEmpty()) {
        QDir().mkpath(fitShots);
        const QStringList models{QStringLiteral("singleStepOriginal"), QStringLiteral("singleStepAdept2")};
        // Starts one before the first entry because a tick increments it before use; with drawn
        // set to true, the first tick skips the drawing and starts model 0.
        int model = -1;
        bool drawn = true;
        auto shoot = [&](const QString &name) {
            QApplication::processEvents();
            w->grab().save(QDir(fitShots).filePath(name + QStringLiteral(".png")));
        };
        QTimer timer;
        // Works as a small state machine: a tick returns while a job runs, draws the fit of a run
        // that has ended, or starts the next model. Since the end is noticed only on a tick, the
        // printed run time can be up to about 500 ms too long.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (w->jobRunning())
                return;
            if (!drawn) {
                // the run ended: draw its fit over the whole trace, then zoomed in
                std::printf("%s run: %lld ms, %s events; resident %.0f MB, fit holds %.1f MB\n",
                            qPrintable(models[model]), (long long)clock.elapsed(),
                            qPrintable(w->lineEdit_sigstatus->text()), residentMB(),
                            double(w->document()->fitdata().heldBytes(w->document()->rawdata())) / 1e6);
                clock.restart();
                w->actioncontainer.at(QStringLiteral("actionplotfitdata"))->trigger();
                QApplication::processEvents();
                std::printf("  whole-trace fit drawn in %lld ms; resident %.0f MB, fit holds %.1f MB\n",
                            (long long)clock.elapsed(), residentMB(),
                            double(w->document()->fitdata().heldBytes(w->document()->rawdata())) / 1e6);
                shoot(models[model] + QStringLiteral("_whole"));
                clock.restart();
                // The third event starts at sample 2500, or 0.0250 s, so the 1 ms view holds 0.1
                // ms of open pore, then the 80 pA stage and, from 0.0256 s, part of the 60 pA
                // stage.
                w->pw->xAxis->setRange(0.0249, 0.0259);  // the third event's 1.2 ms and a little before
                w->pw->yAxis->setRange(50, 130);
                w->pw->replot();
                std::printf("  zoomed to 1 ms in %lld ms; resident %.0f MB\n", (long long)clock.elapsed(),
                            residentMB());
                shoot(models[model] + QStringLiteral("_1ms"));
                drawn = true;
                return;
            }
            if (++model == models.size()) {
                app.quit();
                return;
            }
            // Changes only the model name in a copy, so both detectors run with the same levels
            // and limits. The hook captures run by value because run ends with this tick.
            Dict run = extraction;
            run[QStringLiteral("model")] = models[model];
            w->hooks.extract = [run](QWidget *, const Dict &) -> std::optional<Dict> { return run; };
            std::printf("before %s: resident %.0f MB\n", qPrintable(models[model]), residentMB());
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionSigExtraction"))->trigger();
            // Tells the next tick that finds the job ended to draw this result before another
            // model is started.
            drawn = false;
        });
        timer.start(500);
        return app.exec();
    }
    if (shots.isEmpty())
        return app.exec();

    QDir().mkpath(shots);
    int shot = 0;
    auto save = [&](const char *what) {
        // Handles pending events first, so that the picture shows the result of the step just
        // taken. The counter is padded to two digits, as in 01_open.png, to keep the files in
        // order.
        QApplication::processEvents();
        w->grab().save(QDir(shots).filePath(QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QChar('0')).arg(what)));
        std::printf("shot %d: %s\n", shot, what);
    };
    // Declared outside the steps because one step creates the window and the next one uses it.
    RaridovuVuzuRed *second = nullptr;
    size_t next = 0;
    std::vector<std::function<void()>> steps = {
        [&] { save("open"); },
        [&] {
            w->listView->setFocus();
            for (int i = 0; i < 3; ++i) {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                clock.restart();
                // sendEvent() handles the key before it returns, so the clock covers the whole
                // step to the next event; it also leaves the event object on the stack to its
                // owner.
                QApplication::sendEvent(w->listView, &down);
                std::printf("step to %s in %lld ms\n", qPrintable(w->document()->currentindex().value_or("?")),
                            (long long)clock.elapsed());
            }
            save("stepped");
        },
        [&] {
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionplotrawdata"))->trigger();
            std::printf("whole trace drawn in %lld ms\n", (long long)clock.elapsed());
            save("rawplot");
        },
        [&] {
            // Read again in the next step, so the time covers the run across several ticks and
            // includes the wait for the tick that notices its end.
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionSigExtraction"))->trigger();
            save("extracting");
        },
        [&] {
            if (w->jobRunning()) {
                // The timer has already advanced next before calling this step, so going back by
                // one selects this same step again.
                --next;  // this step again on the next tick
                return;
            }
            std::printf("detector run: %lld ms, %s events, mode %s\n", (long long)clock.elapsed(),
                        qPrintable(w->lineEdit_sigstatus->text()), qPrintable(w->lineEdit_model->text()));
            save("extracted");
        },
        [&] {
            w->pbt_editermode->click();
            w->listView->setCurrentIndex(w->datalistmodel->index(2));
            // Without step lines for the selected event there is nothing to move, and the picture
            // is still taken.
            if (!w->signalstepline.isEmpty()) {
                auto *line = w->signalstepline.back().data();
                clock.restart();
                // Moves the last line down by 5 in code, in place of a drag with the mouse.
                line->setValue(line->value() - 5);
                std::printf("level drag step in %lld ms\n", (long long)clock.elapsed());
            }
            save("editing");
        },
        [&] {
            w->tableView->selectRow(0);
            // Marks the row selected just before, so the selection has to come first; the query
            // that follows gets its text from the fixed hook.
            w->marksignal();
            w->actioncontainer.at(QStringLiteral("actionquerymarksig"))->trigger();
            std::printf("filter: %s\n", qPrintable(w->lineEdit_filtercount->text()));
            save("filtered");
        },
        [&] {
            // The program's own extraction dialog, as the Analysis action opens it; shot, then
            // cancelled.
            w->hooks.extract = toolboxdlg::runExtractDialog;
            // Set before the action is triggered: the hook must return the dialog's answer, so the
            // trigger waits until the dialog closes. The timer fires meanwhile, takes the picture
            // and rejects the dialog, which lets the step go on. Message boxes are left out of the
            // search because they are QDialogs too.
            QTimer::singleShot(800, [&] {
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(top);
                        d && d->isVisible() && !qobject_cast<QMessageBox *>(d)) {
                        d->grab().save(QDir(shots).filePath(
                            QStringLiteral("%1_extractdialog.png").arg(++shot, 2, 10, QChar('0'))));
                        std::printf("shot %d: extraction dialog\n", shot);
                        d->reject();
                    }
            });
            w->actioncontainer.at(QStringLiteral("actionSigExtraction"))->trigger();
            std::printf("dialog cancelled: job running %d\n", int(w->jobRunning()));
        },
        [&] {
            // The chart windows of the shown event, of all events and of the whole trace.
            auto chartShot = [&](const char *what, QWidget *figure) {
                // A chart that was not made is skipped without using up a shot number.
                if (!figure)
                    return;
                QApplication::processEvents();
                figure->grab().save(
                    QDir(shots).filePath(QStringLiteral("%1_%2.png").arg(++shot, 2, 10, QChar('0')).arg(what)));
                std::printf("shot %d: %s \"%s\"\n", shot, what, qPrintable(figure->windowTitle()));
            };
            auto last = [&]() -> QWidget * {
                return w->linecontainer.isEmpty() ? nullptr : w->linecontainer.values().last().data();
            };
            w->actioncontainer.at(QStringLiteral("actionPSD"))->trigger();
            chartShot("psd", last());
            w->actioncontainer.at(QStringLiteral("actionSTFT"))->trigger();
            // This figure is looked up by its window title among the visible top-level windows,
            // not taken from linecontainer as the other charts are.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top->isVisible() && top->windowTitle().contains(QStringLiteral("_timefreq")))
                    chartShot("stft", top);
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionInfoFig"))->trigger();
            std::printf("event summary of %lld events in %lld ms\n", (long long)pairs.size(),
                        (long long)clock.elapsed());
            chartShot("infofig", last());
            // The two histograms need different modes, first the shown event and then the whole
            // trace, so the window's mode is kept here and put back afterwards.
            const QString mode = w->workmodel;
            w->workmodel = QStringLiteral("signalmode");
            w->actioncontainer.at(QStringLiteral("actionHistFig"))->trigger();
            chartShot("hist_event", last());
            w->workmodel = QStringLiteral("rawdatamode");
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionHistFig"))->trigger();
            std::printf("histogram of the whole trace in %lld ms\n", (long long)clock.elapsed());
            chartShot("hist_trace", last());
            w->workmodel = mode;
            std::printf("kept chart windows: %s\n", qPrintable(w->linecontainer.keys().join(QStringLiteral(", "))));
            // The cast picks out chart windows only, so the toolbox window stays open. Should a
            // chart ask through chartDialogs before closing, ChartAnswers says Yes.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *c = dynamic_cast<chart::Fig2DCore *>(top); c && c->isVisible())
                    c->close();
            std::printf("kept after closing: %lld\n", (long long)w->linecontainer.size());
        },
        [&] {
            clock.restart();
            w->actioncontainer.at(QStringLiteral("actionsavemodel"))->trigger();
            std::printf("model saved in %lld ms\n", (long long)clock.elapsed());
            second = new RaridovuVuzuRed;
            // Set before the load action is triggered, because that action asks this object for
            // the file name and must get the path just saved to.
            second->dialogs = dialogs;
            second->resultSink = w->resultSink;
            second->resize(1500, 900);
            clock.restart();
            second->actioncontainer.at(QStringLiteral("actionloadmodel"))->trigger();
            std::printf("model loaded in %lld ms: %s events\n", (long long)clock.elapsed(),
                        qPrintable(second->lineEdit_sigstatus->text()));
            w->hide();
            second->show();
            QApplication::processEvents();
            // Grabbed here directly because save() takes its picture from w, which is now hidden.
            second->grab().save(QDir(shots).filePath(QStringLiteral("%1_loaded.png").arg(++shot, 2, 10, QChar('0'))));
            std::printf("shot %d: loaded\n", shot);
        },
        [&] {
            // Hands the loaded model's result to the sink copied from the first window; the count
            // printed next shows whether it arrived.
            second->tableapply(second->builtresult());
            std::printf("sheets handed over: %d\n", handed);
            // Left to the last step, since the step before still loads the model from this file.
            QFile::remove(dialogs->path);
            app.quit();
        },
    };
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Ticks after the last step do nothing. next is advanced before the step runs, which lets
        // a step ask to be repeated by lowering it.
        if (next < steps.size())
            steps[next++]();
    });
    timer.start(1500);
    return app.exec();
}
