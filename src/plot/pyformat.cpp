/*
 * Formats a single number the way Python does, in both of its formatting styles. formatFloat and
 * formatInt parse the spec into a Spec, build the text of the magnitude without its sign, group it
 * if asked, and leave sign, fill and width to pad. strMethodFormat walks a template and hands its
 * fields to those two, while percentFormat goes its own way and passes flags, width and precision
 * on to snprintf. Nothing is kept between calls, and malformed input ends in a thrown ValueError,
 * TypeError or KeyError.
 */
#include "plot/pyformat.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::plot {

namespace {

// fmt must hold exactly one conversion, and it must take a double. The callers append the type
// letter themselves after choosing it, since a letter such as d would make snprintf read the wrong
// kind of argument.
std::string cfmt(const char *fmt, double x)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, x);
    return buf;
}

// A parsed format spec. A null QChar or -1 means the part was not given, which differs from a
// given zero: ".0f" has precision 0, while "f" has -1 and falls back to six decimals.
struct Spec {
    QChar fill = ' ';
    QChar align;
    QChar sign = '-';
    bool alt = false;
    int width = -1;
    QChar grouping;
    int precision = -1;
    QChar type;
};

// Reads the parts in a fixed order: fill and align, sign, #, 0, width, grouping, precision, type,
// each optional. Only the shape is checked; whether the type letter suits the number is left to
// the formatter that uses it.
Spec parseSpec(const QString &s)
{
    Spec sp;
    int i = 0;
    const int n = s.size();
    auto isAlign = [](QChar c) { return c == '<' || c == '>' || c == '=' || c == '^'; };
    // The second character is tested first so that an align character can itself be the fill: in
    // "<>8" the fill is '<' and the align is '>'.
    if (n >= 2 && isAlign(s[1])) {
        sp.fill = s[0];
        sp.align = s[1];
        i = 2;
    } else if (n >= 1 && isAlign(s[0])) {
        sp.align = s[0];
        i = 1;
    }
    if (i < n && (s[i] == '+' || s[i] == '-' || s[i] == ' '))
        sp.sign = s[i++];
    if (i < n && s[i] == '#') {
        sp.alt = true;
        ++i;
    }
    // Without an explicit align, a leading zero asks for zeros between sign and digits, so
    // formatInt(-42, "05d") gives "-0042".
    if (i < n && s[i] == '0') {
        if (sp.align.isNull()) {
            sp.fill = '0';
            sp.align = '=';
        }
        ++i;
    }
    int w = 0;
    bool hasW = false;
    while (i < n && s[i].isDigit()) {
        w = w * 10 + s[i].digitValue();
        hasW = true;
        ++i;
    }
    if (hasW)
        sp.width = w;
    if (i < n && (s[i] == ',' || s[i] == '_'))
        sp.grouping = s[i++];
    if (i < n && s[i] == '.') {
        ++i;
        int p = 0;
        bool hasP = false;
        while (i < n && s[i].isDigit()) {
            p = p * 10 + s[i].digitValue();
            hasP = true;
            ++i;
        }
        if (!hasP)
            throw ValueError(QStringLiteral("Format specifier missing precision"));
        sp.precision = p;
    }
    if (i < n)
        sp.type = s[i++];
    if (i < n)
        throw ValueError(QStringLiteral("Invalid format specifier"));
    return sp;
}

QString group(const QString &digits, QChar sep)
{
    // digits: the unsigned number text; group its integer part in threes.
    int end = 0;
    while (end < digits.size() && digits[end].isDigit())
        ++end;
    QString intPart = digits.left(end);
    QString out;
    const int len = intPart.size();
    // A separator goes before digit k when the number of digits left is a multiple of three; for
    // "1234567" that is at k = 1 and k = 4, giving "1,234,567". The k > 0 test keeps "123" from
    // starting with one.
    for (int k = 0; k < len; ++k) {
        if (k > 0 && (len - k) % 3 == 0)
            out += sep;
        out += intPart[k];
    }
    return out + digits.mid(end);
}

// Sign and body come separately because the '=' alignment puts the fill between them.
QString pad(const QString &signStr, const QString &body, const Spec &sp, QChar defaultAlign)
{
    QString all = signStr + body;
    // A width that was not given is -1 and returns here too. Text longer than the width is not
    // cut.
    if (sp.width <= all.size())
        return all;
    const int fillCount = sp.width - all.size();
    const QChar align = sp.align.isNull() ? defaultAlign : sp.align;
    const QString f(fillCount, sp.fill);
    if (align == '<')
        return all + f;
    // An odd fill count puts the extra character on the right: three are split as one and two.
    if (align == '^')
        return QString(fillCount / 2, sp.fill) + all + QString(fillCount - fillCount / 2, sp.fill);
    if (align == '=')
        return signStr + f + body;
    return f + all;
}

// The sign is left to formatFloat. isNumber turns false for nan and inf, so that their text is not
// grouped.
QString formatFloatBody(double ax, const Spec &sp, bool &isNumber)
{
    // ax >= 0 or nan/inf; returns the unsigned text.
    isNumber = true;
    const QChar t = sp.type;
    if (std::isnan(ax) || std::isinf(ax)) {
        isNumber = false;
        QString s = std::isnan(ax) ? QStringLiteral("nan") : QStringLiteral("inf");
        if (t == 'F' || t == 'E' || t == 'G')
            s = s.toUpper();
        if (t == '%')
            s += '%';
        return s;
    }
    if (t.isNull() && sp.precision < 0)
        return pyFloatRepr(ax);
    if (t.isNull()) {
        const int p = sp.precision == 0 ? 1 : sp.precision;
        std::string s = cfmt((std::string(sp.alt ? "%#." : "%.") + std::to_string(p) + "g").c_str(), ax);
        QString q = QString::fromStdString(s);
        // %g drops a trailing ".0", so 12.0 with the spec ".3" comes out as "12" and is made
        // "12.0" to still read as a float. Exponent forms such as "1.23e+03" stay as they are.
        if (!q.contains('.') && !q.contains('e') && !q.contains("inf") && !q.contains("nan"))
            q += QStringLiteral(".0");
        return q;
    }
    const int p = sp.precision < 0 ? 6 : sp.precision;
    std::string base = sp.alt ? "%#." : "%.";
    base += std::to_string(p);
    switch (t.unicode()) {
    case 'e':
    case 'E':
    case 'f':
    case 'F':
        return QString::fromStdString(cfmt((base + char(t.unicode())).c_str(), ax));
    case 'g':
    case 'G':
    case 'n':
        return QString::fromStdString(cfmt((base + (t == 'G' ? 'G' : 'g')).c_str(), ax));
    case '%':
        // Scaling comes before rounding, so the precision applies to the percentage: 0.256 with
        // ".1%" gives "25.6%".
        return QString::fromStdString(cfmt((base + 'f').c_str(), ax * 100.0)) + '%';
    default:
        throw ValueError(QStringLiteral("Unknown format code '%1' for object of type 'float'").arg(t));
    }
}

}  // namespace

QString formatFloat(double x, const QString &spec)
{
    const Spec sp = parseSpec(spec);
    bool isNumber = true;
    // signbit rather than x < 0 keeps the minus of -0.0. The sign bit of a nan is ignored.
    const bool neg = std::signbit(x) && !std::isnan(x);
    QString body = formatFloatBody(std::fabs(x), sp, isNumber);
    if (!sp.grouping.isNull() && isNumber && !body.contains('e') && !body.contains('E'))
        body = group(body, sp.grouping);
    QString signStr;
    if (neg)
        signStr = QStringLiteral("-");
    else if (sp.sign == '+')
        signStr = QStringLiteral("+");
    else if (sp.sign == ' ')
        signStr = QStringLiteral(" ");
    return pad(signStr, body, sp, '>');
}

QString formatInt(long long n, const QString &spec)
{
    const Spec sp = parseSpec(spec);
    const QChar t = sp.type;
    // This has to come before the precision check, because a precision is valid with a float type:
    // 3 with ".2f" gives "3.00".
    if (!t.isNull() && QStringLiteral("eEfFgGn%").contains(t))
        return formatFloat(double(n), spec);
    if (sp.precision >= 0)
        throw ValueError(QStringLiteral("Precision not allowed in integer format specifier"));
    // Negating in unsigned arithmetic gives the right magnitude even for the smallest long long,
    // where -n would overflow.
    const unsigned long long a = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    QString body;
    if (t.isNull() || t == 'd')
        body = QString::number(a);
    else if (t == 'x' || t == 'X')
        body = (sp.alt ? QStringLiteral("0x") : QString()) + QString::number(a, 16);
    else if (t == 'o')
        body = (sp.alt ? QStringLiteral("0o") : QString()) + QString::number(a, 8);
    else if (t == 'b')
        body = (sp.alt ? QStringLiteral("0b") : QString()) + QString::number(a, 2);
    else
        throw ValueError(QStringLiteral("Unknown format code '%1' for object of type 'int'").arg(t));
    // Runs after the prefix is added, so 255 with "#X" gives "0XFF".
    if (t == 'X')
        body = body.toUpper();
    if (!sp.grouping.isNull())
        body = group(body, sp.grouping);
    QString signStr = n < 0            ? QStringLiteral("-")
                      : sp.sign == '+' ? QStringLiteral("+")
                      : sp.sign == ' ' ? QStringLiteral(" ")
                                       : QString();
    return pad(signStr, body, sp, '>');
}

QString percentFormat(const QString &fmt, double x)
{
    QString out;
    // There is one value to format, so exactly one conversion must be found: a second throws
    // inside the loop, none throws after it.
    int conversions = 0;
    const int n = fmt.size();
    for (int i = 0; i < n; ++i) {
        if (fmt[i] != '%') {
            out += fmt[i];
            continue;
        }
        int j = i + 1;
        if (j < n && fmt[j] == '%') {
            out += '%';
            i = j;
            continue;
        }
        std::string flags;
        while (j < n && QStringLiteral("-+ #0").contains(fmt[j]))
            flags += char(fmt[j++].unicode());
        std::string width;
        while (j < n && fmt[j].isDigit())
            width += char(fmt[j++].unicode());
        std::string prec;
        if (j < n && fmt[j] == '.') {
            prec = ".";
            ++j;
            while (j < n && fmt[j].isDigit())
                prec += char(fmt[j++].unicode());
        }
        while (j < n && (fmt[j] == 'l' || fmt[j] == 'h' || fmt[j] == 'L'))
            ++j;
        if (j >= n)
            throw ValueError(QStringLiteral("incomplete format"));
        const QChar c = fmt[j];
        ++conversions;
        if (conversions > 1)
            throw TypeError(QStringLiteral("not enough arguments for format string"));
        const std::string head = "%" + flags + width + prec;
        switch (c.unicode()) {
        case 'd':
        case 'i':
        case 'u': {
            // nan and infinity have no integer value, so both must be caught before the cast
            // below.
            if (std::isnan(x))
                throw ValueError(QStringLiteral("cannot convert float NaN to integer"));
            if (std::isinf(x))
                throw ValueError(QStringLiteral("cannot convert float infinity to integer"));
            // The fraction is dropped toward zero: -2.7 prints as -2.
            const long long v = static_cast<long long>(std::trunc(x));
            char buf[128];
            std::snprintf(buf, sizeof buf, (head + "lld").c_str(), v);
            out += QString::fromLatin1(buf);
            break;
        }
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
            out += QString::fromStdString(cfmt((head + char(c.unicode())).c_str(), x));
            break;
        case 's':
        case 'r':
        case 'a': {
            // a float's ascii() is its repr
            QString s = pyFloatRepr(x);
            // prec still begins with its point, so substr(1) takes the digits: "%.3s" with 3.14159
            // gives "3.1".
            if (prec.size() > 1)
                s = s.left(std::stoi(prec.substr(1)));
            const int w = width.empty() ? 0 : std::stoi(width);
            if (s.size() < w)
                s = flags.find('-') != std::string::npos ? s.leftJustified(w) : s.rightJustified(w);
            out += s;
            break;
        }
        case 'x':
        case 'X':
        case 'o':
            throw TypeError(QStringLiteral("%%%1 format: an integer is required, not float").arg(c));
        default:
            throw ValueError(QStringLiteral("unsupported format character '%1' (0x%2) at index %3")
                                 .arg(c)
                                 .arg(c.unicode(), 0, 16)
                                 .arg(j));
        }
        i = j;
    }
    if (conversions == 0)
        throw TypeError(QStringLiteral("not all arguments converted during string formatting"));
    return out;
}

QString strMethodFormat(const QString &fmt, double x, int pos)
{
    QString out;
    const int n = fmt.size();
    int autoIndex = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c == '{') {
            if (i + 1 < n && fmt[i + 1] == '{') {
                out += '{';
                ++i;
                continue;
            }
            const int close = fmt.indexOf('}', i);
            if (close < 0)
                throw ValueError(QStringLiteral("expected '}' before end of string"));
            const QString field = fmt.mid(i + 1, close - i - 1);
            const int colon = field.indexOf(':');
            const QString name = colon < 0 ? field : field.left(colon);
            const QString spec = colon < 0 ? QString() : field.mid(colon + 1);
            // autoIndex rises only for an unnamed field, so the first {} takes x and a second one
            // ends in the KeyError below, there being no second positional value.
            if (name == QStringLiteral("x") || name == QStringLiteral("0") || (name.isEmpty() && autoIndex++ == 0)) {
                out += formatFloat(x, spec);
            } else if (name == QStringLiteral("pos")) {
                // A negative pos stands for Python's None, which prints as "None" and accepts no
                // spec.
                if (pos < 0)
                    out += spec.isEmpty() ? QStringLiteral("None")
                                          : throw ValueError(QStringLiteral(
                                                "unsupported format string passed to NoneType.__format__"));
                else
                    out += formatInt(pos, spec);
            } else {
                throw KeyError(QStringLiteral("'%1'").arg(name));
            }
            i = close;
        } else if (c == '}') {
            // The brace that closes a field is stepped over by i = close, so one met here lies
            // outside a field and must be doubled.
            if (i + 1 < n && fmt[i + 1] == '}') {
                out += '}';
                ++i;
                continue;
            }
            throw ValueError(QStringLiteral("Single '}' encountered in format string"));
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace tvn::plot
