#pragma once
// The hand-over to the curve-fitting and clustering tools: each opens on the active sheet (or
// chart) and files what it applies.
#include <QPointer>
#include <QWidget>

#include "shell/shellservices.h"
#include "windowkinds/windowkinds.h"

namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

class FigureController;
class ItemWindowController;
struct WindowArea;

// The main window's fitting and clustering; the window's slots of these names forward here. A
// tool opens on the item of the active sub-window; a chart it applies goes in beside its source
// through the figures, a workbook through the item windows.
class AnalysisController {
public:
    AnalysisController(const ShellServices &shell, project::Projecttree &tree, ItemWindowController &items,
                       FigureController &figures);

    QPointer<QWidget> fitobj;      // the newest curve-fitting tool; earlier ones stay open
    QPointer<QWidget> clusterobj;  // the newest clustering tool; likewise

    void curvefitting();
    // Files an applied fit: a chart and a workbook for a chart source, a sheet for a sheet source.
    void curvefitapply(const windowkinds::CurveFitApply &result);
    void cluster();
    void clusterapply(const windowkinds::ClusterResult &result);

private:
    ShellServices m_shell;
    project::Projecttree &m_tree;
    ItemWindowController &m_items;
    WindowArea &m_windows;
    FigureController &m_figures;
};

}  // namespace tvn::shell
