// Event extraction on a long trace beside an array-library front end: 10^8 samples at 250 kHz,
// baseline 100 with uniform noise of +-1 and a blockade of depth 50 and 500 samples every 10^4
// samples (10^4 events). The front end (extremes, candidates, groups) and whole detector runs.
// The clustering detector runs on the first 10^7 samples (10^3 events) beside the same clustering
// (median filter, k-means of ten starts) of each event's samples by SciPy and scikit-learn. The
// default pre-filter chain (wavelet smoothing, Savitzky-Golay) in blocks beside its whole-trace
// form and the wavelet and signal libraries.
// A recording as a user meets it: 10^8 float32 samples at 500 kHz whose open-pore level drifts
// between 90 and 98 under white and 1/f noise, with short events (8 to 12 samples) of two depths;
// every detector over it with its time, events, F1 against the events put in, and evaluations
// per fit; the same recording without drift gives the F1 the drift must not lower.
// Each detector and the cutting alone, in a child process of its own, over the drifting recording
// (10^8 samples, or $TVN_BENCH_SAMPLES; the front end alone over float32 samples of that length too,
// beside a sum over them on every core): time, M samples/s, events, evaluations per fit, and memory
// in bytes per sample beyond the float32 samples both at the run's peak (from /proc/self/status
// VmHWM) and as the returned fitted trace holds it (its levels, curves and whatever it keeps of a
// pre-filtered trace); with the dialog's pre-filters ("+filter") also the peer's time for that
// chain over as many samples.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QFile>
#include <QProcess>

#include "base/dict.h"
#include "base/executor.h"
#include "blockadetrace.h"
#include "peer.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "toolbox/stepfit.h"

namespace {

// TVN_EXTRACT_THREADS=1 times a single core; the pool is sized before its first use.
const bool g_threads = [] {
    const int t = qEnvironmentVariableIntValue("TVN_EXTRACT_THREADS");
    if (t > 0)
        tvn::Executor::configure(unsigned(t));
    return true;
}();

constexpr std::int64_t kPeriod = 10000, kEventLength = 500;

std::int64_t samples()
{
    return tvn::bench::scaled(100'000'000, 100'000);
}

std::int64_t kmeansEvents()
{
    return std::max<std::int64_t>(1, samples() / kPeriod / 10);
}

const std::vector<double> &trace()
{
    static const std::vector<double> x = [] {
        std::vector<double> v(static_cast<std::size_t>(samples()));
        std::uint64_t s = 1;
        for (std::size_t i = 0; i < v.size(); ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = double(s >> 11) / double(1ULL << 53) * 2 - 1;
            v[i] = 100 + noise -
                   (std::int64_t(i) % kPeriod >= kPeriod / 2 && std::int64_t(i) % kPeriod < kPeriod / 2 + kEventLength
                        ? 50
                        : 0);
        }
        return v;
    }();
    return x;
}

const char *kSetup = R"(
import os
# One thread per process, as every other peer runs: scikit-learn's OpenMP threads would otherwise
# take every core and stall on a loaded machine. Set before the libraries load their runtimes.
os.environ["OMP_NUM_THREADS"] = "1"
import numpy as np
n = %1
rng = np.random.default_rng(1)
x = 100 + rng.uniform(-1, 1, n)
i = np.arange(n) %% %2
x[(i >= %2 // 2) & (i < %2 // 2 + %3)] -= 50
def front(x, fl, th):
    a, b, c = x[:-2], x[1:-1], x[2:]
    ext = np.nonzero(((a <= b) & (b >= c)) | ((a >= b) & (b <= c)))[0] + 1
    v = x[ext]
    d = np.abs(np.diff(v))
    cand = np.zeros(len(v), bool)
    cand[1:-1] = (d[:-1] >= fl) | (d[1:] >= fl)
    ct, cv = ext[cand], v[cand]
    edges = np.diff(np.concatenate(([0], (cv <= th).astype(np.int8), [0])))
    return ct[np.nonzero(edges == 1)[0]], ct[np.nonzero(edges == -1)[0] - 1]
def clustered(x, events):
    from scipy.signal import medfilt
    from sklearn.cluster import KMeans
    out = []
    for e in range(events):
        s = e * %2 + %2 // 2 - 20
        seg = x[s:s + %3 + 40]
        rows = np.column_stack([np.arange(s, s + len(seg)) / 250000, medfilt(seg, 51)])
        out.append(KMeans(2, n_init=10, random_state=0).fit(rows).labels_)
    return out
def pre(x):
    import pywt
    from scipy.signal import savgol_filter
    co = pywt.wavedec(x, 'db4')
    co[-1] *= 0
    co[-2] *= 0
    return savgol_filter(pywt.waverec(co, 'db4')[:len(x)], 21, 3)
)";

// Registered before main runs the peers.
tvn::bench::Peer g_peer({"numpy", "scipy", "sklearn"},
                        QString::fromLatin1(kSetup)
                            .replace(QLatin1String("%%"), QLatin1String("%"))
                            .arg(samples())
                            .arg(kPeriod)
                            .arg(kEventLength),
                        {{"front", "front(x, 10.0, 75.0)"},
                         {"kmeans", QStringLiteral("clustered(x, %1)").arg(kmeansEvents())},
                         {"prefilter", "pre(x)"}});

// The trace's settings without pre-filters.
tvn::Dict record(const QString &model)
{
    tvn::Dict r = tvn::bench::blockadeRecord(model);
    tvn::Dict pp = r.value("prepareParm").value<tvn::Dict>();
    pp["waveletChecked"] = false;
    pp["savgolfilterchecked"] = false;
    pp["filterNum"] = QStringLiteral("1k Hz");
    r["prepareParm"] = QVariant::fromValue(pp);
    return r;
}

void BM_FrontEnd(benchmark::State &state)
{
    const auto &x = trace();
    std::size_t groups = 0;
    for (auto _ : state)
        groups = tvn::toolbox::findCandidateGroups(std::span<const double>(x), 10.0, 75.0, false).size();
    state.counters["groups"] = double(groups);
    state.counters["Msamples_per_s"] =
        benchmark::Counter(double(x.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    g_peer.report(state, "front");
}

std::int64_t memorySamples();
std::uint64_t peakResident();

// The front end over float32 samples of the recording's length for the steps alone (10^9 with
// TVN_BENCH_SAMPLES=1e9: 4 GB), the same shape as above, beside the machine's own scan ceiling:
// a sum over the same buffer on every core, the fastest any one pass over the samples can be;
// and the peak memory it adds beyond the samples, per sample.
void BM_FrontEndFloat(benchmark::State &state)
{
    const std::size_t n = std::size_t(memorySamples());
    std::vector<float> x(n);
    float *p = x.data();
    tvn::parallelFor(n, 1 << 22, [p](std::size_t b, std::size_t e) {
        std::uint64_t s = b * 0x9E3779B97F4A7C15ULL + 1;
        for (std::size_t i = b; i < e; ++i) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            const double noise = double(s >> 11) / double(1ULL << 53) * 2 - 1;
            const std::int64_t k = std::int64_t(i) % kPeriod;
            p[i] = float(100 + noise - (k >= kPeriod / 2 && k < kPeriod / 2 + kEventLength ? 50 : 0));
        }
    });
    std::size_t groups = 0;
    double front = 0, ceiling = 0;
    const std::uint64_t before = peakResident();
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        groups = tvn::toolbox::findCandidateGroups(std::span<const float>(x), 10.0, 75.0, false).size();
        front += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        t0 = std::chrono::steady_clock::now();
        constexpr std::size_t kPiece = std::size_t(1) << 20;
        std::vector<float> sums((n + kPiece - 1) / kPiece);
        tvn::parallelFor(sums.size(), 1, [&](std::size_t b0, std::size_t b1) {
            for (std::size_t b = b0; b < b1; ++b) {
                float acc[16] = {};
                const std::size_t e = std::min(n, (b + 1) * kPiece);
                std::size_t i = b * kPiece;
                for (; i + 16 <= e; i += 16)
                    for (int l = 0; l < 16; ++l)
                        acc[l] += p[i + std::size_t(l)];
                for (; i < e; ++i)
                    acc[0] += p[i];
                float t = 0;
                for (float a : acc)
                    t += a;
                sums[b] = t;
            }
        });
        benchmark::DoNotOptimize(sums.data());
        ceiling += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double rounds = double(state.iterations());
    state.counters["samples"] = double(n);
    state.counters["groups"] = double(groups);
    state.counters["Msamples_per_s"] = double(n) * rounds / front / 1e6;
    state.counters["ceiling_Msamples_per_s"] = double(n) * rounds / ceiling / 1e6;
    state.counters["of_ceiling"] = ceiling / front;
    const std::uint64_t peak = peakResident();
    state.counters["bytes_per_sample"] = double(peak - std::min(peak, before)) / double(n);
}

void BM_Detector(benchmark::State &state, const char *model)
{
    const auto &x = trace();
    std::size_t rows = 0;
    for (auto _ : state) {
        tvn::Dict r = record(QString::fromLatin1(model));
        tvn::toolbox::SignalExtraction engine(r, std::span<const double>(x));
        rows = std::size_t(engine.runanalysis().result.rowCount());
    }
    state.counters["events"] = double(rows);
    state.counters["Msamples_per_s"] =
        benchmark::Counter(double(x.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Kmeans(benchmark::State &state)
{
    const auto &x = trace();
    const std::span<const double> part(x.data(), std::size_t(kmeansEvents() * kPeriod));
    std::size_t rows = 0;
    for (auto _ : state) {
        tvn::Dict r = record(QStringLiteral("multistepKmeans"));
        tvn::toolbox::SignalExtraction engine(r, part);
        rows = std::size_t(engine.runanalysis().result.rowCount());
    }
    state.counters["events"] = double(rows);
    state.counters["events_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    g_peer.report(state, "kmeans");
}

// The dialog's default pre-filters; `blocked`: into one output buffer in blocks, otherwise the
// whole-trace form with its copies.
void BM_Prefilter(benchmark::State &state, bool blocked)
{
    const auto &x = trace();
    tvn::toolbox::PrepareParm p;
    p.waveletChecked = true;
    p.savgolfilterchecked = true;
    p.window_length = 21;
    p.polyorder = 3;
    p.fs = 250000;
    std::vector<double> out(x.size());
    for (auto _ : state) {
        if (blocked)
            tvn::toolbox::predenoiseInto(x, p, out);
        else
            out = tvn::toolbox::predenoise(x, p);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["Msamples_per_s"] =
        benchmark::Counter(double(x.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
    if (blocked)
        g_peer.report(state, "prefilter");
}

// ---- the drifting recording ----

constexpr std::int64_t kDriftFs = 500000;

struct Recording {
    std::vector<float> x;
    std::vector<std::int64_t> starts;  // first sample of every event put in
};

// Seeded: the same recording in every run, of any length, made in blocks on every core. `drift`
// off gives the same noise and events on a level that stays at 98.
Recording makeRecording(std::int64_t n, bool drift)
{
    Recording r;
    const auto uniformOf = [](std::uint64_t &s) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(s >> 11) + 0.5) / double(1ULL << 53);
    };
    // the events first, one after the other: start, end, depth
    struct Event {
        std::int64_t start, end;
        double depth;
    };
    std::vector<Event> events;
    std::uint64_t es = 0x9e3779b97f4a7c15ULL;
    for (std::int64_t next = 2000; next < n;) {
        const std::int64_t end = next + 8 + std::int64_t(uniformOf(es) * 5);
        events.push_back({next, end, uniformOf(es) < 0.5 ? 25.0 : 40.0});
        r.starts.push_back(next);
        next = end + 400 + std::int64_t(-std::log(uniformOf(es)) * 7500);
    }
    r.x.resize(std::size_t(n));
    // 1/f noise as four first-order processes an octave-decade apart, each of the same power per
    // decade; each block runs them in over the samples before it, from its own seed
    constexpr int kPoles = 4;
    constexpr double poles[kPoles] = {0.9, 0.99, 0.999, 0.9999};
    constexpr std::int64_t kBlock = std::int64_t(1) << 20, kWarm = std::int64_t(1) << 17;
    const std::size_t blocks = std::size_t((n + kBlock - 1) / kBlock);
    tvn::parallelFor(blocks, 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            std::uint64_t s = 0xd1b54a32d192ed03ULL * (b + 1);
            const auto gauss = [&] {
                return std::sqrt(-2 * std::log(uniformOf(s))) * std::cos(6.283185307179586 * uniformOf(s));
            };
            double state[kPoles] = {};
            const std::int64_t a = std::int64_t(b) * kBlock, e = std::min(n, a + kBlock);
            auto ev = std::lower_bound(events.begin(), events.end(), a,
                                       [](const Event &v, std::int64_t i) { return v.end <= i; });
            for (std::int64_t i = std::max<std::int64_t>(0, a - kWarm); i < e; ++i) {
                double pink = 0;
                for (int k = 0; k < kPoles; ++k) {
                    state[k] = poles[k] * state[k] + std::sqrt(1 - poles[k] * poles[k]) * 0.6 * gauss();
                    pink += state[k];
                }
                if (i < a)
                    continue;
                while (ev != events.end() && ev->end <= i)
                    ++ev;
                const bool inside = ev != events.end() && ev->start <= i;
                const double level = drift ? 94 + 4 * std::sin(6.283185307179586 * double(i) / 5e6) : 98;
                r.x[std::size_t(i)] = float(level + pink + gauss() - (inside ? ev->depth : 0.0));
            }
        }
    });
    return r;
}

std::int64_t driftSamples()
{
    return tvn::bench::scaled(100'000'000, 200'000);
}

const Recording &drifting()
{
    static const Recording r = makeRecording(driftSamples(), true);
    return r;
}

const Recording &steady()
{
    static const Recording r = makeRecording(driftSamples(), false);
    return r;
}

tvn::Dict driftRecord(const QString &model)
{
    tvn::Dict r = tvn::toolbox::defaultExtractionRecord(model);
    tvn::Dict pp = r.value("prepareParm").value<tvn::Dict>();
    pp["waveletChecked"] = false;
    pp["savgolfilterchecked"] = false;
    r["prepareParm"] = QVariant::fromValue(pp);
    r["stepThrehold"] = 80.0;
    r["baseLine"] = 100.0;
    r["fluctuation"] = 8.0;
    r["fluctuation2"] = 10.0;
    r["fs"] = qlonglong(kDriftFs);
    r["end_th"] = 6.0;
    r["base_num"] = 100;
    r["end_num"] = 5;
    r["timethrehold"] = 0.01;
    return r;
}

// F1 of the events found (their first sample from "InitialTime") against those put in, a found
// event matching an unmatched one put in within 6 samples of its start.
double f1Of(const tvn::Frame &result, const std::vector<std::int64_t> &truth)
{
    const qsizetype col = result.columns().indexOf(QStringLiteral("InitialTime"));
    if (col < 0 || truth.empty())
        return 0;
    std::vector<double> found;
    for (qsizetype row = 0; row < result.rowCount(); ++row)
        found.push_back(result.at(row, col).toDouble() / 1000 * double(kDriftFs));
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    std::size_t hits = 0, j = 0;
    for (const double f : found) {
        while (j < truth.size() && double(truth[j]) < f - 6)
            ++j;
        if (j < truth.size() && std::abs(double(truth[j]) - f) <= 6) {
            ++hits;
            ++j;
        }
    }
    const double precision = found.empty() ? 0 : double(hits) / double(found.size());
    const double recall = double(hits) / double(truth.size());
    return precision + recall > 0 ? 2 * precision * recall / (precision + recall) : 0;
}

void BM_Drifting(benchmark::State &state, const char *model, bool drift)
{
    const Recording &rec = drift ? drifting() : steady();
    tvn::Frame result;
    const std::int64_t fits0 = tvn::toolbox::stepFitCount(), evals0 = tvn::toolbox::stepFitEvaluations();
    const std::int64_t open0 = tvn::toolbox::unconvergedFits();
    for (auto _ : state) {
        tvn::Dict r = driftRecord(QString::fromLatin1(model));
        tvn::toolbox::SignalExtraction engine(r, std::span<const float>(rec.x));
        result = engine.runanalysis().result;
    }
    const double fits = double(tvn::toolbox::stepFitCount() - fits0);
    state.counters["events"] = double(result.rowCount());
    state.counters["F1"] = f1Of(result, rec.starts);
    state.counters["evals_per_fit"] = fits > 0 ? double(tvn::toolbox::stepFitEvaluations() - evals0) / fits : 0.0;
    state.counters["unconverged_per_run"] =
        double(tvn::toolbox::unconvergedFits() - open0) / double(std::max<std::int64_t>(1, state.iterations()));
    state.counters["Msamples_per_s"] =
        benchmark::Counter(double(rec.x.size()) * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
}

// ---- each step alone in a child process: time, events and peak memory ----

// The recording's length for the steps run alone: $TVN_BENCH_SAMPLES when set (1e9 for the long
// run: 4 GB of samples, so run it once on an idle machine), else 10^8 x $TVN_BENCH_SCALE.
std::int64_t memorySamples()
{
    bool ok = false;
    const double v = qEnvironmentVariable("TVN_BENCH_SAMPLES").toDouble(&ok);
    return ok && v >= 1000 ? std::int64_t(v) : tvn::bench::scaled(100'000'000, 200'000);
}

// The process's peak resident size in bytes (VmHWM), 0 where it cannot be read.
std::uint64_t peakResident()
{
    return std::uint64_t(std::max(0.0, tvn::bench::statusKilobytes("VmHWM:"))) * 1024;
}

// A step: a detector's name or "cutsignal", with "+filter" for the dialog's default pre-filters.
struct StepOutcome {
    bool ok = false;
    double seconds = 0, events = 0, evalsPerFit = 0, peakBytes = 0, outputBytes = 0;
};

// The child's side: makes the recording, runs the step, prints its outcome as one line.
int runStepAlone(const QString &step)
{
    const bool filtered = step.endsWith(QLatin1String("+filter"));
    const QString model = filtered ? step.chopped(7) : step;
    const Recording rec = makeRecording(memorySamples(), true);
    tvn::Dict r = driftRecord(model);
    if (filtered) {
        tvn::Dict pp = r.value("prepareParm").value<tvn::Dict>();
        pp["waveletChecked"] = true;
        pp["savgolfilterchecked"] = true;
        r["prepareParm"] = QVariant::fromValue(pp);
    }
    const std::uint64_t before = peakResident();
    const std::int64_t fits0 = tvn::toolbox::stepFitCount(), evals0 = tvn::toolbox::stepFitEvaluations();
    const auto t0 = std::chrono::steady_clock::now();
    double events = 0, output = 0, seconds = 0;
    // the time to the result in hand: letting it go afterwards is not part of the search
    const auto stopClock = [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    };
    if (model == QLatin1String("cutsignal")) {
        tvn::Dict pp = r.value("prepareParm").value<tvn::Dict>();
        pp["fs"] = qlonglong(kDriftFs);
        events = double(tvn::toolbox::cutsignal(QString(), 0, std::span<const float>(rec.x), 80.0, 100.0, 8.0,
                                                double(kDriftFs), false, tvn::toolbox::PrepareParm::fromDict(pp), false)
                            .size());
        stopClock();
    } else {
        tvn::toolbox::SignalExtraction engine(r, std::span<const float>(rec.x));
        const tvn::toolbox::ExtractionResult result = engine.runanalysis();
        stopClock();
        events = double(result.result.rowCount());
        output = double(result.fit.heldBytes());
    }
    const std::uint64_t peak = peakResident();
    const double fits = double(tvn::toolbox::stepFitCount() - fits0);
    const double evals = fits > 0 ? double(tvn::toolbox::stepFitEvaluations() - evals0) / fits : 0.0;
    std::printf("step %.6f %.0f %.3f %.0f %.0f\n", seconds, events, evals, double(peak - std::min(peak, before)),
                output);
    return 0;
}

// Runs at start-up: a child runs its step and ends before the benchmarks start.
const bool g_child = [] {
    const QString step = qEnvironmentVariable("TVN_BENCH_STEP");
    if (step.isEmpty())
        return false;
    const int status = runStepAlone(step);
    std::fflush(stdout);
    std::_Exit(status);
}();

StepOutcome stepInChild(const char *step)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TVN_BENCH_STEP"), QString::fromLatin1(step));
    child.setProcessEnvironment(env);
    child.start(QStringLiteral("/proc/self/exe"), {});
    StepOutcome out;
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        return out;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 6 && f[0] == "step") {
            out = {true, f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toDouble()};
        }
    }
    return out;
}

// Bytes per sample beside the float32 samples: at the run's peak (the result included), and what
// the returned fitted trace holds (its levels and curves, and what it keeps of a pre-filtered
// trace), each on its own so that neither hides the other.
void BM_Alone(benchmark::State &state, const char *step)
{
    StepOutcome o;
    for (auto _ : state) {
        o = stepInChild(step);
        state.SetIterationTime(o.seconds);
    }
    if (!o.ok) {
        state.SkipWithError("the step's child process failed");
        return;
    }
    const double n = double(memorySamples());
    state.counters["samples"] = n;
    state.counters["events"] = o.events;
    state.counters["evals_per_fit"] = o.evalsPerFit;
    state.counters["Msamples_per_s"] = o.seconds > 0 ? n / o.seconds / 1e6 : 0.0;
    state.counters["peak_B_per_sample"] = o.peakBytes / n;
    state.counters["result_B_per_sample"] = o.outputBytes / n;
    // the peer's time for the same pre-filter chain over as many samples, where it ran at this size
    if (QByteArray(step).endsWith("+filter") && memorySamples() == samples())
        g_peer.report(state, "prefilter");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_FrontEnd);
BENCHMARK(BM_FrontEndFloat)->Iterations(tvn::bench::rounds())->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_Prefilter, blocked, true)
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Prefilter, whole, false)
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
TVN_PEER_BENCHMARK(BM_Kmeans);
BENCHMARK_CAPTURE(BM_Detector, singleStepOriginal, "singleStepOriginal")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Detector, singleStepReduced, "singleStepReduced")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Detector, faradayStep, "faradayStep")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Detector, extremejump, "extremejump")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// the other fitting detectors, over the whole trace: events per second from `events` and the time
BENCHMARK_CAPTURE(BM_Detector, multistepstvn, "multistepstvn")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Detector, multistepsadept, "multistepsadept")
    ->Iterations(tvn::bench::rounds())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#define TVN_DRIFTING(model)                                                                                            \
    BENCHMARK_CAPTURE(BM_Drifting, model##_drift, #model, true)                                                        \
        ->Iterations(tvn::bench::rounds())                                                                             \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime();                                                                                               \
    BENCHMARK_CAPTURE(BM_Drifting, model##_steady, #model, false)                                                      \
        ->Iterations(tvn::bench::rounds())                                                                             \
        ->Unit(benchmark::kMillisecond)                                                                                \
        ->UseRealTime()
TVN_DRIFTING(singleStepOriginal);
TVN_DRIFTING(singleStepReduced);
TVN_DRIFTING(singleStepAdept2);
TVN_DRIFTING(multistepstvn);
TVN_DRIFTING(multistepsadept);
TVN_DRIFTING(faradayStep);
TVN_DRIFTING(extremejump);

#define TVN_ALONE(step, name)                                                                                          \
    BENCHMARK_CAPTURE(BM_Alone, name, step)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime()
TVN_ALONE("singleStepOriginal", singleStepOriginal);
TVN_ALONE("singleStepReduced", singleStepReduced);
TVN_ALONE("singleStepAdept2", singleStepAdept2);
TVN_ALONE("multistepstvn", multistepstvn);
TVN_ALONE("multistepsadept", multistepsadept);
TVN_ALONE("faradayStep", faradayStep);
TVN_ALONE("extremejump", extremejump);
TVN_ALONE("IDMS", IDMS);
TVN_ALONE("multistepKmeans", multistepKmeans);
TVN_ALONE("cutsignal", cutsignal);
TVN_ALONE("singleStepOriginal+filter", singleStepOriginal_filter);
TVN_ALONE("singleStepReduced+filter", singleStepReduced_filter);
TVN_ALONE("singleStepAdept2+filter", singleStepAdept2_filter);
TVN_ALONE("multistepstvn+filter", multistepstvn_filter);
TVN_ALONE("multistepsadept+filter", multistepsadept_filter);
TVN_ALONE("faradayStep+filter", faradayStep_filter);
TVN_ALONE("extremejump+filter", extremejump_filter);
TVN_ALONE("IDMS+filter", IDMS_filter);
TVN_ALONE("multistepKmeans+filter", multistepKmeans_filter);
TVN_ALONE("cutsignal+filter", cutsignal_filter);

TVN_BENCH_MAIN()
