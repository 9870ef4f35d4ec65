/*
 * Keeps a table as a row index, a column label index and one Column per label, and a single
 * labelled column as a Series; builds, edits, converts and prints both. The row index sets the row
 * count, and a column is measured against it before insert or setColumn stores it. Lookups by
 * label resolve to positions first, and the position-based methods do the work. Row selections
 * apply the same rows to the index and to the columns, which keeps them aligned. Copied columns
 * share their cells until one is written, so copying a frame or selecting whole columns moves
 * handles, not data.
 */
#include "frame/frame.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QDateTime>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn {

namespace {

// Joins the labels in Python list form for error messages and the empty frame's printout. pyRepr
// keeps a text apart from a number: the text a and the int 1 give ['a', 1].
QString labelListText(const QVariantList &labels)
{
    QStringList parts;
    for (const QVariant &l : labels)
        parts << pyRepr(l);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Series

Series::Series(Column v, Index idx, QVariant n) : values(std::move(v)), index(std::move(idx)), name(std::move(n))
{
    // An empty range index counts as "no index given" and is replaced by one as long as the
    // values. An empty index of another kind is left alone and fails the length check below.
    if (index.isRange() && index.size() == 0 && values.size() > 0)
        index = Index::range(values.size());
    if (index.size() != values.size())
        throw ValueError(QStringLiteral("Length of values (%1) does not match length of index (%2)")
                             .arg(values.size())
                             .arg(index.size()));
}

// Values and index go through the same mask, so each remaining value keeps its label; the labels
// are not renumbered.
Series Series::dropna() const
{
    std::vector<uint8_t> keep = values.isna();
    // isna() flags the missing cells, while filter() keeps the non-zero ones, so the flags are
    // inverted in place.
    for (auto &k : keep)
        k = !k;
    Series out;
    out.values = values.filter(keep);
    out.index = index.filter(keep);
    out.name = name;
    return out;
}

// Labels are padded on the right and cells on the left, each to its own longest text, with four
// spaces between them.
QString Series::toString() const
{
    const QStringList cells = formatColumnForPrint(values);
    const QStringList labels = index.toStringList();
    int lw = 0, cw = 0;
    for (const QString &l : labels)
        lw = std::max(lw, int(l.size()));
    for (const QString &c : cells)
        cw = std::max(cw, int(c.size()));
    QStringList lines;
    for (qsizetype i = 0; i < cells.size(); ++i)
        lines << labels[i].leftJustified(lw) + QStringLiteral("    ") + cells[i].rightJustified(cw);
    QString tail;
    // The name appears only when it is set; the dtype always closes the text.
    if (!isNone(name))
        tail = QStringLiteral("Name: %1, ").arg(pyStr(name));
    tail += QStringLiteral("dtype: %1").arg(values.dtypeName());
    // Without cells the footer moves inside the brackets, as in "Series([], dtype: float64)".
    if (cells.isEmpty())
        return QStringLiteral("Series([], %1)").arg(tail);
    lines << tail;
    return lines.join(QLatin1Char('\n'));
}

// ---------------------------------------------------------------------------------------------
// Frame construction

Frame::Frame(std::vector<Column> columns, Index columnLabels, Index index)
    : m_index(std::move(index)), m_labels(std::move(columnLabels)), m_columns(std::move(columns))
{
    // The checks read the members, because the parameters have already been moved from.
    if (m_labels.size() != qsizetype(m_columns.size()))
        throw ValueError(
            QStringLiteral("%1 columns passed, passed data had %2 columns").arg(m_labels.size()).arg(m_columns.size()));
    // As for a Series, an empty range index means none was given, and the first column then sets
    // the row count. The loop below holds the other columns to that count.
    if (!m_columns.empty() && m_index.isRange() && m_index.size() == 0 && m_columns.front().size() > 0)
        m_index = Index::range(m_columns.front().size());
    for (const Column &c : m_columns)
        checkLength(c);
}

Frame::Frame(std::vector<Column> columns, const QVariantList &columnLabels, Index index)
    : Frame(std::move(columns), Index::fromValues(columnLabels), std::move(index))
{
}

// The longest row sets the width, and shorter rows are filled with None at the end. The filling
// affects the type inferred: rows [1, 2] and [3] give an int64 column 1, 3 and a float64 column
// 2.0, NaN.
Frame Frame::fromRows(const QList<QVariantList> &rows)
{
    qsizetype width = 0;
    for (const QVariantList &r : rows)
        width = std::max(width, r.size());
    std::vector<Column> cols;
    cols.reserve(size_t(width));
    for (qsizetype c = 0; c < width; ++c) {
        QVariantList cells;
        cells.reserve(rows.size());
        for (const QVariantList &r : rows)
            cells.append(c < r.size() ? r[c] : QVariant());
        cols.push_back(Column::fromValues(cells));
    }
    return Frame(std::move(cols), Index::range(width), Index::range(rows.size()));
}

// Each entry becomes a column in the Dict's iteration order. A list supplies the cells; another
// value makes a column of one cell and is not repeated to match longer lists.
Frame Frame::fromDict(const Dict &columns)
{
    std::vector<Column> cols;
    QVariantList labels;
    // -1 means no column has been seen yet, so the first one sets the length without being
    // compared.
    qsizetype length = -1;
    for (const auto &item : columns) {
        const QVariant &v = item.second;
        Column c = pyKind(v) == PyKind::List ? Column::fromValues(v.toList()) : Column::fromValues({v});
        if (length >= 0 && c.size() != length)
            throw ValueError(QStringLiteral("All arrays must be of the same length"));
        length = c.size();
        cols.push_back(std::move(c));
        labels.append(item.first);
    }
    if (labels.isEmpty())
        return Frame();
    return Frame(std::move(cols), Index::fromValues(labels), Index::range(std::max<qsizetype>(length, 0)));
}

// Splits a row-major block into one column per matrix column. The size must be exactly rows *
// cols, since the loops index the span without further checks.
Frame Frame::fromMatrix(qsizetype rows, qsizetype cols, std::span<const double> rowMajor)
{
    if (qsizetype(rowMajor.size()) != rows * cols)
        throw ValueError(QStringLiteral("cannot reshape array of size %1 into shape (%2,%3)")
                             .arg(rowMajor.size())
                             .arg(rows)
                             .arg(cols));
    std::vector<Column> out;
    out.reserve(size_t(cols));
    for (qsizetype c = 0; c < cols; ++c) {
        ColumnVector<double> v(static_cast<size_t>(rows));
        // Steps through the block by one row's width: in a 2 x 3 matrix, column 1 reads cells 1
        // and 4.
        for (qsizetype r = 0; r < rows; ++r)
            v[size_t(r)] = rowMajor[size_t(r * cols + c)];
        out.push_back(Column::fromDoubles(std::move(v)));
    }
    return Frame(std::move(out), Index::range(cols), Index::range(rows));
}

Frame Frame::full(qsizetype rows, qsizetype cols, const QVariant &value)
{
    // One column is built and its handle copied cols times, so all columns start on the same
    // storage; a write to one detaches only that one. A negative cols gives no columns.
    const Column one = Column::full(rows, value);
    std::vector<Column> out(size_t(std::max<qsizetype>(cols, 0)), one);
    return Frame(std::move(out), Index::range(std::max<qsizetype>(cols, 0)), Index::range(rows));
}

// Must run before a column is stored: the other methods rely on all columns being as long as the
// row index.
void Frame::checkLength(const Column &column) const
{
    if (column.size() != rowCount())
        throw ValueError(QStringLiteral("Length of values (%1) does not match length of index (%2)")
                             .arg(column.size())
                             .arg(rowCount()));
}

// ---------------------------------------------------------------------------------------------
// Labels and access

void Frame::setIndex(Index index)
{
    // The index defines the row count, so a new one must have the old length, or the columns would
    // no longer fit it.
    if (index.size() != rowCount())
        throw ValueError(QStringLiteral("Length mismatch: Expected axis has %1 elements, new values have %2 elements")
                             .arg(rowCount())
                             .arg(index.size()));
    m_index = std::move(index);
}

void Frame::setColumns(Index labels)
{
    // Labels pair with columns by position, so a replacement needs exactly one label per column.
    if (labels.size() != columnCount())
        throw ValueError(QStringLiteral("Length mismatch: Expected axis has %1 elements, new values have %2 elements")
                             .arg(columnCount())
                             .arg(labels.size()));
    m_labels = std::move(labels);
}

// Positions run from 0 to columnCount() - 1; negative ones do not count from the end but raise
// IndexError.
const Column &Frame::column(qsizetype pos) const
{
    if (pos < 0 || pos >= columnCount())
        throw IndexError(
            QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(pos).arg(columnCount()));
    return m_columns[size_t(pos)];
}

// Gives write access to the stored column itself. Whoever assigns a whole new column through the
// reference must keep its length, as checkLength() does not run here; setColumn() does check.
Column &Frame::column(qsizetype pos)
{
    if (pos < 0 || pos >= columnCount())
        throw IndexError(
            QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(pos).arg(columnCount()));
    return m_columns[size_t(pos)];
}

// columnPosition() reports an unknown label as a negative position, which becomes a KeyError
// carrying the label's text.
const Column &Frame::column(const QVariant &label) const
{
    const qsizetype pos = columnPosition(label);
    if (pos < 0)
        throw KeyError(pyStr(label));
    return m_columns[size_t(pos)];
}

Column &Frame::column(const QVariant &label)
{
    const qsizetype pos = columnPosition(label);
    if (pos < 0)
        throw KeyError(pyStr(label));
    return m_columns[size_t(pos)];
}

std::vector<DType> Frame::dtypes() const
{
    std::vector<DType> out;
    out.reserve(m_columns.size());
    for (const Column &c : m_columns)
        out.push_back(c.dtype());
    return out;
}

QStringList Frame::dtypeNames() const
{
    QStringList out;
    for (const Column &c : m_columns)
        out << c.dtypeName();
    return out;
}

// ---------------------------------------------------------------------------------------------
// Column editing

void Frame::setColumn(const QVariant &label, Column column)
{
    // A known label has its column replaced in place, keeping its position; a new label is
    // appended through insert(), which does its own length check.
    const qsizetype pos = columnPosition(label);
    if (pos >= 0) {
        checkLength(column);
        m_columns[size_t(pos)] = std::move(column);
        return;
    }
    insert(columnCount(), label, std::move(column));
}

// Adds the label and the column at the same position, so the two lists stay parallel. The checks
// come before either list is touched.
void Frame::insert(qsizetype pos, const QVariant &label, Column column, bool allowDuplicates)
{
    if (!allowDuplicates && hasColumn(label))
        throw ValueError(QStringLiteral("cannot insert %1, already exists").arg(pyStr(label)));
    // A frame without columns and rows takes its rows from its first column, as pandas does.
    if (m_columns.empty() && rowCount() == 0 && m_index.isRange())
        m_index = Index::range(column.size());
    checkLength(column);
    // Positions outside the frame are moved to the nearest end: with four columns, -3 inserts at 0
    // and 10 at 4.
    pos = std::clamp<qsizetype>(pos, 0, columnCount());
    if (m_columns.empty())
        m_labels = Index::fromValues({label});
    else
        m_labels = m_labels.inserted(pos, label);
    m_columns.insert(m_columns.begin() + pos, std::move(column));
}

// Positions may come unsorted and repeated. All are checked before anything changes, so an
// IndexError leaves the frame as it was.
void Frame::dropColumns(std::span<const qsizetype> positions)
{
    // The set sorts and removes repeats: {2, 0, 2} becomes {0, 2}. The reserve below needs the
    // distinct count, since subtracting repeats could wrap below zero.
    std::set<qsizetype> gone;
    for (qsizetype p : positions) {
        if (p < 0 || p >= columnCount())
            throw IndexError(
                QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(p).arg(columnCount()));
        gone.insert(p);
    }
    const std::vector<qsizetype> list(gone.begin(), gone.end());
    Index labels = m_labels.removed(list);
    std::vector<Column> cols;
    cols.reserve(m_columns.size() - gone.size());
    for (qsizetype c = 0; c < columnCount(); ++c)
        if (!gone.count(c))
            cols.push_back(m_columns[size_t(c)]);
    // Labels and columns are both complete by now and are swapped in together, so no failure while
    // building them can leave one shortened without the other.
    m_labels = std::move(labels);
    m_columns = std::move(cols);
}

// Removes every position that positionsOf() reports for a label, so a label can drop several
// columns. Labels given twice do no harm, because dropColumns() merges repeated positions.
void Frame::drop(const QVariantList &labels)
{
    std::vector<qsizetype> positions;
    QVariantList missing;
    for (const QVariant &l : labels) {
        const std::vector<qsizetype> at = m_labels.positionsOf(l);
        if (at.empty())
            missing.append(l);
        positions.insert(positions.end(), at.begin(), at.end());
    }
    // Raised only after the whole list was looked up, so the message names all the missing labels
    // and no column has been dropped.
    if (!missing.isEmpty())
        throw KeyError(QStringLiteral("%1 not found in axis").arg(labelListText(missing)));
    dropColumns(positions);
}

// The result follows the order of positions and may repeat a column. The column copies share
// storage with this frame, and column(p) raises IndexError for a bad position.
Frame Frame::selectColumns(std::span<const qsizetype> positions) const
{
    std::vector<Column> cols;
    cols.reserve(positions.size());
    for (qsizetype p : positions)
        cols.push_back(column(p));
    Frame out;
    out.m_index = m_index;
    out.m_labels = m_labels.take(positions);
    out.m_columns = std::move(cols);
    return out;
}

Frame Frame::select(const QVariantList &labels) const
{
    std::vector<qsizetype> positions;
    QVariantList missing;
    for (const QVariant &l : labels) {
        const qsizetype p = columnPosition(l);
        if (p < 0)
            missing.append(l);
        // A missing label puts a negative position in the list too, but the check after the loop
        // throws before the list is used.
        positions.push_back(p);
    }
    if (!missing.isEmpty())
        throw KeyError(QStringLiteral("%1 not in index").arg(labelListText(missing)));
    return selectColumns(positions);
}

// Replaces labels by value and leaves the columns alone. Mapping entries that match no label are
// ignored.
void Frame::renameColumns(const QList<std::pair<QVariant, QVariant>> &mapping)
{
    QVariantList labels = m_labels.toList();
    bool changed = false;
    // The first matching entry wins and ends the search for that label, so renames do not chain:
    // with a to b and b to c, label a becomes b, not c.
    for (QVariant &l : labels)
        for (const auto &m : mapping)
            if (pyEqual(l, m.first)) {
                l = m.second;
                changed = true;
                break;
            }
    // Without a match the existing label index is kept instead of being rebuilt.
    if (!changed)
        return;
    const QVariantList names = m_labels.names();
    // Multi-level labels are whole tuples here, compared and replaced as a unit, and must go back
    // through fromTuples() to keep their levels.
    Index idx = m_labels.isMulti() ? Index::fromTuples([&] {
        QList<QVariantList> t;
        for (const QVariant &l : labels)
            t << l.toList();
        return t;
    }())
                                   : Index::fromValues(labels);
    // Rebuilding loses the level names. They are put back only if the level count still matches,
    // as replaced tuples may have another length.
    if (idx.nlevels() == names.size())
        idx.setNames(names);
    m_labels = std::move(idx);
}

// ---------------------------------------------------------------------------------------------
// Rows

Frame Frame::takeRows(std::span<const qsizetype> rows) const
{
    // Rows come out in the order given. Their bounds are computed once and shared by all columns,
    // and the labels do not change.
    Frame out;
    out.m_index = m_index.take(rows);
    out.m_labels = m_labels;
    out.m_columns = Column::take(m_columns, rows, Column::rowBounds(rows));
    return out;
}

Frame Frame::sliceRows(qsizetype start, qsizetype count) const
{
    Frame out;
    out.m_index = m_index.slice(start, count);
    out.m_labels = m_labels;
    for (const Column &c : m_columns)
        out.m_columns.push_back(c.slice(start, count));
    return out;
}

Frame Frame::filterRows(std::span<const uint8_t> mask) const
{
    // The mask must hold one entry per row, non-zero to keep it; checking here reports a wrong
    // length before the plan is made.
    if (qsizetype(mask.size()) != rowCount())
        throw ValueError(QStringLiteral("Item wrong length %1 instead of %2.").arg(mask.size()).arg(rowCount()));
    Frame out;
    out.m_labels = m_labels;
    // The split follows the whole work (every column's pass over the mask), so a frame of a
    // hundred thousand rows and a few columns is filtered on several cores: a chunk of 2^16 cells
    // takes some 20 us, more than handing it to a waiting thread.
    const unsigned chunks = parallelChunkCount(mask.size() * (m_columns.size() + 1), detail::kParallelFrom / 16);
    // One plan serves the index and all the columns, so the mask is analysed once and they all
    // keep the same rows.
    const detail::MaskPlan plan = detail::planMask(mask, chunks);
    out.m_index = m_index.filter(mask, plan);
    out.m_columns = Column::filter(m_columns, mask, plan);
    return out;
}

// With drop the old labels are discarded and the columns stay as they are. Otherwise each index
// level becomes a column at the front, and the rows are numbered anew.
void Frame::resetIndex(bool drop)
{
    if (drop) {
        m_index = Index::range(rowCount());
        return;
    }
    const int nl = m_index.nlevels();
    const QVariantList names = m_index.names();
    std::vector<std::pair<QVariant, Column>> added;
    for (int l = 0; l < nl; ++l) {
        QVariant name = names[l];
        // Unnamed levels get a made-up name. A single level is called "index", or "level_0" if
        // that column exists; with several levels each takes its number, as in "level_0" and
        // "level_1".
        if (isNone(name)) {
            if (nl == 1)
                name = hasColumn(QStringLiteral("index")) ? QStringLiteral("level_0") : QStringLiteral("index");
            else
                name = QStringLiteral("level_%1").arg(l);
        }
        added.emplace_back(name, m_index.level(l));
    }
    // The work is done on a copy, which is cheap as the columns share storage, and a throwing
    // insert() leaves this frame unchanged.
    Frame out = *this;
    // Going from the last level to the first while always inserting at 0 restores their order: for
    // levels A and B, B goes in first and A then lands before it.
    for (qsizetype k = qsizetype(added.size()) - 1; k >= 0; --k)
        out.insert(0, added[size_t(k)].first, added[size_t(k)].second);
    // The new index is set after the inserts, which measure the level columns against the copy's
    // old one.
    out.m_index = Index::range(rowCount());
    *this = std::move(out);
}

Frame Frame::reset_index(bool drop) const
{
    Frame out = *this;
    out.resetIndex(drop);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Conversion

DType Frame::interleavedType() const
{
    // Folds commonType() over the columns to find one type for the whole array; a frame without
    // columns counts as float64.
    if (m_columns.empty())
        return DType::Float64;
    // A category column counts with the type of its distinct values, since those, not the codes,
    // end up in the array.
    auto effective = [](const Column &c) { return c.dtype() == DType::Category ? c.categories().dtype() : c.dtype(); };
    DType type = effective(m_columns.front());
    for (const Column &c : m_columns)
        type = commonType(type, effective(c));
    return type;
}

// Fills one row-major block of the common type, column by column: cell (r, c) goes to r * cols +
// c, so with three columns row 2, column 1 lands at 7.
Array2D Frame::toNumpy() const
{
    Array2D out;
    out.rows = rowCount();
    out.cols = columnCount();
    const DType type = interleavedType();
    const auto total = size_t(out.rows * out.cols);
    const auto cols = size_t(out.cols);
    switch (type) {
    case DType::Float64: {
        ColumnVector<double> v(total);
        for (size_t c = 0; c < cols; ++c) {
            // The converted column needs a name of its own: src points into its storage, which a
            // temporary would release before the loop reads it. A float64 column is only shared,
            // not converted.
            const Column col =
                m_columns[c].dtype() == DType::Float64 ? m_columns[c] : m_columns[c].astype(DType::Float64);
            const auto src = col.doubles();
            for (size_t r = 0; r < src.size(); ++r)
                v[r * cols + c] = src[r];
        }
        out.cells = Column::fromDoubles(std::move(v));
        break;
    }
    case DType::Int64: {
        ColumnVector<int64_t> v(total);
        for (size_t c = 0; c < cols; ++c) {
            // Here too col has to outlive the span taken from it.
            const Column col = m_columns[c].astype(DType::Int64);
            const auto src = col.int64s();
            for (size_t r = 0; r < src.size(); ++r)
                v[r * cols + c] = src[r];
        }
        out.cells = Column::fromInt64(std::move(v));
        break;
    }
    case DType::Bool: {
        ColumnVector<uint8_t> v(total);
        for (size_t c = 0; c < cols; ++c) {
            const Column col = m_columns[c].astype(DType::Bool);
            const auto src = col.bools();
            for (size_t r = 0; r < src.size(); ++r)
                v[r * cols + c] = src[r];
        }
        out.cells = Column::fromBools(std::move(v));
        break;
    }
    case DType::DateTime64: {
        ColumnVector<int64_t> v(total);
        for (size_t c = 0; c < cols; ++c) {
            const Column col = m_columns[c].astype(DType::DateTime64);
            const auto src = col.datetimes();
            for (size_t r = 0; r < src.size(); ++r)
                v[r * cols + c] = src[r];
        }
        out.cells = Column::fromDateTimes(std::move(v));
        break;
    }
    // Without a common fixed-size type the cells are boxed one by one; at() gives a category's
    // value, not its code.
    default: {
        std::vector<QVariant> v(total);
        for (size_t c = 0; c < cols; ++c) {
            const Column &col = m_columns[c];
            for (size_t r = 0; r < size_t(out.rows); ++r)
                v[r * cols + c] = col.at(qsizetype(r));
        }
        out.cells = Column::fromObjects(std::move(v));
        break;
    }
    }
    return out;
}

// Every cell passes through pyStr() and pyCut(), numbers and missing cells included, so all
// columns come out as object columns. Index and labels stay the same.
Frame Frame::toFixedWidthText(int width) const
{
    Frame out;
    out.m_index = m_index;
    out.m_labels = m_labels;
    for (const Column &c : m_columns) {
        std::vector<QVariant> cells(static_cast<size_t>(c.size()));
        for (qsizetype r = 0; r < c.size(); ++r)
            cells[size_t(r)] = pyCut(pyStr(c.at(r)), width);
        out.m_columns.push_back(Column::fromObjects(std::move(cells)));
    }
    return out;
}

bool Frame::equals(const Frame &other) const
{
    // Comparing the shapes first also keeps the loop below within the other frame's columns.
    if (shape() != other.shape() || !m_index.equals(other.m_index) || !m_labels.equals(other.m_labels))
        return false;
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (!m_columns[c].equals(other.m_columns[c]))
            return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Printing

QStringList formatColumnForPrint(const Column &column)
{
    // Returns one text per cell, unpadded; the callers align them. The format is chosen for the
    // column as a whole, so one cell can change how the others look.
    QStringList out;
    const qsizetype n = column.size();
    out.reserve(n);
    switch (column.dtype()) {
    case DType::Float64: {
        // pandas: six decimals with the zeros every cell shares trimmed (one decimal stays);
        // scientific when a value would show as zero (0 < |x| < 1e-6), or when a value above 1e6
        // makes the fixed form longer than twelve characters.
        const auto v = column.doubles();
        int keep = 1;
        QStringList raw;
        bool small = false, large = false;
        for (double x : v) {
            // NaN and infinities leave an empty text, which keeps them out of the choice of
            // decimals and width.
            const QString t = std::isfinite(x) ? QString::number(x, 'f', 6) : QString();
            raw << t;
            if (!t.isEmpty()) {
                int decimals = 6;
                // The point sits seven characters from the end, so the index is that of the last
                // decimal still kept. For "1.250000" the loop stops at the 5 with two decimals
                // left.
                while (decimals > 1 && t[t.size() - 7 + decimals] == QLatin1Char('0'))
                    --decimals;
                keep = std::max(keep, decimals);
                small = small || (x != 0.0 && std::fabs(x) < 1e-6);
                large = large || std::fabs(x) > 1e6;
            }
        }
        int maxlen = 0;
        for (QString &t : raw)
            if (!t.isEmpty()) {
                // All cells lose the same number of digits, so the points line up: with keep at 2,
                // "1.250000" and "3.000000" become "1.25" and "3.00".
                t.chop(6 - keep);
                maxlen = std::max(maxlen, int(t.size()) + 1);  // pandas counts a sign space
            }
        // 2000000.5 alone takes 9 characters plus the sign space and stays fixed; 20000000.123456
        // takes 16 and turns the column scientific.
        const bool scientific = small || (large && maxlen > 12);
        for (size_t k = 0; k < v.size(); ++k) {
            const double x = v[k];
            if (std::isnan(x))
                out << QStringLiteral("NaN");
            else if (std::isinf(x))
                out << (x > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
            else if (scientific)
                out << QString::number(x, 'e', 6);
            else
                out << raw[qsizetype(k)];
        }
        break;
    }
    case DType::DateTime64: {
        const auto v = column.datetimes();
        // The time of day is left out only if every present cell is a whole number of days since
        // the epoch. NaT is skipped, as its sentinel value is no real time.
        bool midnight = true;
        for (int64_t ns : v)
            if (ns != Column::kNaT && ns % (86400LL * 1000000000LL) != 0)
                midnight = false;
        for (qsizetype r = 0; r < n; ++r) {
            if (v[size_t(r)] == Column::kNaT)
                out << QStringLiteral("NaT");
            else if (midnight)
                out << column.at(r).toDateTime().toUTC().toString(QStringLiteral("yyyy-MM-dd"));
            else
                out << pyStr(column.at(r));
        }
        break;
    }
    default:
        for (qsizetype r = 0; r < n; ++r) {
            const QVariant v = column.at(r);
            // A float NaN in an object or category column is printed as in a float column, instead
            // of as pyStr() would write it.
            if (pyKind(v) == PyKind::Float && std::isnan(v.toDouble()))
                out << QStringLiteral("NaN");
            else
                out << pyStr(v);
        }
        break;
    }
    return out;
}

QString Frame::toString(qsizetype maxRows) const
{
    if (columnCount() == 0 || rowCount() == 0) {
        QString text = QStringLiteral("Empty DataFrame\nColumns: %1\nIndex: %2")
                           .arg(labelListText(m_labels.toList()), labelListText(m_index.toList()));
        return text;
    }
    // Rows shown: all, or the first and last five around a "..." line.
    std::vector<qsizetype> shown;
    // A maxRows of 0 or less turns the cut off. With 100 rows and a limit of 60, rows 0 to 4 and
    // 95 to 99 are shown.
    const bool cut = maxRows > 0 && rowCount() > maxRows;
    if (cut) {
        for (qsizetype r = 0; r < 5; ++r)
            shown.push_back(r);
        for (qsizetype r = rowCount() - 5; r < rowCount(); ++r)
            shown.push_back(r);
    } else {
        for (qsizetype r = 0; r < rowCount(); ++r)
            shown.push_back(r);
    }
    // Only the shown rows are formatted, so hidden cells influence neither the decimals nor the
    // column widths.
    const Frame part = takeRows(shown);
    const QStringList rowLabels = part.m_index.toStringList();
    const QStringList colLabels = m_labels.toStringList();
    int lw = 0;
    for (const QString &l : rowLabels)
        lw = std::max(lw, int(l.size()));
    std::vector<QStringList> cells;
    std::vector<int> widths;
    for (qsizetype c = 0; c < columnCount(); ++c) {
        cells.push_back(formatColumnForPrint(part.column(c)));
        // A column is as wide as its longest text, label included, so the header and the cells end
        // at the same place.
        int w = int(colLabels[c].size());
        for (const QString &t : cells.back())
            w = std::max(w, int(t.size()));
        widths.push_back(w);
    }
    QStringList lines;
    QString head = QString(lw, QLatin1Char(' '));
    for (size_t c = 0; c < widths.size(); ++c)
        head += QStringLiteral("  ") + colLabels[qsizetype(c)].rightJustified(widths[c]);
    lines << head;
    for (qsizetype r = 0; r < qsizetype(shown.size()); ++r) {
        // r counts shown rows, not frame rows, so 5 is the first row of the tail and the dots go
        // in just before it.
        if (cut && r == 5) {
            QString dots = QStringLiteral("..").leftJustified(lw);
            for (size_t c = 0; c < widths.size(); ++c)
                dots += QStringLiteral("  ") + QStringLiteral("...").rightJustified(widths[c]);
            lines << dots;
        }
        QString line = rowLabels[r].leftJustified(lw);
        for (size_t c = 0; c < widths.size(); ++c)
            line += QStringLiteral("  ") + cells[c][r].rightJustified(widths[c]);
        lines << line;
    }
    // The size line reports the full frame, not the shown part, and appears only when rows were
    // left out.
    if (cut)
        lines << QString() << QStringLiteral("[%1 rows x %2 columns]").arg(rowCount()).arg(columnCount());
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tvn
