/*
 * Turns the parameters of a fit into rows and writes those rows in three text forms.
 * parameterTable makes the rows, with r-squared last, and the three writers only read them, so
 * they can be called in any order. The clipboard text writes each number by itself, the HTML table
 * picks one format for a whole column, and the pipe table writes each number by itself and then
 * pads the column until the points line up. A NaN comes out as an empty field, as "NaN" and as
 * "nan" in turn.
 */
#include "fitting/fittables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QRegularExpression>

#include "base/pyrepr.h"

namespace tvn::fitting {

namespace {

QString printf1(const char *format, double v)
{
    // Long enough for the longest double in "% .6f": 309 digits before the point, the point, six
    // decimals, a sign and the final zero make 318.
    char buf[512];
    std::snprintf(buf, sizeof buf, format, v);
    return QString::fromLatin1(buf);
}

// A float column as the frame printer writes it: six fixed decimals with a sign column, trailing
// zeros cut while every number has one, exponents when a value would show as zero or the column
// grows too wide with large values.
QStringList frameFloatColumn(const std::vector<double> &values)
{
    // Matches fixed decimals only, so "NaN", "inf" and exponent forms neither hold back the
    // trimming nor lose characters to it.
    static const QRegularExpression number(QStringLiteral("^\\s*[\\+-]?[0-9]+\\.[0-9]*$"));
    auto format = [&](const char *fmt) {
        QStringList out;
        for (double v : values)
            out << (std::isnan(v) ? QStringLiteral("NaN") : printf1(fmt, v));
        return out;
    };
    auto trimZeros = [&](QStringList s) {
        auto shouldTrim = [&] {
            bool any = false;
            for (const QString &x : s)
                if (number.match(x).hasMatch()) {
                    any = true;
                    if (!x.endsWith('0'))
                        return false;
                }
            return any;
        };
        // Cuts one zero from every number at a time, as long as all of them end in one: 1.500000
        // and 2.250000 stop at 1.50 and 2.25. A column of whole numbers stops at the bare point,
        // and the loop after this one gives it back a single zero (3. becomes 3.0).
        while (shouldTrim())
            for (QString &x : s)
                if (number.match(x).hasMatch())
                    x.chop(1);
        for (QString &x : s)
            if (number.match(x).hasMatch() && x.endsWith('.'))
                x += '0';
        return s;
    };
    QStringList out = trimZeros(format("% .6f"));
    qsizetype maxlen = 0;
    for (const QString &x : out)
        maxlen = std::max(maxlen, x.size());
    bool large = false, small = false;
    for (double v : values) {
        const double a = std::fabs(v);
        large = large || a > 1e6;
        small = small || (a < 1e-6 && a > 0);
    }
    // The width is that of the trimmed text: 1234567.5 takes 10 characters with its sign column
    // and stays fixed, 12345678.125 takes 13 and sends the whole column to exponents. An exact
    // zero does not count as small, so the 0 error of the r-squared row changes nothing.
    if (small || (maxlen > 12 && large))
        out = format("% .6e");
    return out;
}

// The general ("g") form of a number as the table printer writes it.
QString generalForm(double v)
{
    // NaN and infinity are spelled out here because printf may put a sign before a NaN.
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    QString s = printf1("%g", v);
    return s;
}

// Digits after the decimal point (or the exponent mark) of a number text; -1 without either.
int afterPoint(const QString &s, bool isNumber)
{
    if (!isNumber)
        return -1;
    bool isInt = false;
    s.toLongLong(&isInt);
    if (isInt)
        return -1;
    // "1.25" gives 2 and "1e-05", which has no point, gives 3, counted from the e; "1.5e-07" gives
    // 5, as the point goes before the exponent mark. "nan" and "inf" have neither and give -1 like
    // an integer.
    qsizetype pos = s.lastIndexOf('.');
    if (pos < 0)
        pos = s.toLower().lastIndexOf('e');
    return pos >= 0 ? int(s.size() - pos - 1) : -1;
}

}  // namespace

std::vector<ParameterRow> parameterTable(const fit::Parameters &params, double rsquared)
{
    std::vector<ParameterRow> rows;
    for (const fit::Parameter &p : params)
        rows.push_back({QString::fromStdString(p.name), p.value,
                        p.stderror ? *p.stderror : std::numeric_limits<double>::quiet_NaN()});
    rows.push_back({QStringLiteral("rsquared"), rsquared, 0.0});
    return rows;
}

QString tableClipboardText(const std::vector<ParameterRow> &rows)
{
    auto cell = [](double v) { return std::isnan(v) ? QString() : pyFloatRepr(v); };
    QString out = QStringLiteral("\tname\tvalue\tstderr\n");
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += QString::number(i) + '\t' + rows[i].name + '\t' + cell(rows[i].value) + '\t' + cell(rows[i].stderror) +
               '\n';
    return out;
}

QString tableHtml(const std::vector<ParameterRow> &rows)
{
    std::vector<double> values, errors;
    for (const ParameterRow &r : rows) {
        values.push_back(r.value);
        errors.push_back(r.stderror);
    }
    const QStringList v = frameFloatColumn(values), e = frameFloatColumn(errors);
    QString out = QStringLiteral("<table border=\"1\" class=\"dataframe\">\n  <thead>\n    <tr style=\"text-align: "
                                 "right;\">\n      <th></th>\n      <th>name</th>\n      <th>value</th>\n      "
                                 "<th>stderr</th>\n    </tr>\n  </thead>\n  <tbody>\n");
    // The three texts go into one arg call, which fills their places in a single pass; with
    // chained calls a name that holds "%3" would be taken for a place to fill.
    for (std::size_t i = 0; i < rows.size(); ++i)
        out += QStringLiteral("    <tr>\n      <th>%1</th>\n      <td>%2</td>\n      <td>%3</td>\n      "
                              "<td>%4</td>\n    </tr>\n")
                   .arg(i)
                   .arg(rows[i].name.toHtmlEscaped(), v[qsizetype(i)].trimmed(), e[qsizetype(i)].trimmed());
    return out + QStringLiteral("  </tbody>\n</table>");
}

QString tableMarkdown(const std::vector<ParameterRow> &rows)
{
    // columns: row number (integers), name (text, left), value and stderr (numbers, decimal)
    struct Col {
        QString header;
        QStringList cells;
        bool left = false;
        bool numbers = false;
    };
    std::vector<Col> cols(4);
    cols[0].header = QString();
    cols[1] = {QStringLiteral("name"), {}, true, false};
    cols[2] = {QStringLiteral("value"), {}, false, true};
    cols[3] = {QStringLiteral("stderr"), {}, false, true};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        cols[0].cells << QString::number(i);
        cols[1].cells << rows[i].name;
        cols[2].cells << generalForm(rows[i].value);
        cols[3].cells << generalForm(rows[i].stderror);
    }
    std::vector<qsizetype> widths;
    for (Col &c : cols) {
        const qsizetype minwidth = c.header.size() + 2;
        if (!c.left) {  // decimal alignment: pad on the right to line up the points
            std::vector<int> decimals;
            int most = -1;
            for (const QString &s : c.cells) {
                decimals.push_back(afterPoint(s, true));
                most = std::max(most, decimals.back());
            }
            // Next to "1.5" (1 digit) the integer "12" (-1) gets two spaces, one for the digit and
            // one for the point, so the units stand in one column after right justification.
            for (qsizetype k = 0; k < c.cells.size(); ++k)
                c.cells[k] += QString(most - decimals[std::size_t(k)], ' ');
        }
        qsizetype width = minwidth;
        for (const QString &s : c.cells)
            width = std::max(width, s.size());
        for (QString &s : c.cells)
            s = c.left ? s.leftJustified(width) : s.rightJustified(width);
        c.header = c.left ? c.header.leftJustified(width) : c.header.rightJustified(width);
        widths.push_back(width);
    }
    QString out = QStringLiteral("|");
    for (const Col &c : cols)
        out += ' ' + c.header + " |";
    out += QStringLiteral("\n|");
    // Dashes and colon make width + 2 characters, the same as a cell with its two blanks.
    for (std::size_t k = 0; k < cols.size(); ++k)
        out += (cols[k].left ? ':' + QString(widths[k] + 1, '-') : QString(widths[k] + 1, '-') + ':') + '|';
    for (qsizetype r = 0; r < qsizetype(rows.size()); ++r) {
        out += QStringLiteral("\n|");
        for (const Col &c : cols)
            out += ' ' + c.cells[r] + " |";
    }
    return out;
}

}  // namespace tvn::fitting
