/*
 * Gives menus, actions and menu bars one font size, fills a menu with a group of checkable
 * choices, and builds the main window's status bar. The status bar's button starts hidden, and its
 * click leads to getupdate, which reads the address stored by setUpdateUrl at that moment.
 */
#include "widgets/chromekit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

namespace tvn::widgets {

namespace {

QFont tenPointFont()
{
    // A default QFont takes the application's font, so only the size changes.
    QFont font;
    font.setPointSize(10);
    return font;
}

}  // namespace

TVNMenu::TVNMenu(QWidget *parent) : QMenu(parent)
{
    setMouseTracking(true);
    setFont(tenPointFont());
    // The leading dot limits the rule to this exact class, leaving subclasses out.
    setStyleSheet(QStringLiteral("\n        .tvn--widgets--TVNMenu {\n        border-style:none;}\n        "));
}

TVNAction::TVNAction(QObject *parent) : QAction(parent)
{
    setFont(tenPointFont());
}

TVNMeauBar::TVNMeauBar(QWidget *parent) : QMenuBar(parent)
{
    setFont(tenPointFont());
}

void addgroupaction(QMenu *menu, const QStringList &actionist, bool exclusive, QObject *parent,
                    const std::function<void(bool)> &callback)
{
    auto *group = new QActionGroup(menu);
    group->setExclusive(exclusive);
    for (qsizetype i = 0; i < actionist.size(); ++i) {
        // Without a parent the menu owns the action, so nothing leaks.
        auto *action = new TVNAction(parent ? parent : menu);
        // The menu is the connection's context, so the callback is dropped with the menu even when
        // another parent owns the action. Checking the first action below emits toggled(), not
        // triggered(), so filling the menu never runs the callback.
        if (callback)
            QObject::connect(action, &QAction::triggered, menu, callback);
        action->setText(actionist.at(i));
        action->setCheckable(true);
        action->setChecked(i == 0);
        action->setActionGroup(group);
        menu->addAction(action);
        group->addAction(action);
    }
}

TvnStatusbar::TvnStatusbar(QWidget *parent) : QStatusBar(parent)
{
    memlabel = new QLabel(QStringLiteral("Test"), this);
    addPermanentWidget(memlabel);
    setMinimumHeight(25);
    pbt_update = new QPushButton(this);
    addPermanentWidget(pbt_update);
    pbt_update->setFixedWidth(25);
    pbt_update->setFixedHeight(25);
    pbt_update->setIcon(QIcon(QStringLiteral(":/blue/update.svg")));
    pbt_update->setFlat(true);
    pbt_update->hide();
    pbt_update->setToolTip(QCoreApplication::translate("TvnStatusbar", "New Version is available!"));
    connect(pbt_update, &QPushButton::clicked, this, &TvnStatusbar::getupdate);
}

void TvnStatusbar::getupdate()
{
    const QUrl url(m_updateUrl);
    const QString scheme = url.scheme().toLower();
    // An address that was never set gives an invalid QUrl, and the click then does nothing.
    if (url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")))
        QDesktopServices::openUrl(url);
}

void TvnStatusbar::updatemem(const QString &newmem)
{
    memlabel->setText(newmem);
}

}  // namespace tvn::widgets
