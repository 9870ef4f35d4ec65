/*
 * Writes a workbook through libxlsxwriter into a temporary file and puts it at its target path
 * only once it is complete. A double that needs more than 16 significant digits goes in as a
 * formula whose text is those digits. After the workbook is closed, a pass over the zip archive
 * streams the worksheet parts and turns such formula cells back into plain numbers. The order is
 * fixed: cells first, then close, rewrite and replace, the last three inside a single commit.
 */
#include "h5/excelfile.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>
#include <zip.h>

#include "base/errors.h"
#include "base/fileops.h"

namespace tvn::h5 {

namespace {

// The significant digits of a number's text (sign, point and exponent left out).
int significantDigits(const char *begin, const char *end)
{
    int digits = 0;
    bool leading = true;
    for (const char *p = begin; p < end && *p != 'e' && *p != 'E'; ++p) {
        if (*p < '0' || *p > '9')
            continue;
        // Leading zeros only place the point: 0.00125 counts 3 digits, while zeros after the first
        // non-zero digit count.
        if (*p == '0' && leading)
            continue;
        leading = false;
        ++digits;
    }
    return digits;
}

// Streams one worksheet part, turning `<f>TEXT</f><v>…</v>` into `<v>TEXT</v>`. Returns whether
// any cell changed.
class FormulaToNumber {
public:
    explicit FormulaToNumber(std::FILE *out) : m_out(out) {}
    bool changed() const { return m_changed; }
    bool ok() const { return m_ok; }

    // Input may be cut anywhere, even inside a tag, so undecided bytes wait in m_pending for the
    // next call. The cached value is dropped: `<f>0.30000000000000004</f><v>0.3</v>` becomes
    // `<v>0.30000000000000004</v>`. Every such cell is converted, so sheets passed through here
    // must not hold real formulas.
    void feed(const char *data, std::size_t size, bool last)
    {
        m_pending.append(data, qsizetype(size));
        qsizetype done = 0;
        for (;;) {
            const qsizetype f = m_pending.indexOf("<f>", done);
            if (f < 0) {
                // keep what may be the start of "<f>"
                const qsizetype keep = last ? 0 : std::min<qsizetype>(2, m_pending.size() - done);
                put(m_pending.constData() + done, m_pending.size() - done - keep);
                done = m_pending.size() - keep;
                break;
            }
            const qsizetype fEnd = m_pending.indexOf("</f>", f);
            const qsizetype vEnd = fEnd < 0 ? -1 : m_pending.indexOf("</v>", fEnd);
            if (vEnd < 0) {
                // The cell is still incomplete: what precedes it goes out, and the next call
                // starts again at its `<f>`.
                put(m_pending.constData() + done, f - done);
                done = f;
                if (last)  // a part that ends inside a cell is passed on as it is
                    put(m_pending.constData() + f, m_pending.size() - f), done = m_pending.size();
                break;
            }
            put(m_pending.constData() + done, f - done);
            put("<v>", 3);
            put(m_pending.constData() + f + 3, fEnd - f - 3);
            put("</v>", 4);
            done = vEnd + 4;
            m_changed = true;
        }
        m_pending.remove(0, done);
    }

private:
    // A failed write is latched in m_ok, so the caller can check once at the end.
    void put(const char *data, qsizetype size)
    {
        if (size > 0 && std::fwrite(data, 1, std::size_t(size), m_out) != std::size_t(size))
            m_ok = false;
    }

    std::FILE *m_out;
    QByteArray m_pending;
    bool m_changed = false, m_ok = true;
};

}  // namespace

int writeExactNumber(lxw_worksheet *sheet, std::uint32_t row, std::uint16_t col, double x, lxw_format *format)
{
    char text[40];
    const auto [end, ec] = std::to_chars(text, text + sizeof text - 1, x);
    // 0.1 + 0.2 prints as 0.30000000000000004, which has 17 digits and takes the formula path; 0.1
    // stays an ordinary number. Infinity and NaN contain no digits and also go to the number call.
    if (ec != std::errc() || significantDigits(text, end) <= 16)
        return worksheet_write_number(sheet, row, col, x, format);
    *end = '\0';
    return worksheet_write_formula_num(sheet, row, col, text, format, x);
}

// Edits the closed workbook at `path` in place; `target` only appears in error messages.
void ExcelFile::exactNumbers(const QString &path, const QString &target)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), 0, &error);
    if (!zip)
        throw IOError(QStringLiteral("cannot write '%1': the finished workbook cannot be reopened").arg(target));
    std::vector<QString> rewritten;
    // Always throws, so the code after a call may rely on the checked condition. Discarding the
    // archive leaves the file on disk as it was.
    const auto fail = [&](const QString &why) {
        zip_discard(zip);
        for (const QString &file : rewritten)
            QFile::remove(file);
        throw IOError(QStringLiteral("cannot write '%1': %2").arg(target, why));
    };
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *name = zip_get_name(zip, zip_uint64_t(i), 0);
        // The 19 characters are the whole prefix, which passes over entries such as
        // xl/worksheets/_rels/sheet1.xml.rels.
        if (!name || std::strncmp(name, "xl/worksheets/sheet", 19) != 0)
            continue;
        zip_file_t *in = zip_fopen_index(zip, zip_uint64_t(i), 0);
        if (!in)
            fail(QStringLiteral("the part %1 cannot be read back").arg(QString::fromUtf8(name)));
        const QString part = createTempBeside(path);
        rewritten.push_back(part);
        std::FILE *out = std::fopen(QFile::encodeName(part).constData(), "wb");
        if (!out) {
            zip_fclose(in);
            fail(QStringLiteral("no room for the part %1").arg(QString::fromUtf8(name)));
        }
        FormulaToNumber rewrite(out);
        std::vector<char> buffer(1 << 20);
        zip_int64_t got = 0;
        while ((got = zip_fread(in, buffer.data(), buffer.size())) > 0)
            rewrite.feed(buffer.data(), std::size_t(got), false);
        rewrite.feed(nullptr, 0, true);
        zip_fclose(in);
        // Flushing brings out write errors still hidden in the buffer, such as a full disk.
        const bool written = std::fflush(out) == 0 && rewrite.ok();
        std::fclose(out);
        if (got < 0 || !written)
            fail(QStringLiteral("the part %1 could not be written: %2 on %3")
                     .arg(QString::fromUtf8(name), QString::fromLocal8Bit(std::strerror(errno)), diskOf(path)));
        if (!rewrite.changed())
            continue;
        // libzip reads this source only in zip_close, so the temporary part must exist until then.
        zip_source_t *source = zip_source_file(zip, QFile::encodeName(part).constData(), 0, -1);
        if (!source || zip_file_replace(zip, zip_uint64_t(i), source, 0) < 0) {
            // The archive owns the source only after a successful replace.
            if (source)
                zip_source_free(source);
            fail(QStringLiteral("the part %1 cannot be replaced").arg(QString::fromUtf8(name)));
        }
        zip_set_file_compression(zip, zip_uint64_t(i), ZIP_CM_DEFLATE, 0);
    }
    // A failed close leaves the handle open, so the error text can be read and `fail` can discard
    // it.
    if (zip_close(zip) < 0) {
        const QString why = QString::fromUtf8(zip_strerror(zip));
        fail(QStringLiteral("%1 on %2").arg(why, diskOf(path)));
    }
    for (const QString &file : rewritten)
        QFile::remove(file);
}

ExcelFile::ExcelFile(const QString &path) : m_path(path)
{
    m_tempPath = createTempBeside(path);
    const QByteArray tmp = QFile::encodeName(m_tempPath);
    m_book = workbook_new(tmp.constData());
    if (!m_book)
        throw IOError(QStringLiteral("cannot write '%1'").arg(path));
}

ExcelFile::~ExcelFile()
{
    // A book still held here was never committed: closing it frees its memory, and the target
    // stays untouched.
    if (m_book) {
        workbook_close(m_book);
        QFile::remove(m_tempPath);
    }
}

void ExcelFile::commit()
{
    if (!m_book)
        throw IOError(QStringLiteral("'%1' was already written").arg(m_path));
    lxw_workbook *book = m_book;
    // Cleared first because workbook_close frees the book even on failure, and the destructor
    // would otherwise close it again.
    m_book = nullptr;
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) {
        QFile::remove(m_tempPath);
        throw IOError(QStringLiteral("cannot write '%1': %2 on %3")
                          .arg(m_path, QString::fromUtf8(lxw_strerror(err)), diskOf(m_tempPath)));
    }
    try {
        exactNumbers(m_tempPath, m_path);
    } catch (...) {
        QFile::remove(m_tempPath);
        throw;
    }
    replaceFile(m_tempPath, m_path);
}

}  // namespace tvn::h5
