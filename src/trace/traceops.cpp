/*
 * Turns channel samples into edited samples, tables or files for the recording viewer.
 * writeSamples and the two cut functions change the channels handed to them, while the rest build
 * new data or write a file. Both writeSamples overloads go through writeView, and both cuts mark
 * positions in a byte mask per channel that removeMarked then applies. The spectrum, histogram and
 * range tables share twoColumnSheet, and fourierResample, toPcm16 and writeWav take and return
 * types that let them be chained from samples to a sound file. No lock is taken here, so the
 * caller must keep other threads off a channel while it is being changed.
 */
#include "trace/traceops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include <QDir>

#include <sndfile.h>

#include "base/errors.h"
#include "base/executor.h"
#include "base/fileops.h"
#include "base/pyrepr.h"
#include "dsp/fftwplan.h"
#include "dsp/linearfilter.h"
#include "dsp/spectral.h"
#include "frame/frame.h"
#include "plot/hist.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/signalextraction.h"

namespace tvn::trace {

SampleSpan orderedSpan(const SampleMask &mask, std::size_t n)
{
    // Each end is resolved alone, as the start of an open slice, because a slice built from
    // crossed cursors would come out empty. With n = 100, the mask (80, 20) resolves to 80 and 20
    // and returns [20, 80); an end at -10 counts from the back and becomes 90.
    const SliceRange a = resolveSlice(mask.first, std::nullopt, n);
    const SliceRange b = resolveSlice(mask.second, std::nullopt, n);
    const std::size_t first = mask.first ? a.start : 0;
    const std::size_t end = mask.second ? b.start : n;
    return {std::min(first, end), std::max(first, end)};
}

namespace {

// values (a single value fills) written into `to` in its element type, rounded once for float32.
template <class To> void fillFrom(std::span<To> to, SampleView values)
{
    // The caller must pass either one value or as many values as `to` has elements; writeView
    // checks this, and the loop below indexes `from` without a check.
    values.visit([&](auto from) {
        if (from.size() == 1 && to.size() != 1) {
            std::fill(to.begin(), to.end(), To(from[0]));
            return;
        }
        parallelFor(to.size(), std::size_t(1) << 20, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                to[i] = To(from[i]);
        });
    });
}

// `whole`, when given, holds the same values as `values` and is taken without a copy if it is
// already in the channel's element type.
void writeView(TvnChannel &channel, const std::optional<SampleSpan> &range, SampleView values, const SampleArray *whole)
{
    // The length check comes before any write, so a refused result leaves the channel as it was.
    // An empty range has target 0 and accepts an empty or a single-value result, writing nothing.
    const std::size_t target = range ? range->size() : channel.size();
    if (values.size() != target && values.size() != 1)
        throw ValueError(
            QStringLiteral("the result has %1 samples where %2 are needed").arg(values.size()).arg(target));
    if (!range) {
        // The channel keeps its element type: a float32 channel does not double in memory.
        const DType type = channel.data().type();
        // Both types are compared because an array can store doubles under another declared type,
        // as the constructor call in the last branch does. Taking the array over makes the channel
        // share its buffer with the caller; a later write into a range finds that through
        // bufferShared and copies first.
        if (whole && whole->size() == target && whole->storageType() == type && whole->type() == type) {
            channel.setData(*whole);
        } else if (type == DType::Float32) {
            std::vector<float> out(target);
            fillFrom(std::span<float>(out), values);
            channel.setData(SampleArray::fromFloat32(std::move(out)));
        } else {
            std::vector<double> out = dsp::filterOutput(target);
            fillFrom(std::span<double>(out), values);
            channel.setData(SampleArray(std::move(out), type));
        }
        return;
    }
    // subspan does not check its bounds, so this test is what keeps the in-place write inside the
    // buffer.
    if (range->end > channel.size())
        throw ValueError(QStringLiteral("the range ends past the channel's last sample"));
    // In place, in the samples' own element type: the window keeps no job reading these samples
    // while it writes. A result made earlier that reads these samples (a handed-over or reopened
    // extraction, a console array) keeps what it was made from: the channel writes into its own copy.
    const bool shared = channel.data().bufferShared();
    // `shared` has to be read before this line, since the handle made here is itself a second
    // holder of the buffer. In the unshared case that handle still points at the channel's own
    // samples, so filling it changes the channel directly.
    SampleArray samples = shared ? channel.data().copy() : channel.data();
    if (samples.storageType() == DType::Float32)
        fillFrom(samples.f32().subspan(range->first, range->size()), values);
    else
        fillFrom(samples.f64().subspan(range->first, range->size()), values);
    // Just the private copy has to be handed back; without this the filled copy would be dropped
    // and the channel would keep its old samples.
    if (shared)
        channel.setData(std::move(samples));
}

}  // namespace

void writeSamples(TvnChannel &channel, const std::optional<SampleSpan> &range, std::span<const double> values)
{
    writeView(channel, range, SampleView(values), nullptr);
}

void writeSamples(TvnChannel &channel, const std::optional<SampleSpan> &range, const SampleArray &values)
{
    writeView(channel, range, values.view(), &values);
}

namespace {

// Removes the marked samples and every sample that already holds NaN: a cut takes out the
// recording's missing samples as well, with or without stretches marked. Returns how many went.
std::size_t removeMarked(TvnChannel &channel, std::vector<unsigned char> &cut)
{
    // `cut` must hold one entry per sample of the channel, as both callers allocate it. Infinite
    // samples are not NaN and stay unless they were marked.
    const std::size_t n = channel.size();
    channel.data().view().visit([&](auto from) {
        for (std::size_t i = 0; i < n; ++i)
            if (std::isnan(from[i]))
                cut[i] = 1;
    });
    const std::size_t gone = std::size_t(std::count(cut.begin(), cut.end(), 1));
    // With nothing to remove, the channel keeps its present buffer and no copy is made.
    if (!gone)
        return 0;
    // The survivors go into a new buffer in the old element type, so whoever still holds the
    // previous samples sees them unchanged.
    channel.setData(channel.data().view().visit([&](auto from) {
        using T = typename decltype(from)::value_type;
        std::vector<T> kept;
        kept.reserve(n - gone);
        for (std::size_t i = 0; i < n; ++i)
            if (!cut[i])
                kept.push_back(from[i]);
        if constexpr (std::is_same_v<T, float>)
            return SampleArray::fromFloat32(std::move(kept));
        else
            return SampleArray(std::move(kept), channel.data().type());
    }));
    return gone;
}

// Seconds to a sample position, truncated towards zero and held within 0 to n: 0.0125 s at 1000 Hz
// gives 12.5 and so 12. The clamp comes before the cast because a negative or oversized double
// cannot be converted to an index. `t` must not be NaN, which would pass through the clamp.
std::size_t timeIndex(double t, double fs, std::size_t n)
{
    return std::size_t(std::clamp<double>(std::trunc(t * fs), 0, double(n)));
}

}  // namespace

std::vector<std::size_t> cutTimeRanges(TracestoreSweep &sweep, const std::vector<std::pair<double, double>> &ranges)
{
    // All times are checked before the first channel is touched, so a bad stretch cannot leave the
    // sweep partly cut.
    for (const auto &[t0, t1] : ranges)
        if (!std::isfinite(t0) || !std::isfinite(t1))
            throw ValueError(QStringLiteral("a stretch to cut has no finite time"));
    std::vector<std::size_t> removed;
    for (auto it = sweep.channelMap().begin(); it != sweep.channelMap().end(); ++it) {
        TvnChannel &channel = *it.value();
        const std::size_t n = channel.size();
        // channels may have different rates
        const double fs = double(channel.fs());
        // All stretches are marked before anything is removed, so their times refer to the uncut
        // recording and overlaps count once. At 1000 Hz, (0.5, 0.25) and (0.375, 0.75) mark 250 to
        // 499 and 375 to 749, which removes 500 samples. The sample at the later end stays.
        std::vector<unsigned char> cut(n, 0);
        for (const auto &[t0, t1] : ranges) {
            const std::size_t a = timeIndex(std::min(t0, t1), fs, n), b = timeIndex(std::max(t0, t1), fs, n);
            std::fill(cut.begin() + std::ptrdiff_t(a), cut.begin() + std::ptrdiff_t(b), 1);
        }
        removed.push_back(removeMarked(channel, cut));
    }
    return removed;
}

std::vector<std::size_t> cutSampleRange(TracestoreSweep &sweep, SampleSpan span, double fs)
{
    std::vector<std::size_t> removed;
    for (auto it = sweep.channelMap().begin(); it != sweep.channelMap().end(); ++it) {
        TvnChannel &channel = *it.value();
        const std::size_t n = channel.size();
        const double own = double(channel.fs());
        std::size_t a = std::min(span.first, n), b = std::min(span.end, n);
        // Equal rates use the positions as they are, because a trip through seconds can lose a
        // sample: 29 / 100 * 100 comes out just below 29 and truncates to 28. At another rate the
        // span is converted: [1000, 3000) at 8000 Hz is 0.125 to 0.375 s, or [500, 1500) at 4000
        // Hz.
        if (own != fs) {
            a = timeIndex(double(span.first) / fs, own, n);
            b = timeIndex(double(span.end) / fs, own, n);
        }
        std::vector<unsigned char> cut(n, 0);
        // An empty or reversed span marks nothing, and std::fill must not be given a start behind
        // its end. NaN samples are still removed below.
        if (a < b)
            std::fill(cut.begin() + std::ptrdiff_t(a), cut.begin() + std::ptrdiff_t(b), 1);
        removed.push_back(removeMarked(channel, cut));
    }
    return removed;
}

std::pair<double, double> lineEquation(QPointF a, QPointF b)
{
    // coincident points are refused: the line through them is garbage
    if (a.x() == b.x())
        throw ValueError(QStringLiteral("two points of the trend line share the time %1 s").arg(a.x()));
    // Slope first, then the level at time 0: the points (1, 5) and (3, 9) give m = 2 and intercept
    // 5 - 2 * 1 = 3. The test above compares exactly, so times that differ by a tiny amount are
    // accepted and give a very steep line.
    const double m = (b.y() - a.y()) / (b.x() - a.x());
    return {m, a.y() - m * a.x()};
}

std::vector<double> piecewiseTrend(std::size_t n, double fs, std::vector<QPointF> points)
{
    if (points.size() < 2)
        throw ValueError(QStringLiteral("a trend line needs at least two points"));
    if (!(fs > 0))
        throw ValueError(QStringLiteral("the sampling rate must be positive"));
    // Points dragged past each other would leave samples in no piece.
    std::stable_sort(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    const double last = n ? double(n - 1) / fs : 0;
    points.front().setX(0);
    points.back().setX(last);
    std::vector<std::pair<double, double>> lines;
    for (std::size_t k = 0; k + 1 < points.size(); ++k)
        lines.push_back(lineEquation(points[k], points[k + 1]));
    std::vector<double> trend(n);
    parallelFor(n, 1 << 20, [&](std::size_t b, std::size_t e) {
        // Each block starts its search at the first piece, so it does not depend on any other
        // block. Time grows within a block, so the piece index moves forward and need not go back.
        std::size_t piece = 0;
        for (std::size_t i = b; i < e; ++i) {
            const double t = double(i) / fs;
            // The strict comparison leaves a sample on a shared point with the left piece, and the
            // size test keeps the last samples in the last piece even if rounding puts their time
            // past its end.
            while (piece + 1 < lines.size() && t > points[piece + 1].x())
                ++piece;
            trend[i] = lines[piece].first * t + lines[piece].second;
        }
    });
    return trend;
}

namespace {

Column doubles(std::span<const double> v)
{
    return Column::fromDoubles(v);
}

}  // namespace

std::shared_ptr<Sheetgrid> twoColumnSheet(std::span<const double> a, std::span<const double> b, const ColumnSpec &ca,
                                          const ColumnSpec &cb, const Dict &attrinfo)
{
    // Both columns are built from doubles, which is why the fourth header row can name float64 for
    // each without looking at the data.
    Frame frame({doubles(a), doubles(b)}, QVariantList{QStringLiteral("A"), QStringLiteral("B")});
    const HeaderData header(QList<QVariantList>{{ca.name, cb.name},
                                                {ca.label, cb.label},
                                                {ca.unit, cb.unit},
                                                {QStringLiteral("float64"), QStringLiteral("float64")}});
    return std::make_shared<Sheetgrid>(SheetData(std::move(frame)), header, attrinfo);
}

std::shared_ptr<Sheetgrid> psdSheet(std::span<const double> x, double fs, const QString &unit)
{
    if (x.size() < 2)
        throw ValueError(QStringLiteral("a spectrum needs at least two samples"));
    dsp::PeriodogramOptions options;
    options.fs = fs;
    options.window = QStringLiteral("hann");
    const dsp::Spectrum s = dsp::periodogram(x, options);
    return twoColumnSheet(s.freqs, s.pxx, {QStringLiteral("Frequency"), QStringLiteral("X"), QStringLiteral("Hz")},
                          {QStringLiteral("psd"), QStringLiteral("Y"), QStringLiteral("$%1^2/Hz$").arg(unit)});
}

std::shared_ptr<Sheetgrid> histogramSheet(std::span<const double> x, const QString &unit)
{
    // Binning needs a finite minimum and maximum, so an empty range or one of NaN alone is refused
    // here.
    if (!plot::finiteRange({x}))
        throw ValueError(QStringLiteral("the range holds no finite sample"));
    const plot::Histogram h = plot::histogram(x, plot::Bins::ofCount(120), {}, {}, true);
    // the bars of the histogram chart stand centred on their x: each bin's x is its centre, where
    // upper edges would place every bar off its bin
    std::vector<double> centres(h.counts.size());
    // There is one edge more than there are bins, so i + 1 stays in range. For samples from 0 to
    // 12 each bin is 0.1 wide and the first centre is 0.05.
    for (std::size_t i = 0; i < centres.size(); ++i)
        centres[i] = 0.5 * (h.edges[i] + h.edges[i + 1]);
    // named "Current" whatever the channel measures, as the range sheet's samples are
    return twoColumnSheet(centres, h.counts, {QStringLiteral("Current"), QStringLiteral("X"), unit},
                          {QStringLiteral("Density"), QStringLiteral("Y"), QString()});
}

std::shared_ptr<TvnTbModel> rangeWorkbook(std::span<const double> time, std::span<const double> x, const QString &unit)
{
    const Dict attr{{"model", "customized"}, {"filename", ""}, {"comments", ""}, {"range", 0}};
    auto sheet = twoColumnSheet(time, x, {QStringLiteral("Time"), QStringLiteral("X"), QStringLiteral("s")},
                                {QStringLiteral("Current"), QStringLiteral("Y"), pyU20(unit)}, attr);
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("result"), sheet);
    return book;
}

std::vector<double> fourierResample(std::span<const double> x, std::size_t length)
{
    const std::size_t n = x.size();
    // An empty input has no spectrum, so it yields `length` zeros; a length of 0 yields an empty
    // result.
    if (n == 0 || length == 0)
        return std::vector<double>(length, 0.0);
    dsp::CachedR2C forward = dsp::cachedR2C((long long)n);
    std::copy(x.begin(), x.end(), forward->in());
    forward->execute();
    dsp::FftwC2R inverse((long long)length);
    fftw_complex *y = inverse.in();
    const std::size_t bins = length / 2 + 1;
    // The inverse reads all its bins, and when the signal gets longer those above the copied ones
    // must be zero. Each complex bin is two doubles, hence 2 * bins.
    std::fill(&y[0][0], &y[0][0] + 2 * bins, 0.0);
    const std::size_t m = std::min(n, length), keep = m / 2 + 1;
    for (std::size_t k = 0; k < keep && k < bins; ++k) {
        y[k][0] = forward->out()[k][0];
        y[k][1] = forward->out()[k][1];
    }
    // The shared Nyquist bin of an even common length, as the Fourier method splits it.
    if (m % 2 == 0 && m / 2 < bins) {
        // At an even common length the top bin stands for two frequencies that coincide in the
        // shorter signal. From 8 samples to 4, two bins fold into one, so it is doubled; from 4 to
        // 8, one bin is spread over itself and its mirror, so it is halved.
        const double f = length < n ? 2.0 : (length > n ? 0.5 : 1.0);
        y[m / 2][0] *= f;
        y[m / 2][1] *= f;
    }
    inverse.execute();
    std::vector<double> out(inverse.out(), inverse.out() + length);
    // FFTW leaves both transforms unscaled, and dividing by the input length, not the output
    // length, keeps the level. Four samples of 3 sum to 12 in bin 0, the inverse gives 12 at each
    // output sample, and 12 / 4 is 3 again.
    const double scale = 1.0 / double(n);
    for (double &v : out)
        v *= scale;
    return out;
}

std::vector<std::int16_t> toPcm16(std::span<const double> x)
{
    // The peak is taken over finite samples, so an infinite sample does not flatten the rest; it
    // stays 0 in the output, as NaN does.
    double peak = 0;
    for (double v : x)
        if (std::isfinite(v))
            peak = std::max(peak, std::abs(v));
    std::vector<std::int16_t> out(x.size(), 0);
    // Catches an empty trace, one of zeros and one without a finite sample, and avoids a division
    // by zero.
    if (!(peak > 0))
        return out;
    // With a peak of 2, a sample of -1 becomes -16383.5 and truncates to -16383. Dividing by the
    // peak first keeps the product within the 16-bit range.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::isfinite(x[i]))
            out[i] = std::int16_t(std::trunc(x[i] / peak * 32767.0));
    return out;
}

void writeWav(const QString &path, std::span<const std::int16_t> samples, int rate)
{
    // The sound is written to a temporary file and takes the place of `path` after a complete
    // write and close, so a failed write leaves an existing file alone.
    const QString temp = createTempBeside(path);
    // Removes the temporary file and throws, so the code after a call to it does not run.
    auto fail = [&](const QString &why) {
        QFile::remove(temp);
        throw IOError(QStringLiteral("Cannot write '%1': %2").arg(path, why));
    };
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *file = sf_open(QFile::encodeName(temp).constData(), SFM_WRITE, &info);
    if (!file)
        fail(QString::fromUtf8(sf_strerror(nullptr)));
    const sf_count_t written = sf_write_short(file, samples.data(), sf_count_t(samples.size()));
    // The message is fetched while the handle is still open, since it cannot be used after
    // sf_close.
    const QString error = QString::fromUtf8(sf_strerror(file));
    // sf_close stands first in the condition so that the file is closed after a short write too;
    // with the operands swapped, the handle would stay open.
    if (sf_close(file) != 0 || written != sf_count_t(samples.size()))
        fail(error);
    replaceFile(temp, path);
}

QString writeRangeMat(const QString &path, std::span<const double> time, std::span<const double> x)
{
    if (time.size() != x.size())
        throw ValueError(QStringLiteral("times and samples differ in length"));
    toolbox::NamedArray d0;
    d0.name = QStringLiteral("d0");
    d0.rows = std::int64_t(x.size());
    d0.cols = 2;
    // Filled row by row: times 0 and 0.5 with samples 3 and 4 are stored as 0, 3, 0.5, 4. Each
    // index writes its own pair, so the blocks do not overlap.
    d0.doubles.resize(2 * x.size());
    parallelFor(x.size(), 1 << 20, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i) {
            d0.doubles[2 * i] = time[i];
            d0.doubles[2 * i + 1] = x[i];
        }
    });
    toolbox::writeMatFile(path, {d0}, false);
    // The test is case-sensitive, so a path ending in ".MAT" is returned with ".mat" added.
    return path.endsWith(QLatin1String(".mat")) ? path : path + QStringLiteral(".mat");
}

QString rangeComment(const QVariantList &range)
{
    if (range.size() != 2)
        throw ValueError(QStringLiteral("a range has two ends"));
    // Both texts go into one arg call, so a percent sign in the first cannot be taken for a
    // placeholder of the second.
    return QStringLiteral("_Range%1-%2 s").arg(pyStr(range[0]), pyStr(range[1]));
}

std::shared_ptr<TvnTbModel> extractionWorkbook(const toolbox::ExtractionResult &result, const SampleArray &data,
                                               const ExtractionSource &source)
{
    // A run cancelled by now stops before any table is built.
    if (cancelRequested())
        throw JobCancelled();
    Dict attr{{"model", source.model},       {"fs", source.fs},
              {"unit", source.unit},         {"InitialTime", source.initialTime},
              {"filename", source.filename}, {"comments", source.comments},
              {"Range", source.range}};
    auto sheet = std::make_shared<Sheetgrid>(SheetData(result.result), HeaderData(result.header), attr);
    // The fits are attached when they hold one value per sample and fit column, such as 3000
    // values for 1000 samples and 3 columns. Otherwise the workbook still comes back with its
    // event table, just without fitdata.
    if (result.hasFit && result.fitColumns > 0 && result.fit.size() == data.size() * std::size_t(result.fitColumns)) {
        // The trace is the recording's own buffer (shared), the time follows from the rate and
        // the fits keep their levels over it: nothing as long as the recording is copied.
        const double step = source.fs > 0 ? 1000.0 / source.fs : 0;
        // The copied handle shares the recording's buffer, and `trace` carries raw pointers into
        // it, so `owner` must keep this handle for as long as the fit data lives. The extra holder
        // also makes writeView copy before a later in-place write, which leaves these fits with
        // the trace they were made from. The step above is in milliseconds: 0.1 at 10000 Hz.
        auto keep = std::make_shared<const SampleArray>(data);
        const SampleView view = keep->view();
        FitArray::Samples trace;
        if (view.isDouble())
            trace.f64 = view.f64().data();
        else
            trace.f32 = view.f32().data();
        trace.owner = keep;
        sheet->fitdata = result.fit.fitArray(std::size_t(result.fitColumns), source.initialTime, step, trace);
    }
    auto book = std::make_shared<TvnTbModel>();
    book->addsheet(QStringLiteral("result"), sheet);
    return book;
}

}  // namespace tvn::trace
