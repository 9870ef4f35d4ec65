/*
 * Turns row-major arrays into matio variables and writes them to a temporary file beside the
 * target, which replaces the target at commit. A non-null m_mat marks a file still open and
 * uncommitted: write and commit need it, commit clears it, and the destructor closes and deletes
 * the temporary file while it is set.
 */
#include "core/matfile.h"

#include <vector>

#include <QFile>

#include <matio.h>

#include "base/errors.h"
#include "base/fileops.h"

namespace tvn {

void MatVarDeleter::operator()(matvar_t *v) const
{
    Mat_VarFree(v);
}

namespace {

template <class T>
MatVarPtr matrix(const QString &name, std::int64_t rows, std::int64_t cols, const T *rowMajor, matio_classes cls,
                 matio_types type)
{
    std::vector<T> columns(std::size_t(rows * cols));
    // Element (r, c) moves from index r * cols + c to c * rows + r: in a 2 x 3 matrix, row 1,
    // column 0 goes from index 3 to index 1.
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t c = 0; c < cols; ++c)
            columns[std::size_t(c * rows + r)] = rowMajor[r * cols + c];
    std::size_t dims[2] = {std::size_t(rows), std::size_t(cols)};
    const QByteArray n = name.toLatin1();
    // matio copies the data: the column buffer may go at once.
    return MatVarPtr(Mat_VarCreate(n.constData(), cls, type, 2, dims, columns.data(), 0));
}

}  // namespace

MatVarPtr matDoubles(const QString &name, std::int64_t rows, std::int64_t cols, const double *rowMajor)
{
    return matrix(name, rows, cols, rowMajor, MAT_C_DOUBLE, MAT_T_DOUBLE);
}

MatVarPtr matBytes(const QString &name, std::int64_t rows, std::int64_t cols, const std::uint8_t *rowMajor)
{
    return matrix(name, rows, cols, rowMajor, MAT_C_UINT8, MAT_T_UINT8);
}

MatFileWriter::MatFileWriter(const QString &target) : m_target(target), m_temp(createTempBeside(target))
{
    m_mat = Mat_CreateVer(QFile::encodeName(m_temp).constData(), nullptr, MAT_FT_MAT5);
    if (!m_mat) {
        // The destructor does not run when a constructor throws, so the temporary file has to be
        // removed here.
        QFile::remove(m_temp);
        throw IOError(QStringLiteral("cannot write '%1'").arg(m_target));
    }
}

MatFileWriter::~MatFileWriter()
{
    if (m_mat) {
        Mat_Close(m_mat);
        QFile::remove(m_temp);
    }
}

void MatFileWriter::write(matvar_t *var, bool compress, const QString &what)
{
    if (!m_mat || !var || Mat_VarWrite(m_mat, var, compress ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE) != 0)
        throw IOError(QStringLiteral("cannot write %1 into '%2'").arg(what, m_target));
}

void MatFileWriter::commit()
{
    if (!m_mat)
        throw IOError(QStringLiteral("cannot write '%1'").arg(m_target));
    const bool closed = Mat_Close(m_mat) == 0;
    // Cleared whether or not the close succeeded, so the destructor cannot close the handle a
    // second time.
    m_mat = nullptr;
    if (!closed) {
        QFile::remove(m_temp);
        throw IOError(QStringLiteral("cannot write '%1'").arg(m_target));
    }
    replaceFile(m_temp, m_target);  // removes the temporary file when it fails
}

}  // namespace tvn
