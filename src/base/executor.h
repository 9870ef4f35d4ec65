#pragma once
// The executor: one bounded pool of threads for all the parallel work of the process.
//
// Threading rules
// - No code starts threads of its own (no std::thread, QThread, QtConcurrent, QThreadPool,
//   std::async). A kernel that splits a loop uses parallelFor (or parallelChunks in
//   frame/buffer.h); long work a window starts is a Job (startJob).
// - The pool holds Executor::threadCount() threads: the processor count, unless configure() set
//   another number before the first use. Besides the thread that calls a kernel, no other thread
//   runs our work. The first loop (or wakeHelpers) starts them all; they join it and stay.
//   A loop runs on at most threadCount() threads, its caller included: one thread a processor.
//   Between loops as many of them as the recent loops used watch for the next one for some tens
//   of microseconds, then sleep; the rest sleep at once, and a loop wakes only as many as it
//   lacks. So a loop of p pieces keeps at most p threads busy, its caller included. Waiting
//   threads spin briefly and then sleep; none hands its processor away by yielding in a loop.
// - parallelFor: the calling thread works through the chunks itself and pool threads join in as
//   they come free. A call from inside a pool task (a job, a chunk of another loop) therefore never
//   waits for a thread that is not already working on it: nesting cannot deadlock, and a busy pool
//   only means less help. A loop of one chunk runs inline, so callers keep short inputs serial by
//   choosing the grain.
// - What runs where: widgets, windows, canvases, models and Job objects with their receivers on
//   the GUI thread; chunks of kernels and job functions on the pool. A job may build and draw
//   figures of its own (the figure engine needs no widgets), never one a window shows.
// - Jobs: startJob() runs a function on the pool. It works on snapshots taken before the call:
//   copies (a parameter Dict), copy-on-write values (Column and the frames and series built of
//   columns), or shared buffers nothing writes in place meanwhile (a SampleArray's samples may be
//   replaced, not written through); it never touches a widget, a window or a model object. The
//   Job object lives in the starting thread, which must run an event loop; progress and the end
//   reach it only as queued signals, so receivers always run there. The end comes exactly once:
//   Finished with the result, Failed with the text of the exception that escaped (also handed to
//   the error boundary, base/errorboundary.h), or Cancelled.
// - Cancelling: Job::cancel() sets the job's token; the function sees it at its next chunk
//   (JobContext::forEachChunk, checkCancelled) and stops there, so a cancel takes effect within one
//   chunk. Code deep inside a job asks tvn::cancelRequested(). Deleting a job (or its parent) also
//   cancels it, silently: there is no object left to emit its end.
// - State a thread keeps of its own (its allocator arena, its work arrays) is reached on that
//   thread alone: runOnEachThread runs a function on every pool thread, and is the only call that
//   holds pool threads waiting for each other, for a bounded time.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#include <QObject>
#include <QString>
#include <QVariant>

namespace tvn {

class Executor {
public:
    // Fixes the number of pool threads; only before the pool's first use. False (and no change)
    // once the pool exists, or for 0.
    static bool configure(unsigned threads);
    static unsigned threadCount();

    // Runs chunk(ctx, c) for every c in [0, count), on the calling thread and on free pool threads,
    // and returns once every chunk has run. The first exception a chunk throws is rethrown here
    // after the chunks already started have finished; chunks not started by then are skipped.
    // `threads` bounds the threads the loop runs on, its caller included (0: one a processor): a
    // short loop cut in more chunks than it has threads loses little to a helper that comes late.
    static void runChunks(std::size_t count, void (*chunk)(void *ctx, std::size_t c), void *ctx,
                          std::size_t threads = 0);

    // Queues a task on the pool; it must not throw (jobs wrap their function, see startJob).
    static void post(std::function<void()> task);

    // Wakes up to `helpers` of the pool's idle threads for loops about to come: a kernel calls it
    // before the serial work that precedes its loops, so that work overlaps the threads' wake-up,
    // which on some machines takes longer than a loop. A loop of p pieces uses p - 1 helpers.
    static void wakeHelpers(std::size_t helpers = std::size_t(-1));

    // Runs fn() on the calling thread and once on each other pool thread started so far, and
    // returns once all of them have run it. The pool threads taken wait for each other, so that no
    // thread runs it twice; a thread still busy after `wait` (a long job) is left out, and the
    // threads already waiting go back to work then. fn must not throw nor start loops. For the end
    // of a large piece of work, not for kernels: it holds the idle pool threads meanwhile.
    static void runOnEachThread(void (*fn)(), std::chrono::milliseconds wait);
};

// A grain that hands `items` out in about two pieces per pool thread (at least one item): enough
// to even the threads out, few enough that handing pieces out stays cheap, and a thread
// descheduled on a busy machine holds up little.
inline std::size_t twoPiecesPerThread(std::size_t items)
{
    return std::max<std::size_t>(1, items / (2 * (std::size_t(Executor::threadCount()) + 1)));
}

// body(begin, end) over [0, n) in pieces of `grain` elements (the last may be shorter), spread over
// the pool on at most `threads` threads, the caller's included (0: one a processor). One piece or
// less runs inline on the calling thread. Bodies must write only what their own piece owns; the
// order in which pieces run is not fixed.
template <class F> void parallelFor(std::size_t n, std::size_t grain, F &&body, std::size_t threads = 0)
{
    if (n == 0)
        return;
    grain = std::max<std::size_t>(grain, 1);
    const std::size_t pieces = n / grain + (n % grain != 0);
    if (pieces == 1) {
        body(std::size_t(0), n);
        return;
    }
    struct Loop {
        std::remove_reference_t<F> *body;
        std::size_t n, grain;
    } loop{&body, n, grain};
    Executor::runChunks(
        pieces,
        [](void *p, std::size_t c) {
            const Loop &l = *static_cast<const Loop *>(p);
            const std::size_t begin = c * l.grain;
            (*l.body)(begin, std::min(l.n, begin + l.grain));
        },
        &loop, threads);
}

// ---------------------------------------------------------------------------------------------
// Jobs

namespace detail {
struct JobShared;
}

// Thrown by JobContext::checkCancelled; the job ends Cancelled.
class JobCancelled : public std::exception {
public:
    const char *what() const noexcept override { return "the job was cancelled"; }
};

// True inside a job whose cancel was requested (answers for the job run on this thread).
bool cancelRequested() noexcept;

// What a job's function is given: its cancel token and its progress report.
class JobContext {
public:
    explicit JobContext(std::shared_ptr<detail::JobShared> shared) : m_shared(std::move(shared)) {}

    bool cancelRequested() const noexcept;
    // Throws JobCancelled once a cancel was requested.
    void checkCancelled() const;
    // Reports progress (a percentage by convention); a value equal to the last one sends nothing.
    void setProgress(int value);

    // body(begin, end) over [0, n) in consecutive pieces of `chunk` elements, in order on this
    // thread; checks for a cancel before each piece and reports the percentage of pieces done.
    template <class F> void forEachChunk(std::size_t n, std::size_t chunk, F &&body)
    {
        chunk = std::max<std::size_t>(chunk, 1);
        const std::size_t pieces = n / chunk + (n % chunk != 0);
        for (std::size_t k = 0; k < pieces; ++k) {
            checkCancelled();
            body(k * chunk, std::min(n, (k + 1) * chunk));
            setProgress(int(100 * (k + 1) / pieces));
        }
    }

private:
    std::shared_ptr<detail::JobShared> m_shared;
};

using JobFunction = std::function<QVariant(JobContext &)>;

class Job : public QObject {
    Q_OBJECT
public:
    enum class Status { Finished, Failed, Cancelled };
    Q_ENUM(Status)

    ~Job() override;

    const QString &name() const { return m_name; }
    // Asks the function to stop at its next chunk; safe from any thread.
    void cancel();
    bool isCancelRequested() const;
    bool hasEnded() const { return m_ended; }

signals:
    void progressChanged(int value);
    // Once per job. The result is the function's return value when Finished; the reason is empty
    // then, the exception's text when Failed, and says so when Cancelled. The job deletes itself
    // (deleteLater) right after.
    void ended(tvn::Job::Status status, const QVariant &result, const QString &reason);

private:
    friend Job *startJob(const QString &name, JobFunction work, QObject *parent);
    friend struct detail::JobShared;
    Job(QString name, QObject *parent);
    void end(Status status, const QVariant &result, const QString &reason);

    QString m_name;
    std::shared_ptr<detail::JobShared> m_shared;
    bool m_ended = false;
};

// Starts `work` on the executor and returns its job, which lives in the calling thread. Connect to
// its signals right away: nothing arrives before control returns to the event loop. `name` is what
// the error boundary names when the function fails. `parent` may own the job (its deletion cancels
// the job); the job deletes itself after its end either way.
Job *startJob(const QString &name, JobFunction work, QObject *parent = nullptr);

}  // namespace tvn
