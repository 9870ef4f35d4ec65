#pragma once
// Linear filtering kernels: direct-form II transposed (lfilter), cascaded second-order sections
// (sosfilt), their steady-state initial conditions and zero-phase forward-backward filtering with
// odd/even/constant end extension or Gustafsson's initial conditions.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "dsp/iirdesign.h"

namespace tvn::dsp {

enum class PadType { None, Odd, Even, Constant };
enum class FiltfiltMethod { Pad, Gust };

// "pad" or "gust"; ValueError otherwise.
FiltfiltMethod filtfiltMethodFromName(const QString &name);
// "odd", "even", "constant" or "none"; ValueError otherwise.
PadType padTypeFromName(const QString &name);

// A fresh output of n samples, prepared for long results (huge pages, faulted in by all cores).
std::vector<double> filterOutput(size_t n);

// Filters x into y (same length; y may alias x). zi, when given, holds max(len a, len b) - 1
// states and receives the final states. Coefficients are normalised by a[0].
void lfilter(std::span<const double> b, std::span<const double> a, std::span<const double> x, std::span<double> y,
             std::span<double> zi = {});
std::vector<double> lfilter(std::span<const double> b, std::span<const double> a, std::span<const double> x);

// Initial states for the steady state of the step response.
std::vector<double> lfilterZi(std::span<const double> b, std::span<const double> a);

// Cascade of sections; zi holds 2 states per section (row-major) and receives the final states.
void sosfilt(const SosMatrix &sos, std::span<const double> x, std::span<double> y, std::span<double> zi = {});
std::vector<double> sosfilt(const SosMatrix &sos, std::span<const double> x);
std::vector<double> sosfiltZi(const SosMatrix &sos);

// sosfilt (zero initial state) over a trace `length` samples long handed over in order in pieces,
// in place, with the numbers of one sosfilt call over the whole trace, so a long trace can be
// low-passed without holding it whole, and any range of it made again later. Every piece but the last is a multiple of
// pieceAlign() long.
class SosfiltStream {
public:
    SosfiltStream(const SosMatrix &sos, std::size_t length);
    ~SosfiltStream();
    SosfiltStream(const SosfiltStream &) = delete;
    SosfiltStream &operator=(const SosfiltStream &) = delete;
    static std::size_t pieceAlign();
    // The next piece, filtered in place; ValueError for a piece out of line.
    void filter(std::span<double> xy);

    // Output samples [lo, hi) again, once the pieces up to hi have been filtered, with the same
    // numbers: `in` holds the input samples from rangeStart(lo) up to hi. The state carried into
    // each block of pieceAlign() samples is kept for this (2 doubles per section per block).
    // Thread-safe beside other range calls; ValueError for samples not filtered yet.
    static std::size_t rangeStart(std::size_t lo);
    void range(const double *in, std::size_t lo, std::size_t hi, double *out) const;
    // Bytes of the kept states.
    std::size_t keptBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

struct FiltfiltOptions {
    PadType padtype = PadType::Odd;
    std::optional<long long> padlen;  // none: 3 * number of taps
    FiltfiltMethod method = FiltfiltMethod::Pad;
    std::optional<long long> irlen;  // Gustafsson only: impulse response length to use
};

std::vector<double> filtfilt(std::span<const double> b, std::span<const double> a, std::span<const double> x,
                             const FiltfiltOptions &options = {});
// Writes into out (size of x); lets big traces avoid another allocation.
void filtfilt(std::span<const double> b, std::span<const double> a, std::span<const double> x, std::span<double> out,
              const FiltfiltOptions &options = {});

std::vector<double> sosfiltfilt(const SosMatrix &sos, std::span<const double> x, PadType padtype = PadType::Odd,
                                std::optional<long long> padlen = std::nullopt);
void sosfiltfilt(const SosMatrix &sos, std::span<const double> x, std::span<double> out, PadType padtype = PadType::Odd,
                 std::optional<long long> padlen = std::nullopt);

}  // namespace tvn::dsp
