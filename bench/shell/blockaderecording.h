#pragma once
// The raw float32 recording the session tools write: an open pore at 100 pA with white noise of
// 1.5 pA, a slow sine drift and a blockade to 60 pA of 40 to 400 samples about every 33,000 samples.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include <QFile>
#include <QString>

namespace tvn::benchproject {

inline void writeBlockadeRecording(const QString &path, qint64 samples, std::uint64_t seed, float driftPA)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::abort();
    std::mt19937_64 gen(seed);
    std::normal_distribution<float> noise(0.f, 1.5f);
    std::uniform_int_distribution<qint64> gap(20000, 46000), width(40, 400);
    qint64 nextEvent = gap(gen), eventEnd = -1;
    std::vector<float> block(size_t(1) << 20);
    for (qint64 done = 0; done < samples;) {
        const qint64 n = std::min<qint64>(qint64(block.size()), samples - done);
        for (qint64 i = 0; i < n; ++i) {
            const qint64 k = done + i;
            if (k == nextEvent)
                eventEnd = k + width(gen);
            if (k == eventEnd)
                nextEvent = k + gap(gen);
            const bool blocked = k >= nextEvent && k < eventEnd;
            const float drift = driftPA * float(std::sin(double(k) / double(samples) * 6.283));
            block[size_t(i)] = (blocked ? 60.f : 100.f) + drift + noise(gen);
        }
        f.write(reinterpret_cast<const char *>(block.data()), n * 4);
        done += n;
    }
}

}  // namespace tvn::benchproject
