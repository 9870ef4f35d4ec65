// Commands that change the sheet in view in place: cells, rows, values, columns and types.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/dict.h"
#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "core/sheetfailures.h"
#include "frame/buffer.h"
#include "frame/index.h"
#include "sheet/sheetcommands.h"

namespace tvn::sheet {

// --- Edittablevaluecommand -----------------------------------------------------------------------

bool CellEdit::writeData(qsizetype row, qsizetype column, const QVariant &value)
{
    // The record is built locally and moved into m_cell only once perform() has succeeded. After a
    // failed write m_cell stays empty, so swap() has nothing to exchange and heldBytes() does not
    // count it.
    CellRecord cell(m_sheet, row, column, value);
    if (!cell.perform())
        return false;
    m_cell.emplace(std::move(cell));
    return true;
}

// A header edit is kept as a SheetRecord around the whole change, while a data edit needs just a
// CellRecord. As in writeData, the member is filled only after success.
bool CellEdit::writeHeader(qsizetype row, qsizetype column, const QVariant &value)
{
    SheetRecord header(m_sheet);
    if (!header.record([&](Sheetgrid &s) { s.setHeaderCell(row, column, value); }))
        return false;
    m_header.emplace(std::move(header));
    return true;
}

void CellEdit::swap()
{
    // Edittablevaluecommand::run writes either a data cell or a header cell, so one call fills at
    // most one of the two records. With neither filled, the swap does nothing.
    if (m_cell)
        m_cell->swap();
    else if (m_header)
        m_header->swap();
}

qint64 CellEdit::heldBytes() const
{
    return m_cell ? m_cell->heldBytes() : m_header ? m_header->heldBytes() : 0;
}

Edittablevaluecommand::Edittablevaluecommand(SheetSteps &steps, const QVariantList &valueinfo)
    : SheetStepCommand(steps, CellEdit(viewOf(steps)), "Edittablevaluecommand",
                       QT_TRANSLATE_NOOP("Edittablevaluecommand", "Edit Cell"))
{
    // The size is checked before any element is read. For example, [1.5, 2.0, (3, 1), "info"] puts
    // 2.0 into the header cell at row 3, column 1; any flag text other than "info" addresses the
    // data cells instead. The old value in the first slot is not read here, because the record
    // keeps what it replaces.
    if (valueinfo.size() < 4)
        throw ValueError(QStringLiteral("an edit needs [old value, new value, (row, column), flag]"));
    const QVariantList address = requireList(valueinfo[2], "valueindex");
    if (address.size() != 2)
        throw ValueError(QStringLiteral("a cell address is (row, column)"));
    m_newvalue = valueinfo[1];
    m_row = requireInteger(address[0], "row");
    m_column = requireInteger(address[1], "column");
    m_editflag = valueinfo[3].toString();
    recordSheet();
    recordBars(Bars::Both);
    // The page is remembered when the command is created, since afterRun has to return to the page
    // where the edit was made, whatever page is showing by then.
    m_currentgroup = steps.place.page;
}

bool Edittablevaluecommand::run(CellEdit &edit)
{
    // the record keeps the other value from now on (raw, so every dtype comes back exact)
    const QVariant value = std::exchange(m_newvalue, QVariant());
    // m_newvalue has been emptied by the exchange above, so this write can happen only once per
    // command. A second call would write an invalid QVariant; later undo and redo steps have to go
    // through CellEdit::swap.
    return m_editflag == u"info" ? edit.writeHeader(m_row, m_column, value) : edit.writeData(m_row, m_column, value);
}

void Edittablevaluecommand::beforeRun(bool)
{
    // The selection is restored first, because the comparison below is about the sheet in view. If
    // that is not the sheet this step belongs to, the exception stops the step before any cell is
    // touched.
    reselect();
    if (workbook().viewdfPtr() != state().sheet())
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
}

void Edittablevaluecommand::afterRun(bool, bool ok)
{
    // A failed edit skips the refresh, the page change and the scrolling, so the user's view stays
    // as it was.
    if (!ok)
        return;
    m_steps.resetview();
    // after the refresh: re-selecting put the grid back on its first page
    m_steps.setPage(m_currentgroup);
    scroolback();
}

// --- Rows and values -----------------------------------------------------------------------------

DeleteRowscommand::DeleteRowscommand(SheetSteps &steps, const QList<qsizetype> &existrows)
    : SheetEditCommand(steps, "DeleteRowscommand", QT_TRANSLATE_NOOP("DeleteRowscommand", "Delete rows"), Bars::Both),
      m_existrows(existrows)
{
}

// With stored labels 5, 5, 7 and position 1 selected, removing label 5 would drop two rows. After
// the renumbering the labels are 0, 1, 2, and label 1 names just the second row. The renumbering
// happens inside the recorded change, so undo brings the old labels back too.
bool DeleteRowscommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        // the rows are where the grid shows them: stored row labels may repeat, and removing a
        // label removes every row that carries it, so the rows are numbered by position first
        s.resetindex();
        QVariantList rows;
        rows.reserve(m_existrows.size());
        for (qsizetype r : m_existrows)
            rows << QVariant::fromValue(qlonglong(r));
        return s.removeRows(rows);
    });
}

Deletenanrowscommand::Deletenanrowscommand(SheetSteps &steps)
    : SheetEditCommand(steps, "Deletenanrowscommand", QT_TRANSLATE_NOOP("Deletenanrowscommand", "Drop NaN rows"),
                       Bars::Both)
{
}

bool Deletenanrowscommand::run(SheetRecord &record)
{
    return record.record([](Sheetgrid &s) { return s.deletenanrows(); });
}

Seekswapformcommand::Seekswapformcommand(SheetSteps &steps, const Dict &parm)
    // the undo entry names the step it undoes
    : SheetEditCommand(steps, "Seekswapformcommand", QT_TRANSLATE_NOOP("Seekswapformcommand", "Find and replace"),
                       Bars::Both),
      m_parm(parm)
{
}

bool Seekswapformcommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) { return s.seekswapform(m_parm); });
}

// The sheet comes from the sheet in view, as for every other command: the sheet list's current row
// may be none right after a reset.
Dataevalcommand::Dataevalcommand(SheetSteps &steps, const QString &exper)
    : SheetEditCommand(steps, "Dataevalcommand", QT_TRANSLATE_NOOP("Dataevalcommand", "Data Eval"), Bars::Both),
      m_exper(exper)
{
}

bool Dataevalcommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) { return s.dataeval(QVariant(m_exper)); });
}

void Dataevalcommand::afterRun(bool redo, bool ok)
{
    // An expression that failed leaves the sheet as it was, so the base class's follow-up work on
    // the view is left out.
    if (ok)
        SheetEditCommand::afterRun(redo, ok);
}

// --- Column snapshots ----------------------------------------------------------------------------

DeleteColumnscommand::DeleteColumnscommand(SheetSteps &steps, const QList<qsizetype> &columns)
    : SheetEditCommand(steps, "DeleteColumnscommand", QT_TRANSLATE_NOOP("DeleteColumnscommand", "Delete columns"),
                       Bars::Both),
      m_columns(columns)
{
}

bool DeleteColumnscommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) { return s.removeColumns(m_columns); });
}

Autofillcommand::Autofillcommand(SheetSteps &steps, const QStringList &selectedcolumn,
                                 std::optional<std::vector<Column>> tempdata)
    : SheetEditCommand(steps, "Autofillcommand", QT_TRANSLATE_NOOP("Autofillcommand", "Auto fill"), Bars::None),
      m_selectedcolumn(selectedcolumn), m_tempdata(std::move(tempdata))
{
}

// Turns a row-major block into separate columns. Cell (r, c) lies at r * cols + c, so in a block
// of 2 rows and 3 columns, column 1 takes cells 1 and 4.
std::vector<Column> Autofillcommand::columnsOf(const Array2D &block)
{
    std::vector<Column> out;
    // One position list serves all the columns: its length is the row count, and the inner loop
    // overwrites every entry before each take().
    std::vector<qsizetype> at(static_cast<std::size_t>(block.rows));
    for (qsizetype c = 0; c < block.cols; ++c) {
        for (qsizetype r = 0; r < block.rows; ++r)
            at[std::size_t(r)] = r * block.cols + c;
        out.push_back(block.cells.take(at));
    }
    return out;
}

bool Autofillcommand::run(SheetRecord &record)
{
    if (!m_tempdata)
        return false;  // the dialog was cancelled
    // the sheet takes the fill columns, the record the old ones: the command keeps no block
    std::vector<Column> fill = std::move(*m_tempdata);
    // A moved-from optional still holds a value, so it is reset explicitly. Without this, another
    // call would get past the check above with an emptied vector.
    m_tempdata.reset();
    // The check comes before record(), so a block that is too narrow throws while the sheet is
    // still untouched. With 3 selected columns, a block of 2 throws, and a block of 5 is cut to
    // its first 3 by the resize below.
    if (qsizetype(fill.size()) < m_selectedcolumn.size())
        throw IndexError(QStringLiteral("the fill block has %1 columns for %2 selected columns")
                             .arg(fill.size())
                             .arg(m_selectedcolumn.size()));
    fill.resize(std::size_t(m_selectedcolumn.size()));
    // The lambda gives the fill columns away, so it can do its work only once.
    return record.record([&](Sheetgrid &s) { s.assignColumns(m_selectedcolumn, std::move(fill)); });
}

void Autofillcommand::afterRun(bool redo, bool ok)
{
    // A cancelled dialog also arrives here with ok false, and then the view needs no follow-up.
    if (ok)
        SheetEditCommand::afterRun(redo, ok);
}

Retitleformcommand::Retitleformcommand(SheetSteps &steps, const Dict &parms)
    : SheetEditCommand(steps, "Retitleformcommand", QT_TRANSLATE_NOOP("Retitleformcommand", "Rename columns"),
                       Bars::None),
      m_parms(parms)
{
}

bool Retitleformcommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        // Missing settings fall back to "number" for the index style, "newCol" for the prefix and
        // an empty suffix. The index is read as text, while prefix and suffix are passed on as the
        // variants found in the dictionary.
        return s.retitleform(readText(m_parms, "index", QStringLiteral("number")),
                             m_parms.value(QStringLiteral("prefix"), QStringLiteral("newCol")),
                             m_parms.value(QStringLiteral("suffix"), QString()));
    });
}

// --- Paste ---------------------------------------------------------------------------------------

namespace {

// The labels after a paste by position: the sheet's own for its rows, and whole numbers after
// the largest one for the rows the paste added, so a new row never takes a stored label.
Index labelsAfterPaste(const Index &labels, qsizetype rows)
{
    // Labels 3, "a", 7 and a paste that leaves 5 rows give 3, "a", 7, 8, 9: the integer labels
    // raise next to 4 and then to 8, and the text label is copied without counting.
    const qsizetype n = labels.size();
    if (rows == n)
        return labels;
    // Starting at 0 means that a sheet with only text or negative integer labels gets 0, 1, 2 and
    // so on for its added rows.
    qlonglong next = 0;
    QVariantList at;
    at.reserve(rows);
    for (qsizetype r = 0; r < n; ++r) {
        const QVariant label = labels.at(r);
        if (pyKind(label) == PyKind::Int)
            next = std::max(next, label.toLongLong() + 1);
        at << label;
    }
    for (qsizetype r = n; r < rows; ++r)
        at << QVariant::fromValue(next++);
    return Index::fromValues(at);
}

// Runs a paste with the sheet's rows numbered by position, the way the grid shows them: the
// block aligns by row label, and stored labels (which may repeat) would send it to the first row
// carrying each label. The observers hear the paste once, with the labels back.
template <typename Paste> bool pasteByPosition(Sheetgrid &sheet, Paste &&paste)
{
    const Index labels = std::as_const(sheet).data().index();
    // Labels that already run 0, 1, 2 and so on equal the row positions, so the paste can run
    // directly, with nothing to renumber or put back.
    if (labels.isRange() && labels.rangeStart() == 0 && labels.rangeStep() == 1)
        return paste();
    ChangeScope hold(sheet.changes());
    sheet.data().setIndex(Index::range(labels.size()));
    bool done = false;
    try {
        done = paste();
    } catch (...) {
        // The old labels fit only a sheet with the old number of rows. If the paste had already
        // added rows when it threw, they are not set here, and the exception goes on to the caller
        // either way.
        if (sheet.data().rowCount() == labels.size())
            sheet.data().setIndex(labels);
        throw;
    }
    // The row count is read again because the paste may have added rows. This part also runs when
    // the paste answered false, so the temporary numbering does not stay behind.
    const qsizetype rows = sheet.data().rowCount();
    sheet.data().setIndex(labelsAfterPaste(labels, rows));
    // A change of the Rows kind is committed only when the count differs: a paste that takes a
    // sheet from 10 to 12 rows reports it, one that stays within the 10 rows does not.
    if (rows != labels.size())
        hold.commit(SheetChange(SheetChange::Rows));
    return done;
}

}  // namespace

bool PasteRecord::paste(const Frame &newdf, bool combine)
{
    // The choice is made against the sheet as it is before the paste and then kept, because swap()
    // must later address the same record that was filled here.
    m_isBlock = BlockRecord::fits(*m_sheet, newdf, combine);
    if (m_isBlock)
        return pasteByPosition(*m_sheet, [&] { return m_block.perform(newdf); });
    // Here the renumbering lies inside the recorded change, so the whole-sheet record covers the
    // labels as well. In the block branch it is the other way round: the renumbering wraps
    // perform(), and the block record works on a sheet numbered by position.
    return m_whole.record(
        [&](Sheetgrid &s) { return pasteByPosition(s, [&] { return s.pastedata(newdf, combine).first; }); });
}

void PasteRecord::swap()
{
    if (m_isBlock)
        m_block.swap();
    else
        m_whole.swap();
}

Pastecommand::Pastecommand(SheetSteps &steps, Frame newdf, bool combine)
    : SheetStepCommand(steps, PasteRecord(viewOf(steps)), "Pastecommand", QT_TRANSLATE_NOOP("Pastecommand", "paste")),
      m_newdf(std::move(newdf)), m_combine(combine)
{
    recordSheet();
    recordBars(Bars::Both);
}

bool Pastecommand::run(PasteRecord &record)
{
    // Any exception ends here as a message and a false result, so afterRun still follows in the
    // usual way. The pasted frame is given up only when paste() returns; after an exception the
    // command still holds it.
    try {
        const bool done = record.paste(m_newdf, m_combine);
        m_newdf = Frame();  // the record holds what it needs from now on
        return done;
    } catch (...) {
        // a half-done paste never stays: the record has put the sheet back
        m_message = describeCurrentException({}).text;
        qCWarning(lcSheetCommands).noquote() << text() << m_message;
        return false;
    }
}

void Pastecommand::beforeRun(bool)
{
    reselect();
    if (workbook().viewdfPtr() != state().sheet())
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
}

void Pastecommand::afterRun(bool, bool)
{
    // Neither argument is looked at, so unlike a cell edit, a failed paste refreshes the view too.
    // Scrolling back comes last, once the refresh is done.
    pageback();
    m_steps.resetview();
    scroolback();
}

// --- Columns added -------------------------------------------------------------------------------

InsertColumncommand::InsertColumncommand(SheetSteps &steps, qsizetype column, std::optional<QString> newcolname,
                                         std::optional<Column> data)
    : SheetEditCommand(steps, "InsertColumncommand", QT_TRANSLATE_NOOP("InsertColumncommand", "Insert columns"),
                       Bars::Both),
      m_column(column), m_newcolname(std::move(newcolname)), m_data(std::move(data))
{
}

bool InsertColumncommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        // With data the new column gets those cells; without it, insertColumn decides on the
        // contents itself.
        const Sheetgrid::EditResult result =
            m_data ? s.insertColumn(m_column, m_newcolname, *m_data) : s.insertColumn(m_column, m_newcolname);
        // The sheet reports the names it really gave, and the first is kept for the command. If it
        // reports none, m_colname stays as it was.
        if (result.second && !result.second->isEmpty())
            m_colname = result.second->first();
        return result;
    });
}

SplitColumncommand::SplitColumncommand(SheetSteps &steps, qsizetype columnindex, const QString &exper)
    : SheetEditCommand(steps, "SplitColumncommand", QT_TRANSLATE_NOOP("SplitColumncommand", "Insert columns"),
                       Bars::Both),
      m_columnindex(columnindex), m_expr(exper)
{
}

bool SplitColumncommand::run(SheetRecord &record)
{
    // The collector has to exist before the split runs, so that it can take in the failures
    // reported meanwhile. Its texts are what tells a split that raised from one that merely found
    // no separator.
    SheetFailures failures;
    const bool ok = record.record([&](Sheetgrid &s) {
        const Sheetgrid::EditResult result = s.splitcolumn(m_columnindex, m_expr);
        // The result's second part is kept for the command before the whole result goes to the
        // record, which judges success from it.
        m_colindexs = result.second;
        return result;
    });
    // a split that raised has said why; one that found the separator nowhere answers false alone
    if (!ok && failures.texts().isEmpty()) {
        m_message = QCoreApplication::translate("SplitColumncommand",
                                                "No value of the column holds the separator \"%1\": there is "
                                                "nothing to split.")
                        .arg(m_expr);
        qCWarning(lcSheetCommands).noquote() << m_message;
    }
    return ok;
}

Statehopformcommand::Statehopformcommand(SheetSteps &steps, const QString &colnumname, QList<double> cutlist)
    : SheetEditCommand(steps, "Statehopformcommand", QT_TRANSLATE_NOOP("Statehopformcommand", "Statehopform"),
                       Bars::Both),
      m_column(colnumname), m_cutlist(std::move(cutlist))
{
}

bool Statehopformcommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        QList<double> cuts = m_cutlist;  // the operation extends and sorts the list it is given
        return s.statehopformgroupby(m_column, cuts);
    });
}

SMOLScommand::SMOLScommand(SheetSteps &steps, const QStringList &colnumname)
    : SheetEditCommand(steps, "SMOLScommand", QT_TRANSLATE_NOOP("SMOLScommand", "OLS fit"), Bars::Both),
      m_column(colnumname)
{
}

bool SMOLScommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        // The summary is copied out while the fit is at hand, because afterRun needs it for the
        // log on this run and on each later redo.
        Sheetgrid::FitResult fit = s.olsfit(m_column);
        m_summary = fit.summary;
        return fit;
    });
}

void SMOLScommand::afterRun(bool redo, bool ok)
{
    // the log is not part of the history: every redo adds the summary once more
    if (redo && ok)
        m_steps.updatelog(m_summary);
    // This runs for undo and for failures as well; only the log entry above is limited to a
    // successful redo.
    SheetEditCommand::afterRun(redo, ok);
}

// --- Reversible column changes -------------------------------------------------------------------

// Undo gives back the row order from before the sort (the record keeps the sort's row order): a
// reverse sort would lose the user's own row order for good.
Sortbycolumncommand::Sortbycolumncommand(SheetSteps &steps, const QStringList &by, bool order)
    : SheetEditCommand(steps, "Sortbycolumncommand", QT_TRANSLATE_NOOP("Sortbycolumncommand", "Sort by column"),
                       Bars::Horizontal),
      m_by(by), m_order(order)
{
}

bool Sortbycolumncommand::run(SheetRecord &record)
{
    // The single direction is repeated for every key, so sorting by three columns with m_order
    // true passes [true, true, true]. The sort needs one flag per key.
    return record.record([&](Sheetgrid &s) { return s.sort(m_by, QList<bool>(m_by.size(), m_order)); });
}

Movecolumncommand::Movecolumncommand(SheetSteps &steps, const QList<qsizetype> &newindex, const QStringList &newcolndex)
    : SheetEditCommand(steps, "Movecolumncommand", QT_TRANSLATE_NOOP("Movecolumncommand", "Move columns"), Bars::Both),
      m_newindex(newindex), m_newcolndex(newcolndex)
{
}

bool Movecolumncommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) { return s.columndrag(m_newcolndex); });
}

Setaslabelcommand::Setaslabelcommand(SheetSteps &steps, const QString &newlabel, const QStringList &columns)
    : SheetEditCommand(steps, "Setaslabelcommand", QT_TRANSLATE_NOOP("Setaslabelcommand", "Update Label"), Bars::Both),
      m_newlabel(newlabel), m_colname(columns)
{
}

bool Setaslabelcommand::run(SheetRecord &record)
{
    // all or nothing: a missing key leaves no label changed
    return record.record([&](Sheetgrid &s) { s.setxylabel(m_colname, m_newlabel); });
}

// --- Types ---------------------------------------------------------------------------------------

Updatetypecommand::Updatetypecommand(SheetSteps &steps, const QVariantList &event)
    : SheetEditCommand(steps, "Updatetypecommand", QT_TRANSLATE_NOOP("Updatetypecommand", "Update Type"), Bars::Both)
{
    if (event.size() != 3)
        throw ValueError(QStringLiteral("a type change is [position, old type, new type]"));
    m_columnindex = requireInteger(event[0], "position");
    m_oldtype = event[1].toString();
    m_newtype = event[2].toString();
    // The position is turned into a name once, at creation, and run() then works by name alone. In
    // a sheet of 4 columns, positions 0 to 3 are accepted; -1 or 4 throws before any record is
    // made.
    const QStringList keys = workbook().columns();
    if (m_columnindex < 0 || m_columnindex >= keys.size())
        throw IndexError(QStringLiteral("list index out of range"));
    m_columnname = keys[m_columnindex];
}

bool Updatetypecommand::run(SheetRecord &record)
{
    // a failed conversion leaves the column and its header entries exactly as they were
    return record.record([&](Sheetgrid &s) { return s.updatetype(m_columnname, m_newtype); });
}

Settypeascommand::Settypeascommand(SheetSteps &steps, const QStringList &columnname,
                                   const QList<qsizetype> &columnindex, const QString &newtype)
    : SheetEditCommand(steps, "Settypeascommand", QT_TRANSLATE_NOOP("Settypeascommand", "Update Type"), Bars::Both),
      m_newtype(newtype), m_columnindex(columnindex), m_columnname(columnname)
{
}

bool Settypeascommand::run(SheetRecord &record)
{
    return record.record([&](Sheetgrid &s) {
        // every column is tried, also after one failed; one failure puts the whole sheet back
        bool all = true;
        // The shorter list sets the number of conversions: 3 names with 2 positions convert the
        // first 2 names. The positions count only by their number here.
        const qsizetype n = std::min(m_columnname.size(), m_columnindex.size());
        // The conversion stands to the left of && on purpose: with the operands the other way
        // round, short-circuiting would skip every column after the first failure.
        for (qsizetype i = 0; i < n; ++i)
            all = s.updatetype(m_columnname[i], m_newtype).first && all;
        return all;
    });
}

// --- Normalisation -------------------------------------------------------------------------------

StandNormcommand::StandNormcommand(SheetSteps &steps, const QStringList &selectedcolumn, const QStringList &ref)
    : SheetEditCommand(steps, "StandNormcommand", QT_TRANSLATE_NOOP("StandNormcommand", "Normalization"), Bars::Both),
      m_selectedcolumn(selectedcolumn)
{
    // The first entry is the method and the second the scope, as in ["Z-Score", "col"]. Their
    // spelling is not checked here; getvalue throws for a pair it does not know.
    if (ref.size() < 2)
        throw ValueError(QStringLiteral("a normalisation is [method, scope]"));
    m_ref = ref[1];
    m_method = ref[0];
}

namespace {

// The column's cells as numbers (the column itself when float64); TypeError for cells that are
// not numbers.
Column numbersOf(const Column &column)
{
    // Only these three dtypes are accepted. The exception for any other one leaves getvalue before
    // assignColumns is called, so a single text column in the selection stops the whole
    // normalisation with no column changed.
    switch (column.dtype()) {
    case DType::Float64:
    case DType::Int64:
    case DType::Bool:
        return column.astype(DType::Float64);
    default:
        throw TypeError(QStringLiteral("unsupported operand type(s) for -: '%1' and 'float'").arg(column.dtypeName()));
    }
}

struct Stats {
    // Members are initialised in the order they are declared, so mean has to stay first: the other
    // three copy its NaN. A default Stats therefore means that every statistic is missing.
    double mean = std::numeric_limits<double>::quiet_NaN(), deviation = mean, lo = mean, hi = mean;
};

// skipNaN: pandas' column statistics (missing cells skipped, deviation over n - 1); otherwise
// numpy's over the block (one missing cell makes every statistic missing, deviation over n).
Stats statsOf(const std::vector<std::span<const double>> &block, bool skipNaN)
{
    // For the cells 1, NaN, 3 with skipNaN, the mean is 2, the squares add up to 2 and the divisor
    // is 1, giving a deviation of about 1.414, with lo 1 and hi 3. Without skipNaN the same cells
    // give NaN throughout, while 1 and 3 alone give a deviation of 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    qsizetype n = 0;
    // The infinities are replaced by the first number seen. They never reach the caller, because a
    // block without any number returns the all-NaN default below.
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    bool missing = false;
    for (const auto &col : block)
        for (double v : col) {
            if (std::isnan(v)) {
                missing = true;
                continue;
            }
            sum += v;
            ++n;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    Stats s;
    if ((missing && !skipNaN) || n == 0)
        return s;
    // The deviation needs the finished mean, hence a second pass over the block, which skips the
    // same NaN cells as the first.
    s.mean = sum / double(n);
    double squares = 0;
    for (const auto &col : block)
        for (double v : col)
            if (!std::isnan(v))
                squares += (v - s.mean) * (v - s.mean);
    // A column with one number has divisor 0 when skipNaN is set. Its deviation is then NaN, and
    // so is each of its Z-Score results.
    const qsizetype divisor = skipNaN ? n - 1 : n;
    s.deviation = divisor > 0 ? std::sqrt(squares / double(divisor)) : nan;
    s.lo = lo;
    s.hi = hi;
    return s;
}

template <typename F> Column mapped(std::span<const double> in, F f)
{
    // The cells start out uninitialised, so the chunks must between them write every index. Each
    // chunk writes only its own range from begin up to, but not including, end; f must not change
    // shared state, as the chunks may run at the same time.
    ColumnVector<double> out = uninitialisedCells<double>(in.size());
    parallelChunks(in.size(), [&](unsigned, std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i)
            out[i] = f(in[i]);
    });
    return Column::fromDoubles(std::move(out));
}

}  // namespace

std::vector<Column> StandNormcommand::getvalue(const std::vector<Column> &columns, const QString &method,
                                               const QString &scope)
{
    // The spans in block do not own their cells. The converted columns are held in numbers so that
    // the cells stay alive until the last result has been computed.
    std::vector<Column> numbers;
    std::vector<std::span<const double>> block;
    for (const Column &c : columns)
        block.push_back(numbers.emplace_back(numbersOf(c)).doubles());
    std::vector<Column> out;
    const bool zscore = method == u"Z-Score", minmax = method == u"Min-Max";
    // Z-Score and Min-Max need a known scope. With any other scope text they fall through, fail
    // the Sigmoid test as well and end in the ValueError.
    if ((zscore || minmax) && (scope == u"all" || scope == u"col")) {
        const bool all = scope == u"all";
        // Scope "all" shares one set of statistics. For Min-Max over the columns 0, 10 and 0, 100
        // the range is 0 to 100, so the first column becomes 0, 0.1; with scope "col" it has its
        // own range and becomes 0, 1.
        const Stats whole = all ? statsOf(block, false) : Stats();
        for (const std::span<const double> col : block) {
            const Stats s = all ? whole : statsOf({col}, true);
            // A column whose cells are all the same, such as 4, 4, has deviation 0 and range 0
            // under scope "col". Both formulas then divide 0 by 0, and its cells become NaN.
            if (zscore)
                out.push_back(mapped(col, [&](double x) { return (x - s.mean) / s.deviation; }));
            else
                out.push_back(mapped(col, [&](double x) { return (x - s.lo) / (s.hi - s.lo); }));
        }
        return out;
    }
    // Sigmoid works cell by cell without statistics, so the scope is not looked at. A 0 becomes
    // 0.5 and a NaN stays NaN.
    if (method == u"Sigmoid") {
        for (const auto &col : block)
            out.push_back(mapped(col, [](double x) { return 1.0 / (1.0 + std::exp(-x)); }));
        return out;
    }
    throw ValueError(QStringLiteral("unknown normalisation %1 over %2").arg(method, scope));
}

bool StandNormcommand::run(SheetRecord &record)
{
    // computed from the columns before the change; later redos put back the same values
    return record.record([&](Sheetgrid &s) {
        // All the columns are collected before anything is written, so an unknown name throws
        // KeyError with the sheet still unchanged.
        std::vector<Column> columns;
        for (const QString &key : m_selectedcolumn) {
            const qsizetype pos = std::as_const(s).data().columnPosition(QVariant(key));
            if (pos < 0)
                throw KeyError(key);
            columns.push_back(std::as_const(s).data().column(pos));
        }
        // The results come back in the order of the selected names, one for each. They are built
        // from doubles, so an Int64 or Bool column is a Float64 column afterwards.
        s.assignColumns(m_selectedcolumn, getvalue(columns, m_method, m_ref));
    });
}

// --- Transposition -------------------------------------------------------------------------------

Transcopecommand::Transcopecommand(SheetSteps &steps)
    : SheetEditCommand(steps, "Transcopecommand", QT_TRANSLATE_NOOP("Transcopecommand", "transpose"), Bars::None)
{
}

bool Transcopecommand::run(SheetRecord &record)
{
    // Each row becomes a column, so the row count is held against the column limit before the
    // record is started. Exactly kMaxColumns rows still pass; one more is refused with a message,
    // and the sheet is not touched.
    const qsizetype rows = record.sheet()->rowcount();
    if (rows > kMaxColumns) {
        m_message = QCoreApplication::translate("Transcopecommand",
                                                "A sheet of %1 rows cannot be transposed: a sheet holds at most %2 "
                                                "columns.")
                        .arg(rows)
                        .arg(kMaxColumns);
        qCWarning(lcSheetCommands).noquote() << m_message;
        return false;
    }
    return record.record([](Sheetgrid &s) { return s.transcope(); });
}

void Transcopecommand::afterRun(bool redo, bool ok)
{
    // A refused or failed transposition leaves the sheet's shape alone, so the view needs no
    // follow-up.
    if (ok)
        SheetEditCommand::afterRun(redo, ok);
}

}  // namespace tvn::sheet
