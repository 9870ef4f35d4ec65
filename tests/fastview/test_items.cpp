#include <gtest/gtest.h>

#include <cmath>

#include <QMouseEvent>
#include <QTest>

#include "fastview/colortext.h"
#include "fastview/lineitems.h"
#include "fastview/movelimiter.h"
#include "fastview/polylineroi.h"
#include "fastview/rectroi.h"
#include "viewfixture.h"

using namespace tvn::fastview;
using tvn::fastview::testing::View;

namespace {

// A view of 10 s at 100 Hz, laid out and drawn once so the mouse finds its items.
struct ItemView : View {
    ItemView() : View(500, 250)
    {
        std::vector<float> v(1000);
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = float(i);
        show(std::move(v), 100);
        plot.setXRange(0, 10);
        plot.yAxis->setRange(0, 1000);
        plot.replot();
        QObject::connect(&plot, &QCustomPlot::beforeReplot, [this] { ++fullReplots; });
    }
    QPointF at(double x, double y) const { return {plot.xAxis->coordToPixel(x), plot.yAxis->coordToPixel(y)}; }
    void mouse(QEvent::Type type, QPointF pos)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, pos, plot.mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &e);
    }
    // Presses at `from`, moves through `path`, releases at the last point.
    void drag(QPointF from, std::initializer_list<QPointF> path)
    {
        mouse(QEvent::MouseButtonPress, from);
        QPointF last = from;
        for (QPointF p : path)
            mouse(QEvent::MouseMove, last = p);
        mouse(QEvent::MouseButtonRelease, last);
    }
    int fullReplots = 0;
};

}  // namespace

// A drag follows the mouse inside the bounds, stops at them, signals each new position once and
// redraws only the item layer: the trace and the view's range stay as they were.
TEST(InfiniteLine, DragsWithinBoundsAndSignalsOnlyChanges)
{
    ItemView v;
    auto *line = new InfiniteLine(&v.plot, Qt::Vertical, 2);
    line->setBounds(1, 5);
    v.plot.replot();
    v.fullReplots = 0;
    std::vector<double> seen;
    int finished = 0;
    QObject::connect(line, &InfiniteLine::positionChanged, [&](InfiniteLine *l) { seen.push_back(l->value()); });
    QObject::connect(line, &InfiniteLine::positionChangeFinished, [&] { ++finished; });
    const QCPRange before = v.plot.xAxis->range();

    v.drag(v.at(2, 500), {v.at(3, 500), v.at(3, 500), v.at(8, 500), v.at(9, 300), v.at(0, 500)});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_NEAR(seen[0], 3, 0.03);
    EXPECT_EQ(seen[1], 5);  // past the upper bound, then held there
    EXPECT_EQ(seen[2], 1);
    EXPECT_EQ(line->value(), 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(v.plot.xAxis->range(), before);
    EXPECT_EQ(v.fullReplots, 0);
}

TEST(InfiniteLine, ValueAndBoundsChangesSignalOnce)
{
    ItemView v;
    InfiniteLine &line = *new InfiniteLine(&v.plot, Qt::Horizontal, 300);  // the plot owns it
    int signals_ = 0;
    QObject::connect(&line, &InfiniteLine::positionChanged, [&] { ++signals_; });
    struct Step {
        const char *what;
        double min, max, set;  // bounds first, then the value (NaN: leave it)
        double want;
        int signalsAfter;
    };
    const double keep = std::nan("");
    for (const Step &s :
         {Step{"same value", keep, keep, 300, 300, 0}, Step{"new value", keep, keep, 400, 400, 1},
          Step{"bounds narrow it", 0, 350, keep, 350, 2}, Step{"bounds that hold it", 0, 360, keep, 350, 2},
          Step{"below the bounds", 0, 360, -20, 0, 3}, Step{"open bounds", keep, keep, -20, -20, 4}}) {
        SCOPED_TRACE(s.what);
        line.setBounds(s.min, s.max);
        if (!std::isnan(s.set))
            line.setValue(s.set);
        EXPECT_EQ(line.value(), s.want);
        EXPECT_EQ(signals_, s.signalsAfter);
    }
}

TEST(InfiniteLine, HorizontalLineDragsAlongY)
{
    ItemView v;
    auto *line = new InfiniteLine(&v.plot, Qt::Horizontal, 500);
    v.plot.replot();
    v.drag(v.at(5, 500), {v.at(4, 700)});
    EXPECT_NEAR(line->value(), 700, 5);
}

TEST(InfiniteLine, AFixedLineLetsTheViewPan)
{
    ItemView v;
    auto *line = new InfiniteLine(&v.plot, Qt::Vertical, 5);
    line->setMovable(false);
    v.plot.autoRange();
    v.plot.replot();
    const double lower = v.plot.xAxis->range().lower;
    v.drag(v.at(5, 500), {v.at(4, 500), v.at(3, 500)});
    EXPECT_EQ(line->value(), 5);
    EXPECT_NE(v.plot.xAxis->range().lower, lower);
    EXPECT_FALSE(v.plot.isAutoRange());
}

// The line, its marker and its label are drawn where they were put, in their colours.
TEST(InfiniteLine, DrawsLineMarkerAndLabel)
{
    ItemView v;
    InfiniteLine &line = *new InfiniteLine(&v.plot, Qt::Vertical, 4);
    line.setPen(QPen(QColor(0, 200, 0), 1));
    line.setMarker(0.5, 15);
    line.setLabelText(QStringLiteral("cursor A"));
    line.setLabelColor(QColor(255, 0, 0));
    line.setLabelPosition(0.25);
    v.curve->setVisible(false);
    const QImage img = v.render();
    const int x = int(std::floor(v.plot.xAxis->coordToPixel(4)));
    auto green = [&](int px, int py) {
        const QColor c = img.pixelColor(px, py);
        return c.green() > 150 && c.red() < 100;
    };
    EXPECT_TRUE(green(x, 10) && green(x, v.h - 10));
    EXPECT_TRUE(green(x - 5, v.h / 2 - 6)) << "marker";
    EXPECT_FALSE(green(x - 5, v.h / 4)) << "no marker away from its place";
    int red = 0, redLeft = 0;
    for (int py = 0; py < v.h; ++py)
        for (int px = 0; px < v.w; ++px)
            if (QColor c = img.pixelColor(px, py); c.red() > 150 && c.green() < 100) {
                ++red;
                redLeft += px < x;
                EXPECT_GT(py, v.h / 2) << "the label sits in the lower half";
            }
    EXPECT_GT(red, 20);
    EXPECT_EQ(redLeft, 0);
    line.setLabelHtml(QStringLiteral("<b>A</b>"));
    EXPECT_EQ(line.labelText(), QStringLiteral("<b>A</b>"));
}

// A level line's marker is a downward triangle on a horizontal line as on a vertical one: wide
// above the line, its apex below it.
TEST(InfiniteLine, TheMarkerPointsDownOnAHorizontalLine)
{
    for (const Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        SCOPED_TRACE(o == Qt::Horizontal ? "horizontal" : "vertical");
        ItemView v;
        InfiniteLine &line = *new InfiniteLine(&v.plot, o, o == Qt::Horizontal ? 500 : 5);
        line.setPen(QPen(QColor(0, 200, 0), 1));
        line.setMarker(0.5, 15);
        v.curve->setVisible(false);
        const QImage img = v.render();
        // the marker's centre: on the line, half-way along it
        const QRect r = v.plot.axisRect()->rect();
        const int cx = o == Qt::Horizontal ? r.left() + r.width() / 2 : int(std::floor(v.plot.xAxis->coordToPixel(5)));
        const int cy =
            o == Qt::Horizontal ? int(std::floor(v.plot.yAxis->coordToPixel(500))) : r.top() + r.height() / 2;
        auto width = [&](int py) {  // green pixels of a row near the centre, the vertical line's own left out
            int n = 0;
            for (int px = cx - 12; px <= cx + 12; ++px)
                if (const QColor c = img.pixelColor(px, py); c.green() > 150 && c.red() < 100 && std::abs(px - cx) > 1)
                    ++n;
            return n;
        };
        EXPECT_GT(width(cy - 5), 8) << "wide above the line";
        EXPECT_LT(width(cy + 5), 4) << "narrow below it, towards the apex";
        const QColor apex = img.pixelColor(cx, cy + 6);
        EXPECT_TRUE(apex.green() > 150 && apex.red() < 100) << "the apex below the line";
    }
}

TEST(LinearRegion, EdgesAndBandDragWithinBounds)
{
    ItemView v;
    auto *region = new LinearRegion(&v.plot, Qt::Vertical, 2, 4);
    region->setBounds(1, 8);
    v.plot.replot();
    int changes = 0, finished = 0;
    QObject::connect(region, &LinearRegion::regionChanged, [&] { ++changes; });
    QObject::connect(region, &LinearRegion::regionChangeFinished, [&] { ++finished; });

    v.drag(v.at(4, 500), {v.at(5, 500)});  // right edge alone
    EXPECT_EQ(region->region().first, 2);
    EXPECT_NEAR(region->region().second, 5, 0.03);
    v.drag(v.at(3, 500), {v.at(9, 500)});  // the band: stops with its right edge at the bound
    EXPECT_NEAR(region->region().first, 8 - (region->region().second - region->region().first), 1e-9);
    EXPECT_EQ(region->region().second, 8);
    const int before = changes;
    v.drag(v.at(7, 500), {v.at(9.5, 500)});  // already at the bound: nothing changes
    EXPECT_EQ(changes, before);
    EXPECT_EQ(finished, 3);
    v.drag(v.at(0.5, 500), {v.at(2, 500)});  // outside the band: the view pans instead
    EXPECT_EQ(changes, before);
    region->setRegion(7, 3);  // given in either order, read lower first
    EXPECT_EQ(region->region(), std::make_pair(3.0, 7.0));
}

TEST(LinearRegion, ReadsOutTheSamplesInside)
{
    ItemView v;  // sample i has value i and sits at i / 100 s
    LinearRegion &region = *new LinearRegion(&v.plot, Qt::Vertical, 2.505, 2.5);
    SampleSource s = region.samplesIn(*v.curve);
    EXPECT_EQ(s.size(), 1u);
    EXPECT_EQ(s.at(0), 250);
    region.setRegion(9.95, 20);
    s = region.samplesIn(*v.curve);
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s.at(0), 995);
    EXPECT_EQ(s.at(4), 999);
    EXPECT_EQ(s.owner(), v.samples);
    region.setRegion(20, 30);
    EXPECT_TRUE(region.samplesIn(*v.curve).empty());
}

TEST(ColorText, ReadsRedGreenBlueAlphaInThatOrder)
{
    struct Case {
        const char *text;
        std::optional<QColor> want;
    };
    for (const Case &c :
         {Case{"#1f77b4ff", QColor(0x1f, 0x77, 0xb4, 0xff)}, Case{"#1F77B480", QColor(0x1f, 0x77, 0xb4, 0x80)},
          Case{"#ff000000", QColor(255, 0, 0, 0)}, Case{"#1f77b4", QColor(0x1f, 0x77, 0xb4)},
          Case{"#f00", QColor(255, 0, 0)}, Case{" red ", QColor(255, 0, 0)}, Case{"#1f77b4f", std::nullopt},
          Case{"#1f77bg", std::nullopt}, Case{"", std::nullopt}, Case{"nosuchcolour", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        const std::optional<QColor> got = colorFromText(QString::fromUtf8(c.text));
        ASSERT_EQ(got.has_value(), c.want.has_value());
        if (got) {
            EXPECT_EQ(got->rgba(), c.want->rgba());
        }
    }
    EXPECT_EQ(colorText(QColor(0x1f, 0x77, 0xb4, 0x80)), QStringLiteral("#1f77b480"));
}

TEST(MoveLimiter, PassesTheFirstMoveAndTheLastOfABurst)
{
    MoveLimiter limiter(5);  // one move every 200 ms
    std::vector<QPointF> got;
    QObject::connect(&limiter, &MoveLimiter::moved, [&](QPointF p) { got.push_back(p); });
    for (int i = 1; i <= 4; ++i)
        limiter.push(QPointF(i, 0));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], QPointF(1, 0));
    QTest::qWait(450);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], QPointF(4, 0));  // the latest position, once
    QTest::qWait(250);
    limiter.push(QPointF(9, 9));  // after a quiet spell: at once
    ASSERT_EQ(got.size(), 3u);
    EXPECT_THROW(limiter.setRate(0), std::invalid_argument);
    EXPECT_DOUBLE_EQ(limiter.rate(), 5);
}

TEST(MoveLimiter, FollowsAPlotsMouseMoves)
{
    ItemView v;
    MoveLimiter limiter(1000);
    limiter.attach(&v.plot);
    QPointF last;
    QObject::connect(&limiter, &MoveLimiter::moved, [&](QPointF p) { last = p; });
    v.mouse(QEvent::MouseMove, QPointF(33, 44));
    EXPECT_EQ(last, QPointF(33, 44));
}

// The inside moves the region, the far-corner handle sizes it and the other handle turns it;
// each drag signals its changes only.
TEST(RectRoi, HandlesMoveSizeAndTurn)
{
    ItemView v;
    v.plot.yAxis->setRange(0, 10);
    auto *roi = new RectRoi(&v.plot, {2, 2}, {4, 3});
    v.plot.replot();
    int changes = 0;
    QObject::connect(roi, &RectRoi::regionChanged, [&] { ++changes; });
    auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.1; };

    v.drag(v.at(4, 3.5), {v.at(5, 4.5)});
    EXPECT_TRUE(near(roi->state().pos, {3, 3}));
    EXPECT_EQ(changes, 1);
    v.drag(v.at(7, 6), {v.at(8, 8)});
    EXPECT_NEAR(roi->state().size.width(), 5, 0.05);
    EXPECT_NEAR(roi->state().size.height(), 5, 0.05);
    EXPECT_TRUE(near(roi->state().pos, {3, 3}));
    v.drag(v.at(3, 8), {v.at(-2, 3)});  // the turning handle pulled to the left of the position
    EXPECT_NEAR(roi->state().angle, 90, 1);
    EXPECT_TRUE(near(roi->corners()[2], {-2, 8}));
    const int before = changes;
    v.drag(v.at(0, 5), {v.at(0, 5)});  // a click inside without moving changes nothing
    EXPECT_EQ(changes, before);
    roi->setState(roi->state());
    EXPECT_EQ(changes, before);
}

TEST(LineRoi, EndsAndLineDrag)
{
    ItemView v;
    v.plot.yAxis->setRange(0, 10);
    auto *line = new LineRoi(&v.plot, {2, 2}, {6, 6});
    v.plot.replot();
    int changes = 0;
    QObject::connect(line, &LineRoi::regionChanged, [&] { ++changes; });
    auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.1; };
    v.drag(v.at(6, 6), {v.at(8, 5)});  // the second end alone
    EXPECT_TRUE(near(line->ends().first, {2, 2}));
    EXPECT_TRUE(near(line->ends().second, {8, 5}));
    v.drag(v.at(5, 3.5), {v.at(6, 4.5)});  // the line between: both ends
    EXPECT_TRUE(near(line->ends().first, {3, 3}));
    EXPECT_TRUE(near(line->ends().second, {9, 6}));
    EXPECT_EQ(changes, 2);
    const QCPRange before = v.plot.xAxis->range();
    v.drag(v.at(1, 8), {v.at(1.5, 8)});  // away from the line: the view pans, the line stays
    EXPECT_EQ(changes, 2);
    EXPECT_NE(v.plot.xAxis->range(), before);
}

TEST(PolyLineRoi, ClickAddsAPointDragMovesItOrTheLine)
{
    ItemView v;
    v.plot.yAxis->setRange(0, 10);
    auto *line = new PolyLineRoi(&v.plot, {{2, 2}, {8, 2}});
    v.plot.replot();
    auto near = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 0.1; };
    v.drag(v.at(5, 2), {v.at(5, 2)});  // a click on the piece: a point there, nothing moved
    ASSERT_EQ(line->points().size(), 3u);
    EXPECT_TRUE(near(line->points()[1], {5, 2}));
    EXPECT_TRUE(near(line->points()[2], {8, 2}));
    v.drag(v.at(5, 2), {v.at(5, 4), v.at(5, 6)});  // the new point dragged up alone
    EXPECT_TRUE(near(line->points()[1], {5, 6}));
    EXPECT_TRUE(near(line->points()[0], {2, 2}));
    v.drag(v.at(3.5, 4), {v.at(4.5, 5)});  // a piece dragged: the whole line moves
    EXPECT_TRUE(near(line->points()[0], {3, 3}));
    EXPECT_TRUE(near(line->points()[1], {6, 7}));
    EXPECT_EQ(line->points().size(), 3u);
}

// The item layer has a paint buffer of its own only while it holds an item: a line added is
// drawn, moved by its layer's replot alone, and gone from the view once removed.
TEST(InfiniteLine, TheItemLayerIsBufferedOnlyWhileItHoldsAnItem)
{
    ItemView v;
    v.curve->setVisible(false);
    v.plot.show();  // laid out at its own size, so the grab shows the buffers as they are
    QCoreApplication::processEvents();
    v.plot.replot();
    EXPECT_EQ(v.plot.itemLayer()->mode(), QCPLayer::lmLogical);
    auto greenColumns = [&] {
        const QImage img = v.plot.grab().toImage();
        std::vector<int> columns;
        for (int px = 0; px < img.width(); ++px)
            if (const QColor c = img.pixelColor(px, img.height() / 2); c.green() > 150 && c.red() < 100)
                columns.push_back(px);
        return columns;
    };
    auto *line = new InfiniteLine(&v.plot, Qt::Vertical, 4);
    line->setPen(QPen(QColor(0, 200, 0), 1));
    v.plot.itemLayer()->replot();  // the first replot with an item gives the layer its buffer
    EXPECT_EQ(v.plot.itemLayer()->mode(), QCPLayer::lmBuffered);
    EXPECT_EQ(greenColumns(), std::vector<int>{int(std::floor(v.plot.xAxis->coordToPixel(4)))});
    v.fullReplots = 0;
    line->setValue(6);
    v.plot.itemLayer()->replot();
    EXPECT_EQ(v.fullReplots, 0);
    EXPECT_EQ(greenColumns(), std::vector<int>{int(std::floor(v.plot.xAxis->coordToPixel(6)))});
    v.plot.removeItem(line);
    v.plot.replot();
    EXPECT_EQ(v.plot.itemLayer()->mode(), QCPLayer::lmLogical);
    EXPECT_TRUE(greenColumns().empty());
}
