/*
 * Builds a figure of empty axes from a grid description and holds the two callbacks that can
 * supply one. customplot gets a layout from a callback and passes it to buildFreeLayout, which
 * runs checkFreeLayout before it touches the builder, so a refused layout leaves settings and
 * figure as they were. The callbacks live in function-local statics shared by the whole process.
 * One of them has to be set before a chart of this class is drawn, or the drawing ends in
 * PlotCancelled.
 */
#include "chartdoc/freelayout.h"

#include <cmath>
#include <set>

#include "base/errors.h"
#include "chartdoc/chartsettings.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

namespace {

// Returned by reference so that setLayoutPrompter can assign through it; the function starts out
// empty, which customplot takes as not set.
LayoutPrompter &layoutPrompter()
{
    static LayoutPrompter p;
    return p;
}

LayoutPrompter &layoutDialog()
{
    static LayoutPrompter d;
    return d;
}

// The largest grid a figure file reads back (rows x columns).
constexpr long long kMaxGridCells = 10000;

QString pairText(std::pair<int, int> p)
{
    return QStringLiteral("(%1, %2)").arg(p.first).arg(p.second);
}

void checkPair(const FreeLayout::Cell &a, std::pair<int, int> p, int n, const char *what)
{
    // An equal pair names one row, so it must stay below n, while the end of a range is exclusive
    // and may equal n. With n = 3, (2, 2) and (1, 3) pass; (3, 3), (2, 1) and (0, 4) are refused.
    const bool inside =
        p.first == p.second ? p.first >= 0 && p.first < n : p.first >= 0 && p.first < p.second && p.second <= n;
    if (!inside)
        throw ValueError(QStringLiteral("axes '%1': %2 %3 lie outside the grid's %4 %2")
                             .arg(a.name, QLatin1String(what), pairText(p))
                             .arg(n));
}

void customplot(ChartBuilder &c, const PlotInput &)
{
    // An empty std::function tests false, so the dialog is used only while no prompter is set.
    const LayoutPrompter &ask = layoutPrompter() ? layoutPrompter() : layoutDialog();
    const std::optional<FreeLayout> layout = ask ? ask(c.dialogParent()) : std::nullopt;
    if (!layout)
        throw PlotCancelled();
    buildFreeLayout(c, *layout);
}

}  // namespace

QStringList freeLayoutKinds()
{
    return {QStringLiteral("default"), QStringLiteral("3d"), QStringLiteral("polar")};
}

std::pair<int, int> layoutSpan(std::pair<int, int> pair)
{
    // (2, 2) becomes (2, 3); (1, 3) is half-open already and passes through.
    return pair.first == pair.second ? std::pair{pair.first, pair.first + 1} : pair;
}

void checkFreeLayout(const FreeLayout &layout)
{
    // The product is taken in long long, so it cannot overflow int before the comparison: 100 x
    // 100 passes, 101 x 100 is refused.
    if (layout.rows < 1 || layout.cols < 1 || layout.rows > kMaxGridCells || layout.cols > kMaxGridCells ||
        (long long)layout.rows * layout.cols > kMaxGridCells)
        throw ValueError(QStringLiteral("a grid of %1 x %2 cells cannot be laid out (at most %3 cells)")
                             .arg(layout.rows)
                             .arg(layout.cols)
                             .arg(kMaxGridCells));
    // NaN compares false with both limits, so it is the isfinite test below that refuses it.
    const auto [w, h] = layout.figsizeCm;
    // a side outside these limits makes no figure a window can hold
    for (double side : {w, h})
        if (!std::isfinite(side) || side < kFreeLayoutMinCm || side > kFreeLayoutMaxCm)
            throw ValueError(QStringLiteral("a figure of %1 x %2 cm cannot be made: each side must lie in %3-%4 cm")
                                 .arg(w)
                                 .arg(h)
                                 .arg(kFreeLayoutMinCm)
                                 .arg(kFreeLayoutMaxCm));
    if (layout.axes.empty())
        throw ValueError(QStringLiteral("the layout holds no axes"));
    if (layout.axes.size() > size_t(kMaxChartPanels))
        throw ValueError(QStringLiteral("the layout holds %1 axes, more than the %2 one figure may hold")
                             .arg(layout.axes.size())
                             .arg(kMaxChartPanels));
    std::set<QString> names;
    for (const FreeLayout::Cell &a : layout.axes) {
        if (a.name.isEmpty())
            throw ValueError(QStringLiteral("an axes of the layout has no name"));
        // addaxparm is given the name alone, so two axes of one name could not be told apart.
        if (!names.insert(a.name).second)
            throw ValueError(QStringLiteral("the layout names two axes '%1'").arg(a.name));
        checkPair(a, a.rows, layout.rows, "rows");
        checkPair(a, a.cols, layout.cols, "columns");
    }
}

void buildFreeLayout(ChartBuilder &c, const FreeLayout &layout)
{
    checkFreeLayout(layout);
    Chartsettings &s = c.settings();
    // The grid is made before the loop because each subplot is placed through s.gs.
    c.newGrid(layout.rows, layout.cols);
    for (const FreeLayout::Cell &a : layout.axes) {
        const auto r = layoutSpan(a.rows), col = layoutSpan(a.cols);
        // a kind the wizard does not offer gives a plain axes, as the figure file reads it
        const bool projected = a.kind == QLatin1String("3d") || a.kind == QLatin1String("polar");
        plot::Axes *ax =
            c.fig()->addSubplot(s.gs->span(r.first, r.second, col.first, col.second), projected ? a.kind : QString());
        Dict gsi;
        gsi.insert("row", QVariantList{a.rows.first, a.rows.second});
        gsi.insert("col", QVariantList{a.cols.first, a.cols.second});
        s.addaxs(ax, a.name, a.kind, gsi);
        // the z axis goes into a 3-D axes' record, so that what is edited there is saved
        s.addaxparm(a.name);
    }
    // The layout is in centimetres, the figure in inches: 20 x 15 cm gives about 7.87 x 5.91. The
    // tight layout comes last so that it works with the final size.
    const auto [w, h] = cmtoinch(layout.figsizeCm);
    c.fig()->setSizeInches(w, h);
    c.fig()->tightLayout();
}

void setLayoutPrompter(LayoutPrompter prompter)
{
    // Passing an empty function clears the prompter and hands the question back to the dialog.
    layoutPrompter() = std::move(prompter);
}

void setLayoutDialog(LayoutPrompter dialog)
{
    layoutDialog() = std::move(dialog);
}

ChartClass freeLayoutClass()
{
    // the free layout offers no data to the curve fit
    return {"CustomPlot", "customplot", "customplot", "line", false, customplot};
}

}  // namespace tvn::chartdoc
