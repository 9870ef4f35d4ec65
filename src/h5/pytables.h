#pragma once
// PyTables' conventions on top of the HDF5 wrappers: how Python values are stored as attributes
// (text as fixed-length UTF-8 strings, int as int64, bool as an 8-bit bitfield, float as float64,
// everything else as a protocol 0 pickle), and the node kinds pandas uses: groups, CArray
// (chunked, blosc-compressed), Array (contiguous) and VLArray of pickled objects.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/dtype.h"
#include "base/ndarray.h"
#include "h5/hdf5.h"
#include "h5/pickle.h"
#include "h5/pyvalue.h"

namespace tvn::h5 {

// ---- progress of long transfers ----
// Told the bytes of each batch of a long array write (the bytes stored) or read (the share of the
// file's bytes for the array that it read) while more batches follow, on the thread that does it
// (the one holding HDF5), so a save or an open can show progress within one large array.
// Installed for a scope on that thread; the one installed before comes back at its end.
enum class Transfer { Write, Read };

template <Transfer direction> class ScopedArrayProgress {
public:
    explicit ScopedArrayProgress(std::function<void(qint64 bytes)> listener);
    ~ScopedArrayProgress();
    ScopedArrayProgress(const ScopedArrayProgress &) = delete;
    ScopedArrayProgress &operator=(const ScopedArrayProgress &) = delete;

private:
    std::function<void(qint64)> m_previous;
};

using ScopedWriteProgress = ScopedArrayProgress<Transfer::Write>;
using ScopedReadProgress = ScopedArrayProgress<Transfer::Read>;

// Tells the listener of `direction` on this thread, if any, `bytes` more. Also for the long steps
// around a transfer that move no bytes of the file themselves (a text column's cells turned into
// or from the objects that are pickled): told with 0 every so many cells, the window showing the
// save or open stays painted through them.
void tellArrayProgress(Transfer direction, qint64 bytes);
// Every this many cells, such a long step tells.
inline constexpr size_t kCellsPerTell = size_t(1) << 16;

// Writes the whole of the dataset `ds` from `data` (C order, elements of `memType`, which HDF5
// converts to the file type as it goes) in batches of whole rows of about 8 MiB of file bytes,
// telling the write progress between them. Each batch is a hyperslab of the caller's memory: no
// copy of the array is made.
void writeInBatches(hid_t ds, hid_t memType, const void *data, const QString &where);
// The same the other way: the whole dataset read into `out` (its element count of `memType`).
void readInBatches(hid_t ds, hid_t memType, void *out, const QString &where);

// ---- attributes ----
QStringList attributeNames(hid_t loc);  // in creation order when tracked
bool hasAttribute(hid_t loc, const QString &name);
// Reads an attribute the way PyTables returns it. ASCII strings ending in "." are decoded as
// pickles; a pickle that refers to anything outside the data whitelist (and, with Admit::Frames,
// the reconstructors of data frames) raises FormatError. With Admit::Frames a text that looks
// pickled but does not decode raises FormatError too, in place of being returned as text.
PyValue readAttribute(hid_t loc, const QString &name, Admit admit = Admit::Data);
// The attribute read as readAttribute does, or nothing when the object has none of that name: one
// lookup in place of a test and a read.
std::optional<PyValue> findAttribute(hid_t loc, const QString &name, Admit admit = Admit::Data);
// The value of a text attribute's bytes (up to its first NUL): a pickle when `ascii` and it looks
// pickled, else the text.
PyValue textAttributeValue(const QByteArray &bytes, bool ascii, Admit admit);
// Writes (or replaces) an attribute as PyTables would store the Python value.
void writeAttribute(hid_t loc, const QString &name, const PyValue &value);
// An ASCII string attribute (PyTables' own CLASS/VERSION/TITLE on leaves).
void writeAsciiAttribute(hid_t loc, const QString &name, const QByteArray &text);

// ---- nodes ----
// The PyTables class of a node ("GROUP", "CARRAY", "ARRAY", "VLARRAY", ...), empty when unmarked.
QString nodeClass(hid_t loc);
// A group with PyTables' CLASS/VERSION/TITLE attributes.
Group createPyGroup(const Group &parent, const QString &name);
// Opens or creates the nested groups of `names` below `root`.
Group requirePyGroups(const Group &root, const QStringList &names);
// The root group attributes of a fresh PyTables file.
void markPyTablesRoot(const Group &root);
// A new file (written beside `path` until File::commit) with PyTables' root attributes, as
// HDFStore(path, mode="w") starts it.
File createPyTablesFile(const QString &path);

// An array to write: numbers of any width, bool (one byte per element, stored as an 8-bit
// bitfield) or object, whose elements are ASCII texts of the fixed width itemSize (pandas' text
// labels); datetime64 and category have no array node of their own.
struct ArraySpec {
    DType elem = DType::Float64;
    size_t itemSize = 8;  // object: the fixed string width
    std::vector<hsize_t> dims;
    const void *data = nullptr;  // C order, native layout (Bool: one byte per element)
};

// The chunk shape PyTables picks for an array of these dims and item size.
std::vector<hsize_t> pyTablesChunkShape(const std::vector<hsize_t> &dims, size_t itemSize);

// How a chunked array is compressed: blosc at `level`, with byte (1) or bit (2) shuffle, by the
// codec `codec` ("blosclz", "lz4", "zstd", ...). PyTables reads every such form; a bare level
// means blosclz with byte shuffle.
struct Compression {
    Compression(int level = 9) : level(level) {}
    Compression(int level, int shuffle, const char *codec) : level(level), shuffle(shuffle), codec(codec) {}
    int level = 9;
    int shuffle = 1;
    const char *codec = "blosclz";
};

// CArray: chunked, compressed with blosc as `how` says.
Handle writeCArray(const Group &g, const QString &name, const ArraySpec &spec, const Compression &how = {});
// A 2-D CArray (rows x items) or a 1-D one (items = 1) filled block by block: `fill(row0, rows,
// buffer)` writes `rows` rows of items elements (C order) into the buffer. Avoids a full
// interleaved copy of the data.
Handle writeCArrayRows(const Group &g, const QString &name, const ArraySpec &spec,
                       const std::function<void(size_t, size_t, void *)> &fill, const Compression &how = {});
// Array: contiguous, uncompressed.
Handle writeArray(const Group &g, const QString &name, const ArraySpec &spec);
// VLArray with one row per entry of `rows` (each a pickle), PSEUDOATOM "object".
Handle writeObjectVLArray(const Group &g, const QString &name, const std::vector<QByteArray> &rows);

// ---- reading arrays (sizes are checked against the file before anything is allocated) ----
size_t elementCount(hid_t dataset);
H5T_class_t elementClass(hid_t dataset);
size_t elementSize(hid_t dataset);
bool elementIsUnsigned(hid_t dataset);  // an integer type without sign
void readFloat64(hid_t dataset, double *out, size_t count);
void readInt64(hid_t dataset, int64_t *out, size_t count);
void readBool(hid_t dataset, uint8_t *out, size_t count);
std::vector<double> readFloat64(hid_t dataset);
std::vector<int64_t> readInt64(hid_t dataset);
std::vector<uint8_t> readBool(hid_t dataset);
std::vector<QByteArray> readFixedStrings(hid_t dataset);
// Reads a 2-D numeric dataset block by block (whole chunks at a time) as `elem` elements (float64,
// int64, uint64 or bool):
// `sink(row0, rows, buffer)` receives rows x dims[1] elements in C order.
void readRows(hid_t dataset, DType elem, const std::function<void(size_t, size_t, const void *)> &sink);
// A whole numeric dataset in its stored element type (float32/64, signed and unsigned integers of
// every width); FormatError for any other element class.
NdArray readNumericArray(const Group &group, const QString &name);
// The rows of a VLArray of uint8 (pickles for PSEUDOATOM "object").
std::vector<QByteArray> readVLArrayRows(hid_t dataset);
// The text of a scalar string attribute of variable length, its descriptor and heap checked first
// (the library trusts a damaged heap and reads past its buffers). FormatError when damaged.
QByteArray variableStringBytes(hid_t attribute);

}  // namespace tvn::h5
