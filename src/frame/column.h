#pragma once
// Column: one typed, copy-on-write column of a data frame.
//
// Storage is implicitly shared (like Qt's containers): copying a Column copies one handle; the
// cells are copied only when one of the holders writes (any non-const raw accessor or set()).
// So a copied Column behaves exactly like a deep copy, at the cost of a pointer until written.
//
// Kernels read cells without copies through the raw spans:
//   float64         doubles()    std::span<const double>    missing = NaN
//   int64           int64s()     std::span<const int64_t>   (no missing value)
//   bool            bools()      std::span<const uint8_t>   0/1, one byte per cell like numpy
//   object          objects()    std::span<const QVariant>  any Python value (core/dict.h);
//                                                           missing = None (null QVariant) or NaN
//   datetime64[ns]  datetimes()  std::span<const int64_t>   ns since the Unix epoch, UTC;
//                                                           missing = NaT (kNaT)
//   category        codes()      std::span<const int32_t>   -1 = missing; categories() holds
//                                                           the distinct values (a Column)
// The mutable* forms detach first and then give writable spans (sizes cannot change through them).
//
// Type rules follow pandas 1.5: see fromValues() (inference), set() (upcast on assignment),
// commonType() (concatenation) and astype().
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include <QSharedDataPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include "frame/dtype.h"
#include "frame/maskplan.h"

namespace tvn {

class ColumnData;

class Column {
public:
    static constexpr int64_t kNaT = std::numeric_limits<int64_t>::min();

    Column();  // empty float64
    // n cells of a type, each missing (NaN, None, NaT, code -1); int64 cells are 0 and bool false.
    explicit Column(DType type, qsizetype n = 0);
    Column(const Column &);
    Column(Column &&) noexcept;
    Column &operator=(const Column &);
    Column &operator=(Column &&) noexcept;
    ~Column();

    // Typed builders. A ColumnVector is taken over without a copy (build kernel results in one);
    // a span is copied.
    static Column fromDoubles(ColumnVector<double> values);
    static Column fromDoubles(std::span<const double> values);
    // A float64 column reading cells [offset, offset + count) of a block that many columns share
    // (no copy; the first write copies the cells out). IndexError when the range leaves the block.
    static Column doublesView(std::shared_ptr<const ColumnVector<double>> block, size_t offset, size_t count);
    static Column fromInt64(ColumnVector<int64_t> values);
    static Column fromInt64(std::span<const int64_t> values);
    static Column fromBools(ColumnVector<uint8_t> values);  // non-zero cells become 1
    static Column fromBools(std::span<const uint8_t> values);
    static Column fromObjects(std::vector<QVariant> values);
    static Column fromDateTimes(ColumnVector<int64_t> nanoseconds);
    static Column fromDateTimes(std::span<const int64_t> nanoseconds);
    // Codes index into categories (-1 = missing); throws ValueError for an out-of-range code.
    static Column fromCategories(ColumnVector<int32_t> codes, Column categories);
    static Column fromCategories(std::span<const int32_t> codes, Column categories);
    static Column fromStrings(const QStringList &texts);  // object column of texts
    // pandas' inference for a list of Python values (pd.Series(list)): all bool -> bool, all int ->
    // int64, ints/floats/None (at least one number) -> float64 with None as NaN, datetimes with or
    // without None -> datetime64[ns], empty -> float64, anything else -> object holding the values
    // as given (bool with None, bool with int, text with numbers, all None, lists, dicts).
    static Column fromValues(const QVariantList &values);
    // n copies of one value, typed as fromValues({value}) types it.
    static Column full(qsizetype n, const QVariant &value);

    DType dtype() const;
    QString dtypeName() const { return tvn::dtypeName(dtype()); }
    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    // Raw read access (no copy); throws TypeError when the column has another dtype.
    std::span<const double> doubles() const;
    std::span<const int64_t> int64s() const;
    std::span<const uint8_t> bools() const;
    std::span<const QVariant> objects() const;
    std::span<const int64_t> datetimes() const;
    std::span<const int32_t> codes() const;
    const Column &categories() const;  // category columns only

    // Raw write access: detaches shared storage first.
    std::span<double> mutableDoubles();
    std::span<int64_t> mutableInt64s();
    std::span<uint8_t> mutableBools();
    std::span<QVariant> mutableObjects();
    std::span<int64_t> mutableDateTimes();
    std::span<int32_t> mutableCodes();

    // The cell as a Python value: double, qlonglong, bool, the object cell, a QDateTime (an invalid
    // one for NaT), or the category's value (NaN for a missing code).
    QVariant at(qsizetype row) const;
    QVariant operator[](qsizetype row) const { return at(row); }
    // The cell as a number: NaN for missing and non-numeric cells; bool as 0/1, datetime as ns.
    double number(qsizetype row) const;
    // pandas isna: NaN, None, NaT, a missing category code. int64 and bool cells are never missing.
    bool isNull(qsizetype row) const;
    std::vector<uint8_t> isna() const;
    qsizetype nullCount() const;
    bool hasNulls() const { return nullCount() > 0; }

    // Assignment of one cell with pandas 1.5's upcasts: int64 takes integral numbers and becomes
    // float64 for other floats, NaN or None; float64 takes ints and floats (None -> NaN); bool takes
    // bools; datetime64 takes datetimes (None/NaN -> NaT); any other mix turns the column into
    // object. A category column takes its categories or None, else throws TypeError.
    void set(qsizetype row, const QVariant &value);

    // Conversion as pandas' astype: to int64 fails with ValueError on NaN/inf ("Cannot convert
    // non-finite values (NA or inf) to integer") or non-numeric text; to float64 parses texts
    // (ValueError "could not convert string to float: 'x'"); to object boxes every cell; to bool
    // gives truthiness; to category collects the distinct values in sorted order.
    Column astype(DType type) const;

    // A new column of the cells at the given rows; a row of -1 gives a missing cell (int64 then
    // becomes float64 and bool object, as pandas' reindex does).
    Column take(std::span<const qsizetype> rows) const;
    // The smallest and largest row of a take (0, 0 for none), one pass split over threads.
    struct RowBounds {
        qsizetype lo = 0, hi = 0;
    };
    static RowBounds rowBounds(std::span<const qsizetype> rows);
    // take() with the bounds already known: many columns taken at the same rows share one pass.
    Column take(std::span<const qsizetype> rows, RowBounds bounds) const;
    // take() of many columns at the same rows: the columns of fixed-size cells are gathered in one
    // loop, each piece of rows of every result written (and first touched) by one thread.
    static std::vector<Column> take(std::span<const Column> columns, std::span<const qsizetype> rows, RowBounds bounds);
    Column slice(qsizetype start, qsizetype count) const;
    // Cells where mask is non-zero, in order.
    Column filter(std::span<const uint8_t> mask) const;
    // filter() with the mask's plan already made: many columns filtered by one mask share it.
    Column filter(std::span<const uint8_t> mask, const detail::MaskPlan &plan) const;
    // Many columns filtered by one mask at once: columns of cells of one width are copied in one
    // walk over each scattered part of the mask. ValueError when a column's length is not the mask's.
    static std::vector<Column> filter(std::span<const Column> columns, std::span<const uint8_t> mask,
                                      const detail::MaskPlan &plan);
    // Concatenation with pandas' common type (commonType).
    static Column concat(std::span<const Column> parts);
    // Row splices of many columns at once, each result a new column. Columns of fixed-size cells
    // are copied in runs on every core, each piece of a result written (and its fresh pages first
    // touched) by one thread; object cells take the per-column paths.
    // The cells without the rows `removed` (ascending, distinct; IndexError for a row outside a
    // column).
    static std::vector<Column> withoutRows(std::span<const Column> columns, std::span<const qsizetype> removed);
    // The reverse: kept[c]'s cells in order, with inserted[c]'s cells at the result's rows `at`
    // (ascending, distinct, one per inserted cell); a column and its insert of other dtypes meet
    // in their common type, as concat.
    static std::vector<Column> withRowsAt(std::span<const Column> kept, std::span<const qsizetype> at,
                                          std::span<const Column> inserted);

    QVariantList toList() const;
    // pandas' Series.equals: same dtype, size and cells, missing equal to missing.
    bool equals(const Column &other) const;
    // True when both handles point at the same storage (no write has separated them yet).
    bool sharesStorageWith(const Column &other) const;

private:
    explicit Column(ColumnData *d);
    void detachTo(DType type);  // converts storage in place to another dtype (upcast)
    QSharedDataPointer<ColumnData> d;
};

}  // namespace tvn
