// Files from disk into the project: the dispatcher by extension, raw recordings and tables.
#include <functional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTreeWidgetItem>

#include "base/errormessage.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "shell/projectcontroller.h"
#include "shell/transfercontroller.h"
#include "widgets/userdialogs.h"

// Loads recordings, tables, figure files, folder files and whole projects from disk into the
// project tree. Dropped files and the general open dialog are sorted by extension, one path at a
// time, and handed to the loader for that kind; the narrower dialogs for recordings and tables
// join further along the same way. When no folder is current, a new one is made to take the items.
// Losses and changes on the way in are told through two shared message functions, which keep apart
// a file not read, one read in part and one altered.
Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

const QString kImportFilter = QStringLiteral(
    "All supported File(*.txt *.csv *.xlsx *.xls *.spe *.SPE *.hdf5 *.abf *.xdat *.tdms *.tvndat *.tvntb *.tvntbz "
    "*.tvnfig *.tvnfigz *.tvn *.npy *.npz);;Text File (*.csv *.txt);;Excel File(*.xlsx *.xls);;TVN Data File "
    "(*.tvndat);;TVN Table File(*.tvntb *.tvntbz);;TVN Figure File (*.tvnfig *.tvnfigz);;Sample File(*.abf  *.xdat "
    "*.tdms);;Princeton Instruments LightField (*.spe *.SPE);;All File(*)");
// The "*.dat" entry works through this dialog because loadfilePath hands everything but ".tvndat"
// to DataLoad. ImportArea::route does not list ".dat", so the same file dropped on the window is
// taken for a table.
const QString kRawFilter = QStringLiteral(
    "All supported File(*.abf *.spe *.SPE *.xdat *.dat *.tdms *.tvndat);;Abf Files (*.abf);;Xdat Files (*.xdat);;Tdms "
    "Files (*.tdms);;Princeton Instruments LightField (*.spe *.SPE);;Pure Data Files (*.dat);;TVN Data Files "
    "(*.tvndat)");
const QString kTableFilter = QStringLiteral(
    "All supported File(*.txt *.csv *.xlsx *.xls *.hdf5 *.tvntb *.tvntbz *.npy *.npz);;Text File (*.csv *.txt "
    "*);;Excel File(*.xlsx *.xls);;TVN Table File(*.tvntb);;TVN Table Folder File(*.tvntbz)");

// Only a null string becomes nullopt; an empty but non-null one stays a value. The tree can thus
// tell "no folder given" from a folder with an empty name.
std::optional<QString> opt(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

}  // namespace

// Tells the user which file was not read.
void TransferController::tellRefused(const QString &path, const QStringList &lines, bool partly)
{
    const QString head = partly ? m_shell.translate("Tarvena", "%1 was read in part:").arg(path)
                                : m_shell.translate("Tarvena", "%1 was not read:").arg(path);
    qCWarning(lcWorkbench).noquote() << head << lines.join(QStringLiteral("; "));
    // What was read in part was loaded: the status line keeps saying so.
    if (!partly)
        m_shell.note(m_shell.translate("Tarvena", "File load Failed!"));
    m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                              head + QLatin1Char('\n') + failureLines(lines), QMessageBox::Ok);
}

// The import succeeded, so this is an information box and not a warning, and the status line is
// left alone.
void TransferController::tellChanged(const QString &path, const QStringList &lines)
{
    const QString head = m_shell.translate("Tarvena", "%1 was imported with changes:").arg(path);
    qCInfo(lcWorkbench).noquote() << head << lines.join(QStringLiteral("; "));
    m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"),
                                  head + QLatin1Char('\n') + failureLines(lines), QMessageBox::Ok);
}

// `read` returns the items it skipped, which gives three outcomes: an exception is told as a file
// not read, a non-empty list as one read in part, and an empty list passes without a message.
void TransferController::readFolderFile(const QString &path, const std::function<QStringList(const QString &)> &read)
{
    QStringList skipped;
    try {
        skipped = read(path);
    } catch (const std::exception &e) {
        tellRefused(path, {errorMessage(e)}, false);
        return;
    }
    if (!skipped.isEmpty())
        tellRefused(path, skipped, true);
}

ImportArea::Route ImportArea::route(const QString &path)
{
    // Entries carry their dot and are compared case-sensitively, which is why ".spe" appears in
    // two spellings. A recording format missing from this list would be sent to the table import.
    static const QStringList raw = {".abf", ".tdms", ".xdat", ".spe", ".SPE"};
    const QString ext = iodispatch::splitextSuffix(path);
    if (raw.contains(ext))
        return Route::Recording;
    if (ext == QLatin1String(".tvn"))
        return Route::Project;
    if (ext == QLatin1String(".tvndat"))
        return Route::RecordingFolder;
    if (ext == QLatin1String(".tvnfig"))
        return Route::Figures;
    if (ext == QLatin1String(".tvnfigz"))
        return Route::FigureFolder;
    // Both ".tvntb" and ".tvntbz" end up here; importResultPaths separates the folder file from
    // the single table.
    return Route::Table;
}

void TransferController::allfileEntrance()
{
    const QStringList files = m_shell.dialogs().openFileNames(
        &m_shell.parent, m_shell.translate("Tarvena", "Open file"), QString(), kImportFilter);
    if (!files.isEmpty())
        dragloadfilewntrance(files);
}

void TransferController::dragloadfilewntrance(const QStringList &filename)
{
    using Route = ImportArea::Route;
    // Read once and carried through the loop. Of two tables dropped with no current folder, the
    // first makes a folder and stores its name here, so the second makes no other. The child kind
    // is set anew for each file.
    TreeSelection record = m_shell.currentNode();
    for (const QString &path : filename) {
        const Route route = ImportArea::route(path);
        if (route == Route::Recording) {
            record.childitem = QStringLiteral("Data");
            // The record is passed by value, so what the callback changes in it does not come back
            // to this loop.
            fileloadCallback(iodispatch::DataLoad(path).read(), record);
            continue;
        }
        if (route == Route::Project) {
            const int answer =
                m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Load Project"),
                                              m_shell.translate("Tarvena", "Load Project will delete current data!)"),
                                              QMessageBox::Yes | QMessageBox::No);
            // Answering No ends the whole batch, not just this file: paths before it stay loaded,
            // paths after it are not looked at. Yes loads the project and goes on with the next
            // path.
            if (answer == QMessageBox::No)
                return;
            m_projects.loadproject(QVariant(path));
            continue;
        }
        // Every other path needs a folder: without a current one a new folder takes the file.
        if (record.rootitem.isNull()) {
            record.rootitem = m_projects.addnewFolder();
        }
        if (route == Route::RecordingFolder) {
            record.childitem = QStringLiteral("Data");
            // The view is moved to the target folder and kind before loading, since loaddatafolder
            // is given the path alone.
            m_tree.updateviewfolder(opt(record.rootitem), opt(record.childitem));
            readFolderFile(path, [this](const QString &p) { return m_tree.loaddatafolder(p); });
        } else if (route == Route::Figures) {
            record.childitem = QStringLiteral("Figure");
            m_tree.updateviewfolder(opt(record.rootitem), opt(record.childitem));
            // The flag separates the two figure formats: false for a single ".tvnfig", true for a
            // ".tvnfigz" folder file.
            m_figures->importFigureFile({path}, false);
        } else if (route == Route::FigureFolder) {
            record.childitem = QStringLiteral("Figure");
            m_tree.updateviewfolder(opt(record.rootitem), opt(record.childitem));
            m_figures->importFigureFile({path}, true);
        } else {
            record.childitem = QStringLiteral("Table");
            m_tree.updateviewfolder(opt(record.rootitem), opt(record.childitem));
            importResultPaths({path});
        }
    }
}

// A cancelled dialog gives an empty name, which loadfilePath logs and drops.
void TransferController::loadfile()
{
    loadfilePath(m_shell.dialogs().openFileName(&m_shell.parent, m_shell.translate("Tarvena", "Open file"), QString(),
                                                kRawFilter));
}

void TransferController::loadfilePath(const QString &filename)
{
    const TreeSelection record = m_shell.currentNode();
    if (filename.isEmpty()) {
        qCWarning(lcWorkbench) << "No file selected!";
        return;
    }
    // Folder files hold many items and have their own reader in the tree, so they must be caught
    // before DataLoad. The selection in `record` plays no part for them.
    if (ImportArea::route(filename) == ImportArea::Route::RecordingFolder) {
        readFolderFile(filename, [this](const QString &p) { return m_tree.loaddatafolder(p); });
        return;
    }
    fileloadCallback(iodispatch::DataLoad(filename).read(), record);
}

// A failed result is shown and leaves the tree untouched. Otherwise the item goes into the current
// folder, or into a new one when `record` names none.
void TransferController::fileloadCallback(const iodispatch::LoadResult &result, TreeSelection record)
{
    if (!result.ok) {
        qCWarning(lcWorkbench) << "File load Failed!";
        m_shell.note(m_shell.translate("Tarvena", "File load Failed!"));
        // A reader's failure is "error:" and the reader's own text, which has no entry in the
        // catalogue; the prefix and the loader's fixed messages have.
        static const QString errorPrefix = QStringLiteral("error:");
        // "error:bad header" becomes the translated prefix followed by "bad header" unchanged; a
        // message without the prefix is looked up whole.
        QString text;
        if (result.message.startsWith(errorPrefix))
            text = m_shell.translate("Tarvena", "error:") + result.message.mid(errorPrefix.size());
        else
            text = m_shell.translate("Tarvena", result.message.toUtf8().constData());
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text, QMessageBox::Ok);
        return;
    }
    // `item` holds one of several types: get_if gives null for the ones it does not hold, and the
    // second test rejects an empty shared pointer. Only a real recording or camera stack reaches
    // the tree.
    const auto add = [this, &result] {
        if (const auto *recording = std::get_if<std::shared_ptr<TvnSamData>>(&result.item); recording && *recording)
            m_tree.addDataItem(*recording);
        else if (const auto *camera = std::get_if<std::shared_ptr<FramestackData>>(&result.item); camera && *camera)
            m_tree.addDataItem(*camera);
    };
    if (record.rootitem.isNull()) {
        const QString name = m_projects.addnewFolder();
        // The new folder's Data node is selected before add() runs, because addDataItem receives
        // the item and no target.
        m_projects.selectTreeNode(name, QStringLiteral("Data"));
        add();
        record.rootitem = name;
        record.childitem = QStringLiteral("Data");
    } else {
        add();
    }
    m_projects.openKindNode(record.rootitem, QStringLiteral("Data"));
    m_shell.note(m_shell.translate("Tarvena", "File load success!"));
    m_tree.updateviewfolder(opt(record.rootitem), opt(record.childitem));
    // Comes after the success note on purpose of order: with `partly` true, tellRefused leaves the
    // status line as it was set above.
    if (!result.leftOut.isEmpty())
        tellRefused(result.filename, result.leftOut, true);
}

void TransferController::importResult()
{
    importResultPaths(m_shell.dialogs().openFileNames(&m_shell.parent, m_shell.translate("Tarvena", "Open file"),
                                                      QString(), kTableFilter));
}

void TransferController::importResultPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    TreeSelection record = m_shell.currentNode();
    // The folder is sought in three steps: the current node, then the tree's current root, then a
    // new folder. The fallback value is a null string, not an empty one, so that the isNull test
    // below still notices that nothing was found.
    if (record.rootitem.isNull())
        record.rootitem = m_tree.currentRoot().value_or(QString());
    if (record.rootitem.isNull()) {
        record.rootitem = m_projects.addnewFolder();
        m_tree.updateviewfolder(record.rootitem, QStringLiteral("Table"));
    }
    for (const QString &path : paths) {
        if (iodispatch::splitextSuffix(path) == QLatin1String(".tvntbz")) {
            readFolderFile(path, [this](const QString &p) { return m_tree.loadtablefolder(p); });
            continue;
        }
        // Made anew for each path, so the skipped and changed lines read below belong to this file
        // alone.
        iodispatch::DataImport importer(path, &m_shell.parent, imports.wizard);
        const iodispatch::ImportResult imported = importer.load();
        const bool *flag = std::get_if<bool>(&imported.status);
        // Success takes three things: data is present, the status holds a bool, and that bool is
        // true. A status holding text leaves `flag` null and goes to the else branch.
        if (imported.data && flag && *flag) {
            m_tree.addTableItem(imported.data);
            m_projects.selectTreeNode(record.rootitem, QStringLiteral("Table"));
            if (!importer.skipped().isEmpty())
                tellRefused(path, importer.skipped(), true);
            if (!importer.changed().isEmpty())
                tellChanged(path, importer.changed());
        } else {
            // Text in the status is shown as the reason for the refusal; a plain false leaves only
            // this log line. Either way the loop goes on to the next path.
            qCWarning(lcWorkbench) << "None data is tried to imported!";
            // an import that yields nothing is refused in a box, not passed over as a success
            if (const QString *error = std::get_if<QString>(&imported.status))
                tellRefused(path, {*error}, false);
        }
    }
}

}  // namespace tvn::shell
