#pragma once
// Analyses of the stretch of trace around an event: detrending by segment means, the periodogram,
// the short-time Fourier transform, the recurrence plot, and the capture rate of a list of event
// start times with its exponential model.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "base/dict.h"
#include "base/grid2d.h"
#include "core/sheetgrid.h"
#include "dsp/spectral.h"
#include "dsp/stft.h"
#include "toolbox/signalmodel.h"

namespace tvn::plot {
class Figure;
}  // namespace tvn::plot

namespace tvn::toolbox {

// The record under `key` of a parameter record: KeyError when missing, TypeError when it is not
// a record.
Dict subRecord(const Dict &parm, const char *key);
// The spectrum settings of a record ("window", "nfft", "detrend", "scaling") at rate `fs`;
// `density` tells whether the scaling is a density.
dsp::PeriodogramOptions periodogramOptions(const Dict &opts, double fs, bool &density);
// The short-time settings of a record ("window", "nperseg", "detrend") at rate `fs`.
dsp::StftOptions stftOptions(const Dict &opts, double fs);

// The stretch around event `key` with the means of its three segments (up to and including the
// start sample, the event, from the stop sample on) removed. The model's trace is not changed.
std::vector<double> detrendsignal(const SignalModel &model, const QString &key);

// The spectrum's header table (4 x 2 texts: names, labels, units, types).
std::shared_ptr<Frame> spectrumHeader(const QString &unit, bool density);

struct PsdPlotData {
    QList<TvnSeriers> X, Y;
};
// parm: "tofigure", "tofile", "folder", "suffix", "spectrumoptions" {window, nfft, detrend,
// scaling}. Writes folder/<current key><suffix> when asked; returns the plot data when asked.
std::optional<PsdPlotData> psdanalysis(const SignalModel &model, const Dict &parm);

struct StftTriple {
    QString key;
    std::vector<double> stretch;
    Grid2D<double> amp;  // 10 ln|Z|: a row per frequency (y), a column per segment time (x)
};
// parm: "tofigure", "tofile", "folder", "suffix" (".mat" or ".npy"), "stftparm" {window,
// nperseg, detrend}.
std::optional<StftTriple> stftanalysis(const SignalModel &model, const Dict &parm);

// The trace as dots (current in `unit`) over the log-log spectrum, whose values are labelled in
// `powerUnit` (the density's "$pA^2/Hz$", or "$pA^2$").
std::unique_ptr<plot::Figure> psdFigure(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> times, std::span<const double> samples,
                                        const QString &unit, const QString &powerUnit);
// Writes that figure to folder/<key>_psd.tif (300 dpi).
void curvechartpsd(std::span<const double> x, std::span<const double> y, std::span<const double> times,
                   std::span<const double> samples, const QString &key, const QString &unit, const QString &powerUnit,
                   const QString &folder);

// The recurrence plot of a series (standardised; a pair recurs when its distance lies below the
// 20th percentile of all n x n distances), sampled at pixel x pixel by nearest neighbour without
// building the n x n matrix. A flat series gives an empty plot. Values 0 or 255, row-major.
std::vector<std::uint8_t> recurrencePlot(std::span<const double> x, std::int64_t pixel, double percentage = 20.0);

struct RecurrenceTriple {
    QString key;
    std::vector<double> stretch;
    std::int64_t pixel = 0;
    std::vector<std::uint8_t> image;
};
// parm: "tofigure", "tofile", "folder", "suffix", "plotparm" {"pixel": text of a whole number, 0
// for the stretch's length}.
std::optional<RecurrenceTriple> rcplot(const SignalModel &model, const Dict &parm);
// Stretches longer than this refuse "pixel" 0 (the image would be n x n).
inline constexpr std::int64_t kMaxFullRecurrencePixels = 16384;

double singleExponential(double t, double a, double tau);
// [rate in events/s, rate / sqrt(N)] from start times in ms; [0, 0] when the fit fails. Start times
// that are not numbers (NaN, infinite) are a ValueError of the histogram, not a failed fit.
std::array<double, 2> capturerate(std::span<const double> startTimes);
// The same estimate under the name the arrival-time module gives it.
inline std::array<double, 2> capraterate(std::span<const double> startTimes)
{
    return capturerate(startTimes);
}
// numpy's histogram(x, bins, density=True): the edges and the densities; ValueError for values
// whose range is not finite.
std::pair<std::vector<double>, std::vector<double>> densityHistogram(std::span<const double> x, int bins);

}  // namespace tvn::toolbox
