#include "io/excelreader.h"

#include <cmath>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <freexl.h>
#include <zip.h>

#include "core/errors.h"
#include "io/binaryfile.h"

namespace tvn::io {

namespace {

constexpr qint64 kMaxCells = 50'000'000;

// Integral numbers become ints, as pandas does with spreadsheet numbers.
QVariant number(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
        return qlonglong(v);
    return v;
}

class Zip {
public:
    explicit Zip(const QString &path) : m_path(path)
    {
        int err = 0;
        m_zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
        if (!m_zip) {
            zip_error_t ze;
            zip_error_init_with_code(&ze, err);
            const QString why = QString::fromUtf8(zip_error_strerror(&ze));
            zip_error_fini(&ze);
            throw FormatError(QStringLiteral("%1: not a readable .xlsx workbook: %2").arg(path, why));
        }
    }
    ~Zip() { zip_discard(m_zip); }
    bool has(const QString &name) const { return zip_name_locate(m_zip, name.toUtf8().constData(), 0) >= 0; }
    QByteArray read(const QString &name) const
    {
        const zip_int64_t idx = zip_name_locate(m_zip, name.toUtf8().constData(), 0);
        if (idx < 0)
            throw FormatError(QStringLiteral("%1: the workbook lacks its part %2").arg(m_path, name));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(m_zip, zip_uint64_t(idx), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            throw FormatError(QStringLiteral("%1: unreadable part %2").arg(m_path, name));
        // Deflate expands at most about 1032:1; larger claims are forged. Parts stay below 2 GiB.
        if (st.size > st.comp_size * 1100 + 4096 || st.size > 0x7fffffffULL)
            throw FormatError(QStringLiteral("%1: implausible size of part %2").arg(m_path, name));
        QByteArray out(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t *f = zip_fopen_index(m_zip, zip_uint64_t(idx), 0);
        if (!f)
            throw FormatError(QStringLiteral("%1: cannot open part %2").arg(m_path, name));
        qint64 done = 0;
        while (done < qint64(st.size)) {
            const zip_int64_t n = zip_fread(f, out.data() + done, st.size - done);
            if (n <= 0)
                break;
            done += n;
        }
        const bool bad = done != qint64(st.size);
        zip_fclose(f);
        if (bad)
            throw FormatError(QStringLiteral("%1: part %2 is truncated or corrupt").arg(m_path, name));
        return out;
    }

private:
    QString m_path;
    zip_t *m_zip = nullptr;
};

void checkXml(const QXmlStreamReader &r, const QString &path, const QString &part)
{
    if (r.hasError())
        throw FormatError(QStringLiteral("%1: part %2 is not well-formed XML: %3").arg(path, part, r.errorString()));
}

// "AB12" -> (row 11, column 27); false when malformed or beyond the sheet limits.
bool parseRef(QStringView ref, qint64 &row, qint64 &col)
{
    qsizetype i = 0;
    col = 0;
    while (i < ref.size() && ref[i].isLetter() && i < 3) {
        const char16_t c = ref[i].toUpper().unicode();
        if (c < 'A' || c > 'Z')
            return false;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || col > 16384)
        return false;
    bool ok = false;
    row = ref.mid(i).toLongLong(&ok);
    if (!ok || row < 1 || row > 1048576)
        return false;
    --row, --col;
    return true;
}

bool isDateFormat(QString code)
{
    // Drop quoted literals, escaped characters and bracketed parts (colours, locales), keep [h]/[m]/[s].
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[(?![hms]+\\])[^\\]]*\\]"));
    code.remove(quoted);
    static const QRegularExpression date(QStringLiteral("[dmyhs]"), QRegularExpression::CaseInsensitiveOption);
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0 && date.match(code).hasMatch();
}

bool isBuiltinDate(int id) { return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58); }

QVariant excelDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return number(serial);
    const QDateTime epoch = date1904 ? QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc())
                                     : QDateTime(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    if (!date1904 && serial < 60)
        serial += 1;  // the spreadsheet's phantom 1900-02-29
    return epoch.addMSecs(qint64(std::llround(serial * 86400000.0)));
}

QString resolveTarget(const QString &target)
{
    QString t = target;
    if (t.startsWith(QLatin1Char('/')))
        t = t.mid(1);
    else
        t = QStringLiteral("xl/") + t;
    t = QDir::cleanPath(t);
    if (t.startsWith(QLatin1String("..")) || t.startsWith(QLatin1Char('/')))
        return {};
    return t;
}

QStringList sharedStrings(const Zip &z, const QString &path)
{
    QStringList out;
    if (!z.has(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    QXmlStreamReader r(z.read(QStringLiteral("xl/sharedStrings.xml")));
    QString cur;
    bool inSi = false, inT = false;
    int phonetic = 0;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (r.name() == QLatin1String("si"))
                inSi = true, cur.clear();
            else if (r.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (r.name() == QLatin1String("t"))
                inT = true;
        } else if (t == QXmlStreamReader::EndElement) {
            if (r.name() == QLatin1String("si"))
                inSi = false, out << cur;
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
            else if (r.name() == QLatin1String("t"))
                inT = false;
        } else if (t == QXmlStreamReader::Characters && inSi && inT && phonetic == 0) {
            cur += r.text();
        }
    }
    checkXml(r, path, QStringLiteral("xl/sharedStrings.xml"));
    return out;
}

// Which cell styles show dates.
std::vector<bool> dateStyles(const Zip &z, const QString &path)
{
    std::vector<bool> out;
    if (!z.has(QStringLiteral("xl/styles.xml")))
        return out;
    QXmlStreamReader r(z.read(QStringLiteral("xl/styles.xml")));
    std::map<int, bool> custom;
    bool inXfs = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto a = r.attributes();
            if (r.name() == QLatin1String("numFmt"))
                custom[a.value(QStringLiteral("numFmtId")).toInt()] = isDateFormat(a.value(QStringLiteral("formatCode")).toString());
            else if (r.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (r.name() == QLatin1String("xf") && inXfs) {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                const auto it = custom.find(id);
                out.push_back(it != custom.end() ? it->second : isBuiltinDate(id));
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    checkXml(r, path, QStringLiteral("xl/styles.xml"));
    return out;
}

struct SparseCell {
    qint64 row, col;
    QVariant value;
};

std::vector<QVariantList> denseRows(std::vector<SparseCell> &cells)
{
    qint64 rows = 0, cols = 0;
    for (const auto &c : cells)
        rows = std::max(rows, c.row + 1), cols = std::max(cols, c.col + 1);
    if (rows > 0 && cols > kMaxCells / rows)
        throw FormatError(QStringLiteral("the sheet spans %1 x %2 cells, more than can be imported").arg(rows).arg(cols));
    std::vector<QVariantList> grid(static_cast<std::size_t>(rows));
    for (auto &r : grid)
        r = QVariantList(cols);
    for (auto &c : cells)
        grid[std::size_t(c.row)][c.col] = std::move(c.value);
    return grid;
}

ExcelSheet readSheet(const Zip &z, const QString &path, const QString &part, const QStringList &strings, const std::vector<bool> &dates,
                     bool date1904)
{
    QXmlStreamReader r(z.read(part));
    std::vector<SparseCell> cells;
    qint64 row = -1, col = -1;
    QString type, value, inlineText;
    int style = -1;
    bool inCell = false, inV = false, inIs = false, inT = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto n = r.name();
            const auto a = r.attributes();
            if (n == QLatin1String("row")) {
                bool ok = false;
                const qint64 rr = a.value(QStringLiteral("r")).toLongLong(&ok);
                row = ok ? rr - 1 : row + 1;
                if (row < 0 || row >= 1048576)
                    throw FormatError(QStringLiteral("%1: row number out of range in %2").arg(path, part));
                col = -1;
            } else if (n == QLatin1String("c")) {
                inCell = true;
                type = a.value(QStringLiteral("t")).toString();
                style = a.hasAttribute(QStringLiteral("s")) ? a.value(QStringLiteral("s")).toInt() : -1;
                value.clear(), inlineText.clear();
                if (a.hasAttribute(QStringLiteral("r"))) {
                    qint64 rr, cc;
                    if (!parseRef(a.value(QStringLiteral("r")), rr, cc))
                        throw FormatError(QStringLiteral("%1: invalid cell reference \"%2\" in %3").arg(path, a.value(QStringLiteral("r")).toString(), part));
                    row = rr, col = cc;
                } else {
                    ++col;
                    if (row < 0)
                        row = 0;
                }
                if (col >= 16384)
                    throw FormatError(QStringLiteral("%1: column out of range in %2").arg(path, part));
            } else if (inCell && n == QLatin1String("v")) {
                inV = true;
            } else if (inCell && n == QLatin1String("is")) {
                inIs = true;
            } else if (inIs && n == QLatin1String("t")) {
                inT = true;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            const auto n = r.name();
            if (n == QLatin1String("v")) {
                inV = false;
            } else if (n == QLatin1String("t")) {
                inT = false;
            } else if (n == QLatin1String("is")) {
                inIs = false;
            } else if (n == QLatin1String("c")) {
                inCell = false;
                QVariant v;
                if (type == QLatin1String("s")) {
                    bool ok = false;
                    const int k = value.trimmed().toInt(&ok);
                    if (!ok || k < 0 || k >= strings.size())
                        throw FormatError(QStringLiteral("%1: shared string %2 does not exist (%3)").arg(path, value, part));
                    v = strings[k];
                } else if (type == QLatin1String("inlineStr")) {
                    v = inlineText;
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    v = value;
                } else if (type == QLatin1String("b")) {
                    v = value.trimmed() == QLatin1String("1") || value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double d = value.trimmed().toDouble(&ok);
                    if (!ok)
                        throw FormatError(QStringLiteral("%1: the number \"%2\" in %3 is not a number").arg(path, value, part));
                    const bool isDate = type == QLatin1String("d") || (style >= 0 && std::size_t(style) < dates.size() && dates[style]);
                    v = isDate ? excelDate(d, date1904) : number(d);
                }
                if (type == QLatin1String("d") && !value.isEmpty()) {
                    const QDateTime dt = QDateTime::fromString(value, Qt::ISODateWithMs);
                    if (dt.isValid())
                        v = dt;
                }
                if (v.isValid())
                    cells.push_back({row, col, v});
                if (qint64(cells.size()) > kMaxCells)
                    throw FormatError(QStringLiteral("%1: the sheet holds more cells than can be imported").arg(path));
            }
        } else if (t == QXmlStreamReader::Characters) {
            if (inV)
                value += r.text();
            else if (inT)
                inlineText += r.text();
        }
    }
    checkXml(r, path, part);
    ExcelSheet s;
    if (cells.empty()) {
        s.empty = true;
        return s;
    }
    s.frame = frameFromGrid(denseRows(cells));
    return s;
}

}  // namespace

Frame frameFromGrid(const std::vector<QVariantList> &input)
{
    // Trailing empty rows and columns are not part of the table.
    std::size_t nrows = input.size();
    auto isBlank = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    while (nrows > 0 && std::all_of(input[nrows - 1].begin(), input[nrows - 1].end(), isBlank))
        --nrows;
    qsizetype ncols = 0;
    for (std::size_t r = 0; r < nrows; ++r)
        for (qsizetype c = input[r].size(); c > ncols; --c)
            if (!isBlank(input[r][c - 1])) {
                ncols = c;
                break;
            }
    if (nrows == 0 || ncols == 0)
        return Frame();
    auto cell = [&](std::size_t r, qsizetype c) -> QVariant {
        if (c < input[r].size() && !isBlank(input[r][c]))
            return input[r][c];
        return QString();  // no cell is read as missing
    };
    QVariantList labels;
    QStringList seen;
    for (qsizetype c = 0; c < ncols; ++c) {
        QVariant h = cell(0, c);
        if (h.typeId() == QMetaType::QString && h.toString().isEmpty())
            h = QStringLiteral("Unnamed: %1").arg(c);
        if (h.typeId() == QMetaType::QString) {
            const QString base = h.toString();
            QString name = base;
            for (int k = 1; seen.contains(name); ++k)
                name = base + QLatin1Char('.') + QString::number(k);
            seen << name;
            h = name;
        }
        labels << h;
    }
    std::vector<Column> columns;
    for (qsizetype c = 0; c < ncols; ++c) {
        QVariantList values;
        values.reserve(qsizetype(nrows) - 1);
        for (std::size_t r = 1; r < nrows; ++r)
            values << cell(r, c);
        columns.push_back(values.isEmpty() ? Column(tvn::DType::Object, 0) : Column::fromValues(values));
    }
    return Frame(std::move(columns), labels);
}

std::vector<ExcelSheet> readXlsx(const QString &path)
{
    {
        QFile probe;
        openForReading(probe, path);
    }
    const Zip z(path);
    const QString wbPart = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader wb(z.read(wbPart));
    QList<QPair<QString, QString>> sheets;  // (name, relationship id)
    bool date1904 = false;
    while (!wb.atEnd()) {
        if (wb.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto a = wb.attributes();
        if (wb.name() == QLatin1String("workbookPr")) {
            const auto v = a.value(QStringLiteral("date1904"));
            date1904 = v == QLatin1String("1") || v == QLatin1String("true");
        } else if (wb.name() == QLatin1String("sheet")) {
            QString rid;
            for (const auto &x : a)
                if (x.name() == QLatin1String("id"))
                    rid = x.value().toString();
            sheets.append({a.value(QStringLiteral("name")).toString(), rid});
        }
    }
    checkXml(wb, path, wbPart);

    std::map<QString, QString> targets;
    const QString relPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    QXmlStreamReader rels(z.read(relPart));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship"))
            targets[rels.attributes().value(QStringLiteral("Id")).toString()] = rels.attributes().value(QStringLiteral("Target")).toString();
    }
    checkXml(rels, path, relPart);

    const QStringList strings = sharedStrings(z, path);
    const std::vector<bool> dates = dateStyles(z, path);
    std::vector<ExcelSheet> out;
    for (const auto &[name, rid] : sheets) {
        ExcelSheet s;
        try {
            const auto it = targets.find(rid);
            const QString part = it == targets.end() ? QString() : resolveTarget(it->second);
            if (part.isEmpty())
                throw FormatError(QStringLiteral("%1: sheet \"%2\" has no worksheet part").arg(path, name));
            s = readSheet(z, path, part, strings, dates, date1904);
        } catch (const Error &e) {
            s = ExcelSheet{};
            s.error = e.message();
        }
        s.name = name;
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ExcelSheet> readXls(const QString &path)
{
    {
        QFile probe;
        openForReading(probe, path);
    }
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    if (rc != FREEXL_OK) {
        if (h)
            freexl_close(h);
        throw FormatError(QStringLiteral("%1: not a readable .xls workbook (error %2)").arg(path).arg(rc));
    }
    struct Closer {
        const void *h;
        ~Closer() { freexl_close(h); }
    } closer{h};
    unsigned int count = 0;
    if (freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        throw FormatError(QStringLiteral("%1: cannot count the sheets of the workbook").arg(path));
    unsigned int password = 0;
    if (freexl_get_info(h, FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK && password == FREEXL_BIFF_OBFUSCATED)
        throw FormatError(QStringLiteral("%1: the workbook is password-protected").arg(path));
    std::vector<ExcelSheet> out;
    for (unsigned short i = 0; i < count; ++i) {
        ExcelSheet s;
        const char *name = nullptr;
        if (freexl_get_worksheet_name(h, i, &name) == FREEXL_OK && name)
            s.name = QString::fromUtf8(name);
        try {
            if (freexl_select_active_worksheet(h, i) != FREEXL_OK)
                throw FormatError(QStringLiteral("cannot select the sheet"));
            unsigned int rows = 0;
            unsigned short cols = 0;
            if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
                throw FormatError(QStringLiteral("cannot read the sheet size"));
            if (rows > 0 && qint64(cols) > kMaxCells / qint64(rows))
                throw FormatError(QStringLiteral("the sheet spans %1 x %2 cells, more than can be imported").arg(rows).arg(cols));
            const QVariantList emptyRow(static_cast<qsizetype>(cols));
            std::vector<QVariantList> grid(std::size_t(rows), emptyRow);
            bool any = false;
            for (unsigned int r = 0; r < rows; ++r) {
                for (unsigned short c = 0; c < cols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                        throw FormatError(QStringLiteral("cannot read cell (%1, %2)").arg(r).arg(c));
                    QVariant x;
                    switch (v.type) {
                    case FREEXL_CELL_INT: x = qlonglong(v.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: x = number(v.value.double_value); break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT: x = QString::fromUtf8(v.value.text_value); break;
                    case FREEXL_CELL_DATE:
                        x = QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate), QTime(0, 0), QTimeZone::utc());
                        break;
                    case FREEXL_CELL_DATETIME:
                        x = QDateTime::fromString(QString::fromLatin1(v.value.text_value), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                        break;
                    case FREEXL_CELL_TIME: x = QString::fromLatin1(v.value.text_value); break;
                    default: break;
                    }
                    if (x.isValid()) {
                        any = true;
                        grid[r][c] = x;
                    }
                }
            }
            if (!any)
                s.empty = true;
            else
                s.frame = frameFromGrid(grid);
        } catch (const Error &e) {
            s.error = QStringLiteral("%1: sheet \"%2\": %3").arg(path, s.name, e.message());
        }
        out.push_back(std::move(s));
    }
    return out;
}

std::vector<ExcelSheet> readExcel(const QString &path)
{
    if (path.endsWith(QLatin1String(".xls")))
        return readXls(path);
    return readXlsx(path);
}

}  // namespace tvn::io
