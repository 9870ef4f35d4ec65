#pragma once
// The toolbox window's trace view: what its plot shows of the document. The whole trace with the
// level lines or with the fit's curves, the event on display as samples (coloured by cluster
// label where the fit has one) with its fitted curves, the step and time lines of its stage table,
// and the boundary points picked on it. It reads the document and changes nothing in it: dragged
// lines are announced, and the window has the document follow.
#include <functional>
#include <optional>
#include <vector>

#include <QList>
#include <QObject>
#include <QPointer>

#include "base/ordereddict.h"
#include "fastview/lineitems.h"
#include "fastview/traceplot.h"
#include "toolboxui/toolboxdocument.h"

class QCPGraph;

namespace tvn::fastview {
class TraceCurve;
}

namespace tvn::toolboxui {

class TracePane : public QObject {
    Q_OBJECT
public:
    // `status` shows a message in the window's status bar for a time in ms (0: until replaced).
    TracePane(fastview::TracePlot *plot, const ToolboxDocument &document,
              std::function<void(const QString &text, int ms)> status);

    fastview::TraceCurve *plotDataitem = nullptr;  // the whole trace
    QList<QCPGraph *> scatteritems;                // the event's samples, one graph per colour
    QPointer<QCPGraph> fitplotitem;                // the event's first fitted curve
    QList<QPointer<fastview::InfiniteLine>> signaltimeline, signalstepline;
    QPointer<fastview::InfiniteLine> baselinecurose, levelcurose;
    OrderedDict<QString, BoundaryPoint> temppoint;

    void clear();
    // The whole trace, the view fitted to it.
    void drawWholeTrace();
    // The whole trace with the level lines at the trace's mean and two thirds of it.
    void drawWithLevels();
    // The whole trace with the fit's curves its mode draws over the trace.
    void drawWithFit();
    // The whole trace with a marker at each event's start (the graph the window adds marks to).
    QCPGraph *drawWithStartMarks();
    // The event on display with its curves; its step lines when `stepLines` and its mode allows.
    void drawEvent(bool stepLines);

    void addlevelline(double baseline, double signalstep);
    void updatelevelline(fastview::InfiniteLine *line);
    std::optional<std::pair<double, double>> initlevel() const;
    // The baseline and threshold RawPlot places its level lines at (the trace's mean and the
    // threshold guessed from it); none without samples.
    std::optional<std::pair<double, double>> proposedLevels() const;

    // The event's step and time lines from its stage table.
    void buildSigLine();
    std::vector<double> timeLineValues() const;
    std::vector<double> currentLineValues() const;
    // Stage current lines moved to `levels` without announcing it; time lines bound again.
    void followRetime(const std::vector<double> &levels);
    // The first fitted curve shows `fit`.
    void showEventFit(const std::vector<double> &fit);

    // The event sample nearest to `pixel` within 10 pixels (its index in the window).
    std::optional<std::int64_t> pointAt(const QPointF &pixel) const;
    // Records and draws the boundary point at window sample `index`; false when out of the window.
    bool addPoint(std::int64_t index);
    // The event sample a double click at `pixel` would pick grows (size 10, green pen, red brush)
    // while the cursor is over it; only on an event not extracted yet whose mode takes points.
    void hoverAt(const QPointF &pixel);
    // The window sample shown hovered, if any.
    std::optional<std::int64_t> hovered() const { return m_hoverIndex; }

Q_SIGNALS:
    void timeLinesMoved();
    void currentLinesMoved();

private:
    QCPGraph *addScatter(const QColor &color);
    QCPGraph *addEventCurve(const QPen &pen, std::span<const double> x, std::span<const double> y);
    fastview::InfiniteLine *addStepLine(Qt::Orientation orientation, double value, const QString &name,
                                        const QString &label);
    void boundTimeLines();

    fastview::TracePlot *pw;
    const ToolboxDocument &m_doc;
    std::function<void(const QString &, int)> m_status;
    // the event's samples as drawn (picking and hovering read them on every mouse move)
    std::vector<double> m_windowT, m_windowY;
    bool m_hoverable = false;
    QPointer<QCPGraph> m_hover;
    std::optional<std::int64_t> m_hoverIndex;
};

}  // namespace tvn::toolboxui
