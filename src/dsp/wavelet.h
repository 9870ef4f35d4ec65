#pragma once
// Discrete wavelet transform: single-level dwt/idwt and the multilevel wavedec/waverec with the
// signal-extension modes of the usual wavelet library, over built-in filter banks of every
// discrete wavelet family (Haar, Daubechies, Symlets, Coiflets, biorthogonal, reverse
// biorthogonal, discrete Meyer).
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

namespace tvn::dsp {

struct Wavelet {
    const char *name;
    bool orthogonal;
    std::vector<double> decLo, decHi, recLo, recHi;
    long long decLen() const { return (long long)decLo.size(); }
    long long recLen() const { return (long long)recLo.size(); }
};

enum class WaveletMode {
    Zero,
    Constant,
    Symmetric,
    Periodic,
    Smooth,
    Periodization,
    Reflect,
    Antisymmetric,
    Antireflect
};

// The discrete wavelet names, in the library's order.
QStringList discreteWaveletNames();
// Every wavelet name the library knows, discrete and continuous, in the library's order.
QStringList waveletNames();
// The extension mode names, in the library's order.
QStringList waveletModeNames();
// ValueError for an unknown (or continuous) wavelet name.
const Wavelet &wavelet(const QString &name);
WaveletMode waveletModeFromName(const QString &name);

// Deepest level at which the filter still fits: floor(log2(n / (filter length - 1))), 0 when it does not fit.
long long dwtMaxLevel(long long dataLen, long long filterLen);
long long dwtCoeffLen(long long dataLen, long long filterLen, WaveletMode mode);

struct DwtCoeffs {
    std::vector<double> a, d;
};
DwtCoeffs dwt(std::span<const double> x, const Wavelet &w, WaveletMode mode);
// Either band may be empty (treated as absent); ValueError on mismatched lengths.
std::vector<double> idwt(std::span<const double> a, std::span<const double> d, const Wavelet &w, WaveletMode mode);

// [approximation, coarsest detail, ..., finest detail]; level none: the deepest useful level.
std::vector<std::vector<double>> wavedec(std::span<const double> x, const Wavelet &w, WaveletMode mode,
                                         std::optional<long long> level = std::nullopt);
std::vector<double> waverec(const std::vector<std::vector<double>> &coeffs, const Wavelet &w, WaveletMode mode);

}  // namespace tvn::dsp
