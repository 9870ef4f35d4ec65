#pragma once
// The one way a window's action table reaches its operations: every action runs its slot (or its
// callable) inside the error boundary under the action's name, so whatever the operation throws is
// reported once and the window goes on. Slots are looked up by name on the class the caller gives
// (a base class's constructor passes the final class's meta object).
#include <functional>

#include <QByteArray>
#include <QList>
#include <QMetaMethod>
#include <QString>

class QAction;
class QObject;

namespace tvn::widgets {

// A slot found by name: "name(bool)" gets the action's checked state, "name()" nothing.
struct ActionSlot {
    QMetaMethod method;
    bool takesChecked = false;
};

// The slot `name` of `meta` ("name(bool)" before "name()"), or an invalid method.
ActionSlot findActionSlot(const QMetaObject *meta, const QByteArray &name);

// As findActionSlot; KeyError "the window has no slot '<name>'" when there is none.
ActionSlot requireActionSlot(const QMetaObject *meta, const QByteArray &name);

// Runs `operation` (given the checked state) inside the error boundary when `action` triggers.
// The connection lives as long as both `action` and `context`.
void bindAction(QAction *action, QObject *context, const QString &where, std::function<void(bool checked)> operation);

// Runs the slot on `target` inside the error boundary when `action` triggers.
void bindAction(QAction *action, QObject *target, const ActionSlot &slot, const QString &where);

struct ActionBinding {
    QAction *action;
    QByteArray slot;
    QString where;  // the name a failure is reported under
};

// Binds every row to its slot on `target`, looked up on `meta` (null: the target's own class).
// Every slot is looked up before any is connected, so a missing one leaves nothing bound.
void bindActionSlots(QObject *target, const QList<ActionBinding> &bindings, const QMetaObject *meta = nullptr);

}  // namespace tvn::widgets
