#include "io/texttable.h"

#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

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
    case '1':  // "1.#IND", "1.#QNAN", never a number such as 1.25
        if (s.size() < 6 || s[2] != '#')
            return false;
        break;
    case '-':  // "-1.#IND", "-1.#QNAN", "-NaN", "-nan", never a number such as -1.25
        if (s.size() < 4 || (s[1] == '1' ? s.size() < 7 || s[3] != '#' : s[1] != 'N' && s[1] != 'n'))
            return false;
        break;
    case '#':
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
static_assert(std::is_trivially_copyable_v<Cell> && std::is_trivially_destructible_v<Cell>);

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
        comment = c.isEmpty() ? -1 : static_cast<unsigned char>(c[0]);
        // no comment marker (-1) can clash with nothing, not even an unset row separator
        if ((comment >= 0 && (comment == sep || comment == rowSep)) || (rowSep >= 0 && rowSep == sep))
            throw ValueError(QStringLiteral("the separators and the comment marker must differ"));
        // one look-up per character in the scans below
        for (int b = 0; b < 256; ++b) {
            const char ch = char(b);
            boundary[std::size_t(b)] = isSep(ch) || isRowEnd(ch);
            stop[std::size_t(b)] = boundary[std::size_t(b)] || isComment(ch);
        }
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
    // At most as many cells as `text` holds separators and line ends, plus one: quotes and
    // comments only ever merge or drop cells.
    std::size_t cellBound(std::string_view text) const
    {
        std::size_t n = 1;
        for (const char c : text)
            n += boundary[static_cast<unsigned char>(c)];
        return n;
    }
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
    // without a marker no byte starts a comment (not even 0xFF, which would read as -1)
    bool isComment(char c) const { return comment >= 0 && static_cast<unsigned char>(c) == comment; }
    // to the next separator, row end or comment marker
    void scanField()
    {
        const std::size_t n = s.size();
        while (pos < n && !stop[static_cast<unsigned char>(s[pos])])
            ++pos;
    }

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
                scanField();
                text.append(s.substr(start, pos - start));
                unescaped.push_back(std::move(text));
                cell.text = unescaped.back();
                cell.quoted = true;
            } else {
                const std::size_t start = pos;
                scanField();
                cell.text = s.substr(start, pos - start);
            }
            if (pos < s.size() && isComment(s[pos])) {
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
    std::array<bool, 256> boundary{};  // separators and row ends
    std::array<bool, 256> stop{};      // those and the comment marker
};

// All records: record r holds cells [start[r], end[r]) of one store, which the pieces of a parallel
// read fill in place, each from its own offset (so there may be gaps between pieces).
// The store is raw memory: cells are trivial, and writing a placeholder into each of millions of
// slots first would cost as much as reading them.
struct Records {
    struct Free {
        void operator()(Cell *p) const { ::operator delete(p); }
    };
    std::unique_ptr<Cell, Free> store;
    Cell *cells = nullptr;
    std::vector<std::size_t> start, end;

    explicit Records(std::size_t capacity = 0)
        : store(static_cast<Cell *>(::operator new(std::max<std::size_t>(capacity, 1) * sizeof(Cell)))),
          cells(store.get())
    {
    }
    std::size_t size() const { return start.size(); }
    std::size_t width(std::size_t r) const { return end[r] - start[r]; }
    const Cell *at(std::size_t r, std::size_t col) const { return col < width(r) ? &cells[start[r] + col] : nullptr; }
    void dropLast(std::size_t n)
    {
        start.resize(size() - std::min(n, size()));
        end.resize(start.size());
    }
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
    // object: texts, missing tokens as NaN, True/False as bools. Texts that repeat (labels, categories)
    // share one string per piece of rows, as the reference parser shares them; a piece whose texts
    // hardly repeat stops looking them up.
    std::vector<QVariant> v(static_cast<std::size_t>(rows));
    parallelFor(std::size_t(rows), std::size_t(1) << 15, [&](std::size_t b, std::size_t e) {
        constexpr std::size_t kKept = 4096, kTrial = 512;
        std::unordered_map<std::string_view, QString> seen;
        bool share = true;
        std::size_t hits = 0, misses = 0;
        for (std::size_t r = b; r < e; ++r) {
            const Cell *c = cellAt(qsizetype(r));
            QVariant &out = v[r];
            if (!c || isNaToken(c->text)) {
                out = QVariant(double(NAN));
            } else if (isTrueText(c->text)) {
                out = true;
            } else if (isFalseText(c->text)) {
                out = false;
            } else if (!share) {
                out = QString::fromUtf8(c->text.data(), qsizetype(c->text.size()));
            } else if (const auto it = seen.find(c->text); it != seen.end()) {
                out = it->second;
                ++hits;
            } else {
                QString text = QString::fromUtf8(c->text.data(), qsizetype(c->text.size()));
                if (seen.size() < kKept)
                    seen.emplace(c->text, text);
                out = std::move(text);
                share = ++misses < kTrial || hits >= misses;
            }
        }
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

    // All records, their cells from `at` on in the store of `into`.
    std::deque<std::string> unescaped;
    const auto readAll = [](Tokenizer &t, Cell *store, std::size_t at, std::vector<std::size_t> &start,
                            std::vector<std::size_t> &end, std::deque<std::string> &texts) {
        std::vector<Cell> rec;
        while (t.next(rec, texts)) {
            start.push_back(at);
            std::uninitialized_copy(rec.begin(), rec.end(), store + at);
            at += rec.size();
            end.push_back(at);
        }
    };
    Records records;
    const std::string_view rest = text.substr(tok.position());
    // a few pieces per thread, so that threads that start late or run slow share out the rest
    const std::size_t pieces = std::min<std::size_t>(4 * std::size_t(Executor::threadCount()), rest.size() >> 18);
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
        const std::size_t count = cut.size() - 1;
        // each piece's room in the store, then the pieces read into it
        std::vector<std::size_t> offset(count + 1, 0);
        parallelFor(count, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c)
                offset[c + 1] = tok.cellBound(rest.substr(cut[c], cut[c + 1] - cut[c]));
        });
        for (std::size_t c = 0; c < count; ++c)
            offset[c + 1] += offset[c];
        records = Records(offset.back());
        std::vector<std::vector<std::size_t>> starts(count), ends(count);
        parallelFor(count, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c) {
                Tokenizer piece(rest.substr(cut[c], cut[c + 1] - cut[c]), o);
                std::deque<std::string> none;  // quoted texts only, and there are none
                readAll(piece, records.cells, offset[c], starts[c], ends[c], none);
            }
        });
        // the pieces' records joined in order, each piece copied by one thread
        std::vector<std::size_t> first(count + 1, 0);
        for (std::size_t c = 0; c < count; ++c)
            first[c + 1] = first[c] + starts[c].size();
        records.start.resize(first.back());
        records.end.resize(first.back());
        parallelFor(count, 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t c = b; c < e; ++c) {
                std::copy(starts[c].begin(), starts[c].end(), records.start.begin() + std::ptrdiff_t(first[c]));
                std::copy(ends[c].begin(), ends[c].end(), records.end.begin() + std::ptrdiff_t(first[c]));
            }
        });
    } else {
        records = Records(tok.cellBound(rest));
        readAll(tok, records.cells, 0, records.start, records.end, unescaped);
    }
    records.dropLast(std::size_t(o.skipFooter));

    if (o.transpose) {
        std::size_t width = 0;
        for (std::size_t r = 0; r < records.size(); ++r)
            width = std::max(width, records.width(r));
        Records t(width * records.size());
        std::size_t at = 0;
        for (std::size_t j = 0; j < width; ++j) {
            t.start.push_back(at);
            for (std::size_t i = 0; i < records.size(); ++i) {
                const Cell *c = records.at(i, j);
                std::construct_at(t.cells + at++, c ? *c : Cell{});
            }
            t.end.push_back(at);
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
