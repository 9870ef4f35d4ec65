#pragma once
// Data frames in pandas' fixed HDF5 format ("put"/"get" of HDFStore): one group per key with the
// axes (axis0 = column labels, axis1 = row labels) and one pair block<i>_items/block<i>_values per
// dtype, as pandas 1.5 writes and reads them. The frame here is the store's own neutral form; the
// table layer converts its frames to and from it.
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "base/dtype.h"
#include "frame/buffer.h"
#include "h5/hdf5.h"
#include "h5/pyvalue.h"

namespace tvn::h5 {

namespace direct {
class Group;
}
namespace lean {
class Group;
}

// NaT in datetime64[ns] columns.
constexpr int64_t kNaT = INT64_MIN;

// One column of a frame kind (the data frame's six dtypes). Only the vector of its dtype is used.
// Numbers are kept in the storage a sheet column takes over without a copy.
struct ColumnData {
    DType dtype = DType::Float64;
    ColumnVector<double> f64;         // Float64
    ColumnVector<int64_t> i64;        // Int64, DateTime64 (ns since the epoch), Category codes (-1: missing)
    ColumnVector<uint8_t> b;          // Bool (0/1)
    std::vector<PyValue> obj;         // Object cells
    std::vector<PyValue> categories;  // Category

    size_t size() const;
    // The cell as a Python value (NaN, NaT as None, category value or None).
    PyValue cell(size_t row) const;
};

// Row or column labels: integers (kept unboxed, as row numbers usually are) or text.
struct Axis {
    bool isInt = true;
    std::vector<int64_t> ints;    // when isInt
    std::vector<PyValue> labels;  // otherwise (str values, or float row labels)
    bool datetime = false;        // the ints are datetime64[ns] labels (a DatetimeIndex)

    size_t size() const { return isInt ? ints.size() : labels.size(); }
    PyValue at(size_t i) const { return isInt ? PyValue(ints[i]) : labels[i]; }
    bool operator==(const Axis &o) const;
    static Axis range(size_t n);
    // Integers when every value is an int, text when every value is a str; ValueError otherwise.
    static Axis of(const std::vector<PyValue> &values);
};

struct FrameData {
    Axis columns;                  // column labels
    Axis index;                    // row labels
    std::vector<ColumnData> data;  // one per column label

    size_t rows() const { return index.size(); }
    size_t cols() const { return columns.size(); }
    // Throws ValueError when the columns, labels and index do not fit together.
    void validate() const;
};

struct StoreOptions {
    int complevel = 9;  // blosc:blosclz with shuffle
};

// Splits a store key ("S/df", "/T/S/df") into its names; throws ValueError on an empty name.
QStringList splitKey(const QString &key);

// Writes `frame` under `key` below `root`, replacing any node of that key. Intermediate names
// become groups.
void putFrame(const Group &root, const QString &key, const FrameData &frame, const StoreOptions &opts = {});
// The same into a lean tree (leanwrite.h): lean::Unfit for arrays or attributes too large for it.
void putFrame(const lean::Group &root, const QString &key, const FrameData &frame, const StoreOptions &opts = {});
// A frame of `cols` float64 columns labelled 0..cols-1 over a range index of `rows` rows, filled
// a block at a time: `fill(column, row0, count, out)` writes rows [row0, row0 + count) of a column.
// Nothing of the frame is held whole. Each column is a block of its own (pandas reads the frame
// the same), compressed by blosc's zstd with bit shuffle, so a column of few distinct values or of
// evenly spaced times compresses to almost nothing. `blocks`, when given, are the numbers of
// columns of each block in order (their sum is `cols`): columns that are mostly equal (a trace and
// its fits between events) kept in one block cost about as much as one of them, since bit shuffle
// then sets their equal bits side by side.
//
// With `stored`, equal content is written once per file: `keys` names each column's content (an
// empty key: none to share), and a block whose columns' keys were written before, in this frame or
// an earlier one, is a hard link to that dataset (PyTables, pandas and h5py read it as a dataset of
// its own); so are the row labels of frames of one length.
class StoredColumns {
public:
    // The dataset stored for `key`, or an empty path.
    QString find(const QByteArray &key) const;
    void add(const QByteArray &key, const QString &path);

private:
    std::map<QByteArray, QString> m_paths;
};
void putFloatColumns(const Group &root, const QString &key, size_t rows, size_t cols,
                     const std::function<void(size_t, size_t, size_t, double *)> &fill, const StoreOptions &opts = {},
                     std::span<const size_t> blocks = {}, std::span<const QByteArray> keys = {},
                     StoredColumns *stored = nullptr);
// Reads a frame whose every block holds floating-point numbers a block of rows at a time, without
// holding the frame: `shape(rows, cols)` first, then `sink(column, row0, count, values, stride)`
// with values[i * stride] the column's rows in order (columns by their place in axis0; the row
// labels are not read). False, with nothing called, for a frame of other blocks (read it whole).
// With `reuse`, each block is first offered as reuse(object, columns), `object` naming the stored
// array in the open file (the same for every name hard links give it), `columns` the places of its
// columns: when it returns true the block is not read, and sink hears nothing of those columns.
bool readFloatColumns(const Group &group, const std::function<void(size_t, size_t)> &shape,
                      const std::function<void(size_t, size_t, size_t, const double *, size_t)> &sink,
                      const std::function<bool(const QByteArray &, std::span<const size_t>)> &reuse = {});
// Reads the frame stored under `key`. Throws KeyError when absent, FormatError when the node is
// not a fixed-format frame we can read.
FrameData getFrame(const Group &root, const QString &key);
// Reads the frame stored in `group` itself.
FrameData readFrameGroup(const Group &group);
// The same, from a group read directly (direct.h): Unsupported for what only the library reads.
FrameData readFrameGroup(const direct::Group &group);
// True when `group` holds a pandas fixed-format frame.
bool isFrameGroup(const Group &group);
bool isFrameGroup(const direct::Group &group);

// A one-dimensional pandas Series in the same fixed format (group "pandas_type" series, nodes
// "index" and "values"). Float64, Int64 and Object values are written; those and Bool and
// DateTime64 (zone-free) are read; other dtypes are refused.
struct SeriesData {
    Axis index;
    ColumnData values;
};
void putSeries(const Group &root, const QString &key, const SeriesData &series, const StoreOptions &opts = {});
// KeyError when absent, FormatError when the node is no series of those dtypes.
SeriesData getSeries(const Group &root, const QString &key);

// Opens the group of `key` (KeyError when absent).
Group openKey(const Group &root, const QString &key);

}  // namespace tvn::h5
