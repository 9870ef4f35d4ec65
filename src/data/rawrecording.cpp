#include "data/rawrecording.h"

#include "base/errors.h"

namespace tvn {

SampleArray samplesFromNdArray(const NdArray &array)
{
    if (array.isNull())
        return SampleArray(std::vector<double>{});
    if (array.ndim() != 1)
        throw ValueError(
            QStringLiteral("channel samples must be one-dimensional, not %1-dimensional").arg(array.ndim()));
    const std::int64_t n = array.size();
    std::vector<double> out(static_cast<std::size_t>(n));
    if (array.dtype() == DType::Float64 && array.isContiguous()) {
        const auto s = array.span<double>();
        std::copy(s.begin(), s.end(), out.begin());
    } else if (array.dtype() == DType::Float32 && array.isContiguous()) {
        const auto s = array.span<float>();
        std::copy(s.begin(), s.end(), out.begin());
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            out[std::size_t(i)] = array.value(i);
    }
    return SampleArray(std::move(out), array.dtype() == DType::Float32 ? DType::Float32 : DType::Float64);
}

std::shared_ptr<TvnSamData> recordingFromRaw(const io::RawRecording &raw)
{
    auto rec = std::make_shared<TvnSamData>();
    rec->setFileinfo(raw.fileinfo);
    for (const io::RawSweep &s : raw.sweeps) {
        ChannelMap channels;
        for (const io::RawChannel &c : s.channels)
            channels.insert(c.name, std::make_shared<TvnChannel>(samplesFromNdArray(c.data), c.info));
        rec->insert(s.name, std::make_shared<TracestoreSweep>(std::move(channels), s.name));
    }
    return rec;
}

}  // namespace tvn
