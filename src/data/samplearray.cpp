#include "data/samplearray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/errors.h"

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

SampleArray::SampleArray(std::vector<double> values, DType type) : m_size(values.size()), m_type(type)
{
    auto owner = std::make_shared<std::vector<double>>(std::move(values));
    m_buffer = std::shared_ptr<double[]>(owner, owner->data());
    if (type != DType::Float32 && type != DType::Float64)
        throw ValueError(QStringLiteral("channel samples are float32 or float64, not %1").arg(tvn::dtypeName(type)));
}

SampleArray SampleArray::fromFloat32(std::span<const float> values)
{
    std::vector<double> v(values.begin(), values.end());
    return SampleArray(std::move(v), DType::Float32);
}

SampleArray SampleArray::fromArray(const NdArray &array)
{
    if (array.isNull())
        return SampleArray(std::vector<double>{});
    if (array.ndim() != 1)
        throw ValueError(
            QStringLiteral("channel samples must be one-dimensional, not %1-dimensional").arg(array.ndim()));
    const std::size_t n = std::size_t(array.size());
    const auto *first = array.bytes();
    if (array.dtype() == DType::Float64 && array.isContiguous() &&
        reinterpret_cast<std::uintptr_t>(first) % alignof(double) == 0) {
        // Recordings of 10^9 samples: the reader's buffer becomes the channel's, no second copy.
        SampleArray out;
        out.m_buffer =
            std::shared_ptr<double[]>(array.buffer(), reinterpret_cast<double *>(const_cast<std::byte *>(first)));
        out.m_size = n;
        return out;
    }
    std::vector<double> out(n);
    if (array.dtype() == DType::Float32 && array.isContiguous()) {
        const auto s = array.span<float>();
        std::copy(s.begin(), s.end(), out.begin());
    } else {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = array.value(std::int64_t(i));
    }
    return SampleArray(std::move(out), array.dtype() == DType::Float32 ? DType::Float32 : DType::Float64);
}

SampleArray SampleArray::zeros(std::size_t n, DType type)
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

namespace {
template <class F> double pairwise(const double *v, std::size_t n, F f)
{
    if (n < 8) {
        double s = 0;
        for (std::size_t i = 0; i < n; ++i)
            s += f(v[i]);
        return s;
    }
    if (n <= 128) {
        double r[8];
        for (int k = 0; k < 8; ++k)
            r[k] = f(v[k]);
        std::size_t i = 8;
        for (; i + 8 <= n; i += 8)
            for (int k = 0; k < 8; ++k)
                r[k] += f(v[i + std::size_t(k)]);
        double s = ((r[0] + r[1]) + (r[2] + r[3])) + ((r[4] + r[5]) + (r[6] + r[7]));
        for (; i < n; ++i)
            s += f(v[i]);
        return s;
    }
    std::size_t half = n / 2;
    half -= half % 8;
    return pairwise(v, half, f) + pairwise(v + half, n - half, f);
}
}  // namespace

double pairwiseSum(std::span<const double> values)
{
    return pairwise(values.data(), values.size(), [](double x) { return x; });
}

double pairwiseSquaredDeviation(std::span<const double> values, double centre)
{
    return pairwise(values.data(), values.size(), [centre](double x) {
        const double d = x - centre;
        return d * d;
    });
}

SampleArray concatenate(const std::vector<SampleArray> &parts)
{
    std::size_t total = 0;
    bool allSingle = !parts.empty();
    for (const SampleArray &p : parts) {
        total += p.size();
        allSingle = allSingle && p.type() == DType::Float32;
    }
    std::vector<double> out;
    out.reserve(total);
    for (const SampleArray &p : parts) {
        const auto s = p.span();
        out.insert(out.end(), s.begin(), s.end());
    }
    return SampleArray(std::move(out), allSingle ? DType::Float32 : DType::Float64);
}

}  // namespace tvn
