/*
 * Decodes NPY images, alone or as members of an NPZ archive, and builds NPY images of its own.
 * parseNpyArray is the centre: it reads the prefix, has HeaderParser and parseDescr interpret the
 * header, and then either lays a view over the file's bytes or converts element by element into C
 * order. The readers for plain numbers take the same path and then pass through numbersOnly, which
 * refuses texts, complex values and dates. Malformed input ends in an exception whose text begins
 * with the caller's `what`.
 */
#include "io/npyfile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/memorylimit.h"
#include "io/binaryfile.h"
#include "io/zipfile.h"

namespace tvn::io {

namespace {

// The header dict: {'descr': '<f8', 'fortran_order': False, 'shape': (3, 4), }
struct NpyHeader {
    QString descr;
    bool fortran = false;
    std::vector<std::int64_t> shape;
};

// A small recursive-descent parser for the few Python literals a header may contain. The methods
// share the cursor i, which only moves forward, and leave it just past what they consumed.
class HeaderParser {
public:
    // Python 2 wrote long integers with an L suffix ("(3L,)"); numpy still reads them from
    // version 1 and 2 headers.
    HeaderParser(const QString &text, const QString &what, bool longSuffix)
        : s(text), m_what(what), m_longSuffix(longSuffix)
    {
    }

    // Keys may come in any order, and a repeated key overwrites the earlier value. After a comma
    // the loop returns to the test for '}', which is how the trailing comma in "(3, 4), }" is
    // accepted.
    NpyHeader parse()
    {
        NpyHeader h;
        bool haveDescr = false, haveOrder = false, haveShape = false;
        expect('{');
        while (true) {
            ws();
            if (peek() == '}') {
                ++i;
                break;
            }
            const QString key = string();
            ws();
            expect(':');
            ws();
            if (key == QLatin1String("descr")) {
                // A structured dtype is written as a list of fields. Catching its bracket here
                // gives a clearer message than string() would.
                if (peek() == '[')
                    fail(QStringLiteral("structured arrays are not supported"));
                h.descr = string();
                haveDescr = true;
            } else if (key == QLatin1String("fortran_order")) {
                h.fortran = boolean();
                haveOrder = true;
            } else if (key == QLatin1String("shape")) {
                h.shape = tuple();
                haveShape = true;
            } else {
                fail(QStringLiteral("unexpected header key '%1'").arg(key));
            }
            ws();
            if (peek() == ',') {
                ++i;
                continue;
            }
            ws();
            expect('}');
            break;
        }
        // Skips the spaces and the newline that pad the header, so that only real leftover text is
        // refused.
        ws();
        if (i != s.size())
            fail(QStringLiteral("unexpected text after the header dictionary"));
        if (!haveDescr || !haveOrder || !haveShape)
            fail(QStringLiteral("the header lacks descr, fortran_order or shape"));
        return h;
    }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        throw FormatError(QStringLiteral("%1: invalid NPY header: %2").arg(m_what, why));
    }
    // Past the end this yields a null character, which matches no punctuation, so a truncated
    // header runs into the callers' error paths without bounds checks of their own.
    QChar peek() const { return i < s.size() ? s[i] : QChar(); }
    void ws()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r'))
            ++i;
    }
    void expect(char c)
    {
        ws();
        if (peek() != QLatin1Char(c))
            fail(QStringLiteral("expected '%1' at position %2").arg(QLatin1Char(c)).arg(i));
        ++i;
    }
    QString string()
    {
        const QChar q = peek();
        if (q != '\'' && q != '"')
            fail(QStringLiteral("expected a quoted text at position %1").arg(i));
        const qsizetype start = ++i;
        while (i < s.size() && s[i] != q) {
            if (s[i] == '\\')
                fail(QStringLiteral("escapes are not allowed in the header"));
            ++i;
        }
        if (i >= s.size())
            fail(QStringLiteral("unterminated text"));
        // The length uses the old i, and the increment then steps over the closing quote. With
        // '<f8' quoted from position 10, start is 11, i stops at 14, the length is 3 and the
        // cursor ends at 15.
        return s.mid(start, i++ - start);
    }
    bool boolean()
    {
        if (s.mid(i, 4) == QLatin1String("True")) {
            i += 4;
            return true;
        }
        if (s.mid(i, 5) == QLatin1String("False")) {
            i += 5;
            return false;
        }
        fail(QStringLiteral("fortran_order must be True or False"));
    }
    std::vector<std::int64_t> tuple()
    {
        // "()" returns an empty shape, which parseNpyArray treats as a single element. "(5,)" and
        // "(5)" both give one dimension.
        std::vector<std::int64_t> out;
        expect('(');
        while (true) {
            ws();
            if (peek() == ')') {
                ++i;
                return out;
            }
            const qsizetype start = i;
            while (i < s.size() && s[i].isDigit())
                ++i;
            // Eighteen digits stay below 2^63, so toLongLong cannot overflow. A minus sign is no
            // digit and leaves i at start, which refuses negative entries.
            if (i == start || i - start > 18)
                fail(QStringLiteral("shape entries must be non-negative integers"));
            out.push_back(s.mid(start, i - start).toLongLong());
            if (m_longSuffix && peek() == 'L')
                ++i;
            // Tested after the push, so 32 dimensions pass and the 33rd fails.
            if (out.size() > 32)
                fail(QStringLiteral("too many dimensions"));
            ws();
            if (peek() == ',') {
                ++i;
                continue;
            }
            expect(')');
            return out;
        }
    }

    const QString &s;
    QString m_what;
    bool m_longSuffix;
    qsizetype i = 0;
};

// How the stored bytes become a value. Number is the only kind that can be viewed in place; the
// others need decoding.
enum class Element { Number, Half, Text, Bytes, Complex, Date };

// What parseDescr learned from the descr string: how to read an element, and for numbers and dates
// which type the resulting NdArray has.
struct Descr {
    Element element = Element::Number;
    DType type = DType::Float64;  // of the NdArray of numbers and dates
    bool bigEndian = false;
    std::int64_t storedSize = 8;  // bytes per element in the file
    // Dates: nanoseconds per stored unit, or 0 for the calendar units (years, months).
    std::int64_t nsPerUnit = 0;
    // 'Y' or 'M' for dates in calendar units, otherwise null.
    QChar calendarUnit;
};

// The unit of a datetime64 descr ("D" of "<M8[D]"); numpy writes no multiples.
bool dateUnit(const QString &unit, Descr &d)
{
    static const std::pair<const char *, std::int64_t> units[] = {
        {"W", 7 * 86400'000'000'000LL}, {"D", 86400'000'000'000LL}, {"h", 3600'000'000'000LL}, {"m", 60'000'000'000LL},
        {"s", 1'000'000'000LL},         {"ms", 1'000'000LL},        {"us", 1'000LL},           {"ns", 1LL},
    };
    // Case matters: "M" means months here, while "m" in the table means minutes. Years and months
    // vary in length, so they get no factor and are converted through the calendar in
    // dateNanoseconds.
    if (unit == QLatin1String("Y") || unit == QLatin1String("M")) {
        d.calendarUnit = unit[0];
        return true;
    }
    for (const auto &[name, ns] : units)
        if (unit == QLatin1String(name)) {
            d.nsPerUnit = ns;
            return true;
        }
    return false;
}

// descr such as "<f8", "|b1", ">i4", "<U2", "|S5", "<c16", "<M8[D]"
Descr parseDescr(const QString &d, const QString &what)
{
    // Declared to return a Descr, though it always throws, so that the error branches can be
    // written as return statements.
    auto fail = [&](const QString &why) -> Descr { throw FormatError(QStringLiteral("%1: %2").arg(what, why)); };
    if (d.size() < 2)
        return fail(QStringLiteral("invalid dtype '%1'").arg(d));
    QChar order = d[0];
    QString rest = d.mid(1);
    // Without a byte-order mark the whole string is the type: "f8" becomes order '=' and rest
    // "f8". Only '>' leads to swapping later.
    if (order != '<' && order != '>' && order != '|' && order != '=') {
        order = '=';
        rest = d;
    }
    if (rest.isEmpty())
        return fail(QStringLiteral("invalid dtype '%1'").arg(d));
    const QChar kind = rest[0];
    Descr out;
    out.bigEndian = order == '>';
    if (kind == 'O')
        return fail(QStringLiteral("object arrays cannot be read without unpickling, which is not allowed"));
    if (kind == 'm')
        return fail(QStringLiteral("the array holds time differences (timedelta64), which a sheet column cannot hold"));
    if (kind == 'M') {
        // The brackets must hold letters only, so a bare "<M8" and a multiple such as "<M8[25s]"
        // are both refused.
        static const QRegularExpression re(QStringLiteral("^M8\\[([A-Za-z]+)\\]$"));
        const auto m = re.match(rest);
        if (!m.hasMatch() || !dateUnit(m.captured(1), out))
            return fail(QStringLiteral("unsupported dtype '%1'").arg(d));
        // storedSize keeps its default of 8, the width of an M8 element.
        out.element = Element::Date;
        out.type = DType::DateTime64;
        return out;
    }
    bool ok = false;
    const std::int64_t size = rest.mid(1).toLongLong(&ok);
    if (!ok || size < 1)
        return fail(QStringLiteral("unsupported dtype '%1'").arg(d));
    // The size of a 'U' counts code points of four bytes, that of an 'S' counts bytes, so "<U2"
    // stores 8 bytes and "|S5" stores 5. The limit below applies to the count, which also keeps 4
    // * size far from overflow.
    if (kind == 'U' || kind == 'S') {
        // A text element beyond 64 MiB is no table cell.
        if (size > (std::int64_t(1) << 24))
            return fail(QStringLiteral("unsupported dtype '%1': texts of %2 characters").arg(d).arg(size));
        out.element = kind == 'U' ? Element::Text : Element::Bytes;
        out.storedSize = kind == 'U' ? 4 * size : size;
        return out;
    }
    // "c8" is a pair of floats and "c16" a pair of doubles. Other complex sizes fall through to
    // the unsupported dtype at the end of the chain.
    if (kind == 'c' && (size == 8 || size == 16)) {
        out.element = Element::Complex;
        out.storedSize = size;
        return out;
    }
    DType t;
    if (kind == 'b' && size == 1)
        t = DType::Bool;
    else if (kind == 'i' && size == 1)
        t = DType::Int8;
    else if (kind == 'i' && size == 2)
        t = DType::Int16;
    else if (kind == 'i' && size == 4)
        t = DType::Int32;
    else if (kind == 'i' && size == 8)
        t = DType::Int64;
    else if (kind == 'u' && size == 1)
        t = DType::UInt8;
    else if (kind == 'u' && size == 2)
        t = DType::UInt16;
    else if (kind == 'u' && size == 4)
        t = DType::UInt32;
    else if (kind == 'u' && size == 8)
        t = DType::UInt64;
    else if (kind == 'f' && size == 2) {
        out.element = Element::Half;  // no half type of our own: widened, which is exact
        out.type = DType::Float32;
        out.storedSize = 2;
        return out;
    } else if (kind == 'f' && size == 4)
        t = DType::Float32;
    else if (kind == 'f' && size == 8)
        t = DType::Float64;
    else
        return fail(QStringLiteral("unsupported dtype '%1'").arg(d));
    out.type = t;
    // Stored and output width are equal for plain numbers, which is what allows viewing them in
    // place or copying them without conversion.
    out.storedSize = dtypeSize(t);
    return out;
}

// Widens a half to a float by moving its fields. The exponent bias goes from 15 to 127, hence +
// 112, and the mantissa from 10 to 23 bits, hence << 13. For 0x3C00 the exponent is 15 and the
// mantissa 0, which gives 127 << 23, or 1.0. The sign is merged last, so negative zero survives.
float halfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
    const std::uint32_t exp = (h >> 10) & 0x1fu, mant = h & 0x3ffu;
    std::uint32_t bits;
    // Subnormals lack the implicit leading 1, so shifting fields would give a wrong value. ldexp
    // normalises them instead: a mantissa of 1 becomes 2^-24.
    if (exp == 0)  // zero and subnormals: mant * 2^-24, exact in float
        bits = std::bit_cast<std::uint32_t>(std::ldexp(float(mant), -24));
    else if (exp == 31)  // infinities and NaNs keep their payload
        bits = 0x7f800000u | (mant << 13);
    else
        bits = ((exp + 112) << 23) | (mant << 13);
    return std::bit_cast<float>(sign | bits);
}

// Reads sizeof(T) bytes at any address. Elements may lie unaligned in the file's buffer, so they
// are copied out rather than dereferenced.
template <typename T> T storedValue(const std::byte *p, bool swap)
{
    T v;
    if (swap) {
        std::byte tmp[sizeof(T)];
        std::reverse_copy(p, p + sizeof(T), tmp);
        std::memcpy(&v, tmp, sizeof(T));
    } else {
        std::memcpy(&v, p, sizeof(T));
    }
    return v;
}

// Days since 1970-01-01 of the first day of `month` months after January 1970.
std::int64_t daysOfMonths(std::int64_t months)
{
    // Rounds the year down for negative months as well, where plain division would round towards
    // zero. For -1 this gives (1 + 11) / 12 = 1, so year 1969 and month 12, and the result is -31
    // days.
    const std::int64_t y = 1970 + (months >= 0 ? months / 12 : -((-months + 11) / 12));
    const int m = int(months - (y - 1970) * 12) + 1;
    return QDate(1970, 1, 1).daysTo(QDate(int(y), m, 1));
}

// A stored datetime64 value in nanoseconds; NaT stays NaT, and what nanoseconds cannot hold
// is refused as pandas refuses it.
std::int64_t dateNanoseconds(std::int64_t v, const Descr &d, const QString &what)
{
    constexpr std::int64_t kNaT = std::numeric_limits<std::int64_t>::min();
    // Must come first: NaT is the smallest int64, whose absolute value below would overflow.
    if (v == kNaT)
        return kNaT;
    // Beyond about 292 years from 1970 in either direction nanoseconds overflow.
    constexpr std::int64_t kYears = 292;
    std::int64_t per = d.nsPerUnit;
    if (d.calendarUnit == 'Y' || d.calendarUnit == 'M') {
        // Checked before the conversion, so that v * 12 and the year handed to QDate stay small. A
        // value of 292 years is 2262-01-01, which nanoseconds can still hold.
        if (std::abs(v) > (d.calendarUnit == 'Y' ? kYears : kYears * 12))
            throw ValueError(QStringLiteral("%1: Out of bounds nanosecond timestamp: %2 %3 from 1970")
                                 .arg(what)
                                 .arg(v)
                                 .arg(d.calendarUnit == 'Y' ? QStringLiteral("years") : QStringLiteral("months")));
        // From here on v counts days, whichever calendar unit it came in.
        v = daysOfMonths(d.calendarUnit == 'Y' ? v * 12 : v);
        per = 86400'000'000'000LL;
    }
    std::int64_t ns;
    // A product equal to the NaT pattern is refused too, as it would read back as a missing date.
    // In days, 106751 still fits and 106752 overflows.
    if (__builtin_mul_overflow(v, per, &ns) || ns == kNaT)
        throw ValueError(QStringLiteral("%1: Out of bounds nanosecond timestamp: %2 units of %3 ns from 1970")
                             .arg(what)
                             .arg(v)
                             .arg(per));
    return ns;
}

QString storedText(const std::byte *p, const Descr &d)
{
    if (d.element == Element::Bytes) {
        qsizetype n = qsizetype(d.storedSize);
        // Only trailing NULs go; one between other bytes stays in the text.
        while (n > 0 && p[n - 1] == std::byte{0})
            --n;  // numpy drops the padding NULs of each element
        const QByteArray b(reinterpret_cast<const char *>(p), n);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        // Converting to QString is what runs the decoder, so hasError() has meaning only after
        // this line. Bytes that are not valid UTF-8 are taken as Latin-1, decided separately for
        // each element.
        QString s = utf8(b);
        return utf8.hasError() ? QString::fromLatin1(b) : s;
    }
    const qsizetype chars = qsizetype(d.storedSize / 4);
    std::vector<char32_t> ucs(static_cast<std::size_t>(chars));
    // Copied out one by one because the code points may be unaligned or big-endian.
    for (qsizetype i = 0; i < chars; ++i)
        ucs[std::size_t(i)] = storedValue<char32_t>(p + 4 * i, d.bigEndian);
    qsizetype n = chars;
    while (n > 0 && ucs[std::size_t(n - 1)] == 0)
        --n;
    return QString::fromUcs4(ucs.data(), n);
}

}  // namespace

// `size` is the number of valid bytes in buf. The numbers returned may be a view that shares buf,
// so writing to buf afterwards could change them.
NpyArray parseNpyArray(const Buffer &buf, std::int64_t size, const QString &what)
{
    ByteReader r(reinterpret_cast<const std::uint8_t *>(buf.get()), size, what);
    static const char magic[] = "\x93NUMPY";
    // Eight bytes cover the magic and the two version bytes, so the comparison and the reads below
    // stay inside the buffer.
    if (size < 8 || std::memcmp(buf.get(), magic, 6) != 0)
        throw FormatError(QStringLiteral("%1: not an NPY file (bad magic)").arg(what));
    r.seek(6);
    const int major = r.read<std::uint8_t>();
    r.read<std::uint8_t>();
    // Version 1 stores the header length in two bytes, versions 2 and 3 in four. The minor version
    // has been read only to step over it.
    std::int64_t hlen;
    if (major == 1)
        hlen = r.read<std::uint16_t>();
    else if (major == 2 || major == 3)
        hlen = r.read<std::uint32_t>();
    else
        throw FormatError(QStringLiteral("%1: unsupported NPY version %2").arg(what).arg(major));
    const QByteArray raw = r.bytes(hlen);
    const QString text = major == 3 ? QString::fromUtf8(raw) : QString::fromLatin1(raw);
    const NpyHeader h = HeaderParser(text, what, major <= 2).parse();
    const Descr descr = parseDescr(h.descr, what);
    const std::int64_t item = descr.storedSize;
    std::int64_t count = 1;
    for (auto d : h.shape) {
        // Dividing first keeps both count and count * item within int64. With 8-byte items and
        // shape (2^31, 2^31), the second step compares 2^31 with 2^29 - 1 and refuses. Zero
        // dimensions skip the division and make the count 0.
        if (d != 0 && count > std::numeric_limits<std::int64_t>::max() / item / d)
            throw FormatError(QStringLiteral("%1: the shape is too large").arg(what));
        count *= d;
    }
    const std::int64_t dataStart = r.pos();
    // Bounds the element reads below. Extra bytes after the data are tolerated.
    if (count * item > r.remaining())
        throw FormatError(QStringLiteral("%1: the file holds %2 bytes of data, the header announces %3")
                              .arg(what)
                              .arg(r.remaining())
                              .arg(count * item));

    NpyArray out;
    out.shape = h.shape;
    const std::byte *src = buf.get() + dataStart;
    const bool swap = descr.bigEndian && item > 1;
    // With fewer than two dimensions Fortran and C order are the same, so the index work can be
    // skipped.
    const bool fortran = h.fortran && h.shape.size() > 1;
    if (descr.element == Element::Number) {
        // NdArray::span() reinterprets the bytes as T, so a misaligned start has to go through the
        // copy below.
        const bool aligned = (reinterpret_cast<std::uintptr_t>(src) % std::uintptr_t(item)) == 0;
        if (!swap && !fortran && aligned) {
            // No copy: the view holds a share of buf and so keeps the file's whole image alive,
            // header included.
            out.numbers = NdArray(descr.type, h.shape, buf, dataStart);
            return out;
        }
    }
    // Each element in C order, from its position in the stored (maybe Fortran) order.
    const int nd = int(h.shape.size());
    // fstride[k] is the distance in stored elements between neighbours along dimension k. For
    // shape (2, 3) it is {1, 2}, and walking in C order picks the stored elements 0, 2, 4, 1, 3,
    // 5.
    std::vector<std::int64_t> fstride(nd, 1), idx(nd, 0);
    for (int k = 1; k < nd; ++k)
        fstride[k] = fstride[k - 1] * h.shape[k - 1];
    const auto forEach = [&](auto &&take) {
        for (std::int64_t c = 0; c < count; ++c) {
            std::int64_t s = c;
            if (fortran) {
                s = 0;
                for (int k = 0; k < nd; ++k)
                    s += idx[k] * fstride[k];
                // Advances idx like an odometer, last dimension fastest, after the position has
                // been computed. After the last element it wraps back to zeros.
                for (int k = nd - 1; k >= 0; --k) {
                    if (++idx[k] < h.shape[k])
                        break;
                    idx[k] = 0;
                }
            }
            take(c, src + s * item);
        }
    };
    // Texts and complex values return from inside the switch; numbers, halves and dates go on to
    // the shared conversion below.
    switch (descr.element) {
    case Element::Text:
    // The memory estimate is per element: a "<U2" counts 32 + 8 * 2 = 48 bytes, and from 256
    // stored bytes upwards it stays at 544.
    case Element::Bytes: {
        // A text holds a little more than its characters.
        requireMemory(std::size_t(count) * std::size_t(32 + std::min<std::int64_t>(item, 256) * 2),
                      QStringLiteral("%1: the texts").arg(what));
        out.kind = NpyArray::Kind::Texts;
        out.texts.reserve(qsizetype(count));
        forEach([&](std::int64_t, const std::byte *p) { out.texts << storedText(p, descr); });
        return out;
    }
    case Element::Complex: {
        requireMemory(std::size_t(count) * sizeof(std::complex<double>), QStringLiteral("%1: the array").arg(what));
        out.kind = NpyArray::Kind::Complex;
        out.complexes.resize(std::size_t(count));
        forEach([&](std::int64_t c, const std::byte *p) {
            // The real and imaginary parts are swapped separately. Reversing the whole element
            // would exchange them.
            out.complexes[std::size_t(c)] =
                item == 8 ? std::complex<double>(storedValue<float>(p, swap), storedValue<float>(p + 4, swap))
                          : std::complex<double>(storedValue<double>(p, swap), storedValue<double>(p + 8, swap));
        });
        return out;
    }
    default:
        break;
    }
    // The converted copy sits beside the file's bytes (a half-float array doubles in size).
    requireMemory(std::size_t(count) * std::size_t(dtypeSize(descr.type)), QStringLiteral("%1: the array").arg(what));
    // The contents start uninitialised; forEach then fills every element.
    out.numbers = NdArray::allocate(descr.type, h.shape);
    std::byte *dst = out.numbers.mutableBytes();
    const int outItem = dtypeSize(descr.type);
    forEach([&](std::int64_t c, const std::byte *p) {
        // Eight bytes suffice: numbers and dates take at most 8, and a half grows from 2 to 4.
        std::byte tmp[8];
        std::memcpy(tmp, p, std::size_t(item));
        // Has to precede the conversions, which expect the value in the machine's byte order.
        if (swap)
            std::reverse(tmp, tmp + item);
        if (descr.element == Element::Half) {
            std::uint16_t u;
            std::memcpy(&u, tmp, 2);
            const float f = halfToFloat(u);
            std::memcpy(tmp, &f, 4);
        } else if (descr.element == Element::Date) {
            std::int64_t v;
            std::memcpy(&v, tmp, 8);
            v = dateNanoseconds(v, descr, what);
            std::memcpy(tmp, &v, 8);
        }
        // Input and output advance by their own widths: a half array is read in steps of 2 and
        // written in steps of 4.
        std::memcpy(dst + c * outItem, tmp, std::size_t(outItem));
    });
    return out;
}

namespace {

// What readers of numbers take: no texts, complex numbers or dates.
NdArray numbersOnly(NpyArray &&a, const QString &what)
{
    // Dates also arrive as Kind::Numbers, holding int64 nanoseconds, so the element type has to be
    // tested as well.
    if (a.kind != NpyArray::Kind::Numbers || a.numbers.dtype() == DType::DateTime64)
        throw FormatError(QStringLiteral("%1: the array holds %2, not numbers")
                              .arg(what, a.kind == NpyArray::Kind::Texts     ? QStringLiteral("texts")
                                         : a.kind == NpyArray::Kind::Complex ? QStringLiteral("complex numbers")
                                                                             : QStringLiteral("dates")));
    return std::move(a.numbers);
}

}  // namespace

NdArray parseNpy(const Buffer &buf, std::int64_t size, const QString &what)
{
    return numbersOnly(parseNpyArray(buf, size, what), what);
}

NpyArray readNpyArray(const QString &path)
{
    QFile f;
    openForReading(f, path);
    const std::int64_t size = f.size();
    // The whole file is read at once, and the array returned may go on using this buffer after the
    // file is closed.
    Buffer buf = readFileRange(f, 0, size);
    return parseNpyArray(buf, size, path);
}

NdArray readNpy(const QString &path)
{
    return numbersOnly(readNpyArray(path), path);
}

std::vector<std::pair<QString, NpyArray>> readNpzArrays(const QString &path)
{
    // Opened and closed once up front, so that a file that cannot be opened is reported by
    // openForReading, as in readNpyArray, and not as a bad archive.
    QFile probe;
    openForReading(probe, path);
    probe.close();
    io::zipfile::Rules rules;
    rules.names = io::zipfile::Names::Paths;
    // The placeholders are the path, the member and the reason. This text leaves out %2 because no
    // member is involved yet.
    rules.wording.notArchive = QStringLiteral("%1: not a readable NPZ archive: %3");
    rules.wording.unstated = QStringLiteral("%1 [%2]: the archive does not state the member size");
    rules.wording.tooLarge = QStringLiteral("%1 [%2]: implausible uncompressed size %3");
    rules.wording.cannotOpen = QStringLiteral("%1 [%2]: cannot open the member: %3");
    rules.wording.damaged = QStringLiteral("%1 [%2]: the member is truncated or corrupt: %3");
    const io::zipfile::Reader z(path, rules);

    std::vector<std::pair<QString, NpyArray>> out;
    for (std::size_t i = 0; i < z.entries().size(); ++i) {
        const io::zipfile::Entry &e = z.entries()[i];
        // Members without the .npy suffix are skipped silently. The rest keep their archive order,
        // and "current.npy" is returned as "current".
        if (!e.name.endsWith(QLatin1String(".npy")))
            continue;
        const QString name = e.name.chopped(4);
        const Buffer buf = z.readBuffer(i, name);
        out.emplace_back(
            name, parseNpyArray(buf, std::int64_t(e.size), path + QStringLiteral(" [") + name + QLatin1Char(']')));
    }
    return out;
}

std::vector<std::pair<QString, NdArray>> readNpz(const QString &path)
{
    std::vector<std::pair<QString, NdArray>> out;
    // All members are decoded before the first is checked, and a single array of texts, complex
    // numbers or dates makes the whole call throw.
    for (auto &[name, a] : readNpzArrays(path))
        out.emplace_back(name, numbersOnly(std::move(a), path + QStringLiteral(" [") + name + QLatin1Char(']')));
    return out;
}

// The caller vouches for `data`: its bytes are appended as they are, in C order and of the type
// `descr` names, and `bytes` is not compared with the shape.
QByteArray npyImage(const char *descr, const std::vector<std::int64_t> &shape, const void *data, std::size_t bytes)
{
    // The shape as Python writes a tuple: "()", "(5,)", "(2, 3)".
    QString shapeText;
    for (std::size_t i = 0; i < shape.size(); ++i)
        shapeText += (i ? QStringLiteral(", ") : QString()) + QString::number(shape[i]);
    if (shape.size() == 1)
        shapeText += QLatin1Char(',');
    QByteArray header = QStringLiteral("{'descr': '%1', 'fortran_order': False, 'shape': (%2), }")
                            .arg(QLatin1String(descr), shapeText)
                            .toLatin1();
    // Magic, version and length take 10 bytes; the header ends in a newline at a multiple of 64.
    const int total = 10 + int(header.size()) + 1;
    // For "<f8" and shape (5,) the dictionary has 57 characters, so total is 68 and 60 spaces
    // bring the prefix to 128 bytes. The outer % 64 adds nothing when total is already a multiple.
    header.append(QByteArray((64 - total % 64) % 64, ' '));
    header.append('\n');
    // The length is given explicitly because the version ends in a NUL byte, where a plain C
    // string would stop.
    QByteArray out("\x93NUMPY\x01\x00", 8);
    // The length covers the padding and the newline, low byte first; in the example above it is
    // 118.
    const auto hl = std::uint16_t(header.size());
    out.append(char(hl & 0xff)).append(char(hl >> 8));
    out.append(header);
    out.append(static_cast<const char *>(data), qsizetype(bytes));
    return out;
}

void writeNpy(const QString &path, const double *values, const std::vector<std::int64_t> &shape)
{
    // `values` must hold this many doubles. An empty shape means one value, and a zero dimension
    // writes only a header.
    std::int64_t count = 1;
    for (auto d : shape)
        count *= d;
    const QByteArray image = npyImage("<f8", shape, values, std::size_t(count) * sizeof(double));
    writeWholeFile(path, image);
}

}  // namespace tvn::io
