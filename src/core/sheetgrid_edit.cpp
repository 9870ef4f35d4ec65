// Sheet operations: row and column editing.
#include <set>
#include <vector>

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

// Tells an undo step that records this operation how the rows moved, so it keeps the order or
// the removed rows instead of every old column. A second row operation in the same step leaves
// the step to its general record.
void traceRows(const ChangeNotifier &changes, const Frame &before, const Frame &after, RowTrace::Kind kind,
               std::vector<qsizetype> order, std::vector<std::uint8_t> keep)
{
    RowTrace *trace = changes.rowTrace();
    if (!trace)
        return;
    if (trace->kind != RowTrace::Kind::None) {
        trace->kind = RowTrace::Kind::Ambiguous;
        return;
    }
    trace->kind = kind;
    trace->order = std::move(order);
    trace->keep = std::move(keep);
    trace->before = before.columnList();
    trace->after = after.columnList();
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
    std::vector<qsizetype> rows = frame::sortOrder(data(), by, asc);
    Frame sorted = frame::takeRows(data(), rows);
    ChangeScope scope(m_changes);
    traceRows(m_changes, data(), sorted, RowTrace::Kind::Permuted, std::move(rows), {});
    data() = std::move(sorted);
    resetindex();
    scope.commit(SheetChange(SheetChange::Rows));
    return {true, std::nullopt};
}

Sheetgrid::EditResult Sheetgrid::removeRows(const QVariantList &existrows)
{
    Frame kept = frame::dropRowLabels(data(), existrows);
    ChangeScope scope(m_changes);
    if (m_changes.rowTrace()) {
        std::vector<std::uint8_t> keep(std::size_t(data().rowCount()), 1);
        for (const QVariant &label : existrows)
            for (qsizetype p : data().index().positionsOf(label))
                keep[std::size_t(p)] = 0;
        traceRows(m_changes, data(), kept, RowTrace::Kind::Filtered, {}, std::move(keep));
    }
    data() = std::move(kept);
    resetindex();
    scope.commit(SheetChange(SheetChange::Rows));
    return {true, std::nullopt};
}

Sheetgrid::EditResult Sheetgrid::deletenanrows()
{
    // dropna by a mask of complete rows, which is also what an undo step keeps; few dropped rows
    // are cut out of runs of kept cells (the labels are made again below)
    std::vector<std::uint8_t> keep = frame::completeRows(data());
    const std::vector<qsizetype> dropped = frame::droppedRows(keep);
    const qsizetype n = data().rowCount();
    Frame kept = qsizetype(dropped.size()) * 16 <= n
                     ? Frame(Column::withoutRows(data().columnList(), dropped), data().columns(),
                             Index::range(n - qsizetype(dropped.size())))
                     : data().filterRows(keep);
    ChangeScope scope(m_changes);
    traceRows(m_changes, data(), kept, RowTrace::Kind::Filtered, {}, std::move(keep));
    data() = std::move(kept);
    resetindex();
    scope.commit(SheetChange(SheetChange::Rows));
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
    ChangeScope scope(m_changes);
    data().dropColumns(positions);
    htinfo().dropColumns(positions);
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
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
    ChangeScope scope(m_changes);
    data().insert(column, name, values);  // ValueError for a taken key or a wrong length
    htinfo().insert(column, name, headerColumn(name, QStringLiteral("float64")), true);
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
    return {true, Positions{std::min(column, data().columnCount() - 1)}};
}

Sheetgrid::EditResult Sheetgrid::pastedata(const Frame &newdf, bool combine)
{
    ChangeScope scope(m_changes);
    const auto shapeBefore = data().shape();
    for (qsizetype c = 0; c < newdf.columnCount(); ++c) {
        const QVariant key = newdf.columnLabel(c);
        const Column &pasted = newdf.column(c);
        const qsizetype pos = data().columnPosition(key);
        if (pos >= 0) {
            // promote to a type that holds both, never narrow: an integer block pasted into a
            // float column must not truncate the column's other values
            const DType have = data().column(pos).dtype();
            if (have == pasted.dtype())
                continue;
            const DType target = commonType(have, pasted.dtype());
            if (have == target)
                continue;
            const qsizetype hpos = htinfo().columnPosition(key);
            try {
                Column converted = data().column(pos).astype(target);
                data().column(pos) = std::move(converted);
                htinfo().setAt(3, hpos, tvn::dtypeName(target));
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
        Frame joined = frame::combineFirst(data(), newdf);
        // The sheet's rows keep their order and the block's new rows follow them: the union sorts
        // whole-number labels, which would shuffle the rows of a sheet opened with its stored labels.
        const Index &rows = data().index();
        bool inside = joined.rowCount() == data().rowCount();
        for (qsizetype r = 0; inside && r < newdf.rowCount(); ++r)
            inside = rows.contains(newdf.index().at(r));
        std::vector<qsizetype> order;
        order.reserve(size_t(joined.rowCount()));
        for (qsizetype r = 0; r < rows.size(); ++r)
            order.push_back(joined.index().indexOf(rows.at(r)));
        for (qsizetype r = 0; !inside && r < newdf.rowCount(); ++r)
            if (const QVariant label = newdf.index().at(r); !rows.contains(label))
                order.push_back(joined.index().indexOf(label));
        bool sorted = true;
        for (qsizetype k = 0; sorted && k < qsizetype(order.size()); ++k)
            sorted = order[size_t(k)] == k;
        if (qsizetype(order.size()) == joined.rowCount() && !sorted)
            joined = joined.takeRows(order);
        // inside the existing rows the labels stay as they were (a range stays a range)
        if (inside)
            joined.setIndex(rows);
        // keep the header table's column order, so each header column describes its data column
        setData(joined.select(htinfo().columnLabels()));
        // the union can widen a column (new rows are missing: an integer block becomes float64),
        // so the Type row follows the data
        for (qsizetype c = 0; c < data().columnCount(); ++c)
            if (const qsizetype hpos = htinfo().columnPosition(data().columnLabel(c)); hpos >= 0)
                htinfo().setAt(3, hpos, data().column(c).dtypeName());
    }
    frame::update(data(), newdf);
    if (combine || data().shape() != shapeBefore) {
        scope.commit(SheetChange(SheetChange::Data | SheetChange::Header));
    } else {
        Positions pasted;
        for (const QVariant &key : newdf.columnLabels())
            if (const qsizetype pos = data().columnPosition(key); pos >= 0)
                pasted << pos;
        scope.commit(SheetChange::columnsAt(pasted, SheetChange::Header));
    }
    return {true, std::nullopt};
}

}  // namespace tvn
