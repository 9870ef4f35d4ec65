// Sheet exports: one worksheet of an Excel workbook, or one CSV file.
#include <cmath>

#include <QDateTime>
#include <QSaveFile>
#include <QTimeZone>

#include <xlsxwriter.h>

#include "base/errors.h"
#include "base/executor.h"
#include "base/fileops.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "h5/excelfile.h"

namespace tvn {

namespace {

constexpr int64_t kNsPerDay = 86400LL * 1000000000LL;

// Datetime columns whose times are all midnight are written as dates, as pandas does.
bool datesOnly(const Column &c)
{
    for (int64_t ns : c.datetimes())
        if (ns != Column::kNaT && ns % kNsPerDay != 0)
            return false;
    return true;
}

// pandas writes a datetime column at the finest resolution one of its values needs: 0 (whole
// seconds), 3, 6 or 9 digits of the second; -1 for a column of dates only.
int datetimeDigits(const Column &c)
{
    if (datesOnly(c))
        return -1;
    int digits = 0;
    for (int64_t ns : c.datetimes()) {
        if (ns == Column::kNaT)
            continue;
        const int64_t fraction = ((ns % 1000000000) + 1000000000) % 1000000000;
        if (fraction % 1000 != 0)
            return 9;
        if (fraction % 1000000 != 0)
            digits = 6;
        else if (fraction != 0 && digits < 3)
            digits = 3;
    }
    return digits;
}

QString datetimeText(int64_t ns, int digits)
{
    const int64_t seconds = ns >= 0 ? ns / 1000000000 : -((-ns + 999999999) / 1000000000);
    const int64_t fraction = ns - seconds * 1000000000;
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
    if (digits < 0)
        return dt.toString(QStringLiteral("yyyy-MM-dd"));
    QString text = dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (digits > 0) {
        int64_t part = fraction;
        for (int d = digits; d < 9; ++d)
            part /= 10;
        text += QLatin1Char('.') + QString::number(part).rightJustified(digits, QLatin1Char('0'));
    }
    return text;
}

QString csvCell(const Column &c, qsizetype row, int dateDigits)
{
    if (c.isNull(row))
        return QString();
    switch (c.dtype()) {
    case DType::Float64:
        return pyFloatRepr(c.doubles()[size_t(row)]);
    case DType::DateTime64:
        return datetimeText(c.datetimes()[size_t(row)], dateDigits);
    default:
        return pyStr(c.at(row));
    }
}

QString csvQuote(const QString &field)
{
    if (field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')) ||
        field.contains(QLatin1Char('\r'))) {
        QString q = field;
        q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return field;
}

// Why a value cannot go into a worksheet as it is, or empty. Excel's dates start in 1900 and end
// in 9999 (the writer turns an earlier one into a bare time of day), and its XML holds no NUL
// character (the writer would cut the text there).
QString excelRefusal(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::DateTime: {
        const QDateTime dt = v.toDateTime().toUTC();
        if (dt.isValid() && (dt.date().year() < 1900 || dt.date().year() > 9999))
            return QStringLiteral("the date %1 lies outside the years 1900 to 9999 that Excel holds")
                .arg(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return QString();
    }
    case PyKind::Str:
    case PyKind::Other:
        if ((v.typeId() == QMetaType::QString ? v.toString() : pyStr(v)).contains(QChar(0)))
            return QStringLiteral("the text %1 holds a NUL character, which Excel cannot hold").arg(pyRepr(v));
        return QString();
    default:
        return QString();
    }
}

lxw_error writeExcelValue(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v, lxw_format *dateFormat)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return LXW_NO_ERROR;
    case PyKind::Bool:
        return worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr);
    case PyKind::Int: {
        // Integers beyond 2^53 have no double of their own: written as their digits, a text, so
        // that they read back whole instead of rounded.
        constexpr qlonglong kExact = 1LL << 53;
        const bool big = v.typeId() == QMetaType::ULongLong ? v.toULongLong() > quint64(kExact)
                                                            : v.toLongLong() > kExact || v.toLongLong() < -kExact;
        if (big)
            return worksheet_write_string(sheet, row, col, v.toString().toUtf8().constData(), nullptr);
        return worksheet_write_number(sheet, row, col, v.toDouble(), nullptr);
    }
    case PyKind::Float: {
        const double x = v.toDouble();
        if (std::isnan(x))
            return LXW_NO_ERROR;
        if (std::isinf(x))
            return worksheet_write_string(sheet, row, col, x > 0 ? "inf" : "-inf", nullptr);
        return lxw_error(h5::writeExactNumber(sheet, row, col, x, nullptr));
    }
    case PyKind::DateTime: {
        const QDateTime dt = v.toDateTime().toUTC();
        if (!dt.isValid())
            return LXW_NO_ERROR;
        lxw_datetime when{dt.date().year(), dt.date().month(),  dt.date().day(),
                          dt.time().hour(), dt.time().minute(), dt.time().second() + dt.time().msec() / 1000.0};
        return worksheet_write_datetime(sheet, row, col, &when, dateFormat);
    }
    default:
        // Texts are written as texts, never as formulas.
        return worksheet_write_string(sheet, row, col, pyStr(v).toUtf8().constData(), nullptr);
    }
}

// What an Excel worksheet holds at most, header row and index column included.
constexpr qsizetype kExcelRows = 1048576, kExcelColumns = 16384;

}  // namespace

void Sheetgrid::to_csv(const QString &filename, bool index) const
{
    const Frame &df = data();
    const QVariantList header = names();
    QString text;
    QStringList fields;
    if (index)
        fields << QString();
    for (const QVariant &n : header)
        fields << csvQuote(pyStr(n));
    text += fields.join(QLatin1Char(',')) + QLatin1Char('\n');
    std::vector<int> dateDigits;
    for (const Column &c : df.columnList())
        dateDigits.push_back(c.dtype() == DType::DateTime64 ? datetimeDigits(c) : 0);
    const QStringList rowLabels = index ? df.index().toStringList() : QStringList();
    // Rows are formatted in blocks on every core and written in order, a bounded window of blocks
    // at a time, so memory stays a few blocks whatever the sheet's length.
    const auto formatBlock = [&](qsizetype first, qsizetype last) {
        QString block;
        QStringList row;
        for (qsizetype r = first; r < last; ++r) {
            row.clear();
            if (index)
                row << csvQuote(rowLabels[r]);
            for (qsizetype c = 0; c < df.columnCount(); ++c)
                row << csvQuote(csvCell(df.column(c), r, dateDigits[size_t(c)]));
            block += row.join(QLatin1Char(','));
            block += QLatin1Char('\n');
        }
        return block.toUtf8();
    };
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly))
        throw IOError(QStringLiteral("cannot write %1: %2").arg(filename, file.errorString()));
    const auto put = [&](const QByteArray &bytes) {
        if (file.write(bytes) != bytes.size()) {
            if (file.error() != QFileDevice::NoError)
                commitSaveFile(file);  // throws, naming the disk
            file.cancelWriting();
            throw IOError(QStringLiteral("cannot write %1: only part of it was written").arg(filename));
        }
    };
    put(text.toUtf8());
    constexpr qsizetype kBlockRows = 8192;
    const qsizetype rows = df.rowCount(), blocks = (rows + kBlockRows - 1) / kBlockRows;
    const qsizetype window = qsizetype(Executor::threadCount()) * 4;
    std::vector<QByteArray> formatted(std::size_t(std::min(window, blocks)));
    for (qsizetype first = 0; first < blocks; first += window) {
        const qsizetype count = std::min(window, blocks - first);
        parallelFor(std::size_t(count), 1, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i) {
                const qsizetype start = (first + qsizetype(i)) * kBlockRows;
                formatted[i] = formatBlock(start, std::min(rows, start + kBlockRows));
            }
        });
        for (qsizetype i = 0; i < count; ++i)
            put(formatted[std::size_t(i)]);
    }
    commitSaveFile(file);
}

void Sheetgrid::to_excel(lxw_workbook *writer, bool index) const
{
    if (!writer)
        throw IOError(QStringLiteral("no Excel workbook to write to"));
    const Frame &df = data();
    const lxw_col_t offset = index ? 1 : 0;
    // A sheet that does not fit is refused before anything is written: the format would drop
    // what lies beyond its last row or column.
    const qsizetype rows = df.rowCount() + 1, columns = df.columnCount() + offset;
    if (rows > kExcelRows || columns > kExcelColumns)
        throw ValueError(QStringLiteral("This sheet is too large! Your sheet size is: %1, %2 Max sheet size is: %3, %4 "
                                        "(the sheet %5 with its header row%6)")
                             .arg(rows)
                             .arg(columns)
                             .arg(kExcelRows)
                             .arg(kExcelColumns)
                             .arg(pyRepr(m_name), index ? QStringLiteral(" and index column") : QString()));
    const QByteArray title = m_name.toUtf8();
    if (const lxw_error e = workbook_validate_sheet_name(writer, title.constData()); e != LXW_NO_ERROR)
        throw ValueError(
            QStringLiteral("cannot add the worksheet %1: %2").arg(pyRepr(m_name), QString::fromUtf8(lxw_strerror(e))));
    lxw_worksheet *sheet = workbook_add_worksheet(writer, title.constData());
    if (!sheet)
        throw IOError(QStringLiteral("cannot add the worksheet %1").arg(pyRepr(m_name)));
    // Every cell that the writer refuses (a text beyond 32,767 characters) fails the export, so
    // no cell is left out of a file reported as written.
    const auto check = [&](lxw_error e, qsizetype row, qsizetype col) {
        if (e != LXW_NO_ERROR)
            throw ValueError(QStringLiteral("cannot write row %1, column %2 of the sheet %3 to Excel: %4")
                                 .arg(row + 1)
                                 .arg(col + 1)
                                 .arg(pyRepr(m_name), QString::fromUtf8(lxw_strerror(e))));
    };
    lxw_format *head = workbook_add_format(writer);
    format_set_bold(head);
    format_set_border(head, LXW_BORDER_THIN);
    format_set_align(head, LXW_ALIGN_CENTER);
    format_set_align(head, LXW_ALIGN_VERTICAL_TOP);
    lxw_format *dateFormat = workbook_add_format(writer);
    format_set_num_format(dateFormat, "yyyy-mm-dd hh:mm:ss");

    // A value the format cannot hold fails the export, named, instead of going out changed.
    const auto refuse = [&](const QVariant &v, qsizetype row, qsizetype col) {
        if (const QString why = excelRefusal(v); !why.isEmpty())
            throw ValueError(QStringLiteral("cannot write row %1, column %2 of the sheet %3 to Excel: %4")
                                 .arg(row + 1)
                                 .arg(col + 1)
                                 .arg(pyRepr(m_name), why));
    };
    const QVariantList header = names();
    for (qsizetype c = 0; c < header.size(); ++c) {
        refuse(pyStr(header[c]), 0, c + offset);
        check(worksheet_write_string(sheet, 0, lxw_col_t(c) + offset, pyStr(header[c]).toUtf8().constData(), head), 0,
              c + offset);
    }
    for (qsizetype r = 0; r < df.rowCount(); ++r) {
        const auto row = lxw_row_t(r + 1);
        if (index) {
            const QVariant label = df.index().at(r);
            refuse(label, row, 0);
            if (pyKind(label) == PyKind::Str)
                check(worksheet_write_string(sheet, row, 0, label.toString().toUtf8().constData(), head), row, 0);
            else
                check(writeExcelValue(sheet, row, 0, label, dateFormat), row, 0);
        }
        for (qsizetype c = 0; c < df.columnCount(); ++c) {
            const QVariant v = df.at(r, c);
            refuse(v, row, c + offset);
            check(writeExcelValue(sheet, row, lxw_col_t(c) + offset, v, dateFormat), row, c + offset);
        }
    }
}

}  // namespace tvn
