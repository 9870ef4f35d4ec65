// The executor: parallel loops over the pool and jobs with cancel, progress and one end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"

using tvn::Job;
using tvn::JobContext;

namespace {

// Spins (without the event loop) until `ready` holds or two seconds have passed.
template <class P> bool spinUntil(P ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// The threads that ran a loop of `chunks` one-item chunks, each taking `each`.
std::set<std::thread::id> threadsOfLoop(std::size_t chunks, std::chrono::microseconds each)
{
    std::mutex lock;
    std::set<std::thread::id> ids;
    tvn::parallelFor(chunks, 1, [&](std::size_t, std::size_t) {
        std::this_thread::sleep_for(each);
        std::lock_guard guard(lock);
        ids.insert(std::this_thread::get_id());
    });
    return ids;
}

// Runs the event loop until `ready` holds or five seconds have passed.
template <class P> bool waitFor(P ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        QTest::qWait(1);
    }
    return true;
}

struct Ends {
    std::vector<Job::Status> status;
    std::vector<QVariant> results;
    std::vector<QString> reasons;
    std::vector<QThread *> threads;
    std::vector<int> progress;
    void watch(Job *job)
    {
        QObject::connect(job, &Job::ended, [this](Job::Status s, const QVariant &r, const QString &why) {
            status.push_back(s);
            results.push_back(r);
            reasons.push_back(why);
            threads.push_back(QThread::currentThread());
        });
        QObject::connect(job, &Job::progressChanged, [this](int v) { progress.push_back(v); });
    }
};

}  // namespace

TEST(Executor, ParallelForCoversEveryIndexOnceInGrainSizedPieces)
{
    const std::size_t g = 1000;
    for (const std::size_t n :
         {std::size_t(0), std::size_t(1), g - 1, g, g + 1, 2 * g, 7 * g - 1, 7 * g, 7 * g + 1, std::size_t(123457)}) {
        std::vector<std::atomic<int>> seen(n);
        std::mutex lock;
        std::vector<std::pair<std::size_t, std::size_t>> pieces;
        std::vector<long long> partial(n / g + 2, 0);
        tvn::parallelFor(n, g, [&](std::size_t b, std::size_t e) {
            long long sum = 0;
            for (std::size_t i = b; i < e; ++i) {
                seen[i].fetch_add(1);
                sum += (long long)(i * i % 977);
            }
            partial[b / g] = sum;
            std::lock_guard guard(lock);
            pieces.emplace_back(b, e);
        });
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(seen[i].load(), 1) << "n=" << n << " i=" << i;
        std::sort(pieces.begin(), pieces.end());
        std::size_t at = 0;
        for (const auto &[b, e] : pieces) {
            EXPECT_EQ(b, at) << "n=" << n;
            EXPECT_EQ(e, std::min(n, b + g)) << "n=" << n;
            at = e;
        }
        EXPECT_EQ(at, n);
        long long serial = 0;
        for (std::size_t i = 0; i < n; ++i)
            serial += (long long)(i * i % 977);
        EXPECT_EQ(std::accumulate(partial.begin(), partial.end(), 0LL), serial) << "n=" << n;
    }
}

TEST(Executor, ParallelForUsesAtMostOneThreadAProcessorCallerIncluded)
{
    const std::set<std::thread::id> ids = threadsOfLoop(4000, std::chrono::microseconds(50));
    // one thread a processor: a thread more would be descheduled inside its chunk
    EXPECT_LE(ids.size(), std::size_t(tvn::Executor::threadCount()));
    EXPECT_TRUE(ids.count(std::this_thread::get_id()));  // the caller works too
}

TEST(Executor, ParallelForKeepsToTheThreadsItIsGiven)
{
    // A short loop cut finer than its threads: late helpers hold up little, and no more cores
    // spin for it than it asked for.
    for (const std::size_t threads : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
        std::mutex lock;
        std::set<std::thread::id> ids;
        std::vector<int> seen(600, 0);
        tvn::parallelFor(
            seen.size(), 1,
            [&](std::size_t b, std::size_t e) {
                std::this_thread::sleep_for(std::chrono::microseconds(20));
                std::lock_guard guard(lock);
                ids.insert(std::this_thread::get_id());
                for (std::size_t i = b; i < e; ++i)
                    ++seen[i];
            },
            threads);
        EXPECT_LE(ids.size(), threads) << threads << " threads";
        EXPECT_TRUE(ids.count(std::this_thread::get_id())) << threads << " threads";
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), std::ptrdiff_t(seen.size())) << threads << " threads";
    }
}

TEST(Executor, ParallelForRethrowsTheFirstFailureAndStaysUsable)
{
    std::atomic<int> ran{0};
    EXPECT_THROW(tvn::parallelFor(10000, 1,
                                  [&](std::size_t b, std::size_t) {
                                      ++ran;
                                      if (b == 3)
                                          throw tvn::ValueError("piece 3");
                                  }),
                 tvn::ValueError);
    EXPECT_GE(ran.load(), 1);
    long long total = 0;
    std::vector<long long> parts(100);
    tvn::parallelFor(100, 1, [&](std::size_t b, std::size_t) { parts[b] = (long long)b; });
    total = std::accumulate(parts.begin(), parts.end(), 0LL);
    EXPECT_EQ(total, 4950);
}

TEST(Executor, NestedLoopsFromPoolTasksFinish)
{
    // More jobs than threads, each running loops inside loops: every pool thread ends up waiting
    // on inner loops, which must still finish.
    const int jobs = int(tvn::Executor::threadCount()) * 2 + 1;
    QObject owner;
    std::atomic<int> good{0};
    int ended = 0;
    for (int j = 0; j < jobs; ++j) {
        Job *job = tvn::startJob(
            "nested",
            [&good](JobContext &) {
                std::vector<long long> outer(32);
                tvn::parallelFor(32, 1, [&](std::size_t ob, std::size_t) {
                    std::vector<long long> inner(64);
                    tvn::parallelFor(64, 1, [&](std::size_t ib, std::size_t) { inner[ib] = (long long)ib; });
                    outer[ob] = std::accumulate(inner.begin(), inner.end(), 0LL);
                });
                if (std::accumulate(outer.begin(), outer.end(), 0LL) == 32 * 2016)
                    ++good;
                return QVariant();
            },
            &owner);
        QObject::connect(job, &Job::ended, [&ended] { ++ended; });
    }
    ASSERT_TRUE(waitFor([&] { return ended == jobs; }));
    EXPECT_EQ(good.load(), jobs);
}

TEST(Executor, BackToBackLoopsFromSeveralJobsEachRunEveryChunkOnce)
{
    // Helpers that finish one loop join the next that is published, whoever published it: loops
    // from several jobs at once, short and back to back, some failing, must each see every chunk
    // run exactly once and only their own failure.
    const int jobs = int(tvn::Executor::threadCount()) + 2, loops = 300;
    QObject owner;
    std::atomic<int> good{0};
    int ended = 0;
    for (int j = 0; j < jobs; ++j) {
        Job *job = tvn::startJob(
            "loops",
            [&good, j, loops](JobContext &) {
                bool ok = true;
                for (int l = 0; l < loops; ++l) {
                    const std::size_t n = std::size_t(2 + (j * 7 + l) % 40);
                    std::vector<std::atomic<int>> runs(n);
                    const bool fail = l % 17 == 5;
                    try {
                        tvn::parallelFor(n, 1, [&](std::size_t b, std::size_t e) {
                            for (std::size_t i = b; i < e; ++i)
                                ++runs[i];
                            if (fail && b == 1)
                                throw tvn::ValueError("loop " + std::to_string(l));
                        });
                        ok = ok && !fail;
                        for (const auto &r : runs)
                            ok = ok && r.load() == 1;
                    } catch (const tvn::ValueError &e) {
                        ok = ok && fail && std::string(e.what()) == "loop " + std::to_string(l);
                        for (const auto &r : runs)
                            ok = ok && r.load() <= 1;
                    }
                }
                if (ok)
                    ++good;
                return QVariant();
            },
            &owner);
        QObject::connect(job, &Job::ended, [&ended] { ++ended; });
    }
    ASSERT_TRUE(waitFor([&] { return ended == jobs; }));
    EXPECT_EQ(good.load(), jobs);
}

TEST(Executor, IdleHelpersStopWatchingForWork)
{
    // Helpers watch for the next loop only briefly: once the loops stop, or helpers woken ahead of
    // loops get none, the pool must not keep the processor busy.
    for (int l = 0; l < 200; ++l) {
        std::vector<int> v(64);
        tvn::parallelFor(v.size(), 1, [&](std::size_t b, std::size_t) { v[b] = int(b); });
    }
    const auto cpu = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    for (int round = 0; round < 2; ++round) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double before = cpu();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        // spinning helpers would burn about 0.4 s each
        EXPECT_LT(cpu() - before, 0.1) << "round " << round;
        tvn::Executor::wakeHelpers();
    }
}

TEST(Executor, LoopsOfTwoPiecesKeepAboutTwoThreadsBusy)
{
    // A short fit runs loop after loop of a few pieces. Helpers a wide loop woke before must go
    // back to sleep rather than take those pieces in turns and all stay awake: the process would
    // then keep every core busy for the work of two.
    if (tvn::Executor::threadCount() < 4)
        GTEST_SKIP() << "needs four pool threads";
    const auto busyFor = [](std::chrono::microseconds d) {
        const auto until = std::chrono::steady_clock::now() + d;
        while (std::chrono::steady_clock::now() < until)
            ;
    };
    std::vector<int> v(4096);
    tvn::parallelFor(v.size(), 1, [&](std::size_t b, std::size_t) { v[b] = int(b); });  // all awake
    const auto cpu = [] { return double(std::clock()) / CLOCKS_PER_SEC; };
    const auto start = std::chrono::steady_clock::now();
    const double before = cpu();
    for (int l = 0; l < 4000; ++l)
        tvn::parallelFor(2, 1, [&](std::size_t, std::size_t) { busyFor(std::chrono::microseconds(50)); });
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT((cpu() - before) / wall, 2.5);
}

TEST(Executor, HelpersAsleepBetweenLoopsMakeWayForJobs)
{
    // After a loop every pool thread may be asleep waiting for the next one; jobs posted then must
    // still all get a thread: as many jobs as threads, each waiting until all have started.
    std::vector<int> v(1024);
    tvn::parallelFor(v.size(), 1, [&](std::size_t b, std::size_t) { v[b] = int(b); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const int jobs = int(tvn::Executor::threadCount());
    std::atomic<int> started{0}, done{0};
    for (int j = 0; j < jobs; ++j)
        tvn::Executor::post([&] {
            ++started;
            spinUntil([&] { return started.load() == jobs; });
            ++done;
        });
    EXPECT_TRUE(spinUntil([&] { return done.load() == jobs; }));
    EXPECT_EQ(started.load(), jobs);
    // and the loops that follow still find help
    EXPECT_GT(threadsOfLoop(2000, std::chrono::microseconds(20)).size(), std::size_t(1));
}

namespace {

// Holds every pool thread at once, so that all of them have started, and gives their ids.
std::set<std::thread::id> everyPoolThread()
{
    const int n = int(tvn::Executor::threadCount());
    std::mutex lock;
    std::set<std::thread::id> ids;
    std::atomic<int> started{0}, done{0};
    for (int k = 0; k < n; ++k)
        tvn::Executor::post([&] {
            {
                std::lock_guard guard(lock);
                ids.insert(std::this_thread::get_id());
            }
            ++started;
            spinUntil([&] { return started.load() == n; });
            ++done;
        });
    EXPECT_TRUE(spinUntil([&] { return done.load() == n; }));
    return ids;
}

std::mutex g_ranLock;
std::vector<std::thread::id> g_ran;
void noteThread()
{
    std::lock_guard guard(g_ranLock);
    g_ran.push_back(std::this_thread::get_id());
}

std::vector<std::thread::id> runOnEachThread(std::chrono::milliseconds wait)
{
    {
        std::lock_guard guard(g_ranLock);
        g_ran.clear();
    }
    tvn::Executor::runOnEachThread(noteThread, wait);
    std::lock_guard guard(g_ranLock);
    return g_ran;
}

}  // namespace

// What each thread keeps of its own is reached on every thread, once: the caller and each pool
// thread, also after loops left the pool threads watching for the next one.
TEST(Executor, RunOnEachThreadReachesTheCallerAndEveryPoolThreadOnce)
{
    const std::set<std::thread::id> pool = everyPoolThread();
    ASSERT_EQ(pool.size(), std::size_t(tvn::Executor::threadCount()));
    for (int round = 0; round < 3; ++round) {
        threadsOfLoop(200, std::chrono::microseconds(20));
        const std::vector<std::thread::id> ran = runOnEachThread(std::chrono::seconds(5));
        const std::set<std::thread::id> distinct(ran.begin(), ran.end());
        EXPECT_EQ(distinct.size(), ran.size()) << "a thread ran it twice";
        std::set<std::thread::id> expected = pool;
        expected.insert(std::this_thread::get_id());
        EXPECT_EQ(distinct, expected) << round;
    }
}

// A pool thread busy in a long job is left out once the wait has passed, and the step that comes
// to it afterwards does not run: the call never hangs on work it cannot interrupt.
TEST(Executor, RunOnEachThreadLeavesABusyThreadOut)
{
    if (tvn::Executor::threadCount() < 2)
        GTEST_SKIP() << "one processor";
    const std::set<std::thread::id> pool = everyPoolThread();
    std::atomic<bool> release{false}, busy{false};
    std::thread::id busyThread;
    tvn::Executor::post([&] {
        busyThread = std::this_thread::get_id();
        busy = true;
        spinUntil([&] { return release.load(); });
        busy = false;
    });
    ASSERT_TRUE(spinUntil([&] { return busy.load(); }));
    const std::vector<std::thread::id> ran = runOnEachThread(std::chrono::milliseconds(200));
    release = true;
    ASSERT_TRUE(spinUntil([&] { return !busy.load(); }));
    everyPoolThread();  // the late step has had its thread by now
    std::lock_guard guard(g_ranLock);
    const std::set<std::thread::id> distinct(g_ran.begin(), g_ran.end());
    EXPECT_EQ(g_ran.size(), ran.size()) << "the late step ran";
    EXPECT_EQ(distinct.size(), g_ran.size());
    EXPECT_EQ(distinct.size(), pool.size());  // the others and the caller
    EXPECT_FALSE(distinct.count(busyThread));
    EXPECT_TRUE(distinct.count(std::this_thread::get_id()));
}

TEST(Executor, JobEndsOnceQueuedToTheStartingThread)
{
    struct Case {
        const char *what;
        tvn::JobFunction work;
        bool cancel;
        Job::Status status;
        QVariant result;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"success", [](JobContext &) { return QVariant(42); }, false, Job::Status::Finished, 42, {}},
        {"our error",
         [](JobContext &) -> QVariant { throw tvn::ValueError("bad value"); },
         false,
         Job::Status::Failed,
         {},
         "bad value"},
        {"other exception",
         [](JobContext &) -> QVariant { throw std::runtime_error("plain"); },
         false,
         Job::Status::Failed,
         {},
         "plain"},
        {"cancel",
         [](JobContext &ctx) {
             spinUntil([&] { return ctx.cancelRequested(); });
             ctx.checkCancelled();
             return QVariant(1);
         },
         true,
         Job::Status::Cancelled,
         {},
         "the job was cancelled"},
    };
    for (const Case &c : cases) {
        std::atomic<bool> started{false}, returned{false};
        Ends ends;
        QPointer<Job> job = tvn::startJob(
            c.what,
            [&started, &returned, work = c.work](JobContext &ctx) {
                started = true;
                struct Mark {
                    std::atomic<bool> &flag;
                    ~Mark() { flag = true; }
                } mark{returned};
                return work(ctx);
            },
            nullptr);
        ends.watch(job);
        if (c.cancel) {
            ASSERT_TRUE(spinUntil([&] { return started.load(); }));
            job->cancel();
        }
        // The function is done, but nothing arrives before the event loop runs.
        ASSERT_TRUE(spinUntil([&] { return returned.load(); })) << c.what;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(ends.status.empty()) << c.what;
        ASSERT_TRUE(waitFor([&] { return !ends.status.empty(); })) << c.what;
        QCoreApplication::processEvents();
        ASSERT_EQ(ends.status.size(), 1u) << c.what;
        EXPECT_EQ(ends.status[0], c.status) << c.what;
        EXPECT_EQ(ends.results[0], c.result) << c.what;
        EXPECT_EQ(ends.reasons[0], c.reason) << c.what;
        EXPECT_EQ(ends.threads[0], QThread::currentThread()) << c.what;
        EXPECT_TRUE(waitFor([&] { return job.isNull(); })) << c.what;  // it deletes itself after its end
    }
}

TEST(Executor, CancelStopsWithinOneChunk)
{
    std::atomic<int> pieces{0};
    std::atomic<bool> reached{false}, release{false};
    Ends ends;
    Job *job = tvn::startJob("chunks", [&](JobContext &ctx) {
        ctx.forEachChunk(100000, 10, [&](std::size_t b, std::size_t) {
            ++pieces;
            if (b == 50) {  // the sixth piece waits until the cancel is in
                reached = true;
                spinUntil([&] { return release.load(); });
            }
        });
        return QVariant("all done");
    });
    ends.watch(job);
    ASSERT_TRUE(spinUntil([&] { return reached.load(); }));
    job->cancel();
    const int atCancel = pieces.load();
    release = true;
    ASSERT_TRUE(waitFor([&] { return !ends.status.empty(); }));
    EXPECT_EQ(atCancel, 6);
    EXPECT_EQ(pieces.load(), atCancel);  // the running piece finishes, no other starts
    EXPECT_EQ(ends.status[0], Job::Status::Cancelled);
    EXPECT_FALSE(ends.reasons[0].isEmpty());
    EXPECT_FALSE(ends.results[0].isValid());
}

// Code deep inside a job asks cancelRequested(): in the chunks of the job's loops it answers on
// every thread that runs them, not on the job's own thread alone, so a stop reaches a filter or a
// scan that the pool runs for the job. Outside a job, a loop's chunks still answer false.
TEST(Executor, ChunksOfAJobsLoopSeeItsCancelOnEveryThread)
{
    if (tvn::Executor::threadCount() < 2)
        GTEST_SKIP() << "one pool thread shares no loop";
    constexpr std::size_t kChunksToWarm = 256;
    // helpers already watching for loops, as in a program that has run one
    tvn::parallelFor(kChunksToWarm, 1, [](std::size_t, std::size_t) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    constexpr std::size_t kChunks = 64;
    std::atomic<bool> started{false}, sent{false}, held{false};
    std::atomic<int> seen{0}, missed{0}, onHelpers{0};
    Ends ends;
    Job *job = tvn::startJob("loop", [&](JobContext &) {
        const std::thread::id jobThread = std::this_thread::get_id();
        started = true;
        tvn::parallelFor(kChunks, 1, [&](std::size_t, std::size_t) {
            // the job's thread holds its first chunk until a helper has joined, so the loop is shared
            if (std::this_thread::get_id() != jobThread)
                ++onHelpers;
            else if (!held.exchange(true))
                spinUntil([&] { return onHelpers.load() > 0; });
            spinUntil([&] { return sent.load(); });
            ++(tvn::cancelRequested() ? seen : missed);
        });
        return QVariant();
    });
    ends.watch(job);
    ASSERT_TRUE(spinUntil([&] { return started.load(); }));
    job->cancel();
    sent = true;
    ASSERT_TRUE(waitFor([&] { return !ends.status.empty(); }));
    EXPECT_EQ(seen.load(), int(kChunks));
    EXPECT_EQ(missed.load(), 0);
    EXPECT_GT(onHelpers.load(), 0);

    std::atomic<int> outside{0};
    tvn::parallelFor(kChunks, 1, [&](std::size_t, std::size_t) { outside += tvn::cancelRequested() ? 1 : 0; });
    EXPECT_EQ(outside.load(), 0);
}

TEST(Executor, ProgressIsSentOnlyWhenItChanges)
{
    Ends direct, chunked;
    Job *a = tvn::startJob("progress", [](JobContext &ctx) {
        for (int v : {0, 0, 1, 1, 1, 2, 5, 5, 2})
            ctx.setProgress(v);
        return QVariant();
    });
    direct.watch(a);
    Job *b = tvn::startJob("chunks", [](JobContext &ctx) {
        ctx.forEachChunk(1000, 1, [](std::size_t, std::size_t) {});
        return QVariant();
    });
    chunked.watch(b);
    ASSERT_TRUE(waitFor([&] { return direct.status.size() == 1 && chunked.status.size() == 1; }));
    EXPECT_EQ(direct.progress, (std::vector<int>{0, 1, 2, 5, 2}));
    std::vector<int> percents(101);
    std::iota(percents.begin(), percents.end(), 0);
    EXPECT_EQ(chunked.progress, percents);  // 1000 pieces, 101 distinct values
}

TEST(Executor, FailedJobIsReportedOnceAndTheProgramGoesOn)
{
    std::vector<tvn::ErrorReport> reports;
    std::vector<QThread *> threads;
    tvn::setErrorReporter([&](const tvn::ErrorReport &r) {
        reports.push_back(r);
        threads.push_back(QThread::currentThread());
    });
    Ends failed, next;
    failed.watch(tvn::startJob("baseline fit", [](JobContext &) -> QVariant { throw tvn::KeyError("'lam'"); }));
    ASSERT_TRUE(waitFor([&] { return failed.status.size() == 1; }));
    next.watch(tvn::startJob("after", [](JobContext &) { return QVariant("fine"); }));
    ASSERT_TRUE(waitFor([&] { return next.status.size() == 1; }));
    QCoreApplication::processEvents();
    tvn::setErrorReporter({});
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].where, "baseline fit");
    EXPECT_EQ(reports[0].type, "KeyError");
    EXPECT_EQ(reports[0].text, "'lam'");
    EXPECT_EQ(threads[0], QThread::currentThread());
    EXPECT_EQ(failed.reasons[0], "'lam'");
    EXPECT_EQ(next.status[0], Job::Status::Finished);
    EXPECT_EQ(next.results[0], QVariant("fine"));
}

TEST(Executor, DeletingTheOwnerCancelsSilently)
{
    std::atomic<bool> started{false}, sawCancel{false}, outsideJob{true}, finished{false};
    outsideJob = !tvn::cancelRequested();
    Ends ends;
    {
        QObject owner;
        ends.watch(tvn::startJob(
            "owned",
            [&](JobContext &) {
                started = true;
                spinUntil([] { return tvn::cancelRequested(); });
                sawCancel = tvn::cancelRequested();
                finished = true;
                return QVariant();
            },
            &owner));
        ASSERT_TRUE(spinUntil([&] { return started.load(); }));
    }
    ASSERT_TRUE(spinUntil([&] { return finished.load(); }));
    QTest::qWait(20);
    EXPECT_TRUE(outsideJob.load());
    EXPECT_TRUE(sawCancel.load());
    EXPECT_TRUE(ends.status.empty());
}

// A task that never looks at its cancel flag does not keep the program from ending.
TEST(ExecutorDeathTest, ExitWaitsForABusyTaskOnlyAWhile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> never{false};
            tvn::Executor::post([] {
                while (!never.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            });
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "still busy");
}

// The process's first loop is shared with the pool threads it starts: they come while the loop
// runs and take its chunks, where they once came to watch for loops after it had been published
// and left its chunks to the caller alone (a first kernel of long chunks ran on one thread).
TEST(ExecutorDeathTest, FirstLoopIsSharedWithThePoolThreadsItStarts)
{
    if (tvn::Executor::threadCount() < 2)
        GTEST_SKIP() << "one processor";
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process whose pool is unused
    // whether a thread came to watch before the loop was published was a race: several processes
    for (int process = 0; process < 6; ++process)
        EXPECT_EXIT(std::exit(threadsOfLoop(16, std::chrono::milliseconds(10)).size() >= 2 ? 0 : 1),
                    ::testing::ExitedWithCode(0), "")
            << process;
}

// The process's first loop starts every pool thread, not only the one or two it asks for: started
// by the loops that want them, the threads came over the first several kernels, late to each.
TEST(ExecutorDeathTest, FirstLoopStartsEveryPoolThread)
{
#ifndef __linux__
    GTEST_SKIP() << "counts the process's threads in /proc";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process whose pool is unused
    EXPECT_EXIT(
        {
            const auto threads = [] {
                std::size_t n = 0;
                for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/task"))
                    ++n;
                return n;
            };
            const std::size_t before = threads();
            std::vector<int> v(2);
            tvn::parallelFor(v.size(), 1, [&](std::size_t b, std::size_t) { v[b] = 1; });
            const std::size_t wanted = before + tvn::Executor::threadCount();
            const bool all = spinUntil([&] { return threads() >= wanted; });
            std::exit(all ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}
