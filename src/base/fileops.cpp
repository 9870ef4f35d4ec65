/*
 * Puts new file content in place of a target only once the content is complete, and turns failures
 * into IOError messages a user can read. There are two routes: a caller makes a temporary with
 * createTempBeside, fills it (copyFileInto can do so) and ends with replaceFile, or it hands bytes
 * or an encoder to writeWholeFile, which goes through QSaveFile and commitSaveFile. writeFailure
 * adds the disk and what became of the old file to the reason. requireFreeSpace can be asked
 * before a large write.
 */
#include "base/fileops.h"

#include <cstdio>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QTemporaryFile>

#include "base/errors.h"

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstring>

#include <unistd.h>
#endif

namespace tvn {

namespace {

// Permissions a new file gets from the user's umask. Temporary files are created private (0600),
// which a finished project or table file should not stay.
QFileDevice::Permissions defaultPermissions()
{
    // With this mask a new file gets 0666 & ~022 = 0644: the owner reads and writes, group and
    // others read.
    unsigned mask = 022;
#ifdef Q_OS_LINUX
    // The umask cannot be read without changing it, which races with other threads; the kernel
    // reports it here.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly | QIODevice::Text)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const unsigned v = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    mask = v;
                break;
            }
        }
    }
#endif
    // The mask clears bits from 0666, so no execute bit is ever set. A mask of 027 leaves 0640:
    // read and write for the owner, read for the group, nothing for others.
    const unsigned mode = 0666u & ~mask;
    QFileDevice::Permissions p;
    if (mode & 0400u)
        p |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & 0200u)
        p |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & 0040u)
        p |= QFileDevice::ReadGroup;
    if (mode & 0020u)
        p |= QFileDevice::WriteGroup;
    if (mode & 0004u)
        p |= QFileDevice::ReadOther;
    if (mode & 0002u)
        p |= QFileDevice::WriteOther;
    return p;
}

}  // namespace

// A target ending in a slash has an empty file name and is refused here. The temporary shares the
// target's folder, hence normally its file system, which the rename in replaceFile depends on.
QString createTempBeside(const QString &target)
{
    const QFileInfo info(target);
    if (info.fileName().isEmpty() || !info.absoluteDir().exists())
        throw IOError(QStringLiteral("cannot write '%1': the folder does not exist").arg(target));
    QTemporaryFile temp(info.absoluteDir().filePath(QStringLiteral(".%1.XXXXXX").arg(info.fileName())));
    // Without this the file would be deleted when `temp` goes out of scope; from here on the
    // caller owns it and must move or remove it.
    temp.setAutoRemove(false);
    if (!temp.open())
        throw IOError(QStringLiteral("cannot write '%1': %2").arg(target, temp.errorString()));
    return temp.fileName();
}

void replaceFile(const QString &temp, const QString &target)
{
    const QFileInfo old(target);
    // Set before the move, so the target never shows up under its own name with the temporary's
    // private mode.
    QFile::setPermissions(temp, old.exists() ? old.permissions() : defaultPermissions());
#ifdef Q_OS_WIN
    // MoveFileExW refuses an existing target unless told to replace it; write-through makes it
    // return only after the move has reached the disk.
    const bool moved =
        MoveFileExW(reinterpret_cast<const wchar_t *>(temp.utf16()), reinterpret_cast<const wchar_t *>(target.utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
    const bool moved = std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0;
#endif
    if (!moved) {
        QFile::remove(temp);
        throw IOError(QStringLiteral("cannot write '%1': the finished file could not replace it").arg(target));
    }
}

QString diskOf(const QString &path)
{
    QFileInfo info(path);
    // the folder that will hold the file, when the file is not there yet
    QString existing = info.exists() ? info.absoluteFilePath() : info.absolutePath();
    // A path whose folders are missing too is climbed to the nearest one that exists: with only
    // /data present, /data/new/sub/a.bin is looked up as /data.
    while (!existing.isEmpty() && !QFileInfo::exists(existing) && existing != QDir::rootPath())
        existing = QFileInfo(existing).absolutePath();
    const QStorageInfo storage(existing);
    if (!storage.isValid())
        return QString();
    return QStringLiteral("the disk mounted at %1 (%2, %3 bytes free)")
        .arg(storage.rootPath(), QString::fromLocal8Bit(storage.device()))
        .arg(storage.bytesAvailable());
}

// The order matters: an earlier write error comes first, then flush hands Qt's buffer to the
// system, and only then can fsync cover those bytes. EINVAL and EROFS are let through, as they
// mean the file cannot be synced at all rather than that bytes were lost.
void commitSaveFile(QSaveFile &file)
{
    const QString target = file.fileName();
    QString reason;
    if (file.error() != QFileDevice::NoError)
        reason = file.errorString();
    else if (!file.flush())
        reason = file.errorString();
#ifndef Q_OS_WIN
    // A disk that takes the bytes into its cache may still refuse them when they are stored.
    else if (::fsync(file.handle()) != 0 && errno != EINVAL && errno != EROFS)
        reason = QString::fromLocal8Bit(std::strerror(errno));
#endif
    if (reason.isEmpty() && file.commit())
        return;
    // An empty reason here means commit itself failed, so its error is fetched now; otherwise
    // commit was never called and the pending file is discarded.
    if (reason.isEmpty())
        reason = file.errorString();
    else
        file.cancelWriting();
    throw IOError(writeFailure(target, reason));
}

// Call it only while the target is still untouched: whether "the old file was kept" is judged by
// the target existing now.
QString writeFailure(const QString &target, const QString &reason)
{
    const QString disk = diskOf(target);
    // a write to a new name keeps no old file: it wrote none, and the user need look for none
    const QString left =
        QFileInfo::exists(target) ? QStringLiteral("the old file was kept") : QStringLiteral("no file was written");
    return disk.isEmpty() ? QStringLiteral("cannot write '%1': %2; %3").arg(target, reason, left)
                          : QStringLiteral("cannot write '%1': %2, on %3; %4").arg(target, reason, disk, left);
}

namespace {

QSaveFile *openWhole(QSaveFile &file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw IOError(QStringLiteral("cannot write '%1': %2").arg(file.fileName(), file.errorString()));
    return &file;
}

// A write the system cut short without an error would otherwise be committed as the whole file.
void writeAndCommit(QSaveFile &file, const QByteArray &bytes)
{
    // A short write that did set an error passes on to commitSaveFile, which reports that error
    // with its own text.
    if (file.write(bytes) != bytes.size() && file.error() == QFileDevice::NoError) {
        file.cancelWriting();
        throw IOError(writeFailure(file.fileName(), QStringLiteral("only part of it was written")));
    }
    commitSaveFile(file);
}

}  // namespace

void writeWholeFile(const QString &target, const QByteArray &bytes)
{
    QSaveFile file(target);
    writeAndCommit(*openWhole(file), bytes);
}

// The encoder writes to memory, so its exception reaches the caller with its type unchanged and
// before any byte went to the file.
void writeWholeFile(const QString &target, const std::function<void(QIODevice *)> &encode)
{
    QSaveFile file(target);
    openWhole(file);
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    try {
        encode(&encoded);
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    writeAndCommit(file, encoded.data());
}

// Write errors name `target`, since the user does not know the temporary's name. A failure leaves
// `into` partly written for the caller to remove.
void copyFileInto(const QString &source, const QString &into, const QString &target)
{
    QFile in(source), out(into);
    if (!in.open(QIODevice::ReadOnly))
        throw IOError(QStringLiteral("cannot read '%1': %2").arg(source, in.errorString()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw IOError(writeFailure(target, out.errorString()));
    constexpr qint64 kBlock = qint64(1) << 22;
    QByteArray block;
    // A 10 MiB file comes as blocks of 4, 4 and 2 MiB. An empty block means either the end or a
    // read error, which the check after the loop tells apart.
    while (!(block = in.read(kBlock)).isEmpty())
        if (out.write(block) != block.size())
            throw IOError(writeFailure(target, out.errorString()));
    if (in.error() != QFileDevice::NoError)
        throw IOError(QStringLiteral("cannot read '%1': %2").arg(source, in.errorString()));
    // Bytes may still sit in the buffer, and the destructor could not report that they failed to
    // get out.
    if (!out.flush())
        throw IOError(writeFailure(target, out.errorString()));
}

std::optional<std::uint64_t> freeBytes(const QString &folder)
{
    const QStorageInfo storage(folder);
    // A negative count means unknown; cast to unsigned it would look like an enormous free space.
    if (!storage.isValid() || storage.bytesAvailable() < 0)
        return std::nullopt;
    return std::uint64_t(storage.bytesAvailable());
}

// A need equal to the free space passes. Nothing is reserved, so the write that follows can still
// run out and must handle that.
void requireFreeSpace(const QString &folder, std::uint64_t bytes, const QString &what)
{
    const std::optional<std::uint64_t> free = freeBytes(folder);
    if (!free)
        return;
    const std::uint64_t available = *free;
    if (bytes > available)
        throw IOError(QStringLiteral("%1 needs %2 bytes, but only %3 bytes are free in %4")
                          .arg(what)
                          .arg(bytes)
                          .arg(available)
                          .arg(folder));
}

}  // namespace tvn
