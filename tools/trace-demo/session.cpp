/*
 * Drives the workbench window through a fixed script on one recording: plot, filter, baseline
 * correction, cut, event extraction, exports, charts, a console session, then save and reopen. The
 * steps share one window and build on each other, since each works with the view range, cursors,
 * data and selection that earlier ones left behind. Two dialog classes and a polling timer answer
 * the questions that would otherwise block the script. Waiting is done by pumping Qt events until
 * a condition holds, so timers, repaints and finished background work are still delivered while
 * the script runs.
 */
#include "session.h"

#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include "app/wiring.h"
#include "console/consolewidget.h"
#include "shell/workbench.h"
#include "trace/processdialogs.h"
#include "trace/signalview.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// The recording window's notices print instead of waiting for a click.
class ViewerDialogs : public tvn::widgets::UserDialogs {
public:
    // Must be set before the first saveFileName call, because the returned paths are built on it.
    QString folder;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  [viewer] %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &, const QString &, const QString &) override
    {
        // The caption picks the name: one containing "music", in lower case, gets range.wav, and
        // any other gets range without a suffix.
        return QDir(folder).filePath(caption.contains(QLatin1String("music")) ? QStringLiteral("range.wav")
                                                                              : QStringLiteral("range"));
    }
};

// Message boxes print instead of waiting for a click; the project file goes into the folder.
class SessionDialogs : public tvn::widgets::UserDialogs {
public:
    QString folder;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  [box] %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
    int warning(QWidget *p, const QString &title, const QString &text, int b) override
    {
        // Returns Ok through information whatever buttons b offers, so the caller goes on at once.
        return information(p, title, text, b);
    }
    int question(QWidget *p, const QString &title, const QString &text, int b) override
    {
        return information(p, title, text, b);
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        // The same path is returned for every request. runSession builds it again before
        // loadproject, so the name has to change in both places.
        return QDir(folder).filePath(QStringLiteral("session.tvn"));
    }
    // Reports the prompt as accepted by setting ok, and gives the fixed text "result" whatever
    // list was offered. The caller must pass a valid ok pointer.
    QString item(QWidget *, const QString &, const QString &, const QStringList &, bool, bool *ok, int) override
    {
        *ok = true;
        return QStringLiteral("result");
    }
};

// Questions a window asks with a box of its own (a chart's close question when the project is
// cleared) are answered Yes and printed, as the session's own boxes are.
void answerOwnBoxes(QObject *owner)
{
    // As a child of owner the timer is deleted with it. It also fires inside the nested event loop
    // of a modal box, which is how a box gets answered while the code that opened it is still
    // blocked.
    auto *poll = new QTimer(owner);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, [] {
        // The cast gives null both when nothing modal is open and when the modal window is another
        // kind of dialog, so such dialogs are left alone.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        std::printf("  [box] %s: %s (Yes)\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
        // A box without a Yes button is closed through accept, or the script would stay blocked
        // behind it.
        if (QAbstractButton *yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->accept();
    });
    poll->start();
}

// Alternates between testing done and handling pending events. The condition is tested once more
// at the end, so one that comes true in the last pass still counts, and false means the time ran
// out. done is called many times and should therefore be cheap and repeatable. The limit is
// checked between passes, so a long event handler can overrun it.
bool waitFor(const std::function<bool()> &done, int ms = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// The condition is never true, so this runs for the full time while repaints and timers go on.
void settle(int ms = 400)
{
    waitFor([] { return false; }, ms);
}

// Relies on findChildren returning children in list order, so that a form just added to the parent
// comes last. Gives null when there is none of that type.
template <class T> T *newest(QWidget *parent)
{
    const QList<T *> all = parent->findChildren<T *>();
    return all.isEmpty() ? nullptr : all.last();
}

}  // namespace

// Needs a running QApplication and a screen to grab. A viewer or console that fails to open is
// printed and skipped, and the result is still 0.
int runSession(const std::shared_ptr<TvnSamData> &recording, const QString &folder)
{
    QDir().mkpath(folder);
    int step = 0;
    // Settles first so that pending repaints reach the screen before the grab. The whole primary
    // screen is taken, not just the window, so anything lying on top shows in the picture.
    auto shot = [&](const char *name) {
        settle();
        // The counter goes up before use and is padded to two digits: the first call, with
        // "recording", writes 01-recording.png.
        const QString path =
            QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(++step, 2, 10, QChar('0')).arg(name));
        QApplication::primaryScreen()->grabWindow(0).save(path);
        std::printf("screenshot %s\n", qPrintable(path));
        // Flushed so that progress is visible at once even when the output goes to a pipe or file.
        std::fflush(stdout);
    };
    QElapsedTimer clock;
    clock.start();
    // restart returns the time since the previous lap and starts over, so screenshots taken in
    // between are counted. The "filter apply (cached)" lap, for instance, includes the 400 ms
    // settle of the filter-preview picture.
    auto lap = [&](const char *what) {
        std::printf("%-28s %6lld ms\n", what, (long long)clock.restart());
        std::fflush(stdout);
    };

    auto *w = new Tarvena;
    auto dialogs = std::make_unique<SessionDialogs>();
    // Set before the move below, after which this pointer is empty.
    dialogs->folder = folder;
    w->setDialogs(std::move(dialogs));
    app::Wiring wiring(*w);
    answerOwnBoxes(w);
    // The fitted-signal view asks for its reference sheet: the session takes the first.
    w->windows.referenceSheet = [](QWidget *, const QStringList &sheets) {
        return sheets.isEmpty() ? std::nullopt : std::optional<QString>(sheets.first());
    };
    w->resize(1580, 980);
    w->move(0, 0);
    w->show();

    // The folder, kind and item names used here form the path given to createRawDatafig, both now
    // and after the project is reopened.
    w->projecttree->updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Data"));
    w->projecttree->addDataItem(recording, QStringLiteral("demo"));
    w->updateItemsView();
    w->createRawDatafig({QStringLiteral("Folder1"), QStringLiteral("Data"), QStringLiteral("demo")},
                        QStringLiteral("demo"));
    // Nothing else has been opened yet, so the first subwindow is taken to be the recording's.
    QMdiSubWindow *sub = w->mdiMain->subWindowList().value(0);
    auto *bench = qobject_cast<trace::Tracebench *>(sub->widget());
    sub->showMaximized();
    // The bench has a dialogs object of its own, separate from the one set on the main window.
    auto viewerDialogs = std::make_shared<ViewerDialogs>();
    viewerDialogs->folder = folder;
    bench->dialogs = viewerDialogs;
    bench->openPlayer = [](const QString &path) { std::printf("  [player] %s\n", qPrintable(path)); };
    lap("open the recording");
    shot("recording");

    // A half-second stretch with blockades, the cursors around most of it.
    bench->pw->setXRange(20.0, 20.5);
    bench->cv1->setValue(20.05);
    bench->cv2->setValue(20.45);
    // Code that moves the range and the cursors draws nothing itself; the mouse's zoom would.
    bench->pw->replot();
    shot("zoomed");

    // The call opens the form, and newest then finds it among the bench's children; the order
    // matters.
    bench->filter();
    auto *filter = newest<trace::DataFilter>(bench);
    filter->radioButton_7->setChecked(true);
    // Both fields get the same value, so it holds whichever of them the checked mode reads.
    filter->spinBox_low->setValue(10000);
    filter->spinBox_high->setValue(10000);
    filter->apply();
    // The work goes on after apply returns, so the picture and the accept have to wait until the
    // bench is idle.
    waitFor([&] { return !bench->busy(); });
    lap("filter preview");
    shot("filter-preview");
    filter->accept();
    lap("filter apply (cached)");
    shot("filtered");

    bench->fitbaseline();
    auto *baseline = newest<trace::Flatteningform>(bench);
    baseline->radioButton->setChecked(true);
    baseline->apply();
    waitFor([&] { return !bench->busy(); });
    lap("baseline preview");
    shot("baseline-preview");
    baseline->accept();
    // Accepting can start work again, so this waits a second time before the next step touches the
    // data.
    waitFor([&] { return !bench->busy(); });
    lap("baseline apply");
    shot("baseline-corrected");

    // Cut a stretch: one region at 40-80 % of the view, moved onto 20.30-20.32 s.
    bench->pw->setXRange(19.0, 22.0);
    bench->dropdatamultirange();
    auto *drop = newest<trace::WaitDropdata>(bench);
    // The view is 3 s wide from 19.0, so 40-80 % puts the new region at 20.2 to 21.4 s before it
    // is moved. It must exist before last() is called on the list.
    drop->addspanchoiceform();
    bench->delete_regions.last()->setRegion(20.30, 20.32);
    bench->pw->setXRange(20.0, 20.5);
    shot("cut-marked");
    // Taken after the view is set and before accept, so that the difference printed below is due
    // to the cut alone.
    const std::size_t before = bench->model->viewdata().size();
    drop->accept();
    std::printf("  cut %zu samples\n", before - bench->model->viewdata().size());
    lap("cut a range");
    shot("cut");

    // Replaces the parameter dialog: the suggested levels are printed, but the fixed values below
    // are returned whatever they are. The keys are plain strings that the compiler cannot check,
    // so their spelling has to stay as it is.
    bench->extractDialog = [&](const std::optional<Dict> &, std::pair<double, double> levels) {
        std::printf("  extraction levels: baseline %.2f threshold %.2f\n", levels.first, levels.second);
        return std::optional<Dict>(Dict{{"model", "singleStepOriginal"},
                                        {"spanchoiceform", true},
                                        {"stepThrehold", -25.0},
                                        {"baseLine", 0.0},
                                        {"fluctuation", 8.0},
                                        {"fluctuation2", 8.0},
                                        {"end_th", 2.0},
                                        {"base_num", 50},
                                        {"end_num", 5},
                                        {"is_up", false},
                                        {"clusterNum", 2},
                                        {"kernelSize", 51},
                                        {"sigma", 3},
                                        {"prepareParm", Dict{{"waveletChecked", false},
                                                             {"filterChecked", false},
                                                             {"filterNum", "5k Hz"},
                                                             {"savgolfilterchecked", false},
                                                             {"window_length", 11},
                                                             {"polyorder", 3}}
                                                            .toVariant()},
                                        {"timethrehold", 0.0}});
    };
    // Over the corrected stretch: blockades go down from a baseline of 0.
    bench->cv1->setValue(20.06);
    bench->cv2->setValue(20.40);
    bench->openParmDialog();
    // No table has been stored so far in this session, so a count above zero means the extraction
    // has delivered its result.
    auto tables = [&] { return w->projecttree->project[QStringLiteral("Folder1")][QStringLiteral("Table")].size(); };
    waitFor([&] { return tables() > 0; });
    lap("extract events");
    shot("extracted");

    // The fitted signal of the result.
    w->treeWidget_PE->setCurrentItem(w->treeRoot[QStringLiteral("Folder1")].subtree[QStringLiteral("Table")]);
    // viewfittedSignal takes no argument; the result to show is chosen through the tree and table
    // selection made beforehand.
    w->tableWidget_PE->setCurrentIndex(w->projecttree->index(0, 0));
    w->viewfittedSignal();
    QMdiSubWindow *viewer = w->mdiMain->activeSubWindow();
    // If no viewer opened, the active subwindow may be another one, such as the recording. The
    // property is checked so that the keys below do not go to the wrong window.
    if (viewer && viewer->widget()->property("widgettype").toString() == QLatin1String("SignalFigure")) {
        viewer->showMaximized();
        shot("fitted-overview");
        QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        // sendEvent delivers before it returns and does not take ownership, which is why the event
        // can live on the stack.
        QApplication::sendEvent(viewer->widget(), &right);
        shot("fitted-event");
        QKeyEvent all(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        QApplication::sendEvent(viewer->widget(), &all);
        shot("fitted-overlay");
        viewer->close();
    } else {
        std::printf("  no fitted-signal viewer opened\n");
    }
    lap("fitted signal");

    w->treeWidget_PE->setCurrentItem(w->treeRoot[QStringLiteral("Folder1")].subtree[QStringLiteral("Data")]);
    sub->showMaximized();
    bench->cv1->setValue(20.0);
    bench->cv2->setValue(21.0);
    bench->tomusic();
    bench->exportdata();
    lap("WAV and MAT exports");

    // The time-frequency map of 20 ms, with the trace it was made from above it.
    bench->cv1->setValue(20.0);
    bench->cv2->setValue(20.02);
    bench->superlesTimeFreq();
    lap("time-frequency chart");
    shot("time-frequency");
    QString chartAddress;
    // Searches folder, kind and item, and joins a match as "folder,Figure,name", the form passed
    // to getfig below. With several matches the last one wins; with none the address stays empty.
    for (const auto &[folderName, kinds] : w->projecttree->project)
        for (const auto &[kind, items] : kinds)
            if (kind == QLatin1String("Figure"))
                for (const auto &[name, item] : items)
                    if (name.contains(QLatin1String("timefreq")))
                        chartAddress = QStringList{folderName, kind, name}.join(QLatin1Char(','));
    std::printf("  chart: %s\n", qPrintable(chartAddress));

    // A console session typed as a user would: the chart's data and picture, then an inline plot.
    w->startipythgon();
    if (auto *console = w->findChild<console::QtConsoleWidget *>()) {
        // Typing has to wait until the console reports that it is ready, here for at most a
        // minute.
        waitFor([&] { return console->isReady(); }, 60000);
        console->setFocus();
        // Types a line key by key, then waits for the console to finish, so that the next line is
        // not entered while this one is still running. Later lines use f and y from earlier ones.
        auto type = [&](const QString &line) {
            QTest::keyClicks(console, line, Qt::NoModifier, 15);
            QTest::keyClick(console, Qt::Key_Return);
            console->waitUntilIdle();
            settle(200);
        };
        type(QStringLiteral("f = getfig('%1')").arg(chartAddress));
        type(QStringLiteral("f, [ax.get_ylabel() for ax in f.axes]"));
        // Takes the first axes that hold a line, skipping those without one, and keeps its data in
        // y for the plots below.
        type(QStringLiteral("y = [ax for ax in f.axes if ax.lines][0].lines[0].get_ydata(); y.size, y.mean()"));
        type(QStringLiteral("display(f)"));
        type(QStringLiteral("%matplotlib inline"));
        type(QStringLiteral("plt.figure(figsize=(4, 2)); plt.plot(np.diff(y)[:500])"));
        shot("console");
        // Back to the workbench's figure windows: drag the view to the right, zoom in one notch.
        type(QStringLiteral("%matplotlib"));
        type(QStringLiteral("plt.figure(); plt.plot(y); plt.title('trace'); plt.show()"));
        QWidget *figure = nullptr;
        waitFor(
            [&] {
                // Any visible top-level window titled "Figure ..." matches, and the last one found
                // is kept. If none appears within 5 s, the mouse steps are skipped.
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->isVisible() && top->windowTitle().startsWith(QLatin1String("Figure ")))
                        figure = top;
                return figure != nullptr;
            },
            5000);
        if (figure) {
            figure->move(700, 200);
            settle(300);
            const QPoint centre(328, 243);
            // The drag goes from (328, 243) to (448, 243) and is released at (448, 283), in the
            // figure's own coordinates.
            QTest::mousePress(figure, Qt::LeftButton, {}, centre);
            QTest::mouseMove(figure, centre + QPoint(120, 0), 20);
            QTest::mouseRelease(figure, Qt::LeftButton, {}, centre + QPoint(120, 40), 20);
            settle(300);
            // An angle delta of 120 is one wheel notch in Qt. The event carries both the local and
            // the global position of the same point.
            QWheelEvent wheel(QPointF(centre), figure->mapToGlobal(QPointF(centre)), {}, QPoint(0, 120), Qt::NoButton,
                              {}, Qt::NoScrollPhase, false);
            QApplication::sendEvent(figure, &wheel);
            settle(300);
            // Prints the limits into the console, so the next picture shows the result of the pan
            // and zoom in numbers too.
            type(QStringLiteral("plt.gca().get_xlim()"));
            shot("console-figure-panned");
            figure->close();
        }
    } else {
        std::printf("  no console opened\n");
    }
    lap("console session");

    w->saveproject();
    lap("save the project");
    const QString project = QDir(folder).filePath(QStringLiteral("session.tvn"));
    // Clearing first means that what appears afterwards comes from the saved file. The earlier sub
    // and bench pointers are not used from here on; the window is looked up afresh.
    w->projectclear();
    w->loadproject(QVariant(project));
    lap("reopen the project");
    w->treeWidget_PE->setCurrentItem(w->treeRoot[QStringLiteral("Folder1")].subtree[QStringLiteral("Data")]);
    w->createRawDatafig({QStringLiteral("Folder1"), QStringLiteral("Data"), QStringLiteral("demo")},
                        QStringLiteral("demo"));
    if (QMdiSubWindow *reopened = w->mdiMain->subWindowList().value(0)) {
        reopened->showMaximized();
        auto *again = qobject_cast<trace::Tracebench *>(reopened->widget());
        if (again) {
            again->pw->setXRange(20.0, 20.5);
            std::printf("  reopened: %zu samples in view\n", again->model->viewdata().size());
        }
    }
    lap("open it again");
    shot("reopened");
    w->treeWidget_PE->setCurrentItem(w->treeRoot[QStringLiteral("Folder1")].subtree[QStringLiteral("Table")]);
    shot("reopened-tables");
    w->updatesavestatus(false);
    w->close();
    return 0;
}
