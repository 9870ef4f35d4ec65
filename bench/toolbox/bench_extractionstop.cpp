// How long an extraction takes to stop once its job is cancelled, as when the toolbox closes while
// it runs: a float32 recording (3·10^8 samples, or $TVN_BENCH_SAMPLES) at 250 kHz with a blockade
// every 10^4 samples, each detector given on the command line (default: singleStepOriginal,
// faradayStep, singleStepAdept2) with the dialog's default pre-filters, cancelled at several times
// into its run. Prints the time from the cancel to the job's end; the toolbox window closes then.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include "base/dict.h"
#include "base/executor.h"
#include "blockadetrace.h"
#include "toolbox/signalextraction.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t samples()
{
    bool ok = false;
    const double v = qEnvironmentVariable("TVN_BENCH_SAMPLES").toDouble(&ok);
    return ok && v >= 1e5 ? std::int64_t(v) : 300'000'000;
}

const std::vector<float> &trace()
{
    static const std::vector<float> x = [] {
        std::vector<float> v(static_cast<std::size_t>(samples()));
        tvn::parallelFor(v.size(), std::size_t(1) << 22, [&v](std::size_t b, std::size_t e) {
            std::uint64_t s = b * 2654435761ULL + 1;
            for (std::size_t i = b; i < e; ++i) {
                s = s * 6364136223846793005ULL + 1442695040888963407ULL;
                const double noise = double(s >> 11) / double(1ULL << 53) * 2 - 1;
                const bool inEvent = i % 10000 >= 5000 && i % 10000 < 5500;
                v[i] = float(100 + noise - (inEvent ? 50 : 0));
            }
        });
        return v;
    }();
    return x;
}

// Starts the run as a job, cancels it after `after` and returns the seconds from the cancel to
// its end (negative when it ended before the cancel).
double stopLatency(const QString &model, std::chrono::milliseconds after)
{
    const auto &x = trace();
    QEventLoop loop;
    Clock::time_point cancelled{}, ended{};
    bool done = false;
    tvn::Job *job = tvn::startJob(QStringLiteral("extraction"), [model, &x](tvn::JobContext &) {
        tvn::Dict r = tvn::bench::blockadeRecord(model);
        tvn::toolbox::SignalExtraction engine(r, std::span<const float>(x));
        return QVariant(qlonglong(engine.runanalysis().result.rowCount()));
    });
    QObject::connect(job, &tvn::Job::ended, &loop, [&](tvn::Job::Status, const QVariant &, const QString &) {
        ended = Clock::now();
        done = true;
        loop.quit();
    });
    QTimer::singleShot(after, &loop, [&] {
        if (!done) {
            cancelled = Clock::now();
            job->cancel();
        }
    });
    loop.exec();
    if (cancelled == Clock::time_point{})
        return -1;
    // TVN_STOP_TRACE=1 prints both moments on the monotonic clock, to cut a profile
    // (perf record -k CLOCK_MONOTONIC) to the time the stop takes
    if (qEnvironmentVariableIsSet("TVN_STOP_TRACE"))
        std::printf("\n[cancel %.6f end %.6f]\n", double(cancelled.time_since_epoch().count()) / 1e9,
                    double(ended.time_since_epoch().count()) / 1e9);
    return std::chrono::duration<double>(ended - cancelled).count();
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList models;
    for (int k = 1; k < argc; ++k)
        models << QString::fromLocal8Bit(argv[k]);
    if (models.isEmpty())
        models = {QStringLiteral("singleStepOriginal"), QStringLiteral("faradayStep"),
                  QStringLiteral("singleStepAdept2")};
    std::printf("%lld float32 samples, %u pool threads\n", static_cast<long long>(trace().size()),
                tvn::Executor::threadCount());
    for (const QString &model : models) {
        std::printf("%s:", qPrintable(model));
        double worst = 0;
        for (const int ms : {20, 100, 300, 700, 1500, 3000}) {
            const double s = stopLatency(model, std::chrono::milliseconds(ms));
            if (s < 0) {
                std::printf("  ended before %d ms", ms);
                break;
            }
            worst = std::max(worst, s);
            std::printf("  at %d ms: %.0f ms", ms, 1e3 * s);
            std::fflush(stdout);
        }
        std::printf("  (worst %.0f ms)\n", 1e3 * worst);
    }
    return 0;
}
