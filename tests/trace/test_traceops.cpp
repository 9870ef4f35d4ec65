/*
 * Checks the numeric trace operations, the file writers, the superlet map and the extraction
 * workbook against small signals whose right answers can be worked out by hand. Most tests build a
 * channel or vector from sample indices or a known tone, run one operation and compare with
 * literal numbers or a closed formula. Refused input is tried beside accepted input, in places to
 * show that a refusal leaves the data as it was. The last test also runs a background job and
 * pumps Qt events itself until the job's end arrives.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <matio.h>
#include <sndfile.h>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp/superlet.h"
#include "toolbox/signalextraction.h"
#include "trace/traceops.h"
#include "tracefixture.h"

using namespace tvn;
using namespace tvn::trace;
using namespace tvn::trace::testing;

namespace {

// Copies the samples out, so a vector taken before a later write keeps the values it had and can
// be compared with a literal list.
std::vector<double> samplesOf(const TvnChannel &c)
{
    const auto s = c.data().doubles();
    return {s.begin(), s.end()};
}

std::vector<double> ramp(std::size_t n)
{
    std::vector<double> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = double(i);
    return v;
}

}  // namespace

// Masks count in samples of a 100-sample channel. A negative bound counts back from the end (-10
// gives 90), an absent end means the channel's length, and a bound past the end is held at it (500
// gives 100).
TEST(TraceOps, CursorMasksBecomeForwardRanges)
{
    struct Case {
        SampleMask mask;
        SampleSpan expected;
    };
    const Case cases[] = {
        {{10, 30}, {10, 30}},
        {{30, 10}, {10, 30}},  // cursors crossed
        {{20, 20}, {20, 20}},  // equal cursors: empty, never reversed
        {{-10, std::nullopt}, {90, 100}},
        {{50, 500}, {50, 100}},
    };
    for (const Case &c : cases) {
        const SampleSpan s = orderedSpan(c.mask, 100);
        EXPECT_EQ(s, c.expected) << s.first << " " << s.end;
    }
    EXPECT_TRUE(orderedSpan({20, 20}, 100).empty());
}

// A span is half-open, so {3, 5} takes exactly two values, for samples 3 and 4. A single value is
// the one length that may differ from the target's.
TEST(TraceOps, WritingBackFillsTheTargetOrRefusesAMismatch)
{
    auto ch = channel("a", "pA", 10, 10, [](std::size_t i) { return double(i); });
    const std::vector<double> two{-1, -2};
    writeSamples(*ch, SampleSpan{3, 5}, two);
    EXPECT_EQ(samplesOf(*ch), (std::vector<double>{0, 1, 2, -1, -2, 5, 6, 7, 8, 9}));

    const std::vector<double> one{7};
    writeSamples(*ch, SampleSpan{0, 2}, one);  // a scalar fills the range
    EXPECT_EQ(samplesOf(*ch)[0], 7);
    EXPECT_EQ(samplesOf(*ch)[1], 7);
    writeSamples(*ch, std::nullopt, one);  // and the whole channel, keeping its length
    EXPECT_EQ(samplesOf(*ch), std::vector<double>(10, 7));

    // Three values fit neither the two-sample range nor the ten-sample channel. Without a span the
    // channel is not resized to the result, so the length is refused there too.
    const std::vector<double> three{1, 2, 3};
    EXPECT_THROW(writeSamples(*ch, SampleSpan{0, 2}, three), ValueError);
    EXPECT_THROW(writeSamples(*ch, std::nullopt, three), ValueError);
    EXPECT_EQ(samplesOf(*ch), std::vector<double>(10, 7)) << "a refused result writes nothing";
}

TEST(TraceOps, ARangeWriteLeavesWhatOthersReadOfTheSamples)
{
    auto ch = channel("a", "pA", 10, 10, [](std::size_t i) { return double(i); });
    // Kept only as an identity to compare: an unchanged address means that the write did not move
    // the samples to a new buffer.
    const void *before = ch->data().bufferStart();
    const std::vector<double> two{-1, -2};
    writeSamples(*ch, SampleSpan{3, 5}, two);
    EXPECT_EQ(ch->data().bufferStart(), before) << "samples nobody else reads are written in place";

    // A result made from the samples (as a handed-over extraction holds them) keeps its values.
    const SampleArray result = ch->data();
    // The buffer now has a second reader, so this write has to move the channel to its own copy
    // first. Written in place, it would change samples 0 and 1 of the result as well.
    writeSamples(*ch, SampleSpan{0, 2}, two);
    EXPECT_NE(ch->data().bufferStart(), result.bufferStart());
    EXPECT_EQ(samplesOf(*ch), (std::vector<double>{-1, -2, 2, -1, -2, 5, 6, 7, 8, 9}));
    const auto kept = result.doubles();
    EXPECT_EQ(std::vector<double>(kept.begin(), kept.end()), (std::vector<double>{0, 1, 2, -1, -2, 5, 6, 7, 8, 9}));
}

TEST(TraceOps, CuttingRemovesTheMarkedStretchesOfEachChannelAtItsOwnRateAndEveryNaN)
{
    ChannelMap channels;
    // Sample 15 lies at 1.5 s, outside both stretches, so only its being NaN can remove it.
    channels.insert("fast", channel("fast", "pA", 10, 20, [](std::size_t i) { return i == 15 ? NAN : double(i); }));
    channels.insert("slow", channel("slow", "mV", 5, 10, [](std::size_t i) { return double(i); }));
    TracestoreSweep sweep(std::move(channels), "S1");

    // [0.2, 0.5) s twice over (overlapping) and [1.0, 1.2) s.
    const auto removed = cutTimeRanges(sweep, {{0.5, 0.2}, {0.3, 0.5}, {1.0, 1.2}});
    // Counts come in channel order. At 10 Hz the stretches cover samples 2, 3, 4 and 10, 11, which
    // with the NaN makes six; the overlap of the first two ranges is counted once. At 5 Hz they
    // cover samples 1 and 5.
    EXPECT_EQ(removed, (std::vector<std::size_t>{6, 2}));
    const auto fast = samplesOf(sweep["fast"]);
    ASSERT_EQ(fast.size(), 14u);
    EXPECT_EQ(std::vector<double>(fast.begin(), fast.begin() + 4), (std::vector<double>{0, 1, 5, 6}));
    EXPECT_EQ(fast[10], 16) << "the NaN sample goes with the stretches";
    // At 5 Hz the same stretches are samples [1, 2) and [5, 6).
    EXPECT_EQ(samplesOf(sweep["slow"]), (std::vector<double>{0, 2, 3, 4, 6, 7, 8, 9}));
    // A NaN bound names no sample, so the call is refused instead of cutting an arbitrary stretch.
    EXPECT_THROW(cutTimeRanges(sweep, {{0, NAN}}), ValueError);
}

// Eleven samples at 10 Hz run from 0 to 1.0 s. In the first case the line through the points as
// given would reach -0.75 at 0 s and 1.75 at 1 s; with its ends moved outwards it runs from 0 to
// 1.
TEST(TraceOps, TrendLinesSpanTheTraceAndFollowSortedPoints)
{
    // Ends moved to the first and last time: a straight line through the ends removes a ramp.
    const auto flat = piecewiseTrend(11, 10, {QPointF(0.3, 0), QPointF(0.7, 1.0)});
    EXPECT_DOUBLE_EQ(flat.front(), 0);
    EXPECT_DOUBLE_EQ(flat.back(), 1.0);

    // Three points given out of order, the middle one raised: two pieces meeting at 0.5 s.
    const auto tent = piecewiseTrend(11, 10, {QPointF(1.0, 0), QPointF(0.5, 5), QPointF(0, 0)});
    EXPECT_DOUBLE_EQ(tent[0], 0);
    EXPECT_DOUBLE_EQ(tent[5], 5);
    EXPECT_DOUBLE_EQ(tent[10], 0);
    // Sample 2 is at 0.2 s, on the rising piece: 5 * 0.2 / 0.5 = 2. Sample 8 mirrors it on the
    // falling piece.
    EXPECT_DOUBLE_EQ(tent[2], 2);
    EXPECT_DOUBLE_EQ(tent[8], 2);

    // One point gives no line, and two points at the same time give a piece of zero length whose
    // slope is undefined.
    EXPECT_THROW(piecewiseTrend(11, 10, {QPointF(0, 0)}), ValueError);
    EXPECT_THROW(piecewiseTrend(11, 10, {QPointF(0, 0), QPointF(0.5, 1), QPointF(0.5, 2), QPointF(1, 0)}), ValueError);
}

TEST(TraceOps, SpectrumHistogramAndRangeTables)
{
    // 1000 samples at 1000 Hz make the frequency step 1 Hz, and the 50 Hz tone completes whole
    // cycles. Its power therefore belongs at row 50, and the table ends at row 500, half the
    // sampling rate.
    const std::size_t n = 1000;
    const double fs = 1000;
    std::vector<double> sine(n);
    for (std::size_t i = 0; i < n; ++i)
        sine[i] = 3 * std::sin(2 * std::numbers::pi * 50 * double(i) / fs) + 1;

    const auto psd = psdSheet(sine, fs, "pA");
    ASSERT_EQ(psd->data().rowCount(), qsizetype(n / 2 + 1));
    EXPECT_DOUBLE_EQ(psd->data().at(1, 0).toDouble(), fs / double(n));
    EXPECT_DOUBLE_EQ(psd->data().at(n / 2, 0).toDouble(), fs / 2);
    EXPECT_EQ(psd->htinfo().at(0, 0).toString(), "Frequency");
    EXPECT_EQ(psd->htinfo().at(2, 1).toString(), "$pA^2/Hz$");
    // Parseval for the one-sided density: sum(P) * fs / n is the variance (4.5 for amplitude 3).
    double power = 0, peak = 0;
    qsizetype peakRow = 0;
    for (qsizetype r = 0; r < psd->data().rowCount(); ++r) {
        const double p = psd->data().at(r, 1).toDouble();
        power += p * fs / double(n);
        if (p > peak)
            peak = p, peakRow = r;
    }
    // The sine's offset of 1 would add 1 to the sum if it were kept, giving 5.5, so this also
    // checks that the mean is taken out first.
    EXPECT_NEAR(power, 4.5, 0.05);
    EXPECT_EQ(peakRow, 50);
    // Without its mean a constant has nothing left, so every row must be zero to within rounding.
    const auto constant = psdSheet(std::vector<double>(64, 2.5), fs, "pA");
    for (qsizetype r = 0; r < constant->data().rowCount(); ++r)
        EXPECT_NEAR(constant->data().at(r, 1).toDouble(), 0, 1e-20);
    EXPECT_THROW(psdSheet(std::vector<double>{1}, fs, "pA"), ValueError);

    // The values 0 to 240 span 120 bins of width 2. The last row's centre, 239, stands for 238 to
    // 240, so the largest value sits on the upper edge of the last bin.
    const std::vector<double> values = ramp(241);
    const auto hist = histogramSheet(values, "pA");
    ASSERT_EQ(hist->data().rowCount(), 120);
    // bins of width 2 from 0: each row at its bin's centre, so the bars cover their bins
    EXPECT_DOUBLE_EQ(hist->data().at(0, 0).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(hist->data().at(119, 0).toDouble(), 239.0);
    // The heights are a density: height times bin width sums to 1, whatever the number of samples.
    double area = 0;
    for (qsizetype r = 0; r < 120; ++r)
        area += hist->data().at(r, 1).toDouble() * 2.0;
    EXPECT_NEAR(area, 1.0, 1e-12);
    // With no finite value there is no range to divide into bins.
    EXPECT_THROW(histogramSheet(std::vector<double>{NAN, NAN}, "pA"), ValueError);

    // Header row 0 holds the column names and row 2 the units. A unit is cut after 20 characters,
    // which here ends the text at the t of twenty.
    const std::vector<double> t{0, 0.1}, x{4, 5};
    const auto book = rangeWorkbook(t, x, "a unit longer than twenty");
    const Sheetgrid &sheet = *book->at("result");
    EXPECT_EQ(sheet.htinfo().at(0, 0).toString(), "Time");
    EXPECT_EQ(sheet.htinfo().at(0, 1).toString(), "Current");
    EXPECT_EQ(sheet.htinfo().at(2, 1).toString(), "a unit longer than t");
    EXPECT_EQ(sheet.attrinfo().value("model").toString(), "customized");
    EXPECT_EQ(sheet.data().at(1, 1).toDouble(), 5);
}

// The tone makes exactly five cycles over the input, so it joins up with itself at the ends and
// resampling adds no edge error; hence the tight 1e-9. The cases cover shortening, lengthening, an
// odd input length and an unchanged length.
TEST(TraceOps, FourierResamplingKeepsATone)
{
    struct Case {
        std::size_t from, to;
    };
    for (const Case c : {Case{1000, 441}, Case{1000, 2205}, Case{999, 500}, Case{64, 64}}) {
        std::vector<double> x(c.from);
        for (std::size_t i = 0; i < c.from; ++i)
            x[i] = std::cos(2 * std::numbers::pi * 5 * double(i) / double(c.from));
        const auto y = fourierResample(x, c.to);
        ASSERT_EQ(y.size(), c.to);
        // A step of a seventh of the length samples the whole output, for example every 63rd value
        // of 441.
        for (std::size_t i = 0; i < c.to; i += c.to / 7)
            EXPECT_NEAR(y[i], std::cos(2 * std::numbers::pi * 5 * double(i) / double(c.to)), 1e-9)
                << c.from << " -> " << c.to << " at " << i;
    }
}

TEST(TraceOps, SoundAndMatFilesReadBack)
{
    // Samples are scaled by the largest magnitude, here 2, to 32767 and cut towards zero: 0.5 / 2
    // * 32767 = 8191.75 gives 8191. The NaN takes no part in the scaling and becomes 0.
    const auto pcm = toPcm16(std::vector<double>{0.5, -2, 1, NAN});
    EXPECT_EQ(pcm, (std::vector<std::int16_t>{8191, -32767, 16383, 0}));
    // With all samples zero the peak is zero too, and dividing by it has to be avoided.
    EXPECT_EQ(toPcm16(std::vector<double>(5, 0.0)), std::vector<std::int16_t>(5, 0)) << "silence, not NaN";

    QTemporaryDir dir;
    const QString wav = dir.filePath("s.wav");
    writeWav(wav, pcm);
    // Zeroed because libsndfile expects an empty format field when it opens a file for reading; it
    // fills the fields itself.
    SF_INFO info{};
    SNDFILE *f = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
    ASSERT_TRUE(f);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::vector<short> back(4);
    EXPECT_EQ(sf_read_short(f, back.data(), 4), 4);
    sf_close(f);
    EXPECT_EQ(back[1], -32767);
    // The parent folder does not exist, so the file cannot be created and the failure must reach
    // the caller.
    EXPECT_THROW(writeWav(dir.filePath("no/such/s.wav"), pcm), IOError);

    const std::vector<double> t{0, 0.5, 1}, x{7, 8, 9};
    // The path is given without a suffix; the writer adds .mat and returns the name it used.
    const QString mat = writeRangeMat(dir.filePath("range"), t, x);
    EXPECT_TRUE(mat.endsWith("range.mat"));
    mat_t *m = Mat_Open(QFile::encodeName(mat).constData(), MAT_ACC_RDONLY);
    ASSERT_TRUE(m);
    matvar_t *v = Mat_VarRead(m, "d0");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->rank, 2);
    EXPECT_EQ(v->dims[0], 3u);
    EXPECT_EQ(v->dims[1], 2u);
    // Three rows by two columns stored column by column: d[0] to d[2] are the times and d[3] to
    // d[5] the samples. The pointer belongs to the variable, so it is read before Mat_VarFree.
    const double *d = static_cast<const double *>(v->data);
    EXPECT_EQ(d[1], 0.5);  // column-major: times first
    EXPECT_EQ(d[5], 9);
    Mat_VarFree(v);
    Mat_Close(m);
}

// The pair 0 and -1 is written without decimals, while other whole seconds keep one, as in 2.0.
// The dash is also the separator, which is why -1 shows as a double dash.
TEST(TraceOps, RangeComments)
{
    EXPECT_EQ(rangeComment({0, -1}), "_Range0--1 s");
    EXPECT_EQ(rangeComment({1.5, 2.25}), "_Range1.5-2.25 s");
    EXPECT_EQ(rangeComment({2.0, 3.0}), "_Range2.0-3.0 s");
}

TEST(Superlet, ATonePeaksAtItsFrequencyWithItsAmplitude)
{
    const double fs = 2000, f0 = 100;
    std::vector<double> x(4000);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = 2 * std::sin(2 * std::numbers::pi * f0 * double(i) / fs);
    dsp::SuperletOptions o;
    o.fs = fs;
    o.endfs = 200;
    o.nfreqs = 20;  // 10, 20, ... 200 Hz
    o.ds = 40;
    const dsp::SuperletMap map = dsp::superletsrun(x, o);
    ASSERT_EQ(map.rows, 20u);
    ASSERT_EQ(map.cols, 40u);
    EXPECT_DOUBLE_EQ(map.extent[1], 2.0);
    EXPECT_DOUBLE_EQ(map.extent[3], 200);
    // Column 20 of 40 lies at the middle of the two seconds, well away from the signal's ends,
    // where a wavelet would reach past the data.
    const auto rows = map.rowLists();
    std::size_t best = 0;
    for (std::size_t r = 0; r < rows.size(); ++r)
        if (rows[r][20] > rows[best][20])
            best = r;
    EXPECT_DOUBLE_EQ(map.y[best], 100);
    EXPECT_NEAR(rows[best][20], 2.0, 0.05) << "the geometric mean of equal magnitudes is the amplitude";

    // With this option each frequency is divided by its own mean over time, so the 40 values of a
    // row average 1.
    o.basenorm = true;
    const auto normed = dsp::superletsrun(x, o).rowLists();
    double mean = 0;
    for (double v : normed[best])
        mean += v / 40;
    EXPECT_NEAR(mean, 1.0, 1e-12);

    // An empty signal and a zero sampling rate are both refused rather than giving an empty or
    // infinite map.
    EXPECT_THROW(dsp::superletsrun({}, o), ValueError);
    o.fs = 0;
    EXPECT_THROW(dsp::superletsrun(x, o), ValueError);
}

// Working windows of any length give the map of one convolution over the whole signal: short
// windows (many stretches, bins straddling them), the automatic one, and one window for all;
// a NaN counts as the mean instead of spoiling every value.
TEST(Superlet, WindowedMapEqualsTheWholeSignalsMap)
{
    const double fs = 1000;
    // 5003 is not a multiple of the 97 columns, so the bins cannot line up evenly with the samples
    // or the windows.
    std::vector<double> x(5003);
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = std::sin(2 * std::numbers::pi * 40 * double(i) / fs) * (1 + double(i) / 5000) +
               0.5 * std::sin(2 * std::numbers::pi * 170 * double(i) / fs) + 0.01 * double(i % 13);
    x[1234] = std::nan("");
    dsp::SuperletOptions o;
    o.fs = fs;
    o.endfs = 250;
    o.nfreqs = 12;
    o.ds = 97;
    // A window of 1048576 samples is longer than the signal, so this run handles it in one piece
    // and serves as the reference.
    o.window = 1 << 20;
    const dsp::SuperletMap whole = dsp::superletsrun(x, o);
    ASSERT_EQ(whole.values.size(), 12u * 97u);
    // The comparison below uses a tolerance relative to these values, which means something only
    // if they are finite and above zero.
    for (double v : whole.values)
        ASSERT_TRUE(std::isfinite(v) && v > 0);
    for (std::size_t window : {std::size_t(700), std::size_t(2048), std::size_t(0)}) {
        o.window = window;
        const dsp::SuperletMap part = dsp::superletsrun(x, o);
        ASSERT_EQ(part.values.size(), whole.values.size());
        for (std::size_t i = 0; i < part.values.size(); ++i)
            ASSERT_NEAR(part.values[i], whole.values[i], 1e-9 * whole.values[i]) << "window " << window << " at " << i;
        EXPECT_EQ(part.extent, whole.extent);
    }
}

// What the map holds does not grow with the signal; a map the machine cannot hold is refused
// before a sample is read or a value allocated.
TEST(Superlet, MemoryIsTheMapAndWindowsAndTooMuchIsRefused)
{
    dsp::SuperletOptions o;
    o.fs = 100000;
    o.ds = 1000;
    const std::uint64_t small = dsp::superletBytes(std::size_t(1e6), o),
                        huge = dsp::superletBytes(std::size_t(1e12), o);
    // The two lengths differ by a factor of a million, so any part of the estimate that followed
    // the signal's length would show.
    EXPECT_EQ(small, huge) << "the same windows and map for 10^6 and 10^12 samples";
    EXPECT_LT(huge, std::uint64_t(2) << 30);
    o.ds = 1e15;
    // Counts the calls of the sample reader; it must stay 0, since the refusal comes from the size
    // alone.
    std::size_t reads = 0;
    EXPECT_THROW(dsp::superletsrun(
                     std::size_t(1e15), [&](std::size_t, std::size_t, double *) { ++reads; }, o),
                 IOError);
    EXPECT_EQ(reads, 0u);
}

// The fit data comes column by column (time, samples, fit) and a job cancelled meanwhile stops
// there instead of building every column and ending as a success.
TEST(ExtractionWorkbook, FitColumnsAndCancel)
{
    const std::size_t n = 600000;
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = double(i % 97);
    const SampleArray data(samples);
    toolbox::ExtractionResult result;
    result.result = Frame::fromMatrix(1, 1, std::vector<double>{1});
    result.header =
        Frame({Column::fromStrings({"x", "None", "pA", "float64"})}, Index::fromStrings({"A"}), Index::range(4));
    result.hasFit = true;
    result.fitColumns = 2;
    // The fit is stored row by row with two values each: row i holds 2i and 2i + 1, which become
    // columns 2 and 3 of the table.
    result.fit.resize(2 * n);
    for (std::size_t i = 0; i < 2 * n; ++i)
        result.fit[i] = double(i);
    ExtractionSource source;
    source.fs = 1000;
    source.initialTime = 2;

    const auto book = extractionWorkbook(result, data, source);
    const FitArray &fit = *book->value("result")->fitdata;
    ASSERT_EQ(fit.rowCount(), qsizetype(n));
    ASSERT_EQ(fit.columnCount(), 4);
    // The first, an inner and the last row. The time starts at the initial 2 and grows by 1 per
    // sample at 1000 Hz, so row 5 reads 7.
    for (std::size_t i : {std::size_t(0), std::size_t(5), n - 1}) {
        EXPECT_DOUBLE_EQ(fit.value(qsizetype(i), 0), 2 + double(i));
        EXPECT_EQ(fit.value(qsizetype(i), 1), samples[i]);
        EXPECT_EQ(fit.value(qsizetype(i), 2), double(2 * i));
        EXPECT_EQ(fit.value(qsizetype(i), 3), double(2 * i + 1));
    }

    // Set by the worker once it runs. The test cancels only after seeing it, so the job is
    // cancelled while running and not before it has started.
    std::atomic<bool> waiting{false};
    Job *job = startJob(QStringLiteral("extraction workbook"), [&](JobContext &ctx) {
        waiting = true;
        // Holds the job until the cancel request is there, so the workbook is built with the
        // request already pending. It also means the job cannot end before the signal is connected
        // below.
        while (!ctx.cancelRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return QVariant::fromValue(extractionWorkbook(result, data, source));
    });
    // Starts as the wrong answer, so the final check can pass only through the signal.
    Job::Status status = Job::Status::Finished;
    bool ended = false;
    QObject::connect(job, &Job::ended, [&](Job::Status s, const QVariant &, const QString &) {
        status = s;
        ended = true;
    });
    while (!waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    job->cancel();
    // the end comes as a queued signal once the worker is through: wait for it by the clock, since
    // the job's lambda holds this test's locals
    QElapsedTimer clock;
    clock.start();
    // The 30 s limit turns a job that never ends into a failed test instead of a hang.
    while (!ended && clock.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(ended);
    EXPECT_EQ(status, Job::Status::Cancelled);
}
