/*
 * Connects actions to slots given by name and runs them inside guarded(). A table enters through
 * bindActionSlots, which resolves the names with requireActionSlot and passes each result to the
 * slot form of bindAction. That form wraps the slot in a callable and hands it to the other
 * bindAction, where the one connect call sits.
 */
#include "widgets/actionbinder.h"

#include <utility>

#include <QAction>
#include <QMetaObject>

#include "base/errorboundary.h"
#include "base/errors.h"

namespace tvn::widgets {

ActionSlot findActionSlot(const QMetaObject *meta, const QByteArray &name)
{
    // indexOfMethod compares normalized signatures and also searches base classes; it returns -1
    // when nothing matches.
    int index = meta->indexOfMethod(QMetaObject::normalizedSignature(name + "(bool)"));
    if (index >= 0)
        return {meta->method(index), true};
    index = meta->indexOfMethod(QMetaObject::normalizedSignature(name + "()"));
    return {index >= 0 ? meta->method(index) : QMetaMethod(), false};
}

ActionSlot requireActionSlot(const QMetaObject *meta, const QByteArray &name)
{
    ActionSlot slot = findActionSlot(meta, name);
    if (!slot.method.isValid())
        throw KeyError(QStringLiteral("the window has no slot '%1'").arg(QString::fromLatin1(name)));
    return slot;
}

void bindAction(QAction *action, QObject *context, const QString &where, std::function<void(bool checked)> operation)
{
    QObject::connect(action, &QAction::triggered, context, [where, operation = std::move(operation)](bool checked) {
        guarded(where, [&] { operation(checked); });
    });
}

void bindAction(QAction *action, QObject *target, const ActionSlot &slot, const QString &where)
{
    bindAction(action, target, where, [target, slot](bool checked) {
        // The direct connection runs the slot within this call, so what it throws still reaches
        // guarded(); a queued call would run after the boundary had been left.
        if (slot.takesChecked)
            slot.method.invoke(target, Qt::DirectConnection, Q_ARG(bool, checked));
        else
            slot.method.invoke(target, Qt::DirectConnection);
    });
}

void bindActionSlots(QObject *target, const QList<ActionBinding> &bindings, const QMetaObject *meta)
{
    if (!meta)
        meta = target->metaObject();
    QList<ActionSlot> found;
    found.reserve(bindings.size());
    for (const ActionBinding &row : bindings)
        found << requireActionSlot(meta, row.slot);
    // found has one entry per row in the same order, so index i pairs them.
    for (qsizetype i = 0; i < bindings.size(); ++i)
        bindAction(bindings.at(i).action, target, found.at(i), bindings.at(i).where);
}

}  // namespace tvn::widgets
