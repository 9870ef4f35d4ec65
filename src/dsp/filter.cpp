/*
 * Filters traces without phase shift: takes a Butterworth or Bessel design, scales its frequencies
 * to Nyquist and runs the coefficients forward and backward. One table drives this; the public
 * filter functions index it by a fixed row, while a settings record is matched against its type
 * names. Both ways end in one routine that checks the arguments, designs the filter and writes to
 * a given buffer. The trace filter class cuts a long trace into independent pieces and sends each
 * through the record path in parallel. Flags shared by the threads stop the remaining pieces, and
 * the matching errors are thrown after the loop.
 */
#include "dsp/filter.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <thread>
#include <type_traits>
#include <utility>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "dsp/iirdesign.h"
#include "dsp/linearfilter.h"

namespace tvn::dsp {

using namespace tvn::dsp;

namespace {

enum class Design { Butter, Bessel };

// Accepts 4 and 4.0 alike and refuses 4.5, negatives and anything above 1000. Writing the test as
// !(n >= 0) also catches NaN, which a plain n < 0 would let through.
int designOrder(const QVariant &order)
{
    const double n = requireNumber(order, "order");
    if (!(n >= 0) || std::floor(n) != n || n > 1000)
        throw ValueError("Filter order must be a nonnegative integer");
    return int(n);
}

// Half the sampling rate, 50000 for 100000. Frequencies are divided by it, so zero is refused
// here.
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
    // Entries after the second are ignored, and the two edges are returned in the given order
    // without sorting.
    if (items.size() < 2)
        throw IndexError("list index out of range");
    return {requireNumber(items[0], "passband_range"), requireNumber(items[1], "passband_range")};
}

// What a filter function demands of its arguments before it designs anything: the dialog's
// integer fields refuse floats, and band-stop bands must be lists.
enum Checks : unsigned {
    NoChecks = 0,
    IntegerCutoff = 1,
    IntegerFs = 2,
    IntegerOrder = 4,
    ListBand = 8,
};

// One zero-phase filter function: its settings-record keys, its design and band, and how it
// checks its arguments. The frequency argument is a cutoff for low- and high-pass filters, the
// two band edges otherwise.
struct FilterRow {
    const char *filtertype, *btype;
    Design design;
    BandType band;
    const char *cutoffName;
    unsigned checks;
};

// The values index kFilters, so both must list the filters in the same order; the assertion below
// compares only the number of rows.
enum Row { ButterLow, ButterHigh, ButterPass, ButterStop, BesselLow, BesselHigh, BesselPass, BesselStop };

// cutoffName is null in the band rows. It is read only for single-cutoff rows or under
// IntegerCutoff, so giving a band row that flag would pass the null on.
constexpr FilterRow kFilters[] = {
    {"butter", "lowpass", Design::Butter, BandType::Lowpass, "cutoff", IntegerCutoff | IntegerFs | IntegerOrder},
    {"butter", "highpass", Design::Butter, BandType::Highpass, "cutoff", IntegerCutoff | IntegerFs},
    {"butter", "bandpass", Design::Butter, BandType::Bandpass, nullptr, NoChecks},
    {"butter", "bandstop", Design::Butter, BandType::Bandstop, nullptr, ListBand | IntegerFs},
    {"bessel", "lowpass", Design::Bessel, BandType::Lowpass, "cutoff_freq", NoChecks},
    {"bessel", "highpass", Design::Bessel, BandType::Highpass, "cutoff", IntegerCutoff | IntegerFs},
    {"bessel", "bandpass", Design::Bessel, BandType::Bandpass, nullptr, NoChecks},
    {"bessel", "bandstop", Design::Bessel, BandType::Bandstop, nullptr, ListBand | IntegerFs},
};
static_assert(std::size(kFilters) == BesselStop + 1, "one row per filter function");

bool singleCutoff(const FilterRow &row)
{
    return row.band == BandType::Lowpass || row.band == BandType::Highpass;
}

// The order of the checks decides which error the caller sees when several arguments are bad. Both
// callers pass an out as long as data.
void filterInto(const FilterRow &row, std::span<const double> data, const QVariant &freq, const QVariant &fs,
                const QVariant &order, const QVariant &method, std::span<double> out)
{
    if (row.checks & IntegerCutoff)
        requireInteger(freq, row.cutoffName);
    if (row.checks & ListBand)
        requireList(freq, "passband_range");
    if (row.checks & IntegerFs)
        requireInteger(fs, "fs");
    if (row.checks & IntegerOrder)
        requireInteger(order, "order");
    const double nyq = nyquist(fs);
    std::vector<double> wn;
    // Frequencies become fractions of Nyquist: at fs 100000 a cutoff of 5000 gives 0.1, and a band
    // of 300 to 3000 gives 0.006 and 0.06.
    if (singleCutoff(row)) {
        wn = {requireNumber(freq, row.cutoffName) / nyq};
    } else {
        const std::vector<double> edges = bandEdges(freq);
        wn = {edges[0] / nyq, edges[1] / nyq};
    }
    const int n = designOrder(order);
    const TransferFunction tf =
        row.design == Design::Butter ? butter(n, wn, row.band) : bessel(n, wn, row.band, BesselNorm::Phase);
    FiltfiltOptions opt;
    opt.method = filtfiltMethodFromName(requireText(method, "method"));
    filtfilt(tf.b, tf.a, data, out, opt);
}

std::vector<double> filtered(Row row, std::span<const double> data, const QVariant &freq, const QVariant &fs,
                             const QVariant &order, const QVariant &method)
{
    std::vector<double> out(data.size());
    filterInto(kFilters[row], data, freq, fs, order, method, out);
    return out;
}

// The row the settings record names, filtering into out. Returns false when no row matches.
bool filterobjInto(const Dict &p, std::span<const double> data, const QVariant &fs, std::span<double> out)
{
    for (const FilterRow &row : kFilters) {
        // btype is looked up only once filtertype has matched, so an unknown filtertype in a
        // record without btype ends in false, not in an error about the missing key.
        if (requiredValue(p, "filtertype") != QVariant(QString::fromLatin1(row.filtertype)))
            continue;
        if (requiredValue(p, "btype") != QVariant(QString::fromLatin1(row.btype)))
            continue;
        QVariant freq;
        if (row.band == BandType::Lowpass) {
            freq = requiredValue(p, "low");
        } else if (row.band == BandType::Highpass) {
            freq = requiredValue(p, "high");
        } else {
            const QVariant low = requiredValue(p, "low");
            // The band is packed as a QVariantList, which is what the ListBand check of the
            // band-stop rows asks for.
            freq = QVariantList{low, requiredValue(p, "high")};
        }
        // Fetched in its own statement, since C++ leaves the evaluation order of arguments open; a
        // missing order is thus reported before a missing padmethod.
        const QVariant order = requiredValue(p, "order");
        filterInto(row, data, freq, fs, order, requiredValue(p, "padmethod"), out);
        return true;
    }
    return false;
}

}  // namespace

std::vector<double> butter_lowpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                          const QVariant &order, const QVariant &method)
{
    return filtered(ButterLow, data, cutoff, fs, order, method);
}

std::vector<double> butter_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method)
{
    return filtered(ButterHigh, data, cutoff, fs, order, method);
}

std::vector<double> butter_bandpass_filter(std::span<const double> signal, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    return filtered(ButterPass, signal, passband_range, fs, order, method);
}

std::vector<double> butter_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    return filtered(ButterStop, data, passband_range, fs, order, method);
}

std::vector<double> bessel_low_pass_filter(std::span<const double> signal, const QVariant &cutoff_freq,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    return filtered(BesselLow, signal, cutoff_freq, fs, order, method);
}

std::vector<double> bessel_highpass_filter(std::span<const double> data, const QVariant &cutoff, const QVariant &fs,
                                           const QVariant &order, const QVariant &method)
{
    return filtered(BesselHigh, data, cutoff, fs, order, method);
}

std::vector<double> bessel_band_pass_filter(std::span<const double> signal, const QVariant &passband_range,
                                            const QVariant &fs, const QVariant &order, const QVariant &method)
{
    return filtered(BesselPass, signal, passband_range, fs, order, method);
}

std::vector<double> bessel_bandstop_filter(std::span<const double> data, const QVariant &passband_range,
                                           const QVariant &fs, const QVariant &order, const QVariant &method)
{
    return filtered(BesselStop, data, passband_range, fs, order, method);
}

std::optional<std::vector<double>> filterobj(const QVariant &parms, std::span<const double> data, const QVariant &fs)
{
    // None comes back from recordArg as an empty optional and is refused here, whereas a record
    // that matches no row gives nullopt.
    const std::optional<Dict> p = recordArg(parms, "parms");
    if (!p)
        throw TypeError("'NoneType' object is not subscriptable");
    std::vector<double> out(data.size());
    if (!filterobjInto(*p, data, fs, out))
        return std::nullopt;
    return out;
}

namespace {
// (offset, size) of each piece splitgroup cuts: whole segments, the last two joined.
std::vector<std::pair<size_t, size_t>> pieceBounds(size_t total, long long segment)
{
    const long long size = (long long)total;
    if (segment <= 0)
        throw ValueError("segment must be a positive number of samples");
    // Past this test there are at least three segments, counting a partial one, so n - 2 below is
    // at least 1. An empty trace also leaves here, as one piece of size 0.
    if (size <= 2 * segment)
        return {{0, total}};
    // With total 250000 and segment 100000, n rounds up to 3: the loop adds (0, 100000) and the
    // last piece is (100000, 150000). Joining the tail this way keeps a leftover of a few samples
    // from being filtered on its own.
    const long long n = (size + segment - 1) / segment;
    std::vector<std::pair<size_t, size_t>> pieces;
    for (long long i = 0; i <= n - 3; ++i)
        pieces.emplace_back(size_t(i * segment), size_t(segment));
    pieces.emplace_back(size_t((n - 2) * segment), size_t(size - (n - 2) * segment));
    return pieces;
}
}  // namespace

std::vector<std::span<const double>> splitgroup(std::span<const double> data, long long segment)
{
    std::vector<std::span<const double>> pieces;
    for (const auto &[at, n] : pieceBounds(data.size(), segment))
        pieces.push_back(data.subspan(at, n));
    return pieces;
}

// A null parm is accepted here and refused only when filtering starts.
TvnFilter::TvnFilter(std::optional<std::span<const double>> data, const QVariant &parm, const QVariant &fs,
                     QObject *parent)
    : QObject(parent), m_data(data), m_parm(parm), m_fs(fs)
{
    recordArg(parm, "parm");  // refuses what is neither a record nor None
}

// Sets m_single and leaves m_data empty; the other constructor never sets m_single, so at most one
// of the two holds a trace and the methods below test which.
TvnFilter::TvnFilter(std::span<const float> data, const QVariant &parm, const QVariant &fs, QObject *parent)
    : QObject(parent), m_single(data), m_parm(parm), m_fs(fs)
{
    recordArg(parm, "parm");
}

std::vector<double> TvnFilter::run() const
{
    // Tested before the size is read, because the next statement dereferences m_single when m_data
    // is empty. filterPieces repeats the test for the runInto calls, which skip this one.
    if (!m_data && !m_single)
        throw TypeError("TvnFilter has no data to filter");
    std::vector<double> result = dsp::filterOutput(m_data ? m_data->size() : m_single->size());
    filterPieces(std::span<double>(result));
    return result;
}

void TvnFilter::runInto(std::span<double> out) const
{
    filterPieces(out);
}

void TvnFilter::runInto(std::span<float> out) const
{
    filterPieces(out);
}

template <class Out> void TvnFilter::filterPieces(std::span<Out> out) const
{
    if (!m_data && !m_single)
        throw TypeError("TvnFilter has no data to filter");
    // The record is unpacked once, before the parallel loop starts, and the threads share it
    // read-only.
    const std::optional<Dict> p = recordArg(m_parm, "parm");
    if (!p)
        throw TypeError("TvnFilter has no filter settings ('NoneType' object is not subscriptable)");
    const std::size_t total = m_data ? m_data->size() : m_single->size();
    // Pieces are written by offset with no further bounds check, so a length mismatch has to stop
    // here.
    if (out.size() != total)
        throw ValueError(QStringLiteral("cannot filter %1 samples into %2").arg(total).arg(out.size()));
    // The pieces are independent, so they are filtered on all cores, each straight into its place
    // (through a piece-sized float64 buffer when either end is float32). The calling thread
    // answers for a job's cancel and stops the rest.
    constexpr bool direct = std::is_same_v<Out, double>;
    // The piece length affects the output, not just the speed: every piece has its own ends, so
    // moving the cuts changes samples near them.
    const std::vector<std::pair<size_t, size_t>> bounds = pieceBounds(total, 100000);
    const auto caller = std::this_thread::get_id();
    std::atomic<bool> unmatched{false}, stop{false};
    parallelFor(bounds.size(), 1, [&](size_t i0, size_t i1) {
        // Declared outside the inner loop so that the buffers are reused from piece to piece; each
        // parallel range has its own pair.
        std::vector<double> widened, piece;
        for (size_t i = i0; i < i1; ++i) {
            // Only the calling thread asks about cancelling, and not at piece 0, so a trace of one
            // piece runs to its end.
            if (i != 0 && std::this_thread::get_id() == caller && cancelRequested())
                stop = true;
            if (stop || unmatched)
                return;
            const auto [at, n] = bounds[i];
            std::span<const double> in;
            if (m_single) {
                const auto from = m_single->subspan(at, n);
                widened.assign(from.begin(), from.end());
                in = widened;
            } else {
                in = m_data->subspan(at, n);
            }
            std::span<double> to;
            if constexpr (direct) {
                to = out.subspan(at, n);
            } else {
                piece.resize(n);
                to = piece;
            }
            // All pieces use the same record, so one failure to match settles it for the rest.
            if (!filterobjInto(*p, in, m_fs, to)) {
                unmatched = true;
                return;
            }
            // The rounded values go to this piece's own range of out, which no other piece writes.
            if constexpr (!direct)
                std::transform(piece.begin(), piece.end(), out.begin() + std::ptrdiff_t(at),
                               [](double v) { return Out(v); });
        }
    });
    // Thrown after the parallel loop rather than inside it. btype may be absent when filtertype
    // matched no row, hence the None text.
    if (unmatched) {
        const QString ft = requiredValue(*p, "filtertype").toString();
        const QString bt = p->contains("btype") ? requiredValue(*p, "btype").toString() : QStringLiteral("None");
        throw ValueError(QStringLiteral("No filter matches filtertype '%1' with btype '%2'").arg(ft, bt));
    }
    // After a cancel, out may be only partly filled, so its contents are not a result.
    if (stop)
        throw JobCancelled();
}

}  // namespace tvn::dsp
