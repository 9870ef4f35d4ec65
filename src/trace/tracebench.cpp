/*
 * Carries out the commands of the recording window on the channel in view: it rewrites samples,
 * cuts ranges out, and passes a range on as a table, file, chart, sound or event search.
 * Filtering, denoising and baseline fitting share one path: a modeless dialog sends a flag to
 * startPreviewed, runJob computes in the background, and the result is either cached and drawn as
 * a red curve or written by applyResult. While such a job runs, m_writer points to it and the
 * writing actions are off, so setWriting has to be followed by endWriting. Results meant for other
 * windows leave as signals, which the constructor forwards to the RecordingWindow callbacks.
 */
#include "trace/tracebench.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QProgressDialog>

#include "base/dictread.h"
#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/memorylimit.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "baseline_worker/tvnbaseline.h"
#include "chartdoc/plotdata.h"
#include "core/sheetgrid.h"
#include "core/workbook.h"
#include "dsp/superlet.h"
#include "toolbox/eventfinder.h"
#include "toolbox/signalextraction.h"
#include "tools/smalltools.h"
#include "trace/processdialogs.h"
#include "trace/scalebar.h"
#include "widgets/holddialog.h"

Q_LOGGING_CATEGORY(lcBench, "tarvena.widget.tracestorewidget.tracebench")

namespace tvn::trace {

namespace {

// The viewer's texts live in the catalogue under its bare class name, as the window's own do.
constexpr TextContext ctr{"Tracebench"};

// The actions that change samples: off while a job that will write samples runs.
const char *const kWritingActions[] = {"actionreset",  "actionDetrend", "actionreverse", "actiondropdata",
                                       "actionconcat", "actiondenoise", "actiondfilter", "actionfitbaseline",
                                       "actioneval",   "actionIVcurve"};

// At most this many points go into a preview curve: the extremes of each bucket keep its shape.
constexpr std::size_t kPreviewPoints = 400000;

// An empty list and a list of zeros both give false, so the two deletion paths report a changed
// recording only when at least one count is above zero.
bool anyRemoved(const std::vector<std::size_t> &removed)
{
    return std::any_of(removed.begin(), removed.end(), [](std::size_t n) { return n > 0; });
}

// A job's trace: the runners' arrays as they are, a baseline worker's list in its own type.
SampleArray resultArray(const QVariant &v)
{
    // The exact stored type is tested first, so a SampleArray or a float list is taken without a
    // detour through double.
    if (v.metaType() == QMetaType::fromType<SampleArray>())
        return v.value<SampleArray>();
    // the list is taken over, not copied: a long baseline is held once
    if (v.metaType() == QMetaType::fromType<QList<float>>())
        return SampleArray::fromList(v.value<QList<float>>());
    // Whatever is left is read as a list of doubles; a variant that cannot be converted to one
    // yields an empty list.
    return SampleArray::fromList(v.value<QList<double>>());
}

// The recording window's superlet map: 1000 time bins up to 5 kHz, each row over its mean.
dsp::SuperletOptions superletOptions(double fs)
{
    // Both the transform and its memory estimate take their options from here. A setting changed
    // in only one of them would make the estimate describe a different run.
    dsp::SuperletOptions o;
    o.fs = fs;
    o.ds = 1000;
    o.endfs = 5000;
    o.basenorm = true;
    return o;
}

// No span gives a range open at both ends, not a missing range. The optional that runJob builds
// from it therefore holds a value even when the whole channel is meant; dataeval instead passes
// nullopt in that case.
SampleRange asRange(const std::optional<SampleSpan> &span)
{
    if (!span)
        return {std::nullopt, std::nullopt};
    return {(long long)span->first, (long long)span->end};
}

// Works on a copy, so the window's own info keeps its address while the chart is filed as a
// "Figure" under the given name. The remaining keys, such as rootitem, carry over.
Dict copyInfo(const Dict &info, const QString &itemname)
{
    Dict copy = info;
    copy.insert(QStringLiteral("childitem"), QStringLiteral("Figure"));
    copy.insert(QStringLiteral("itemname"), itemname);
    return copy;
}

// Pairs a column's values with the first four rows of its header table, as many entries as
// getmplfrequencydata writes by hand. The loop is fixed at four, so a sheet passed in needs at
// least that many header rows.
TvnSeriers seriesOf(const Sheetgrid &sheet, int column)
{
    const Frame &frame = sheet.data();
    const Frame &ht = sheet.htinfo();
    QVariantList header;
    for (qsizetype r = 0; r < 4; ++r)
        header << ht.column(column).at(r);
    return TvnSeriers(frame.column(column), header);
}

}  // namespace

// Dialogs, player and heavy computations are called through function members that get their
// defaults here, so one of them can be exchanged without touching the method that uses it.
Tracebench::Tracebench(QWidget *parent) : Tracewindow(parent)
{
    // This default shows a notice and returns nothing. openParmDialog then calls
    // runsignalExtraction with false, which empties tempparm and starts no run.
    extractDialog = [this](const std::optional<Dict> &, std::pair<double, double>) -> std::optional<Dict> {
        notice(ctr("The extraction dialog is not available in this build."));
        return std::nullopt;
    };
    // The dialog lives only for this call and shares the window's `dialogs` object, so its
    // messages take the same route as the window's. A null value coming back makes dataeval stop
    // before it reads any field.
    evalDialog = [this](const QStringList &channels) {
        DataEvalDia dialog(this, windowIcon(), channels);
        dialog.dialogs = dialogs;
        return dialog.getValue();
    };
    rangeDialog = [this] {
        DataSelect dialog(this);
        return dialog.getValue();
    };
    ivDialog = [this](const QStringList &channels) {
        IvCurve dialog(this, channels);
        dialog.dialogs = dialogs;
        return dialog.getValue();
    };
    openPlayer = [this](const QString &path) {
        // A new player for every file; an earlier one stays open on its own.
        auto *player = new tools::Sonifier(path, this);
        // The player frees itself when closed, since nothing here deletes it; `sonifier` refers to
        // the newest one only.
        player->setAttribute(Qt::WA_DeleteOnClose);
        sonifier = player;
        player->show();
    };
    cutter = [](const CutParameters &p, JobContext &) {
        // the channel's samples read in place, float32 ones too
        const auto events = p.data.view().visit([&](auto samples) {
            return toolbox::cutsignal(p.path, p.initialTime, samples, p.stepThrehold, p.baseLine, p.fluctuation, p.fs,
                                      p.is_up, toolbox::PrepareParm::fromDict(p.prepareparm), p.savesignal);
        });
        // Each event becomes a list of two integers: one event from 10 to 20 gives [[10, 20]].
        // Finding no events gives an empty list and still counts as success.
        QVariantList list;
        for (const auto &[a, b] : events)
            list << QVariant(QVariantList{qlonglong(a), qlonglong(b)});
        return std::pair<bool, QVariantList>(true, list);
    };
    // The transform pulls its samples through `read` and not from an array, so the caller decides
    // where they lie and in which type they are stored.
    superlets = [](std::size_t n, const SampleReader &read, double fs, JobContext &job) {
        const dsp::SuperletMap map = dsp::superletsrun(n, read, superletOptions(fs), &job);
        return std::pair(map.rowLists(), map.extent);
    };
    superletBytes = [](std::size_t n, double fs) { return dsp::superletBytes(n, superletOptions(fs)); };
    // The controller's hooks follow the window's own signals.
    connect(this, &Tracewindow::extrateSignal, this,
            [this](const QString &name, const std::shared_ptr<TvnTbModel> &book, const QString &folder) {
                // The qualified name selects the base's callback. The bare name is the signal this
                // slot is connected to, and calling it here would emit it again without end. A
                // callback that is not set is skipped.
                if (RecordingWindow::extrateSignal)
                    RecordingWindow::extrateSignal(name, book, folder);
            });
    connect(this, &Tracewindow::psdsignal, this, [this](const Dict &i, const Dict &data) {
        if (RecordingWindow::psdsignal)
            RecordingWindow::psdsignal(i, data);
    });
    connect(this, &Tracewindow::sigVisualanalysis, this, [this](const Dict &figure) {
        if (RecordingWindow::sigVisualanalysis)
            RecordingWindow::sigVisualanalysis(figure);
    });
    connect(this, &Tracewindow::manualSignal, this, [this](const Dict &signal, const Dict &form) {
        if (RecordingWindow::manualSignal)
            RecordingWindow::manualSignal(signal, form);
    });
    // Comes last, when the function members and the forwarding connections are already in place
    // for whatever an action triggers.
    bindActions();
}

Tracebench::~Tracebench() = default;

void Tracebench::alert(const QString &text)
{
    dialogs->information(this, ctr("Alert"), text, QMessageBox::Ok);
}

void Tracebench::noticeText(const QString &title, const QString &text)
{
    dialogs->information(this, title, text, QMessageBox::Ok);
}

// The common entry check of the commands that work between the cursors. It tells the user itself
// why there is no usable range, so callers just return on nullopt without a second message. A
// returned span holds at least one sample.
std::optional<SampleSpan> Tracebench::cursorSpan()
{
    if (!hasViewData()) {
        notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
        return std::nullopt;
    }
    // reversed cursors would give an empty range
    const SampleSpan span = orderedSpan(model->mask, model->viewdata().size());
    if (span.empty()) {
        notice(ctr("The range between the cursors holds no samples."));
        return std::nullopt;
    }
    return span;
}

// ---- Reverse, showtrace ------------------------------------------------------------------------

void Tracebench::signalreverse()
{
    // With a job running, the samples it started from must not change under its result, so the
    // command does nothing while busy.
    if (!hasViewData() || busy())
        return;
    TvnChannel &channel = model->viewdata();
    const SampleView from = channel.data().view();
    // The negated values go into a buffer of their own, and the channel keeps its old samples
    // until setData, so `from` stays readable throughout.
    std::vector<double> out(from.size());
    parallelFor(from.size(), 1 << 20, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            out[i] = -from[i];
    });
    // The stored type is handed on with the values: a float32 channel is still float32 after a
    // negation computed in double.
    channel.setData(SampleArray(std::move(out), channel.data().type()));
    updateplot(true);
}

void Tracebench::showtrace()
{
    // Cleared before the range check, so after a refused range the member is null and does not
    // refer to an earlier figure.
    tracewidget = nullptr;
    const auto span = cursorSpan();
    if (!span)
        return;
    const TvnChannel &channel = model->viewdata();
    // Without a parent the figure is a window of its own that does not close with this one;
    // WA_DeleteOnClose then frees it.
    auto *widget = TracePlotWidget::fromSettings(nullptr);
    widget->setAttribute(Qt::WA_DeleteOnClose);
    const QWidget *frame = parentWidget();
    // The title comes from the surrounding frame when there is one, otherwise from this window.
    widget->setWindowTitle((frame ? frame->windowTitle() : windowTitle()) + QStringLiteral("_Traceshow"));
    widget->_plottrace(channel.data().doubles(span->first, span->size()), double(channel.fs()), 10, 5,
                       pyStr(channel.unit()));
    // Stored only after the drawing succeeded; an exception from _plottrace leaves the member
    // null.
    tracewidget = widget;
    widget->show();
}

// ---- previews and the jobs that write samples --------------------------------------------------

Tracebench::Preview Tracebench::currentKey(const Dict &parm)
{
    // Records what a result depends on: sweep, channel, parameters, sample version and range. It
    // dereferences the current sweep and channel, so callers check hasViewData first. The result
    // field is filled later, when the job ends.
    Preview key;
    key.sweep = *model->currentviewsweep;
    key.channel = *model->currentviewchannel;
    key.parm = parm;
    // The version tells samples apart that changed since a preview was computed, even when
    // parameters and cursors are the same.
    key.samples = samplesVersion();
    // The cursors matter only when the dialog asks for the range between them. Otherwise span
    // stays unset, which means the whole channel, and moving a cursor leaves the key as it was. A
    // set span can still be empty; startPreviewed checks for that.
    if (readBool(parm, "index"))
        key.span = orderedSpan(model->mask, model->viewdata().size());
    return key;
}

// Gives the dialog last opened for a runner, so that startPreviewed can tell whether the running
// job belongs to the dialog being closed.
ModelessDialog *Tracebench::dialogOf(Runner kind) const
{
    return kind == Runner::Filter    ? filerparm.data()
           : kind == Runner::Denoise ? denoiseparm.data()
                                     : flatteningformparm.data();
}

void Tracebench::removePreview()
{
    // The null pointer makes a second call harmless and also lets showPreview ignore a result that
    // arrives after its curve was taken off the plot.
    if (tempplotDataitem) {
        pw->removeGraph(tempplotDataitem);
        tempplotDataitem = nullptr;
        pw->replot(QCustomPlot::rpQueuedReplot);
    }
}

void Tracebench::showPreview(const Preview &p)
{
    if (!tempplotDataitem)
        return;
    // The channel comes from the key, not from the current view, because the user may have
    // switched channels while the job ran.
    const TvnChannel &channel = model->model->sweep(p.sweep)[p.channel];
    const double fs = double(channel.fs());
    // The result starts at index 0 even when it covers only a range, so its offset is added back:
    // with first = 5000 and fs = 1000 the curve begins at 5 s.
    const std::size_t first = p.span ? p.span->first : 0;
    QVector<double> xs, ys;
    p.result.view().visit([&](auto y) {
        if (y.size() <= kPreviewPoints) {
            xs.reserve(qsizetype(y.size()));
            ys.reserve(qsizetype(y.size()));
            for (std::size_t i = 0; i < y.size(); ++i) {
                xs << double(first + i) / fs;
                ys << double(y[i]);
            }
            return;
        }
        // Each bucket yields two points, hence half as many buckets as points, and the width is
        // rounded up to stay within the limit. For 1,000,000 samples there are 200,000 buckets of
        // 5 and 400,000 points; for 400,001 samples the width is 3, giving 133,334 buckets and
        // 266,668 points.
        const std::size_t buckets = kPreviewPoints / 2, per = (y.size() + buckets - 1) / buckets;
        for (std::size_t b = 0; b < y.size(); b += per) {
            // The end is capped at the array size because the last bucket can be shorter than the
            // others.
            const auto [lo, hi] =
                std::minmax_element(y.begin() + long(b), y.begin() + long(std::min(y.size(), b + per)));
            // Both extremes are placed at the bucket's start time, which draws a vertical stroke.
            // Times never decrease this way, as setData below requires when it is told that the
            // data is already sorted.
            xs << double(first + b) / fs << double(first + b) / fs;
            ys << double(*lo) << double(*hi);
        }
    });
    tempplotDataitem->setData(xs, ys, true);
    pw->replot(QCustomPlot::rpQueuedReplot);
}

// Marks the window as having a writing job and locks its controls; endWriting is the counterpart.
// Names that have no action in the container are skipped, and so is a missing dialog.
void Tracebench::setWriting(Job *job, ModelessDialog *dialog)
{
    m_writer = job;
    m_busyDialog = dialog;
    for (const char *name : kWritingActions)
        if (QAction *a = actioncontainer.value(QString::fromLatin1(name)))
            a->setEnabled(false);
    if (dialog)
        dialog->setBusy(true);
    statusbar->progressbar->setValue(0);
    statusbar->progressbar->show();
    // The bar follows this job directly, so each new job needs its own connection.
    connect(job, &Job::progressChanged, statusbar, &widgets::DataStatusbar::updateprogress);
}

// Called from the job's completion and also from startPreviewed when a dialog is closed during its
// own run. It enables every listed action that exists, without looking at the state it had before
// setWriting.
void Tracebench::endWriting()
{
    m_writer = nullptr;
    for (const char *name : kWritingActions)
        if (QAction *a = actioncontainer.value(QString::fromLatin1(name)))
            a->setEnabled(true);
    // The dialog may be gone by the time the job ends, so it is checked before use.
    if (m_busyDialog)
        m_busyDialog->setBusy(false);
    m_busyDialog = nullptr;
    statusbar->progressbar->hide();
}

// Starts the background run described by the key. With apply set the result is written into the
// channel, otherwise it is cached and drawn. The caller has already made sure that no other job is
// running.
void Tracebench::runJob(Runner kind, Preview key, bool apply)
{
    const std::shared_ptr<TvnChannel> channel = model->model->sweep(key.sweep).channelPtr(key.channel);
    const std::optional<SampleRange> index = asRange(key.span);
    Job *job = nullptr;
    ModelessDialog *dialog = nullptr;
    // Copied now, because a later request can overwrite m_applyremove; the result must follow the
    // choice that was made when this run started.
    const bool subtract = m_applyremove;
    // One completion routine serves all three runners, whose objects report their ends
    // differently. It unlocks the window before anything else, so a failure or an early return
    // cannot leave the controls disabled.
    auto finish = [this, kind, key, apply, subtract](bool ok, const QVariant &result, const QString &reason) mutable {
        endWriting();
        if (kind == Runner::Baseline)
            centralwidget->setEnabled(true);
        if (!ok) {
            showIdle();
            // a failed fit is told in an Alert: passed over, the unchanged trace would pass for the processed one
            if (!reason.isEmpty())
                alert(reason);
            return;
        }
        // From here the key carries its result and is a complete preview. It is moved on, not
        // copied, so there is a single owner of the buffer.
        key.result = resultArray(result);
        if (apply) {
            applyResult(kind, std::move(key), subtract);
            return;
        }
        std::optional<Preview> &cache = kind == Runner::Filter    ? tempfilteobj
                                        : kind == Runner::Denoise ? tempdenoiseobj
                                                                  : tempbaseline;
        cache = std::move(key);
        // Remembering the owner lets a closing dialog remove the curve only if the curve is its
        // own.
        m_previewOwner = kind;
        showPreview(*cache);
        showIdle();
    };
    if (kind == Runner::Baseline) {
        Dict parm = key.parm;
        // The flag is rewritten from the span itself, so the parameters and the index passed
        // beside them cannot disagree.
        parm.insert(QStringLiteral("index"), bool(key.span));
        // The worker gets its own copy of the samples, so nothing the window does reaches it.
        baseline_worker::Tvnbaseline *worker = channel->runflatteningform(parm, index).release();
        // release() gave up the smart pointer's ownership; as a child of the window the worker is
        // freed with it if no result ever arrives.
        worker->setParent(this);
        connect(worker, &baseline_worker::Tvnbaseline::resultsignal, this,
                [worker, finish](const QVariantList &r) mutable {
                    // The worker is still emitting this signal, so it is deleted later from the
                    // event loop and not on the spot.
                    worker->deleteLater();
                    // The worker answers with two entries: true and the baseline, or false and a
                    // reason. A list of any other length counts as a failure without a reason,
                    // which finish passes over without an alert.
                    const bool ok = r.size() == 2 && r[0].toBool();
                    finish(ok, ok ? r[1] : QVariant(), ok ? QString() : (r.size() == 2 ? r[1].toString() : QString()));
                });
        // Started only after the connection above, so even a very quick result is received.
        job = worker->start();
        dialog = flatteningformparm;
        // the plot and its cursors rest until the fit's result comes back
        centralwidget->setEnabled(false);
        statusbar->showMessage(QStringLiteral("Runing flatteningformting..."));
    } else {
        job = kind == Runner::Filter ? channel->startfilter(key.parm, index, this)
                                     : channel->startdenoise(key.parm, index, this);
        dialog = kind == Runner::Filter ? filerparm : denoiseparm;
        // A cancelled job reaches finish as not ok with an empty reason, so the window returns to
        // idle silently. Only a failed one brings its text along.
        connect(job, &Job::ended, this, [finish](Job::Status s, const QVariant &result, const QString &reason) mutable {
            finish(s == Job::Status::Finished, result, s == Job::Status::Failed ? reason : QString());
        });
        statusbar->showMessage(QStringLiteral("In progress ..."));
    }
    setWriting(job, dialog);
}

// Writes a finished result into the channel it was computed for, which need not be the one in
// view. For a baseline, `subtract` decides whether the trace minus the baseline or the baseline
// itself is written.
void Tracebench::applyResult(Runner kind, Preview done, bool subtract)
{
    // Time has passed since the request, and the sweep or channel may have been removed meanwhile;
    // looking them up without this check would fail.
    if (!model->model->contains(done.sweep) || !model->model->sweep(done.sweep).channelMap().contains(done.channel))
        return alert(ctr("The channel the result was computed for is gone."));
    TvnChannel &channel = model->model->sweep(done.sweep)[done.channel];
    if (kind == Runner::Baseline && subtract) {
        const SampleView from =
            done.span ? channel.data().view().subspan(done.span->first, done.span->size()) : channel.data().view();
        // The loop below indexes both arrays with the same i, so unequal lengths must stop here,
        // before anything is written.
        if (from.size() != done.result.size())
            return alert(ctr("The baseline does not fit the range any more; nothing was changed."));
        // The baseline is this step's own buffer in the channel's type (no cache holds it any
        // more): the corrected trace is made in it, and a whole channel then takes it over.
        const auto subtractInPlace = [&](auto values) {
            using T = typename decltype(values)::value_type;
            // The difference is formed in double and only then narrowed to the stored type: a
            // sample of 105 over a baseline of 100 leaves 5. Each chunk touches only its own
            // indices, so the buffer can be input and output at once.
            parallelFor(values.size(), std::size_t(1) << 20, [&](std::size_t b, std::size_t e) {
                for (std::size_t i = b; i < e; ++i)
                    values[i] = T(from[i] - double(values[i]));
            });
        };
        // The generic lambda is compiled once for float and once for double; the storage type
        // picks the one that fits the buffer.
        if (done.result.storageType() == DType::Float32)
            subtractInPlace(done.result.f32());
        else
            subtractInPlace(done.result.f64());
    }
    // When writeSamples refuses the result, its message is shown and the redraw below is skipped.
    try {
        writeSamples(channel, done.span, done.result);
    } catch (const ValueError &e) {
        return alert(e.message());
    }
    // The visible range stays where the user looked, also while the plot is still ranging
    // automatically.
    const QCPRange x = pw->xAxis->range(), y = pw->yAxis->range();
    updateplot(false);
    pw->setXRange(x.lower, x.upper);
    pw->yAxis->setRange(y);
    pw->replot(QCustomPlot::rpQueuedReplot);
}

// The flag tells what the dialog wants: 0 means it was closed, -1 asks for a preview, and any
// other value applies the processing. The range and the samples are fixed at this moment through
// the key.
void Tracebench::startPreviewed(Runner kind, int flag, const QVariant &parmValue)
{
    std::optional<Preview> &cache = kind == Runner::Filter    ? tempfilteobj
                                    : kind == Runner::Denoise ? tempdenoiseobj
                                                              : tempbaseline;
    if (flag == 0) {
        // A closed dialog ends only its own job and takes away only its own preview: another
        // dialog's job goes on, with the writing actions still off until it ends.
        if (m_writer && m_busyDialog && m_busyDialog == dialogOf(kind)) {
            // The controls are freed straight after the cancel request, without waiting for the
            // job to report its end.
            m_writer->cancel();
            endWriting();
        }
        if (m_previewOwner == kind)
            removePreview();
        cache.reset();
        return;
    }
    // A request while a job runs is refused; the dialog's buttons are off meanwhile.
    if (busy())
        return;
    if (!hasViewData()) {
        removePreview();
        return notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    }
    Dict parm = *recordArg(parmValue);
    // Whether to subtract does not change the fitted baseline, so the setting is taken out of the
    // parameters before the key is made. A preview can then be reused after the user only toggles
    // it. If it is absent, it counts as true.
    if (kind == Runner::Baseline) {
        m_applyremove = readBool(parm, "applyremove", true);
        parm.remove(QStringLiteral("applyremove"));
    }
    Preview key = currentKey(parm);
    if (key.span && key.span->empty()) {
        removePreview();
        return notice(ctr("The range between the cursors holds no samples."));
    }
    // A preview request starts a fresh run even if the cache already holds a matching result; only
    // Apply reuses the cache.
    if (flag == -1)
        return runJob(kind, key, false);
    // An earlier dialog's preview curve goes too: it was computed for samples this Apply rewrites.
    removePreview();
    // a preview of other samples is fitted anew: its baseline would be written into this range
    if (cache && cache->matches(key)) {
        // Moved out of the cache before the write, so applyResult may overwrite the buffer and no
        // stale preview stays behind for samples that are about to change.
        Preview done = std::move(*cache);
        cache.reset();
        applyResult(kind, std::move(done), m_applyremove);
        return;
    }
    // The cached result belongs to other parameters, another range or other samples. It is dropped
    // before the new run, whose result goes straight into the channel.
    cache.reset();
    runJob(kind, key, true);
}

// Common opening of the three processing dialogs. It is shown without blocking, so cursors and
// view stay usable and the answers arrive through applysignal. Each answer runs inside `guarded`,
// under the name given in `where`.
void Tracebench::showProcessing(ModelessDialog *dialog, const QString &where,
                                std::function<void(int, const QVariant &)> apply, int penWidth)
{
    dialog->setWindowIcon(windowIcon());
    dialog->dialogs = dialogs;
    connect(dialog, &ModelessDialog::applysignal, this,
            [where, apply](int flag, const QVariant &parm) { guarded(where, [&] { apply(flag, parm); }); });
    dialog->show();
    // the earlier dialog's red curve goes: left on the plot it would pass for this dialog's preview
    removePreview();
    // The curve starts empty and is filled by showPreview. Without it a finished preview would
    // have nothing to be drawn into.
    tempplotDataitem = pw->addGraph();
    // The owner is found by comparing pointers, so callers must store the dialog in its member
    // before this call; otherwise the curve would be credited to the baseline.
    m_previewOwner = dialog == filerparm ? Runner::Filter : dialog == denoiseparm ? Runner::Denoise : Runner::Baseline;
    tempplotDataitem->setPen(QPen(Qt::red, penWidth));
}

void Tracebench::filter()
{
    if (!hasViewData())
        return notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    // A result left from an earlier dialog is discarded, so this dialog can apply only what was
    // computed since it opened.
    tempfilteobj.reset();
    auto *dialog = new DataFilter(this);
    filerparm = dialog;
    showProcessing(
        dialog, QStringLiteral("Filter"), [this](int flag, const QVariant &parm) { applyfilter(flag, parm); }, 1);
}

void Tracebench::denoise()
{
    if (!hasViewData())
        return notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    tempdenoiseobj.reset();
    auto *dialog = new Denoise(this);
    denoiseparm = dialog;
    showProcessing(
        dialog, QStringLiteral("denoise"), [this](int flag, const QVariant &parm) { applydenoise(flag, parm); }, 1);
}

void Tracebench::fitbaseline()
{
    if (!hasViewData())
        return notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    tempbaseline.reset();
    auto *dialog = new Flatteningform(this);
    flatteningformparm = dialog;
    // The baseline is drawn with width 5 instead of 1, so that a smooth line stands out against
    // the trace it runs through.
    showProcessing(
        dialog, QStringLiteral("Baseline"), [this](int flag, const QVariant &parm) { startfitbaseline(flag, parm); },
        5);
}

void Tracebench::applyfilter(int flag, const QVariant &parm)
{
    startPreviewed(Runner::Filter, flag, parm);
}

void Tracebench::applydenoise(int flag, const QVariant &parm)
{
    startPreviewed(Runner::Denoise, flag, parm);
}

void Tracebench::startfitbaseline(int flag, const QVariant &parm)
{
    startPreviewed(Runner::Baseline, flag, parm);
}

// ---- expressions and sweeps --------------------------------------------------------------------

void Tracebench::dataeval()
{
    if (!hasViewData() || busy())
        return;
    // The dialog gets the channel names of the sweep in view, since the expression is evaluated on
    // the whole sweep. A null value means it was cancelled.
    const QVariant value = evalDialog(model->viewsweep().channels());
    if (value.isNull())
        return;
    const Dict parm = *recordArg(value);
    const bool inRange = parm.value(QStringLiteral("index")).toBool();
    std::optional<SampleSpan> span;
    // The assignment inside the condition runs only when a range was asked for. A refused range
    // ends the command; without the request span stays unset and the whole channel is meant.
    if (inRange && !(span = cursorSpan()))
        return;
    const auto result = model->viewsweep().rundataeval(span ? std::optional<SampleRange>(asRange(span)) : std::nullopt,
                                                       parm.value(QStringLiteral("expr")).toString());
    if (!result.ok)
        return alert(result.message);
    // The expression is evaluated completely before this write, so an error in it leaves the
    // channel untouched. Values that writeSamples refuses are reported here.
    try {
        writeSamples(model->viewdata(), span, result.values);
    } catch (const ValueError &e) {
        return alert(e.message());
    }
    updateplot(true);
}

void Tracebench::concatsweep()
{
    // Joining needs at least two sweeps; with fewer the command returns without a message.
    if (!model || model->model->sweepcounts() < 2 || busy())
        return;
    // The answer has three cases: null cancels, true takes only the range between the cursors, and
    // false leaves index unset for the full sweeps.
    const QVariant choice = rangeDialog();
    if (choice.isNull())
        return;
    std::optional<SampleRange> index;
    if (choice.toBool()) {
        const auto span = cursorSpan();
        if (!span)
            return;
        index = asRange(span);
    }
    if (model->model->concatsweep(index)) {
        // The remembered view may name a sweep or channel that no longer stands where it did, so
        // it is cleared before the tree is rebuilt. The cursor limits then follow the new length.
        currentview = {std::nullopt, std::nullopt};
        buildtree();
        updatecurosebound();
    }
}

// ---- detrending --------------------------------------------------------------------------------

void Tracebench::datadetrend()
{
    if (!hasViewData() || busy())
        return;
    const TvnChannel &channel = model->viewdata();
    const double fs = double(channel.fs());
    const SampleView y = channel.data().view();
    // a new polyline replaces the earlier one: a second Detrend would leave the first on the
    // plot, where nothing removes it
    if (trendline)
        pw->removeItem(trendline);
    // The line first joins the first and last samples, as a starting guess for the user to drag.
    // With 10,001 samples at 1000 per second its right end lies at 10 s, the time of the last
    // sample and not one step beyond.
    trendline = new fastview::PolyLineRoi(pw, {QPointF(0, y[0]), QPointF(double(y.size() - 1) / fs, y[y.size() - 1])});
    trendline->setPen(QPen(Qt::red, 3));
    pw->replot(QCustomPlot::rpQueuedReplot);
    // Shown without blocking, so that the line can be dragged while the dialog waits; the answer
    // arrives in applydetrend.
    auto *dialog = new widgets::WaitDialog(ctr("Wait draw the trend line"), this);
    waitdia = dialog;
    connect(dialog, &widgets::WaitDialog::applysignal, this,
            [this](bool ok) { guarded(QStringLiteral("Detrend"), [&] { applydetrend(ok); }); });
    dialog->show();
}

void Tracebench::applydetrend(bool flag)
{
    if (!trendline)
        return;
    // The points are copied before the item is removed from the plot, because the line does not
    // outlive that call.
    std::vector<QPointF> points = trendline->points();
    pw->removeItem(trendline);
    trendline = nullptr;
    pw->replot(QCustomPlot::rpQueuedReplot);
    waitdia = nullptr;
    // Cancelling also has to take the line away, so this test comes after the clean-up and not at
    // the top.
    if (!flag || !hasViewData())
        return;
    TvnChannel &channel = model->viewdata();
    std::vector<double> trend;
    try {
        // the trend always spans the whole trace: only the heights of the end points count
        if (points.size() >= 2) {
            // The ends can be dragged sideways as well. Putting them back on the first and last
            // sample times makes the trend cover every sample; points in between keep their
            // places.
            points.front().setX(0);
            points.back().setX(double(channel.size() - 1) / double(channel.fs()));
        }
        trend = piecewiseTrend(channel.size(), double(channel.fs()), std::move(points));
    } catch (const ValueError &e) {
        // coincident points are refused: the least-squares line through them is garbage
        return alert(e.message());
    }
    const SampleView from = channel.data().view();
    // The trend buffer becomes the corrected trace, which saves a third array of the channel's
    // length. Each index is read once and then overwritten.
    parallelFor(trend.size(), 1 << 20, [&](std::size_t s, std::size_t e) {
        for (std::size_t i = s; i < e; ++i)
            trend[i] = from[i] - trend[i];
    });
    // kept in its stored type: a float32 trace made double needs 4 GB more per 10^9 samples at every step
    channel.setData(SampleArray(std::move(trend), channel.data().type()));
    updateplot(true);
}

// ---- range deletion ----------------------------------------------------------------------------

void Tracebench::dropdatamultirange()
{
    if (!hasViewData() || busy())
        return;
    // Opens the mode in which add_delete_region accepts calls. Both ways out of the dialog end in
    // exit_delete_mode, which closes it again.
    deleting_mode = true;
    delete_regions.clear();
    auto *dialog = new WaitDropdata(ctr("Wait Drop data"), this);
    waitdia = dialog;
    connect(dialog, &QDialog::accepted, this,
            [this] { guarded(QStringLiteral("dropdata"), [&] { apply_deletion(); }); });
    connect(dialog, &QDialog::rejected, this,
            [this] { guarded(QStringLiteral("dropdata"), [&] { exit_delete_mode(); }); });
    connect(dialog, &WaitDropdata::addsignal, this,
            [this](bool) { guarded(QStringLiteral("dropdata"), [&] { add_delete_region(); }); });
    dialog->show();
}

void Tracebench::add_delete_region()
{
    if (!deleting_mode || !hasViewData())
        return;
    // A new region covers the stretch from two to four fifths of the visible width, so it appears
    // in sight at any zoom: a view from 0 to 10 s gives 4 to 8 s.
    const double left = xaxisrange().first, w = viewdx();
    auto *region = new fastview::LinearRegion(pw, Qt::Vertical, left + w / 5 * 2, left + w / 5 * 4);
    region->setPen(QPen(QColor(QStringLiteral("#2ca02c")), 5));
    const TvnChannel &channel = model->viewdata();
    // The region can be dragged only within the trace, up to the time of its last sample: 1001
    // samples at 1000 per second end at 1 s.
    region->setBounds(0, double(channel.size() - 1) / double(channel.fs()));
    delete_regions << region;
    pw->replot(QCustomPlot::rpQueuedReplot);
}

void Tracebench::apply_deletion()
{
    std::vector<std::pair<double, double>> ranges;
    // The limits are collected first, because exit_delete_mode below removes the regions they are
    // read from.
    for (fastview::LinearRegion *region : delete_regions)
        ranges.push_back(region->region());
    // OK with no region still takes out the samples that hold NaN, as every cut does
    if (hasViewData() && anyRemoved(cutTimeRanges(model->viewsweep(), ranges))) {
        if (RecordingWindow::recordingChanged)
            RecordingWindow::recordingChanged();
    }
    // Runs whether or not samples were removed, so the regions leave the plot and the mode ends in
    // either case.
    exit_delete_mode();
}

// Shared end of OK and Cancel. It redraws and resets the cursor limits each time, since after OK
// the trace may be shorter.
void Tracebench::exit_delete_mode()
{
    deleting_mode = false;
    for (fastview::LinearRegion *region : delete_regions)
        pw->removeItem(region);
    delete_regions.clear();
    waitdia = nullptr;
    updateplot(true);
    updatecurosebound();
}

void Tracebench::dropdatainrange()
{
    if (!hasViewData() || busy())
        return;
    const auto span = cursorSpan();
    if (!span)
        return;
    // The cut itself happens in the first operand, so the order matters: with the callback tested
    // first, no samples would be removed in a window where it is not set.
    if (anyRemoved(cutSampleRange(model->viewsweep(), *span, double(model->viewdata().fs()))) &&
        RecordingWindow::recordingChanged)
        RecordingWindow::recordingChanged();
    updateplot(true);
    updatecurosebound();
}

// ---- spectra -----------------------------------------------------------------------------------

Dict Tracebench::getmplfrequencydata()
{
    // An unusable range gives an empty Dict, which plotData passes on as its chart input.
    const auto span = cursorSpan();
    if (!span)
        return {};
    const TvnChannel &channel = model->viewdata();
    // The four header entries are name, axis, unit and type, written by hand because this column
    // does not come from a sheet.
    const TvnSeriers column(
        Column::fromDoubles(channel.data().doubles(span->first, span->size())),
        QVariantList{channel.chname(), QStringLiteral("Y"), pyStr(channel.unit()), QStringLiteral("float64")});
    return {{QStringLiteral("Y"), QVariant::fromValue(QList<TvnSeriers>{column})}};
}

std::any Tracebench::plotData(const windowkinds::PlotRow &)
{
    return chartdoc::PlotInput{chartdoc::plotDataOf(getmplfrequencydata()), std::nullopt};
}

void Tracebench::signalpsd()
{
    const auto span = cursorSpan();
    if (!span)
        return;
    const TvnChannel &channel = model->viewdata();
    const auto sheet =
        psdSheet(channel.data().doubles(span->first, span->size()), double(channel.fs()), pyStr(channel.unit()));
    // The first two sheet columns serve as X and Y for plotting, and the sheet travels along as a
    // shared pointer so that the receiver can keep the table as well.
    const Dict data{{QStringLiteral("X"), QVariant::fromValue(QList<TvnSeriers>{seriesOf(*sheet, 0)})},
                    {QStringLiteral("Y"), QVariant::fromValue(QList<TvnSeriers>{seriesOf(*sheet, 1)})},
                    {QStringLiteral("sheet"), QVariant::fromValue(sheet)}};
    emit psdsignal(info, data);
}

// Builds the description of a chart and sends it off. `suffix` is added to the window's item name
// to name the figure, and `extra` holds what the particular chart type needs.
void Tracebench::emitChart(const QString &name, const QString &suffix, const QString &figtype, const Dict &extra)
{
    Dict content{{QStringLiteral("info"), copyInfo(info, itemname() + suffix).toVariant()},
                 {QStringLiteral("figtype"), figtype},
                 {QStringLiteral("figDM"), QStringLiteral("2D")},
                 {QStringLiteral("viewed"), true}};
    // The extra entries are inserted after the common ones, so an entry with the same key takes
    // the place of the default.
    for (const auto &[key, value] : extra)
        content.insert(key, value);
    Dict figure{{QStringLiteral("name"), name}, {QStringLiteral("content"), content.toVariant()}};
    emit sigVisualanalysis(figure);
}

void Tracebench::superlesTimeFreq()
{
    const auto span = cursorSpan();
    if (!span || !superlets)
        return;
    // One map at a time: the member is set when the job starts and cleared when it ends, whether
    // by success, failure or cancelling.
    if (m_superlets)
        return notice(ctr("A run of this kind is still in progress."));
    const TvnChannel &channel = model->viewdata();
    const double fs = double(channel.fs());
    const std::size_t n = span->size();
    // The map and its working windows, and the chart's copies of the trace it shows above the
    // map (the samples handed over, its own and its time axis, the line's points).
    const std::uint64_t need = (superletBytes ? superletBytes(n, fs) : 0) + 4 * sizeof(double) * std::uint64_t(n);
    // A value of 0 is taken as unknown and skips the check; otherwise every run would be refused.
    const std::uint64_t have = machineMemoryBytes();
    if (have > 0 && need > have)
        return alert(ctr("The superlet map of %1 samples needs %2 MB of memory, more than this machine has (%3 MB). "
                         "Put the cursors closer together.")
                         .arg(n)
                         .arg(need >> 20)
                         .arg(have >> 20));
    // The job reads the channel's samples as they are now, whatever the window does meanwhile.
    const SampleArray samples = channel.data();
    const std::size_t first = span->first;
    // The job fills this shared pair and the completion handler reads it after the end, so the
    // large map need not pass through a QVariant. Shared ownership keeps it alive for both.
    auto result = std::make_shared<std::pair<std::vector<std::vector<double>>, std::array<double, 4>>>();
    // A copy of the function goes into the job, so the lambda captures neither the window nor a
    // member that could be exchanged during the run.
    auto transform = superlets;
    // the map needs n x scales memory; the window must not freeze or run out of memory
    Job *job = startJob(
        QStringLiteral("superlets"),
        [=](JobContext &ctx) {
            const SampleView view = samples.view();
            *result = transform(
                n,
                [&view, first](std::size_t from, std::size_t count, double *out) {
                    // The transform counts from the start of the range, so the range's offset is
                    // added: with first = 5000 a request for 100 samples from 200 reads channel
                    // samples 5200 to 5299.
                    view.subspan(first + from, count).widenInto(std::span<double>(out, count));
                },
                fs, ctx);
            return QVariant();
        },
        this);
    m_superlets = job;
    auto *progress = new QProgressDialog(ctr("Computing the superlet map ..."), ctr("Cancel"), 0, 100, this);
    progress->setWindowTitle(ctr("superlets"));
    progress->setAttribute(Qt::WA_DeleteOnClose);
    // Short runs finish without the progress dialog flashing up.
    progress->setMinimumDuration(500);
    progress->setValue(0);
    connect(progress, &QProgressDialog::canceled, job, &Job::cancel);
    connect(job, &Job::progressChanged, progress, &QProgressDialog::setValue);
    // The progress dialog deletes itself on closing and may be gone before the job ends, so the
    // handler holds it through a QPointer. The samples are captured too, because the chart needs
    // the same values the map was computed from.
    connect(job, &Job::ended, this,
            [this, progress = QPointer<QProgressDialog>(progress), result, samples, first, n,
             fs](Job::Status status, const QVariant &, const QString &reason) {
                // Cleared before any of the returns below, so a failed or cancelled run does not
                // block the next one.
                m_superlets = nullptr;
                if (progress)
                    progress->close();
                if (status == Job::Status::Failed)
                    return alert(reason);
                // What remains here is cancelling, which the user asked for, so it ends without a
                // message.
                if (status != Job::Status::Finished)
                    return;
                const auto &[image, extent] = *result;
                QVariantList rows;
                for (const auto &row : image)
                    rows << QVariant::fromValue(QList<double>(row.begin(), row.end()));
                // The list is created at full length because widenInto writes into existing
                // storage.
                QList<double> y(qsizetype(n), 0.0);
                samples.view().subspan(first, n).widenInto(std::span<double>(y.data(), n));
                // The chart draws "y" in its upper panel, over the same time axis as the map.
                emitChart(QStringLiteral("timefreq"), QStringLiteral("_timefreq"), QStringLiteral("TimeFreq"),
                          {{QStringLiteral("image"), rows},
                           {QStringLiteral("extent"), QVariantList{extent[0], extent[1], extent[2], extent[3]}},
                           {QStringLiteral("y"), QVariant::fromValue(y)},
                           {QStringLiteral("fs"), fs}});
            });
}

// ---- exports, histogram, I-V, sound ------------------------------------------------------------

void Tracebench::transtotable()
{
    const auto span = cursorSpan();
    if (!span)
        return;
    const TvnChannel &channel = model->viewdata();
    const double fs = double(channel.fs());
    std::vector<double> t(span->size());
    // Times count from the start of the channel, not of the range: with first = 2000 and fs = 1000
    // the table begins at 2 s.
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = double(span->first + i) / fs;
    emit transdatasignal(info,
                         rangeWorkbook(t, channel.data().doubles(span->first, span->size()), pyStr(channel.unit())));
}

void Tracebench::exportdata()
{
    // The range is checked before the file dialog opens, so nobody chooses a name for an export
    // that cannot happen.
    const auto span = cursorSpan();
    if (!span)
        return;
    const QString path = dialogs->saveFileName(this, ctr("Export data in curose"), QString(),
                                               QStringLiteral("matlab v7.0 File (*.mat)"));
    if (path.isEmpty())
        return;
    const TvnChannel &channel = model->viewdata();
    const double fs = double(channel.fs());
    std::vector<double> t(span->size());
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = double(span->first + i) / fs;
    writeRangeMat(path, t, channel.data().doubles(span->first, span->size()));
}

void Tracebench::allpointhist()
{
    const auto span = cursorSpan();
    if (!span)
        return;
    const TvnChannel &channel = model->viewdata();
    const auto sheet = histogramSheet(channel.data().doubles(span->first, span->size()), pyStr(channel.unit()));
    // The histogram chart draws the first X/Y pair as bars and the second as the line over them.
    const TvnSeriers a = seriesOf(*sheet, 0), b = seriesOf(*sheet, 1);
    emitChart(QStringLiteral("allpointhist"), QStringLiteral("_allhist"), QStringLiteral("Histfitline1ax"),
              {{QStringLiteral("data"), Dict{{QStringLiteral("X"), QVariant::fromValue(QList<TvnSeriers>{a, a})},
                                             {QStringLiteral("Y"), QVariant::fromValue(QList<TvnSeriers>{b, b})}}
                                            .toVariant()}});
}

void Tracebench::ivcurve()
{
    // Needs at least two sweeps and two channels, as voltage and current are picked from different
    // channels' names; otherwise the command returns silently.
    if (!hasViewData() || model->model->sweepcounts() < 2 || model->viewsweep().chcounts() < 2)
        return;
    const QVariant value = ivDialog(model->viewsweep().channels());
    if (value.isNull())
        return;
    const Dict parm = *recordArg(value);
    // Both ends open stand for full sweeps; only the dialog's range option narrows them to the
    // cursors.
    SampleRange index{std::nullopt, std::nullopt};
    if (parm.value(QStringLiteral("spanchoiceform")).toBool()) {
        const auto span = cursorSpan();
        if (!span)
            return;
        index = asRange(span);
    }
    TvnSamData::IvResult result;
    try {
        result = model->model->ivcurve(parm.value(QStringLiteral("vch")).toString(),
                                       parm.value(QStringLiteral("Ich")).toString(), index,
                                       parm.value(QStringLiteral("fit")).toBool());
    } catch (const Error &e) {
        // the reason is shown instead of passed over; a failed analysis leaves no table or chart
        return alert(e.message());
    }
    // Each plot series is wrapped in a QVariant by itself, because the chart's content is a Dict
    // of variants.
    Dict data;
    for (auto it = result.plotdata.begin(); it != result.plotdata.end(); ++it)
        data.insert(it.key(), QVariant::fromValue(it.value()));
    emitChart(QStringLiteral("ivcurve"), QStringLiteral("_IV"), QStringLiteral("Curvechart1ax"),
              {{QStringLiteral("data"), data.toVariant()},
               {QStringLiteral("table"), QVariant::fromValue(result.workbook)},
               {QStringLiteral("source"), info.toVariant()}});
}

void Tracebench::tomusic()
{
    const auto span = cursorSpan();
    if (!span)
        return;
    const QString path = dialogs->saveFileName(this, ctr("Save music file"), windowTitle() + QStringLiteral(".wav"),
                                               QStringLiteral("wav file(*.wav)"));
    if (path.isEmpty())
        return;
    const TvnChannel &channel = model->viewdata();
    const double fs = double(channel.fs());
    // Written as a negated comparison so that NaN is refused along with zero and negative rates;
    // the length below divides by a value derived from it.
    if (!(fs > 0))
        return alert(ctr("The sampling rate must be positive."));
    const auto x = channel.data().doubles(span->first, span->size());
    // The length is chosen so that playing at 44,100 samples per second keeps the original
    // duration: 88,200 samples at a rate of 88,200 become 44,100, one second in both cases. A
    // fraction is cut off.
    const auto length = std::size_t(double(x.size()) / (fs / 44100.0));
    writeWav(path, toPcm16(fourierResample(x, length)));
    statusbar->showMessage(path);
    if (openPlayer)
        openPlayer(path);
}

// ---- extraction and cutting --------------------------------------------------------------------

void Tracebench::openParmDialog()
{
    if (!hasViewData())
        return notice(QCoreApplication::translate("Tracewindow", "There is no data in view."));
    // The positions of the baseline and level lines are offered to the dialog as starting values,
    // with 0 for a line that does not exist.
    const std::pair<double, double> levels{baselinecurose ? baselinecurose->value() : 0.0,
                                           levelcurose ? levelcurose->value() : 0.0};
    const std::optional<Dict> parm = extractDialog(tempparm, levels);
    // Called after a cancel too: the empty parameters are then stored in tempparm, so the next
    // dialog opens without earlier values.
    runsignalExtraction(bool(parm), parm);
}

void Tracebench::updateprogress(int index)
{
    statusbar->progressbar->setValue(index);
}

void Tracebench::runsignalExtraction(bool flag, const std::optional<Dict> &parmIn)
{
    // Stored before the start time, rate, unit, path and samples are added to the local copy, so
    // the next dialog gets back only what the user entered.
    tempparm = parmIn;
    if (!flag || !parmIn || !hasViewData())
        return;
    Dict parm = *parmIn;
    const QString kind = readText(parm, "model");
    const bool cut = kind == QLatin1String("cutsignal"), manual = kind == QLatin1String("manual");
    // Cutting and manual analysis share one slot, and the other models use a second. A cut and an
    // extraction may therefore run side by side, but not two cuts.
    if ((cut || manual) ? bool(m_cutting) : bool(m_extraction))
        return notice(ctr("A run of this kind is still in progress."));
    const TvnChannel &channel = model->viewdata();
    SampleArray data;
    if (readBool(parm, "spanchoiceform", false)) {
        const auto span = cursorSpan();
        if (!span)
            return;
        range = QVariantList{cv1->value(), cv2->value()};
        // start time of the analysed samples, whichever cursor is left
        parm.insert(QStringLiteral("initialTime"), std::min(cv1->value(), cv2->value()) * 1000);
        // The slice is half-open like the span and matches the start time above: cursors at 2.5
        // and 1 s give an initialTime of 1000 ms.
        data = channel.data().slice((long long)span->first, (long long)span->end);
    } else {
        // The pair 0 and -1 marks the whole channel, in contrast to the two cursor times stored in
        // the other branch.
        range = QVariantList{0, -1};
        parm.insert(QStringLiteral("initialTime"), 0);
        data = channel.data();
    }
    // The run and its result read the channel's samples where they lie: a later write into the
    // channel goes into a copy of its own while they are read. The manual analysis hands its
    // samples to the toolbox, which may change them, so it gets a copy.
    if (manual)
        data = data.copy();
    // Rate and unit travel with the parameters, so the run does not have to ask the channel again
    // after the user has moved on.
    parm.insert(QStringLiteral("fs"), double(channel.fs()));
    parm.insert(QStringLiteral("unit"), pyStr(channel.unit()));
    if (!cut && !manual) {
        statusbar->progressbar->show();
        m_extraction = startExtraction(parm, std::move(data));
    } else {
        QString path;
        if (cut) {
            // Only cutting asks for a folder. Cancelling returns before a worker exists, so
            // nothing has to be undone.
            path = dialogs->existingDirectory(this, QString(), QString());
            if (path.isEmpty())
                return;
        }
        parm.insert(QStringLiteral("path"), path);
        parm.insert(QStringLiteral("data"), QVariant::fromValue(data));
        auto *worker = new WorkerCutsignal(parm, cutter, cut, this);
        m_cutting = worker;
        connect(worker, &WorkerCutsignal::progress, this, &Tracebench::updateprogress);
        // The handler keeps its own copy of the parameters, including the samples. manualcallback
        // thus hands on the data that was searched, whatever the window shows by then.
        connect(worker, &WorkerCutsignal::_triger, this,
                [this, worker, cut, parm](bool ok, const QVariantList &events, const QString &msg) {
                    worker->deleteLater();
                    // Freed before the callback runs, so the slot is open again even if the
                    // callback throws or the user starts another run from its message.
                    m_cutting = nullptr;
                    guarded(QStringLiteral("Vazizude"), [&] {
                        if (cut)
                            cutcallback(ok, events, msg);
                        else
                            manualcallback(ok, events, msg, parm);
                    });
                });
        worker->start();
    }
    statusbar->showMessage(QStringLiteral("In progress ..."));
}

WorkerExtraction *Tracebench::startExtraction(Dict parm, SampleArray data)
{
    QString filename;
    // A recording without a file name is allowed: the KeyError leaves the text empty and the run
    // goes on.
    try {
        filename = pyStr(model->model->filename());
    } catch (const KeyError &) {
    }
    // The source is complete before the parameters are moved into the worker on the next
    // statement; reading them afterwards would find them emptied.
    ExtractionSource source{
        readText(parm, "model"),
        readText(parm, "unit"),
        filename,
        filename + QStringLiteral("_Sweep%1_Channel%2").arg(*model->currentviewsweep, *model->currentviewchannel) +
            rangeComment(range),
        readNumber(parm, "fs"),
        readNumber(parm, "initialTime"),
        range};
    auto *worker = new WorkerExtraction(std::move(parm), std::move(data), std::move(source), this);
    connect(worker, &WorkerExtraction::_progress, this, &Tracebench::updateprogress);
    connect(worker, &WorkerExtraction::_triger, this,
            [this, worker](bool ok, const QString &msg, const std::shared_ptr<TvnTbModel> &results) {
                worker->deleteLater();
                m_extraction = nullptr;
                guarded(QStringLiteral("Vazizude"), [&] {
                    // A run cancelled with the window has no one to tell.
                    if (!worker->wasCancelled())
                        extractionCallback(ok, msg, results, worker->runNote());
                });
            });
    // Started after both connections are made, so no progress or result can be missed.
    worker->start();
    return worker;
}

void Tracebench::extractionCallback(bool flag, const QString &msg, const std::shared_ptr<TvnTbModel> &results,
                                    const QString &note)
{
    statusbar->progressbar->hide();
    if (!flag || !results) {
        // The message arrives as plain text and is looked up in the catalogue here, on its way to
        // the user.
        alert(ctr(msg.toUtf8().constData()));
        statusbar->showMessage(ctr("Signal extraction failed!..Idle..."));
        return;
    }
    // The time of day keeps the names of repeated runs apart: one finished at 14:05:09 ends in
    // _140509.
    const QString name = QStringLiteral("Rof") + windowTitle() + QStringLiteral("_") +
                         QTime::currentTime().toString(QStringLiteral("HHmmss"));
    // The results are handed over before the notice is shown, so they do not have to wait for the
    // user to confirm it.
    emit extrateSignal(name, results, info.value(QStringLiteral("rootitem")).toString());
    const QString done = ctr(msg.toUtf8().constData());
    noticeText(ctr("Notice"), note.isEmpty() ? done : done + QLatin1Char('\n') + note);
    statusbar->showMessage(ctr("Signal extraction finished!..Idle..."));
}

void Tracebench::cutcallback(bool flag, const QVariantList &, const QString &msg)
{
    statusbar->progressbar->hide();
    if (flag) {
        noticeText(ctr("Notice"), ctr(msg.toUtf8().constData()));
        statusbar->showMessage(ctr("Signal Cutting finished!..Idle..."));
    } else {
        alert(ctr(msg.toUtf8().constData()));
        statusbar->showMessage(ctr("Signal Cutting failed!..Idle..."));
    }
}

void Tracebench::manualcallback(bool flag, const QVariantList &signalindex, const QString &msg, const Dict &run)
{
    statusbar->progressbar->hide();
    if (!flag) {
        // the failure is reported, not passed over
        alert(msg);
        statusbar->showMessage(ctr("Manual analysis failed!..Idle..."));
        return;
    }
    // Taken from the parameters of the run and not from the channel, whose samples may have
    // changed since it began.
    const SampleArray data = run.value(QStringLiteral("data")).value<SampleArray>();
    QString filename;
    try {
        filename = pyStr(model->model->filename());
    } catch (const KeyError &) {
    }
    // Nothing may be in view when the worker ends, so a missing sweep or channel becomes an empty
    // text.
    const QString sweep = model->currentviewsweep.value_or(QString()),
                  channel = model->currentviewchannel.value_or(QString());
    const Dict attrinfo{
        {QStringLiteral("filename"), filename},
        {QStringLiteral("comments"), filename + QStringLiteral("_%1_%2").arg(sweep, channel) + rangeComment(range)},
        {QStringLiteral("Range"), range}};
    const Dict handover{{QStringLiteral("signal"), signalindex},
                        {QStringLiteral("rawdata"), QVariant::fromValue(data)},
                        {QStringLiteral("unit"), readText(run, "unit")},
                        {QStringLiteral("fs"), readNumber(run, "fs")},
                        {QStringLiteral("attrinfo"), attrinfo.toVariant()},
                        {QStringLiteral("filename"), QStringList{itemname(), sweep, channel}.join('_')}};
    // The handover carries the events, samples, unit and rate, and `info` tells the receiver which
    // item they came from.
    emit manualSignal(handover, info);
    statusbar->showMessage(ctr("Start manual analysis!..Idle..."));
}

void Tracebench::transtomanual()
{
    const auto span = cursorSpan();
    if (!span)
        return;
    const TvnChannel &channel = model->viewdata();
    QString filename;
    try {
        filename = pyStr(model->model->filename());
    } catch (const KeyError &) {
    }
    const double t1 = cv1->value(), t2 = cv2->value();
    const QString sweep = *model->currentviewsweep, name = *model->currentviewchannel;
    const Dict attrinfo{{QStringLiteral("filename"), filename},
                        {QStringLiteral("comments"),
                         filename + QStringLiteral("_%1_%2_Range%3-%4 s")
                                        .arg(sweep, name, QString::number(t1, 'f', 3), QString::number(t2, 'f', 3))},
                        {QStringLiteral("Range"), QVariantList{t1, t2}}};
    // Sends the range without any search, so the event list is empty; otherwise it has the same
    // keys as the handover from manualcallback. The samples are copied because the receiver may
    // change them.
    const Dict handover{
        {QStringLiteral("signal"), QVariantList{}},
        {QStringLiteral("rawdata"),
         QVariant::fromValue(channel.data().slice((long long)span->first, (long long)span->end).copy())},
        {QStringLiteral("unit"), pyStr(channel.unit())},
        {QStringLiteral("fs"), double(channel.fs())},
        {QStringLiteral("attrinfo"), attrinfo.toVariant()},
        {QStringLiteral("filename"), QStringList{itemname(), sweep, name}.join('_')}};
    emit manualSignal(handover, info);
}

// ---- closing -----------------------------------------------------------------------------------

void Tracebench::closeEvent(QCloseEvent *event)
{
    // The plot's items go with the base's clearing; running jobs are cancelled with the window.
    if (m_writer)
        m_writer->cancel();
    if (m_extraction)
        m_extraction->cancel();
    if (m_cutting)
        m_cutting->cancel();
    // The base's closeEvent clears the plot and with it these items, so the pointers are dropped
    // first; a late call then finds nothing to touch.
    trendline = nullptr;
    delete_regions.clear();
    tempplotDataitem = nullptr;
    Tracewindow::closeEvent(event);
}

}  // namespace tvn::trace
