/*
 * Computes a time-frequency magnitude map by convolving the signal with sets of Morlet wavelets,
 * one frequency row at a time. layoutOf checks the options and fixes each row's order, wavelet
 * reach and window; superletBytes and superletsrun both start from it, so the memory estimate and
 * the run agree on sizes. superletsrun then reads the signal once for its mean and again, window
 * by window, for each row. Rows run in parallel, each with its own plans and its own slice of the
 * map, and share only the progress counter and the sample reader.
 */
#include "dsp/superlet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <limits>
#include <numbers>

#include "base/errors.h"
#include "base/executor.h"
#include "base/memorylimit.h"
#include "dsp/fftwplan.h"

namespace tvn::dsp {

namespace {

// A Morlet wavelet of c cycles at f has a time spread of c / (5 f) seconds.
double timeSpread(double cycles, double f)
{
    return cycles / (5.0 * f);
}

// Wavelets are cut where their envelope falls below exp(-12.5), five time spreads out.
constexpr double kReach = 5.0;

// A frequency row: its wavelets' half length (the widest one's) and its working window.
struct Row {
    double f = 0;
    int order = 1;
    std::size_t half = 0, window = 0;
    // Outputs per window that circular convolution leaves free of wrap-around: half a wavelet is
    // lost at each end. layoutOf keeps this at 1 or more, which the division and the stepping in
    // superletsrun rely on.
    std::size_t valid() const { return window - 2 * half; }
    std::size_t bins() const { return window / 2 + 1; }
};

struct Layout {
    std::vector<Row> rows;
    std::size_t cols = 1;
};

double cyclesOf(const SuperletOptions &o, int i)
{
    // With c1 = 3, orders 1 to 5 give 3, 6, 9, 12, 15 cycles when multiplicative and 3, 4, 5, 6, 7
    // otherwise. Cycles grow with i either way, so a row's highest order has its widest wavelet.
    return o.multiplicative ? o.c1 * i : o.c1 + i - 1;
}

std::size_t halfLength(double spreadSeconds, double fs)
{
    return std::size_t(std::ceil(kReach * spreadSeconds * fs));
}

Layout layoutOf(std::size_t n, const SuperletOptions &o)
{
    if (n == 0)
        throw ValueError(QStringLiteral("the superlet transform needs samples"));
    // The tests are written as negated comparisons so that NaN fails them too.
    if (!(o.fs > 0) || !std::isfinite(o.fs))
        throw ValueError(QStringLiteral("the sampling rate must be a positive number"));
    if (o.nfreqs < 1 || o.orderMin < 1 || o.orderMax < o.orderMin || !(o.c1 > 0) || !std::isfinite(o.c1))
        throw ValueError(QStringLiteral("superlet orders and cycles must be positive and ordered"));
    // The default low end follows the limited top: fs 1000, endfs 5000 and 50 rows give fHigh 500,
    // fLow 10 and rows 10 Hz apart.
    const double fHigh = std::min(o.endfs, o.fs / 2);
    const double fLow = o.startfs > 0 ? o.startfs : fHigh / o.nfreqs;
    if (!(fHigh > 0) || !(fLow > 0) || fLow > fHigh || !std::isfinite(fHigh))
        throw ValueError(QStringLiteral("the frequency range of the superlet map is empty"));
    // Highest order at the lowest frequency bounds every row's reach, so the later conversions to
    // an integer length stay in range.
    const double widest = kReach * timeSpread(cyclesOf(o, o.orderMax), fLow) * o.fs;
    if (!(widest < 1e12))
        throw ValueError(QStringLiteral("the superlet wavelets are longer than any signal"));
    Layout out;
    for (int k = 0; k < o.nfreqs; ++k) {
        Row row;
        row.f = o.nfreqs == 1 ? fHigh : fLow + (fHigh - fLow) * k / (o.nfreqs - 1);
        // A single row, or a range of one frequency, gets share 1 and so orderMax. Otherwise
        // orders 1 to 5 at share 0.5 give order 3.
        const double share = fHigh > fLow ? (row.f - fLow) / (fHigh - fLow) : 1.0;
        row.order = int(std::lround(o.orderMin + (o.orderMax - o.orderMin) * share));
        row.half = halfLength(timeSpread(cyclesOf(o, row.order), row.f), o.fs);
        const std::size_t length = 2 * row.half + 1;
        // A wavelet of 601 samples gives 4096, so the floor of 16384 applies; one of 6001 samples
        // gives 32768.
        std::size_t window =
            o.window > 0 ? o.window : std::max<std::size_t>(std::size_t(1) << 14, std::bit_ceil(4 * length));
        // A requested window that is too short is raised until it yields at least 16 outputs.
        window = std::max(window, length + 15);
        // A signal shorter than a window is one window: no more zeros than the wavelet's reach.
        row.window = std::min(window, n + 2 * row.half);
        out.rows.push_back(row);
    }
    // Never more columns than samples, so no time bin is empty and the bin averages never divide
    // by zero.
    out.cols = std::size_t(std::max(1.0, std::min(double(n), std::floor(o.ds))));
    return out;
}

// Bytes of one row's working set: its two plans, the wavelets' spectra, two rows of results.
std::uint64_t rowBytes(const Row &r)
{
    // In doubles: the real buffers of both plans, their complex spectra, two complex spectra per
    // wavelet, and the logsum and real arrays. Keep this in step with what superletsrun allocates
    // per row.
    const std::uint64_t b = r.window, bins = r.bins();
    return 8 * (2 * b + 4 * bins + 4 * bins * std::uint64_t(r.order) + 2 * r.valid());
}

}  // namespace

std::uint64_t superletBytes(std::size_t n, const SuperletOptions &o)
{
    const Layout layout = layoutOf(n, o);
    std::vector<std::uint64_t> each;
    for (const Row &r : layout.rows)
        each.push_back(rowBytes(r));
    // Sorted largest first, because the peak comes when the costliest rows are in work on all
    // threads at once.
    std::sort(each.begin(), each.end(), std::greater<>());
    const std::size_t threads = std::min<std::size_t>(Executor::threadCount(), each.size());
    std::uint64_t bytes = 8 * std::uint64_t(layout.rows.size()) * (std::uint64_t(layout.cols) + 1);
    for (std::size_t i = 0; i < threads; ++i)
        bytes += each[i];
    return bytes;
}

SuperletMap superletsrun(std::size_t n, const SampleReader &read, const SuperletOptions &o, JobContext *job)
{
    const Layout layout = layoutOf(n, o);
    requireMemory(std::size_t(std::min<std::uint64_t>(superletBytes(n, o), SIZE_MAX)),
                  QStringLiteral("The superlet map's values and working windows"));
    SuperletMap map;
    map.rows = layout.rows.size();
    map.cols = layout.cols;
    for (const Row &r : layout.rows)
        map.y.push_back(r.f);

    // The mean of the finite samples, summed in order a piece at a time.
    double mean = 0;
    std::size_t finite = 0;
    {
        // Done before the parallel part, as every row subtracts the same mean. With no finite
        // sample the mean is 0.
        std::vector<double> piece(std::min<std::size_t>(n, std::size_t(1) << 16));
        for (std::size_t at = 0; at < n; at += piece.size()) {
            const std::size_t count = std::min(piece.size(), n - at);
            read(at, count, piece.data());
            for (std::size_t i = 0; i < count; ++i)
                if (std::isfinite(piece[i])) {
                    mean += piece[i];
                    ++finite;
                }
        }
        mean = finite ? mean / double(finite) : 0.0;
    }

    // Progress counts windows over all rows, rounded up per row: 100000 samples at 15784 valid
    // outputs make 7 windows.
    std::uint64_t total = 0;
    for (const Row &r : layout.rows)
        total += (n + r.valid() - 1) / r.valid();
    std::atomic<std::uint64_t> done{0};
    map.values.assign(map.rows * map.cols, 0.0);
    parallelFor(map.rows, 1, [&](std::size_t r0, std::size_t r1) {
        for (std::size_t r = r0; r < r1; ++r) {
            const Row &row = layout.rows[r];
            const std::size_t B = row.window, bins = row.bins(), L = row.valid(), h = row.half;
            // The row's forward plan serves the wavelets first and the signal afterwards, so the
            // wavelet spectra are copied out of its buffer.
            FftwR2C forward((long long)B);
            FftwC2R inverse((long long)B);
            // The spectra of each wavelet's real and imaginary parts, placed around sample 0.
            std::vector<std::complex<double>> spectra(2 * std::size_t(row.order) * bins);
            for (int i = 1; i <= row.order; ++i) {
                const double sigma = timeSpread(cyclesOf(o, i), row.f) * o.fs;
                const auto reach = std::ptrdiff_t(std::min(h, halfLength(sigma / o.fs, o.fs)));
                // A real tone splits into halves at +f and -f and the wavelet passes essentially
                // one of them, hence the 2 in the scale; dividing by the envelope's sum gives unit
                // gain.
                double sum = 0;
                for (std::ptrdiff_t j = -reach; j <= reach; ++j)
                    sum += std::exp(-0.5 * double(j * j) / (sigma * sigma));
                // Scaled so that a tone at the row's frequency gives its amplitude.
                const double scale = 2.0 / sum;
                for (int part = 0; part < 2; ++part) {
                    std::fill(forward.in(), forward.in() + B, 0.0);
                    for (std::ptrdiff_t j = -reach; j <= reach; ++j) {
                        const double envelope = scale * std::exp(-0.5 * double(j * j) / (sigma * sigma));
                        const double phase = 2 * std::numbers::pi * row.f * double(j) / o.fs;
                        // Negative offsets wrap to the end of the buffer, j = -1 to B - 1, which
                        // centres the wavelet on sample 0 and adds no delay.
                        const std::size_t at = j < 0 ? std::size_t(std::ptrdiff_t(B) + j) : std::size_t(j);
                        forward.in()[at] = envelope * (part == 0 ? std::cos(phase) : std::sin(phase));
                    }
                    forward.execute();
                    std::complex<double> *to = spectra.data() + (2 * std::size_t(i - 1) + std::size_t(part)) * bins;
                    for (std::size_t k = 0; k < bins; ++k)
                        to[k] = {forward.out()[k][0], forward.out()[k][1]};
                }
            }
            std::vector<double> logsum(L), real(L);
            double *out = map.values.data() + r * map.cols;
            // The bin being summed: [colStart, colEnd) of the samples.
            std::size_t col = 0, colStart = 0, colEnd = map.cols > 1 ? n / map.cols : n;
            double binSum = 0;
            for (std::size_t start = 0; start < n; start += L) {
                if (job && job->cancelRequested())
                    throw JobCancelled();
                const std::size_t len = std::min(L, n - start);
                // The window holds samples start - h .. start - h + B - 1, zeros outside the signal.
                double *in = forward.in();
                // In the first window with h = 300, first is -300, so 300 zeros lead and reading
                // starts at sample 0.
                const std::ptrdiff_t first = std::ptrdiff_t(start) - std::ptrdiff_t(h);
                const std::size_t lead = first < 0 ? std::size_t(-first) : 0;
                const std::size_t from = std::size_t(first + std::ptrdiff_t(lead));
                const std::size_t count = from < n ? std::min(B - lead, n - from) : 0;
                std::fill(in, in + lead, 0.0);
                read(from, count, in + lead);
                // With the mean removed, zero stands for the mean, both for non-finite samples and
                // for the padding outside the signal.
                std::transform(in + lead, in + lead + count, in + lead,
                               [mean](double v) { return std::isfinite(v) ? v - mean : 0.0; });
                std::fill(in + lead + count, in + B, 0.0);
                forward.execute();
                const fftw_complex *X = forward.out();
                std::fill(logsum.begin(), logsum.begin() + std::ptrdiff_t(len), 0.0);
                for (int i = 0; i < row.order; ++i)
                    for (int part = 0; part < 2; ++part) {
                        const std::complex<double> *K =
                            spectra.data() + (2 * std::size_t(i) + std::size_t(part)) * bins;
                        // The product is rebuilt for each part because FFTW's complex-to-real
                        // transform may destroy its input.
                        fftw_complex *y = inverse.in();
                        for (std::size_t k = 0; k < bins; ++k) {
                            const std::complex<double> v = std::complex<double>(X[k][0], X[k][1]) * K[k];
                            y[k][0] = v.real();
                            y[k][1] = v.imag();
                        }
                        inverse.execute();
                        const double *conv = inverse.out() + h;
                        if (part == 0) {
                            // Saved because the imaginary part's inverse transform overwrites the
                            // same output buffer.
                            std::copy(conv, conv + len, real.begin());
                        } else {
                            for (std::size_t t = 0; t < len; ++t) {
                                // FFTW's inverse is unnormalised, hence the division by B. The
                                // floor keeps the logarithm finite where the magnitude is zero.
                                const double mag = std::hypot(real[t], conv[t]) / double(B);
                                logsum[t] += std::log(std::max(mag, std::numeric_limits<double>::min()));
                            }
                        }
                    }
                for (std::size_t t = 0; t < len; ++t) {
                    const std::size_t at = start + t;
                    // The bin state lives outside the window loop, so a bin may span several
                    // windows. No sample reaches n, so the last bin is closed after the loop.
                    while (at >= colEnd) {
                        out[col] = binSum / double(colEnd - colStart);
                        binSum = 0;
                        ++col;
                        colStart = colEnd;
                        colEnd = col + 1 == map.cols ? n : (col + 1) * n / map.cols;
                    }
                    // The geometric mean over the orders: magnitudes 2 and 8 give 4. The bin then
                    // averages these arithmetically.
                    binSum += std::exp(logsum[t] / row.order);
                }
                const std::uint64_t now = done.fetch_add(1) + 1;
                if (job)
                    job->setProgress(int(100 * now / total));
            }
            out[col] = binSum / double(colEnd - colStart);
            if (o.basenorm) {
                double rowMean = 0;
                for (std::size_t c = 0; c < map.cols; ++c)
                    rowMean += out[c];
                rowMean /= double(map.cols);
                if (rowMean > 0)
                    for (std::size_t c = 0; c < map.cols; ++c)
                        out[c] /= rowMean;
            }
        }
    });
    map.extent = {0.0, double(n) / o.fs, map.y.front(), map.y.back()};
    return map;
}

SuperletMap superletsrun(std::span<const double> x, const SuperletOptions &o)
{
    // The lambda holds only a view, so the caller's samples must outlive the call, which runs
    // without a job and so without progress or cancelling.
    return superletsrun(
        x.size(), [x](std::size_t first, std::size_t count, double *out) { std::copy_n(x.data() + first, count, out); },
        o);
}

}  // namespace tvn::dsp
