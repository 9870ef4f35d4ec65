#pragma once
// The statistical drawing layer: distribution plots (histogram, kernel density, empirical
// cumulative distribution) with hue and facets, pair grids with their diagonal, violins with
// categorical groups and regressions with a bootstrap confidence band, drawn on the engine's own
// axes with the look and numbers of seaborn 0.12: its palettes, its kernel-density support
// grid, its default alphas and line widths, despined facets and a hue legend placed outside the
// panels with the room it needs.
//
// Data come as a StatTable of named columns (numbers or texts); the chart layer builds it from a
// sheet. Every figure-level call (displot, pairplot) makes a registered figure and releases it
// again when it fails, so a refused call leaves no figure behind. Requests that would draw an
// unbounded number of panels, groups or pixels are refused with a message before anything is
// drawn. Kernel sums run on the executor.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "plot/colors.h"
#include "plot/figure.h"
#include "plot/hist.h"

namespace tvn::plot {

class Legend;

namespace stat {

// Limits that keep every figure drawable in reasonable time and memory.
inline constexpr int maxPairVariables = 12;
inline constexpr int maxFacets = 64;
inline constexpr int maxHueLevels = 50;
inline constexpr int maxViolins = 200;
inline constexpr int maxCanvasPixels = 16384;  // a side, at the figure's dpi

// One named column: numbers (NaN for a missing value) or texts (empty for a missing value).
struct StatColumn {
    QString name;
    bool numeric = true;
    std::vector<double> numbers;
    QStringList texts;
    // Numbers read from an integer column: their labels show no decimal point.
    bool integral = false;

    std::size_t size() const { return numeric ? numbers.size() : std::size_t(texts.size()); }
    bool missing(std::size_t i) const { return numeric ? std::isnan(numbers[i]) : texts[int(i)].isEmpty(); }
};

class StatTable {
public:
    // ValueError when the length differs from the columns already there or the name is taken.
    void addNumbers(const QString &name, std::vector<double> values, bool integral = false);
    void addTexts(const QString &name, QStringList values);
    // KeyError naming the column when there is none of that name.
    const StatColumn &column(const QString &name) const;
    bool has(const QString &name) const;
    std::size_t rows() const { return m_columns.empty() ? 0 : m_columns.front().size(); }
    QStringList names() const;
    const std::vector<StatColumn> &columns() const { return m_columns; }

private:
    std::vector<StatColumn> m_columns;
};

// The levels of a grouping column as seaborn orders them: sorted values for numbers, the order of
// first appearance for texts; missing values are no level. `labels` is how each level is shown.
struct Levels {
    std::vector<double> numbers;  // numeric columns
    QStringList labels;
    // The level of each row, -1 for a missing value.
    std::vector<int> codes;
    int size() const { return int(labels.size()); }
};
// ValueError "<what> has more than <cap> levels" beyond `cap` (0: no cap).
Levels categoricalLevels(const StatColumn &column, int cap = 0, const QString &what = {});

// The qualitative palette names the figures offer, and seaborn's colours for them: the first n
// colours of the map, repeated when more are asked for. "deep" and an empty name give the rc
// colour cycle. ValueError for other names.
QStringList paletteNames();
std::vector<Rgba> colorPalette(const QString &name, int n);
// seaborn's husl_palette: n hues evenly spaced from `h` (a fraction of the circle) at HUSL
// saturation `s` and lightness `l` (fractions).
std::vector<Rgba> huslPalette(int n, double h = 0.01, double s = 0.9, double l = 0.65);
// The colours of n hue levels: without a palette name the colour cycle while it has enough
// colours, else the husl palette at lightness `huslLightness` (the categorical plots use 0.7);
// a named palette as colorPalette gives it.
std::vector<Rgba> huePalette(const QString &name, int n, double huslLightness = 0.65);
// seaborn's desaturate: the saturation in HLS space times `prop`.
Rgba desaturate(const Rgba &c, double prop);

// A univariate kernel density as seaborn evaluates it: scipy's Gaussian kernel with Scott's or
// Silverman's factor (times `bwAdjust`), on `gridsize` points from the extremes less / plus
// `cut` bandwidths, clipped to `clip`; cumulative integrates the kernel from the first point.
struct KdeOptions {
    QString bwMethod = "scott";
    double bwAdjust = 1;
    int gridsize = 200;
    double cut = 3;
    std::optional<std::pair<double, double>> clip;
    bool cumulative = false;
};
struct KdeCurve {
    std::vector<double> support, density;
    double bandwidth = 0;  // the kernel's standard deviation
};
// ValueError for fewer than two values or values without spread (seaborn skips such a group).
KdeCurve kdeCurve(std::span<const double> values, const KdeOptions &options = {});
// The evaluation grid alone (for a grid shared by several groups).
std::vector<double> kdeSupport(std::span<const double> values, const KdeOptions &options = {});
// The density of `values` on a given support.
std::vector<double> kdeOnSupport(std::span<const double> values, std::span<const double> support,
                                 const KdeOptions &options = {});

// A grid of axes on one figure, as seaborn's FacetGrid and PairGrid leave it.
class StatGrid {
public:
    FigurePtr figure;
    int nrows = 0, ncols = 0;
    std::vector<Axes *> axes;  // row-major; null where a corner grid has no axes
    Axes *at(int row, int col) const { return axes[std::size_t(row * ncols + col)]; }
    // The hue legend outside the panels, on the right, when there is one.
    Legend *legend = nullptr;
    Axes *legendAxes = nullptr;
    // The part of the figure the panels and their labels fill (the legend's room taken off on
    // the right), and the pad of the grid's tight layout in font sizes.
    Bbox rect{0, 0, 1, 1};
    double pad = 1.08;

    // The figure's tight layout inside `rect` with the legend placed again beside it; use it in
    // place of the figure's, which would let the axes run under the legend.
    void tightLayout();
    // Places the legend at the right edge of the figure, centred in height (seaborn's figure
    // legend at "center right"); no-op without one.
    void placeLegend();
};

// ---- distributions ----
struct DisplotOptions {
    QString x, y, hue, row, col;  // column names; empty: not used
    QString kind = "hist";        // "hist", "kde" or "ecdf"
    bool rug = false;
    QVariant color;         // without hue; unset: "C0"
    QString palette;        // with hue; empty: the colour cycle
    bool logScale = false;  // the data axis in log10
    // histogram: a bin count, or a numpy rule name when binsRule is set
    int bins = 0;
    QString binsRule = "auto";
    QString stat = "count";  // count, frequency, probability, proportion, percent, density
    bool kde = false;        // a density curve over the bars
    // kde
    bool cumulative = false;
    bool fill = false;
    bool commonNorm = true;
    double height = 5, aspect = 1;
    QString element = "bars";  // hist: "bars", "step", "poly"
    QString multiple = "layer";
    KdeOptions kdeOptions;
};
// The figure-level distribution plot: one panel per row/col value, one estimate per hue level.
// With both x and y: a histogram of cells coloured by a map per level, or density contours at
// iso-proportion levels (of the distribution function from the grid's first corner when the
// density is cumulative). ValueError for unknown kinds or stats, a two-variable empirical
// distribution, caps exceeded, columns that are not numeric where numbers are needed; KeyError
// for unknown columns.
StatGrid displot(const StatTable &data, const DisplotOptions &options);

// ---- pair grids ----
struct PairplotOptions {
    QStringList vars, xVars, yVars;  // empty vars: every numeric column (except hue)
    QString hue;
    QString palette;
    QString kind = "scatter";   // "scatter", "kde", "hist", "reg" (off the diagonal)
    QString diagKind = "auto";  // "auto", "hist", "kde", "None"
    double height = 2.5, aspect = 1;
    bool corner = false;
    bool dropna = false;
};
// The diagonal of a square grid is drawn on twin axes that share x with their cell (as seaborn
// does); they follow the grid's axes in the figure's list.
StatGrid pairplot(const StatTable &data, const PairplotOptions &options);

// ---- joint grids ----
struct JointplotOptions {
    QString x, y, hue;
    QString palette;
    QString kind = "scatter";  // "scatter", "kde", "hist", "reg"
    double height = 6;         // the square figure's side in inches
    int ratio = 5;             // the joint panel's side in marginal panels' heights
    double space = 0.2;        // between the joint and the marginal panels, of the mean axes size
    bool dropna = false;       // rows missing any of x, y and hue left out of the marginals too
    bool marginalTicks = false;
    std::optional<std::pair<double, double>> xlim, ylim;
    // The joint histogram's bins (kind "hist"); a pair per variable goes to the marginals too.
    std::optional<Bins> bins, ybins;
};
// The joint panel of y over x with a marginal panel above (x) and one on the right (y), as
// seaborn's jointplot leaves it: a (ratio + 1) square grid with the joint panel on its lower left
// ratio x ratio cells, the figure laid out tightly before drawing with `space` between the panels,
// the marginals' value ticks and labels hidden unless marginal ticks are asked for. Scatter with
// histograms (densities under hue), densities, histograms, or a regression with histograms and
// their densities; a hue legend in the joint panel; the joint panel's limits where given.
// ValueError for an unknown kind, hue with "reg", bins with another kind than "hist", a ratio
// below 1, a negative space, or columns without numbers.
StatGrid jointplot(const StatTable &data, const JointplotOptions &options);

// ---- violins (the categorical API of seaborn 0.12) ----
struct ViolinplotOptions {
    QString x, y, hue;
    QString bw = "scott";
    double cut = 2;
    QString scale = "area";  // "area", "count", "width"
    bool scaleHue = true;
    int gridsize = 100;
    double width = 0.8;
    QString inner = "box";  // "box", "quartile", "point", "stick", "" (none)
    bool split = false;
    bool dodge = true;
    QVariant color;
    QString palette;
    double saturation = 0.75;
};
// Draws onto `ax`. ValueError for unknown options, no numeric value axis, caps exceeded.
void violinplot(Axes &ax, const StatTable &data, const ViolinplotOptions &options);
// The face colours of n violins (the palette, a colour or the cycle, desaturated) and the gray
// of their outlines and inner marks.
struct ViolinColors {
    std::vector<Rgba> faces;
    QString gray;
};
ViolinColors violinColors(int n, const ViolinplotOptions &options);
// The bodies violinplot draws for plain columns (no hue), each of values without missing ones:
// the kernel density on a support from the extremes less / plus `cut` bandwidths, scaled across
// the columns as `scale` asks, in half widths. An empty column has no support, one of a single
// value (or of equal values) a support of that value with density 1. The options are taken as
// checked.
struct ViolinBody {
    std::vector<double> support, density;
};
std::vector<ViolinBody> violinBodies(const std::vector<std::vector<double>> &columns, const ViolinplotOptions &options);

// ---- regression ----
struct RegplotOptions {
    QString label;
    double ci = 95;
    int nBoot = 1000;
    unsigned seed = 0;  // the bootstrap draws from this seed, so a figure draws its band again
    bool scatter = true, fitReg = true, truncate = true;
    QVariant color;  // unset: the next colour of the axes' cycle
};
// Scatter, fitted line and confidence band of y on x (pairs with a missing value left out).
void regplot(Axes &ax, std::span<const double> x, std::span<const double> y, const RegplotOptions &options = {});

}  // namespace stat
}  // namespace tvn::plot
