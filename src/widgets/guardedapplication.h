#pragma once
// The application object with the last net of the error boundary: whatever still escapes an event
// handler or a slot run from the event loop is reported like any other failure, and the event
// counts as not handled; the program goes on.
#include <QApplication>

namespace tvn::widgets {

class GuardedApplication : public QApplication {
public:
    GuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

}  // namespace tvn::widgets
