/*
 * Runs an interactive Python console inside a plain text widget. Code travels from the GUI thread
 * to the interpreter thread as tasks made by submit(), and output and task ends travel back
 * through a shared Channel as queued calls. The document holds past output, then the prompt, then
 * the input; m_promptPos and m_inputPos mark the two borders, and the methods that edit the text
 * have to keep them right. Each task has a ticket in m_inFlight until taskDone() has flushed its
 * output and run its callback, and the waiting calls depend on that order. A typed cell removes
 * the prompt, and its callback shows the next one.
 */
#include "console/consolewidget.h"

#include "base/errormessage.h"
#include "console/bridge.h"

#include <algorithm>
#include <climits>
#include <mutex>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFont>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace py = pybind11;

namespace tvn::console {

// clang-format off
const QString QtConsoleWidget::default_template = QStringLiteral(
    "    QPlainTextEdit, QTextEdit {\n"
    "        background-color: %(bgcolor)s;\n"
    "        background-clip: padding;\n"
    "        color: %(fgcolor)s;\n"
    "        selection-background-color: %(select)s;\n"
    "        font-size: 14px;\n"
    "        font-family: 'Source Code Pro', monospace;\n"
    "    }\n"
    "    .inverted {\n"
    "        background-color: %(fgcolor)s;\n"
    "        color: %(bgcolor)s;\n"
    "    }\n"
    "    .error { color: red; }\n"
    "    .in-prompt-number { font-weight: bold; }\n"
    "    .out-prompt-number { font-weight: bold; }\n");
// Built from default_template, which has to be defined above it: statics of one source file are
// initialised in the order of their definitions.
const QString QtConsoleWidget::default_dark_style_template = QtConsoleWidget::default_template + QStringLiteral(
    "    .in-prompt,\n"
    "    .in-prompt-number { color: lime; }\n"
    "    .out-prompt,\n"
    "    .out-prompt-number { color: red; }\n");
// Works on a copy because QString::replace changes the string in place. A new %(name)s placeholder
// in the template needs its own replace here, or it reaches the style sheet as raw text.
const QString QtConsoleWidget::default_dark_style_sheet = QString(QtConsoleWidget::default_dark_style_template)
    .replace(QStringLiteral("%(bgcolor)s"), QStringLiteral("#2b2b2b"))
    .replace(QStringLiteral("%(fgcolor)s"), QStringLiteral("#dfe1e5"))
    .replace(QStringLiteral("%(select)s"), QStringLiteral("#555"));
const QString QtConsoleWidget::default_dark_syntax_style = QStringLiteral("monokai");
const QString QtConsoleWidget::command = QStringLiteral(
    "\n"
    "import sys\n"
    "import os\n"
    "import numpy as np\n"
    "import pandas as pd\n"
    "import matplotlib\n"
    "matplotlib.use('Qt5Agg')\n"
    "import matplotlib.pyplot as plt\n");
const QString QtConsoleWidget::tips = QString::fromUtf8(
    "Help: \n"
    "For security\xef\xbc\x8c the ipython is isolated with main procedure.We create some build in method to make you exchange the data with the main procedure.\n"
    "\n"
    "build in method:\n"
    "    \"getrawdata\": self.signalmodel.readrawdata,\n"
    "    \"getfitdata\": self.signalmodel.readfitdata,\n"
    "    \"getsignal\":self.signalmodel.readsignal,\n"
    "    \"getsheet\":self.getresultsheet\n"
    "\n"
    "Pre-execution import\xef\xbc\x9a\n"
    "    import numpy as np\n"
    "    import pandas as pd\n"
    "    import matplotlib.pyplot as plt\n"
    "\n"
    "you could try use \"pip install **package\" to install other package. If using this, from Source installed Tarvena is required. If you installed by .exe, you should have the write Permissions for the Tarvena installing folder.\n"
    "\n");
// clang-format on

namespace {

// Marks the second and later lines of an input. input() strips exactly this text and setInput()
// puts it back, so the two depend on the same constant.
const QString kContinuation = QStringLiteral("   ...: ");

// The help after the shell's banner. The toolbox console (and one without functions) keeps its
// text; a console with other functions (the main window's) lists its own, so that it never names
// functions it does not have.
QString tipsFor(const std::optional<ConsoleNamespace> &names)
{
    // "getrawdata" serves as the mark of the toolbox console; a namespace that holds it gets the
    // fixed text whatever else it contains.
    if (!names || names->isEmpty() ||
        std::any_of(names->begin(), names->end(), [](const auto &n) { return n.first == QLatin1String("getrawdata"); }))
        return QtConsoleWidget::tips;
    QString out = QStringLiteral("Help: \nFunctions of this console (help(name) shows more):\n");
    for (const auto &[name, fn] : *names) {
        const QString doc = consoleFunctionDoc(name);
        // Only the first line of a docstring is listed. For getpj, whose text has two lines, that
        // is the line on whole workbooks; a function without a docstring shows its bare name.
        out += QStringLiteral("    ") + (doc.isEmpty() ? name : doc.section(QLatin1Char('\n'), 0, 0)) + '\n';
    }
    out += QStringLiteral("\nPre-execution import:\n    import numpy as np\n    import pandas as pd\n"
                          "    import matplotlib.pyplot as plt\n\n");
    return out;
}

// The start-up command as it runs: our own non-GUI plotting back end in place of the Qt 5 one,
// which would load a second Qt into the process.
QString startupCode()
{
    // The searched text has to match the line in command letter for letter. If the two drift apart
    // nothing is replaced, and the Qt 5 back end is asked for after all.
    return QString(QtConsoleWidget::command)
        .replace(QStringLiteral("matplotlib.use('Qt5Agg')"),
                 QStringLiteral("matplotlib.use('module://tarvena_console.backend')"));
}

// Indexed directly by AnsiStyle::colour, so it needs all 16 entries in that order: 0-7 normal,
// then 8-15 bright. Colour 1 is #f14c4c and its bright form, colour 9, is #ff6e6e.
const QColor kPalette[16] = {
    QColor("#808080"), QColor("#f14c4c"), QColor("#23d18b"), QColor("#e5e510"), QColor("#3b8eea"), QColor("#d670d6"),
    QColor("#29b8db"), QColor("#dfe1e5"), QColor("#a0a0a0"), QColor("#ff6e6e"), QColor("#5af78e"), QColor("#f4f99d"),
    QColor("#6ea8fe"), QColor("#ff92d0"), QColor("#9aedfe"), QColor("#ffffff"),
};
const QColor kForeground("#dfe1e5");

// Calls into Python to turn the exception into text, so it may only be used on the interpreter
// thread.
QString pythonErrorText(const py::error_already_set &e)
{
    return QString::fromStdString(py::str(e.value()).cast<std::string>());
}

}  // namespace

// Output and task ends, handed from the interpreter thread to the widget. The widget may be gone
// by then: the target is cleared under the lock before it is destroyed.
struct QtConsoleWidget::Channel {
    std::mutex mutex;
    QtConsoleWidget *target = nullptr;
    QList<QPair<QString, QString>> runs;  // (stream, text)
    bool flushQueued = false;

    // Runs of one stream that follow each other are joined, so a loop of small prints becomes one
    // insertion. With three chunks, stdout "a", stdout "b" and stderr "c", the list holds
    // ("stdout", "ab") and ("stderr", "c").
    void append(const QString &text, const QString &stream)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        if (!runs.isEmpty() && runs.last().first == stream)
            runs.last().second += text;
        else
            runs.append({stream, text});
        // One queued flush takes everything gathered until it runs, so a second one is not posted.
        // flushOutput() clears the flag under the same lock, which keeps a late chunk from being
        // left without a flush.
        if (flushQueued)
            return;
        flushQueued = true;
        // The target is also the context object of the call, so Qt drops the queued call if the
        // widget is destroyed before it is delivered.
        QMetaObject::invokeMethod(
            target, [t = target] { t->flushOutput(); }, Qt::QueuedConnection);
    }
    // Runs fn on the widget's own thread, behind calls queued earlier. Without a target the call
    // is dropped, so fn must not be the only place that frees something.
    void post(std::function<void(QtConsoleWidget *)> fn)
    {
        std::lock_guard lock(mutex);
        if (target)
            QMetaObject::invokeMethod(
                target, [t = target, fn = std::move(fn)] { fn(t); }, Qt::QueuedConnection);
    }
};

// Dropping a Python reference needs the interpreter, and the last owner of the kernel may be on
// the GUI thread. The raw reference is therefore released from the py::object here and given up in
// a task of its own.
ConsoleKernel::~ConsoleKernel()
{
    if (!console)
        return;
    PyObject *object = console.release().ptr();
    PythonRuntime::instance().submit({[object] { Py_XDECREF(object); }, {}, {}});
}

InputHighlighter::InputHighlighter(QTextDocument *document, std::function<int()> inputStart)
    : PygmentsPythonHighlighter(document), m_inputStart(std::move(inputStart))
{
}

// Turns the document position of the input into an offset within this block. With the input at
// 108, a block at 100 gets 8, which skips the prompt, and a later block at 150 gets max(0, -42),
// which is 0.
void InputHighlighter::highlightBlock(const QString &text)
{
    applyRules(text, std::max(0, m_inputStart() - currentBlock().position()));
}

// The image is stored in the character format itself, so its size and pixels come from there and
// no separate list of pictures has to be kept in step with the text.
QSizeF ConsoleImageObject::intrinsicSize(QTextDocument *, int, const QTextFormat &format)
{
    return format.property(ImageProperty).value<QImage>().size();
}

void ConsoleImageObject::drawObject(QPainter *painter, const QRectF &rect, QTextDocument *, int,
                                    const QTextFormat &format)
{
    painter->drawImage(rect, format.property(ImageProperty).value<QImage>());
}

QtConsoleWidget::QtConsoleWidget(QWidget *parent, std::optional<ConsoleNamespace> names, const QString &name,
                                 const std::optional<QString> &customBanner)
    : QPlainTextEdit(parent), objectname(name), m_names(std::move(names)), m_kernel(std::make_shared<ConsoleKernel>()),
      m_channel(std::make_shared<Channel>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Undo would take back output or prompts without moving m_promptPos and m_inputPos, which
    // would then point to the wrong places.
    setUndoRedoEnabled(false);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Beyond 10000 blocks Qt removes the oldest ones from the top, which shifts every position;
    // insertAtPrompt() makes up for that.
    document()->setMaximumBlockCount(10000);
    QFont font(QStringLiteral("Source Code Pro"), 14);
    font.setStyleHint(QFont::Monospace);
    setFont(font);
    set_default_styles();
    m_inputFormat.setForeground(kForeground);
    // The target is set before the output callback is registered and the first task submitted,
    // since append() and post() discard what arrives without a target.
    m_channel->target = this;
    // The callback holds the channel weakly, so output that comes after the widget is gone finds
    // nothing to lock and is dropped.
    std::weak_ptr<Channel> channel = m_channel;
    m_cid = registerOutput([channel](const QString &text, const QString &stream) {
        if (auto c = channel.lock())
            c->append(text, stream);
    });
    installFigureWindows();
    // Qt calls this handler for characters whose format has the same object type, which
    // insertImages() sets. The handler is a child of the widget and is deleted with it.
    document()->documentLayout()->registerHandler(ConsoleImageObject::Type, new ConsoleImageObject(this));
    // Without a prompt the start is INT_MAX, beyond any block, so output is not taken for input.
    // Subtracting a block position from it cannot overflow, as positions are not negative.
    m_highlighter = new InputHighlighter(document(), [this] { return m_promptShown ? m_inputPos : INT_MAX; });
    startKernel(customBanner);
}

QtConsoleWidget::~QtConsoleWidget()
{
    // The output callback goes first, then the target is cleared under the lock. A post() in
    // progress on the interpreter thread thus finishes with a live widget, and later ones find
    // null.
    unregisterOutput(m_cid);
    std::lock_guard lock(m_channel->mutex);
    m_channel->target = nullptr;
}

// Queues the creation of the shell as the first task, so code submitted later finds a console. The
// body runs on the interpreter thread after this method has returned, which is why it copies the
// id and the names and leaves the widget alone.
void QtConsoleWidget::startKernel(const std::optional<QString> &customBanner)
{
    const int cid = m_cid;
    std::optional<ConsoleNamespace> names = m_names;
    submit(
        [cid, names](py::object &console) -> QVariant {
            py::object ns = py::none();
            if (names) {
                py::dict dict;
                for (const auto &[key, fn] : *names)
                    dict[py::str(key.toStdString())] = py::cpp_function(
                        [fn](py::args args, py::kwargs kwargs) { return fn(args, kwargs); },
                        py::name(key.toStdString().c_str()), py::doc(consoleFunctionDoc(key).toStdString().c_str()));
                ns = dict;
            }
            console = py::module_::import("tarvena_console").attr("Console")(cid, ns);
            const QString shellBanner = QString::fromStdString(console.attr("banner")().cast<std::string>());
            console.attr("push_vars")();
            console.attr("run")(startupCode().toStdString(), true, false);
            return shellBanner;
        },
        [this, customBanner](const QVariant &result) {
            // If Python is unavailable the reason is already on screen, because it was posted
            // before this callback. No prompt appears and m_ready stays false, but ready() is
            // still emitted so that listeners do not wait for ever.
            if (!m_unavailable.isEmpty()) {
                emit ready();
                return;
            }
            // When the start-up body raised, the result is an invalid QVariant whose toString() is
            // empty. The help and the prompt then follow the error text, which taskDone() has
            // flushed before this point.
            banner = (customBanner ? *customBanner : result.toString()) + tipsFor(m_names);
            insertAtPrompt(banner, formatFor(QStringLiteral("stdout"), {}));
            m_ready = true;
            showPrompt();
            emit ready();
        });
}

// Builds the body that takes the place of a cell that was interrupted. It returns an int just as a
// typed cell does, so the same callback can use it as the next prompt number.
QtConsoleWidget::Body QtConsoleWidget::interruptedCode(bool storeHistory)
{
    return
        [storeHistory](py::object &console) { return QVariant(console.attr("interrupted")(storeHistory).cast<int>()); };
}

// Hands body to the interpreter thread and returns a ticket at once. Later done runs on the GUI
// thread with the body's result, or with an invalid QVariant if it threw or Python is unavailable.
// The task shares ownership of the kernel but holds the channel weakly, so it can outlive the
// widget.
quint64 QtConsoleWidget::submit(Body body, Done done, Body interrupted)
{
    const quint64 ticket = m_nextTicket++;
    m_inFlight.insert(ticket);
    std::shared_ptr<ConsoleKernel> kernel = m_kernel;
    std::weak_ptr<Channel> channel = m_channel;
    auto finish = [channel, ticket, done](const QVariant &result) {
        if (auto c = channel.lock())
            c->post([ticket, done, result](QtConsoleWidget *w) { w->taskDone(ticket, result, done); });
    };
    // Catches the exceptions so that finish() still runs. Without it the ticket would stay in
    // m_inFlight, and waitFor() would never return.
    auto runner = [kernel, finish, channel](const Body &b) {
        QVariant result;
        try {
            result = b(kernel->console);
        } catch (py::error_already_set &e) {
            // A failure of the shell is shown, not passed over (the user's errors the shell shows
            // itself).
            if (auto c = channel.lock())
                c->append(QStringLiteral("%1: %2\n")
                              .arg(QString::fromStdString(py::str(e.type().attr("__name__"))), pythonErrorText(e)),
                          QStringLiteral("stderr"));
        } catch (const std::exception &e) {
            if (auto c = channel.lock())
                c->append(errorMessage(e) + QLatin1Char('\n'), QStringLiteral("stderr"));
        }
        finish(result);
    };
    PythonRuntime::Task task;
    task.run = [runner, body = std::move(body)] { runner(body); };
    if (interrupted)
        task.interrupted = [runner, interrupted = std::move(interrupted)] { runner(interrupted); };
    task.unavailable = [finish, channel](const QString &why) {
        if (auto c = channel.lock())
            c->post([why](QtConsoleWidget *w) {
                // Every task submitted without Python ends up here, but the reason is printed only
                // the first time.
                if (w->m_unavailable.isEmpty()) {
                    w->m_unavailable = why;
                    w->insertAtPrompt(why + QLatin1Char('\n'), w->formatFor(QStringLiteral("stderr"), {}));
                }
            });
        // Posted after the message, so m_unavailable is already set when the task's callback looks
        // at it.
        finish(QVariant());
    };
    // The runtime's id is stored after the task was handed over. This is early enough even if the
    // task ends at once, because taskDone() arrives through the event queue and cannot run before
    // this method returns.
    m_runtimeIds.insert(ticket, PythonRuntime::instance().submit(std::move(task)));
    return ticket;
}

void QtConsoleWidget::taskDone(quint64 ticket, const QVariant &result, const Done &done)
{
    // The task's output was put in the channel before its end was posted. Flushing here places
    // that output in the document before done shows a new prompt below it.
    flushOutput();
    m_inFlight.erase(ticket);
    m_runtimeIds.remove(ticket);
    if (done)
        done(result);
    // Emitted last, when the ticket is gone and done has run, so code resumed from waitFor() sees
    // the finished state.
    emit taskFinished(ticket);
}

// Blocks the caller but keeps the window alive with a nested event loop, which has to run because
// task ends arrive as queued events. Clicks and keys are handled meanwhile, so callers must expect
// the widget's state to change during the wait.
void QtConsoleWidget::waitFor(quint64 ticket)
{
    if (!m_inFlight.count(ticket))
        return;
    QEventLoop loop;
    // taskFinished is emitted for other tasks too, so the loop ends only when this ticket has left
    // m_inFlight.
    const auto connection = connect(this, &QtConsoleWidget::taskFinished, &loop, [&loop, ticket, this] {
        if (!m_inFlight.count(ticket))
            loop.quit();
    });
    loop.exec();
    disconnect(connection);
}

void QtConsoleWidget::waitUntilIdle()
{
    if (m_inFlight.empty())
        return;
    // Tickets rise, so the last one in the ordered set is the newest. Callbacks may submit further
    // tasks during the wait, hence the renewed check afterwards: waiting for 5 may leave a new 6
    // behind.
    waitFor(*m_inFlight.rbegin());
    waitUntilIdle();
}

// --- running code ---------------------------------------------------------------------------

void QtConsoleWidget::run_code(const QString &code)
{
    const std::string text = code.toStdString();
    waitFor(submit(
        [text](py::object &console) {
            console.attr("run")(text, false, false);
            return QVariant();
        },
        {}, interruptedCode(false)));
}

void QtConsoleWidget::run_code_from_gpt(const QString &code)
{
    run_code(code);
}

// The second parameter is ignored. It differs from run_code() in passing true as the second
// argument of the shell's run, as the start-up code does.
void QtConsoleWidget::execute_command(const QString &code, bool)
{
    const std::string text = code.toStdString();
    waitFor(submit(
        [text](py::object &console) {
            console.attr("run")(text, true, false);
            return QVariant();
        },
        {}, interruptedCode(false)));
}

// Returns at once and drops the ticket; the code waits its turn behind tasks submitted earlier.
void QtConsoleWidget::execute_nonblocking(const QString &code)
{
    const std::string text = code.toStdString();
    submit(
        [text](py::object &console) {
            console.attr("run_cell_raw")(text);
            return QVariant();
        },
        {}, interruptedCode(false));
}

// Writes straight to the text area, so output still held in the channel appears after this line.
void QtConsoleWidget::finish_execute_command()
{
    appendOutput(QStringLiteral("finish_execute_command\n"), QStringLiteral("stdout"));
}

void QtConsoleWidget::push_vars()
{
    submit([](py::object &console) {
        console.attr("push_vars")();
        return QVariant();
    });
}

void QtConsoleWidget::setcwd(const QString &folder)
{
    // The folder goes over as a str object, never as code.
    const std::string path = folder.toStdString();
    submit([path](py::object &console) {
        console.attr("chdir")(path);
        return QVariant();
    });
}

void QtConsoleWidget::prinfinfo()
{
    submit(
        [](py::object &console) {
            console.attr("run")("ld()", false, false);
            return QVariant();
        },
        {}, interruptedCode(false));
}

void QtConsoleWidget::request_restart_kernel()
{
    if (m_closed || !m_unavailable.isEmpty())
        return;
    // The interrupt comes before the reset is submitted. It reaches the tasks known at that
    // moment, so the old cell stops and the reset itself is not affected.
    stop_execution();
    removePrompt();
    // While this is false, clear() does not bring up a prompt that would take input for a shell
    // still being reset.
    m_ready = false;
    appendOutput(tr("Restarting the kernel...") + QLatin1Char('\n'), QStringLiteral("stdout"));
    submit(
        [](py::object &console) {
            console.attr("reset")();
            console.attr("push_vars")();
            console.attr("run")(startupCode().toStdString(), true, false);
            return QVariant(console.attr("shell").attr("execution_count").cast<int>());
        },
        [this](const QVariant &count) {
            // The number comes from the fresh shell. If the reset raised, the result is invalid
            // and counting starts again at 1.
            m_executionCount = count.isValid() ? count.toInt() : 1;
            m_ready = true;
            showPrompt();
        });
}

void QtConsoleWidget::stop_execution()
{
    // A runaway cell would hold the window until the program is killed, and killing it loses the
    // unsaved project.
    for (auto it = m_runtimeIds.cbegin(); it != m_runtimeIds.cend(); ++it)
        PythonRuntime::instance().interrupt(it.value());
    // A long call inside a C extension only stops when it returns: say so if it goes on.
    QTimer::singleShot(1000, this, [this, pending = m_inFlight] {
        for (quint64 ticket : pending)
            if (m_inFlight.count(ticket) && m_runtimeIds.contains(ticket) &&
                PythonRuntime::instance().isRunning(m_runtimeIds.value(ticket))) {
                appendOutput(tr("The running code is inside a long call and stops when that call returns.") +
                                 QLatin1Char('\n'),
                             QStringLiteral("stderr"));
                // One message is enough, even if several of the old tasks are still listed.
                return;
            }
    });
}

void QtConsoleWidget::consoleclose()
{
    if (m_closed)
        return;
    // Set before the waiting starts: the nested event loops can call back into this method, and
    // showPrompt() must not draw a prompt for a console that is closing.
    m_closed = true;
    stop_execution();
    waitUntilIdle();
    m_ready = false;
    waitFor(submit([](py::object &console) {
        // The object is null when creating the shell failed, and there is nothing to close then.
        // Setting it to None lets go of the shell here, on the interpreter thread.
        if (console) {
            console.attr("close")();
            console = py::none();
        }
        return QVariant();
    }));
}

// --- text area ------------------------------------------------------------------------------

void QtConsoleWidget::set_default_styles()
{
    setStyleSheet(default_dark_style_sheet);
}

void QtConsoleWidget::clear()
{
    // The typed input survives a clear; without a prompt the console would take no more input.
    const QString pending = m_promptShown ? input() : QString();
    QPlainTextEdit::clear();
    // Drops the remembered colours and unfinished escape sequences, so new output starts in its
    // stream's own colour.
    m_parsers.clear();
    m_promptPos = m_inputPos = 0;
    m_promptShown = false;
    // While a typed cell runs, m_typedTicket is not 0 and that cell's callback will show the
    // prompt, so none is drawn here.
    if (m_ready && !m_typedTicket) {
        showPrompt();
        setInput(pending);
    }
}

void QtConsoleWidget::print_text(const QString &text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, formatFor(QStringLiteral("stdout"), {}));
    // characterCount() includes the final block's end mark, so the last valid cursor position is
    // one less. Without a prompt both borders move there, and later output follows this text.
    if (!m_promptShown)
        m_promptPos = m_inputPos = document()->characterCount() - 1;
}

QTextCharFormat QtConsoleWidget::formatFor(const QString &stream, const AnsiStyle &style) const
{
    QTextCharFormat format;
    QColor colour = kForeground;
    if (stream == QLatin1String("stderr"))
        colour = Qt::red;
    else if (stream == QLatin1String("out-prompt"))
        colour = Qt::red;
    // A colour set by an escape sequence takes precedence over that of the stream, so a coloured
    // traceback on stderr keeps its colours and only its plain parts are red.
    if (style.colour >= 0)
        colour = kPalette[style.colour];
    format.setForeground(colour);
    if (style.bold)
        format.setFontWeight(QFont::Bold);
    return format;
}

// The stream name decides the treatment: pictures arrive as base64 lines, "out-prompt" is coloured
// by hand, and everything else goes through the escape parser.
void QtConsoleWidget::appendOutput(const QString &text, const QString &stream)
{
    if (stream == QLatin1String("image/png")) {
        insertImages(text);
        return;
    }
    if (stream == QLatin1String("out-prompt")) {
        // "Out[n]: " in red with a bold number, on a line of its own start.
        const qsizetype open = text.indexOf(QLatin1Char('['));
        const qsizetype close = text.indexOf(QLatin1Char(']'));
        QTextCharFormat red = formatFor(stream, {});
        QTextCharFormat bold = red;
        bold.setFontWeight(QFont::Bold);
        // "Out[12]: " is split into "Out[", a bold "12" and "]: ". Text without a proper pair of
        // brackets goes in whole, in plain red.
        if (open >= 0 && close > open) {
            insertAtPrompt(text.left(open + 1), red);
            insertAtPrompt(text.mid(open + 1, close - open - 1), bold);
            insertAtPrompt(text.mid(close), red);
        } else {
            insertAtPrompt(text, red);
        }
        return;
    }
    // Each stream has its own parser, made on first use, so a sequence cut in two by chunks is
    // completed even when text of another stream comes in between.
    for (const AnsiRun &run : m_parsers[stream].feed(text))
        insertAtPrompt(run.text, formatFor(stream, run.style));
}

void QtConsoleWidget::flushOutput()
{
    QList<QPair<QString, QString>> runs;
    {
        std::lock_guard lock(m_channel->mutex);
        // The list is swapped out under the lock and inserted after it is released, so the
        // interpreter thread does not wait for slow text layout. A flush that finds the list
        // empty, because taskDone() came first, does nothing.
        runs.swap(m_channel->runs);
        m_channel->flushQueued = false;
    }
    for (const auto &[stream, text] : runs)
        appendOutput(text, stream);
}

// Puts output above the prompt and whatever is typed behind it, then moves both borders by the
// same amount. Without a prompt both mark the end of the output, and text typed ahead lies behind
// them.
void QtConsoleWidget::insertAtPrompt(const QString &text, const QTextCharFormat &format)
{
    if (text.isEmpty())
        return;
    QScrollBar *bar = verticalScrollBar();
    // The view follows new output only if it was at the bottom already, give or take 4 steps, so
    // someone reading further up is not pulled away.
    const bool atBottom = bar->value() >= bar->maximum() - 4;
    const int before = document()->characterCount();
    QTextCursor cursor(document());
    cursor.setPosition(qMin(m_promptPos, document()->characterCount() - 1));
    cursor.insertText(text, format);
    // Old blocks may have gone (the block limit): count what the document grew by.
    const int grown = document()->characterCount() - before;
    // Say 10 characters go in but the block limit drops 6 from the top: the document grows by 4,
    // removed is 6, and a border at 100 moves to 100 + 10 - 6 = 104. Without the correction it
    // would land 6 characters too far.
    const int removed = int(text.size()) - grown;
    m_promptPos = qMax(0, m_promptPos + int(text.size()) - removed);
    m_inputPos = qMax(m_promptPos, m_inputPos + int(text.size()) - removed);
    if (atBottom)
        bar->setValue(bar->maximum());
}

void QtConsoleWidget::insertImages(const QString &base64Lines)
{
    // One picture per line; a picture wider than the text area is shown scaled to fit it.
    const int widest = std::max(64, viewport()->width() - 2 * int(document()->documentMargin()) - 8);
    for (const QString &line : base64Lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QImage image = QImage::fromData(QByteArray::fromBase64(line.toLatin1()), "PNG");
        if (image.isNull()) {
            insertAtPrompt(tr("(a picture that could not be read)") + QLatin1Char('\n'),
                           formatFor(QStringLiteral("stderr"), {}));
            continue;
        }
        if (image.width() > widest)
            image = image.scaledToWidth(widest, Qt::SmoothTransformation);
        QTextCharFormat picture;
        picture.setObjectType(ConsoleImageObject::Type);
        picture.setProperty(ConsoleImageObject::ImageProperty, image);
        // Qt draws a custom object in place of this one character, so a picture counts as length 1
        // in the position sums of insertAtPrompt().
        insertAtPrompt(QString(QChar::ObjectReplacementCharacter), picture);
        insertAtPrompt(QStringLiteral("\n"), formatFor(QStringLiteral("stdout"), {}));
    }
}

// Collects the pictures from the document itself: they come in reading order, at the scaled size
// shown, and those removed by clear() or the block limit are missing.
QList<QImage> QtConsoleWidget::images() const
{
    QList<QImage> out;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.objectType() == ConsoleImageObject::Type)
                out << f.property(ConsoleImageObject::ImageProperty).value<QImage>();
        }
    return out;
}

void QtConsoleWidget::showPrompt()
{
    // Several callbacks may ask for a prompt, so a second request is ignored rather than drawing
    // two.
    if (m_promptShown || m_closed)
        return;
    QTextCursor cursor(document());
    // Text typed ahead while the last cell ran moves behind the new prompt.
    cursor.setPosition(qMin(m_inputPos, document()->characterCount() - 1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    const QString typedAhead = cursor.selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    cursor.removeSelectedText();
    cursor.movePosition(QTextCursor::End);
    const QString before = document()->toPlainText();
    // Each cell starts on a line of its own, after one empty line.
    QString lead;
    // Text ending in "x" gets two line breaks, "x\n" gets one and "x\n\n" none; an empty document
    // gets none either, so the prompt starts at the top.
    if (!before.isEmpty() && !before.endsWith(QLatin1Char('\n')))
        lead = QStringLiteral("\n\n");
    else if (!before.isEmpty() && !before.endsWith(QLatin1String("\n\n")))
        lead = QStringLiteral("\n");
    cursor.insertText(lead, m_inputFormat);
    m_promptPos = cursor.position();
    QTextCharFormat lime;
    lime.setForeground(QColor("lime"));
    QTextCharFormat limeBold = lime;
    limeBold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("In ["), lime);
    cursor.insertText(QString::number(m_executionCount), limeBold);
    cursor.insertText(QStringLiteral("]: "), lime);
    // Returns to the input format, or the typed text would carry on in the prompt's lime.
    cursor.setCharFormat(m_inputFormat);
    m_inputPos = cursor.position();
    // Has to be set before setInput() below, which does nothing without a prompt.
    m_promptShown = true;
    if (!typedAhead.isEmpty()) {
        setTextCursor(cursor);
        // Text typed ahead is put back as editable input and is not run; the user still has to
        // press Return.
        setInput(typedAhead);
        return;
    }
    setTextCursor(cursor);
    setCurrentCharFormat(m_inputFormat);
    ensureCursorVisible();
}

// Removes the prompt together with the input behind it. Both borders then meet at the end, so
// output goes there and showPrompt() finds nothing typed ahead to carry over.
void QtConsoleWidget::removePrompt()
{
    if (!m_promptShown)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(m_promptPos);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_inputPos = m_promptPos;
    m_promptShown = false;
}

QString QtConsoleWidget::input() const
{
    if (!m_promptShown)
        return QString();
    QTextCursor cursor(document());
    cursor.setPosition(m_inputPos);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QStringList lines = cursor.selectedText().split(QChar::ParagraphSeparator);
    // The first line starts behind "In [n]: " and needs no stripping. A later line whose
    // continuation mark was damaged by editing is kept as it stands.
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (lines[i].startsWith(kContinuation))
            lines[i] = lines[i].mid(kContinuation.size());
    return lines.join(QLatin1Char('\n'));
}

// Replaces the whole input and is the counterpart of input(): "a\nb" is shown as "a" and "   ...:
// b", and input() gives "a\nb" back. The cursor ends up behind the last character.
void QtConsoleWidget::setInput(const QString &text)
{
    if (!m_promptShown)
        return;
    QTextCursor cursor(document());
    cursor.setPosition(m_inputPos);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const QStringList lines = text.split(QLatin1Char('\n'));
    QTextCharFormat lime;
    lime.setForeground(QColor("lime"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            cursor.insertText(QStringLiteral("\n"), m_inputFormat);
            cursor.insertText(kContinuation, lime);
        }
        cursor.insertText(lines[i], m_inputFormat);
    }
    setTextCursor(cursor);
    setFocus();
}

// --- typing ---------------------------------------------------------------------------------

void QtConsoleWidget::executeInput()
{
    const QString code = input();
    // Blank input and a repeat of the latest entry are not stored, so pressing Up does not step
    // through copies of one command.
    if (!code.trimmed().isEmpty() && (m_history.isEmpty() || m_history.last() != code))
        m_history.append(code);
    m_historyPos = int(m_history.size());
    m_historyDraft.clear();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"), m_inputFormat);
    // Both borders move below the finished input, so the cell's output appears under it and text
    // typed meanwhile counts as typed ahead.
    m_promptPos = m_inputPos = cursor.position();
    m_promptShown = false;
    const std::string text = code.toStdString();
    // The ticket marks a typed cell as running, which keeps clear() from drawing a prompt. The
    // flag of interruptedCode() is the same as run's last argument, so a stopped cell is treated
    // like a finished one.
    m_typedTicket =
        submit([text](py::object &console) { return QVariant(console.attr("run")(text, false, true).cast<int>()); },
               [this](const QVariant &count) {
                   m_typedTicket = 0;
                   // An invalid result means the shell itself failed; the old number stays, and
                   // the prompt returns all the same so that the console remains usable.
                   if (count.isValid())
                       m_executionCount = count.toInt();
                   showPrompt();
               },
               interruptedCode(true));
}

// Return first asks the shell whether the code is complete, then either runs it or opens a new
// line. The question goes through the task queue, so the answer comes later and typing is not
// blocked.
void QtConsoleWidget::tryExecute()
{
    const QString code = input();
    if (code.trimmed().isEmpty()) {
        executeInput();
        return;
    }
    const std::string text = code.toStdString();
    submit(
        [text](py::object &console) {
            return QVariant(QString::fromStdString(console.attr("check_complete")(text).cast<std::string>()));
        },
        [this, code](const QVariant &status) {
            // The user may have typed on or started the cell while the answer was on its way; an
            // answer about old text is dropped.
            if (!m_promptShown || input() != code)
                return;
            if (status.toString() == QLatin1String("incomplete")) {
                // The indentation of the last line, one level deeper after a colon.
                const QString last = code.section(QLatin1Char('\n'), -1);
                int indent = 0;
                while (indent < last.size() && last.at(indent) == QLatin1Char(' '))
                    ++indent;
                // "for i in x:" has indent 0 and gives 4, "    if a:" gives 4 + 4 = 8, and "    y
                // = (1," stays at 4.
                if (last.trimmed().endsWith(QLatin1Char(':')))
                    indent += 4;
                insertContinuation(indent);
            } else {
                // Any status other than "incomplete" runs the code, including the empty one left
                // when the check failed, so the shell reports the error itself.
                executeInput();
            }
        });
}

void QtConsoleWidget::insertContinuation(int indent)
{
    QTextCursor cursor = textCursor();
    // A cursor left in old output would open the new line there, outside the input, so it goes to
    // the end first.
    if (cursor.position() < m_inputPos)
        cursor.movePosition(QTextCursor::End);
    QTextCharFormat lime;
    lime.setForeground(QColor("lime"));
    cursor.insertText(QStringLiteral("\n"), m_inputFormat);
    cursor.insertText(kContinuation, lime);
    cursor.insertText(QString(indent, QLatin1Char(' ')), m_inputFormat);
    setTextCursor(cursor);
    setCurrentCharFormat(m_inputFormat);
}

void QtConsoleWidget::complete()
{
    QTextCursor cursor = textCursor();
    const QString line = cursor.block().text().left(cursor.positionInBlock());
    QString code = line;
    // On the first line the prompt is cut off: "In [3]: " is 8 characters long, so the code starts
    // at column 8. Only the current line up to the cursor is sent, not the lines above it.
    if (cursor.block().position() <= m_inputPos)
        code = line.mid(m_inputPos - cursor.block().position());
    else if (code.startsWith(kContinuation))
        code = code.mid(kContinuation.size());
    const std::string text = code.toStdString();
    const int position = cursor.position();
    submit(
        [text](py::object &console) {
            // The cursor position is counted in Python characters, not in bytes of the UTF-8 text:
            // "é" takes two bytes but has length 1.
            py::tuple result = console.attr("complete")(text, py::len(py::str(text)));
            QVariantList out;
            out.append(QString::fromStdString(result[0].cast<std::string>()));
            QStringList matches;
            for (py::handle m : result[1])
                matches.append(QString::fromStdString(m.cast<std::string>()));
            out.append(matches);
            return QVariant(out);
        },
        [this, position](const QVariant &result) {
            const QVariantList parts = result.toList();
            // A failed task gives an empty list, and a moved cursor means the matches belong to
            // another place; neither may change the input.
            if (parts.size() != 2 || !m_promptShown || textCursor().position() != position)
                return;
            const QString matched = parts[0].toString();
            const QStringList matches = parts[1].toStringList();
            if (matches.isEmpty())
                return;
            // The longest common start of the matches replaces the text being completed.
            QString common = matches.first();
            for (const QString &m : matches)
                while (!m.startsWith(common))
                    common.chop(1);
            QTextCursor c = textCursor();
            if (common.size() > matched.size()) {
                // The part already typed is selected and overwritten, so "re" becomes "read_c" and
                // not "reread_c".
                c.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, int(matched.size()));
                c.insertText(common, m_inputFormat);
                setTextCursor(c);
            } else if (matches.size() > 1) {
                // Nothing more can be filled in, so the candidates are listed above the prompt and
                // the input stays as it is.
                appendOutput(matches.join(QStringLiteral("  ")) + QStringLiteral("\n\n"), QStringLiteral("stdout"));
            }
        });
}

void QtConsoleWidget::walkHistory(int step)
{
    if (m_history.isEmpty())
        return;
    // A position equal to the size of the history stands for the line being written. It is saved
    // before leaving, so walking back down restores it.
    if (m_historyPos == m_history.size())
        m_historyDraft = input();
    // With 3 entries the position runs from 0 to 3: Up from 3 shows entry 2, Up at 0 stays, and
    // Down from 2 brings the draft back.
    const int next = qBound(0, m_historyPos + step, int(m_history.size()));
    if (next == m_historyPos)
        return;
    m_historyPos = next;
    setInput(next == m_history.size() ? m_historyDraft : m_history.at(next));
}

void QtConsoleWidget::moveIntoInput()
{
    QTextCursor cursor = textCursor();
    // The anchor is checked too, because a selection that starts in the output would let the next
    // key replace text above the prompt. Moving to the end also drops the selection.
    if (cursor.position() < m_inputPos || cursor.anchor() < m_inputPos) {
        cursor.movePosition(QTextCursor::End);
        setTextCursor(cursor);
    }
    setCurrentCharFormat(m_inputFormat);
}

bool QtConsoleWidget::event(QEvent *e)
{
    // Keys the dock's window would take as shortcuts belong to the console while it has focus.
    if (e->type() == QEvent::ShortcutOverride) {
        auto *key = static_cast<QKeyEvent *>(e);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Delete ||
            (key->key() == Qt::Key_L && key->modifiers() == Qt::ControlModifier) ||
            (key->key() == Qt::Key_C && key->modifiers() == Qt::ControlModifier)) {
            // Accepting the override tells Qt not to fire the shortcut; the key then arrives in
            // keyPressEvent() as an ordinary press.
            e->accept();
            return true;
        }
    }
    return QPlainTextEdit::event(e);
}

void QtConsoleWidget::keyPressEvent(QKeyEvent *e)
{
    const int key = e->key();
    // The keypad flag is masked out, otherwise Enter on the number pad would not count as a press
    // without modifiers below.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_C && mods == Qt::ControlModifier) {
        if (textCursor().hasSelection())
            copy();
        else
            stop_execution();  // nothing else could stop a runaway cell
        return;
    }
    if (key == Qt::Key_L && mods == Qt::ControlModifier) {
        clear();
        return;
    }
    // These keys only read or scroll, so they work anywhere in the document and do not move the
    // cursor into the input.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll) ||
        (mods & Qt::ControlModifier && (key == Qt::Key_Home || key == Qt::Key_End)) || key == Qt::Key_PageUp ||
        key == Qt::Key_PageDown) {
        QPlainTextEdit::keyPressEvent(e);
        return;
    }
    if (!m_promptShown) {
        // While a typed cell runs, the next input can be typed ahead; it runs once given a prompt.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab)
            return;
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            QPlainTextEdit::keyPressEvent(e);
            return;
        }
    }
    QTextCursor cursor = textCursor();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveIntoInput();
        // Ctrl adds a line without asking the shell, Shift runs the code even if it looks
        // incomplete, and a plain Return lets tryExecute() decide. Other combinations do nothing.
        if (mods == Qt::ControlModifier)
            insertContinuation(0);
        else if (mods == Qt::ShiftModifier)
            executeInput();
        else if (mods == Qt::NoModifier)
            tryExecute();
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (cursor.position() >= m_inputPos && mods == Qt::NoModifier) {
            const bool first = cursor.block().position() <= m_inputPos;
            const bool last = !cursor.block().next().isValid();
            // Up leaves the input only from its first line and Down only from the last; in between
            // the arrows move the cursor through a multi-line input as usual.
            if ((key == Qt::Key_Up && first) || (key == Qt::Key_Down && last)) {
                walkHistory(key == Qt::Key_Up ? -1 : 1);
                return;
            }
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    case Qt::Key_Tab:
        moveIntoInput();
        // At the start of a line, or right behind the continuation mark, Tab indents by four
        // spaces, since there is no word to complete.
        if (textCursor().block().text().left(textCursor().positionInBlock()).trimmed().isEmpty() ||
            textCursor().block().text().left(textCursor().positionInBlock()).endsWith(kContinuation))
            textCursor().insertText(QStringLiteral("    "), m_inputFormat);
        else
            complete();
        return;
    case Qt::Key_Backspace:
        // Stops at the start of the input so that the prompt cannot be deleted. With a selection
        // its earlier end counts, whichever way it was drawn.
        if (cursor.hasSelection() ? qMin(cursor.anchor(), cursor.position()) < m_inputPos
                                  : cursor.position() <= m_inputPos)
            return;
        break;
    case Qt::Key_Left:
        if (cursor.position() <= m_inputPos && mods == Qt::NoModifier)
            return;
        QPlainTextEdit::keyPressEvent(e);
        return;
    case Qt::Key_Home:
        // On the first line Home stops behind the prompt instead of at the margin, so the next key
        // typed does not land in front of the input.
        if (mods == Qt::NoModifier && cursor.block().position() <= m_inputPos && cursor.position() >= m_inputPos) {
            cursor.setPosition(m_inputPos);
            setTextCursor(cursor);
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
        return;
    case Qt::Key_Right:
    case Qt::Key_End:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        QPlainTextEdit::keyPressEvent(e);
        return;
    default:
        break;
    }
    if (!e->text().isEmpty() || key == Qt::Key_Delete || key == Qt::Key_Backspace || e->matches(QKeySequence::Paste) ||
        e->matches(QKeySequence::Cut)) {
        // Keys that change text pull a cursor standing in old output back to the end of the input,
        // so finished output cannot be edited.
        moveIntoInput();
        QTextCursor c = textCursor();
        if (c.hasSelection() && qMin(c.anchor(), c.position()) < m_inputPos)
            return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// Text is the only kind accepted, so a picture or other rich content on the clipboard is not
// pasted.
bool QtConsoleWidget::canInsertFromMimeData(const QMimeData *source) const
{
    return source->hasText();
}

void QtConsoleWidget::insertFromMimeData(const QMimeData *source)
{
    if (!m_promptShown || !source->hasText())
        return;
    moveIntoInput();
    QString text = source->text();
    // Windows line ends are reduced to one character first, or a carriage return would stay at the
    // end of each line passed to the shell.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (!text.contains(QLatin1Char('\n'))) {
        // A single line goes in at the cursor with the input format, so colours or fonts from the
        // source are not taken over.
        textCursor().insertText(text, m_inputFormat);
        return;
    }
    // Several lines go to the end of the input, with continuation prompts like typed ones.
    setInput(input() + text);
}

}  // namespace tvn::console
