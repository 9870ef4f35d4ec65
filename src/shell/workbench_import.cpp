// Files from disk into the project: the dispatcher by extension, raw recordings and tables.
#include <functional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTreeWidgetItem>

#include "base/errormessage.h"
#include "shell/workbench.h"

// Paths from the open dialogs, from drops and from direct calls meet here and are sorted by their
// suffix. dragloadfilewntrance takes a mixed list and sends each path to the reader of its route,
// while loadfilePath and importResultPaths serve the raw data and table entrances. Raw recordings
// end in fileloadCallback, which files the loaded item under a folder and makes one when none is
// selected. Files refused or read only in part are told through tellRefused, except that a failed
// raw recording is reported by fileloadCallback itself.
Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;
using namespace tvn::shell;

namespace {

// The filters only narrow what a dialog lists. Dropped paths never pass them, and "All File(*)"
// admits everything, so the suffix is examined again after the choice.
const QString kImportFilter = QStringLiteral(
    "All supported File(*.txt *.csv *.xlsx *.xls *.spe *.SPE *.hdf5 *.abf *.xdat *.tdms *.tvndat *.tvntb *.tvntbz "
    "*.tvnfig *.tvnfigz *.tvn *.npy *.npz);;Text File (*.csv *.txt);;Excel File(*.xlsx *.xls);;TVN Data File "
    "(*.tvndat);;TVN Table File(*.tvntb *.tvntbz);;TVN Figure File (*.tvnfig *.tvnfigz);;Sample File(*.abf  *.xdat "
    "*.tdms);;Princeton Instruments LightField (*.spe *.SPE);;All File(*)");
const QString kRawFilter = QStringLiteral(
    "All supported File(*.abf *.spe *.SPE *.xdat *.dat *.tdms *.tvndat);;Abf Files (*.abf);;Xdat Files (*.xdat);;Tdms "
    "Files (*.tdms);;Princeton Instruments LightField (*.spe *.SPE);;Pure Data Files (*.dat);;TVN Data Files "
    "(*.tvndat)");
const QString kTableFilter = QStringLiteral(
    "All supported File(*.txt *.csv *.xlsx *.xls *.hdf5 *.tvntb *.tvntbz *.npy *.npz);;Text File (*.csv *.txt "
    "*);;Excel File(*.xlsx *.xls);;TVN Table File(*.tvntb);;TVN Table Folder File(*.tvntbz)");

// Only a null string means "no value"; an empty but non-null one is passed on as a value.
std::optional<QString> opt(const QString &text)
{
    return text.isNull() ? std::nullopt : std::optional<QString>(text);
}

// Reads a folder file of the project's own kinds; a file that cannot be read, or items that
// were skipped, are told.
void readFolderFile(Tarvena &window, const QString &path, const std::function<QStringList(const QString &)> &read)
{
    // There are three outcomes: an exception means the file was not read, a non-empty list means
    // it was read with items left out, and an empty list is a full success that needs no message.
    QStringList skipped;
    try {
        skipped = read(path);
    } catch (const std::exception &e) {
        window.tellRefused(path, {errorMessage(e)}, false);
        return;
    }
    if (!skipped.isEmpty())
        window.tellRefused(path, skipped, true);
}

}  // namespace

void Tarvena::tellRefused(const QString &path, const QStringList &lines, bool partly)
{
    // The path is put in after the translation, so the text looked up stays the same for every
    // file.
    const QString head = partly ? translate("Tarvena", "%1 was read in part:").arg(path)
                                : translate("Tarvena", "%1 was not read:").arg(path);
    qCWarning(lcWorkbench).noquote() << head << lines.join(QStringLiteral("; "));
    statusbar->showMessage(translate("Tarvena", "File load Failed!"));
    dialogs().warning(this, translate("Tarvena", "Notice"), head + QLatin1Char('\n') + failureLines(lines),
                      QMessageBox::Ok);
}

// The suffix comparison is case-sensitive, which is why ".spe" and ".SPE" are both listed.
// Whatever is not recognised, such as ".csv" or a file without a suffix, goes to the table import.
ImportArea::Route ImportArea::route(const QString &path)
{
    static const QStringList raw = {".abf", ".tdms", ".xdat", ".spe", ".SPE"};
    const QString ext = io::splitextSuffix(path);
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
    return Route::Table;
}

void Tarvena::allfileEntrance()
{
    const QStringList files =
        dialogs().openFileNames(this, translate("Tarvena", "Open file"), QString(), kImportFilter);
    if (!files.isEmpty())
        dragloadfilewntrance(files);
}

void Tarvena::dragloadfilewntrance(const QStringList &filename)
{
    using Route = ImportArea::Route;
    // Read once before the loop, so a folder made below for one file is still in `record` and
    // takes the later files too.
    TreeSelection record = getcurrentTreeSelected();
    for (const QString &path : filename) {
        const Route route = ImportArea::route(path);
        if (route == Route::Recording) {
            record.childitem = QStringLiteral("Data");
            // No folder is made at this point when none is selected; fileloadCallback does that,
            // and only after the file has loaded, so a failed read leaves no empty folder behind.
            fileloadCallback(io::DataLoad(path).read(), record);
            continue;
        }
        if (route == Route::Project) {
            const int answer = dialogs().information(this, translate("Tarvena", "Load Project"),
                                                     translate("Tarvena", "Load Project will delete current data!)"),
                                                     QMessageBox::Yes | QMessageBox::No);
            // "No" ends the whole batch, not just this file. With a.abf, b.tvn and c.csv, a.abf
            // stays loaded and c.csv is not read.
            if (answer == QMessageBox::No)
                return;
            loadproject(QVariant(path));
            continue;
        }
        // Every other path needs a folder: without a current one a new folder takes the file.
        if (record.rootitem.isNull()) {
            record.rootitem = addnewFolder();
        }
        if (route == Route::RecordingFolder) {
            record.childitem = QStringLiteral("Data");
            projecttree->updateviewfolder(opt(record.rootitem), opt(record.childitem));
            readFolderFile(*this, path, [this](const QString &p) { return projecttree->loaddatafolder(p); });
        } else if (route == Route::Figures) {
            record.childitem = QStringLiteral("Figure");
            projecttree->updateviewfolder(opt(record.rootitem), opt(record.childitem));
            importFigureFile({path}, false);
        } else if (route == Route::FigureFolder) {
            record.childitem = QStringLiteral("Figure");
            projecttree->updateviewfolder(opt(record.rootitem), opt(record.childitem));
            importFigureFile({path}, true);
        } else {
            record.childitem = QStringLiteral("Table");
            projecttree->updateviewfolder(opt(record.rootitem), opt(record.childitem));
            importResultPaths({path});
        }
    }
}

void Tarvena::loadfile(bool)
{
    // A cancelled dialog returns an empty string, which loadfilePath logs and ignores.
    loadfilePath(dialogs().openFileName(this, translate("Tarvena", "Open file"), QString(), kRawFilter));
}

void Tarvena::loadfilePath(const QString &filename)
{
    const TreeSelection record = getcurrentTreeSelected();
    if (filename.isEmpty()) {
        qCWarning(lcWorkbench) << "No file selected!";
        return;
    }
    // A folder file holds a set of recordings and is read by the project model; everything else
    // here goes to DataLoad, whatever its route, so a ".dat" file does not end up in the table
    // import.
    if (ImportArea::route(filename) == ImportArea::Route::RecordingFolder) {
        readFolderFile(*this, filename, [this](const QString &p) { return projecttree->loaddatafolder(p); });
        return;
    }
    fileloadCallback(io::DataLoad(filename).read(), record);
}

// `record` is a copy, filled in below when a folder has to be made, so that the closing steps work
// for both cases.
void Tarvena::fileloadCallback(const io::LoadResult &result, TreeSelection record)
{
    if (!result.ok) {
        qCWarning(lcWorkbench) << "File load Failed!";
        statusbar->showMessage(translate("Tarvena", "File load Failed!"));
        // The named byte array keeps the UTF-8 text alive while translate reads it through the
        // bare pointer.
        const QByteArray text = result.message.toUtf8();
        dialogs().information(this, translate("Tarvena", "Notice"), translate("Tarvena", text.constData()),
                              QMessageBox::Ok);
        return;
    }
    // The result holds one of several item types. A null pointer of either type adds nothing.
    const auto add = [this, &result] {
        if (const auto *recording = std::get_if<std::shared_ptr<TvnSamData>>(&result.item); recording && *recording)
            projecttree->addDataItem(*recording);
        else if (const auto *camera = std::get_if<std::shared_ptr<FramestackData>>(&result.item); camera && *camera)
            projecttree->addDataItem(*camera);
    };
    if (record.rootitem.isNull()) {
        const QString name = addnewFolder();
        // addDataItem is given no folder, so the new folder's "Data" node is selected before the
        // item is added.
        selectTreeNode(name, QStringLiteral("Data"));
        add();
        record.rootitem = name;
        record.childitem = QStringLiteral("Data");
    } else {
        add();
    }
    // constFind looks the folder up without inserting an entry when it is absent, and a folder
    // without a "Data" node is left as it is.
    if (auto it = treeRoot.constFind(record.rootitem); it != treeRoot.constEnd())
        if (QTreeWidgetItem *data = it->subtree.value(QStringLiteral("Data"))) {
            data->setExpanded(true);
            treeWidget_PE->setCurrentItem(data);
        }
    statusbar->showMessage(translate("Tarvena", "File load success!"));
    projecttree->updateviewfolder(opt(record.rootitem), opt(record.childitem));
}

void Tarvena::importResult(bool)
{
    importResultPaths(dialogs().openFileNames(this, translate("Tarvena", "Open file"), QString(), kTableFilter));
}

void Tarvena::importResultPaths(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    TreeSelection record = getcurrentTreeSelected();
    // The target is sought in three steps: the tree's selection, then the model's current root,
    // then a new folder. value_or(QString()) yields a null string, so the next test still sees
    // that there is no folder.
    if (record.rootitem.isNull())
        record.rootitem = projecttree->currentRoot().value_or(QString());
    if (record.rootitem.isNull()) {
        record.rootitem = addnewFolder();
        projecttree->updateviewfolder(record.rootitem, QStringLiteral("Table"));
    }
    for (const QString &path : paths) {
        // A table folder file brings several tables and bypasses the importer and its wizard.
        if (io::splitextSuffix(path) == QLatin1String(".tvntbz")) {
            readFolderFile(*this, path, [this](const QString &p) { return projecttree->loadtablefolder(p); });
            continue;
        }
        io::DataImport importer(path, this, imports.wizard);
        const io::ImportResult imported = importer.load();
        // The status is either a bool or an error text, and get_if returns null for the one not
        // held. Success needs data together with a true flag.
        const bool *flag = std::get_if<bool>(&imported.status);
        if (imported.data && flag && *flag) {
            projecttree->addTableItem(imported.data);
            selectTreeNode(record.rootitem, QStringLiteral("Table"));
            if (!importer.skipped().isEmpty())
                tellRefused(path, importer.skipped(), true);
        } else {
            qCWarning(lcWorkbench) << "None data is tried to imported!";
            // Only a status that carries text opens a dialog. A false flag, or a true one without
            // data, leaves just the log line, and the loop goes on to the next path.
            if (const QString *error = std::get_if<QString>(&imported.status))
                tellRefused(path, {*error}, false);
        }
    }
}
