/*
 * Regroups, reshapes and joins frames by working on row positions rather than on values. Columns
 * are first turned into dense group codes, or two row lists are built, and the result is then
 * gathered from the inputs by taking rows. In codes, -1 marks a row outside every group; in row
 * and cell lists, -1 marks a place that has no source and becomes missing. Value counts, the pivot
 * table and the hashed join share the factorizing code, while merges on two indexes first try a
 * walk that needs no codes. The functions keep no state between calls and build new frames from
 * const inputs.
 */
#include "frame/ops_reshape.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <span>

#include <QHash>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "frame/buffer.h"

namespace tvn::frame {

namespace {

// Removes the code that the rows flagged in `missing` carry (they become -1).
void dropCode(Codes &c, const std::vector<std::uint8_t> &missing)
{
    // One flagged row is enough to find the code: equal values share a code, and the missing cells
    // hold the same stored value.
    std::int64_t gone = -1;
    for (std::size_t r = 0; r < missing.size(); ++r)
        if (missing[r]) {
            gone = c.codes[r];
            break;
        }
    // Nothing is flagged, or the flagged rows already carry -1, so the codes are left alone.
    if (gone < 0)
        return;
    // Codes above the removed one move down so that they stay dense from 0 to count - 1. With gone
    // = 1, the codes 0 1 2 become 0 -1 1.
    for (auto &code : c.codes) {
        if (code == gone)
            code = -1;
        else if (code > gone)
            --code;
    }
    // firstRow is indexed by code and count is its length, so both must shrink together with the
    // renumbering above.
    c.firstRow.erase(c.firstRow.begin() + gone);
    --c.count;
}

QString labelText(const QVariant &v)
{
    return pyStr(v);
}

// Throws KeyError with the label's Python repr when the frame has no such column. pivotTable also
// calls it without using the result, purely as a check.
const Column &columnByName(const Frame &frame, const QVariant &label)
{
    const qsizetype pos = frame.columnPosition(label);
    if (pos < 0)
        throw KeyError(pyRepr(label));
    return frame.column(pos);
}

}  // namespace

// Picks the kernel by dtype and makes missing rows come out as -1 whatever the storage. Bools and
// category codes are widened to int64 first, because the integer kernel takes no narrower type.
// `sorted` is honoured except for object columns of mixed kinds, see the end of the method.
Codes factorizeColumn(const Column &column, bool sorted)
{
    switch (column.dtype()) {
    case DType::Float64:
        return factorizeFloat(column.doubles(), sorted);
    case DType::Int64:
        return factorizeInt(column.int64s(), sorted);
    case DType::Bool: {
        const auto b = column.bools();
        const std::vector<std::int64_t> v(b.begin(), b.end());
        return factorizeInt(v, sorted);
    }
    // Date-times go through the integer kernel, which sees NaT as one more number and gives it a
    // code of its own. dropCode then takes that code out again.
    case DType::DateTime64: {
        Codes c = factorizeInt(column.datetimes(), sorted);
        dropCode(c, column.isna());
        return c;
    }
    // The grouping runs on the category codes, so with `sorted` the groups follow the order of the
    // categories, not the order of their labels.
    case DType::Category: {
        const auto k = column.codes();
        const std::vector<std::int64_t> v(k.begin(), k.end());
        Codes c = factorizeInt(v, sorted);
        dropCode(c, column.isna());
        return c;
    }
    case DType::Object:
        break;
    default:
        break;
    }
    // Object cells carry their own kinds, so one pass over the column decides how it can be
    // compared: as texts, as numbers, or as a mixture.
    const auto cells = column.objects();
    bool texts = false, numbers = false, others = false;
    for (const QVariant &v : cells) {
        switch (pyKind(v)) {
        // None sets no flag. A column of nothing but None therefore takes the numeric way below,
        // where its cells stay NaN and come out as missing.
        case PyKind::None:
            break;
        case PyKind::Str:
            texts = true;
            break;
        case PyKind::Int:
        case PyKind::Float:
        case PyKind::Bool:
            numbers = true;
            break;
        default:
            others = true;
            break;
        }
    }
    if (texts && !numbers && !others) {
        // Cells that are None keep the null QString the vector starts with, which factorizeText
        // reads as missing.
        std::vector<QString> t(cells.size());
        for (std::size_t r = 0; r < cells.size(); ++r)
            if (pyKind(cells[r]) == PyKind::Str)
                t[r] = cells[r].toString();
        return factorizeText(t, sorted);
    }
    if (!texts && !others) {
        // Ints, floats and bools are compared as doubles, so 1, 1.0 and True fall into one group.
        // None keeps the NaN the vector starts with.
        std::vector<double> d(cells.size(), NAN);
        for (std::size_t r = 0; r < cells.size(); ++r)
            if (!isNone(cells[r]))
                d[r] = cells[r].toDouble();
        return factorizeFloat(d, sorted);
    }
    // mixed kinds: equal by Python equality, kept in order of appearance
    std::vector<QString> keys(cells.size());
    // The prefix keeps kinds apart while equal numbers meet: the text 1 becomes "s:1", whereas the
    // int 1, the float 1.0 and True go through the same float repr behind "n:" and share a key.
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const QVariant &v = cells[r];
        switch (pyKind(v)) {
        case PyKind::None:
            break;
        case PyKind::Float:
            // This break leaves the switch with the key still null, so NaN counts as missing just
            // as None does.
            if (std::isnan(v.toDouble()))
                break;
            keys[r] = QStringLiteral("n:") + pyFloatRepr(v.toDouble());
            break;
        case PyKind::Int:
        case PyKind::Bool:
            keys[r] = QStringLiteral("n:") + pyFloatRepr(v.toDouble());
            break;
        case PyKind::Str:
            keys[r] = QStringLiteral("s:") + v.toString();
            break;
        // Other objects are told apart by their repr alone: two cells with the same repr land in
        // the same group.
        default:
            keys[r] = QStringLiteral("o:") + pyRepr(v);
            break;
        }
    }
    // `sorted` is dropped here on purpose of the call: the prefixed keys have no meaningful order
    // across kinds. A caller that asked for sorted codes, such as pivotTable, gets these groups by
    // first appearance.
    return factorizeText(keys, false);
}

// Returns the distinct values and, row by row beside them, how often they occur; missing values
// are not counted. Three ways fill firstRow and counts, and each must leave them in order of first
// appearance, because the ordering at the end breaks ties by that position. The first two leave
// c.codes empty, so nothing after them may read the codes.
std::pair<Column, Column> valueCounts(const Column &column)
{
    Codes c;
    std::vector<std::int64_t> counts;
    bool counted = false;
    // The size test protects the dereference of the minmax_element results, which would point past
    // the end for an empty column.
    if (column.dtype() == DType::Int64 && column.size() > 0) {
        // narrow integer ranges are counted directly, without a code per row
        const auto v = column.int64s();
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        // The subtraction is done unsigned because the distance between two int64 values can
        // exceed the signed range. Values from -3 to 4 give 8. The full int64 span wraps round to
        // 0, which the test below turns away.
        const std::uint64_t range = std::uint64_t(*hi) - std::uint64_t(*lo) + 1;
        // A short column may use up to 65536 slots, a longer one as many slots as it has rows. The
        // cap of 2^26 slots keeps the two tables together at 1 GiB or less.
        if (range != 0 && range <= std::max<std::uint64_t>(v.size(), 1u << 16) && range <= (1u << 26)) {
            std::vector<std::int64_t> n(range, 0), first(range, -1);
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::size_t k = std::size_t(v[i] - *lo);
                // The count is tested before it is raised, so the row is stored only at the first
                // occurrence of the value.
                if (n[k]++ == 0)
                    first[k] = std::int64_t(i);
            }
            std::vector<std::size_t> seen;
            for (std::size_t k = 0; k < range; ++k)
                if (n[k])
                    seen.push_back(k);
            // The tables are in order of value, and this sort brings back the order of first
            // appearance. Two values cannot share a first row, so an unstable sort gives one fixed
            // result.
            std::sort(seen.begin(), seen.end(), [&](std::size_t a, std::size_t b) { return first[a] < first[b]; });
            for (std::size_t k : seen) {
                c.firstRow.push_back(first[k]);
                counts.push_back(n[k]);
            }
            c.count = std::int64_t(seen.size());
            counted = true;
        }
    }
    // Integers spread too widely for the table, and empty integer columns, arrive here together
    // with the floats.
    if (!counted && (column.dtype() == DType::Float64 || column.dtype() == DType::Int64)) {
        ValueTally t = column.dtype() == DType::Float64 ? tallyFloat(column.doubles()) : tallyInt(column.int64s());
        c.count = std::int64_t(t.firstRow.size());
        c.firstRow = std::move(t.firstRow);
        counts = std::move(t.counts);
        counted = true;
    }
    // The remaining dtypes are counted through a code per row. Rows with code -1 are missing and
    // are skipped, since they have no slot in counts.
    if (!counted) {
        c = factorizeColumn(column, false);
        counts.assign(std::size_t(c.count), 0);
        for (std::int64_t code : c.codes)
            if (code >= 0)
                ++counts[std::size_t(code)];
    }
    // by count, the most frequent first, ties in order of first appearance
    std::vector<std::int64_t> order(std::size_t(c.count));
    const std::int64_t most = counts.empty() ? 0 : *std::max_element(counts.begin(), counts.end());
    // The table below has about `most` slots, so it is used only when that is small beside the
    // number of distinct values. One value repeated a million times has most = 1000000 and count =
    // 1, and goes to the comparison sort instead.
    if (most <= 4 * c.count) {
        // counts of many values are few and small (all ones for distinct values): placed by count
        std::vector<std::size_t> at(std::size_t(most) + 2, 0);
        // A counting sort, largest count first: slot most - n belongs to count n. Counts 1 3 1 2
        // have most = 3, the start positions become 0 for count 3, 1 for count 2 and 2 for count
        // 1, and the order is 1 3 0 2. Walking g upwards keeps ties in order of first appearance.
        for (std::int64_t n : counts)
            ++at[std::size_t(most - n) + 1];
        std::partial_sum(at.begin(), at.end(), at.begin());
        for (std::size_t g = 0; g < counts.size(); ++g)
            order[at[std::size_t(most - counts[g])]++] = std::int64_t(g);
    } else {
        // The sort must be stable: equal counts keep the order of first appearance only because
        // the positions start out ascending.
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
            return counts[std::size_t(a)] > counts[std::size_t(b)];
        });
    }
    std::vector<qsizetype> rows;
    ColumnVector<std::int64_t> sortedCounts;
    rows.reserve(order.size());
    sortedCounts.reserve(order.size());
    for (std::int64_t g : order) {
        rows.push_back(c.firstRow[std::size_t(g)]);
        sortedCounts.push_back(counts[std::size_t(g)]);
    }
    // Taking the first row of each value from the source column gives the values in the column's
    // own type, without converting them back from codes.
    return {column.take(rows), Column::fromInt64(std::move(sortedCounts))};
}

// ---------------------------------------------------------------------------------------------
// pivot_table

namespace {

// The reduction of one value field, with one entry per group. The two flags decide which of f, i
// and o is read; a vector not selected by them may be empty or out of date. To change the type,
// fill the other vector first and then switch isInt, as pivotTable does in both directions.
struct Aggregated {
    QString name;
    bool isInt = false;
    bool isText = false;  // max/min of texts
    std::vector<double> f;
    std::vector<std::int64_t> i;
    std::vector<QVariant> o;
    double at(std::size_t g) const { return isInt ? double(i[g]) : isText ? NAN : f[g]; }
    QVariant cell(std::size_t g) const
    {
        if (isText)
            return o[g];
        return isInt ? QVariant(qlonglong(i[g])) : QVariant(f[g]);
    }
    // Integer results have no way to be missing, so a group with an integer field is never seen as
    // empty.
    bool missing(std::size_t g) const { return isText ? isNone(o[g]) : (!isInt && std::isnan(f[g])); }
};

// Reduces one column over the groups and chooses whether the results are integers, doubles or
// texts. An empty optional means that the column cannot be reduced this way, and the caller leaves
// the field out of the table without an error.
std::optional<Aggregated> aggregate(const QString &name, const Column &col, const Codes &groups, Agg agg)
{
    Aggregated a;
    a.name = name;
    switch (col.dtype()) {
    case DType::Int64:
    case DType::Bool: {
        // Owns the widened bools that `values` looks into, so it has to live until the reduction
        // has run. For an int64 column it stays empty and the column's cells are read directly.
        std::vector<std::int64_t> ints;
        std::span<const std::int64_t> values;
        if (col.dtype() == DType::Bool) {
            const auto b = col.bools();
            ints.assign(b.begin(), b.end());
            values = ints;
        } else {
            values = col.int64s();
        }
        // Mean and Std can be fractional and can be NaN, so they need doubles. The other
        // reductions of integers stay exact as int64.
        if (agg == Agg::Mean || agg == Agg::Std) {
            const std::vector<double> d(values.begin(), values.end());
            a.f = groupReduce(d, groups, agg);
        } else {
            a.isInt = true;
            a.i = groupReduceInt(values, groups, agg);
        }
        return a;
    }
    case DType::Float64:
        if (agg == Agg::Len) {
            a.isInt = true;
            // Len counts rows whatever they hold, so zeros of the same length do as values. A NaN
            // row is counted too.
            a.i = groupReduceInt(std::vector<std::int64_t>(std::size_t(col.size()), 0), groups, Agg::Len);
        } else {
            a.f = groupReduce(col.doubles(), groups, agg);
        }
        return a;
    default:
        if (agg == Agg::Len) {
            a.isInt = true;
            a.i = groupReduceInt(std::vector<std::int64_t>(std::size_t(col.size()), 0), groups, Agg::Len);
            return a;
        }
        // Only object columns have a greatest or least text. Date-times and categories fall
        // through to the empty result at the end.
        if ((agg == Agg::Max || agg == Agg::Min) && col.dtype() == DType::Object) {
            // the greatest or least text of each group; a group without texts has none
            a.isText = true;
            a.o.assign(std::size_t(groups.count), QVariant());
            const auto cells = col.objects();
            std::vector<std::int64_t> size(std::size_t(groups.count), 0);
            std::vector<std::uint8_t> other(std::size_t(groups.count), 0);
            // This first pass only looks for groups that cannot be ordered. A group holding a text
            // and a None has size 2 and a flag, which drops the whole column; a group of one
            // single None passes and simply gets no text.
            for (std::size_t r = 0; r < cells.size(); ++r) {
                const std::int64_t g = groups.codes[r];
                if (g < 0)
                    continue;
                ++size[std::size_t(g)];
                if (pyKind(cells[r]) != PyKind::Str)
                    other[std::size_t(g)] = 1;
            }
            // a group that has to compare a text with a missing or other value cannot be
            // ordered: the library then drops the whole column
            for (std::size_t g = 0; g < size.size(); ++g)
                if (other[g] && size[g] > 1)
                    return std::nullopt;
            for (std::size_t r = 0; r < cells.size(); ++r) {
                const std::int64_t g = groups.codes[r];
                if (g < 0 || pyKind(cells[r]) != PyKind::Str)
                    continue;
                QVariant &best = a.o[std::size_t(g)];
                // While the group has no best text yet, the comparison is skipped and the first
                // text is taken. After that only a strictly greater or smaller text replaces it,
                // so equal texts keep the earlier cell.
                const int c = isNone(best) ? 0 : QString::compare(cells[r].toString(), best.toString());
                if (isNone(best) || (agg == Agg::Max ? c > 0 : c < 0))
                    best = cells[r];
            }
            return a;
        }
        return std::nullopt;  // the library drops columns it cannot aggregate
    }
}

// Builds one output column, where groupAt[k] names the group shown in row k and -1 stands for an
// empty cell. Int64 has no missing value, so a single -1 makes an integer field come out as
// float64 with NaN.
Column columnOf(const Aggregated &a, const std::vector<std::int64_t> &groupAt)
{
    if (a.isText) {
        // Cells without a text hold a float NaN, not None, both for empty places and for groups
        // that had no text.
        std::vector<QVariant> v(groupAt.size(), QVariant(double(NAN)));
        for (std::size_t k = 0; k < groupAt.size(); ++k)
            if (groupAt[k] >= 0 && !isNone(a.o[std::size_t(groupAt[k])]))
                v[k] = a.o[std::size_t(groupAt[k])];
        return Column::fromObjects(std::move(v));
    }
    bool anyMissing = false;
    for (std::int64_t g : groupAt)
        anyMissing = anyMissing || g < 0;
    if (a.isInt && !anyMissing) {
        std::vector<std::int64_t> v(groupAt.size());
        for (std::size_t k = 0; k < groupAt.size(); ++k)
            v[k] = a.i[std::size_t(groupAt[k])];
        return Column::fromInt64(std::move(v));
    }
    std::vector<double> v(groupAt.size());
    for (std::size_t k = 0; k < groupAt.size(); ++k)
        v[k] = groupAt[k] < 0 ? NAN : a.at(std::size_t(groupAt[k]));
    return Column::fromDoubles(std::move(v));
}

// An empty column passes this test as well, 0 being equal to 0. The callers therefore also ask for
// !isEmpty() before they drop a column, so that an empty result keeps its columns.
bool allMissing(const Column &c)
{
    return c.nullCount() == c.size();
}

}  // namespace

// Numbers the groups of all keys, reduces each value field over them, drops the groups without a
// result and then lays the rest out in one of three shapes: index keys only, column keys only, or
// both. Rows with a missing key have code -1 and take part in no group.
Frame pivotTable(const Frame &frame, const QStringList &values, const QStringList &index, const QStringList &columns,
                 Agg aggfunc)
{
    // Both loops run only for the KeyError, so that an unknown name stops the call before anything
    // is computed.
    for (const QString &v : values)
        columnByName(frame, v);
    QStringList keys = index + columns;
    for (const QString &k : keys)
        columnByName(frame, k);
    if (keys.isEmpty())
        throw ValueError(QStringLiteral("No group keys passed!"));
    // Without value names, the columns that are not keys are used. Those that cannot be reduced
    // drop out later in aggregate.
    QStringList valueNames = values;
    if (valueNames.isEmpty())
        for (const QVariant &l : frame.columnLabels())
            if (!keys.contains(labelText(l)))
                valueNames << labelText(l);

    // Asks for sorted codes, which is what puts the rows and columns of the table in ascending key
    // order. A single field is moved out as it is; several are combined lexicographically, the
    // first field weighing most.
    auto codesOf = [&](const QStringList &fields) {
        std::vector<Codes> parts;
        for (const QString &f : fields)
            parts.push_back(factorizeColumn(columnByName(frame, f), true));
        if (parts.size() == 1)
            return std::move(parts.front());
        // The pointers are taken once `parts` is complete. Taken while it was still growing, they
        // would dangle after a reallocation.
        std::vector<const Codes *> ptrs;
        for (const Codes &p : parts)
            ptrs.push_back(&p);
        return combineCodes(ptrs);
    };
    const Codes rowCodes = index.isEmpty() ? Codes() : codesOf(index);
    const Codes colCodes = columns.isEmpty() ? Codes() : codesOf(columns);
    Codes both;
    // Row codes come first, so the combined groups run by row key and then by column key.
    if (!index.isEmpty() && !columns.isEmpty())
        both = combineCodes({&rowCodes, &colCodes});
    // the groups of all keys (no copy when one side is empty)
    const Codes &full = index.isEmpty() ? colCodes : columns.isEmpty() ? rowCodes : both;

    std::vector<Aggregated> agged;
    for (const QString &v : valueNames)
        if (auto a = aggregate(v, columnByName(frame, v), full, aggfunc))
            agged.push_back(std::move(*a));

    // dropna(how="all") over the groups
    std::vector<std::int64_t> kept;
    for (std::int64_t g = 0; g < full.count; ++g) {
        // With no reduced field there is nothing to judge a group by, so each group is kept and
        // its keys still show.
        bool any = agged.empty();
        for (const Aggregated &a : agged)
            any = any || !a.missing(std::size_t(g));
        if (any)
            kept.push_back(g);
    }
    // integer fields whose results are all whole numbers go back to integers
    for (Aggregated &a : agged) {
        const DType src = columnByName(frame, a.name).dtype();
        // This concerns int64 fields that were reduced through doubles, namely Mean and Std. Means
        // of 2.0 and 3.0 become 2 and 3, while 2.0 and 2.5 stay doubles, since the whole field has
        // one type. Only kept groups are tested.
        if (a.isInt || src != DType::Int64)
            continue;
        bool whole = true;
        for (std::int64_t g : kept) {
            const double x = a.f[std::size_t(g)];
            whole = whole && std::isfinite(x) && x == std::floor(x);
        }
        if (!whole)
            continue;
        a.isInt = true;
        a.i.resize(a.f.size());
        // Groups that were not kept may hold NaN here, and converting NaN to an integer is
        // undefined. They get 0, which is not shown, because the layouts below read kept groups
        // only.
        for (std::size_t g = 0; g < a.f.size(); ++g)
            a.i[g] = std::isfinite(a.f[g]) ? std::int64_t(a.f[g]) : 0;
    }
    // Value fields appear by name, not in the order they were asked for. This has to happen before
    // any layout, as the columns are built by walking this list.
    std::sort(agged.begin(), agged.end(), [](const Aggregated &x, const Aggregated &y) { return x.name < y.name; });

    // Reads the key values of a group from one of its rows. Any row of the group would do, and the
    // callers pass its first one.
    auto keyValues = [&](const QStringList &fields, std::int64_t row) {
        QVariantList out;
        for (const QString &f : fields)
            out << columnByName(frame, f).at(row);
        return out;
    };

    std::vector<Column> cols;
    QList<QVariantList> tupleLabels;
    QVariantList flatLabels;

    // Only index keys: one row per kept group, with the key columns first. They are taken at the
    // groups' first rows and so keep their own type.
    if (columns.isEmpty()) {
        std::vector<qsizetype> firstRows;
        for (std::int64_t g : kept)
            firstRows.push_back(full.firstRow[std::size_t(g)]);
        for (const QString &f : index) {
            cols.push_back(columnByName(frame, f).take(firstRows));
            flatLabels << f;
        }
        for (const Aggregated &a : agged) {
            Column c = columnOf(a, kept);
            // A field without a single result is left out of the table.
            if (allMissing(c) && !c.isEmpty())
                continue;
            cols.push_back(std::move(c));
            flatLabels << a.name;
        }
        return Frame(std::move(cols), flatLabels, Index::range(qsizetype(kept.size())));
    }

    if (index.isEmpty()) {
        // one row per value field, one column per combination (the library transposes)
        std::vector<QVariant> names;
        for (const Aggregated &a : agged)
            names.push_back(a.name);
        cols.push_back(Column::fromObjects(names));
        tupleLabels << QVariantList{QStringLiteral("index")};
        for (std::int64_t g : kept) {
            // A column now runs across different fields, so its type is settled over all of them.
            // One text makes it an object column, integers throughout give int64, and anything
            // else is doubles: an integer 3 beside a 1.5 shows as 3.0.
            bool allInt = true, anyText = false;
            for (const Aggregated &a : agged) {
                allInt = allInt && a.isInt;
                anyText = anyText || a.isText;
            }
            Column c;
            if (anyText) {
                std::vector<QVariant> v;
                for (const Aggregated &a : agged)
                    v.push_back(a.missing(std::size_t(g)) ? QVariant(double(NAN)) : a.cell(std::size_t(g)));
                c = Column::fromObjects(std::move(v));
            } else if (allInt) {
                std::vector<std::int64_t> v;
                for (const Aggregated &a : agged)
                    v.push_back(a.i[std::size_t(g)]);
                c = Column::fromInt64(std::move(v));
            } else {
                std::vector<double> v;
                for (const Aggregated &a : agged)
                    v.push_back(a.at(std::size_t(g)));
                c = Column::fromDoubles(std::move(v));
            }
            if (allMissing(c) && !c.isEmpty())
                continue;
            cols.push_back(std::move(c));
            tupleLabels << keyValues(columns, full.firstRow[std::size_t(g)]);
        }
        const qsizetype rows = qsizetype(agged.size());
        // One column key needs no tuples, so the labels are that key's plain values.
        if (columns.size() == 1) {
            QVariantList labels;
            for (const QVariantList &t : tupleLabels)
                labels << t.first();
            return Frame(std::move(cols), labels, Index::range(rows));
        }
        // Only the label of the first column is short: "index" is filled up with empty texts so
        // that its tuple has one entry per column key, like the others.
        for (QVariantList &t : tupleLabels)
            while (t.size() < columns.size())
                t << QString();
        return Frame(std::move(cols), Index::fromTuples(tupleLabels), Index::range(rows));
    }

    // index and columns: unstack the column combinations
    std::vector<std::int64_t> rowGroups, colGroups;
    // Marks the row and column keys that still occur in a kept group. Keys whose groups were all
    // dropped get no line and no column.
    std::vector<std::uint8_t> rowSeen(std::size_t(rowCodes.count), 0), colSeen(std::size_t(colCodes.count), 0);
    for (std::int64_t g : kept) {
        // Any row of the group tells both codes. Neither can be -1, because a row with a missing
        // key is in no combined group and so cannot be a first row.
        const std::int64_t row = full.firstRow[std::size_t(g)];
        rowSeen[std::size_t(rowCodes.codes[std::size_t(row)])] = 1;
        colSeen[std::size_t(colCodes.codes[std::size_t(row)])] = 1;
    }
    // Translates a key code into its place in the table. Marks of 1 0 1 give positions 0 -1 1 and
    // the list of shown codes 0 2, still in ascending key order.
    std::vector<std::int64_t> rowPos(rowSeen.size(), -1), colPos(colSeen.size(), -1);
    for (std::size_t k = 0; k < rowSeen.size(); ++k)
        if (rowSeen[k]) {
            rowPos[k] = std::int64_t(rowGroups.size());
            rowGroups.push_back(std::int64_t(k));
        }
    for (std::size_t k = 0; k < colSeen.size(); ++k)
        if (colSeen[k]) {
            colPos[k] = std::int64_t(colGroups.size());
            colGroups.push_back(std::int64_t(k));
        }
    // cell -> full group
    std::vector<std::int64_t> cell(rowGroups.size() * colGroups.size(), -1);
    for (std::int64_t g : kept) {
        const std::int64_t row = full.firstRow[std::size_t(g)];
        const std::int64_t rp = rowPos[std::size_t(rowCodes.codes[std::size_t(row)])];
        const std::int64_t cp = colPos[std::size_t(colCodes.codes[std::size_t(row)])];
        // Cells are stored column by column, so one output column is a single stretch of the list.
        // With 3 rows, row 2 of column 1 is cell 1 * 3 + 2 = 5. Combinations that do not occur
        // keep their -1.
        cell[std::size_t(cp) * rowGroups.size() + std::size_t(rp)] = g;
    }
    // Each label has the field name plus one level per column key. The index columns carry their
    // own name and empty texts below it.
    const int levels = 1 + int(columns.size());
    std::vector<qsizetype> firstRows;
    for (std::int64_t rg : rowGroups)
        firstRows.push_back(rowCodes.firstRow[std::size_t(rg)]);
    for (const QString &f : index) {
        cols.push_back(columnByName(frame, f).take(firstRows));
        QVariantList t{f};
        while (t.size() < levels)
            t << QString();
        tupleLabels << t;
    }
    // The library unstacks all integer results as one block: one missing cell anywhere turns
    // every integer result column into float64.
    bool intBlockMissing = false;
    for (const Aggregated &a : agged)
        if (a.isInt)
            for (std::int64_t g : cell)
                intBlockMissing = intBlockMissing || g < 0;
    // The switch to doubles comes before any column is built. Otherwise columnOf would leave the
    // columns that happen to have no gap as int64.
    for (Aggregated &a : agged)
        if (a.isInt && intBlockMissing) {
            a.f.assign(a.i.begin(), a.i.end());
            a.isInt = false;
        }
    // The fields form the outer loop, so the columns of one field stand together, ordered by
    // column key within it.
    for (const Aggregated &a : agged) {
        for (std::size_t cp = 0; cp < colGroups.size(); ++cp) {
            const std::vector<std::int64_t> groupAt(cell.begin() + std::ptrdiff_t(cp * rowGroups.size()),
                                                    cell.begin() + std::ptrdiff_t((cp + 1) * rowGroups.size()));
            Column c = columnOf(a, groupAt);
            if (allMissing(c) && !c.isEmpty())
                continue;
            cols.push_back(std::move(c));
            QVariantList t{a.name};
            t << keyValues(columns, colCodes.firstRow[std::size_t(colGroups[cp])]);
            tupleLabels << t;
        }
    }
    return Frame(std::move(cols), Index::fromTuples(tupleLabels), Index::range(qsizetype(rowGroups.size())));
}

// ---------------------------------------------------------------------------------------------

Frame melt(const Frame &frame, const QVariantList &idVars, const std::optional<QVariantList> &valueVars,
           const QVariant &varName, const QVariant &valueName)
{
    // Collects the unknown labels before it throws, so the message names them together.
    auto check = [&](const QVariantList &labels, const char *what) {
        QVariantList missing;
        for (const QVariant &l : labels)
            if (!frame.hasColumn(l))
                missing << l;
        if (!missing.isEmpty())
            throw KeyError(QStringLiteral("The following '%1' are not present in the DataFrame: %2")
                               .arg(QLatin1String(what), pyRepr(missing)));
    };
    check(idVars, "id_vars");
    QVariantList vv;
    // An absent list and an empty one differ. Absent means every column that is not an id, while
    // an empty list means no value columns, and the result then has no rows.
    if (valueVars) {
        check(*valueVars, "value_vars");
        vv = *valueVars;
    } else {
        for (const QVariant &l : frame.columnLabels()) {
            bool isId = false;
            for (const QVariant &id : idVars)
                isId = isId || pyEqual(id, l);
            if (!isId)
                vv << l;
        }
    }
    const qsizetype n = frame.rowCount(), k = vv.size();
    // The id columns repeated once per value column, the value columns one after the other: both
    // are concatenations, written by several threads.
    std::vector<Column> cols;
    QVariantList labels;
    for (const QVariant &id : idVars) {
        const Column &c = columnByName(frame, id);
        // With no value columns there is nothing to concatenate. Taking no rows gives an empty
        // column instead, still made from the id column.
        cols.push_back(k == 0 ? c.take(std::span<const qsizetype>())
                              : Column::concat(std::vector<Column>(size_t(k), c)));
        labels << id;
    }
    // The variable column: each value column's label once per row, as object cells (the labels
    // as they are), taken from a column of the labels by rows written on several threads.
    std::vector<Column> parts;
    std::vector<QVariant> labelCells;
    for (qsizetype v = 0; v < k; ++v) {
        parts.push_back(columnByName(frame, vv[v]));
        labelCells.push_back(vv[v]);
    }
    // The cells start uninitialised, which is sound only because the chunks together write each of
    // the n * k entries.
    ColumnVector<qsizetype> tile = uninitialisedCells<qsizetype>(std::size_t(n * k));
    // Entry r belongs to value column r / n: with n = 3 and k = 2 the list is 0 0 0 1 1 1. A chunk
    // may begin or end inside a block, so each step fills up to the nearer of the two ends; the
    // chunk from 2 to 5 writes 0 at 2 and then 1 at 3 and 4. With n = 0 there is no entry, and the
    // division is not reached.
    parallelChunks(tile.size(), [&](unsigned, std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e;) {
            const std::size_t v = r / std::size_t(n), end = std::min(e, (v + 1) * std::size_t(n));
            std::fill(tile.begin() + std::ptrdiff_t(r), tile.begin() + std::ptrdiff_t(end), qsizetype(v));
            r = end;
        }
    });
    // The rows in `tile` run from 0 to k - 1 by construction, so the bounds are handed over with
    // them. Without value columns the upper bound is held at 0.
    cols.push_back(
        Column::fromObjects(std::move(labelCells)).take(tile, Column::RowBounds{0, std::max<qsizetype>(k - 1, 0)}));
    labels << (isNone(varName) ? QVariant(QStringLiteral("variable")) : varName);
    // Without parts there is no type to inherit, so the value column is an empty object column.
    cols.push_back(parts.empty() ? Column(DType::Object, 0) : Column::concat(parts));
    labels << (isNone(valueName) ? QVariant(QStringLiteral("value")) : valueName);
    return Frame(std::move(cols), labels, Index::range(n * k));
}

// Works on one flat list of cells stored row by row: row r starts at r * cols, so row 1 of a frame
// with 3 columns is cells 3 4 5. All output columns are taken from that one list and so share its
// type. The old index becomes the column labels and the old labels become the index.
Frame transpose(const Frame &frame)
{
    const Array2D a = frame.toNumpy();
    const qsizetype rows = a.rows, cols = a.cols;
    std::vector<Column> out;
    out.reserve(std::size_t(rows));
    for (qsizetype r = 0; r < rows; ++r) {
        std::vector<qsizetype> at(static_cast<std::size_t>(cols));
        for (qsizetype c = 0; c < cols; ++c)
            at[std::size_t(c)] = r * cols + c;
        out.push_back(a.cells.take(at));
    }
    return Frame(std::move(out), frame.index(), frame.columns());
}

// Gives each value the number of its bin, as a category column over 0 to edges - 2. A bin includes
// its upper edge and excludes its lower one, except that the first bin also includes the first
// edge. Values outside the edges and NaN get code -1, which is missing.
Column cutToCategories(const Column &values, const std::vector<double> &edges)
{
    if (edges.size() < 2)
        throw ValueError(QStringLiteral("bins must have at least two edges"));
    // A falling edge is looked for over the whole list before equal edges are, so a list with both
    // faults reports the order.
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        if (edges[k + 1] < edges[k])
            throw ValueError(QStringLiteral("bins must increase monotonically."));
    for (std::size_t k = 0; k + 1 < edges.size(); ++k)
        if (edges[k + 1] == edges[k]) {
            QStringList e;
            for (double d : edges)
                e << pyFloatRepr(d);
            throw ValueError(QStringLiteral("Bin edges must be unique: array([%1]).").arg(e.join(", ")));
        }
    // The edges have been checked by now, so bad edges are reported even when the column is not
    // numeric.
    if (!isNumeric(values.dtype()))
        throw TypeError(QStringLiteral("'<' not supported between instances of 'str' and 'float'"));
    const Column x = values.astype(DType::Float64);
    const auto v = x.doubles();
    // every code written once, on every core, into the column's own cells
    ColumnVector<std::int32_t> codes = uninitialisedCells<std::int32_t>(v.size());
    // A value's bin from the count of edges below it: a value on the first edge falls in the
    // first bin; below it, above the last edge or NaN (below no edge) in none.
    const double front = edges.front();
    const std::size_t count = edges.size();
    // With edges 0 10 20, the value 10 has one edge below it and gets bin 0, while 10.5 has two
    // and gets bin 1. The value 0 has none but equals the first edge, so it gets bin 0. The value
    // 25 has three, which is not less than count, and gets -1.
    const auto codeOf = [front, count](double d, std::size_t below) {
        return below > 0 && below < count ? std::int32_t(below - 1) : d == front ? 0 : -1;
    };
    constexpr std::size_t kFewEdges = 16;
    // Both ways compute the same number, the edges strictly less than the value. NaN compares
    // false with each edge and so counts 0 in either.
    if (count <= kFewEdges) {
        // the edges below counted without a branch: a search's branches follow the values and
        // mispredict on every other row of scattered data
        parallelChunks(v.size(), [&](unsigned, std::size_t b, std::size_t e) {
            for (std::size_t r = b; r < e; ++r) {
                const double d = v[r];
                std::int32_t below = 0;
                for (std::size_t k = 0; k < count; ++k)
                    below += std::int32_t(edges[k] < d);
                codes[r] = codeOf(d, std::size_t(below));
            }
        });
    } else {
        parallelChunks(v.size(), [&](unsigned, std::size_t b, std::size_t e) {
            for (std::size_t r = b; r < e; ++r) {
                const double d = v[r];
                codes[r] = codeOf(d, std::size_t(std::lower_bound(edges.begin(), edges.end(), d) - edges.begin()));
            }
        });
    }
    // There is one bin fewer than there are edges.
    std::vector<std::int64_t> cats(edges.size() - 1);
    std::iota(cats.begin(), cats.end(), 0);
    return Column::fromCategories(std::move(codes), Column::fromInt64(std::move(cats)));
}

// ---------------------------------------------------------------------------------------------

namespace {

// Applies `pair` to the numeric columns of the frame and leaves the others out. Only the upper
// triangle is computed and then mirrored, so `pair` must give the same result with its arguments
// exchanged; 3 columns take 6 calls, or 3 with unitDiagonal.
Frame pairMatrix(const Frame &frame, double (*pair)(std::span<const double>, std::span<const double>),
                 bool unitDiagonal)
{
    std::vector<Column> numeric;
    QVariantList labels;
    for (qsizetype c = 0; c < frame.columnCount(); ++c) {
        const Column &col = frame.column(c);
        if (!isNumeric(col.dtype()))
            continue;
        // Converted once here, so that the loop over pairs can read doubles without converting a
        // column again for each partner.
        numeric.push_back(col.astype(DType::Float64));
        labels << frame.columnLabel(c);
    }
    const std::size_t k = numeric.size();
    std::vector<std::vector<double>> m(k, std::vector<double>(k, NAN));
    for (std::size_t i = 0; i < k; ++i)
        for (std::size_t j = i; j < k; ++j) {
            // With unitDiagonal the diagonal is 1 even where the statistic of a column with itself
            // would be NaN, as for a constant column.
            const double v = (unitDiagonal && i == j) ? 1.0 : pair(numeric[i].doubles(), numeric[j].doubles());
            m[i][j] = m[j][i] = v;
        }
    std::vector<Column> cols;
    for (std::size_t j = 0; j < k; ++j) {
        std::vector<double> c(k);
        for (std::size_t i = 0; i < k; ++i)
            c[i] = m[i][j];
        cols.push_back(Column::fromDoubles(std::move(c)));
    }
    // The same labels name the columns and the rows, since the matrix is square.
    return Frame(std::move(cols), labels, Index::fromValues(labels));
}

}  // namespace

// The diagonal has to be computed here: the covariance of a column with itself is its variance,
// not 1.
Frame covMatrix(const Frame &frame)
{
    return pairMatrix(frame, pairCovariance, false);
}

// Only Kendall gets a fixed diagonal. Pearson and Spearman compute theirs, so a column without
// spread shows NaN there as well. Any other method value means Pearson.
Frame corrMatrix(const Frame &frame, CorrMethod method)
{
    switch (method) {
    case CorrMethod::Kendall:
        return pairMatrix(frame, pairKendall, true);
    case CorrMethod::Spearman:
        return pairMatrix(frame, pairSpearman, false);
    default:
        return pairMatrix(frame, pairPearson, false);
    }
}

// ---------------------------------------------------------------------------------------------
// concat

namespace {

// Labels match by Python equality, so the labels 1 and 1.0 count as the same. The scan is linear,
// which makes a union built with it quadratic in the number of labels.
bool containsLabel(const QVariantList &labels, const QVariant &l)
{
    for (const QVariant &x : labels)
        if (pyEqual(x, l))
            return true;
    return false;
}

// The rows of `frame` at the labels of `rows` (-1 where it has none).
std::vector<qsizetype> reindexRows(const Index &from, const QVariantList &rows)
{
    // With repeated labels a lookup could not say which of the rows is meant, so this is refused
    // rather than answered with one of them.
    if (!from.isUnique())
        throw ValueError(QStringLiteral("Reindexing only valid with uniquely valued Index objects"));
    std::vector<qsizetype> at(std::size_t(rows.size()));
    for (qsizetype k = 0; k < rows.size(); ++k)
        at[std::size_t(k)] = from.indexOf(rows[k]);
    return at;
}

}  // namespace

// Stacks the rows when axis is 0 and puts the frames side by side for any other value. Along the
// other direction, labels are joined by intersection or by union.
Frame concat(const std::vector<Frame> &frames, const ConcatOptions &o)
{
    if (frames.empty())
        throw ValueError(QStringLiteral("No objects to concatenate"));
    // With fewer keys than frames, the frames beyond the last key are ignored: 3 frames with 2
    // keys use the first 2. Surplus keys are ignored too.
    const qsizetype nkeys =
        o.keys ? std::min<qsizetype>(o.keys->size(), qsizetype(frames.size())) : qsizetype(frames.size());
    const std::size_t used = std::size_t(nkeys);
    if (o.axis == 0) {
        QVariantList labels;
        if (o.innerJoin) {
            // The intersection keeps the label order of the first frame, whereas the union below
            // follows first appearance over the frames in turn.
            for (const QVariant &l : frames[0].columnLabels()) {
                bool everywhere = true;
                for (std::size_t f = 1; f < used; ++f)
                    everywhere = everywhere && frames[f].hasColumn(l);
                if (everywhere)
                    labels << l;
            }
        } else {
            for (std::size_t f = 0; f < used; ++f)
                for (const QVariant &l : frames[f].columnLabels())
                    if (!containsLabel(labels, l))
                        labels << l;
        }
        std::vector<Column> cols;
        for (const QVariant &l : labels) {
            std::optional<DType> shared;
            bool same = true;
            // A part holding only missing values does not decide the type when the others are all
            // date-times: they stay date-times with NaT there, instead of objects that save as text.
            std::optional<DType> sharedOfValues;
            bool sameOfValues = true;
            for (std::size_t f = 0; f < used; ++f) {
                const qsizetype p = frames[f].columnPosition(l);
                if (p < 0)
                    continue;
                const Column &c = frames[f].column(p);
                const DType t = c.dtype();
                same = same && (!shared || *shared == t);
                shared = t;
                // An empty column has as many nulls as cells, 0, and so has no say in the type
                // either.
                if (c.nullCount() < c.size()) {
                    sameOfValues = sameOfValues && (!sharedOfValues || *sharedOfValues == t);
                    sharedOfValues = t;
                }
            }
            const bool datesWithGaps = !same && sameOfValues && sharedOfValues == DType::DateTime64;
            // The type of the part put in where a frame lacks the column. Float64 suits numbers,
            // whose gaps are NaN; object and date-time columns keep their own type, so that a gap
            // does not change it.
            DType fill = DType::Float64;
            if (datesWithGaps)
                fill = DType::DateTime64;
            else if (same && shared && (*shared == DType::Object || *shared == DType::DateTime64))
                fill = *shared;
            std::vector<Column> parts;
            for (std::size_t f = 0; f < used; ++f) {
                const qsizetype p = frames[f].columnPosition(l);
                // Take a date-time column and an object column of nothing but None: the types
                // differ, yet the only type with values is date-time. The object part is then
                // replaced by a date-time part of the same length with no values.
                const bool gap = p < 0 || (datesWithGaps && frames[f].column(p).dtype() != DType::DateTime64);
                parts.push_back(gap ? Column(fill, frames[f].rowCount()) : frames[f].column(p));
            }
            cols.push_back(Column::concat(parts));
        }
        qsizetype total = 0;
        for (std::size_t f = 0; f < used; ++f)
            total += frames[f].rowCount();
        // ignoreIndex wins over keys. With keys, the new label is the frame's key followed by the
        // row's old label; otherwise the old labels follow one another and may repeat.
        Index index;
        if (o.ignoreIndex) {
            index = Index::range(total);
        } else if (o.keys) {
            QList<QVariantList> tuples;
            for (std::size_t f = 0; f < used; ++f)
                for (qsizetype r = 0; r < frames[f].rowCount(); ++r)
                    tuples << QVariantList{o.keys->at(qsizetype(f)), frames[f].index().at(r)};
            index = Index::fromTuples(tuples);
        } else {
            index = frames[0].index();
            for (std::size_t f = 1; f < used; ++f)
                index = index.append(frames[f].index());
        }
        return Frame(std::move(cols), labels, index);
    }

    // side by side: rows aligned by label
    bool allEqual = true;
    // Equal indexes are the cheap case: `rows` stays empty and the columns are used as they are.
    for (std::size_t f = 1; f < used; ++f)
        allEqual = allEqual && frames[f].index().equals(frames[0].index());
    QVariantList rows;
    Index rowIndex = frames[0].index();
    if (!allEqual) {
        if (o.innerJoin) {
            for (const QVariant &r : frames[0].index().toList()) {
                bool everywhere = true;
                for (std::size_t f = 1; f < used; ++f)
                    everywhere = everywhere && frames[f].index().contains(r);
                if (everywhere)
                    rows << r;
            }
        } else {
            for (std::size_t f = 0; f < used; ++f)
                for (const QVariant &r : frames[f].index().toList())
                    if (!containsLabel(rows, r))
                        rows << r;
        }
        rowIndex = Index::fromValues(rows);
    }
    std::vector<Column> cols;
    QVariantList flat;
    QList<QVariantList> tuples;
    for (std::size_t f = 0; f < used; ++f) {
        // The lookup, and with it the demand for unique labels, is skipped when the indexes are
        // equal. Frames with the same repeated labels can therefore still be put side by side.
        const std::vector<qsizetype> at = allEqual ? std::vector<qsizetype>() : reindexRows(frames[f].index(), rows);
        for (qsizetype c = 0; c < frames[f].columnCount(); ++c) {
            cols.push_back(allEqual ? frames[f].column(c) : frames[f].column(c).take(at));
            flat << frames[f].columnLabel(c);
            tuples << QVariantList{o.keys ? o.keys->at(qsizetype(f)) : QVariant(), frames[f].columnLabel(c)};
        }
    }
    const qsizetype ncols = qsizetype(cols.size());
    // Here ignoreIndex renumbers the columns, as these are what is being strung together. The rows
    // keep their labels.
    if (o.ignoreIndex)
        return Frame(std::move(cols), Index::range(ncols), rowIndex);
    if (o.keys)
        return Frame(std::move(cols), Index::fromTuples(tuples), rowIndex);
    return Frame(std::move(cols), flat, rowIndex);
}

// ---------------------------------------------------------------------------------------------
// merge

namespace {

// The rows a merge pairs: left row li[k] with right row ri[k], -1 where a side has none. `same`
// marks the pairing of every row with the row at the same position on the other side, held
// without the two lists.
struct MergeRows {
    std::vector<qsizetype> li, ri;
    bool same = false;
    // The number of result rows in both forms. When `same` is set, li and ri are empty, so a
    // reader has to test `same` before using them.
    qsizetype size = 0;
};

// Whether two one-level indexes hold the same labels in the same order, answered cheaply or not
// at all (false then only means "not known").
bool sameLabelsCheaply(const Index &a, const Index &b)
{
    if (a.size() != b.size() || a.isMulti() || b.isMulti())
        return false;
    if (a.isRange() && b.isRange())
        return a.equals(b);
    // A range against stored labels would need the range written out first, so the answer is left
    // at "not known".
    if (a.isRange() || b.isRange() || a.dtype() != b.dtype())
        return false;
    const Column la = a.level(), lb = b.level();
    // Shared storage settles the question without reading a label.
    if (la.sharesStorageWith(lb))
        return true;
    // Integers and date-times are compared one by one, which is still far less work than hashing.
    // Other types are not tried.
    if (la.dtype() == DType::Int64 || la.dtype() == DType::DateTime64) {
        const auto x = la.dtype() == DType::Int64 ? la.int64s() : la.datetimes();
        const auto y = lb.dtype() == DType::Int64 ? lb.int64s() : lb.datetimes();
        return std::equal(x.begin(), x.end(), y.begin(), y.end());
    }
    return false;
}

// The labels of an int64 level when they strictly increase, else nothing; a range with a positive
// step is materialised. (Datetimes stay with the hashed join: its sorted order puts NaT last.)
std::optional<Column> increasingIntegers(const Index &index)
{
    if (index.isMulti())
        return std::nullopt;
    // The step is tested before level() is called, since that call would write out the range. With
    // one label or none the direction does not matter.
    if (index.isRange() && index.rangeStep() <= 0 && index.size() > 1)
        return std::nullopt;
    const Column level = index.level();
    if (level.dtype() != DType::Int64)
        return std::nullopt;
    const auto v = level.int64s();
    // Looks for a neighbour that is not larger, so 1 2 2 is turned away as well as 2 1. Strict
    // growth also means unique labels, and the walks in indexMergeRows rely on that to pair a
    // label with at most one row.
    if (std::adjacent_find(v.begin(), v.end(), std::greater_equal<>()) != v.end())
        return std::nullopt;
    return level;
}

// A merge on both indexes without hashing where their labels allow it: equal unique labels pair
// each row with itself, strictly increasing integer labels are walked side by side. The orders
// are those of the hashed join: inner and left follow the left rows, right the right rows, outer
// the left rows and then the right rows the left lacks (sorted keys with `sort`).
std::optional<MergeRows> indexMergeRows(const Index &left, const Index &right, const QString &how, bool sort)
{
    if (left.isMulti() || right.isMulti())
        return std::nullopt;
    const bool ascendingRange = left.isRange() && (left.rangeStep() > 0 || left.size() <= 1);
    // Pairing by position is right only for unique labels, because repeated ones would pair many
    // to many. With `sort` the rows must also come out ascending, which is known at once only for
    // a rising range; stored integers can still qualify for the walks below.
    if (sameLabelsCheaply(left, right) && (!sort || ascendingRange) && left.isUnique()) {
        MergeRows m;
        m.same = true;
        m.size = left.size();
        return m;
    }
    // An empty result sends the caller to the hashed join. It means that the short cuts do not
    // apply, not that nothing matches.
    const std::optional<Column> lc = increasingIntegers(left), rc = increasingIntegers(right);
    if (!lc || !rc)
        return std::nullopt;
    const auto a = lc->int64s(), b = rc->int64s();
    const qsizetype nl = qsizetype(a.size()), nr = qsizetype(b.size());
    MergeRows m;
    auto pair = [&](qsizetype i, qsizetype j) {
        m.li.push_back(i);
        m.ri.push_back(j);
    };
    qsizetype i = 0, j = 0;
    // The side with the smaller label moves on. Labels 1 3 5 against 3 4 5 give the pairs (1, 0)
    // and (2, 2).
    if (how == "inner") {
        while (i < nl && j < nr) {
            if (a[size_t(i)] < b[size_t(j)])
                ++i;
            else if (b[size_t(j)] < a[size_t(i)])
                ++j;
            else
                pair(i++, j++);
        }
    } else if (how == "left" || (how == "outer" && !sort)) {
        m.li.reserve(size_t(nl));
        m.ri.reserve(size_t(nl));
        // Stays empty for "left", which switches off both the marking and the closing loop. For
        // "outer" it remembers which right rows have been paired.
        std::vector<uint8_t> matched(how == "outer" ? size_t(nr) : 0);
        for (; i < nl; ++i) {
            // j does not go back, since the next left label is larger than this one. That keeps
            // the whole walk linear.
            while (j < nr && b[size_t(j)] < a[size_t(i)])
                ++j;
            const bool hit = j < nr && b[size_t(j)] == a[size_t(i)];
            if (hit && !matched.empty())
                matched[size_t(j)] = 1;
            pair(i, hit ? j : -1);
        }
        // Right rows without a partner follow at the end. Left labels 1 3 and right labels 2 3
        // give (0, -1), (1, 1) and then (-1, 0).
        for (qsizetype k = 0; k < qsizetype(matched.size()); ++k)
            if (!matched[size_t(k)])
                pair(-1, k);
    } else if (how == "right") {
        m.li.reserve(size_t(nr));
        m.ri.reserve(size_t(nr));
        // The mirror image of "left". `sort` changes nothing for either, as the labels already
        // ascend.
        for (; j < nr; ++j) {
            while (i < nl && a[size_t(i)] < b[size_t(j)])
                ++i;
            pair(i < nl && a[size_t(i)] == b[size_t(j)] ? i : -1, j);
        }
    } else {  // outer, sorted: the union in ascending order
        // The end of a side is tested before its label is read, so neither list is read past its
        // end. Left labels 1 3 and right labels 2 3 give (0, -1), (-1, 0), (1, 1).
        while (i < nl || j < nr) {
            if (j >= nr || (i < nl && a[size_t(i)] < b[size_t(j)]))
                pair(i++, -1);
            else if (i >= nl || b[size_t(j)] < a[size_t(i)])
                pair(-1, j++);
            else
                pair(i++, j++);
        }
    }
    m.size = qsizetype(m.li.size());
    return m;
}

// The hashed join: joint codes of the keys over both frames, rows bucketed by code.
MergeRows hashMergeRows(const std::vector<Column> &lkeys, const std::vector<Column> &rkeys, std::size_t nl,
                        std::size_t nr, const QString &how, bool sort)
{
    // Joint codes of the keys over both frames; missing keys match each other. Without `sort`
    // the groups follow the first appearance of their keys (left rows, then right rows), as the
    // library's hash join orders them.
    std::vector<std::int64_t> lcode(nl, 0), rcode(nr, 0);
    std::int64_t ngroups = 1;
    // A cross join has no keys: the codes stay 0 and there is one group.
    if (how != "cross") {
        std::vector<Codes> parts;
        for (std::size_t k = 0; k < lkeys.size(); ++k) {
            // Both key columns are factorized as one, left rows first, so that equal keys get
            // equal codes on both sides. Right row j is row nl + j of the joint column.
            const Column joint = Column::concat(std::vector<Column>{lkeys[k], rkeys[k]});
            Codes c = factorizeColumn(joint, sort);
            std::int64_t firstMissing = -1;
            // Missing keys get a code of their own after the others: 0 -1 1 with count 2 becomes 0
            // 2 1 with count 3. This makes them match each other and also ensures that no -1
            // reaches the code below, which uses codes as positions.
            for (std::size_t r = 0; r < c.codes.size(); ++r)
                if (c.codes[r] < 0) {
                    if (firstMissing < 0)
                        firstMissing = std::int64_t(r);
                    c.codes[r] = c.count;
                }
            // The added group needs its firstRow entry and its place in count, as combineCodes and
            // the ordering below work from them.
            if (firstMissing >= 0) {
                c.firstRow.push_back(firstMissing);
                ++c.count;
            }
            parts.push_back(std::move(c));
        }
        std::vector<const Codes *> ptrs;
        for (const Codes &p : parts)
            ptrs.push_back(&p);
        Codes all = combineCodes(ptrs);
        // combineCodes numbers the groups by the keys' codes, and missing keys were put last, so
        // the groups can be out of order of appearance. They are renumbered only then.
        const bool inOrder = std::is_sorted(all.firstRow.begin(), all.firstRow.end());
        if (!sort && !inOrder) {
            std::vector<std::int64_t> order(std::size_t(all.count));
            std::iota(order.begin(), order.end(), 0);
            std::sort(order.begin(), order.end(), [&](std::int64_t a, std::int64_t b) {
                return all.firstRow[std::size_t(a)] < all.firstRow[std::size_t(b)];
            });
            // `order` lists old codes by new place, and this is its inverse. First rows 4 0 2 give
            // the order 1 2 0 and the remap 2 0 1. Only the codes are rewritten: all.firstRow
            // keeps the old numbering and must not be read after this.
            std::vector<std::int64_t> remap(order.size());
            for (std::size_t k = 0; k < order.size(); ++k)
                remap[std::size_t(order[k])] = std::int64_t(k);
            for (auto &code : all.codes)
                code = remap[std::size_t(code)];
        }
        ngroups = all.count;
        for (std::size_t i = 0; i < nl; ++i)
            lcode[i] = all.codes[i];
        for (std::size_t j = 0; j < nr; ++j)
            rcode[j] = all.codes[nl + j];
    }
    // Rows by code, in row order within a code: the rows of code g are rows[start[g], start[g + 1]).
    struct Buckets {
        std::vector<std::int64_t> start, rows;
        // The span looks into `rows`, so it is valid only while the buckets live and are not
        // changed.
        std::span<const std::int64_t> operator[](std::size_t g) const
        {
            return std::span<const std::int64_t>(rows).subspan(std::size_t(start[g]),
                                                               std::size_t(start[g + 1] - start[g]));
        }
    };
    auto bucketsOf = [&](const std::vector<std::int64_t> &codes) {
        Buckets b;
        // Counts are stored one place further on, so that the running sum turns them into start
        // positions. Codes 1 0 1 in two groups give starts 0 1 3 and rows 1 0 2. `next` is a
        // moving copy, which leaves `start` intact for the lookups.
        b.start.assign(std::size_t(ngroups) + 1, 0);
        for (std::int64_t c : codes)
            ++b.start[std::size_t(c) + 1];
        std::partial_sum(b.start.begin(), b.start.end(), b.start.begin());
        b.rows.resize(codes.size());
        std::vector<std::int64_t> next(b.start.begin(), b.start.end() - 1);
        for (std::size_t i = 0; i < codes.size(); ++i)
            b.rows[std::size_t(next[std::size_t(codes[i])]++)] = std::int64_t(i);
        return b;
    };
    const Buckets lb = bucketsOf(lcode), rb = bucketsOf(rcode);
    std::vector<qsizetype> li, ri;
    auto pair = [&](std::int64_t a, std::int64_t b) {
        li.push_back(a);
        ri.push_back(b);
    };
    if (how == "cross") {
        for (std::size_t i = 0; i < nl; ++i)
            for (std::size_t j = 0; j < nr; ++j)
                pair(std::int64_t(i), std::int64_t(j));
    } else if (how == "left") {
        // Follows the left rows, each with its right partners in row order, or with -1 when it has
        // none.
        for (std::size_t i = 0; i < nl; ++i) {
            const auto &m = rb[std::size_t(lcode[i])];
            if (m.empty())
                pair(std::int64_t(i), -1);
            for (std::int64_t j : m)
                pair(std::int64_t(i), j);
        }
    } else if (how == "inner") {
        // Goes by group, so the result follows the order of the codes: by key with `sort`, by
        // first appearance without. A key with 2 left and 3 right rows gives 6 pairs.
        for (std::int64_t g = 0; g < ngroups; ++g)
            for (std::int64_t i : lb[std::size_t(g)])
                for (std::int64_t j : rb[std::size_t(g)])
                    pair(i, j);
    } else if (how == "right") {
        for (std::size_t j = 0; j < nr; ++j) {
            const auto &m = lb[std::size_t(rcode[j])];
            if (m.empty())
                pair(-1, std::int64_t(j));
            for (std::int64_t i : m)
                pair(i, std::int64_t(j));
        }
    } else {  // outer: by group
        // The same group order as "inner", but a group found on one side only is kept, with -1 for
        // the other.
        for (std::int64_t g = 0; g < ngroups; ++g) {
            const auto &a = lb[std::size_t(g)];
            const auto &b = rb[std::size_t(g)];
            if (a.empty())
                for (std::int64_t j : b)
                    pair(-1, j);
            else if (b.empty())
                for (std::int64_t i : a)
                    pair(i, -1);
            else
                for (std::int64_t i : a)
                    for (std::int64_t j : b)
                        pair(i, j);
        }
    }
    // These two were built in row order and still have to be put in key order, whereas the group
    // loops of "inner" and "outer" already run in it. The sort is stable, so equal keys keep their
    // row order.
    if (sort && (how == "left" || how == "right")) {
        std::vector<std::size_t> order(li.size());
        std::iota(order.begin(), order.end(), 0);
        // A pair has at least one side, and both code lists use the same numbering, so either side
        // can supply the key.
        auto codeAt = [&](std::size_t k) { return li[k] >= 0 ? lcode[std::size_t(li[k])] : rcode[std::size_t(ri[k])]; };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return codeAt(a) < codeAt(b); });
        std::vector<qsizetype> l2, r2;
        for (std::size_t k : order) {
            l2.push_back(li[k]);
            r2.push_back(ri[k]);
        }
        li.swap(l2);
        ri.swap(r2);
    }

    MergeRows m;
    m.size = qsizetype(li.size());
    m.li = std::move(li);
    m.ri = std::move(ri);
    return m;
}

}  // namespace

// Settles the keys, finds the row pairs, and then builds the left columns, the remaining right
// columns and the optional indicator, in that order. If `sources` is given, it receives one entry
// per result column in the same order. The result gets a new range index, also for joins on an
// index.
Frame merge(const Frame &left, const Frame &right, const MergeOptions &o, std::vector<MergeColumnSource> *sources)
{
    const QString how = o.how;
    if (how != "inner" && how != "left" && how != "right" && how != "outer" && how != "cross")
        throw ValueError(QStringLiteral("do not recognize join method %1").arg(how));
    std::vector<Column> lkeys, rkeys;
    QVariantList lkeyLabels, rkeyLabels;  // None for an index key
    // On both indexes the labels may allow a join without hashing (and without the keys as
    // columns, which a range index would have to materialise).
    std::optional<MergeRows> found;
    if (how != "cross" && o.on.isEmpty() && o.leftIndex && o.rightIndex)
        found = indexMergeRows(left.index(), right.index(), how, o.sort);
    // When the rows are already found, empty columns are pushed, so the check on the number of
    // keys still works without reading the index levels. The label None marks a key that is not a
    // column.
    auto indexKeys = [&found](const Frame &f, std::vector<Column> &out, QVariantList &labels) {
        for (int l = 0; l < f.index().nlevels(); ++l) {
            out.push_back(found ? Column() : f.index().level(l));
            labels << QVariant();
        }
    };
    auto columnKeys = [](const Frame &f, const QVariantList &names, std::vector<Column> &out, QVariantList &labels) {
        for (const QVariant &n : names) {
            out.push_back(columnByName(f, n));
            labels << n;
        }
    };
    if (how != "cross") {
        if (!o.on.isEmpty()) {
            if (!o.leftOn.isEmpty() || !o.rightOn.isEmpty() || o.leftIndex || o.rightIndex)
                throw ValueError(QStringLiteral(
                    "Can only pass argument \"on\" OR \"left_on\" and \"right_on\", not a combination of both."));
            columnKeys(left, o.on, lkeys, lkeyLabels);
            columnKeys(right, o.on, rkeys, rkeyLabels);
        } else {
            if (o.leftIndex)
                indexKeys(left, lkeys, lkeyLabels);
            else
                columnKeys(left, o.leftOn, lkeys, lkeyLabels);
            if (o.rightIndex)
                indexKeys(right, rkeys, rkeyLabels);
            else
                columnKeys(right, o.rightOn, rkeys, rkeyLabels);
            // Without any key given, the columns that both frames have become the keys, in the
            // left frame's order.
            if (lkeys.empty() && rkeys.empty()) {
                QVariantList common;
                for (const QVariant &l : left.columnLabels())
                    if (right.hasColumn(l))
                        common << l;
                if (common.isEmpty())
                    throw ValueError(
                        QStringLiteral("No common columns to perform merge on. Merge options: "
                                       "left_on=None, right_on=None, left_index=False, right_index=False"));
                columnKeys(left, common, lkeys, lkeyLabels);
                columnKeys(right, common, rkeys, rkeyLabels);
            }
            if (lkeys.size() != rkeys.size())
                throw ValueError(QStringLiteral("len(right_on) must equal len(left_on)"));
        }
    }
    const std::size_t nl = std::size_t(left.rowCount()), nr = std::size_t(right.rowCount());
    // Building on `found` comes first because those rows are final. The hashed join is the way for
    // everything the indexes could not answer.
    const MergeRows rows = found ? std::move(*found) : hashMergeRows(lkeys, rkeys, nl, nr, how, o.sort);
    const std::vector<qsizetype> &li = rows.li, &ri = rows.ri;

    // Key columns named alike on both sides appear once, filled from the right where the left
    // has no row.
    QVariantList mergedKeys;
    // Index keys have no label and so do not count here. Keys with different names on the two
    // sides are not merged either, and both columns stay in the result.
    for (qsizetype k = 0; k < lkeyLabels.size(); ++k)
        if (!isNone(lkeyLabels[k]) && !isNone(rkeyLabels[k]) && pyEqual(lkeyLabels[k], rkeyLabels[k]))
            mergedKeys << lkeyLabels[k];
    QVariantList rightLabels;
    std::vector<qsizetype> rightCols;
    for (qsizetype c = 0; c < right.columnCount(); ++c)
        if (!containsLabel(mergedKeys, right.columnLabel(c))) {
            rightCols.push_back(c);
            rightLabels << right.columnLabel(c);
        }
    QVariantList leftLabels = left.columnLabels();
    auto withSuffix = [](const QVariant &l, const QVariant &suffix) {
        if (isNone(suffix))
            return l;
        return QVariant(pyStr(l) + pyStr(suffix));
    };
    const QVariant sx = o.suffixes.value(0), sy = o.suffixes.value(1);
    QVariantList outLeft, outRight;
    for (const QVariant &l : leftLabels) {
        // A merged key is not an overlap, as it appears once. Another name found on both sides,
        // say v with the suffixes _x and _y, becomes v_x and v_y.
        const bool overlap = !containsLabel(mergedKeys, l) && containsLabel(rightLabels, l);
        // With both suffixes None the two columns would end up with the same label, so this is an
        // error. One suffix is enough to tell them apart.
        if (overlap && isNone(sx) && isNone(sy))
            throw ValueError(
                QStringLiteral("columns overlap but no suffix specified: %1").arg(pyRepr(QVariantList{l})));
        outLeft << (overlap ? withSuffix(l, sx) : l);
    }
    // The merged keys are already gone from this list, so a label also found on the left is a true
    // overlap.
    for (const QVariant &l : rightLabels)
        outRight << (containsLabel(leftLabels, l) ? withSuffix(l, sy) : l);

    // Rows paired with themselves share the columns as they are; otherwise each side's bounds
    // are checked once for all its columns.
    const Column::RowBounds lbounds = rows.same ? Column::RowBounds{} : Column::rowBounds(li),
                            rbounds = rows.same ? Column::RowBounds{} : Column::rowBounds(ri);
    std::vector<Column> cols;
    QVariantList labels;
    for (qsizetype c = 0; c < left.columnCount(); ++c) {
        Column col = rows.same ? left.column(c) : left.column(c).take(li, lbounds);
        // Rows that came from the right alone have no left key value, which would leave the shared
        // key column with gaps. When the rows pair by position there are no such rows.
        if (!rows.same && containsLabel(mergedKeys, left.columnLabel(c))) {
            const Column &rk = columnByName(right, left.columnLabel(c));
            // Where li is -1, ri holds a row, since a pair has at least one side.
            for (std::size_t k = 0; k < li.size(); ++k)
                if (li[k] < 0)
                    col.set(qsizetype(k), rk.at(ri[k]));
            // a key column filled from both sides keeps the left type when it can
            if (col.dtype() != left.column(c).dtype()) {
                // An int64 key that turned into float64 because of its gaps can go back once they
                // are filled. Left keys 1 and 2 with a right-only key 3 pass through 1.0 2.0 NaN
                // and end as 1 2 3. A key that is still missing somewhere keeps the column as it
                // is.
                bool ok = true;
                for (std::size_t k = 0; k < li.size(); ++k)
                    ok = ok && !col.isNull(qsizetype(k));
                if (ok && left.column(c).dtype() == DType::Int64 && col.dtype() == DType::Float64) {
                    // If the values do not convert, the column simply stays float64; the merge
                    // does not fail over it.
                    try {
                        col = col.astype(DType::Int64);
                    } catch (const Error &) {
                    }
                }
            }
        }
        cols.push_back(std::move(col));
        labels << outLeft[c];
    }
    for (std::size_t k = 0; k < rightCols.size(); ++k) {
        const Column &col = right.column(rightCols[k]);
        cols.push_back(rows.same ? col : col.take(ri, rbounds));
        labels << outRight[qsizetype(k)];
    }
    // The entries have to keep step with the columns pushed above. The flag marks a key column
    // that may also hold values from the right.
    if (sources) {
        sources->clear();
        for (qsizetype c = 0; c < left.columnCount(); ++c)
            sources->push_back({MergeColumnSource::Side::Left, c, containsLabel(mergedKeys, left.columnLabel(c))});
        for (const qsizetype c : rightCols)
            sources->push_back({MergeColumnSource::Side::Right, c, false});
    }
    // None and False mean no indicator. A text becomes the name of the column, and True gives
    // "_merge".
    if (!isNone(o.indicator) && !(pyKind(o.indicator) == PyKind::Bool && !o.indicator.toBool())) {
        const QVariant name = pyKind(o.indicator) == PyKind::Str ? o.indicator : QVariant(QStringLiteral("_merge"));
        // The codes are positions in the three labels below. They start at 2, "both", which is
        // already the answer when each row is paired by position.
        ColumnVector<std::int32_t> codes(std::size_t(rows.size), 2);
        if (!rows.same)
            for (std::size_t k = 0; k < li.size(); ++k)
                codes[k] = li[k] >= 0 && ri[k] >= 0 ? 2 : (li[k] >= 0 ? 0 : 1);
        cols.push_back(
            Column::fromCategories(std::move(codes), Column::fromStrings({"left_only", "right_only", "both"})));
        labels << name;
        if (sources)
            sources->push_back({MergeColumnSource::Side::Indicator});
    }
    return Frame(std::move(cols), labels, Index::range(rows.size));
}

}  // namespace tvn::frame
