// Each clustering method of the engine on three groups in 2 and in 10 columns, beside
// scikit-learn's estimator with the same parameters on the same scaled data, at 10^4 and 10^5
// rows. Spectral clustering (dense affinity, cubic eigen decomposition) runs at 2000 rows.
// HDBSCAN has no peer on the system.
//
// scikit-learn's OPTICS and mean shift take hours at 10^5 rows (a radius query over every row for
// each row): those peers run one round each, every one in a process of its own with its own time
// limit ($TVN_BENCH_SLOW_PEER_S seconds, default six hours; one hour, the limit of every other
// peer, when $CI is set), and a peer that runs out of time is shown as "-".
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cluster/groupingengine.h"
#include "oracle.h"
#include "peer.h"

using namespace tvn::cluster;

namespace {

const std::int64_t kSmall = tvn::bench::scaled(10'000, 500), kLarge = tvn::bench::scaled(100'000, 1000),
                   kSpectral = tvn::bench::scaled(2000, 200);
const std::vector<std::int64_t> kDims = {2, 10};

// DBSCAN's radius grows with the dimension, so a point keeps about as many neighbours.
double dbscanEps(std::int64_t d)
{
    return 0.1 * std::sqrt(double(d) / 2.0);
}

struct Method {
    const char *key;
    const char *peer;  // Python expression building the estimator ("%E": DBSCAN's eps); nullptr: no peer
    tvn::Dict fitparm;
    std::vector<std::int64_t> sizes;
    bool slowAtLarge = false;  // the peer at kLarge runs on its own (see above)
};

const std::vector<Method> &methods()
{
    static const std::vector<Method> table = {
        {"kmeans",
         "KMeans(n_clusters=3, n_init=10, random_state=0)",
         tvn::Dict{{"n_clusters", 3LL}, {"n_init", 10LL}},
         {kSmall, kLarge}},
        {"MiniBatchKMeans",
         "MiniBatchKMeans(n_clusters=3, n_init=3, random_state=0)",
         tvn::Dict{{"n_clusters", 3LL}},
         {kSmall, kLarge}},
        {"DBSCAN", "DBSCAN(eps=%E)", tvn::Dict{}, {kSmall, kLarge}},
        {"GaussianMixture",
         "GaussianMixture(n_components=3, random_state=0)",
         tvn::Dict{{"n_components", 3LL}},
         {kSmall, kLarge}},
        {"BayesianGaussianMixture",
         "BayesianGaussianMixture(n_components=3, random_state=0)",
         tvn::Dict{{"n_components", 3LL}},
         {kSmall, kLarge}},
        {"OPTICS", "OPTICS(min_samples=5)", tvn::Dict{{"min_samples", 5LL}, {"eps", 0.5}}, {kSmall, kLarge}, true},
        {"MeanShift", "MeanShift()", tvn::Dict{}, {kSmall, kLarge}, true},
        {"HDBSCAN", nullptr, tvn::Dict{{"min_cluster_size", 5LL}}, {kSmall, kLarge}},
        {"SpectralClustering",
         "SpectralClustering(n_clusters=3, random_state=0)",
         tvn::Dict{{"n_clusters", 3LL}},
         {kSpectral}},
    };
    return table;
}

// The same rows as the peer's: three centres, a deterministic ripple around each, row-major.
std::vector<double> blobs(std::int64_t n, std::int64_t d)
{
    const double cx[3] = {0, 4, 1}, cy[3] = {0, 1, 5};
    std::vector<double> out(std::size_t(d * n));
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < d; ++j)
            out[std::size_t(i * d + j)] = j % 2 == 0 ? cx[i % 3] + std::sin(double(i) * 12.9898 + double(j))
                                                     : cy[i % 3] + std::cos(double(i) * 78.233 + double(j));
    return out;
}

QString keyOf(const char *method, std::int64_t n, std::int64_t d)
{
    return QStringLiteral("%1/%2/%3").arg(QLatin1String(method)).arg(n).arg(d);
}

QString fitStatement(const Method &m, std::int64_t n, std::int64_t d)
{
    QString estimator = QLatin1String(m.peer);
    estimator.replace(QStringLiteral("%E"), QString::number(dbscanEps(d), 'g', 17));
    return QStringLiteral("fit(%1, %2, %3)").arg(estimator).arg(n).arg(d);
}

bool runsAlone(const Method &m, std::int64_t n)
{
    return m.slowAtLarge && n == kLarge;
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements out;
    for (const Method &m : methods())
        if (m.peer)
            for (std::int64_t n : m.sizes)
                for (std::int64_t d : kDims)
                    if (!runsAlone(m, n))
                        out.emplace_back(keyOf(m.key, n, d), fitStatement(m, n, d));
    return out;
}

// The peer's data: the same rows as ours for every size in args.
const char *const kPeerSetup = R"PY(
import numpy as np
from sklearn.cluster import KMeans, MiniBatchKMeans, DBSCAN, OPTICS, MeanShift, SpectralClustering
from sklearn.mixture import GaussianMixture, BayesianGaussianMixture
from sklearn.preprocessing import StandardScaler
data = {}
for n in map(int, args):
    i = np.arange(n)
    for d in (2, 10):
        cols = [(np.array([0, 4, 1])[i % 3] + np.sin(i * 12.9898 + j)) if j % 2 == 0
                else (np.array([0, 1, 5])[i % 3] + np.cos(i * 78.233 + j)) for j in range(d)]
        data[n, d] = np.column_stack(cols)
def fit(estimator, n, d):
    return estimator.fit(StandardScaler().fit_transform(data[n, d]))
)PY";

const tvn::bench::Peer kPeer({"numpy", "sklearn"}, QString::fromLatin1(kPeerSetup), peerStatements(), [] {
    QStringList args;
    for (std::int64_t n : {kSmall, kLarge, kSpectral})
        args << QString::number(n);
    return args;
});

int slowPeerSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("TVN_BENCH_SLOW_PEER_S", &ok);
    if (ok && s > 0)
        return s;
    return qEnvironmentVariableIsSet("CI") ? 3600 : 6 * 3600;
}

// One slow peer fit, one round, in a process of its own; negative when it could not finish.
double slowPeerMs(const Method &m, std::int64_t n, std::int64_t d)
{
    static std::map<QString, double> done;
    const QString key = keyOf(m.key, n, d);
    if (const auto it = done.find(key); it != done.end())
        return it->second;
    double ms = -1;
    if (qEnvironmentVariable("TVN_BENCH_PEERS") != QLatin1String("0") &&
        tvn::testing::hasPythonModules({"numpy", "sklearn"})) {
        const QString code = QStringLiteral("import sys, time\nargs = sys.argv[1:]\n") +
                             QString::fromLatin1(kPeerSetup) +
                             QStringLiteral("\nstart = time.perf_counter()\n%1\n"
                                            "print('peer-ms %r' % ((time.perf_counter() - start) * 1000))\n")
                                 .arg(fitStatement(m, n, d));
        std::printf("peer %s: one round, at most %d s ...\n", qPrintable(key), slowPeerSeconds());
        std::fflush(stdout);
        const auto r = tvn::testing::runPython(code, {QString::number(n)}, {}, slowPeerSeconds() * 1000);
        const qsizetype at = r.out.lastIndexOf(QStringLiteral("peer-ms "));
        if (r.ok() && at >= 0)
            ms = r.out.mid(at + 8).trimmed().toDouble();
        else
            std::printf("peer %s did not finish: %s\n", qPrintable(key), qPrintable(r.err.right(300)));
    }
    done[key] = ms;
    return ms;
}

void BM_method(benchmark::State &state)
{
    const Method &m = methods()[std::size_t(state.range(0))];
    const std::int64_t n = state.range(1), d = state.range(2);
    const std::vector<double> x = blobs(n, d);
    tvn::Dict fitparm = m.fitparm;
    if (QLatin1String(m.key) == QLatin1String("DBSCAN"))
        fitparm.insert("eps", dbscanEps(d));
    state.SetLabel(m.key);
    // a peer of its own runs first, so the two never share the machine
    const double alonePeer = m.peer && runsAlone(m, n) ? slowPeerMs(m, n, d) : 0;
    for (auto _ : state) {
        Groupingengine engine({x, std::size_t(n), std::size_t(d)},
                              tvn::Dict{{"methods", QString::fromLatin1(m.key)}, {"fitparm", fitparm.toVariant()}});
        benchmark::DoNotOptimize(engine.run_fit().data());
    }
    if (m.peer && runsAlone(m, n))
        state.counters["peer_ms"] = alonePeer;
    else if (m.peer)
        kPeer.report(state, keyOf(m.key, n, d));
}

// One registration per method, size and dimension; the macro's static would register only the first.
void registerAll()
{
    for (std::size_t i = 0; i < methods().size(); ++i)
        for (std::int64_t n : methods()[i].sizes)
            for (std::int64_t d : kDims)
                benchmark::RegisterBenchmark((std::string("BM_") + methods()[i].key).c_str(), BM_method)
                    ->Args({std::int64_t(i), n, d})
                    ->Iterations(tvn::bench::rounds())
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MeasureProcessCPUTime();
}

const int kRegistered = (registerAll(), 0);

}  // namespace

TVN_BENCH_MAIN()
