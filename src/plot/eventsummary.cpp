/*
 * Turns two columns of event values of equal length into a row of three panels: a scatter of the
 * pairs, then a histogram of each column. The length check comes first, then the figure is sized
 * and split, and the struct returned points at axes that the figure owns.
 */
#include "plot/eventsummary.h"

#include "base/errors.h"
#include "plot/axes.h"
#include "plot/lines.h"

namespace tvn::plot {

namespace {

// Bars are scaled as densities, so the two histograms compare by shape and not by count. Face and
// edge share one colour, which leaves the thin edges as outlines.
void histogram(Axes *ax, std::span<const double> v, const QString &label)
{
    HistOptions o;
    o.bins = Bins::ofRule(QStringLiteral("sqrt"));
    o.density = true;
    o.histtype = QStringLiteral("barstacked");
    o.color = {QStringLiteral("#1f77b4ff")};
    o.label = {QStringLiteral("hist0")};
    o.props.insert(QStringLiteral("edgecolor"), QStringLiteral("#1f77b4ff"));
    o.props.insert(QStringLiteral("linewidth"), 0.2);
    ax->hist(v, o);
    ax->setXlabel(label);
    ax->setYlabel(QStringLiteral("Density"));
}

}  // namespace

EventSummary eventSummaryFigure(Figure &fig, std::span<const double> current, std::span<const double> time)
{
    if (current.size() != time.size())
        throw ValueError(QStringLiteral("x and y must have same first dimension, but have shapes (%1,) and (%2,)")
                             .arg(current.size())
                             .arg(time.size()));
    fig.setSizeInches(7.8, 2.8);
    const std::vector<Axes *> axs = fig.subplots(1, 3);
    // The grid comes back left to right, which fixes the order of the panels.
    EventSummary out{axs[0], axs[1], axs[2]};
    auto points = out.points->plot(std::vector<double>(current.begin(), current.end()),
                                   std::vector<double>(time.begin(), time.end()));
    points->setLinestyle(QStringLiteral("None"));
    points->setMarker(QStringLiteral("o"));
    points->setLabel(QStringLiteral("sc0"));
    out.points->setXlabel(QStringLiteral("Current/pA"));
    out.points->setYlabel(QStringLiteral("Time/ms"));
    histogram(out.current, current, QStringLiteral("Current/pA"));
    histogram(out.time, time, QStringLiteral("Time/ms"));
    return out;
}

}  // namespace tvn::plot
