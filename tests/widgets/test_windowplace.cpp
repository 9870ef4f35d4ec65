// New windows on the screen: rectangles moved and shrunk into an area, and a window too large for
// the screen opened over another one.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include "widgets/windowplace.h"

TEST(WindowPlace, RectanglesMoveAndShrinkIntoTheArea)
{
    const QRect area(0, 0, 1000, 700);
    struct Case {
        QRect wanted, placed;
    };
    const Case cases[] = {
        {{100, 100, 800, 600}, {100, 100, 800, 600}},  // inside already
        {{500, 300, 800, 600}, {200, 100, 800, 600}},  // past the right and bottom edges
        {{-50, -20, 800, 600}, {0, 0, 800, 600}},      // before the left and top edges
        {{300, 200, 1366, 768}, {0, 0, 1000, 700}},    // larger than the area
        {{900, 10, 200, 900}, {800, 0, 200, 700}},     // taller only
    };
    for (const Case &c : cases)
        EXPECT_EQ(tvn::widgets::fitInside(c.wanted, area), c.placed) << c.wanted.x() << "," << c.wanted.y();
    EXPECT_EQ(tvn::widgets::fitInside({5, 5, 10, 10}, QRect()), QRect(5, 5, 10, 10));  // no area: unchanged
}

TEST(WindowPlace, AWindowLargerThanTheScreenOpensOnIt)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget owner;
    owner.resize(300, 200);
    owner.move(area.topLeft());
    owner.show();
    QWidget w;
    w.resize(area.width() + 400, area.height() / 2);
    w.show();
    tvn::widgets::placeOnScreen(&w, &owner);
    EXPECT_LE(w.width(), area.width());
    EXPECT_TRUE(area.contains(w.frameGeometry())) << w.frameGeometry().x() << "," << w.frameGeometry().y();
}

TEST(WindowPlace, SubWindowsOpenAtTheirSizeInsideTheArea)
{
    struct Case {
        QSize area, expected;
    };
    for (const Case &c : {Case{{1200, 900}, {800, 600}}, Case{{700, 450}, {700, 450}}}) {
        QMdiArea area;
        area.resize(c.area);
        area.show();
        // a few windows, as the area cascades them towards its lower right
        for (int k = 0; k < 6; ++k) {
            QMdiSubWindow *sub = area.addSubWindow(new QWidget);
            tvn::widgets::placeSubWindow(sub);
            const QRect room = area.viewport()->rect();
            EXPECT_EQ(sub->size(), c.expected.boundedTo(room.size())) << k;
            EXPECT_TRUE(room.contains(sub->geometry())) << k;
        }
    }
}

// The area maximises a window opened while its active one is maximised: placing it keeps it
// maximised over the whole viewport, and restored it has its placed size inside the area.
TEST(WindowPlace, ASubWindowOpenedWhileAnotherIsMaximisedStaysMaximised)
{
    QMdiArea area;
    area.resize(1400, 1000);
    area.show();
    QMdiSubWindow *first = area.addSubWindow(new QWidget);
    tvn::widgets::placeSubWindow(first);
    first->showMaximized();
    for (int k = 0; k < 3; ++k) {
        QMdiSubWindow *sub = area.addSubWindow(new QWidget);
        tvn::widgets::placeSubWindow(sub);
        const QRect room = area.viewport()->rect();
        ASSERT_TRUE(sub->isMaximized()) << k;
        EXPECT_EQ(sub->geometry(), room) << k;
        sub->showNormal();
        EXPECT_EQ(sub->size(), QSize(800, 600)) << k;
        EXPECT_TRUE(room.contains(sub->geometry())) << k;
        sub->showMaximized();
    }
}

TEST(WindowPlace, AMessageBoxIsWideEnoughForItsTitle)
{
    const QString title = QStringLiteral("The sheet window of the data to plot must be opened first");
    QMessageBox box(QMessageBox::Information, title, QStringLiteral("OK?"), QMessageBox::Ok);
    const int before = box.sizeHint().width();
    tvn::widgets::fitTitle(box);
    const int needed = QFontMetrics(box.font()).horizontalAdvance(title);
    EXPECT_LT(before, needed) << "the case shows nothing otherwise";
    EXPECT_GE(box.sizeHint().width(), needed);
}
