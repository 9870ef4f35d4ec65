#pragma once
// A small file system of its own (a tmpfs of a few pages) for as long as this object lives, to
// try writes on a disk that is full. Mounting needs the right to mount (root, or a user namespace
// that grants it); where it is missing, `reason` says why and the test skips.
#include <cerrno>
#include <cstring>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace tvn::testing {

class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes = 64 * 1024)
    {
        const QByteArray where = QFile::encodeName(m_dir.path());
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) == 0)
            m_mounted = true;
        else
            reason = QStringLiteral("cannot mount a small tmpfs at %1: %2")
                         .arg(m_dir.path(), QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    QString reason;
    QString filePath(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    QString path() const { return m_dir.path(); }
    // From now on nothing on the disk can be written, whoever asks (root included).
    bool makeReadOnly() const
    {
        return ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                       nullptr) == 0;
    }
    // Writes `path` with `bytes` (before the disk is filled).
    bool put(const QString &name, const QByteArray &bytes) const
    {
        QFile f(filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
    }
    // Takes every free byte of the disk into one filler file.
    void fill() const
    {
        QFile f(filePath(QStringLiteral(".filler")));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return;
        const QByteArray block(4096, 'x');
        while (f.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (f.write(byte) == 1) {
        }
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

}  // namespace tvn::testing
