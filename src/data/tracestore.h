#pragma once
// The in-memory model of a sampled recording: a recording (`TvnSamData`) of named sweeps
// (`TracestoreSweep`), each a set of named channels (`TvnChannel`). A recording is one shared
// object; accessors that return a sweep, a channel or a record return the stored object itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariant>

#include "base/dict.h"
#include "base/executor.h"
#include "base/ordereddict.h"
#include "baseline_worker/tvnbaseline.h"
#include "core/itembase.h"
#include "core/workbook.h"
#include "data/samplearray.h"

namespace tvn::dsp {
struct IvAnalysis;
}

namespace tvn {

namespace h5 {
class File;
class Group;
}  // namespace h5

// The filter settings a recording's groups are marked with, as PyTables packs them (the default:
// blosc, level 9, shuffle). They govern chunked nodes only; the sample arrays stay uncompressed.
struct GroupFilters {
    std::int64_t packed = 66569;
};

// A (start, stop) pair of sample positions with slice rules; a missing bound is open.
using SampleRange = std::pair<std::optional<long long>, std::optional<long long>>;

// ---------------------------------------------------------------------------------------------
// One channel: the samples of one measured quantity and its information record (channelname,
// unit, offset, fs, optionally lowpassfilter, and whatever else the source gave).
class TvnChannel {
public:
    TvnChannel(SampleArray data, std::shared_ptr<Dict> info);
    TvnChannel(SampleArray data, Dict info) : TvnChannel(std::move(data), std::make_shared<Dict>(std::move(info))) {}

    // Record accessors; a missing required key is a KeyError naming it.
    QString chname() const;
    QVariant unit() const;
    QVariant offset() const;
    // The sampling rate as an integer (a fractional rate is truncated); ValueError when the
    // stored value is not a finite number.
    long long fs() const;
    // Null when the record has no such key.
    QVariant lowpassfilter() const;

    std::size_t size() const { return m_data.size(); }
    // n evenly spaced times from 0 to (n - 1) / fs seconds; ValueError when fs is 0.
    std::vector<double> timeseq() const;

    // The samples themselves; assigning replaces them, without copying or checking.
    const SampleArray &data() const { return m_data; }
    void setData(SampleArray data) { m_data = std::move(data); }

    // Whole-array reductions, not NaN-aware. max/min of an empty channel are a ValueError;
    // mean/std of one are NaN. std uses divisor n.
    double max() const;
    double min() const;
    double std() const;
    double mean() const;

    Dict &info() { return *m_info; }
    const Dict &info() const { return *m_info; }
    const std::shared_ptr<Dict> &infoPtr() const { return m_info; }
    // One "key : value" line per record entry, joined by "\n".
    QString info_totext() const;
    // Bytes of the samples in their element type.
    long long memusage() const { return static_cast<long long>(m_data.size() * m_data.itemsize()); }

    // Removes [start, end) by slice rules, and with it every sample that is already NaN.
    void dropdata(std::optional<long long> start, std::optional<long long> end);
    // Removes every range at once, positions counted before the call, plus every NaN sample.
    void excisionform(const std::vector<SampleRange> &index);

    // A channel of the samples [start, stop) (a view, no copy) that shares this channel's record.
    TvnChannel slice(std::optional<long long> start, std::optional<long long> stop) const;
    // A channel of the samples at the given positions (negative from the end) sharing the record;
    // IndexError for a position outside the array.
    TvnChannel take(const std::vector<long long> &positions) const;

    // "name: value unit" with two decimals; a negative position counts from the end.
    QString valuestr(long long index) const;

    // ---- processing seam ---------------------------------------------------------------------
    // The first step the processing runners share: with parm["index"] true, the samples of the
    // range (in place, no copy) and the matching part of the time axis (its first value is
    // start / fs); otherwise a copy of all samples (in their element type) and the whole time axis.
    // KeyError without the "index" key; ValueError when the range is needed and missing.
    struct ProcessingInput {
        SampleArray data;
        std::vector<double> time;
    };
    ProcessingInput processingInput(const Dict &parm, const std::optional<SampleRange> &index,
                                    bool withTime = true) const;
    // The chunked filter over the chosen samples with the whole request as its settings and the
    // integer rate; returns the filtered trace, the channel stays unchanged.
    std::vector<double> runfilter(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt) const;
    // A baseline worker, not started, over the chosen samples and their times. Removes "index"
    // from the caller's request (only once the samples have been chosen).
    std::unique_ptr<baseline_worker::Tvnbaseline> runflatteningform(Dict &parm,
                                                                    const std::optional<SampleRange> &index) const;
    // One of the denoising functions by parm["method"] ("savgol_filter", "wavelets", "lowess",
    // "medfilt", "nlm") with parm["parm"] as its parameters (channel_runners.cpp).
    std::vector<double> rundenoise(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt) const;
    // runfilter and rundenoise with the result held in the channel's element type: float32
    // channels get each float64 value rounded once. The filter writes its pieces straight into
    // the new array, so its peak is the channel plus the result.
    SampleArray filtered(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt) const;
    SampleArray denoised(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt) const;
    // filtered and denoised as jobs on the executor, over a snapshot of the channel (samples
    // shared, record copied) taken now: the job ends Finished with the trace as a SampleArray, or
    // Failed with the runner's message. A cancel takes effect before the kernels start, between
    // the filter's pieces, or drops the result.
    Job *startfilter(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt,
                     QObject *parent = nullptr) const;
    Job *startdenoise(const Dict &parm, const std::optional<SampleRange> &index = std::nullopt,
                      QObject *parent = nullptr) const;
    // ---------------------------------------------------------------------------------------

private:
    const QVariant &required(const char *key) const;
    void removeMasked(std::vector<unsigned char> &remove);

    SampleArray m_data;
    std::shared_ptr<Dict> m_info;
};

using ChannelMap = OrderedDict<QString, std::shared_ptr<TvnChannel>>;

// ---------------------------------------------------------------------------------------------
// One sweep: channels sampled together, in a fixed order, under their names.
class TracestoreSweep {
public:
    TracestoreSweep(ChannelMap channels, QString name);

    const QString &sweepname() const { return m_name; }
    void setSweepname(const QString &name) { m_name = name; }
    QStringList channels() const;
    long long memusage() const;
    int chcounts() const { return int(m_channels.size()); }
    int length() const { return chcounts(); }
    // The first channel's rate; IndexError on a sweep without channels.
    long long fs() const;
    // The stored channel; KeyError naming it when absent.
    TvnChannel &operator[](const QString &item);
    const TvnChannel &operator[](const QString &item) const;
    std::shared_ptr<TvnChannel> channelPtr(const QString &item) const;
    const ChannelMap &channelMap() const { return m_channels; }

    // Every channel's read-out at `index`, joined by one blank.
    QString valuestrs(long long index) const;
    void dropdata(std::optional<long long> start, std::optional<long long> end);
    void excisionform(const std::vector<SampleRange> &index);

    // Evaluates an arithmetic expression over the channels, each standing under its name (only
    // the samples of `index` when given). Never writes into a channel.
    struct EvalResult {
        bool ok = false;
        std::vector<double> values;
        QString message;  // why the evaluation failed
    };
    EvalResult rundataeval(const std::optional<SampleRange> &index = std::nullopt,
                           const std::optional<QString> &exper = std::nullopt) const;
    void localvar() const {}

    // Writes the sweep into its already created group: "channellist", then per channel an array
    // of the samples (in their element type, contiguous) and an attribute with its record, both
    // under the channel's name. Names are checked first (see checkRecordingNames).
    void tosweepgroup(h5::File &hfobj, const h5::Group &sweepgroup) const;

private:
    ChannelMap m_channels;
    QString m_name;
};

using SweepMap = OrderedDict<QString, std::shared_ptr<TracestoreSweep>>;

// ---------------------------------------------------------------------------------------------
// A sampled recording: sweeps by name in sweep order, plus what is known about its source file.
class TvnSamData : public TVNDict<std::shared_ptr<TracestoreSweep>> {
public:
    TvnSamData() = default;

    const QString tvntype = QStringLiteral("sampleData");

    QStringList sweeps() const;
    // The record itself (changes to it are the recording's).
    Dict &fileinfo() { return m_fileinfo; }
    const Dict &fileinfo() const { return m_fileinfo; }
    // Merges `info` in: new keys are added, existing keys take the new values.
    void setFileinfo(const Dict &info);
    // One "key:value" line per entry, joined by "\n".
    QString fileinfo_totext() const;
    // The file information's filename; KeyError when absent.
    QVariant filename() const;
    // The size of all samples as text ("1.50 GB", "3.00 MB", "1000 B").
    QString memusage() const;
    long long memusageBytes() const;
    int sweepcounts() const { return int(size()); }
    void mergesweeps() const {}

    // Joins every sweep (all samples, or the part `index` of each) into the single sweep
    // "sweepAll". Channels are gathered by name in order of first appearance; the new records
    // carry channelname, unit, offset, fs and lowpassfilter of the earliest sweep. A failure
    // leaves the recording unchanged.
    bool concatsweep(const std::optional<SampleRange> &index);

    // Writes the recording into its item group (made and marked by the project model):
    // "sweeplist", then one group per sweep marked with `filters`. Every name is checked before
    // anything is written, so a refused recording leaves the group untouched. Returns `hfobj`.
    h5::File &todf(h5::File &hfobj, const h5::Group &itemgroup, const GroupFilters &filters = {}) const;

    TracestoreSweep &sweep(const QString &name) { return *at(name); }
    const TracestoreSweep &sweep(const QString &name) const { return *at(name); }

    // Current-voltage table (channel_runners_iv.cpp): one row per sweep with the mean voltage of
    // `vch` (rounded half to even) and the mean current of `Ich` over the range, in sheet "IV" of
    // a new workbook, plus the plot data {"X": [A], "Y": [B]}. With `fit`, the analysis goes to
    // the registered figure presenter first; when it cannot be made (a branch without two
    // different voltages), the call fails and no workbook is made.
    struct IvResult {
        std::shared_ptr<TvnTbModel> workbook;
        OrderedDict<QString, QList<TvnSeriers>> plotdata;
    };
    using IvPresenter = std::function<void(const std::vector<double> &vols, const std::vector<double> &currents,
                                           const dsp::IvAnalysis &analysis, const QString &title)>;
    static void setIvPresenter(IvPresenter presenter);
    IvResult ivcurve(const QString &vch, const QString &Ich, const SampleRange &index, bool fit = false) const;

private:
    Dict m_fileinfo;
};

// Refuses, with a ValueError naming it, a sweep or channel name the recording file cannot keep
// apart: empty, with "/", "." or "..", and channel names that are attributes of the sweep group
// itself ("channellist", "CLASS", "TITLE", "VERSION", "FILTERS").
void checkRecordingNames(const TvnSamData &recording);
void checkSweepNames(const TracestoreSweep &sweep);

// Text for a number of bytes as the project tables show it.
QString memusageText(long long bytes);

}  // namespace tvn
