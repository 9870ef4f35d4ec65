#pragma once
// The numerics behind the recording viewer's actions, free of widgets so they run in jobs and in
// tests: writing a result back into a channel, cutting marked stretches, the piecewise trend, the
// spectrum, histogram and range tables, the Fourier resampling for sound and the two file writers.
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include <QPointF>
#include <QString>

#include "data/tracestore.h"
#include "trace/tracestate.h"

namespace tvn::toolbox {
struct ExtractionResult;
}

namespace tvn::trace {

// A forward sample range [first, end) inside a channel of n samples.
struct SampleSpan {
    std::size_t first = 0, end = 0;
    std::size_t size() const { return end > first ? end - first : 0; }
    bool empty() const { return end <= first; }
    bool operator==(const SampleSpan &) const = default;
};

// The cursor mask as a forward range: ends ordered (the cursors may cross), open ends and
// negative positions by slice rules, clipped to n.
SampleSpan orderedSpan(const SampleMask &mask, std::size_t n);

// Writes `values` into the channel in its element type (float32 samples round each value once):
// into `range` in place, or (no range) as the channel's new samples; an array already in that
// type becomes the channel's samples without a copy. A single value fills the whole target; any
// other length that differs from the target is a ValueError and nothing is written.
void writeSamples(TvnChannel &channel, const std::optional<SampleSpan> &range, std::span<const double> values);
void writeSamples(TvnChannel &channel, const std::optional<SampleSpan> &range, const SampleArray &values);

// Removes the stretches [t0, t1] (seconds, either order) from every channel of the sweep, each
// channel's positions from its own rate, together with every sample that already holds NaN (also
// with no stretch at all); overlapping stretches cut their union once. Returns the number of
// samples removed from each channel, in channel order.
std::vector<std::size_t> cutTimeRanges(TracestoreSweep &sweep, const std::vector<std::pair<double, double>> &ranges);
// Removes the samples [span.first, span.end) of a channel sampled at `fs` from every channel of
// the sweep, and the NaN samples as above: channels at that rate lose exactly those positions,
// others the same time span at their own rate.
std::vector<std::size_t> cutSampleRange(TracestoreSweep &sweep, SampleSpan span, double fs);

// The trend line through `points` (time in s, level) over n samples at fs: the points are sorted
// by time, the first is moved to time 0 and the last to the last sample's time, and each sample
// takes the line of the piece it falls in (a sample on a shared point belongs to the left piece).
// ValueError for fewer than two points or two points at one time.
std::vector<double> piecewiseTrend(std::size_t n, double fs, std::vector<QPointF> points);

// (slope, intercept) of the line through two points; ValueError when their times are equal.
std::pair<double, double> lineEquation(QPointF a, QPointF b);

// Column tables with the four header rows (name, label, unit, dtype).
struct ColumnSpec {
    QString name, label, unit;
};
std::shared_ptr<Sheetgrid> twoColumnSheet(std::span<const double> a, std::span<const double> b, const ColumnSpec &ca,
                                          const ColumnSpec &cb, const Dict &attrinfo = {});

// The one-segment Hann periodogram (constant detrend, one-sided, density) of x as the sheet
// "Frequency"/"Hz", "psd"/"$<unit>^2/Hz$". ValueError for fewer than two samples.
std::shared_ptr<Sheetgrid> psdSheet(std::span<const double> x, double fs, const QString &unit);

// 120 equal bins from min to max as a density: rows (bin centre, density) under "Current"/unit
// and "Density". ValueError for no finite sample.
std::shared_ptr<Sheetgrid> histogramSheet(std::span<const double> x, const QString &unit);

// The range as "Time"/"s" and "Current"/unit columns (header texts cut to 20 characters), with
// attrinfo model "customized", empty filename and comments, and range 0.
std::shared_ptr<TvnTbModel> rangeWorkbook(std::span<const double> time, std::span<const double> x, const QString &unit);

// x resampled to `length` samples by the Fourier method (as the array library's resample).
std::vector<double> fourierResample(std::span<const double> x, std::size_t length);
// The samples scaled so the loudest is +-32767 and truncated to 16 bits; silence for a trace
// whose largest absolute value is 0 or not finite (NaN samples become 0).
std::vector<std::int16_t> toPcm16(std::span<const double> x);
// Mono 16-bit PCM WAV at `rate`, written through a temporary file.
void writeWav(const QString &path, std::span<const std::int16_t> samples, int rate = 44100);
// The N x 2 matrix [time, samples] as variable "d0" of a MAT file (Level 5, no compression);
// ".mat" is appended to a name without it. Returns the path written.
QString writeRangeMat(const QString &path, std::span<const double> time, std::span<const double> x);

// The result workbook of an event extraction: sheet "result" holding the event table, its header,
// the fitted trace as fitdata (time in ms, trace, fit columns) and an attrinfo that keeps the
// engine's model, fs and unit next to filename, comments and Range. The fitdata shares the
// samples of `data` and keeps each fit as its levels (see core/fitarray.h).
struct ExtractionSource {
    QString model, unit, filename, comments;
    double fs = 0, initialTime = 0;
    QVariantList range;
};
std::shared_ptr<TvnTbModel> extractionWorkbook(const toolbox::ExtractionResult &result, const SampleArray &data,
                                               const ExtractionSource &source);

// "_Range{a}-{b} s" with the two ends in their Python text form (whole-channel runs, [0, -1],
// read 0--1).
QString rangeComment(const QVariantList &range);

}  // namespace tvn::trace
