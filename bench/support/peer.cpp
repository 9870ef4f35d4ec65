/*
 * Times Python counterparts of the benchmarks and prints them beside our own times. A peer enrols
 * itself when constructed; main runs the enrolled peers before the benchmarks, so that a benchmark
 * can look its time up by key and attach it as a counter, which the reporter gathers into a
 * closing table. A time of -1 means there is no measurement and ends up as a dash.
 */
#include "peer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "base/memory.h"
#include "oracle.h"

namespace tvn::bench {

namespace {

// Created on first call, so a peer constructed during static initialisation finds it ready. It
// holds bare pointers: a peer must stay alive and at its address until main has run it.
std::vector<Peer *> &registry()
{
    static std::vector<Peer *> peers;
    return peers;
}

// Unset, unparsable, zero and negative values all give the fallback, so a scale of 0 means full
// size.
double environmentNumber(const char *name, double fallback)
{
    bool ok = false;
    const double v = qEnvironmentVariable(name).toDouble(&ok);
    return ok && v > 0 ? v : fallback;
}

// The console report, then one table of our time and the peer's per benchmark that has one.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            const auto peer = r.counters.find("peer_ms");
            // Aggregates such as a mean over repetitions are passed over; each repetition gets its
            // own row.
            if (r.error_occurred || r.run_type != Run::RT_Iteration || peer == r.counters.end())
                continue;
            // The adjusted time is in the run's own unit: 250 us is divided by 1e6 to give
            // seconds, then becomes 0.25 ms.
            const double ours = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            m_rows.push_back({r.benchmark_name(), ours, peer->second.value});
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_rows.empty())
            return;
        std::printf("\n%-56s %12s %12s %10s\n", "benchmark (mean of equal rounds)", "ours ms", "peer ms", "peer/ours");
        for (const Row &row : m_rows) {
            // A ratio above 1 means ours is faster: 2 ms against the peer's 6 prints 3.
            if (row.peer < 0)
                std::printf("%-56s %12.4g %12s %10s\n", row.name.c_str(), row.ours, "-", "-");
            else
                std::printf("%-56s %12.4g %12.4g %10.3g\n", row.name.c_str(), row.ours, row.peer, row.peer / row.ours);
        }
    }

private:
    struct Row {
        std::string name;
        double ours, peer;
    };
    std::vector<Row> m_rows;
};

}  // namespace

int rounds()
{
    return int(environmentNumber("TVN_BENCH_ROUNDS", 3));
}

std::int64_t scaled(std::int64_t full, std::int64_t minimum)
{
    // With full 1000, minimum 50 and a scale of 0.01, the scaled 10 is raised to 50.
    return std::max(minimum, std::int64_t(std::llround(double(full) * environmentNumber("TVN_BENCH_SCALE", 1.0))));
}

Peer::Peer(QStringList modules, QString setup, Statements statements, std::function<QStringList()> arguments,
           int peerRounds)
    : m_modules(std::move(modules)), m_setup(std::move(setup)), m_statements(std::move(statements)),
      m_arguments(std::move(arguments)), m_rounds(peerRounds)
{
    registry().push_back(this);
}

void Peer::run()
{
    if (m_ran)
        return;
    // Set before the work, so a peer that is switched off, lacks its modules or fails is not tried
    // again.
    m_ran = true;
    if (qEnvironmentVariable("TVN_BENCH_PEERS") == QLatin1String("0"))
        return;
    if (!testing::hasPythonModules(m_modules)) {
        std::printf("peer: %s not available, no peer times\n", qPrintable(m_modules.join(QStringLiteral(", "))));
        return;
    }
    // Each statement is timed as a whole call, `rounds` times in a row, like our benchmark loop.
    QString code = QStringLiteral("import json, sys, time\n"
                                  "rounds = int(sys.argv[1])\n"
                                  "args = sys.argv[2:]\n") +
                   m_setup +
                   QStringLiteral("\n"
                                  "def _mean_ms(f):\n"
                                  "    total = 0.0\n"
                                  "    for _ in range(rounds):\n"
                                  "        start = time.perf_counter(); f(); total += time.perf_counter() - start\n"
                                  "    return total / rounds * 1000\n"
                                  "_times = {}\n");
    // The statement must be a Python expression, as it becomes a lambda's body, and the key must
    // hold no single quote. Both are filled in by one arg call, so a %1 inside the statement is
    // left alone.
    for (const auto &[key, statement] : m_statements)
        code += QStringLiteral("_times['%1'] = _mean_ms(lambda: (%2))\n").arg(key, statement);
    code += QStringLiteral("print('peer-times ' + json.dumps(_times))\n");
    // The arguments are asked for only here, so a peer that is skipped never prepares its inputs.
    const QStringList args = QStringList{QString::number(m_rounds > 0 ? m_rounds : rounds())} +
                             (m_arguments ? m_arguments() : QStringList());
    const auto r = testing::runPython(code, args, {}, 3600 * 1000);
    // The last marker is taken, so anything the script printed earlier does no harm; 11 below is
    // the marker's length, its space included.
    const qsizetype at = r.out.lastIndexOf(QStringLiteral("peer-times "));
    if (!r.ok() || at < 0) {
        std::printf("peer failed: %s\n", qPrintable(r.err.right(400)));
        return;
    }
    const QJsonObject times = QJsonDocument::fromJson(r.out.mid(at + 11).trimmed().toUtf8()).object();
    // A key that is missing or not a number is stored as -1.
    for (const auto &[key, statement] : m_statements)
        m_times.emplace_back(key, times.value(key).toDouble(-1));
}

double Peer::ms(const QString &key) const
{
    for (const auto &[k, t] : m_times)
        if (k == key)
            return t;
    return -1;
}

void Peer::report(benchmark::State &state, const QString &key) const
{
    state.counters["peer_ms"] = ms(key);
}

int main(int argc, char **argv)
{
    tvn::keepFreedBuffers();  // as the program does
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    for (Peer *peer : registry())
        peer->run();
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

double statusKilobytes(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // proc files have no size: read them whole
    const QByteArray key(field);
    // "VmHWM:   2048 kB" gives 2048 for the field "VmHWM:". The field needs its colon, or the
    // number would not come first.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').front().toDouble();
    return -1;
}

}  // namespace tvn::bench
