#pragma once
// The data sheet of a workbook: a data frame keyed by spreadsheet letters (A, B, ..., AA) with a
// header table (rows Name, Label, Unit, dtype; one column per data column under the same key), an
// information dictionary, optional fit data and a name. Also the column record TvnSeriers and the
// key and name sequences iter_all_strings and geneItem.
//
// Sharing: a sheet holds its frame, its header table and its information dictionary through
// shared pointers, because several objects look at the same one (a column record writes its
// header entries into the sheet's header table; a sheet taken by a list of keys shares the
// information dictionary). Copying a Sheetgrid, however, is a deep copy (cheap: frames are
// copy-on-write); share a sheet itself through std::shared_ptr<Sheetgrid>.
//
// Changes: every operation below that changes a sheet tells the sheet's observers (changes())
// once when it succeeded and not at all when it failed; see core/sheetchange.h. The mutable
// accessors data(), htinfo(), attrinfo() and the fitdata member are for building a sheet that
// nobody observes yet; a change of an observed sheet goes through an operation or modify().
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <variant>

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "base/dict.h"
#include "core/fitarray.h"
#include "core/sheetchange.h"
#include "frame/frame.h"

struct lxw_workbook;

Q_DECLARE_LOGGING_CATEGORY(lcSheetgrid)

namespace tvn {

// ---------------------------------------------------------------------------------------------
// Key and name sequences

// The first `num` spreadsheet column keys A..Z, AA..ZZ, AAA..., produced lazily one at a time
// (bijective base 26). Iterate it once with a range-for, call next(), or collect with toList().
class iter_all_strings {
public:
    explicit iter_all_strings(qint64 num);
    // The next key; std::nullopt after the last one.
    std::optional<QString> next();
    QStringList toList();  // the remaining keys

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = QString;
        using difference_type = std::ptrdiff_t;
        using pointer = const QString *;
        using reference = const QString &;
        iterator() = default;
        explicit iterator(iter_all_strings *seq) : m_seq(seq) { ++*this; }
        const QString &operator*() const { return m_value; }
        iterator &operator++()
        {
            auto v = m_seq->next();
            if (v)
                m_value = *v;
            else
                m_seq = nullptr;
            return *this;
        }
        bool operator==(const iterator &o) const { return m_seq == o.m_seq; }
        bool operator!=(const iterator &o) const { return m_seq != o.m_seq; }

    private:
        iter_all_strings *m_seq = nullptr;
        QString m_value;
    };
    iterator begin() { return iterator(this); }
    iterator end() { return iterator(); }

    // The key at a zero-based position (0 -> A, 26 -> AA, 702 -> AAA).
    static QString keyAt(qint64 position);

private:
    qint64 m_num;
    qint64 m_count = 0;
    std::vector<int> m_digits;  // current combination, 0..25 per letter
};

// The endless numbered names item1, item2, ... ("Folder1", "Folder2", ... by default).
class geneItem {
public:
    explicit geneItem(const QString &item = QStringLiteral("Folder")) : m_item(item) {}
    QString next() { return QStringLiteral("%1%2").arg(m_item).arg(m_counter++); }

private:
    QString m_item;
    qint64 m_counter = 1;
};

// ---------------------------------------------------------------------------------------------
// Inputs of the sheet constructor

// What a sheet is built from: the forms pandas' DataFrame(data) takes. Only a frame carries its
// own column labels (they become the header names); every other form gets names col0, col1, ...
class SheetData {
public:
    SheetData() = default;  // nothing: a sheet without data
    SheetData(Frame frame);
    // The caller's own frame: multi-level labels are flattened in that frame itself.
    SheetData(std::shared_ptr<Frame> frame);
    static SheetData fromRows(const QList<QVariantList> &rows);
    static SheetData fromDict(const Dict &columns);
    static SheetData fromArray(qsizetype rows, qsizetype cols, std::span<const double> rowMajor);
    static SheetData fromArray(const Array2D &array);
    static SheetData fromColumn(const Column &column);  // a 1-D array: one column
    static SheetData fromSeries(const Series &series);  // one column, its row labels kept

    bool isNone() const { return !m_frame; }
    bool isFrame() const { return m_isFrame; }
    const std::shared_ptr<Frame> &frame() const { return m_frame; }

private:
    std::shared_ptr<Frame> m_frame;
    bool m_isFrame = false;
};

// Header information given to the constructor or buildht: a table of four rows (as a frame, its
// row and column labels are replaced), a list of four row lists, or a dictionary of columns of
// four values each.
class HeaderData {
public:
    HeaderData() = default;  // nothing
    HeaderData(Frame table);
    HeaderData(std::shared_ptr<Frame> table);
    HeaderData(const QList<QVariantList> &rows);
    HeaderData(const Dict &columns);
    bool isNone() const { return m_kind == Kind::None; }
    // The table as the frame constructor builds it with dtype object; throws on an unusable form.
    Frame toFrame() const;

private:
    enum class Kind { None, Frame, Rows, Dict } m_kind = Kind::None;
    std::shared_ptr<Frame> m_table;
    QList<QVariantList> m_rows;
    Dict m_dict;
};

class Sheetgrid;

// ---------------------------------------------------------------------------------------------
// TvnSeriers: one column with its header entries (long name, chart role, unit, type text).

class TvnSeriers {
public:
    TvnSeriers();  // empty values, empty header
    // Values with header entries given as a plain list (may be empty).
    TvnSeriers(Series data, const QVariantList &htinfo = {});
    TvnSeriers(const QVariantList &values, const QVariantList &htinfo = {});
    TvnSeriers(const Column &values, const QVariantList &htinfo = {});
    // A record that refers to a sheet's own header column `key` in `headerTable`: writing a
    // header entry writes into that table.
    TvnSeriers(Series data, std::shared_ptr<Frame> headerTable, const QVariant &key);

    qsizetype shape() const { return m_data.size(); }
    Column values() const { return m_data.values; }
    QVariantList htinfo() const;  // the header entries as a list
    QString label() const;        // "longname/unit", or longname when the unit is empty
    QString dtype() const { return m_data.values.dtypeName(); }

    const Series &data() const { return m_data; }
    Series &data() { return m_data; }
    // Replaces the values; the record's name (column key) stays. A Series keeps its row labels,
    // a list or column gets rows 0, 1, 2, ...
    void setData(const Series &data);
    void setData(const QVariantList &values);
    void setData(const Column &values);

    // Header entries by position (0 name, 1 role, 2 unit); IndexError when the header is short.
    QVariant longname() const { return entry(0); }
    QVariant xylabel() const { return entry(1); }
    QVariant unit() const { return entry(2); }
    // Writes str(value) at that position (into the sheet's header table for a live record).
    void setLongname(const QVariant &value) { setEntry(0, value); }
    void setXylabel(const QVariant &value) { setEntry(1, value); }
    void setUnit(const QVariant &value) { setEntry(2, value); }

    // Removes missing values from the record's own values (labels follow); the header stays.
    void dropna();
    // Largest / smallest over all values; NaN as soon as one value is NaN. ValueError when empty,
    // TypeError when texts and numbers mix.
    QVariant max() const;
    QVariant min() const;
    QString toString() const { return m_data.toString(); }  // the values' printing only

    // True while the header entries live in a sheet's header table.
    bool refersToSheet() const { return bool(m_htTable); }
    // A copy that refers to nothing (values and header entries copied).
    TvnSeriers deepcopy() const;

private:
    friend class Sheetgrid;
    QVariant entry(int pos) const;
    void setEntry(int pos, const QVariant &value);

    Series m_data;
    std::shared_ptr<Frame> m_htTable;                   // live header table, or null
    std::weak_ptr<ChangeNotifier::Hub> m_sheetChanges;  // the sheet's observers, for a live record
    QVariant m_htKey;
    Series m_ht;  // own header entries when not live
};

// ---------------------------------------------------------------------------------------------
// Sheetgrid

// What the subscript operation gives: nothing, a column record or a new sheet.
class SheetItem;

class Sheetgrid {
public:
    static const QStringList &headerRows();  // "Name", "Label", "Unit", "dtype"

    // No data: no frame, no header table, name "Sheet1", default attrinfo. `attrinfo` must be a
    // Dict or None (TypeError otherwise); its keys are merged after the defaults.
    Sheetgrid();
    explicit Sheetgrid(const SheetData &data, const HeaderData &htinfo = {}, const QVariant &attrinfo = {});
    Sheetgrid(const SheetData &data, const HeaderData &htinfo, const Dict &attrinfo);

    // Copies are deep (frame, header, attrinfo, fit data); moves keep whatever is shared.
    Sheetgrid(const Sheetgrid &other);
    Sheetgrid &operator=(const Sheetgrid &other);
    // Observers stay with their sheet: a copy or a move starts without any, and assigning to a
    // sheet keeps its observers and tells them that everything changed.
    Sheetgrid(Sheetgrid &&other) noexcept;
    Sheetgrid &operator=(Sheetgrid &&other);
    ~Sheetgrid() = default;
    Sheetgrid deepcopy() const { return Sheetgrid(*this); }

    // Fit results attached to the sheet (nothing by default): rows made on demand (fitarray.h).
    std::optional<FitArray> fitdata;

    QString sheetname() const { return m_name; }
    void setSheetname(const QString &name);

    // --- Observers and the one path of changes ---------------------------------------------------
    const ChangeNotifier &changes() const { return m_changes; }
    // Runs edit(*this) as one operation: the observers hear `change` once when it returns, and
    // nothing when it throws (edit must then leave the sheet as it was).
    template <typename F> void modify(const SheetChange &change, F &&edit)
    {
        ChangeScope scope(m_changes);
        edit(*this);
        scope.commit(change);
    }
    // One cell of the data frame (row and column by position), with the column's upcast.
    void setCell(qsizetype row, qsizetype column, const QVariant &value);
    // One cell of the header table (row 0 name, 1 label, 2 unit, 3 dtype text).
    void setHeaderCell(qsizetype row, qsizetype column, const QVariant &value);
    // df[keys] = columns: replaces the columns with these keys, all or nothing (KeyError for a
    // missing key, ValueError for a length other than the row count); the header stays.
    void assignColumns(const QStringList &keys, std::vector<Column> columns);
    void setFitdata(std::optional<FitArray> newfitdata);

    // Builders (used by the constructor and the sheet operations).
    QVariantList builddf(const SheetData &data);
    void buildemptyht(const std::optional<QVariantList> &cols = std::nullopt);
    void buildht(const HeaderData &htinfo);
    void islegalht() const;
    void resetcolumns();
    void resetindex();

    // --- The three members, live ---------------------------------------------------------------
    bool hasData() const { return bool(m_dfdata); }
    bool hasHeader() const { return bool(m_headerinfo); }
    // The data frame itself (Error when the sheet has none).
    Frame &data();
    const Frame &data() const;
    const std::shared_ptr<Frame> &dataPtr() const { return m_dfdata; }
    // Holds the given frame (no comparison with the header table).
    void setData(Frame newdf);
    void setData(std::shared_ptr<Frame> newdf);
    Frame &htinfo();
    const Frame &htinfo() const;
    const std::shared_ptr<Frame> &htinfoPtr() const { return m_headerinfo; }
    // Relabels the given table's rows Name, Label, Unit, dtype (the caller's table itself) and
    // holds it; ValueError (length mismatch) when it has not four rows, nothing changed.
    void setHtinfo(std::shared_ptr<Frame> newht);
    void setHtinfo(Frame newht);
    Dict &attrinfo() { return *m_attrinfo; }
    const Dict &attrinfo() const { return *m_attrinfo; }
    const std::shared_ptr<Dict> &attrinfoPtr() const { return m_attrinfo; }
    // Merges: each given key is set, the others keep their values.
    void setAttrinfo(const Dict &newattrinfo);

    // --- Read-only views (new values) -----------------------------------------------------------
    Array2D values() const;
    std::pair<qsizetype, qsizetype> shape() const;
    qsizetype colcount() const { return shape().second; }
    qsizetype rowcount() const { return shape().first; }
    QStringList columns() const;  // the column keys
    // ValueError (length mismatch) on a wrong count; a failure on the header table leaves the
    // frame relabelled.
    void setColumns(const QStringList &col);
    QVariantList index() const;      // "Name", "Label", "Unit", "dtype", then the row labels
    QVariantList dataindex() const;  // the row labels
    QVariantList dtypes() const;     // header row 3
    QVariantList xylabel() const;    // header row 1
    QVariantList names() const;      // header row 0
    QVariantList units() const;      // header row 2
    // A whole header row: one value per column, or one value for every column. ValueError on a
    // list of the wrong length, nothing changed.
    void setxylabel(const QStringList &keys, const QVariant &items);
    void setXylabel(const QVariant &newlabel) { setHeaderRow(1, newlabel); }
    void setNames(const QVariant &names) { setHeaderRow(0, names); }
    void setUnits(const QVariant &units) { setHeaderRow(2, units); }

    // Largest / smallest over all cells, missing values skipped (numpy nanmax/nanmin of values).
    QVariant max() const;
    QVariant min() const;

    // Address translation: ValueError for a key or name not present, IndexError for a position
    // out of range; negative positions count from the end.
    qsizetype mapcoltoindex(const QString &col) const;
    QString mapindextocol(qsizetype index) const;
    QVariant mapindextoname(qsizetype index) const;
    QVariant mapindextotype(qsizetype index) const;
    QVariant mapcoltoname(const QString &col) const;
    QString mapnamettocol(const QVariant &name) const;

    // The subscript operation: a key gives a live column record, a list of keys a new sheet that
    // shares this sheet's attrinfo (IndexError "<key> is not existed!" for a missing key), anything
    // else nothing.
    SheetItem operator[](const QVariant &item) const;
    // A new sheet of the listed keys; a deep copy unless _copy is false (then attrinfo is shared).
    Sheetgrid getitem(const QVariantList &item, bool _copy = true) const;
    TvnSeriers getcolitem(const QVariant &item, bool _copy = true, bool dropna = true) const;

    // The text form: {'data': <frame>, 'htinfo': <header>, 'attrinfo': {...}}.
    QString toString() const;
    void resetfitdata() { setFitdata(std::nullopt); }

    // One worksheet named after the sheet (or `title` when given): the Name row, then the data rows
    // (the row labels first when index is true). Throws IOError when the writer refuses.
    void to_excel(lxw_workbook *writer, bool index = false, const QString &title = QString()) const;
    // A CSV file: the Name row as header, comma separated, missing values empty; written through a
    // temporary file. Throws IOError when the file cannot be written.
    void to_csv(const QString &filename, bool index = false) const;
    // basename, lengthened with "_0", "_1", ... until it is neither a name nor a key.
    QString yeildname(const QString &basename) const;

    // ============================================================================================
    // Sheet operations (column types and restructuring, row and column editing, evaluation and
    // queries, reshaping, statistics and fits, time merge) are declared below this line by the
    // sheet-operations code in its own sheetgrid_*.cpp files.
    // ============================================================================================

    // Results: (flag, payload). Positions are counted from 0 in the column order afterwards.
    using Positions = QList<qsizetype>;
    using EditResult = std::pair<bool, std::optional<Positions>>;     // in-place operations
    using SheetResult = std::pair<bool, std::shared_ptr<Sheetgrid>>;  // derived sheets
    struct NamedSheet {                                               // derived sheet with a proposed name
        bool ok = false;
        std::shared_ptr<Sheetgrid> sheet;
        QString name;
    };
    struct FitResult {
        bool ok = false;
        Positions positions;  // the three new columns, last first
        QString summary;      // HTML
    };

    // --- Column types and restructuring (sheetgrid_columns.cpp) ---------------------------------
    // KeyError (not caught) for a key that is no column; conversion failures give (false) and a log.
    EditResult updatetype(const QString &columnnamne, const QString &newtype);
    EditResult splitcolumn(qsizetype colindex, const QString &expr);
    EditResult columndrag(const QStringList &newcolndex);
    EditResult retitleform(const QString &index = QStringLiteral("number"),
                           const QVariant &prefix = QStringLiteral("newCol"), const QVariant &suffix = QString());
    // Column i of the array goes into the column keyed columns[i]; no array gives (false).
    EditResult autofilldate(const QStringList &columns, const std::optional<Array2D> &filldata);
    EditResult replacedata(const QStringList &columns, const Array2D &data);

    // --- Row and column editing (sheetgrid_edit.cpp) --------------------------------------------
    EditResult sort(const QStringList &column, const QList<bool> &order);
    EditResult sort(const QString &column, bool order) { return sort(QStringList{column}, QList<bool>{order}); }
    EditResult removeRows(const QVariantList &existrows);
    EditResult deletenanrows();
    // Removes the columns at the distinct positions (a repeat counts once, a negative one counts
    // from the end); (false), nothing changed, when that would remove every column or none.
    EditResult removeColumns(const Positions &columnindex);
    // A new column at `column` named newcolname (or the first free newCol<n>), all missing, one
    // value for every row, one value per row, or a series matched by row label.
    EditResult insertColumn(qsizetype column, const std::optional<QString> &newcolname = std::nullopt);
    EditResult insertColumn(qsizetype column, const std::optional<QString> &newcolname, const Column &data);
    EditResult insertColumn(qsizetype column, const std::optional<QString> &newcolname, const QVariant &value);
    EditResult insertColumn(qsizetype column, const std::optional<QString> &newcolname, const Series &data);
    EditResult pastedata(const Frame &newdf, bool combine);
    void updatedata(const Frame &, const QVariant &) {}

    // --- Evaluation, queries and find-and-replace (sheetgrid_eval.cpp) ---------------------------
    // TypeError before anything runs when exper is not a text. A failure changes nothing.
    EditResult dataeval(const QVariant &exper);
    SheetResult exprform(const QString &exper);
    // All or nothing: true when the replacement was made, false (sheet unchanged) on a failure.
    bool seekswapform(const Dict &parm);
    // Match flags of one condition ({"cond": mode, "value": operand, "case": flag}) per cell.
    // Text matching looks at text cells only; nothing for a mode it does not know.
    static std::optional<std::vector<std::uint8_t>> querystr(const Column &pdser, const Dict &cond);
    // Numeric matching: a missing cell matches only "!=".
    static std::vector<std::uint8_t> querynumeric(const Column &df, const Dict &cond);

    // --- Reshaping and grouping (sheetgrid_reshape.cpp) ------------------------------------------
    SheetResult valuecounts(qsizetype colindex);
    // aggfunc: "sum", "mean", "max", "min", "count" (rows, missing included) or "std" (n - 1).
    SheetResult pivottable(const QStringList &values, const QStringList &index, const QStringList &columns,
                           const QString &aggfunc);
    SheetResult unpivottable(const std::optional<QStringList> &id_vars = std::nullopt,
                             const std::optional<QStringList> &value_vars = std::nullopt,
                             const QVariant &var_name = QVariant(),
                             const QVariant &value_name = QStringLiteral("value"),
                             const QVariant &col_level = QVariant(), bool ignore_index = true);
    // Groups and drops the grouping; ValueError without `by`, KeyError for an unknown key.
    void groupby(const QVariant &by = QVariant()) const;
    EditResult transcope();

    // --- Statistics and fits (sheetgrid_stats.cpp) -------------------------------------------------
    // column = (x key, y key). Errors reach the caller before anything changes.
    FitResult olsfit(const QStringList &column);
    NamedSheet covariance() const;
    NamedSheet correlation(const QString &method) const;
    // Extends and sorts `cutvalue` (the caller's list), then appends the state column.
    EditResult statehopformgroupby(const QString &bycolumn, QList<double> &cutvalue);

    // --- Time merge of event tables (sheetgrid_timemerge.cpp) ------------------------------------
    // Errors (missing columns, values that cannot be compared or summed) reach the caller; with no
    // event of three or more rows it raises ValueError "No objects to concatenate".
    NamedSheet mergetime(double value = 10);

    // A derived sheet: the frame with a fresh header (names cut to 20 characters, labels "None",
    // empty units, the columns' dtype names) and this sheet's attrinfo merged in.
    std::shared_ptr<Sheetgrid> derivedSheet(const Frame &result, const QVariantList &names,
                                            bool mergeAttrinfo = true) const;
    // The data frame relabelled with the Name row (a copy; this sheet is not changed).
    Frame frameByNames() const;

private:
    friend class SheetRecord;  // an undo record swaps the members back and forth
    struct ShareAttrinfo {};
    Sheetgrid(ShareAttrinfo, std::shared_ptr<Dict> attrinfo);
    void init(const SheetData &data, const HeaderData &htinfo);
    void mergeAttrinfo(const QVariant &attrinfo);
    QVariantList headerRow(int row) const;
    void setHeaderRow(int row, const QVariant &values);
    void checkKeys(const QVariantList &item) const;
    Sheetgrid selectSharing(const QVariantList &item) const;
    TvnSeriers liveColumn(const QString &key) const;

    std::shared_ptr<Dict> m_attrinfo;
    std::shared_ptr<Frame> m_dfdata;
    std::shared_ptr<Frame> m_headerinfo;
    QString m_name = QStringLiteral("Sheet1");
    ChangeNotifier m_changes{this};
};

// Take the sheet out with std::move: a copy of a Sheetgrid is deep and no longer shares attrinfo.
// A copied TvnSeriers still refers to the sheet's header (use deepcopy() to detach it).
class SheetItem {
public:
    SheetItem() = default;
    SheetItem(TvnSeriers column) : m_value(std::move(column)) {}
    SheetItem(Sheetgrid sheet) : m_value(std::move(sheet)) {}
    bool isNone() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isColumn() const { return std::holds_alternative<TvnSeriers>(m_value); }
    bool isSheet() const { return std::holds_alternative<Sheetgrid>(m_value); }
    TvnSeriers &column() { return std::get<TvnSeriers>(m_value); }
    Sheetgrid &sheet() { return std::get<Sheetgrid>(m_value); }

private:
    std::variant<std::monostate, TvnSeriers, Sheetgrid> m_value;
};

}  // namespace tvn
