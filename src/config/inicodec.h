#pragma once
// The settings file dialect: INI with nested sections ("[a]", "[[b]]", ...), quoted values,
// comma lists, and comments that survive a read/write round trip. Qt's QSettings reorders keys
// and cannot nest, so the file is read and written here.
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvn::config {

// One section of a settings document: keys in insertion order, each holding either a value or a
// sub-section. Values read from a file are texts (or text lists for comma lists); values set by
// the program keep their own type until the next load. Copying a section copies it deeply.
class IniSection {
public:
    IniSection() = default;
    IniSection(const IniSection &other);
    IniSection &operator=(const IniSection &other);
    IniSection(IniSection &&) noexcept = default;
    IniSection &operator=(IniSection &&) noexcept = default;
    ~IniSection();

    bool contains(const QString &key) const { return find(key) >= 0; }
    bool isSection(const QString &key) const;
    bool isEmpty() const { return m_entries.empty(); }
    int size() const { return int(m_entries.size()); }
    // Every key in insertion order, then the value keys only, then the sub-section keys only.
    QStringList keys() const;
    QStringList scalars() const;
    QStringList sections() const;

    // The value under `key`; KeyError "'key'" when absent, TypeError when it is a sub-section.
    QVariant value(const QString &key) const;
    // The value under `key`, or `defaultValue` when absent (a sub-section also gives the default).
    QVariant get(const QString &key, const QVariant &defaultValue = QVariant()) const;
    // The sub-section under `key`; KeyError when absent, TypeError when it holds a value.
    IniSection &section(const QString &key);
    const IniSection &section(const QString &key) const;
    // The sub-section under `key` or null.
    IniSection *findSection(const QString &key);
    const IniSection *findSection(const QString &key) const;

    // Stores a value; an existing key keeps its place and its comments.
    void set(const QString &key, const QVariant &value);
    // Stores a copy of `section` as a sub-section; an existing key keeps its place and comments.
    IniSection &setSection(const QString &key, const IniSection &section);
    void remove(const QString &key);
    void clear();

    // Comment lines written before the entry, and its comment at the end of the line.
    QStringList comments(const QString &key) const;
    void setComments(const QString &key, const QStringList &lines);
    QString inlineComment(const QString &key) const;
    void setInlineComment(const QString &key, const QString &comment);

private:
    friend class IniDocument;
    struct Entry {
        QString key;
        QVariant value;
        std::unique_ptr<IniSection> section;  // set for a sub-section
        QStringList comments;
        QString inlineComment;
    };
    int find(const QString &key) const;
    Entry &entryFor(const QString &key);

    std::vector<Entry> m_entries;
};

// A whole settings document: the top-level section plus the comment blocks at the start and end
// of the file and the indentation it used.
class IniDocument {
public:
    IniDocument() = default;

    IniSection &root() { return m_root; }
    const IniSection &root() const { return m_root; }
    QStringList initialComment;
    QStringList finalComment;
    QString indent;  // indentation per nesting level; a new document uses none
    QString newline = "\n";

    // Parses UTF-8 text; FormatError with the line number on a broken document.
    static IniDocument parse(const QByteArray &text);
    // The document as UTF-8 text. ValueError when a value cannot be quoted so that it reads back.
    QByteArray serialize() const;

    // Quoting of one value as the writer does it (a list joins its quoted items with ", ").
    static QString quoteValue(const QVariant &value);
    // Text form of a non-text value as the settings file writes it ("12", "1.5", "True").
    static QString valueText(const QVariant &value);

private:
    void writeSection(const IniSection &section, int depth, QStringList &out) const;
    IniSection m_root;
};

}  // namespace tvn::config
