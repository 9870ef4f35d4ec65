// The assistant window started as a program of its own: the window without parent at 900 x 700,
// the process exiting with the event loop's result. `--editor` shows only the code editor in a
// plain 800 x 600 main window.
#include <QApplication>
#include <QMainWindow>

#include "assistant/gptassistant.h"
#include "assistant/scriptpad.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (QApplication::arguments().contains(QStringLiteral("--editor"))) {
        QMainWindow window;
        window.setCentralWidget(new tvn::assistant::Scriptpador);
        window.resize(800, 600);
        window.show();
        return QApplication::exec();
    }
    tvn::assistant::GPTAssistantGUI window;
    window.resize(900, 700);
    window.show();
    return QApplication::exec();
}
