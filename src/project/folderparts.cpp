// The parts of a folder's archive: their description, the write of one part (the save's and the
// folder exports'), and the reading of a folder archive.
#include "project/folderparts.h"

#include <QFile>
#include <QLoggingCategory>

#include "base/errormessage.h"
#include "base/errors.h"
#include "project/fileprogress.h"
#include "project/projecttree.h"
#include "project/scratchdir.h"
#include "project/ziparchive.h"

Q_DECLARE_LOGGING_CATEGORY(lcProjecttree)

namespace tvn::project {

const FolderPart *folderPartOf(const QString &member)
{
    for (const FolderPart &part : kFolderParts)
        if (member == QLatin1String(part.member))
            return &part;
    return nullptr;
}

const FolderPart *folderPartOfKind(const QString &kind)
{
    for (const FolderPart &part : kFolderParts)
        if (kind == QLatin1String(part.kind))
            return &part;
    return nullptr;
}

Projecttree::PartWrite Projecttree::writeFolderPart(const QString &folder, const FolderPart &part,
                                                    const QString &target, QList<FigureLoss> *leftOut)
{
    PartWrite out;
    // a part the open refused whole goes back as it came while nothing was added in its place
    if (writeRefusedPart(folder, QLatin1String(part.member), QLatin1String(part.kind), target)) {
        out.asRefused = true;
        return out;
    }
    const QString kind = QLatin1String(part.kind);
    if (kind == QLatin1String("Data"))
        savedatafolder(target, folder);
    else if (kind == QLatin1String("Table"))
        saveonetablefolder(target, folder);
    else
        out.failures = saveonefigfolderv2(target, folder, leftOut);
    return out;
}

LoadProblems Projecttree::readFolderArchive(const QString &folderArchive, qint64 before,
                                            const std::function<PartReading(const QString &)> &readFigures)
{
    if (!m_currentRoot)
        throw KeyError(QStringLiteral("None"));
    const QString foldername = *m_currentRoot;
    io::zipfile::Reader folder(folderArchive, projectRules());
    const ScratchDir temp;
    LoadProblems told;
    // Only the parts' fixed member names are extracted, under names of our own. Each part is read
    // on its own: a folder without one (or with a damaged one) keeps what the others hold. What a
    // part could not read is told by folder and member: the scratch files mean nothing to the user.
    for (const FolderPart &part : kFolderParts) {
        const QString name = QLatin1String(part.member), kind = QLatin1String(part.kind);
        const QString file = temp.filePath(name);
        const auto named = [&](QString text) {
            return text.replace(file, QStringLiteral("%1/%2").arg(foldername, name)).replace(folderArchive, foldername);
        };
        const auto line = [&](LoadProblem::What what, LoadProblem::Fate fate, const QString &why) {
            LoadProblem p;
            p.what = what;
            p.fate = fate;
            p.name = name;
            p.why = named(why);
            told << p;
        };
        const QString step = QStringLiteral("%1: %2").arg(foldername, kind);
        const qint64 size = folder.contains(name) ? qint64(folder.size(name)) : 0;
        const qsizetype keptBefore = m_kept.value(foldername).size();
        try {
            if (!folder.contains(name))
                throw KeyError(QStringLiteral("the folder has no part %1").arg(name));
            reportFileProgress(step, before);
            folder.extract(name, file, kMemberLimit, [&](std::uint64_t done) {
                if (size >= kLongCopy)
                    reportFileProgress(copyStep(step, double(done) / double(size)), before);
            });
            // a large sheet or recording is a long part: its reads say how far they got
            const PartProgress inPart(step, before, size);
            PartReading read;
            if (kind == QLatin1String("Data"))
                read.lost = loaddatafolder(file, &read.notes);
            else if (kind == QLatin1String("Table"))
                read.lost = loadtablefolder(file, &read.notes);
            else if (readFigures)
                read = readFigures(file);
            for (const QString &l : read.lost)
                line(LoadProblem::What::Item, LoadProblem::Fate::LeftOut, l);
            for (const QString &l : read.notes)
                line(LoadProblem::What::Item, LoadProblem::Fate::Read, l);
        } catch (const std::exception &e) {
            qCDebug(lcProjecttree).noquote() << errorMessage(e);
            // A part refused whole (a file the file check does not pass) gave the folder no item
            // of its kind: it is kept as it came and each save writes it back, so that a save does
            // not lose what the open could not read. One that gave some items is lost in part.
            LoadProblem::Fate fate = LoadProblem::Fate::LeftOut;
            if (folder.contains(name) && m_kept.value(foldername).size() == keptBefore &&
                holdsNoItems(foldername, kind)) {
                try {
                    keepRefusedPart(foldername, name, folder, named(errorMessage(e)));
                    fate = LoadProblem::Fate::KeptAsStored;
                } catch (const std::exception &again) {
                    qCDebug(lcProjecttree).noquote() << errorMessage(again);
                }
            }
            line(LoadProblem::What::Member, fate, errorMessage(e));
        }
        QFile::remove(file);
        before += size;
    }
    // A newer version's part, a note beside the parts: kept as it is for the next save.
    QStringList carried;
    for (const QString &member : folder.names()) {
        if (folderPartOf(member))
            continue;
        try {
            // an archive holds one member of a name: a second one could not be written back
            if (carried.contains(member))
                throw KeyError(QStringLiteral("the folder holds two members of this name"));
            carried << member;
            carryMember(foldername, member, folder);
            qCInfo(lcProjecttree).noquote()
                << QStringLiteral("folder %1: %2 is not read by this version and is kept as it is")
                       .arg(foldername, member);
        } catch (const std::exception &e) {
            LoadProblem p;
            p.what = LoadProblem::What::Member;
            p.name = member;
            p.keepFailure = errorMessage(e).replace(folderArchive, foldername);
            told << p;
        }
    }
    return told;
}

}  // namespace tvn::project
