/*
 * Reads the structure of an HDF5 file through bounds-checked cursors and throws FormatError at the
 * first inconsistency. Control runs from checkStoredFile to FileWalk::run, which finds the
 * superblock and then works through a queue of object headers. Header messages queue further
 * objects or note continuation blocks, group indexes, chunk indexes and dense attributes, which
 * checkHeader follows after the messages that named them. Sets kept for the whole walk stop an
 * object or index from being walked twice, and counters bound objects, nodes and header bytes. The
 * superblock and then its extension must be read first, because later size calculations use the
 * address, length and node sizes they set.
 */
#include "h5/attrcheck.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <QFile>

#include "base/errors.h"
#include "h5/direct.h"
#include "h5/globalheap.h"
#include "h5/storedmessages.h"

namespace tvn::h5 {

namespace {

// Errors come in pairs for each subject: a maker that returns the FormatError, for code that
// writes its own throw or hands the maker to FileWalk::read, and a thrower built on it, which is
// given to a ByteCursor as its failure function.
FormatError damaged(const char *what)
{
    return FormatError(QStringLiteral("an attribute of the file is damaged (%1)").arg(QLatin1String(what)));
}

FormatError indexDamaged(const char *what)
{
    return FormatError(QStringLiteral("a group index of the file is damaged (%1)").arg(QLatin1String(what)));
}

// The same as failures of a cursor: they throw.
[[noreturn]] void attributeFail(const char *what)
{
    throw damaged(what);
}

[[noreturn]] void indexFail(const char *what)
{
    throw indexDamaged(what);
}

// Rounds up to a multiple of 8: 5 gives 8, 8 stays 8 and 17 gives 24.
std::size_t padded8(std::size_t n)
{
    return (n + 7) & ~std::size_t(7);
}

// A shape's element count (none for a null shape), refused beyond 2^48.
quint64 spaceCount(const StoredSpace &s, const ByteCursor &c)
{
    // A null shape has no elements, while a scalar shape has no dimensions and falls through the
    // loop with a count of 1.
    if (s.kind == 2)
        return 0;
    quint64 count = 1;
    for (const quint64 n : s.dims) {
        // Dividing the limit avoids an overflowing product: with n = 2^20 a count of 2^28 passes
        // and 2^29 fails. The test for zero guards the division, and once a dimension is zero the
        // count stays 0.
        if (n != 0 && count > (quint64(1) << 48) / n)
            c.fail("shape size");
        count *= n;
    }
    return count;
}

// What an attribute message holds that is checked beyond the message itself.
struct AttributeCheck {
    QByteArray name;
    // These cursors and `data` point into the bytes of the message, so the block it was read from
    // must stay alive while this struct is in use.
    std::optional<ByteCursor> sharedType, sharedShape;  // a type or shape shared: its reference
    // Zero for other types, which is how callers decide whether vlenData has anything to follow.
    quint64 vlenItem = 0;                               // a variable-length type: the size of its items
    quint64 count = 0;                                  // elements of its data
    quint64 elem = 0;                                   // bytes of one element
    const char *data = nullptr;
};

// Parses one attribute message, whether it came from a header or from a fractal heap, and leaves
// the follow-up to the caller: testing the name for repeats, queueing shared references and
// reading variable-length elements.
AttributeCheck checkAttribute(ByteCursor c, std::size_t lengthSize)
{
    AttributeCheck out;
    const unsigned version = unsigned(c.u(1, "attribute"));
    if (version < 1 || version > 3)
        c.fail("unknown attribute version");
    const unsigned flags = unsigned(c.u(1, "attribute"));
    const quint64 nameSize = c.u(2, "attribute"), typeSize = c.u(2, "attribute"), shapeSize = c.u(2, "attribute");
    if (version == 3)
        c.u(1, "attribute");
    // Version 1 pads the name, type and shape to 8 bytes each, and later versions store them back
    // to back.
    const bool pad = version == 1;
    if (nameSize == 0)
        c.fail("attribute without a name");
    const char *text = c.take(pad ? padded8(nameSize) : nameSize, "attribute name");
    // The library takes the name up to its first zero: one inside would make it another (or a
    // repeated) name than the message's sizes say.
    if (text[nameSize - 1] != 0 || std::memchr(text, 0, std::size_t(nameSize - 1)))
        c.fail("attribute name");
    // The stored size counts the terminating zero, which is dropped here, so a size of 5 gives a
    // name of 4 characters.
    out.name = QByteArray(text, qsizetype(nameSize - 1));
    // The outer cursor steps over the padding and the inner one is cut to the stated size: a
    // version 1 type of 20 bytes consumes 24, but the decoder sees 20.
    ByteCursor typeBytes = c.sub(pad ? padded8(typeSize) : typeSize, "attribute type").sub(typeSize);
    ByteCursor shapeBytes = c.sub(pad ? padded8(shapeSize) : shapeSize, "attribute shape").sub(shapeSize);
    if (flags & 3) {  // type or shape kept elsewhere, as a shared message: that header is checked
        if (flags & 1)
            out.sharedType = typeBytes;
        if (flags & 2)
            out.sharedShape = shapeBytes;
        // The element count and size can't be known without the shared part, so count, elem and
        // data keep their defaults and the bounds test below is not reached.
        return out;
    }
    const StoredType type = decodeDatatype(typeBytes);
    const quint64 elem = type.size;
    if (type.cls == 9)
        out.vlenItem = type.base->size;
    const quint64 count = spaceCount(decodeDataspace(shapeBytes, lengthSize), shapeBytes);
    // Division keeps count times elem from overflowing. For 3 elements of 8 bytes, 24 bytes left
    // give 24 / 3 = 8 and pass, while 20 left give 6 and fail.
    if (count > 0 && elem > c.left() / count)
        c.fail("attribute data beyond its message");
    out.count = count;
    out.elem = elem;
    out.data = c.here();
    return out;
}

// C++ wants [[noreturn]] on the first declaration of a function, so the definitions further down
// can leave it out.
[[noreturn]] void headerFail(const char *what);
[[noreturn]] void fileFail(const char *what);

FormatError headerDamaged(const char *what)
{
    return FormatError(QStringLiteral("an object header of the file is damaged (%1)").arg(QLatin1String(what)));
}

FormatError fileDamaged(const char *what)
{
    return FormatError(QStringLiteral("the file's layout is damaged (%1)").arg(QLatin1String(what)));
}

void headerFail(const char *what)
{
    throw headerDamaged(what);
}

void fileFail(const char *what)
{
    throw fileDamaged(what);
}

// Objects and index nodes one file may ask us to look at; a damaged file can make loops or
// endless trees of them. A workbook of 10^4 sheets has about 10^5 objects.
constexpr std::size_t kObjectLimit = std::size_t(1) << 21;
// Counts B-tree nodes of groups, chunks and attributes together with fractal heap blocks, over the
// whole file.
constexpr std::size_t kNodeLimit = std::size_t(1) << 21;
// Header blocks and index nodes are small; a length of gigabytes is damage.
constexpr quint64 kBlockLimit = quint64(64) << 20;
// What the library holds in memory of one object's header, and of all headers of a file. Header
// blocks may not overlap, so a file can only ask for as many bytes as it has; these bound what a
// large damaged file asks for beyond that.
constexpr quint64 kHeaderBytesLimit = quint64(64) << 20;
constexpr quint64 kFileHeaderBytesLimit = quint64(1) << 30;

// Everything the library reads of a file before and while our readers open its groups, datasets
// and attributes, read by our own code first: the superblock, every object header reachable from
// the root (all chunks, every message), old-style group indexes, chunk indexes and the heaps
// behind variable-length attributes.
class FileWalk {
public:
    // Throws IOError when the file can't be opened, which keeps that case apart from the
    // FormatError of a damaged one. The size is taken once here, and the address tests rely on it.
    explicit FileWalk(const QString &path)
    {
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::ReadOnly))
            throw IOError(QStringLiteral("cannot read '%1'").arg(path));
        m_size = quint64(m_file.size());
    }

    // Objects are taken from a list instead of by recursion, so a deep chain of groups costs
    // memory in m_queue and no call stack.
    void run()
    {
        if (!superblock())  // not a file of this kind: the library's open says so
            return;
        if (m_extension != kNone) {
            // The extension holds settings (node sizes among them) read before any group.
            m_inExtension = true;
            checkHeader(m_extension);
            m_inExtension = false;
        }
        m_queue.push_back(m_root);
        while (!m_queue.empty()) {
            const quint64 addr = m_queue.back();
            m_queue.pop_back();
            // Several links may name one object, and groups may link back to a parent. The repeat
            // is dropped here, which is what ends such cycles.
            if (!m_objects.insert(addr).second)
                continue;
            if (m_objects.size() > kObjectLimit)
                throw headerDamaged("too many objects");
            checkHeader(addr);
        }
    }

private:
    static constexpr quint64 kNone = ~quint64(0);

    // The undefined address has all bits set at the file's address width, 0xFFFFFFFF for 4 bytes.
    // Width 8 is handled apart because shifting a 64-bit value by 64 is undefined in C++.
    bool undefinedAddress(quint64 addr) const
    {
        return addr == (m_addrSize == 8 ? ~quint64(0) : (quint64(1) << (8 * m_addrSize)) - 1);
    }
    // Addresses count from m_base. The order of the tests matters: addr is compared first, so the
    // second subtraction can't wrap, and no sum is formed that a huge length could overflow.
    bool inFile(quint64 addr, quint64 len) const { return addr <= m_size - m_base && len <= m_size - m_base - addr; }

    // Returns exactly `len` bytes or throws the error made by `fail`, so callers can index the
    // result up to the length they asked for. The length is limited before any memory is allocated
    // for it.
    QByteArray read(quint64 addr, quint64 len, FormatError (*fail)(const char *), const char *what)
    {
        if (len > kBlockLimit || undefinedAddress(addr) || !inFile(addr, len) || !m_file.seek(qint64(m_base + addr)))
            throw fail(what);
        QByteArray b = m_file.read(qint64(len));
        // A short read, for example when the file has shrunk since it was opened, is treated like
        // an address outside it.
        if (quint64(b.size()) != len)
            throw fail(what);
        return b;
    }

    // ---- the superblock ----

    bool superblock()
    {
        // After a user block of 512 bytes or a power of two times that.
        static const char kSignature[] = "\x89HDF\r\n\x1a\n";
        quint64 at = 0;
        while (true) {
            if (at >= m_size || m_size - at < 8)
                return false;
            m_file.seek(qint64(at));
            if (m_file.read(8) == QByteArray(kSignature, 8))
                break;
            // Tries offsets 0, 512, 1024, 2048 and so on, until fewer than 8 bytes remain.
            at = at == 0 ? 512 : 2 * at;
        }
        m_base = at;
        // The file's own sizes are not known yet, so this read depends on the default address size
        // of 8. It starts behind the signature, so head[0] is byte 8 of the superblock.
        const QByteArray head = read(8, 16, fileDamaged, "superblock");
        const unsigned version = unsigned(quint8(head[0]));
        if (version <= 1) {
            m_addrSize = quint8(head[5]);
            m_lengthSize = quint8(head[6]);
            checkSizes();
            // The fields up to the addresses take 24 bytes, or 28 in version 1 with its chunk node
            // size. With 8-byte addresses and lengths, version 0 then reads 24 + 32 + 16 + 24 = 96
            // bytes.
            const quint64 fixed = 8 + 16 + (version == 1 ? 4 : 0);
            const QByteArray b = read(0, fixed + 4 * m_addrSize + 2 * m_lengthSize + 24, fileDamaged, "superblock");
            ByteCursor c(b.constData(), std::size_t(b.size()), fileFail);
            c.skip(16, "superblock");
            m_leafK = unsigned(c.u(2, "superblock"));
            m_internalK = unsigned(c.u(2, "superblock"));
            c.skip(4, "superblock");
            if (version == 1) {
                m_chunkK = unsigned(c.u(2, "superblock"));
                c.skip(2, "superblock");
            }
            c.u(m_addrSize, "superblock");  // base: where the signature was found, as the library takes it
            c.u(m_addrSize, "superblock");  // free space (unused by readers)
            c.u(m_addrSize, "superblock");  // end of file: the library compares it with the file
            const quint64 driver = c.u(m_addrSize, "superblock");
            if (!undefinedAddress(driver)) {
                const QByteArray d = read(driver, 16, fileDamaged, "driver information");
                ByteCursor dc(d.constData() + 4, 8 - 4, fileFail);
                // The block's stated length is bounded from the end of its 16-byte head, and its
                // content is not read.
                if (d[0] != 0 || !inFile(driver + 16, dc.u(4, "driver information")))
                    throw fileDamaged("driver information");
            }
            // The root's symbol table entry: its header and, cached, its group index.
            c.u(m_lengthSize, "root entry");
            m_root = c.u(m_addrSize, "root entry");
            const quint64 cache = c.u(4, "root entry");
            c.skip(4, "root entry");
            if (cache == 1) {
                const quint64 tree = c.u(m_addrSize, "root entry"), heap = c.u(m_addrSize, "root entry");
                // Kept until checkHeader reaches the root object, where the pair is walked as one
                // more symbol table.
                m_rootCache = {tree, heap};
            } else if (cache > 2) {
                throw fileDamaged("root entry");
            }
        } else if (version <= 3) {
            m_addrSize = quint8(head[1]);
            m_lengthSize = quint8(head[2]);
            checkSizes();
            const QByteArray b = read(0, 12 + 4 * m_addrSize + 4, fileDamaged, "superblock");
            ByteCursor c(b.constData(), std::size_t(b.size()), fileFail);
            c.skip(12, "superblock");
            c.u(m_addrSize, "superblock");
            m_extension = c.u(m_addrSize, "superblock");
            // `run` compares with kNone, which is 64 bits wide, so an undefined address of a
            // narrower width has to be translated into it.
            if (undefinedAddress(m_extension))
                m_extension = kNone;
            c.u(m_addrSize, "superblock");
            m_root = c.u(m_addrSize, "superblock");
            // The last 4 bytes hold the checksum of all bytes before them: 44 of 48 with 8-byte
            // addresses.
            if (direct::checksumLookup3(b.data(), std::size_t(b.size()) - 4) != readLE(b.data() + b.size() - 4, 4))
                throw fileDamaged("superblock checksum");
        } else {
            throw fileDamaged("superblock version");
        }
        // Index nodes have room for twice these numbers of entries, so a zero would mean nodes
        // that hold nothing.
        if (m_leafK == 0 || m_internalK == 0 || m_chunkK == 0)
            throw indexDamaged("node sizes");
        return true;
    }

    // Has to run before the first cursor read or size calculation that uses the two widths,
    // because shifts and field reads are built on them.
    void checkSizes() const
    {
        const auto ok = [](std::size_t n) { return n == 2 || n == 4 || n == 8; };
        if (!ok(m_addrSize) || !ok(m_lengthSize))
            throw FormatError(QStringLiteral("the file's address sizes are damaged"));
    }

    // ---- object headers ----

    // What one object header holds beyond its messages' own checks.
    struct Header {
        bool v2 = false, creationOrder = false;
        std::set<std::pair<quint64, quint64>> pending;  // continuation blocks
        // Start addresses of the blocks already read, the first one included, so a continuation
        // pointing back at any of them is refused.
        std::set<quint64> seen;
        quint64 bytes = 0;                                     // of all its blocks
        std::set<QByteArray> names;                            // attribute names
        std::vector<std::pair<quint64, quint64>> tables;       // symbol tables: B-tree, local heap
        std::vector<std::pair<quint64, unsigned>> chunkTrees;  // chunk index and its key rank
        // Attributes in dense storage: their heap and name and creation-order indexes.
        quint64 attributeHeap = kNone, attributeNames = kNone, attributeOrder = kNone;
    };

    // Reads the first block, then the continuation blocks until none is pending, and then the
    // indexes the messages named. Indexes wait until then because attribute names from all blocks
    // must be in h.names before the dense ones are added.
    void checkHeader(quint64 addr)
    {
        Header h;
        // 64 bytes are enough for the prefix of either version, the longest being 34 bytes. The
        // length is clipped so that a small header close to the end of the file can still be read.
        const QByteArray head = read(addr, std::min<quint64>(64, m_size - m_base - std::min(m_size - m_base, addr)),
                                     headerDamaged, "header outside the file");
        if (head.startsWith("OHDR")) {
            ByteCursor c(head.constData() + 4, std::size_t(head.size()) - 4, headerFail);
            if (c.u(1, "header version") != 2)
                throw headerDamaged("header version");
            const unsigned flags = unsigned(c.u(1, "header"));
            h.v2 = true;
            h.creationOrder = flags & 0x04;
            if (flags & 0x20)
                c.skip(16, "header");
            if (flags & 0x10)
                c.skip(4, "header");
            // The two low flag bits select the width of the size field: 0 gives 1 byte, 1 gives 2,
            // 2 gives 4 and 3 gives 8.
            const quint64 chunk = c.u(std::size_t(1) << (flags & 3), "header size");
            // The cursor began after the 4-byte signature, so its offset is short by 4.
            const quint64 start = 4 + c.offset();
            if (chunk > kBlockLimit)
                throw headerDamaged("header size");
            const QByteArray block = read(addr, start + chunk + 4, headerDamaged, "header outside the file");
            claimBlock(h, addr, start + chunk + 4);
            // The range ends before the last 4 bytes of the block, which are read and claimed but
            // hold no messages.
            messages(h, block, start, start + chunk);
        } else {
            ByteCursor c(head.constData(), std::size_t(head.size()), headerFail);
            if (c.u(1, "header version") != 1)
                throw headerDamaged("header version");
            c.skip(1, "header");
            c.u(2, "header");
            c.u(4, "header");
            const quint64 chunk = c.u(4, "header size");
            if (chunk > kBlockLimit)
                throw headerDamaged("header size");
            // The fields above take 12 bytes, but the messages of a version 1 header begin at 16.
            const QByteArray block = read(addr, 16 + chunk, headerDamaged, "header outside the file");
            claimBlock(h, addr, 16 + chunk);
            messages(h, block, 16, 16 + chunk);
        }
        h.seen.insert(addr);
        while (!h.pending.empty()) {
            // The pair is copied, not bound by reference, because the entry is erased next and
            // `messages` may add new entries to the same set.
            const auto [at, len] = *h.pending.begin();
            h.pending.erase(h.pending.begin());
            // Catches an address named twice with different lengths or named again after it was
            // read, and caps a header at 4096 blocks.
            if (!h.seen.insert(at).second || h.seen.size() > 4096)
                throw headerDamaged("header blocks loop");
            const QByteArray block = read(at, len, headerDamaged, "header continuation outside the file");
            claimBlock(h, at, len);
            if (h.v2) {
                // The signature and the trailing 4 bytes take 8, so a shorter block would make the
                // message range end before it starts.
                if (!block.startsWith("OCHK") || len < 8)
                    throw headerDamaged("header continuation");
                messages(h, block, 4, std::size_t(len) - 4);
            } else {
                messages(h, block, 0, std::size_t(len));
            }
        }
        // An index that several headers name is walked once (a damaged file may name one index
        // from every header).
        for (const auto &[tree, heap] : h.tables)
            if (m_tables.insert({tree, heap}).second)
                checkSymbolTable(tree, heap);
        // A cached pair of two zeros is taken as absent. Other pairs go through m_tables, so a
        // cache that equals the root's own message costs nothing more.
        if (addr == m_root && m_rootCache && *m_rootCache != std::pair<quint64, quint64>{})
            // The library falls back on the root's cached index when its message looks wrong.
            if (m_tables.insert(*m_rootCache).second)
                checkSymbolTable(m_rootCache->first, m_rootCache->second);
        for (const auto &[tree, rank] : h.chunkTrees) {
            // The rank belongs to the key because it sets the key size: the same tree named with
            // another rank is read with a different node layout and needs a walk of its own.
            if (!m_chunkTrees.insert({tree, rank}).second)
                continue;
            std::set<quint64> seen;
            checkChunkNode(tree, -1, rank, seen);
        }
        if (!undefinedAddress(h.attributeHeap)) {
            // One object serves both indexes, so heap blocks read for the name index are found in
            // its cache when the creation-order index names the same messages.
            DenseAttributes dense(*this, h.attributeHeap);
            if (undefinedAddress(h.attributeNames))
                throw damaged("attribute index");
            // Continues with the names from the header's own messages, so an attribute stored both
            // there and in the heap counts as a repeat.
            dense.index(h.attributeNames, 8, h.names);
            if (!undefinedAddress(h.attributeOrder)) {
                // The creation-order index lists the same attributes again. With h.names each of
                // them would look like a repeat, so it gets a fresh set.
                std::set<QByteArray> names;
                dense.index(h.attributeOrder, 9, names);
            }
        }
    }

    // Takes the bytes [at, at + len) of the file for a block of header `h`. Blocks of headers
    // never share bytes: a chain of blocks each holding the later ones, or headers continuing
    // into one block, would make the library hold and decode the same bytes once per block.
    void claimBlock(Header &h, quint64 at, quint64 len)
    {
        // Callers read the block first, so `len` is already limited and inside the file, and
        // neither these sums nor the end below can overflow.
        h.bytes += len;
        m_headerBytes += len;
        if (h.bytes > kHeaderBytesLimit)
            throw headerDamaged("header blocks too large");
        if (m_headerBytes > kFileHeaderBytesLimit)
            throw headerDamaged("header blocks of the file too large");
        const quint64 end = at + len;
        // Held blocks are disjoint, so the two neighbours are enough to test. With [100, 200)
        // held, a block at 150 fails because its predecessor ends at 200, while one at 200 passes
        // because ranges may touch.
        const auto next = m_blocks.lower_bound(at);
        if ((next != m_blocks.end() && next->first < end) || (next != m_blocks.begin() && std::prev(next)->second > at))
            throw headerDamaged("header blocks overlap");
        m_blocks.emplace_hint(next, at, end);
    }

    // Attributes kept in dense storage: attribute messages as objects of a fractal heap, found
    // through B-trees (by name and by creation order) whose records hold the heap ids. The heap's
    // header, indirect blocks and the B-tree nodes carry checksums, checked here as the library
    // would; the direct blocks holding the messages mostly do not, so each message is checked as
    // one in a header.
    class DenseAttributes {
    public:
        // Reads the heap's header and derives from it the field widths and row limits that
        // `object` and `locate` need. The reference to the walk must outlive this object.
        DenseAttributes(FileWalk &w, quint64 addr) : m_w(w), m_addr(addr)
        {
            const std::size_t L = w.m_lengthSize, O = w.m_addrSize;
            // With 8-byte addresses and lengths this is 26 + 96 + 24 = 146 bytes, the last 4 being
            // the checksum.
            const QByteArray b = w.read(addr, 26 + 12 * L + 3 * O, damaged, "attribute heap");
            if (!b.startsWith("FRHP") || b[4] != 0)
                throw damaged("attribute heap");
            checksum(b, "attribute heap");
            ByteCursor c(b.constData() + 5, std::size_t(b.size()) - 4 - 5, attributeFail);
            m_idLength = c.u(2, "attribute heap");
            // Filtered blocks would have to be decoded before messages could be found in them, so
            // such a heap is refused.
            if (c.u(2, "attribute heap") != 0)
                throw damaged("filtered attribute heap");
            m_checksummed = c.u(1, "attribute heap") & 2;
            const quint64 maxManaged = c.u(4, "attribute heap");
            c.skip(10 * L + 2 * O, "attribute heap");
            m_width = c.u(2, "attribute heap");
            m_start = c.u(L, "attribute heap");
            const quint64 maxDirect = c.u(L, "attribute heap");
            const quint64 heapBits = c.u(2, "attribute heap");
            c.u(2, "attribute heap");
            m_root = c.u(O, "attribute heap");
            m_rootRows = c.u(2, "attribute heap");
            const auto pow2 = [](quint64 v) { return v != 0 && (v & (v - 1)) == 0; };
            // Powers of two are required because the code below uses countr_zero as a logarithm
            // and shifts to get block sizes.
            if (!pow2(m_width) || !pow2(m_start) || !pow2(maxDirect) || maxDirect < m_start ||
                maxDirect > kBlockLimit || heapBits < 8 || heapBits > 64 || maxManaged == 0 || m_idLength < 2)
                throw damaged("attribute heap layout");
            m_offBytes = std::size_t((heapBits + 7) / 8);
            const unsigned directBits = unsigned(std::countr_zero(maxDirect));
            unsigned managedBits = 0;
            while (managedBits < 63 && (quint64(1) << (managedBits + 1)) <= maxManaged)
                ++managedBits;
            // The length field of a heap id takes the smaller of two widths. A largest direct
            // block of 65536 gives (16 + 7) / 8 = 2 bytes, and a largest managed object of 4096
            // gives 12 / 8 + 1 = 2.
            m_lenBytes = std::min<std::size_t>((directBits + 7) / 8, managedBits / 8 + 1);
            // Number of rows whose blocks are direct. From 512 up to 65536 that is 16 - 9 + 2 = 9,
            // rows 0 to 8, and blocks from row 9 on are indirect.
            m_directRows = directBits - unsigned(std::countr_zero(m_start)) + 2;
            const unsigned firstRowBits = unsigned(std::countr_zero(m_start)) + unsigned(std::countr_zero(m_width));
            // A heap can't have more rows than its address space covers: 32 bits with blocks of
            // 512 and width 4 allow 32 - 11 + 1 = 22. The first test keeps the subtraction from
            // wrapping.
            if (heapBits < firstRowBits || m_rootRows > heapBits - firstRowBits + 1)
                throw damaged("attribute heap rows");
            // Bytes before the first object of a direct block: signature and version, heap
            // address, block offset and, if used, a checksum. With 8-byte addresses and 4-byte
            // offsets that is 17, or 21 with the checksum.
            m_blockHead = 5 + O + m_offBytes + (m_checksummed ? 4 : 0);
        }

        // Walks a B-tree of attribute records of `type` (8: by name, 9: by creation order).
        void index(quint64 addr, unsigned type, std::set<QByteArray> &names)
        {
            const std::size_t L = m_w.m_lengthSize, O = m_w.m_addrSize;
            const QByteArray b = m_w.read(addr, 22 + O + L, damaged, "attribute index");
            if (!b.startsWith("BTHD") || b[4] != 0 || quint8(b[5]) != type)
                throw damaged("attribute index");
            checksum(b, "attribute index");
            ByteCursor c(b.constData() + 6, std::size_t(b.size()) - 4 - 6, attributeFail);
            m_nodeSize = c.u(4, "attribute index");
            m_recordSize = c.u(2, "attribute index");
            const quint64 depth = c.u(2, "attribute index");
            c.skip(2, "attribute index");
            const quint64 root = c.u(O, "attribute index");
            const quint64 rootRecords = c.u(2, "attribute index");
            // Fixed record sizes and the depth limit bound what `node` does: the records must hold
            // the heap id that `object` reads, and the depth is how far the recursion goes.
            if (m_recordSize != (type == 8 ? 17u : 13u) || m_nodeSize < 64 || m_nodeSize > kBlockLimit || depth > 16)
                throw damaged("attribute index");
            // The sizes of the fields counting records below each level, as the library derives
            // them from the node size.
            m_maxRecords.assign(depth + 1, 0);
            m_cumulative.assign(depth + 1, 0);
            m_cumulativeSize.assign(depth + 1, 0);
            // A leaf spends 10 bytes on its head and checksum, so 512-byte nodes with 17-byte
            // records hold 502 / 17 = 29.
            m_maxRecords[0] = (m_nodeSize - 10) / m_recordSize;
            m_cumulative[0] = m_maxRecords[0];
            m_countSize = encodedSize(m_maxRecords[0]);
            for (quint64 u = 1; u <= depth; ++u) {
                // A child pointer is an address and the child's record count, plus, above level 1,
                // the total of records below that child. An inner node has one pointer more than
                // records, so one is taken off before dividing.
                const quint64 pointer = O + m_countSize + (u > 1 ? m_cumulativeSize[u - 1] : 0);
                if (m_nodeSize < 10 + pointer)
                    throw damaged("attribute index");
                m_maxRecords[u] = (m_nodeSize - 10 - pointer) / (m_recordSize + pointer);
                if (m_maxRecords[u] == 0)
                    throw damaged("attribute index");
                // The most records a subtree of this height can hold. With 29 per leaf, a 9-byte
                // pointer gives level 1 (502 - 9) / 26 = 18 records, so 19 * 29 + 18 = 569, a
                // number that needs 2 bytes.
                const quint64 cum = (m_maxRecords[u] + 1) * m_cumulative[u - 1] + m_maxRecords[u];
                m_cumulative[u] = cum;
                m_cumulativeSize[u] = encodedSize(cum);
            }
            // An empty index has an undefined root address and must then claim no records.
            if (!m_w.undefinedAddress(root))
                node(root, unsigned(depth), rootRecords, type, names);
            else if (rootRecords != 0)
                throw damaged("attribute index");
        }

    private:
        // Bytes needed to store `v`: 255 gives 1, 256 gives 2, and 0 still takes 1.
        static std::size_t encodedSize(quint64 v)
        {
            unsigned bits = 0;
            while (bits < 63 && (quint64(1) << (bits + 1)) <= v)
                ++bits;
            return bits / 8 + 1;
        }

        static void checksum(const QByteArray &b, const char *what)
        {
            const std::size_t n = std::size_t(b.size()) - 4;
            if (direct::checksumLookup3(b.data(), n) != readLE(b.data() + n, 4))
                throw damaged(what);
        }

        // Checks a node, its records and then its children. The record count comes from the
        // parent, or from the tree's header for the root, because the node itself does not state
        // it.
        void node(quint64 addr, unsigned depth, quint64 records, unsigned type, std::set<QByteArray> &names)
        {
            m_w.countNode(m_nodes, addr, "attribute index loops");
            if (records > m_maxRecords[depth])
                throw damaged("attribute index node");
            const std::size_t O = m_w.m_addrSize;
            const quint64 pointer = depth > 0 ? O + m_countSize + (depth > 1 ? m_cumulativeSize[depth - 1] : 0) : 0;
            // Covers the used part of the node, with the checksum straight behind it. A leaf of 5
            // records of 17 bytes uses 6 + 85 = 91 bytes, so 95 are read.
            const quint64 used = 6 + records * m_recordSize + (depth > 0 ? (records + 1) * pointer : 0);
            QByteArray b = m_w.read(addr, used + 4, damaged, "attribute index node");
            if (!b.startsWith(depth > 0 ? "BTIN" : "BTLF") || b[4] != 0 || quint8(b[5]) != type)
                throw damaged("attribute index node");
            checksum(b, "attribute index node");
            ByteCursor c(b.constData() + 6, std::size_t(used) - 6, attributeFail);
            for (quint64 i = 0; i < records; ++i) {
                ByteCursor record = c.sub(m_recordSize, "attribute record");
                object(record.here(), names);
            }
            // `records` entries separate `records` + 1 children, hence the inclusive bound. On a
            // leaf the depth test skips the loop.
            for (quint64 i = 0; depth > 0 && i <= records; ++i) {
                const quint64 child = c.u(O, "attribute index node");
                const quint64 childRecords = c.u(m_countSize, "attribute index node");
                if (depth > 1)
                    c.u(std::size_t(m_cumulativeSize[depth - 1]), "attribute index node");
                node(child, depth - 1, childRecords, type, names);
            }
        }

        // The attribute message a heap id names.
        void object(const char *id, std::set<QByteArray> &names)
        {
            // The two top bits of the first byte are the id's version and the next two its kind:
            // 0x00 is a managed object, 0x10 a huge one.
            const unsigned head = quint8(id[0]);
            if ((head >> 6) != 0)
                throw damaged("attribute heap id");
            const unsigned kind = (head >> 4) & 3;
            if (kind == 1)  // a huge object with its own index: left to the library
                return;
            // Records are 17 or 13 bytes long and begin with the id, so a limit of 8 keeps the
            // reads below inside the record. With 4-byte offsets and 2-byte lengths the id needs 1
            // + 4 + 2 = 7.
            if (kind != 0 || 1 + m_offBytes + m_lenBytes > 8 || 1 + m_offBytes + m_lenBytes > m_idLength)
                throw damaged("attribute heap id");
            const quint64 offset = readLE(id + 1, m_offBytes), length = readLE(id + 1 + m_offBytes, m_lenBytes);
            const QByteArray &block = locate(offset, length);
            const AttributeCheck a = checkAttribute(
                ByteCursor(block.constData() + m_at, std::size_t(length), attributeFail), m_w.m_lengthSize);
            // This also stops an index that names one heap object many times from having it
            // followed more than once.
            if (!names.insert(a.name).second)
                throw damaged("attribute names repeat");
            if (a.sharedType)
                m_w.shared(*a.sharedType);
            if (a.sharedShape)
                m_w.shared(*a.sharedShape);
            if (a.vlenItem != 0 && a.count > 0)
                m_w.vlenData(a);
        }

        // Rows 0 and 1 both use the starting size and each later row doubles it: 512, 512, 1024,
        // 2048.
        quint64 rowBlock(unsigned row) const { return row <= 1 ? m_start : m_start << (row - 1); }

        // The direct block holding bytes [offset, offset + length) of the heap; `m_at` is where
        // they start in it.
        const QByteArray &locate(quint64 offset, quint64 length)
        {
            if (length == 0)
                throw damaged("attribute heap id");
            // A heap with no rows has a single direct block as its root, of the starting size and
            // at heap offset 0.
            if (m_rootRows == 0)
                return directBlock(m_root, m_start, 0, offset, length);
            quint64 blockAddr = m_root, blockOffset = 0;
            unsigned rows = unsigned(m_rootRows);
            // Each pass goes down one level of indirect blocks, and the bound ends a chain of
            // children that doesn't reach a direct block.
            for (int level = 0; level < 64; ++level) {
                const QByteArray &ib = indirectBlock(blockAddr, rows, blockOffset);
                if (offset < blockOffset)
                    throw damaged("attribute heap id");
                quint64 rel = offset - blockOffset, rowStart = 0;
                bool inChild = false;
                // Finds the row by taking off whole spans. For offset 5000, start 512 and width 4,
                // rows 0 and 1 take 2048 each and leave 904, which falls in row 2, column 0, entry
                // 8. That block begins at 4096.
                for (unsigned r = 0; r < rows && !inChild; ++r) {
                    const quint64 size = rowBlock(r), span = size * m_width;
                    if (rel >= span) {
                        rel -= span;
                        rowStart += span;
                        continue;
                    }
                    const quint64 col = rel / size;
                    const quint64 entry = quint64(r) * m_width + col;
                    // Entry addresses follow the block's signature, version, heap address and
                    // offset. With 8-byte addresses and 4-byte offsets, entry 6 is at 17 + 6 * 8 =
                    // 65.
                    const std::size_t at = 5 + m_w.m_addrSize + m_offBytes + std::size_t(entry) * m_w.m_addrSize;
                    const quint64 child = readLE(ib.data() + at, m_w.m_addrSize);
                    if (m_w.undefinedAddress(child))
                        throw damaged("attribute heap id");
                    const quint64 childOffset = blockOffset + rowStart + col * size;
                    if (r < m_directRows)
                        return directBlock(child, size, childOffset, offset, length);
                    blockAddr = child;
                    blockOffset = childOffset;
                    // The child needs as many rows as fill its size. For 131072 bytes with start
                    // 512 and width 4 that is 17 - (9 + 2) + 1 = 7 rows, which span 4 * 32768 =
                    // 131072.
                    rows = unsigned(std::countr_zero(size)) -
                           unsigned(std::countr_zero(m_start) + std::countr_zero(quint64(m_width))) + 1;
                    inChild = true;
                }
                if (!inChild)
                    throw damaged("attribute heap id");
            }
            throw damaged("attribute heap");
        }

        const QByteArray &indirectBlock(quint64 addr, unsigned rows, quint64 blockOffset)
        {
            const std::size_t O = m_w.m_addrSize;
            const quint64 entries = quint64(rows) * m_width;
            const QByteArray &b = cached(addr, 5 + O + m_offBytes + entries * O + 4, "FHIB", blockOffset, true);
            return b;
        }

        const QByteArray &directBlock(quint64 addr, quint64 size, quint64 blockOffset, quint64 offset, quint64 length)
        {
            const QByteArray &b = cached(addr, size, "FHDB", blockOffset, false);
            // Heap offsets count the head of a block too, so an object can't begin inside it. The
            // position is tested before the length, so `size - at` doesn't wrap.
            const quint64 at = offset - blockOffset;
            if (at < m_blockHead || at > size || length > size - at)
                throw damaged("attribute outside its heap block");
            m_at = at;
            return b;
        }

        // Returns a reference into m_blocks. Adding to a std::map leaves references to other
        // elements valid, so blocks handed out earlier survive later calls.
        const QByteArray &cached(quint64 addr, quint64 size, const char *sig, quint64 blockOffset, bool sum)
        {
            if (const auto it = m_blocks.find(addr); it != m_blocks.end()) {
                // One address may not serve as blocks of two different sizes, because callers
                // index the bytes by the size they asked for.
                if (quint64(it->second.size()) != size)
                    throw damaged("attribute heap block");
                return it->second;
            }
            if (++m_w.m_nodes > kNodeLimit)
                throw indexDamaged("too many index nodes");
            QByteArray b = m_w.read(addr, size, damaged, "attribute heap block");
            // The block names the heap it belongs to and its own offset there, so a pointer to a
            // block of another heap or another place is noticed.
            if (!b.startsWith(sig) || b[4] != 0 || readLE(b.data() + 5, m_w.m_addrSize) != m_addr ||
                readLE(b.data() + 5 + m_w.m_addrSize, m_offBytes) != blockOffset)
                throw damaged("attribute heap block");
            if (sum)
                checksum(b, "attribute heap block");
            return m_blocks.emplace(addr, std::move(b)).first->second;
        }

        FileWalk &m_w;
        quint64 m_addr;
        quint64 m_idLength = 8, m_width = 4, m_start = 512, m_root = kNone, m_rootRows = 0;
        bool m_checksummed = false;
        std::size_t m_offBytes = 4, m_lenBytes = 2, m_blockHead = 0;
        unsigned m_directRows = 0;
        // Filled anew by each call of `index` and read by `node`, so two indexes can't be walked
        // at the same time.
        quint64 m_nodeSize = 512, m_recordSize = 17, m_countSize = 1;
        std::vector<quint64> m_maxRecords, m_cumulative, m_cumulativeSize;
        std::set<quint64> m_nodes;
        std::map<quint64, QByteArray> m_blocks;
        // Second result of `locate`, valid until its next call.
        quint64 m_at = 0;
    };

    // Splits the bytes from `at` to `end` of one header block into messages. `end` must not be
    // below `at`, since their difference is the cursor's length.
    void messages(Header &h, const QByteArray &block, std::size_t at, std::size_t end)
    {
        ByteCursor c(block.constData() + at, end - at, headerFail);
        const std::size_t headerBytes = h.v2 ? (h.creationOrder ? 6 : 4) : 8;
        // The loop stops when no message head fits any more. Version 2 blocks may end in such a
        // gap, while version 1 blocks have to come out even, which is tested after the loop.
        while (c.left() >= headerBytes) {
            quint64 type = 0, len = 0;
            unsigned flags = 0;
            if (h.v2) {
                type = c.u(1, "message");
                len = c.u(2, "message");
                flags = unsigned(c.u(1, "message"));
                if (h.creationOrder)
                    c.u(2, "message");
            } else {
                type = c.u(2, "message");
                len = c.u(2, "message");
                flags = unsigned(c.u(1, "message"));
                c.skip(3, "message");
                if (len % 8 != 0)
                    throw headerDamaged("message size");
            }
            // Each message gets its own cursor, so a handler can't read into the next message, and
            // the loop goes on at the right place however much of the body was used.
            ByteCursor body = c.sub(len, "message size");
            if (flags & 0x02)  // a shared message: the header it points to holds it
                shared(body);
            else
                message(h, type, body);
        }
        if (!h.v2 && c.left() != 0)
            throw headerDamaged("message size");
    }

    // A shared message: the object header of a committed datatype (checked as an object), or a
    // message kept in the file's table of shared messages, which neither our writer nor the
    // toolbox uses.
    void shared(ByteCursor body)
    {
        const quint64 version = body.u(1, "shared message");
        const quint64 type = body.u(1, "shared message");
        if (version == 1)  // reserved bytes, then a symbol table entry: its name offset, its header
            body.skip(6 + m_lengthSize, "shared message");
        else if (version != 2 && version != 3)
            throw headerDamaged("shared message version");
        if (version == 3 && type != 2)
            throw FormatError(QStringLiteral("the file keeps messages in a shared table, which is not read here"));
        // Queued, not checked on the spot, so a datatype shared by many datasets is looked at
        // once, when `run` reaches it.
        queueObject(body.u(m_addrSize, "shared message"), headerDamaged, "shared message");
    }

    void queueObject(quint64 addr, FormatError (*fail)(const char *), const char *what)
    {
        // An object header takes at least 16 bytes here, so an address closer to the end of the
        // file is refused before it is queued.
        if (undefinedAddress(addr) || !inFile(addr, 16))
            throw fail(what);
        m_queue.push_back(addr);
    }

    // Accepts an undefined address, for structures that the file may leave out.
    void needAddress(quint64 addr, quint64 len, FormatError (*fail)(const char *), const char *what) const
    {
        if (!undefinedAddress(addr) && !inFile(addr, len))
            throw fail(what);
    }

    // Checks one message by its type. Addresses found here are queued or noted in `h` and not
    // followed at once, which keeps the nesting of calls shallow.
    void message(Header &h, quint64 type, ByteCursor body)
    {
        switch (type) {
        case 0x01:
            spaceCount(decodeDataspace(body, m_lengthSize), body);
            break;
        case 0x02: {  // link info
            if (body.u(1, "link info") != 0)
                throw headerDamaged("link info version");
            const unsigned f = unsigned(body.u(1, "link info"));
            if (f & 1)
                body.skip(8, "link info");
            needAddress(body.u(m_addrSize, "link info"), 16, headerDamaged, "link heap");
            needAddress(body.u(m_addrSize, "link info"), 16, headerDamaged, "link index");
            if (f & 2)
                needAddress(body.u(m_addrSize, "link info"), 16, headerDamaged, "link index");
            break;
        }
        case 0x03:
            decodeDatatype(body);
            break;
        case 0x04: {  // fill value, old form
            const quint64 size = body.u(4, "fill value");
            body.skip(size, "fill value size");
            break;
        }
        case 0x05:
            fillValue(body);
            break;
        case 0x06:
            link(body);
            break;
        case 0x07: {  // external data files
            if (body.u(1, "external files") != 1)
                throw headerDamaged("external files version");
            body.skip(3, "external files");
            const quint64 allocated = body.u(2, "external files"), used = body.u(2, "external files");
            if (used > allocated)
                throw headerDamaged("external files");
            needAddress(body.u(m_addrSize, "external files"), 16, headerDamaged, "external files");
            // An entry is an address-free triple of one offset and sizes as wide as the divisor,
            // 24 bytes with 8-byte widths, and dividing avoids a product of file values.
            if (used > body.left() / (2 * m_lengthSize + m_addrSize))
                throw headerDamaged("external files");
            break;
        }
        case 0x08:
            layout(h, body);
            break;
        case 0x0B:
            pipeline(body);
            break;
        case 0x0C: {
            // From here a cursor running out reports a damaged attribute instead of a damaged
            // header.
            body.setFailure(attributeFail);
            const AttributeCheck a = checkAttribute(body, m_lengthSize);
            if (!h.names.insert(a.name).second)
                throw damaged("attribute names repeat");
            if (a.sharedType)
                shared(*a.sharedType);
            if (a.sharedShape)
                shared(*a.sharedShape);
            if (a.vlenItem != 0 && a.count > 0)
                vlenData(a);
            break;
        }
        case 0x0D: {  // comment: a text ending inside the message
            if (body.left() == 0 || !std::memchr(body.here(), 0, body.left()))
                throw headerDamaged("comment");
            break;
        }
        case 0x0E:  // modification time, old form: 14 digits and 2 spare bytes
            body.skip(16, "modification time");
            break;
        case 0x10: {
            const quint64 addr = body.u(m_addrSize, "continuation");
            const quint64 len = body.u(m_lengthSize, "continuation");
            // The zero test matters because an empty block would pass the overlap test of
            // claimBlock while adding nothing.
            if (len == 0 || len > kBlockLimit || !inFile(addr, len))
                throw headerDamaged("continuation outside the file");
            h.pending.insert({addr, len});
            break;
        }
        case 0x11: {
            const quint64 tree = body.u(m_addrSize, "symbol table");
            const quint64 heap = body.u(m_addrSize, "symbol table");
            // Walked at the end of checkHeader, through the set that makes each pair count once.
            h.tables.push_back({tree, heap});
            break;
        }
        case 0x12:
            if (body.u(1, "modification time") != 1)
                throw headerDamaged("modification time version");
            body.skip(7, "modification time");
            break;
        case 0x13: {  // node sizes of the file's indexes
            if (body.u(1, "node sizes") != 0)
                throw headerDamaged("node sizes version");
            const unsigned chunkK = unsigned(body.u(2, "node sizes")), internalK = unsigned(body.u(2, "node sizes")),
                           leafK = unsigned(body.u(2, "node sizes"));
            if (chunkK == 0 || internalK == 0 || leafK == 0)
                throw indexDamaged("node sizes");
            // Outside the superblock extension the values are checked but not taken over, so an
            // ordinary object can't change the node sizes used for the rest of the walk.
            if (m_inExtension) {
                m_chunkK = chunkK;
                m_internalK = internalK;
                m_leafK = leafK;
            }
            break;
        }
        case 0x15: {  // attribute info
            body.setFailure(attributeFail);
            if (body.u(1, "attribute info") != 0)
                throw damaged("attribute info version");
            const unsigned f = unsigned(body.u(1, "attribute info"));
            if (f & 1)
                body.skip(2, "attribute info");
            h.attributeHeap = body.u(m_addrSize, "attribute info");
            h.attributeNames = body.u(m_addrSize, "attribute info");
            if (f & 2)
                h.attributeOrder = body.u(m_addrSize, "attribute info");
            break;
        }
        case 0x16:  // reference count
            if (body.u(1, "reference count") != 0)
                throw headerDamaged("reference count version");
            body.u(4, "reference count");
            break;
        case 0x0A: {  // group sizes
            if (body.u(1, "group information") != 0)
                throw headerDamaged("group information version");
            const unsigned f = unsigned(body.u(1, "group information"));
            body.skip(((f & 1) ? 4 : 0) + ((f & 2) ? 4 : 0), "group information");
            break;
        }
        default:  // nothing, or a message the library only carries
            break;
        }
    }

    void fillValue(ByteCursor body)
    {
        const quint64 version = body.u(1, "fill value");
        if (version < 1 || version > 3)
            throw headerDamaged("fill value version");
        bool defined = true;
        if (version < 3) {
            body.skip(2, "fill value");
            // The byte is read before the version is considered, so it is consumed for version 1
            // too, where the size field follows regardless of its value.
            defined = body.u(1, "fill value") != 0 || version == 1;
        } else {
            const unsigned f = unsigned(body.u(1, "fill value"));
            if (f & 0xc0)
                throw headerDamaged("fill value");
            defined = f & 0x20;
        }
        if (defined) {
            const quint64 size = body.u(4, "fill value");
            if (size != 0xFFFFFFFFu)  // -1: undefined
                body.skip(size, "fill value size");
        }
    }

    // The flags decide which optional fields are present, and they have to be consumed in this
    // order to reach the name and the target.
    void link(ByteCursor body)
    {
        if (body.u(1, "link") != 1)
            throw headerDamaged("link version");
        const unsigned f = unsigned(body.u(1, "link"));
        if (f & ~0x1fu)
            throw headerDamaged("link");
        const quint64 kind = (f & 0x08) ? body.u(1, "link") : 0;
        if (f & 0x04)
            body.skip(8, "link");
        if ((f & 0x10) && body.u(1, "link") > 1)
            throw headerDamaged("link name encoding");
        const quint64 length = body.u(std::size_t(1) << (f & 3), "link");
        if (length == 0)
            throw headerDamaged("link without a name");
        body.skip(length, "link name");
        // Kind 0 leads to an object in this file, which joins the queue. Kinds 1 and 64 carry a
        // value with its length in front, which has to fit the message and is not followed.
        if (kind == 0) {
            queueObject(body.u(m_addrSize, "link"), headerDamaged, "link to outside the file");
        } else if (kind == 1 || kind == 64) {
            body.skip(body.u(2, "link"), "link value");
        } else {
            throw headerDamaged("link kind");
        }
    }

    void layout(Header &h, ByteCursor body)
    {
        const quint64 version = body.u(1, "layout");
        if (version == 1 || version == 2) {
            const quint64 rank = body.u(1, "layout"), cls = body.u(1, "layout");
            body.skip(5, "layout");
            if (rank == 0 || rank > 33 || cls > 2)
                throw headerDamaged("layout");
            const quint64 addr = cls != 0 ? body.u(m_addrSize, "layout") : kNone;
            // The size is read on the left of the test, so the cursor passes every dimension
            // whatever the class. Zero is refused just for chunks.
            for (quint64 d = 0; d < rank; ++d)
                if (body.u(4, "layout") == 0 && cls == 2)
                    throw headerDamaged("chunk size");
            if (cls == 2) {
                body.u(4, "layout");
                // The rank is kept with the address because checkChunkNode needs it to work out
                // the size of a key.
                if (!undefinedAddress(addr))
                    h.chunkTrees.push_back({addr, unsigned(rank)});
            } else if (cls == 0) {
                body.skip(body.u(4, "layout"), "compact data");
            }
            return;
        }
        if (version == 3) {
            switch (body.u(1, "layout")) {
            case 0:
                body.skip(body.u(2, "layout"), "compact data");
                break;
            case 1: {
                const quint64 addr = body.u(m_addrSize, "layout"), size = body.u(m_lengthSize, "layout");
                if (!undefinedAddress(addr) && !inFile(addr, size))
                    throw headerDamaged("data outside the file");
                break;
            }
            case 2: {
                const quint64 rank = body.u(1, "layout");
                // The rank counts the element size as a last dimension, so even a one-dimensional
                // dataset has 2.
                if (rank < 2 || rank > 33)
                    throw headerDamaged("chunk rank");
                const quint64 addr = body.u(m_addrSize, "layout");
                for (quint64 d = 0; d < rank; ++d)
                    if (body.u(4, "layout") == 0)
                        throw headerDamaged("chunk size");
                if (!undefinedAddress(addr))
                    h.chunkTrees.push_back({addr, unsigned(rank)});
                break;
            }
            default:
                throw headerDamaged("layout class");
            }
            return;
        }
        if (version == 4) {
            // The newer chunk indexes are not walked here: their place must lie in the file.
            const quint64 cls = body.u(1, "layout");
            if (cls == 0) {
                body.skip(body.u(2, "layout"), "compact data");
            } else if (cls == 1) {
                const quint64 addr = body.u(m_addrSize, "layout"), size = body.u(m_lengthSize, "layout");
                if (!undefinedAddress(addr) && !inFile(addr, size))
                    throw headerDamaged("data outside the file");
            } else if (cls != 2 && cls != 3) {
                throw headerDamaged("layout class");
            }
            return;
        }
        throw headerDamaged("layout version");
    }

    void pipeline(ByteCursor body)
    {
        const quint64 version = body.u(1, "filters");
        const quint64 count = body.u(1, "filters");
        if ((version != 1 && version != 2) || count > 32)
            throw headerDamaged("filters");
        if (version == 1)
            body.skip(6, "filters");
        for (quint64 i = 0; i < count; ++i) {
            const quint64 id = body.u(2, "filter");
            // Version 2 leaves out the name length for filter ids below 256, so reading it there
            // would shift all later fields.
            const quint64 nameLength = (version == 1 || id >= 256) ? body.u(2, "filter") : 0;
            body.u(2, "filter");
            const quint64 values = body.u(2, "filter");
            if (nameLength > 0) {
                // Version 1 pads names to 8 bytes, but the terminating zero has to be within the
                // stated length, not in the padding.
                ByteCursor name = body.sub(version == 1 ? padded8(nameLength) : nameLength, "filter name");
                if (!std::memchr(name.here(), 0, std::size_t(nameLength)))
                    throw headerDamaged("filter name");
            }
            body.skip(4 * values, "filter values");
            // Version 1 fills an odd number of 4-byte values up to 8 bytes: 3 values take 12 + 4 =
            // 16.
            if (version == 1 && values % 2 == 1)
                body.skip(4, "filter values");
        }
    }

    // The elements of a variable-length attribute: each descriptor names an object of a global
    // heap collection, which the library reads as stored.
    void vlenData(const AttributeCheck &a)
    {
        // Made at the first variable-length attribute that has data, when the superblock has
        // already set the sizes and base, and then kept for the rest of the walk.
        if (!m_heaps)
            m_heaps.emplace(m_file.fileName(), m_addrSize, m_lengthSize, m_base);
        const std::size_t d = m_heaps->descriptorSize();
        // checkAttribute bounded the data by count times elem, so this equality carries the bound
        // over to the steps of `d` below.
        if (a.elem != d)
            throw damaged("variable-length descriptor size");
        for (quint64 i = 0; i < a.count; ++i)
            m_heaps->element(a.data + i * d, std::size_t(a.vlenItem));
    }

    // ---- indexes ----

    // An old-style group's links: a B-tree of symbol nodes whose names lie in a local heap. The
    // library follows every address and offset there as stored.
    void checkSymbolTable(quint64 tree, quint64 heap)
    {
        // The heap comes first because its data size is the limit for the name offsets in the tree
        // and its symbol nodes.
        const quint64 heapSize = checkLocalHeap(heap);
        std::set<quint64> seen;
        checkTreeNode(tree, -1, heapSize, seen);
    }

    // The heap's header, its data segment and its free list; the size of its data.
    quint64 checkLocalHeap(quint64 addr)
    {
        const QByteArray head = read(addr, 8 + 2 * m_lengthSize + m_addrSize, indexDamaged, "local heap");
        ByteCursor c(head.constData(), std::size_t(head.size()), indexFail);
        if (!head.startsWith("HEAP"))
            throw indexDamaged("local heap");
        c.skip(4, "local heap");
        if (c.u(1, "local heap") != 0)
            throw indexDamaged("local heap version");
        c.skip(3, "local heap");
        const quint64 dataSize = c.u(m_lengthSize, "local heap");
        quint64 freeAt = c.u(m_lengthSize, "local heap");
        const quint64 dataAddr = c.u(m_addrSize, "local heap");
        const QByteArray data = read(dataAddr, dataSize, indexDamaged, "local heap data");
        const quint64 undefined = m_lengthSize == 8 ? ~quint64(0) : (quint64(1) << (8 * m_lengthSize)) - 1;
        // The list ends at the undefined offset, or at 1 as the library writes it.
        std::set<quint64> blocks;
        while (freeAt != undefined && freeAt != 1) {
            // A free block begins with two length fields, the next offset and its own size. With
            // 88 bytes of data, offset 80 fails because 16 exceeds the 8 left. Testing freeAt
            // against dataSize first keeps the subtraction from wrapping, and the set ends a
            // circular list.
            if (!blocks.insert(freeAt).second || freeAt > dataSize || 2 * m_lengthSize > dataSize - freeAt)
                throw indexDamaged("local heap free list");
            ByteCursor f(data.constData() + std::size_t(freeAt), std::size_t(dataSize) - std::size_t(freeAt),
                         indexFail);
            const quint64 next = f.u(m_lengthSize, "local heap free list");
            if (f.u(m_lengthSize, "local heap free list") > dataSize - freeAt)
                throw indexDamaged("local heap free list");
            freeAt = next;
        }
        return dataSize;
    }

    // `seen` belongs to one tree and catches loops and children named twice, while m_nodes adds up
    // over the file and bounds the total work.
    void countNode(std::set<quint64> &seen, quint64 addr, const char *what)
    {
        if (!seen.insert(addr).second)
            throw indexDamaged(what);
        if (++m_nodes > kNodeLimit)
            throw indexDamaged("too many index nodes");
    }

    // The header of an old-style B-tree node of `type` (0: group, 1: chunk index) at `level` (any
    // at the root: -1): its level and number of entries used, the siblings inside the file.
    std::pair<int, quint64> treeNodeHeader(ByteCursor &c, const QByteArray &node, unsigned type, int level,
                                           quint64 entries, const char *kind)
    {
        const std::string what = std::string(kind) + " node";
        if (!node.startsWith("TREE"))
            throw indexDamaged(what.c_str());
        c.skip(4, what.c_str());
        if (c.u(1, what.c_str()) != type)
            throw indexDamaged((what + " type").c_str());
        const int nodeLevel = int(c.u(1, what.c_str()));
        const quint64 used = c.u(2, what.c_str());
        // A child must be exactly one level below its parent. The level is a single byte, so
        // recursion ends after at most 255 steps down.
        if ((level >= 0 && nodeLevel != level) || used > entries)
            throw indexDamaged(what.c_str());
        for (int side = 0; side < 2; ++side) {
            const quint64 sibling = c.u(m_addrSize, what.c_str());
            if (!undefinedAddress(sibling) && !inFile(sibling, 1))
                throw indexDamaged((std::string(kind) + " sibling").c_str());
        }
        return {nodeLevel, used};
    }

    // A group B-tree node (level `level`, or any at the root: -1) and what it points to.
    void checkTreeNode(quint64 addr, int level, quint64 heapSize, std::set<quint64> &seen)
    {
        countNode(seen, addr, "group tree loops");
        // Nodes are stored at full size however few entries they use. With the default of 16 and
        // 8-byte widths, 32 entries make 8 + 16 + 33 * 8 + 32 * 8 = 544 bytes.
        const quint64 entries = 2 * quint64(m_internalK);
        const QByteArray node = read(addr, 8 + 2 * m_addrSize + (entries + 1) * m_lengthSize + entries * m_addrSize,
                                     indexDamaged, "group tree node");
        ByteCursor c(node.constData(), std::size_t(node.size()), indexFail);
        const auto [nodeLevel, used] = treeNodeHeader(c, node, 0, level, entries, "group tree");
        for (quint64 i = 0; i < used; ++i) {
            // Keys are offsets of names in the local heap. The maximum with 1 lets key 0 pass when
            // the heap is empty.
            if (c.u(m_lengthSize, "group tree key") >= std::max<quint64>(heapSize, 1))
                throw indexDamaged("group tree key");
            const quint64 child = c.u(m_addrSize, "group tree child");
            if (nodeLevel > 0)
                checkTreeNode(child, nodeLevel - 1, heapSize, seen);
            else
                checkSymbolNode(child, heapSize);
        }
        // There is one key more than children, and this reads the last.
        if (c.u(m_lengthSize, "group tree key") >= std::max<quint64>(heapSize, 1))
            throw indexDamaged("group tree key");
    }

    void checkSymbolNode(quint64 addr, quint64 heapSize)
    {
        const quint64 entrySize = m_lengthSize + m_addrSize + 24;
        // Room for all symbols is read, used or not: with the default of 4 and 8-byte widths, 8 +
        // 8 * 40 = 328 bytes.
        const QByteArray node = read(addr, 8 + 2 * quint64(m_leafK) * entrySize, indexDamaged, "symbol node");
        ByteCursor c(node.constData(), std::size_t(node.size()), indexFail);
        if (!node.startsWith("SNOD"))
            throw indexDamaged("symbol node");
        c.skip(4, "symbol node");
        if (c.u(1, "symbol node") != 1)
            throw indexDamaged("symbol node version");
        c.skip(1, "symbol node");
        const quint64 symbols = c.u(2, "symbol node");
        if (symbols > 2 * quint64(m_leafK))
            throw indexDamaged("symbol node");
        for (quint64 i = 0; i < symbols; ++i) {
            if (c.u(m_lengthSize, "symbol name") >= heapSize)
                throw indexDamaged("symbol name");
            // Members of the group join the main queue, so nested groups are reached from `run`
            // and not from here.
            queueObject(c.u(m_addrSize, "symbol"), indexDamaged, "symbol object address");
            const quint64 cache = c.u(4, "symbol");
            c.skip(4, "symbol");
            if (cache > 2)
                throw indexDamaged("symbol cache type");
            if (cache == 1) {
                const quint64 tree = c.u(m_addrSize, "symbol"), heap = c.u(m_addrSize, "symbol");
                if (!inFile(tree, 1) || !inFile(heap, 1))
                    throw indexDamaged("symbol cache");
                // The cached data fills a fixed 16 bytes: two 8-byte addresses leave nothing to
                // skip, two 4-byte ones leave 8.
                c.skip(16 - 2 * m_addrSize, "symbol");
            } else {
                c.skip(16, "symbol");
            }
        }
    }

    // A chunk index node (a B-tree keyed by chunk offsets of `rank` numbers) and its chunks.
    void checkChunkNode(quint64 addr, int level, unsigned rank, std::set<quint64> &seen)
    {
        countNode(seen, addr, "chunk index loops");
        const quint64 entries = 2 * quint64(m_chunkK);
        // A key holds 8 bytes and one 8-byte offset for each number of the rank: rank 3 gives 8 +
        // 24 = 32.
        const quint64 keySize = 8 + 8 * quint64(rank);
        const QByteArray node = read(addr, 8 + 2 * m_addrSize + (entries + 1) * keySize + entries * m_addrSize,
                                     indexDamaged, "chunk index node");
        ByteCursor c(node.constData(), std::size_t(node.size()), indexFail);
        const auto [nodeLevel, used] = treeNodeHeader(c, node, 1, level, entries, "chunk index");
        for (quint64 i = 0; i < used; ++i) {
            const quint64 size = c.u(4, "chunk key");
            c.skip(keySize - 4, "chunk key");
            const quint64 child = c.u(m_addrSize, "chunk index child");
            // Above level 0 the child is another node and the key's size is not used. At level 0
            // the child is the chunk itself, and that size is its length in the file.
            if (nodeLevel > 0)
                checkChunkNode(child, nodeLevel - 1, rank, seen);
            else if (size == 0 || !inFile(child, size))
                throw indexDamaged("chunk outside the file");
        }
    }

    QFile m_file;
    quint64 m_size = 0, m_base = 0;
    // The defaults matter for the first read of the superblock and are replaced before anything
    // else is parsed.
    std::size_t m_addrSize = 8, m_lengthSize = 8;
    // Version 0 superblocks set the first two and version 1 all three. Versions 2 and 3 set none,
    // so the defaults stand unless the extension holds a node sizes message.
    unsigned m_leafK = 4, m_internalK = 16, m_chunkK = 32;
    quint64 m_root = 0, m_extension = kNone;
    std::optional<std::pair<quint64, quint64>> m_rootCache;
    bool m_inExtension = false;
    std::vector<quint64> m_queue;
    std::set<quint64> m_objects;
    std::map<quint64, quint64> m_blocks;  // header blocks by start: their ends
    quint64 m_headerBytes = 0;
    // Address pairs and tree-with-rank pairs already walked, kept across headers.
    std::set<std::pair<quint64, quint64>> m_tables, m_chunkTrees;
    std::size_t m_nodes = 0;
    std::optional<GlobalHeaps> m_heaps;
};

}  // namespace

// Returns normally when the walk finds nothing wrong, and also when the file has no signature.
// Damage comes out as FormatError, a file that can't be opened as IOError.
void checkStoredFile(const QString &path)
{
    FileWalk(path).run();
}

}  // namespace tvn::h5
