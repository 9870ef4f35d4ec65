/*
 * Holds the project's folders and their items by name, and keeps the archive members that the open
 * could not take in. An added item goes to its kind in the current folder: a free name is chosen,
 * the item is inserted, edits of workbooks and figures are followed, and the signals go out last.
 * Unread members are extracted to scratch files and listed per folder in m_carried. A refused part
 * goes back to the saved file only while its folder has no item of that kind. Without a current
 * folder, adding an item throws KeyError.
 */
#include "project/projecttree.h"

#include <algorithm>

#include <QFile>

#include "base/errors.h"
#include "base/fileops.h"
#include "io/zipfile.h"
#include "project/scratchdir.h"
#include "project/ziparchive.h"

namespace tvn::project {

const QStringList Projecttree::kKinds = {QStringLiteral("Data"), QStringLiteral("Table"), QStringLiteral("Figure")};

// Characters are replaced one for one, so different names can become equal: "a:b" and "a?b" both
// give "a_b". chooseName settles such a clash afterwards.
QString filtername(const QString &name)
{
    QString out = name;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = QLatin1Char('_');
            break;
        default:
            break;
        }
    }
    return out;
}

Projecttree::Projecttree(const QString &version, QObject *parent) : QAbstractTableModel(parent), version(version) {}

ProjectFolder Projecttree::folderstruct()
{
    ProjectFolder folder;
    for (const QString &kind : kKinds)
        folder.insert(kind, ProjectKind());
    return folder;
}

void Projecttree::projectInit(bool empty)
{
    // The items are copied out before the clear, and their shared pointers keep them alive until
    // announce, which runs when the new state is already in place.
    QList<RemovedItem> removed;
    for (const auto &[folder, kinds] : project)
        for (const auto &[kind, items] : kinds)
            for (const auto &[name, item] : items)
                removed.append({{folder, kind, name}, item});
    project.clear();
    m_kept.clear();
    // keys() returns a list of its own, so dropCarried can take entries out of m_carried during
    // the loop.
    for (const QString &folder : m_carried.keys())
        dropCarried(folder);
    checklist.clear();
    nextfolder = geneItem(QStringLiteral("Folder"));
    nextDataItem = geneItem(QStringLiteral("Data"));
    nextTableItem = geneItem(QStringLiteral("Table"));
    nextFigureItem = geneItem(QStringLiteral("Figure"));
    if (!empty)
        project.insert(nextfolder.next(), folderstruct());
    // Both are reset before the signals, so that no slot sees the address of a folder that is
    // gone. Until a root is set again, targetKind throws.
    m_currentRoot.reset();
    m_currentChild.reset();
    emit folderchanged(currentfoldertree());
    currentviewupdate();
    announce(removed);
}

void Projecttree::carryMember(const QString &folder, const QString &member, const io::zipfile::Reader &archive)
{
    if (!m_carryDir)
        m_carryDir = std::make_shared<ScratchDir>();
    // named by count: member names come from the file and are no paths
    const QString file = m_carryDir->filePath(QStringLiteral("carried%1").arg(m_carriedFiles++));
    // The entry is added only after the extraction succeeded; if that throws, m_carried lists no
    // file for the member and the number is merely skipped.
    archive.extract(member, file, kMemberLimit);
    m_carried[folder].append({member, file, QStringLiteral("not read by this version")});
}

void Projecttree::keepRefusedPart(const QString &folder, const QString &member, const io::zipfile::Reader &archive,
                                  const QString &reason)
{
    if (!m_carryDir)
        m_carryDir = std::make_shared<ScratchDir>();
    // Shares the directory and the counter with carryMember, so a number is not given out twice.
    const QString file = m_carryDir->filePath(QStringLiteral("refused%1").arg(m_carriedFiles++));
    archive.extract(member, file, kMemberLimit);
    m_carried[folder].append({member, file, reason});
}

std::optional<QString> Projecttree::refusedPart(const QString &folder, const QString &member) const
{
    for (const CarriedMember &c : m_carried.value(folder))
        if (c.refusedPart() && c.member == member)
            return c.file;
    return std::nullopt;
}

void Projecttree::dropRefused(const QString &folder, const QString &member)
{
    QList<CarriedMember> &parts = m_carried[folder];
    // Runs from the end because takeAt moves the later entries down; a forward loop would skip the
    // one after each removal.
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        if (parts[i].refusedPart() && parts[i].member == member)
            QFile::remove(parts.takeAt(i).file);
    // The operator[] above creates an empty list for a folder that had none, and this removes it
    // again.
    if (parts.isEmpty())
        m_carried.remove(folder);
}

bool Projecttree::holdsNoItems(const QString &folder, const QString &kind) const
{
    const ProjectFolder *kinds = project.find(folder);
    const ProjectKind *items = kinds ? kinds->find(kind) : nullptr;
    if (items && !items->isEmpty())
        return false;
    // A kept item counts as held even when the live kind is empty. The refused file is then not
    // written back, and writeFolderPart saves the kind's items instead.
    for (const KeptItem &k : m_kept.value(folder))
        if (k.kind == kind)
            return false;
    return true;
}

bool Projecttree::writeRefusedPart(const QString &folder, const QString &member, const QString &kind,
                                   const QString &target) const
{
    const std::optional<QString> refused = refusedPart(folder, member);
    // False means that the target was not touched and the caller has to write the part itself.
    // Once the folder has gained an item of this kind, the stored file would overwrite it with
    // older content.
    if (!refused || !holdsNoItems(folder, kind))
        return false;
    // copied in pieces beside the target and moved over it whole: a recording file can be larger
    // than memory, and a copy cut short leaves the old target as it was
    const QString temp = createTempBeside(target);
    try {
        copyFileInto(*refused, temp, target);
    } catch (const Error &e) {
        // The partial copy is removed before the rethrow, and the new message adds the member and
        // folder, which the copy does not know.
        QFile::remove(temp);
        throw IOError(
            QStringLiteral("cannot write back the stored file %1 of folder %2: %3").arg(member, folder, e.message()));
    }
    replaceFile(temp, target);
    return true;
}

void Projecttree::dropCarried(const QString &folder)
{
    // take removes the folder's list from m_carried first, so no entry is left naming a deleted
    // file; an unknown folder gives an empty list.
    for (const CarriedMember &c : m_carried.take(folder))
        QFile::remove(c.file);
}

QList<QString> Projecttree::currentfoldertree() const
{
    return project.keys();
}

QString Projecttree::addfolder()
{
    beginResetModel();
    QString name = nextfolder.next();
    // A generated name may already belong to a folder that was added by name, so the generator
    // runs on until one is free.
    while (project.contains(name))
        name = nextfolder.next();
    project.insert(name, folderstruct());
    endResetModel();
    emit projectchanged(true);
    emit folderchanged(currentfoldertree());
    return name;
}

// A repeated folder name would empty the first one; both are kept.
QString Projecttree::addfolderwithname(const QString &foldername, bool replaceEmpty)
{
    // With replaceEmpty, a folder whose kinds are all empty and which has no kept items counts as
    // free, and the insert below puts a fresh structure under its name. Otherwise a repeated "Run"
    // becomes "Run_0".
    const auto taken = [&](const QString &n) {
        if (!project.contains(n))
            return false;
        if (!replaceEmpty || m_kept.contains(n))
            return true;
        const ProjectFolder &f = project.at(n);
        const QList<QString> kinds = f.keys();
        return std::any_of(kinds.begin(), kinds.end(), [&](const QString &k) { return !f.at(k).isEmpty(); });
    };
    const QString chosen = unusedName(foldername, taken);
    project.insert(chosen, folderstruct());
    emit folderchanged(currentfoldertree());
    return chosen;
}

ProjectKind &Projecttree::targetKind(const QString &kind)
{
    if (!m_currentRoot)
        throw KeyError(QStringLiteral("None"));
    return project.at(*m_currentRoot).at(kind);
}

QString storableName(const QString &name)
{
    // Only the slash is replaced, because it separates groups in an HDF5 path. "a/b:c" becomes
    // "a_b:c" here but "a_b_c" in filtername.
    QString out = name;
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    return out;
}

QString unusedName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    // The suffix piles up on the current name: result, result_0, result_0_1, ...
    QString chosen = name;
    for (int counter = 0; taken(chosen); ++counter)
        chosen = QStringLiteral("%1_%2").arg(chosen).arg(counter);
    return chosen;
}

QString Projecttree::chooseName(const QString &kind, ProjectKind &target, geneItem &generator,
                                const std::optional<QString> &name, bool filter)
{
    // Every name becomes a group name of the project file: one the file cannot hold is made
    // storable here, where it is given, so that a save never meets it.
    const auto taken = [&](const QString &n) { return target.contains(n) || isKeptName(kind, n); };
    QString chosen = !name ? QString() : filter ? filtername(*name) : storableName(*name);
    // An HDF5 path reads a lone dot as the current group, so it cannot name an item. Generated
    // names step on to the next one when taken and get no suffix.
    if (chosen.isEmpty() || chosen == QLatin1String(".") || chosen == QLatin1String("..")) {
        QString generated = generator.next();
        while (taken(generated))
            generated = generator.next();
        return generated;
    }
    return unusedName(chosen, taken);
}

bool Projecttree::isKeptName(const QString &kind, const QString &name) const
{
    // Kept names are compared within the current folder only, the same one targetKind looks in.
    if (!m_currentRoot)
        return false;
    const auto it = m_kept.constFind(*m_currentRoot);
    return it != m_kept.constEnd() &&
           std::any_of(it->begin(), it->end(), [&](const KeptItem &k) { return k.kind == kind && k.name == name; });
}

void Projecttree::storeDataItem(ProjectItem item, const std::optional<QString> &name)
{
    ProjectKind &target = targetKind(QStringLiteral("Data"));
    // Filtering is off for recordings and camera data, so a colon in their names survives;
    // workbooks and figures pass true and lose it.
    const QString chosen = chooseName(QStringLiteral("Data"), target, nextDataItem, name, false);
    target.insert(chosen, std::move(item));
    emit projectchanged(true);
    currentviewupdate();
}

void Projecttree::follow(const ProjectItem &item)
{
    // Edits of a stored workbook or figure mark the project unsaved: without it the close and New
    // Project questions would let those edits go without a word.
    if (const auto workbook = item.workbook()) {
        // A change that carries only the Current bit is masked to zero and stays silent; one with
        // any further bit marks the project as changed. The subscription is stored under the
        // workbook's address, by which unfollow finds it.
        m_followed[workbook.get()] = workbook->changes().subscribe([this](const SheetChange &change) {
            if ((change.parts & ~unsigned(SheetChange::Current)) != 0)
                emit projectchanged(true);
        });
    } else if (const auto figure = item.figure()) {
        // The callback holds a QPointer because a window can outlive the model; a call after that
        // does nothing. A figure without a window gets no callback here.
        if (FigureWindow *window = figure->window())
            window->contentChanged = [model = QPointer<Projecttree>(this)] {
                if (model)
                    emit model->projectchanged(true);
            };
    }
}

void Projecttree::unfollow(const ProjectItem &item)
{
    if (const auto workbook = item.workbook()) {
        m_followed.erase(workbook.get());
    } else if (const auto figure = item.figure()) {
        if (FigureWindow *window = figure->window())
            window->contentChanged = nullptr;
    }
}

void Projecttree::addDataItem(std::shared_ptr<TvnSamData> newdata, const std::optional<QString> &name)
{
    storeDataItem(ProjectItem(std::move(newdata)), name);
}

void Projecttree::addDataItem(std::shared_ptr<FramestackData> newdata, const std::optional<QString> &name)
{
    storeDataItem(ProjectItem(std::move(newdata)), name);
}

QString Projecttree::addTableItem(std::shared_ptr<TvnTbModel> newtable, const std::optional<QString> &name)
{
    ProjectKind &target = targetKind(QStringLiteral("Table"));
    const QString chosen = chooseName(QStringLiteral("Table"), target, nextTableItem, name, true);
    const ProjectItem item(std::move(newtable));
    target.insert(chosen, item);
    follow(item);
    emit projectchanged(true);
    currentviewupdate();
    return chosen;
}

ItemAddress Projecttree::addnewTable()
{
    auto workbook = std::make_shared<TvnTbModel>();
    workbook->newtable(QStringLiteral("Sheet1"));
    const QString name = addTableItem(workbook);
    // Without a current root addTableItem has already thrown, so the optional is not read empty.
    return {*m_currentRoot, QStringLiteral("Table"), name};
}

ItemAddress Projecttree::addnewTablewithdata(const SheetData &data, const std::optional<QString> &tablename)
{
    auto workbook = std::make_shared<TvnTbModel>();
    workbook->newsheetwithdata(data);
    const QString name = addTableItem(workbook, tablename);
    return {*m_currentRoot, QStringLiteral("Table"), name};
}

void Projecttree::addFigureItem(std::shared_ptr<FigureRecord> newfig, const std::optional<QString> &name)
{
    // the project holds the figure's content: the document a window is a view of, else the window
    if (newfig && !newfig->content && newfig->formID && newfig->window()) {
        // A window that offers no document becomes the content itself, through an adapter that
        // works while the window lives. Content already set on the record is left alone.
        newfig->content = newfig->window()->content();
        if (!newfig->content)
            newfig->content = windowContent(*newfig);
    }
    // The check comes before chooseName, so a refused record uses up no generated name.
    if (!newfig || !newfig->content)
        throw KeyError(QStringLiteral("'formID'"));
    ProjectKind &target = targetKind(QStringLiteral("Figure"));
    const QString chosen = chooseName(QStringLiteral("Figure"), target, nextFigureItem, name, true);
    // The chosen name can differ from the requested one, so the content, the chart window and its
    // frame all take it, before newfig is moved from below.
    newfig->content->setItemname(chosen);
    if (FigureWindow *window = newfig->window())
        window->figureWidget()->setWindowTitle(chosen);
    if (newfig->formID)
        newfig->formID->setWindowTitle(chosen);
    const ProjectItem item(std::move(newfig));
    target.insert(chosen, item);
    follow(item);
    emit projectchanged(true);
    currentviewupdate();
}

}  // namespace tvn::project
