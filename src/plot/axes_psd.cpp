// Welch power spectra (mlab.psd) and Axes.psd, which plots them in decibels.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

#include "base/errors.h"
#include "dsp/fftwplan.h"
#include "plot/axes.h"
#include "plot/psd.h"

namespace tvn::plot {

std::vector<double> hanning(long long m)
{
    if (m < 1)
        return {};
    // The general formula divides by m - 1, which would be zero for a single point.
    if (m == 1)
        return {1.0};
    std::vector<double> w(static_cast<size_t>(m));
    for (long long i = 0; i < m; ++i) {
        // n runs from 1 - m to m - 1 in steps of 2, so the window is symmetric about its middle.
        // For m = 5 it takes -4, -2, 0, 2, 4, and the weights are 0, 0.5, 1, 0.5, 0.
        const double n = double(1 - m + 2 * i);
        w[size_t(i)] = 0.5 + 0.5 * std::cos(std::numbers::pi * n / double(m - 1));
    }
    return w;
}

namespace {

enum class Trend { None, Mean, Linear };

Trend trendOf(const QString &name)
{
    if (name == "none")
        return Trend::None;
    if (name == "default" || name == "mean" || name == "constant")
        return Trend::Mean;
    if (name == "linear")
        return Trend::Linear;
    throw ValueError(QStringLiteral("Unknown value for key: '%1', must be one of: 'default', 'constant', 'mean', "
                                    "'linear', or a function")
                         .arg(name));
}

// The span must not be empty because its length is the divisor; removeTrend() returns early in
// that case.
double mean(std::span<const double> v)
{
    double s = 0;
    for (double x : v)
        s += x;
    return s / double(v.size());
}

// detrend_mean / detrend_linear of one segment, in place.
void removeTrend(std::span<double> seg, Trend t)
{
    if (t == Trend::None || seg.empty())
        return;
    const double my = mean(seg);
    if (t == Trend::Mean) {
        for (double &v : seg)
            v -= my;
        return;
    }
    // the least-squares line through (i, seg[i]): np.cov(x, y, bias=1)
    const double n = double(seg.size());
    // The mean of the indices 0 to n - 1, known without a loop: 2 for five samples.
    const double mx = (n - 1) / 2;
    double sxx = 0, sxy = 0;
    for (size_t i = 0; i < seg.size(); ++i) {
        const double dx = double(i) - mx;
        sxx += dx * dx;
        sxy += dx * (seg[i] - my);
    }
    // Slope is covariance over variance. For 1, 3, 5 the means are my = 3 and mx = 1, sxx is 2 and
    // sxy is 4, so b = 2 and a = 1, and every residual is 0.
    const double b = (sxy / n) / (sxx / n);
    const double a = my - b * mx;
    for (size_t i = 0; i < seg.size(); ++i)
        seg[i] -= b * double(i) + a;
}

}  // namespace

PsdResult psd(std::span<const double> xIn, const PsdOptions &o)
{
    const long long nfft = o.nfft.value_or(256);
    const double fs = o.fs.value_or(2.0);
    const long long noverlap = o.noverlap.value_or(0);
    // The transform length follows nfft unless it is given; a larger value pads each segment with
    // zeros.
    const long long padTo = o.padTo.value_or(nfft);
    const bool byFreq = o.scaleByFreq.value_or(true);
    const Trend trend = trendOf(o.detrend);
    if (nfft < 1)
        throw ValueError(QStringLiteral("n cannot be less than 1"));
    // An overlap below nfft keeps the step at 1 or more, and the step is a divisor below.
    if (noverlap >= nfft)
        throw ValueError(QStringLiteral("noverlap must be less than n"));
    if (noverlap < 0)
        throw ValueError(QStringLiteral("noverlap must not be negative"));
    if (padTo < 1)
        throw ValueError(QStringLiteral("Invalid number of FFT data points (%1) specified.").arg(padTo));
    bool twosided = false;
    if (o.sides == "twosided")
        twosided = true;
    else if (o.sides != "default" && o.sides != "onesided")
        throw ValueError(QStringLiteral("sides must be one of: 'default', 'onesided', or 'twosided'"));
    const std::vector<double> window = o.window.empty() ? hanning(nfft) : o.window;
    if (qsizetype(window.size()) != nfft)
        throw ValueError(QStringLiteral("The window length must match the data's first dimension"));

    // a signal shorter than one segment is padded with zeros
    std::vector<double> padded;
    // x views either the caller's data or the padded copy, so padded has to live as long as x is
    // used.
    std::span<const double> x = xIn;
    if (qsizetype(x.size()) < nfft) {
        padded.assign(x.begin(), x.end());
        padded.resize(size_t(nfft), 0.0);
        x = padded;
    }
    const long long step = nfft - noverlap;
    // Only whole segments count, and samples left over at the end are ignored: 1024 samples with
    // nfft 256 and overlap 128 give (1024 - 128) / 128 = 7. After the padding there is at least
    // one segment, so the average below never divides by zero.
    const long long segments = (qsizetype(x.size()) - noverlap) / step;
    // One-sided output keeps the bins from zero up to half the sampling rate: 129 for a padTo of
    // 256, and 128 for 255.
    const long long numFreqs = twosided ? padTo : (padTo % 2 ? (padTo + 1) / 2 : padTo / 2 + 1);
    const long long half = padTo / 2 + 1;  // the bins a real transform gives

    // the power of each bin summed over the segments; a real signal's negative frequencies
    // mirror the positive ones
    std::vector<double> power(size_t(half), 0.0);
    std::vector<double> seg(static_cast<size_t>(nfft));
    dsp::CachedR2C plan = dsp::cachedR2C(padTo);
    const long long used = std::min(nfft, padTo);  // fft(n=pad_to) crops a longer segment
    for (long long s = 0; s < segments; ++s) {
        // The segment is copied because the trend is removed in place, and overlapping segments
        // must still read the original samples.
        std::copy_n(x.begin() + s * step, nfft, seg.begin());
        removeTrend(seg, trend);
        double *in = plan->in();
        for (long long i = 0; i < used; ++i)
            in[i] = seg[size_t(i)] * window[size_t(i)];
        // The plan's input buffer is reused, so the part past the samples is zeroed on every pass
        // and nothing from an earlier transform gets in.
        std::fill(in + used, in + padTo, 0.0);
        plan->execute();
        const fftw_complex *out = plan->out();
        for (long long k = 0; k < half; ++k)
            power[size_t(k)] += out[k][0] * out[k][0] + out[k][1] * out[k][1];
    }
    PsdResult r;
    r.pxx.resize(size_t(numFreqs));
    for (long long k = 0; k < numFreqs; ++k) {
        // Bins past the middle are read from their mirror image: with padTo 8 there are 5 stored
        // bins, and bin 5 takes the power of bin 3.
        const long long bin = k < half ? k : padTo - k;
        r.pxx[size_t(k)] = power[size_t(bin)] / double(segments);
    }
    // one-sided densities count each frequency twice, except DC and (even NFFT) the last bin
    if (!twosided) {
        const long long last = nfft % 2 ? numFreqs : numFreqs - 1;
        for (long long k = 1; k < last; ++k)
            r.pxx[size_t(k)] *= 2.0;
    }
    // Density scaling divides by the sampling rate and the sum of the squared weights; the other
    // scaling divides by the square of the summed absolute weights.
    double wsq = 0, wsum = 0;
    for (double w : window) {
        wsq += w * w;
        wsum += std::abs(w);
    }
    for (double &p : r.pxx)
        p = byFreq ? p / fs / wsq : p / (wsum * wsum);

    // np.fft.fftfreq(pad_to, 1 / Fs)
    const double d = 1.0 / fs;
    const double val = 1.0 / (double(padTo) * d);
    // Bins below this count hold frequencies from zero up, the rest negative ones. For padTo 8 the
    // order is 0, 1, 2, 3, -4, -3, -2, -1, each times val.
    const long long positive = (padTo - 1) / 2 + 1;
    std::vector<double> freqs(static_cast<size_t>(padTo));
    for (long long k = 0; k < padTo; ++k)
        freqs[size_t(k)] = double(k < positive ? k : k - padTo) * val;
    if (twosided) {
        // centred on zero
        const long long centre = padTo % 2 ? (padTo - 1) / 2 + 1 : padTo / 2;
        // Both vectors turn by the same amount, so each power stays with its frequency. For padTo
        // 5 the split is at 3, and 0, 1, 2, -2, -1 becomes -2, -1, 0, 1, 2.
        std::rotate(freqs.begin(), freqs.begin() + centre, freqs.end());
        std::rotate(r.pxx.begin(), r.pxx.begin() + centre, r.pxx.end());
        r.freqs = std::move(freqs);
    } else {
        freqs.resize(size_t(numFreqs));
        // With an even length the last kept bin is half the sampling rate, which the list above
        // holds as negative. Flipping its sign keeps the one-sided frequencies ascending.
        if (padTo % 2 == 0)
            freqs.back() *= -1;
        r.freqs = std::move(freqs);
    }
    return r;
}

PsdResult Axes::psd(std::span<const double> x, const PsdOptions &options)
{
    PsdResult r = plot::psd(x, options);
    const double fc = options.fc.value_or(0.0);
    // The centre frequency shifts the returned frequencies as well as the plotted ones.
    for (double &f : r.freqs)
        f += fc;
    // Decibels go into a separate vector, so the returned pxx stays on the linear scale. A power
    // of zero is plotted as minus infinity.
    std::vector<double> db(r.pxx.size());
    for (size_t i = 0; i < db.size(); ++i)
        db[i] = 10 * std::log10(r.pxx[i]);
    plot(r.freqs, std::move(db));
    setXlabel(QStringLiteral("Frequency"));
    setYlabel(options.scaleByFreq.value_or(true) ? QStringLiteral("Power Spectral Density (dB/Hz)")
                                                 : QStringLiteral("Power Spectral Density (dB)"));
    grid(true);
    // ticks every 10 dB per decade of the shown range, from the floor of the lower bound
    auto [vmin, vmax] = ylim();
    // An inverted axis reports its limits in descending order; the step's logarithm needs a
    // positive range.
    if (vmin > vmax)
        std::swap(vmin, vmax);
    if (std::isfinite(vmin) && std::isfinite(vmax) && vmax > vmin) {
        // The logarithm is truncated to a whole number: a range of 60 dB gives a step of 10, and
        // 200 dB gives 20. A range below 10 dB would give 0, so 1 is the minimum.
        const double step = std::max(10.0 * double(static_cast<long long>(std::log10(vmax - vmin))), 1.0);
        // The end is one past the upper bound, so the bound itself can carry a tick. Limits of
        // -42.3 and 17.5 give start -43 and stop 19, and with a step of 10 there are 7 ticks, up
        // to 17.
        const double start = std::floor(vmin), stop = std::ceil(vmax) + 1;
        std::vector<double> ticks;
        const auto count = static_cast<long long>(std::ceil((stop - start) / step));
        for (long long i = 0; i < count; ++i)
            ticks.push_back(start + double(i) * step);
        setYticks(ticks);
    }
    return r;
}

}  // namespace tvn::plot
