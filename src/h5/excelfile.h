#pragma once
// An Excel workbook being written (libxlsxwriter). It is written to a temporary file beside the
// target and moved over the target by commit(); dropped without commit, nothing changes on disk.
#include <QString>

struct lxw_workbook;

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
    lxw_workbook *m_book = nullptr;
    QString m_path;
    QString m_tempPath;
};

}  // namespace tvn::h5
