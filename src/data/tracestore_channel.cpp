#include <algorithm>
#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"

namespace tvn {

TvnChannel::TvnChannel(SampleArray data, std::shared_ptr<Dict> info) : m_data(std::move(data)), m_info(std::move(info))
{
    if (!m_info)
        m_info = std::make_shared<Dict>();
}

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

long long TvnChannel::fs() const
{
    const QVariant &v = required("fs");
    switch (pyKind(v)) {
    case PyKind::Int:
    case PyKind::Bool:
        return v.toLongLong();
    case PyKind::Float: {
        const double d = v.toDouble();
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

QVariant TvnChannel::lowpassfilter() const
{
    const QVariant *v = m_info->find(QStringLiteral("lowpassfilter"));
    return v ? *v : QVariant();
}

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
    const double step = n > 1 ? stop / double(n - 1) : 0.0;
    for (std::size_t i = 0; i < n; ++i)
        t[i] = double(i) * step;
    if (n > 1)
        t[n - 1] = stop;
    return t;
}

double TvnChannel::max() const
{
    const auto s = m_data.span();
    if (s.empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation maximum which has no identity"));
    double m = s[0];
    for (double v : s) {
        if (std::isnan(v))
            return v;
        m = std::max(m, v);
    }
    return m;
}

double TvnChannel::min() const
{
    const auto s = m_data.span();
    if (s.empty())
        throw ValueError(QStringLiteral("zero-size array to reduction operation minimum which has no identity"));
    double m = s[0];
    for (double v : s) {
        if (std::isnan(v))
            return v;
        m = std::min(m, v);
    }
    return m;
}

double TvnChannel::mean() const
{
    const auto s = m_data.span();
    if (s.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return pairwiseSum(s) / double(s.size());
}

double TvnChannel::std() const
{
    const auto s = m_data.span();
    if (s.empty())
        return std::numeric_limits<double>::quiet_NaN();
    return std::sqrt(pairwiseSquaredDeviation(s, mean()) / double(s.size()));
}

QString TvnChannel::info_totext() const
{
    QStringList lines;
    for (auto it = m_info->begin(); it != m_info->end(); ++it)
        lines << it.key() + QStringLiteral(" : ") + pyStr(it.value());
    return lines.join('\n');
}

void TvnChannel::removeMasked(std::vector<unsigned char> &remove)
{
    const auto s = m_data.span();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!remove[i] && !std::isnan(s[i]))
            ++kept;
    std::vector<double> out;
    out.reserve(kept);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (!remove[i] && !std::isnan(s[i]))
            out.push_back(s[i]);
    m_data = SampleArray(std::move(out), m_data.type());
}

void TvnChannel::dropdata(std::optional<long long> start, std::optional<long long> end)
{
    excisionform({SampleRange{start, end}});
}

void TvnChannel::excisionform(const std::vector<SampleRange> &index)
{
    // One mask over the array as it is before the call, so ranges neither shift nor depend on order.
    std::vector<unsigned char> remove(size(), 0);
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

TvnChannel TvnChannel::take(const std::vector<long long> &positions) const
{
    const auto s = m_data.span();
    const long long n = static_cast<long long>(s.size());
    std::vector<double> out;
    out.reserve(positions.size());
    for (long long p : positions) {
        const long long q = p < 0 ? p + n : p;
        if (q < 0 || q >= n)
            throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(p).arg(n));
        out.push_back(s[std::size_t(q)]);
    }
    return TvnChannel(SampleArray(std::move(out), m_data.type()), m_info);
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
    const long long n = static_cast<long long>(size());
    const long long q = index < 0 ? index + n : index;
    if (q < 0 || q >= n)
        throw IndexError(QStringLiteral("index %1 is out of bounds for axis 0 with size %2").arg(index).arg(n));
    return QStringLiteral("%1: %2 %3").arg(chname(), fixed2(m_data[std::size_t(q)]), pyStr(unit()));
}

TvnChannel::ProcessingInput TvnChannel::processingInput(const Dict &parm, const std::optional<SampleRange> &index,
                                                        bool withTime) const
{
    const QVariant &useRange = parm.at(QStringLiteral("index"));
    ProcessingInput in;
    if (useRange.toBool()) {
        if (!index)
            throw ValueError(QStringLiteral("a sample range is needed for processing a part of the channel"));
        in.data = m_data.slice(index->first, index->second);
        if (withTime) {
            const SliceRange r = resolveSlice(index->first, index->second, size());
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
