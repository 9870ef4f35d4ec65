#include "toolbox/prefilteredtrace.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QString>

#include "base/errors.h"
#include "base/executor.h"
#include "base/memory.h"
#include "dsp/linearfilter.h"
#include "dsp/smoothing.h"
#include "dsp/wavelet.h"
#include "dsp/waveletblocks.h"

namespace tvn::toolbox {

namespace {
using ll = long long;
// Samples per piece of the filtering pass and of long reads, which run side by side.
constexpr ll kPiece = ll(1) << 15;
}  // namespace

struct PrefilteredTrace::State {
    ll n = 0;
    PrepareParm parm;
    const float *f32 = nullptr;
    const double *f64 = nullptr;
    std::optional<dsp::WaveletDropFinestRange> wav;
    std::unique_ptr<dsp::SosfiltStream> lowpass;  // its kept states; every block filtered
    std::optional<dsp::SavgolRange> sg;

    // The first stage (the wavelet or the samples as they are) over [a, b).
    void first(ll a, ll b, double *dst, dsp::WaveletDropFinestRange::Scratch &scratch) const
    {
        if (wav)
            wav->range(std::size_t(a), std::size_t(b), std::span<double>(dst, std::size_t(b - a)), scratch);
        else if (f32)
            std::transform(f32 + a, f32 + b, dst, [](float v) { return double(v); });
        else
            std::copy(f64 + a, f64 + b, dst);
    }

    // The filtered trace over [lo, hi): each stage reads the range the next one needs.
    void range(ll lo, ll hi, double *out) const
    {
        // work arrays a thread keeps from range to range, so that reads in pieces fault in no
        // fresh pages each time; some MB a thread, emptied by returnFreedMemory (the toolbox closing)
        struct Work {
            dsp::WaveletDropFinestRange::Scratch scratch;
            std::vector<double> in, lp;
        };
        thread_local ThreadScratch<Work> kept;
        Work &work = kept.get();
        dsp::WaveletDropFinestRange::Scratch &scratch = work.scratch;
        if (!lowpass && !sg) {
            first(lo, hi, out, scratch);
            return;
        }
        const auto [la, lb] = sg ? sg->reads(lo, hi) : std::pair<ll, ll>(lo, hi);
        std::vector<double> &in = work.in, &lp = work.lp;
        if (!lowpass) {
            in.resize(std::size_t(lb - la));
            first(la, lb, in.data(), scratch);
            sg->apply(in.data(), lo, hi, out);
            return;
        }
        const ll start = ll(dsp::SosfiltStream::rangeStart(std::size_t(la)));
        in.resize(std::size_t(lb - start));
        first(start, lb, in.data(), scratch);
        if (!sg) {
            lowpass->range(in.data(), std::size_t(lo), std::size_t(hi), out);
            return;
        }
        lp.resize(std::size_t(lb - la));
        lowpass->range(in.data(), std::size_t(la), std::size_t(lb), lp.data());
        sg->apply(lp.data(), lo, hi, out);
    }

    // Samples per piece of long reads: the low-pass's blocks, where each range starts over.
    ll piece() const { return lowpass ? ll(dsp::SosfiltStream::pieceAlign()) : 2 * kPiece; }

    // [lo, hi) on every core, in pieces.
    void rangeInPieces(ll lo, ll hi, double *out) const
    {
        const ll P = piece();
        const ll p0 = lo / P, p1 = (hi + P - 1) / P;
        parallelFor(std::size_t(p1 - p0), 1, [&](std::size_t k0, std::size_t k1) {
            for (std::size_t k = k0; k < k1; ++k) {
                const ll a = std::max(lo, (p0 + ll(k)) * P), b = std::min(hi, (p0 + ll(k) + 1) * P);
                range(a, b, out + (a - lo));
            }
        });
    }
};

namespace {

template <class T>
std::shared_ptr<const PrefilteredTrace> makeOf(std::span<const T> data, const PrepareParm &parm, std::span<double> out,
                                               const std::function<void()> &checkpoint)
{
    if (!out.empty() && out.size() != data.size())
        throw ValueError(QStringLiteral("the pre-filter output differs in length from the trace"));
    auto st = std::make_shared<PrefilteredTrace::State>();
    const ll n = ll(data.size());
    st->n = n;
    st->parm = parm;
    if constexpr (std::is_same_v<T, float>)
        st->f32 = data.data();
    else
        st->f64 = data.data();
    // Checked before any work, as the whole form fails before its later stages run.
    const dsp::SosMatrix sos = parm.filterChecked ? detail::prefilterLowpass(parm) : dsp::SosMatrix{};
    if (parm.waveletChecked) {
        dsp::WaveletBlocking b;
        b.block = std::size_t(kPiece);
        b.checkpoint = checkpoint;
        // the kept deep level: level 8, a 256th of the trace, so that a range's halos stay short
        b.deepCap = std::max<std::size_t>({std::size_t(kPiece) / 4, (data.size() >> 8) + 16, 1});
        st->wav.emplace(data, dsp::wavelet(QStringLiteral("db4")), 2, b);
    }
    if (parm.filterChecked) {
        // The one pass in order that keeps the low-pass's state at every block, a stretch of a
        // few blocks per thread at a time (into `out` when given, else a stretch reused).
        auto lowpass = std::make_unique<dsp::SosfiltStream>(sos, std::size_t(n));
        const ll align = ll(dsp::SosfiltStream::pieceAlign());
        const ll C = align * ll(std::max(1u, Executor::threadCount()));
        std::vector<double> stretch;
        for (ll p = 0; p < n; p += C) {
            if (checkpoint)
                checkpoint();
            const ll q = std::min(n, p + C);
            double *dst = out.empty() ? (stretch.resize(std::size_t(q - p)), stretch.data()) : out.data() + p;
            const ll pieces = (q - p + kPiece - 1) / kPiece;
            parallelFor(std::size_t(pieces), twoPiecesPerThread(std::size_t(pieces)),
                        [&](std::size_t k0, std::size_t k1) {
                            dsp::WaveletDropFinestRange::Scratch scratch;
                            for (std::size_t k = k0; k < k1; ++k) {
                                const ll s = p + ll(k) * kPiece, e = std::min(q, s + kPiece);
                                st->first(s, e, dst + (s - p), scratch);
                            }
                        });
            lowpass->filter(std::span<double>(dst, std::size_t(q - p)));
        }
        st->lowpass = std::move(lowpass);
        if (parm.savgolfilterchecked) {
            if (!out.empty())
                dsp::savgolFilterInPlace(out, parm.window_length, parm.polyorder, std::size_t(kPiece), checkpoint);
            st->sg.emplace(n, parm.window_length, parm.polyorder);
        }
        return std::make_shared<PrefilteredTrace>(std::move(st), nullptr);
    }
    if (parm.savgolfilterchecked)
        st->sg.emplace(n, parm.window_length, parm.polyorder);
    if (!out.empty()) {
        const ll pieces = (n + kPiece - 1) / kPiece;
        parallelFor(std::size_t(pieces), std::min<std::size_t>(16, twoPiecesPerThread(std::size_t(pieces))),
                    [&](std::size_t k0, std::size_t k1) {
                        for (std::size_t k = k0; k < k1; ++k) {
                            if (checkpoint)
                                checkpoint();
                            const ll s = ll(k) * kPiece, e = std::min(n, s + kPiece);
                            st->range(s, e, out.data() + s);
                        }
                    });
    }
    return std::make_shared<PrefilteredTrace>(std::move(st), nullptr);
}

}  // namespace

PrefilteredTrace::PrefilteredTrace(std::shared_ptr<const State> state, std::shared_ptr<const void> owner)
    : m_state(std::move(state)), m_owner(std::move(owner))
{
}

std::shared_ptr<const PrefilteredTrace> PrefilteredTrace::make(std::span<const float> data, const PrepareParm &parm,
                                                               std::span<double> out,
                                                               const std::function<void()> &checkpoint)
{
    return makeOf(data, parm, out, checkpoint);
}

std::shared_ptr<const PrefilteredTrace> PrefilteredTrace::make(std::span<const double> data, const PrepareParm &parm,
                                                               std::span<double> out,
                                                               const std::function<void()> &checkpoint)
{
    return makeOf(data, parm, out, checkpoint);
}

qsizetype PrefilteredTrace::rows() const
{
    return qsizetype(m_state->n);
}

void PrefilteredTrace::read(qsizetype from, qsizetype count, double *out) const
{
    const ll n = m_state->n;
    if (from < 0 || count < 0 || from > n - count)
        throw IndexError(
            QStringLiteral("rows %1 to %2 lie outside the filtered trace of %3").arg(from).arg(from + count).arg(n));
    if (count == 0)
        return;
    if (count <= kPiece)
        m_state->range(from, from + count, out);
    else
        m_state->rangeInPieces(from, from + count, out);
}

std::size_t PrefilteredTrace::piece() const
{
    return std::size_t(m_state->piece());
}

qint64 PrefilteredTrace::heldBytes() const
{
    const State &s = *m_state;
    return qint64(sizeof(State) + (s.wav ? s.wav->keptBytes() : 0) + (s.lowpass ? s.lowpass->keptBytes() : 0));
}

void PrefilteredTrace::stream(const PrefilterSink &sink, const std::function<void()> &checkpoint) const
{
    const State &s = *m_state;
    if (!s.lowpass) {
        // Pieces side by side from the kept deep levels, each with the sample beyond either end.
        const ll n = s.n, B = ll(1) << 16, pieces = (n + B - 1) / B;
        parallelFor(std::size_t(pieces), std::min<std::size_t>(16, twoPiecesPerThread(std::size_t(pieces))),
                    [&](std::size_t k0, std::size_t k1) {
                        std::vector<double> y;
                        for (std::size_t k = k0; k < k1; ++k) {
                            if (checkpoint)
                                checkpoint();
                            const ll lo = ll(k) * B, hi = std::min(n, lo + B);
                            const ll a = std::max<ll>(0, lo - 1), b = std::min(n, hi + 1);
                            y.resize(std::size_t(b - a));
                            s.range(a, b, y.data());
                            sink(lo, hi, y.data() + (lo - a));
                        }
                    });
        return;
    }
    // with the low-pass, in order as predenoiseStream runs it
    if (s.f32)
        predenoiseStream(std::span<const float>(s.f32, std::size_t(s.n)), s.parm, sink, std::size_t(1) << 16,
                         checkpoint);
    else
        predenoiseStream(std::span<const double>(s.f64, std::size_t(s.n)), s.parm, sink, std::size_t(1) << 16,
                         checkpoint);
}

std::shared_ptr<const FitBackground> PrefilteredTrace::over(const FitArray::Samples &samples) const
{
    const bool same = m_state->n == 0 || (m_state->f32 ? samples.f32 == m_state->f32 && !samples.f64
                                                       : samples.f64 == m_state->f64 && !samples.f32);
    if (!same)
        return nullptr;
    return std::make_shared<PrefilteredTrace>(m_state, samples.owner ? samples.owner : m_owner);
}

}  // namespace tvn::toolbox
