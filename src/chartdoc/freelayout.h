#pragma once
// The free-layout figure ("customplot"): empty axes of three kinds ("default", "3d", "polar") laid
// out on a grid the user draws in the layout wizard, on a figure of a chosen size. The figure
// draws no data; it is filled later with the tools every chart window has, and it is stored and
// reopened as any chart (each axes keeps its kind and grid cells).
//
// A layout is checked whole before the first axes exists: a refused layout changes nothing.
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "chartdoc/chartclasses.h"

class QWidget;

namespace tvn::chartdoc {

struct FreeLayout {
    struct Cell {
        QString name;  // "ax0", "ax1", ...
        // (first, end) of the rows and of the columns: an equal pair is the one row (column)
        // a, any other pair the half-open range [a, b)
        std::pair<int, int> rows, cols;
        QString kind;  // "default", "3d" or "polar"; another text is a plain axes of that kind
        bool operator==(const Cell &) const = default;
    };
    std::vector<Cell> axes;  // in the order the axes are made
    int rows = 1, cols = 1;
    std::pair<double, double> figsizeCm{20.0, 15.0};
    bool operator==(const FreeLayout &) const = default;
};

// The axes kinds a free layout may hold, in the wizard's order.
QStringList freeLayoutKinds();
// The figure size limits of a free layout, in centimetres (each side).
inline constexpr double kFreeLayoutMinCm = 1.0;
inline constexpr double kFreeLayoutMaxCm = 500.0;

// ValueError with a message naming the fault for a layout that cannot be built: no axes, more
// than kMaxChartPanels, a grid without cells or larger than a figure file keeps, a name used
// twice or empty, a pair outside the grid or reversed, a size outside 1-500 cm. Axes may overlap:
// one that keeps only some of its cells spans the rectangle around them.
void checkFreeLayout(const FreeLayout &layout);

// The cell block of one axes as [first, end) rows and columns.
std::pair<int, int> layoutSpan(std::pair<int, int> pair);

// Checks the layout, then makes its axes on the builder's figure (registered with their kind
// and the pairs as given as grid cells, each with its record, a 3-D one with its z axis), sizes
// the figure and lays it out tightly.
void buildFreeLayout(ChartBuilder &builder, const FreeLayout &layout);

// How the figure asks for its layout: null is Cancel. The prompter, when set, answers (tests,
// scripted use); otherwise the dialog the chart windows install (the layout wizard); without
// either the drawing is cancelled.
using LayoutPrompter = std::function<std::optional<FreeLayout>(QWidget *parent)>;
void setLayoutPrompter(LayoutPrompter prompter);
void setLayoutDialog(LayoutPrompter dialog);

// The chart-class row of the free-layout figure: asks for the layout and builds it; PlotCancelled
// when the user cancels.
ChartClass freeLayoutClass();

}  // namespace tvn::chartdoc
