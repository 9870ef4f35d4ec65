// Each clustering method of the engine on three blobs in two columns, beside scikit-learn's
// estimator with the same parameters on the same scaled data. The quadratic methods run at 10^4
// rows, spectral clustering (dense affinity, cubic eigen decomposition) at 2000, the others also
// at 10^5. HDBSCAN has no peer on the system.
#include <cmath>
#include <string>
#include <vector>

#include "cluster/groupingengine.h"
#include "peer.h"

using namespace tvn::cluster;

namespace {

const std::int64_t kSmall = tvn::bench::scaled(10'000, 500), kLarge = tvn::bench::scaled(100'000, 1000),
                   kSpectral = tvn::bench::scaled(2000, 200);

struct Method {
    const char *key;
    const char *peer;  // Python expression building the estimator; nullptr: no peer
    tvn::Dict fitparm;
    std::vector<std::int64_t> sizes;
};

const std::vector<Method> &methods()
{
    static const std::vector<Method> table = {
        {"kmeans", "KMeans(n_clusters=3, n_init=10, random_state=0)", tvn::Dict{{"n_clusters", 3LL}}, {kSmall, kLarge}},
        {"MiniBatchKMeans",
         "MiniBatchKMeans(n_clusters=3, n_init=3, random_state=0)",
         tvn::Dict{{"n_clusters", 3LL}},
         {kSmall, kLarge}},
        {"DBSCAN", "DBSCAN(eps=0.1)", tvn::Dict{{"eps", 0.1}}, {kSmall, kLarge}},
        {"GaussianMixture",
         "GaussianMixture(n_components=3, random_state=0)",
         tvn::Dict{{"n_components", 3LL}},
         {kSmall, kLarge}},
        {"BayesianGaussianMixture",
         "BayesianGaussianMixture(n_components=3, random_state=0)",
         tvn::Dict{{"n_components", 3LL}},
         {kSmall, kLarge}},
        {"OPTICS", "OPTICS(min_samples=5)", tvn::Dict{{"min_samples", 5LL}, {"eps", 0.5}}, {kSmall}},
        {"MeanShift", "MeanShift()", tvn::Dict{}, {kSmall}},
        {"HDBSCAN", nullptr, tvn::Dict{{"min_cluster_size", 5LL}}, {kSmall}},
        {"SpectralClustering",
         "SpectralClustering(n_clusters=3, random_state=0)",
         tvn::Dict{{"n_clusters", 3LL}},
         {kSpectral}},
    };
    return table;
}

// The same rows as the peer's: three centres, a deterministic ripple around each.
std::vector<double> blobs(std::int64_t n)
{
    const double cx[3] = {0, 4, 1}, cy[3] = {0, 1, 5};
    std::vector<double> out(std::size_t(2 * n));
    for (std::int64_t i = 0; i < n; ++i) {
        out[std::size_t(2 * i)] = cx[i % 3] + std::sin(double(i) * 12.9898);
        out[std::size_t(2 * i + 1)] = cy[i % 3] + std::cos(double(i) * 78.233);
    }
    return out;
}

QString keyOf(const char *method, std::int64_t n)
{
    return QStringLiteral("%1/%2").arg(QLatin1String(method)).arg(n);
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements out;
    for (const Method &m : methods())
        if (m.peer)
            for (std::int64_t n : m.sizes)
                out.emplace_back(keyOf(m.key, n), QStringLiteral("fit(%1, %2)").arg(QLatin1String(m.peer)).arg(n));
    return out;
}

const tvn::bench::Peer kPeer({"numpy", "sklearn"}, QStringLiteral(R"PY(
import numpy as np
from sklearn.cluster import KMeans, MiniBatchKMeans, DBSCAN, OPTICS, MeanShift, SpectralClustering
from sklearn.mixture import GaussianMixture, BayesianGaussianMixture
from sklearn.preprocessing import StandardScaler
data = {}
for n in map(int, args):
    i = np.arange(n)
    X = np.column_stack([np.array([0, 4, 1])[i % 3] + np.sin(i * 12.9898), np.array([0, 1, 5])[i % 3] + np.cos(i * 78.233)])
    data[n] = X
def fit(estimator, n):
    return estimator.fit(StandardScaler().fit_transform(data[n]))
)PY"),
                             peerStatements(), [] {
                                 QStringList args;
                                 for (std::int64_t n : {kSmall, kLarge, kSpectral})
                                     args << QString::number(n);
                                 return args;
                             });

void BM_method(benchmark::State &state)
{
    const Method &m = methods()[std::size_t(state.range(0))];
    const std::int64_t n = state.range(1);
    const std::vector<double> x = blobs(n);
    state.SetLabel(m.key);
    for (auto _ : state) {
        Groupingengine engine({x, std::size_t(n), 2},
                              tvn::Dict{{"methods", QString::fromLatin1(m.key)}, {"fitparm", m.fitparm.toVariant()}});
        benchmark::DoNotOptimize(engine.run_fit().data());
    }
    if (m.peer)
        kPeer.report(state, keyOf(m.key, n));
}

// One registration per method and size; the macro's static would register only the first.
void registerAll()
{
    for (std::size_t i = 0; i < methods().size(); ++i)
        for (std::int64_t n : methods()[i].sizes)
            benchmark::RegisterBenchmark((std::string("BM_") + methods()[i].key).c_str(), BM_method)
                ->Args({std::int64_t(i), n})
                ->Iterations(tvn::bench::rounds())
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
}

const int kRegistered = (registerAll(), 0);

}  // namespace

TVN_BENCH_MAIN()
