#pragma once
// Descriptive statistics of a sheet as the analysis log shows them: count, mean, standard
// deviation (n - 1), minimum, the quartiles (linear) and maximum of every numeric column, or, when
// the sheet has none, count, unique, top and freq of every column; rendered as the pipe-style
// Markdown table users paste into notes.
#include <QString>
#include <QStringList>

#include "frame/frame.h"

namespace tvn::sheet {

// A table of texts: one row label and one text per column in each row.
struct TextTable {
    QStringList headers;  // column headers, without the row-label column
    QStringList rowLabels;
    std::vector<QStringList> cells;  // [row][column]
    std::vector<bool> numericColumns;
};

// The statistics table; numbers formatted with Python's "g" format.
TextTable describeFrame(const Frame &data);

// The pipe table: header row, alignment row (":---" for text, "---:" for numbers) and one row per
// label; number columns are aligned on their decimal points.
QString pipeTable(const TextTable &table);

}  // namespace tvn::sheet
