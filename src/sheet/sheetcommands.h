#pragma once
// The undoable commands of the sheet window, one class per user action. Each takes the workbook
// with its stack (SheetSteps) first and the action's parameters; see sheet/sheetcommand.h for the
// protocol and for what a command keeps to take its change back.
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>
#include <QVariantList>

#include "base/dict.h"
#include "sheet/sheetcommand.h"

namespace tvn::sheet {

// --- The sheet list -------------------------------------------------------------------------------

// A new sheet of `rows` x `cols` missing floats under the next free name; redo brings it back
// under the same name.
class AddEmptysheetcommand : public AddedSheetCommand {
public:
    explicit AddEmptysheetcommand(SheetSteps &steps, int cols = 2, int rows = 50);

private:
    bool run(AddedSheet &added) override;
    void afterRun(bool redo, bool ok) override;
    int m_cols, m_rows;
};

// A copy of the sheet in view (cells shared until written) under the next free name; every redo
// gives the copy the workbook's next name, as a fresh copy would get.
class copysheet : public AddedSheetCommand {
public:
    explicit copysheet(SheetSteps &steps);

private:
    bool run(AddedSheet &added) override;
};

// A sheet given a new name, keeping its row (every step re-selects its sheet by row).
class RenamedSheet {
public:
    RenamedSheet(std::shared_ptr<TvnTbModel> workbook, QString oldname, QString newname)
        : m_workbook(std::move(workbook)), m_from(std::move(oldname)), m_to(std::move(newname))
    {
    }
    // False, nothing changed, when the workbook refuses the name.
    bool rename();
    void swap();
    qint64 heldBytes() const { return 0; }
    const QString &from() const { return m_from; }
    const QString &to() const { return m_to; }

private:
    std::shared_ptr<TvnTbModel> m_workbook;
    QString m_from, m_to;
};

class Updatesheetnamecommand : public SheetStepCommand<RenamedSheet> {
public:
    Updatesheetnamecommand(SheetSteps &steps, const QString &oldname, const QString &newname);

private:
    bool run(RenamedSheet &renamed) override;
    void afterRun(bool redo, bool ok) override;
};

// Deletes a sheet; the command keeps the sheet itself and undo puts it back at its row.
class Deletesheetcommand : public SheetStepCommand<WorkbookRecord> {
public:
    Deletesheetcommand(SheetSteps &steps, qsizetype sheetindex, const QString &sheetname);

private:
    bool run(WorkbookRecord &record) override;
    void afterRun(bool redo, bool ok) override;
};

// --- One cell -------------------------------------------------------------------------------------

// One cell written: a data cell (CellRecord) or a header cell (a SheetRecord of the header).
class CellEdit {
public:
    explicit CellEdit(std::shared_ptr<Sheetgrid> sheet) : m_sheet(std::move(sheet)) {}
    bool writeData(qsizetype row, qsizetype column, const QVariant &value);
    bool writeHeader(qsizetype row, qsizetype column, const QVariant &value);
    void swap();
    qint64 heldBytes() const;
    const std::shared_ptr<Sheetgrid> &sheet() const { return m_sheet; }

private:
    std::shared_ptr<Sheetgrid> m_sheet;
    std::optional<CellRecord> m_cell;
    std::optional<SheetRecord> m_header;
};

// valueinfo = [old value, new value, (row, column), editflag]: editflag "info" addresses the header
// table (row 0 name, 2 unit), anything else the data at the sheet row (page * 500 + grid row).
// Undo gives the cell back exactly, also when the write changed the column's dtype.
class Edittablevaluecommand : public SheetStepCommand<CellEdit> {
public:
    Edittablevaluecommand(SheetSteps &steps, const QVariantList &valueinfo);
    int currentgroup() const { return m_currentgroup; }

private:
    bool run(CellEdit &edit) override;
    void beforeRun(bool redo) override;
    void afterRun(bool redo, bool ok) override;
    QVariant m_newvalue;
    qsizetype m_row = 0, m_column = 0;
    QString m_editflag;
    int m_currentgroup = 0;
};

// --- Rows and values ------------------------------------------------------------------------------

// The sheet rows `existrows` (sheet row numbers) removed; the command keeps those rows only.
class DeleteRowscommand : public SheetEditCommand {
public:
    DeleteRowscommand(SheetSteps &steps, const QList<qsizetype> &existrows);

private:
    bool run(SheetRecord &record) override;
    QList<qsizetype> m_existrows;
};

class Deletenanrowscommand : public SheetEditCommand {
public:
    explicit Deletenanrowscommand(SheetSteps &steps);

private:
    bool run(SheetRecord &record) override;
};

// Find and replace with the dialog's parameters (Sheetgrid::seekswapform).
class Seekswapformcommand : public SheetEditCommand {
public:
    Seekswapformcommand(SheetSteps &steps, const Dict &parm);

private:
    bool run(SheetRecord &record) override;
    Dict m_parm;
};

// An assignment such as "C=A+B" evaluated into the sheet in view; refreshes only on success.
class Dataevalcommand : public SheetEditCommand {
public:
    Dataevalcommand(SheetSteps &steps, const QString &exper);
    const QString &dataindex() const { return m_sheetname; }

private:
    bool run(SheetRecord &record) override;
    void afterRun(bool redo, bool ok) override;
    QString m_exper;
};

// --- Column snapshots -----------------------------------------------------------------------------

class DeleteColumnscommand : public SheetEditCommand {
public:
    DeleteColumnscommand(SheetSteps &steps, const QList<qsizetype> &columns);

private:
    bool run(SheetRecord &record) override;
    QList<qsizetype> m_columns;
};

// The fill values the window asked of the fill dialog, one column per key of `selectedcolumn`
// (none: the dialog was cancelled, and the command does not take place).
class Autofillcommand : public SheetEditCommand {
public:
    Autofillcommand(SheetSteps &steps, const QStringList &selectedcolumn, std::optional<std::vector<Column>> tempdata);
    // The fill dialog's row-major block as columns.
    static std::vector<Column> columnsOf(const Array2D &block);

private:
    bool run(SheetRecord &record) override;
    void afterRun(bool redo, bool ok) override;
    QStringList m_selectedcolumn;
    std::optional<std::vector<Column>> m_tempdata;
};

// New long names for every column from parms {index: "number"|"letter", prefix, suffix}.
class Retitleformcommand : public SheetEditCommand {
public:
    Retitleformcommand(SheetSteps &steps, const Dict &parms);

private:
    bool run(SheetRecord &record) override;
    Dict m_parms;
};

// --- Paste ----------------------------------------------------------------------------------------

// What a paste replaced: the old cells of the block when the paste stays inside the sheet and
// converts nothing, else what a SheetRecord keeps (the replaced columns, the old frame when it grew).
class PasteRecord {
public:
    explicit PasteRecord(std::shared_ptr<Sheetgrid> sheet) : m_sheet(sheet), m_whole(sheet), m_block(sheet) {}
    bool paste(const Frame &newdf, bool combine);
    void swap();
    qint64 heldBytes() const { return m_isBlock ? m_block.heldBytes() : m_whole.heldBytes(); }
    const std::shared_ptr<Sheetgrid> &sheet() const { return m_sheet; }

private:
    std::shared_ptr<Sheetgrid> m_sheet;
    SheetRecord m_whole;
    BlockRecord m_block;
    bool m_isBlock = false;
};

// A block keyed by column keys and sheet row numbers pasted into the sheet in view; combine grows
// the sheet. Any error of the paste is caught: nothing stays changed and flag is false.
class Pastecommand : public SheetStepCommand<PasteRecord> {
public:
    Pastecommand(SheetSteps &steps, Frame newdf, bool combine = false);

private:
    bool run(PasteRecord &record) override;
    void beforeRun(bool redo) override;
    void afterRun(bool redo, bool ok) override;
    Frame m_newdf;
    bool m_combine;
};

// --- Columns added --------------------------------------------------------------------------------

class InsertColumncommand : public SheetEditCommand {
public:
    InsertColumncommand(SheetSteps &steps, qsizetype column, std::optional<QString> newcolname = std::nullopt,
                        std::optional<Column> data = std::nullopt);
    // Position of the new column after the last redo.
    qsizetype colname() const { return m_colname; }

private:
    bool run(SheetRecord &record) override;
    qsizetype m_column;
    std::optional<QString> m_newcolname;
    std::optional<Column> m_data;
    qsizetype m_colname = -1;
};

class SplitColumncommand : public SheetEditCommand {
public:
    SplitColumncommand(SheetSteps &steps, qsizetype columnindex, const QString &exper);
    const std::optional<Sheetgrid::Positions> &colindexs() const { return m_colindexs; }

private:
    bool run(SheetRecord &record) override;
    qsizetype m_columnindex;
    QString m_expr;
    std::optional<Sheetgrid::Positions> m_colindexs;
};

// Markov-chain grouping of column `colnumname` by the cut values as the user typed them.
class Statehopformcommand : public SheetEditCommand {
public:
    Statehopformcommand(SheetSteps &steps, const QString &colnumname, QList<double> cutlist);
    const QList<double> &cutlist() const { return m_cutlist; }

private:
    bool run(SheetRecord &record) override;
    QString m_column;
    QList<double> m_cutlist;
};

// Least-squares fit of Y on X ([x key, y key]); every redo appends the summary to the log.
class SMOLScommand : public SheetEditCommand {
public:
    SMOLScommand(SheetSteps &steps, const QStringList &colnumname);

private:
    bool run(SheetRecord &record) override;
    void afterRun(bool redo, bool ok) override;
    QStringList m_column;
    QString m_summary;
};

// --- Reversible column changes --------------------------------------------------------------------

// Sorts the rows by `by` in one direction; undo gives back the row order from before the sort
// (the command keeps the sort's row order), where a reverse sort would lose the user's own row
// order for good. Only the horizontal bar is put back.
class Sortbycolumncommand : public SheetEditCommand {
public:
    Sortbycolumncommand(SheetSteps &steps, const QStringList &by, bool order);

private:
    bool run(SheetRecord &record) override;
    QStringList m_by;
    bool m_order;
};

// newindex: entry k is the position before the move of the column going to k; newcolndex the
// same as keys.
class Movecolumncommand : public SheetEditCommand {
public:
    Movecolumncommand(SheetSteps &steps, const QList<qsizetype> &newindex, const QStringList &newcolndex);

private:
    bool run(SheetRecord &record) override;
    QList<qsizetype> m_newindex;
    QStringList m_newcolndex;
};

class Setaslabelcommand : public SheetEditCommand {
public:
    Setaslabelcommand(SheetSteps &steps, const QString &newlabel, const QStringList &columns);

private:
    bool run(SheetRecord &record) override;
    QString m_newlabel;
    QStringList m_colname;
};

// --- Types ----------------------------------------------------------------------------------------

// event = [position, old type name, new type name] from the header grid (exactly three items).
class Updatetypecommand : public SheetEditCommand {
public:
    Updatetypecommand(SheetSteps &steps, const QVariantList &event);

private:
    bool run(SheetRecord &record) override;
    qsizetype m_columnindex = 0;
    QString m_oldtype, m_newtype, m_columnname;
};

// Every listed column converted to newtype; when one fails, the whole sheet stays as it was.
class Settypeascommand : public SheetEditCommand {
public:
    Settypeascommand(SheetSteps &steps, const QStringList &columnname, const QList<qsizetype> &columnindex,
                     const QString &newtype);

private:
    bool run(SheetRecord &record) override;
    QString m_newtype;
    QList<qsizetype> m_columnindex;
    QStringList m_columnname;
};

// ref = [method, scope]: "Z-Score", "Min-Max" or "Sigmoid"; "all" (one block, missing values not
// skipped, population deviation) or "col" (per column, missing values skipped, sample deviation).
class StandNormcommand : public SheetEditCommand {
public:
    StandNormcommand(SheetSteps &steps, const QStringList &selectedcolumn, const QStringList &ref);
    // The normalised columns of `columns` (float64). ValueError for a method and scope outside
    // the table, TypeError for a column that is not numeric.
    static std::vector<Column> getvalue(const std::vector<Column> &columns, const QString &method,
                                        const QString &scope);

private:
    bool run(SheetRecord &record) override;
    QStringList m_selectedcolumn;
    QString m_ref, m_method;
};

// --- Reshapes and queries -------------------------------------------------------------------------

class Exprformcommand : public AddedSheetCommand {
public:
    Exprformcommand(SheetSteps &steps, const QString &exper);
    const std::optional<QString> &newsheet() const { return newsheetname(); }

private:
    bool run(AddedSheet &added) override;
    void afterRun(bool redo, bool ok) override;
    QString m_exper;
};

// pivotinfo: {values, index, columns (lists of column names), aggfunc}, all four required.
class Pivotcommand : public AddedSheetCommand {
public:
    explicit Pivotcommand(SheetSteps &steps, std::optional<Dict> pivotinfo = std::nullopt);

private:
    bool run(AddedSheet &added) override;
    void afterRun(bool redo, bool ok) override;
    std::optional<Dict> m_pivotinfo;
};

class ValueCountcommand : public AddedSheetCommand {
public:
    ValueCountcommand(SheetSteps &steps, qsizetype columnindex);

private:
    bool run(AddedSheet &added) override;
    void afterRun(bool redo, bool ok) override;
    qsizetype m_columnindex;
};

// unpivotinfo: id_vars, value_vars, var_name, value_name, col_level, ignore_index (all optional).
class UnPivotcommand : public AddedSheetCommand {
public:
    explicit UnPivotcommand(SheetSteps &steps, std::optional<Dict> unpivotinfo = std::nullopt);

private:
    bool run(AddedSheet &added) override;
    void afterRun(bool redo, bool ok) override;
    std::optional<Dict> m_unpivotinfo;
};

class TimeSumcommand : public AddedSheetCommand {
public:
    TimeSumcommand(SheetSteps &steps, double value);

private:
    bool run(AddedSheet &added) override;
    double m_value;
};

// Transposes the sheet in view; a sheet of more than kMaxColumns rows is refused.
class Transcopecommand : public SheetEditCommand {
public:
    static constexpr qsizetype kMaxColumns = 16384;
    explicit Transcopecommand(SheetSteps &steps);

private:
    bool run(SheetRecord &record) override;
    void afterRun(bool redo, bool ok) override;
};

// --- Sheets handed in or combined -----------------------------------------------------------------

class AddDataSheet : public AddedSheetCommand {
public:
    AddDataSheet(SheetSteps &steps, SheetData data, HeaderData htinfo = {});

private:
    bool run(AddedSheet &added) override;
    SheetData m_data;
    HeaderData m_htinfo;
};

// A finished sheet handed in with a proposed name; the command adds its own copy (cells shared
// until written), so the giver's sheet never becomes the workbook's.
class Addsheetwithallinfocommand : public AddedSheetCommand {
public:
    Addsheetwithallinfocommand(SheetSteps &steps, std::optional<QString> newsheetname, const Sheetgrid &newItem);

protected:
    Addsheetwithallinfocommand(SheetSteps &steps, const char *context, const char *text,
                               std::optional<QString> newsheetname, const Sheetgrid &newItem);

private:
    bool run(AddedSheet &added) override;
    std::optional<QString> m_proposal;
    std::shared_ptr<Sheetgrid> m_newItem;
};

class Addnewsheetfromclustercommand : public Addsheetwithallinfocommand {
public:
    Addnewsheetfromclustercommand(SheetSteps &steps, std::optional<QString> newsheetname, const Sheetgrid &newItem);
};

// Kept for curve-fit results; the sheet window adds them with Addsheetwithallinfocommand.
class Addcurvefitsheetcommand : public Addsheetwithallinfocommand {
public:
    Addcurvefitsheetcommand(SheetSteps &steps, std::optional<QString> newsheetname, const Sheetgrid &newItem);
};

// A covariance or correlation sheet; the window sets the text "Covariance" or "Correlation".
class Covcommand : public Addsheetwithallinfocommand {
public:
    Covcommand(SheetSteps &steps, const Sheetgrid &newItem, std::optional<QString> newsheetname);
};

// Errors of the concatenation or merge are caught: flag false, nothing added.
class Concatcommand : public AddedSheetCommand {
public:
    Concatcommand(SheetSteps &steps, const Dict &parm);

private:
    bool run(AddedSheet &added) override;
    Dict m_contactparm;
};

class Mergecommand : public AddedSheetCommand {
public:
    Mergecommand(SheetSteps &steps, const Dict &parm);

private:
    bool run(AddedSheet &added) override;
    Dict m_mergeparm;
};

}  // namespace tvn::sheet
