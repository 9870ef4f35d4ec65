// Each clustering method of the engine on three groups in 2 and in 10 columns, beside
// scikit-learn's estimator with the same parameters on the same scaled data, at 10^4 and 10^5
// rows. Spectral clustering (dense affinity, cubic eigen decomposition) runs at 2000 rows.
// HDBSCAN has no peer on the system.
#include <cmath>
#include <string>
#include <vector>

#include "cluster/groupingengine.h"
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
        {"OPTICS", "OPTICS(min_samples=5)", tvn::Dict{{"min_samples", 5LL}, {"eps", 0.5}}, {kSmall, kLarge}},
        {"MeanShift", "MeanShift()", tvn::Dict{}, {kSmall, kLarge}},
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

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements out;
    for (const Method &m : methods())
        if (m.peer)
            for (std::int64_t n : m.sizes)
                for (std::int64_t d : kDims) {
                    QString estimator = QLatin1String(m.peer);
                    estimator.replace(QStringLiteral("%E"), QString::number(dbscanEps(d), 'g', 17));
                    out.emplace_back(keyOf(m.key, n, d),
                                     QStringLiteral("fit(%1, %2, %3)").arg(estimator).arg(n).arg(d));
                }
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
    for d in (2, 10):
        cols = [(np.array([0, 4, 1])[i % 3] + np.sin(i * 12.9898 + j)) if j % 2 == 0
                else (np.array([0, 1, 5])[i % 3] + np.cos(i * 78.233 + j)) for j in range(d)]
        data[n, d] = np.column_stack(cols)
def fit(estimator, n, d):
    return estimator.fit(StandardScaler().fit_transform(data[n, d]))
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
    const std::int64_t n = state.range(1), d = state.range(2);
    const std::vector<double> x = blobs(n, d);
    tvn::Dict fitparm = m.fitparm;
    if (QLatin1String(m.key) == QLatin1String("DBSCAN"))
        fitparm.insert("eps", dbscanEps(d));
    state.SetLabel(m.key);
    for (auto _ : state) {
        Groupingengine engine({x, std::size_t(n), std::size_t(d)},
                              tvn::Dict{{"methods", QString::fromLatin1(m.key)}, {"fitparm", fitparm.toVariant()}});
        benchmark::DoNotOptimize(engine.run_fit().data());
    }
    if (m.peer)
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
                    ->UseRealTime();
}

const int kRegistered = (registerAll(), 0);

}  // namespace

TVN_BENCH_MAIN()
