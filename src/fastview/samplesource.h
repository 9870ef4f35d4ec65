#pragma once
// The samples a view draws: a read-only span of floats or doubles and a shared owner that keeps
// them alive, or a reader of samples that are made when read (a fit kept as levels and curves
// over a trace). Views never copy the samples; the recording keeps them in its own element type.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

namespace tvn::fastview {

struct MinMax {
    double min;
    double max;
    // False when the range held no number (empty, or NaN only).
    bool valid() const { return min <= max; }
};

// Samples that are read, not held: a view reads the visible ones and asks for the extremes of
// the samples under each pixel column.
class SampleReader {
public:
    virtual ~SampleReader() = default;
    virtual std::size_t size() const = 0;
    // Samples [from, from + count) (within size()) as doubles. Called from several threads at once.
    virtual void read(std::size_t from, std::size_t count, double *out) const = 0;
    // Extremes of samples [begin, end) (within size()), NaN left out, when the reader can give them
    // from its own pieces without a pass over the samples. The default gives none, and the view
    // keeps an overview of its own made by reading every sample once.
    virtual std::optional<MinMax> extremes(std::size_t begin, std::size_t end) const
    {
        (void)begin;
        (void)end;
        return std::nullopt;
    }
};

class SampleSource {
public:
    SampleSource() = default;
    SampleSource(std::span<const float> samples, std::shared_ptr<const void> owner)
        : m_floats(samples), m_owner(std::move(owner))
    {
    }
    SampleSource(std::span<const double> samples, std::shared_ptr<const void> owner)
        : m_doubles(samples), m_isDouble(true), m_owner(std::move(owner))
    {
    }
    // Samples read through `reader`, which the source keeps alive.
    explicit SampleSource(std::shared_ptr<const SampleReader> reader)
        : m_isDouble(true), m_owner(reader), m_reader(std::move(reader))
    {
    }

    std::size_t size() const { return m_reader ? m_reader->size() : m_isDouble ? m_doubles.size() : m_floats.size(); }
    bool empty() const { return size() == 0; }
    bool isDouble() const { return m_isDouble; }
    // True for samples read through a reader: no span, visit() is not available.
    bool isReader() const { return bool(m_reader); }
    const SampleReader *reader() const { return m_reader.get(); }
    // Bytes of samples in memory (none for a reader).
    std::size_t bytes() const { return m_reader ? 0 : size() * (m_isDouble ? sizeof(double) : sizeof(float)); }
    std::span<const float> floats() const { return m_floats; }
    std::span<const double> doubles() const { return m_doubles; }
    double at(std::size_t i) const
    {
        if (m_reader) {
            double v = 0;
            m_reader->read(i, 1, &v);
            return v;
        }
        return m_isDouble ? m_doubles[i] : double(m_floats[i]);
    }
    // Samples [from, from + count) (within size()) as doubles, whatever the form.
    void read(std::size_t from, std::size_t count, double *out) const
    {
        if (m_reader)
            m_reader->read(from, count, out);
        else if (m_isDouble)
            std::copy_n(m_doubles.begin() + std::ptrdiff_t(from), count, out);
        else
            std::copy_n(m_floats.begin() + std::ptrdiff_t(from), count, out);
    }
    const std::shared_ptr<const void> &owner() const { return m_owner; }
    // Samples [begin, end) (clamped), sharing the owner.
    SampleSource slice(std::size_t begin, std::size_t end) const;

    // Calls f with the span in its own element type; std::logic_error for a reader.
    template <class F> decltype(auto) visit(F &&f) const
    {
        if (m_reader)
            throw std::logic_error("samples read through a reader have no span");
        return m_isDouble ? f(m_doubles) : f(m_floats);
    }

private:
    std::span<const float> m_floats;
    std::span<const double> m_doubles;
    bool m_isDouble = false;
    std::shared_ptr<const void> m_owner;
    std::shared_ptr<const SampleReader> m_reader;
};

namespace detail {
// Samples [first, first + count) of another reader.
class SliceReader : public SampleReader {
public:
    SliceReader(std::shared_ptr<const SampleReader> whole, std::size_t first, std::size_t count)
        : m_whole(std::move(whole)), m_first(first), m_count(count)
    {
    }
    std::size_t size() const override { return m_count; }
    void read(std::size_t from, std::size_t count, double *out) const override
    {
        m_whole->read(m_first + from, count, out);
    }
    std::optional<MinMax> extremes(std::size_t begin, std::size_t end) const override
    {
        return m_whole->extremes(m_first + begin, m_first + end);
    }

private:
    std::shared_ptr<const SampleReader> m_whole;
    std::size_t m_first, m_count;
};
}  // namespace detail

inline SampleSource SampleSource::slice(std::size_t begin, std::size_t end) const
{
    begin = std::min(begin, size());
    end = std::clamp(end, begin, size());
    if (m_reader)
        return SampleSource(std::make_shared<detail::SliceReader>(m_reader, begin, end - begin));
    if (m_isDouble)
        return SampleSource(m_doubles.subspan(begin, end - begin), m_owner);
    return SampleSource(m_floats.subspan(begin, end - begin), m_owner);
}

}  // namespace tvn::fastview
