#pragma once
// TvnTbModel: a workbook, the Table item of a project. Named sheets in order (held by shared
// reference: the workbook stores the very Sheetgrid it is given), the name of the sheet in view,
// the program version at creation, and from TVNDict the view status and analysis log.
//
// Changes: every operation that changes the workbook or one of its sheets tells the workbook's
// observers (changes()) once, naming the sheet by its key (see core/sheetchange.h). The
// dictionary's own mutators (insert, remove, take, clear, update) are replaced here by notifying
// ones, and lookups hand out the stored sheet references read-only, so the sheet list changes
// only through this class.
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "core/itembase.h"
#include "core/sheetchange.h"
#include "core/sheetgrid.h"

struct lxw_workbook;

namespace tvn {

namespace h5 {
class File;
class Group;
}  // namespace h5

class TvnTbModel : public TVNDict<std::shared_ptr<Sheetgrid>> {
    using Sheets = OrderedDict<QString, std::shared_ptr<Sheetgrid>>;

public:
    // (true, name under which a sheet was stored)
    using AddResult = std::pair<bool, QString>;
    using SheetItems = QList<std::pair<QString, std::shared_ptr<Sheetgrid>>>;

    TvnTbModel();
    explicit TvnTbModel(std::initializer_list<std::pair<QString, std::shared_ptr<Sheetgrid>>> items);
    // A copy holds the same sheets and starts without observers.
    TvnTbModel(const TvnTbModel &other);
    TvnTbModel &operator=(const TvnTbModel &other);
    ~TvnTbModel() override;

    // --- Observers and the sheet list ---------------------------------------------------------
    const ChangeNotifier &changes() const { return m_changes; }
    // d[key] = sheet, del d[key], d.pop(key), d.clear(), d.update(other), each one operation.
    const std::shared_ptr<Sheetgrid> &insert(const QString &key, std::shared_ptr<Sheetgrid> sheet);
    bool remove(const QString &key);
    std::shared_ptr<Sheetgrid> take(const QString &key);
    void clear();
    void update(const Sheets &other);
    const std::shared_ptr<Sheetgrid> &at(const QString &key) const { return Sheets::at(key); }
    const std::shared_ptr<Sheetgrid> *find(const QString &key) const { return Sheets::find(key); }
    const std::shared_ptr<Sheetgrid> &operator[](const QString &key) const { return at(key); }
    Sheets::const_iterator begin() const { return Sheets::begin(); }
    Sheets::const_iterator end() const { return Sheets::end(); }
    // The sheets in order with their keys, and the whole list replaced at once (names, order and
    // the sheet in view, which may be none): what an undo step of the sheet list swaps.
    SheetItems sheetItems() const;
    void setSheets(const SheetItems &items, const std::optional<QString> &current);
    const std::optional<QString> &currentName() const { return m_current; }
    // The analysis log, changed as one operation each.
    void appendlog(const QString &newstr);
    void appendlog(const QVariant &newstr);
    void clearlog();

    // The program version when this workbook object was made ("3.1.0").
    QString version;
    // Generated sheet names Sheet1, Sheet2, ...; advanced only by newsheetname, never rewound.
    geneItem nextsheetname{QStringLiteral("Sheet")};

    // The name of the sheet in view; Error while no sheet was ever added or brought into view.
    QString currentdataindex() const;
    bool hasCurrentdataindex() const { return m_current.has_value(); }

    // --- Sheet management ---------------------------------------------------------------------
    // A requested name of std::nullopt means "generate one".
    AddResult newtable(const std::optional<QString> &sheetname = std::nullopt);
    AddResult addnewsheet(const std::optional<QString> &sheetname = std::nullopt, int cols = 2, int rows = 50);
    // Builds the sheet first: a failure of the sheet constructor changes nothing.
    AddResult newsheetwithdata(const SheetData &data, const HeaderData &htinfo = {},
                               const std::optional<QString> &sheetname = std::nullopt);
    // Stores that very sheet under a fresh name (newsheetname), sets its sheetname, brings it into
    // view.
    AddResult addsheet(const std::optional<QString> &sheetname, std::shared_ptr<Sheetgrid> newdf);
    // A sheet read from a file or imported keeps the name it was stored under when the formats
    // can hold it (keepableName: "数据 1" or "with space" too) and no sheet has it; otherwise it is
    // named as addsheet names.
    AddResult addStoredSheet(const QString &storedname, std::shared_ptr<Sheetgrid> newdf);
    // Not empty, no separators or characters that file names, worksheet titles or sheet addresses
    // refuse (/ \ , : * ? [ ] " < > |, control characters), no blanks at the ends, at most 255.
    static bool keepableName(const QString &name);
    // The requested name when it matches ^[a-zA-Z_][a-zA-Z0-9_]*$ and is free, else the next
    // generated name that is free.
    QString newsheetname(const std::optional<QString> &prename = std::nullopt);
    // basename with "_0" appended until no sheet has it.
    QString yeildsheetname(const QString &basename) const;
    void updateViewsheet(const QString &sheetname);
    // KeyError when there is no such sheet; the first remaining sheet comes into view when the
    // deleted one was in view.
    bool deletesheet(const QString &sheetname);
    // False (nothing changed) for a "result" sheet whose attrinfo model is not "customized" and
    // for a newname that another sheet has; KeyError for an unknown oldname. The renamed sheet
    // goes last and comes into view.
    bool updatesheetname(const QString &oldname, const QString &newname);

    // --- Views of the sheet in view (looked up at each call) -----------------------------------
    QStringList datalist() const;  // every sheet name in order; never fails
    Sheetgrid &viewdf() const;     // the sheet itself
    std::shared_ptr<Sheetgrid> viewdfPtr() const;
    // Stores the sheet under the current name, keeping its place (last when the name is new).
    void setViewdf(std::shared_ptr<Sheetgrid> sheet);
    Frame &viewdata() const;       // the live data frame
    Frame &viewhtinfo() const;     // the live header table
    Frame &viewdatainfos() const;  // the same header table
    void setViewdatainfos(std::shared_ptr<Frame> table);
    void setViewdatainfos(Frame table);
    QVariantList indexs() const;
    QVariantList dataindex() const;
    QStringList columns() const;
    QStringList header() const { return columns(); }
    QVariantList dtypes() const;
    QVariantList xylabel() const;
    QVariantList nameinfo() const;
    QVariantList unitinfo() const;

    // ============================================================================================
    // Workbook files and exports (table file, folder store, Excel, CSV, MAT) are declared below
    // this line by the store code in workbook_files.cpp.
    // ============================================================================================
    // The table file (.tvntb): root attributes tvnlog, version, sheetlist, then per sheet S the
    // frames S/df (with the attribute metadata), S/dfinfo and, when present, S/fitdata. Written to
    // a temporary file beside fileobj that replaces it only when complete, so a failed save never
    // leaves a partial file in place of a complete one. Returns fileobj.
    QString savetvntable(const QString &fileobj) const;
    // This workbook as group `tablename` of an open folder store (.tvntbz): frames T/S/df,
    // T/S/dfinfo, T/S/fitdata, then tvnlog and sheetlist on group T (also for a workbook without
    // sheets). The store stays open; returns it.
    h5::File &savefolderstore(h5::File &store, const QString &tablename) const;
    // The workbooks `books` (group name, workbook) as savefolderstore lays them out, in a store
    // made by h5::File::create and not yet committed: small sheets are encoded by our own writer
    // (h5/leanwrite.h); when one sheet is beyond it, every workbook goes through savefolderstore.
    static void savefolderstores(h5::File &store, const std::vector<std::pair<QString, const TvnTbModel *>> &books);
    // One worksheet per sheet, titled with each sheet's own sheetname. A name beyond Excel's 31
    // characters (merge, concat and count results soon pass it) is written under a title shortened
    // by excelTitles, so that no workbook is refused for the names the program made; returns those
    // (sheetname, title) pairs, for the caller to tell the user.
    QList<std::pair<QString, QString>> to_excel(lxw_workbook *writer, bool index = false) const;
    // Worksheet titles for `names`, in order: a name within 31 characters is kept; a longer one is
    // cut to 31, and when that title is taken (Excel compares case-blind) to 29 plus "~1", "~2" ...
    static QStringList excelTitles(const QStringList &names);
    // One CSV file per sheet: basename + "_" + sheet key + ".csv".
    void to_csv(const QString &basename, bool index = false) const;
    // One compressed MAT 5 file, one variable per sheet key holding the sheet's values. Sheets
    // whose key begins with "_" (no MAT variable name) are left out and returned, for the caller to
    // tell the user; ValueError naming them, and no file, when every sheet would be left out.
    QStringList to_mat(const QString &filename) const;

    // Readers of both layouts. Sheet order comes from sheetlist, else from the child groups in
    // their order; each sheet is built from df and dfinfo (the default header when dfinfo is
    // missing or unusable), takes metadata as its attrinfo and is added with addStoredSheet, so it
    // keeps its stored name wherever the formats allow. Bad content (no df, no
    // metadata or one that is not a dictionary) raises FormatError, a missing file IOError. Each
    // sheet that could not keep its stored name is added to `renamed` as (stored, given).
    using SheetRenames = QList<std::pair<QString, QString>>;
    static std::shared_ptr<TvnTbModel> readtvntable(const QString &fileobj, SheetRenames *renamed = nullptr);
    // A fit array's trace column that equals one of `traces` (the project's recordings) shares its
    // samples instead of holding a copy. With `reads` (what the workbooks of the store read before
    // it hold), a fit that differs from a fit of those only around its events is kept as runs over
    // it, and a block hard links give it too (the time, the trace) is taken over unread; this
    // workbook's own are added.
    static std::shared_ptr<TvnTbModel> readfolderstore(const h5::Group &root, const QString &tablename,
                                                       std::span<const FitArray::KnownTrace> traces = {},
                                                       FitStoreReads *reads = nullptr);
    // The workbook names of a folder store: tablelist, else the root's child groups.
    static QStringList folderstoretables(const h5::Group &root);
    // What the readers could not decode: a stored log is kept as stored and written back by every
    // save while the log holds nothing (the empty one the reading gave, or only its title); an
    // unreadable header table gives the sheet its default one and is named. Null when all was read.
    // A copy of the workbook does not take it.
    struct KeptParts;
    std::shared_ptr<KeptParts> keptParts;
    // One line per part kept as stored, and per header table replaced, for the open's notice.
    QStringList keptAsStored() const;
    QStringList replacedAtReading() const;

    // ============================================================================================
    // Workbook analyses (queries, value counts, pivots, melts, time merges, concatenations,
    // joins) are declared below this line by the sheet-operations code in workbook_*.cpp.
    // ============================================================================================

    // Each adds its result with addsheet and returns (true, final name), or (false, "") when the
    // sheet operation reported failure; mergetime, stackform and joinform pass errors through.
    AddResult exprform(const QString &exper);
    AddResult valuecounts(qsizetype colindex);
    AddResult pivottable(const QStringList &values, const QStringList &index, const QStringList &columns,
                         const QString &aggfunc);
    AddResult unpivottable(const std::optional<QStringList> &id_vars = std::nullopt,
                           const std::optional<QStringList> &value_vars = std::nullopt,
                           const QVariant &var_name = QVariant(), const QVariant &value_name = QStringLiteral("value"),
                           const QVariant &col_level = QVariant(), bool ignore_index = true);
    AddResult mergetime(double value);
    // parm must be a Dict (TypeError otherwise): see workbook_analyses.cpp for the keys.
    AddResult stackform(const QVariant &parm);
    AddResult joinform(const QVariant &parm);

private:
    Sheetgrid &current() const;
    // Subscribes to the sheets held now and drops the subscriptions of sheets no longer held.
    void watchSheets();
    // One key more or less holds `sheet` (null: nothing), in constant time.
    void watch(const Sheetgrid *sheet);
    void unwatch(const Sheetgrid *sheet);
    ChangeNotifier::Subscription subscribeTo(const Sheetgrid &sheet);
    void forward(const SheetChange &change);

    struct Watch {
        int keys = 0;
        ChangeNotifier::Subscription subscription;
    };
    using Watches = std::unordered_map<const Sheetgrid *, Watch>;

    std::optional<QString> m_current;
    ChangeNotifier m_changes;
    Watches m_watched;
};

// A sheet's data frame and header table as two pandas fixed-format frames under `dataKey` and
// `headerKey` of `group` (a statistical figure's group keeps the sheet it was drawn from so).
void writeSheetTables(const h5::Group &group, const Sheetgrid &sheet, const QString &dataKey, const QString &headerKey);
// The sheet of two such frames, keyed A, B, ... again; KeyError when one is missing, FormatError
// for a frame that cannot be read.
Sheetgrid readSheetTables(const h5::Group &group, const QString &dataKey, const QString &headerKey);

}  // namespace tvn
