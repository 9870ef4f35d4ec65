/*
 * Builds a synthetic recording and a matching event sheet in memory, then saves both as one
 * project file. A single event table drives the two builders, so the drops in the trace and the
 * rows of the sheet agree. The writer fills a temporary Projecttree through its ordinary calls:
 * initialise, choose a node, add an item, repeat for the second kind, then save.
 */
#include "project/sampleproject.h"

#include <cmath>
#include <cstdint>

#include <QDir>
#include <QFileInfo>

#include "base/errors.h"
#include "project/projecttree.h"

namespace tvn::project {

namespace {

constexpr double kRate = 10000.0;    // samples per second
constexpr int kSamples = 20000;      // two seconds
constexpr double kOpenPore = 100.0;  // pA
constexpr double kNoise = 2.0;       // pA, standard deviation

struct Event {
    double start, duration, depth;  // s, s, pA
};
// The events are in time order and do not overlap, so no sample is lowered twice; the last ends at
// 1.885 s, inside the two seconds.
constexpr Event kEvents[] = {
    {0.150, 0.004, 35.0}, {0.420, 0.012, 52.0}, {0.610, 0.002, 28.0}, {0.905, 0.020, 60.0},
    {1.130, 0.006, 41.0}, {1.400, 0.009, 47.0}, {1.655, 0.003, 31.0}, {1.870, 0.015, 55.0},
};

// A fixed generator, so every sample project holds the same samples.
class Noise {
public:
    double next()
    {
        // Box-Muller over a 64-bit linear congruential generator.
        const double u1 = (uniform() + 1.0) / 2.0, u2 = uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
    }

private:
    double uniform()
    {
        // Unsigned arithmetic wraps modulo 2^64, which is the generator's modulus, so the overflow
        // is intended and well defined.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Dropping 11 bits leaves 53, as many as a double holds exactly, so the result is at least
        // 0 and always below 1.
        return double(m_state >> 11) / double(1ULL << 53);
    }
    std::uint64_t m_state = 20240601;
};

std::shared_ptr<TvnSamData> sampleRecording()
{
    std::vector<double> current(kSamples);
    Noise noise;
    for (int i = 0; i < kSamples; ++i)
        current[i] = kOpenPore + kNoise * noise.next();
    for (const Event &e : kEvents) {
        // Times become sample indices: the first event starts at 0.150 * 10000 = 1500 and covers
        // about 40 samples, where the level falls from around 100 to 65 pA. The upper bound is
        // capped so that an event running past the end could not write outside the vector.
        const int first = int(e.start * kRate), last = std::min(kSamples, int((e.start + e.duration) * kRate));
        for (int i = first; i < last; ++i)
            current[i] -= e.depth;
    }
    auto rec = std::make_shared<TvnSamData>();
    rec->fileinfo().insert(QStringLiteral("filename"), QStringLiteral("sample.dat"));
    rec->fileinfo().insert(QStringLiteral("fs"), kRate);
    ChannelMap channels;
    const Dict info{{QStringLiteral("channelname"), QStringLiteral("Im")},
                    {QStringLiteral("unit"), QStringLiteral("pA")},
                    {QStringLiteral("fs"), kRate}};
    // The samples are moved into the channel, so current must not be read after this.
    channels.insert(QStringLiteral("Im"),
                    std::make_shared<TvnChannel>(SampleArray(std::move(current), DType::Float32), info));
    rec->insert(QStringLiteral("sweep0"), std::make_shared<TracestoreSweep>(channels, QStringLiteral("sweep0")));
    return rec;
}

std::shared_ptr<TvnTbModel> eventSheet()
{
    std::vector<double> start, end, duration, depth;
    for (const Event &e : kEvents) {
        start.push_back(e.start);
        end.push_back(e.start + e.duration);
        // Durations are listed in milliseconds, as their label says: 0.004 s becomes 4. The other
        // times stay in seconds.
        duration.push_back(e.duration * 1000.0);
        depth.push_back(e.depth);
    }
    // The column order must match the labels below, which are paired with the columns by position.
    std::vector<Column> columns = {Column::fromDoubles(start), Column::fromDoubles(end), Column::fromDoubles(duration),
                                   Column::fromDoubles(depth)};
    const QVariantList labels = {QStringLiteral("start (s)"), QStringLiteral("end (s)"),
                                 QStringLiteral("duration (ms)"), QStringLiteral("depth (pA)")};
    auto workbook = std::make_shared<TvnTbModel>();
    workbook->newsheetwithdata(SheetData(Frame(std::move(columns), labels)), {}, QStringLiteral("Events"));
    return workbook;
}

}  // namespace

void writeSampleProject(const QString &path, const QString &version)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    Projecttree model(version);
    model.projectInit();
    // The add calls name no folder or kind, so the current node is set before each of them.
    model.updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Data"));
    model.addDataItem(sampleRecording(), QStringLiteral("sample"));
    model.updateviewfolder(QStringLiteral("Folder1"), QStringLiteral("Table"));
    model.addTableItem(eventSheet(), QStringLiteral("Events"));
    // saveproject reports failure through its result; it is turned into an exception here so that
    // callers cannot overlook it.
    const auto [ok, message] = model.saveproject(path);
    if (!ok)
        throw IOError(QStringLiteral("cannot write the sample project %1: %2").arg(path, message));
}

}  // namespace tvn::project
