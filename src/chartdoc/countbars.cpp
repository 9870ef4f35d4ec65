/*
 * Draws a histogram of one series of samples, optionally weighted, from a record of options.
 * Samples come either as a "y" column of doubles or as a shared typed array; contiguous doubles go
 * straight to the plotting library, while other number types are counted here piece by piece and
 * handed over as already binned data. Each drawing stores the record it used, and that record
 * drives redrawing, copying and the comparison that skips needless work. A changed record is
 * checked before the old bars are removed. Loading a stored group reads the data first and draws
 * later, through a returned function.
 */
#include "chartdoc/countbars.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <QDebug>

#include "base/dictread.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/recordkeys.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/hist.h"
#include "plot/rcparams.h"

namespace tvn::chartdoc {

namespace {

// Keys the older record held: the look of the bars only.
bool isOlderRecord(const Dict &parm)
{
    // A single one of these keys marks a full record. An empty record is not an older one either,
    // so it is not merged with the drawn one.
    for (const char *key : {"bins", "density", "histtype", "orientation", "range", "rwidth", "label"})
        if (parm.contains(QLatin1String(key)))
            return false;
    return !parm.isEmpty();
}

// The histogram options of a record; every key is checked before anything is drawn.
plot::HistOptions optionsOf(const Dict &parm)
{
    plot::HistOptions o;
    for (auto it = parm.begin(); it != parm.end(); ++it) {
        const QString &key = it.key();
        const QVariant &v = it.value();
        if (key == QLatin1String("bins")) {
            // The type of the value decides its meaning: a text is a binning rule, a list is
            // explicit edges, and anything else must be a number of bins.
            if (v.typeId() == QMetaType::QString) {
                o.bins = plot::Bins::ofRule(v.toString());
            } else if (v.typeId() == QMetaType::QVariantList) {
                std::vector<double> edges;
                for (const QVariant &e : v.toList())
                    edges.push_back(requireNumber(e, "bins"));
                o.bins = plot::Bins::ofEdges(std::move(edges));
            } else {
                // The range test is written as a negation so that NaN is refused too. 10.5 fails
                // the whole-number test, and the upper bound keeps the conversion to int from
                // overflowing.
                const double n = requireNumber(v, "bins");
                // a count from a file must not make the engine allocate without bound
                if (!(n >= 1 && n <= 1e6) || n != std::floor(n))
                    throw ValueError(QStringLiteral("bins must be a whole number in [1, 1e6], not %1").arg(n));
                o.bins = plot::Bins::ofCount(int(n));
            }
        } else if (key == QLatin1String("range")) {
            // None leaves the range unset, so it is later taken from the data. The same holds for
            // the other options tested with isNone: none means not given.
            if (!isNone(v)) {
                const QVariantList r = requireList(v, "range");
                if (r.size() != 2)
                    throw ValueError(QStringLiteral("range must hold two numbers, not %1").arg(r.size()));
                o.range = std::pair{requireNumber(r[0], "range"), requireNumber(r[1], "range")};
            }
        } else if (key == QLatin1String("density")) {
            o.density = v.toBool();
        } else if (key == QLatin1String("histtype")) {
            o.histtype = requireText(v, "histtype");
        } else if (key == QLatin1String("orientation")) {
            o.orientation = requireText(v, "orientation");
        } else if (key == QLatin1String("rwidth")) {
            if (!isNone(v))
                o.rwidth = requireNumber(v, "rwidth");
        } else if (key == QLatin1String("label")) {
            o.label = {v.toString()};
        } else if (key == QLatin1String("stacked")) {
            o.stacked = v.toBool();
        } else if (key == QLatin1String("cumulative")) {
            o.cumulative = v.toInt();
        } else if (key == QLatin1String("log")) {
            o.log = v.toBool();
        } else if (key == QLatin1String("align")) {
            o.align = requireText(v, "align");
        } else if (key == QLatin1String("bottom")) {
            if (!isNone(v))
                o.bottom = requireNumber(v, "bottom");
        } else if (key == QLatin1String("color")) {
            o.color = {v};
        } else {
            // the rest are properties of every bar (facecolor, edgecolor, linewidth, hatch ...)
            o.props.insert(key, v);
        }
    }
    if (!o.props.isEmpty()) {
        // The properties are tried on a throwaway rectangle, so one that a bar would refuse raises
        // here, before any bar is drawn or removed.
        plot::Rectangle scratch(QPointF(0, 0), 1, 1);
        scratch.set(o.props);
    }
    return o;
}

// ---- counting samples of any numeric element type ----

constexpr std::size_t kGrain = 1 << 16;
// Partial histograms of all pieces together stay within this many bins.
constexpr std::size_t kMaxPartialBins = std::size_t(1) << 24;

// Calls f with a reader of element i as double for the array's element type.
template <class F> decltype(auto) withReader(const NdArray &a, F &&f)
{
    // The element type is chosen once, outside the loop, and f is instantiated for each type, so
    // the inner loops carry no switch. Since the return type is deduced, f must return the same
    // type for every element type.
    const std::byte *base = a.bytes();
    const std::int64_t stride = a.strideBytes();
    auto reader = [&]<class T>(T) {
        return f([base, stride](std::size_t i) {
            T v;
            // Copying the bytes works for any stride, including one that leaves elements
            // unaligned, where reading through a typed pointer would be undefined.
            std::memcpy(&v, base + std::int64_t(i) * stride, sizeof(T));
            // 64-bit integers beyond 2^53 are rounded by this conversion: 9007199254740993 is read
            // as 9007199254740992.
            return double(v);
        });
    };
    switch (a.dtype()) {
    case DType::Float64:
        return reader(double());
    case DType::Float32:
        return reader(float());
    case DType::Int64:
        return reader(std::int64_t());
    case DType::Int32:
        return reader(std::int32_t());
    case DType::Int16:
        return reader(std::int16_t());
    case DType::Int8:
        return reader(std::int8_t());
    case DType::UInt64:
        return reader(std::uint64_t());
    case DType::UInt32:
        return reader(std::uint32_t());
    case DType::UInt16:
        return reader(std::uint16_t());
    // Booleans are read as bytes and so are binned as numbers like any other type.
    case DType::UInt8:
    case DType::Bool:
        return reader(std::uint8_t());
    default:
        throw ValueError(QStringLiteral("a histogram bins numbers, not %1 values").arg(dtypeName(a.dtype())));
    }
}

// While n is zero, min and max are still the infinities they start with, so callers test n before
// using them.
struct Moments {
    std::size_t n = 0;  // values that are not NaN (inside `keep` when given)
    double min = std::numeric_limits<double>::infinity(), max = -std::numeric_limits<double>::infinity();
    bool nan = false;
};

// Scans in parallel, one result per piece, and merges them afterwards. NaN is noted even when
// `keep` is given, but is never counted.
Moments momentsOf(const NdArray &a, const plot::Range &keep)
{
    return withReader(a, [&](auto at) {
        const std::size_t n = std::size_t(a.size());
        std::vector<Moments> parts((n + kGrain - 1) / kGrain);
        parallelFor(n, kGrain, [&](std::size_t b, std::size_t e) {
            Moments m;
            for (std::size_t i = b; i < e; ++i) {
                const double v = at(i);
                if (std::isnan(v)) {
                    m.nan = true;
                    continue;
                }
                // Both ends of `keep` belong to it, matching the closed range that countsOf
                // accepts.
                if (keep && !(v >= keep->first && v <= keep->second))
                    continue;
                ++m.n;
                m.min = std::min(m.min, v);
                m.max = std::max(m.max, v);
            }
            parts[b / kGrain] = m;
        });
        Moments all;
        for (const Moments &m : parts) {
            all.n += m.n;
            all.min = std::min(all.min, m.min);
            all.max = std::max(all.max, m.max);
            all.nan = all.nan || m.nan;
        }
        return all;
    });
}

// The output has its full size before the workers start, and each writes its own stretch of it, so
// no lock is needed.
std::vector<double> asDoubles(const NdArray &a)
{
    std::vector<double> out(std::size_t(a.size()));
    withReader(a, [&](auto at) {
        parallelFor(out.size(), kGrain, [&](std::size_t b, std::size_t e) {
            for (std::size_t i = b; i < e; ++i)
                out[i] = at(i);
        });
        return 0;
    });
    return out;
}

// The bin edges of the array as the plotting library makes them for float64 values: over the
// range asked for, else over the values that are not NaN.
std::vector<double> edgesOf(const NdArray &a, const plot::Bins &bins, plot::Range range, bool weighted)
{
    // Without a range the values decide it. An array holding nothing but NaN is refused; an empty
    // one leaves the range unset and the choice to the library.
    if (!range) {
        const Moments all = momentsOf(a, std::nullopt);
        if (all.n > 0)
            range = std::pair{all.min, all.max};
        else if (all.nan)
            throw ValueError(QStringLiteral("autodetected range of [nan, nan] is not finite"));
    }
    const QString &rule = bins.rule;
    // Explicit edges or a fixed count need no samples once the range is known, so an empty list is
    // passed and the typed values are not converted.
    if (!bins.edges.empty() || rule.isEmpty() || weighted)
        return plot::histogramBinEdges({}, bins, range, weighted);  // a rule with weights is refused there
    if (rule != QLatin1String("sqrt") && rule != QLatin1String("sturges") && rule != QLatin1String("rice")) {
        // the estimators over quantiles and moments read float64 values: a transient copy
        const std::vector<double> v = asDoubles(a);
        return plot::histogramBinEdges({plot::Values(v)}, bins, range, weighted);
    }
    // the library's own edges of one bin check and widen the range
    const std::vector<double> one = plot::histogramBinEdges({}, plot::Bins::ofCount(1), range);
    const std::pair edges{one.front(), one.back()};
    // Only values inside the checked range take part in the estimate, so samples cut off by a
    // narrow range do not affect the bin width.
    const Moments m = momentsOf(a, edges);
    std::size_t count = 1;
    if (m.n > 0) {
        const double n = double(m.n), ptp = m.max - m.min;
        // The width comes from the spread of the values, the count from the whole range. With
        // sturges, 1024 values spreading over 11 give 11 / (10 + 1) = 1, so a range of length 11
        // gets 11 bins and one of length 22 gets 22.
        const double width = rule == QLatin1String("sqrt")      ? ptp / std::sqrt(n)
                             : rule == QLatin1String("sturges") ? ptp / (std::log2(n) + 1.0)
                                                                : ptp / (2.0 * std::pow(n, 1.0 / 3.0));
        // Equal values have no spread and give a width of zero; the count then stays at one
        // instead of dividing by zero.
        if (width != 0 && std::isfinite(width))
            count = std::size_t(std::ceil((edges.second - edges.first) / width));
    }
    return plot::histogramBinEdges({}, plot::Bins::ofCount(int(std::max<std::size_t>(count, 1))), edges);
}

// Counts of the array's values in the bins (weighted when `weights` is not empty), as the
// plotting library counts float64 values: the same bin for every value, summed in piece order.
std::vector<double> countsOf(const NdArray &a, const std::vector<double> &edges, bool uniform,
                             const std::vector<double> &weights)
{
    // Each piece fills a histogram of its own, and these are added at the end. The edges must hold
    // at least two values, or nb would be zero and the division below would fail.
    const std::size_t nb = edges.size() - 1, n = std::size_t(a.size());
    const double first = edges.front(), last = edges.back();
    auto binOf = [&](double v) { return plot::histogramBin(v, edges, uniform); };
    // With many bins fewer and larger pieces are used, to bound the memory of the partial
    // histograms. A million bins allow 16 pieces, so ten million samples are split into pieces of
    // 625000 instead of 65536.
    const std::size_t maxPieces = std::max<std::size_t>(1, kMaxPartialBins / nb);
    const std::size_t grain = std::max(kGrain, (n + maxPieces - 1) / maxPieces);
    std::vector<std::vector<double>> parts((n + grain - 1) / grain);
    withReader(a, [&](auto at) {
        parallelFor(n, grain, [&](std::size_t b, std::size_t e) {
            std::vector<double> h(nb, 0.0);
            // Unweighted samples are counted in integers and converted once at the end. With
            // weights this vector is empty, so the copying loop below does nothing.
            std::vector<std::int64_t> c(weights.empty() ? nb : 0, 0);
            for (std::size_t i = b; i < e; ++i) {
                const double v = at(i);
                // Must come before binOf: it drops NaN and anything outside the edges, for which
                // there is no bin. The last edge itself is included.
                if (!(v >= first && v <= last))
                    continue;
                if (weights.empty())
                    ++c[binOf(v)];
                else
                    h[binOf(v)] += weights[i];
            }
            for (std::size_t k = 0; k < c.size(); ++k)
                h[k] = double(c[k]);
            parts[b / grain] = std::move(h);
        });
        return 0;
    });
    // pieces are fixed by the grain, not by the threads: the same sums on every run
    std::vector<double> out(nb, 0.0);
    // Added in piece order, which matters for weights: floating-point sums depend on the order of
    // their terms.
    for (const auto &h : parts)
        for (std::size_t k = 0; k < nb; ++k)
            out[k] += h[k];
    return out;
}

std::vector<double> doublesOf(const NdArray &a)
{
    // Only contiguous doubles can be copied as one block; a strided array or another type goes
    // through the converting reader.
    if (a.dtype() == DType::Float64 && a.isContiguous()) {
        const auto s = a.span<double>();
        return {s.begin(), s.end()};
    }
    return asDoubles(a);
}

// A series of numbers (or the one-column frame of earlier files).
std::vector<double> columnOf(const h5::Group &group, const QString &key, const QString &name)
{
    // This text names the element and the key in the errors of both calls below.
    const QString what = QStringLiteral("element '%1': %2").arg(name, key);
    return numericValues(oneDimensional(group, key, what), what);
}

}  // namespace

Dict Countbars::defaultRecord() const
{
    namespace k = recordkeys;
    Dict d = k::defaults(k::histogram);
    // Rules that choose the bins from the data are refused together with weights, so a weighted
    // histogram starts from a plain count, whatever the shared defaults hold.
    if (column("weight"))
        d.insert(k::bins, 100);
    // The initial colour goes to both face and edge.
    if (const QVariant *color = m_options.find("initcolor")) {
        d.insert(k::facecolor, color->toString());
        d.insert(k::edgecolor, color->toString());
    }
    if (const QVariant *o = m_options.find("orientation"))
        d.insert(k::orientation, o->toString());
    d.insert(k::label, m_name);
    return d;
}

void Countbars::createShared(plot::Axes *ax, NdArray y, QStringList longnames, QStringList units, const Dict &options)
{
    if (y.ndim() != 1)
        throw ValueError(QStringLiteral("a histogram bins one dimension of values, not %1").arg(y.ndim()));
    // Only the type switch runs here; no sample is read.
    withReader(y, [](auto) { return 0; });  // refuses element types that are no numbers
    // Set before create(), which is given no "y" column: drawWith throws when there is neither
    // such a column nor a shared array.
    m_y = std::move(y);
    create(ax, {}, std::move(longnames), std::move(units), options);
}

std::int64_t Countbars::sampleCount() const
{
    // A "y" column takes precedence over the shared array, as it does when drawing and saving.
    const plot::SharedValues *y = column("y");
    return y ? std::int64_t(y->size()) : m_y.size();
}

void Countbars::labelAxes()
{
    m_ax->setXlabel(axisLabel(m_longnames.value(0, QStringLiteral("Y")), m_units.value(0)));
    m_ax->setYlabel(QStringLiteral("Density"));
}

void Countbars::draw()
{
    // An empty m_drawn means nothing has been drawn yet. A copy is given its source's record
    // beforehand, so it repeats that record and skips the labels.
    const bool first = m_drawn.isEmpty();
    drawWith(first ? defaultRecord() : m_drawn);
    // a new histogram labels its axes (x "name/unit", y "Density"); a copy or a stored one does not:
    // a stored one has no names, and its axes gets its labels back from the figure file
    if (first && !m_stored)
        labelAxes();
}

void Countbars::drawWith(const Dict &parm)
{
    const plot::SharedValues *column_y = column("y");
    if (!column_y && m_y.isNull())
        throw ValueError(QStringLiteral("the histogram '%1' has no values").arg(m_name));
    // The record is parsed before any member changes, so a bad one throws with the element as it
    // was.
    plot::HistOptions o = optionsOf(parm);
    m_weights.clear();
    if (const plot::SharedValues *w = column("weight")) {
        if (std::int64_t(w->size()) != sampleCount())
            throw ValueError(QStringLiteral("the histogram '%1' holds %2 values and %3 weights")
                                 .arg(m_name)
                                 .arg(sampleCount())
                                 .arg(w->size()));
        // kept by the element: the histogram reads them through a view
        m_weights.resize(w->size());
        // Weights count by their size: -2 adds 2 to its bin. save() stores them the same way.
        for (size_t i = 0; i < w->size(); ++i)
            m_weights[i] = std::abs((*w)[i]);
    }
    // A hatch that is none is dropped, so the bars get no hatch property at all.
    if (!o.props.contains("hatch") || isNone(o.props.value("hatch")))
        o.props.remove("hatch");
    // Contiguous doubles are handed over as a view without a copy; the library then does the
    // binning itself.
    if (column_y || (m_y.dtype() == DType::Float64 && m_y.isContiguous())) {
        if (!m_weights.empty())
            o.weights = {plot::Values(m_weights)};
        m_hist = m_ax->hist(column_y ? column_y->span() : plot::Values(m_y.span<double>()), o);
    } else {
        // counted over the typed values; each bin's centre carries its count
        const bool uniform = !o.bins || o.bins->edges.empty();
        const QVariant rcBins = plot::rc().value("hist.bins");
        // The record's bins come first, then the configured default, which may be a rule or a
        // count.
        const plot::Bins bins = o.bins                                  ? *o.bins
                                : rcBins.typeId() == QMetaType::QString ? plot::Bins::ofRule(rcBins.toString())
                                                                        : plot::Bins::ofCount(rcBins.toInt());
        const std::vector<double> edges = edgesOf(m_y, bins, o.range, !m_weights.empty());
        const std::vector<double> counts = countsOf(m_y, edges, uniform, m_weights);
        // The counts are passed off as weighted samples, one per bin. Edges 0, 1, 3 with counts 5
        // and 2 become samples 0.5 and 2 with weights 5 and 2, and each falls back into its own
        // bin. Density, stacking and the other options are then applied by the library as usual.
        std::vector<double> centres(counts.size());
        for (size_t k = 0; k < centres.size(); ++k)
            centres[k] = edges[k] + (edges[k + 1] - edges[k]) / 2;
        // The finished edges replace the rule or count, which must not be evaluated again over the
        // centres. The range is already contained in them.
        o.bins = plot::Bins::ofEdges(edges);
        o.range.reset();
        o.weights = {plot::Values(counts)};
        m_hist = m_ax->hist(plot::Values(centres), o);
    }
    // Bars and outlines are both registered with the element; which of them exist depends on the
    // histogram type.
    for (const plot::BarContainerPtr &b : m_hist.bars) {
        m_containers.push_back(b);
        for (const auto &p : b->patches())
            own(p);
    }
    for (const auto &p : m_hist.polygons)
        own(p);
    // Stored only after the drawing succeeded; if hist() throws, m_drawn still holds the previous
    // record.
    m_drawn = parm;
    m_barsShown = true;
    // When the record has no range, the one actually used is written down, from the first to the
    // last edge. A later redraw with other bins then covers the same stretch. A range already in
    // the record, even none, is kept.
    if (!m_drawn.contains("range") && !m_hist.bins.empty())
        m_drawn.insert("range", QVariantList{m_hist.bins.front(), m_hist.bins.back()});
}

ElementPtr Countbars::copy(plot::Axes *target) const
{
    auto el = std::make_shared<Countbars>();
    el->m_name = m_name;
    el->m_y = m_y;  // the same samples
    // Samples and record must be in place before create(), so that drawing finds the values and
    // repeats this record instead of the defaults.
    el->m_drawn = m_drawn;
    Columns rest = m_data;
    el->create(target, std::move(rest), m_longnames, m_units, m_options);
    el->setName(m_name);
    el->setPlotparm(m_parm);
    return el;
}

void Countbars::applyRecord(const Dict &parm)
{
    Dict next = parm;
    // An older record has no bins or range, so it is laid over the current record and replaces
    // just the keys it names.
    if (isOlderRecord(parm)) {
        // the look of the bars of a stored chart, over the bins drawn now
        next = m_drawn;
        for (auto it = parm.begin(); it != parm.end(); ++it)
            next.insert(it.key(), it.value());
    }
    // An equal record needs no work, but only while bars are shown; after a failed drawing the
    // same record must be able to draw again.
    if (m_barsShown && pyEqual(next.toVariant(), m_drawn.toVariant()))
        return;
    optionsOf(next);  // refuses a bad record before the bars go
    for (const plot::BarContainerPtr &b : m_hist.bars)
        for (const auto &p : b->patches())
            try {
                // An error from one bar is swallowed so that the remaining ones are still removed.
                p->remove();
            } catch (const ValueError &) {
            }
    for (const auto &p : m_hist.polygons)
        try {
            p->remove();
        } catch (const ValueError &) {
        }
    // Both lists are emptied because drawWith appends to them; otherwise the removed artists would
    // stay registered beside the new ones.
    m_containers.clear();
    m_artists.clear();
    // a drawing that fails leaves no bars: the old record then draws them again
    m_barsShown = false;
    drawWith(next);
}

void Countbars::setPlotparm(const Dict &parm)
{
    Dataelement::setPlotparm(parm);
    // The element keeps the record as drawn, not as given, so that merged older keys and the
    // filled-in range are what gets saved.
    m_parm = m_drawn;
}

std::vector<FitColumn> Countbars::fitobjdata() const
{
    // Histogram types drawn as outlines have no bars and so offer nothing to fit.
    if (m_hist.bars.empty())
        return {};
    const plot::BarContainer &c = *m_hist.bars.front();
    std::vector<double> centres;
    for (const auto &r : c.patches())
        centres.push_back(r->x() + r->width() / 2);
    return {{QStringLiteral("bins"), centres, {}, QStringLiteral("float64")},
            {QStringLiteral("density"), c.datavalues(), {}, QStringLiteral("float64")}};
}

void Countbars::save(const h5::Group &group) const
{
    h5::PyDictItems info;
    info.emplace_back(h5::PyValue("objtype"), h5::PyValue(artisttype()));
    info.emplace_back(h5::PyValue("name"), h5::PyValue(m_name));
    info.emplace_back(h5::PyValue("plotparm"), h5::fromVariant(m_parm.toVariant()));
    info.emplace_back(h5::PyValue("initcolor"),
                      h5::PyValue(m_options.value("initcolor", QStringLiteral("#1f77b4ff")).toString()));
    const plot::SharedValues *y = column("y");
    // Samples are written as doubles whatever their element type, so a stored integer histogram
    // comes back with a float64 "y" column.
    putNumberSeries(group, QStringLiteral("ydata"), (y ? *y : doublesOf(m_y)).toVector());
    if (const plot::SharedValues *w = column("weight")) {
        std::vector<double> abs(w->size());
        for (size_t i = 0; i < abs.size(); ++i)
            abs[i] = std::abs((*w)[i]);
        putNumberSeries(group, QStringLiteral("weightdata"), abs);
    }
    writeElementInfo(group, artisttype(), std::move(info));
}

std::function<void()> Countbars::stage(plot::Axes *ax, const h5::Group &group)
{
    // Set before anything can return or throw, since draw() reads it to leave the axes labels
    // alone.
    m_stored = true;
    // A group without its own samples is left to the base class.
    if (!group.hasChild(QStringLiteral("ydata")))
        return Dataelement::stage(ax, group);
    const Dict info = storedInfo(group);
    const QString name = readText(info, "name");
    Columns data{{"y", columnOf(group, QStringLiteral("ydata"), name)}};
    if (group.hasChild(QStringLiteral("weightdata"))) {
        data.push_back({"weight", columnOf(group, QStringLiteral("weightdata"), name)});
        // Compared before the function is returned, so a mismatch is reported without touching the
        // axes.
        if (data[1].values.size() != data[0].values.size())
            throw FormatError(QStringLiteral("element '%1': weights differ in length from the values").arg(name));
    }
    Dict options;
    options.insert("initcolor", readText(info, "initcolor"));
    const auto parm = recordArg(requiredValue(info, "plotparm"), "plotparm");
    // The record may be absent. If present, its orientation goes into the options, so the first
    // drawing with default values already has the right direction.
    if (parm)
        options.insert("orientation", parm->value("orientation", QStringLiteral("vertical")));
    // Holds the element by plain pointer, so it must run while the element exists, and it moves
    // the columns out, so it is good for one call.
    return [this, ax, name, parm, options, data = std::move(data)]() mutable {
        m_name = name;
        // Clearing the record makes the next drawing a first one, from defaults and the stored
        // colour; the stored record is applied after it. Dropping the shared array leaves the "y"
        // column as the only source of samples.
        m_drawn.clear();
        m_y = NdArray();
        create(ax, std::move(data), {}, {}, options);
        setName(name);
        // a record the bars refuse passes on: the reader keeps the group as stored
        if (parm)
            setPlotparm(*parm);
    };
}

}  // namespace tvn::chartdoc
