#pragma once
// The console and assistant docks of the toolbox window: each panel made by the program the first
// time its dock opens, scripts and assistant code sent to the console, in the background as the
// window's job where the console can.
#include <functional>
#include <optional>

#include <QString>

class QAbstractButton;
class QDockWidget;
class QLayout;
class QLineEdit;
class QWidget;

namespace tvn::widgets {
class UserDialogs;
}  // namespace tvn::widgets

namespace tvn::toolboxui {

class JobSlot;

// The console the console dock holds. The interpreter lives outside the toolbox, so the program
// makes it (with the window's eight data names bound to whatever document the window shows).
struct ToolboxConsole {
    QWidget *widget = nullptr;
    // Runs the script file with the working folder `wdir`; both reach the interpreter as texts,
    // never as code.
    std::function<void(const QString &path, const QString &wdir)> runfile;
    std::function<void(const QString &code)> runCode;
    std::function<void()> close;  // stops the console's kernel
    // The same two runs queued without waiting: `done` is called on the GUI thread once the
    // console has nothing left to run. Empty when the console cannot run in the background.
    std::function<void(const QString &path, const QString &wdir, std::function<void()> done)> runfileInBackground;
    std::function<void(const QString &code, std::function<void()> done)> runCodeInBackground;
    std::function<void()> stop;  // interrupts the code running now
};
// The assistant panel of the assistant dock; `runButton` sends its current code to the console.
struct ToolboxAssistant {
    QWidget *widget = nullptr;
    std::function<QString()> currentcode;
    QAbstractButton *runButton = nullptr;
};

// What the docks use of the toolbox window: the widgets of the two panels and the script path,
// the job slot that background runs take, and the window's status line, notices and dialogs.
struct DockHost {
    QWidget &window;  // the dialogs' parent; it takes the keys typed in the panels
    JobSlot &jobs;
    QLineEdit &scriptPath;
    QLayout &consoleLayout;
    QDockWidget &consoleDock;
    QLayout &assistantLayout;
    QDockWidget &assistantDock;
    QWidget &stopButton;  // shown while console code runs as the window's job
    std::function<bool()> hasDocument;
    std::function<void(const QString &text, int ms)> status;
    std::function<void(const QString &title, const QString &text)> notice;
    std::function<widgets::UserDialogs &()> dialogs;
    std::function<void()> jobStarted;   // the batch actions go off
    std::function<void()> jobFinished;  // and come back
    // The panels, made by the program the first time their dock opens (none: not in this build).
    std::function<std::optional<ToolboxConsole>()> makeConsole;
    std::function<std::optional<ToolboxAssistant>()> makeAssistant;
};

class ToolboxDocks {
public:
    explicit ToolboxDocks(DockHost host) : m_host(std::move(host)) {}

    std::optional<ToolboxConsole> ipythonqt;
    std::optional<ToolboxAssistant> gpttool;

    // Puts a dock's panel in its layout the first time; later calls toggle the dock.
    void placePanel(QWidget *panel, QLayout *layout, QDockWidget *dock, bool fresh);
    void startConsole();
    void startAssistant();
    void askScriptFile();
    void runScript();
    void runScriptInBackground();
    void runAssistantCode();
    void closeConsole();
    // Stops console code running as the window's job.
    void stopRunning();

private:
    // Runs console code as the window's job: batch actions off and Stop shown until it ends.
    bool startScriptJob(const std::function<void(std::function<void()>)> &start);
    // The script of the path field, asked for when the field names none, and its folder.
    std::pair<QString, QString> script();

    DockHost m_host;
};

}  // namespace tvn::toolboxui
