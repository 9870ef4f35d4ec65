/*
 * Turns a method name and a dict of keywords into one cluster label per row of a sample matrix.
 * The constructor copies the samples, reads the name and the keywords, and standardises the
 * columns; run_fit then looks the name up in a table built from methodRows and calls the runner it
 * finds with the stored keywords. A runner reads its keywords through Params, fills an options
 * struct and passes it with fitSamples() to the algorithm. The helpers in the unnamed namespace
 * turn array and metric keywords into checked numbers. Input refused here surfaces as ValueError
 * or TypeError, before the algorithm is started.
 */
#include "cluster/groupingengine.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include <unistd.h>

#include <Eigen/Dense>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "cluster/dbscan.h"
#include "cluster/hdbscan.h"
#include "cluster/meanshift.h"
#include "cluster/metric.h"
#include "cluster/minibatch.h"
#include "cluster/mixture.h"
#include "cluster/optics.h"
#include "cluster/params.h"
#include "cluster/scaling.h"
#include "cluster/spectral.h"

namespace tvn::cluster {

namespace {

// Methods whose memory or time grows with the square of the rows refuse larger inputs up front,
// rather than dying of an allocation deep inside the fit.
constexpr std::size_t kSpectralRows = 20000;
// MeanShift, OPTICS, HDBSCAN: memory grows with the rows only, time with their square; past a
// million rows a run would take hours.
constexpr std::size_t kQuadraticRows = 1'000'000;

// The dense affinity and the temporary of its normalisation: two n x n matrices of doubles.
constexpr double kSpectralMatrices = 2;

// Gives 0 when the size cannot be read; framestackC takes 0 as unknown and skips its memory check.
double physicalMemoryBytes()
{
    const long pages = sysconf(_SC_PHYS_PAGES), size = sysconf(_SC_PAGE_SIZE);
    // sysconf reports failure as -1, hence the tests on both values. The product is formed in
    // double so that it cannot overflow a long: 4194304 pages of 4096 bytes give 17179869184.
    return pages > 0 && size > 0 ? double(pages) * double(size) : 0;
}

using Runner = Labels (Groupingengine::*)(Dict &);

// One clustering method as the table lists it. The defaults come from a function, so each call
// builds a new dict and a caller's edits cannot reach the next one; the lambdas below capture
// nothing, which is what lets them convert to a plain function pointer.
struct MethodRow {
    const char *key;
    Runner call;
    Dict (*parm)();
    // The table only publishes this number. The refusal itself happens in the runner's checkRows
    // call, which uses the same constant, so a new limit has to be set in both places.
    std::size_t maxRows;  // 0: no limit
};

// Built once, on the first call, and never changed afterwards, so the returned reference stays
// valid and can be shared between engines.
const std::vector<MethodRow> &methodRows()
{
    static const std::vector<MethodRow> rows = {
        {"kmeans", &Groupingengine::kmeansTVN,
         [] {
             // These dicts are what clusterinfo offers to a caller; run_fit does not merge them
             // into the keywords it was given. A fit without "n_clusters" therefore uses the
             // runner's own fallback of 8, not the 2 shown here.
             return Dict{{"n_clusters", 2LL}, {"init", "k-means++"}, {"max_iter", 300LL}, {"algorithm", "lloyd"}};
         },
         0},
        {"MiniBatchKMeans", &Groupingengine::tvnMBK,
         [] {
             // The runner's fallback for a missing "max_iter" is 100, so leaving the key out is
             // not the same as passing this 300.
             return Dict{{"n_clusters", 2LL}, {"init", "k-means++"}, {"max_iter", 300LL}};
         },
         0},
        {"DBSCAN", &Groupingengine::dbscanTVN,
         [] {
             return Dict{{"eps", 0.5}, {"min_samples", 5LL}, {"algorithm", "auto"}};
         },
         0},
        {"HDBSCAN", &Groupingengine::tvnHDBSCAN,
         [] {
             return Dict{{"min_cluster_size", 5LL}, {"min_samples", 5LL}, {"algorithm", "best"}};
         },
         0},
        {"GaussianMixture", &Groupingengine::tvnGMM,
         [] {
             return Dict{
                 {"n_components", 2LL}, {"covariance_type", "full"}, {"init_params", "kmeans"}, {"max_iter", 100LL}};
         },
         0},
        {"BayesianGaussianMixture", &Groupingengine::tvnBGM,
         [] {
             return Dict{
                 {"n_components", 2LL}, {"covariance_type", "full"}, {"init_params", "kmeans"}, {"max_iter", 100LL}};
         },
         0},
        {"OPTICS", &Groupingengine::tvnOPTICS,
         [] {
             // "eps" has to be in the dict that reaches tvnOPTICS, which has no fallback for it.
             // The fractional "min_cluster_size" is a share of the rows, whereas the integer
             // "min_samples" is a count.
             return Dict{{"min_samples", 5LL}, {"cluster_method", "xi"},   {"xi", 0.05},
                         {"eps", 0.5},         {"min_cluster_size", 0.05}, {"algorithm", "auto"}};
         },
         kQuadraticRows},
        {"SpectralClustering", &Groupingengine::framestackC,
         [] {
             return Dict{{"n_clusters", 2LL}, {"assign_labels", "kmeans"}, {"random_state", 0LL}};
         },
         kSpectralRows},
        {"MeanShift", &Groupingengine::tvnMSC,
         [] {
             // The empty QVariant takes the place of a number; tvnMSC sets the bandwidth only when
             // the value is not None.
             return Dict{{"bandwidth", QVariant()}, {"max_iter", 300LL}};
         },
         kQuadraticRows},
    };
    return rows;
}

// Converts label by label to the element type of Labels. The results of hdbscan, extractDbscan and
// meanShift are returned without this step.
Labels widen(const std::vector<int> &labels)
{
    return Labels(labels.begin(), labels.end());
}

// Both k-means runners test only for "random", so a further name added here would run as k-means++
// until they handle it.
const QStringList kInits{"k-means++", "random"};

// The keywords both mixtures share.
void readMixture(const Params &p, MixtureOptions &o)
{
    o.nComponents = std::size_t(p.integer("n_components", 1, 1));
    // The last arm of the chain below takes whatever is left, so a name added to this list without
    // an arm of its own would run as Spherical. The init names further down work the same way,
    // with RandomFromData last.
    const QString cov = p.choice("covariance_type", "full", {"full", "tied", "diag", "spherical"});
    o.covariance = cov == "full"   ? Covariance::Full
                   : cov == "tied" ? Covariance::Tied
                   : cov == "diag" ? Covariance::Diag
                                   : Covariance::Spherical;
    o.tol = p.real("tol", 1e-3, 0, true);
    o.reg = p.real("reg_covar", 1e-6, 0, true);
    // The upper bound of 1 << 30, which is 1073741824, keeps the value inside an int before the
    // cast narrows it.
    o.maxIter = int(p.integer("max_iter", 100, 0, 1 << 30));
    o.nInit = int(p.integer("n_init", 1, 1, 1 << 30));
    const QString init = p.choice("init_params", "kmeans", {"kmeans", "k-means++", "random", "random_from_data"});
    o.init = init == "kmeans"      ? MixtureInit::KMeans
             : init == "k-means++" ? MixtureInit::KMeansPlusPlus
             : init == "random"    ? MixtureInit::Random
                                   : MixtureInit::RandomFromData;
    o.seed = p.seed();
    // The results of these three calls are dropped: the keywords are read, but nothing in the
    // options carries them to the fit.
    p.boolean("warm_start", false);
    p.integer("verbose", 0, 0);
    p.integer("verbose_interval", 10, 1);
}

// A nested list of numbers (an array keyword's value) as row-major values and its shape.
struct NumberArray {
    std::vector<double> values;
    // One length per nesting level, outermost first. A bare number leaves it empty and adds one
    // value; an empty list gives a single length of 0 and no value.
    std::vector<qsizetype> shape;
};

// Walks the nesting depth first, appending numbers in reading order and recording the length of
// each level on the way down. For [[1, 2, 3], [4, 5, 6]] level 0 records 2, the first inner list
// records 3, the second is compared with that 3, and the values come out as 1 to 6 with shape (2,
// 3).
void gather(const QVariant &v, qsizetype depth, NumberArray &out, const QString &key)
{
    const PyKind kind = pyKind(v);
    // Booleans count as numbers here, so True is stored as 1.
    if (kind == PyKind::Int || kind == PyKind::Float || kind == PyKind::Bool) {
        // A number must sit exactly below the levels recorded so far. In [[1, 2], 3] the inner
        // list has already recorded a second level, so the 3 at depth 1 is refused with "after 1
        // dimensions".
        if (qsizetype(out.shape.size()) != depth)
            throw ValueError("setting an array element with a sequence. The requested array has an inhomogeneous "
                             "shape after " +
                             QString::number(depth) + " dimensions (" + key + ").");
        out.values.push_back(v.toDouble());
        return;
    }
    // What is neither a number nor a list ends here, so text such as "3" is refused rather than
    // parsed.
    if (v.typeId() != QMetaType::QVariantList)
        throw ValueError("could not convert " + pyRepr(v) + " to float (" + key + ")");
    const QVariantList list = v.toList();
    // The first list met at a level sets its length; a later one at the same level must have that
    // same length.
    if (qsizetype(out.shape.size()) == depth)
        out.shape.push_back(list.size());
    else if (qsizetype(out.shape.size()) < depth || out.shape[std::size_t(depth)] != list.size())
        throw ValueError("setting an array element with a sequence. The requested array has an inhomogeneous "
                         "shape after " +
                         QString::number(depth) + " dimensions (" + key + ").");
    for (const QVariant &item : list)
        gather(item, depth + 1, out, key);
}

// Callers establish that the key is present before they come here. The walk starts at depth 0, so
// a plain number is accepted and comes back with an empty shape, which the shape checks of the
// callers then judge.
NumberArray numberArray(const Dict &parm, const char *key)
{
    NumberArray out;
    gather(parm.value(QString::fromLatin1(key)), 0, out, QString::fromLatin1(key));
    return out;
}

// A shape as Python writes a tuple: "(3,)", "(2, 3)".
QString shapeText(const std::vector<qsizetype> &shape)
{
    QStringList parts;
    for (qsizetype s : shape)
        parts << QString::number(s);
    // A single length needs the trailing comma that makes it a tuple in Python; an empty shape
    // prints as "()".
    return "(" + parts.join(", ") + (shape.size() == 1 ? ",)" : ")");
}

// The number of levels and every length must match exactly. A bare number, whose shape is empty,
// therefore fails against any wanted shape that has at least one dimension.
void requireShape(const NumberArray &a, const std::vector<qsizetype> &want, const QString &name)
{
    if (a.shape != want)
        throw ValueError("The parameter '" + name + "' should have the shape of " + shapeText(want) + ", but got " +
                         shapeText(a.shape));
}

// Square blocks of `d` x `d` that are symmetric and positive definite (the library's allclose).
bool symmetricPositive(const double *p, std::size_t blocks, std::size_t d)
{
    // The blocks lie one after another, d * d values each, and the first bad one ends the test.
    for (std::size_t b = 0; b < blocks; ++b) {
        const double *m = p + b * d * d;
        // Each pair is visited in both orders, so the relative part of the tolerance is measured
        // against either entry. Entries 2 and 2.00001 differ by 1e-5, under the bound of about
        // 2e-5, and pass; 2 and 2.0001 differ by 1e-4 and do not.
        for (std::size_t i = 0; i < d; ++i)
            for (std::size_t j = 0; j < d; ++j)
                if (std::abs(m[i * d + j] - m[j * d + i]) > 1e-8 + 1e-5 * std::abs(m[j * d + i]))
                    return false;
        // Cholesky of the block: positive definite when every pivot is positive
        std::vector<double> l(d * d, 0.0);
        // Builds the lower factor column by column and reads only the lower triangle, which is
        // enough because symmetry was tested first. For [[4, 2], [2, 3]] the factor starts with 2
        // and 1, leaving the pivot 3 - 1 = 2, which passes; for [[1, 2], [2, 1]] the second pivot
        // is 1 - 4 = -3 and the block is refused.
        for (std::size_t j = 0; j < d; ++j) {
            double diag = m[j * d + j];
            for (std::size_t q = 0; q < j; ++q)
                diag -= l[j * d + q] * l[j * d + q];
            // Must come before the square root and the divisions by it. Written as a negation so
            // that a NaN pivot is refused too.
            if (!(diag > 0))
                return false;
            l[j * d + j] = std::sqrt(diag);
            for (std::size_t i = j + 1; i < d; ++i) {
                double v = m[i * d + j];
                for (std::size_t q = 0; q < j; ++q)
                    v -= l[i * d + q] * l[j * d + q];
                l[i * d + j] = v / l[j * d + j];
            }
        }
    }
    return true;
}

// A square matrix's inverse (row-major), as the covariance of a Mahalanobis metric gives it.
std::vector<double> inverted(const std::vector<double> &a, std::size_t d)
{
    using RowMajor = Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>;
    // The map reads the caller's buffer in place, so the matrix must already be known to be d x d;
    // densityMetric checks the shape before it calls. Full pivoting reveals the rank, which is
    // what isInvertible goes by.
    const Eigen::FullPivLU<RowMajor> lu(Eigen::Map<const RowMajor>(a.data(), Eigen::Index(d), Eigen::Index(d)));
    if (!lu.isInvertible())
        throw ValueError("Singular matrix");
    std::vector<double> inv(d * d);
    // Assigning through the map writes the result straight into inv, in the same row-major layout
    // as the input.
    Eigen::Map<RowMajor>(inv.data(), Eigen::Index(d), Eigen::Index(d)) = lu.inverse();
    return inv;
}

// The `metric_params` of a density method: none, or a dict.
Dict metricParams(const Params &p, const Dict &parm, const char *estimator)
{
    // A missing keyword and None both become an empty dict, for which densityMetric's loop has
    // nothing to do.
    if (!p.has("metric_params") || p.isNone("metric_params"))
        return {};
    const QVariant given = parm.value("metric_params");
    if (!Dict::isDict(given))
        throw ValueError(QStringLiteral("The 'metric_params' parameter of %1 must be an instance of 'dict' or None. "
                                        "Got %2 instead.")
                             .arg(QLatin1String(estimator), pyRepr(given)));
    return given.value<Dict>();
}

// The metric a density method's `metric` and `metric_params` name. In the params, "p" wins over
// the estimator's own p; "V" gives "seuclidean" its column variances and "mahalanobis" the
// covariance it inverts, "VI" the latter's inverse itself; any other key is refused as the
// metric's constructor refuses it.
Metric densityMetric(const QString &name, double power, const Dict &extra, std::size_t d)
{
    const bool seuclidean = name == "seuclidean", mahalanobis = name == "mahalanobis";
    // Left empty until the key is seen, so that the checks after the loop can tell a missing V or
    // VI from one with a wrong shape.
    std::optional<NumberArray> v, vi;
    for (const auto &[key, value] : extra) {
        const PyKind kind = pyKind(value);
        // A "p" that is not an int or a float, or one given with seuclidean or mahalanobis, fails
        // this test and ends in the last branch as an unexpected keyword.
        if (!seuclidean && !mahalanobis && key == QLatin1String("p") && (kind == PyKind::Int || kind == PyKind::Float))
            power = value.toDouble();
        else if ((seuclidean || mahalanobis) && key == QLatin1String("V"))
            v = numberArray(extra, "V");
        else if (mahalanobis && key == QLatin1String("VI"))
            vi = numberArray(extra, "VI");
        else
            throw TypeError("__init__() got an unexpected keyword argument '" + key + "'");
    }
    // Only built after the loop, because a "p" in the dict may have replaced the power by then.
    Metric m = metricNamed(name, power);
    const auto n = qsizetype(d);
    if (seuclidean) {
        // No variances are worked out from the data in their place: without V the metric is
        // refused.
        if (!v)
            throw TypeError("__init__() takes exactly 1 positional argument (0 given)");
        if (v->shape.size() != 1)
            throw ValueError(
                QStringLiteral("Buffer has wrong number of dimensions (expected 1, got %1)").arg(v->shape.size()));
        if (v->shape[0] != n)
            throw ValueError("SEuclidean dist: size of V does not match");
        m.scale = v->values;
    } else if (mahalanobis) {
        if (!v && !vi)
            throw ValueError("Must provide either V or VI for Mahalanobis distance");
        // When both are given VI wins. V has still been converted to numbers by then, so a
        // malformed V fails, but its shape and invertibility are not looked at.
        const NumberArray &given = vi ? *vi : *v;
        if (given.shape.size() < 2)
            throw ValueError(QStringLiteral("%1-dimensional array given. Array must be at least two-dimensional")
                                 .arg(given.shape.size()));
        // Arrays of three or more levels also end here, since only fewer than two are caught
        // above.
        if (given.shape.size() != 2 || given.shape[0] != given.shape[1])
            throw ValueError("V/VI must be square");
        if (given.shape[0] != n)
            throw ValueError("Mahalanobis dist: size of V does not match");
        // The scale holds the d x d inverse whichever key was given, whereas for seuclidean it
        // holds d variances.
        m.scale = vi ? vi->values : inverted(v->values, d);
    }
    return m;
}

// "precomputed": the scaled columns read as distances, which needs a square matrix of no
// negative values (that is, all zeros, whose Euclidean distances are those zeros again).
void requireDistanceMatrix(std::size_t rows, std::size_t cols, const std::vector<double> &values)
{
    // Standardising centres each column on 0, so a column with any spread has a negative entry: 1
    // and 3 become -1 and 1. That is why only constant columns get past the loop below. DBSCAN and
    // OPTICS call this and then leave their metric at its default.
    if (rows != cols)
        throw ValueError(
            QStringLiteral("Precomputed matrix must be a square matrix. Input is a %1x%2 matrix.").arg(rows).arg(cols));
    for (double v : values)
        if (v < 0)
            throw ValueError("Negative values in data passed to precomputed distance matrix.");
}

}  // namespace

Groupingengine::Groupingengine(const Samples &data, const Dict &parm)
    : m_data(data.values.begin(), data.values.end()), m_rows(data.rows), m_cols(data.cols), m_clusterparm(parm)
{
    // Runs for every engine built, so a table row lacking one of its functions shows up at once
    // instead of when its method is first picked. It is a logic_error because the table is at
    // fault, not the user's input.
    for (const MethodRow &row : methodRows())
        if (!row.call || !row.parm)
            throw std::logic_error(std::string("clustering method without a runner: ") + row.key);
    // Has to come last, as it reads the samples, the sizes and the parameters that the initialiser
    // list has stored.
    preparecluster();
}

// Sets the state the runners depend on. The method name is stored without being compared with the
// table, so an unknown one goes unnoticed until run_fit looks it up.
void Groupingengine::preparecluster()
{
    m_methods = m_clusterparm.at("methods").toString();
    const QVariant &fit = m_clusterparm.at("fitparm");
    if (!Dict::isDict(fit))
        throw TypeError("fitparm must be a dict");
    m_fitparm = fit.value<Dict>();
    // The scaler is fitted on the very rows it then transforms. The raw values stay in m_data, and
    // the scaled ones go to m_fitdata, which the precomputed checks read.
    m_fitdata = StandardScaler::fit({m_data, m_rows, m_cols}).transform({m_data, m_rows, m_cols});
    // Testing after the scaling catches a NaN or infinity from the sheet as well as one that the
    // scaling arithmetic produces, so no runner starts on such values.
    for (double v : m_fitdata)
        if (!std::isfinite(v))
            throw ValueError("Input contains NaN, infinity or a value too large for dtype('float64').");
}

MethodTable Groupingengine::clusterinfo()
{
    MethodTable table;
    for (const MethodRow &row : methodRows()) {
        // The lambda keeps this pointer together with `this`, so an entry of the table must not be
        // called once the engine is gone.
        Runner call = row.call;
        table.insert(QString::fromLatin1(row.key),
                     MethodEntry{row.parm(), [this, call](Dict &p) { return (this->*call)(p); }, row.maxRows});
    }
    return table;
}

Labels Groupingengine::run_fit()
{
    MethodTable table = clusterinfo();
    // The runner receives the stored dict itself, not a copy: a key that a runner takes out, as
    // tvnOPTICS does with "eps", is missing from m_fitparm afterwards.
    return table.at(m_methods).call(m_fitparm);
}

// The limit itself is still allowed: with 20000, a sheet of 20000 rows passes and one of 20001 is
// refused. Runners with a limit call this first, so an oversized sheet is reported before any bad
// keyword.
void Groupingengine::checkRows(const char *method, std::size_t limit) const
{
    if (m_rows > limit)
        throw ValueError(QString::fromLatin1(method) + " takes at most " + QString::number(limit) +
                         " rows; this sheet has " + QString::number(m_rows) + ".");
}

// The one runner that also records the settings it ran with, in m_runnerparm.
Labels Groupingengine::kmeansTVN(Dict &parm)
{
    const Params p(
        parm, "KMeans",
        {"n_clusters", "init", "n_init", "max_iter", "tol", "verbose", "random_state", "copy_x", "algorithm"});
    KMeansOptions o;
    o.nClusters = std::size_t(p.integer("n_clusters", 8, 1));
    const QString init = p.choice("init", "k-means++", kInits);
    o.randomInit = init == "random";
    // A QVariant because the record may hold a number or the word "auto" as given. When the
    // keyword is missing, o.nInit keeps the default of KMeansOptions while the record says 10, so
    // those two values have to be kept equal.
    QVariant nInit = 10LL;
    if (p.has("n_init")) {
        const QVariant given = parm.value("n_init");
        // "auto" means 10 starts for random centres and 1 for k-means++, which is why init must be
        // read before this.
        if (pyKind(given) == PyKind::Str && given.toString() == "auto") {
            o.nInit = o.randomInit ? 10 : 1;
            nInit = given;
        } else {
            o.nInit = int(p.integer("n_init", 10, 1, 1 << 30));
            nInit = qlonglong(o.nInit);
        }
    }
    o.maxIter = int(p.integer("max_iter", 300, 1, 1 << 30));
    o.tol = p.real("tol", 1e-4, 0, true);
    // These three are only read for the record below; KMeansOptions gets none of them.
    const qlonglong verbose = p.integer("verbose", 0, 0);
    const bool copyX = p.boolean("copy_x", true);
    const QString algorithm = p.choice("algorithm", "lloyd", {"lloyd", "elkan", "auto", "full"});
    const std::uint64_t seed = p.seed();
    o.seed = seed;
    const KMeansResult r = kmeans(fitSamples(), o);
    // Filled after the fit has returned, so a fit that throws leaves the previous record as it
    // was.
    m_runnerparm = Dict{{"algorithm", algorithm},
                        {"copy_x", copyX},
                        {"init", init},
                        {"max_iter", qlonglong(o.maxIter)},
                        {"n_clusters", qlonglong(o.nClusters)},
                        {"n_init", nInit},
                        {"random_state", qlonglong(seed)},
                        {"tol", o.tol},
                        {"verbose", verbose}};
    return widen(r.labels);
}

Labels Groupingengine::tvnMBK(Dict &parm)
{
    const Params p(parm, "MiniBatchKMeans",
                   {"n_clusters", "init", "max_iter", "batch_size", "verbose", "compute_labels", "random_state", "tol",
                    "max_no_improvement", "init_size", "n_init", "reassignment_ratio"});
    MiniBatchOptions o;
    o.nClusters = std::size_t(p.integer("n_clusters", 8, 1));
    o.randomInit = p.choice("init", "k-means++", kInits) == "random";
    o.maxIter = int(p.integer("max_iter", 100, 0, 1 << 30));
    o.batchSize = std::size_t(p.integer("batch_size", 1024, 1));
    // Read without being used, as is "reassignment_ratio" further down: MiniBatchOptions is not
    // given any of them.
    p.integer("verbose", 0, 0);
    p.boolean("compute_labels", true);
    o.seed = p.seed();
    o.tol = p.real("tol", 0.0, 0, true);
    // None is passed on as 0, the same value an explicit 0 gives.
    o.maxNoImprovement = p.isNone("max_no_improvement") ? 0 : int(p.integer("max_no_improvement", 10, 0, 1 << 30));
    // None and a missing keyword both give 0. The minimum of 1 keeps a size the user chose from
    // being mistaken for that.
    o.initSize = p.isNone("init_size") ? 0 : std::size_t(p.integer("init_size", 0, 1));
    o.nInit = 3;
    // Three cases: a missing keyword keeps the 3 set above, "auto" gives 3 for random centres and
    // 1 for k-means++, and anything else has to be an integer of at least 1.
    if (p.has("n_init")) {
        const QVariant given = parm.value("n_init");
        if (pyKind(given) == PyKind::Str && given.toString() == "auto")
            o.nInit = o.randomInit ? 3 : 1;
        else
            o.nInit = int(p.integer("n_init", 3, 1, 1 << 30));
    }
    p.real("reassignment_ratio", 0.01, 0, true);
    return widen(miniBatchKMeans(fitSamples(), o));
}

Labels Groupingengine::dbscanTVN(Dict &parm)
{
    const Params p(parm, "DBSCAN",
                   {"eps", "min_samples", "metric", "metric_params", "algorithm", "leaf_size", "p", "n_jobs"});
    DbscanOptions o;
    // The bound 0 is itself excluded, which matches the check that dbscan makes again on its own.
    o.eps = p.real("eps", 0.5, 0, false);
    o.minSamples = std::size_t(p.integer("min_samples", 5, 1));
    const QString metric = p.choice("metric", "euclidean", metricNames() + QStringList{"precomputed"});
    // The choice and the leaf size have no effect on the fit: dbscan takes its grid for Euclidean
    // rows and a scan of all rows for other metrics.
    p.choice("algorithm", "auto", {"auto", "ball_tree", "kd_tree", "brute"});
    p.integer("leaf_size", 30, 1);
    const double power = p.isNone("p") ? 2 : p.real("p", 2, 0, true);
    const Dict extra = metricParams(p, parm, "DBSCAN");
    // The lowest possible minimum lets negative counts through, and the number is not used. None
    // is skipped because it is not an integer.
    if (!p.isNone("n_jobs"))
        p.integer("n_jobs", 1, std::numeric_limits<qlonglong>::min());
    if (metric == "precomputed") {
        requireDistanceMatrix(m_rows, m_cols, m_fitdata);
    } else {
        o.metric = densityMetric(metric, power, extra, m_cols);
        // Tests the power held by the finished metric rather than the keyword, since a "p" in
        // metric_params may have replaced it.
        if ((metric == "minkowski" || metric == "p") && o.metric.p < 1)
            throw ValueError("p must be greater or equal to one for minkowski metric");
        // Haversine distance is defined on pairs of latitude and longitude, hence exactly two
        // columns.
        if (metric == "haversine" && m_cols != 2)
            throw ValueError("Haversine distance only valid in 2 dimensions");
    }
    return widen(dbscan(fitSamples(), o));
}

Labels Groupingengine::tvnGMM(Dict &parm)
{
    const Params p(parm, "GaussianMixture",
                   {"n_components", "covariance_type", "tol", "reg_covar", "max_iter", "n_init", "init_params",
                    "weights_init", "means_init", "precisions_init", "random_state", "warm_start", "verbose",
                    "verbose_interval"});
    MixtureOptions o;
    readMixture(p, o);
    // Signed, to compare directly with the lengths in NumberArray::shape.
    const auto k = qsizetype(o.nComponents), d = qsizetype(m_cols);
    if (p.has("weights_init") && !p.isNone("weights_init")) {
        const NumberArray w = numberArray(parm, "weights_init");
        requireShape(w, {k}, "weights");
        // Dereferencing both iterators is valid because the shape was just checked to be (k,) and
        // k is at least 1, so there is a value to point to.
        const auto [lo, hi] = std::minmax_element(w.values.begin(), w.values.end());
        if (*lo < 0 || *hi > 1)
            throw ValueError(QStringLiteral("The parameter 'weights' should be in the range [0, 1], but got max value "
                                            "%1, min value %2")
                                 .arg(*hi, 0, 'f', 5)
                                 .arg(*lo, 0, 'f', 5));
        double sum = 0;
        for (double v : w.values)
            sum += v;
        // The tolerance is about 1e-5: a sum of 1.000005 passes and 1.0001 does not. The negated
        // form also refuses a NaN sum, which the range test above lets through because comparisons
        // with NaN are false.
        if (!(std::abs(sum - 1) <= 1e-8 + 1e-5 * std::abs(sum)))
            throw ValueError(QStringLiteral("The parameter 'weights' should be normalized, but got sum(weights) = %1")
                                 .arg(sum, 0, 'f', 5));
        o.weightsInit = w.values;
    }
    if (p.has("means_init") && !p.isNone("means_init")) {
        const NumberArray m = numberArray(parm, "means_init");
        requireShape(m, {k, d}, "means");
        // Stored as given, without going through the scaler, so the means have to be written in
        // units of the standardised columns.
        o.meansInit = m.values;
    }
    if (p.has("precisions_init") && !p.isNone("precisions_init")) {
        const NumberArray pr = numberArray(parm, "precisions_init");
        // Read from the dict again because readMixture keeps only the enum. By this point the name
        // has been through the choice made there.
        const QString type = parm.value("covariance_type", QStringLiteral("full")).toString();
        // With 2 components and 3 columns the wanted shapes are (2, 3, 3) for full, (3, 3) for
        // tied, (2, 3) for diag and (2,) for spherical.
        const std::vector<qsizetype> want = type == "full"   ? std::vector<qsizetype>{k, d, d}
                                            : type == "tied" ? std::vector<qsizetype>{d, d}
                                            : type == "diag" ? std::vector<qsizetype>{k, d}
                                                             : std::vector<qsizetype>{k};
        requireShape(pr, want, type + " precision");
        // Full has one matrix per component and tied a single one for all. The other two types
        // hold plain numbers, each of which must be above 0; the negated comparison there refuses
        // NaN as well.
        if (type == "full" || type == "tied") {
            if (!symmetricPositive(pr.values.data(), type == "full" ? std::size_t(k) : 1, std::size_t(d)))
                throw ValueError("'" + type + " precision' should be symmetric, positive-definite");
        } else if (std::any_of(pr.values.begin(), pr.values.end(), [](double v) { return !(v > 0); })) {
            throw ValueError("'" + type + " precision' should be positive");
        }
        o.precisionsInit = pr.values;
    }
    return widen(gaussianMixture(fitSamples(), o).labels);
}

Labels Groupingengine::tvnHDBSCAN(Dict &parm)
{
    checkRows("HDBSCAN", kQuadraticRows);
    // Names such as "memory", "prediction_data" and "core_dist_n_jobs" appear in this list but are
    // not read below, so their values do not influence the labels.
    const Params p(parm, "HDBSCAN",
                   {"min_cluster_size", "min_samples", "cluster_selection_epsilon", "max_cluster_size", "metric",
                    "alpha", "p", "algorithm", "leaf_size", "memory", "approx_min_span_tree", "gen_min_span_tree",
                    "core_dist_n_jobs", "cluster_selection_method", "allow_single_cluster", "prediction_data",
                    "match_reference_implementation"});
    HdbscanOptions o;
    // The kind has to be Int, so 5.0 is refused although it is whole, and so is None. Only then is
    // the value read as an integer and compared with 2.
    if (p.has("min_cluster_size") && pyKind(parm.value("min_cluster_size")) != PyKind::Int)
        throw ValueError("Min cluster size must be a whole number");
    const qlonglong minClusterSize = p.has("min_cluster_size") ? parm.value("min_cluster_size").toLongLong() : 5;
    if (minClusterSize < 2)
        throw ValueError("Min cluster size must be greater than one");
    o.minClusterSize = std::size_t(minClusterSize);
    // A missing keyword and None both leave the default of HdbscanOptions in place.
    if (p.has("min_samples") && !p.isNone("min_samples")) {
        if (pyKind(parm.value("min_samples")) != PyKind::Int || parm.value("min_samples").toLongLong() < 1)
            throw ValueError("Min samples must be a positive integer");
        o.minSamples = std::size_t(parm.value("min_samples").toLongLong());
    }
    if (p.has("cluster_selection_epsilon")) {
        const QVariant eps = parm.value("cluster_selection_epsilon");
        const PyKind kind = pyKind(eps);
        if ((kind != PyKind::Int && kind != PyKind::Float) || eps.toDouble() < 0)
            throw ValueError("Epsilon must be a float value greater than or equal to 0!");
        o.selectionEpsilon = eps.toDouble();
    }
    o.maxClusterSize = std::size_t(p.integer("max_cluster_size", 0, 0));
    const QString metric = p.choice("metric", "euclidean", metricNames());
    if (metric == "minkowski" || metric == "p") {
        if (!p.has("p") || p.isNone("p"))
            throw TypeError("Minkowski metric given but no p value supplied!");
        // The open lower bound lets every power through to the two checks below, which have
        // messages of their own: -1 fails the first, 0.5 the second, and 1 itself is accepted.
        const double power = p.real("p", 2, -std::numeric_limits<double>::infinity(), true);
        if (power < 0)
            throw ValueError("Minkowski metric with negative p value is not defined!");
        if (power < 1)
            throw ValueError("p must be greater than 1");
        o.metric = metricNamed(metric, power);
    } else {
        // For the other metrics a given p is read and then dropped; densityMetric is handed a
        // fixed 2.
        if (!p.isNone("p"))
            p.real("p", 2, -std::numeric_limits<double>::infinity(), true);
        if (metric == "haversine" && m_cols != 2)
            throw ValueError("Haversine distance only valid in 2 dimensions");
        // The empty dict means that seuclidean and mahalanobis get neither V nor VI and end in
        // densityMetric's errors for a missing matrix.
        o.metric = densityMetric(metric, 2, {}, m_cols);
    }
    o.alpha = p.real("alpha", 1.0, 0, false);
    p.choice("algorithm", "best",
             {"best", "generic", "prims_kdtree", "prims_balltree", "boruvka_kdtree", "boruvka_balltree"});
    p.integer("leaf_size", 40, 1);
    // The list has two names, so one flag is enough: false stands for "eom".
    o.leaf = p.choice("cluster_selection_method", "eom", {"eom", "leaf"}) == "leaf";
    o.allowSingleCluster = p.boolean("allow_single_cluster", false);
    return hdbscan(fitSamples(), o);
}

Labels Groupingengine::tvnBGM(Dict &parm)
{
    const Params p(parm, "BayesianGaussianMixture",
                   {"n_components", "covariance_type", "tol", "reg_covar", "max_iter", "n_init", "init_params",
                    "weight_concentration_prior_type", "weight_concentration_prior", "mean_precision_prior",
                    "mean_prior", "degrees_of_freedom_prior", "covariance_prior", "random_state", "warm_start",
                    "verbose", "verbose_interval"});
    BayesianMixtureOptions o;
    readMixture(p, o);
    o.dirichletProcess = p.choice("weight_concentration_prior_type", "dirichlet_process",
                                  {"dirichlet_process", "dirichlet_distribution"}) == "dirichlet_process";
    // Each of these three priors is set only when a real value was given; otherwise the options
    // keep their own default. Zero is excluded, and the fallback 0 is not used since the key is
    // known to be there.
    if (p.has("weight_concentration_prior") && !p.isNone("weight_concentration_prior"))
        o.weightConcentrationPrior = p.real("weight_concentration_prior", 0, 0, false);
    if (p.has("mean_precision_prior") && !p.isNone("mean_precision_prior"))
        o.meanPrecisionPrior = p.real("mean_precision_prior", 0, 0, false);
    if (p.has("degrees_of_freedom_prior") && !p.isNone("degrees_of_freedom_prior"))
        o.degreesOfFreedomPrior = p.real("degrees_of_freedom_prior", 0, 0, false);
    const auto d = qsizetype(m_cols);
    if (p.has("mean_prior") && !p.isNone("mean_prior")) {
        const NumberArray m = numberArray(parm, "mean_prior");
        requireShape(m, {d}, "means");
        o.meanPrior = m.values;
    }
    if (p.has("covariance_prior") && !p.isNone("covariance_prior")) {
        const QString type = parm.value("covariance_type", QStringLiteral("full")).toString();
        const NumberArray c = numberArray(parm, "covariance_prior");
        // An empty shape means a bare number, for which gather has stored exactly one value, so
        // values[0] exists. A positive number goes on to the checks by type, where only spherical
        // accepts it: 0.5 with "full" fails because its shape is () and not (d, d).
        if (c.shape.empty() && !(c.values[0] > 0))
            throw ValueError("The 'covariance_prior' parameter of BayesianGaussianMixture must be None, an array-like "
                             "or a float in the range (0.0, inf). Got " +
                             pyRepr(parm.value("covariance_prior")) + " instead.");
        // Unlike precisions_init, full takes a single matrix here, not one per component, so one
        // block is tested for both types.
        if (type == "full" || type == "tied") {
            requireShape(c, {d, d}, type + " covariance_prior");
            if (!symmetricPositive(c.values.data(), 1, std::size_t(d)))
                throw ValueError("'" + type + " precision' should be symmetric, positive-definite");
        } else if (type == "diag") {
            requireShape(c, {d}, type + " covariance_prior");
            if (std::any_of(c.values.begin(), c.values.end(), [](double v) { return !(v > 0); }))
                throw ValueError("'" + type + " precision' should be positive");
        } else if (!c.shape.empty()) {
            throw TypeError("'>' not supported between instances of 'list' and 'float'");
        }
        o.covariancePrior = c.values;
    }
    return widen(bayesianGaussianMixture(fitSamples(), o).labels);
}

Labels Groupingengine::tvnOPTICS(Dict &parm)
{
    checkRows("OPTICS", kQuadraticRows);
    // Must happen before Params is built from the same dict. The value is needed only at the very
    // end, to cut the ordering into clusters.
    const QVariant eps = parm.take("eps");  // the extraction's eps is not a keyword of OPTICS itself
    const PyKind epsKind = pyKind(eps);
    // There is no fallback: a missing eps and None are refused here just like text.
    if (epsKind != PyKind::Int && epsKind != PyKind::Float)
        throw TypeError("'>' not supported between instances of 'float' and '" + pyTypeName(eps) + "'");
    const Params p(parm, "OPTICS",
                   {"min_samples", "max_eps", "metric", "p", "metric_params", "cluster_method", "eps", "xi",
                    "predecessor_correction", "min_cluster_size", "algorithm", "leaf_size", "memory", "n_jobs"});
    // min_samples and min_cluster_size: an int above 1, or a share of the rows in (0, 1]
    auto sizeOf = [&](const char *key, qlonglong fallback) -> qlonglong {
        // An integer is a count. A fraction is multiplied by the rows, truncated and raised to at
        // least 2: 0.05 gives 10 for 200 rows, but 2 for 20 rows, where the product is only 1.
        if (!p.has(key) || p.isNone(key))
            return fallback;
        if (pyKind(parm.value(QString::fromLatin1(key))) == PyKind::Int)
            return p.integer(key, fallback, 2);
        const double share = p.real(key, 0.5, 0, false, 1);
        return std::max<qlonglong>(2, qlonglong(share * double(m_rows)));
    };
    OpticsOptions o;
    const qlonglong minSamples = sizeOf("min_samples", 5);
    o.maxEps = p.real("max_eps", std::numeric_limits<double>::infinity(), 0, true);
    const QString metric = p.choice("metric", "minkowski", metricNames() + QStringList{"precomputed"});
    const double power = p.real("p", 2, 1, true);
    const Dict extra = metricParams(p, parm, "OPTICS");
    const QString method = p.choice("cluster_method", "xi", {"xi", "dbscan"});
    if (p.has("eps") && !p.isNone("eps"))
        p.real("eps", 0, 0, true);
    // Checked for range and not passed on; OpticsOptions receives only maxEps, the metric and
    // minSamples.
    p.real("xi", 0.05, 0, true, 1);
    p.boolean("predecessor_correction", true);
    // Falls back to the min_samples already resolved to a count, so that one has to be worked out
    // first.
    const qlonglong minClusterSize = sizeOf("min_cluster_size", minSamples);
    p.choice("algorithm", "auto", {"auto", "ball_tree", "kd_tree", "brute"});
    p.integer("leaf_size", 30, 1);
    if (!p.isNone("n_jobs"))
        p.integer("n_jobs", 1, std::numeric_limits<qlonglong>::min());
    // The only use of the minimum cluster size, and the only effect of the chosen cluster_method.
    if (method == "xi" && std::size_t(minClusterSize) > m_rows)
        throw ValueError("min_cluster_size must be no greater than the number of samples (" + QString::number(m_rows) +
                         "). Got " + QString::number(minClusterSize));
    if (metric == "precomputed") {
        requireDistanceMatrix(m_rows, m_cols, m_fitdata);
    } else {
        o.metric = densityMetric(metric, power, extra, m_cols);
        if (metric == "haversine" && m_cols != 2)
            throw ValueError("Haversine distance only valid in 2 dimensions");
        // the reachabilities are pairwise distances, which take the inverse only
        if (metric == "mahalanobis" && !extra.contains("VI"))
            throw ValueError("The 'VI' parameter is required for the mahalanobis metric when Y is passed.");
    }
    o.minSamples = std::size_t(minSamples);
    // The labels are cut from the ordering at the eps taken out at the start, whichever
    // cluster_method was named.
    return extractDbscan(optics(fitSamples(), o), eps.toDouble());
}

Labels Groupingengine::framestackC(Dict &parm)
{
    checkRows("SpectralClustering", kSpectralRows);
    // Worked out in double, so the squared row count cannot overflow. At the limit of 20000 rows
    // it is 2 * 8 * 4e8 = 6.4e9 bytes, or 6.4 GB, which can still be more than the machine has
    // even though checkRows passed.
    const double need = kSpectralMatrices * 8.0 * double(m_rows) * double(m_rows), have = physicalMemoryBytes();
    if (have > 0 && need > have)
        throw ValueError(QStringLiteral("SpectralClustering needs about %1 GB for %2 rows; this computer has %3 GB.")
                             .arg(need / 1e9, 0, 'f', 1)
                             .arg(m_rows)
                             .arg(have / 1e9, 0, 'f', 1));
    const Params p(parm, "SpectralClustering",
                   {"n_clusters", "eigen_solver", "n_components", "random_state", "n_init", "gamma", "affinity",
                    "n_neighbors", "eigen_tol", "assign_labels", "degree", "coef0", "kernel_params", "n_jobs",
                    "verbose"});
    SpectralOptions o;
    o.nClusters = std::size_t(p.integer("n_clusters", 8, 1));
    if (!p.isNone("eigen_solver"))
        p.choice("eigen_solver", "arpack", {"arpack", "lobpcg", "amg"});
    // 0 stands for a number that was not given, whether the keyword is None or missing.
    o.nComponents = p.isNone("n_components") ? 0 : std::size_t(p.integer("n_components", 0, 1));
    o.seed = p.seed();
    o.nInit = int(p.integer("n_init", 10, 1, 1 << 30));
    o.gamma = p.real("gamma", 1.0, 0, true);
    // The one source for both the names offered to the user and the kernel each stands for, so a
    // new affinity needs a single entry. Two names may share a kernel, as "poly" and "polynomial"
    // do.
    static const std::pair<const char *, Affinity> affinities[] = {
        {"rbf", Affinity::Rbf},
        {"nearest_neighbors", Affinity::NearestNeighbors},
        {"laplacian", Affinity::Laplacian},
        {"linear", Affinity::Linear},
        {"poly", Affinity::Poly},
        {"polynomial", Affinity::Poly},
        {"sigmoid", Affinity::Sigmoid},
        {"cosine", Affinity::Cosine},
        {"chi2", Affinity::Chi2},
        {"additive_chi2", Affinity::AdditiveChi2},
        {"precomputed", Affinity::Precomputed},
        {"precomputed_nearest_neighbors", Affinity::NearestNeighbors}};
    QStringList affinityNames;
    for (const auto &[name, kind] : affinities)
        affinityNames << QString::fromLatin1(name);
    const QString affinity = p.choice("affinity", "rbf", affinityNames);
    // Finds a match for any name in the list that choice was given, because that list was made
    // from the same array.
    for (const auto &[name, kind] : affinities)
        if (affinity == QLatin1String(name))
            o.affinity = kind;
    o.nNeighbors = std::size_t(p.integer("n_neighbors", 10, 1));
    // "auto" is let through before the numeric check, which would not accept text; neither form
    // reaches the options.
    if (p.has("eigen_tol") && parm.value("eigen_tol") != QVariant("auto"))
        p.real("eigen_tol", 0, 0, true);
    const QString assign = p.choice("assign_labels", "kmeans", {"kmeans", "discretize", "cluster_qr"});
    // At most one of the two flags is true; both false means the labels are assigned by k-means.
    o.clusterQr = assign == "cluster_qr";
    o.discretize = assign == "discretize";
    o.degree = p.real("degree", 3, 0, true);
    // The open lower bound is needed because this offset may be negative, unlike gamma and degree.
    o.coef0 = p.real("coef0", 1, -std::numeric_limits<double>::infinity(), true);
    // The named kernels take gamma, degree and coef0 from the estimator's own keywords, which
    // overwrite those of kernel_params, and leave every other key out: a dict changes nothing.
    if (p.has("kernel_params") && !p.isNone("kernel_params") && !Dict::isDict(parm.value("kernel_params")))
        throw ValueError("The 'kernel_params' parameter of SpectralClustering must be an instance of 'dict' or None. "
                         "Got " +
                         pyRepr(parm.value("kernel_params")) + " instead.");
    if (!p.isNone("n_jobs"))
        p.integer("n_jobs", 1, std::numeric_limits<qlonglong>::min());
    p.boolean("verbose", false);
    // Every path through this block throws, so spectralClustering is not reached with this
    // affinity. The order of the checks decides which message the user sees: negative values, then
    // shape, then too many neighbours, then the error for what remains.
    if (affinity == "precomputed_nearest_neighbors") {
        // the rows as distances between them: square and not negative, which after scaling leaves
        // two equal rows, too few for the neighbour graph's eigenvectors
        for (double v : m_fitdata)
            if (v < 0)
                throw ValueError("Negative values in data passed to precomputed distance matrix.");
        if (m_rows != m_cols)
            throw ValueError(
                QStringLiteral("Precomputed matrix must be square. Input is a %1x%2 matrix.").arg(m_rows).arg(m_cols));
        if (o.nNeighbors > m_rows)
            throw ValueError(QStringLiteral("Expected n_neighbors <= n_samples,  but n_samples = %1, n_neighbors = %2")
                                 .arg(m_rows)
                                 .arg(o.nNeighbors));
        throw TypeError("Cannot use scipy.linalg.eigh for sparse A with k >= N. Use scipy.linalg.eigh(A.toarray()) or "
                        "reduce k.");
    }
    return widen(spectralClustering(fitSamples(), o));
}

Labels Groupingengine::tvnMSC(Dict &parm)
{
    checkRows("MeanShift", kQuadraticRows);
    const Params p(parm, "MeanShift",
                   {"bandwidth", "seeds", "bin_seeding", "min_bin_freq", "cluster_all", "n_jobs", "max_iter"});
    MeanShiftOptions o;
    // Without a bandwidth, or with None, the option keeps its default. A given one must be above
    // 0.
    if (p.has("bandwidth") && !p.isNone("bandwidth"))
        o.bandwidth = p.real("bandwidth", 0, 0, false);
    if (p.has("seeds") && !p.isNone("seeds")) {
        const NumberArray seeds = numberArray(parm, "seeds");
        // The number of seeds is free, but each must have as many values as there are columns.
        // They are stored as given, so they have to be in units of the standardised columns.
        if (seeds.shape.size() != 2 || seeds.shape[1] != qsizetype(m_cols))
            throw ValueError("the seeds must be points of " + QString::number(m_cols) +
                             " features, not an array of shape " + shapeText(seeds.shape));
        o.seeds = seeds.values;
    }
    o.binSeeding = p.boolean("bin_seeding", false);
    o.minBinFreq = std::size_t(p.integer("min_bin_freq", 1, 1));
    o.clusterAll = p.boolean("cluster_all", true);
    if (!p.isNone("n_jobs"))
        p.integer("n_jobs", 1, std::numeric_limits<qlonglong>::min());
    // Zero iterations are allowed here, whereas kmeansTVN asks for at least one.
    o.maxIter = int(p.integer("max_iter", 300, 0, 1 << 30));
    return meanShift(fitSamples(), o);
}

}  // namespace tvn::cluster
