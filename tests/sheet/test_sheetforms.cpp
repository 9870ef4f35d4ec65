// The sheet window's form, the window built on it, and the forms of earlier layouts, offscreen:
// their widget trees by object name, the sizes that must hold whatever the window's size, and the
// catalogue context of their texts.
#include <memory>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QTranslator>
#include <gtest/gtest.h>

#include "sheet/ledgerdesk.h"
#include "sheet/spareforms.h"

using namespace tvn;

namespace {

// The object names of a layout's items, in order: widgets and nested layouts alike.
QStringList itemNames(const QLayout *layout)
{
    QStringList names;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        // A QLayoutItem holds a widget, a nested layout or a spacer, and the accessors of the
        // other kinds return null. The placeholder keeps a spacer's position in the list, so a
        // stray stretch makes a comparison fail instead of going unnoticed.
        if (item->widget())
            names << item->widget()->objectName();
        else if (item->layout())
            names << item->layout()->objectName();
        else
            names << QStringLiteral("<spacer>");
    }
    return names;
}

// Handles are not part of count(), so the list holds the panes alone, in the order that setSizes()
// takes its values.
QStringList paneNames(const QSplitter *splitter)
{
    QStringList names;
    for (int i = 0; i < splitter->count(); ++i)
        names << splitter->widget(i)->objectName();
    return names;
}

// The catalogue installed for the lifetime of the guard.
struct Chinese {
    QTranslator zh;
    Chinese()
    {
        // A constructor cannot use ASSERT, which returns from the function, so a failed load is
        // recorded and the test goes on without the translations.
        EXPECT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
        QCoreApplication::installTranslator(&zh);
    }
    // The body runs while zh is still alive. Texts already set stay as they are: a form changes
    // them when its retranslateUi is called.
    ~Chinese() { QCoreApplication::removeTranslator(&zh); }
};

// Shows the host at `width` and lets the layouts settle.
void showAt(QWidget &host, int width)
{
    // The width is a request, since a minimum size on the host can make it wider. Layout requests
    // are posted events, so geometry is read after processEvents has delivered them.
    host.resize(width, 600);
    host.show();
    QApplication::processEvents();
}

}  // namespace

TEST(SheetWindowForm, BuildsTheNamedEmptyFrame)
{
    QWidget host;
    ledgerform::Ui::Ledgerdraft form;
    form.setupUi(&host);
    // The host came without a name, so setupUi gives it the form's; the next test covers a host
    // that already has one.
    EXPECT_EQ(host.objectName(), QStringLiteral("Ledgerdraft"));
    EXPECT_EQ(host.size(), QSize(800, 600));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(host.layout(), form.verticalLayout_3);
    EXPECT_EQ(itemNames(form.verticalLayout_3), QStringList{QStringLiteral("splitter")});
    EXPECT_EQ(form.splitter->orientation(), Qt::Horizontal);
    EXPECT_EQ(paneNames(form.splitter), (QStringList{QStringLiteral("layoutWidget"), QStringLiteral("frame")}));
    // A splitter takes widgets, not layouts, so the left column's layout needs this plain widget
    // around it.
    EXPECT_EQ(form.layoutWidget->layout(), form.verticalLayout_2);
    EXPECT_EQ(itemNames(form.verticalLayout_2),
              (QStringList{QStringLiteral("verticalLayout_toolbar"), QStringLiteral("horizontalLayout"),
                           QStringLiteral("verticalLayoutHS")}));
    EXPECT_EQ(itemNames(form.horizontalLayout),
              (QStringList{QStringLiteral("verticalLayout_table"), QStringLiteral("verticalLayout_scrool")}));
    EXPECT_EQ(form.verticalLayout_2->spacing(), 0);
    EXPECT_EQ(form.verticalLayout_2->contentsMargins(), QMargins());
    EXPECT_EQ(form.verticalLayout_table->spacing(), 0);
    EXPECT_EQ(form.verticalLayoutHS->spacing(), 0);
    // These five layouts are the slots that the window fills itself, so the form must leave them
    // empty. A braced list in a range-for needs one element type, hence the cast of each pointer
    // to QLayout.
    for (const QLayout *slot :
         {static_cast<QLayout *>(form.verticalLayout_toolbar), static_cast<QLayout *>(form.verticalLayout_table),
          static_cast<QLayout *>(form.verticalLayout_scrool), static_cast<QLayout *>(form.verticalLayoutHS),
          static_cast<QLayout *>(form.horizontalLayout_3)})
        EXPECT_EQ(slot->count(), 0) << slot->objectName().toStdString();
    EXPECT_EQ(form.frame->layout(), form.horizontalLayout_3);
    EXPECT_EQ(form.horizontalLayout_3->contentsMargins(), QMargins());
    EXPECT_EQ(form.frame->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(form.frame->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form.frame->lineWidth(), 0);
    EXPECT_EQ(form.frame->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
    EXPECT_EQ(form.frame->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
}

TEST(SheetWindowForm, KeepsAHostsNameAndItsTitleStaysEnglish)
{
    // Installed before setupUi, because the form's texts are looked up at that moment.
    const Chinese zh;
    QWidget host;
    host.setObjectName(QStringLiteral("mine"));
    ledgerform::Ui::Ledgerdraft form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("mine"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    // The title is spoiled first; otherwise the check after retranslateUi would pass even if that
    // call did nothing.
    host.setWindowTitle(QStringLiteral("changed"));
    form.retranslateUi(&host);
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(form.verticalLayout_table->count(), 0);
}

TEST(SheetWindowForm, LogFrameStaysBetween100And800Wide)
{
    QWidget host;
    ledgerform::Ui::Ledgerdraft form;
    form.setupUi(&host);
    showAt(host, 2400);
    // The frame is asked to take 2300 of 2400 and stops at its maximum of 800; the left pane gets
    // what remains.
    form.splitter->setSizes({100, 2300});
    QApplication::processEvents();
    EXPECT_EQ(form.frame->width(), 800);
    // The opposite case: 10 is raised to the frame's minimum of 100. A size of 0 would not test
    // this, since it collapses a pane instead of squeezing it.
    form.splitter->setSizes({2300, 10});
    QApplication::processEvents();
    EXPECT_EQ(form.frame->width(), 100);
    // About 2300 is left for this pane, less margins and handle; the loose bound keeps the test
    // independent of the style's values for those.
    EXPECT_GT(form.layoutWidget->width(), 2000);
}

TEST(SheetWindowForm, TheWindowFillsTheFormsSlots)
{
    // The window exposes the form's layouts and its own widgets as members, so each slot can be
    // compared with the very widget that belongs in it.
    sheet::Ledgerdesk window;
    EXPECT_EQ(window.objectName(), QStringLiteral("Ledgerdraft"));
    EXPECT_EQ(window.verticalLayout_toolbar->count(), 1);
    EXPECT_EQ(window.verticalLayout_toolbar->itemAt(0)->widget(), window.tabtool);
    // This must be an ASSERT: itemAt returns null past the end, and the lines below dereference
    // its result.
    ASSERT_EQ(window.verticalLayout_table->count(), 2);
    EXPECT_EQ(window.verticalLayout_table->itemAt(0)->widget(), window.htview);
    EXPECT_EQ(window.verticalLayout_table->itemAt(1)->widget(), window.tb);
    // Equal maximum and minimum pin the column grid's height, so extra height goes to the table
    // below it.
    EXPECT_EQ(window.htview->maximumHeight(), 152);
    EXPECT_EQ(window.htview->minimumHeight(), 152);
    ASSERT_EQ(window.verticalLayout_scrool->count(), 1);
    EXPECT_EQ(window.verticalLayout_scrool->itemAt(0)->widget(), window.verticalScrollBar);
    EXPECT_EQ(window.verticalScrollBar->maximumWidth(), 15);
    // The bar sits in a slot of its own beside the grid, yet it must be the one the grid scrolls
    // by, not a lookalike. The same holds for the horizontal bar below.
    EXPECT_EQ(window.tb->verticalScrollBar(), window.verticalScrollBar);
    ASSERT_EQ(window.verticalLayoutHS->count(), 1);
    const QLayout *row = window.verticalLayoutHS->itemAt(0)->layout();
    // The slot holds a nested row, not a widget; layout() would be null for a widget item.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->spacing(), 5);
    ASSERT_EQ(row->count(), 3);
    EXPECT_EQ(row->itemAt(0)->widget(), window.sheetlistview);
    EXPECT_EQ(row->itemAt(1)->widget(), window.toolbar2);
    EXPECT_EQ(row->itemAt(2)->widget(), window.horizontalScrollBar);
    EXPECT_EQ(window.horizontalScrollBar->minimumWidth(), 200);
    EXPECT_EQ(window.horizontalScrollBar->maximumWidth(), 300);
    EXPECT_EQ(window.tb->horizontalScrollBar(), window.horizontalScrollBar);
    ASSERT_EQ(window.horizontalLayout_3->count(), 1);
    EXPECT_EQ(window.horizontalLayout_3->itemAt(0)->widget(), window.preview);
    // The frame must be reachable by name in the object tree and be the same object as the member.
    EXPECT_EQ(window.findChild<QFrame *>(QStringLiteral("frame")), window.frame);
    for (QToolBar *bar : {window.toolbar, window.toolbar_eval, window.toolbar_sheet, window.toolbar2}) {
        EXPECT_NE(qobject_cast<sheet::TableToolBar *>(bar), nullptr);
        EXPECT_EQ(bar->allowedAreas(), Qt::TopToolBarArea | Qt::BottomToolBarArea);
    }
}

TEST(SheetWindowForm, TheLogIsShownAndHiddenThroughItsFrame)
{
    auto book = std::make_shared<TvnTbModel>();
    book->addnewsheet(QStringLiteral("A"));
    sheet::Ledgerdesk window;
    // The workbook is set before the window is shown, and the log frame must still be hidden
    // afterwards.
    window._initdataset(book);
    showAt(window, 1400);
    // isHidden tells whether the frame itself was hidden, whereas isVisible also depends on its
    // parents. That is why the preview is checked with isVisible: hiding the frame takes it out of
    // view too.
    EXPECT_TRUE(window.frame->isHidden());
    window.updatelog(QStringLiteral("a line"));
    EXPECT_FALSE(window.frame->isHidden());
    EXPECT_TRUE(window.preview->isVisible());
    EXPECT_GE(window.frame->width(), 100);
    EXPECT_LE(window.frame->width(), 800);
    // Called while the log is in view, showlog hides it.
    window.showlog();
    EXPECT_TRUE(window.frame->isHidden());
    EXPECT_FALSE(window.preview->isVisible());
}

TEST(OlderSheetWindowForm, ThreePanesWithAFixedWidthBar)
{
    QWidget host;
    ledgerdraft::Ui::Ledgerdraft form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("Ledgerdraft"));
    EXPECT_EQ(host.size(), QSize(800, 600));
    EXPECT_EQ(host.layout(), form.horizontalLayout);
    EXPECT_EQ(form.horizontalLayout->spacing(), 0);
    EXPECT_EQ(form.horizontalLayout->contentsMargins(), QMargins());
    EXPECT_EQ(form.splitter->handleWidth(), 0);
    // Here the scroll bar is itself a pane of the splitter, between the table's column and the log
    // frame, so its width has to be held against the splitter's distribution of space.
    EXPECT_EQ(paneNames(form.splitter), (QStringList{QStringLiteral("verticalLayoutWidget"),
                                                     QStringLiteral("verticalScrollBar"), QStringLiteral("frame")}));
    EXPECT_EQ(itemNames(form.verticalLayoutmain),
              (QStringList{QStringLiteral("verticalLayout"), QStringLiteral("verticalLayoutHS")}));
    EXPECT_EQ(itemNames(form.horizontalLayout_3), QStringList{QStringLiteral("horizontalLayout_2")});
    for (const QLayout *empty :
         {static_cast<QLayout *>(form.verticalLayout), static_cast<QLayout *>(form.verticalLayoutHS),
          static_cast<QLayout *>(form.horizontalLayout_2)})
        EXPECT_EQ(empty->count(), 0) << empty->objectName().toStdString();
    EXPECT_EQ(form.verticalScrollBar->orientation(), Qt::Vertical);
    EXPECT_FALSE(form.verticalScrollBar->invertedAppearance());
    EXPECT_TRUE(form.verticalScrollBar->invertedControls());
    // The later form gives its frame the Preferred policy instead; both keep it between 100 and
    // 800 wide.
    EXPECT_EQ(form.frame->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));

    // One narrow and one wide host, so that both a shortage and a surplus of space are shared out
    // among the panes.
    for (const int width : {300, 2400}) {
        showAt(host, width);
        EXPECT_EQ(form.verticalScrollBar->width(), 20) << width;
        EXPECT_GE(form.frame->width(), 100) << width;
        EXPECT_LE(form.frame->width(), 800) << width;
    }
}

TEST(SheetToolboxForm, TwoFixedHeightRowsWithTranslatedLabels)
{
    QWidget host;
    host.setObjectName(QStringLiteral("panel"));
    sheetsideform::Ui::Sheettoolbox form;
    {
        // The catalogue lives for this block alone. The labels keep the Chinese strings set during
        // setupUi after it is removed, and the retranslateUi call below, made without it, brings
        // the English ones.
        const Chinese zh;
        form.setupUi(&host);
    }
    EXPECT_EQ(host.objectName(), QStringLiteral("panel"));
    EXPECT_EQ(host.size(), QSize(210, 625));
    // The title stays English even though the labels of the same form are translated.
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(form.label->text(), QStringLiteral("筛选"));
    EXPECT_EQ(form.label_3->text(), QStringLiteral("计算"));
    form.retranslateUi(&host);
    EXPECT_EQ(form.label->text(), QStringLiteral("Filter"));
    EXPECT_EQ(form.label_3->text(), QStringLiteral("Eval"));

    EXPECT_EQ(form.verticalLayout_2->contentsMargins(), QMargins(0, 0, 3, 0));
    EXPECT_EQ(form.formLayout_2->horizontalSpacing(), 0);
    EXPECT_EQ(form.formLayout_2->verticalSpacing(), 5);
    EXPECT_EQ(form.formLayout_2->itemAt(0, QFormLayout::LabelRole)->widget(), form.label);
    EXPECT_EQ(form.formLayout_2->itemAt(0, QFormLayout::FieldRole)->widget(), form.lineEdit);
    EXPECT_EQ(form.formLayout_2->itemAt(1, QFormLayout::LabelRole)->widget(), form.label_3);
    EXPECT_EQ(form.formLayout_2->itemAt(1, QFormLayout::FieldRole)->widget(), form.evalEdit);
    EXPECT_EQ(form.label->alignment(), Qt::AlignCenter);
    for (QLineEdit *edit : {form.lineEdit, form.evalEdit})
        EXPECT_TRUE(edit->isClearButtonEnabled()) << edit->objectName().toStdString();

    // Row geometry is read after the host has been shown. Its height of 600 is far more than two
    // rows need, so a row that could stretch would exceed 30.
    showAt(host, 210);
    for (const QWidget *w : {static_cast<QWidget *>(form.label), static_cast<QWidget *>(form.lineEdit),
                             static_cast<QWidget *>(form.label_3), static_cast<QWidget *>(form.evalEdit)})
        EXPECT_EQ(w->height(), 30) << w->objectName().toStdString();
    // QRect::bottom() is y + height - 1, hence the extra 1. With the first row at y 0 and 30 high,
    // bottom is 29 and the second row starts at 35: 35 - 29 - 1 = 5.
    EXPECT_EQ(form.evalEdit->y() - form.lineEdit->geometry().bottom() - 1, 5);
    // right() is likewise x + width - 1, so right() + 1 means the field touches its label, as the
    // zero horizontal spacing demands.
    EXPECT_EQ(form.lineEdit->x(), form.label->geometry().right() + 1);
}

TEST(EarlyTableForm, ModalWithAHalfwayScrollBar)
{
    const Chinese zh;
    QWidget host;
    ledgerstubform::Ui::LedgerstubformForm form;
    form.setupUi(&host);
    EXPECT_EQ(host.objectName(), QStringLiteral("LedgerstubformForm"));
    EXPECT_EQ(host.windowTitle(), QStringLiteral("Form"));
    EXPECT_EQ(host.windowModality(), Qt::WindowModal);
    EXPECT_EQ(host.size(), QSize(530, 567));
    EXPECT_EQ(host.minimumSize(), QSize(300, 400));
    EXPECT_EQ(host.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(itemNames(form.horizontalLayout_5),
              (QStringList{QStringLiteral("verticalLayoutmain"), QStringLiteral("verticalScrollBar")}));
    EXPECT_EQ(itemNames(form.verticalLayoutmain),
              (QStringList{QStringLiteral("verticalLayout"), QStringLiteral("verticalLayoutHS")}));
    // the maximum is raised before the value is set, or the value would be clamped to 99
    EXPECT_EQ(form.verticalScrollBar->minimum(), 0);
    EXPECT_EQ(form.verticalScrollBar->maximum(), 1000);
    EXPECT_EQ(form.verticalScrollBar->value(), 500);
    EXPECT_TRUE(form.verticalScrollBar->hasTracking());

    // The minimum size applies to a plain resize even before the host is shown: 100 by 100 becomes
    // 300 by 400.
    host.resize(100, 100);
    EXPECT_EQ(host.size(), QSize(300, 400));
    showAt(host, 1200);
    EXPECT_EQ(form.verticalScrollBar->width(), 15);
    // A layout has a geometry but no position of its own to ask for; the bar must start beyond the
    // right edge of the main column.
    EXPECT_GT(form.verticalScrollBar->x(), form.verticalLayoutmain->geometry().right());
}
