#pragma once
// The chart classes: one row each (class name, the kind key it names itself with, window label,
// icon, whether its data go to curve fitting, and how it draws from plot data). Drawing lays out
// the axes of a figure document, makes its elements and registers them, then takes the axes
// records; it needs no window (a chart window draws through the same rows).
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "base/textcontext.h"
#include "chartdoc/chartbuilder.h"
#include "chartdoc/plotdata.h"

namespace tvn::chartdoc {

// The charts' refusals reach the user as they are thrown: they are translated there.
inline constexpr TextContext chartText{"Plotchart"};
// The message of a selection without an X or a Y column.
inline constexpr char kNeedXY[] = QT_TRANSLATE_NOOP("Plotchart", "one X and Y must be selected at least!");

class ChartBuilder;

struct ChartClass {
    QString className;
    QString figtype;   // the key the class names itself with (tag "figtype")
    QString figlabel;  // window title: figlabel + figure number
    QString icon;      // ":/blue/<icon>_blue.svg"
    std::optional<bool> fitenabled;
    std::function<void(ChartBuilder &, const PlotInput &)> plot;
    // What a figure file does not keep of the layout (hidden tick labels of shared panels), put
    // back after a load; null for kinds without.
    std::function<void(ChartBuilder &)> relayout = nullptr;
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
// them a selection is refused, since thousands of panels or marker sets draw nothing readable and
// hold the window while they are built.
constexpr int kMaxChartPanels = 64;
constexpr int kMaxLabelGroups = 256;

// The most bytes the data of one chart of the line, bar, layer or time-frequency kinds may take
// (the columns read and the arrays the chart makes of them): a larger selection is refused with a
// message before anything is read, instead of failing inside an allocation. 4 GiB by default.
std::int64_t chartMemoryBudget();
void setChartMemoryBudget(std::int64_t bytes);

// The drawing of a labelled scatter (the clustering window redraws through it): x against y with
// one element per distinct label value, or one plain cloud without labels.
PlotData labelledScatterData(const TvnSeriers &x, const TvnSeriers &y, std::optional<TvnSeriers> label);

// Draws a chart of a kind key of figattrsnew into a document of its own, without a window: its
// tag gets the chart's "widgettype", "figtype", "fitenabled" and "figlabel". KeyError for a key
// the table has not, ValueError for a key this build draws no class for, and what the drawing
// throws for the data.
void buildChart(FigureDocument &doc, const QString &figtype, const PlotInput &input, ChartPrompter &prompter);

}  // namespace tvn::chartdoc
