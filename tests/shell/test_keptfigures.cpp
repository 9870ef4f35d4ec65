// What an open keeps of a figure as stored stays kept through every save, whether the figure's
// folder was shown (and its figure built) or not.
#include <gtest/gtest.h>

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTemporaryDir>

#include "chart/chartcore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "h5/storedgroup.h"
#include "projectfiles.h"
#include "workbenchfixture.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::testing;

namespace {

// A figure file whose element `path` can no longer be copied by the store library while the file
// still opens (one flipped bit of its header, as such files were found), and the flipped offset.
std::pair<QByteArray, qint64> uncopyableElement(const QString &figures, const QString &axes, const QString &element,
                                                const QString &scratch)
{
    const QByteArray whole = bytesOf(figures);
    const QString tried = QDir(scratch).filePath("try.h5");
    for (const auto &[at, size] : objectRanges(figures, axes + "/" + element))
        for (qint64 i = at; i < at + size; ++i)
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray b = whole;
                b[i] = char(b[i] ^ char(1 << bit));
                writeBytes(tried, b);
                try {
                    const h5::File f = h5::File::openRead(tried);
                    const h5::Group ax = groupAt(f.root(), axes);
                    if (!ax.isGroup(element))
                        continue;
                    // as the figure's reading meets it: the group opened (or not), then copied
                    try {
                        ax.openGroup(element);
                    } catch (const std::exception &) {
                    }
                    try {
                        h5::StoredGroup copy(ax, element);
                    } catch (const std::exception &) {
                        return {b, i};
                    }
                } catch (const std::exception &) {
                }
            }
    return {};
}

// The element list of axes `axes` of figure `fig` in Folder1's figure file of `project`, and
// whether the file holds `bytes`.
struct SavedFigure {
    QStringList elements;
    bool holdsBytes = false;
};
SavedFigure savedFigure(const QString &project, const QString &axes, const QByteArray &bytes, const QString &scratch)
{
    SavedFigure out;
    const QByteArray figures = bytesOf(folderFigures(project, "Folder1", scratch));
    out.holdsBytes = figures.contains(bytes);
    const QString file = QDir(scratch).filePath("saved.tvnfigz");
    writeBytes(file, figures);
    const h5::File f = h5::File::openRead(file);
    for (const QVariant &e : h5::toVariant(h5::readAttribute(groupAt(f.root(), axes).id(), "artistlist")).toList())
        out.elements << e.toString();
    return out;
}

}  // namespace

// A figure element of a kind this build has not, whose group the store library cannot copy: the
// open keeps it as stored with its figure, and a save in place writes it back in the figure's
// stored bytes, with nothing asked, before and after its folder is shown. Once the figure is
// edited it cannot go back as stored: the save names the element before anything is written over
// the file, No leaves the file as it was, Yes saves the figure without it.
TEST(KeptFigures, AnElementWhoseGroupCannotBeCopiedIsNeverDroppedUnasked)
{
    QTemporaryDir dir;
    const QString fixture = QStringLiteral(TVN_TEST_DATA_DIR "/figure_unreadable_elements.tvn");
    const QString figures = dir.filePath("figures.tvnfigz");
    writeBytes(figures, bytesOf(folderFigures(fixture, "Folder1", dir.path())));
    const auto [damaged, flipped] = uncopyableElement(figures, "parts/ax0", "line1", dir.path());
    ASSERT_FALSE(damaged.isEmpty()) << "no such bit in the header of line1";
    const QByteArray header = damaged.mid(flipped - 16, 32);
    const QString project = dir.filePath("damaged.tvn");
    withFigureFile(fixture, damaged, project, dir.path());
    const QStringList all{"line0", "line1", "line2", "line3", "line4"};

    WiredWindow w;
    ScriptedDialogs *dialogs = w.dialogs;
    w.loadproject(QVariant(project));
    ASSERT_EQ(w.statusbar->currentMessage(), "Project Load success!") << dialogs->texts.join("\n").toStdString();
    dialogs->savePath = project;
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "its folder shown" : "its folder not shown");
        if (shown) {
            dialogs->texts.clear();
            w.projects().selectTreeNode(QStringLiteral("Folder1"), QStringLiteral("Figure"));
            // told as kept, where its window is made
            ASSERT_EQ(dialogs->texts.size(), 1);
            EXPECT_TRUE(dialogs->texts[0].contains("element 'line1' is kept as stored"))
                << dialogs->texts[0].toStdString();
            EXPECT_FALSE(dialogs->texts[0].contains("is left out")) << dialogs->texts[0].toStdString();
        }
        w.project.unsaved = true;
        w.actionContainer["actionSave"]->trigger();
        EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
        EXPECT_TRUE(dialogs->questions.isEmpty()) << dialogs->questions.join("\n").toStdString();
        const SavedFigure saved = savedFigure(project, "parts/ax0", header, dir.path());
        EXPECT_EQ(saved.elements, all);
        EXPECT_TRUE(saved.holdsBytes) << "line1 was not written back as stored";
    }

    // an edit of the figure: it is written anew, and line1 can only be left out, once asked
    chart::Fig2DCore *chart = nullptr;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (sub->windowTitle() == "parts")
            chart = dynamic_cast<chart::Fig2DCore *>(sub->widget());
    ASSERT_TRUE(chart);
    // as the line editor applies a width
    ASSERT_TRUE(chart->document().setRecord(chartdoc::RecordTarget::ofElement("ax0", "line0"), Dict{{"linewidth", 3.5}},
                                            "line width"));
    // the folder's figure export, written as the save writes the part, says so too
    dialogs->texts.clear();
    const QString exported = dir.filePath("exported.tvnfigz");
    {
        // an earlier export of that name, which a refused export leaves as it was
        QFile earlier(exported);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly) && earlier.write("an earlier export") == 17);
    }
    dialogs->savePath = exported;
    w.actionContainer["actionExportFigureFolder"]->trigger();
    ASSERT_EQ(dialogs->texts.size(), 1);
    EXPECT_TRUE(dialogs->texts[0].contains("element 'line1' is left out")) << dialogs->texts[0].toStdString();
    EXPECT_FALSE(dialogs->texts[0].contains(".exported.tvnfigz")) << dialogs->texts[0].toStdString();
    EXPECT_EQ(bytesOf(exported), QByteArray("an earlier export"));
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{".exported*"}, QDir::Files | QDir::Hidden), QStringList{});
    dialogs->savePath = project;
    const QByteArray before = bytesOf(project);
    dialogs->answer = QMessageBox::No;
    w.actionContainer["actionSave"]->trigger();
    ASSERT_EQ(dialogs->questions.size(), 1);
    EXPECT_TRUE(dialogs->questions[0].contains("figure parts") && dialogs->questions[0].contains("'line1'"))
        << dialogs->questions[0].toStdString();
    EXPECT_EQ(bytesOf(project), before);
    dialogs->answer = QMessageBox::Yes;
    w.actionContainer["actionSave"]->trigger();
    EXPECT_EQ(w.statusbar->currentMessage(), "Project saving finished");
    EXPECT_EQ(savedFigure(project, "parts/ax0", header, dir.path()).elements,
              (QStringList{"line0", "line2", "line3", "line4"}));

    // shown at the open: the open keeps it too, says so, and loses nothing
    const QString alone = dir.filePath("alone.tvn");
    withFigureFile(fixture, damaged, alone, dir.path(), "Figure.tvnfigz", true);
    WiredWindow again;
    ScriptedDialogs *told = again.dialogs;
    again.loadproject(QVariant(alone));
    EXPECT_EQ(again.statusbar->currentMessage(), "Project Load success!");
    ASSERT_EQ(told->texts.size(), 1);
    EXPECT_TRUE(told->texts[0].contains("element 'line1' is kept as stored")) << told->texts[0].toStdString();
    EXPECT_FALSE(told->texts[0].contains("is left out")) << told->texts[0].toStdString();
    told->savePath = alone;
    again.project.unsaved = true;
    again.actionContainer["actionSave"]->trigger();
    EXPECT_EQ(again.statusbar->currentMessage(), "Project saving finished");
    EXPECT_TRUE(told->questions.isEmpty()) << told->questions.join("\n").toStdString();
    const SavedFigure saved = savedFigure(alone, "parts/ax0", header, dir.path());
    EXPECT_EQ(saved.elements, all);
    EXPECT_TRUE(saved.holdsBytes) << "line1 was not written back as stored";
}
