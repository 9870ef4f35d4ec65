// A closed toolbox gives its memory back: the toolbox window is opened on a recording of 10^7
// float64 samples (80 MB, 300 blockades) as the recording window hands it over (a copy of the
// samples), the trace drawn, an extraction run, a few events stepped through, and the window
// closed; five times ($TVN_BENCH_ROUNDS). The resident memory is printed before the first window,
// while each window is open and a second after it closed (the pool frees the document and trims
// the allocator's arenas and the pool threads' work arrays meanwhile) with its ratio to the first
// figure (the goal: at most 1.5), whether the window's document is still held by anything, and what
// the C allocator counts in use and keeps free. Run it with another allocator preloaded to compare
// (its counts then read 0). $TVN_BENCH_SCALE scales the samples.
#include <cstdio>
#include <memory>

#include <malloc.h>

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QThread>

#include "base/memory.h"
#include "peer.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::toolbox;
using namespace tvn::toolboxui;

namespace {

double statusMegabytes(const char *key)
{
    const double kb = tvn::bench::statusKilobytes(key);
    return kb < 0 ? -1 : kb / 1024.0;
}

void settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    }
}

class Quiet : public tvn::widgets::UserDialogs {
public:
    void notice(QWidget *, const Notice &) override {}
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Discard; }
};

// 120 pA with 3 pA of noise and `events` blockades of 50 pA, 400 samples long.
NdArray recording(std::int64_t n, std::int64_t events)
{
    NdArray a = NdArray::allocate(DType::Float64, {n});
    auto s = a.mutableSpan<double>();
    const std::int64_t period = n / events;
    std::uint64_t r = 7;
    for (std::int64_t i = 0; i < n; ++i) {
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::int64_t p = i % period;
        s[size_t(i)] = (p >= period / 2 && p < period / 2 + 400 ? 70.0 : 120.0) +
                       6.0 * (double(r >> 11) / double(1ULL << 53) - 0.5);
    }
    return a;
}

}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tvn::keepFreedBuffers();  // as the program does
    const std::int64_t n = tvn::bench::scaled(10'000'000, 100'000);
    const NdArray source = recording(n, 300);
    settle();
    std::printf("%lld samples (%.0f MB), 300 blockades\n", (long long)n, double(n) * 8 / (1024.0 * 1024.0));
    const double before = statusMegabytes("VmRSS:");
    {
        const struct mallinfo2 heap = mallinfo2();
        std::printf("before the first toolbox   %7.0f MB resident, %7.0f MB in use by the allocator's callers\n",
                    before, double(heap.uordblks + heap.hblkhd) / 1048576.0);
    }
    const int rounds =
        qEnvironmentVariableIsSet("TVN_BENCH_ROUNDS") ? qEnvironmentVariableIntValue("TVN_BENCH_ROUNDS") : 5;
    for (int round = 1; round <= rounds; ++round) {
        QPointer<RaridovuVuzuRed> w = new RaridovuVuzuRed;
        w->dialogs = std::make_shared<Quiet>();
        w->initdata({{"rawdata", QVariant::fromValue(copyArray(source))},
                     {"fs", 100000.0},
                     {"filename", "bench"},
                     {"unit", "pA"},
                     {"attrinfo", Dict().toVariant()},
                     {"signal", QVariantList{}}});
        const std::weak_ptr<SignalModel> document = w->signalmodel;
        w->resize(1344, 768);
        w->show();
        w->plotrawdata();
        Dict parm = defaultExtractionRecord(QStringLiteral("singleStepOriginal"));
        parm.insert("baseLine", 120.0);
        parm.insert("stepThrehold", 95.0);
        w->hooks.extract = [parm](QWidget *, const Dict &) -> std::optional<Dict> { return parm; };
        w->alysisDialog();
        if (!QTest::qWaitFor([&] { return !w->jobRunning(); }, 600000))
            return 1;
        const qsizetype events = w->document()->size();
        for (int row = 0; row < 20 && row < w->datalistmodel->rowCount(); ++row)
            w->listView->setCurrentIndex(w->datalistmodel->index(row));
        w->plotrawdatawithfitdata();
        settle();
        const double open = statusMegabytes("VmRSS:");
        w->close();
        settle();
        // the pool frees the document once the window is gone; read a second later, as the
        // user's status bar would show it
        for (int waited = 0; waited < 1000 || (!document.expired() && waited < 5000); ++waited)
            QThread::msleep(1);
        const struct mallinfo2 heap = mallinfo2();
        const double after = statusMegabytes("VmRSS:");
        std::printf("round %d: %lld events   open %7.0f MB   after close %7.0f MB (%.2fx)   window %s, document %s\n"
                    "         in use by the allocator's callers %7.0f MB, kept free by the allocator %7.0f MB\n",
                    round, (long long)events, open, after, after / before, w ? "alive" : "gone",
                    document.expired() ? "freed" : "still held", double(heap.uordblks + heap.hblkhd) / 1048576.0,
                    double(heap.fordblks) / 1048576.0);
    }
    std::printf("peak                       %7.0f MB resident\n", statusMegabytes("VmHWM:"));
    return 0;
}
