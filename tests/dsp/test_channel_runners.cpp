// The channel's denoise runner: range or whole trace, dispatch by method name, and the denoiser
// stand-in it reaches for "nlm".
#include <gtest/gtest.h>

#include "core/errors.h"
#include "data/tracestore.h"
#include "dsp/denoise.h"
#include "dsp/nlm.h"
#include "dsp_oracle.h"

using namespace tvn;

namespace {

// Callers compare exact results, so this relies on testSignal giving the same samples for the same
// arguments.
TvnChannel channel(size_t n, double fs = 1000.0)
{
    Dict info{{"channelname", "Current"}, {"unit", "pA"}, {"offset", 0.0}, {"fs", fs}};
    return TvnChannel(SampleArray(tvn::testing::testSignal(n, 9)), info);
}

// All three keys are filled in, so a failure test can remove one and know that nothing else is
// missing.
Dict request(const QString &method, const Dict &p, bool index)
{
    return Dict{{"index", index}, {"method", method}, {"parm", p.toVariant()}};
}

}  // namespace

TEST(ChannelRunners, DenoiseWholeOrRange)
{
    const TvnChannel ch = channel(1000);
    // Copied before any run: it is the input for the direct calls and, at the end, the proof that
    // the channel kept its samples.
    const std::vector<double> before(ch.data().span().begin(), ch.data().span().end());
    const Dict med{{"kernel_size", qlonglong(5)}};
    const auto whole = ch.rundenoise(request("medfilt", med, false));
    EXPECT_EQ(whole, medfilt(before, med));
    // The range is half open: 100 to 200 means samples 100 to 199. The result equals filtering
    // those 100 samples cut out on their own, so the filter must not look at neighbours outside
    // the range.
    const auto part = ch.rundenoise(request("medfilt", med, true), SampleRange{100, 200});
    ASSERT_EQ(part.size(), 100u);
    EXPECT_EQ(part, medfilt(std::span<const double>(before).subspan(100, 100), med));
    // LOWESS sees the range's own times, 100 / fs to 199 / fs (the channel's time axis, so equal
    // to rounding to these).
    std::vector<double> t(100);
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = double(100 + i) / 1000.0;
    const Dict lo{{"frac", 0.3}};
    EXPECT_LE(tvn::testing::maxAbsDiff(ch.rundenoise(request("lowess", lo, true), SampleRange{100, 200}),
                                       lowess(std::span<const double>(before).subspan(100, 100), t, lo)),
              1e-9);
    const Dict sg{{"window_length", qlonglong(11)}, {"polyorder", qlonglong(3)}, {"deriv", qlonglong(0)},
                  {"delta", 1.0}, {"mode", "interp"}};
    EXPECT_EQ(ch.rundenoise(request("savgol_filter", sg, false)).size(), 1000u);
    // The level key is present but holds an empty QVariant, which must be accepted, unlike a key
    // that is absent.
    const Dict wv{{"wavelet", "db4"}, {"mode", "symmetric"}, {"level", QVariant()}};
    EXPECT_EQ(ch.rundenoise(request("wavelets", wv, false)).size(), 1000u);
    // The channel is never changed.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), ch.data().span().begin()));
}

// The error type separates two kinds of failure: ValueError for a key whose value cannot be used,
// KeyError for a key that is not there.
TEST(ChannelRunners, DenoiseFailures)
{
    const TvnChannel ch = channel(300);
    const Dict med{{"kernel_size", qlonglong(3)}};
    EXPECT_THROW(ch.rundenoise(request("wavelet", med, false)), ValueError);  // not "wavelets"
    Dict noMethod = request("medfilt", med, false);
    noMethod.remove("method");
    EXPECT_THROW(ch.rundenoise(noMethod), KeyError);
    Dict noParm = request("medfilt", med, false);
    noParm.remove("parm");
    EXPECT_THROW(ch.rundenoise(noParm), KeyError);
    EXPECT_THROW(ch.rundenoise(Dict{{"method", "medfilt"}, {"parm", med.toVariant()}}), KeyError);  // no index
    EXPECT_THROW(ch.rundenoise(request("medfilt", med, true)), ValueError);  // range needed, none given
}

TEST(ChannelRunners, NonLocalMeansStandIn)
{
    // A repeated pulse shape under noise: averaging similar clips must bring it closer to the shape.
    const long long clip = 20, n = 20 * 200;
    // 200 clips of 20 samples make 4000 samples, one second at the rate of 4000 passed below. The
    // pulse period equals clip_size, so the pulse sits at the same place in each clip.
    std::vector<double> clean(static_cast<size_t>(n)), noisy(static_cast<size_t>(n));
    const std::vector<double> noise = tvn::testing::testSignal(size_t(n), 17);
    for (long long i = 0; i < n; ++i) {
        // With a clip of 20, samples 0 to 4 are at 10 and samples 5 to 19 at 0, then the pattern
        // repeats.
        clean[size_t(i)] = (i % clip) < 5 ? 10.0 : 0.0;
        noisy[size_t(i)] = clean[size_t(i)] + (noise[size_t(i)] - std::sin(0.013 * double(i)) -
                                              0.4 * std::sin(0.37 * double(i) + 0.2));
    }
    const Dict p{{"block_size_sec", 1.0}, {"clip_size", clip}, {"whitening_pctvar", 90.0}, {"denom_threshold", 3.0}};
    ::testing::internal::CaptureStdout();
    const std::vector<double> y = nlmdenioise(noisy, 4000, p);
    // Fetching the text also ends the capture. Google Test allows one stdout capture at a time, so
    // this must come before the next CaptureStdout.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Traces done\n");
    // An assertion rather than an expectation, because the loop below indexes y up to n.
    ASSERT_EQ(y.size(), noisy.size());
    double errNoisy = 0, errDenoised = 0;
    for (long long i = 0; i < n; ++i) {
        errNoisy += std::pow(noisy[size_t(i)] - clean[size_t(i)], 2);
        errDenoised += std::pow(y[size_t(i)] - clean[size_t(i)], 2);
    }
    // Both sums run over the same n samples, so this asks for a mean squared error below a fifth
    // of the noisy trace's.
    EXPECT_LT(errDenoised, 0.2 * errNoisy);
    // A rate of 4000.9 tells truncation from rounding, which would give 4001.
    const TvnChannel ch(SampleArray(noisy), Dict{{"channelname", "I"}, {"unit", "pA"}, {"fs", 4000.9}});
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(ch.rundenoise(request("nlm", p, false)), y);  // the integer rate 4000 is passed on
    ::testing::internal::GetCapturedStdout();
    Dict bad = p;
    bad.insert("clip_size", qlonglong(0));
    EXPECT_THROW(nlmdenioise(noisy, 4000, bad), ValueError);
}
