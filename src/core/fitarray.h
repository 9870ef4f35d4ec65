#pragma once
// FitArray: the fitted trace of an event extraction, one row per sample of the recording with the
// columns time (ms), trace and one or more fits.
//
// Such an array is as long as the recording but carries little of its own: the time follows from
// the rate, the trace is the recording's samples and a fit is a few levels between breakpoints.
// So each column is kept in that form (a piece list: linear, shared samples, levels, or a stored
// column) and rows are made when they are read. Every value read is the value a dense float64
// copy would hold, to the bit.
//
// A FitArray is a value: copies share the pieces, which never change once built.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include <QByteArray>

#include "base/memory.h"
#include "frame/column.h"
#include "frame/frame.h"

namespace tvn {

class FitBackground;

// One fit column as a detector writes it: a background (a constant, the detector's input trace,
// an array of its own, or values computed when read such as the pre-filtered trace) with runs
// written over it, each a level or a stretch of values (a fitted curve). Its cells are those a
// dense copy written the same way would hold, to the bit, with nothing as long as the trace
// unless the background is held.
struct FitLayer {
    enum class Background { Constant, Trace, Held, Computed };
    struct Run {
        qsizetype first = 0, end = 0;  // rows [first, end)
        double level = 0;
        qsizetype values = -1;  // >= 0: row i reads curves[values + i - first] instead of the level
    };
    Background background = Background::Constant;
    double constant = 0;
    std::shared_ptr<const std::vector<double>> held;  // Held: one value per row
    std::shared_ptr<const FitBackground> computed;    // Computed: one value per row, made when read
    std::vector<Run> runs;                            // in row order, disjoint, none empty
    // filled whole before read: growing it sets no values
    std::vector<double, UnsetAllocator<double>> curves;

    // Bytes of its own beyond a held or computed background (runs and curve values).
    qint64 ownBytes() const { return qint64(runs.size() * sizeof(Run) + curves.size() * sizeof(double)); }
};

// Writes a FitLayer of `rows` rows in the detector's order: a later write wins where writes
// overlap, as on a dense copy. Writes are clipped to the rows; a write of no rows is ignored.
class FitLayerWriter {
public:
    FitLayerWriter(qsizetype rows, FitLayer::Background background, double constant = 0,
                   std::shared_ptr<const std::vector<double>> held = {},
                   std::shared_ptr<const FitBackground> computed = {});
    qsizetype rows() const { return m_rows; }
    // Rows [a, b) take v.
    void fill(qsizetype a, qsizetype b, double v);
    // Rows [at, at + values.size()) take the values.
    void put(qsizetype at, std::span<const double> values);
    // Every row takes the constant again and earlier writes are forgotten (a detector that
    // overwrites the whole trace; a held or computed background is let go).
    void reset(double constant);
    // The layer; the writer is empty afterwards.
    FitLayer finish();

    // Curve values are kept in blocks of this many, in the order written: no buffer grows by
    // doubling, and finish() copies them out on every core two blocks at a time, letting each go
    // once copied. A block's pages count only once
    // written, and blocks this large go back to the system when let go.
    static constexpr qsizetype kBlock = qsizetype(1) << 22;

private:
    void insert(FitLayer::Run run);
    qsizetype m_rows;
    FitLayer m_layer;                                 // background (curves unused)
    std::vector<std::unique_ptr<double[]>> m_blocks;  // curve values written so far
    qsizetype m_written = 0;
    std::map<qsizetype, FitLayer::Run> m_runs;  // by first row; values index the written values
};

class FitArray {
public:
    // A trace as the recording holds it, kept alive by `owner` (shared, never copied). Exactly one
    // of f32 and f64 is set.
    struct Samples {
        std::shared_ptr<const void> owner;
        const float *f32 = nullptr;
        const double *f64 = nullptr;
    };
    // A trace an array read back may share, `rows` samples long (a channel of an open recording).
    struct KnownTrace {
        Samples samples;
        qsizetype rows = 0;
    };

    FitArray() = default;  // 0 x 0
    // The columns of a frame as they are (older files, arrays made by hand).
    static FitArray fromFrame(const Frame &frame);
    // The array of an extraction over `rows` samples: time t0 + i * step, the trace, and the fits
    // given row by row (rows x fitColumns values), kept as levels where they are piecewise
    // constant. ValueError when the sizes disagree.
    static FitArray fromExtraction(qsizetype rows, double t0, double step, const Samples &trace,
                                   std::span<const double> fits, qsizetype fitColumns);
    // The array of an extraction whose fits come as layers: a Trace background reads `trace`
    // (shared), a held one is shared with the layer. ValueError when a held background or a run
    // does not fit the rows.
    static FitArray fromLayers(qsizetype rows, double t0, double step, const Samples &trace,
                               std::span<const FitLayer> fits);
    // Rows of the parts one after another (as a concatenation ignoring the row labels); the parts
    // share their pieces with the result. ValueError when the column counts differ.
    static FitArray concat(std::span<const FitArray> parts);

    qsizetype rowCount() const { return m_rows; }
    qsizetype columnCount() const { return qsizetype(m_columns.size()); }
    bool isEmpty() const { return m_rows == 0 || m_columns.empty(); }

    // One cell as a number (NaN for a missing one). IndexError outside the array.
    double value(qsizetype row, qsizetype column) const;
    // Rows [from, from + count) of a column into out (on every core for long runs). IndexError
    // when the range leaves the array.
    void read(qsizetype column, qsizetype from, qsizetype count, double *out) const;
    std::vector<double> read(qsizetype column, qsizetype from, qsizetype count) const;
    // The whole column as a frame column: a stored column is shared, any other one is made.
    Column column(qsizetype column) const;
    // The whole array as a frame with columns labelled 0..k-1 (makes every column: small arrays,
    // tests and callers that need the cells).
    Frame toFrame() const;
    // Whether every column is float64 (made columns always are).
    bool allFloat64() const;

    // Same size and cells, missing equal to missing.
    bool equals(const FitArray &other) const;
    // True when both are the same pieces (a copy no one has replaced).
    bool sharesStorageWith(const FitArray &other) const { return m_columns == other.m_columns; }
    // The first sample of the trace the column reads in place without a copy of its own (one
    // shared, such as the recording's), or nullptr.
    const void *sharedSamples(qsizetype column) const;
    // Names what the column holds without reading it: two columns of arrays alive at the same time
    // whose keys are equal hold the same values (the same time axis, the same shared samples, the
    // same pieces), so a file can store them once. Columns of other content have other keys.
    QByteArray contentKey(qsizetype column) const;
    // Whether the column is the trace (column 1) but for the runs written over it, as a fit
    // without a pre-filter is between its events.
    bool overTrace(qsizetype column) const;
    // Whether the column is `other` (a column before it) but for the runs written over it: the
    // two fits of one detector over the same pre-filtered trace, or a fit read back as runs over
    // the cells of another. Such columns are mostly equal.
    bool overColumn(qsizetype column, qsizetype other) const;
    // Bytes the array keeps of its own (levels, stored cells, widened samples); shared samples of a
    // recording are not counted.
    qint64 heldBytes() const;
    // The columns whose cells it holds whole (read from a file), shared, for the fits of arrays
    // read after it to be kept as runs over them (expectFits).
    std::vector<KnownTrace> heldColumns() const;

    // Builds an array from rows handed over in order, a block at a time (a stored array being
    // read), keeping each column in the smallest form that gives back every value: linear, a
    // known trace shared, levels, runs over the trace column, float32 cells, or float64 cells.
    class Builder {
    public:
        Builder(qsizetype rows, qsizetype columns);
        ~Builder();
        // The column is first tried as t0 + i * step (the time of an extraction at its rate).
        void expectLinear(qsizetype column, double t0, double step);
        // The column is first tried as one of these traces (those of its length): when every value
        // is that trace's sample, the array reads the trace's samples in place and holds none.
        void expectTrace(qsizetype column, std::span<const KnownTrace> traces);
        // A fit column (2 on) that is not its trace between events is tried as runs over one of
        // these columns of its length (fits of arrays read before, heldColumns) or over a fit
        // before it, as the fits of extractions over one pre-filtered trace are.
        void expectFits(std::span<const KnownTrace> columns);
        // The columns take the values of `from`'s columns `fromColumns` as they are kept there,
        // without any rows being appended (the same stored block read before), when every one of
        // them is the time at a rate or samples; false, changing nothing, otherwise.
        bool adopt(std::span<const size_t> columns, const FitArray &from, std::span<const qsizetype> fromColumns);
        // Rows [row0, row0 + count) of a column, values[i * stride]. ValueError for rows out of order.
        void append(qsizetype column, qsizetype row0, const double *values, qsizetype count, qsizetype stride = 1);
        // ValueError when a column has not received every row.
        FitArray finish();

    private:
        struct State;
        qsizetype m_rows;
        std::vector<State> m_states;
        std::vector<KnownTrace> m_known;
    };

    struct Piece;
    struct ColumnPieces;

private:
    qsizetype m_rows = 0;
    std::vector<std::shared_ptr<const ColumnPieces>> m_columns;
};

// What the fit arrays read from one store so far offer those read after them: the columns they
// hold whole, for fits to be kept as runs over them, and for each stored block (by the name
// h5::readFloatColumns gives it) the array and columns it was read into, taken over when hard
// links give the block to a later array.
struct FitStoreReads {
    std::vector<FitArray::KnownTrace> held;
    std::map<QByteArray, std::pair<FitArray, std::vector<qsizetype>>> blocks;
};

// A fit background whose values are made again whenever they are read (a filtered trace computed
// from the samples it was filtered from and a little kept state), so nothing as long as the trace
// is held for it. Every read gives the same values, to the bit, on any thread.
class FitBackground {
public:
    FitBackground();
    virtual ~FitBackground() = default;
    FitBackground(const FitBackground &) = delete;
    FitBackground &operator=(const FitBackground &) = delete;

    virtual qsizetype rows() const = 0;
    // Rows [from, from + count) into out; the range lies inside the rows. Thread-safe.
    virtual void read(qsizetype from, qsizetype count, double *out) const = 0;
    // Bytes it keeps of its own (its state; not the samples it reads).
    virtual qint64 heldBytes() const = 0;
    // The same background reading `samples`, which it keeps alive, when those are the samples it
    // reads now; null otherwise (the caller then keeps the values themselves).
    virtual std::shared_ptr<const FitBackground> over(const FitArray::Samples &samples) const = 0;

    // One row, read through a small per-thread cache of the piece around it, so that cell-by-cell
    // reads cost little more than reads of ranges.
    double at(qsizetype row) const;
    // Rows of one cached piece.
    static constexpr qsizetype kCachePiece = qsizetype(1) << 13;

private:
    std::uint64_t m_id;  // names the cached piece; never reused
};

}  // namespace tvn
