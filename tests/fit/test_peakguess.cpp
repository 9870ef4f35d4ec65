// Start values of peak sums from the data's distinct peaks, and the flag on parameters the data
// leave undetermined.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "fit/fitmodels.h"
#include "fit/model.h"
#include "fit/peakguess.h"

using namespace tvn::fit;

namespace {

// A histogram of 3000 draws about 30 (sd 5) and 2000 about 55 (sd 6), in 60 bins over [0, 90).
struct Histogram {
    Vec x, y;
};

Histogram bimodal()
{
    std::mt19937 gen(7);
    std::normal_distribution<double> a(30, 5), b(55, 6);
    Histogram h;
    h.y.assign(60, 0.0);
    for (int i = 0; i < 5000; ++i) {
        const double v = i < 3000 ? a(gen) : b(gen);
        const int bin = int(std::floor(v / 1.5));
        if (bin >= 0 && bin < 60)
            h.y[std::size_t(bin)] += 1;
    }
    for (int k = 0; k < 60; ++k)
        h.x.push_back(1.5 * k + 0.75);
    return h;
}

ModelResult fitTwo(const Histogram &h, const Parameters &start)
{
    const FitModelFactory *g = fitModelFactory("Gaussian");
    return fitModel(g->make("comp1_", 0) + g->make("comp2_", 0), h.y, start, h.x);
}

}  // namespace

TEST(DistinctPeaks, SplitsAtValleysAndOrdersByHeight)
{
    struct Case {
        const char *what;
        Vec x, y;
        std::size_t count;
        std::vector<double> tops;
        std::vector<std::pair<double, double>> spans;  // first and last x of each peak's points
    };
    const double nan = std::nan("");
    const Case cases[] = {
        // the shoulder bump at x=2 is higher than the second peak but far less prominent
        {"shoulder", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 9, 8.5, 8.6, 2, 1, 5, 1, 0}, 2, {9, 5}, {{0, 5}, {5, 8}}},
        // a flat top counts once, at its middle; the edges count as peaks
        {"plateau and edge", {0, 1, 2, 3, 4, 5}, {6, 1, 4, 4, 4, 0}, 3, {6, 4}, {{0, 1}, {1, 5}}},
        // x out of order and a non-finite point: sorted first, the NaN left out
        {"unsorted", {4, 0, 3, 1, 2, 5}, {7, 0, 1, 5, nan, 2}, 2, {7, 5}, {{3, 5}, {0, 3}}},
        {"more asked than there are", {0, 1, 2}, {0, 1, 0}, 3, {1}, {{0, 2}}},
        {"nothing asked", {0, 1, 2}, {0, 1, 0}, 0, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<PeakPoints> peaks = distinctPeaks(c.y, c.x, c.count);
        ASSERT_EQ(peaks.size(), c.tops.size());
        for (std::size_t k = 0; k < peaks.size(); ++k) {
            EXPECT_EQ(peaks[k].top, c.tops[k]);
            EXPECT_EQ(peaks[k].x.front(), c.spans[k].first);
            EXPECT_EQ(peaks[k].x.back(), c.spans[k].second);
            EXPECT_EQ(peaks[k].x.size(), peaks[k].y.size());
        }
    }
}

TEST(DistinctPeaks, TwoGaussiansOfABimodalHistogramFindBothModes)
{
    const Histogram h = bimodal();
    const FitModelFactory *g = fitModelFactory("Gaussian");
    ASSERT_TRUE(g && g->peak);
    const Parameters start = guessSum({g, g}, {"comp1_", "comp2_"}, h.y, h.x);
    EXPECT_NEAR(start.value("comp1_center"), 30, 3);
    EXPECT_NEAR(start.value("comp2_center"), 55, 3);

    const ModelResult r = fitTwo(h, start);
    ASSERT_TRUE(r.success);
    EXPECT_NEAR(r.params.value("comp1_center"), 30, 0.5);
    EXPECT_NEAR(r.params.value("comp2_center"), 55, 0.7);
    // the areas are the draws times the bin width
    EXPECT_NEAR(r.params.value("comp1_amplitude"), 3000 * 1.5, 300);
    EXPECT_NEAR(r.params.value("comp2_amplitude"), 2000 * 1.5, 300);
    EXPECT_TRUE(undeterminedParameters(r.params).empty());

    // Both copies from the whole data's guess do not find the two modes. Where the copies stay
    // one peak, the flag shows it; where rounding splits them (the solver's step leaves one of two
    // equal columns still), they end elsewhere.
    Parameters same = g->guess(h.y, h.x, "comp1_", 0);
    same += g->guess(h.y, h.x, "comp2_", 0);
    const ModelResult bad = fitTwo(h, same);
    const double c1 = bad.params.value("comp1_center"), c2 = bad.params.value("comp2_center");
    EXPECT_FALSE(std::fabs(std::min(c1, c2) - 30) < 3 && std::fabs(std::max(c1, c2) - 55) < 3) << c1 << " " << c2;
    if (std::fabs(c1 - c2) < 1e-6 * std::fabs(c1)) {
        EXPECT_FALSE(undeterminedParameters(bad.params).empty());
    }
}

TEST(DistinctPeaks, SumsBeyondThePeaksAndOtherModelsStillStartApart)
{
    const Histogram h = bimodal();
    const FitModelFactory *g = fitModelFactory("Gaussian"), *line = fitModelFactory("Linear");
    // three copies on a smooth curve of two peaks: the third set a width beside the highest
    Vec cx, cy;
    for (int k = 0; k <= 90; ++k) {
        cx.push_back(k);
        cy.push_back(3 * std::exp(-0.5 * std::pow((k - 30) / 5.0, 2)) +
                     2 * std::exp(-0.5 * std::pow((k - 55) / 6.0, 2)));
    }
    ASSERT_EQ(distinctPeaks(cy, cx, 3).size(), 2u);
    const Parameters three = guessSum({g, g, g}, {"a_", "b_", "c_"}, cy, cx);
    EXPECT_NE(three.value("c_center"), three.value("a_center"));
    EXPECT_NE(three.value("c_center"), three.value("b_center"));
    EXPECT_NEAR(std::fabs(three.value("c_center") - three.value("a_center")), three.value("a_sigma"), 1e-12);
    // a peak beside a line keeps the whole data's guess, as it has without a sum
    const Parameters mixed = guessSum({g, line}, {"p_", "l_"}, h.y, h.x);
    EXPECT_EQ(mixed.value("p_center"), g->guess(h.y, h.x, "p_", 0).value("p_center"));
    EXPECT_EQ(mixed.value("l_slope"), line->guess(h.y, h.x, "l_", 0).value("l_slope"));
    EXPECT_THROW(guessSum({g}, {}, h.y, h.x), tvn::ValueError);
}

TEST(UndeterminedParameters, FlagsErrorsFarAboveTheirValues)
{
    Parameters p;
    auto add = [&](const char *name, double value, std::optional<double> err, bool vary = true) {
        Parameter &q = p.add(name, value, vary);
        q.stderror = err;
    };
    add("loose", 424.6, 1.3e10);
    add("exactly", 2.0, 2000.0);  // a thousandfold counts
    add("tight", 424.6, 1.3);
    add("noerror", 1.0, std::nullopt);
    add("zeroerr", 0.0, 0.0);
    add("fixed", 1.0, 1e9, false);
    add("nonfinite", 1.0, INFINITY);
    EXPECT_EQ(undeterminedParameters(p), (std::vector<std::string>{"loose", "exactly"}));
    EXPECT_EQ(undeterminedParameters(p, 1e11), std::vector<std::string>{});
}
