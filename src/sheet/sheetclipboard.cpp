/*
 * Turns column cells into text for the grid and the clipboard, and clipboard text back into a
 * typed frame. Copying writes tab-separated lines, quoting the fields that need it. Pasting runs
 * in two steps: parseFields cuts the text into a FieldTable of offsets, then blockFrame types each
 * column from those fields. readNumber decides what counts as a number for pasted fields and for
 * texts shown under a recorded type, so both follow one rule. Nothing here keeps state between
 * calls.
 */
#include "sheet/sheetclipboard.h"

#include <charconv>
#include <cmath>

#include <QDateTime>

#include "base/dict.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"

namespace tvn::sheet::sheetclip {

namespace {

// Four decimals always: 2.5 gives "2.5000". to_chars reports an error instead of cutting the
// digits when the buffer is too small, and the text then falls back to six significant digits.
void appendFixed4(QString &out, double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (r.ec == std::errc())
        out.append(QLatin1StringView(buf, r.ptr - buf));
    else
        out.append(QString::number(value, 'g', 6));  // beyond 64 characters: astronomically large
}

// Null, NaN and invalid times all become the empty string. Times are converted to UTC first, so
// the text does not depend on the machine's time zone.
QString variantText(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return {};
        QString s;
        appendReal(s, d);
        return s;
    }
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDateTime: {
        const QDateTime t = v.toDateTime();
        return t.isValid() ? t.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) : QString();
    }
    default:
        return v.toString();
    }
}

enum class Number { None, Integer, Real };

// The field as a number, read as C would (no locale): integers, then reals with "1E-9", "nan",
// "inf"; surrounding blanks and one leading "+" are allowed.
Number readNumber(QStringView field, int64_t &integer, double &real)
{
    field = field.trimmed();
    if (field.startsWith(u'+'))
        field = field.mid(1);
    char buf[64];
    // One place stays unused, so at most 63 characters are read as a number; a longer run of
    // digits stays text.
    if (field.isEmpty() || field.size() >= qsizetype(sizeof buf))
        return Number::None;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t u = field[i].unicode();
        if (u > 0x7f)
            return Number::None;
        buf[i] = char(u);
    }
    const char *end = buf + field.size();
    // from_chars stops at the first character it cannot use, so the end is compared too: "12abc"
    // is no integer. "12.5" leaves 12 in integer before the real is read, so only the returned
    // kind tells which output counts. An integer beyond 64 bits fails here and is read as a real.
    if (auto r = std::from_chars(buf, end, integer); r.ec == std::errc() && r.ptr == end)
        return Number::Integer;
    if (auto r = std::from_chars(buf, end, real); r.ec == std::errc() && r.ptr == end)
        return Number::Real;
    return Number::None;
}

bool needsQuotes(const QString &s)
{
    for (const QChar c : s)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    return false;
}

// The inverse of the quoted branch in parseFields: the field is wrapped in quotes and each inner
// quote is doubled, so a"b is written as "a""b". Without this a tab or line break inside a cell
// would split it on pasting.
void appendField(QString &out, const QString &s)
{
    if (!needsQuotes(s)) {
        out.append(s);
        return;
    }
    out.append(u'"');
    for (const QChar c : s) {
        if (c == u'"')
            out.append(u'"');
        out.append(c);
    }
    out.append(u'"');
}

void appendCopy(QString &out, const Column &column, qsizetype row)
{
    switch (column.dtype()) {
    case DType::Float64: {
        // NaN is copied as an empty field, which numericColumn turns into NaN again. Infinities
        // are written out as "inf" or "-inf", which readNumber accepts.
        const double d = column.doubles()[size_t(row)];
        if (!std::isnan(d))
            appendReal(out, d);
        return;
    }
    case DType::Int64: {
        // The longest 64-bit integer takes 20 characters with its sign, so the conversion cannot
        // run out of room.
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, column.int64s()[size_t(row)]);
        out.append(QLatin1StringView(buf, r.ptr - buf));
        return;
    }
    default:
        appendField(out, variantText(column.at(row)));
    }
}

}  // namespace

// Types one field by itself: empty is an invalid value, then numbers are tried, then exactly
// "True" and "False", and the rest stays text. Blanks are ignored only for numbers: " 12 " gives
// 12, while a text keeps its blanks.
QVariant fieldValue(const QString &f)
{
    if (f.isEmpty())
        return {};
    int64_t i = 0;
    double d = 0;
    switch (readNumber(f, i, d)) {
    case Number::Integer:
        return qlonglong(i);
    case Number::Real:
        return d;
    case Number::None:
        break;
    }
    if (f == u"True")
        return true;
    if (f == u"False")
        return false;
    return f;
}

void appendReal(QString &out, double value)
{
    if (std::isnan(value)) {
        out.append(QLatin1StringView("NaN"));
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? QLatin1StringView("inf") : QLatin1StringView("-inf"));
        return;
    }
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(QLatin1StringView(buf, r.ptr - buf));
}

// The text of a cell by the column's own type: reals with four decimals and NaN spelled out, where
// copyText gives full precision and an empty field.
QString displayText(const Column &column, qsizetype row)
{
    QString s;
    switch (column.dtype()) {
    case DType::Float64: {
        const double d = column.doubles()[size_t(row)];
        if (std::isnan(d))
            s = QStringLiteral("NaN");
        else if (std::isinf(d))
            appendReal(s, d);
        else
            appendFixed4(s, d);
        return s;
    }
    case DType::Int64: {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, column.int64s()[size_t(row)]);
        s.append(QLatin1StringView(buf, r.ptr - buf));
        return s;
    }
    case DType::Bool:
        return column.bools()[size_t(row)] ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return variantText(column.at(row));
    }
}

namespace {

enum class Recorded { Own, Real, Whole, Truth };

Recorded recordedKind(QStringView recorded)
{
    if (recorded == u"float64")
        return Recorded::Real;
    if (recorded == u"int64")
        return Recorded::Whole;
    if (recorded == u"bool")
        return Recorded::Truth;
    return Recorded::Own;
}

bool isNumeric(const QVariant &v)
{
    const PyKind kind = pyKind(v);
    return kind == PyKind::Int || kind == PyKind::Float;
}

}  // namespace

// Converts a value to the type named by recorded; a name other than the three known ones returns
// it unchanged. For the number types an invalid result means the value has no reading in that
// type, which displayText checks for.
QVariant recordedValue(const QVariant &value, QStringView recorded)
{
    const Recorded kind = recordedKind(recorded);
    if (kind == Recorded::Own)
        return value;
    const bool text = value.typeId() == QMetaType::QString;
    if (kind == Recorded::Truth) {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (isNumeric(value))
            return value.toDouble() != 0;
        // Any text that is not empty counts as true, even "False", as Python's bool() does.
        if (text)
            return !value.toString().isEmpty();
        return value.isValid() && !value.isNull();
    }
    if (value.typeId() == QMetaType::Bool)
        return kind == Recorded::Real ? QVariant(value.toBool() ? 1.0 : 0.0) : QVariant(qlonglong(value.toBool()));
    // Integers skip the path through double below, which would round whole numbers beyond 2^53.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
        return kind == Recorded::Real ? QVariant(value.toDouble()) : QVariant(value.toLongLong());
    double real = 0;
    if (isNumeric(value)) {
        real = value.toDouble();
    } else if (text) {
        int64_t whole = 0;
        switch (readNumber(value.toString(), whole, real)) {
        case Number::Integer:
            return kind == Recorded::Real ? QVariant(double(whole)) : QVariant(qlonglong(whole));
        case Number::Real:
            // a whole-number type takes only whole-number text, as int("3.9") refuses it
            if (kind == Recorded::Whole)
                return {};
            break;
        case Number::None:
            return {};
        }
    } else {
        return {};
    }
    if (kind == Recorded::Real)
        return real;
    // cut toward zero; beyond the 64-bit range (or not finite) it has no whole value here
    if (!std::isfinite(real) || std::fabs(real) >= 9.2233720368547758e18)
        return {};
    return qlonglong(std::trunc(real));
}

// Shows the cell as the recorded type would, without changing the column: 5 in an int64 column
// recorded float64 shows "5.0000", and 3.0 in a float64 column recorded int64 shows "3".
QString displayText(const Column &column, qsizetype row, QStringView recorded)
{
    const Recorded kind = recordedKind(recorded);
    const DType own = column.dtype();
    // any other recorded type shows the value's plain text, a real without the fixed decimals; a
    // single-precision value read into the column shows its own digits, not the widened double's
    if (kind == Recorded::Own && own == DType::Float64 && !column.isNull(row)) {
        const double value = column.doubles()[size_t(row)];
        // Only a value that survives the trip through float is treated as single precision:
        // 0.10000000149011612 does, being the widened float 0.1, while the double 0.1 does not and
        // goes to pyFloatRepr.
        if (recorded == u"float32" && double(float(value)) == value)
            return npFloat32Str(float(value));
        return pyFloatRepr(value);
    }
    // Nothing to convert when the recorded type matches the column's own type, when it is another
    // name, or when the cell is null.
    if (kind == Recorded::Own || (kind == Recorded::Real && own == DType::Float64) ||
        (kind == Recorded::Whole && own == DType::Int64) || (kind == Recorded::Truth && own == DType::Bool) ||
        column.isNull(row))
        return displayText(column, row);
    const QVariant v = recordedValue(column.at(row), recorded);
    // a value the recorded type cannot read (a text in a column recorded float64) shows as it
    // is rather than as a blank that hides it
    if (!v.isValid())
        return displayText(column, row);
    QString s;
    switch (kind) {
    case Recorded::Truth:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case Recorded::Whole:
        return QString::number(v.toLongLong());
    default: {
        const double d = v.toDouble();
        if (std::isnan(d))
            return QStringLiteral("nan");
        if (std::isfinite(d))
            appendFixed4(s, d);
        else
            appendReal(s, d);
        return s;
    }
    }
}

QString copyText(const Column &column, qsizetype row)
{
    QString s;
    appendCopy(s, column, row);
    return s;
}

namespace {

// The rows rowAt(0) .. rowAt(n - 1) of the listed columns, one line each.
template <class RowAt>
QString copyRows(const Frame &frame, qsizetype n, RowAt rowAt, std::span<const qsizetype> columns)
{
    QString out;
    // A guess of 12 characters a cell plus the line break, to avoid repeated growth: 2 rows of 3
    // columns reserve 74. Longer cells still fit, since the string grows as needed.
    out.reserve(n * (qsizetype(columns.size()) * 12 + 1));
    for (qsizetype k = 0; k < n; ++k) {
        const qsizetype r = rowAt(k);
        bool first = true;
        for (const qsizetype c : columns) {
            if (!first)
                out.append(u'\t');
            first = false;
            appendCopy(out, frame.column(c), r);
        }
        // Every line is ended, the last one too; parseFields makes no extra row of that final
        // break.
        out.append(u'\n');
    }
    return out;
}

}  // namespace

// Rows and columns come out in the order the lists give them, and a position listed twice is
// copied twice. Each must lie inside the frame.
QString copyBlock(const Frame &frame, std::span<const qsizetype> rows, std::span<const qsizetype> columns)
{
    return copyRows(
        frame, qsizetype(rows.size()), [rows](qsizetype k) { return rows[size_t(k)]; }, columns);
}

QString copyColumns(const Frame &frame, std::span<const qsizetype> columns)
{
    return copyRows(
        frame, frame.rowCount(), [](qsizetype k) { return k; }, columns);
}

qsizetype FieldTable::maxWidth() const
{
    qsizetype m = 0;
    for (qsizetype r = 0; r < rowCount(); ++r)
        m = std::max(m, width(r));
    return m;
}

// A column past the end of a short row reads as empty, so ragged rows need no padding; the row
// itself must exist. The view points into the table's own text and is good only while the table
// lives unchanged.
QStringView FieldTable::field(qsizetype row, qsizetype column) const
{
    if (column >= width(row))
        return {};
    const Ref &f = m_fields[size_t(m_rowStart[size_t(row)] + column)];
    return QStringView(f.own ? m_own : m_text).mid(f.offset, f.length);
}

std::vector<QStringList> FieldTable::toRows() const
{
    std::vector<QStringList> rows(static_cast<size_t>(rowCount()));
    for (qsizetype r = 0; r < rowCount(); ++r)
        for (qsizetype c = 0; c < width(r); ++c)
            rows[size_t(r)] << field(r, c).toString();
    return rows;
}

FieldTable FieldTable::fromRows(const std::vector<QStringList> &rows)
{
    FieldTable t;
    for (const QStringList &row : rows) {
        for (const QString &f : row) {
            // The offset is the length of m_own before the append, so the field must be recorded
            // first.
            t.addField(t.m_own.size(), f.size(), true);
            t.m_own.append(f);
        }
        t.endRow();
    }
    return t;
}

// Splits the text into rows of fields, stored as offsets and lengths rather than pointers, so
// m_own may move in memory while it grows. On failure the result is nullopt and error, when given,
// holds the reason; on success error is left untouched.
std::optional<FieldTable> parseFields(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<FieldTable> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.size() > kMaxPasteChars)
        return fail(
            QStringLiteral("the clipboard holds %1 characters, more than %2").arg(text.size()).arg(kMaxPasteChars));
    FieldTable t;
    t.m_text = text;  // shared, not copied
    const QChar *p = t.m_text.constData();
    const qsizetype n = t.m_text.size();
    if (!text.contains(u'\t')) {
        // No tab: fields are separated by white space (one column per line when a line has none).
        qsizetype i = 0;
        while (i < n) {
            qsizetype end = i;
            while (end < n && p[end] != u'\n')
                ++end;
            qsizetype lineEnd = end;
            if (lineEnd > i && p[lineEnd - 1] == u'\r')
                --lineEnd;
            // Runs of blanks count as one separator: "1  2" gives two fields. Only a plain space
            // ends a field; other white space inside it stays, and at its ends is trimmed.
            for (qsizetype k = i; k < lineEnd;) {
                while (k < lineEnd && p[k].isSpace())
                    ++k;
                const qsizetype start = k;
                while (k < lineEnd && p[k] != u' ')
                    ++k;
                // a field is trimmed of other white space (tabs cannot occur here)
                qsizetype a = start, b = k;
                while (a < b && p[a].isSpace())
                    ++a;
                while (b > a && p[b - 1].isSpace())
                    --b;
                if (b > a)
                    t.addField(a, b - a);
            }
            // A line of nothing but white space added no field and so makes no row.
            if (t.openRowWidth() > 0)
                t.endRow();
            i = end + 1;
        }
    } else {
        // One pass; an unquoted field is a view of the text, a quoted one is undone into m_own.
        qsizetype i = 0;
        bool pending = false;  // a tab promised one more field on this line
        while (i < n) {
            // A quote opens a quoted field only as the field's first character; further in, it is
            // ordinary text.
            if (p[i] == u'"') {
                const qsizetype ownStart = t.m_own.size();
                // Tabs and line breaks inside the quotes are kept, a doubled quote becomes one,
                // and a single quote closes the field. If none closes it, the field runs to the
                // end of the text. With text after the closing quote, "a""b"c reads as a"bc.
                for (++i; i < n; ++i) {
                    if (p[i] == u'"') {
                        if (i + 1 < n && p[i + 1] == u'"') {
                            t.m_own.append(u'"');
                            ++i;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        t.m_own.append(p[i]);
                    }
                }
                const qsizetype start = i;
                while (i < n && p[i] != u'\t' && p[i] != u'\n' && p[i] != u'\r')
                    ++i;
                // text after a closing quote belongs to the field, as other readers take it
                t.m_own.append(QStringView(p + start, i - start));
                t.addField(ownStart, t.m_own.size() - ownStart, true);
            } else {
                const qsizetype start = i;
                while (i < n && p[i] != u'\t' && p[i] != u'\n' && p[i] != u'\r')
                    ++i;
                t.addField(start, i - start);
            }
            pending = false;
            if (i < n && p[i] == u'\t') {
                ++i;
                pending = true;
                continue;
            }
            // The two tests together take "\r\n", a lone "\r" or a lone "\n" as one line end.
            if (i < n && p[i] == u'\r')
                ++i;
            if (i < n && p[i] == u'\n')
                ++i;
            // blank lines carry no row, as other readers skip them
            if (t.openRowWidth() == 1 && t.m_fields.back().length == 0)
                t.dropOpenRow();
            else
                t.endRow();
        }
        // Text ending in a tab leaves the loop with its row still open: "1\t" must give the fields
        // "1" and empty. Before a line break the loop adds the empty field itself.
        if (pending) {
            t.addField(0, 0);
            t.endRow();
        }
    }
    if (t.rowCount() == 0)
        return fail(QStringLiteral("the clipboard holds no table"));
    return t;
}

std::optional<std::vector<QStringList>> parseText(const QString &text, QString *error)
{
    if (auto t = parseFields(text, error))
        return t->toRows();
    return std::nullopt;
}

namespace {

// A column of fields typed without a value per cell: all integers -> int64; integers, reals and
// empty fields -> float64 (empty = NaN); nullopt for anything else.
std::optional<Column> numericColumn(const FieldTable &t, qsizetype c)
{
    const size_t n = size_t(t.rowCount());
    ColumnVector<int64_t> ints(n, 0);
    bool allInts = true;
    double unused = 0;
    // Stops at the first field that is not an integer or is missing from a short row; the integers
    // read so far are then dropped and the column is read again as reals.
    for (size_t r = 0; r < n && allInts; ++r)
        allInts = c < t.width(qsizetype(r)) && readNumber(t.field(qsizetype(r), c), ints[r], unused) == Number::Integer;
    if (allInts)
        return Column::fromInt64(std::move(ints));
    ColumnVector<double> reals(n, 0.0);
    for (size_t r = 0; r < n; ++r) {
        const QStringView f = t.field(qsizetype(r), c);
        // Covers short rows as well, since field() answers empty for them. The fields "1", "2.5"
        // and empty become 1.0, 2.5 and NaN.
        if (f.isEmpty()) {
            reals[r] = std::nan("");
            continue;
        }
        int64_t integer = 0;
        switch (readNumber(f, integer, reals[r])) {
        case Number::Integer:
            reals[r] = double(integer);
            break;
        case Number::Real:
            break;
        case Number::None:
            return std::nullopt;
        }
    }
    return Column::fromDoubles(std::move(reals));
}

}  // namespace

// Makes a frame as wide as the widest row, meant to sit at row r0 and column c0 of a sheet: the
// column keys count from c0, and two rows at r0 = 3 get the row labels 3 and 4.
Frame blockFrame(const FieldTable &t, qsizetype r0, qsizetype c0)
{
    const qsizetype m = t.maxWidth();
    const qsizetype n = t.rowCount();
    std::vector<Column> columns(static_cast<size_t>(m));
    // Columns can be typed in parallel without a lock because the table is only read and each task
    // writes only its own entries of columns, which already has its full size.
    parallelFor(size_t(m), 1, [&](size_t b, size_t e) {
        for (size_t c = b; c < e; ++c) {
            if (std::optional<Column> numbers = numericColumn(t, qsizetype(c))) {
                columns[c] = std::move(*numbers);
                continue;
            }
            // One field that is no number sends the whole column here, where each cell is typed by
            // itself: "1", "x" and empty become an integer, a text and a null before fromValues
            // builds the column.
            QVariantList values;
            values.reserve(n);
            for (qsizetype r = 0; r < n; ++r)
                values << (qsizetype(c) < t.width(r) ? fieldValue(t.field(r, qsizetype(c)).toString()) : QVariant());
            columns[c] = Column::fromValues(values);
        }
    });
    QVariantList keys;
    for (qsizetype c = 0; c < m; ++c)
        keys << iter_all_strings::keyAt(c0 + c);
    return Frame(std::move(columns), keys, Index::range(r0, r0 + n));
}

// Goes through the same field table as pasted text, so equal fields get equal column types either
// way.
Frame blockFrame(const std::vector<QStringList> &rows, qsizetype r0, qsizetype c0)
{
    return blockFrame(FieldTable::fromRows(rows), r0, c0);
}

}  // namespace tvn::sheet::sheetclip
