#pragma once
// The event summary chart: one row of three panels over a result table, the scatter of each
// event's time over its current, then a density histogram of the current and one of the time.
// The toolbox opens it from its statistics action; everything else (tool bar, object tree,
// editing, closing with closeSignal) is the chart window's.
#include "chart/chartcore.h"
#include "frame/frame.h"

namespace tvn::toolboxui {

class DediridaDida : public chart::Fig2DCore {
    Q_OBJECT
public:
    // Draws nothing until _plot; tag figtype "dediridadida", no curve-fit data, empty info.
    explicit DediridaDida(QWidget *parent = nullptr);

    // Draws the figure from a table with the numeric columns "Current" (pA) and "Time" (ms);
    // other columns are left alone. ValueError "no events" for a table without both or without
    // rows, before any axes exists.
    void _plot(const Frame &data);
    const Frame &data() const { return m_data; }

private:
    Frame m_data;
};

}  // namespace tvn::toolboxui
