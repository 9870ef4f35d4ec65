// A figure whose stored axes can be neither read nor copied goes back with its folder as the
// folder's stored figure file while nothing of the folder's figures changed; once they change, the
// save names it and asks first, as the open said it would.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>

#include "chart/chartcore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "projectfiles.h"
#include "workbenchfixture.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::testing;

namespace {

// Folder1 holds "panels", two stacked axes whose second one's header is damaged (the file's root
// links that header a second time), and "line"; Folder2, read last, a sheet.
const QString kFixture = QStringLiteral(TVN_TEST_DATA_DIR "/figure_unreadable_axes.tvn");

// The fixture as a project of its own in `dir`: whole, or with Folder1 alone, shown at the open.
QString projectIn(const QTemporaryDir &dir, bool alone)
{
    const QString project = dir.filePath(alone ? "alone.tvn" : "whole.tvn");
    withFigureFile(kFixture, bytesOf(folderFigures(kFixture, "Folder1", dir.filePath("stored"))), project, dir.path(),
                   "Figure.tvnfigz", alone);
    return project;
}

QStringList figureList(const QString &project, const QString &scratch)
{
    const h5::File f = h5::File::openRead(folderFigures(project, "Folder1", scratch));
    QStringList names;
    for (const QVariant &v : h5::toVariant(h5::readAttribute(f.root().id(), "figurelist")).toList())
        names << v.toString();
    return names;
}

// The notice's words for "panels": kept only while its folder's figures are unchanged, never the
// plain promise of the figures a save always writes back.
void expectToldKeptWhileUnchanged(const QStringList &texts)
{
    ASSERT_EQ(texts.size(), 1) << texts.join("\n").toStdString();
    const QString &text = texts[0];
    EXPECT_TRUE(text.contains("figure 'panels' cannot be drawn: axes 'ax1' is listed but not stored"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("while nothing of its folder's figures changes")) << text.toStdString();
    EXPECT_FALSE(text.contains("each keeps what was stored and is saved with the project")) << text.toStdString();
}

}  // namespace

// Opened with the folder not shown and then shown, or shown at the open: every save in place
// writes Folder1's figure file back byte for byte as it came, asking nothing.
TEST(KeptAxes, AnUnchangedFolderGoesBackAsStoredUnasked)
{
    QTemporaryDir dir;
    const QByteArray stored = bytesOf(folderFigures(kFixture, "Folder1", dir.filePath("fixture")));
    for (const bool alone : {false, true}) {
        SCOPED_TRACE(alone ? "shown at the open" : "shown after the open");
        const QString project = projectIn(dir, alone);
        WiredWindow w;
        ScriptedDialogs *dialogs = w.dialogs;
        w.loadproject(QVariant(project));
        EXPECT_EQ(w.statusbar->currentMessage(), "Project Load success!");
        dialogs->savePath = project;
        const auto save = [&](const char *when) {
            SCOPED_TRACE(when);
            dialogs->questions.clear();
            w.project.unsaved = true;
            w.actionContainer["actionSave"]->trigger();
            EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
            EXPECT_TRUE(dialogs->questions.isEmpty()) << dialogs->questions.join("\n").toStdString();
            EXPECT_EQ(bytesOf(folderFigures(project, "Folder1", dir.filePath("saved"))), stored);
        };
        if (alone) {
            expectToldKeptWhileUnchanged(dialogs->texts);
        } else {
            EXPECT_TRUE(dialogs->texts.isEmpty()) << dialogs->texts.join("\n").toStdString();
            save("not shown yet");
            dialogs->texts.clear();
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
            expectToldKeptWhileUnchanged(dialogs->texts);
        }
        save("shown");
        save("shown, saved again");
    }
}

// A change to the folder's figures (the other figure edited in its window, or deleted while the
// folder is not shown) ends what the stored file can hold: the save names "panels" before anything
// is written, No leaves the file as it was, Yes saves the folder without it.
TEST(KeptAxes, AChangedFolderNamesTheFigureBeforeTheSave)
{
    QTemporaryDir dir;
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "line edited" : "line deleted");
        const QString project = projectIn(dir, shown);
        WiredWindow w;
        ScriptedDialogs *dialogs = w.dialogs;
        w.loadproject(QVariant(project));
        if (shown) {
            expectToldKeptWhileUnchanged(dialogs->texts);
            chart::Fig2DCore *line = nullptr;
            for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
                if (sub->windowTitle() == "line")
                    line = dynamic_cast<chart::Fig2DCore *>(sub->widget());
            ASSERT_TRUE(line);
            // as the line editor applies a width
            ASSERT_TRUE(line->document().setRecord(chartdoc::RecordTarget::ofElement("ax0", "line0"),
                                                   Dict{{"linewidth", 3.5}}, "line width"));
        } else {
            w.projecttree->dropitemwithname("Folder1", "Figure", "line");
        }
        dialogs->savePath = project;
        const QByteArray before = bytesOf(project);
        dialogs->answer = QMessageBox::No;
        w.project.unsaved = true;
        w.actionContainer["actionSave"]->trigger();
        ASSERT_EQ(dialogs->questions.size(), 1);
        EXPECT_TRUE(dialogs->questions[0].contains("folder Folder1, figure panels: "))
            << dialogs->questions[0].toStdString();
        EXPECT_EQ(bytesOf(project), before);
        dialogs->answer = QMessageBox::Yes;
        w.actionContainer["actionSave"]->trigger();
        EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
        EXPECT_EQ(figureList(project, dir.filePath("saved")), shown ? QStringList{"line"} : QStringList{});
    }
}
