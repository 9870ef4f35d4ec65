// The checkable item table on its own: one row of four cells under the check-all header.
#include <memory>

#include <QApplication>

#include "sheet/tickgrid.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> view(tvn::sheet::tickgridDemo());
    view->show();
    return app.exec();
}
