#pragma once
// The event summary chart: one row of three panels over a result table, the scatter of each
// event's time over its current, then a density histogram of the current and one of the time.
// The toolbox opens it from its statistics action; everything else (tool bar, object tree,
// editing, closing with closeSignal) is the chart window's.
#include <memory>

#include "chart/chartcore.h"
#include "frame/frame.h"

namespace tvn::toolboxui {

// The summary's figure kind: its key in the kinds table, the chart launcher and figure files.
QString eventSummaryKind();

class DediridaDida : public chart::Fig2DCore {
    Q_OBJECT
public:
    // Draws nothing until _plot; tag figtype "dediridadida", no curve-fit data, empty info.
    explicit DediridaDida(QWidget *parent = nullptr);
    // The window of a summary read with no window (loadEventSummary); its tag and info are the
    // document's.
    explicit DediridaDida(std::shared_ptr<chartdoc::FigureDocument> document, QWidget *parent = nullptr);

    // Draws the figure from a table with the numeric columns "Current" (pA) and "Time" (ms);
    // other columns are left alone. ValueError "no events" for a table without both or without
    // rows, before any axes exists.
    void _plot(const Frame &data);
    const Frame &data() const { return m_data; }

private:
    // The canvas at the figure's size with a strip of the figure's face colour below it.
    void frameCanvas();
    Frame m_data;
};

// A stored event summary read into a document with no window, as a summary window's loadfig
// reads it, with the summary's tag and `info` as its item record; throws what the reading throws.
std::shared_ptr<chartdoc::FigureDocument> loadEventSummary(const h5::Group &figgroup, const Dict &info);

}  // namespace tvn::toolboxui
