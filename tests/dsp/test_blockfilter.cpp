// The blocked forms of the long-trace smoothers against their whole-trace forms: the same numbers
// to the last bit on traces spanning several blocks, with steps placed across block edges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "base/errors.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "dsp/smoothing.h"
#include "dsp/wavelet.h"
#include "dsp/waveletblocks.h"

using namespace tvn;
using namespace tvn::dsp;

namespace {

// Noise on a baseline with blockades, one straddling every multiple of `edge`.
std::vector<double> steppedTrace(std::size_t n, std::size_t edge, unsigned seed = 7)
{
    // A fixed seed keeps the trace the same on each run, so a reported index can be reproduced.
    std::mt19937 gen(seed);
    std::normal_distribution<double> noise(0.0, 3.0);
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = 100.0 + noise(gen);
    // Each blockade reaches from 37 samples before the edge to 55 after it, clipped to the trace:
    // edge 1000 lowers samples 963 to 1054 by 40. The inner min keeps the unsigned subtraction
    // from wrapping when edge is below 37.
    for (std::size_t at = edge; at < n; at += edge)
        for (std::size_t i = at - std::min<std::size_t>(at, 37); i < std::min(n, at + 55); ++i)
            x[i] -= 40.0;
    return x;
}

// Index of the first sample whose bits differ, or -1.
long long firstDifference(const std::vector<double> &a, const std::vector<double> &b)
{
    // Unequal lengths count as a difference at 0, so they can't be taken for the -1 that means
    // equal.
    if (a.size() != b.size())
        return 0;
    // Comparing bytes is stricter than ==: 0.0 and -0.0 differ, and a NaN left in an output is
    // found.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(double)) != 0)
            return (long long)i;
    return -1;
}

// The reference result: transform the whole trace, zero the finest detail levels and transform
// back. wavedec puts the finest levels last, so the loop clears the final `dropped` entries, or
// all of them if there are fewer. The inverse can return one sample more than an odd-length input,
// hence the resize.
std::vector<double> wholeDropFinest(const std::vector<double> &x, int dropped)
{
    const Wavelet &w = wavelet("db4");
    auto c = wavedec(x, w, WaveletMode::Symmetric);
    for (std::size_t k = c.size() >= std::size_t(dropped) ? c.size() - dropped : 0; k < c.size(); ++k)
        std::fill(c[k].begin(), c[k].end(), 0.0);
    std::vector<double> r = waverec(c, w, WaveletMode::Symmetric);
    r.resize(x.size());
    return r;
}

}  // namespace

TEST(WaveletBlocks, EqualsTheWholeTransformBitForBit)
{
    struct Case {
        std::size_t n, block, deepCap;
        int dropped;
    };
    // odd and even lengths, a block that does not divide the trace, the kept level at its
    // shallowest (deepCap above every level) and deepest (deepCap 1), other dropped counts
    const Case cases[] = {
        {40000, 1024, 256, 2},  {40001, 1024, 256, 2},
        {65536, 4096, 1024, 2}, {30011, 1000, 1 << 20, 2},
        {30011, 1000, 1, 2},    {20000, 777, 100, 1},
        {20000, 777, 100, 3},   {2100, 1024, 64, 2},
        {1500, 1024, 64, 2},    {(1 << 19) + 3, 1 << 15, 1 << 12, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "n=" << c.n << " block=" << c.block << " deepCap=" << c.deepCap << " dropped=" << c.dropped);
        // The block size is passed as the edge, so a blockade straddles each block boundary, where
        // a wrong overlap would show.
        const std::vector<double> x = steppedTrace(c.n, c.block);
        // Filled with NaN, so a sample that no block writes is reported as a difference.
        std::vector<double> out(c.n, std::nan(""));
        WaveletBlocking b;
        b.block = c.block;
        b.deepCap = c.deepCap;
        waveletDropFinest(x, wavelet("db4"), c.dropped, out, b);
        EXPECT_EQ(firstDifference(out, wholeDropFinest(x, c.dropped)), -1);
    }
}

TEST(WaveletBlocks, FloatTracesAndOtherFilterLengths)
{
    // float samples are read as the doubles the whole form copies them to
    const std::vector<double> x = steppedTrace(50001, 2048, 3);
    const std::vector<float> xf(x.begin(), x.end());
    // Narrowing to float loses bits, so the reference must start from the widened floats and not
    // from x.
    const std::vector<double> widened(xf.begin(), xf.end());
    WaveletBlocking b;
    b.block = 2048;
    b.deepCap = 300;
    std::vector<double> out(xf.size());
    waveletDropFinest(xf, wavelet("db4"), 2, out, b);
    EXPECT_EQ(firstDifference(out, wholeDropFinest(widened, 2)), -1);

    // The filter length sets how far neighbouring blocks must overlap, so shorter and longer
    // filters than db4 are tried. The reference is spelled out here because wholeDropFinest is
    // tied to db4.
    for (const char *name : {"haar", "db8", "sym5"}) {
        SCOPED_TRACE(name);
        const Wavelet &w = wavelet(name);
        auto c = wavedec(x, w, WaveletMode::Symmetric);
        for (std::size_t k = c.size() - 2; k < c.size(); ++k)
            std::fill(c[k].begin(), c[k].end(), 0.0);
        std::vector<double> whole = waverec(c, w, WaveletMode::Symmetric);
        whole.resize(x.size());
        std::vector<double> blocked(x.size());
        waveletDropFinest(x, w, 2, blocked, b);
        EXPECT_EQ(firstDifference(blocked, whole), -1);
    }
}

TEST(WaveletBlocks, RejectsAnOutputOfAnotherLength)
{
    const std::vector<double> x(100, 1.0);
    std::vector<double> out(99);
    // The output must be as long as the trace; here it is one sample short.
    EXPECT_THROW(waveletDropFinest(x, wavelet("db4"), 2, out), ValueError);
}

TEST(SavgolInPlace, EqualsTheWholeFilterBitForBit)
{
    struct Case {
        std::size_t n;
        long long window, order;
        std::size_t block;
    };
    // Covers odd and even windows, blocks that do not divide the trace, the trivial window of 1,
    // and a trace of two blocks plus one window (2 * 256 + 21 = 533).
    const Case cases[] = {
        {10000, 21, 3, 1000}, {10001, 21, 3, 999}, {5000, 101, 5, 300}, {5000, 1, 0, 256},
        {5000, 4, 2, 256},    {5000, 20, 3, 333},  {700, 21, 3, 256},   {2 * 256 + 21, 21, 3, 256},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "n=" << c.n << " window=" << c.window << " order=" << c.order << " block=" << c.block);
        std::vector<double> x = steppedTrace(c.n, c.block, 11);
        // The reference has to be computed first, because the next call overwrites x.
        const std::vector<double> whole = savgolFilter(x, c.window, c.order);
        savgolFilterInPlace(x, c.window, c.order, c.block);
        EXPECT_EQ(firstDifference(x, whole), -1);
    }
}

TEST(SavgolInPlace, RejectsWhatTheWholeFilterRejects)
{
    std::vector<double> x(10, 1.0);
    // A window of 11 exceeds the 10 samples, and below an order of 5 is not less than its window
    // of 5. Since the filter works in place, both must be refused before a sample is changed,
    // which the last check confirms.
    EXPECT_THROW(savgolFilterInPlace(x, 11, 3), ValueError);
    EXPECT_THROW(savgolFilterInPlace(x, 5, 5), ValueError);
    EXPECT_EQ(x, std::vector<double>(10, 1.0));
}

TEST(WaveletBlocks, AnyRangeInAnyOrderGivesTheWholeNumbers)
{
    const std::vector<double> x = steppedTrace(60001, 4096, 5);
    const std::vector<float> xf(x.begin(), x.end());
    const std::vector<double> wide(xf.begin(), xf.end());
    WaveletBlocking b;
    b.block = 4096;
    b.deepCap = 512;
    // One object per sample type answers all the requests below, so an answer must not depend on
    // which ranges were asked for earlier.
    const WaveletDropFinestRange form(x, wavelet("db4"), 2, b), form32(xf, wavelet("db4"), 2, b);
    const std::vector<double> whole = wholeDropFinest(x, 2), whole32 = wholeDropFinest(wide, 2);
    // backwards, overlapping, single samples, both ends, the whole trace
    const std::pair<std::size_t, std::size_t> ranges[] = {{59000, 60001}, {0, 1},         {30000, 30001}, {100, 9000},
                                                          {8999, 20000},  {60000, 60001}, {0, 60001},     {5, 5}};
    // Ranges are half-open: {60000, 60001} is the last sample and {5, 5} is empty, with nothing to
    // write.
    for (auto [lo, hi] : ranges) {
        SCOPED_TRACE(::testing::Message() << lo << ".." << hi);
        std::vector<double> got(hi - lo), got32(hi - lo);
        form.range(lo, hi, got);
        form32.range(lo, hi, got32);
        EXPECT_EQ(firstDifference(got, {whole.begin() + lo, whole.begin() + hi}), -1);
        EXPECT_EQ(firstDifference(got32, {whole32.begin() + lo, whole32.begin() + hi}), -1);
    }
    std::vector<double> out(10);
    // The buffer fits the 10 samples asked for, but the range ends past the trace's 60001, so the
    // range itself is what gets refused.
    EXPECT_THROW(form.range(60000, 60010, out), ValueError);
    // a trace too short for blocks keeps its whole output and hands out ranges of it
    const std::vector<double> shortTrace = steppedTrace(5000, 4096, 5);
    const WaveletDropFinestRange small(shortTrace, wavelet("db4"), 2, b);
    std::vector<double> part(1000);
    small.range(4000, 5000, part);
    const std::vector<double> shortWhole = wholeDropFinest(shortTrace, 2);
    EXPECT_EQ(firstDifference(part, {shortWhole.begin() + 4000, shortWhole.end()}), -1);
}

TEST(SavgolRange, PiecesGiveTheWholeFilter)
{
    struct Case {
        std::size_t n;
        long long window, order;
        std::size_t piece;
    };
    // odd and even windows, a window as long as the trace, pieces shorter than the window
    const Case cases[] = {{10000, 21, 3, 1000}, {10001, 101, 5, 7}, {5000, 20, 3, 333},
                          {5000, 1, 0, 256},    {101, 101, 4, 10},  {300, 21, 3, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " window=" << c.window << " piece=" << c.piece);
        const std::vector<double> x = steppedTrace(c.n, 977, 13);
        const std::vector<double> whole = savgolFilter(x, c.window, c.order);
        // Built from the length, window and order alone; the samples come in later, piece by
        // piece, through apply.
        const SavgolRange form((long long)c.n, c.window, c.order);
        std::vector<double> got(c.n, std::nan(""));
        for (std::size_t lo = 0; lo < c.n; lo += c.piece) {
            const long long hi = (long long)std::min(c.n, lo + c.piece);
            // reads names the half-open span of input needed for outputs lo to hi, and it must
            // stay inside the trace even for the first and last pieces.
            const auto [a, b] = form.reads((long long)lo, hi);
            ASSERT_LE(0, a);
            ASSERT_LE(b, (long long)c.n);
            const std::vector<double> in(x.begin() + a, x.begin() + b);  // only what it reads
            // The input pointer stands for sample a, not sample lo, while the output pointer
            // stands for sample lo.
            form.apply(in.data(), (long long)lo, hi, got.data() + lo);
        }
        EXPECT_EQ(firstDifference(got, whole), -1);
    }
    // The same limits as for the whole filter: window no longer than the trace, order below the
    // window.
    EXPECT_THROW(SavgolRange(10, 11, 3), ValueError);
    EXPECT_THROW(SavgolRange(10, 5, 5), ValueError);
}

TEST(SosfiltStream, PiecesInOrderGiveTheWholeTracePass)
{
    const SosMatrix sos = butterSos(5, std::vector<double>{0.04}, BandType::Lowpass);
    // Pieces must be multiples of this block length, except the one that ends the trace.
    const std::size_t A = SosfiltStream::pieceAlign();
    struct Case {
        std::size_t n, blocksPerPiece;
    };
    // the whole pass's parallel form (long traces) and its serial one (short), pieces of one and
    // several blocks, a last piece shorter than a block
    const Case cases[] = {{4 * A + 777, 1}, {4 * A + 777, 3}, {5 * A, 2}, {A / 2 + 5, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " blocks per piece=" << c.blocksPerPiece);
        const std::vector<double> x = steppedTrace(c.n, 5000, 17);
        const std::vector<double> whole = sosfilt(sos, x);
        // The stream filters in place, so it works on a copy and x stays as it was.
        std::vector<double> got = x;
        // The filter's state carries over from piece to piece, so each trace needs its own stream
        // and its pieces in order. For n = 4 * A + 777 with 3 blocks, the pieces are 3 * A and A +
        // 777 samples.
        SosfiltStream stream(sos, c.n);
        for (std::size_t lo = 0; lo < c.n; lo += c.blocksPerPiece * A)
            stream.filter(std::span<double>(got).subspan(lo, std::min(c.n - lo, c.blocksPerPiece * A)));
        EXPECT_EQ(firstDifference(got, whole), -1);
    }
    // With 3 * A samples announced, a first piece of A + 1 is neither a multiple of A nor the end
    // of the trace.
    SosfiltStream stream(sos, 3 * A);
    std::vector<double> piece(A + 1, 1.0);
    EXPECT_THROW(stream.filter(piece), ValueError);  // not a whole number of blocks
}
