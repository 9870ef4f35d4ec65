#include "toolboxui/toolboxfiles.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMessageBox>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "core/workbook.h"
#include "toolbox/exports.h"
#include "toolbox/modelfile.h"
#include "toolbox/runbatch.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/eventstats.h"
#include "toolboxui/resulttable.h"
#include "toolboxui/toolboxdocument.h"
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

toolbox::SignalModel *ToolboxFiles::model() const
{
    return m_host.doc.signalmodel.get();
}

// ---------------------------------------------------------------------------------------------
// model files

void ToolboxFiles::save()
{
    // Without a document a save would write an empty model over a file the user may value.
    if (!m_host.requireDocument())
        return;
    QString path =
        m_host.dialogs().saveFileName(&m_host.window, QCoreApplication::translate("ManualAnalysis", "Save Model"),
                                      m_host.savefilename.value_or(QString()), kModelFilter);
    // a cancelled dialog keeps the previous path: the title still names that file, and the next
    // save would otherwise open without it
    if (path.isEmpty())
        return;
    // A name the open dialog would not list gets the extension.
    if (!path.endsWith(QStringLiteral(".tvnmd"), Qt::CaseInsensitive))
        path += QStringLiteral(".tvnmd");
    try {
        busy([&] { toolbox::savemodelv2(*model(), path); });
    } catch (...) {
        // Said here, under the save's own name: a save asked for by Load or by a close would
        // otherwise be reported as theirs. The changes stay unsaved, so the caller stops.
        const ErrorReport r = describeCurrentException(QStringLiteral("Save"));
        qCWarning(lcToolbox).noquote() << "model save failed:" << r.type << r.text;
        m_host.dialogs().warning(&m_host.window, detail::tr("Save"),
                                 detail::tr("The model was not saved to %1:\n%2: %3").arg(path, r.type, r.text),
                                 QMessageBox::Ok);
        return;
    }
    m_host.savefilename = path;
    m_host.doc.modified = false;
    m_host.notice(detail::tr("Notice"), QStringLiteral("Model save finished!"));
    m_host.titleChanged();
}

bool ToolboxFiles::confirmDiscard()
{
    if (!model() || !m_host.doc.modified)
        return true;
    // Save Project does not keep the toolbox's events, so the question comes after one too: it
    // says which window asks and where its events go.
    const int answer = m_host.dialogs().question(
        &m_host.window, detail::tr("Unsaved changes"),
        detail::tr("The events of the toolbox window \"%1\" have changes that are not saved. A toolbox's events "
                   "are saved as a model file (Save Model), not with the project; results handed to the project "
                   "are already saved with it. Save the model file first?")
            .arg(m_host.window.windowTitle().simplified()),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    save();
    // a cancelled or failed save keeps the changes, so the caller stops
    return !m_host.doc.modified;
}

void ToolboxFiles::load()
{
    qCDebug(lcToolbox) << "Loading";
    // the loaded model would replace unsaved events
    if (!confirmDiscard())
        return;
    const QString path = m_host.dialogs().openFileName(
        &m_host.window, QCoreApplication::translate("Vazizude Analysis", "Open Model"), QString(), kModelFilter);
    if (path.isEmpty())
        return;
    std::unique_ptr<toolbox::SignalModel> model;
    toolbox::LoadReport report;
    try {
        // Read into a fresh model: the window keeps its document unless reading succeeds.
        model = busy([&] { return toolbox::loadModelFile(path, &report); });
    } catch (const ValueError &e) {
        if (!errorMessage(e).contains(toolbox::missingVersionText()))
            throw;
        qCDebug(lcToolbox) << "old model";
        m_host.notice(detail::tr("Notice"), toolbox::missingVersionText());
        return;
    }
    if (!model)
        return;
    qCDebug(lcToolbox).noquote() << "Modle version:" + model->version;
    m_host.installDocument(std::shared_ptr<toolbox::SignalModel>(std::move(model)));
    m_host.savefilename = path;
    m_host.workfolder = QFileInfo(path).absolutePath();
    m_host.titleChanged();
    // Rows whose label names no event reach no table: the user learns how many, rather than a
    // plain success over results that are not there.
    // Settings that could not be read are kept as stored and saved back: the user learns which.
    const QString kept =
        report.keptSettings.isEmpty()
            ? QString()
            : QStringLiteral("\n") +
                  detail::tr("These settings could not be read; each is kept as stored and saved with the model:") +
                  QStringLiteral("\n") + report.keptSettings.join(QStringLiteral("\n"));
    if (report.rowsLeftOut > 0)
        m_host.notice(detail::tr("Notice"),
                      detail::tr("Model loaded in part: %1 of the %2 result rows in the file belong to no event and "
                                 "were left out.")
                              .arg(report.rowsLeftOut)
                              .arg(report.storedRows) +
                          kept);
    else
        m_host.notice(detail::tr("Notice"), QStringLiteral("Model Load succeed!") + kept);
}

// ---------------------------------------------------------------------------------------------
// results and exports

void ToolboxFiles::apply(const Frame &data)
{
    const auto [book, name] = m_host.table.resultBook(*model(), data);
    m_host.handOver(book, name);
}

std::shared_ptr<Sheetgrid> ToolboxFiles::occupancy() const
{
    return model() ? occupancySheet(*model()) : nullptr;
}

void ToolboxFiles::exportTableResult()
{
    if (!m_host.requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), m_host.workfolder);
    const std::optional<Dict> parm = m_host.ask(m_host.hooks.exportTable, context);
    if (!parm)
        return;
    // Only events with a result table have rows to give; the others are counted so the user
    // learns that they were left out and why.
    const std::int64_t input = readInteger(*parm, "input", 0);
    const toolbox::Choice choice = toolbox::choiceFromIndex(input);
    const std::size_t chosen = model()->chosenEvents(choice).size(), withTables = model()->chosenTables(choice).size();
    if (readText(*parm, "target", QStringLiteral("app")) == QLatin1String("app"))
        apply(model()->builtresult(input));
    else
        exportTable(*model(), *parm);
    // kept until another message replaces it: a user back from another window still sees that the file was written
    m_host.status(detail::tr("export Table Result Finished!"), 0);
    // The events the choice passes over are told too: an event added by hand after the user
    // checked, marked or filtered the others is not among them, and went without a word.
    const auto all = std::size_t(model()->size());
    QStringList said;
    if (chosen > withTables)
        said << detail::tr("The result holds %1 of the %2 chosen events. %3 left out: they have no result table "
                           "yet (an event added by hand gets one when its steps are confirmed).")
                    .arg(withTables)
                    .arg(chosen)
                    .arg(chosen - withTables);
    if (all > chosen) {
        const QString which = choice == toolbox::Choice::Filtered  ? detail::tr("the events the filter shows")
                              : choice == toolbox::Choice::Checked ? detail::tr("the checked events")
                                                                   : detail::tr("the marked events");
        said << detail::tr("%1 of the %2 events are not among %3 and are not in the result.")
                    .arg(all - chosen)
                    .arg(all)
                    .arg(which);
    }
    if (!said.isEmpty())
        m_host.notice(detail::tr("Notice"), said.join(QLatin1Char(' ')));
}

void ToolboxFiles::exportRawData()
{
    if (!m_host.requireDocument())
        return;
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), m_host.workfolder);
    const std::optional<Dict> parm = m_host.ask(m_host.hooks.exportRaw, context);
    if (!parm)
        return;
    if (readText(*parm, "savetype", QStringLiteral("s")) == QLatin1String("s")) {
        toolbox::exportRawdata(*model(), *parm);
        m_host.status(detail::tr("exportRawData Finished!"), 0);
    } else if (m_host.confirmWrite(QStringLiteral("export"), *parm)) {
        m_host.startBatch(*parm, &toolbox::RunBatch::runexportrawdata, false);
    }
}

void ToolboxFiles::exportMarked()
{
    if (!m_host.requireDocument())
        return;
    const int written = exportMarkedStages(*model(), m_host.doc.rawdata(), m_host.workfolder);
    m_host.notice(detail::tr("Notice"), detail::tr("Export markersignal finished!"));
    m_host.status(detail::tr("%1 marked stages written to %2").arg(written).arg(m_host.workfolder), 5000);
}

void ToolboxFiles::exportStates()
{
    if (m_host.requireDocument())
        exportStageStates(*model(), m_host.doc.rawdata(), m_host.workfolder);
}

}  // namespace tvn::toolboxui
