#pragma once
// The panel shown while the main window is being built.
#include <QSplashScreen>

class SplashPanel : public QSplashScreen {
    Q_OBJECT
public:
    SplashPanel();
    // A line of progress text at the bottom of the panel.
    void showStage(const QString &text);
};
