#include "toolboxui/toolboxfiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "core/workbook.h"
#include "toolbox/exports.h"
#include "toolbox/modelfile.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

namespace {
const QString kModelFilter = QStringLiteral("Tarvena Vazizude Model (*.tvnmd)");

// Runs `work` under the busy cursor.
template <typename Work> auto busy(Work &&work)
{
    QApplication::setOverrideCursor(Qt::BusyCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    return work();
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// model files

void ToolboxFiles::save()
{
    // Without a document a save would write an empty model over a file the user may value.
    if (!w.requireDocument())
        return;
    QString path = w.dialogs->saveFileName(&w, QCoreApplication::translate("ManualAnalysis", "Save Model"),
                                           w.savefilename.value_or(QString()), kModelFilter);
    if (path.isEmpty())
        return;
    // A name the open dialog would not list gets the extension.
    if (!path.endsWith(QStringLiteral(".tvnmd"), Qt::CaseInsensitive))
        path += QStringLiteral(".tvnmd");
    busy([&] { toolbox::savemodelv2(*w.signalmodel, path); });
    w.savefilename = path;
    w.modified = false;
    w.showNotice(detail::tr("Notice"), detail::tr("Model save finished!"));
    w.updatewindowTitle();
}

bool ToolboxFiles::confirmDiscard()
{
    if (!w.signalmodel || !w.modified)
        return true;
    // Save Project does not keep the toolbox's events, so the question comes after one too: it
    // says which window asks and where its events go.
    const int answer = w.dialogs->question(
        &w, detail::tr("Unsaved changes"),
        detail::tr("The events of the toolbox window \"%1\" have changes that are not saved. A toolbox's events "
                   "are saved as a model file (Save Model), not with the project; results handed to the project "
                   "are already saved with it. Save the model file first?")
            .arg(w.windowTitle().simplified()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    save();
    // a cancelled or failed save keeps the changes, so the caller stops
    return !w.modified;
}

void ToolboxFiles::load()
{
    qCDebug(lcToolbox) << "Loading";
    if (!confirmDiscard())
        return;
    const QString path = w.dialogs->openFileName(&w, QCoreApplication::translate("Vazizude Analysis", "Open Model"),
                                                 QString(), kModelFilter);
    if (path.isEmpty())
        return;
    std::unique_ptr<toolbox::SignalModel> model;
    try {
        // Read into a fresh model: the window keeps its document unless reading succeeds.
        model = busy([&] { return toolbox::loadModelFile(path); });
    } catch (const ValueError &e) {
        if (!errorMessage(e).contains(toolbox::missingVersionText()))
            throw;
        qCDebug(lcToolbox) << "old model";
        w.showNotice(detail::tr("Notice"), toolbox::missingVersionText());
        return;
    }
    if (!model)
        return;
    qCDebug(lcToolbox).noquote() << "Modle version:" + model->version;
    w.installDocument(std::shared_ptr<toolbox::SignalModel>(std::move(model)));
    w.savefilename = path;
    w.workfolder = QFileInfo(path).absolutePath();
    w.updatewindowTitle();
    w.showNotice(detail::tr("Notice"), detail::tr("Model Load succeed!"));
}

// ---------------------------------------------------------------------------------------------
// results and exports

void ToolboxFiles::apply(const Frame &data)
{
    const auto [book, name] = w.m_table.resultBook(*w.signalmodel, data);
    emit w.applytable(book.get(), name, w.info);
    if (w.resultSink)
        w.resultSink(book, name, w.info);
}

std::shared_ptr<Sheetgrid> ToolboxFiles::occupancy() const
{
    return w.signalmodel ? occupancySheet(*w.signalmodel) : nullptr;
}

void ToolboxFiles::exportTableResult()
{
    if (!w.requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), w.workfolder);
    const std::optional<Dict> parm = w.askDialog(w.hooks.exportTable, context);
    if (!parm)
        return;
    // Only events with a result table have rows to give; the others are counted so the user
    // learns that they were left out and why.
    const std::int64_t input = readInteger(*parm, "input", 0);
    const toolbox::Choice choice = toolbox::choiceFromIndex(input);
    const std::size_t chosen = w.signalmodel->chosenEvents(choice).size(),
                      withTables = w.signalmodel->chosenTables(choice).size();
    if (readText(*parm, "target", QStringLiteral("app")) == QLatin1String("app"))
        w.tableapply(w.signalmodel->builtresult(input));
    else
        exportTable(*w.signalmodel, *parm);
    w.status(detail::tr("export Table Result Finished!"), 5000);
    if (chosen > withTables)
        w.showNotice(detail::tr("Notice"),
                     detail::tr("The result holds %1 of the %2 chosen events. %3 left out: they have no result table "
                                "yet (an event added by hand gets one when its steps are confirmed).")
                         .arg(withTables)
                         .arg(chosen)
                         .arg(chosen - withTables));
}

void ToolboxFiles::exportRawData()
{
    if (!w.requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), w.workfolder);
    const std::optional<Dict> parm = w.askDialog(w.hooks.exportRaw, context);
    if (!parm)
        return;
    if (readText(*parm, "savetype", QStringLiteral("s")) == QLatin1String("s")) {
        toolbox::exportRawdata(*w.signalmodel, *parm);
        w.status(detail::tr("exportRawData Finished!"), 5000);
    } else {
        w.startBatch(*parm, &toolbox::RunBatch::runexportrawdata, false);
    }
}

void ToolboxFiles::exportMarked()
{
    if (!w.requireDocument())
        return;
    const int written = exportMarkedStages(*w.signalmodel, w.rawdata(), w.workfolder);
    w.showNotice(detail::tr("Notice"), detail::tr("Export markersignal finished!"));
    w.status(detail::tr("%1 marked stages written to %2").arg(written).arg(w.workfolder), 5000);
}

void ToolboxFiles::exportStates()
{
    if (w.requireDocument())
        exportStageStates(*w.signalmodel, w.rawdata(), w.workfolder);
}

}  // namespace tvn::toolboxui
