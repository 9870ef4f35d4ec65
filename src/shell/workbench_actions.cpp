// What the action registry's slot names run: each row goes straight to the area that serves it.
// Rows that share a slot name are told apart by the object name of the action handed over.
#include <QAction>

#include "shell/workbench.h"

namespace tvn::shell {

ShellOperations Tarvena::actionOperations(Tarvena *w)
{
    // `w` is only kept here: the window is still being built, and the areas exist once it is.
    auto run = [](auto operation) { return [operation](const QAction &, bool) { operation(); }; };
    auto named = [](auto operation) {
        return [operation](const QAction &action, bool) { operation(action.objectName()); };
    };
    return {
        // the project and its tree
        {"projectclear", named([w](const QString &name) {
             w->m_projects->projectclear(name == QLatin1String("actionDeleteAllFolder"));
         })},
        {"loadproject", run([w] { w->m_projects->loadproject(QVariant()); })},
        {"saveproject",
         named([w](const QString &name) { w->m_projects->saveproject(name == QLatin1String("actionSaveas")); })},
        {"addnewFolder", run([w] { w->m_projects->addnewFolder(); })},
        {"deleteFolder", run([w] { w->m_projects->deleteFolder(); })},
        {"deletedata", run([w] { w->m_projects->deletedata(); })},
        {"deletecheckeddata", run([w] { w->m_projects->deletecheckeddata(); })},
        {"deletealldata", run([w] { w->m_projects->deletealldata(); })},
        {"dropfitdata", run([w] { w->m_projects->dropfitdata(); })},
        // imports and exports
        {"allfileEntrance", run([w] { w->m_transfers->allfileEntrance(); })},
        {"loadfile", run([w] { w->m_transfers->loadfile(); })},
        {"importResult", run([w] { w->m_transfers->importResult(); })},
        {"exportResult", named([w](const QString &name) { w->m_transfers->exportResult(name); })},
        {"exportFigure", run([w] { w->m_transfers->exportFigure(); })},
        {"exporttablefolder", run([w] { w->m_transfers->exporttablefolder(); })},
        {"exportFigureFolder", run([w] { w->m_transfers->exportFigureFolder(); })},
        {"exportDatafolder", run([w] { w->m_transfers->exportDatafolder(); })},
        {"mergeresult", run([w] { w->m_transfers->mergeresult(); })},
        {"mergedata", run([w] { w->m_transfers->mergedata(); })},
        // item windows and the toolbox
        {"createNewTable", run([w] { w->m_itemWindows->createNewTable(); })},
        {"alldatatableEntrance", run([w] { w->m_itemWindows->alldatatableEntrance(); })},
        {"allentranceOfrawdatafig", run([w] { w->m_itemWindows->allentranceOfrawdatafig(); })},
        {"viewfittedSignal", run([w] { w->m_itemWindows->viewfittedSignal(); })},
        {"openmanualsignalanalysiswidgetV2", run([w] { w->m_itemWindows->openmanualsignalanalysiswidgetV2(); })},
        // figures: the plot action's object name is its key in the chart-kind table
        {"allchartlauncher", named([w](const QString &name) {
             w->m_figures->launchChart(name, QStringLiteral("2D"), QStringLiteral("Table"), QStringLiteral("2D"), true,
                                       true);
         })},
        {"freqchartlauncher", named([w](const QString &name) { w->freqchartlauncher(name); })},
        {"all3dchartlauncher", named([w](const QString &name) { w->all3dchartlauncher(name); })},
        {"importTVNfig", run([w] { w->m_figures->importTVNfig(); })},
        {"importtvnfigfolder", run([w] { w->m_figures->importtvnfigfolder(); })},
        // fitting and clustering
        {"curvefitting", run([w] { w->m_analysis->curvefitting(); })},
        {"cluster", run([w] { w->m_analysis->cluster(); })},
        // the window's own
        {"gcauto", run([w] { w->gcauto(); })},
        {"_toChinese", run([w] { w->_toChinese(); })},
        {"_toEnglish", run([w] { w->_toEnglish(); })},
    };
}

}  // namespace tvn::shell
