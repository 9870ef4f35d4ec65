// Under Chinese the main window reads its registry's texts and its own messages in Chinese where
// the catalogue gives them, and every other text in English.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextDocumentFragment>
#include <QTreeWidgetItem>

#include "iodispatch/importwizard.h"
#include "shell/workbench.h"
#include "widgets/busybar.h"
#include "widgets/creditsbox.h"
#include "widgets/holddialog.h"

using namespace tvn::shell;
using namespace tvn::widgets;

namespace {

class CollectingDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        texts << title << text;
        return QMessageBox::No;
    }
    int warning(QWidget *w, const QString &title, const QString &text, int b) override
    {
        return information(w, title, text, b);
    }
    int question(QWidget *w, const QString &title, const QString &text, int b) override
    {
        return information(w, title, text, b);
    }
};

void collect(QWidget *root, QStringList &texts)
{
    texts << root->windowTitle();
    for (QLabel *w : root->findChildren<QLabel *>())
        texts << w->text();
    for (QAbstractButton *w : root->findChildren<QAbstractButton *>())
        if (!w->inherits("QToolButton"))  // tool buttons show their action, listed below
            texts << w->text();
    for (QGroupBox *w : root->findChildren<QGroupBox *>())
        texts << w->title();
    for (QTabWidget *w : root->findChildren<QTabWidget *>())
        for (int i = 0; i < w->count(); ++i)
            texts << w->tabText(i);
    for (QDockWidget *w : root->findChildren<QDockWidget *>())
        texts << w->windowTitle();
}

}  // namespace

// The registry's texts read as the catalogue gives them, the five without an entry in English; the
// shell's messages where the catalogue has them in Chinese; the main form, the status bar's tip and
// the dialogs without entries (the about box's captions, the wait and progress boxes, the text
// import) read as in English.
TEST(Chinese, TheRegistryAndTheMessagesOfTheCatalogueReadInChinese)
{
    Tarvena w;
    auto d = std::make_unique<CollectingDialogs>();
    CollectingDialogs *dialogs = d.get();
    w.setDialogs(std::move(d));
    QMap<QString, QString> actions, menus;
    for (auto it = w.actionContainer.begin(); it != w.actionContainer.end(); ++it)
        actions.insert(it.key(), it.value()->text());
    for (auto it = w.menuContainer.begin(); it != w.menuContainer.end(); ++it)
        menus.insert(it.key(), it.value()->title());
    QTemporaryDir dir;
    const auto others = [&] {
        QStringList texts{w.statusbar->pbt_update->toolTip()};
        AboutWidget about(QStringLiteral("3.1.0"), nullptr);
        collect(&about, texts);
        WaitDialog wait(QStringLiteral("Wait"));
        collect(&wait, texts);
        Dialogprogress progress(nullptr);
        collect(&progress, texts);
        tvn::iodispatch::ImportWizard wizard(nullptr, dir.filePath("none.txt"));
        collect(&wizard, texts);
        return texts;
    };
    QStringList english = others();
    ASSERT_EQ(english.value(1), "About Tarvena");

    w._toChinese();
    ASSERT_EQ(w.lang, "zh-CN");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QSet<QString> untranslated = {"Windowstyle", "default", "frameless", "Restart IpythonKernel", "Merge Data"};
    QSet<QString> translated;
    const auto check = [&](const QString &name, const QString &before, const QString &shown) {
        if (untranslated.contains(before)) {
            EXPECT_EQ(shown, before) << name.toStdString();
            return;
        }
        EXPECT_NE(shown, before) << name.toStdString();
        EXPECT_EQ(shown, QCoreApplication::translate("Shellframe", before.toUtf8().constData())) << name.toStdString();
        translated.insert(before);
    };
    for (auto it = actions.begin(); it != actions.end(); ++it) {
        TVNAction *action = w.actionContainer.value(it.key());
        check(it.key(), it.value(), action->text());
        if (action->isEnabled()) {
            EXPECT_EQ(action->toolTip(), action->text()) << it.key().toStdString();
        }
    }
    for (auto it = menus.begin(); it != menus.end(); ++it)
        check(it.key(), it.value(), w.menuContainer.value(it.key())->title());
    EXPECT_EQ(translated.size(), 110);
    const std::pair<const char *, const char *> pairs[] = {
        {"actionopenpj", "打开项目"}, {"menulinefig", "曲线图"},      {"actionCurvechart", "曲线图"},
        {"menulpiefig", "饼形图"},    {"actionWedgechart", "饼形图"}, {"menuHelp", "帮助"},
    };
    for (const auto &[name, chinese] : pairs) {
        const QString shown = w.actionContainer.contains(name) ? w.actionContainer.value(name)->text()
                                                               : w.menuContainer.value(name)->title();
        EXPECT_EQ(shown, QString::fromUtf8(chinese)) << name;
    }

    // the main form's own texts stay as the form gives them
    EXPECT_EQ(w.dockWidget_2->windowTitle(), "Project Manager");
    EXPECT_EQ(w.pbt_ipythonopen->text(), "Open");
    EXPECT_EQ(w.tabTree->tabText(0), "Project Explorer");
    // a merge with nothing checked says so in the catalogue's Chinese
    w.actionContainer["actionMergeresult"]->trigger();
    EXPECT_EQ(dialogs->texts, (QStringList{QString::fromUtf8("提示"), QString::fromUtf8("请勾选需要合并的表格！")}));
    // the about box's title is its one text with an entry; its captions are format texts
    english[1] = QString::fromUtf8("关于 Tarvena");
    EXPECT_EQ(others(), english);
    AboutWidget about(QStringLiteral("3.1.0"), nullptr);
    EXPECT_EQ(about.label_2->text(), "Version: 3.1.0");
    EXPECT_TRUE(about.label_4->text().startsWith("Python: ")) << about.label_4->text().toStdString();
    w._toEnglish();
    for (auto it = actions.begin(); it != actions.end(); ++it)
        EXPECT_EQ(w.actionContainer.value(it.key())->text(), it.value()) << it.key().toStdString();
}

// A raw file the loader cannot take is told under Chinese: its fixed message in Chinese, a reader's
// failure (which has no entry) in English. The tip of the update button has no entry either.
TEST(Chinese, ARawFileThatCannotBeLoadedIsToldInChinese)
{
    QTemporaryDir dir;
    QFile unknown(dir.filePath("trace.XDAT"));
    ASSERT_TRUE(unknown.open(QIODevice::WriteOnly));
    unknown.close();
    QFile cut(dir.filePath("trace.xdat"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("short");
    cut.close();

    Tarvena w;
    auto d = std::make_unique<CollectingDialogs>();
    CollectingDialogs *dialogs = d.get();
    w.setDialogs(std::move(d));
    w._toChinese();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(w.statusbar->pbt_update->toolTip(), "New Version is available!");

    w.loadfilePath(unknown.fileName());
    ASSERT_EQ(dialogs->texts.size(), 2);
    EXPECT_EQ(dialogs->texts[0], QString::fromUtf8("提示"));
    EXPECT_EQ(dialogs->texts[1], QString::fromUtf8("不支持的数据文件格式"));

    w.loadfilePath(cut.fileName());
    ASSERT_EQ(dialogs->texts.size(), 4);
    EXPECT_TRUE(dialogs->texts[3].startsWith("error:")) << dialogs->texts[3].toStdString();
    EXPECT_TRUE(dialogs->texts[3].contains("trace.xdat")) << dialogs->texts[3].toStdString();

    w._toEnglish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(w.statusbar->pbt_update->toolTip(), "New Version is available!");
    w.loadfilePath(unknown.fileName());
    EXPECT_EQ(dialogs->texts.last(), "Not supportted data file format");
}
