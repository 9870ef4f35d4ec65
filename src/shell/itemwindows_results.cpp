// Results of the recording views: extraction workbooks, charts of spectra, histograms, current-
// voltage curves and time-frequency maps, the nanopore toolboxes and the fitted-signal viewer.
#include <QLoggingCategory>
#include <QMdiSubWindow>

#include "base/errormessage.h"
#include "base/errors.h"
#include "shell/itemwindows.h"
#include "shell/workbench.h"
#include "widgets/windowplace.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

constexpr int kMaxToolboxes = 5;

}  // namespace

QString ItemWindowController::resultFolder(const QString &folder)
{
    if (w.projecttree->project.contains(folder))
        return folder;
    // The folder went (or none was chosen) while the result was made: it is kept, not lost.
    QString current = w.projecttree->currentRoot().value_or(QString());
    if (!w.projecttree->project.contains(current))
        current = w.projecttree->project.isEmpty() ? w.projecttree->addfolder() : w.projecttree->project.begin().key();
    if (!w.treeRoot.contains(current))
        w.updateItemsView();
    w.dialogs().information(&w, w.translate("Tarvena", "Notice"),
                            w.translate("Tarvena", "The result's folder is gone; it was stored in %1.").arg(current),
                            QMessageBox::Ok);
    return current;
}

void ItemWindowController::storeResult(const std::shared_ptr<TvnTbModel> &result, const QString &name,
                                       const QString &folder, const char *logText)
{
    if (!result)
        return;
    const QString target = resultFolder(folder);
    w.projecttree->updateviewfolder(target, QStringLiteral("Table"));
    const QString stored = w.projecttree->addTableItem(result, name);
    w.projects().selectTreeNode(target, QStringLiteral("Table"));
    qCInfo(lcWorkbench).noquote() << QString::fromLatin1(logText).arg(target, stored);
}

void ItemWindowController::signalextracted(const QString &uuid, const std::shared_ptr<TvnTbModel> &result,
                                           const QString &folder)
{
    storeResult(result, uuid, folder, "signal extracted %1/%2");
}

void ItemWindowController::manualanalysisresult(const std::shared_ptr<TvnTbModel> &result, const QString &uuid,
                                                const Dict &info)
{
    storeResult(result, uuid, info.value(QStringLiteral("rootitem")).toString(), "signal extracted manual %1/%2");
}

void ItemWindowController::openToolbox(const Dict &info, const Dict *signalinfo)
{
    if (windows.nptbContain.size() >= kMaxToolboxes) {
        w.dialogs().warning(&w, w.translate("Tarvena", "Alert"),
                            QStringLiteral("Only no more than 5 instance of nanopore toolbox is supported"),
                            QMessageBox::Ok);
        return;
    }
    if (!windows.toolbox) {
        w.notAvailable(w.translate("Tarvena", "The nanopore toolbox"));
        return;
    }
    tvn::windowkinds::ToolboxWindow *box = windows.toolbox(info);
    if (!box)
        return;
    if (signalinfo) {
        // A record the toolbox refuses leaves no hidden window behind.
        try {
            box->initdata(*signalinfo);
        } catch (...) {
            delete box->widget();
            throw;
        }
    }
    box->applytable = [this](const std::shared_ptr<TvnTbModel> &result, const QString &uuid, const Dict &i) {
        guarded(QStringLiteral("toolbox result"), [&] { manualanalysisresult(result, uuid, i); });
    };
    const QString key = QString::number(quintptr(box->widget()->winId()));
    box->closesignal = [this](const QString &winId) { manualanalysisobjclose(winId); };
    box->widget()->show();
    windows.nptbContain.insert(key, box);
}

void ItemWindowController::openmanualsignalanalysiswidgetV2()
{
    const Tarvena::CurrentItem current = w.currentSelectedItem();
    openToolbox({{QStringLiteral("rootitem"), current.rootitem},
                 {QStringLiteral("childitem"), current.childitem},
                 {QStringLiteral("itemname"), current.itemname}},
                nullptr);
}

void ItemWindowController::manualanalysisobjclose(const QString &winId)
{
    windows.nptbContain.remove(winId);
}

void ItemWindowController::closeToolboxes()
{
    const QList<tvn::windowkinds::ToolboxWindow *> boxes = windows.nptbContain.values();
    windows.nptbContain.clear();
    for (tvn::windowkinds::ToolboxWindow *box : boxes)
        box->widget()->close();
}

// ---- the fitted-signal viewer ------------------------------------------------------------------

void ItemWindowController::viewfittedSignal()
{
    const TreeSelection node = w.getcurrentTreeSelected();
    const int row = w.tableWidget_PE->currentRow();
    if (row == -1 || node.childitem != QLatin1String("Table") || row >= w.projecttree->viewitem.size())
        return;
    const tvn::project::ItemAddress record{node.rootitem, node.childitem,
                                           w.projecttree->viewitem.at(row).at(0).toString()};
    const auto workbook = w.projecttree->getitem(record).workbook();
    const auto *result = workbook ? workbook->find(QStringLiteral("result")) : nullptr;
    if (!result || !*result || !(*result)->fitdata)
        return;
    const QString title = QStringLiteral("SignalView_") + record.itemname;
    // One viewer per workbook: a second request brings the open one forward.
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList()) {
        QWidget *shown = sub->widget();
        if (shown && shown->property("widgettype").toString() == QLatin1String("SignalFigure") &&
            shown->property("rootitem").toString() == record.rootitem &&
            shown->property("itemname").toString() == record.itemname) {
            w.mdiMain->setActiveSubWindow(sub);
            sub->showNormal();
            return;
        }
    }
    if (!windows.signalview) {
        w.notAvailable(w.translate("Tarvena", "The fitted-signal view"));
        return;
    }
    QStringList sheets = workbook->keys();
    bool ok = false;
    QString chosen;
    if (windows.referenceSheet) {
        const std::optional<QString> picked = windows.referenceSheet(&w, sheets);
        ok = picked.has_value();
        chosen = picked.value_or(QString());
    } else {
        chosen = w.dialogs().item(&w, w.translate("Tarvena", "Set Reference"), w.translate("Tarvena", "Sheet"), sheets,
                                  false, &ok);
    }
    if (!ok || !workbook->contains(chosen))
        chosen = QStringLiteral("result");
    tvn::windowkinds::SignalViewWindow *view = windows.signalview(*(*result)->fitdata, *workbook->at(chosen));
    view->setinfo(record);
    // The viewer has its own close: the workbook's sheet window keeps its view status.
    view->closeSignal = [](const tvn::project::ItemAddress &, const QString &) {};
    tvn::project::followItem(*w.projecttree, w.projecttree->getitem(record), *view);
    view->widget()->setWindowTitle(title);
    markItemWindow(view->widget(), QStringLiteral("SignalFigure"), record);
    QMdiSubWindow *sub = w.mdiMain->addSubWindow(view->widget());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    view->_initplot();
    view->widget()->show();
    tvn::widgets::placeSubWindow(sub);
}

}  // namespace tvn::shell
