#pragma once
// The recording viewer the controller opens: the recording window with every processing action.
// Each action changes the recording item in place ("Reset" is the way back). Long work runs as
// executor jobs over copied or shared-read-only inputs; while a job that will write samples runs,
// the actions that change samples are off, so no job reads samples that are being rewritten.
#include <functional>
#include <optional>

#include <QPointer>

#include "base/dict.h"
#include "base/executor.h"
#include "fastview/lineitems.h"
#include "fastview/polylineroi.h"
#include "fastview/rectroi.h"
#include "trace/cutworker.h"
#include "trace/extractworker.h"
#include "trace/traceops.h"
#include "trace/tracewindow.h"

class QCPGraph;
class QDialog;

namespace tvn::baseline_worker {
class Tvnbaseline;
}  // namespace tvn::baseline_worker

namespace tvn::trace {

class ModelessDialog;
class WaitDropdata;
class TracePlotWidget;

class Tracebench : public Tracewindow {
    Q_OBJECT
public:
    explicit Tracebench(QWidget *parent = nullptr);
    ~Tracebench() override;

    // ---- state the actions share ----------------------------------------------------------------
    std::optional<Dict> tempparm;  // the last extraction dialog's values
    bool deleting_mode = false;
    QList<fastview::LinearRegion *> delete_regions;
    QVariantList range;  // time range of the last extraction run: cursors, or [0, -1]
    QPointer<TracePlotWidget> tracewidget;
    QPointer<QDialog> sonifier;            // the last sound player opened
    QCPGraph *tempplotDataitem = nullptr;  // the preview curve while a previewing dialog is open
    fastview::PolyLineRoi *trendline = nullptr;

    // What a preview was computed for: Apply reuses it only for the same channel, range and values,
    // or a baseline fitted on other samples would be written into this range.
    struct Preview {
        QString sweep, channel;
        std::optional<SampleSpan> span;  // none: the whole channel
        Dict parm;
        // Filter and denoise results in the channel's element type; a baseline in float64, so
        // that subtracting it rounds once.
        SampleArray result;
        // The channel's samples as the preview saw them: any later change of the samples in view
        // (Reverse, an expression, another dialog's Apply...) makes the preview stale.
        std::uint64_t samples = 0;
        bool matches(const Preview &other) const
        {
            return sweep == other.sweep && channel == other.channel && span == other.span && parm == other.parm &&
                   samples == other.samples;
        }
    };
    std::optional<Preview> tempfilteobj, tempdenoiseobj, tempbaseline;

    // ---- what lies outside this window (tests replace them) -----------------------------------
    // The extraction parameter dialog: the record when accepted, none when cancelled. It gets the
    // remembered values and the (baseline, threshold) levels.
    std::function<std::optional<Dict>(const std::optional<Dict> &remembered, std::pair<double, double> levels)>
        extractDialog;
    // The modal dialogs of expressions, sweep range and current-voltage: their getValue result.
    std::function<QVariant(const QStringList &channels)> evalDialog;
    std::function<QVariant()> rangeDialog;
    std::function<QVariant(const QStringList &channels)> ivDialog;
    // The sound player for a written file (none: nothing opens).
    std::function<void(const QString &path)> openPlayer;
    // The event cutter of the cutting runs.
    SignalCutter cutter;
    // The superlet map (amplitude rows x columns, extent l, r, b, t) of n samples at fs, each
    // stretch read through `read` (from any thread), run on a job: it reports progress to `job`
    // and stops when cancelled.
    using SampleReader = std::function<void(std::size_t first, std::size_t count, double *out)>;
    std::function<std::pair<std::vector<std::vector<double>>, std::array<double, 4>>(
        std::size_t n, const SampleReader &read, double fs, JobContext &job)>
        superlets;
    // The bytes that map holds at its peak, checked against the machine before it starts.
    std::function<std::uint64_t(std::size_t n, double fs)> superletBytes;

    // The cursor range of the channel in view as a forward range; a Notice and none when empty.
    std::optional<SampleSpan> cursorSpan();
    // {"Y": [column of the range]} for the frequency figures.
    Dict getmplfrequencydata();
    // The frequency chart's data: getmplfrequencydata's columns.
    std::any plotData(const windowkinds::PlotRow &row) override;
    // True while a job that will write samples runs.
    bool busy() const { return bool(m_writer); }

public slots:
    void signalpsd();
    void transtotable();
    void exportdata();
    void datadetrend();
    void signalreverse();
    void allpointhist();
    void ivcurve();
    void dropdatamultirange();
    void concatsweep();
    void showtrace();
    void openParmDialog();
    void denoise();
    void filter();
    void fitbaseline();
    void dataeval();
    void superlesTimeFreq();
    void transtomanual();
    void tomusic();

    void applyfilter(int flag, const QVariant &parm);
    void applydenoise(int flag, const QVariant &parm);
    void startfitbaseline(int flag, const QVariant &parm);
    void applydetrend(bool flag);
    void add_delete_region();
    void apply_deletion();
    void exit_delete_mode();
    void dropdatainrange();
    void runsignalExtraction(bool flag, const std::optional<Dict> &parm);
    void updateprogress(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Runner { Filter, Denoise, Baseline };
    void startPreviewed(Runner kind, int flag, const QVariant &parm);
    void runJob(Runner kind, Preview key, bool apply);
    void applyResult(Runner kind, Preview done, bool subtract);
    void removePreview();
    // Shows a processing dialog whose applysignal runs `apply` inside the error boundary, with a
    // fresh red preview curve of `penWidth`.
    void showProcessing(ModelessDialog *dialog, const QString &where, std::function<void(int, const QVariant &)> apply,
                        int penWidth);
    void showPreview(const Preview &p);
    void setWriting(Job *job, ModelessDialog *dialog);
    void endWriting();
    void alert(const QString &text);
    void noticeText(const QString &title, const QString &text);
    Preview currentKey(const Dict &parm);
    WorkerExtraction *startExtraction(Dict parm, SampleArray data);
    void extractionCallback(bool flag, const QString &msg, const std::shared_ptr<TvnTbModel> &results,
                            const QString &note = {});
    void cutcallback(bool flag, const QVariantList &signalindex, const QString &msg);
    void manualcallback(bool flag, const QVariantList &signalindex, const QString &msg, const Dict &run);
    void emitChart(const QString &name, const QString &suffix, const QString &figtype, const Dict &extra);

    QPointer<ModelessDialog> filerparm, denoiseparm, flatteningformparm;
    QPointer<Job> m_writer;  // the running sample-writing job
    QPointer<ModelessDialog> m_busyDialog;
    // The dialog whose preview the red curve shows (the last one opened or previewed).
    std::optional<Runner> m_previewOwner;
    ModelessDialog *dialogOf(Runner kind) const;
    bool m_applyremove = true;
    QPointer<WorkerExtraction> m_extraction;
    QPointer<WorkerCutsignal> m_cutting;
    QPointer<Job> m_superlets;
    QPointer<QDialog> waitdia;
};

}  // namespace tvn::trace
