/*
 * Builds a signal model from a record and carries out the changes made to it by hand, raising
 * `modified` as they are written. fromRecord makes the model and install takes it over; before
 * that and after releaseInBackground `signalmodel` is null, and methods such as retime, refit and
 * mark use it unchecked. After lines are dragged, retime writes times and noise, relevel the
 * currents, and refit turns the finished table into fit values. Line positions are in seconds,
 * table times in milliseconds. The two mutable caches belong to one trace and are dropped with it.
 */
#include "toolboxui/toolboxdocument.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <numeric>

#include "base/arraysum.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/memory.h"
#include "data/samplearray.h"
#include "dsp/spectral.h"
#include "toolbox/signalextraction.h"

namespace tvn::toolboxui {

using R = toolbox::ResultRow;
using toolbox::resultCell;
using toolbox::resultColumn;

namespace {

// An empty span gives NaN, which retime lets pass on into the charge and noise worked out from it.
double mean(std::span<const double> v)
{
    return v.empty() ? std::nan("") : dsp::pairwiseSum(v) / double(v.size());
}

// Divides by n and not n - 1, so a single sample gives 0. For {2, 4} the mean is 3, the squares
// add to 2 and the result is 1.
double popStd(std::span<const double> v)
{
    if (v.empty())
        return std::nan("");
    const double m = mean(v);
    double sq = 0;
    for (double x : v)
        sq += (x - m) * (x - m);
    return std::sqrt(sq / double(v.size()));
}

}  // namespace

// The level uses the whole stretch, the noise only its turning points and last sample. For {1, 3,
// 2, 2} the level is 2; 3 is the one turning point, the last 2 joins it, their mean is 2.5 and the
// noise 0.5.
std::pair<double, double> findstep(std::span<const double> s)
{
    const size_t n = s.size();
    if (n == 0)
        return {std::nan(""), std::nan("")};
    const double level = dsp::pairwiseSum(s) / double(n);
    std::vector<double> picked;
    // Both neighbours must be strictly lower or strictly higher, so a flat top such as 1, 3, 3, 1
    // adds nothing.
    for (size_t i = 1; i + 1 < n; ++i)
        if ((s[i] > s[i - 1] && s[i] > s[i + 1]) || (s[i] < s[i - 1] && s[i] < s[i + 1]))
            picked.push_back(s[i]);
    // Keeps `picked` from being empty when the stretch only rises, only falls or has one sample;
    // the divisions below then divide by at least 1, and the noise of such a stretch is 0.
    picked.push_back(s[n - 1]);
    const double m = dsp::pairwiseSum(picked) / double(picked.size());
    double sq = 0;
    for (double v : picked)
        sq += (v - m) * (v - m);
    return {level, std::sqrt(sq / double(picked.size()))};
}

// ---------------------------------------------------------------------------------------------
// the document and its trace

std::shared_ptr<toolbox::SignalModel> ToolboxDocument::fromRecord(const Dict &record)
{
    // The model is created only after the entries, samples, rate and event pairs have passed their
    // checks, so a refused record leaves nothing half built.
    for (const char *key : {"rawdata", "fs", "filename", "unit", "attrinfo", "signal"})
        if (!record.contains(QString::fromLatin1(key)))
            throw KeyError(QStringLiteral("the signal record has no '%1'").arg(QString::fromLatin1(key)));
    const QVariant raw = record.value(QStringLiteral("rawdata"));
    NdArray samples;
    if (raw.canConvert<NdArray>() && raw.value<NdArray>().ndim() >= 1) {
        samples = raw.value<NdArray>();
    } else if (raw.canConvert<SampleArray>()) {
        // Shares the recording's samples: the buffer lives as long as a copy of the array.
        const auto keep = std::make_shared<SampleArray>(raw.value<SampleArray>());
        // in the element type they are held in: a float32 recording stays float32
        const SampleView s = keep->view();
        // The buffer holds `keep` as its owner. The const_cast only fits the pointer to the
        // buffer's type: the samples belong to the recording and must not be written through it.
        Buffer buffer(keep, static_cast<std::byte *>(const_cast<void *>(s.data())));
        samples = NdArray(s.type(), {std::int64_t(s.size())}, std::move(buffer));
    } else {
        throw ValueError(QStringLiteral("'rawdata' is not an array of samples"));
    }
    if (samples.ndim() != 1)
        throw ValueError(QStringLiteral("'rawdata' must be one-dimensional"));
    // NaN or infinite samples would reach every mean, level and division of the window.
    std::atomic<bool> finite{true};
    // Generic over the element type, so float32 samples are scanned without conversion. A block
    // stops at its first bad sample, and the flag is atomic because several blocks may clear it at
    // the same time.
    auto check = [&](auto span) {
        parallelFor(span.size(), size_t(1) << 20, [&](size_t a, size_t b) {
            for (size_t i = a; i < b; ++i)
                if (!std::isfinite(span[i])) {
                    finite = false;
                    return;
                }
        });
    };
    if (samples.dtype() == DType::Float32 && samples.isContiguous())
        check(samples.span<float>());
    else if (samples.dtype() == DType::Float64 && samples.isContiguous())
        check(samples.span<double>());
    if (!finite)
        throw ValueError(QStringLiteral("'rawdata' holds samples that are not finite numbers"));
    bool ok = false;
    const double rate = record.value(QStringLiteral("fs")).toDouble(&ok);
    // The finite test is needed beside the comparison, because NaN < 1 is false and NaN would
    // pass. The rate is a divisor in the time and charge calculations later on.
    if (!ok || !std::isfinite(rate) || rate < 1)
        throw ValueError(QStringLiteral("'fs' must be a sampling rate of at least 1 Hz"));
    const std::int64_t n = samples.size();
    std::vector<std::pair<std::int64_t, std::int64_t>> pairs;
    const QVariantList list = record.value(QStringLiteral("signal")).toList();
    pairs.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantList p = list.at(i).toList();
        bool a = false, b = false;
        // An entry that is not a list of two leaves both flags false and is refused below. With n
        // = 100, [90, 100] passes because the stop is exclusive, while [90, 101] and [5, 5] are
        // refused.
        const std::int64_t s = p.size() == 2 ? p.at(0).toLongLong(&a) : 0;
        const std::int64_t e = p.size() == 2 ? p.at(1).toLongLong(&b) : 0;
        if (!a || !b || s < 0 || e <= s || e > n)
            throw ValueError(
                QStringLiteral("event %1 of 'signal' is not a pair 0 <= start < stop <= %2").arg(i).arg(n));
        pairs.emplace_back(s, e);
    }

    auto model = std::make_shared<toolbox::SignalModel>();
    model->setFs(rate);
    model->filename = record.value(QStringLiteral("filename")).toString();
    model->unit = record.value(QStringLiteral("unit")).toString();
    model->setRawdata(samples);
    // The fit starts as the raw trace itself; it gets its own buffer on the first write.
    model->setFitdata(samples);
    model->setFitmode(QStringLiteral("manual"));
    model->htinfo = model->buildhtinfo();
    model->attrinfo = std::make_shared<Dict>(record.dict(QStringLiteral("attrinfo")));
    // The events keep the order of the record, which is not sorted here; the key comes from the
    // position in the list, counted from 0.
    for (size_t i = 0; i < pairs.size(); ++i)
        model->putEvent(toolbox::eventKey(std::int64_t(i)),
                        toolbox::SignalArray::make(pairs[i].first, pairs[i].second, std::int64_t(i)));
    return model;
}

// Both caches must go with the old model. rawdata() compares only lengths, so a new trace of equal
// length would otherwise be answered with the old doubles, and a new buffer could lie at the
// address the old statistics were stored under.
void ToolboxDocument::install(std::shared_ptr<toolbox::SignalModel> model)
{
    signalmodel = std::move(model);
    modified = false;
    m_rawDoubles.clear();
    m_stats.reset();
}

void ToolboxDocument::releaseInBackground()
{
    // Moving the members out leaves the document without a model at once. The wrapper lets the job
    // itself drop the reference; with the model captured directly, it would go on whichever thread
    // destroys the last copy of the lambda.
    auto model = std::make_shared<std::shared_ptr<toolbox::SignalModel>>(std::move(signalmodel));
    auto doubles = std::make_shared<std::vector<double>>(std::move(m_rawDoubles));
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    m_rawDoubles.clear();
    m_stats.reset();
    // Nothing else refers to either; samples shared with a recording stay with it.
    Executor::post([model, doubles] {
        model->reset();
        doubles->clear();
        doubles->shrink_to_fit();
        // what the allocator kept of the window's work (its jobs ran on every pool thread) goes too
        returnFreedMemory();
    });
}

// Each test guards the next: there is a model, it has a current index, and that index is still
// among the events.
bool ToolboxDocument::hasCurrentEvent() const
{
    return signalmodel && signalmodel->currentindex() && signalmodel->events().contains(*signalmodel->currentindex());
}

std::span<const double> ToolboxDocument::rawtime() const
{
    if (!signalmodel || signalmodel->rawdata().isNull())
        return {};
    return signalmodel->rawtime().span<double>();
}

// The span points into the trace itself or into m_rawDoubles, so it must not be kept past install
// or releaseInBackground.
std::span<const double> ToolboxDocument::rawdata() const
{
    if (!signalmodel || signalmodel->rawdata().isNull())
        return {};
    const NdArray &raw = signalmodel->rawdata();
    if (raw.dtype() == DType::Float64 && raw.isContiguous())
        return raw.span<double>();
    // The cache is filled on the first call and recognised by its length alone, which is enough
    // only because install and releaseInBackground clear it.
    if (std::int64_t(m_rawDoubles.size()) != raw.size())
        m_rawDoubles = toolbox::toDoubles(raw);
    return m_rawDoubles;
}

double ToolboxDocument::fs() const
{
    return signalmodel ? double(signalmodel->fs()) : 0.0;
}

// Milliseconds from the model's base index to the start of the event: 5000 samples at 100000 Hz
// give 50. The caller makes sure that there is a current event.
double ToolboxDocument::currentsigInittime() const
{
    const toolbox::SignalArray ev = signalmodel->currentsignal();
    return double(ev.startindex() - signalmodel->baseindex) / fs() * 1000;
}

Frame ToolboxDocument::builtresult(std::int64_t index) const
{
    if (!signalmodel)
        throw ValueError(QStringLiteral("the window has no document"));
    return signalmodel->builtresult(index);
}

ToolboxDocument::TraceStats ToolboxDocument::traceStats() const
{
    // No copy of the trace for a float32 recording.
    const NdArray &raw = signalmodel->rawdata();
    // The buffer address serves only to tell whether the trace is still the same one; it is never
    // read through.
    if (m_stats && m_stats->buffer == raw.buffer().get())
        return *m_stats;
    TraceStats st;
    auto walk = [&](auto span) {
        st.count = std::int64_t(span.size());
        // An empty trace keeps the zeros of a fresh TraceStats. Without this return the mean would
        // divide by zero and the two iterators below would point at no sample.
        if (span.empty())
            return;
        // The array library's float64 mean, to the bit.
        st.mean = arraySum(span) / double(span.size());
        const auto [lo, hi] = std::minmax_element(span.begin(), span.end());
        st.min = double(*lo);
        st.max = double(*hi);
    };
    // Other element types and layouts go through rawdata(), which may fill m_rawDoubles with a
    // whole copy of the trace.
    if (raw.dtype() == DType::Float32 && raw.isContiguous())
        walk(raw.span<float>());
    else
        walk(rawdata());
    st.buffer = raw.buffer().get();
    m_stats = st;
    return st;
}

// Replaces only a null fit. One that exists stays, since it may hold values already written for
// other events.
void ToolboxDocument::ensureOwnFit()
{
    if (signalmodel->fitdata().isNull())
        signalmodel->resetfitdata();
}

// The slice is half-open, [s0, s1), so entry 0 is sample s0. timeMapdata and refit search this
// vector by bisection and rely on its ascending order.
std::vector<double> ToolboxDocument::windowTimes() const
{
    const auto [s0, s1] = signalmodel->sliceindex();
    std::vector<double> t(static_cast<size_t>(s1 - s0));
    for (std::int64_t i = s0; i < s1; ++i)
        t[size_t(i - s0)] = signalmodel->timeAt(i);
    return t;
}

std::vector<double> ToolboxDocument::windowRaw() const
{
    return toolbox::toDoubles(signalmodel->currentrawdata());
}

// For times {0, 1, 2, 3}, start 0 and stop 2, the bounds are a = 1 and b = 3, which picks samples
// 1 and 2. Stages that meet at a line therefore share no sample. A stop at or before the start
// gives an empty result. `window` must hold a value for each entry of `t`.
std::vector<double> ToolboxDocument::timeMapdata(const std::vector<double> &t, const NdArray &window, double start,
                                                 double stop)
{
    // (start, stop] over the sorted window times by binary search: the same samples as a mask.
    const auto a = std::upper_bound(t.begin(), t.end(), start) - t.begin();
    const auto b = std::upper_bound(t.begin(), t.end(), stop) - t.begin();
    if (b <= a)
        return {};
    std::vector<double> out(static_cast<size_t>(b - a));
    for (auto i = a; i < b; ++i)
        out[size_t(i - a)] = window.value(i);
    return out;
}

// ---------------------------------------------------------------------------------------------
// the stage table from its lines

std::optional<ToolboxDocument::Retimed> ToolboxDocument::retime(const std::vector<double> &lines)
{
    // Baseline and the current columns are not touched here: relevel writes them, and the levels
    // returned are in the form it takes. `modified` stays as it was until refit sets it.
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table || lines.size() < 2)
        return std::nullopt;
    // Computed on a copy and committed whole, so a failing stage leaves the table as it was.
    Frame next = *table;
    Retimed out;
    const double rate = fs();
    const double t0 = lines.front();
    const double tlast = lines.back();
    std::ranges::fill(resultColumn(next, &R::InitialTime), t0 * 1000);
    const std::vector<double> times = windowTimes();
    const NdArray window = signalmodel->currentrawdata();
    auto mapped = [&](double a, double b) { return timeMapdata(times, window, a, b); };
    // Up to 100 samples, the one at t0 included: at 100000 Hz with t0 = 0.010 the range is (0.009,
    // 0.010]. Near the start of the window there are fewer.
    const std::vector<double> base = mapped(t0 - 100 / rate, t0);
    const double b = mean(base);
    std::ranges::fill(resultColumn(next, &R::Baseline_std), popStd(base));
    const std::vector<double> ev = mapped(t0, tlast);
    // Sums how far the samples lie below the mean of the baseline samples, not below the table's
    // Baseline column. Dividing by the rate turns the sum into current times seconds; samples
    // above the mean count negative.
    double charge = 0;
    for (double v : ev)
        charge += b - v;
    std::ranges::fill(resultColumn(next, &R::Charge), charge / rate);
    // With one stage the whole event is the stage, so the same values go into every row and
    // `levels` is returned empty.
    if (resultCell(next, &R::stageCount, 0) == 1) {
        std::ranges::fill(resultColumn(next, &R::Time), (tlast - t0) * 1000);
        std::ranges::fill(resultColumn(next, &R::stdev), popStd(ev));
    } else {
        const qsizetype stages = qsizetype(lines.size()) - 1;
        // Row 0 describes the whole event and the stages follow from row 1, hence one row more
        // than stages. Lines {0.010, 0.012, 0.015} make two stages and need three rows, whose Time
        // becomes 5, 2 and 3. The throw comes before the commit, so the stored table is unchanged.
        if (next.rowCount() != stages + 1)
            throw ValueError(
                QStringLiteral("the stage table has %1 rows for %2 stages").arg(next.rowCount()).arg(stages));
        std::vector<double> noise(static_cast<size_t>(stages));
        out.levels.resize(static_cast<size_t>(stages));
        double total = 0;
        for (qsizetype k = 1; k <= stages; ++k) {
            const std::vector<double> s = mapped(lines[size_t(k - 1)], lines[size_t(k)]);
            const auto [level, n] = findstep(s);
            // A stage without samples is reported by its number counted from 0 and does not stop
            // the work. Its level and noise are NaN, and so is the mean noise in row 0.
            if (s.empty())
                out.emptyStages << QString::number(k - 1);
            out.levels[size_t(k - 1)] = level;
            noise[size_t(k - 1)] = n;
            const double d = (lines[size_t(k)] - lines[size_t(k - 1)]) * 1000;
            resultColumn(next, &R::Time)[size_t(k)] = d;
            total += d;
        }
        resultColumn(next, &R::Time)[0] = total;
        resultColumn(next, &R::stdev)[0] = mean(noise);
        for (qsizetype k = 1; k <= stages; ++k)
            resultColumn(next, &R::stdev)[size_t(k)] = noise[size_t(k - 1)];
    }
    *table = std::move(next);
    return out;
}

// Rewrites Baseline and the four columns that depend on it, again on a copy, and leaves the times
// and noise from retime alone. The baseline is a divisor and should not be zero.
bool ToolboxDocument::relevel(double b, const std::vector<double> &levels)
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table)
        return false;
    Frame next = *table;
    std::ranges::fill(resultColumn(next, &R::Baseline), b);
    // With b = 200 and c = 150 the row gets 150, the ratio 0.75, the depth 50 and the relative
    // depth 0.25.
    auto rowValues = [&](qsizetype row, double c) {
        resultColumn(next, &R::Current)[size_t(row)] = c;
        resultColumn(next, &R::I_I0)[size_t(row)] = c / b;
        resultColumn(next, &R::DeltaI)[size_t(row)] = std::abs(b - c);
        resultColumn(next, &R::DeltaI_I0)[size_t(row)] = std::abs((b - c) / b);
    };
    // The one-step case reads levels.front(), so the caller must pass at least one level.
    if (signalmodel->currentsignal().stepsize() == 1) {
        for (qsizetype r = 0; r < next.rowCount(); ++r)
            rowValues(r, levels.front());
    } else {
        // Each stage counts the same here, however long it lasts: levels 100 and 140 give 120 in
        // row 0.
        const double m =
            levels.empty() ? std::nan("") : std::accumulate(levels.begin(), levels.end(), 0.0) / double(levels.size());
        rowValues(0, m);
        // Stops at the shorter of table and levels; rows beyond the levels keep their currents.
        for (qsizetype r = 1; r < next.rowCount() && size_t(r - 1) < levels.size(); ++r)
            rowValues(r, levels[size_t(r - 1)]);
    }
    *table = std::move(next);
    return true;
}

std::optional<std::vector<double>> ToolboxDocument::refit()
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table)
        return std::nullopt;
    // The stage masks as index ranges over the sorted window times: (lo, hi] each, the same
    // samples the masks select, found by binary search instead of a pass per stage.
    const std::vector<double> t = windowTimes();
    // Starting from the raw samples means that whatever lies outside the baseline stretch and the
    // stages shows the trace itself in the fit.
    std::vector<double> fit = toolbox::toDoubles(signalmodel->currentrawdata());
    auto fill = [&](double lo, double hi, double v) {
        const auto a = std::upper_bound(t.begin(), t.end(), lo) - t.begin();
        const auto b = std::upper_bound(t.begin(), t.end(), hi) - t.begin();
        for (auto i = a; i < b && size_t(i) < fit.size(); ++i)
            fit[size_t(i)] = v;
    };
    const double t0 = resultCell(*table, &R::InitialTime, 0) / 1000.0;
    // The range is closed at t0, so the sample on the start line takes the baseline value and the
    // first stage begins one sample later.
    fill(t0 - 100.0 / fs(), t0, resultCell(*table, &R::Baseline, 0));
    const double steps = signalmodel->currentsignal().stepsize();
    if (steps == 1) {
        fill(t0, t0 + resultCell(*table, &R::Time, 0) / 1000.0, resultCell(*table, &R::Current, 0));
    } else if (steps > 1) {
        // Stage ends are added up from the durations in the table. With t0 = 0.010 and Time 2 and
        // 3 the ranges are (0.010, 0.012] and (0.012, 0.015]. Row 0 is skipped because it covers
        // the whole event.
        double before = 0;
        for (qsizetype r = 1; r < table->rowCount(); ++r) {
            const double after = before + resultCell(*table, &R::Time, r) / 1000.0;
            fill(t0 + before, t0 + after, resultCell(*table, &R::Current, r));
            before = after;
        }
    }
    ensureOwnFit();
    signalmodel->setCurrentfitdata(fit);
    modified = true;
    return fit;
}

// Makes the first table of an event that has none. An event with a table is turned down, so
// existing stages are not overwritten; those are changed through retime, relevel and refit.
std::shared_ptr<Frame> ToolboxDocument::manualSteps(const std::vector<BoundaryPoint> &points)
{
    if (!hasCurrentEvent())
        return nullptr;
    toolbox::SignalArray ev = signalmodel->currentsignal();
    if (ev.signal())
        return nullptr;
    std::vector<std::int64_t> idx;
    double tmin = std::numeric_limits<double>::infinity();
    for (const BoundaryPoint &p : points) {
        idx.push_back(p.index);
        tmin = std::min(tmin, p.x);
    }
    // Two points on one sample are one boundary: an event of no duration and no stage.
    if (points.size() < 2)
        return nullptr;
    // Points may be placed in any order and on the same sample; sorting first is what lets
    // std::unique find the duplicates.
    std::sort(idx.begin(), idx.end());
    idx.erase(std::unique(idx.begin(), idx.end()), idx.end());
    const std::vector<double> raw = windowRaw();
    const double rate = fs();
    const double T = tmin * 1000;
    // Both ends are included, unlike the half-open ranges of retime, so neighbouring stages share
    // their boundary sample. The indices count from the window's start and must lie inside it, as
    // subspan does not check them.
    auto stretch = [&](std::int64_t a, std::int64_t b) {
        return std::span<const double>(raw).subspan(size_t(a), size_t(b - a + 1));
    };
    // The baseline before the first boundary; near the window start only the samples present.
    const std::int64_t i0 = idx.front(), iM = idx.back();
    // A first boundary at 250 uses samples 150 to 250, one at 30 uses samples 0 to 30.
    const std::span<const double> base = stretch(std::max<std::int64_t>(0, i0 - 100), i0);
    const double b = mean(base), s = popStd(base);
    double charge = 0;
    for (double v : stretch(i0, iM))
        charge += b - v;
    const auto [level, noise] = findstep(stretch(i0, iM));
    const double M = double(idx.size() - 1);
    const double name = double(ev.name());
    std::vector<toolbox::ResultRow> rows;
    // The event's present fit is the starting point, so values outside the boundaries are kept;
    // raw samples stand in when there is no fit or its length differs from the window.
    std::vector<double> fit = toolbox::toDoubles(
        signalmodel->currentfitdata().isNull() ? signalmodel->currentrawdata() : signalmodel->currentfitdata());
    if (fit.size() != raw.size())
        fit = raw;
    auto row = [&](double lvl, double nse, double time, double chg, double stageindex) {
        return toolbox::ResultRow{.Baseline = b,
                                  .Baseline_std = s,
                                  .Current = lvl,
                                  .I_I0 = lvl / b,
                                  .DeltaI = std::abs(b - lvl),
                                  .DeltaI_I0 = std::abs(b - lvl) / b,
                                  .Time = time,
                                  .Charge = chg,
                                  .stdev = nse,
                                  .InitialTime = T,
                                  .timediff = -1,
                                  .tau1 = -1,
                                  .tau2 = -1,
                                  .signalLabel = name,
                                  .stageCount = M,
                                  .stageindex = stageindex,
                                  .marker = 0};
    };
    // The summary row comes first and carries stage index -1, while the stages below count from 0.
    // Boundaries 100, 300 and 600 at 100000 Hz give it 5 ms, and its stages 2 ms and 3 ms.
    rows.push_back(row(level, noise, double(iM - i0) / rate * 1000, charge / rate, -1));
    for (std::int64_t i = i0; i <= iM; ++i)
        fit[size_t(i)] = level;
    // Two points need no stage rows, since the summary row already describes the only stage. With
    // more, the level just written to the fit is replaced stage by stage, and a shared boundary
    // sample ends up with the later stage's level.
    if (points.size() > 2) {
        for (size_t j = 0; j + 1 < idx.size(); ++j) {
            const auto [l, n] = findstep(stretch(idx[j], idx[j + 1]));
            rows.push_back(row(l, n, double(idx[j + 1] - idx[j]) / rate * 1000, -1, double(j)));
            for (std::int64_t i = idx[j]; i <= idx[j + 1]; ++i)
                fit[size_t(i)] = l;
        }
    }
    QStringList names = toolbox::resultColumns();
    // Names are taken from the first row of htinfo only when its column count fits; they are
    // matched by position, so its columns must follow the order of resultRowColumns().
    if (signalmodel->htinfo && signalmodel->htinfo->columnCount() == toolbox::kResultColumnCount &&
        signalmodel->htinfo->rowCount() > 0) {
        names.clear();
        for (qsizetype c = 0; c < toolbox::kResultColumnCount; ++c)
            names << signalmodel->htinfo->at(0, c).toString();
    }
    std::vector<Column> columns;
    for (const toolbox::ResultColumnSpec &c : toolbox::resultRowColumns()) {
        std::vector<double> v(rows.size());
        for (size_t r = 0; r < rows.size(); ++r)
            v[r] = rows[r].*c.field;
        columns.push_back(Column::fromDoubles(std::span<const double>(v)));
    }
    QVariantList labels;
    for (const QString &n : names)
        labels << n;
    auto table = std::make_shared<Frame>(std::move(columns), labels);
    // Rows and fit values are complete: only now is anything written.
    ensureOwnFit();
    signalmodel->setCurrentfitdata(fit);
    ev.setSignal(table);
    modified = true;
    return table;
}

// ---------------------------------------------------------------------------------------------
// curation

bool ToolboxDocument::mark(const QList<int> &rows)
{
    const std::shared_ptr<Frame> table = signalmodel->currentTable();
    if (!table)
        return false;
    // Row numbers outside the table are skipped.
    for (int r : rows)
        if (r >= 0 && r < table->rowCount())
            table->setAt(r, table->columnPosition(toolbox::resultColumnName(&R::marker)), 1.0);
    modified = true;
    return true;
}

void ToolboxDocument::unmarkCurrent()
{
    if (const std::shared_ptr<Frame> table = signalmodel->currentTable()) {
        std::ranges::fill(resultColumn(*table, &R::marker), 0.0);
        modified = true;
    }
}

// Writes through the shared table pointers, so the stored tables change in place. Events without a
// table are passed over and do not raise `modified`.
void ToolboxDocument::unmarkAll()
{
    for (const auto &item : signalmodel->events())
        if (const std::shared_ptr<Frame> &t = item.second.signal()) {
            std::ranges::fill(resultColumn(*t, &R::marker), 0.0);
            modified = true;
        }
}

bool ToolboxDocument::deleteCurrent()
{
    if (!signalmodel->deletesignal())
        return false;
    modified = true;
    return true;
}

// For a resettable mode a missing fit is created before resetsignal runs, not after it.
void ToolboxDocument::resetCurrent()
{
    if (toolbox::fitModeView(signalmodel->fitmode()).resettable)
        ensureOwnFit();
    signalmodel->resetsignal();
    modified = true;
}

void ToolboxDocument::resetAll()
{
    signalmodel->resetyallsignal();
    modified = true;
    signalmodel->setFitmode(QStringLiteral("manual"));
}

// The fit is reset along with the events, because it still holds the levels written for them.
void ToolboxDocument::deleteAll()
{
    signalmodel->clearEvents();
    modified = true;
    signalmodel->resetfitdata();
    signalmodel->setFitmode(QStringLiteral("manual"));
}

std::optional<QString> ToolboxDocument::addManualEvent(double start, double end)
{
    const double rate = fs();
    const auto s = std::int64_t(start * rate), e = std::int64_t(end * rate);
    if (e <= s)
        return std::nullopt;
    const QString key = signalmodel->addsignal(toolbox::SignalArray::make(s, e, 0));
    // The name is the number behind the first six characters of the key, so this line depends on
    // the key format that addsignal uses.
    signalmodel->event(key).setName(key.mid(6).toLongLong());
    // Filed where its start falls among the events rather than after the last one, so the list,
    // the result table handed over and the model file keep the events in time order.
    toolbox::SignalModel::Events ordered;
    ordered.reserve(signalmodel->size());
    const toolbox::SignalArray added = signalmodel->event(key);
    bool placed = false;
    for (const auto &[k, ev] : signalmodel->events()) {
        if (k == key)
            continue;
        // The new event goes before the first one that starts later. With starts 100, 300 and 500,
        // a new start at 300 lands after the existing 300 and before 500.
        if (!placed && ev.startindex() > s) {
            ordered.insert(key, added);
            placed = true;
        }
        ordered.insert(k, ev);
    }
    // No event starts later, or there is no other event, so the new one goes last.
    if (!placed)
        ordered.insert(key, added);
    // The store is emptied only now, since the loop above was still reading from it; `ordered`
    // holds all events by this point.
    signalmodel->clearEvents();
    signalmodel->reserveEvents(ordered.size());
    for (const auto &[k, ev] : ordered)
        signalmodel->putEvent(k, ev);
    modified = true;
    return key;
}

}  // namespace tvn::toolboxui
