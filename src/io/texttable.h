#pragma once
// The parser behind the text-import wizard: delimited text to a typed Frame, with the options the
// wizard offers (column and row separators, skipped rows at start and end, header row, comment
// character, transposition). Column types follow pandas' text reader: int64, float64 (NaN for the
// missing-value tokens), bool, else object (text).
#include <QByteArray>
#include <QString>

#include "frame/frame.h"

namespace tvn::io {

struct TextTableOptions {
    enum class ColumnSeparator { Tab, Whitespace, Other };
    enum class RowSeparator { EndOfLine, Other };
    ColumnSeparator columnSeparator = ColumnSeparator::Other;
    QString otherColumn = QStringLiteral(",");
    RowSeparator rowSeparator = RowSeparator::EndOfLine;
    QString otherRow = QStringLiteral(";");
    int skipRows = 0;                       // lines dropped at the start
    int skipFooter = 0;                     // rows dropped at the end
    int header = 0;                         // row (after skipRows) holding the column names; -1: none (names 0, 1, ...)
    QString comment = QStringLiteral("#");  // the rest of a line after it is ignored; empty: none
    bool transpose = false;                 // rows become columns (before the header row is taken)
};

// Parses UTF-8 text. Throws ValueError for rows with more fields than the header, an unclosed
// quote or invalid options. Column labels are the header texts (duplicates get ".1", ".2", ...,
// empty ones "Unnamed: k"), or 0, 1, ... without a header.
Frame parseTextTable(const QByteArray &utf8, const TextTableOptions &options);
Frame readTextTable(const QString &path, const TextTableOptions &options);

}  // namespace tvn::io
