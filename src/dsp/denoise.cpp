/*
 * Adapts loosely typed settings to the numeric routines that smooth or denoise a trace. Functions
 * of the outer namespace read their keys from a parameter record, check and convert the values,
 * then pass the samples on, so a missing key or wrong type throws before the numeric routine is
 * called. Wavelet denoising also edits the intermediate result, between decomposition and
 * reconstruction. The nested namespace designs low-pass filters and runs them forward and
 * backward, or only checks arguments. No state is kept between calls.
 */
#include "dsp/denoise.h"

#include "base/dictread.h"
#include "base/errors.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "dsp/nlm.h"
#include "dsp/smoothing.h"
#include "dsp/wavelet.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcDenoise, "tvn.dsp.denoise")
}  // namespace

namespace tvn::dsp {

namespace {

// Gives 5 for both 5 and 5.0, 1 for true, and a TypeError naming the parameter for 5.5. NaN is
// refused too, because it never equals its own floor.
long long wholeNumber(const QVariant &v, const char *name)
{
    // Integers, and floating-point values that are whole, as the library's int() conversion allows.
    if (isIntegerVariant(v) || v.typeId() == QMetaType::Bool)
        return v.toLongLong();
    const double d = requireNumber(v, name);
    if (std::floor(d) != d)
        throw TypeError(QStringLiteral("%1 must be an integer").arg(QLatin1String(name)));
    return (long long)d;
}

}  // namespace

std::vector<double> savgol_filter(std::span<const double> data, const Dict &parm)
{
    const long long window = wholeNumber(requiredValue(parm, "window_length"), "window_length");
    const long long polyorder = wholeNumber(requiredValue(parm, "polyorder"), "polyorder");
    const long long deriv = wholeNumber(requiredValue(parm, "deriv"), "deriv");
    const double delta = requireNumber(requiredValue(parm, "delta"), "delta");
    const dsp::SavgolMode mode = dsp::savgolModeFromName(requireText(requiredValue(parm, "mode"), "mode"));
    return dsp::savgolFilter(data, window, polyorder, deriv, delta, mode);
}

std::vector<double> medfilt(std::span<const double> data, const Dict &parm)
{
    return dsp::medianFilter(data, wholeNumber(requiredValue(parm, "kernel_size"), "kernel_size"));
}

std::vector<double> lowess(std::span<const double> data, std::span<const double> time, const Dict &parm)
{
    return dsp::lowessFit(data, time, requireNumber(requiredValue(parm, "frac"), "frac"));
}

std::vector<double> wavelet_denoising(std::span<const double> data, const Dict &parm)
{
    const QString name = requireText(requiredValue(parm, "wavelet"), "wavelet");
    const QString modeName = requireText(requiredValue(parm, "mode"), "mode");
    const QVariant levelValue = requiredValue(parm, "level");
    const dsp::Wavelet &w = dsp::wavelet(name);
    const dsp::WaveletMode mode = dsp::waveletModeFromName(modeName);
    std::optional<long long> level;
    // None leaves the optional empty, which passes the choice of depth to wavedec.
    if (!isNone(levelValue))
        level = wholeNumber(levelValue, "level");
    std::vector<std::vector<double>> coeffs = dsp::wavedec(data, w, mode, level);
    // coeffs: approximation, coarsest detail, ..., finest detail. Zero at most the two finest
    // detail bands, never the approximation.
    const size_t details = coeffs.size() - 1;
    // With five arrays the loop clears indexes 4 and 3; with two arrays details is 1, so it clears
    // index 1 and stops before the approximation at 0.
    for (size_t k = 0; k < std::min<size_t>(2, details); ++k)
        std::fill(coeffs[coeffs.size() - 1 - k].begin(), coeffs[coeffs.size() - 1 - k].end(), 0.0);
    std::vector<double> rec = dsp::waverec(coeffs, w, mode);
    // The reconstruction can come out a sample longer than an odd-length trace, say 102 for 101,
    // and the surplus is cut.
    rec.resize(std::min(rec.size(), data.size()));
    return rec;
}

std::vector<double> nlmdenioise(std::span<const double> data, long long fs, const Dict &parm)
{
    dsp::NumpyRecordingExtractor recording(std::vector<double>(data.begin(), data.end()), double(fs), {1.0, 0.0});
    recording.is_filtered = true;
    dsp::EphysNlmOpts opts;
    opts.multi_neighborhood = false;
    // Four options come from the record; the others set here are fixed and cannot be changed
    // through it.
    opts.block_size_sec = requireNumber(requiredValue(parm, "block_size_sec"), "block_size_sec");
    opts.clip_size = wholeNumber(requiredValue(parm, "clip_size"), "clip_size");
    opts.sigma = QStringLiteral("auto");
    opts.sigma_scale_factor = 1;
    opts.whitening = QStringLiteral("auto");
    opts.whitening_pctvar = requireNumber(requiredValue(parm, "whitening_pctvar"), "whitening_pctvar");
    opts.denom_threshold = requireNumber(requiredValue(parm, "denom_threshold"), "denom_threshold");
    // The denoiser runs on the CPU whatever device is named, so no graphics card is needed.
    const auto [denoised, info] = dsp::ephys_nlm_v1(recording, dsp::ephys_nlm_v1_opts(opts), QStringLiteral("cuda"), 1);
    (void)info;
    qCInfo(lcDenoise) << "Traces done";
    return denoised.get_traces();
}

namespace tracestore {

std::vector<double> filtfilt(std::span<const double> data, const QVariant &)
{
    // The cut-off is a fraction of Nyquist and the function takes no rate, so the frequency in
    // hertz follows the sampling: at 100000 Hz it is 0.125 * 50000 = 6250 Hz.
    const double wn[] = {0.125};
    const dsp::TransferFunction tf = dsp::ellip(4, 0.01, 120, wn, dsp::BandType::Lowpass);
    // The qualifier is needed: the plain name would find this namespace's own function, which
    // hides the library's.
    return dsp::filtfilt(tf.b, tf.a, data);
}

std::vector<double> butter_lowpass_filter(const QVariant &, std::span<const double> data, const QVariant &cutoff,
                                          const QVariant &fs, const QVariant &order)
{
    const long long c = requireInteger(cutoff, "cutoff");
    const long long rate = requireInteger(fs, "fs");
    const long long n = requireInteger(order, "order");
    const double nyq = 0.5 * double(rate);
    if (nyq == 0)
        throw ValueError("float division by zero");
    // With cutoff 5000 and fs 100000, nyq is 50000 and the design gets 0.1.
    const double wn[] = {double(c) / nyq};
    const dsp::TransferFunction tf = dsp::butter(int(n), wn, dsp::BandType::Lowpass);
    return dsp::filtfilt(tf.b, tf.a, data);
}

void butter_highpass_filter(const QVariant &, std::span<const double>, const QVariant &cutoff, const QVariant &fs,
                            const QVariant &)
{
    requireInteger(cutoff, "cutoff");
    requireInteger(fs, "fs");
}

}  // namespace tracestore

}  // namespace tvn::dsp
