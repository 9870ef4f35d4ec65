#pragma once
// Zero-phase Butterworth and Bessel filtering of traces, and the chunked trace filter that the
// channel's filter runner uses. The design is in transfer-function form and the filtering runs
// forward and backward, so results have the trace's length and no phase shift.
//
// Arguments the filter dialog sends arrive as variants: parameters of fixed integer type refuse
// floating-point values, and band-stop bands must be lists (QVariantList).
#include <optional>
#include <span>
#include <vector>

#include <QObject>
#include <QString>
#include <QVariant>

namespace tvn::dsp {

std::vector<double> butter_lowpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                          const QVariant &order = 5, const QVariant &method = QStringLiteral("pad"));
std::vector<double> butter_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method = QStringLiteral("pad"));
std::vector<double> butter_bandpass_filter(std::span<const double> signal, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order = 4,
                                           const QVariant &method = QStringLiteral("pad"));
std::vector<double> butter_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order,
                                           const QVariant &method = QStringLiteral("pad"));
std::vector<double> bessel_low_pass_filter(std::span<const double> signal, const QVariant &cutoff_freq,
                                           const QVariant &fs, const QVariant &order,
                                           const QVariant &method = QStringLiteral("pad"));
std::vector<double> bessel_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method = QStringLiteral("pad"));
std::vector<double> bessel_band_pass_filter(std::span<const double> signal, const QVariant &passband_range,
                                            const QVariant &fs, const QVariant &order = 4,
                                            const QVariant &method = QStringLiteral("pad"));
std::vector<double> bessel_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order,
                                           const QVariant &method = QStringLiteral("pad"));

// Picks the filter function from `filtertype`/`btype` of the settings record and filters one
// piece; none when no function matches. Keys are read only as far as the choice needs them.
std::optional<std::vector<double>> filterobj(const QVariant &parms, std::span<const double> data, const QVariant &fs);

// Consecutive, non-overlapping views of data: pieces of `segment` samples, the last one holding
// segment + 1 to 2 * segment; the whole of data when it has at most 2 * segment samples.
std::vector<std::span<const double>> splitgroup(std::span<const double> data, long long segment = 1000000);

// Filters a trace piece by piece (pieces of 100000 samples, each with its own end extension)
// and joins the pieces. The trace is viewed, not copied: it must outlive the object. Every piece
// is filtered in float64; `runInto` a float32 output rounds each value once, so a single-precision
// trace is filtered without a float64 copy of its whole length.
class TvnFilter : public QObject {
    Q_OBJECT
public:
    // parm: a settings record (map) or null; anything else is a TypeError naming `parm`.
    explicit TvnFilter(std::optional<std::span<const double>> data = std::nullopt, const QVariant &parm = {},
                       const QVariant &fs = 100000, QObject *parent = nullptr);
    // Single-precision samples, filtered in float64 a piece at a time (no full-length copy).
    TvnFilter(std::span<const float> data, const QVariant &parm, const QVariant &fs = 100000,
              QObject *parent = nullptr);

    std::optional<std::span<const double>> data() const { return m_data; }
    const QVariant &parm() const { return m_parm; }
    const QVariant &fs() const { return m_fs; }

    std::vector<double> run() const;
    // The same result written into out (out.size() == the trace's length).
    void runInto(std::span<double> out) const;
    void runInto(std::span<float> out) const;

private:
    template <class Out> void filterPieces(std::span<Out> out) const;

    std::optional<std::span<const double>> m_data;
    std::optional<std::span<const float>> m_single;
    QVariant m_parm;
    QVariant m_fs;
};

}  // namespace tvn::dsp
