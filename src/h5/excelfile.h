#pragma once
// An Excel workbook being written (libxlsxwriter). It is written to a temporary file beside the
// target and moved over the target by commit(); dropped without commit, nothing changes on disk.
//
// libxlsxwriter prints every number with 16 significant digits, which changes 45 % of all doubles
// and turns DBL_MAX into infinity. A number that needs more is written with writeExactNumber as a
// formula cell whose text is the number's shortest exact form, and commit() turns each such cell
// into a plain number cell holding that text. Our exports write no formulas of their own (texts
// go out as texts), so every formula cell of the workbook is one of these.
#include <cstdint>

#include <QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tvn::h5 {

class ExcelFile {
public:
    // Throws IOError when the folder does not exist or the workbook cannot be started.
    explicit ExcelFile(const QString &path);
    ~ExcelFile();
    ExcelFile(const ExcelFile &) = delete;
    ExcelFile &operator=(const ExcelFile &) = delete;

    lxw_workbook *writer() const { return m_book; }
    // Finishes the workbook and replaces the target; throws IOError when that fails.
    void commit();

private:
    // Rewrites the formula cells of the finished workbook at `path` as number cells (see above).
    static void exactNumbers(const QString &path, const QString &target);

    lxw_workbook *m_book = nullptr;
    QString m_path;
    QString m_tempPath;
};

// Writes `x` into the cell so that it reads back exactly: as a plain number where 16 digits hold it,
// else as the formula cell that ExcelFile::commit makes a number of its shortest exact text.
// Returns the writer's error (an int, lxw_error).
int writeExactNumber(lxw_worksheet *sheet, std::uint32_t row, std::uint16_t col, double x, lxw_format *format);

}  // namespace tvn::h5
