/*
 * Orders, filters and merges rows of frames by working on row positions and byte masks first and
 * touching the cells last. Sorting builds a permutation of row numbers, refined one key column at
 * a time, and then takes the rows in that order. Dropping by label or by missing cells fills a
 * mask with one byte per row, 1 for keep, which the frame then filters by. Combining and updating
 * two frames first translate row labels into positions, then copy cells column by column. Long
 * masks are filled by several threads, so shared bytes are written atomically.
 */
#include "frame/ops_rows.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <numeric>

#include <QHash>

#include "base/dict.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "frame/buffer.h"
#include "frame/ops_kernels.h"

namespace tvn::frame {

namespace {

// Refines `perm` by one column.
void refineBy(std::vector<std::int64_t> &perm, const Column &c, bool asc)
{
    // Each case reorders the row numbers already in `perm` by this column's cells and leaves ties
    // in their present order. That stability is what lets sortOrder stack several keys. Types that
    // do not order by their stored values are first turned into numbers or texts indexed by row.
    switch (c.dtype()) {
    case DType::Float64:
        stableRefineFloat(perm, c.doubles(), asc);
        return;
    case DType::Int64:
        stableRefineInt(perm, c.int64s(), asc);
        return;
    case DType::DateTime64: {
        // NaT is the smallest int64: sort it last by hand
        const auto t = c.datetimes();
        std::vector<double> asF(t.size());
        for (std::size_t k = 0; k < t.size(); ++k)
            asF[k] = t[k] == Column::kNaT ? NAN : double(t[k]);
        // Splitting in the order of `perm` keeps the missing rows in the sequence that earlier
        // passes gave them. They are appended after the sorted ones for both directions, so a
        // descending sort does not bring them to the front.
        std::vector<std::int64_t> nonNat, nat;
        for (auto r : perm)
            (t[std::size_t(r)] == Column::kNaT ? nat : nonNat).push_back(r);
        // The whole column is copied, missing cells included, because the row numbers in `nonNat`
        // index it directly.
        std::vector<std::int64_t> ints(t.begin(), t.end());
        stableRefineInt(nonNat, ints, asc);
        perm = nonNat;
        perm.insert(perm.end(), nat.begin(), nat.end());
        return;
    }
    case DType::Bool: {
        const auto b = c.bools();
        std::vector<std::int64_t> v(b.begin(), b.end());
        stableRefineInt(perm, v, asc);
        return;
    }
    case DType::Category: {
        // categories are sorted: codes order the rows, -1 is missing
        const auto codes = c.codes();
        // Codes are int32 and fit a double exactly, so the conversion cannot merge two categories.
        // NaN in place of -1 marks the cell as missing; left as -1 it would sort as the smallest
        // category.
        std::vector<double> v(codes.size());
        for (std::size_t k = 0; k < codes.size(); ++k)
            v[k] = codes[k] < 0 ? NAN : double(codes[k]);
        stableRefineFloat(perm, v, asc);
        return;
    }
    case DType::Object: {
        const auto cells = c.objects();
        // An object column is sortable when its present cells are all texts or all numbers. Both
        // arrays are filled by row number, and the flags decide afterwards which one to use.
        bool texts = false, numbers = false;
        std::vector<QString> tv(cells.size());
        std::vector<double> nv(cells.size(), NAN);
        for (std::size_t k = 0; k < cells.size(); ++k) {
            const QVariant &v = cells[k];
            switch (pyKind(v)) {
            case PyKind::None:
                break;
            case PyKind::Str:
                texts = true;
                tv[k] = v.toString();
                break;
            case PyKind::Int:
            case PyKind::Float:
            case PyKind::Bool:
                nv[k] = v.toDouble();
                // A NaN cell does not count as a number, so texts with NaN gaps still sort as
                // texts: "a", NaN passes the check below, while "a", 2.0 raises the TypeError.
                numbers = numbers || !std::isnan(nv[k]);
                break;
            default:
                throw TypeError(
                    QStringLiteral("'<' not supported between instances of '%1' and '%1'").arg(pyTypeName(v)));
            }
        }
        if (texts && numbers)
            throw TypeError(QStringLiteral("'<' not supported between instances of 'str' and 'float'"));
        // With neither flag set the cells are all missing, and the numeric path runs on nothing
        // but NaN.
        if (texts)
            stableRefineText(perm, tv, asc);
        else
            stableRefineFloat(perm, nv, asc);
        return;
    }
    default:
        break;
    }
}

// Floats and bools are kinds of their own, so a single label such as 2.0 or True among integers
// turns the numeric label sort off.
bool isIntegerLabel(const QVariant &v)
{
    return pyKind(v) == PyKind::Int;
}

}  // namespace

Frame takeRows(const Frame &frame, std::span<const qsizetype> rows)
{
    return frame.takeRows(rows);
}

std::vector<qsizetype> sortOrder(const Frame &frame, const QVariantList &by, const std::vector<bool> &ascending)
{
    if (by.size() != qsizetype(ascending.size()))
        throw ValueError(
            QStringLiteral("Length of ascending (%1) != length of by (%2)").arg(ascending.size()).arg(by.size()));
    // Every label is resolved before any sorting starts, so an unknown one fails early. The
    // pointers refer to columns inside `frame`, which must stay unchanged while they are used.
    std::vector<const Column *> cols;
    for (const QVariant &label : by) {
        const qsizetype pos = frame.columnPosition(label);
        if (pos < 0)
            throw KeyError(pyRepr(label));
        cols.push_back(&frame.column(pos));
    }
    std::vector<std::int64_t> perm;
    // Keys run from last to first. For by = [A, B] the rows are ordered by B, then refined by A;
    // rows with equal A keep their B order, which makes A the leading key. Running forwards would
    // make B the leading one.
    for (qsizetype k = qsizetype(cols.size()) - 1; k >= 0; --k) {
        const Column &c = *cols[std::size_t(k)];
        const bool asc = ascending[std::size_t(k)];
        if (perm.empty() && c.dtype() == DType::Float64)
            perm = argsortFloat(c.doubles(), asc);  // the first key needs no gather
        else if (perm.empty() && c.dtype() == DType::Int64)
            perm = argsortInt(c.int64s(), asc);
        else {
            // Refinement needs an existing order to work on, so the first pass over other column
            // types starts from 0, 1, 2 and so on.
            if (perm.empty()) {
                perm = bigVector<std::int64_t>(std::size_t(frame.rowCount()));
                std::iota(perm.begin(), perm.end(), 0);
            }
            refineBy(perm, c, asc);
        }
    }
    // Only reached with rows when `by` is empty: the frame then keeps its present order.
    if (perm.empty() && frame.rowCount() > 0) {
        perm.resize(std::size_t(frame.rowCount()));
        std::iota(perm.begin(), perm.end(), 0);
    }
    std::vector<qsizetype> out;
    // Reserving first fixes the buffer, so the advice reaches it before the copy writes its pages,
    // and `assign` fits the capacity without moving it.
    out.reserve(perm.size());
    adviseHugePages(out.data(), perm.size() * sizeof(qsizetype));
    out.assign(perm.begin(), perm.end());
    return out;
}

Frame sortValues(const Frame &frame, const QVariantList &by, const std::vector<bool> &ascending)
{
    const std::vector<qsizetype> order = sortOrder(frame, by, ascending);
    return takeRows(frame, order);
}

// Both branches fill the same `keep` mask and collect unknown labels. The row filter comes after
// the check, so one unknown label stops the whole call.
Frame dropRowLabels(const Frame &frame, const QVariantList &labels)
{
    const Index &idx = frame.index();
    std::vector<std::uint8_t> keep(std::size_t(frame.rowCount()), 1);
    QVariantList missing;
    if (idx.isUnique()) {
        if (!labels.isEmpty())
            (void)idx.indexOf(labels.front());  // builds the lookup table once, before the threads share it
        // One position per label: the lookups are independent, each piece marks its rows and keeps
        // its missing labels, joined in the given order.
        const std::size_t n = std::size_t(labels.size());
        const unsigned chunks = parallelChunkCount(n, std::size_t(1) << 14);
        // A list per piece needs no lock, and joining them by piece number restores the order in
        // which the labels were given, which the error text shows.
        std::vector<QVariantList> missingIn(chunks);
        parallelChunks(n, chunks, [&](unsigned c, std::size_t b, std::size_t e) {
            for (std::size_t k = b; k < e; ++k) {
                const qsizetype p = idx.indexOf(labels[qsizetype(k)]);
                if (p < 0)
                    missingIn[c] << labels[qsizetype(k)];
                else
                    // a label given twice clears its row from two pieces
                    std::atomic_ref<std::uint8_t>(keep[std::size_t(p)]).store(0, std::memory_order_relaxed);
            }
        });
        for (const QVariantList &part : missingIn)
            missing << part;
    } else {
        // Repeated row labels: one pass over the rows against a table of the dropped labels
        // (a lookup per label would scan every row for each).
        const Index wanted = Index::fromValues(labels);
        if (!labels.isEmpty())
            (void)wanted.indexOf(labels.front());
        // One flag per position in `wanted`, set when some row carries that label. Index labels 5,
        // 7, 5 with 5 dropped give keep = 0, 1, 0 and a set flag for 5.
        std::vector<std::uint8_t> found(std::size_t(labels.size()), 0);
        parallelChunks(
            keep.size(), parallelChunkCount(keep.size(), std::size_t(1) << 15),
            [&](unsigned, std::size_t b, std::size_t e) {
                for (std::size_t r = b; r < e; ++r) {
                    const qsizetype at = wanted.indexOf(idx.at(qsizetype(r)));
                    if (at >= 0) {
                        // A plain store is enough here because each row belongs to one piece. The
                        // flag below can be hit by equal labels in different pieces, hence the
                        // atomic store.
                        keep[r] = 0;
                        std::atomic_ref<std::uint8_t>(found[std::size_t(at)]).store(1, std::memory_order_relaxed);
                    }
                }
            });
        // The flag is found through the same lookup as above and not by the label's place in the
        // list, so a label given twice reads the same flag both times.
        for (const QVariant &label : labels)
            if (!found[std::size_t(wanted.indexOf(label))])
                missing << label;
    }
    if (!missing.isEmpty())
        throw KeyError(QStringLiteral("%1 not found in axis").arg(pyRepr(missing)));
    return frame.filterRows(keep);
}

std::vector<std::uint8_t> completeRows(const Frame &frame)
{
    const std::size_t n = std::size_t(frame.rowCount());
    // Rows start as complete and columns can only clear them, so the order of the columns does not
    // matter. A frame without columns keeps all its rows.
    std::vector<std::uint8_t> keep(n, 1);
    const std::vector<Column> &columns = frame.columnList();
    std::uint8_t *out = keep.data();
    // Split by the work of every column's pass, so a few long columns use several cores.
    const unsigned chunks = parallelChunkCount(n * std::max<std::size_t>(columns.size(), 1), detail::kParallelFrom / 4);
    parallelChunks(n, chunks, [&](unsigned, std::size_t b, std::size_t e) {
        // Each piece covers its own range of rows for all columns, so no two threads write the
        // same byte of the mask.
        for (const Column &c : columns) {
            switch (c.dtype()) {
            case DType::Float64: {
                const double *v = c.doubles().data();
                for (std::size_t k = b; k < e; ++k)
                    out[k] &= std::uint8_t(!std::isnan(v[k]));
                break;
            }
            case DType::DateTime64: {
                const std::int64_t *v = c.datetimes().data();
                for (std::size_t k = b; k < e; ++k)
                    out[k] &= std::uint8_t(v[k] != Column::kNaT);
                break;
            }
            case DType::Category: {
                const std::int32_t *v = c.codes().data();
                for (std::size_t k = b; k < e; ++k)
                    out[k] &= std::uint8_t(v[k] >= 0);
                break;
            }
            case DType::Int64:
            case DType::Bool:
                break;  // never missing
            default:
                for (std::size_t k = b; k < e; ++k)
                    out[k] &= std::uint8_t(!c.isNull(qsizetype(k)));
                break;
            }
        }
    });
    return keep;
}

std::vector<qsizetype> droppedRows(std::span<const std::uint8_t> keep)
{
    // the dropped rows are usually few: a byte search skips the kept runs
    std::vector<qsizetype> rows;
    // With keep = 1, 1, 0, 1, 0 the first search stops at 2, the next starts at 3 and stops at 4.
    // An empty mask skips the loop, so memchr never sees its pointer.
    const std::uint8_t *begin = keep.data(), *end = begin + keep.size(), *at = begin;
    while (at < end) {
        const void *zero = std::memchr(at, 0, std::size_t(end - at));
        if (!zero)
            break;
        at = static_cast<const std::uint8_t *>(zero);
        rows.push_back(qsizetype(at - begin));
        ++at;
    }
    return rows;
}

Frame dropnaRows(const Frame &frame)
{
    return frame.filterRows(completeRows(frame));
}

Frame combineFirst(const Frame &frame, const Frame &other)
{
    // union of row labels: ours, then the other's new ones; integer labels end up sorted
    QVariantList rows = frame.index().toList();
    const QVariantList otherRows = other.index().toList();
    for (const QVariant &r : otherRows)
        if (!frame.index().contains(r))
            rows << r;
    if (std::all_of(rows.begin(), rows.end(), isIntegerLabel))
        std::stable_sort(rows.begin(), rows.end(),
                         [](const QVariant &a, const QVariant &b) { return a.toLongLong() < b.toLongLong(); });
    const Index rowIndex = Index::fromValues(rows);
    // For each result row, its position in either frame, negative where that frame lacks the
    // label. With own labels 1, 3 and other labels 2, 3 the rows are 1, 2, 3: `fromSelf` holds 0,
    // none, 1 and `fromOther` none, 0, 1.
    std::vector<qsizetype> fromSelf(std::size_t(rows.size())), fromOther(std::size_t(rows.size()));
    for (qsizetype k = 0; k < rows.size(); ++k) {
        fromSelf[std::size_t(k)] = frame.index().indexOf(rows[k]);
        fromOther[std::size_t(k)] = other.index().indexOf(rows[k]);
    }
    QVariantList labels = frame.columnLabels();
    for (const QVariant &l : other.columnLabels())
        if (!frame.hasColumn(l))
            labels << l;
    // the union of the labels comes sorted when they can be ordered
    const bool allText =
        std::all_of(labels.begin(), labels.end(), [](const QVariant &v) { return pyKind(v) == PyKind::Str; });
    if (allText)
        std::stable_sort(labels.begin(), labels.end(), [](const QVariant &a, const QVariant &b) {
            // Compares by character code, so "B" comes before "a". Labels of mixed kinds are not
            // sorted: ours come first, then the other frame's new ones.
            return QString::compare(a.toString(), b.toString()) < 0;
        });
    else if (std::all_of(labels.begin(), labels.end(), isIntegerLabel))
        std::stable_sort(labels.begin(), labels.end(),
                         [](const QVariant &a, const QVariant &b) { return a.toLongLong() < b.toLongLong(); });
    std::vector<Column> cols;
    for (const QVariant &label : labels) {
        const qsizetype ps = frame.columnPosition(label), po = other.columnPosition(label);
        if (ps >= 0 && po < 0) {
            cols.push_back(frame.column(ps).take(fromSelf));
            continue;
        }
        if (ps < 0) {
            cols.push_back(other.column(po).take(fromOther));
            continue;
        }
        // Both columns are now aligned to the result rows, so the same `r` means the same label in
        // each. `mine` is a separate column, and filling it leaves the source frame alone.
        Column mine = frame.column(ps).take(fromSelf);
        const Column theirs = other.column(po).take(fromOther);
        // cells we lack come from the other frame; the column takes the type both need
        const DType common = commonType(mine.dtype(), theirs.dtype());
        // Without gaps no cell is replaced, so the column keeps its own type even if the other
        // frame's differs.
        if (mine.dtype() != common && mine.hasNulls())
            mine = mine.astype(common);
        for (qsizetype r = 0; r < mine.size(); ++r)
            if (mine.isNull(r) && !theirs.isNull(r))
                mine.set(r, theirs.at(r));
        cols.push_back(std::move(mine));
    }
    return Frame(std::move(cols), labels, rowIndex);
}

void update(Frame &frame, const Frame &other)
{
    // For each row of `other`, its position in `frame`, worked out once and reused for all
    // columns. With frame labels 10, 20 and other labels 20, 30 it holds 1 and a negative value,
    // and the second row is skipped.
    std::vector<qsizetype> rowMap(std::size_t(other.rowCount()));
    for (qsizetype r = 0; r < other.rowCount(); ++r)
        rowMap[std::size_t(r)] = frame.index().indexOf(other.index().at(r));
    // compute every updated column first, then swap them in: a failure changes nothing
    std::vector<std::pair<qsizetype, Column>> updated;
    for (qsizetype c = 0; c < other.columnCount(); ++c) {
        const qsizetype target = frame.columnPosition(other.columnLabel(c));
        if (target < 0)
            continue;
        Column col = frame.column(target);
        const Column &src = other.column(c);
        for (qsizetype r = 0; r < src.size(); ++r) {
            const qsizetype to = rowMap[std::size_t(r)];
            if (to < 0 || src.isNull(r))
                continue;
            // When `other` repeats a row label, both rows map to the same target and the later
            // non-missing cell wins.
            col.set(to, src.at(r));
        }
        updated.emplace_back(target, std::move(col));
    }
    for (auto &[pos, col] : updated)
        frame.column(pos) = std::move(col);
}

}  // namespace tvn::frame
