/*
 * Stores data frames and series as HDF5 nodes in the fixed layout of pandas, and reads them back.
 * A frame becomes two axis nodes plus one block per storage type; a block is a values dataset and
 * a list of the column labels it holds. Writing checks the frame, makes the node anew, writes the
 * axes and then the blocks; reading takes the axes first, because the blocks are checked against
 * their lengths and their columns are placed by label. A second pair of functions streams float64
 * frames through callbacks a chunk at a time, and can link datasets the file already holds instead
 * of writing them again. Category columns travel as object values, and an extra attribute on the
 * node turns them back into codes.
 */
#include "h5/frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <QHash>

#include "base/errors.h"
#include "h5/direct.h"
#include "h5/leanwrite.h"
#include "h5/pickle.h"
#include "h5/pytables.h"

namespace tvn::h5 {

namespace {

// Name of the attribute on a frame's node that maps a column label to its list of categories.
// Writer and reader must agree on it: a file whose attribute is not found under this name gives
// plain object columns instead of category columns.
const QString kCategoryAttr = QStringLiteral("tvn_categories");

// Stands for a missing category (a negative code) in a pickled object block. On reading it matches
// no text or integer category, so the cell gets the code -1 again.
double nan()
{
    return std::numeric_limits<double>::quiet_NaN();
}

// The dtype a column is stored under in a block (category columns travel as object values).
DType storageType(DType t)
{
    return t == DType::Category ? DType::Object : t;
}

// The writers run over the library's nodes (h5::Group) and over those of a lean tree (leanwrite.h).
template <class G> using NodeOf = std::conditional_t<std::is_same_v<G, lean::Group>, lean::Node, Handle>;

template <class N> void writeBool(const N &loc, const QString &name, bool v)
{
    writeAttribute(loc, name, PyValue(v));
}

// Writes the labels of one axis in one of four forms: an empty marker, int64 numbers, float64
// numbers or fixed-width UTF-8 text. The form goes into the attribute `kind`, which readIndexNode
// uses to choose its way back. The `_variety` attribute belongs to the group, not to the dataset.
// `objectWhenEmpty` matters only for an axis without labels.
template <class G>
void writeIndexNode(const G &g, const QString &name, const Axis &idx, bool objectWhenEmpty, const StoreOptions &opts)
{
    writeAttribute(g.id(), name + QStringLiteral("_variety"), QStringLiteral("regular"));
    NodeOf<G> ds;
    QString kind;
    bool transposed = true;
    const size_t n = idx.size();
    if (n == 0) {
        transposed = false;
        if (objectWhenEmpty || !idx.isInt) {
            // No labels, kept as a pickled object array of shape (0). The reader unpickles it,
            // gets no values and builds an empty axis from them.
            PyArray a;
            a.dtype = QStringLiteral("|O8");
            a.shape = {0};
            ds = writeObjectVLArray(g, name, {pickleBinary(PyValue::array(std::move(a)))});
            kind = QStringLiteral("object");
        } else {
            // An empty integer axis is a dataset with one dummy zero. The attribute `shape` says
            // that the real length is 0, and the reader must look for it before it reads values,
            // or the zero would turn into a label.
            const double zero = 0;
            ArraySpec spec{DType::Float64, 8, {1}, &zero};
            ds = writeArray(g, name, spec);
            writeAttribute(ds, QStringLiteral("value_type"), QStringLiteral("int64"));
            writeAttribute(ds, QStringLiteral("shape"), PyValue::tuple({int64_t(0)}));
            kind = QStringLiteral("integer");
        }
    } else if (idx.isInt) {
        // Dates are int64 numbers as well, so the stored values look the same in both cases. Only
        // `kind` tells them apart when the axis is read.
        ArraySpec spec{DType::Int64, 8, {hsize_t(n)}, idx.ints.data()};
        ds = writeCArray(g, name, spec, opts.complevel);
        kind = idx.datetime ? QStringLiteral("datetime64") : QStringLiteral("integer");
        if (idx.datetime) {
            writeAttribute(ds, QStringLiteral("freq"), PyValue());
            writeAttribute(ds, QStringLiteral("index_class"), QStringLiteral("datetime"));
        }
    } else if (std::all_of(idx.labels.begin(), idx.labels.end(),
                           [](const PyValue &v) { return v.kind() == PyValue::Kind::Float; })) {
        // Reached when every label is a float. A single label of another type sends the whole axis
        // to the text form below.
        std::vector<double> values;
        values.reserve(n);
        for (const PyValue &v : idx.labels)
            values.push_back(v.toFloat());
        ArraySpec spec{DType::Float64, 8, {hsize_t(n)}, values.data()};
        ds = writeCArray(g, name, spec, opts.complevel);
        kind = QStringLiteral("float");
    } else {
        // Text goes into cells of one common width, that of the longest label in UTF-8 bytes, not
        // characters. The labels "a" and "né" take 1 and 3 bytes, so the width is 3, the buffer
        // has 6 bytes and the second label starts at byte 3. Shorter labels are padded with zero
        // bytes. The width starts at 1 so that a list of empty texts does not ask for cells of no
        // size.
        std::vector<QByteArray> enc;
        enc.reserve(n);
        size_t width = 1;
        for (const PyValue &v : idx.labels) {
            enc.push_back(v.toStr().toUtf8());
            width = std::max(width, size_t(enc.back().size()));
        }
        QByteArray buf(qsizetype(n * width), '\0');
        for (size_t i = 0; i < n; ++i)
            std::memcpy(buf.data() + i * width, enc[i].constData(), size_t(enc[i].size()));
        ArraySpec spec{DType::Object, width, {hsize_t(n)}, buf.constData()};
        ds = writeCArray(g, name, spec, opts.complevel);
        kind = QStringLiteral("string");
    }
    writeBool(ds, QStringLiteral("transposed"), transposed);
    writeAttribute(ds, QStringLiteral("kind"), kind);
    writeAttribute(ds, QStringLiteral("name"), PyValue());
}

// The readers run over the library's nodes (h5::Group) and over directly read ones (direct::Group).
template <class G> Axis readIndexNode(const G &g, const QString &name)
{
    // The order of the tests matters. The `shape` marker comes first because its dataset holds a
    // dummy value. Time differences and zoned dates are refused before the integer test, which
    // would otherwise accept their stored numbers as plain integers. Where `kind` is missing, the
    // element class of the dataset decides.
    auto ds = g.openDataset(name);
    Axis idx;
    const std::optional<PyValue> kindAttr = findAttribute(ds, QStringLiteral("kind"));
    const QString kind = kindAttr ? kindAttr->toStr() : QString();
    if (hasAttribute(ds, QStringLiteral("shape"))) {
        // An empty axis written as a placeholder array.
        idx.isInt = kind == QLatin1String("integer");
        return idx;
    }
    const H5T_class_t ec = elementClass(ds);
    if (ec == H5T_VLEN || nodeClass(ds) == QLatin1String("VLARRAY")) {
        const auto rows = readVLArrayRows(ds);
        if (rows.empty())
            return idx;
        // The labels are one pickled array in the first row; further rows are not looked at.
        const PyValue v = unpickle(rows[0]);
        const PyArray &a = v.ndarray();
        std::vector<PyValue> values;
        for (int64_t i = 0; i < a.size(); ++i)
            values.push_back(a.element(i));
        // Axis::of reports mixed labels as a ValueError, meant for a caller's bad argument. Here
        // the file is the cause, so it becomes a FormatError that names the axis.
        try {
            return Axis::of(values);
        } catch (const ValueError &) {
            throw FormatError(
                QStringLiteral("the axis %1 holds labels other than text or integers").arg(g.childPath(name)));
        }
    }
    if (kind == QLatin1String("string") || ec == H5T_STRING) {
        idx.isInt = false;
        for (const QByteArray &b : readFixedStrings(ds))
            idx.labels.push_back(QString::fromUtf8(b));
        return idx;
    }
    // A date axis with a `tz` attribute is still read when that attribute is None; it is refused
    // when the attribute names a zone.
    if (kind == QLatin1String("timedelta64") ||
        (kind == QLatin1String("datetime64") && hasAttribute(ds, QStringLiteral("tz")) &&
         !readAttribute(ds, QStringLiteral("tz")).isNone()))
        throw FormatError(QStringLiteral("the axis %1 holds %2 labels, which cannot be read")
                              .arg(g.childPath(name), kind == QLatin1String("timedelta64")
                                                          ? QStringLiteral("time-difference")
                                                          : QStringLiteral("zoned date")));
    // The date flag comes from `kind` alone, so integers without that attribute are read as plain
    // integer labels.
    if (kind == QLatin1String("integer") || kind == QLatin1String("datetime64") || ec == H5T_INTEGER) {
        idx.isInt = true;
        idx.datetime = kind == QLatin1String("datetime64");
        idx.ints = readInt64(ds);
        return idx;
    }
    if (kind == QLatin1String("float") || ec == H5T_FLOAT) {
        idx.isInt = false;
        for (double d : readFloat64(ds))
            idx.labels.push_back(d);
        return idx;
    }
    throw FormatError(QStringLiteral("the axis %1 has the unsupported kind '%2'").arg(g.childPath(name), kind));
}

// Turns a label into a text that can serve as a hash key. The leading letter keeps types apart:
// the integer 1 gives "i1" and the text "1" gives "s1", so they are different columns. Other
// values, such as floats, go by their printed form. The same key matches cells to categories.
QString labelKey(const PyValue &v)
{
    if (v.isInt())
        return QStringLiteral("i") + QString::number(v.toInt());
    if (v.isStr())
        return QStringLiteral("s") + v.toStr();
    return QStringLiteral("r") + v.repr();
}

// Used for empty placeholders, where there is no element to take the type from. Widths are
// dropped, so "uint8" and "int32" both give Int64; with no values behind them nothing can be lost.
// The test on "datetime64" is by prefix, so a unit in brackets after it is accepted.
DType dtypeFromValueType(const QString &vt)
{
    if (vt.startsWith(QLatin1String("datetime64")))
        return DType::DateTime64;
    if (vt == QLatin1String("object"))
        return DType::Object;
    if (vt == QLatin1String("bool"))
        return DType::Bool;
    if (vt.startsWith(QLatin1String("int")) || vt.startsWith(QLatin1String("uint")))
        return DType::Int64;
    if (vt.startsWith(QLatin1String("float")))
        return DType::Float64;
    throw FormatError(QStringLiteral("unsupported block type '%1'").arg(vt));
}

// A series' values, which the library reads whole into a vector of its own.
template <class T> ColumnVector<T> cellsOf(const std::vector<T> &values)
{
    return ColumnVector<T>(values.begin(), values.end());
}

// A column with its type set and no values yet; the caller fills the vector that belongs to the
// type.
ColumnData emptyColumn(DType t)
{
    ColumnData c;
    c.dtype = t;
    return c;
}

// Reads one block into `items` columns of `rows` rows.
template <class G>
std::vector<ColumnData> readBlock(const G &g, const QString &name, const Axis &itemLabels, size_t rows)
{
    // Gives the columns in the order of `itemLabels`; the caller moves them to their places in the
    // frame. There are three kinds of storage: an empty placeholder, a pickled object array and a
    // plain two-dimensional dataset. In each case the result must match `rows` and the number of
    // labels, or the block is refused.
    const size_t items = itemLabels.size();
    auto ds = g.openDataset(name);
    const std::optional<PyValue> transposedAttr = findAttribute(ds, QStringLiteral("transposed"));
    // Tells which dimension is which: rows by items when true, items by rows when false. A missing
    // attribute counts as false.
    const bool transposed = transposedAttr && transposedAttr->toBool();
    const std::optional<PyValue> valueTypeAttr = findAttribute(ds, QStringLiteral("value_type"));
    const QString valueType = valueTypeAttr ? valueTypeAttr->toStr() : QString();
    std::vector<ColumnData> cols;
    // The placeholder's dataset holds a dummy value, so it must be recognised before dimensions
    // are compared. It can only stand for columns without rows; with rows in the index the columns
    // would come out too short.
    if (hasAttribute(ds, QStringLiteral("shape"))) {
        if (rows != 0)
            throw FormatError(QStringLiteral("the empty block %1 belongs to a frame with rows").arg(g.childPath(name)));
        const DType t = dtypeFromValueType(valueType);
        cols.assign(items, emptyColumn(t));
        return cols;
    }
    const H5T_class_t ec = elementClass(ds);
    if (ec == H5T_VLEN || nodeClass(ds) == QLatin1String("VLARRAY")) {
        const auto pickles = readVLArrayRows(ds);
        if (pickles.empty())
            throw FormatError(QStringLiteral("the object block %1 is empty").arg(g.childPath(name)));
        PyValue v = unpickle(pickles[0]);
        PyArray a = v.takeArray();
        if (a.shape.size() != 2)
            throw FormatError(QStringLiteral("the object block %1 is not two-dimensional").arg(g.childPath(name)));
        const size_t d0 = size_t(a.shape[0]), d1 = size_t(a.shape[1]);
        const size_t r = transposed ? d0 : d1, k = transposed ? d1 : d0;
        if (r != rows || k != items)
            throw FormatError(QStringLiteral("the block %1 does not match the frame's shape").arg(g.childPath(name)));
        cols.assign(items, emptyColumn(DType::Object));
        const bool objects = a.kind() == 'O';
        for (size_t item = 0; item < k; ++item) {
            auto &out = cols[item].obj;
            out.reserve(r);
            for (size_t row = 0; row < r; ++row) {
                const size_t i0 = transposed ? row : item, i1 = transposed ? item : row;
                // Position of the cell in the flat list. For a transposed array of 3 rows and 2
                // items, row 2 of item 0 is at 2 * 2 + 0 = 4 in C order and at 2 + 0 * 3 = 2 in
                // Fortran order. Object lists are indexed in C order even when the array is
                // flagged as Fortran.
                const size_t flat = (objects || !a.fortranOrder) ? i0 * d1 + i1 : i0 + i1 * d0;
                // Objects are moved out of the array, which is local and visited once per cell, so
                // texts are not copied. Other arrays have their elements converted to values one
                // by one.
                out.push_back(objects ? std::move(a.objects[flat]) : a.element(int64_t(flat)));
                // A tell follows each full run of kCellsPerTell rows within a column; a shorter
                // column sends none.
                if (row % kCellsPerTell == kCellsPerTell - 1)
                    tellArrayProgress(Transfer::Read, 0);
            }
        }
        return cols;
    }
    const auto dims = datasetDims(ds);
    if (dims.size() != 2)
        throw FormatError(QStringLiteral("the block %1 is not two-dimensional").arg(g.childPath(name)));
    // With dimensions 1000 by 3, a transposed block has 1000 rows and 3 items; otherwise it has 3
    // rows and 1000 items. Comparing both numbers here is what lets the loops below index without
    // further checks.
    const size_t r = transposed ? dims[0] : dims[1], k = transposed ? dims[1] : dims[0];
    if (r != rows || k != items)
        throw FormatError(QStringLiteral("the block %1 does not match the frame's shape").arg(g.childPath(name)));
    // Kinds a sheet column cannot hold are refused by name: read as plain integers or zoneless
    // dates they would change meaning without a word.
    const auto columnNames = [&] {
        QStringList names;
        for (size_t i = 0; i < items; ++i)
            names << itemLabels.at(i).repr();
        return (items == 1 ? QStringLiteral("the column %1 holds") : QStringLiteral("the columns %1 hold"))
            .arg(names.join(QStringLiteral(", ")));
    };
    // This refusal and the next come before the element type is chosen, because such values are
    // stored as integers and would pass as Int64 there.
    if (valueType.startsWith(QLatin1String("timedelta64")))
        throw FormatError(QStringLiteral("%1: %2 time differences (timedelta64), which a sheet column cannot hold")
                              .arg(g.path(), columnNames()));
    if (const std::optional<PyValue> tzAttr = findAttribute(ds, QStringLiteral("tz"))) {
        const PyValue &tz = *tzAttr;
        throw FormatError(QStringLiteral("%1: %2 dates in the time zone %3; a sheet column holds dates without a zone")
                              .arg(g.path(), columnNames(), tz.isStr() ? tz.toStr() : tz.repr()));
    }
    // A date block has integer elements, so `value_type` is asked before the element class. Truth
    // values are accepted as a bitfield or an enum, in both cases with one byte per element.
    DType t;
    if (valueType.startsWith(QLatin1String("datetime64")))
        t = DType::DateTime64;
    else if (ec == H5T_FLOAT)
        t = DType::Float64;
    else if (ec == H5T_INTEGER)
        t = DType::Int64;
    else if ((ec == H5T_BITFIELD || ec == H5T_ENUM) && elementSize(ds) == 1)
        t = DType::Bool;
    else
        throw FormatError(QStringLiteral("the block %1 has an unsupported element type").arg(g.childPath(name)));
    cols.assign(items, emptyColumn(t));
    // Narrower unsigned types skip this path, since their full range fits into int64: the largest
    // 32-bit value is 4294967295.
    if (t == DType::Int64 && elementSize(ds) == 8 && elementIsUnsigned(ds)) {
        // A column is int64: values of 2^63 and above would be clamped by the conversion, so they
        // are refused rather than changed.
        for (auto &c : cols)
            c.i64.resize(r);
        // Stores one value at its final place. The columns are sized beforehand because, for a
        // transposed block, neighbouring values of the buffer belong to different columns.
        auto put = [&](size_t item, size_t row, uint64_t v) {
            if (v > uint64_t(std::numeric_limits<int64_t>::max()))
                throw FormatError(QStringLiteral("%1: the column %2 holds the unsigned value %3, beyond the largest "
                                                 "integer a sheet column holds (2^63-1)")
                                      .arg(g.path(), itemLabels.at(item).repr())
                                      .arg(v));
            cols[item].i64[row] = int64_t(v);
        };
        // Stored rows are the frame's rows when transposed, its columns otherwise.
        const size_t width = transposed ? k : r;
        // The callback gets `n` stored rows starting at `row0`, each `width` values long. In a
        // transposed block `row0 + i` is a row of the frame and `j` the column; otherwise `row0 +
        // i` is the column and `j` the row.
        readRows(ds, DType::UInt64, [&](size_t row0, size_t n, const void *buf) {
            const auto *src = static_cast<const uint64_t *>(buf);
            for (size_t i = 0; i < n; ++i)
                for (size_t j = 0; j < width; ++j)
                    transposed ? put(j, row0 + i, src[i * width + j]) : put(row0 + i, j, src[i * width + j]);
        });
        return cols;
    }
    const size_t n = r * k;
    // Element (row, item) sits at row * k + item when transposed, item * r + row otherwise.
    if (!transposed || k == 1) {
        // Here a column's values lie in one piece, so they can be copied at once. With 2 items of
        // 3 rows, item 1 starts at element 3. `member` picks the vector of ColumnData that
        // receives them.
        auto whole = [&](auto &tmp, auto member) {
            for (size_t item = 0; item < k; ++item) {
                auto &out = cols[item].*member;
                out.resize(r);
                std::memcpy(out.data(), tmp.data() + item * r, r * sizeof(out[0]));
            }
        };
        if (t == DType::Float64) {
            // A single column is the whole dataset, so it is read straight into its vector without
            // a temporary of the same size. This holds for either orientation.
            if (k == 1) {
                cols[0].f64.resize(r);
                readFloat64(ds, cols[0].f64.data(), n);
            } else {
                std::vector<double> tmp = readFloat64(ds);
                whole(tmp, &ColumnData::f64);
            }
        } else if (t == DType::Int64 || t == DType::DateTime64) {
            if (k == 1) {
                cols[0].i64.resize(r);
                readInt64(ds, cols[0].i64.data(), n);
            } else {
                std::vector<int64_t> tmp = readInt64(ds);
                whole(tmp, &ColumnData::i64);
            }
        } else {
            std::vector<uint8_t> tmp = readBool(ds);
            whole(tmp, &ColumnData::b);
        }
        return cols;
    }
    // Several columns interleaved row by row: de-interleave chunk by chunk into the columns.
    auto scatter = [&](DType elem, auto member, auto *typed) {
        using T = std::remove_pointer_t<decltype(typed)>;
        // The vectors get their full length first, because the chunks below write into row ranges
        // of them. The `typed` argument is a null pointer that carries just the element type and
        // is not dereferenced.
        for (auto &c : cols)
            (c.*member).resize(r);
        // Inside this callback `rows` is the length of the chunk, not that of the frame. With k =
        // 3 and row0 = 100, item 1 at i = 2 is taken from src[2 * 3 + 1] = src[7] and lands in row
        // 102 of its column. The outer loop goes by column, so each destination is written in
        // sequence.
        readRows(ds, elem, [&](size_t row0, size_t rows, const void *buf) {
            const T *src = static_cast<const T *>(buf);
            for (size_t item = 0; item < k; ++item) {
                T *dst = (cols[item].*member).data() + row0;
                for (size_t i = 0; i < rows; ++i)
                    dst[i] = src[i * k + item];
            }
        });
    };
    if (t == DType::Float64)
        scatter(DType::Float64, &ColumnData::f64, static_cast<double *>(nullptr));
    else if (t == DType::Int64 || t == DType::DateTime64)
        scatter(DType::Int64, &ColumnData::i64, static_cast<int64_t *>(nullptr));
    else
        scatter(DType::Bool, &ColumnData::b, static_cast<uint8_t *>(nullptr));
    return cols;
}

// Writes the columns at the positions `members` as one block: the values, then their labels. The
// caller must pass at least one position, since the cell arithmetic divides by their number, and
// all of them must have the storage type `t`. The frame must have passed validate(), because
// lengths and category codes are not checked again here.
template <class G>
void writeBlock(const G &g, int blockNo, DType t, const FrameData &f, const std::vector<size_t> &members,
                const StoreOptions &opts)
{
    const QString valuesName = QStringLiteral("block%1_values").arg(blockNo);
    const size_t rows = f.rows(), k = members.size();
    NodeOf<G> ds;
    bool transposed = true;
    if (t == DType::Object) {
        std::vector<int64_t> shape{int64_t(rows), int64_t(k)};
        if (rows == 0) {
            // Without rows the shape is turned to (items, 0) and `transposed` is false, so the
            // reader takes the second number as rows and gets 0 rows with the right number of
            // items.
            shape = {int64_t(k), 0};
            transposed = false;
        }
        // Cells in C order of the (rows, items) array: row by row, the block's columns in turn.
        size_t hint = 0;
        // An estimate of the pickle's size, given to the pickler as a hint: the length of a text
        // plus 2, and 10 for another value. Category columns are not counted, and text is measured
        // in characters rather than encoded bytes, so nothing may depend on it being exact.
        for (size_t m : members)
            if (f.data[m].dtype == DType::Object)
                for (const PyValue &v : f.data[m].obj)
                    hint += v.isStr() ? size_t(v.toStr().size()) + 2 : 10;
        const QByteArray pickle = pickleObjectArray(
            shape,
            [&](size_t i) -> PyValue {
                // Cell i belongs to column i % k and row i / k. With 3 columns, cell 7 is row 2 of
                // the second member.
                const ColumnData &c = f.data[members[i % k]];
                const size_t r = i / k;
                // A category cell is written as the value its code points at. validate() has made
                // sure that a code that is not negative lies within the categories.
                if (c.dtype == DType::Category)
                    return c.i64[r] < 0 ? PyValue(nan()) : c.categories[size_t(c.i64[r])];
                return c.obj[r];
            },
            hint);
        ds = writeObjectVLArray(g, valuesName, {pickle});
    } else if (rows == 0) {
        // A block without rows is a single dummy zero. `value_type` keeps the column type and
        // `shape` the true size, and readBlock needs both to rebuild the empty columns.
        const double zero = 0;
        ArraySpec spec{DType::Float64, 8, {1, 1}, &zero};
        ds = writeArray(g, valuesName, spec);
        writeAttribute(ds, QStringLiteral("value_type"), dtypeName(t));
        writeAttribute(ds, QStringLiteral("shape"), PyValue::tuple({int64_t(k), int64_t(0)}));
        transposed = false;
    } else {
        ArraySpec spec;
        spec.dims = {hsize_t(rows), hsize_t(k)};
        // The address of the first member's values, which is the block's data only when it has a
        // single column. For several columns the date branch puts its own buffer there, and the
        // other branches hand over a function that fills the chunks.
        auto source = [&](auto member) { return (f.data[members[0]].*member).data(); };
        if (t == DType::Float64) {
            spec.elem = DType::Float64;
            spec.data = source(&ColumnData::f64);
        } else if (t == DType::Bool) {
            spec.elem = DType::Bool;
            spec.itemSize = 1;
            spec.data = source(&ColumnData::b);
        } else {
            spec.elem = DType::Int64;
            spec.data = source(&ColumnData::i64);
        }
        // Interleaves the block's columns row by row, a chunk at a time.
        auto interleave = [&](auto member, auto *typed) {
            using T = std::remove_pointer_t<decltype(typed)>;
            // `member` is captured by value because it is a parameter of the enclosing lambda and
            // gone once that returns. The other captures refer to variables of writeBlock, so the
            // returned function must be used before writeBlock ends.
            return [&, member](size_t row0, size_t n, void *buf) {
                T *dst = static_cast<T *>(buf);
                // The reverse of the scatter step in readBlock: with 3 columns, row 2 of the
                // second one goes to dst[2 * 3 + 1] = dst[7].
                for (size_t j = 0; j < k; ++j) {
                    const T *src = (f.data[members[j]].*member).data() + row0;
                    for (size_t i = 0; i < n; ++i)
                        dst[i * k + j] = src[i];
                }
            };
        };
        if (t == DType::DateTime64) {
            // Dates are written in one call from memory, not chunk by chunk, so several date
            // columns need a full interleaved copy: 1,000,000 rows of 4 columns take 32 MB. The
            // buffer is declared outside the `if` because spec.data points into it until
            // writeArray has run.
            std::vector<int64_t> buf;
            if (k > 1) {
                buf.resize(rows * k);
                interleave(&ColumnData::i64, static_cast<int64_t *>(nullptr))(0, rows, buf.data());
                spec.data = buf.data();
            }
            ds = writeArray(g, valuesName, spec);
            writeAttribute(ds, QStringLiteral("value_type"), QStringLiteral("datetime64"));
        } else if (k == 1) {
            // One column in memory already has the layout of the file, so it needs no
            // interleaving.
            ds = writeCArray(g, valuesName, spec, opts.complevel);
        } else if (t == DType::Float64) {
            ds = writeCArrayRows(g, valuesName, spec, interleave(&ColumnData::f64, static_cast<double *>(nullptr)),
                                 opts.complevel);
        } else if (t == DType::Bool) {
            ds = writeCArrayRows(g, valuesName, spec, interleave(&ColumnData::b, static_cast<uint8_t *>(nullptr)),
                                 opts.complevel);
        } else {
            ds = writeCArrayRows(g, valuesName, spec, interleave(&ColumnData::i64, static_cast<int64_t *>(nullptr)),
                                 opts.complevel);
        }
    }
    writeBool(ds, QStringLiteral("transposed"), transposed);
    std::vector<PyValue> labels;
    // The labels follow the order of `members`, which is also the order of the columns in the
    // values. The reader relies on this to name the columns of the block.
    for (size_t m : members)
        labels.push_back(f.columns.at(m));
    writeIndexNode(g, QStringLiteral("block%1_items").arg(blockNo), Axis::of(labels), false, opts);
}

}  // namespace

// The number of values in the vector that belongs to the type. Int64, DateTime64 and Category
// share `i64`, where they hold numbers, times and category codes.
size_t ColumnData::size() const
{
    switch (dtype) {
    case DType::Float64:
        return f64.size();
    case DType::Bool:
        return b.size();
    case DType::Object:
        return obj.size();
    default:
        return i64.size();
    }
}

// Gives one cell as a Python value; the row is not checked against the length. Missing dates and
// negative category codes come out as None, whereas writeBlock pickles a missing category as NaN.
// A date comes out as its plain integer, so the caller has to look at `dtype` to tell it from a
// number.
PyValue ColumnData::cell(size_t row) const
{
    switch (dtype) {
    case DType::Float64:
        return f64[row];
    case DType::Int64:
        return i64[row];
    case DType::Bool:
        return b[row] != 0;
    case DType::DateTime64:
        return i64[row] == kNaT ? PyValue() : PyValue(i64[row]);
    case DType::Object:
        return obj[row];
    case DType::Category:
        return i64[row] < 0 ? PyValue() : categories[size_t(i64[row])];
    default:
        break;
    }
    return {};
}

// The integer labels 0 to n-1; n = 3 gives 0, 1, 2, and n = 0 gives no labels.
Axis Axis::range(size_t n)
{
    Axis a;
    a.ints.resize(n);
    for (size_t i = 0; i < n; ++i)
        a.ints[i] = int64_t(i);
    return a;
}

// Builds an axis from labels that are all integers or all text. An empty list passes both tests
// and becomes an integer axis. Float labels are refused here like mixed ones, so a float axis has
// to be set up in another way, as readIndexNode does.
Axis Axis::of(const std::vector<PyValue> &values)
{
    Axis a;
    bool allInt = true, allStr = true;
    for (const PyValue &v : values) {
        allInt = allInt && v.isInt();
        allStr = allStr && v.isStr();
    }
    if (!allInt && !allStr)
        throw ValueError(QStringLiteral("labels must be all text or all integers"));
    a.isInt = allInt;
    if (allInt)
        for (const PyValue &v : values)
            a.ints.push_back(v.toInt());
    else
        a.labels = values;
    return a;
}

// Two integer axes are compared by their numbers, others label by label. Two empty axes are equal
// whatever their type, and the date flag plays no part.
bool Axis::operator==(const Axis &o) const
{
    if (size() != o.size())
        return false;
    if (isInt && o.isInt)
        return ints == o.ints;
    for (size_t i = 0; i < size(); ++i)
        if (at(i) != o.at(i))
            return false;
    return true;
}

// Checks what the writing code takes for granted. putFrameIn runs it before the old node under the
// key is removed, so a frame refused here leaves the stored one as it was.
void FrameData::validate() const
{
    // Must come first, because the messages below look up the label of column i.
    if (columns.size() != data.size())
        throw ValueError(QStringLiteral("a frame needs one label per column"));
    for (size_t i = 0; i < data.size(); ++i) {
        const ColumnData &c = data[i];
        if (!isFrameType(c.dtype))
            throw ValueError(QStringLiteral("column %1 has the dtype %2, which a stored frame cannot hold")
                                 .arg(columns.at(i).repr(), dtypeName(c.dtype)));
        if (c.size() != index.size())
            throw ValueError(QStringLiteral("column %1 has %2 values for %3 rows")
                                 .arg(columns.at(i).repr())
                                 .arg(c.size())
                                 .arg(index.size()));
        // A code is -1 for a missing value or an index into the categories: with 3 categories, -1
        // to 2 are allowed. writeBlock indexes the categories with it unchecked.
        if (c.dtype == DType::Category)
            for (int64_t code : c.i64)
                if (code < -1 || code >= int64_t(c.categories.size()))
                    throw ValueError(
                        QStringLiteral("column %1 has a category code out of range").arg(columns.at(i).repr()));
    }
    // Row labels may also be all floats (a float index).
    const auto floats = [](const Axis &a) {
        return !a.labels.empty() && std::all_of(a.labels.begin(), a.labels.end(),
                                                [](const PyValue &v) { return v.kind() == PyValue::Kind::Float; });
    };
    // The address tells which axis is being checked: float labels pass for the rows but not for
    // the columns.
    for (const Axis *a : {&columns, &index})
        if (!a->isInt && !(a == &index && floats(*a)))
            for (const PyValue &v : a->labels)
                if (!v.isStr())
                    throw ValueError(QStringLiteral("labels must be all text or all integers"));
}

// Splits a key into its names and drops empty parts, so "/a//b/" gives "a" and "b". A key without
// a name, such as "/", is refused, and so are the parts "." and "..", which are not to be taken as
// names of nodes. The result has at least one entry, which openKey and freshPandasGroup rely on.
QStringList splitKey(const QString &key)
{
    QStringList names = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (names.isEmpty())
        throw ValueError(QStringLiteral("'%1' is not a store key").arg(key));
    for (const QString &n : names)
        if (n == QLatin1String(".") || n == QLatin1String(".."))
            throw ValueError(QStringLiteral("'%1' is not a store key").arg(key));
    return names;
}

Group openKey(const Group &root, const QString &key)
{
    const QStringList names = splitKey(key);
    Group cur = root.openGroup(names[0]);
    for (qsizetype i = 1; i < names.size(); ++i) {
        // The child is opened through `cur`, so `cur` is replaced only once the child is open.
        Group next = cur.openGroup(names[i]);
        cur = std::move(next);
    }
    return cur;
}

namespace {

// The node `key` under `root` made anew (its parents as needed), with the attributes pandas
// gives a fixed-format node of `pandasType`.
template <class G> G freshPandasGroup(const G &root, const QString &key, const QString &pandasType)
{
    const QStringList names = splitKey(key);
    // Keeps the parent group alive while `parent` points to it. For a key of one name it stays
    // unused and `parent` is the root.
    G parentHolder;
    const G *parent = &root;
    if (names.size() > 1) {
        parentHolder = requirePyGroups(root, names.mid(0, names.size() - 1));
        parent = &parentHolder;
    }
    const QString leaf = names.back();
    // A node already stored under the key is removed as a whole and not merged with the new one.
    // Whatever can be checked about the new data should therefore be checked before this function
    // is called.
    if (parent->hasChild(leaf))
        parent->removeChild(leaf);
    G g = createPyGroup(*parent, leaf);
    const auto &gid = g.id();
    writeAttribute(gid, QStringLiteral("pandas_type"), pandasType);
    writeAttribute(gid, QStringLiteral("pandas_version"), QStringLiteral("0.15.2"));
    writeAttribute(gid, QStringLiteral("encoding"), QStringLiteral("UTF-8"));
    writeAttribute(gid, QStringLiteral("errors"), QStringLiteral("strict"));
    return g;
}

template <class G> void putFrameIn(const G &root, const QString &key, const FrameData &frame, const StoreOptions &opts)
{
    frame.validate();
    G g = freshPandasGroup(root, key, QStringLiteral("frame"));
    const auto &gid = g.id();
    writeAttribute(gid, QStringLiteral("ndim"), int64_t(2));

    // An empty row axis is written as an object array only when there are no columns either. A
    // frame with columns but no rows keeps an integer index as an integer placeholder.
    const bool fullyEmpty = frame.rows() == 0 && frame.cols() == 0;
    writeIndexNode(g, QStringLiteral("axis0"), frame.columns, true, opts);
    writeIndexNode(g, QStringLiteral("axis1"), frame.index, fullyEmpty, opts);

    // pandas consolidates the columns of one dtype into one block; blocks follow the dtype names.
    const DType order[] = {DType::Bool, DType::DateTime64, DType::Float64, DType::Int64, DType::Object};
    std::vector<std::pair<DType, std::vector<size_t>>> blocks;
    // Collects the column positions for each storage type. Columns of the types float64, category,
    // float64 and object give the blocks Float64 {0, 2} and Object {1, 3}. A storage type that is
    // missing from `order` would leave its columns out of the file without an error, so a new type
    // has to be added there too.
    for (DType t : order) {
        std::vector<size_t> members;
        for (size_t i = 0; i < frame.cols(); ++i)
            if (storageType(frame.data[i].dtype) == t)
                members.push_back(i);
        if (!members.empty())
            blocks.emplace_back(t, std::move(members));
    }
    writeAttribute(gid, QStringLiteral("nblocks"), int64_t(blocks.size()));
    for (size_t b = 0; b < blocks.size(); ++b)
        writeBlock(g, int(b), blocks[b].first, frame, blocks[b].second, opts);

    // pandas cannot keep category columns in this format; they are stored as their values and
    // this attribute brings the categories back for our reader.
    PyDictItems cats;
    // The categories are kept in their order, since a code is an index into this list. Unused
    // categories survive this way as well; they could not be recovered from the cells.
    for (size_t i = 0; i < frame.cols(); ++i)
        if (frame.data[i].dtype == DType::Category)
            cats.emplace_back(frame.columns.at(i), PyValue::list(frame.data[i].categories));
    if (!cats.empty())
        writeAttribute(gid, kCategoryAttr, PyValue::dict(std::move(cats)));
}

}  // namespace

void putFrame(const Group &root, const QString &key, const FrameData &frame, const StoreOptions &opts)
{
    putFrameIn(root, key, frame, opts);
}

void putFrame(const lean::Group &root, const QString &key, const FrameData &frame, const StoreOptions &opts)
{
    putFrameIn(root, key, frame, opts);
}

// Gives an empty path for an unknown key, which putFloatColumns takes as "not stored yet".
QString StoredColumns::find(const QByteArray &key) const
{
    const auto it = m_paths.find(key);
    return it == m_paths.end() ? QString() : it->second;
}

// Adding a key that is already known changes nothing: the first path stays.
void StoredColumns::add(const QByteArray &key, const QString &path)
{
    m_paths.emplace(key, path);
}

// Writes a float64 frame whose rows and columns are labelled from 0, without holding it in memory.
// `fill` gets a column, its first row, a count and the place for the values, and it must cope with
// calls from several threads. `blocks` gives the widths of consecutive blocks. `keys` names the
// content of each column, so that equal blocks can be linked through `stored`.
void putFloatColumns(const Group &root, const QString &key, size_t rows, size_t cols,
                     const std::function<void(size_t, size_t, size_t, double *)> &fill, const StoreOptions &opts,
                     std::span<const size_t> blocks, std::span<const QByteArray> keys, StoredColumns *stored)
{
    if (!keys.empty() && keys.size() != cols)
        throw ValueError(QStringLiteral("%1 content keys for a frame of %2 columns").arg(keys.size()).arg(cols));
    // Without widths every column gets a block of its own. Given widths must add up to the number
    // of columns: 2 and 3 are right for 5 columns.
    std::vector<size_t> widths(blocks.begin(), blocks.end());
    if (widths.empty())
        widths.assign(cols, 1);
    size_t total = 0;
    for (size_t w : widths) {
        if (w == 0)
            throw ValueError(QStringLiteral("a block of a stored frame holds no column"));
        total += w;
    }
    if (total != cols)
        throw ValueError(QStringLiteral("blocks of %1 columns for a frame of %2").arg(total).arg(cols));
    // A frame without cells has no chunks to fill, so it goes the ordinary way with its
    // placeholders; `fill`, `keys` and `stored` are not used. The loop over the columns runs only
    // when there are columns, and then `rows` is 0.
    if (rows == 0 || cols == 0) {
        FrameData empty;
        empty.columns = Axis::range(cols);
        empty.index = Axis::range(rows);
        empty.data.assign(cols, ColumnData{});
        for (ColumnData &c : empty.data)
            c.f64.assign(rows, 0.0);
        putFrame(root, key, empty, opts);
        return;
    }
    // Long columns of a few distinct values, of evenly spaced times or of widened float32 samples:
    // bit shuffle puts their constant bits side by side and zstd packs those runs to almost
    // nothing (a time axis to a few per cent, against about a fifth with blosclz). Pandas reads
    // any blosc codec. Level 5 keeps saving about as fast as blosclz at 9.
    const Compression packed(std::min(opts.complevel, 5), 2, "zstd");
    Group g = freshPandasGroup(root, key, QStringLiteral("frame"));
    writeAttribute(g.id(), QStringLiteral("ndim"), int64_t(2));
    writeIndexNode(g, QStringLiteral("axis0"), Axis::range(cols), true, opts);
    // A dataset the file already holds under `shareKey` is linked here; else `write` makes it.
    auto sharedOr = [&](const QString &name, const QByteArray &shareKey, const std::function<void()> &write) {
        // A hard link gives the existing dataset a second name, so the values take space once and
        // the attributes are shared as well. This is why the attributes of a shared dataset are
        // set inside `write` and not after it.
        if (stored && !shareKey.isEmpty()) {
            if (const QString at = stored->find(shareKey); !at.isEmpty()) {
                const QByteArray n = name.toUtf8(), target = at.toUtf8();
                if (H5Lcreate_hard(g.id(), target.constData(), g.id(), n.constData(), H5P_DEFAULT, H5P_DEFAULT) < 0)
                    throw IOError(QStringLiteral("cannot link %1 to %2").arg(g.childPath(name), at));
                return;
            }
        }
        // The path is recorded after the dataset is complete; when `write` throws, no later frame
        // is linked to it.
        write();
        if (stored && !shareKey.isEmpty())
            stored->add(shareKey, g.childPath(name));
    };
    // The row axis is written here and not by writeIndexNode, which would need the labels in
    // memory. The attribute sits on the group, so it must be set even when the dataset itself is
    // linked.
    writeAttribute(g.id(), QStringLiteral("axis1_variety"), QStringLiteral("regular"));
    // The labels depend on nothing but their number, so frames with the same number of rows can
    // share one dataset. The prefix keeps this key apart from those of the blocks.
    sharedOr(QStringLiteral("axis1"), QByteArrayLiteral("rows:") + QByteArray::number(qulonglong(rows)), [&] {
        // the row labels 0..rows-1, made a chunk at a time
        ArraySpec spec{DType::Int64, 8, {hsize_t(rows)}, nullptr};
        Handle ds = writeCArrayRows(
            g, QStringLiteral("axis1"), spec,
            [](size_t row0, size_t n, void *buf) {
                auto *out = static_cast<int64_t *>(buf);
                for (size_t i = 0; i < n; ++i)
                    out[i] = int64_t(row0 + i);
            },
            packed);
        writeBool(ds, QStringLiteral("transposed"), true);
        writeAttribute(ds, QStringLiteral("kind"), QStringLiteral("integer"));
        writeAttribute(ds, QStringLiteral("name"), PyValue());
    });
    writeAttribute(g.id(), QStringLiteral("nblocks"), int64_t(widths.size()));
    // Position of the current block's first column. Widths of 2 and 3 give blocks that start at
    // columns 0 and 2.
    size_t first = 0;
    for (size_t b = 0; b < widths.size(); ++b) {
        const size_t k = widths[b];
        const QString valuesName = QStringLiteral("block%1_values").arg(b);
        // Stays empty when no keys are given or one column of the block has none; the block is
        // then written and not recorded. Otherwise it is made of the width and the hex form of the
        // column keys: two columns with the key bytes 01 and ab give "block:2:01:ab". The number
        // of rows is not part of it, so the caller's keys must differ for columns of different
        // length.
        QByteArray blockKey;
        if (!keys.empty() && std::none_of(keys.begin() + first, keys.begin() + first + k,
                                          [](const QByteArray &c) { return c.isEmpty(); })) {
            blockKey = QByteArrayLiteral("block:") + QByteArray::number(qulonglong(k));
            for (size_t j = 0; j < k; ++j)
                blockKey += ':' + keys[first + j].toHex();
        }
        sharedOr(valuesName, blockKey, [&] {
            ArraySpec spec{DType::Float64, 8, {hsize_t(rows), hsize_t(k)}, nullptr};
            Handle ds = writeCArrayRows(
                g, valuesName, spec,
                [&](size_t row0, size_t n, void *buf) {
                    auto *out = static_cast<double *>(buf);
                    // A block of one column has the same layout as the output of `fill`, so the
                    // values go straight into the chunk.
                    if (k == 1) {
                        fill(first, row0, n, out);
                        return;
                    }
                    // a row's cells side by side, as the block stores them (chunks fill on many threads)
                    thread_local std::vector<double> one;
                    one.resize(n);
                    for (size_t j = 0; j < k; ++j) {
                        fill(first + j, row0, n, one.data());
                        for (size_t i = 0; i < n; ++i)
                            out[i * k + j] = one[i];
                    }
                },
                packed);
            writeBool(ds, QStringLiteral("transposed"), true);
        });
        // The labels are written for each frame even if the values are linked, because equal
        // values may stand at other column positions there.
        std::vector<PyValue> items;
        for (size_t j = 0; j < k; ++j)
            items.emplace_back(int64_t(first + j));
        writeIndexNode(g, QStringLiteral("block%1_items").arg(b), Axis::of(items), false, opts);
        first += k;
    }
}

// Hands a float64 frame to `sink` chunk by chunk. It returns false, before `shape` or `sink` is
// called, when the frame is not laid out the way it needs, so the caller can still read it by
// other means. The row labels are not passed on; only their number is used.
bool readFloatColumns(const Group &g, const std::function<void(size_t, size_t)> &shape,
                      const std::function<void(size_t, size_t, size_t, const double *, size_t)> &sink,
                      const std::function<bool(const QByteArray &, std::span<const size_t>)> &reuse)
{
    if (!isFrameGroup(g) || hasAttribute(g.id(), kCategoryAttr))
        return false;
    const int64_t nblocks = readAttribute(g.id(), QStringLiteral("nblocks")).toInt();
    if (nblocks <= 0 || nblocks > 100000)
        return false;
    for (const QString &axis : {QStringLiteral("axis0"), QStringLiteral("axis1")})
        if (const std::optional<PyValue> v = findAttribute(g.id(), axis + QStringLiteral("_variety"));
            v && v->toStr() != QLatin1String("regular"))
            return false;
    const Axis columns = readIndexNode(g, QStringLiteral("axis0"));
    size_t rows = 0;
    {
        Handle axis1 = g.openDataset(QStringLiteral("axis1"));
        const auto dims = datasetDims(axis1);
        if (hasAttribute(axis1, QStringLiteral("shape")) || dims.size() != 1)
            return false;
        rows = size_t(dims[0]);
    }
    // Maps a label to the positions of the columns that bear it. A label may occur more than once,
    // so each match below takes the first position left and strikes it off.
    std::unordered_map<QString, std::vector<size_t>> positions;
    for (size_t i = 0; i < columns.size(); ++i)
        positions[labelKey(columns.at(i))].push_back(i);
    // every block checked before anything is handed over
    struct Block {
        Handle ds;
        std::vector<size_t> at;
    };
    std::vector<Block> blocks;
    size_t seen = 0;
    for (int64_t b = 0; b < nblocks; ++b) {
        const Axis items = readIndexNode(g, QStringLiteral("block%1_items").arg(b));
        Block block{g.openDataset(QStringLiteral("block%1_values").arg(b)), {}};
        const std::optional<PyValue> transposed = findAttribute(block.ds, QStringLiteral("transposed"));
        // Accepts just transposed blocks of plain float elements. `value_type` or `shape` marks a
        // block whose stored numbers stand for something else, such as dates or an empty
        // placeholder.
        if (!transposed || !transposed->toBool() || hasAttribute(block.ds, QStringLiteral("value_type")) ||
            hasAttribute(block.ds, QStringLiteral("shape")) || nodeClass(block.ds) == QLatin1String("VLARRAY") ||
            elementClass(block.ds) != H5T_FLOAT)
            return false;
        const auto dims = datasetDims(block.ds);
        if (dims.size() != 2 || dims[0] != rows || dims[1] != items.size())
            return false;
        for (size_t j = 0; j < items.size(); ++j) {
            auto it = positions.find(labelKey(items.at(j)));
            // The label is not among the frame's columns, or the blocks hold it more often than
            // the frame does.
            if (it == positions.end() || it->second.empty())
                return false;
            block.at.push_back(it->second.front());
            it->second.erase(it->second.begin());
        }
        seen += items.size();
        blocks.push_back(std::move(block));
    }
    // A position is given out once, so an equal count means that every column has exactly one
    // source.
    if (seen != columns.size())
        return false;
    shape(rows, columns.size());
    for (const Block &block : blocks) {
        // File number and object address identify the dataset, for example "3:4096". Blocks linked
        // to one dataset give the same text, so the caller can recognise values it already has and
        // return true to skip reading them. If the query fails, the block is simply read.
        if (reuse) {
            H5O_info_t info;
            if (H5Oget_info2(block.ds, &info, H5O_INFO_BASIC) >= 0 &&
                reuse(QByteArray::number(qulonglong(info.fileno)) + ':' + QByteArray::number(qulonglong(info.addr)),
                      block.at))
                continue;
        }
        const size_t k = block.at.size();
        readRows(block.ds, DType::Float64, [&](size_t row0, size_t n, const void *buf) {
            const auto *src = static_cast<const double *>(buf);
            // `sink` gets the column's first value and the step `k` to the next one, so nothing is
            // copied to separate the columns. With k = 3, the second column's values are src[1],
            // src[4], src[7].
            for (size_t j = 0; j < k; ++j)
                sink(block.at[j], row0, n, src + j, k);
        });
    }
    return true;
}

namespace {

// A node whose attribute cannot be read counts as "not a frame", so the question itself does not
// fail with one of our errors.
template <class G> bool isFrameGroupOf(const G &group)
{
    try {
        const std::optional<PyValue> t = findAttribute(group.id(), QStringLiteral("pandas_type"));
        return t && t->isStr() && t->toStr() == QLatin1String("frame");
    } catch (const Error &) {
        return false;
    }
}

// Rebuilds a whole frame in memory. The axes are read first, then each block's columns are moved
// to the positions their labels name, and last the category columns are restored. Anything that
// does not fit throws a FormatError; no partly filled frame is returned.
template <class G> FrameData readFrameGroupOf(const G &g)
{
    if (!isFrameGroupOf(g))
        throw FormatError(QStringLiteral("%1 is not a stored data frame").arg(g.path()));
    const int64_t nblocks = readAttribute(g.id(), QStringLiteral("nblocks")).toInt();
    // Keeps a damaged attribute from driving the loop over the blocks. Unlike readFloatColumns,
    // this accepts 0 blocks, as a frame without columns has none.
    if (nblocks < 0 || nblocks > 100000)
        throw FormatError(QStringLiteral("%1: bad block count").arg(g.path()));
    for (const QString &axis : {QStringLiteral("axis0"), QStringLiteral("axis1")}) {
        const QString var = axis + QStringLiteral("_variety");
        if (const std::optional<PyValue> v = findAttribute(g.id(), var); v && v->toStr() != QLatin1String("regular"))
            throw FormatError(QStringLiteral("%1: multi-level axes are not supported").arg(g.path()));
    }
    FrameData f;
    f.columns = readIndexNode(g, QStringLiteral("axis0"));
    f.index = readIndexNode(g, QStringLiteral("axis1"));
    // Row labels may be numbers of any kind (a float index); column labels name columns.
    if (!f.columns.isInt)
        for (const PyValue &v : f.columns.labels)
            if (!v.isStr())
                throw FormatError(
                    QStringLiteral("%1: column labels other than text or integers are not supported").arg(g.path()));
    if (!f.index.isInt)
        for (const PyValue &v : f.index.labels)
            if (!v.isStr() && v.kind() != PyValue::Kind::Float)
                throw FormatError(
                    QStringLiteral("%1: row labels other than text or numbers are not supported").arg(g.path()));
    f.data.resize(f.columns.size());
    std::vector<bool> filled(f.columns.size(), false);
    // Column positions by label, used up as in readFloatColumns: a label found twice takes its
    // lowest free position first.
    std::unordered_map<QString, std::vector<size_t>> positions;
    for (size_t i = 0; i < f.columns.size(); ++i)
        positions[labelKey(f.columns.at(i))].push_back(i);
    for (int64_t b = 0; b < nblocks; ++b) {
        const Axis items = readIndexNode(g, QStringLiteral("block%1_items").arg(b));
        std::vector<ColumnData> data = readBlock(g, QStringLiteral("block%1_values").arg(b), items, f.rows());
        for (size_t j = 0; j < items.size(); ++j) {
            auto it = positions.find(labelKey(items.at(j)));
            if (it == positions.end() || it->second.empty())
                throw FormatError(QStringLiteral("%1: block column %2 is not among the frame's columns")
                                      .arg(g.path(), items.at(j).repr()));
            const size_t pos = it->second.front();
            it->second.erase(it->second.begin());
            f.data[pos] = std::move(data[j]);
            filled[pos] = true;
        }
    }
    // A column that no block has filled would be left without values while the index has rows, so
    // it is refused.
    for (size_t i = 0; i < filled.size(); ++i)
        if (!filled[i])
            throw FormatError(QStringLiteral("%1: no values for column %2").arg(g.path(), f.columns.at(i).repr()));
    if (const std::optional<PyValue> catsAttr = findAttribute(g.id(), kCategoryAttr)) {
        const PyValue &cats = *catsAttr;
        // Runs after the blocks, since the cells to convert come from them. An entry converts the
        // first column with its label that still holds objects. A converted column has another
        // type, so it cannot be taken a second time.
        for (const auto &kv : cats.dictItems()) {
            for (size_t i = 0; i < f.cols(); ++i) {
                if (f.columns.at(i) != kv.first || f.data[i].dtype != DType::Object)
                    continue;
                ColumnData c;
                c.dtype = DType::Category;
                c.categories = kv.second.items();
                // Finds the code of a cell by its value. With the categories "low" and "high", a
                // cell "high" gets 1. A value that is not listed, such as the NaN written for a
                // missing cell, gets -1. If two categories have the same key, the first one's
                // index is used.
                std::unordered_map<QString, int64_t> code;
                for (size_t k = 0; k < c.categories.size(); ++k)
                    code.emplace(labelKey(c.categories[k]), int64_t(k));
                c.i64.reserve(f.rows());
                for (const PyValue &v : f.data[i].obj) {
                    auto it = code.find(labelKey(v));
                    c.i64.push_back(it == code.end() ? -1 : it->second);
                }
                // Replaces the object column at the end, because the loop above still reads its
                // cells.
                f.data[i] = std::move(c);
                break;
            }
        }
    }
    return f;
}

}  // namespace

bool isFrameGroup(const Group &group)
{
    return isFrameGroupOf(group);
}

bool isFrameGroup(const direct::Group &group)
{
    return isFrameGroupOf(group);
}

FrameData readFrameGroup(const Group &g)
{
    return readFrameGroupOf(g);
}

FrameData readFrameGroup(const direct::Group &g)
{
    return readFrameGroupOf(g);
}

FrameData getFrame(const Group &root, const QString &key)
{
    Group g = openKey(root, key);
    return readFrameGroup(g);
}

// Writes a one-dimensional node with an index and a dataset `values`. Types and lengths are
// checked before freshPandasGroup removes the old node, so a refused series leaves it in place.
// Dates, truth values and categories are not written, although getSeries can read the first two.
void putSeries(const Group &root, const QString &key, const SeriesData &series, const StoreOptions &opts)
{
    const ColumnData &v = series.values;
    if (v.dtype != DType::Float64 && v.dtype != DType::Int64 && v.dtype != DType::Object)
        throw ValueError(
            QStringLiteral("a stored series holds float64, int64 or object values, not %1").arg(dtypeName(v.dtype)));
    if (series.index.size() != v.size())
        throw ValueError(
            QStringLiteral("a series of %1 values cannot have %2 row labels").arg(v.size()).arg(series.index.size()));
    Group g = freshPandasGroup(root, key, QStringLiteral("series"));
    const hid_t gid = g.id();
    writeIndexNode(g, QStringLiteral("index"), series.index, series.index.size() == 0, opts);
    const size_t n = v.size();
    Handle ds;
    if (v.dtype == DType::Object) {
        // Object values are pickled as an array of one dimension, and an empty series takes this
        // path too, with the shape (0). The last argument is a size estimate of 10 per value.
        ds = writeObjectVLArray(g, QStringLiteral("values"),
                                {pickleObjectArray(
                                    {int64_t(n)}, [&](size_t i) { return v.obj[i]; }, n * 10)});
    } else if (n == 0) {
        // An empty number series uses the same kind of placeholder as an empty axis: one dummy
        // zero, with the real type and length in attributes.
        const double zero = 0;
        ArraySpec spec{DType::Float64, 8, {1}, &zero};
        ds = writeArray(g, QStringLiteral("values"), spec);
        writeAttribute(ds, QStringLiteral("value_type"), dtypeName(v.dtype));
        writeAttribute(ds, QStringLiteral("shape"), PyValue::tuple({int64_t(0)}));
    } else {
        // Both number types take 8 bytes, so only the element type and the address differ. The
        // cast to a void pointer gives the two branches of the condition a common type.
        ArraySpec spec{v.dtype,
                       8,
                       {hsize_t(n)},
                       v.dtype == DType::Float64 ? static_cast<const void *>(v.f64.data()) : v.i64.data()};
        ds = writeCArray(g, QStringLiteral("values"), spec, opts.complevel);
    }
    writeBool(ds, QStringLiteral("transposed"), false);
    writeAttribute(gid, QStringLiteral("name"), PyValue());
}

SeriesData getSeries(const Group &root, const QString &key)
{
    Group g = openKey(root, key);
    const bool isSeries = hasAttribute(g.id(), QStringLiteral("pandas_type")) &&
                          readAttribute(g.id(), QStringLiteral("pandas_type")).toStr() == QLatin1String("series");
    if (!isSeries)
        throw FormatError(QStringLiteral("%1 is not a stored series").arg(g.path()));
    SeriesData s;
    s.index = readIndexNode(g, QStringLiteral("index"));
    Handle ds = g.openDataset(QStringLiteral("values"));
    const size_t n = s.index.size();
    // The placeholder gives a column without values; the length check at the end then also
    // requires an index without labels.
    if (hasAttribute(ds, QStringLiteral("shape"))) {
        s.values = emptyColumn(dtypeFromValueType(readAttribute(ds, QStringLiteral("value_type")).toStr()));
    } else if (nodeClass(ds) == QLatin1String("VLARRAY") || elementClass(ds) == H5T_VLEN) {
        const auto rows = readVLArrayRows(ds);
        if (rows.empty())
            throw FormatError(QStringLiteral("the series %1 holds no values").arg(g.path()));
        PyValue v = unpickle(rows[0]);
        PyArray a = v.takeArray();
        if (a.shape.size() != 1)
            throw FormatError(QStringLiteral("the series %1 is not one-dimensional").arg(g.path()));
        s.values.dtype = DType::Object;
        // Whatever type the pickled array had, the series ends up with object values: objects are
        // moved out, other elements are converted.
        for (int64_t i = 0; i < a.size(); ++i)
            s.values.obj.push_back(a.kind() == 'O' ? std::move(a.objects[size_t(i)]) : a.element(i));
    } else {
        if (datasetDims(ds).size() != 1)
            throw FormatError(QStringLiteral("the series %1 is not one-dimensional").arg(g.path()));
        const H5T_class_t ec = elementClass(ds);
        const std::optional<PyValue> valueType = findAttribute(ds, QStringLiteral("value_type"));
        // Besides choosing the date branch, this keeps dates with a time zone out of the integer
        // branch below, so they end in the error and are not read as plain numbers.
        const bool times = valueType && valueType->isStr() && valueType->toStr() == QLatin1String("datetime64");
        if (times && ec == H5T_INTEGER && !findAttribute(ds, QStringLiteral("tz"))) {
            // pandas keeps datetime64[ns] values as their int64 nanoseconds
            s.values.dtype = DType::DateTime64;
            s.values.i64 = cellsOf(readInt64(ds));
        } else if (ec == H5T_FLOAT) {
            s.values.dtype = DType::Float64;
            s.values.f64 = cellsOf(readFloat64(ds));
        } else if (ec == H5T_INTEGER && !elementIsUnsigned(ds) && !times) {
            // Unsigned integers of any width are refused for a series, while readBlock accepts
            // them as far as the values fit.
            s.values.dtype = DType::Int64;
            s.values.i64 = cellsOf(readInt64(ds));
        } else if ((ec == H5T_BITFIELD || ec == H5T_ENUM) && elementSize(ds) == 1) {
            s.values.dtype = DType::Bool;
            s.values.b = cellsOf(readBool(ds));
        } else {
            throw FormatError(QStringLiteral("the series %1 has an unsupported element type").arg(g.path()));
        }
    }
    // Checked once for all the branches above, so that a caller can index values and row labels
    // together.
    if (s.values.size() != n)
        throw FormatError(QStringLiteral("the series %1 holds %2 values for %3 row labels")
                              .arg(g.path())
                              .arg(s.values.size())
                              .arg(n));
    return s;
}

}  // namespace tvn::h5
