#pragma once
// Digital IIR filter design (Butterworth and Bessel) through analog prototypes, frequency
// transforms and the bilinear transform. The steps and their order of operations follow the usual
// zpk route so that the coefficients agree with the reference designs to rounding.
#include <array>
#include <complex>
#include <span>
#include <vector>

#include <QString>

namespace tvn::dsp {

using cplx = std::complex<double>;

enum class BandType { Lowpass, Highpass, Bandpass, Bandstop };
enum class BesselNorm { Phase, Delay, Mag };

// Zeros, poles and gain.
struct Zpk {
    std::vector<cplx> z;
    std::vector<cplx> p;
    double k = 1.0;
};

// Transfer function b(z)/a(z), coefficients in descending powers.
struct TransferFunction {
    std::vector<double> b;
    std::vector<double> a;
};

// Second-order sections, each row b0 b1 b2 a0 a1 a2.
using Section = std::array<double, 6>;
using SosMatrix = std::vector<Section>;

// "lowpass", "highpass", "bandpass", "bandstop" (and the short aliases); ValueError otherwise.
BandType bandTypeFromName(const QString &name);
BesselNorm besselNormFromName(const QString &name);

Zpk buttap(int order);
Zpk besselap(int order, BesselNorm norm = BesselNorm::Phase);
// Elliptic (Cauer) prototype: passband ripple rp dB, stopband attenuation rs dB.
Zpk ellipap(int order, double rp, double rs);

Zpk lp2lpZpk(const Zpk &f, double wo);
Zpk lp2hpZpk(const Zpk &f, double wo);
Zpk lp2bpZpk(const Zpk &f, double wo, double bw);
Zpk lp2bsZpk(const Zpk &f, double wo, double bw);
Zpk bilinearZpk(const Zpk &f, double fs);

// Digital design from an analog prototype; wn holds one (low/high) or two (band) frequencies
// normalised to Nyquist, each strictly inside (0, 1).
Zpk iirDigital(const Zpk &prototype, std::span<const double> wn, BandType band);

Zpk butterZpk(int order, std::span<const double> wn, BandType band);
Zpk besselZpk(int order, std::span<const double> wn, BandType band, BesselNorm norm = BesselNorm::Phase);

// Polynomial with the given roots, highest power first (leading 1).
std::vector<cplx> polyFromRoots(std::span<const cplx> roots);
TransferFunction zpk2tf(const Zpk &f);
// Sections paired "nearest": the poles closest to the unit circle go last, each with its
// nearest zeros; the gain sits in the first section.
SosMatrix zpk2sos(const Zpk &f);

TransferFunction butter(int order, std::span<const double> wn, BandType band);
TransferFunction bessel(int order, std::span<const double> wn, BandType band, BesselNorm norm = BesselNorm::Phase);
TransferFunction ellip(int order, double rp, double rs, std::span<const double> wn, BandType band);
SosMatrix butterSos(int order, std::span<const double> wn, BandType band);
SosMatrix besselSos(int order, std::span<const double> wn, BandType band, BesselNorm norm = BesselNorm::Phase);

}  // namespace tvn::dsp
