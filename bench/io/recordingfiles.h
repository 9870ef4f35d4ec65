#pragma once
// The large recordings the reader and load benchmarks time: 10^8 float32 samples (scaled by
// $TVN_BENCH_SCALE) as an .xdat file (96-byte header, code 5) and as a bare .dat file, written
// once per run into a temporary folder.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "peer.h"

namespace tvn::bench::recordings {

// (current, voltage) pairs: an even count
inline const qint64 kSamples = tvn::bench::scaled(100'000'000, 1000) / 2 * 2;

inline QTemporaryDir &dir()
{
    static QTemporaryDir d;
    return d;
}

// `head`, then `floats` float32 values in large blocks.
inline void writeBlocks(const QString &path, const QByteArray &head, qint64 floats)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    f.write(head);
    std::vector<float> block(1 << 20);
    for (qint64 done = 0; done < floats;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), floats - done);
        for (qint64 i = 0; i < n; ++i)
            block[std::size_t(i)] = float((done + i) % 1000) * 0.25f;
        f.write(reinterpret_cast<const char *>(block.data()), n * 4);
        done += n;
    }
}

inline const QString &xdatFile()
{
    static const QString path = [] {
        const QString p = dir().filePath("big.xdat");
        QByteArray h(96, '\0');
        const std::int32_t code = 5;
        std::memcpy(h.data() + 76, &code, 4);
        writeBlocks(p, h, kSamples);
        return p;
    }();
    return path;
}

inline const QString &datFile()
{
    static const QString path = [] {
        const QString p = dir().filePath("big.dat");
        writeBlocks(p, {}, kSamples);
        return p;
    }();
    return path;
}

}  // namespace tvn::bench::recordings
