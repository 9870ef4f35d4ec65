/*
 * Holds row or column labels in one of two forms: a range computed from start, step and size while
 * m_levels is empty, or one typed Column per level. Lookups on a range are arithmetic; on a single
 * level of 16 or more labels they go through a hash table that labelHash() builds on first use,
 * and otherwise they scan with Python equality. Copies share that table because it is never
 * changed once published, and set() drops it because the labels it describes have changed. take(),
 * slice(), filter() and append() build a new Index and keep the range form where the result is
 * still a range; inserted() and removed() are built from them.
 */
#include "frame/index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include <QSet>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn {

// First positions of the number and text labels of a one-level index. Python equality makes
// 1, 1.0 and True one key; other kinds of label (datetimes, None, lists) are looked up linearly.
namespace {

// Open addressing over int64 keys: one probe sequence in one flat array, which keeps lookups on
// long integer indexes to about one cache miss. Dense keys get a direct table instead (below).
class FlatIntMap {
public:
    // The first position of every key of an int64 column, on an empty map (no inserts after it);
    // returns true when a key repeats. Keys spanning at most twice their count (a range, ids, a
    // permutation of positions) get a direct table of positions instead of hashing: a quarter of
    // the memory and one load a lookup.
    bool assignFirstPositions(std::span<const int64_t> keys)
    {
        const size_t n = keys.size();
        bool duplicates = false;
        // The direct table stores positions as int32_t, so a column with more rows than that type
        // can count goes to the hashed form.
        if (n > 0 && n < size_t(std::numeric_limits<int32_t>::max())) {
            int64_t lo = keys[0], hi = keys[0];
            for (const int64_t k : keys) {
                lo = std::min(lo, k);
                hi = std::max(hi, k);
            }
            const uint64_t width = uint64_t(hi) - uint64_t(lo);  // exact even when hi - lo overflows
            // Keys 5, 9, 7 give width 4, which is below 6, so m_dense gets 5 entries and ends as
            // 0, -1, 2, -1, 1. Keys 0 and 1000 give width 1000 against 4 and are hashed.
            if (width < 2 * uint64_t(n)) {
                m_denseBase = lo;
                m_dense.assign(size_t(width) + 1, -1);
                int32_t *at = m_dense.data();
                for (size_t k = 0; k < n; ++k) {
                    int32_t &p = at[uint64_t(keys[k]) - uint64_t(lo)];
                    // Only an entry still at -1 is written, so a repeated key keeps the position
                    // of its first occurrence.
                    if (p < 0)
                        p = int32_t(k);
                    else
                        duplicates = true;
                }
                m_isDense = true;
                return duplicates;
            }
        }
        // Inserts land on random slots of a table larger than the caches: the slot of a key a few
        // places ahead is prefetched so that the misses overlap.
        constexpr size_t kAhead = 16;
        reserve(qsizetype(n));
        for (size_t k = 0; k < n; ++k) {
            if (k + kAhead < n)
                prefetch(keys[k + kAhead]);
            if (!insert(keys[k], qsizetype(k)))
                duplicates = true;
        }
        return duplicates;
    }
    void reserve(qsizetype n)
    {
        // The capacity is a power of two, so that m_mask can replace a modulo, and at least twice
        // n: 100 keys get 256 slots. Existing slots are overwritten, so a filled table must be
        // moved aside first, as grow() does.
        size_t cap = 16;
        while (cap < size_t(n) * 2)
            cap <<= 1;
        assignOnHugePages(m_slots, cap, Slot{0, -1});
        m_mask = cap - 1;
    }
    // Inserts when new; returns false when the key was already there.
    bool insert(qint64 key, qsizetype pos)
    {
        // The table stays at most half full, which guarantees an empty slot to end each probe loop
        // here and in value(). With 16 slots the ninth key triggers growth, since (8 + 1) * 2
        // exceeds 16.
        if (m_slots.empty() || (m_used + 1) * 2 > m_slots.size())
            grow();
        for (size_t h = mix(key) & m_mask;; h = (h + 1) & m_mask) {
            Slot &s = m_slots[h];
            if (s.pos < 0) {
                s = Slot{key, pos};
                ++m_used;
                return true;
            }
            // A key that is already present keeps its stored position. Callers insert in ascending
            // row order, so that position is the first one.
            if (s.key == key)
                return false;
        }
    }
    // Brings the first slot of a key into cache ahead of its insert or lookup.
    void prefetch(qint64 key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[mix(key) & m_mask]);
    }
    qsizetype value(qint64 key) const
    {
        if (m_isDense) {
            // Unsigned subtraction lets one comparison check both ends: with base 10, key 9 wraps
            // to a huge offset and fails the test just as a key past the end does. A gap inside
            // the table holds -1, which also reads as missing.
            const uint64_t offset = uint64_t(key) - uint64_t(m_denseBase);
            return offset < m_dense.size() ? qsizetype(m_dense[size_t(offset)]) : -1;
        }
        if (m_slots.empty())
            return -1;
        for (size_t h = mix(key) & m_mask;; h = (h + 1) & m_mask) {
            const Slot &s = m_slots[h];
            // Keys are never removed, so an empty slot in the probe sequence proves that the key
            // is absent.
            if (s.pos < 0)
                return -1;
            if (s.key == key)
                return s.pos;
        }
    }

private:
    struct Slot {
        qint64 key;
        qsizetype pos;  // -1 = empty
    };
    // The slot number uses just the low bits of the result, so the high bits are folded down
    // before and after the multiplication. Without that, keys differing only in their high bits
    // would pile up in the same slots.
    static size_t mix(qint64 key)
    {
        uint64_t x = uint64_t(key);
        x ^= x >> 33;
        x *= 0xff51afd7ed558ccdULL;
        x ^= x >> 33;
        return size_t(x);
    }
    void grow()
    {
        ColumnVector<Slot> old = std::move(m_slots);
        // reserve() doubles its argument again, so the new table has at least four times as many
        // slots as keys and the inserts below cannot trigger another grow(). m_used restarts at
        // zero because insert() counts each key anew.
        reserve(qsizetype(std::max<size_t>(m_used * 2, 8)));
        m_used = 0;
        for (const Slot &s : old)
            if (s.pos >= 0)
                insert(s.key, s.pos);
    }
    ColumnVector<Slot> m_slots;  // large tables on huge pages: a lookup then rarely misses the TLB
    size_t m_mask = 0;
    size_t m_used = 0;
    // Direct form: the position of key k at m_dense[k - m_denseBase], -1 where no key.
    bool m_isDense = false;
    int64_t m_denseBase = 0;
    ColumnVector<int32_t> m_dense;
};

}  // namespace

// Lookup table of a one-level index, from label to first position, split by key kind. It is filled
// while private to labelHash() and is const afterwards, which lets several Index objects and
// threads read it without a lock.
struct Index::LabelHash {
    FlatIntMap ints;
    FlatIntMap floats;  // non-integral numbers, keyed by their bits (each value has one pattern)
    QHash<QString, qsizetype> texts;
    // Covers the hashed labels of the whole index: one repeated label sets it, and positionsOf()
    // then scans for every label.
    bool duplicates = false;
    // Labels counted here are in none of the maps, and repeats among them do not set duplicates,
    // so isUnique() cannot rely on the table when this is set.
    bool others = false;  // some labels are of an unhashed kind
};

namespace {

constexpr qsizetype kHashFrom = 16;  // shorter indexes are scanned

// Says which map a label belongs to. None means the label has no key and must be found by
// comparing with pyEqual().
enum class KeyKind { Int, Float, Text, None };

// A float label: integral values share the int keys (1.0 == 1), NaN is never hashed.
KeyKind floatKey(double x, qint64 &i, double &f)
{
    if (std::isnan(x))
        return KeyKind::None;
    // The magnitude bound keeps the cast within the range of qint64. Infinity passes the trunc()
    // test but fails the bound and becomes a Float key. So 2.0 gives Int 2, while 2.5 gives Float.
    if (std::trunc(x) == x && std::fabs(x) < 9.2e18) {
        i = qint64(x);
        return KeyKind::Int;
    }
    f = x;
    return KeyKind::Float;
}

// Sorts a label into its key kind and fills only the output that belongs to the returned kind; the
// others keep whatever they held. Building and looking up both go through these rules, so a label
// is searched for in the map it was stored in.
KeyKind labelKey(const QVariant &v, qint64 &i, double &f, QString &t)
{
    // The usual label types first, read straight from the variant.
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
        i = *static_cast<const qlonglong *>(v.constData());
        return KeyKind::Int;
    case QMetaType::Int:
        i = *static_cast<const int *>(v.constData());
        return KeyKind::Int;
    case QMetaType::Double:
        return floatKey(*static_cast<const double *>(v.constData()), i, f);
    default:
        break;
    }
    switch (pyKind(v)) {
    case PyKind::Int:
        i = v.toLongLong();
        return KeyKind::Int;
    case PyKind::Bool:
        i = v.toBool() ? 1 : 0;
        return KeyKind::Int;
    case PyKind::Float:
        return floatKey(v.toDouble(), i, f);
    case PyKind::Str:
        t = v.toString();
        return KeyKind::Text;
    default:
        return KeyKind::None;
    }
}

}  // namespace

Index::Index(const Index &other)
{
    copyFrom(other);
}

// m_levels and m_names are moved, but the range fields and the table are copied, so the source
// also keeps its reference to the table. Once its levels are gone, labelHash() returns null for it
// and the table is not consulted.
Index::Index(Index &&other) noexcept
    : m_start(other.m_start), m_step(other.m_step), m_size(other.m_size), m_levels(std::move(other.m_levels)),
      m_names(std::move(other.m_names))
{
    shareTable(other);
}

Index &Index::operator=(const Index &other)
{
    if (this != &other)
        copyFrom(other);
    return *this;
}

Index &Index::operator=(Index &&other) noexcept
{
    // Without this test a self-move would move m_levels onto itself and could lose the labels.
    if (this != &other) {
        m_start = other.m_start;
        m_step = other.m_step;
        m_size = other.m_size;
        m_levels = std::move(other.m_levels);
        m_names = std::move(other.m_names);
        shareTable(other);
    }
    return *this;
}

void Index::copyFrom(const Index &other)
{
    m_start = other.m_start;
    m_step = other.m_step;
    m_size = other.m_size;
    m_levels = other.m_levels;
    m_names = other.m_names;
    shareTable(other);
}

// Adopts the other index's table, if it has one, so that a copy need not rebuild it. This is valid
// only where the labels are taken over unchanged, as in the copy and move members.
void Index::shareTable(const Index &other)
{
    // The plain pointer is taken from the shared one held here, never read from other on its own.
    std::shared_ptr<const LabelHash> table = other.m_hash.load();
    // The raw pointer has to be read before the shared one is moved away. Storing it first also
    // means m_table no longer points at the previous table when the next line releases it.
    m_table.store(table.get(), std::memory_order_release);
    m_hash.store(std::move(table));
}

// Returns the table, building it on the first call, or null for a range, several levels or a short
// index, in which case callers use arithmetic or scan. m_table is a quick raw view of the table
// that m_hash owns, so the result is valid only until this index is assigned to or changed by
// set().
const Index::LabelHash *Index::labelHash() const
{
    if (m_levels.size() != 1)
        return nullptr;
    if (const LabelHash *existing = m_table.load(std::memory_order_acquire))
        return existing;
    if (size() < kHashFrom)
        return nullptr;
    auto table = std::make_shared<LabelHash>();
    const Column &c = m_levels.front();
    const qsizetype n = c.size();
    auto addInt = [&](qint64 key, qsizetype pos) {
        if (!table->ints.insert(key, pos))
            table->duplicates = true;
    };
    auto addFloat = [&](double key, qsizetype pos) {
        if (!table->floats.insert(std::bit_cast<qint64>(key), pos))
            table->duplicates = true;
    };
    auto addText = [&](const QString &key, qsizetype pos) {
        // QHash::insert() would replace the stored position with the later one, so a known text is
        // left alone to keep its first position.
        if (table->texts.contains(key))
            table->duplicates = true;
        else
            table->texts.insert(key, pos);
    };
    qint64 i = 0;
    double f = 0;
    QString t;
    auto addLabel = [&](const QVariant &label, qsizetype pos) {
        switch (labelKey(label, i, f, t)) {
        case KeyKind::Int:
            addInt(i, pos);
            break;
        case KeyKind::Float:
            addFloat(f, pos);
            break;
        case KeyKind::Text:
            addText(t, pos);
            break;
        case KeyKind::None:
            table->others = true;
            break;
        }
    };
    // Integer and float columns are read from their raw spans, which avoids making a QVariant per
    // cell. Each branch visits the rows in ascending order, which is what makes the stored
    // positions the first ones.
    switch (c.dtype()) {
    case DType::Int64:
        table->duplicates = table->ints.assignFirstPositions(c.int64s());
        break;
    case DType::Float64: {
        const auto v = c.doubles();
        // Only the integer map is sized in advance; the float map grows on demand, since integral
        // values such as 3.0 go to the integer map.
        table->ints.reserve(n);
        for (qsizetype k = 0; k < n; ++k) {
            switch (floatKey(v[size_t(k)], i, f)) {
            case KeyKind::Int:
                addInt(i, k);
                break;
            case KeyKind::Float:
                addFloat(f, k);
                break;
            default:
                table->others = true;
                break;
            }
        }
        break;
    }
    case DType::Object: {
        const auto cells = c.objects();
        for (qsizetype k = 0; k < n; ++k)
            addLabel(cells[size_t(k)], k);
        break;
    }
    default:
        for (qsizetype k = 0; k < n; ++k)
            addLabel(c.at(k), k);
        break;
    }
    // Another thread may have built the same table meanwhile: the first one stored is kept.
    std::shared_ptr<const LabelHash> result = std::move(table);
    std::shared_ptr<const LabelHash> expected;
    // The exchange succeeds only while m_hash is still null. On failure expected receives the
    // table already stored, this one is discarded, and the pointer published below is owned by
    // m_hash in either case.
    if (!m_hash.compare_exchange_strong(expected, result))
        result = std::move(expected);
    m_table.store(result.get(), std::memory_order_release);
    return result.get();
}

Index::Index(Column labels, const QVariant &name)
{
    m_levels.push_back(std::move(labels));
    // A missing name is stored as an empty list, the same form setNames() uses; names() pads it
    // again for callers.
    if (!isNone(name))
        m_names = {name};
}

Index Index::range(qint64 start, qint64 stop, qint64 step)
{
    if (step == 0)
        throw ValueError(QStringLiteral("Step must not be zero"));
    Index idx;
    idx.m_start = start;
    idx.m_step = step;
    const qint64 span = step > 0 ? stop - start : start - stop;
    const qint64 st = step > 0 ? step : -step;
    // Rounds up so that a partial last step still counts: 0 to 10 by 3 gives (10 + 2) / 3 = 4
    // labels (0, 3, 6, 9), and 5 to 0 by -2 gives (5 + 1) / 2 = 3 (5, 3, 1). A stop on the wrong
    // side of start gives an empty range.
    idx.m_size = span <= 0 ? 0 : (span + st - 1) / st;
    return idx;
}

Index Index::fromValues(const QVariantList &labels, const QVariant &name)
{
    // With no value to infer a type from, an empty list is given object dtype explicitly.
    if (labels.isEmpty())
        return Index(Column(DType::Object, 0), name);
    return Index(Column::fromValues(labels), name);
}

Index Index::fromStrings(const QStringList &labels, const QVariant &name)
{
    return Index(Column::fromStrings(labels), name);
}

Index Index::multi(std::vector<Column> levels, const QVariantList &names)
{
    if (levels.empty())
        return Index();
    // size() reads the first level only, so levels of unequal length must be refused here.
    for (const Column &c : levels)
        if (c.size() != levels.front().size())
            throw ValueError(QStringLiteral("all arrays must be same length"));
    if (!names.isEmpty() && names.size() != qsizetype(levels.size()))
        throw ValueError(QStringLiteral("Length of names must match number of levels in MultiIndex."));
    Index idx;
    idx.m_levels = std::move(levels);
    idx.m_names = names;
    return idx;
}

Index Index::fromTuples(const QList<QVariantList> &tuples, const QVariantList &names)
{
    // The depth is the longest of the names and all tuples, and shorter tuples are padded with
    // null: ("a", 1) and ("b") become the levels a, b and 1, null.
    qsizetype nl = names.size();
    for (const QVariantList &t : tuples)
        nl = std::max(nl, t.size());
    std::vector<QVariantList> cols(static_cast<size_t>(nl));
    for (const QVariantList &t : tuples)
        for (qsizetype l = 0; l < nl; ++l)
            cols[size_t(l)].append(l < t.size() ? t[l] : QVariant());
    std::vector<Column> levels;
    for (const QVariantList &c : cols)
        levels.push_back(c.isEmpty() ? Column(DType::Object, 0) : Column::fromValues(c));
    if (levels.size() == 1) {
        Index idx(levels.front());
        idx.setNames(names);
        return idx;
    }
    return multi(std::move(levels), names);
}

qsizetype Index::size() const
{
    return m_levels.empty() ? m_size : m_levels.front().size();
}

// Range labels are computed, a single level returns its cell, and several levels return the row as
// a QVariantList that stands for the tuple.
QVariant Index::at(qsizetype pos) const
{
    if (pos < 0 || pos >= size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(pos).arg(size()));
    if (m_levels.empty())
        return qlonglong(m_start + m_step * pos);
    if (m_levels.size() == 1)
        return m_levels.front().at(pos);
    QVariantList tuple;
    for (const Column &c : m_levels)
        tuple.append(c.at(pos));
    return tuple;
}

QVariantList Index::toList() const
{
    QVariantList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i));
    return out;
}

QStringList Index::toStringList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i) {
        const QVariant v = at(i);
        if (isMulti()) {
            QStringList parts;
            // Parts of a tuple are written with pyRepr(), as Python prints them inside a tuple,
            // while a plain label uses pyStr().
            for (const QVariant &p : v.toList())
                parts << pyRepr(p);
            out << QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
        } else {
            out << pyStr(v);
        }
    }
    return out;
}

// Gives the labels of one level as a Column. For a range the column is computed anew on each call,
// so a loop should fetch it once.
Column Index::level(int level) const
{
    if (m_levels.empty()) {
        if (level != 0)
            throw IndexError(QStringLiteral("Too many levels: Index has only 1 level, not %1").arg(level + 1));
        ColumnVector<int64_t> v(static_cast<size_t>(m_size));
        for (qsizetype i = 0; i < m_size; ++i)
            v[size_t(i)] = m_start + m_step * i;
        return Column::fromInt64(std::move(v));
    }
    if (level < 0 || level >= int(m_levels.size()))
        throw IndexError(
            QStringLiteral("Too many levels: Index has only %1 levels, not %2").arg(m_levels.size()).arg(level + 1));
    return m_levels[size_t(level)];
}

DType Index::dtype() const
{
    if (m_levels.empty())
        return DType::Int64;
    // With several levels each label is a tuple, so the index as a whole is object whatever its
    // levels hold.
    if (m_levels.size() > 1)
        return DType::Object;
    return m_levels.front().dtype();
}

QVariantList Index::names() const
{
    QVariantList out = m_names;
    // Pads with nulls up to the number of levels, so callers can index the result by level even
    // when no name is stored.
    while (out.size() < nlevels())
        out.append(QVariant());
    return out;
}

void Index::setName(const QVariant &name)
{
    QVariantList n = names();
    n[0] = name;
    setNames(n);
}

void Index::setNames(const QVariantList &names)
{
    if (!names.isEmpty() && names.size() != nlevels())
        throw ValueError(QStringLiteral("Length of names must match number of levels in MultiIndex."));
    m_names = names;
    // A list in which all names are missing is stored as an empty one, so an unnamed index has a
    // single stored form. Passing an empty list therefore clears the names.
    bool allNone = true;
    for (const QVariant &n : m_names)
        allNone = allNone && isNone(n);
    if (allNone)
        m_names.clear();
}

// Returns the first position of a label, or -1. positionsOf() relies on it for ranges and for
// indexes without repeats.
qsizetype Index::indexOf(const QVariant &label) const
{
    if (m_levels.empty()) {
        const PyKind k = pyKind(label);
        if (k != PyKind::Int && k != PyKind::Float && k != PyKind::Bool)
            return -1;
        const double x = label.toDouble();
        if (x != double(qint64(x)))
            return -1;
        const qint64 off = qint64(x) - m_start;
        // A label between two steps is not in the range. With start 0 and step 3, label 7 leaves
        // remainder 1 and is missing, while 9 gives position 3. The division also works for
        // negative steps: start 10, step -2, label 6 gives -4 / -2 = 2.
        if (off % m_step != 0)
            return -1;
        const qint64 pos = off / m_step;
        return pos >= 0 && pos < m_size ? pos : -1;
    }
    // For integer, float and text labels the table's answer is final, including -1. Only labels
    // without a key go on to the scan.
    if (const auto table = labelHash()) {
        qint64 i = 0;
        double f = 0;
        QString t;
        switch (labelKey(label, i, f, t)) {
        case KeyKind::Int:
            return table->ints.value(i);
        case KeyKind::Float:
            return table->floats.value(std::bit_cast<qint64>(f));
        case KeyKind::Text:
            return table->texts.value(t, -1);
        case KeyKind::None:
            break;  // scanned below
        }
    }
    const qsizetype n = size();
    if (m_levels.size() == 1) {
        const Column &c = m_levels.front();
        // Only text cells can equal a text label, so this compares strings directly and skips
        // pyEqual() for each cell.
        if (c.dtype() == DType::Object && pyKind(label) == PyKind::Str) {
            const QString text = label.toString();
            const auto cells = c.objects();
            for (qsizetype i = 0; i < n; ++i)
                if (cells[size_t(i)].metaType().id() == QMetaType::QString && cells[size_t(i)].toString() == text)
                    return i;
            return -1;
        }
        for (qsizetype i = 0; i < n; ++i)
            if (pyEqual(c.at(i), label))
                return i;
        return -1;
    }
    for (qsizetype i = 0; i < n; ++i)
        if (pyEqual(at(i), label))
            return i;
    return -1;
}

std::vector<qsizetype> Index::positionsOf(const QVariant &label) const
{
    std::vector<qsizetype> out;
    if (m_levels.empty()) {
        const qsizetype p = indexOf(label);
        if (p >= 0)
            out.push_back(p);
        return out;
    }
    if (const auto table = labelHash(); table && !table->duplicates) {
        qint64 i = 0;
        double f = 0;
        QString t;
        // The duplicates flag says nothing about labels without a key, which may repeat unnoticed,
        // so those go on to the full scan.
        if (labelKey(label, i, f, t) != KeyKind::None) {
            const qsizetype p = indexOf(label);
            if (p >= 0)
                out.push_back(p);
            return out;
        }
    }
    for (qsizetype i = 0; i < size(); ++i)
        if (pyEqual(at(i), label))
            out.push_back(i);
    return out;
}

bool Index::isUnique() const
{
    if (m_levels.empty())
        return true;
    if (const auto table = labelHash(); table && !table->others)
        return !table->duplicates;
    QSet<QString> seen;
    for (qsizetype i = 0; i < size(); ++i) {
        const QVariant v = at(i);
        // Numbers are keyed by value so 1 and 1.0 collide, as in Python.
        const PyKind k = pyKind(v);
        // The prefix keeps kinds apart, so that the number 1 and the text "1" get different keys.
        const QString key = (k == PyKind::Int || k == PyKind::Float || k == PyKind::Bool)
                                ? QStringLiteral("n:") + pyFloatRepr(v.toDouble())
                                : pyTypeName(v) + QLatin1Char(':') + pyRepr(v);
        if (seen.contains(key))
            return false;
        seen.insert(key);
    }
    return true;
}

Index Index::take(std::span<const qsizetype> positions) const
{
    Index out;
    out.m_names = m_names;
    if (m_levels.empty()) {
        // A contiguous ascending run stays a range (the common case after a filter of a slice).
        bool contiguous = true;
        // An empty list or a single position also counts as contiguous and yields a range.
        for (size_t k = 1; k < positions.size() && contiguous; ++k)
            contiguous = positions[k] == positions[k - 1] + 1;
        ColumnVector<int64_t> labels = uninitialisedCells<int64_t>(contiguous ? 0 : positions.size());
        int64_t *dst = labels.data();
        std::atomic<bool> outside{false};
        const std::size_t bytesPerRow = sizeof(qsizetype) + (contiguous ? 0 : sizeof(int64_t));
        const unsigned chunks = parallelChunkCountForBytes(positions.size(), bytesPerRow, detail::kStreamBytesPerChunk);
        parallelChunks(positions.size(), chunks, [&](unsigned, size_t b, size_t e) {
            bool bad = false;
            // Workers only note that a position is bad. The exception is thrown after the loop,
            // where a second pass in order reports the first bad position, independent of how the
            // chunks were split.
            for (size_t k = b; k < e; ++k)
                bad |= positions[k] < 0 || positions[k] >= m_size;
            if (!contiguous) {
                const qint64 start = m_start, step = m_step;  // not reloaded after each store
                for (size_t k = b; k < e; ++k)
                    dst[k] = start + step * positions[k];
            }
            if (bad)
                outside.store(true, std::memory_order_relaxed);
        });
        if (outside.load())
            for (const qsizetype p : positions)
                if (p < 0 || p >= m_size)
                    throw IndexError(
                        QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(p).arg(m_size));
        if (contiguous) {
            // With start 100 and step 5, positions 2, 3, 4 give a range with start 110, step 5 and
            // size 3. The bounds check has already passed, so positions[0] is valid here.
            out.m_start = positions.empty() ? 0 : m_start + m_step * positions[0];
            out.m_step = positions.empty() ? 1 : m_step;
            out.m_size = qsizetype(positions.size());
            return out;
        }
        out.m_levels.push_back(Column::fromInt64(std::move(labels)));
        return out;
    }
    for (const Column &c : m_levels)
        out.m_levels.push_back(c.take(positions));
    return out;
}

Index Index::slice(qsizetype start, qsizetype count) const
{
    const qsizetype n = size();
    start = std::clamp<qsizetype>(start, 0, n);
    // The count is limited after start has been clamped, so the slice never passes the end: start
    // 8 and count 5 on 10 labels give 2.
    count = std::clamp<qsizetype>(count, 0, n - start);
    Index out;
    out.m_names = m_names;
    if (m_levels.empty()) {
        out.m_start = m_start + m_step * start;
        out.m_step = m_step;
        out.m_size = count;
        return out;
    }
    for (const Column &c : m_levels)
        out.m_levels.push_back(c.slice(start, count));
    return out;
}

Index Index::filter(std::span<const uint8_t> mask) const
{
    return filter(mask, detail::planMask(mask));
}

// Takes a ready plan so that one plan can serve several filters with the same mask. The plan must
// have been made from this very mask, since its offsets decide where each chunk writes.
Index Index::filter(std::span<const uint8_t> mask, const detail::MaskPlan &plan) const
{
    if (qsizetype(mask.size()) != size())
        throw ValueError(QStringLiteral("Item wrong length %1 instead of %2.").arg(mask.size()).arg(size()));
    Index out;
    out.m_names = m_names;
    if (m_levels.empty()) {
        const size_t kept = plan.kept();
        size_t first = 0, last = 0;  // the first kept cell and one past the last
        // offset[c] is the number of cells kept before chunk c, so a larger next offset means that
        // the chunk keeps something. Each such chunk overwrites last, leaving the value of the
        // final one, while first is set only by the chunk with nothing kept before it.
        for (unsigned c = 0; c < plan.chunks; ++c)
            if (plan.offset[c + 1] > plan.offset[c]) {
                last = plan.lastKept[c];
                if (plan.offset[c] == 0) {
                    // Without a run list the search begins at the chunk's first cell, using the
                    // same split as the parallel loop. It needs no end test because this chunk is
                    // known to keep at least one cell.
                    first = plan.byRuns[c] ? plan.runs[c].front().begin : mask.size() * c / plan.chunks;
                    while (!mask[first])
                        ++first;
                }
            }
        // Mask 0, 1, 1, 1, 0 has first 1, last 4 and 3 kept, so there are no gaps and it stays a
        // range. Mask 0, 1, 0, 1 spans 3 cells but keeps 2, so its labels must be written out.
        if (kept == 0 || last - first == kept) {
            // One unbroken run stays a range.
            out.m_start = kept ? m_start + m_step * qint64(first) : 0;
            out.m_step = m_step;
            out.m_size = qsizetype(kept);
            return out;
        }
        ColumnVector<int64_t> labels = uninitialisedCells<int64_t>(kept);
        int64_t *dst = labels.data();
        // Locals: the label stores could alias the members, which would be reloaded every cell.
        const qint64 start = m_start, step = m_step;
        parallelChunks(mask.size(), plan.chunks, [&](unsigned c, size_t b, size_t) {
            // Each chunk writes to its own stretch of the output, starting after all cells kept
            // before it. The chunks therefore need no locking and the labels stay in row order.
            int64_t *w = dst + plan.offset[c];
            if (plan.byRuns[c]) {
                for (const detail::MaskRun &r : plan.runs[c]) {
                    const size_t from = r.begin, count = r.end - r.begin;  // not reloaded after each store
                    for (size_t k = 0; k < count; ++k)
                        w[k] = start + step * qint64(from + k);
                    w += count;
                }
                return;
            }
            detail::forKeptCells(mask.data(), b, plan.lastKept[c], [&](size_t k) { *w++ = start + step * qint64(k); });
        });
        out.m_levels.push_back(Column::fromInt64(std::move(labels)));
        return out;
    }
    out.m_levels = Column::filter(m_levels, mask, plan);
    return out;
}

Index Index::append(const Index &other) const
{
    if (m_levels.empty() && other.m_levels.empty()) {
        if (other.m_size == 0)
            return *this;
        if (m_size == 0)
            return other;
        // The ranges join when the second starts where the first would continue: 0 to 5 followed
        // by 5 to 8 becomes one range of 8. The step of a one-label range has no effect on its
        // labels, so it need not match.
        if (other.m_start == m_start + m_step * m_size && (other.m_step == m_step || other.m_size == 1)) {
            Index out = *this;
            out.m_size += other.m_size;
            return out;
        }
    }
    if (nlevels() != other.nlevels()) {
        // Mixed depths: pandas falls back to an object index of tuples and values.
        QVariantList all = toList();
        all.append(other.toList());
        std::vector<QVariant> cells(all.begin(), all.end());
        return Index(Column::fromObjects(std::move(cells)));
    }
    std::vector<Column> levels;
    for (int l = 0; l < nlevels(); ++l) {
        // level() turns a range into an int64 column, so a range and a labelled index can be
        // joined here.
        const Column parts[2] = {level(l), other.level(l)};
        levels.push_back(Column::concat(parts));
    }
    Index out;
    out.m_levels = std::move(levels);
    // Names survive only when both sides agree. The comparison uses the padded lists, so unnamed
    // indexes of equal depth match.
    out.m_names = names() == other.names() ? m_names : QVariantList();
    return out;
}

// Replaces one label. For several levels the label is read as a list, and levels beyond its end
// are set to null.
void Index::set(qsizetype pos, const QVariant &label)
{
    if (isMulti()) {
        const QVariantList parts = label.toList();
        for (size_t l = 0; l < m_levels.size(); ++l)
            m_levels[l].set(pos, qsizetype(l) < parts.size() ? parts[qsizetype(l)] : QVariant());
        // The table still describes the old labels, so it must go. The raw pointer is cleared
        // first, because clearing m_hash may free the table; copies that share it hold their own
        // reference.
        m_table.store(nullptr);
        m_hash.store(nullptr);
        return;
    }
    // A range cannot hold an arbitrary label, so it is first written out as a column. From then on
    // m_levels is not empty and the range fields are ignored.
    if (m_levels.empty())
        m_levels.push_back(level(0));
    m_levels.front().set(pos, label);
    m_table.store(nullptr);
    m_hash.store(nullptr);
}

Index Index::inserted(qsizetype pos, const QVariant &label) const
{
    pos = std::clamp<qsizetype>(pos, 0, size());
    const Index head = slice(0, pos), tail = slice(pos, size() - pos);
    Index one;
    if (isMulti()) {
        one = fromTuples({label.toList()});
    } else {
        one = fromValues({label});
    }
    Index out = head.append(one).append(tail);
    // The inserted piece is unnamed, so append() drops the names of a named index; they are put
    // back here.
    out.m_names = m_names;
    return out;
}

Index Index::removed(std::span<const qsizetype> positions) const
{
    std::vector<uint8_t> keep(size_t(size()), 1);
    for (qsizetype p : positions) {
        if (p < 0 || p >= size())
            throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(p).arg(size()));
        // Repeated positions clear the same mask cell, so they have no further effect. Since
        // filter() keeps unbroken runs, removing position 0 from a range leaves a range.
        keep[size_t(p)] = 0;
    }
    return filter(keep);
}

// Compares labels by Python equality and ignores names and storage form, so a range equals a
// column holding the same numbers.
bool Index::equals(const Index &other) const
{
    if (size() != other.size() || nlevels() != other.nlevels())
        return false;
    // Two ranges are compared without visiting their labels. Empty ranges are equal whatever their
    // start, and the step does not matter when there is a single label.
    if (m_levels.empty() && other.m_levels.empty())
        return m_size == 0 || (m_start == other.m_start && (m_step == other.m_step || m_size == 1));
    for (qsizetype i = 0; i < size(); ++i)
        if (!pyEqual(at(i), other.at(i)))
            return false;
    return true;
}

}  // namespace tvn
