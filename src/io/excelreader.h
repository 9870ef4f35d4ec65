#pragma once
// Spreadsheet workbooks as frames, one per sheet in file order, the first row as column names and
// no cell read as missing (an empty cell is the empty text): .xlsx by our own reader over the ZIP
// archive and its XML parts, .xls through freexl.
#include <vector>

#include "frame/frame.h"

namespace tvn::io {

struct ExcelSheet {
    QString name;
    Frame frame;         // valid unless `error` is set
    bool empty = false;  // the sheet has no cells at all
    QString error;       // why this sheet could not be read (the others still are)
};

// Throws FormatError/IOError when the workbook itself cannot be read.
std::vector<ExcelSheet> readXlsx(const QString &path);
std::vector<ExcelSheet> readXls(const QString &path);
// By extension: ".xls" through freexl, anything else as .xlsx.
std::vector<ExcelSheet> readExcel(const QString &path);

// The frame of a grid of cells (row 0 the header), typed as pandas types read_excel's columns.
Frame frameFromGrid(const std::vector<QVariantList> &rows);

}  // namespace tvn::io
