/*
 * The cells live in one of two forms, and an empty m_layers is what marks the dense one. While
 * layers exist, reads resolve a cell from its column's runs and fall back to the background under
 * them; m_input is only a view, so its samples must stay alive that long. Anything that changes
 * cells first moves the object to m_dense, and nothing here leads back. fitArray hands the layers
 * on, after replacing backgrounds tied to samples other than the new array's trace.
 */
#include "toolbox/fittedtrace.h"

#include <algorithm>
#include <cstring>

#include <QString>

#include "base/errors.h"

namespace tvn::toolbox {

namespace {

double backgroundAt(const FitLayer &f, const TraceView &input, std::size_t i)
{
    switch (f.background) {
    case FitLayer::Background::Constant:
        // Leaves the switch for the final return, which gives the constant.
        break;
    case FitLayer::Background::Trace:
        return std::visit([i](auto s) { return double(s[i]); }, input);
    case FitLayer::Background::Held:
        return (*f.held)[i];
    case FitLayer::Background::Computed:
        return f.computed->at(qsizetype(i));
    }
    return f.constant;
}

double layerAt(const FitLayer &f, const TraceView &input, std::size_t i)
{
    const qsizetype row = qsizetype(i);
    // Needs runs sorted by first and not overlapping: the search finds the first run starting
    // after row, so only its predecessor can contain row. With runs [10, 20) and [30, 40), row 25
    // lands on the second; the first ends at 20, so the background answers.
    const auto it = std::upper_bound(f.runs.begin(), f.runs.end(), row,
                                     [](qsizetype r, const FitLayer::Run &run) { return r < run.first; });
    if (it != f.runs.begin() && row < std::prev(it)->end) {
        const FitLayer::Run &run = *std::prev(it);
        // A non-negative values is the offset in curves of the run's first row: with values 100
        // and first 10, row 12 reads curves[102]. A negative one marks a flat run at level.
        return run.values >= 0 ? f.curves[std::size_t(run.values + row - run.first)] : run.level;
    }
    return backgroundAt(f, input, i);
}

}  // namespace

FittedTrace::FittedTrace(std::size_t rows, std::vector<FitLayer> layers, TraceView input)
    : m_rows(rows), m_layers(std::move(layers)), m_input(input)
{
}

double FittedTrace::operator[](std::size_t i) const
{
    if (isDense())
        return m_dense[i];
    const std::size_t k = m_layers.size();
    // Cells are row-major, so with 3 columns cell 7 is column 1 of row 2. k cannot be zero here,
    // since no layers means dense.
    return layerAt(m_layers[i % k], m_input, i / k);
}

double &FittedTrace::operator[](std::size_t i)
{
    // Overload choice follows constness, so even a plain read through a non-const object lands
    // here and expands every column. The reference lasts only until m_dense is reallocated.
    makeDense();
    return m_dense[i];
}

void FittedTrace::resize(std::size_t n)
{
    // Expanding first keeps the existing cells; n counts cells, not rows, and added ones are zero.
    makeDense();
    m_dense.resize(n);
}

void FittedTrace::assign(std::size_t n, double v)
{
    // Every old cell is replaced, so the layers are dropped without being expanded.
    m_layers.clear();
    m_rows = 0;
    m_dense.assign(n, v);
}

void FittedTrace::makeDense()
{
    if (isDense())
        return;
    // Must come before the clear, because toVector reads the layers and the row count.
    m_dense = toVector();
    m_layers.clear();
    m_rows = 0;
}

std::vector<double> FittedTrace::toVector() const
{
    if (isDense())
        return m_dense;
    const std::size_t k = m_layers.size();
    std::vector<double> out(m_rows * k);
    if (k == 1) {
        read(0, 1, 0, m_rows, out.data());
        return out;
    }
    // Each column is read in bulk and then scattered with stride k, which costs one run search per
    // column instead of one per cell.
    std::vector<double> column(m_rows);
    for (std::size_t c = 0; c < k; ++c) {
        read(c, k, 0, m_rows, column.data());
        for (std::size_t i = 0; i < m_rows; ++i)
            out[i * k + c] = column[i];
    }
    return out;
}

void FittedTrace::read(std::size_t column, std::size_t columns, std::size_t from, std::size_t count, double *out) const
{
    // Dense cells carry no column count, so the caller's is taken: 10 cells read as 3 columns give
    // 3 rows, and the tenth cell is out of reach. Zero columns always throws below.
    const std::size_t k = isDense() ? columns : m_layers.size();
    const std::size_t rows = k ? size() / k : 0;
    // Testing from > rows first keeps rows - from from wrapping, and comparing count with that
    // difference avoids overflow in from + count.
    if (column >= k || k != columns || from > rows || count > rows - from)
        throw IndexError(QStringLiteral("rows %1 to %2 of fit column %3 are outside a fitted trace of %4 x %5")
                             .arg(from)
                             .arg(from + count)
                             .arg(column)
                             .arg(rows)
                             .arg(k));
    if (isDense()) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = m_dense[(from + i) * k + column];
        return;
    }
    const FitLayer &f = m_layers[column];
    // The background fills the whole range first, then the runs overwrite their parts; the order
    // cannot be swapped.
    switch (f.background) {
    case FitLayer::Background::Constant:
        std::fill(out, out + count, f.constant);
        break;
    case FitLayer::Background::Trace:
        std::visit(
            [&](auto s) {
                for (std::size_t i = 0; i < count; ++i)
                    out[i] = double(s[from + i]);
            },
            m_input);
        break;
    case FitLayer::Background::Held:
        std::memcpy(out, f.held->data() + from, count * sizeof(double));
        break;
    case FitLayer::Background::Computed:
        f.computed->read(qsizetype(from), qsizetype(count), out);
        break;
    }
    const qsizetype a0 = qsizetype(from), b0 = qsizetype(from + count);
    // Searches on end, unlike layerAt, to find the first run reaching past a0, even one that began
    // earlier. Rows 15 to 35 over runs [10, 20) and [30, 40) write out[0..5) from the first and
    // out[15..20) from the second.
    auto it = std::upper_bound(f.runs.begin(), f.runs.end(), a0,
                               [](qsizetype r, const FitLayer::Run &run) { return r < run.end; });
    for (; it != f.runs.end() && it->first < b0; ++it) {
        const qsizetype a = std::max(a0, it->first), b = std::min(b0, it->end);
        if (it->values >= 0)
            std::memcpy(out + (a - a0), f.curves.data() + (it->values + a - it->first),
                        std::size_t(b - a) * sizeof(double));
        else
            std::fill(out + (a - a0), out + (b - a0), it->level);
    }
}

FitArray FittedTrace::fitArray(std::size_t columns, double t0, double step, const FitArray::Samples &trace) const
{
    if (isDense()) {
        const std::size_t rows = columns ? m_dense.size() / columns : 0;
        return FitArray::fromExtraction(qsizetype(rows), t0, step, trace, m_dense, qsizetype(columns));
    }
    if (columns != m_layers.size())
        throw ValueError(QStringLiteral("a fitted trace of %1 columns read as %2").arg(m_layers.size()).arg(columns));
    // Identity is judged by sample address, not content: an equal copy elsewhere counts as another
    // trace.
    const bool sameTrace = std::visit(
        [&](auto s) {
            using T = typename decltype(s)::element_type;
            if constexpr (std::is_same_v<T, const float>)
                return trace.f32 == s.data();
            else
                return trace.f64 == s.data();
        },
        m_input);
    const bool readsInput = std::any_of(m_layers.begin(), m_layers.end(),
                                        [](const FitLayer &f) { return f.background == FitLayer::Background::Trace; });
    const bool computes = std::any_of(m_layers.begin(), m_layers.end(),
                                      [](const FitLayer &f) { return f.background == FitLayer::Background::Computed; });
    if (!computes && (sameTrace || !readsInput))
        return FitArray::fromLayers(qsizetype(m_rows), t0, step, trace, m_layers);
    std::vector<FitLayer> layers = m_layers;
    // A computed background reads the samples it was computed from: the array keeps them alive
    // when they are its trace; from other samples the array keeps the values themselves.
    struct Kept {
        // Used as a lookup key; it stays valid while the loop replaces f.computed, because
        // m_layers still holds the original.
        const FitBackground *from;
        std::shared_ptr<const FitBackground> over;          // reading the array's trace
        std::shared_ptr<const std::vector<double>> values;  // or the values themselves
    };
    std::vector<Kept> kept;  // one per background, which columns may share
    for (FitLayer &f : layers) {
        if (f.background != FitLayer::Background::Computed)
            continue;
        auto k = std::find_if(kept.begin(), kept.end(), [&](const Kept &e) { return e.from == f.computed.get(); });
        if (k == kept.end()) {
            Kept e{f.computed.get(), sameTrace ? f.computed->over(trace) : nullptr, {}};
            // Reached for foreign samples and also when over() gives null; the values are then
            // computed once for all rows and shared by the columns.
            if (!e.over) {
                auto values = std::make_shared<std::vector<double>>(m_rows);
                f.computed->read(0, qsizetype(m_rows), values->data());
                e.values = std::move(values);
            }
            kept.push_back(std::move(e));
            k = std::prev(kept.end());
        }
        if (k->over) {
            f.computed = k->over;
        } else {
            // Readers switch on this tag, so it has to change together with held.
            f.background = FitLayer::Background::Held;
            f.held = k->values;
            f.computed.reset();
        }
    }
    if (!sameTrace && readsInput) {
        // Fits made from other samples than the array's trace keep a copy of those samples.
        auto copy = std::make_shared<std::vector<double>>(m_rows);
        std::visit([&](auto s) { std::copy(s.begin(), s.begin() + std::ptrdiff_t(m_rows), copy->begin()); }, m_input);
        for (FitLayer &f : layers)
            if (f.background == FitLayer::Background::Trace) {
                f.background = FitLayer::Background::Held;
                f.held = copy;
            }
    }
    return FitArray::fromLayers(qsizetype(m_rows), t0, step, trace, layers);
}

namespace {

// Cell by cell, as two interleaved vectors compare (NaN unequal to NaN).
template <class B> bool sameCells(const FittedTrace &a, const B &b)
{
    // Only cell counts are compared, so 2 x 3 and 3 x 2 traces can be equal. Reading through const
    // references keeps layered operands layered.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

}  // namespace

bool operator==(const FittedTrace &a, const FittedTrace &b)
{
    return sameCells(a, b);
}

bool operator==(const FittedTrace &a, const std::vector<double> &b)
{
    return sameCells(a, b);
}

std::size_t FittedTrace::heldBytes() const
{
    std::size_t bytes = m_dense.size() * sizeof(double);
    std::vector<const void *> held;
    for (const FitLayer &f : m_layers) {
        bytes += std::size_t(f.ownBytes());
        // Shared backgrounds are recognised by pointer: three columns over one held vector of 1000
        // values add 8000 bytes once. The samples behind m_input are not counted.
        const void *own = f.held ? static_cast<const void *>(f.held.get()) : f.computed.get();
        if (own && std::find(held.begin(), held.end(), own) == held.end()) {
            held.push_back(own);
            bytes += f.held ? f.held->size() * sizeof(double) : std::size_t(f.computed->heldBytes());
        }
    }
    return bytes;
}

}  // namespace tvn::toolbox
