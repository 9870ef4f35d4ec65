#pragma once
// The look tools' screenshot: let the canvas finish its idle redraws, then grab the screen.
#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QString>

namespace tvn::look {

inline void shoot(const QDir &out, const QString &stage, int settleMs = 500)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < settleMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QGuiApplication::primaryScreen()->grabWindow(0).save(out.filePath(stage + ".png"));
    std::printf("%s\n", qPrintable(out.filePath(stage + ".png")));
}

}  // namespace tvn::look
