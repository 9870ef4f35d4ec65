// The workbench under a display with a sheet of n rows (default 10^7; the second argument): its
// two columns drawn through the Plot menu's density scatter, which runs as a job. The first
// drawing is cancelled from its progress dialog a second after it starts, the second is left to
// end. The chart's canvas then renders its first picture as a job of its own, under the same
// progress dialog; a change to the figure renders again, cancelled a second after it starts, and
// once more left to end. A timer ticking every 50 ms on the GUI thread measures how long the event
// loop ever stood still. Screenshots of the screen go to the folder given (default: the current
// folder).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "looksheet.h"
#include "lookshot.h"
#include "plot/figure.h"
#include "plotcanvas/canvas.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList said;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        said << text;
        return QMessageBox::Ok;
    }
};

int chartCount(Tarvena &w)
{
    int n = 0;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        n += dynamic_cast<chart::Fig2DCore *>(sub->widget()) != nullptr;
    return n;
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

plotcanvas::FigureCanvas *chartCanvas(Tarvena &w)
{
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            return c->findChild<plotcanvas::FigureCanvas *>();
    return nullptr;
}

// The progress dialog up over the windows, if any.
QProgressDialog *progressShown()
{
    auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
    return progress && progress->isVisible() ? progress : nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const std::size_t n = argc > 2 ? std::size_t(std::atoll(argv[2])) : 10000000;
    Tarvena w;
    auto owned = std::make_unique<QuietDialogs>();
    QuietDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);
    w.resize(1500, 950);
    w.show();

    std::vector<double> t(n), y(n);
    std::uint64_t s = 7;
    for (std::size_t i = 0; i < n; ++i) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        t[i] = double(i) * 1e-5;
        y[i] = 100.0 * std::sin(t[i]) + 20.0 * (double(s >> 11) / double(1ULL << 53) - 0.5);
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", std::make_shared<Sheetgrid>(
                               SheetData(Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(y))},
                                               QVariantList{"time", "current"}))));
    book->updateViewsheet("Sheet1");
    auto *desk = look::openSheetWindow(w, book, QString("recording"));
    if (!desk)
        return 1;
    QMdiSubWindow *sheetSub = w.mdiMain->subWindowList()[0];
    desk->htview->selectColumn(0);
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
    look::shoot(out, "drawjob-0-sheet");

    // the longest stand-still of the GUI thread's event loop while a drawing runs
    Clock::time_point last = Clock::now();
    double longest = 0;
    int ticks = 0;
    QTimer tick;
    tick.setInterval(50);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double>(now - last).count());
        last = now;
        ++ticks;
    });

    // 1: cancelled a second after it starts, the screen shot with the progress up
    const Clock::time_point start = Clock::now();
    bool shot = false, pressed = false;
    QTimer act;
    act.setInterval(100);
    QObject::connect(&act, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible() || secondsSince(start) < 1.0)
            return;
        if (!shot) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath("drawjob-1-progress.png"));
            shot = true;
            return;
        }
        if (!pressed) {
            pressed = true;
            std::printf("Cancel pressed after %.2f s\n", secondsSince(start));
            QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
        }
    });
    last = Clock::now();
    tick.start();
    act.start();
    w.mdiMain->setActiveSubWindow(sheetSub);
    w.actionContainer["actionScatterkde"]->trigger();
    act.stop();
    std::printf("cancelled drawing: back after %.2f s, %d ticks, longest stand-still %.3f s, %d charts, %lld "
                "figure items, %lld messages\n",
                secondsSince(start), ticks, longest, chartCount(w),
                (long long)w.projecttree->project.at("Folder1").at("Figure").keys().size(),
                (long long)dialogs->said.size());
    look::shoot(out, "drawjob-2-cancelled");

    // 2: left to end; then the first picture on the canvas
    longest = 0;
    ticks = 0;
    const Clock::time_point again = Clock::now();
    last = again;
    w.mdiMain->setActiveSubWindow(sheetSub);
    w.actionContainer["actionScatterkde"]->trigger();
    const double drawn = secondsSince(again);
    const double stillWhileDrawn = longest;
    std::printf("drawn in %.2f s (%d ticks, longest stand-still %.3f s); %d charts, %lld messages\n", drawn, ticks,
                stillWhileDrawn, chartCount(w), (long long)dialogs->said.size());

    // 3: the canvas's first picture, rendered as a job; the screen shot a second into it
    plotcanvas::FigureCanvas *canvas = chartCanvas(w);
    if (!canvas)
        return 1;
    std::printf("the figure draws %zu values\n", canvas->figure()->drawnValues());
    const auto waitForPicture = [&](const char *stage, bool cancelAfterASecond) {
        longest = 0;
        ticks = 0;
        const Clock::time_point t0 = Clock::now();
        last = t0;
        bool done = false, shotUp = false, cancelled = false;
        int pictures = 0;
        const QMetaObject::Connection c = QObject::connect(canvas, &plotcanvas::FigureCanvas::drawn, [&] {
            ++pictures;
            done = true;
        });
        QTimer watch;
        watch.setInterval(100);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QProgressDialog *progress = progressShown();
            if (!progress || secondsSince(t0) < 1.0)
                return;
            if (!shotUp) {
                shotUp = true;
                std::printf("%s: progress \"%s\" up after %.2f s\n", stage, qPrintable(progress->labelText()),
                            secondsSince(t0));
                QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(QString(stage) + "-progress.png"));
                return;
            }
            if (cancelAfterASecond && !cancelled) {
                cancelled = true;
                std::printf("%s: Cancel pressed after %.2f s\n", stage, secondsSince(t0));
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
            }
        });
        watch.start();
        while (!done && !(cancelled && !progressShown()) && secondsSince(t0) < 120)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        watch.stop();
        QObject::disconnect(c);
        std::printf("%s: %s after %.2f s (%d ticks, longest stand-still %.3f s), %lld messages\n", stage,
                    done ? "picture shown" : "no new picture", secondsSince(t0), ticks, longest,
                    (long long)dialogs->said.size());
    };
    waitForPicture("drawjob-3-picture", false);
    look::shoot(out, "drawjob-3-drawn", 1500);

    // 4: a change to the figure renders again; cancelled, the picture before stays
    const QImage before = canvas->image();
    canvas->figure()->axes()[0]->setTitle(QStringLiteral("changed"));
    waitForPicture("drawjob-4-redraw", true);
    std::printf("after the cancel the canvas shows %s\n",
                canvas->image() == before ? "the picture before" : "another picture");
    look::shoot(out, "drawjob-4-cancelled", 1000);

    // 5: the next change renders again to the end
    canvas->figure()->axes()[0]->setTitle(QStringLiteral("changed again"));
    waitForPicture("drawjob-5-redraw", false);
    tick.stop();
    look::shoot(out, "drawjob-5-drawn", 1000);
    for (const QString &m : dialogs->said)
        std::printf("said: %s\n", qPrintable(m));
    // the charts close unasked
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            c->closewithoutconfirm = true;
    return 0;
}
