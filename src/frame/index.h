#pragma once
// Index: the labels of one axis of a frame (row labels, and column labels too).
//
// Three forms, as in pandas:
//  - a range (RangeIndex: start, step, size), the usual row labels; costs nothing per row;
//  - one level of labels held in a Column (int64, float64, object texts, datetime64...);
//  - several levels (MultiIndex): one Column per level, a label is then a QVariantList tuple.
// Each level may carry a name (None when unnamed). Index is a copy-on-write value like Column.
#include <atomic>
#include <memory>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include "frame/column.h"

namespace tvn {

class Index {
public:
    Index() = default;  // empty range
    Index(const Index &other);
    Index(Index &&other) noexcept;
    Index &operator=(const Index &other);
    Index &operator=(Index &&other) noexcept;
    ~Index() = default;
    // One level of labels.
    explicit Index(Column labels, const QVariant &name = QVariant());
    static Index range(qsizetype size) { return range(0, size, 1); }
    // Labels start, start + step, ... up to (not including) stop, as Python's range.
    static Index range(qint64 start, qint64 stop, qint64 step = 1);
    // Labels typed by pandas' inference (Column::fromValues; empty gives an empty object index).
    static Index fromValues(const QVariantList &labels, const QVariant &name = QVariant());
    static Index fromStrings(const QStringList &labels, const QVariant &name = QVariant());
    // Several levels of equal length; names has one entry per level (or is empty: all unnamed).
    static Index multi(std::vector<Column> levels, const QVariantList &names = {});
    // Several levels from a list of tuples (each a QVariantList of one value per level).
    static Index fromTuples(const QList<QVariantList> &tuples, const QVariantList &names = {});

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }
    int nlevels() const { return m_levels.empty() ? 1 : int(m_levels.size()); }
    bool isMulti() const { return m_levels.size() > 1; }
    bool isRange() const { return m_levels.empty(); }
    qint64 rangeStart() const { return m_start; }
    qint64 rangeStep() const { return m_step; }

    // The label at a position: a value for one level, a QVariantList tuple for several.
    QVariant at(qsizetype pos) const;
    QVariant operator[](qsizetype pos) const { return at(pos); }
    QVariantList toList() const;
    // Labels as texts (str of each value; tuples joined as Python prints them).
    QStringList toStringList() const;

    // The labels of one level as a Column (a range is materialised as int64).
    Column level(int level = 0) const;
    // The dtype of a one-level index ("int64" for a range); object for several levels.
    DType dtype() const;

    QVariant name() const { return m_names.isEmpty() ? QVariant() : m_names.first(); }
    QVariantList names() const;  // one per level
    void setName(const QVariant &name);
    void setNames(const QVariantList &names);

    // First position of a label (Python equality: 1 == 1.0), -1 when missing. Number and text
    // labels of a long index are found through a hash table built on the first lookup.
    qsizetype indexOf(const QVariant &label) const;
    bool contains(const QVariant &label) const { return indexOf(label) >= 0; }
    // Every position holding the label.
    std::vector<qsizetype> positionsOf(const QVariant &label) const;
    bool isUnique() const;

    Index take(std::span<const qsizetype> positions) const;
    Index slice(qsizetype start, qsizetype count) const;
    Index filter(std::span<const uint8_t> mask) const;
    // The same with the mask's split already made (a frame filters its index and columns on one).
    Index filter(std::span<const uint8_t> mask, const detail::MaskPlan &plan) const;
    // The labels with others appended (pandas Index.append).
    Index append(const Index &other) const;
    // Label at a position replaced (a range turns into an int64 level first).
    void set(qsizetype pos, const QVariant &label);
    // Insert / remove one label (a range becomes a level when it must).
    Index inserted(qsizetype pos, const QVariant &label) const;
    Index removed(std::span<const qsizetype> positions) const;

    // Same labels in the same order (names ignored), as pandas' Index.equals.
    bool equals(const Index &other) const;
    bool operator==(const Index &other) const { return equals(other) && names() == other.names(); }

private:
    struct LabelHash;
    const LabelHash *labelHash() const;
    void copyFrom(const Index &other);
    void shareTable(const Index &other);

    qint64 m_start = 0, m_step = 1;
    qsizetype m_size = 0;          // range form only
    std::vector<Column> m_levels;  // empty = range
    QVariantList m_names;          // one per level; empty = all None
    // Lookup table of a one-level index, built lazily; labels never change under it (set() drops it).
    // m_table is the same table as a plain pointer, so a lookup costs no reference counting; it is
    // kept alive by m_hash, which is only replaced by non-const members.
    mutable std::atomic<std::shared_ptr<const LabelHash>> m_hash;
    mutable std::atomic<const LabelHash *> m_table{nullptr};
};

}  // namespace tvn
