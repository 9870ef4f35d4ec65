// Figures read with no window: the item holds its document (or, while a project is opened, its
// figure as stored, built then), and its chart window is made when the visibility rule shows the
// item's folder or the item is opened.
#include <algorithm>

#include <QApplication>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QThread>

#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/executor.h"
#include "plot/figure.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/projectcontroller.h"
#include "shell/transfercontroller.h"
#include "shell/unbuiltfigure.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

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
                                         const QString &figtype, std::shared_ptr<UnbuiltFigure> unbuilt)
{
    if (!stored.content || !stored.view)
        throw ValueError(QStringLiteral("a stored figure needs its content and its window"));
    auto record = std::make_shared<tvn::project::FigureRecord>();
    record->content = std::move(stored.content);
    record->figtype = figtype;
    record->figDM = QStringLiteral("2D");
    record->viewed = true;
    m_tree.addFigureItem(record, itemname);
    m_windows.enterPending(record, m_tree.currentRoot().value_or(QString()), std::move(stored.view),
                           std::move(unbuilt));
    // read while no project is being opened (a figure file imported), it shows at once
    if (m_deferring == 0)
        showStoredFigure(record);
}

void FigureController::makePendingCharts(const QString &folder, FigureNotice *collect)
{
    std::vector<WindowArea::PendingChart> pending = m_windows.takePending(folder);
    if (!buildUnbuilt(pending)) {
        // cancelled: the folder's figures wait, as stored, for the next time it is shown
        for (WindowArea::PendingChart &p : pending)
            m_windows.putBack(std::move(p));
        return;
    }
    FigureNotice notice;
    for (WindowArea::PendingChart &p : pending)
        if (const auto record = p.figure.lock())
            guarded(QStringLiteral("show figure"), [&] { makeChartWindow(record, p, notice); });
    if (collect) {
        collect->undrawn << notice.undrawn;
        collect->undrawnUncopied << notice.undrawnUncopied;
        collect->partial << notice.partial;
    } else {
        tellFigures(notice);
    }
}

namespace {

// Runs fn on the GUI thread and waits for it: from a job, through the GUI thread's event loop (the
// drawing job keeps it turning), or at once on the GUI thread itself.
void onGuiThread(const std::function<void()> &fn)
{
    if (QThread::currentThread() == qApp->thread())
        fn();
    else
        QMetaObject::invokeMethod(qApp, fn, Qt::BlockingQueuedConnection);
}

}  // namespace

bool FigureController::buildUnbuilt(const std::vector<WindowArea::PendingChart> &pending)
{
    struct Build {
        std::shared_ptr<UnbuiltFigure> figure;
        tvn::windowkinds::StoredFigureBuild build;
        std::optional<tvn::windowkinds::StoredFigure> made;
        QString failure;
    };
    struct Builds {
        std::vector<Build> list;
        bool abandoned = false;  // the GUI thread's alone: the user cancelled, read nothing more
    };
    auto builds = std::make_shared<Builds>();
    std::size_t values = 0;
    const std::vector<int> numbered = plot::figureNumbers();
    for (const WindowArea::PendingChart &p : pending) {
        if (!p.unbuilt || p.unbuilt->isBuilt() || p.figure.expired())
            continue;
        try {
            values += p.unbuilt->storedValues();
        } catch (const std::exception &) {
            // its reading below says why
        }
        builds->list.push_back({p.unbuilt, {}, std::nullopt, QString()});
    }
    if (builds->list.empty())
        return true;
    // Run by the job. Each figure's group is read on the GUI thread, which alone uses HDF5, while
    // the job waits, one figure at a time, so the window stands still for one reading at most; the
    // documents being built are reached from here alone until the job has ended.
    const auto buildAll = [raw = builds.get()] {
        for (Build &b : raw->list) {
            if (tvn::cancelRequested())
                return;
            onGuiThread([raw, &b] {
                if (raw->abandoned)
                    return;
                try {
                    b.build = b.figure->read();
                } catch (const std::exception &e) {
                    b.failure = errorMessage(e);
                }
            });
            if (!b.build)
                continue;
            try {
                b.made = b.build();
            } catch (const std::exception &e) {
                b.failure = errorMessage(e);
            }
        }
    };
    const bool built = m_windows.buildStoredFigures
                           ? m_windows.buildStoredFigures(values, &m_shell.parent, builds, buildAll)
                           : (buildAll(), true);
    if (!built) {
        builds->abandoned = true;
        // the figures of the cancelled builds live on until the job stops; their numbers go now,
        // so the next chart does not count them
        for (const int number : plot::figureNumbers())
            if (!std::binary_search(numbered.begin(), numbered.end(), number))
                plot::closeFigure(number);
        return false;
    }
    for (Build &b : builds->list) {
        if (!b.made) {
            b.figure->failed(b.failure);
            continue;
        }
        try {
            b.figure->adopt(std::move(*b.made));
        } catch (const std::exception &e) {
            b.figure->failed(errorMessage(e));
        }
    }
    return true;
}

tvn::windowkinds::ChartWindow *
FigureController::showStoredFigure(const std::shared_ptr<tvn::project::FigureRecord> &record)
{
    if (!record)
        return nullptr;
    if (tvn::windowkinds::ChartWindow *open = m_windows.chartOf(record.get()))
        return open;
    FigureNotice notice;
    tvn::windowkinds::ChartWindow *made = nullptr;
    if (std::optional<WindowArea::PendingChart> pending = m_windows.takePending(record.get())) {
        if (!buildUnbuilt({*pending})) {
            m_windows.putBack(std::move(*pending));
            return nullptr;
        }
        made = makeChartWindow(record, *pending, notice);
    } else if (const auto failed = m_windows.unbuilt.constFind(record.get()); failed != m_windows.unbuilt.constEnd())
        // opened again: the reason again, without building again
        (failed->uncopied ? notice.undrawnUncopied : notice.undrawn)
            << unbuiltLine(failed->folder, itemName(record, failed->folder), failed->reason);
    tellFigures(notice);
    return made;
}

QString FigureController::itemName(const std::shared_ptr<tvn::project::FigureRecord> &record,
                                   const QString &folder) const
{
    // the item's name now (it may have been renamed while it had no window)
    if (m_tree.project.contains(folder) && m_tree.project.at(folder).contains(QStringLiteral("Figure")))
        for (const auto &[itemname, item] : m_tree.project.at(folder).at(QStringLiteral("Figure")))
            if (item.figure() == record)
                return itemname;
    return QString();
}

QString FigureController::unbuiltLine(const QString &folder, const QString &name, const QString &reason) const
{
    // worded as the open words a figure it could not read
    return m_shell.translate("Tarvena", "folder %1, %2: %3")
        .arg(folder, m_shell.translate("Tarvena", "figures"),
             QStringLiteral("figure '%1' cannot be drawn: %2").arg(name.left(80), reason));
}

QString FigureController::partialLine(const FigurePart &part) const
{
    return m_shell.translate("Tarvena", "folder %1, %2: %3")
        .arg(part.folder, m_shell.translate("Tarvena", "figures"),
             QStringLiteral("figure '%1', %2").arg(part.figure.left(80), part.part.text()));
}

QStringList FigureController::partialLines(const QList<FigurePart> &parts) const
{
    QStringList lines;
    for (const FigurePart &p : parts)
        lines << partialLine(p);
    return lines;
}

QStringList FigureController::undrawnSections(const FigureNotice &notice) const
{
    QStringList sections;
    if (!notice.undrawn.isEmpty())
        sections << m_shell.translate("Tarvena", "These figures cannot be drawn; each keeps what was stored "
                                                 "and is saved with the project:") +
                        QLatin1Char('\n') + failureLines(notice.undrawn);
    // Only the stored file's bytes hold these whole: promised no further than a save keeps them.
    if (!notice.undrawnUncopied.isEmpty())
        sections << QStringLiteral("These figures cannot be drawn, and their stored groups cannot be copied; each "
                                   "keeps what was stored and goes back with the project as stored while nothing of "
                                   "its folder's figures changes. Once they change, a save that cannot keep it names "
                                   "it and asks first:") +
                        QLatin1Char('\n') + failureLines(notice.undrawnUncopied);
    return sections;
}

void FigureController::tellFigures(const FigureNotice &notice)
{
    if (notice.isEmpty())
        return;
    // one box for one showing: the figures that cannot be drawn, then those read in part
    QStringList sections = undrawnSections(notice);
    if (!notice.partial.isEmpty())
        sections << QStringLiteral("These figures were read in part; each line names the part and says whether it "
                                   "is kept as stored (and saved with the project) or left out:") +
                        QLatin1Char('\n') + failureLines(partialLines(notice.partial));
    const QString text = sections.join(QStringLiteral("\n\n"));
    if (!notice.anyUndrawn())
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text, QMessageBox::Ok);
    else
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Notice"), text, QMessageBox::Ok);
}

tvn::windowkinds::ChartWindow *
FigureController::makeChartWindow(const std::shared_ptr<tvn::project::FigureRecord> &record,
                                  WindowArea::PendingChart &pending, FigureNotice &notice)
{
    const QString name = itemName(record, pending.folder);
    if (name.isNull())
        return nullptr;
    tvn::windowkinds::ChartWindow *chart = nullptr;
    try {
        // a figure kept as stored is built here
        chart = pending.make ? pending.make() : nullptr;
    } catch (const std::exception &e) {
        // The item stays with its stored group: dropping it, as an open that builds every figure
        // drops one it cannot build, would lose the figure from the next save.
        const QString reason = errorMessage(e);
        qCCritical(lcWorkbench).noquote() << QStringLiteral("figure:%1, load error: %2").arg(name.left(80), reason);
        const bool uncopied = pending.unbuilt && !pending.unbuilt->groupCopies();
        m_windows.unbuilt.insert(record.get(), {pending.folder, reason, uncopied});
        (uncopied ? notice.undrawnUncopied : notice.undrawn) << unbuiltLine(pending.folder, name, reason);
        return nullptr;
    }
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
    // Told where its window is made, once: what the reading left out or kept as stored would
    // otherwise go unseen until a save wrote the figure without the parts left out.
    if (record->content)
        for (const LoadProblem &part : record->content->loadProblems())
            notice.partial.append({pending.folder, name, part});
    return chart;
}

}  // namespace tvn::shell
