/*
 * Turns numbers, texts, dates and nested containers into the text Python or numpy would print.
 * Floats pass through two steps: shortestDigits splits the shortest round-trip text into sign,
 * digits and point position, and laidOut reassembles them in the layout its caller chose. pyRepr
 * picks a form by the value's kind and calls itself for container items; pyStr differs from it
 * only for top-level texts and dates. pyCut shortens text by code points.
 */
#include "base/pyrepr.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QDateTime>

#include "base/dict.h"

namespace tvn {

namespace {

// The digits and sign of std::to_chars' shortest scientific text, and the decimal point's place
// after the first digit.
struct Shortest {
    bool negative = false;
    std::string digits;
    // 120.0 gives digits "12" and decpt 3, 0.001 gives "1" and -2.
    int decpt = 0;
};

// Instantiated for the value's own type: a float 0.1 yields the single digit 1, whereas widened to
// double it would need many more.
template <class T> Shortest shortestDigits(T value)
{
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string sci(buf, res.ptr);
    Shortest s;
    if (!sci.empty() && sci[0] == '-') {
        s.negative = true;
        sci.erase(0, 1);
    }
    const auto epos = sci.find('e');
    for (char c : sci.substr(0, epos))
        if (c != '.')
            s.digits.push_back(c);
    // One digit has to stay, so zero keeps "0", with decpt 1, and prints as "0.0".
    while (s.digits.size() > 1 && s.digits.back() == '0')
        s.digits.pop_back();
    s.decpt = std::stoi(sci.substr(epos + 1)) + 1;
    return s;
}

// Python's layout of shortest digits: "1e-05", "0.001", "120.0", "1.5".
QString laidOut(const Shortest &s, bool scientific)
{
    const std::string &digits = s.digits;
    const int decpt = s.decpt;
    std::string out;
    if (scientific) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        const int e = decpt - 1;
        out += e < 0 ? "e-" : "e+";
        std::string ed = std::to_string(std::abs(e));
        // Exponents have at least two digits: 5 becomes "05", while 100 stays as it is.
        if (ed.size() < 2)
            ed.insert(0, "0");
        out += ed;
    } else if (decpt <= 0) {
        // Digits "1" with decpt -2 give "0." + "00" + "1", that is 0.001.
        out = "0." + std::string(size_t(-decpt), '0') + digits;
    } else if (size_t(decpt) >= digits.size()) {
        // Digits "12" with decpt 3 need one zero before the ".0" that marks a float: 120.0.
        out = digits + std::string(size_t(decpt) - digits.size(), '0') + ".0";
    } else {
        out = digits.substr(0, size_t(decpt)) + '.' + digits.substr(size_t(decpt));
    }
    if (s.negative)
        out.insert(0, "-");
    return QString::fromStdString(out);
}

}  // namespace

QString pyFloatRepr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // scientific when the decimal exponent is below -4 or at least 16, fixed otherwise
    const Shortest s = shortestDigits(value);
    // decpt is one more than the exponent: 1e-05 has -4 and goes scientific, 0.0001 has -3 and
    // stays fixed; 1e+16 has 17 and goes scientific.
    return laidOut(s, s.decpt <= -4 || s.decpt > 16);
}

QString npFloat32Str(float value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // numpy decides the layout by the value itself, not by its shortest digits: 1e-4 as a
    // float32 lies just below 1e-4 and reads "1e-04"
    const double magnitude = std::fabs(double(value));
    // Zero is excluded explicitly, as it lies below 1e-4 but prints as "0.0".
    return laidOut(shortestDigits(value), magnitude != 0 && (magnitude < 1e-4 || magnitude >= 1e16));
}

namespace {

QString quoteText(const QString &s)
{
    const bool hasSingle = s.contains(QLatin1Char('\''));
    const bool hasDouble = s.contains(QLatin1Char('"'));
    // Double quotes are used only if they save escaping: it's becomes "it's". With both kinds
    // present, single quotes enclose the text and those inside get a backslash.
    const QChar quote = hasSingle && !hasDouble ? QLatin1Char('"') : QLatin1Char('\'');
    QString out;
    out.reserve(s.size() + 2);
    out += quote;
    // Walking code points keeps a surrogate pair together.
    for (char32_t c : s.toUcs4()) {
        if (c == U'\\')
            out += QStringLiteral("\\\\");
        else if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c == char32_t(quote.unicode()))
            out += QLatin1Char('\\') + quote;
        else if (c < 0x20 || c == 0x7f)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QString::fromUcs4(&c, 1);
    }
    out += quote;
    return out;
}

QString dateTimeText(const QDateTime &dt)
{
    if (!dt.isValid())
        return QStringLiteral("NaT");
    const QDateTime utc = dt.toUTC();
    QString text = utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int ms = utc.time().msec();
    // The fraction has six digits, so 5 ms reads ".005000"; whole seconds show none.
    if (ms)
        text += QStringLiteral(".%1").arg(ms * 1000, 6, 10, QLatin1Char('0'));
    return text;
}

}  // namespace

QString pyRepr(const QVariant &value)
{
    switch (pyKind(value)) {
    case PyKind::None:
        return QStringLiteral("None");
    case PyKind::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case PyKind::Int:
        // Unsigned values can exceed the signed 64-bit range, so they are read as unsigned.
        if (value.metaType().id() == QMetaType::ULongLong || value.metaType().id() == QMetaType::ULong)
            return QString::number(value.toULongLong());
        return QString::number(value.toLongLong());
    case PyKind::Float:
        return pyFloatRepr(value.toDouble());
    case PyKind::Str:
        return quoteText(value.toString());
    case PyKind::List: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts << pyRepr(item);
        return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    case PyKind::Dict: {
        QStringList parts;
        for (const auto &item : value.value<Dict>())
            parts << quoteText(item.first) + QStringLiteral(": ") + pyRepr(item.second);
        return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
    }
    case PyKind::DateTime: {
        const QDateTime dt = value.toDateTime();
        // Returned here so that an invalid date reads as bare NaT, not wrapped in
        // Timestamp('...').
        if (!dt.isValid())
            return QStringLiteral("NaT");
        return QStringLiteral("Timestamp('%1')").arg(dateTimeText(dt));
    }
    case PyKind::Other:
        break;
    }
    return value.toString();
}

QString pyStr(const QVariant &value)
{
    switch (pyKind(value)) {
    case PyKind::Str:
        return value.toString();
    case PyKind::DateTime:
        return dateTimeText(value.toDateTime());
    default:
        // Items of a list or dict are still quoted, because pyRepr recurses into itself and not
        // into this method.
        return pyRepr(value);
    }
}

QString pyCut(const QString &text, int width)
{
    // A text never has more code points than UTF-16 units, so this passes short texts without
    // converting them.
    if (text.size() <= width)
        return text;
    const QList<uint> ucs = text.toUcs4();
    // Three characters outside the BMP take six units, yet fit a width of 4 and stay whole.
    if (ucs.size() <= width)
        return text;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(ucs.constData()), width);
}

}  // namespace tvn
