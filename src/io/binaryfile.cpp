/*
 * Gives the readers their access to files: opening with clear errors, a view of a whole file, and
 * bulk reads of sample data into fresh buffers. Long reads are spread over threads that share one
 * descriptor but name their own position in each call, and write to separate parts of the result.
 * A worker that fails only sets a flag; the error is thrown once the parallel work is over. Both
 * bulk reads ask requireMemory before they allocate.
 */
#include "io/binaryfile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <QDateTime>
#include <QFileInfo>

#include "base/executor.h"
#include "base/memory.h"
#include "base/memorylimit.h"

namespace tvn::io {

// The kind of file is tested before opening, so that a directory or a missing file gets its own
// message. On return the file is open and positioned at its start.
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

// Prefers a memory map and falls back to reading a copy where the file cannot be mapped. An empty
// file returns early with neither, so callers must look at the size before touching the data.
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
    // The size was fixed before reading; a copy of another length would not match it.
    if (m_copy.size() != m_size)
        throw IOError(QStringLiteral("Cannot read '%1': %2").arg(path, m_file.errorString()));
    // Points into m_copy, which must stay unmodified for as long as the bytes are used.
    m_data = reinterpret_cast<const std::uint8_t *>(m_copy.constData());
}

// Only a mapping needs releasing here; a copy is freed with its member.
FileBytes::~FileBytes()
{
    if (m_map)
        m_file.unmap(m_map);
}

namespace {

// Pieces a long read is split into; each is one system call on some core.
constexpr std::int64_t kReadPiece = std::int64_t(8) << 20;

[[noreturn]] void throwEnded(const QFile &file)
{
    throw IOError(QStringLiteral("Cannot read '%1': the file ended or changed while it was read").arg(file.fileName()));
}

// Reads [offset, offset + bytes) of the file into dst without moving its position; false when the
// file ended first or a read failed.
bool readAt(int fd, char *dst, std::int64_t offset, std::int64_t bytes)
{
    std::int64_t done = 0;
    while (done < bytes) {
        const ssize_t n = ::pread(fd, dst + done, std::size_t(bytes - done), off_t(offset + done));
        // A signal arrived before anything was read; the same request is simply repeated.
        if (n < 0 && errno == EINTR)
            continue;
        // 0 means the end of the file, and since bytes are still wanted that counts as failure.
        if (n <= 0)
            return false;
        // pread may return less than asked for, so the loop goes on behind what has arrived.
        done += n;
    }
    return true;
}

// Buffer for bulk samples, with the request for huge pages made before the caller fills it.
Buffer allocateLong(std::int64_t bytes)
{
    Buffer buf = allocateBuffer(bytes);
    tvn::adviseHugePages(buf.get(), std::size_t(bytes));
    return buf;
}

}  // namespace

// Reads one contiguous range, in parallel when it is longer than a piece and the file has a system
// descriptor, otherwise through the file object. The second way moves the file's position, the
// first does not.
Buffer readFileRange(QFile &file, std::int64_t offset, std::int64_t bytes)
{
    // The lower bound of 0 keeps a negative count from turning into an enormous size in this
    // check.
    requireMemory(std::size_t(std::max<std::int64_t>(bytes, 0)),
                  QStringLiteral("The %1 bytes of samples in '%2'").arg(bytes).arg(file.fileName()));
    const int fd = file.handle();
    if (fd >= 0 && bytes > kReadPiece) {
        Buffer buf = allocateLong(bytes);
        char *dst = reinterpret_cast<char *>(buf.get());
        // Once a piece has failed, pieces not yet started are skipped, as the result is thrown
        // away anyway.
        std::atomic<bool> ok{true};
        tvn::parallelFor(std::size_t(bytes), std::size_t(kReadPiece), [&](std::size_t b, std::size_t e) {
            if (ok.load(std::memory_order_relaxed) &&
                !readAt(fd, dst + b, offset + std::int64_t(b), std::int64_t(e - b)))
                ok.store(false);
        });
        if (!ok.load())
            throwEnded(file);
        return buf;
    }
    Buffer buf = allocateBuffer(bytes);
    if (!file.seek(offset))
        throw IOError(QStringLiteral("Cannot seek in '%1': %2").arg(file.fileName(), file.errorString()));
    char *dst = reinterpret_cast<char *>(buf.get());
    std::int64_t done = 0;
    while (done < bytes) {
        const std::int64_t n = file.read(dst + done, bytes - done);
        // The file object may also deliver less than asked for; only no progress at all ends the
        // read.
        if (n <= 0)
            throwEnded(file);
        done += n;
    }
    return buf;
}

// Splits records of `fields` equal items into one buffer per field. For pairs of floats, record 3
// lies at bytes 24 to 31 of the range; its second item, at byte 28, goes to byte 12 of buffer 1.
// `fields` and `itemBytes` must be positive, since the record size is used as a divisor.
std::vector<Buffer> readInterleaved(QFile &file, std::int64_t offset, std::int64_t records, int fields, int itemBytes)
{
    const std::int64_t recordBytes = std::int64_t(fields) * itemBytes;
    requireMemory(std::size_t(std::max<std::int64_t>(records, 0)) * std::size_t(recordBytes),
                  QStringLiteral("The %1 records of samples in '%2'").arg(records).arg(file.fileName()));
    std::vector<Buffer> out;
    std::vector<char *> dst;
    // All buffers are allocated here, before any thread starts; the threads then use only the
    // plain pointers.
    for (int k = 0; k < fields; ++k) {
        out.push_back(allocateLong(records * itemBytes));
        dst.push_back(reinterpret_cast<char *>(out.back().get()));
    }
    const int fd = file.handle();
    // Records per scratch fill: small enough to stay in a core's cache while it is split.
    const std::int64_t perFill = std::max<std::int64_t>(1, (std::int64_t(256) << 10) / recordBytes);
    std::atomic<bool> ok{true};
    // Handles records begin to end with a scratch buffer of its own. Record r has a fixed place in
    // each output, so calls for separate ranges never write to the same bytes.
    auto split = [&](std::int64_t begin, std::int64_t end) {
        std::vector<char> scratch(std::size_t(perFill * recordBytes));
        for (std::int64_t r = begin; r < end && ok.load(std::memory_order_relaxed); r += perFill) {
            const std::int64_t m = std::min(perFill, end - r);
            bool read = false;
            if (fd >= 0) {
                read = readAt(fd, scratch.data(), offset + r * recordBytes, m * recordBytes);
            } else {
                // No system handle: one thread reads through the file object.
                read = file.seek(offset + r * recordBytes) &&
                       file.read(scratch.data(), m * recordBytes) == m * recordBytes;
            }
            if (!read) {
                ok.store(false);
                return;
            }
            for (int k = 0; k < fields; ++k) {
                const char *src = scratch.data() + std::int64_t(k) * itemBytes;
                char *d = dst[std::size_t(k)] + r * itemBytes;
                // Same copy as below, with a constant size that the compiler can turn into a plain
                // load and store.
                if (itemBytes == 4) {
                    for (std::int64_t i = 0; i < m; ++i)
                        std::memcpy(d + 4 * i, src + i * recordBytes, 4);
                } else {
                    for (std::int64_t i = 0; i < m; ++i)
                        std::memcpy(d + i * itemBytes, src + i * recordBytes, std::size_t(itemBytes));
                }
            }
        }
    };
    if (fd >= 0) {
        // Pieces of about 8 MiB, but never smaller than one scratch fill.
        const std::int64_t grain = std::max<std::int64_t>(perFill, kReadPiece / recordBytes);
        tvn::parallelFor(std::size_t(records), std::size_t(grain),
                         [&](std::size_t b, std::size_t e) { split(std::int64_t(b), std::int64_t(e)); });
    } else {
        // Without a descriptor, seek and read share the file object's single position, so the work
        // must stay on this thread.
        split(0, records);
    }
    if (!ok.load())
        throwEnded(file);
    return out;
}

// Local date and time of the last change, in the same text forms as the ABF reader's header
// values. Both come from one time stamp, so they belong together even if the file changes
// meanwhile. The result depends on the time zone of the machine.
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
