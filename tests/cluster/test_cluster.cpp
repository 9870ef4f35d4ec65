// k-means, DBSCAN and standard scaling: against scikit-learn on separated blobs (inertia,
// partitions, labels, scaled values) and the invariants every k-means result must keep.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>

#include <QJsonArray>
#include <QJsonObject>

#include "base/errors.h"
#include "cluster/dbscan.h"
#include "cluster/kmeans.h"
#include "cluster/rowscan.h"
#include "cluster/scaling.h"
#include "dsp_oracle.h"

using namespace tvn::cluster;
using tvn::testing::fromJson;
using tvn::testing::toJson;

namespace {

// Row-major 2-D blobs around the given centres, Gaussian-like noise from a fixed LCG.
std::vector<double> blobs(const std::vector<std::pair<double, double>> &centres, std::size_t perBlob, double spread,
                          std::uint64_t seed)
{
    // Rows interleave the centres: with three of them, row i belongs to blob i % 3. Calls with the
    // same centres and perBlob therefore agree row by row on the blob, whatever the seed.
    std::vector<double> out;
    std::uint64_t s = seed;
    auto unit = [&s] {
        // Unsigned overflow wraps modulo 2^64, which is the modulus of this generator, so the
        // sequence is the same on every platform.
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves the top 53 bits, which a double holds exactly; dividing by 2^53 gives a
        // value in [0, 1).
        return double(s >> 11) / double(1ULL << 53);
    };
    for (std::size_t i = 0; i < perBlob; ++i)
        for (const auto &[cx, cy] : centres) {
            // sum of three uniforms: bell-shaped, bounded
            const double dx = unit() + unit() + unit() - 1.5, dy = unit() + unit() + unit() - 1.5;
            // dx lies in [-1.5, 1.5), so a spread of 1.5 moves a row at most 2.25 from its centre
            // along each axis.
            out.push_back(cx + spread * dx);
            out.push_back(cy + spread * dy);
        }
    return out;
}

Samples view(const std::vector<double> &v, std::size_t cols = 2)
{
    // v.size() must be a multiple of cols, because the division drops an incomplete last row.
    return {v, v.size() / cols, cols};
}

// Two labellings name the same partition.
bool samePartition(const std::vector<int> &a, const std::vector<int> &b)
{
    if (a.size() != b.size())
        return false;
    // One map per direction is needed. For a = {0, 0, 1} and b = {0, 0, 0}, ab accepts every row,
    // but ba already holds 0 -> 0 and rejects the last one.
    std::map<int, int> ab, ba;
    // emplace leaves an existing entry alone and returns it, so the first pairing of a label is
    // the one all later rows must repeat.
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ab.emplace(a[i], b[i]).first->second != b[i])
            return false;
        if (ba.emplace(b[i], a[i]).first->second != a[i])
            return false;
    }
    return true;
}

std::vector<int> intsOf(const QJsonValue &v)
{
    std::vector<int> out;
    // A value that is not an array, such as a missing key, gives an empty vector, so the
    // comparisons with real labels fail.
    for (const QJsonValue &e : v.toArray())
        out.push_back(e.toInt());
    return out;
}

}  // namespace

// All data sets go to one Python run as JSON; its answers are then compared by inertia and
// partition for k-means, by value for the scaler and by exact label for DBSCAN.
TEST(ClusterOracle, MatchesScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<double> three = blobs({{0, 0}, {6, 1}, {2, 7}}, 100, 1.5, 1);
    const std::vector<double> five = blobs({{0, 0}, {10, 0}, {0, 10}, {10, 10}, {5, 5}}, 60, 1.0, 2);
    // columns of very different scales and a constant one, for the scaler
    std::vector<double> mixed;
    // The first column varies by 18 on top of 1e6, the second only from 0 to 0.049. The third has
    // zero deviation, where a plain division would be 0 / 0.
    for (std::size_t i = 0; i < 50; ++i)
        mixed.insert(mixed.end(), {1e6 + 3.0 * double(i % 7), 1e-3 * double(i), 42.0});
    // a dense blob, a loose one and scattered rows for DBSCAN after scaling
    std::vector<double> noisy = blobs({{0, 0}, {5, 5}}, 80, 1.0, 3);
    for (std::size_t i = 0; i < 12; ++i)
        noisy.insert(noisy.end(), {-6.0 + 1.3 * double(i), 9.0 - 1.7 * double(i % 5)});
    // six columns (more than the grid spans), groups close enough to share border rows
    std::vector<double> wide;
    {
        const std::vector<std::pair<double, double>> centres{{0, 0}, {2.2, 0.4}, {1, 2.5}};
        // Three seeds give independent noise, while the shared centres put row j of a, b and c in
        // the same group. Joined, they make 600 rows of six columns.
        const std::vector<double> a = blobs(centres, 200, 1.2, 5), b = blobs(centres, 200, 1.2, 6),
                                  c = blobs(centres, 200, 1.2, 7);
        // Values come in x, y pairs, hence the step of 2.
        for (std::size_t i = 0; i < a.size(); i += 2)
            wide.insert(wide.end(), {a[i], a[i + 1], b[i], b[i + 1], c[i], c[i + 1]});
        for (std::size_t i = 0; i < 20; ++i)  // scattered rows, mostly noise
            wide.insert(wide.end(), {-4.0 + 0.7 * double(i), 5.0 - 0.5 * double(i % 7), 3.0 * std::sin(double(i)),
                                     2.0 * std::cos(double(i)), double(i % 4), -double(i % 3)});
    }
    // These pairs must stay equal to the list in the script's 'wide' line, in the same order:
    // results are matched by index, and only their number is checked.
    const std::vector<std::pair<double, int>> wideRuns{{0.6, 5}, {0.8, 10}, {0.5, 3}, {1.0, 30}};
    const char *script = R"(
import json, sys
import numpy as np
from sklearn.cluster import KMeans, DBSCAN
from sklearn.preprocessing import StandardScaler
d = json.load(sys.stdin)
out = {}
for name, k in [('three', 3), ('five', 5)]:
    X = np.array(d[name]).reshape(-1, 2)
    km = KMeans(n_clusters=k, n_init=10, random_state=0).fit(X)
    out[name] = {'inertia': float(km.inertia_), 'labels': km.labels_.tolist()}
out['scaled'] = StandardScaler().fit_transform(np.array(d['mixed']).reshape(-1, 3)).ravel().tolist()
Xn = StandardScaler().fit_transform(np.array(d['noisy']).reshape(-1, 2))
out['dbscan'] = DBSCAN(eps=0.2, min_samples=10).fit(Xn).labels_.tolist()
W = StandardScaler().fit_transform(np.array(d['wide']).reshape(-1, 6))
out['wide'] = [DBSCAN(eps=e, min_samples=m).fit(W).labels_.tolist() for e, m in [(0.6, 5), (0.8, 10), (0.5, 3), (1.0, 30)]]
print(json.dumps(out))
)";
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(script,
                                                        {{"three", toJson(three)},
                                                         {"five", toJson(five)},
                                                         {"mixed", toJson(mixed)},
                                                         {"noisy", toJson(noisy)},
                                                         {"wide", toJson(wide)}},
                                                        &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();

    // The tuples hold pointers, so the sample vectors are not copied into the list.
    for (const auto &[name, data, k] : {std::tuple{"three", &three, 3}, std::tuple{"five", &five, 5}}) {
        SCOPED_TRACE(name);
        KMeansOptions options;
        options.nClusters = std::size_t(k);
        options.seed = 0;
        const KMeansResult r = kmeans(view(*data), options);
        const QJsonObject want = ref.value(name).toObject();
        // The tolerance is relative: an inertia of 200 may differ by 2e-7.
        EXPECT_NEAR(r.inertia, want.value("inertia").toDouble(), 1e-9 * want.value("inertia").toDouble());
        // Cluster numbers depend on the random starts, so only the grouping is compared.
        EXPECT_TRUE(samePartition(r.labels, intsOf(want.value("labels"))));
    }

    const std::vector<double> scaled = standardScale(view(mixed, 3)), wantScaled = fromJson(ref.value("scaled"));
    // A fatal check, since the loop below indexes both vectors by the same i.
    ASSERT_EQ(scaled.size(), wantScaled.size());
    for (std::size_t i = 0; i < scaled.size(); ++i)
        EXPECT_NEAR(scaled[i], wantScaled[i], 1e-9) << i;

    const std::vector<double> unit = standardScale(view(noisy));
    DbscanOptions db;
    db.eps = 0.2;
    db.minSamples = 10;
    // Unlike k-means, DBSCAN draws no random numbers, so the numbering itself must agree,
    // including -1 for noise.
    EXPECT_EQ(dbscan(view(unit), db), intsOf(ref.value("dbscan")));

    // the very labels in more columns, border rows and noise included
    const std::vector<double> wideUnit = standardScale(view(wide, 6));
    const QJsonArray wideWant = ref.value("wide").toArray();
    ASSERT_EQ(wideWant.size(), qsizetype(wideRuns.size()));
    for (std::size_t r = 0; r < wideRuns.size(); ++r) {
        const std::vector<int> want = intsOf(wideWant[qsizetype(r)]);
        const std::vector<int> got =
            dbscan(view(wideUnit, 6), DbscanOptions{wideRuns[r].first, std::size_t(wideRuns[r].second)});
        EXPECT_EQ(got, want) << "eps " << wideRuns[r].first;
        // This looks at the reference, not at our result: it keeps the data and parameters
        // meaningful, as a run with one group or no noise would prove little.
        const auto [lo, hi] = std::minmax_element(want.begin(), want.end());
        EXPECT_TRUE(*lo == -1 && *hi >= 1) << "eps " << wideRuns[r].first;  // noise and several groups
    }
}

// The checks need no reference: distances, inertia and means are recomputed from the returned
// labels and centres alone.
TEST(KMeans, KeepsItsInvariants)
{
    const std::vector<double> data = blobs({{0, 0}, {3, 1}, {1, 4}, {4, 4}}, 40, 2.5, 4);  // overlapping
    KMeansOptions options;
    options.nClusters = 4;
    options.seed = 17;
    const KMeansResult r = kmeans(view(data), options);
    ASSERT_EQ(r.labels.size(), data.size() / 2);
    // Four centres of two columns, row-major: centre c is at 2 * c and 2 * c + 1.
    ASSERT_EQ(r.centers.size(), 8u);
    double inertia = 0;
    std::vector<double> sum(8, 0.0), count(4, 0.0);
    for (std::size_t i = 0; i < r.labels.size(); ++i) {
        const double x = data[2 * i], y = data[2 * i + 1];
        auto dist = [&](std::size_t c) {
            return std::pow(x - r.centers[2 * c], 2) + std::pow(y - r.centers[2 * c + 1], 2);
        };
        const std::size_t own = std::size_t(r.labels[i]);
        // Labels must fit the returned centres, not those of an earlier iteration; 1e-12 allows
        // for rounding on near ties.
        for (std::size_t c = 0; c < 4; ++c)
            EXPECT_LE(dist(own), dist(c) + 1e-12) << "row " << i << " is nearer to centre " << c;
        inertia += dist(own);
        sum[2 * own] += x;
        sum[2 * own + 1] += y;
        count[own] += 1;
    }
    EXPECT_NEAR(r.inertia, inertia, 1e-9 * inertia);
    // converged: every centre is the mean of its rows
    for (std::size_t c = 0; c < 4; ++c) {
        // Stops before the division below if a cluster has no rows.
        ASSERT_GT(count[c], 0);
        EXPECT_NEAR(r.centers[2 * c], sum[2 * c] / count[c], 1e-9);
        EXPECT_NEAR(r.centers[2 * c + 1], sum[2 * c + 1] / count[c], 1e-9);
    }
    // the same seed gives the same labels; more restarts never give a worse optimum than one
    EXPECT_EQ(kmeans(view(data), options).labels, r.labels);
    // The copy keeps the seed and cluster count, so the two runs differ only in nInit.
    KMeansOptions once = options;
    once.nInit = 1;
    EXPECT_LE(r.inertia, kmeans(view(data), once).inertia + 1e-9);

    // fewer distinct rows than clusters: an emptied cluster takes a row, labels stay in range
    const std::vector<double> twins{1, 1, 1, 1, 5, 5, 5, 5, 1, 1, 5, 5};
    KMeansOptions three;
    three.nClusters = 3;
    three.seed = 1;
    const KMeansResult t = kmeans(view(twins), three);
    // Zero means that each row lies exactly on its own centre.
    EXPECT_DOUBLE_EQ(t.inertia, 0.0);
    for (int label : t.labels)
        EXPECT_TRUE(label >= 0 && label < 3);
    // If two centres coincide, predict must break the tie the way the fit did.
    EXPECT_EQ(predict(view(twins), t.centers, 3), t.labels);
}

// Each call breaks one rule while the rest of its input stays valid for that call, so the
// exception has a single cause.
TEST(KMeans, RefusesBadInput)
{
    const std::vector<double> two{0, 0, 1, 1};
    KMeansOptions options;
    options.nClusters = 3;
    EXPECT_THROW(kmeans(view(two), options), tvn::ValueError);
    options.nClusters = 0;
    EXPECT_THROW(kmeans(view(two), options), tvn::ValueError);
    const std::vector<double> holes{0, 0, NAN, 1, 2, 2};
    // Resets the zero from above; two clusters suit three rows, which leaves the NaN as the only
    // reason to refuse.
    options.nClusters = 2;
    EXPECT_THROW(kmeans(view(holes), options), tvn::ValueError);
    EXPECT_THROW(kmeans(Samples{}, options), tvn::ValueError);
    EXPECT_THROW(dbscan(view(two), DbscanOptions{0.0, 5}), tvn::ValueError);
    EXPECT_THROW(StandardScaler::fit(Samples{}), tvn::ValueError);
}

// The k-th nearest distance (the row itself counted) equals the k-th of all distances sorted, on
// both sides of the short list, ties included.
TEST(RowScan, KthNearestDistanceMatchesASortedScan)
{
    std::vector<double> rows = blobs({{0, 0}, {1, 1}}, 150, 2.0, 9);
    // With these, n is 303, and row n - 1 has three distances of 0: its own and those of its two
    // twins.
    rows.insert(rows.end(), {0.5, 0.5, 0.5, 0.5, 0.5, 0.5});  // repeated rows: tied distances
    const std::size_t n = rows.size() / 2;
    // Shared by all calls, so contents left by one k or row must not affect the next.
    std::vector<double> scratch;
    for (const std::size_t k :
         {std::size_t(1), std::size_t(2), std::size_t(5), std::size_t(64), std::size_t(65), std::size_t(200), n})
        for (const std::size_t i : {std::size_t(0), std::size_t(17), n - 1}) {
            std::vector<double> all(n);
            for (std::size_t j = 0; j < n; ++j)
                all[j] = squaredDistance(&rows[2 * i], &rows[2 * j], 2);
            std::sort(all.begin(), all.end());
            // k counts from 1, so k = 1 is the row's own distance 0 and k = n the largest. The
            // comparison is exact: both sides must compute a distance with the same rounding.
            EXPECT_EQ(kthSquaredDistance(rows.data(), n, 2, i, k, scratch), all[k - 1]) << "k " << k << " row " << i;
        }
}
