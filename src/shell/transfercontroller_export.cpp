// Exports of folders and checked items, and merges of checked items.
#include <cstdio>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/fileops.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "shell/projectcontroller.h"
#include "shell/transfercontroller.h"
#include "widgets/userdialogs.h"

// Writes checked tables, checked figures and whole folders to disk, and starts merges of checked
// items. The tree does the writing and merging, while the code here asks for paths, guards against
// empty selections and words the messages. Folder exports share one helper that runs the file
// dialog and reports the outcome; the writing inside it goes to a scratch file that is moved into
// place at the end. Exports of checked items run in a wrapper that turns a thrown failure into a
// box and an empty result, so their callers go on only with a real count.
Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

// A folder's part written as the save writes it: a file the open kept as stored goes out as it
// came, and a figure that cannot be written (or only without a part of its file) fails the export.
void exportFolderPart(tvn::project::Projecttree &tree, const QString &folder, const QString &kind, const QString &file)
{
    // The kind is looked up before a scratch file is made, so an unknown kind throws with nothing
    // on disk to clean up.
    const tvn::project::FolderPart *part = tvn::project::folderPartOfKind(kind);
    if (!part)
        throw KeyError(QStringLiteral("'%1'").arg(kind));
    // Written beside the target and moved over it only when whole: an export that fails leaves an
    // earlier export of that name as it was, not a file without the figures that failed.
    const QString temp = createTempBeside(file);
    try {
        // Figures that could not be written come back in `failures` instead of as an exception.
        // One entry is enough to throw into the handler below; two entries make a message of two
        // lines.
        const tvn::project::Projecttree::PartWrite written = tree.writeFolderPart(folder, *part, temp);
        if (!written.failures.isEmpty())
            throw Error(written.failures.join(QLatin1Char('\n')));
    } catch (const Error &e) {
        QFile::remove(temp);
        // the user chose `file`; the scratch name beside it means nothing to them
        throw Error(QString(e.message()).replace(temp, file));
    } catch (...) {
        // The bare rethrow keeps the exception's own type, so a caller with a handler for that
        // type still gets it.
        QFile::remove(temp);
        throw;
    }
    // Reached only when the write threw nothing and reported no failures, so a partial file never
    // takes the place of an earlier export.
    replaceFile(temp, file);
}

}  // namespace

// Names are matched exactly, and any unknown one falls through to ".xlsx": a new format action
// needs its own branch here or it writes Excel files. The result also picks the wording of the
// notes in exportResult, which compares it with ".mat".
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

// The number from `write` passes through unchanged, so 0 and nullopt mean different things: 0 says
// the export ran and wrote nothing, nullopt says it was cancelled or its failure has already been
// shown. Callers must test the optional before reading the number.
std::optional<int> TransferController::runCheckedExport(const std::function<int()> &write)
{
    // Handlers are tried in order, so the one for cancellation has to stand first; behind
    // std::exception, a cancellation type derived from it would raise the warning box.
    try {
        return write();
    } catch (const JobCancelled &) {
        // the user stopped a long figure's writing: nothing more is written, nothing to tell
        return std::nullopt;
    } catch (const std::exception &e) {
        // said in a box as well as in the log: with no console in sight the log alone reads as success
        qCWarning(lcWorkbench).noquote() << "export failed:" << errorMessage(e);
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), errorMessage(e),
                                  QMessageBox::Ok);
        return std::nullopt;
    }
}

// `caption` and `done` are passed untranslated and looked up here, while `filter` goes to the
// dialog as it is. `suffix` only shapes the proposed name; the file is written under whatever name
// the dialog returns.
void TransferController::exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                                          const std::function<void(const QString &, const QString &)> &write)
{
    const QString root = m_tree.currentRoot().value_or(QString());
    const QString kind = m_tree.currentChild().value_or(QString());
    // An absent root and an empty one are treated alike, and the return comes before any dialog
    // opens.
    if (root.isEmpty())
        return;
    // Root "Run1" with child "Data" and suffix ".tvndat" proposes "Run1_Data.tvndat". All three
    // values go into one arg call, so a folder name that itself contains "%2" is not substituted
    // again.
    const QString proposed = QDir(m_projects.project.defaultsPath)
                                 .filePath(QStringLiteral("%1_%2%3").arg(root, kind, QLatin1String(suffix)));
    const QString file = m_shell.dialogs().saveFileName(&m_shell.parent, m_shell.translate("Tarvena", caption),
                                                        proposed, QLatin1String(filter));
    if (file.isEmpty())
        return;
    try {
        // The target file comes first and the folder second; both are strings, so a swap would
        // still compile.
        write(file, root);
    } catch (const std::exception &e) {
        qCWarning(lcWorkbench).noquote() << "export failed:" << errorMessage(e);
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), errorMessage(e),
                                  QMessageBox::Ok);
        return;
    }
    m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                  m_shell.translate("Tarvena", done), QMessageBox::Ok);
}

void TransferController::exportDatafolder()
{
    exportFolderFile("Save Data", ".tvndat", "Tarvena Data File (*.tvndat)", "Data export succeed!",
                     [this](const QString &file, const QString &root) {
                         // The kind is fixed here and must be one that folderPartOfKind knows,
                         // otherwise exportFolderPart throws before writing.
                         exportFolderPart(m_tree, root, QStringLiteral("Data"), file);
                     });
}

void TransferController::exporttablefolder()
{
    exportFolderFile("Save Table Folder", ".tvntbz", "Tarvena Tabel Folder File (*.tvntbz)",
                     "Data folder export succeed!", [this](const QString &file, const QString &root) {
                         exportFolderPart(m_tree, root, QStringLiteral("Table"), file);
                     });
}

void TransferController::exportFigureFolder()
{
    exportFolderFile("Save Figure Folder", ".tvnfigz", "Tarvena Figure Folder File (*.tvnfigz)", "Data export succeed!",
                     [this](const QString &file, const QString &root) {
                         exportFolderPart(m_tree, root, QStringLiteral("Figure"), file);
                     });
}

void TransferController::exportResult(const QString &actionName)
{
    // a chooser without a start folder opened at the filesystem root
    const QString folder = m_shell.dialogs().existingDirectory(nullptr, QString(), m_projects.project.defaultsPath);
    const QString suffix = ExportArea::tableFormat(actionName);
    if (folder.isEmpty())
        return;
    // Filled through the pointer given to exportcheckedTable. For ".mat" the entries are sheets
    // left out, for other formats sheets written under shorter names, so an export with notes
    // still counts as a success.
    QStringList notes;
    const std::optional<int> count =
        runCheckedExport([&] { return m_tree.exportcheckedTable(suffix, folder, &notes); });
    if (!count)
        return;
    if (*count > 0) {
        QString text = m_shell.translate("Tarvena", "Result Export Success!");
        if (!notes.isEmpty())
            text += QStringLiteral("\n\n") +
                    (suffix == QLatin1String(".mat")
                         ? m_shell.translate("Tarvena", "A MAT variable's name begins with a letter; these sheets "
                                                        "were left out:")
                         : m_shell.translate("Tarvena", "Excel allows sheet names of at most 31 characters; these "
                                                        "sheets were written under shorter names:")) +
                    QStringLiteral("\n") + notes.join(QLatin1Char('\n'));
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text, QMessageBox::Ok);
        qCInfo(lcWorkbench) << "Export Result!";
        m_shell.note(m_shell.translate("Tarvena", "Result Export Success!"));
    } else {
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                      m_shell.translate("Tarvena", "Please set checked the result needed export!"),
                                      QMessageBox::Ok);
    }
}

void TransferController::exportFigure()
{
    // The dialog is a callable that may be unset, so it is tested before the call. `m_items` is
    // null until attach has run, which must happen before this action.
    if (!m_items->windows.figureExport) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The figure export dialog"));
        return;
    }
    const std::optional<Dict> record = m_items->windows.figureExport(m_projects.project.defaultsPath);
    if (!record)
        return;
    const QString path = record->value(QStringLiteral("path")).toString();
    // The target must already be a directory: a missing path or a plain file is turned down here,
    // and no folder is created.
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"),
                                      m_shell.translate("Tarvena", "Path not exist"), QMessageBox::Ok);
        return;
    }
    // The whole record goes to the tree, not just the path checked above, so the dialog's other
    // choices travel with it.
    const std::optional<int> count = runCheckedExport([&] { return m_tree.exportcheckedfig(*record); });
    if (!count)
        return;
    if (*count > 0) {
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                      m_shell.translate("Tarvena", "Result Export Success!"), QMessageBox::Ok);
        m_shell.note(m_shell.translate("Tarvena", "Figure Export Success!"));
        qCInfo(lcWorkbench).noquote() << QStringLiteral("Export Figure to %1").arg(path);
    } else {
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                      m_shell.translate("Tarvena", "Please set checked the figure needed export!"),
                                      QMessageBox::Ok);
    }
}

void TransferController::mergeresult()
{
    if (m_tree.checkitemindexs().isEmpty()) {
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                      m_shell.translate("Tarvena", "Please set checked the Table needed merge!"),
                                      QMessageBox::Ok);
        return;
    }
    try {
        // The first value says whether a merge is possible at all; the second is not examined
        // here, only handed on to mergeresult. The check sits inside the try because a throw from
        // it is shown in the same way as one from the merge.
        const auto [mergeable, fits] = m_tree.checkmergestatus();
        if (!mergeable) {
            m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                          m_shell.translate("Tarvena", "Cannot merge the selected files!") +
                                              QStringLiteral("\n") + m_tree.mergeRefusal(),
                                          QMessageBox::Ok);
            return;
        }
        m_tree.mergeresult(fits);
    } catch (const std::exception &e) {
        // A checked table without what a merge needs: say so instead of doing nothing.
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), errorMessage(e),
                                  QMessageBox::Ok);
    }
}

// With nothing checked this returns silently, where mergeresult shows a notice. There is no
// separate test for compatibility either: a refusal by the tree has to arrive as an exception to
// reach the user.
void TransferController::mergedata()
{
    if (m_tree.checkitemindexs().isEmpty())
        return;
    try {
        m_tree.mergedatas();
    } catch (const std::exception &e) {
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), errorMessage(e),
                                  QMessageBox::Ok);
    }
}

}  // namespace tvn::shell
