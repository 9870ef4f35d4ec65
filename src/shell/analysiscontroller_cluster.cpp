// The clustering entrance: open the tool on the sheet in view of the active sheet window, and file
// what it applies into the workbook it came from.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>

#include "project/projecttree.h"
#include "shell/analysiscontroller.h"
#include "shell/figurecontroller.h"
#include "shell/itemwindows.h"
#include "widgets/userdialogs.h"

using namespace tvn;

namespace tvn::shell {

void AnalysisController::cluster()
{
    if (!m_windows.cluster) {
        m_shell.notAvailable(m_shell.translate("Tarvena", "Clustering"));
        return;
    }
    QMdiSubWindow *sub = m_shell.subWindows.activeSubWindow();
    if (!sub || !sub->widget())
        return;
    const auto [address, item] = m_items.itemShownIn(sub);
    // only a sheet window is clustered; any other window opens nothing
    const auto workbook = item.workbook();
    if (!workbook || !workbook->hasCurrentdataindex())
        return;
    const QString sheetname = workbook->currentdataindex();
    const Dict info{{QStringLiteral("rootitem"), address.rootitem},
                    {QStringLiteral("childitem"), address.childitem},
                    {QStringLiteral("itemname"), address.itemname},
                    {QStringLiteral("sheetname"), sheetname}};
    tvn::windowkinds::ClusterTool *tool = nullptr;
    try {
        tool = m_windows.cluster(&m_shell.parent, workbook->at(sheetname), info);
    } catch (const Error &e) {
        m_shell.dialogs().warning(&m_shell.parent, m_shell.translate("Tarvena", "Clustering"), e.message(),
                                  QMessageBox::Ok);
        return;
    }
    if (!tool)
        return;
    tool->applysignal = [this](const tvn::windowkinds::ClusterResult &result) { clusterapply(result); };
    clusterobj = tool->widget();
    tool->widget()->show();
}

void AnalysisController::clusterapply(const tvn::windowkinds::ClusterResult &result)
{
    const tvn::project::ItemAddress address{result.info.value(QStringLiteral("rootitem")).toString(),
                                            result.info.value(QStringLiteral("childitem")).toString(),
                                            result.info.value(QStringLiteral("itemname")).toString()};
    const auto workbook = m_tree.findItem(address).workbook();
    if (!workbook || !result.sheet)
        return;
    // through the open sheet window, so the new sheet is one step of its undo history
    tvn::windowkinds::SheetWindow *window = m_windows.sheetOf(workbook.get());
    if (!window || !m_windows.addClusterSheet || !m_windows.addClusterSheet(*window, result.name, *result.sheet))
        workbook->addsheet(result.name, result.sheet);
}

}  // namespace tvn::shell
