// Tarvena: the nanopore workbench.
#include <QApplication>
#include <QMainWindow>

#include "core/version.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarvena"));
    QApplication::setApplicationVersion(tvn::programVersion());
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Tarvena"));
    window.resize(1366, 768);
    window.show();
    return app.exec();
}
