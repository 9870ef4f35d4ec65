#pragma once
// Spectral estimation: the named windows (periodic or symmetric), detrending, and periodogram /
// Welch power spectra with density or spectrum scaling, one- or two-sided, on FFTW.
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

namespace tvn::dsp {

// Window names usable without parameters, in the order the periodogram dialog lists them.
// "hanning" is accepted as another name of "hann".
QStringList windowNames();

// A window of length n. `params` carries the shape parameters of the windows that need them
// (kaiser: beta; gaussian: std; general_gaussian: p, sig; general_hamming: alpha; tukey: alpha;
// exponential: center, tau; taylor: nbar, sll; general_cosine: the coefficients). `periodic`
// gives the DFT-even form used for spectra (length n + 1, last sample dropped).
std::vector<double> getWindow(const QString &name, long long n, bool periodic = true,
                              std::span<const double> params = {});

enum class Detrend { None, Constant, Linear };
// "constant"/"c", "linear"/"l"; ValueError otherwise.
Detrend detrendFromName(const QString &name);
// The periodogram dialog's choices: "none" -> no detrending, "default" and "mean" -> constant,
// "linear" -> linear. Other texts are passed to detrendFromName.
Detrend detrendFromDialogText(const QString &text);

// Removes the mean or the least-squares line, in place.
void detrend(std::span<double> data, Detrend type);

enum class Scaling { Density, Spectrum };
// "density" or "spectrum"; ValueError naming the value otherwise.
Scaling scalingFromName(const QString &name);

enum class Average { Mean, Median };

struct Spectrum {
    std::vector<double> freqs;
    std::vector<double> pxx;
};

struct WelchOptions {
    double fs = 1.0;
    QString window = QStringLiteral("hann");
    std::vector<double> windowParams;
    std::vector<double> windowValues;   // an explicit window; overrides `window` when not empty
    std::optional<long long> nperseg;   // none: 256 (or the window's length)
    std::optional<long long> noverlap;  // none: nperseg / 2
    std::optional<long long> nfft;      // none: nperseg
    Detrend detrend = Detrend::Constant;
    bool returnOnesided = true;
    Scaling scaling = Scaling::Density;
    Average average = Average::Mean;
};

Spectrum welch(std::span<const double> x, const WelchOptions &options = {});

struct PeriodogramOptions {
    double fs = 1.0;
    QString window = QStringLiteral("boxcar");
    std::vector<double> windowParams;
    std::optional<long long> nfft;  // none: the signal's length
    Detrend detrend = Detrend::Constant;
    bool returnOnesided = true;
    Scaling scaling = Scaling::Density;
};

// One windowed segment: a signal longer than nfft is cut to its first nfft samples, a shorter one
// is windowed at its own length and zero-padded to nfft.
Spectrum periodogram(std::span<const double> x, const PeriodogramOptions &options = {});

// Frequencies of an n-point transform at sampling rate fs, in transform order / one-sided.
std::vector<double> fftfreq(long long n, double fs);
std::vector<double> rfftfreq(long long n, double fs);

// Sum with the pairwise scheme of the array library the results are checked against.
double pairwiseSum(std::span<const double> v);

}  // namespace tvn::dsp
