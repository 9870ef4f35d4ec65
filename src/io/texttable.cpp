#include "io/texttable.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <deque>
#include <string>
#include <string_view>

#include "base/errors.h"
#include "base/executor.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

// pandas' default missing-value tokens. Called for nearly every cell: most texts are refused by
// their length or first character before any comparison.
bool isNaToken(std::string_view s)
{
    static constexpr std::string_view tokens[] = {"",     "#N/A", "#N/A N/A", "#NA",     "-1.#IND", "-1.#QNAN",
                                                  "-NaN", "-nan", "1.#IND",   "1.#QNAN", "<NA>",    "N/A",
                                                  "NA",   "NULL", "NaN",      "n/a",     "nan",     "null"};
    if (s.empty())
        return true;
    if (s.size() > 8)
        return false;
    switch (s.front()) {
    case '#':
    case '-':
    case '1':
    case '<':
    case 'N':
    case 'n':
        break;
    default:
        return false;
    }
    for (std::string_view t : tokens)
        if (s == t)
            return true;
    return false;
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
    // Only the infinities are left, and no longer text ("-infinity") is one.
    if (s.size() > 9)
        return false;
    char buffer[9];
    for (std::size_t i = 0; i < s.size(); ++i)
        buffer[i] = char(std::tolower(static_cast<unsigned char>(s[i])));
    const std::string_view low(buffer, s.size());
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
    std::size_t position() const { return pos; }
    // Where the text may be cut between records: after each line end, unless a custom row
    // separator is set.
    char lineEnd() const { return rowSep >= 0 ? char(rowSep) : '\n'; }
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

// All records as one run of cells: record r holds cells [start[r], start[r + 1]).
struct Records {
    std::vector<Cell> cells;
    std::vector<std::size_t> start{0};

    std::size_t size() const { return start.size() - 1; }
    std::size_t width(std::size_t r) const { return start[r + 1] - start[r]; }
    const Cell *at(std::size_t r, std::size_t col) const { return col < width(r) ? &cells[start[r] + col] : nullptr; }
    void dropLast(std::size_t n) { start.resize(start.size() - std::min(n, size())); }
};

// The column `col` of records [first, first + rows), typed as pandas infers it.
// Runs `cell(r)` over rows [0, rows) in parallel pieces until one returns false; true when none did.
template <typename F> bool everyRow(qsizetype rows, F &&cell)
{
    std::atomic<bool> ok{true};
    parallelFor(std::size_t(rows), std::size_t(1) << 15, [&](std::size_t b, std::size_t e) {
        for (std::size_t r = b; r < e && ok.load(std::memory_order_relaxed); ++r)
            if (!cell(qsizetype(r))) {
                ok.store(false, std::memory_order_relaxed);
                return;
            }
    });
    return ok.load();
}

bool isTrueText(std::string_view t)
{
    return t == "True" || t == "TRUE" || t == "true";
}

bool isFalseText(std::string_view t)
{
    return t == "False" || t == "FALSE" || t == "false";
}

Column typedColumn(const Records &records, std::size_t first, qsizetype rows, std::size_t col)
{
    auto cellAt = [&](qsizetype r) -> const Cell * { return records.at(first + std::size_t(r), col); };
    // int64: every cell an integer (no missing cells).
    {
        ColumnVector<std::int64_t> v = uninitialisedCells<std::int64_t>(std::size_t(rows));
        const bool ok = everyRow(rows, [&](qsizetype r) {
            const Cell *c = cellAt(r);
            return c && !c->text.empty() && parseInt(c->text, v[std::size_t(r)]);
        });
        if (ok && rows > 0)
            return Column::fromInt64(std::move(v));
    }
    // float64: numbers and missing tokens (at least one number, or all missing).
    {
        ColumnVector<double> v = uninitialisedCells<double>(std::size_t(rows));
        const bool ok = everyRow(rows, [&](qsizetype r) {
            const Cell *c = cellAt(r);
            if (!c || isNaToken(c->text)) {
                v[std::size_t(r)] = NAN;
                return true;
            }
            return parseDouble(c->text, v[std::size_t(r)]);
        });
        if (ok)
            return Column::fromDoubles(std::move(v));
    }
    // bool: True/False texts only.
    {
        ColumnVector<std::uint8_t> v = uninitialisedCells<std::uint8_t>(std::size_t(rows));
        const bool ok = everyRow(rows, [&](qsizetype r) {
            const Cell *c = cellAt(r);
            if (!c)
                return false;
            v[std::size_t(r)] = isTrueText(c->text);
            return v[std::size_t(r)] || isFalseText(c->text);
        });
        if (ok && rows > 0)
            return Column::fromBools(std::move(v));
    }
    // object: texts, missing tokens as NaN, True/False as bools.
    std::vector<QVariant> v(static_cast<std::size_t>(rows));
    everyRow(rows, [&](qsizetype r) {
        const Cell *c = cellAt(r);
        QVariant &out = v[std::size_t(r)];
        if (!c || isNaToken(c->text))
            out = QVariant(double(NAN));
        else if (isTrueText(c->text))
            out = true;
        else if (isFalseText(c->text))
            out = false;
        else
            out = QString::fromUtf8(c->text.data(), qsizetype(c->text.size()));
        return true;
    });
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

    // All records, as one run of cells with each record's start.
    std::deque<std::string> unescaped;
    Records records;
    const auto readAll = [&o](Tokenizer &t, Records &into, std::deque<std::string> &texts) {
        std::vector<Cell> rec;
        while (t.next(rec, texts)) {
            into.cells.insert(into.cells.end(), rec.begin(), rec.end());
            into.start.push_back(into.cells.size());
        }
    };
    const std::string_view rest = text.substr(tok.position());
    const std::size_t pieces = std::min<std::size_t>(Executor::threadCount(), rest.size() >> 18);
    if (pieces > 1 && rest.find('"') == std::string_view::npos) {
        // Without quotes no record spans a line end, so the text is cut at line ends and the
        // pieces are read on every core, then joined in order.
        std::vector<std::size_t> cut{0};
        for (std::size_t c = 1; c < pieces; ++c) {
            const std::size_t at = rest.find(tok.lineEnd(), std::max(cut.back(), rest.size() * c / pieces));
            if (at == std::string_view::npos)
                break;
            cut.push_back(at + 1);
        }
        cut.push_back(rest.size());
        std::vector<Records> parts(cut.size() - 1);
        parallelFor(parts.size(), 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c) {
                Tokenizer piece(rest.substr(cut[c], cut[c + 1] - cut[c]), o);
                std::deque<std::string> none;  // quoted texts only, and there are none
                readAll(piece, parts[c], none);
            }
        });
        std::size_t total = 0;
        for (const Records &part : parts)
            total += part.cells.size();
        records.cells.reserve(total);
        for (const Records &part : parts) {
            const std::size_t offset = records.cells.size();
            records.cells.insert(records.cells.end(), part.cells.begin(), part.cells.end());
            for (std::size_t r = 1; r < part.start.size(); ++r)
                records.start.push_back(offset + part.start[r]);
        }
    } else {
        readAll(tok, records, unescaped);
    }
    records.dropLast(std::size_t(o.skipFooter));

    if (o.transpose) {
        std::size_t width = 0;
        for (std::size_t r = 0; r < records.size(); ++r)
            width = std::max(width, records.width(r));
        Records t;
        for (std::size_t j = 0; j < width; ++j) {
            for (std::size_t i = 0; i < records.size(); ++i) {
                const Cell *c = records.at(i, j);
                t.cells.push_back(c ? *c : Cell{});
            }
            t.start.push_back(t.cells.size());
        }
        records = std::move(t);
    }

    QVariantList labels;
    std::size_t first = 0;
    std::size_t ncols = 0;
    if (o.header >= 0) {
        if (std::size_t(o.header) >= records.size()) {
            if (records.size() == 0)
                return Frame();
            throw ValueError(
                QStringLiteral("Passed header=%1 but only %2 lines in file").arg(o.header).arg(records.size()));
        }
        const std::size_t h = std::size_t(o.header);
        ncols = records.width(h);
        QStringList seen;
        for (std::size_t j = 0; j < ncols; ++j) {
            const Cell &c = *records.at(h, j);
            QString name = QString::fromUtf8(c.text.data(), qsizetype(c.text.size()));
            if (name.isEmpty())
                name = QStringLiteral("Unnamed: %1").arg(j);
            const QString base = name;
            for (int k = 1; seen.contains(name); ++k)
                name = base + QLatin1Char('.') + QString::number(k);
            seen << name;
            labels << name;
        }
        first = h + 1;
    } else {
        for (std::size_t r = 0; r < records.size(); ++r)
            ncols = std::max(ncols, records.width(r));
        for (std::size_t j = 0; j < ncols; ++j)
            labels << qlonglong(j);
    }
    const qsizetype rows = qsizetype(records.size() - first);
    for (qsizetype r = 0; r < rows; ++r) {
        const std::size_t width = records.width(first + std::size_t(r));
        if (width > ncols)
            throw ValueError(QStringLiteral("Error tokenizing data. Expected %1 fields in row %2, saw %3")
                                 .arg(ncols)
                                 .arg(first + std::size_t(r) + 1)
                                 .arg(width));
    }
    // Missing trailing fields read as missing values: an empty unquoted cell is a missing token.
    // Columns are typed independently, on every core.
    std::vector<Column> columns(ncols);
    parallelFor(ncols, 1, [&](std::size_t b, std::size_t e) {
        for (std::size_t j = b; j < e; ++j)
            columns[j] = typedColumn(records, first, rows, j);
    });
    return Frame(std::move(columns), labels);
}

Frame readTextTable(const QString &path, const TextTableOptions &options)
{
    FileBytes fb(path);
    return parseTextTable(QByteArray::fromRawData(reinterpret_cast<const char *>(fb.data()), qsizetype(fb.size())),
                          options);
}

}  // namespace tvn::io
