/*
 * Stores channel samples in a shared byte buffer and gives typed access to them. The factories
 * pair a buffer with a flag for the type in memory and a second type for counting and writing;
 * view() turns buffer, offset and flag into a typed span, which the accessors, copies, sums and
 * joins go through. Slices share the buffer and differ only in offset and size, while copy() and
 * concatenate() make new buffers. The flag must match the buffer's real contents, because view()
 * casts on its word alone.
 */
#include "data/samplearray.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/arraysum.h"
#include "base/errors.h"
#include "base/executor.h"

namespace tvn {

// With length 10, a start of -3 and no stop give 7 to 10. A start of 8 with a stop of 2 gives 8 to
// 8, which is empty.
SliceRange resolveSlice(std::optional<long long> start, std::optional<long long> stop, std::size_t length)
{
    const long long n = static_cast<long long>(length);
    auto bound = [n](std::optional<long long> v, long long open) {
        if (!v)
            return open;
        long long x = *v;
        if (x < 0)
            x += n;
        // Clamping comes after the length is added, so -15 on length 10 becomes -5 and then 0.
        return std::clamp(x, 0LL, n);
    };
    const long long a = bound(start, 0);
    const long long b = bound(stop, n);
    return {std::size_t(a), std::size_t(std::max(a, b))};
}

// ---- SampleView -------------------------------------------------------------------------------

std::span<const double> SampleView::f64() const
{
    if (!m_double)
        throw TypeError(QStringLiteral("the samples are float32, not float64"));
    return {static_cast<const double *>(m_data), m_size};
}

std::span<const float> SampleView::f32() const
{
    if (m_double)
        throw TypeError(QStringLiteral("the samples are float64, not float32"));
    return {static_cast<const float *>(m_data), m_size};
}

SampleView SampleView::subspan(std::size_t offset, std::size_t count) const
{
    // The offset is clipped first so that the unsigned m_size - offset cannot wrap. The default
    // count, the largest size_t, then shrinks to whatever is left.
    offset = std::min(offset, m_size);
    count = std::min(count, m_size - offset);
    SampleView out = *this;
    out.m_data = static_cast<const std::byte *>(m_data) + offset * (m_double ? sizeof(double) : sizeof(float));
    out.m_size = count;
    return out;
}

void SampleView::widenInto(std::span<double> out) const
{
    // Checked before any writing starts, because std::copy does not check the bounds of its
    // destination.
    if (out.size() != m_size)
        throw ValueError(QStringLiteral("cannot widen %1 samples into %2").arg(m_size).arg(out.size()));
    visit([&](auto in) {
        // Fresh long outputs fault their pages in on every core as they are written.
        parallelFor(in.size(), std::size_t(1) << 20, [&](std::size_t b, std::size_t e) {
            std::copy(in.begin() + std::ptrdiff_t(b), in.begin() + std::ptrdiff_t(e), out.begin() + std::ptrdiff_t(b));
        });
    });
}

Float64Samples::Float64Samples(SampleView view)
{
    if (view.isDouble()) {
        // The borrowed span owns nothing, so the viewed buffer must outlive this object. m_own
        // stays empty, which is what widened() tests.
        m_span = view.f64();
        return;
    }
    m_own.resize(view.size());
    view.widenInto(m_own);
    // The span points into m_own's heap storage. Moving the object moves that storage along, so
    // the span stays valid; a memberwise copy would leave it pointing into the source.
    m_span = m_own;
}

// ---- SampleArray ------------------------------------------------------------------------------

namespace {
template <class T> std::shared_ptr<std::byte> ownedBuffer(std::vector<T> values)
{
    auto owner = std::make_shared<std::vector<T>>(std::move(values));
    // The aliasing constructor shares ownership with the vector but points at its first element,
    // so the vector lives as long as any array uses the bytes, and floats and doubles fit one
    // member type.
    return std::shared_ptr<std::byte>(owner, reinterpret_cast<std::byte *>(owner->data()));
}

template <class T> std::vector<T> copied(std::span<const T> in)
{
    std::vector<T> out(in.size());
    parallelFor(in.size(), std::size_t(1) << 20, [&](std::size_t b, std::size_t e) {
        std::copy(in.begin() + std::ptrdiff_t(b), in.begin() + std::ptrdiff_t(e), out.begin() + std::ptrdiff_t(b));
    });
    return out;
}
}  // namespace

SampleArray::SampleArray(std::vector<double> values, DType type) : m_size(values.size()), m_type(type)
{
    if (type != DType::Float32 && type != DType::Float64)
        throw ValueError(QStringLiteral("channel samples are float32 or float64, not %1").arg(tvn::dtypeName(type)));
    m_buffer = ownedBuffer(std::move(values));
}

SampleArray SampleArray::fromList(QList<double> values, DType type)
{
    if (type != DType::Float32 && type != DType::Float64)
        throw ValueError(QStringLiteral("channel samples are float32 or float64, not %1").arg(tvn::dtypeName(type)));
    SampleArray out;
    out.m_size = std::size_t(values.size());
    // Only the counted type changes here. m_double keeps its default of true, since the list holds
    // doubles even when they are counted as float32.
    out.m_type = type;
    auto owner = std::make_shared<QList<double>>(std::move(values));
    // constData: a shared list is not detached (copied) for the pointer
    out.m_buffer =
        std::shared_ptr<std::byte>(owner, reinterpret_cast<std::byte *>(const_cast<double *>(owner->constData())));
    return out;
}

SampleArray SampleArray::fromList(QList<float> values)
{
    SampleArray out;
    out.m_size = std::size_t(values.size());
    // The default is true, and view() would then read the floats as doubles and run past the end
    // of the list.
    out.m_double = false;
    out.m_type = DType::Float32;
    auto owner = std::make_shared<QList<float>>(std::move(values));
    out.m_buffer =
        std::shared_ptr<std::byte>(owner, reinterpret_cast<std::byte *>(const_cast<float *>(owner->constData())));
    return out;
}

SampleArray SampleArray::fromFloat32(std::vector<float> values)
{
    SampleArray out;
    out.m_size = values.size();
    out.m_double = false;
    out.m_type = DType::Float32;
    out.m_buffer = ownedBuffer(std::move(values));
    return out;
}

SampleArray SampleArray::fromFloat32(std::span<const float> values)
{
    return fromFloat32(copied(values));
}

SampleArray SampleArray::fromArray(const NdArray &array)
{
    // A null array becomes an empty float64 array before its dimensions are looked at.
    if (array.isNull())
        return SampleArray(std::vector<double>{});
    if (array.ndim() != 1)
        throw ValueError(
            QStringLiteral("channel samples must be one-dimensional, not %1-dimensional").arg(array.ndim()));
    const std::size_t n = std::size_t(array.size());
    const auto *first = array.bytes();
    const bool isDouble = array.dtype() == DType::Float64;
    const bool isSingle = array.dtype() == DType::Float32;
    const std::size_t align = isDouble ? alignof(double) : alignof(float);
    // The buffer can be adopted only if a plain typed pointer can walk it: the right element type,
    // no gaps between elements, and a first address aligned for that type. Anything else is copied
    // element by element below.
    if ((isDouble || isSingle) && array.isContiguous() && reinterpret_cast<std::uintptr_t>(first) % align == 0) {
        // Recordings of 10^9 samples: the reader's buffer becomes the channel's, no second copy.
        SampleArray out;
        // Shares ownership of the array's buffer while pointing at the array's own first element,
        // so the samples outlive the NdArray.
        out.m_buffer = std::shared_ptr<std::byte>(array.buffer(), const_cast<std::byte *>(first));
        out.m_size = n;
        out.m_double = isDouble;
        out.m_type = isDouble ? DType::Float64 : DType::Float32;
        return out;
    }
    if (isSingle) {
        std::vector<float> out(n);
        for (std::size_t i = 0; i < n; ++i)
            out[i] = array.at<float>(std::int64_t(i));
        return fromFloat32(std::move(out));
    }
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = array.value(std::int64_t(i));
    return SampleArray(std::move(out), DType::Float64);
}

SampleArray SampleArray::zeros(std::size_t n, DType type)
{
    if (type == DType::Float32)
        return fromFloat32(std::vector<float>(n, 0.0f));
    // A type other than float64 is refused by the constructor, float32 having been handled above.
    return SampleArray(std::vector<double>(n, 0.0), type);
}

SampleArray SampleArray::ofType(std::vector<double> values, DType type)
{
    if (type != DType::Float32)
        return SampleArray(std::move(values), type);
    std::vector<float> single(values.size());
    parallelFor(values.size(), std::size_t(1) << 20, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            single[i] = float(values[i]);
    });
    values = {};
    return fromFloat32(std::move(single));
}

SampleView SampleArray::view() const
{
    // A default-constructed array has no buffer, and an empty vector may supply a null pointer;
    // both give an empty span of the held type.
    if (!m_buffer)
        return m_double ? SampleView(std::span<const double>()) : SampleView(std::span<const float>());
    // m_offset counts elements, so it is added after the cast and not to the byte pointer.
    if (m_double)
        return SampleView(std::span<const double>(reinterpret_cast<const double *>(m_buffer.get()) + m_offset, m_size));
    return SampleView(std::span<const float>(reinterpret_cast<const float *>(m_buffer.get()) + m_offset, m_size));
}

std::span<const double> SampleArray::f64() const
{
    return view().f64();
}

std::span<double> SampleArray::f64()
{
    const std::span<const double> s = view().f64();
    return {const_cast<double *>(s.data()), s.size()};
}

std::span<const float> SampleArray::f32() const
{
    return view().f32();
}

std::span<float> SampleArray::f32()
{
    const std::span<const float> s = view().f32();
    return {const_cast<float *>(s.data()), s.size()};
}

SampleArray SampleArray::slice(std::optional<long long> start, std::optional<long long> stop) const
{
    const SliceRange r = resolveSlice(start, stop, m_size);
    SampleArray out = *this;
    // Offsets add up, so slices of slices work. On 10 samples, slice(2, 8) has offset 2 and size
    // 6; a slice from -2 of that starts at 4, giving offset 6 and size 2.
    out.m_offset = m_offset + r.start;
    out.m_size = r.size();
    return out;
}

SampleArray SampleArray::copy() const
{
    // Only the viewed samples are copied, so the copy of a short slice does not keep the long
    // buffer alive.
    const SampleView v = view();
    if (v.isDouble())
        return SampleArray(copied(v.f64()), m_type);
    // No type needs passing on: samples held as float32 are counted as float32 by every factory
    // that makes them.
    return fromFloat32(copied(v.f32()));
}

SampleArray SampleArray::widened() const
{
    if (m_double)
        return *this;
    std::vector<double> out(m_size);
    view().widenInto(out);
    return SampleArray(std::move(out), m_type);
}

namespace {
template <class T> double squaredDeviation(std::span<const T> values, double centre)
{
    // The lambda takes a double, so float32 samples are widened before the centre is subtracted
    // and no precision is lost in the difference.
    return arraySum(values, [centre](double x) {
        const double d = x - centre;
        return d * d;
    });
}
}  // namespace

double pairwiseSum(std::span<const double> values)
{
    return arraySum(values);
}

double pairwiseSum(std::span<const float> values)
{
    return arraySum(values);
}

double sampleSum(SampleView values)
{
    return values.visit([](auto s) { return pairwiseSum(s); });
}

double pairwiseSquaredDeviation(std::span<const double> values, double centre)
{
    return squaredDeviation(values, centre);
}

double sampleSquaredDeviation(SampleView values, double centre)
{
    return values.visit([centre](auto s) { return squaredDeviation(s, centre); });
}

SampleArray concatenate(const std::vector<SampleArray> &parts)
{
    std::size_t total = 0;
    // Both flags start false for an empty list, which therefore gives an empty float64 array.
    bool countedSingle = !parts.empty();
    bool heldSingle = !parts.empty();
    for (const SampleArray &p : parts) {
        total += p.size();
        // The two types are tracked apart. A part held as float32 joined with a float64 result
        // counted as float32 is held as float64 but still counted as float32.
        countedSingle = countedSingle && p.type() == DType::Float32;
        heldSingle = heldSingle && p.storageType() == DType::Float32;
    }
    if (heldSingle) {
        std::vector<float> out;
        out.reserve(total);
        for (const SampleArray &p : parts) {
            const auto s = p.view().f32();
            out.insert(out.end(), s.begin(), s.end());
        }
        return SampleArray::fromFloat32(std::move(out));
    }
    std::vector<double> out(total);
    std::size_t at = 0;
    for (const SampleArray &p : parts) {
        // Each part gets a window of exactly its own size, as widenInto throws on any mismatch.
        p.view().widenInto(std::span<double>(out).subspan(at, p.size()));
        at += p.size();
    }
    return SampleArray(std::move(out), countedSingle ? DType::Float32 : DType::Float64);
}

}  // namespace tvn
