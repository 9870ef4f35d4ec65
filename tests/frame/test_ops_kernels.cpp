/*
 * Checks the sort, group and statistics kernels against answers reached by another route: short
 * literal results, plain loops written in the test, or Python libraries run through the oracle
 * helper. The sort kernels return row permutations, so comparing whole permutations also tests the
 * order of ties. In the group tests, keys first become a Codes value (a code per row, a group
 * count and first rows), and groupReduce then uses it to reduce a column of values. NaN, null text
 * and code -1 mark missing data. Random inputs come from fixed seeds, so a failure can be
 * repeated.
 */
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include "base/errors.h"
#include "frame/ops_kernels.h"
#include "oracle.h"

using namespace tvn::frame;

namespace {

// Copies the codes into a std::vector, so they compare directly with the literal and computed
// vectors in the tests.
std::vector<std::int64_t> plain(const tvn::ColumnVector<std::int64_t> &codes)
{
    return {codes.begin(), codes.end()};
}
// Turns null back into NaN. JSON has no NaN, so the Python script replaces it with null before
// printing.
std::vector<double> toDoubles(const QJsonArray &a)
{
    std::vector<double> v;
    for (const QJsonValue &x : a)
        v.push_back(x.isNull() ? NAN : x.toDouble());
    return v;
}
// The tolerance is relative for large expected values and absolute below 1: with rel 1e-10, a want
// of 200 allows 2e-8, while a want of 0.001 still allows 1e-10.
void expectClose(double got, double want, double rel, const std::string &what)
{
    // NaN is not near anything, itself included, so an expected NaN needs its own check. The
    // reverse case, NaN where a number is wanted, fails in EXPECT_NEAR.
    if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << what;
        return;
    }
    EXPECT_NEAR(got, want, rel * std::max(1.0, std::fabs(want))) << what;
}
}  // namespace

TEST(SortKernels, MissingLastAndStable)
{
    const std::vector<double> v{3, NAN, 1, 3, -0.0, NAN, 0.0, -5};
    // -0.0 in row 4 and 0.0 in row 6 compare equal, so row order decides between them.
    EXPECT_EQ(argsortFloat(v, true), (std::vector<std::int64_t>{7, 4, 6, 2, 0, 3, 1, 5}));
    // Descending is not the ascending result reversed: the equal rows 0 and 3 keep their order and
    // the NaN rows 1 and 5 stay last.
    EXPECT_EQ(argsortFloat(v, false), (std::vector<std::int64_t>{0, 3, 2, 4, 6, 7, 1, 5}));
    const std::vector<std::int64_t> iv{5, -2, 5, 0};
    EXPECT_EQ(argsortInt(iv, false), (std::vector<std::int64_t>{0, 2, 3, 1}));
    const std::vector<QString> tv{"b", QString(), "a", "b", "B"};
    // Upper case sorts before lower case, so "B" in row 4 precedes "a" in row 2, and the null
    // string goes last.
    EXPECT_EQ(argsortText(tv, true), (std::vector<std::int64_t>{4, 2, 0, 3, 1}));

    // two keys: by the first, ties by the second descending
    const std::vector<std::int64_t> k1{1, 0, 1, 0};
    const std::vector<double> k2{1.0, 2.0, 3.0, NAN};
    // The less important key is sorted first: k2 descending gives 2, 1, 0, 3. The stable pass on
    // k1 then moves rows 1 and 3 (key 0) ahead of rows 2 and 0 (key 1) without disturbing the
    // order inside either pair. With the two steps swapped, k2 would become the leading key.
    std::vector<std::int64_t> perm = argsortFloat(k2, false);
    stableRefineInt(perm, k1, true);
    EXPECT_EQ(perm, (std::vector<std::int64_t>{1, 3, 2, 0}));
}

TEST(SortKernels, LongInputMatchesStableSort)
{
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<int> d(-500, 500);
    std::vector<double> v(200'000);
    // One draw decides on NaN, about one row in 1001, and a second gives the value. At most 1001
    // different numbers fill 200,000 rows, so ties are everywhere and an unstable sort would give
    // another permutation.
    for (auto &x : v)
        x = d(rng) == 0 ? NAN : d(rng) * 0.25;
    std::vector<std::int64_t> want(v.size());
    std::iota(want.begin(), want.end(), 0);
    // NaNs count as equal to each other and greater than every number. A bare < would make NaN
    // equivalent to everything, which is not the strict weak ordering that std::stable_sort
    // requires.
    std::stable_sort(want.begin(), want.end(), [&](std::int64_t a, std::int64_t b) {
        if (std::isnan(v[a]) || std::isnan(v[b]))
            return !std::isnan(v[a]) && std::isnan(v[b]);
        return v[a] < v[b];
    });
    EXPECT_EQ(argsortFloat(v, true), want);
}

TEST(GroupKernels, CodesAndReductions)
{
    const std::vector<QString> g{"b", "a", QString(), "b", "a", "c"};
    const Codes c = factorizeText(g, true);
    // Sorted codes follow the order of the texts: a is 0, b is 1, c is 2. The null text in row 2
    // gets -1 and adds nothing to the count.
    EXPECT_EQ(plain(c.codes), (std::vector<std::int64_t>{1, 0, -1, 1, 0, 2}));
    EXPECT_EQ(c.count, 3);
    EXPECT_EQ(c.firstRow, (std::vector<std::int64_t>{1, 0, 5}));
    const std::vector<double> x{1, NAN, 7, 3, 4, NAN};
    // NaN values are skipped: group a sums only the 4, b sums 1 and 3, and c, which has nothing
    // but NaN, gives 0. The 7 lies in the row without a group and appears nowhere.
    EXPECT_EQ(groupReduce(x, c, Agg::Sum), (std::vector<double>{4, 4, 0}));
    // Len counts rows, not values, so the NaN rows of a and c are included.
    EXPECT_EQ(groupReduce(x, c, Agg::Len), (std::vector<double>{2, 2, 1}));
    const auto mean = groupReduce(x, c, Agg::Mean);
    EXPECT_EQ(mean[0], 4);
    EXPECT_EQ(mean[1], 2);
    EXPECT_TRUE(std::isnan(mean[2]));
    const auto sd = groupReduce(x, c, Agg::Std);
    EXPECT_TRUE(std::isnan(sd[0]));  // one value
    // Group b holds 1 and 3 with mean 2: the squared deviations add up to 2 and are divided by n -
    // 1 = 1.
    EXPECT_DOUBLE_EQ(sd[1], std::sqrt(2.0));

    const std::vector<double> k1{2, 1, 2, 1};
    const std::vector<std::int64_t> k2{5, 5, 4, 5};
    const Codes a = factorizeFloat(k1, true), b = factorizeInt(k2, true);
    // The single codes are {1, 0, 1, 0} and {1, 1, 0, 1}. The pairs that occur, ordered by the
    // first key and then the second, are (0,1), (1,0) and (1,1), numbered 0 to 2. The pair (0,0)
    // never occurs and takes no code, hence a count of 3 rather than 4.
    const Codes ab = combineCodes({&a, &b});
    EXPECT_EQ(plain(ab.codes), (std::vector<std::int64_t>{2, 0, 1, 0}));
    EXPECT_EQ(ab.count, 3);
}

// Pairwise statistics and the line fit against the data-frame and statistics libraries.
TEST(StatsKernelsOracle, MatchesPandasAndStatsmodels)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas", "statsmodels");
    // Row 8 lacks x and row 3 lacks z, so each pair of columns has its own complete rows: nine for
    // x with y, eight for x with z. The repeated 2s and 3s in z give the rank methods ties. The
    // script below repeats these lists, so change both together.
    const std::vector<double> x{1, 2, 3, 4, 5, 6, 7, 8, NAN, 10};
    const std::vector<double> y{2.1, 3.9, 6.2, 8.1, 9.7, 12.5, 13.8, 16.3, 18.0, 19.9};
    const std::vector<double> z{5, 3, 3, NAN, 1, 2, 2, 8, 9, 3};
    const QString code = R"PY(
import json, numpy as np, pandas as pd, statsmodels.api as sm
nan = float("nan")
x = [1, 2, 3, 4, 5, 6, 7, 8, nan, 10]
y = [2.1, 3.9, 6.2, 8.1, 9.7, 12.5, 13.8, 16.3, 18.0, 19.9]
z = [5, 3, 3, nan, 1, 2, 2, 8, 9, 3]
df = pd.DataFrame({"x": x, "y": y, "z": z})
out = {}
out["cov"] = df.cov().values.tolist()
for m in ("pearson", "spearman", "kendall"):
    out[m] = df.corr(method=m).values.tolist()
d = df[["x", "y"]].dropna()
res = sm.OLS(d["y"], sm.add_constant(d["x"])).fit()
f = res.get_prediction().summary_frame()
out["fit"] = {"fitted": list(res.fittedvalues), "lower": list(f["obs_ci_lower"]), "upper": list(f["obs_ci_upper"]),
              "params": list(res.params), "bse": list(res.bse), "pvalues": list(res.pvalues),
              "rsquared": res.rsquared, "rsquared_adj": res.rsquared_adj, "fvalue": res.fvalue,
              "f_pvalue": res.f_pvalue, "llf": res.llf, "aic": res.aic, "bic": res.bic}
print(json.dumps(out).replace("NaN", "null"))
)PY";
    const auto py = tvn::testing::runPython(code);
    ASSERT_TRUE(py.ok()) << py.err.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(py.out.toUtf8()).object();
    const std::vector<const std::vector<double> *> cols{&x, &y, &z};
    struct M {
        const char *name;
        double (*f)(std::span<const double>, std::span<const double>);
    };
    const M methods[] = {
        {"cov", pairCovariance}, {"pearson", pairPearson}, {"spearman", pairSpearman}, {"kendall", pairKendall}};
    for (const M &m : methods) {
        const QJsonArray mat = o[m.name].toArray();
        // The full matrix is compared, both triangles included, so each function is also called
        // with its arguments swapped.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double got = m.f(*cols[i], *cols[j]);
                if (i == j && std::string(m.name) == "kendall")
                    got = 1.0;  // the library sets its own diagonal for this method
                expectClose(got, mat[i].toArray()[j].isNull() ? NAN : mat[i].toArray()[j].toDouble(), 1e-12,
                            std::string(m.name) + " " + std::to_string(i) + "," + std::to_string(j));
            }
    }

    const LineFit fit = fitLine(x, y);
    const QJsonObject want = o["fit"].toObject();
    const auto fitted = toDoubles(want["fitted"].toArray());
    const auto lower = toDoubles(want["lower"].toArray());
    const auto upper = toDoubles(want["upper"].toArray());
    // The reference dropped the incomplete row and returns nine entries, while fit.fitted keeps
    // one per input row. k therefore advances only on complete rows: input row 9 is compared with
    // entry 8.
    std::size_t k = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (std::isnan(x[i])) {
            EXPECT_TRUE(std::isnan(fit.fitted[i]));
            continue;
        }
        expectClose(fit.fitted[i], fitted[k], 1e-10, "fitted");
        // the reference's t quantile is itself off by about 1e-10 (Boost's is the accurate one)
        expectClose(fit.obsLower[i], lower[k], 1e-9, "lower");
        expectClose(fit.obsUpper[i], upper[k], 1e-9, "upper");
        ++k;
    }
    // add_constant puts the constant in front of x, so in all three lists index 0 is the intercept
    // and index 1 the slope.
    const auto params = toDoubles(want["params"].toArray());
    const auto bse = toDoubles(want["bse"].toArray());
    const auto pv = toDoubles(want["pvalues"].toArray());
    expectClose(fit.intercept, params[0], 1e-10, "b0");
    expectClose(fit.slope, params[1], 1e-10, "b1");
    expectClose(fit.seIntercept, bse[0], 1e-10, "se b0");
    expectClose(fit.seSlope, bse[1], 1e-10, "se b1");
    expectClose(fit.pIntercept, pv[0], 1e-8, "p b0");
    expectClose(fit.pSlope, pv[1], 1e-8, "p b1");
    expectClose(fit.rsquared, want["rsquared"].toDouble(), 1e-10, "r2");
    expectClose(fit.rsquaredAdj, want["rsquared_adj"].toDouble(), 1e-10, "r2 adj");
    expectClose(fit.fvalue, want["fvalue"].toDouble(), 1e-8, "F");
    expectClose(fit.logLikelihood, want["llf"].toDouble(), 1e-10, "llf");
    expectClose(fit.aic, want["aic"].toDouble(), 1e-10, "aic");
    expectClose(fit.bic, want["bic"].toDouble(), 1e-10, "bic");
    const QString html = lineFitHtml(fit, "B", "A");
    EXPECT_TRUE(html.contains("OLS Regression Results"));
    EXPECT_TRUE(html.contains("<th>A</th>"));
}

TEST(StatsKernels, LineFitNeedsTwoRowsAndSpread)
{
    // The NaN leaves a single complete row, too few for a line.
    EXPECT_THROW(fitLine(std::vector<double>{1, NAN}, std::vector<double>{1, 2}), tvn::ValueError);
    // Three complete rows, but x never varies, so the slope has no defined value.
    EXPECT_THROW(fitLine(std::vector<double>{1, 1, 1}, std::vector<double>{1, 2, 3}), tvn::ValueError);
    // exactly linear: the bounds collapse onto the values
    const LineFit f = fitLine(std::vector<double>{0, 1, 2, 3}, std::vector<double>{1, 3, 5, 7});
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(f.fitted[i], 1 + 2 * i, 1e-12);
        EXPECT_NEAR(f.obsLower[i], 1 + 2 * i, 1e-9);
        EXPECT_NEAR(f.obsUpper[i], 1 + 2 * i, 1e-9);
    }
}

// The fast tau-b against the pair-by-pair definition, with many ties.
TEST(StatsKernels, KendallMatchesPairCounting)
{
    std::mt19937_64 rng(3);
    std::uniform_int_distribution<int> d(0, 9);
    std::vector<double> x(400), y(400);
    // Adding half of x ties y to x, so the expected tau is well away from zero, and the few
    // possible values of both keep ties frequent.
    for (std::size_t k = 0; k < x.size(); ++k) {
        x[k] = d(rng);
        y[k] = d(rng) + 0.5 * x[k];
    }
    double conc = 0, disc = 0, tx = 0, ty = 0, total = 0;
    for (std::size_t i = 0; i < x.size(); ++i)
        for (std::size_t j = i + 1; j < x.size(); ++j) {
            const double dx = x[i] - x[j], dy = y[i] - y[j];
            total += 1;
            // A pair tied in both columns is counted in tx and in ty.
            tx += dx == 0;
            ty += dy == 0;
            if (dx != 0 && dy != 0)
                ((dx > 0) == (dy > 0) ? conc : disc) += 1;
        }
    // Tau-b: of the 400 * 399 / 2 = 79,800 pairs, those tied in x are taken out of one factor and
    // those tied in y out of the other. Tied pairs are neither concordant nor discordant.
    EXPECT_NEAR(pairKendall(x, y), (conc - disc) / std::sqrt((total - tx) * (total - ty)), 1e-12);
}

// Group sums, means and standard deviations equal the library's to the last bit on values that
// lose digits in a plain running sum (large terms of both signs with small ones between), and an
// infinite value gives an infinite sum and mean, not NaN.
TEST(GroupKernels, OracleReductionsAgreeBitForBit)
{
    TVN_REQUIRE_PYTHON_MODULES("pandas");
    const std::size_t n = 200000, groups = 1000;
    std::vector<double> v(n);
    std::vector<std::int64_t> g(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The large term reaches about 5e15, where neighbouring doubles are 1 apart, so the small
        // term is partly rounded away. The script must use the same expression, or the inputs
        // themselves would differ.
        v[i] = double(std::int64_t(i * 7919 % 10007) - 5003) * 1e12 + double(i % 13) * 0.1;
        g[i] = std::int64_t(i % groups);
    }
    v[5] = INFINITY;  // group 5
    const auto r = tvn::testing::runPython(QStringLiteral(R"PY(
import sys, pandas as pd
n, groups = 200000, 1000
v = [float(i * 7919 % 10007 - 5003) * 1e12 + float(i % 13) * 0.1 for i in range(n)]
v[5] = float('inf')
df = pd.DataFrame({'g': [i % groups for i in range(n)], 'v': v})
by = df.groupby('g')['v']
for s in (by.sum(), by.mean(), by.std()):
    print(' '.join(x.hex() for x in s.tolist()))
)PY"));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3);
    // The keys are 0 to 999 and sorted, so code k is key k and lines up with the k-th group of the
    // library, which sorts its groups too.
    const Codes c = factorizeInt(g, true);
    const Agg aggs[] = {Agg::Sum, Agg::Mean, Agg::Std};
    for (int a = 0; a < 3; ++a) {
        SCOPED_TRACE(a);
        const std::vector<double> ours = groupReduce(v, c, aggs[a]);
        const QStringList theirs = lines[a].split(' ');
        ASSERT_EQ(qsizetype(ours.size()), theirs.size());
        int differ = 0;
        for (std::size_t k = 0; k < ours.size(); ++k) {
            // The script prints hexadecimal floats, which strtod reads back exactly; it also
            // accepts inf and nan.
            const double want = std::strtod(theirs[qsizetype(k)].toLatin1().constData(), nullptr);
            // The standard deviation of group 5 still goes through the ordinary comparison below.
            if (k == 5 && a < 2)  // the library's compensation turns these NaN
                EXPECT_EQ(ours[k], INFINITY) << "an infinite value keeps the sum and the mean infinite";
            else if (!(ours[k] == want || (std::isnan(ours[k]) && std::isnan(want))))
                ++differ;
        }
        EXPECT_EQ(differ, 0) << "groups that differ from the library's";
    }
}

// Long key columns are factorized and reduced on several threads: the codes, first rows and
// every group's result equal those of one pass in row order, whatever the keys' layout.
TEST(GroupKernels, LongColumnsOnEveryCoreEqualOnePass)
{
    const std::size_t n = 1'200'007;  // several chunks of rows
    std::mt19937_64 rng(7);
    std::vector<double> v(n);
    std::vector<std::int64_t> iv(n);
    for (std::size_t i = 0; i < n; ++i) {
        v[i] = double(std::int64_t(rng() % 20001) - 10000) * 1e12 + double(i % 13) * 0.1;  // cancelling terms
        iv[i] = std::int64_t(rng() % 1000) - 500;
        if (i % 997 == 3)
            v[i] = NAN;
    }
    struct Layout {
        const char *name;
        std::function<std::int64_t(std::size_t)> key;
    };
    // With n = 1,200,007 the second layout puts rows 0 to 720,003 in group 0 and the rest in
    // groups of up to 37 rows. In the third, only the last ten rows have a key.
    const std::vector<Layout> layouts = {
        {"rising runs of 100, some keys missing",
         [](std::size_t i) { return i % 89 == 0 ? -1 : std::int64_t(i / 100); }},
        {"one group over most chunks, then short ones",
         [n](std::size_t i) { return i < n * 3 / 5 ? 0 : std::int64_t((i - n * 3 / 5) / 37 + 1); }},
        {"missing keys up to the last rows", [n](std::size_t i) { return i + 10 < n ? -1 : std::int64_t(i % 3); }},
        {"keys in no order", [&rng](std::size_t) { return std::int64_t(rng() % 5000); }},
    };
    for (const Layout &l : layouts) {
        SCOPED_TRACE(l.name);
        std::vector<std::int64_t> keys(n);
        // The keys are stored once because the last layout draws from rng: asking it again for the
        // same row would give another key.
        for (std::size_t i = 0; i < n; ++i)
            keys[i] = l.key(i);
        Codes c;  // codes of the keys themselves (missing -1), first rows by one plain pass
        c.codes.assign(keys.begin(), keys.end());
        std::int64_t top = -1;
        for (std::int64_t k : keys)
            top = std::max(top, k);
        c.count = top + 1;
        c.firstRow.assign(std::size_t(c.count), -1);
        // Going backwards, the last write for each key comes from its smallest row.
        for (std::size_t i = n; i-- > 0;)
            if (keys[i] >= 0)
                c.firstRow[std::size_t(keys[i])] = std::int64_t(i);
        // Each group alone is one short pass (or one long group, which is never split).
        std::vector<std::vector<double>> rowsOf(std::size_t(c.count));
        std::vector<std::vector<std::int64_t>> intRowsOf(std::size_t(c.count));
        // Collects each group's values in row order, since the rounding of a floating-point sum
        // depends on the order of its terms.
        for (std::size_t i = 0; i < n; ++i)
            if (keys[i] >= 0) {
                rowsOf[std::size_t(keys[i])].push_back(v[i]);
                intRowsOf[std::size_t(keys[i])].push_back(iv[i]);
            }
        for (const Agg agg : {Agg::Sum, Agg::Mean, Agg::Max, Agg::Min, Agg::Std, Agg::Len}) {
            SCOPED_TRACE(int(agg));
            const std::vector<double> all = groupReduce(v, c, agg);
            const std::vector<std::int64_t> allInt = groupReduceInt(iv, c, agg);
            ASSERT_EQ(all.size(), std::size_t(c.count));
            std::size_t differ = 0, differInt = 0;
            for (std::size_t g = 0; g < all.size(); ++g) {
                // A single group covering all the collected rows: every code is 0.
                Codes one;
                one.codes.assign(rowsOf[g].size(), 0);
                one.count = 1;
                const double alone = groupReduce(rowsOf[g], one, agg)[0];
                differ += !(alone == all[g] || (std::isnan(alone) && std::isnan(all[g])));
                if (agg != Agg::Mean && agg != Agg::Std)
                    differInt += groupReduceInt(intRowsOf[g], one, agg)[0] != allInt[g];
            }
            EXPECT_EQ(differ, 0u) << "groups that differ from one pass";
            EXPECT_EQ(differInt, 0u) << "integer groups that differ from one pass";
        }
        // The keys factorized: ascending codes, or codes in order of first appearance.
        std::vector<std::int64_t> present;
        for (std::int64_t g = 0; g < c.count; ++g)
            if (c.firstRow[std::size_t(g)] >= 0)
                present.push_back(g);
        std::vector<std::int64_t> shifted(n);
        // Steps of 3 leave gaps between the values, so a code cannot pass for its value. In the
        // first layout top is 12,000, so a missing key becomes 12,007, between 12,005 (key 3998)
        // and 12,008 (key 3999).
        for (std::size_t i = 0; i < n; ++i)
            shifted[i] = keys[i] < 0 ? top + 7 : keys[i] * 3 + 11;  // a missing key is one more value here
        for (const bool sorted : {true, false}) {
            SCOPED_TRACE(sorted);
            const Codes f = factorizeInt(shifted, sorted);
            // Indexed by shifted value, so it needs one slot more than the largest, top * 3 + 11;
            // -1 means no code yet. firstRows is indexed by code.
            std::vector<std::int64_t> codeOf(std::size_t(std::max<std::int64_t>(top * 3 + 12, top + 8)), -1), firstRows;
            std::vector<std::int64_t> want(n);
            if (sorted) {
                // Ascending codes: note the first row of each value, then number the values that
                // occur from low to high. In the first layout the 3999 values below 12,007 take
                // codes 0 to 3998, so the missing key gets 3999.
                std::vector<std::int64_t> firstOf(codeOf.size(), -1);
                for (std::size_t i = n; i-- > 0;)
                    firstOf[std::size_t(shifted[i])] = std::int64_t(i);
                for (std::size_t value = 0; value < firstOf.size(); ++value)
                    if (firstOf[value] >= 0) {
                        codeOf[value] = std::int64_t(firstRows.size());
                        firstRows.push_back(firstOf[value]);
                    }
            } else {
                // Codes by first appearance: a value is numbered when its first row is met. In the
                // first layout row 0 has a missing key, so 12,007 gets code 0 here and 11, from
                // row 1, gets code 1.
                for (std::size_t i = 0; i < n; ++i)
                    if (codeOf[std::size_t(shifted[i])] < 0) {
                        codeOf[std::size_t(shifted[i])] = std::int64_t(firstRows.size());
                        firstRows.push_back(std::int64_t(i));
                    }
            }
            for (std::size_t i = 0; i < n; ++i)
                want[i] = codeOf[std::size_t(shifted[i])];
            EXPECT_EQ(f.count, std::int64_t(firstRows.size()));
            EXPECT_TRUE(plain(f.codes) == want);
            EXPECT_TRUE(f.firstRow == firstRows);
        }
    }
}
