#include "io/npyfile.h"

#include <bit>
#include <cmath>
#include <limits>

#include <QFile>
#include <QSaveFile>

#include "base/errors.h"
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

class HeaderParser {
public:
    // Python 2 wrote long integers with an L suffix ("(3L,)"); numpy still reads them from
    // version 1 and 2 headers.
    HeaderParser(const QString &text, const QString &what, bool longSuffix)
        : s(text), m_what(what), m_longSuffix(longSuffix)
    {
    }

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
            if (i == start || i - start > 18)
                fail(QStringLiteral("shape entries must be non-negative integers"));
            out.push_back(s.mid(start, i - start).toLongLong());
            if (m_longSuffix && peek() == 'L')
                ++i;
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

struct Descr {
    DType type;  // the element type of the array we return
    bool bigEndian;
    int storedSize;  // bytes per element in the file; differs from the type's for half floats
};

// descr such as "<f8", "|b1", ">i4"
Descr parseDescr(const QString &d, const QString &what)
{
    auto fail = [&](const QString &why) -> Descr { throw FormatError(QStringLiteral("%1: %2").arg(what, why)); };
    if (d.size() < 2)
        return fail(QStringLiteral("invalid dtype '%1'").arg(d));
    QChar order = d[0];
    QString rest = d.mid(1);
    if (order != '<' && order != '>' && order != '|' && order != '=') {
        order = '=';
        rest = d;
    }
    if (rest.isEmpty())
        return fail(QStringLiteral("invalid dtype '%1'").arg(d));
    const QChar kind = rest[0];
    bool ok = false;
    const int size = rest.mid(1).toInt(&ok);
    if (kind == 'O')
        return fail(QStringLiteral("object arrays cannot be read without unpickling, which is not allowed"));
    if (!ok)
        return fail(QStringLiteral("unsupported dtype '%1'").arg(d));
    const bool be = order == '>';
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
    else if (kind == 'f' && size == 2)
        return {DType::Float32, be, 2};  // no half type of our own: widened, which is exact
    else if (kind == 'f' && size == 4)
        t = DType::Float32;
    else if (kind == 'f' && size == 8)
        t = DType::Float64;
    else
        return fail(QStringLiteral("unsupported dtype '%1'").arg(d));
    return {t, be, dtypeSize(t)};
}

float halfToFloat(std::uint16_t h)
{
    const std::uint32_t sign = std::uint32_t(h & 0x8000u) << 16;
    const std::uint32_t exp = (h >> 10) & 0x1fu, mant = h & 0x3ffu;
    std::uint32_t bits;
    if (exp == 0)  // zero and subnormals: mant * 2^-24, exact in float
        bits = std::bit_cast<std::uint32_t>(std::ldexp(float(mant), -24));
    else if (exp == 31)  // infinities and NaNs keep their payload
        bits = 0x7f800000u | (mant << 13);
    else
        bits = ((exp + 112) << 23) | (mant << 13);
    return std::bit_cast<float>(sign | bits);
}

}  // namespace

NdArray parseNpy(const Buffer &buf, std::int64_t size, const QString &what)
{
    ByteReader r(reinterpret_cast<const std::uint8_t *>(buf.get()), size, what);
    static const char magic[] = "\x93NUMPY";
    if (size < 8 || std::memcmp(buf.get(), magic, 6) != 0)
        throw FormatError(QStringLiteral("%1: not an NPY file (bad magic)").arg(what));
    r.seek(6);
    const int major = r.read<std::uint8_t>();
    r.read<std::uint8_t>();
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
    const auto [dtype, bigEndian, item] = parseDescr(h.descr, what);
    const bool half = item != dtypeSize(dtype);
    std::int64_t count = 1;
    for (auto d : h.shape) {
        if (d != 0 && count > std::numeric_limits<std::int64_t>::max() / item / d)
            throw FormatError(QStringLiteral("%1: the shape is too large").arg(what));
        count *= d;
    }
    const std::int64_t dataStart = r.pos();
    if (count * item > r.remaining())
        throw FormatError(QStringLiteral("%1: the file holds %2 bytes of data, the header announces %3")
                              .arg(what)
                              .arg(r.remaining())
                              .arg(count * item));

    const bool aligned = (reinterpret_cast<std::uintptr_t>(buf.get() + dataStart) % item) == 0;
    const bool swap = bigEndian && item > 1;
    const bool fortran = h.fortran && h.shape.size() > 1;
    if (!swap && !fortran && aligned && !half)
        return NdArray(dtype, h.shape, buf, dataStart);

    // The converted copy sits beside the file's bytes (a half-float array doubles in size).
    requireMemory(std::size_t(count) * std::size_t(dtypeSize(dtype)), QStringLiteral("%1: the array").arg(what));
    NdArray out = NdArray::allocate(dtype, h.shape);
    const std::byte *src = buf.get() + dataStart;
    std::byte *dst = out.mutableBytes();
    const int outItem = dtypeSize(dtype);
    // Map each C-order position to its position in the stored (Fortran) order.
    const int nd = int(h.shape.size());
    std::vector<std::int64_t> fstride(nd, 1), idx(nd, 0);
    for (int k = 1; k < nd; ++k)
        fstride[k] = fstride[k - 1] * h.shape[k - 1];
    for (std::int64_t c = 0; c < count; ++c) {
        std::int64_t s = c;
        if (fortran) {
            s = 0;
            for (int k = 0; k < nd; ++k)
                s += idx[k] * fstride[k];
            for (int k = nd - 1; k >= 0; --k) {
                if (++idx[k] < h.shape[k])
                    break;
                idx[k] = 0;
            }
        }
        std::byte tmp[8];
        std::memcpy(tmp, src + s * item, item);
        if (swap)
            std::reverse(tmp, tmp + item);
        if (half) {
            std::uint16_t u;
            std::memcpy(&u, tmp, 2);
            const float f = halfToFloat(u);
            std::memcpy(tmp, &f, 4);
        }
        std::memcpy(dst + c * outItem, tmp, outItem);
    }
    return out;
}

NdArray readNpy(const QString &path)
{
    QFile f;
    openForReading(f, path);
    const std::int64_t size = f.size();
    Buffer buf = readFileRange(f, 0, size);
    return parseNpy(buf, size, path);
}

std::vector<std::pair<QString, NdArray>> readNpz(const QString &path)
{
    QFile probe;
    openForReading(probe, path);
    probe.close();
    io::zipfile::Rules rules;
    rules.names = io::zipfile::Names::Paths;
    rules.wording.notArchive = QStringLiteral("%1: not a readable NPZ archive: %3");
    rules.wording.unstated = QStringLiteral("%1 [%2]: the archive does not state the member size");
    rules.wording.tooLarge = QStringLiteral("%1 [%2]: implausible uncompressed size %3");
    rules.wording.cannotOpen = QStringLiteral("%1 [%2]: cannot open the member: %3");
    rules.wording.damaged = QStringLiteral("%1 [%2]: the member is truncated or corrupt: %3");
    const io::zipfile::Reader z(path, rules);

    std::vector<std::pair<QString, NdArray>> out;
    for (std::size_t i = 0; i < z.entries().size(); ++i) {
        const io::zipfile::Entry &e = z.entries()[i];
        if (!e.name.endsWith(QLatin1String(".npy")))
            continue;
        const QString name = e.name.chopped(4);
        const Buffer buf = z.readBuffer(i, name);
        out.emplace_back(name,
                         parseNpy(buf, std::int64_t(e.size), path + QStringLiteral(" [") + name + QLatin1Char(']')));
    }
    return out;
}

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
    header.append(QByteArray((64 - total % 64) % 64, ' '));
    header.append('\n');
    QByteArray out("\x93NUMPY\x01\x00", 8);
    const auto hl = std::uint16_t(header.size());
    out.append(char(hl & 0xff)).append(char(hl >> 8));
    out.append(header);
    out.append(static_cast<const char *>(data), qsizetype(bytes));
    return out;
}

void writeNpy(const QString &path, const double *values, const std::vector<std::int64_t> &shape)
{
    std::int64_t count = 1;
    for (auto d : shape)
        count *= d;
    const QByteArray image = npyImage("<f8", shape, values, std::size_t(count) * sizeof(double));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size() || !f.commit())
        throw IOError(QStringLiteral("Cannot write '%1': %2").arg(path, f.errorString()));
}

}  // namespace tvn::io
