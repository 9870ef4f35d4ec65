// Polynomial least squares and the guesses built on it against the reference numerics, on data of
// one block of rows and of many, and the blocked triangular factor against a dense QR.
#include <gtest/gtest.h>

#include <Eigen/QR>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonObject>

#include "base/errors.h"
#include "dsp_oracle.h"
#include "fit/blockqr.h"
#include "fit/modellibrary.h"
#include "testmodels.h"

using namespace tvn::fit;
using tvn::fit::testing::linspace;
using tvn::fit::testing::noise;
using tvn::testing::fromJson;
using tvn::testing::toJson;

namespace {

bool near(double a, double b, double rel, double abs)
{
    return std::fabs(a - b) <= rel * std::fabs(b) + abs;
}

double maxAbsOf(const Vec &v)
{
    double m = 0;
    for (double e : v)
        m = std::max(m, std::fabs(e));
    return m;
}

double sumOfSquares(const Vec &c, const Vec &x, const Vec &y)
{
    double s = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        double v = 0;
        for (double ck : c)
            v = v * x[i] + ck;
        s += (y[i] - v) * (y[i] - v);
    }
    return s;
}

struct Sample {
    const char *name;
    double from, to;
    std::size_t n;
    // the coefficients of these degrees are well determined: numpy's own rounding moves them by
    // less than 1e-10; the others only the fitted curve's quality is compared
    int conditionedUpTo;
};

const char *kPolyfitScript = R"(
import json, sys, warnings
import numpy as np
warnings.simplefilter('ignore')
d = json.load(sys.stdin)
out = {}
for s in d['samples']:
    x, y = np.array(s['x']), np.array(s['y'])
    fits = []
    for deg in range(0, 8):
        c = np.polyfit(x, y, deg)
        fits.append({'c': [float(v) for v in c], 'rss': float(np.sum((y - np.polyval(c, x)) ** 2))})
    out[s['name']] = fits
print(json.dumps(out))
)";

}  // namespace

// Degrees 0 to 7 on one short block (down to fewer points than terms), exactly one block, many blocks with a short last
// one, x far from zero (powers nearly parallel) and x all equal (rank one): the coefficients equal numpy's where they
// are well determined; elsewhere the fit is as close to the data as numpy's.
TEST(Polyfit, MatchesTheReferenceOverBlocksAndConditions)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy");
    const std::vector<Sample> samples = {
        {"short", -3, 4, 10, 7},
        // fewer points than terms: the least-norm solution
        {"fewerThanTerms", -3, 4, 5, 7},
        {"oneBlock", -3, 4, kQrBlockRows, 7},
        {"manyBlocks", -3, 4, 50'003, 7},
        {"farShort", 1e4, 1e4 + 1, 10, 1},
        {"farMany", 1e4, 1e4 + 1, 50'003, 1},
        {"equalShort", 2.5, 2.5, 10, -1},
        {"equalMany", 2.5, 2.5, 20'000, -1},
    };
    QJsonArray list;
    std::vector<std::pair<Vec, Vec>> data;
    for (const Sample &s : samples) {
        const Vec x = s.from == s.to ? Vec(s.n, s.from) : linspace(s.from, s.to, s.n);
        const Vec u = noise(s.n, 7);
        Vec y(s.n);
        for (std::size_t i = 0; i < s.n; ++i)
            y[i] = std::sin(x[i] - s.from + 0.3 * double(i % 3)) + 0.1 * u[i];
        list.append(QJsonObject{{"name", s.name}, {"x", toJson(x)}, {"y", toJson(y)}});
        data.emplace_back(x, y);
    }
    QString error;
    const QJsonObject ref = tvn::testing::runJsonOracle(kPolyfitScript, QJsonObject{{"samples", list}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const Sample &s = samples[k];
        const auto &[x, y] = data[k];
        const QJsonArray fits = ref.value(s.name).toArray();
        ASSERT_EQ(fits.size(), 8) << s.name;
        for (int degree = 0; degree <= 7; ++degree) {
            SCOPED_TRACE(std::string(s.name) + " degree " + std::to_string(degree));
            const QJsonObject want = fits[degree].toObject();
            const Vec expected = fromJson(want.value("c"));
            const Vec c = polyfit(x, y, degree);
            ASSERT_EQ(c.size(), std::size_t(degree + 1));
            if (degree <= s.conditionedUpTo) {
                const double floor = 1e-12 * maxAbsOf(expected);
                for (std::size_t j = 0; j < c.size(); ++j)
                    EXPECT_TRUE(near(c[j], expected[j], 1e-9, floor)) << j << ": " << c[j] << " vs " << expected[j];
            }
            // the least-squares quality: never a worse fit than numpy's beyond rounding
            const double rss = want.value("rss").toDouble(), ours = sumOfSquares(c, x, y);
            EXPECT_LE(ours, rss * (1 + 1e-9) + 1e-20) << ours << " vs " << rss;
        }
    }
}

// The start values of the models guessed through polyfit, and the step's ranges, equal the
// reference library's on data of many blocks (the catalogue oracle's 121 points stay within one).
TEST(Polyfit, LibraryGuessesMatchTheReferenceOverManyBlocks)
{
    TVN_REQUIRE_PYTHON_MODULES("numpy", "lmfit");
    struct Case {
        const char *model;
        int degree;
    };
    const std::vector<Case> cases = {{"Linear", 0},      {"Quadratic", 0}, {"Polynomial", 3}, {"Polynomial", 7},
                                     {"Exponential", 0}, {"PowerLaw", 0},  {"Step", 0}};
    const std::size_t n = 3 * kQrBlockRows + 17;
    const Vec x = linspace(0.2, 10, n), u = noise(n, 11);
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i)
        y[i] = 3.0 * std::exp(-x[i] / 2.5) + 0.5 * std::tanh(x[i] - 5) + 0.05 * u[i];
    const char *script = R"(
import json, sys
import numpy as np
from lmfit import models
d = json.load(sys.stdin)
x, y = np.array(d['x']), np.array(d['y'])
out = {}
for c in d['cases']:
    kind = {'Linear': models.LinearModel, 'Quadratic': models.QuadraticModel,
            'Exponential': models.ExponentialModel, 'PowerLaw': models.PowerLawModel, 'Step': models.StepModel}
    m = models.PolynomialModel(degree=c['degree']) if c['model'] == 'Polynomial' else kind[c['model']]()
    g = m.guess(y, x=x)
    out[c['model'] + str(c['degree'])] = {k: v.value for k, v in g.items()}
print(json.dumps(out))
)";
    QJsonArray list;
    for (const Case &c : cases)
        list.append(QJsonObject{{"model", c.model}, {"degree", c.degree}});
    QString error;
    const QJsonObject ref =
        tvn::testing::runJsonOracle(script, QJsonObject{{"x", toJson(x)}, {"y", toJson(y)}, {"cases", list}}, &error);
    ASSERT_FALSE(ref.isEmpty()) << error.toStdString();
    for (const Case &c : cases) {
        const std::string key = c.model + std::to_string(c.degree);
        SCOPED_TRACE(key);
        const QJsonObject want = ref.value(QString::fromStdString(key)).toObject();
        const Parameters got = libraryModel(c.model)->guess(y, x, {}, c.degree);
        ASSERT_EQ(got.size(), std::size_t(want.size()));
        for (const Parameter &q : got)
            EXPECT_TRUE(near(q.value, want.value(QString::fromStdString(q.name)).toDouble(), 1e-9, 1e-12))
                << q.name << ": " << q.value;
    }
}

// The blocked factor is the dense QR's R (rows' signs aside): R'R is A'A. Row counts cover fewer
// rows than columns, exactly one block, a last block shorter than the width, many blocks, and so
// many that the stacked triangles are reduced by blocks again.
TEST(BlockTriangle, IsTheFactorOfTheWholeMatrix)
{
    const std::size_t width = 9;
    // a fixed, full-rank matrix of any length: entry (i, j) from i and j alone
    const auto entry = [](std::size_t i, std::size_t j) {
        const double t = double(i % 100'003) / 100'003.0;
        return std::cos(double(j + 1) * 3.1 * t + 0.2 * double(j)) + (i % 7 == j ? 0.5 : 0.0);
    };
    const BlockFill fill = [&](std::size_t begin, std::size_t len, std::span<double> a) {
        ASSERT_EQ(a.size(), len * width);
        for (std::size_t j = 0; j < width; ++j)
            for (std::size_t i = 0; i < len; ++i)
                a[j * len + i] = entry(begin + i, j);
    };
    const auto positive = [](Eigen::MatrixXd r) {
        for (Eigen::Index i = 0; i < r.rows(); ++i)
            if (r(i, i) < 0)
                r.row(i) *= -1;
        return r;
    };
    for (const std::size_t rows :
         {std::size_t(5), kQrBlockRows, kQrBlockRows + 3, 6 * kQrBlockRows + 100, 1000 * kQrBlockRows + 3}) {
        SCOPED_TRACE(rows);
        const Eigen::MatrixXd r = blockTriangle(rows, width, fill);
        const auto height = Eigen::Index(std::min(rows, width));
        ASSERT_EQ(r.rows(), height);
        ASSERT_EQ(r.cols(), Eigen::Index(width));
        for (Eigen::Index j = 0; j < r.cols(); ++j)
            for (Eigen::Index i = j + 1; i < r.rows(); ++i)
                EXPECT_EQ(r(i, j), 0.0) << i << ", " << j;
        if (rows <= 6 * kQrBlockRows + 100) {
            Eigen::MatrixXd a(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(width));
            fill(0, rows, std::span<double>(a.data(), rows * width));
            const Eigen::HouseholderQR<Eigen::MatrixXd> qr(a);
            const Eigen::MatrixXd dense = qr.matrixQR().topRows(height).triangularView<Eigen::Upper>();
            const double diff = (positive(r) - positive(dense)).cwiseAbs().maxCoeff();
            EXPECT_LE(diff, 1e-12 * dense.cwiseAbs().maxCoeff());
        } else {
            // too long to store: the Gram matrix summed row by row
            Eigen::MatrixXd gram = Eigen::MatrixXd::Zero(Eigen::Index(width), Eigen::Index(width));
            std::vector<double> row(width);
            for (std::size_t i = 0; i < rows; ++i) {
                for (std::size_t j = 0; j < width; ++j)
                    row[j] = entry(i, j);
                for (std::size_t j = 0; j < width; ++j)
                    for (std::size_t l = 0; l <= j; ++l)
                        gram(Eigen::Index(j), Eigen::Index(l)) += row[j] * row[l];
            }
            const Eigen::MatrixXd full = gram.selfadjointView<Eigen::Lower>();
            const double diff = (r.transpose() * r - full).cwiseAbs().maxCoeff();
            EXPECT_LE(diff, 1e-10 * full.cwiseAbs().maxCoeff());
        }
    }
}

// The Gram triangle is blockTriangle's R and Q'b (rows' signs aside) where the columns are well apart,
// and blockTriangle's own where they are not: nearly dependent columns, too few rows, a NaN.
TEST(BlockTriangle, GramFactorOnlyWhereTheColumnsAreApart)
{
    struct Case {
        const char *name;
        std::size_t rows, width;
        bool gram;  // the Gram matrix's factor is expected
        std::function<double(std::size_t i, std::size_t j, std::size_t rows)> entry;
    };
    const auto t = [](std::size_t i, std::size_t rows) { return 0.2 + 9.8 * double(i) / double(rows - 1); };
    const auto apart = [&](std::size_t i, std::size_t j, std::size_t rows) {
        return j == 0 ? 1.0 : j == 1 ? t(i, rows) : std::sin(double(i) * 0.37) + 0.1 * t(i, rows);
    };
    const std::vector<Case> cases = {
        {"line and data, many blocks", 5 * kQrBlockRows + 11, 3, true, apart},
        {"line and data, one block", 300, 3, true, apart},
        {"powers up to the seventh", 3 * kQrBlockRows + 17, 9, false,
         [&](std::size_t i, std::size_t j, std::size_t rows) { return std::pow(t(i, rows), double(j)); }},
        {"fewer rows than columns", 1, 3, false, apart},
        {"a NaN", 2 * kQrBlockRows, 3, false,
         [&](std::size_t i, std::size_t j, std::size_t rows) { return i == 77 && j == 1 ? NAN : apart(i, j, rows); }},
    };
    const auto positive = [](Eigen::MatrixXd r) {
        for (Eigen::Index i = 0; i < r.rows(); ++i)
            if (r(i, i) < 0)
                r.row(i) *= -1;
        return r;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const BlockFill fill = [&](std::size_t begin, std::size_t len, std::span<double> a) {
            for (std::size_t j = 0; j < c.width; ++j)
                for (std::size_t i = 0; i < len; ++i)
                    a[j * len + i] = c.entry(begin + i, j, c.rows);
        };
        const Eigen::MatrixXd g = gramTriangle(c.rows, c.width, fill), qr = blockTriangle(c.rows, c.width, fill);
        if (!c.gram) {
            ASSERT_EQ(g.rows(), qr.rows());
            ASSERT_EQ(g.cols(), qr.cols());
            EXPECT_TRUE(g.cwiseEqual(qr).all() || g.hasNaN());
            continue;
        }
        const auto n = Eigen::Index(c.width - 1);
        ASSERT_EQ(g.rows(), n);
        ASSERT_EQ(g.cols(), Eigen::Index(c.width));
        for (Eigen::Index j = 0; j < n; ++j)
            for (Eigen::Index i = j + 1; i < n; ++i)
                EXPECT_EQ(g(i, j), 0.0) << i << ", " << j;
        const Eigen::MatrixXd want = positive(qr).topRows(n);
        EXPECT_LE((positive(g) - want).cwiseAbs().maxCoeff(), 1e-10 * want.cwiseAbs().maxCoeff());
    }
}

TEST(Polyfit, RefusesBadInput)
{
    const Vec x = linspace(0, 1, 5), shorter(4, 1.0), empty;
    EXPECT_THROW(polyfit(x, shorter, 1), tvn::ValueError);
    EXPECT_THROW(polyfit(empty, empty, 1), tvn::ValueError);
    EXPECT_THROW(polyfit(x, x, -1), tvn::ValueError);
    // the guesses that read y at each x refuse lengths that differ instead of reading past one
    for (const char *model : {"Linear", "Exponential", "PowerLaw", "Step"}) {
        EXPECT_THROW(libraryModel(model)->guess(shorter, x, {}, 0), tvn::ValueError) << model;
        EXPECT_THROW(libraryModel(model)->guess(x, shorter, {}, 0), tvn::ValueError) << model;
    }
}
