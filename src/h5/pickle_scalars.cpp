// The scalar opcodes of the pickle reader: None, truth values, integers, floats, texts and bytes.
#include "h5/pickle_machine.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tvn::h5::pickle {

// Integers wider than 64 bits, given as little-endian two's complement, in decimal: a cell keeps
// its exact value as text.
QString wideIntegerText(const char *p, int64_t n)
{
    // The magnitude is kept in 32-bit words, lowest word first, with the byte count rounded up: n
    // = 9 gives (9 + 3) / 4 = 3 words. Bytes beyond n stay zero, also for a negative number.
    std::vector<uint32_t> mag((size_t(n) + 3) / 4, 0);
    // The sign is the top bit of the last byte, so n must be at least 1. scalarOp comes here with
    // n above 8.
    const bool negative = (static_cast<unsigned char>(p[n - 1]) & 0x80) != 0;
    for (int64_t i = 0; i < n; ++i) {
        unsigned b = static_cast<unsigned char>(p[i]);
        mag[size_t(i / 4)] |= uint32_t(negative ? (~b & 0xffu) : b) << (8 * (i % 4));
    }
    // The carry moves on only while a word wraps to 0. For -1 the inverted bytes are all zero, and
    // adding 1 gives the magnitude 1.
    if (negative)  // magnitude = ~x + 1
        for (uint32_t &w : mag)
            if (++w != 0)
                break;
    QString digits;
    while (!mag.empty()) {
        uint64_t rem = 0;
        // Long division by 10^9 from the highest word down. rem stays below 10^9, so a quotient
        // fits in 32 bits, and the final remainder is the next nine decimal digits from the right.
        for (size_t i = mag.size(); i-- > 0;) {
            const uint64_t cur = (rem << 32) | mag[i];
            mag[i] = uint32_t(cur / 1000000000u);
            rem = cur % 1000000000u;
        }
        while (!mag.empty() && mag.back() == 0)
            mag.pop_back();
        // While higher words remain, a group must keep its leading zeros: 10^9 comes out as
        // 000000000 and then 1, and 2^64 as 709551616, then 446744073, then 18.
        QString part = QString::number(rem);
        if (!mag.empty())
            part = part.rightJustified(9, QLatin1Char('0'));
        digits.prepend(part);
    }
    if (digits.isEmpty())
        digits = QStringLiteral("0");
    return negative ? QLatin1Char('-') + digits : digits;
}

int64_t Machine::parseInt(const QByteArray &text)
{
    // Python 2 wrote long integers with a trailing L, which is dropped here before the digits are
    // read.
    QByteArray t = text.trimmed();
    if (t.endsWith('L'))
        t.chop(1);
    int64_t v = 0;
    auto r = std::from_chars(t.constData(), t.constData() + t.size(), v);
    // The end pointer must reach the end of the text, or 12x would pass as 12. Empty text and a
    // leading plus sign fail in from_chars itself.
    if (r.ec != std::errc() || r.ptr != t.constData() + t.size())
        refuse(QStringLiteral("integer text '%1' is not a 64-bit integer").arg(QString::fromLatin1(t.left(40))));
    return v;
}

QString Machine::rawUnicodeEscape(const QByteArray &b)
{
    QString out;
    out.reserve(b.size());
    for (int i = 0; i < b.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(b[i]);
        // A backslash followed by anything but u or U is ordinary text in this encoding and stays
        // as it is.
        if (c == '\\' && i + 1 < b.size() && (b[i + 1] == 'u' || b[i + 1] == 'U')) {
            const int n = b[i + 1] == 'u' ? 4 : 8;
            if (i + 2 + n > b.size())
                refuse(QStringLiteral("truncated \\u escape"));
            bool ok = false;
            const uint cp = b.mid(i + 2, n).toUInt(&ok, 16);
            if (!ok || cp > 0x10FFFF)
                refuse(QStringLiteral("bad \\u escape"));
            const char32_t c32 = cp;
            out += QString::fromUcs4(&c32, 1);
            // Together with the loop's own step this passes the backslash, the letter and the n
            // digits.
            i += 1 + n;
        } else {
            // Other bytes are Latin-1, so byte 0xE9 becomes U+00E9.
            out += QChar(c);
        }
    }
    return out;
}

// Python 2 string literal (repr) as the 'S' opcode carries it.
QByteArray Machine::unquote(const QByteArray &l)
{
    QByteArray t = l;
    if (t.size() < 2 || (t[0] != '\'' && t[0] != '"') || t[t.size() - 1] != t[0])
        refuse(QStringLiteral("the STRING opcode argument is not quoted"));
    t = t.mid(1, t.size() - 2);
    QByteArray out;
    for (int i = 0; i < t.size(); ++i) {
        char c = t[i];
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= t.size()) {
            out += c;
            continue;
        }
        char e = t[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        case '\'':
            out += '\'';
            break;
        case '"':
            out += '"';
            break;
        case 'x': {
            // i stands on the x, so both i + 1 and i + 2 must lie inside the text.
            if (i + 2 >= t.size())
                refuse(QStringLiteral("truncated \\x escape"));
            bool ok = false;
            out += char(t.mid(i + 1, 2).toInt(&ok, 16));
            if (!ok)
                refuse(QStringLiteral("bad \\x escape"));
            i += 2;
            break;
        }
        default:
            if (e >= '0' && e <= '7') {
                // Takes up to three octal digits, so \101 gives 65, the letter A. The loop runs
                // one past the last digit and --i steps back, because the for loop advances again.
                int v = 0, k = 0;
                while (k < 3 && i < t.size() && t[i] >= '0' && t[i] <= '7')
                    v = v * 8 + (t[i++] - '0'), ++k;
                --i;
                out += char(v);
            } else {
                // Like Python, an unknown escape keeps its backslash.
                out += '\\';
                out += e;
            }
        }
    }
    return out;
}

void Machine::scalarOp(unsigned char op)
{
    switch (op) {
    case 'N':
        pushScalar(PyValue());
        break;
    case 0x88:
        pushScalar(true);
        break;
    case 0x89:
        pushScalar(false);
        break;
    case 'I': {
        const QByteArray l = line();
        // Protocol 0 writes truth values as the integers 01 and 00; the exact two-character text
        // sets them apart from the numbers 1 and 0.
        if (l == "01")
            pushScalar(true);
        else if (l == "00")
            pushScalar(false);
        else
            pushScalar(parseInt(l));
        break;
    }
    case 'L': {
        const QByteArray l = line();
        QByteArray t = l.trimmed();
        if (t.endsWith('L'))
            t.chop(1);
        int64_t v = 0;
        const auto r = std::from_chars(t.constData(), t.constData() + t.size(), v);
        // from_chars reports out_of_range even when other characters follow the digits, so the
        // text is checked by itself before it is kept as a number.
        const bool digits =
            !t.isEmpty() && t.size() <= 10000 &&
            std::all_of(t.begin() + (t.startsWith('-') ? 1 : 0), t.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (r.ec == std::errc::result_out_of_range && digits)
            pushScalar(QString::fromLatin1(t));  // wider than 64 bits: kept as text
        else
            pushScalar(parseInt(l));
        break;
    }
    case 'J':
        // The four bytes are signed: ff ff ff ff becomes -1 by way of int32_t. K and M below are
        // unsigned.
        pushScalar(int64_t(int32_t(uint32_t(readUint(4)))));
        break;
    case 'K':
        pushScalar(int64_t(readUint(1)));
        break;
    case 'M':
        pushScalar(int64_t(readUint(2)));
        break;
    case 0x8a:    // LONG1
    case 0x8b: {  // LONG4
        const int64_t n = op == 0x8a ? int64_t(readUint(1)) : int64_t(int32_t(uint32_t(readUint(4))));
        if (n < 0 || n > 4096)
            refuse(QStringLiteral("an integer wider than 32768 bits"));
        if (n > 8) {
            pushScalar(wideIntegerText(take(n), n));
            break;
        }
        if (n == 0) {
            pushScalar(int64_t(0));
            break;
        }
        uint64_t v = readUint(int(n));
        // Spreads the sign bit of a short number: the single byte ff becomes -1, while the bytes
        // ff 00 stay 255. With n = 8 there is nothing to fill, and a shift by 64 would be
        // undefined.
        if (n < 8 && (v >> (8 * n - 1)) & 1)
            v |= ~uint64_t(0) << (8 * n);  // sign-extend
        pushScalar(int64_t(v));
        break;
    }
    case 'F': {
        const QByteArray l = line().trimmed();
        double v = 0;
        auto r = std::from_chars(l.constData(), l.constData() + l.size(), v);
        if (r.ec != std::errc() || r.ptr != l.constData() + l.size())
            refuse(QStringLiteral("bad float text"));
        pushScalar(v);
        break;
    }
    case 'G': {
        uint64_t bits = 0;
        const unsigned char *p = reinterpret_cast<const unsigned char *>(take(8));
        // Unlike the integers, this double is stored with its highest byte first.
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | p[i];
        double v;
        std::memcpy(&v, &bits, 8);
        pushScalar(v);
        break;
    }
    case 'S':
        pushScalar(QString::fromLatin1(unquote(line())));
        break;
    case 'T': {
        const int64_t n = int32_t(uint32_t(readUint(4)));
        pushScalar(QString::fromLatin1(take(n), int(n)));
        break;
    }
    case 'U': {
        const int64_t n = int64_t(readUint(1));
        pushScalar(QString::fromLatin1(take(n), int(n)));
        break;
    }
    case 'V':
        pushScalar(rawUnicodeEscape(line()));
        break;
    case 'X':
    case 0x8c:
    case 0x8d: {
        const int64_t n = op == 'X' ? int64_t(readUint(4)) : op == 0x8c ? int64_t(readUint(1)) : int64_t(readUint(8));
        // An 8-byte length above the int64_t range turns negative, hence the first test. Both
        // tests must come before take and the narrowing to int.
        if (n < 0 || n > remaining())
            refuse(QStringLiteral("a text longer than the stream"));
        pushScalar(QString::fromUtf8(take(n), int(n)));
        break;
    }
    case 'B':
    case 'C':
    case 0x8e:
    case 0x96: {
        const int64_t n = op == 'B' ? int64_t(readUint(4)) : op == 'C' ? int64_t(readUint(1)) : int64_t(readUint(8));
        if (n < 0 || n > remaining())
            refuse(QStringLiteral("bytes longer than the stream"));
        pushScalar(QByteArray(take(n), int(n)));
        break;
    }
    }
}

}  // namespace tvn::h5::pickle
