// The project file and the recording, workbook and figure folder files inside it.
#include <cstdio>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>

#include <pwd.h>
#include <unistd.h>

#include "base/errormessage.h"
#include "base/errors.h"
#include "base/fileops.h"
#include "base/textcontext.h"
#include "base/version.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "project/projecttree.h"

#include "project/fileprogress.h"
#include "project/scratchdir.h"
#include "project/storedframes.h"
#include "project/ziparchive.h"

Q_LOGGING_CATEGORY(lcProjecttree, "tarvena.project.projecttree")

namespace tvn::project {

namespace {

// The save's refusal is shown by the main window, in its context.
constexpr TextContext ctr{"Tarvena"};

void printLine(const QString &text)
{
    qCDebug(lcProjecttree).noquote() << text;
}

// A JSON string as Python's json.dumps writes it (ensure_ascii: \u escapes beyond ASCII).
QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        default:
            if (u < 0x20 || u > 0x7e)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0')).toLatin1();
            else
                out += char(u);
        }
    }
    return out + "\"";
}

QString loginName()
{
    if (const passwd *pw = getpwuid(geteuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    for (const char *var : {"LOGNAME", "USER", "USERNAME"})
        if (qEnvironmentVariableIsSet(var))
            return qEnvironmentVariable(var);
    throw Error(QStringLiteral("cannot obtain the login name"));
}

// A stored list of names; FormatError for any other value, which read as no names would read an
// item as empty.
QStringList textList(const h5::PyValue &value, const QString &what)
{
    const QVariant list = h5::toVariant(value);
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
        throw FormatError(
            QStringLiteral("%1 holds %2, not a list of names").arg(what, QString::fromLatin1(list.typeName())));
    QStringList out;
    for (const QVariant &v : list.toList())
        out << v.toString();
    return out;
}

// Names that the files cannot hold apart as group names.
void checkGroupName(const QString &name, const QString &what)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw ValueError(QStringLiteral("the %1 name '%2' cannot be stored in the file").arg(what, name));
}

}  // namespace

QString notSavedHead(const QString &path)
{
    // a save under a new name left no old file behind, and wrote none
    return QFileInfo::exists(path) ? ctr("the project was not saved: %1 was left as it was").arg(path)
                                   : ctr("the project was not saved: %1 was not written").arg(path);
}

QByteArray Projecttree::projectinfo() const
{
    return "{\n  \"version\": " + jsonString(version) +
           ",\n  \"software\": \"Tarvena\",\n  \"Author\": " + jsonString(loginName()) +
           ",\n  \"Developer\": \"Tarvena developers\"\n}";
}

std::pair<bool, QString> Projecttree::saveproject(const QString &fname, const LossCheck &acceptLosses)
{
    QString message = QStringLiteral("save project finished!");
    QString failed;
    QStringList losses;                                  // what could not be written, when the caller may accept that
    bool figuresOnly = true;                             // every loss is a figure's
    QList<std::pair<QString, QString>> replacedRefused;  // (folder, member) of refused parts left out
    std::vector<std::shared_ptr<FigureContent>> lostParts;  // figures written without parts of their files
    const QByteArray info = projectinfo();
    // What saves that were killed left behind goes before this one adds its own.
    io::zipfile::removeLeftovers(fname);
    removeStaleScratch();
    ScratchDir temp;
    temp.noteTarget(fname);
    io::zipfile::Writer archive(fname);
    archive.setComment(info);
    int index = 0;
    qint64 bytes = 0;  // of the parts written so far, before they are packed
    // a long archive is copied together at its commit: the step says how far the copy got
    const auto tellCopy = [&](io::zipfile::Writer &zip, const QString &what, qint64 size) {
        if (size >= kLongCopy)
            zip.onProgress([&bytes, what](double done) { reportFileProgress(copyStep(what, done), bytes); });
    };
    for (const QString &folder : project.keys()) {
        const qint64 folderStart = bytes;
        // Temporary files are named by position: folder names come from files and are no paths.
        const QString folderArchive = temp.filePath(QStringLiteral("folder%1.tvnfd").arg(index++));
        {
            io::zipfile::Writer folderZip(folderArchive);
            QStringList written;
            for (const FolderPart &part : kFolderParts) {
                const QString member = QLatin1String(part.member), kind = QLatin1String(part.kind);
                const QString path = temp.filePath(QStringLiteral("folder%1-%2").arg(index).arg(member));
                const QString step = QStringLiteral("%1: %2").arg(folder, kind);
                try {
                    // one large sheet or recording is a long part: its writes say how far they got
                    const PartProgress inPart(step, bytes);
                    // A part the open refused whole goes back as it came while nothing was added
                    // in its place; once items were, they take its place, if accepted.
                    if (refusedPart(folder, member) && !holdsNoItems(folder, kind)) {
                        const QString line =
                            QStringLiteral("folder %1: the %2 of its stored %3 file %4, which could not be read; "
                                           "the %2 made in the folder since take its place")
                                .arg(folder, QLatin1String(part.items), QLatin1String(part.file), member);
                        if (!acceptLosses)
                            throw Error(line);
                        losses << line;
                        figuresOnly = figuresOnly && kind == QLatin1String("Figure");
                        replacedRefused.append({folder, member});
                    }
                    QList<FigureLoss> leftOut;
                    const PartWrite w = writeFolderPart(folder, part, path, acceptLosses ? &leftOut : nullptr);
                    // the folder's other figures are in the file: only these would be lost
                    if (!w.failures.isEmpty() && !acceptLosses)
                        throw Error(w.failures.join(QStringLiteral("; ")));
                    for (const QString &f : w.failures)
                        losses << QStringLiteral("folder %1, figure %2").arg(folder, f);
                    // a figure written without a part of its file loses a part, not a figure
                    for (const FigureLoss &l : leftOut) {
                        losses << QStringLiteral("folder %1, figure %2, %3").arg(folder, l.figure, l.part.text());
                        figuresOnly = false;
                        lostParts.push_back(l.content);
                    }
                    bytes += QFileInfo(path).size();
                    folderZip.addFile(member, path);
                    written << path;
                } catch (const std::exception &e) {
                    const QString text = errorMessage(e);
                    printLine(text);
                    failed = QStringLiteral("%1\nsave %2-%3 failed: %4").arg(failed, folder, kind, text);
                }
            }
            // what this version could not read goes back as it came
            for (const CarriedMember &c : m_carried.value(folder))
                if (!c.refusedPart())
                    folderZip.addFile(c.member, c.file);
            // Every part is still tried, so the message names all that failed; the archives are
            // only put together when nothing did: a project with a failed part is not written over
            // the previous file, where the partial file would replace a complete project.
            if (failed.isEmpty()) {
                tellCopy(folderZip, folder, bytes - folderStart);
                folderZip.commit();
            }
            // The folder archive holds them now: the scratch folder needs not hold them twice.
            for (const QString &path : written)
                QFile::remove(path);
        }
        if (failed.isEmpty())
            archive.addFile(folder + QStringLiteral(".tvnfd"), folderArchive);
    }
    const auto notSaved = [&]() -> std::pair<bool, QString> {
        return {false, notSavedHead(fname) + failed +
                           (losses.isEmpty() ? QString() : QLatin1Char('\n') + losses.join(QLatin1Char('\n')))};
    };
    if (!failed.isEmpty())
        return notSaved();
    // asked before anything is written over the file: the rest of the project is whole
    if (!losses.isEmpty() && !acceptLosses(losses, figuresOnly))
        return notSaved();
    reportFileProgress(QStringLiteral("%1").arg(QFileInfo(fname).fileName()), bytes);
    tellCopy(archive, QFileInfo(fname).fileName(), bytes);
    archive.commit();
    // the project no longer holds those files: later saves need not ask about them again
    for (const auto &[folder, member] : replacedRefused)
        dropRefused(folder, member);
    for (const std::shared_ptr<FigureContent> &content : lostParts)
        content->letGoStored();
    reportFileProgress(QString(), bytes);
    return {true, message};
}

QString Projecttree::savedatafolder(const QString &file_obj, const QString &rootitem)
{
    const ProjectKind &node = project.at(rootitem).at(QStringLiteral("Data"));
    const QStringList names = node.keys();
    QList<KeptItem> kept;
    for (const KeptItem &k : m_kept.value(rootitem))
        if (k.kind == QLatin1String("Data"))
            kept << k;
    QStringList listed = names;
    for (const KeptItem &k : kept)
        listed << k.name;
    for (const QString &name : listed)
        checkGroupName(name, QStringLiteral("item"));
    h5::File file = h5::File::create(file_obj);
    const h5::Group root = file.root();
    h5::markPyTablesRoot(root);
    h5::writeAttribute(root.id(), QStringLiteral("datalist"), h5::fromStringList(listed));
    for (const KeptItem &k : kept)
        k.stored.copyTo(root, k.name);
    // Every group carries the filter settings its sweeps and frames are given, as PyTables marks a
    // group created with them.
    const GroupFilters filters;
    for (const QString &name : names) {
        const ProjectItem &item = node.at(name);
        const h5::Group group = h5::createPyGroup(root, name);
        h5::writeAttribute(group.id(), QStringLiteral("FILTERS"), h5::PyValue(filters.packed));
        if (auto rec = item.recording()) {
            h5::writeAttribute(group.id(), QStringLiteral("fileinfo"),
                               h5::fromVariant(QVariant::fromValue(rec->fileinfo())));
            h5::writeAttribute(group.id(), QStringLiteral("tvntype"), h5::PyValue(rec->tvntype));
            rec->todf(file, group, filters);
            writeKeptRecords(item, group);
        } else if (auto cam = item.camera()) {
            h5::writeAttribute(group.id(), QStringLiteral("fileinfo"),
                               h5::fromVariant(QVariant::fromValue(cam->fileinfo())));
            h5::writeAttribute(group.id(), QStringLiteral("tvntype"), h5::PyValue(cam->tvntype));
            cam->todf(file, group, filters);
            writeKeptRecords(item, group);
        } else {
            throw TypeError(QStringLiteral("'%1' is not a recording").arg(name));
        }
    }
    file.commit();
    return file_obj;
}

namespace {

// The channels of one recording, for a workbook read back to share its trace with.
void appendTraces(const TvnSamData &rec, std::vector<FitArray::KnownTrace> &traces)
{
    for (const QString &sweepname : rec.sweeps()) {
        const TracestoreSweep &sweep = rec.sweep(sweepname);
        for (const QString &channel : sweep.channels()) {
            auto samples = std::make_shared<const SampleArray>(sweep.channelPtr(channel)->data());
            const SampleView view = samples->view();
            FitArray::KnownTrace t;
            t.rows = qsizetype(samples->size());
            if (view.isDouble())
                t.samples.f64 = view.f64().data();
            else
                t.samples.f32 = view.f32().data();
            t.samples.owner = std::move(samples);
            traces.push_back(std::move(t));
        }
    }
}

// Every channel of the project's recordings, in project order.
std::vector<FitArray::KnownTrace> recordingTraces(const OrderedDict<QString, ProjectFolder> &project)
{
    std::vector<FitArray::KnownTrace> traces;
    for (const auto &[folder, kinds] : project) {
        const ProjectKind *data = kinds.find(QStringLiteral("Data"));
        if (!data)
            continue;
        for (const auto &[name, item] : *data)
            if (const auto rec = item.recording())
                appendTraces(*rec, traces);
    }
    return traces;
}

}  // namespace

void Projecttree::loadsampdataitem(const h5::Group &root, const QString &key)
{
    const h5::Group group = root.openGroup(key);
    auto rec = std::make_shared<TvnSamData>();
    KeptRecords kept;
    rec->setFileinfo(*kept.read(group, QStringLiteral("fileinfo")));
    QStringList sweeps;
    if (h5::hasAttribute(group.id(), QStringLiteral("sweeplist"))) {
        sweeps = textList(h5::readAttribute(group.id(), QStringLiteral("sweeplist")), QStringLiteral("sweeplist"));
    } else {
        // Older files: sweeps in the numeric order of their names ("sweep9" before "sweep10").
        sweeps = inNumberOrder(group.children(), 5);
    }
    const bool oldLayout = versionNumber(version) < 240;
    for (const QString &sweepname : sweeps) {
        const h5::Group sweepgroup = group.openGroup(sweepname);
        // a sweep without its channel list is read from the group's listing: one bad item no
        // longer loses the whole folder
        const QStringList channels = oldLayout || !h5::hasAttribute(sweepgroup.id(), QStringLiteral("channellist"))
                                         ? sweepgroup.children()
                                         : textList(h5::readAttribute(sweepgroup.id(), QStringLiteral("channellist")),
                                                    QStringLiteral("channellist"));
        ChannelMap map;
        for (const QString &channel : channels) {
            // In the stored element type: float32 samples stay float32 in memory. The elements are
            // read in order whatever the stored shape, as before.
            const NdArray stored = h5::readNumericArray(sweepgroup, channel);
            SampleArray samples = SampleArray::fromArray(
                stored.ndim() == 1 ? stored : NdArray(stored.dtype(), {stored.size()}, stored.buffer()));
            map.insert(channel,
                       std::make_shared<TvnChannel>(std::move(samples), kept.read(sweepgroup, channel, sweepname)));
        }
        rec->insert(sweepname, std::make_shared<TracestoreSweep>(std::move(map), sweepname));
    }
    addDataItem(rec, key);
    keepRecords(rec, std::move(kept), key);
    if (m_openingTraces)
        appendTraces(*rec, *m_openingTraces);
}

void Projecttree::loadspedataitem(const h5::Group &root, const QString &key)
{
    KeptRecords kept;
    auto cam = readStoredFramestack(root.openGroup(key), kept);
    addDataItem(cam, key);
    keepRecords(cam, std::move(kept), key);
}

void Projecttree::keepRecords(std::shared_ptr<const void> item, KeptRecords records, const QString &key)
{
    if (records.isEmpty())
        return;
    std::erase_if(m_keptRecords, [](const auto &entry) { return entry.second.first.expired(); });
    m_keptLines << records.lines(key);
    m_keptRecords.insert_or_assign(item.get(), std::pair(std::weak_ptr<const void>(item), std::move(records)));
}

// The records an item was read without go back over the empty ones its writer put in their place.
void Projecttree::writeKeptRecords(const ProjectItem &item, const h5::Group &group) const
{
    const auto rec = item.recording();
    const auto cam = item.camera();
    const void *held = rec ? static_cast<const void *>(rec.get()) : cam.get();
    const auto it = m_keptRecords.find(held);
    if (it == m_keptRecords.end() || it->second.first.lock().get() != held)
        return;
    it->second.second.writeBack(group, [&](const QString &part, const QString &name) -> const Dict * {
        if (part.isEmpty())
            return rec ? &rec->fileinfo() : &cam->fileinfo();
        if (rec) {
            const auto *sweep = rec->find(part);
            const auto *channel = sweep ? (*sweep)->channelMap().find(name) : nullptr;
            return channel ? &(*channel)->info() : nullptr;
        }
        const auto frame = cam->find(part);
        const auto *roi = frame ? frame->roiMap()->find(name) : nullptr;
        return roi ? &(*roi)->info() : nullptr;
    });
}

// One bad item no longer loses the whole folder; items of an unknown kind are written back as
// they came.
void Projecttree::keepItem(const h5::Group &root, const QString &name, const QString &tvntype, const QString &kind,
                           const QString &unreadable)
{
    if (!m_currentRoot)
        throw KeyError(QStringLiteral("None"));
    h5::StoredGroup stored(root, name);
    QList<KeptItem> &kept = m_kept[*m_currentRoot];
    // A name the folder already holds would clash on the next save.
    QString chosen = name;
    const ProjectKind &node = project.at(*m_currentRoot).at(kind);
    for (int counter = 0; node.contains(chosen) || isKeptName(kind, chosen); ++counter)
        chosen = QStringLiteral("%1_%2").arg(name).arg(counter);
    kept.append({kind, chosen, tvntype, std::move(stored)});
    const QString item = QStringLiteral("%1/%2/%3").arg(*m_currentRoot, kind, chosen);
    m_unshown << (unreadable.isEmpty() ? QStringLiteral("%1 (%2)").arg(item, tvntype)
                                       : QStringLiteral("%1, which cannot be read: %2").arg(item, unreadable));
    emit projectchanged(true);
}

Projecttree::Opening::Opening(Projecttree &model) : m_model(model)
{
    m_model.m_openingTraces = recordingTraces(m_model.project);
}

Projecttree::Opening::~Opening()
{
    m_model.m_openingTraces.reset();
}

QStringList Projecttree::loaddatafolder(const QString &fileobj, QStringList *kept)
{
    QStringList skipped;
    m_keptLines.clear();
    h5::File file = h5::File::openRead(fileobj);
    const h5::Group root = file.root();
    QStringList names;
    try {
        if (versionNumber(version) < 240) {
            names = inNumberOrder(root.children(), 4);
        } else {
            names = textList(h5::readAttribute(root.id(), QStringLiteral("datalist")), QStringLiteral("datalist"));
        }
    } catch (const Error &e) {
        printLine(e.message());
        qCWarning(lcProjecttree) << QString::fromUtf8("错误重新排序保存的顺序，使用安全方法打开");
        names = root.children();
    }
    printLine(QStringLiteral("Datalist: %1").arg(names.join(QStringLiteral(", "))));
    // One unreadable item costs only itself; the others of the folder are still read.
    for (const QString &name : names) {
        QString type;
        try {
            type = h5::toVariant(h5::readAttribute(root.openGroup(name).id(), QStringLiteral("tvntype"))).toString();
            if (type == QLatin1String("sampleData"))
                loadsampdataitem(root, name);
            else if (type == QLatin1String("speData"))
                loadspedataitem(root, name);
            else
                keepItem(root, name, type);
            printLine(type);
        } catch (const std::exception &e) {
            const QString reason = errorMessage(e);
            printLine(QStringLiteral("cannot read '%1': %2").arg(name, reason));
            // a recording whose kind alone is damaged reads as a recording; camera data is not read
            // as one, which would turn its frames into sweeps and save them so
            if (type != QLatin1String("speData")) {
                try {
                    loadsampdataitem(root, name);
                    continue;
                } catch (const std::exception &again) {
                    printLine(QStringLiteral("'%1' is no recording either: %2").arg(name, errorMessage(again)));
                }
            }
            // Kept as stored and written back by every save: skipped, the next save would write
            // the folder without it.
            try {
                keepItem(root, name, type, QStringLiteral("Data"), reason);
            } catch (const std::exception &keep) {
                skipped << QStringLiteral("cannot read '%1': %2").arg(name, reason);
                printLine(QStringLiteral("'%1' cannot be kept: %2").arg(name, errorMessage(keep)));
            }
        }
    }
    for (const QString &line : std::exchange(m_keptLines, {})) {
        printLine(line);
        if (kept)
            *kept << line;
    }
    return skipped;
}

QString Projecttree::saveonetablefolder(const QString &fileobj, const QString &rootitem)
{
    const ProjectKind &node = project.at(rootitem).at(QStringLiteral("Table"));
    const QStringList names = node.keys();
    for (const QString &name : names)
        checkGroupName(name, QStringLiteral("workbook"));
    h5::File store = h5::File::create(fileobj);
    const h5::Group root = store.root();
    h5::markPyTablesRoot(root);
    h5::writeAttribute(root.id(), QStringLiteral("version"), h5::PyValue(version));
    h5::writeAttribute(root.id(), QStringLiteral("tablelist"), h5::fromStringList(names));
    std::vector<std::pair<QString, const TvnTbModel *>> books;
    for (const QString &name : names)
        books.emplace_back(name, node.at(name).workbook().get());
    TvnTbModel::savefolderstores(store, books);
    store.commit();
    return fileobj;
}

QStringList Projecttree::loadtablefolder(const QString &fileobj, QStringList *kept)
{
    QStringList skipped;
    h5::File store = h5::File::openRead(fileobj);
    const h5::Group root = store.root();
    // While a project is opened the recordings read so far are known already: a walk over every
    // folder for each folder's workbooks made opening quadratic in the folders.
    std::vector<FitArray::KnownTrace> walked;
    if (!m_openingTraces)
        walked = recordingTraces(project);
    const std::vector<FitArray::KnownTrace> &traces = m_openingTraces ? *m_openingTraces : walked;
    FitStoreReads reads;  // what the workbooks read so far hold
    // one bad workbook no longer loses the whole folder; the skipped ones are reported
    for (const QString &name : TvnTbModel::folderstoretables(root)) {
        try {
            const auto workbook = TvnTbModel::readfolderstore(root, name, traces, &reads);
            addTableItem(workbook, name);
            for (const QString &line : workbook->keptAsStored()) {
                const QString named = QStringLiteral("workbook '%1', %2").arg(name, line);
                printLine(named);
                if (kept)
                    *kept << named;
            }
            // the default header written over the file would lose the stored one: the open is one
            // in part, and the save asks where to write
            for (const QString &line : workbook->replacedAtReading())
                skipped << QStringLiteral("workbook '%1', %2").arg(name, line);
        } catch (const std::exception &e) {
            skipped << QStringLiteral("cannot read workbook '%1': %2").arg(name, errorMessage(e));
            printLine(skipped.last());
        }
    }
    return skipped;
}

namespace {

// A figure of the folder that could not be written, and why.
struct FigureFailure {
    QString name, reason;
};

}  // namespace

QStringList Projecttree::saveonefigfolderv2(const QString &file_obj, const QString &rootitem,
                                            QList<FigureLoss> *leftOut)
{
    const qsizetype lostBefore = leftOut ? leftOut->size() : 0;
    const QStringList failures = writeFigureFolder(file_obj, rootitem, leftOut);
    if (failures.isEmpty() && (!leftOut || leftOut->size() == lostBefore))
        return failures;
    // Nothing of the folder's figures changed: the file they were read from goes back as it came,
    // with the group the library could not copy, which a rewrite has to leave out.
    const std::optional<QString> stored = unchangedFigureFile(rootitem);
    if (!stored)
        return failures;
    const QString temp = createTempBeside(file_obj);
    try {
        copyFileInto(*stored, temp, file_obj);
    } catch (const Error &) {
        QFile::remove(temp);
        throw;
    }
    replaceFile(temp, file_obj);
    if (leftOut)
        leftOut->resize(lostBefore);
    qCInfo(lcProjecttree).noquote() << QStringLiteral("folder %1: its figures go back as stored").arg(rootitem);
    return {};
}

QStringList Projecttree::writeFigureFolder(const QString &file_obj, const QString &rootitem, QList<FigureLoss> *leftOut)
{
    const ProjectKind &node = project.at(rootitem).at(QStringLiteral("Figure"));
    // A figure that fails to write itself costs only itself: its group is dropped, the list names
    // the figures that were written, and the failures go back to the caller.
    const auto writeAll = [&](h5::File &store, const QHash<QString, QString> &asStored) {
        const h5::Group root = store.root();
        h5::writeAttribute(root.id(), QStringLiteral("version"), h5::PyValue(version));
        // the groups kept in the file's own bytes step aside, so that no figure written takes
        // their names before they take their items' names
        QHash<QString, QString> aside;
        if (!asStored.isEmpty()) {
            QSet<QString> keep;
            for (const QString &group : asStored)
                keep.insert(group.section(QLatin1Char('/'), -1));
            for (const QString &child : root.children())
                if (!keep.contains(child))
                    root.removeChild(child);
            int n = 0;
            for (auto it = asStored.begin(); it != asStored.end(); ++it) {
                const QString from = it.value().section(QLatin1Char('/'), -1),
                              to = QStringLiteral("\x01kept%1").arg(n++);
                root.moveChild(from, to);
                aside.insert(it.key(), to);
            }
        }
        std::vector<FigureFailure> failures;
        QStringList written;
        for (const QString &name : node.keys()) {
            if (aside.contains(name))
                continue;
            try {
                checkGroupName(name, QStringLiteral("figure"));
                const auto fig = node.at(name).figure();
                if (!fig || !fig->content)
                    throw Error(QStringLiteral("the figure '%1' holds nothing to write").arg(name));
                const h5::Group group = h5::createPyGroup(root, name);
                fig->content->getsavefigIO(store, group);
            } catch (const std::exception &e) {
                if (root.hasChild(name))
                    root.removeChild(name);
                failures.push_back({name, errorMessage(e)});
            }
        }
        for (auto it = aside.begin(); it != aside.end(); ++it) {
            checkGroupName(it.key(), QStringLiteral("figure"));
            root.moveChild(it.value(), it.key());
            node.at(it.key()).figure()->content->writeOverStored(root.openGroup(it.key()));
        }
        for (const QString &name : node.keys())
            if (root.hasChild(name))
                written << name;
        // Figures of kinds this build cannot show go back as they were read.
        for (const KeptItem &k : m_kept.value(rootitem)) {
            if (k.kind != QLatin1String("Figure"))
                continue;
            checkGroupName(k.name, QStringLiteral("figure"));
            k.stored.copyTo(root, k.name);
            written << k.name;
        }
        h5::writeAttribute(root.id(), QStringLiteral("figurelist"), h5::fromStringList(written));
        store.commit();
        return failures;
    };
    const auto lines = [](const std::vector<FigureFailure> &failures) {
        QStringList out;
        for (const FigureFailure &f : failures)
            out << QStringLiteral("%1: %2").arg(f.name, f.reason);
        return out;
    };
    // What the figures written anew leave out of their stored files: given to the caller to ask
    // about, or else a failure of the figure, so that nothing leaves a file unasked.
    const auto withLosses = [&](QStringList lines) {
        for (const QString &name : node.keys()) {
            const auto fig = node.at(name).figure();
            if (!fig || !fig->content)
                continue;
            for (const LoadProblem &part : fig->content->leftOutBySave()) {
                if (leftOut)
                    leftOut->append({name, part, fig->content});
                else
                    lines << QStringLiteral("%1: %2").arg(name, part.text());
            }
        }
        return lines;
    };
    std::vector<FigureFailure> failures;
    {
        h5::File store = h5::File::create(file_obj);
        h5::markPyTablesRoot(store.root());
        failures = writeAll(store, {});
    }
    // A figure read as stored whose group the library cannot copy (a part of it it cannot decode)
    // would cost the whole save: the groups of one file the figures were read from go back in
    // that file's own bytes, a copy of which takes the folder's other figures in place of its own.
    QString base;
    QHash<QString, QString> asStored;
    for (const FigureFailure &f : failures) {
        const auto fig = node.at(f.name).figure();
        const std::optional<std::pair<QString, QString>> at =
            fig && fig->content ? fig->content->storedGroup() : std::nullopt;
        if (!at || (!base.isEmpty() && at->first != base))
            continue;
        base = at->first;
        asStored.insert(f.name, at->second);
    }
    if (asStored.isEmpty())
        return withLosses(lines(failures));
    try {
        h5::File store = h5::File::createFrom(file_obj, base);
        const std::vector<FigureFailure> left = writeAll(store, asStored);
        qCInfo(lcProjecttree).noquote() << QStringLiteral("folder %1: %2 kept in the bytes of their stored file")
                                               .arg(rootitem, QStringList(asStored.keys()).join(QStringLiteral(", ")));
        return withLosses(lines(left));
    } catch (const std::exception &e) {
        printLine(QStringLiteral("folder %1: the stored figures cannot be kept in their file: %2")
                      .arg(rootitem, errorMessage(e)));
        return withLosses(lines(failures));
    }
}

std::optional<QString> Projecttree::unchangedFigureFile(const QString &rootitem) const
{
    const ProjectKind &node = project.at(rootitem).at(QStringLiteral("Figure"));
    QString base;
    QStringList names;
    for (const QString &name : node.keys()) {
        const auto fig = node.at(name).figure();
        const std::optional<std::pair<QString, QString>> at =
            fig && fig->content ? fig->content->unchangedFrom() : std::nullopt;
        if (!at || at->second != QLatin1Char('/') + name || (!base.isEmpty() && at->first != base))
            return std::nullopt;
        base = at->first;
        names << name;
    }
    if (base.isEmpty())
        return std::nullopt;
    for (const KeptItem &k : m_kept.value(rootitem))
        if (k.kind == QLatin1String("Figure"))
            names << k.name;
    // the list this save would write is the stored one: no figure came, went or moved
    try {
        const h5::File store = h5::File::openRead(base);
        const QVariantList listed =
            h5::toVariant(h5::readAttribute(store.root().id(), QStringLiteral("figurelist"))).toList();
        if (listed.size() != names.size())
            return std::nullopt;
        for (qsizetype i = 0; i < names.size(); ++i)
            if (listed[i].typeId() != QMetaType::QString || listed[i].toString() != names[i])
                return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
    return base;
}

QString Projecttree::savetvntable(const QString &fileobj, const QString &rootitem, const QString &childitem,
                                  const QString &itemrname) const
{
    const auto workbook = project.at(rootitem).at(childitem).at(itemrname).workbook();
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(itemrname));
    return workbook->savetvntable(fileobj);
}

}  // namespace tvn::project
