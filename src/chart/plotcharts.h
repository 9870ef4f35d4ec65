#pragma once
// The chart classes of the line, scatter and bar families: one row each (class name, the kind
// key it names itself with, window label, icon, whether its data go to curve fitting, and how it
// draws from plot data). A chart is a Fig2DCore of its row; drawing lays out its axes, makes its
// elements and registers them, then takes the axes and figure records. Every class constructs
// without data and draws nothing until plot() (a chart restored from a file is filled by loadfig).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "chart/chartcore.h"
#include "chartdoc/plotdata.h"

namespace tvn::chart {

class Plotchart;

struct ChartClass {
    QString className;
    QString figtype;   // the key the class names itself with (tag "figtype")
    QString figlabel;  // window title: figlabel + figure number
    QString icon;      // ":/blue/<icon>_blue.svg"
    std::optional<bool> fitenabled;
    std::function<void(Plotchart &, const PlotInput &)> plot;
    // What a figure file does not keep of the layout (hidden tick labels of shared panels), put
    // back after a load; null for kinds without.
    std::function<void(Plotchart &)> relayout = nullptr;
    // Whether the class keeps a selection handed to it before drawing (loaddata).
    bool keepsSelection = false;
};

// The classes this build draws; a row without a drawing or a class named twice fails here.
const std::vector<ChartClass> &chartClasses();
// The row of a class name, or null.
const ChartClass *findChartClass(const QString &className);
// The row that draws a kind key of figattrsnew; null for keys without a class in the tables or
// in this build.
const ChartClass *chartClassForKind(const QString &figtype);

// The most axes one chart lays out and the most label groups one labelled scatter draws: beyond
// them a selection is refused rather than building thousands of panels or elements.
constexpr int kMaxChartPanels = 64;
constexpr int kMaxLabelGroups = 256;

// The most bytes the data of one chart of the line, bar, layer or time-frequency kinds may take
// (the columns read and the arrays the chart makes of them): a larger selection is refused with a
// message before anything is read, instead of failing inside an allocation. 4 GiB by default.
std::int64_t chartMemoryBudget();
void setChartMemoryBudget(std::int64_t bytes);

class Plotchart : public Fig2DCore {
    Q_OBJECT
public:
    explicit Plotchart(const ChartClass &cls, QWidget *parent = nullptr,
                       std::pair<double, double> figsizeCm = {12, 10});

    const ChartClass &chartClass() const { return *m_class; }
    // Draws the chart from the data; throws ValueError with the message the data call for
    // (nothing is registered then: the columns are checked before the first axes).
    void plot(const PlotInput &input);
    void plot(const PlotData &data) { plot(PlotInput{data, std::nullopt}); }
    void loadfig(h5::File &hf, const h5::Group &figgroup) override;
    // Keeps a selection on the chart (classes that keep one): ValueError without X or Y columns;
    // the X list is made as long as the Y list with its last column. TypeError for other classes.
    void loaddata(const PlotData &data);
    const PlotData &loadedData() const { return m_loaded; }

    void setPrompter(std::shared_ptr<ChartPrompter> p) { m_prompter = std::move(p); }
    ChartPrompter &prompter() { return *m_prompter; }

    // ---- what the kinds build with ----
    // A grid of rows x cols with ratios; the figure's grid spec.
    void newGrid(int rows, int cols, std::vector<double> widthRatios = {}, std::vector<double> heightRatios = {});
    // An axes in grid cell (row, col) registered under `name`, sharing x / y with the given axes.
    plot::Axes *cellAxes(const QString &name, int row, int col, plot::Axes *sharex = nullptr,
                         plot::Axes *sharey = nullptr);
    // Registers an element drawn into `axobname`; the name it got.
    QString addElement(const QString &axobname, const QString &name, ElementPtr el);
    // The free element name from `name` on in an axes (as the registry would rename it).
    QString freeName(const QString &axobname, const QString &name) const;
    plot::Axes *axesOf(const QString &name) const { return settings().axesItem(name).ax; }
    // The axes record (with or without its face, x and y parts).
    void addaxparm(const QString &axobname, bool face = true, bool xaxis = true, bool yaxis = true);
    // Hides the tick labels of one axis (major and minor) for good.
    static void hideTickLabels(plot::Axes *ax, bool x);
    // (rows, cols) for `nums` panels: asks for the columns when more than one, at least `minimum`
    // (an answer of 0 gives one cell for all).
    std::pair<int, int> setaxesgrid(int nums, int minimum = 1);

    const Chartsettings &settings() const { return const_cast<Plotchart *>(this)->Fig2DCore::settings(); }
    using Fig2DCore::settings;

private:
    const ChartClass *m_class;
    std::shared_ptr<ChartPrompter> m_prompter;
    PlotData m_loaded;
};

// A chart of a kind key of figattrsnew, constructed and empty; null when this build has no class
// for the key. KeyError for a key the table has not.
std::unique_ptr<Plotchart> makeChart(const QString &figtype, QWidget *parent = nullptr);

// The drawing of a labelled scatter (the clustering window redraws through it): x against y with
// one element per distinct label value, or one plain cloud without labels.
PlotData labelledScatterData(const TvnSeriers &x, const TvnSeriers &y, std::optional<TvnSeriers> label);

}  // namespace tvn::chart
