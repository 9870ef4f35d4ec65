#include "project/scratchdir.h"

#include <cerrno>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/errors.h"
#include "io/zipfile.h"

namespace tvn::project {

namespace {

const QString kLockName = QStringLiteral(".lock");
const QString kPendingLockName = QStringLiteral(".lock-new");
const QString kTargetName = QStringLiteral(".target");

QString pattern()
{
    return QDir::tempPath() + QStringLiteral("/tarvena-XXXXXX-tvn");
}

}  // namespace

ScratchDir::ScratchDir() : m_dir(pattern())
{
    if (!m_dir.isValid())
        throw IOError(QStringLiteral("cannot create a temporary folder: %1").arg(m_dir.errorString()));
    // The lock is taken under another name and then renamed into place: a lock file that others
    // can open unlocked, even for a moment, lets another instance's clean-up take the folder.
    const QByteArray pending = QFile::encodeName(m_dir.filePath(kPendingLockName));
    const QByteArray lock = QFile::encodeName(m_dir.filePath(kLockName));
    m_lock = ::open(pending.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0 || ::rename(pending.constData(), lock.constData()) != 0)
        throw IOError(QStringLiteral("cannot lock the temporary folder %1").arg(m_dir.path()));
}

ScratchDir::~ScratchDir()
{
    // The folder goes first (QTemporaryDir), then the lock: nobody else removes it meanwhile.
    m_dir.remove();
    if (m_lock >= 0)
        ::close(m_lock);
}

void ScratchDir::noteTarget(const QString &target) const
{
    QFile note(m_dir.filePath(kTargetName));
    const QByteArray text = QFileInfo(target).absoluteFilePath().toUtf8();
    if (!note.open(QIODevice::WriteOnly | QIODevice::Truncate) || note.write(text) != text.size())
        throw IOError(QStringLiteral("cannot write in the temporary folder %1").arg(m_dir.path()));
}

int removeStaleScratch()
{
    static const QRegularExpression ours(QStringLiteral("^tarvena-[A-Za-z0-9]{6}-tvn$"));
    const QDir temp(QDir::tempPath());
    const QDateTime dayAgo = QDateTime::currentDateTimeUtc().addDays(-1);
    int removed = 0;
    for (const QString &entry : temp.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System)) {
        if (!ours.match(entry).hasMatch())
            continue;
        const QString folder = temp.filePath(entry);
        struct stat st;
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        const QByteArray lockPath = QFile::encodeName(folder + QLatin1Char('/') + kLockName);
        const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        bool stale = false;
        if (fd >= 0)
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        else  // a folder of an older build, or one whose lock is not made yet
            stale = errno == ENOENT && QFileInfo(folder).lastModified().toUTC() < dayAgo;
        if (stale) {
            // The writer of the noted target keeps its partial file locked while it lives, so
            // removeLeftovers takes only those of killed writers.
            QFile note(folder + QLatin1Char('/') + kTargetName);
            if (note.open(QIODevice::ReadOnly)) {
                const QString target = QString::fromUtf8(note.read(1 << 16));
                if (QFileInfo(target).isAbsolute())
                    io::zipfile::removeLeftovers(target);
            }
        }
        if (stale && QDir(folder).removeRecursively())
            ++removed;
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}

}  // namespace tvn::project
