#pragma once
// An insertion-ordered dictionary with the semantics of a Python dict:
//  - iteration and keys() follow the order in which keys were first inserted;
//  - assigning to an existing key keeps its place;
//  - removing a key and inserting it again puts it last;
//  - lookup, insertion and removal are O(1) on average.
// Removal leaves a hole that is compacted lazily, so iteration stays linear in the live entries.
// A dictionary of up to kSmall keys is searched in order and builds no hash index: an index costs
// more than a kilobyte however few its keys, and millions of tiny dictionaries (a camera frame's
// regions) would cost far more than their data.
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <QHash>
#include <QList>

#include "base/errors.h"

namespace tvn {

namespace detail {
// Text of a key for error messages; texts and numbers as Python prints them bare.
template <typename Key> QString keyText(const Key &key)
{
    if constexpr (std::is_same_v<Key, QString>)
        return key;
    else if constexpr (std::is_arithmetic_v<Key>)
        return QString::number(key);
    else
        return QStringLiteral("<key>");
}
}  // namespace detail

template <typename Key, typename T> class OrderedDict {
    using Slot = std::optional<std::pair<Key, T>>;

public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<Key, T>;

    template <bool Const> class Iter {
        using Vec = std::conditional_t<Const, const std::vector<Slot>, std::vector<Slot>>;
        using Item = std::pair<Key, T>;
        using Ref = std::conditional_t<Const, const Item &, Item &>;
        using Ptr = std::conditional_t<Const, const Item *, Item *>;

    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Item;
        using difference_type = std::ptrdiff_t;
        using reference = Ref;
        using pointer = Ptr;

        Iter() = default;
        Iter(Vec *items, size_t pos) : m_slots(items), m_pos(pos) { skip(); }
        Ref operator*() const { return *(*m_slots)[m_pos]; }
        Ptr operator->() const { return &*(*m_slots)[m_pos]; }
        Iter &operator++()
        {
            ++m_pos;
            skip();
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            ++*this;
            return old;
        }
        bool operator==(const Iter &o) const { return m_pos == o.m_pos; }
        bool operator!=(const Iter &o) const { return m_pos != o.m_pos; }
        // Key and value, in the manner of Qt's iterators.
        const Key &key() const { return (*m_slots)[m_pos]->first; }
        auto &value() const { return (*m_slots)[m_pos]->second; }

    private:
        void skip()
        {
            while (m_slots && m_pos < m_slots->size() && !(*m_slots)[m_pos])
                ++m_pos;
        }
        Vec *m_slots = nullptr;
        size_t m_pos = 0;
    };
    using iterator = Iter<false>;
    using const_iterator = Iter<true>;

    OrderedDict() = default;
    OrderedDict(std::initializer_list<value_type> items)
    {
        for (const auto &item : items)
            insert(item.first, item.second);
    }

    // Dictionaries of up to this many keys are searched in order, without a hash index.
    static constexpr qsizetype kSmall = 8;

    qsizetype size() const { return m_size; }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_size == 0; }
    bool empty() const { return isEmpty(); }
    bool contains(const Key &key) const { return slotOf(key) >= 0; }

    // Room for n entries, so that filling a large dictionary neither rehashes nor moves entries.
    void reserve(qsizetype n)
    {
        if (n > kSmall) {
            buildIndex();
            m_index.reserve(n);
        }
        m_slots.reserve(size_t(n));
    }

    // d[key] = value: a new key goes last, an existing key keeps its place.
    T &insert(const Key &key, T value)
    {
        if (const qsizetype at = slotOf(key); at >= 0) {
            T &slot = m_slots[size_t(at)]->second;
            slot = std::move(value);
            return slot;
        }
        if (m_indexed)
            m_index.insert(key, qsizetype(m_slots.size()));
        m_slots.emplace_back(std::in_place, key, std::move(value));
        ++m_size;
        if (!m_indexed && m_size > kSmall)
            buildIndex();
        return m_slots.back()->second;
    }

    // Python's d[key] on the left-hand side: inserts a default value when the key is new.
    T &operator[](const Key &key)
    {
        if (const qsizetype at = slotOf(key); at >= 0)
            return m_slots[size_t(at)]->second;
        return insert(key, T());
    }

    // Python's d[key] as a read: KeyError when missing.
    const T &at(const Key &key) const
    {
        const qsizetype at = slotOf(key);
        if (at < 0)
            throw KeyError(detail::keyText(key));
        return m_slots[size_t(at)]->second;
    }
    T &at(const Key &key)
    {
        const qsizetype at = slotOf(key);
        if (at < 0)
            throw KeyError(detail::keyText(key));
        return m_slots[size_t(at)]->second;
    }

    // d.get(key, default)
    T value(const Key &key, const T &fallback = T()) const
    {
        const qsizetype at = slotOf(key);
        return at < 0 ? fallback : m_slots[size_t(at)]->second;
    }
    const T *find(const Key &key) const
    {
        const qsizetype at = slotOf(key);
        return at < 0 ? nullptr : &m_slots[size_t(at)]->second;
    }
    T *find(const Key &key)
    {
        const qsizetype at = slotOf(key);
        return at < 0 ? nullptr : &m_slots[size_t(at)]->second;
    }

    // del d[key]; returns false when the key was missing.
    bool remove(const Key &key)
    {
        const qsizetype at = slotOf(key);
        if (at < 0)
            return false;
        m_slots[size_t(at)].reset();
        if (m_indexed)
            m_index.remove(key);
        --m_size;
        ++m_holes;
        if (m_holes > 16 && m_holes * 2 > qsizetype(m_slots.size()))
            compact();
        return true;
    }
    // d.pop(key): KeyError when missing.
    T take(const Key &key)
    {
        const qsizetype at = slotOf(key);
        if (at < 0)
            throw KeyError(detail::keyText(key));
        T out = std::move(m_slots[size_t(at)]->second);
        remove(key);
        return out;
    }
    void clear()
    {
        m_slots.clear();
        m_index.clear();
        m_indexed = false;
        m_size = 0;
        m_holes = 0;
    }

    // d.update(other): existing keys keep their place, new keys follow in other's order.
    void update(const OrderedDict &other)
    {
        for (const auto &item : other)
            insert(item.first, item.second);
    }

    QList<Key> keys() const
    {
        QList<Key> out;
        out.reserve(size());
        for (const auto &item : *this)
            out.append(item.first);
        return out;
    }
    QList<T> values() const
    {
        QList<T> out;
        out.reserve(size());
        for (const auto &item : *this)
            out.append(item.second);
        return out;
    }
    // Position of a key in the order, -1 when missing (O(n)).
    qsizetype indexOf(const Key &key) const
    {
        qsizetype pos = 0;
        for (const auto &item : *this) {
            if (item.first == key)
                return pos;
            ++pos;
        }
        return -1;
    }
    const Key &firstKey() const
    {
        if (isEmpty())
            throw KeyError(QStringLiteral("dictionary is empty"));
        return begin()->first;
    }

    iterator begin() { return iterator(&m_slots, 0); }
    iterator end() { return iterator(&m_slots, m_slots.size()); }
    const_iterator begin() const { return const_iterator(&m_slots, 0); }
    const_iterator end() const { return const_iterator(&m_slots, m_slots.size()); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // Same keys in the same order with equal values. (tvn::Dict compares as Python does, order ignored.)
    bool operator==(const OrderedDict &o) const
    {
        if (size() != o.size())
            return false;
        auto a = begin(), b = o.begin();
        for (; a != end(); ++a, ++b)
            if (!(a->first == b->first) || !(a->second == b->second))
                return false;
        return true;
    }

private:
    // The slot of `key`, -1 when missing.
    qsizetype slotOf(const Key &key) const
    {
        if (m_indexed) {
            const auto it = m_index.constFind(key);
            return it == m_index.constEnd() ? -1 : *it;
        }
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i] && m_slots[i]->first == key)
                return qsizetype(i);
        return -1;
    }

    void buildIndex()
    {
        if (m_indexed)
            return;
        m_index.reserve(std::max<qsizetype>(m_size, kSmall + 1));
        for (size_t i = 0; i < m_slots.size(); ++i)
            if (m_slots[i])
                m_index.insert(m_slots[i]->first, qsizetype(i));
        m_indexed = true;
    }

    void compact()
    {
        std::vector<Slot> live;
        live.reserve(size_t(m_size));
        for (auto &slot : m_slots)
            if (slot)
                live.push_back(std::move(slot));
        m_slots = std::move(live);
        if (m_indexed)
            for (size_t i = 0; i < m_slots.size(); ++i)
                m_index[m_slots[i]->first] = qsizetype(i);
        m_holes = 0;
    }

    std::vector<Slot> m_slots;
    QHash<Key, qsizetype> m_index;  // built once the dictionary holds more than kSmall keys
    bool m_indexed = false;
    qsizetype m_size = 0;
    qsizetype m_holes = 0;
};

}  // namespace tvn
