#pragma once
// The main window's console dock: the console, made on first use by the factory the program
// gives, its open, close and restart buttons and its working folder.
#include <functional>

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

namespace tvn::shell {

class Shellframe;

// The console the dock shows; the embedded interpreter provides it.
class ConsoleWidget {
public:
    virtual ~ConsoleWidget() = default;
    virtual QWidget *widget() = 0;
    virtual void push_vars() = 0;
    virtual void setcwd(const QString &folder) = 0;
    virtual void request_restart_kernel() = 0;
    virtual void consoleclose() = 0;
    // Runs code the user chose to run (the assistant's Run) as if typed at the prompt.
    virtual void run_code_from_gpt(const QString &code) = 0;
};
// Makes a console for the dock with the namespace (name -> callable of the window).
using ConsoleFactory =
    std::function<ConsoleWidget *(QWidget *parent, const QList<QPair<QString, QString>> &namespaceMap)>;

class ConsoleDock {
public:
    explicit ConsoleDock(Shellframe &window);
    ~ConsoleDock();
    ConsoleDock(const ConsoleDock &) = delete;
    ConsoleDock &operator=(const ConsoleDock &) = delete;

    void setFactory(ConsoleFactory factory) { m_factory = std::move(factory); }
    // Shows the dock with its console, made now when there is none; without a factory the user is
    // told the console is not in this build.
    void start();
    void close();
    void restart();
    // Shows the dock alone.
    void show();
    void chooseFolder();

    ConsoleWidget *console = nullptr;

private:
    Shellframe &m_window;
    ConsoleFactory m_factory;
};

}  // namespace tvn::shell
