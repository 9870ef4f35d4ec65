#include "sheet/sheetclipboard.h"

#include <charconv>
#include <cmath>

#include <QDateTime>

#include "core/sheetgrid.h"

namespace tvn::sheetclip {

namespace {

void appendFixed4(QString &out, double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 4);
    if (r.ec == std::errc())
        out.append(QLatin1StringView(buf, r.ptr - buf));
    else
        out.append(QString::number(value, 'g', 6));  // beyond 64 characters: astronomically large
}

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
    if (field.isEmpty() || field.size() >= qsizetype(sizeof buf))
        return Number::None;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char16_t u = field[i].unicode();
        if (u > 0x7f)
            return Number::None;
        buf[i] = char(u);
    }
    const char *end = buf + field.size();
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
        const double d = column.doubles()[size_t(row)];
        if (!std::isnan(d))
            appendReal(out, d);
        return;
    }
    case DType::Int64: {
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

QString copyText(const Column &column, qsizetype row)
{
    QString s;
    appendCopy(s, column, row);
    return s;
}

QString copyBlock(const Frame &frame, std::span<const qsizetype> rows, std::span<const qsizetype> columns)
{
    QString out;
    out.reserve(rows.size() * (columns.size() * 12 + 1));
    for (const qsizetype r : rows) {
        bool first = true;
        for (const qsizetype c : columns) {
            if (!first)
                out.append(u'\t');
            first = false;
            appendCopy(out, frame.column(c), r);
        }
        out.append(u'\n');
    }
    return out;
}

QString copyColumns(const Frame &frame, std::span<const qsizetype> columns)
{
    std::vector<qsizetype> rows(size_t(frame.rowCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = qsizetype(i);
    return copyBlock(frame, rows, columns);
}

std::optional<std::vector<QStringList>> parseText(const QString &text, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<std::vector<QStringList>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.size() > kMaxPasteChars)
        return fail(
            QStringLiteral("the clipboard holds %1 characters, more than %2").arg(text.size()).arg(kMaxPasteChars));
    std::vector<QStringList> rows;
    if (!text.contains(u'\t')) {
        // No tab: fields are separated by white space (one column per line when a line has none).
        for (QStringView line : QStringView(text).split(u'\n')) {
            if (line.endsWith(u'\r'))
                line.chop(1);
            if (line.trimmed().isEmpty())
                continue;
            QStringList fields;
            for (const QStringView f : line.split(u' ', Qt::SkipEmptyParts))
                fields << f.trimmed().toString();
            rows.push_back(fields);
        }
    } else {
        // One pass; an unquoted field is taken in one piece, a quoted one character by character.
        QStringList row;
        const QChar *p = text.constData();
        const qsizetype n = text.size();
        qsizetype i = 0;
        bool pending = false;  // a tab promised one more field on this line
        while (i < n) {
            QString field;
            if (p[i] == u'"') {
                for (++i; i < n; ++i) {
                    if (p[i] == u'"') {
                        if (i + 1 < n && p[i + 1] == u'"') {
                            field.append(u'"');
                            ++i;
                        } else {
                            ++i;
                            break;
                        }
                    } else {
                        field.append(p[i]);
                    }
                }
            }
            const qsizetype start = i;
            while (i < n && p[i] != u'\t' && p[i] != u'\n' && p[i] != u'\r')
                ++i;
            // text after a closing quote belongs to the field, as other readers take it
            if (i > start)
                field.append(QStringView(p + start, i - start));
            row << field;
            pending = false;
            if (i < n && p[i] == u'\t') {
                ++i;
                pending = true;
                continue;
            }
            if (i < n && p[i] == u'\r')
                ++i;
            if (i < n && p[i] == u'\n')
                ++i;
            // blank lines carry no row, as other readers skip them
            if (row.size() == 1 && row.front().isEmpty())
                row.clear();
            else
                rows.push_back(std::exchange(row, {}));
        }
        if (pending) {
            row << QString();
            rows.push_back(row);
        }
    }
    if (rows.empty())
        return fail(QStringLiteral("the clipboard holds no table"));
    return rows;
}

namespace {

// A column of fields typed without a value per cell: all integers -> int64; integers, reals and
// empty fields -> float64 (empty = NaN); nullopt for anything else.
std::optional<Column> numericColumn(const std::vector<QStringList> &rows, qsizetype c)
{
    const size_t n = rows.size();
    ColumnVector<int64_t> ints(n, 0);
    bool allInts = true;
    double unused = 0;
    for (size_t r = 0; r < n && allInts; ++r) {
        const QStringList &row = rows[r];
        allInts = c < row.size() && readNumber(row[c], ints[r], unused) == Number::Integer;
    }
    if (allInts)
        return Column::fromInt64(std::move(ints));
    ColumnVector<double> reals(n, 0.0);
    for (size_t r = 0; r < n; ++r) {
        const QStringList &row = rows[r];
        if (c >= row.size() || row[c].isEmpty()) {
            reals[r] = std::nan("");
            continue;
        }
        int64_t integer = 0;
        switch (readNumber(row[c], integer, reals[r])) {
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

Frame blockFrame(const std::vector<QStringList> &rows, qsizetype r0, qsizetype c0)
{
    qsizetype m = 0;
    for (const QStringList &r : rows)
        m = std::max(m, r.size());
    const qsizetype n = qsizetype(rows.size());
    std::vector<Column> columns;
    QVariantList keys;
    columns.reserve(size_t(m));
    for (qsizetype c = 0; c < m; ++c) {
        if (std::optional<Column> numbers = numericColumn(rows, c)) {
            columns.push_back(std::move(*numbers));
        } else {
            QVariantList values;
            values.reserve(n);
            for (const QStringList &r : rows)
                values << (c < r.size() ? fieldValue(r[c]) : QVariant());
            columns.push_back(Column::fromValues(values));
        }
        keys << iter_all_strings::keyAt(c0 + c);
    }
    return Frame(std::move(columns), keys, Index::range(r0, r0 + n));
}

}  // namespace tvn::sheetclip
