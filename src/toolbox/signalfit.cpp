/*
 * Stores one fit value per trace sample as layers instead of a dense array, and puts them together
 * when a range is asked for. A State holds the background, the detector's runs above it and a map
 * of written stretches on top; a read lays them down in that order, so the topmost value wins.
 * Copies of a fit point to one State, and a write first gives the written copy its own. A fit
 * without a State is the null fit, which has size 0 and rejects writes.
 */
#include "toolbox/signalfit.h"

#include <algorithm>
#include <iterator>
#include <map>

#include <QString>

#include "base/errors.h"
#include "toolbox/fittedtrace.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolbox {

struct SignalFit::State {
    // Cells: `array` as it is. Layer: `layer` over `rows` samples, its Trace background `array`.
    // The layer never changes, so the copy a write makes shares it and copies only the stretches.
    bool isLayer = false;
    NdArray array;
    // Set whenever isLayer is true, and read without a null check on that condition.
    std::shared_ptr<const FitLayer> layer;
    // Element count, not the row count of 2-D cells: cells of shape 100 x 2 store 200 here, and
    // rows() takes 100 from the shape.
    std::int64_t rows = 0;
    DType type = DType::Float64;                          // the element type writes are rounded to
    // The key is the first element and the vector's length gives the end, so {10: 5 values} covers
    // [10, 15). Reads and writes step back by one entry at most to find an overlap, which works
    // only while the entries stay disjoint.
    std::map<std::int64_t, std::vector<double>> written;  // by first element; disjoint
    std::vector<SignalFit> more;                          // the detector's further fit columns
};

namespace {

// Elements [from, from + count) of an array as doubles.
void readArray(const NdArray &a, std::int64_t from, std::int64_t count, double *out)
{
    if (a.isContiguous() && a.dtype() == DType::Float64) {
        const auto s = a.span<double>();
        std::copy(s.begin() + from, s.begin() + from + count, out);
    } else if (a.isContiguous() && a.dtype() == DType::Float32) {
        const auto s = a.span<float>();
        std::transform(s.begin() + from, s.begin() + from + count, out, [](float v) { return double(v); });
    } else {
        for (std::int64_t k = 0; k < count; ++k)
            out[k] = a.value(from + k);
    }
}

// The values as the element type holds them.
std::vector<double> rounded(DType type, std::span<const double> values)
{
    if (type == DType::Float64)
        return {values.begin(), values.end()};
    // A round trip through a real array of the type gives exactly what a dense copy would return:
    // 0.1 in a Float32 fit comes back as 0.10000000149011612, and 2.7 in an Int16 fit as 2.
    NdArray cells = NdArray::allocate(type, {std::int64_t(values.size())});
    writeSamples(cells, 0, values);
    std::vector<double> out(values.size());
    readArray(cells, 0, std::int64_t(values.size()), out.data());
    return out;
}

}  // namespace

// What lies under the stretches, elements [from, from + count) (checked by the caller).
void SignalFit::readBackgroundOf(const State &s, std::int64_t from, std::int64_t count, double *out)
{
    // Cells have no layer, so this test has to come before s.layer is dereferenced.
    if (!s.isLayer) {
        readArray(s.array, from, count, out);
        return;
    }
    const FitLayer &f = *s.layer;
    switch (f.background) {
    case FitLayer::Background::Constant:
        std::fill(out, out + count, f.constant);
        break;
    case FitLayer::Background::Trace:
        readArray(s.array, from, count, out);
        break;
    case FitLayer::Background::Held:
        std::copy(f.held->begin() + from, f.held->begin() + from + count, out);
        break;
    case FitLayer::Background::Computed:
        f.computed->read(qsizetype(from), qsizetype(count), out);
        break;
    }
}

// The layer gets only its background kind, so reads fall through to the trace's own samples until
// something is written. The element type is the trace's, which makes later writes round as the
// trace would. A null trace gives the null fit.
SignalFit SignalFit::ofTrace(const NdArray &trace)
{
    if (trace.isNull())
        return {};
    SignalFit f;
    f.m_s = std::make_shared<State>();
    f.m_s->isLayer = true;
    f.m_s->array = trace;
    auto layer = std::make_shared<FitLayer>();
    layer->background = FitLayer::Background::Trace;
    f.m_s->layer = std::move(layer);
    f.m_s->rows = trace.size();
    f.m_s->type = trace.dtype();
    return f;
}

SignalFit SignalFit::ofCells(const NdArray &cells)
{
    if (cells.isNull())
        return {};
    SignalFit f;
    f.m_s = std::make_shared<State>();
    f.m_s->array = cells;
    f.m_s->rows = cells.size();
    f.m_s->type = cells.dtype();
    return f;
}

// Splits the fitted trace into one SignalFit per column: column 0 is returned and the others are
// put in its `more`. Rows are size / columns, so 3000 values in 3 columns make 1000 rows. A dense
// fit is copied out and never looks at `trace`; a layered one needs a trace of exactly that many
// rows, else ValueError.
SignalFit SignalFit::ofFitted(const FittedTrace &fit, std::size_t columns, const NdArray &trace)
{
    columns = std::max<std::size_t>(columns, 1);
    const std::size_t rows = fit.size() / columns;
    if (fit.isDense()) {
        auto column = [&](std::size_t c) {
            NdArray cells = NdArray::allocate(DType::Float64, {std::int64_t(rows)});
            fit.read(c, columns, 0, rows, cells.mutableSpan<double>().data());
            return ofCells(cells);
        };
        SignalFit f = column(0);
        for (std::size_t c = 1; c < columns; ++c)
            f.m_s->more.push_back(column(c));
        return f;
    }
    if (trace.isNull() || std::size_t(trace.size()) != rows)
        throw ValueError(QStringLiteral("the fitted trace has %1 rows for a trace of %2 samples")
                             .arg(rows)
                             .arg(trace.isNull() ? 0 : trace.size()));
    // A computed background reads the samples it was computed from: kept alive here when they
    // are this trace's, else its values are kept. Columns sharing one background share it still.
    std::vector<std::pair<const FitBackground *, FitLayer>> made;
    // Makes a column's own copy of its layer, whose background can then be replaced without
    // touching the detector's. `made` maps each computed background already handled to its
    // replacement, so columns that came with one pointer leave with one pointer; heldBytes relies
    // on that to count it once.
    auto prepared = [&](const FitLayer &given) {
        auto layer = std::make_shared<FitLayer>(given);
        if (layer->background != FitLayer::Background::Computed)
            return layer;
        for (const auto &[from, done] : made)
            if (from == given.computed.get()) {
                layer->background = done.background;
                layer->computed = done.computed;
                layer->held = done.held;
                return layer;
            }
        FitArray::Samples samples;
        // The aliasing constructor ties the samples to the trace's buffer: as long as the owner is
        // held, the raw pointers set below stay valid.
        samples.owner = std::shared_ptr<const void>(trace.buffer(), static_cast<const void *>(trace.buffer().get()));
        if (trace.isContiguous() && trace.dtype() == DType::Float32)
            samples.f32 = trace.span<float>().data();
        else if (trace.isContiguous() && trace.dtype() == DType::Float64)
            samples.f64 = trace.span<double>().data();
        std::shared_ptr<const FitBackground> over =
            samples.f32 || samples.f64 ? layer->computed->over(samples) : nullptr;
        // There is no replacement when the trace is not contiguous float32 or float64, or when
        // over() gives null. The background is then evaluated once over all rows and kept as
        // doubles, and the computed one is released.
        if (over) {
            layer->computed = std::move(over);
        } else {
            auto values = std::make_shared<std::vector<double>>(rows);
            layer->computed->read(0, qsizetype(rows), values->data());
            layer->background = FitLayer::Background::Held;
            layer->held = std::move(values);
            layer->computed.reset();
        }
        FitLayer done;
        done.background = layer->background;
        done.computed = layer->computed;
        done.held = layer->held;
        made.emplace_back(given.computed.get(), std::move(done));
        return layer;
    };
    auto column = [&](std::size_t c) {
        SignalFit f;
        f.m_s = std::make_shared<State>();
        f.m_s->isLayer = true;
        f.m_s->array = trace;
        f.m_s->layer = prepared(fit.layers()[c]);
        f.m_s->rows = std::int64_t(rows);
        // Float64 whatever the trace's type is, so writes to a detector's fit are kept unrounded.
        f.m_s->type = DType::Float64;
        return f;
    };
    SignalFit f = column(0);
    for (std::size_t c = 1; c < std::min(columns, fit.layers().size()); ++c)
        f.m_s->more.push_back(column(c));
    return f;
}

std::int64_t SignalFit::size() const
{
    return m_s ? m_s->rows : 0;
}

std::int64_t SignalFit::rows() const
{
    if (!m_s)
        return 0;
    // A layer is one-dimensional, so its rows are its elements; cells take the first dimension,
    // and a dimensionless array falls back to its element count.
    return m_s->isLayer || m_s->array.ndim() == 0 ? m_s->rows : m_s->array.shape()[0];
}

int SignalFit::ndim() const
{
    return !m_s ? 0 : m_s->isLayer ? 1 : m_s->array.ndim();
}

std::vector<std::int64_t> SignalFit::shape() const
{
    if (!m_s)
        return {};
    return m_s->isLayer ? std::vector<std::int64_t>{m_s->rows} : m_s->array.shape();
}

DType SignalFit::dtype() const
{
    return m_s ? m_s->type : DType::Float64;
}

bool SignalFit::isCells() const
{
    return m_s && !m_s->isLayer && m_s->written.empty();
}

const NdArray &SignalFit::cells() const
{
    // A static null array lets the method return a reference even when there are no cells to refer
    // to.
    static const NdArray none;
    return isCells() ? m_s->array : none;
}

void SignalFit::checkRange(std::int64_t from, std::int64_t count) const
{
    // The null fit has size 0, so the empty range at 0 is the one range it accepts. Callers must
    // therefore handle a count of 0 before they use m_s.
    if (from < 0 || count < 0 || from + count > size())
        throw IndexError(QStringLiteral("elements %1 to %2 lie outside the fit trace of %3")
                             .arg(from)
                             .arg(from + count)
                             .arg(size()));
}

void SignalFit::read(std::int64_t from, std::int64_t count, double *out) const
{
    checkRange(from, count);
    // The null fit gets here with an empty range, and m_s must not be dereferenced for it.
    if (count == 0)
        return;
    const State &s = *m_s;
    const std::int64_t to = from + count;
    readBackgroundOf(s, from, count, out);
    if (s.isLayer) {
        const FitLayer &f = *s.layer;
        // the runs that reach into the range: from the last one starting at or before `from`
        auto it = std::upper_bound(f.runs.begin(), f.runs.end(), qsizetype(from),
                                   [](qsizetype r, const FitLayer::Run &run) { return r < run.first; });
        // upper_bound gives the first run that starts after `from`, while the run before it may
        // still reach in. With runs starting at 0, 50 and 90 and `from` 60 it finds 90 and steps
        // back to 50. If that run ended before 60, a exceeds b and nothing is copied.
        if (it != f.runs.begin())
            --it;
        for (; it != f.runs.end() && it->first < to; ++it) {
            const std::int64_t a = std::max<std::int64_t>(from, it->first), b = std::min<std::int64_t>(to, it->end);
            // A run with values >= 0 indexes into the shared curves, else it is flat at its level.
            // For a run from 100 with values 40, element 130 is curves[70].
            for (std::int64_t i = a; i < b; ++i)
                out[i - from] = it->values >= 0 ? f.curves[std::size_t(it->values + i - it->first)] : it->level;
        }
    }
    // Written stretches go on after the runs, because they must cover them.
    auto w = s.written.upper_bound(from);
    if (w != s.written.begin())
        --w;
    for (; w != s.written.end() && w->first < to; ++w) {
        const std::int64_t a = std::max(from, w->first), b = std::min(to, w->first + std::int64_t(w->second.size()));
        for (std::int64_t i = a; i < b; ++i)
            out[i - from] = w->second[std::size_t(i - w->first)];
    }
}

double SignalFit::value(std::int64_t i) const
{
    double v = 0;
    // Each call repeats the range check and both searches, so a loop over many elements is better
    // served by one range read.
    read(i, 1, &v);
    return v;
}

std::vector<double> SignalFit::read(std::int64_t from, std::int64_t count) const
{
    // A negative count is clamped only to size the vector; the read below still gets the real
    // count and throws IndexError.
    std::vector<double> out(std::size_t(std::max<std::int64_t>(count, 0)));
    read(from, count, out.data());
    return out;
}

NdArray SignalFit::window(std::int64_t from, std::int64_t to) const
{
    if (from < 0 || to < from || to > size())
        throw IndexError(
            QStringLiteral("elements %1 to %2 lie outside the fit trace of %3").arg(from).arg(to).arg(size()));
    NdArray out = NdArray::allocate(dtype(), {to - from});
    if (dtype() == DType::Float64) {
        read(from, to - from, out.mutableSpan<double>().data());
    } else {
        const std::vector<double> v = read(from, to - from);
        writeSamples(out, 0, v);
    }
    return out;
}

NdArray SignalFit::toArray() const
{
    if (!m_s)
        return {};
    // Untouched cells are handed back as they are, with no dense copy built.
    if (isCells())
        return m_s->array;
    NdArray out = window(0, size());
    // Cells of two dimensions with writes over them arrive here flat in row-major order, and the
    // same buffer is given its shape back.
    return ndim() == 1 ? out : NdArray(out.dtype(), shape(), out.buffer());
}

// Must run before any change to State, or the change would show in every copy of the fit. The new
// State copies the map of stretches but shares the layer, and the other copies keep the old State,
// so pointers they got from stretches() still hold.
void SignalFit::detach()
{
    if (m_s && m_s.use_count() > 1)
        m_s = std::make_shared<State>(*m_s);
}

void SignalFit::write(std::int64_t offset, std::span<const double> values)
{
    const std::int64_t n = std::int64_t(values.size());
    if (!m_s || offset < 0 || offset + n > size())
        throw IndexError(QStringLiteral("samples %1 to %2 lie outside the trace of %3 samples")
                             .arg(offset)
                             .arg(offset + n)
                             .arg(size()));
    if (n == 0)
        return;
    detach();
    auto &written = m_s->written;
    const std::int64_t end = offset + n;
    // Rounding copies the values before the map is touched. An element type that cannot take them
    // throws with the stretches intact, and a span that points into one of this fit's own
    // stretches is read before that stretch is erased.
    std::vector<double> stretch = rounded(m_s->type, values);
    // stretches overlapping [offset, end): the parts outside it stay, the rest is overwritten
    auto it = written.upper_bound(offset);
    if (it != written.begin())
        --it;
    while (it != written.end() && it->first < end) {
        const std::int64_t a = it->first, b = a + std::int64_t(it->second.size());
        if (b <= offset) {
            ++it;
            continue;
        }
        // The overlapped stretch is taken out and up to two remainders go back. Writing [13, 16)
        // into [10, 20) leaves [10, 13) and [16, 20), with the new stretch between them.
        // Neighbouring stretches are not joined, so many small writes leave many entries.
        std::vector<double> old = std::move(it->second);
        it = written.erase(it);
        if (a < offset)
            written.emplace(a, std::vector<double>(old.begin(), old.begin() + (offset - a)));
        // The remainder starts at `end`, so the loop condition fails on it and the loop stops.
        if (b > end)
            it = written.emplace(end, std::vector<double>(old.begin() + (end - a), old.end())).first;
    }
    written.emplace(offset, std::move(stretch));
}

// Turns the layers into one disjoint, ordered list; rows in no stretch show the background. The
// value pointers lead into this fit's own storage, so a later write to an unshared fit invalidates
// those of the stretches it overlaps.
std::vector<SignalFit::Stretch> SignalFit::stretches() const
{
    if (!m_s)
        return {};
    const State &s = *m_s;
    std::vector<Stretch> written;
    written.reserve(s.written.size());
    for (const auto &[first, values] : s.written)
        written.push_back({first, first + std::int64_t(values.size()), 0, values.data()});
    if (!s.isLayer)
        return written;
    // The layer's runs with the written stretches cut out of them, then both in row order.
    const FitLayer &f = *s.layer;
    std::vector<Stretch> runs;
    runs.reserve(f.runs.size());
    std::size_t j0 = 0;
    for (const FitLayer::Run &run : f.runs) {
        const double *values = run.values >= 0 ? f.curves.data() + run.values : nullptr;
        auto piece = [&](std::int64_t a, std::int64_t b) {
            runs.push_back({a, b, run.level, values ? values + (a - run.first) : nullptr});
        };
        // Runs ascend, so a stretch that ends before this run cannot matter to a later one and j0
        // never goes back. The inner loop uses its own j, since one written stretch may cover
        // several runs.
        while (j0 < written.size() && written[j0].end <= run.first)
            ++j0;
        std::int64_t a = run.first;
        // Emits the gaps between written stretches. For a run [0, 100) with [20, 30) and [90, 120)
        // written, the pieces are [0, 20) and [30, 90); a ends at 120, so no tail follows.
        for (std::size_t j = j0; j < written.size() && written[j].first < run.end; ++j) {
            if (written[j].first > a)
                piece(a, written[j].first);
            a = std::max(a, written[j].end);
        }
        if (a < run.end)
            piece(a, run.end);
    }
    std::vector<Stretch> out;
    out.reserve(runs.size() + written.size());
    std::merge(runs.begin(), runs.end(), written.begin(), written.end(), std::back_inserter(out),
               [](const Stretch &x, const Stretch &y) { return x.first < y.first; });
    return out;
}

void SignalFit::readBackground(std::int64_t from, std::int64_t count, double *out) const
{
    checkRange(from, count);
    if (count > 0)
        readBackgroundOf(*m_s, from, count, out);
}

bool SignalFit::backgroundIsTrace() const
{
    // Stays true after writes, which lie over the background and do not replace it.
    return m_s && m_s->isLayer && m_s->layer->background == FitLayer::Background::Trace;
}

std::optional<double> SignalFit::backgroundConstant() const
{
    if (m_s && m_s->isLayer && m_s->layer->background == FitLayer::Background::Constant)
        return m_s->layer->constant;
    return std::nullopt;
}

int SignalFit::moreColumns() const
{
    return m_s ? int(m_s->more.size()) : 0;
}

SignalFit SignalFit::detectorColumn(int column) const
{
    if (column < 1 || column > moreColumns())
        throw IndexError(
            QStringLiteral("the fit has no column %1 beside its first (%2 more)").arg(column).arg(moreColumns()));
    // Column 1 is more[0]; column 0 is this fit itself and is refused above. Writing to the
    // returned copy detaches it, so the column kept here does not change.
    return m_s->more[std::size_t(column - 1)];
}

std::size_t SignalFit::heldBytes(const NdArray &trace) const
{
    std::vector<const void *> seen;
    return heldBytes(trace, seen);
}

// `seenHeld` travels through the further columns, so a background that three columns share adds
// its bytes once. The trace beneath a layer is not counted, as it belongs to the document.
std::size_t SignalFit::heldBytes(const NdArray &trace, std::vector<const void *> &seenHeld) const
{
    if (!m_s)
        return 0;
    const State &s = *m_s;
    std::size_t bytes = 0;
    for (const auto &[first, values] : s.written)
        bytes += values.size() * sizeof(double) + 64;
    if (s.isLayer) {
        bytes += std::size_t(s.layer->ownBytes());
        // the detector's columns share one pre-filtered trace, held or computed: counted once
        const auto once = [&](const void *shared, auto size) {
            if (shared && std::find(seenHeld.begin(), seenHeld.end(), shared) == seenHeld.end()) {
                seenHeld.push_back(shared);
                bytes += std::size_t(size());
            }
        };
        if (s.layer->background == FitLayer::Background::Held)
            once(s.layer->held.get(), [&] { return s.layer->held->size() * sizeof(double); });
        if (s.layer->background == FitLayer::Background::Computed)
            once(s.layer->computed.get(), [&] { return s.layer->computed->heldBytes(); });
    } else if (s.array.buffer() != trace.buffer() || trace.isNull()) {
        // Cells in the trace's own buffer cost nothing extra; without a trace to compare with,
        // they count in full.
        bytes += std::size_t(s.array.nbytes());
    }
    for (const SignalFit &column : s.more)
        bytes += column.heldBytes(trace, seenHeld);
    return bytes;
}

}  // namespace tvn::toolbox
