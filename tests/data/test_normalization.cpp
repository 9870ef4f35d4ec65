/*
 * Checks the two rescalings of an array, to the span 0 to 1 and to z-scores, including how each
 * treats NaN and empty input.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/errors.h"
#include "data/normalization.h"

using namespace tvn;

TEST(Normalization, MinMaxOverTheWholeArray)
{
    struct Case {
        std::vector<double> in, out;
    };
    const Case cases[] = {
        {{0, 5, 10}, {0, 0.5, 1}},
        {{-2, 2}, {0, 1}},
        {{1, 2, 3}, {0, 0.5, 1}},
        {{1, 2, 3, 5}, {0, 0.25, 0.5, 1}},  // a 2 by 2 array, flattened row by row
    };
    for (const Case &c : cases) {
        const auto r = normlization(c.in);
        ASSERT_EQ(r.size(), c.out.size());
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_DOUBLE_EQ(r[i], c.out[i]);
    }
    // Equal values leave a span of zero to divide by, and one NaN spoils the minimum and maximum,
    // so every output is NaN.
    for (const auto &in : {std::vector<double>{3, 3, 3}, std::vector<double>{1, NAN, 3}})
        for (double v : normlization(in))
            EXPECT_TRUE(std::isnan(v));
    EXPECT_THROW(normlization({}), ValueError);
}

TEST(Normalization, ZScoresWithPopulationDeviation)
{
    const auto r = standardization(std::vector<double>{2, 4, 4, 4, 5, 5, 7, 9});
    // The mean is 5 and the squared deviations sum to 32, so the deviation is sqrt(32 / 8) = 2 and
    // the first score is (2 - 5) / 2 = -1.5.
    const double expected[] = {-1.5, -0.5, -0.5, -0.5, 0, 0, 1, 2};
    for (size_t i = 0; i < r.size(); ++i)
        EXPECT_NEAR(r[i], expected[i], 1e-15);
    const auto s = standardization(std::vector<double>{1, 2, 3});
    EXPECT_NEAR(s[0], -1.224744871391589, 1e-14);
    EXPECT_NEAR(s[2], 1.224744871391589, 1e-14);
    EXPECT_TRUE(standardization({}).empty());
    for (double v : standardization(std::vector<double>{1, NAN}))
        EXPECT_TRUE(std::isnan(v));
}
