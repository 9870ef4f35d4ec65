#pragma once
// The undoable commands of the sheet window, one class per user action. Each takes the window
// (through SheetCommandHost) first and the action's parameters; see sheet/sheetcommand.h for the
// protocol and for what a command keeps to take its change back.
#include <optional>
#include <vector>

#include <QList>
#include <QStringList>
#include <QVariantList>

#include "base/dict.h"
#include "sheet/sheetcommand.h"

namespace tvn {

// --- The sheet list -------------------------------------------------------------------------------

// A new sheet of `rows` x `cols` missing floats under the next free name; redo brings it back
// under the same name.
class AddEmptysheetcommand : public AddedSheetCommand {
public:
    explicit AddEmptysheetcommand(SheetCommandHost &host, int cols = 2, int rows = 50);

private:
    void doRedo() override;
    void doUndo() override;
    int m_cols, m_rows;
};

// A copy of the sheet in view (cells shared until written) under the next free name; every redo
// gives the copy the workbook's next name, as a fresh copy would get.
class copysheet : public AddedSheetCommand {
public:
    explicit copysheet(SheetCommandHost &host);

private:
    void doRedo() override;
    void doUndo() override;
};

class Updatesheetnamecommand : public SheetCommand {
public:
    Updatesheetnamecommand(SheetCommandHost &host, const QString &oldname, const QString &newname);

private:
    void doRedo() override;
    void doUndo() override;
    QString m_oldname, m_newname;
};

// Deletes a sheet; the command keeps the sheet itself and undo puts it back at its row.
class Deletesheetcommand : public SheetCommand {
public:
    Deletesheetcommand(SheetCommandHost &host, qsizetype sheetindex, const QString &sheetname);
    qint64 heldBytes() const override;

private:
    void doRedo() override;
    void doUndo() override;
    std::shared_ptr<Sheetgrid> m_prevalve;
};

// --- One cell -------------------------------------------------------------------------------------

// valueinfo = [old value, new value, (row, column), editflag]: editflag "info" addresses the header
// table (row 0 name, 2 unit), anything else the data at the sheet row (page * 500 + grid row).
// Undo gives the cell back exactly, also when the write changed the column's dtype.
class Edittablevaluecommand : public SheetCommand {
public:
    Edittablevaluecommand(SheetCommandHost &host, const QVariantList &valueinfo);
    qint64 heldBytes() const override;
    int currentgroup() const { return m_currentgroup; }

private:
    void doRedo() override;
    void doUndo() override;
    void finish();
    QVariant m_newvalue;
    qsizetype m_row = 0, m_column = 0;
    QString m_editflag;
    int m_currentgroup = 0;
    std::optional<CellRecord> m_cell;           // data cells
    std::optional<SheetRecord> m_headerRecord;  // header cells
    std::shared_ptr<Sheetgrid> m_sheet;
};

// --- Rows and values ------------------------------------------------------------------------------

// The sheet rows `existrows` (sheet row numbers) removed; the command keeps those rows only.
class DeleteRowscommand : public SheetEditCommand {
public:
    DeleteRowscommand(SheetCommandHost &host, const QList<qsizetype> &existrows);

private:
    void doRedo() override;
    void doUndo() override;
    QList<qsizetype> m_existrows;
};

class Deletenanrowscommand : public SheetEditCommand {
public:
    explicit Deletenanrowscommand(SheetCommandHost &host);

private:
    void doRedo() override;
    void doUndo() override;
};

// Find and replace with the dialog's parameters (Sheetgrid::seekswapform).
class Seekswapformcommand : public SheetEditCommand {
public:
    Seekswapformcommand(SheetCommandHost &host, const Dict &parm);

private:
    void doRedo() override;
    void doUndo() override;
    Dict m_parm;
};

// An assignment such as "C=A+B" evaluated into the sheet in view; refreshes only on success.
class Dataevalcommand : public SheetEditCommand {
public:
    Dataevalcommand(SheetCommandHost &host, const QString &exper);
    const QString &dataindex() const { return m_sheetname; }

private:
    void doRedo() override;
    void doUndo() override;
    QString m_exper;
};

// --- Column snapshots -----------------------------------------------------------------------------

class DeleteColumnscommand : public SheetEditCommand {
public:
    DeleteColumnscommand(SheetCommandHost &host, const QList<qsizetype> &columns);

private:
    void doRedo() override;
    void doUndo() override;
    QList<qsizetype> m_columns;
};

// The fill values the window asked of the fill dialog, one column per key of `selectedcolumn`
// (none: the dialog was cancelled, and the command does not take place).
class Autofillcommand : public SheetEditCommand {
public:
    Autofillcommand(SheetCommandHost &host, const QStringList &selectedcolumn,
                    std::optional<std::vector<Column>> tempdata);
    // The fill dialog's row-major block as columns.
    static std::vector<Column> columnsOf(const Array2D &block);

private:
    void doRedo() override;
    void doUndo() override;
    QStringList m_selectedcolumn;
    std::optional<std::vector<Column>> m_tempdata;
};

// New long names for every column from parms {index: "number"|"letter", prefix, suffix}.
class Retitleformcommand : public SheetEditCommand {
public:
    Retitleformcommand(SheetCommandHost &host, const Dict &parms);

private:
    void doRedo() override;
    void doUndo() override;
    Dict m_parms;
};

// --- Paste ----------------------------------------------------------------------------------------

// A block keyed by column keys and sheet row numbers pasted into the sheet in view; combine grows
// the sheet. Any error of the paste is caught: nothing stays changed and flag is false.
class Pastecommand : public SheetEditCommand {
public:
    Pastecommand(SheetCommandHost &host, Frame newdf, bool combine = false);

private:
    void doRedo() override;
    void doUndo() override;
    Frame m_newdf;
    bool m_combine;
};

// --- Columns added --------------------------------------------------------------------------------

class InsertColumncommand : public SheetEditCommand {
public:
    InsertColumncommand(SheetCommandHost &host, qsizetype column, std::optional<QString> newcolname = std::nullopt,
                        std::optional<Column> data = std::nullopt);
    // Position of the new column after the last redo.
    qsizetype colname() const { return m_colname; }

private:
    void doRedo() override;
    void doUndo() override;
    qsizetype m_column;
    std::optional<QString> m_newcolname;
    std::optional<Column> m_data;
    qsizetype m_colname = -1;
};

class SplitColumncommand : public SheetEditCommand {
public:
    SplitColumncommand(SheetCommandHost &host, qsizetype columnindex, const QString &exper);
    const std::optional<Sheetgrid::Positions> &colindexs() const { return m_colindexs; }

private:
    void doRedo() override;
    void doUndo() override;
    qsizetype m_columnindex;
    QString m_expr;
    std::optional<Sheetgrid::Positions> m_colindexs;
};

// Markov-chain grouping of column `colnumname` by the cut values as the user typed them.
class Statehopformcommand : public SheetEditCommand {
public:
    Statehopformcommand(SheetCommandHost &host, const QString &colnumname, QList<double> cutlist);
    const QList<double> &cutlist() const { return m_cutlist; }

private:
    void doRedo() override;
    void doUndo() override;
    QString m_column;
    QList<double> m_cutlist;
};

// Least-squares fit of Y on X ([x key, y key]); every redo appends the summary to the log.
class SMOLScommand : public SheetEditCommand {
public:
    SMOLScommand(SheetCommandHost &host, const QStringList &colnumname);

private:
    void doRedo() override;
    void doUndo() override;
    QStringList m_column;
    QString m_summary;
};

// --- Reversible column changes --------------------------------------------------------------------

// Sorts the rows by `by` in one direction; undo gives back the row order from before the sort
// (the command keeps the sort's row order). Only the horizontal bar is put back.
class Sortbycolumncommand : public SheetEditCommand {
public:
    Sortbycolumncommand(SheetCommandHost &host, const QStringList &by, bool order);

private:
    void doRedo() override;
    void doUndo() override;
    QStringList m_by;
    bool m_order;
};

// newindex: entry k is the position before the move of the column going to k; newcolndex the
// same as keys.
class Movecolumncommand : public SheetEditCommand {
public:
    Movecolumncommand(SheetCommandHost &host, const QList<qsizetype> &newindex, const QStringList &newcolndex);

private:
    void doRedo() override;
    void doUndo() override;
    QList<qsizetype> m_newindex;
    QStringList m_newcolndex;
};

class Setaslabelcommand : public SheetEditCommand {
public:
    Setaslabelcommand(SheetCommandHost &host, const QString &newlabel, const QStringList &columns);

private:
    void doRedo() override;
    void doUndo() override;
    QString m_newlabel;
    QStringList m_colname;
};

// --- Types ----------------------------------------------------------------------------------------

// event = [position, old type name, new type name] from the header grid (exactly three items).
class Updatetypecommand : public SheetEditCommand {
public:
    Updatetypecommand(SheetCommandHost &host, const QVariantList &event);

private:
    void doRedo() override;
    void doUndo() override;
    qsizetype m_columnindex = 0;
    QString m_oldtype, m_newtype, m_columnname;
};

// Every listed column converted to newtype; when one fails, the whole sheet stays as it was.
class Settypeascommand : public SheetEditCommand {
public:
    Settypeascommand(SheetCommandHost &host, const QStringList &columnname, const QList<qsizetype> &columnindex,
                     const QString &newtype);

private:
    void doRedo() override;
    void doUndo() override;
    QString m_newtype;
    QList<qsizetype> m_columnindex;
    QStringList m_columnname;
};

// ref = [method, scope]: "Z-Score", "Min-Max" or "Sigmoid"; "all" (one block, missing values not
// skipped, population deviation) or "col" (per column, missing values skipped, sample deviation).
class StandNormcommand : public SheetEditCommand {
public:
    StandNormcommand(SheetCommandHost &host, const QStringList &selectedcolumn, const QStringList &ref);
    // The normalised columns of `columns` (float64). ValueError for a method and scope outside
    // the table, TypeError for a column that is not numeric.
    static std::vector<Column> getvalue(const std::vector<Column> &columns, const QString &method,
                                        const QString &scope);

private:
    void doRedo() override;
    void doUndo() override;
    QStringList m_selectedcolumn;
    QString m_ref, m_method;
};

// --- Reshapes and queries -------------------------------------------------------------------------

class Exprformcommand : public AddedSheetCommand {
public:
    Exprformcommand(SheetCommandHost &host, const QString &exper);
    const std::optional<QString> &newsheet() const { return m_newsheetname; }

private:
    void doRedo() override;
    void doUndo() override;
    QString m_exper;
};

// pivotinfo: {values, index, columns (lists of column names), aggfunc}, all four required.
class Pivotcommand : public AddedSheetCommand {
public:
    explicit Pivotcommand(SheetCommandHost &host, std::optional<Dict> pivotinfo = std::nullopt);

private:
    void doRedo() override;
    void doUndo() override;
    std::optional<Dict> m_pivotinfo;
};

class ValueCountcommand : public AddedSheetCommand {
public:
    ValueCountcommand(SheetCommandHost &host, qsizetype columnindex);

private:
    void doRedo() override;
    void doUndo() override;
    qsizetype m_columnindex;
};

// unpivotinfo: id_vars, value_vars, var_name, value_name, col_level, ignore_index (all optional).
class UnPivotcommand : public AddedSheetCommand {
public:
    explicit UnPivotcommand(SheetCommandHost &host, std::optional<Dict> unpivotinfo = std::nullopt);

private:
    void doRedo() override;
    void doUndo() override;
    std::optional<Dict> m_unpivotinfo;
};

class TimeSumcommand : public AddedSheetCommand {
public:
    TimeSumcommand(SheetCommandHost &host, double value);

private:
    void doRedo() override;
    void doUndo() override;
    double m_value;
};

// Transposes the sheet in view; a sheet of more than kMaxColumns rows is refused.
class Transcopecommand : public SheetEditCommand {
public:
    static constexpr qsizetype kMaxColumns = 16384;
    explicit Transcopecommand(SheetCommandHost &host);

private:
    void doRedo() override;
    void doUndo() override;
};

// --- Sheets handed in or combined -----------------------------------------------------------------

class AddDataSheet : public AddedSheetCommand {
public:
    AddDataSheet(SheetCommandHost &host, SheetData data, HeaderData htinfo = {});

private:
    void doRedo() override;
    void doUndo() override;
    SheetData m_data;
    HeaderData m_htinfo;
};

// A finished sheet handed in with a proposed name; the command adds its own copy (cells shared
// until written), so the giver's sheet never becomes the workbook's.
class Addsheetwithallinfocommand : public AddedSheetCommand {
public:
    Addsheetwithallinfocommand(SheetCommandHost &host, std::optional<QString> newsheetname, const Sheetgrid &newItem);

protected:
    Addsheetwithallinfocommand(SheetCommandHost &host, const char *context, const char *text,
                               std::optional<QString> newsheetname, const Sheetgrid &newItem);

private:
    void doRedo() override;
    void doUndo() override;
    std::shared_ptr<Sheetgrid> m_newItem;
};

class Addnewsheetfromclustercommand : public Addsheetwithallinfocommand {
public:
    Addnewsheetfromclustercommand(SheetCommandHost &host, std::optional<QString> newsheetname,
                                  const Sheetgrid &newItem);
};

// Kept for curve-fit results; the sheet window adds them with Addsheetwithallinfocommand.
class Addcurvefitsheetcommand : public Addsheetwithallinfocommand {
public:
    Addcurvefitsheetcommand(SheetCommandHost &host, std::optional<QString> newsheetname, const Sheetgrid &newItem);
};

// A covariance or correlation sheet; the window sets the text "Covariance" or "Correlation".
class Covcommand : public Addsheetwithallinfocommand {
public:
    Covcommand(SheetCommandHost &host, const Sheetgrid &newItem, std::optional<QString> newsheetname);
};

// Errors of the concatenation or merge are caught: flag false, nothing added.
class Concatcommand : public AddedSheetCommand {
public:
    Concatcommand(SheetCommandHost &host, const Dict &parm);

private:
    void doRedo() override;
    void doUndo() override;
    Dict m_contactparm;
};

class Mergecommand : public AddedSheetCommand {
public:
    Mergecommand(SheetCommandHost &host, const Dict &parm);

private:
    void doRedo() override;
    void doUndo() override;
    Dict m_mergeparm;
};

}  // namespace tvn
