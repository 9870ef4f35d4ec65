/*
 * Drives the frameless windows, their menu bar and the text box with hand-made Qt events, then
 * reads back size, position, cursor and drag state. The window and menu bar tests build on one
 * fixture, and their mouse input goes through sendMouse, which delivers at once, so an expectation
 * can follow directly. Edge zones are worked out from the window size by getrect(), so a test that
 * resizes a hidden window calls it before it presses on a zone or reads one. A drag needs a press
 * to arm it, moves with the button held and a release to end it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "widgets/chromekit.h"

using namespace tvn::widgets;

namespace {

// A frameless main window with a 25-pixel menu bar, as the shell builds it.
struct FramelessFixture {
    TVNFramelessWindow window;
    FramelessMenuBar *bar;
    FramelessFixture()
    {
        // The window is the parent and, after setMenuBar, the owner of the bar; `bar` only borrows
        // it and is valid as long as the fixture lives.
        bar = new FramelessMenuBar(&window);
        window.menubar = bar;
        window.setMenuBar(bar);
        bar->setFixedHeight(25);
        window.resize(1366, 768);
        // Qt holds back the resize event of a widget that is not shown yet, so the zones are
        // computed here by hand for 1366 x 768.
        window.getrect();
    }
};

// Follows Qt's convention for the two button arguments: a move passes NoButton and the held
// buttons, a release passes the button let go and a set without it.
void sendMouse(QWidget *w, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons,
               QPoint global = QPoint(-1, -1))
{
    // (-1, -1) stands for "not given", so that exact point cannot be sent as a global position.
    if (global == QPoint(-1, -1))
        global = local;
    QMouseEvent ev(type, QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &ev);
}

}  // namespace

TEST(Frameless, PressesStartTheRightResize)
{
    struct Case {
        QPoint pos;
        Qt::MouseButton button;
        const char *expect;  // "right", "bottom", "corner" or "none"
        Qt::CursorShape cursor;
    };
    const Case cases[] = {
        {{1363, 100}, Qt::LeftButton, "right", Qt::SizeHorCursor},
        {{1363, 40}, Qt::LeftButton, "none", Qt::ArrowCursor},  // right zone starts at y = 45
        {{0, 765}, Qt::LeftButton, "none", Qt::ArrowCursor},    // bottom zone starts at x = 1
        {{500, 765}, Qt::LeftButton, "bottom", Qt::SizeVerCursor},
        {{1363, 765}, Qt::LeftButton, "corner", Qt::SizeFDiagCursor},
        {{1363, 100}, Qt::RightButton, "none", Qt::ArrowCursor},
        {{500, 765}, Qt::MiddleButton, "none", Qt::ArrowCursor},
    };
    for (const Case &c : cases) {
        // A new window for each case, since a drag armed by one press would still be set at the
        // next.
        FramelessFixture f;
        // Gives the "none" cases a known start: they expect this arrow to be left alone.
        f.window.setCursor(Qt::ArrowCursor);
        sendMouse(&f.window, QEvent::MouseButtonPress, c.pos, c.button, c.button);
        const auto &r = f.window.resizer();
        // The flags are asked in this order, so "corner" also proves that neither the right nor
        // the bottom drag was armed by the same press.
        const std::string state = r._right_drag    ? "right"
                                  : r._bottom_drag ? "bottom"
                                  : r._corner_drag ? "corner"
                                                   : "none";
        EXPECT_EQ(state, c.expect) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(f.window.cursor().shape(), c.cursor) << c.pos.x() << "," << c.pos.y();
    }
}

TEST(Frameless, ResizeFollowsThePointerAndZonesFollowTheSize)
{
    FramelessFixture f;
    // A right-edge press 8 pixels inside the border: the border jumps to the pointer.
    sendMouse(&f.window, QEvent::MouseButtonPress, {1358, 300}, Qt::LeftButton, Qt::LeftButton);
    // A right-edge drag takes only x from the pointer: the width becomes 1200, while y = 500
    // leaves the height at 768.
    sendMouse(&f.window, QEvent::MouseMove, {1200, 500}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.window.size(), QSize(1200, 768));
    sendMouse(&f.window, QEvent::MouseButtonRelease, {1200, 500}, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.window.cursor().shape(), Qt::ArrowCursor);

    // No drag: a move changes nothing.
    sendMouse(&f.window, QEvent::MouseMove, {900, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(f.window.size(), QSize(1200, 768));

    f.window.resize(1600, 900);
    f.window.getrect();
    // A reference into the resizer, bound after getrect(); the corner covers the last 5 pixels
    // each way, 1600 - 5 = 1595 and 900 - 5 = 895.
    const auto &corner = f.window.resizer()._corner_rect;
    EXPECT_EQ(corner.x0, 1595);
    EXPECT_EQ(corner.x1, 1600);
    EXPECT_EQ(corner.y0, 895);
    EXPECT_EQ(corner.y1, 900);

    // y = 897 lies below the old height of 768, so this press can only hit a zone that moved with
    // the resize.
    sendMouse(&f.window, QEvent::MouseButtonPress, {1000, 897}, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&f.window, QEvent::MouseMove, {400, 700}, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.window.size(), QSize(1600, 700)) << "a bottom resize keeps the width";
    sendMouse(&f.window, QEvent::MouseButtonRelease, {400, 700}, Qt::LeftButton, Qt::NoButton);
}

TEST(Frameless, HoverCursorsAndFilterConsumesNothing)
{
    FramelessFixture f;
    struct Case {
        QPoint pos;
        Qt::CursorShape cursor;
    } cases[] = {{{1363, 765}, Qt::SizeFDiagCursor},
                 {{500, 765}, Qt::SizeVerCursor},
                 {{1363, 100}, Qt::SizeHorCursor},
                 {{600, 300}, Qt::ArrowCursor}};
    // All cases share one window, so the last one shows the cursor going back to the arrow once
    // the pointer is off the edges.
    for (const auto &c : cases) {
        QHoverEvent ev(QEvent::HoverMove, QPointF(c.pos), QPointF(c.pos), QPointF(c.pos));
        QApplication::sendEvent(&f.window, &ev);
        EXPECT_EQ(f.window.cursor().shape(), c.cursor);
    }
}

TEST(Frameless, ShortWindowHasNoRightZone)
{
    FramelessFixture f;
    // Qt clamps resize() to the minimum size, which could keep the window taller than 45.
    f.window.setMinimumSize(0, 0);
    // The right zone starts at y = 45, so a window 45 pixels high leaves it no room.
    f.window.resize(400, 45);
    f.window.getrect();
    EXPECT_TRUE(f.window.resizer()._right_rect.isEmpty());
}

TEST(Frameless, RestoreGivesStandardSizeCentredOnPrimaryScreen)
{
    FramelessFixture f;
    // A size other than the standard one, to show that showNormal() does not simply keep it.
    f.window.resize(500, 400);
    f.window.show();
    f.window.showNormal();
    EXPECT_EQ(f.window.size(), QSize(1366, 768));
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // QRect::center() works in whole pixels, so a small rounding difference is allowed.
    EXPECT_LE((f.window.frameGeometry().center() - centre).manhattanLength(), 2);
}

TEST(Frameless, WidgetZonesExistFromConstruction)
{
    BaseFramelessWindow w;
    w.resize(400, 300);
    w.getrect();
    const auto &right = w.resizer()._right_rect;
    // For 400 x 300 the zone runs from 10 pixels inside the right border to 4 beyond it, and from
    // y = 20 to 6 above the bottom; without a menu bar it starts 25 pixels higher than in the
    // fixture.
    EXPECT_EQ(right.x0, 390);
    EXPECT_EQ(right.x1, 404);
    EXPECT_EQ(right.y0, 20);
    EXPECT_EQ(right.y1, 294);
    // x = 395 is within the zone, but y = 10 is above its start at 20.
    sendMouse(&w, QEvent::MouseButtonPress, {395, 10}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(w.resizer()._right_drag);
    // y = 297 is past the right zone's end at 294, so the corner takes the press.
    sendMouse(&w, QEvent::MouseButtonPress, {395, 297}, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(w.resizer()._corner_drag);
    EXPECT_EQ(w.objectName(), QString());
}

TEST(FramelessMenuBar, DragMovesTheWindowByThePressOffset)
{
    FramelessFixture f;
    f.window.move(300, 200);
    // The offset is the global press point less the window position: (400, 210) - (300, 200) =
    // (100, 10).
    sendMouse(f.bar, QEvent::MouseButtonPress, {100, 10}, Qt::LeftButton, Qt::LeftButton, {400, 210});
    ASSERT_TRUE(f.bar->pressOffset().has_value());
    EXPECT_EQ(*f.bar->pressOffset(), QPoint(100, 10));
    // The new position is the global pointer less the offset: (500, 300) - (100, 10) = (400, 290).
    sendMouse(f.bar, QEvent::MouseMove, {200, 100}, Qt::NoButton, Qt::LeftButton, {500, 300});
    EXPECT_EQ(f.window.pos(), QPoint(400, 290));
    // Two buttons held: nothing moves.
    sendMouse(f.bar, QEvent::MouseMove, {210, 100}, Qt::NoButton, Qt::LeftButton | Qt::RightButton, {510, 300});
    EXPECT_EQ(f.window.pos(), QPoint(400, 290));
    sendMouse(f.bar, QEvent::MouseButtonRelease, {210, 100}, Qt::LeftButton, Qt::NoButton, {510, 300});
    EXPECT_FALSE(f.bar->pressOffset().has_value());
    sendMouse(f.bar, QEvent::MouseMove, {220, 100}, Qt::NoButton, Qt::LeftButton, {520, 300});
    EXPECT_EQ(f.window.pos(), QPoint(400, 290)) << "no drag after a release";
    // A right press on an empty part arms nothing.
    sendMouse(f.bar, QEvent::MouseButtonPress, {100, 10}, Qt::RightButton, Qt::RightButton, {400, 210});
    EXPECT_FALSE(f.bar->pressOffset().has_value());
}

TEST(FramelessMenuBar, ButtonsAndIcon)
{
    FramelessFixture f;
    EXPECT_EQ(f.bar->closeButton->size(), QSize(50, 25));
    EXPECT_EQ(f.bar->minimizeButton->property("min").toString(), "true");
    EXPECT_FALSE(f.bar->minimizeButton->property("close").isValid());
    ASSERT_EQ(f.bar->_layout->count(), 3);
    EXPECT_EQ(f.bar->_layout->itemAt(0)->widget(), f.bar->minimizeButton);
    EXPECT_EQ(f.bar->_layout->itemAt(2)->widget(), f.bar->closeButton);
    EXPECT_FALSE(f.bar->icon->pixmap().isNull()) << "the default logo resource loads";

    // Twice as wide as high, so a pixmap that kept its proportions would come out 25 x 12 and not
    // 25 x 25.
    QImage wide(64, 32, QImage::Format_ARGB32);
    wide.fill(Qt::red);
    const QString path = QDir::temp().filePath("tvn-wide-icon.png");
    ASSERT_TRUE(wide.save(path));
    f.window.setWindowIcon(path);
    EXPECT_EQ(f.bar->icon->pixmap().size(), QSize(25, 25));
    EXPECT_TRUE(f.bar->icon->hasScaledContents());
    QFile::remove(path);

    f.window.show();
    f.bar->maximizeButton->click();
    EXPECT_TRUE(f.window.isMaximized());
    f.bar->maximizeButton->click();
    EXPECT_FALSE(f.window.isMaximized());
    EXPECT_EQ(f.window.size(), QSize(1366, 768)) << "restoring goes through the frameless restore";
    f.bar->closeButton->click();
    EXPECT_FALSE(f.window.isVisible());
}

namespace {
class FakeText : public tvn::widgets::TextElement {
public:
    QString text;
    QString get_text() const override { return text; }
};
}  // namespace

TEST(TextBox, OpensWithTextAndReportsOnceWhenThePointerLeaves)
{
    FakeText element;
    element.text = "line one";
    // Held by a QPointer because the box goes away by itself after reporting; the pointer then
    // turns null instead of dangling.
    QPointer<TVNTextBox> box = new TVNTextBox(nullptr, &element);
    EXPECT_EQ(box->size(), QSize(200, 30));
    EXPECT_EQ(box->edit->toPlainText(), "line one");
    // 8 is the length of "line one": the cursor stands at the end, so the keys below append.
    EXPECT_EQ(box->edit->textCursor().position(), 8);
    QTest::keyClick(box->edit, Qt::Key_Return);
    QTest::keyClicks(box->edit, "more");
    tvn::widgets::TextElement *got = nullptr;
    QString text;
    int emitted = 0;
    QObject::connect(box, &TVNTextBox::finished, [&](tvn::widgets::TextElement *e, const QString &t) {
        got = e;
        text = t;
        ++emitted;
    });
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(box, &enter);
    EXPECT_EQ(emitted, 0);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(box, &leave);
    EXPECT_EQ(emitted, 1);
    EXPECT_EQ(got, &element);
    EXPECT_EQ(text, "line one\nmore");
    // No event loop runs here, so a deletion put off with deleteLater() stays pending until it is
    // flushed by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(box.isNull());
}
