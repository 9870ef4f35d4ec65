#include "config/inicodec.h"

#include <cmath>

#include <QLocale>
#include <QRegularExpression>

#include "base/errors.h"

namespace tvn::config {

// ---------------------------------------------------------------------------------------------
// IniSection

IniSection::IniSection(const IniSection &other)
{
    *this = other;
}

IniSection &IniSection::operator=(const IniSection &other)
{
    if (this == &other)
        return *this;
    std::vector<Entry> entries;
    entries.reserve(other.m_entries.size());
    for (const Entry &e : other.m_entries) {
        Entry copy;
        copy.key = e.key;
        copy.value = e.value;
        if (e.section)
            copy.section = std::make_unique<IniSection>(*e.section);
        copy.comments = e.comments;
        copy.inlineComment = e.inlineComment;
        entries.push_back(std::move(copy));
    }
    m_entries = std::move(entries);
    return *this;
}

IniSection::~IniSection() = default;

int IniSection::find(const QString &key) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].key == key)
            return int(i);
    return -1;
}

IniSection::Entry &IniSection::entryFor(const QString &key)
{
    const int i = find(key);
    if (i >= 0)
        return m_entries[size_t(i)];
    Entry e;
    e.key = key;
    m_entries.push_back(std::move(e));
    return m_entries.back();
}

bool IniSection::isSection(const QString &key) const
{
    const int i = find(key);
    return i >= 0 && m_entries[size_t(i)].section;
}

QStringList IniSection::keys() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        out << e.key;
    return out;
}

QStringList IniSection::scalars() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (!e.section)
            out << e.key;
    return out;
}

QStringList IniSection::sections() const
{
    QStringList out;
    for (const Entry &e : m_entries)
        if (e.section)
            out << e.key;
    return out;
}

QVariant IniSection::value(const QString &key) const
{
    const int i = find(key);
    if (i < 0)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    if (m_entries[size_t(i)].section)
        throw TypeError(QStringLiteral("'%1' is a section, not a value").arg(key));
    return m_entries[size_t(i)].value;
}

QVariant IniSection::get(const QString &key, const QVariant &defaultValue) const
{
    const int i = find(key);
    if (i < 0 || m_entries[size_t(i)].section)
        return defaultValue;
    return m_entries[size_t(i)].value;
}

const IniSection &IniSection::section(const QString &key) const
{
    const int i = find(key);
    if (i < 0)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    if (!m_entries[size_t(i)].section)
        throw TypeError(QStringLiteral("'%1' is a value, not a section").arg(key));
    return *m_entries[size_t(i)].section;
}

IniSection &IniSection::section(const QString &key)
{
    return const_cast<IniSection &>(std::as_const(*this).section(key));
}

const IniSection *IniSection::findSection(const QString &key) const
{
    const int i = find(key);
    return i >= 0 ? m_entries[size_t(i)].section.get() : nullptr;
}

IniSection *IniSection::findSection(const QString &key)
{
    return const_cast<IniSection *>(std::as_const(*this).findSection(key));
}

void IniSection::set(const QString &key, const QVariant &value)
{
    Entry &e = entryFor(key);
    e.section.reset();
    e.value = value;
}

IniSection &IniSection::setSection(const QString &key, const IniSection &section)
{
    auto copy = std::make_unique<IniSection>(section);  // before touching `e`: `section` may live in it
    Entry &e = entryFor(key);
    e.value = QVariant();
    e.section = std::move(copy);
    return *e.section;
}

void IniSection::remove(const QString &key)
{
    const int i = find(key);
    if (i >= 0)
        m_entries.erase(m_entries.begin() + i);
}

void IniSection::clear()
{
    m_entries.clear();
}

QStringList IniSection::comments(const QString &key) const
{
    const int i = find(key);
    return i >= 0 ? m_entries[size_t(i)].comments : QStringList();
}

void IniSection::setComments(const QString &key, const QStringList &lines)
{
    const int i = find(key);
    if (i < 0)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    m_entries[size_t(i)].comments = lines;
}

QString IniSection::inlineComment(const QString &key) const
{
    const int i = find(key);
    return i >= 0 ? m_entries[size_t(i)].inlineComment : QString();
}

void IniSection::setInlineComment(const QString &key, const QString &comment)
{
    const int i = find(key);
    if (i < 0)
        throw KeyError(QStringLiteral("'%1'").arg(key));
    m_entries[size_t(i)].inlineComment = comment;
}

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

const QRegularExpression &sectionMarker()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(\s*)((?:\[\s*)+)((?:"\s*\S.*?\s*")|(?:'\s*\S.*?\s*')|(?:[^'"\s].*?))((?:\s*\])+)\s*(\#.*)?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &keywordLine()
{
    static const QRegularExpression re(QStringLiteral(R"(^(\s*)((?:".*?")|(?:'.*?')|(?:[^'"=].*?))\s*=\s*(.*)$)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

// A value: zero or more list items ending in commas, then an optional last item; or a lone comma
// (the empty list); then an optional comment.
const QRegularExpression &valueExpr()
{
    static const QRegularExpression re(
        QStringLiteral(
            R"(^(?:(?:((?:(?:(?:".*?")|(?:'.*?')|(?:[^'",\#][^,\#]*?))\s*,\s*)*)((?:".*?")|(?:'.*?')|(?:[^'",\#\s][^,]*?)|(?:(?<!,)))?)|(,))\s*(\#.*)?$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

const QRegularExpression &listItemExpr()
{
    static const QRegularExpression re(QStringLiteral(R"(((?:".*?")|(?:'.*?')|(?:[^'",\#]?.*?))\s*,\s*)"),
                                       QRegularExpression::UseUnicodePropertiesOption);
    return re;
}

struct ParseError {
    QString what;
};

QString unquote(const QString &value)
{
    if (value.isEmpty())
        throw ParseError{QStringLiteral("Parse error in value")};
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\''))
        return value.mid(1, value.size() - 2);
    return value;
}

struct ParsedValue {
    QVariant value;
    QString comment;
};

ParsedValue handleValue(const QString &text)
{
    const QRegularExpressionMatch m = valueExpr().match(text);
    if (!m.hasMatch())
        throw ParseError{QStringLiteral("Parse error in value")};
    const QString listPart = m.captured(1);
    const bool hasSingle = m.capturedStart(2) >= 0;
    QString single = m.captured(2);
    const bool emptyList = m.capturedStart(3) >= 0;
    const QString comment = m.captured(4);
    if (emptyList)
        return {QStringList(), comment};
    if (listPart.isEmpty() && !hasSingle)
        throw ParseError{QStringLiteral("Parse error in value")};
    bool singleUsed = hasSingle;
    if (hasSingle) {
        if (!listPart.isEmpty() && single.isEmpty()) {
            singleUsed = false;
        } else {
            if (single.isEmpty())
                single = QStringLiteral("\"\"");
            single = unquote(single);
        }
    }
    if (listPart.isEmpty())
        return {single, comment};
    QStringList items;
    auto it = listItemExpr().globalMatch(listPart);
    while (it.hasNext())
        items << unquote(it.next().captured(1));
    if (singleUsed)
        items << single;
    return {items, comment};
}

}  // namespace

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    const QString text = QString::fromUtf8(data);
    if (text.contains(QStringLiteral("\r\n")))
        doc.newline = QStringLiteral("\r\n");
    QStringList lines = text.split('\n');
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();  // the newline that ends the last line
    for (QString &l : lines)
        while (l.endsWith('\r'))
            l.chop(1);

    bool indentKnown = false;
    QStringList commentList;
    bool doneStart = false;
    bool resetComment = false;
    // The chain of open sections, from the root (depth 0) to the current one.
    std::vector<IniSection *> chain{&doc.m_root};
    const int maxline = int(lines.size()) - 1;
    int cur = -1;
    auto fail = [&](const QString &what) {
        throw FormatError(QStringLiteral("%1 at line %2.").arg(what).arg(cur + 1));
    };
    while (cur < maxline) {
        if (resetComment)
            commentList.clear();
        ++cur;
        const QString line = lines[cur];
        const QString sline = line.trimmed();
        if (sline.isEmpty() || sline.startsWith('#')) {
            resetComment = false;
            commentList << line;
            continue;
        }
        if (!doneStart) {
            doc.initialComment = commentList;
            commentList.clear();
            doneStart = true;
        }
        resetComment = true;

        QRegularExpressionMatch m = sectionMarker().match(line);
        if (m.hasMatch()) {
            const QString indent = m.captured(1);
            if (!indent.isEmpty() && !indentKnown) {
                doc.indent = indent;
                indentKnown = true;
            }
            const int depth = int(m.captured(2).count('['));
            if (depth != int(m.captured(4).count(']')))
                fail(QStringLiteral("Cannot compute the section depth"));
            const int curDepth = int(chain.size()) - 1;
            if (depth > curDepth + 1)
                fail(QStringLiteral("Section too nested"));
            chain.resize(size_t(depth));  // the parent is the open section one level up
            IniSection *parent = chain.back();
            QString name;
            try {
                name = unquote(m.captured(3));
            } catch (const ParseError &e) {
                fail(e.what);
            }
            if (parent->contains(name))
                fail(QStringLiteral("Duplicate section name"));
            IniSection &sect = parent->setSection(name, IniSection());
            parent->setComments(name, commentList);
            parent->setInlineComment(name, m.captured(5));
            chain.push_back(&sect);
            continue;
        }

        m = keywordLine().match(line);
        if (!m.hasMatch())
            fail(QStringLiteral("Invalid line (%1) (matched as neither section nor keyword)").arg(line));
        const QString indent = m.captured(1);
        if (!indent.isEmpty() && !indentKnown) {
            doc.indent = indent;
            indentKnown = true;
        }
        QString valueText = m.captured(3);
        ParsedValue pv;
        try {
            if (valueText.startsWith(QStringLiteral("\"\"\"")) || valueText.startsWith(QStringLiteral("'''"))) {
                const QString quot = valueText.left(3);
                const QString rest = valueText.mid(3);
                const int close = rest.lastIndexOf(quot);
                if (close >= 0) {  // opens and closes on this line
                    pv.value = rest.left(close);
                    pv.comment = rest.mid(close + 3);
                } else {
                    QString joined = rest;
                    bool closed = false;
                    while (cur < maxline) {
                        ++cur;
                        joined += '\n';
                        const QString &next = lines[cur];
                        const int at = next.indexOf(quot);
                        if (at < 0) {
                            joined += next;
                        } else {
                            joined += next.left(at);
                            pv.comment = next.mid(at + 3);
                            closed = true;
                            break;
                        }
                    }
                    if (!closed)
                        throw ParseError{QStringLiteral("Parse error in multiline value")};
                    pv.value = joined;
                }
                pv.comment = pv.comment.trimmed();
            } else {
                pv = handleValue(valueText);
            }
        } catch (const ParseError &e) {
            fail(e.what);
        }
        QString key;
        try {
            key = unquote(m.captured(2));
        } catch (const ParseError &e) {
            fail(e.what);
        }
        IniSection *sect = chain.back();
        if (sect->contains(key))
            fail(QStringLiteral("Duplicate keyword name"));
        sect->set(key, pv.value);
        sect->setComments(key, commentList);
        sect->setInlineComment(key, pv.comment);
    }
    if (doc.m_root.isEmpty() && doc.initialComment.isEmpty())
        doc.initialComment = commentList;
    else if (!resetComment)
        doc.finalComment = commentList;
    return doc;
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

const QString kWhitespacePlus = QStringLiteral(" \r\n\v\t'\"");

QString singleQuote(const QString &value)
{
    if (value.contains('\'') && value.contains('"'))
        throw ValueError(QStringLiteral("Value \"%1\" cannot be safely quoted.").arg(value));
    return value.contains('"') ? QStringLiteral("'%1'").arg(value) : QStringLiteral("\"%1\"").arg(value);
}

QString tripleQuote(const QString &value)
{
    const bool hasDouble = value.contains(QStringLiteral("\"\"\""));
    if (hasDouble && value.contains(QStringLiteral("'''")))
        throw ValueError(QStringLiteral("Value \"%1\" cannot be safely quoted.").arg(value));
    return hasDouble ? QStringLiteral("'''%1'''").arg(value) : QStringLiteral("\"\"\"%1\"\"\"").arg(value);
}

QString quoteText(const QString &value, bool multiline)
{
    if (value.isEmpty())
        return QStringLiteral("\"\"");
    const bool hasSingle = value.contains('\'');
    const bool hasDouble = value.contains('"');
    const bool hasNewline = value.contains('\n');
    const bool hasHash = value.contains('#');
    const bool needTriple = multiline && ((hasSingle && hasDouble) || hasNewline);
    const bool hashTripleQuote = multiline && !needTriple && hasSingle && hasDouble && hasHash;
    if (!needTriple && !hashTripleQuote) {
        if (hasNewline)
            throw ValueError(QStringLiteral("Value \"%1\" cannot be safely quoted.").arg(value));
        if (!kWhitespacePlus.contains(value.front()) && !kWhitespacePlus.contains(value.back()) &&
            !value.contains(',') && !hasHash)
            return value;
        return singleQuote(value);
    }
    return tripleQuote(value);
}

QString pythonFloat(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // Python's repr switches to exponent notation from 1e16 up and below 1e-4.
    const double a = std::fabs(v);
    if (a != 0.0 && (a >= 1e16 || a < 1e-4))
        return QString::number(v, 'e', QLocale::FloatingPointShortest);
    QString s = QString::number(v, 'f', QLocale::FloatingPointShortest);
    if (!s.contains('.'))
        s += QStringLiteral(".0");
    return s;
}

}  // namespace

QString IniDocument::valueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("None");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return pythonFloat(value.toDouble());
    default:
        return value.toString();
    }
}

QString IniDocument::quoteValue(const QVariant &value)
{
    const int type = value.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList) {
        const QVariantList items = value.toList();
        if (items.isEmpty())
            return QStringLiteral(",");
        QStringList parts;
        for (const QVariant &item : items)
            parts << quoteText(item.typeId() == QMetaType::QString ? item.toString() : valueText(item), false);
        if (parts.size() == 1)
            return parts.front() + ',';
        return parts.join(QStringLiteral(", "));
    }
    if (type == QMetaType::QString)
        return quoteText(value.toString(), true);
    return quoteText(valueText(value), true);
}

namespace {

QString commentLine(const QString &line)
{
    const QString stripped = line.trimmed();
    if (!stripped.isEmpty() && !stripped.startsWith('#'))
        return QStringLiteral("# ") + line;
    return line;
}

QString quoteName(const QString &name)
{
    // A name with "=" or brackets in it would not read back unquoted.
    if (name.contains('=') || name.contains('[') || name.contains(']'))
        return singleQuote(name);
    return quoteText(name, false);
}

}  // namespace

void IniDocument::writeSection(const IniSection &section, int depth, QStringList &out) const
{
    const QString indentString = indent.repeated(depth);
    const auto inlineText = [&](const QString &comment) -> QString {
        if (comment.isEmpty())
            return {};
        QString start = indent.isEmpty() ? QStringLiteral(" ") : indent;
        if (!comment.startsWith('#'))
            start += QStringLiteral("# ");
        return start + comment;
    };
    for (int pass = 0; pass < 2; ++pass) {  // values first, then sub-sections
        for (const IniSection::Entry &e : section.m_entries) {
            if (bool(e.section) != (pass == 1))
                continue;
            for (const QString &c : e.comments) {
                QString line = c;
                while (!line.isEmpty() && line.front().isSpace())
                    line.remove(0, 1);
                if (!line.isEmpty() && !line.startsWith('#'))
                    line = QStringLiteral("# ") + line;
                out << indentString + line;
            }
            if (e.section) {
                out << indentString + QString(depth + 1, '[') + quoteName(e.key) + QString(depth + 1, ']') +
                           inlineText(e.inlineComment);
                writeSection(*e.section, depth + 1, out);
            } else {
                out << indentString + quoteName(e.key) + QStringLiteral(" = ") + quoteValue(e.value) +
                           inlineText(e.inlineComment);
            }
        }
    }
}

QByteArray IniDocument::serialize() const
{
    QStringList out;
    for (const QString &line : initialComment)
        out << commentLine(line);
    writeSection(m_root, 0, out);
    for (const QString &line : finalComment)
        out << commentLine(line);
    QString text = out.join(newline);
    if (!text.endsWith(newline))
        text += newline;
    return text.toUtf8();
}

}  // namespace tvn::config
