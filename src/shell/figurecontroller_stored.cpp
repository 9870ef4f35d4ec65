// Figures read with no window: the item holds its document, and its chart window is made when
// the visibility rule shows the item's folder or the item is opened.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/projectcontroller.h"
#include "shell/transfercontroller.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

using namespace tvn;

namespace tvn::shell {

FigureController::DeferredWindows::DeferredWindows(FigureController &figures) : m_figures(figures)
{
    ++m_figures.m_deferring;
}

FigureController::DeferredWindows::~DeferredWindows()
{
    --m_figures.m_deferring;
}

void FigureController::adoptStoredFigure(tvn::windowkinds::StoredFigure stored, const QString &itemname,
                                         const QString &figtype)
{
    if (!stored.content || !stored.view)
        throw ValueError(QStringLiteral("a stored figure needs its content and its window"));
    auto record = std::make_shared<tvn::project::FigureRecord>();
    record->content = std::move(stored.content);
    record->figtype = figtype;
    record->figDM = QStringLiteral("2D");
    record->viewed = true;
    m_tree.addFigureItem(record, itemname);
    m_windows.enterPending(record, m_tree.currentRoot().value_or(QString()), std::move(stored.view));
    // read while no project is being opened (a figure file imported), it shows at once
    if (m_deferring == 0)
        showStoredFigure(record);
}

void FigureController::makePendingCharts(const QString &folder)
{
    for (WindowArea::PendingChart &pending : m_windows.takePending(folder))
        if (const auto record = pending.figure.lock())
            guarded(QStringLiteral("show figure"), [&] { makeChartWindow(record, pending); });
}

tvn::windowkinds::ChartWindow *
FigureController::showStoredFigure(const std::shared_ptr<tvn::project::FigureRecord> &record)
{
    if (!record)
        return nullptr;
    if (tvn::windowkinds::ChartWindow *open = m_windows.chartOf(record.get()))
        return open;
    std::optional<WindowArea::PendingChart> pending = m_windows.takePending(record.get());
    return pending ? makeChartWindow(record, *pending) : nullptr;
}

tvn::windowkinds::ChartWindow *
FigureController::makeChartWindow(const std::shared_ptr<tvn::project::FigureRecord> &record,
                                  WindowArea::PendingChart &pending)
{
    // the item's name now (it may have been renamed while it had no window)
    QString name;
    const tvn::project::ProjectFolder *folder =
        m_tree.project.contains(pending.folder) ? &m_tree.project.at(pending.folder) : nullptr;
    if (folder && folder->contains(QStringLiteral("Figure")))
        for (const auto &[itemname, item] : folder->at(QStringLiteral("Figure")))
            if (item.figure() == record) {
                name = itemname;
                break;
            }
    if (name.isNull())
        return nullptr;
    tvn::windowkinds::ChartWindow *chart = pending.make ? pending.make() : nullptr;
    if (!chart)
        throw Error(QStringLiteral("the figure '%1' cannot be shown").arg(name));
    chart->info.insert(QStringLiteral("rootitem"), pending.folder);
    chart->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    chart->info.insert(QStringLiteral("itemname"), name);
    QWidget *widget = chart->figureWidget();
    widget->setWindowTitle(name);
    QMdiSubWindow *sub = m_shell.subWindows.addSubWindow(widget);
    sub->setWindowIcon(widget->windowIcon());
    sub->setWindowTitle(name);
    widget->show();
    tvn::widgets::placeSubWindow(sub);
    record->formID = sub;
    record->widgetID = chart;
    record->widgetGuard = widget;
    m_tree.figureWindowMade(tvn::project::ProjectItem(record));
    attachChartWindow(chart, record, pending.folder);
    return chart;
}

}  // namespace tvn::shell
