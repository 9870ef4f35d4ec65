/*
 * Reads and writes HDF5 attributes, groups and arrays in the layout PyTables uses. Attributes pass
 * through findAttribute and writeAttribute, which map HDF5 types to PyValue and use text pickles
 * for values with no HDF5 form. Arrays go through the library or, when a blosc layout allows it,
 * through raw chunks that are packed and unpacked here; where a shortcut does not fit, control
 * drops to the library. checkReadable and the attribute reader compare announced sizes with what
 * the file stores. Long transfers report bytes to a listener kept per thread and per direction.
 */
#include "h5/pytables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include <QFile>

#include "base/errors.h"
#include "base/executor.h"
#include "h5/bloscchunks.h"
#include "h5/globalheap.h"
#include "h5/pickle.h"

namespace tvn::h5 {

namespace {

// A variable-length string attribute, read through the checked heap path below.
QByteArray readVariableStringAttribute(hid_t attr);

herr_t collectAttr(hid_t, const char *name, const H5A_info_t *, void *data)
{
    // Called by H5Aiterate2 for one attribute at a time; returning 0 lets the iteration go on.
    static_cast<QStringList *>(data)->append(QString::fromUtf8(name));
    return 0;
}

Handle scalarSpace()
{
    return Handle(checkId(H5Screate(H5S_SCALAR), QStringLiteral("cannot create a dataspace")));
}

Handle stringType(size_t size, H5T_cset_t cset)
{
    Handle t(checkId(H5Tcopy(H5T_C_S1), QStringLiteral("cannot create a string type")));
    // HDF5 refuses a string type of size 0, so an empty text gets one byte.
    check(H5Tset_size(t, size ? size : 1), QStringLiteral("cannot size a string type"));
    // The type has no spare byte for a terminator. The writers here use this same type for memory
    // and file, so the bytes are copied unconverted and the last one is kept.
    check(H5Tset_strpad(t, H5T_STR_NULLTERM), QStringLiteral("cannot set string padding"));
    check(H5Tset_cset(t, cset), QStringLiteral("cannot set a string encoding"));
    return t;
}

void removeAttributeIfAny(hid_t loc, const QByteArray &n)
{
    // H5Acreate2 fails on a name that is taken, so an old value has to go first. If the lookup
    // itself fails, its error is cleared and the creation that follows reports the trouble.
    const htri_t e = H5Aexists(loc, n.constData());
    if (e > 0)
        check(H5Adelete(loc, n.constData()),
              QStringLiteral("cannot replace the attribute %1").arg(QString::fromUtf8(n)));
    else if (e < 0)
        H5Eclear2(H5E_DEFAULT);
}

void writeRaw(hid_t loc, const QString &name, hid_t fileType, hid_t memType, hid_t space, const void *data)
{
    const QByteArray n = name.toUtf8();
    removeAttributeIfAny(loc, n);
    Handle acpl(checkId(H5Pcreate(H5P_ATTRIBUTE_CREATE), QStringLiteral("cannot create attribute properties")));
    // Marks the attribute's name as UTF-8, which is how name was encoded above.
    H5Pset_char_encoding(acpl, H5T_CSET_UTF8);
    Handle a(checkId(H5Acreate2(loc, n.constData(), fileType, space, acpl, H5P_DEFAULT),
                     QStringLiteral("cannot create the attribute %1").arg(name)));
    // A null pointer goes with a null dataspace, which has no elements: the attribute is created
    // and nothing is written into it.
    if (data)
        check(H5Awrite(a, memType, data), QStringLiteral("cannot write the attribute %1").arg(name));
}

void writeStringAttr(hid_t loc, const QString &name, const QByteArray &bytes, H5T_cset_t cset)
{
    Handle t = stringType(size_t(bytes.size()), cset);
    if (bytes.isEmpty()) {
        // PyTables stores the empty string as a one-byte string with a null dataspace.
        Handle space(checkId(H5Screate(H5S_NULL), QStringLiteral("cannot create a dataspace")));
        writeRaw(loc, name, t, t, space, nullptr);
        return;
    }
    Handle space = scalarSpace();
    writeRaw(loc, name, t, t, space, bytes.constData());
}

Handle elemFileType(const ArraySpec &s)
{
    // File types are little-endian on every machine; elemMemType gives the native partner, and
    // HDF5 converts between them. The two switches must list the same element kinds. The raw chunk
    // writer depends on both having the same bytes on a little-endian machine.
    switch (s.elem) {
    case DType::Float64:
        return Handle(H5Tcopy(H5T_IEEE_F64LE));
    case DType::Int64:
        return Handle(H5Tcopy(H5T_STD_I64LE));
    case DType::Bool:
        return Handle(H5Tcopy(H5T_STD_B8LE));
    case DType::Float32:
        return Handle(H5Tcopy(H5T_IEEE_F32LE));
    case DType::Int8:
        return Handle(H5Tcopy(H5T_STD_I8LE));
    case DType::Int16:
        return Handle(H5Tcopy(H5T_STD_I16LE));
    case DType::Int32:
        return Handle(H5Tcopy(H5T_STD_I32LE));
    case DType::UInt8:
        return Handle(H5Tcopy(H5T_STD_U8LE));
    case DType::UInt16:
        return Handle(H5Tcopy(H5T_STD_U16LE));
    case DType::UInt32:
        return Handle(H5Tcopy(H5T_STD_U32LE));
    case DType::UInt64:
        return Handle(H5Tcopy(H5T_STD_U64LE));
    // Object arrays are stored as fixed-width strings of itemSize bytes, not as Python objects.
    case DType::Object:
        return stringType(s.itemSize, H5T_CSET_ASCII);
    default:
        break;
    }
    throw TypeError(QStringLiteral("the store writes no %1 arrays").arg(dtypeName(s.elem)));
}

Handle elemMemType(const ArraySpec &s)
{
    // Describes the caller's memory, so it follows the machine's byte order. The string case is
    // the same type as in the file, and no conversion takes place.
    switch (s.elem) {
    case DType::Float64:
        return Handle(H5Tcopy(H5T_NATIVE_DOUBLE));
    case DType::Int64:
        return Handle(H5Tcopy(H5T_NATIVE_INT64));
    case DType::Bool:
        return Handle(H5Tcopy(H5T_NATIVE_B8));
    case DType::Float32:
        return Handle(H5Tcopy(H5T_NATIVE_FLOAT));
    case DType::Int8:
        return Handle(H5Tcopy(H5T_NATIVE_INT8));
    case DType::Int16:
        return Handle(H5Tcopy(H5T_NATIVE_INT16));
    case DType::Int32:
        return Handle(H5Tcopy(H5T_NATIVE_INT32));
    case DType::UInt8:
        return Handle(H5Tcopy(H5T_NATIVE_UINT8));
    case DType::UInt16:
        return Handle(H5Tcopy(H5T_NATIVE_UINT16));
    case DType::UInt32:
        return Handle(H5Tcopy(H5T_NATIVE_UINT32));
    case DType::UInt64:
        return Handle(H5Tcopy(H5T_NATIVE_UINT64));
    case DType::Object:
        return stringType(s.itemSize, H5T_CSET_ASCII);
    default:
        break;
    }
    throw TypeError(QStringLiteral("the store writes no %1 arrays").arg(dtypeName(s.elem)));
}

void markLeaf(hid_t ds, const char *cls, const char *version, bool flavor)
{
    // PyTables recognises its nodes by these attributes. They are written as ASCII strings, and
    // the empty title becomes a one-byte string with a null dataspace.
    writeAsciiAttribute(ds, QStringLiteral("CLASS"), cls);
    writeAsciiAttribute(ds, QStringLiteral("VERSION"), version);
    writeAsciiAttribute(ds, QStringLiteral("TITLE"), QByteArray());
    if (flavor)
        writeAsciiAttribute(ds, QStringLiteral("FLAVOR"), "numpy");
}

// Names a compression in the creation properties `dcpl` of a dataset that this build cannot
// decode; HDF5 itself only says that the data pipeline failed. The file's own name for the
// filter is used when it stores one.
void checkPlistFilters(hid_t dcpl)
{
    // A property list that could not be opened is passed over without an error; the read that
    // follows has to report the problem.
    if (dcpl < 0)
        return;
    // Used only when the file gives no name for the filter. An entry here does not mean that the
    // filter can be decoded.
    static const std::pair<H5Z_filter_t, const char *> known[] = {
        {H5Z_FILTER_SZIP, "szip"}, {305, "lzo"},   {307, "bzip2"}, {32001, "blosc"}, {32004, "lz4"},
        {32008, "bitshuffle"},     {32015, "zstd"}};
    const int count = H5Pget_nfilters(dcpl);
    for (int i = 0; i < count; ++i) {
        unsigned flags = 0;
        size_t nvalues = 0;
        char name[64] = {};
        const H5Z_filter_t id =
            H5Pget_filter2(dcpl, unsigned(i), &flags, &nvalues, nullptr, sizeof name, name, nullptr);
        if (id < 0) {
            H5Eclear2(H5E_DEFAULT);
            continue;
        }
        if (H5Zfilter_avail(id) > 0)
            continue;
        // The name may fill the whole buffer without a terminating zero, so its length is bounded
        // by the buffer's size.
        QString label = QString::fromUtf8(name, qsizetype(qstrnlen(name, sizeof name))).trimmed();
        if (label.isEmpty())
            for (const auto &[kid, kname] : known)
                if (kid == id)
                    label = QString::fromLatin1(kname);
        throw FormatError(QStringLiteral("the array is compressed with %1 (HDF5 filter %2), which this program cannot "
                                         "decompress")
                              .arg(label.isEmpty() ? QStringLiteral("an unknown filter") : label)
                              .arg(id));
    }
}

void checkFiltersAvailable(hid_t ds)
{
    Handle dcpl(H5Dget_create_plist(ds));
    checkPlistFilters(dcpl.id());
}

// Upper bound of the bytes a dataset can honestly expand to, from what the file stores.
void checkReadable(hid_t ds, size_t bytes)
{
    Handle dcpl(H5Dget_create_plist(ds));
    checkPlistFilters(dcpl.id());
    // For a filtered array the stored size says little about the real one, so a generous ratio of
    // 65536 plus 64 MiB is allowed: 1000 stored bytes may announce up to 132,644,864. Without
    // filters the data cannot exceed the file, apart from 1024 bytes of slack.
    const bool filtered = dcpl.valid() && H5Pget_nfilters(dcpl) > 0;
    double limit = 0;
    if (filtered) {
        limit = double(H5Dget_storage_size(ds)) * 65536.0 + 64.0 * 1024 * 1024;
    } else {
        Handle file(H5Iget_file_id(ds));
        hsize_t fileSize = 0;
        if (file.valid())
            H5Fget_filesize(file, &fileSize);
        limit = double(fileSize) + 1024;
    }
    // Compared as doubles, because the product above could overflow an integer when the file gives
    // a huge size.
    if (double(bytes) > limit)
        throw FormatError(QStringLiteral("the array announces %1 bytes, more than the file can hold").arg(bytes));
}

// The bytes the file must hold for a numeric dataset: its elements at their stored width (a
// float32 array read as float64 still needs only four bytes per element in the file).
size_t storedBytes(hid_t ds, size_t n)
{
    Handle type(H5Dget_type(ds));
    // If the type cannot be read, one byte per element is assumed. A million float32 values count
    // as 4,000,000 bytes even when they are read into 8,000,000 bytes of memory.
    return n * (type.valid() ? H5Tget_size(type) : 1);
}

// A small chunked array whose data lies in its first chunk, read with one raw chunk read and one
// checked decompression of our own: the library's pipeline would allocate, clear and decompress
// the whole chunk through its filter and conversion machinery, which for the many tiny arrays of
// a workbook costs far more than the data.
class OneChunk {
public:
    // An empty object is never ready; readAs uses it as a placeholder when the caller brings a
    // probe of its own.
    OneChunk() = default;
    // Ready when `ds` is chunked, all its data lies in the chunk at the origin as a prefix (every
    // dimension but the first spans the whole chunk), it is stored plainly or with blosc only,
    // and its file type is `memType`.
    OneChunk(hid_t ds, hid_t memType)
    {
        // The shortcut hands out file bytes as they are, which are right for memory only when both
        // are little-endian.
        if constexpr (std::endian::native != std::endian::little)
            return;
        Handle dcpl(H5Dget_create_plist(ds));
        if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CHUNKED) {
            H5Eclear2(H5E_DEFAULT);
            return;
        }
        hsize_t chunk[2] = {0, 0};
        // Returns the real rank but fills at most two entries, so an array of higher rank is
        // recognised by the number and turned away below.
        const int rank = H5Pget_chunk(dcpl, 2, chunk);
        const int filters = H5Pget_nfilters(dcpl);
        if (rank < 1 || rank > 2 || filters < 0 || filters > 1) {
            H5Eclear2(H5E_DEFAULT);
            return;
        }
        if (filters == 1) {
            unsigned flags = 0;
            size_t nvalues = 0;
            // 32001 is blosc. With another filter the object stays unready, and the library
            // decodes the array.
            if (H5Pget_filter2(dcpl, 0, &flags, &nvalues, nullptr, 0, nullptr, nullptr) != 32001) {
                H5Eclear2(H5E_DEFAULT);
                return;
            }
            m_blosc = true;
        }
        Handle type(H5Dget_type(ds));
        // The stored type must equal the wanted one exactly, since no conversion takes place on
        // this path. H5Tequal gives 0 for different types and a negative number on failure.
        if (!type.valid() || H5Tequal(type, memType) <= 0) {
            H5Eclear2(H5E_DEFAULT);
            return;
        }
        const std::vector<hsize_t> dims = datasetDims(ds);
        // The data must be one unbroken run at the start of the chunk. With a chunk of {100, 4},
        // an array of {30, 4} is its first 30 rows, but {30, 3} would leave a gap after each row
        // and is refused.
        if (int(dims.size()) != rank || dims[0] > chunk[0] || (rank == 2 && dims[1] != chunk[1]))
            return;
        const size_t item = H5Tget_size(type);
        // For float64 in that example the whole chunk is 8 * 100 * 4 = 3200 bytes and the array's
        // part 8 * 30 * 4 = 960. Decompression needs the first number, the caller's buffer the
        // second.
        m_chunkBytes = item * size_t(chunk[0]) * (rank == 2 ? size_t(chunk[1]) : 1);
        m_bytes = item * size_t(dims[0]) * (rank == 2 ? size_t(dims[1]) : 1);
        // Chunk shapes come from the file: beyond a few MiB the library's own path takes over.
        m_ready = item > 0 && m_chunkBytes > 0 && m_chunkBytes <= (size_t(16) << 20);
    }

    bool ready() const { return m_ready; }
    // The size of the array itself, not of its chunk. Callers compare it with their buffer before
    // they call read.
    size_t bytes() const { return m_bytes; }

    // Reads the array's bytes into `out` (bytes() of them). False when the chunk is not stored,
    // so that the library gives the fill value; FormatError when it is damaged.
    bool read(hid_t ds, void *out) const
    {
        // Requires ready(), and ds must be the dataset the object was made from, because the sizes
        // and the blosc flag were taken there.
        const hsize_t origin[2] = {0, 0};
        hsize_t offset[2] = {0, 0}, stored = 0;
        haddr_t addr = HADDR_UNDEF;
        unsigned stamp = 0;
        Handle space(H5Dget_space(ds));
        // Asks for the first stored chunk and insists that it sits at the origin. With no chunk
        // stored the call fails or gives no address; the error is cleared and the library supplies
        // the fill value.
        if (!space.valid() || H5Dget_chunk_info(ds, space, 0, offset, &stamp, &addr, &stored) < 0 || stored == 0 ||
            addr == HADDR_UNDEF || offset[0] != 0 || offset[1] != 0) {
            H5Eclear2(H5E_DEFAULT);
            return false;
        }
        // A block can be larger than its chunk by no more than blosc's own overhead. The bound
        // also limits the buffer that is sized from the file's number.
        if (stored > m_chunkBytes + bloscOverhead())
            throw damaged();
        // The library reads the block where its index says, trusting it: one that would reach past
        // the end of the file makes it write past the buffer it was given.
        Handle file(H5Iget_file_id(ds));
        hsize_t fileSize = 0;
        // addr is compared first, so that fileSize - addr cannot wrap around in unsigned
        // arithmetic.
        if (!file.valid() || H5Fget_filesize(file, &fileSize) < 0 || addr > fileSize || stored > fileSize - addr)
            throw damaged();
        // Kept per thread and reused, so reading many small arrays does not allocate two buffers
        // for each of them.
        static thread_local std::vector<char> packed, plain;
        packed.resize(size_t(stored));
        uint32_t mask = 0;
        check(H5Dread_chunk(ds, H5P_DEFAULT, origin, &mask, packed.data()), QStringLiteral("cannot read an array"));
        const char *data = packed.data();
        // Bit 0 of the mask says that the first filter was skipped when the chunk was written. The
        // bytes are then plain already and must have exactly the chunk's size.
        if (m_blosc && !(mask & 1u)) {
            plain.resize(m_chunkBytes);
            if (!bloscDecompressChunk(packed.data(), size_t(stored), plain.data(), m_chunkBytes))
                throw damaged();
            data = plain.data();
        } else if (stored != m_chunkBytes) {
            throw damaged();
        }
        // Copies the array's part only; the rest of the chunk is padding.
        std::memcpy(out, data, m_bytes);
        return true;
    }

private:
    static FormatError damaged() { return FormatError(QStringLiteral("a compressed block of the file is damaged")); }

    // Set by the constructor as its last step, so every early return leaves the shortcut switched
    // off.
    bool m_ready = false;
    bool m_blosc = false;
    // The uncompressed size of the full chunk, padding included.
    size_t m_chunkBytes = 0;
    size_t m_bytes = 0;
};

void readAs(hid_t ds, hid_t memType, void *out, size_t count, const OneChunk *one = nullptr)
{
    if (count > 0) {
        // A caller that has already probed the dataset passes its OneChunk, which saves a second
        // look at the layout. Without one, the probe is made here.
        const OneChunk own = one ? OneChunk() : OneChunk(ds, memType);
        const OneChunk &chunk = one ? *one : own;
        // The byte count must match before anything is copied into out. If it does not, or the
        // chunk is not stored, the slower path below repeats the check by element count and
        // reports a mismatch.
        if (chunk.ready() && chunk.bytes() == count * H5Tget_size(memType) && chunk.read(ds, out))
            return;
    }
    const size_t n = elementCount(ds);
    if (n != count)
        throw FormatError(QStringLiteral("array size mismatch"));
    // Both sides agree on zero elements here, so there is nothing to read and out may be null.
    if (n == 0)
        return;
    // Runs before the library touches the data, so a missing filter or an impossible size gives a
    // clear error.
    checkReadable(ds, storedBytes(ds, n));
    readInBatches(ds, memType, out, QString());
}

}  // namespace

// ---- attributes ----

QStringList attributeNames(hid_t loc)
{
    QStringList names;
    Handle ocpl;
    const H5I_type_t t = H5Iget_type(loc);
    if (t == H5I_GROUP)
        ocpl = Handle(H5Gget_create_plist(loc));
    else if (t == H5I_DATASET)
        ocpl = Handle(H5Dget_create_plist(loc));
    // Stays 0 when loc is neither a group nor a dataset or its properties cannot be read, and the
    // names then come in alphabetical order.
    unsigned order = 0;
    if (ocpl.valid())
        H5Pget_attr_creation_order(ocpl, &order);
    hsize_t idx = 0;
    // Creation order can be asked for only if the object was made to track it; iterating by it
    // otherwise would fail.
    const H5_index_t index = (order & H5P_CRT_ORDER_TRACKED) ? H5_INDEX_CRT_ORDER : H5_INDEX_NAME;
    check(H5Aiterate2(loc, index, H5_ITER_INC, &idx, collectAttr, &names), QStringLiteral("cannot list attributes"));
    return names;
}

bool hasAttribute(hid_t loc, const QString &name)
{
    const QByteArray n = name.toUtf8();
    const htri_t e = H5Aexists(loc, n.constData());
    // A failed lookup counts as absent, and its entry is cleared from HDF5's error stack.
    if (e < 0)
        H5Eclear2(H5E_DEFAULT);
    return e > 0;
}

PyValue readAttribute(hid_t loc, const QString &name, Admit admit)
{
    // The same lookup as findAttribute, for callers that cannot go on without the attribute.
    std::optional<PyValue> v = findAttribute(loc, name, admit);
    if (!v)
        throw KeyError(QStringLiteral("no attribute '%1'").arg(name));
    return std::move(*v);
}

PyValue textAttributeValue(const QByteArray &bytes, bool ascii, Admit admit)
{
    // The character set tells texts from pickles: writeAttribute stores strings as UTF-8 and
    // pickles as ASCII. A UTF-8 text that happens to look like a pickle is therefore returned as
    // it is.
    if (ascii && looksPickled(bytes)) {
        try {
            return unpickle(bytes, admit);
        } catch (const PickleRefused &) {
            throw;
        } catch (const FormatError &) {
            // Not a pickle after all: PyTables also keeps such values as they are. A reader
            // that admits frames expects a record and wants the reason instead.
            if (admit == Admit::Frames)
                throw;
        }
    }
    return QString::fromUtf8(bytes);
}

std::optional<PyValue> findAttribute(hid_t loc, const QString &name, Admit admit)
{
    const QByteArray n = name.toUtf8();
    Handle a(H5Aopen(loc, n.constData(), H5P_DEFAULT));
    if (!a.valid()) {
        // Only a failed open of an attribute that is there is an error.
        H5Eclear2(H5E_DEFAULT);
        // Opening fails both for a missing attribute and for an unreadable one. Only the first is
        // an empty result; for the second, check(-1) raises the error.
        if (!hasAttribute(loc, name))
            return std::nullopt;
        check(-1, QStringLiteral("cannot open the attribute %1").arg(name));
    }
    Handle type(checkId(H5Aget_type(a), QStringLiteral("cannot read the attribute %1").arg(name)));
    Handle space(checkId(H5Aget_space(a), QStringLiteral("cannot read the attribute %1").arg(name)));
    const H5T_class_t cls = H5Tget_class(type);
    const H5S_class_t scls = H5Sget_simple_extent_type(space);
    const hssize_t npoints = H5Sget_simple_extent_npoints(space);
    const QString what = QStringLiteral("cannot read the attribute %1").arg(name);
    // Sizes come from the file: nothing larger than the file itself is allocated.
    hsize_t fileSize = 0;
    {
        Handle file(H5Iget_file_id(loc));
        if (file.valid())
            H5Fget_filesize(file, &fileSize);
    }
    // Worked out in double so that a huge type size times a huge count cannot wrap. At least one
    // element is counted, because a string attribute with a null dataspace still has a type size.
    if (npoints < 0 || double(H5Tget_size(type)) * double(std::max<hssize_t>(npoints, 1)) > double(fileSize))
        throw FormatError(QStringLiteral("the attribute %1 announces more bytes than the file holds").arg(name));
    if (cls == H5T_STRING) {
        // The stored form of an empty text, as writeStringAttr makes it.
        if (scls == H5S_NULL)
            return QString();
        // One string is expected here, so a simple dataspace with a single element is accepted
        // like a scalar one.
        if (npoints != 1)
            throw FormatError(QStringLiteral("the attribute %1 holds an array of strings").arg(name));
        QByteArray bytes;
        if (H5Tis_variable_str(type) > 0) {
            bytes = readVariableStringAttribute(a);
        } else {
            const size_t size = H5Tget_size(type);
            bytes.resize(qsizetype(size));
            check(H5Aread(a, type, bytes.data()), what);
            // Shorter texts are padded with zeros, and a text that fills its width has none. Text
            // pickles survive the cut, since their writer escapes the zero character.
            const qsizetype end = bytes.indexOf('\0');
            if (end >= 0)
                bytes.truncate(end);
        }
        return textAttributeValue(bytes, H5Tget_cset(type) == H5T_CSET_ASCII, admit);
    }
    // A simple dataspace with exactly one element is not treated as an array: it falls through to
    // the scalar cases and comes back as a plain number.
    if (scls != H5S_SCALAR && npoints != 1) {
        // Numeric array attributes come back as numpy arrays.
        if (npoints < 0 || npoints > (1 << 24))
            throw FormatError(QStringLiteral("the attribute %1 is too large").arg(name));
        PyArray arr;
        const int rank = H5Sget_simple_extent_ndims(space);
        std::vector<hsize_t> dims(size_t(std::max(rank, 0)));
        if (rank > 0)
            H5Sget_simple_extent_dims(space, dims.data(), nullptr);
        for (hsize_t d : dims)
            arr.shape.push_back(int64_t(d));
        if (cls == H5T_FLOAT) {
            arr.dtype = QStringLiteral("<f8");
            // The stored width does not matter: HDF5 converts to eight bytes per element while
            // reading, so the buffer follows the memory type. Integers below do the same.
            arr.data.resize(npoints * 8);
            check(H5Aread(a, H5T_NATIVE_DOUBLE, arr.data.data()), what);
        } else if (cls == H5T_INTEGER) {
            arr.dtype = QStringLiteral("<i8");
            arr.data.resize(npoints * 8);
            check(H5Aread(a, H5T_NATIVE_INT64, arr.data.data()), what);
        } else {
            throw FormatError(QStringLiteral("the attribute %1 has an unsupported type").arg(name));
        }
        return PyValue::array(std::move(arr));
    }
    switch (cls) {
    case H5T_INTEGER: {
        int64_t v = 0;
        check(H5Aread(a, H5T_NATIVE_INT64, &v), what);
        return v;
    }
    case H5T_FLOAT: {
        double v = 0;
        check(H5Aread(a, H5T_NATIVE_DOUBLE, &v), what);
        return v;
    }
    case H5T_BITFIELD:
    case H5T_ENUM: {
        // Booleans are one-byte bitfields or enums. A wider one leaves the switch and ends in the
        // unsupported type error, because v holds a single byte.
        if (H5Tget_size(type) != 1)
            break;
        uint8_t v = 0;
        check(H5Aread(a, type, &v), what);
        // Any nonzero byte counts as true.
        return v != 0;
    }
    default:
        break;
    }
    throw FormatError(QStringLiteral("the attribute %1 has an unsupported type").arg(name));
}

void writeAttribute(hid_t loc, const QString &name, const PyValue &value)
{
    switch (value.kind()) {
    case PyValue::Kind::Str:
        // The UTF-8 mark matters when reading: it keeps textAttributeValue from trying the text as
        // a pickle.
        writeStringAttr(loc, name, value.toStr().toUtf8(), H5T_CSET_UTF8);
        return;
    case PyValue::Kind::Int: {
        const int64_t v = value.toInt();
        Handle s = scalarSpace();
        writeRaw(loc, name, H5T_STD_I64LE, H5T_NATIVE_INT64, s, &v);
        return;
    }
    case PyValue::Kind::Float: {
        const double v = value.toFloat();
        Handle s = scalarSpace();
        writeRaw(loc, name, H5T_IEEE_F64LE, H5T_NATIVE_DOUBLE, s, &v);
        return;
    }
    case PyValue::Kind::Bool: {
        // Stored as a one-byte bitfield, which findAttribute turns back into a truth value and not
        // into an integer.
        const uint8_t v = value.toBool() ? 1 : 0;
        Handle s = scalarSpace();
        writeRaw(loc, name, H5T_STD_B8LE, H5T_NATIVE_B8, s, &v);
        return;
    }
    default:
        // None, bytes, lists, tuples, dicts and frames land here. The ASCII mark is what makes
        // findAttribute unpickle them again; a bare numpy array is refused by the pickle writer.
        writeStringAttr(loc, name, pickleText(value), H5T_CSET_ASCII);
        return;
    }
}

void writeAsciiAttribute(hid_t loc, const QString &name, const QByteArray &text)
{
    writeStringAttr(loc, name, text, H5T_CSET_ASCII);
}

// ---- nodes ----

QString nodeClass(hid_t loc)
{
    // Used to ask what a node is, so an unreadable or odd CLASS gives an empty string, the same as
    // no CLASS at all.
    try {
        const std::optional<PyValue> v = findAttribute(loc, QStringLiteral("CLASS"));
        return v && v->isStr() ? v->toStr() : QString();
    } catch (const Error &) {
        return {};
    }
}

Group createPyGroup(const Group &parent, const QString &name)
{
    Group g = parent.createGroup(name);
    // These three attributes make the new group a node that PyTables can open.
    writeAttribute(g.id(), QStringLiteral("CLASS"), QStringLiteral("GROUP"));
    writeAttribute(g.id(), QStringLiteral("TITLE"), QString());
    writeAttribute(g.id(), QStringLiteral("VERSION"), QStringLiteral("1.0"));
    return g;
}

Group requirePyGroups(const Group &root, const QStringList &names)
{
    if (names.isEmpty())
        throw ValueError(QStringLiteral("no group names given"));
    // Walks down from root. A group that exists is opened and its attributes are left alone; a
    // missing one is created with the PyTables marks. For the names a and b, b is looked up inside
    // a.
    Group cur = root.isGroup(names[0]) ? root.openGroup(names[0]) : createPyGroup(root, names[0]);
    for (qsizetype i = 1; i < names.size(); ++i) {
        Group next = cur.isGroup(names[i]) ? cur.openGroup(names[i]) : createPyGroup(cur, names[i]);
        // Replaces the parent once the child is open, so the loop holds just the current level.
        cur = std::move(next);
    }
    return cur;
}

void markPyTablesRoot(const Group &root)
{
    writeAttribute(root.id(), QStringLiteral("TITLE"), QString());
    writeAttribute(root.id(), QStringLiteral("CLASS"), QStringLiteral("GROUP"));
    writeAttribute(root.id(), QStringLiteral("VERSION"), QStringLiteral("1.0"));
    // Beyond the marks of an ordinary group, the root carries the version of the file format.
    writeAttribute(root.id(), QStringLiteral("PYTABLES_FORMAT_VERSION"), QStringLiteral("2.1"));
}

File createPyTablesFile(const QString &path)
{
    File f = File::create(path);
    // The marks are written at once, so the file is recognised by PyTables even if nothing is ever
    // stored in it.
    markPyTablesRoot(f.root());
    return f;
}

std::vector<hsize_t> pyTablesChunkShape(const std::vector<hsize_t> &dims, size_t itemSize)
{
    // A zero-dimensional array has no rows to divide, so it gets a chunk of one element.
    if (dims.empty())
        return {1};
    // PyTables: 64 KiB chunks for up to ~10 MB, doubling per decade of the array's size.
    hsize_t rowSize = itemSize;
    for (size_t i = 1; i < dims.size(); ++i)
        rowSize *= dims[i];
    // The integer division drops the fraction: 32,000,000 bytes count as 30 MiB. The value is then
    // held between 1 and 10^7, so the logarithm below lies between 0 and 7.
    double expectedMb = double((dims[0] * rowSize) / (1024 * 1024));
    if (expectedMb < 1)
        expectedMb = 1;
    if (expectedMb > 1e7)
        expectedMb = 1e7;
    // The number of whole decades: 30 gives zone 1 and chunks of 128 KiB, 500 gives zone 2 and 256
    // KiB.
    const int zone = int(std::log10(expectedMb));
    // csformula: 8 KiB * 2 ** zone, times 8 for sequential access.
    const hsize_t chunksize = hsize_t(8 * 1024) * (hsize_t(1) << zone) * 8;
    hsize_t items = chunksize / itemSize;
    if (items == 0)
        items = 1;
    std::vector<hsize_t> shape = dims;
    shape[0] = 1;
    hsize_t rest = 1;
    for (size_t i = 1; i < shape.size(); ++i)
        rest *= shape[i];
    // Whole rows fit, so the chunk takes as many as it can. One million rows of four float64
    // values give 131072 / 8 = 16384 elements and the shape {4096, 4}.
    if (rest <= items) {
        shape[0] = items / rest;
    } else {
        bool done = false;
        // One row is larger than a chunk, so dimensions are cut to 1 from the left until the rest
        // fits, and the last one cut is widened again. For {10, 100000} float64 values and 8192
        // elements, the result is {1, 8192}.
        for (size_t j = 0; j < shape.size() && !done; ++j) {
            shape[j] = 1;
            hsize_t prod = 1;
            for (hsize_t s : shape)
                prod *= s;
            if (prod <= items) {
                shape[j] = items / prod;
                done = true;
            }
        }
        if (!done)
            shape.back() = items;
    }
    for (hsize_t &s : shape)
        if (s == 0)
            s = 1;
    return shape;
}

namespace {

template <Transfer direction> std::function<void(qint64)> &arrayProgress()
{
    // One listener per thread and per direction, because the function is a template. A transfer
    // reports to the listener of the thread it was started on, and threads of the pool do not see
    // it.
    thread_local std::function<void(qint64)> listener;
    return listener;
}

std::function<void(qint64)> &writeProgress()
{
    return arrayProgress<Transfer::Write>();
}

std::function<void(qint64)> &readProgress()
{
    return arrayProgress<Transfer::Read>();
}

// About this many file bytes of a long array go between two reports. A batch is a hyperslab of the
// caller's memory, with no buffer of its own to bound, so it is small: a 10^9-sample recording is
// told 500 times, a moment apart, for a few microseconds of the library's each.
constexpr size_t kBatchBytes = size_t(8) << 20;

// The row batches of a long array: whole rows of about kBatchBytes of file bytes, a whole number
// of chunks for a chunked dataset (so that no chunk is read or written twice).
struct RowBatches {
    std::vector<hsize_t> dims;
    // Stays 0 for a dataset with no dimensions, which split() therefore has to rule out first.
    hsize_t batch = 0;  // rows; all of them when there is nothing to split

    explicit RowBatches(hid_t ds) : dims(datasetDims(ds))
    {
        if (dims.empty())
            return;
        Handle type(checkId(H5Dget_type(ds), QStringLiteral("cannot read an array type")));
        // Measured in the file's element width, not in that of the caller's memory.
        hsize_t rowBytes = H5Tget_size(type);
        for (size_t i = 1; i < dims.size(); ++i)
            rowBytes *= dims[i];
        hsize_t unit = 1;
        Handle dcpl(H5Dget_create_plist(ds));
        if (dcpl.valid() && H5Pget_layout(dcpl) == H5D_CHUNKED) {
            std::vector<hsize_t> chunk(dims.size(), 1);
            // If the chunk shape cannot be read, unit stays 1 and batches are cut at any row.
            if (H5Pget_chunk(dcpl, int(chunk.size()), chunk.data()) == int(chunk.size()) && chunk[0] > 0)
                unit = chunk[0];
        }
        // Clears what the probing above may have left on the error stack; a failed probe only
        // means that unit is 1.
        H5Eclear2(H5E_DEFAULT);
        // At least one row, even if a single row is larger than kBatchBytes. The inner max avoids
        // a division by zero for rows of no bytes.
        const hsize_t rows = std::max<hsize_t>(1, kBatchBytes / std::max<hsize_t>(rowBytes, 1));
        // Rounds down to whole chunks, but not below one. Rows of 8 bytes allow 1,048,576 rows,
        // and with chunks of 3000 rows that becomes 349 * 3000 = 1,047,000.
        batch = std::max<hsize_t>(unit, rows / unit * unit);
    }

    hsize_t rows() const { return dims.empty() ? 1 : dims[0]; }
    // False also when the whole array fits into one batch; the callers then make a single library
    // call.
    bool split() const { return !dims.empty() && batch < dims[0]; }
};

// Moves a dataset and memory of its shape in row batches: `move(mspace, fspace, row0, rows, more)`
// does one, `more` when others follow.
template <typename Move> void moveInBatches(hid_t ds, const RowBatches &b, Move move)
{
    Handle fspace(checkId(H5Dget_space(ds), QStringLiteral("cannot read a dataset's shape")));
    // The other dimensions are selected in full, so only entry 0 changes from batch to batch.
    std::vector<hsize_t> start(b.dims.size(), 0), count = b.dims;
    for (hsize_t r0 = 0; r0 < b.dims[0]; r0 += b.batch) {
        start[0] = r0;
        // The last batch may be shorter.
        count[0] = std::min(b.batch, b.dims[0] - r0);
        check(H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start.data(), nullptr, count.data(), nullptr),
              QStringLiteral("cannot select rows"));
        // The memory space covers just this batch and starts at its first element, so the callers
        // move their data pointer forward by row0 rows.
        Handle mspace(checkId(H5Screate_simple(int(count.size()), count.data(), nullptr),
                              QStringLiteral("cannot create a dataspace")));
        move(mspace.id(), fspace.id(), r0, count[0], r0 + count[0] < b.dims[0]);
    }
}

size_t memoryRowBytes(const RowBatches &b, hid_t memType)
{
    // Based on the memory type: float32 values read as float64 take eight bytes each here and four
    // in the file.
    size_t bytes = H5Tget_size(memType);
    for (size_t i = 1; i < b.dims.size(); ++i)
        bytes *= size_t(b.dims[i]);
    return bytes;
}

}  // namespace

// Installs the listener for the current thread and keeps the one it replaces. Scopes may nest, as
// long as they end in reverse order and on the thread that opened them.
template <Transfer direction>
ScopedArrayProgress<direction>::ScopedArrayProgress(std::function<void(qint64)> listener)
    : m_previous(std::move(arrayProgress<direction>()))
{
    arrayProgress<direction>() = std::move(listener);
}

template <Transfer direction> ScopedArrayProgress<direction>::~ScopedArrayProgress()
{
    // Puts the earlier listener back, also when the scope is left by an exception.
    arrayProgress<direction>() = std::move(m_previous);
}

// The member functions are defined in this source file, so both directions are instantiated here
// for other files to link against.
template class ScopedArrayProgress<Transfer::Write>;
template class ScopedArrayProgress<Transfer::Read>;

void tellArrayProgress(Transfer direction, qint64 bytes)
{
    // With no listener set on this thread the report is dropped.
    const std::function<void(qint64)> &listener = direction == Transfer::Write ? writeProgress() : readProgress();
    if (listener)
        listener(bytes);
}

void writeInBatches(hid_t ds, hid_t memType, const void *data, const QString &where)
{
    const QString failed = QStringLiteral("cannot write the array %1").arg(where);
    // with nobody listening, the array's shape and layout are not even asked for
    const auto whole = [&] { check(H5Dwrite(ds, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, data), failed); };
    // Without a listener there is no reason to split, and the array goes out in one call.
    if (!writeProgress())
        return whole();
    const RowBatches b(ds);
    if (!b.split())
        return whole();
    Handle type(checkId(H5Dget_type(ds), QStringLiteral("cannot read an array type")));
    // Reports count file bytes while the data pointer moves in memory bytes. For a row of four
    // values kept as float64 and stored as float32, memRow is 32 and fileRow is 16.
    const size_t memRow = memoryRowBytes(b, memType), fileRow = memRow / H5Tget_size(memType) * H5Tget_size(type);
    moveInBatches(ds, b, [&](hid_t mspace, hid_t fspace, hsize_t row0, hsize_t rows, bool more) {
        check(H5Dwrite(ds, memType, mspace, fspace, H5P_DEFAULT, static_cast<const char *>(data) + row0 * memRow),
              failed);
        // The last batch is not reported. A listener's sum therefore stays short of the whole
        // array, and an array that needs no split reports nothing.
        if (more)
            writeProgress()(qint64(rows * fileRow));
    });
}

void readInBatches(hid_t ds, hid_t memType, void *out, const QString &where)
{
    const QString failed = where.isEmpty() ? QStringLiteral("cannot read an array")
                                           : QStringLiteral("cannot read the array %1").arg(where);
    const auto whole = [&] { check(H5Dread(ds, memType, H5S_ALL, H5S_ALL, H5P_DEFAULT, out), failed); };
    if (!readProgress())
        return whole();
    const RowBatches b(ds);
    if (!b.split())
        return whole();
    // the share of what the file holds for the array, compressed or not
    const double perRow = double(H5Dget_storage_size(ds)) / double(b.dims[0]);
    const size_t memRow = memoryRowBytes(b, memType);
    double told = 0;
    moveInBatches(ds, b, [&](hid_t mspace, hid_t fspace, hsize_t row0, hsize_t rows, bool more) {
        check(H5Dread(ds, memType, mspace, fspace, H5P_DEFAULT, static_cast<char *>(out) + row0 * memRow), failed);
        if (more) {
            // Rounds the running total and reports the difference, so rounding errors do not add
            // up. At 2.5 bytes per row and one row per batch, the reports would be 2, 3, 2, 3.
            const double upTo = std::floor(perRow * double(row0 + rows));
            readProgress()(qint64(upTo - told));
            told = upTo;
        }
    });
}

namespace {

using RowFill = std::function<void(size_t, size_t, void *)>;

// Stores the data of a chunked, blosc-compressed array without HDF5's filter pipeline: chunks of
// whole rows are filled and compressed on the executor a batch at a time, then stored in order
// with H5Dwrite_chunk, exactly as the filter would have stored them. False (nothing written) for
// layouts it does not cover: the caller writes through HDF5 then.
bool writeChunksInParallel(hid_t ds, const ArraySpec &spec, const Compression &how, const RowFill &fill,
                           const QString &where)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;  // the file types are little-endian: the chunks hold file bytes
    // Strings and arrays of three or more dimensions are left to the library.
    if (spec.elem == DType::Object || spec.dims.empty() || spec.dims.size() > 2)
        return false;
    Handle dcpl(H5Dget_create_plist(ds));
    hsize_t chunk[2] = {1, 1};
    if (H5Pget_chunk(dcpl, int(spec.dims.size()), chunk) != int(spec.dims.size()))
        return false;
    // A chunk must span whole rows, so that its bytes are simply consecutive rows of the array.
    if (spec.dims.size() == 2 && chunk[1] != spec.dims[1])
        return false;
    const size_t rows = size_t(spec.dims[0]), chunkRows = size_t(chunk[0]);
    const size_t rowBytes = spec.itemSize * (spec.dims.size() == 2 ? size_t(spec.dims[1]) : 1);
    const size_t chunkBytes = chunkRows * rowBytes;
    // Nothing to store counts as done, which keeps the caller from trying again through HDF5.
    if (rows == 0 || rowBytes == 0)
        return true;
    // Rounded up: 10 rows in chunks of 4 make 3 chunks, the last of them partly padding.
    const size_t chunks = (rows + chunkRows - 1) / chunkRows;
    // a bounded batch: about 32 MiB of raw chunks, at least two per pool thread
    const size_t batch = std::min(
        chunks, std::max<size_t>(2 * Executor::threadCount(), (size_t(32) << 20) / std::max<size_t>(chunkBytes, 1)));
    // Each chunk gets room for the worst case, since blosc may add its header to data that does
    // not shrink.
    const size_t outBytes = chunkBytes + bloscOverhead();
    const std::unique_ptr<char[]> raw(new char[batch * chunkBytes]), packed(new char[batch * outBytes]);
    std::vector<size_t> sizes(batch);
    qint64 stored = 0;
    for (size_t first = 0; first < chunks; first += batch) {
        const size_t count = std::min(batch, chunks - first);
        // Each index c has its own slice of raw and packed and its own entry in sizes, so no lock
        // is needed. fill is called from several threads at once and in no fixed order, so it must
        // allow that.
        parallelFor(count, 1, [&](size_t b, size_t e) {
            for (size_t c = b; c < e; ++c) {
                // The last chunk may hold fewer rows: with 10 rows and chunks of 4, chunk 2 starts
                // at row 8 and takes n = 2.
                const size_t row0 = (first + c) * chunkRows, n = std::min(chunkRows, rows - row0);
                char *in = raw.get() + c * chunkBytes;
                fill(row0, n, in);
                // the edge chunk's rows past the end hold zeros, as HDF5 pads them
                std::memset(in + n * rowBytes, 0, chunkBytes - n * rowBytes);
                // A result of 0 means that blosc gave no block, and the loop below then stores the
                // raw bytes.
                sizes[c] = bloscCompressChunk(in, chunkBytes, spec.itemSize, how.level, how.shuffle, how.codec,
                                              packed.get() + c * outBytes);
            }
        });
        // The HDF5 calls stay on the calling thread and run in chunk order, after the whole batch
        // has been compressed.
        for (size_t c = 0; c < count; ++c) {
            const hsize_t offset[2] = {hsize_t((first + c) * chunkRows), 0};
            // a chunk blosc refused is stored as it is, its (optional) filter marked as skipped
            const herr_t st = sizes[c]
                                  ? H5Dwrite_chunk(ds, H5P_DEFAULT, 0, offset, sizes[c], packed.get() + c * outBytes)
                                  : H5Dwrite_chunk(ds, H5P_DEFAULT, 1, offset, chunkBytes, raw.get() + c * chunkBytes);
            check(st, QStringLiteral("cannot write the array %1").arg(where));
            stored += sizes[c] ? sizes[c] : chunkBytes;
        }
        // a long write says how far it got, so the window showing it is not frozen meanwhile
        if (first + count < chunks && writeProgress())
            writeProgress()(std::exchange(stored, 0));
    }
    return true;
}

Handle createCArray(const Group &g, const QString &name, const ArraySpec &spec, const Compression &how)
{
    // Checked before the dataset is created, so a bad setting leaves no half-made array behind.
    // The level runs from 0 to 9 and the shuffle from 0 to 2.
    const int codec = bloscCodecNumber(how.codec);
    if (codec < 0 || how.level < 0 || how.level > 9 || how.shuffle < 0 || how.shuffle > 2)
        throw ValueError(QStringLiteral("blosc cannot compress with %1 at level %2, shuffle %3")
                             .arg(QLatin1String(how.codec))
                             .arg(how.level)
                             .arg(how.shuffle));
    std::vector<hsize_t> chunk = pyTablesChunkShape(spec.dims, spec.itemSize);
    // An array shorter than PyTables' chunk gets a chunk of its own length: the padding of a 64 KiB
    // chunk would be cleared, compressed and decompressed for each of a workbook's many small arrays.
    if (!chunk.empty() && !spec.dims.empty() && spec.dims[0] < chunk[0])
        chunk[0] = std::max<hsize_t>(spec.dims[0], 1);
    std::vector<hsize_t> maxdims(spec.dims.size());
    // HDF5 does not allow a chunk to exceed a dimension's fixed maximum, so the maximum is raised
    // where the chunk is larger. An array of no rows gets the maximum 1.
    for (size_t i = 0; i < spec.dims.size(); ++i)
        maxdims[i] = std::max(spec.dims[i], chunk[i]);
    Handle space(checkId(H5Screate_simple(int(spec.dims.size()), spec.dims.data(), maxdims.data()),
                         QStringLiteral("cannot create a dataspace")));
    Handle dcpl = datasetCreateProps();
    check(H5Pset_chunk(dcpl, int(chunk.size()), chunk.data()), QStringLiteral("cannot set the chunk shape"));
    // The blosc filter takes the level, shuffle and codec in slots 4 to 6; the first four are for
    // the filter itself to fill.
    const unsigned cd[7] = {0, 0, 0, 0, unsigned(how.level), unsigned(how.shuffle), unsigned(codec)};
    // Optional means that a chunk which blosc cannot shrink may be stored plainly.
    // writeChunksInParallel counts on this when it sets the skip mask.
    check(H5Pset_filter(dcpl, 32001, H5Z_FLAG_OPTIONAL, 7, cd), QStringLiteral("cannot set the blosc filter"));
    Handle ft = elemFileType(spec);
    const QByteArray n = name.toUtf8();
    Handle ds(checkId(H5Dcreate2(g.id(), n.constData(), ft, space, H5P_DEFAULT, dcpl, H5P_DEFAULT),
                      QStringLiteral("cannot create the array %1").arg(g.childPath(name))));
    // The leaf is marked before its data is written. CARRAY leaves get no FLAVOR attribute here.
    markLeaf(ds, "CARRAY", "1.1", false);
    return ds;
}

}  // namespace

Handle writeCArray(const Group &g, const QString &name, const ArraySpec &spec, const Compression &how)
{
    Handle ds = createCArray(g, name, spec, how);
    // With no data the array is created with its shape and compression, and the caller receives it
    // unfilled.
    if (!spec.data)
        return ds;
    size_t rowBytes = spec.itemSize;
    for (size_t i = 1; i < spec.dims.size(); ++i)
        rowBytes *= size_t(spec.dims[i]);
    const char *data = static_cast<const char *>(spec.data);
    // Reads from the caller's array and writes to the given buffer only, so the pool's threads can
    // run it side by side.
    const RowFill copyRows = [&](size_t row0, size_t rows, void *buf) {
        std::memcpy(buf, data + row0 * rowBytes, rows * rowBytes);
    };
    // The library path covers what the raw chunks do not: strings, more than two dimensions and
    // chunks that do not span a row.
    if (!writeChunksInParallel(ds, spec, how, copyRows, g.childPath(name))) {
        Handle mt = elemMemType(spec);
        check(H5Dwrite(ds, mt, H5S_ALL, H5S_ALL, H5P_DEFAULT, spec.data),
              QStringLiteral("cannot write the array %1").arg(g.childPath(name)));
    }
    return ds;
}

Handle writeCArrayRows(const Group &g, const QString &name, const ArraySpec &spec,
                       const std::function<void(size_t, size_t, void *)> &fill, const Compression &how)
{
    // fill works on whole rows, and the selections below have two entries, so other ranks are
    // refused before anything is created.
    if (spec.dims.size() != 1 && spec.dims.size() != 2)
        throw ValueError(QStringLiteral("row-wise arrays are one- or two-dimensional"));
    Handle ds = createCArray(g, name, spec, how);
    const int rank = int(spec.dims.size());
    const hsize_t rows = spec.dims[0], k = rank == 2 ? spec.dims[1] : 1;
    // In the parallel path fill may run on several threads at once and out of order. In the loop
    // below it is called on this thread, with rising row numbers.
    if (rows == 0 || k == 0 || writeChunksInParallel(ds, spec, how, fill, g.childPath(name)))
        return ds;
    Handle dcpl(H5Dget_create_plist(ds));
    hsize_t chunk[2] = {1, 1};
    H5Pget_chunk(dcpl, rank, chunk);
    const size_t rowBytes = size_t(k) * spec.itemSize;
    // About 1 MiB in whole chunks, so that no chunk is compressed twice. Chunks of 8192 rows of 8
    // bytes are 64 KiB, and a block is then 16 of them, or 131,072 rows.
    const hsize_t block =
        std::max<hsize_t>(chunk[0], chunk[0] * std::max<hsize_t>(1, (1 << 20) / (chunk[0] * rowBytes)));
    std::vector<char> buf(size_t(std::min(block, rows)) * rowBytes);
    Handle mt = elemMemType(spec);
    Handle fspace(H5Dget_space(ds));
    for (hsize_t r0 = 0; r0 < rows; r0 += block) {
        // The last block is cut to the rows that are left; buf is large enough for the others and
        // is reused.
        const hsize_t n = std::min(block, rows - r0);
        fill(size_t(r0), size_t(n), buf.data());
        // For a one-dimensional array HDF5 looks at the first entry of both arrays only, as the
        // rank of the dataspace is 1.
        const hsize_t start[2] = {r0, 0}, count[2] = {n, k};
        check(H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr),
              QStringLiteral("cannot select rows"));
        Handle mspace(checkId(H5Screate_simple(rank, count, nullptr), QStringLiteral("cannot create a dataspace")));
        check(H5Dwrite(ds, mt, mspace, fspace, H5P_DEFAULT, buf.data()),
              QStringLiteral("cannot write the array %1").arg(g.childPath(name)));
    }
    return ds;
}

Handle writeArray(const Group &g, const QString &name, const ArraySpec &spec)
{
    // No maximum dimensions, chunk shape or filter are set here, unlike in createCArray.
    Handle space(checkId(H5Screate_simple(int(spec.dims.size()), spec.dims.data(), nullptr),
                         QStringLiteral("cannot create a dataspace")));
    Handle dcpl = datasetCreateProps();
    Handle ft = elemFileType(spec), mt = elemMemType(spec);
    const QByteArray n = name.toUtf8();
    Handle ds(checkId(H5Dcreate2(g.id(), n.constData(), ft, space, H5P_DEFAULT, dcpl, H5P_DEFAULT),
                      QStringLiteral("cannot create the array %1").arg(g.childPath(name))));
    // Starts at 1, so an array with no dimensions still has its one element written, while a
    // dimension of 0 skips the write.
    size_t count = 1;
    for (hsize_t d : spec.dims)
        count *= d;
    if (spec.data && count)
        writeInBatches(ds, mt, spec.data, g.childPath(name));
    // true adds the FLAVOR attribute, which says that PyTables should hand the array out as a
    // numpy array.
    markLeaf(ds, "ARRAY", "2.4", true);
    return ds;
}

Handle writeObjectVLArray(const Group &g, const QString &name, const std::vector<QByteArray> &rows)
{
    const hsize_t dims[1] = {rows.size()};
    // PyTables can append rows to such an array, hence the unlimited maximum. HDF5 allows that for
    // chunked datasets only, so the chunk shape below is required.
    const hsize_t maxdims[1] = {H5S_UNLIMITED};
    Handle space(checkId(H5Screate_simple(1, dims, maxdims), QStringLiteral("cannot create a dataspace")));
    Handle dcpl = datasetCreateProps();
    const hsize_t chunk[1] = {1024};
    check(H5Pset_chunk(dcpl, 1, chunk), QStringLiteral("cannot set the chunk shape"));
    Handle vt(checkId(H5Tvlen_create(H5T_NATIVE_UINT8), QStringLiteral("cannot create a vlen type")));
    const QByteArray n = name.toUtf8();
    Handle ds(checkId(H5Dcreate2(g.id(), n.constData(), vt, space, H5P_DEFAULT, dcpl, H5P_DEFAULT),
                      QStringLiteral("cannot create the array %1").arg(g.childPath(name))));
    std::vector<hvl_t> vl(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        // The entries point into the caller's byte arrays without copying, so rows must stay
        // unchanged until the write is done. hvl_t has no const pointer, and H5Dwrite only reads
        // through it.
        vl[i].len = size_t(rows[i].size());
        vl[i].p = const_cast<char *>(rows[i].constData());
    }
    // With no rows, vl.data() may be null and there is nothing to write.
    if (!rows.empty())
        check(H5Dwrite(ds, vt, H5S_ALL, H5S_ALL, H5P_DEFAULT, vl.data()),
              QStringLiteral("cannot write the array %1").arg(g.childPath(name)));
    writeAttribute(ds, QStringLiteral("CLASS"), QStringLiteral("VLARRAY"));
    writeAttribute(ds, QStringLiteral("VERSION"), QStringLiteral("1.4"));
    writeAttribute(ds, QStringLiteral("TITLE"), QString());
    // Tells PyTables that the bytes of a row are a pickled object. The rows must therefore arrive
    // here already pickled.
    writeAttribute(ds, QStringLiteral("PSEUDOATOM"), QStringLiteral("object"));
    return ds;
}

// ---- reading ----

size_t elementCount(hid_t dataset)
{
    // A dataset with no dimensions has one element; a dimension of 0 makes the result 0.
    size_t n = 1;
    for (hsize_t d : datasetDims(dataset))
        n *= size_t(d);
    return n;
}

H5T_class_t elementClass(hid_t dataset)
{
    Handle t(checkId(H5Dget_type(dataset), QStringLiteral("cannot read an array type")));
    return H5Tget_class(t);
}

bool elementIsUnsigned(hid_t dataset)
{
    Handle t(checkId(H5Dget_type(dataset), QStringLiteral("cannot read an array type")));
    // False for floats and other classes too, not just for signed integers.
    return H5Tget_class(t) == H5T_INTEGER && H5Tget_sign(t) == H5T_SGN_NONE;
}

size_t elementSize(hid_t dataset)
{
    Handle t(checkId(H5Dget_type(dataset), QStringLiteral("cannot read an array type")));
    return H5Tget_size(t);
}

void readFloat64(hid_t ds, double *out, size_t count)
{
    const H5T_class_t c = elementClass(ds);
    // Integers are accepted and converted to double by HDF5; strings, booleans and other classes
    // are refused.
    if (c != H5T_FLOAT && c != H5T_INTEGER)
        throw FormatError(QStringLiteral("the array does not hold numbers"));
    readAs(ds, H5T_NATIVE_DOUBLE, out, count);
}

void readInt64(hid_t ds, int64_t *out, size_t count)
{
    const H5T_class_t c = elementClass(ds);
    // Floats are refused, since a conversion would drop their fractions without notice.
    if (c != H5T_INTEGER)
        throw FormatError(QStringLiteral("the array does not hold integers"));
    readAs(ds, H5T_NATIVE_INT64, out, count);
}

void readBool(hid_t ds, uint8_t *out, size_t count)
{
    const H5T_class_t c = elementClass(ds);
    // The element must be one byte wide, because it is read into uint8_t without conversion.
    if ((c != H5T_BITFIELD && c != H5T_INTEGER && c != H5T_ENUM) || elementSize(ds) != 1)
        throw FormatError(QStringLiteral("the array does not hold booleans"));
    // Reading with the file's own type serves bitfields, integers and enums alike and lets the
    // one-chunk shortcut match.
    Handle t(H5Dget_type(ds));
    readAs(ds, t, out, count);
    // Stored truth values may be other nonzero bytes; callers get exactly 0 or 1.
    for (size_t i = 0; i < count; ++i)
        out[i] = out[i] ? 1 : 0;
}

namespace {

// A whole numeric array as `memType` elements of class `classOk`: the size of an array in one
// chunk is bounded by its chunk, any other is checked against the file before allocating.
template <typename T> std::vector<T> readWhole(hid_t ds, hid_t memType, bool classOk, const char *what)
{
    if (!classOk)
        throw FormatError(QString::fromLatin1(what));
    std::vector<T> v;
    const size_t n = elementCount(ds);
    const OneChunk one(ds, memType);
    // A ready chunk holds at most 16 MiB and the array lies inside it, so the vector is bounded
    // without asking the file.
    if (!one.ready())
        checkReadable(ds, storedBytes(ds, n));
    v.resize(n);
    // Hands the probe on, so that the layout is not examined twice.
    readAs(ds, memType, v.data(), n, &one);
    return v;
}

}  // namespace

std::vector<double> readFloat64(hid_t ds)
{
    const H5T_class_t c = elementClass(ds);
    // The class is passed as a finished answer, so readWhole can serve both element types with one
    // test and one message.
    return readWhole<double>(ds, H5T_NATIVE_DOUBLE, c == H5T_FLOAT || c == H5T_INTEGER,
                             "the array does not hold numbers");
}

std::vector<int64_t> readInt64(hid_t ds)
{
    return readWhole<int64_t>(ds, H5T_NATIVE_INT64, elementClass(ds) == H5T_INTEGER,
                              "the array does not hold integers");
}

std::vector<uint8_t> readBool(hid_t ds)
{
    std::vector<uint8_t> v;
    const size_t n = elementCount(ds);
    // Every stored boolean is one byte, so the element count is also the byte count. The other
    // overload then checks the class and width.
    checkReadable(ds, n);
    v.resize(n);
    readBool(ds, v.data(), n);
    return v;
}

std::vector<QByteArray> readFixedStrings(hid_t ds)
{
    Handle t(checkId(H5Dget_type(ds), QStringLiteral("cannot read an array type")));
    // Variable-length strings are stored as references into the heap and not as characters, so
    // they cannot be read this way.
    if (H5Tget_class(t) != H5T_STRING || H5Tis_variable_str(t) > 0)
        throw FormatError(QStringLiteral("the array does not hold fixed-width strings"));
    const size_t width = H5Tget_size(t);
    const size_t n = elementCount(ds);
    std::vector<QByteArray> out;
    if (n == 0)
        return out;
    // The dataset's own type is the memory type here, so the comparison inside OneChunk holds and
    // the bytes arrive unconverted.
    const OneChunk one(ds, t);
    if (!one.ready())
        checkReadable(ds, n * width);
    QByteArray buf(qsizetype(n * width), '\0');
    if (!one.ready() || one.bytes() != n * width || !one.read(ds, buf.data())) {
        // A ready chunk skipped the check above. If the chunk turns out not to be stored, the
        // library reads after all, and the check is made up for here.
        if (one.ready())
            checkReadable(ds, n * width);
        check(H5Dread(ds, t, H5S_ALL, H5S_ALL, H5P_DEFAULT, buf.data()), QStringLiteral("cannot read strings"));
    }
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const char *p = buf.constData() + i * width;
        // A string that fills its width has no terminator, so the length is limited to width: abc
        // in five bytes gives 3, abcde gives 5.
        out.emplace_back(p, int(qstrnlen(p, uint(width))));
    }
    return out;
}

namespace {

// The rows of a long blosc-compressed array, read chunk by chunk in order with raw chunk reads and
// decompressed on the executor a batch at a time (the library's filter runs on one core). Every
// chunk's block is checked to lie inside the file before anything is handed on. False, with
// nothing handed on, for what it does not cover (other filters or types, chunks not stored): the
// library reads those.
bool readChunksInParallel(hid_t ds, hid_t memType, hsize_t rows, hsize_t k, size_t itemSize,
                          const std::function<void(size_t, size_t, const void *)> &sink)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    Handle dcpl(H5Dget_create_plist(ds));
    hsize_t chunk[2] = {0, 0};
    unsigned flags = 0;
    size_t nvalues = 0;
    // Needs a two-dimensional chunk that spans whole rows and blosc as the one filter; otherwise
    // nothing has been read yet and the caller can still use the library.
    if (!dcpl.valid() || H5Pget_layout(dcpl) != H5D_CHUNKED || H5Pget_chunk(dcpl, 2, chunk) != 2 || chunk[1] != k ||
        chunk[0] == 0 || H5Pget_nfilters(dcpl) != 1 ||
        H5Pget_filter2(dcpl, 0, &flags, &nvalues, nullptr, 0, nullptr, nullptr) != 32001) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    Handle type(H5Dget_type(ds));
    // The bytes go to the sink without conversion, so the stored type must be the wanted one in
    // kind, width and byte order.
    if (!type.valid() || H5Tequal(type, memType) <= 0 || H5Tget_size(type) != itemSize) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    const size_t chunkRows = size_t(chunk[0]), rowBytes = size_t(k) * itemSize, chunkBytes = chunkRows * rowBytes;
    const size_t chunks = size_t((rows + chunk[0] - 1) / chunk[0]);
    // A single chunk gives the pool nothing to share. Chunks above 16 MiB are left to the library,
    // since a batch holds at least two per thread.
    if (chunks < 2 || chunkBytes > (size_t(16) << 20))
        return false;
    Handle space(H5Dget_space(ds));
    hsize_t stored = 0;
    // Fewer stored chunks than the shape needs means gaps that read as the fill value, which this
    // path does not supply.
    if (!space.valid() || H5Dget_num_chunks(ds, space, &stored) < 0 || stored != chunks) {
        H5Eclear2(H5E_DEFAULT);
        return false;
    }
    Handle file(H5Iget_file_id(ds));
    hsize_t fileSize = 0;
    if (!file.valid() || H5Fget_filesize(file, &fileSize) < 0)
        return false;
    // What the file's index says about one chunk: where its bytes lie, how many they are and which
    // filters were skipped.
    struct Block {
        haddr_t addr = HADDR_UNDEF;
        hsize_t bytes = 0;
        unsigned mask = 0;
    };
    std::vector<Block> blocks(chunks);
    // All blocks are examined before the first read. After this loop false is not returned any
    // more, so the sink cannot receive the same rows twice.
    for (size_t c = 0; c < chunks; ++c) {
        const hsize_t origin[2] = {hsize_t(c) * chunk[0], 0};
        Block &b = blocks[c];
        if (H5Dget_chunk_info_by_coord(ds, origin, &b.mask, &b.addr, &b.bytes) < 0) {
            H5Eclear2(H5E_DEFAULT);
            return false;
        }
        // a chunk not stored reads as the fill value: the library's path gives it
        if (b.addr == HADDR_UNDEF || b.bytes == 0)
            return false;
        // A block must lie inside the file and fit its buffer. A skipped filter means raw bytes of
        // exactly the chunk's size; otherwise at least 16 bytes are needed, the length of a blosc
        // header.
        if (b.bytes > chunkBytes + bloscOverhead() || b.addr > fileSize || b.bytes > fileSize - b.addr ||
            (b.mask & 1u ? b.bytes != chunkBytes : b.bytes < 16))
            throw FormatError(QStringLiteral("a compressed block of the file is damaged"));
    }
    // The same batch size as in writeChunksInParallel: about 32 MiB of raw chunks, or two per
    // thread when the chunks are large.
    const size_t batch = std::min(
        chunks, std::max<size_t>(2 * Executor::threadCount(), (size_t(32) << 20) / std::max<size_t>(chunkBytes, 1)));
    const size_t packedBytes = chunkBytes + bloscOverhead();
    const std::unique_ptr<char[]> packed(new char[batch * packedBytes]), plain(new char[batch * chunkBytes]);
    // One char per chunk and not vector<bool>, whose packed bits could not be set from several
    // threads at once.
    std::vector<char> failed(batch);
    for (size_t first = 0; first < chunks; first += batch) {
        const size_t count = std::min(batch, chunks - first);
        // The library's calls stay on this thread; only the unpacking below is shared out.
        for (size_t c = 0; c < count; ++c) {
            const hsize_t origin[2] = {hsize_t(first + c) * chunk[0], 0};
            uint32_t mask = 0;
            check(H5Dread_chunk(ds, H5P_DEFAULT, origin, &mask, packed.get() + c * packedBytes),
                  QStringLiteral("cannot read an array"));
        }
        parallelFor(count, 1, [&](size_t b, size_t e) {
            for (size_t c = b; c < e; ++c) {
                const Block &block = blocks[first + c];
                char *out = plain.get() + c * chunkBytes;
                const char *in = packed.get() + c * packedBytes;
                // The flags are reused from batch to batch, so each one is reset before its chunk
                // is tried.
                failed[c] = 0;
                if (block.mask & 1u)
                    std::memcpy(out, in, chunkBytes);
                else
                    failed[c] = !bloscDecompressChunk(in, size_t(block.bytes), out, chunkBytes);
            }
        });
        // Damage is noted by the workers and thrown here, on the calling thread. Rows of earlier
        // batches have already gone to the sink by then.
        if (std::any_of(failed.begin(), failed.begin() + std::ptrdiff_t(count), [](char f) { return f != 0; }))
            throw FormatError(QStringLiteral("a compressed block of the file is damaged"));
        qint64 read = 0;
        for (size_t c = 0; c < count; ++c) {
            const size_t row0 = (first + c) * chunkRows;
            // Chunks are handed on in row order, and the last one without its padding: 10 rows in
            // chunks of 4 arrive as 4, 4 and 2. The pointer is good only during the call, because
            // plain is used again.
            sink(row0, std::min(chunkRows, size_t(rows) - row0), plain.get() + c * chunkBytes);
            read += qint64(blocks[first + c].bytes);
        }
        // Reports the compressed bytes of this batch, except for the last one.
        if (first + count < chunks && readProgress())
            readProgress()(read);
    }
    return true;
}

}  // namespace

void readRows(hid_t ds, DType elem, const std::function<void(size_t, size_t, const void *)> &sink)
{
    const auto dims = datasetDims(ds);
    if (dims.size() != 2)
        throw FormatError(QStringLiteral("the array is not two-dimensional"));
    const hsize_t rows = dims[0], k = dims[1];
    if (rows == 0 || k == 0)
        return;
    // Eight bytes per element for everything but booleans, so elem must be Bool or an eight-byte
    // type. The caller's sink sees elements of that width.
    ArraySpec spec{elem, elem == DType::Bool ? size_t(1) : size_t(8), {}, nullptr};
    Handle mt = elemMemType(spec);
    if (elem == DType::Bool) {
        const H5T_class_t c = elementClass(ds);
        if ((c != H5T_BITFIELD && c != H5T_INTEGER && c != H5T_ENUM) || elementSize(ds) != 1)
            throw FormatError(QStringLiteral("the array does not hold booleans"));
        // Booleans are read in the file's own type, whichever of the three classes it is, and
        // brought to 0 or 1 afterwards.
        mt = Handle(H5Dget_type(ds));
    } else if ((elem == DType::Int64 || elem == DType::UInt64) && elementClass(ds) != H5T_INTEGER) {
        throw FormatError(QStringLiteral("the array does not hold integers"));
    } else if (elem == DType::Float64 && elementClass(ds) != H5T_FLOAT && elementClass(ds) != H5T_INTEGER) {
        throw FormatError(QStringLiteral("the array does not hold numbers"));
    }
    // Tries the cheapest way first: an array inside one small chunk reaches the sink in a single
    // call. If the chunk is not stored, read gives false and the general path below takes over.
    if (const OneChunk one(ds, mt); one.ready() && one.bytes() == size_t(rows * k) * spec.itemSize) {
        std::vector<char> whole(one.bytes());
        if (one.read(ds, whole.data())) {
            if (elem == DType::Bool)
                for (char &b : whole)
                    b = b ? 1 : 0;
            sink(0, size_t(rows), whole.data());
            return;
        }
    }
    checkReadable(ds, size_t(rows * k) * spec.itemSize);
    // Booleans are left out because that path passes the bytes on unchanged, without bringing them
    // to 0 or 1.
    if (elem != DType::Bool && readChunksInParallel(ds, mt, rows, k, spec.itemSize, sink))
        return;
    // An array without chunks counts as one chunk of its full size, so block becomes rows and it
    // is read in one go.
    hsize_t chunk[2] = {rows, k};
    Handle dcpl(H5Dget_create_plist(ds));
    if (H5Pget_layout(dcpl) == H5D_CHUNKED)
        H5Pget_chunk(dcpl, 2, chunk);
    const size_t rowBytes = size_t(k) * spec.itemSize;
    // Whole chunks of about 1 MiB together, so that no chunk is decompressed twice, and not more
    // than the array has rows.
    const hsize_t block =
        std::min(rows, std::max<hsize_t>(chunk[0], chunk[0] * std::max<hsize_t>(1, (1 << 20) / (chunk[0] * rowBytes))));
    std::vector<char> buf(size_t(block) * rowBytes);
    Handle fspace(H5Dget_space(ds));
    for (hsize_t r0 = 0; r0 < rows; r0 += block) {
        const hsize_t n = std::min(block, rows - r0);
        const hsize_t start[2] = {r0, 0}, count[2] = {n, k};
        check(H5Sselect_hyperslab(fspace, H5S_SELECT_SET, start, nullptr, count, nullptr),
              QStringLiteral("cannot select rows"));
        Handle mspace(checkId(H5Screate_simple(2, count, nullptr), QStringLiteral("cannot create a dataspace")));
        check(H5Dread(ds, mt, mspace, fspace, H5P_DEFAULT, buf.data()), QStringLiteral("cannot read an array"));
        if (elem == DType::Bool)
            for (size_t i = 0; i < size_t(n * k); ++i)
                buf[i] = buf[i] ? 1 : 0;
        // Rows arrive in rising order, and buf is overwritten by the next block, so the sink has
        // to use or copy them during the call.
        sink(size_t(r0), size_t(n), buf.data());
    }
}

NdArray readNumericArray(const Group &group, const QString &name)
{
    Handle dataset = group.openDataset(name);
    Handle type(H5Dget_type(dataset));
    const H5T_class_t cls = H5Tget_class(type);
    const size_t size = H5Tget_size(type);
    // Tells apart the signed and unsigned memory types below; the stored byte order does not
    // matter, as HDF5 converts it.
    const bool isSigned = cls == H5T_INTEGER && H5Tget_sign(type) == H5T_SGN_2;
    DType elem = DType::Float64;
    hid_t memType = H5T_NATIVE_DOUBLE;
    if (cls == H5T_FLOAT) {
        // A four-byte float keeps its width; other float sizes are converted to double.
        elem = size == 4 ? DType::Float32 : DType::Float64;
        memType = size == 4 ? H5T_NATIVE_FLOAT : H5T_NATIVE_DOUBLE;
    } else if (cls == H5T_INTEGER) {
        switch (size) {
        case 1:
            elem = isSigned ? DType::Int8 : DType::UInt8;
            memType = isSigned ? H5T_NATIVE_INT8 : H5T_NATIVE_UINT8;
            break;
        case 2:
            elem = isSigned ? DType::Int16 : DType::UInt16;
            memType = isSigned ? H5T_NATIVE_INT16 : H5T_NATIVE_UINT16;
            break;
        case 4:
            elem = isSigned ? DType::Int32 : DType::UInt32;
            memType = isSigned ? H5T_NATIVE_INT32 : H5T_NATIVE_UINT32;
            break;
        // Integers of eight bytes, or of an unusual width, are read as 64-bit values.
        default:
            elem = isSigned ? DType::Int64 : DType::UInt64;
            memType = isSigned ? H5T_NATIVE_INT64 : H5T_NATIVE_UINT64;
            break;
        }
    } else {
        throw FormatError(QStringLiteral("the array '%1' holds no numbers").arg(name));
    }
    std::vector<std::int64_t> shape;
    for (hsize_t d : datasetDims(dataset))
        shape.push_back(std::int64_t(d));
    // Sizes come from the file: elementCount checks them against the file before allocating.
    (void)elementCount(dataset);
    checkFiltersAvailable(dataset);
    NdArray array = NdArray::allocate(elem, shape);
    // An empty array is returned with its shape and without a read.
    if (array.size() > 0)
        readInBatches(dataset, memType, array.mutableBytes(), name);
    return array;
}

namespace {

// ---- variable-length data through a checked path of our own ----
//
// The library reads a variable-length element by following its stored descriptor (length, heap
// collection address, object index) into a global heap collection, trusting the collection's
// object table and sizes: a damaged file makes it read or write past its buffers. So the
// descriptors are taken as plain bytes (a conversion of ours from a variable-length type to an
// opaque one of the same size, which the library runs over the stored form) and the collections
// are parsed and checked here, and the rows copied from them.

constexpr char kDescriptorTag[] = "tvn stored variable-length descriptor";

herr_t storedDescriptorConversion(hid_t src, hid_t dst, H5T_cdata_t *cdata, size_t, size_t, size_t, void *, void *,
                                  hid_t)
{
    switch (cdata->command) {
    case H5T_CONV_INIT: {
        // HDF5 asks here whether the function handles this pair of types. Equal sizes are required
        // because the descriptors stay in place in the buffer.
        if (H5Tget_class(dst) != H5T_OPAQUE || H5Tget_size(src) != H5Tget_size(dst))
            return -1;
        // A fixed-width string has the same type class as a variable one but holds its characters
        // directly, so it is turned down.
        if (H5Tget_class(src) == H5T_STRING && H5Tis_variable_str(src) <= 0)
            return -1;
        // The tag limits the conversion to the opaque type made by storedDescriptors, so other
        // opaque types are not affected. The library allocates the string, and it is freed before
        // either return.
        char *tag = H5Tget_tag(dst);
        const bool ours = tag && std::strcmp(tag, kDescriptorTag) == 0;
        H5free_memory(tag);
        if (!ours)
            return -1;
        // The result does not depend on what the destination held before, so HDF5 need not prepare
        // a background buffer.
        cdata->need_bkg = H5T_BKG_NO;
        return 0;
    }
    case H5T_CONV_CONV:
        return 0;  // same size, same bytes: the buffer already holds the stored descriptors
    default:
        return 0;
    }
}

void registerDescriptorConversion()
{
    // A static local is set up once, even when several threads arrive together. The outcome is
    // kept: after a failure each later call throws as well.
    static const bool registered = [] {
        Handle vlen(H5Tvlen_create(H5T_NATIVE_UINT8));
        Handle vstr(H5Tcopy(H5T_C_S1));
        H5Tset_size(vstr, H5T_VARIABLE);
        // The 16 bytes only serve as an example. A soft conversion is registered for the type
        // classes, and the real sizes are compared when the library asks about a pair.
        Handle opaque(H5Tcreate(H5T_OPAQUE, 16));
        H5Tset_tag(opaque, kDescriptorTag);
        const bool a =
            H5Tregister(H5T_PERS_SOFT, "tvn vlen descriptors", vlen, opaque, storedDescriptorConversion) >= 0;
        const bool b =
            H5Tregister(H5T_PERS_SOFT, "tvn vstr descriptors", vstr, opaque, storedDescriptorConversion) >= 0;
        return a && b;
    }();
    if (!registered)
        throw FormatError(QStringLiteral("cannot prepare the reading of variable-length data"));
}

// The global heap collections of the file of `loc`.
GlobalHeaps heapsOf(hid_t loc)
{
    const StoredFile f = storedFileOf(loc, QStringLiteral("a variable-length array"));
    return GlobalHeaps(f.name, f.addrSize, f.lengthSize, f.base);
}

// The stored descriptors of every element of `ds` or of attribute `attr` (one of them valid).
QByteArray storedDescriptors(hid_t ds, hid_t attr, size_t n, size_t descriptorSize)
{
    registerDescriptorConversion();
    // The size must be that of the stored descriptor, or the conversion is refused. Callers take
    // it from GlobalHeaps::descriptorSize.
    Handle opaque(checkId(H5Tcreate(H5T_OPAQUE, descriptorSize), QStringLiteral("cannot create an opaque type")));
    check(H5Tset_tag(opaque, kDescriptorTag), QStringLiteral("cannot create an opaque type"));
    QByteArray raw(qsizetype(n * descriptorSize), '\0');
    // A negative ds selects the attribute, so exactly one of the two handles is used.
    if (ds >= 0)
        check(H5Dread(ds, opaque, H5S_ALL, H5S_ALL, H5P_DEFAULT, raw.data()),
              QStringLiteral("cannot read a variable-length array"));
    else
        check(H5Aread(attr, opaque, raw.data()), QStringLiteral("cannot read a variable-length attribute"));
    return raw;
}

QByteArray readVariableStringAttribute(hid_t attr)
{
    GlobalHeaps heap = heapsOf(attr);
    const QByteArray raw = storedDescriptors(-1, attr, 1, heap.descriptorSize());
    // The descriptor leads to the text in the heap; 1 is the size of one element, a character.
    QByteArray text = heap.element(raw.constData(), 1);
    // The stored length may include the terminating zero, so the text ends at the first one.
    const qsizetype end = text.indexOf('\0');
    if (end >= 0)
        text.truncate(end);
    return text;
}

}  // namespace

QByteArray variableStringBytes(hid_t attr)
{
    // Gives the bytes as stored, without the pickle test and the decoding that findAttribute adds.
    return readVariableStringAttribute(attr);
}

std::vector<QByteArray> readVLArrayRows(hid_t ds)
{
    Handle t(checkId(H5Dget_type(ds), QStringLiteral("cannot read an array type")));
    if (H5Tget_class(t) != H5T_VLEN)
        throw FormatError(QStringLiteral("the array is not a variable-length array"));
    Handle base(H5Tget_super(t));
    // Rows are returned as byte arrays, so elements of another width are refused.
    if (!base.valid() || H5Tget_size(base) != 1)
        throw FormatError(QStringLiteral("the variable-length array does not hold bytes"));
    const size_t n = elementCount(ds);
    std::vector<QByteArray> out;
    if (n == 0)
        return out;
    Handle file(H5Iget_file_id(ds));
    hsize_t fileSize = 0;
    H5Fget_filesize(file, &fileSize);
    // A cheap bound before descriptors for n rows are allocated: a file cannot hold more rows than
    // it has bytes.
    if (n > fileSize)
        throw FormatError(QStringLiteral("the variable-length array announces more rows than the file holds"));
    checkFiltersAvailable(ds);
    GlobalHeaps heap = heapsOf(ds);
    // A chunk holds the descriptors in their stored form: a small array's come from its one chunk.
    QByteArray raw;
    // The chunk's size must equal n descriptors as GlobalHeaps counts them, since the loop below
    // steps through raw by that size.
    if (const OneChunk one(ds, t); one.ready() && one.bytes() == n * heap.descriptorSize()) {
        raw.resize(qsizetype(one.bytes()));
        // An unstored chunk leaves raw empty, which sends the read through the library's
        // conversion instead.
        if (!one.read(ds, raw.data()))
            raw.clear();
    }
    if (raw.isEmpty())
        raw = storedDescriptors(ds, -1, n, heap.descriptorSize());
    out.reserve(n);
    // The descriptors are followed one by one, in row order. element looks up the bytes, so a row
    // does not refer to raw afterwards.
    for (size_t i = 0; i < n; ++i)
        out.push_back(heap.element(raw.constData() + i * heap.descriptorSize(), 1));
    return out;
}

}  // namespace tvn::h5
