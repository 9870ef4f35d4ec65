#pragma once
// The toolbox document: the stretch of a recording's current trace that a toolbox window
// analyses (samples in their own element type, sampling rate, unit, time axis), its fit trace, the
// events found or marked on it (each a SignalArray with its per-stage table) and the information
// on the source recording. Windows of the traces around events are views: they share the
// samples, so a batch job reads one per event without copying.
//
// Threads: the model takes no lock. A job that works on a model must be given the model while
// the window keeps its own editing actions disabled, or work on a clone (clones share arrays and
// events, so only the job's own writes need care).
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <QString>
#include <QStringList>

#include "base/dict.h"
#include "base/ndarray.h"
#include "base/ordereddict.h"
#include "frame/frame.h"
#include "toolbox/resultrow.h"
#include "toolbox/signalfit.h"

namespace tvn::toolbox {

// What one event record holds. Records are shared: the model, its clones and filtered views all
// refer to the same EventData, so a change through one is seen by all.
struct EventData {
    std::int64_t startindex = 0;
    std::int64_t stopindex = 0;
    std::int64_t name = 0;
    std::int64_t checked = 0;
    std::shared_ptr<Frame> signal;  // the per-stage table; null until fitted
};

class SignalArray {
public:
    SignalArray() = default;  // no record
    explicit SignalArray(std::shared_ptr<EventData> data);
    static SignalArray make(std::int64_t start, std::int64_t stop, std::int64_t name,
                            std::shared_ptr<Frame> signal = {}, bool checked = false);
    // A record from a dictionary with the entries startindex, stopindex, name, signal (none here:
    // tables are given through make) and checked. KeyError naming a missing entry, TypeError for
    // a value of the wrong kind.
    static SignalArray fromDict(const Dict &record);

    bool isNull() const { return !m_d; }
    const std::shared_ptr<EventData> &data() const { return m_d; }

    std::int64_t startindex() const { return d().startindex; }
    void setStartindex(std::int64_t v) { d().startindex = v; }
    std::int64_t stopindex() const { return d().stopindex; }
    void setStopindex(std::int64_t v) { d().stopindex = v; }
    std::int64_t name() const { return d().name; }
    void setName(std::int64_t v) { d().name = v; }
    std::int64_t checked() const { return d().checked; }
    // int() of the value: true 1, 2.7 2; a value int() refuses (text, none, NaN) is a ValueError
    // and leaves the flag unchanged.
    void setChecked(const QVariant &value);
    void setChecked(bool value) { d().checked = value ? 1 : 0; }
    const std::shared_ptr<Frame> &signal() const { return d().signal; }
    void setSignal(std::shared_ptr<Frame> table) { d().signal = std::move(table); }

    // 0 without a table, else "stageCount" of row 0 (KeyError / IndexError when absent).
    double stepsize() const;
    // [name, startindex, stopindex, checked]
    std::array<std::int64_t, 4> get_infotable() const;

private:
    EventData &d() const;
    std::shared_ptr<EventData> m_d;
};

// The key of event number n: "signal" + n.
QString eventKey(std::int64_t number);

// A half-open range of sample positions.
struct Window {
    std::int64_t w0 = 0;
    std::int64_t w1 = 0;
    std::int64_t size() const { return w1 - w0; }
};

// The event window [start - context, stop + context) cut to [0, length]. Bounds outside the trace
// (from a file or a script) are clamped, and a stop before the start gives an empty window.
Window eventWindow(std::int64_t start, std::int64_t stop, std::int64_t context, std::int64_t length);

// Which events result building and exports take.
enum class Choice { All = 0, Filtered = 1, Checked = 2, Marked = 3 };
Choice choiceFromIndex(std::int64_t index);  // values other than 1, 2, 3 mean all

// One stage-mask per window of the current event's time axis (baseline first).
using StageMasks = std::vector<std::vector<std::uint8_t>>;

struct KeptModelSettings;

class SignalModel {
public:
    SignalModel();
    ~SignalModel();

    // ---- fields ----
    QString version;  // the program version when the model was made
    std::shared_ptr<Frame> resulttable;
    std::shared_ptr<Frame> htinfo;
    QString unit = QStringLiteral("pA");
    std::int64_t baseindex = 200;
    std::shared_ptr<Dict> attrinfo;  // filename, comments, Range
    QString filename;
    // Settings of the file read that could not be read (modelfile.h), kept as stored: null when
    // every one was read.
    std::shared_ptr<const KeptModelSettings> keptSettings;

    // The sampling rate cut to a whole number; ValueError when none is set.
    std::int64_t fs() const;
    std::optional<double> storedFs() const { return m_fs; }
    void setFs(double rate) { m_fs = rate; }

    // The raw trace (1-D, any numeric element type, kept as given). Setting it also sets the time
    // axis from its length and the rate stored now (the array is built on the next read); ValueError
    // without a rate: the samples are stored and the axis stays the one of the trace before.
    const NdArray &rawdata() const { return m_raw; }
    void setRawdata(NdArray samples);
    // Seconds of each sample, numpy's linspace(0, (N-1)/rate, N), with N and rate as the last
    // trace set with a rate gave them; null before any. Setting the rate alone leaves it.
    NdArray rawtime() const;
    // Sample i of rawtime; ValueError without an axis, IndexError past its end.
    double timeAt(std::int64_t i) const;
    // The fit trace, kept as it was made (levels over the trace, the trace itself, cells): read
    // through it, never as one dense copy.
    const SignalFit &fitdata() const { return m_fit; }
    void setFitdata(SignalFit fit) { m_fit = std::move(fit); }
    // The fit given as cells; the trace itself (the same samples) is kept as the reset fit.
    void setFitdata(const NdArray &samples);

    const std::optional<QString> &currentindex() const { return m_current; }
    void setCurrentindex(std::optional<QString> key) { m_current = std::move(key); }
    const QString &fitmode() const { return m_fitmode; }
    void setFitmode(const QString &mode);
    const std::optional<Dict> &fitparm() const { return m_fitparm; }
    void setFitparm(std::optional<Dict> parm) { m_fitparm = std::move(parm); }

    // The event list's filter: the passing keys, or null when no filter is active.
    std::shared_ptr<const QStringList> fileredlist() const { return m_filtered; }
    void setFileredlist(std::shared_ptr<const QStringList> keys) { m_filtered = std::move(keys); }
    std::shared_ptr<const QStringList> get_filtered_datalist() const { return m_filtered; }

    // ---- events ----
    using Events = OrderedDict<QString, SignalArray>;
    const Events &events() const { return m_events; }
    void putEvent(const QString &key, SignalArray event) { m_events.insert(key, std::move(event)); }
    void reserveEvents(qsizetype n) { m_events.reserve(n); }
    void clearEvents() { m_events.clear(); }
    SignalArray event(const QString &key) const;  // KeyError for an unknown key

    // ---- views (Part of the model that clones share) ----
    std::unique_ptr<SignalModel> filtered_signals() const;  // null without filter
    std::unique_ptr<SignalModel> get_filtered_signals() const { return filtered_signals(); }
    std::unique_ptr<SignalModel> get_checked_signals() const;  // null when nothing is checked
    QStringList get_checked_list() const;
    std::unique_ptr<SignalModel> clone() const;
    Dict spectrumpickforminfo() const;
    QList<std::pair<QString, QString>> basehead() const;
    std::pair<QStringList, QStringList> infohead() const;
    std::shared_ptr<Frame> buildhtinfo() const;

    // ---- events and traces ----
    // Stores `newsig` under "signal" + (number of the last key + 1) and returns the key; the first
    // event is "signal0". A key already taken moves to the highest number in use + 1.
    QString addsignal(SignalArray newsig);
    bool deletesignal();
    std::optional<bool> resetsignal();
    void resetyallsignal();
    void resetfitdata();
    QStringList colnames() const;
    void updatefitdata(std::int64_t from, std::int64_t to, std::span<const double> newfits);
    // (time axis, raw trace) and (time axis, fit trace) for scripts: the stored raw array, the fit
    // made dense.
    std::pair<NdArray, NdArray> readrawdata() const { return {rawtime(), m_raw}; }
    std::pair<NdArray, NdArray> readfitdata() const { return {rawtime(), m_fit.toArray()}; }
    QStringList datalist() const { return m_events.keys(); }
    QStringList spectrumpickformlist() const { return datalist(); }
    SignalArray currentsignal() const;
    NdArray currentrawdata() const;
    NdArray currentrawtime() const;
    NdArray currentfitdata() const;
    void setCurrentfitdata(std::span<const double> values);
    NdArray getrawdata(std::int64_t s, std::int64_t e) const;
    NdArray getrawtime(std::int64_t s, std::int64_t e) const;
    NdArray getfitdata(std::int64_t s, std::int64_t e) const;
    std::array<std::int64_t, 2> sliceindex() const;
    qsizetype size() const { return m_events.size(); }
    std::shared_ptr<Frame> currentTable() const { return currentsignal().signal(); }
    std::int64_t datasize() const;
    QString dataduration() const;
    qsizetype resultsize() const;

    struct EventStretches {
        NdArray rawtime, rawdata, fitdata;  // fitdata null when unfitted
        std::shared_ptr<Frame> fitresult;
    };
    EventStretches readsignal(const QString &name) const;

    // ---- result tables ----
    std::optional<StageMasks> stepslice() const;
    // The joined per-stage tables of the chosen events, rows renumbered from 0. ValueError when no
    // event qualifies (never an empty table) or when choice 1 is asked without a filter.
    Frame builtresult(std::int64_t index = 0) const;
    Frame getmarkedSig() const;
    Frame buildinfotable() const;
    // The tables builtresult would join, without joining them.
    std::vector<std::shared_ptr<Frame>> chosenTables(Choice choice) const;
    // The events of a choice, in its order (exports).
    std::vector<std::pair<QString, SignalArray>> chosenEvents(Choice choice) const;

    // The model functions without work.
    void vmd() const {}
    void hht() const {}
    void denoise(const Dict &) const {}

private:
    const NdArray &requireRaw() const;
    NdArray windowOf(const NdArray &trace, std::int64_t s, std::int64_t e, const char *what) const;

    std::optional<double> m_fs;
    NdArray m_raw;
    // What the time axis is: the length and rate of the last trace set with a rate. Kept apart
    // from m_raw and m_fs, so that a failed set or a later rate cannot give plausible wrong times.
    struct TimeAxis {
        std::int64_t n = 0;
        double rate = 1.0;
    };
    std::optional<TimeAxis> m_axis;
    mutable NdArray m_time;  // m_axis as an array, built on first read
    mutable std::mutex m_timeLock;
    std::optional<QString> m_current;
    SignalFit m_fit;
    QString m_fitmode = QStringLiteral("manual");
    std::optional<Dict> m_fitparm;
    std::shared_ptr<const QStringList> m_filtered;
    Events m_events;
};

// True when a per-stage table's marker column holds a value equal to 1.
bool isMarked(const Frame &table);
// Marks the rows of `to` that stand for the stages marked in `from`: the rows of the same
// "stageindex" (the same position where a table has none). Where `from` is marked and no row of
// `to` has a marked stage's index, the summary row (stageindex -1, else the first row) takes the
// mark, so a marked event stays marked. Returns the number of rows marked in `to`.
qsizetype carryMarks(const Frame &from, Frame &to);

// Joins tables row-wise, renumbering rows; columns matched by name (first appearance order),
// missing cells NaN. ValueError "No objects to concatenate" for an empty list.
Frame joinTables(std::span<const std::shared_ptr<Frame>> tables);

// Writes `values` into `trace` at `offset` in the trace's own element type.
void writeSamples(NdArray &trace, std::int64_t offset, std::span<const double> values);
// A window's samples as doubles (the numerics read windows of any element type).
std::vector<double> toDoubles(const NdArray &samples);
// A deep copy in the same element type.
NdArray copyArray(const NdArray &samples);

}  // namespace tvn::toolbox
