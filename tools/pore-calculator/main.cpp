// The pore-diameter calculator on its own; `--play FILE` shows the playback dialog instead.
#include <QApplication>

#include "tools/smalltools.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const qsizetype play = args.indexOf(QStringLiteral("--play"));
    if (play > 0 && play + 1 < args.size()) {
        auto *dialog = new tvn::tools::Sonifier(args[play + 1]);
        dialog->show();
        return QApplication::exec();
    }
    tvn::tools::Cacl window;
    window.show();
    return QApplication::exec();
}
