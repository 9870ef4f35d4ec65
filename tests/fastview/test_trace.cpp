#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

#include <QElapsedTimer>
#include <QWheelEvent>

#include "base/executor.h"

#include "fastview/pyramid.h"
#include "viewfixture.h"

using namespace tvn::fastview;
using tvn::fastview::testing::View;

namespace {

std::vector<float> noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0, 1);
    std::vector<float> v(n);
    for (auto &x : v)
        x = d(rng);
    return v;
}

template <class T> MinMax bruteForce(const std::vector<T> &v, std::size_t b, std::size_t e)
{
    MinMax m{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (std::size_t i = b; i < std::min(e, v.size()); ++i) {
        if (!std::isnan(v[i])) {
            m.min = std::min(m.min, double(v[i]));
            m.max = std::max(m.max, double(v[i]));
        }
    }
    return m;
}

// Samples read from a vector; with `ownExtremes` it also answers the extremes itself (by brute
// force), so a pyramid over it keeps no levels.
class VectorReader : public SampleReader {
public:
    VectorReader(std::vector<double> v, bool ownExtremes) : m_v(std::move(v)), m_own(ownExtremes) {}
    std::size_t size() const override { return m_v.size(); }
    void read(std::size_t from, std::size_t count, double *out) const override
    {
        ++reads;
        std::copy_n(m_v.begin() + std::ptrdiff_t(from), count, out);
    }
    std::optional<MinMax> extremes(std::size_t b, std::size_t e) const override
    {
        if (!m_own)
            return std::nullopt;
        return bruteForce(m_v, b, e);
    }
    mutable std::atomic<int> reads{0};

private:
    std::vector<double> m_v;
    bool m_own;
};

template <class T> void checkRanges(const std::vector<T> &v, const MinMaxPyramid &p)
{
    std::mt19937 rng(7);
    std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, v.size()}, {0, 0}, {1, 1}, {v.size() / 2, v.size() + 100}};
    for (int k = 0; k < 300; ++k) {
        std::size_t a = rng() % (v.size() + 1), b = rng() % (v.size() + 1);
        ranges.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (auto [a, b] : ranges) {
        const MinMax want = bruteForce(v, a, b), got = p.range(a, b);
        ASSERT_EQ(want.valid(), got.valid()) << a << ".." << b;
        if (want.valid()) {
            ASSERT_EQ(want.min, got.min) << a << ".." << b;
            ASSERT_EQ(want.max, got.max) << a << ".." << b;
        }
    }
    const MinMax all = bruteForce(v, 0, v.size());
    EXPECT_EQ(all.valid(), p.total().valid());
    if (all.valid()) {
        EXPECT_EQ(all.min, p.total().min);
        EXPECT_EQ(all.max, p.total().max);
    }
}

template <class T> void checkRanges(const std::vector<T> &v)
{
    auto owner = std::make_shared<int>();
    checkRanges(v, MinMaxPyramid(SampleSource(std::span<const T>(v), owner)));
    // the same samples through a reader, with levels made by reading and with its own extremes
    const std::vector<double> d(v.begin(), v.end());
    for (bool own : {false, true}) {
        SCOPED_TRACE(own ? "reader with extremes" : "reader");
        checkRanges(v, MinMaxPyramid(SampleSource(std::make_shared<const VectorReader>(d, own))));
    }
}

}  // namespace

// Sizes around the bin and fan-out edges, and data with NaNs, which drop out of the extremes.
TEST(Pyramid, RangesMatchTheSamples)
{
    for (std::size_t n : {1u, 63u, 64u, 65u, 64u * 8u + 1u, 300007u}) {
        SCOPED_TRACE(n);
        std::vector<float> f = noise(n, unsigned(n));
        checkRanges(f);
        for (std::size_t i = 0; i < n; i += 97)
            f[i] = std::numeric_limits<float>::quiet_NaN();
        checkRanges(f);
        checkRanges(std::vector<double>(f.begin(), f.end()));
    }
    checkRanges(std::vector<float>(1000, std::numeric_limits<float>::quiet_NaN()));
}

TEST(Pyramid, StaysSmallBesideTheSamples)
{
    const std::vector<float> v(1 << 22, 1.0f);
    const MinMaxPyramid p(SampleSource(std::span<const float>(v), nullptr));
    EXPECT_LT(double(p.memoryBytes()), 0.05 * double(v.size() * sizeof(float)));
}

// Every pixel column spans exactly the rows of its samples' minimum and maximum, joined to the
// last sample before it, for the whole trace and for a window inside it (samples outside the
// window must not leak into the edges beyond that one).
TEST(TraceCurve, ColumnsSpanTheirSamplesExtremes)
{
    View view(400, 200);
    const double rate = 1000;
    std::vector<float> data = noise(200000, 3);
    view.show(data, rate);
    view.plot.yAxis->setRange(-6, 6);
    for (auto [x0, x1] : {std::pair{0.0, 200.0}, std::pair{37.3, 41.9}, std::pair{100.0, 101.0}}) {
        SCOPED_TRACE(x0);
        view.plot.xAxis->setRange(x0, x1);
        const QImage img = view.render();
        ASSERT_EQ(view.curve->lastDrawMode(), TraceCurve::DrawMode::Columns);
        const double step = (x1 - x0) / view.w;
        for (int c = 0; c < view.w; ++c) {
            const auto a = std::size_t(std::ceil((x0 + c * step) * rate));
            const auto b = std::size_t(std::ceil((x0 + (c + 1) * step) * rate));
            const MinMax mm = bruteForce(data, a > 0 ? a - 1 : a, b);
            const auto [top, bottom] = View::ink(img, c);
            ASSERT_EQ(top, int(std::floor(view.plot.yAxis->coordToPixel(mm.max)))) << c;
            ASSERT_EQ(bottom, int(std::floor(view.plot.yAxis->coordToPixel(mm.min)))) << c;
        }
    }
}

// Columns wholly above or below the value range leave no ink, not a line along the view's edge
// (the view is clipped a pixel above its rect), and columns reaching out of it still run to the
// edge, one unbroken band. With margins, so rows beyond the data area are in the image.
TEST(TraceCurve, SamplesOutsideTheValueRangeLeaveNoInk)
{
    View view(400, 200);
    view.plot.axisRect()->setMargins(QMargins(0, 20, 0, 20));
    const double rate = 1000;
    view.show(noise(200000, 5), rate);  // every sample within [-6, 6]
    view.plot.xAxis->setRange(0, 200);
    const auto inkedColumns = [&](const QImage &img) {
        int inked = 0;
        for (int c = 0; c < view.w; ++c)
            inked += View::ink(img, c).first >= 0;
        return inked;
    };
    for (const auto &[lower, upper] : {std::pair{-20.0, -10.0}, std::pair{10.0, 20.0}}) {
        SCOPED_TRACE(lower);
        view.plot.yAxis->setRange(lower, upper);
        const QImage img = view.render();
        ASSERT_EQ(view.curve->lastDrawMode(), TraceCurve::DrawMode::Columns);
        EXPECT_EQ(inkedColumns(img), 0);
    }
    view.plot.yAxis->setRange(-0.5, 0.5);
    const QImage img = view.render();
    EXPECT_EQ(inkedColumns(img), view.w);
    const QRect rect = view.plot.axisRect()->rect();
    for (int c = 0; c < view.w; ++c) {
        const auto [top, bottom] = View::ink(img, c);
        ASSERT_LE(top, rect.top()) << c;
        ASSERT_GE(bottom, rect.bottom() - 1) << c;
    }
}

// The trace is one unbroken line at every zoom: each pixel column's ink meets its neighbour's,
// as the polyline through all samples would. Noise at a few samples per pixel used to fall apart
// into separate dashes, since a column spanned only its own samples.
TEST(TraceCurve, StaysContinuousAtEveryZoom)
{
    View view(400, 200);
    const double rate = 1000;
    const std::vector<float> data = noise(500000, 11);
    view.show(data, rate);
    view.plot.yAxis->setRange(-6, 6);
    for (double perPixel : {1.0, 2.0, 2.5, 5.0, 10.0, 20.0, 1000.0}) {
        SCOPED_TRACE(perPixel);
        const double x0 = 13.37, span = perPixel * view.w / rate;
        view.plot.xAxis->setRange(x0, x0 + span);
        const QImage img = view.render();
        // The antialiased polyline is pale where steep, so any tint counts as ink.
        const int dark = 250;
        for (int c = 0; c + 1 < view.w; ++c) {
            const auto [t0, b0] = View::ink(img, c, dark);
            const auto [t1, b1] = View::ink(img, c + 1, dark);
            ASSERT_GE(t0, 0) << "column " << c << " is blank";
            ASSERT_TRUE(t1 <= b0 + 1 && t0 <= b1 + 1) << "gap between columns " << c << " [" << t0 << "," << b0
                                                      << "] and " << c + 1 << " [" << t1 << "," << b1 << "]";
        }
    }
}

// One sample far above the rest shows at every zoom, from the whole trace down to a few samples
// across the view, wherever it sits in the window.
TEST(TraceCurve, SingleSpikeSurvivesEveryZoom)
{
    View view(300, 200);
    const double rate = 50000;
    const std::size_t n = 3000000, spike = 1234567;
    std::vector<float> data(n, 0.0f);
    data[spike] = 1.0f;
    view.show(data, rate);
    view.plot.yAxis->setRange(-0.1, 1.1);
    const double t = double(spike) / rate;
    for (double span = double(n) / rate; span * rate >= 4; span /= 3.7) {
        for (double where : {0.01, 0.5, 0.93}) {
            SCOPED_TRACE(::testing::Message() << "span " << span << " at " << where);
            view.plot.xAxis->setRange(t - where * span, t + (1 - where) * span);
            const QImage img = view.render();
            const int spikeRow = int(std::floor(view.plot.yAxis->coordToPixel(1.0)));
            const int x = int(std::floor(view.plot.xAxis->coordToPixel(t)));
            int top = view.h;
            for (int c = std::max(0, x - 1); c <= std::min(view.w - 1, x + 1); ++c)
                if (auto [t0, b0] = View::ink(img, c); t0 >= 0)
                    top = std::min(top, t0);
            EXPECT_LE(std::abs(top - spikeRow), 1);
        }
    }
}

TEST(TraceCurve, DrawsTheLineWhenZoomedIn)
{
    View view(400, 200);
    view.show({0.f, 1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 1.f}, 1.0);
    view.plot.xAxis->setRange(0, 7);
    view.plot.yAxis->setRange(-0.5, 1.5);
    const QImage img = view.render();
    EXPECT_EQ(view.curve->lastDrawMode(), TraceCurve::DrawMode::Polyline);
    // Half-way between samples 0 and 1 the line is half-way up.
    const auto [top, bottom] = View::ink(img, int(view.plot.xAxis->coordToPixel(0.5)));
    EXPECT_NEAR(top, view.plot.yAxis->coordToPixel(0.5), 2);
    EXPECT_NEAR(bottom, view.plot.yAxis->coordToPixel(0.5), 2);
}

// Samples given by a reader draw the very pixels the same samples in memory draw, as columns and
// as the polyline, and only the visible ones are read when zoomed in.
TEST(TraceCurve, AReaderDrawsWhatItsSamplesDraw)
{
    const double rate = 1000;
    std::vector<float> data = noise(300000, 5);
    for (std::size_t i = 0; i < data.size(); i += 20011)
        data[i] = std::numeric_limits<float>::quiet_NaN();
    data[123456] = 9;
    View dense(400, 200), read(400, 200);
    dense.show(data, rate);
    auto reader = std::make_shared<const VectorReader>(std::vector<double>(data.begin(), data.end()), false);
    read.curve->setSamples(SampleSource(reader), rate);
    ASSERT_TRUE(read.curve->samples().isReader());
    for (View *v : {&dense, &read})
        v->plot.yAxis->setRange(-6, 10);
    for (auto [x0, x1] :
         {std::pair{0.0, 300.0}, std::pair{123.0, 124.5}, std::pair{123.3, 123.5}, std::pair{-5.0, 0.3}}) {
        SCOPED_TRACE(x0);
        for (View *v : {&dense, &read})
            v->plot.xAxis->setRange(x0, x1);
        const QImage want = dense.render();
        const int before = reader->reads;
        const QImage got = read.render();
        EXPECT_EQ(read.curve->lastDrawMode(), dense.curve->lastDrawMode());
        ASSERT_TRUE(got == want);
        if (read.curve->lastDrawMode() == TraceCurve::DrawMode::Polyline) {
            EXPECT_LE(reader->reads - before, 4);  // one read of the visible samples per draw
        }
    }
    // a slice of a reader reads the same samples
    const SampleSource part = read.curve->samples().slice(1000, 1010);
    ASSERT_EQ(part.size(), 10u);
    EXPECT_EQ(part.at(3), double(data[1003]));
}

TEST(TraceCurve, RejectsABadRateAndKeepsItsSamples)
{
    View view;
    view.show({1.f, 2.f, 3.f}, 10);
    const std::vector<float> other{5.f};
    EXPECT_THROW(view.curve->setSamples(SampleSource(std::span<const float>(other), nullptr), 0),
                 std::invalid_argument);
    EXPECT_THROW(view.curve->setSamples(SampleSource(std::span<const float>(other), nullptr),
                                        std::numeric_limits<double>::quiet_NaN()),
                 std::invalid_argument);
    EXPECT_EQ(view.curve->samples().size(), 3u);
    EXPECT_EQ(view.curve->sampleRate(), 10);
}

TEST(TraceCurve, RebuildsThePyramidOnlyForNewData)
{
    View view;
    auto data = std::make_shared<std::vector<float>>(noise(1000, 1));
    const SampleSource source(std::span<const float>(*data), data);
    view.curve->setSamples(source, 10, 1);
    const MinMaxPyramid *first = view.curve->pyramid();
    view.curve->setSamples(source, 20, 1);
    EXPECT_EQ(view.curve->pyramid(), first);
    (*data)[500] = 99.f;  // written in place: the owner says so with a new version
    view.curve->setSamples(source, 20, 2);
    EXPECT_EQ(view.curve->pyramid()->total().max, 99.0);
}

// The pyramid of a long channel is built on a job and handed to the curve when the job ends.
TEST(TraceCurve, TakesAPyramidBuiltOnAJob)
{
    View view(300, 100);
    auto data = std::make_shared<const std::vector<float>>(noise(2'000'000, 9));
    auto built = std::make_shared<std::shared_ptr<const MinMaxPyramid>>();
    QObject owner;
    bool ended = false;
    tvn::Job *job = tvn::startJob(
        "pyramid",
        [data, built](tvn::JobContext &) {
            *built = std::make_shared<const MinMaxPyramid>(SampleSource(std::span<const float>(*data), data));
            return QVariant();
        },
        &owner);
    QObject::connect(job, &tvn::Job::ended, [&](tvn::Job::Status status) {
        ASSERT_EQ(status, tvn::Job::Status::Finished);
        view.curve->setSamples(*built, 1000);
        ended = true;
    });
    QElapsedTimer clock;
    clock.start();
    while (!ended && clock.elapsed() < 30000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(ended);
    EXPECT_EQ(view.curve->samples().size(), data->size());
    EXPECT_EQ(view.curve->pyramid()->total().max, *std::max_element(data->begin(), data->end()));
    view.plot.autoRange();
    view.render();
    EXPECT_EQ(view.curve->lastDrawMode(), TraceCurve::DrawMode::Columns);
}

TEST(TraceCurve, IndexRangeHoldsTheSamplesInside)
{
    View view;
    view.show(std::vector<float>(100, 0.f), 10);  // sample i at i / 10 s
    using R = std::pair<std::size_t, std::size_t>;
    EXPECT_EQ(view.curve->indexRange(0.25, 0.5), R(3, 6));
    EXPECT_EQ(view.curve->indexRange(-5, 0), R(0, 1));
    EXPECT_EQ(view.curve->indexRange(9.9, 50), R(99, 100));
    EXPECT_EQ(view.curve->indexRange(20, 30), R(100, 100));
    EXPECT_EQ(view.curve->indexRange(0.5, 0.25), R(0, 0));
}

TEST(TracePlot, LimitsClampPansAndZooms)
{
    View view;
    view.show(noise(1000, 2), 100);
    TracePlot &p = view.plot;
    p.setXLimits(0, 10);
    p.setXRange(2, 4);
    p.panBy(100);
    EXPECT_DOUBLE_EQ(p.xAxis->range().lower, 8);
    EXPECT_DOUBLE_EQ(p.xAxis->range().upper, 10);
    p.panBy(-100);
    EXPECT_DOUBLE_EQ(p.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(p.xAxis->range().upper, 2);
    p.xAxis->setRange(-50, 70);  // zooming out past the data shows the whole and no more
    EXPECT_DOUBLE_EQ(p.xAxis->range().lower, 0);
    EXPECT_DOUBLE_EQ(p.xAxis->range().upper, 10);
    p.autoRange();  // the padding stops at the limits too
    EXPECT_GE(p.xAxis->range().lower, 0);
    EXPECT_LE(p.xAxis->range().upper, 10);
    EXPECT_THROW(p.setXLimits(3, 3), std::invalid_argument);
    EXPECT_EQ(p.xLimits()->upper, 10);
}

TEST(TracePlot, ManualZoomEndsTheAutoRange)
{
    View view;
    view.show(noise(1000, 4), 100);
    TracePlot &p = view.plot;
    p.autoRange();
    p.replot();
    ASSERT_TRUE(p.isAutoRange());
    const QCPRange fitted = p.xAxis->range();
    EXPECT_LT(fitted.lower, 0);
    EXPECT_GT(fitted.upper, 9.99);
    // New data while the auto-range is on refit the view.
    view.show(noise(2000, 4), 100);
    EXPECT_GT(p.xAxis->range().upper, 19.99);

    int manual = 0;
    QObject::connect(&p, &TracePlot::rangeChangedManually, [&] { ++manual; });
    const QPointF at(view.w / 2, view.h / 2);
    QWheelEvent wheel(at, p.mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QCoreApplication::sendEvent(&p, &wheel);
    EXPECT_LT(p.xAxis->range().size(), 20.0);
    EXPECT_FALSE(p.isAutoRange());
    EXPECT_GE(manual, 1);
    const QCPRange zoomed = p.xAxis->range();
    view.show(noise(500, 4), 100);  // no refit once the user has chosen a range
    EXPECT_EQ(p.xAxis->range(), zoomed);
    p.autoRange();
    p.panBy(1);
    EXPECT_FALSE(p.isAutoRange());
}

TEST(TracePlot, TimeAxisCarriesAnSiPrefix)
{
    struct Case {
        double maxAbs, scale;
        const char16_t *prefix;
    };
    for (const Case &c :
         {Case{0, 1, u""}, Case{5, 1, u""}, Case{999, 1, u""}, Case{1000, 1e-3, u"k"}, Case{0.001, 1e3, u"m"},
          Case{0.0042, 1e3, u"m"}, Case{2e-6, 1e6, u"\u00b5"}, Case{3e-20, 1e15, u"f"}, Case{5e20, 1e-12, u"T"}}) {
        const auto [scale, prefix] = siPrefix(c.maxAbs);
        EXPECT_DOUBLE_EQ(scale, c.scale) << c.maxAbs;
        EXPECT_EQ(prefix, QString::fromUtf16(c.prefix)) << c.maxAbs;
    }
    TracePlot p;
    p.resize(600, 300);
    p.setXRange(0, 0.004);
    p.replot();
    EXPECT_EQ(p.xAxis->label(), QStringLiteral("Time (ms)"));
    const QVector<QString> labels = p.xAxis->tickVectorLabels();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.contains(QStringLiteral("2"))) << labels.join(' ').toStdString();
    p.setXRange(120, 120.5);
    p.replot();
    EXPECT_EQ(p.xAxis->label(), QStringLiteral("Time (s)"));
    EXPECT_TRUE(p.xAxis->tickVectorLabels().contains(QStringLiteral("120.1")))
        << p.xAxis->tickVectorLabels().join(' ').toStdString();
    p.setXRange(0, 420);
    p.replot();
    EXPECT_TRUE(p.xAxis->tickVectorLabels().contains(QStringLiteral("100")))
        << p.xAxis->tickVectorLabels().join(' ').toStdString();
    p.setValueLabel(QStringLiteral("I"), QStringLiteral("pA"));
    EXPECT_EQ(p.yAxis->label(), QStringLiteral("I (pA)"));
}
