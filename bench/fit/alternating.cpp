/*
 * Times Python statements one call at a time in a child interpreter that stays alive between
 * calls. The first round() launches it through start(), which assembles the program and waits for
 * its ready line. After that a round sends one key and reads one line back, the milliseconds
 * taken, so the two sides stay in step. A failure is final for the object: later rounds return -1
 * at once.
 */
#include "alternating.h"

#include <cstdio>

#include <QProcessEnvironment>

#include "oracle.h"

namespace tvn::bench {

namespace {

// Long enough for the peer's setup (it builds its data of 10^6 points) and its slowest round.
constexpr int kWaitMs = 600 * 1000;

}  // namespace

AlternatingPeer::AlternatingPeer(QStringList modules, QString setup, Statements statements, QStringList args)
    : m_modules(std::move(modules)), m_setup(std::move(setup)), m_statements(std::move(statements)),
      m_args(std::move(args))
{
}

AlternatingPeer::~AlternatingPeer()
{
    if (m_process) {
        m_process->closeWriteChannel();  // the program ends at the end of its input
        if (!m_process->waitForFinished(5000))
            m_process->kill();
        m_process->waitForFinished();
    }
}

bool AlternatingPeer::start()
{
    m_tried = true;
    // Assumed failed until the ready line has come, so the early returns below need not set it.
    m_failed = true;
    if (qEnvironmentVariable("TVN_BENCH_PEERS") == QLatin1String("0"))
        return false;
    if (!testing::hasPythonModules(m_modules)) {
        std::printf("peer: %s not available, no peer times\n", qPrintable(m_modules.join(QStringLiteral(", "))));
        return false;
    }
    QString code = QStringLiteral("import sys, time\nargs = sys.argv[1:]\n") + m_setup + QStringLiteral("\n_s = {}\n");
    // A statement must be an expression, as it becomes a lambda body: key k with f(x) gives
    // _s['k'] = lambda: (f(x)). Keys stand unescaped between single quotes.
    for (const auto &[key, statement] : m_statements)
        code +=
            QStringLiteral("_s[%1] = lambda: (%2)\n").arg(QStringLiteral("'") + key + QStringLiteral("'"), statement);
    // Flushing matters because Python buffers output to a pipe. The key is looked up before the
    // clock starts; 0.0125 s is sent as 12.5.
    code += QStringLiteral("print('ready', flush=True)\n"
                           "for _line in sys.stdin:\n"
                           "    try:\n"
                           "        _f = _s[_line.strip()]\n"
                           "        _t = time.perf_counter(); _f(); _d = time.perf_counter() - _t\n"
                           "        print(repr(_d * 1000), flush=True)\n"
                           "    except Exception as _e:\n"
                           "        print('failed', repr(_e), file=sys.stderr, flush=True)\n"
                           "        print('failed', flush=True)\n");
    m_process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("PYTHONPATH"));  // Debian's own site packages only
    env.remove(QStringLiteral("PYTHONHOME"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    m_process->setProcessEnvironment(env);
    // Python's error text goes straight to our standard error and cannot mix with the reply lines.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(testing::oraclePython(), QStringList{QStringLiteral("-c"), code} + m_args);
    if (!m_process->waitForStarted(10000))
        return false;
    while (!m_process->canReadLine())
        if (!m_process->waitForReadyRead(kWaitMs))
            return false;
    if (m_process->readLine().trimmed() != "ready")
        return false;
    m_failed = false;
    return true;
}

double AlternatingPeer::round(const QString &key)
{
    if (!m_tried)
        start();
    if (m_failed)
        return -1;
    m_process->write((key + QLatin1Char('\n')).toUtf8());
    m_process->waitForBytesWritten(kWaitMs);
    // Data may arrive in part, so waiting goes on until a whole line is there. After a timeout the
    // peer is given up, or a late reply would be taken for the next key's.
    while (!m_process->canReadLine()) {
        if (!m_process->waitForReadyRead(kWaitMs)) {
            std::printf("peer failed on %s\n", qPrintable(key));
            m_failed = true;
            return -1;
        }
    }
    bool ok = false;
    const double ms = QString::fromUtf8(m_process->readLine()).trimmed().toDouble(&ok);
    if (!ok) {  // the statement raised: its text is on our standard error
        std::printf("peer failed on %s\n", qPrintable(key));
        m_failed = true;
        return -1;
    }
    return ms;
}

}  // namespace tvn::bench
