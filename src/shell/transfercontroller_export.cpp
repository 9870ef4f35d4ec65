// Exports of folders and checked items, and merges of checked items.
#include <cstdio>

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "shell/transfercontroller.h"
#include "shell/workbench.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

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

std::optional<int> TransferController::runCheckedExport(const std::function<int()> &write)
{
    try {
        return write();
    } catch (const std::exception &e) {
        w.dialogs().warning(&w, w.translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
        return std::nullopt;
    }
}

void TransferController::exportFolderFile(const char *caption, const char *suffix, const char *filter, const char *done,
                                          const std::function<void(const QString &, const QString &)> &write)
{
    const QString root = w.projecttree->currentRoot().value_or(QString());
    const QString kind = w.projecttree->currentChild().value_or(QString());
    if (root.isEmpty())
        return;
    const QString proposed =
        QDir(w.project.defaultsPath).filePath(QStringLiteral("%1_%2%3").arg(root, kind, QLatin1String(suffix)));
    const QString file = w.dialogs().saveFileName(&w, w.translate("Tarvena", caption), proposed, QLatin1String(filter));
    if (file.isEmpty())
        return;
    try {
        write(file, root);
    } catch (const std::exception &e) {
        w.dialogs().warning(&w, w.translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
        return;
    }
    w.dialogs().information(&w, w.translate("Tarvena", "Notice"), w.translate("Tarvena", done), QMessageBox::Ok);
}

void TransferController::exportDatafolder()
{
    exportFolderFile("Save Data", ".tvndat", "Tarvena Data File (*.tvndat)", "Data export succeed!",
                     [this](const QString &file, const QString &root) { w.projecttree->savedatafolder(file, root); });
}

void TransferController::exporttablefolder()
{
    exportFolderFile(
        "Save Table Folder", ".tvntbz", "Tarvena Tabel Folder File (*.tvntbz)", "Data folder export succeed!",
        [this](const QString &file, const QString &root) { w.projecttree->saveonetablefolder(file, root); });
}

void TransferController::exportFigureFolder()
{
    exportFolderFile("Save Figure Folder", ".tvnfigz", "Tarvena Figure Folder File (*.tvnfigz)", "Data export succeed!",
                     [this](const QString &file, const QString &root) {
                         const QStringList failures = w.projecttree->saveonefigfolderv2(file, root);
                         if (!failures.isEmpty())
                             throw Error(failures.join(QLatin1Char('\n')));
                     });
}

void TransferController::exportResult(const QString &actionName)
{
    const QString folder = w.dialogs().existingDirectory(nullptr, QString(), QString());
    const QString suffix = ExportArea::tableFormat(actionName);
    if (folder.isEmpty())
        return;
    const std::optional<int> count =
        runCheckedExport([&] { return w.projecttree->exportcheckedTable(suffix, folder); });
    if (!count)
        return;
    if (*count > 0) {
        w.dialogs().information(&w, w.translate("Tarvena", "Notice"), w.translate("Tarvena", "Result Export Success!"),
                                QMessageBox::Ok);
        qCInfo(lcWorkbench) << "Export Result!";
        w.statusbar->showMessage(w.translate("Tarvena", "Result Export Success!"));
    } else {
        w.dialogs().information(&w, w.translate("Tarvena", "Notice"),
                                w.translate("Tarvena", "Please set checked the result needed export!"),
                                QMessageBox::Ok);
    }
}

void TransferController::exportFigure()
{
    if (!w.windows.figureExport) {
        w.notAvailable(w.translate("Tarvena", "The figure export dialog"));
        return;
    }
    const std::optional<Dict> record = w.windows.figureExport(w.project.defaultsPath);
    if (!record)
        return;
    const QString path = record->value(QStringLiteral("path")).toString();
    if (path.isEmpty() || !QFileInfo(path).isDir()) {
        w.dialogs().information(&w, w.translate("Tarvena", "Alert"), w.translate("Tarvena", "Path not exist"),
                                QMessageBox::Ok);
        return;
    }
    const std::optional<int> count = runCheckedExport([&] { return w.projecttree->exportcheckedfig(*record); });
    if (!count)
        return;
    if (*count > 0) {
        w.dialogs().information(&w, w.translate("Tarvena", "Notice"), w.translate("Tarvena", "Result Export Success!"),
                                QMessageBox::Ok);
        w.statusbar->showMessage(w.translate("Tarvena", "Figure Export Success!"));
        qCInfo(lcWorkbench).noquote() << QStringLiteral("Export Figure to %1").arg(path);
    } else {
        w.dialogs().information(&w, w.translate("Tarvena", "Notice"),
                                w.translate("Tarvena", "Please set checked the figure needed export!"),
                                QMessageBox::Ok);
    }
}

void TransferController::mergeresult()
{
    if (w.projecttree->checkitemindexs().isEmpty()) {
        w.dialogs().information(&w, w.translate("Tarvena", "Notice"),
                                w.translate("Tarvena", "Please set checked the Table needed merge!"), QMessageBox::Ok);
        return;
    }
    try {
        const auto [mergeable, fits] = w.projecttree->checkmergestatus();
        if (!mergeable) {
            w.dialogs().information(&w, w.translate("Tarvena", "Notice"),
                                    w.translate("Tarvena", "Cannot merge the selected files!") + QStringLiteral("\n") +
                                        w.projecttree->mergeRefusal(),
                                    QMessageBox::Ok);
            return;
        }
        w.projecttree->mergeresult(fits);
    } catch (const std::exception &e) {
        // A checked table without what a merge needs: say so instead of doing nothing.
        w.dialogs().warning(&w, w.translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
    }
}

void TransferController::mergedata()
{
    if (w.projecttree->checkitemindexs().isEmpty())
        return;
    try {
        w.projecttree->mergedatas();
    } catch (const std::exception &e) {
        w.dialogs().warning(&w, w.translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
    }
}

}  // namespace tvn::shell
