/*
 * Discrete wavelet transforms over a built-in table of filter banks, for one level or several.
 * wavelet() and waveletModeFromName turn names into a filter bank and a boundary mode, which dwt
 * and idwt use for a single step. Periodization has its own pair of routines that wrap indices
 * around; the other modes extend the signal beyond its ends and share one pair. wavedec repeats
 * dwt on the approximation, and waverec undoes that with idwt, so both need the same wavelet and
 * mode.
 */
#include "dsp/wavelet.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include <QHash>

#include "base/errors.h"

namespace tvn::dsp {

namespace {

const std::vector<Wavelet> &table()
{
    // Built on first use and kept until the program ends, so the pointers in wavelet()'s index and
    // the references it returns stay valid.
    static const std::vector<Wavelet> t = {
#include "dsp/data/wavelet_filters.inc"
    };
    return t;
}

// The extension values beyond one end, by distance 1, 2, ... (count of them). `left` chooses the
// end; the values follow the library's boundary loops, repeating as far as needed.
std::vector<double> extension(std::span<const double> x, WaveletMode mode, bool left, long long count)
{
    // x needs at least one sample, or the repeating modes would never fill e; dwt refuses empty
    // input before it gets here.
    const long long n = (long long)x.size();
    std::vector<double> e;
    e.reserve(size_t(std::max(count, 0LL)));
    auto at = [&](long long k) { return left ? x[size_t(k)] : x[size_t(n - 1 - k)]; };  // k-th from that end
    switch (mode) {
    case WaveletMode::Zero:
        e.assign(size_t(count), 0.0);
        break;
    case WaveletMode::Constant:
        e.assign(size_t(count), at(0));
        break;
    case WaveletMode::Smooth:
        if (n < 2) {
            e.assign(size_t(count), at(0));
        } else {
            // Continues the straight line through the two outermost samples: 1, 2, 4 goes on to
            // the right as 6, 8, 10.
            for (long long k = 1; k <= count; ++k)
                e.push_back(at(0) + double(k) * (at(0) - at(1)));
        }
        break;
    case WaveletMode::Symmetric:
        // The edge sample is repeated: to the left of 1, 2, 3 come 1, 2, 3, 3, 2, 1, counted
        // outwards.
        while ((long long)e.size() < count) {
            for (long long k = 0; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(k));
            for (long long k = 0; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(n - 1 - k));
        }
        break;
    case WaveletMode::Antisymmetric:
        // Like the symmetric case with every other copy negated: -1, -2, -3, 3, 2, 1 to the left
        // of 1, 2, 3.
        while ((long long)e.size() < count) {
            for (long long k = 0; k < n && (long long)e.size() < count; ++k)
                e.push_back(-at(k));
            for (long long k = 0; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(n - 1 - k));
        }
        break;
    case WaveletMode::Reflect:
        // A single sample has no neighbour to mirror, and the loop below would add nothing and
        // never end.
        if (n == 1) {
            e.assign(size_t(count), at(0));
            break;
        }
        // The edge sample is not repeated: to the left of 1, 2, 3 come 2, 3, 2, 1, 2, 3. Each pass
        // starts at k = 1 so that the turning points appear once.
        while ((long long)e.size() < count) {
            for (long long k = 1; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(k));
            for (long long k = 1; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(n - 1 - k));
        }
        break;
    case WaveletMode::Antireflect: {
        if (n == 1) {
            e.assign(size_t(count), at(0));
            break;
        }
        // Each leg mirrors the signal through the last value reached, kept in edge, so the
        // extension carries on the trend: 1, 2, 4 goes on to the left as 0, -2, -4, -5.
        double edge = at(0), tmp = 0;
        for (long long k = 1; k < n && (long long)e.size() < count; ++k) {
            tmp = edge - (at(k) - at(0));
            e.push_back(tmp);
        }
        edge = tmp;
        while ((long long)e.size() < count) {
            for (long long k = 1; k < n && (long long)e.size() < count; ++k) {
                tmp = edge + (at(n - 1 - k) - at(n - 1));
                e.push_back(tmp);
            }
            edge = tmp;
            for (long long k = 1; k < n && (long long)e.size() < count; ++k) {
                tmp = edge - (at(k) - at(0));
                e.push_back(tmp);
            }
            edge = tmp;
        }
        break;
    }
    case WaveletMode::Periodic:
        // Counted outwards, so the left side of 1, 2, 3 reads 3, 2, 1, 3.
        while ((long long)e.size() < count)
            for (long long k = 0; k < n && (long long)e.size() < count; ++k)
                e.push_back(at(n - 1 - k));
        break;
    // No values are needed: the periodization routines wrap the index themselves.
    case WaveletMode::Periodization:
        break;
    }
    return e;
}

// Every second sample (from index 1) of the full convolution of the extended signal with f.
std::vector<double> downsample(std::span<const double> x, std::span<const double> f, WaveletMode mode)
{
    const long long n = (long long)x.size(), F = (long long)f.size();
    // The filter reaches at most F - 1 samples past either end. With n = 8 and F = 4 the outputs
    // sit at 1, 3, 5, 7, 9 and read positions -2 to 9.
    const long long ext = F - 1;
    const std::vector<double> le = extension(x, mode, true, ext), re = extension(x, mode, false, ext);
    auto value = [&](long long m) {
        if (m < 0)
            return le[size_t(-m - 1)];
        if (m >= n)
            return re[size_t(m - n)];
        return x[size_t(m)];
    };
    const long long outLen = (n + F - 1) / 2;
    std::vector<double> out(static_cast<size_t>(outLen));
    for (long long o = 0; o < outLen; ++o) {
        const long long i = 2 * o + 1;
        double s = 0;
        for (long long j = 0; j < F; ++j)
            s += f[size_t(j)] * value(i - j);
        out[size_t(o)] = s;
    }
    return out;
}

std::vector<double> downsamplePeriodization(std::span<const double> x, std::span<const double> f)
{
    const long long n = (long long)x.size(), F = (long long)f.size();
    // An odd signal is made even by repeating its last sample before wrapping: with n = 5,
    // position 5 reads x[4] and position 6 reads x[0].
    const long long padded = n + (n % 2);
    auto value = [&](long long m) {
        long long r = m % padded;
        if (r < 0)
            r += padded;
        return r < n ? x[size_t(r)] : x[size_t(n - 1)];
    };
    const long long outLen = (n + 1) / 2;
    std::vector<double> out(static_cast<size_t>(outLen));
    for (long long o = 0; o < outLen; ++o) {
        // Starting at F / 2 fixes the phase that upsampleAddPeriodization undoes; changing one
        // without the other shifts the rebuilt signal.
        const long long i = F / 2 + 2 * o;
        double s = 0;
        for (long long j = 0; j < F; ++j)
            s += f[size_t(j)] * value(i - j);
        out[size_t(o)] = s;
    }
    return out;
}

// Adds the valid part of the upsampled convolution of c with f to out.
void upsampleAdd(std::span<const double> c, std::span<const double> f, std::vector<double> &out)
{
    const long long n = (long long)c.size(), F = (long long)f.size();
    // Only positions where the filter lies fully on the coefficients are used. With n = 5 and F =
    // 4, i runs from 1 to 4 and gives 8 values, the 2n - F + 2 that idwt allocates. Even taps make
    // the even outputs and odd taps the odd ones.
    for (long long o = 0, i = F / 2 - 1; i < n; ++i, o += 2) {
        double se = 0, so = 0;
        for (long long j = 0; j < F / 2; ++j) {
            se += f[size_t(2 * j)] * c[size_t(i - j)];
            so += f[size_t(2 * j + 1)] * c[size_t(i - j)];
        }
        out[size_t(o)] += se;
        out[size_t(o + 1)] += so;
    }
}

void upsampleAddPeriodization(std::span<const double> c, std::span<const double> f, std::vector<double> &out)
{
    const long long n = (long long)c.size(), F = (long long)f.size();
    const long long start = F / 4;
    // When F / 2 is even the output pairs start at an odd index. With F = 4 the first pair lands
    // on 2n - 1 and 0, the next on 1 and 2.
    const long long s = (F / 2) % 2 == 0 ? 1 : 0;
    const long long end = n + start - s;
    // Runs exactly n times, so the pairs cover each of the 2n outputs once. n must not be 0
    // because of the modulo; idwt skips empty arrays.
    for (long long i = start - s; i < end; ++i) {
        double se = 0, so = 0;
        for (long long j = 0; j < F / 2; ++j) {
            long long m = (i - j) % n;
            if (m < 0)
                m += n;
            se += f[size_t(2 * j)] * c[size_t(m)];
            so += f[size_t(2 * j + 1)] * c[size_t(m)];
        }
        long long oe = (2 * (i - start) + s) % (2 * n);
        if (oe < 0)
            oe += 2 * n;
        out[size_t(oe)] += se;
        out[size_t((oe + 1) % (2 * n))] += so;
    }
}

}  // namespace

QStringList discreteWaveletNames()
{
    QStringList names;
    for (const Wavelet &w : table())
        names << QString::fromLatin1(w.name);
    return names;
}

QStringList waveletNames()
{
    // The continuous ones have no filter bank here; they are named so that a list of every
    // wavelet reads as the library's.
    QStringList names = discreteWaveletNames();
    // These names are for listing only: wavelet() looks names up in table() and does not consult
    // this list.
    for (int k = 1; k <= 8; ++k)
        names << QStringLiteral("gaus%1").arg(k) << QStringLiteral("cgau%1").arg(k);
    names << QStringLiteral("mexh") << QStringLiteral("morl") << QStringLiteral("shan") << QStringLiteral("fbsp")
          << QStringLiteral("cmor");
    // the library's order: by the first two letters, then the length, then the name
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        // Length before text puts db2 ahead of db10, which plain text order would reverse.
        return std::make_tuple(a.left(2), a.size(), a) < std::make_tuple(b.left(2), b.size(), b);
    });
    return names;
}

QStringList waveletModeNames()
{
    // The order matters: waveletModeFromName casts a position in this list to WaveletMode, so it
    // must match the enum's values.
    return {"zero",          "constant", "symmetric",     "periodic",   "smooth",
            "periodization", "reflect",  "antisymmetric", "antireflect"};
}

const Wavelet &wavelet(const QString &name)
{
    // Maps each name to its entry in table(), built once. The lookup is exact, including case.
    static const QHash<QString, const Wavelet *> index = [] {
        QHash<QString, const Wavelet *> h;
        for (const Wavelet &w : table())
            h.insert(QString::fromLatin1(w.name), &w);
        return h;
    }();
    const auto it = index.constFind(name);
    if (it == index.constEnd())
        throw ValueError(QStringLiteral("Unknown wavelet name '%1', check wavelist() for the list of available "
                                        "builtin wavelets.")
                             .arg(name));
    return **it;
}

WaveletMode waveletModeFromName(const QString &name)
{
    const QStringList names = waveletModeNames();
    const qsizetype i = names.indexOf(name);
    if (i < 0)
        throw ValueError(QStringLiteral("Unknown mode name '%1'.").arg(name));
    return WaveletMode(i);
}

long long dwtMaxLevel(long long dataLen, long long filterLen)
{
    // Shorter data would give a negative logarithm, and a one-tap filter a division by zero.
    if (filterLen < 2 || dataLen < filterLen - 1)
        return 0;
    // The largest level at which (filterLen - 1) * 2^level still fits in the data: 1000 samples
    // and 8 taps give 1000 / 7 = 142.9, so level 7.
    return (long long)std::floor(std::log2(double(dataLen) / double(filterLen - 1)));
}

long long dwtCoeffLen(long long dataLen, long long filterLen, WaveletMode mode)
{
    // Must agree with the output lengths of the two downsampling routines: 9 samples and 4 taps
    // give 5 here and 6 in the other modes.
    if (mode == WaveletMode::Periodization)
        return dataLen / 2 + dataLen % 2;
    return (dataLen + filterLen - 1) / 2;
}

DwtCoeffs dwt(std::span<const double> x, const Wavelet &w, WaveletMode mode)
{
    if (x.empty())
        throw ValueError("Input data must have at least one element.");
    if (mode == WaveletMode::Periodization)
        return {downsamplePeriodization(x, w.decLo), downsamplePeriodization(x, w.decHi)};
    return {downsample(x, w.decLo, mode), downsample(x, w.decHi, mode)};
}

std::vector<double> idwt(std::span<const double> a, std::span<const double> d, const Wavelet &w, WaveletMode mode)
{
    if (a.empty() && d.empty())
        throw ValueError("At least one coefficient parameter must be specified.");
    if (!a.empty() && !d.empty() && a.size() != d.size())
        throw ValueError("Shape of coefficients mismatch");
    // Either array may be empty and then counts as zeros; the length comes from the other one.
    const long long n = (long long)std::max(a.size(), d.size());
    const long long F = w.recLen();
    // An odd input length is not recovered: 9 samples and 4 taps give 6 coefficients, which
    // rebuild 10 samples.
    const long long outLen = mode == WaveletMode::Periodization ? 2 * n : 2 * n - F + 2;
    if (outLen < 1 || (mode != WaveletMode::Periodization && n < F / 2))
        throw ValueError("Invalid coefficient arrays length for specified wavelet. Wavelet and mode must be the "
                         "same as used for decomposition.");
    std::vector<double> out(static_cast<size_t>(outLen), 0.0);
    // Both routines add into out, so it starts at zero and the low and high branches sum to the
    // result.
    if (mode == WaveletMode::Periodization) {
        if (!a.empty())
            upsampleAddPeriodization(a, w.recLo, out);
        if (!d.empty())
            upsampleAddPeriodization(d, w.recHi, out);
    } else {
        if (!a.empty())
            upsampleAdd(a, w.recLo, out);
        if (!d.empty())
            upsampleAdd(d, w.recHi, out);
    }
    return out;
}

std::vector<std::vector<double>> wavedec(std::span<const double> x, const Wavelet &w, WaveletMode mode,
                                         std::optional<long long> level)
{
    const long long maxLevel = dwtMaxLevel((long long)x.size(), w.decLen());
    // A given level is used as it is, not limited to maxLevel. Level 0 returns just a copy of the
    // signal.
    const long long lv = level ? *level : maxLevel;
    if (lv < 0)
        throw ValueError(QStringLiteral("Level value of %1 is too low . Minimum level is 0.").arg(lv));
    std::vector<std::vector<double>> details;
    std::vector<double> a(x.begin(), x.end());
    for (long long i = 0; i < lv; ++i) {
        DwtCoeffs c = dwt(a, w, mode);
        details.push_back(std::move(c.d));
        a = std::move(c.a);
    }
    std::vector<std::vector<double>> out;
    out.push_back(std::move(a));
    // Details were collected finest first and are reversed here, so three levels come out as
    // approximation, d3, d2, d1, the order waverec expects.
    for (auto it = details.rbegin(); it != details.rend(); ++it)
        out.push_back(std::move(*it));
    return out;
}

std::vector<double> waverec(const std::vector<std::vector<double>> &coeffs, const Wavelet &w, WaveletMode mode)
{
    if (coeffs.empty())
        throw ValueError("Coefficient list too short (minimum 1 arrays required).");
    std::vector<double> a = coeffs[0];
    for (size_t k = 1; k < coeffs.size(); ++k) {
        const std::vector<double> &d = coeffs[k];
        // A rebuilt approximation can be one longer than the next detail. In a non-periodization
        // mode, 16 samples and 4 taps give 9, then 6 coefficients; the 6 rebuild 10, and the extra
        // one is dropped to match the 9. The final result is not trimmed.
        if (a.size() == d.size() + 1)
            a.resize(d.size());
        else if (a.size() != d.size())
            throw ValueError("coefficient shape mismatch");
        a = idwt(a, d, w, mode);
    }
    return a;
}

}  // namespace tvn::dsp
