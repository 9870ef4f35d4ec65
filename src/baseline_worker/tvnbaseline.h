#pragma once
// Tvnbaseline: estimates the baseline of one trace with one method of the baseline library, as a
// job on the executor (start) or on the calling thread (run), and reports [true, baseline] or
// [false, error text] through `resultsignal`; the baseline is a QList<double>, or a QList<float>
// for a source that asks for it (Source::single).
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/dict.h"
#include "base/executor.h"
#include "base/ordereddict.h"

namespace tvn::baseline_worker {

class Tvnbaseline : public QObject {
    Q_OBJECT
public:
    // The inputs are copied in, so the caller may change its own arrays and record while the fit runs.
    explicit Tvnbaseline(std::vector<double> xdata = {}, std::vector<double> ydata = {},
                         std::optional<Dict> parm = std::nullopt, QObject *parent = nullptr);

    // A trace read a stretch at a time: out[0, count) gets samples first .. first + count - 1.
    using Reader = std::function<void(std::size_t first, std::size_t count, double *out)>;
    struct Source {
        std::size_t size = 0;
        Reader y;
        Reader x;               // none: the library's own positions
        std::size_t xsize = 0;  // samples x holds (a different count is refused)
        // The baseline is handed back as QList<float> instead of QList<double>: a float32 trace
        // takes it in its own type, holding half as much while it is subtracted and written.
        bool single = false;
    };
    // A fit over samples read where they lie (a segmented fit holds one piece of them at a time,
    // besides the baseline). Such a worker fits once: its fit lets the source go when it ends,
    // and xdata() and ydata() are empty.
    Tvnbaseline(Source source, std::optional<Dict> parm, QObject *parent = nullptr);

    const std::vector<double> &xdata() const { return *m_xdata; }
    const std::vector<double> &ydata() const { return *m_ydata; }
    // The record as `run` left it: "segment", "method" and "func" are consumed.
    const std::optional<Dict> &parm() const { return m_parm; }
    qint64 nums() const { return m_nums; }

    // The pieces of xdata and ydata for a segmented fit (meaningful once `run` set `nums`).
    std::pair<std::vector<std::vector<double>>, std::vector<std::vector<double>>> splitgroup() const;

    // The method table: family key -> method keys, in the dialog's order.
    OrderedDict<QString, QStringList> fitfunc() const;
    static OrderedDict<QString, QStringList> funcs();
    QStringList poly_baseline() const;
    QStringList whittaker_baseline() const;
    QStringList morphological_baseline() const;
    QStringList spline_baseline() const;
    QStringList smooth_baseline() const;
    QStringList classification_baseline() const;
    QStringList misc_baseline() const;

    // Fits on the executor over a snapshot of the inputs; `resultsignal` (and the state `run`
    // leaves) arrive on this object's thread, once, also on failure and on cancel. A segmented fit
    // reports progress through the job and stops between pieces when cancelled. Call it from the
    // worker's own thread; while a fit runs, it returns that fit's job.
    Job *start();
    // Asks a started fit to stop; it then reports [false, reason].
    void cancel();
    // The running fit's job; null when none runs.
    Job *job() const { return m_job; }

public slots:
    // Fits on the calling thread and emits `resultsignal` exactly once, on success and on every
    // failure.
    void run();

signals:
    void resultsignal(const QVariantList &result);

private:
    struct Outcome;
    static Outcome fit(const Source &source, std::optional<Dict> parm, JobContext *job);
    // The source a fit reads: the held arrays, or the reader source, handed over once.
    Source takeSource();
    void apply(Outcome &&outcome);

    // Shared, so that a started fit works on the same samples without a copy.
    std::shared_ptr<const std::vector<double>> m_xdata;
    std::shared_ptr<const std::vector<double>> m_ydata;
    std::optional<Source> m_source;
    std::optional<Dict> m_parm;
    qint64 m_nums = 0;
    QPointer<Job> m_job;
};

}  // namespace tvn::baseline_worker
