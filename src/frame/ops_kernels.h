#pragma once
// Column kernels behind the frame operations: stable orderings, ranks, pairwise statistics and the
// straight-line least-squares fit. They work on plain arrays so that sheets, channels and tools can
// share them without going through a frame.
#include <cstdint>
#include <span>
#include <vector>

#include <QString>

#include "base/memory.h"
#include "frame/buffer.h"

namespace tvn::frame {

// A vector of n value-initialised elements whose storage was advised first.
template <class T> std::vector<T> bigVector(std::size_t n, const T &value = T())
{
    std::vector<T> v;
    v.reserve(n);
    adviseHugePages(v.data(), n * sizeof(T));
    v.resize(n, value);
    return v;
}

// Stable orderings with missing values last whatever the direction (a permutation of row positions).
std::vector<std::int64_t> argsortFloat(std::span<const double> values, bool ascending);
std::vector<std::int64_t> argsortInt(std::span<const std::int64_t> values, bool ascending);
// Texts: a null QString is missing.
std::vector<std::int64_t> argsortText(std::span<const QString> values, bool ascending);

// Re-orders `perm` stably by `values[perm[k]]`: the building block of sorting by several keys
// (apply the keys from last to first).
void stableRefineFloat(std::vector<std::int64_t> &perm, std::span<const double> values, bool ascending);
void stableRefineInt(std::vector<std::int64_t> &perm, std::span<const std::int64_t> values, bool ascending);
void stableRefineText(std::vector<std::int64_t> &perm, std::span<const QString> values, bool ascending);

// Average ranks (1-based; ties share the mean rank) of the given values, none of them missing.
std::vector<double> averageRanks(std::span<const double> values);

// Statistics over the rows where both columns hold a number, as the data-frame library computes
// them: sample covariance (divisor m - 1), Pearson, Spearman (Pearson of average ranks) and
// Kendall's tau-b. Too few rows or no spread give NaN.
double pairCovariance(std::span<const double> x, std::span<const double> y);
double pairPearson(std::span<const double> x, std::span<const double> y);
double pairSpearman(std::span<const double> x, std::span<const double> y);
double pairKendall(std::span<const double> x, std::span<const double> y);

// Straight line y = b0 + b1 x by ordinary least squares over the rows where x and y are numbers,
// with the 95 % prediction interval of a new observation; rows left out get NaN.
struct LineFit {
    std::int64_t nobs = 0;
    double intercept = 0, slope = 0;
    double seIntercept = 0, seSlope = 0;
    double tIntercept = 0, tSlope = 0;
    double pIntercept = 0, pSlope = 0;
    double ciIntercept[2] = {0, 0}, ciSlope[2] = {0, 0};
    double rsquared = 0, rsquaredAdj = 0, fvalue = 0, fPvalue = 0;
    double logLikelihood = 0, aic = 0, bic = 0, durbinWatson = 0, skew = 0, kurtosis = 0;
    double jarqueBera = 0, jarqueBeraP = 0, sigma2 = 0;
    ColumnVector<double> fitted, obsLower, obsUpper;  // columns as they are, no copy
};
// Throws tvn::ValueError when fewer than three complete rows remain or x has no spread.
LineFit fitLine(std::span<const double> x, std::span<const double> y, double alpha = 0.05);
// The regression summary as HTML tables: the fit statistics and the coefficient table.
QString lineFitHtml(const LineFit &fit, const QString &yName, const QString &xName);

}  // namespace tvn::frame

namespace tvn::frame {

// Group numbers of the rows of one key column: equal values share a code, missing values get -1.
// With `sorted` the codes follow the ascending order of the values; otherwise first appearance.
struct Codes {
    ColumnVector<std::int64_t> codes;    // a long table's codes reuse freed column buffers
    std::int64_t count = 0;              // number of distinct values
    std::vector<std::int64_t> firstRow;  // per code, the first row holding it
};
Codes factorizeFloat(std::span<const double> values, bool sorted);
Codes factorizeInt(std::span<const std::int64_t> values, bool sorted);
Codes factorizeText(std::span<const QString> values, bool sorted);
// Distinct values with their first row and number of rows, in order of first appearance, missing
// values left out: what counting factorized codes gives, without a code per row.
struct ValueTally {
    std::vector<std::int64_t> firstRow, counts;
};
ValueTally tallyFloat(std::span<const double> values);
ValueTally tallyInt(std::span<const std::int64_t> values);
// Codes of several keys together (missing in any key gives -1), in the lexicographic order of the
// keys' own codes.
Codes combineCodes(const std::vector<const Codes *> &keys);

// Per-group reductions over float values, skipping missing values as the data-frame library's
// group reductions do: sum of nothing is 0, mean/max/min of nothing NaN, std (divisor n - 1) NaN
// below two values; `len` counts every row of the group.
enum class Agg { Sum, Mean, Max, Min, Std, Len };
std::vector<double> groupReduce(std::span<const double> values, const Codes &groups, Agg agg);
std::vector<std::int64_t> groupReduceInt(std::span<const std::int64_t> values, const Codes &groups, Agg agg);

}  // namespace tvn::frame
