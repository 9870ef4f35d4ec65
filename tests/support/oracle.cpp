/*
 * Finds a Python interpreter, probes it for modules and runs scripts in it as a child process. The
 * probe goes through the same runner as the tests' scripts, so both see one environment, and its
 * answer is kept until the process ends. A script that cannot start, times out or crashes leaves
 * exit code -1, so callers need only look at ok().
 */
#include "oracle.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryFile>

namespace tvn::testing {

QString oraclePython()
{
    const QString env = qEnvironmentVariable("TVN_ORACLE_PYTHON");
    return env.isEmpty() ? QStringLiteral("/usr/bin/python3") : env;
}

bool hasPythonModules(const QStringList &modules)
{
    static QMutex mutex;
    static QHash<QString, bool> cache;
    const QString key = modules.join(',');
    // Held through the probe as well, so threads asking for the same list start one interpreter
    // and the later ones find the answer cached.
    QMutexLocker lock(&mutex);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    bool ok = QFileInfo(oraclePython()).isExecutable();
    if (ok) {
        QString code;
        for (const QString &m : modules)
            code += QStringLiteral("import %1\n").arg(m);
        ok = runPython(code).ok();
    }
    cache.insert(key, ok);
    return ok;
}

PythonResult runPython(const QString &code, const QStringList &args, const QByteArray &stdinData, int timeoutMs)
{
    PythonResult result;
    QTemporaryFile script(QStringLiteral("tvn-oracle-XXXXXX.py"));
    if (!script.open())
        return result;
    script.write(code.toUtf8());
    // The child opens the script by name, so its bytes must have left Qt's buffer before the
    // start.
    script.flush();

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    env.insert(QStringLiteral("PYTHONDONTWRITEBYTECODE"), QStringLiteral("1"));
    // The reference libraries must see only Debian's own site packages.
    env.remove(QStringLiteral("PYTHONPATH"));
    env.remove(QStringLiteral("PYTHONHOME"));
    proc.setProcessEnvironment(env);
    proc.start(oraclePython(), QStringList{script.fileName()} + args);
    if (!proc.waitForStarted(10000))
        return result;
    if (!stdinData.isEmpty())
        proc.write(stdinData);
    // Done even without input: a script that reads standard input to its end would otherwise wait
    // until the time-out.
    proc.closeWriteChannel();
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        proc.waitForFinished();
        result.err = QStringLiteral("timed out");
        return result;
    }
    result.exitCode = proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -1;
    result.out = QString::fromUtf8(proc.readAllStandardOutput());
    result.err = QString::fromUtf8(proc.readAllStandardError());
    return result;
}

}  // namespace tvn::testing
