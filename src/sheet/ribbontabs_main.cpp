// The tool ribbon on its own, empty, as a window.
#include <QApplication>

#include "sheet/ribbontabs.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tvn::sheet::ToolTabwidget ribbon;
    ribbon.show();
    return app.exec();
}
