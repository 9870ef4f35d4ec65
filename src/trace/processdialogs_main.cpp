// Opens the baseline-fit dialog without a recording window, for trying its pages.
#include <QApplication>

#include "trace/processdialogs.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    auto *dialog = new tvn::trace::Flatteningform;
    dialog->show();
    return app.exec();
}
