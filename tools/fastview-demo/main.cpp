// fastview-demo [SAMPLES]: a synthetic nanopore-like trace (default 10^8 float samples at
// 250 kHz: noisy open-pore current with short blockades) in a trace view, with two draggable
// cursors whose labels show their times and a threshold line. Drag the view to pan, turn the
// wheel to zoom, drag a cursor or the threshold to move it.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>

#include "base/executor.h"
#include "fastview/colortext.h"
#include "fastview/lineitems.h"
#include "fastview/tracecurve.h"
#include "fastview/traceplot.h"

using namespace tvn::fastview;

namespace {

// Samples per second; it turns sample counts into seconds, so the default 10^8 samples last 400 s.
constexpr double kRate = 250000;

// Fills the trace in parallel, each chunk writing only its own index range. The shape of the
// signal follows from the sample index alone, while the noise also depends on where the chunks
// begin.
std::shared_ptr<const std::vector<float>> synthetic(std::size_t n)
{
    auto v = std::make_shared<std::vector<float>>(n);
    float *p = v->data();
    tvn::parallelFor(n, 1 << 20, [p](std::size_t b, std::size_t e) {
        // Mixing in the chunk's start gives each chunk its own noise sequence instead of a repeat
        // of the same one.
        std::uint64_t s = 0x2545f4914f6cdd1dULL ^ (b * 0x9e3779b97f4a7c15ULL);
        for (std::size_t i = b; i < e; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 24 bits give a value from -0.5 to just under 0.5, so the noise stays within
            // 3 pA of the baseline.
            const float noise = float(double(s >> 40) / double(1 << 24)) - 0.5f;
            // A blockade of 0.4-8 ms about every 40 ms, and a one-sample glitch every 2 s.
            const std::size_t k = i % 10007;
            // k is the position in a cycle of 10007 samples. The blockade grows by one sample per
            // cycle, from 100 to 2099, then starts again at 100; it is always shorter than the
            // cycle, so open current follows each one.
            const bool blocked = k < 100 + (i / 10007) % 2000;
            float x = 120.0f + 3.0f * float(std::sin(2e-6 * double(i))) + 6.0f * noise;
            if (blocked)
                x -= 55.0f + 10.0f * float(std::sin(0.01 * double(k)));
            // The first glitch comes at 1 s. It is added after the blockade step, so it can also
            // land on a blocked stretch.
            if (i % 500000 == 250000)
                x += 80.0f;
            p[i] = x;
        }
    });
    return v;
}

// The prefix is chosen from the magnitude but the scale is applied to the signed value, so a
// negative difference keeps its sign.
QString timeText(double t)
{
    const auto [scale, prefix] = siPrefix(std::abs(t));
    return QStringLiteral("%1 %2s").arg(t * scale, 0, 'g', 6).arg(prefix);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Parsing as floating point lets the count be written as 1e8.
    const std::size_t n = argc > 1 ? std::size_t(std::atof(argv[1])) : 100'000'000;
    QElapsedTimer clock;
    clock.start();
    const auto data = synthetic(n);
    // restart returns the elapsed time and begins the next interval, so the pyramid time printed
    // below also includes setting up the plot.
    std::printf("made %zu samples in %lld ms\n", n, (long long)clock.restart());

    TracePlot plot;
    plot.setWindowTitle(QStringLiteral("fastview-demo"));
    plot.resize(1600, 900);
    plot.setBackground(QColor(20, 20, 20));
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis}) {
        axis->setBasePen(QPen(Qt::lightGray));
        axis->setTickPen(QPen(Qt::lightGray));
        axis->setSubTickPen(QPen(Qt::lightGray));
        axis->setTickLabelColor(Qt::lightGray);
        axis->setLabelColor(Qt::lightGray);
    }
    plot.setValueLabel(QStringLiteral("Current"), QStringLiteral("pA"));
    TraceCurve *trace = plot.addTrace();
    trace->setPen(QPen(*colorFromText(u"#1f77b4ff"), 1));
    // The span only views the samples, so the shared pointer is handed over with it. data is also
    // declared before plot and therefore destroyed after it.
    trace->setSamples(SampleSource(std::span<const float>(*data), data), kRate);
    std::printf("pyramid built in %lld ms (%.1f MB, %.2f %% of the samples)\n", (long long)clock.restart(),
                double(trace->pyramid()->memoryBytes()) / 1e6,
                100.0 * double(trace->pyramid()->memoryBytes()) / double(n * sizeof(float)));
    const double duration = double(n) / kRate;
    plot.setXLimits(0, duration);
    plot.axisRect()->setRangeZoom(Qt::Horizontal);  // the wheel zooms time; drags pan both ways
    plot.autoRange();

    // Builds a draggable vertical line bounded to the recording, from 0 to duration, and returns
    // it so that the title can read its value.
    auto cursor = [&](double at, const char *name, const char *colour) {
        auto *line = new InfiniteLine(&plot, Qt::Vertical, at);
        line->setName(QString::fromLatin1(name));
        line->setPen(QPen(*colorFromText(QString::fromLatin1(colour)), 1.5));
        line->setBounds(0, duration);
        line->setMarker(0.97, 14);
        line->setLabelColor(*colorFromText(QString::fromLatin1(colour)));
        line->setLabelPosition(0.9);
        // The line pointer is captured by value because this closure is called on later moves,
        // after cursor has returned.
        auto label = [line] {
            line->setLabelText(QStringLiteral("%1: %2").arg(line->name(), timeText(line->value())));
        };
        // Called once by hand so that the label has text before the first move.
        label();
        QObject::connect(line, &InfiniteLine::positionChanged, label);
        return line;
    };
    InfiniteLine *a = cursor(duration * 0.3, "A", "#ffcc00ff");
    InfiniteLine *b = cursor(duration * 0.6, "B", "#33dd66ff");
    // 90 separates the two levels: open current lies within 114 to 126 pA and blocked current
    // within 49 to 81, glitches aside.
    auto *threshold = new InfiniteLine(&plot, Qt::Horizontal, 90);
    threshold->setPen(QPen(*colorFromText(u"#ff4444cc"), 1, Qt::DashLine));
    threshold->setLabelColor(QColor(255, 100, 100));
    threshold->setLabelPosition(0.08);
    auto thresholdLabel = [threshold] {
        threshold->setLabelText(QStringLiteral("threshold %1 pA").arg(threshold->value(), 0, 'f', 1));
    };
    thresholdLabel();
    QObject::connect(threshold, &InfiniteLine::positionChanged, thresholdLabel);
    // Capturing by reference works here because a, b and plot live in main, which is still running
    // while the event loop delivers the signals.
    auto title = [&] {
        plot.setWindowTitle(QStringLiteral("fastview-demo: B - A = %1, view %2 wide")
                                .arg(timeText(b->value() - a->value()), timeText(plot.xAxis->range().size())));
    };
    QObject::connect(a, &InfiniteLine::positionChanged, title);
    QObject::connect(b, &InfiniteLine::positionChanged, title);
    // rangeChanged has a second overload that also passes the old range, so the wanted one must be
    // named. Panning and zooming in time both refresh the title through it.
    QObject::connect(plot.xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), title);
    title();
    plot.show();
    return app.exec();
}
