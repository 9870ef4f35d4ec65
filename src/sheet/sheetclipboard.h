#pragma once
// Cell text of the sheet window: what the grid shows and what the clipboard carries.
//
// Copy writes tab-separated lines, each ending in "\n", a missing cell as an empty field, real
// numbers at full precision (shortest text that reads back exactly). A field holding a tab, a line
// break or a quote is quoted with doubled quotes, so other programs read the block back whole.
// Reading takes what other programs write: "\r\n" or "\n" line ends, quoted fields, empty fields,
// ragged rows (padded with missing cells). Text without any tab is split on runs of white space.
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "frame/frame.h"

namespace tvn::sheet::sheetclip {

// Texts bigger than this are refused: the parsed block would hold several times as much.
inline constexpr qsizetype kMaxPasteChars = qsizetype(256) << 20;

// The grid's text of a cell: reals fixed with four decimals, missing cells empty ("NaN" for a
// missing real, as the sheet shows it).
QString displayText(const Column &column, qsizetype row);
// The value as a column's recorded type reads it, where that type and the data's own may differ:
// a real for "float64", a whole number cut toward zero for "int64", the truth for "bool" (a
// number not zero, a text not empty); the value itself for any other type ("float32" included);
// no value when it does not convert (a text that is not a number, an infinite real as a whole
// number).
QVariant recordedValue(const QVariant &value, QStringView recorded);
// The grid's text of a cell of a column recorded as `recorded`: as displayText when the data
// already is of that type, else the recordedValue's text (reals with four decimals); a value that
// does not convert shows its own text. Any other recorded type shows the value's plain text
// ("1.5", not "1.5000"; a "float32" value as single precision prints it, "0.1").
QString displayText(const Column &column, qsizetype row, QStringView recorded);
// The clipboard's text of a cell (full precision, missing empty).
QString copyText(const Column &column, qsizetype row);
// Appends the shortest exact text of a real to `out`.
void appendReal(QString &out, double value);

// A typed-in or pasted field as a value: integer, real ("1E-9", "-1.5e3", "NaN", "inf"), boolean
// ("True"/"False"), else the text itself; null for an empty field.
QVariant fieldValue(const QString &field);

// The block rows x columns of the frame as clipboard text.
QString copyBlock(const Frame &frame, std::span<const qsizetype> rows, std::span<const qsizetype> columns);
// Every row of the listed columns.
QString copyColumns(const Frame &frame, std::span<const qsizetype> columns);

// Parsed clipboard text: rows of fields, each a view into the text (or into a side store for
// quoted fields whose doubled quotes were undone), so a big paste makes no string per field.
class FieldTable {
public:
    static FieldTable fromRows(const std::vector<QStringList> &rows);
    qsizetype rowCount() const { return qsizetype(m_rowStart.size()) - 1; }
    qsizetype width(qsizetype row) const { return m_rowStart[size_t(row) + 1] - m_rowStart[size_t(row)]; }
    qsizetype maxWidth() const;
    // The field, or an empty view past the end of a ragged row.
    QStringView field(qsizetype row, qsizetype column) const;
    std::vector<QStringList> toRows() const;

private:
    friend std::optional<FieldTable> parseFields(const QString &text, QString *error);
    struct Ref {
        qsizetype offset;
        qsizetype length;
        bool own;  // in m_own rather than m_text
    };
    void addField(qsizetype offset, qsizetype length, bool own = false) { m_fields.push_back({offset, length, own}); }
    void endRow() { m_rowStart.push_back(qsizetype(m_fields.size())); }
    void dropOpenRow() { m_fields.resize(size_t(m_rowStart.back())); }
    qsizetype openRowWidth() const { return qsizetype(m_fields.size()) - m_rowStart.back(); }

    QString m_text;
    QString m_own;
    std::vector<Ref> m_fields;
    std::vector<qsizetype> m_rowStart{0};
};

// The text as rows of fields; nullopt and *error for text that makes no table (empty, too big).
std::optional<FieldTable> parseFields(const QString &text, QString *error = nullptr);
std::optional<std::vector<QStringList>> parseText(const QString &text, QString *error = nullptr);

// The parsed fields as a block for the paste command: columns typed from their fields (integers,
// reals, booleans "True"/"False", else text; an empty field is missing), keyed with the sheet's
// column keys from c0 and labelled with the sheet rows from r0. Columns are typed side by side.
Frame blockFrame(const FieldTable &fields, qsizetype r0, qsizetype c0);
Frame blockFrame(const std::vector<QStringList> &rows, qsizetype r0, qsizetype c0);

}  // namespace tvn::sheet::sheetclip
