#pragma once
// The numeric front end of the event detectors: pre-denoising (wavelet, Butterworth low-pass,
// Savitzky-Golay), levels and noise of stretches, turning points, step extremes and signal groups,
// level clustering, the Markov chain of levels, level blocks and the cutting of events to files.
// All functions are stateless and may run on any thread.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QString>

#include "base/dict.h"
#include "base/ordereddict.h"

namespace tvn::toolbox {

// Cut-off choices of the parameter dialog, in Hz: "100 Hz", "500 Hz", "1k Hz", "3k Hz", "5k Hz".
const OrderedDict<QString, int> &cutofffreq();

struct PrepareParm {
    bool waveletChecked = false;
    bool filterChecked = false;
    QString filterNum = QStringLiteral("5k Hz");
    std::int64_t fs = 100000;
    bool savgolfilterchecked = false;
    std::int64_t window_length = 11;
    std::int64_t polyorder = 3;
    // From the settings record: the wavelet and low-pass switches count only as the value true
    // itself, the smoothing switch as any true value. KeyError naming a missing entry.
    static PrepareParm fromDict(const Dict &parm);
};

// A new trace of data's length: the stages that are switched on, in order.
std::vector<double> predenoise(std::span<const double> data, const PrepareParm &parm);
// predenoise into out (data's length) with the same numbers: the trace is read in place, the
// stages run in blocks or in place, so beside out only work arrays bounded by the block size are
// held. `block` sets the blocks' length (a test knob; the default suits long traces);
// `checkpoint` runs before each block, on any thread, and may throw to stop the filtering.
void predenoiseInto(std::span<const double> data, const PrepareParm &parm, std::span<double> out,
                    std::size_t block = std::size_t(1) << 18, const std::function<void()> &checkpoint = {});
void predenoiseInto(std::span<const float> data, const PrepareParm &parm, std::span<double> out,
                    std::size_t block = std::size_t(1) << 18, const std::function<void()> &checkpoint = {});
// The pre-filtered trace handed out in pieces of `block` samples, never held whole (beside the
// wavelet's deep levels, a few bytes per hundred samples): sink(lo, hi, y) once per piece, where
// y[i - lo] is filtered sample i for every i in [lo - 1, hi + 1) inside the trace, called side by
// side on the executor's threads in no set order. The numbers are predenoiseInto's. With the
// low-pass on, the chain is filtered whole first. `checkpoint` as for predenoiseInto.
using PrefilterSink = std::function<void(std::int64_t lo, std::int64_t hi, const double *y)>;
void predenoiseStream(std::span<const double> data, const PrepareParm &parm, const PrefilterSink &sink,
                      std::size_t block = std::size_t(1) << 16, const std::function<void()> &checkpoint = {});
void predenoiseStream(std::span<const float> data, const PrepareParm &parm, const PrefilterSink &sink,
                      std::size_t block = std::size_t(1) << 16, const std::function<void()> &checkpoint = {});
// db4, symmetric extension, deepest level; the two finest bands zeroed. One sample longer for
// odd lengths from 15 on.
std::vector<double> wavelet_denoising(std::span<const double> data);
// Causal Butterworth low-pass run in second-order sections (stable at low cut-offs).
std::vector<double> butter_lowpass_filter(std::span<const double> data, std::int64_t cutoff, std::int64_t fs,
                                          int order = 5);
double rms(std::span<const double> x);  // the mean (the level of a stretch); NaN when empty
double rmsPSD(std::span<const double> data, double fs = 100000, const QString &window = QStringLiteral("hann"));
std::int64_t prepow2(std::int64_t i);
std::int64_t nextpow2(std::int64_t i);
std::vector<double> moving_average(std::span<const double> interval, double windowsize);

// ---- turning points and groups ----
struct Extremes {
    std::vector<double> time, current;
};
Extremes find_extreme(std::span<const double> time, std::span<const double> current);
Extremes find_suspectSignallabel(std::span<const double> peakTime, std::span<const double> peakCurrent,
                                 double fluctuation);
using SignalGroup = std::vector<std::pair<double, double>>;  // [time, current] points
std::vector<SignalGroup> findsignalGroup(std::span<const double> time, std::span<const double> current,
                                         double stepThrehold, bool is_up);
// Rows [time, value] of a two-column (row-major) array that are turning points of the values.
std::vector<double> find_peaks(std::span<const double> rows);

// ---- clustering ----
struct LevelClusters {
    std::vector<std::pair<double, double>> levels;  // [level, duration ms], highest level first
    std::vector<int> labels;
};
// data: row-major N x 2 (time, current); the current column is median-filtered in place.
// Null when the clustering fails or a level or duration is 0.
std::optional<LevelClusters> signal_cluster(std::span<double> data, std::int64_t fs = 100000,
                                            std::int64_t clusterNum = 2, std::int64_t kernel_size = 51, double th = 5.0,
                                            std::optional<std::uint64_t> seed = std::nullopt);
std::vector<int> dbscan_cluster(std::span<const double> data, std::size_t rows, std::size_t cols, double eps = 0.2,
                                std::size_t min_sam = 10);

// ---- Markov chain of levels ----
struct StateHops {
    std::vector<std::pair<QString, std::vector<double>>> stages;  // "stage1"...: its rows, row-major
    std::int64_t n = 0;
    std::vector<std::int64_t> count;  // n x n
    std::vector<double> probability;  // n x n
    std::vector<double> revel_prob;   // (n * n) x 2: code, probability
};
// data: row-major rows x cols; ss is sorted descending in place; stage_index 4 reads column 2.
StateHops statehopform(std::span<const double> data, std::size_t cols, std::vector<double> &ss, int stage_index = 0);

// ---- level blocks ----
// a: levels and durations (two rows of P). Single: M x 6 rows (level, duration, base, level/base,
// |level - base|, start); multi: the events' points as 2 x Q (levels row, durations row).
std::vector<double> block_per(std::span<const double> levels, std::span<const double> durations, double le,
                              bool is_single = true, bool is_up = false);

// ---- cutting ----
// Finds the events of `data` and writes path/data<k>.mat (variable d0: ms, raw current) for each
// when savesignal, else returns [start, stop] per event. Events above the threshold (is_up) are
// cut the same way as blockades.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignal(const QString &path, double initialTime,
                                                             std::span<const double> data, double stepThrehold,
                                                             double baseLine, double fluctuation, double fs, bool is_up,
                                                             const PrepareParm &prepareparm, bool savesignal = true);
// The same over a float32 trace, read in place.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignal(const QString &path, double initialTime,
                                                             std::span<const float> data, double stepThrehold,
                                                             double baseLine, double fluctuation, double fs, bool is_up,
                                                             const PrepareParm &prepareparm, bool savesignal = true);

namespace detail {
// The low-pass stage's second-order sections (b0 b1 b2 a0 a1 a2 each) for parm's cut-off and rate:
// KeyError for a cut-off not offered, ValueError for one the rate cannot take.
std::vector<std::array<double, 6>> prefilterLowpass(const PrepareParm &parm);
// cutsignal's events ([start, stop] per event, no files) with the pre-filters' blocks of `block`
// samples: a test knob, every block size gives the same events.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignalInBlocks(std::span<const double> data, double stepThrehold,
                                                                     double fluctuation, bool is_up,
                                                                     const PrepareParm &prepareparm, std::size_t block);
}  // namespace detail

}  // namespace tvn::toolbox
