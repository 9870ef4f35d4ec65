#include "toolbox/arrayfiles.h"

#include <cstdio>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <matio.h>

#include "base/errors.h"
#include "base/fileops.h"
#include "io/zipfile.h"

namespace tvn::toolbox {

namespace {

QString withSuffix(const QString &path, const char *suffix)
{
    return path.endsWith(QLatin1String(suffix)) ? path : path + QLatin1String(suffix);
}

}  // namespace

QByteArray npyImage(const NamedArray &a)
{
    const QString shape = a.oneDimensional ? QStringLiteral("(%1,)").arg(a.rows * a.cols)
                                           : QStringLiteral("(%1, %2)").arg(a.rows).arg(a.cols);
    QByteArray header = QStringLiteral("{'descr': '%1', 'fortran_order': False, 'shape': %2, }")
                            .arg(a.isBytes() ? QStringLiteral("|u1") : QStringLiteral("<f8"), shape)
                            .toLatin1();
    const int total = 10 + int(header.size()) + 1;
    header.append(QByteArray((64 - total % 64) % 64, ' '));
    header.append('\n');
    QByteArray out("\x93NUMPY\x01\x00", 8);
    const auto hl = std::uint16_t(header.size());
    out.append(char(hl & 0xff)).append(char(hl >> 8));
    out.append(header);
    if (a.isBytes())
        out.append(reinterpret_cast<const char *>(a.bytes.data()), qsizetype(a.bytes.size()));
    else
        out.append(reinterpret_cast<const char *>(a.doubles.data()), qsizetype(a.doubles.size() * sizeof(double)));
    return out;
}

void writeNpyFile(const QString &path, const NamedArray &a)
{
    const QString target = withSuffix(path, ".npy");
    QSaveFile f(target);
    if (!f.open(QIODevice::WriteOnly))
        throw IOError(QStringLiteral("Cannot write '%1': %2").arg(target, f.errorString()));
    f.write(npyImage(a));
    if (!f.commit())
        throw IOError(QStringLiteral("Cannot write '%1': %2").arg(target, f.errorString()));
}

QString writeNpzFile(const QString &path, const std::vector<NamedArray> &arrays)
{
    const QString target = withSuffix(path, ".npz");
    zipfile::Writer zip(target);
    for (const NamedArray &a : arrays)
        zip.addBytes(a.name + QStringLiteral(".npy"), npyImage(a));
    zip.commit();
    return target;
}

void writeMatFile(const QString &path, const std::vector<NamedArray> &arrays, bool compress)
{
    const QString target = withSuffix(path, ".mat");
    const QString temp = createTempBeside(target);
    const QByteArray tempName = QFile::encodeName(temp);
    mat_t *mat = Mat_CreateVer(tempName.constData(), nullptr, MAT_FT_MAT5);
    if (!mat) {
        QFile::remove(temp);
        throw IOError(QStringLiteral("Cannot write '%1'").arg(target));
    }
    bool ok = true;
    for (const NamedArray &a : arrays) {
        // MATLAB keeps matrices column by column; 1-D arrays become 1 x N rows.
        const std::int64_t rows = a.oneDimensional ? 1 : a.rows;
        const std::int64_t cols = a.oneDimensional ? a.rows * a.cols : a.cols;
        size_t dims[2] = {size_t(rows), size_t(cols)};
        const QByteArray name = a.name.toLatin1();
        matvar_t *var = nullptr;
        std::vector<double> d;
        std::vector<std::uint8_t> b;
        if (a.isBytes()) {
            b.resize(size_t(rows * cols));
            for (std::int64_t r = 0; r < rows; ++r)
                for (std::int64_t c = 0; c < cols; ++c)
                    b[size_t(c * rows + r)] = a.bytes[size_t(r * cols + c)];
            var = Mat_VarCreate(name.constData(), MAT_C_UINT8, MAT_T_UINT8, 2, dims, b.data(), 0);
        } else {
            d.resize(size_t(rows * cols));
            for (std::int64_t r = 0; r < rows; ++r)
                for (std::int64_t c = 0; c < cols; ++c)
                    d[size_t(c * rows + r)] = a.doubles[size_t(r * cols + c)];
            var = Mat_VarCreate(name.constData(), MAT_C_DOUBLE, MAT_T_DOUBLE, 2, dims, d.data(), 0);
        }
        ok = var && Mat_VarWrite(mat, var, compress ? MAT_COMPRESSION_ZLIB : MAT_COMPRESSION_NONE) == 0;
        if (var)
            Mat_VarFree(var);
        if (!ok)
            break;
    }
    Mat_Close(mat);
    if (!ok || std::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(temp);
        throw IOError(QStringLiteral("Cannot write '%1'").arg(target));
    }
}

}  // namespace tvn::toolbox
