#pragma once
// A peer whose rounds alternate with ours: one long-running Python program that builds its data
// once, then times one round of a statement each time it is asked. Run between our own rounds,
// a swing of the machine's load falls on both alike instead of on whichever ran in its window.
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QProcess>
#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include "peer.h"

namespace tvn::bench {

class AlternatingPeer {
public:
    using Statements = std::vector<std::pair<QString, QString>>;  // (key, Python expression)
    // `args` are the program's arguments (sys.argv[1:], seen by `setup` as `args`).
    AlternatingPeer(QStringList modules, QString setup, Statements statements, QStringList args);
    ~AlternatingPeer();
    AlternatingPeer(const AlternatingPeer &) = delete;
    AlternatingPeer &operator=(const AlternatingPeer &) = delete;

    // Milliseconds of one round of `key`'s statement; negative when the peer cannot run (its
    // modules missing, $TVN_BENCH_PEERS=0, or it failed once).
    double round(const QString &key);

private:
    bool start();

    QStringList m_modules;
    QString m_setup;
    Statements m_statements;
    QStringList m_args;
    std::unique_ptr<QProcess> m_process;
    bool m_tried = false, m_failed = false;
};

// Our rounds timed by hand and the peer's in between: `body` runs once per round and returns
// nothing; the mean of the peer's rounds goes to the counter the closing table reads. Rounds go
// first untimed until the memory of that size has been touched once (page faults on both sides are
// not part of a fit): one of the peer's, whose result is dropped at the end of its round, and two of
// ours, whose result stays alive in the body's capture while the next one is made.
template <class F> void alternate(benchmark::State &state, AlternatingPeer &peer, const QString &key, F &&body)
{
    peer.round(key);
    body();
    body();
    double peerTotal = 0;
    bool peerOk = true;
    for (auto _ : state) {
        const double p = peer.round(key);
        peerOk = peerOk && p >= 0;
        peerTotal += p;
        const auto t0 = std::chrono::steady_clock::now();
        body();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    state.counters["peer_ms"] = peerOk ? peerTotal / double(state.iterations()) : -1.0;
}

// The sizes as the peer program's arguments.
inline QStringList sizeArgs(const std::vector<std::int64_t> &sizes)
{
    QStringList args;
    for (const std::int64_t n : sizes)
        args << QString::number(n);
    return args;
}

}  // namespace tvn::bench

// Registers a benchmark whose rounds alternate with its peer's, timed in milliseconds.
#define TVN_ALTERNATING_BENCHMARK(fn)                                                                                  \
    BENCHMARK(fn)->Iterations(::tvn::bench::rounds())->Unit(benchmark::kMillisecond)->UseManualTime()
