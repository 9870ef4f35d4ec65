/*
 * Checks the menus, actions and bars of the chrome kit through their public state and by
 * triggering them in code. The font and the desktop URL handlers it sets belong to the whole
 * process, not to one widget, so a change here can reach other tests in the same program.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QSignalSpy>
#include <QUrl>

#include "widgets/chromekit.h"

using namespace tvn::widgets;

TEST(Chromekit, MenusActionsAndBarsUseTenPoints)
{
    QFont big = QApplication::font();
    // 17 differs from the expected 10, so a widget that merely inherited the application font
    // would fail below.
    big.setPointSize(17);
    QApplication::setFont(big);
    TVNMenu menu;
    TVNAction action;
    TVNMeauBar bar(nullptr);
    EXPECT_EQ(menu.font().pointSize(), 10);
    EXPECT_EQ(action.font().pointSize(), 10);
    EXPECT_EQ(bar.font().pointSize(), 10);
    EXPECT_TRUE(menu.hasMouseTracking());
    // The selector names the class exactly as Qt reports it, a style sheet spelling "::" as "--".
    EXPECT_STREQ(menu.metaObject()->className(), "tvn::widgets::TVNMenu");
    // In a style sheet the leading dot matches this class but not its subclasses.
    EXPECT_TRUE(menu.styleSheet().contains(".tvn--widgets--TVNMenu {"));
    QApplication::setFont(QFont());
}

TEST(Chromekit, GroupActionsFirstCheckedInOrderAfterExistingActions)
{
    for (bool exclusive : {true, false}) {
        TVNMenu menu;
        menu.addAction(QStringLiteral("existing"));
        int calls = 0;
        addgroupaction(&menu, {"a", "b", "c"}, exclusive, nullptr, [&](bool) { ++calls; });
        const QList<QAction *> actions = menu.actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[1]->text(), "a");
        EXPECT_EQ(actions[3]->text(), "c");
        EXPECT_TRUE(actions[1]->isChecked());
        EXPECT_FALSE(actions[2]->isChecked());
        EXPECT_FALSE(actions[3]->isChecked());
        EXPECT_EQ(calls, 0) << "building the group triggers nothing";

        actions[2]->trigger();
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(actions[2]->isChecked());
        // Triggering "b" unchecks "a" in an exclusive group and leaves it checked otherwise.
        EXPECT_EQ(actions[1]->isChecked(), !exclusive) << "exclusive=" << exclusive;
    }
}

TEST(Chromekit, EmptyGroupAddsNothing)
{
    TVNMenu menu;
    addgroupaction(&menu, {});
    EXPECT_TRUE(menu.actions().isEmpty());
    // The group is made, as a child of the menu, even when there are no names.
    EXPECT_EQ(menu.findChildren<QActionGroup *>().size(), 1);
}

// Records the URLs Qt passes on. The handler is called by its name, "open", so it must stay a slot
// of a Q_OBJECT class.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

TEST(Chromekit, StatusBarDefaultsAndUpdateButton)
{
    TvnStatusbar bar;
    EXPECT_EQ(bar.memlabel->text(), "Test");
    // isHidden() is used because the bar is never shown, which makes isVisible() false for any
    // child.
    EXPECT_TRUE(bar.pbt_update->isHidden());
    EXPECT_EQ(bar.pbt_update->size(), QSize(25, 25));
    EXPECT_EQ(bar.pbt_update->toolTip(), "New Version is available!");
    EXPECT_GE(bar.minimumHeight(), 25);
    bar.updatemem("CPU 3% MEM 120 MB");
    EXPECT_EQ(bar.memlabel->text(), "CPU 3% MEM 120 MB");
    bar.updatemem("");
    EXPECT_EQ(bar.memlabel->text(), "");

    // Only web addresses are handed to the desktop opener.
    UrlCatcher catcher;
    // "file" is caught too, so a forwarded file address would be counted instead of opened.
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    bar.setUpdateUrl("https://example.org/install");
    bar.pbt_update->click();
    bar.setUpdateUrl("file:///bin/sh");
    bar.pbt_update->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toString(), "https://example.org/install");
    for (const char *scheme : {"http", "https", "file"})
        QDesktopServices::unsetUrlHandler(scheme);
}

#include "test_chromekit.moc"
