#include "dsp/superlet.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp/fftwplan.h"

namespace tvn::dsp {

namespace {

// A Morlet wavelet of c cycles at f has a time spread of c / (5 f) seconds.
double timeSpread(double cycles, double f)
{
    return cycles / (5.0 * f);
}

}  // namespace

SuperletMap superletsrun(std::span<const double> x, const SuperletOptions &o)
{
    const std::size_t n = x.size();
    if (n == 0)
        throw ValueError(QStringLiteral("the superlet transform needs samples"));
    if (!(o.fs > 0) || !std::isfinite(o.fs))
        throw ValueError(QStringLiteral("the sampling rate must be a positive number"));
    if (o.nfreqs < 1 || o.orderMin < 1 || o.orderMax < o.orderMin || !(o.c1 > 0))
        throw ValueError(QStringLiteral("superlet orders and cycles must be positive and ordered"));
    const double fHigh = std::min(o.endfs, o.fs / 2);
    const double fLow = o.startfs > 0 ? o.startfs : fHigh / o.nfreqs;
    if (!(fHigh > 0) || !(fLow > 0) || fLow > fHigh)
        throw ValueError(QStringLiteral("the frequency range of the superlet map is empty"));

    SuperletMap map;
    map.rows = std::size_t(o.nfreqs);
    for (int k = 0; k < o.nfreqs; ++k)
        map.y.push_back(o.nfreqs == 1 ? fHigh : fLow + (fHigh - fLow) * k / (o.nfreqs - 1));
    const auto cyclesOf = [&](int i) { return o.multiplicative ? o.c1 * i : o.c1 + i - 1; };

    // Zeros behind the signal, as long as the widest wavelet's reach, keep the circular
    // convolution from wrapping one end onto the other.
    const double widest = 3 * timeSpread(cyclesOf(o.orderMax), fLow) * o.fs;
    const std::size_t pad = std::size_t(std::min<double>(std::ceil(widest), double(n)));
    const std::size_t m = n + pad, bins = m / 2 + 1;
    double mean = 0;
    for (double v : x)
        mean += v;
    mean /= double(n);
    std::vector<std::complex<double>> spectrum(bins);
    {
        CachedR2C forward = cachedR2C((long long)m);
        std::fill(forward->in(), forward->in() + m, 0.0);
        std::transform(x.begin(), x.end(), forward->in(), [&](double v) { return std::isfinite(v) ? v - mean : 0.0; });
        forward->execute();
        for (std::size_t k = 0; k < bins; ++k)
            spectrum[k] = {forward->out()[k][0], forward->out()[k][1]};
    }

    map.cols = std::size_t(std::max(1.0, std::min(double(n), std::floor(o.ds))));
    map.values.assign(map.rows * map.cols, 0.0);
    parallelFor(map.rows, 1, [&](std::size_t r0, std::size_t r1) {
        FftwC2R inverse((long long)m);
        std::vector<double> logsum(n), real(n);
        for (std::size_t r = r0; r < r1; ++r) {
            const double f = map.y[r];
            const double share = fHigh > fLow ? (f - fLow) / (fHigh - fLow) : 1.0;
            const int order = int(std::lround(o.orderMin + (o.orderMax - o.orderMin) * share));
            std::fill(logsum.begin(), logsum.end(), 0.0);
            for (int i = 1; i <= order; ++i) {
                const double sigmaF = 1.0 / (2 * std::numbers::pi * timeSpread(cyclesOf(i), f));
                // Real part, then the quadrature part (the spectrum turned by -90 degrees).
                for (int part = 0; part < 2; ++part) {
                    fftw_complex *in = inverse.in();
                    for (std::size_t k = 0; k < bins; ++k) {
                        const double fk = double(k) * o.fs / double(m);
                        const double g = std::exp(-0.5 * std::pow((fk - f) / sigmaF, 2));
                        const std::complex<double> y = spectrum[k] * g;
                        in[k][0] = part == 0 ? y.real() : y.imag();
                        in[k][1] = part == 0 ? y.imag() : -y.real();
                    }
                    inverse.execute();
                    const double *out = inverse.out();
                    if (part == 0) {
                        std::copy(out, out + n, real.begin());
                    } else {
                        for (std::size_t t = 0; t < n; ++t) {
                            const double mag = std::hypot(real[t], out[t]) / double(m);
                            logsum[t] += std::log(std::max(mag, std::numeric_limits<double>::min()));
                        }
                    }
                }
            }
            double *row = map.values.data() + r * map.cols;
            for (std::size_t c = 0; c < map.cols; ++c) {
                const std::size_t a = c * n / map.cols, b = std::max(a + 1, (c + 1) * n / map.cols);
                double s = 0;
                for (std::size_t t = a; t < b; ++t)
                    s += std::exp(logsum[t] / order);
                row[c] = s / double(b - a);
            }
            if (o.basenorm) {
                double rowMean = 0;
                for (std::size_t c = 0; c < map.cols; ++c)
                    rowMean += row[c];
                rowMean /= double(map.cols);
                if (rowMean > 0)
                    for (std::size_t c = 0; c < map.cols; ++c)
                        row[c] /= rowMean;
            }
        }
    });
    map.extent = {0.0, double(n) / o.fs, map.y.front(), map.y.back()};
    return map;
}

}  // namespace tvn::dsp
