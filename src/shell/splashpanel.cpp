#include "shell/splashpanel.h"

#include <QPainter>

#include "base/version.h"

namespace {

QPixmap splashPicture()
{
    QPixmap pixmap(480, 260);
    pixmap.fill(QColor(244, 247, 251));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawPixmap(QRect(28, 40, 96, 96), QPixmap(QStringLiteral(":/blue/logo.svg")));
    QFont title = p.font();
    title.setPointSize(26);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(31, 111, 209));
    p.drawText(QRect(140, 50, 320, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Tarvena"));
    QFont sub = p.font();
    sub.setPointSize(11);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(60, 60, 60));
    p.drawText(QRect(140, 100, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Nanopore workbench %1").arg(tvn::programVersion()));
    return pixmap;
}

}  // namespace

SplashPanel::SplashPanel() : QSplashScreen(splashPicture()) {}

void SplashPanel::showStage(const QString &text)
{
    showMessage(text, Qt::AlignBottom | Qt::AlignHCenter, QColor(60, 60, 60));
}
