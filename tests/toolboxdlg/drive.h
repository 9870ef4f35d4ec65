#pragma once
// Driving modal dialogs from a test: the action runs once the dialog's own event loop is up.
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace tvn::drive {

// Calls `act` with the modal dialog that is open next (closing it is up to `act`).
inline void whenModal(std::function<void(QDialog *)> act)
{
    QTimer::singleShot(0, qApp, [act] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (dialog)
            act(dialog);
    });
}

inline void acceptNext()
{
    whenModal([](QDialog *d) { d->accept(); });
}

inline void rejectNext()
{
    whenModal([](QDialog *d) { d->reject(); });
}

}  // namespace tvn::drive
