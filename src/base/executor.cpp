#include "base/executor.h"

#include <atomic>
#include <climits>
#include <mutex>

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

    void work()
    {
        for (;;) {
            const std::size_t c = next.fetch_add(1, std::memory_order_relaxed);
            if (c >= count)
                return;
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
    Pool::instance().threads.start(std::move(task));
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
    const std::size_t helpers = std::min<std::size_t>(count - 1, pool.size);
    for (std::size_t h = 0; h < helpers; ++h)
        pool.threads.start([run] { run->work(); });
    run->work();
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
