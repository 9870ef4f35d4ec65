#pragma once
// The fitted trace a detector reports: one FitLayer per fit column (levels and fitted curves over
// the detector's input trace, its pre-filtered trace or a constant), so a run over 10^9 samples
// keeps its events, not a copy of the trace per column. It reads as the interleaved cells
// (rows x columns, row-major) a dense copy would hold, to the bit.
//
// A result made by hand may instead give those cells themselves (the dense form); writing a cell
// through the non-const operator[] turns a layered trace dense.
#include <cstddef>
#include <iterator>
#include <span>
#include <variant>
#include <vector>

#include "core/fitarray.h"

namespace tvn::toolbox {

// The trace a detector reads; never copied whole by the engine.
using TraceView = std::variant<std::span<const double>, std::span<const float>>;

class FittedTrace {
public:
    FittedTrace() = default;
    // Layers over `rows` samples; a Trace background reads `input`, which must outlive this.
    FittedTrace(std::size_t rows, std::vector<FitLayer> layers, TraceView input);
    // The cells themselves, interleaved.
    FittedTrace(std::vector<double> cells) : m_dense(std::move(cells)) {}  // NOLINT: a result made by hand

    bool isDense() const { return m_layers.empty(); }
    const std::vector<FitLayer> &layers() const { return m_layers; }

    // Rows of column `column` of `columns` into out; the dense form is read as `columns`
    // interleaved columns. IndexError outside the trace.
    void read(std::size_t column, std::size_t columns, std::size_t from, std::size_t count, double *out) const;
    // The fit array of these fits beside time t0 + i * step and `trace`, the trace the fits were
    // made from (shared when it is the detector's input, the input's samples copied otherwise).
    // The dense form gives `columns` columns kept as levels where they are piecewise constant.
    FitArray fitArray(std::size_t columns, double t0, double step, const FitArray::Samples &trace) const;

    // The interleaved cells as a container.
    std::size_t size() const { return isDense() ? m_dense.size() : m_rows * m_layers.size(); }
    bool empty() const { return size() == 0; }
    double operator[](std::size_t i) const;
    double &operator[](std::size_t i);
    double back() const { return (*this)[size() - 1]; }
    void resize(std::size_t n);
    void assign(std::size_t n, double v);
    std::vector<double> toVector() const;
    operator std::vector<double>() const { return toVector(); }  // NOLINT: reads as the cells

    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = double;
        using difference_type = std::ptrdiff_t;
        using pointer = const double *;
        using reference = double;
        const_iterator() = default;
        const_iterator(const FittedTrace *t, std::size_t i) : m_t(t), m_i(i) {}
        double operator*() const { return (*m_t)[m_i]; }
        double operator[](difference_type k) const { return (*m_t)[std::size_t(difference_type(m_i) + k)]; }
        const_iterator &operator++() { return ++m_i, *this; }
        const_iterator operator++(int) { return {m_t, m_i++}; }
        const_iterator &operator--() { return --m_i, *this; }
        const_iterator operator--(int) { return {m_t, m_i--}; }
        const_iterator &operator+=(difference_type k) { return m_i = std::size_t(difference_type(m_i) + k), *this; }
        const_iterator &operator-=(difference_type k) { return *this += -k; }
        friend const_iterator operator+(const_iterator a, difference_type k) { return a += k; }
        friend const_iterator operator+(difference_type k, const_iterator a) { return a += k; }
        friend const_iterator operator-(const_iterator a, difference_type k) { return a -= k; }
        friend difference_type operator-(const_iterator a, const_iterator b)
        {
            return difference_type(a.m_i) - difference_type(b.m_i);
        }
        friend bool operator==(const_iterator a, const_iterator b) { return a.m_i == b.m_i; }
        friend auto operator<=>(const_iterator a, const_iterator b) { return a.m_i <=> b.m_i; }

    private:
        const FittedTrace *m_t = nullptr;
        std::size_t m_i = 0;
    };
    using iterator = const_iterator;
    using value_type = double;
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Same size and cells compared as numbers (as two vectors of the cells compare).
    friend bool operator==(const FittedTrace &a, const FittedTrace &b);
    friend bool operator==(const FittedTrace &a, const std::vector<double> &b);

    // Bytes of its own: runs, curves, held backgrounds (once each) or the dense cells.
    std::size_t heldBytes() const;

private:
    void makeDense();
    std::size_t m_rows = 0;
    std::vector<FitLayer> m_layers;
    TraceView m_input;
    std::vector<double> m_dense;
};

}  // namespace tvn::toolbox
