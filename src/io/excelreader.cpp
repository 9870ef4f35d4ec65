/*
 * Turns .xlsx and .xls workbooks into one result per sheet, each holding a frame, an empty mark or
 * an error text. Both readers collect the filled cells of a sheet as a sparse list, spread it into
 * a grid and let the grid's first row become the column labels. The .xlsx path pulls XML parts out
 * of the archive and needs the shared strings and date styles before it can read a sheet. The .xls
 * path first walks the raw workbook stream to check its records and to gather boolean and error
 * cells, and only then hands the file to freexl. Faults that concern the workbook as a whole are
 * thrown, while an Error raised inside one sheet is stored with that sheet and the others are
 * still read.
 */
#include "io/excelreader.h"

#include <cmath>
#include <cstring>
#include <map>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <freexl.h>

#include "base/errors.h"
#include "io/binaryfile.h"
#include "io/zipfile.h"

namespace tvn::io {

namespace {

// Upper bound on a sheet's cells, filled or spanned. readSheet applies it to the filled cells,
// denseRows to the bounding rectangle and readXls to the size freexl reports.
constexpr qint64 kMaxCells = 50'000'000;

// Integral numbers become ints, as pandas does with spreadsheet numbers; a negative zero stays a
// float, whose sign an int would lose.
QVariant number(double v)
{
    // The bound lies below 2^53, so each whole number that passes is held exactly by the double
    // and converts without loss. 3.0 becomes the int 3, while 2.5, 1e16, infinities and NaN stay
    // floats.
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15 && !(v == 0 && std::signbit(v)))
        return qlonglong(v);
    return v;
}

// Workbook parts are paths inside the archive and are read whole into memory (below 2 GiB).
const io::zipfile::Rules &xlsxRules()
{
    // Built on the first call and shared by reference afterwards; the language guarantees a single
    // initialisation even when several threads arrive together.
    static const io::zipfile::Rules rules = [] {
        io::zipfile::Rules r;
        r.names = io::zipfile::Names::Paths;
        r.limits.memberSize = 0x7fffffffULL;
        r.wording.notArchive = QStringLiteral("%1: not a readable .xlsx workbook: %3");
        r.wording.unstated = QStringLiteral("%1: unreadable part %2");
        r.wording.tooLarge = QStringLiteral("%1: implausible size of part %2");
        r.wording.cannotOpen = QStringLiteral("%1: cannot open part %2");
        r.wording.damaged = QStringLiteral("%1: part %2 is truncated or corrupt");
        return r;
    }();
    return rules;
}

// Fetches a part the workbook cannot do without. For an optional part the caller asks contains()
// first, because a missing name is an error here.
QByteArray readPart(const io::zipfile::Reader &z, const QString &path, const QString &name)
{
    const auto index = z.find(name);
    if (!index)
        throw FormatError(QStringLiteral("%1: the workbook lacks its part %2").arg(path, name));
    return z.read(*index);
}

// Must follow each parse loop: QXmlStreamReader reports atEnd() on a syntax error too, so without
// this call a damaged part would pass as a short but complete one.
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
    // Base 26 without a zero digit: "AB" gives 1, then 1 * 26 + 2 = 28, which is column 27 once
    // made zero-based. At most three letters are taken, so a fourth stays in the row text and
    // makes the number conversion fail.
    while (i < ref.size() && ref[i].isLetter() && i < 3) {
        const char16_t c = ref[i].toUpper().unicode();
        // isLetter() also accepts letters of other scripts, which would give a meaningless column
        // number.
        if (c < 'A' || c > 'Z')
            return false;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    // Three letters can reach 18278 (ZZZ), beyond the sheet limit, so the value needs its own
    // check besides the letter count.
    if (i == 0 || col > 16384)
        return false;
    bool ok = false;
    row = ref.mid(i).toLongLong(&ok);
    if (!ok || row < 1 || row > 1048576)
        return false;
    // The limits above are tested on the one-based numbers; callers receive zero-based ones. After
    // a false return, row and col hold no usable position.
    --row, --col;
    return true;
}

// Decides from the letters of a number format whether it shows a date or time. Literals must go
// first: in [Red]0.00 the "d" of the colour, and in 0.0" days" the quoted word, would otherwise
// count as date letters.
bool isDateFormat(QString code)
{
    // Drop quoted literals, escaped characters and bracketed parts (colours, locales), keep [h]/[m]/[s].
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[(?![hms]+\\])[^\\]]*\\]"));
    code.remove(quoted);
    static const QRegularExpression date(QStringLiteral("[dmyhs]"), QRegularExpression::CaseInsensitiveOption);
    // General is excluded by name.
    return code.compare(QLatin1String("General"), Qt::CaseInsensitive) != 0 && date.match(code).hasMatch();
}

// Covers format ids for which the styles part gives no format code; dateStyles consults it only
// when the id has no numFmt entry of its own.
bool isBuiltinDate(int id)
{
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

QVariant excelDate(double serial, bool date1904)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466)
        return number(serial);
    // The 1900 epoch is set to fit serials from 61 on, which count a 29 February 1900 that never
    // existed: 61 days after 1899-12-30 is 1900-03-01.
    const QDateTime epoch = date1904 ? QDateTime(QDate(1904, 1, 1), QTime(0, 0), QTimeZone::utc())
                                     : QDateTime(QDate(1899, 12, 30), QTime(0, 0), QTimeZone::utc());
    // Earlier serials do not include the extra day, so they are moved by one: 59 becomes 60 days
    // after the epoch, 1900-02-28, and 1 becomes 1900-01-01. The 1904 system has no such gap.
    if (!date1904 && serial < 60)
        serial += 1;  // the spreadsheet's phantom 1900-02-29
    // Rounding to whole milliseconds absorbs the error of day fractions that a double cannot hold
    // exactly; truncating could show a time one millisecond early.
    return epoch.addMSecs(qint64(std::llround(serial * 86400000.0)));
}

// Maps a relationship target to a name in the archive. "worksheets/sheet1.xml" and
// "/xl/worksheets/sheet1.xml" both give "xl/worksheets/sheet1.xml". A target that climbs out of
// the archive, such as "../../a.xml", gives an empty string, which readXlsx reports as a sheet
// without a part.
QString resolveTarget(const QString &target)
{
    QString t = target;
    if (t.startsWith(QLatin1Char('/')))
        t = t.mid(1);
    else
        t = QStringLiteral("xl/") + t;
    // Cleaning comes before the test below, since only then do the ".." steps that cannot be
    // cancelled stand at the front.
    t = QDir::cleanPath(t);
    if (t.startsWith(QLatin1String("..")) || t.startsWith(QLatin1Char('/')))
        return {};
    return t;
}

// Returns the strings in file order, because cells refer to them by index. A workbook without the
// part gives an empty list, and then a cell that refers to a shared string fails in readSheet.
QStringList sharedStrings(const io::zipfile::Reader &z, const QString &path)
{
    QStringList out;
    if (!z.contains(QStringLiteral("xl/sharedStrings.xml")))
        return out;
    QXmlStreamReader r(readPart(z, path, QStringLiteral("xl/sharedStrings.xml")));
    QString cur;
    bool inSi = false, inT = false;
    // Counts open rPh elements. These hold pronunciation hints whose t children would otherwise be
    // mixed into the visible text.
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
            // The string is appended even when empty; leaving it out would shift the index of each
            // one after it.
            if (r.name() == QLatin1String("si"))
                inSi = false, out << cur;
            else if (r.name() == QLatin1String("rPh"))
                --phonetic;
            else if (r.name() == QLatin1String("t"))
                inT = false;
        } else if (t == QXmlStreamReader::Characters && inSi && inT && phonetic == 0) {
            // Text is appended, not assigned: an entry may consist of several formatted runs with
            // a t each, and the reader may deliver one text in pieces.
            cur += r.text();
        }
    }
    checkXml(r, path, QStringLiteral("xl/sharedStrings.xml"));
    return out;
}

// Which cell styles show dates.
std::vector<bool> dateStyles(const io::zipfile::Reader &z, const QString &path)
{
    std::vector<bool> out;
    if (!z.contains(QStringLiteral("xl/styles.xml")))
        return out;
    QXmlStreamReader r(readPart(z, path, QStringLiteral("xl/styles.xml")));
    // Format id to "shows a date", filled from the numFmt elements. An entry is only found by xf
    // elements that come after it, which fits the order of a styles part, where the formats
    // precede cellXfs.
    std::map<int, bool> custom;
    // Other lists in the part, such as cellStyleXfs, contain xf elements as well. A cell's style
    // number indexes cellXfs alone, so counting the others would shift the result.
    bool inXfs = false;
    while (!r.atEnd()) {
        const auto t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            const auto a = r.attributes();
            if (r.name() == QLatin1String("numFmt"))
                custom[a.value(QStringLiteral("numFmtId")).toInt()] =
                    isDateFormat(a.value(QStringLiteral("formatCode")).toString());
            else if (r.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (r.name() == QLatin1String("xf") && inXfs) {
                const int id = a.value(QStringLiteral("numFmtId")).toInt();
                const auto it = custom.find(id);
                // A format defined by the workbook wins over the built-in meaning of the same id.
                // One entry is pushed per xf, which keeps the vector's index equal to the style
                // number.
                out.push_back(it != custom.end() ? it->second : isBuiltinDate(id));
            }
        } else if (t == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) {
            inXfs = false;
        }
    }
    checkXml(r, path, QStringLiteral("xl/styles.xml"));
    return out;
}

// One filled cell with zero-based row and column. Sheets are gathered in this form so that a
// single cell far from the origin costs nothing until denseRows has checked the span.
struct SparseCell {
    qint64 row, col;
    QVariant value;
};

// Spreads the cells into rows of equal length, where untouched positions stay invalid variants.
// The values are moved out, so the list must not be used afterwards. If a position occurs twice,
// the later cell wins.
std::vector<QVariantList> denseRows(std::vector<SparseCell> &cells)
{
    qint64 rows = 0, cols = 0;
    for (const auto &c : cells)
        rows = std::max(rows, c.row + 1), cols = std::max(cols, c.col + 1);
    // Dividing avoids a product that could overflow. With 1048576 rows the quotient is 47, so 47
    // columns pass and 48 are refused. The check must precede the allocation below.
    if (rows > 0 && cols > kMaxCells / rows)
        throw FormatError(
            QStringLiteral("the sheet spans %1 x %2 cells, more than can be imported").arg(rows).arg(cols));
    std::vector<QVariantList> grid(static_cast<std::size_t>(rows));
    for (auto &r : grid)
        r = QVariantList(cols);
    for (auto &c : cells)
        grid[std::size_t(c.row)][c.col] = std::move(c.value);
    return grid;
}

// Parses one worksheet part as a stream: start tags set the position and the flags, text is
// gathered according to the flags, and the closing c tag converts what was gathered into a value.
// Style and string indices refer to the results of dateStyles and sharedStrings.
ExcelSheet readSheet(const io::zipfile::Reader &z, const QString &path, const QString &part, const QStringList &strings,
                     const std::vector<bool> &dates, bool date1904)
{
    QXmlStreamReader r(readPart(z, path, part));
    std::vector<SparseCell> cells;
    // Position of the last row or cell seen, with -1 for none yet. Elements that do not state
    // their own position continue from here.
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
                // A row without a usable number follows the previous one; the very first becomes
                // row 0. The range test below also catches a stated row of 0, which turns into -1.
                row = ok ? rr - 1 : row + 1;
                if (row < 0 || row >= 1048576)
                    throw FormatError(QStringLiteral("%1: row number out of range in %2").arg(path, part));
                col = -1;
            } else if (n == QLatin1String("c")) {
                inCell = true;
                type = a.value(QStringLiteral("t")).toString();
                // -1 marks a cell without a style; without a date type of its own, its number is
                // then read as a plain number.
                style = a.hasAttribute(QStringLiteral("s")) ? a.value(QStringLiteral("s")).toInt() : -1;
                // Cleared at each cell, since a cell without a v or is element would otherwise
                // inherit its predecessor's text.
                value.clear(), inlineText.clear();
                if (a.hasAttribute(QStringLiteral("r"))) {
                    qint64 rr, cc;
                    if (!parseRef(a.value(QStringLiteral("r")), rr, cc))
                        throw FormatError(QStringLiteral("%1: invalid cell reference \"%2\" in %3")
                                              .arg(path, a.value(QStringLiteral("r")).toString(), part));
                    // The cell's own reference overrides the position taken from the enclosing
                    // row.
                    row = rr, col = cc;
                } else {
                    // A cell without a reference goes right of the previous one: after B2 (column
                    // 1) it lands in column 2, which is C2.
                    ++col;
                    if (row < 0)
                        row = 0;
                }
                // parseRef has already limited stated columns; this catches the counted ones.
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
                    // The index comes from the file, so it is checked against the list before use.
                    // An empty or non-numeric value fails here as well.
                    if (!ok || k < 0 || k >= strings.size())
                        throw FormatError(
                            QStringLiteral("%1: shared string %2 does not exist (%3)").arg(path, value, part));
                    v = strings[k];
                } else if (type == QLatin1String("inlineStr")) {
                    v = inlineText;
                } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                    // Formula text and error values such as #DIV/0! are kept as the text the file
                    // stores.
                    v = value;
                } else if (type == QLatin1String("b")) {
                    v = value.trimmed() == QLatin1String("1") ||
                        value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
                } else if (!value.isEmpty()) {
                    bool ok = false;
                    const double d = value.trimmed().toDouble(&ok);
                    if (!ok)
                        throw FormatError(
                            QStringLiteral("%1: the number \"%2\" in %3 is not a number").arg(path, value, part));
                    const bool isDate =
                        type == QLatin1String("d") || (style >= 0 && std::size_t(style) < dates.size() && dates[style]);
                    v = isDate ? excelDate(d, date1904) : number(d);
                }
                if (type == QLatin1String("d") && !value.isEmpty()) {
                    const QDateTime dt = QDateTime::fromString(value, Qt::ISODateWithMs);
                    if (dt.isValid())
                        v = dt;
                }
                // Cells that carry only a style have no value and are dropped, so formatting alone
                // neither enlarges the sheet nor keeps it from counting as empty.
                if (v.isValid())
                    cells.push_back({row, col, v});
                if (qint64(cells.size()) > kMaxCells)
                    throw FormatError(QStringLiteral("%1: the sheet holds more cells than can be imported").arg(path));
            }
        } else if (t == QXmlStreamReader::Characters) {
            // Appends because the text of one element may arrive in several pieces. Text outside v
            // and t, such as a formula's source, is ignored.
            if (inV)
                value += r.text();
            else if (inT)
                inlineText += r.text();
        }
    }
    // Checked before the cells are used, so a part that breaks off midway gives an error and not a
    // partial table.
    checkXml(r, path, part);
    ExcelSheet s;
    if (cells.empty()) {
        s.empty = true;
        return s;
    }
    s.frame = frameFromGrid(denseRows(cells));
    return s;
}

// --- .xls booleans and error values ---------------------------------------------------------
// freexl reports boolean and error cells (BOOLERR records) as the integers 0 and 1, so an error
// would read as the number 1 and a boolean column as int64. These few records are taken from the
// workbook stream itself: the compound file is walked just far enough to find it.

struct BoolErr {
    bool error = false;
    std::uint8_t value = 0;  // the boolean, or the error code
};
using BoolErrCells = std::map<std::pair<unsigned int, unsigned int>, BoolErr>;  // (row, column)

// Gives .xls error cells the text form that .xlsx files store, so both formats yield the same
// strings. An unlisted code stays visible as a number: 0x2B becomes #ERR43!.
QString errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#ERR%1!").arg(code);
    }
}

// Finds a named stream in a compound file, a container that works like a small file system with
// sectors, an allocation table (FAT) and a directory. The constructor loads the table and the
// directory; stream() then follows chains through them. It reads from the FileBytes it was given,
// which must outlive it, but returns its own copies.
class CompoundFile {
public:
    CompoundFile(const FileBytes &fb, const QString &path) : m_r(fb.data(), fb.size(), path)
    {
        // peek() throws when fewer than eight bytes exist, so a tiny file ends in a FormatError
        // too.
        static const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
        for (int i = 0; i < 8; ++i)
            if (m_r.peek<std::uint8_t>(i) != sig[i])
                m_r.fail(QStringLiteral("not a compound file"));
        const auto shift = m_r.peek<std::uint16_t>(0x1E);
        if (shift != 9 && shift != 12)
            m_r.fail(QStringLiteral("sector size"));
        m_sector = std::int64_t(1) << shift;
        // Counts the whole sectors after the header, which takes up the first one. A 5632-byte
        // file with 512-byte sectors has (5632 - 512) / 512 = 10, numbered 0 to 9. An incomplete
        // sector at the end is not counted.
        m_sectors = std::max<std::int64_t>(0, (m_r.size() - m_sector) / m_sector);
        m_miniCutoff = m_r.peek<std::uint32_t>(0x38);
        // the FAT: its sectors are listed in the header and then in a chain of DIFAT sectors
        std::vector<std::uint32_t> fatSectors;
        for (int k = 0; k < 109; ++k)
            if (const auto v = m_r.peek<std::uint32_t>(0x4C + 4 * k); v < kMaxSector)
                fatSectors.push_back(v);
        std::uint32_t difat = m_r.peek<std::uint32_t>(0x44);
        // The last four bytes of a DIFAT sector link to the next, so with 512-byte sectors 127
        // entries are taken and the 128th is the link. Counting n up to the number of sectors ends
        // a list that loops back on itself.
        for (std::int64_t n = 0; difat < kMaxSector && n < m_sectors; ++n) {
            const std::int64_t at = offset(difat);
            for (std::int64_t k = 0; k + 1 < m_sector / 4; ++k)
                if (const auto v = m_r.peek<std::uint32_t>(at + 4 * k); v < kMaxSector)
                    fatSectors.push_back(v);
            difat = m_r.peek<std::uint32_t>(at + m_sector - 4);
        }
        // The table cannot occupy more sectors than the file has. Testing this before loading
        // bounds the memory for m_fat even when the same sector is listed many times.
        if (std::int64_t(fatSectors.size()) > m_sectors)
            m_r.fail(QStringLiteral("FAT larger than the file"));
        // The sectors are joined in listed order, because an entry's index is its sector number:
        // m_fat[s] names the sector that follows s.
        for (std::uint32_t fs : fatSectors) {
            const std::int64_t at = offset(fs);
            for (std::int64_t k = 0; k < m_sector / 4; ++k)
                m_fat.push_back(m_r.peek<std::uint32_t>(at + 4 * k));
        }
        // Needs the complete FAT, so it comes last. The directory's length is not known
        // beforehand, hence -1 to follow the chain to its end.
        m_dir = chain(m_r.peek<std::uint32_t>(0x30), m_fat, -1, false);
        // names hold at most 32 UTF-16 units with their terminator (freexl converts the length given)
        for (qsizetype e = 0; e + 128 <= m_dir.size(); e += 128) {
            const auto *d = reinterpret_cast<const std::uint8_t *>(m_dir.constData() + e);
            // Throwing here covers all entries, including those stream() would never look at.
            if ((d[0x40] | (d[0x41] << 8)) > 64)
                m_r.fail(QStringLiteral("a directory entry's name is too long"));
        }
    }

    // The stream of the first directory entry with one of the names (case ignored); empty when none.
    QByteArray stream(const QStringList &names)
    {
        for (qsizetype e = 0; e + 128 <= m_dir.size(); e += 128) {
            const auto *d = reinterpret_cast<const std::uint8_t *>(m_dir.constData() + e);
            const int nameBytes = std::min<int>(64, d[0x40] | (d[0x41] << 8));
            // Skips entries that are not streams, such as storages and unused slots, and names
            // without room for more than a terminator, for which the length below would be
            // negative.
            if (d[0x42] != 2 || nameBytes < 2)
                continue;
            // The stored length is in bytes and includes the terminator: "Workbook" is stored as
            // 18, and 18 / 2 - 1 = 8 characters.
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t *>(d), nameBytes / 2 - 1);
            if (!names.contains(name, Qt::CaseInsensitive))
                continue;
            std::uint32_t start, size;
            std::memcpy(&start, d + 0x74, 4);
            std::memcpy(&size, d + 0x78, 4);
            // The size decides which table the start sector belongs to. Following a small stream's
            // start through the main FAT would read unrelated sectors.
            if (size >= m_miniCutoff)
                return chain(start, m_fat, size, false);
            // small streams live in the mini stream, 64-byte sectors chained by the mini FAT
            const auto *root = reinterpret_cast<const std::uint8_t *>(m_dir.constData());
            std::uint32_t rootStart, rootSize;
            std::memcpy(&rootStart, root + 0x74, 4);
            std::memcpy(&rootSize, root + 0x78, 4);
            // Must be set before the last chain() call, which takes its bytes and its hop limit
            // from m_mini when asked for mini sectors.
            m_mini = chain(rootStart, m_fat, rootSize, false);
            const QByteArray miniFatBytes = chain(m_r.peek<std::uint32_t>(0x3C), m_fat, -1, false);
            std::vector<std::uint32_t> miniFat(std::size_t(miniFatBytes.size() / 4));
            std::memcpy(miniFat.data(), miniFatBytes.constData(), miniFat.size() * 4);
            return chain(start, miniFat, size, true);
        }
        return {};
    }

private:
    // Numbers from here up are markers, not sectors: they end a chain and are skipped in the
    // sector lists.
    static constexpr std::uint32_t kMaxSector = 0xFFFFFFFA;

    std::int64_t offset(std::uint32_t s) const
    {
        // Each regular sector access goes through this test, which guarantees that the whole
        // sector lies inside the file. chain() relies on it when it copies from the raw pointer.
        if (std::int64_t(s) >= m_sectors)
            m_r.fail(QStringLiteral("sector %1 beyond the end").arg(s));
        // One is added because the header occupies the first sector's place: with 512-byte
        // sectors, sector 0 starts at byte 512. The widening comes first so the sum cannot wrap in
        // 32 bits.
        return (std::int64_t(s) + 1) * m_sector;
    }

    // The bytes of a sector chain (mini sectors from the mini stream); size -1: the whole chain.
    QByteArray chain(std::uint32_t s, const std::vector<std::uint32_t> &fat, std::int64_t size, bool mini) const
    {
        QByteArray out;
        const std::int64_t step = mini ? 64 : m_sector;
        // a chain visits each sector at most once
        const std::int64_t limit = mini ? m_mini.size() / 64 : m_sectors;
        std::int64_t hops = 0;
        // Stops at an end marker or as soon as enough bytes are there. A size of 0 therefore gives
        // an empty result without looking at the start sector.
        while (s < kMaxSector && (size < 0 || out.size() < size)) {
            // A sector number without a table entry would read past the table, and more hops than
            // sectors means the chain runs in a circle.
            if (s >= fat.size() || ++hops > limit)
                m_r.fail(QStringLiteral("broken sector chain"));
            if (mini) {
                // The mini stream was cut to the root's stated size, so its last 64-byte piece may
                // be incomplete and must not be copied.
                if ((std::int64_t(s) + 1) * 64 > m_mini.size())
                    m_r.fail(QStringLiteral("mini sector %1 beyond the mini stream").arg(s));
                out.append(m_mini.constData() + std::int64_t(s) * 64, 64);
            } else {
                out.append(reinterpret_cast<const char *>(m_r.data() + offset(s)), qsizetype(step));
            }
            s = fat[s];
        }
        if (size >= 0) {
            // Whole sectors are collected and the surplus is cut: a stream of 5000 bytes takes ten
            // 512-byte sectors, 5120 bytes, and loses the last 120. A chain that ends early is an
            // error, so callers can rely on the requested length.
            if (out.size() < size)
                m_r.fail(QStringLiteral("stream shorter than its directory entry says"));
            out.truncate(qsizetype(size));
        }
        return out;
    }

    ByteReader m_r;
    std::int64_t m_sector = 512, m_sectors = 0;
    std::uint32_t m_miniCutoff = 4096;
    std::vector<std::uint32_t> m_fat;
    QByteArray m_dir, m_mini;
};

// Reads the character data of one string: `cch` characters, 8- or 16-bit by `wide`. In the shared
// string table a string may continue in the next record, which then starts with a new flags byte.
class Segments {
public:
    explicit Segments(ByteReader &fail) : m_fail(fail) {}
    void add(const std::uint8_t *d, std::int64_t n) { m_segs.push_back({d, n}); }
    // Bytes left in the current piece only; 0 may just mean that the next piece is due. It does
    // not move on, which lets chars() notice the boundary itself.
    std::int64_t left() const { return m_i < m_segs.size() ? m_segs[m_i].second - m_pos : 0; }
    bool atEnd()
    {
        // Steps over used-up and empty pieces. After a false result the current piece has at least
        // one byte, which byte() and skip() depend on.
        while (m_i < m_segs.size() && m_pos >= m_segs[m_i].second)
            ++m_i, m_pos = 0;
        return m_i >= m_segs.size();
    }
    std::uint8_t byte()
    {
        if (atEnd())
            m_fail.fail(QStringLiteral("the shared strings end early"));
        return m_segs[m_i].first[m_pos++];
    }
    std::uint32_t u16() { return byte() | (std::uint32_t(byte()) << 8); }
    std::uint32_t u32() { return u16() | (u16() << 16); }
    // Bytes that may run over record boundaries without a marker (formatting runs, extensions).
    void skip(std::int64_t n)
    {
        while (n > 0) {
            if (atEnd())
                m_fail.fail(QStringLiteral("the shared strings end early"));
            const std::int64_t k = std::min(n, left());
            m_pos += k, n -= k;
        }
    }
    void chars(std::int64_t cch, bool wide)
    {
        while (cch > 0) {
            // The boundary is handled here and not by atEnd(), because character data resumes
            // after a flags byte while other data resumes directly. Going through byte() would
            // take that flag for text.
            if (left() <= 0) {
                ++m_i, m_pos = 0;
                if (m_i >= m_segs.size() || m_segs[m_i].second < 1)
                    m_fail.fail(QStringLiteral("a shared string ends early"));
                // The width may change in mid-string. With 10 narrow characters due and 4 bytes
                // left, 4 are taken; if the next piece's flag is 1, the other 6 take 12 bytes.
                wide = m_segs[m_i].first[m_pos++] & 1;  // the continuation's own flags
            }
            const std::int64_t n = std::min(cch, left() / (wide ? 2 : 1));
            // Happens when one byte is left but a character needs two. Without this test the loop
            // would make no progress.
            if (n == 0)
                m_fail.fail(QStringLiteral("a shared string splits a character"));
            m_pos += n * (wide ? 2 : 1), cch -= n;
        }
    }

private:
    // Used only to throw, so that messages carry the file's name; its cursor is not touched.
    ByteReader &m_fail;
    std::vector<std::pair<const std::uint8_t *, std::int64_t>> m_segs;
    std::size_t m_i = 0;
    std::int64_t m_pos = 0;
};

// Walks every record of the workbook stream and checks that what the records claim (string
// lengths, shared-string table, cell record sizes, sheet offsets) fits in them: freexl trusts
// these fields and reads past its buffers on a damaged file. Returns each worksheet's name and
// its boolean and error cells, in the workbook's order. FormatError for a damaged stream.
std::vector<std::pair<QString, BoolErrCells>> scanXls(const QString &path)
{
    const FileBytes fb(path);
    // Declared after fb, whose bytes it reads. The stream taken from it is a copy, and data below
    // points into that copy for the rest of the walk.
    CompoundFile cf(fb, path);
    const QByteArray wb = cf.stream({QStringLiteral("Workbook"), QStringLiteral("Book")});
    if (wb.isEmpty())
        throw FormatError(QStringLiteral("%1: the file holds no workbook stream").arg(path));
    const auto *data = reinterpret_cast<const std::uint8_t *>(wb.constData());
    ByteReader r(data, wb.size(), path);
    struct Sheet {
        std::uint32_t pos;
        QString name;
        bool worksheet;
    };
    std::vector<Sheet> sheets;
    // Filled by the BOUNDSHEET records and looked up at each outermost BOF, so a sheet is
    // recognised only if its entry has been read before its own records begin.
    std::map<std::uint32_t, std::size_t> sheetAt;  // BOF offset -> sheet
    // Runs parallel to sheets, one map per entry. Sheets of other kinds get one too, so the same
    // index fits both.
    std::vector<BoolErrCells> cells;
    // biff8 is taken from the first BOF and then holds for the whole stream, since the layout of
    // most records below depends on it.
    bool biff8 = false, first = true, encrypted = false;
    std::ptrdiff_t current = -1;              // the worksheet whose records are being read
    // -1 means that no DIMENSION record has come since the last BOF.
    std::int64_t dimRows = -1, dimCols = -1;  // the current sheet's declared size
    int depth = 0;
    // `len` bytes at `at` must hold a string of cch characters (16-bit count in BIFF8 cells/formats).
    auto checkString = [&](std::int64_t at, std::int64_t end, bool wideCount) {
        if (biff8) {
            const std::int64_t cch = wideCount ? r.peek<std::uint16_t>(at) : r.peek<std::uint8_t>(at);
            at += wideCount ? 2 : 1;
            if (at >= end && cch > 0)
                r.fail(QStringLiteral("a string lacks its flags"));
            const bool wide = cch > 0 && (r.peek<std::uint8_t>(at) & 1);
            // Counts the flags byte and two bytes per wide character: 5 wide characters behind a
            // 16-bit count need 2 + 1 + 10 = 13 bytes. The older layout has no flags byte, so
            // there the same string takes 2 + 5 = 7.
            if (cch > 0 && at + 1 + cch * (wide ? 2 : 1) > end)
                r.fail(QStringLiteral("a string runs past its record"));
        } else {
            const std::int64_t cch = wideCount ? r.peek<std::uint16_t>(at) : r.peek<std::uint8_t>(at);
            if (at + (wideCount ? 2 : 1) + cch > end)
                r.fail(QStringLiteral("a string runs past its record"));
        }
    };
    while (r.remaining() >= 4) {
        const std::int64_t recPos = r.pos();
        const auto type = r.read<std::uint16_t>(), len = r.read<std::uint16_t>();
        const std::int64_t at = r.pos(), end = at + len;
        // Makes the whole record lie inside the stream, so a later access only has to be checked
        // against the record's own length.
        r.need(len);
        auto needLen = [&](int n) {
            if (len < n)
                r.fail(QStringLiteral("record 0x%1 is too short").arg(type, 4, 16, QLatin1Char('0')));
        };
        // cells must lie inside the sheet's declared dimensions, which size freexl's cell table
        auto inside = [&](std::int64_t row, std::int64_t col) {
            if (dimRows >= 0 && (row >= dimRows || col >= dimCols))
                r.fail(QStringLiteral("a cell lies outside the sheet's dimensions"));
        };
        // These record types all begin with row and column. The length is tested here because the
        // switch with its own length checks comes later.
        if (len >= 4 && (type == 0x0203 || type == 0x027E || type == 0x0204 || type == 0x00FD || type == 0x0205 ||
                         type == 0x0006 || type == 0x00D6 || type == 0x0201))
            inside(r.peek<std::uint16_t>(at), r.peek<std::uint16_t>(at + 2));
        // Records that cover a range of columns end with the last one; the larger of first and
        // last is tested so the whole range lies inside.
        if (len >= 6 && (type == 0x00BD || type == 0x00BE))
            inside(r.peek<std::uint16_t>(at), std::max(r.peek<std::uint16_t>(at + 2), r.peek<std::uint16_t>(end - 2)));
        switch (type) {
        case 0x0200:  // DIMENSION
            needLen(biff8 ? 14 : 10);
            dimRows = biff8 ? std::int64_t(r.peek<std::uint32_t>(at + 4)) : r.peek<std::uint16_t>(at + 2);
            dimCols = r.peek<std::uint16_t>(at + (biff8 ? 10 : 6));
            break;
        case 0x00E0:  // XF
            needLen(biff8 ? 20 : 16);
            break;
        case 0x0042:  // CODEPAGE
        case 0x0022:  // DATEMODE
            needLen(2);
            break;
        case 0x0201:  // BLANK
            needLen(6);
            break;
        case 0x00BE:  // MULBLANK: row, first column, an xf per column, last column
            // The length must match the column count: columns 2 to 4 are three, two bytes each
            // plus 6 fixed bytes make 12, and (12 - 6) / 2 = 3. The order test keeps the
            // difference from going negative.
            if (len < 6 || (len - 6) % 2 != 0 || r.peek<std::uint16_t>(end - 2) < r.peek<std::uint16_t>(at + 2) ||
                r.peek<std::uint16_t>(end - 2) - r.peek<std::uint16_t>(at + 2) + 1 != (len - 6) / 2)
                r.fail(QStringLiteral("a MULBLANK record disagrees with its columns"));
            break;
        case 0x0809:  // BOF
            needLen(4);
            if (first)
                biff8 = r.peek<std::uint16_t>(at) == 0x0600;
            first = false;
            dimRows = dimCols = -1;
            // Substreams can nest, for instance a chart inside a sheet. Only an outermost one can
            // be a listed worksheet; for the workbook's own globals the lookup finds nothing and
            // current becomes -1.
            if (++depth == 1) {
                const auto it = sheetAt.find(std::uint32_t(recPos));
                current = it != sheetAt.end() && sheets[it->second].worksheet ? std::ptrdiff_t(it->second) : -1;
            }
            break;
        case 0x000A:  // EOF
            // Depth is held at 0 so that a surplus EOF cannot make the next sheet look nested.
            if (--depth <= 0)
                depth = 0, current = -1;
            break;
        case 0x0085:  // BOUNDSHEET
            needLen(biff8 ? 8 : 7);
            {
                const auto pos = r.peek<std::uint32_t>(at);
                if (pos >= std::uint32_t(wb.size()))
                    r.fail(QStringLiteral("a sheet starts beyond the workbook stream"));
                const bool worksheet = r.peek<std::uint8_t>(at + 5) == 0;
                const int n = r.peek<std::uint8_t>(at + 6);
                // Must pass before the name is read, since the code below takes n characters
                // straight from the raw bytes.
                checkString(at + 6, end, false);
                QString name;
                if (biff8 && n > 0) {
                    const bool wide = r.peek<std::uint8_t>(at + 7) & 1;
                    name = wide ? QString::fromUtf16(reinterpret_cast<const char16_t *>(data + at + 8), n)
                                : QString::fromLatin1(reinterpret_cast<const char *>(data + at + 8), n);
                } else if (!biff8) {
                    name = QString::fromLatin1(reinterpret_cast<const char *>(data + at + 7), n);
                }
                sheetAt[pos] = sheets.size();
                sheets.push_back({pos, name, worksheet});
                cells.emplace_back();
            }
            break;
        case 0x041E:  // FORMAT
            needLen(biff8 ? 5 : 3);
            checkString(at + 2, end, biff8);
            break;
        case 0x001E:  // FORMAT of BIFF5
            if (!biff8) {
                needLen(3);
                checkString(at + 2, end, false);
            }
            break;
        case 0x002F:  // FILEPASS: the rest is encrypted; freexl refuses such workbooks itself
            encrypted = true;
            break;
        case 0x00FC:  // SST, continued in the CONTINUE records that follow
            if (biff8) {
                needLen(8);
                Segments seg(r);
                seg.add(data + at, len);
                // Looks ahead over the CONTINUE records directly behind the table with an index of
                // its own, checking each one's length before its bytes are added.
                std::int64_t q = end;
                while (q + 4 <= wb.size() && r.peek<std::uint16_t>(q) == 0x003C) {
                    const auto cl = r.peek<std::uint16_t>(q + 2);
                    r.seek(q + 4);
                    r.need(cl);
                    seg.add(data + q + 4, cl);
                    q += 4 + cl;
                }
                seg.u32();
                const std::uint32_t unique = seg.u32();
                // The count comes from the file and may be huge, but each round uses up at least
                // three bytes, so a false count soon runs out of data and throws.
                for (std::uint32_t i = 0; i < unique; ++i) {
                    const std::uint32_t cch = seg.u16();
                    const std::uint8_t flags = seg.byte();
                    // Optional counts stand between the flags and the text, while the data they
                    // describe follows the text. Two runs and no extension, for example, mean 2 *
                    // 4 = 8 bytes to skip after the characters.
                    const std::uint32_t runs = flags & 8 ? seg.u16() : 0;
                    const std::uint32_t ext = flags & 4 ? seg.u32() : 0;
                    seg.chars(cch, flags & 1);
                    seg.skip(std::int64_t(runs) * 4 + ext);
                }
                r.seek(end);
            }
            break;
        case 0x0204:  // LABEL
        case 0x00D6:  // RSTRING
            needLen(biff8 ? 9 : 8);
            checkString(at + 6, end, true);
            break;
        case 0x0207:  // STRING, the text result of a formula
            needLen(biff8 ? 3 : 2);
            checkString(at, end, true);
            break;
        case 0x00FD:  // LABELSST
            needLen(10);
            break;
        case 0x0203:  // NUMBER
            needLen(14);
            break;
        case 0x027E:  // RK
            needLen(10);
            break;
        case 0x00BD:  // MULRK: row, first column, (xf, rk) per column, last column
            needLen(6);
            // As for MULBLANK but with six bytes per column: columns 2 to 4 give 6 + 18 = 24
            // bytes, and (24 - 6) / 6 = 3.
            if ((len - 6) % 6 != 0 || r.peek<std::uint16_t>(at + len - 2) < r.peek<std::uint16_t>(at + 2) ||
                r.peek<std::uint16_t>(at + len - 2) - r.peek<std::uint16_t>(at + 2) + 1 != (len - 6) / 6)
                r.fail(QStringLiteral("a MULRK record disagrees with its columns"));
            break;
        case 0x0006:  // FORMULA
            needLen(20);
            break;
        case 0x0205:  // BOOLERR
            needLen(8);
            // Depth 1 leaves out cells of a substream embedded in the sheet, whose positions could
            // clash with the sheet's own.
            if (current >= 0 && depth == 1)
                cells[std::size_t(current)][{r.peek<std::uint16_t>(at), r.peek<std::uint16_t>(at + 2)}] =
                    BoolErr{r.peek<std::uint8_t>(at + 7) != 0, r.peek<std::uint8_t>(at + 6)};
            break;
        default:
            break;
        }
        // Record contents after this point are encrypted, so checking them would report damage
        // that is not there. What was found so far is still returned.
        if (encrypted)
            break;
        r.seek(end);
    }
    // Charts and other kinds are dropped, so a position in the result counts worksheets only.
    std::vector<std::pair<QString, BoolErrCells>> out;
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (sheets[i].worksheet)
            out.emplace_back(sheets[i].name, std::move(cells[i]));
    return out;
}

}  // namespace

// Builds a table from a grid whose first row holds the labels. Rows may differ in length, and a
// missing or blank cell becomes an empty string. A grid without any filled cell gives an empty
// frame.
Frame frameFromGrid(const std::vector<QVariantList> &input)
{
    // Trailing empty rows and columns are not part of the table.
    std::size_t nrows = input.size();
    auto isBlank = [](const QVariant &v) { return !v.isValid() || v.isNull(); };
    // all_of is true for a row without cells, so rows of length zero are removed too.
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
        // The number is the zero-based column, so a blank third header reads "Unnamed: 2".
        if (h.typeId() == QMetaType::QString && h.toString().isEmpty())
            h = QStringLiteral("Unnamed: %1").arg(c);
        if (h.typeId() == QMetaType::QString) {
            const QString base = h.toString();
            QString name = base;
            // Repeated text labels get a suffix: a, a, a become a, a.1, a.2. The search goes on
            // while the new name is taken as well, for instance by a real header "a.1" further
            // left. Labels that are not text are kept as they are.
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
        // With a header row only, there are no values to derive a type from, so the column is an
        // empty one of type Object.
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
    const io::zipfile::Reader z(path, xlsxRules());
    const QString wbPart = QStringLiteral("xl/workbook.xml");
    QXmlStreamReader wb(readPart(z, path, wbPart));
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
            // The relationship id carries a namespace prefix, so it is found by its local name
            // whatever prefix the file uses. The other attributes of the element, such as sheetId,
            // have different names.
            for (const auto &x : a)
                if (x.name() == QLatin1String("id"))
                    rid = x.value().toString();
            sheets.append({a.value(QStringLiteral("name")).toString(), rid});
        }
    }
    checkXml(wb, path, wbPart);

    std::map<QString, QString> targets;
    const QString relPart = QStringLiteral("xl/_rels/workbook.xml.rels");
    QXmlStreamReader rels(readPart(z, path, relPart));
    while (!rels.atEnd()) {
        if (rels.readNext() == QXmlStreamReader::StartElement && rels.name() == QLatin1String("Relationship"))
            targets[rels.attributes().value(QStringLiteral("Id")).toString()] =
                rels.attributes().value(QStringLiteral("Target")).toString();
    }
    checkXml(rels, path, relPart);

    // Read once and shared by all sheets. These calls stand outside the try below, so damage in
    // either part fails the whole workbook.
    const QStringList strings = sharedStrings(z, path);
    const std::vector<bool> dates = dateStyles(z, path);
    std::vector<ExcelSheet> out;
    for (const auto &[name, rid] : sheets) {
        ExcelSheet s;
        // One broken sheet must not cost the others. Only Error is caught; other exceptions, such
        // as a failed allocation, leave the function.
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
        // Set after both branches, because each of them replaces the whole object.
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
    // Checked first: freexl reads past its buffers on some damaged files.
    const std::vector<std::pair<QString, BoolErrCells>> boolErr = scanXls(path);
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(path).constData(), &h);
    if (rc != FREEXL_OK) {
        // freexl may hand out a handle even when opening fails. The Closer below does not exist
        // yet, so it has to be released here.
        if (h)
            freexl_close(h);
        throw FormatError(QStringLiteral("%1: not a readable .xls workbook (error %2)").arg(path).arg(rc));
    }
    // Releases the handle on each way out from here on, including the throws below.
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
        // this sheet's boolean and error cells: by name, else by position when the lists agree
        const BoolErrCells *flags = nullptr;
        // Names are compared first because scanXls lists worksheets only, so its positions need
        // not match freexl's. Equal counts make the position a usable substitute, for instance
        // when a name was decoded differently.
        for (const auto &[n, cells] : boolErr)
            if (n == s.name) {
                flags = &cells;
                break;
            }
        if (!flags && boolErr.size() == count)
            flags = &boolErr[i].second;
        // Messages thrown inside leave out the file and the sheet, which the handler adds in one
        // place.
        try {
            if (freexl_select_active_worksheet(h, i) != FREEXL_OK)
                throw FormatError(QStringLiteral("cannot select the sheet"));
            unsigned int rows = 0;
            unsigned short cols = 0;
            if (freexl_worksheet_dimensions(h, &rows, &cols) != FREEXL_OK)
                throw FormatError(QStringLiteral("cannot read the sheet size"));
            // Bounds the loops below as well as the memory, since each position in the stated size
            // is queried.
            if (rows > 0 && qint64(cols) > kMaxCells / qint64(rows))
                throw FormatError(
                    QStringLiteral("the sheet spans %1 x %2 cells, more than can be imported").arg(rows).arg(cols));
            // only the cells that hold something: a damaged size must not allocate the sheet
            std::vector<SparseCell> cells;
            for (unsigned int r = 0; r < rows; ++r) {
                for (unsigned short c = 0; c < cols; ++c) {
                    FreeXL_CellValue v;
                    if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK)
                        throw FormatError(QStringLiteral("cannot read cell (%1, %2)").arg(r).arg(c));
                    // Stays invalid for empty cells and unknown types, which are then not stored.
                    QVariant x;
                    switch (v.type) {
                    case FREEXL_CELL_INT:
                        x = qlonglong(v.value.int_value);
                        if (flags)
                            if (const auto it = flags->find({r, c}); it != flags->end())
                                x = it->second.error ? QVariant(errorText(it->second.value))
                                                     : QVariant(it->second.value != 0);
                        break;
                    case FREEXL_CELL_DOUBLE:
                        x = number(v.value.double_value);
                        break;
                    case FREEXL_CELL_TEXT:
                    case FREEXL_CELL_SST_TEXT:
                        x = QString::fromUtf8(v.value.text_value);
                        break;
                    case FREEXL_CELL_DATE:
                        x = QDateTime(QDate::fromString(QString::fromLatin1(v.value.text_value), Qt::ISODate),
                                      QTime(0, 0), QTimeZone::utc());
                        break;
                    case FREEXL_CELL_DATETIME: {
                        // a wall-clock time without zone, kept in UTC as dates and .xlsx times are
                        const QString t = QString::fromLatin1(v.value.text_value);
                        // For "2024-03-05 14:07:09" the first ten characters are the date and
                        // those from index 11 the time; the separator at index 10 is skipped.
                        x = QDateTime(QDate::fromString(t.left(10), Qt::ISODate),
                                      QTime::fromString(t.mid(11), QStringLiteral("HH:mm:ss")), QTimeZone::utc());
                        break;
                    }
                    case FREEXL_CELL_TIME:
                        // A time of day has no date to attach to, so it stays text.
                        x = QString::fromLatin1(v.value.text_value);
                        break;
                    default:
                        break;
                    }
                    if (x.isValid())
                        cells.push_back({qint64(r), qint64(c), std::move(x)});
                }
            }
            if (cells.empty())
                s.empty = true;
            else
                s.frame = frameFromGrid(denseRows(cells));
        } catch (const Error &e) {
            s.error = QStringLiteral("%1: sheet \"%2\": %3").arg(path, s.name, e.message());
        }
        out.push_back(std::move(s));
    }
    return out;
}

// Chooses the reader by the end of the path alone, without looking at the content; whatever does
// not end in .xls is read as .xlsx. Callers must look at each sheet's error, since a sheet that
// failed does not throw.
std::vector<ExcelSheet> readExcel(const QString &path)
{
    if (path.endsWith(QLatin1String(".xls")))
        return readXls(path);
    return readXlsx(path);
}

}  // namespace tvn::io
