/*
 * Reads groups, attributes and small arrays straight from the bytes of an HDF5 file. File::of
 * decides from an open library handle whether the file qualifies and puts a Source over it;
 * Source::object checks and parses one object header into an Object, which Group and Dataset nodes
 * then hold. The functions in tvn::h5 decode attributes and arrays from those nodes. Structures
 * outside the narrow accepted set throw Unsupported, which leaves them to the library.
 * Source::bytes returns pointers into one shared window, so its result has to be used or copied
 * before the next call.
 */
#include "h5/direct.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <set>

#include <QFile>

#include "base/errors.h"
#include "h5/bloscchunks.h"
#include "h5/globalheap.h"
#include "h5/pytables.h"
#include "h5/storedmessages.h"

namespace tvn::h5::direct {

namespace {

// HDF5 marks an address as undefined by setting all its bits. This is the 8-byte form, the only
// width File::of admits.
constexpr uint64_t kUndefined = ~uint64_t(0);
// File bytes read ahead at a time: the nodes of a sheet lie close together.
constexpr size_t kWindow = size_t(256) << 10;
// Chunks beyond this are left to the library's own path, as for its one-chunk reads.
constexpr uint64_t kChunkLimit = uint64_t(16) << 20;
// Header chunks of one object (the first and its continuations) beyond this are left too.
constexpr int kChunkCount = 256;

[[noreturn]] void unsupported()
{
    throw Unsupported();
}

// The failure callback for ByteCursor. The text is dropped, since Unsupported only tells the
// caller to take the other path.
[[noreturn]] void unsupportedAt(const char *)
{
    throw Unsupported();
}

// Bounded reading of one stretch of bytes; anything past its end is a structure left to the
// library.
ByteCursor cursor(const char *data, size_t size)
{
    return ByteCursor(data, size, unsupportedAt);
}

size_t pad8(size_t n)
{
    // Rounds up to a multiple of 8: 13 becomes 16 and 16 stays 16.
    return (n + 7) & ~size_t(7);
}

// a * b, or Unsupported when it overflows.
uint64_t times(uint64_t a, uint64_t b)
{
    uint64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        unsupported();
    return r;
}

}  // namespace

// ---- the parsed forms ----

struct Type {
    enum class Cls { Fixed, Float, String, Bitfield, VLenSeq, VLenString };
    Cls cls = Cls::Fixed;
    // Stored bytes per element. For the variable-length kinds this is the size of the reference
    // into the heap, not of the text or sequence.
    uint64_t size = 0;
    bool isSigned = false;
    bool ascii = true;      // String: the character set
    uint64_t baseSize = 0;  // VLenSeq: the size of the base type (a fixed-point number)
};

struct Space {
    enum class Kind { Scalar, Simple, Null };
    Kind kind = Kind::Scalar;
    std::vector<uint64_t> dims;
    uint64_t points() const
    {
        // A null space holds no element, while a scalar has no dims and so counts 1 through the
        // empty product. Dims {3, 4} give 12, and a single zero dim gives 0.
        if (kind == Kind::Null)
            return 0;
        uint64_t n = 1;
        for (uint64_t d : dims)
            n = times(n, d);
        return n;
    }
};

struct Attribute {
    QByteArray name;
    Type type;
    Space space;
    // The value exactly as stored, points() * type.size bytes long; findAttribute decodes it on
    // request.
    QByteArray data;
};

struct Link {
    QByteArray name;
    uint64_t address = 0;
    // Creation order, meaningful only when the object's linksOrdered is set.
    uint64_t order = 0;
};

struct Layout {
    // None means that no layout message was seen, which is how Object::isDataset tells a group
    // from an array.
    enum class Kind { None, Compact, Contiguous, Chunked };
    Kind kind = Kind::None;
    uint64_t address = kUndefined;
    uint64_t size = 0;
    QByteArray compact;
    std::vector<uint64_t> chunk;  // chunk dims, the element size last
};

// What Source::object collects from one header and its continuations. Nodes share it as const.
// Once it is returned, type and space are both set for a dataset and both empty for a group.
struct Object {
    std::vector<Link> links;
    bool linksOrdered = false;
    std::vector<Attribute> attributes;
    std::optional<Type> type;
    std::optional<Space> space;
    Layout layout;
    // Set by the mere presence of a filter message, even one listing no filter; blosc says whether
    // the filter is there.
    bool pipeline = false;
    bool blosc = false;

    bool isDataset() const { return layout.kind != Layout::Kind::None; }
    const Attribute *attribute(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        for (const Attribute &a : attributes)
            if (a.name == n)
                return &a;
        return nullptr;
    }
    const Link *link(const QString &name) const
    {
        const QByteArray n = name.toUtf8();
        for (const Link &l : links)
            if (l.name == n)
                return &l;
        return nullptr;
    }
};

// The file's bytes, read a window at a time, and the objects parsed from them.
class Source {
public:
    explicit Source(const QString &fileName) : m_file(fileName)
    {
        if (!m_file.open(QIODevice::ReadOnly))
            unsupported();
        m_size = uint64_t(m_file.size());
    }

    uint64_t size() const { return m_size; }

    // `len` bytes at `addr`, valid until the next call; Unsupported when they lie beyond the file.
    const char *bytes(uint64_t addr, uint64_t len)
    {
        // Written as a subtraction because addr + len could wrap around for a damaged address and
        // pass the test.
        if (addr > m_size || len > m_size - addr)
            unsupported();
        if (addr >= m_start && addr - m_start + len <= m_window.size())
            return m_window.data() + (addr - m_start);
        // Small requests start at a 4096-byte boundary and read at least a whole window, clipped
        // at the end of the file. For 100 bytes at 10000 the read starts at 8192 and takes 262144
        // bytes if the file has them. A request larger than the window starts at its own address
        // and grows the window to fit.
        const uint64_t start = len > kWindow ? addr : addr & ~uint64_t(4095);
        const uint64_t n = std::min<uint64_t>(m_size - start, std::max<uint64_t>(kWindow, addr - start + len));
        m_window.resize(size_t(n));
        if (!m_file.seek(qint64(start)) || m_file.read(m_window.data(), qint64(n)) != qint64(n)) {
            // The buffer may be partly overwritten while m_start still names the old place.
            // Emptying it keeps later calls from being served those bytes.
            m_window.clear();
            unsupported();
        }
        m_start = start;
        return m_window.data() + (addr - start);
    }

    GlobalHeaps &heaps()
    {
        // Built at the first request and then kept, so all variable-length arrays of this file
        // share it.
        if (!m_heaps)
            m_heaps.emplace(m_file.fileName(), 8, 8, 0);
        return *m_heaps;
    }

    std::shared_ptr<const Object> object(uint64_t addr);

private:
    void parseMessages(Object &o, ByteCursor c, bool orderField, std::vector<std::pair<uint64_t, uint64_t>> &more);

    QFile m_file;
    uint64_t m_size = 0;
    std::vector<char> m_window;
    uint64_t m_start = 0;
    std::optional<GlobalHeaps> m_heaps;
};

namespace {

bool checksumHolds(const char *block, size_t covered)
{
    // The block must hold covered + 4 bytes, as the little-endian checksum directly follows what
    // it covers.
    return checksumLookup3(block, covered) == uint32_t(readLE(block + covered, 4));
}

// The narrow set of types read here, from a decoded (and checked) type message.
Type typeOf(const StoredType &s, int depth = 0)
{
    // A sequence type carries a base type, which is parsed by recursion; the depth bound ends a
    // chain of nested sequences.
    if (depth > 2 || s.version > 3)
        unsupported();
    Type t;
    t.size = s.size;
    const uint64_t bits = s.bits;
    switch (s.cls) {
    case 0: {  // fixed-point, little-endian, no padding bits
        // Bit 3 is the sign flag. The other bits, among them byte order and padding, must be
        // clear, so the bytes can later be copied as they are.
        if (bits & ~uint64_t(0x08))
            unsupported();
        t.isSigned = (bits & 0x08) != 0;
        // Sizes 1, 2, 4 and 8 pass, with every bit in use. A zero size fails too, since it has no
        // single set bit.
        if (s.offset != 0 || s.precision != t.size * 8 || !std::has_single_bit(t.size) || t.size > 8)
            unsupported();
        t.cls = Type::Cls::Fixed;
        break;
    }
    case 1: {  // IEEE binary64 or binary32, little-endian
        // The second byte of bits is the position of the sign, 63 or 31, and 0x20 stands for the
        // implied leading mantissa bit. Comparing for equality also refuses big-endian numbers,
        // which have a further bit set.
        const bool f64 = t.size == 8 && bits == ((63u << 8) | 0x20) && s.offset == 0 && s.precision == 64 &&
                         s.expLoc == 52 && s.expSize == 11 && s.manLoc == 0 && s.manSize == 52 && s.bias == 1023;
        const bool f32 = t.size == 4 && bits == ((31u << 8) | 0x20) && s.offset == 0 && s.precision == 32 &&
                         s.expLoc == 23 && s.expSize == 8 && s.manLoc == 0 && s.manSize == 23 && s.bias == 127;
        if (!f64 && !f32)
            unsupported();
        t.cls = Type::Cls::Float;
        break;
    }
    case 3: {  // fixed-width text
        // The low four bits give the padding kind and the next four the character set: 0x11 is
        // kind 1 in UTF-8, 0x00 is kind 0 in ASCII.
        const uint64_t cset = (bits >> 4) & 0x0f;
        if ((bits & ~uint64_t(0xff)) || (bits & 0x0f) > 2 || cset > 1)
            unsupported();
        t.ascii = cset == 0;
        t.cls = Type::Cls::String;
        break;
    }
    case 4: {  // bitfield of one byte
        if (bits != 0 || t.size != 1 || s.offset != 0 || s.precision != 8)
            unsupported();
        t.cls = Type::Cls::Bitfield;
        break;
    }
    case 9: {  // variable-length sequence of bytes, or text
        // Variable-length text is accepted so that a header containing it still parses, but none
        // of the readers below returns its value.
        if ((bits & 0x0f) == 1) {
            t.cls = Type::Cls::VLenString;
            break;
        }
        if ((bits & 0x0f) != 0)
            unsupported();
        const Type base = typeOf(*s.base, depth + 1);
        if (base.cls != Type::Cls::Fixed || base.size != 1)
            unsupported();
        t.cls = Type::Cls::VLenSeq;
        t.baseSize = base.size;
        break;
    }
    default:
        unsupported();
    }
    return t;
}

Type parseType(ByteCursor c)
{
    return typeOf(decodeDatatype(c));
}

Space parseSpace(ByteCursor c)
{
    const StoredSpace stored = decodeDataspace(c, 8);
    // Bit 0 announces maximum dims, which do not matter for reading. Other flags are refused.
    if (stored.flags & ~1u)
        unsupported();
    Space s;
    // Version 1 has no kind field, so a space without dims is taken as scalar. Later versions
    // state the kind, and it has to agree with the presence of dims.
    if (stored.version == 1) {
        s.kind = stored.dims.empty() ? Space::Kind::Scalar : Space::Kind::Simple;
    } else {
        if ((stored.kind == 1) != !stored.dims.empty())
            unsupported();
        s.kind = stored.kind == 0 ? Space::Kind::Scalar : stored.kind == 1 ? Space::Kind::Simple : Space::Kind::Null;
    }
    s.dims = stored.dims;
    return s;
}

Attribute parseAttribute(ByteCursor c)
{
    Attribute a;
    const uint64_t version = c.u(1), flags = c.u(1);
    if (version < 1 || version > 3 || (version > 1 && flags != 0))
        unsupported();  // shared types or spaces
    const uint64_t nameSize = c.u(2), typeSize = c.u(2), spaceSize = c.u(2);
    if (version == 3 && c.u(1) > 1)
        unsupported();
    // Version 1 pads name, type and space to 8 bytes each, while later versions pack them. "CLASS"
    // with its terminator has size 6 and takes 8 bytes in version 1 but 6 in version 3.
    const bool padded = version == 1;
    if (nameSize == 0)
        unsupported();
    const char *name = c.take(padded ? pad8(nameSize) : nameSize);
    if (name[nameSize - 1] != '\0')
        unsupported();
    a.name = QByteArray(name, qsizetype(qstrnlen(name, uint(nameSize))));
    a.type = parseType(c.sub(padded ? pad8(typeSize) : typeSize));
    a.space = parseSpace(c.sub(padded ? pad8(spaceSize) : spaceSize));
    // The product comes from the file, so it is compared with the bytes left before the copy.
    // Bytes remaining after the value are ignored.
    const uint64_t bytes = times(a.space.points(), a.type.size);
    if (bytes > c.left())
        unsupported();
    a.data = QByteArray(c.take(bytes), qsizetype(bytes));
    return a;
}

Layout parseLayout(ByteCursor c)
{
    Layout l;
    if (c.u(1) != 3)
        unsupported();
    switch (c.u(1)) {
    case 0: {
        const uint64_t size = c.u(2);
        l.kind = Layout::Kind::Compact;
        l.compact = QByteArray(c.take(size), qsizetype(size));
        break;
    }
    // The address may be undefined when nothing was written yet. That is accepted here, so the
    // shape can still be asked for, and refused in arrayBytes.
    case 1:
        l.kind = Layout::Kind::Contiguous;
        l.address = c.u(8);
        l.size = c.u(8);
        break;
    case 2: {
        const uint64_t dims = c.u(1);
        // The count includes the element size as an extra last entry, so 2 means a one-dimensional
        // array and 3 a two-dimensional one. A chunk of 1000 doubles is stored as {1000, 8}.
        if (dims < 2 || dims > 3)
            unsupported();
        l.kind = Layout::Kind::Chunked;
        l.address = c.u(8);
        for (uint64_t i = 0; i < dims; ++i)
            l.chunk.push_back(c.u(4));
        break;
    }
    default:
        unsupported();
    }
    return l;
}

// True for blosc alone, false for no filter; Unsupported for any other pipeline.
bool parsePipeline(ByteCursor c)
{
    const uint64_t version = c.u(1), count = c.u(1);
    if (count > 1 || (version != 1 && version != 2))
        unsupported();
    if (version == 1)
        c.skip(6);
    if (count == 0)
        return false;
    // The filter's name, flags and values after the number are not read: decompression takes what
    // it needs from the header of the chunk itself.
    const uint64_t id = c.u(2);
    if (id != 32001)
        unsupported();
    return true;
}

}  // namespace

void Source::parseMessages(Object &o, ByteCursor c, bool orderField, std::vector<std::pair<uint64_t, uint64_t>> &more)
{
    // One byte of type, two of size, one of flags, and two more of creation order when the object
    // header tracks it.
    const size_t header = orderField ? 6 : 4;
    // Fewer bytes than a message header at the end are a gap and are ignored.
    while (c.left() >= header) {
        const uint64_t type = c.u(1), size = c.u(2), flags = c.u(1);
        if (orderField)
            c.skip(2);
        // Each message gets a cursor of its own size and c moves past it whole, so a branch that
        // reads only part of its message does not shift the next one.
        ByteCursor m = c.sub(size);
        if (flags & 0x02)
            unsupported();  // a shared message lives elsewhere
        switch (type) {
        case 0x00:  // nothing
        case 0x04:  // fill values: only unwritten data takes them, and that is refused below
        case 0x05:
        case 0x0a:  // group sizing hints
        case 0x0d:  // comment
        case 0x0e:  // modification times
        case 0x12:
        case 0x16:  // reference count
            break;
        case 0x01:
            if (o.space)
                unsupported();
            o.space = parseSpace(m);
            break;
        case 0x02: {  // link info: the links must lie in the header
            if (m.u(1) != 0)
                unsupported();
            const uint64_t f = m.u(1);
            if (f & 1)
                m.skip(8);
            // This is the address of the heap for densely stored links. When it is undefined the
            // link messages in the header are the full list.
            if (m.u(8) != kUndefined)
                unsupported();
            break;
        }
        case 0x03:
            if (o.type)
                unsupported();
            o.type = parseType(m);
            break;
        case 0x06: {
            Link l;
            const uint64_t version = m.u(1), f = m.u(1);
            if (version != 1 || (f & ~uint64_t(0x1f)))
                unsupported();
            // The link type byte is present only when bit 3 is set; without it the link is a hard
            // one.
            if ((f & 0x08) && m.u(1) != 0)
                unsupported();  // soft and external links
            if (f & 0x04) {
                l.order = m.u(8);
                o.linksOrdered = true;
            }
            if ((f & 0x10) && m.u(1) > 1)
                unsupported();
            // The two low flag bits give the width of the length field: 1, 2, 4 or 8 bytes. Flags
            // of 0x05 mean an 8-byte creation order followed by a 2-byte length.
            const uint64_t length = m.u(size_t(1) << (f & 3));
            if (length == 0)
                unsupported();
            const char *name = m.take(length);
            l.name = QByteArray(name, qsizetype(length));
            l.address = m.u(8);
            o.links.push_back(std::move(l));
            break;
        }
        case 0x08:
            if (o.layout.kind != Layout::Kind::None)
                unsupported();
            o.layout = parseLayout(m);
            break;
        case 0x0b:
            if (o.pipeline)
                unsupported();
            o.pipeline = true;
            o.blosc = parsePipeline(m);
            break;
        case 0x0c:
            o.attributes.push_back(parseAttribute(m));
            break;
        // Continuations are only queued here. Source::object follows them after this block,
        // because it reuses the buffer that c points into.
        case 0x10: {
            const uint64_t at = m.u(8), length = m.u(8);
            more.emplace_back(at, length);
            break;
        }
        case 0x15: {  // attribute info: the attributes must lie in the header
            if (m.u(1) != 0)
                unsupported();
            const uint64_t f = m.u(1);
            if (f & 1)
                m.skip(2);
            if (m.u(8) != kUndefined)
                unsupported();
            break;
        }
        // An unknown message may change the meaning of the object, so it is refused instead of
        // skipped. The symbol table message of old-style groups (0x11) ends here as well.
        default:
            unsupported();
        }
    }
}

std::shared_ptr<const Object> Source::object(uint64_t addr)
{
    auto o = std::make_shared<Object>();
    const char *head = bytes(addr, 6);
    if (std::memcmp(head, "OHDR", 4) != 0 || head[4] != 2)
        unsupported();
    const uint64_t flags = uint8_t(head[5]);
    if (flags & 0xc0)
        unsupported();
    const size_t sizeBytes = size_t(1) << (flags & 3);
    // Signature, version and flags take 6 bytes, four optional times 16, two optional attribute
    // limits 4, and then comes the size of the first chunk. With flags 0x20 that is 6 + 16 + 0 + 1
    // = 23 bytes.
    const size_t prefix = 6 + ((flags & 0x20) ? 16 : 0) + ((flags & 0x10) ? 4 : 0) + sizeBytes;
    const uint64_t chunk0 = readLE(bytes(addr, prefix) + prefix - sizeBytes, sizeBytes);
    // Bounding the size by the file first keeps the sum with prefix and checksum below from
    // wrapping.
    if (chunk0 > m_size)
        unsupported();
    std::vector<char> block;
    {
        const char *p = bytes(addr, prefix + chunk0 + 4);
        block.assign(p, p + prefix + chunk0 + 4);
    }
    // The checksum covers the prefix as well as the messages and is verified before a message is
    // parsed.
    if (!checksumHolds(block.data(), prefix + size_t(chunk0)))
        unsupported();
    const bool orderField = (flags & 0x04) != 0;
    std::vector<std::pair<uint64_t, uint64_t>> more;
    parseMessages(*o, cursor(block.data() + prefix, size_t(chunk0)), orderField, more);
    // Starts with the header's own address; a block that is reached twice means a loop and is
    // refused.
    std::set<uint64_t> seen{addr};
    // Loops by index and copies each pair, because parseMessages appends to the list when a
    // continuation names a further one, and that can move its elements.
    for (size_t i = 0; i < more.size(); ++i) {
        const auto [at, length] = more[i];
        // Eight bytes are the least a block can have: its signature and its checksum. The
        // subtractions below rely on this.
        if (int(i) >= kChunkCount || length < 8 || !seen.insert(at).second)
            unsupported();
        const char *p = bytes(at, length);
        block.assign(p, p + length);
        if (std::memcmp(block.data(), "OCHK", 4) != 0 || !checksumHolds(block.data(), size_t(length) - 4))
            unsupported();
        parseMessages(*o, cursor(block.data() + 4, size_t(length) - 8), orderField, more);
    }
    // A layout must come with both a type and a space, and the two together need a layout. The
    // readers dereference both without asking again.
    if (o->isDataset() != (o->type.has_value() && o->space.has_value()))
        unsupported();
    // A committed type has a type but no layout and no space, so it passes the check above and is
    // refused here.
    if (!o->isDataset() && (o->type || o->space || o->pipeline))
        unsupported();
    return o;
}

// ---- nodes ----

Node::Node(std::shared_ptr<Source> source, std::shared_ptr<const Object> object, QString path)
    : m_source(std::move(source)), m_object(std::move(object)), m_path(std::move(path))
{
}

QString Node::childPath(const QString &name) const
{
    // The root's path already ends in a slash: "/" and "a" give "/a", while "/a" and "b" give
    // "/a/b".
    return m_path == QLatin1String("/") ? QLatin1Char('/') + name : m_path + QLatin1Char('/') + name;
}

QStringList Group::children() const
{
    std::vector<const Link *> links;
    for (const Link &l : m_object->links)
        links.push_back(&l);
    // With creation order recorded the children come in that order, and equal values keep their
    // place in the header. Otherwise they are sorted by the bytes of their UTF-8 names.
    if (m_object->linksOrdered)
        std::stable_sort(links.begin(), links.end(), [](const Link *a, const Link *b) { return a->order < b->order; });
    else
        std::sort(links.begin(), links.end(), [](const Link *a, const Link *b) { return a->name < b->name; });
    QStringList names;
    for (const Link *l : links)
        names << QString::fromUtf8(l->name);
    return names;
}

bool Group::hasChild(const QString &name) const
{
    return m_object->link(name) != nullptr;
}

Group Group::findGroup(const QString &name) const
{
    // A missing name and a name that belongs to an array both give an empty Group. The child's
    // header is parsed anew at each call, and Unsupported from that parse passes through to the
    // caller.
    const Link *l = m_object->link(name);
    if (!l)
        return {};
    auto o = m_source->object(l->address);
    if (o->isDataset())
        return {};
    return Group(m_source, std::move(o), childPath(name));
}

Dataset Group::findDataset(const QString &name) const
{
    const Link *l = m_object->link(name);
    if (!l)
        return {};
    auto o = m_source->object(l->address);
    if (!o->isDataset())
        return {};
    return Dataset(m_source, std::move(o), childPath(name));
}

Dataset Group::openDataset(const QString &name) const
{
    Dataset d = findDataset(name);
    // The name of a group ends in this error too, since findDataset returns an empty Dataset for
    // it.
    if (!d.valid())
        throw KeyError(QStringLiteral("no array %1 in the file").arg(childPath(name)));
    return d;
}

namespace {

herr_t collectAddress(hid_t, const char *name, const H5L_info_t *info, void *data)
{
    // Soft and external links have no object address and are left out. Returning 0 keeps the
    // iteration going.
    if (info->type == H5L_TYPE_HARD)
        static_cast<std::vector<std::pair<QString, uint64_t>> *>(data)->emplace_back(QString::fromUtf8(name),
                                                                                     uint64_t(info->u.address));
    return 0;
}

}  // namespace

std::optional<File> File::of(const h5::Group &group)
{
    // Numbers are copied from the file with memcpy, which gives their value only on a
    // little-endian machine.
    if constexpr (std::endian::native != std::endian::little)
        return std::nullopt;
    Handle file(H5Iget_file_id(group.id()));
    unsigned intent = 0;
    if (!file.valid() || H5Fget_intent(file, &intent) < 0 || (intent & H5F_ACC_RDWR)) {
        // Clears the library's error stack, so that a failed probe leaves no entries behind for
        // whoever looks at it next.
        H5Eclear2(H5E_DEFAULT);
        return std::nullopt;  // what the library holds may not have reached the file yet
    }
    Handle fcpl(H5Fget_create_plist(file));
    size_t addrSize = 0, lengthSize = 0;
    hsize_t userblock = 0;
    // The parsers read every address and length as 8 bytes and use addresses directly as file
    // offsets, which a user block would shift.
    if (!fcpl.valid() || H5Pget_sizes(fcpl, &addrSize, &lengthSize) < 0 || H5Pget_userblock(fcpl, &userblock) < 0 ||
        addrSize != 8 || lengthSize != 8 || userblock != 0) {
        H5Eclear2(H5E_DEFAULT);
        return std::nullopt;
    }
    // The first call only asks for the length, which excludes the terminator; the second fills a
    // buffer one byte longer.
    const ssize_t len = H5Fget_name(file, nullptr, 0);
    if (len <= 0) {
        H5Eclear2(H5E_DEFAULT);
        return std::nullopt;
    }
    QByteArray name(qsizetype(len) + 1, '\0');
    H5Fget_name(file, name.data(), size_t(len) + 1);
    File f;
    try {
        f.m_source = std::make_shared<Source>(QFile::decodeName(name.constData()));
    } catch (const Unsupported &) {
        return std::nullopt;
    }
    return f;
}

std::vector<std::pair<QString, uint64_t>> File::childAddresses(const h5::Group &group)
{
    std::vector<std::pair<QString, uint64_t>> out;
    hsize_t idx = 0;
    // A failed iteration gives an empty list, the same result as for a group without hard links.
    if (H5Literate(group.id(), H5_INDEX_NAME, H5_ITER_INC, &idx, collectAddress, &out) < 0) {
        H5Eclear2(H5E_DEFAULT);
        return {};
    }
    return out;
}

Group File::group(uint64_t address, const QString &path) const
{
    auto o = m_source->object(address);
    // Throws for an array where findGroup would return an empty Group, because this caller named
    // the address as a group.
    if (o->isDataset())
        unsupported();
    return Group(m_source, std::move(o), path);
}

// ---- the checksum ----

uint32_t checksumLookup3(const void *data, size_t length, uint32_t init)
{
    // The lookup3 hash that HDF5 uses for its metadata checksums. Blocks of 12 bytes are mixed
    // into three words, and the last 1 to 12 bytes go through the final mix.
    const auto *k = static_cast<const uint8_t *>(data);
    auto rot = [](uint32_t x, int r) { return (x << r) | (x >> (32 - r)); };
    uint32_t a, b, c;
    a = b = c = 0xdeadbeef + uint32_t(length) + init;
    // Assembles words byte by byte, so neither the alignment of the data nor the machine's byte
    // order matters.
    auto word = [&](size_t i) {
        return uint32_t(k[i]) | uint32_t(k[i + 1]) << 8 | uint32_t(k[i + 2]) << 16 | uint32_t(k[i + 3]) << 24;
    };
    // Stops at 12, not at 0, since the last block needs the final mix: 24 bytes make one round
    // here and leave 12 for the tail.
    while (length > 12) {
        a += word(0);
        b += word(4);
        c += word(8);
        a -= c, a ^= rot(c, 4), c += b;
        b -= a, b ^= rot(a, 6), a += c;
        c -= b, c ^= rot(b, 8), b += a;
        a -= c, a ^= rot(c, 16), c += b;
        b -= a, b ^= rot(a, 19), a += c;
        c -= b, c ^= rot(b, 4), b += a;
        length -= 12;
        k += 12;
    }
    // Only empty input gets here with nothing left, and the start value is then the result.
    if (length == 0)
        return c;
    // The tail, zero-padded to three words.
    uint8_t tail[12] = {};
    std::memcpy(tail, k, length);
    k = tail;
    a += word(0);
    b += word(4);
    c += word(8);
    c ^= b, c -= rot(b, 14);
    a ^= c, a -= rot(c, 11);
    b ^= a, b -= rot(a, 25);
    c ^= b, c -= rot(b, 16);
    a ^= c, a -= rot(c, 4);
    b ^= a, b -= rot(a, 14);
    c ^= b, c -= rot(b, 24);
    return c;
}

// ---- array data ----

namespace {

const Type &typeOf(const Dataset &ds)
{
    return *ds.object().type;
}

// The stored bytes of the whole array: its elements in C order at their stored width.
std::vector<char> arrayBytes(const Dataset &ds)
{
    const Object &o = ds.object();
    Source &src = ds.source();
    const uint64_t bytes = times(o.space->points(), o.type->size);
    // An array claiming more bytes than the whole file is refused before any allocation. A highly
    // compressed one can meet this limit too and is then left to the library.
    if (bytes > src.size())
        unsupported();
    std::vector<char> out;
    // Returns before the layout is looked at, so an empty array whose storage was never allocated
    // still reads as empty.
    if (bytes == 0)
        return out;
    const Layout &l = o.layout;
    switch (l.kind) {
    case Layout::Kind::Compact:
        if (o.pipeline || uint64_t(l.compact.size()) != bytes)
            unsupported();
        out.assign(l.compact.begin(), l.compact.end());
        return out;
    case Layout::Kind::Contiguous: {
        // With an undefined address nothing was written, and the values would have to come from
        // the fill value, which is not parsed here.
        if (o.pipeline || l.address == kUndefined || l.size != bytes)
            unsupported();
        const char *p = src.bytes(l.address, bytes);
        out.assign(p, p + bytes);
        return out;
    }
    case Layout::Kind::Chunked:
        break;
    default:
        unsupported();
    }
    // Chunked: all the data lies in the chunk at the origin as its prefix.
    const std::vector<uint64_t> &dims = o.space->dims;
    if (l.chunk.size() != dims.size() + 1 || l.chunk.back() != o.type->size || l.address == kUndefined)
        unsupported();
    // The array has to be the start of the chunk without gaps. Doubles of shape {10, 4} in a {64,
    // 4} chunk are its first 320 of 2048 bytes; in a {64, 8} chunk each row would be followed by
    // padding.
    if (dims.empty() || dims[0] > l.chunk[0] || (dims.size() == 2 && dims[1] != l.chunk[1]))
        unsupported();
    uint64_t chunkBytes = 1;
    for (uint64_t d : l.chunk)
        chunkBytes = times(chunkBytes, d);
    if (chunkBytes > kChunkLimit || chunkBytes < bytes)
        unsupported();
    // The chunk index: a leaf of a version 1 B-tree whose first key is the origin.
    const size_t keyBytes = 8 + 8 * l.chunk.size();
    ByteCursor node = cursor(src.bytes(l.address, 24), 24);
    // Accepts only a node of type 1 (chunks of raw data) at level 0 with at least one entry. The
    // sibling addresses that fill up the 24 bytes are not needed.
    if (std::memcmp(node.take(4), "TREE", 4) != 0 || node.u(1) != 1 || node.u(1) != 0 || node.u(2) == 0)
        unsupported();
    ByteCursor key = cursor(src.bytes(l.address + 24, keyBytes + 8), keyBytes + 8);
    const uint64_t stored = key.u(4), mask = key.u(4);
    // Keys are sorted, so a first key away from the origin means the origin chunk was never
    // written.
    for (size_t i = 0; i < l.chunk.size(); ++i)
        if (key.u(8) != 0)
            unsupported();
    const uint64_t at = key.u(8);
    // Bit 0 of the mask says the first filter was skipped for this chunk, whose bytes are then
    // stored plain even in a blosc dataset.
    const bool packed = o.blosc && !(mask & 1);
    // Without blosc the mask must be zero. A plain chunk has to be stored at its exact size, and a
    // packed one may exceed it only by blosc's overhead.
    if ((mask & ~uint64_t(o.blosc ? 1 : 0)) || at == kUndefined ||
        stored > (packed ? chunkBytes + bloscOverhead() : chunkBytes) || (!packed && stored != chunkBytes))
        unsupported();
    // This may replace the window under node and key, so everything needed from them has been read
    // by now.
    const char *p = src.bytes(at, stored);
    if (packed) {
        out.resize(size_t(bytes));
        if (!bloscDecompressPrefix(p, size_t(stored), size_t(chunkBytes), out.data(), out.size()))
            unsupported();
        return out;
    }
    out.assign(p, p + bytes);
    return out;
}

bool isType(const Dataset &ds, Type::Cls cls, uint64_t size)
{
    const Type &t = typeOf(ds);
    return t.cls == cls && t.size == size;
}

template <typename T> std::vector<T> numbers(const Dataset &ds, Type::Cls cls, bool isSigned)
{
    const Type &t = typeOf(ds);
    // Class and width must match exactly, as nothing is converted. The sign is compared for
    // integers only.
    if (t.cls != cls || t.size != sizeof(T) || (cls == Type::Cls::Fixed && t.isSigned != isSigned))
        unsupported();
    const std::vector<char> raw = arrayBytes(ds);
    std::vector<T> out(raw.size() / sizeof(T));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(T));
    return out;
}

bool isByteFlag(const Type &t)
{
    // One-byte integers of either sign count as flags, besides the bitfield.
    return (t.cls == Type::Cls::Bitfield || t.cls == Type::Cls::Fixed) && t.size == 1;
}

}  // namespace

}  // namespace tvn::h5::direct

namespace tvn::h5 {

using direct::Type;

std::optional<PyValue> findAttribute(const direct::Node &node, const QString &name, Admit admit)
{
    const direct::Attribute *a = node.object().attribute(name);
    if (!a)
        return std::nullopt;
    const direct::Space &s = a->space;
    const uint64_t points = s.points();
    if (a->type.cls == Type::Cls::String) {
        // A text attribute with a null space reads as empty text. Numeric ones with a null space
        // have no points and are refused further down.
        if (s.kind == direct::Space::Kind::Null)
            return QString();
        if (points != 1)
            direct::unsupported();
        QByteArray bytes = a->data;
        // Cuts at the first zero byte. Text padded with spaces keeps them.
        const qsizetype end = bytes.indexOf('\0');
        if (end >= 0)
            bytes.truncate(end);
        return textAttributeValue(bytes, a->type.ascii, admit);
    }
    if (points != 1)
        direct::unsupported();
    const char *d = a->data.constData();
    switch (a->type.cls) {
    case Type::Cls::Fixed:
        if (a->type.size != 8 || !a->type.isSigned)
            direct::unsupported();
        return int64_t(readLE(d, 8));
    case Type::Cls::Float: {
        if (a->type.size != 8)
            direct::unsupported();
        double v = 0;
        std::memcpy(&v, d, 8);
        return v;
    }
    case Type::Cls::Bitfield:
        return d[0] != 0;
    default:
        direct::unsupported();
    }
}

PyValue readAttribute(const direct::Node &node, const QString &name, Admit admit)
{
    std::optional<PyValue> v = findAttribute(node, name, admit);
    if (!v)
        throw KeyError(QStringLiteral("no attribute '%1'").arg(name));
    return std::move(*v);
}

bool hasAttribute(const direct::Node &node, const QString &name)
{
    return node.object().attribute(name) != nullptr;
}

QString nodeClass(const direct::Node &node)
{
    // An Error while reading gives the same empty name as a missing attribute or one that is not
    // text, so callers need only test for empty.
    try {
        const std::optional<PyValue> v = findAttribute(node, QStringLiteral("CLASS"));
        return v && v->isStr() ? v->toStr() : QString();
    } catch (const Error &) {
        return {};
    }
}

std::vector<hsize_t> datasetDims(const direct::Dataset &ds)
{
    const std::vector<uint64_t> &d = ds.object().space->dims;
    return {d.begin(), d.end()};
}

size_t elementCount(const direct::Dataset &ds)
{
    const uint64_t n = ds.object().space->points();
    // Every count larger than the file is refused, so a damaged shape cannot make the caller size
    // a huge buffer.
    if (n > ds.source().size())
        direct::unsupported();
    return size_t(n);
}

H5T_class_t elementClass(const direct::Dataset &ds)
{
    switch (direct::typeOf(ds).cls) {
    case Type::Cls::Fixed:
        return H5T_INTEGER;
    case Type::Cls::Float:
        return H5T_FLOAT;
    case Type::Cls::String:
    // The library also reports variable-length text as a string class, not as a sequence.
    case Type::Cls::VLenString:
        return H5T_STRING;
    case Type::Cls::Bitfield:
        return H5T_BITFIELD;
    case Type::Cls::VLenSeq:
        return H5T_VLEN;
    }
    direct::unsupported();
}

size_t elementSize(const direct::Dataset &ds)
{
    return size_t(direct::typeOf(ds).size);
}

bool elementIsUnsigned(const direct::Dataset &ds)
{
    const Type &t = direct::typeOf(ds);
    return t.cls == Type::Cls::Fixed && !t.isSigned;
}

void readFloat64(const direct::Dataset &ds, double *out, size_t count)
{
    const std::vector<double> v = readFloat64(ds);
    // The length is checked before out is touched, so a mismatch leaves the caller's buffer as it
    // was.
    if (v.size() != count)
        direct::unsupported();
    std::copy(v.begin(), v.end(), out);
}

void readInt64(const direct::Dataset &ds, int64_t *out, size_t count)
{
    const std::vector<int64_t> v = readInt64(ds);
    if (v.size() != count)
        direct::unsupported();
    std::copy(v.begin(), v.end(), out);
}

std::vector<double> readFloat64(const direct::Dataset &ds)
{
    return direct::numbers<double>(ds, Type::Cls::Float, true);
}

std::vector<int64_t> readInt64(const direct::Dataset &ds)
{
    return direct::numbers<int64_t>(ds, Type::Cls::Fixed, true);
}

std::vector<uint8_t> readBool(const direct::Dataset &ds)
{
    if (!direct::isByteFlag(direct::typeOf(ds)))
        direct::unsupported();
    const std::vector<char> raw = direct::arrayBytes(ds);
    std::vector<uint8_t> out(raw.size());
    // Any nonzero byte counts as true, so the result holds only 0 and 1.
    for (size_t i = 0; i < raw.size(); ++i)
        out[i] = raw[i] ? 1 : 0;
    return out;
}

std::vector<QByteArray> readFixedStrings(const direct::Dataset &ds)
{
    const Type &t = direct::typeOf(ds);
    if (t.cls != Type::Cls::String)
        direct::unsupported();
    const std::vector<char> raw = direct::arrayBytes(ds);
    const size_t width = size_t(t.size), n = raw.size() / width;
    std::vector<QByteArray> out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char *p = raw.data() + i * width;
        // Text that fills its width has no terminator, so the search for one stops at the width.
        out.emplace_back(p, int(qstrnlen(p, uint(width))));
    }
    return out;
}

void readRows(const direct::Dataset &ds, DType elem, const std::function<void(size_t, size_t, const void *)> &sink)
{
    const std::vector<uint64_t> &dims = ds.object().space->dims;
    if (dims.size() != 2)
        direct::unsupported();
    // For an empty array the sink is not called at all.
    if (dims[0] == 0 || dims[1] == 0)
        return;
    const Type &t = direct::typeOf(ds);
    bool ok = false;
    switch (elem) {
    case DType::Bool:
        ok = direct::isByteFlag(t);
        break;
    case DType::Int64:
    case DType::UInt64:
        // Signedness has to fit the requested type: Int64 takes signed storage only and UInt64
        // unsigned only.
        ok = t.cls == Type::Cls::Fixed && t.size == 8 && t.isSigned == (elem == DType::Int64);
        break;
    case DType::Float64:
        ok = direct::isType(ds, Type::Cls::Float, 8);
        break;
    default:
        break;
    }
    if (!ok)
        direct::unsupported();
    std::vector<char> raw = direct::arrayBytes(ds);
    if (elem == DType::Bool)
        for (char &b : raw)
            b = b ? 1 : 0;
    // All rows go out in a single call starting at row 0. The pointer is good only during that
    // call, so the sink must copy what it keeps.
    sink(0, size_t(dims[0]), raw.data());
}

std::vector<QByteArray> readVLArrayRows(const direct::Dataset &ds)
{
    const Type &t = direct::typeOf(ds);
    // A stored element is a 16-byte reference: a 4-byte length, an 8-byte heap address and a
    // 4-byte index. The loop below steps by that size and the heap supplies the row's bytes.
    if (t.cls != Type::Cls::VLenSeq || t.size != 16)
        direct::unsupported();
    const std::vector<char> raw = direct::arrayBytes(ds);
    GlobalHeaps &heaps = ds.source().heaps();
    std::vector<QByteArray> out;
    out.reserve(raw.size() / 16);
    for (size_t i = 0; i + 16 <= raw.size(); i += 16)
        out.push_back(heaps.element(raw.data() + i, 1));
    return out;
}

}  // namespace tvn::h5
