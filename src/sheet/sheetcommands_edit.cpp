// Commands that change the sheet in view in place: cells, rows, values, columns and types.
#include <algorithm>
#include <cmath>
#include <limits>

#include "base/dictread.h"
#include "base/errors.h"
#include "frame/buffer.h"
#include "sheet/sheetcommands.h"

namespace tvn {

namespace {

QString caughtText()
{
    try {
        throw;
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// --- Edittablevaluecommand -----------------------------------------------------------------------

Edittablevaluecommand::Edittablevaluecommand(SheetCommandHost &host, const QVariantList &valueinfo)
    : SheetCommand(host, "Edittablevaluecommand", QT_TRANSLATE_NOOP("Edittablevaluecommand", "Edit Cell"))
{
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
    m_currentgroup = host.currentgroup();
}

void Edittablevaluecommand::doRedo()
{
    reselect();
    const std::shared_ptr<Sheetgrid> sheet = viewSheet();
    if (m_sheet && sheet != m_sheet)
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
    if (m_cell) {
        m_cell->swap();
    } else if (m_headerRecord) {
        m_headerRecord->swap();
    } else if (m_editflag == u"info") {
        SheetRecord record(sheet);
        record.record([&](Sheetgrid &s) { s.setHeaderCell(m_row, m_column, m_newvalue); });
        m_headerRecord.emplace(std::move(record));
    } else {
        CellRecord cell(sheet, m_row, m_column, m_newvalue);
        if (!cell.perform())
            return;
        m_cell.emplace(std::move(cell));
    }
    m_sheet = sheet;
    m_newvalue = QVariant();  // the records hold the value now
    finish();
}

void Edittablevaluecommand::doUndo()
{
    reselect();
    if (viewSheet() != m_sheet)
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
    if (m_cell)
        m_cell->swap();
    else if (m_headerRecord)
        m_headerRecord->swap();
    finish();
}

void Edittablevaluecommand::finish()
{
    m_host.resetview();
    // after the refresh: re-selecting put the grid back on its first page
    m_host.setCurrentgroup(m_currentgroup);
    scroolback();
    m_flag = true;
}

qint64 Edittablevaluecommand::heldBytes() const
{
    return m_cell ? m_cell->heldBytes() : m_headerRecord ? m_headerRecord->heldBytes() : 0;
}

// --- Rows and values -----------------------------------------------------------------------------

DeleteRowscommand::DeleteRowscommand(SheetCommandHost &host, const QList<qsizetype> &existrows)
    : SheetEditCommand(host, "DeleteRowscommand", QT_TRANSLATE_NOOP("DeleteRowscommand", "Delete rows")),
      m_existrows(existrows)
{
    recordSheet();
    recordBars(Bars::Both);
}

void DeleteRowscommand::doRedo()
{
    reselect();
    QVariantList rows;
    rows.reserve(m_existrows.size());
    for (qsizetype r : m_existrows)
        rows << QVariant::fromValue(qlonglong(r));
    m_flag = applyEdit([&](Sheetgrid &s) { return s.removeRows(rows); });
    m_host.resetview();
    scroolback();
}

void DeleteRowscommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Deletenanrowscommand::Deletenanrowscommand(SheetCommandHost &host)
    : SheetEditCommand(host, "Deletenanrowscommand", QT_TRANSLATE_NOOP("Deletenanrowscommand", "Drop NaN rows"))
{
    recordSheet();
    recordBars(Bars::Both);
}

void Deletenanrowscommand::doRedo()
{
    reselect();
    m_flag = applyEdit([](Sheetgrid &s) { return s.deletenanrows(); });
    m_host.resetview();
    scroolback();
}

void Deletenanrowscommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Seekswapformcommand::Seekswapformcommand(SheetCommandHost &host, const Dict &parm)
    : SheetEditCommand(host, "Seekswapformcommand", QT_TRANSLATE_NOOP("Seekswapformcommand", "Find and replace")),
      m_parm(parm)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Seekswapformcommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) { return s.seekswapform(m_parm); });
    m_host.resetview();
    scroolback();
}

void Seekswapformcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// The sheet comes from the sheet in view, as for every other command: the sheet list's current row
// may be none right after a reset.
Dataevalcommand::Dataevalcommand(SheetCommandHost &host, const QString &exper)
    : SheetEditCommand(host, "Dataevalcommand", QT_TRANSLATE_NOOP("Dataevalcommand", "Data Eval")), m_exper(exper)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Dataevalcommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) { return s.dataeval(QVariant(m_exper)); });
    if (!m_flag)
        return;
    m_host.resetview();
    scroolback();
}

void Dataevalcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Column snapshots ----------------------------------------------------------------------------

DeleteColumnscommand::DeleteColumnscommand(SheetCommandHost &host, const QList<qsizetype> &columns)
    : SheetEditCommand(host, "DeleteColumnscommand", QT_TRANSLATE_NOOP("DeleteColumnscommand", "Delete columns")),
      m_columns(columns)
{
    recordSheet();
    recordBars(Bars::Both);
}

void DeleteColumnscommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) { return s.removeColumns(m_columns); });
    m_host.resetview();
    scroolback();
}

void DeleteColumnscommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Autofillcommand::Autofillcommand(SheetCommandHost &host, const QStringList &selectedcolumn,
                                 std::optional<std::vector<Column>> tempdata)
    : SheetEditCommand(host, "Autofillcommand", QT_TRANSLATE_NOOP("Autofillcommand", "Auto fill")),
      m_selectedcolumn(selectedcolumn), m_tempdata(std::move(tempdata))
{
    recordSheet();
}

std::vector<Column> Autofillcommand::columnsOf(const Array2D &block)
{
    std::vector<Column> out;
    std::vector<qsizetype> at(static_cast<std::size_t>(block.rows));
    for (qsizetype c = 0; c < block.cols; ++c) {
        for (qsizetype r = 0; r < block.rows; ++r)
            at[std::size_t(r)] = r * block.cols + c;
        out.push_back(block.cells.take(at));
    }
    return out;
}

void Autofillcommand::doRedo()
{
    reselect();
    if (!record() && !m_tempdata) {
        m_flag = false;  // the dialog was cancelled
        return;
    }
    m_flag = applyEdit([&](Sheetgrid &s) {
        if (qsizetype(m_tempdata->size()) < m_selectedcolumn.size())
            throw IndexError(QStringLiteral("the fill block has %1 columns for %2 selected columns")
                                 .arg(m_tempdata->size())
                                 .arg(m_selectedcolumn.size()));
        s.assignColumns(m_selectedcolumn,
                        std::vector<Column>(m_tempdata->begin(), m_tempdata->begin() + m_selectedcolumn.size()));
    });
    // the sheet holds the fill columns now and the record the old ones
    m_tempdata.reset();
    m_host.resetview();
}

void Autofillcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
}

Retitleformcommand::Retitleformcommand(SheetCommandHost &host, const Dict &parms)
    : SheetEditCommand(host, "Retitleformcommand", QT_TRANSLATE_NOOP("Retitleformcommand", "Rename columns")),
      m_parms(parms)
{
    recordSheet();
}

void Retitleformcommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) {
        return s.retitleform(readText(m_parms, "index", QStringLiteral("number")),
                             m_parms.value(QStringLiteral("prefix"), QStringLiteral("newCol")),
                             m_parms.value(QStringLiteral("suffix"), QString()));
    });
    m_host.resetview();
}

void Retitleformcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
}

// --- Paste ---------------------------------------------------------------------------------------

Pastecommand::Pastecommand(SheetCommandHost &host, Frame newdf, bool combine)
    : SheetEditCommand(host, "Pastecommand", QT_TRANSLATE_NOOP("Pastecommand", "paste")), m_newdf(std::move(newdf)),
      m_combine(combine)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Pastecommand::doRedo()
{
    reselect();
    bool applied = false;
    try {
        applied = applyEdit([&](Sheetgrid &s) { return s.pastedata(m_newdf, m_combine); });
        m_host.resetview();
        m_flag = true;
    } catch (...) {
        // a half-done paste never stays: the record has put the sheet back, or undoes it here
        m_message = caughtText();
        qCWarning(lcSheetCommands).noquote() << text() << m_message;
        if (applied)
            revertEdit();
        m_flag = false;
        m_host.resetview();
    }
    scroolback();
}

void Pastecommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Columns added -------------------------------------------------------------------------------

InsertColumncommand::InsertColumncommand(SheetCommandHost &host, qsizetype column, std::optional<QString> newcolname,
                                         std::optional<Column> data)
    : SheetEditCommand(host, "InsertColumncommand", QT_TRANSLATE_NOOP("InsertColumncommand", "Insert columns")),
      m_column(column), m_newcolname(std::move(newcolname)), m_data(std::move(data))
{
    recordSheet();
    recordBars(Bars::Both);
}

void InsertColumncommand::doRedo()
{
    reselect();
    Sheetgrid::EditResult result;
    m_flag = applyEdit([&](Sheetgrid &s) {
        result = m_data ? s.insertColumn(m_column, m_newcolname, *m_data) : s.insertColumn(m_column, m_newcolname);
        return result;
    });
    if (result.second && !result.second->isEmpty())
        m_colname = result.second->first();
    m_host.resetview();
    scroolback();
}

void InsertColumncommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

SplitColumncommand::SplitColumncommand(SheetCommandHost &host, qsizetype columnindex, const QString &exper)
    : SheetEditCommand(host, "SplitColumncommand", QT_TRANSLATE_NOOP("SplitColumncommand", "Insert columns")),
      m_columnindex(columnindex), m_expr(exper)
{
    recordSheet();
    recordBars(Bars::Both);
}

void SplitColumncommand::doRedo()
{
    reselect();
    Sheetgrid::EditResult result;
    m_flag = applyEdit([&](Sheetgrid &s) {
        result = s.splitcolumn(m_columnindex, m_expr);
        return result;
    });
    if (!record() || result.first)
        m_colindexs = result.second;
    m_host.resetview();
    scroolback();
}

void SplitColumncommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Statehopformcommand::Statehopformcommand(SheetCommandHost &host, const QString &colnumname, QList<double> cutlist)
    : SheetEditCommand(host, "Statehopformcommand", QT_TRANSLATE_NOOP("Statehopformcommand", "Statehopform")),
      m_column(colnumname), m_cutlist(std::move(cutlist))
{
    recordSheet();
    recordBars(Bars::Both);
}

void Statehopformcommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) {
        QList<double> cuts = m_cutlist;  // the operation extends and sorts the list it is given
        return s.statehopformgroupby(m_column, cuts);
    });
    m_host.resetview();
    scroolback();
}

void Statehopformcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

SMOLScommand::SMOLScommand(SheetCommandHost &host, const QStringList &colnumname)
    : SheetEditCommand(host, "SMOLScommand", QT_TRANSLATE_NOOP("SMOLScommand", "OLS fit")), m_column(colnumname)
{
    recordSheet();
    recordBars(Bars::Both);
}

void SMOLScommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) {
        Sheetgrid::FitResult fit = s.olsfit(m_column);
        m_summary = fit.summary;
        return fit;
    });
    // the log is not part of the history: every redo adds the summary once more
    if (m_flag)
        m_host.updatelog(m_summary);
    m_host.resetview();
    scroolback();
}

void SMOLScommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Reversible column changes -------------------------------------------------------------------

Sortbycolumncommand::Sortbycolumncommand(SheetCommandHost &host, const QStringList &by, bool order)
    : SheetEditCommand(host, "Sortbycolumncommand", QT_TRANSLATE_NOOP("Sortbycolumncommand", "Sort by column")),
      m_by(by), m_order(order)
{
    recordSheet();
    recordBars(Bars::Horizontal);
}

void Sortbycolumncommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) { return s.sort(m_by, QList<bool>(m_by.size(), m_order)); });
    m_host.resetview();
    scroolback();
}

void Sortbycolumncommand::doUndo()
{
    reselect();
    revertEdit();  // the rows go back to their order before the sort
    m_host.resetview();
    scroolback();
}

Movecolumncommand::Movecolumncommand(SheetCommandHost &host, const QList<qsizetype> &newindex,
                                     const QStringList &newcolndex)
    : SheetEditCommand(host, "Movecolumncommand", QT_TRANSLATE_NOOP("Movecolumncommand", "Move columns")),
      m_newindex(newindex), m_newcolndex(newcolndex)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Movecolumncommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) { return s.columndrag(m_newcolndex); });
    m_host.resetview();
    scroolback();
}

void Movecolumncommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Setaslabelcommand::Setaslabelcommand(SheetCommandHost &host, const QString &newlabel, const QStringList &columns)
    : SheetEditCommand(host, "Setaslabelcommand", QT_TRANSLATE_NOOP("Setaslabelcommand", "Update Label")),
      m_newlabel(newlabel), m_colname(columns)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Setaslabelcommand::doRedo()
{
    reselect();
    // all or nothing: a missing key leaves no label changed
    m_flag = applyEdit([&](Sheetgrid &s) { s.setxylabel(m_colname, m_newlabel); });
    m_host.resetview();
    scroolback();
}

void Setaslabelcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Types ---------------------------------------------------------------------------------------

Updatetypecommand::Updatetypecommand(SheetCommandHost &host, const QVariantList &event)
    : SheetEditCommand(host, "Updatetypecommand", QT_TRANSLATE_NOOP("Updatetypecommand", "Update Type"))
{
    if (event.size() != 3)
        throw ValueError(QStringLiteral("a type change is [position, old type, new type]"));
    m_columnindex = requireInteger(event[0], "position");
    m_oldtype = event[1].toString();
    m_newtype = event[2].toString();
    const QStringList keys = workbook().columns();
    if (m_columnindex < 0 || m_columnindex >= keys.size())
        throw IndexError(QStringLiteral("list index out of range"));
    m_columnname = keys[m_columnindex];
    recordSheet();
    recordBars(Bars::Both);
}

void Updatetypecommand::doRedo()
{
    reselect();
    // a failed conversion leaves the column and its header entries exactly as they were
    m_flag = applyEdit([&](Sheetgrid &s) { return s.updatetype(m_columnname, m_newtype); });
    m_host.resetview();
    scroolback();
}

void Updatetypecommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

Settypeascommand::Settypeascommand(SheetCommandHost &host, const QStringList &columnname,
                                   const QList<qsizetype> &columnindex, const QString &newtype)
    : SheetEditCommand(host, "Settypeascommand", QT_TRANSLATE_NOOP("Settypeascommand", "Update Type")),
      m_newtype(newtype), m_columnindex(columnindex), m_columnname(columnname)
{
    recordSheet();
    recordBars(Bars::Both);
}

void Settypeascommand::doRedo()
{
    reselect();
    m_flag = applyEdit([&](Sheetgrid &s) {
        // every column is tried, also after one failed; one failure puts the whole sheet back
        bool all = true;
        const qsizetype n = std::min(m_columnname.size(), m_columnindex.size());
        for (qsizetype i = 0; i < n; ++i)
            all = s.updatetype(m_columnname[i], m_newtype).first && all;
        return all;
    });
    m_host.resetview();
    scroolback();
}

void Settypeascommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Normalisation -------------------------------------------------------------------------------

StandNormcommand::StandNormcommand(SheetCommandHost &host, const QStringList &selectedcolumn, const QStringList &ref)
    : SheetEditCommand(host, "StandNormcommand", QT_TRANSLATE_NOOP("StandNormcommand", "Normalization")),
      m_selectedcolumn(selectedcolumn)
{
    if (ref.size() < 2)
        throw ValueError(QStringLiteral("a normalisation is [method, scope]"));
    m_ref = ref[1];
    m_method = ref[0];
    recordSheet();
    recordBars(Bars::Both);
}

namespace {

// The column's cells as numbers; TypeError for cells that are not numbers.
std::vector<double> numbersOf(const Column &column)
{
    switch (column.dtype()) {
    case DType::Float64: {
        const auto cells = column.doubles();
        return std::vector<double>(cells.begin(), cells.end());
    }
    case DType::Int64:
    case DType::Bool: {
        std::vector<double> out(static_cast<std::size_t>(column.size()));
        for (qsizetype r = 0; r < column.size(); ++r)
            out[std::size_t(r)] = column.number(r);
        return out;
    }
    default:
        throw TypeError(QStringLiteral("unsupported operand type(s) for -: '%1' and 'float'").arg(column.dtypeName()));
    }
}

struct Stats {
    double mean = std::numeric_limits<double>::quiet_NaN(), deviation = mean, lo = mean, hi = mean;
};

// skipNaN: pandas' column statistics (missing cells skipped, deviation over n - 1); otherwise
// numpy's over the block (one missing cell makes every statistic missing, deviation over n).
Stats statsOf(const std::vector<std::vector<double>> &block, bool skipNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double sum = 0;
    qsizetype n = 0;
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
    s.mean = sum / double(n);
    double squares = 0;
    for (const auto &col : block)
        for (double v : col)
            if (!std::isnan(v))
                squares += (v - s.mean) * (v - s.mean);
    const qsizetype divisor = skipNaN ? n - 1 : n;
    s.deviation = divisor > 0 ? std::sqrt(squares / double(divisor)) : nan;
    s.lo = lo;
    s.hi = hi;
    return s;
}

template <typename F> Column mapped(const std::vector<double> &in, F f)
{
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
    std::vector<std::vector<double>> block;
    for (const Column &c : columns)
        block.push_back(numbersOf(c));
    std::vector<Column> out;
    const bool zscore = method == u"Z-Score", minmax = method == u"Min-Max";
    if ((zscore || minmax) && (scope == u"all" || scope == u"col")) {
        const bool all = scope == u"all";
        const Stats whole = all ? statsOf(block, false) : Stats();
        for (const auto &col : block) {
            const Stats s = all ? whole : statsOf({col}, true);
            if (zscore)
                out.push_back(mapped(col, [&](double x) { return (x - s.mean) / s.deviation; }));
            else
                out.push_back(mapped(col, [&](double x) { return (x - s.lo) / (s.hi - s.lo); }));
        }
        return out;
    }
    if (method == u"Sigmoid") {
        for (const auto &col : block)
            out.push_back(mapped(col, [](double x) { return 1.0 / (1.0 + std::exp(-x)); }));
        return out;
    }
    throw ValueError(QStringLiteral("unknown normalisation %1 over %2").arg(method, scope));
}

void StandNormcommand::doRedo()
{
    reselect();
    // computed from the columns before the change; later redos put back the same values
    m_flag = applyEdit([&](Sheetgrid &s) {
        std::vector<Column> columns;
        for (const QString &key : m_selectedcolumn) {
            const qsizetype pos = s.data().columnPosition(QVariant(key));
            if (pos < 0)
                throw KeyError(key);
            columns.push_back(std::as_const(s).data().column(pos));
        }
        s.assignColumns(m_selectedcolumn, getvalue(columns, m_method, m_ref));
    });
    m_host.resetview();
    scroolback();
}

void StandNormcommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
    scroolback();
}

// --- Transposition -------------------------------------------------------------------------------

Transcopecommand::Transcopecommand(SheetCommandHost &host)
    : SheetEditCommand(host, "Transcopecommand", QT_TRANSLATE_NOOP("Transcopecommand", "transpose"))
{
    recordSheet();
}

void Transcopecommand::doRedo()
{
    reselect();
    if (!record()) {
        const qsizetype rows = viewSheet()->rowcount();
        if (rows > kMaxColumns) {
            m_message = QCoreApplication::translate("Transcopecommand",
                                                    "A sheet of %1 rows cannot be transposed: a sheet holds at "
                                                    "most %2 columns.")
                            .arg(rows)
                            .arg(kMaxColumns);
            qCWarning(lcSheetCommands).noquote() << m_message;
            m_flag = false;
            return;
        }
    }
    m_flag = applyEdit([](Sheetgrid &s) { return s.transcope(); });
    m_host.resetview();
}

void Transcopecommand::doUndo()
{
    reselect();
    revertEdit();
    m_host.resetview();
}

}  // namespace tvn
