#pragma once
// An insertion-ordered record of named values (file information, channel information, header
// fields). Assigning an existing key keeps its place; new keys go last.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace tvn::io {

class Record {
public:
    using Item = QPair<QString, QVariant>;

    Record() = default;
    Record(std::initializer_list<Item> items)
    {
        for (const auto &it : items)
            set(it.first, it.second);
    }

    void set(const QString &key, const QVariant &value)
    {
        for (auto &it : m_items) {
            if (it.first == key) {
                it.second = value;
                return;
            }
        }
        m_items.append({key, value});
    }
    // Every entry of `other`, in its order, assigned with set().
    void merge(const Record &other)
    {
        for (const auto &it : other.m_items)
            set(it.first, it.second);
    }
    bool contains(const QString &key) const { return indexOf(key) >= 0; }
    QVariant value(const QString &key, const QVariant &fallback = {}) const
    {
        const int i = indexOf(key);
        return i < 0 ? fallback : m_items[i].second;
    }
    QVariant operator[](const QString &key) const { return value(key); }
    int indexOf(const QString &key) const
    {
        for (int i = 0; i < m_items.size(); ++i)
            if (m_items[i].first == key)
                return i;
        return -1;
    }
    QStringList keys() const
    {
        QStringList k;
        for (const auto &it : m_items)
            k << it.first;
        return k;
    }
    const QList<Item> &items() const { return m_items; }
    int size() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    // One readable line: {'key': value, ...}
    QString toString() const;

private:
    QList<Item> m_items;
};

}  // namespace tvn::io
