// trace-demo [SAMPLES] [--play] [--shot FILE]: the recording window on a synthetic recording
// (default 10^8 float64 samples at 250 kHz: noisy open-pore current with blockades and one-sample
// glitches, plus a shorter second sweep with a voltage channel). --play starts the playback,
// --shot saves a picture of the window after a few seconds and quits; --scalebar FILE saves the
// scale-bar figure of the section between the cursors. --workbench DIR runs the workbench on the
// recording as a user would (filter, baseline, cut a range, extract events, view the fit, WAV and
// MAT exports, save and reopen the project), saving a screenshot of each step into DIR.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "base/executor.h"
#include "data/tracestore.h"
#include "session.h"
#include "trace/scalebar.h"
#include "trace/tracebench.h"

using namespace tvn;

namespace {

constexpr double kRate = 250000;

std::shared_ptr<TvnChannel> current(std::size_t n, std::uint64_t seed)
{
    std::vector<double> v(n);
    double *p = v.data();
    parallelFor(n, 1 << 20, [p, seed](std::size_t b, std::size_t e) {
        std::uint64_t s = seed ^ (b * 0x9e3779b97f4a7c15ULL);
        for (std::size_t i = b; i < e; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = double(s >> 40) / double(1 << 24) - 0.5;
            const std::size_t k = i % 100007;
            const bool blocked = k < 1000 + (i / 100007) % 20000;
            double x = 120.0 + 3.0 * std::sin(2e-6 * double(i)) + 6.0 * noise;
            if (blocked)
                x -= 55.0 + 10.0 * std::sin(0.001 * double(k));
            if (i % 5000000 == 2500000)
                x += 80.0;
            p[i] = x;
        }
    });
    return std::make_shared<TvnChannel>(
        SampleArray(std::move(v)), Dict{{"channelname", "Current"}, {"unit", "pA"}, {"offset", 0.0}, {"fs", kRate}});
}

std::shared_ptr<TvnChannel> voltage(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = 100.0 * double(int(i / (n / 5 + 1)) - 2);
    return std::make_shared<TvnChannel>(
        SampleArray(std::move(v)), Dict{{"channelname", "Voltage"}, {"unit", "mV"}, {"offset", 0.0}, {"fs", kRate}});
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::size_t n = 100'000'000;
    bool play = false;
    QString shot, scalebar, session;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--play"))
            play = true;
        else if (!std::strcmp(argv[i], "--shot") && i + 1 < argc)
            shot = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--scalebar") && i + 1 < argc)
            scalebar = QString::fromLocal8Bit(argv[++i]);
        else if (!std::strcmp(argv[i], "--workbench") && i + 1 < argc)
            session = QString::fromLocal8Bit(argv[++i]);
        else
            n = std::size_t(std::atof(argv[i]));
    }
    QElapsedTimer clock;
    clock.start();
    auto rec = std::make_shared<TvnSamData>();
    ChannelMap first;
    first.insert("Current", current(n, 0x2545f4914f6cdd1dULL));
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(std::move(first), "sweep0"));
    ChannelMap second;
    second.insert("Current", current(n / 10, 7));
    second.insert("Voltage", voltage(n / 10));
    rec->insert("sweep1", std::make_shared<TracestoreSweep>(std::move(second), "sweep1"));
    rec->setFileinfo(Dict{{"filename", "synthetic.dat"}, {"fs", kRate}, {"samples", qlonglong(n)}});
    std::printf("made %zu samples in %lld ms\n", n, (long long)clock.restart());
    if (!session.isEmpty())
        return runSession(rec, session);

    // Closing deletes the window (as in the workbench), so it lives on the heap.
    auto &window = *new trace::Tracebench;
    window.setWindowTitle(QStringLiteral("trace-demo"));
    window.resize(1500, 900);
    window.setmodel(rec);
    std::printf("setmodel (backup copy, pyramid, tree, cursors) in %lld ms\n", (long long)clock.restart());
    window.show();
    window.pw->replot();
    std::printf("first draw in %lld ms\n", (long long)clock.restart());
    std::fflush(stdout);
    if (play) {
        window.pw->setXRange(10, 12);
        window.speed_Combox->setCurrentIndex(4);
        window.viewstart();
    }
    if (!scalebar.isEmpty()) {
        // A short section: 20 ms after the first cursor.
        window.model->updatemask(window.cv1->value(), window.cv1->value() + 0.02);
        auto *figure = new trace::TracePlotWidget;
        figure->resize(900, 500);
        figure->_plottrace(window.model->maskdata().doubles(), double(window.model->fs()));
        figure->show();
        QCoreApplication::processEvents();
        figure->grab().save(scalebar);
    }
    if (!shot.isEmpty())
        QTimer::singleShot(4000, &window, [&] {
            window.grab().save(shot);
            app.quit();
        });
    return app.exec();
}
