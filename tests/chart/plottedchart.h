#pragma once
// A chart window of a kind drawn from columns by role through the program's own builder, as the
// Plot menu makes it.
#include <memory>
#include <utility>
#include <vector>

#include "chart/plotcharts.h"
#include "core/sheetgrid.h"
#include "frame/column.h"

namespace tvn::chart::testing {

struct RoleColumn {
    QString role, name;
    std::vector<double> values;
};

inline std::unique_ptr<Plotchart> plottedChart(const QString &figtype, const std::vector<RoleColumn> &columns)
{
    chartdoc::PlotData data;
    for (const RoleColumn &c : columns) {
        QList<TvnSeriers> list = data.get(c.role);
        list << TvnSeriers(Column::fromDoubles(c.values), QVariantList{c.name, c.role, QString(), "float64"});
        data.set(c.role, list);
    }
    auto chart = makeChart(figtype);
    chart->plot(data);
    return chart;
}

}  // namespace tvn::chart::testing
