#pragma once
// The chart windows of the toolbox window: the event summary, the all-point histogram, power
// spectra, time-frequency images and plain figures, and those of the event on display. Each opens
// as a window of its own beside the toolbox; the summary, histogram and spectra are kept by title
// until they close, and those still open close with the toolbox.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "toolbox/analyses.h"
#include "toolbox/runbatch.h"

class QWidget;

namespace tvn::plot {
class Figure;
}
namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets
namespace tvn::chart {
class Fig2DCore;
}  // namespace tvn::chart

namespace tvn::toolboxui {

class ToolboxDocument;

class ToolboxFigures : public QObject {
    Q_OBJECT
public:
    // `window` places the charts and `info` is the item record they start from; `services` gives
    // the superlet transform; `status` shows a message for a time in ms (0: until replaced). All
    // are read when a chart opens.
    ToolboxFigures(QWidget *window, const Dict &info, const ToolboxDocument &document,
                   const toolbox::BatchServices &services, std::function<void(const QString &text, int ms)> status);
    ~ToolboxFigures() override;

    // The chart windows kept, by window title; a window leaves when it closes.
    OrderedDict<QString, QPointer<QWidget>> linecontainer;
    // Modal questions of the chart windows (close confirmation); the chart's own message boxes when
    // null.
    std::shared_ptr<widgets::UserDialogs> chartDialogs;
    // Shows a plain figure in a window of its own; the figure engine's canvas when empty.
    std::function<QWidget *(const QString &title, std::shared_ptr<plot::Figure> figure)> figureWindow;

    // Titles and shows a chart as a window of its own (deleted when closed); `keep` records it in
    // linecontainer until it closes.
    chart::Fig2DCore *openChart(std::unique_ptr<chart::Fig2DCore> chart, const QString &title, bool keep);
    void forget(const QString &title);
    // The event summary of `table` (the listed events' results), kept.
    void eventSummary(const Frame &table);
    // The histogram of every sample of the event on display (`event`) or the whole trace, kept.
    void allPointHist(bool event);
    // The power spectrum in a line chart, kept; false (with a message) when it could not be drawn.
    bool addcurvechart(const toolbox::PsdPlotData &datapool);
    // A time-frequency chart of the event on display (the image over its raw samples), not kept.
    void addstftplot(const toolbox::StftTriple &result);
    // The spectrum `kind` ("psd", "stft", "recurrence", "superlets") of the event on display.
    void currentEventSpectral(const QString &kind, const Dict &parm);

private:
    void timeFreqWindow(const QString &itemname, std::vector<std::vector<double>> image, std::array<double, 4> extent);
    void showFigure(const QString &title, std::shared_ptr<plot::Figure> figure);

    QWidget *m_window;
    const Dict &m_info;
    const ToolboxDocument &m_doc;
    const toolbox::BatchServices &m_services;
    std::function<void(const QString &, int)> m_status;
};

}  // namespace tvn::toolboxui
