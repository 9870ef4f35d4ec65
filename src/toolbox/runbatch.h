#pragma once
// The toolbox's batch jobs: automatic extraction, event cutting, the per-event multistep analysis,
// raw-data export, short-time Fourier and superlet figures, power spectra and recurrence plots
// over the events of one toolbox document.
//
// One RunBatch serves one run. It lives in the document's (GUI) thread; a run operation takes a
// snapshot of the document (shared trace arrays, copied event records and filter list, its own
// copy of the parameters) and runs on the executor. Progress, the outcome and the end come back as
// queued signals in the order emitted: _trigger values, then nanoporetriger (extraction and
// cutting), then finished(true), which always comes, also after an error (failed carries its
// text first). Changes to the document are collected in a DocumentPatch and applied in the
// document's thread just before the outcome is signalled, so views never see a half-built document.
//
// Events are independent given the snapshot, so the event jobs work on a bounded window of events
// in parallel and commit them in document order: progress values, files moved from their staging
// names into place, per-event patch entries. A stop is honoured where the event walk would see it:
// every event before it is complete, none after it leaves a file.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>

#include "base/dict.h"
#include "base/ndarray.h"
#include "dsp/superlet.h"
#include "frame/frame.h"
#include "toolbox/signalmodel.h"

namespace tvn {
class Job;
}

namespace tvn::toolbox {

// What the extraction engine hands back: its result table (row labels kept) and the fitted trace.
struct EngineOutput {
    Frame table;
    SignalFit fit;  // one value per sample, as the detector wrote it
    QString note;   // what the run's end tells besides the table (runEndNote), or empty
};

// The per-event multistep analysis of one window.
struct IdmsOutput {
    bool ok = false;
    std::shared_ptr<Frame> table;
    std::vector<double> fit;  // one value per window sample
};

// A superlet map: rows x cols amplitudes (row 0 at the bottom edge) and its extent (left, right,
// bottom, top).
using SuperletOutput = dsp::SuperletMap;

// The computations the jobs hand off. Any member may be replaced (tests, other engines); an empty
// member is a transform that is not installed, and the job says so.
struct BatchServices {
    // Runs the detector named by parm["model"] over the trace; progress as percentages; stops
    // (throws) when `stop` becomes true.
    std::function<EngineOutput(Dict &parm, const NdArray &raw, const std::function<void(int)> &progress,
                               const std::atomic<bool> &stop)>
        extract;
    // The events of the whole trace as [start, stop) pairs, in the order found.
    std::function<std::vector<std::pair<std::int64_t, std::int64_t>>(const NdArray &raw, const Dict &parm,
                                                                     std::int64_t fs)>
        cut;
    std::function<IdmsOutput(std::span<const double> window, const Dict &parm, std::int64_t fs, std::int64_t label,
                             const QString &unit)>
        idms;
    std::function<SuperletOutput(std::span<const double> segment, double fs, const Dict &params)> superlets;

    // The toolbox's own engine, cutter and multistep analysis; no superlet transform.
    static BatchServices standard();
};

// Changes a job makes to its document, applied in the document's thread.
struct DocumentPatch {
    std::optional<SignalModel::Events> events;  // replaces the whole event map
    bool setResulttable = false;
    std::shared_ptr<Frame> resulttable;
    bool setHtinfo = false;
    std::shared_ptr<Frame> htinfo;
    std::optional<SignalFit> fitdata;
    std::optional<QString> fitmode;
    std::vector<std::pair<QString, std::shared_ptr<Frame>>> tables;  // per-event tables, in order
    // Each table in `tables` takes the marks of the table it replaces (carryMarks), read when the
    // patch is applied, so marks set while the job ran count too.
    bool keepMarks = false;

    // Events named in `tables` that the document no longer holds are left out.
    void applyTo(SignalModel &model) const;
};

// The header table of the per-event multistep results (4 rows by 10 columns).
std::shared_ptr<Frame> idmsHeader(const QString &unit);
// The result columns of a per-event multistep table, in its order (the ten of idms() below).
std::vector<double ResultRow::*> idmsFields();

// The standard per-event multistep analysis: the staircase fit of the window and its per-step
// table with the columns Baseline, Current, I_I0, DeltaI, DeltaI_I0, Time, signalLabel,
// stageCount, stageindex, marker.
IdmsOutput idms(std::span<const double> window, const Dict &prepareParm, double fluctuation, std::int64_t fs,
                std::int64_t signallabel, const QString &unit);

class RunBatch : public QObject {
    Q_OBJECT
public:
    // `signalmodel` must outlive the run or be deleted with this object (its deletion drops the
    // run's results silently). The parameters are the job's own copy; what a job adds to them
    // (extraction: "data", "fs", "unit"; cutting: prepareParm["fs"]) is visible through parm().
    RunBatch(SignalModel *signalmodel, Dict parm, QObject *parent = nullptr,
             BatchServices services = BatchServices::standard());
    ~RunBatch() override;

    const Dict &parm() const { return m_parm; }
    bool stopsignal() const;
    bool isRunning() const { return m_job != nullptr; }
    // What the last extraction's end tells besides its table (runEndNote), set before
    // nanoporetriger; empty for other jobs.
    const QString &runNote() const { return m_note; }
    // Events worked on at the same time: 0 (default) twice the executor's threads, 1 one at a time.
    void setWindow(int events) { m_window = events; }

public Q_SLOTS:
    // Safe from any thread; the event jobs and the multistep analysis stop at the next event,
    // extraction at the engine's next event.
    void stop();
    void updateprogress(int progress);

    // The job operations; each object runs one of them once (a second start is refused with
    // failed and finished).
    void runnanoporeanalysis();
    void runcutsignal();
    void runidms();
    void runexportrawdata();
    void runstft();
    void runsuperlets();
    void runpsd();
    void runRecurrencePlot();
    // The short-time Fourier figures handed out as tasks: every chosen event under its own rule
    // (1 all, 2 with a per-stage table, 3 marked), progress as events are handed out, MAT files
    // without the samples.
    void runstftpool();

Q_SIGNALS:
    void resultsignal(bool ok, const tvn::Dict &result);  // declared for callers; never emitted
    void _trigger(int progress);
    void finished(bool done);
    void nanoporetriger(bool ok, const QString &message);
    // The error that ended a run, or the count of events that failed; before finished.
    void failed(const QString &reason);

public:
    struct Shared;
    struct Outcome;

private:
    enum class Kind { Extraction, Cut, Idms, Export, Stft, Superlets, Psd, Recurrence, StftPool };
    void start(Kind kind);
    void deliver(const std::shared_ptr<Outcome> &outcome);
    void endWith(const QString &failure, bool withOutcome);

    SignalModel *m_model;
    Dict m_parm;
    BatchServices m_services;
    std::shared_ptr<Shared> m_shared;
    Job *m_job = nullptr;
    QString m_note;
    bool m_started = false;
    int m_window = 0;
};

}  // namespace tvn::toolbox
