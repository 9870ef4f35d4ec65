// The toolbox window's line edits: each sends its change to the document controller and has the
// views follow (step and time lines); the result charts and spectra it opens. The hand edits of
// the event list are in toolboxedits.cpp.
#include <QLoggingCategory>

#include <qcustomplot.h>

#include "base/dictread.h"
#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/eventstats.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

// ---------------------------------------------------------------------------------------------
// step and time lines

void RaridovuVuzuRed::updatetimesteps()
{
    qCDebug(lcToolbox) << "update times";
    const std::optional<ToolboxDocument::Retimed> done = m_doc.retime(m_pane.timeLineValues());
    if (!done)
        return;
    m_pane.followRetime(done->levels);
    if (!done->emptyStages.isEmpty())
        status(detail::tr("Stages without samples: %1").arg(done->emptyStages.join(QStringLiteral(", "))), 5000);
    updatecurrentsteps();
}

void RaridovuVuzuRed::updatecurrentsteps()
{
    std::vector<double> lines = m_pane.currentLineValues();
    if (lines.size() < 2)
        return;
    qCDebug(lcToolbox) << "update current steps";
    const double baseline = lines.front();
    lines.erase(lines.begin());
    if (!m_doc.relevel(baseline, lines))
        return;
    tbmodel->updatedata(signalmodel->currentTable());
    updatefitdata();
}

void RaridovuVuzuRed::updatefitdata()
{
    if (const std::optional<std::vector<double>> fit = m_doc.refit())
        m_pane.showEventFit(*fit);
}

std::pair<double, double> RaridovuVuzuRed::getmask() const
{
    if (!lr)
        throw ValueError(QStringLiteral("no region is selected"));
    const auto [a, b] = lr->region();
    return {std::min(a, b), std::max(a, b)};
}

// ---------------------------------------------------------------------------------------------
// results

void RaridovuVuzuRed::buildstaticsFigure()
{
    if (!requireDocument() || signalmodel->events().empty())
        return;
    // the events that pass the list's filter (all of them without one), one row each: stage
    // rows are not events
    const std::unique_ptr<toolbox::SignalModel> shown = filtered_signals();
    Frame table;
    try {
        table = eventSummaryRows(*shown);
    } catch (const ValueError &) {
        status(detail::tr("No event has a stage table yet."), 5000);
        return;
    }
    m_figures.eventSummary(table);
}

void RaridovuVuzuRed::allpointhist()
{
    if (requireDocument())
        m_figures.allPointHist(workmodel == QLatin1String("signalmode"));
}

std::optional<Dict> RaridovuVuzuRed::askDialog(const ToolboxDialogHooks::RecordDialog &slot, const Dict &context)
{
    if (!slot) {
        status(detail::tr("This dialog is not available in this build."), 5000);
        return std::nullopt;
    }
    return slot(this, context);
}

// ---------------------------------------------------------------------------------------------
// spectra

void RaridovuVuzuRed::spectral(const char *kind, const ToolboxDialogHooks::RecordDialog &dialog,
                               void (toolbox::RunBatch::*op)())
{
    if (!requireDocument())
        return;
    if (signalmodel->size() == 0 && QLatin1String(kind) != QLatin1String("psd")) {
        status(detail::tr("The document holds no events."), 5000);  // not a silent end before any dialog
        return;
    }
    Dict context;
    context.insert(QStringLiteral("defaultsPath"), workfolder);
    context.insert(QStringLiteral("kind"), QString::fromLatin1(kind));
    const std::optional<Dict> parm = askDialog(dialog, context);
    if (!parm)
        return;
    // the event on display, computed here; every event as a job
    if (readInteger(*parm, "input", 1) == 0)
        m_figures.currentEventSpectral(QString::fromLatin1(kind), *parm);
    else if (confirmWrite(QString::fromLatin1(kind), *parm))
        startBatch(*parm, op, false);
}

void RaridovuVuzuRed::stftallsignal()
{
    spectral("stft", hooks.stft, &toolbox::RunBatch::runstft);
}

void RaridovuVuzuRed::signalPSD()
{
    spectral("psd", hooks.psd, &toolbox::RunBatch::runpsd);
}

void RaridovuVuzuRed::superletsanalysis()
{
    spectral("superlets", hooks.superlets, &toolbox::RunBatch::runsuperlets);
}

void RaridovuVuzuRed::rcplotallsignal()
{
    spectral("recurrence", hooks.recurrence, &toolbox::RunBatch::runRecurrencePlot);
}

}  // namespace tvn::toolboxui
