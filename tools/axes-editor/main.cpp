// The axes editor on its own: an editor over a record with empty face, x and y sections and no
// z section (so its z tab is disabled), shown until it is closed; the exit code is the event
// loop's.
#include <memory>

#include <QApplication>

#include "base/dict.h"
#include "chart/axesedit.h"

int main(int argc, char **argv)
{
    // the running application when there is one, else one made from the process arguments
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    tvn::Dict flatruler;
    for (const char *section : {"faceparm", "xaxisparm", "yaxisparm"})
        flatruler.insert(section, tvn::Dict().toVariant());
    tvn::chart::AxesEdit editor(flatruler);
    editor.show();
    return QApplication::exec();
}
