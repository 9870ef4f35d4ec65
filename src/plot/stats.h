#pragma once
// Statistics behind the distribution artists: numpy's linear percentiles, the five-number
// summary of a box plot with its notch and fliers, and the Gaussian kernel density estimate
// with Scott's or Silverman's bandwidth (the same numbers as the reference's gaussian_kde).
#include <optional>
#include <random>
#include <span>
#include <vector>

#include <QString>

namespace tvn::plot {

// numpy.percentile (linear) of sorted values; q in [0, 100]. NaN when there are none.
double percentileSorted(std::span<const double> sorted, double q);

// Whiskers reach the furthest values within k times the box height of the box (k = 1.5), or the
// given percentiles.
struct Whis {
    double k = 1.5;
    std::optional<std::pair<double, double>> percentiles;
};

struct BoxStats {
    double mean = 0, med = 0, q1 = 0, q3 = 0, iqr = 0;
    double cilo = 0, cihi = 0;  // the notch: med -+ 1.57 iqr / sqrt(n)
    double whislo = 0, whishi = 0;
    std::vector<double> fliers;  // below the low whisker, then above the high one, in data order
    QString label;
};

// The statistics of one data set. NaN values are left out (a NaN would otherwise turn every
// statistic into NaN); with no values left every number is NaN. autorange: whiskers at the
// extremes when the box has no height.
BoxStats boxplotStats(std::span<const double> x, const Whis &whis = {}, bool autorange = false);

// The 95 % confidence interval of the median by bootstrap, as the reference computes it: `n`
// resamples of the values (NaN left out) with replacement, their medians, and those medians'
// 2.5th and 97.5th percentiles. The resampling draws as numpy's legacy generator does, so a
// generator seeded like numpy.random.seed(s) gives the reference's intervals exactly. NaN for no
// values; ValueError for n < 1.
std::pair<double, double> bootstrapMedianInterval(std::span<const double> x, int n, std::mt19937 &gen);

// A one-dimensional Gaussian kernel density estimate.
class GaussianKde {
public:
    // bw: "scott" (default), "silverman", or a number given as text or through `factor`.
    // ValueError for fewer than two values, values without spread and unknown methods.
    explicit GaussianKde(std::span<const double> data, const QString &bw = "scott",
                         std::optional<double> factor = std::nullopt);
    double factor() const { return m_factor; }
    // The kernel's variance: the data's (unbiased) variance times the factor squared.
    double covariance() const { return m_cov; }
    std::vector<double> evaluate(std::span<const double> points) const;

private:
    std::vector<double> m_sorted;
    double m_factor, m_cov;
};

// What a violin shows of one data set: the density at `points` evenly spaced values between the
// extremes, and its mean, median, extremes and quantiles.
struct ViolinStats {
    std::vector<double> coords, vals;
    double mean = 0, median = 0, min = 0, max = 0;
    std::vector<double> quantiles;
};

// A data set of one repeated value gets a spike (1 where the coordinate equals it).
ViolinStats violinStats(std::span<const double> x, int points = 100, const QString &bw = "scott",
                        std::optional<double> factor = std::nullopt, const std::vector<double> &quantiles = {});

}  // namespace tvn::plot
