#pragma once
// The toolbox window's hand edits of the event list: boundary points and the steps they make,
// manual events, marking, the filter query, reset and deletion. Each sends its change to the
// document controller and has the window's views follow.
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include <QList>
#include <QPointer>
#include <QString>

#include "toolboxui/toolboxdialoghooks.h"

class QAction;
class QCPGraph;
class QListView;
class QWidget;

namespace tvn::fastview {
class LinearRegion;
class TracePlot;
}  // namespace tvn::fastview
namespace tvn::toolbox {
class Eventgrid;
class FilterListModel;
class ManualListModel;
}  // namespace tvn::toolbox

namespace tvn::toolboxui {

class ToolboxDocument;
class TracePane;

// What the hand edits use of the toolbox window: the document and trace view they change, the
// event list, stage table and filters that show it, the manual mode's plot items, and the
// window's refreshes, status line and notices.
struct EditsHost {
    QWidget &window;  // the filter query's parent
    ToolboxDocument &doc;
    TracePane &pane;
    toolbox::Eventgrid *&table;  // the current event's stage table
    toolbox::ManualListModel *&events;
    toolbox::FilterListModel *&filters;
    QListView &eventList;
    fastview::TracePlot &plot;
    QPointer<fastview::LinearRegion> &region;  // the manual mode's range
    QPointer<QCPGraph> &startMarks;            // the manual mode's event starts
    QString &workmodel;
    const ToolboxDialogHooks &hooks;
    std::function<QAction *(const QString &name)> action;
    std::function<QList<int>()> selectedRows;  // of the stage table
    std::function<int()> currentRow;           // of the event list
    std::function<void(int row)> selectRow;
    std::function<std::pair<double, double>()> mask;  // the manual range
    std::function<bool()> requireDocument;
    std::function<void(const QString &text, int ms)> status;
    std::function<void(const QString &title, const QString &text)> notice;
    std::function<void()> statusChanged;
    std::function<void()> replot;
    std::function<void()> clearPlot;
    std::function<void()> showEvent;  // the current event, drawn
    std::function<void()> addRegion;
    std::function<void(const QString &name, std::span<const double> span)> addMarker;
};

class ToolboxEdits {
public:
    explicit ToolboxEdits(EditsHost host) : m_host(std::move(host)) {}

    // ---- boundary points and manual steps ----
    void addBoundaryPoint(std::int64_t index);
    void stepsFromPoints();

    // ---- manual events ----
    // Enters or leaves the manual mode as its action says.
    void toggleManualMode();
    void addManualEvent();

    // ---- curation ----
    void askFilter();
    void markSelected();
    void unmarkCurrent();
    void unmarkAll();
    void deleteCurrent();
    void resetCurrent();
    void resetAll();
    void deleteAll();

private:
    EditsHost m_host;
};

}  // namespace tvn::toolboxui
