/*
 * Implements the variant-backed Python value that the HDF5 layer passes around, along with
 * decoding of raw array elements into such values. Factories wrap lists, tuples, dicts, arrays and
 * frames in shared pointers to const payloads. kind() maps the variant's index to a Python type,
 * and the equality and printing code branch on it. The typed accessors test the variant directly
 * and throw TypeError with the value's repr on a mismatch, so printing must work for every kind.
 * Array bytes stay undecoded until element() is asked for one, using the kind, width and byte
 * order parsed from the dtype string.
 */
#include "h5/pyvalue.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "h5/frame.h"

namespace tvn::h5 {

namespace {

// Copies through a byte buffer because `p` may point at any offset in the array bytes, where a
// direct cast could be misaligned. Bytes that are not big-endian are taken as they are, which
// presumes a little-endian host. The big-endian int32 bytes 00 00 01 00 are reversed to 00 01 00
// 00 and read as 256.
template <typename T> T readScalar(const char *p, bool bigEndian)
{
    T v;
    char tmp[sizeof(T)];
    std::memcpy(tmp, p, sizeof(T));
    if (bigEndian)
        for (size_t i = 0; i < sizeof(T) / 2; ++i)
            std::swap(tmp[i], tmp[sizeof(T) - 1 - i]);
    std::memcpy(&v, tmp, sizeof(T));
    return v;
}

QString reprStr(const QString &s)
{
    // Double quotes are chosen only when the text has a single quote and no double quote: it's
    // prints as "it's". With both present, single quotes enclose the text and the inner single
    // quotes are escaped.
    const QChar quote =
        (s.contains(QLatin1Char('\'')) && !s.contains(QLatin1Char('"'))) ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(quote);
    for (QChar c : s) {
        if (c == quote || c == QLatin1Char('\\'))
            out += QLatin1Char('\\'), out += c;
        else if (c == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    out += quote;
    return out;
}

QString reprBytes(const QByteArray &b)
{
    QString out = QStringLiteral("b'");
    for (char ch : b) {
        // Through unsigned char, so that a byte such as 0xff prints as \xff; where plain char is
        // signed it would be negative and sign-extend in the formatting.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '\'' || c == '\\')
            out += QLatin1Char('\\'), out += QLatin1Char(char(c));
        else if (c == '\n')
            out += QStringLiteral("\\n");
        else if (c >= 0x20 && c < 0x7f)
            out += QLatin1Char(char(c));
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return out + QLatin1Char('\'');
}

}  // namespace

int64_t PyArray::size() const
{
    // Starting from 1 gives a zero-dimensional array (empty shape) its one element; any dimension
    // of 0 makes the size 0.
    int64_t n = 1;
    for (int64_t d : shape)
        n *= d;
    return n;
}

char PyArray::kind() const
{
    // The first letter of the dtype, past a byte order mark: "<f8" gives 'f', "|b1" gives 'b'.
    // Without a letter the result is '?', which element() has no case for.
    for (QChar c : dtype)
        if (c.isLetter())
            return char(c.toLatin1());
    return '?';
}

// Bytes per element, from the digits of the dtype. For 'U' they count four-byte code points, so
// "<U5" takes 20 bytes; a 'b' without digits takes one byte. A numeric or text dtype without
// digits yields 0, which element() refuses.
int PyArray::itemSize() const
{
    QString digits;
    for (QChar c : dtype)
        if (c.isDigit())
            digits += c;
    const int n = digits.isEmpty() ? 0 : digits.toInt();
    switch (kind()) {
    case 'O':
        return 8;
    case 'U':
        return 4 * n;
    case 'b':
        return n ? n : 1;
    default:
        return n;
    }
}

bool PyArray::bigEndian() const
{
    return dtype.startsWith(QLatin1Char('>'));
}

PyValue PyArray::element(int64_t i) const
{
    // Object elements are already decoded values kept in `objects`, so the width and byte range
    // checks below don't apply; an index past the end throws from at() instead.
    if (kind() == 'O')
        return objects.at(size_t(i));
    const int sz = itemSize();
    if (sz <= 0 || (i + 1) * sz > data.size())
        throw IndexError(QStringLiteral("array element out of range"));
    const char *p = data.constData() + i * sz;
    const bool be = bigEndian();
    switch (kind()) {
    case 'f':
        if (sz == 8)
            return readScalar<double>(p, be);
        if (sz == 4)
            return double(readScalar<float>(p, be));
        // A width with no branch, such as 2 for a float, leaves the switch and ends in the
        // TypeError at the bottom. The integer cases do the same.
        break;
    case 'i':
        if (sz == 8)
            return readScalar<int64_t>(p, be);
        if (sz == 4)
            return int64_t(readScalar<int32_t>(p, be));
        if (sz == 2)
            return int64_t(readScalar<int16_t>(p, be));
        // One byte has no order to swap, but plain char may be signed or unsigned by platform, so
        // the sign is fixed by the cast.
        if (sz == 1)
            return int64_t(static_cast<signed char>(*p));
        break;
    case 'u':
        if (sz == 8)
            return int64_t(readScalar<uint64_t>(p, be));
        if (sz == 4)
            return int64_t(readScalar<uint32_t>(p, be));
        if (sz == 2)
            return int64_t(readScalar<uint16_t>(p, be));
        if (sz == 1)
            return int64_t(static_cast<unsigned char>(*p));
        break;
    case 'b':
        return *p != 0;
    case 'U': {
        QString s;
        for (int k = 0; k < sz / 4; ++k) {
            const char32_t c = readScalar<uint32_t>(p + 4 * k, be);
            // Shorter texts are padded with zeros to the fixed width: "ab" in "<U5" stops at the
            // third of its five code points.
            if (c == 0)
                break;
            s += QString::fromUcs4(&c, 1);
        }
        return s;
    }
    case 'S':
        // Ends at the first NUL or at the full width, since a text that fills its field has no
        // terminator.
        return QByteArray(p, int(qstrnlen(p, uint(sz))));
    default:
        break;
    }
    throw TypeError(QStringLiteral("unsupported array element type %1").arg(dtype));
}

PyValue PyValue::list(PyList items)
{
    PyValue v;
    // List and tuple share one variant alternative, and this flag alone tells them apart.
    v.m_v = std::make_shared<const Seq>(Seq{false, std::move(items)});
    return v;
}

PyValue PyValue::tuple(PyList items)
{
    PyValue v;
    v.m_v = std::make_shared<const Seq>(Seq{true, std::move(items)});
    return v;
}

PyValue PyValue::dict(PyDictItems items)
{
    PyValue v;
    v.m_v = std::make_shared<const PyDictItems>(std::move(items));
    return v;
}

PyValue PyValue::array(PyArray a)
{
    PyValue v;
    v.m_v = std::make_shared<const PyArray>(std::move(a));
    return v;
}

PyValue PyValue::frame(FrameData f)
{
    PyValue v;
    v.m_v = std::make_shared<const FrameData>(std::move(f));
    return v;
}

PyValue::Kind PyValue::kind() const
{
    // These indices follow the order of the variant's alternatives, as do the numbered gets (6 to
    // 9) in the accessors. Reordering or inserting an alternative means changing all of them
    // together.
    switch (m_v.index()) {
    case 0:
        return Kind::None;
    case 1:
        return Kind::Bool;
    case 2:
        return Kind::Int;
    case 3:
        return Kind::Float;
    case 4:
        return Kind::Str;
    case 5:
        return Kind::Bytes;
    case 6:
        return std::get<6>(m_v)->tuple ? Kind::Tuple : Kind::List;
    case 7:
        return Kind::Dict;
    case 8:
        return Kind::Array;
    default:
        return Kind::Frame;
    }
}

bool PyValue::toBool() const
{
    if (auto b = std::get_if<bool>(&m_v))
        return *b;
    if (auto i = std::get_if<int64_t>(&m_v))
        return *i != 0;
    throw TypeError(QStringLiteral("expected a bool, got %1").arg(repr()));
}

// A float is refused rather than truncated, while a bool counts as 0 or 1, as in Python.
int64_t PyValue::toInt() const
{
    if (auto i = std::get_if<int64_t>(&m_v))
        return *i;
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? 1 : 0;
    throw TypeError(QStringLiteral("expected an int, got %1").arg(repr()));
}

double PyValue::toFloat() const
{
    if (auto d = std::get_if<double>(&m_v))
        return *d;
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (auto i = std::get_if<int64_t>(&m_v))
        return double(*i);
    if (auto b = std::get_if<bool>(&m_v))
        return *b ? 1.0 : 0.0;
    throw TypeError(QStringLiteral("expected a float, got %1").arg(repr()));
}

QString PyValue::toStr() const
{
    if (auto s = std::get_if<QString>(&m_v))
        return *s;
    throw TypeError(QStringLiteral("expected a str, got %1").arg(repr()));
}

QByteArray PyValue::toBytes() const
{
    if (auto b = std::get_if<QByteArray>(&m_v))
        return *b;
    throw TypeError(QStringLiteral("expected bytes, got %1").arg(repr()));
}

// The reference points into the shared payload, so it must not outlive the last value holding it.
// The dict, array and frame accessors work the same way.
const PyList &PyValue::items() const
{
    if (auto s = std::get_if<6>(&m_v))
        return (*s)->items;
    throw TypeError(QStringLiteral("expected a list or tuple, got %1").arg(repr()));
}

const PyDictItems &PyValue::dictItems() const
{
    if (auto d = std::get_if<7>(&m_v))
        return **d;
    throw TypeError(QStringLiteral("expected a dict, got %1").arg(repr()));
}

const PyArray &PyValue::ndarray() const
{
    if (auto a = std::get_if<8>(&m_v))
        return **a;
    throw TypeError(QStringLiteral("expected an array, got %1").arg(repr()));
}

const FrameData &PyValue::frame() const
{
    if (auto f = std::get_if<9>(&m_v))
        return **f;
    throw TypeError(QStringLiteral("expected a data frame, got %1").arg(repr()));
}

PyArray PyValue::takeArray()
{
    auto *a = std::get_if<8>(&m_v);
    if (!a)
        throw TypeError(QStringLiteral("expected an array, got %1").arg(repr()));
    // As sole owner the array's buffers are moved out and this value becomes None. If another
    // value shares the payload, a copy is returned and this one keeps its array.
    if (a->use_count() == 1) {
        PyArray out = std::move(const_cast<PyArray &>(**a));
        m_v = std::monostate();
        return out;
    }
    return **a;
}

// Null means either that this is not a dict or that the key is absent. Only str keys can match,
// the first match wins, and the pointer refers into the dict's own storage.
const PyValue *PyValue::get(const QString &key) const
{
    if (kind() != Kind::Dict)
        return nullptr;
    for (const auto &kv : dictItems())
        if (kv.first.isStr() && kv.first.toStr() == key)
            return &kv.second;
    return nullptr;
}

bool PyValue::operator==(const PyValue &o) const
{
    const Kind a = kind(), b = o.kind();
    const auto numeric = [](Kind k) { return k == Kind::Bool || k == Kind::Int || k == Kind::Float; };
    // Numbers compare across kinds as in Python, so True, 1 and 1.0 are equal. This must come
    // before the kind test, which would call them different.
    if (numeric(a) && numeric(b)) {
        if (a == Kind::Float || b == Kind::Float)
            return toFloat() == o.toFloat();
        return toInt() == o.toInt();
    }
    if (a != b)
        return false;
    switch (a) {
    case Kind::None:
        return true;
    case Kind::Str:
        return toStr() == o.toStr();
    case Kind::Bytes:
        return toBytes() == o.toBytes();
    case Kind::List:
    case Kind::Tuple:
        return items() == o.items();
    case Kind::Dict: {
        const auto &x = dictItems(), &y = o.dictItems();
        if (x.size() != y.size())
            return false;
        // Order doesn't matter: {1: 'a', 2: 'b'} equals {2: 'b', 1: 'a'}. Each key is searched for
        // linearly, so the cost grows with the square of the size.
        for (const auto &kv : x) {
            bool found = false;
            for (const auto &kw : y)
                if (kw.first == kv.first) {
                    found = kw.second == kv.second;
                    break;
                }
            if (!found)
                return false;
        }
        return true;
    }
    case Kind::Array: {
        const PyArray &x = ndarray(), &y = o.ndarray();
        // Compares stored form, not numeric value: the same numbers as "<i4" and "<i8" differ, as
        // do 0.0 and -0.0, while NaNs with identical bits are equal.
        return x.dtype == y.dtype && x.shape == y.shape && x.fortranOrder == y.fortranOrder && x.objects == y.objects &&
               x.data == y.data;
    }
    case Kind::Frame: {
        const FrameData &x = frame(), &y = o.frame();
        if (!(x.columns == y.columns) || !(x.index == y.index) || x.data.size() != y.data.size())
            return false;
        for (size_t c = 0; c < x.data.size(); ++c) {
            // Equal column lengths are established before the cell loop, which indexes both
            // columns with the same row.
            if (x.data[c].dtype != y.data[c].dtype || x.data[c].size() != y.data[c].size())
                return false;
            // As DataFrame.equals: missing values in the same places are equal.
            for (size_t r = 0; r < x.data[c].size(); ++r) {
                const PyValue u = x.data[c].cell(r), w = y.data[c].cell(r);
                const bool bothNaN = u.isFloat() && w.isFloat() && std::isnan(u.toFloat()) && std::isnan(w.toFloat());
                if (!bothNaN && u != w)
                    return false;
            }
        }
        return true;
    }
    default:
        return false;
    }
}

QString PyValue::repr() const
{
    switch (kind()) {
    case Kind::None:
        return QStringLiteral("None");
    case Kind::Bool:
        return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Int:
        return QString::number(std::get<int64_t>(m_v));
    case Kind::Float:
        return pyFloatRepr(std::get<double>(m_v));
    case Kind::Str:
        return reprStr(std::get<QString>(m_v));
    case Kind::Bytes:
        return reprBytes(std::get<QByteArray>(m_v));
    case Kind::List:
    case Kind::Tuple: {
        const bool t = kind() == Kind::Tuple;
        QStringList parts;
        for (const PyValue &v : items())
            parts << v.repr();
        QString inner = parts.join(QStringLiteral(", "));
        // A one-element tuple needs its trailing comma, (1,), to differ from a parenthesised
        // value.
        if (t && parts.size() == 1)
            inner += QLatin1Char(',');
        return t ? QLatin1Char('(') + inner + QLatin1Char(')') : QLatin1Char('[') + inner + QLatin1Char(']');
    }
    case Kind::Dict: {
        QStringList parts;
        for (const auto &kv : dictItems())
            parts << kv.first.repr() + QStringLiteral(": ") + kv.second.repr();
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case Kind::Array: {
        const PyArray &a = ndarray();
        QStringList dims;
        for (int64_t d : a.shape)
            dims << QString::number(d);
        // Only shape and dtype are printed, which keeps a large array's contents out of error
        // messages. Both texts go into a single arg() call, so a % sign in the dtype is not taken
        // for a placeholder.
        return QStringLiteral("array(shape=(%1), dtype='%2')").arg(dims.join(QStringLiteral(", ")), a.dtype);
    }
    case Kind::Frame:
        return QStringLiteral("DataFrame(%1 rows x %2 columns)").arg(frame().rows()).arg(frame().cols());
    }
    return {};
}

}  // namespace tvn::h5
