/*
 * Shows each new frame of the movie as the splash pixmap and ties the movie's running to the
 * panel's visibility.
 */
#include "shell/splashpanel.h"

#include <QMovie>

namespace tvn::shell {

SplashPanel::SplashPanel(QMovie *movie_) : QSplashScreen(QPixmap(), Qt::WindowStaysOnTopHint), movie(movie_)
{
    QFont bold = font();
    bold.setBold(true);
    bold.setPointSize(14);
    setFont(bold);
    if (!movie->parent())
        movie->setParent(this);
    // Connected before the start, so the first frame is not missed.
    connect(movie, &QMovie::frameChanged, this, &SplashPanel::onNextFrame);
    movie->start();
}

void SplashPanel::showEvent(QShowEvent *event)
{
    QSplashScreen::showEvent(event);
    // The constructor has already started the movie; this restarts it after hideEvent stopped it.
    if (movie->state() == QMovie::NotRunning)
        movie->start();
}

void SplashPanel::hideEvent(QHideEvent *event)
{
    QSplashScreen::hideEvent(event);
    movie->stop();
}

void SplashPanel::onNextFrame()
{
    setPixmap(movie->currentPixmap());
}

void SplashPanel::showStage(const QString &text)
{
    showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, QColor(60, 60, 60));
}

}  // namespace tvn::shell
