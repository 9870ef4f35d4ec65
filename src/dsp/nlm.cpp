/*
 * Denoises a one-channel trace by cutting it into blocks and each block into clips laid end to
 * end, then averaging every clip with the similar clips of its block. The options are checked
 * before any work starts, and the noise level is either given or estimated from the differences
 * between neighbouring samples. Distances and averages read the input trace while results go into
 * a copy, so the order in which clips are handled has no effect on the numbers. Whatever is not
 * averaged keeps its input value through that copy.
 */
#include "dsp/nlm.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"

namespace tvn::dsp {

namespace {

// Robust noise level: median absolute first difference / (0.6745 * sqrt 2).
double noiseSigma(const std::vector<double> &x)
{
    // A single sample has no difference to measure; the zero returned here makes ephys_nlm_v1 hand
    // back the trace unchanged.
    if (x.size() < 2)
        return 0.0;
    std::vector<double> d(x.size() - 1);
    for (size_t i = 0; i + 1 < x.size(); ++i)
        d[i] = std::abs(x[i + 1] - x[i]);
    // A partial ordering is enough to place the middle value. With an even count this is the upper
    // of the two middle values: 4 differences give index 2.
    std::nth_element(d.begin(), d.begin() + long(d.size() / 2), d.end());
    return d[d.size() / 2] / (0.6745 * std::sqrt(2.0));
}

}  // namespace

NumpyRecordingExtractor::NumpyRecordingExtractor(std::vector<double> timeseries, double sampling_frequency,
                                                 std::vector<double> geom)
    : m_traces(std::move(timeseries)), m_fs(sampling_frequency), m_geom(std::move(geom))
{
    // Written as a negated comparison so that NaN is rejected too.
    if (!(m_fs > 0))
        throw ValueError("sampling_frequency must be positive");
}

EphysNlmOpts ephys_nlm_v1_opts(const EphysNlmOpts &o)
{
    if (o.clip_size < 1)
        throw ValueError("clip_size must be a positive number of samples");
    if (!(o.block_size_sec > 0))
        throw ValueError("block_size_sec must be positive");
    if (!(o.sigma_scale_factor > 0))
        throw ValueError("sigma_scale_factor must be positive");
    if (!(o.whitening_pctvar > 0 && o.whitening_pctvar <= 100))
        throw ValueError("whitening_pctvar must lie in (0, 100]");
    if (o.sigma.typeId() == QMetaType::QString && o.sigma.toString() != "auto")
        throw ValueError("sigma must be 'auto' or a number");
    return o;
}

std::pair<NumpyRecordingExtractor, Dict> ephys_nlm_v1(const NumpyRecordingExtractor &recording, const EphysNlmOpts &o,
                                                      const QString &, int)
{
    ephys_nlm_v1_opts(o);
    const std::vector<double> &x = recording.get_traces();
    const long long n = (long long)x.size();
    const long long clip = o.clip_size;
    // At least one clip long, which also keeps the block loop's step positive. With the default 30
    // s at 1000 Hz a block is 30000 samples.
    const long long block = std::max(clip, (long long)std::llround(o.block_size_sec * recording.sampling_frequency()));
    double sigma = o.sigma.typeId() == QMetaType::QString ? noiseSigma(x) : o.sigma.toDouble();
    sigma *= o.sigma_scale_factor;
    std::vector<double> y = x;
    long long blocks = 0;
    if (sigma > 0) {
        // Dividing by the clip length turns the summed squared distance into a mean per sample, so
        // weights do not depend on clip_size. Two clips that differ by sigma in root mean square
        // get exp(-0.5), about 0.61.
        const double scale = 1.0 / (2.0 * sigma * sigma * double(clip));
        for (long long b0 = 0; b0 < n; b0 += block, ++blocks) {
            const long long b1 = std::min(n, b0 + block);
            // Integer division leaves out an incomplete last clip: 100 samples with clips of 30
            // give 3 clips, and the last 10 samples stay as copied.
            const long long nclips = (b1 - b0) / clip;
            // Distances between all clip pairs of the block; each clip becomes the weighted mean.
            for (long long i = 0; i < nclips; ++i) {
                const double *ci = x.data() + b0 + i * clip;
                std::vector<double> acc(static_cast<size_t>(clip), 0.0);
                double wsum = 0;
                for (long long j = 0; j < nclips; ++j) {
                    const double *cj = x.data() + b0 + j * clip;
                    double d2 = 0;
                    for (long long k = 0; k < clip; ++k)
                        d2 += (ci[k] - cj[k]) * (ci[k] - cj[k]);
                    const double w = std::exp(-d2 * scale);
                    wsum += w;
                    for (long long k = 0; k < clip; ++k)
                        acc[size_t(k)] += w * cj[k];
                }
                // A clip with too few similar clips (weights, its own 1 included, summing below
                // denom_threshold) keeps its own samples rather than a poorly supported average.
                if (wsum >= o.denom_threshold)
                    for (long long k = 0; k < clip; ++k)
                        y[size_t(b0 + i * clip + k)] = acc[size_t(k)] / wsum;
            }
        }
    }
    Dict info;
    // Stays 0 when sigma is 0, as the block loop is then skipped.
    info.insert("blocks", blocks);
    info.insert("clip_size", clip);
    info.insert("sigma", sigma);
    NumpyRecordingExtractor out(std::move(y), recording.sampling_frequency(), recording.geom());
    out.is_filtered = recording.is_filtered;
    return {std::move(out), info};
}

}  // namespace tvn::dsp
