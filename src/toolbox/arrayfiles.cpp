/*
 * Turns named matrices into NPY, NPZ or MATLAB files. npyImage builds the bytes for both a lone
 * NPY file and each archive member, while the archive and MATLAB writers take arrays one by one
 * and then commit.
 */
#include "toolbox/arrayfiles.h"

#include <QDir>
#include <QFile>

#include "base/errors.h"
#include "base/fileops.h"
#include "core/matfile.h"
#include "io/npyfile.h"
#include "io/zipfile.h"

namespace tvn::toolbox {

namespace {

QString withSuffix(const QString &path, const char *suffix)
{
    // The match is case-sensitive: "a.NPY" becomes "a.NPY.npy".
    return path.endsWith(QLatin1String(suffix)) ? path : path + QLatin1String(suffix);
}

}  // namespace

QByteArray npyImage(const NamedArray &a)
{
    // A 2 x 3 array flagged one-dimensional gets shape {6}, otherwise {2, 3}.
    const std::vector<std::int64_t> shape =
        a.oneDimensional ? std::vector<std::int64_t>{a.rows * a.cols} : std::vector<std::int64_t>{a.rows, a.cols};
    if (a.isBytes())
        return io::npyImage("|u1", shape, a.bytes.data(), a.bytes.size());
    // An array with both vectors empty also lands here, as doubles of zero bytes.
    return io::npyImage("<f8", shape, a.doubles.data(), a.doubles.size() * sizeof(double));
}

void writeNpyFile(const QString &path, const NamedArray &a)
{
    const QString target = withSuffix(path, ".npy");
    writeWholeFile(target, npyImage(a));
}

QString writeNpzFile(const QString &path, const std::vector<NamedArray> &arrays)
{
    const QString target = withSuffix(path, ".npz");
    io::zipfile::Writer zip(target);
    for (const NamedArray &a : arrays)
        zip.addBytes(a.name + QStringLiteral(".npy"), npyImage(a));
    // An exception while adding a member skips this commit.
    zip.commit();
    return target;
}

void writeMatFile(const QString &path, const std::vector<NamedArray> &arrays, bool compress)
{
    MatFileWriter mat(withSuffix(path, ".mat"));
    for (const NamedArray &a : arrays) {
        // 1-D arrays become 1 x N rows.
        const std::int64_t rows = a.oneDimensional ? 1 : a.rows;
        const std::int64_t cols = a.oneDimensional ? a.rows * a.cols : a.cols;
        // Only a bare pointer is passed, so the vector must hold rows x cols values.
        const MatVarPtr var = a.isBytes() ? matBytes(a.name, rows, cols, a.bytes.data())
                                          : matDoubles(a.name, rows, cols, a.doubles.data());
        mat.write(var.get(), compress, a.name);
    }
    mat.commit();
}

}  // namespace tvn::toolbox
