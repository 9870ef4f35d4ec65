// The toolbox window's editing actions: each sends its change to the document controller and has
// the views follow: step and time lines, boundary points and manual steps, manual events, marking,
// filtering and deletion; the result charts and spectra it opens.
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/dictread.h"
#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"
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

// ---------------------------------------------------------------------------------------------
// boundary points and manual steps

void RaridovuVuzuRed::pointdbclicked(std::int64_t index)
{
    if (!signalmodel)
        return;
    const int most = toolbox::fitModeView(signalmodel->fitmode()).boundaryPoints;
    if (most > 0 && std::int64_t(temppoint.size()) >= most) {
        showNotice(detail::tr("Alert"), detail::tr("In single step model only 2 boundary point needed!"));
        return;
    }
    m_pane.addPoint(index);
}

void RaridovuVuzuRed::generatesteps()
{
    if (!m_doc.hasCurrentEvent() || signalmodel->currentsignal().signal())
        return;
    std::vector<BoundaryPoint> points;
    for (const auto &item : temppoint)
        points.push_back(item.second);
    const std::shared_ptr<Frame> table = points.size() < 2 ? nullptr : m_doc.manualSteps(points);
    if (!table) {
        showNotice(detail::tr("Alert"), detail::tr("only one boundary!"));
        return;
    }
    tbmodel->updatedata(table);
    updatestatus();
    updateplot();
}

// ---------------------------------------------------------------------------------------------
// manual events

void RaridovuVuzuRed::entrymanualsplit()
{
    QAction *manual = actioncontainer.at(QStringLiteral("actionManualAdd"));
    if (!signalmodel) {
        const QSignalBlocker block(manual);
        manual->setChecked(false);
        requireDocument();
        return;
    }
    if (manual->isChecked()) {
        signalmodel->setFitmode(QStringLiteral("manual"));
        listView->setEnabled(false);
        s1 = m_pane.drawWithStartMarks();
        addselecter();
        workmodel = QStringLiteral("manualmode");
        actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(true);
        updatestatus();
        pw->replot();
    } else {
        s1.clear();
        actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(false);
        workmodel = QStringLiteral("signalmode");
        listView->setEnabled(true);
        clearplot();
        if (datalistmodel && datalistmodel->rowCount() > 0) {
            listView->setCurrentIndex(datalistmodel->index(0));
            signalviewupdate();
        }
    }
}

std::pair<double, double> RaridovuVuzuRed::getmask() const
{
    if (!lr)
        throw ValueError(QStringLiteral("no region is selected"));
    const auto [a, b] = lr->region();
    return {std::min(a, b), std::max(a, b)};
}

void RaridovuVuzuRed::addsignal()
{
    if (!signalmodel || workmodel != QLatin1String("manualmode") || !lr)
        return;
    const auto [start, end] = getmask();
    const std::optional<QString> key = m_doc.addManualEvent(start, end);
    if (!key) {
        status(detail::tr("The region is narrower than one sample."), 5000);
        return;
    }
    datalistmodel->resetmodel();
    updatestatus();
    const double span[2] = {start, end};
    addsigmarker(*key, span);
}

// ---------------------------------------------------------------------------------------------
// marking, filtering, deletion

void RaridovuVuzuRed::querymarksignal()
{
    if (!signalmodel || signalmodel->size() == 0)
        return;
    Dict context;
    context.insert(QStringLiteral("title"), QCoreApplication::translate("Raridovuvuzured", "Data Query"));
    const std::optional<QString> text = hooks.query ? hooks.query(this, context) : std::nullopt;
    if (!text || text->isEmpty())
        return;
    filterlistmodel->addnewfilter(*text);
    qCDebug(lcToolbox) << "start filter";
}

void RaridovuVuzuRed::marksignal()
{
    if (!signalmodel)
        return;
    const QList<int> rows = tbselrows();
    if (!rows.isEmpty() && m_doc.mark(rows))
        tbmodel->updatedata(signalmodel->currentTable());
}

void RaridovuVuzuRed::unmarksignal()
{
    if (!m_doc.hasCurrentEvent())
        return;
    m_doc.unmarkCurrent();
    tbmodel->updatedata(signalmodel->currentTable());
}

void RaridovuVuzuRed::unmarksignalall()
{
    if (!signalmodel)
        return;
    m_doc.unmarkAll();
    if (m_doc.hasCurrentEvent())
        tbmodel->updatedata(signalmodel->currentTable());
}

void RaridovuVuzuRed::deletesignal()
{
    if (!m_doc.hasCurrentEvent())
        return;
    const int row = currentsignalindex();
    if (!m_doc.deleteCurrent())
        return;
    datalistmodel->resetmodel();
    updatestatus();
    // The event that took the deleted one's place is shown, so nothing deleted stays on screen.
    if (datalistmodel->rowCount() == 0) {
        tbmodel->updatedata({});
        clearplot();
        return;
    }
    selectRow(std::clamp(row, 0, datalistmodel->rowCount() - 1));
    signalviewupdate();
}

void RaridovuVuzuRed::resetsignal()
{
    if (!m_doc.hasCurrentEvent())
        return;
    m_doc.resetCurrent();
    datalistmodel->resetmodel();
    tbmodel->updatedata(signalmodel->currentTable());
    updateplot();
    updatestatus();
}

void RaridovuVuzuRed::resetallsignal()
{
    if (!signalmodel)
        return;
    m_doc.resetAll();
    datalistmodel->resetmodel();
    tbmodel->updatedata({});
    updateplot();
    updatestatus();
}

void RaridovuVuzuRed::deleteallsignal()
{
    if (!signalmodel)
        return;
    m_doc.deleteAll();
    datalistmodel->resetmodel();
    clearplot();
    updatestatus();
}

// ---------------------------------------------------------------------------------------------
// results

void RaridovuVuzuRed::buildstaticsFigure()
{
    if (!requireDocument() || signalmodel->events().empty())
        return;
    // the events that pass the list's filter (all of them without one)
    const std::unique_ptr<toolbox::SignalModel> shown = filtered_signals();
    Frame table;
    try {
        table = shown->builtresult(0);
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
        status(detail::tr("The document holds no events."), 5000);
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
    else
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
