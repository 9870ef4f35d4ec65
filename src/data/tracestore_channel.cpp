/*
 * Derives values from one channel's samples and its info record, and cuts or picks samples from
 * it. Statistics, time axis and text read m_data and m_info without changing them. The removal
 * calls meet in one mask and replace m_data, while slice and take return new channels that share
 * the info record with this one. Positions may be negative in take and valuestr, counting from the
 * end. Sample code is written once and instantiated for float and double storage through visit, so
 * float32 samples stay float32.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <type_traits>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"

namespace tvn {

// A null record is replaced by an empty one, so the other methods dereference m_info without
// testing it. The record is held by shared pointer: channels built from the same pointer see each
// other's changes to it.
TvnChannel::TvnChannel(SampleArray data, std::shared_ptr<Dict> info) : m_data(std::move(data)), m_info(std::move(info))
{
    if (!m_info)
        m_info = std::make_shared<Dict>();
}

// The result refers to the entry inside the record, so it must not be kept across a change of that
// record.
const QVariant &TvnChannel::required(const char *key) const
{
    return m_info->at(QString::fromLatin1(key));
}

QString TvnChannel::chname() const
{
    return pyStr(required("channelname"));
}

QVariant TvnChannel::unit() const
{
    return required("unit");
}

QVariant TvnChannel::offset() const
{
    return required("offset");
}

// Follows Python's int(): a float is cut towards zero (19999.9 gives 19999), and text must be a
// whole decimal number, with blanks around it allowed (" 20000 " gives 20000, "2e4" throws).
long long TvnChannel::fs() const
{
    const QVariant &v = required("fs");
    switch (pyKind(v)) {
    case PyKind::Int:
    case PyKind::Bool:
        return v.toLongLong();
    case PyKind::Float: {
        const double d = v.toDouble();
        // Tested before the cast, because converting NaN or infinity to an integer is undefined in
        // C++.
        if (!std::isfinite(d))
            throw ValueError(QStringLiteral("cannot convert float %1 to integer").arg(pyFloatRepr(d)));
        return static_cast<long long>(std::trunc(d));
    }
    case PyKind::Str: {
        bool ok = false;
        const long long n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: %1").arg(pyRepr(v)));
    }
    default:
        throw TypeError(QStringLiteral("int() argument must be a string or a number, not '%1'").arg(pyTypeName(v)));
    }
}

// Optional, unlike the other entries: a record without it gives an invalid QVariant instead of
// going through required().
QVariant TvnChannel::lowpassfilter() const
{
    const QVariant *v = m_info->find(QStringLiteral("lowpassfilter"));
    return v ? *v : QVariant();
}

// With 5 samples at fs 10, stop is 0.4 and step 0.1, giving 0, 0.1, 0.2, 0.3, 0.4. A zero rate
// throws even for an empty channel, as it is tested first. runflatteningform repeats this formula
// piece by piece, so the two must change together.
std::vector<double> TvnChannel::timeseq() const
{
    const long long rate = fs();
    if (rate == 0)
        throw ValueError(QStringLiteral("float division by zero"));
    const std::size_t n = size();
    std::vector<double> t(n);
    if (n == 0)
        return t;
    // As numpy's linspace(0, (n - 1) / fs, n): step times index, the last point exact.
    const double stop = double(n - 1) / double(rate);
    // A single sample has no interval; the test avoids 0/0 and leaves its time at 0.
    const double step = n > 1 ? stop / double(n - 1) : 0.0;
    for (std::size_t i = 0; i < n; ++i)
        t[i] = double(i) * step;
    // Overwrites the product, whose rounding could miss stop in the last bits.
    if (n > 1)
        t[n - 1] = stop;
    return t;
}

namespace {
// The first NaN, or the extreme by `better`, over samples of either element type.
template <class Better> double extreme(SampleView samples, Better better)
{
    return samples.visit([&](auto s) {
        // Reads the first sample unconditionally, so callers must turn away an empty view first.
        double m = double(s[0]);
        for (const auto x : s) {
            const double v = double(x);
            // Tested by hand because comparisons with NaN are false, so std::max and std::min
            // could drop it depending on argument order.
            if (std::isnan(v))
                return v;
            m = better(m, v);
        }
        return m;
    });
}
}  // namespace

double TvnChannel::max() const
{
    const SampleView s = m_data.view();
    if (s.empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation maximum which has no identity"));
    return extreme(s, [](double a, double b) { return std::max(a, b); });
}

double TvnChannel::min() const
{
    const SampleView s = m_data.view();
    if (s.empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation minimum which has no identity"));
    return extreme(s, [](double a, double b) { return std::min(a, b); });
}

// Gives NaN for an empty channel, where max and min throw.
double TvnChannel::mean() const
{
    const SampleView s = m_data.view();
    if (s.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return sampleSum(s) / double(s.size());
}

// Divides by n, not n - 1: samples 1 and 3 have mean 2 and squared deviations adding up to 2, so
// the result is 1.
double TvnChannel::std() const
{
    const SampleView s = m_data.view();
    if (s.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(sampleSquaredDeviation(s, mean()) / double(s.size()));
}

QString TvnChannel::info_totext() const
{
    QStringList lines;
    for (auto it = m_info->begin(); it != m_info->end(); ++it)
        lines << it.key() + QStringLiteral(" : ") + pyStr(it.value());
    return lines.join('\n');
}

namespace {
// The samples at the positions `keep` accepts, in the array's own element types.
template <class Keep> SampleArray keptSamples(const SampleArray &data, Keep keep)
{
    return data.view().visit([&](auto s) {
        using T = typename decltype(s)::value_type;
        std::vector<T> out;
        // The predicate sees the position in the uncut array and the value widened to double; the
        // element stored is the original one, so nothing is rounded.
        for (std::size_t i = 0; i < s.size(); ++i)
            if (keep(i, double(s[i])))
                out.push_back(s[i]);
        if constexpr (std::is_same_v<T, float>)
            return SampleArray::fromFloat32(std::move(out));
        else
            return SampleArray(std::move(out), data.type());
    });
}
}  // namespace

// NaN samples go as well, whether marked or not: 1, NaN, 3, 4 with only the third marked leaves 1,
// 4. The mask needs one entry per current sample. A new array takes the place of the old one,
// which is not edited.
void TvnChannel::removeMasked(std::vector<unsigned char> &remove)
{
    m_data = keptSamples(m_data, [&](std::size_t i, double v) { return !remove[i] && !std::isnan(v); });
}

void TvnChannel::dropdata(std::optional<long long> start, std::optional<long long> end)
{
    excisionform({SampleRange{start, end}});
}

void TvnChannel::excisionform(const std::vector<SampleRange> &index)
{
    // One mask over the array as it is before the call, so ranges neither shift nor depend on order.
    std::vector<unsigned char> remove(size(), 0);
    // Overlapping ranges just set the same flags again: starts 0 and 1 with two samples each, on
    // five samples, mark 0, 1 and 2 and leave 3 and 4. An empty list still reaches removeMasked
    // and so strips NaN.
    for (const SampleRange &r : index) {
        const SliceRange s = resolveSlice(r.first, r.second, size());
        std::fill(remove.begin() + long(s.start), remove.begin() + long(s.start + s.size()), 1);
    }
    removeMasked(remove);
}

TvnChannel TvnChannel::slice(std::optional<long long> start, std::optional<long long> stop) const
{
    return TvnChannel(m_data.slice(start, stop), m_info);
}

// Positions may repeat and come in any order; the output follows them. With 5 samples, -1 picks
// the last, -5 the first, and -6 or 5 throws.
TvnChannel TvnChannel::take(const std::vector<long long> &positions) const
{
    // Signed on purpose: compared with an unsigned size, a negative position would turn into a
    // huge one.
    const long long n = static_cast<long long>(size());
    for (long long p : positions)
        if (p < -n || p >= n)
            throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(p).arg(n));
    SampleArray out = m_data.view().visit([&](auto s) {
        using T = typename decltype(s)::value_type;
        std::vector<T> picked;
        picked.reserve(positions.size());
        for (long long p : positions)
            picked.push_back(s[std::size_t(p < 0 ? p + n : p)]);
        if constexpr (std::is_same_v<T, float>)
            return SampleArray::fromFloat32(std::move(picked));
        else
            return SampleArray(std::move(picked), m_data.type());
    });
    return TvnChannel(std::move(out), m_info);
}

namespace {
QString fixed2(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(v, 'f', 2);
}
}  // namespace

QString TvnChannel::valuestr(long long index) const
{
    // Signed, so that adding it to a negative index works; the error below still reports the index
    // as the caller gave it.
    const long long n = static_cast<long long>(size());
    const long long q = index < 0 ? index + n : index;
    if (q < 0 || q >= n)
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(index).arg(n));
    // Gives text such as "Vm: -65.12 mV". The three strings go in through one arg call, so a "%2"
    // inside a channel name is not substituted again.
    return QStringLiteral("%1: %2 %3").arg(chname(), fixed2(m_data[std::size_t(q)]), pyStr(unit()));
}

TvnChannel::ProcessingInput TvnChannel::processingInput(const Dict &parm, const std::optional<SampleRange> &index,
                                                        bool withTime) const
{
    // The "index" entry is a flag, not a range: when it is false, a range passed in `index` is
    // ignored and the whole channel is used.
    const QVariant &useRange = parm.at(QStringLiteral("index"));
    ProcessingInput in;
    if (useRange.toBool()) {
        if (!index)
            throw ValueError(QStringLiteral("a sample range is needed for processing a part of the channel"));
        in.data = m_data.slice(index->first, index->second);
        if (withTime) {
            const SliceRange r = resolveSlice(index->first, index->second, size());
            // Times are cut from the whole channel's axis, so a part that starts at sample 1000
            // with fs 1000 begins at about 1.0, not at 0.
            const std::vector<double> t = timeseq();
            in.time.assign(t.begin() + long(r.start), t.begin() + long(r.start + r.size()));
        }
    } else {
        in.data = m_data.copy();
        if (withTime)
            in.time = timeseq();
    }
    return in;
}

}  // namespace tvn
