/*
 * Resolves the shown sweep and channel names to objects of the recording and the two cursor times
 * to sample positions. viewdata() goes through viewsweep(), and fs(), maskdata() and masktime()
 * build on it, so a missing selection surfaces in them as the same KeyError. updatemask() converts
 * times with the shown channel's rate, so a channel must be selected before it is called.
 */
#include "trace/tracestate.h"

#include <cmath>
#include <limits>

#include "base/errors.h"
#include "base/pyrepr.h"

namespace tvn::trace {

namespace {

long long truncatedIndex(double time, long long fs)
{
    // A time of 0.00129 s at 10000 Hz gives 12.9 and so index 12; -0.00129 s gives -12, not -13.
    const double product = time * double(fs);
    if (!std::isfinite(product))
        throw ValueError(QStringLiteral("cannot convert float %1 to integer").arg(pyFloatRepr(product)));
    // 2^63 is about 9.22e18; casting a double beyond the range of long long would be undefined.
    if (std::abs(product) >= 9.2e18)
        throw ValueError(QStringLiteral("the time %1 s lies outside every recording").arg(pyFloatRepr(time)));
    return static_cast<long long>(product);  // truncation toward zero
}

}  // namespace

Tracestate::Tracestate(std::shared_ptr<TvnSamData> samdata) : model(std::move(samdata)) {}

void Tracestate::updateview(const std::optional<QString> &sweep, const std::optional<QString> &channel)
{
    currentviewchannel = channel;
    currentviewsweep = sweep;
    emit viewchanged(true);
}

TracestoreSweep &Tracestate::viewsweep() const
{
    if (!currentviewsweep)
        throw KeyError(QStringLiteral("None"));
    if (!model->contains(*currentviewsweep))
        throw KeyError(pyRepr(*currentviewsweep));
    return model->sweep(*currentviewsweep);
}

TvnChannel &Tracestate::viewdata() const
{
    TracestoreSweep &sweep = viewsweep();
    if (!currentviewchannel)
        throw KeyError(QStringLiteral("None"));
    return sweep[*currentviewchannel];
}

long long Tracestate::fs() const
{
    return viewdata().fs();
}

SampleArray Tracestate::maskdata() const
{
    return viewdata().data().slice(mask.first, mask.second);
}

std::vector<double> Tracestate::masktime() const
{
    const TvnChannel &channel = viewdata();
    const SliceRange range = resolveSlice(mask.first, mask.second, channel.size());
    const long long rate = channel.fs();
    if (rate == 0)
        throw ValueError(QStringLiteral("the sampling rate is 0"));
    std::vector<double> time(range.size());
    // Each time is divided out from its own index, so no rounding error builds up: a start of
    // 20000 at 10000 Hz gives 2.0, 2.0001, 2.0002.
    for (std::size_t i = 0; i < time.size(); ++i)
        time[i] = double(range.start + i) / double(rate);
    return time;
}

SampleMask Tracestate::orderedmask() const
{
    // With an open end there is no order to compare, so such a mask is returned as it is.
    if (mask.first && mask.second && *mask.first > *mask.second)
        return {mask.second, mask.first};
    return mask;
}

QString Tracestate::fileinfo_totext() const
{
    QStringList lines;
    const Dict &info = model->fileinfo();
    for (auto it = info.begin(); it != info.end(); ++it)
        lines << it.key() + QStringLiteral(" : ") + pyStr(it.value());
    return lines.join(QLatin1Char('\n'));
}

void Tracestate::updatemask(double starttime, double endtime)
{
    const auto [start, end] = gettempmask(starttime, endtime);
    mask = {start, end};
}

std::pair<long long, long long> Tracestate::gettempmask(double starttime, double endtime) const
{
    const long long start = truncatedIndex(starttime, fs());
    const long long end = truncatedIndex(endtime, fs());
    return {start, end};
}

}  // namespace tvn::trace
