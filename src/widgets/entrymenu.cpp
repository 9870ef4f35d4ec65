/*
 * Builds a menu owned by the button, with one action per entry, each holding its own copy of
 * `pick`.
 */
#include "widgets/entrymenu.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace tvn::widgets {

void setEntryMenu(QPushButton *button, const QStringList &entries, bool call, std::function<void(QAction *)> pick)
{
    auto *menu = new QMenu(button);
    for (const QString &name : entries) {
        const QString text = call ? name + QStringLiteral("()") : name;
        QAction *action = menu->addAction(text);
        action->setToolTip(text);
        action->setObjectName(name);
        // With the button as context, the connection ends when the button is destroyed.
        QObject::connect(action, &QAction::triggered, button, [pick, action] { pick(action); });
    }
    button->setMenu(menu);
}

}  // namespace tvn::widgets
