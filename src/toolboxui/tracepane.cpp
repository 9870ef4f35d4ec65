/*
 * Draws the document's trace, fits, events and draggable lines onto one plot, in several
 * alternative views. The whole-trace views go through drawWholeTrace(), which clears the plot and
 * makes the curve that the level lines, fit curves or start marks are then laid over. drawEvent()
 * clears too, then shows one window of samples: an unextracted event leaves its samples ready for
 * picking and hovering, an extracted one gets its fitted curves and, where its mode allows, lines
 * built from the stage table. Line moves are emitted as signals, and the new positions are read
 * back through the value getters. The document is only read here, and must hold a signal model
 * before a whole-trace view is drawn.
 */
#include "toolboxui/tracepane.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QSignalBlocker>

#include <qcustomplot.h>

#include "base/errorboundary.h"
#include "fastview/tracecurve.h"
#include "toolbox/signalextraction.h"
#include "toolboxui/blockadebench_text.h"
#include "toolboxui/fitsamples.h"

namespace tvn::toolboxui {

using R = toolbox::ResultRow;
using toolbox::resultCell;

namespace {
using detail::kContext;

// Colours are taken by k % 10, so an eleventh distinct label gets the first colour again.
const std::array<const char *, 10> kTableau = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                               "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};

// Column `c` of a 1-D or N x k trace window as doubles; empty when the column does not exist.
std::vector<double> columnOf(const NdArray &a, int c)
{
    if (a.isNull())
        return {};
    // A 1-D array counts as a single column: column 0 is the array itself and a higher column is
    // absent, not an error.
    if (a.ndim() == 1)
        return c == 0 ? toolbox::toDoubles(a) : std::vector<double>{};
    if (a.ndim() != 2 || c >= a.shape()[1])
        return {};
    const std::int64_t rows = a.shape()[0], cols = a.shape()[1];
    std::vector<double> out(static_cast<size_t>(rows));
    // Cells are addressed by one row-major index: with 3 columns, row 2 of column 1 is cell 2 * 3
    // + 1 = 7.
    for (std::int64_t r = 0; r < rows; ++r)
        out[size_t(r)] = a.value(r * cols + c);
    return out;
}

}  // namespace

// The document is held by reference and the plot by plain pointer, so both must outlive the pane.
// No QObject parent is set, so whoever creates the pane also has to delete it.
TracePane::TracePane(fastview::TracePlot *plot, const ToolboxDocument &document,
                     std::function<void(const QString &, int)> status)
    : pw(plot), m_doc(document), m_status(std::move(status))
{
}

// Every view starts from here. The plot deletes its graphs when cleared, so the plain pointers in
// plotDataitem and scatteritems would dangle if they were not reset in the same step. The picked
// points in temppoint are left alone; drawEvent() empties those itself.
void TracePane::clear()
{
    pw->clearPlottables();
    pw->clearItems();
    plotDataitem = nullptr;
    scatteritems.clear();
    fitplotitem.clear();
    signaltimeline.clear();
    signalstepline.clear();
    baselinecurose.clear();
    levelcurose.clear();
    m_windowT.clear();
    m_windowY.clear();
    // Hovering stays off until drawEvent() shows an unextracted event whose mode takes points.
    m_hoverable = false;
    m_hover.clear();
    // With no index kept, a cursor over no sample compares equal in hoverAt(), which then returns
    // without making a marker graph.
    m_hoverIndex.reset();
    pw->replot();
}

void TracePane::drawWholeTrace()
{
    clear();
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    const NdArray &raw = model.rawdata();
    plotDataitem = pw->addTrace();
    plotDataitem->setPen(QPen(QColor(QStringLiteral("#1f77b4"))));
    // The curve reads the samples after this method has returned, so it is handed a share of the
    // buffer to keep that memory alive.
    const std::shared_ptr<const void> owner = raw.buffer();
    // A span can describe only gapless cells of one type. Contiguous Float32 samples are therefore
    // read where they lie, and any other layout goes through the document's rawdata().
    if (raw.dtype() == DType::Float32 && raw.isContiguous())
        plotDataitem->setSamples(fastview::SampleSource(raw.span<float>(), owner), m_doc.fs());
    else
        plotDataitem->setSamples(fastview::SampleSource(m_doc.rawdata(), owner), m_doc.fs());
    const auto n = raw.size();
    // The last sample has index n - 1. One sample or none spans no time, so no limits are set
    // then.
    if (n > 1)
        pw->setXLimits(0, model.timeAt(n - 1));
    pw->setValueLabel(QStringLiteral("Current"), model.unit);
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));
    pw->autoRange();
}

// The lines have to come after drawWholeTrace(), which clears the plot and would remove them.
void TracePane::drawWithLevels()
{
    drawWholeTrace();
    if (const auto levels = proposedLevels())
        addlevelline(levels->first, levels->second);
    pw->replot();
}

std::optional<std::pair<double, double>> TracePane::proposedLevels() const
{
    if (!m_doc.signalmodel || m_doc.signalmodel->rawdata().isNull())
        return std::nullopt;
    const ToolboxDocument::TraceStats st = m_doc.traceStats();
    // Without counted samples the mean and extremes describe nothing, so no level is proposed and
    // drawWithLevels() shows the bare trace.
    if (st.count == 0)
        return std::nullopt;
    // The order is baseline, then threshold, the same as addlevelline() takes and initlevel()
    // returns.
    return std::pair{st.mean, toolbox::guessedThreshold(st.mean, st.min, st.max)};
}

void TracePane::drawWithFit()
{
    drawWholeTrace();
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    const toolbox::SignalFit &fit = model.fitdata();
    // Fit row i is drawn at the time of trace sample i, so a fit with another number of rows
    // cannot be placed. The trace is then shown alone.
    if (fit.isNull() || fit.shape().empty() || fit.rows() != model.rawdata().size()) {
        pw->replot();
        return;
    }
    const double rate = m_doc.fs();
    // Given 1-D cells are drawn where they lie; any other fit is read where drawn, its extremes
    // per pixel made from its pieces: the document's fit stays as compact as it was.
    auto drawFit = [&](const toolbox::SignalFit &f, const QPen &pen) {
        auto *curve = pw->addTrace();
        curve->setPen(pen);
        const NdArray &cells = f.cells();
        // The buffer goes along with the span as its owner, as for the trace. The last branch
        // borrows the pyramid of plotDataitem, so drawWholeTrace() must have made that curve
        // first.
        if (cells.ndim() == 1 && cells.dtype() == DType::Float64 && cells.isContiguous())
            curve->setSamples(fastview::SampleSource(cells.span<double>(), cells.buffer()), rate);
        else if (cells.ndim() == 1 && cells.dtype() == DType::Float32 && cells.isContiguous())
            curve->setSamples(fastview::SampleSource(cells.span<float>(), cells.buffer()), rate);
        else
            curve->setSamples(
                fastview::SampleSource(std::make_shared<const FitSamples>(f, plotDataitem->sharedPyramid())), rate);
    };
    // Column 0 is the fit itself and columns 1 to moreColumns() are the detector's further ones.
    // With moreColumns() at 1, column 1 is drawn and column 2 gives the message instead.
    auto addFit = [&](int column, const QPen &pen) {
        if (fit.ndim() == 1) {
            if (column == 0)
                drawFit(fit, pen);
            else if (column <= fit.moreColumns())
                drawFit(fit.detectorColumn(column), pen);
            else  // said, so a half-drawn view is not left without a word
                m_status(detail::tr("The fit has one column only; the second curve is left out."), 5000);
            return;
        }
        // 2-D cells (a model file's): the column is copied out.
        auto values = std::make_shared<std::vector<double>>(columnOf(fit.toArray(), column));
        // A column the 2-D cells do not have comes back empty and adds no curve.
        if (values->empty())
            return;
        auto *curve = pw->addTrace();
        curve->setPen(pen);
        // The vector is passed twice: as the span to read and as the owner that keeps the copy
        // alive once this lambda has returned.
        curve->setSamples(fastview::SampleSource(std::span<const double>(*values), values), rate);
    };
    // the detector's curve in the fit's colour, its idealised levels dotted
    const QPen pens[] = {QPen(QColor(QStringLiteral("#ff7f0e"))),
                         QPen(QColor(QStringLiteral("#2ca02c")), 2, Qt::DotLine)};
    // The position in the list picks the pen and the value picks the fit column: {0, 2} draws
    // column 0 solid orange and column 2 dotted green. Entries beyond the pens are not drawn.
    const std::vector<int> &curves = toolbox::fitModeView(model.fitmode()).traceCurves;
    for (std::size_t k = 0; k < curves.size() && k < std::size(pens); ++k)
        addFit(curves[k], pens[k]);
    pw->replot();
}

QCPGraph *TracePane::drawWithStartMarks()
{
    drawWholeTrace();
    QCPGraph *marks = pw->addGraph();
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssTriangleInverted, QPen(Qt::red), QBrush(Qt::red), 15));
    // One marker graph for all events: entering stays fast with 10^5 of them.
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    QVector<QCPGraphData> data;
    data.reserve(model.size());
    const NdArray &raw = model.rawdata();
    for (const auto &item : model.events()) {
        // A start outside the trace has no sample to take the marker's height from, so that event
        // gets no mark.
        const std::int64_t k = item.second.startindex();
        if (k >= 0 && k < raw.size())
            data.append(QCPGraphData(model.timeAt(k), raw.value(k)));
    }
    // `true` tells QCustomPlot that the points already ascend in time and need no sorting, so the
    // events must come in order of their start.
    marks->data()->set(data, true);
    // No replot follows the marks here; they, and what the caller adds to the graph, appear at the
    // next one.
    return marks;
}

// The plot owns the graph; scatteritems only lists it. pointAt() takes an empty list to mean that
// no event samples are on display.
QCPGraph *TracePane::addScatter(const QColor &color)
{
    auto *g = pw->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, color, color, 2));
    g->setPen(QPen(color));
    scatteritems << g;
    return g;
}

QCPGraph *TracePane::addEventCurve(const QPen &pen, std::span<const double> x, std::span<const double> y)
{
    auto *g = pw->addGraph();
    g->setPen(pen);
    // The shorter input sets the length: 100 times with 80 values give 80 points, and no values
    // give an empty graph that is still returned.
    QVector<QCPGraphData> data(qsizetype(std::min(x.size(), y.size())));
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = QCPGraphData(x[size_t(i)], y[size_t(i)]);
    g->data()->set(data, true);
    return g;
}

void TracePane::drawEvent(bool stepLines)
{
    clear();
    // Picked points hold indices into the previous window and would name other samples in the new
    // one.
    temppoint.clear();
    // clear() has already redrawn the plot, so without a current event it is simply left empty.
    if (!m_doc.hasCurrentEvent())
        return;
    const toolbox::SignalModel &model = *m_doc.signalmodel;
    const QString key = *model.currentindex();
    const std::vector<double> t = m_doc.windowTimes();
    const std::vector<double> y = m_doc.windowRaw();
    const NdArray fitWindow = model.fitdata().isNull() ? NdArray() : model.currentfitdata();
    // A fit of another length than the trace (a foreign file) is never drawn.
    const bool fitUsable = !fitWindow.isNull() && !fitWindow.shape().empty() &&
                           model.fitdata().shape()[0] == model.rawdata().size() &&
                           fitWindow.shape()[0] == std::int64_t(t.size());

    // Column c of the fit over the window: of 2-D cells, or a further column the detector gave.
    auto fitColumn = [&](int c) -> std::vector<double> {
        // An unusable fit looks the same as a missing column: both give an empty vector, which the
        // callers below test for.
        if (!fitUsable)
            return {};
        const toolbox::SignalFit &fit = model.fitdata();
        // fitWindow is already cut to the event, so its columns need no offset.
        if (c == 0 || fitWindow.ndim() == 2)
            return columnOf(fitWindow, c);
        if (c > fit.moreColumns())
            return {};
        // A further column covers the whole trace, so only the event's part is read: a slice of
        // 1000 to 1250 reads 250 values from row 1000.
        const auto [s0, s1] = model.sliceindex();
        return fit.detectorColumn(c).read(s0, s1 - s0);
    };

    const toolbox::FitModeView &view = toolbox::fitModeView(model.fitmode());
    bool colouredByLabel = false;
    if (view.labelColumn >= 0) {
        const std::vector<double> labels = fitColumn(view.labelColumn);
        // Labels and samples are paired by index below, which needs equal lengths.
        if (labels.size() == t.size()) {
            // The colour follows a label's rank among those in this window, not its value: labels
            // 3, 0, 3, 1 give the distinct list 0, 1, 3, so label 3 takes colour 2. A cluster
            // absent from the window shifts the colours of the higher labels.
            std::vector<double> distinct = labels;
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            std::vector<QVector<QCPGraphData>> byLabel(distinct.size());
            for (size_t i = 0; i < t.size(); ++i) {
                // Each label was copied into the distinct list, so the search lands on the label
                // itself and k stays in range.
                const size_t k =
                    size_t(std::lower_bound(distinct.begin(), distinct.end(), labels[i]) - distinct.begin());
                byLabel[k].append(QCPGraphData(t[i], y[i]));
            }
            for (size_t k = 0; k < distinct.size(); ++k)
                addScatter(QColor(QString::fromLatin1(kTableau[k % 10])))->data()->set(byLabel[k], true);
            colouredByLabel = true;
        } else {  // said, so uncoloured samples are not left without a word
            m_status(detail::tr("The fit holds no cluster labels; the samples are drawn alone."), 5000);
        }
    }
    if (!colouredByLabel) {
        QVector<QCPGraphData> data(qsizetype(t.size()));
        for (size_t i = 0; i < t.size(); ++i)
            data[qsizetype(i)] = QCPGraphData(t[i], y[i]);
        addScatter(QColor(QStringLiteral("#1f77b4")))->data()->set(data, true);
    }
    if (!t.empty()) {
        pw->setXLimits(t.front(), t.back());
        pw->autoRange();
        pw->setXRange(t.front(), t.back());
        // The view's auto-range counts only whole-trace curves: the event's samples set y.
        const auto [lo, hi] = std::minmax_element(y.begin(), y.end());
        // Five percent of the span is added on both sides: samples from 2.0 to 4.0 give a range of
        // 1.9 to 4.1. The floor of 1e-9 keeps the range from collapsing when the samples are all
        // equal.
        const double pad = std::max(1e-9, (*hi - *lo) * 0.05);
        pw->yAxis->setRange(*lo - pad, *hi + pad);
    }
    pw->setValueLabel(QStringLiteral("Current"), model.unit);
    pw->setTimeLabel(QStringLiteral("Time"), QStringLiteral("s"));

    const toolbox::SignalArray ev = model.event(key);
    // An unextracted event ends here, before any fitted curve. Its window is kept for pointAt()
    // and hoverAt(); for an extracted event these vectors stay empty from clear(), so nothing can
    // be picked.
    if (!ev.signal()) {
        m_windowT = t;
        m_windowY = y;
        m_hoverable = view.editableSteps;
        m_status(QCoreApplication::translate(kContext, "%1, unextracted").arg(key), 0);
        pw->replot();
        return;
    }
    // the first curve solid (the one step lines edit), the next dashed
    const QPen pens[] = {QPen(QColor(0xff, 0x7f, 0x0e, 0xcc), 5, Qt::SolidLine),
                         QPen(QColor(QStringLiteral("#2ca02c")), 3, Qt::DashDotDotLine)};
    for (std::size_t k = 0; fitUsable && k < view.eventCurves.size() && k < std::size(pens); ++k) {
        const std::vector<double> values = fitColumn(view.eventCurves[k]);
        // The first curve is made even from no values, and fitplotitem remembers it so that
        // showEventFit() can rewrite it during editing.
        if (k == 0)
            fitplotitem = addEventCurve(pens[k], t, values);
        else if (!values.empty())
            addEventCurve(pens[k], t, values);
        else  // said, so a half-drawn view is not left without a word
            m_status(detail::tr("The fit has one column only; the second curve is left out."), 5000);
    }
    m_status(detail::tr("Signal%1,extracted!").arg(key), 0);
    if (stepLines && view.editableSteps)
        buildSigLine();
    pw->replot();
}

// The result counts from the start of the event's window, not of the trace, which is what
// addPoint() expects. Extracted events, and modes without editable steps, give none.
std::optional<std::int64_t> TracePane::pointAt(const QPointF &pixel) const
{
    if (!m_doc.signalmodel || scatteritems.isEmpty() || m_doc.signalmodel->currentsignal().signal() ||
        !toolbox::fitModeView(m_doc.signalmodel->fitmode()).editableSteps)
        return std::nullopt;
    // Window times are sorted: look near the clicked time, then take the nearest in pixels.
    const std::vector<double> &t = m_windowT;
    if (t.empty())
        return std::nullopt;
    QCPAxis *xa = pw->xAxis, *ya = pw->yAxis;
    const double tc = xa->pixelToCoord(pixel.x());
    // This is the time that 10 pixels cover at the current zoom: with 2 s across 1000 pixels it is
    // 0.02 s. Only samples within that time of the cursor are measured, which keeps the search
    // short on long events.
    const double dt = std::abs(xa->pixelToCoord(pixel.x() + 10) - tc);
    const auto lo = std::lower_bound(t.begin(), t.end(), tc - dt) - t.begin();
    const auto hi = std::upper_bound(t.begin(), t.end(), tc + dt) - t.begin();
    const std::vector<double> &y = m_windowY;
    std::optional<std::int64_t> best;
    // Distances are compared squared, which saves the root: an offset of 3 and 4 pixels gives 25,
    // within the limit of 100. A sample at exactly 10 pixels still counts, and of two equally near
    // the later wins.
    double bestD = 10.0 * 10.0;
    for (auto i = lo; i < hi; ++i) {
        const double dx = xa->coordToPixel(t[size_t(i)]) - pixel.x();
        const double dy = ya->coordToPixel(y[size_t(i)]) - pixel.y();
        if (dx * dx + dy * dy <= bestD) {
            bestD = dx * dx + dy * dy;
            best = i;
        }
    }
    return best;
}

void TracePane::hoverAt(const QPointF &pixel)
{
    const std::optional<std::int64_t> index = m_hoverable ? pointAt(pixel) : std::nullopt;
    // Mouse moves that stay on the same sample, or on none, cost no redraw.
    if (index == m_hoverIndex)
        return;
    m_hoverIndex = index;
    // The marker graph is made on first use and again after clear() has dropped it. When the
    // cursor leaves a sample the graph is emptied and kept for the next one.
    if (!m_hover) {
        m_hover = pw->addGraph();
        m_hover->setLineStyle(QCPGraph::lsNone);
        // a red disc ringed in green (a filled disc would take the pen's colour alone)
        m_hover->setScatterStyle(
            QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(QColor(0, 255, 0)), QBrush(QColor(255, 0, 0)), 10));
    }
    if (index)
        m_hover->setData(QVector<double>{m_windowT[std::size_t(*index)]},
                         QVector<double>{m_windowY[std::size_t(*index)]}, true);
    else
        m_hover->data()->clear();
    // A queued replot lets several quick mouse moves share one redraw.
    pw->replot(QCustomPlot::rpQueuedReplot);
}

bool TracePane::addPoint(std::int64_t index)
{
    const std::vector<double> t = m_doc.windowTimes();
    // The index is checked before the window is read; a refused index records and draws nothing.
    if (index < 0 || index >= std::int64_t(t.size()))
        return false;
    const NdArray w = m_doc.signalmodel->currentrawdata();
    BoundaryPoint p{t[size_t(index)], w.value(index), index};
    // The key counts the points already held, giving time0, time1 and so on in picking order.
    // Picking the same sample twice makes two entries.
    temppoint.insert(QStringLiteral("time%1").arg(temppoint.size()), p);
    // The picked point: blue pen, red brush, size 10.
    auto *g = pw->addGraph();
    g->setLineStyle(QCPGraph::lsNone);
    g->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, QPen(Qt::blue, 1), QBrush(Qt::red), 10));
    g->addData(p.x, p.y);
    pw->replot();
    return true;
}

// ---------------------------------------------------------------------------------------------
// level lines

void TracePane::addlevelline(double baseline, double signalstep)
{
    const ToolboxDocument::TraceStats st = m_doc.traceStats();
    const QPen pen(QColor(Qt::red), 1);
    const QString unit = m_doc.signalmodel->unit;
    // The name is more than a caption: updatelevelline() tells the two lines apart by it.
    auto make = [&](const QString &name, double value) {
        auto *line = new fastview::InfiniteLine(pw, Qt::Horizontal, value);
        line->setPen(pen);
        line->setName(name);
        fastview::dressLevelLabel(*line);
        line->setLabelText(QStringLiteral("%1 %2%3").arg(name, QString::asprintf("%.2f", value), unit));
        line->setLabelPosition(0.5);
        // The lines can be dragged only between the trace's extremes; without samples there are
        // none to bound them by.
        if (st.count > 0)
            line->setBounds(st.min, st.max);
        line->setMarker(0, 15);
        return line;
    };
    baselinecurose = make(QStringLiteral("baseline"), baseline);
    levelcurose = make(QStringLiteral("threshold"), signalstep);
    // Connected last, so that setting up the lines does not call updatelevelline().
    connect(baselinecurose, &fastview::InfiniteLine::positionChanged, this, &TracePane::updatelevelline);
    connect(levelcurose, &fastview::InfiniteLine::positionChanged, this, &TracePane::updatelevelline);
}

void TracePane::updatelevelline(fastview::InfiniteLine *ev)
{
    if (!ev || !m_doc.signalmodel)
        return;
    const QString &unit = m_doc.signalmodel->unit;
    if (ev->name() == QLatin1String("baseline") && baselinecurose)
        baselinecurose->setLabelText(
            QStringLiteral("baseline %1 %2").arg(QString::asprintf("%.2f", ev->value()), unit));
    else if (ev->name() == QLatin1String("threshold") && levelcurose)
        levelcurose->setLabelText(QStringLiteral("threshold %1 %2").arg(QString::asprintf("%.2f", ev->value()), unit));
}

std::optional<std::pair<double, double>> TracePane::initlevel() const
{
    // clear() empties both pointers, so views without level lines give no levels.
    if (!baselinecurose || !levelcurose)
        return std::nullopt;
    return std::pair{baselinecurose->value(), levelcurose->value()};
}

// ---------------------------------------------------------------------------------------------
// step and time lines

fastview::InfiniteLine *TracePane::addStepLine(Qt::Orientation orientation, double value, const QString &name,
                                               const QString &label)
{
    auto *line = new fastview::InfiniteLine(pw, orientation, value);
    line->setPen(QPen(QColor(0x2c, 0xa0, 0x2c, 0xa3), 1.5));
    line->setName(name);
    line->setLabelText(label);
    line->setLabelColor(Qt::black);
    line->setLabelPosition(0.97);
    line->setMarker(1, 15);
    return line;
}

// Line names and labels are numbered from the current list sizes, so the lists must be empty on
// entry; drawEvent() sees to that through clear().
void TracePane::buildSigLine()
{
    const std::shared_ptr<Frame> table = m_doc.signalmodel->currentTable();
    if (!table || table->rowCount() == 0)
        return;
    // The table's times are divided by 1000 to match the plot's axis in seconds.
    const double t0 = resultCell(*table, &R::InitialTime, 0) / 1000;
    auto addTime = [&](double v) {
        const int k = int(signaltimeline.size());
        auto *l =
            addStepLine(Qt::Vertical, v, k == 0 ? QStringLiteral("starttime") : QStringLiteral("timestep%1").arg(k - 1),
                        QStringLiteral("t%1").arg(k));
        connect(l, &fastview::InfiniteLine::positionChanged, this, &TracePane::timeLinesMoved);
        signaltimeline << l;
    };
    auto addCurrent = [&](double v) {
        const int k = int(signalstepline.size());
        auto *l = addStepLine(Qt::Horizontal, v,
                              k == 0 ? QStringLiteral("currentbaseline") : QStringLiteral("currentstep%1").arg(k - 1),
                              QStringLiteral("c%1").arg(k));
        connect(l, &fastview::InfiniteLine::positionChanged, this, &TracePane::currentLinesMoved);
        signalstepline << l;
    };
    addTime(t0);
    addCurrent(resultCell(*table, &R::Baseline, 0));
    const double stages = resultCell(*table, &R::stageCount, 0);
    // A single stage has its duration and current in row 0 itself. With more stages, row 0 gives
    // only the start and baseline, and the stages follow from row 1.
    if (stages == 1) {
        addTime(t0 + resultCell(*table, &R::Time, 0) / 1000);
        addCurrent(resultCell(*table, &R::Current, 0));
    } else {
        double s = 0;
        for (qsizetype k = 1; k < table->rowCount(); ++k) {
            // Durations add up to positions: an initial time of 2000 with stages of 300 and 500
            // puts the time lines at 2.0, 2.3 and 2.8.
            s += resultCell(*table, &R::Time, k) / 1000;
            addTime(t0 + s);
            addCurrent(resultCell(*table, &R::Current, k));
        }
    }
    // Bounds come last because each line needs the one after it to exist.
    boundTimeLines();
}

// Each time line stays between its neighbours, so a drag never gives a negative duration.
void TracePane::boundTimeLines()
{
    const qsizetype n = signaltimeline.size();
    const std::vector<double> t = m_doc.windowTimes();
    const double lo = t.empty() ? std::nan("") : t.front(), hi = t.empty() ? std::nan("") : t.back();
    for (qsizetype k = 0; k < n; ++k) {
        // Setting bounds must not be announced as a drag, or the listeners to timeLinesMoved()
        // would react to it.
        const QSignalBlocker block(signaltimeline[k]);
        // The bounds are plain numbers taken now, so they must be set again after a line moves.
        // Lines at 2.0, 2.3 and 2.8 in a window from 1.9 to 3.0 leave the first 1.9 to 2.3 and the
        // middle one 2.0 to 2.8.
        signaltimeline[k]->setBounds(k > 0 ? signaltimeline[k - 1]->value() : lo,
                                     k + 1 < n ? signaltimeline[k + 1]->value() : hi);
    }
}

// Values come in line order: the event's start first, then the end of each stage.
std::vector<double> TracePane::timeLineValues() const
{
    std::vector<double> v;
    for (const auto &l : signaltimeline)
        v.push_back(l->value());
    return v;
}

// The baseline comes first, then one current per stage, so entry k belongs to stage k.
std::vector<double> TracePane::currentLineValues() const
{
    std::vector<double> v;
    for (const auto &l : signalstepline)
        v.push_back(l->value());
    return v;
}

void TracePane::followRetime(const std::vector<double> &levels)
{
    // The current lines follow their stages without each move recomputing the table.
    for (size_t k = 1; k <= levels.size() && qsizetype(k) < signalstepline.size(); ++k) {
        const QSignalBlocker block(signalstepline[qsizetype(k)]);
        if (std::isfinite(levels[k - 1]))
            signalstepline[qsizetype(k)]->setValue(levels[k - 1]);
    }
    // The time lines have just moved, so the limits taken from their old positions no longer hold.
    boundTimeLines();
}

// Values are overwritten in place and the times stay, so the graph remains sorted. A shorter fit
// leaves the curve's tail unchanged, surplus values are ignored, and without a fitted curve
// nothing happens.
void TracePane::showEventFit(const std::vector<double> &fit)
{
    if (!fitplotitem)
        return;
    auto data = fitplotitem->data();
    qsizetype i = 0;
    for (auto it = data->begin(); it != data->end() && size_t(i) < fit.size(); ++it, ++i)
        it->value = fit[size_t(i)];
    pw->replot(QCustomPlot::rpQueuedReplot);
}

}  // namespace tvn::toolboxui
