// Results of the recording views: extraction workbooks, charts of spectra, histograms, current-
// voltage curves and time-frequency maps, the nanopore toolboxes and the fitted-signal viewer.
#include <QLoggingCategory>
#include <QMdiSubWindow>

#include "base/errormessage.h"
#include "base/errors.h"
#include "shell/workbench.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;
using namespace tvn::shell;

namespace {

// Counts the toolboxes open at the same time, as held in windows.nptbContain. The warning in
// openToolbox spells the number out in its text, so a change here needs the same change there.
constexpr int kMaxToolboxes = 5;

}  // namespace

// Gives back a folder that exists in the project, which may differ from the one passed in. Callers
// have to file the result under the returned name, not under their own argument. The normal case
// is silent; the fallback tells the user where the result went.
QString Tarvena::resultFolder(const QString &folder)
{
    if (projecttree->project.contains(folder))
        return folder;
    // The folder went (or none was chosen) while the result was made: it is kept, not lost.
    QString current = projecttree->currentRoot().value_or(QString());
    // The current root can itself be empty or gone. Then the first key of the project map is
    // taken, and a folder is added only when the project has none at all.
    if (!projecttree->project.contains(current))
        current = projecttree->project.isEmpty() ? projecttree->addfolder() : projecttree->project.begin().key();
    // A folder just added has no tree node yet, and the callers go on to select a node below this
    // folder.
    if (!treeRoot.contains(current))
        updateItemsView();
    dialogs().information(this, translate("Tarvena", "Notice"),
                          translate("Tarvena", "The result's folder is gone; it was stored in %1.").arg(current),
                          QMessageBox::Ok);
    return current;
}

// Common end of signalextracted and manualanalysisresult. A null result is dropped without a
// message. The text in logText must hold %1 for the folder and %2 for the item name.
void Tarvena::storeResult(const std::shared_ptr<TvnTbModel> &result, const QString &name, const QString &folder,
                          const char *logText)
{
    if (!result)
        return;
    const QString target = resultFolder(folder);
    // Has to come before addTableItem, which takes no folder argument of its own.
    projecttree->updateviewfolder(target, QStringLiteral("Table"));
    // The log uses the name handed back here, as it need not equal the requested one.
    const QString stored = projecttree->addTableItem(result, name);
    selectTreeNode(target, QStringLiteral("Table"));
    qCInfo(lcWorkbench).noquote() << QString::fromLatin1(logText).arg(target, stored);
}

void Tarvena::signalextracted(const QString &uuid, const std::shared_ptr<TvnTbModel> &result, const QString &folder)
{
    storeResult(result, uuid, folder, "signal extracted %1/%2");
}

void Tarvena::manualanalysisresult(const std::shared_ptr<TvnTbModel> &result, const QString &uuid, const Dict &info)
{
    // The folder travels in the info dictionary. An empty rootitem matches no chosen folder and is
    // left to resultFolder to settle.
    storeResult(result, uuid, info.value(QStringLiteral("rootitem")).toString(), "signal extracted manual %1/%2");
}

// Opens one toolbox in a fixed order: limit, factory, record, callbacks, show, registration.
// signalinfo is null when the toolbox is opened without a record, and initdata is then not called.
// Each early return leaves windows.nptbContain as it was.
void Tarvena::openToolbox(const Dict &info, const Dict *signalinfo)
{
    if (windows.nptbContain.size() >= kMaxToolboxes) {
        dialogs().warning(this, translate("Tarvena", "Alert"),
                          QStringLiteral("Only no more than 5 instance of nanopore toolbox is supported"),
                          QMessageBox::Ok);
        return;
    }
    if (!windows.toolbox) {
        notAvailable(translate("Tarvena", "The nanopore toolbox"));
        return;
    }
    ToolboxWindow *box = windows.toolbox(info);
    if (!box)
        return;
    if (signalinfo) {
        // A record the toolbox refuses leaves no hidden window behind.
        try {
            box->initdata(*signalinfo);
        } catch (...) {
            // The box is not yet shown, connected or registered here, so deleting its widget
            // undoes the whole opening. The rethrow leaves the report to the caller.
            delete box->widget();
            throw;
        }
    }
    box->applytable = [this](const std::shared_ptr<TvnTbModel> &result, const QString &uuid, const Dict &i) {
        // The inner function captures the callback's arguments by reference, so it must run before
        // this callback returns.
        guarded(QStringLiteral("toolbox result"), [&] { manualanalysisresult(result, uuid, i); });
    };
    // The key is the native window id as decimal text. closesignal has to deliver the same text,
    // or the entry would stay in the map and go on counting towards the limit.
    const QString key = QString::number(quintptr(box->widget()->winId()));
    box->closesignal = [this](const QString &winId) { manualanalysisobjclose(winId); };
    box->widget()->show();
    windows.nptbContain.insert(key, box);
}

void Tarvena::nanoporeanalysis(const Dict &signalinfo, const Dict &forminfo)
{
    // The order of the arguments turns round here: openToolbox takes the form information first
    // and the record second.
    openToolbox(forminfo, &signalinfo);
}

void Tarvena::openmanualsignalanalysiswidgetV2()
{
    const CurrentItem current = currentSelectedItem();
    openToolbox({{QStringLiteral("rootitem"), current.rootitem},
                 {QStringLiteral("childitem"), current.childitem},
                 {QStringLiteral("itemname"), current.itemname}},
                nullptr);
}

void Tarvena::manualanalysisobjclose(const QString &winId)
{
    // Frees one place under kMaxToolboxes.
    windows.nptbContain.remove(winId);
}

// ---- charts ------------------------------------------------------------------------------------

void Tarvena::dockChart(ChartWindow *window, const QString &folder)
{
    // Filed in the result's own folder, so its visibility and its removal act on that folder.
    projecttree->updateviewfolder(folder, QStringLiteral("Figure"));
    window->info.insert(QStringLiteral("rootitem"), folder);
    window->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    // The window title becomes the item name, so it must be set before docking, as drawChart does.
    adoptChart(window, window->figureWidget()->windowTitle());
    selectTreeNode(folder, QStringLiteral("Figure"));
}

// Puts the chart into the MDI area and ties three things together: the sub-window, the shared
// FigureRecord in the project and the window's close callback. The figtype tag must be filled
// beforehand, since it is copied into the record here.
void Tarvena::adoptChart(ChartWindow *window, const QString &itemname, const QString &figDM)
{
    QWidget *widget = window->figureWidget();
    QMdiSubWindow *sub = mdiMain->addSubWindow(widget);
    sub->setWindowIcon(widget->windowIcon());
    widget->show();
    placeSubWindow(sub);
    auto record = std::make_shared<FigureRecord>();
    record->formID = sub;
    record->widgetID = window;
    record->widgetGuard = widget;
    record->figtype = window->tag.value(QStringLiteral("figtype")).toString();
    record->figDM = figDM;
    record->viewed = true;
    // Closing removes this chart's own item only (a later chart of the same name is another item).
    window->closeSignal = [this, weak = std::weak_ptr<FigureRecord>(record)](const Dict &info, const QString &title) {
        const ItemAddress address{info.value(QStringLiteral("rootitem")).toString(),
                                  info.value(QStringLiteral("childitem")).toString(),
                                  info.value(QStringLiteral("itemname")).toString()};
        const auto held = projecttree->findItem(address).figure();
        // The null test is needed as well as the comparison: an address that holds no figure and
        // an expired weak pointer both give null, and these would compare equal.
        if (held && held == weak.lock())
            figcloseevent(info, title);
    };
    projecttree->addFigureItem(record, itemname);
    windows.enterChart(record.get(), window);
    markItemWindow(widget, QStringLiteral("figure"),
                   ItemAddress{projecttree->currentRoot().value_or(QString()), QStringLiteral("Figure"),
                               window->info.value(QStringLiteral("itemname")).toString()});
    tvn::followItem(*projecttree, ProjectItem(record), *window);
}

// Returns true only once the chart is docked. info is taken by value, so the address written into
// it stays local to this call.
bool Tarvena::drawChart(const QString &figtype, Dict info, const Dict &plotdata, const QString &title)
{
    // The folder is settled before the chart is built, because the factory receives the final
    // address in info.
    const QString folder = resultFolder(info.value(QStringLiteral("rootitem")).toString());
    info.insert(QStringLiteral("rootitem"), folder);
    info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    info.insert(QStringLiteral("itemname"), title);
    ChartWindow *chart = nullptr;
    try {
        // An empty factory counts as an unsupported kind and ends in the same message as a factory
        // that returns null.
        chart = windows.visual2D ? windows.visual2D(figtype, info, plotdata) : nullptr;
    } catch (const std::exception &e) {
        // a kind this build draws, whose data it cannot: the chart's own message
        qCWarning(lcWorkbench).noquote() << figtype << "not drawn:" << e.what();
        dialogs().information(this, translate("Tarvena", "Alert"), errorMessage(e), QMessageBox::Ok);
        return false;
    }
    if (!chart) {
        qCCritical(lcWorkbench) << "Unsupported Fig!";
        dialogs().information(this, translate("Tarvena", "Alert"), QStringLiteral("Unsupported Fig!"), QMessageBox::Ok);
        return false;
    }
    chart->tag.insert(QStringLiteral("figtype"), figtype);
    chart->figureWidget()->setWindowTitle(title);
    dockChart(chart, folder);
    return true;
}

void Tarvena::genepsdfig(const Dict &info, const Dict &plotdata)
{
    const QString folder = info.value(QStringLiteral("rootitem")).toString();
    // The title is built from the requested folder: for a folder "A" it is "AFigurepsd", even if
    // resultFolder files the chart elsewhere.
    drawChart(QStringLiteral("Curvechart1ax"), info, plotdata, folder + QStringLiteral("Figurepsd"));
}

// Takes the results named allpointhist, timefreq and ivcurve and ignores other names silently.
// Most kinds keep their plot data under "data"; for timefreq the whole content dictionary is the
// plot data.
void Tarvena::analyzeapply(const Dict &result)
{
    const QString name = result.value(QStringLiteral("name")).toString();
    if (name != QLatin1String("allpointhist") && name != QLatin1String("timefreq") && name != QLatin1String("ivcurve"))
        return;
    const Dict content = result.dict(QStringLiteral("content"));
    const Dict info = content.dict(QStringLiteral("info"));
    Dict plotdata = content.dict(QStringLiteral("data"));
    if (name == QLatin1String("timefreq"))
        plotdata = content;
    // A chart of a kind without a class is refused; the current-voltage table is stored anyway.
    drawChart(content.value(QStringLiteral("figtype")).toString(), info, plotdata,
              info.value(QStringLiteral("itemname")).toString());
    if (name == QLatin1String("ivcurve")) {
        const Dict source = content.dict(QStringLiteral("source"));
        const auto table = content.value(QStringLiteral("table")).value<std::shared_ptr<TvnTbModel>>();
        // The table goes to the folder of its source record, which is resolved apart from the
        // chart's folder. For a source item "rec1" the table is requested under the name "IVrec1".
        const QString folder = resultFolder(source.value(QStringLiteral("rootitem")).toString());
        selectTreeNode(folder, QStringLiteral("Table"));
        projecttree->updateviewfolder(folder, QStringLiteral("Table"));
        if (table)
            projecttree->addTableItem(table,
                                      QStringLiteral("IV") + source.value(QStringLiteral("itemname")).toString());
    }
}

// ---- the fitted-signal viewer ------------------------------------------------------------------

void Tarvena::viewfittedSignal()
{
    const TreeSelection node = getcurrentTreeSelected();
    const int row = tableWidget_PE->currentRow();
    // currentRow gives -1 when no row is current. The row is also an index into viewitem, whose
    // first column holds the item name.
    if (row == -1 || node.childitem != QLatin1String("Table") || row >= projecttree->viewitem.size())
        return;
    const ItemAddress record{node.rootitem, node.childitem, projecttree->viewitem.at(row).at(0).toString()};
    const auto workbook = projecttree->getitem(record).workbook();
    const auto *result = workbook ? workbook->find(QStringLiteral("result")) : nullptr;
    // Three cases end here: no sheet called result, a sheet pointer that is null, and a sheet
    // without fit data. The code below dereferences all of them unchecked.
    if (!result || !*result || !(*result)->fitdata)
        return;
    const QString title = QStringLiteral("SignalView_") + record.itemname;
    // One viewer per workbook: a second request brings the open one forward.
    for (QMdiSubWindow *sub : mdiMain->subWindowList()) {
        QWidget *w = sub->widget();
        // Windows are recognised by their properties, not by their titles. childitem needs no
        // comparison, as only Table items get this far.
        if (w && w->property("widgettype").toString() == QLatin1String("SignalFigure") &&
            w->property("rootitem").toString() == record.rootitem &&
            w->property("itemname").toString() == record.itemname) {
            mdiMain->setActiveSubWindow(sub);
            sub->showNormal();
            return;
        }
    }
    if (!windows.signalview) {
        notAvailable(translate("Tarvena", "The fitted-signal view"));
        return;
    }
    QStringList sheets = workbook->keys();
    bool ok = false;
    QString chosen;
    if (windows.referenceSheet) {
        const std::optional<QString> picked = windows.referenceSheet(this, sheets);
        ok = picked.has_value();
        chosen = picked.value_or(QString());
    } else {
        chosen = dialogs().item(this, translate("Tarvena", "Set Reference"), translate("Tarvena", "Sheet"), sheets,
                                false, &ok);
    }
    // Cancelling does not stop the viewer. It falls back to the result sheet, whose presence was
    // checked above, so the lookup by name below finds its sheet.
    if (!ok || !workbook->contains(chosen))
        chosen = QStringLiteral("result");
    // The fit data comes from the result sheet whichever sheet was chosen; the choice sets only
    // the second argument.
    SignalViewWindow *view = windows.signalview(*(*result)->fitdata, *workbook->at(chosen));
    view->setinfo(record);
    // The viewer has its own close: the workbook's sheet window keeps its view status.
    view->closeSignal = [](const ItemAddress &, const QString &) {};
    tvn::followItem(*projecttree, projecttree->getitem(record), *view);
    view->widget()->setWindowTitle(title);
    markItemWindow(view->widget(), QStringLiteral("SignalFigure"), record);
    QMdiSubWindow *sub = mdiMain->addSubWindow(view->widget());
    // A closed viewer is destroyed and leaves the sub-window list, so the search above does not
    // bring back a closed one and the next request builds a new viewer.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    view->_initplot();
    view->widget()->show();
    placeSubWindow(sub);
}
