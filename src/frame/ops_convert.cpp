/*
 * Turns the cells of a frame column into another type or another text, and returns new columns
 * without changing the argument. The two coercing conversions share a pattern: return the column
 * as it is when the dtype already fits, otherwise fill the result with the missing value and
 * overwrite the cells that convert, so a bad cell never raises an error. The text operations do
 * raise errors, for an unusable pattern or, when splitting, for a column of the wrong kind.
 */
#include "frame/ops_convert.h"

#include <cmath>

#include <QDateTime>
#include <QRegularExpression>

#include "base/dict.h"
#include "base/errors.h"

namespace tvn::frame {

namespace {

// Python's float(text) for the forms a sheet meets: blanks around, signs, exponents, nan, inf.
bool parsePyFloat(const QString &text, double &out)
{
    // Trimming comes first so that " inf " still matches the spellings below, and lowercasing
    // makes "NaN" and "Infinity" match too.
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QString low = t.toLower();
    if (low == "nan" || low == "+nan" || low == "-nan") {
        out = NAN;
        return true;
    }
    if (low == "inf" || low == "+inf" || low == "infinity" || low == "+infinity") {
        out = INFINITY;
        return true;
    }
    if (low == "-inf" || low == "-infinity") {
        out = -INFINITY;
        return true;
    }
    bool ok = false;
    // A failed parse still writes to out, so callers may use it only when the result is true.
    out = t.toDouble(&ok);
    return ok;
}

// Nanoseconds since 1970 in UTC: "1970-01-02" is 86400000 ms, times 1000000 gives 86400000000000.
// When ok is false the result is kNaT.
std::int64_t parseDateTimeNs(const QString &text, bool &ok)
{
    const QString t = text.trimmed();
    ok = false;
    if (t.isEmpty())
        return Column::kNaT;
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss.zzz",
                                    "yyyy-MM-dd HH:mm:ss",
                                    "yyyy-MM-dd HH:mm",
                                    "yyyy-MM-ddTHH:mm:ss.zzz",
                                    "yyyy-MM-ddTHH:mm:ss",
                                    "yyyy-MM-ddTHH:mm",
                                    "yyyy/MM/dd HH:mm:ss",
                                    "yyyy/MM/dd",
                                    "yyyy-MM-dd",
                                    "yyyyMMdd"};
    // A format has to match the whole text, so a date-only one can't accept a text that also
    // carries a time.
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(f));
        if (dt.isValid()) {
            // Relabels the clock reading as UTC without shifting it, so the same text gives the
            // same number whatever the machine's time zone.
            dt.setTimeSpec(Qt::UTC);
            ok = true;
            return dt.toMSecsSinceEpoch() * 1000000;
        }
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (dt.isValid()) {
        // Local time here means the text named no offset, so it is relabelled as above. A text
        // with an offset keeps its instant: "2024-01-05T10:20:30+02:00" counts as 08:20:30 UTC.
        if (dt.timeSpec() == Qt::LocalTime)
            dt.setTimeSpec(Qt::UTC);
        ok = true;
        return dt.toMSecsSinceEpoch() * 1000000;
    }
    return Column::kNaT;
}

}  // namespace

Column toFloat64Coerce(const Column &column)
{
    switch (column.dtype()) {
    case DType::Float64:
        return column;
    case DType::Int64:
    case DType::Bool:
        return column.astype(DType::Float64);
    default:
        break;
    }
    const qsizetype n = column.size();
    // Cells that no case below writes, such as None or a date, stay NaN.
    std::vector<double> out(std::size_t(n), NAN);
    for (qsizetype r = 0; r < n; ++r) {
        const QVariant v = column.at(r);
        switch (pyKind(v)) {
        case PyKind::Int:
        case PyKind::Float:
        case PyKind::Bool:
            out[std::size_t(r)] = v.toDouble();
            break;
        case PyKind::Str: {
            double d;
            if (parsePyFloat(v.toString(), d))
                out[std::size_t(r)] = d;
            break;
        }
        default:
            break;
        }
    }
    return Column::fromDoubles(std::move(out));
}

Column toDatetimeCoerce(const Column &column)
{
    if (column.dtype() == DType::DateTime64)
        return column;
    const qsizetype n = column.size();
    std::vector<std::int64_t> out(std::size_t(n), Column::kNaT);
    for (qsizetype r = 0; r < n; ++r) {
        const QVariant v = column.at(r);
        switch (pyKind(v)) {
        // A whole number is taken as nanoseconds already: the integer 20240105 is about 20 ms
        // after the epoch, while the text "20240105" is a day in 2024.
        case PyKind::Int:
            out[std::size_t(r)] = v.toLongLong();
            break;
        case PyKind::Float: {
            const double d = v.toDouble();
            // NaN and infinity have no integer value, so they stay NaT; a finite fraction is cut
            // toward zero.
            if (std::isfinite(d))
                out[std::size_t(r)] = std::int64_t(d);
            break;
        }
        case PyKind::Str: {
            bool ok;
            const std::int64_t ns = parseDateTimeNs(v.toString(), ok);
            if (ok)
                out[std::size_t(r)] = ns;
            break;
        }
        case PyKind::DateTime: {
            const QDateTime dt = v.toDateTime();
            if (dt.isValid())
                out[std::size_t(r)] = dt.toMSecsSinceEpoch() * 1000000;
            break;
        }
        default:
            break;
        }
    }
    return Column::fromDateTimes(std::move(out));
}

std::vector<Column> splitExpand(const Column &column, const QString &pattern)
{
    bool anyText = false, anyValue = false;
    if (column.dtype() == DType::Object) {
        for (const QVariant &v : column.objects()) {
            anyText = anyText || pyKind(v) == PyKind::Str;
            anyValue = anyValue || !isNone(v);
        }
    }
    // An object column that is empty or holds just None passes this test and gives an empty
    // result, as width stays 0. One text among other values is enough to pass.
    if (column.dtype() != DType::Object || (!anyText && anyValue))
        throw TypeError(QStringLiteral("Can only use .str accessor with string values!"));
    QRegularExpression re;
    const bool literal = pattern.size() == 1;
    if (!literal) {
        re.setPattern(pattern);
        if (!re.isValid())
            throw ValueError(QStringLiteral("invalid pattern '%1': %2").arg(pattern, re.errorString()));
    }
    const auto cells = column.objects();
    std::vector<QStringList> pieces(cells.size());
    std::vector<std::uint8_t> isText(cells.size(), 0);
    qsizetype width = 0;
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (pyKind(cells[r]) != PyKind::Str)
            continue;
        isText[r] = 1;
        const QString s = cells[r].toString();
        // Empty pieces are kept, so "a,,b" split at "," has three.
        pieces[r] = literal ? s.split(pattern) : s.split(re);
        width = std::max(width, pieces[r].size());
    }
    std::vector<Column> out;
    // The row with the most pieces sets the number of columns. With "a,b,c" and "x" there are
    // three, and the "x" row leaves a default QVariant in the last two.
    for (qsizetype p = 0; p < width; ++p) {
        std::vector<QVariant> col(cells.size());
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (!isText[r])
                col[r] = QVariant(double(NAN));
            else if (p < pieces[r].size())
                col[r] = pieces[r][p];
        }
        out.push_back(Column::fromObjects(std::move(col)));
    }
    return out;
}

Column replaceRegex(const Column &column, const QString &pattern, const QString &value)
{
    // The pattern is checked before the dtype, so an invalid one throws even for a numeric column.
    const QRegularExpression re(pattern);
    if (!re.isValid())
        throw ValueError(QStringLiteral("invalid pattern '%1': %2").arg(pattern, re.errorString()));
    if (column.dtype() != DType::Object)
        return column;  // only text cells are searched
    Column out = column;
    const auto cells = column.objects();
    for (std::size_t r = 0; r < cells.size(); ++r) {
        if (pyKind(cells[r]) != PyKind::Str)
            continue;
        QString s = cells[r].toString();
        const QString replaced = s.replace(re, value);
        // QString::replace edits s in place, so the comparison needs the cell's original text.
        // Writing just the changed cells leaves out untouched when nothing matches.
        if (replaced != cells[r].toString())
            out.mutableObjects()[r] = replaced;
    }
    return out;
}

Column replaceEqual(const Column &column, const QVariant &toReplace, const QVariant &value)
{
    Column out = column;
    for (qsizetype r = 0; r < column.size(); ++r) {
        const QVariant cell = column.at(r);
        // Null cells are skipped before the comparison, so a null toReplace replaces nothing.
        // Cells are read from column, not out, so a dtype change made by set() can't affect later
        // comparisons.
        if (!column.isNull(r) && pyEqual(cell, toReplace))
            out.set(r, value);
    }
    return out;
}

}  // namespace tvn::frame
