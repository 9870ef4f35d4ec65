// Results of the recording views: extraction workbooks, charts of spectra, histograms, current-
// voltage curves and time-frequency maps, the nanopore toolboxes and the fitted-signal viewer.
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

#include "base/errorboundary.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/figurecontroller.h"
#include "shell/folderinview.h"
#include "shell/itemwindows.h"
#include "shell/projectcontroller.h"
#include "widgets/userdialogs.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

constexpr int kMaxToolboxes = 5;

}  // namespace

QString ItemWindowController::resultFolder(const QString &folder)
{
    if (m_tree.project.contains(folder))
        return folder;
    // The folder went (or none was chosen) while the result was made: it is kept, not lost.
    QString current = m_tree.currentRoot().value_or(QString());
    if (!m_tree.project.contains(current))
        current = m_tree.project.isEmpty() ? m_tree.addfolder() : m_tree.project.begin().key();
    if (!m_projects.treeShows(current))
        m_projects.updateItemsView();
    m_shell.dialogs().information(
        &m_shell.parent, m_shell.translate("Tarvena", "Notice"),
        m_shell.translate("Tarvena", "The result's folder is gone; it was stored in %1.").arg(current),
        QMessageBox::Ok);
    return current;
}

QString ItemWindowController::addTableInto(const QString &folder, const std::function<QString()> &add)
{
    FolderInView inView(m_tree, folder, QStringLiteral("Table"));
    const QString stored = add();
    // the user sees where the result went
    inView.keep();
    m_projects.selectTreeNode(folder, QStringLiteral("Table"));
    return stored;
}

void ItemWindowController::storeResult(const std::shared_ptr<TvnTbModel> &result, const QString &name,
                                       const QString &folder, const char *logText)
{
    if (!result)
        return;
    const QString target = resultFolder(folder);
    const QString stored = addTableInto(target, [&] { return m_tree.addTableItem(result, name); });
    qCInfo(lcWorkbench).noquote() << QString::fromLatin1(logText).arg(target, stored);
}

QString ItemWindowController::fileWorkbook(const std::shared_ptr<TvnTbModel> &workbook, const QString &folder)
{
    const QString target = resultFolder(folder);
    return addTableInto(target, [&] { return m_tree.addTableItem(workbook); });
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
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Alert"),
                                  QStringLiteral("Only no more than 5 instance of nanopore toolbox is supported"),
                                  QMessageBox::Ok);
        return;
    }
    if (!windows.toolbox) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The nanopore toolbox"));
        return;
    }
    tvn::windowkinds::ToolboxWindow *box = windows.toolbox(info);
    if (!box)
        return;
    // never the program's working directory: a batch of figures would fill the source tree
    box->setWorkfolder(m_projects.project.defaultsPath);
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
    const TreeSelection node = m_shell.currentNode();
    const int row = m_shell.currentRow();
    // the item name of the table's current row, or the integer -1 without one
    QVariant itemname(-1);
    if (row != -1 && row < m_tree.viewitem.size())
        itemname = m_tree.viewitem.at(row).at(0).toString();
    openToolbox({{QStringLiteral("rootitem"), node.rootitem},
                 {QStringLiteral("childitem"), node.childitem},
                 {QStringLiteral("itemname"), itemname}},
                nullptr);
}

void ItemWindowController::manualanalysisobjclose(const QString &winId)
{
    windows.nptbContain.remove(winId);
}

bool ItemWindowController::closeToolboxes()
{
    // Every toolbox answers its questions before any closes, so a Cancel in one leaves them all
    // as they were; a closed one leaves the list through its close signal.
    QList<QPointer<QObject>> guards;
    QList<tvn::windowkinds::ToolboxWindow *> boxes;
    for (tvn::windowkinds::ToolboxWindow *box : std::as_const(windows.nptbContain)) {
        guards << box->widget();
        boxes << box;
    }
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (guards[i] && !boxes[i]->mayClose())
            return false;
    for (qsizetype i = 0; i < boxes.size(); ++i)
        if (guards[i])
            boxes[i]->closeAsked();
    return true;
}

// ---- the fitted-signal viewer ------------------------------------------------------------------

void ItemWindowController::viewfittedSignal()
{
    const TreeSelection node = m_shell.currentNode();
    const int row = m_shell.currentRow();
    if (row == -1 || node.childitem != QLatin1String("Table") || row >= m_tree.viewitem.size())
        return;
    const tvn::project::ItemAddress record{node.rootitem, node.childitem, m_tree.viewitem.at(row).at(0).toString()};
    const auto workbook = m_tree.getitem(record).workbook();
    const auto *result = workbook ? workbook->find(QStringLiteral("result")) : nullptr;
    if (!result || !*result || !(*result)->fitdata)
        return;
    const QString title = QStringLiteral("SignalView_") + record.itemname;
    // One viewer per workbook: a second request brings the open one forward.
    for (QMdiSubWindow *sub : m_shell.subWindows.subWindowList()) {
        QWidget *shown = sub->widget();
        if (shown && shown->property("widgettype").toString() == QLatin1String("SignalFigure") &&
            shown->property("rootitem").toString() == record.rootitem &&
            shown->property("itemname").toString() == record.itemname) {
            m_shell.subWindows.setActiveSubWindow(sub);
            sub->showNormal();
            return;
        }
    }
    if (!windows.signalview) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "The fitted-signal view"));
        return;
    }
    QStringList sheets = workbook->keys();
    bool ok = false;
    QString chosen;
    if (windows.referenceSheet) {
        const std::optional<QString> picked = windows.referenceSheet(&m_shell.parent, sheets);
        ok = picked.has_value();
        chosen = picked.value_or(QString());
    } else {
        chosen = m_shell.dialogs().item(&m_shell.parent, m_shell.translate("Tarvena", "Set Reference"),
                                        m_shell.translate("Tarvena", "Sheet"), sheets, false, &ok);
    }
    if (!ok || !workbook->contains(chosen))
        chosen = QStringLiteral("result");
    tvn::windowkinds::SignalViewWindow *view = windows.signalview(*(*result)->fitdata, *workbook->at(chosen));
    view->setinfo(record);
    // The viewer has its own close: the workbook's sheet window keeps its view status.
    view->closeSignal = [](const tvn::project::ItemAddress &, const QString &) {};
    tvn::project::followItem(m_tree, m_tree.getitem(record), *view);
    view->widget()->setWindowTitle(title);
    markItemWindow(view->widget(), QStringLiteral("SignalFigure"), record);
    QMdiSubWindow *sub = m_shell.subWindows.addSubWindow(view->widget());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(view->widget()->windowIcon());
    view->_initplot();
    view->widget()->show();
    // like the recording view it keeps the size the area gives a new sub-window
    sub->show();
}

}  // namespace tvn::shell
