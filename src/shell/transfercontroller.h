#pragma once
// Files into and out of the project: the import dispatcher by extension, recordings and tables,
// exports of folders and checked items, merges of checked items.
#include <functional>
#include <optional>

#include <QString>
#include <QStringList>

#include "iodispatch/loaddispatch.h"
#include "shell/shellservices.h"

namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

class FigureController;
class ItemWindowController;
class ProjectController;

// File import: the wizard that reads text tables, and where each kind of file goes.
struct ImportArea {
    iodispatch::WizardFactory wizard = iodispatch::defaultWizard();

    enum class Route { Recording, Project, RecordingFolder, Figures, FigureFolder, Table };
    // By the file's extension; every file no other route takes is read as a table.
    static Route route(const QString &path);
};

// Exports of checked items and folders.
struct ExportArea {
    // The file format of a table export action: ".csv", ".mat", ".tvntb", else ".xlsx".
    static QString tableFormat(const QString &actionName);
};

// The main window's imports and exports; the window's slots of these names forward here.
class TransferController {
public:
    // The item windows and the figures are made after the transfers, which they tell refusals
    // through: they are attached once made (attach), before any action runs.
    TransferController(const ShellServices &shell, project::Projecttree &tree, ProjectController &projects)
        : m_shell(shell), m_tree(tree), m_projects(projects)
    {
    }
    void attach(ItemWindowController &items, FigureController &figures)
    {
        m_items = &items;
        m_figures = &figures;
    }

    ImportArea imports;
    ExportArea exports;

    // Tells the user that the file at `path` was not read (or read in part), with `lines` saying
    // what was left out and why.
    void tellRefused(const QString &path, const QStringList &lines, bool partly);
    // Tells the user what an import changed on the way in (`lines`, one change each).
    void tellChanged(const QString &path, const QStringList &lines);
    void allfileEntrance();
    void dragloadfilewntrance(const QStringList &filename);
    void loadfile();
    void loadfilePath(const QString &filename);
    void fileloadCallback(const iodispatch::LoadResult &result, TreeSelection record);
    void importResult();
    void importResultPaths(const QStringList &paths);

    // `actionName` is the export action that was chosen (it names the format).
    void exportResult(const QString &actionName);
    void exportFigure();
    void exporttablefolder();
    void exportFigureFolder();
    void exportDatafolder();
    void mergeresult();
    void mergedata();

private:
    // Writes the checked items; a failure is shown and gives nullopt, else the number written.
    std::optional<int> runCheckedExport(const std::function<int()> &write);
    void exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                          const std::function<void(const QString &, const QString &)> &write);
    // Reads a folder file of the project's own kinds; a file that cannot be read, or items that
    // were skipped, are told.
    void readFolderFile(const QString &path, const std::function<QStringList(const QString &)> &read);

    ShellServices m_shell;
    project::Projecttree &m_tree;
    ProjectController &m_projects;
    ItemWindowController *m_items = nullptr;
    FigureController *m_figures = nullptr;
};

}  // namespace tvn::shell
