// Exports of folders and checked items, and merges of checked items.
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "shell/workbench.h"

// Each operation asks the user for what it needs, lets projecttree do the work and reports the
// outcome in a dialog. The three folder exports differ only in the texts and the writer they pass
// to exportFolderFile. Exports of checked items run through runCheckedExport, which separates a
// failure already told from a count of zero. What the model throws as a std::exception ends in a
// warning box here and does not leave the action.
Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;
using namespace tvn::shell;

// A name that matches none of the three, the empty one included, falls through to ".xlsx", so a
// caller without a triggering action still gets a format.
QString ExportArea::tableFormat(const QString &actionName)
{
    if (actionName == QLatin1String("actionToCSV"))
        return QStringLiteral(".csv");
    if (actionName == QLatin1String("actionToMatlabfile"))
        return QStringLiteral(".mat");
    if (actionName == QLatin1String("actionToTvnTable"))
        return QStringLiteral(".tvntb");
    return QStringLiteral(".xlsx");
}

// An empty result means the writer threw and the user has been warned, so callers just return.
// Zero is a normal result: nothing was written because nothing was checked.
std::optional<int> Tarvena::runCheckedExport(const std::function<int()> &write)
{
    try {
        return write();
    } catch (const std::exception &e) {
        dialogs().warning(this, translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
        return std::nullopt;
    }
}

// The texts stay untranslated literals until they are shown, as translate looks them up by their
// source text. `write` receives the chosen file first and the root folder second, and must throw
// to report a failure; returning normally brings up the `done` notice.
void Tarvena::exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                               const std::function<void(const QString &, const QString &)> &write)
{
    const QString root = projecttree->currentRoot().value_or(QString());
    const QString kind = projecttree->currentChild().value_or(QString());
    if (root.isEmpty())
        return;
    // Root "Run1" with kind "Data" and suffix ".tvndat" proposes "Run1_Data.tvndat" in the
    // defaults folder. The three values go into one arg call, so a "%2" inside a folder's name is
    // not taken for a placeholder.
    const QString proposed =
        QDir(project.defaultsPath).filePath(QStringLiteral("%1_%2%3").arg(root, kind, QLatin1String(suffix)));
    const QString file = dialogs().saveFileName(this, translate("Tarvena", caption), proposed, QLatin1String(filter));
    if (file.isEmpty())
        return;
    try {
        write(file, root);
    } catch (const std::exception &e) {
        dialogs().warning(this, translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
        return;
    }
    dialogs().information(this, translate("Tarvena", "Notice"), translate("Tarvena", done), QMessageBox::Ok);
}

void Tarvena::exportDatafolder()
{
    exportFolderFile("Save Data", ".tvndat", "Tarvena Data File (*.tvndat)", "Data export succeed!",
                     [this](const QString &file, const QString &root) { projecttree->savedatafolder(file, root); });
}

void Tarvena::exporttablefolder()
{
    exportFolderFile("Save Table Folder", ".tvntbz", "Tarvena Tabel Folder File (*.tvntbz)",
                     "Data folder export succeed!",
                     [this](const QString &file, const QString &root) { projecttree->saveonetablefolder(file, root); });
}

void Tarvena::exportFigureFolder()
{
    exportFolderFile("Save Figure Folder", ".tvnfigz", "Tarvena Figure Folder File (*.tvnfigz)", "Data export succeed!",
                     [this](const QString &file, const QString &root) {
                         // The figure writer returns its failures instead of throwing. Joining
                         // them into an Error sends them to the catch in exportFolderFile, one per
                         // line, and keeps the success notice from appearing.
                         const QStringList failures = projecttree->saveonefigfolderv2(file, root);
                         if (!failures.isEmpty())
                             throw Error(failures.join(QLatin1Char('\n')));
                     });
}

void Tarvena::exportResult()
{
    const QString folder = dialogs().existingDirectory(nullptr, QString(), QString());
    // The format comes from the object name of the action whose signal runs this slot. In a direct
    // call sender() is null and the format is ".xlsx".
    const QString suffix = ExportArea::tableFormat(sender() ? sender()->objectName() : QString());
    if (folder.isEmpty())
        return;
    const std::optional<int> count = runCheckedExport([&] { return projecttree->exportcheckedTable(suffix, folder); });
    if (!count)
        return;
    if (*count > 0) {
        dialogs().information(this, translate("Tarvena", "Notice"), translate("Tarvena", "Result Export Success!"),
                              QMessageBox::Ok);
        qCInfo(lcWorkbench) << "Export Result!";
        statusbar->showMessage(translate("Tarvena", "Result Export Success!"));
    } else {
        dialogs().information(this, translate("Tarvena", "Notice"),
                              translate("Tarvena", "Please set checked the result needed export!"), QMessageBox::Ok);
    }
}

void Tarvena::exportFigure()
{
    if (!exports.figureExport) {
        notAvailable(translate("Tarvena", "The figure export dialog"));
        return;
    }
    const std::optional<Dict> record = exports.figureExport(project.defaultsPath);
    if (!record)
        return;
    const QString path = record->value(QStringLiteral("path")).toString();
    // A path that names an existing file is refused just like a missing one, because the export
    // needs a folder.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        dialogs().information(this, translate("Tarvena", "Alert"), translate("Tarvena", "Path not exist"),
                              QMessageBox::Ok);
        return;
    }
    // The whole record is passed on, not just the path checked above, so the dialog's other
    // choices reach the writer.
    const std::optional<int> count = runCheckedExport([&] { return projecttree->exportcheckedfig(*record); });
    if (!count)
        return;
    if (*count > 0) {
        dialogs().information(this, translate("Tarvena", "Notice"), translate("Tarvena", "Result Export Success!"),
                              QMessageBox::Ok);
        statusbar->showMessage(translate("Tarvena", "Figure Export Success!"));
        qCInfo(lcWorkbench).noquote() << QStringLiteral("Export Figure to %1").arg(path);
    } else {
        dialogs().information(this, translate("Tarvena", "Notice"),
                              translate("Tarvena", "Please set checked the figure needed export!"), QMessageBox::Ok);
    }
}

void Tarvena::mergeresult()
{
    if (projecttree->checkitemindexs().isEmpty()) {
        dialogs().information(this, translate("Tarvena", "Notice"),
                              translate("Tarvena", "Please set checked the Table needed merge!"), QMessageBox::Ok);
        return;
    }
    try {
        // The check stands inside the try because it may throw as well as refuse. A refusal
        // carries its reason in mergeRefusal(), and `fits` from the check is what the merge is
        // then given.
        const auto [mergeable, fits] = projecttree->checkmergestatus();
        if (!mergeable) {
            dialogs().information(this, translate("Tarvena", "Notice"),
                                  translate("Tarvena", "Cannot merge the selected files!") + QStringLiteral("\n") +
                                      projecttree->mergeRefusal(),
                                  QMessageBox::Ok);
            return;
        }
        projecttree->mergeresult(fits);
    } catch (const std::exception &e) {
        // A checked table without what a merge needs: say so instead of doing nothing.
        dialogs().warning(this, translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
    }
}

void Tarvena::mergedata()
{
    // With nothing checked this returns silently, whereas mergeresult tells the user to check a
    // table.
    if (projecttree->checkitemindexs().isEmpty())
        return;
    try {
        projecttree->mergedatas();
    } catch (const std::exception &e) {
        dialogs().warning(this, translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
    }
}
