// Sheet operations: row and column editing.
#include <set>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "frame/ops_rows.h"

namespace tvn {

namespace {

Column headerColumn(const QVariant &name, const QString &dtype)
{
    return Column::fromObjects({name, QStringLiteral("None"), QString(), dtype});
}

}  // namespace

Sheetgrid::EditResult Sheetgrid::sort(const QStringList &column, const QList<bool> &order)
{
    QVariantList by;
    for (const QString &c : column)
        by << c;
    std::vector<bool> asc(order.begin(), order.end());
    if (asc.size() == 1 && by.size() > 1)
        asc.assign(std::size_t(by.size()), asc.front());
    Frame sorted = ops::sortValues(data(), by, asc);
    data() = std::move(sorted);
    resetindex();
    return {true, std::nullopt};
}

Sheetgrid::EditResult Sheetgrid::removeRows(const QVariantList &existrows)
{
    Frame kept = ops::dropRowLabels(data(), existrows);
    data() = std::move(kept);
    resetindex();
    return {true, std::nullopt};
}

Sheetgrid::EditResult Sheetgrid::deletenanrows()
{
    Frame kept = ops::dropnaRows(data());
    data() = std::move(kept);
    resetindex();
    return {true, std::nullopt};
}

Sheetgrid::EditResult Sheetgrid::removeColumns(const Positions &columnindex)
{
    const qsizetype n = data().columnCount();
    std::set<qsizetype> distinct;
    for (qsizetype p : columnindex) {
        const qsizetype at = p < 0 ? p + n : p;
        if (at < 0 || at >= n)
            throw IndexError(QStringLiteral("list index out of range"));
        distinct.insert(at);
    }
    // A sheet keeps at least one column; refusing is reported, not passed off as success.
    if (distinct.empty() || qsizetype(distinct.size()) == n)
        return {false, std::nullopt};
    const std::vector<qsizetype> positions(distinct.begin(), distinct.end());
    data().dropColumns(positions);
    htinfo().dropColumns(positions);
    resetcolumns();
    return {true, std::nullopt};
}

namespace {

QString freeColumnName(const QVariantList &names)
{
    int counter = 1;
    QString candidate = QStringLiteral("newCol1");
    auto taken = [&](const QString &c) {
        for (const QVariant &n : names)
            if (pyKind(n) == PyKind::Str && n.toString() == c)
                return true;
        return false;
    };
    while (taken(candidate))
        candidate = QStringLiteral("newCol%1").arg(++counter);
    return candidate;
}

}  // namespace

Sheetgrid::EditResult Sheetgrid::insertColumn(qsizetype column, const std::optional<QString> &newcolname)
{
    return insertColumn(column, newcolname, Column(DType::Float64, data().rowCount()));
}

Sheetgrid::EditResult Sheetgrid::insertColumn(qsizetype column, const std::optional<QString> &newcolname,
                                              const QVariant &value)
{
    return insertColumn(column, newcolname, Column::full(data().rowCount(), value));
}

Sheetgrid::EditResult Sheetgrid::insertColumn(qsizetype column, const std::optional<QString> &newcolname,
                                              const Series &series)
{
    // matched to the rows by row label; rows the series lacks get missing values
    const Index &rows = data().index();
    std::vector<qsizetype> at(static_cast<std::size_t>(rows.size()));
    for (qsizetype r = 0; r < rows.size(); ++r)
        at[std::size_t(r)] = series.index.indexOf(rows.at(r));
    return insertColumn(column, newcolname, series.values.take(at));
}

Sheetgrid::EditResult Sheetgrid::insertColumn(qsizetype column, const std::optional<QString> &newcolname,
                                              const Column &values)
{
    const QString name = newcolname ? *newcolname : freeColumnName(names());
    data().insert(column, name, values);  // ValueError for a taken key or a wrong length
    htinfo().insert(column, name, headerColumn(name, QStringLiteral("float64")), true);
    resetcolumns();
    return {true, Positions{std::min(column, data().columnCount() - 1)}};
}

Sheetgrid::EditResult Sheetgrid::pastedata(const Frame &newdf, bool combine)
{
    for (qsizetype c = 0; c < newdf.columnCount(); ++c) {
        const QVariant key = newdf.columnLabel(c);
        const Column &pasted = newdf.column(c);
        const qsizetype pos = data().columnPosition(key);
        if (pos >= 0) {
            if (data().column(pos).dtype() == pasted.dtype())
                continue;
            const qsizetype hpos = htinfo().columnPosition(key);
            try {
                Column converted = data().column(pos).astype(pasted.dtype());
                data().column(pos) = std::move(converted);
                htinfo().setAt(3, hpos, pasted.dtypeName());
            } catch (const std::exception &) {
                data().column(pos) = data().column(pos).astype(DType::Object);
                htinfo().setAt(3, hpos, QStringLiteral("object"));
            }
        } else if (combine) {
            // a new key only comes with the union below; without it the header would describe
            // a column the frame never gets
            htinfo().insert(htinfo().columnCount(), key, headerColumn(pyStr(key), pasted.dtypeName()));
        }
    }
    if (combine) {
        Frame joined = ops::combineFirst(data(), newdf);
        // keep the header table's column order, so each header column describes its data column
        setData(joined.select(htinfo().columnLabels()));
    }
    ops::update(data(), newdf);
    return {true, std::nullopt};
}

}  // namespace tvn
