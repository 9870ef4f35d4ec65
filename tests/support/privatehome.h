#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

namespace tvn::testing {

// The main window reads and writes its settings (window state, language, recent paths) under
// HOME. A test that builds it gets a home folder of its own for the whole process, so it neither
// reads the user's settings nor another test process's, whatever order the tests run in.
inline const QString &privateHome()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        qputenv("HOME", dir.path().toUtf8());
        return dir.path();
    }();
    return path;
}

// Set before main, before any test builds a window.
inline const bool kPrivateHomeReady = !privateHome().isEmpty();

}  // namespace tvn::testing
