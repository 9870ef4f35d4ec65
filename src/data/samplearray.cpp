#include "data/samplearray.h"

#include <algorithm>
#include <cstring>

namespace tvn {

SliceRange resolveSlice(std::optional<long long> start, std::optional<long long> stop, std::size_t length)
{
    const long long n = static_cast<long long>(length);
    auto bound = [n](std::optional<long long> v, long long open) {
        if (!v)
            return open;
        long long x = *v;
        if (x < 0)
            x += n;
        return std::clamp(x, 0LL, n);
    };
    const long long a = bound(start, 0);
    const long long b = bound(stop, n);
    return {std::size_t(a), std::size_t(std::max(a, b))};
}

SampleArray::SampleArray(std::vector<double> values, SampleType type)
    : m_buffer(std::make_shared<std::vector<double>>(std::move(values))), m_size(m_buffer->size()), m_type(type)
{
}

SampleArray SampleArray::fromFloat32(std::span<const float> values)
{
    std::vector<double> v(values.begin(), values.end());
    return SampleArray(std::move(v), SampleType::Float32);
}

SampleArray SampleArray::zeros(std::size_t n, SampleType type)
{
    return SampleArray(std::vector<double>(n, 0.0), type);
}

SampleArray SampleArray::slice(std::optional<long long> start, std::optional<long long> stop) const
{
    const SliceRange r = resolveSlice(start, stop, m_size);
    SampleArray out = *this;
    out.m_offset = m_offset + r.start;
    out.m_size = r.size();
    return out;
}

SampleArray SampleArray::copy() const
{
    const auto s = span();
    return SampleArray(std::vector<double>(s.begin(), s.end()), m_type);
}

SampleArray concatenate(const std::vector<SampleArray> &parts)
{
    std::size_t total = 0;
    bool allSingle = !parts.empty();
    for (const SampleArray &p : parts) {
        total += p.size();
        allSingle = allSingle && p.type() == SampleType::Float32;
    }
    std::vector<double> out(total);
    std::size_t at = 0;
    for (const SampleArray &p : parts) {
        const auto s = p.span();
        if (!s.empty())
            std::memcpy(out.data() + at, s.data(), s.size() * sizeof(double));
        at += s.size();
    }
    return SampleArray(std::move(out), allSingle ? SampleType::Float32 : SampleType::Float64);
}

}  // namespace tvn
