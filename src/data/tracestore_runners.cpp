// The channel's processing runners: they hand the chosen samples to a routine of the
// signal-processing layers and return its result; writing a result back is the caller's choice.
#include "baseline/tvnbaseline.h"
#include "data/tracestore.h"
#include "dsp/filter.h"

namespace tvn {

std::vector<double> TvnChannel::runfilter(const Dict &parm, const std::optional<SampleRange> &index) const
{
    const ProcessingInput in = processingInput(parm, index, false);
    const std::span<const double> samples = in.data.span();
    const TvnFilter filter(samples, parm.toVariant(), QVariant(fs()));
    return filter.run();
}

std::unique_ptr<Tvnbaseline> TvnChannel::runflatteningform(Dict &parm, const std::optional<SampleRange> &index) const
{
    const ProcessingInput in = processingInput(parm, index);
    parm.remove(QStringLiteral("index"));
    const auto s = in.data.span();
    return std::make_unique<Tvnbaseline>(in.time, std::vector<double>(s.begin(), s.end()), parm);
}

}  // namespace tvn
