#pragma once
// The project model: the open project as ordered folders, each with its Data, Table and Figure
// items, and the item table model that shows the items of the node chosen in the project tree.
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

#include "core/fitarray.h"
#include "core/sheetgrid.h"
#include "h5/hdf5.h"
#include "project/folderparts.h"
#include "project/projectitem.h"
#include "project/storedframes.h"
#include "project/storedgroup.h"

namespace tvn::io::zipfile {
class Reader;
}  // namespace tvn::io::zipfile

namespace tvn::project {

// Replaces each of / \ : * ? " < > | by "_" (names that become file names).
QString filtername(const QString &name);
// Replaces "/" by "_": what a recording name must lose to be a group name of the project file.
QString storableName(const QString &name);
// `name`, or the first of name_0, name_0_1, ... that is not `taken`: how the project makes a
// name unique.
QString unusedName(const QString &name, const std::function<bool(const QString &)> &taken);

// An item of a kind this build does not know, kept as it was stored (its group copied into a
// store in memory) and written back unchanged.
struct KeptItem {
    QString kind;  // "Data"
    QString name;
    QString tvntype;
    h5::StoredGroup stored;
};

// A part of the file a figure was read from that a save of the figure leaves out
// (FigureContent::leftOutBySave): the figure's name, the part, and the figure.
struct FigureLoss {
    QString figure;
    LoadProblem part;
    std::shared_ptr<FigureContent> content;
};

// A member of a folder archive carried as stored, held in a scratch file and written back by
// every save unchanged: one this version does not read (a newer version's part, a note put beside
// the folder's parts), or a part the open refused whole (its member is a FolderPart's), and why.
struct CarriedMember {
    QString member;
    QString file;
    QString reason;
    bool refusedPart() const { return folderPartOf(member) != nullptr; }
};

class ScratchDir;

// The first line of the message of a save of the project file `path` that wrote nothing: the file
// was left as it was, or, where there was none, none was written.
QString notSavedHead(const QString &path);

class Projecttree : public QAbstractTableModel {
    Q_OBJECT
public:
    // The folder template: three empty kinds in this order.
    static const QStringList kKinds;

    explicit Projecttree(const QString &version, QObject *parent = nullptr);

    // ---- the project ---------------------------------------------------------------------------
    OrderedDict<QString, ProjectFolder> project;
    QString version;
    geneItem nextfolder{QStringLiteral("Folder")}, nextDataItem{QStringLiteral("Data")},
        nextTableItem{QStringLiteral("Table")}, nextFigureItem{QStringLiteral("Figure")};

    void projectInit(bool empty = false);
    // Folder names in project order, each with the three kind names (never items).
    QList<QString> currentfoldertree() const;
    // (new folder name) after adding it last.
    QString addfolder();
    // Adds a folder named `foldername`, or, when the project has one of that name, named as
    // unusedName makes it; the name it got. With `replaceEmpty` a folder of that name that holds
    // nothing (the new project's first folder) is replaced instead.
    QString addfolderwithname(const QString &foldername, bool replaceEmpty = false);
    static ProjectFolder folderstruct();

    // ---- adding items (always into the current folder) -----------------------------------------
    void addDataItem(std::shared_ptr<TvnSamData> newdata, const std::optional<QString> &name = std::nullopt);
    void addDataItem(std::shared_ptr<FramestackData> newdata, const std::optional<QString> &name = std::nullopt);
    QString addTableItem(std::shared_ptr<TvnTbModel> newtable, const std::optional<QString> &name = std::nullopt);
    ItemAddress addnewTable();
    ItemAddress addnewTablewithdata(const SheetData &data, const std::optional<QString> &tablename = std::nullopt);
    void addFigureItem(std::shared_ptr<FigureRecord> newfig, const std::optional<QString> &name = std::nullopt);
    // The window of a figure stored without one was made: its edits are changes of the project.
    void figureWindowMade(const ProjectItem &item) { follow(item); }

    // ---- the item table ------------------------------------------------------------------------
    QVariant rootitem() const { return m_currentRoot ? QVariant(*m_currentRoot) : QVariant(); }
    QVariant childitem() const { return m_currentChild ? QVariant(*m_currentChild) : QVariant(); }
    std::optional<QString> currentRoot() const { return m_currentRoot; }
    std::optional<QString> currentChild() const { return m_currentChild; }
    // Column titles of the current kind (empty without a kind).
    QStringList headerinfo() const;
    void updateviewfolder(const std::optional<QString> &root, const std::optional<QString> &child);
    void currentviewupdate();

    QList<QVariantList> viewitem;  // one row per item of the current node; entry 0 is the name
    QList<bool> checklist;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

    // ---- selection and lookup ------------------------------------------------------------------
    void headerClick(bool isOn);
    QList<int> checkitemindexs() const;
    QStringList checkitemnames() const;
    QStringList vieweditemnames() const;
    void initviewfolder();
    // KeyError for an address the project does not hold.
    ProjectItem getitem(const ItemAddress &info) const;
    // The item at the address, or a null item.
    ProjectItem findItem(const ItemAddress &info) const;
    // IndexError for a row outside the table.
    ProjectItem getcurrentitem(int selrow) const;
    // "folder,kind,workbook,sheet"; ValueError unless four parts, KeyError for a missing name.
    std::shared_ptr<Sheetgrid> getsheet(const QString &sheetsource) const;

    // ---- removing ------------------------------------------------------------------------------
    void deletDataItems(const QString &rootitem, const QString &childitem, const QString &item);
    void dropitem(const QString &rootitem, const QString &childitem, int itemrow);
    void dropitemwithname(const QString &rootitem, const QString &childitem, const QString &itemrname);
    void dropallitenms(const QString &rootitem, const QString &childitem);
    void dropcheckedItem(const QString &rootitem, const QString &childitem);
    void dropfitdata(const QString &rootitem, const QString &childitem, int itemrow);
    void deletefolder(const QString &foldername);

    // ---- files -----------------------------------------------------------------------------------
    // Writes the project file (a ZIP archive of one archive per folder). Returns (true, "save
    // project finished!"), or false with one line per failed folder part: then nothing is written
    // and the previous file stays as it was. What earlier saves that were killed left beside the
    // file and in the temporary folder is removed first. With `acceptLosses`, figures that cannot
    // be written ("folder F, figure NAME: why") cost only themselves: once every part is written,
    // and before the file is, it is asked whether the project is saved without them. A recording,
    // workbook or figure file the open refused whole (keepRefusedPart) goes back as it came while
    // its folder holds no item of that kind; items added to the folder since take its place only
    // once that is accepted too, and the file is let go once a save without it succeeded. So is a
    // part of a figure's file that the figure, edited since it was read, is written without
    // (FigureContent::leftOutBySave). `figuresOnly` tells whether every loss is a whole figure's.
    using LossCheck = std::function<bool(const QStringList &losses, bool figuresOnly)>;
    std::pair<bool, QString> saveproject(const QString &fname, const LossCheck &acceptLosses = {});
    // The recording folder file (.tvndat) of one folder, and its reader into the current folder.
    // An item whose kind or first reading fails is read once more as a recording; one that cannot
    // be read that way either is kept as stored (keptItems, takeUnshown), and so is an item of an
    // unknown kind. Returns one line per item that could not even be kept, which is left out. A
    // record that is no record is kept as stored and written back by each save while nothing took
    // its place (KeptRecords), with a line in `kept`.
    QString savedatafolder(const QString &file_obj, const QString &rootitem);
    QStringList loaddatafolder(const QString &fileobj, QStringList *kept = nullptr);
    void loadsampdataitem(const h5::Group &root, const QString &key);
    void loadspedataitem(const h5::Group &root, const QString &key);
    // Keeps item `name` of `root`, of a kind this build cannot show (or which it cannot read, and
    // `unreadable` says why), under `kind` ("Data" or "Figure") of the current folder.
    void keepItem(const h5::Group &root, const QString &name, const QString &tvntype,
                  const QString &kind = QStringLiteral("Data"), const QString &unreadable = QString());
    // The workbook folder file (.tvntbz) and its reader into the current folder; the reader
    // returns one line per workbook it had to skip, and names in `kept` the logs and header tables
    // kept as stored (TvnTbModel::keptParts).
    QString saveonetablefolder(const QString &fileobj, const QString &rootitem);
    QStringList loadtablefolder(const QString &fileobj, QStringList *kept = nullptr);
    // For the span of one project file's opening: the channels of the recordings read so far are
    // kept as they come, for the workbooks of every later folder to share.
    class Opening {
    public:
        explicit Opening(Projecttree &model);
        ~Opening();
        Opening(const Opening &) = delete;
        Opening &operator=(const Opening &) = delete;

    private:
        Projecttree &m_model;
    };
    // The figure folder file (.tvnfigz), written by the figure windows themselves. Returns the
    // figures that could not be written ("name: error"); the others are in the file. Figures
    // written back as stored whose groups cannot be copied are kept in a copy of the bytes of the
    // file they were read from (FigureContent::storedGroup).
    // A figure written without a part of the file it was read from (FigureContent::leftOutBySave)
    // is added to `leftOut` when given, and is a failure otherwise.
    // Where they cannot all be written, a folder whose figures are all unchanged since they were
    // read goes back as the file they were read from (unchangedFigureFile), with nothing lost.
    QStringList saveonefigfolderv2(const QString &file_obj, const QString &rootitem,
                                   QList<FigureLoss> *leftOut = nullptr);
    // One workbook as a table file (.tvntb).
    QString savetvntable(const QString &fileobj, const QString &rootitem, const QString &childitem,
                         const QString &itemrname) const;
    // Items of kinds this build cannot show in a folder (kept, never shown), and the lines that
    // say which ones the folder readers kept since the last call.
    QList<KeptItem> keptItems(const QString &folder) const { return m_kept.value(folder); }
    bool isKeptName(const QString &kind, const QString &name) const;
    QStringList takeUnshown() { return std::exchange(m_unshown, {}); }
    // The members of the folder's archive carried as stored through saves, each with its reason:
    // those this version does not read and the parts the open refused whole.
    QList<CarriedMember> carriedMembers(const QString &folder) const { return m_carried.value(folder); }
    // Takes member `member` of the folder archive `archive` (an io::zipfile archive) into a scratch
    // file, to be written back into `folder`'s archive by each save. Throws when it cannot be read
    // or kept.
    void carryMember(const QString &folder, const QString &member, const io::zipfile::Reader &archive);
    // Takes the part `member` of the folder archive that the open refused whole (a recording,
    // workbook or figure file the file check does not pass, which gave the folder no item) into a
    // scratch file: each save writes it back as `member` of `folder`'s archive, byte for byte, as
    // long as the folder holds no item of that part's kind. Throws when it cannot be read or kept.
    // `reason`: why the open refused it.
    void keepRefusedPart(const QString &folder, const QString &member, const io::zipfile::Reader &archive,
                         const QString &reason);
    // No item of `kind` ("Data", "Table", "Figure") of `folder`, shown or kept, would be written
    // into its part file.
    bool holdsNoItems(const QString &folder, const QString &kind) const;
    // Writes the part `member` that the open refused whole to `target` (temporary file and rename)
    // and returns true, when `folder` holds it and no item of `kind` was added in its place; false
    // when the part is to be written from the folder's items. Throws when it cannot be written.
    bool writeRefusedPart(const QString &folder, const QString &member, const QString &kind,
                          const QString &target) const;
    // Writes part `part` of `folder` to `target`: the file the open refused whole, as it came,
    // while the folder holds no item of its kind in its place (asRefused), else from the folder's
    // items. The figures that could not be written ("name: why"; the figure part alone has any),
    // and, with `leftOut`, the parts of their files that figures are written without.
    struct PartWrite {
        bool asRefused = false;
        QStringList failures;
    };
    PartWrite writeFolderPart(const QString &folder, const FolderPart &part, const QString &target,
                              QList<FigureLoss> *leftOut = nullptr);
    // What reading one part tells: lines of items it could not read (left out), and notes of what
    // it read otherwise than stored (nothing lost).
    struct PartReading {
        QStringList lost, notes;
    };
    // Reads the folder archive `folderArchive` (its start at byte `before` of the project file, for
    // the progress) into the current folder: each part through its reader (`readFigures` for the
    // figure file), one at a time, a missing or damaged one costing only itself. A part refused
    // whole that gave the folder no item is kept as stored (keepRefusedPart), a member that is no
    // part is carried (carryMember). One record for each line a reader tells (What::Item) and for
    // each part or member not read (What::Member), with its fate. Throws when the archive itself
    // cannot be read.
    LoadProblems readFolderArchive(const QString &folderArchive, qint64 before,
                                   const std::function<PartReading(const QString &)> &readFigures);
    // The JSON text of the project file's comment.
    QByteArray projectinfo() const;

    // ---- exports of the checked rows -------------------------------------------------------------
    // Writes every checked workbook of the current node as ".xlsx", ".csv", ".mat" or ".tvntb" into
    // `folder`; returns the number of checked rows. ValueError for any other format. What the user
    // is to be told goes to `notes`: Excel worksheets written under a shortened title as
    // "item: 'name' -> 'title'", sheets a MAT file left out as "item: 'name'".
    int exportcheckedTable(const QString &format, const QString &folder, QStringList *notes = nullptr);
    QStringList exporeoneTable(const QString &itemname, const QString &format, const QString &folder);
    // Figure exports: "path", "fname", "format", "dpi", "transparent". Several figures given one
    // "fname" get their own names appended, so that each keeps its file.
    int exportcheckedfig(const Dict &parm);
    void exportonefig(const QString &itemname, const Dict &parm, bool shared = false);

    // ---- merges of the checked rows --------------------------------------------------------------
    // (mergeable, fit results mergeable too).
    std::pair<bool, bool> checkmergestatus() const;
    // Why the checked rows cannot be merged (which tables, and why); empty when they can.
    QString mergeRefusal() const;
    void mergeresult(bool mergefitresult = false);
    // ValueError "not support the data with multi sweeps!" or "data is not the same sampling rate
    // or channels" when the checked recordings cannot be joined.
    void mergedatas();

signals:
    // The project changed: a folder or an item came, went or was renamed, or the content of one
    // of its workbooks or figures changed (the sheet in view alone is not a change). The project's
    // save status follows this signal; edits count so that the close and New Project questions
    // do not let them go without a word.
    void projectchanged(bool changed);
    // The folder names in order (each with the kinds Data, Table and Figure).
    void folderchanged(const QList<QString> &folders);
    // What one operation took out of the project (a removal, a folder, a new project), announced
    // once the model is consistent again, so that a listener may use the model at once. The
    // windows of these items close themselves (followItem).
    void itemsRemoved(const QList<tvn::project::RemovedItem> &items);
    // An item took a new name (its windows follow it, followItem).
    void itemRenamed(const tvn::project::ItemAddress &address, const tvn::project::ProjectItem &item);

private:
    // saveonefigfolderv2's write of the figures anew, and where they stay in their stored bytes.
    QStringList writeFigureFolder(const QString &file_obj, const QString &rootitem, QList<FigureLoss> *leftOut);
    // The file the figures of `rootitem` were all read from, when each is unchanged since (named
    // as its group, in that file's own figure list order, with the figures of kinds this build
    // cannot show after them): the folder's figure file can be that file's bytes.
    std::optional<QString> unchangedFigureFile(const QString &rootitem) const;
    ProjectKind &targetKind(const QString &kind);
    void storeDataItem(ProjectItem item, const std::optional<QString> &name);
    QString chooseName(const QString &kind, ProjectKind &target, geneItem &generator,
                       const std::optional<QString> &name, bool filter);
    void buildRows();
    void checkRow(int row) const;
    void retitle(const ProjectItem &item, const QString &name);
    // Takes one item out of `project` and announces nothing. A figure already gone gives nullopt
    // (its window may have closed first); a missing folder or kind, or a missing Data or Table
    // item, is a KeyError.
    std::optional<RemovedItem> takeItem(const QString &rootitem, const QString &childitem, const QString &item);
    void announce(const QList<RemovedItem> &removed);
    // A stored workbook or figure tells its changes as projectchanged while it is in the project.
    void follow(const ProjectItem &item);
    void unfollow(const ProjectItem &item);

    std::optional<QString> m_currentRoot;
    std::optional<QString> m_currentChild;
    QHash<QString, QList<KeptItem>> m_kept;          // by folder
    QHash<QString, QList<CarriedMember>> m_carried;  // by folder
    std::shared_ptr<ScratchDir> m_carryDir;          // holds their files, made when first needed
    int m_carriedFiles = 0;
    void dropCarried(const QString &folder);
    void dropRefused(const QString &folder, const QString &member);
    // The scratch file of a part refused whole, if `folder` holds one for `member`.
    std::optional<QString> refusedPart(const QString &folder, const QString &member) const;
    QStringList m_unshown;
    // The records each recording or camera item was read without, by item.
    std::unordered_map<const void *, std::pair<std::weak_ptr<const void>, KeptRecords>> m_keptRecords;
    QStringList m_keptLines;  // of the reading under way
    void keepRecords(std::shared_ptr<const void> item, KeptRecords records, const QString &key);
    void writeKeptRecords(const ProjectItem &item, const h5::Group &group) const;
    std::unordered_map<const void *, ChangeNotifier::Subscription> m_followed;  // by workbook
    std::optional<std::vector<FitArray::KnownTrace>> m_openingTraces;           // while Opening lives
};

// Makes `view` follow the item it shows: when the model announces that the item went, the view's
// itemRemoved runs; when it was renamed, its itemRenamed. The link ends with the view's widget, so the view must live
// as long as it.
void followItem(Projecttree &model, const ProjectItem &item, ItemView &view);

}  // namespace tvn::project
