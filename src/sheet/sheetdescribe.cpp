/*
 * Turns a frame into summary texts and lays such texts out as an aligned table. describeFrame()
 * chooses between a numeric and a counting summary for the whole frame, so the two kinds of column
 * never share a table. Its TextTable holds finished strings, and pipeTable() works from those
 * alone: it reads the decimals back out of the text to align them. No state is shared between the
 * two, so a TextTable filled elsewhere can be rendered too.
 */
#include "sheet/sheetdescribe.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>

#include "base/executor.h"
#include "base/pyrepr.h"

namespace tvn::sheet {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Python's format(x, "g").
QString formatG(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return QString::fromLatin1(buf);
}

// numpy's linear interpolation between neighbours, as the quantiles use it.
double lerp(double a, double b, double t)
{
    // Starting from the nearer end makes t = 0 give exactly a and t = 1 exactly b, without a
    // rounding error from the multiplication.
    const double diff = b - a;
    return t >= 0.5 ? b - diff * (1 - t) : a + diff * t;
}

// Drops NaN but keeps infinities. The NaN cells must go, as they would spoil the count and the
// mean and break the ordering std::sort relies on. Int64 cells become doubles, so values beyond
// 2^53 may be rounded.
std::vector<double> finiteCells(const Column &c)
{
    std::vector<double> v;
    if (c.dtype() == DType::Float64) {
        v.reserve(std::size_t(c.size()));
        for (double x : c.doubles())
            if (!std::isnan(x))
                v.push_back(x);
    } else {
        v.assign(c.int64s().begin(), c.int64s().end());
    }
    return v;
}

// count, mean, std, min, 25%, 50%, 75%, max of one column.
std::array<double, 8> numericSummary(std::vector<double> v)
{
    std::array<double, 8> s;
    // NaN marks what cannot be computed: an empty column reports count 0 and NaN for the rest, and
    // a single value has a NaN std because n - 1 would be zero.
    s.fill(kNaN);
    const std::size_t n = v.size();
    s[0] = double(n);
    if (n == 0)
        return s;
    double sum = 0;
    for (double x : v)
        sum += x;
    const double mean = sum / double(n);
    s[1] = mean;
    if (n > 1) {
        double sq = 0;
        for (double x : v)
            sq += (x - mean) * (x - mean);
        s[2] = std::sqrt(sq / double(n - 1));
    }
    std::sort(v.begin(), v.end());
    s[3] = v.front();
    s[7] = v.back();
    const double qs[3] = {0.25, 0.5, 0.75};
    for (int i = 0; i < 3; ++i) {
        // For 1, 2, 3, 4 the 25% quantile has idx = 0.75, so lo = 0, hi = 1 and the result is 2 -
        // 1 * 0.25 = 1.75.
        const double idx = qs[i] * double(n - 1);
        const std::size_t lo = std::size_t(std::floor(idx));
        // The limit matters for a single value, where lo + 1 would lie past the end.
        const std::size_t hi = std::min(lo + 1, n - 1);
        s[4 + i] = lerp(v[lo], v[hi], idx - double(lo));
    }
    return s;
}

// Python's length of a text in the table: code points.
qsizetype width(const QString &s)
{
    // An emoji takes two UTF-16 units in a QString but counts as one here.
    return s.toUcs4().size();
}

bool isIntText(const QString &s)
{
    bool ok = false;
    s.toLongLong(&ok);
    return ok;
}

// Digits after the decimal point (or after the exponent mark), -1 for integers and words.
qsizetype afterPoint(const QString &s)
{
    bool number = false;
    s.toDouble(&number);
    if (!number && s != QLatin1String("nan") && s != QLatin1String("inf") && s != QLatin1String("-inf"))
        return -1;
    if (isIntText(s))
        return -1;
    // "1.25" gives 2, and "1e+06", which has no point, gives the 3 characters after its "e".
    qsizetype pos = s.lastIndexOf(QLatin1Char('.'));
    if (pos < 0)
        pos = s.toLower().lastIndexOf(QLatin1Char('e'));
    return pos >= 0 ? s.size() - pos - 1 : -1;
}

QString padLeft(const QString &s, qsizetype w)
{
    return QString(std::max<qsizetype>(0, w - width(s)), QLatin1Char(' ')) + s;
}

QString padRight(const QString &s, qsizetype w)
{
    return s + QString(std::max<qsizetype>(0, w - width(s)), QLatin1Char(' '));
}

}  // namespace

TextTable describeFrame(const Frame &data)
{
    TextTable t;
    std::vector<qsizetype> numericCols;
    for (qsizetype c = 0; c < data.columnCount(); ++c) {
        const DType d = data.column(c).dtype();
        if (d == DType::Float64 || d == DType::Int64)
            numericCols.push_back(c);
    }
    if (!numericCols.empty()) {
        t.rowLabels = {QStringLiteral("count"), QStringLiteral("mean"), QStringLiteral("std"), QStringLiteral("min"),
                       QStringLiteral("25%"),   QStringLiteral("50%"),  QStringLiteral("75%"), QStringLiteral("max")};
        std::vector<std::array<double, 8>> sums(numericCols.size());
        // Each index writes only its own, already allocated element of sums, so the workers need
        // no lock and the column order does not depend on which finishes first.
        parallelFor(numericCols.size(), 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                sums[i] = numericSummary(finiteCells(data.column(numericCols[i])));
        });
        t.cells.assign(8, QStringList());
        for (std::size_t i = 0; i < numericCols.size(); ++i) {
            t.headers << pyStr(data.columnLabel(numericCols[i]));
            t.numericColumns.push_back(true);
            for (int r = 0; r < 8; ++r)
                t.cells[std::size_t(r)] << formatG(sums[i][std::size_t(r)]);
        }
        return t;
    }
    // No numeric column: how often each value occurs, the most frequent first (first seen on ties).
    t.rowLabels = {QStringLiteral("count"), QStringLiteral("unique"), QStringLiteral("top"), QStringLiteral("freq")};
    t.cells.assign(4, QStringList());
    for (qsizetype c = 0; c < data.columnCount(); ++c) {
        const Column &col = data.column(c);
        std::map<QString, std::pair<qsizetype, qsizetype>> seen;  // text -> (count, first row)
        qsizetype count = 0;
        for (qsizetype r = 0; r < col.size(); ++r) {
            if (col.isNull(r))
                continue;
            ++count;
            // The row is stored only when the text is new; later occurrences just raise the count,
            // so the pair keeps the first row.
            auto [it, fresh] = seen.try_emplace(pyStr(col.at(r)), 0, r);
            ++it->second.first;
        }
        QString top = QStringLiteral("nan");
        QString freq = QStringLiteral("nan");
        qsizetype best = -1, bestRow = 0;
        // The map runs in text order, not row order, so ties need the stored row. For b, a, a, b
        // both count 2; "a" is met first, then "b" replaces it because its row 0 comes before row
        // 1.
        for (const auto &[text, cf] : seen)
            if (cf.first > best || (cf.first == best && cf.second < bestRow)) {
                best = cf.first;
                bestRow = cf.second;
                top = text;
                freq = QString::number(cf.first);
            }
        t.headers << pyStr(data.columnLabel(c));
        t.numericColumns.push_back(false);
        t.cells[0] << QString::number(count);
        t.cells[1] << QString::number(seen.size());
        t.cells[2] << top;
        t.cells[3] << freq;
    }
    return t;
}

QString pipeTable(const TextTable &table)
{
    // The headers, numericColumns and every row of cells must have the same length, as they are
    // indexed together. The extra column is for the row labels; its heading stays empty and it is
    // aligned as text.
    const qsizetype ncols = table.headers.size() + 1;
    const qsizetype nrows = table.rowLabels.size();
    // column 0 holds the row labels; every column is padded to its widest cell, at least its header
    // plus two
    std::vector<QStringList> cols(static_cast<std::size_t>(ncols));
    std::vector<bool> numeric(static_cast<std::size_t>(ncols), false);
    std::vector<QString> heads(static_cast<std::size_t>(ncols));
    cols[0] = table.rowLabels;
    for (qsizetype c = 1; c < ncols; ++c) {
        heads[std::size_t(c)] = table.headers[c - 1];
        numeric[std::size_t(c)] = table.numericColumns[std::size_t(c - 1)];
        for (qsizetype r = 0; r < nrows; ++r)
            cols[std::size_t(c)] << table.cells[std::size_t(r)][c - 1];
    }
    std::vector<qsizetype> widths(static_cast<std::size_t>(ncols));
    for (qsizetype c = 0; c < ncols; ++c) {
        QStringList &cells = cols[std::size_t(c)];
        if (numeric[std::size_t(c)]) {
            qsizetype maxDec = -1;
            for (const QString &s : cells)
                maxDec = std::max(maxDec, afterPoint(s));
            // With 1.5, 10 and 2.25, maxDec is 2 and the cells get 1, 3 and 0 trailing spaces; the
            // -1 of an integer also makes room for the missing point. This must precede the width
            // measurement below, which includes these spaces.
            for (QString &s : cells)
                s += QString(maxDec - afterPoint(s), QLatin1Char(' '));
        }
        qsizetype w = width(heads[std::size_t(c)]) + 2;
        for (const QString &s : cells)
            w = std::max(w, width(s));
        for (QString &s : cells)
            s = numeric[std::size_t(c)] ? padLeft(s, w) : padRight(s, w);
        widths[std::size_t(c)] = w;
    }
    QString out = QStringLiteral("|");
    for (qsizetype c = 0; c < ncols; ++c) {
        const qsizetype w = widths[std::size_t(c)];
        const QString &h = heads[std::size_t(c)];
        out += QLatin1Char(' ') + (numeric[std::size_t(c)] ? padLeft(h, w) : padRight(h, w)) + QStringLiteral(" |");
    }
    out += QStringLiteral("\n|");
    for (qsizetype c = 0; c < ncols; ++c) {
        // The two extra characters match the spaces around each cell. A column of width 7 gets 9
        // characters: 8 dashes and the colon.
        const qsizetype w = widths[std::size_t(c)] + 2;
        out += numeric[std::size_t(c)] ? QString(w - 1, QLatin1Char('-')) + QLatin1Char(':')
                                       : QLatin1Char(':') + QString(w - 1, QLatin1Char('-'));
        out += QLatin1Char('|');
    }
    for (qsizetype r = 0; r < nrows; ++r) {
        // The line break goes before each row, so the text ends without one.
        out += QStringLiteral("\n|");
        for (qsizetype c = 0; c < ncols; ++c)
            out += QLatin1Char(' ') + cols[std::size_t(c)][r] + QStringLiteral(" |");
    }
    return out;
}

}  // namespace tvn::sheet
