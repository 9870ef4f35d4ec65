/*
 * Makes, runs and recycles FFTW transforms between real samples and complex bins. Constructors and
 * destructors take one process-wide plan lock, under which FFTW's threading is also set up on
 * first use. Idle forward plans sit in a cache with its own lock: a handle takes a plan out, or
 * makes one, and its deleter puts the plan back and evicts old ones. The two locks are not held
 * together, since plans are built and evicted ones destroyed outside the cache's lock.
 */
#include "dsp/fftwplan.h"

#include <limits>
#include <list>
#include <mutex>
#include <new>

#include "base/errors.h"
#include "base/executor.h"

namespace tvn::dsp {

namespace {

std::mutex &planMutex()
{
    static std::mutex m;
    return m;
}

// FFTW's threaded plans call this for their parallel loops: the pieces run on our pool.
void loopOnExecutor(void *(*work)(char *), char *jobdata, size_t elsize, int njobs, void *)
{
    struct Loop {
        void *(*work)(char *);
        char *data;
        size_t elsize;
    } loop{work, jobdata, elsize};
    // The loop record lives on this stack frame, so runChunks must not return before the last
    // chunk is done. Chunk 3 with elsize 32 works at jobdata + 96.
    Executor::runChunks(
        size_t(njobs),
        [](void *p, std::size_t c) {
            const Loop &l = *static_cast<const Loop *>(p);
            l.work(l.data + c * l.elsize);
        },
        &loop);
}

// Below this length one thread is faster than splitting.
constexpr long long kThreadedFrom = 1 << 18;

// Once, under the plan lock: FFTW's threads with their loops on our pool.
bool threadedPlans()
{
    // The initialiser runs once; a failure is remembered, and later plans are then made without
    // asking for threads.
    static const bool threaded = [] {
        if (!fftw_init_threads())
            return false;
        fftw_threads_set_callback(loopOnExecutor, nullptr);
        return true;
    }();
    return threaded;
}

}  // namespace

FftwR2C::FftwR2C(long long n) : m_n(n)
{
    if (n < 1 || n > std::numeric_limits<int>::max())
        throw ValueError("Invalid number of FFT data points.");
    std::lock_guard<std::mutex> lock(planMutex());
    const bool threaded = threadedPlans();
    m_in = fftw_alloc_real(size_t(n));
    m_out = fftw_alloc_complex(size_t(n / 2 + 1));
    // The thread count is planner-wide state in FFTW, so it is set anew for every plan; otherwise
    // a short transform would inherit the count of a long one made before it.
    if (threaded)
        fftw_plan_with_nthreads(n >= kThreadedFrom ? int(Executor::threadCount()) : 1);
    if (m_in)
        m_plan = fftw_plan_dft_r2c_1d(int(n), m_in, m_out, FFTW_ESTIMATE);
    // The destructor does not run when a constructor throws, so whatever was obtained is released
    // here.
    if (!m_in || !m_out || !m_plan) {
        if (m_plan)
            fftw_destroy_plan(m_plan);
        fftw_free(m_in);
        fftw_free(m_out);
        throw std::bad_alloc();
    }
}

FftwR2C::~FftwR2C()
{
    std::lock_guard<std::mutex> lock(planMutex());
    fftw_destroy_plan(m_plan);
    fftw_free(m_in);
    fftw_free(m_out);
}

FftwC2R::FftwC2R(long long n) : m_n(n)
{
    if (n < 1 || n > std::numeric_limits<int>::max())
        throw ValueError("Invalid number of FFT data points.");
    std::lock_guard<std::mutex> lock(planMutex());
    const bool threaded = threadedPlans();
    m_in = fftw_alloc_complex(size_t(n / 2 + 1));
    m_out = fftw_alloc_real(size_t(n));
    if (threaded)
        fftw_plan_with_nthreads(n >= kThreadedFrom ? int(Executor::threadCount()) : 1);
    if (m_in && m_out)
        m_plan = fftw_plan_dft_c2r_1d(int(n), m_in, m_out, FFTW_ESTIMATE);
    if (!m_in || !m_out || !m_plan) {
        if (m_plan)
            fftw_destroy_plan(m_plan);
        fftw_free(m_in);
        fftw_free(m_out);
        throw std::bad_alloc();
    }
}

FftwC2R::~FftwC2R()
{
    std::lock_guard<std::mutex> lock(planMutex());
    fftw_destroy_plan(m_plan);
    fftw_free(m_in);
    fftw_free(m_out);
}

namespace {

// bytes is the sum of planBytes over idle; plans that are handed out are not counted. Both fields
// are touched only with mutex held.
struct PlanCache {
    std::mutex mutex;
    std::list<std::unique_ptr<FftwR2C>> idle;  // most recently used first
    std::size_t bytes = 0;
};

PlanCache &planCache()
{
    static PlanCache cache;
    return cache;
}

std::size_t planBytes(long long n)
{
    return std::size_t(n) * sizeof(double) + std::size_t(n / 2 + 1) * sizeof(fftw_complex);
}

// Enough for the buffers of a 10^7-sample transform and a few short ones.
constexpr std::size_t kCacheBytes = std::size_t(256) << 20;

}  // namespace

void ReturnToCache::operator()(FftwR2C *plan) const noexcept
{
    std::unique_ptr<FftwR2C> owned(plan);
    std::list<std::unique_ptr<FftwR2C>> dropped;  // destroyed outside the cache's lock
    PlanCache &cache = planCache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.bytes += planBytes(plan->size());
    cache.idle.push_front(std::move(owned));
    // The newest plan stays even when it alone exceeds the limit: length 20000000 needs 320000016
    // bytes against 268435456, so the others go and it remains.
    while (cache.bytes > kCacheBytes && cache.idle.size() > 1) {
        cache.bytes -= planBytes(cache.idle.back()->size());
        dropped.splice(dropped.begin(), cache.idle, std::prev(cache.idle.end()));
    }
}

CachedR2C cachedR2C(long long n)
{
    {
        PlanCache &cache = planCache();
        std::lock_guard<std::mutex> lock(cache.mutex);
        for (auto it = cache.idle.begin(); it != cache.idle.end(); ++it)
            if ((*it)->size() == n) {
                cache.bytes -= planBytes(n);
                // Ownership moves to the handle before the emptied list node is erased, so erasing
                // destroys no plan. The buffers are not cleared and still hold data from earlier
                // use.
                CachedR2C plan(it->release());
                cache.idle.erase(it);
                return plan;
            }
    }
    return CachedR2C(new FftwR2C(n));
}

}  // namespace tvn::dsp
