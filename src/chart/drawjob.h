#pragma once
// The one way a chart's drawing leaves the GUI thread. A drawing of a large input (the values of
// its columns, sheet cells or map at least drawJobThreshold()) runs as a job of the executor: the
// GUI thread turns its event loop meanwhile (windows repaint, timers fire) under a modal progress
// dialog whose Cancel ends the wait at once (widgets/jobwait.h, the canvas's long renders wait
// the same way), and the drawing's questions (start dialogs, column
// counts) are put to the user on the GUI thread while the job waits for the answer. A smaller
// drawing runs inline, as before, with no dialog.
//
// A job draws into a document nothing else holds (threading rules: base/executor.h): the figure is
// handed to the GUI thread only when the job has ended. A cancelled drawing leaves nothing: the
// document and what it holds are let go on the GUI thread once the job has stopped, at its next
// check of tvn::cancelRequested() (the long kernels ask it), and no window, item or step is made
// of it. What the drawing throws is thrown again on the GUI thread, as an inline drawing throws it.
#include <cstddef>
#include <functional>
#include <memory>

#include <QString>

#include "chartdoc/plotdata.h"

class QWidget;

namespace tvn::chartdoc {
class FigureDocument;
}  // namespace tvn::chartdoc

namespace tvn::chart {

// Inputs of at least this many values draw as a job: 10^6 by default, where the slowest kinds
// take about a second. A test lowers it to drive the job path on small data.
std::size_t drawJobThreshold();
void setDrawJobThreshold(std::size_t values);

// The values of a chart's input: the rows of every column of every role, the cells of its sheet
// and of its time-frequency map with its signal.
std::size_t inputValues(const chartdoc::PlotInput &input);

// What runDrawing draws.
struct Drawing {
    // The number shown in the progress dialog's text and checked against the threshold.
    std::size_t values = 0;
    // The window the progress and question dialogs stand over (null: the active window).
    QWidget *over = nullptr;
    // What the build draws into, let go on the GUI thread only: the job captures no owner.
    std::shared_ptr<void> keep;
    // The questions of the drawing; null for a drawing that asks none.
    chartdoc::ChartPrompter *prompter = nullptr;
    // The drawing, given the prompter to ask (the GUI thread's, reached from the job).
    std::function<void(chartdoc::ChartPrompter &asker)> build;
};

// Runs the drawing inline or as a job as its size says: every chart drawing comes through here.
// One chart is drawn on the GUI thread at a time. A drawing's wait and its questions turn the
// event loop, where another chart can be chosen: started there, the second drawing's modal
// progress would stand over the first one's open question, which nothing could then answer. So a
// drawing started while another one runs on the GUI thread throws an Error that says so, before
// anything is made. False when the user pressed the progress dialog's Cancel (the drawing's
// result is dropped whenever the job stops); true when it was drawn. Throws what the drawing
// throws.
bool runDrawing(Drawing drawing);

// The job's slow step for tests: run inside every job before its drawing, with the job's own
// cancel check at hand (null: none).
void setDrawJobStepForTests(std::function<void()> step);

// A chart of a kind drawn into a new document of its own, with `info` as its item record, through
// runDrawing; null when the user cancelled the progress. Throws what buildChart throws.
std::shared_ptr<chartdoc::FigureDocument> drawChartDocument(const QString &figtype, const chartdoc::PlotInput &input,
                                                            const Dict &info, chartdoc::ChartPrompter &prompter,
                                                            QWidget *over = nullptr);

}  // namespace tvn::chart
