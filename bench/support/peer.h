#pragma once
// Benchmarks beside their peers: the same operation run by Debian's system Python (numpy, SciPy,
// pandas) in the same run, on data of the same shape, for the same number of rounds, its mean
// time printed next to ours. Peers run before our benchmarks so that neither competes with the
// other for the machine.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace tvn::bench {

// Rounds of every timed operation, ours and the peer's ($TVN_BENCH_ROUNDS, default 3).
int rounds();
// A problem size: `full` times $TVN_BENCH_SCALE (default 1; 0.01 makes a quick run), at least
// `minimum`.
std::int64_t scaled(std::int64_t full, std::int64_t minimum = 1);
// A memory figure of this process from /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 where
// it cannot be read.
double statusKilobytes(const char *field);

// One peer program. `setup` (Python) builds the peer's data once; `args` (a list of texts) holds
// what `arguments()` returns, called just before the peer runs (to write input files, say).
// Each statement, a Python expression, is then timed for rounds() rounds.
class Peer {
public:
    using Statements = std::vector<std::pair<QString, QString>>;  // (key, expression)
    // `peerRounds` > 0 times each statement that many rounds instead of rounds(), for a peer too
    // slow to repeat.
    Peer(QStringList modules, QString setup, Statements statements, std::function<QStringList()> arguments = {},
         int peerRounds = 0);
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    // Runs the program once; later calls do nothing.
    void run();
    // The peer's mean milliseconds per round for `key`; negative when it could not run.
    double ms(const QString &key) const;
    // Puts the peer's time for `key` beside ours (the counter peer_ms and the closing table).
    void report(benchmark::State &state, const QString &key) const;

private:
    QStringList m_modules;
    QString m_setup;
    Statements m_statements;
    std::function<QStringList()> m_arguments;
    int m_rounds = 0;
    bool m_ran = false;
    std::vector<std::pair<QString, double>> m_times;
};

// Registers a benchmark timed for rounds() rounds in milliseconds of wall-clock time, the way
// its peer is timed.
#define TVN_PEER_BENCHMARK(fn)                                                                                         \
    BENCHMARK(fn)->Iterations(::tvn::bench::rounds())->Unit(benchmark::kMillisecond)->UseRealTime()

// The main of a benchmark: every peer first, then our benchmarks, then the table of both times.
int main(int argc, char **argv);

}  // namespace tvn::bench

#define TVN_BENCH_MAIN()                                                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        return ::tvn::bench::main(argc, argv);                                                                         \
    }
