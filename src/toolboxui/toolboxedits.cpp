#include "toolboxui/toolboxedits.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/errors.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/blockadebench_text.h"

Q_DECLARE_LOGGING_CATEGORY(lcToolbox)

namespace tvn::toolboxui {

void ToolboxEdits::addBoundaryPoint(std::int64_t index)
{
    if (!w.signalmodel)
        return;
    const int most = toolbox::fitModeView(w.signalmodel->fitmode()).boundaryPoints;
    if (most > 0 && std::int64_t(w.temppoint.size()) >= most) {
        w.showNotice(detail::tr("Alert"), detail::tr("In single step model only 2 boundary point needed!"));
        return;
    }
    w.m_pane.addPoint(index);
}

void ToolboxEdits::stepsFromPoints()
{
    if (!w.m_doc.hasCurrentEvent() || w.signalmodel->currentsignal().signal())
        return;
    std::vector<BoundaryPoint> points;
    for (const auto &item : w.temppoint)
        points.push_back(item.second);
    const std::shared_ptr<Frame> table = points.size() < 2 ? nullptr : w.m_doc.manualSteps(points);
    if (!table) {
        w.showNotice(detail::tr("Alert"), detail::tr("only one boundary!"));
        return;
    }
    w.tbmodel->updatedata(table);
    w.updatestatus();
    w.updateplot();
}

void ToolboxEdits::toggleManualMode()
{
    QAction *manual = w.actioncontainer.at(QStringLiteral("actionManualAdd"));
    if (!w.signalmodel) {
        const QSignalBlocker block(manual);
        manual->setChecked(false);
        w.requireDocument();
        return;
    }
    if (manual->isChecked()) {
        w.signalmodel->setFitmode(QStringLiteral("manual"));
        w.listView->setEnabled(false);
        w.s1 = w.m_pane.drawWithStartMarks();
        w.addselecter();
        w.workmodel = QStringLiteral("manualmode");
        w.actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(true);
        w.updatestatus();
        w.pw->replot();
    } else {
        w.s1.clear();
        w.actioncontainer.at(QStringLiteral("actionaddsignal"))->setEnabled(false);
        w.workmodel = QStringLiteral("signalmode");
        w.listView->setEnabled(true);
        w.clearplot();
        if (w.datalistmodel && w.datalistmodel->rowCount() > 0) {
            w.listView->setCurrentIndex(w.datalistmodel->index(0));
            w.signalviewupdate();
        }
    }
}

void ToolboxEdits::addManualEvent()
{
    if (!w.signalmodel || w.workmodel != QLatin1String("manualmode") || !w.lr)
        return;
    const auto [start, end] = w.getmask();
    const std::optional<QString> key = w.m_doc.addManualEvent(start, end);
    if (!key) {
        w.status(detail::tr("The region is narrower than one sample."), 5000);
        return;
    }
    w.datalistmodel->resetmodel();
    w.updatestatus();
    const double span[2] = {start, end};
    w.addsigmarker(*key, span);
}

void ToolboxEdits::askFilter()
{
    if (!w.signalmodel || w.signalmodel->size() == 0)
        return;
    Dict context;
    context.insert(QStringLiteral("title"), QCoreApplication::translate("Raridovuvuzured", "Data Query"));
    const std::optional<QString> text = w.hooks.query ? w.hooks.query(&w, context) : std::nullopt;
    if (!text || text->isEmpty())
        return;
    w.filterlistmodel->addnewfilter(*text);
    qCDebug(lcToolbox) << "start filter";
}

void ToolboxEdits::markSelected()
{
    if (!w.signalmodel)
        return;
    const QList<int> rows = w.tbselrows();
    if (!rows.isEmpty() && w.m_doc.mark(rows))
        w.tbmodel->updatedata(w.signalmodel->currentTable());
}

void ToolboxEdits::unmarkCurrent()
{
    if (!w.m_doc.hasCurrentEvent())
        return;
    w.m_doc.unmarkCurrent();
    w.tbmodel->updatedata(w.signalmodel->currentTable());
}

void ToolboxEdits::unmarkAll()
{
    if (!w.signalmodel)
        return;
    w.m_doc.unmarkAll();
    if (w.m_doc.hasCurrentEvent())
        w.tbmodel->updatedata(w.signalmodel->currentTable());
}

void ToolboxEdits::deleteCurrent()
{
    if (!w.m_doc.hasCurrentEvent())
        return;
    const int row = w.currentsignalindex();
    if (!w.m_doc.deleteCurrent())
        return;
    w.datalistmodel->resetmodel();
    w.updatestatus();
    // The event that took the deleted one's place is shown, so nothing deleted stays on screen.
    if (w.datalistmodel->rowCount() == 0) {
        w.tbmodel->updatedata({});
        w.clearplot();
        return;
    }
    w.selectRow(std::clamp(row, 0, w.datalistmodel->rowCount() - 1));
    w.signalviewupdate();
}

void ToolboxEdits::resetCurrent()
{
    if (!w.m_doc.hasCurrentEvent())
        return;
    w.m_doc.resetCurrent();
    w.datalistmodel->resetmodel();
    w.tbmodel->updatedata(w.signalmodel->currentTable());
    w.updateplot();
    w.updatestatus();
}

void ToolboxEdits::resetAll()
{
    if (!w.signalmodel)
        return;
    w.m_doc.resetAll();
    w.datalistmodel->resetmodel();
    w.tbmodel->updatedata({});
    w.updateplot();
    w.updatestatus();
}

void ToolboxEdits::deleteAll()
{
    if (!w.signalmodel)
        return;
    w.m_doc.deleteAll();
    w.datalistmodel->resetmodel();
    w.clearplot();
    w.updatestatus();
}

}  // namespace tvn::toolboxui
