/*
 * Sets the number locale at start-up and reports exceptions from event delivery under the
 * receiver's object name.
 */
#include "widgets/guardedapplication.h"

#include "base/errorboundary.h"
#include "widgets/typednumber.h"

namespace tvn::widgets {

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Runs after the base constructor, which sets the C library's locale from the system.
    useNumberLocale();
}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const QString name = receiver ? receiver->objectName() : QString();
        reportCurrentException(name.isEmpty() ? QStringLiteral("event") : name);
        return false;
    }
}

}  // namespace tvn::widgets
