// The clustering entrance: open the tool on the sheet in view of the active sheet window, and file
// what it applies into the workbook it came from.
#include <QMdiSubWindow>
#include <QMessageBox>

#include "shell/workbench.h"

using namespace tvn;
using namespace tvn::shell;

void Tarvena::cluster()
{
    if (!windows.cluster) {
        notAvailable(translate("Tarvena", "Clustering"));
        return;
    }
    QMdiSubWindow *sub = mdiMain->activeSubWindow();
    if (!sub || !sub->widget())
        return;
    const auto [address, item] = itemShownIn(sub);
    // only a sheet window is clustered; any other window opens nothing
    const auto workbook = item.workbook();
    if (!workbook || !workbook->hasCurrentdataindex())
        return;
    const QString sheetname = workbook->currentdataindex();
    const Dict info{{QStringLiteral("rootitem"), address.rootitem},
                    {QStringLiteral("childitem"), address.childitem},
                    {QStringLiteral("itemname"), address.itemname},
                    {QStringLiteral("sheetname"), sheetname}};
    ClusterTool *tool = nullptr;
    try {
        tool = windows.cluster(this, workbook->at(sheetname), info);
    } catch (const Error &e) {
        dialogs().warning(this, translate("Tarvena", "Clustering"), e.message(), QMessageBox::Ok);
        return;
    }
    if (!tool)
        return;
    tool->applysignal = [this](const ClusterResult &result) { clusterapply(result); };
    clusterobj = tool->widget();
    tool->widget()->show();
}

void Tarvena::clusterapply(const ClusterResult &result)
{
    const ItemAddress address{result.info.value(QStringLiteral("rootitem")).toString(),
                              result.info.value(QStringLiteral("childitem")).toString(),
                              result.info.value(QStringLiteral("itemname")).toString()};
    const auto workbook = projecttree->findItem(address).workbook();
    if (!workbook || !result.sheet)
        return;
    // through the open sheet window, so the new sheet is one step of its undo history
    SheetWindow *window = windows.sheetOf(workbook.get());
    if (!window || !windows.addClusterSheet || !windows.addClusterSheet(*window, result.name, *result.sheet))
        workbook->addsheet(result.name, result.sheet);
}
