#include "h5/leanwrite.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include <QFile>
#include <QHash>

#include "base/errors.h"
#include "base/executor.h"
#include "h5/direct.h"
#include "h5/frame.h"
#include "h5/globalheap.h"
#include "h5/pickle.h"

namespace tvn::h5::lean {

namespace {

// All bits set is HDF5's undefined address, for storage that does not exist. In a dataspace the
// same value means an unlimited dimension.
constexpr uint64_t kUndefined = ~uint64_t(0);
// A header message's size is a 16-bit field.
constexpr size_t kMessageBytes = 65535;
// Rows of variable-length arrays share collections up to this size; the library reads none
// smaller than its minimum.
constexpr size_t kCollectionBytes = size_t(64) << 10, kCollectionMin = 4096;
// The library's default width of a chunk index node: 2K entries, 2K + 1 keys.
constexpr size_t kBtreeK = 32;
// The descriptor of one variable-length row: its length, collection address and object index.
constexpr size_t kDescriptor = 16;

// Appends the low `bytes` bytes, lowest first, whatever the host's byte order: 0x1234 in 2 bytes
// becomes 34 12. Higher bits are dropped silently, so callers keep values in range; `bytes` is at
// most 8.
void put(QByteArray &b, uint64_t v, int bytes)
{
    char le[8];
    for (int i = 0; i < bytes; ++i)
        le[i] = char((v >> (8 * i)) & 0xff);
    b.append(le, bytes);
}

// Rounds up to a multiple of 8: 13 gives 20 with its low three bits cleared, 16, and 16 stays 16.
size_t pad8(size_t n)
{
    return (n + 7) & ~size_t(7);
}

// ---- datatype and dataspace messages ----

QByteArray fixedType(size_t size, bool isSigned)
{
    // The first byte of a datatype holds the version in its high half and the class in its low
    // half, so 0x10 is version 1, class 0. The result is 12 bytes long; for size 8 the precision
    // at its end is 64 bits.
    QByteArray t;
    put(t, 0x10, 1);
    put(t, isSigned ? 0x08 : 0, 1);
    put(t, 0, 2);
    put(t, size, 4);
    put(t, 0, 2);
    put(t, size * 8, 2);
    return t;
}

QByteArray floatType(size_t size)
{
    // Only 4 and 8 are meaningful: a size other than 8 gets the 32-bit layout. The parts fill the
    // number exactly, 1 + 11 + 52 = 64 bits or 1 + 8 + 23 = 32.
    const bool f64 = size == 8;
    QByteArray t;
    put(t, 0x11, 1);
    put(t, 0x20, 1);           // little-endian, implied mantissa bit
    put(t, f64 ? 63 : 31, 1);  // sign bit
    put(t, 0, 1);
    put(t, size, 4);
    put(t, 0, 2);                 // offset
    put(t, size * 8, 2);          // precision
    put(t, f64 ? 52 : 23, 1);     // exponent location
    put(t, f64 ? 11 : 8, 1);      // exponent size
    put(t, 0, 1);                 // mantissa location
    put(t, f64 ? 52 : 23, 1);     // mantissa size
    put(t, f64 ? 1023 : 127, 4);  // exponent bias
    return t;
}

QByteArray bitfieldType()
{
    // One byte with all 8 bits in use, the form in which PyTables keeps booleans; attributes and
    // arrays share it.
    QByteArray t;
    put(t, 0x14, 1);
    put(t, 0, 3);
    put(t, 1, 4);
    put(t, 0, 2);
    put(t, 8, 2);
    return t;
}

QByteArray stringType(size_t size, bool utf8)
{
    QByteArray t;
    put(t, 0x13, 1);
    put(t, utf8 ? 0x10 : 0x00, 1);  // null-terminated, the character set
    put(t, 0, 2);
    // HDF5 has no strings of size zero, so an array whose texts are all empty gets one byte per
    // item. elementBytes applies the same minimum.
    put(t, std::max<size_t>(size, 1), 4);
    return t;
}

// A sequence of unsigned bytes, as PyTables stores a pickled object per row.
QByteArray byteSequenceType()
{
    QByteArray t;
    put(t, 0x19, 1);
    put(t, 0, 3);
    // The size is that of the stored descriptor, not of a row; the type of the single items
    // follows.
    put(t, kDescriptor, 4);
    t += fixedType(1, false);
    return t;
}

enum class SpaceKind { Scalar = 0, Simple = 1, Null = 2 };

// Four fixed bytes, then 8 per dimension, then 8 more per dimension for the maxima when unlimited.
// A scalar takes 4 bytes and one unlimited dimension 4 + 8 + 8 = 20.
QByteArray spaceMessage(SpaceKind kind, const std::vector<uint64_t> &dims, bool unlimited = false)
{
    QByteArray s;
    put(s, 2, 1);
    put(s, dims.size(), 1);
    put(s, unlimited ? 1 : 0, 1);
    put(s, uint64_t(kind), 1);
    for (uint64_t d : dims)
        put(s, d, 8);
    if (unlimited)
        for (size_t i = 0; i < dims.size(); ++i)
            put(s, kUndefined, 8);
    return s;
}

QByteArray elementType(const ArraySpec &spec)
{
    switch (spec.elem) {
    case DType::Float64:
        return floatType(8);
    case DType::Float32:
        return floatType(4);
    case DType::Bool:
        return bitfieldType();
    case DType::Int8:
        return fixedType(1, true);
    case DType::Int16:
        return fixedType(2, true);
    case DType::Int32:
        return fixedType(4, true);
    case DType::Int64:
        return fixedType(8, true);
    case DType::UInt8:
        return fixedType(1, false);
    case DType::UInt16:
        return fixedType(2, false);
    case DType::UInt32:
        return fixedType(4, false);
    case DType::UInt64:
        return fixedType(8, false);
    case DType::Object:
        return stringType(spec.itemSize, false);
    default:
        break;
    }
    throw TypeError(QStringLiteral("the store writes no %1 arrays").arg(dtypeName(spec.elem)));
}

// Has to give the same width that elementType declares, because the raw buffer is sized from it.
// The default covers the 8-byte kinds; a kind that cannot be stored also lands there and is
// refused by elementType.
size_t elementBytes(const ArraySpec &spec)
{
    switch (spec.elem) {
    case DType::Bool:
    case DType::Int8:
    case DType::UInt8:
        return 1;
    case DType::Int16:
    case DType::UInt16:
        return 2;
    case DType::Int32:
    case DType::UInt32:
    case DType::Float32:
        return 4;
    case DType::Object:
        return std::max<size_t>(spec.itemSize, 1);
    default:
        return 8;
    }
}

}  // namespace

// The type and dataspace are already encoded, so a header only copies them in.
struct Attr {
    QByteArray name, type, space, data;
};

// One node, group or array, owned by its parent. Children sit behind unique_ptr, so the pointers
// that Node and Group hold survive the growth of `links`, but not the removal of their node or of
// one above it. The addresses mean something only after Trees::place.
struct NodeData {
    bool group = true;
    bool isRoot = false;  // a forest's stand-in for a group the library writes
    bool top = false;     // linked below the root afterwards: stored with no link counted yet
    std::vector<Attr> attrs;
    std::vector<std::pair<QByteArray, std::unique_ptr<NodeData>>> links;
    // arrays
    QByteArray type, space;
    size_t elemSize = 0;
    uint64_t rowCount = 0;
    QByteArray raw;     // contiguous: the elements in C order
    bool vlen = false;  // a variable-length array: one row per entry of `rows`
    std::vector<QByteArray> rows;
    // where the encoding put it
    uint64_t addr = 0, dataAddr = kUndefined, btreeAddr = kUndefined, chunkAddr = kUndefined;
    std::vector<std::pair<size_t, uint32_t>> heapSlots;  // per row: collection, object index (0: empty row)

    // Has to match `links` after each change, since child() trusts the stored position.
    QHash<QByteArray, size_t> linkAt;  // the place of each link: a root may hold many

    NodeData *child(const QByteArray &name) const
    {
        const auto it = linkAt.constFind(name);
        return it == linkAt.cend() ? nullptr : links[*it].second.get();
    }
};

QString Node::childPath(const QString &name) const
{
    return m_path == QLatin1String("/") ? QLatin1Char('/') + name : m_path + QLatin1Char('/') + name;
}

bool Group::hasChild(const QString &name) const
{
    return m_data->child(name.toUtf8()) != nullptr;
}

bool Group::isGroup(const QString &name) const
{
    const NodeData *d = m_data->child(name.toUtf8());
    return d && d->group;
}

Group Group::openGroup(const QString &name) const
{
    NodeData *d = m_data->child(name.toUtf8());
    if (!d || !d->group)
        throw KeyError(QStringLiteral("no group %1 in the file").arg(childPath(name)));
    return Group(d, childPath(name));
}

Group Group::createGroup(const QString &name) const
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        throw ValueError(QStringLiteral("'%1' is not a valid node name").arg(name));
    const QByteArray n = name.toUtf8();
    if (m_data->child(n))
        throw IOError(QStringLiteral("cannot create the group %1: the name is taken").arg(childPath(name)));
    // The size before the append is the new link's position: with three links present the new one
    // is at 3.
    m_data->linkAt.insert(n, m_data->links.size());
    m_data->links.emplace_back(n, std::make_unique<NodeData>());
    m_data->links.back().second->top = m_data->isRoot;
    return Group(m_data->links.back().second.get(), childPath(name));
}

void Group::removeChild(const QString &name) const
{
    const QByteArray n = name.toUtf8();
    auto &links = m_data->links;
    links.erase(std::remove_if(links.begin(), links.end(), [&](const auto &l) { return l.first == n; }), links.end());
    // Erasing shifts the links behind the removed one, so their stored positions are made again.
    // An unknown name changes nothing.
    m_data->linkAt.clear();
    for (size_t i = 0; i < links.size(); ++i)
        m_data->linkAt.insert(links[i].first, i);
}

// ---- encoding ----

namespace {

// Each message is written straight into the file's bytes: a header's size is known from its
// node alone (every address is 8 bytes), so a node's messages are made once.
size_t attributeBytes(const Attr &a)
{
    // The 9 bytes are version, flags, three 2-byte sizes and the character set; the extra 1 ends
    // the name. An int64 attribute named "n" takes 9 + 2 + 12 + 4 + 8 = 35.
    return 9 + size_t(a.name.size() + 1 + a.type.size() + a.space.size() + a.data.size());
}

size_t linkBytes(const QByteArray &name)
{
    // Version, flags, creation order, character set, name length, name and address, as
    // encodeHeader writes them. The name "axis0" takes 11 + 1 + 5 + 8 = 25 bytes.
    return 1 + 1 + 8 + 1 + (name.size() < 256 ? 1 : 2) + size_t(name.size()) + 8;
}

// The bytes of a node's messages, each with its 6 bytes of type, size, flags and order.
size_t bodyBytes(const NodeData &d)
{
    // Each term mirrors one message of encodeHeader, so a message added or resized there must be
    // changed here too, or every later address is off. An empty group that is not at the top has
    // 34 + 40 + 12 = 86 bytes.
    size_t body = 6 + 28;  // attribute info
    if (d.group)
        body += (6 + 34) + (6 + 6);  // link info, link sizing
    else
        body += (6 + size_t(d.space.size())) + (6 + size_t(d.type.size())) + (6 + 2) + (6 + (d.vlen ? 19 : 18));
    if (d.top)
        body += 6 + 5;
    for (const auto &[name, child] : d.links)
        body += 6 + linkBytes(name);
    for (const Attr &a : d.attrs)
        body += 6 + attributeBytes(a);
    return body;
}

int sizeCode(size_t body)
{
    // The power of two giving the width of the header's size field: 86 fits 1 byte (code 0), 300
    // needs 2 (code 1), and from 65536 on it takes 4 (code 2).
    return body < 256 ? 0 : body < 65536 ? 1 : 2;
}

size_t headerBytes(const NodeData &d)
{
    const size_t body = bodyBytes(d);
    // The signature, version and flags take 6 bytes, the two attribute limits 4 and the checksum
    // 4. For the empty group's 86 bytes of messages that makes 101.
    return 6 + 4 + (size_t(1) << sizeCode(body)) + body + 4;
}

void message(QByteArray &out, uint8_t type, size_t size, uint8_t flags = 0, uint16_t order = 0)
{
    put(out, type, 1);
    put(out, size, 2);
    put(out, flags, 1);
    put(out, order, 2);
}

// The node's header, with the addresses the layout gave.
void encodeHeader(QByteArray &out, const NodeData &d)
{
    // `out` may already hold earlier nodes of the tree; the checksum has to begin at this header.
    const qsizetype start = out.size();
    const size_t body = bodyBytes(d);
    const int code = sizeCode(body);
    out += "OHDR";
    put(out, 2, 1);
    // attribute creation order tracked and indexed, attribute phase change stored
    put(out, 0x04 | 0x08 | 0x10 | code, 1);
    put(out, 65535, 2);
    put(out, 6, 2);
    put(out, body, 1 << code);
    if (d.group) {
        message(out, 0x02, 34);
        put(out, 0, 1);
        put(out, 3, 1);  // link creation order tracked and indexed
        // The next creation order to hand out, which the library continues from when it adds a
        // link. The three undefined addresses after it say that there is no heap and no index: the
        // links are messages in this header.
        put(out, d.links.size(), 8);
        put(out, kUndefined, 8);
        put(out, kUndefined, 8);
        put(out, kUndefined, 8);
        message(out, 0x0a, 6);  // the phase change of our groups' links
        put(out, 0, 1);
        put(out, 1, 1);
        put(out, 64, 2);
        put(out, 48, 2);
    } else {
        message(out, 0x01, size_t(d.space.size()));
        out += d.space;
        message(out, 0x03, size_t(d.type.size()), 0x01);
        out += d.type;
        message(out, 0x05, 2, 0x01);
        put(out, 3, 1);
        // The low two bits are the allocation time and the next two the fill time: 0x0a is 2 + 2 *
        // 4 and 0x0b is 3 + 2 * 4.
        put(out, d.vlen ? 0x0b : 0x0a, 1);  // allocated late (incrementally), filled only when set
        if (d.vlen) {
            message(out, 0x08, 19);
            put(out, 3, 1);
            put(out, 2, 1);
            // A chunk has one dimension more than the array, for the bytes of an element. All rows
            // form a single chunk; an array without rows still needs a chunk length of at least 1,
            // and its index address stays undefined.
            put(out, 2, 1);
            put(out, d.btreeAddr, 8);
            put(out, std::max<uint64_t>(d.rowCount, 1), 4);
            put(out, kDescriptor, 4);
        } else {
            message(out, 0x08, 18);
            put(out, 3, 1);
            put(out, 1, 1);
            // An empty array has no bytes in the file, and the undefined address tells the library
            // not to look for them.
            put(out, d.raw.isEmpty() ? kUndefined : d.dataAddr, 8);
            put(out, uint64_t(d.raw.size()), 8);
        }
    }
    message(out, 0x15, 28);
    put(out, 0, 1);
    put(out, 3, 1);  // attribute creation order tracked and indexed, as the library's nodes
    put(out, d.attrs.size(), 2);
    put(out, kUndefined, 8);
    put(out, kUndefined, 8);
    put(out, kUndefined, 8);
    // A header without this message counts as having one link. The explicit zero lets H5Olink in
    // attach bring the count to exactly one.
    if (d.top) {
        message(out, 0x16, 5);
        put(out, 0, 1);
        put(out, 0, 4);
    }
    for (size_t i = 0; i < d.links.size(); ++i) {
        const auto &[name, child] = d.links[i];
        const int lengthBytes = name.size() < 256 ? 1 : 2;
        message(out, 0x06, linkBytes(name));
        put(out, 1, 1);
        // The low bits choose the width of the name's length, so a name under 256 bytes gives 0x14
        // and a longer one 0x15. With no link type stored, the link is a hard one.
        put(out, (lengthBytes == 1 ? 0 : 1) | 0x04 | 0x10, 1);  // creation order and UTF-8 names stored
        // The position serves as creation order, so readers list the children in the order they
        // were made.
        put(out, i, 8);
        put(out, 1, 1);
        put(out, uint64_t(name.size()), lengthBytes);
        out += name;
        put(out, child->addr, 8);
    }
    for (size_t i = 0; i < d.attrs.size(); ++i) {
        const Attr &a = d.attrs[i];
        message(out, 0x0c, attributeBytes(a), 0, uint16_t(i));
        put(out, 3, 1);
        put(out, 0, 1);
        put(out, a.name.size() + 1, 2);
        put(out, a.type.size(), 2);
        put(out, a.space.size(), 2);
        put(out, 1, 1);  // the name in UTF-8
        out += a.name;
        out.append('\0');
        out += a.type;
        out += a.space;
        out += a.data;
    }
    // Covers everything from the signature to the last message; the library refuses a header whose
    // checksum differs.
    put(out, direct::checksumLookup3(out.constData() + start, size_t(out.size() - start)), 4);
}

size_t btreeBytes()
{
    // A key holds the chunk's size, its filter mask and one offset per chunk dimension, 24 bytes
    // in all. With a 24-byte header, 65 keys and 64 addresses, a node takes 24 + 1560 + 512 = 2096
    // bytes.
    const size_t key = 4 + 4 + 8 * 2;
    return 24 + (2 * kBtreeK + 1) * key + 2 * kBtreeK * 8;
}

struct Collection {
    uint64_t addr = 0;
    size_t used = 16;  // its header
    uint32_t objects = 0;
    // The extra 16 bytes are the header of the free-space object that closes each collection. One
    // row of 100 bytes uses 16 + 16 + 104 = 136, so the collection is raised to the 4096 minimum.
    size_t bytes() const { return std::max(kCollectionMin, used + 16); }
};

}  // namespace

// Turns the trees into bytes in a fixed order: `place` for every tree, then the addresses of the
// collections, then `encode` and encodeCollections. The collections are shared by all trees, so
// placing is serial, while encoding only reads and can run in parallel.
struct Forest::Trees {
    // Stand-ins of groups the library writes, each with its path: the root first. Their children
    // are the top groups, linked below them at the end.
    std::vector<std::pair<QString, std::unique_ptr<NodeData>>> stands;
    std::vector<Collection> collections;
    uint64_t end = 0;

    // Gives every node and block its address from `at` on, depth first, each node's data after it.
    void place(NodeData &d, uint64_t &at)
    {
        d.addr = at;
        at += headerBytes(d);
        // The condition matches encodeHeader, which writes an undefined address when there are no
        // elements.
        if (!d.group && !d.vlen && !d.raw.isEmpty()) {
            d.dataAddr = at;
            at += uint64_t(d.raw.size());
        }
        if (d.vlen) {
            if (d.rowCount > 0) {
                d.btreeAddr = at;
                at += btreeBytes();
                d.chunkAddr = at;
                at += d.rowCount * kDescriptor;
            }
            // Slots refer to the current list of collections, so a new layout starts them afresh.
            d.heapSlots.clear();
            for (const QByteArray &row : d.rows) {
                // An empty row has no heap object; index 0 marks it, as real objects are numbered
                // from 1.
                if (row.isEmpty()) {
                    d.heapSlots.emplace_back(0, 0);
                    continue;
                }
                const size_t need = 16 + pad8(size_t(row.size()));
                // Object indexes are 16-bit, hence the limit of 65535. At 65000 bytes used, a
                // 600-byte row needs 616 more plus 16 for the closing header, 65632 in all, which
                // passes 65536 and opens a new collection. A row larger than the limit goes alone
                // into an empty one, which grows to hold it.
                if (collections.empty() || collections.back().objects == 65535 ||
                    (collections.back().used + need + 16 > kCollectionBytes && collections.back().objects > 0))
                    collections.emplace_back();
                Collection &c = collections.back();
                c.used += need;
                d.heapSlots.emplace_back(collections.size() - 1, ++c.objects);
            }
        }
        for (auto &[name, child] : d.links)
            place(*child, at);
    }

    void encode(const NodeData &d, QByteArray &out) const
    {
        // Appends in the same order in which `place` handed out addresses: header, elements or
        // index and descriptors, then the children.
        encodeHeader(out, d);
        if (!d.group && !d.vlen)
            out += d.raw;
        if (d.vlen && d.rowCount > 0) {
            const qsizetype start = out.size();
            out += "TREE";
            put(out, 1, 1);  // chunks
            put(out, 0, 1);  // a leaf
            put(out, 1, 2);  // one chunk
            put(out, kUndefined, 8);
            put(out, kUndefined, 8);
            // The first key describes the chunk: its bytes (48 for three rows), no filters
            // skipped, starting at row 0. After the chunk's address comes a closing key that marks
            // where it ends, at rowCount.
            put(out, d.rowCount * kDescriptor, 4);
            put(out, 0, 4);
            put(out, 0, 8);
            put(out, 0, 8);
            put(out, d.chunkAddr, 8);
            put(out, 0, 4);
            put(out, 0, 4);
            put(out, d.rowCount, 8);
            put(out, kDescriptor, 8);
            // The library reads a node at its full size however few entries it has, so the 80
            // bytes written are filled up with 2016 zeros.
            out.append(qsizetype(start + qsizetype(btreeBytes()) - out.size()), '\0');
            for (size_t i = 0; i < d.rows.size(); ++i) {
                const auto [c, index] = d.heapSlots[i];
                put(out, uint64_t(d.rows[i].size()), 4);
                // The collections need their addresses by now. An empty row becomes 16 zero bytes:
                // no length, no address, index 0.
                put(out, index ? collections[c].addr : 0, 8);
                put(out, index, 4);
            }
        }
        for (const auto &[name, child] : d.links)
            encode(*child, out);
    }

    void encodeCollections(QByteArray &out) const
    {
        // the rows in the order `place` gave them their objects
        std::vector<std::vector<const QByteArray *>> members(collections.size());
        // Goes through the nodes in the order `place` did, each node's rows before its children,
        // so that counting up below gives back the object indexes already stored in heapSlots.
        const std::function<void(const NodeData &)> walk = [&](const NodeData &d) {
            for (size_t i = 0; i < d.heapSlots.size(); ++i)
                if (d.heapSlots[i].second)
                    members[d.heapSlots[i].first].push_back(&d.rows[i]);
            for (const auto &[name, child] : d.links)
                walk(*child);
        };
        for (const auto &[path, stand] : stands)
            walk(*stand);
        for (size_t c = 0; c < collections.size(); ++c) {
            const qsizetype start = out.size();
            out += "GCOL";
            put(out, 1, 1);
            put(out, 0, 3);
            put(out, collections[c].bytes(), 8);
            uint32_t index = 0;
            for (const QByteArray *row : members[c]) {
                put(out, ++index, 2);
                put(out, 0, 2);
                put(out, 0, 4);
                // The size stored is the row's own; the padding that follows keeps the next object
                // at a multiple of 8.
                put(out, uint64_t(row->size()), 8);
                out += *row;
                out.append(qsizetype(pad8(size_t(row->size())) - size_t(row->size())), '\0');
            }
            // the rest is free space, its own header included
            const size_t free = collections[c].bytes() - size_t(out.size() - start);
            // Index 0 marks free space. After one 100-byte row, 4096 - 136 = 3960 bytes are left,
            // this header and 3944 zeros. `free` is at least 16, because Collection::bytes
            // reserves that much.
            put(out, 0, 2);
            put(out, 0, 2);
            put(out, 0, 4);
            put(out, free, 8);
            out.append(qsizetype(free - 16), '\0');
        }
    }
};

Forest::Forest() : m(std::make_unique<Trees>())
{
    below(QStringLiteral("/"));
}

Forest::~Forest() = default;

Group Forest::root() const
{
    return Group(m->stands.front().second.get(), QStringLiteral("/"));
}

Group Forest::below(const QString &path) const
{
    for (const auto &[at, stand] : m->stands)
        if (at == path)
            return Group(stand.get(), path);
    m->stands.emplace_back(path, std::make_unique<NodeData>());
    m->stands.back().second->isRoot = true;
    return Group(m->stands.back().second.get(), path);
}

// Appends all trees to the file and links them in. A reason to refuse the file or the layout is
// found before the first byte is written; after a successful call, objects opened from `file`
// earlier are no longer valid.
void Forest::attach(File &file) const
{
    std::vector<NodeData *> tops;
    for (const auto &[path, stand] : m->stands)
        for (const auto &[name, top] : stand->links)
            tops.push_back(top.get());
    // With nothing to add, the file is not closed and reopened, and objects opened from it stay
    // valid.
    if (tops.empty())
        return;
    file.reopenAfter([&](const QString &path) {
        QFile f(path);
        // Unbuffered: a write that the disk cuts short comes back at once, where its reason is known.
        if (!f.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            throw IOError(QStringLiteral("cannot write '%1': %2").arg(file.path(), f.errorString()));
        QByteArray super = f.read(48);
        static const char signature[] = "\x89HDF\r\n\x1a\n";
        // The encoders write 8-byte addresses counted from the start of the file, so both stored
        // widths must be 8 and the base address 0. Versions 2 and 3 share the 48-byte superblock
        // used below.
        if (super.size() != 48 || std::memcmp(super.constData(), signature, 8) != 0 ||
            (super[8] != 2 && super[8] != 3) || super[9] != 8 || super[10] != 8 ||
            readLE(super.constData() + 12, 8) != 0)
            throw IOError(
                QStringLiteral("cannot write '%1': the library began a file of another layout").arg(file.path()));
        const uint64_t base = readLE(super.constData() + 28, 8);
        // The recorded end has to be the real one, or the appended nodes would not lie where their
        // addresses say.
        if (base != uint64_t(f.size()))
            throw IOError(
                QStringLiteral("cannot write '%1': the library left a file of another length").arg(file.path()));
        uint64_t at = base;
        // Starts the sharing anew, in step with `place` clearing each node's slots.
        m->collections.clear();
        for (NodeData *top : tops)
            m->place(*top, at);
        // Collections follow the last tree, as their sizes are final only once every row is
        // placed. Their addresses must be set before encoding, which copies them into the row
        // descriptors.
        for (Collection &c : m->collections) {
            c.addr = at;
            at += c.bytes();
        }
        // each tree encoded on its own, side by side
        std::vector<QByteArray> pieces(tops.size() + 1);
        // Each tree writes into its own piece, and the nodes and collections are only read, so the
        // threads share nothing they change.
        parallelFor(tops.size(), twoPiecesPerThread(tops.size()), [&](size_t b, size_t e) {
            for (size_t i = b; i < e; ++i)
                m->encode(*tops[i], pieces[i]);
        });
        m->encodeCollections(pieces.back());
        uint64_t encoded = 0;
        for (size_t i = 0; i < pieces.size(); ++i) {
            // Compares the planned and the encoded sizes: trees of 500 and 300 bytes at base 2048
            // must start at 2048 and 2548, with the collections at 2848. A difference means that
            // bodyBytes or `place` disagrees with an encoder.
            const uint64_t start = i < tops.size() ? tops[i]->addr : at - uint64_t(pieces.back().size());
            if (start != base + encoded)
                throw IOError(QStringLiteral("cannot write '%1': its nodes were laid out wrongly").arg(file.path()));
            encoded += uint64_t(pieces[i].size());
        }
        if (encoded != at - base)
            throw IOError(QStringLiteral("cannot write '%1': its nodes were laid out wrongly").arg(file.path()));
        // the end of the file moves past the appended nodes
        QByteArray end;
        put(end, at, 8);
        super.replace(28, 8, end);
        QByteArray sum;
        // The superblock's checksum covers its first 44 bytes, the new end included, so it is
        // computed after the replacement above.
        put(sum, direct::checksumLookup3(super.constData(), 44), 4);
        super.replace(44, 4, sum);
        // A short write leaves no reason; writing the rest again gets the system's (a full disk).
        const auto writeAll = [&f](const QByteArray &bytes) {
            for (qint64 done = 0; done < bytes.size();) {
                const qint64 n = f.write(bytes.constData() + done, bytes.size() - done);
                if (n <= 0)
                    return false;
                done += n;
            }
            return true;
        };
        // The appended bytes go first and the superblock last, so that the recorded end never
        // covers nodes not yet written.
        bool written = f.seek(qint64(base));
        for (const QByteArray &piece : pieces)
            written = written && writeAll(piece);
        if (!written || !f.seek(0) || !writeAll(super) || !f.flush())
            throw IOError(QStringLiteral("cannot write '%1': %2").arg(file.path(), f.errorString()));
    });
    // Taken after reopenAfter, whose strong close ended every identifier of the file from before.
    const h5::Group root = file.root();
    Handle lcpl(checkId(H5Pcreate(H5P_LINK_CREATE), QStringLiteral("cannot create link properties")));
    H5Pset_char_encoding(lcpl, H5T_CSET_UTF8);
    for (const auto &[path, stand] : m->stands) {
        if (stand->links.empty())
            continue;
        std::optional<h5::Group> opened;
        if (path != QLatin1String("/"))
            opened.emplace(openKey(root, path));
        const h5::Group &parent = opened ? *opened : root;
        for (const auto &[name, top] : stand->links) {
            const QString where = parent.childPath(QString::fromUtf8(name));
            // The tree has no name in the file yet, so it can only be opened by the address
            // `place` gave it. The library checks its header here for the first time; the link
            // made next raises its count from zero to one.
            Handle object(checkId(H5Oopen_by_addr(root.id(), top->addr), QStringLiteral("cannot write %1").arg(where)));
            check(H5Olink(object, parent.id(), name.constData(), lcpl, H5P_DEFAULT),
                  QStringLiteral("cannot write %1").arg(where));
        }
    }
}

}  // namespace tvn::h5::lean

namespace tvn::h5 {

namespace {

void setAttribute(const lean::Node &node, const QString &name, const QByteArray &type, const QByteArray &space,
                  QByteArray data)
{
    lean::Attr a{name.toUtf8(), type, space, std::move(data)};
    // The stored message takes 10 bytes beyond these four parts, so the allowance of 16 keeps it
    // within its 16-bit size. Thrown before the node changes, which leaves an earlier attribute of
    // that name in place.
    if (size_t(a.name.size() + a.type.size() + a.space.size() + a.data.size()) + 16 > lean::kMessageBytes)
        throw lean::Unfit();
    auto &attrs = node.data().attrs;
    // Setting a name again replaces the old value and moves the attribute to the end of the
    // creation order.
    attrs.erase(std::remove_if(attrs.begin(), attrs.end(), [&](const lean::Attr &o) { return o.name == a.name; }),
                attrs.end());
    attrs.push_back(std::move(a));
}

// The encodings most attributes share, made once.
const QByteArray &scalarSpace()
{
    static const QByteArray s = lean::spaceMessage(lean::SpaceKind::Scalar, {});
    return s;
}

void setString(const lean::Node &node, const QString &name, const QByteArray &bytes, bool utf8)
{
    if (bytes.isEmpty()) {
        // an empty text is a one-byte string over a null dataspace, as PyTables stores it
        setAttribute(node, name, lean::stringType(1, utf8), lean::spaceMessage(lean::SpaceKind::Null, {}), {});
        return;
    }
    setAttribute(node, name, lean::stringType(size_t(bytes.size()), utf8), scalarSpace(), bytes);
}

void markArray(const lean::Node &ds)
{
    writeAsciiAttribute(ds, QStringLiteral("CLASS"), "ARRAY");
    writeAsciiAttribute(ds, QStringLiteral("VERSION"), "2.4");
    writeAsciiAttribute(ds, QStringLiteral("TITLE"), QByteArray());
    writeAsciiAttribute(ds, QStringLiteral("FLAVOR"), "numpy");
}

lean::Node newArray(const lean::Group &g, const QString &name, const ArraySpec &spec)
{
    size_t count = 1;
    for (hsize_t d : spec.dims)
        count *= size_t(d);
    const size_t elem = lean::elementBytes(spec);
    // Divides the limit instead of multiplying the count, so the product is formed only once it is
    // known to fit. A zero dimension gives an empty buffer and passes.
    if (count > lean::kArrayBytes / elem)
        throw lean::Unfit();
    // Goes through createGroup for its checks of the name and its linking, then turns the new node
    // into an array.
    const lean::Group made = g.createGroup(name);
    lean::NodeData &d = made.data();
    d.group = false;
    d.type = lean::elementType(spec);
    d.elemSize = elem;
    d.space = lean::spaceMessage(lean::SpaceKind::Simple, {spec.dims.begin(), spec.dims.end()});
    // Zeros are what a reader sees when the caller gives no data.
    d.raw = QByteArray(qsizetype(count * elem), '\0');
    return lean::Node(&d, made.path());
}

}  // namespace

void writeAttribute(const lean::Node &node, const QString &name, const PyValue &value)
{
    QByteArray data;
    switch (value.kind()) {
    case PyValue::Kind::Str:
        setString(node, name, value.toStr().toUtf8(), true);
        return;
    case PyValue::Kind::Int:
        lean::put(data, uint64_t(value.toInt()), 8);
        static const QByteArray int64 = lean::fixedType(8, true);
        setAttribute(node, name, int64, scalarSpace(), data);
        return;
    case PyValue::Kind::Float: {
        const double v = value.toFloat();
        // Copies the host's own bytes under a type declared little-endian, so it relies on a
        // little-endian host, as do the array elements.
        data = QByteArray(reinterpret_cast<const char *>(&v), 8);
        static const QByteArray float64 = lean::floatType(8);
        setAttribute(node, name, float64, scalarSpace(), data);
        return;
    }
    case PyValue::Kind::Bool:
        lean::put(data, value.toBool() ? 1 : 0, 1);
        static const QByteArray flag = lean::bitfieldType();
        setAttribute(node, name, flag, scalarSpace(), data);
        return;
    default:
        // Values of other kinds are stored as the text of their pickle, marked ASCII and not
        // UTF-8, which tells them from real texts.
        setString(node, name, pickleText(value), false);
        return;
    }
}

void writeAsciiAttribute(const lean::Node &node, const QString &name, const QByteArray &text)
{
    setString(node, name, text, false);
}

lean::Group createPyGroup(const lean::Group &parent, const QString &name)
{
    lean::Group g = parent.createGroup(name);
    writeAttribute(g, QStringLiteral("CLASS"), QStringLiteral("GROUP"));
    writeAttribute(g, QStringLiteral("TITLE"), QString());
    writeAttribute(g, QStringLiteral("VERSION"), QStringLiteral("1.0"));
    return g;
}

// Opens each group that exists and creates the rest, attributes included. An array in the way is
// not a group, so createGroup refuses the name with an IOError.
lean::Group requirePyGroups(const lean::Group &root, const QStringList &names)
{
    if (names.isEmpty())
        throw ValueError(QStringLiteral("no group names given"));
    lean::Group cur = root;
    for (const QString &n : names)
        cur = cur.isGroup(n) ? cur.openGroup(n) : createPyGroup(cur, n);
    return cur;
}

lean::Group openKey(const lean::Group &root, const QString &key)
{
    lean::Group cur = root;
    for (const QString &n : splitKey(key))
        cur = cur.openGroup(n);
    return cur;
}

// Stores the elements in one uncompressed block, so the compression setting has no effect.
// `spec.data` must hold as many bytes as the dimensions and element width make; null leaves zeros.
lean::Node writeCArray(const lean::Group &g, const QString &name, const ArraySpec &spec, const Compression &)
{
    lean::Node ds = newArray(g, name, spec);
    if (spec.data)
        std::memcpy(ds.data().raw.data(), spec.data, size_t(ds.data().raw.size()));
    markArray(ds);
    return ds;
}

lean::Node writeCArrayRows(const lean::Group &g, const QString &name, const ArraySpec &spec,
                           const std::function<void(size_t, size_t, void *)> &fill, const Compression &)
{
    if (spec.dims.size() != 1 && spec.dims.size() != 2)
        throw ValueError(QStringLiteral("row-wise arrays are one- or two-dimensional"));
    lean::Node ds = newArray(g, name, spec);
    // The whole array is in memory, so `fill` is called once for all rows and writes straight into
    // it; an array without elements does not call it.
    if (spec.dims[0] > 0 && !ds.data().raw.isEmpty())
        fill(0, size_t(spec.dims[0]), ds.data().raw.data());
    markArray(ds);
    return ds;
}

lean::Node writeArray(const lean::Group &g, const QString &name, const ArraySpec &spec)
{
    return writeCArray(g, name, spec);
}

lean::Node writeObjectVLArray(const lean::Group &g, const QString &name, const std::vector<QByteArray> &rows)
{
    size_t bytes = 0;
    for (const QByteArray &r : rows)
        bytes += size_t(r.size());
    // The rows and their 16-byte descriptors are limited separately, so that a long list of empty
    // rows is refused as well.
    if (bytes > lean::kArrayBytes || rows.size() > lean::kArrayBytes / 16)
        throw lean::Unfit();
    const lean::Group made = g.createGroup(name);
    lean::NodeData &d = made.data();
    d.group = false;
    d.vlen = true;
    d.type = lean::byteSequenceType();
    d.elemSize = 16;
    d.rowCount = rows.size();
    d.rows = rows;
    // Unlimited, so that rows can be appended later; HDF5 allows that only for chunked storage,
    // which encodeHeader gives to `vlen` nodes.
    d.space = lean::spaceMessage(lean::SpaceKind::Simple, {uint64_t(rows.size())}, true);
    const lean::Node ds(&d, made.path());
    writeAttribute(ds, QStringLiteral("CLASS"), QStringLiteral("VLARRAY"));
    writeAttribute(ds, QStringLiteral("VERSION"), QStringLiteral("1.4"));
    writeAttribute(ds, QStringLiteral("TITLE"), QString());
    // Tells PyTables to unpickle each row into an object.
    writeAttribute(ds, QStringLiteral("PSEUDOATOM"), QStringLiteral("object"));
    return ds;
}

}  // namespace tvn::h5
