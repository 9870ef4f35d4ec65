#pragma once
// The toolbox document's fit trace: one value per sample of its trace, kept in the form it was
// made in instead of a dense copy. A detector's fit is its first fit column's layer (levels and
// curves over the trace, the held pre-filtered trace or a constant); a reset fit is the trace
// itself, shared; stretches written since (an event's fit, an edit) lie over either, a later write
// winning. Values are read as a dense copy would hold them, to the bit: a write is rounded to the
// element type the dense copy had (the trace's for a reset fit, float64 for a detector's fit).
//
// A SignalFit is a value: copies share their pieces and a write gives the written copy its own.
// A fit given as cells (a model file's, one made by hand) keeps them as they are, 1-D or 2-D.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/ndarray.h"
#include "core/fitarray.h"

namespace tvn::toolbox {

class FittedTrace;

class SignalFit {
public:
    SignalFit() = default;  // no fit
    // The fit equal to the trace (1-D), which is shared, not copied.
    static SignalFit ofTrace(const NdArray &trace);
    // These cells as they are (shared).
    static SignalFit ofCells(const NdArray &cells);
    // Column 0 of a detector's fitted trace over `trace`, the trace it was run on (1-D; shared
    // where a layer reads it). A dense fitted trace is copied into float64 cells.
    static SignalFit ofFitted(const FittedTrace &fit, std::size_t columns, const NdArray &trace);

    bool isNull() const { return !m_s; }
    // Rows (samples); for cells their element count, as the array's size.
    std::int64_t size() const;
    std::int64_t rows() const;
    int ndim() const;
    std::vector<std::int64_t> shape() const;
    DType dtype() const;
    // True when kept as given cells (no layer, no written stretches over a trace).
    bool isCells() const;
    const NdArray &cells() const;  // the cells (isCells() only)

    // Element i as a number (row-major for 2-D cells). IndexError outside.
    double value(std::int64_t i) const;
    // Elements [from, from + count) into out. IndexError when the range leaves the fit.
    void read(std::int64_t from, std::int64_t count, double *out) const;
    std::vector<double> read(std::int64_t from, std::int64_t count) const;
    // A new array of elements [from, to) in the fit's element type (1-D).
    NdArray window(std::int64_t from, std::int64_t to) const;
    // The whole fit as one dense array in its element type (a file being written, a script).
    NdArray toArray() const;

    // Elements [offset, offset + values.size()) take the values, in the element type. IndexError
    // outside the fit.
    void write(std::int64_t offset, std::span<const double> values);

    // The fit the way a view draws it without a dense copy: a background, and over it stretches
    // that read their own values (the detector's levels and curves, then the written stretches
    // over those, a later write winning), in row order and disjoint. `values` points at end -
    // first values, or is null where the stretch is `level` throughout; the values live as long
    // as this fit's pieces (a copy of the fit keeps them). Only for a 1-D fit.
    struct Stretch {
        std::int64_t first = 0, end = 0;
        double level = 0;
        const double *values = nullptr;
    };
    std::vector<Stretch> stretches() const;
    // Elements [from, from + count) of the background alone (the fit where no stretch lies: the
    // trace, a pre-filtered trace, a constant, or given cells). IndexError outside the fit.
    void readBackground(std::int64_t from, std::int64_t count, double *out) const;
    // True when the background is the trace the fit was made over (shared, never copied).
    bool backgroundIsTrace() const;
    // The background's value when it is one constant.
    std::optional<double> backgroundConstant() const;

    // The fit columns a detector gave beside its first, which is this fit: drawn by the window,
    // while reads, writes and files see the first column alone. 0 for every other fit; a copy
    // written to keeps them.
    int moreColumns() const;
    // Column `column` (1 to moreColumns()) of the detector's fit as a fit of its own (shared).
    SignalFit detectorColumn(int column) const;

    // Bytes the fit holds of its own: written stretches, levels and curves, a held pre-filtered
    // trace, cells not shared with the trace, the detector's further columns.
    std::size_t heldBytes(const NdArray &trace = {}) const;
    bool sharesStorageWith(const SignalFit &other) const { return m_s == other.m_s; }

private:
    // Throws where [from, from + count) is not within the fit trace.
    void checkRange(std::int64_t from, std::int64_t count) const;
    struct State;
    static void readBackgroundOf(const State &s, std::int64_t from, std::int64_t count, double *out);
    std::size_t heldBytes(const NdArray &trace, std::vector<const void *> &seenHeld) const;
    void detach();
    std::shared_ptr<State> m_s;
};

}  // namespace tvn::toolbox
