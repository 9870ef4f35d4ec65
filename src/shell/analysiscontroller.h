#pragma once
// The hand-over to the curve-fitting and clustering tools: each opens on the active sheet (or
// chart) and files what it applies.
#include <QPointer>
#include <QWidget>

#include "windowkinds/windowkinds.h"

namespace tvn::shell {

class Tarvena;

// The main window's fitting and clustering; the window's slots of these names forward here.
class AnalysisController {
public:
    explicit AnalysisController(Tarvena &window) : w(window) {}

    QPointer<QWidget> fitobj;      // the newest curve-fitting tool; earlier ones stay open
    QPointer<QWidget> clusterobj;  // the newest clustering tool; likewise

    void curvefitting();
    // Files an applied fit: a chart and a workbook for a chart source, a sheet for a sheet source.
    void curvefitapply(const windowkinds::CurveFitApply &result);
    void cluster();
    void clusterapply(const windowkinds::ClusterResult &result);

private:
    Tarvena &w;
};

}  // namespace tvn::shell
