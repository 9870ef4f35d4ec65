// A plain frame model on its own: 256 x 256 random numbers in a table view.
#include <memory>

#include <QApplication>

#include "sheet/sheetmodels.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> view(tvn::sheet::testmodelDemo());
    view->show();
    return app.exec();
}
