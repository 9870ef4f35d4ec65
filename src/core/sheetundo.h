#pragma once
// Undo of sheet and workbook changes, on the one command template StepCommand<State>
// (base/stepcommand.h): a state that swaps itself with its target, so redo and undo are the same
// swap, run through the target's one mutation path (one change notification each). A step made
// from an operation runs the operation at its first redo while a record watches; the record then
// keeps only what the operation replaced, as copy-on-write handles:
//   SheetRecord     a sheet: the replaced columns, the old frame (whose unchanged columns stay
//                   shared with the sheet), the row order of a sort, the removed rows of a row
//                   deletion, the old header table, attrinfo, fit data or name.
//   CellRecord      one written cell: the other value, or the old column when the dtype changed.
//   WorkbookRecord  a workbook's sheet list: keys, order, sheet objects, their names, the sheet
//                   in view (a removed sheet lives on in the record, no copy).
// Taking a record costs O(columns) and copies no cell; what a step holds is what it changed.
// A failing operation leaves no step: pushStep() runs the first redo before the stack sees the
// command, and a record puts back anything a failing operation left changed.
//
// A command of a sheet window is one line over an operation:
//     pushStep(undoStack, sheetStep(workbook->viewdfPtr(),
//                                   [rows](Sheetgrid &s) { return s.removeRows(rows); }, tr("Delete rows")));
// and the window refreshes from its workbook's notifications (TvnTbModel::changes()) for the first
// run, undo and redo alike. A command with more to do (selection, scroll bars) derives from
// StepCommand and calls its redo()/undo() around its own steps.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/stepcommand.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"

namespace tvn {

// Bytes of cells a column's storage holds (whoever else shares it).
qint64 columnBytes(const Column &column);

// What one step replaced on a sheet.
class SheetRecord {
public:
    enum class DataKind { None, Columns, Frame, Permutation, RemovedRows };

    explicit SheetRecord(std::shared_ptr<Sheetgrid> sheet) : m_sheet(std::move(sheet)) {}

    // Runs op(sheet) and keeps what it replaced. op reports failure by its result (false, or a
    // pair / record whose flag is false) or by throwing; then the sheet is put back as it was,
    // nothing is kept and the exception passes on.
    template <typename Op> bool record(Op &&op)
    {
        begin();
        bool ok = false;
        try {
            ok = detail::runStep(op, *m_sheet);
        } catch (...) {
            putBack();
            throw;
        }
        if (!ok) {
            putBack();
            return false;
        }
        settle();
        return true;
    }

    // Exchanges what the record keeps with the sheet's: undoes the step when it is in effect,
    // redoes it when it was undone. The sheet's observers hear change() once. Error (nothing
    // changed) when the sheet was reshaped outside the undo history since.
    void swap();
    SheetChange change() const;
    bool isEmpty() const;
    DataKind dataKind() const { return m_kind; }
    // Bytes of cells held by this record and by no column of the sheet now.
    qint64 heldBytes() const;
    const std::shared_ptr<Sheetgrid> &sheet() const { return m_sheet; }

private:
    void begin();
    void settle();
    void putBack();
    void swapData(Sheetgrid &sheet);

    std::shared_ptr<Sheetgrid> m_sheet;
    RowTrace m_trace;
    RowTrace *m_outerTrace = nullptr;
    // The sheet before the step; cut down by settle() to the parts the step changed.
    std::optional<Frame> m_data, m_header;
    std::optional<FitArray> m_fitdata;
    bool m_hasData = false, m_hasHeader = false;
    std::optional<Dict> m_attrinfo;
    std::optional<QString> m_name;
    bool m_keepHeader = false, m_keepFitdata = false;

    DataKind m_kind = DataKind::None;
    std::vector<std::pair<qsizetype, Column>> m_columns;  // Columns: the other columns at these positions
    // Permutation: row r after the step came from row m_order[r] (m_rows beyond 2^31 rows);
    // RemovedRows: the removed positions, ascending.
    std::vector<std::int32_t> m_order;
    std::vector<qsizetype> m_rows;
    Frame m_removed;  // RemovedRows: the removed cells while the step is in effect
    Index m_index;    // Permutation, RemovedRows: the other row labels
    bool m_applied = true;
};

// One cell written: keeps the other cell only (raw, so every dtype comes back exact), or the old
// column when the write changed the column's dtype. A record of the whole sheet would keep the
// column, and its copy-on-write handle would make the write copy every cell of it.
class CellRecord {
public:
    CellRecord(std::shared_ptr<Sheetgrid> sheet, qsizetype row, qsizetype column, QVariant value)
        : m_sheet(std::move(sheet)), m_row(row), m_column(column), m_value(std::move(value))
    {
    }
    // The write itself (Sheetgrid::setCell); errors pass on with nothing changed.
    bool perform();
    void swap();
    SheetChange change() const;
    bool keepsColumn() const { return m_oldColumn.has_value(); }
    qint64 heldBytes() const;

private:
    struct Raw {
        double f = 0;
        std::int64_t i = 0;
        std::int32_t code = 0;
        QVariant o;
    };
    static Raw read(const Column &column, qsizetype row);
    static void write(Column &column, qsizetype row, const Raw &cell);

    std::shared_ptr<Sheetgrid> m_sheet;
    qsizetype m_row, m_column;
    QVariant m_value;
    Raw m_other;
    std::optional<Column> m_oldColumn;
};

// A block of cells pasted in place: a paste that neither grows the sheet nor converts a column
// keeps the other cells of the block only. A record of the whole sheet would keep every pasted
// column whole.
class BlockRecord {
public:
    explicit BlockRecord(std::shared_ptr<Sheetgrid> sheet) : m_sheet(std::move(sheet)) {}
    // Whether a paste of newdf can be kept as a block: no growth, and every pasted key a column of
    // the sheet with the pasted dtype (then the header stays as it is).
    static bool fits(const Sheetgrid &sheet, const Frame &newdf, bool combine);
    // The paste itself (Sheetgrid::pastedata, which changes nothing when it throws).
    bool perform(const Frame &newdf);
    void swap();
    SheetChange change() const;
    qint64 heldBytes() const;

private:
    std::shared_ptr<Sheetgrid> m_sheet;
    std::vector<qsizetype> m_columns;  // positions of the pasted columns
    std::vector<qsizetype> m_rows;     // rows of the block, ascending
    std::vector<Column> m_other;       // per pasted column, the other cells at m_rows
};

// What one step replaced of a workbook's sheet list.
class WorkbookRecord {
public:
    explicit WorkbookRecord(std::shared_ptr<TvnTbModel> workbook) : m_workbook(std::move(workbook)) {}

    // As SheetRecord::record, for an operation of the workbook (sheets added, removed, renamed,
    // the sheet in view). Changes inside the sheets are the business of sheet steps.
    template <typename Op> bool record(Op &&op)
    {
        const List before = capture();
        bool ok = false;
        try {
            ok = detail::runStep(op, *m_workbook);
        } catch (...) {
            if (!(capture() == before))
                restore(before);
            throw;
        }
        if (!ok) {
            if (!(capture() == before))
                restore(before);
            return false;
        }
        if (!(capture() == before))
            m_other = before;
        return true;
    }
    void swap();
    SheetChange change() const { return SheetChange(SheetChange::SheetList | SheetChange::Current); }
    bool isEmpty() const { return !m_other; }
    // Bytes of the sheets only this record holds (a deleted sheet, an added one while undone).
    qint64 heldBytes() const;
    const std::shared_ptr<TvnTbModel> &workbook() const { return m_workbook; }

private:
    struct Entry {
        QString key;
        std::shared_ptr<Sheetgrid> sheet;
        QString sheetname;
        bool operator==(const Entry &o) const { return key == o.key && sheet == o.sheet && sheetname == o.sheetname; }
    };
    struct List {
        std::vector<Entry> entries;
        std::optional<QString> current;
        bool operator==(const List &o) const { return entries == o.entries && current == o.current; }
    };
    List capture() const;
    void restore(const List &list);

    std::shared_ptr<TvnTbModel> m_workbook;
    std::optional<List> m_other;
};

using SheetStep = StepCommand<SheetRecord>;
using CellStep = StepCommand<CellRecord>;
using WorkbookStep = StepCommand<WorkbookRecord>;

// A step of any sheet operation: op(sheet) runs at the first redo (op returns nothing, a bool, a
// (flag, payload) pair or a result with an `ok` flag).
template <typename Op>
std::unique_ptr<SheetStep> sheetStep(std::shared_ptr<Sheetgrid> sheet, Op op, const QString &text)
{
    return std::make_unique<SheetStep>(
        SheetRecord(std::move(sheet)), [op = std::move(op)](SheetRecord &r) mutable { return r.record(op); }, text);
}

// A step of any workbook operation on its sheet list.
template <typename Op>
std::unique_ptr<WorkbookStep> workbookStep(std::shared_ptr<TvnTbModel> workbook, Op op, const QString &text)
{
    return std::make_unique<WorkbookStep>(
        WorkbookRecord(std::move(workbook)), [op = std::move(op)](WorkbookRecord &r) mutable { return r.record(op); },
        text);
}

// The generic steps. Each keeps only what it replaced.
// df[keys] = columns.
std::unique_ptr<SheetStep> replaceColumnsStep(std::shared_ptr<Sheetgrid> sheet, const QStringList &keys,
                                              std::vector<Column> columns, const QString &text);
// The whole data frame and, when given, the header table (unchanged columns stay shared).
std::unique_ptr<SheetStep> replaceFrameStep(std::shared_ptr<Sheetgrid> sheet, Frame data, std::optional<Frame> header,
                                            const QString &text);
// One cell of the data frame (row, column by position).
std::unique_ptr<CellStep> setCellStep(std::shared_ptr<Sheetgrid> sheet, qsizetype row, qsizetype column,
                                      const QVariant &value, const QString &text);
// A header member: the whole header table, or one of its cells.
std::unique_ptr<SheetStep> setHeaderStep(std::shared_ptr<Sheetgrid> sheet, Frame header, const QString &text);
std::unique_ptr<SheetStep> setHeaderCellStep(std::shared_ptr<Sheetgrid> sheet, qsizetype row, qsizetype column,
                                             const QVariant &value, const QString &text);
// An info member: attrinfo keys (merged as setAttrinfo does) or the fit data.
std::unique_ptr<SheetStep> setInfoStep(std::shared_ptr<Sheetgrid> sheet, const Dict &attrinfo, const QString &text);
std::unique_ptr<SheetStep> setFitdataStep(std::shared_ptr<Sheetgrid> sheet, std::optional<FitArray> fitdata,
                                          const QString &text);

}  // namespace tvn
