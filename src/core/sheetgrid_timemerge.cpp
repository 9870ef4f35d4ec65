// Sheet operation: time merge of event tables.
#include <cmath>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "frame/ops_reshape.h"

namespace tvn {

Sheetgrid::NamedSheet Sheetgrid::mergetime(double value)
{
    const Frame f = frameByNames();
    const Column &labels = f.column(QVariant(QStringLiteral("signalLabel")));
    const Column &current = f.column(QVariant(QStringLiteral("Current")));
    const Column &time = f.column(QVariant(QStringLiteral("Time")));
    if (!isNumeric(current.dtype()))
        throw TypeError(
            QStringLiteral("'>' not supported between instances of '%1' and 'float'").arg(current.dtypeName()));
    if (!isNumeric(time.dtype()))
        throw TypeError(QStringLiteral("unsupported operand type(s) for +: '%1'").arg(time.dtypeName()));
    const Column cur = current.astype(DType::Float64), t = time.astype(DType::Float64);
    const auto c = cur.doubles();
    const auto tv = t.doubles();

    // groups in ascending label order, rows in table order, missing labels in no group
    const frame::Codes groups = frame::factorizeColumn(labels, true);
    std::vector<std::vector<qsizetype>> rows(static_cast<std::size_t>(groups.count));
    for (std::size_t r = 0; r < groups.codes.size(); ++r)
        if (groups.codes[r] >= 0)
            rows[std::size_t(groups.codes[r])].push_back(qsizetype(r));

    std::vector<qsizetype> firstRows;
    std::vector<double> tsum, rsum;
    for (const auto &g : rows) {
        if (g.size() <= 2)
            continue;
        double above = 0, rest = 0;
        for (std::size_t k = 1; k < g.size(); ++k) {
            const double tt = tv[std::size_t(g[k])];
            if (std::isnan(tt))
                continue;
            (c[std::size_t(g[k])] > value ? above : rest) += tt;
        }
        firstRows.push_back(g.front());
        tsum.push_back(above);
        rsum.push_back(rest);
    }
    // an empty sum sheet would look like a result; the stacking of no rows fails as pandas' does
    if (firstRows.empty())
        throw ValueError(QStringLiteral("No objects to concatenate"));

    std::vector<Column> cols;
    QVariantList names = f.columnLabels();
    for (const Column &col : f.columnList())
        cols.push_back(col.take(firstRows));
    cols.push_back(Column::fromDoubles(std::move(tsum)));
    cols.push_back(Column::fromDoubles(std::move(rsum)));
    names << QStringLiteral("Tsum") << QStringLiteral("Rsum");
    const Frame result(std::move(cols), Index::range(names.size()), Index::range(qsizetype(firstRows.size())));
    return {true, derivedSheet(result, names), sheetname() + QStringLiteral("_timesum")};
}

}  // namespace tvn
