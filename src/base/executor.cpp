#include "base/executor.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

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

// A spinning thread's breather: it leaves the core's resources to its neighbours. Waiting threads
// never yield the processor in a loop: on a loaded machine each yield may hand the core to another
// process for a whole time slice, and the loop's other threads wait for the one that yielded.
inline void pauseCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");  // the processor's hint, not the system call
#endif
}

// Sleeps while `word` holds `expected`, and wakes sleepers on it. On Linux straight through the
// futex: the library's atomic wait first yields the processor a few times, and on a loaded machine
// each yield can hand the core to another process for a whole time slice.
inline void sleepWhile(std::atomic<std::uint32_t> &word, std::uint32_t expected)
{
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
#else
    word.wait(expected, std::memory_order_seq_cst);
#endif
}
inline void wakeSleepers(std::atomic<std::uint32_t> &word, int count = 1)
{
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<std::uint32_t *>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
#else
    if (count == 1)
        word.notify_one();
    else
        word.notify_all();
#endif
}

// How long a loop's caller spins for the chunks still running elsewhere before it sleeps: a few
// wake-ups' worth, so a chunk that ends soon is met at once and a long one costs no core.
constexpr std::chrono::microseconds kFinishSpin{100};

}  // namespace

namespace detail {
struct JobShared;
}

namespace {

// Pool threads started so far, each counted by its first task.
std::atomic<int> g_poolThreads{0};
thread_local bool t_poolThread = false;
inline void notePoolThread()
{
    if (!t_poolThread) {
        t_poolThread = true;
        g_poolThreads.fetch_add(1, std::memory_order_relaxed);
    }
}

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
    // 1 once every chunk has run; the caller sleeps on it (when `callerAsleep`) after its spin
    std::atomic<std::uint32_t> finished{0};
    std::atomic<bool> callerAsleep{false};
    detail::JobShared *job = nullptr;  // the job of the loop's caller; alive while a chunk runs
    // helpers still to be started through the pool, by the caller and by the helpers themselves
    std::atomic<std::ptrdiff_t> toStart{0};
    // helpers that may still join: with the caller, one thread a processor
    std::atomic<std::ptrdiff_t> seats{0};
    std::mutex errorLock;
    std::exception_ptr error;

    bool open() const { return next.load(std::memory_order_relaxed) < count; }

    // Takes one of the loop's seats for a helper; false when every seat is taken.
    bool claimSeat()
    {
        std::ptrdiff_t left = seats.load(std::memory_order_relaxed);
        while (left > 0)
            if (seats.compare_exchange_weak(left, left - 1, std::memory_order_acq_rel))
                return true;
        return false;
    }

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
            if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                // the flag first, then the look at the caller (the order the caller announces in)
                finished.store(1, std::memory_order_seq_cst);
                if (callerAsleep.load(std::memory_order_seq_cst))
                    wakeSleepers(finished);
            }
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
// kWatch (loops a few microseconds apart find it at once), then sleeps on the board's futex; it
// never yields the processor meanwhile. Only as many stay awake as the loops of the last kWatch
// asked helpers for; the others sleep at once, so a small fit keeps the cores it uses and no more
// (with every helper awake, the loops' chunks fell to one helper after another and all of them
// stayed up). A loop wakes only the sleepers that the helpers awake fall short of, and a loop
// takes no more helpers than it has seats for. A helper goes back to the pool when a job is queued
// there or the pool closes.
class Board {
public:
    static Board &instance()
    {
        // never destroyed: helpers still watching while the pool shuts down at exit use it
        static Board *const board = new Board;
        return *board;
    }

    // A new loop, for which `wakes` helpers would help.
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
        if (m_open.empty())
            m_toWake.store(0, std::memory_order_relaxed);  // no loop left to wake helpers for
    }

    // Tells the watchers something changed and wakes as many sleepers as the watchers awake fall
    // short of `n`. Those awake find the loop themselves; waking more only makes them spin. The
    // caller wakes kFanOut of them and each one woken wakes up to kFanOut more: on a virtual
    // machine a wake-up costs the waking thread some 15 us, so waking seven in one call kept a
    // loop's caller from its chunks for 100 us. The count still to wake is set by each loop and
    // never added to, and cleared when no loop is open: wake-ups once passed on as counts added
    // over loops went on long after those loops had ended.
    void wake(std::size_t n)
    {
        keepAwake(n);
        // the change first, then the look at the sleepers (the order watch() announces in)
        m_generation.fetch_add(1, std::memory_order_seq_cst);
        const int sleeping = m_sleeping.load(std::memory_order_seq_cst);
        if (sleeping == 0)
            return;
        const std::size_t watching = m_watching.load(std::memory_order_seq_cst);
        const std::size_t awake = watching - std::min(watching, std::size_t(sleeping));
        if (n <= awake)
            return;
        const int wanted = int(std::min<std::size_t>(n - awake, std::size_t(sleeping)));
        const int now = std::min(wanted, kFanOut);
        m_toWake.store(wanted - now, std::memory_order_relaxed);
        wakeSleepers(m_generation, now);
    }
    // A queued job or the pool closing: every sleeper goes back to the pool at once.
    void wakeEveryone()
    {
        m_generation.fetch_add(1, std::memory_order_seq_cst);
        if (m_sleeping.load(std::memory_order_seq_cst) > 0)
            wakeSleepers(m_generation, INT_MAX);
    }

    // The threads watching the board: spinning, asleep or in a loop they found on it.
    std::size_t watchers() const { return m_watching.load(std::memory_order_acquire); }

    // Threads started to watch, counted before they come: a loop published meanwhile counts on
    // them instead of queueing helpers behind them in the pool, and they find it when they come.
    void expect(std::size_t n) { m_watching.fetch_add(n, std::memory_order_acq_rel); }

    // What a helper does after its own loop: joins loops published meanwhile; returns to the pool
    // when a task waits there or the pool closes. `expected`: counted by expect().
    void watch(bool expected = false)
    {
        using Clock = std::chrono::steady_clock;
        if (!expected)
            m_watching.fetch_add(1, std::memory_order_acq_rel);
        // one behind: the first look takes a loop published before this thread came to watch (the
        // process's first loop is published while its watchers are still starting), later loops
        // change the generation
        std::uint32_t seen = m_generation.load(std::memory_order_acquire) - 1;
        auto until = Clock::now() + window();
        for (;;) {
            for (int k = 0; k < kPollsPerClockRead; ++k) {
                const std::uint32_t now = m_generation.load(std::memory_order_acquire);
                if (now != seen) {
                    seen = now;
                    if (std::shared_ptr<ChunkRun> run = take()) {
                        startHelpers(run);
                        run->work();
                        seen = m_generation.load(std::memory_order_acquire);
                        until = Clock::now() + window();
                    }
                }
                pauseCpu();
            }
            if (g_queued.load(std::memory_order_seq_cst) > 0 || g_shuttingDown.load(std::memory_order_seq_cst)) {
                m_watching.fetch_sub(1, std::memory_order_acq_rel);
                return;
            }
            // More awake than the recent loops could use: this one sleeps until a loop asks for
            // it, and changes published meanwhile need not keep it up.
            const bool surplus = sleepIfSurplus();
            if (!surplus && Clock::now() < until)
                continue;
            // Announced before the last look, so a change in between either is seen here or wakes us.
            if (!surplus)
                m_sleeping.fetch_add(1, std::memory_order_seq_cst);
            else
                seen = m_generation.load(std::memory_order_seq_cst);
            if (g_queued.load(std::memory_order_seq_cst) == 0 && !g_shuttingDown.load(std::memory_order_seq_cst))
                sleepWhile(m_generation, seen);
            m_sleeping.fetch_sub(1, std::memory_order_seq_cst);
            passOnWakes();
            until = Clock::now() + window();
        }
    }

private:
    // Long enough to bridge the serial steps between the loops of one kernel (a fit's helpers that
    // slept after 50 us came late to half its evaluations), short enough that a pool between
    // kernels soon stops using the processor.
    static constexpr std::chrono::microseconds kWatch{200};
    // After wide loops the many helpers awake spin a shorter while: on a loaded machine those
    // spinning keep the threads still in the loop's last chunks off the processors, and a wide
    // loop is long enough that waking its helpers again costs it little.
    static constexpr std::chrono::microseconds kWatchWide{50};
    static constexpr std::size_t kFewHelpers = 3;
    std::chrono::microseconds window() const
    {
        return m_keepAwake.load(std::memory_order_relaxed) <= kFewHelpers ? kWatch : kWatchWide;
    }
    static constexpr int kPollsPerClockRead = 32;

    // Awake for `n` helpers: the most any loop asked for within the last kWatch, so that loops
    // taking turns with smaller ones (a fit's evaluations and its sums) keep their helpers.
    void keepAwake(std::size_t n)
    {
        const std::int64_t now =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        if (n >= m_keepAwake.load(std::memory_order_relaxed) ||
            now - m_keptAt.load(std::memory_order_relaxed) > kWatch.count()) {
            m_keepAwake.store(n, std::memory_order_relaxed);
            m_keptAt.store(now, std::memory_order_relaxed);
        }
    }
    static constexpr int kFanOut = 2;
    // A woken watcher wakes up to kFanOut of the sleepers a loop still wants, before it looks for
    // the loop itself.
    void passOnWakes()
    {
        int left = m_toWake.load(std::memory_order_relaxed);
        while (left > 0) {
            const int k = std::min(left, kFanOut);
            if (m_toWake.compare_exchange_weak(left, left - k, std::memory_order_relaxed)) {
                wakeSleepers(m_generation, k);
                return;
            }
        }
    }

    // Counts this watcher asleep (true) when more are awake than the recent loops asked for.
    bool sleepIfSurplus()
    {
        int sleeping = m_sleeping.load(std::memory_order_seq_cst);
        for (;;) {
            const std::size_t watching = m_watching.load(std::memory_order_seq_cst);
            if (watching <= std::size_t(sleeping) + m_keepAwake.load(std::memory_order_relaxed))
                return false;
            if (m_sleeping.compare_exchange_weak(sleeping, sleeping + 1, std::memory_order_seq_cst))
                return true;
        }
    }

    std::shared_ptr<ChunkRun> take()
    {
        std::lock_guard lock(m_lock);
        for (const std::shared_ptr<ChunkRun> &r : m_open)
            if (r->open() && r->claimSeat())
                return r;
        return nullptr;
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
    std::atomic<std::uint32_t> m_generation{0};
    std::atomic<std::size_t> m_watching{0};
    std::atomic<int> m_sleeping{0};
    std::atomic<std::size_t> m_keepAwake{0};  // helpers the recent loops (or wake-ups) asked for
    std::atomic<std::int64_t> m_keptAt{0};    // when m_keepAwake was set, in microseconds
    std::atomic<int> m_toWake{0};             // sleepers a loop still wants, woken by those woken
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
            notePoolThread();
            if (helped->claimSeat()) {
                startHelpers(helped);
                helped->work();
            }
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
    Board::instance().expect(pool.size);
    for (unsigned k = 0; k < pool.size; ++k)
        pool.threads.start([] {
            notePoolThread();
            warmThreadHeap();
            Board::instance().watch(true);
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

void Executor::wakeHelpers(std::size_t helpers)
{
    startWatchers();
    Board::instance().wake(std::min<std::size_t>(helpers, Pool::instance().size));
}

void Executor::post(std::function<void()> task)
{
    ++g_queued;
    Pool::instance().threads.start([task = std::move(task)] {
        notePoolThread();
        --g_queued;
        task();
    });
    Board::instance().wakeEveryone();  // watchers give their threads back while a job waits
}

void Executor::runOnEachThread(void (*fn)(), std::chrono::milliseconds wait)
{
    fn();
    const int others = g_poolThreads.load(std::memory_order_relaxed) - (t_poolThread ? 1 : 0);
    if (others <= 0)
        return;
    using Clock = std::chrono::steady_clock;
    struct Gathering {
        void (*fn)();
        int count;
        Clock::time_point until;
        std::mutex lock;
        std::condition_variable changed;
        int arrived = 0, done = 0;
    };
    auto g = std::make_shared<Gathering>(fn, others, Clock::now() + wait);
    for (int k = 0; k < others; ++k)
        post([g] {
            std::unique_lock lock(g->lock);
            if (Clock::now() >= g->until)  // came after the caller gave up on it
                return;
            ++g->arrived;
            lock.unlock();
            g->fn();
            lock.lock();
            ++g->done;
            g->changed.notify_all();
            // the thread is held until every task has one, so none runs two
            g->changed.wait_until(lock, g->until, [&] { return g->arrived == g->count; });
        });
    std::unique_lock lock(g->lock);
    g->changed.wait_until(lock, g->until, [&] { return g->done == g->count; });
}

void Executor::runChunks(std::size_t count, void (*chunk)(void *, std::size_t), void *ctx, std::size_t threads)
{
    if (count == 0)
        return;
    if (count == 1 || threads == 1) {
        for (std::size_t c = 0; c < count; ++c)
            chunk(ctx, c);
        return;
    }
    startWatchers();
    auto run = std::make_shared<ChunkRun>();
    run->count = count;
    run->chunk = chunk;
    run->ctx = ctx;
    run->job = t_currentJob;
    Board &board = Board::instance();
    // The caller and its helpers at most one thread a processor: one more would be descheduled in
    // the middle of its chunk, and every other thread would wait for it at the end.
    const std::size_t helpers =
        std::min({count - 1, std::size_t(Pool::instance().size - 1), threads ? threads - 1 : count});
    run->seats = std::ptrdiff_t(helpers);
    board.publish(run, helpers);
    // Threads back in the pool (after jobs) are started through it, by the caller and by the
    // helpers that join, who have nothing better to do. Counting a watcher busy in another loop
    // as available only means less help: the caller works through the chunks itself either way.
    const std::size_t missing = helpers - std::min(helpers, board.watchers());
    if (missing > 0) {
        run->toStart = std::ptrdiff_t(missing);
        startHelpers(run);
    }
    run->work();
    board.withdraw(run.get());
    // Every chunk is taken by now; wait for those still running elsewhere. They mostly end within
    // microseconds: spinning first spares the system call and the scheduling delay of a wake-up,
    // which can take longer than the chunks.
    using Clock = std::chrono::steady_clock;
    const auto spinUntil = Clock::now() + kFinishSpin;
    for (int k = 0; run->finished.load(std::memory_order_acquire) == 0; ++k) {
        pauseCpu();
        if (k % 64 == 63 && Clock::now() >= spinUntil)
            break;
    }
    if (run->finished.load(std::memory_order_acquire) == 0) {
        run->callerAsleep.store(true, std::memory_order_seq_cst);
        while (run->finished.load(std::memory_order_seq_cst) == 0)
            sleepWhile(run->finished, 0);
    }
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
