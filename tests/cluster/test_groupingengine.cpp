// The clustering engine: its method table, the parameter maps each runner takes, the errors it
// passes on, and its labels against scikit-learn on three blobs with a few outliers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

#include "base/errors.h"
#include "cluster/groupingengine.h"
#include "cluster/groupingjob.h"
#include "cluster/hdbscan.h"
#include "cluster/metric.h"
#include "cluster/optics.h"
#include "dsp_oracle.h"

using namespace tvn::cluster;
using tvn::Dict;
using tvn::testing::toJson;

namespace {

// Three blobs of 100 rows (bell-shaped noise from a fixed LCG) and five far outliers, in units
// that differ per column so the scaling matters.
std::vector<double> blobsWithOutliers()
{
    std::vector<double> out;
    std::uint64_t s = 7;
    auto unit = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) / double(1ULL << 53);
    };
    const double centres[3][2] = {{0, 0}, {8, 1}, {3, 9}};
    for (const auto &c : centres)
        for (int i = 0; i < 100; ++i) {
            const double dx = unit() + unit() + unit() - 1.5, dy = unit() + unit() + unit() - 1.5;
            out.push_back(c[0] + 1.2 * dx);
            out.push_back(1000 * (c[1] + 1.2 * dy));
        }
    for (const auto &[x, y] :
         {std::pair{-9.0, 20000.0}, {18.0, -9000.0}, {-8.0, -10000.0}, {17.0, 19000.0}, {25.0, 5000.0}})
        out.insert(out.end(), {x, y});
    return out;
}

Dict run(const QString &method, const Dict &fitparm)
{
    return Dict{{"methods", method}, {"fitparm", fitparm.toVariant()}};
}

Labels labelsOf(const std::vector<double> &x, const QString &method, const Dict &fitparm)
{
    Groupingengine engine({x, x.size() / 2, 2}, run(method, fitparm));
    return engine.run_fit();
}

// Adjusted Rand index of two labellings (noise -1 counts as one more group).
double adjustedRand(const Labels &a, const Labels &b)
{
    std::map<std::pair<std::int64_t, std::int64_t>, double> joint;
    std::map<std::int64_t, double> ra, rb;
    for (std::size_t i = 0; i < a.size(); ++i) {
        joint[{a[i], b[i]}] += 1;
        ra[a[i]] += 1;
        rb[b[i]] += 1;
    }
    auto pairs = [](double n) { return n * (n - 1) / 2; };
    double index = 0, sa = 0, sb = 0;
    for (const auto &[k, n] : joint)
        index += pairs(n);
    for (const auto &[k, n] : ra)
        sa += pairs(n);
    for (const auto &[k, n] : rb)
        sb += pairs(n);
    const double expected = sa * sb / pairs(double(a.size())), top = (sa + sb) / 2;
    return top == expected ? 1.0 : (index - expected) / (top - expected);
}

// The summed squared distance of the rows (two columns) to the mean of their group.
double withinScatter(const std::vector<double> &x, const Labels &labels)
{
    std::map<std::int64_t, std::array<double, 3>> sums;  // x, y, count
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto &g = sums[labels[i]];
        g[0] += x[2 * i];
        g[1] += x[2 * i + 1];
        g[2] += 1;
    }
    double out = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const auto &g = sums[labels[i]];
        out += std::pow(x[2 * i] - g[0] / g[2], 2) + std::pow(x[2 * i + 1] - g[1] / g[2], 2);
    }
    return out;
}

Labels labelsFromJson(const QJsonValue &v)
{
    Labels out;
    for (const QJsonValue &e : v.toArray())
        out.push_back(e.toInteger());
    return out;
}

}  // namespace

TEST(Groupingengine, TableAndDispatch)
{
    const std::vector<double> x = blobsWithOutliers();
    Groupingengine engine({x, x.size() / 2, 2}, run("kmeans", Dict{{"n_clusters", 3LL}}));

    MethodTable a = engine.clusterinfo(), b = engine.clusterinfo();
    const QStringList keys{"kmeans",  "MiniBatchKMeans",    "DBSCAN",
                           "HDBSCAN", "GaussianMixture",    "BayesianGaussianMixture",
                           "OPTICS",  "SpectralClustering", "MeanShift"};
    EXPECT_EQ(a.keys(), keys);
    EXPECT_EQ(a.at("OPTICS").parm.keys(),
              (QStringList{"min_samples", "cluster_method", "xi", "eps", "min_cluster_size", "algorithm"}));
    // the k-means pair: the restarts and the batch size are left to the estimators
    EXPECT_EQ(a.at("kmeans").parm.keys(), (QStringList{"n_clusters", "init", "max_iter", "algorithm"}));
    EXPECT_EQ(a.at("MiniBatchKMeans").parm.keys(), (QStringList{"n_clusters", "init", "max_iter"}));
    // integer 5 for HDBSCAN, real 0.05 for OPTICS; the mixtures stop at 100 iterations
    EXPECT_EQ(tvn::pyKind(a.at("HDBSCAN").parm.at("min_cluster_size")), tvn::PyKind::Int);
    EXPECT_EQ(tvn::pyKind(a.at("OPTICS").parm.at("min_cluster_size")), tvn::PyKind::Float);
    EXPECT_EQ(a.at("GaussianMixture").parm.at("max_iter").toLongLong(), 100);
    EXPECT_TRUE(tvn::isNone(a.at("MeanShift").parm.at("bandwidth")));
    a.at("kmeans").parm.insert("n_clusters", 9LL);
    EXPECT_EQ(b.at("kmeans").parm.at("n_clusters").toLongLong(), 2);
    EXPECT_EQ(engine.clusterinfo().at("kmeans").parm.at("n_clusters").toLongLong(), 2);

    // only the given keys are set: the rest keep the estimator's defaults, not the table's
    const Labels labels = engine.run_fit();
    EXPECT_EQ(labels.size(), x.size() / 2);
    EXPECT_EQ(engine.runnerparm().keys(), (QStringList{"algorithm", "copy_x", "init", "max_iter", "n_clusters",
                                                       "n_init", "random_state", "tol", "verbose"}));
    EXPECT_EQ(engine.runnerparm().at("n_clusters").toLongLong(), 3);
    EXPECT_EQ(engine.runnerparm().at("n_init").toLongLong(), 10);
    EXPECT_EQ(engine.runnerparm().at("max_iter").toLongLong(), 300);
    // seeded by default: a second engine gives the very same numbers
    EXPECT_EQ(labelsOf(x, "kmeans", Dict{{"n_clusters", 3LL}}), labels);

    Groupingengine db({x, x.size() / 2, 2}, run("DBSCAN", Dict{}));
    db.run_fit();
    EXPECT_TRUE(db.runnerparm().isEmpty());

    // the extraction's eps leaves the run's own map, so the same engine cannot run OPTICS twice
    Groupingengine op({x, x.size() / 2, 2}, run("OPTICS", engine.clusterinfo().at("OPTICS").parm));
    EXPECT_EQ(op.run_fit().size(), x.size() / 2);
    Groupingengine op2({x, x.size() / 2, 2}, run("OPTICS", Dict{{"eps", 0.5}, {"min_samples", 5LL}}));
    EXPECT_EQ(op2.run_fit().size(), x.size() / 2);
    EXPECT_FALSE(op2.fitparm().contains("eps"));
    EXPECT_THROW(op2.run_fit(), tvn::KeyError);
    EXPECT_TRUE(op2.runnerparm().isEmpty());

    for (const char *wrong : {"KMeans", "Kmeans", "dbscan"}) {
        Groupingengine e({x, x.size() / 2, 2}, run(wrong, Dict{}));
        EXPECT_THROW(e.run_fit(), tvn::KeyError) << wrong;
    }
    EXPECT_THROW(Groupingengine({x, x.size() / 2, 2}, Dict{{"methods", "kmeans"}}), tvn::KeyError);
    EXPECT_THROW(Groupingengine({x, x.size() / 2, 2}, Dict{{"fitparm", Dict{}.toVariant()}}), tvn::KeyError);
}

TEST(Groupingengine, ScalesColumnsToEqualWeight)
{
    const std::vector<double> x{1, 1000, 2, 2000, 3, 3000};
    const std::vector<double> constant{5, 1, 5, 2, 5, 3};
    Groupingengine e({x, 3, 2}, run("kmeans", Dict{}));
    const double s = std::sqrt(1.5);
    const std::vector<double> want{-s, -s, 0, 0, s, s};
    ASSERT_EQ(e.fitdata().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(e.fitdata()[i], want[i], 1e-15);
    Groupingengine c({constant, 3, 2}, run("kmeans", Dict{}));
    EXPECT_EQ(c.fitdata()[0], 0.0);
    EXPECT_EQ(c.fitdata()[2], 0.0);
    EXPECT_EQ(c.fitdata()[4], 0.0);
}

TEST(Groupingengine, RefusesBadRuns)
{
    const std::vector<double> x = blobsWithOutliers();
    const std::vector<double> one{1, 2};
    struct Case {
        const char *what;
        const std::vector<double> *data;
        QString method;
        Dict fitparm;
    };
    const std::vector<Case> cases = {
        {"more clusters than rows", &one, "kmeans", Dict{{"n_clusters", 2LL}}},
        {"zero clusters", &x, "kmeans", Dict{{"n_clusters", 0LL}}},
        {"a text for an int", &x, "kmeans", Dict{{"n_clusters", "abc"}}},
        {"an unknown init", &x, "MiniBatchKMeans", Dict{{"init", "best"}}},
        {"eps 0", &x, "DBSCAN", Dict{{"eps", 0.0}}},
        {"an unknown covariance", &x, "GaussianMixture", Dict{{"covariance_type", "foo"}}},
        {"more components than rows", &one, "GaussianMixture", Dict{{"n_components", 2LL}}},
    };
    for (const Case &c : cases) {
        Groupingengine e({*c.data, c.data->size() / 2, 2}, run(c.method, c.fitparm));
        EXPECT_THROW(e.run_fit(), tvn::ValueError) << c.what;
        EXPECT_TRUE(e.runnerparm().isEmpty()) << c.what;
    }
    // a keyword the estimator does not take
    Groupingengine typo({x, x.size() / 2, 2}, run("kmeans", Dict{{"n_cluster", 3LL}}));
    EXPECT_THROW(typo.run_fit(), tvn::TypeError);
    // missing values fail in the scaler, at construction
    const std::vector<double> hole{1, 2, NAN, 3, 4, 5};
    EXPECT_THROW(Groupingengine({hole, 3, 2}, run("kmeans", Dict{})), tvn::ValueError);

    // quadratic methods refuse large inputs before fitting anything
    const std::vector<double> big(2 * 20001, 1.0);
    Groupingengine spectral({big, 20001, 2}, run("SpectralClustering", Dict{}));
    try {
        spectral.run_fit();
        ADD_FAILURE() << "a spectral run on 20001 rows was accepted";
    } catch (const tvn::ValueError &e) {
        EXPECT_TRUE(e.message().contains("at most 20000 rows")) << e.message().toStdString();
    }
}

TEST(Groupingengine, HdbscanFindsDenseGroups)
{
    // two tight groups of six; two rows far above and below, farther from both groups than the
    // groups are from each other, so they leave the root rather than a group
    std::vector<double> x;
    for (int i = 0; i < 6; ++i)
        x.insert(x.end(), {0.1 * (i % 3), 0.1 * (i / 3)});
    for (int i = 0; i < 6; ++i)
        x.insert(x.end(), {5 + 0.1 * (i % 3), 0.1 * (i / 3)});
    x.insert(x.end(), {2.5, 30.0, 2.5, -30.0});
    const Labels want{0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, -1, -1};
    EXPECT_EQ(labelsOf(x, "HDBSCAN", Dict{{"min_cluster_size", 3LL}, {"min_samples", 2LL}}), want);
    EXPECT_EQ(labelsOf(x, "HDBSCAN",
                       Dict{{"min_cluster_size", 3LL}, {"min_samples", 2LL}, {"cluster_selection_method", "leaf"}}),
              want);
    Groupingengine bad({x, x.size() / 2, 2}, run("HDBSCAN", Dict{{"algorithm", "foo"}}));
    EXPECT_THROW(bad.run_fit(), tvn::ValueError);
}

// min_samples counts the neighbours besides the row itself: a pair 0.1 apart, 0.9 from a group of
// five, is a cluster of its own when each row needs one neighbour, and no longer when it needs two
// (its second neighbour is in the group, so the pair joins only as far as the group is away and
// the root never splits into two clusters: all noise).
TEST(Groupingengine, HdbscanMinSamplesLeavesTheRowItselfOut)
{
    std::vector<double> x;
    for (double at : {0.0, 0.1, 1.0, 1.05, 1.1, 1.15, 1.2})
        x.insert(x.end(), {at, at});
    const Labels one = labelsOf(x, "HDBSCAN", Dict{{"min_cluster_size", 2LL}, {"min_samples", 1LL}});
    EXPECT_EQ(one[0], one[1]);
    EXPECT_NE(one[0], one[2]);
    for (std::size_t i = 0; i < one.size(); ++i) {
        EXPECT_GE(one[i], 0) << i;
        if (i > 2) {
            EXPECT_EQ(one[i], one[2]) << i;
        }
    }
    EXPECT_EQ(labelsOf(x, "HDBSCAN", Dict{{"min_cluster_size", 2LL}, {"min_samples", 2LL}}), Labels(7, -1));
}

namespace {

struct Ending {
    std::optional<tvn::Job::Status> status;
    QVariant result;
};

void waitFor(const Ending &end)
{
    QElapsedTimer timer;
    timer.start();
    while (!end.status && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

}  // namespace

TEST(Groupingengine, RunsAsAJobAndStopsOnCancel)
{
    std::vector<double> x = blobsWithOutliers();
    const Dict parm = run("kmeans", Dict{{"n_clusters", 3LL}});
    Ending done;
    tvn::Job *job = startGrouping({x, x.size() / 2, 2}, parm);
    QObject::connect(job, &tvn::Job::ended, [&](tvn::Job::Status s, const QVariant &r, const QString &) {
        done.status = s;
        done.result = r;
    });
    std::fill(x.begin(), x.end(), 0.0);  // the job works on its own copy
    waitFor(done);
    ASSERT_EQ(done.status, tvn::Job::Status::Finished);
    const GroupingResult result = done.result.value<GroupingResult>();
    EXPECT_EQ(result.labels, labelsOf(blobsWithOutliers(), "kmeans", Dict{{"n_clusters", 3LL}}));
    EXPECT_EQ(result.runnerparm.at("n_clusters").toLongLong(), 3);

    // mean shift over 20000 rows takes long; a cancel ends it early
    std::vector<double> big;
    for (int i = 0; i < 20000; ++i)
        big.insert(big.end(), {std::sin(0.37 * i), std::cos(0.11 * i) + 0.001 * i});
    Ending cancelled;
    tvn::Job *slow = startGrouping({big, 20000, 2}, run("MeanShift", Dict{{"bandwidth", 0.05}}));
    QObject::connect(slow, &tvn::Job::ended,
                     [&](tvn::Job::Status s, const QVariant &, const QString &) { cancelled.status = s; });
    // let it start, so the cancel reaches a running fit
    QElapsedTimer started;
    started.start();
    while (started.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    slow->cancel();
    waitFor(cancelled);
    EXPECT_EQ(cancelled.status, tvn::Job::Status::Cancelled);

    Ending failed;
    tvn::Job *bad = startGrouping({x, x.size() / 2, 2}, run("dbscan", Dict{}));
    QObject::connect(bad, &tvn::Job::ended,
                     [&](tvn::Job::Status s, const QVariant &, const QString &) { failed.status = s; });
    waitFor(failed);
    EXPECT_EQ(failed.status, tvn::Job::Status::Failed);
}

TEST(GroupingengineOracle, AgreesWithScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<double> x = blobsWithOutliers();
    const char *script = R"(
import json, sys
import numpy as np
from sklearn.cluster import KMeans, MiniBatchKMeans, DBSCAN, OPTICS, MeanShift, SpectralClustering, cluster_optics_dbscan
from sklearn.mixture import GaussianMixture, BayesianGaussianMixture
from sklearn.preprocessing import StandardScaler
d = json.load(sys.stdin)
X = StandardScaler().fit_transform(np.array(d['x']).reshape(-1, 2))
out = {
  'kmeans': KMeans(n_clusters=3, n_init=10, random_state=0).fit(X).labels_.tolist(),
  'mbk': MiniBatchKMeans(n_clusters=3, n_init=3, random_state=0).fit(X).labels_.tolist(),
  'dbscan': DBSCAN().fit(X).labels_.tolist(),
  'dbscan_tight': DBSCAN(eps=0.3, min_samples=10).fit(X).labels_.tolist(),
}
out['meanshift'] = MeanShift().fit(X).labels_.tolist()
out['meanshift_2'] = MeanShift(bandwidth=2).fit(X).labels_.tolist()
out['meanshift_bins'] = MeanShift(bandwidth=0.6, bin_seeding=True, cluster_all=False).fit(X).labels_.tolist()
out['spectral'] = SpectralClustering(n_clusters=3, random_state=0).fit(X).labels_.tolist()
out['spectral_qr'] = SpectralClustering(n_clusters=3, random_state=0, assign_labels='cluster_qr').fit(X).labels_.tolist()
out['spectral_disc'] = SpectralClustering(n_clusters=3, random_state=0, assign_labels='discretize').fit(X).labels_.tolist()
op = OPTICS(min_samples=5).fit(X)
out['optics'] = cluster_optics_dbscan(reachability=op.reachability_, core_distances=op.core_distances_,
                                      ordering=op.ordering_, eps=0.5).tolist()
out['optics_reach'] = [r if np.isfinite(r) else -1 for r in op.reachability_.tolist()]
out['optics_core'] = op.core_distances_.tolist()
out['optics_order'] = op.ordering_.tolist()
for cov in ['full', 'tied', 'diag', 'spherical']:
    out['gmm_' + cov] = GaussianMixture(n_components=3, covariance_type=cov, random_state=0).fit(X).predict(X).tolist()
    out['bgm_' + cov] = BayesianGaussianMixture(n_components=3, covariance_type=cov, random_state=0).fit(X).predict(X).tolist()
out['bgm_dirichlet'] = BayesianGaussianMixture(n_components=3, weight_concentration_prior_type='dirichlet_distribution',
                                               random_state=0).fit(X).predict(X).tolist()
print(json.dumps(out))
)";
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(script, {{"x", toJson(x)}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();

    // deterministic methods: the very labels
    EXPECT_EQ(labelsOf(x, "DBSCAN", Dict{}), labelsFromJson(ref.value("dbscan")));
    EXPECT_EQ(labelsOf(x, "DBSCAN", Dict{{"eps", 0.3}, {"min_samples", 10LL}}),
              labelsFromJson(ref.value("dbscan_tight")));
    EXPECT_EQ(labelsOf(x, "OPTICS", Dict{{"eps", 0.5}, {"min_samples", 5LL}}), labelsFromJson(ref.value("optics")));
    EXPECT_EQ(labelsOf(x, "MeanShift", Dict{{"bandwidth", QVariant()}}), labelsFromJson(ref.value("meanshift")));
    EXPECT_EQ(labelsOf(x, "MeanShift", Dict{{"bandwidth", 2LL}}), labelsFromJson(ref.value("meanshift_2")));
    EXPECT_EQ(labelsOf(x, "MeanShift", Dict{{"bandwidth", 0.6}, {"bin_seeding", true}, {"cluster_all", false}}),
              labelsFromJson(ref.value("meanshift_bins")));
    Groupingengine scaled({x, x.size() / 2, 2}, run("OPTICS", Dict{}));
    const OpticsResult op = optics({scaled.fitdata(), scaled.rows(), 2});
    EXPECT_EQ(op.ordering, labelsFromJson(ref.value("optics_order")));
    const QJsonArray reach = ref.value("optics_reach").toArray(), core = ref.value("optics_core").toArray();
    ASSERT_EQ(std::size_t(reach.size()), op.reachability.size());
    for (std::size_t i = 0; i < op.reachability.size(); ++i) {
        const double want = reach[qsizetype(i)].toDouble();
        EXPECT_NEAR(std::isinf(op.reachability[i]) ? -1.0 : op.reachability[i], want, 1e-12) << i;
        EXPECT_NEAR(op.coreDistances[i], core[qsizetype(i)].toDouble(), 1e-12) << i;
    }
    // seeded methods draw other random numbers: the same partition
    struct Case {
        std::string ref;
        QString method;
        Dict fitparm;
    };
    std::vector<Case> cases = {
        {"kmeans", "kmeans", Dict{{"n_clusters", 3LL}}},
        {"mbk", "MiniBatchKMeans", Dict{{"n_clusters", 3LL}}},
        {"spectral", "SpectralClustering", Dict{{"n_clusters", 3LL}}},
        {"spectral_qr", "SpectralClustering", Dict{{"n_clusters", 3LL}, {"assign_labels", "cluster_qr"}}},
        {"spectral_disc", "SpectralClustering", Dict{{"n_clusters", 3LL}, {"assign_labels", "discretize"}}},
        {"bgm_dirichlet", "BayesianGaussianMixture",
         Dict{{"n_components", 3LL}, {"weight_concentration_prior_type", "dirichlet_distribution"}}},
    };
    for (const char *cov : {"full", "tied", "diag", "spherical"}) {
        cases.push_back(
            {std::string("gmm_") + cov, "GaussianMixture", Dict{{"n_components", 3LL}, {"covariance_type", cov}}});
        cases.push_back({std::string("bgm_") + cov, "BayesianGaussianMixture",
                         Dict{{"n_components", 3LL}, {"covariance_type", cov}}});
    }
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(
            adjustedRand(labelsOf(x, c.method, c.fitparm), labelsFromJson(ref.value(QString::fromStdString(c.ref)))),
            1.0)
            << c.ref;
}

// Every method scikit-learn has, on the four toy shapes (made by scikit-learn and handed over), with the same
// parameters on both sides: the same partition, up to the numbering of the groups.
TEST(GroupingengineOracle, AgreesOnBlobsMoonsCirclesAndStretchedBlobs)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const char *script = R"(
import json, sys
import numpy as np
from sklearn import datasets
from sklearn.cluster import KMeans, MiniBatchKMeans, DBSCAN, OPTICS, MeanShift, SpectralClustering, cluster_optics_dbscan
from sklearn.mixture import GaussianMixture, BayesianGaussianMixture
from sklearn.preprocessing import StandardScaler
n = 400
shapes = {
  'blobs': datasets.make_blobs(n_samples=n, centers=3, random_state=8)[0],
  'moons': datasets.make_moons(n_samples=n, noise=0.05, random_state=3)[0],
  'circles': datasets.make_circles(n_samples=n, factor=0.5, noise=0.05, random_state=3)[0],
  'aniso': np.dot(datasets.make_blobs(n_samples=n, random_state=170)[0], [[0.6, -0.6], [-0.4, 0.8]]),
}
k = {'blobs': 3, 'moons': 2, 'circles': 2, 'aniso': 3}
out = {}
for name, raw in shapes.items():
    X = StandardScaler().fit_transform(raw)
    c = k[name]
    est = {
      'kmeans': KMeans(n_clusters=c, n_init=10, random_state=0),
      'MiniBatchKMeans': MiniBatchKMeans(n_clusters=c, n_init=3, random_state=0),
      'DBSCAN': DBSCAN(eps=0.3, min_samples=5),
      'MeanShift': MeanShift(),
      'SpectralClustering': SpectralClustering(n_clusters=c, random_state=0),
      'GaussianMixture': GaussianMixture(n_components=c, random_state=0),
      'BayesianGaussianMixture': BayesianGaussianMixture(n_components=c, random_state=0),
    }
    labels = {}
    for key, e in est.items():
        e.fit(X)
        labels[key] = (e.labels_ if hasattr(e, 'labels_') else e.predict(X)).tolist()
    op = OPTICS(min_samples=10).fit(X)
    labels['OPTICS'] = cluster_optics_dbscan(reachability=op.reachability_, core_distances=op.core_distances_,
                                             ordering=op.ordering_, eps=0.3).tolist()
    out[name] = {'x': raw.ravel().tolist(), 'k': c, 'labels': labels}
X5 = datasets.make_blobs(n_samples=n, n_features=5, centers=3, cluster_std=2.0, random_state=5)[0]
out['five'] = {'x': X5.ravel().tolist(), 'labels': DBSCAN(eps=0.8, min_samples=5).fit(StandardScaler().fit_transform(X5)).labels_.tolist()}
print(json.dumps(out))
)";
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(script, {}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    // five columns: the neighbour search without the exact grid
    const QJsonObject five = ref.value("five").toObject();
    const std::vector<double> x5 = tvn::testing::fromJson(five.value("x"));
    Groupingengine e5({x5, x5.size() / 5, 5}, run("DBSCAN", Dict{{"eps", 0.8}, {"min_samples", 5LL}}));
    EXPECT_EQ(e5.run_fit(), labelsFromJson(five.value("labels")));
    for (const QString shape : {"blobs", "moons", "circles", "aniso"}) {
        const QJsonObject s = ref.value(shape).toObject();
        const std::vector<double> x = tvn::testing::fromJson(s.value("x"));
        const qlonglong k = s.value("k").toInteger();
        const std::vector<std::pair<QString, Dict>> cases = {
            {"kmeans", Dict{{"n_clusters", k}, {"n_init", 10LL}}},
            {"MiniBatchKMeans", Dict{{"n_clusters", k}}},
            {"DBSCAN", Dict{{"eps", 0.3}, {"min_samples", 5LL}}},
            {"OPTICS", Dict{{"min_samples", 10LL}, {"eps", 0.3}}},  // labels of the DBSCAN-like extraction
            {"MeanShift", Dict{}},
            {"SpectralClustering", Dict{{"n_clusters", k}}},
            {"GaussianMixture", Dict{{"n_components", k}}},
            {"BayesianGaussianMixture", Dict{{"n_components", k}}},
        };
        const QJsonObject labels = s.value("labels").toObject();
        Groupingengine scaled({x, x.size() / 2, 2}, run("DBSCAN", Dict{}));
        for (const auto &[method, fitparm] : cases) {
            const Labels ours = labelsOf(x, method, fitparm), theirs = labelsFromJson(labels.value(method));
            const bool ambiguous = (shape == "circles" &&
                                    (method.contains("Means") || method == "kmeans" || method.contains("Mixture"))) ||
                                   (shape == "aniso" && method == "MiniBatchKMeans");
            if (!ambiguous) {
                EXPECT_GE(adjustedRand(ours, theirs), 0.99) << shape.toStdString() << " " << method.toStdString();
                continue;
            }
            // Two rings have no best split (any line through their centre is one), and mini-batches
            // are drawn from another random stream: there the grouping must be as tight as theirs.
            EXPECT_LE(withinScatter(scaled.fitdata(), ours), 1.05 * withinScatter(scaled.fitdata(), theirs))
                << shape.toStdString() << " " << method.toStdString();
        }
    }
}

namespace {

// One run of the engine: its method and fitparm; `exact` where the very labels must agree, else
// the partition up to `agreement` (adjusted Rand; below 1 where a start drawn from another random
// stream still plays a part).
struct OracleRun {
    QString name, method;
    Dict fitparm;
    bool exact = true;
    double agreement = 1.0;
};

QJsonValue jsonOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QVariantList) {
        QJsonArray a;
        for (const QVariant &item : v.toList())
            a.append(jsonOf(item));
        return a;
    }
    if (Dict::isDict(v)) {
        QJsonObject o;
        for (const auto &[key, value] : v.value<Dict>())
            o.insert(key, jsonOf(value));
        return o;
    }
    return QJsonValue::fromVariant(v);
}

// Each run on the scaled rows of x, by our engine and by the library's estimator with the same
// keywords (nested lists as arrays): the same labels, or the same refusal (its text up to the
// values it quotes: the library swaps a range's ends there, and the JSON hand-over writes -1.0 as
// -1). The number of runs the library refused.
int expectRunsAsTheLibrary(const std::vector<double> &x, const std::vector<OracleRun> &runs)
{
    const char *script = R"(
import json, sys, warnings
import numpy as np
from sklearn.cluster import DBSCAN, OPTICS, MeanShift, SpectralClustering, cluster_optics_dbscan
from sklearn.mixture import GaussianMixture, BayesianGaussianMixture
from sklearn.preprocessing import StandardScaler
d = json.load(sys.stdin)
X = StandardScaler().fit_transform(np.array(d['x']).reshape(-1, 2))
kinds = {'DBSCAN': DBSCAN, 'MeanShift': MeanShift, 'SpectralClustering': SpectralClustering,
         'GaussianMixture': GaussianMixture, 'BayesianGaussianMixture': BayesianGaussianMixture}
out = {}
for name, c in d['runs'].items():
    arr = lambda v: np.array(v) if isinstance(v, list) else v
    kw = {k: ({a: arr(b) for a, b in v.items()} if isinstance(v, dict) else arr(v)) for k, v in c['kw'].items()}
    try:
        with warnings.catch_warnings():
            warnings.simplefilter('ignore')
            if c['method'] == 'OPTICS':
                eps = kw.pop('eps')
                e = OPTICS(**kw).fit(X)
                out[name] = cluster_optics_dbscan(reachability=e.reachability_, core_distances=e.core_distances_,
                                                  ordering=e.ordering_, eps=eps).tolist()
                continue
            e = kinds[c['method']](**kw).fit(X)
        out[name] = (e.labels_ if hasattr(e, 'labels_') else e.predict(X)).tolist()
    except Exception as err:
        out[name] = str(err)
print(json.dumps(out))
)";
    QJsonObject given;
    for (const OracleRun &r : runs)
        given.insert(r.name, QJsonObject{{"method", r.method}, {"kw", jsonOf(r.fitparm.toVariant())}});
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(script, {{"x", toJson(x)}, {"runs", given}}, &error);
    EXPECT_FALSE(ref.isEmpty()) << error.toStdString();
    static const QRegularExpression quoted(", but got|\\. Got ");
    int refused = 0;
    for (const OracleRun &r : runs) {
        const std::string name = r.name.toStdString();
        Groupingengine e({x, x.size() / 2, 2}, run(r.method, r.fitparm));
        const QJsonValue want = ref.value(r.name);
        if (want.isString()) {
            ++refused;
            try {
                e.run_fit();
                ADD_FAILURE() << name << " refused by the library: " << want.toString().toStdString();
            } catch (const tvn::Error &err) {
                EXPECT_EQ(err.message().split(quoted).front().toStdString(),
                          want.toString().split(quoted).front().toStdString())
                    << name;
            }
            continue;
        }
        const Labels ours = e.run_fit(), theirs = labelsFromJson(want);
        if (r.exact)
            EXPECT_EQ(ours, theirs) << name;
        else
            EXPECT_GE(adjustedRand(ours, theirs), r.agreement - 1e-12) << name;
    }
    return refused;
}

}  // namespace

// DBSCAN over the metrics the estimator takes by name, and a Minkowski power through metric_params:
// the very labels scikit-learn gives, on the scaled blobs with outliers, and its refusals.
TEST(GroupingengineOracle, DbscanMetricsAgreeWithScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<double> x = blobsWithOutliers();
    const std::vector<std::pair<QString, Dict>> metrics = {
        {"manhattan", Dict{{"metric", "manhattan"}, {"eps", 0.4}}},
        {"cityblock", Dict{{"metric", "cityblock"}, {"eps", 0.25}, {"min_samples", 8LL}}},
        {"chebyshev", Dict{{"metric", "chebyshev"}, {"eps", 0.3}}},
        {"minkowski3", Dict{{"metric", "minkowski"}, {"p", 3LL}, {"eps", 0.3}}},
        {"minkowski_params", Dict{{"metric", "minkowski"}, {"metric_params", Dict{{"p", 1.5}}.toVariant()}}},
        {"minkowski1", Dict{{"metric", "minkowski"}, {"p", 1LL}, {"eps", 0.35}}},
        {"cosine", Dict{{"metric", "cosine"}, {"eps", 0.01}, {"min_samples", 10LL}}},
        {"canberra", Dict{{"metric", "canberra"}, {"eps", 0.2}}},
        {"braycurtis", Dict{{"metric", "braycurtis"}, {"eps", 0.15}}},
        {"sqeuclidean", Dict{{"metric", "sqeuclidean"}, {"eps", 0.09}}},
        {"haversine", Dict{{"metric", "haversine"}, {"eps", 0.2}}},
        {"l2", Dict{{"metric", "l2"}, {"eps", 0.3}}},
    };
    std::vector<OracleRun> runs;
    for (const auto &[name, fitparm] : metrics)
        runs.push_back({name, "DBSCAN", fitparm});
    EXPECT_EQ(expectRunsAsTheLibrary(x, runs), 0);
    for (const auto &[name, fitparm] : metrics) {
        const Labels labels = labelsOf(x, "DBSCAN", fitparm);
        EXPECT_GT(std::set<std::int64_t>(labels.begin(), labels.end()).size(), 1u)
            << name.toStdString() << ": a case that tells metrics apart";
    }
    // refused by the estimator's own checks before a fit (the library's parameter validation)
    const std::vector<std::pair<Dict, QString>> refused = {
        {Dict{{"metric", "minkowski"}, {"p", 0.5}}, "p must be greater or equal to one"},
        {Dict{{"metric", "precomputed"}}, "Precomputed matrix must be a square matrix"},
        {Dict{{"metric", "nosuch"}}, "The 'metric' parameter of DBSCAN"},
    };
    for (const auto &[fitparm, text] : refused) {
        Groupingengine e({x, x.size() / 2, 2}, run("DBSCAN", fitparm));
        try {
            e.run_fit();
            ADD_FAILURE() << text.toStdString();
        } catch (const tvn::ValueError &err) {
            EXPECT_TRUE(err.message().contains(text)) << err.message().toStdString();
        }
    }
}

namespace {

// Two copies of the integer lattice -3..3 x -3..3: symmetric about zero, so the scaled rows keep
// exact zeros and the boolean metrics see four kinds of row.
std::vector<double> latticeWithZeros()
{
    std::vector<double> x;
    for (int copy = 0; copy < 2; ++copy)
        for (int i = -3; i <= 3; ++i)
            for (int j = -3; j <= 3; ++j)
                x.insert(x.end(), {double(i), double(j)});
    return x;
}

}  // namespace

// The metrics that need their scale (seuclidean, mahalanobis by V or VI) and the boolean ones, by
// DBSCAN and by OPTICS, and OPTICS over the other named metrics: scikit-learn's labels, and its
// refusals of a scale that is missing or of the wrong size.
TEST(GroupingengineOracle, ScaledAndBooleanMetricsAgreeWithScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const QVariantList variances{0.5, 2.0}, covariance{QVariantList{1.0, 0.6}, QVariantList{0.6, 2.0}},
        inverse{QVariantList{2.0, -0.5}, QVariantList{-0.5, 1.0}};
    const std::vector<std::pair<QString, Dict>> scaled = {
        {"seuclidean",
         Dict{{"metric", "seuclidean"}, {"eps", 0.3}, {"metric_params", Dict{{"V", variances}}.toVariant()}}},
        {"mahalanobisV",
         Dict{{"metric", "mahalanobis"}, {"eps", 0.3}, {"metric_params", Dict{{"V", covariance}}.toVariant()}}},
        {"mahalanobisVI",
         Dict{{"metric", "mahalanobis"}, {"eps", 0.4}, {"metric_params", Dict{{"VI", inverse}}.toVariant()}}},
        {"nan_euclidean", Dict{{"metric", "nan_euclidean"}, {"eps", 0.3}}},
        {"noV", Dict{{"metric", "seuclidean"}, {"eps", 0.3}}},
        {"noVI", Dict{{"metric", "mahalanobis"}, {"eps", 0.3}}},
        {"shortV",
         Dict{{"metric", "seuclidean"}, {"eps", 0.3}, {"metric_params", Dict{{"V", QVariantList{1.0}}}.toVariant()}}},
        {"flatV", Dict{{"metric", "mahalanobis"}, {"eps", 0.3}, {"metric_params", Dict{{"V", variances}}.toVariant()}}},
        {"singular", Dict{{"metric", "mahalanobis"},
                          {"eps", 0.3},
                          {"metric_params",
                           Dict{{"V", QVariantList{QVariantList{1.0, 1.0}, QVariantList{1.0, 1.0}}}}.toVariant()}}},
    };
    const std::vector<std::pair<QString, Dict>> optics = {
        {"cosine", Dict{{"metric", "cosine"}, {"eps", 0.01}, {"min_samples", 10LL}}},
        {"manhattan", Dict{{"metric", "manhattan"}, {"eps", 0.4}}},
        {"chebyshev", Dict{{"metric", "chebyshev"}, {"eps", 0.3}}},
        {"minkowski3", Dict{{"p", 3LL}, {"eps", 0.3}}},
        {"canberra", Dict{{"metric", "canberra"}, {"eps", 0.2}}},
    };
    const QStringList booleans{"jaccard",    "dice",          "kulsinski",   "matching", "rogerstanimoto",
                               "russellrao", "sokalmichener", "sokalsneath", "yule"};
    std::vector<OracleRun> blobRuns, latticeRuns;
    for (const char *method : {"DBSCAN", "OPTICS"}) {
        for (const auto &[name, fitparm] : scaled)
            blobRuns.push_back({QString::fromLatin1(method) + "_" + name, method, fitparm});
        for (const QString &metric : booleans)
            for (double eps : {0.4, 0.7})
                latticeRuns.push_back({QStringLiteral("%1_%2_%3").arg(method, metric).arg(eps), method,
                                       Dict{{"metric", metric}, {"eps", eps}, {"min_samples", 3LL}}});
    }
    for (const auto &[name, fitparm] : optics)
        blobRuns.push_back({"OPTICS_" + name, "OPTICS", fitparm});
    EXPECT_EQ(expectRunsAsTheLibrary(blobsWithOutliers(), blobRuns), 11);
    EXPECT_EQ(expectRunsAsTheLibrary(latticeWithZeros(), latticeRuns), 0);
    // the boolean metrics see the zeros: more than one group or noise on the lattice (but yule,
    // which puts a row with both values at distance 0 from every row with one)
    for (const OracleRun &r : latticeRuns)
        if (r.method == "DBSCAN" && r.fitparm.value("eps") == 0.4 && r.fitparm.value("metric") != "yule") {
            const Labels labels = labelsOf(latticeWithZeros(), r.method, r.fitparm);
            EXPECT_GT(std::set<std::int64_t>(labels.begin(), labels.end()).size(), 1u) << r.name.toStdString();
        }
}

// kernel_params: the named affinities take gamma, degree and coef0 from the estimator, so a dict
// changes nothing; anything else is the library's refusal. The precomputed affinities as the
// library reads the scaled rows.
TEST(GroupingengineOracle, SpectralKernelParamsAndPrecomputed)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<double> x = blobsWithOutliers();
    const Dict plain{{"n_clusters", 3LL}, {"random_state", 0LL}};
    Dict withParams = plain;
    withParams.insert("kernel_params", Dict{{"gamma", 5.0}, {"other", 1LL}}.toVariant());
    EXPECT_EQ(labelsOf(x, "SpectralClustering", withParams), labelsOf(x, "SpectralClustering", plain));
    // a precomputed affinity: the scaled rows themselves, square only for two rows, which then
    // fall into two groups (the library numbers them from another random start); the neighbour
    // graph over them as distances is always refused
    const Dict square{{"n_clusters", 2LL}, {"random_state", 0LL}, {"affinity", "precomputed"}},
        neighbours{{"n_clusters", 2LL}, {"affinity", "precomputed_nearest_neighbors"}};
    for (const std::vector<double> &x2 : {std::vector<double>{1, 2, 3, 1}, std::vector<double>{1, 2, 1, 2}}) {
        const Labels two = labelsOf(x2, "SpectralClustering", square);
        EXPECT_NE(two[0], two[1]);
        EXPECT_EQ(expectRunsAsTheLibrary(x2, {{"neighbours", "SpectralClustering", neighbours}}), 1);
    }
    EXPECT_EQ(expectRunsAsTheLibrary(
                  x, {{"square", "SpectralClustering", square}, {"neighbours", "SpectralClustering", neighbours}}),
              2);

    Dict wrong = plain;
    wrong.insert("kernel_params", QVariantList{1LL});
    try {
        labelsOf(x, "SpectralClustering", wrong);
        ADD_FAILURE() << "a list as kernel_params";
    } catch (const tvn::ValueError &err) {
        EXPECT_EQ(err.message(), "The 'kernel_params' parameter of SpectralClustering must be an instance of 'dict' "
                                 "or None. Got [1] instead.");
    }
}

namespace {

// Groups of six rows on a 0.1 grid at the given x positions (y 0).
std::vector<double> gridGroups(std::initializer_list<double> at)
{
    std::vector<double> x;
    for (double c : at)
        for (int i = 0; i < 6; ++i)
            x.insert(x.end(), {c + 0.1 * (i % 3), 0.1 * (i / 3)});
    return x;
}

// The number of groups (noise left out) and whether rows a and b share one.
std::size_t groupCount(const Labels &l)
{
    std::set<std::int64_t> g(l.begin(), l.end());
    g.erase(-1);
    return g.size();
}

}  // namespace

// The selection keywords of HDBSCAN change the selected clusters as the library's selection does:
// an epsilon merges groups born closer than it under their nearest ancestor born farther, a
// largest size refuses clusters above it, and a single cluster may be the root.
TEST(Groupingengine, HdbscanSelectionKeywords)
{
    // A and B one apart, C twenty away: the root splits into A+B and C, then A+B into A and B
    const std::vector<double> x = gridGroups({0, 1, 20});
    const Samples s{x, x.size() / 2, 2};
    HdbscanOptions o;
    o.minClusterSize = 3;
    o.minSamples = 2;
    const Labels plain = hdbscan(s, o);
    EXPECT_EQ(groupCount(plain), 3u);
    o.selectionEpsilon = 2;
    const Labels merged = hdbscan(s, o);
    EXPECT_EQ(groupCount(merged), 2u);
    EXPECT_EQ(merged[0], merged[6]) << "A and B are one cluster";
    EXPECT_NE(merged[0], merged[12]);
    EXPECT_EQ(std::count(merged.begin(), merged.end(), -1), 0);
    // an epsilon wider than every split: clusters next to the root stay as they are
    o.selectionEpsilon = 50;
    EXPECT_EQ(groupCount(hdbscan(s, o)), 2u);
    o.allowSingleCluster = true;  // ... unless the root may be the one cluster
    const Labels single = hdbscan(s, o);
    EXPECT_EQ(groupCount(single), 1u);
    EXPECT_EQ(std::count(single.begin(), single.end(), 0), 18);

    // two groups only: without a single cluster the two, with it (and no epsilon) still the two,
    // since they hold more mass than the root
    const std::vector<double> two = gridGroups({0, 1});
    HdbscanOptions t;
    t.minClusterSize = 3;
    t.minSamples = 2;
    EXPECT_EQ(groupCount(hdbscan({two, two.size() / 2, 2}, t)), 2u);
    t.allowSingleCluster = true;
    EXPECT_EQ(groupCount(hdbscan({two, two.size() / 2, 2}, t)), 2u);
    // a largest size of 5 refuses the groups of six: the root is then the only cluster left, and
    // keeps the rows that stay to its densest level
    t.maxClusterSize = 5;
    const Labels capped = hdbscan({two, two.size() / 2, 2}, t);
    EXPECT_LE(groupCount(capped), 1u);
    t.allowSingleCluster = false;
    EXPECT_EQ(groupCount(hdbscan({two, two.size() / 2, 2}, t)), 0u) << "no cluster may hold six";

    // the engine hands the keywords over, on the scaled rows
    Groupingengine e({x, x.size() / 2, 2}, run("HDBSCAN", Dict{{"min_cluster_size", 3LL},
                                                               {"min_samples", 2LL},
                                                               {"cluster_selection_epsilon", 0.2},
                                                               {"max_cluster_size", 0LL},
                                                               {"allow_single_cluster", false}}));
    HdbscanOptions direct = o;
    direct.selectionEpsilon = 0.2;
    direct.allowSingleCluster = false;
    EXPECT_EQ(e.run_fit(), hdbscan({e.fitdata(), e.rows(), 2}, direct));
    for (const Dict &bad : {Dict{{"cluster_selection_epsilon", -1.0}}, Dict{{"max_cluster_size", -2LL}},
                            Dict{{"allow_single_cluster", "yes"}}}) {
        Groupingengine b({x, x.size() / 2, 2}, run("HDBSCAN", bad));
        EXPECT_THROW(b.run_fit(), tvn::ValueError);
    }
}

// HDBSCAN under other metrics: the metric's distances decide. B stands diagonally off A (nearest
// rows 0.55 and 0.65 apart in the two columns: 0.65 under Chebyshev, 0.85 Euclidean, 1.2 Manhattan),
// C far away; an epsilon of 0.75 merges A and B under Chebyshev only.
TEST(Groupingengine, HdbscanMetrics)
{
    std::vector<double> x = gridGroups({0});
    for (int i = 0; i < 6; ++i)
        x.insert(x.end(), {0.75 + 0.1 * (i % 3), 0.75 + 0.1 * (i / 3)});
    const std::vector<double> far = gridGroups({20});
    x.insert(x.end(), far.begin(), far.end());
    const Samples s{x, x.size() / 2, 2};
    HdbscanOptions o;
    o.minClusterSize = 3;
    o.minSamples = 2;
    o.selectionEpsilon = 0.75;
    const struct {
        const char *metric;
        bool merged;
    } cases[] = {{"chebyshev", true}, {"infinity", true}, {"euclidean", false}, {"manhattan", false}};
    for (const auto &c : cases) {
        o.metric = metricNamed(c.metric);
        const Labels l = hdbscan(s, o);
        EXPECT_EQ(groupCount(l), c.merged ? 2u : 3u) << c.metric;
        EXPECT_EQ(l[0] == l[6], c.merged) << c.metric;
    }
    o.metric = metricNamed("minkowski", 1);
    EXPECT_EQ(groupCount(hdbscan(s, o)), 3u) << "Minkowski of power 1 is Manhattan";
    o.metric = metricNamed("minkowski", 30);
    EXPECT_EQ(groupCount(hdbscan(s, o)), 2u) << "a high power comes near Chebyshev";

    struct Refusal {
        Dict fitparm;
        const char *text;
        bool type;
    };
    const Refusal refusals[] = {
        {Dict{{"metric", "minkowski"}}, "no p value supplied", true},
        {Dict{{"metric", "minkowski"}, {"p", -1LL}}, "negative p value", false},
        {Dict{{"metric", "nosuch"}}, "metric", false},
    };
    for (const Refusal &r : refusals) {
        Groupingengine e({x, x.size() / 2, 2}, run("HDBSCAN", r.fitparm));
        try {
            e.run_fit();
            ADD_FAILURE() << r.text;
        } catch (const tvn::TypeError &err) {
            EXPECT_TRUE(r.type) << r.text;
            EXPECT_TRUE(err.message().contains(r.text)) << err.message().toStdString();
        } catch (const tvn::ValueError &err) {
            EXPECT_FALSE(r.type) << r.text;
            EXPECT_TRUE(err.message().contains(r.text)) << err.message().toStdString();
        }
    }
    Groupingengine m({x, x.size() / 2, 2},
                     run("HDBSCAN", Dict{{"metric", "manhattan"}, {"min_cluster_size", 3LL}, {"min_samples", 2LL}}));
    HdbscanOptions direct;
    direct.minClusterSize = 3;
    direct.minSamples = 2;
    direct.metric = metricNamed("manhattan");
    EXPECT_EQ(m.run_fit(), hdbscan({m.fitdata(), m.rows(), 2}, direct));
}

// Spectral clustering over the other affinities: the same partition as scikit-learn's, or the
// library's own refusal where it refuses (a kernel giving a row a negative degree, negative values
// for the chi-squared kernels).
TEST(GroupingengineOracle, SpectralAffinitiesAgreeWithScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<std::pair<QString, Dict>> affinities = {
        {"nn", Dict{{"affinity", "nearest_neighbors"}}},
        {"nn20", Dict{{"affinity", "nearest_neighbors"}, {"n_neighbors", 20LL}}},
        {"laplacian", Dict{{"affinity", "laplacian"}}},
        {"poly", Dict{{"affinity", "poly"}, {"degree", 2LL}, {"coef0", 1LL}, {"gamma", 0.5}}},
        {"polynomial", Dict{{"affinity", "polynomial"}, {"degree", 3LL}, {"gamma", 0.2}}},
        {"sigmoid", Dict{{"affinity", "sigmoid"}}},
        {"linear", Dict{{"affinity", "linear"}}},
        {"cosine", Dict{{"affinity", "cosine"}}},
        {"chi2", Dict{{"affinity", "chi2"}}},
        {"additive_chi2", Dict{{"affinity", "additive_chi2"}}},
    };
    std::vector<OracleRun> runs;
    for (const auto &[name, affinity] : affinities) {
        Dict fitparm = affinity;
        fitparm.insert("n_clusters", 3LL);
        fitparm.insert("random_state", 0LL);
        runs.push_back({name, "SpectralClustering", fitparm, false});
    }
    EXPECT_GE(expectRunsAsTheLibrary(blobsWithOutliers(), runs), 2)
        << "the chi-squared kernels refuse the scaled (negative) values";
}

// The mixtures' array starts and priors and mean shift's seeds, as nested lists the way a parameter
// map holds them: the labels scikit-learn gives from them (the very labels where the start fixes
// the whole model, the same partition where a random start still plays a part), and the library's
// refusals of arrays of the wrong shape or kind.
TEST(GroupingengineOracle, ArrayStartsAndPriorsAgreeWithScikitLearn)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "sklearn");
    const std::vector<double> x = blobsWithOutliers();
    const auto list = [](std::initializer_list<QVariant> items) { return QVariant(QVariantList(items)); };
    const QVariant means = list({list({-1.0, -1.0}), list({1.2, -0.9}), list({-0.3, 1.3})});
    const QVariant weights = list({0.3, 0.3, 0.4});
    const QVariant eye = list({list({1.0, 0.0}), list({0.0, 1.0})});
    const QVariant wide = list({list({4.0, 0.5}), list({0.5, 4.0})});
    struct Case {
        const char *name, *method;
        Dict fitparm;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"gmm_full", "GaussianMixture",
         Dict{{"n_components", 3LL},
              {"weights_init", weights},
              {"means_init", means},
              {"precisions_init", list({wide, wide, eye})}},
         true},
        {"gmm_tied", "GaussianMixture",
         Dict{{"n_components", 3LL}, {"covariance_type", "tied"}, {"means_init", means}, {"precisions_init", wide}},
         true},
        {"gmm_diag", "GaussianMixture",
         Dict{{"n_components", 3LL},
              {"covariance_type", "diag"},
              {"means_init", means},
              {"precisions_init", list({list({4.0, 4.0}), list({9.0, 4.0}), list({4.0, 9.0})})}},
         true},
        {"gmm_spherical", "GaussianMixture",
         Dict{{"n_components", 3LL},
              {"covariance_type", "spherical"},
              {"weights_init", weights},
              {"means_init", means},
              {"precisions_init", list({4.0, 5.0, 6.0})}},
         true},
        // seeded on both sides: the k-means start of the other parameters finds another optimum
        // (a partition of adjusted Rand index 0.55) for about one seed in a hundred
        {"gmm_means", "GaussianMixture", Dict{{"n_components", 3LL}, {"means_init", means}, {"random_state", 0LL}},
         false},
        {"bgm_mean", "BayesianGaussianMixture",
         Dict{{"n_components", 3LL}, {"mean_prior", list({0.5, -0.5})}, {"random_state", 0LL}}, false},
        {"bgm_full", "BayesianGaussianMixture",
         Dict{{"n_components", 3LL}, {"covariance_prior", wide}, {"random_state", 0LL}}, false},
        {"bgm_diag", "BayesianGaussianMixture",
         Dict{{"n_components", 3LL},
              {"covariance_type", "diag"},
              {"covariance_prior", list({0.5, 2.0})},
              {"random_state", 0LL}},
         false},
        {"bgm_spherical", "BayesianGaussianMixture",
         Dict{
             {"n_components", 3LL}, {"covariance_type", "spherical"}, {"covariance_prior", 0.5}, {"random_state", 0LL}},
         false},
        {"ms_seeds", "MeanShift", Dict{{"bandwidth", 0.8}, {"seeds", means}}, true},
        // refusals
        {"bad_weights", "GaussianMixture", Dict{{"n_components", 3LL}, {"weights_init", list({0.5, 0.6, -0.1})}}, true},
        {"unnormalised", "GaussianMixture", Dict{{"n_components", 3LL}, {"weights_init", list({0.5, 0.6, 0.1})}}, true},
        {"short_means", "GaussianMixture", Dict{{"n_components", 3LL}, {"means_init", list({list({0.0, 0.0})})}}, true},
        {"asymmetric", "GaussianMixture",
         Dict{{"n_components", 3LL},
              {"covariance_type", "tied"},
              {"precisions_init", list({list({1.0, 0.5}), list({0.0, 1.0})})}},
         true},
        {"negative", "GaussianMixture",
         Dict{{"n_components", 3LL}, {"covariance_type", "spherical"}, {"precisions_init", list({1.0, -1.0, 1.0})}},
         true},
        {"flat_prior", "BayesianGaussianMixture",
         Dict{{"n_components", 3LL}, {"covariance_type", "spherical"}, {"covariance_prior", -1.0}}, true},
    };
    std::vector<OracleRun> runs;
    for (const Case &c : cases)
        runs.push_back({c.name, c.method, c.fitparm, c.exact, 0.95});
    EXPECT_GE(expectRunsAsTheLibrary(x, runs), 6) << "the refusals";
}
