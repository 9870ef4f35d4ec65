#pragma once
// The chart window of a chart class (chartdoc/chartclasses.h): a Fig2DCore of its row. Every class
// constructs without data and draws nothing until plot() (a chart restored from a file is filled
// by loadfig).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/chartcore.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/plotdata.h"

namespace tvn::plotcanvas {
class FigureCanvas;
}  // namespace tvn::plotcanvas

namespace tvn::chart {

class Plotchart : public Fig2DCore {
    Q_OBJECT
public:
    // Without a size the settings give it (as Fig2DCore's).
    explicit Plotchart(const chartdoc::ChartClass &cls, QWidget *parent = nullptr,
                       std::optional<std::pair<double, double>> figsizeCm = std::nullopt);
    // The window of a document drawn or loaded without one (loadChartDocument).
    Plotchart(const chartdoc::ChartClass &cls, std::shared_ptr<chartdoc::FigureDocument> document,
              QWidget *parent = nullptr);

    const chartdoc::ChartClass &chartClass() const { return *m_class; }
    // Draws the chart from the data; throws ValueError with the message the data call for
    // (nothing is registered then: the columns are checked before the first axes).
    void plot(const chartdoc::PlotInput &input);
    void plot(const chartdoc::PlotData &data) { plot(chartdoc::PlotInput{data, std::nullopt}); }
    void loadfig(h5::File &hf, const h5::Group &figgroup) override;
    // Keeps a selection on the chart (classes that keep one): ValueError without X or Y columns;
    // the X list is made as long as the Y list with its last column. TypeError for other classes.
    void loaddata(const chartdoc::PlotData &data);
    const chartdoc::PlotData &loadedData() const { return m_loaded; }

    void setPrompter(std::shared_ptr<chartdoc::ChartPrompter> p) { m_prompter = std::move(p); }
    chartdoc::ChartPrompter &prompter() { return *m_prompter; }
    const std::shared_ptr<chartdoc::ChartPrompter> &sharedPrompter() const { return m_prompter; }

    // What the chart's kind draws with: this window's document, tag and prompter.
    chartdoc::ChartBuilder builder() { return chartdoc::ChartBuilder(document(), tag, *m_prompter, this); }

    plot::Axes *axesOf(const QString &name) const { return settings().axesItem(name).ax; }
    const chartdoc::Chartsettings &settings() const { return const_cast<Plotchart *>(this)->Fig2DCore::settings(); }
    using Fig2DCore::settings;

private:
    void setUp();
    // Sizes the canvas to the figure.
    void fitCanvas();
    const chartdoc::ChartClass *m_class;
    std::shared_ptr<chartdoc::ChartPrompter> m_prompter;
    chartdoc::PlotData m_loaded;
};

// Left-button drags over a 3-D axes turn its view (180 degrees of azimuth per width of the
// picture, of elevation per height); the wheel over it zooms (a notch up narrows every range by
// a tenth of itself on each side, down widens it). The canvas redraws once per change. With a
// document, a drag that turned a registered axes is one undo step of it, whose undo puts the
// view back as it was at the press.
void attachViewControl(plotcanvas::FigureCanvas &canvas, std::weak_ptr<chartdoc::FigureDocument> doc = {});

// A chart of a kind key of figattrsnew, constructed and empty; null when this build has no class
// for the key. KeyError for a key the table has not.
std::unique_ptr<Plotchart> makeChart(const QString &figtype, QWidget *parent = nullptr);

// A figure group of a figure store of a chart kind read into a document with no window, as the
// window's loadfig reads it (records checked, the layout a file does not keep put back); its tag
// gets the kind's entries and `info` is its item record. Throws what the reading throws; null
// when this build has no class for the kind.
std::shared_ptr<chartdoc::FigureDocument> loadChartDocument(const QString &figtype, const h5::Group &figgroup,
                                                            const Dict &info);
// loadChartDocument in two halves: the document with its group read (all that touches the file),
// and the building of its figure, which touches no file, so a long one can run in a drawing job.
// The document is null when this build has no class for the kind.
struct StagedChart {
    std::shared_ptr<chartdoc::FigureDocument> document;
    std::function<void()> build;
};
StagedChart stageChartDocument(const QString &figtype, const h5::Group &figgroup, const Dict &info);
// The chart window over such a document; null without a class for the kind.
std::unique_ptr<Plotchart> makeChartOn(const QString &figtype, std::shared_ptr<chartdoc::FigureDocument> document,
                                       QWidget *parent = nullptr);

}  // namespace tvn::chart
