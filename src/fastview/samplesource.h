#pragma once
// The samples a view draws: a read-only span of floats or doubles and a shared owner that keeps
// them alive. Views never copy the samples; the recording keeps them in its own element type.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <span>

namespace tvn::fastview {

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

    std::size_t size() const { return m_isDouble ? m_doubles.size() : m_floats.size(); }
    bool empty() const { return size() == 0; }
    bool isDouble() const { return m_isDouble; }
    std::size_t bytes() const { return size() * (m_isDouble ? sizeof(double) : sizeof(float)); }
    std::span<const float> floats() const { return m_floats; }
    std::span<const double> doubles() const { return m_doubles; }
    double at(std::size_t i) const { return m_isDouble ? m_doubles[i] : double(m_floats[i]); }
    const std::shared_ptr<const void> &owner() const { return m_owner; }
    // Samples [begin, end) (clamped), sharing the owner.
    SampleSource slice(std::size_t begin, std::size_t end) const
    {
        begin = std::min(begin, size());
        end = std::clamp(end, begin, size());
        if (m_isDouble)
            return SampleSource(m_doubles.subspan(begin, end - begin), m_owner);
        return SampleSource(m_floats.subspan(begin, end - begin), m_owner);
    }

    // Calls f with the span in its own element type.
    template <class F> decltype(auto) visit(F &&f) const { return m_isDouble ? f(m_doubles) : f(m_floats); }

private:
    std::span<const float> m_floats;
    std::span<const double> m_doubles;
    bool m_isDouble = false;
    std::shared_ptr<const void> m_owner;
};

}  // namespace tvn::fastview
