/*
 * Keeps a table of numbers, typically a time, a trace and its fits, in compact forms and expands
 * them when read. A column is a list of constant pieces, each holding its rows as a line, samples,
 * runs of equal levels, runs over a background, or plain cells; a read finds the piece by its
 * first row and lets it fill the caller's buffer. Arrays come whole from a frame, an extraction or
 * layers, by joining others, or from Builder, which takes rows in order and changes a column's
 * form when a value does not fit it. FitLayerWriter gathers overlapping writes into the disjoint
 * runs that fromLayers requires.
 */
#include "core/fitarray.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>

#include <QString>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn {

// One stretch of rows of a column in the form it is kept in.
struct FitArray::Piece {
    enum class Kind { Linear, Samples, Levels, Stored, Overlay };
    Kind kind = Kind::Stored;
    qsizetype rows = 0;
    double t0 = 0, step = 0;  // Linear: row i is t0 + i * step
    // One of the f32 and f64 pointers is set when there are rows, and owner keeps the buffer
    // alive. An Overlay uses this field too, for a background that exists as samples.
    Samples samples;          // Samples
    // Levels: run r covers rows [starts[r], starts[r + 1]) (the last one up to `rows`).
    std::vector<qsizetype> starts;
    // Runs parallel to starts: levels[r] is the value of run r.
    std::vector<double> levels;
    Column stored;  // Stored
    // Overlay: the layer's runs over its background (samples when set, else the computed one or
    // the constant)
    std::shared_ptr<const FitLayer> layer;
    qint64 owned = 0;  // bytes of samples this array made itself (read from a file)

    // Value of one row counted from the start of the piece. The row is not checked here;
    // FitArray::value has done that and taken off the piece's offset.
    double at(qsizetype i) const
    {
        switch (kind) {
        case Kind::Linear:
            return t0 + double(i) * step;
        case Kind::Samples:
            return samples.f32 ? double(samples.f32[i]) : samples.f64[i];
        case Kind::Levels: {
            // Finds the first run starting after i and steps back one. With starts 0, 5, 9 and i =
            // 5 the search stops at 9, so run 1 is used. The first start is 0, so there is a run
            // to step back to.
            const auto it = std::upper_bound(starts.begin(), starts.end(), i);
            return levels[size_t(it - starts.begin() - 1)];
        }
        case Kind::Overlay: {
            const auto &runs = layer->runs;
            const auto it = std::upper_bound(runs.begin(), runs.end(), i,
                                             [](qsizetype row, const FitLayer::Run &r) { return row < r.first; });
            // Runs leave gaps, so the last run starting at or before i counts only if i is before
            // its end. For a run of rows 10 to 13 (end 14), row 14 finds that run, fails the test
            // and reads the background.
            if (it != runs.begin() && i < std::prev(it)->end) {
                const FitLayer::Run &r = *std::prev(it);
                // A non-negative values is the place in curves of the run's first row; a negative
                // one marks a run with the single value level.
                return r.values >= 0 ? layer->curves[size_t(r.values + i - r.first)] : r.level;
            }
            return background(i);
        }
        case Kind::Stored:
            break;
        }
        return stored.dtype() == DType::Float64 ? stored.doubles()[size_t(i)] : stored.number(i);
    }

    // Writes rows [from, from + count) of the piece to out, with the values at() gives. It
    // searches for the first run once and then walks on, so long reads cost no search per row. The
    // range must lie within the piece.
    void fill(qsizetype from, qsizetype count, double *out) const
    {
        switch (kind) {
        case Kind::Linear:
            for (qsizetype i = 0; i < count; ++i)
                out[i] = t0 + double(from + i) * step;
            return;
        case Kind::Samples:
            if (samples.f32)
                for (qsizetype i = 0; i < count; ++i)
                    out[i] = double(samples.f32[from + i]);
            else
                std::memcpy(out, samples.f64 + from, size_t(count) * sizeof(double));
            return;
        case Kind::Levels: {
            size_t r = size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
            qsizetype i = 0;
            while (i < count) {
                const qsizetype end = r + 1 < starts.size() ? starts[r + 1] : rows;
                // stop counts from the start of out. With starts 0, 5, 9, 12 rows, from = 3 and
                // count = 8, the runs fill out[0..2), out[2..6) and out[6..8).
                const qsizetype stop = std::min(count, end - from);
                std::fill(out + i, out + stop, levels[r]);
                i = stop;
                ++r;
            }
            return;
        }
        case Kind::Overlay:
            fillOverlay(from, count, out);
            return;
        case Kind::Stored:
            break;
        }
        if (stored.dtype() == DType::Float64) {
            std::memcpy(out, stored.doubles().data() + from, size_t(count) * sizeof(double));
        } else {
            for (qsizetype i = 0; i < count; ++i)
                out[i] = stored.number(from + i);
        }
    }

    // At most one of samples and computed is set, because fromLayers drops a computed background
    // that is not in use. That is why the order of the tests here may differ from fillOverlay.
    double background(qsizetype i) const
    {
        if (samples.f32)
            return double(samples.f32[i]);
        if (samples.f64)
            return samples.f64[i];
        return layer->computed ? layer->computed->at(i) : layer->constant;
    }

    // Paints the whole range with the background first and then copies the runs over it, so the
    // gaps between runs need no handling of their own.
    void fillOverlay(qsizetype from, qsizetype count, double *out) const
    {
        if (layer->computed)
            layer->computed->read(from, count, out);
        else if (samples.f32)
            for (qsizetype i = 0; i < count; ++i)
                out[i] = double(samples.f32[from + i]);
        else if (samples.f64)
            std::memcpy(out, samples.f64 + from, size_t(count) * sizeof(double));
        else
            std::fill(out, out + count, layer->constant);
        // Runs are in order and do not overlap, so their ends ascend as well as their starts and
        // can be searched the same way.
        const auto &runs = layer->runs;
        const qsizetype to = from + count;
        // the first run that ends after `from`
        auto it = std::upper_bound(runs.begin(), runs.end(), from,
                                   [](qsizetype row, const FitLayer::Run &r) { return row < r.end; });
        for (; it != runs.end() && it->first < to; ++it) {
            // Clips the run to the range asked for. Reading 50 rows from row 100, a run of rows 90
            // to 119 with values = 7 gives a = 100 and b = 120: 20 values go from curves[17] to
            // out[0].
            const qsizetype a = std::max(from, it->first), b = std::min(to, it->end);
            if (it->values >= 0)
                std::memcpy(out + (a - from), layer->curves.data() + (it->values + a - it->first),
                            size_t(b - a) * sizeof(double));
            else
                std::fill(out + (a - from), out + (b - from), it->level);
        }
    }

    // Bytes this piece accounts for itself. Samples shared with others count as nothing, since
    // owned stays 0 for them; stored cells are counted at 8 bytes whatever their type.
    qint64 heldBytes() const
    {
        if (kind == Kind::Overlay)
            return layer->ownBytes() + owned;  // a held background is counted once per array
        if (kind == Kind::Levels)
            return qint64(starts.size() * sizeof(qsizetype) + levels.size() * sizeof(double));
        if (kind == Kind::Stored)
            return qint64(stored.size()) * 8;
        return owned;
    }
};

// A whole column as pieces in row order, with offsets parallel to pieces. Rows are looked up by
// offset, so pieces are added through add(), which keeps both lists in step.
struct FitArray::ColumnPieces {
    std::vector<std::shared_ptr<const Piece>> pieces;
    std::vector<qsizetype> offsets;  // first row of each piece
    bool float64 = true;

    void add(std::shared_ptr<const Piece> p)
    {
        // Has to run before the push, while pieces.back() is still the previous piece. After
        // pieces of 100 and 50 rows the next offset is 150.
        offsets.push_back(offsets.empty() ? 0 : offsets.back() + pieces.back()->rows);
        // Only stored cells of another type clear the flag; the other kinds are read as doubles
        // anyway.
        float64 = float64 && (p->kind != Piece::Kind::Stored || p->stored.dtype() == DType::Float64);
        pieces.push_back(std::move(p));
    }
    size_t pieceAt(qsizetype row) const
    {
        // Takes the last piece starting at or before the row, which also steps over empty pieces.
        // Pieces of 100, 0 and 50 rows have offsets 0, 100, 100, and row 100 finds the third.
        return size_t(std::upper_bound(offsets.begin(), offsets.end(), row) - offsets.begin() - 1);
    }
};

namespace {

using Piece = FitArray::Piece;

// A fit column as runs of equal values when it has few of them (a level fit has a handful per
// event); a stored column otherwise. Runs compare bit patterns, so every value comes back as it was.
std::shared_ptr<const Piece> levelsOrStored(qsizetype rows, const double *values, qsizetype stride)
{
    auto p = std::make_shared<Piece>();
    p->rows = rows;
    p->kind = Piece::Kind::Levels;
    // The limit on runs: 1600 rows may have 100, and short columns 16. With 64-bit sizes a run
    // takes 16 bytes against 8 for a cell, so at 1600 rows the runs need at most an eighth of the
    // space.
    const qsizetype most = std::max<qsizetype>(16, rows / 16);
    std::uint64_t previous = 0;
    for (qsizetype i = 0; i < rows; ++i) {
        std::uint64_t bits;
        // The values lie row by row, so the next row of the same column is stride elements further
        // on.
        const double v = values[i * stride];
        std::memcpy(&bits, &v, sizeof bits);
        if (i == 0 || bits != previous) {
            // One run more than allowed: the runs found so far are dropped and the column is
            // copied again from row 0 as cells.
            if (qsizetype(p->starts.size()) == most) {
                p->starts.clear();
                p->levels.clear();
                p->kind = Piece::Kind::Stored;
                break;
            }
            p->starts.push_back(i);
            p->levels.push_back(v);
            previous = bits;
        }
    }
    if (p->kind == Piece::Kind::Stored) {
        ColumnVector<double> cells = uninitialisedCells<double>(size_t(rows));
        for (qsizetype i = 0; i < rows; ++i)
            cells[size_t(i)] = values[i * stride];
        p->stored = Column::fromDoubles(std::move(cells));
    } else {
        // Gives back the spare capacity left by push_back, which heldBytes would not show because
        // it counts sizes.
        p->starts.shrink_to_fit();
        p->levels.shrink_to_fit();
    }
    return p;
}

}  // namespace

// Makes each frame column a single stored piece in the type it has. No search for runs or lines is
// made here.
FitArray FitArray::fromFrame(const Frame &frame)
{
    FitArray a;
    a.m_rows = frame.rowCount();
    for (qsizetype c = 0; c < frame.columnCount(); ++c) {
        auto p = std::make_shared<Piece>();
        p->rows = a.m_rows;
        p->stored = frame.column(c);
        auto col = std::make_shared<ColumnPieces>();
        col->add(std::move(p));
        a.m_columns.push_back(std::move(col));
    }
    return a;
}

// Column 0 becomes the time as a line, column 1 the trace, and the fits follow from column 2. The
// trace's buffer is shared, not copied; the fits are copied into runs or cells, so their span may
// go away afterwards.
FitArray FitArray::fromExtraction(qsizetype rows, double t0, double step, const Samples &trace,
                                  std::span<const double> fits, qsizetype fitColumns)
{
    if (rows < 0 || fitColumns < 0 || fits.size() != size_t(rows) * size_t(fitColumns))
        throw ValueError(
            QStringLiteral("%1 fit values do not make %2 rows of %3 fits").arg(fits.size()).arg(rows).arg(fitColumns));
    // Both pointers set is refused as well as neither, since a piece picks its element type by
    // which one is set. An array without rows needs no trace.
    if (rows > 0 && bool(trace.f32) == bool(trace.f64))
        throw ValueError(QStringLiteral("a fit array needs its trace in one element type"));
    FitArray a;
    a.m_rows = rows;
    auto one = [&](std::shared_ptr<const Piece> p) {
        auto col = std::make_shared<ColumnPieces>();
        col->add(std::move(p));
        a.m_columns.push_back(std::move(col));
    };
    auto time = std::make_shared<Piece>();
    time->kind = Piece::Kind::Linear;
    time->rows = rows;
    time->t0 = t0;
    time->step = step;
    one(std::move(time));
    auto samples = std::make_shared<Piece>();
    samples->kind = Piece::Kind::Samples;
    samples->rows = rows;
    samples->samples = trace;
    one(std::move(samples));
    // Fit values are interleaved by row: with 3 fits, fit 1 is read from elements 1, 4, 7 and so
    // on.
    for (qsizetype c = 0; c < fitColumns; ++c)
        one(levelsOrStored(rows, fits.data() + c, fitColumns));
    return a;
}

// Checks all the layers before building anything, then adds one overlay column per fit after the
// time and the trace. Layers are copied, so the caller's own stay as they were.
FitArray FitArray::fromLayers(qsizetype rows, double t0, double step, const Samples &trace,
                              std::span<const FitLayer> fits)
{
    if (rows < 0)
        throw ValueError(QStringLiteral("a fit array of %1 rows").arg(rows));
    if (rows > 0 && bool(trace.f32) == bool(trace.f64))
        throw ValueError(QStringLiteral("a fit array needs its trace in one element type"));
    for (const FitLayer &f : fits) {
        if ((f.background == FitLayer::Background::Held && (!f.held || f.held->size() != size_t(rows))) ||
            (f.background == FitLayer::Background::Computed && (!f.computed || f.computed->rows() != rows)))
            throw ValueError(QStringLiteral("a fit's own background does not have the %1 rows of its trace").arg(rows));
        for (size_t r = 0; r < f.runs.size(); ++r) {
            const FitLayer::Run &run = f.runs[r];
            // Each run must be non-empty, start at or after the end of the one before it, and end
            // within the rows. The binary searches in at() and fillOverlay depend on this order.
            const bool ordered = run.first >= (r ? f.runs[r - 1].end : 0) && run.first < run.end && run.end <= rows;
            // Compares the run's length with what is left of curves after its offset, so no sum
            // can overflow. With 100 curve values, a run of 30 rows at offset 80 is refused
            // because only 20 remain.
            const bool valued = run.values < 0 || (run.values <= qsizetype(f.curves.size()) &&
                                                   run.end - run.first <= qsizetype(f.curves.size()) - run.values);
            if (!ordered || !valued)
                throw ValueError(QStringLiteral("run %1 of a fit (rows %2 to %3) does not fit its %4 rows")
                                     .arg(r)
                                     .arg(run.first)
                                     .arg(run.end)
                                     .arg(rows));
        }
    }
    FitArray a = fromExtraction(rows, t0, step, trace, {}, 0);
    for (const FitLayer &f : fits) {
        auto p = std::make_shared<Piece>();
        p->kind = Piece::Kind::Overlay;
        p->rows = rows;
        auto layer = std::make_shared<FitLayer>(f);
        // Reads take the computed background whenever it is set, so one left over in a layer with
        // another background has to go.
        if (f.background != FitLayer::Background::Computed)
            layer->computed.reset();
        p->layer = std::move(layer);
        if (f.background == FitLayer::Background::Trace) {
            // Uses the very buffer of the trace column. overTrace recognises such a fit by
            // comparing the addresses.
            p->samples = trace;
        } else if (f.background == FitLayer::Background::Held) {
            // Points into the held vector, and the owner set next keeps that vector alive for as
            // long as the piece exists.
            p->samples.f64 = f.held->data();
            p->samples.owner = f.held;
        }
        auto col = std::make_shared<ColumnPieces>();
        col->add(std::move(p));
        a.m_columns.push_back(std::move(col));
    }
    return a;
}

// Joins the parts row after row by sharing their pieces, so no values are copied. A column joined
// from several pieces no longer has one buffer, and sharedSamples, overTrace and overColumn then
// answer null or false. No parts give an empty array; different column counts throw.
FitArray FitArray::concat(std::span<const FitArray> parts)
{
    FitArray a;
    if (parts.empty())
        return a;
    const qsizetype k = parts.front().columnCount();
    for (const FitArray &p : parts)
        if (p.columnCount() != k)
            throw ValueError(
                QStringLiteral("fit arrays of %1 and %2 columns cannot be joined").arg(k).arg(p.columnCount()));
    for (qsizetype c = 0; c < k; ++c) {
        auto col = std::make_shared<ColumnPieces>();
        for (const FitArray &p : parts)
            for (const auto &piece : p.m_columns[size_t(c)]->pieces)
                col->add(piece);
        a.m_columns.push_back(std::move(col));
    }
    for (const FitArray &p : parts)
        a.m_rows += p.m_rows;
    return a;
}

double FitArray::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= m_rows || column < 0 || column >= columnCount())
        throw IndexError(QStringLiteral("row %1, column %2 is outside the %3 x %4 fit array")
                             .arg(row)
                             .arg(column)
                             .arg(m_rows)
                             .arg(columnCount()));
    const ColumnPieces &col = *m_columns[size_t(column)];
    // The piece is found by the row in the whole column, but at() counts from the start of the
    // piece, hence the subtraction.
    const size_t p = col.pieceAt(row);
    return col.pieces[p]->at(row - col.offsets[p]);
}

void FitArray::read(qsizetype column, qsizetype from, qsizetype count, double *out) const
{
    // from is compared with m_rows - count, which cannot overflow as from + count could; count is
    // known to be non-negative by then.
    if (column < 0 || column >= columnCount() || from < 0 || count < 0 || from > m_rows - count)
        throw IndexError(QStringLiteral("rows %1 to %2 of column %3 are outside the %4 x %5 fit array")
                             .arg(from)
                             .arg(from + count)
                             .arg(column)
                             .arg(m_rows)
                             .arg(columnCount()));
    const ColumnPieces &col = *m_columns[size_t(column)];
    // Reads n rows from row b on, across piece borders. With pieces of 100 and 50 rows, b = 90 and
    // n = 20, the first piece gives 10 rows and the second continues at its local row 0.
    auto span = [&](qsizetype b, qsizetype n) {
        size_t p = col.pieceAt(b);
        for (qsizetype done = 0; done < n; ++p) {
            const Piece &piece = *col.pieces[p];
            const qsizetype local = b + done - col.offsets[p];
            const qsizetype take = std::min(n - done, piece.rows - local);
            // The offset b - from puts each stretch at its own place in out, so stretches read in
            // parallel do not touch each other's cells and need no lock.
            piece.fill(local, take, out + (b - from) + done);
            done += take;
        }
    };
    // Reads of fewer than 1,048,576 rows are done on the calling thread; only longer ones go to
    // parallelFor.
    if (count < (qsizetype(1) << 20)) {
        if (count > 0)
            span(from, count);
        return;
    }
    parallelFor(size_t(count), size_t(1) << 18,
                [&](size_t b, size_t e) { span(from + qsizetype(b), qsizetype(e - b)); });
}

std::vector<double> FitArray::read(qsizetype column, qsizetype from, qsizetype count) const
{
    // A negative count makes an empty buffer here, and the read below then throws IndexError.
    std::vector<double> out(size_t(std::max<qsizetype>(count, 0)));
    read(column, from, count, out.data());
    return out;
}

Column FitArray::column(qsizetype column) const
{
    if (column < 0 || column >= columnCount())
        throw IndexError(
            QStringLiteral("column %1 is outside the fit array of %2 columns").arg(column).arg(columnCount()));
    const ColumnPieces &col = *m_columns[size_t(column)];
    // A column that is one stored piece comes back as it is, with its own type. Anything else is
    // expanded into new float64 cells, even where the pieces had another type.
    if (col.pieces.size() == 1 && col.pieces.front()->kind == Piece::Kind::Stored)
        return col.pieces.front()->stored;
    ColumnVector<double> cells = uninitialisedCells<double>(size_t(m_rows));
    read(column, 0, m_rows, cells.data());
    return Column::fromDoubles(std::move(cells));
}

// Expands the columns one by one, labels them 0, 1, 2 and so on, and numbers the rows with a range
// index.
Frame FitArray::toFrame() const
{
    std::vector<Column> cols;
    QVariantList labels;
    for (qsizetype c = 0; c < columnCount(); ++c) {
        cols.push_back(column(c));
        labels.append(qlonglong(c));
    }
    return Frame(std::move(cols), labels, Index::range(m_rows));
}

bool FitArray::allFloat64() const
{
    return std::all_of(m_columns.begin(), m_columns.end(), [](const auto &c) { return c->float64; });
}

// Compares what the arrays read as, whatever form each keeps its columns in. NaN equals NaN here
// and 0.0 equals -0.0, unlike the comparisons of bit patterns that choose a column's form.
bool FitArray::equals(const FitArray &other) const
{
    if (m_rows != other.m_rows || columnCount() != other.columnCount())
        return false;
    constexpr qsizetype kBlock = 1 << 16;
    // Two buffers of at most 65,536 rows are reused for each block, so comparing long arrays does
    // not expand whole columns.
    std::vector<double> a(size_t(std::min(kBlock, m_rows))), b(a.size());
    for (qsizetype c = 0; c < columnCount(); ++c)
        for (qsizetype r = 0; r < m_rows; r += kBlock) {
            const qsizetype n = std::min(kBlock, m_rows - r);
            read(c, r, n, a.data());
            other.read(c, r, n, b.data());
            for (qsizetype i = 0; i < n; ++i)
                if (!(a[size_t(i)] == b[size_t(i)] || (std::isnan(a[size_t(i)]) && std::isnan(b[size_t(i)]))))
                    return false;
        }
    return true;
}

// Address of the samples a column shares with others, or null when it has none: a column out of
// range, several pieces, another kind of piece, or samples the array made itself (owned not 0).
const void *FitArray::sharedSamples(qsizetype column) const
{
    if (column < 0 || column >= columnCount())
        return nullptr;
    const ColumnPieces &col = *m_columns[size_t(column)];
    if (col.pieces.size() != 1)
        return nullptr;
    const Piece &p = *col.pieces.front();
    if (p.kind != Piece::Kind::Samples || p.owned != 0)
        return nullptr;
    return p.samples.f32 ? static_cast<const void *>(p.samples.f32) : static_cast<const void *>(p.samples.f64);
}

// A key made of a letter for the kind and some 64-bit words. Apart from the time's, the words
// contain addresses, so keys mean something only in this process and while the data they name is
// alive. Equal keys stand for equal columns, but equal columns may have different keys.
QByteArray FitArray::contentKey(qsizetype column) const
{
    if (column < 0 || column >= columnCount())
        throw IndexError(
            QStringLiteral("column %1 is outside the fit array of %2 columns").arg(column).arg(columnCount()));
    const ColumnPieces &col = *m_columns[size_t(column)];
    auto key = [&](char kind, std::initializer_list<std::uint64_t> words) {
        QByteArray k(1, kind);
        for (std::uint64_t w : words)
            k.append(reinterpret_cast<const char *>(&w), sizeof w);
        return k;
    };
    auto bits = [](double v) {
        std::uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    };
    if (col.pieces.size() == 1) {
        const Piece &p = *col.pieces.front();
        // The line is fully described by its length, start and step, so separately built arrays
        // with the same time get the same key.
        if (p.kind == Piece::Kind::Linear)
            return key('t', {std::uint64_t(m_rows), bits(p.t0), bits(p.step)});
        // samples that stay as they are while anything reads them (a recording's buffer is never
        // written while shared): the same first sample and length are the same values
        if (p.kind == Piece::Kind::Samples) {
            // Null for samples the array made itself; the key then uses the piece's address, which
            // arrays that share the piece have in common.
            const void *shared = sharedSamples(column);
            return key(p.samples.f32 ? 'f' : 'd',
                       {std::uint64_t(m_rows), std::uint64_t(reinterpret_cast<std::uintptr_t>(shared ? shared : &p))});
        }
    }
    // pieces never change once built: arrays sharing them hold the same column
    return key('p', {std::uint64_t(m_rows), std::uint64_t(reinterpret_cast<std::uintptr_t>(&col))});
}

// Whether a fit is kept as runs over the trace in column 1, judged by the address of the
// background and not by its values. Columns 0 and 1 are not fits, and a computed or constant
// background gives false.
bool FitArray::overTrace(qsizetype column) const
{
    if (column < 2 || column >= columnCount() || m_columns[1]->pieces.size() != 1 ||
        m_columns[size_t(column)]->pieces.size() != 1)
        return false;
    const Piece &trace = *m_columns[1]->pieces.front(), &fit = *m_columns[size_t(column)]->pieces.front();
    if (fit.kind != Piece::Kind::Overlay || fit.layer->computed)
        return false;
    const void *background = fit.samples.f32 ? static_cast<const void *>(fit.samples.f32) : fit.samples.f64;
    if (trace.kind == Piece::Kind::Samples)
        return background && background == (trace.samples.f32 ? static_cast<const void *>(trace.samples.f32)
                                                              : static_cast<const void *>(trace.samples.f64));
    // A trace kept as float64 cells counts too, when the fit's background points at those cells.
    return background && trace.kind == Piece::Kind::Stored && trace.stored.dtype() == DType::Float64 &&
           background == trace.stored.doubles().data();
}

// Whether a fit lies over the same background as another column, or directly over that column's
// own values. As in overTrace, addresses decide, so two equal copies do not count. Both columns
// must be single pieces.
bool FitArray::overColumn(qsizetype column, qsizetype other) const
{
    if (column < 0 || other < 0 || column >= columnCount() || other >= columnCount() || column == other ||
        m_columns[size_t(column)]->pieces.size() != 1 || m_columns[size_t(other)]->pieces.size() != 1)
        return false;
    const Piece &fit = *m_columns[size_t(column)]->pieces.front(), &base = *m_columns[size_t(other)]->pieces.front();
    if (fit.kind != Piece::Kind::Overlay)
        return false;
    const void *background = fit.samples.f32 ? static_cast<const void *>(fit.samples.f32) : fit.samples.f64;
    switch (base.kind) {
    case Piece::Kind::Overlay: {
        const void *theirs = base.samples.f32 ? static_cast<const void *>(base.samples.f32) : base.samples.f64;
        // If either fit has a computed background, both must have the same object; one computed
        // and one not compare unequal.
        if (fit.layer->computed || base.layer->computed)
            return fit.layer->computed == base.layer->computed;
        return background && background == theirs;
    }
    case Piece::Kind::Stored:
        return background && !fit.layer->computed && base.stored.dtype() == DType::Float64 &&
               background == base.stored.doubles().data();
    case Piece::Kind::Samples:
        return background && !fit.layer->computed &&
               background == (base.samples.f32 ? static_cast<const void *>(base.samples.f32) : base.samples.f64);
    default:
        return false;
    }
}

qint64 FitArray::heldBytes() const
{
    qint64 bytes = 0;
    std::vector<const void *> held;  // backgrounds of fits, which columns may share
    for (const auto &c : m_columns)
        for (const auto &p : c->pieces) {
            bytes += p->heldBytes();
            if (p->kind != Piece::Kind::Overlay)
                continue;
            const FitLayer &f = *p->layer;
            // The separate object a fit lies over, if it has one. Two fits over the same held
            // vector of 1000 values add its 8000 bytes once.
            const void *own = f.held ? static_cast<const void *>(f.held.get()) : f.computed.get();
            if (own && std::find(held.begin(), held.end(), own) == held.end()) {
                held.push_back(own);
                bytes += f.held ? qint64(f.held->size() * sizeof(double)) : f.computed->heldBytes();
            }
        }
    return bytes;
}

// Starts a layer that is pure background. A negative row count becomes 0, and writes are then
// clipped away entirely.
FitLayerWriter::FitLayerWriter(qsizetype rows, FitLayer::Background background, double constant,
                               std::shared_ptr<const std::vector<double>> held,
                               std::shared_ptr<const FitBackground> computed)
    : m_rows(std::max<qsizetype>(rows, 0))
{
    m_layer.background = background;
    m_layer.constant = constant;
    m_layer.held = std::move(held);
    m_layer.computed = std::move(computed);
}

void FitLayerWriter::fill(qsizetype a, qsizetype b, double v)
{
    // Clips to the layer's rows: on 100 rows, filling -5 to 10 covers 0 to 9. A range wholly
    // outside ends up empty or reversed, which insert ignores. The -1 marks a run of one level.
    insert({std::max<qsizetype>(a, 0), std::min(b, m_rows), v, -1});
}

void FitLayerWriter::put(qsizetype at, std::span<const double> values)
{
    // The curve may stick out at either end. Ten values put at row -3 give a = 0 and b = 7, and
    // copying starts with values[3].
    const qsizetype a = std::max<qsizetype>(at, 0), b = std::min(at + qsizetype(values.size()), m_rows);
    if (a >= b)
        return;
    // The run remembers where its values begin in the stream of values written so far, counted
    // across the blocks.
    const qsizetype offset = m_written;
    for (qsizetype i = a; i < b;) {
        const qsizetype inBlock = m_written % kBlock;
        // Zero means nothing is written yet or the last block is exactly full. Adding blocks
        // leaves values already written where they are, unlike a growing vector.
        if (inBlock == 0)
            m_blocks.push_back(std::make_unique_for_overwrite<double[]>(size_t(kBlock)));
        const qsizetype count = std::min(b - i, kBlock - inBlock);
        std::copy_n(values.data() + (i - at), count, m_blocks.back().get() + inBlock);
        i += count;
        m_written += count;
    }
    insert({a, b, 0, offset});
}

// Forgets the writes and the former background, whatever its kind, and begins again over a
// constant. The number of rows stays.
void FitLayerWriter::reset(double constant)
{
    m_runs.clear();
    m_blocks.clear();
    m_written = 0;
    m_layer.curves.clear();
    m_layer.background = FitLayer::Background::Constant;
    m_layer.constant = constant;
    m_layer.held.reset();
    m_layer.computed.reset();
}

// Puts a run into the map, which is keyed by first row, and lets it win over what was there.
// Afterwards the runs are disjoint again, as fromLayers demands. Covered curve values stay in
// their blocks until finish().
void FitLayerWriter::insert(FitLayer::Run run)
{
    if (run.first >= run.end)
        return;
    // cut a run starting before the new one where they overlap (its tail beyond the new one stays)
    auto it = m_runs.lower_bound(run.first);
    // The runs are disjoint, so only the one just before can start earlier and still reach into
    // the new one.
    if (it != m_runs.begin()) {
        FitLayer::Run &before = std::prev(it)->second;
        if (before.end > run.first) {
            if (before.end > run.end) {
                FitLayer::Run tail = before;
                tail.first = run.end;
                // The tail skips the values of the rows cut away. If rows 10 to 49 have values = 0
                // and 20 to 29 are overwritten, the tail starts at row 30 with values = 20.
                if (tail.values >= 0)
                    tail.values += run.end - before.first;
                m_runs.emplace_hint(it, tail.first, tail);
            }
            // Shortened only after the tail was copied, because the tail needs the old end.
            before.end = run.first;
        }
    }
    // runs starting inside the new one go, the last may keep its tail
    it = m_runs.lower_bound(run.first);
    while (it != m_runs.end() && it->first < run.end) {
        // The first row is also the map's key, so a run that loses its beginning is copied out,
        // erased and put back under its new first row. Runs after it start later still, which ends
        // the loop.
        FitLayer::Run r = it->second;
        it = m_runs.erase(it);
        if (r.end > run.end) {
            if (r.values >= 0)
                r.values += run.end - r.first;
            r.first = run.end;
            it = m_runs.emplace_hint(it, r.first, r);
            break;
        }
    }
    m_runs.emplace_hint(it, run.first, run);
}

// Packs the runs into a FitLayer whose curves hold just the values still visible, in row order.
// The blocks are given up on the way, and the writer is left without runs and with a default
// background.
FitLayer FitLayerWriter::finish()
{
    FitLayer out;
    out.background = m_layer.background;
    out.constant = m_layer.constant;
    out.held = std::move(m_layer.held);
    out.computed = std::move(m_layer.computed);
    out.runs.reserve(m_runs.size());
    // Curve values that later writes covered are left behind. Each run's values are copied to their
    // place on every core, a few blocks at a time, so the new pages are first touched side by side;
    // where the runs read the values in the order they were written (a detector writing event after
    // event), the blocks read are let go after each turn, so the values are not held twice.
    struct Piece {
        qsizetype from, to, count;  // a stretch of one block, and where it goes
    };
    std::vector<Piece> pieces;
    qsizetype at = 0, last = 0;
    bool inOrder = true;
    for (const auto &[first, r] : m_runs) {
        FitLayer::Run run = r;
        if (r.values >= 0) {
            // Tells whether the runs, taken by row, read the written values from front to back.
            // Overwriting the middle of a curve breaks this: the new values were written last, but
            // the old curve's tail comes after them by row.
            inOrder = inOrder && r.values >= last;
            last = r.values;
            run.values = at;
            for (qsizetype v = r.values, end = r.values + (r.end - r.first); v < end;) {
                // Splits a run's values where blocks end, since a copy can only read within one
                // block. Were a block 100 values, 50 values from offset 80 would become stretches
                // of 20 and 30.
                const qsizetype count = std::min(end - v, kBlock - v % kBlock);
                pieces.push_back({v, at, count});
                at += count;
                v += count;
            }
        }
        out.runs.push_back(run);
    }
    out.curves.resize(size_t(at));
    adviseHugePages(out.curves.data(), out.curves.size() * sizeof(double));
    constexpr qsizetype kBlocksPerTurn = 2;
    for (std::size_t p0 = 0; p0 < pieces.size();) {
        // Out of order, one turn takes all the stretches, because a later one may still need an
        // early block. In order, a turn covers two blocks, counted from the one its first stretch
        // is in.
        std::size_t p1 = pieces.size();
        if (inOrder) {
            const qsizetype endBlock = pieces[p0].from / kBlock + kBlocksPerTurn;
            p1 = p0;
            while (p1 < pieces.size() && pieces[p1].from / kBlock < endBlock)
                ++p1;
        }
        // The stretches have separate destinations in curves, so threads can copy them without a
        // lock.
        parallelFor(p1 - p0, twoPiecesPerThread(p1 - p0), [&](std::size_t a, std::size_t b) {
            for (std::size_t k = p0 + a; k < p0 + b; ++k) {
                const Piece &c = pieces[k];
                std::memcpy(out.curves.data() + c.to, m_blocks[size_t(c.from / kBlock)].get() + c.from % kBlock,
                            size_t(c.count) * sizeof(double));
            }
        });
        // Frees the blocks before the one the next turn starts in, going back until it meets one
        // already freed. Blocks whose values were all covered by later writes go in the same
        // sweep; the last turn's are left to the clear below.
        if (inOrder && p1 < pieces.size())
            for (qsizetype block = pieces[p1].from / kBlock; block-- > 0 && m_blocks[size_t(block)];)
                m_blocks[size_t(block)].reset();
        p0 = p1;
    }
    m_runs.clear();
    m_blocks.clear();
    m_written = 0;
    m_layer = FitLayer();
    return out;
}

}  // namespace tvn

namespace tvn {

// One column while its rows arrive. mode tells which of the fields describe the rows taken so far.
// A column may begin as a line, a trace, levels or an overlay; widen() can move levels or an
// overlay to an overlay on another reference, and otherwise goes to float32 or float64 cells.
// Cells do not go back to a compact form.
struct FitArray::Builder::State {
    // Overlay: equal to a reference column except inside runs, as a fit is between its events:
    // the trace of the extraction, another fit read before it, or a known column.
    // Trace: the samples of one of `traces` (all that still match are kept; their values agree on
    // every row taken).
    enum class Mode { Linear, Trace, Levels, Overlay, Float32, Float64 };
    // What an overlay's rows are compared with: a column of this builder, or samples of a known one.
    struct Ref {
        const State *state = nullptr;
        qsizetype column = -1;  // the builder's column of `state`
        Samples samples;        // when no state
    };
    Mode mode = Mode::Levels;
    // Rows taken so far, which is also the next row append() accepts.
    qsizetype filled = 0;
    double t0 = 0, step = 0;
    std::vector<qsizetype> starts;
    std::vector<double> levels;
    std::shared_ptr<std::vector<float>> f32;
    ColumnVector<double> f64;         // Float64: all rows allocated, the first `filled` written
    Ref ref;                          // Overlay
    std::vector<FitLayer::Run> runs;  // Overlay
    std::vector<double> curves;       // Overlay: values of runs of varying rows
    std::vector<Samples> traces;      // Trace
    // What a fit may be kept over: the trace column (an extraction's fits are it but inside their
    // events), the builder's columns before it, and known columns; each tried at most once.
    const State *states = nullptr;
    qsizetype index = 0;
    const std::vector<KnownTrace> *known = nullptr;
    std::vector<char> tried;  // by candidate: the trace, columns 2..index-1, then the known ones

    static double sample(const Samples &t, qsizetype i) { return t.f32 ? double(t.f32[i]) : t.f64[i]; }

    // Compares bit patterns, so 0.0 and -0.0 differ and a NaN matches a NaN with the same bits.
    // This is what lets a compact form give back exactly what was put in.
    static bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // True if the value survives a trip through float unchanged: 0.5 does, 0.1 does not.
    static bool fitsFloat32(double v) { return same(double(float(v)), v); }

    // An overlay holds at most a quarter of the cells a float64 column would (a run costs four).
    static qsizetype budget(qsizetype rows) { return std::max<qsizetype>(64, rows / 4); }
    // Measured in cells of 8 bytes: 3 runs with 40 curve values cost 52, against a budget of 1000
    // for 4000 rows.
    qsizetype overlayCost() const { return qsizetype(runs.size()) * 4 + qsizetype(curves.size()); }

    // The value of a row already taken, in the current form.
    double held(qsizetype i) const
    {
        switch (mode) {
        case Mode::Linear:
            return t0 + double(i) * step;
        case Mode::Trace:
            return sample(traces.front(), i);
        case Mode::Levels: {
            const auto it = std::upper_bound(starts.begin(), starts.end(), i);
            return levels[size_t(it - starts.begin() - 1)];
        }
        case Mode::Overlay: {
            const auto it = std::upper_bound(runs.begin(), runs.end(), i,
                                             [](qsizetype row, const FitLayer::Run &r) { return row < r.first; });
            if (it != runs.begin() && i < std::prev(it)->end) {
                const FitLayer::Run &r = *std::prev(it);
                return r.values >= 0 ? curves[size_t(r.values + i - r.first)] : r.level;
            }
            // Outside the runs the value is read from the reference column. This goes one level
            // deep at most, because toOverlay refuses a reference that is an overlay itself.
            return refValue(ref, i);
        }
        case Mode::Float32:
            return double((*f32)[size_t(i)]);
        case Mode::Float64:
            break;
        }
        return f64[size_t(i)];
    }

    // Rows [from, from + n) already taken into out, in one pass.
    void fillHeld(qsizetype from, qsizetype n, double *out) const
    {
        switch (mode) {
        case Mode::Linear:
            for (qsizetype i = 0; i < n; ++i)
                out[i] = t0 + double(from + i) * step;
            return;
        case Mode::Levels: {
            size_t r = size_t(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1);
            for (qsizetype i = 0; i < n;) {
                // The last level has no next start and extends to the end of what is asked for.
                const qsizetype end = r + 1 < starts.size() ? std::min(n, starts[r + 1] - from) : n;
                std::fill(out + i, out + end, levels[r]);
                i = end;
                ++r;
            }
            return;
        }
        case Mode::Overlay: {
            refFill(ref, from, n, out);
            auto it = std::upper_bound(runs.begin(), runs.end(), from,
                                       [](qsizetype row, const FitLayer::Run &r) { return row < r.end; });
            for (; it != runs.end() && it->first < from + n; ++it) {
                const qsizetype a = std::max(from, it->first), b = std::min(from + n, it->end);
                for (qsizetype i = a; i < b; ++i)
                    out[i - from] = it->values >= 0 ? curves[size_t(it->values + i - it->first)] : it->level;
            }
            return;
        }
        case Mode::Trace:
        case Mode::Float32:
        case Mode::Float64:
            for (qsizetype i = 0; i < n; ++i)
                out[i] = held(from + i);
            return;
        }
    }

    // use(first row, values) over the rows taken so far, a few thousand at a time, until use
    // returns false; whether it never did.
    template <class F> bool forHeldPieces(F &&use) const
    {
        // Working in pieces of 4096 rows keeps a change of form from expanding the whole column
        // into a second array of doubles.
        constexpr qsizetype kPiece = 4096;
        std::vector<double> piece(size_t(std::min(kPiece, std::max<qsizetype>(filled, 1))));
        for (qsizetype b = 0; b < filled; b += kPiece) {
            const qsizetype n = std::min(kPiece, filled - b);
            fillHeld(b, n, piece.data());
            if (!use(b, std::span<const double>(piece.data(), size_t(n))))
                return false;
        }
        return true;
    }

    static double refValue(const Ref &r, qsizetype i) { return r.state ? r.state->held(i) : sample(r.samples, i); }
    static void refFill(const Ref &r, qsizetype from, qsizetype n, double *out)
    {
        if (r.state)
            r.state->fillHeld(from, n, out);
        else
            for (qsizetype i = 0; i < n; ++i)
                out[i] = sample(r.samples, from + i);
    }
    // How far a reference can be compared: a known column is complete, while a column of this
    // builder has only the rows appended so far.
    qsizetype refFilled(const Ref &r, qsizetype rows) const { return r.state ? r.state->filled : rows; }
    // The reference's values as one array, where it has them so.
    static Samples rawOf(const Ref &r)
    {
        // The result of the cell cases carries no owner and points into the other column's
        // storage, so it is good only until that column changes its form. skipShared uses it
        // within one call. An empty result means that values have to be compared one at a time.
        if (!r.state)
            return r.samples;
        Samples s;
        if (r.state->mode == Mode::Trace && r.state->traces.size() == 1)
            s = r.state->traces.front();
        else if (r.state->mode == Mode::Float64)
            s.f64 = r.state->f64.data();
        else if (r.state->mode == Mode::Float32)
            s.f32 = r.state->f32->data();
        return s;
    }

    // The rows taken so far as runs over `r`, when they are few enough; a row that differs next
    // to one that did becomes part of a run of varying values.
    bool toOverlay(const Ref &r, qsizetype rows)
    {
        // The reference needs all the rows this column has, or there would be nothing to compare
        // the later ones with.
        if (r.state && (r.state->filled < filled || r.state->mode == Mode::Overlay))
            return false;
        // Besides the overall budget, the runs may cost at most half the rows taken so far (or
        // 64). With 1,000,000 rows expected and 10,000 taken the limit is 5000, so a reference
        // that differs in most rows is given up early.
        const qsizetype most = std::min(budget(rows), std::max<qsizetype>(64, filled / 2));
        std::vector<FitLayer::Run> found;
        std::vector<double> values;
        std::vector<double> theirs;
        const bool few = forHeldPieces([&](qsizetype b, std::span<const double> mine) {
            theirs.resize(mine.size());
            refFill(r, b, qsizetype(mine.size()), theirs.data());
            for (size_t k = 0; k < mine.size(); ++k) {
                if (same(mine[k], theirs[k]))
                    continue;
                // Runs are gathered in local lists, so a reference that proves unsuitable leaves
                // the column in its present form.
                addRun(found, values, b + qsizetype(k), mine[k]);
                if (qsizetype(found.size()) * 4 + qsizetype(values.size()) > most)
                    return false;
            }
            return true;
        });
        if (!few)
            return false;
        runs = std::move(found);
        curves = std::move(values);
        ref = r;
        mode = Mode::Overlay;
        // The old form is released only now, since forHeldPieces was reading the rows from it.
        starts = {};
        levels = {};
        f32.reset();
        f64 = {};
        return true;
    }

    // Row i (after every row of the last run) takes v, which differs from the reference.
    static void addRun(std::vector<FitLayer::Run> &found, std::vector<double> &values, qsizetype i, double v)
    {
        // Applies when the row directly follows the last run. Values 5, 5, 7 become a level run of
        // two rows and a new run for the 7; 5, 7 become one run of varying values, because a level
        // run of a single row is turned into a curve.
        if (!found.empty() && found.back().end == i) {
            FitLayer::Run &last = found.back();
            if (last.values < 0 && same(last.level, v)) {
                ++last.end;
                return;
            }
            if (last.values < 0 && last.end - last.first == 1) {
                last.values = qsizetype(values.size());
                values.push_back(last.level);
            }
            // A curve goes on even through equal values, and ends only when a row matches the
            // reference.
            if (last.values >= 0) {
                values.push_back(v);
                ++last.end;
                return;
            }
        }
        found.push_back({i, i + 1, v, -1});
    }

    // Takes the leading values that are the time at the rate, the samples of the one shared
    // trace, or the reference of an overlay, in a tight loop; the count taken.
    qsizetype skipShared(const double *values, qsizetype count, qsizetype stride, qsizetype rows)
    {
        qsizetype i = 0;
        if (mode == Mode::Linear) {
            i = equalPrefix(values, count, stride, [&](qsizetype k) { return t0 + double(filled + k) * step; });
        } else if (mode == Mode::Trace || mode == Mode::Overlay) {
            Samples t;
            qsizetype n = count;
            if (mode == Mode::Trace) {
                // While several traces still match, nothing is skipped here, so that take() can
                // compare them all and drop those that differ.
                if (traces.size() == 1)
                    t = traces.front();
            } else {
                t = rawOf(ref);
                // The reference column may itself be incomplete, and rows it has not received yet
                // must not be read.
                n = std::min(count, refFilled(ref, rows) - filled);
            }
            if (t.f32) {
                const float *from = t.f32 + filled;
                i = equalPrefix(values, n, stride, [from](qsizetype k) { return double(from[k]); });
            } else if (t.f64) {
                const double *from = t.f64 + filled;
                i = equalPrefix(values, n, stride, [from](qsizetype k) { return from[k]; });
            }
        } else if (mode == Mode::Float64) {
            // Cells for all rows are allocated already and any value fits, so the whole rest is
            // copied at once.
            double *to = f64.data() + filled;
            for (; i < count; ++i)
                to[i] = values[i * stride];
        }
        // The column moves on here, so the caller only advances its own position by the returned
        // count.
        filled += i;
        return i;
    }

    // How many leading values[k * stride] have the bits of expected(k), k < count: a block at a
    // time with no branch inside, so that the compiler vectorises the comparison.
    template <class F>
    static qsizetype equalPrefix(const double *values, qsizetype count, qsizetype stride, const F &expected)
    {
        constexpr qsizetype kBlock = 64;
        qsizetype i = 0;
        for (; i + kBlock <= count; i += kBlock) {
            // Collects the differing bits of 64 comparisons and tests them once. A non-zero result
            // tells only that the block has a mismatch.
            std::uint64_t differ = 0;
            for (qsizetype k = i; k < i + kBlock; ++k) {
                std::uint64_t a, b;
                const double v = values[k * stride], e = expected(k);
                std::memcpy(&a, &v, sizeof a);
                std::memcpy(&b, &e, sizeof b);
                differ |= a ^ b;
            }
            if (differ)
                break;
        }
        // Handles the last, incomplete block and also finds the exact row within a block that had
        // a mismatch.
        while (i < count && same(values[i * stride], expected(i)))
            ++i;
        return i;
    }

    // The overlay's other possible references, in the order they are tried.
    std::vector<std::pair<size_t, Ref>> candidates() const
    {
        std::vector<std::pair<size_t, Ref>> out;
        // The time and the trace have no reference to lie over.
        if (index < 2)
            return out;
        // Each reference has a fixed slot in `tried`: the trace 0, column c slot c - 1, known
        // columns after those. For column 4 the known ones begin at slot 3. Columns not yet kept
        // as cells are left out but still use up their slot, so the numbers hold when their form
        // changes.
        size_t at = 0;
        out.push_back({at++, Ref{&states[1], 1, {}}});
        for (qsizetype c = 2; c < index; ++c, ++at)
            if (states[c].mode == Mode::Float64 || states[c].mode == Mode::Float32)
                out.push_back({at, Ref{&states[c], c, {}}});
        if (known)
            for (const KnownTrace &k : *known) {
                out.push_back({at, Ref{nullptr, -1, k.samples}});
                ++at;
            }
        return out;
    }

    // Moves the rows taken so far to the next form that can hold them (and more): runs over a
    // reference not tried before, else cells.
    void widen(qsizetype rows)
    {
        if (mode == Mode::Levels || mode == Mode::Overlay) {
            for (const auto &[at, r] : candidates()) {
                if (tried.size() <= at)
                    tried.resize(at + 1, 0);
                // The present reference is passed over, since it is the one that no longer
                // suffices.
                const bool current = mode == Mode::Overlay && r.state == ref.state && r.column == ref.column &&
                                     r.samples.f32 == ref.samples.f32 && r.samples.f64 == ref.samples.f64;
                if (tried[at] || current)
                    continue;
                // Marked before the try, so repeated calls run out of references and end in cells.
                tried[at] = 1;
                if (toOverlay(r, rows))
                    return;
            }
        }
        // A float32 column gets here because a value did not fit, so it can only go on to float64.
        // For the other forms the rows already held decide: levels are checked one by one, and the
        // rest by reading their values.
        bool narrow = mode != Mode::Float32;
        if (mode == Mode::Levels)
            narrow = std::all_of(levels.begin(), levels.end(), fitsFloat32);
        else if (mode == Mode::Trace && traces.front().f32)
            narrow = true;
        if (narrow && (mode == Mode::Linear || mode == Mode::Overlay || mode == Mode::Trace))
            narrow = forHeldPieces([](qsizetype, std::span<const double> piece) {
                return std::all_of(piece.begin(), piece.end(), fitsFloat32);
            });
        // Only the rows taken so far are considered, not the value that caused the change. If that
        // one does not fit a float, take() calls widen() again and the column goes on to float64.
        if (narrow && mode != Mode::Float32) {
            auto cells = std::make_shared<std::vector<float>>();
            // Room for all rows at once, so push_back does not move the cells while the column
            // fills.
            cells->reserve(size_t(rows));
            forHeldPieces([&](qsizetype, std::span<const double> piece) {
                for (double v : piece)
                    cells->push_back(float(v));
                return true;
            });
            f32 = std::move(cells);
            mode = Mode::Float32;
        } else {
            // Allocated for all rows, but only the rows taken are written; take() and skipShared
            // fill the rest in place as it arrives.
            ColumnVector<double> cells = uninitialisedCells<double>(size_t(rows));
            forHeldPieces([&](qsizetype b, std::span<const double> piece) {
                std::copy(piece.begin(), piece.end(), cells.begin() + b);
                return true;
            });
            f64 = std::move(cells);
            f32.reset();
            mode = Mode::Float64;
        }
        // The sources are dropped last, because both branches above still read the old form
        // through forHeldPieces.
        starts = {};
        levels = {};
        runs = {};
        curves = {};
        traces = {};
        ref = {};
    }

    // Adds one value as the next row. If the present form cannot hold it, the column is widened
    // and the value tried again; this ends at the latest with float64 cells, which accept
    // anything.
    void take(double v, qsizetype rows)
    {
        const qsizetype most = std::max<qsizetype>(16, rows / 16);
        for (;;) {
            switch (mode) {
            case Mode::Linear:
                if (same(v, t0 + double(filled) * step)) {
                    ++filled;
                    return;
                }
                break;
            case Mode::Trace: {
                const auto differs = [&](const Samples &t) { return !same(v, sample(t, filled)); };
                // One matching trace is enough, and those that differ are dropped for good. If all
                // differ, the list stays whole, because widen() still has to read the earlier rows
                // from it.
                if (!std::all_of(traces.begin(), traces.end(), differs)) {
                    std::erase_if(traces, differs);
                    ++filled;
                    return;
                }
                break;
            }
            case Mode::Levels:
                // Before the first row there is no last level to compare with.
                if (filled > 0 && same(v, levels.back())) {
                    ++filled;
                    return;
                }
                if (qsizetype(starts.size()) < most) {
                    starts.push_back(filled);
                    levels.push_back(v);
                    ++filled;
                    return;
                }
                break;
            case Mode::Overlay:
                // A fit that gets ahead of its reference column has nothing to be compared with
                // and has to change its form.
                if (refFilled(ref, rows) > filled) {
                    if (same(v, refValue(ref, filled))) {
                        ++filled;
                        return;
                    }
                    // Tested before the row is added, so the cost can end slightly above the
                    // budget. Rows that match the reference cost nothing and are taken even then.
                    if (overlayCost() < budget(rows)) {
                        addRun(runs, curves, filled, v);
                        ++filled;
                        return;
                    }
                }
                break;
            case Mode::Float32:
                if (fitsFloat32(v)) {
                    f32->push_back(float(v));
                    ++filled;
                    return;
                }
                break;
            case Mode::Float64:
                f64[size_t(filled)] = v;
                ++filled;
                return;
            }
            widen(rows);
        }
    }
};

FitArray::Builder::Builder(qsizetype rows, qsizetype columns) : m_rows(rows), m_states(size_t(columns))
{
    // an extraction's fits (columns 2 on) are its trace (column 1) but inside the events
    for (size_t c = 0; c < m_states.size(); ++c) {
        // The states point at one another inside this vector, so it must not be resized while the
        // builder is filling.
        m_states[c].states = m_states.data();
        m_states[c].index = qsizetype(c);
        if (c >= 2)
            m_states[c].ref = State::Ref{&m_states[1], 1, {}};
    }
}

FitArray::Builder::~Builder() = default;

void FitArray::Builder::expectLinear(qsizetype column, double t0, double step)
{
    State &s = m_states.at(size_t(column));
    // Only an expectation: the values appended are still compared with the line, and the first
    // that differs moves the column to cells. Once rows have been taken the call has no effect.
    if (s.filled == 0) {
        s.mode = State::Mode::Linear;
        s.t0 = t0;
        s.step = step;
    }
}

void FitArray::Builder::expectTrace(qsizetype column, std::span<const KnownTrace> traces)
{
    State &s = m_states.at(size_t(column));
    if (s.filled != 0)
        return;
    // Several traces may be offered, since the values decide later which one it is. Those with
    // another row count or without samples are left out; if none remains, the column starts as
    // levels.
    for (const KnownTrace &t : traces)
        if (t.rows == m_rows && (t.samples.f32 || t.samples.f64))
            s.traces.push_back(t.samples);
    if (s.traces.empty())
        return;
    s.mode = State::Mode::Trace;
    // the fits over this trace are taken as runs over it from their first row on
    for (State &fit : m_states)
        if (fit.ref.state == &s && fit.filled == 0 && fit.mode == State::Mode::Levels)
            fit.mode = State::Mode::Overlay;
}

void FitArray::Builder::expectFits(std::span<const KnownTrace> columns)
{
    // The states keep a pointer to this list, so calling again replaces the columns for all of
    // them.
    m_known.clear();
    for (const KnownTrace &t : columns)
        if (t.rows == m_rows && (t.samples.f32 || t.samples.f64))
            m_known.push_back(t);
    for (State &s : m_states)
        s.known = &m_known;
}

// Takes whole columns from an existing array in place of appending their rows. It is all or
// nothing: the first loop only checks, so a false result means that no column was changed.
bool FitArray::Builder::adopt(std::span<const size_t> columns, const FitArray &from,
                              std::span<const qsizetype> fromColumns)
{
    if (columns.size() != fromColumns.size() || from.m_rows != m_rows)
        return false;
    for (size_t j = 0; j < columns.size(); ++j) {
        if (columns[j] >= m_states.size() || m_states[columns[j]].filled != 0 || fromColumns[j] < 0 ||
            fromColumns[j] >= from.columnCount() || from.m_columns[size_t(fromColumns[j])]->pieces.size() != 1)
            return false;
        // Only a line or samples can be taken over, as both are shared without copying a value.
        const Piece::Kind kind = from.m_columns[size_t(fromColumns[j])]->pieces.front()->kind;
        if (kind != Piece::Kind::Linear && kind != Piece::Kind::Samples)
            return false;
    }
    for (size_t j = 0; j < columns.size(); ++j) {
        const Piece &p = *from.m_columns[size_t(fromColumns[j])]->pieces.front();
        State &s = m_states[columns[j]];
        if (p.kind == Piece::Kind::Linear) {
            s.mode = State::Mode::Linear;
            s.t0 = p.t0;
            s.step = p.step;
        } else {
            s.mode = State::Mode::Trace;
            s.traces = {p.samples};
            for (State &fit : m_states)
                if (fit.ref.state == &s && fit.filled == 0 && fit.mode == State::Mode::Levels)
                    fit.mode = State::Mode::Overlay;
        }
        // The column is complete at once, so appending rows to it is refused, and fits over it can
        // be compared up to the last row.
        s.filled = m_rows;
    }
    return true;
}

void FitArray::Builder::append(qsizetype column, qsizetype row0, const double *values, qsizetype count,
                               qsizetype stride)
{
    if (column < 0 || column >= qsizetype(m_states.size()))
        throw ValueError(QStringLiteral("column %1 of a fit array of %2 columns").arg(column).arg(m_states.size()));
    State &s = m_states[size_t(column)];
    // The rows of one column must come without gaps or repeats, but different columns may be at
    // different rows.
    if (row0 != s.filled || count < 0 || count > m_rows - row0)
        throw ValueError(
            QStringLiteral("rows %1 to %2 of column %3 come out of order").arg(row0).arg(row0 + count).arg(column));
    for (qsizetype i = 0; i < count;) {
        // Takes the stretch that matches in one go; take() then deals with the single value that
        // stopped it. Forms without a fast path skip nothing and advance value by value.
        i += s.skipShared(values + i * stride, count - i, stride, m_rows);
        if (i < count)
            s.take(values[i++ * stride], m_rows);
    }
    // A fit that differs from its reference in most rows so far (a pre-filtered trace against the
    // raw one) is not kept as runs over it to the end: another reference, or cells, from here on.
    // Not before a quarter million rows, which no event's fitted curve fills alone.
    if (s.mode == State::Mode::Overlay && s.filled >= (qsizetype(1) << 18) && s.overlayCost() * 2 > s.filled)
        s.widen(m_rows);
}

namespace {

// Runs over the samples of `trace` (the finished reference column), shared when it holds them.
std::shared_ptr<Piece> overlayOn(const Piece &trace, std::vector<FitLayer::Run> runs, std::vector<double> curves)
{
    auto layer = std::make_shared<FitLayer>();
    layer->runs = std::move(runs);
    layer->curves.assign(curves.begin(), curves.end());
    auto p = std::make_shared<Piece>();
    p->kind = Piece::Kind::Overlay;
    p->rows = trace.rows;
    if (trace.kind == Piece::Kind::Samples) {
        p->samples = trace.samples;
    } else if (trace.kind == Piece::Kind::Stored && trace.stored.dtype() == DType::Float64) {
        // The copy of the column serves as owner: the pointer is taken from it and stays valid as
        // long as the piece does.
        auto keep = std::make_shared<Column>(trace.stored);
        p->samples.f64 = keep->doubles().data();
        p->samples.owner = keep;
    } else {
        // A reference kept as a line or as runs has no array to point at, so it is written out
        // once; owned makes heldBytes count these cells.
        auto cells = std::make_shared<std::vector<double>>(size_t(trace.rows));
        trace.fill(0, trace.rows, cells->data());
        p->samples.f64 = cells->data();
        p->samples.owner = cells;
        p->owned = qint64(cells->size() * sizeof(double));
    }
    p->layer = std::move(layer);
    return p;
}

}  // namespace

FitArray FitArray::Builder::finish()
{
    FitArray a;
    a.m_rows = m_rows;
    for (size_t c = 0; c < m_states.size(); ++c) {
        State &s = m_states[c];
        // An incomplete column is an error, as its piece would claim rows that were not appended.
        if (s.filled != m_rows)
            throw ValueError(
                QStringLiteral("column %1 of the fit array has %2 of %3 rows").arg(c).arg(s.filled).arg(m_rows));
        auto p = std::make_shared<Piece>();
        p->rows = m_rows;
        switch (s.mode) {
        case State::Mode::Linear:
            p->kind = Piece::Kind::Linear;
            p->t0 = s.t0;
            p->step = s.step;
            break;
        case State::Mode::Trace:
            p->kind = Piece::Kind::Samples;
            p->samples = s.traces.front();
            break;
        case State::Mode::Levels:
            p->kind = Piece::Kind::Levels;
            p->starts = std::move(s.starts);
            p->levels = std::move(s.levels);
            break;
        case State::Mode::Float32:
            p->kind = Piece::Kind::Samples;
            p->samples.f32 = s.f32->data();
            p->samples.owner = s.f32;
            p->owned = qint64(s.f32->size() * sizeof(float));
            break;
        case State::Mode::Float64:
            p->kind = Piece::Kind::Stored;
            p->stored = Column::fromDoubles(std::move(s.f64));
            break;
        case State::Mode::Overlay:
            if (s.ref.state) {
                // The reference has a lower number than the fit, so its finished column is already
                // in the array. This is why the columns are finished in ascending order.
                p = overlayOn(*a.m_columns[size_t(s.ref.column)]->pieces.front(), std::move(s.runs),
                              std::move(s.curves));
            } else {
                // Wraps the known samples as a temporary piece, so that overlayOn treats them like
                // a finished column and shares their buffer.
                Piece over;
                over.kind = Piece::Kind::Samples;
                over.rows = m_rows;
                over.samples = s.ref.samples;
                p = overlayOn(over, std::move(s.runs), std::move(s.curves));
            }
            break;
        }
        auto col = std::make_shared<ColumnPieces>();
        col->add(std::move(p));
        a.m_columns.push_back(std::move(col));
    }
    // The builder has no columns left after this, and a further append() throws.
    m_states.clear();
    m_known.clear();
    return a;
}

// Lists the columns whose values exist here as one array, in the form expectFits takes. Samples
// shared from elsewhere are left out, as are lines, runs and joined columns. The entries share
// ownership, so they can outlast this array.
std::vector<FitArray::KnownTrace> FitArray::heldColumns() const
{
    std::vector<KnownTrace> out;
    for (const auto &col : m_columns) {
        if (col->pieces.size() != 1)
            continue;
        const Piece &p = *col->pieces.front();
        KnownTrace t;
        t.rows = m_rows;
        if (p.kind == Piece::Kind::Stored && p.stored.dtype() == DType::Float64) {
            auto keep = std::make_shared<Column>(p.stored);
            t.samples.f64 = keep->doubles().data();
            t.samples.owner = std::move(keep);
        } else if (p.kind == Piece::Kind::Samples && p.owned > 0) {
            t.samples = p.samples;
        } else {
            continue;
        }
        out.push_back(std::move(t));
    }
    return out;
}

namespace {
// Counts up before use, so the first id is 1 and 0 is free to mean an empty cache.
std::atomic<std::uint64_t> g_backgroundIds{0};
}  // namespace

// The cache in at() goes by this id and not by the address, which a later object could reuse after
// this one is destroyed.
FitBackground::FitBackground() : m_id(++g_backgroundIds) {}

// Reads a whole piece around the row and keeps it for the next calls, so reading row after row
// does not compute each one separately. Each thread has its own cache and needs no lock, but it
// holds a single piece: switching between two backgrounds loads anew each time.
double FitBackground::at(qsizetype row) const
{
    struct Cache {
        std::uint64_t id = 0;
        qsizetype lo = 0;
        std::vector<double> values;
    };
    thread_local Cache cache;
    // Rounds down to the start of the piece. Were a piece 1000 rows, row 2345 would give lo = 2000
    // and be found at index 345.
    const qsizetype lo = row / kCachePiece * kCachePiece;
    if (cache.id != m_id || cache.lo != lo) {
        cache.id = 0;  // a read that throws leaves no piece behind
        // The last piece may be shorter, so it is cut at the number of rows.
        cache.values.resize(size_t(std::min(kCachePiece, rows() - lo)));
        read(lo, qsizetype(cache.values.size()), cache.values.data());
        cache.id = m_id;
        cache.lo = lo;
    }
    return cache.values[size_t(row - lo)];
}

}  // namespace tvn
