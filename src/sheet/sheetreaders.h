#pragma once
// Workbooks straight from a file, outside the import dialogs: a CSV file as one sheet, and one
// sheet of standard-normal numbers for every sheet name of a spreadsheet file (its cells are not
// taken). Neither catches errors: an unreadable or malformed file throws the reader's error.
#include <memory>

#include <QString>

#include "core/workbook.h"

namespace tvn::sheet {

// One sheet "sheet1" of the file's table (first line the column names), or null when it has no cells.
std::shared_ptr<TvnTbModel> readcsv(const QString &filename);
// A 10000 x 5 sheet (columns a..e) per sheet name of the file, each requested as "sheet1", the
// last one in view.
std::shared_ptr<TvnTbModel> readexcel(const QString &filename);

}  // namespace tvn::sheet
