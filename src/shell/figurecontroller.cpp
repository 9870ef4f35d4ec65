// Figures: restoring chart windows from figure stores, and their close handling.
#include <tuple>

#include <QHash>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScopeGuard>

#include "base/errormessage.h"
#include "base/errors.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "project/projecttree.h"
#include "project/scratchdir.h"
#include "project/storedgroup.h"
#include "shell/figurecontroller.h"
#include "shell/folderinview.h"
#include "shell/projectcontroller.h"
#include "shell/transfercontroller.h"
#include "shell/unbuiltfigure.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

// A figure's name becomes its window's title and a group name of the project file: a longer one
// is damage, and laying it out would hold the window.
constexpr qsizetype kMaxFigureName = 4096;

// The figure names of a store: its groups in listing order; for a figure folder its "figurelist"
// (the order) when it has one. A name listed again is read once, with a line in `notes`: it would
// open the same figure once more. The list does not choose the figures: a group it leaves out is
// read after the listed ones, and a list that is no list of names is reported as damaged and the
// groups are read, each with a line, so that a save does not drop a figure the file holds. Nothing
// of what `notes` names is lost: the next save writes a whole list.
QStringList figureNames(const h5::Group &root, bool folder, QStringList &notes)
{
    if (!folder || !h5::hasAttribute(root.id(), QStringLiteral("figurelist")))
        return root.children();
    QVariantList listed;
    QString damage;
    try {
        const QVariant value = h5::toVariant(h5::readAttribute(root.id(), QStringLiteral("figurelist")));
        if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
            damage = QStringLiteral("it holds %1, not a list of names").arg(QString::fromLatin1(value.typeName()));
        listed = value.toList();
        for (const QVariant &v : listed)
            if (damage.isEmpty() && v.typeId() != QMetaType::QString)
                damage = QStringLiteral("it lists %1, not a name").arg(QString::fromLatin1(v.typeName()));
    } catch (const std::exception &e) {
        damage = errorMessage(e);
    }
    if (!damage.isEmpty()) {
        notes << QStringLiteral("the figure list is damaged (%1); the figures are read from their groups")
                     .arg(damage.left(200));
        return root.children();
    }
    QStringList names;
    QHash<QString, int> times;
    for (const QVariant &v : listed) {
        const QString name = v.toString();
        if (times[name]++ == 0)
            names << name;
    }
    for (const QString &name : names)
        if (times.value(name) > 1)
            notes << QStringLiteral("figure '%1' is listed %2 times; it is read once")
                         .arg(name.left(80))
                         .arg(times.value(name));
    for (const QString &child : root.children())
        if (!times.contains(child) && root.isGroup(child)) {
            names << child;
            notes << QStringLiteral("figure '%1' is stored but not in the figure list; it is read after the "
                                    "listed ones")
                         .arg(child.left(80));
        }
    return names;
}

// The item record of a figure group and the name the figure takes: the record's "itemname". A
// record that cannot be read, is no record or names no figure is damaged: the figure keeps the
// name of its group (which the figure folder's writer names after the item), never a made-up one,
// and `damage` says why.
std::pair<Dict, QString> itemRecord(const h5::Group &figgroup, QString &damage)
{
    Dict record;
    try {
        const QVariant value = h5::toVariant(h5::readAttribute(figgroup.id(), QStringLiteral("charttypes")));
        if (Dict::isDict(value))
            record = value.value<Dict>();
        else
            damage = QStringLiteral("it holds %1, not a record").arg(QString::fromLatin1(value.typeName()));
    } catch (const std::exception &e) {
        damage = errorMessage(e);
    }
    const QVariant named = record.value(QStringLiteral("itemname"));
    if (damage.isEmpty() && (named.typeId() != QMetaType::QString || named.toString().isEmpty()))
        damage = QStringLiteral("it names no figure");
    if (damage.isEmpty())
        return {record, named.toString()};
    const QString group = figgroup.path().section(QLatin1Char('/'), -1);
    record.insert(QStringLiteral("itemname"), group);
    return {record, group};
}

}  // namespace

FigureController::FigureController(const ShellServices &shell, project::Projecttree &tree, ProjectController &projects,
                                   TransferController &transfers, ItemWindowController &items)
    : m_shell(shell), m_tree(tree), m_projects(projects), m_transfers(transfers), m_items(items),
      m_windows(items.windows)
{
}

windowkinds::ChartWindow *FigureController::showChartWindow(std::unique_ptr<windowkinds::ChartWindow> chart)
{
    if (!chart->info.contains(QStringLiteral("itemname")))
        chart->info.insert(QStringLiteral("itemname"), QStringLiteral("newfig"));
    const QString itemname = chart->info.value(QStringLiteral("itemname")).toString();
    windowkinds::ChartWindow *window = chart.release();
    window->figureWidget()->setWindowTitle(itemname);
    adoptChart(window, itemname);
    // The item lives in the model's current folder whatever folder the stored record names, and
    // closing the chart removes the item its info names: the two must agree.
    window->info.insert(QStringLiteral("rootitem"), m_tree.currentRoot().value_or(QString()));
    window->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    return window;
}

bool FigureController::loadprojectFigv2(h5::File &hf, const h5::Group &figgroup, QString *why, QStringList *told)
{
    QString itemname;
    std::unique_ptr<tvn::windowkinds::ChartWindow> chart;
    try {
        const QString figtype = h5::toVariant(h5::readAttribute(figgroup.id(), QStringLiteral("figtype"))).toString();
        QString damage;
        Dict charttypes;
        std::tie(charttypes, itemname) = itemRecord(figgroup, damage);
        if (itemname.size() > kMaxFigureName)
            throw FormatError(
                QStringLiteral("its name has %1 characters, more than %2").arg(itemname.size()).arg(kMaxFigureName));
        if (!damage.isEmpty()) {
            const QString line = QStringLiteral("figure '%1': its item record (charttypes) is damaged (%2); it keeps "
                                                "the name of its group")
                                     .arg(itemname.left(80), damage.left(200));
            qCWarning(lcWorkbench).noquote() << line;
            if (told)
                *told << line;
        }
        if (const auto reader = m_windows.storedFigures.constFind(figtype);
            reader != m_windows.storedFigures.constEnd()) {
            // read as a document now, shown as a chart window when the user first brings it up
            Dict info = charttypes;
            if (!info.contains(QStringLiteral("rootitem"))) {
                const TreeSelection node = m_shell.currentNode();
                info.insert(QStringLiteral("rootitem"), node.rootitem);
                info.insert(QStringLiteral("childitem"), node.childitem);
            }
            const QString &name = itemname;
            if (m_deferring == 0 || !m_reading) {
                windowkinds::StoredFigure built = (*reader)(figgroup, info)();
                if (built.content)
                    built.content->keepUndrawn(figgroup);
                adoptStoredFigure(std::move(built), name, figtype);
                return true;
            }
            // While a project is opened a figure is kept as stored and built when first shown:
            // a heavy one (a contour, millions of points) would hold the open before the tree
            // shows, for a figure nobody may look at. Its record is filed as its window files it.
            info.insert(QStringLiteral("rootitem"), m_tree.currentRoot().value_or(QString()));
            info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
            auto unbuilt = std::make_shared<UnbuiltFigure>(m_reading, figgroup.path(), std::move(info), *reader);
            adoptStoredFigure({unbuilt, [unbuilt] { return unbuilt->built().view(); }}, name, figtype, unbuilt);
            return true;
        }
        chart.reset(m_windows.newChart(figtype));
        chart->tag.insert(QStringLiteral("figtype"), figtype);
        chart->info = charttypes;
        chart->loadfig(hf, figgroup);
    } catch (const std::exception &e) {
        qCCritical(lcWorkbench).noquote()
            << QStringLiteral("figure:%1, load error: %2").arg(itemname.left(80), errorMessage(e));
        if (why)
            *why = errorMessage(e);
        return false;
    }
    if (!chart->info.contains(QStringLiteral("rootitem"))) {
        const TreeSelection node = m_shell.currentNode();
        chart->info.insert(QStringLiteral("rootitem"), node.rootitem);
        chart->info.insert(QStringLiteral("childitem"), node.childitem);
    }
    showChartWindow(std::move(chart));
    return true;
}

// Failures are listed; one bad group no longer ends the import.
void FigureController::readFigureStore(h5::File &store, bool folder, QStringList &failures, QStringList &notes)
{
    const h5::Group root = store.root();
    for (const QString &name : figureNames(root, folder, notes)) {
        bool restored = false;
        QString why;
        try {
            const h5::Group group = root.openGroup(name);
            // A figure of a kind this build has no chart for is kept as stored and saved back, so
            // the next save does not lose it.
            const std::optional<h5::PyValue> figtype = h5::findAttribute(group.id(), QStringLiteral("figtype"));
            if (figtype && figtype->isStr() && !m_windows.figattrsnew.contains(figtype->toStr())) {
                m_tree.keepItem(root, name, figtype->toStr(), QStringLiteral("Figure"));
                continue;
            }
            restored = loadprojectFigv2(store, group, &why, &notes);
        } catch (const std::exception &e) {
            why = errorMessage(e);
        }
        if (!restored)
            failures << (why.isEmpty() ? QStringLiteral("figure '%1' was not restored").arg(name.left(80))
                                       : QStringLiteral("figure '%1' was not restored: %2").arg(name.left(80), why));
    }
}

QStringList FigureController::importtvnfigfolderPath(const QString &path, QStringList *notes)
{
    // While a project is opened its figures wait to be built, in the folder's file: it is kept
    // (moved out of the open's scratch files) as long as one of them needs it.
    std::shared_ptr<tvn::project::KeptStore> kept;
    if (m_deferring > 0) {
        try {
            std::shared_ptr<tvn::project::ScratchDir> dir = m_keptDir.lock();
            if (!dir)
                m_keptDir = dir = std::make_shared<tvn::project::ScratchDir>();
            kept = std::make_shared<tvn::project::KeptStore>(dir, path);
        } catch (const Error &e) {
            // built now, as a figure file read on its own is
            qCWarning(lcWorkbench).noquote()
                << QStringLiteral("figures of %1 are built now: %2").arg(path, e.message());
        }
    }
    h5::File store;
    try {
        store = h5::File::openRead(kept ? kept->path() : path);
    } catch (const std::exception &e) {
        if (!kept)
            throw;
        // the file is named as the caller gave it, never by the scratch file it was moved to
        throw Error(errorMessage(e).replace(kept->path(), path));
    }
    QStringList failures;
    m_reading = kept;
    const auto reset = qScopeGuard([this] { m_reading.reset(); });
    readFigureStore(store, true, failures, notes ? *notes : failures);
    return failures;
}

QStringList FigureController::importTVNfigPaths(const QStringList &paths)
{
    QStringList failures;
    for (const QString &path : paths) {
        h5::File store = h5::File::openRead(path);
        readFigureStore(store, false, failures, failures);
    }
    return failures;
}

// Failures are listed; one bad file no longer ends the import of the later ones.
void FigureController::importFigureFile(const QStringList &paths, bool folder)
{
    for (const QString &path : folder ? paths.mid(0, 1) : paths) {
        try {
            const QStringList failures = folder ? importtvnfigfolderPath(path) : importTVNfigPaths({path});
            if (!failures.isEmpty()) {
                m_transfers.tellRefused(path, failures, true);
                m_shell.note(m_shell.translate("Tarvena", "Some figures could not be restored"));
            }
        } catch (const std::exception &e) {
            m_transfers.tellRefused(path, {errorMessage(e)}, false);
        }
    }
    m_projects.tellUnshown();
}

void FigureController::importTVNfig()
{
    const QStringList paths =
        m_shell.dialogs().openFileNames(&m_shell.parent, m_shell.translate("Tarvena", "Open tvnfigure file"), QString(),
                                        QStringLiteral("All supported File(*.tvnfig);;TVN Table File(*.tvnfig)"));
    if (!paths.isEmpty())
        importFigureFile(paths, false);
}

void FigureController::importtvnfigfolder()
{
    const QString path = m_shell.dialogs().openFileName(
        &m_shell.parent, m_shell.translate("Tarvena", "Open tvnfigure Folder"), QString(),
        QStringLiteral("All supported File(*.tvnfigz);;TVN Table File(*.tvnfigz)"));
    if (!path.isEmpty())
        importFigureFile({path}, true);
}

void FigureController::figcloseevent(const Dict &info)
{
    try {
        m_tree.dropitemwithname(info.value(QStringLiteral("rootitem")).toString(),
                                info.value(QStringLiteral("childitem")).toString(),
                                info.value(QStringLiteral("itemname")).toString());
    } catch (const Error &) {
        // The item already left the project (a new project was started while the chart was open).
        return;
    }
    m_projects.updateItemsView();
}

void FigureController::keepOutOfProject(QWidget &chart, const tvn::project::ProjectItem &item)
{
    QObject::disconnect(&m_tree, nullptr, &chart, nullptr);
    if (const auto figure = item.figure())
        m_windows.leaveChart(figure.get());
    chart.setProperty("rootitem", QString());
    chart.setProperty("childitem", QString());
}

bool FigureController::keptOutOfProject(const QWidget *widget)
{
    return widget && widget->property("widgettype").toString() == QLatin1String("figure") &&
           widget->property("rootitem").toString().isEmpty();
}

// ---- charts ------------------------------------------------------------------------------------

void FigureController::dockChart(tvn::windowkinds::ChartWindow *window, const QString &folder)
{
    fileChart(window, folder);
    m_tree.updateviewfolder(folder, QStringLiteral("Figure"));
    m_projects.selectTreeNode(folder, QStringLiteral("Figure"));
}

void FigureController::fileChart(tvn::windowkinds::ChartWindow *window, const QString &folder)
{
    // Filed in the result's own folder, so its visibility and its removal act on that folder.
    const FolderInView inView(m_tree, folder, QStringLiteral("Figure"));
    window->info.insert(QStringLiteral("rootitem"), folder);
    window->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    adoptChart(window, window->figureWidget()->windowTitle());
}

void FigureController::adoptChart(tvn::windowkinds::ChartWindow *window, const QString &itemname, const QString &figDM)
{
    QWidget *widget = window->figureWidget();
    QMdiSubWindow *sub = m_shell.subWindows.addSubWindow(widget);
    sub->setWindowIcon(widget->windowIcon());
    widget->show();
    tvn::widgets::placeSubWindow(sub);
    auto record = std::make_shared<tvn::project::FigureRecord>();
    record->formID = sub;
    record->widgetID = window;
    record->widgetGuard = widget;
    record->figtype = window->tag.value(QStringLiteral("figtype")).toString();
    record->figDM = figDM;
    record->viewed = true;
    m_tree.addFigureItem(record, itemname);
    attachChartWindow(window, record, m_tree.currentRoot().value_or(QString()));
}

void FigureController::attachChartWindow(tvn::windowkinds::ChartWindow *window,
                                         const std::shared_ptr<tvn::project::FigureRecord> &record,
                                         const QString &folder)
{
    // Closing removes this chart's own item only (a later chart of the same name is another item).
    window->closeSignal = [this, weak = std::weak_ptr<tvn::project::FigureRecord>(record)](const Dict &info,
                                                                                           const QString &) {
        const tvn::project::ItemAddress address{info.value(QStringLiteral("rootitem")).toString(),
                                                info.value(QStringLiteral("childitem")).toString(),
                                                info.value(QStringLiteral("itemname")).toString()};
        const auto held = m_tree.findItem(address).figure();
        if (held && held == weak.lock())
            figcloseevent(info);
    };
    m_windows.enterChart(record.get(), window);
    markItemWindow(window->figureWidget(), QStringLiteral("figure"),
                   tvn::project::ItemAddress{folder, QStringLiteral("Figure"),
                                             window->info.value(QStringLiteral("itemname")).toString()});
    tvn::project::followItem(m_tree, tvn::project::ProjectItem(record), *window);
}

bool FigureController::drawChart(const QString &figtype, Dict info, const Dict &plotdata, const QString &title)
{
    const QString folder = m_items.resultFolder(info.value(QStringLiteral("rootitem")).toString());
    info.insert(QStringLiteral("rootitem"), folder);
    info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    info.insert(QStringLiteral("itemname"), title);
    tvn::windowkinds::ChartWindow *chart = nullptr;
    try {
        chart = m_windows.visual2D ? m_windows.visual2D(figtype, info, plotdata) : nullptr;
    } catch (const std::exception &e) {
        // a kind this build draws, whose data it cannot: the chart's own message
        qCWarning(lcWorkbench).noquote() << figtype << "not drawn:" << e.what();
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), errorMessage(e),
                                      QMessageBox::Ok);
        return false;
    }
    if (!chart) {
        qCCritical(lcWorkbench) << "Unsupported Fig!";
        m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"),
                                      QStringLiteral("Unsupported Fig!"), QMessageBox::Ok);
        return false;
    }
    chart->tag.insert(QStringLiteral("figtype"), figtype);
    chart->figureWidget()->setWindowTitle(title);
    dockChart(chart, folder);
    return true;
}

void FigureController::genepsdfig(const Dict &info, const Dict &plotdata)
{
    const QString folder = info.value(QStringLiteral("rootitem")).toString();
    drawChart(QStringLiteral("Curvechart1ax"), info, plotdata, folder + QStringLiteral("Figurepsd"));
}

void FigureController::analyzeapply(const Dict &result)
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
        const QString folder = m_items.resultFolder(source.value(QStringLiteral("rootitem")).toString());
        m_projects.selectTreeNode(folder, QStringLiteral("Table"));
        FolderInView inView(m_tree, folder, QStringLiteral("Table"));
        if (table)
            m_tree.addTableItem(table, QStringLiteral("IV") + source.value(QStringLiteral("itemname")).toString());
        inView.keep();  // the tree shows that node: it stays in view
    }
}

// ---- entrances this build does not have ----

// The plot actions check their source window first. The two kinds without a chart class are
// turned off in the menus (`drawsNoChart`); any other kind this build cannot draw answers
// "Unsupported Fig!".
namespace {
QString activeKind(QMdiArea *area)
{
    QMdiSubWindow *sub = area->activeSubWindow();
    return sub && sub->widget() ? sub->widget()->property("widgettype").toString() : QString();
}
}  // namespace

void FigureController::unsupportedFig()
{
    qCCritical(lcWorkbench) << "Unsupported Fig!";
    m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"),
                                  QStringLiteral("Unsupported Fig!"), QMessageBox::Ok);
}

void FigureController::launchChart(const QString &action, const QString &table, const QString &sourceKind,
                                   const QString &figDM, bool showDataFailure, bool needsWindow)
{
    const bool custom = action == QLatin1String("actioncustomplot") && table == QLatin1String("2D");
    const auto noWindow = [&] {
        if (needsWindow)
            m_shell.dialogs().information(
                &m_shell.parent, m_shell.translate("Tarvena", "Error"),
                m_shell.translate("Tarvena", "Open the sheet window of the data to plot first."), QMessageBox::Ok);
    };
    const tvn::windowkinds::PlotEntrance &entrance = m_windows.plot;
    // a build without chart kinds has no rows: it still checks the source, then says it cannot draw
    const bool wired = entrance.row && entrance.draw;
    std::optional<tvn::windowkinds::PlotRow> row;
    if (wired && !(row = entrance.row(table, action)))
        return;
    Dict info;
    std::any data;
    tvn::project::ItemAddress source;
    if (custom) {
        const TreeSelection selected = m_shell.currentNode();
        info.insert(QStringLiteral("rootitem"), selected.rootitem.isEmpty() ? QVariant() : QVariant(selected.rootitem));
    } else {
        QMdiSubWindow *sub = m_shell.subWindows.activeSubWindow();
        if (!sub)
            return noWindow();
        if (activeKind(&m_shell.subWindows) != sourceKind)
            return;
        if (!wired)
            return unsupportedFig();
        source = m_items.itemShownIn(sub).first;
        info.insert(QStringLiteral("rootitem"), source.rootitem);
        info.insert(QStringLiteral("itemname"), source.itemname);
        try {
            tvn::windowkinds::ItemWindow *view = m_windows.viewOf(sub->widget());
            if (!view)
                throw ValueError(QStringLiteral("this window has no chart data"));
            data = view->plotData(*row);
        } catch (const std::exception &e) {
            qCWarning(lcWorkbench).noquote() << row->figtype << "data not read:" << e.what();
            if (showDataFailure)
                m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Error"), errorMessage(e),
                                              QMessageBox::Ok);
            return;
        }
    }
    if (!wired)
        return unsupportedFig();
    info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    tvn::windowkinds::PlotDrawn drawn;
    try {
        drawn = entrance.draw(*row, info, data);
    } catch (const std::exception &e) {
        // a kind whose chart cannot even be built ends without a chart, as its action has none
        qCWarning(lcWorkbench).noquote() << row->figtype << "not built:" << e.what();
        return;
    }
    if (!drawn.chart) {
        if (drawn.failure) {
            qCCritical(lcWorkbench) << "Unsupported Fig!";
            m_shell.dialogs().information(&m_shell.parent, m_shell.translate("Tarvena", "Alert"), *drawn.failure,
                                          QMessageBox::Ok);
        }
        return;
    }
    tvn::windowkinds::ChartWindow *chart = drawn.chart;
    const QString title = chart->figureWidget()->windowTitle();
    chart->info.insert(QStringLiteral("itemname"), title);
    adoptChart(chart, title, figDM);
    // the model files the item in its current folder; closing the chart removes it from there
    chart->info.insert(QStringLiteral("rootitem"), m_tree.currentRoot().value_or(QString()));
    chart->info.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
}

}  // namespace tvn::shell
