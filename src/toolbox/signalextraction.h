#pragma once
// The event extraction engine: one parameter record, checked and typed before any work, runs one
// detector of a fixed table over a float32 or float64 trace and reports its rows in the result
// table and the header table of the toolbox. The numerics are Qt-free functions; the progress
// signal is carried by the thin QObject wrapper SignalExtraction.
#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/executor.h"
#include "frame/frame.h"
#include "toolbox/eventfinder.h"
#include "toolbox/fittedtrace.h"
#include "toolbox/resultrow.h"

namespace tvn::toolbox {

std::size_t traceSize(const TraceView &trace);

// The detection settings, typed once at construction.
struct ExtractParams {
    QString model;
    double initialTime = 0;
    double stepThrehold = 0;
    double baseLine = 0;
    double fluctuation = 100.0;
    double fluctuation2 = 100.0;
    std::int64_t fs = 100000;
    double end_th = 2.0;
    std::int64_t base_num = 500;
    std::int64_t end_num = 50;
    bool is_up = false;
    std::int64_t clusterNum = 2;
    std::int64_t kernel_size = 51;
    std::int64_t sigma = 3;
    PrepareParm prepareparm;
    double timethrehold = -std::numeric_limits<double>::infinity();
    QString unit = QStringLiteral("pA");
    std::uint64_t seed = 0;  // of the level clustering: the same input gives the same result

    // Reads the record's keys in their fixed order (KeyError naming the first missing one), sets
    // the pre-filter mapping's "fs" to the truncated sampling rate in the caller's record, then
    // checks every value the chosen model uses against a trace of `samples` samples, with one
    // clear ValueError or TypeError before any work.
    static ExtractParams fromRecord(Dict &record, std::size_t samples);
};

// A parameter record in the record's key order with the detection form's defaults (wavelet and
// smoothing pre-filters on, thresholds and fluctuations 0, fs 100000): the start of any caller's
// record.
Dict defaultExtractionRecord(const QString &model);

// The threshold proposed for a trace of mean `mean` whose samples span [lo, hi]: a third of the
// mean below the mean (towards zero), or, for a trace around zero (a subtracted baseline, whose
// mean is within a tenth of its range of zero), a third of its larger excursion from the mean, so
// the threshold does not sit on the baseline's noise.
double guessedThreshold(double mean, double lo, double hi);

// Thrown when a stop was requested; a job reports it as cancelled ("stopped").
class ExtractionStopped : public JobCancelled {
public:
    const char *what() const noexcept override { return "the extraction was stopped"; }
};

// What a detector reports through: progress as a percentage, sent only when it changes, and the
// stop request, honoured between events (and by the executor's job token).
class ExtractionControl {
public:
    std::function<void(int)> onProgress;
    const std::atomic<bool> *stop = nullptr;

    void report(int percent);
    // ExtractionStopped once a stop was requested.
    void checkStop() const;

private:
    int m_last = -1;
};

// A detector's output: rows of `width` values (row-major), the ResultRow `fields` its row names
// unless the detector has columns of its own, and the fitted trace, `fitColumns` values per sample
// (layers that may read the detector's trace).
struct DetectorRows {
    DetectorRows() = default;
    explicit DetectorRows(ResultFields written) : fields(written), width(written.size()) {}
    ResultFields fields = kResultFields;
    std::size_t width = kResultColumnCount;
    std::vector<double> rows;
    FittedTrace fit;
    int fitColumns = 1;
    // step fits that gave a row, those of them that ended without converging, and the two-state
    // ones whose rise is not short against their dwell
    std::size_t fits = 0, unconvergedFits = 0, slowRises = 0;
    std::vector<double> unconvergedLabels;  // the "signalLabel" of each fit that did not converge, in order
    // the start (ms) of each event left out because it began with the recording, without an
    // open-pore sample before it to measure it against
    std::vector<double> startsWithRecording;
    // a staircase fit without stages whose first level, which it takes for the open pore, lies a
    // step or more below a later level: (first level, highest later level)
    std::optional<std::pair<double, double>> blockedStart;
    // a staircase fit: the levels its search found between the open pore and the level the
    // capture ends at, stages or not
    std::size_t innerLevels = 0;
    std::size_t rowCount() const { return width ? rows.size() / width : 0; }
    // Appends the fields of a ResultRow.
    void add(const ResultRow &row)
    {
        const std::size_t at = rows.size();
        rows.resize(at + fields.size());
        for (std::size_t c = 0; c < fields.size(); ++c)
            rows[at + c] = row.*fields[c];
    }
    // Row r of ResultRows, by name (the fields it lacks at their defaults).
    ResultRow row(std::size_t r) const
    {
        ResultRow out;
        for (std::size_t c = 0; c < fields.size(); ++c)
            out.*fields[c] = rows[r * width + c];
        return out;
    }
};

using DetectorFn = DetectorRows (*)(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);

// A column of a detector's result table as its header table names it.
struct ResultColumn {
    QString name, unit, dtype;
};

// How a run's result table becomes the toolbox's events: one event per row, the rows of each
// "signalLabel", or none (a stage table of events cut before).
enum class EventRows { One, ByLabel, None };

// What the toolbox window draws and allows for the events of one fit mode.
struct FitModeView {
    std::vector<int> traceCurves;  // fit columns drawn over the whole trace: the fit's colour, then dotted
    std::vector<int> eventCurves;  // fit columns drawn over an event: solid, then dashed
    int labelColumn = -1;          // a fit column of cluster labels colouring an event's samples (-1: none)
    bool editableSteps = true;     // step lines to drag; the event's samples take boundary points
    int boundaryPoints = 0;        // boundary points an event takes at most (0: any number)
    bool marksStages = false;      // its stages are marked and counted in the occupancy sheet
    bool resettable = true;        // an event can go back to unextracted
    // An event holds one level: the events viewer shows its samples as points with a level line,
    // else the trace as a line through its stages.
    bool singleLevel = true;
    // The result-table column of an event's whole duration.
    const char *durationColumn = resultName(&ResultRow::Time);
};

struct DetectorEntry {
    QString key;  // the record's "model", compared exactly
    DetectorFn fn = nullptr;
    bool blockadesOnly = false;  // an upward run is refused: the detector returns nothing, a type error follows
    int fitColumns = 1;          // values per sample of its fitted trace
    // the result table's columns for a run's settings; null: the ResultRow `fields` below
    std::vector<ResultColumn> (*columns)(const ExtractParams &p) = nullptr;
    // refuses, before any work, settings it cannot run with (ValueError); null: none
    void (*check)(const ExtractParams &p) = nullptr;
    EventRows events = EventRows::One;
    // runs over the events a cut found, never over the whole trace as the toolbox's extraction
    bool overCutEvents = false;
    FitModeView view;
    // the ResultRow fields its rows hold, in their order, where it has no columns of its own
    ResultFields fields = kResultFields;
};

// The nine models in their matching order, then any row added (AddedDetector). Construction fails
// when a row lacks its detector.
const std::vector<DetectorEntry> &detectorTable();
const DetectorEntry *findDetector(const QString &model);
// The first row that runs over cut events; null when none does.
const DetectorEntry *cutEventsDetector();
// What the window does for a fit mode: its detector's row, the hand-made events' ("manual"), or,
// for any other mode, nothing drawn and no limit.
const FitModeView &fitModeView(const QString &mode);
// The result table's columns of a run (names, units, types).
std::vector<ResultColumn> resultColumnsOf(const DetectorEntry &row, const ExtractParams &p);

// Runs a row's detector (which it must have); ValueError when its rows hold other ResultRow fields
// than the row names.
DetectorRows runDetector(const DetectorEntry &row, const TraceView &trace, const ExtractParams &p,
                         ExtractionControl &control);

// A row at the end of the table while it lives (a test's own detector); made and ended while no
// run reads the table.
class AddedDetector {
public:
    explicit AddedDetector(DetectorEntry row);
    ~AddedDetector();
    AddedDetector(const AddedDetector &) = delete;
    AddedDetector &operator=(const AddedDetector &) = delete;

private:
    QString m_key;
};

// What a run's end tells the user besides its table: step fits (those that did not converge, and
// two-state ones whose rise is not short against their dwell) and rows whose baseline lies within
// its own noise of zero, which make their ratios to it meaningless.
struct RunCounts {
    std::size_t fits = 0, unconvergedFits = 0, slowRises = 0, nearZeroBaselines = 0;
    // the "signalLabel" of each fit that did not converge, so that the note can name their events
    std::vector<double> unconvergedLabels;
    // the start (ms) of each event left out because no open-pore sample lies before it
    std::vector<double> startsWithRecording;
    // DetectorRows::blockedStart
    std::optional<std::pair<double, double>> blockedStart;
};
// One line per count worth telling, in the user's language; empty when none is.
QString runEndNote(const RunCounts &counts);

struct ExtractionResult {
    Frame result;  // float64, rows with a missing value dropped, row labels kept
    Frame header;  // 4 text rows: names, labels ("None"), units, types; columns "A", "B", ...
    bool hasFit = false;
    FittedTrace fit;  // may read the extraction's trace, which must outlive it
    int fitColumns = 1;
    std::size_t droppedRows = 0;
    RunCounts counts;
};

// Bytes a run over n samples holds at its peak besides the trace itself, an estimate from above:
// the pre-filtered trace (which the fitted trace keeps as its background), the blocked filters'
// work arrays, the candidate extremes (which bound the fitted levels).
std::uint64_t extractionBytes(std::size_t n, const ExtractParams &p);
// Refuses, before any work, a run that would not fit into `available` bytes (by default what the
// system can still hand out; no check where it cannot tell), with a message giving both sizes.
void checkExtractionMemory(std::size_t n, const ExtractParams &p,
                           std::optional<std::uint64_t> available = std::nullopt);

// Runs the model of `p` over `trace`. An unknown model gives an empty table of ResultRow's columns
// and no fit.
// A run the memory cannot hold is refused first (checkExtractionMemory).
ExtractionResult runExtraction(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);

// ---- the detection front end ----

// A run of consecutive candidate extremes beyond the threshold: sample numbers of its first and
// last extreme.
struct CandidateGroup {
    std::int64_t first = 0, last = 0;
};

// Extremes of x (non-strict: flat runs all count), candidates (a jump of at least `fluctuation`
// to a neighbouring extreme) and their groups (blockade: <= threshold, enhancement: >), in one
// pass over the trace in blocks on every core. Keeps no per-sample or per-extreme array.
std::vector<CandidateGroup> findCandidateGroups(std::span<const double> x, double fluctuation, double stepThrehold,
                                                bool is_up);
std::vector<CandidateGroup> findCandidateGroups(std::span<const float> x, double fluctuation, double stepThrehold,
                                                bool is_up);

// findCandidateGroups over a trace n long handed over in pieces that cover it, in any order and
// from any thread: add(lo, hi, y) with y[i - lo] sample i for every i in [lo - 1, hi + 1) inside
// the trace. Keeps a few numbers per 65,536 samples besides the groups; long pieces are scanned on
// every core.
class CandidateGroupScan {
public:
    CandidateGroupScan(std::int64_t n, double fluctuation, double stepThrehold, bool is_up);
    ~CandidateGroupScan();
    CandidateGroupScan(const CandidateGroupScan &) = delete;
    CandidateGroupScan &operator=(const CandidateGroupScan &) = delete;
    void add(std::int64_t lo, std::int64_t hi, const double *y);
    void add(std::int64_t lo, std::int64_t hi, const float *y);
    // The groups of the pieces added, as findCandidateGroups gives them over the whole trace.
    std::vector<CandidateGroup> finish();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
    template <class T> void addPiece(std::int64_t lo, std::int64_t hi, const T *y);
};

// Removes, pass by pass, candidates closer than `fluctuation` to their neighbour: a close pair
// loses its first member, except the last pair, which loses its last.
void mergeCloseExtremes(std::vector<std::int64_t> &time, std::vector<double> &value, double fluctuation);

// Merges neighbouring levels closer than `fluctuation`, pass by pass: along a run of close pairs
// the weighted mean is carried forward into the later level, and the pairs' earlier members go
// (the last pair loses its last member). Weights (extremes per level) stay with the survivors.
void mergeCloseLevels(std::vector<std::int64_t> &bound, std::vector<double> &level, std::vector<double> &weight,
                      double fluctuation);

// ---- the engine object ----

class SignalExtraction : public QObject {
    Q_OBJECT
public:
    // `record` is the caller's record (its pre-filter mapping receives "fs"); `trace` must outlive
    // the engine. Throws KeyError, TypeError or ValueError; no engine then.
    SignalExtraction(Dict &record, TraceView trace);

    const ExtractParams &params() const { return m_params; }
    const std::vector<std::pair<QString, QString>> &head() const { return m_head; }

    // May be called again: each call is an independent run.
    ExtractionResult runanalysis();
    // Thread-safe: the running detector stops before its next event.
    void requestStop() { m_stop.store(true); }

    // The IDMS level search and stage table over `data` on their own: the stage table (eight
    // named float64 columns, no row dropped), its fitted trace (which may read `data`) and the
    // 4 x 8 header texts.
    // `prepareparm` holds the seven pre-filter settings, "fs" included. Every failure is logged and
    // gives ok == false with nothing else; `signallabel` and `initialTime` change nothing.
    struct IdmsOutcome {
        bool ok = false;
        Frame result;
        FittedTrace fitdata;
        Frame htinfo;
    };
    IdmsOutcome runIDMS(const TraceView &data, double fluctuation, std::int64_t fs, const Dict &prepareparm,
                        const QVariant &signallabel = 0, const QString &unit = QStringLiteral("pA"),
                        double initialTime = 0);

Q_SIGNALS:
    void _progresssignal(int percent);

private:
    ExtractParams m_params;
    std::vector<std::pair<QString, QString>> m_head;
    TraceView m_trace;
    std::atomic<bool> m_stop{false};
};

namespace detail {
// The detectors of the dispatch table (detectors*.cpp).
DetectorRows singleStepOriginal(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows singleStepReduced(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows extremejump(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows faradayStep(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows multistepstvn(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows individualMultistep(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows singleStepAdept2(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows multistepsadept(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
DetectorRows multistepsKmeans(const TraceView &trace, const ExtractParams &p, ExtractionControl &control);
// The clustering detector's columns: its own, for the number of levels of a run.
std::vector<ResultColumn> clusteredColumns(const ExtractParams &p);
// The ResultRow fields of the level search's stage table, in its order.
extern const ResultFields kStageFields;
}  // namespace detail

}  // namespace tvn::toolbox
