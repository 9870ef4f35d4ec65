// Sheet exports: one worksheet of an Excel workbook, or one CSV file.
#include <cmath>

#include <QDateTime>
#include <QSaveFile>

#include <xlsxwriter.h>

#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "core/sheetgrid.h"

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

QString csvCell(const Column &c, qsizetype row, bool dateOnly)
{
    if (c.isNull(row))
        return QString();
    switch (c.dtype()) {
    case DType::Float64:
        return pyFloatRepr(c.doubles()[size_t(row)]);
    case DType::DateTime64: {
        const QDateTime dt = c.at(row).toDateTime().toUTC();
        return dateOnly ? dt.toString(QStringLiteral("yyyy-MM-dd")) : pyStr(dt);
    }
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

lxw_error writeExcelValue(lxw_worksheet *sheet, lxw_row_t row, lxw_col_t col, const QVariant &v, lxw_format *dateFormat)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return LXW_NO_ERROR;
    case PyKind::Bool:
        return worksheet_write_boolean(sheet, row, col, v.toBool(), nullptr);
    case PyKind::Int:
    case PyKind::Float: {
        const double x = v.toDouble();
        if (std::isnan(x))
            return LXW_NO_ERROR;
        if (std::isinf(x))
            return worksheet_write_string(sheet, row, col, x > 0 ? "inf" : "-inf", nullptr);
        return worksheet_write_number(sheet, row, col, x, nullptr);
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
    std::vector<bool> dateOnly;
    for (const Column &c : df.columnList())
        dateOnly.push_back(c.dtype() == DType::DateTime64 && datesOnly(c));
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
                row << csvQuote(csvCell(df.column(c), r, dateOnly[size_t(c)]));
            block += row.join(QLatin1Char(','));
            block += QLatin1Char('\n');
        }
        return block.toUtf8();
    };
    QSaveFile file(filename);
    if (!file.open(QIODevice::WriteOnly))
        throw IOError(QStringLiteral("cannot write %1: %2").arg(filename, file.errorString()));
    const auto put = [&](const QByteArray &bytes) {
        if (file.write(bytes) != bytes.size())
            throw IOError(QStringLiteral("cannot write %1: %2").arg(filename, file.errorString()));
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
    if (!file.commit())
        throw IOError(QStringLiteral("cannot write %1: %2").arg(filename, file.errorString()));
}

void Sheetgrid::to_excel(lxw_workbook *writer, bool index, const QString &title) const
{
    const QString sheetTitle = title.isEmpty() ? m_name : title;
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
    const QByteArray titleBytes = sheetTitle.toUtf8();
    if (const lxw_error e = workbook_validate_sheet_name(writer, titleBytes.constData()); e != LXW_NO_ERROR)
        throw ValueError(QStringLiteral("cannot add the worksheet %1: %2")
                             .arg(pyRepr(sheetTitle), QString::fromUtf8(lxw_strerror(e))));
    lxw_worksheet *sheet = workbook_add_worksheet(writer, titleBytes.constData());
    if (!sheet)
        throw IOError(QStringLiteral("cannot add the worksheet %1").arg(pyRepr(sheetTitle)));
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

    const QVariantList header = names();
    for (qsizetype c = 0; c < header.size(); ++c)
        check(worksheet_write_string(sheet, 0, lxw_col_t(c) + offset, pyStr(header[c]).toUtf8().constData(), head), 0,
              c + offset);
    for (qsizetype r = 0; r < df.rowCount(); ++r) {
        const auto row = lxw_row_t(r + 1);
        if (index) {
            const QVariant label = df.index().at(r);
            if (pyKind(label) == PyKind::Str)
                check(worksheet_write_string(sheet, row, 0, label.toString().toUtf8().constData(), head), row, 0);
            else
                check(writeExcelValue(sheet, row, 0, label, dateFormat), row, 0);
        }
        for (qsizetype c = 0; c < df.columnCount(); ++c)
            check(writeExcelValue(sheet, row, lxw_col_t(c) + offset, df.at(r, c), dateFormat), row, c + offset);
    }
}

}  // namespace tvn
