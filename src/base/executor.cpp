#include "base/executor.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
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
// How long the exit waits for pool threads once every job has been told to stop: a task that never
// looks at its token is left running, so the program still ends.
constexpr std::chrono::milliseconds kShutdownWait{3000};
// Jobs queued on the pool and not yet started: helpers watching for loops give their threads back
// while any waits, so a job posted meanwhile starts as soon as it would without them.
std::atomic<int> g_queued{0};

class Pool {
public:
    static Pool &instance()
    {
        static Pool pool;
        return pool;
    }

    // Kept on the heap: a pool whose threads outlive the bounded wait at exit is left behind,
    // since deleting it would wait for them without end.
    QThreadPool &threads = *new QThreadPool;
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
    ~Pool();
};

// A spinning thread's breather: it leaves the core's resources to its neighbours.
inline void pauseCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

// How long a loop's caller spins for the chunks still running elsewhere before it sleeps.
constexpr std::chrono::microseconds kFinishSpin{500};

}  // namespace

namespace detail {
struct JobShared;
}

namespace {

// The job whose function runs on this thread, also while the thread runs a chunk of a loop that job
// started, so cancelRequested() answers in every chunk of a job's loops and not on its own thread
// alone.
thread_local detail::JobShared *t_currentJob = nullptr;

// The state of one parallel loop, shared with the helper tasks: a helper that starts after the loop
// has returned finds no chunk left and touches nothing but this.
struct ChunkRun {
    std::size_t count = 0;
    void (*chunk)(void *, std::size_t) = nullptr;
    void *ctx = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> failed{false};
    detail::JobShared *job = nullptr;  // the job of the loop's caller; alive while a chunk runs
    // helpers still to be started through the pool, by the caller and by the helpers themselves
    std::atomic<std::ptrdiff_t> toStart{0};
    std::mutex errorLock;
    std::exception_ptr error;

    bool open() const { return next.load(std::memory_order_relaxed) < count; }

    // Runs chunks until none is left.
    void work()
    {
        for (;;) {
            const std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
            if (c >= count)
                return;
            if (!failed.load(std::memory_order_relaxed)) {
                detail::JobShared *const previous = t_currentJob;
                t_currentJob = job;
                try {
                    chunk(ctx, c);
                    t_currentJob = previous;
                } catch (...) {
                    t_currentJob = previous;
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

void startHelpers(const std::shared_ptr<ChunkRun> &run);
void startWatchers();

// A new thread's heap starts empty, and the first pages each of its allocations touches fault in
// one by one. Touched and freed once at the thread's start, the first kernels' scratch finds them
// mapped (glibc keeps a freed top below its trim threshold, 128 KiB, in the thread's arena).
void warmThreadHeap()
{
    constexpr std::size_t kWarm = 96 * 1024;
    if (void *p = std::malloc(kWarm)) {
        volatile char *bytes = static_cast<char *>(p);  // volatile: the touches are not dropped
        for (std::size_t at = 0; at < kWarm; at += 4096)
            bytes[at] = 0;
        std::free(p);
    }
}

// The loops that still have chunks to hand out. A helper that has finished its loop watches this
// before it goes back to the pool: kernels run loop after loop (a fit evaluates its rows many
// times in a row), and waking a helper through the pool's queue costs the waking thread a system
// call and an inter-processor interrupt per helper, one after the other. A helper first spins for
// kWatch (loops a few microseconds apart find it at once), then sleeps on the board: a loop wakes
// one sleeper and each woken one passes the wake-up on to two more, so no thread pays for all of
// them. It goes back to the pool when a job is queued there or the pool closes.
class Board {
public:
    static Board &instance()
    {
        // never destroyed: helpers still watching while the pool shuts down at exit use it
        static Board *const board = new Board;
        return *board;
    }

    // A new loop, for which `wakes` of the watching helpers are counted as taken.
    void publish(const std::shared_ptr<ChunkRun> &run, std::size_t wakes)
    {
        {
            std::lock_guard lock(m_lock);
            m_open.push_back(run);
        }
        wake(wakes);
    }
    void withdraw(const ChunkRun *run)
    {
        std::lock_guard lock(m_lock);
        std::erase_if(m_open, [run](const std::shared_ptr<ChunkRun> &r) { return r.get() == run; });
    }

    // Tells the watchers something changed and wakes up to `n` sleepers: one now, the rest passed
    // on by the woken ones.
    void wake(std::size_t n)
    {
        // the change first, then the look at the sleepers (the order watch() announces in)
        m_generation.fetch_add(1, std::memory_order_seq_cst);
        const int sleeping = m_sleeping.load(std::memory_order_seq_cst);
        if (sleeping == 0)
            return;
        m_toWake.fetch_add(std::min(int(std::min<std::size_t>(n, INT_MAX)), sleeping), std::memory_order_seq_cst);
        m_generation.notify_one();
    }
    // A queued job or the pool closing: every sleeper goes back to the pool at once.
    void wakeEveryone()
    {
        m_generation.fetch_add(1, std::memory_order_seq_cst);
        if (m_sleeping.load(std::memory_order_seq_cst) > 0)
            m_generation.notify_all();
    }

    // Up to `wanted` of the helpers watching the board, counted as taken by the loop just
    // published (they join it on their own); the loop starts the rest through the pool.
    std::size_t claimWatchers(std::size_t wanted)
    {
        std::size_t idle = m_watching.load(std::memory_order_acquire);
        while (idle > 0 &&
               !m_watching.compare_exchange_weak(idle, idle - std::min(idle, wanted), std::memory_order_acq_rel))
            ;
        return std::min(idle, wanted);
    }

    // What a helper does after its own loop: joins loops published meanwhile; returns to the pool
    // when a task waits there or the pool closes.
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
                        startHelpers(run);
                        run->work();
                        m_watching.fetch_add(1, std::memory_order_acq_rel);
                        seen = m_generation.load(std::memory_order_acquire);
                        until = Clock::now() + kWatch;
                    }
                }
                pauseCpu();
            }
            if (g_queued.load(std::memory_order_seq_cst) > 0 || g_shuttingDown.load(std::memory_order_seq_cst)) {
                leave();
                return;
            }
            if (Clock::now() < until) {
                std::this_thread::yield();  // a loaded machine's other threads come first
                continue;
            }
            // Announced before the last look, so a change in between either is seen here or wakes us.
            m_sleeping.fetch_add(1, std::memory_order_seq_cst);
            if (g_queued.load(std::memory_order_seq_cst) == 0 && !g_shuttingDown.load(std::memory_order_seq_cst))
                m_generation.wait(seen, std::memory_order_seq_cst);
            m_sleeping.fetch_sub(1, std::memory_order_seq_cst);
            // this wake-up was one of those asked for: pass the rest on
            int pending = m_toWake.load(std::memory_order_seq_cst);
            while (pending > 0 && !m_toWake.compare_exchange_weak(pending, pending - 1, std::memory_order_seq_cst))
                ;
            for (int k = 0; k < std::min(2, pending - 1) && m_sleeping.load(std::memory_order_seq_cst) > 0; ++k)
                m_generation.notify_one();
            until = Clock::now() + kWatch;
        }
    }

private:
    // Long enough to bridge the serial steps between the loops of one kernel, short enough that a
    // pool between kernels soon stops using the processor.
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

    // Held for a few instructions by every watcher at once when a loop appears: a sleeping lock
    // would put most of them to sleep right when they are wanted.
    class SpinLock {
    public:
        void lock()
        {
            while (m_flag.test_and_set(std::memory_order_acquire))
                while (m_flag.test(std::memory_order_relaxed))
                    pauseCpu();
        }
        void unlock() { m_flag.clear(std::memory_order_release); }

    private:
        std::atomic_flag m_flag = ATOMIC_FLAG_INIT;
    };
    SpinLock m_lock;
    std::vector<std::shared_ptr<ChunkRun>> m_open;
    std::atomic<unsigned> m_generation{0};
    // Helpers watching and not yet counted as taken: never more than there are, so a loop never
    // waits for help that will not come (it works through its chunks itself either way).
    std::atomic<std::size_t> m_watching{0};
    std::atomic<int> m_sleeping{0};
    std::atomic<int> m_toWake{0};  // sleepers still to be woken, counting the one woken next
};

Pool::~Pool()
{
    // At exit every job still running is asked to stop, helpers asleep on the board go back, and
    // the pool waits for them.
    g_shuttingDown = true;
    Board::instance().wakeEveryone();
    if (threads.waitForDone(int(kShutdownWait.count()))) {
        delete &threads;
        return;
    }
    // A task that does not look at its cancel flag (a blocked call, a loop of someone else's)
    // must not keep the program from ending.
    std::fprintf(stderr, "tarvena: %d pool threads still busy after %lld ms at exit; leaving them\n",
                 threads.activeThreadCount(), static_cast<long long>(kShutdownWait.count()));
}

// Starts up to two of the loop's helpers still to be started; each started helper does the same
// before it works, so the system calls that wake them are spread over the helpers instead of
// falling one after another on the loop's caller.
void startHelpers(const std::shared_ptr<ChunkRun> &run)
{
    constexpr int kFanOut = 2;
    for (int k = 0; k < kFanOut && run->open(); ++k) {
        if (run->toStart.fetch_sub(1, std::memory_order_acq_rel) <= 0)
            return;
        // not counted as queued: watchers make way for jobs, not for each other
        Pool::instance().threads.start([helped = run]() mutable {
            startHelpers(helped);
            helped->work();
            helped.reset();
            Board::instance().watch();
        });
    }
}

// The first loop of the process starts every pool thread at once, each going to watch the board.
// Started one or two at a time by the loops that wanted them, the threads came over a process's
// first several loops, each late to its loop and paying its heap's first pages inside a kernel:
// the first fits of a process ran at half their later pace. (Started by threads already started,
// they came later still.)
void startWatchers()
{
    static std::atomic<bool> started{false};
    if (started.load(std::memory_order_acquire) || started.exchange(true, std::memory_order_acq_rel))
        return;
    Pool &pool = Pool::instance();
    for (unsigned k = 0; k < pool.size; ++k)
        pool.threads.start([] {
            warmThreadHeap();
            Board::instance().watch();
        });
}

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

void Executor::wakeHelpers()
{
    startWatchers();
    Board::instance().wake(Pool::instance().size);
}

void Executor::post(std::function<void()> task)
{
    ++g_queued;
    Pool::instance().threads.start([task = std::move(task)] {
        --g_queued;
        task();
    });
    Board::instance().wakeEveryone();  // watchers give their threads back while a job waits
}

void Executor::runChunks(std::size_t count, void (*chunk)(void *, std::size_t), void *ctx)
{
    if (count == 0)
        return;
    if (count == 1) {
        chunk(ctx, 0);
        return;
    }
    startWatchers();
    auto run = std::make_shared<ChunkRun>();
    run->count = count;
    run->chunk = chunk;
    run->ctx = ctx;
    run->job = t_currentJob;
    Board &board = Board::instance();
    const std::size_t helpers = std::min<std::size_t>(count - 1, Pool::instance().size);
    const std::size_t claimed = board.claimWatchers(helpers);
    board.publish(run, claimed);
    run->toStart = std::ptrdiff_t(helpers - claimed);
    // a watcher that joins starts the missing helpers: it has nothing better to do
    if (claimed == 0)
        startHelpers(run);
    run->work();
    board.withdraw(run.get());
    // Every chunk is taken by now; wait for those still running elsewhere. They mostly end within
    // microseconds: spinning first spares the system call and the scheduling delay of a wake-up,
    // which can take longer than the chunks.
    using Clock = std::chrono::steady_clock;
    const auto spinUntil = Clock::now() + kFinishSpin;
    for (int k = 0; run->done.load(std::memory_order_acquire) != count; ++k) {
        pauseCpu();
        if (k % 64 == 63 && Clock::now() >= spinUntil)
            break;
    }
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
