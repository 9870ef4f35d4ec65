#pragma once
// The toolbox window's document controller: the recording with its events and fit (a
// SignalModel), read from a signal record, and every change made by hand to them: stage tables
// from boundary points and dragged lines, the event's fit values that follow, marks, resets,
// deletions and events entered over a region. It draws nothing; the window shows what it holds
// after each change.
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "toolbox/signalmodel.h"

namespace tvn::toolboxui {

// The level of a stretch (its mean) and its noise (the spread of its turning points and last
// sample, population form). One sample gives (x, 0); an empty stretch NaN for both.
std::pair<double, double> findstep(std::span<const double> samples);

// One boundary point placed by a double click on the event view.
struct BoundaryPoint {
    double x = 0, y = 0;
    std::int64_t index = 0;  // in the event window
};

class ToolboxDocument {
public:
    // A document from a signal record: "rawdata" (samples), "fs", "filename", "unit", "attrinfo",
    // "signal" (a list of [start, stop] pairs). A bad record is refused with a ValueError (a
    // KeyError for a missing entry) naming the entry.
    static std::shared_ptr<toolbox::SignalModel> fromRecord(const Dict &record);
    // Takes `model` as the document, unmodified.
    void install(std::shared_ptr<toolbox::SignalModel> model);
    // Lets go of the document and the trace's copy as doubles; the last references are dropped on
    // the pool, so a closing window does not wait while the system takes gigabytes back.
    void releaseInBackground();

    std::shared_ptr<toolbox::SignalModel> signalmodel;
    // The detector settings last asked for; the document keeps them once a run succeeded.
    std::optional<Dict> analysisparm;
    // Whether the document holds changes not yet saved to a model file.
    bool modified = false;

    bool hasCurrentEvent() const;
    std::span<const double> rawtime() const;
    // The trace as doubles: the samples themselves when they are, else one copy kept.
    std::span<const double> rawdata() const;
    double fs() const;
    double currentsigInittime() const;
    Frame builtresult(std::int64_t index) const;

    struct TraceStats {
        std::int64_t count = 0;
        double mean = 0, min = 0, max = 0;
        const void *buffer = nullptr;
    };
    // Over the samples in their own element type, once per trace.
    TraceStats traceStats() const;
    // Writes to the fit never reach the trace it may share; a missing fit starts as the trace.
    void ensureOwnFit();

    // The times and samples of the event window on display.
    std::vector<double> windowTimes() const;
    std::vector<double> windowRaw() const;
    // The window's samples at times in (start, stop].
    static std::vector<double> timeMapdata(const std::vector<double> &times, const NdArray &window, double start,
                                           double stop);

    // ---- the stage table of the event on display, from its lines ----
    struct Retimed {
        std::vector<double> levels;  // each stage's level (stage tables of several stages)
        QStringList emptyStages;     // stages that hold no sample
    };
    // The times of the start line and each stage's end line: durations, noise, charge and levels
    // computed on a copy and committed whole. Null without a table or lines.
    std::optional<Retimed> retime(const std::vector<double> &lineTimes);
    // The baseline line and each stage's current line: currents and depths. False without a table.
    bool relevel(double baseline, const std::vector<double> &levels);
    // The event's fit values from its stage table, written to the document's fit; null without a
    // table.
    std::optional<std::vector<double>> refit();
    // The stage table and fit of the event on display from its boundary points; null (nothing
    // written) when fewer than two points are given (two on one sample are one boundary of no
    // duration) or the event has its table already.
    std::shared_ptr<Frame> manualSteps(const std::vector<BoundaryPoint> &points);

    // ---- curation ----
    bool mark(const QList<int> &rows);  // false: no table
    void unmarkCurrent();
    void unmarkAll();
    bool deleteCurrent();
    void resetCurrent();
    void resetAll();
    void deleteAll();
    // An event over [start, end) in seconds; null when narrower than one sample: such an event has no level.
    std::optional<QString> addManualEvent(double start, double end);

private:
    mutable std::optional<TraceStats> m_stats;
    mutable std::vector<double> m_rawDoubles;
};

}  // namespace tvn::toolboxui
