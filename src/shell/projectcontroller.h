#pragma once
// The open project: its file and title, its folders, which sub-windows the tree's node shows,
// removing items, opening and saving.
#include <memory>
#include <optional>
#include <tuple>

#include <QString>
#include <QStringList>

#include "base/loadproblem.h"
#include "project/scratchdir.h"
#include "shell/shellframe.h"

class QLockFile;
class QMdiSubWindow;
namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

class FigureController;
class ItemWindowController;
struct LockHolder;

// What the project controller is lent of the window beyond the services: the tree it keeps in
// step with the folders, and the window's title.
struct ProjectView {
    QTreeWidget &tree;
    QHash<QString, TreeFolderNode> &folders;  // the tree's folder nodes, as last built
    std::function<QString()> ownTitle;        // the title without a maximised sub-window's
    std::function<void(const QString &)> setTitle;
    std::function<void()> closeAllWindows;  // every sub-window, charts without asking
};

// The open project's identity: where its file is and whether it changed since it was saved.
struct ProjectArea {
    QString defaultsPath;  // the folder of the project file, else the documents folder
    bool isnamed = false;  // the project has a file
    QString projectname = QStringLiteral("untitled.tvn");
    bool unsaved = true;
    // What the last load had to leave out; a partial load is not counted as saved.
    QStringList loadFailures;
    // What the last load could not read but keeps as stored, or read in spite of a damaged list or
    // record: a save writes it back, so nothing of it is lost.
    QStringList loadKept;

    // What the project's file was on disk when this window last opened or saved it: a save checks
    // that no other writer replaced it since.
    struct FileStamp {
        qint64 size = -1, modified = 0;  // modification time in nanoseconds
        quint64 inode = 0;
        bool operator==(const FileStamp &) const = default;
    };
    std::optional<FileStamp> stamp;
    // Files this window failed to open, by absolute path: why, and what they hold as far as
    // they could be read. Saving over one asks first.
    struct Refusal {
        QString reason, holds;
    };
    QHash<QString, Refusal> refused;
    // The file as it is now; nullopt when there is none.
    static std::optional<FileStamp> stampOf(const QString &path);
    // Whether the file at `path` is this project's file and was changed by someone else.
    bool changedElsewhere(const QString &path) const;
    // Whether the project was read in part from `path`, so that saving over it drops the rest.
    bool partlyReadFrom(const QString &path) const;

    // An untitled project whose file dialogs start in `folder`.
    void reset(const QString &folder);
    // The project's file is now `path`, and it is saved (its stamp taken).
    void savedAs(const QString &path);
    // "Tarvena    <folder>/<name>" with a file, "Tarvena    <name>*" without.
    QString title() const;

    // A project file read up to its folders, before the open project is touched: its version and
    // each folder archive taken out into `temp` and checked. Throws when the file cannot be read
    // that far.
    struct StagedFolder {
        QString foldername, archive;
    };
    struct Staged {
        QString version;
        QList<StagedFolder> folders;
        QStringList failures;  // the members left out, each with its reason
    };
    static Staged stage(const QString &path, const tvn::project::ScratchDir &temp);
};

// Lines of what a load could not read, for a message box: the first twenty, and how many more.
QString failureLines(const QStringList &failures);

// The main window's project: the model's folders and items as the tree and table show them, and
// the project file. The window's slots of these names forward here.
class ProjectController {
public:
    // The item windows and the figures are made after the project, whose items they show: they
    // are attached once made (attach), before any action runs.
    ProjectController(const ShellServices &shell, project::Projecttree &tree, ProjectView view)
        : m_shell(shell), m_tree(tree), m_view(std::move(view))
    {
    }
    void attach(ItemWindowController &items, FigureController &figures)
    {
        m_items = &items;
        m_figures = &figures;
    }

    ProjectArea project;

    void updatewindowTitle();
    void updatesavestatus(bool unsaved);
    void projectupdate();
    // New Project, and with `deleteAll` DeleteAllFolder, which first asks whether every folder
    // goes, and the project is reset. Where the user answered for the project (Save or Discard,
    // or Yes to losing every folder) its charts close unasked; otherwise each asks its own.
    void projectclear(bool deleteAll = false);
    QString addloadfolder(const QString &foldername, bool replaceEmpty);
    QString addnewFolder();
    void deleteFolder();
    void updateItemsView();
    void updateshowedwidgets(const TreeSelection &newnode);
    static std::tuple<QString, QString, QString> widgetinfo(QMdiSubWindow *window);
    void deletedata();
    void deletecheckeddata();
    void deletealldata();
    void dropfitdata();
    void tellUnshown();

    void initLoadproject();
    // `before`: the bytes of the folders read before this one, from which its progress counts on.
    void readprojectOneFolder(const QString &folderArchive, qint64 before);
    // The line of the open's notice that tells what the reading of folder `folder` kept or could
    // not read of a part (readFolderArchive).
    QString folderLine(const QString &folder, const LoadProblem &p) const;
    void loadproject(const QVariant &fnload);
    // `saveAs` asks for a file also when the project has one.
    void saveproject(bool saveAs);

    // Makes the folder's node (or its `kind` node) current in the tree, when the tree has it.
    void selectTreeNode(const QString &folder, const QString &kind = QString());
    // Whether the tree shows a node of the folder (it is built anew when the folders change).
    bool treeShows(const QString &folder) const;
    // Expands the kind node of a folder and makes it the current node, when the tree shows it.
    void openKindNode(const QString &folder, const QString &kind);
    // An untitled project without items: closing it loses nothing, so nothing is asked.
    bool untouched() const;
    // Before a step that drops unsaved changes: asks Save, Discard or Cancel (`title`; `text` with
    // %1 for the project's name) and saves on Save. True when the step may go on: Discard, or a
    // Save that saved; nothing is asked where nothing would be lost.
    bool settleUnsaved(const QString &title, const QString &text);

private:
    // The project emptied to one folder "Folder1", untitled; the windows of its items close.
    void resetProject();
    // Every open chart asks its own question; a chart the user keeps stays open, out of the project.
    void askCharts();
    // The project's open charts close without their question when the project goes.
    void letChartsGo();
    // After a removal from the item table: a figure's rows are built anew.
    void rowsAfterFigureRemoval(const QString &kind);
    // Yes to a question that names what a deletion takes (`lines`, the first of them shown).
    bool confirmDeletion(const QString &text, const QStringList &lines);
    // "folder/kind/name" of each item of the folder, kept ones too; the folder's name alone when
    // it holds none.
    QStringList folderContents(const QString &folder) const;
    // The lock that makes saves of `path` by several windows take turns, waited for while another
    // holds it; null when none can be made there (the save then says why it cannot write) and
    // when the user stops waiting (`stopped`).
    std::unique_ptr<QLockFile> waitForTurn(const QString &path, bool &stopped);
    // Who holds a lock, for the waiting box and the log.
    QString lockHolderText(const LockHolder &holder) const;
    // What the file at `path` holds as far as it can be read: its size and its members.
    QString holdings(const QString &path) const;
    // Where the save dialog starts: the project's file, or a new name beside a file read in part.
    QString proposedPath() const;

    ShellServices m_shell;
    project::Projecttree &m_tree;
    ProjectView m_view;
    ItemWindowController *m_items = nullptr;
    FigureController *m_figures = nullptr;
};

}  // namespace tvn::shell
