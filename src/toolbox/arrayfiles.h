#pragma once
// The array files the toolbox writes: NPY images, NPZ archives of them (numpy's savez: stored
// members "<name>.npy" in argument order) and compressed MATLAB 5 files. Every file is written
// to a temporary file beside the target and renamed into place.
#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

namespace tvn::toolbox {

// One named matrix: rows x cols, row-major, doubles or bytes (uint8).
struct NamedArray {
    QString name;
    std::int64_t rows = 0, cols = 0;
    bool oneDimensional = false;  // a 1-D array (MAT: a 1 x N row)
    std::vector<double> doubles;
    std::vector<std::uint8_t> bytes;  // used when doubles is empty and bytes is not
    bool isBytes() const { return doubles.empty() && !bytes.empty(); }
};

QByteArray npyImage(const NamedArray &a);
// np.save: appends ".npy" unless the path ends with it.
void writeNpyFile(const QString &path, const NamedArray &a);
// np.savez: appends ".npz" unless the path ends with it; returns the path written.
QString writeNpzFile(const QString &path, const std::vector<NamedArray> &arrays);
// savemat(do_compression=True): appends ".mat" unless the path ends with it.
void writeMatFile(const QString &path, const std::vector<NamedArray> &arrays, bool compress = true);

}  // namespace tvn::toolbox
