// The channel's processing runners: they hand the chosen samples to a routine of the
// signal-processing layers and return its result; writing a result back is the caller's choice.
// The job forms run the same runners on the executor.
#include "baseline_worker/tvnbaseline.h"
#include "data/tracestore.h"
#include "dsp/filter.h"
#include "dsp/linearfilter.h"

namespace tvn {

namespace {

// The filter only reads its input, so a whole trace is filtered where it lies (the array held here
// keeps it alive if the channel is given new samples meanwhile) instead of being copied first.
SampleArray filterInput(const TvnChannel &channel, const SampleArray &all, const Dict &parm,
                        const std::optional<SampleRange> &index)
{
    if (parm.at(QStringLiteral("index")).toBool())
        return channel.processingInput(parm, index, false).data;
    return all;
}

}  // namespace

std::vector<double> TvnChannel::runfilter(const Dict &parm, const std::optional<SampleRange> &index) const
{
    const SampleArray input = filterInput(*this, m_data, parm, index);
    const SampleView samples = input.view();
    if (samples.isDouble())
        return dsp::TvnFilter(samples.f64(), parm.toVariant(), QVariant(fs())).run();
    return dsp::TvnFilter(samples.f32(), parm.toVariant(), QVariant(fs())).run();
}

std::unique_ptr<baseline_worker::Tvnbaseline>
TvnChannel::runflatteningform(Dict &parm, const std::optional<SampleRange> &index) const
{
    // The samples where they lie (the array held keeps them if the channel is given new ones
    // meanwhile) and their times made piece by piece as timeseq() makes them: a segmented fit
    // holds one piece besides the baseline, made in the channel's element type.
    const SampleArray input = filterInput(*this, m_data, parm, index);
    const long long rate = fs();
    if (rate == 0)
        throw ValueError(QStringLiteral("float division by zero"));
    const std::size_t n = size(), offset = parm.at(QStringLiteral("index")).toBool() && index
                                               ? resolveSlice(index->first, index->second, n).start
                                               : 0;
    parm.remove(QStringLiteral("index"));
    const double stop = n > 0 ? double(n - 1) / double(rate) : 0.0;
    const double step = n > 1 ? stop / double(n - 1) : 0.0;
    baseline_worker::Tvnbaseline::Source source;
    source.size = input.size();
    source.xsize = input.size();
    // a float32 channel gets its baseline as float32: no float64 copy as long as the trace
    source.single = m_data.type() == DType::Float32 && m_data.storageType() == DType::Float32;
    source.y = [input](std::size_t first, std::size_t count, double *out) {
        input.view().subspan(first, count).widenInto(std::span<double>(out, count));
    };
    source.x = [offset, n, stop, step](std::size_t first, std::size_t count, double *out) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = offset + first + i;
            out[i] = n > 1 && at == n - 1 ? stop : double(at) * step;
        }
    };
    return std::make_unique<baseline_worker::Tvnbaseline>(std::move(source), parm);
}

SampleArray TvnChannel::filtered(const Dict &parm, const std::optional<SampleRange> &index) const
{
    const SampleArray input = filterInput(*this, m_data, parm, index);
    const SampleView samples = input.view();
    const DType type = m_data.type();
    const auto run = [&](auto out) {
        if (samples.isDouble())
            dsp::TvnFilter(samples.f64(), parm.toVariant(), QVariant(fs())).runInto(out);
        else
            dsp::TvnFilter(samples.f32(), parm.toVariant(), QVariant(fs())).runInto(out);
    };
    if (type == DType::Float32) {
        std::vector<float> out(samples.size());
        run(std::span<float>(out));
        return SampleArray::fromFloat32(std::move(out));
    }
    std::vector<double> out = dsp::filterOutput(samples.size());
    run(std::span<double>(out));
    return SampleArray(std::move(out), type);
}

SampleArray TvnChannel::denoised(const Dict &parm, const std::optional<SampleRange> &index) const
{
    return SampleArray::ofType(rundenoise(parm, index), m_data.type());
}

namespace {

// A runner of a snapshot of the channel as a job: the samples stay shared (nothing may write into
// them in place while the job runs; replacing them is fine), the record is copied.
Job *startRunner(const QString &name, const TvnChannel &channel, const Dict &parm,
                 const std::optional<SampleRange> &index, QObject *parent,
                 SampleArray (TvnChannel::*runner)(const Dict &, const std::optional<SampleRange> &) const)
{
    TvnChannel snapshot(channel.data(), Dict(channel.info()));
    return startJob(
        name,
        [snapshot = std::move(snapshot), parm, index, runner](JobContext &job) {
            job.checkCancelled();
            SampleArray out = (snapshot.*runner)(parm, index);
            job.checkCancelled();
            job.setProgress(100);
            return QVariant::fromValue(std::move(out));
        },
        parent);
}

}  // namespace

Job *TvnChannel::startfilter(const Dict &parm, const std::optional<SampleRange> &index, QObject *parent) const
{
    return startRunner(QStringLiteral("filter"), *this, parm, index, parent, &TvnChannel::filtered);
}

Job *TvnChannel::startdenoise(const Dict &parm, const std::optional<SampleRange> &index, QObject *parent) const
{
    return startRunner(QStringLiteral("denoise"), *this, parm, index, parent, &TvnChannel::denoised);
}

}  // namespace tvn
