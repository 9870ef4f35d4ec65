#pragma once
// Runs reference computations in Debian's system Python (pandas, scipy, PyTables...) so tests and
// benchmarks can compare our results with the libraries the behaviour is modelled on.
#include <QString>
#include <QStringList>

namespace tvn::testing {

struct PythonResult {
    int exitCode = -1;
    QString out;  // standard output, UTF-8
    QString err;  // standard error, UTF-8
    bool ok() const { return exitCode == 0; }
};

// The interpreter: $TVN_ORACLE_PYTHON, else /usr/bin/python3.
QString oraclePython();

// True when the interpreter exists and imports every module named.
bool hasPythonModules(const QStringList &modules);

// Runs `code` as a script with `args` as sys.argv[1:]; `stdinData` is fed to standard input.
// The bound catches a hung reference, not a slow one: on a loaded machine the heavier scripts
// (seaborn figures, the clustering references) took over two minutes.
PythonResult runPython(const QString &code, const QStringList &args = {}, const QByteArray &stdinData = {},
                       int timeoutMs = 300000);

}  // namespace tvn::testing

// Skips the current test when the reference modules are missing (they are installed by
// scripts/setup, so this only triggers on a machine set up by hand).
#define TVN_REQUIRE_PYTHON_MODULES(...)                                                                                \
    do {                                                                                                               \
        if (!::tvn::testing::hasPythonModules(QStringList{__VA_ARGS__}))                                               \
            GTEST_SKIP() << "reference Python modules missing: " << QStringList{__VA_ARGS__}.join(",").toStdString();  \
    } while (0)
