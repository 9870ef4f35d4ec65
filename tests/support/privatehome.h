#pragma once

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tvn::testing {

// The program reads and writes its settings (window state, language, recent paths, figure
// defaults) under HOME. Every test process (the test main asks for it first) gets a home folder of
// its own for the whole process, so it neither reads the user's settings nor another test
// process's, whatever order the tests run in.
inline const QString &privateHome()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        // the reference interpreter's font cache stays where it was, so that it is not built
        // again in every test process
        const QByteArray fonts = qgetenv("HOME") + "/.cache/matplotlib";
        if (qEnvironmentVariableIsEmpty("MPLCONFIGDIR") && !qEnvironmentVariableIsEmpty("HOME") &&
            QFileInfo(QString::fromLocal8Bit(fonts)).isDir())
            qputenv("MPLCONFIGDIR", fonts);
        qputenv("HOME", dir.path().toUtf8());
        return dir.path();
    }();
    return path;
}

// Set before main, before any test builds a window.
inline const bool kPrivateHomeReady = !privateHome().isEmpty();

}  // namespace tvn::testing
