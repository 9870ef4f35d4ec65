/*
 * Turns a Json value into indented JSON text, four spaces per level. Arrays and objects recurse
 * into their elements with the indent raised by one, and string values and object keys share one
 * escaping helper. An element's own first line carries no padding, because the enclosing container
 * has already written it.
 */
#include "json.h"

#include <cmath>

#include "base/pyrepr.h"

namespace tvn::dump {

namespace {

QByteArray quote(const QString &s)
{
    QByteArray out("\"");
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        const char16_t u = c.unicode();
        if (u == '"')
            out += "\\\"";
        else if (u == '\\')
            out += "\\\\";
        else if (u == '\n')
            out += "\\n";
        else if (u == '\r')
            out += "\\r";
        else if (u == '\t')
            out += "\\t";
        else if (u < 0x20)
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        else if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate())
            out += s.mid(i++, 2).toUtf8();  // a pair encodes as one character, not two '?'
        else
            out += QString(c).toUtf8();
    }
    return out + '"';
}

}  // namespace

QByteArray Json::serialize(int indent) const
{
    // At indent 1, elements get 8 spaces and the closing bracket gets 4.
    const QByteArray pad(4 * (indent + 1), ' '), end(4 * indent, ' ');
    // The case numbers are positions in the variant declared in json.h, so reordering its
    // alternatives means renumbering these cases.
    switch (m_v.index()) {
    case 0:
        return "null";
    case 1:
        return std::get<1>(m_v) ? "true" : "false";
    case 2:
        return QByteArray::number(qlonglong(std::get<2>(m_v)));
    case 3: {
        const double d = std::get<3>(m_v);
        // JSON has no number for infinity or NaN, so those are written as quoted strings.
        return std::isfinite(d) ? pyFloatRepr(d).toLatin1() : quote(pyFloatRepr(d));
    }
    case 4:
        return quote(std::get<4>(m_v));
    case 5: {
        const Array &a = *std::get<5>(m_v);
        if (a.empty())
            return "[]";
        QByteArray out("[\n");
        for (size_t i = 0; i < a.size(); ++i)
            out += pad + a[i].serialize(indent + 1) + (i + 1 < a.size() ? ",\n" : "\n");
        return out + end + ']';
    }
    default: {
        const Object &o = *std::get<6>(m_v);
        if (o.empty())
            return "{}";
        QByteArray out("{\n");
        for (size_t i = 0; i < o.size(); ++i)
            out +=
                pad + quote(o[i].first) + ": " + o[i].second.serialize(indent + 1) + (i + 1 < o.size() ? ",\n" : "\n");
        return out + end + '}';
    }
    }
}

}  // namespace tvn::dump
