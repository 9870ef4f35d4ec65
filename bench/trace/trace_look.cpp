// The recording window over a recording of real size, for a look under a display: 10^8 float32
// samples at 100 kHz (1000 s) around an open level of 100 pA with a slow drift and a blockade to
// 40 pA every 10^6 samples. `--shots FOLDER` saves a screenshot after each step: opened, zoomed onto
// the open level of ten seconds, after a subtracted polynomial baseline (the view as the user left
// it), the whole processed trace, and the extraction dialog as the window opens it. It prints the
// levels the window shows and the resident memory after each step. `--session` goes on as a user
// would: a low-pass filter, the superlet map over the default cursor span, and extractions with
// three detectors, printing each step's time, what it gave and the peak resident memory.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTest>

#include <qcustomplot.h>

#include "base/executor.h"
#include "data/tracestore.h"
#include "peer.h"
#include "toolbox/signalextraction.h"
#include "toolboxdlg/extractdialog.h"
#include "trace/processdialogs.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg;
using namespace tvn::widgets;

namespace {

class QuietDialogs : public UserDialogs {
public:
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        std::printf("  notice: %s: %s\n", qPrintable(title), qPrintable(text));
        return QMessageBox::Ok;
    }
};

double peakMB()
{
    return std::max(0.0, tvn::bench::statusKilobytes("VmHWM:")) / 1000;
}

std::shared_ptr<TvnSamData> recording(std::size_t n)
{
    std::vector<float> v(n);
    float *p = v.data();
    parallelFor(n, 1 << 20, [p](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            p[i] = float(100 + 20 * std::sin(double(i) * 1e-8 * 6.28) + 0.5 * std::sin(double(i) * 0.7) -
                         (i % 1000000 < 2000 ? 60.0 : 0.0));
    });
    ChannelMap channels;
    channels.insert("Current",
                    std::make_shared<TvnChannel>(SampleArray::fromFloat32(std::move(v)),
                                                 Dict{{"channelname", "Current"}, {"unit", "pA"}, {"fs", 100000}}));
    auto rec = std::make_shared<TvnSamData>();
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(std::move(channels), "sweep0"));
    return rec;
}

double residentMB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1e6;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString folder;
    bool session = false;
    for (int i = 1; i < argc; ++i) {
        if (QString::fromLocal8Bit(argv[i]) == QLatin1String("--shots") && i + 1 < argc)
            folder = QString::fromLocal8Bit(argv[i + 1]);
        session = session || QString::fromLocal8Bit(argv[i]) == QLatin1String("--session");
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    trace::Tracebench w;
    // the item record a project gives the window
    w.info = Dict{{"rootitem", "data"}, {"childitem", "Data"}, {"itemname", "look"}};
    w.dialogs = std::make_shared<QuietDialogs>();
    w.resize(1600, 900);
    w.show();
    int step = 0;
    auto shot = [&](const char *name) {
        QCoreApplication::processEvents();
        w.pw->replot(QCustomPlot::rpImmediateRefresh);
        QCoreApplication::processEvents();
        std::printf("%d %s: baseline %s, threshold %s, y view [%g, %g], resident %.0f MB\n", step, name,
                    qPrintable(w.baselinecurose ? w.baselinecurose->labelText() : QString("-")),
                    qPrintable(w.levelcurose ? w.levelcurose->labelText() : QString("-")), w.pw->yAxis->range().lower,
                    w.pw->yAxis->range().upper, residentMB());
        if (!folder.isEmpty())
            w.grab().save(QDir(folder).filePath(QStringLiteral("%1-%2.png").arg(step).arg(name)));
        ++step;
    };
    QElapsedTimer clock;
    clock.start();
    w.setmodel(recording(std::size_t(1e8)));
    shot("opened");
    w.pw->setXRange(100, 110);
    w.pw->yAxis->setRange(95, 130);
    shot("zoomed");
    trace::Flatteningform form;
    Dict record = form.getValue().value<Dict>();
    record["index"] = false;
    record["applyremove"] = true;
    clock.restart();
    w.fitbaseline();
    w.startfitbaseline(1, record.toVariant());
    if (!QTest::qWaitFor([&] { return !w.busy(); }, 600000)) {
        std::printf("the baseline did not end within 10 minutes\n");
        return 1;
    }
    std::printf("baseline subtracted in %.1f s\n", double(clock.elapsed()) / 1000);
    shot("subtracted");
    w.autoscale();
    shot("whole");
    w.extractDialog = [&](const std::optional<Dict> &remembered, std::pair<double, double> levels) {
        Extractdialog dialog(&w, remembered, levels, Extractdialog::Opener::RecordingWindow);
        dialog.show();
        QCoreApplication::processEvents();
        if (!folder.isEmpty())
            dialog.grab().save(QDir(folder).filePath(QStringLiteral("%1-extraction.png").arg(step)));
        std::printf("%d extraction dialog offered baseline %g, threshold %g\n", step, levels.first, levels.second);
        return std::optional<Dict>();
    };
    w.openParmDialog();
    if (!session)
        return 0;

    auto waitIdle = [&](const char *what) {
        if (!QTest::qWaitFor([&] { return !w.busy(); }, 600000))
            std::printf("%s did not end within 10 minutes\n", what);
    };
    clock.restart();
    w.filter();
    trace::DataFilter filterForm;
    Dict filter = filterForm.getValue();
    filter["index"] = false;
    filter["btype"] = "lowpass";
    filter["low"] = 10000;
    filter["high"] = 20000;
    // previewed first, as the dialog's Preview does, then written
    w.applyfilter(-1, filter.toVariant());
    waitIdle("the filter's preview");
    w.applyfilter(1, filter.toVariant());
    waitIdle("the filter");
    std::printf("filtered in %.1f s, peak %.0f MB\n", double(clock.elapsed()) / 1000, peakMB());
    shot("filtered");

    QSignalSpy charts(&w, &trace::Tracewindow::sigVisualanalysis);
    clock.restart();
    w.superlesTimeFreq();
    if (!charts.wait(600000))
        std::printf("no superlet map within 10 minutes\n");
    std::printf("superlets over the default span in %.1f s, peak %.0f MB\n", double(clock.elapsed()) / 1000, peakMB());

    QSignalSpy results(&w, &trace::Tracewindow::extrateSignal);
    for (const char *detector : {"singleStepOriginal", "faradayStep", "singleStepAdept2"}) {
        Dict record = toolbox::defaultExtractionRecord(QString::fromLatin1(detector));
        record["baseLine"] = w.baselinecurose->value();
        record["stepThrehold"] = w.levelcurose->value();
        record["fluctuation"] = 10.0;
        record["fluctuation2"] = 20.0;
        w.extractDialog = [&](const std::optional<Dict> &, std::pair<double, double>) {
            return std::optional<Dict>(record);
        };
        const qsizetype before = results.size();
        clock.restart();
        w.openParmDialog();
        if (!QTest::qWaitFor([&] { return results.size() > before; }, 600000)) {
            std::printf("%s gave no result within 10 minutes\n", detector);
            continue;
        }
        const auto book = results.last().at(1).value<std::shared_ptr<TvnTbModel>>();
        std::printf("%s in %.1f s: %s, peak %.0f MB\n", detector, double(clock.elapsed()) / 1000,
                    qPrintable(results.last().at(0).toString()), peakMB());
        (void)book;
    }
    shot("extracted");
    return 0;
}
