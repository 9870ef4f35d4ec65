// Sheet operations: column types and restructuring.

#include "base/errors.h"
#include "base/pyrepr.h"
#include "core/sheetfailures.h"
#include "core/sheetgrid.h"
#include "frame/ops_convert.h"

namespace tvn {

namespace {

// Builds one column of the header table, top to bottom: name, the text "None", an empty string,
// dtype name. The order matters, because updatetype rewrites the type as row 3.
Column headerColumn(const QVariant &name, const QString &dtype)
{
    return Column::fromObjects({name, QStringLiteral("None"), QString(), dtype});
}

void report(const Error &e)
{
    SheetFailures::report(e.message());
}

}  // namespace

// Converts into a separate column and swaps it in at the end, so a failed conversion leaves the
// sheet as it was. An Error raised inside the try is reported and returned as false.
Sheetgrid::EditResult Sheetgrid::updatetype(const QString &columnnamne, const QString &newtype)
{
    const Column original = data().column(QVariant(columnnamne));  // a missing key is not caught
    ChangeScope scope(m_changes);
    try {
        Column converted;
        if (newtype == QLatin1String("int64")) {
            converted = original.astype(DType::Int64);
        } else if (newtype == QLatin1String("float64")) {
            // Always 64-bit: narrowing to a smaller float would lose digits the header promises.
            converted = frame::toFloat64Coerce(original);
        } else if (newtype == QLatin1String("datetime64")) {
            converted = frame::toDatetimeCoerce(original);
        } else {
            // An unknown type name raises a TypeError that the catch below turns into a reported
            // failure, so it does not reach the caller.
            const auto type = dtypeFromName(newtype);
            if (!type)
                throw TypeError(QStringLiteral("data type '%1' not understood").arg(newtype));
            converted = original.astype(*type);
        }
        const qsizetype pos = data().columnPosition(QVariant(columnnamne));
        const qsizetype hpos = htinfo().columnPosition(QVariant(columnnamne));
        // Checked before the data column is overwritten; otherwise a column without a header entry
        // would end up converted while its header was not updated. The data position needs no such
        // check, since the lookup at the top has already found the key.
        if (hpos < 0)
            throw KeyError(pyRepr(QVariant(columnnamne)));
        data().column(pos) = std::move(converted);
        htinfo().setAt(3, hpos, newtype);
        scope.commit(SheetChange::columnsAt({pos}, SheetChange::Header));
        return {true, std::nullopt};
    } catch (const Error &e) {
        report(e);
        return {false, std::nullopt};
    }
}

// Adds the pieces directly to the right of the source column, which itself stays. With the source
// at position 2 and three pieces, the new columns land at 3, 4 and 5, with suffixes 0, 1 and 2.
Sheetgrid::EditResult Sheetgrid::splitcolumn(qsizetype colindex, const QString &expr)
{
    const QVariant name = mapindextoname(colindex);
    const QString key = mapindextocol(colindex);
    std::vector<Column> pieces;
    try {
        pieces = frame::splitExpand(data().column(QVariant(key)), expr);
    } catch (const Error &e) {
        SheetFailures::report(e.message());
        return {false, std::nullopt};
    }
    // A single piece means there was nothing to split. This is a failure without a report, and no
    // change scope has been opened yet.
    if (pieces.size() <= 1)
        return {false, std::nullopt};
    const qsizetype at = mapcoltoindex(key);
    ChangeScope scope(m_changes);
    Positions positions;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const qsizetype pos = at + qsizetype(i) + 1;
        const QString suffix = QString::number(i);
        data().insert(pos, yeildname(key + suffix), pieces[i]);
        const QString newName = yeildname(pyStr(name) + suffix);
        htinfo().insert(pos, yeildname(key + suffix), headerColumn(newName, QStringLiteral("object")));
        positions << pos;
    }
    // Runs once after the loop, when both tables have gained their columns at the same positions.
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
    return {true, positions};
}

// The list is the complete new order, not a single move: a key left out of it is gone from both
// tables afterwards.
Sheetgrid::EditResult Sheetgrid::columndrag(const QStringList &newcolndex)
{
    QVariantList keys;
    for (const QString &k : newcolndex)
        keys << k;
    Frame df = data().select(keys);  // KeyError before anything is written
    Frame ht = htinfo().select(keys);
    ChangeScope scope(m_changes);
    data() = std::move(df);
    htinfo() = std::move(ht);
    resetcolumns();
    scope.commit(SheetChange(SheetChange::ColumnSet | SheetChange::Header));
    return {true, std::nullopt};
}

// Joins prefix, counter and suffix with underscores: "Q", number and "x" give Q_1_x, Q_2_x and so
// on. An empty prefix or suffix also drops its underscore. An index other than "number" selects
// letters.
Sheetgrid::EditResult Sheetgrid::retitleform(const QString &index, const QVariant &prefix, const QVariant &suffix)
{
    const qsizetype n = colcount();
    const QString pre = pyStr(prefix), suf = pyStr(suffix);
    const bool hasPre = !pre.isEmpty(), hasSuf = !suf.isEmpty();
    const QStringList letters = iter_all_strings(n).toList();
    QVariantList names;
    for (qsizetype p = 0; p < n; ++p) {
        const QString mid = index == QLatin1String("number") ? QString::number(p + 1) : letters[p];
        QString name = hasPre ? pre + "_" + mid : mid;
        if (hasSuf)
            name += "_" + suf;
        names << name;
    }
    setNames(names);
    return {true, std::nullopt};
}

// Without fill data nothing is written and the result is false; an IndexError from replacedata
// passes through to the caller.
Sheetgrid::EditResult Sheetgrid::autofilldate(const QStringList &columns, const std::optional<Array2D> &filldata)
{
    if (!filldata)
        return {false, std::nullopt};
    return replacedata(columns, *filldata);
}

// Array column i goes to the i-th key, and array columns beyond the list of keys are ignored.
Sheetgrid::EditResult Sheetgrid::replacedata(const QStringList &columns, const Array2D &array)
{
    ChangeScope scope(m_changes);
    const qsizetype before = data().columnCount();
    Positions written;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i >= array.cols)
            throw IndexError(
                QStringLiteral("index %1 is out of bounds for axis 1 with size %2").arg(i).arg(array.cols));
        std::vector<qsizetype> at(static_cast<std::size_t>(array.rows));
        // The cells lie row by row, so column i is every cols-th cell: with 3 columns and i = 1,
        // the rows take cells 1, 4 and 7.
        for (qsizetype r = 0; r < array.rows; ++r)
            at[std::size_t(r)] = r * array.cols + i;
        data().setColumn(QVariant(columns[i]), array.cells.take(at));
        // The list keeps growing, so each commit names all the columns written up to then, not
        // just the latest.
        written << data().columnPosition(QVariant(columns[i]));
        // each column is a change of its own: one written before a failure stays written
        scope.commit(
            SheetChange::columnsAt(written, data().columnCount() != before ? unsigned(SheetChange::ColumnSet) : 0u));
    }
    return {true, std::nullopt};
}

}  // namespace tvn
