#include "io/texttable.h"

#include <charconv>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_set>

#include "base/errors.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

// pandas' default missing-value tokens.
bool isNaToken(std::string_view s)
{
    static const std::unordered_set<std::string_view> tokens = {
        "",        "#N/A", "#N/A N/A", "#NA", "-1.#IND", "-1.#QNAN", "-NaN", "-nan", "1.#IND",
        "1.#QNAN", "<NA>", "N/A",      "NA",  "NULL",    "NaN",      "n/a",  "nan",  "null"};
    return tokens.count(s) > 0;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Numbers may carry blanks around them, as in pandas.
bool parseInt(std::string_view s, std::int64_t &out)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}

bool parseDouble(std::string_view s, double &out)
{
    s = trimmed(s);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    if (r.ec == std::errc() && r.ptr == s.data() + s.size())
        return true;
    if (r.ec == std::errc::result_out_of_range && r.ptr == s.data() + s.size()) {
        out = std::strtod(std::string(s).c_str(), nullptr);  // overflow to inf, underflow to 0 as pandas
        return true;
    }
    std::string low(s);
    for (auto &c : low)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (low == "inf" || low == "infinity") {
        out = s.front() == '-' ? -INFINITY : INFINITY;
        return true;
    }
    if (low == "-inf" || low == "-infinity") {
        out = -INFINITY;
        return true;
    }
    return false;
}

struct Cell {
    std::string_view text;
    bool quoted = false;
};

class Tokenizer {
public:
    Tokenizer(std::string_view data, const TextTableOptions &o) : s(data)
    {
        switch (o.columnSeparator) {
        case TextTableOptions::ColumnSeparator::Tab:
            sep = '\t';
            break;
        case TextTableOptions::ColumnSeparator::Whitespace:
            whitespace = true;
            break;
        case TextTableOptions::ColumnSeparator::Other: {
            const QByteArray b = o.otherColumn.toUtf8();
            if (b.size() != 1)
                throw ValueError(
                    QStringLiteral("the column separator must be one character, not \"%1\"").arg(o.otherColumn));
            sep = b[0];
            break;
        }
        }
        if (o.rowSeparator == TextTableOptions::RowSeparator::Other) {
            const QByteArray b = o.otherRow.toUtf8();
            if (b.size() != 1)
                throw ValueError(QStringLiteral("the row separator must be one character, not \"%1\"").arg(o.otherRow));
            rowSep = b[0];
        }
        const QByteArray c = o.comment.toUtf8();
        if (c.size() > 1)
            throw ValueError(QStringLiteral("the comment marker must be one character, not \"%1\"").arg(o.comment));
        comment = c.isEmpty() ? -1 : c[0];
        if (comment == sep || comment == rowSep || (rowSep >= 0 && rowSep == sep))
            throw ValueError(QStringLiteral("the separators and the comment marker must differ"));
    }

    // Reads one record into `cells`; false at the end. Blank and comment-only lines give no record.
    bool next(std::vector<Cell> &cells, std::deque<std::string> &unescaped)
    {
        while (pos < s.size()) {
            cells.clear();
            if (readRecord(cells, unescaped) && !(cells.size() == 1 && cells[0].text.empty() && !cells[0].quoted))
                return true;
        }
        return false;
    }

    // Skips one physical line (skiprows counts lines).
    void skipLine()
    {
        while (pos < s.size() && !isRowEnd(s[pos]))
            ++pos;
        consumeRowEnd();
    }
    bool atEnd() const { return pos >= s.size(); }
    std::size_t line = 1;

private:
    bool isRowEnd(char c) const { return rowSep >= 0 ? c == rowSep : (c == '\n' || c == '\r'); }
    void consumeRowEnd()
    {
        if (pos >= s.size())
            return;
        if (rowSep < 0 && s[pos] == '\r' && pos + 1 < s.size() && s[pos + 1] == '\n')
            ++pos;
        ++pos;
        ++line;
    }
    bool isSep(char c) const { return whitespace ? (c == ' ' || c == '\t') : c == sep; }

    bool readRecord(std::vector<Cell> &cells, std::deque<std::string> &unescaped)
    {
        if (whitespace)
            while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
                ++pos;
        while (true) {
            Cell cell;
            if (pos < s.size() && s[pos] == '"') {
                // Quoted field: "" stands for one quote; separators and line ends are literal.
                ++pos;
                std::string text;
                bool closed = false;
                const std::size_t startLine = line;
                while (pos < s.size()) {
                    const char c = s[pos++];
                    if (c == '"') {
                        if (pos < s.size() && s[pos] == '"') {
                            text += '"';
                            ++pos;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    if (c == '\n')
                        ++line;
                    text += c;
                }
                if (!closed)
                    throw ValueError(
                        QStringLiteral("Error tokenizing data. EOF inside string starting at row %1").arg(startLine));
                // Text after the closing quote up to the separator belongs to the field.
                const std::size_t start = pos;
                while (pos < s.size() && !isSep(s[pos]) && !isRowEnd(s[pos]) && s[pos] != comment)
                    ++pos;
                text.append(s.substr(start, pos - start));
                unescaped.push_back(std::move(text));
                cell.text = unescaped.back();
                cell.quoted = true;
            } else {
                const std::size_t start = pos;
                while (pos < s.size() && !isSep(s[pos]) && !isRowEnd(s[pos]) && s[pos] != comment)
                    ++pos;
                cell.text = s.substr(start, pos - start);
            }
            if (pos < s.size() && s[pos] == comment) {
                cells.push_back(cell);
                while (pos < s.size() && !isRowEnd(s[pos]))
                    ++pos;
                consumeRowEnd();
                trimTrailingEmpty(cells);
                return !cells.empty();
            }
            cells.push_back(cell);
            if (pos >= s.size() || isRowEnd(s[pos])) {
                consumeRowEnd();
                if (whitespace)
                    trimTrailingEmpty(cells);
                return !cells.empty();
            }
            // A separator.
            if (whitespace) {
                while (pos < s.size() && (s[pos] == ' ' || s[pos] == '\t'))
                    ++pos;
                if (pos >= s.size() || isRowEnd(s[pos])) {
                    consumeRowEnd();
                    return true;
                }
            } else {
                ++pos;
            }
        }
    }
    static void trimTrailingEmpty(std::vector<Cell> &cells)
    {
        // A comment after the last field must not add an empty field; a line that is only a
        // comment gives no record.
        if (!cells.empty() && cells.back().text.empty() && !cells.back().quoted && cells.size() == 1)
            cells.clear();
    }

    std::string_view s;
    std::size_t pos = 0;
    char sep = ',';
    bool whitespace = false;
    int rowSep = -1;
    int comment = -1;
};

Column typedColumn(const std::vector<Cell> &cells, qsizetype rows, qsizetype col, qsizetype ncols)
{
    auto cellAt = [&](qsizetype r) -> const Cell * {
        const std::size_t i = std::size_t(r * ncols + col);
        return i < cells.size() ? &cells[i] : nullptr;
    };
    // int64: every cell an integer (no missing cells).
    {
        std::vector<std::int64_t> v(rows);
        bool ok = true;
        for (qsizetype r = 0; r < rows && ok; ++r) {
            const Cell *c = cellAt(r);
            ok = c && !c->text.empty() && parseInt(c->text, v[r]);
        }
        if (ok && rows > 0)
            return Column::fromInt64(std::move(v));
    }
    // float64: numbers and missing tokens (at least one number, or all missing).
    {
        std::vector<double> v(rows);
        bool ok = true;
        for (qsizetype r = 0; r < rows && ok; ++r) {
            const Cell *c = cellAt(r);
            if (!c || isNaToken(c->text))
                v[r] = NAN;
            else
                ok = parseDouble(c->text, v[r]);
        }
        if (ok)
            return Column::fromDoubles(std::move(v));
    }
    // bool: True/False texts only.
    {
        std::vector<std::uint8_t> v(rows);
        bool ok = true;
        for (qsizetype r = 0; r < rows && ok; ++r) {
            const Cell *c = cellAt(r);
            if (!c)
                ok = false;
            else if (c->text == "True" || c->text == "TRUE" || c->text == "true")
                v[r] = 1;
            else if (c->text == "False" || c->text == "FALSE" || c->text == "false")
                v[r] = 0;
            else
                ok = false;
        }
        if (ok && rows > 0)
            return Column::fromBools(std::move(v));
    }
    // object: texts, missing tokens as NaN, True/False as bools.
    std::vector<QVariant> v(rows);
    for (qsizetype r = 0; r < rows; ++r) {
        const Cell *c = cellAt(r);
        if (!c || isNaToken(c->text))
            v[r] = QVariant(double(NAN));
        else if (c->text == "True" || c->text == "TRUE" || c->text == "true")
            v[r] = true;
        else if (c->text == "False" || c->text == "FALSE" || c->text == "false")
            v[r] = false;
        else
            v[r] = QString::fromUtf8(c->text.data(), qsizetype(c->text.size()));
    }
    return Column::fromObjects(std::move(v));
}

}  // namespace

Frame parseTextTable(const QByteArray &utf8, const TextTableOptions &o)
{
    if (o.skipRows < 0 || o.skipFooter < 0 || o.header < -1)
        throw ValueError(QStringLiteral("skipped rows and the header row cannot be negative"));
    std::string_view text(utf8.constData(), std::size_t(utf8.size()));
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    Tokenizer tok(text, o);
    for (int i = 0; i < o.skipRows && !tok.atEnd(); ++i)
        tok.skipLine();

    // All records, as one flat list of cells with each record's width.
    std::deque<std::string> unescaped;
    std::vector<std::vector<Cell>> records;
    std::vector<Cell> rec;
    while (tok.next(rec, unescaped))
        records.push_back(rec);
    if (qsizetype(records.size()) <= o.skipFooter)
        records.clear();
    else
        records.resize(records.size() - std::size_t(o.skipFooter));

    if (o.transpose) {
        std::size_t width = 0;
        for (const auto &r : records)
            width = std::max(width, r.size());
        std::vector<std::vector<Cell>> t(width, std::vector<Cell>(records.size()));
        for (std::size_t i = 0; i < records.size(); ++i)
            for (std::size_t j = 0; j < records[i].size(); ++j)
                t[j][i] = records[i][j];
        records.swap(t);
    }

    QVariantList labels;
    std::size_t first = 0;
    std::size_t ncols = 0;
    if (o.header >= 0) {
        if (std::size_t(o.header) >= records.size()) {
            if (records.empty())
                return Frame();
            throw ValueError(
                QStringLiteral("Passed header=%1 but only %2 lines in file").arg(o.header).arg(records.size()));
        }
        const auto &h = records[std::size_t(o.header)];
        ncols = h.size();
        QStringList seen;
        for (std::size_t j = 0; j < h.size(); ++j) {
            QString name = QString::fromUtf8(h[j].text.data(), qsizetype(h[j].text.size()));
            if (name.isEmpty())
                name = QStringLiteral("Unnamed: %1").arg(j);
            const QString base = name;
            for (int k = 1; seen.contains(name); ++k)
                name = base + QLatin1Char('.') + QString::number(k);
            seen << name;
            labels << name;
        }
        first = std::size_t(o.header) + 1;
    } else {
        for (const auto &r : records)
            ncols = std::max(ncols, r.size());
        for (std::size_t j = 0; j < ncols; ++j)
            labels << qlonglong(j);
    }
    const qsizetype rows = qsizetype(records.size() - first);
    std::vector<Cell> flat(std::size_t(rows) * ncols);
    for (qsizetype r = 0; r < rows; ++r) {
        const auto &cells = records[first + std::size_t(r)];
        if (cells.size() > ncols)
            throw ValueError(QStringLiteral("Error tokenizing data. Expected %1 fields in row %2, saw %3")
                                 .arg(ncols)
                                 .arg(first + std::size_t(r) + 1)
                                 .arg(cells.size()));
        for (std::size_t j = 0; j < cells.size(); ++j)
            flat[std::size_t(r) * ncols + j] = cells[j];
    }
    // Missing trailing fields read as missing values: an empty unquoted cell is a missing token.
    std::vector<Column> columns;
    columns.reserve(ncols);
    for (std::size_t j = 0; j < ncols; ++j)
        columns.push_back(typedColumn(flat, rows, qsizetype(j), qsizetype(ncols)));
    return Frame(std::move(columns), labels);
}

Frame readTextTable(const QString &path, const TextTableOptions &options)
{
    FileBytes fb(path);
    return parseTextTable(QByteArray::fromRawData(reinterpret_cast<const char *>(fb.data()), qsizetype(fb.size())),
                          options);
}

}  // namespace tvn::io
