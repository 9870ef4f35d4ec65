/*
 * Drives the small dialogs and the folding box by clicks, keys and events, then reads their public
 * widgets. Dialogs expected to delete themselves on closing are made with new and watched through
 * a QPointer. Their deletion is deferred, so the test delivers the pending DeferredDelete events
 * by hand before it expects the pointer to be null.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "widgets/busybar.h"
#include "widgets/creditsbox.h"
#include "widgets/foldbox.h"
#include "widgets/holddialog.h"

using namespace tvn::widgets;

TEST(WaitDialog, EveryWayOfClosingEmitsOnceAndDeletes)
{
    enum Way { Ok, Cancel, Escape, Close };
    struct Case {
        Way way;
        bool expected;
    } cases[] = {{Ok, true}, {Cancel, false}, {Escape, false}, {Close, false}};
    for (const Case &c : cases) {
        QPointer<WaitDialog> dlg = new WaitDialog("Wait draw the trend line");
        EXPECT_EQ(dlg->label->text(), "Wait draw the trend line");
        EXPECT_EQ(dlg->windowTitle(), "Dialog");
        EXPECT_EQ(dlg->windowModality(), Qt::NonModal);
        dlg->show();
        QList<bool> got;
        // Set inside the receiver: the signal has to arrive while the dialog still exists and is
        // on screen, so that a slot may read from it.
        bool aliveInReceiver = false;
        QObject::connect(dlg, &WaitDialog::applysignal, [&](bool ok) {
            got << ok;
            aliveInReceiver = dlg && dlg->isVisible();
        });
        switch (c.way) {
        case Ok:
            dlg->buttonBox->button(QDialogButtonBox::Ok)->click();
            break;
        case Cancel:
            dlg->buttonBox->button(QDialogButtonBox::Cancel)->click();
            break;
        case Escape:
            QTest::keyClick(dlg, Qt::Key_Escape);
            break;
        case Close:
            dlg->close();
            break;
        }
        // One click may pass through several closing steps, yet Ok must give just [true], not
        // [true, false]. The assertion also guards got[0].
        ASSERT_EQ(got.size(), 1) << int(c.way);
        EXPECT_EQ(got[0], c.expected);
        EXPECT_TRUE(aliveInReceiver);
        // No event loop runs here, so deferred deletions wait until they are sent; nullptr means
        // for every object.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(dlg.isNull());
    }
}

TEST(WaitDialog, FormSizes)
{
    // On the stack, which is fine because this dialog is never closed and so never deletes itself.
    WaitDialog dlg("");
    EXPECT_EQ(dlg.minimumSize(), QSize(200, 84));
    // Equal minimum and maximum heights fix the height at 84, while the width may range from 200
    // to 300.
    EXPECT_EQ(dlg.maximumSize(), QSize(300, 84));
    EXPECT_EQ(dlg.label->maximumHeight(), 30);
    EXPECT_TRUE(dlg.buttonBox->centerButtons());
    EXPECT_EQ(dlg.objectName(), "Dialog");
}

TEST(Dialogprogress, StartsAt24AndClosesAt100)
{
    Dialogprogress dlg(nullptr);
    EXPECT_EQ(dlg.progressBar->value(), 24);
    EXPECT_EQ(dlg.minimumSize(), QSize(300, 50));
    EXPECT_EQ(dlg.maximumSize(), QSize(300, 50));
    dlg.show();
    // The bar starts at 24, so 0 also shows that progress may go backwards.
    for (int v : {0, 57, 99}) {
        dlg.updateprogress(v);
        EXPECT_EQ(dlg.progressBar->value(), v);
    }
    // A value past 100 neither moves the bar nor closes the dialog: the 99 from the loop stays.
    dlg.updateprogress(150);
    EXPECT_EQ(dlg.progressBar->value(), 99);
    EXPECT_TRUE(dlg.isVisible());
    dlg.updateprogress(100);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.progressBar->value(), 99) << "the bar is not set to 100 before closing";
}

TEST(CollapsibleBox, AnimatesBetweenHeaderAndContentHeights)
{
    QWidget host;
    auto *hostLayout = new QVBoxLayout(&host);
    auto *box = new CollapsibleBox("Options");
    EXPECT_EQ(box->toggle_button->arrowType(), Qt::RightArrow);
    EXPECT_EQ(box->content_area->maximumHeight(), 0);

    auto *content = new QVBoxLayout;
    auto *filler = new QWidget;
    filler->setFixedHeight(200);
    // Without margins the content is exactly as high as the filler, 200, which the end values
    // below rely on.
    content->setContentsMargins(0, 0, 0, 0);
    content->addWidget(filler);
    box->setContentLayout(content);
    // The layout gives the box its parent, host, which then deletes it.
    hostLayout->addWidget(box);

    // The casts are unchecked, so entries 0 and 2 of the group must remain property animations.
    // Entry 0 runs from header to header + 200 and entry 2, for the content area, from 0 to 200.
    auto *first = static_cast<QPropertyAnimation *>(box->toggle_animation->animationAt(0));
    auto *last = static_cast<QPropertyAnimation *>(box->toggle_animation->animationAt(2));
    const int header = first->startValue().toInt();
    EXPECT_GT(header, 0);
    EXPECT_EQ(first->endValue().toInt(), header + 200);
    EXPECT_EQ(last->startValue().toInt(), 0);
    EXPECT_EQ(last->endValue().toInt(), 200);
    EXPECT_EQ(first->duration(), 10);

    box->toggle_button->click();  // press then click: opens
    EXPECT_EQ(box->toggle_button->arrowType(), Qt::DownArrow);
    // The animation takes 10 ms and needs a running event loop; 60 ms leaves room for it to
    // finish.
    QTest::qWait(60);
    EXPECT_EQ(box->minimumHeight(), header + 200);
    EXPECT_EQ(box->maximumHeight(), header + 200);
    EXPECT_EQ(box->content_area->maximumHeight(), 200);

    box->toggle_button->click();  // closes
    EXPECT_EQ(box->toggle_button->arrowType(), Qt::RightArrow);
    QTest::qWait(60);
    EXPECT_EQ(box->maximumHeight(), header);
    EXPECT_EQ(box->content_area->maximumHeight(), 0);
}

TEST(AboutWidget, LabelsAndInterpreterVersionCut)
{
    struct Case {
        const char *full, *shown;
    } cases[] = {{"3.11.2 (main, Mar 13 2023) [GCC 12.2.0]", "3.11.2 (main, Mar 13 2023) [GCC 12.2.0]"},
                 {"3.9.7 | packaged by someone | (default)", "3.9.7"},
                 {"", ""}};
    for (const auto &c : cases)
        EXPECT_EQ(AboutWidget::shortPythonVersion(c.full), c.shown);

    QPointer<AboutWidget> about = new AboutWidget("", nullptr);
    EXPECT_EQ(about->label_2->text(), "Version: ");
    // Needs a Python interpreter in this process, which the reference in interpreterlink.cpp keeps
    // linked.
    EXPECT_TRUE(about->label_4->text().startsWith("Python: 3."));
    EXPECT_EQ(about->label_12->text(), QString::fromLatin1(qVersion()));
    EXPECT_EQ(about->windowModality(), Qt::NonModal);
    about->show();
    QEvent leave(QEvent::Leave);
    // sendEvent() delivers at once, so the dialog must already be closed when it returns; no real
    // pointer is needed.
    QApplication::sendEvent(about, &leave);
    EXPECT_FALSE(about && about->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(about.isNull()) << "closed about dialogs do not pile up";
}
