/*
 * Implements a typed column of cells as an implicitly shared ColumnData: copies of a Column point
 * to the same storage until one of them is written through a non-const access, which detaches it
 * first. A type tag says which of ColumnData's vectors holds the cells, and code here branches on
 * that tag. Factories move a finished vector into a fresh ColumnData, while take, filter, concat
 * and the splices check their rows, allocate unwritten results and let several threads fill
 * disjoint ranges of them. Fixed-size cells are moved there as raw bytes by width; object cells
 * are QVariants that need real construction and so follow paths of their own. Types without a
 * missing value (int64, bool) are converted before a missing cell can enter them.
 */
#include "frame/column.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include <QDateTime>

#include "base/dict.h"
#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn {

namespace {

// Storage of object cells: as every column's cells, except that a cell constructed from NoInitCell
// is left unbuilt, for a pass on several threads that builds every cell right after (builtObjects).
template <typename T> class ObjectAllocator : public ColumnAllocator<T> {
public:
    ObjectAllocator() noexcept = default;
    template <typename U> ObjectAllocator(const ObjectAllocator<U> &) noexcept {}
    using ColumnAllocator<T>::construct;
    // Hides the base overload of the same signature, which would run QVariant's default
    // constructor. Until a builder has placed a QVariant in it, such a cell is raw memory that
    // must not be read, assigned or destroyed.
    template <typename U> void construct(U *, NoInitCell) noexcept {}
    // Cells are destroyed by their owner alone: ColumnData's destructor destroys every cell (long
    // columns on several threads), and nothing else in this file shrinks a vector of cells.
    template <typename U> void destroy(U *) noexcept {}
    // Instances carry no state, so storage taken by one can be freed by another, and moving a
    // vector hands its buffer over whole. A move cell by cell would leave the old cells to
    // destroy(), which does nothing.
    template <typename U> bool operator==(const ObjectAllocator<U> &) const noexcept { return true; }
};

using ObjectCells = std::vector<QVariant, ObjectAllocator<QVariant>>;

// Cells per piece of a pass over object cells (each a call through the value's type).
constexpr std::size_t kObjectsPerPiece = std::size_t(1) << 18;
// A column this short that a take repeats is copied per piece first (see take()).
constexpr std::size_t kFewObjects = 64;

// n object cells, built by build(cells, begin, end), which constructs (placement new) every cell
// of its range; long ranges are built by several threads, each first touching its own pages.
// build must not throw.
template <typename F> ObjectCells builtObjects(std::size_t n, F &&build)
{
    // The vector already reports n cells here although none exists yet, so it may leave this
    // function only after build has covered all of [0, n).
    ObjectCells out(detail::NoInitIterator(0), detail::NoInitIterator(std::ptrdiff_t(n)));
    QVariant *cells = out.data();
    // Fewer than 2 * 2^18 cells stay on the calling thread; 800000 cells give 800000 / 262144 = 3
    // chunks at most. The body is noexcept because an exception half way would leave a vector that
    // counts cells never built, and the process ends instead.
    parallelChunks(n, parallelChunkCount(n, kObjectsPerPiece),
                   [&](unsigned, std::size_t b, std::size_t e) noexcept { build(cells, b, e); });
    return out;
}

// A value whose shared text (if any) is a copy of its own, so the cells one thread builds from it
// count references on their own text, not all threads on one.
QVariant privateCopy(const QVariant &v)
{
    // Copying the QVariant, or the QString out of it, would only add a reference to the same text.
    // Building a QString from pointer and length allocates a new one. Values of other types come
    // back as plain copies and keep whatever they share.
    if (v.typeId() == QMetaType::QString) {
        const QString text = v.toString();
        return QVariant(QString(text.constData(), text.size()));
    }
    return v;
}

}  // namespace

// The storage behind a Column. Only the vector that belongs to `type` holds cells (i serves two
// types), the others stay empty. The defaulted copy constructor is what a detach runs: it copies
// the vectors, but `block` and `cats` are shared pointers, so a detached view is still a view and
// categories are not duplicated.
class ColumnData : public QSharedData {
public:
    DType type = DType::Float64;
    ColumnVector<double> f;
    // Float64 cells kept in a block shared by many columns (a long table split into views):
    // read in place; the first write copies them into f.
    std::shared_ptr<const ColumnVector<double>> block;
    // Read only while `block` is set; blockOffset + blockSize then lies within the block, which
    // doublesView() checks. Both keep stale values after the first write has dropped the block.
    size_t blockOffset = 0, blockSize = 0;
    ColumnVector<int64_t> i;  // int64 and datetime64 cells
    ColumnVector<uint8_t> b;
    ObjectCells o;
    // Category cells: an index into `cats`, or -1 for a missing cell.
    ColumnVector<int32_t> c;
    std::shared_ptr<const Column> cats;  // immutable once built, shared between copies

    // The pool exists before any column: a column held by a static is then destroyed before
    // the pool, which its destructor may use.
    ColumnData() { (void)Executor::threadCount(); }
    ColumnData(const ColumnData &) = default;
    ~ColumnData()
    {
        // Every object cell is destroyed here (the allocator leaves it to us): long columns on
        // several threads, each cell a call through its value's type (often a text's count).
        QVariant *cells = o.data();
        // Columns of other types end here too: their `o` is empty and the range destroys nothing.
        if (o.size() < kObjectsPerPiece) {
            std::destroy(cells, cells + o.size());
            return;
        }
        parallelChunks(
            o.size(), parallelChunkCount(o.size(), kObjectsPerPiece),
            [cells](unsigned, std::size_t b, std::size_t e) noexcept { std::destroy(cells + b, cells + e); });
    }

    qsizetype size() const
    {
        // A float64 view has an empty f, so its length has to come from blockSize; asking f would
        // report 0 cells.
        switch (type) {
        case DType::Float64:
            return qsizetype(block ? blockSize : f.size());
        case DType::Int64:
        case DType::DateTime64:
            return qsizetype(i.size());
        case DType::Bool:
            return qsizetype(b.size());
        case DType::Object:
            return qsizetype(o.size());
        case DType::Category:
            return qsizetype(c.size());
        default:
            break;
        }
        return 0;
    }
    std::span<const double> doubles() const
    {
        return block ? std::span<const double>(block->data() + blockOffset, blockSize) : std::span<const double>(f);
    }
    // Gives the float64 cells for writing, turning a view into a column with cells of its own.
    // Called through a non-const d, so the ColumnData is already unshared; the block still is
    // shared and must not be written.
    std::span<double> writableDoubles()
    {
        if (block) {
            // The span points into the block, so the copy has to come before the reset, which may
            // free the block if this was its last user.
            const auto cells = doubles();
            f.assign(cells.begin(), cells.end());
            block.reset();
        }
        return f;
    }
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

[[noreturn]] void wrongType(DType have, const char *want)
{
    throw TypeError(QStringLiteral("column of dtype %1 has no %2 cells").arg(dtypeName(have), QLatin1String(want)));
}

bool isFloatNaN(const QVariant &v)
{
    return pyKind(v) == PyKind::Float && std::isnan(v.toDouble());
}

// None or a float NaN: what pandas treats as missing in an object cell.
bool isMissingValue(const QVariant &v)
{
    return isNone(v) || isFloatNaN(v);
}

// Qt counts milliseconds and the cells count nanoseconds: 1500 ms after the epoch becomes
// 1500000000. An invalid QDateTime maps to kNaT, and fromNs() maps kNaT back to an invalid one.
int64_t toNs(const QDateTime &dt)
{
    if (!dt.isValid())
        return Column::kNaT;
    return dt.toMSecsSinceEpoch() * 1000000;
}

QDateTime fromNs(int64_t ns)
{
    if (ns == Column::kNaT)
        return QDateTime();
    // Floor division so times before 1970 keep the right millisecond.
    int64_t ms = ns / 1000000;
    // Integer division rounds toward zero. For ns = -1500000 it gives -1 with remainder -500000,
    // so one more is taken off and the result is -2 ms; -2000000 has no remainder and stays at -2.
    // Digits below a millisecond are lost.
    if (ns % 1000000 < 0)
        --ms;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// Tells whether a float can be kept in an int64 cell unchanged: 3.0 can, 2.5, NaN and infinities
// cannot. The limit 9.2e18 lies just under 2^63 (about 9.223e18), so the cast to int64_t that
// follows in set() stays in range.
bool isIntegral(double x)
{
    return std::isfinite(x) && std::trunc(x) == x && std::fabs(x) < 9.2e18;
}

// A copy of caller cells; long ones are copied by several threads, which also spreads the page
// faults of the fresh buffer. A column made of outside data lives long and is read at random
// (takes, sorts, lookups), so its storage asks for huge pages where the system holds free huge
// blocks: they cut the page-cache misses of such reads by about a third (a permuted take of 10^7
// rows of four columns: 27-40 ms against 38-63). Results of kernels stay on plain pages.
template <typename T> ColumnVector<T> copyCells(std::span<const T> src)
{
    ColumnVector<T> out = uninitialisedCells<T>(src.size());  // its fresh pages still untouched
    // Has to run before the copy: the system picks the page size when a page is first touched, so
    // advice given after the cells are written would come too late for those pages.
    adviseHugePages(out.data(), src.size() * sizeof(T), ColumnAllocator<T>::kHugeThreshold);
    T *dst = out.data();
    // Uses the default of at least 2^20 cells per chunk, so anything under 2^21 cells is copied on
    // the calling thread. The test for an empty range keeps memcpy from being handed the null
    // pointers of an empty span.
    parallelChunks(src.size(), [&](unsigned, size_t b, size_t e) {
        if (e > b)
            std::memcpy(dst + b, src.data() + b, (e - b) * sizeof(T));
    });
    return out;
}

}  // namespace

Column::Column() : d(new ColumnData) {}

// Takes over a ColumnData fresh from new. From here on the shared pointer counts its users and
// deletes it with the last of them, so the caller must not keep or delete the raw pointer.
Column::Column(ColumnData *data) : d(data) {}

// A column of n cells that start out missing where the type has a missing value: NaN, kNaT, code
// -1. int64 and bool have none and start at 0, object cells start as default QVariants. A negative
// n counts as 0.
Column::Column(DType type, qsizetype n) : d(new ColumnData)
{
    requireFrameType(type);
    d->type = type;
    const auto un = size_t(std::max<qsizetype>(n, 0));
    switch (type) {
    case DType::Float64:
        d->f.assign(un, kNaN);
        break;
    case DType::Int64:
        d->i.assign(un, 0);
        break;
    case DType::DateTime64:
        d->i.assign(un, kNaT);
        break;
    case DType::Bool:
        d->b.assign(un, 0);
        break;
    case DType::Object:
        d->o.assign(un, QVariant());
        break;
    case DType::Category:
        d->c.assign(un, -1);
        // categories() dereferences cats without a test, so a category column needs a categories
        // column even when there are no categories yet.
        d->cats = std::make_shared<const Column>(DType::Object, 0);
        break;
    default:
        break;
    }
}

// Defaulted here rather than in the class, because copying and destroying the shared pointer needs
// the complete ColumnData, which is defined in this file.
Column::Column(const Column &) = default;
Column::Column(Column &&) noexcept = default;
Column &Column::operator=(const Column &) = default;
Column &Column::operator=(Column &&) noexcept = default;
Column::~Column() = default;

// The overloads that take a span copy the caller's cells, so the caller may change or free them
// afterwards. The overloads that take a ColumnVector move its storage in without touching the
// cells, which is the cheap way for a kernel's result.
Column Column::fromDoubles(std::span<const double> values)
{
    return fromDoubles(copyCells(values));
}

Column Column::fromInt64(std::span<const int64_t> values)
{
    return fromInt64(copyCells(values));
}

Column Column::fromBools(std::span<const uint8_t> values)
{
    return fromBools(copyCells(values));
}

Column Column::fromDateTimes(std::span<const int64_t> nanoseconds)
{
    return fromDateTimes(copyCells(nanoseconds));
}

Column Column::fromDoubles(ColumnVector<double> values)
{
    auto *data = new ColumnData;
    data->type = DType::Float64;
    data->f = std::move(values);
    return Column(data);
}

// A float64 column that reads `count` cells of a shared block in place. The shared pointer keeps
// the block alive as long as any view uses it.
Column Column::doublesView(std::shared_ptr<const ColumnVector<double>> block, size_t offset, size_t count)
{
    // The offset is tested first so that size - offset cannot wrap, and offset + count is not
    // compared because that sum could. With 10 cells, offset 8 and count 3 fail (3 > 2), while
    // offset 10 and count 0 give a valid empty view.
    if (!block || offset > block->size() || count > block->size() - offset)
        throw IndexError(QStringLiteral("the view [%1, %2) lies outside its block of %3 cells")
                             .arg(offset)
                             .arg(offset + count)
                             .arg(block ? block->size() : 0));
    auto *data = new ColumnData;
    data->type = DType::Float64;
    data->block = std::move(block);
    data->blockOffset = offset;
    data->blockSize = count;
    return Column(data);
}

Column Column::fromInt64(ColumnVector<int64_t> values)
{
    auto *data = new ColumnData;
    data->type = DType::Int64;
    data->i = std::move(values);
    return Column(data);
}

// Takes over the cells after bringing each to 0 or 1. number() returns the stored byte as it is,
// so a 7 left here would read as 7.0 rather than 1.0.
Column Column::fromBools(ColumnVector<uint8_t> values)
{
    auto *data = new ColumnData;
    data->type = DType::Bool;
    for (auto &v : values)
        v = v ? 1 : 0;
    data->b = std::move(values);
    return Column(data);
}

Column Column::fromObjects(std::vector<QVariant> values)
{
    auto *data = new ColumnData;
    data->type = DType::Object;
    QVariant *from = values.data();
    // Chunks move from disjoint ranges of `values`, so no two threads touch the same source.
    // Moving a QVariant does not throw, as builtObjects() demands. The emptied sources are
    // destroyed with `values` on return.
    data->o = builtObjects(values.size(), [from](QVariant *cells, std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k)
            new (cells + k) QVariant(std::move(from[k]));
    });
    return Column(data);
}

Column Column::fromDateTimes(ColumnVector<int64_t> nanoseconds)
{
    auto *data = new ColumnData;
    data->type = DType::DateTime64;
    data->i = std::move(nanoseconds);
    return Column(data);
}

Column Column::fromCategories(std::span<const int32_t> codes, Column categories)
{
    return fromCategories(copyCells(codes), std::move(categories));
}

// Checks the codes against the categories before anything is built: with 3 categories, -1 to 2
// pass and 3 throws. Readers depend on it, since number() indexes the categories without a test.
Column Column::fromCategories(ColumnVector<int32_t> codes, Column categories)
{
    const qsizetype k = categories.size();
    for (int32_t code : codes)
        if (code < -1 || code >= k)
            throw ValueError(QStringLiteral("category code %1 out of range").arg(code));
    auto *data = new ColumnData;
    data->type = DType::Category;
    data->c = std::move(codes);
    data->cats = std::make_shared<const Column>(std::move(categories));
    return Column(data);
}

Column Column::fromStrings(const QStringList &texts)
{
    std::vector<QVariant> cells;
    cells.reserve(size_t(texts.size()));
    for (const QString &t : texts)
        cells.emplace_back(t);
    return fromObjects(std::move(cells));
}

// Picks the dtype the way pandas infers it from a Python list: one pass notes which kinds of value
// occur, and the tests after it choose the narrowest type that holds them all. Whatever fits none
// of them becomes an object column that keeps the values as they are.
Column Column::fromValues(const QVariantList &values)
{
    if (values.isEmpty())
        return Column(DType::Float64, 0);
    bool anyBool = false, anyInt = false, anyFloat = false, anyNone = false, anyDate = false, other = false;
    for (const QVariant &v : values) {
        switch (pyKind(v)) {
        case PyKind::None:
            anyNone = true;
            break;
        case PyKind::Bool:
            anyBool = true;
            break;
        case PyKind::Int:
            anyInt = true;
            break;
        case PyKind::Float:
            anyFloat = true;
            break;
        case PyKind::DateTime:
            anyDate = true;
            break;
        default:
            other = true;
            break;
        }
    }
    const auto n = size_t(values.size());
    // Handles numbers with or without None. A bool among them rules this out, so [True, 1] ends up
    // as object rather than as two ints.
    if (!other && !anyDate && !anyBool && (anyInt || anyFloat)) {
        // Ints alone keep their exact value in int64. One float or None beside them makes the
        // whole column float64, where None can be stored as NaN: [1, None] becomes 1.0, NaN.
        if (anyInt && !anyFloat && !anyNone) {
            ColumnVector<int64_t> out(n);
            for (size_t k = 0; k < n; ++k)
                out[k] = values[qsizetype(k)].toLongLong();
            return fromInt64(std::move(out));
        }
        ColumnVector<double> out(n);
        for (size_t k = 0; k < n; ++k) {
            const QVariant &v = values[qsizetype(k)];
            out[k] = isNone(v) ? kNaN : v.toDouble();
        }
        return fromDoubles(std::move(out));
    }
    // Bool cells have no missing value, so a single None sends the list to object instead.
    if (!other && anyBool && !anyInt && !anyFloat && !anyNone && !anyDate) {
        ColumnVector<uint8_t> out(n);
        for (size_t k = 0; k < n; ++k)
            out[k] = values[qsizetype(k)].toBool();
        return fromBools(std::move(out));
    }
    // None is welcome here, as datetime64 has kNaT. A float NaN is not: it sets anyFloat, and
    // dates mixed with it become object.
    if (!other && anyDate && !anyBool && !anyInt && !anyFloat) {
        ColumnVector<int64_t> out(n);
        for (size_t k = 0; k < n; ++k) {
            const QVariant &v = values[qsizetype(k)];
            out[k] = isNone(v) ? kNaT : toNs(v.toDateTime());
        }
        return fromDateTimes(std::move(out));
    }
    // Reached by texts, lists, dicts and mixes, and also by a list of nothing but None, since the
    // numeric and date branches need at least one number or date.
    std::vector<QVariant> out(values.begin(), values.end());
    return fromObjects(std::move(out));
}

// n cells of one value, with the dtype fromValues() picks for it. A negative n gives an empty
// column.
Column Column::full(qsizetype n, const QVariant &value)
{
    Column one = fromValues(QVariantList{value});
    // The cells of a column filled with None are default QVariants, whatever form the None had in
    // `value`.
    if (isNone(value))
        one = Column(DType::Object, 1);
    if (one.dtype() == DType::Object) {
        const QVariant cell = one.d->o[0];
        auto *data = new ColumnData;
        data->type = DType::Object;
        data->o =
            builtObjects(size_t(std::max<qsizetype>(n, 0)), [&cell](QVariant *cells, std::size_t b, std::size_t e) {
                // One copy per chunk rather than per cell: all cells of a chunk then share that
                // chunk's text, and its count is touched by one thread while the cells are built.
                const QVariant own = privateCopy(cell);
                for (std::size_t k = b; k < e; ++k)
                    new (cells + k) QVariant(own);
            });
        return Column(data);
    }
    // For fixed-size types the column is a take of row 0 repeated n times, so n = 3 takes rows 0,
    // 0, 0 of the one-cell column and gets its threading from the gather.
    std::vector<qsizetype> rows(size_t(std::max<qsizetype>(n, 0)), 0);
    return one.take(rows);
}

DType Column::dtype() const
{
    return d->type;
}

qsizetype Column::size() const
{
    return d->size();
}

// Reads through constData(), so no detach and no copy take place, also in the accessors below. The
// span points into the column's storage (or a view's block) and is good only until the column is
// written, assigned to or destroyed.
std::span<const double> Column::doubles() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Float64)
        wrongType(p->type, "float64");
    return p->doubles();
}
// Accepts int64 only. Datetime cells sit in the same vector, but asking for them here throws, so
// nanoseconds and kNaT are not taken for plain integers; datetimes() hands them out.
std::span<const int64_t> Column::int64s() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Int64)
        wrongType(p->type, "int64");
    return p->i;
}
std::span<const uint8_t> Column::bools() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Bool)
        wrongType(p->type, "bool");
    return p->b;
}
std::span<const QVariant> Column::objects() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Object)
        wrongType(p->type, "object");
    return p->o;
}
std::span<const int64_t> Column::datetimes() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::DateTime64)
        wrongType(p->type, "datetime64[ns]");
    return p->i;
}
std::span<const int32_t> Column::codes() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Category)
        wrongType(p->type, "category");
    return p->c;
}
const Column &Column::categories() const
{
    const ColumnData *p = d.constData();
    if (p->type != DType::Category)
        wrongType(p->type, "category");
    return *p->cats;
}

// The type is tested through constData() first, so a wrong call throws before d-> detaches and
// copies the cells. After the detach, writes through the span do not reach older copies. Copying
// the Column afterwards shares the storage again, so the span must be fetched anew before more
// writes. The same holds for the other mutable accessors.
std::span<double> Column::mutableDoubles()
{
    if (d.constData()->type != DType::Float64)
        wrongType(d.constData()->type, "float64");
    return d->writableDoubles();
}
std::span<int64_t> Column::mutableInt64s()
{
    if (d.constData()->type != DType::Int64)
        wrongType(d.constData()->type, "int64");
    return d->i;
}
std::span<uint8_t> Column::mutableBools()
{
    if (d.constData()->type != DType::Bool)
        wrongType(d.constData()->type, "bool");
    return d->b;
}
std::span<QVariant> Column::mutableObjects()
{
    if (d.constData()->type != DType::Object)
        wrongType(d.constData()->type, "object");
    return d->o;
}
std::span<int64_t> Column::mutableDateTimes()
{
    if (d.constData()->type != DType::DateTime64)
        wrongType(d.constData()->type, "datetime64[ns]");
    return d->i;
}
// Codes written through this span pass no range check. They must stay between -1 and the number of
// categories minus 1, the range fromCategories() enforces.
std::span<int32_t> Column::mutableCodes()
{
    if (d.constData()->type != DType::Category)
        wrongType(d.constData()->type, "category");
    return d->c;
}

// One cell as a value. Negative rows are out of bounds here and do not count from the end. A
// missing cell comes back as NaN for float64 and category, as an invalid QDateTime for datetime64,
// and as stored for object.
QVariant Column::at(qsizetype row) const
{
    const ColumnData *p = d.constData();
    if (row < 0 || row >= p->size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(row).arg(p->size()));
    const auto r = size_t(row);
    switch (p->type) {
    case DType::Float64:
        return p->doubles()[r];
    case DType::Int64:
        return qlonglong(p->i[r]);
    case DType::Bool:
        return bool(p->b[r]);
    case DType::Object:
        return p->o[r];
    case DType::DateTime64:
        return fromNs(p->i[r]);
    case DType::Category:
        // The code is looked up in the categories, so the result has the type of the category
        // value; -1 must be caught first, since at() would throw for it.
        return p->c[r] < 0 ? QVariant(kNaN) : p->cats->at(p->c[r]);
    default:
        break;
    }
    return {};
}

// One cell as a double, without a bounds check: the caller has to pass a row in [0, size()). int64
// values and nanoseconds beyond 2^53 are rounded.
double Column::number(qsizetype row) const
{
    const ColumnData *p = d.constData();
    const auto r = size_t(row);
    switch (p->type) {
    case DType::Float64:
        return p->doubles()[r];
    case DType::Int64:
        return double(p->i[r]);
    case DType::Bool:
        return p->b[r];
    case DType::DateTime64:
        return p->i[r] == kNaT ? kNaN : double(p->i[r]);
    case DType::Object: {
        const QVariant &v = p->o[r];
        const PyKind k = pyKind(v);
        // Texts are not parsed here, they yield NaN like lists and dates do. That is why astype()
        // reads object cells itself when it converts to float64.
        return (k == PyKind::Float || k == PyKind::Int || k == PyKind::Bool) ? v.toDouble() : kNaN;
    }
    case DType::Category:
        return p->c[r] < 0 ? kNaN : p->cats->number(p->c[r]);
    default:
        break;
    }
    return kNaN;
}

// Does not check the row. int64 and bool cells cannot be missing; in an object column None, a
// float NaN and an invalid date all count as missing. A category cell is judged by its code alone,
// without a look at the categories.
bool Column::isNull(qsizetype row) const
{
    const ColumnData *p = d.constData();
    const auto r = size_t(row);
    switch (p->type) {
    case DType::Float64:
        return std::isnan(p->doubles()[r]);
    case DType::Int64:
    case DType::Bool:
        return false;
    case DType::Object:
        return isMissingValue(p->o[r]) || (pyKind(p->o[r]) == PyKind::DateTime && !p->o[r].toDateTime().isValid());
    case DType::DateTime64:
        return p->i[r] == kNaT;
    case DType::Category:
        return p->c[r] < 0;
    default:
        break;
    }
    return false;
}

std::vector<uint8_t> Column::isna() const
{
    const qsizetype n = size();
    std::vector<uint8_t> out(size_t(n), 0);
    const ColumnData *p = d.constData();
    // Float64 gets a loop of its own, which avoids a switch per cell. int64 and bool are skipped
    // altogether: the mask is already all zeros, which is their answer.
    if (p->type == DType::Float64) {
        const auto cells = p->doubles();
        for (size_t k = 0; k < out.size(); ++k)
            out[k] = std::isnan(cells[k]);
    } else if (p->type != DType::Int64 && p->type != DType::Bool) {
        for (qsizetype k = 0; k < n; ++k)
            out[size_t(k)] = isNull(k);
    }
    return out;
}

qsizetype Column::nullCount() const
{
    const auto mask = isna();
    return std::count(mask.begin(), mask.end(), uint8_t(1));
}

// Converts the column in place by replacing its storage with a converted copy. Other columns that
// shared the old storage keep it unchanged, and spans into this column are no longer good
// afterwards.
void Column::detachTo(DType type)
{
    if (d.constData()->type == type)
        return;
    *this = astype(type);
}

// Writes one cell. If the value does not fit the dtype, the whole column is converted first, to
// float64 where that is enough and otherwise to object; a category column throws instead. A
// successful call can therefore change dtype() and cost a pass over all rows.
void Column::set(qsizetype row, const QVariant &value)
{
    if (row < 0 || row >= size())
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(row).arg(size()));
    const auto r = size_t(row);
    const PyKind k = pyKind(value);
    const bool missing = isMissingValue(value);
    switch (d.constData()->type) {
    case DType::Float64:
        if (k == PyKind::Float || k == PyKind::Int || k == PyKind::None) {
            d->writableDoubles()[r] = k == PyKind::None ? kNaN : value.toDouble();
            return;
        }
        break;
    case DType::Int64:
        if (k == PyKind::Int) {
            d->i[r] = value.toLongLong();
            return;
        }
        // A whole number in float form stays in the int64 column: 3.0 is stored as 3.
        if (k == PyKind::Float && isIntegral(value.toDouble())) {
            d->i[r] = int64_t(value.toDouble());
            return;
        }
        // A fraction, NaN, infinity or None cannot be an int64, so [1, 2] with 2.5 written to row
        // 0 becomes the float64 column [2.5, 2.0]. The conversion must come before the write, as
        // it replaces d.
        if (k == PyKind::Float || k == PyKind::None) {
            detachTo(DType::Float64);
            d->writableDoubles()[r] = k == PyKind::None ? kNaN : value.toDouble();
            return;
        }
        break;
    case DType::Bool:
        if (k == PyKind::Bool) {
            d->b[r] = value.toBool();
            return;
        }
        break;
    case DType::DateTime64:
        // `missing` covers None and a float NaN, so both clear the cell to kNaT. Any other value
        // that is not a date turns the column into object.
        if (k == PyKind::DateTime || missing) {
            d->i[r] = missing ? kNaT : toNs(value.toDateTime());
            return;
        }
        break;
    case DType::Category: {
        if (missing) {
            d->c[r] = -1;
            return;
        }
        // This reference survives the detach in d->c below, because the detached copy shares the
        // same categories object. The search is linear, and the first category equal to the value
        // gives the code.
        const Column &cats = *d.constData()->cats;
        for (qsizetype c = 0; c < cats.size(); ++c)
            if (pyEqual(cats.at(c), value)) {
                d->c[r] = int32_t(c);
                return;
            }
        throw TypeError(
            QStringLiteral("Cannot setitem on a Categorical with a new category, set the categories first"));
    }
    case DType::Object:
        d->o[r] = value;
        return;
    default:
        break;
    }
    // Any other mix: the column becomes object. A None arriving in a bool column is stored as NaN,
    // as pandas does.
    detachTo(DType::Object);
    // Of the types above, only bool brings a None this far; the others have already stored it in
    // their own way.
    d->o[r] = (k == PyKind::None) ? QVariant(kNaN) : value;
}

// A column with the cells converted to `type`. The same type returns a copy that shares storage
// and costs nothing. A cell that cannot be converted throws, and this column is left as it was.
Column Column::astype(DType type) const
{
    requireFrameType(type);
    const ColumnData *p = d.constData();
    if (p->type == type)
        return *this;
    const qsizetype n = size();
    const auto un = size_t(n);
    switch (type) {
    case DType::Float64: {
        ColumnVector<double> out(un);
        if (p->type == DType::Object) {
            for (size_t r = 0; r < un; ++r) {
                const QVariant &v = p->o[r];
                const PyKind k = pyKind(v);
                if (k == PyKind::None) {
                    out[r] = kNaN;
                } else if (k == PyKind::Float || k == PyKind::Int || k == PyKind::Bool) {
                    out[r] = v.toDouble();
                } else if (k == PyKind::Str) {
                    const QString t = v.toString().trimmed();
                    bool ok = false;
                    double x = t.toDouble(&ok);
                    if (!ok) {
                        const QString low = t.toLower();
                        if (low == u"nan" || low == u"-nan" || low == u"+nan") {
                            x = kNaN;
                            ok = true;
                        } else if (low == u"inf" || low == u"+inf" || low == u"infinity" || low == u"+infinity") {
                            x = std::numeric_limits<double>::infinity();
                            ok = true;
                        } else if (low == u"-inf" || low == u"-infinity") {
                            x = -std::numeric_limits<double>::infinity();
                            ok = true;
                        }
                    }
                    if (!ok)
                        throw ValueError(QStringLiteral("could not convert string to float: %1").arg(pyRepr(v)));
                    out[r] = x;
                } else {
                    throw TypeError(QStringLiteral("float() argument must be a string or a real number, not '%1'")
                                        .arg(pyTypeName(v)));
                }
            }
        } else {
            for (size_t r = 0; r < un; ++r)
                out[r] = number(qsizetype(r));
        }
        return fromDoubles(std::move(out));
    }
    case DType::Int64: {
        ColumnVector<int64_t> out(un);
        for (size_t r = 0; r < un; ++r) {
            // Texts must be whole base-10 integers after trimming: " 42 " gives 42, but "4.5"
            // throws even though the float 4.5 converts.
            if (p->type == DType::Object && pyKind(p->o[r]) == PyKind::Str) {
                bool ok = false;
                const qlonglong x = p->o[r].toString().trimmed().toLongLong(&ok);
                if (!ok)
                    throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(pyRepr(p->o[r])));
                out[r] = x;
                continue;
            }
            // Copied directly, so the nanoseconds stay exact and kNaT keeps its bits. Through
            // number() large values would be rounded and kNaT would arrive as NaN and throw below.
            if (p->type == DType::DateTime64) {
                out[r] = p->i[r];
                continue;
            }
            const double x = number(qsizetype(r));
            // Missing values reach this point as NaN and must be stopped, since casting NaN or
            // infinity to an integer is undefined. The cast then drops the fraction toward zero:
            // 3.7 gives 3 and -3.7 gives -3.
            if (!std::isfinite(x))
                throw ValueError(QStringLiteral("Cannot convert non-finite values (NA or inf) to integer"));
            out[r] = int64_t(x);
        }
        return fromInt64(std::move(out));
    }
    // Follows Python's truth rules: None, 0 and an empty text, list or dict are false, the rest is
    // true. NaN is true, and so are missing datetime and category cells, which number() turns into
    // NaN.
    case DType::Bool: {
        ColumnVector<uint8_t> out(un);
        for (size_t r = 0; r < un; ++r) {
            if (p->type == DType::Object) {
                const QVariant &v = p->o[r];
                switch (pyKind(v)) {
                case PyKind::None:
                    out[r] = 0;
                    break;
                case PyKind::Str:
                    out[r] = !v.toString().isEmpty();
                    break;
                case PyKind::List:
                    out[r] = !v.toList().isEmpty();
                    break;
                case PyKind::Dict:
                    out[r] = !v.value<Dict>().isEmpty();
                    break;
                default:
                    out[r] = v.toDouble() != 0.0 || std::isnan(v.toDouble());
                    break;
                }
            } else {
                const double x = number(qsizetype(r));
                out[r] = x != 0.0 || std::isnan(x);
            }
        }
        return fromBools(std::move(out));
    }
    case DType::Object: {
        std::vector<QVariant> out(un);
        for (size_t r = 0; r < un; ++r)
            out[r] = at(qsizetype(r));
        return fromObjects(std::move(out));
    }
    case DType::DateTime64: {
        ColumnVector<int64_t> out(un);
        for (size_t r = 0; r < un; ++r) {
            // Missing cells are sorted out first, because None would otherwise throw and NaN would
            // go through an undefined cast. Numbers left after that are taken as nanoseconds since
            // the epoch.
            if (isNull(qsizetype(r))) {
                out[r] = kNaT;
                continue;
            }
            const QVariant v = at(qsizetype(r));
            if (pyKind(v) == PyKind::DateTime) {
                out[r] = toNs(v.toDateTime());
            } else if (pyKind(v) == PyKind::Int || pyKind(v) == PyKind::Float) {
                out[r] = int64_t(v.toDouble());
            } else {
                throw TypeError(
                    QStringLiteral("dtype %1 cannot be converted to datetime64[ns]").arg(tvn::dtypeName(p->type)));
            }
        }
        return fromDateTimes(std::move(out));
    }
    case DType::Category: {
        // Distinct non-missing values, sorted as pandas sorts categories (numbers by value, texts
        // by code point; a mix keeps first appearance).
        QVariantList distinct;
        ColumnVector<int32_t> codes(un, -1);
        for (size_t r = 0; r < un; ++r) {
            if (isNull(qsizetype(r)))
                continue;
            const QVariant v = at(qsizetype(r));
            // Compares with every value found so far, so the cost grows with rows times distinct
            // values. Only whether there is a match counts here: positions in `distinct` are
            // provisional, as the values are sorted below.
            qsizetype pos = -1;
            for (qsizetype c = 0; c < distinct.size(); ++c)
                if (pyEqual(distinct[c], v)) {
                    pos = c;
                    break;
                }
            if (pos < 0)
                distinct.append(v);
        }
        Column cats = fromValues(distinct);
        // Numbers, bools and dates got a dtype of their own from fromValues(), so number() orders
        // them. An object dtype means texts or a mix.
        if (cats.dtype() != DType::Object) {
            std::vector<qsizetype> order(static_cast<size_t>(cats.size()));
            for (size_t k = 0; k < order.size(); ++k)
                order[k] = qsizetype(k);
            std::stable_sort(order.begin(), order.end(),
                             [&](qsizetype a, qsizetype b) { return cats.number(a) < cats.number(b); });
            cats = cats.take(order);
        } else {
            bool allText = true;
            for (const QVariant &v : distinct)
                allText = allText && pyKind(v) == PyKind::Str;
            if (allText) {
                QStringList texts;
                for (const QVariant &v : distinct)
                    texts << v.toString();
                std::sort(texts.begin(), texts.end());
                cats = fromStrings(texts);
            }
        }
        // The codes can be set only now that the categories have their final order. For ["b", "a",
        // None, "b"] the distinct values are b, a, the sorted categories a, b, and the codes 1, 0,
        // -1, 1.
        for (size_t r = 0; r < un; ++r) {
            if (isNull(qsizetype(r)))
                continue;
            const QVariant v = at(qsizetype(r));
            for (qsizetype c = 0; c < cats.size(); ++c)
                if (pyEqual(cats.at(c), v)) {
                    codes[r] = int32_t(c);
                    break;
                }
        }
        return fromCategories(std::move(codes), std::move(cats));
    }
    default:
        break;
    }
    return *this;
}

namespace {

// Cells of src at rows, missing where a row is -1; long takes are gathered by several threads.
template <typename T>
ColumnVector<T> gathered(std::span<const T> src, std::span<const qsizetype> rows, bool anyMissing, T missing)
{
    // The rows must have passed checkTakeRows(): nothing here tests them again, and anyMissing =
    // false promises that none is negative. For 8-byte cells a piece is 131072 / (8 + 8) = 8192
    // rows.
    ColumnVector<T> out = uninitialisedCells<T>(rows.size());
    T *dst = out.data();
    const T *from = src.data();
    const qsizetype *at = rows.data();
    // pieces of 128 KiB of moved cells handed out as threads come free, each first touching its
    // part of the result (as the take of many columns)
    parallelFor(rows.size(), detail::kScatterBytesPerChunk / (sizeof(qsizetype) + sizeof(T)), [&](size_t b, size_t e) {
        if (anyMissing) {
            for (size_t k = b; k < e; ++k)
                dst[k] = at[k] < 0 ? missing : from[at[k]];
        } else {
            for (size_t k = b; k < e; ++k)
                dst[k] = from[at[k]];
        }
    });
    return out;
}

}  // namespace

Column::RowBounds Column::rowBounds(std::span<const qsizetype> rows)
{
    // One chunk needs 2^20 bytes of row numbers, that is 131072 rows. parallelChunkCount() caps
    // the count at kMaxThreads, which is why the arrays below have room for every chunk, and each
    // chunk writes only its own slot.
    const unsigned chunks = parallelChunkCountForBytes(rows.size(), sizeof(qsizetype), detail::kStreamBytesPerChunk);
    std::array<qsizetype, detail::kMaxThreads> lows{}, highs{};
    parallelChunks(rows.size(), chunks, [&](unsigned c, size_t b, size_t e) {
        qsizetype lo = std::numeric_limits<qsizetype>::max(), hi = std::numeric_limits<qsizetype>::min();
        for (size_t k = b; k < e; ++k) {
            lo = std::min(lo, rows[k]);
            hi = std::max(hi, rows[k]);
        }
        lows[c] = lo;
        highs[c] = hi;
    });
    // With no rows the single chunk has left the starting extremes in its slot, which are not
    // bounds of anything, so default bounds are returned.
    if (rows.empty())
        return {};
    return {*std::min_element(lows.begin(), lows.begin() + chunks),
            *std::max_element(highs.begin(), highs.begin() + chunks)};
}

Column Column::take(std::span<const qsizetype> rows) const
{
    return take(rows, rowBounds(rows));
}

namespace {

// IndexError for the first row outside a column of n cells (-1 stands for a missing cell).
void checkTakeRows(std::span<const qsizetype> rows, Column::RowBounds bounds, qsizetype n)
{
    // Correct bounds settle it without a walk; the scan runs only to name the offending row.
    // Bounds wider than the rows do no harm: the scan then finds nothing and the take goes on.
    if (rows.empty() || (bounds.lo >= -1 && bounds.hi < n))
        return;
    for (qsizetype r : rows)
        if (r < -1 || r >= n)
            throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(r).arg(n));
}

}  // namespace

// For callers that already know the bounds, for example because several columns share the rows.
// The bounds must enclose every row, as the gathers trust them: bounds too narrow would let reads
// run outside the cells.
Column Column::take(std::span<const qsizetype> rows, RowBounds bounds) const
{
    const ColumnData *p = d.constData();
    checkTakeRows(rows, bounds, p->size());
    const bool anyMissing = bounds.lo < 0;
    const Column *src = this;
    Column promoted;
    // int64 and bool cannot hold a missing cell, so the source is converted first, int64 to
    // float64 with NaN and bool to object. `promoted` lives to the end of the function because
    // `src` points to it.
    if (anyMissing && (p->type == DType::Int64 || p->type == DType::Bool)) {
        promoted = astype(p->type == DType::Int64 ? DType::Float64 : DType::Object);
        src = &promoted;
    }
    const ColumnData *s = src->d.constData();
    auto *out = new ColumnData;
    out->type = s->type;
    out->cats = s->cats;
    const size_t m = rows.size();
    switch (s->type) {
    case DType::Float64:
        out->f = gathered(s->doubles(), rows, anyMissing, kNaN);
        break;
    case DType::Int64:
    case DType::DateTime64:
        out->i = gathered(std::span<const int64_t>(s->i), rows, anyMissing, kNaT);
        break;
    case DType::Bool:
        // Passes false whatever anyMissing says: a bool column with missing rows has become object
        // above and cannot arrive here.
        out->b = gathered(std::span<const uint8_t>(s->b), rows, false, uint8_t(0));
        break;
    case DType::Object: {
        const QVariant *from = s->o.data();
        const size_t few = s->o.size();
        out->o = builtObjects(m, [&](QVariant *cells, std::size_t b, std::size_t e) {
            // Many rows of a short column (labels repeated, say): each piece copies from values
            // of its own, so the threads do not all count references on the same few texts.
            if (few <= kFewObjects && e - b > 16 * few) {
                // With 3 labels, pieces of more than 48 rows take this way, so the extra copies
                // stay below a sixteenth of the cells built. A column without cells comes here as
                // well; its rows are then all -1 and `own` is not read.
                std::array<QVariant, kFewObjects> own;
                for (size_t k = 0; k < few; ++k)
                    own[k] = privateCopy(from[k]);
                for (std::size_t k = b; k < e; ++k)
                    new (cells + k) QVariant(rows[k] < 0 ? QVariant(kNaN) : own[size_t(rows[k])]);
                return;
            }
            for (std::size_t k = b; k < e; ++k)
                new (cells + k) QVariant(rows[k] < 0 ? QVariant(kNaN) : from[size_t(rows[k])]);
        });
        break;
    }
    case DType::Category:
        out->c = gathered(std::span<const int32_t>(s->c), rows, anyMissing, int32_t(-1));
        break;
    default:
        break;
    }
    return Column(out);
}

// Clamps rather than throws: on 10 cells, start 8 with count 5 gives the last 2, and a negative
// start becomes 0 with the count left as it was. The full range shares storage; any other range is
// copied, also from a view.
Column Column::slice(qsizetype start, qsizetype count) const
{
    const qsizetype n = size();
    start = std::clamp<qsizetype>(start, 0, n);
    count = std::clamp<qsizetype>(count, 0, n - start);
    if (start == 0 && count == n)
        return *this;
    const ColumnData *p = d.constData();
    auto *out = new ColumnData;
    out->type = p->type;
    out->cats = p->cats;
    const auto a = size_t(start), e = size_t(start + count);
    switch (p->type) {
    case DType::Float64:
        out->f.assign(p->doubles().begin() + a, p->doubles().begin() + e);
        break;
    case DType::Int64:
    case DType::DateTime64:
        out->i.assign(p->i.begin() + a, p->i.begin() + e);
        break;
    case DType::Bool:
        out->b.assign(p->b.begin() + a, p->b.begin() + e);
        break;
    case DType::Object:
        out->o.assign(p->o.begin() + a, p->o.begin() + e);
        break;
    case DType::Category:
        out->c.assign(p->c.begin() + a, p->c.begin() + e);
        break;
    default:
        break;
    }
    return Column(out);
}

namespace {

// The parts' cells one after the other, copied by several threads once long: each piece of the
// result is written (and so first touched) by one thread. Pieces are small and handed out as
// threads come free, so a helper descheduled on a busy machine holds up little; results beyond
// the caches are written with stores that bypass them.
template <typename T> ColumnVector<T> joined(std::span<const std::span<const T>> parts)
{
    size_t total = 0;
    for (const auto &p : parts)
        total += p.size();
    ColumnVector<T> out = uninitialisedCells<T>(total);
    T *dst = out.data();
    // Decided on the whole result, not per piece: 32 MiB is 4194304 doubles.
    const bool stream = total * sizeof(T) >= detail::kStreamFrom;
    // a piece copies a whole piece of one or two parts; two pieces at least before helpers join
    const std::size_t grain = std::max<std::size_t>(1, 4 * detail::kStreamBytesPerChunk / sizeof(T));
    // Every piece walks the list of parts and copies the stretches that overlap its own range of
    // the result, so pieces need nothing from one another.
    parallelFor(total, grain, [&](size_t b, size_t e) {
        size_t start = 0;
        for (const auto &p : parts) {
            // `start` is the result row of the part's first cell. With parts of 3 and 5 cells, the
            // piece [2, 6) takes [2, 3) from the first part and [3, 6) from the second, which are
            // that part's cells 0 to 2.
            const size_t from = std::max(b, start), to = std::min(e, start + p.size());
            if (from < to) {
                if (stream)
                    detail::streamCopy(reinterpret_cast<std::byte *>(dst + from),
                                       reinterpret_cast<const std::byte *>(p.data() + (from - start)),
                                       (to - from) * sizeof(T));
                else
                    std::copy(p.data() + (from - start), p.data() + (to - start), dst + from);
            }
            start += p.size();
        }
        // Cache-bypassing stores are weakly ordered, so the thread that made them has to fence
        // before its piece counts as done; otherwise another thread could read cells that have not
        // arrived yet.
        if (stream)
            detail::streamFence();
    });
    return out;
}

}  // namespace

// The parts one after the other in their common dtype. No parts give an empty object column.
Column Column::concat(std::span<const Column> parts)
{
    if (parts.empty())
        return Column(DType::Object, 0);
    DType type = parts[0].dtype();
    for (size_t k = 1; k < parts.size(); ++k) {
        const Column &c = parts[k];
        // The dtype stays category only while every part has categories equal to the first part's;
        // otherwise commonType() decides.
        if (type == DType::Category && c.dtype() == DType::Category && c.categories().equals(parts[0].categories()))
            continue;
        type = commonType(type, c.dtype());
    }
    // Equal categories stand in the same order, so a code means the same value in every part and
    // the codes can be joined without translation.
    if (type == DType::Category) {
        std::vector<std::span<const int32_t>> codes;
        for (const Column &c : parts)
            codes.push_back(c.codes());
        return fromCategories(joined<int32_t>(codes), parts[0].categories());
    }
    // Holds the converted parts while the spans collected below point into them. A part that
    // already has the type only shares its storage here.
    std::vector<Column> typed;
    typed.reserve(parts.size());
    for (const Column &part : parts)
        typed.push_back(part.astype(type));
    auto *out = new ColumnData;
    out->type = type;
    switch (type) {
    case DType::Float64: {
        std::vector<std::span<const double>> cells;
        // The loop variable is const, so d-> reads without detaching; a non-const one would copy
        // every shared part.
        for (const Column &c : typed)
            cells.push_back(c.d->doubles());
        out->f = joined<double>(cells);
        break;
    }
    case DType::Int64:
    case DType::DateTime64: {
        std::vector<std::span<const int64_t>> cells;
        for (const Column &c : typed)
            cells.emplace_back(c.d->i);
        out->i = joined<int64_t>(cells);
        break;
    }
    case DType::Bool: {
        std::vector<std::span<const uint8_t>> cells;
        for (const Column &c : typed)
            cells.emplace_back(c.d->b);
        out->b = joined<uint8_t>(cells);
        break;
    }
    default: {
        std::vector<std::span<const QVariant>> cells;
        size_t total = 0;
        for (const Column &c : typed) {
            cells.emplace_back(c.d->o);
            total += c.d->o.size();
        }
        out->o = builtObjects(total, [&](QVariant *to, std::size_t b, std::size_t e) {
            size_t start = 0;
            for (const auto &part : cells) {
                // Builds the overlap of this part with [b, e), as joined() does, but with
                // placement new, because the target cells are still raw memory.
                for (size_t k = std::max(b, start); k < std::min(e, start + part.size()); ++k)
                    new (to + k) QVariant(part[k - start]);
                start += part.size();
            }
        });
        break;
    }
    }
    return Column(out);
}

namespace {

// The cells of a column of fixed-size cells as bytes (no data for object cells).
struct FixedCells {
    // A width of 0 marks object cells, which may not be copied as bytes since they own resources.
    // Callers test for it and send such columns down a path of their own. The pointer is good only
    // while the column's storage lives unchanged.
    const std::byte *data = nullptr;
    std::size_t width = 0;
};

FixedCells fixedCellsOf(const ColumnData &p)
{
    switch (p.type) {
    case DType::Float64:
        return {reinterpret_cast<const std::byte *>(p.doubles().data()), sizeof(double)};
    case DType::Int64:
    case DType::DateTime64:
        return {reinterpret_cast<const std::byte *>(p.i.data()), sizeof(int64_t)};
    case DType::Bool:
        return {reinterpret_cast<const std::byte *>(p.b.data()), sizeof(uint8_t)};
    case DType::Category:
        return {reinterpret_cast<const std::byte *>(p.c.data()), sizeof(int32_t)};
    default:
        return {};
    }
}

// A column of p's type and categories with n cells left unwritten; *cells is where they start.
ColumnData *unwrittenLike(const ColumnData &p, std::size_t n, std::byte **cells)
{
    // The caller wraps the result in a Column, which then owns it, and must write all n cells
    // before anyone reads them.
    auto *out = new ColumnData;
    out->type = p.type;
    out->cats = p.cats;
    switch (p.type) {
    case DType::Float64:
        out->f = uninitialisedCells<double>(n);
        *cells = reinterpret_cast<std::byte *>(out->f.data());
        break;
    case DType::Int64:
    case DType::DateTime64:
        out->i = uninitialisedCells<int64_t>(n);
        *cells = reinterpret_cast<std::byte *>(out->i.data());
        break;
    case DType::Bool:
        out->b = uninitialisedCells<uint8_t>(n);
        *cells = reinterpret_cast<std::byte *>(out->b.data());
        break;
    // Stands for category. Object columns must not be passed, as they would get codes in place of
    // values; callers keep them out by their width of 0.
    default:
        out->c = uninitialisedCells<int32_t>(n);
        *cells = reinterpret_cast<std::byte *>(out->c.data());
        break;
    }
    return out;
}

// Cells of one width gathered at the rows of a take, missing where a row is -1.
template <typename T>
void gatherCells(const std::byte *from, std::byte *to, const qsizetype *rows, std::size_t b, std::size_t e,
                 bool anyMissing, std::uint64_t missingBits)
{
    // Moves the cells as unsigned integers of the same width, so float bits, NaNs included, arrive
    // unchanged and one routine serves every type of that width.
    const T *src = reinterpret_cast<const T *>(from);
    T *dst = reinterpret_cast<T *>(to);
    if (anyMissing) {
        T missing;
        // Takes the first sizeof(T) bytes of the pattern, on a little-endian machine the low ones:
        // a missing code stored as 0xFFFFFFFF in 64 bits comes out as the 32-bit value of -1.
        std::memcpy(&missing, &missingBits, sizeof(T));
        for (std::size_t k = b; k < e; ++k)
            dst[k] = rows[k] < 0 ? missing : src[rows[k]];
    } else {
        for (std::size_t k = b; k < e; ++k)
            dst[k] = src[rows[k]];
    }
}

}  // namespace

// Takes the same rows from several columns in one pass over the row numbers. Fixed-size columns
// are only prepared in the loop below, with a Gather each, and filled together at the end; object
// columns are taken at once, one by one.
std::vector<Column> Column::take(std::span<const Column> columns, std::span<const qsizetype> rows, RowBounds bounds)
{
    const bool anyMissing = bounds.lo < 0;
    std::vector<Column> out(columns.size());
    struct Gather {
        const std::byte *from;
        std::byte *to;
        std::size_t width;
        std::uint64_t missing;
    };
    std::vector<Gather> gathers;
    std::vector<Column> promoted;  // sources made float or object for missing cells, alive until gathered
    promoted.reserve(columns.size());
    std::size_t bytesPerRow = sizeof(qsizetype);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnData *p = columns[c].d.constData();
        checkTakeRows(rows, bounds, p->size());
        if (anyMissing && (p->type == DType::Int64 || p->type == DType::Bool)) {
            promoted.push_back(columns[c].astype(p->type == DType::Int64 ? DType::Float64 : DType::Object));
            p = promoted.back().d.constData();
        }
        const FixedCells cells = fixedCellsOf(*p);
        if (cells.width == 0) {
            // A bool column promoted for missing cells is object too, so the promoted column has
            // to be used there and not the original.
            out[c] = (p == columns[c].d.constData() ? columns[c] : promoted.back()).take(rows, bounds);
            continue;
        }
        // The bits written for a row of -1. Bool and int64 sources with such rows have been
        // promoted by now, so the last branch matters for datetime cells only.
        std::uint64_t missing = 0;
        if (p->type == DType::Float64)
            std::memcpy(&missing, &kNaN, sizeof(double));
        else if (p->type == DType::Category)
            missing = std::uint32_t(-1);
        else
            std::memcpy(&missing, &kNaT, sizeof(std::int64_t));
        std::byte *to = nullptr;
        out[c] = Column(unwrittenLike(*p, rows.size(), &to));
        gathers.push_back({cells.data, to, cells.width, missing});
        // Sets the piece length below: four float64 columns give 8 + 4 * 8 = 40 bytes per row and
        // pieces of 131072 / 40 = 3276 rows.
        bytesPerRow += cells.width;
    }
    if (gathers.empty())
        return out;
    // Every column's cells of one piece of rows are gathered by one thread, which also first
    // touches that piece of each result. Pieces are small and handed out as threads come free, so
    // a helper descheduled on a busy machine holds up little.
    const qsizetype *at = rows.data();
    parallelFor(rows.size(), std::max<std::size_t>(1, detail::kScatterBytesPerChunk / bytesPerRow),
                [&](std::size_t b, std::size_t e) {
                    for (const Gather &g : gathers) {
                        if (g.width == 8)
                            gatherCells<std::uint64_t>(g.from, g.to, at, b, e, anyMissing, g.missing);
                        else if (g.width == 4)
                            gatherCells<std::uint32_t>(g.from, g.to, at, b, e, anyMissing, g.missing);
                        else
                            gatherCells<std::uint8_t>(g.from, g.to, at, b, e, anyMissing, g.missing);
                    }
                });
    return out;
}

namespace {

// One result column of a splice, filled piece by piece.
struct SpliceTask {
    // `insert` is set only by withRowsAt(). The pointers belong to columns the caller keeps alive,
    // the sources and its own results.
    const std::byte *from = nullptr, *insert = nullptr;
    std::byte *to = nullptr;
    std::size_t width = 0, rows = 0;  // rows of the result
    bool stream = false;              // the whole result outgrows the caches

    // May leave streamed stores unfenced; forSplicePieces() fences once after the pieces a thread
    // was given.
    void copy(std::byte *at, const std::byte *cells, std::size_t bytes) const
    {
        if (stream)
            detail::streamCopy(at, cells, bytes);
        else
            std::memcpy(at, cells, bytes);
    }
};

// Marks the tasks of a result that outgrows the caches as written around them.
void markStreaming(std::vector<SpliceTask> &tasks)
{
    // Adds up all columns, since together they pass through the caches: ten float64 columns of
    // 500000 rows are 40000000 bytes and get streamed, though one alone would not be.
    std::size_t bytes = 0;
    for (const SpliceTask &t : tasks)
        bytes += t.rows * t.width;
    for (SpliceTask &t : tasks)
        t.stream = bytes >= detail::kStreamFrom;
}

// Rows of a result one thread writes at a time: whole huge pages of 8-byte cells.
constexpr std::size_t kSplicePiece = std::size_t(1) << 18;

// body(task, begin, end) over every piece of every task, on every core once the work is long.
template <typename F> void forSplicePieces(const std::vector<SpliceTask> &tasks, F &&body)
{
    // Cuts each task on its own: 600000 rows give pieces starting at 0, 262144 and 524288, the
    // last one 75712 rows long. No piece spans two columns.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;  // (task, first row)
    std::size_t cells = 0;
    for (std::size_t t = 0; t < tasks.size(); ++t) {
        cells += tasks[t].rows;
        for (std::size_t b = 0; b < tasks[t].rows; b += kSplicePiece)
            pieces.emplace_back(t, b);
    }
    // Below 2^20 cells in all, the grain covers every piece, so the work is not split. The lower
    // limit of 1 keeps the grain from being 0 when there are no pieces.
    const std::size_t grain = cells < detail::kParallelFrom ? std::max<std::size_t>(pieces.size(), 1) : 1;
    parallelFor(pieces.size(), grain, [&](std::size_t b, std::size_t e) {
        for (std::size_t k = b; k < e; ++k) {
            const auto [t, first] = pieces[k];
            body(tasks[t], first, std::min(tasks[t].rows, first + kSplicePiece));
        }
        detail::streamFence();
    });
}

// Demands strictly ascending rows within [0, size), so a repeated row throws as well. The splices
// rely on it: they count rows by their rank and search them by halving.
void checkAscending(std::span<const qsizetype> rows, qsizetype size)
{
    for (std::size_t k = 0; k < rows.size(); ++k)
        if (rows[k] < 0 || rows[k] >= size || (k > 0 && rows[k] <= rows[k - 1]))
            throw IndexError(QStringLiteral("row %1 is out of order or out of bounds for axis 0 with size %2")
                                 .arg(rows[k])
                                 .arg(size));
}

}  // namespace

namespace {

// Up to four result columns of one cell width filled in one walk over a part of a mask: the kept
// cells of a scattered mask are found once for all of them, not once per column.
template <typename T, std::size_t... I>
void compactCells(const uint8_t *mask, std::size_t b, std::size_t e, const std::byte *const *from, std::byte *const *to,
                  std::index_sequence<I...>)
{
    // Pointers held in locals, the copies spelled out: the compiler keeps them all in registers.
    const std::array<const T *, sizeof...(I)> src{reinterpret_cast<const T *>(from[I])...};
    const std::array<T *, sizeof...(I)> dst{reinterpret_cast<T *>(to[I])...};
    // Counts the kept cells written so far and is shared by all columns of the walk. With the mask
    // 1, 0, 1, rows 0 and 2 go to places 0 and 1 of every column.
    std::size_t w = 0;
    detail::forKeptCells(mask, b, e, [&](std::size_t k) {
        ((dst[I][w] = src[I][k]), ...);
        ++w;
    });
}

template <typename T>
void compactCells(const uint8_t *mask, std::size_t b, std::size_t e, std::span<const std::byte *const> from,
                  std::span<std::byte *const> to)
{
    // Six columns make one walk for four and one for two. The count is a template argument, so the
    // copies per kept cell are fixed at compile time.
    for (std::size_t t = 0; t < from.size(); t += 4) {
        switch (std::min<std::size_t>(4, from.size() - t)) {
        case 1:
            compactCells<T>(mask, b, e, &from[t], &to[t], std::make_index_sequence<1>());
            break;
        case 2:
            compactCells<T>(mask, b, e, &from[t], &to[t], std::make_index_sequence<2>());
            break;
        case 3:
            compactCells<T>(mask, b, e, &from[t], &to[t], std::make_index_sequence<3>());
            break;
        default:
            compactCells<T>(mask, b, e, &from[t], &to[t], std::make_index_sequence<4>());
            break;
        }
    }
}

}  // namespace

Column Column::filter(std::span<const uint8_t> mask) const
{
    if (qsizetype(mask.size()) != size())
        throw ValueError(QStringLiteral("Item wrong length %1 instead of %2.").arg(mask.size()).arg(size()));
    // The mask is analysed apart from the copying, so a caller with several columns can make the
    // plan once and pass it to the overloads below.
    return filter(mask, detail::planMask(mask));
}

Column Column::filter(std::span<const uint8_t> mask, const detail::MaskPlan &plan) const
{
    return filter(std::span<const Column>(this, 1), mask, plan).front();
}

// Keeps the rows whose mask byte is nonzero, for several columns at once. The plan has to come
// from this very mask: its kept count sizes the results, and its chunk offsets say where each
// thread writes.
std::vector<Column> Column::filter(std::span<const Column> columns, std::span<const uint8_t> mask,
                                   const detail::MaskPlan &plan)
{
    const std::size_t kept = plan.kept();
    std::vector<Column> out(columns.size());
    // Result cells of fixed width by width (1, 4 and 8 bytes), so each walk copies one type.
    std::array<std::vector<const std::byte *>, 3> from;
    std::array<std::vector<std::byte *>, 3> to;
    auto widthSlot = [](std::size_t width) { return width == 1 ? 0 : width == 4 ? 1 : 2; };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnData &p = *columns[c].d.constData();
        if (std::size_t(p.size()) != mask.size())
            throw ValueError(QStringLiteral("Item wrong length %1 instead of %2.").arg(mask.size()).arg(p.size()));
        const FixedCells cells = fixedCellsOf(p);
        // Object columns are left for the loop at the end, which constructs their cells one at a
        // time.
        if (cells.width == 0)
            continue;
        std::byte *cellsTo = nullptr;
        out[c] = Column(unwrittenLike(p, kept, &cellsTo));
        from[widthSlot(cells.width)].push_back(cells.data);
        to[widthSlot(cells.width)].push_back(cellsTo);
    }
    const uint8_t *m = mask.data();
    parallelChunks(mask.size(), plan.chunks, [&](unsigned c, std::size_t b, std::size_t) {
        // The number of result rows that earlier chunks fill. Chunks therefore write disjoint
        // ranges and can run in any order. They are cut by parallelChunks() with the plan's own
        // chunk count, so that chunk c here matches entry c of the plan.
        const std::size_t at = plan.offset[c];
        for (std::size_t slot = 0; slot < 3; ++slot) {
            if (to[slot].empty())
                continue;
            const std::size_t width = slot == 0 ? 1 : slot == 1 ? 4 : 8;
            std::vector<std::byte *> chunkTo(to[slot].size());
            for (std::size_t t = 0; t < chunkTo.size(); ++t)
                chunkTo[t] = to[slot][t] + at * width;
            // Copies whole stretches of kept rows: a run [10, 14) of 8-byte cells is a single copy
            // of 32 bytes. Each column goes through the runs by itself.
            if (plan.byRuns[c]) {
                for (std::size_t t = 0; t < chunkTo.size(); ++t) {
                    std::byte *w = chunkTo[t];
                    for (const detail::MaskRun &r : plan.runs[c]) {
                        std::memcpy(w, from[slot][t] + r.begin * width, (r.end - r.begin) * width);
                        w += (r.end - r.begin) * width;
                    }
                }
                continue;
            }
            const std::size_t e = plan.lastKept[c];
            if (slot == 0)
                compactCells<uint8_t>(m, b, e, from[slot], chunkTo);
            else if (slot == 1)
                compactCells<uint32_t>(m, b, e, from[slot], chunkTo);
            else
                compactCells<uint64_t>(m, b, e, from[slot], chunkTo);
        }
    });
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnData &p = *columns[c].d.constData();
        if (fixedCellsOf(p).width != 0)
            continue;
        auto *objects = new ColumnData;
        objects->type = p.type;
        objects->cats = p.cats;
        // Reserving the full count keeps push_back from growing the vector. Growth would move the
        // cells to a new buffer and leave the old ones undestroyed, as the allocator's destroy()
        // does nothing.
        objects->o.reserve(kept);
        for (std::size_t k = 0; k < mask.size(); ++k)
            if (mask[k])
                objects->o.push_back(p.o[k]);
        out[c] = Column(objects);
    }
    return out;
}

// The columns without the `removed` rows, which must be strictly ascending. Fixed-size cells are
// copied in the stretches between removed rows, object columns go through a mask and filter().
std::vector<Column> Column::withoutRows(std::span<const Column> columns, std::span<const qsizetype> removed)
{
    std::vector<Column> out(columns.size());
    std::vector<SpliceTask> tasks;
    std::optional<std::vector<uint8_t>> mask;  // for object columns, made once
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const ColumnData &p = *columns[c].d.constData();
        const qsizetype n = p.size();
        checkAscending(removed, n);
        const FixedCells cells = fixedCellsOf(p);
        if (cells.width == 0) {
            if (!mask) {
                mask.emplace(std::size_t(n), uint8_t(1));
                for (qsizetype r : removed)
                    (*mask)[std::size_t(r)] = 0;
            }
            out[c] = columns[c].filter(*mask);
            continue;
        }
        SpliceTask task;
        task.from = cells.data;
        task.width = cells.width;
        // Cannot go below zero: checkAscending() has shown the removed rows to be distinct and
        // within the column.
        task.rows = std::size_t(n) - removed.size();
        out[c] = Column(unwrittenLike(p, task.rows, &task.to));
        tasks.push_back(task);
    }
    markStreaming(tasks);
    const std::size_t r = removed.size();
    // Result row o comes from row o + j, j the removed rows whose key (row - its rank, the result
    // row it would have been) is o or less.
    auto key = [&](std::size_t j) { return std::size_t(removed[j]) - j; };
    forSplicePieces(tasks, [&](const SpliceTask &t, std::size_t b, std::size_t e) {
        // Finds the first j with key(j) > b, the count of removed rows ahead of result row b, so a
        // piece can start anywhere. Halving works because the keys never descend. For removed rows
        // 1, 2, 5 the keys are 1, 1, 3: result row 1 has j = 2 and comes from row 3, result row 3
        // has j = 3 and comes from row 6.
        std::size_t lo = 0, hi = r;
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (key(mid) <= b)
                lo = mid + 1;
            else
                hi = mid;
        }
        std::size_t j = lo;
        for (std::size_t o = b; o < e;) {
            // Up to the next key the source runs without a gap, so the stretch is one copy. key(j)
            // is greater than o here, so each round moves forward.
            const std::size_t end = j < r ? std::min(e, key(j)) : e;
            t.copy(t.to + o * t.width, t.from + (o + j) * t.width, (end - o) * t.width);
            o = end;
            // Neighbouring removed rows share a key and are all passed in one go.
            while (j < r && key(j) <= o)
                ++j;
        }
    });
    return out;
}

// Puts the `inserted` rows back so that row j of them ends up at result row at[j]; the kept rows
// fill the other places in order. `at` therefore holds positions in the result, strictly
// ascending, and undoes withoutRows() when given the same rows.
std::vector<Column> Column::withRowsAt(std::span<const Column> kept, std::span<const qsizetype> at,
                                       std::span<const Column> inserted)
{
    if (kept.size() != inserted.size())
        throw ValueError(
            QStringLiteral("%1 columns to put %2 columns of rows into").arg(kept.size()).arg(inserted.size()));
    std::vector<Column> out(kept.size());
    std::vector<SpliceTask> tasks;
    const std::size_t r = at.size();
    for (std::size_t c = 0; c < kept.size(); ++c) {
        const ColumnData &p = *kept[c].d.constData(), &q = *inserted[c].d.constData();
        if (std::size_t(q.size()) != r)
            throw ValueError(QStringLiteral("%1 rows to put at %2 places").arg(q.size()).arg(r));
        const qsizetype n = p.size() + qsizetype(r);
        checkAscending(at, n);
        const FixedCells cells = fixedCellsOf(p), other = fixedCellsOf(q);
        // The pointer comparison comes first and spares the walk over the categories when both
        // columns share them. Equal categories let the codes be mixed as they are.
        const bool sameCategories =
            p.type != DType::Category || p.cats == q.cats || kept[c].categories().equals(inserted[c].categories());
        if (cells.width == 0 || other.width == 0 || p.type != q.type || !sameCategories) {
            // object cells and mixed types: the concatenation (common type) in the merged order
            std::vector<qsizetype> from(static_cast<std::size_t>(n));
            // In the concatenation the kept rows come first and the inserted ones after them.
            // Three kept rows and one to put at row 1 give the take order 0, 3, 1, 2.
            std::size_t next = 0;
            qsizetype k = 0;
            for (qsizetype row = 0; row < n; ++row)
                from[std::size_t(row)] = next < r && at[next] == row ? p.size() + qsizetype(next++) : k++;
            const Column parts[2] = {kept[c], inserted[c]};
            // The order uses every row of the concatenation once, so its bounds are known without
            // a scan. For n = 0 the bounds are not used, as there are no rows to check.
            out[c] = concat(parts).take(from, RowBounds{0, n > 0 ? n - 1 : 0});
            continue;
        }
        SpliceTask task;
        task.from = cells.data;
        task.insert = other.data;
        task.width = cells.width;
        task.rows = std::size_t(n);
        out[c] = Column(unwrittenLike(p, task.rows, &task.to));
        tasks.push_back(task);
    }
    markStreaming(tasks);
    forSplicePieces(tasks, [&](const SpliceTask &t, std::size_t b, std::size_t e) {
        // The number of inserted rows placed before result row b. Subtracting it from a result row
        // gives the kept row: with inserted rows at 1 and 4, result row 3 has j = 1 and comes from
        // kept row 2.
        std::size_t j = std::size_t(std::lower_bound(at.begin(), at.end(), qsizetype(b)) - at.begin());
        for (std::size_t o = b; o < e;) {
            if (j < r && std::size_t(at[j]) == o) {
                std::memcpy(t.to + o * t.width, t.insert + j * t.width, t.width);
                ++j;
                ++o;
                continue;
            }
            // Kept cells run on to the next inserted row or the end of the piece and are copied in
            // one go. at[j] lies beyond o here, since an equal one was handled above and the rows
            // ascend.
            const std::size_t end = j < r ? std::min(e, std::size_t(at[j])) : e;
            t.copy(t.to + o * t.width, t.from + (o - j) * t.width, (end - o) * t.width);
            o = end;
        }
    });
    return out;
}

QVariantList Column::toList() const
{
    QVariantList out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r)
        out.append(at(r));
    return out;
}

// Compares values row by row. The dtypes must match first, so an int64 column of 1 does not equal
// a float64 column of 1.0.
bool Column::equals(const Column &other) const
{
    if (dtype() != other.dtype() || size() != other.size())
        return false;
    if (sharesStorageWith(other))
        return true;
    for (qsizetype r = 0; r < size(); ++r) {
        // Two missing cells count as equal, although NaN differs from itself; None and NaN in
        // object columns match in the same way. One missing cell against a value makes the columns
        // differ.
        const bool na = isNull(r), nb = other.isNull(r);
        if (na || nb) {
            if (na != nb)
                return false;
            continue;
        }
        if (!pyEqual(at(r), other.at(r)))
            return false;
    }
    return true;
}

// True for copies of one Column that have not been written since. Two views made separately over
// the same block do not count, as each has its own ColumnData.
bool Column::sharesStorageWith(const Column &other) const
{
    return d.constData() == other.d.constData();
}

}  // namespace tvn
