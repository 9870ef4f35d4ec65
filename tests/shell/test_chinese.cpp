// Every text a user reads in the main window and the slice's dialogs has a Chinese form, except
// the few that stay English on purpose.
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

// Texts shown in English on purpose: the window-style menu and its names, the console-restart entry, theme names,
// the memory label's placeholder until its first refresh, the main form's own texts (it has no
// Chinese), the about box's "Version: " caption, names of programs, libraries and file formats,
// and values (versions, the project's file name).
bool untranslated(const QString &text)
{
    static const QStringList english = {"Windowstyle",
                                        "default",
                                        "frameless",
                                        "Restart IpythonKernel",
                                        "Merge Data",
                                        "lightblue",
                                        "dark",
                                        "classic",
                                        "Test",
                                        "Ipython Console",
                                        "Open",
                                        "Restart",
                                        "Close",
                                        "Path:",
                                        "Project Manager",
                                        "Project Explorer",
                                        "Log",
                                        "No Kernel Opened"};
    QString rest = QTextDocumentFragment::fromHtml(text).toPlainText();
    if (english.contains(text) || english.contains(rest))
        return false;
    static const QRegularExpression names(
        "Version: "
        "|Tarvena|IPython|Ipython|Python|Qt|Eigen|FFTW|TVN|CSV|Excel|MatlabFile|Serborn|seaborn|colormesh|Y-offset|X/Y|"
        "\\dD|Folder\\d+|Table\\d+|untitled\\.tvn\\*?|\\(.*\\)|\\[.*\\]|\\S*\\d\\S*");
    rest.remove(names);
    static const QRegularExpression word("[A-Za-z]{3,}");
    return word.match(rest).hasMatch();
}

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

TEST(Chinese, EveryTextOfTheSliceIsTranslated)
{
    Tarvena w;
    auto d = std::make_unique<CollectingDialogs>();
    CollectingDialogs *dialogs = d.get();
    w.setDialogs(std::move(d));
    w._toChinese();
    ASSERT_EQ(w.lang, "zh-CN");
    // widgets that follow the language by themselves hear of it through a posted event
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);

    // the main form's own texts stay as the form gives them
    EXPECT_EQ(w.dockWidget_2->windowTitle(), "Project Manager");
    EXPECT_EQ(w.pbt_ipythonopen->text(), "Open");
    EXPECT_EQ(w.tabTree->tabText(0), "Project Explorer");

    QStringList texts;
    collect(&w, texts);
    for (TVNAction *a : std::as_const(w.actionContainer))
        texts << a->text() << a->toolTip();
    for (TVNMenu *m : std::as_const(w.menuContainer))
        texts << m->title();
    for (QAction *a : w.menuContainer["menuAppearance"]->actions())
        texts << a->text();
    // the kind nodes keep the kinds' names
    for (int i = 0; i < w.treeWidget_PE->topLevelItemCount(); ++i)
        for (int k = 0; k < w.treeWidget_PE->topLevelItem(i)->childCount(); ++k)
            EXPECT_EQ(w.treeWidget_PE->topLevelItem(i)->child(k)->text(0), (QStringList{"Data", "Table", "Figure"})[k]);
    // the item table's column titles stay as the model gives them in either language
    QStringList titles;
    for (const char *kind : {"Data", "Table", "Figure"}) {
        w.projecttree->updateviewfolder(QString("Folder1"), QString(kind));
        for (int c = 1; c < w.projecttree->columnCount(); ++c)
            titles << w.projecttree->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(titles, (QStringList{"Name", "Size", "Sweeps", "Comments", "Name", "Model", "Events", "Comments", "Name",
                                   "figType"}));
    // The notices of the entrances this build does not have, and of an empty merge or export.
    for (const char *action :
         {"actionCurvechart", "action3dLine", "actioncurvefit", "actioncluster", "actionraridovuvuzured",
          "actionViewfittedSignal", "actionNewTable", "actionMergeresult"})
        w.actionContainer[action]->trigger();
    w.freqchartlauncher();  // its action is off: no chart kind draws it
    w.openIPython();
    w.opentestmodel();
    texts << dialogs->texts << w.statusbar->currentMessage() << w.statusbar->pbt_update->toolTip();
    for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
        QMessageBox box;
        texts << box.addButton(button)->text();
    }

    QTemporaryDir dir;
    AboutWidget about(QStringLiteral("3.1.0"), nullptr);
    // its two captions are format texts that stay English
    EXPECT_EQ(about.label_2->text(), "Version: 3.1.0");
    EXPECT_TRUE(about.label_4->text().startsWith("Python: ")) << about.label_4->text().toStdString();
    collect(&about, texts);
    WaitDialog wait(QString::fromUtf8("请稍候"));
    collect(&wait, texts);
    Dialogprogress progress(nullptr);
    collect(&progress, texts);
    tvn::iodispatch::ImportWizard wizard(nullptr, dir.filePath("none.txt"));
    collect(&wizard, texts);

    // the main window's own form (console and project docks) keeps its English texts
    QStringList form;
    for (QWidget *dock : {static_cast<QWidget *>(w.dockWidget), static_cast<QWidget *>(w.dockWidget_2)})
        collect(dock, form);
    QStringList missing;
    for (const QString &text : std::as_const(texts))
        if (untranslated(text) && !form.contains(text) && !missing.contains(text))
            missing << text;
    EXPECT_TRUE(missing.isEmpty()) << "without a translation:\n" << missing.join("\n").toStdString();
    EXPECT_EQ(w.dockWidget->windowTitle(), "Ipython Console");
    EXPECT_EQ(w.dockWidget_2->windowTitle(), "Project Manager");
    w._toEnglish();
}

// A raw file the loader cannot take is told in Chinese: its fixed message, and for a reader's
// failure the prefix before the reader's own words. The tip of the update button follows the
// language both ways.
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
    EXPECT_EQ(w.statusbar->pbt_update->toolTip(), QString::fromUtf8("有新版本可用！"));

    w.loadfilePath(unknown.fileName());
    ASSERT_EQ(dialogs->texts.size(), 2);
    EXPECT_EQ(dialogs->texts[0], QString::fromUtf8("提示"));
    EXPECT_EQ(dialogs->texts[1], QString::fromUtf8("不支持的数据文件格式"));

    w.loadfilePath(cut.fileName());
    ASSERT_EQ(dialogs->texts.size(), 4);
    EXPECT_TRUE(dialogs->texts[3].startsWith(QString::fromUtf8("错误："))) << dialogs->texts[3].toStdString();
    EXPECT_TRUE(dialogs->texts[3].contains("trace.xdat")) << dialogs->texts[3].toStdString();

    w._toEnglish();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    EXPECT_EQ(w.statusbar->pbt_update->toolTip(), "New Version is available!");
    w.loadfilePath(unknown.fileName());
    EXPECT_EQ(dialogs->texts.last(), "Not supportted data file format");
}
