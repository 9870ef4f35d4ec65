// Opening items in sub-windows and keeping each item's view status in step with its window.

#include <QMdiArea>
#include <QMdiSubWindow>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "shell/projectcontroller.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

using namespace tvn;

namespace tvn::shell {

// Enters the window in the view table and sets the handler that undoes the item's view status at
// closing. The handler holds its own copy of `item`, so it still reaches that item once the tree
// has it under another name or not at all.
void ItemWindowController::followItem(const tvn::project::ProjectItem &item, tvn::windowkinds::ItemWindow &window)
{
    tvn::project::followItem(m_tree, item, window);
    windows.enterView(window);
    // Settled while the window opens, because the closing handler gets an address and no kind; it
    // picks between the sheet's close path and the one shared by recordings and cameras.
    const bool table = bool(item.workbook());
    window.closeSignal = [this, item, table](const tvn::project::ItemAddress &address, const QString &) {
        // The close handlers look the item up by the window's address. A window that outlived its
        // item, or whose item was renamed, clears the view status of its own item instead.
        if (m_tree.findItem(address) == item) {
            if (table)
                tablecloseevent(address);
            else
                rawfigcloseevent(address);
        } else if (TVNDictBase *status = item.itemBase()) {
            // Example: a window opened as "A" whose item is now "B" still reports "A". The lookup
            // does not give this item, so the captured one is marked closed here and whatever now
            // bears the name "A" is left alone.
            status->setViewed(false);
            status->setForm(nullptr);
            status->setWidget(nullptr);
        }
    };
}

// Makes a chart through the factory registered for `figtype`. A kind that is not registered and
// one registered with an empty function both end in KeyError, and a factory that returns null ends
// in Error, so callers need no null check.
tvn::windowkinds::ChartWindow *WindowArea::newChart(const QString &figtype) const
{
    const auto kind = figattrsnew.constFind(figtype);
    if (kind == figattrsnew.constEnd() || !*kind)
        throw KeyError(QStringLiteral("no chart of the kind '%1'").arg(figtype));
    tvn::windowkinds::ChartWindow *chart = (*kind)();
    if (!chart)
        throw Error(QStringLiteral("the chart of the kind '%1' cannot be created").arg(figtype));
    return chart;
}

// Keyed by the workbook's address, so entering the same workbook again replaces its former window.
// tablecloseevent() takes the entry out through leaveSheet().
void WindowArea::enterSheet(const TvnTbModel *workbook, tvn::windowkinds::SheetWindow *window)
{
    sheetViews.insert(workbook, {window->widget(), window});
}

tvn::windowkinds::SheetWindow *WindowArea::sheetOf(const TvnTbModel *workbook) const
{
    const auto it = sheetViews.constFind(workbook);
    // The guard is tested before the window pointer is handed out: an entry can outlast its
    // widget, and the stored pointer must not be used after that.
    return it != sheetViews.constEnd() && it->guard ? it->window : nullptr;
}

void WindowArea::enterChart(const tvn::project::FigureRecord *figure, tvn::windowkinds::ChartWindow *window)
{
    // entries of windows gone go first, so the table holds the open windows only
    for (auto it = chartViews.begin(); it != chartViews.end();)
        it = it->guard ? std::next(it) : chartViews.erase(it);
    // A figure shown again gets its new window in place of the former entry.
    chartViews.insert(figure, {window->figureWidget(), window});
}

// Null means never entered as well as window gone. showStoredFigure() relies on this: a null
// answer sends it on to the pending entry, a window is returned as it is.
tvn::windowkinds::ChartWindow *WindowArea::chartOf(const tvn::project::FigureRecord *figure) const
{
    const auto it = chartViews.constFind(figure);
    return it != chartViews.constEnd() && it->guard ? it->window : nullptr;
}

// Searches folder, kind and name for the item whose form is `sub`, and builds the address from the
// keys on the way, so it gives the name the tree uses now, not the one the window was opened with.
// No match gives an empty pair. `sub` must be a real sub-window, since closed items have a null
// form.
std::pair<tvn::project::ItemAddress, tvn::project::ProjectItem>
ItemWindowController::itemShownIn(const QMdiSubWindow *sub) const
{
    for (const auto &[folder, kinds] : m_tree.project)
        for (const auto &[kind, items] : kinds)
            for (const auto &[name, candidate] : items)
                if (candidate.form() == sub)
                    return {tvn::project::ItemAddress{folder, kind, name}, candidate};
    return {};
}

// Maps a widget back to its item window; followItem() enters sheets, recordings and cameras here.
// Entries whose widget is gone are swept on each call, as closing a window does not remove them.
void WindowArea::enterView(tvn::windowkinds::ItemWindow &window)
{
    for (auto it = itemViews.begin(); it != itemViews.end();)
        it = it->guard ? std::next(it) : itemViews.erase(it);
    itemViews.insert(window.widget(), {window.widget(), &window});
}

tvn::windowkinds::ItemWindow *WindowArea::viewOf(const QWidget *widget) const
{
    const auto it = itemViews.constFind(widget);
    return it != itemViews.constEnd() && it->guard ? it->window : nullptr;
}

// A waiting figure stands in two tables: `pendingCharts` lists the entries by folder,
// `pendingFolder` tells which folder a figure waits in. Both must change together, or a figure is
// listed but cannot be found by its pointer. The entry refers to the figure weakly, so waiting
// does not keep a removed item alive.
void WindowArea::enterPending(const std::shared_ptr<tvn::project::FigureRecord> &figure, const QString &folder,
                              std::function<tvn::windowkinds::ChartWindow *()> make,
                              std::shared_ptr<UnbuiltFigure> unbuilt)
{
    // Taking out an earlier entry first keeps a figure from waiting twice and getting two windows.
    // It also forgets the reason of an earlier failed build.
    dropPending(figure.get());
    pendingCharts[folder].push_back({figure, folder, std::move(make), std::move(unbuilt)});
    pendingFolder.insert(figure.get(), folder);
}

// Returns an entry taken for a build that was cancelled. It is discarded if the item has gone
// meanwhile, or if the figure was entered anew, in which case the newer entry stands. The returned
// entry goes to the end of its folder's list.
void WindowArea::putBack(PendingChart pending)
{
    const std::shared_ptr<tvn::project::FigureRecord> figure = pending.figure.lock();
    if (!figure || pendingFolder.contains(figure.get()))
        return;
    pendingFolder.insert(figure.get(), pending.folder);
    pendingCharts[pending.folder].push_back(std::move(pending));
}

// Empties the folder's list and hands the entries over. The caller then owns them:
// makePendingCharts() must put them back when the build is cancelled, or those figures would have
// nothing left to be shown from.
std::vector<WindowArea::PendingChart> WindowArea::takePending(const QString &folder)
{
    std::vector<PendingChart> taken = pendingCharts.take(folder);
    for (const PendingChart &p : taken)
        if (const auto figure = p.figure.lock())
            pendingFolder.remove(figure.get());
    // an entry whose item went without being announced holds nothing to show
    std::erase_if(taken, [](const PendingChart &p) { return p.figure.expired(); });
    return taken;
}

// Takes one figure's entry, for an item opened before its folder was shown. Empty when the figure
// is not waiting.
std::optional<WindowArea::PendingChart> WindowArea::takePending(const tvn::project::FigureRecord *figure)
{
    const auto folder = pendingFolder.constFind(figure);
    if (folder == pendingFolder.constEnd())
        return std::nullopt;
    std::vector<PendingChart> &list = pendingCharts[*folder];
    std::optional<PendingChart> taken;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->figure.lock().get() == figure) {
            // Moved out before the erase destroys the slot; the loop then stops, because erasing
            // invalidates the iterator.
            taken = std::move(*it);
            list.erase(it);
            break;
        }
    // A folder with nothing left to show keeps no empty list.
    if (list.empty())
        pendingCharts.remove(*folder);
    // Erased last: `folder` points into this table, and the lines above still read the folder's
    // name through it.
    pendingFolder.erase(folder);
    return taken;
}

// Forgets a figure entirely. The returned entry is discarded, which frees its window maker and its
// share in the unbuilt figure; with the failure reason gone too, showStoredFigure() has nothing
// more to repeat for it.
void WindowArea::dropPending(const tvn::project::FigureRecord *figure)
{
    takePending(figure);
    unbuilt.remove(figure);
}

// Does nothing when `form` is null or not a sub-window, as the cast then gives null.
void ItemWindowController::raiseItemWindow(QObject *form)
{
    // An open window comes forward, also one that the visibility rule had hidden.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(form)) {
        m_shell.subWindows.setActiveSubWindow(sub);
        // show() alone would leave a minimised window minimised.
        if (sub->isMinimized())
            sub->showNormal();
        else
            sub->show();
    }
}

// Opens the item of the selected row according to the kind of the current tree node.
void ItemWindowController::alldatatableEntrance()
{
    const int row = m_shell.currentRow();
    // -1 stands for no current row; the upper bound guards the access to `viewitem` below if the
    // model holds fewer rows than the row asked for.
    if (row == -1 || row >= m_tree.viewitem.size())
        return;
    const TreeSelection node = m_shell.currentNode();
    // The row supplies only the name, from its first column; folder and kind come from the tree
    // node.
    const tvn::project::ItemAddress record{node.rootitem, node.childitem, m_tree.viewitem.at(row).at(0).toString()};
    if (node.childitem == QLatin1String("Data")) {
        allentranceOfrawdatafig();
    } else if (node.childitem == QLatin1String("Table")) {
        createtvntable(record);
    } else if (node.childitem == QLatin1String("Figure")) {
        auto fig = m_tree.getitem(record).figure();
        // a figure whose folder was not shown yet gets its window now (or says why it cannot)
        if (fig && !fig->formID)
            figures().showStoredFigure(fig);
        // Tested again because showStoredFigure() sets `formID` when it makes the window. After a
        // failed or cancelled build it is still null and there is nothing to activate.
        if (fig && fig->formID) {
            m_shell.subWindows.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(fig->formID.data()));
            if (fig->formID->isMinimized())
                fig->formID->showNormal();
        }
    }
}

// Opens the workbook's sheet window, or raises the one it has. The window is wired and filled
// first and the workbook marked as viewed last, so an exception on the way leaves it closed and
// the next opening starts afresh.
void ItemWindowController::createtvntable(const tvn::project::ItemAddress &info)
{
    tvn::project::ProjectItem item = m_tree.getitem(info);
    const auto workbook = item.workbook();
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(info.itemname));
    if (workbook->viewed()) {
        raiseItemWindow(workbook->form());
        return;
    }
    if (!windows.sheet) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The sheet window"));
        return;
    }
    tvn::windowkinds::SheetWindow *window = windows.sheet(&m_shell.parent);
    window->getpj = [this](const QString &source) { return m_tree.getsheet(source); };
    window->workfolder = [this] { return m_projects.project.defaultsPath; };
    window->widget()->setWindowTitle(info.itemname);
    window->setinfo(info);
    followItem(item, *window);
    // The workbook is looked up by address at the time of the reset, and an address that no longer
    // leads to a workbook changes nothing.
    window->resetdataSignal = [this](const tvn::project::ItemAddress &address,
                                     const OrderedDict<QString, std::shared_ptr<Sheetgrid>> &result) {
        const auto target = m_tree.getitem(address).workbook();
        if (!target)
            return;
        // The same workbook object keeps its view status and log and takes exactly these sheets.
        target->clear();
        for (const auto &[name, sheet] : result)
            target->insert(name, sheet);
        m_shell.refreshStatus();
    };
    markItemWindow(window->widget(), QStringLiteral("Table"), info);
    // The area wraps the widget in a sub-window and takes it over; it is this wrapper that is
    // stored as the form, and which raiseItemWindow() expects.
    QMdiSubWindow *sub = m_shell.subWindows.addSubWindow(window->widget());
    sub->setWindowIcon(window->widget()->windowIcon());
    window->widget()->show();
    tvn::widgets::placeSubWindow(sub);
    window->_initdataset(workbook);
    workbook->setForm(sub);
    workbook->setWidget(window->widget());
    workbook->setViewed(true);
    windows.enterSheet(workbook.get(), window);
}

void ItemWindowController::createNewTable()
{
    // A sheet nobody can show would only clutter the project.
    if (!windows.sheet) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The sheet window"));
        return;
    }
    // createtvntable() makes the same check on the factory, but too late here: addnewTable() has
    // entered the item by then.
    createtvntable(m_tree.addnewTable());
}

// Reached through the handler set in followItem() when the address still leads to the window's own
// item.
void ItemWindowController::tablecloseevent(const tvn::project::ItemAddress &info)
{
    try {
        tvn::project::ProjectItem item = m_tree.getitem(info);
        if (auto workbook = item.workbook()) {
            workbook->setViewed(false);
            workbook->setForm(nullptr);
            workbook->setWidget(nullptr);
            windows.leaveSheet(workbook.get());
        }
    } catch (const Error &) {
        // The item left the project while its window stayed open (a new project was started).
    }
}

void ItemWindowController::allentranceOfrawdatafig()
{
    const int row = m_shell.currentRow();
    if (row == -1 || row >= m_tree.viewitem.size())
        return;
    const TreeSelection node = m_shell.currentNode();
    if (node.childitem != QLatin1String("Data"))
        return;
    const tvn::project::ItemAddress record{node.rootitem, node.childitem, m_tree.viewitem.at(row).at(0).toString()};
    const tvn::project::ProjectItem item = m_tree.getitem(record);
    // Data items of other kinds have no view to open.
    if (!item.recording() && !item.camera())
        return;
    // A viewed item must end here, because the two create methods below do not test for an open
    // window and would make a second one.
    if (item.viewed()) {
        // Only activated, not restored from minimised (the sheet entrance restores).
        if (auto *sub = qobject_cast<QMdiSubWindow *>(item.form()))
            m_shell.subWindows.setActiveSubWindow(sub);
        return;
    }
    if (item.recording())
        createRawDatafig(record, record.itemname);
    else
        createCameralayoutform(record, record.itemname);
}

// Stores the address on the widget as Qt properties. They are a snapshot: renaming the item does
// not alter them by itself.
void markItemWindow(QWidget *widget, const QString &widgettype, const tvn::project::ItemAddress &address)
{
    widget->setProperty("widgettype", widgettype);
    widget->setProperty("rootitem", address.rootitem);
    widget->setProperty("childitem", address.childitem);
    widget->setProperty("itemname", address.itemname);
}

namespace {

// A recording or camera view: wired to the controller, shown in a sub-window, and recorded in the
// item's view status only once it is shown (a view that fails to build leaves the item closed).
// The analysis results of a recording view reach the controller's slots inside the error boundary.
void connectResults(ItemWindowController &, FigureController &, tvn::project::Projecttree &,
                    tvn::windowkinds::CameraWindow *)
{
}
// Chosen over the empty camera overload by the type of the view pointer, which lets openDataView()
// serve both. The handlers hold references, so the controllers and the tree must outlive the view.
void connectResults(ItemWindowController &items, FigureController &figures, tvn::project::Projecttree &tree,
                    tvn::windowkinds::RecordingWindow *view)
{
    view->extrateSignal = [&items](const QString &name, const std::shared_ptr<TvnTbModel> &result,
                                   const QString &folder) {
        guarded(QStringLiteral("signal extracted"), [&] { items.signalextracted(name, result, folder); });
    };
    view->psdsignal = [&figures](const Dict &info, const Dict &data) {
        guarded(QStringLiteral("PSD"), [&] { figures.genepsdfig(info, data); });
    };
    view->sigVisualanalysis = [&figures](const Dict &result) {
        guarded(QStringLiteral("analysis"), [&] { figures.analyzeapply(result); });
    };
    view->manualSignal = [&items](const Dict &signalinfo, const Dict &forminfo) {
        // The toolbox takes the form first and the signal second, the reverse of how they arrive.
        // The signal goes as a pointer to the caller's argument, valid only during this call.
        guarded(QStringLiteral("nanopore toolbox"), [&] { items.openToolbox(forminfo, &signalinfo); });
    };
    // an edit of the recording marks the project unsaved: without it the close and New Project
    // questions would let that edit go without a word
    view->recordingChanged = [&tree] {
        guarded(QStringLiteral("recording changed"), [&] {
            emit tree.projectchanged(true);
            tree.currentviewupdate();
        });
    };
}

// `Item` is the pointer to the recording or camera data, and `View` its window. The handlers are
// connected before the model is set, so nothing the view reports while loading is missed. A
// further view type needs its own connectResults() overload.
template <typename View, typename Item>
void openDataView(ItemWindowController &items, FigureController &figures, tvn::project::Projecttree &tree,
                  QMdiArea *area, View *view, const Item &item, const tvn::project::ItemAddress &info,
                  const QString &windowtitle, const QString &widgettype)
{
    markItemWindow(view->widget(), widgettype, info);
    connectResults(items, figures, tree, view);
    view->setinfo(info);
    items.followItem(tvn::project::ProjectItem(item), *view);
    view->transdatasignal = [&items](const tvn::project::ItemAddress &address,
                                     const std::shared_ptr<TvnTbModel> &data) {
        items.transdatatotable(address, data);
    };
    view->widget()->setWindowTitle(windowtitle);
    QMdiSubWindow *sub = area->addSubWindow(view->widget());
    sub->setWindowIcon(view->widget()->windowIcon());
    view->setmodel(item);
    view->widget()->show();
    // recording and camera views keep the size the area gives a new sub-window
    sub->show();
    item->setForm(sub);
    item->setWidget(view->widget());
    item->setViewed(true);
}

}  // namespace

// The factory is tested first and the item's type next, so no view is made for an address that is
// not a recording. The caller has to make sure that the item is not open yet.
void ItemWindowController::createRawDatafig(const tvn::project::ItemAddress &info, const QString &windowtitle)
{
    if (!windows.recording) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The recording view"));
        return;
    }
    const auto recording = m_tree.getitem(info).recording();
    if (!recording)
        throw TypeError(QStringLiteral("'%1' is not a recording").arg(info.itemname));
    openDataView(*this, figures(), m_tree, &m_shell.subWindows, windows.recording(&m_shell.parent), recording, info,
                 windowtitle, QStringLiteral("RawDataFigure"));
}

void ItemWindowController::createCameralayoutform(const tvn::project::ItemAddress &info, const QString &windowtitle)
{
    if (!windows.camera) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The camera view"));
        return;
    }
    const auto camera = m_tree.getitem(info).camera();
    if (!camera)
        throw TypeError(QStringLiteral("'%1' is not camera data").arg(info.itemname));
    openDataView(*this, figures(), m_tree, &m_shell.subWindows, windows.camera(&m_shell.parent), camera, info,
                 windowtitle, QStringLiteral("SpeDataFigure"));
}

// Serves both kinds of data view. Unlike a sheet, these have no table entry to leave; their entry
// in `itemViews` is swept when the next view is entered.
void ItemWindowController::rawfigcloseevent(const tvn::project::ItemAddress &info)
{
    try {
        tvn::project::ProjectItem item = m_tree.getitem(info);
        if (auto recording = item.recording()) {
            recording->setViewed(false);
            recording->setWidget(nullptr);
            recording->setForm(nullptr);
        } else if (auto camera = item.camera()) {
            camera->setViewed(false);
            camera->setWidget(nullptr);
            camera->setForm(nullptr);
        }
    } catch (const Error &) {
        // The item left the project while its view stayed open.
    }
}

void ItemWindowController::transdatatotable(const tvn::project::ItemAddress &info,
                                            const std::shared_ptr<TvnTbModel> &data)
{
    // The node is selected first because the model adds items into the folder in view. For data
    // sent from folder "F", this selects F's "Table" node, the item is added there, and the
    // address becomes F, "Table" and the name that addTableItem() returned.
    m_projects.selectTreeNode(info.rootitem, QStringLiteral("Table"));
    const QString name = m_tree.addTableItem(data);
    const TreeSelection node = m_shell.currentNode();
    createtvntable({node.rootitem, node.childitem, name});
}

}  // namespace tvn::shell
