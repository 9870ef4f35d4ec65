// The channel's denoise runner: hands the chosen samples (and, for LOWESS, their times) to one of
// the smoothing and denoising functions of the signal-processing layer and returns its result;
// writing it back is the caller's choice.
#include "base/errors.h"
#include "base/pyrepr.h"
#include "data/tracestore.h"
#include "dsp/denoise.h"

namespace tvn {

std::vector<double> TvnChannel::rundenoise(const Dict &parm, const std::optional<SampleRange> &index) const
{
    const ProcessingInput in = processingInput(parm, index);
    // The smoothers work on float64 samples; single-precision ones are widened for the run.
    const Float64Samples data = in.data.doubles();
    const QVariant method = parm.at(QStringLiteral("method"));
    auto methodParm = [&parm]() {
        const QVariant &v = parm.at(QStringLiteral("parm"));
        if (!Dict::isDict(v))
            throw TypeError(QStringLiteral("the method parameters must be a dictionary, not %1").arg(pyTypeName(v)));
        return v.value<Dict>();
    };
    if (pyEqual(method, QStringLiteral("savgol_filter")))
        return dsp::savgol_filter(data, methodParm());
    if (pyEqual(method, QStringLiteral("wavelets")))
        return dsp::wavelet_denoising(data, methodParm());
    if (pyEqual(method, QStringLiteral("lowess")))
        return dsp::lowess(data, in.time, methodParm());
    if (pyEqual(method, QStringLiteral("medfilt")))
        return dsp::medfilt(data, methodParm());
    if (pyEqual(method, QStringLiteral("nlm")))
        return dsp::nlmdenioise(data, fs(), methodParm());
    throw ValueError(QStringLiteral("Unknown denoising method %1").arg(pyRepr(method)));
}

}  // namespace tvn
