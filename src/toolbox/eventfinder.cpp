/*
 * Smooths a current trace, finds the stretches beyond a threshold, and supplies the spectral,
 * clustering and level statistics used around that. Smoothing runs in a fixed order, wavelet,
 * low-pass, Savitzky-Golay, with each stage optional. predenoise works on whole arrays,
 * predenoiseInto fills a given output, and predenoiseStream hands out pieces through
 * piecesBlocked, which passes chains with a low-pass to lowpassPieces because that filter's state
 * must advance in sample order. cutsignal feeds such pieces to a group scan, then returns index
 * pairs or writes one file per event. The analysis functions share no state, but signal_cluster
 * and statehopform change their arguments.
 */
#include "toolbox/eventfinder.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "cluster/dbscan.h"
#include "cluster/kmeans.h"
#include "cluster/scaling.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "dsp/smoothing.h"
#include "dsp/spectral.h"
#include "dsp/wavelet.h"
#include "dsp/waveletblocks.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/signalextraction.h"

namespace tvn::toolbox {

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid. Keys are matched as exact text, including the space before Hz.
const OrderedDict<QString, int> &cutofffreq()
{
    static const OrderedDict<QString, int> table{{QStringLiteral("100 Hz"), 100},
                                                 {QStringLiteral("500 Hz"), 500},
                                                 {QStringLiteral("1k Hz"), 1000},
                                                 {QStringLiteral("3k Hz"), 3000},
                                                 {QStringLiteral("5k Hz"), 5000}};
    return table;
}

PrepareParm PrepareParm::fromDict(const Dict &parm)
{
    // Only a real Boolean true switches these stages on; an integer 1 counts as off.
    auto exactlyTrue = [&](const char *key) {
        const QVariant &v = requiredValue(parm, key);
        return pyKind(v) == PyKind::Bool && v.toBool();
    };
    // The looser rule, used for the Savitzky-Golay switch alone: a non-zero number or non-empty
    // text counts as true, so even the text "False" switches the stage on.
    auto truthy = [&](const char *key) {
        const QVariant &v = requiredValue(parm, key);
        switch (pyKind(v)) {
        case PyKind::Bool:
            return v.toBool();
        case PyKind::Int:
        case PyKind::Float:
            return v.toDouble() != 0;
        case PyKind::None:
            return false;
        default:
            return !v.toString().isEmpty();
        }
    };
    PrepareParm p;
    p.waveletChecked = exactlyTrue("waveletChecked");
    p.filterChecked = exactlyTrue("filterChecked");
    p.filterNum = readText(parm, "filterNum");
    p.fs = readInteger(parm, "fs");
    p.savgolfilterchecked = truthy("savgolfilterchecked");
    p.window_length = readInteger(parm, "window_length");
    p.polyorder = readInteger(parm, "polyorder");
    return p;
}

// Splits the trace into db4 bands, blanks the finest two and rebuilds it. The rebuilt length need
// not equal the input's, so predenoise trims it.
std::vector<double> wavelet_denoising(std::span<const double> data)
{
    const dsp::Wavelet &w = dsp::wavelet(QStringLiteral("db4"));
    const dsp::WaveletMode mode = dsp::waveletModeFromName(QStringLiteral("symmetric"));
    auto coeffs = dsp::wavedec(data, w, mode);
    // The two finest bands go; at depth 0 or 1 that is everything.
    const size_t n = coeffs.size();
    // Bands run from coarse to fine, so with six of them, numbers 4 and 5 are cleared. The test on
    // n keeps the unsigned subtraction from wrapping when there are fewer than two.
    for (size_t k = n >= 2 ? n - 2 : 0; k < n; ++k)
        std::fill(coeffs[k].begin(), coeffs[k].end(), 0.0);
    return dsp::waverec(coeffs, w, mode);
}

namespace {
dsp::SosMatrix lowpassSections(std::int64_t cutoff, std::int64_t fs, int order)
{
    // The cut-off as a fraction of half the sampling rate: 5000 Hz at 100000 samples per second
    // gives 0.1.
    const double wn = double(cutoff) / (0.5 * double(fs));
    // Written as a negated range so that NaN is refused too. A 5000 Hz cut-off at 10000 samples
    // per second gives exactly 1 and throws.
    if (!(wn > 0 && wn < 1))
        throw ValueError(QStringLiteral("Digital filter critical frequencies must be 0 < Wn < 1"));
    const double band[1] = {wn};
    // The same filter as the transfer-function form, in sections: that form loses its poles to
    // rounding at low cut-offs and diverges.
    return dsp::butterSos(order, band, dsp::BandType::Lowpass);
}

// Returns a reference into the static table; a label that is not in it throws KeyError with the
// label in quotes.
const int &lowpassCutoff(const PrepareParm &parm)
{
    const int *cutoff = cutofffreq().find(parm.filterNum);
    if (!cutoff)
        throw KeyError(QStringLiteral("'%1'").arg(parm.filterNum));
    return *cutoff;
}

// Declared ahead because predenoiseBlocked uses it for chains without a low-pass.
template <class T>
void piecesBlocked(std::span<const T> data, const PrepareParm &parm, const PrefilterSink &sink, std::size_t block,
                   const std::function<void()> &checkpoint);

// Fills out with the filtered trace by one of two routes. Without a low-pass the pieces are
// independent and go through piecesBlocked; with one, the stages run one after another over the
// whole of out. With no stage on, the samples are just converted to double.
template <class T>
void predenoiseBlocked(std::span<const T> data, const PrepareParm &parm, std::span<double> out, std::size_t block,
                       const std::function<void()> &checkpoint)
{
    if (out.size() != data.size())
        throw ValueError(QStringLiteral("the pre-filter output differs in length from the trace"));
    if (!parm.filterChecked && (parm.waveletChecked || parm.savgolfilterchecked)) {
        // Both stages in one pass over each piece, straight into its place of the output.
        piecesBlocked(
            data, parm,
            [&out](std::int64_t lo, std::int64_t hi, const double *y) {
                // y points at sample lo, and the pieces do not overlap, so tasks can copy into out
                // at the same time without a lock.
                std::copy(y, y + (hi - lo), out.begin() + lo);
            },
            block, checkpoint);
        return;
    }
    // Checked before any work, as the whole form fails before its later stages run.
    const dsp::SosMatrix sos = parm.filterChecked ? lowpassSections(lowpassCutoff(parm), parm.fs, 5) : dsp::SosMatrix{};
    if (parm.waveletChecked) {
        dsp::WaveletBlocking b;
        b.block = block;
        b.checkpoint = checkpoint;
        // the kept deep level: level 8, as for the pieces below
        b.deepCap = std::max<std::size_t>({block / 4, (data.size() >> 8) + 16, 1});
        // Drops the same two finest db4 bands as wavelet_denoising, but block by block and
        // directly into out.
        dsp::waveletDropFinest(data, dsp::wavelet(QStringLiteral("db4")), 2, out, b);
    } else {
        std::copy(data.begin(), data.end(), out.begin());
    }
    // The causal low-pass filters in place: each sample is read before its output is written.
    if (parm.filterChecked) {
        // The checkpoint is optional, and calling an empty std::function would throw, hence the
        // test before each direct call.
        if (checkpoint)
            checkpoint();
        dsp::sosfilt(sos, out, out);
    }
    if (parm.savgolfilterchecked)
        dsp::savgolFilterInPlace(out, parm.window_length, parm.polyorder, block, checkpoint);
}

// The chains with the low-pass, whose causal state runs from the trace's start: in order, a stretch
// of a few blocks per thread at a time. The first stage and then the low-pass fill a window of the
// low-passed trace; the output that window fully covers (with the Savitzky-Golay halos) is handed
// out in pieces, and the window keeps only what the next output reads.
template <class First>
void lowpassPieces(long long n, long long B, const PrepareParm &parm, const dsp::SavgolRange *sg, First &firstStage,
                   const PrefilterSink &sink, const std::function<void()> &checkpoint)
{
    using ll = long long;
    // Carries the filter's state from one stretch to the next, so the stretches must be fed to it
    // once each and in trace order.
    dsp::SosfiltStream lowpass(lowpassSections(lowpassCutoff(parm), parm.fs, 5), std::size_t(n));
    // A stretch is one aligned piece per thread, with a thread count of zero treated as one. It is
    // the unit by which the trace advances, while B is the smaller unit of parallel work inside
    // it.
    const ll align = ll(dsp::SosfiltStream::pieceAlign());
    const ll C = align * ll(std::max(1u, Executor::threadCount()));
    // Without Savitzky-Golay both lengths are zero, and the window then keeps only the samples
    // needed for the sink's one-sample margin.
    const ll half = sg ? parm.window_length / 2 : 0, L = sg ? parm.window_length : 0;
    std::vector<double> window, stretch, out;  // window: the low-passed trace over [winLo, winLo + size)
    ll winLo = 0, emitted = 0;
    for (ll p = 0; p < n; p += C) {
        if (checkpoint)
            checkpoint();
        const ll q = std::min(n, p + C);
        stretch.resize(std::size_t(q - p));
        // Rounds up: 100 samples in blocks of 32 make four blocks, the last holding 4 samples.
        const ll blocks = (q - p + B - 1) / B;
        parallelFor(std::size_t(blocks), twoPiecesPerThread(std::size_t(blocks)), [&](std::size_t b0, std::size_t b1) {
            // The scratch belongs to one task and is reused for its blocks; sharing it between
            // tasks would mix their work arrays.
            dsp::WaveletDropFinestRange::Scratch scratch;
            for (std::size_t k = b0; k < b1; ++k) {
                const ll s = p + ll(k) * B, e = std::min(q, s + B);
                firstStage(s, e, stretch.data() + (s - p), scratch);
            }
        });
        // Runs after the parallel first stage has filled the whole stretch, and on this thread
        // alone, since each low-passed sample depends on those before it.
        lowpass.filter(stretch);
        window.insert(window.end(), stretch.begin(), stretch.end());
        // the output whose reads (one sample beyond the piece, the window's halo) lie below q
        const ll hi = q == n ? n : std::max(emitted, q - 2 - half);
        // With q 1000 and a window length of 11, half is 5 and hi is 993: the sink may look at
        // sample 993, whose own window reaches 998. When a stretch is too short to free any
        // output, the window simply grows; the last stretch releases everything up to n.
        if (hi <= emitted)
            continue;
        // One extra sample on either side of the new output, cut off at the trace's ends, because
        // the sink looks at a piece's neighbours.
        const ll a = std::max<ll>(0, emitted - 1), b = std::min(n, hi + 1);
        // at(s): the filtered trace from sample s on
        std::function<const double *(ll)> at;
        // With Savitzky-Golay the output is computed into out; without it the window already holds
        // the output and is read in place. Pointers from at are good only until the window is
        // trimmed below.
        if (sg) {
            out.resize(std::size_t(b - a));
            const ll pieces = (b - a + B - 1) / B;
            parallelFor(std::size_t(pieces), twoPiecesPerThread(std::size_t(pieces)),
                        [&](std::size_t k0, std::size_t k1) {
                            for (std::size_t k = k0; k < k1; ++k) {
                                const ll s = a + ll(k) * B, e = std::min(b, s + B);
                                // Near the trace's ends the filter may read more than half a
                                // window to one side, so the first sample needed is asked for
                                // rather than computed as s minus half.
                                const ll from = sg->reads(s, e).first;
                                sg->apply(window.data() + (from - winLo), s, e, out.data() + (s - a));
                            }
                        });
            at = [&](ll s) { return out.data() + (s - a); };
        } else {
            at = [&](ll s) { return window.data() + (s - winLo); };
        }
        const ll pieces = (hi - emitted + B - 1) / B;
        // Pieces reach the sink from several threads and in no set order, so the sink must cope
        // with overlapping calls. The wait at the end of parallelFor keeps the buffers alive until
        // they return.
        parallelFor(std::size_t(pieces), 1, [&](std::size_t k0, std::size_t k1) {
            for (std::size_t k = k0; k < k1; ++k) {
                const ll s = emitted + ll(k) * B, e = std::min(hi, s + B);
                sink(s, e, at(s));
            }
        });
        emitted = hi;
        // what the next output reads: from one sample before it, with the window's halo, or the
        // last window of the trace
        const ll keep = std::clamp<ll>(std::min(emitted - 2 - half, n - L), winLo, winLo + ll(window.size()));
        // After emitting up to 993 with half 5, keep is 986; the next output starts its reads at
        // 992 minus 5, which is 987. The clamp stops the window from moving backwards or past its
        // own end.
        window.erase(window.begin(), window.begin() + (keep - winLo));
        winLo = keep;
    }
}

// The pre-filtered trace piece by piece, each piece on its own: the wavelet stage computes any
// range of its output, the Savitzky-Golay stage reads that range with halos of its window, so the
// pieces run side by side with work memory of a few pieces per thread.
template <class T>
void piecesBlocked(std::span<const T> data, const PrepareParm &parm, const PrefilterSink &sink, std::size_t block,
                   const std::function<void()> &checkpoint)
{
    using ll = long long;
    const ll n = ll(data.size());
    // Rounds up and guards against a zero block: 100000 samples in blocks of 32768 make four
    // pieces, the last with 1696 samples.
    const ll B = ll(std::max<std::size_t>(block, 1)), pieces = (n + B - 1) / B;
    std::optional<dsp::SavgolRange> sg;
    // Set up before the empty-trace return, so the window settings are handed over even when there
    // is nothing to filter.
    if (parm.savgolfilterchecked)
        sg.emplace(n, parm.window_length, parm.polyorder);
    if (n == 0)
        return;
    std::optional<dsp::WaveletDropFinestRange> wav;
    if (parm.waveletChecked) {
        dsp::WaveletBlocking b;
        b.block = std::size_t(B);
        b.checkpoint = checkpoint;
        // the kept deep level: level 8, a 256th of the trace (and the few samples its extension
        // adds), so that a piece's halos stay short beside it
        b.deepCap = std::max<std::size_t>({std::size_t(B) / 4, (data.size() >> 8) + 16, 1});
        // With B 32768 and a million samples the cap is the largest of 8192, 3922 and 1, so 8192.
        // The term that grows with the trace takes over at about two million samples.
        wav.emplace(data, dsp::wavelet(QStringLiteral("db4")), 2, b);
    }
    // Writes samples a to b, exclusive, with dst[0] holding sample a. It changes only dst and
    // scratch, which lets several tasks call it together as long as each brings its own. Without
    // the wavelet it merely converts to double.
    auto firstStage = [&](ll a, ll b, double *dst, dsp::WaveletDropFinestRange::Scratch &scratch) {
        if (wav) {
            wav->range(std::size_t(a), std::size_t(b), std::span<double>(dst, std::size_t(b - a)), scratch);
        } else {
            for (ll i = a; i < b; ++i)
                dst[i - a] = double(data[std::size_t(i)]);
        }
    };
    // A causal low-pass piece cannot be computed without everything before it, so these chains
    // leave the independent route here.
    if (parm.filterChecked) {
        lowpassPieces(n, B, parm, sg ? &*sg : nullptr, firstStage, sink, checkpoint);
        return;
    }
    // A few pieces per task, so that each task's work arrays serve many pieces, and no more than
    // 16, so that a thread descheduled on a busy machine holds back the end of a long trace little.
    const std::size_t grain = std::min<std::size_t>(16, twoPiecesPerThread(std::size_t(pieces)));
    // Each task owns its buffers and gives the sink pieces as they are ready, so pieces arrive in
    // any order. The checkpoint below is called from these tasks too and must allow simultaneous
    // calls.
    parallelFor(std::size_t(pieces), grain, [&](std::size_t p0, std::size_t p1) {
        std::vector<double> first, out;
        dsp::WaveletDropFinestRange::Scratch scratch;
        for (std::size_t p = p0; p < p1; ++p) {
            if (checkpoint)
                checkpoint();
            const ll lo = ll(p) * B, hi = std::min(n, lo + B);
            // the sink reads one sample beyond either end of its piece
            const ll a = std::max<ll>(0, lo - 1), b = std::min(n, hi + 1);
            if (!sg) {
                first.resize(std::size_t(b - a));
                firstStage(a, b, first.data(), scratch);
                // lo - a is 1, or 0 for the first piece. The pointer therefore has a valid sample
                // before it and one after its end, except at the ends of the trace.
                sink(lo, hi, first.data() + (lo - a));
                continue;
            }
            // Widens the piece twice: by one sample for the sink, then by what the Savitzky-Golay
            // window reads. The first stage has to cover the wider range, while apply returns only
            // a to b.
            const auto [ra, rb] = sg->reads(a, b);
            first.resize(std::size_t(rb - ra));
            firstStage(ra, rb, first.data(), scratch);
            out.resize(std::size_t(b - a));
            sg->apply(first.data(), a, b, out.data());
            sink(lo, hi, out.data() + (lo - a));
        }
    });
}
}  // namespace

// Gives the same fifth-order sections that the pre-filter runs, with the same errors for an
// unknown label or a cut-off outside the allowed range.
std::vector<std::array<double, 6>> detail::prefilterLowpass(const PrepareParm &parm)
{
    return lowpassSections(lowpassCutoff(parm), parm.fs, 5);
}

// One forward pass, so the result lags behind the input as a causal filter's does.
std::vector<double> butter_lowpass_filter(std::span<const double> data, std::int64_t cutoff, std::int64_t fs, int order)
{
    return dsp::sosfilt(lowpassSections(cutoff, fs, order), data);
}

void predenoiseInto(std::span<const double> data, const PrepareParm &parm, std::span<double> out, std::size_t block,
                    const std::function<void()> &checkpoint)
{
    predenoiseBlocked(data, parm, out, block, checkpoint);
}

// The float form widens samples as they are processed, so the caller need not first make a double
// copy of the trace.
void predenoiseInto(std::span<const float> data, const PrepareParm &parm, std::span<double> out, std::size_t block,
                    const std::function<void()> &checkpoint)
{
    predenoiseBlocked(data, parm, out, block, checkpoint);
}

// The sink gets the range lo to hi, exclusive, and a pointer to sample lo. Calls may overlap in
// time and come out of order, but all have finished when this returns.
void predenoiseStream(std::span<const double> data, const PrepareParm &parm, const PrefilterSink &sink,
                      std::size_t block, const std::function<void()> &checkpoint)
{
    piecesBlocked(data, parm, sink, block, checkpoint);
}

void predenoiseStream(std::span<const float> data, const PrepareParm &parm, const PrefilterSink &sink,
                      std::size_t block, const std::function<void()> &checkpoint)
{
    piecesBlocked(data, parm, sink, block, checkpoint);
}

// The plain form: every stage builds a full new array. The steps and their order match the blocked
// forms, but memory grows with several copies of the trace.
std::vector<double> predenoise(std::span<const double> data, const PrepareParm &parm)
{
    const size_t n = data.size();
    std::vector<double> x(data.begin(), data.end());
    // Shortens a stage's result to the input length and leaves shorter ones alone, so a longer
    // wavelet result cannot shift the length seen by later stages.
    auto cut = [n](std::vector<double> v) {
        v.resize(std::min(v.size(), n));
        return v;
    };
    if (parm.waveletChecked)
        x = cut(wavelet_denoising(x));
    if (parm.filterChecked) {
        // The label is looked up after the wavelet has run, so an unknown one fails later here
        // than in predenoiseBlocked.
        const int *cutoff = cutofffreq().find(parm.filterNum);
        if (!cutoff)
            throw KeyError(QStringLiteral("'%1'").arg(parm.filterNum));
        x = cut(butter_lowpass_filter(x, *cutoff, parm.fs, 5));
    }
    if (parm.savgolfilterchecked)
        x = cut(dsp::savgolFilter(x, parm.window_length, parm.polyorder));
    return x;
}

// Returns the arithmetic mean: 3 and 5 give 4. An empty input gives NaN rather than a division by
// zero.
double rms(std::span<const double> x)
{
    if (x.empty())
        return std::nan("");
    return dsp::pairwiseSum(x) / double(x.size());
}

// The largest power of two strictly below i: 9 gives 8, but 8 gives 4 and 2 gives 1. For i of 1 or
// less the loop does not run and the result is 0.
std::int64_t prepow2(std::int64_t i)
{
    std::int64_t previous = 0, candidate = 1;
    while (candidate < i) {
        previous = candidate;
        candidate *= 2;
    }
    return previous;
}

// The smallest power of two not below i: 8 stays 8 and 9 gives 16. Values of 1 or less give 1, and
// i must not exceed 2^62 for the doubling to fit.
std::int64_t nextpow2(std::int64_t i)
{
    std::int64_t candidate = 1;
    while (candidate < i)
        candidate *= 2;
    return candidate;
}

// Integrates the Welch power spectrum and takes the root. Short inputs use the power of two below
// their length, so 10000 samples give segments of 8192; from 65536 samples on the length is
// 524288, or the whole input if that is shorter.
double rmsPSD(std::span<const double> data, double fs, const QString &window)
{
    const std::int64_t n = std::int64_t(data.size());
    const std::int64_t nperseg = n >= 65536 ? 524288 : prepow2(n);
    // Two samples give a segment length of 1 and are refused; three give 2 and pass.
    if (nperseg < 2)
        throw ValueError(QStringLiteral("rmsPSD needs more than 2 samples"));
    dsp::WelchOptions o;
    o.fs = fs;
    o.window = window;
    o.nperseg = std::min(nperseg, n);
    const dsp::Spectrum sp = dsp::welch(data, o);
    if (sp.freqs.size() < 2)
        throw IndexError(QStringLiteral("index 1 is out of bounds for axis 0 with size %1").arg(sp.freqs.size()));
    double sum = 0;
    for (double v : sp.pxx)
        sum += v;
    // freqs[1] is the spacing of the frequency bins, as the first bin is at zero, so the product
    // is the area under the spectrum.
    return std::sqrt(sum * sp.freqs[1]);
}

std::vector<double> moving_average(std::span<const double> interval, double windowsize)
{
    const std::int64_t m = std::int64_t(windowsize);
    // A window below 1 truncates to zero and is refused along with an empty input.
    if (m <= 0 || interval.empty())
        throw ValueError(QStringLiteral("v cannot be empty"));
    const std::int64_t n = std::int64_t(interval.size());
    const double w = 1.0 / windowsize;
    // The centred part of the full convolution, as long as the longer of the two.
    const std::int64_t len = std::max(n, m), offset = (std::min(n, m) - 1) / 2;
    std::vector<double> out(static_cast<size_t>(len), 0.0);
    // At the ends the window hangs over the data and the absent samples add nothing, while the
    // weight stays the same. Five ones with a window of 3 give 2/3 at both ends and 1 between.
    for (std::int64_t k = 0; k < len; ++k) {
        const std::int64_t full = k + offset;  // index into the full convolution
        const std::int64_t lo = std::max<std::int64_t>(0, full - (m - 1)), hi = std::min(n - 1, full);
        double s = 0;
        for (std::int64_t i = lo; i <= hi; ++i)
            s += interval[size_t(i)] * w;
        out[size_t(k)] = s;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// turning points and groups

Extremes find_extreme(std::span<const double> time, std::span<const double> current)
{
    if (time.size() != current.size())
        throw ValueError(QStringLiteral("time and current differ in length"));
    Extremes out;
    const size_t n = current.size();
    // A turning point needs a neighbour on both sides, so the first and last samples are not
    // candidates and fewer than three samples give an empty result.
    if (n < 3)
        return out;
    // Whole recordings pass through here: blocks are counted, then written straight into their
    // place of the result, both on the executor; the test is branch-free (noise makes it
    // unpredictable).
    constexpr size_t kBlock = size_t(1) << 18;
    const size_t blocks = (n - 2 + kBlock - 1) / kBlock;
    // Ties count, so both middle samples of 1, 2, 2, 3 are turning points, and so is every inner
    // sample of a flat stretch.
    auto isTurn = [&](size_t i) {
        const double a = current[i - 1], b = current[i], c = current[i + 1];
        return size_t(((a <= b) & (b >= c)) | ((a >= b) & (b <= c)));
    };
    // Block counts are stored one place up, so the running sum turns them into start positions:
    // counts 3, 0, 5 become 0, 3, 3, 8. The last entry is the total.
    std::vector<size_t> offset(blocks + 1, 0);
    parallelFor(blocks, 1, [&](size_t from, size_t to) {
        for (size_t blk = from; blk < to; ++blk) {
            const size_t lo = 1 + blk * kBlock, hi = std::min(n - 1, lo + kBlock);
            size_t k = 0;
            for (size_t i = lo; i < hi; ++i)
                k += isTurn(i);
            offset[blk + 1] = k;
        }
    });
    for (size_t blk = 0; blk < blocks; ++blk)
        offset[blk + 1] += offset[blk];
    out.time = dsp::filterOutput(offset[blocks]);
    out.current = dsp::filterOutput(offset[blocks]);
    parallelFor(blocks, 1, [&](size_t from, size_t to) {
        for (size_t blk = from; blk < to; ++blk) {
            const size_t lo = 1 + blk * kBlock, hi = std::min(n - 1, lo + kBlock);
            double *t = out.time.data() + offset[blk], *c = out.current.data() + offset[blk];
            const size_t end = offset[blk + 1] - offset[blk];
            size_t k = 0;
            for (size_t i = lo; i < hi; ++i) {
                // The last slot of a block is written only when it is taken.
                const size_t take = isTurn(i);
                // Each sample is written to the next free slot and is overwritten unless it was
                // taken. Once the block's share is full, the guard stops a write into the next
                // block's first slot, which another task may be filling.
                if (k < end) {
                    t[k] = time[i];
                    c[k] = current[i];
                }
                k += take;
            }
        }
    });
    return out;
}

Extremes find_suspectSignallabel(std::span<const double> peakTime, std::span<const double> peakCurrent,
                                 double fluctuation)
{
    if (peakTime.size() != peakCurrent.size())
        throw ValueError(QStringLiteral("the extreme times and currents differ in length"));
    Extremes out;
    // Keeps an extreme that differs from either neighbour by at least fluctuation. With a limit of
    // 5, the values 100, 99, 90, 91 keep 99 and 90. Writing the bound as j + 1 avoids unsigned
    // wrap-around on an empty list; the two outer extremes are not kept.
    for (size_t j = 1; j + 1 < peakCurrent.size(); ++j) {
        if (std::abs(peakCurrent[j] - peakCurrent[j - 1]) >= fluctuation ||
            std::abs(peakCurrent[j] - peakCurrent[j + 1]) >= fluctuation) {
            out.time.push_back(peakTime[j]);
            out.current.push_back(peakCurrent[j]);
        }
    }
    return out;
}

// Splits the points into runs beyond the threshold. Downward with 80, the values 100, 78, 75, 90,
// 79 give the groups 78, 75 and 79. A value equal to the threshold belongs to a downward group but
// not to an upward one.
std::vector<SignalGroup> findsignalGroup(std::span<const double> time, std::span<const double> current,
                                         double stepThrehold, bool is_up)
{
    std::vector<SignalGroup> out;
    const size_t n = std::min(time.size(), current.size());
    bool open = false;
    for (size_t i = 0; i < n; ++i) {
        const bool beyond = is_up ? current[i] > stepThrehold : current[i] <= stepThrehold;
        if (beyond) {
            if (!open)
                out.emplace_back();
            out.back().push_back({time[i], current[i]});
        }
        open = beyond;
    }
    return out;
}

// The same turning-point test as find_extreme, on interleaved pairs whose second entry is
// compared. Row i sits at 2i and 2i + 1, hence the odd offsets; the result is interleaved the same
// way.
std::vector<double> find_peaks(std::span<const double> rows)
{
    const size_t n = rows.size() / 2;
    std::vector<double> out;
    for (size_t i = 1; i + 1 < n; ++i) {
        const double a = rows[2 * i - 1], b = rows[2 * i + 1], c = rows[2 * i + 3];
        if ((a <= b && b >= c) || (a >= b && b <= c)) {
            out.push_back(rows[2 * i]);
            out.push_back(b);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// clustering

std::optional<LevelClusters> signal_cluster(std::span<double> data, std::int64_t fs, std::int64_t clusterNum,
                                            std::int64_t kernel_size, double th, std::optional<std::uint64_t> seed)
{
    // An odd width gives the median filter a middle sample.
    if (kernel_size % 2 == 0)
        throw ValueError(QStringLiteral("Each element of kernel_size should be odd."));
    const size_t rows = data.size() / 2;
    std::vector<double> current(rows);
    for (size_t i = 0; i < rows; ++i)
        current[i] = data[2 * i + 1];
    const std::vector<double> filtered = dsp::medianFilter(current, kernel_size);
    // The filtered levels overwrite the second column of the caller's data, and remain there even
    // when the function later returns no result.
    for (size_t i = 0; i < rows; ++i)
        data[2 * i + 1] = filtered[i];

    cluster::KMeansResult km;
    // A failure inside k-means is reported as an absent result, not passed on as an exception; the
    // odd-width check above does throw.
    try {
        cluster::KMeansOptions o;
        o.nClusters = size_t(clusterNum);
        o.seed = seed;
        km = cluster::kmeans({data, rows, 2}, o);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    struct Row {
        double t, level, ms;
        int k;
    };
    std::vector<Row> table;
    // Centres lie flat as time and level pairs, so cluster k starts at 2k. Dwell time is the
    // sample count over the rate: 500 samples at 100000 per second make 5 ms.
    for (int k = 0; k < int(clusterNum); ++k) {
        const auto count = std::count(km.labels.begin(), km.labels.end(), k);
        table.push_back(
            {km.centers[size_t(2 * k)], km.centers[size_t(2 * k + 1)], double(count) * (1.0 / double(fs) * 1000), k});
    }
    // With levels in ascending order, the closest pair is adjacent, so the merge below need only
    // compare neighbours.
    std::stable_sort(table.begin(), table.end(), [](const Row &a, const Row &b) { return a.level < b.level; });
    const double threshold = th * 0.5;
    // Merges one pair, then searches again from the start, since the new mean may have come within
    // reach of another level. With th 4 the limit is 2: levels 10, 11.5 and 12.8 become 10.75 and
    // 12.8, which are 2.05 apart and stay separate.
    for (;;) {
        size_t i = 0;
        while (i + 1 < table.size() && !(std::abs(table[i + 1].level - table[i].level) < threshold))
            ++i;
        if (i + 1 >= table.size())
            break;
        table[i].level = (table[i].level + table[i + 1].level) / 2;
        // Samples of the absorbed cluster take the surviving number, which must happen before its
        // row is erased.
        for (int &l : km.labels)
            if (l == table[i + 1].k)
                l = table[i].k;
        table.erase(table.begin() + std::ptrdiff_t(i) + 1);
    }
    LevelClusters out;
    for (const Row &r : table) {
        // An exact zero level or an empty cluster voids the whole result, so that zero pairs in a
        // returned list can only be the padding added below.
        if (r.level == 0 || r.ms == 0)
            return std::nullopt;
        out.levels.push_back({r.level, r.ms});
    }
    // Restores the requested count after merges. In the descending order that follows, the zero
    // pairs come after positive levels but before negative ones.
    while (std::int64_t(out.levels.size()) < clusterNum)
        out.levels.push_back({0.0, 0.0});
    std::stable_sort(out.levels.begin(), out.levels.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    // The labels keep the k-means cluster numbers; they are not positions in the sorted levels.
    out.labels = std::move(km.labels);
    return out;
}

std::vector<int> dbscan_cluster(std::span<const double> data, std::size_t rows, std::size_t cols, double eps,
                                std::size_t min_sam)
{
    // Scaling puts the columns on a common footing, so eps is a distance in scaled units and not
    // in those of the data.
    const std::vector<double> scaled = cluster::standardScale({data, rows, cols});
    cluster::DbscanOptions o;
    o.eps = eps;
    o.minSamples = min_sam;
    return cluster::dbscan({scaled, rows, cols}, o);
}

// ---------------------------------------------------------------------------------------------
// Markov chain of levels

StateHops statehopform(std::span<const double> data, std::size_t cols, std::vector<double> &ss, int stage_index)
{
    // Index 4 is served from column 2; other indices are used as given.
    if (stage_index == 4)
        stage_index = 2;
    // Sorts the caller's vector in place, highest first. Neighbouring bounds then frame a stage,
    // so 50, 100, 80 become two stages: 80 up to 100, and 50 up to 80.
    std::sort(ss.begin(), ss.end(), std::greater<>());
    const std::int64_t n = std::int64_t(ss.size()) - 1;
    // An empty list of bounds throws; a single bound passes with zero stages and gives empty
    // tables.
    if (n < 0)
        throw ValueError(QStringLiteral("negative dimensions are not allowed"));
    const size_t rows = cols ? data.size() / cols : 0;
    const size_t first = 1, last = rows >= 1 ? rows - 1 : 0;  // the first and the last row are dropped
    const size_t kept = last > first ? last - first : 0;
    std::vector<std::int64_t> label(kept, 0);
    StateHops out;
    out.n = n;
    for (std::int64_t i = 0; i < n; ++i) {
        // Checked inside the loop, so a bad index goes unreported when there are no stages.
        if (size_t(stage_index) >= cols || stage_index < 0)
            throw IndexError(
                QStringLiteral("index %1 is out of bounds for axis 1 with size %2").arg(stage_index).arg(cols));
        std::vector<double> picked;
        for (size_t r = 0; r < kept; ++r) {
            const double v = data[(first + r) * cols + size_t(stage_index)];
            // The lower bound belongs to the stage and the upper one does not, so a value on a
            // shared bound falls in one stage only.
            if (v < ss[size_t(i)] && v >= ss[size_t(i) + 1]) {
                label[r] = i;
                picked.insert(picked.end(), data.begin() + std::ptrdiff_t((first + r) * cols),
                              data.begin() + std::ptrdiff_t((first + r + 1) * cols));
            }
        }
        out.stages.push_back({QStringLiteral("stage%1").arg(i + 1), std::move(picked)});
    }
    out.count.assign(size_t(n * n), 0);
    // Row label[r], column label[r + 1] counts a hop between consecutive rows, staying put
    // included. Labels 0, 1, 1, 0 with two stages give the counts 0, 1, 1, 1.
    for (size_t r = 0; n > 0 && r + 1 < kept; ++r)
        ++out.count[size_t(label[r] * n + label[r + 1])];
    out.probability.resize(size_t(n * n));
    for (std::int64_t a = 0; a < n; ++a) {
        double sum = 0;
        for (std::int64_t b = 0; b < n; ++b)
            sum += double(out.count[size_t(a * n + b)]);
        // Divides by the hops leaving stage a, so a row adds up to 1. A stage that no hop leaves
        // gives 0 / 0, which is NaN.
        for (std::int64_t b = 0; b < n; ++b)
            out.probability[size_t(a * n + b)] = double(out.count[size_t(a * n + b)]) / sum;
    }
    for (std::int64_t a = 0; a < n; ++a)
        for (std::int64_t b = 0; b < n; ++b) {
            // Encodes the hop as tens and units counted from one: from the first stage to the
            // second is 12.
            out.revel_prob.push_back(double(10 * (a + 1) + (b + 1)));
            out.revel_prob.push_back(out.probability[size_t(a * n + b)]);
        }
    return out;
}

// ---------------------------------------------------------------------------------------------
// level blocks

std::vector<double> block_per(std::span<const double> levels, std::span<const double> durations, double le,
                              bool is_single, bool is_up)
{
    if (levels.size() != durations.size())
        throw ValueError(QStringLiteral("levels and durations differ in length"));
    // A run of consecutive points on one side of le; key 1 marks an event and key 0 the level
    // between events.
    struct Block {
        int key;
        std::vector<std::pair<double, double>> points;
    };
    std::vector<Block> blocks;
    for (size_t p = 0; p < levels.size(); ++p) {
        // A level equal to le counts as part of an event in both directions.
        const int key = is_up ? (levels[p] < le ? 0 : 1) : (levels[p] > le ? 0 : 1);
        if (blocks.empty() || blocks.back().key != key)
            blocks.push_back({key, {}});
        blocks.back().points.push_back({levels[p], durations[p]});
    }
    std::vector<const Block *> events;
    std::vector<double> base, gap;
    // Neighbouring blocks have different keys, so the block before an event at i above 0 is a
    // stretch between events. Its last point supplies the baseline and its summed durations the
    // gap.
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].key != 1)
            continue;
        // The block before; for an event at the very start that is the last block (as a
        // negative position reads it).
        const Block &before = blocks[i == 0 ? blocks.size() - 1 : i - 1];
        events.push_back(&blocks[i]);
        base.push_back(before.points.back().first);
        double g = 0;
        for (const auto &pt : before.points)
            g += pt.second;
        gap.push_back(g);
    }
    std::vector<double> out;
    // Here the result is all event levels followed by all their durations, twice as long as the
    // number of points, and empty when there are no events.
    if (!is_single) {
        std::vector<double> lv, du;
        for (const Block *e : events)
            for (const auto &pt : e->points) {
                lv.push_back(pt.first);
                du.push_back(pt.second);
            }
        out = lv;
        out.insert(out.end(), du.begin(), du.end());
        return out;
    }
    if (events.empty())
        throw ValueError(QStringLiteral("need at least one array to concatenate"));
    double start = 0;
    for (size_t k = 0; k < events.size(); ++k) {
        double sw = 0, sd = 0;
        for (const auto &pt : events[k]->points) {
            sw += pt.first * pt.second;
            sd += pt.second;
        }
        // Durations weight the mean: 60 for 2 and 70 for 3 give 330 / 5, which is 66. A single
        // point is taken as it is, which also avoids 0 / 0 when its duration is zero.
        const double level = events[k]->points.size() == 1 ? events[k]->points[0].first : sw / sd;
        const double duration = events[k]->points.size() == 1 ? events[k]->points[0].second : sd;
        // The previous start plus the previous duration, read back from column 1 of the six-column
        // row before, plus the gap. Gaps of 10 and 7 around an event lasting 5 give starts of 10
        // and 22.
        start = k == 0 ? gap[0] : start + (out[(k - 1) * 6 + 1]) + gap[k];
        out.insert(out.end(), {level, duration, base[k], level / base[k], std::abs(level - base[k]), start});
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// cutting

namespace {

// Samples per piece of the filtered cut: a thread's work arrays for one piece (the trace's levels,
// the filtered piece and its halos, about 48 bytes per sample) stay within its core's cache.
constexpr std::size_t kCutBlock = std::size_t(1) << 15;

// Finds the groups on the filtered trace, or on the raw one when no stage is on, and then either
// lists them or saves them. Saved samples come from the raw data in both cases.
template <class T>
std::vector<std::pair<std::int64_t, std::int64_t>>
cutTrace(const QString &path, std::span<const T> data, double stepThrehold, double fluctuation, double fs, bool is_up,
         const PrepareParm &prepareparm, bool savesignal, std::size_t block)
{
    // The detectors' front end: the trace read in place; with a pre-filter on, the filtered trace
    // streams in pieces from the blocked filters into the group search and is never held whole.
    const std::int64_t n = std::int64_t(data.size());
    // A Stop in a job ends the cut between its steps and between the events' files.
    const auto stopIfCancelled = [] {
        if (cancelRequested())
            throw JobCancelled();
    };
    std::vector<CandidateGroup> groups;
    if (prepareparm.waveletChecked || prepareparm.filterChecked || prepareparm.savgolfilterchecked) {
        // The scan collects pieces by position, and finish may run only once predenoiseStream has
        // returned, as the groups depend on the whole trace.
        CandidateGroupScan scan(n, fluctuation, stepThrehold, is_up);
        predenoiseStream(
            data, prepareparm, [&scan](std::int64_t lo, std::int64_t hi, const double *y) { scan.add(lo, hi, y); },
            block, stopIfCancelled);
        stopIfCancelled();
        groups = scan.finish();
    } else {
        stopIfCancelled();
        groups = findCandidateGroups(data, fluctuation, stepThrehold, is_up);
    }
    stopIfCancelled();

    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    // Times are index times step, with the last set to stop so that rounding cannot move the end
    // of the axis. A trace of one sample gets time zero and avoids a division by zero.
    const double stop = n > 1 ? double(n - 1) / fs : 0.0;
    const double step = n > 1 ? stop / double(n - 1) : 0.0;
    for (size_t k = 0; k < groups.size(); ++k) {
        stopIfCancelled();
        const std::int64_t s = groups[k].first, e = groups[k].last;
        // Without saving, the pair holds the first and last index, both inclusive. With saving,
        // files are written instead and the returned list stays empty.
        if (!savesignal) {
            out.push_back({s, e});
            continue;
        }
        // w1 is exclusive and both ends are cut to the trace: a group from 50 to 70 in 1000
        // samples is saved as samples 0 to 169.
        const std::int64_t w0 = std::max<std::int64_t>(0, s - 100), w1 = std::min(n, e + 100);
        NamedArray d0;
        d0.name = QStringLiteral("d0");
        d0.rows = std::max<std::int64_t>(0, w1 - w0);
        d0.cols = 2;
        // Two values per sample, time in milliseconds and then the raw current, laid out row by
        // row.
        d0.doubles.reserve(std::size_t(2 * d0.rows));
        for (std::int64_t i = w0; i < w1; ++i) {
            d0.doubles.push_back((i == n - 1 ? stop : double(i) * step) * 1000);
            d0.doubles.push_back(double(data[size_t(i)]));
        }
        writeMatFile(path + QStringLiteral("/data%1.mat").arg(k), {d0}, false);
    }
    return out;
}

}  // namespace

// The two unnamed numbers are accepted and ignored; they have no effect on the cut.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignal(const QString &path, double, std::span<const double> data,
                                                             double stepThrehold, double, double fluctuation, double fs,
                                                             bool is_up, const PrepareParm &prepareparm,
                                                             bool savesignal)
{
    return cutTrace(path, data, stepThrehold, fluctuation, fs, is_up, prepareparm, savesignal, kCutBlock);
}

// The same cut for float traces, which are read in place without a double copy of the whole.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignal(const QString &path, double, std::span<const float> data,
                                                             double stepThrehold, double, double fluctuation, double fs,
                                                             bool is_up, const PrepareParm &prepareparm,
                                                             bool savesignal)
{
    return cutTrace(path, data, stepThrehold, fluctuation, fs, is_up, prepareparm, savesignal, kCutBlock);
}

namespace detail {
// Lets the caller pick the piece length. Saving is off, so the path and the rate of 1.0 do not
// affect the returned index pairs.
std::vector<std::pair<std::int64_t, std::int64_t>> cutsignalInBlocks(std::span<const double> data, double stepThrehold,
                                                                     double fluctuation, bool is_up,
                                                                     const PrepareParm &prepareparm, std::size_t block)
{
    return cutTrace(QString(), data, stepThrehold, fluctuation, 1.0, is_up, prepareparm, false, block);
}
}  // namespace detail

}  // namespace tvn::toolbox
