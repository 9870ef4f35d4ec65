// The console over the embedded interpreter: typed input, output, tracebacks, interrupt,
// restart, the variable listing, the runners, and project data reaching Python without copies.
#include <QSet>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>
#include <QTimer>
#include <QWheelEvent>

#include "base/errors.h"
#include "base/executor.h"
#include "console/bridge.h"
#include "console/consolewidget.h"
#include "console/convert.h"
#include "console/pythonruntime.h"
#include "console/runners.h"
#include "plot/axes.h"
#include "plot/figure.h"
#include "plot/lines.h"
#include "shell/chartentry.h"
#include "shell/workbench.h"

// Has to sit in the global namespace, where QString is declared, since GoogleTest finds PrintTo by
// argument-dependent lookup. Without it a failed comparison would not show the strings as quoted,
// readable text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

using namespace tvn;
using namespace tvn::project;
using namespace tvn::shell;
using namespace tvn::console;
namespace py = pybind11;

namespace {

// Starts a console and runs the event loop until it is ready or gives a reason why it cannot be,
// for 60 seconds at most. EXPECT is used because ASSERT macros do not compile in a function that
// returns a value, so after a failed start the caller still gets a console. The names passed in
// are bound in the shell beside its own start names.
std::unique_ptr<QtConsoleWidget> startConsole(std::optional<ConsoleNamespace> names = ConsoleNamespace{})
{
    auto console = std::make_unique<QtConsoleWidget>(nullptr, std::move(names));
    // The unique_ptr owns the widget. If closing it deleted it as well, the pointer would delete
    // it a second time.
    console->setAttribute(Qt::WA_DeleteOnClose, false);
    console->resize(800, 600);
    // The reason counts as an end too, so a failed start is reported at once by the next check
    // instead of after the full timeout.
    EXPECT_TRUE(QTest::qWaitFor([&] { return console->isReady() || !console->unavailableReason().isEmpty(); }, 60000));
    EXPECT_EQ(console->unavailableReason(), QString());
    return console;
}

// What a run writes: the text area is cleared first, and its new prompt cut off again.
QString runAndRead(QtConsoleWidget &console, const QString &code)
{
    // run_code does not echo its code, so once the old text is gone only output and the new prompt
    // remain, and callers can compare the result exactly. The cut is at the last "In [", which
    // leaves an earlier one in the output alone; with no prompt found, left(-1) keeps the whole
    // text. Clearing also drops the pictures shown so far.
    console.clear();
    console.run_code(code);
    console.waitUntilIdle();
    const QString text = console.toPlainText();
    return text.left(text.lastIndexOf(QStringLiteral("In [")));
}

// Goes through the widget's key handling, unlike run_code, so prompts, indentation and history
// take part. It waits until the console is idle so that the next line is typed at the new prompt
// and not into a running cell. Pass ShiftModifier to run the input as it stands.
void typeAndReturn(QtConsoleWidget &console, const QString &line, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClicks(&console, line);
    QTest::keyClick(&console, Qt::Key_Return, mods);
    console.waitUntilIdle();
}

}  // namespace

TEST(Console, TypedInputShowsOutputPromptsAndHistory)
{
    auto console = startConsole();
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("IPython")));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("Pre-execution import")));
    EXPECT_TRUE(console->toPlainText().endsWith(QStringLiteral("In [1]: ")));

    // Two kinds of cell: print writes "42" and has no value, so no Out line follows, while the
    // bare expression gives "Out[2]: 43". Each typed cell takes one number, which leaves the
    // prompt at 3.
    typeAndReturn(*console, QStringLiteral("print(6 * 7)"));
    typeAndReturn(*console, QStringLiteral("6 * 7 + 1"));
    const QString text = console->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("In [1]: print(6 * 7)\n42\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("In [2]: 6 * 7 + 1\nOut[2]: 43\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("In [3]: ")));

    // Up brings the last input back; Return runs it again.
    QTest::keyClick(console.get(), Qt::Key_Up);
    EXPECT_EQ(console->input(), QStringLiteral("6 * 7 + 1"));
    QTest::keyClick(console.get(), Qt::Key_Down);
    // Down past the newest entry leaves the history again and gives back the empty input that was
    // there before Up.
    EXPECT_EQ(console->input(), QString());

    // Tab completes a unique name and lists several.
    console->run_code(QStringLiteral("zeta_value = 1\nomega_a = 1\nomega_b = 2"));
    // Only one name begins with "zeta_v", so Tab can finish it. "omega_" fits two names with no
    // longer common part, so there the input stays and the candidates are listed.
    QTest::keyClicks(console.get(), QStringLiteral("zeta_v"));
    QTest::keyClick(console.get(), Qt::Key_Tab);
    console->waitUntilIdle();
    EXPECT_EQ(console->input(), QStringLiteral("zeta_value"));
    console->setInput(QStringLiteral("omega_"));
    QTest::keyClick(console.get(), Qt::Key_Tab);
    console->waitUntilIdle();
    // The candidates stand on one line, two spaces apart, then a blank line and a fresh prompt
    // that carries the unfinished input on.
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("omega_a  omega_b\n\nIn [")));
    EXPECT_EQ(console->input(), QStringLiteral("omega_"));
    console->setInput(QString());

    // Input typed while a cell runs waits behind the next prompt.
    QTest::keyClicks(console.get(), QStringLiteral("import time; time.sleep(0.3); print('slept')"));
    // Sent by hand and not through typeAndReturn, which would wait for the cell to end. "ahead"
    // must be typed within the 0.3 seconds that the cell sleeps.
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(console.get(), QStringLiteral("ahead"));
    QTest::keyClick(console.get(), Qt::Key_Return);
    console->waitUntilIdle();
    // The Return pressed during the run did not run "ahead": the text is still waiting as input
    // and needs another Return.
    EXPECT_EQ(console->input(), QStringLiteral("ahead"));
    // The number shows that run_code takes none. Two typed cells led to prompt 3, run_code bound
    // the three names there, the sleeping cell was typed as 3, and the next prompt is 4.
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("slept\n\nIn [4]: ahead")))
        << console->toPlainText().toStdString();
    // Empties the line so that the "1" typed below is the whole input when it is compared.
    console->setInput(QString());

    // Text typed with the cursor in the history goes to the input, and the history stays.
    QTextCursor cursor = console->textCursor();
    // Position 0 is the first character of the banner, well before the prompt. The key typed there
    // must move to the input line, and the first 20 characters must stay as they were.
    cursor.setPosition(0);
    console->setTextCursor(cursor);
    QTest::keyClicks(console.get(), QStringLiteral("1"));
    EXPECT_EQ(console->input(), QStringLiteral("1"));
    EXPECT_TRUE(console->toPlainText().startsWith(text.left(20)));
}

TEST(Console, TypedPythonIsColouredButNotThePromptOrTheOutput)
{
    auto console = startConsole();
    typeAndReturn(*console, QStringLiteral("print(41 + 1)"));
    QTest::keyClicks(console.get(), QStringLiteral("x = 3  # note"));
    // Reads the formats from the block's layout, where a syntax highlighter keeps its colours, and
    // not from the character formats of the document. The result is a set, so a colour used for
    // several tokens counts once.
    auto coloursIn = [](const QTextBlock &block) {
        QSet<QString> colours;
        for (const QTextLayout::FormatRange &r : block.layout()->formats())
            colours << r.format.foreground().color().name();
        return colours;
    };
    // Prompt and input share the last block, so format positions count from the start of the
    // prompt. That is why the loop below compares them with the place where "x = 3" begins.
    const QTextBlock input = console->document()->lastBlock();
    ASSERT_TRUE(input.text().endsWith(QStringLiteral("x = 3  # note")));
    const QSet<QString> colours = coloursIn(input);
    EXPECT_TRUE(colours.contains(QStringLiteral("#75715e"))) << "the comment";
    EXPECT_TRUE(colours.contains(QStringLiteral("#f92672"))) << "the operator";
    // the prompt's number is not coloured as a number, nor is the output "42"
    for (const QTextLayout::FormatRange &r : input.layout()->formats())
        EXPECT_GE(r.start, int(input.text().indexOf(QStringLiteral("x = 3"))));
    // The output line is the block whose text is exactly "42". The input line has the prompt and
    // "print(41 + 1)" in it and so does not match.
    for (QTextBlock b = console->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text() == QStringLiteral("42")) {
            EXPECT_TRUE(b.layout()->formats().isEmpty());
        }
    }
    console->setInput(QString());
}

TEST(Console, MultiLineInputRunsOnceComplete)
{
    auto console = startConsole();
    // The colon leaves the statement open, so Return adds a continuation prompt with four spaces
    // of indent instead of running it. The body typed next therefore needs no spaces of its own.
    typeAndReturn(*console, QStringLiteral("for i in range(3):"));
    EXPECT_TRUE(console->toPlainText().endsWith(QStringLiteral("   ...:     ")));
    typeAndReturn(*console, QStringLiteral("print(i * 10)"));
    // A complete body line does not run the loop yet, since more lines could follow; the Return on
    // the empty line below ends it. The check looks for 10 alone on a line because the typed text
    // "i * 10" has a 10 as well.
    EXPECT_FALSE(console->toPlainText().contains(QStringLiteral("\n10\n")));
    QTest::keyClick(console.get(), Qt::Key_Return);
    console->waitUntilIdle();
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("0\n10\n20\n"))) << console->toPlainText().toStdString();

    // Ctrl+Return breaks the line; Shift+Return runs what is there.
    QTest::keyClicks(console.get(), QStringLiteral("a = 1"));
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ControlModifier);
    // The first line was left with Ctrl+Return, so both lines are one cell. Shift+Return runs it
    // at once, and the print sees a = 1 and writes 2.
    typeAndReturn(*console, QStringLiteral("print(a + 1)"), Qt::ShiftModifier);
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("   ...: print(a + 1)\n2\n")));
}

TEST(Console, ExceptionShowsTracebackAndConsoleGoesOn)
{
    auto console = startConsole();
    // The whole function is put in as one input and run with Shift+Return, so no continuation
    // prompts or automatic indents get in the way. The call is a separate cell, and its traceback
    // must still quote the source line typed earlier.
    console->setInput(QStringLiteral("def f():\n    return 1 / 0\n"));
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ShiftModifier);
    console->waitUntilIdle();
    typeAndReturn(*console, QStringLiteral("f()"));
    const QString text = console->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("ZeroDivisionError"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("return 1 / 0")));
    EXPECT_FALSE(text.contains(QChar(0x1b)));  // colour codes became formats
    typeAndReturn(*console, QStringLiteral("print('still here')"));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("still here\n")));
}

TEST(Console, InterruptStopsALoopWithinASecond)
{
    auto console = startConsole();
    // Counts timer events on the GUI thread. They arrive only while its event loop turns, so a
    // rising count shows that the endless loop does not hold the GUI.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    QTest::keyClicks(console.get(), QStringLiteral("while True: pass"));
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ShiftModifier);
    // the GUI goes on while the endless loop runs
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 5; }, 20000));
    EXPECT_TRUE(console->isBusy());
    // the loop never ends by itself: only the stop frees the shell
    QTest::keyClick(console.get(), Qt::Key_C, Qt::ControlModifier);
    // ASSERT and not EXPECT: typeAndReturn below waits until the console is idle, which would not
    // come about with the loop still running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !console->isBusy(); }, 20000)) << "the loop still runs";
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("KeyboardInterrupt")));
    typeAndReturn(*console, QStringLiteral("print('alive')"));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("alive\n")));

    // Closing stops running code first, then drops the shell.
    QTest::keyClicks(console.get(), QStringLiteral("while True: pass"));
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ShiftModifier);
    // Gives the loop time to start, so that closing meets running code and not a task still in the
    // queue.
    QTest::qWait(100);
    // without the stop, closing would wait forever
    console->consoleclose();
    EXPECT_FALSE(console->isBusy());
    // A new shell in the same process must still work after the close. It uses np without an
    // import, since the start command has bound it, and 0 + 1 + 2 gives 3.
    auto fresh = startConsole();
    EXPECT_EQ(runAndRead(*fresh, QStringLiteral("print(np.arange(3).sum())")), QStringLiteral("3\n"));
}

// Ctrl-C while code waits behind running code: the running code stops, and the waiting code
// never runs and is shown interrupted as well. Code given after the interrupt runs.
TEST(Console, InterruptAlsoStopsCodeStillWaiting)
{
    // Order matters here: the loop occupies the shell, the assignment is queued behind it, and a
    // single Ctrl+C must settle both.
    auto console = startConsole();
    // Drops the banner and start text, so that the tracebacks counted below come from this test's
    // two pieces of code.
    console->clear();
    QTest::keyClicks(console.get(), QStringLiteral("while True: pass"));
    QTest::keyClick(console.get(), Qt::Key_Return, Qt::ShiftModifier);
    console->execute_nonblocking(QStringLiteral("waiting_ran = True"));
    QTest::qWait(200);
    ASSERT_TRUE(console->isBusy());
    QTest::keyClick(console.get(), Qt::Key_C, Qt::ControlModifier);
    console->waitUntilIdle();
    const QString text = console->toPlainText();
    // One traceback belongs to the loop, the other to the assignment that was still waiting. The
    // next line runs after the interrupt, so it proves that the interrupt does not reach later
    // code, and its "False" that the assignment was not made.
    EXPECT_EQ(text.count(QStringLiteral("Traceback (most recent call last)")), 2) << text.toStdString();
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print('waiting_ran' in globals())")), QStringLiteral("False\n"));
}

// The runtime's rule for a task interrupted before its turn: one with an `interrupted` call gets
// that call instead of running; one without (the console's own machinery) runs all the same.
TEST(PythonRuntime, TasksInterruptedBeforeTheyStart)
{
    auto console = startConsole();  // the interpreter is up
    PythonRuntime &rt = PythonRuntime::instance();
    // The flag and the counters are shared with the runtime's thread, hence atomic. The tasks hold
    // them by reference, so the wait further down must see the tasks through before these locals
    // go out of scope.
    std::atomic<bool> release{false};
    std::atomic<int> ran{0}, stoodIn{0}, plain{0};
    // Blocks the queue until `release` is set, so the three tasks after it are certain to be
    // waiting when the interrupts come. A task starts with the GIL held; this one gives it up
    // while it spins, so that other Python work is not held up.
    rt.submit({[&] {
                   py::gil_scoped_release unlocked;
                   while (!release)
                       std::this_thread::sleep_for(std::chrono::milliseconds(1));
               },
               {},
               {}});
    // The first callable is the work, the third the `interrupted` call. `user` and `later` have
    // both and share their counters, while `own` has only the work and counts in `plain`.
    const auto user = rt.submit({[&] { ++ran; }, {}, [&] { ++stoodIn; }});
    const auto own = rt.submit({[&] { ++plain; }, {}, {}});
    const auto later = rt.submit({[&] { ++ran; }, {}, [&] { ++stoodIn; }});
    // Both interrupts have to be given before `release` is set. Afterwards the tasks could already
    // have started, and the test would be about stopping running code instead.
    rt.interrupt(user);
    rt.interrupt(own);
    release = true;
    // `user` and `later` add one each to ran + stoodIn, whichever way they end, so a sum of 2 with
    // plain at 1 means that all three were dealt with. The checks below then tell which way each
    // went.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ran + stoodIn == 2 && plain == 1; }, 10000));
    EXPECT_EQ(stoodIn, 1);  // `user` stood in for by its call
    EXPECT_EQ(ran, 1);      // `later`, never interrupted, ran
    EXPECT_EQ(plain, 1);
    EXPECT_FALSE(rt.isRunning(later));
}

TEST(Console, RestartClearsTheNamespaceAndKeepsTheStartNames)
{
    auto console = startConsole();
    console->run_code(QStringLiteral("zz = 7"));
    // The restart drops the names bound so far and then runs the start command again. That is why
    // zz is gone while np, pd and plt can be used without an import.
    console->request_restart_kernel();
    console->waitUntilIdle();
    EXPECT_TRUE(console->toPlainText().endsWith(QStringLiteral("In [1]: ")));
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print('zz' in globals(), np.__name__, pd.__name__, plt.__name__)")),
              QStringLiteral("False numpy pandas matplotlib.pyplot\n"));
}

TEST(Console, NamespaceStartCommandAndSeparateShells)
{
    // A namespace is a list of pairs of a name and a C++ callable, which gets the positional and
    // keyword arguments of the Python call and returns a Python object.
    ConsoleNamespace names{{QStringLiteral("one"), [](py::args, py::kwargs) -> py::object { return py::int_(1); }}};
    auto first = startConsole(names);
    // Both consoles live in one interpreter, but each shell has its own globals: neither the
    // function `one` nor the name bound by the first may show up in the second.
    auto second = startConsole();
    first->run_code(QStringLiteral("only_first = one()"));
    // Also shows that the start command bound matplotlib and sys, that figures go to the console's
    // own backend, and that sys.executable names a Python program although the interpreter is
    // embedded in this one.
    EXPECT_EQ(runAndRead(*first, QStringLiteral("print(only_first, matplotlib.get_backend(), sys.executable)")),
              QStringLiteral("1 module://tarvena_console.backend /usr/bin/python3\n"));
    EXPECT_EQ(runAndRead(*second, QStringLiteral("print('only_first' in globals(), 'one' in globals())")),
              QStringLiteral("False False\n"));
    // No Qt binding was loaded, and input() does not wait for a terminal.
    EXPECT_EQ(
        runAndRead(*second,
                   QStringLiteral("import sys\nprint([m for m in sys.modules if m.startswith(('PyQt', 'PySide'))])\n"
                                  "try:\n    input()\nexcept EOFError:\n    print('eof')")),
        QStringLiteral("[]\neof\n"));
    // The listing shows what was bound after the shell started, in that order.
    const QString listing = runAndRead(*first, QStringLiteral("ld()"));
    // Picks the names out of the printed table. A row pads its name and type with runs of spaces,
    // while the value stands on a line of its own, so lines with three spaces in a row are taken,
    // except the header. The name is the part before the first space.
    QStringList names2;
    for (const QString &line : listing.split('\n'))
        if (line.contains(QStringLiteral("   ")) && !line.startsWith(QStringLiteral("Variable")))
            names2 << line.section(' ', 0, 0);
    // The given functions come first, then the names of the start command, and last what the user
    // bound.
    EXPECT_EQ(names2, (QStringList{"one", "np", "plt", "pd", "ld", "sys", "os", "matplotlib", "only_first"}))
        << listing.toStdString();
}

// The banner names the functions the console has, and each has its docstring.
TEST(Console, BannerListsTheConsolesOwnFunctionsWithTheirDocs)
{
    // One function that returns None serves for all names, so the signatures and docstrings
    // expected below can come only from the names it is bound to.
    auto fn = [](py::args, py::kwargs) -> py::object { return py::none(); };
    auto main = startConsole(ConsoleNamespace{{QStringLiteral("getpj"), fn}, {QStringLiteral("addtb"), fn}});
    const QString banner = main->toPlainText();
    EXPECT_TRUE(banner.contains(QStringLiteral("    getpj(\"folder,Table,name\") -> dict of DataFrames")))
        << banner.toStdString();
    EXPECT_TRUE(banner.contains(QStringLiteral("    addtb(data, tablename=None)")));
    for (const char *absent : {"getrawdata", "getsignal", ".exe", "pip install"})
        EXPECT_FALSE(banner.contains(QString::fromLatin1(absent))) << absent;
    // Takes the first six characters of the docstring's first line, "getpj(", so the rest of the
    // help text can change without touching this test.
    EXPECT_EQ(runAndRead(*main, QStringLiteral("print(getpj.__doc__.splitlines()[0][:6])")),
              QStringLiteral("getpj(\n"));

    // the toolbox console keeps its help text
    auto toolbox = startConsole(ConsoleNamespace{{QStringLiteral("getrawdata"), fn}});
    // startConsole differs only in the names it gets, so it is the namespace, here with getrawdata
    // in it, that decides between the two banners.
    EXPECT_TRUE(toolbox->toPlainText().contains(QtConsoleWidget::tips));
}

TEST(Console, VariableListing)
{
    auto console = startConsole();
    // Calls the listing on a stub object whose user_ns holds just the given values, so that
    // nothing from the real shell shows up in the table. The second argument is the dictionary of
    // names to leave out.
    auto listing = [&](const QString &values) {
        return runAndRead(*console, QStringLiteral("import tarvena_console as t\n"
                                                   "class S: pass\n"
                                                   "s = S()\n"
                                                   "s.user_ns = {%1}\n"
                                                   "t.prinfinfo(s, {'known': 0})")
                                        .arg(values));
    };
    // 'known' is left out although its value is 1 here and 0 in the second dictionary: names are
    // compared, not values. A number is shown as it is, a list by its length.
    EXPECT_EQ(listing(QStringLiteral("'a': 5, 'xs': [1, 2, 3], 'known': 1")),
              QStringLiteral("Variable   Type    Data/Info\n----------------------------\n"
                             "a          int    \n5\nxs         list   \nn=3\n"));
    struct Case {
        const char *value;
        const char *data;
    };
    // Sits on both sides of each limit. An array of 99999 bytes shows bytes only, while 100000
    // adds kilobytes, 100000 / 1024 = 97.65625, and 1048576 = 1024 * 1024 changes to "1.0 Mb". A
    // string of 49 characters is shown whole, one of 50 as its first and last 25 with "<...>"
    // between. A newline in a string is escaped, so that it cannot break the table.
    const Case cases[] = {
        {"np.zeros((3, 4))", "3x4: 12 elems, type `float64`, 96 bytes\n"},
        {"np.zeros(5)", "5: 5 elems, type `float64`, 40 bytes\n"},
        {"np.float64(1.0) * np.ones(())", "1.0\n"},  // a numpy scalar is no array
        {"np.array(2.0)", ": 1 elems, type `float64`, 8 bytes\n"},
        {"np.zeros(99999, 'u1')", "99999: 99999 elems, type `uint8`, 99999 bytes\n"},
        {"np.zeros(100000, 'u1')", "100000: 100000 elems, type `uint8`, 100000 bytes\n(97.65625 kb)\n"},
        {"np.zeros(1048576, 'u1')", "1048576: 1048576 elems, type `uint8`, 1048576 bytes\n(1.0 Mb)\n"},
        {"'x' * 49", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n"},
        {"'a' * 25 + 'b' * 25", "aaaaaaaaaaaaaaaaaaaaaaaaa<...>bbbbbbbbbbbbbbbbbbbbbbbbb\n"},
        {"'one\\ntwo'", "one\\ntwo\n"},
    };
    for (const Case &c : cases) {
        const QString out = listing(QStringLiteral("'v': %1").arg(QLatin1String(c.value)));
        // `v` is the only name listed, so the output must end with its data, whatever the header
        // and padding look like.
        EXPECT_TRUE(out.endsWith(QLatin1String(c.data))) << c.value << " -> " << out.toStdString();
    }
    // Names starting "_i" are hidden, "_" is not; with nothing to list the call fails first.
    EXPECT_TRUE(listing(QStringLiteral("'_index': 1, '_': 2")).contains(QStringLiteral("\n_          int    \n2\n")));
    // "_ih" is hidden, so the listing is left with no rows. The call raises before it has printed
    // a header, which the two checks below tell apart from an empty table.
    const QString empty = listing(QStringLiteral("'_ih': 1"));
    EXPECT_TRUE(empty.contains(QStringLiteral("ValueError"))) << empty.toStdString();
    EXPECT_FALSE(empty.contains(QStringLiteral("Variable ")));
    // Of the four names in `a` only 'a' stays: 'b' is also in `b`, and "_ih" and "_i2" start with
    // "_i". The lengths 4 and 1 show that the result is a new dictionary and neither argument was
    // changed.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("a = {'a': 1, '_ih': 2, 'b': 3, '_i2': 4}\nb = {'b': 0}\n"
                                                  "print(t.dictionarIntersetction(a, b), len(a), len(b))")),
              QStringLiteral("{'a': 1} 4 1\n"));
}

TEST(Console, ScriptRunnerReportsOnlyFailuresOfTheShell)
{
    auto console = startConsole();
    struct Case {
        const char *code;
        int errors;
        const char *error;
    };
    // Both cases expect no error. An exception raised by the script is shown as a traceback in the
    // console and counts as a normal end; `error` is kept for a failure of the shell itself.
    const Case cases[] = {{"print('hi')", 0, ""}, {"1 / 0", 0, ""}};
    for (const Case &c : cases) {
        ScriptRunner runner(console->kernel(), QString::fromUtf8(c.code));
        std::atomic<int> finished = 0, errors = 0;
        std::atomic<bool> onWorker = false;
        // Connected without a receiver object, the lambda runs directly on the thread that emits.
        // So it can tell that the signal comes from the worker, and the variables it writes must
        // be atomic.
        QObject::connect(&runner, &ScriptRunner::finished, [&] {
            ++finished;
            onWorker = QThread::currentThread() != qApp->thread();
        });
        QObject::connect(&runner, &ScriptRunner::error, [&](const QString &) { ++errors; });
        // On a worker, as the toolbox runs it.
        Job *job = startJob(QStringLiteral("script"), [&](JobContext &) {
            runner.run();
            return QVariant();
        });
        QSignalSpy ended(job, &Job::ended);
        // Runs the event loop here until the job ends. The job uses `runner` by reference, so the
        // runner must not go out of scope earlier.
        ASSERT_TRUE(ended.wait(20000));
        EXPECT_EQ(finished, 1) << c.code;
        EXPECT_TRUE(onWorker);
        EXPECT_EQ(errors, c.errors) << c.code;
    }
    console->waitUntilIdle();
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("hi\n")));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("ZeroDivisionError")));

    // The shell itself failing: error with its text, then finished.
    console->run_code(QStringLiteral("def broken(*a, **k):\n    raise RuntimeError('boom')\n"
                                     "get_ipython().run_cell = broken"));
    ScriptRunner runner(console->kernel(), QStringLiteral("print(1)"));
    QStringList events;
    QObject::connect(&runner, &ScriptRunner::error, [&](const QString &text) { events << "error " + text; });
    QObject::connect(&runner, &ScriptRunner::finished, [&] { events << "finished"; });
    runner.run();  // on the GUI thread it waits in an event loop
    // The order is part of the contract: a listener has the error text before it hears that the
    // run is over. The text is the bare message, without the exception type that
    // execute_nonblocking prints.
    EXPECT_EQ(events, (QStringList{"error boom", "finished"}));
}

TEST(Console, NonBlockingRunsReturnAtOnceAndShowShellFailures)
{
    auto console = startConsole();
    console->clear();
    console->execute_nonblocking(QStringLiteral("import time\ntime.sleep(0.3)\nprint('late')"));
    // Checked straight after the call, while the script sleeps for 0.3 seconds: the console is
    // already busy and nothing has been printed yet.
    EXPECT_TRUE(console->isBusy());
    EXPECT_FALSE(console->toPlainText().contains(QStringLiteral("late")));
    console->waitUntilIdle();
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("late\n")));
    // Prints its own name as a line of its own, while print_text adds the text without a newline,
    // which is why the last check can use endsWith.
    console->finish_execute_command();
    console->print_text(QStringLiteral("printed"));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("late\nfinish_execute_command\n")));
    EXPECT_TRUE(console->toPlainText().endsWith(QStringLiteral("printed")));

    // Replaces run_cell on this shell's object, so the next cell fails in the shell and not in
    // user code. There is no runner here to report it, so the failure has to show up as text in
    // the console.
    console->run_code(QStringLiteral("def broken(*a, **k):\n    raise RuntimeError('boom')\n"
                                     "get_ipython().run_cell = broken"));
    console->execute_nonblocking(QStringLiteral("print(1)"));
    console->waitUntilIdle();
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("RuntimeError: boom\n")));
}

TEST(Console, FileRunnerCapturesOutputAndRestoresTheStreams)
{
    auto console = startConsole();
    QTemporaryDir dir;
    // Takes bytes and not a string, so that a test file can hold invalid UTF-8. The file is closed
    // when the lambda returns and is complete on disk before the runner opens it.
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    // Runs on the GUI thread, where run() returns only when the file is done. The result must come
    // exactly once, also on a failure; value(0) gives an empty string if none came, instead of
    // going out of range.
    auto run = [&](const QString &path) {
        FileRunner runner(console->kernel(), path);
        QStringList results;
        QObject::connect(&runner, &FileRunner::finished, [&](const QString &text) { results << text; });
        runner.run();
        EXPECT_EQ(results.size(), 1);
        return results.value(0);
    };
    EXPECT_EQ(run(write("abc.py", "print('abc')\n")), QStringLiteral("abc\n"));
    // The runner redirects the output while the file runs. This print would not reach the console
    // if the streams had not been put back.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print('back')")), QStringLiteral("back\n"));
    // A file without output gives an empty string. Its names stay in the shell, as the next line
    // shows by printing x.
    EXPECT_EQ(run(write("x.py", "x = 5\n")), QString());
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print(x)")), QStringLiteral("5\n"));
    // A file that cannot be read is reported through `finished` as well, as this prefix followed
    // by Python's message, so a caller has one place to look for the result.
    const QString prefix = QString::fromUtf8("读取文件错误: ");
    EXPECT_TRUE(run(dir.filePath(QStringLiteral("missing.py"))).startsWith(prefix + "[Errno 2]"));
    // The byte 0xE9 is a letter in Latin-1, but in UTF-8 it opens a sequence of several bytes. The
    // "t" after it cannot continue that sequence, so decoding fails.
    EXPECT_TRUE(run(write("latin1.py", "s = '\xe9t\xe9'\n")).startsWith(prefix + "'utf-8' codec can't decode"));
    // A traceback of the file's code is captured too.
    EXPECT_TRUE(run(write("raise.py", "1 / 0\n")).contains(QStringLiteral("ZeroDivisionError")));
    // The whole file runs, however large.
    const QByteArray big = "# " + QByteArray(17 << 20, 'x') + "\nprint('big')\n";
    // The comment line alone is 17 * 1024 * 1024 = 17825792 characters, and the print comes after
    // it, so "big" appears only if the file was read to its end. left(200) keeps the message short
    // should the check fail.
    EXPECT_EQ(run(write("big.py", big)).left(200), QStringLiteral("big\n"));
}

TEST(Console, ProjectDataArrivesReadOnlyWithoutCopies)
{
    const SampleArray time = SampleArray(std::vector<double>(1000000, 0.5));
    // Not const, and captured by reference in the accessors: each getrawdata() hands out what
    // `current` holds at the time of the call, which the replacements below depend on.
    SampleArray current = SampleArray(std::vector<double>(1000000, 2.0));
    const Frame sheet({Column::fromDoubles(std::vector<double>{1.5, 2.5}),
                       Column::fromInt64(std::vector<int64_t>{3, 4}),
                       Column::fromStrings({QStringLiteral("a"), QStringLiteral("b")})},
                      QVariantList{QStringLiteral("x"), QStringLiteral("n"), QStringLiteral("s")});
    ToolboxAccessors accessors;
    accessors.readrawdata = [&] { return std::pair{time, current}; };
    accessors.readfitdata = [&] { return std::pair{time, time}; };
    // The KeyError thrown here in C++ has to arrive in Python as its KeyError, so that a script
    // can catch it. The message brings its quotes along, and the text printed below must show them
    // just once.
    accessors.readsignal = [&](const QString &name) {
        if (name != QLatin1String("s1"))
            throw KeyError(QStringLiteral("'%1'").arg(name));
        return SignalData{time, current, std::nullopt, sheet};
    };
    accessors.get_checked_list = [] { return QStringList{QStringLiteral("s1")}; };
    accessors.getresultsheet = [&] { return std::pair{sheet, Dict{{QStringLiteral("fs"), 250000}}}; };
    accessors.spectrumpickformlist = [] { return QStringList{QStringLiteral("s1"), QStringLiteral("s2")}; };
    accessors.spectrumpickforminfo = [] { return Dict{{QStringLiteral("fs"), 250000.0}}; };
    accessors.get_filtered_datalist = [] { return QStringList{}; };

    auto console = startConsole(toolboxNamespace(accessors));
    // Gives an address in decimal, the way Python prints the integer in __array_interface__. Equal
    // numbers mean that numpy looks at the very same buffer, which comparing values could not
    // prove.
    const auto address = [](const void *p) { return QString::number(quintptr(p)); };
    EXPECT_EQ(
        runAndRead(*console, QStringLiteral("t, i = getrawdata()\n"
                                            "print(i.__array_interface__['data'][0], i.flags.writeable, i.shape)\n"
                                            "try:\n    i[0] = 1\nexcept ValueError as e:\n    print(e)")),
        QStringLiteral("%1 False (1000000,)\nassignment destination is read-only\n")
            .arg(address(current.view().data())));
    // The array keeps its buffer when the project replaces the samples.
    current = SampleArray(std::vector<double>(3, 0.0));
    // 1000000 samples of 2.0 give 2000000.0, so `i` still reads the old buffer. The array must
    // keep that buffer alive by itself, as `current` has let go of it.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print(i.sum())")), QStringLiteral("2000000.0\n"));
    // Single-precision samples reach numpy as they are held: float32, in their own buffer.
    current = SampleArray::fromFloat32(std::vector<float>{1.5f, 2.25f});
    // 1.5 and 2.25 can be held exactly in single precision, so the printed list matches to the
    // digit. The address rules out a conversion to float64 on the way.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("t, f = getrawdata()\n"
                                                  "print(f.dtype, f.__array_interface__['data'][0], f.tolist())")),
              QStringLiteral("float32 %1 [1.5, 2.25]\n").arg(address(current.view().data())));

    // Covers the frame column by column: the doubles share the sheet's own buffer, integers stay
    // int64, and text arrives as Python strings. A write through iloc is refused, so a script
    // cannot change the project's sheet behind its back.
    EXPECT_EQ(
        runAndRead(*console, QStringLiteral("df, info = getsheet()\n"
                                            "print(type(df).__name__, list(df.columns), info)\n"
                                            "print(df['x'].values.__array_interface__['data'][0])\n"
                                            "print(df['n'].dtype, df['s'].tolist())\n"
                                            "try:\n    df.iloc[0, 0] = 9\nexcept ValueError as e:\n    print(e)")),
        QStringLiteral("DataFrame ['x', 'n', 's'] {'fs': 250000}\n%1\nint64 ['a', 'b']\n"
                       "assignment destination is read-only\n")
            .arg(address(sheet.column(0).doubles().data())));
    // The missing fitdata, nullopt in C++, becomes None, and its key is still there. The sheet
    // comes as a frame of two rows and three columns.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("s = getsignal('s1')\n"
                                                  "print(sorted(s), s['fitdata'], s['fitresult'].shape)\n"
                                                  "print(getcheckeddatalist(), spectrumpickformlist(), "
                                                  "get_filtered_datalist(), spectrumpickforminfo())\n"
                                                  "try:\n    getsignal('nope')\nexcept KeyError as e:\n    print(e)")),
              QStringLiteral("['fitdata', 'fitresult', 'rawdata', 'rawtime'] None (2, 3)\n"
                             "['s1'] ['s1', 's2'] [] {'fs': 250000.0}\n'nope'\n"));
    accessors.getresultsheet = nullptr;
    // A missing accessor is refused when the namespace is built, and not later when a script calls
    // the function.
    EXPECT_THROW(toolboxNamespace(accessors), ValueError);
}

TEST(Console, DataFromPythonIsCopiedIntoAFrame)
{
    std::optional<Frame> taken;
    // `take` stores the converted frame in a local of the test, so the C++ side can be looked at
    // after the cell. If the conversion throws, `taken` stays empty and the ASSERT below ends the
    // test.
    ConsoleNamespace names{{QStringLiteral("take"), [&](py::args args, py::kwargs) -> py::object {
                                taken = frameFromPython(args[0]);
                                return py::none();
                            }}};
    auto console = startConsole(names);
    console->run_code(
        QStringLiteral("take(pd.DataFrame({'f': [1.5, np.nan], 'i': [1, 2], 'b': [True, False], 's': ['x', None],"
                       " 't': pd.to_datetime(['2024-01-02', '2024-01-03']), 'c': pd.Categorical(['u', 'v'])},"
                       " index=[10, 20]))"));
    ASSERT_TRUE(taken.has_value());
    const Frame &f = *taken;
    ASSERT_EQ(f.columnCount(), 6);
    EXPECT_EQ(f.column(0).dtype(), DType::Float64);
    EXPECT_EQ(f.column(0).doubles()[0], 1.5);
    // Missing values follow the column: NaN stays a NaN among doubles, while None in a text column
    // becomes a null entry.
    EXPECT_TRUE(std::isnan(f.column(0).doubles()[1]));
    EXPECT_EQ(f.column(1).int64s()[1], 2);
    EXPECT_EQ(f.column(2).dtype(), DType::Bool);
    EXPECT_EQ(f.column(3).dtype(), DType::Object);
    EXPECT_TRUE(f.column(3).objects()[1].isNull());
    EXPECT_EQ(f.column(4).dtype(), DType::DateTime64);
    // Date-times are held as nanoseconds since 1970: 2024-01-02 is 1704153600 seconds, times
    // 1000000000.
    EXPECT_EQ(f.column(4).datetimes()[0], 1704153600000000000LL);
    EXPECT_EQ(f.column(5).dtype(), DType::Category);
    EXPECT_EQ(f.index().toList(), (QVariantList{10, 20}));
    EXPECT_EQ(f.columns().toList(), (QVariantList{"f", "i", "b", "s", "t", "c"}));
    // A list of rows goes through pandas' own constructor.
    console->run_code(QStringLiteral("take([[1, 'a'], [2, 'b']])"));
    // Without names pandas numbers the columns 0 and 1 and gives the rows a range index, which
    // must arrive as a range and not as a list of numbers.
    EXPECT_EQ(taken->columns().toList(), (QVariantList{0, 1}));
    EXPECT_TRUE(taken->index().isRange());
}

// Date-times in object cells (a concat of dates with text, say) reach pandas naive, as the sheet
// shows them, not stamped with a zone.
TEST(Console, DateTimesInObjectCellsReachPandasWithoutAZone)
{
    // The time is given in UTC with 250 milliseconds. Python must print the same clock time with
    // .250000 and a tzinfo of None; the text in the second cell is what makes this an object
    // column.
    const Frame sheet({Column::fromObjects(
                          {QDateTime(QDate(2024, 1, 1), QTime(10, 0, 0, 250), QTimeZone::utc()), QStringLiteral("x")})},
                      QVariantList{QStringLiteral("t")});
    ConsoleNamespace names{{QStringLiteral("sheet"), [&](py::args, py::kwargs) { return frameToPandas(sheet); }}};
    auto console = startConsole(names);
    EXPECT_EQ(runAndRead(*console, QStringLiteral("t = sheet()['t'][0]\nprint(t, t.tzinfo)")),
              QStringLiteral("2024-01-01 10:00:00.250000 None\n"));
}

TEST(Console, ShownFiguresOpenInAWindowOfOurs)
{
    auto console = startConsole();
    console->run_code(QStringLiteral("plt.plot([1, 2]); plt.show()"));
    QWidget *window = nullptr;
    // The window need not be up yet when run_code returns, so the event loop is run until it
    // shows. It is found by its title, and only if it is visible.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->windowTitle() == QLatin1String("Figure 1") && w->isVisible())
                    window = w;
            return window != nullptr;
        },
        5000));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(640, 480));

    // Dragging pans the axes under the pointer with it, the wheel zooms about the pointer.
    auto limits = [&] {
        // Reads the limits back as four strings with three decimals, x first and then y. The
        // callers strip brackets, quotes and blanks and split at the commas to get numbers.
        return runAndRead(*console, QStringLiteral("ax = plt.figure(1).axes[0]\n"
                                                   "print(['%.3f' % v for v in ax.get_xlim() + ax.get_ylim()])"));
    };
    // Round limits make the arithmetic below easy: 4 units span the 496 pixels of the box's width
    // and also the 370 of its height.
    console->run_code(QStringLiteral("plt.figure(1).axes[0].set_xlim(0, 4); plt.figure(1).axes[0].set_ylim(0, 4); "
                                     "plt.figure(1).canvas.manager.show()"));
    const QString before = limits();
    // From matplotlib's default margins: left 0.125 * 640 = 80, width 0.775 * 640 = 496, top 0.12
    // * 480 = 57.6 and height 0.77 * 480 = 369.6, both rounded.
    const QRect box(80, 58, 496, 370);  // the default axes box of a 640 x 480 figure, in window pixels
    const QPoint centre = box.center();
    QTest::mousePress(window, Qt::LeftButton, {}, centre);
    QTest::mouseMove(window, centre + QPoint(124, 0));
    // The move before went only sideways, so the upward part of the drag counts only if the
    // release position is used too. Window y grows downwards, hence -185 for up.
    QTest::mouseRelease(window, Qt::LeftButton, {}, centre + QPoint(124, -185));
    // A quarter of the box to the right and half of it up: the view moves left by 1, down by 2.
    const QStringList panned = limits().remove(QRegularExpression("[\\[\\]'\n ]")).split(',');
    ASSERT_EQ(panned.size(), 4) << before.toStdString();
    // 124 of 496 pixels is a quarter of the 4 units, so x goes from 0..4 to -1..3. 185 of 370 is
    // half, so y goes to -2..2. The tolerance covers the rounding of the box to whole pixels.
    EXPECT_NEAR(panned[0].toDouble(), -1.0, 0.02);
    EXPECT_NEAR(panned[1].toDouble(), 3.0, 0.02);
    EXPECT_NEAR(panned[2].toDouble(), -2.0, 0.03);
    EXPECT_NEAR(panned[3].toDouble(), 2.0, 0.03);
    // An angle of 120 is one notch of a common wheel. The pointer is at the centre of the box, so
    // the zoom must leave the middle of the view in place.
    QWheelEvent wheel(QPointF(centre), window->mapToGlobal(QPointF(centre)), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(window, &wheel);
    const QStringList zoomed = limits().remove(QRegularExpression("[\\[\\]'\n ]")).split(',');
    ASSERT_EQ(zoomed.size(), 4);
    // The width shrinks from 4 to 3.2. The two limits must still add up to 2, twice the middle at
    // 1, which makes the new view about -0.6 to 2.6.
    EXPECT_NEAR(zoomed[1].toDouble() - zoomed[0].toDouble(), 4 * 0.8, 0.03) << "one notch in: 80 % of the width";
    EXPECT_NEAR(zoomed[0].toDouble() + zoomed[1].toDouble(), 2.0, 0.05) << "about the pointer, the view's centre";
    window->close();
}

TEST(Console, PicturesAndInlineFiguresShowInTheConsole)
{
    auto console = startConsole();
    // Counts the visible windows whose title starts with "Figure "; each match adds 1, as the
    // condition converts to an integer.
    auto figureWindows = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += w->windowTitle().startsWith(QLatin1String("Figure ")) && w->isVisible();
        return n;
    };
    // The tests share one process and one interpreter, so figure windows of an earlier test may
    // still be open. They are closed first, as the counts below have to start from none.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle().startsWith(QLatin1String("Figure ")))
            w->close();
    console->clear();
    console->run_code(QStringLiteral("from IPython.display import display, Image\n"
                                     "import io\n"
                                     "b = io.BytesIO()\n"
                                     "fig = plt.figure(figsize=(2, 1), dpi=50)\n"
                                     "fig.savefig(b, format='png')\n"
                                     "plt.close(fig)\n"
                                     "display(Image(data=b.getvalue()))\n"
                                     "display('text stays text')"));
    console->waitUntilIdle();
    ASSERT_EQ(console->images().size(), 1);
    // 2 by 1 inches at 50 dots per inch make 100 by 50 pixels, so the picture arrived unscaled.
    EXPECT_EQ(console->images()[0].size(), QSize(100, 50));
    EXPECT_TRUE(console->toPlainText().contains(QStringLiteral("'text stays text'")));

    // Inline figures are drawn into the console at the end of the cell, in no window.
    console->run_code(QStringLiteral("%matplotlib inline"));
    console->run_code(QStringLiteral("plt.figure(figsize=(3, 2), dpi=40); plt.plot([1, 3, 2])"));
    console->waitUntilIdle();
    // Leaves time for a window to open, so that the count of none below means something.
    QTest::qWait(100);
    ASSERT_EQ(console->images().size(), 2);
    // The full figure would be 3 * 40 = 120 pixels wide. The bound is looser, since an inline
    // picture may be trimmed to its contents.
    EXPECT_GT(console->images()[1].width(), 60);
    EXPECT_EQ(figureWindows(), 0);

    // Any other choice comes back to the workbench's windows; no second GUI toolkit is loaded.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("%matplotlib qt\n"
                                                  "import matplotlib, sys\n"
                                                  "print(matplotlib.get_backend())\n"
                                                  "print([m for m in ('PyQt5', 'PySide2', 'PyQt6', 'PySide6') "
                                                  "if m in sys.modules])")),
              QStringLiteral("module://tarvena_console.backend\n[]\n"));
    console->run_code(QStringLiteral("plt.figure(); plt.plot([1, 2]); plt.show()"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return figureWindows() == 1; }, 5000));
    EXPECT_EQ(console->images().size(), 0) << "the text area was cleared by runAndRead, nothing new was drawn";
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowTitle().startsWith(QLatin1String("Figure ")))
            w->close();
}

namespace {

// Answers each message with Ok and keeps its text. A real message box would wait for a click and
// hold up the test.
class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
};

}  // namespace

TEST(Console, MainWindowDockAndBridge)
{
    Tarvena window;
    window.setDialogs(std::make_unique<QuietDialogs>());
    // The factory gets the bridge's operations, which become functions such as getpj and addtb in
    // the shell. It must be set before startipythgon, which makes the console.
    window.setConsoleFactory(consoleFactory(window.consoleBridge().operations()));
    window.project.isnamed = true;
    const ItemAddress table = window.projecttree->addnewTablewithdata(
        SheetData::fromDict(Dict{{"a", QVariantList{1.5, 2.5}}, {"b", QVariantList{1, 2}}}), QStringLiteral("T"));
    const auto workbook = window.projecttree->getitem(table).workbook();
    const QString sheetname = workbook->keys().first();
    const QString address = QStringLiteral("%1,Table,T").arg(table.rootitem);

    window.startipythgon();
    auto *console = window.findChild<QtConsoleWidget *>();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->isReady(); }, 60000));

    // A sheet arrives as a frame over the sheet's own cells; the workbook as its sheets.
    const QString pointer = QString::number(quintptr(workbook->value(sheetname)->data().column(0).doubles().data()));
    EXPECT_EQ(runAndRead(*console, QStringLiteral("df = getpj('%1,%2')\n"
                                                  "print(df.iloc[:, 0].values.__array_interface__['data'][0])\n"
                                                  "print(list(getpj('%1')), getpj('%3,Data,T'))")
                                       .arg(address, sheetname, table.rootitem)),
              QStringLiteral("%1\nNot a TVN table\n['%2'] None\n").arg(pointer, sheetname));
    // An unknown sheet in an existing table raises, while an address that is not a table prints a
    // message and gives None.
    EXPECT_TRUE(runAndRead(*console, QStringLiteral("getpj('%1,nosheet')").arg(address)).contains("KeyError"));

    // Data given back is copied into a new workbook; the project records the change.
    console->run_code(QStringLiteral("new = pd.DataFrame({'x': [1.0, 2.0, 3.0]})\naddtb(new, tablename='fromconsole')\n"
                                     "new.loc[0, 'x'] = 99"));
    const auto made =
        window.projecttree->getitem({table.rootitem, QStringLiteral("Table"), QStringLiteral("fromconsole")})
            .workbook();
    ASSERT_TRUE(made);
    const Frame &frame = made->value(made->keys().first())->data();
    // The script changed its own frame to 99 after addtb. The 1.0 here shows that the workbook
    // does not share its memory.
    EXPECT_EQ(frame.column(0).doubles()[0], 1.0);
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print(addfig(None))")), QStringLiteral("None\n"));
    // addsheet with a name no workbook has makes that workbook; bad data changes nothing.
    console->run_code(QStringLiteral("addsheet({'y': [1, 2]}, 'viasheet')"));
    EXPECT_TRUE(
        window.projecttree->getitem({table.rootitem, QStringLiteral("Table"), QStringLiteral("viasheet")}).workbook());
    // The number of tables before the two bad calls. Wrong data gives a ValueError and a name that
    // is no string a TypeError, and neither may leave a half-made table behind.
    const auto before = window.projecttree->project.at(table.rootitem).at(QStringLiteral("Table")).size();
    EXPECT_TRUE(runAndRead(*console, QStringLiteral("addtb(5, 'bad')")).contains(QStringLiteral("ValueError")));
    EXPECT_TRUE(runAndRead(*console, QStringLiteral("addtb(new, 7)")).contains(QStringLiteral("TypeError")));
    EXPECT_EQ(window.projecttree->project.at(table.rootitem).at(QStringLiteral("Table")).size(), before);

    // Tool > Restart IpythonKernel, then closing the dock's console.
    console->run_code(QStringLiteral("gone = 1"));
    // The restarted shell must have the bridge's functions again and not only the start names, so
    // the check asks for getpj as well.
    window.restartipython();
    console->waitUntilIdle();
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print('gone' in globals(), callable(getpj))")),
              QStringLiteral("False True\n"));
    window.closeipython();
    // Checked without running the event loop in between: the console must be gone when
    // closeipython returns.
    EXPECT_EQ(window.findChild<QtConsoleWidget *>(), nullptr);
}

namespace {

// A chart window over a figure of our engine: one axes with a titled line and three points.
class LineChart : public QWidget, public windowkinds::ChartWindow {
public:
    // 4 by 3 inches at 50 dots per inch, which makes the saved picture 200 by 150 pixels.
    plot::Figure figure{QSizeF(4, 3), 50};
    LineChart()
    {
        setProperty("widgettype", "figure");
        // close() thus deletes the chart. The test relies on it to see what a Python object does
        // once its figure is gone.
        setAttribute(Qt::WA_DeleteOnClose);
        tag.insert("figtype", "Line");
        plot::Axes *ax = figure.addSubplot(1, 1, 1);
        // The values add up to 50, which the script checks by summing the line's y data.
        ax->plot({0, 1, 2, 3}, {10, 11, 13, 16})->setLabel(QStringLiteral("current"));
        ax->scatter({0.5, 1.5}, {12, 14});
        ax->setTitle(QStringLiteral("run 1"));
        ax->setXlabel(QStringLiteral("time (s)"));
    }
    QWidget *figureWidget() override { return this; }
    // Does nothing, yet the test expects a picture file: Python's savefig has to draw from the
    // figure that fig() returns, not through the window.
    void savefig(const QString &, double, bool) override {}
    QString exporttvnfig(const QString &) override { return {}; }
    void getsavefigIO(h5::File &, const h5::Group &) override {}
    void loadfig(h5::File &, const h5::Group &) override {}
    plot::Figure *fig() override { return &figure; }
};

}  // namespace

TEST(Console, ChartFiguresReachPythonWithTheirPictureAndData)
{
    Tarvena window;
    window.setDialogs(std::make_unique<QuietDialogs>());
    window.setConsoleFactory(consoleFactory(window.consoleBridge().operations()));
    window.project.isnamed = true;
    // Kept as a plain pointer because the ownership goes to the main window below. It may be used
    // until chart->close().
    auto *chart = new LineChart;
    chart->info.insert(QStringLiteral("itemname"), QStringLiteral("chart1"));
    shell::showChartWindow(window, std::unique_ptr<windowkinds::ChartWindow>(chart));
    // The test sets only the item name; the folder is read back from the chart's info after it has
    // been shown, to build an address of folder, kind and name.
    const QString address = chart->info.value(QStringLiteral("rootitem")).toString() + QStringLiteral(",Figure,chart1");

    window.startipythgon();
    auto *console = window.findChild<QtConsoleWidget *>();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->isReady(); }, 60000));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("chart.png"));
    // Goes through the figure, its axes, the line and the points, then writes it three ways: PNG
    // bytes, SVG into a buffer and a PNG file. The path is passed as a raw string, so a backslash
    // in it would not start an escape.
    EXPECT_EQ(
        runAndRead(*console, QStringLiteral("f = getfig('%1')\n"
                                            "ax = f.axes[0]\n"
                                            "line = ax.lines[0]\n"
                                            "print(len(f.axes), ax.get_title(), ax.get_xlabel(), line.get_label())\n"
                                            "print(line.get_xdata().tolist(), line.get_ydata().sum())\n"
                                            "print(ax.get_offsets().tolist())\n"
                                            "print(f.get_size_inches(), f.dpi)\n"
                                            "print(f._repr_png_()[:4])\n"
                                            "import io; b = io.BytesIO(); f.savefig(b, format='svg')\n"
                                            "print(b.getvalue()[:5])\n"
                                            "f.savefig(%2)")
                                 .arg(address, QStringLiteral("r'%1'").arg(png))),
        QStringLiteral("1 run 1 time (s) current\n"
                       "[0.0, 1.0, 2.0, 3.0] 50.0\n"
                       "[[0.5, 12.0], [1.5, 14.0]]\n"
                       "(4.0, 3.0) 50.0\n"
                       "b'\\x89PNG'\n"
                       "b'<?xml'\n"));
    QImage written(png);
    EXPECT_EQ(written.size(), QSize(200, 150)) << "the chart's own size and resolution";

    // The object follows the chart: a change shows at the next call, a closed chart raises.
    chart->figure.axes()[0]->lines()[0]->setLabel(QStringLiteral("renamed"));
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print(line.get_label())")), QStringLiteral("renamed\n"));
    // Deletion on close is deferred to the event loop, so the short wait below is needed before
    // Python is asked again. `f` is still bound in the shell then, and must raise an error instead
    // of reaching into the deleted figure.
    chart->close();
    QTest::qWait(50);
    const QString afterClose = runAndRead(*console, QStringLiteral("f.axes"));
    EXPECT_TRUE(afterClose.contains(QStringLiteral("ValueError"))) << afterClose.toStdString();
    EXPECT_TRUE(afterClose.contains(QStringLiteral("no longer open"))) << afterClose.toStdString();
    // An address with "Table" in place of "Figure" is no chart, and getfig answers None without
    // raising.
    EXPECT_EQ(runAndRead(*console, QStringLiteral("print(getfig('%1'.replace('Figure', 'Table')))").arg(address)),
              QStringLiteral("None\n"));
    window.closeipython();
}
