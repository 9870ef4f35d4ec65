/*
 * Undo and redo work here by exchange: a record holds the state that is not showing, and its swap
 * trades it with the live one, so the same call serves both directions. SheetRecord copies the
 * sheet in begin, lets an edit run, and in settle keeps just the parts that differ. CellRecord and
 * BlockRecord make the edit themselves and hold the overwritten cells, while WorkbookRecord holds
 * a list of sheets. The sheet records check that the live sheet still fits before they write, and
 * throw if not. The heldBytes methods estimate the memory a record costs.
 */
#include "core/sheetundo.h"

#include <algorithm>
#include <limits>

#include "base/errors.h"
#include "frame/ops_rows.h"

namespace tvn {

// An estimate of the cell storage, without container overhead. Text in an object column counts
// twice over, as the QVariant and as its characters: with a 16-byte QVariant, a ten-letter string
// would add 16 + 20 bytes.
qint64 columnBytes(const Column &column)
{
    const qint64 n = column.size();
    switch (column.dtype()) {
    case DType::Float64:
    case DType::Int64:
    case DType::DateTime64:
        return 8 * n;
    case DType::Bool:
        return n;
    case DType::Category:
        // A category column stores a 4-byte code per row and its distinct values once, so the
        // recursion adds the size of the categories.
        return 4 * n + columnBytes(column.categories());
    case DType::Object: {
        qint64 bytes = n * qint64(sizeof(QVariant));
        for (const QVariant &v : column.objects())
            if (v.typeId() == QMetaType::QString)
                bytes += qint64(v.toString().size()) * qint64(sizeof(QChar));
        return bytes;
    }
    // Other dtypes count as zero.
    default:
        break;
    }
    return 0;
}

namespace {

// Equal row labels; label levels that share storage are equal without a look at each label.
bool sameIndex(const Index &a, const Index &b)
{
    // The shortcut needs real levels on both sides and equal level names; in any other case, or
    // when one level has its own storage, the labels themselves are compared below.
    if (!a.isRange() && !b.isRange() && a.nlevels() == b.nlevels() && a.names() == b.names()) {
        bool shared = true;
        for (int l = 0; l < a.nlevels() && shared; ++l)
            shared = a.level(l).sharesStorageWith(b.level(l));
        if (shared)
            return true;
    }
    return a == b;
}

// Same labels, rows and column storage: nothing of the frame was written.
bool sameStorage(const Frame &a, const Frame &b)
{
    // The sizes come first, since the loop below indexes both frames with the column count of a.
    if (a.columnCount() != b.columnCount() || a.rowCount() != b.rowCount())
        return false;
    if (!(a.columns() == b.columns()) || !sameIndex(a.index(), b.index()))
        return false;
    // Storage is compared, not values: a column rewritten with equal values counts as changed,
    // which costs memory but loses no edit.
    for (qsizetype c = 0; c < a.columnCount(); ++c)
        if (!a.column(c).sharesStorageWith(b.column(c)))
            return false;
    return true;
}

bool allShare(const std::vector<Column> &a, const std::vector<Column> &b)
{
    // Two empty lists count as shared.
    if (a.size() != b.size())
        return false;
    for (std::size_t c = 0; c < a.size(); ++c)
        if (!a[c].sharesStorageWith(b[c]))
            return false;
    return true;
}

// attrinfo compared with its key order, which the sheet keeps.
bool sameInfo(const Dict &a, const Dict &b)
{
    return a.keys() == b.keys() && a == b;
}

// Exchanges an optional frame member (absent = no frame) with the sheet's, keeping the sheet's
// frame object when it has one: others hold references to it.
void swapMember(std::optional<Frame> &held, std::shared_ptr<Frame> &member)
{
    // Four cases: both present trade contents, one present moves across and leaves the other side
    // empty, and with both absent there is nothing to do. Calling it twice restores the first
    // state.
    if (held && member) {
        std::swap(*held, *member);
    } else if (held) {
        // The sheet had no frame object here, so nobody can hold a reference to it and a new one
        // may be made.
        member = std::make_shared<Frame>(std::move(*held));
        held.reset();
    } else if (member) {
        held = std::move(*member);
        member.reset();
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SheetRecord

void SheetRecord::begin()
{
    // Takes the state before an edit. settle later detects changes by shared storage, so these
    // copies must share their columns with the sheet until one side is written.
    const Sheetgrid &s = *m_sheet;
    // Presence is kept in its own flag because m_data is also empty when settle decides that the
    // frame need not be stored.
    m_hasData = bool(s.m_dfdata);
    m_data = m_hasData ? std::optional<Frame>(*s.m_dfdata) : std::nullopt;
    m_hasHeader = bool(s.m_headerinfo);
    m_header = m_hasHeader ? std::optional<Frame>(*s.m_headerinfo) : std::nullopt;
    m_attrinfo = *s.m_attrinfo;
    m_fitdata = s.fitdata;
    m_name = s.m_name;
    m_trace = RowTrace();
    // a step recorded inside another one: the outer one sees the inner change as a whole
    m_outerTrace = s.m_changes.rowTrace();
    // The sheet's change tracker now points into this record, so the record must stay at its
    // address until settle puts the outer trace back.
    s.m_changes.setRowTrace(&m_trace);
}

// Compares the sheet with the copies from begin and reduces them to the smallest form that can
// bring the old state back. The forms are tried from cheap to costly: row order, removed rows,
// single columns, whole frame.
void SheetRecord::settle()
{
    const Sheetgrid &s = *m_sheet;
    s.m_changes.setRowTrace(m_outerTrace);
    // An ambiguous trace matches neither row form, so the outer record falls back to comparing the
    // frames.
    if (m_outerTrace)
        m_outerTrace->kind = RowTrace::Kind::Ambiguous;
    m_outerTrace = nullptr;
    m_kind = DataKind::None;
    m_columns.clear();
    m_rows.clear();
    m_order.clear();
    const bool hasNow = bool(s.m_dfdata);
    // A frame that appeared or vanished cannot be described by rows or columns; swapMember handles
    // the absent side.
    if (m_hasData != hasNow) {
        m_kind = DataKind::Frame;
    } else if (hasNow) {
        const Frame &before = *m_data, &after = *s.m_dfdata;
        const bool sameLabels = before.columnCount() == after.columnCount() && before.columns() == after.columns();
        // a row operation's trace counts only when nothing else wrote the frame around it
        const bool traced =
            sameLabels && allShare(m_trace.before, before.columnList()) && allShare(m_trace.after, after.columnList());
        // The order must name one source row per old row, or it could not be inverted for undo.
        if (traced && m_trace.kind == RowTrace::Kind::Permuted &&
            qsizetype(m_trace.order.size()) == before.rowCount()) {
            m_kind = DataKind::Permutation;
            // half the memory while the rows fit 32-bit positions
            if (before.rowCount() <= std::numeric_limits<std::int32_t>::max())
                m_order.assign(m_trace.order.begin(), m_trace.order.end());
            else
                m_rows = std::move(m_trace.order);
            // The old row labels are stored whole, since the operation may have renumbered them
            // and the order alone would not bring them back.
            m_index = before.index();
        } else if (traced && m_trace.kind == RowTrace::Kind::Filtered &&
                   qsizetype(m_trace.keep.size()) == before.rowCount()) {
            m_kind = DataKind::RemovedRows;
            // The positions to restore are the rows that keep rejects: true, false, true, false
            // gives rows 1 and 3. Just those rows are copied, in the same order as the positions.
            m_rows = frame::droppedRows(m_trace.keep);
            m_removed = before.takeRows(m_rows);
            m_index = before.index();
        } else if (sameLabels && before.rowCount() == after.rowCount() && sameIndex(before.index(), after.index())) {
            // Labels and rows are unchanged, so columns are compared one by one: a single edited
            // column in a sheet of twelve gives one entry, and untouched ones are not stored.
            for (qsizetype c = 0; c < before.columnCount(); ++c)
                if (!before.column(c).sharesStorageWith(after.column(c)))
                    m_columns.emplace_back(c, before.column(c));
            if (!m_columns.empty())
                m_kind = DataKind::Columns;
        } else {
            // Columns added, removed or relabelled, or rows changed without a usable trace: the
            // whole old frame is kept.
            m_kind = DataKind::Frame;
        }
    }
    // The other forms do not need the full copy, and keeping it would hold old storage in memory.
    if (m_kind != DataKind::Frame)
        m_data.reset();
    m_trace = RowTrace();

    // A flag is needed besides m_header, because an empty m_header can also be a state to restore:
    // the sheet had no header before. m_keepFitdata exists for the same reason.
    m_keepHeader = m_hasHeader != bool(s.m_headerinfo) || (m_hasHeader && !sameStorage(*m_header, *s.m_headerinfo));
    if (!m_keepHeader)
        m_header.reset();
    // Attrinfo and name always have a value, so here an empty optional can simply mean
    // "unchanged".
    if (sameInfo(*m_attrinfo, *s.m_attrinfo))
        m_attrinfo.reset();
    m_keepFitdata =
        m_fitdata.has_value() != s.fitdata.has_value() || (m_fitdata && !m_fitdata->sharesStorageWith(*s.fitdata));
    if (!m_keepFitdata)
        m_fitdata.reset();
    if (*m_name == s.m_name)
        m_name.reset();
    // The sheet now shows the result of the edit, so the next swap is an undo.
    m_applied = true;
}

// Reverts whatever has happened since begin and leaves a blank record for the same sheet. settle
// has to run first: it ends the tracing and sets m_applied, so that swap goes backwards.
void SheetRecord::putBack()
{
    settle();
    if (!isEmpty())
        swap();
    *this = SheetRecord(m_sheet);
}

// Meaningful only after settle; between begin and settle the copies of attrinfo and name are
// present even if nothing changed.
bool SheetRecord::isEmpty() const
{
    return m_kind == DataKind::None && !m_keepHeader && !m_attrinfo && !m_keepFitdata && !m_name;
}

// Describes the swap that is about to happen, so it must be read before the contents are
// exchanged.
SheetChange SheetRecord::change() const
{
    SheetChange c;
    switch (m_kind) {
    case DataKind::None:
        break;
    case DataKind::Columns: {
        QList<qsizetype> positions;
        for (const auto &[pos, col] : m_columns)
            positions << pos;
        c = SheetChange::columnsAt(positions);
        break;
    }
    case DataKind::Frame:
        c = SheetChange(SheetChange::Data);
        break;
    case DataKind::Permutation:
    case DataKind::RemovedRows:
        // Both row forms report rows, not the whole data.
        c = SheetChange(SheetChange::Rows);
        break;
    }
    if (m_keepHeader)
        c.parts |= SheetChange::Header;
    if (m_attrinfo || m_keepFitdata)
        c.parts |= SheetChange::Info;
    if (m_name) {
        c.parts |= SheetChange::Name;
        // Before the swap the sheet still has the name that will become the old one, and m_name
        // holds the one it will get.
        c.oldName = m_sheet->sheetname();
        c.sheet = *m_name;
    }
    return c;
}

namespace {
[[noreturn]] void changedOutside()
{
    throw Error(QStringLiteral("the sheet was changed outside the undo history; the step cannot be applied"));
}
}  // namespace

// Exchanges the data part in two passes: the first switch only checks, the second writes. Whole
// columns and frames trade places and need no direction; the row forms depend on m_applied and
// flip it at the end.
void SheetRecord::swapData(Sheetgrid &s)
{
    // checked before anything is written, so a sheet changed behind the history's back stays whole
    const qsizetype rows = s.m_dfdata ? s.m_dfdata->rowCount() : 0, cols = s.m_dfdata ? s.m_dfdata->columnCount() : 0;
    switch (m_kind) {
    case DataKind::None:
    case DataKind::Frame:
        break;
    // A stored column must still have a position to go to and as many cells as the sheet has rows.
    case DataKind::Columns:
        for (const auto &[pos, col] : m_columns)
            if (pos >= cols || col.size() != rows)
                changedOutside();
        break;
    case DataKind::Permutation:
        // The order lives in one of two vectors, and m_order is empty when the 64-bit one is in
        // use.
        if (rows != qsizetype(m_order.empty() ? m_rows.size() : m_order.size()))
            changedOutside();
        break;
    // The positions are ascending, so the last one is the largest that has to exist.
    case DataKind::RemovedRows:
        // in effect: the removed cells go back column by column; undone: the rows to remove exist
        if (m_applied ? m_removed.columnCount() != cols : (!m_rows.empty() && m_rows.back() >= rows))
            changedOutside();
        break;
    }
    switch (m_kind) {
    case DataKind::None:
        return;
    case DataKind::Columns:
        // Only the column objects trade places, no cell is copied; afterwards the record holds the
        // newer column for the redo.
        for (auto &[pos, col] : m_columns)
            std::swap(s.m_dfdata->column(pos), col);
        return;
    case DataKind::Frame:
        swapMember(m_data, s.m_dfdata);
        return;
    case DataKind::Permutation: {
        Frame &live = *s.m_dfdata;
        const std::size_t n = std::size_t(live.rowCount());
        auto from = [&](std::size_t r) { return m_order.empty() ? m_rows[r] : qsizetype(m_order[r]); };
        // undo takes the inverse order, redo the order itself
        std::vector<qsizetype> order(n);
        // With the order 2, 0, 1 the rows a, b, c were shown as c, a, b. Undo builds the inverse
        // 1, 2, 0, and taking those rows from c, a, b gives a, b, c again.
        for (std::size_t r = 0; r < n; ++r) {
            if (m_applied)
                order[std::size_t(from(r))] = qsizetype(r);
            else
                order[r] = from(r);
        }
        Frame other = frame::takeRows(live, order);
        // The row labels are exchanged as a whole, so m_index holds the labels of the state that
        // is not showing.
        other.setIndex(std::exchange(m_index, live.index()));
        live = std::move(other);
        break;
    }
    case DataKind::RemovedRows: {
        Frame &live = *s.m_dfdata;
        if (m_applied) {
            // the removed rows go back in at their old positions, the kept ones copied in runs
            Frame back(Column::withRowsAt(live.columnList(), m_rows, m_removed.columnList()), live.columns(),
                       std::exchange(m_index, live.index()));
            live = std::move(back);
            // The cells are in the live frame again, so the copy can go; a redo takes them out
            // anew.
            m_removed = Frame();
        } else {
            // The rows are copied out before the shorter frame replaces the live one, or the next
            // undo would have nothing to put back.
            m_removed = live.takeRows(m_rows);
            Frame after(Column::withoutRows(live.columnList(), m_rows), live.columns(),
                        std::exchange(m_index, live.index()));
            live = std::move(after);
        }
        break;
    }
    }
    // Reached by the two row forms alone; the others returned above.
    m_applied = !m_applied;
}

void SheetRecord::swap()
{
    // swapData comes first because it is the part that can refuse: when it throws, header, info
    // and name have not been exchanged yet.
    m_sheet->modify(change(), [&](Sheetgrid &s) {
        swapData(s);
        if (m_keepHeader)
            swapMember(m_header, s.m_headerinfo);
        if (m_attrinfo)
            std::swap(*m_attrinfo, *s.m_attrinfo);
        if (m_keepFitdata)
            std::swap(m_fitdata, s.fitdata);
        if (m_name)
            std::swap(*m_name, s.m_name);
    });
}

// Counts what the record keeps alive by itself. A column that still shares storage with the
// sheet's data or header costs nothing extra and counts as zero.
qint64 SheetRecord::heldBytes() const
{
    const Sheetgrid &s = *m_sheet;
    std::vector<const Column *> live;
    for (const std::shared_ptr<Frame> &f : {s.m_dfdata, s.m_headerinfo})
        if (f)
            for (const Column &c : f->columnList())
                live.push_back(&c);
    auto unique = [&](const Column &c) -> qint64 {
        for (const Column *l : live)
            if (l->sharesStorageWith(c))
                return 0;
        return columnBytes(c);
    };
    auto frameBytes = [&](const std::optional<Frame> &f) {
        qint64 bytes = 0;
        if (f)
            for (const Column &c : f->columnList())
                bytes += unique(c);
        return bytes;
    };
    qint64 bytes = 0;
    for (const auto &[pos, col] : m_columns)
        bytes += unique(col);
    bytes += frameBytes(m_data) + frameBytes(m_header);
    if (m_fitdata && !(s.fitdata && m_fitdata->sharesStorageWith(*s.fitdata)))
        bytes += m_fitdata->heldBytes();
    // One of the two vectors is normally in use: a million rows sorted cost 4 MB as 32-bit
    // positions, against 8 MB as 64-bit ones.
    bytes += qint64(m_rows.size() * sizeof(qsizetype) + m_order.size() * sizeof(std::int32_t));
    // Removed rows are copies of their own, so they count in full without a look at the live
    // columns.
    for (const Column &c : m_removed.columnList())
        bytes += columnBytes(c);
    // A range index stores no labels; otherwise its levels are counted whether or not they are
    // shared.
    if ((m_kind == DataKind::Permutation || m_kind == DataKind::RemovedRows) && !m_index.isRange())
        for (int l = 0; l < m_index.nlevels(); ++l)
            bytes += columnBytes(m_index.level(l));
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// CellRecord

CellRecord::Raw CellRecord::read(const Column &column, qsizetype row)
{
    Raw cell;
    switch (column.dtype()) {
    case DType::Float64:
        cell.f = column.doubles()[std::size_t(row)];
        break;
    case DType::Int64:
        cell.i = column.int64s()[std::size_t(row)];
        break;
    case DType::DateTime64:
        cell.i = column.datetimes()[std::size_t(row)];
        break;
    case DType::Bool:
        cell.i = column.bools()[std::size_t(row)];
        break;
    case DType::Category:
        cell.code = column.codes()[std::size_t(row)];
        break;
    case DType::Object:
        cell.o = column.objects()[std::size_t(row)];
        break;
    default:
        break;
    }
    return cell;
}

void CellRecord::write(Column &column, qsizetype row, const Raw &cell)
{
    switch (column.dtype()) {
    case DType::Float64:
        column.mutableDoubles()[std::size_t(row)] = cell.f;
        break;
    case DType::Int64:
        column.mutableInt64s()[std::size_t(row)] = cell.i;
        break;
    case DType::DateTime64:
        column.mutableDateTimes()[std::size_t(row)] = cell.i;
        break;
    case DType::Bool:
        // Booleans travel in the integer member and are narrowed back to their one-byte storage.
        column.mutableBools()[std::size_t(row)] = std::uint8_t(cell.i);
        break;
    case DType::Category:
        column.mutableCodes()[std::size_t(row)] = cell.code;
        break;
    case DType::Object:
        column.mutableObjects()[std::size_t(row)] = cell.o;
        break;
    default:
        break;
    }
}

// Makes the edit and keeps what undo needs: the old cell when the dtype stays, the whole old
// column when the new value forces another dtype. Text written into a float column could be such a
// case.
bool CellRecord::perform()
{
    const Column &cells = std::as_const(*m_sheet).data().column(m_column);
    if (m_row < 0 || m_row >= cells.size()) {
        // Left to setCell, so a bad row fails in the same way as without undo; if it returns,
        // false tells that nothing was recorded.
        m_sheet->setCell(m_row, m_column, m_value);  // its IndexError
        return false;
    }
    // a one-cell probe tells whether the write keeps the dtype (it throws as the write would)
    Column probe = cells.slice(m_row, 1);
    probe.set(0, m_value);
    if (probe.dtype() == cells.dtype())
        m_other = read(cells, m_row);
    else
        m_oldColumn = cells;  // the write converts into new storage; the old one stays here
    // The old content has to be saved by now, since this call overwrites it.
    m_sheet->setCell(m_row, m_column, m_value);
    // The new value is in the sheet and later swaps exchange stored cells, so the input is no
    // longer needed.
    m_value = QVariant();
    return true;
}

SheetChange CellRecord::change() const
{
    SheetChange c = SheetChange::cells(m_row, m_row, m_column, m_column);
    // When the dtype changed the swap replaces the whole column, so the column is reported besides
    // the cell.
    if (m_oldColumn)
        c.merge(SheetChange::columnsAt({m_column}));
    return c;
}

void CellRecord::swap()
{
    // Checked before modify, so a sheet that has become too small is left untouched.
    const Frame &df = std::as_const(*m_sheet).data();
    if (m_column >= df.columnCount() || m_row >= df.rowCount())
        changedOutside();
    m_sheet->modify(change(), [&](Sheetgrid &s) {
        Column &live = s.data().column(m_column);
        if (m_oldColumn) {
            // The column with the other dtype moves into the record, ready for the redo.
            std::swap(live, *m_oldColumn);
            return;
        }
        // The live cell is read before it is overwritten and then becomes the stored one.
        const Raw now = read(live, m_row);
        write(live, m_row, m_other);
        m_other = now;
    });
}

// The old column counts only once the sheet no longer has a column on the same storage; until then
// the record costs one cell.
qint64 CellRecord::heldBytes() const
{
    if (!m_oldColumn)
        return qint64(sizeof(Raw));
    for (const Column &c : std::as_const(*m_sheet).data().columnList())
        if (c.sharesStorageWith(*m_oldColumn))
            return qint64(sizeof(Raw));
    return columnBytes(*m_oldColumn) + qint64(sizeof(Raw));
}

// ---------------------------------------------------------------------------------------------
// BlockRecord

namespace {

// Cells of `from` (same dtype) written at `rows` of `into`, in place.
void scatter(Column &into, std::span<const qsizetype> rows, const Column &from)
{
    // The i-th source cell goes to the i-th listed row: with rows 2 and 5, source cell 0 lands in
    // row 2 and cell 1 in row 5.
    auto put = [&](auto target, auto source) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            target[std::size_t(rows[i])] = source[i];
    };
    switch (into.dtype()) {
    case DType::Float64:
        put(into.mutableDoubles(), from.doubles());
        break;
    case DType::Int64:
        put(into.mutableInt64s(), from.int64s());
        break;
    case DType::DateTime64:
        put(into.mutableDateTimes(), from.datetimes());
        break;
    case DType::Bool:
        put(into.mutableBools(), from.bools());
        break;
    case DType::Category:
        put(into.mutableCodes(), from.codes());  // the same categories: a paste adds none
        break;
    case DType::Object:
        put(into.mutableObjects(), from.objects());
        break;
    default:
        break;
    }
}

}  // namespace

// Tells whether a paste can be recorded cell by cell: the sheet has data, the paste does not
// combine, and every pasted column exists with the same dtype. perform relies on this and does not
// check the positions again.
bool BlockRecord::fits(const Sheetgrid &sheet, const Frame &newdf, bool combine)
{
    if (combine || !sheet.hasData())
        return false;
    const Frame &df = sheet.data();
    for (qsizetype c = 0; c < newdf.columnCount(); ++c) {
        const qsizetype pos = df.columnPosition(newdf.columnLabel(c));
        if (pos < 0 || df.column(pos).dtype() != newdf.column(c).dtype())
            return false;
    }
    return true;
}

bool BlockRecord::perform(const Frame &newdf)
{
    const Frame &df = std::as_const(*m_sheet).data();
    std::vector<qsizetype> rows;
    // Row labels that the sheet does not have are left out, as there is no old cell to save for
    // them.
    for (qsizetype r = 0; r < newdf.rowCount(); ++r)
        if (const qsizetype at = df.index().indexOf(newdf.index().at(r)); at >= 0)
            rows.push_back(at);
    // Ascending and unique rows let change and swap read the lowest and highest row from the two
    // ends.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::vector<qsizetype> columns;
    std::vector<Column> other;
    for (qsizetype c = 0; c < newdf.columnCount(); ++c) {
        const qsizetype pos = df.columnPosition(newdf.columnLabel(c));
        // A column pasted twice is saved once. With two entries, a redo would write the new cells
        // with the first and the old ones again with the second.
        if (std::find(columns.begin(), columns.end(), pos) != columns.end())
            continue;
        columns.push_back(pos);
        // Copies of the old cells, taken before the paste overwrites them.
        other.push_back(df.column(pos).take(rows));
    }
    // The members are set after the paste, so an exception from it leaves the record as it was.
    const auto result = m_sheet->pastedata(newdf, false);
    m_rows = std::move(rows);
    m_columns = std::move(columns);
    m_other = std::move(other);
    return result.first;
}

SheetChange BlockRecord::change() const
{
    // minmax_element would give end iterators for an empty list, which must not be dereferenced.
    if (m_rows.empty() || m_columns.empty())
        return SheetChange();
    // The columns are in paste order, so their bounds are searched. The report is the enclosing
    // rectangle: columns 4 and 1 give the range 1 to 4, including columns that did not change.
    const auto [lo, hi] = std::minmax_element(m_columns.begin(), m_columns.end());
    return SheetChange::cells(m_rows.front(), m_rows.back(), *lo, *hi);
}

void BlockRecord::swap()
{
    const Frame &df = std::as_const(*m_sheet).data();
    // All columns are checked before the first is written, so a refused step cannot leave the
    // block half exchanged. The dtype must match because scatter reads both sides as the type of
    // the target.
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        if (m_columns[c] >= df.columnCount() || df.column(m_columns[c]).dtype() != m_other[c].dtype() ||
            (!m_rows.empty() && m_rows.back() >= df.rowCount()))
            changedOutside();
    m_sheet->modify(change(), [&](Sheetgrid &s) {
        for (std::size_t c = 0; c < m_columns.size(); ++c) {
            Column &live = s.data().column(m_columns[c]);
            // The live cells are copied out before scatter overwrites them and then wait in the
            // record for the opposite direction.
            Column now = live.take(m_rows);
            scatter(live, m_rows, m_other[c]);
            m_other[c] = std::move(now);
        }
    });
}

// The saved cells are copies, so they count in full.
qint64 BlockRecord::heldBytes() const
{
    qint64 bytes = qint64(m_rows.size() * sizeof(qsizetype));
    for (const Column &c : m_other)
        bytes += columnBytes(c);
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// WorkbookRecord

WorkbookRecord::List WorkbookRecord::capture() const
{
    List list;
    for (const auto &[key, sheet] : *m_workbook)
        list.entries.push_back({key, sheet, sheet ? sheet->sheetname() : QString()});
    list.current = m_workbook->currentName();
    return list;
}

void WorkbookRecord::restore(const List &list)
{
    ChangeScope scope(m_workbook->changes());
    TvnTbModel::SheetItems items;
    for (const Entry &e : list.entries)
        items.append({e.key, e.sheet});
    // The list is set as a whole; sheet names follow afterwards, and only those that differ are
    // written.
    m_workbook->setSheets(items, list.current);
    for (const Entry &e : list.entries)
        if (e.sheet && e.sheet->sheetname() != e.sheetname)
            e.sheet->setSheetname(e.sheetname);
    scope.commit(change());
}

void WorkbookRecord::swap()
{
    if (!m_other)
        return;
    // The present list is captured before restore replaces it, and then becomes the state for the
    // opposite direction. Without a stored list there is nothing to exchange.
    List now = capture();
    restore(*m_other);
    m_other = std::move(now);
}

qint64 WorkbookRecord::heldBytes() const
{
    if (!m_other)
        return 0;
    qint64 bytes = 0;
    for (const Entry &e : m_other->entries) {
        if (!e.sheet)
            continue;
        // True when the workbook does not contain the sheet. Objects are compared, not keys, so a
        // sheet that was merely renamed does not count as held.
        const bool held = std::none_of(m_workbook->begin(), m_workbook->end(),
                                       [&](const auto &item) { return item.second == e.sheet; });
        if (!held)
            continue;
        for (const std::shared_ptr<Frame> &f : {e.sheet->dataPtr(), e.sheet->htinfoPtr()})
            if (f)
                for (const Column &c : f->columnList())
                    bytes += columnBytes(c);
    }
    return bytes;
}

// ---------------------------------------------------------------------------------------------
// The generic steps

namespace {

// A header table as the sheet holds it: four rows labelled Name, Label, Unit, dtype.
Frame headerTable(Frame header)
{
    header.setIndex(Index::fromStrings(Sheetgrid::headerRows()));  // ValueError unless four rows
    return header;
}

}  // namespace

std::unique_ptr<SheetStep> replaceColumnsStep(std::shared_ptr<Sheetgrid> sheet, const QStringList &keys,
                                              std::vector<Column> columns, const QString &text)
{
    // The step owns copies of the keys and the columns, so it does not depend on the caller's
    // objects.
    return sheetStep(
        std::move(sheet), [keys, columns = std::move(columns)](Sheetgrid &s) { s.assignColumns(keys, columns); }, text);
}

std::unique_ptr<SheetStep> replaceFrameStep(std::shared_ptr<Sheetgrid> sheet, Frame data, std::optional<Frame> header,
                                            const QString &text)
{
    return sheetStep(
        std::move(sheet),
        [data = std::move(data), header = std::move(header)](Sheetgrid &s) {
            // The header table is built before modify, so one without exactly four rows throws
            // while the sheet is still untouched.
            std::optional<Frame> table = header ? std::optional<Frame>(headerTable(*header)) : std::nullopt;
            // The header is reported as changed only when one was given.
            s.modify(SheetChange(SheetChange::Data | (table ? unsigned(SheetChange::Header) : 0u)), [&](Sheetgrid &t) {
                // assigned into the sheet's own frames: references to them stay valid
                if (t.hasData())
                    t.data() = data;
                else
                    t.setData(data);
                if (table)
                    t.htinfo() = std::move(*table);
            });
        },
        text);
}

std::unique_ptr<CellStep> setCellStep(std::shared_ptr<Sheetgrid> sheet, qsizetype row, qsizetype column,
                                      const QVariant &value, const QString &text)
{
    // The record is handed to the function that makes the edit, and perform's result tells whether
    // the cell was written.
    return std::make_unique<CellStep>(
        CellRecord(std::move(sheet), row, column, value), [](CellRecord &r) { return r.perform(); }, text);
}

std::unique_ptr<SheetStep> setHeaderStep(std::shared_ptr<Sheetgrid> sheet, Frame header, const QString &text)
{
    return sheetStep(
        std::move(sheet),
        [header = std::move(header)](Sheetgrid &s) {
            // Built outside modify for the same reason as in replaceFrameStep: a wrong row count
            // must throw before the sheet is touched.
            Frame table = headerTable(header);
            s.modify(SheetChange(SheetChange::Header), [&](Sheetgrid &t) { t.htinfo() = std::move(table); });
        },
        text);
}

std::unique_ptr<SheetStep> setHeaderCellStep(std::shared_ptr<Sheetgrid> sheet, qsizetype row, qsizetype column,
                                             const QVariant &value, const QString &text)
{
    // Everything is captured by value, as the edit may run after this function has returned.
    return sheetStep(
        std::move(sheet), [=](Sheetgrid &s) { s.setHeaderCell(row, column, value); }, text);
}

std::unique_ptr<SheetStep> setInfoStep(std::shared_ptr<Sheetgrid> sheet, const Dict &attrinfo, const QString &text)
{
    return sheetStep(
        std::move(sheet), [attrinfo](Sheetgrid &s) { s.setAttrinfo(attrinfo); }, text);
}

std::unique_ptr<SheetStep> setFitdataStep(std::shared_ptr<Sheetgrid> sheet, std::optional<FitArray> fitdata,
                                          const QString &text)
{
    // An absent value is passed on as it is, so the same step serves for setting fit data and for
    // taking it away.
    return sheetStep(
        std::move(sheet), [fitdata = std::move(fitdata)](Sheetgrid &s) { s.setFitdata(fitdata); }, text);
}

}  // namespace tvn
