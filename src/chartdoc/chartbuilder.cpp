/*
 * Gives chart kinds their drawing steps, carried out on the figure and settings of one document. A
 * grid has to exist first, since cellAxes takes its cell from settings().gs; axes are then
 * registered by name, and elements are added under the name of their axes. Both cellAxes and
 * addElement throw JobCancelled once the running job has been cancelled.
 */
#include "chartdoc/chartbuilder.h"

#include <algorithm>

#include <QCoreApplication>

#include "base/executor.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/chartutils.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/plotdata.h"
#include "config/func.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

plot::Figure *ChartBuilder::fig() const
{
    return m_doc.figure();
}

Chartsettings &ChartBuilder::settings() const
{
    return m_doc.settings();
}

void ChartBuilder::newGrid(int rows, int cols, std::vector<double> widthRatios, std::vector<double> heightRatios)
{
    settings().gs = fig()->addGridspec(rows, cols, {}, std::move(widthRatios), std::move(heightRatios));
}

void ChartBuilder::buildgridspec(int rows, int cols, bool build, std::optional<int> num)
{
    m_doc.buildgridspec(rows, cols, build, num);
}

plot::Axes *ChartBuilder::cellAxes(const QString &name, int row, int col, plot::Axes *sharex, plot::Axes *sharey)
{
    // a drawing run as a job stops between its axes and elements once the user has cancelled it
    if (tvn::cancelRequested())
        throw JobCancelled();
    plot::Axes *ax = fig()->addSubplot(settings().gs->cell(row, col));
    if (sharex)
        ax->sharex(sharex);
    if (sharey)
        ax->sharey(sharey);
    Dict gsi;
    gsi.insert("row", QVariantList{row, row});
    gsi.insert("col", QVariantList{col, col});
    settings().addaxs(ax, name, "default", gsi);
    return ax;
}

QString ChartBuilder::addElement(const QString &axobname, const QString &name, ElementPtr el)
{
    if (tvn::cancelRequested())
        throw JobCancelled();
    return settings().addartist(axobname, name, std::move(el));
}

// Looks a name up without reserving it, so an element has to be added before the next name is
// asked for, or both would be given the same one.
QString ChartBuilder::freeName(const QString &axobname, const QString &name) const
{
    const AxesItem &item = settings().axesItem(axobname);
    return item.elementNames.firstFree(name, [&](const QString &n) { return item.takes(n); });
}

plot::Axes *ChartBuilder::axesOf(const QString &name) const
{
    return settings().axesItem(name).ax;
}

void ChartBuilder::addaxparm(const QString &axobname, bool face, bool xaxis, bool yaxis)
{
    settings().get_axparm(axobname, false, face, xaxis, yaxis);
}

void ChartBuilder::hideTickLabels(plot::Axes *ax, bool x)
{
    Dict p;
    p.insert(x ? "labelbottom" : "labelleft", false);
    ax->tickParams(x ? "x" : "y", "both", p);
}

// One panel or none is answered without a dialog, and a dialog without an answer counts as 2
// columns. Rows are rounded up: 5 panels in 2 columns give (5 + 2 - 1) / 2 = 3 rows, with one cell
// to spare.
std::pair<int, int> ChartBuilder::setaxesgrid(int nums, int minimum)
{
    if (nums <= 1)
        return {1, 1};
    // at least one column: a zero or negative answer would lose or break panels
    const int cols =
        m_prompter
            .getInt(m_parent, QCoreApplication::translate("Plotchart", "Set columns"),
                    QCoreApplication::translate("Plotchart", "Enter colum num:"), 2, std::max(minimum, 0), nums)
            .value_or(2);
    if (cols <= 0)
        return {1, 1};
    return {(nums + cols - 1) / cols, cols};
}

}  // namespace tvn::chartdoc
