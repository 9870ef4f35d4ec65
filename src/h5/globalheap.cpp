/*
 * Reads variable-length elements straight from the file's bytes, without going through the HDF5
 * library. storedFileOf asks the library for the file name, address and length widths and base
 * offset, which are the values a GlobalHeaps is constructed from. element then decodes a
 * descriptor, has collection load and index the heap block it points to, and copies the object
 * out. Loaded blocks stay cached by address, and structural damage is reported as FormatError.
 */
#include "h5/globalheap.h"

#include "base/errors.h"
#include "h5/hdf5.h"

namespace tvn::h5 {

namespace {

FormatError damaged()
{
    return FormatError(QStringLiteral("the variable-length data of the file is damaged"));
}

// Collections kept for later elements; beyond this the cache starts again.
constexpr quint64 kHeldLimit = quint64(64) << 20;

}  // namespace

quint64 readLE(const char *p, size_t bytes)
{
    // Little-endian whatever the host's byte order: bytes 34 12 give 0x1234. `bytes` must not
    // exceed 8, or the shift would pass the width of the result.
    quint64 v = 0;
    for (size_t i = 0; i < bytes; ++i)
        v |= quint64(static_cast<unsigned char>(p[i])) << (8 * i);
    return v;
}

GlobalHeaps::GlobalHeaps(const QString &fileName, size_t addrSize, size_t lengthSize, quint64 base)
    : m_addrSize(addrSize), m_lengthSize(lengthSize), m_base(base)
{
    // Both widths are later handed to readLE, whose result holds at most 8 bytes.
    if (m_addrSize < 2 || m_addrSize > 8 || m_lengthSize < 2 || m_lengthSize > 8)
        throw FormatError(QStringLiteral("the file's address sizes are damaged"));
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        throw IOError(QStringLiteral("cannot read '%1'").arg(m_file.fileName()));
}

QByteArray GlobalHeaps::element(const char *d, size_t itemSize)
{
    // The descriptor is a 4-byte count, an address of m_addrSize bytes and a 4-byte object index,
    // so `d` must have 16 readable bytes when addresses take 8.
    const quint64 count = readLE(d, 4);
    const quint64 addr = readLE(d + 4, m_addrSize);
    const quint64 index = readLE(d + 4 + m_addrSize, 4);
    if (count == 0)
        return {};
    if (addr == 0 || index == 0)
        throw damaged();
    // The reference holds only until the next collection() call, which may empty the cache; the
    // bytes are therefore returned as their own array.
    const Collection &c = collection(addr);
    const auto it = c.objects.find(quint32(index));
    // The object's size must match exactly: 3 items of 8 bytes need an object of 24.
    if (it == c.objects.end() || it->second.second != count * itemSize)
        throw damaged();
    return c.bytes.mid(qsizetype(it->second.first), qsizetype(it->second.second));
}

const GlobalHeaps::Collection &GlobalHeaps::collection(quint64 addr)
{
    if (const auto it = m_collections.find(addr); it != m_collections.end())
        return it->second;
    const quint64 fileSize = quint64(m_file.size());
    const quint64 header = 8 + m_lengthSize;
    const quint64 at = m_base + addr;
    // The first test catches a sum that wrapped around; testing `at > fileSize` before subtracting
    // keeps the unsigned difference from wrapping.
    if (at < addr || at > fileSize || fileSize - at < header || !m_file.seek(qint64(at)))
        throw damaged();
    const QByteArray head = m_file.read(qint64(header));
    if (quint64(head.size()) != header || !head.startsWith("GCOL") || head[4] != 1)
        throw damaged();
    const quint64 size = readLE(head.constData() + 8, m_lengthSize);
    if (size < header || size > fileSize - at)
        throw damaged();
    Collection c;
    c.bytes = head + m_file.read(qint64(size - header));
    if (quint64(c.bytes.size()) != size)
        throw damaged();
    // The object table exactly as the library walks it, refusing what it would only assume.
    const quint64 objHeader = 8 + m_lengthSize;
    quint64 p = header;
    while (p < size) {
        if (size - p < objHeader)
            break;  // a tail too short for an object is free space
        const char *o = c.bytes.constData() + p;
        const quint32 index = quint32(readLE(o, 2));
        const quint64 objSize = readLE(o + 8, m_lengthSize);
        quint64 need = 0;
        if (index == 0) {
            need = objSize;  // free space, its header included
            // This also refuses size 0, which would leave `p` in place and loop forever.
            if (need < objHeader)
                throw damaged();
        } else {
            // Object data is padded to 8 bytes: 13 bytes occupy 16, plus the header. Comparing the
            // unrounded objSize as well catches sizes so large that the rounding wraps to 0.
            const quint64 aligned = (objSize + 7) & ~quint64(7);
            if (objSize > size || aligned > size - objHeader)
                throw damaged();
            need = objHeader + aligned;
            if (!c.objects.emplace(index, std::pair{p + objHeader, objSize}).second)
                throw damaged();
        }
        if (need > size - p)
            throw damaged();
        p += need;
    }
    // The whole cache is dropped rather than single entries; a collection above the limit is still
    // kept, alone.
    if (m_held + size > kHeldLimit) {
        m_collections.clear();
        m_held = 0;
    }
    m_held += size;
    return m_collections.emplace(addr, std::move(c)).first->second;
}

StoredFile storedFileOf(hid_t loc, const QString &what)
{
    Handle file(checkId(H5Iget_file_id(loc), QStringLiteral("cannot find the file of %1").arg(what)));
    // A writable file may have data still buffered in the library, which a separate read of the
    // file would miss, so it is flushed first.
    unsigned intent = 0;
    if (H5Fget_intent(file, &intent) >= 0 && (intent & H5F_ACC_RDWR))
        H5Fflush(file, H5F_SCOPE_LOCAL);
    Handle fcpl(checkId(H5Fget_create_plist(file), QStringLiteral("cannot read the file's layout")));
    StoredFile out;
    check(H5Pget_sizes(fcpl, &out.addrSize, &out.lengthSize), QStringLiteral("cannot read the file's layout"));
    hsize_t userblock = 0;
    H5Pget_userblock(fcpl, &userblock);
    out.base = userblock;
    // The first call only yields the length, which excludes the terminating null, hence the extra
    // byte below.
    const ssize_t len = H5Fget_name(file, nullptr, 0);
    if (len <= 0)
        throw FormatError(QStringLiteral("cannot find the file of %1").arg(what));
    QByteArray name(qsizetype(len) + 1, '\0');
    H5Fget_name(file, name.data(), size_t(len) + 1);
    out.name = QFile::decodeName(name.constData());
    return out;
}

}  // namespace tvn::h5
