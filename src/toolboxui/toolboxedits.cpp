/*
 * Carries out the window's edit commands: each method checks that it applies, has the document
 * make the change and then brings the views up to date. The order matters, because the event list,
 * table and plot read their content back from the document. After events are added, reset or
 * deleted, the list model is reset before its rows are used again. Manual mode is tracked in
 * `workmodel`, which toggleManualMode sets and addManualEvent tests.
 */
#include "toolboxui/toolboxedits.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include <QListView>

#include "fastview/traceplot.h"
#include "toolbox/itemmodels.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/toolboxdocument.h"
#include "toolboxui/tracepane.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

void ToolboxEdits::addBoundaryPoint(std::int64_t index)
{
    if (!m_host.doc.signalmodel)
        return;
    // A limit of zero or less means any number of points. With a limit of 2 the third point is
    // refused and the two already placed stay.
    const int most = toolbox::fitModeView(m_host.doc.signalmodel->fitmode()).boundaryPoints;
    if (most > 0 && std::int64_t(m_host.pane.temppoint.size()) >= most) {
        m_host.notice(detail::tr("Alert"), QStringLiteral("In single step model only 2 boundary point needed!"));
        return;
    }
    m_host.pane.addPoint(index);
}

void ToolboxEdits::stepsFromPoints()
{
    // An event that already has a table is left alone without a message. As this is settled first,
    // the notice below is shown only for too few points.
    if (!m_host.doc.hasCurrentEvent() || m_host.doc.signalmodel->currentsignal().signal())
        return;
    std::vector<BoundaryPoint> points;
    for (const auto &item : m_host.pane.temppoint)
        points.push_back(item.second);
    const std::shared_ptr<Frame> table = points.size() < 2 ? nullptr : m_host.doc.manualSteps(points);
    if (!table) {
        m_host.notice(detail::tr("Alert"), QStringLiteral("only one boundary!"));
        return;
    }
    m_host.table->updatedata(table);
    m_host.statusChanged();
    m_host.replot();
}

void ToolboxEdits::toggleManualMode()
{
    QAction *manual = m_host.action(QStringLiteral("actionManualAdd"));
    if (!m_host.doc.signalmodel) {
        // setChecked emits toggled; the blocker keeps the signal from the action's slots while the
        // button is put back.
        const QSignalBlocker block(manual);
        manual->setChecked(false);
        m_host.requireDocument();
        return;
    }
    // The action already shows the state being entered. The event list is disabled in manual mode,
    // so no other event can be picked there while a region is being placed.
    if (manual->isChecked()) {
        m_host.doc.signalmodel->setFitmode(QStringLiteral("manual"));
        m_host.eventList.setEnabled(false);
        m_host.startMarks = m_host.pane.drawWithStartMarks();
        m_host.addRegion();
        m_host.workmodel = QStringLiteral("manualmode");
        m_host.statusChanged();
        m_host.plot.replot();
    } else {
        m_host.startMarks.clear();
        m_host.workmodel = QStringLiteral("signalmode");
        m_host.eventList.setEnabled(true);
        m_host.clearPlot();
        // Leaving manual mode shows the first event again; with an empty list the plot stays
        // cleared.
        if (m_host.events && m_host.events->rowCount() > 0) {
            m_host.eventList.setCurrentIndex(m_host.events->index(0));
            m_host.showEvent();
        }
    }
}

void ToolboxEdits::addManualEvent()
{
    if (!m_host.doc.signalmodel || m_host.workmodel != QLatin1String("manualmode") || !m_host.region)
        return;
    const auto [start, end] = m_host.mask();
    const std::optional<QString> key = m_host.doc.addManualEvent(start, end);
    if (!key) {
        // refused at once: an event of no sample has no level or duration and fails every step that reads it
        m_host.status(detail::tr("The region is narrower than one sample."), 5000);
        return;
    }
    m_host.events->resetmodel();
    m_host.statusChanged();
    // The marker spans the region as drawn, in seconds, while the stored event has its limits cut
    // down to whole samples.
    const double span[2] = {start, end};
    m_host.addMarker(*key, span);
}

void ToolboxEdits::askFilter()
{
    if (!m_host.doc.signalmodel || m_host.doc.signalmodel->size() == 0)
        return;
    Dict context;
    context.insert(QStringLiteral("title"), QCoreApplication::translate("Raridovuvuzured", "Data Query"));
    // Without a query hook, or with an empty answer, no filter is added.
    const std::optional<QString> text = m_host.hooks.query ? m_host.hooks.query(&m_host.window, context) : std::nullopt;
    if (!text || text->isEmpty())
        return;
    m_host.filters->addnewfilter(*text);
    qCDebug(lcToolbox) << "start filter";
}

void ToolboxEdits::markSelected()
{
    if (!m_host.doc.signalmodel)
        return;
    const QList<int> rows = m_host.selectedRows();
    // mark returns false when the event has no table, and the view then keeps what it shows.
    if (!rows.isEmpty() && m_host.doc.mark(rows))
        m_host.table->updatedata(m_host.doc.signalmodel->currentTable());
}

void ToolboxEdits::unmarkCurrent()
{
    if (!m_host.doc.hasCurrentEvent())
        return;
    m_host.doc.unmarkCurrent();
    m_host.table->updatedata(m_host.doc.signalmodel->currentTable());
}

void ToolboxEdits::unmarkAll()
{
    if (!m_host.doc.signalmodel)
        return;
    m_host.doc.unmarkAll();
    if (m_host.doc.hasCurrentEvent())
        m_host.table->updatedata(m_host.doc.signalmodel->currentTable());
}

void ToolboxEdits::deleteCurrent()
{
    if (!m_host.doc.hasCurrentEvent())
        return;
    // Read before the deletion, because the list is reset afterwards and the row is needed to
    // choose the next event.
    const int row = m_host.currentRow();
    if (!m_host.doc.deleteCurrent())
        return;
    m_host.events->resetmodel();
    m_host.statusChanged();
    // The event that took the deleted one's place is shown: a deleted event must not stay on
    // screen as if it were still in the list.
    if (m_host.events->rowCount() == 0) {
        m_host.table->updatedata({});
        m_host.clearPlot();
        return;
    }
    // Of five events, deleting row 2 shows the one that moved up into row 2; deleting row 4 shows
    // row 3, now the last.
    m_host.selectRow(std::clamp(row, 0, m_host.events->rowCount() - 1));
    m_host.showEvent();
}

void ToolboxEdits::resetCurrent()
{
    if (!m_host.doc.hasCurrentEvent())
        return;
    m_host.doc.resetCurrent();
    m_host.events->resetmodel();
    m_host.table->updatedata(m_host.doc.signalmodel->currentTable());
    m_host.replot();
    m_host.statusChanged();
}

void ToolboxEdits::resetAll()
{
    if (!m_host.doc.signalmodel)
        return;
    m_host.doc.resetAll();
    m_host.events->resetmodel();
    // The table view is emptied rather than refilled, whichever event is current.
    m_host.table->updatedata({});
    m_host.replot();
    m_host.statusChanged();
}

void ToolboxEdits::deleteAll()
{
    if (!m_host.doc.signalmodel)
        return;
    // The document also returns to the manual fit mode here, while `workmodel` keeps its value.
    m_host.doc.deleteAll();
    m_host.events->resetmodel();
    m_host.clearPlot();
    m_host.statusChanged();
}

}  // namespace tvn::toolboxui
