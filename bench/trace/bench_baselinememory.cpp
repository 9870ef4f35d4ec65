// Peak memory of a baseline subtraction in the recording window, per method of the baseline
// library, over a 10^8-sample float32 channel in segments of 500,000 samples: the whole path of
// the window (the fit over the channel's samples, the baseline handed back, the subtraction and
// the write into the channel). Printed: the time, the peak beyond what the process held before
// and that peak over the channel's bytes. TVN_BENCH_METHODS="poly,asls" picks methods; the
// array library has no such path, so no peer is timed. TVN_BENCH_SHOT=file.png saves the window
// after the first subtraction. TVN_BENCH_KWARGS="scales=50,num_std=2" adds numeric keyword
// arguments to every fit (for a method that refuses this trace with its defaults).
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include "base/executor.h"
#include "baseline/families.h"
#include "data/tracestore.h"
#include "peer.h"
#include "trace/tracebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;

namespace {

// Resident and peak resident bytes of this process.
std::pair<std::size_t, std::size_t> residentBytes()
{
    // Line by line: the first lines ("Name:", "State:") are no key-number-unit triples.
    std::ifstream in("/proc/self/status");
    std::string line;
    std::size_t rss = 0, hwm = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        std::size_t kb = 0;
        if (!(fields >> key >> kb))
            continue;
        if (key == "VmRSS:")
            rss = kb << 10;
        else if (key == "VmHWM:")
            hwm = kb << 10;
    }
    return {rss, hwm};
}

void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

class QuietDialogs : public UserDialogs {
public:
    QStringList messages;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        messages << title + QStringLiteral(": ") + text;
        return QMessageBox::Ok;
    }
};

std::vector<float> traceOf(std::size_t n)
{
    std::vector<float> v(n);
    float *p = v.data();
    parallelFor(n, 1 << 20, [p, n](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            const double u = double(i) / double(n);
            p[i] = float(120 - 8 * u + 2 * std::sin(1.6 * M_PI * u) + double((i * 2654435761u) % 1000) / 500.0 -
                         ((i / 2000) % 7 == 3 ? 40.0 : 0.0));
        }
    });
    return v;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const auto n = std::size_t(bench::scaled(100'000'000, 1'000'000));
    const qlonglong segment = std::min<qlonglong>(500000, qlonglong(n / 4));
    QStringList wanted = qEnvironmentVariable("TVN_BENCH_METHODS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    const QStringList kwargs = qEnvironmentVariable("TVN_BENCH_KWARGS").split(QLatin1Char(','), Qt::SkipEmptyParts);

    const std::vector<float> pristine = traceOf(n);
    ChannelMap channels;
    channels.insert("Current",
                    std::make_shared<TvnChannel>(SampleArray::fromFloat32(std::span<const float>(pristine)),
                                                 Dict{{"channelname", "Current"}, {"unit", "pA"}, {"fs", 100000}}));
    auto rec = std::make_shared<TvnSamData>();
    rec->insert("sweep0", std::make_shared<TracestoreSweep>(std::move(channels), "sweep0"));
    auto *w = new trace::Tracebench;
    auto dialogs = std::make_shared<QuietDialogs>();
    w->dialogs = dialogs;
    w->setmodel(rec);
    const std::size_t channelBytes = n * sizeof(float);
    std::printf("baseline subtraction over %zu float32 samples (%.0f MB), segments of %lld\n", n,
                double(channelBytes) / 1e6, segment);
    std::printf("%-18s %-14s %10s %14s %10s\n", "family", "method", "time s", "peak beyond MB", "x channel");
    std::vector<const baseline::FamilyEntry *> families;
    for (const auto &f : baseline::methodFamilies())
        families.push_back(&f);
    families.push_back(&baseline::miscFamily());
    for (const baseline::FamilyEntry *family : families)
        for (const baseline::MethodEntry &method : family->methods) {
            const QString name = QString::fromStdString(method.name);
            if (!method.fn || (!wanted.isEmpty() && !wanted.contains(name)))
                continue;
            w->model->viewdata().setData(SampleArray::fromFloat32(std::span<const float>(pristine)));
            w->updateplot(false);
            QCoreApplication::processEvents();
            dialogs->messages.clear();
            Dict record{{"segment", segment},
                        {"method", QString::fromStdString(family->key)},
                        {"func", name},
                        {"index", false},
                        {"applyremove", true}};
            for (const QString &kwarg : kwargs) {
                const QString key = kwarg.section(QLatin1Char('='), 0, 0).trimmed();
                const double value = kwarg.section(QLatin1Char('='), 1).toDouble();
                if (value == std::floor(value) && std::fabs(value) < 1e15)
                    record.insert(key, qlonglong(value));
                else
                    record.insert(key, value);
            }
            const std::size_t before = residentBytes().first;
            resetPeak();
            QElapsedTimer clock;
            clock.start();
            w->fitbaseline();
            w->startfitbaseline(1, record.toVariant());
            while (w->busy())
                QTest::qWait(20);
            const double seconds = double(clock.nsecsElapsed()) * 1e-9;
            const std::size_t peak = residentBytes().second;
            const double beyond = peak > before ? double(peak - before) : 0.0;
            std::printf("%-18s %-14s %10.2f %14.0f %10.2f%s\n", family->key.c_str(), method.name.c_str(), seconds,
                        beyond / 1e6, beyond / double(channelBytes),
                        dialogs->messages.isEmpty()
                            ? ""
                            : qPrintable(QStringLiteral("  (") + dialogs->messages.join(QStringLiteral("; ")) +
                                         QStringLiteral(")")));
            std::fflush(stdout);
            // TVN_BENCH_SHOT=file.png: the window after the first subtraction, as the user sees it
            if (const QString shot = qEnvironmentVariable("TVN_BENCH_SHOT"); !shot.isEmpty()) {
                w->resize(1600, 900);
                w->show();
                QTest::qWait(500);
                w->grab().save(shot);
                qunsetenv("TVN_BENCH_SHOT");
            }
        }
    delete w;
    return 0;
}
