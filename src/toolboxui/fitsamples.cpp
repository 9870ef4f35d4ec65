/*
 * Gives a fit's samples and its minimum and maximum over a range from the fit's pieces, without
 * expanding them. The constructor prepares one overview per long curve and one for a background
 * that varies; a constant background stays a single number. `extremes` walks the stretches
 * touching the range and folds each piece into one running pair, background in the gaps and
 * stretch values elsewhere. `read` skips the overviews and asks the fit itself.
 */
#include "toolboxui/fitsamples.h"

#include <algorithm>
#include <limits>

namespace tvn::toolboxui {

namespace {

// Curves shorter than this are scanned where drawn; longer ones keep an overview.
constexpr std::int64_t kScanned = 4096;

// The pair starts as +inf and -inf, so the first number replaces both; folding 3, NaN, -1 leaves
// mn = -1 and mx = 3.
inline void fold(double v, double &mn, double &mx)
{
    mn = v < mn ? v : mn;  // a NaN never wins
    mx = v > mx ? v : mx;
}

// The background as a reader, for an overview of its own.
class BackgroundReader : public fastview::SampleReader {
public:
    // Takes its own copy of the fit, so the overview's reader does not depend on the FitSamples
    // that made it.
    explicit BackgroundReader(toolbox::SignalFit fit) : m_fit(std::move(fit)) {}
    std::size_t size() const override { return std::size_t(m_fit.size()); }
    void read(std::size_t from, std::size_t count, double *out) const override
    {
        m_fit.readBackground(std::int64_t(from), std::int64_t(count), out);
    }

private:
    toolbox::SignalFit m_fit;
};

}  // namespace

FitSamples::FitSamples(toolbox::SignalFit fit, std::shared_ptr<const fastview::MinMaxPyramid> trace)
    : m_fit(std::move(fit)), m_stretches(m_fit.stretches())
{
    m_curves.resize(m_stretches.size());
    for (std::size_t k = 0; k < m_stretches.size(); ++k) {
        const toolbox::SignalFit::Stretch &s = m_stretches[k];
        // A stretch without values is a flat level and needs no overview. The empty owner pointer
        // means the overview does not hold the values; m_fit does, so it must live as long as
        // m_curves.
        if (s.values && s.end - s.first >= kScanned)
            m_curves[k] = std::make_shared<const fastview::MinMaxPyramid>(fastview::SampleSource(
                std::span<const double>(s.values, std::size_t(s.end - s.first)), std::shared_ptr<const void>()));
    }
    // The trace's overview is shared when its sample count matches the fit's, since the indices
    // would not line up otherwise.
    if (const auto c = m_fit.backgroundConstant())
        m_constant = *c;
    else if (m_fit.backgroundIsTrace() && trace && trace->sampleCount() == size())
        m_background = std::move(trace);
    else
        m_background = std::make_shared<const fastview::MinMaxPyramid>(
            fastview::SampleSource(std::make_shared<const BackgroundReader>(m_fit)));
}

void FitSamples::read(std::size_t from, std::size_t count, double *out) const
{
    m_fit.read(std::int64_t(from), std::int64_t(count), out);
}

void FitSamples::foldBackground(std::int64_t a, std::int64_t b, double &mn, double &mx) const
{
    // Neighbouring stretches, or one that begins before the range, leave an empty or reversed gap,
    // which adds nothing.
    if (a >= b)
        return;
    if (!m_background) {
        fold(m_constant, mn, mx);
        return;
    }
    const fastview::MinMax m = m_background->range(std::size_t(a), std::size_t(b));
    if (m.valid()) {
        fold(m.min, mn, mx);
        fold(m.max, mn, mx);
    }
}

void FitSamples::foldStretch(std::size_t k, std::int64_t a, std::int64_t b, double &mn, double &mx) const
{
    // `a` and `b` are sample indices of the whole trace, already clipped to the stretch; its
    // values count from `s.first`.
    const toolbox::SignalFit::Stretch &s = m_stretches[k];
    if (!s.values) {
        fold(s.level, mn, mx);
    } else if (m_curves[k]) {
        const fastview::MinMax m = m_curves[k]->range(std::size_t(a - s.first), std::size_t(b - s.first));
        if (m.valid()) {
            fold(m.min, mn, mx);
            fold(m.max, mn, mx);
        }
    } else {
        for (std::int64_t i = a; i < b; ++i)
            fold(s.values[i - s.first], mn, mx);
    }
}

std::optional<fastview::MinMax> FitSamples::extremes(std::size_t begin, std::size_t end) const
{
    double mn = std::numeric_limits<double>::infinity(), mx = -mn;
    const std::int64_t b = std::int64_t(begin), e = std::min<std::int64_t>(std::int64_t(end), m_fit.size());
    // An empty range, or one starting past the end, returns the untouched pair, min +inf and max
    // -inf.
    if (b >= e)
        return fastview::MinMax{mn, mx};
    // The stretches that reach into [b, e), and the background in the gaps between them.
    auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), b,
                               [](std::int64_t r, const toolbox::SignalFit::Stretch &s) { return r < s.end; });
    // `at` is the first sample not yet folded. With stretches [10, 20) and [30, 40) and the range
    // [15, 35), the loop folds stretch 15-20, background 20-30 and stretch 30-35, and the last
    // call gets an empty gap. The search and this walk need the stretches in order and without
    // overlap.
    std::int64_t at = b;
    for (; it != m_stretches.end() && it->first < e; ++it) {
        foldBackground(at, std::min(it->first, e), mn, mx);
        const std::int64_t x = std::max(it->first, b), y = std::min(it->end, e);
        foldStretch(std::size_t(it - m_stretches.begin()), x, y, mn, mx);
        at = y;
    }
    foldBackground(at, e, mn, mx);
    return fastview::MinMax{mn, mx};
}

std::size_t FitSamples::memoryBytes() const
{
    std::size_t n = m_stretches.capacity() * sizeof(toolbox::SignalFit::Stretch);
    for (const auto &c : m_curves)
        n += c ? c->memoryBytes() : 0;
    if (m_background && !m_fit.backgroundIsTrace())
        n += m_background->memoryBytes();
    return n;
}

}  // namespace tvn::toolboxui
