/*
 * Cuts a real signal into overlapping windowed segments and fills a frequency-by-time grid with
 * their scaled transforms. stft first settles the segment length, since the window, hop and
 * default transform size derive from it, then builds one extended copy of the signal that the
 * parallel blocks only read. Each block transforms its own range of segments and writes only those
 * columns, so the blocks need no locking.
 */
#include "dsp/stft.h"

#include <algorithm>
#include <cmath>

#include "base/errors.h"
#include "base/executor.h"
#include "dsp/fftwplan.h"

namespace tvn::dsp {

StftResult stft(std::span<const double> x, const StftOptions &o)
{
    if (o.nperseg < 1)
        throw ValueError(QStringLiteral("nperseg must be a positive integer"));
    // A segment longer than the signal is cut to the signal's length (before the extension).
    const long long nperseg = std::min<long long>(o.nperseg, std::max<long long>(1, (long long)x.size()));
    const std::vector<double> win = getWindow(o.window, nperseg, true, o.windowParams);
    const long long nfft = o.nfft.value_or(nperseg);
    if (nfft < nperseg)
        throw ValueError(QStringLiteral("nfft must be greater than or equal to nperseg."));
    // The overlap is checked against the cut segment length: nperseg 256 and noverlap 128 on a
    // 100-sample signal throw.
    const long long noverlap = o.noverlap.value_or(nperseg / 2);
    if (noverlap >= nperseg)
        throw ValueError(QStringLiteral("noverlap must be less than nperseg."));
    const long long nstep = nperseg - noverlap;

    // The extended and padded signal, built once.
    const long long edge = o.zeroBoundary ? nperseg / 2 : 0;
    // With 1000 samples, nperseg 256 and a step of 128, the edges give 1256, the padding adds 24
    // to reach 1280, and 9 segments fit.
    long long n = (long long)x.size() + 2 * edge;
    if (o.padded) {
        const long long r = n - nperseg;
        n += ((-r % nstep) + nstep) % nstep % nperseg;
    }
    std::vector<double> ext(size_t(std::max(n, 0LL)), 0.0);
    std::copy(x.begin(), x.end(), ext.begin() + edge);
    const long long segments = n >= nperseg ? (n - nperseg) / nstep + 1 : 0;

    double sum = 0, sum2 = 0;
    for (double w : win) {
        sum += w;
        sum2 += w * w;
    }
    const double scale = o.scaling == Scaling::Spectrum ? 1.0 / sum : 1.0 / std::sqrt(o.fs * sum2);

    StftResult out;
    out.y = rfftfreq(nfft, o.fs);
    const size_t rows = out.y.size();
    out.rows = rows;
    out.cols = size_t(segments);
    out.x.resize(size_t(segments));
    // With the zero extension the half segment cancels out, so column 0 is centred on the first
    // sample, at time 0.
    for (long long k = 0; k < segments; ++k)
        out.x[size_t(k)] = (double(nperseg) / 2.0 + double(k * nstep)) / o.fs -
                           (o.zeroBoundary ? (double(nperseg) / 2.0) / o.fs : 0.0);
    out.values.assign(rows * size_t(segments), {});

    // Segments are independent: blocks of them run on the executor, each with a plan of the
    // shared cache (planning costs far more than one short transform).
    parallelFor(size_t(segments), 64, [&](size_t a, size_t b) {
        const CachedR2C plan = cachedR2C(nfft);
        FftwR2C &fft = *plan;
        std::vector<double> seg(static_cast<size_t>(nperseg));
        for (size_t k = a; k < b; ++k) {
            std::copy_n(ext.begin() + std::ptrdiff_t(k) * nstep, nperseg, seg.begin());
            if (o.detrend != Detrend::None)
                detrend(seg, o.detrend);
            double *in = fft.in();
            for (long long i = 0; i < nperseg; ++i)
                in[i] = seg[size_t(i)] * win[size_t(i)];
            // The tail is cleared for each segment, so values left in the plan's buffer cannot
            // enter the transform.
            std::fill(in + nperseg, in + nfft, 0.0);
            fft.execute();
            const fftw_complex *f = fft.out();
            for (size_t r = 0; r < rows; ++r)
                out.values[r * size_t(segments) + k] = {f[r][0] * scale, f[r][1] * scale};
        }
    });
    return out;
}

}  // namespace tvn::dsp
