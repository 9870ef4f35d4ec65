// The pickle writers: protocol 0 text (attributes, data frames as pandas pickles them) and
// protocol 4 binary (numpy object arrays).
#include "h5/pickle.h"

#include <cstring>
#include <functional>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "h5/frame.h"
#include "h5/pickle_machine.h"
#include "h5/pytables.h"

namespace tvn::h5 {

namespace {

using pickle::kMaxDepth;

// ---- writers ----

void textPut(QByteArray &out, int &memo)
{
    // The memo number comes from one counter shared by the whole pickle, so no two values get the
    // same one. The text writer emits no opcode that fetches a memo entry: a value that occurs
    // twice is written twice.
    out += 'p';
    out += QByteArray::number(memo++);
    out += '\n';
}

QByteArray rawUnicodeEscapeEncode(const QString &s)
{
    QByteArray out;
    const QList<uint> cps = s.toUcs4();
    for (uint c : cps) {
        if (c == '\\' || c == '\n' || c == '\r' || c == 0 || c == 0x1a) {
            out += "\\u00";
            out += QByteArray::number(c, 16).rightJustified(2, '0');
        } else if (c < 0x100) {
            // Characters up to 0xFF go out as one Latin-1 byte, not as UTF-8: U+00E9 is the byte
            // E9, just as Machine::rawUnicodeEscape reads it back.
            out += char(c);
        } else if (c < 0x10000) {
            out += "\\u" + QByteArray::number(c, 16).rightJustified(4, '0');
        } else {
            // toUcs4 has already joined surrogate pairs, so U+1F600 is one code point here and
            // becomes \U0001f600.
            out += "\\U" + QByteArray::number(c, 16).rightJustified(8, '0');
        }
    }
    return out;
}

// Declared early because the array, index and frame writers use it for their nested values, while
// it calls the frame writer in turn.
void writeText(QByteArray &out, const PyValue &v, int &memo, int depth);

// A numpy array in protocol 0, as numpy reduces it: _reconstruct(ndarray, (0,), b'b') and the
// state (1, shape, dtype, fortran, data), the data raw bytes or, for objects, the list of cells.
void writeArrayText(QByteArray &out, const QString &dtype, const std::vector<int64_t> &shape, const PyValue &data,
                    int &memo, int depth)
{
    // Opcode c names a global, ( sets a mark, t makes a tuple of what lies above the mark and R
    // calls a function with it. The order of these pieces is the stack order the reader needs, so
    // no piece can move by itself.
    out += "cnumpy.core.multiarray\n_reconstruct\n(cnumpy\nndarray\n(I0\nt";
    writeText(out, QByteArray("b"), memo, depth + 1);
    out += "tR(I1\n(";
    for (int64_t d : shape)
        out += 'I' + QByteArray::number(qlonglong(d)) + '\n';
    // The dtype text must begin with its byte order character: <f8 is split into f8 for the dtype
    // call here and < for the dtype's state below.
    out += "tcnumpy\ndtype\n(";
    writeText(out, dtype.mid(1), memo, depth + 1);
    out += "I00\nI01\ntR(I3\n";
    writeText(out, dtype.left(1), memo, depth + 1);
    out += "NNNI-1\nI-1\n";
    out += dtype == QLatin1String("|O8") ? "I63\n" : "I0\n";  // numpy's flags of an object dtype
    // tb closes and applies the dtype's state; I00 then says that the array is not in Fortran
    // order, as the fifth item's neighbour in the outer state tuple.
    out += "tbI00\n";
    writeText(out, data, memo, depth + 1);
    out += "tb";
}

// One column's cells as raw little-endian bytes (numeric kinds) or a list of cells (objects).
PyValue columnPayload(const ColumnData &c, QString &dtype)
{
    // dtype is an output and is set before the payload is returned. The numeric cases copy the
    // column's memory, so the result does not depend on the column living on.
    switch (c.dtype) {
    case DType::Float64:
        dtype = QStringLiteral("<f8");
        return QByteArray(reinterpret_cast<const char *>(c.f64.data()), qsizetype(c.f64.size() * 8));
    case DType::Int64:
        dtype = QStringLiteral("<i8");
        return QByteArray(reinterpret_cast<const char *>(c.i64.data()), qsizetype(c.i64.size() * 8));
    case DType::Bool:
        dtype = QStringLiteral("|b1");
        return QByteArray(reinterpret_cast<const char *>(c.b.data()), qsizetype(c.b.size()));
    case DType::Object:
        dtype = QStringLiteral("|O8");
        return PyValue::list(c.obj);
    default:
        throw TypeError(
            QStringLiteral("a data frame column of dtype %1 is not stored in a pickle").arg(dtypeName(c.dtype)));
    }
}

// _new_Index of the index class pandas itself would make for these labels.
void writeIndexText(QByteArray &out, const Axis &axis, int &memo, int depth)
{
    out += "cpandas.core.indexes.base\n_new_Index\n(";
    const size_t n = axis.size();
    if (axis.isInt) {
        // Labels 0, 1, 2 become RangeIndex(0, 3, 1), while 1, 2, 3 need an Int64Index. An axis of
        // integers with no labels passes the loop untouched and becomes an empty range.
        bool range = true;
        for (size_t i = 0; i < n && range; ++i)
            range = axis.ints[i] == int64_t(i);
        if (range) {
            out += "cpandas.core.indexes.range\nRangeIndex\n(d";
            writeText(out, QStringLiteral("name"), memo, depth + 1);
            out += "Ns";
            writeText(out, QStringLiteral("start"), memo, depth + 1);
            out += "I0\ns";
            writeText(out, QStringLiteral("stop"), memo, depth + 1);
            out += 'I' + QByteArray::number(qulonglong(n)) + "\ns";
            writeText(out, QStringLiteral("step"), memo, depth + 1);
            // s stores the step in the dict, t closes the arguments (class, dict) and R calls
            // _new_Index.
            out += "I1\nstR";
            return;
        }
        out += "cpandas.core.indexes.numeric\nInt64Index\n(d";
        writeText(out, QStringLiteral("data"), memo, depth + 1);
        writeArrayText(out, QStringLiteral("<i8"), {int64_t(n)},
                       QByteArray(reinterpret_cast<const char *>(axis.ints.data()), qsizetype(n * 8)), memo, depth);
    } else {
        // all_of is true for an empty list, so without n > 0 an empty label axis would turn into a
        // Float64Index instead of a plain Index.
        const bool floats =
            n > 0 && std::all_of(axis.labels.begin(), axis.labels.end(), [](const PyValue &v) { return v.isFloat(); });
        if (floats) {
            std::vector<double> values;
            for (const PyValue &v : axis.labels)
                values.push_back(v.toFloat());
            out += "cpandas.core.indexes.numeric\nFloat64Index\n(d";
            writeText(out, QStringLiteral("data"), memo, depth + 1);
            writeArrayText(out, QStringLiteral("<f8"), {int64_t(n)},
                           QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(n * 8)), memo, depth);
        } else {
            out += "cpandas.core.indexes.base\nIndex\n(d";
            writeText(out, QStringLiteral("data"), memo, depth + 1);
            writeArrayText(out, QStringLiteral("|O8"), {int64_t(n)}, PyValue::list(axis.labels), memo, depth);
        }
    }
    // The three branches leave the key data and its array on the stack above the open dict. This s
    // stores the pair for whichever class was chosen.
    out += 's';
    writeText(out, QStringLiteral("name"), memo, depth + 1);
    out += "NstR";
}

// A data frame as pandas pickles it in protocol 0: copyreg._reconstructor(DataFrame, object,
// None) with the state {'_mgr': BlockManager(blocks, [columns, index]), ...}; one block per run of
// neighbouring columns of one dtype, as pandas accepts any split into blocks.
void writeFrameText(QByteArray &out, const FrameData &f, int &memo, int depth)
{
    // The shape is checked before a byte is written, since the blocks below take each column to
    // hold exactly f.rows() cells.
    if (f.columns.size() != f.data.size())
        throw ValueError(QStringLiteral("a frame needs one label per column"));
    for (const ColumnData &c : f.data)
        if (c.size() != f.rows())
            throw ValueError(QStringLiteral("a frame column of %1 values for %2 rows").arg(c.size()).arg(f.rows()));
    out += "ccopy_reg\n_reconstructor\n(cpandas.core.frame\nDataFrame\nc__builtin__\nobject\nNtR(d";
    writeText(out, QStringLiteral("_mgr"), memo, depth + 1);
    // The two marks open the argument tuple of BlockManager and, inside it, the tuple of blocks. A
    // frame with no columns leaves the inner tuple empty.
    out += "cpandas.core.internals.managers\nBlockManager\n((";
    const size_t rows = f.rows();
    for (size_t c0 = 0; c0 < f.cols();) {
        // Finds the end of a run of equal dtypes. Columns of float, float, int and float give the
        // blocks [0, 2), [2, 3) and [3, 4).
        size_t c1 = c0 + 1;
        while (c1 < f.cols() && f.data[c1].dtype == f.data[c0].dtype)
            ++c1;
        QString dtype;
        PyValue payload;
        if (f.data[c0].dtype == DType::Object) {
            // A block has the shape (columns, rows) in C order, so the cells of one column lie
            // together and the columns follow one another.
            PyList cells;
            cells.reserve((c1 - c0) * rows);
            for (size_t c = c0; c < c1; ++c)
                cells.insert(cells.end(), f.data[c].obj.begin(), f.data[c].obj.end());
            // Called for the dtype name it sets; the returned list is dropped, as the block needs
            // the cells of the whole run.
            columnPayload(f.data[c0], dtype);
            payload = PyValue::list(std::move(cells));
        } else {
            QByteArray bytes;
            for (size_t c = c0; c < c1; ++c)
                bytes += columnPayload(f.data[c], dtype).toBytes();
            payload = bytes;
        }
        out += "cpandas._libs.internals\n_unpickle_block\n(";
        writeArrayText(out, dtype, {int64_t(c1 - c0), int64_t(rows)}, payload, memo, depth);
        // The slice c0:c1 tells pandas which columns of the frame the block holds, and the 2 after
        // it is the block's number of dimensions.
        out += "c__builtin__\nslice\n(I" + QByteArray::number(qulonglong(c0)) + "\nI" +
               QByteArray::number(qulonglong(c1)) + "\nI1\ntRI2\ntR";
        c0 = c1;
    }
    // t closes the tuple of blocks and (l opens the list of axes. The columns go first and the row
    // index second, matching the block's (columns, rows) shape.
    out += "t(l";
    writeIndexText(out, f.columns, memo, depth);
    out += 'a';
    writeIndexText(out, f.index, memo, depth);
    // a appends the row index, t and R build the BlockManager, and s stores it under _mgr.
    out += "atRs";
    writeText(out, QStringLiteral("_typ"), memo, depth + 1);
    writeText(out, QStringLiteral("dataframe"), memo, depth + 1);
    out += 's';
    writeText(out, QStringLiteral("_metadata"), memo, depth + 1);
    out += "(ls";
    writeText(out, QStringLiteral("attrs"), memo, depth + 1);
    out += "(ds";
    writeText(out, QStringLiteral("_flags"), memo, depth + 1);
    out += "(d";
    writeText(out, QStringLiteral("allows_duplicate_labels"), memo, depth + 1);
    // The first s fills the flags dict, the second stores that dict under _flags, and b applies
    // the finished state to the data frame.
    out += "I01\nssb";
}

void writeText(QByteArray &out, const PyValue &v, int &memo, int depth)
{
    // Bounds the recursion by the same kMaxDepth as the binary writer, so a deeply nested value
    // ends in an error and not in a stack overflow.
    if (depth > kMaxDepth)
        throw ValueError(QStringLiteral("value nested too deeply to store"));
    switch (v.kind()) {
    case PyValue::Kind::None:
        out += 'N';
        break;
    case PyValue::Kind::Bool:
        out += v.toBool() ? "I01\n" : "I00\n";
        break;
    case PyValue::Kind::Int: {
        const int64_t i = v.toInt();
        // As in Python's own pickler, integers outside 32 bits use the long opcode: 2147483647
        // becomes I2147483647, and 2147483648 becomes L2147483648L.
        if (i >= -0x80000000LL && i <= 0x7fffffffLL)
            out += 'I' + QByteArray::number(qlonglong(i)) + '\n';
        else
            out += 'L' + QByteArray::number(qlonglong(i)) + "L\n";
        break;
    }
    case PyValue::Kind::Float:
        out += 'F' + pyFloatRepr(v.toFloat()).toLatin1() + '\n';
        break;
    case PyValue::Kind::Str:
        out += 'V' + rawUnicodeEscapeEncode(v.toStr()) + '\n';
        textPut(out, memo);
        break;
    case PyValue::Kind::Bytes: {
        // Protocol 0 has no opcode for bytes, so they are written as a call of _codecs.encode on a
        // text with one Latin-1 character per byte. The byte FF travels as U+00FF and comes back
        // as FF.
        out += "c_codecs\nencode\n";
        textPut(out, memo);
        out += '(';
        writeText(out, QString::fromLatin1(v.toBytes()), memo, depth + 1);
        writeText(out, QStringLiteral("latin1"), memo, depth + 1);
        out += 't';
        textPut(out, memo);
        out += 'R';
        textPut(out, memo);
        break;
    }
    case PyValue::Kind::List:
        // The list is created empty and put in the memo first; its items are then appended one by
        // one. Dicts below work the same way, with s for a key and its value.
        out += "(l";
        textPut(out, memo);
        for (const PyValue &c : v.items()) {
            writeText(out, c, memo, depth + 1);
            out += 'a';
        }
        break;
    case PyValue::Kind::Tuple:
        // A tuple cannot change once built, so its items go on the stack first and the memo entry
        // follows the t.
        out += '(';
        for (const PyValue &c : v.items())
            writeText(out, c, memo, depth + 1);
        out += 't';
        textPut(out, memo);
        break;
    case PyValue::Kind::Dict:
        out += "(d";
        textPut(out, memo);
        for (const auto &kv : v.dictItems()) {
            writeText(out, kv.first, memo, depth + 1);
            writeText(out, kv.second, memo, depth + 1);
            out += 's';
        }
        break;
    case PyValue::Kind::Array:
        throw TypeError(QStringLiteral("numpy arrays are not stored as text pickles"));
    case PyValue::Kind::Frame:
        writeFrameText(out, v.frame(), memo, depth);
        break;
    }
}

void binUint(QByteArray &out, uint64_t v, int n)
{
    // Writes the n low bytes, lowest first; higher bytes of v are dropped, so the caller chooses
    // an n that holds the value.
    for (int i = 0; i < n; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

void binStr(QByteArray &out, const QString &s)
{
    const qsizetype n = s.size();
    // UTF-8 needs at least one byte per UTF-16 unit, so a text of 256 units or more cannot use the
    // one-byte length and skips the scan.
    if (n < 256) {
        // Most cells are short ASCII texts: copy them without an intermediate UTF-8 buffer.
        const ushort *p = s.utf16();
        bool ascii = true;
        for (qsizetype i = 0; i < n && ascii; ++i)
            ascii = p[i] < 0x80;
        if (ascii) {
            const qsizetype pos = out.size();
            out.resize(pos + 2 + n);
            char *d = out.data() + pos;
            d[0] = char(0x8c);
            d[1] = char(n);
            for (qsizetype i = 0; i < n; ++i)
                d[2 + i] = char(p[i]);
            return;
        }
    }
    const QByteArray u = s.toUtf8();
    // Measured again in bytes, since 200 letters of two bytes each are 400 bytes and need the X
    // form with its four-byte length.
    if (u.size() < 256) {
        out += char(0x8c);
        out += char(u.size());
    } else {
        out += 'X';
        binUint(out, uint64_t(u.size()), 4);
    }
    out += u;
}

void binInt(QByteArray &out, int64_t i)
{
    // Picks the shortest form the reader knows: 255 is K ff, 256 is M 00 01, and -1 is J ff ff ff
    // ff. The last form, 0x8a, carries a length byte and here eight bytes of two's complement,
    // which hold any int64_t.
    if (i >= 0 && i < 256) {
        out += 'K';
        out += char(i);
    } else if (i >= 0 && i < 65536) {
        out += 'M';
        binUint(out, uint64_t(i), 2);
    } else if (i >= INT32_MIN && i <= INT32_MAX) {
        out += 'J';
        binUint(out, uint64_t(uint32_t(int32_t(i))), 4);
    } else {
        out += char(0x8a);
        out += char(8);
        binUint(out, uint64_t(i), 8);
    }
}

void writeBinary(QByteArray &out, const PyValue &v, int depth);

void binTuple(QByteArray &out, const PyList &items, int depth)
{
    if (items.empty()) {
        out += ')';
        return;
    }
    if (items.size() > 3)
        out += '(';
    for (const PyValue &c : items)
        writeBinary(out, c, depth + 1);
    // Sizes 1 to 3 have their own opcodes 0x85 to 0x87, hence 0x84 plus the size. Longer tuples
    // use the mark set above, and an empty one is a single byte.
    out += items.size() > 3 ? 't' : char(0x84 + items.size());
}

// The numpy reconstruct sequence of an array; `cells` gives the objects of an object array in
// C order, `data` the raw bytes of any other array.
void binArrayHead(QByteArray &out, const QString &dtype, const std::vector<int64_t> &shapeDims, bool fortran, int depth)
{
    binStr(out, QStringLiteral("numpy.core.multiarray"));
    binStr(out, QStringLiteral("_reconstruct"));
    out += char(0x93);
    binStr(out, QStringLiteral("numpy"));
    binStr(out, QStringLiteral("ndarray"));
    out += char(0x93);
    out += "K\x00";
    out += char(0x85);
    out += "C\x01"
           "b";
    out += char(0x87);
    out += 'R';
    out += '(';
    binInt(out, 1);
    PyList shape;
    for (int64_t d : shapeDims)
        shape.push_back(d);
    binTuple(out, shape, depth);
    binStr(out, QStringLiteral("numpy"));
    binStr(out, QStringLiteral("dtype"));
    out += char(0x93);
    QString name = dtype;
    // A dtype with no order prefix is given the neutral |. For <f8 the order becomes < and the
    // name f8.
    QString order = QStringLiteral("|");
    if (name.startsWith(QLatin1Char('<')) || name.startsWith(QLatin1Char('>')) || name.startsWith(QLatin1Char('|'))) {
        order = name.left(1);
        name = name.mid(1);
    }
    binStr(out, name);
    out += char(0x89);
    out += char(0x88);
    out += char(0x87);
    out += 'R';
    out += '(';
    binInt(out, 3);
    binStr(out, order);
    out += "NNN";
    binInt(out, -1);
    binInt(out, -1);
    binInt(out, name.startsWith(QLatin1Char('O')) ? 63 : 0);
    out += 't';
    out += 'b';
    // The state tuple of the array is left open on purpose: the caller adds the data as its last
    // item, then t closes the tuple and b applies it.
    out += fortran ? char(0x88) : char(0x89);
}

void binObjectCells(QByteArray &out, size_t count, const std::function<PyValue(size_t)> &cell, int depth)
{
    out += ']';
    // the pickle of a long text column is what its array write stores: its growth is told as such
    qsizetype told = out.size();
    // Cells go out in groups of 1000 between a mark and e, which appends them together, so the
    // reader's stack stays short. With no cells the list simply stays empty.
    for (size_t i = 0; i < count; i += 1000) {
        out += '(';
        for (size_t j = i; j < std::min(count, i + 1000); ++j)
            writeBinary(out, cell(j), depth + 1);
        out += 'e';
        // True for the last group of every kCellsPerTell cells; if that were 5000, it would be
        // groups 4, 9, 14 and so on. The report is the growth of out since the last one, and cells
        // after the last full stretch are not told here.
        if ((i / 1000) % (kCellsPerTell / 1000) == kCellsPerTell / 1000 - 1) {
            tellArrayProgress(Transfer::Write, qint64(out.size() - told));
            told = out.size();
        }
    }
    // Closes the state tuple that binArrayHead left open and applies it to the array.
    out += 't';
    out += 'b';
}

void binArray(QByteArray &out, const PyArray &a, int depth)
{
    binArrayHead(out, a.dtype, a.shape, a.fortranOrder, depth);
    if (a.kind() == 'O') {
        binObjectCells(
            out, a.objects.size(), [&](size_t i) { return a.objects[i]; }, depth);
        return;
    }
    // Raw data goes out as bytes with an eight-byte length, so blocks above 4 GiB can be described
    // too.
    out += char(0x8e);
    binUint(out, uint64_t(a.data.size()), 8);
    out += a.data;
    out += 't';
    out += 'b';
}

void writeBinary(QByteArray &out, const PyValue &v, int depth)
{
    if (depth > kMaxDepth)
        throw ValueError(QStringLiteral("value nested too deeply to store"));
    switch (v.kind()) {
    case PyValue::Kind::None:
        out += 'N';
        break;
    case PyValue::Kind::Bool:
        out += v.toBool() ? char(0x88) : char(0x89);
        break;
    case PyValue::Kind::Int:
        binInt(out, v.toInt());
        break;
    case PyValue::Kind::Float: {
        out += 'G';
        uint64_t bits;
        const double d = v.toFloat();
        std::memcpy(&bits, &d, 8);
        // G stores the double with its highest byte first, the reverse of binUint.
        for (int i = 7; i >= 0; --i)
            out += char((bits >> (8 * i)) & 0xff);
        break;
    }
    case PyValue::Kind::Str:
        binStr(out, v.toStr());
        break;
    case PyValue::Kind::Bytes: {
        const QByteArray b = v.toBytes();
        out += 'B';
        binUint(out, uint64_t(b.size()), 4);
        out += b;
        break;
    }
    case PyValue::Kind::List:
        out += ']';
        // An empty list is finished by ] alone; a mark and e are written only when there are
        // items. Dicts follow the same rule with u.
        if (!v.items().empty()) {
            out += '(';
            for (const PyValue &c : v.items())
                writeBinary(out, c, depth + 1);
            out += 'e';
        }
        break;
    case PyValue::Kind::Tuple:
        binTuple(out, v.items(), depth);
        break;
    case PyValue::Kind::Dict:
        out += '}';
        if (!v.dictItems().empty()) {
            out += '(';
            for (const auto &kv : v.dictItems()) {
                writeBinary(out, kv.first, depth + 1);
                writeBinary(out, kv.second, depth + 1);
            }
            out += 'u';
        }
        break;
    case PyValue::Kind::Array:
        binArray(out, v.ndarray(), depth);
        break;
    case PyValue::Kind::Frame:
        throw TypeError(QStringLiteral("data frames are stored as text pickles"));
    }
}

}  // namespace

QByteArray pickleText(const PyValue &value)
{
    QByteArray out;
    // One memo counter runs through the whole value, starting at 0. Protocol 0 has no version
    // header, so the text starts directly with the value, and the dot ends it.
    int memo = 0;
    writeText(out, value, memo, 0);
    out += '.';
    return out;
}

QByteArray pickleObjectArray(const std::vector<int64_t> &shape, const std::function<PyValue(size_t)> &cell,
                             size_t sizeHint)
{
    // An empty shape gives 1, the single cell of a zero-dimensional array. cell is then asked for
    // the indexes 0 to count - 1 in C order.
    size_t count = 1;
    for (int64_t d : shape)
        count *= size_t(d);
    QByteArray out;
    // A guess to avoid regrowing the buffer: 16 bytes per cell and 256 for the head, on top of the
    // caller's hint. The result does not depend on it.
    out.reserve(qsizetype(sizeHint + 16 * count + 256));
    out += char(0x80);
    out += char(4);
    binArrayHead(out, QStringLiteral("|O8"), shape, false, 0);
    binObjectCells(out, count, cell, 0);
    out += '.';
    return out;
}

QByteArray pickleBinary(const PyValue &value)
{
    QByteArray out;
    // The bytes 80 04 announce protocol 4.
    out += char(0x80);
    out += char(4);
    writeBinary(out, value, 0);
    out += '.';
    return out;
}

}  // namespace tvn::h5
