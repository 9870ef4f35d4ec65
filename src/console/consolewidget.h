#pragma once
// The interactive Python console: our own front end (a QPlainTextEdit whose last region is the
// editable input) over an IPython shell living in this process. Typed input, run_code,
// execute_command and the runners all go through the interpreter's one task queue; the GUI
// thread only posts tasks and shows what comes back.
#include "console/pythonruntime.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>

#include <QHash>
#include <QPlainTextEdit>
#include <QTextCharFormat>
#include <QTextObjectInterface>

#include "assistant/scriptpad.h"
#include "console/ansitext.h"
#include "shell/shellframe.h"

namespace tvn::console {

// Colours the Python the user types (the input region only; prompts and output keep their own
// formats), in the console's colour scheme.
class InputHighlighter : public assistant::PygmentsPythonHighlighter {
    Q_OBJECT
public:
    InputHighlighter(QTextDocument *document, std::function<int()> inputStart);

protected:
    void highlightBlock(const QString &text) override;

private:
    std::function<int()> m_inputStart;
};

// Pictures inside the text area (display() output, inline figures): one object character each,
// drawn at its picture's size.
class ConsoleImageObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    static constexpr int Type = QTextFormat::UserObject + 1;
    static constexpr int ImageProperty = QTextFormat::UserProperty + 1;
    using QObject::QObject;
    QSizeF intrinsicSize(QTextDocument *doc, int pos, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int pos,
                    const QTextFormat &format) override;
};

// The Python side of one console (tarvena_console.Console); released under the interpreter lock.
class TVN_PY_HIDDEN ConsoleKernel {
public:
    ConsoleKernel() = default;
    ~ConsoleKernel();
    ConsoleKernel(const ConsoleKernel &) = delete;
    ConsoleKernel &operator=(const ConsoleKernel &) = delete;
    // Null until the kernel has started, and again after the console closed. Lock held.
    pybind11::object console;
};

class TVN_PY_HIDDEN QtConsoleWidget : public QPlainTextEdit, public shell::ConsoleWidget {
    Q_OBJECT
public:
    // The module's texts, verbatim.
    static const QString default_template;
    static const QString default_dark_style_template;
    static const QString default_dark_style_sheet;
    static const QString default_dark_syntax_style;
    static const QString command;
    static const QString tips;

    // Without a namespace the console shares the one namespace of all such consoles.
    explicit QtConsoleWidget(QWidget *parent = nullptr, std::optional<ConsoleNamespace> names = std::nullopt,
                             const QString &objectname = QString(),
                             const std::optional<QString> &customBanner = std::nullopt);
    ~QtConsoleWidget() override;

    // shell::ConsoleWidget
    QWidget *widget() override { return this; }
    void push_vars() override;
    void setcwd(const QString &folder) override;
    void request_restart_kernel() override;
    void consoleclose() override;

    // Run code in the shell and return once it has run (the window stays live meanwhile).
    void run_code(const QString &code);
    void run_code_from_gpt(const QString &code) override;
    // Runs silently (no prompt number, no history); `hidden` changes nothing.
    void execute_command(const QString &code, bool hidden = true);
    // Queues the code and returns at once; a failure of the shell itself is shown in red.
    void execute_nonblocking(const QString &code);
    void finish_execute_command();
    void set_default_styles();
    // Empties the text area; a fresh prompt follows, so there is always a line to type at.
    void clear();
    void print_text(const QString &text);
    // Interrupts the code of this console that is running now.
    void stop_execution();
    // The variable listing (the console's `ld`), written as the output of a run.
    void prinfinfo();

    // The pictures the text area shows, in order.
    QList<QImage> images() const;

    // Replaces the unexecuted input (focus goes to the console).
    void setInput(const QString &text);
    QString input() const;

    QString objectname;
    QString banner;
    bool isReady() const { return m_ready; }
    bool isBusy() const { return !m_inFlight.empty(); }
    // What the console shows when the interpreter or its packages are missing (empty otherwise).
    const QString &unavailableReason() const { return m_unavailable; }
    std::shared_ptr<ConsoleKernel> kernel() const { return m_kernel; }
    // Waits in a local event loop until everything queued so far has run.
    void waitUntilIdle();

signals:
    // The kernel started (or could not: see unavailableReason()).
    void ready();
    void taskFinished(quint64 ticket);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool event(QEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    struct Channel;
    using Body = std::function<QVariant(pybind11::object &console)>;
    using Done = std::function<void(const QVariant &result)>;
    // `interrupted`, when given, stands in for the body of the user's code interrupted before it
    // started (the body then never runs); the console's own tasks run whatever happens.
    quint64 submit(Body body, Done done = {}, Body interrupted = {});
    // Code that shows the user's code as interrupted, without running it.
    static Body interruptedCode(bool storeHistory);
    void waitFor(quint64 ticket);
    void taskDone(quint64 ticket, const QVariant &result, const Done &done);
    void startKernel(const std::optional<QString> &customBanner);

    void appendOutput(const QString &text, const QString &stream);
    void flushOutput();
    void insertAtPrompt(const QString &text, const QTextCharFormat &format);
    void insertImages(const QString &base64Lines);
    void showPrompt();
    void removePrompt();
    void executeInput();
    void tryExecute();
    void insertContinuation(int indent);
    void complete();
    void walkHistory(int step);
    void moveIntoInput();
    QTextCharFormat formatFor(const QString &stream, const AnsiStyle &style) const;

    std::optional<ConsoleNamespace> m_names;
    std::shared_ptr<ConsoleKernel> m_kernel;
    std::shared_ptr<Channel> m_channel;
    int m_cid = 0;
    std::set<quint64> m_inFlight;
    QHash<quint64, PythonRuntime::TaskId> m_runtimeIds;
    quint64 m_nextTicket = 1;
    quint64 m_typedTicket = 0;  // the typed cell now running, if any
    bool m_ready = false;
    bool m_closed = false;
    QString m_unavailable;
    int m_promptPos = 0;  // where the prompt begins; output goes in before it
    int m_inputPos = 0;   // where the input begins
    InputHighlighter *m_highlighter = nullptr;
    int m_executionCount = 1;
    bool m_promptShown = false;
    QStringList m_history;
    int m_historyPos = 0;
    QString m_historyDraft;
    QHash<QString, AnsiParser> m_parsers;
    QTextCharFormat m_inputFormat;
};

// The console's figures: one window per figure number, "Figure n".
void installFigureWindows();

}  // namespace tvn::console
