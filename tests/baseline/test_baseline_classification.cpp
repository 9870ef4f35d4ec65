// The mask, interpolation and wavelet steps of the classification baselines, and the methods'
// handling of positions and parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "baseline/classification.h"
#include "baseline/families.h"

using namespace tvn::baseline;
using tvn::Dict;
using namespace tvn::baseline::classification;

namespace {

Mask maskOf(const std::string &bits)
{
    Mask m;
    for (char c : bits)
        m.push_back(c == '1');
    return m;
}

std::string bitsOf(const Mask &m)
{
    std::string s;
    for (auto v : m)
        s += v ? '1' : '0';
    return s;
}

Vec noisyPeaks(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 0.05);
    Vec y(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double u = double(i) / double(n);
        y[i] = 1.0 + 2.0 * u + 3.0 * std::exp(-std::pow((u - 0.3) / 0.02, 2)) +
               2.0 * std::exp(-std::pow((u - 0.7) / 0.03, 2)) + noise(gen);
    }
    return y;
}

}  // namespace

TEST(BaselineClassification, RefineMaskDropsShortBaselineAndFillsLonePeaks)
{
    struct Case {
        const char *in;
        long long minLength;
        const char *out;
    };
    const Case cases[] = {
        // lone baseline samples go; lone peak samples left between baseline samples are filled
        {"1101001110100111111", 2, "1100001110000111111"},
        {"1101101", 2, "1111111"},
        // stretches shorter than 3 go; one touching an end is credited one extra sample
        {"1101001110100111111", 3, "1100001110000111111"},
        {"0110111000", 3, "0000111000"},
        {"1011", 4, "0011"},
        // a peak sample at an end is never filled
        {"011110", 2, "011110"},
        // minimum length 0 or 1 removes nothing
        {"0101010", 1, "0111110"},
        {"0101010", 0, "0111110"},
        {"1", 2, "1"},
        {"0", 2, "0"},
    };
    for (const auto &c : cases) {
        Mask m = maskOf(c.in);
        refineMask(m, c.minLength);
        EXPECT_EQ(bitsOf(m), c.out) << c.in << " min_length " << c.minLength;
    }
}

TEST(BaselineClassification, AveragedInterpolationAcrossPeakStretches)
{
    const Vec x = {0, 1, 2, 3, 4, 5, 6, 7};
    const Vec y = {1, 3, 9, 9, 9, 5, 7, 2};
    // one stretch [1, 5] between baseline samples 1 and 5; a stretch at the right end [6, 7]
    const Mask mask = maskOf("11000100");
    const auto segs = peakSegments(mask);
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0], std::make_pair(std::size_t(1), std::size_t(5)));
    EXPECT_EQ(segs[1], std::make_pair(std::size_t(5), std::size_t(7)));

    const Vec plain = averagedInterp(x, y, mask, 0);
    // inside: the line between y[1] and y[5]; the stretch ends keep the data
    const Vec expected0 = {1, 3, 3.5, 4, 4.5, 5, 3.5, 2};
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_DOUBLE_EQ(plain[i], expected0[i]) << i;

    const Vec averaged = averagedInterp(x, y, mask, 1);
    // anchors are the means over one sample either side: (1+3+9)/3 at 1 and (9+5+7)/3 at 5
    const double a = 13.0 / 3.0, b = 7.0;
    for (std::size_t i = 2; i < 5; ++i)
        EXPECT_NEAR(averaged[i], a + (b - a) * double(i - 1) / 4.0, 1e-12) << i;
    EXPECT_DOUBLE_EQ(averaged[1], 3.0);
    EXPECT_DOUBLE_EQ(averaged[5], 5.0);
    EXPECT_NEAR(averaged[6], b + ((7.0 + 2.0) / 2.0 - b) / 2.0, 1e-12);

    // unevenly spaced positions: the line follows x, not the index
    const Vec xs = {0, 1, 1.5, 2, 4, 8, 9, 10};
    const Vec uneven = averagedInterp(xs, y, mask, 0);
    EXPECT_NEAR(uneven[3], 3.0 + (5.0 - 3.0) * (2.0 - 1.0) / (8.0 - 1.0), 1e-12);

    // no baseline sample: one line between the means at both ends; all baseline: the data
    const Vec none = averagedInterp(x, y, Mask(8, 0), 1);
    EXPECT_DOUBLE_EQ(none[0], 1.0);
    EXPECT_NEAR(none[4], 2.0 + (4.5 - 2.0) * 4.0 / 7.0, 1e-12);
    EXPECT_EQ(averagedInterp(x, y, Mask(8, 1), 1), y);
}

TEST(BaselineClassification, RollingStdMatchesDirectWindows)
{
    const Vec y = noisyPeaks(300, 7);
    const std::ptrdiff_t n = std::ptrdiff_t(y.size());
    for (std::size_t hw : {1u, 4u, 25u, 400u}) {
        for (int ddof : {0, 1}) {
            const Vec s = paddedRollingStd(y, hw, ddof);
            for (std::ptrdiff_t i = 0; i < n; i += 7) {
                // mirrored ends without repeating the edge sample
                Vec win;
                for (std::ptrdiff_t k = i - std::ptrdiff_t(hw); k <= i + std::ptrdiff_t(hw); ++k) {
                    std::ptrdiff_t j = k % (2 * (n - 1));
                    j = j < 0 ? j + 2 * (n - 1) : j;
                    win.push_back(y[std::size_t(j < n ? j : 2 * (n - 1) - j)]);
                }
                EXPECT_NEAR(s[std::size_t(i)], stdDev(win, ddof), 1e-9) << "hw " << hw << " at " << i;
            }
        }
    }
}

TEST(BaselineClassification, HaarTransformMatchesDirectConvolution)
{
    const Vec y = noisyPeaks(120, 3);
    for (std::int64_t scale : {1, 2, 3, 8, 13, 40}) {
        const Vec w = haarWavelet(std::min<std::size_t>(std::size_t(10 * scale), y.size()), scale);
        // symmetric length, unit energy apart from the zero centre sample of odd scales
        EXPECT_EQ(w.size() % 2, std::size_t(scale % 2));
        const Vec fast = cwtHaar(y, scale);
        const std::ptrdiff_t n = std::ptrdiff_t(y.size()), K = std::ptrdiff_t(w.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (std::ptrdiff_t k = 0; k < K; ++k) {
                const std::ptrdiff_t j = i - K / 2 + k;
                if (j >= 0 && j < n)
                    s += y[std::size_t(j)] * w[std::size_t(k)];
            }
            ASSERT_NEAR(fast[std::size_t(i)], s, 1e-12) << "scale " << scale << " at " << i;
        }
    }
}

// The positions enter only through their spacing (fabc not at all): a shifted, rescaled axis
// gives the same baseline.
TEST(BaselineClassification, PositionsMatterOnlyThroughSpacing)
{
    const std::size_t n = 400;
    const Vec y = noisyPeaks(n, 11);
    Vec x(n), xs(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i) / 1000.0;
        xs[i] = 250.0 + 3.0 * double(i);
    }
    const Dict params = {{"half_window", qlonglong(3)}, {"num_std", qlonglong(5)}};
    for (const char *name : {"dietrich", "golotvin", "std_distribution", "fastchrom", "fabc"}) {
        const MethodEntry *m = findMethod("classification", name);
        ASSERT_TRUE(m && m->fn) << name;
        const bool golotvin = std::string(name) == "golotvin";
        const Dict &pp = golotvin ? params : Dict{};
        const Vec a = fitBaseline(*m, y, x, pp).baseline;
        const Vec b = fitBaseline(*m, y, xs, pp).baseline;
        ASSERT_EQ(a.size(), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_NEAR(a[i], b[i], 1e-9) << name << " at " << i;
    }
}

TEST(BaselineClassification, ParameterHandling)
{
    const std::size_t n = 200;
    const Vec y = noisyPeaks(n, 5);
    Vec x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = double(i);
    struct Case {
        const char *method;
        Dict params;
        bool ok;
    };
    const std::vector<Case> cases = {
        // undeclared keys are padding options of the library: accepted and ignored
        {"golotvin", {{"foo", qlonglong(1)}}, true},
        {"fabc", {{"foo", 2.0}, {"extrapolate_window", qlonglong(4)}}, true},
        {"dietrich", {{"smooth_half_window", qlonglong(0)}, {"return_coef", true}}, true},
        // golotvin with more sections than samples finds no noise level: all samples are baseline
        {"golotvin", {{"sections", qlonglong(1000000000)}}, true},
        {"std_distribution", {{"mode", QString("reflect")}}, false},
        {"golotvin", {{"half_window", qlonglong(1000000000)}}, false},
        {"fastchrom", {{"weights", 1.0}}, false},
        {"fastchrom", {{"half_window", qlonglong(0)}}, false},
        {"std_distribution", {{"interp_half_window", qlonglong(-1)}}, false},
        {"dietrich", {{"poly_order", qlonglong(-1)}}, false},
        {"fabc", {{"lam", 0.0}}, false},
        {"fabc", {{"diff_order", qlonglong(0)}}, false},
        {"fabc", {{"scale", qlonglong(0)}}, false},
        {"fabc", {{"pad_kwargs", QString("edge")}}, false},
    };
    for (const auto &c : cases) {
        const MethodEntry *m = findMethod("classification", c.method);
        ASSERT_TRUE(m && m->fn) << c.method;
        bool ok = true;
        FitResult r;
        try {
            r = fitBaseline(*m, y, x, c.params);
        } catch (const BaselineError &e) {
            ok = false;
            EXPECT_FALSE(std::string(e.what()).empty());
        }
        EXPECT_EQ(ok, c.ok) << c.method << " with " << c.params.firstKey().toStdString();
        if (ok) {
            EXPECT_EQ(r.baseline.size(), n) << c.method;
        }
    }
    // no noise level from the sections: the baseline is the data itself (smoothed by the window)
    const MethodEntry *g = findMethod("classification", "golotvin");
    const Vec same = fitBaseline(*g, y, x, {{"sections", qlonglong(n)}, {"smooth_half_window", qlonglong(0)}}).baseline;
    EXPECT_EQ(same, y);
}

// fastchrom refills a peak stretch until the baseline no longer runs above the data for
// min_fwhm samples in a row, so a dip below a wrongly bridged stretch is followed.
TEST(BaselineClassification, FastchromFollowsDipsInsidePeakStretches)
{
    const std::size_t n = 300;
    Vec y(n), x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = double(i);
        const double t = double(i);
        // flat noisy ends, a broad hump whose middle sinks far below the bridging line
        y[i] = 0.02 * std::sin(1.7 * t) + (t > 60 && t < 240 ? 4.0 - 5.0 * std::exp(-std::pow((t - 150) / 25, 2)) : 0);
    }
    const MethodEntry *m = findMethod("classification", "fastchrom");
    const Dict params = {
        {"half_window", qlonglong(5)}, {"min_fwhm", qlonglong(5)}, {"smooth_half_window", qlonglong(0)}};
    const Vec b = fitBaseline(*m, y, x, params).baseline;
    std::size_t run = 0, longest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        run = y[i] - b[i] < -1e-9 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 5u);
    EXPECT_LT(b[150], 0.0);  // the dip is followed, not bridged at the hump's level
    const Vec once = fitBaseline(*m, y, x,
                                 {{"half_window", qlonglong(5)},
                                  {"min_fwhm", qlonglong(5)},
                                  {"smooth_half_window", qlonglong(0)},
                                  {"max_iter", qlonglong(0)}})
                         .baseline;
    EXPECT_GT(once[150], 1.0);
}

// The Ricker wavelet has unit energy and no response to straight lines, and its transform is
// centred: a narrow bump gives its strongest coefficient at the bump.
TEST(BaselineClassification, RickerTransformIsCentredAndBlindToLines)
{
    for (double a : {2.0, 5.0, 12.0}) {
        const Vec w = rickerWavelet(std::size_t(10 * a), a);
        double energy = 0.0, sum = 0.0;
        for (double v : w) {
            energy += v * v;
            sum += v;
        }
        EXPECT_NEAR(energy, 1.0, 2e-2) << a;
        EXPECT_NEAR(sum, 0.0, 1e-2 * std::sqrt(a)) << a;
    }
    const std::size_t n = 200;
    Vec line(n), bump(n, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        line[i] = 3.0 + 0.5 * double(i);
    for (std::size_t i = 95; i <= 105; ++i)
        bump[i] = std::exp(-std::pow((double(i) - 100.0) / 2.0, 2));
    const Vec cl = cwtRicker(line, 4.0), cb = cwtRicker(bump, 4.0);
    for (std::size_t i = 40; i < n - 40; ++i)
        EXPECT_NEAR(cl[i], 0.0, 1e-3 * line[i]) << i;
    EXPECT_EQ(std::size_t(std::max_element(cb.begin(), cb.end()) - cb.begin()), 100u);
}

// A window of the transform equals the same samples of the whole transform, on both the direct
// path (narrow wavelets) and the FFT path (wide ones), also where the wavelet overhangs the ends.
TEST(BaselineClassification, RickerRangeMatchesWholeTransform)
{
    const std::size_t n = 700;
    Vec data(n);
    for (std::size_t i = 0; i < n; ++i)
        data[i] = std::sin(0.05 * double(i)) + 0.3 * std::cos(0.31 * double(i)) + 1e-3 * double(i % 7);
    for (double a : {3.0, 6.0, 25.0, 90.0}) {
        const Vec whole = cwtRicker(data, a);
        for (const auto &[begin, count] : {std::pair<std::size_t, std::size_t>{0, n}, {150, 400}, {650, 50}}) {
            const Vec part = cwtRickerRange(data, a, begin, count);
            ASSERT_EQ(part.size(), count);
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_NEAR(part[i], whole[begin + i], 1e-11) << "scale " << a << " sample " << begin + i;
        }
    }
    // a long trace goes through the FFT in several blocks: the seams must not show
    Vec longData(30000);
    for (std::size_t i = 0; i < longData.size(); ++i)
        longData[i] = std::sin(0.01 * double(i)) + 0.2 * std::cos(0.7 * double(i)) + 1e-4 * double(i % 13);
    for (double a : {25.0, 140.0}) {
        const Vec whole = cwtRicker(longData, a);
        const Vec part = cwtRickerRange(longData, a, 1000, 27000);
        ASSERT_EQ(part.size(), 27000u);
        for (std::size_t i = 0; i < part.size(); ++i)
            ASSERT_NEAR(part[i], whole[1000 + i], 1e-10) << "scale " << a << " sample " << 1000 + i;
    }
}

// The noise width comes from the Gaussian fitted to the histogram, not from the spread: outliers
// widen the threshold through the histogram's area outside three widths, not through sigma.
TEST(BaselineClassification, CoefficientThresholdFromTheHistogramFit)
{
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0.0, 0.3);
    Vec w(20000);
    for (double &v : w)
        v = noise(rng);
    const CoefficientThreshold plain = gaussianThreshold(w);
    EXPECT_NEAR(plain.sigma, 0.3, 0.015);
    EXPECT_GT(plain.numSigma, 0.6);
    EXPECT_LT(plain.numSigma, 0.7);
    ASSERT_FALSE(plain.rounds.empty());
    EXPECT_LE(plain.rounds.size(), 10u);
    // each round starts where the one before ended
    for (std::size_t i = 1; i < plain.rounds.size(); ++i) {
        EXPECT_EQ(plain.rounds[i].startHeight, plain.rounds[i - 1].height);
        EXPECT_DOUBLE_EQ(std::pow(10.0, plain.rounds[i].startLogSigma), plain.rounds[i - 1].sigma);
    }

    Vec withPeaks = w;
    for (std::size_t i = 0; i < withPeaks.size(); i += 10)
        withPeaks[i] = 5.0 + 0.01 * double(i % 7);
    const CoefficientThreshold peaks = gaussianThreshold(withPeaks);
    EXPECT_NEAR(peaks.sigma, 0.3, 0.03);
    // a tenth of the samples outside the core: up to 10 * 0.1 / 0.9 more widths (the trapezoid
    // counts the outermost bin half)
    EXPECT_GT(peaks.numSigma, 1.2);
    EXPECT_LT(peaks.numSigma, 0.6 + 10 * 0.1 / 0.9);

    // no spread: every coefficient is within the limit
    const CoefficientThreshold flat = gaussianThreshold(Vec(50, 0.25));
    EXPECT_TRUE(std::fabs(0.25) < flat.limit());

    // two clusters far from zero: no Gaussian at zero to fit, a clear failure
    Vec apart(400);
    for (std::size_t i = 0; i < apart.size(); ++i)
        apart[i] = (i % 2 ? 5.0 : -5.0) + 1e-3 * double(i % 5);
    EXPECT_THROW(gaussianThreshold(apart), BaselineError);
}
