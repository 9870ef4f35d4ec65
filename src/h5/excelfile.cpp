#include "h5/excelfile.h"

#include <cstdio>

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include "base/errors.h"
#include "base/fileops.h"

namespace tvn::h5 {

ExcelFile::ExcelFile(const QString &path) : m_path(path)
{
    m_tempPath = createTempBeside(path);
    const QByteArray tmp = QFile::encodeName(m_tempPath);
    m_book = workbook_new(tmp.constData());
    if (!m_book)
        throw IOError(QStringLiteral("cannot write '%1'").arg(path));
}

ExcelFile::~ExcelFile()
{
    if (m_book) {
        workbook_close(m_book);
        QFile::remove(m_tempPath);
    }
}

void ExcelFile::commit()
{
    if (!m_book)
        throw IOError(QStringLiteral("'%1' was already written").arg(m_path));
    lxw_workbook *book = m_book;
    m_book = nullptr;
    const lxw_error err = workbook_close(book);
    if (err != LXW_NO_ERROR) {
        QFile::remove(m_tempPath);
        throw IOError(QStringLiteral("cannot write '%1': %2").arg(m_path, QString::fromUtf8(lxw_strerror(err))));
    }
    replaceFile(m_tempPath, m_path);
}

}  // namespace tvn::h5
