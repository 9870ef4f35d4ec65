// Shows the toolbox window frame with a recording of real size (10^7 samples at 100 kHz, 400
// marked events, a result table of 17 columns) for a look under a display; `--shot FILE` saves a
// screenshot of the window and quits. `--jobs FOLDER` instead writes the figures of the
// short-time Fourier, power-spectrum and recurrence jobs for two events into FOLDER.
#include <cmath>
#include <vector>

#include <QApplication>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTimer>

#include <qcustomplot.h>

#include <QEventLoop>

#include "fastview/tracecurve.h"
#include "toolbox/runbatch.h"
#include "toolboxui/benchframe.h"

namespace {

// Fills the toolbox window frame with made-up data, so its plot, event list, result table and
// progress bar can be seen without a real analysis. LookHost does this once in its constructor;
// afterwards it only hands its sample arrays and rate to the base class. main() chooses between
// that window and writeJobFigures(), which opens no LookHost and runs three batch jobs one after
// the other, each waited for in a local event loop. The window runs under the application's event
// loop until the screenshot timer or the user ends it.
class LookHost : public tvn::toolboxui::RaridovuVuzuRedUi {
    Q_OBJECT
public:
    LookHost()
    {
        const std::size_t n = 10'000'000;
        m_time.resize(n);
        m_data = std::make_shared<std::vector<double>>(n);
        std::uint64_t s = 7;
        for (std::size_t i = 0; i < n; ++i) {
            // Unsigned overflow wraps, and the fixed seed makes the noise the same on every run.
            // The top 53 bits divided by 2^53 lie in [0, 1), so the noise stays within 2 pA of the
            // level.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // Offsets 12001 to 12599 of each 25000 samples drop by 45 pA: 10^7 / 25000 gives 400
            // events, one for each list key and table row below.
            const bool inEvent = (i % 25000) > 12000 && (i % 25000) < 12600;
            (*m_data)[i] = 120 + 4 * (double(s >> 11) / double(1ULL << 53) - 0.5) - (inEvent ? 45 : 0);
            m_time[i] = double(i) / 1e5;
        }
        bindActions();
        auto *curve = pw->addTrace();
        curve->setSamples(tvn::fastview::SampleSource(*m_data, m_data), 1e5);
        pw->setTimeLabel(QStringLiteral("Time"));
        pw->setValueLabel(QStringLiteral("Current"), QStringLiteral("pA"));
        pw->autoRange();
        pw->replot();
        QStringList keys;
        auto *table = new QStandardItemModel(400, 17, this);
        for (int k = 0; k < 400; ++k) {
            keys << QStringLiteral("signal%1").arg(k);
            for (int c = 0; c < 17; ++c)
                table->setItem(k, c, new QStandardItem(QString::number(k * 0.25 + c, 'f', 3)));
        }
        listView->setModel(new QStringListModel(keys, this));
        tableView->setModel(table);
        statusbar->progressbar->show();
        statusbar->stopbatch->show();
        statusbar->progressbar->setValue(42);
        // Replaces the time range set by autoRange(), about 100 s, with the first 10 s, where the
        // 40 markers lie.
        pw->xAxis->setRange(0, 10);
        addselecter();
        addcurose();
        s1 = pw->addGraph();
        s1->setLineStyle(QCPGraph::lsNone);
        s1->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangle, Qt::red, Qt::red, 15));
        for (int k = 0; k < 40; ++k) {
            // The sample just before each drop: k = 0 gives 0.12 s and k = 39 gives 9.87 s.
            const double t[] = {(k * 25000 + 12000) / 1e5};
            addsigmarker(QString(), t);
        }
        // Sample 312500 is at offset 12500 of its period, so the arrow points inside the event
        // with k = 12.
        const double a[] = {3.125};
        addarrowlabel(QString(), a);
        // 0.87 s is (3 * 25000 + 12000) / 1e5, the start of the event with k = 3.
        addsigLabel(QStringLiteral("signal3"), {0.87, 0.93});
        pw->replot();
    }
    std::span<const double> rawtime() const override { return m_time; }
    std::span<const double> rawdata() const override { return *m_data; }
    double fs() const override { return 1e5; }

public Q_SLOTS:
    // The slots from here on have empty bodies, so calling them changes nothing in the display.
    void loadmodel() {}
    void savemodel() {}
    void plotrawdata() {}
    void plotrawdatawithfitdata() {}
    void alysisDialog() {}
    void entrymanualsplit() {}
    void addsignal() {}
    void resetallsignal() {}
    void deleteallsignal() {}
    void querymarksignal() {}
    void unmarksignalall() {}
    void exportTableResult() {}
    void exportmarkersignal() {}
    void exportRawData() {}
    void startGPT() {}
    void startipythgon() {}
    void buildstaticsFigure() {}
    void allpointhist() {}
    void stftallsignal() {}
    void signalPSD() {}
    void superletsanalysis() {}
    void rcplotallsignal() {}
    void deletesignal() {}
    void marksignal() {}
    void unmarksignal() {}

private:
    std::vector<double> m_time;
    std::shared_ptr<std::vector<double>> m_data;
};

}  // namespace

void writeJobFigures(const QString &folder)
{
    using namespace tvn;
    using namespace tvn::toolbox;
    SignalModel doc;
    doc.setFs(100000);
    NdArray raw = NdArray::allocate(DType::Float64, {20000});
    auto x = raw.mutableSpan<double>();
    // Blocks of 2000 samples alternate between 120 and 80 pA. The sines repeat about every 21 and
    // 571 samples, near 4.8 kHz and 175 Hz, which gives the spectra something to show.
    for (int i = 0; i < 20000; ++i)
        x[size_t(i)] = 120 - ((i / 2000) % 2 ? 40 : 0) + 3 * std::sin(i * 0.3) + 2 * std::sin(i * 0.011);
    doc.setRawdata(raw);
    // Covers the low block 2000 to 3999 with 200 samples of the high level on either side; the
    // next event does the same for 6000 to 7999.
    doc.putEvent("signal0", SignalArray::make(1800, 4200, 0));
    doc.putEvent("signal1", SignalArray::make(5800, 8200, 1));
    // Takes the Dict by value, so the common keys are added to a copy and the caller's record
    // stays as it was.
    auto runJob = [&](Dict p, void (RunBatch::*op)()) {
        p.insert("input", 1);
        p.insert("folder", folder);
        p.insert("tofile", false);
        p.insert("tofigure", true);
        p.insert("suffix", ".npy");
        RunBatch job(&doc, p);
        QEventLoop loop;
        QObject::connect(&job, &RunBatch::finished, &loop, &QEventLoop::quit);
        (job.*op)();
        // Keeps job alive until it reports the end. finished has to arrive after the operation has
        // returned, because a quit() before exec() does not end the loop.
        loop.exec();
    };
    Dict sp;
    sp.insert("window", "hann");
    sp.insert("nperseg", 256);
    sp.insert("detrend", false);
    Dict stft;
    stft.insert("stftparm", QVariant::fromValue(sp));
    runJob(stft, &RunBatch::runstft);
    Dict so;
    so.insert("window", "hann");
    so.insert("scaling", "density");
    Dict psd;
    psd.insert("spectrumoptions", QVariant::fromValue(so));
    runJob(psd, &RunBatch::runpsd);
    Dict pp;
    pp.insert("pixel", "512");
    Dict rc;
    rc.insert("plotparm", QVariant::fromValue(pp));
    runJob(rc, &RunBatch::runRecurrencePlot);
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Index 0 is the program itself and -1 means absent. `--jobs` without a folder after it falls
    // through to the window.
    if (const int jobs = app.arguments().indexOf(QStringLiteral("--jobs")); jobs > 0 && jobs + 1 < argc) {
        writeJobFigures(app.arguments().at(jobs + 1));
        return 0;
    }
    auto *w = new LookHost;
    w->show();
    const int shot = app.arguments().indexOf(QStringLiteral("--shot"));
    if (shot > 0 && shot + 1 < app.arguments().size()) {
        const QString file = app.arguments().at(shot + 1);
        QTimer::singleShot(1500, [w, file] {
            w->grab().save(file);
            QApplication::quit();
        });
    }
    return app.exec();
}

#include "frame_look.moc"
