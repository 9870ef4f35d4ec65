// Every text a user reads in the main window and the slice's dialogs has a Chinese form, except
// the few that stay English on purpose.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDockWidget>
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

// Texts shown in English on purpose: the window-style names and the console-restart entry, theme names,
// the memory label's placeholder until its first refresh, names of programs, libraries and file
// formats, and values (versions, the project's file name).
bool untranslated(const QString &text)
{
    static const QStringList english = {
        "default", "frameless", "Restart IpythonKernel", "Merge Data", "lightblue", "dark", "classic", "Test"};
    if (english.contains(text))
        return false;
    QString rest = QTextDocumentFragment::fromHtml(text).toPlainText();
    static const QRegularExpression names(
        "Tarvena|IPython|Ipython|Python|Qt|Eigen|FFTW|TVN|CSV|Excel|MatlabFile|Serborn|seaborn|colormesh|Y-offset|X/Y|"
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

    QStringList texts;
    collect(&w, texts);
    for (TVNAction *a : std::as_const(w.actionContainer))
        texts << a->text() << a->toolTip();
    for (TVNMenu *m : std::as_const(w.menuContainer))
        texts << m->title();
    for (QAction *a : w.menuContainer["menuAppearance"]->actions())
        texts << a->text();
    for (int i = 0; i < w.treeWidget_PE->topLevelItemCount(); ++i)
        for (int k = 0; k < w.treeWidget_PE->topLevelItem(i)->childCount(); ++k)
            texts << w.treeWidget_PE->topLevelItem(i)->child(k)->text(0);
    for (const char *kind : {"Data", "Table", "Figure"}) {
        w.projecttree->updateviewfolder(QString("Folder1"), QString(kind));
        for (int c = 1; c < w.projecttree->columnCount(); ++c)
            texts << w.projecttree->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // The notices of the entrances this build does not have, and of an empty merge or export.
    for (const char *action :
         {"actionCurvechart", "action3dLine", "actioncurvefit", "actioncluster", "actionraridovuvuzured",
          "actionViewfittedSignal", "actionNewTable", "actionMergeresult"})
        w.actionContainer[action]->trigger();
    w.freqchartlauncher();  // its action is off: no chart kind draws it
    w.openIPython();
    w.opentestmodel();
    texts << dialogs->texts << w.statusbar->currentMessage();
    for (auto button : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel}) {
        QMessageBox box;
        texts << box.addButton(button)->text();
    }

    QTemporaryDir dir;
    AboutWidget about(QStringLiteral("3.1.0"), nullptr);
    collect(&about, texts);
    WaitDialog wait(QString::fromUtf8("请稍候"));
    collect(&wait, texts);
    Dialogprogress progress(nullptr);
    collect(&progress, texts);
    tvn::iodispatch::ImportWizard wizard(nullptr, dir.filePath("none.txt"));
    collect(&wizard, texts);

    QStringList missing;
    for (const QString &text : std::as_const(texts))
        if (untranslated(text) && !missing.contains(text))
            missing << text;
    EXPECT_TRUE(missing.isEmpty()) << "without a translation:\n" << missing.join("\n").toStdString();
    w._toEnglish();
}
