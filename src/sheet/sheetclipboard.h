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

namespace tvn::sheetclip {

// Texts bigger than this are refused: the parsed block would hold several times as much.
inline constexpr qsizetype kMaxPasteChars = qsizetype(256) << 20;

// The grid's text of a cell: reals fixed with four decimals, missing cells empty ("NaN" for a
// missing real, as the sheet shows it).
QString displayText(const Column &column, qsizetype row);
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

// The text as rows of fields; nullopt and *error for text that makes no table (empty, too big).
std::optional<std::vector<QStringList>> parseText(const QString &text, QString *error = nullptr);

// The parsed fields as a block for the paste command: columns typed from their fields (integers,
// reals, booleans "True"/"False", else text; an empty field is missing), keyed with the sheet's
// column keys from c0 and labelled with the sheet rows from r0.
Frame blockFrame(const std::vector<QStringList> &rows, qsizetype r0, qsizetype c0);

}  // namespace tvn::sheetclip
