#pragma once
// Safe access to the bytes of user files: a read-only whole-file view (memory-mapped when the
// platform allows it) and a bounds-checked cursor that throws a FormatError naming the position
// instead of reading past the end.
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "base/errors.h"
#include "base/ndarray.h"

namespace tvn::io {

// The whole file, read-only. Maps the file; falls back to reading it when mapping is refused.
// Parsers keep it only for the duration of a read and copy what they hand out.
class FileBytes {
public:
    explicit FileBytes(const QString &path);
    ~FileBytes();
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    const std::uint8_t *data() const { return m_data; }
    std::int64_t size() const { return m_size; }

private:
    QFile m_file;
    uchar *m_map = nullptr;
    QByteArray m_copy;
    const std::uint8_t *m_data = nullptr;
    std::int64_t m_size = 0;
};

// Reads `bytes` bytes of `path` starting at `offset` into a new owned buffer in one pass.
// The caller has checked the range against the file size.
// Long ranges are read by all cores at once into a buffer on huge pages.
Buffer readFileRange(QFile &file, std::int64_t offset, std::int64_t bytes);

// Reads `records` records of `fields` items of `itemBytes` bytes each from `offset` and splits
// them into one buffer per field (field k's items contiguous), in one parallel pass through a small
// per-thread scratch, so the interleaved block is never held whole.
std::vector<Buffer> readInterleaved(QFile &file, std::int64_t offset, std::int64_t records, int fields, int itemBytes);

// Opens `path` for reading or throws IOError with the platform's reason.
void openForReading(QFile &file, const QString &path);

// The last-modification time of `path` in local time as (yyyyMMdd, HH:mm:ss).
QPair<QString, QString> localModificationStamp(const QString &path);

template <typename T> T byteSwap(T v)
{
    static_assert(std::is_trivially_copyable_v<T>);
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T) / 2; ++i)
        std::swap(b[i], b[sizeof(T) - 1 - i]);
    std::memcpy(&v, b, sizeof(T));
    return v;
}

// A bounds-checked cursor over bytes in memory.
class ByteReader {
public:
    ByteReader(const std::uint8_t *data, std::int64_t size, QString what = {})
        : m_data(data), m_size(size), m_what(std::move(what))
    {
    }

    std::int64_t size() const { return m_size; }
    std::int64_t pos() const { return m_pos; }
    std::int64_t remaining() const { return m_size - m_pos; }
    void setBigEndian(bool be) { m_bigEndian = be; }
    bool bigEndian() const { return m_bigEndian; }
    const std::uint8_t *data() const { return m_data; }

    void seek(std::int64_t pos)
    {
        if (pos < 0 || pos > m_size)
            fail(QStringLiteral("offset %1 lies outside the %2 bytes").arg(pos).arg(m_size));
        m_pos = pos;
    }
    void skip(std::int64_t n) { need(n), m_pos += n; }
    // Throws unless `n` bytes remain at the cursor.
    void need(std::int64_t n) const
    {
        if (n < 0 || n > m_size - m_pos)
            fail(QStringLiteral("needs %1 bytes at offset %2, but only %3 remain")
                     .arg(n)
                     .arg(m_pos)
                     .arg(m_size - m_pos));
    }
    template <typename T> T read()
    {
        need(sizeof(T));
        T v;
        std::memcpy(&v, m_data + m_pos, sizeof(T));
        m_pos += sizeof(T);
        return m_bigEndian ? byteSwap(v) : v;
    }
    // A value at an absolute offset, little-endian unless set otherwise; the cursor stays.
    template <typename T> T peek(std::int64_t offset) const
    {
        if (offset < 0 || offset > m_size || std::int64_t(sizeof(T)) > m_size - offset)
            fail(QStringLiteral("needs %1 bytes at offset %2, but the data holds %3")
                     .arg(sizeof(T))
                     .arg(offset)
                     .arg(m_size));
        T v;
        std::memcpy(&v, m_data + offset, sizeof(T));
        return m_bigEndian ? byteSwap(v) : v;
    }
    QByteArray bytes(std::int64_t n)
    {
        need(n);
        QByteArray b(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return b;
    }
    [[noreturn]] void fail(const QString &why) const
    {
        throw FormatError(m_what.isEmpty() ? QStringLiteral("truncated or corrupt data: %1").arg(why)
                                           : QStringLiteral("%1: truncated or corrupt data: %2").arg(m_what, why));
    }

private:
    const std::uint8_t *m_data;
    std::int64_t m_size;
    std::int64_t m_pos = 0;
    bool m_bigEndian = false;
    QString m_what;
};

}  // namespace tvn::io
