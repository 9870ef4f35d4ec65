/*
 * Shows a figure in a modal window with tool bar and canvas, and installs the handler that opens
 * it on the GUI thread from whichever thread asks.
 */
#include "plotcanvas/showwindow.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QVBoxLayout>

#include "plotcanvas/canvas.h"
#include "plotcanvas/navigationtoolbar.h"

namespace tvn::plotcanvas {

void showFigureWindow(const plot::FigurePtr &figure)
{
    QDialog window;
    window.setWindowTitle(QStringLiteral("Figure %1").arg(figure->number()));
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *canvas = new FigureCanvas(figure, &window);
    layout->addWidget(new NavigationToolbar(canvas, &window));
    layout->addWidget(canvas, 1);
    canvas->draw();
    window.exec();
}

void installShowHandler()
{
    plot::setShowHandler([](const plot::FigurePtr &figure) {
        QCoreApplication *app = QCoreApplication::instance();
        // The cast also gives null when no application object exists.
        if (!qobject_cast<QApplication *>(app))
            return;  // no display: nothing to show on
        // A blocking queued call to one's own thread would deadlock, hence the direct call.
        // Another thread waits until the window is closed, as exec() runs inside the queued call.
        if (QThread::currentThread() == app->thread())
            showFigureWindow(figure);
        else
            QMetaObject::invokeMethod(
                app, [figure] { showFigureWindow(figure); }, Qt::BlockingQueuedConnection);
    });
}

}  // namespace tvn::plotcanvas
