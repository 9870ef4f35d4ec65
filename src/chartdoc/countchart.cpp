#include "chartdoc/countchart.h"

#include <algorithm>

#include "base/errors.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/countbars.h"
#include "frame/column.h"
#include "frame/ops_convert.h"

namespace tvn::chartdoc {

namespace {

// The ten-colour cycle, in its order.
const QStringList &tableau()
{
    static const QStringList colours = {"#1f77b4", "#ff7f0e", "#2ca02c", "#d62728", "#9467bd",
                                        "#8c564b", "#e377c2", "#7f7f7f", "#bcbd22", "#17becf"};
    return colours;
}

}  // namespace

QString countColour(int rows, int cols, int i)
{
    // overlaid histograms are translucent so that each shows through the others
    if (rows == 1 && cols == 1)
        return tableau()[i % tableau().size()] + QStringLiteral("7d");
    return QStringLiteral("#1f77b4ff");
}

NdArray countValues(const Column &column)
{
    auto owner = std::make_shared<const Column>(frame::toFloat64Coerce(column));
    const std::span<const double> v = owner->doubles();
    // read only: the column's cells are shared with the sheet, which copies them out before writing
    Buffer buffer(owner, reinterpret_cast<std::byte *>(const_cast<double *>(v.data())));
    return NdArray(DType::Float64, {std::int64_t(v.size())}, std::move(buffer));
}

QString creatartist(ChartBuilder &c, const QString &name, NdArray values, const QString &axobname,
                    const QString &longname, const QString &unit, const QString &initcolor)
{
    Dict options;
    options.insert("orientation", QStringLiteral("vertical"));
    options.insert("initcolor", initcolor);
    auto el = std::make_shared<Countbars>();
    el->setName(c.freeName(axobname, name));
    el->createShared(c.axesOf(axobname), std::move(values), {longname}, {unit}, options);
    return c.addElement(axobname, name, el);
}

void countchart(ChartBuilder &c, const PlotInput &in)
{
    const QList<TvnSeriers> ys = in.data.get("Y");
    if (ys.isEmpty())
        throw ValueError(QStringLiteral("no data selected"));
    // the values are read before any axes: a column that cannot be binned draws nothing
    std::vector<NdArray> values;
    for (const TvnSeriers &y : ys) {
        // texts and date-times have no range to bin: refused by name, not by the range of NaN
        refuseNonNumberColumn(y.values(), longnameOf(y));
        values.push_back(countValues(y.values()));
    }
    const int n = int(ys.size());
    // 0 columns asks for one cell with every histogram overlaid
    const auto [rows, cols] = c.setaxesgrid(n, 0);
    if (rows * cols > 1 && n > kMaxChartPanels)
        throw ValueError(
            QStringLiteral("%1 panels are more than one chart draws (at most %2)").arg(n).arg(kMaxChartPanels));
    c.buildgridspec(rows, cols, true, n);
    const QStringList axes = c.settings().axs.keys();
    for (int i = 0; i < n; ++i) {
        // columns beyond the axes share the last one
        const QString ax = axes[std::min<qsizetype>(i, axes.size() - 1)];
        creatartist(c, QStringLiteral("hist%1").arg(i), std::move(values[size_t(i)]), ax, longnameOf(ys[i]),
                    unitOf(ys[i]), countColour(rows, cols, i));
        c.addaxparm(ax);
    }
}

}  // namespace tvn::chartdoc
