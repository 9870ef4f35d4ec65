/*
 * Turns a parameter record and a current trace into a table of detected events, a header table and
 * a fit. The record is read and checked into ExtractParams, whose model name picks a row of the
 * detector table; the row carries the detector function, its own parameter check, its columns and
 * its view settings. runExtraction checks the memory, runs the row's detector, pairs the values
 * with column names by position and drops rows with missing values. The rest is the detectors'
 * front end, which scans a trace in blocks, possibly from several threads, and joins the blocks in
 * trace order into runs of candidate extremes. Stop requests and progress travel through
 * ExtractionControl.
 */
#include "toolbox/signalextraction.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include <QFile>
#include <QLoggingCategory>

#include "base/dictread.h"
#include "base/errormessage.h"
#include "base/errors.h"
#include "base/textcontext.h"
#include "frame/ops_rows.h"
#include "toolbox/quietscan.h"
#include "toolbox/signalextraction_detail.h"

namespace tvn::toolbox {

Q_LOGGING_CATEGORY(lcExtraction, "tvn.eventfinder")

namespace {

QString quoted(const char *key)
{
    return QStringLiteral("'%1'").arg(QLatin1String(key));
}

// Whole numbers are taken as well. Other kinds are refused by name, because QVariant would quietly
// turn a text that is no number into 0.
double readFloat(const Dict &d, const char *key)
{
    const QVariant &v = requiredValue(d, key);
    const PyKind k = pyKind(v);
    if (k != PyKind::Int && k != PyKind::Float)
        throw TypeError(QStringLiteral("%1 must be a number, not %2").arg(QLatin1String(key), pyTypeName(v)));
    return v.toDouble();
}

// Stricter than readFloat: a float is refused even if its value is whole, so 3.0 does not pass for
// 3.
std::int64_t readInt(const Dict &d, const char *key)
{
    const QVariant &v = requiredValue(d, key);
    if (pyKind(v) != PyKind::Int)
        throw TypeError(QStringLiteral("%1 must be an integer, not %2").arg(QLatin1String(key), pyTypeName(v)));
    return v.toLongLong();
}

void requireFinite(double v, const char *key)
{
    if (!std::isfinite(v))
        throw ValueError(QStringLiteral("%1 must be a finite number").arg(QLatin1String(key)));
}

// Both bounds are allowed values.
void requireRange(std::int64_t v, std::int64_t lo, std::int64_t hi, const char *key)
{
    if (v < lo || v > hi)
        throw ValueError(
            QStringLiteral("%1 must lie between %2 and %3 (got %4)").arg(QLatin1String(key)).arg(lo).arg(hi).arg(v));
}

// "A".."Z", "AA".. (bijective base 26), the column keys of the header table.
QStringList columnKeys(std::size_t n)
{
    QStringList keys;
    for (std::size_t i = 1; i <= n; ++i) {
        QString k;
        // Subtracting 1 at each step makes the digits run from 1 to 26 instead of 0 to 25. For i =
        // 28 the first step gives 27 % 26 = 1, "B", and leaves 27 / 26 = 1, which gives "A" in
        // front: "AB". For 26 it is "Z" alone.
        for (std::size_t v = i; v > 0; v = (v - 1) / 26)
            k.prepend(QChar(char('A' + (v - 1) % 26)));
        keys << k;
    }
    return keys;
}

// Header cells hold at most 20 characters, counted by code point.
QString cut20(const QString &s)
{
    // Going through UCS-4 keeps a character that takes two UTF-16 units from being cut in half.
    const QList<uint> cps = s.toUcs4();
    if (cps.size() <= 20)
        return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(cps.constData()), 20);
}

}  // namespace

std::size_t traceSize(const TraceView &trace)
{
    return std::visit([](auto s) { return s.size(); }, trace);
}

ExtractParams ExtractParams::fromRecord(Dict &record, std::size_t samples)
{
    // The fields are read one after another, so the first missing or wrongly typed one is the one
    // reported. The ranges follow once all of them are read, because some rules need several
    // fields together.
    ExtractParams p;
    p.model = requireText(requiredValue(record, "model"), "model");
    p.initialTime = readFloat(record, "initialTime");
    (void)requiredValue(record, "data");  // the samples come as a TraceView
    p.stepThrehold = readFloat(record, "stepThrehold");
    p.baseLine = readFloat(record, "baseLine");
    p.fluctuation = readFloat(record, "fluctuation");
    p.fluctuation2 = readFloat(record, "fluctuation2");
    {
        const double fs = readFloat(record, "fs");
        // NaN is tested first, since it would also fail the finite test below and get the wrong
        // message.
        if (std::isnan(fs))
            throw ValueError(QStringLiteral("cannot convert float NaN to integer"));
        // The bound lies under the largest 64-bit integer, about 9.22e18, so the conversion below
        // is defined.
        if (!std::isfinite(fs) || std::abs(fs) > 9.0e18)
            throw ValueError(QStringLiteral("cannot convert float infinity to integer"));
        // The fraction is cut off: 99999.9 becomes 99999. A rate of 0.5 becomes 0 and is refused
        // further down as not positive.
        p.fs = std::int64_t(std::trunc(fs));
    }
    p.end_th = readFloat(record, "end_th");
    p.base_num = readInt(record, "base_num");
    p.end_num = readInt(record, "end_num");
    // a direction that is not a boolean would silently pick one
    p.is_up = requireBool(requiredValue(record, "is_up"), "is_up");
    p.clusterNum = readInt(record, "clusterNum");
    p.kernel_size = readInt(record, "kernelSize");
    p.sigma = readInt(record, "sigma");
    {
        if (!record.contains(QStringLiteral("prepareParm")))
            throw KeyError(quoted("prepareParm"));
        // This is a reference into the caller's record, and the record is changed on purpose: the
        // truncated rate is written into the nested mapping. The mapping is edited as a copy, so
        // it takes effect only when it is stored back.
        QVariant &pp = record[QStringLiteral("prepareParm")];
        if (!Dict::isDict(pp))
            throw TypeError(QStringLiteral("prepareParm must be a mapping"));
        Dict inner = pp.value<Dict>();
        inner[QStringLiteral("fs")] = QVariant::fromValue<qlonglong>(p.fs);
        pp = QVariant::fromValue(inner);
        p.prepareparm = PrepareParm::fromDict(inner);
    }
    p.timethrehold = readFloat(record, "timethrehold");
    p.unit = requireText(requiredValue(record, "unit"), "unit");
    if (p.unit.isEmpty())
        throw ValueError(QStringLiteral("unit must not be empty"));

    // Checked here so that no detector fails half-way through a long trace.
    requireFinite(p.initialTime, "initialTime");
    requireFinite(p.stepThrehold, "stepThrehold");
    requireFinite(p.baseLine, "baseLine");
    requireFinite(p.fluctuation, "fluctuation");
    requireFinite(p.fluctuation2, "fluctuation2");
    requireFinite(p.end_th, "end_th");
    // Minus infinity is let through because the default record uses it; NaN and plus infinity are
    // refused.
    if (std::isnan(p.timethrehold) || p.timethrehold == std::numeric_limits<double>::infinity())
        throw ValueError(QStringLiteral("timethrehold must be a number or minus infinity"));
    if (p.fs <= 0)
        throw ValueError(QStringLiteral("fs must be positive (got %1)").arg(p.fs));
    // a negative tolerance would match no sample and find nothing, without a word
    if (p.fluctuation < 0 || p.fluctuation2 < 0)
        throw ValueError(QStringLiteral("fluctuation must not be negative"));
    // A model without a row passes without a check of its own; runExtraction later answers it with
    // an empty table.
    if (const DetectorEntry *row = findDetector(p.model); row && row->check)
        row->check(p);
    const PrepareParm &f = p.prepareparm;
    // The filter settings are checked only while the filter is switched on, so a leftover bad
    // value of a disabled filter does no harm.
    if (f.filterChecked) {
        const auto &table = cutofffreq();
        if (!table.contains(f.filterNum))
            throw ValueError(QStringLiteral("filterNum '%1' is not a cut-off choice").arg(f.filterNum));
        // A cut-off exactly at half the rate is refused too: 5000 at a rate of 10000 gives 10000
        // >= 10000.
        if (2 * table.value(f.filterNum) >= p.fs)
            throw ValueError(QStringLiteral("the cut-off %1 must lie below half the sampling rate").arg(f.filterNum));
    }
    if (f.savgolfilterchecked) {
        // The order of these tests matters: once the window is known to be at least 1, the cast to
        // an unsigned size further down cannot wrap.
        if (f.window_length < 1 || f.window_length > 101 || f.window_length % 2 == 0)
            throw ValueError(QStringLiteral("window_length must be odd, 1 to 101 (got %1)").arg(f.window_length));
        if (f.polyorder < 0 || f.polyorder >= f.window_length)
            throw ValueError(QStringLiteral("polyorder must be less than window_length"));
        if (std::size_t(f.window_length) > samples)
            throw ValueError(QStringLiteral("window_length is longer than the trace"));
    }
    return p;
}

void ExtractionControl::report(int percent)
{
    // A repeated percentage is swallowed, so a detector may report from a tight loop without
    // flooding the listener.
    if (percent == m_last)
        return;
    m_last = percent;
    if (onProgress)
        onProgress(percent);
}

void ExtractionControl::checkStop() const
{
    // Either the run's own flag or a cancelled job ends the run. The exception unwinds the
    // detector, so anything it holds must be released by destructors. Relaxed order is enough
    // because the flag carries no other data with it.
    if ((stop && stop->load(std::memory_order_relaxed)) || cancelRequested())
        throw ExtractionStopped();
}

Dict defaultExtractionRecord(const QString &model)
{
    Dict prepare;
    prepare.insert("waveletChecked", true);
    prepare.insert("filterChecked", false);
    prepare.insert("filterNum", QStringLiteral("5k Hz"));
    prepare.insert("savgolfilterchecked", true);
    prepare.insert("window_length", 21);
    prepare.insert("polyorder", 3);
    Dict r;
    r.insert("model", model);
    r.insert("initialTime", 0.0);
    // The value is empty, but the key has to be there: fromRecord requires it, although the
    // samples come separately.
    r.insert("data", QVariant());
    r.insert("stepThrehold", 0.0);
    r.insert("baseLine", 0.0);
    r.insert("fluctuation", 0.0);
    r.insert("fluctuation2", 0.0);
    r.insert("fs", 100000);
    r.insert("end_th", 2.0);
    r.insert("base_num", 500);
    r.insert("end_num", 100);
    r.insert("is_up", false);
    r.insert("clusterNum", 2);
    r.insert("kernelSize", 51);
    r.insert("sigma", 3);
    r.insert("prepareParm", QVariant::fromValue(prepare));
    // With minus infinity as the bound, no finite time lies below it.
    r.insert("timethrehold", -std::numeric_limits<double>::infinity());
    r.insert("unit", QStringLiteral("pA"));
    return r;
}

namespace {

// ---- what single rows of the table need besides their detector ----

void checkFaraday(const ExtractParams &p)
{
    requireRange(p.base_num, 1, 10000, "base_num");
    requireRange(p.end_num, 1, 10000, "end_num");
}

// An odd kernel has a middle sample to centre on, so 51 passes and 50 is refused.
void checkKmeans(const ExtractParams &p)
{
    requireRange(p.clusterNum, 1, 1000, "clusterNum");
    requireRange(p.kernel_size, 1, 2001, "kernelSize");
    if (p.kernel_size % 2 == 0)
        throw ValueError(QStringLiteral("kernelSize must be odd (got %1)").arg(p.kernel_size));
}

void checkExtremeJump(const ExtractParams &p)
{
    requireRange(p.sigma, 0, 99, "sigma");
}

// Fit columns drawn: the detector's curve alone, or its curve and its idealised levels.
const std::vector<int> kCurve{0}, kCurveAndLevels{0, 1}, kNone{};

FitModeView levelsView()
{
    return {kCurve, kCurve};
}

FitModeView singleLevelView()
{
    FitModeView v = levelsView();
    v.boundaryPoints = 2;
    return v;
}

// The table is built at the first call and shared by the whole process. The entries are filled by
// position, so a new member in DetectorEntry or FitModeView must go where it leaves the existing
// values in their places.
std::vector<DetectorEntry> &rows()
{
    // Rows without a detector are models not built yet: an engine for them cannot be made.
    static std::vector<DetectorEntry> table = [] {
        std::vector<DetectorEntry> t;
        t.push_back({QStringLiteral("singleStepOriginal"), detail::singleStepOriginal, false, 1, nullptr, nullptr,
                     EventRows::One, false, singleLevelView()});
        t.push_back({QStringLiteral("singleStepReduced"), detail::singleStepReduced, false, 1, nullptr, nullptr,
                     EventRows::One, false, singleLevelView()});
        t.push_back({QStringLiteral("singleStepAdept2"),
                     detail::singleStepAdept2,
                     false,
                     2,
                     nullptr,
                     nullptr,
                     EventRows::One,
                     false,
                     {kCurveAndLevels, kCurveAndLevels, -1, false, 0, false, false}});
        FitModeView stages = levelsView();
        stages.marksStages = true;
        stages.singleLevel = false;
        t.push_back({QStringLiteral("multistepstvn"), detail::multistepstvn, true, 1, nullptr, nullptr,
                     EventRows::ByLabel, false, stages});
        t.push_back({QStringLiteral("multistepsadept"),
                     detail::multistepsadept,
                     true,
                     2,
                     nullptr,
                     nullptr,
                     EventRows::ByLabel,
                     false,
                     {kNone, kNone, -1, true, 0, false, true, false}});
        FitModeView fixedLevels = levelsView();
        fixedLevels.editableSteps = false;
        // The field list at the end replaces the default one, so resultColumnsOf names the stage
        // columns for this row.
        t.push_back({QStringLiteral("IDMS"), detail::individualMultistep, false, 1, nullptr, nullptr, EventRows::None,
                     true, fixedLevels, detail::kStageFields});
        t.push_back({QStringLiteral("faradayStep"), detail::faradayStep, false, 1, nullptr, checkFaraday,
                     EventRows::One, false, singleLevelView()});
        // The columns of this detector come from a function instead of a field list, so
        // runDetector cannot compare them; the width test in runExtraction is what remains.
        t.push_back({QStringLiteral("multistepKmeans"),
                     detail::multistepsKmeans,
                     true,
                     2,
                     detail::clusteredColumns,
                     checkKmeans,
                     EventRows::One,
                     false,
                     // its table keeps each event's summed cluster time under "Time", so the
                     // default duration column is the one the events viewer needs
                     {kCurve, kNone, 1, false, 0, false, true, false}});
        t.push_back({QStringLiteral("extremejump"), detail::extremejump, false, 1, nullptr, checkExtremeJump,
                     EventRows::One, false, singleLevelView()});
        return t;
    }();
    return table;
}

}  // namespace

const std::vector<DetectorEntry> &detectorTable()
{
    return rows();
}

// The pointer leads into the table's vector. Adding or removing a row through AddedDetector can
// move the entries, so it must not be kept across such a change.
const DetectorEntry *findDetector(const QString &model)
{
    for (const auto &e : detectorTable())
        if (e.key == model)
            return &e;
    return nullptr;
}

// The first row with the flag wins, so a second one would go unnoticed here. The result is null if
// no row has it, and runIDMS turns that into an error.
const DetectorEntry *cutEventsDetector()
{
    for (const auto &e : detectorTable())
        if (e.overCutEvents)
            return &e;
    return nullptr;
}

// A detector's own row is asked first, so a row with the key "manual" would take precedence over
// the built-in view. A mode that is neither gets the view with no fit columns.
const FitModeView &fitModeView(const QString &mode)
{
    // events entered by hand: their own levels over an event, stages marked
    static const FitModeView manual = [] {
        FitModeView v{kNone, kCurve};
        v.marksStages = true;
        return v;
    }();
    static const FitModeView other{kNone, kNone};
    if (const DetectorEntry *row = findDetector(mode))
        return row->view;
    return mode == QLatin1String("manual") ? manual : other;
}

std::vector<ResultColumn> resultColumnsOf(const DetectorEntry &row, const ExtractParams &p)
{
    // A column function has the last word because its columns can depend on the parameters; the
    // field list is used only without one.
    if (row.columns)
        return row.columns(p);
    std::vector<ResultColumn> out;
    // The fields are pointers to members of ResultRow, which are looked up for name and unit. The
    // marker is the one column typed as bool.
    for (double ResultRow::*field : row.fields) {
        const ResultColumnSpec &c = kResultRowColumns[std::size_t(resultColumnIndex(field))];
        out.push_back({QString::fromLatin1(c.name), unitText(c.unit, p.unit),
                       field == &ResultRow::marker ? QStringLiteral("bool") : QStringLiteral("float64")});
    }
    return out;
}

DetectorRows runDetector(const DetectorEntry &row, const TraceView &trace, const ExtractParams &p,
                         ExtractionControl &control)
{
    DetectorRows rows = row.fn(trace, p, control);
    // rows written with other fields than the row names would land under the wrong names
    if (!row.columns && !std::ranges::equal(rows.fields, row.fields))
        throw ValueError(QStringLiteral("the detector '%1' wrote other columns than its row names").arg(row.key));
    return rows;
}

// The object ties a row to its own lifetime: the row is there until the destructor removes it.
AddedDetector::AddedDetector(DetectorEntry row) : m_key(row.key)
{
    // The destructor removes rows by key, so a second row with the same key would take the first
    // one away with it.
    if (findDetector(row.key))
        throw ValueError(QStringLiteral("the detector '%1' has a row already").arg(row.key));
    rows().push_back(std::move(row));
}

AddedDetector::~AddedDetector()
{
    auto &t = rows();
    t.erase(std::remove_if(t.begin(), t.end(), [&](const DetectorEntry &e) { return e.key == m_key; }), t.end());
}

namespace {
// Memory the system can still hand out, or nullopt where it cannot tell.
std::optional<std::uint64_t> availableMemory()
{
    // On a system without this file the open fails and the answer is "unknown", which lets the run
    // go ahead unchecked.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly))
        return std::nullopt;
    for (const QByteArray &line : meminfo.readAll().split('\n'))
        if (line.startsWith("MemAvailable:")) {
            bool ok = false;
            // The label is 13 characters long and the number stands in kB: "MemAvailable:   16384
            // kB" leaves 16384, which gives 16777216 bytes. An unreadable number counts as
            // unknown, not as zero, since zero would refuse each run.
            const qint64 kb = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok && kb >= 0 ? std::optional<std::uint64_t>(std::uint64_t(kb) * 1024) : std::nullopt;
        }
    return std::nullopt;
}
}  // namespace

std::uint64_t extractionBytes(std::size_t n, const ExtractParams &p)
{
    const DetectorEntry *e = findDetector(p.model);
    // An unknown model runs no detector, so it needs nothing.
    if (!e)
        return 0;
    const std::uint64_t samples = n;
    // the fit columns are levels over the trace, and a pre-filtered trace is computed where it is
    // read, never held whole
    std::uint64_t work = 0;
    if (detail::anyPrefilter(p.prepareparm)) {
        // per thread a few pieces' levels and halos and a window of the candidate search (two
        // buffers); the run's two windows; the wavelet's kept deep level
        const std::uint64_t threads = Executor::threadCount();
        const std::size_t piece = p.prepareparm.filterChecked ? dsp::SosfiltStream::pieceAlign() : std::size_t(1) << 16;
        // In bytes: each thread has 8 blocks and 2 candidate windows of doubles, the run has 2
        // windows of doubles, and there are 32 bytes for each 256 samples. Only the last term
        // grows with the trace.
        work = threads * (8 * 8 * detail::kFilterBlock + 2 * 8 * detail::kCandidateWindow) +
               2 * 8 * detail::runWindow(threads, piece) + samples / 256 * 32;
    }
    // candidate extremes: a time and a value each, far fewer than the samples on real traces
    const std::uint64_t candidates = samples / 4 * 16;
    // The fixed 64 MiB cover what is not itemised. Without pre-filtering, 1000000 samples come to
    // 250000 * 16 + 67108864 = 71108864 bytes.
    return work + candidates + (std::uint64_t(64) << 20);
}

void checkExtractionMemory(std::size_t n, const ExtractParams &p, std::optional<std::uint64_t> available)
{
    // A caller may pass its own figure; otherwise the system is asked. If neither gives one, the
    // check is skipped instead of refusing the run.
    if (!available)
        available = availableMemory();
    if (!available)
        return;
    const std::uint64_t need = extractionBytes(n, p);
    // An exact fit is accepted. Both figures in the message are rounded down to whole MiB, so they
    // can read the same although the need is larger.
    if (need > *available)
        throw ValueError(QStringLiteral("The event extraction of %1 samples needs about %2 MiB of memory, but only %3 "
                                        "MiB are available; extract a shorter range.")
                             .arg(n)
                             .arg(need >> 20)
                             .arg(*available >> 20));
}

namespace {
constexpr TextContext ctr{"ExtractionNotes"};

// Rows whose baseline is no further from zero than its own spread (a baseline-subtracted trace).
std::size_t nearZeroBaselines(const Frame &t)
{
    const QVariant base(resultColumnName(&ResultRow::Baseline)), spread(resultColumnName(&ResultRow::Baseline_std));
    // The note built from this count speaks of the relative columns, so a table without them, such
    // as one with stage columns, counts none.
    if (!t.hasColumn(base) || !t.hasColumn(spread) || !t.hasColumn(QVariant(resultColumnName(&ResultRow::I_I0))))
        return 0;
    // The converted columns are kept in named variables because the spans below point into them.
    const Column b = t.column(base).astype(DType::Float64), s = t.column(spread).astype(DType::Float64);
    const auto bv = b.doubles(), sv = s.doubles();
    std::size_t n = 0;
    for (std::size_t r = 0; r < bv.size(); ++r)
        n += std::abs(bv[r]) <= sv[r] ? 1 : 0;
    return n;
}
}  // namespace

double guessedThreshold(double mean, double lo, double hi)
{
    // Normally the threshold lies a third of the mean towards zero: for mean 90, low 30 and high
    // 96 the step is 30, well above (96 - 30) / 10 = 6.6, and the result is 60.
    double step = mean / 3;
    const double below = mean - lo, above = hi - mean;
    // around zero, two thirds of the mean is the baseline itself, which every noise dip crosses
    if (std::abs(step) < (hi - lo) / 10)
        step = below >= above ? below / 3 : -above / 3;
    return mean - step;
}

QString runEndNote(const RunCounts &c)
{
    // Each finding adds one line, and a run with nothing to tell gives an empty string.
    QStringList lines;
    if (c.unconvergedFits) {
        QString line = ctr("%1 of %2 step fits did not converge.").arg(c.unconvergedFits).arg(c.fits);
        // the first of their events, by the label the sheet shows, so that they can be found there
        constexpr std::size_t kNamed = 10;
        const std::size_t named = std::min(kNamed, c.unconvergedLabels.size());
        // The count and the label list are separate, so unconverged fits without labels still get
        // their first sentence. With 13 labels, ten are named and the text ends with "3 more".
        if (named) {
            QStringList labels;
            for (std::size_t i = 0; i < named; ++i)
                labels << QString::number(c.unconvergedLabels[i], 'g', 15);
            const std::size_t more = c.unconvergedLabels.size() - named;
            line += QLatin1Char(' ') +
                    (more ? ctr("Their events by signalLabel: %1 and %2 more.").arg(labels.join(", ")).arg(more)
                          : ctr("Their events by signalLabel: %1.").arg(labels.join(", ")));
        }
        lines << line;
    }
    if (!c.startsWithRecording.empty()) {
        QStringList times;
        for (const double t : c.startsWithRecording)
            times << QString::number(t, 'g', 10);
        lines << (times.size() == 1
                      ? ctr("An event begins with the recording, without open-pore samples before it to "
                            "measure it against: it is left out (at %1 ms).")
                            .arg(times.front())
                      : ctr("%1 events begin with the recording, without open-pore samples before them to "
                            "measure them against: they are left out (at %2 ms).")
                            .arg(times.size())
                            .arg(times.join(", ")));
    }
    if (c.blockedStart)
        lines << ctr("The recording begins inside a blockade: its first level, %1, lies a step or more below a "
                     "later one, %2, and the stages are measured below the first level as the open pore, so none was "
                     "found.")
                     .arg(QString::number(c.blockedStart->first, 'g', 6),
                          QString::number(c.blockedStart->second, 'g', 6));
    if (c.slowRises)
        lines << ctr("%1 of %2 step fits rise too slowly for their dwell: their depth is the level the fit reaches "
                     "within the event.")
                     .arg(c.slowRises)
                     .arg(c.fits);
    if (c.nearZeroBaselines)
        lines << ctr("%1 events have a baseline within its own noise of zero: their I_I0 and DeltaI_I0 are kept but "
                     "mean little.")
                     .arg(c.nearZeroBaselines);
    return lines.join(QLatin1Char('\n'));
}

ExtractionResult runExtraction(const TraceView &trace, const ExtractParams &p, ExtractionControl &control)
{
    // Done before the detector allocates anything, so a run that is too large ends with a message
    // instead of running out of memory midway.
    checkExtractionMemory(traceSize(trace), p);
    ExtractionResult out;
    DetectorRows rows;
    const DetectorEntry *e = findDetector(p.model);
    // an unknown model: the columns of ResultRow, no rows
    std::vector<ResultColumn> columns = resultColumnsOf(e ? *e : DetectorEntry{}, p);
    // Without a detector the width stays at the number of default columns, so the comparison
    // further down passes and an empty table with the right names results.
    rows.width = columns.size();
    if (e) {
        if (!e->fn)
            throw ValueError(QStringLiteral("the detector '%1' is not available").arg(p.model));
        // refused here: the detector would return nothing and the dispatch then fail with a type error
        if (e->blockadesOnly && p.is_up)
            throw ValueError(QStringLiteral("%1 detects blockades only").arg(p.model));
        rows = runDetector(*e, trace, p, control);
        // The stop is tested once more after the detector, which may have returned without
        // noticing a late request.
        control.checkStop();  // the tables below are built only for a run that goes on
        if (rows.unconvergedFits)
            qCWarning(lcExtraction).noquote() << QStringLiteral("%1 of %2 step fits stopped without converging")
                                                     .arg(rows.unconvergedFits)
                                                     .arg(rows.fits);
        out.counts.fits = rows.fits;
        out.counts.unconvergedFits = rows.unconvergedFits;
        out.counts.unconvergedLabels = std::move(rows.unconvergedLabels);
        out.counts.startsWithRecording = std::move(rows.startsWithRecording);
        if (!out.counts.startsWithRecording.empty())
            qCInfo(lcExtraction).noquote() << QStringLiteral("%1 events left out: no open-pore sample before them")
                                                  .arg(out.counts.startsWithRecording.size());
        out.counts.blockedStart = rows.blockedStart;
        out.counts.slowRises = rows.slowRises;
        // An unknown model never reaches this line, so hasFit tells an absent fit from one that is
        // merely empty.
        out.hasFit = true;
        out.fit = std::move(rows.fit);
        out.fitColumns = rows.fitColumns;
    }
    QStringList names, units, dtypes;
    for (const ResultColumn &c : columns) {
        names << c.name;
        units << c.unit;
        dtypes << c.dtype;
    }
    // Names and values are joined by position, so a differing count would shift values under the
    // wrong headings; it is refused before the frame is built.
    if (std::size_t(names.size()) != rows.width)
        throw ValueError(QStringLiteral("the detector gave %1 columns for %2 names").arg(rows.width).arg(names.size()));

    Frame table = Frame::fromMatrix(qsizetype(rows.rowCount()), qsizetype(rows.width), rows.rows);
    table.setColumns(Index::fromStrings(names));
    const qsizetype before = table.rowCount();
    // A row with a missing value in any column goes. The number lost is kept beside the table,
    // while the fit is left as the detector made it.
    out.result = frame::dropnaRows(table);
    out.droppedRows = std::size_t(before - out.result.rowCount());
    if (out.droppedRows)
        qCInfo(lcExtraction).noquote() << QStringLiteral("%1 overlapping events dropped").arg(out.droppedRows);
    // Counted after the drop, so the note speaks of rows the user can see.
    out.counts.nearZeroBaselines = nearZeroBaselines(out.result);

    std::vector<Column> cells;
    // The header has four rows for each column: name, the word "None", unit and type, each cut to
    // 20 characters. Its columns are lettered, one for each result column.
    for (qsizetype c = 0; c < names.size(); ++c)
        cells.push_back(
            Column::fromStrings({cut20(names[c]), QStringLiteral("None"), cut20(units[c]), cut20(dtypes[c])}));
    out.header = Frame(std::move(cells), Index::fromStrings(columnKeys(names.size())), Index::range(4));
    return out;
}

// ---- front end ----

namespace {

// The candidates of a stretch of extremes in order, as runs inside the threshold: stretches join
// end to end, a run at one's end continuing into the next one's first run when no outside
// candidate lies between them.
struct CandidateRuns {
    std::vector<CandidateGroup> runs;
    // firstInside and lastInside describe the first and last candidates, whether or not they
    // opened a run; they mean something only once any is set.
    bool any = false, firstInside = false, lastInside = false;

    // Candidates must come in rising order. Inside at 10 and 14, outside at 20, inside at 25 gives
    // the runs 10 to 14 and 25 to 25: the outside one closes the run without being stored.
    void add(std::int64_t c, bool inside)
    {
        if (inside) {
            if (any && lastInside)
                runs.back().last = c;
            else
                runs.push_back({c, c});
        }
        if (!any)
            firstInside = inside;
        any = true;
        lastInside = inside;
    }
    // Joining 10 to 14 with a following 18 to 22 gives 10 to 22 if the left side ended inside and
    // the right side began inside. Such a right side has at least one run, so reading its first is
    // allowed. A stretch without candidates changes nothing and leaves the join open for the next
    // one.
    void append(const CandidateRuns &o)
    {
        if (!o.any)
            return;
        std::size_t k = 0;
        if (any && lastInside && o.firstInside) {
            runs.back().last = o.runs[0].last;
            k = 1;
        }
        runs.insert(runs.end(), o.runs.begin() + std::ptrdiff_t(k), o.runs.end());
        if (!any)
            firstInside = o.firstInside;
        any = true;
        lastInside = o.lastInside;
    }
};

struct Extreme {
    // A negative position means that no extreme is there; candidate() relies on it at both ends of
    // the trace.
    std::int64_t at = -1;
    double v = 0;
};

// One block of samples tested for extremes: the candidates among its extremes whose neighbouring
// extremes both lie in the block, and its first two and last two extremes, whose decisions wait
// for the neighbouring blocks.
struct BlockScan {
    CandidateRuns inner;
    Extreme head[2], tail[2];  // tail[1]: the last extreme
    // With a count of 1 the single extreme is both head[0] and tail[1], and the other two stay
    // unset; finish() handles that case apart.
    std::int64_t count = 0;
};

}  // namespace

struct CandidateGroupScan::Impl {
    std::int64_t n;
    double fl, th;
    bool up;
    std::mutex mutex;                          // guards blocks: pieces come from several threads
    // The ordering of the map lets pieces arrive in any order: finish() walks them by position in
    // the trace.
    std::map<std::int64_t, BlockScan> blocks;  // by their first sample

    bool candidate(const Extreme &prev, const Extreme &cur, const Extreme &next) const
    {
        // An extreme needs a neighbour on both sides and a jump of at least the fluctuation to one
        // of them. The first and last extremes of the whole trace therefore never qualify.
        return prev.at >= 0 && next.at >= 0 && (std::abs(cur.v - prev.v) >= fl || std::abs(cur.v - next.v) >= fl);
    }
    // The two directions treat the threshold itself differently: a value equal to it is inside
    // going down and outside going up.
    bool inside(double v) const { return up ? v > th : v <= th; }

    // Samples [s, e) of the trace tested; y[i - lo] is sample i for i in [s - 1, e].
    template <class T> void scan(std::int64_t s, std::int64_t e, const T *y, std::int64_t lo, BlockScan &o) const
    {
        Extreme p2, p1;  // the last two extremes found
        // where the next quiet stretch may start: never again inside the chunk that ended one
        std::int64_t quietFrom = s;
        for (std::int64_t i = s; i < e; ++i) {
            // Quiet stretches in chunks: no candidate among their extremes, nor the last one before
            // them, whose jump back is below the fluctuation too.
            if (i >= quietFrom && o.count >= 2 && !(std::abs(p1.v - p2.v) >= fl)) {
                const detail::QuietStretch q = detail::quietStretch(y + (i - lo), e - i, p1.v, fl);
                // The chunk that ended the stretch is tested sample by sample before another
                // attempt, which avoids testing the same noisy samples twice again and again.
                quietFrom = i + q.samples + detail::kQuietChunk;
                // Even skipped extremes must be remembered, because the next decision compares
                // with the last two. With a single one, the former last extreme moves back a
                // place.
                if (q.extremes == 1) {
                    p2 = p1;
                    p1 = {i + q.last[1], q.value[1]};
                } else if (q.extremes >= 2) {
                    p2 = {i + q.last[0], q.value[0]};
                    p1 = {i + q.last[1], q.value[1]};
                }
                o.count += q.extremes;
                // After the skip the loop body goes on with the sample just behind the stretch, so
                // nothing is left out between the two ways of testing.
                i += q.samples;
                if (i >= e)
                    break;
            }
            const double a = double(y[i - 1 - lo]), b = double(y[i - lo]), c = double(y[i + 1 - lo]);
            // The comparisons let equal neighbours through, so in 1, 2, 2, 1 both middle samples
            // are extremes, and so is each interior sample of a flat stretch.
            if (!((a <= b && b >= c) || (a >= b && b <= c)))
                continue;
            const Extreme cur{i, b};
            if (o.count < 2)
                o.head[o.count] = cur;
            else if (candidate(p2, p1, cur))
                o.inner.add(p1.at, inside(p1.v));
            ++o.count;
            p2 = p1;
            p1 = cur;
        }
        o.tail[0] = p2;
        o.tail[1] = p1;
    }

    // Each extreme is judged once: the first and last of a block here with neighbours from other
    // blocks, those between them already in scan().
    std::vector<CandidateGroup> finish() const
    {
        CandidateRuns all;
        Extreme before;  // the last extreme of the blocks done
        auto decide = [&](const Extreme &prev, const Extreme &cur, const Extreme &next) {
            CandidateRuns r;
            if (candidate(prev, cur, next))
                r.add(cur.at, inside(cur.v));
            return r;
        };
        std::vector<const BlockScan *> order;
        order.reserve(blocks.size());
        for (const auto &kv : blocks)
            order.push_back(&kv.second);
        // after[b]: the first extreme of the blocks that follow block b
        std::vector<Extreme> after(order.size());
        // Filled from the back so that a block without extremes passes on the one behind it. If
        // block 1 of three is empty, block 0 gets the first extreme of block 2.
        for (std::size_t b = order.size(); b-- > 1;)
            after[b - 1] = order[b]->count > 0 ? order[b]->head[0] : after[b];
        for (std::size_t b = 0; b < order.size(); ++b) {
            const BlockScan &o = *order[b];
            if (o.count == 0)
                continue;
            if (o.count == 1) {
                all.append(decide(before, o.head[0], after[b]));
            } else {
                all.append(decide(before, o.head[0], o.head[1]));
                all.append(o.inner);
                // With two extremes the inner part is empty, and the two decisions around it cover
                // both.
                all.append(decide(o.tail[0], o.tail[1], after[b]));
            }
            before = o.tail[1];
        }
        return all.runs;
    }
};

CandidateGroupScan::CandidateGroupScan(std::int64_t n, double fluctuation, double stepThrehold, bool is_up)
    : m(std::make_unique<Impl>())
{
    // This is the length of the whole trace, not of a piece; addPiece uses it to leave out the
    // very last sample.
    m->n = n;
    m->fl = fluctuation;
    m->th = stepThrehold;
    m->up = is_up;
}

CandidateGroupScan::~CandidateGroupScan() = default;

template <class T> void CandidateGroupScan::addPiece(std::int64_t lo, std::int64_t hi, const T *y)
{
    // Interior samples only: the trace's first and last are never extremes.
    const std::int64_t s = std::max<std::int64_t>(lo, 1), e = std::min(hi, m->n - 1);
    if (s >= e)
        return;
    constexpr std::int64_t B = std::int64_t(1) << 16;
    // Rounded up to whole blocks: a full trace of 200000 samples has 199998 interior ones and
    // gives 4 blocks, the last one short.
    const std::size_t count = std::size_t((e - s + B - 1) / B);
    std::vector<std::pair<std::int64_t, BlockScan>> scans(count);
    // Each task writes its own slots of the prepared vector, so no lock is needed while scanning;
    // the mutex is held just for the insertion.
    parallelFor(count, 1, [&](std::size_t b0, std::size_t b1) {
        for (std::size_t b = b0; b < b1; ++b) {
            const std::int64_t bs = s + std::int64_t(b) * B, be = std::min(e, bs + B);
            scans[b].first = bs;
            m->scan(bs, be, y, lo, scans[b].second);
        }
    });
    const std::lock_guard<std::mutex> lock(m->mutex);
    // A block whose first sample is already in the map is not inserted again. Overlapping pieces
    // with other starts would be kept, so the pieces must cover each interior sample once.
    for (auto &sc : scans)
        m->blocks.insert(std::move(sc));
}

void CandidateGroupScan::add(std::int64_t lo, std::int64_t hi, const double *y)
{
    addPiece(lo, hi, y);
}

void CandidateGroupScan::add(std::int64_t lo, std::int64_t hi, const float *y)
{
    addPiece(lo, hi, y);
}

std::vector<CandidateGroup> CandidateGroupScan::finish()
{
    // To be called when all pieces have been added, as it reads the blocks without taking the
    // lock. The blocks are dropped afterwards, so a second call returns nothing.
    std::vector<CandidateGroup> out = m->finish();
    m->blocks.clear();
    return out;
}

namespace {

template <class T> std::vector<CandidateGroup> groupsOf(std::span<const T> xs, double fl, double th, bool up)
{
    const std::int64_t n = std::int64_t(xs.size());
    // Fewer than three samples have no interior sample, and so no extreme.
    if (n < 3)
        return {};
    CandidateGroupScan scan(n, fl, th, up);
    scan.add(0, n, xs.data());
    return scan.finish();
}

}  // namespace

std::vector<CandidateGroup> findCandidateGroups(std::span<const double> x, double fluctuation, double stepThrehold,
                                                bool is_up)
{
    return groupsOf(x, fluctuation, stepThrehold, is_up);
}

std::vector<CandidateGroup> findCandidateGroups(std::span<const float> x, double fluctuation, double stepThrehold,
                                                bool is_up)
{
    return groupsOf(x, fluctuation, stepThrehold, is_up);
}

void mergeCloseExtremes(std::vector<std::int64_t> &time, std::vector<double> &value, double fluctuation)
{
    // Removing members makes new neighbours that may be close in turn, so the pass repeats until
    // no pair is. Each further pass removes at least one entry, so the loop ends.
    for (;;) {
        const std::size_t L = value.size();
        if (L < 2)
            return;
        std::vector<char> tq(L - 1);
        bool any = false;
        for (std::size_t k = 0; k + 1 < L; ++k)
            any |= (tq[k] = std::abs(value[k] - value[k + 1]) < fluctuation);
        if (!any)
            return;
        // the last pair gives up its later member; every other close pair its earlier one
        std::vector<char> drop(L, 0);
        // For the values 10, 10.5, 20, 20.2 and a fluctuation of 1, the first and last pairs are
        // close: 10 goes as the earlier member, 20.2 as the later one of the last pair, and 10.5
        // and 20 remain.
        for (std::size_t k = 0; k + 2 < L; ++k)
            drop[k] = tq[k];
        drop[L - 1] = tq[L - 2];
        std::size_t w = 0;
        // Times and values are packed in place with the same index, which keeps them paired; the
        // write position cannot overtake the read position.
        for (std::size_t k = 0; k < L; ++k)
            if (!drop[k]) {
                time[w] = time[k];
                value[w] = value[k];
                ++w;
            }
        time.resize(w);
        value.resize(w);
    }
}

// ---- engine object ----

SignalExtraction::SignalExtraction(Dict &record, TraceView trace)
    : QObject(nullptr), m_params(ExtractParams::fromRecord(record, traceSize(trace))),
      m_head(extractionHead(m_params.unit)), m_trace(trace)
{
    // A model whose row has no function is refused when the object is made. A model without a row
    // is let through and ends as an empty result.
    if (const DetectorEntry *e = findDetector(m_params.model); e && !e->fn)
        throw ValueError(QStringLiteral("the detector '%1' is not available").arg(m_params.model));
}

ExtractionResult SignalExtraction::runanalysis()
{
    // The control lives for this one call. Its progress signal is emitted from whichever thread
    // runs the analysis, and the stop flag is the object's own.
    ExtractionControl control;
    control.stop = &m_stop;
    control.onProgress = [this](int v) { Q_EMIT _progresssignal(v); };
    return runExtraction(m_trace, m_params, control);
}

SignalExtraction::IdmsOutcome SignalExtraction::runIDMS(const TraceView &data, double fluctuation, std::int64_t fs,
                                                        const Dict &prepareparm, const QVariant &, const QString &unit,
                                                        double)
{
    try {
        const DetectorEntry *row = cutEventsDetector();
        if (!row)
            throw ValueError(QStringLiteral("no detector runs over cut events"));
        // The parameters are set directly, not through fromRecord, so the range checks made there
        // do not run for this path; fields not named here keep their defaults.
        ExtractParams p;
        p.model = row->key;
        p.fluctuation = fluctuation;
        p.fs = fs;
        p.unit = unit;
        p.prepareparm = PrepareParm::fromDict(prepareparm);
        ExtractionControl control;
        control.stop = &m_stop;
        control.onProgress = [this](int v) { Q_EMIT _progresssignal(v); };
        DetectorRows rows = runDetector(*row, data, p, control);
        const std::vector<ResultColumn> columns = resultColumnsOf(*row, p);
        QStringList names;
        for (const ResultColumn &c : columns)
            names << c.name;
        // The same pairing by position as in runExtraction, with the same need for equal counts.
        // No rows are dropped here, so a stage with missing values stays in the table.
        if (std::size_t(names.size()) != rows.width)
            throw ValueError(
                QStringLiteral("the stage table has %1 columns, not %2").arg(rows.width).arg(names.size()));
        IdmsOutcome out;
        out.result = Frame::fromMatrix(qsizetype(rows.rowCount()), qsizetype(rows.width), rows.rows);
        out.result.setColumns(Index::fromStrings(names));
        std::vector<Column> cells;
        for (const ResultColumn &c : columns)
            cells.push_back(
                Column::fromStrings({cut20(c.name), QStringLiteral("None"), cut20(c.unit), cut20(c.dtype)}));
        out.htinfo = Frame(std::move(cells), Index::fromStrings(columnKeys(names.size())), Index::range(4));
        out.fitdata = std::move(rows.fit);
        // Set as the last step, so an outcome with ok true has its table, header and fit complete.
        out.ok = true;
        return out;
    } catch (const JobCancelled &) {
        // This handler stands before the general one because handlers are tried in order; behind
        // it, a stop could be taken for a failure.
        throw;  // a stop is not a failure of the search
    } catch (const std::exception &e) {
        qCWarning(lcExtraction).noquote() << errorMessage(e);
        // Other failures go to the log and come back as an empty outcome, so the caller has to
        // look at ok.
        return {};
    }
}

}  // namespace tvn::toolbox
