/*
 * Computes the event analyses of the toolbox: detrending, power spectra, time-frequency
 * amplitudes, recurrence images and the capture rate. The spectrum, time-frequency and recurrence
 * analyses share one path: they read their options from a parameter dictionary, take the current
 * event's samples from the SignalModel, compute, write a file if tofile is set and return plot
 * data if tofigure is set. An empty optional therefore means that no figure was asked for, while
 * failures are raised as exceptions. These three need a current event in the model, whose key
 * names the output file. The capture rate stands apart: it works on a plain list of start times
 * and fits an exponential to the histogram of their intervals.
 */
#include "toolbox/analyses.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>

#include <QDir>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/pyrepr.h"
#include "dsp/spectral.h"
#include "dsp/stft.h"
#include "fit/curvefit.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/gridspec.h"
#include "plot/lines.h"
#include "toolbox/arrayfiles.h"
#include "toolbox/exports.h"

namespace tvn::toolbox {

// Raises TypeError for a value of another type. Without the test, value<Dict>() would quietly give
// an empty dictionary and the analysis would run on default options.
Dict subRecord(const Dict &parm, const char *key)
{
    const QVariant &v = requiredValue(parm, key);
    if (!v.canConvert<Dict>())
        throw TypeError(QStringLiteral("%1 must be a dictionary").arg(QLatin1String(key)));
    return v.value<Dict>();
}

namespace {

// Accepts a method name or False, which turns detrending off. True is refused because it names no
// method.
dsp::Detrend detrendOption(const QVariant &v)
{
    if (pyKind(v) == PyKind::Bool) {
        if (v.toBool())
            throw ValueError(QStringLiteral("detrend must be 'constant', 'linear' or False"));
        return dsp::Detrend::None;
    }
    return dsp::detrendFromName(requireText(v, "detrend"));
}

}  // namespace

// Keys that are absent keep the defaults of PeriodogramOptions. density is an output: it tells the
// caller whether the power is per hertz, and the unit texts of psdanalysis and spectrumHeader
// depend on it.
dsp::PeriodogramOptions periodogramOptions(const Dict &opts, double fs, bool &density)
{
    dsp::PeriodogramOptions po;
    po.fs = fs;
    if (const QVariant *v = opts.find(QStringLiteral("window")))
        po.window = requireText(*v, "window");
    // A None here means the same as an absent key, so the default length stays.
    if (const QVariant *v = opts.find(QStringLiteral("nfft")); v && !isNone(*v))
        po.nfft = requireInteger(*v, "nfft");
    if (const QVariant *v = opts.find(QStringLiteral("detrend")))
        po.detrend = detrendOption(*v);
    QString scaling = QStringLiteral("density");
    if (const QVariant *v = opts.find(QStringLiteral("scaling")))
        scaling = requireText(*v, "scaling");
    po.scaling = dsp::scalingFromName(scaling);
    density = scaling == QLatin1String("density");
    return po;
}

// Works like periodogramOptions, except that nperseg has no exemption for None.
dsp::StftOptions stftOptions(const Dict &opts, double fs)
{
    dsp::StftOptions so;
    so.fs = fs;
    if (const QVariant *v = opts.find(QStringLiteral("window")))
        so.window = requireText(*v, "window");
    if (const QVariant *v = opts.find(QStringLiteral("nperseg")))
        so.nperseg = requireInteger(*v, "nperseg");
    if (const QVariant *v = opts.find(QStringLiteral("detrend")))
        so.detrend = detrendOption(*v);
    return so;
}

namespace {

// Joins key and suffix without a separator: key "7" with suffix ".mat" gives "7.mat" in the
// folder. The suffix must therefore bring its own dot.
QString outputPath(const SignalModel &model, const Dict &parm)
{
    return QDir(readText(parm, "folder")).filePath(*model.currentindex() + readText(parm, "suffix"));
}

// The .mat and .npy array files of the event analyses; another suffix is an error.
void writeArrays(const QString &suffix, const QString &path, const std::vector<NamedArray> &mat,
                 const std::vector<NamedArray> &npz)
{
    if (suffix == QLatin1String(".mat"))
        writeMatFile(path, mat);
    else if (suffix == QLatin1String(".npy"))
        writeNpzFile(path, npz);
    else  // a wrong suffix is reported, not passed over
        throw ValueError(QStringLiteral("unsupported file format: %1").arg(suffix));
}

NamedArray vectorArray(const QString &name, std::vector<double> v)
{
    NamedArray a;
    a.name = name;
    // The length has to be read before v is moved from below.
    a.rows = std::int64_t(v.size());
    a.cols = 1;
    a.oneDimensional = true;
    a.doubles = std::move(v);
    return a;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// detrending and spectra

std::vector<double> detrendsignal(const SignalModel &model, const QString &key)
{
    // Each of the three parts loses its own mean, so the levels before, inside and after the event
    // all end up around zero. Parts that are empty are skipped, which avoids a division by zero.
    const SignalArray ev = model.event(key);
    const std::int64_t s = ev.startindex(), e = ev.stopindex();
    const Window w = eventWindow(s, e, model.baseindex, model.datasize());
    std::vector<double> x = toDoubles(model.getrawdata(s, e));
    const std::int64_t n = std::int64_t(x.size());
    // Cuts by raw-trace position: [.., s], (s, e), [e, ..).
    const std::int64_t cut1 = std::clamp(s + 1 - w.w0, std::int64_t(0), n);
    // The lower bound cut1 keeps the cuts in order. With s = 100, e = 105 and a window starting at
    // 90, the cuts are 11 and 15: samples 90 to 100, 101 to 104, and 105 onwards.
    const std::int64_t cut2 = std::clamp(e - w.w0, cut1, n);
    for (auto [a, b] : {std::pair{std::int64_t(0), cut1}, std::pair{cut1, cut2}, std::pair{cut2, n}}) {
        if (b <= a)
            continue;
        const std::span<double> seg(x.data() + a, size_t(b - a));
        const double mean = dsp::pairwiseSum(seg) / double(seg.size());
        for (double &v : seg)
            v -= mean;
    }
    return x;
}

// Builds the two header rows for the sheet in psdanalysis, frequency first and power second. For
// the unit pA the power unit is "$pA^2/Hz$" as a density and "$pA^2$" otherwise, cut to 20
// characters.
std::shared_ptr<Frame> spectrumHeader(const QString &unit, bool density)
{
    const QString psdUnit = density ? QStringLiteral("$") + unit + QStringLiteral("^2/Hz$")
                                    : QStringLiteral("$") + unit + QStringLiteral("^2$");
    std::vector<Column> columns;
    columns.push_back(Column::fromStrings(
        {QStringLiteral("Frequency"), QStringLiteral("X"), QStringLiteral("Hz"), QStringLiteral("float64")}));
    columns.push_back(
        Column::fromStrings({QStringLiteral("PSD"), QStringLiteral("Y"), psdUnit.left(20), QStringLiteral("float64")}));
    return std::make_shared<Frame>(std::move(columns), QVariantList{0, 1});
}

// File and figure are independent, and both use the same spectrum. The options are read before the
// samples, so a bad option stops the work early.
std::optional<PsdPlotData> psdanalysis(const SignalModel &model, const Dict &parm)
{
    bool density = true;
    const dsp::PeriodogramOptions po =
        periodogramOptions(subRecord(parm, "spectrumoptions"), double(model.fs()), density);
    const auto header = spectrumHeader(model.unit, density);
    const bool tofile = readBool(parm, "tofile"), tofigure = readBool(parm, "tofigure");

    const std::vector<double> x = toDoubles(model.currentrawdata());
    const dsp::Spectrum sp = dsp::periodogram(x, po);
    if (tofile) {
        const QString unitText = density ? model.unit + QStringLiteral("^2/Hz") : model.unit + QStringLiteral("^2");
        savedata(readText(parm, "suffix"), Block{{sp.freqs, sp.pxx}}, outputPath(model, parm),
                 {QStringLiteral("Frequenct(Hz)"), QStringLiteral("PSD(") + unitText + QLatin1Char(')')});
    }
    if (!tofigure)
        return std::nullopt;
    // Interleaves the two vectors row by row, as the two-column sheet expects: bin i has its
    // frequency at 2i and its power at 2i + 1.
    std::vector<double> rows(sp.freqs.size() * 2);
    for (size_t i = 0; i < sp.freqs.size(); ++i) {
        rows[2 * i] = sp.freqs[i];
        rows[2 * i + 1] = sp.pxx[i];
    }
    const Sheetgrid sheet(SheetData::fromArray(qsizetype(sp.freqs.size()), 2, rows), HeaderData(*header));
    const QStringList keys = sheet.columns();
    PsdPlotData out;
    // Columns are fetched by the sheet's own keys, so their order must match spectrumHeader.
    out.X.append(sheet.getcolitem(keys.at(0)));
    out.Y.append(sheet.getcolitem(keys.at(1)));
    return out;
}

// Returns the amplitude map with the samples and the event key. The suffix is looked at only when
// a file is wanted, and a wrong one raises after the transform, so no figure comes back either.
std::optional<StftTriple> stftanalysis(const SignalModel &model, const Dict &parm)
{
    const dsp::StftOptions so = stftOptions(subRecord(parm, "stftparm"), double(model.fs()));
    const bool tofile = readBool(parm, "tofile"), tofigure = readBool(parm, "tofigure");

    StftTriple out;
    out.stretch = toDoubles(model.currentrawdata());
    out.key = *model.currentindex();
    const dsp::StftResult r = dsp::stft(out.stretch, so);
    out.amp.rows = r.rows;
    out.amp.cols = r.cols;
    out.amp.x = r.x;
    out.amp.y = r.y;
    // The conversion goes element by element, so the layout of the transform carries over to amp
    // together with its rows and cols.
    out.amp.values.resize(r.values.size());
    for (size_t i = 0; i < r.values.size(); ++i)
        out.amp.values[i] = 10.0 * std::log(std::sqrt(std::norm(r.values[i])));  // natural log; |Z| = 0 gives -inf
    if (tofile) {
        NamedArray amp;
        amp.name = QStringLiteral("amp");
        amp.rows = std::int64_t(r.rows);
        amp.cols = std::int64_t(r.cols);
        amp.doubles = out.amp.values;
        // The two lists differ: the samples go only into the .npy variant.
        writeArrays(
            readText(parm, "suffix"), outputPath(model, parm),
            {vectorArray("t", out.amp.x), vectorArray("f", out.amp.y), amp},
            {vectorArray("t", out.amp.x), vectorArray("f", out.amp.y), amp, vectorArray("rawdata", out.stretch)});
    }
    if (!tofigure)
        return std::nullopt;
    return out;
}

std::unique_ptr<plot::Figure> psdFigure(std::span<const double> x, std::span<const double> y,
                                        std::span<const double> times, std::span<const double> samples,
                                        const QString &unit, const QString &powerUnit)
{
    // Installed before the figure is created, so that the figure is built under these settings.
    installFigureSettings();
    auto figure = std::make_unique<plot::Figure>();
    plot::Figure &fig = *figure;
    auto gs = fig.addGridspec(2, 1, {}, {}, {1, 3});
    plot::Axes *top = fig.addSubplot(gs->cell(0, 0));
    auto dots = top->plot({times.begin(), times.end()}, {samples.begin(), samples.end()}, QStringLiteral("."));
    dots->setMarkersize(1);
    top->setXlabel(QStringLiteral("time (s)"));
    top->setYlabel(QStringLiteral("Current (") + unit + QLatin1Char(')'));
    top->setTitle(QStringLiteral("Origin Data"));
    plot::Axes *bottom = fig.addSubplot(gs->cell(1, 0));
    bottom->plot({x.begin(), x.end()}, {y.begin(), y.end()});
    // Both axes are logarithmic, so a point at zero frequency or with zero power has no position
    // on them.
    bottom->setXscale(QStringLiteral("log"));
    bottom->setYscale(QStringLiteral("log"));
    bottom->setXlabel(QStringLiteral("Frequenct(Hz)"));
    // a density per hertz, not a current: "PSD(pA)" named the wrong unit
    bottom->setYlabel(QStringLiteral("PSD(") + powerUnit + QLatin1Char(')'));
    fig.tightLayout();
    return figure;
}

void curvechartpsd(std::span<const double> x, std::span<const double> y, std::span<const double> times,
                   std::span<const double> samples, const QString &key, const QString &unit, const QString &powerUnit,
                   const QString &folder)
{
    // The figure is a temporary that lives until savefig has returned. The file is named after the
    // event key, for example "7_psd.tif".
    psdFigure(x, y, times, samples, unit, powerUnit)
        ->savefig(QDir(folder).filePath(key + QStringLiteral("_psd.tif")), {}, 300.0);
}

// ---------------------------------------------------------------------------------------------
// recurrence plot

namespace {

// Source rows of a nearest-neighbour resize from n to p pixels: pixel centres stepped by n / p,
// accumulated as the image library does.
std::vector<std::int64_t> nearestIndices(std::int64_t n, std::int64_t p)
{
    std::vector<std::int64_t> out(static_cast<size_t>(p));
    const double scale = double(n) / double(p);
    double pos = scale * 0.5;
    for (std::int64_t i = 0; i < p; ++i) {
        // Going from 5 samples to 2 pixels steps by 2.5 from 1.25 and takes samples 1 and 3. The
        // bound n - 1 catches a rounding excess at the end.
        out[size_t(i)] = std::min<std::int64_t>(pos < 0 ? 0 : std::int64_t(pos), n - 1);
        pos += scale;
    }
    return out;
}

// Number of the n^2 ordered pairs of the sorted values whose distance is at most d.
std::int64_t pairsWithin(std::span<const double> s, double d)
{
    const std::int64_t n = std::int64_t(s.size());
    // j does not move back when i advances, because in sorted values the reach of a later start is
    // at least as far. The whole count is thus linear in n.
    std::int64_t count = 0, j = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        if (j < i + 1)
            j = i + 1;
        while (j < n && s[size_t(j)] - s[size_t(i)] <= d)
            ++j;
        count += j - i - 1;
    }
    // The n pairs of a value with itself have distance zero, and every other pair counts in both
    // orders. For {0, 1, 3} and d = 2 two pairs qualify, giving 3 + 2 * 2 = 7.
    return n + 2 * count;
}

// The k-th smallest (from 0) of the n^2 pairwise distances: the least double d with more than k
// distances at most d, found by bisection over the bit patterns of non-negative doubles.
double kthDistance(std::span<const double> sorted, std::int64_t k)
{
    // Needs a non-empty sorted input and k below n^2. The bit patterns of non-negative doubles
    // rise with their values, so halving the integer range reaches the exact distance in at most
    // 64 steps without storing n^2 distances. For {0, 1, 3} and k = 3 the answer is 1: five
    // distances are at most 1, but only three are below it.
    std::uint64_t lo = 0, hi = std::bit_cast<std::uint64_t>(sorted.back() - sorted.front());
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (pairsWithin(sorted, std::bit_cast<double>(mid)) > k)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::bit_cast<double>(lo);
}

}  // namespace

// Returns pixel * pixel bytes row by row, 255 where two samples lie closer than the threshold and
// 0 elsewhere. The threshold is a percentile of the distances between all samples, not just those
// that reach the image. Empty input gives a black image.
std::vector<std::uint8_t> recurrencePlot(std::span<const double> x, std::int64_t pixel, double percentage)
{
    const std::int64_t n = std::int64_t(x.size());
    if (pixel < 0)
        throw ValueError(QStringLiteral("the image side must not be negative"));
    std::vector<std::uint8_t> image(size_t(pixel * pixel), 0);
    if (n == 0 || pixel == 0)
        return image;
    // Standardise with the population deviation.
    const double mean = dsp::pairwiseSum(x) / double(n);
    std::vector<double> z(x.begin(), x.end());
    std::vector<double> sq(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const double d = z[size_t(i)] - mean;
        sq[size_t(i)] = d * d;
    }
    const double sd = std::sqrt(dsp::pairwiseSum(sq) / double(n));
    // The negated comparison also catches a deviation that is NaN.
    if (!(sd > 0) || !std::isfinite(sd))
        return image;  // a flat stretch: no distance lies below a zero threshold
    for (double &v : z)
        v = (v - mean) / sd;

    // The percentile of all n^2 distances by linear interpolation, as the array library computes it.
    std::vector<double> sorted = z;
    std::sort(sorted.begin(), sorted.end());
    const double total = double(n) * double(n);
    const double q = percentage / 100.0;
    // Equals q * (n^2 - 1) up to rounding. For x = {0, 2} the standardised values are -1 and 1 and
    // the distances 0, 0, 2, 2; at 50 percent the index is 1.5 and the threshold 1.
    const double virtualIndex = total * q + (1.0 + q * (1.0 - 1.0 - 1.0)) - 1.0;
    const double prev = std::floor(virtualIndex);
    const double gamma = virtualIndex - prev;
    const std::int64_t last = n * n - 1;
    const std::int64_t i0 = std::clamp(std::int64_t(prev), std::int64_t(0), last);
    const std::int64_t i1 = std::clamp(std::int64_t(prev) + 1, std::int64_t(0), last);
    // At 100 percent both indices are clamped to the last distance, and the second search is
    // saved.
    const double a = kthDistance(sorted, i0), b = i1 == i0 ? a : kthDistance(sorted, i1);
    const double diff = b - a;
    // Interpolates from the nearer end, which keeps the result close to that end under rounding.
    const double threshold = gamma >= 0.5 ? b - diff * (1 - gamma) : a + diff * gamma;

    const auto idx = nearestIndices(n, pixel);
    for (std::int64_t r = 0; r < pixel; ++r) {
        const double zr = z[size_t(idx[size_t(r)])];
        std::uint8_t *row = image.data() + r * pixel;
        // The comparison is strict, so a threshold of zero leaves even the diagonal black.
        for (std::int64_t c = 0; c < pixel; ++c)
            row[c] = std::abs(z[size_t(idx[size_t(c)])] - zr) < threshold ? 255 : 0;
    }
    return image;
}

// The pixel option arrives as text and must be a whole number of at least 0. Zero asks for one
// pixel per sample.
std::optional<RecurrenceTriple> rcplot(const SignalModel &model, const Dict &parm)
{
    RecurrenceTriple out;
    out.stretch = toDoubles(model.currentrawdata());
    out.key = *model.currentindex();
    const Dict plotparm = subRecord(parm, "plotparm");
    const QString pixelText = readText(plotparm, "pixel");
    bool ok = false;
    std::int64_t pixel = pixelText.trimmed().toLongLong(&ok);
    if (!ok || pixel < 0)
        throw ValueError(QStringLiteral("invalid literal for int() with base 10: '%1'").arg(pixelText));
    const bool tofile = readBool(parm, "tofile"), tofigure = readBool(parm, "tofigure");
    const std::int64_t n = std::int64_t(out.stretch.size());
    if (pixel == 0) {
        // an n x n image of a stretch this long does not fit in memory
        if (n > kMaxFullRecurrencePixels)
            throw ValueError(
                QStringLiteral("the stretch of %1 samples is too long for a full-size recurrence plot; choose a size")
                    .arg(n));
        pixel = n;
    }
    out.pixel = pixel;
    out.image = recurrencePlot(out.stretch, pixel);
    if (tofile) {
        NamedArray img;
        img.name = QStringLiteral("img");
        img.rows = img.cols = pixel;
        img.bytes = out.image;
        if (img.bytes.empty())
            img.doubles.clear();
        writeArrays(readText(parm, "suffix"), outputPath(model, parm), {img, vectorArray("rawdata", out.stretch)},
                    {img, vectorArray("rawdata", out.stretch)});
    }
    if (!tofigure)
        return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------------------------
// capture rate

double singleExponential(double t, double a, double tau)
{
    return a * std::exp(-t / tau);
}

// Returns bins + 1 edges and bins densities, scaled so that density times width sums to 1. For {0,
// 1, 1, 2} and 2 bins the edges are 0, 1, 2, the counts 1 and 3, and the densities 0.25 and 0.75.
// Empty input uses the range 0 to 1 and gives NaN densities, since the total count is zero. bins
// must be positive.
std::pair<std::vector<double>, std::vector<double>> densityHistogram(std::span<const double> x, int bins)
{
    double first = 0, last = 1;
    if (!x.empty()) {
        // a NaN among the values makes the range NaN, as numpy's minimum and maximum give it
        const bool missing = std::any_of(x.begin(), x.end(), [](double v) { return std::isnan(v); });
        first = missing ? NAN : *std::min_element(x.begin(), x.end());
        last = missing ? NAN : *std::max_element(x.begin(), x.end());
        // bins over a range that is not finite have no positions (and no sample a bin index)
        if (!std::isfinite(first) || !std::isfinite(last))
            throw ValueError(QStringLiteral("autodetected range of [%1, %2] is not finite")
                                 .arg(pyFloatRepr(first), pyFloatRepr(last)));
        // Equal values would give bins of zero width; {3, 3} is spread over 2.5 to 3.5 instead.
        if (first == last) {
            first -= 0.5;
            last += 0.5;
        }
    }
    std::vector<double> edges(size_t(bins) + 1);
    const double step = (last - first) / double(bins);
    for (int i = 0; i <= bins; ++i)
        edges[size_t(i)] = double(i) * step + first;
    // Rounding in the steps could miss the maximum, so the last edge is set exactly.
    edges.back() = last;
    std::vector<double> counts(size_t(bins), 0.0);
    const double norm = double(bins) / (last - first);
    for (double v : x) {
        if (v < first || v > last)
            continue;
        std::int64_t k = std::int64_t((v - first) * norm);
        // The maximum itself lands on index bins and belongs to the last bin, which is closed on
        // both sides.
        if (k == bins)
            --k;
        // The multiplication can round a value across an edge. Comparing with the stored edges
        // moves it to the bin that really holds it.
        if (v < edges[size_t(k)])
            --k;
        else if (k != bins - 1 && v >= edges[size_t(k) + 1])
            ++k;
        counts[size_t(k)] += 1;
    }
    double sum = 0;
    for (double c : counts)
        sum += c;
    std::vector<double> density(static_cast<size_t>(bins));
    for (int i = 0; i < bins; ++i)
        density[size_t(i)] = counts[size_t(i)] / (edges[size_t(i) + 1] - edges[size_t(i)]) / sum;
    return {edges, density};
}

// Returns the rate 1 / tau and that rate divided by the root of the number of start times. With
// tau = 0.5 and 100 times this is {2, 0.2}. {0, 0} stands for no usable fit. Intervals that are
// not finite raise instead, because the histogram is built outside the try block.
std::array<double, 2> capturerate(std::span<const double> startTimes)
{
    std::vector<double> intervals;
    for (size_t i = 1; i < startTimes.size(); ++i)
        intervals.push_back((startTimes[i] - startTimes[i - 1]) / 1000.0);
    const auto [edges, density] = densityHistogram(intervals, 100);
    // Fewer than two start times give no intervals and so NaN densities, which end here before the
    // fit.
    for (double d : density)
        if (!std::isfinite(d))
            return {0, 0};
    // Starting value for tau: the mean of an exponential distribution is its time constant.
    const double mean = intervals.empty() ? 0.0 : dsp::pairwiseSum(intervals) / double(intervals.size());
    // The left edge stands for each bin. Dropping the last edge makes xs as long as density.
    const std::vector<double> xs(edges.begin(), edges.end() - 1);
    const auto model = [](std::span<const double> x, std::span<const double> p, std::span<double> out) {
        for (size_t i = 0; i < x.size(); ++i)
            out[i] = singleExponential(x[i], p[0], p[1]);
    };
    double tau = 0, a = 0;
    try {
        // The parameter order is amplitude, then tau, and has to agree in the model function, the
        // starting values and popt.
        const fit::CurveFitResult r = fit::curveFit(model, xs, density, {1.0, mean});
        a = r.popt.at(0);
        tau = r.popt.at(1);
    } catch (const std::exception &) {
        return {0, 0};  // no convergence or unusable data
    }
    // A zero tau is caught here because the rate divides by it.
    if (!std::isfinite(tau) || !std::isfinite(a) || tau == 0)
        return {0, 0};
    const double rate = 1.0 / tau;
    return {rate, 1.0 / (tau * std::sqrt(double(startTimes.size())))};
}

}  // namespace tvn::toolbox
