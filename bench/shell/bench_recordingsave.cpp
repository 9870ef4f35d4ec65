// Writing and reading a project's recording part of 10^8 float32 samples (400 MB), as the save and
// the open do: in one library call when nobody listens (/0) and in batches that report their bytes
// when a progress dialog listens (/1), so the batches' cost shows beside the one call. Beside it,
// h5py writing and reading the same array as a contiguous dataset. $TVN_BENCH_SCALE scales the
// samples.
#include <optional>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "peer.h"
#include "project/fileprogress.h"
#include "project/projecttree.h"

using namespace tvn;
using namespace tvn::project;

namespace {

const std::int64_t kSamples = tvn::bench::scaled(100'000'000, 100'000);

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

std::vector<float> &samples()
{
    static std::vector<float> s = [] {
        std::vector<float> v(static_cast<std::size_t>(kSamples));
        std::uint32_t x = 116;
        for (float &f : v) {
            x = x * 1664525u + 1013904223u;  // a cheap noise: the samples' values do not matter here
            f = float(x >> 8) * 1e-5f - 80.0f;
        }
        return v;
    }();
    return s;
}

Projecttree &model()
{
    static Projecttree p(QStringLiteral("3.1.0"));
    static const bool built = [] {
        p.projectInit();
        p.initviewfolder();
        auto rec = std::make_shared<TvnSamData>();
        rec->fileinfo().insert(QStringLiteral("fs"), 100000.0);
        ChannelMap channels;
        channels.insert(QStringLiteral("Im"), std::make_shared<TvnChannel>(SampleArray::fromFloat32(samples()),
                                                                           Dict{{QStringLiteral("unit"), "pA"}}));
        rec->insert(QStringLiteral("sweep0"), std::make_shared<TracestoreSweep>(channels, QStringLiteral("sweep0")));
        p.addDataItem(rec, QStringLiteral("trace"));
        return true;
    }();
    (void)built;
    return p;
}

QString dataFile()
{
    return folder().filePath(QStringLiteral("Data.tvndat"));
}

// What a progress dialog does with each report, bar the painting: it looks at the numbers.
struct Listening {
    qint64 reports = 0, last = 0;
    std::optional<ScopedFileProgress> files;
    std::optional<PartProgress> part;
    explicit Listening(bool on)
    {
        if (!on)
            return;
        files.emplace([this](const QString &, qint64 bytes) {
            ++reports;
            last = bytes;
        });
        part.emplace(QStringLiteral("Folder1: Data"), 0);
    }
};

const tvn::bench::Peer kH5py({"numpy", "h5py"}, QStringLiteral(R"PY(
import numpy as np, h5py
d, n = args[0], int(args[1])
x = np.arange(n, dtype=np.uint32) * np.uint32(1664525) + np.uint32(1013904223)
a = (x >> 8).astype(np.float32) * np.float32(1e-5) - np.float32(80)
def write():
    with h5py.File(d + '/peer.h5', 'w') as f:
        f.create_dataset('Im', data=a)
def read():
    with h5py.File(d + '/peer.h5', 'r') as f:
        return f['Im'][...]
write()
)PY"),
                             {{"Write", "write()"}, {"Read", "read()"}}, [] {
                                 return QStringList{folder().path(), QString::number(kSamples)};
                             });

void BM_WriteRecording(benchmark::State &state)
{
    Projecttree &m = model();
    qint64 reports = 0;
    for (auto _ : state) {
        Listening listening(state.range(0) == 1);
        m.savedatafolder(dataFile(), QStringLiteral("Folder1"));
        reports = listening.reports;
    }
    state.counters["reports"] = double(reports);
    state.counters["MB"] = double(kSamples) * 4 / 1e6;
    kH5py.report(state, QStringLiteral("Write"));
}
TVN_PEER_BENCHMARK(BM_WriteRecording)->Arg(0)->Arg(1);

void BM_ReadRecording(benchmark::State &state)
{
    model().savedatafolder(dataFile(), QStringLiteral("Folder1"));
    qint64 reports = 0;
    for (auto _ : state) {
        Projecttree back(QStringLiteral("3.1.0"));
        back.projectInit();
        back.initviewfolder();
        Listening listening(state.range(0) == 1);
        if (!back.loaddatafolder(dataFile()).isEmpty())
            state.SkipWithError("the recording was not read");
        reports = listening.reports;
        const auto rec =
            back.getitem({QStringLiteral("Folder1"), QStringLiteral("Data"), QStringLiteral("trace")}).recording();
        if (!rec || rec->sweep(QStringLiteral("sweep0")).channelMap().at(QStringLiteral("Im"))->data().size() !=
                        std::size_t(kSamples))
            state.SkipWithError("the recording came back short");
    }
    state.counters["reports"] = double(reports);
    kH5py.report(state, QStringLiteral("Read"));
}
TVN_PEER_BENCHMARK(BM_ReadRecording)->Arg(0)->Arg(1);

}  // namespace

TVN_BENCH_MAIN()
