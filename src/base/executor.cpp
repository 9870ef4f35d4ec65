#include "base/executor.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <vector>

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include "base/errorboundary.h"

namespace tvn {

namespace {

std::mutex g_configLock;
unsigned g_configured = 0;  // 0: the processor count
bool g_created = false;
std::atomic<bool> g_shuttingDown{false};
// Tasks queued on the pool and not yet started: helpers watching for loops give their threads
// back while any waits, so a job posted meanwhile starts as soon as it would without them.
std::atomic<int> g_queued{0};

class Pool {
public:
    static Pool &instance()
    {
        static Pool pool;
        return pool;
    }

    QThreadPool threads;
    unsigned size = 1;

private:
    Pool()
    {
        std::lock_guard lock(g_configLock);
        g_created = true;
        size = g_configured ? g_configured : unsigned(std::max(1, QThread::idealThreadCount()));
        threads.setMaxThreadCount(int(size));
        threads.setExpiryTimeout(-1);  // idle threads stay: kernels call often, and starting one costs
    }
    ~Pool()
    {
        // At exit every job still running is asked to stop, and the pool waits for them.
        g_shuttingDown = true;
        threads.waitForDone();
    }
};

// The state of one parallel loop, shared with the helper tasks: a helper that starts after the loop
// has returned finds no chunk left and touches nothing but this.
struct ChunkRun {
    std::size_t count = 0;
    void (*chunk)(void *, std::size_t) = nullptr;
    void *ctx = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    std::exception_ptr error;

    bool open() const { return next.load(std::memory_order_relaxed) < count; }

    // Runs chunks until none is left; false when none was left to begin with.
    bool work()
    {
        for (bool first = true;; first = false) {
            const std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
            if (c >= count)
                return !first;
            if (!failed.load(std::memory_order_relaxed)) {
                try {
                    chunk(ctx, c);
                } catch (...) {
                    std::lock_guard lock(errorLock);
                    if (!error)
                        error = std::current_exception();
                    failed = true;
                }
            }
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count)
                done.notify_all();
        }
    }
};

// The loops that still have chunks to hand out. A helper that has finished its loop watches this
// for a short while before it goes back to sleep: kernels run loop after loop (a fit evaluates its
// rows many times in a row), and a helper already awake joins the next one at once instead of
// being woken through the pool's queue, which costs a system call and a scheduling delay per
// helper and per loop.
class Board {
public:
    static Board &instance()
    {
        // never destroyed: helpers still watching while the pool shuts down at exit use it
        static Board *const board = new Board;
        return *board;
    }

    void publish(const std::shared_ptr<ChunkRun> &run)
    {
        {
            std::lock_guard lock(m_lock);
            m_open.push_back(run);
        }
        m_generation.fetch_add(1, std::memory_order_release);
    }
    void withdraw(const ChunkRun *run)
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_open, [run](const std::shared_ptr<ChunkRun> &r) { return r.get() == run; });
    }

    // Up to `wanted` of the helpers watching the board, counted as taken by the loop just
    // published (they join it on their own); the loop wakes the rest through the pool.
    std::size_t claimWatchers(std::size_t wanted)
    {
        std::size_t idle = m_watching.load(std::memory_order_acquire);
        while (idle > 0 &&
               !m_watching.compare_exchange_weak(idle, idle - std::min(idle, wanted), std::memory_order_acq_rel))
            ;
        return std::min(idle, wanted);
    }

    // What a helper does after its own loop: joins loops published meanwhile, and returns once
    // none came for kWatch.
    void watch()
    {
        using Clock = std::chrono::steady_clock;
        m_watching.fetch_add(1, std::memory_order_acq_rel);
        unsigned seen = m_generation.load(std::memory_order_acquire);
        auto until = Clock::now() + kWatch;
        for (;;) {
            for (int k = 0; k < kPollsPerClockRead; ++k) {
                const unsigned now = m_generation.load(std::memory_order_acquire);
                if (now != seen) {
                    seen = now;
                    if (std::shared_ptr<ChunkRun> run = take()) {
                        leave();
                        run->work();
                        m_watching.fetch_add(1, std::memory_order_acq_rel);
                        seen = m_generation.load(std::memory_order_acquire);
                        until = Clock::now() + kWatch;
                    }
                }
                pause();
            }
            if (Clock::now() >= until || g_queued.load(std::memory_order_relaxed) > 0 ||
                g_shuttingDown.load(std::memory_order_relaxed)) {
                leave();
                return;
            }
            std::this_thread::yield();  // a loaded machine's other threads come first
        }
    }

private:
    // Long enough to bridge the serial steps between the loops of one kernel, short enough that an
    // idle pool costs next to nothing.
    static constexpr std::chrono::microseconds kWatch{200};
    static constexpr int kPollsPerClockRead = 32;

    std::shared_ptr<ChunkRun> take()
    {
        std::lock_guard lock(m_lock);
        for (const std::shared_ptr<ChunkRun> &r : m_open)
            if (r->open())
                return r;
        return nullptr;
    }
    // No longer watching, unless a loop has already counted this helper as taken.
    void leave()
    {
        std::size_t idle = m_watching.load(std::memory_order_acquire);
        while (idle > 0 && !m_watching.compare_exchange_weak(idle, idle - 1, std::memory_order_acq_rel))
            ;
    }
    static void pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }

    std::mutex m_lock;
    std::vector<std::shared_ptr<ChunkRun>> m_open;
    std::atomic<unsigned> m_generation{0};
    // Helpers watching and not yet counted as taken: never more than there are, so a loop never
    // waits for help that will not come (it works through its chunks itself either way).
    std::atomic<std::size_t> m_watching{0};
};

}  // namespace

bool Executor::configure(unsigned threads)
{
    std::lock_guard lock(g_configLock);
    if (g_created || threads == 0)
        return false;
    g_configured = threads;
    return true;
}

unsigned Executor::threadCount()
{
    return Pool::instance().size;
}

void Executor::post(std::function<void()> task)
{
    ++g_queued;
    Pool::instance().threads.start([task = std::move(task)] {
        --g_queued;
        task();
    });
}

void Executor::runChunks(std::size_t count, void (*chunk)(void *, std::size_t), void *ctx)
{
    if (count == 0)
        return;
    if (count == 1) {
        chunk(ctx, 0);
        return;
    }
    auto run = std::make_shared<ChunkRun>();
    run->count = count;
    run->chunk = chunk;
    run->ctx = ctx;
    Pool &pool = Pool::instance();
    Board &board = Board::instance();
    const std::size_t helpers = std::min<std::size_t>(count - 1, pool.size);
    board.publish(run);
    for (std::size_t h = board.claimWatchers(helpers); h < helpers; ++h) {
        ++g_queued;
        pool.threads.start([run]() mutable {
            --g_queued;
            // a helper that came too late (the pool was busy) has nothing to watch for either
            const bool helped = run->work();
            run.reset();
            if (helped)
                Board::instance().watch();
        });
    }
    run->work();
    board.withdraw(run.get());
    // Every chunk is taken by now; wait for those still running elsewhere.
    for (std::size_t d = run->done.load(std::memory_order_acquire); d != count;
         d = run->done.load(std::memory_order_acquire))
        run->done.wait(d, std::memory_order_acquire);
    if (run->error)
        std::rethrow_exception(run->error);
}

// ---------------------------------------------------------------------------------------------

namespace detail {

struct JobShared {
    QString name;
    std::atomic<bool> cancel{false};
    std::atomic<int> progress{INT_MIN};  // no report yet: the first one always goes out
    std::mutex lock;                     // guards `job`: the object may go while the function runs
    Job *job = nullptr;

    bool cancelled() const noexcept { return cancel.load(std::memory_order_relaxed) || g_shuttingDown.load(); }

    void postProgress(int value)
    {
        std::lock_guard guard(lock);
        if (job)
            QMetaObject::invokeMethod(
                job, [j = job, value] { emit j->progressChanged(value); }, Qt::QueuedConnection);
    }
    void postEnd(Job::Status status, const QVariant &result, const QString &reason)
    {
        std::lock_guard guard(lock);
        if (job)
            QMetaObject::invokeMethod(
                job, [j = job, status, result, reason] { j->end(status, result, reason); }, Qt::QueuedConnection);
    }
};

}  // namespace detail

namespace {

thread_local detail::JobShared *t_currentJob = nullptr;

void runJob(const std::shared_ptr<detail::JobShared> &shared, const JobFunction &work)
{
    struct Current {
        detail::JobShared *previous;
        explicit Current(detail::JobShared *s) : previous(t_currentJob) { t_currentJob = s; }
        ~Current() { t_currentJob = previous; }
    } current(shared.get());
    const QString cancelled = QString::fromUtf8(JobCancelled().what());
    if (shared->cancelled()) {
        shared->postEnd(Job::Status::Cancelled, {}, cancelled);
        return;
    }
    try {
        JobContext context(shared);
        QVariant result = work ? work(context) : QVariant();
        shared->postEnd(Job::Status::Finished, result, {});
    } catch (const JobCancelled &) {
        shared->postEnd(Job::Status::Cancelled, {}, cancelled);
    } catch (...) {
        const ErrorReport report = describeCurrentException(shared->name);
        reportError(report);
        shared->postEnd(Job::Status::Failed, {}, report.text);
    }
}

}  // namespace

bool cancelRequested() noexcept
{
    return t_currentJob && t_currentJob->cancelled();
}

bool JobContext::cancelRequested() const noexcept
{
    return m_shared->cancelled();
}

void JobContext::checkCancelled() const
{
    if (m_shared->cancelled())
        throw JobCancelled();
}

void JobContext::setProgress(int value)
{
    if (m_shared->progress.exchange(value, std::memory_order_relaxed) != value)
        m_shared->postProgress(value);
}

Job::Job(QString name, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_shared(std::make_shared<detail::JobShared>())
{
    m_shared->name = m_name;
    m_shared->job = this;
}

Job::~Job()
{
    m_shared->cancel = true;
    std::lock_guard guard(m_shared->lock);
    m_shared->job = nullptr;
}

void Job::cancel()
{
    m_shared->cancel = true;
}

bool Job::isCancelRequested() const
{
    return m_shared->cancel.load();
}

void Job::end(Status status, const QVariant &result, const QString &reason)
{
    m_ended = true;
    const QPointer<Job> self(this);  // a receiver may delete the job itself
    emit ended(status, result, reason);
    if (self)
        deleteLater();
}

Job *startJob(const QString &name, JobFunction work, QObject *parent)
{
    auto *job = new Job(name, parent);
    std::shared_ptr<detail::JobShared> shared = job->m_shared;
    Executor::post([shared, work = std::move(work)] { runJob(shared, work); });
    return job;
}

}  // namespace tvn
