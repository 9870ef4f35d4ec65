#include "dsp/filter.h"

#include <cmath>

#include "base/errors.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"
#include "dsp/params.h"

namespace tvn {

using namespace tvn::dsp;

namespace {

enum class Design { Butter, Bessel };

int designOrder(const QVariant &order)
{
    const double n = requireNumber(order, "order");
    if (!(n >= 0) || std::floor(n) != n || n > 1000)
        throw ValueError("Filter order must be a nonnegative integer");
    return int(n);
}

double nyquist(const QVariant &fs)
{
    const double nyq = 0.5 * requireNumber(fs, "fs");
    if (nyq == 0.0)
        throw ValueError("float division by zero");
    return nyq;
}

// The two band edges of any two-number sequence (a QVariantList or a typed list of numbers).
std::vector<double> bandEdges(const QVariant &range)
{
    QVariantList items;
    if (range.typeId() == QMetaType::QVariantList) {
        items = range.toList();
    } else if (range.canConvert<QList<double>>() && range.typeId() != QMetaType::QString) {
        for (double v : range.value<QList<double>>())
            items.append(v);
    } else {
        throw TypeError(QStringLiteral("passband_range must be a sequence of two numbers, not %1")
                            .arg(QLatin1String(range.isValid() ? range.typeName() : "None")));
    }
    if (items.size() < 2)
        throw IndexError("list index out of range");
    return {requireNumber(items[0], "passband_range"), requireNumber(items[1], "passband_range")};
}

void designAndFilter(std::span<const double> data, std::vector<double> wn, BandType band, Design design,
                     const QVariant &order, const QVariant &method, std::span<double> out)
{
    const int n = designOrder(order);
    const TransferFunction tf = design == Design::Butter ? butter(n, wn, band) : bessel(n, wn, band, BesselNorm::Phase);
    FiltfiltOptions opt;
    opt.method = filtfiltMethodFromName(requireText(method, "method"));
    filtfilt(tf.b, tf.a, data, out, opt);
}

void singleCutoff(std::span<const double> data, const QVariant &cutoff, const char *cutoffName, const QVariant &fs,
                  BandType band, Design design, const QVariant &order, const QVariant &method, std::span<double> out)
{
    const double nyq = nyquist(fs);
    const double wn = requireNumber(cutoff, cutoffName) / nyq;
    designAndFilter(data, {wn}, band, design, order, method, out);
}

void band(std::span<const double> data, const QVariant &range, const QVariant &fs, BandType bandType, Design design,
          const QVariant &order, const QVariant &method, std::span<double> out)
{
    const double nyq = nyquist(fs);
    const std::vector<double> edges = bandEdges(range);
    designAndFilter(data, {edges[0] / nyq, edges[1] / nyq}, bandType, design, order, method, out);
}

std::vector<double> output(std::span<const double> data)
{
    return std::vector<double>(data.size());
}

void requireList(const QVariant &v, const char *name)
{
    if (v.typeId() != QMetaType::QVariantList)
        throw TypeError(QStringLiteral("%1 must be a list, not %2")
                            .arg(QLatin1String(name), QLatin1String(v.isValid() ? v.typeName() : "None")));
}

// The eight dispatch rows, writing into out. Returns false when no row matches.
bool filterobjInto(const ParamRecord &p, std::span<const double> data, const QVariant &fs, std::span<double> out)
{
    struct Row {
        const char *filtertype;
        const char *btype;
    };
    static const Row rows[] = {{"butter", "lowpass"},  {"butter", "highpass"}, {"butter", "bandpass"},
                               {"butter", "bandstop"}, {"bessel", "lowpass"},  {"bessel", "highpass"},
                               {"bessel", "bandpass"}, {"bessel", "bandstop"}};
    for (int r = 0; r < 8; ++r) {
        if (p.value("filtertype") != QVariant(QString::fromLatin1(rows[r].filtertype)))
            continue;
        if (p.value("btype") != QVariant(QString::fromLatin1(rows[r].btype)))
            continue;
        QVariant freq;
        if (r % 4 == 0) {
            freq = p.value("low");
        } else if (r % 4 == 1) {
            freq = p.value("high");
        } else {
            const QVariant low = p.value("low");
            freq = QVariantList{low, p.value("high")};
        }
        const QVariant order = p.value("order");
        const QVariant method = p.value("padmethod");
        switch (r) {
        case 0:
            requireInteger(freq, "cutoff"), requireInteger(fs, "fs"), requireInteger(order, "order");
            singleCutoff(data, freq, "cutoff", fs, BandType::Lowpass, Design::Butter, order, method, out);
            break;
        case 1:
            requireInteger(freq, "cutoff"), requireInteger(fs, "fs");
            singleCutoff(data, freq, "cutoff", fs, BandType::Highpass, Design::Butter, order, method, out);
            break;
        case 2:
            band(data, freq, fs, BandType::Bandpass, Design::Butter, order, method, out);
            break;
        case 3:
            requireList(freq, "passband_range"), requireInteger(fs, "fs");
            band(data, freq, fs, BandType::Bandstop, Design::Butter, order, method, out);
            break;
        case 4:
            singleCutoff(data, freq, "cutoff_freq", fs, BandType::Lowpass, Design::Bessel, order, method, out);
            break;
        case 5:
            requireInteger(freq, "cutoff"), requireInteger(fs, "fs");
            singleCutoff(data, freq, "cutoff", fs, BandType::Highpass, Design::Bessel, order, method, out);
            break;
        case 6:
            band(data, freq, fs, BandType::Bandpass, Design::Bessel, order, method, out);
            break;
        case 7:
            requireList(freq, "passband_range"), requireInteger(fs, "fs");
            band(data, freq, fs, BandType::Bandstop, Design::Bessel, order, method, out);
            break;
        }
        return true;
    }
    return false;
}

}  // namespace

std::vector<double> butter_lowpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                          const QVariant &order, const QVariant &method)
{
    requireInteger(cutoff, "cutoff");
    requireInteger(fs, "fs");
    requireInteger(order, "order");
    auto out = output(data);
    singleCutoff(data, cutoff, "cutoff", fs, BandType::Lowpass, Design::Butter, order, method, out);
    return out;
}

std::vector<double> butter_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method)
{
    requireInteger(cutoff, "cutoff");
    requireInteger(fs, "fs");
    auto out = output(data);
    singleCutoff(data, cutoff, "cutoff", fs, BandType::Highpass, Design::Butter, order, method, out);
    return out;
}

std::vector<double> butter_bandpass_filter(std::span<const double> signal, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    auto out = output(signal);
    band(signal, passband_range, fs, BandType::Bandpass, Design::Butter, order, method, out);
    return out;
}

std::vector<double> butter_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    requireList(passband_range, "passband_range");
    requireInteger(fs, "fs");
    auto out = output(data);
    band(data, passband_range, fs, BandType::Bandstop, Design::Butter, order, method, out);
    return out;
}

std::vector<double> bessel_low_pass_filter(std::span<const double> signal, const QVariant &cutoff_freq,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    auto out = output(signal);
    singleCutoff(signal, cutoff_freq, "cutoff_freq", fs, BandType::Lowpass, Design::Bessel, order, method, out);
    return out;
}

std::vector<double> bessel_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method)
{
    requireInteger(cutoff, "cutoff");
    requireInteger(fs, "fs");
    auto out = output(data);
    singleCutoff(data, cutoff, "cutoff", fs, BandType::Highpass, Design::Bessel, order, method, out);
    return out;
}

std::vector<double> bessel_band_pass_filter(std::span<const double> signal, const QVariant &passband_range,
                                            const QVariant &fs, const QVariant &order, const QVariant &method)
{
    auto out = output(signal);
    band(signal, passband_range, fs, BandType::Bandpass, Design::Bessel, order, method, out);
    return out;
}

std::vector<double> bessel_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    requireList(passband_range, "passband_range");
    requireInteger(fs, "fs");
    auto out = output(data);
    band(data, passband_range, fs, BandType::Bandstop, Design::Bessel, order, method, out);
    return out;
}

std::optional<std::vector<double>> filterobj(const QVariant &parms, std::span<const double> data, const QVariant &fs)
{
    const ParamRecord p(parms, "parms");
    std::vector<double> out(data.size());
    if (!filterobjInto(p, data, fs, out))
        return std::nullopt;
    return out;
}

std::vector<std::span<const double>> splitgroup(std::span<const double> data, long long segment)
{
    const long long size = (long long)data.size();
    if (segment <= 0)
        throw ValueError("segment must be a positive number of samples");
    if (size <= 2 * segment)
        return {data};
    const long long n = (size + segment - 1) / segment;
    std::vector<std::span<const double>> pieces;
    for (long long i = 0; i <= n - 3; ++i)
        pieces.push_back(data.subspan(size_t(i * segment), size_t(segment)));
    pieces.push_back(data.subspan(size_t((n - 2) * segment)));
    return pieces;
}

TvnFilter::TvnFilter(std::optional<std::span<const double>> data, const QVariant &parm, const QVariant &fs,
                     QObject *parent)
    : QObject(parent), m_data(data), m_parm(parm), m_fs(fs)
{
    ParamRecord check(parm, "parm");
    (void)check;
}

std::vector<double> TvnFilter::run() const
{
    if (!m_data)
        throw TypeError("TvnFilter has no data to filter");
    const ParamRecord p(m_parm, "parm");
    if (p.isNull())
        throw TypeError("TvnFilter has no filter settings ('NoneType' object is not subscriptable)");
    // One result buffer; every piece is filtered straight into its place.
    std::vector<double> result(m_data->size());
    size_t offset = 0;
    for (std::span<const double> piece : splitgroup(*m_data, 100000)) {
        std::span<double> out(result.data() + offset, piece.size());
        if (!filterobjInto(p, piece, m_fs, out)) {
            const QString ft = p.value("filtertype").toString();
            const QString bt = p.contains("btype") ? p.value("btype").toString() : QStringLiteral("None");
            throw ValueError(QStringLiteral("No filter matches filtertype '%1' with btype '%2'").arg(ft, bt));
        }
        offset += piece.size();
    }
    return result;
}

}  // namespace tvn
