#include "h5/attrcheck.h"

#include <cstring>
#include <set>
#include <vector>

#include <QFile>

#include "base/errors.h"
#include "h5/globalheap.h"
#include "h5/hdf5.h"

namespace tvn::h5 {

namespace {

FormatError damaged(const char *what)
{
    return FormatError(QStringLiteral("an attribute of the file is damaged (%1)").arg(QLatin1String(what)));
}

FormatError indexDamaged(const char *what)
{
    return FormatError(QStringLiteral("a group index of the file is damaged (%1)").arg(QLatin1String(what)));
}

// Bytes [at, end) of a block, read little-endian, every read checked against the end.
struct Cursor {
    const unsigned char *p;
    std::size_t at, end;
    FormatError (*fail)(const char *) = damaged;

    std::size_t left() const { return end - at; }
    void need(std::size_t n, const char *what) const
    {
        if (n > left())
            throw fail(what);
    }
    quint64 uint(std::size_t bytes, const char *what)
    {
        need(bytes, what);
        quint64 v = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            v |= quint64(p[at + i]) << (8 * i);
        at += bytes;
        return v;
    }
    void skip(quint64 n, const char *what)
    {
        if (n > left())
            throw fail(what);
        at += std::size_t(n);
    }
    // A part of `n` bytes as a cursor of its own; this one moves past it.
    Cursor part(quint64 n, const char *what)
    {
        if (n > left())
            throw fail(what);
        Cursor c{p, at, at + std::size_t(n), fail};
        at += std::size_t(n);
        return c;
    }
};

std::size_t padded8(std::size_t n)
{
    return (n + 7) & ~std::size_t(7);
}

// A NUL-terminated name that ends inside the cursor; moves past it (and its padding to 8).
void skipName(Cursor &c, bool pad, const char *what)
{
    const std::size_t start = c.at;
    while (true) {
        if (c.left() == 0)
            throw damaged(what);
        if (c.p[c.at++] == 0)
            break;
    }
    if (pad)
        c.skip(padded8(c.at - start) - (c.at - start), what);
}

// Bytes needed for numbers up to `v`.
std::size_t bytesFor(quint64 v)
{
    std::size_t n = 1;
    while (n < 8 && (v >> (8 * n)) != 0)
        ++n;
    return n;
}

// Parses one datatype description; returns its element size.
quint64 checkDatatype(Cursor &c, int depth)
{
    if (depth > 16)
        throw damaged("types nested too deep");
    const unsigned classVersion = unsigned(c.uint(1, "type"));
    const unsigned version = classVersion >> 4, cls = classVersion & 0x0f;
    const quint64 bits = c.uint(3, "type");
    const quint64 size = c.uint(4, "type size");
    if (version < 1 || version > 4 || cls > 10)
        throw damaged("unknown type");
    if (size == 0)
        throw damaged("type of size 0");
    switch (cls) {
    case 0:    // fixed-point
    case 4: {  // bitfield
        const quint64 offset = c.uint(2, "type"), precision = c.uint(2, "type");
        if (precision == 0 || offset + precision > 8 * size)
            throw damaged("integer precision");
        break;
    }
    case 1: {  // floating point
        const quint64 offset = c.uint(2, "type"), precision = c.uint(2, "type");
        const quint64 expAt = c.uint(1, "type"), expBits = c.uint(1, "type");
        const quint64 mantAt = c.uint(1, "type"), mantBits = c.uint(1, "type");
        c.uint(4, "type");
        if (precision == 0 || offset + precision > 8 * size || expAt + expBits > precision ||
            mantAt + mantBits > precision || expBits == 0 || mantBits == 0)
            throw damaged("float layout");
        break;
    }
    case 2:  // time
        c.uint(2, "type");
        break;
    case 3:  // string
    case 7:  // reference
        break;
    case 5:  // opaque: a tag padded to 8 bytes
        c.skip(bits & 0xff, "opaque tag");
        break;
    case 6: {  // compound
        const quint64 members = bits & 0xffff;
        if (members == 0)
            throw damaged("compound without members");
        for (quint64 m = 0; m < members; ++m) {
            skipName(c, version < 3, "member name");
            const quint64 offset = version < 3 ? c.uint(4, "member") : c.uint(bytesFor(size), "member");
            if (version == 1)
                c.skip(1 + 3 + 4 + 4 + 16, "member");
            const quint64 memberSize = checkDatatype(c, depth + 1);
            if (offset > size || memberSize > size - offset)
                throw damaged("member outside its compound");
        }
        break;
    }
    case 8: {  // enumeration
        const quint64 members = bits & 0xffff;
        const quint64 base = checkDatatype(c, depth + 1);
        for (quint64 m = 0; m < members; ++m)
            skipName(c, version < 3, "enumeration name");
        if (members > 0 && base > c.left() / members)
            throw damaged("enumeration values");
        c.skip(members * base, "enumeration values");
        break;
    }
    case 9:  // variable-length
        checkDatatype(c, depth + 1);
        break;
    default: {  // array
        const quint64 rank = c.uint(1, "array rank");
        if (rank == 0 || rank > 32)
            throw damaged("array rank");
        if (version < 3)
            c.skip(3, "array");
        quint64 count = 1;
        for (quint64 d = 0; d < rank; ++d) {
            const quint64 n = c.uint(4, "array size");
            if (n != 0 && count > (quint64(1) << 40) / n)
                throw damaged("array size");
            count *= n;
        }
        if (version < 3)
            c.skip(4 * rank, "array");
        const quint64 base = checkDatatype(c, depth + 1);
        if (count == 0 || size % count != 0 || size / count != base)
            throw damaged("array size");
        break;
    }
    }
    return size;
}

// Parses a dataspace; returns its element count.
quint64 checkDataspace(Cursor &c, std::size_t lengthSize)
{
    const unsigned version = unsigned(c.uint(1, "shape"));
    const quint64 rank = c.uint(1, "shape");
    const unsigned flags = unsigned(c.uint(1, "shape"));
    if (version != 1 && version != 2)
        throw damaged("unknown shape version");
    if (rank > 32)
        throw damaged("shape rank");
    bool null = false;
    if (version == 1) {
        c.skip(5, "shape");
    } else {
        const quint64 type = c.uint(1, "shape");
        if (type > 2)
            throw damaged("shape kind");
        null = type == 2;
    }
    quint64 count = 1;
    for (quint64 d = 0; d < rank; ++d) {
        const quint64 n = c.uint(lengthSize, "shape size");
        if (n != 0 && count > (quint64(1) << 48) / n)
            throw damaged("shape size");
        count *= n;
    }
    if (flags & 1)
        c.skip(rank * lengthSize, "shape");
    if (version == 1 && (flags & 2))
        c.skip(rank * lengthSize, "shape");
    return null ? 0 : count;
}

// Returns the attribute's name.
QByteArray checkAttribute(Cursor c, std::size_t lengthSize)
{
    const unsigned version = unsigned(c.uint(1, "attribute"));
    if (version < 1 || version > 3)
        throw damaged("unknown attribute version");
    const unsigned flags = unsigned(c.uint(1, "attribute"));
    const quint64 nameSize = c.uint(2, "attribute"), typeSize = c.uint(2, "attribute"),
                  shapeSize = c.uint(2, "attribute");
    if (version == 3)
        c.uint(1, "attribute");
    const bool pad = version == 1;
    if (nameSize == 0)
        throw damaged("attribute without a name");
    Cursor name = c.part(pad ? padded8(nameSize) : nameSize, "attribute name");
    // The library takes the name up to its first zero: one inside would make it another (or a
    // repeated) name than the message's sizes say.
    const char *text = reinterpret_cast<const char *>(name.p + name.at);
    if (text[nameSize - 1] != 0 || std::memchr(text, 0, std::size_t(nameSize - 1)))
        throw damaged("attribute name");
    QByteArray named(text, qsizetype(nameSize - 1));
    Cursor type = c.part(pad ? padded8(typeSize) : typeSize, "attribute type");
    Cursor shape = c.part(pad ? padded8(shapeSize) : shapeSize, "attribute shape");
    if (flags & 3)  // type or shape kept elsewhere, as a shared message: the library checks those
        return named;
    Cursor typeBytes{type.p, type.at, type.at + std::size_t(typeSize)};
    const quint64 elem = checkDatatype(typeBytes, 0);
    Cursor shapeBytes{shape.p, shape.at, shape.at + std::size_t(shapeSize)};
    const quint64 count = checkDataspace(shapeBytes, lengthSize);
    if (count > 0 && elem > c.left() / count)
        throw damaged("attribute data beyond its message");
    return named;
}

class HeaderWalk {
public:
    explicit HeaderWalk(hid_t loc)
    {
        const StoredFile f = storedFileOf(loc, QStringLiteral("an object"));
        m_addrSize = f.addrSize;
        m_lengthSize = f.lengthSize;
        m_base = f.base;
        if (m_addrSize < 2 || m_addrSize > 8 || m_lengthSize < 2 || m_lengthSize > 8)
            throw FormatError(QStringLiteral("the file's address sizes are damaged"));
        Handle file(checkId(H5Iget_file_id(loc), QStringLiteral("cannot find the file of an object")));
        Handle fcpl(checkId(H5Fget_create_plist(file), QStringLiteral("cannot read the file's layout")));
        check(H5Pget_sym_k(fcpl, &m_internalK, &m_leafK), QStringLiteral("cannot read the file's layout"));
        if (m_internalK == 0 || m_leafK == 0)
            throw indexDamaged("node sizes");
        m_file.setFileName(f.name);
        if (!m_file.open(QIODevice::ReadOnly))
            throw IOError(QStringLiteral("cannot read '%1'").arg(m_file.fileName()));
        H5O_info_t info;
        check(H5Oget_info2(loc, &info, H5O_INFO_BASIC), QStringLiteral("cannot read an object's header"));
        m_header = info.addr;
    }

    void run()
    {
        // The first block says its own size: read a prefix, then the block.
        QByteArray head = read(m_header, std::min<quint64>(64, size() - std::min(size(), m_base + m_header)));
        if (head.startsWith("OHDR")) {
            Cursor c{bytes(head), 4, std::size_t(head.size())};
            if (c.uint(1, "header version") != 2)
                throw damaged("header version");
            const unsigned flags = unsigned(c.uint(1, "header"));
            m_creationOrder = flags & 0x04;
            if (flags & 0x20)
                c.skip(16, "header");
            if (flags & 0x10)
                c.skip(4, "header");
            const quint64 chunk = c.uint(std::size_t(1) << (flags & 3), "header size");
            const quint64 start = c.at;
            const QByteArray block = read(m_header, start + chunk);
            messagesV2(block, start, start + chunk);
        } else {
            Cursor c{bytes(head), 0, std::size_t(head.size())};
            if (c.uint(1, "header version") != 1)
                throw damaged("header version");
            c.skip(1, "header");
            c.uint(2, "header");
            c.uint(4, "header");
            const quint64 chunk = c.uint(4, "header size");
            const QByteArray block = read(m_header, 16 + chunk);
            messagesV1(block, 16, 16 + chunk);
        }
        runHeaders();
        for (const auto &[tree, heap] : m_tables)
            checkSymbolTable(tree, heap);
    }

private:
    void runHeaders()
    {
        while (!m_pending.empty()) {
            const auto [addr, len] = *m_pending.begin();
            m_pending.erase(m_pending.begin());
            if (!m_seen.insert(addr).second || m_seen.size() > 4096)
                throw damaged("header blocks loop");
            const QByteArray block = read(addr, len);
            if (m_v2) {
                if (!block.startsWith("OCHK") || len < 8)
                    throw damaged("header continuation");
                messagesV2(block, 4, len - 4);
            } else {
                messagesV1(block, 0, len);
            }
        }
    }

    // An old-style group's links: a B-tree of symbol nodes whose names lie in a local heap. The
    // library follows every address and offset there as stored.
    void checkSymbolTable(quint64 tree, quint64 heap)
    {
        const quint64 heapSize = checkLocalHeap(heap);
        std::set<quint64> seen;
        checkTreeNode(tree, -1, heapSize, seen);
    }

    bool inFile(quint64 addr, quint64 len) const { return m_base + addr <= size() && len <= size() - (m_base + addr); }

    QByteArray readIndex(quint64 addr, quint64 len, const char *what)
    {
        if (len > (quint64(64) << 20) || !inFile(addr, len))
            throw indexDamaged(what);
        m_file.seek(qint64(m_base + addr));
        QByteArray b = m_file.read(qint64(len));
        if (quint64(b.size()) != len)
            throw indexDamaged(what);
        return b;
    }

    // The heap's header, its data segment and its free list; the size of its data.
    quint64 checkLocalHeap(quint64 addr)
    {
        const QByteArray head = readIndex(addr, 8 + 2 * m_lengthSize + m_addrSize, "local heap");
        Cursor c{bytes(head), 0, std::size_t(head.size()), indexDamaged};
        if (!head.startsWith("HEAP"))
            throw indexDamaged("local heap");
        c.skip(4, "local heap");
        if (c.uint(1, "local heap") != 0)
            throw indexDamaged("local heap version");
        c.skip(3, "local heap");
        const quint64 dataSize = c.uint(m_lengthSize, "local heap");
        quint64 freeAt = c.uint(m_lengthSize, "local heap");
        const quint64 dataAddr = c.uint(m_addrSize, "local heap");
        const QByteArray data = readIndex(dataAddr, dataSize, "local heap data");
        const quint64 undefined = m_lengthSize == 8 ? ~quint64(0) : (quint64(1) << (8 * m_lengthSize)) - 1;
        // The list ends at the undefined offset, or at 1 as the library writes it.
        std::set<quint64> blocks;
        while (freeAt != undefined && freeAt != 1) {
            if (!blocks.insert(freeAt).second || freeAt > dataSize || 2 * m_lengthSize > dataSize - freeAt)
                throw indexDamaged("local heap free list");
            Cursor f{bytes(data), std::size_t(freeAt), std::size_t(dataSize), indexDamaged};
            const quint64 next = f.uint(m_lengthSize, "local heap free list");
            if (f.uint(m_lengthSize, "local heap free list") > dataSize - freeAt)
                throw indexDamaged("local heap free list");
            freeAt = next;
        }
        return dataSize;
    }

    // A group B-tree node (level `level`, or any at the root: -1) and what it points to.
    void checkTreeNode(quint64 addr, int level, quint64 heapSize, std::set<quint64> &seen)
    {
        if (!seen.insert(addr).second || seen.size() > 65536)
            throw indexDamaged("group tree loops");
        const quint64 entries = 2 * quint64(m_internalK);
        const QByteArray node = readIndex(
            addr, 8 + 2 * m_addrSize + (entries + 1) * m_lengthSize + entries * m_addrSize, "group tree node");
        Cursor c{bytes(node), 0, std::size_t(node.size()), indexDamaged};
        if (!node.startsWith("TREE"))
            throw indexDamaged("group tree node");
        c.skip(4, "group tree node");
        if (c.uint(1, "group tree node") != 0)
            throw indexDamaged("group tree node type");
        const int nodeLevel = int(c.uint(1, "group tree node"));
        const quint64 used = c.uint(2, "group tree node");
        if ((level >= 0 && nodeLevel != level) || used > entries)
            throw indexDamaged("group tree node");
        for (int side = 0; side < 2; ++side) {
            const quint64 sibling = c.uint(m_addrSize, "group tree node");
            if (!undefinedAddress(sibling) && !inFile(sibling, 1))
                throw indexDamaged("group tree sibling");
        }
        for (quint64 i = 0; i < used; ++i) {
            if (c.uint(m_lengthSize, "group tree key") >= std::max<quint64>(heapSize, 1))
                throw indexDamaged("group tree key");
            const quint64 child = c.uint(m_addrSize, "group tree child");
            if (nodeLevel > 0)
                checkTreeNode(child, nodeLevel - 1, heapSize, seen);
            else
                checkSymbolNode(child, heapSize);
        }
        if (c.uint(m_lengthSize, "group tree key") >= std::max<quint64>(heapSize, 1))
            throw indexDamaged("group tree key");
    }

    bool undefinedAddress(quint64 addr) const
    {
        return addr == (m_addrSize == 8 ? ~quint64(0) : (quint64(1) << (8 * m_addrSize)) - 1);
    }

    void checkSymbolNode(quint64 addr, quint64 heapSize)
    {
        const quint64 entrySize = m_lengthSize + m_addrSize + 24;
        const QByteArray node = readIndex(addr, 8 + 2 * quint64(m_leafK) * entrySize, "symbol node");
        Cursor c{bytes(node), 0, std::size_t(node.size()), indexDamaged};
        if (!node.startsWith("SNOD"))
            throw indexDamaged("symbol node");
        c.skip(4, "symbol node");
        if (c.uint(1, "symbol node") != 1)
            throw indexDamaged("symbol node version");
        c.skip(1, "symbol node");
        const quint64 symbols = c.uint(2, "symbol node");
        if (symbols > 2 * quint64(m_leafK))
            throw indexDamaged("symbol node");
        for (quint64 i = 0; i < symbols; ++i) {
            if (c.uint(m_lengthSize, "symbol name") >= heapSize)
                throw indexDamaged("symbol name");
            if (!inFile(c.uint(m_addrSize, "symbol"), 1))
                throw indexDamaged("symbol object address");
            const quint64 cache = c.uint(4, "symbol");
            c.skip(4, "symbol");
            if (cache > 2)
                throw indexDamaged("symbol cache type");
            if (cache == 1) {
                const quint64 tree = c.uint(m_addrSize, "symbol"), heap = c.uint(m_addrSize, "symbol");
                if (!inFile(tree, 1) || !inFile(heap, 1))
                    throw indexDamaged("symbol cache");
                c.skip(16 - 2 * m_addrSize, "symbol");
            } else {
                c.skip(16, "symbol");
            }
        }
    }

    static const unsigned char *bytes(const QByteArray &b) { return reinterpret_cast<const unsigned char *>(b.data()); }
    quint64 size() const { return quint64(m_file.size()); }

    QByteArray read(quint64 addr, quint64 len)
    {
        // Header blocks are small; a length past the file or of gigabytes is damage.
        if (len > (quint64(64) << 20) || m_base + addr > size() || len > size() - (m_base + addr))
            throw damaged("header outside the file");
        if (!m_file.seek(qint64(m_base + addr)))
            throw damaged("header outside the file");
        QByteArray b = m_file.read(qint64(len));
        if (quint64(b.size()) != len)
            throw damaged("header outside the file");
        return b;
    }

    void message(quint64 type, Cursor body)
    {
        if (type == 0x0C) {
            if (!m_names.insert(checkAttribute(body, m_lengthSize)).second)
                throw damaged("attribute names repeat");
        } else if (type == 0x11) {
            const quint64 tree = body.uint(m_addrSize, "symbol table");
            const quint64 heap = body.uint(m_addrSize, "symbol table");
            m_tables.push_back({tree, heap});
        } else if (type == 0x10) {
            const quint64 addr = body.uint(m_addrSize, "continuation");
            const quint64 len = body.uint(m_lengthSize, "continuation");
            m_pending.insert({addr, len});
        }
    }

    void messagesV1(const QByteArray &block, std::size_t at, std::size_t end)
    {
        Cursor c{bytes(block), at, end};
        while (c.left() >= 8) {
            const quint64 type = c.uint(2, "message");
            const quint64 len = c.uint(2, "message");
            const unsigned flags = unsigned(c.uint(1, "message"));
            c.skip(3, "message");
            Cursor body = c.part(len, "message size");
            if (!(flags & 0x02))  // a shared message holds a reference, not the attribute
                message(type, body);
        }
    }

    void messagesV2(const QByteArray &block, std::size_t at, std::size_t end)
    {
        m_v2 = true;
        Cursor c{bytes(block), at, end};
        const std::size_t headerBytes = m_creationOrder ? 6 : 4;
        while (c.left() >= headerBytes) {
            const quint64 type = c.uint(1, "message");
            const quint64 len = c.uint(2, "message");
            const unsigned flags = unsigned(c.uint(1, "message"));
            if (m_creationOrder)
                c.uint(2, "message");
            Cursor body = c.part(len, "message size");
            if (!(flags & 0x02))
                message(type, body);
        }
    }

    QFile m_file;
    size_t m_addrSize = 8, m_lengthSize = 8;
    quint64 m_base = 0;
    haddr_t m_header = 0;
    bool m_v2 = false, m_creationOrder = false;
    std::set<std::pair<quint64, quint64>> m_pending;
    std::set<quint64> m_seen;
    unsigned m_internalK = 16, m_leafK = 4;
    std::set<QByteArray> m_names;
    std::vector<std::pair<quint64, quint64>> m_tables;  // symbol tables: B-tree, local heap
};

}  // namespace

void checkAttributeMessages(hid_t loc)
{
    HeaderWalk(loc).run();
}

}  // namespace tvn::h5
