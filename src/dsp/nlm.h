#pragma once
// A CPU non-local-means denoiser for one-channel recordings: each clip of `clip_size` samples is
// replaced by the weighted mean of the clips of its block, weighted by their similarity at the
// estimated noise level. It stands in for the external GPU denoiser and accepts its options;
// any computing device name is accepted and the work runs on the CPU.
#include <utility>
#include <vector>

#include <QString>
#include <QVariant>

#include "base/dict.h"

namespace tvn::dsp {

// One-channel recording: traces are channels x samples (here 1 x n).
class NumpyRecordingExtractor {
public:
    NumpyRecordingExtractor(std::vector<double> timeseries, double sampling_frequency,
                            std::vector<double> geom = {1.0, 0.0});
    const std::vector<double> &get_traces() const { return m_traces; }
    double sampling_frequency() const { return m_fs; }
    const std::vector<double> &geom() const { return m_geom; }
    bool is_filtered = false;

private:
    std::vector<double> m_traces;
    double m_fs;
    std::vector<double> m_geom;
};

struct EphysNlmOpts {
    bool multi_neighborhood = false;
    double block_size_sec = 30;
    long long clip_size = 30;
    QVariant sigma = QStringLiteral("auto");  // "auto" or a number
    double sigma_scale_factor = 1;
    QString whitening = QStringLiteral("auto");
    double whitening_pctvar = 90;
    double denom_threshold = 30;
};

// Checks the options (ValueError on a value that cannot work).
EphysNlmOpts ephys_nlm_v1_opts(const EphysNlmOpts &options);

// (denoised recording, run information: block count, clip size, sigma used).
std::pair<NumpyRecordingExtractor, Dict> ephys_nlm_v1(const NumpyRecordingExtractor &recording,
                                                      const EphysNlmOpts &opts, const QString &device = "cpu",
                                                      int verbose = 0);

}  // namespace tvn::dsp
