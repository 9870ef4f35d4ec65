#pragma once
// The one MAT file writer: MATLAB 5 files made whole beside their target and moved over it in one
// step, so a failed write leaves the old file as it was.
#include <cstdint>
#include <memory>

#include <QString>

struct matvar_t;
struct _mat_t;

namespace tvn {

struct MatVarDeleter {
    void operator()(matvar_t *v) const;
};
using MatVarPtr = std::unique_ptr<matvar_t, MatVarDeleter>;

// A 2-D matrix of `rows` x `cols` values given row by row (numpy's order); MATLAB keeps it column
// by column. A 1 x N row for 1-D data.
MatVarPtr matDoubles(const QString &name, std::int64_t rows, std::int64_t cols, const double *rowMajor);
MatVarPtr matBytes(const QString &name, std::int64_t rows, std::int64_t cols, const std::uint8_t *rowMajor);

class MatFileWriter {
public:
    // IOError when no file can be made beside `target`.
    explicit MatFileWriter(const QString &target);
    ~MatFileWriter();  // a file not committed is removed
    MatFileWriter(const MatFileWriter &) = delete;
    MatFileWriter &operator=(const MatFileWriter &) = delete;

    // Appends one variable; IOError (naming `what`) when it cannot be written.
    void write(matvar_t *var, bool compress, const QString &what);
    // Closes the file and moves it over the target; IOError when that fails.
    void commit();

private:
    QString m_target, m_temp;
    _mat_t *m_mat = nullptr;
};

}  // namespace tvn
