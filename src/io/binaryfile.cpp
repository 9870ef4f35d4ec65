#include "io/binaryfile.h"

#include <QDateTime>
#include <QFileInfo>

namespace tvn::io {

void openForReading(QFile &file, const QString &path)
{
    file.setFileName(path);
    if (path.isEmpty())
        throw IOError(QStringLiteral("No file name given"));
    if (!QFileInfo(path).isFile()) {
        if (!QFileInfo::exists(path))
            throw IOError(QStringLiteral("No such file or directory: '%1'").arg(path));
        throw IOError(QStringLiteral("Not a regular file: '%1'").arg(path));
    }
    if (!file.open(QIODevice::ReadOnly))
        throw IOError(QStringLiteral("Cannot open '%1': %2").arg(path, file.errorString()));
}

FileBytes::FileBytes(const QString &path)
{
    openForReading(m_file, path);
    m_size = m_file.size();
    if (m_size == 0)
        return;
    m_map = m_file.map(0, m_size);
    if (m_map) {
        m_data = m_map;
        return;
    }
    m_copy = m_file.readAll();
    if (m_copy.size() != m_size)
        throw IOError(QStringLiteral("Cannot read '%1': %2").arg(path, m_file.errorString()));
    m_data = reinterpret_cast<const std::uint8_t *>(m_copy.constData());
}

FileBytes::~FileBytes()
{
    if (m_map)
        m_file.unmap(m_map);
}

Buffer readFileRange(QFile &file, std::int64_t offset, std::int64_t bytes)
{
    Buffer buf = allocateBuffer(bytes);
    if (!file.seek(offset))
        throw IOError(QStringLiteral("Cannot seek in '%1': %2").arg(file.fileName(), file.errorString()));
    char *dst = reinterpret_cast<char *>(buf.get());
    std::int64_t done = 0;
    while (done < bytes) {
        const std::int64_t n = file.read(dst + done, bytes - done);
        if (n <= 0)
            throw IOError(
                QStringLiteral("Cannot read '%1': the file ended or changed while it was read").arg(file.fileName()));
        done += n;
    }
    return buf;
}

QPair<QString, QString> localModificationStamp(const QString &path)
{
    const QFileInfo fi(path);
    const QDateTime t = fi.lastModified();
    if (!t.isValid())
        throw IOError(QStringLiteral("Cannot read the modification time of '%1'").arg(path));
    const QDateTime local = t.toLocalTime();
    return {local.toString(QStringLiteral("yyyyMMdd")), local.toString(QStringLiteral("HH:mm:ss"))};
}

}  // namespace tvn::io
