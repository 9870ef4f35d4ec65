// Figures and grids of the statistical layer: creation under the canvas cap, release on failure,
// the legend outside the panels, labels, titles and spines as seaborn's grids leave them.
#include <cmath>

#include "base/errors.h"
#include "plot/collections.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plot/statgridutil.h"

namespace tvn::plot::stat {

// Builds statistical figures whose size is checked against a pixel cap before anything is created,
// and dresses their panels. A GridMaker owns its figure until release is called, so an exception
// in between closes the figure through the destructor. The facets method makes the panels, then
// titles, lays out and despines them. addLegendOut works on such a grid and must run before
// release to keep that protection. The free functions act on single axes or a finished grid and
// share no state beyond the rc settings.
void checkCanvas(double w, double h, double dpi)
{
    // Writing !(w > 0) instead of w <= 0 also rejects NaN, for which every ordered comparison is
    // false.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        throw ValueError(QStringLiteral("the figure size must be positive"));
    if (w * dpi > maxCanvasPixels || h * dpi > maxCanvasPixels)
        throw ValueError(limitText("the figure would be %1 x %2 pixels, more than %3 a side; choose a smaller "
                                   "height or aspect, or fewer panels")
                             .arg(std::lround(w * dpi))
                             .arg(std::lround(h * dpi))
                             .arg(maxCanvasPixels));
}

GridMaker::GridMaker(QSizeF size)
{
    // Runs before the figure exists, because a throwing constructor never reaches the destructor
    // that would close it.
    checkCanvas(size.width(), size.height(), rc().number(QStringLiteral("figure.dpi")));
    m_figure = tvn::plot::figure(size);
}

GridMaker::~GridMaker()
{
    if (!m_released && m_figure)
        closeFigure(m_figure->number());
}

StatGrid GridMaker::facets(int nrows, int ncols, const QString &rowVar, const QStringList &rowNames,
                           const QString &colVar, const QStringList &colNames)
{
    StatGrid g;
    g.figure = m_figure;
    g.nrows = nrows;
    g.ncols = ncols;
    g.axes = m_figure->subplots(nrows, ncols, QStringLiteral("all"), QStringLiteral("all"));
    setFacetTitles(g, rowVar, rowNames, colVar, colNames);
    // Runs after the titles are set, so the layout is computed with them in place.
    g.tightLayout();
    despine(g);
    return g;
}

// Places one legend to the right of the panels by widening the figure instead of squeezing them.
// The first non-null axes hosts it; a grid without any is left unchanged.
void GridMaker::addLegendOut(StatGrid &g, const std::vector<ArtistPtr> &handles, const QStringList &labels,
                             const QString &title)
{
    Axes *host = nullptr;
    for (Axes *ax : g.axes)
        if (ax) {
            host = ax;
            break;
        }
    if (!host)
        return;
    Legend *leg = host->legend(handles, labels);
    leg->setFrameOn(false);
    leg->setTitle(title);
    leg->setInLayout(false);
    g.legend = leg;
    g.legendAxes = host;
    const double dpi = m_figure->dpi();
    const QSizeF size = m_figure->sizeInches();
    // The extent is in pixels, so dividing by dpi gives inches, the unit of the figure size.
    const double legendWidth = leg->extent(dpi).width() / dpi;
    // The widened figure must pass the cap too. If this throws, the legend is already attached,
    // and the unreleased maker closes the figure.
    checkCanvas(size.width() + legendWidth, size.height(), dpi);
    m_figure->setSizeInches(size.width() + legendWidth, size.height());
    // Share of the new width taken by the legend: 6 inches plus a 1.5 inch legend gives 1.5 / 7.5
    // = 0.2, so the panels end at 1 - 0.21 = 0.79.
    const double space = legendWidth / (size.width() + legendWidth);
    g.rect.x1 = 1 - (0.01 + space);
    m_figure->subplotsAdjust(std::nullopt, std::nullopt, g.rect.x1);
    g.placeLegend();
}

// Ends the maker's ownership: from here on its destructor leaves the figure open, so call this
// only once nothing more can fail.
StatGrid GridMaker::release(StatGrid g)
{
    m_released = true;
    return g;
}

// Converts the data interval from a to b into points at the current transform, so later changes to
// limits or figure size make the result stale. For example, 200 pixels at 100 dpi give 144 points.
double widthInPoints(const Axes &ax, bool alongX, double a, double b)
{
    const TransformPtr t = ax.transData();
    const QPointF pa = t->map(QPointF(a, a)), pb = t->map(QPointF(b, b));
    // The absolute value keeps the width positive on an inverted axis or when b is less than a.
    const double px = alongX ? std::abs(pb.x() - pa.x()) : std::abs(pb.y() - pa.y());
    const double dpi = ax.figure() ? ax.figure()->dpi() : rc().number(QStringLiteral("figure.dpi"));
    return px * 72.0 / dpi;
}

std::shared_ptr<Line2D> coloredLine(Axes &ax, std::vector<double> x, std::vector<double> y, const QVariant &color)
{
    auto line = std::make_shared<Line2D>(std::move(x), std::move(y));
    line->setColor(color);
    ax.addArtist(line);
    return line;
}

// Tells whether the sample variance is nonzero: {1, 3} gives 2 and passes, {4, 4} gives 0 and
// fails. Fewer than two values are refused first, as the divisor n - 1 needs them.
bool densityPossible(const std::vector<double> &v)
{
    if (v.size() < 2)
        return false;
    double mean = 0;
    for (double d : v)
        mean += d;
    mean /= double(v.size());
    double ss = 0;
    for (double d : v)
        ss += (d - mean) * (d - mean);
    return ss / double(v.size() - 1) != 0;
}

void addRug(Axes &ax, const std::vector<double> &values, bool alongX, const Rgba &color)
{
    const double height = 0.025;
    std::vector<LineCollection::Segment> segs;
    segs.reserve(values.size());
    for (double v : values)
        segs.push_back(alongX ? LineCollection::Segment{QPointF(v, 0), QPointF(v, height)}
                              : LineCollection::Segment{QPointF(0, v), QPointF(height, v)});
    auto lc = std::make_shared<LineCollection>(std::move(segs));
    lc->setColor(QVariant(color.toTuple()));
    lc->setLinewidths({1.0});
    lc->setTransform(alongX ? ax.xaxisTransform() : ax.yaxisTransform());
    auto [xm, ym] = ax.margins();
    // Widens the margin across the rug by twice the tick height, so 0.05 becomes 0.10. Every call
    // adds this again, even with no values.
    if (alongX)
        ym += height * 2;
    else
        xm += height * 2;
    ax.setMargins(xm, ym);
    ax.addArtist(lc, false);
}

void setOuterLabels(StatGrid &g, const QString &xlabel, const QString &ylabel)
{
    for (int r = 0; r < g.nrows; ++r)
        for (int c = 0; c < g.ncols; ++c) {
            Axes *ax = g.at(r, c);
            if (!ax)
                continue;
            // Inner panels get an empty string, which also clears a label set earlier.
            ax->setXlabel(r == g.nrows - 1 ? xlabel : QString());
            ax->setYlabel(c == 0 ? ylabel : QString());
        }
}

void setFacetTitles(StatGrid &g, const QString &rowVar, const QStringList &rowNames, const QString &colVar,
                    const QStringList &colNames)
{
    if (rowVar.isEmpty() && colVar.isEmpty())
        return;
    const QVariant size = rc().value(QStringLiteral("axes.labelsize"));
    for (int r = 0; r < g.nrows; ++r)
        for (int c = 0; c < g.ncols; ++c) {
            Axes *ax = g.at(r, c);
            if (!ax)
                continue;
            QStringList parts;
            // A name list shorter than the grid drops that part of the title instead of reading
            // past its end.
            if (!rowVar.isEmpty() && r < rowNames.size())
                parts << QStringLiteral("%1 = %2").arg(rowVar, rowNames[r]);
            if (!colVar.isEmpty() && c < colNames.size())
                parts << QStringLiteral("%1 = %2").arg(colVar, colNames[c]);
            TextPtr t = ax->setTitle(parts.join(QStringLiteral(" | ")));
            t->font().setSize(size);
        }
}

void despine(StatGrid &g)
{
    for (Axes *ax : g.axes)
        if (ax) {
            ax->spine(QStringLiteral("top")).setVisible(false);
            ax->spine(QStringLiteral("right")).setVisible(false);
        }
}

}  // namespace tvn::plot::stat
