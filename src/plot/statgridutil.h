#pragma once
// Internal helpers shared by the figure-level statistical plots: making the figure (checked
// against the canvas cap, released again when the call fails), facet grids, the outside legend,
// outer labels, facet titles, despining and rugs.
#include <vector>

#include <QSizeF>

#include "base/textcontext.h"
#include "plot/colormaps.h"
#include "plot/hist.h"
#include "plot/lines.h"
#include "plot/statplot.h"

namespace tvn::plot::stat {

// The sizes these figures refuse are our own limits, told in the user's language; the
// figure functions' other errors read as the library's do.
inline constexpr TextContext limitText{"StatFigure"};

class GridMaker {
public:
    // ValueError for a size that is not positive or beyond the canvas cap at the rc dpi.
    explicit GridMaker(QSizeF sizeInches);
    ~GridMaker();
    GridMaker(const GridMaker &) = delete;
    GridMaker &operator=(const GridMaker &) = delete;

    Figure &figure() { return *m_figure; }
    FigurePtr figurePtr() const { return m_figure; }
    // nrows x ncols axes sharing both axes, inner tick labels hidden, titled by their facet
    // values, laid out tightly and despined (the state the plots start from).
    StatGrid facets(int nrows, int ncols, const QString &rowVar = {}, const QStringList &rowNames = {},
                    const QString &colVar = {}, const QStringList &colNames = {});
    // The legend at the right edge, the figure widened by its width and the axes kept left of it.
    void addLegendOut(StatGrid &g, const std::vector<ArtistPtr> &handles, const QStringList &labels,
                      const QString &title);
    // Hands the figure over: from here on a failure no longer closes it.
    StatGrid release(StatGrid g);

private:
    FigurePtr m_figure;
    bool m_released = false;
};

// A line of a given colour; unlike plot() it leaves the axes' colour cycle where it is, as
// plotting with an explicit colour does.
std::shared_ptr<Line2D> coloredLine(Axes &ax, std::vector<double> x, std::vector<double> y, const QVariant &color);

// seaborn's sequential map from one colour: its HUSL hue, the saturation falling off towards
// both ends and the lightness from 80 down to 35.
ColormapPtr colormapFromColor(const Rgba &color);

// The values of one bivariate histogram: the axes it is drawn on, its hue level (-1 without
// hue) and its points (log10 values on log axes).
struct PairGroup {
    Axes *ax = nullptr;
    int hue = -1;
    std::vector<double> x, y;
};
// seaborn's bivariate histplot over groups drawn together: bins per variable from the rule over
// all groups when there are several (`subsets`), the statistic, the common norm across subsets,
// cells without counts left transparent, one colour map per hue level (or from `single`) up to
// the largest height of any group. Returns the legend proxies, one per hue colour.
// `yRule`: the y variable's bins where they differ from x's.
std::vector<ArtistPtr> bivariateHistograms(const std::vector<PairGroup> &groups, const Bins &rule, const QString &stat,
                                           bool subsets, bool commonNorm, const std::vector<Rgba> &hueColors,
                                           const Rgba &single, bool logScale, const Bins *yRule = nullptr);

// A density of two variables as seaborn's KDE evaluates it: scipy's Gaussian kernel with the
// data's full covariance times Scott's or Silverman's factor squared (times `bwAdjust`), on a
// grid of `gridsize` points a side from the extremes less / plus `cut` bandwidths of each
// variable. density[iy * nx + ix]: the density at (gx[ix], gy[iy]), or with `cumulative` the
// kernels' mass between the grid's first corner and that point (scipy's integrate_box; seaborn
// draws this grid transposed, which puts each value at the other variable's place). ValueError
// for fewer than two points or a singular covariance.
struct Kde2d {
    std::vector<double> gx, gy, density;
};
Kde2d kde2dGrid(std::span<const double> x, std::span<const double> y, const KdeOptions &options);
// ValueError where a cumulative density of so many points on such a grid would take too long.
void checkCumulativeGrid(std::size_t points, int gridsize);
// seaborn's iso-proportion levels: the densities whose upper regions hold 1 - p of the mass, for
// `count` proportions from `thresh` to 1, over all the grids together.
std::vector<double> isoProportionLevels(const std::vector<const std::vector<double> *> &densities, double thresh,
                                        int count);

// seaborn's bivariate kdeplot over groups drawn together: one density per group on its own
// grid, scaled by its share of the points under the common norm, contour lines (or filled bands
// from the colour's map) at ten iso-proportion levels from 0.05, common to every group under the
// common norm. Groups whose points have no spread are left out. Returns the legend proxies, one
// per hue colour (lines, or patches when filled).
std::vector<ArtistPtr> bivariateDensities(const std::vector<PairGroup> &groups, const KdeOptions &options, bool subsets,
                                          bool commonNorm, bool fill, const std::vector<Rgba> &hueColors,
                                          const Rgba &single, bool logScale);

// seaborn's axes-level histplot with its defaults over the levels of one variable: common "auto"
// bins, counts, layered bars (alpha .5 with hue or a density over them, .75 else), black edges a
// tenth of the narrowest bar; along y the bars lie horizontally. `withKde` adds each level's
// density (no cut) scaled to its histogram's area.
void histOnAxes(Axes &ax, const std::vector<std::vector<double>> &levels, const std::vector<Rgba> &colors, bool hue,
                bool alongX = true, bool withKde = false, const Bins &bins = Bins::ofRule(QStringLiteral("auto")));
// seaborn's axes-level kdeplot over the levels: one density per level on its own support, scaled
// by the level's share of the values under hue; filled (alpha .25) or lines.
void kdeOnAxes(Axes &ax, const std::vector<std::vector<double>> &levels, const std::vector<Rgba> &colors, bool hue,
               bool alongX = true, bool fill = true);
// seaborn's scatterplot points in the table's order (rows with a missing value or no hue level
// left out), coloured by their level (`codes`, empty: colors[0] for all); with hue the labelled
// empty proxies of the legend are added to the axes and handed back in `handles` (sized to the
// levels).
void scatterByHue(Axes &ax, std::span<const double> x, std::span<const double> y, const std::vector<int> &codes,
                  const std::vector<Rgba> &colors, const QStringList &labels, std::vector<ArtistPtr> *handles);

// Refuses sizes whose pixels pass the cap at the figure's dpi.
void checkCanvas(double widthInches, double heightInches, double dpi);

// A data interval along the axis in points on the canvas as it is laid out now.
double widthInPoints(const Axes &ax, bool alongX, double a, double b);
// At least two values and some spread: a density can be estimated.
bool densityPossible(const std::vector<double> &values);
// Short ticks at the values along the bottom (alongX) or left edge, 2.5 % of the axes long.
void addRug(Axes &ax, const std::vector<double> &values, bool alongX, const Rgba &color);
// x label on the bottom row, y label on the left column, none elsewhere.
void setOuterLabels(StatGrid &g, const QString &xlabel, const QString &ylabel);
// "row = a | col = b" titles at the label size.
void setFacetTitles(StatGrid &g, const QString &rowVar, const QStringList &rowNames, const QString &colVar,
                    const QStringList &colNames);
// No top or right spines.
void despine(StatGrid &g);

}  // namespace tvn::plot::stat
