#pragma once
// The start-up panel: plays an animation frame by frame above every other window until the
// launcher finishes it; clicks do not take it away. The animation runs only while the panel is
// shown: a hidden panel's frames would wake the idle program many times a second.
#include <QSplashScreen>

class QMovie;

namespace tvn::shell {

class SplashPanel : public QSplashScreen {
    Q_OBJECT
public:
    // Starts `movie`, which the panel keeps (and owns when it has no parent) for its whole life.
    explicit SplashPanel(QMovie *movie);
    QMovie *movie;
    // A line of progress text at the bottom of the panel, in its bold 14-point font.
    void showStage(const QString &text);

public slots:
    void onNextFrame();

protected:
    void mousePressEvent(QMouseEvent *) override {}
    void mouseDoubleClickEvent(QMouseEvent *) override {}
    void enterEvent(QEnterEvent *) override {}
    void mouseMoveEvent(QMouseEvent *) override {}
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};

}  // namespace tvn::shell
