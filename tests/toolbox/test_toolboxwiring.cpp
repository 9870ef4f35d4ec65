// The toolbox window as the program wires it, with the real console: a script run as the
// window's job reads the document through the console's names and runs in its own folder, and
// code that never ends is stopped from the window's Stop button. And the event summary chart
// rebuilt from a figure file through the program's chart kinds, and a result of a toolbox opened
// without a project folder kept in the project.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include "app/wiring.h"
#include "base/errors.h"
#include "chart/visual2d.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/figfile.h"
#include "console/consolewidget.h"
#include "h5/pytables.h"
#include "privatehome.h"
#include "project/projecttree.h"
#include "shell/workbench.h"
#include "toolboxui/blockadebench.h"
#include "toolboxui/eventsummaryfig.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::toolboxui;

namespace {

// Answers every kind of box it overrides at once, so no modal loop waits for a user while a test
// runs. A question gets Discard, so a prompt about unsaved work cannot keep a window open, and
// notices are swallowed.
class Discarding : public tvn::widgets::UserDialogs {
public:
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Discard; }
    int information(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    int warning(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Ok; }
    void notice(QWidget *, const Notice &) override {}
};

}  // namespace

// One console serves three jobs in turn: a script file, a loop that has to be stopped, and a short
// piece of code that shows the interpreter survived the stop. Each job ends before the next
// starts, so jobRunning() refers to one job at a time.
TEST(ToolboxConsole, ScriptsAndAssistantCodeRunAsTheWindowsJob)
{
    windowkinds::WindowKinds kinds = app::windowKinds();
    // The factory is checked before it is called, because calling an empty one would end the test
    // with an exception instead of a readable failure.
    ASSERT_TRUE(kinds.toolbox);
    windowkinds::ToolboxWindow *box = kinds.toolbox({});
    auto *w = qobject_cast<RaridovuVuzuRed *>(box->widget());
    ASSERT_TRUE(w);
    // Set before any data or job reaches the window, so that every later prompt goes to the
    // scripted answers.
    w->dialogs = std::make_shared<Discarding>();
    // The length matters: the script writes the sample count it sees, and the test expects 2000
    // there.
    NdArray samples = NdArray::allocate(DType::Float64, {2000});
    for (double &v : samples.mutableSpan<double>())
        v = 100;
    w->initdata({{"rawdata", QVariant::fromValue(samples)},
                 {"fs", 10000.0},
                 {"filename", "t"},
                 {"unit", "pA"},
                 {"attrinfo", Dict().toVariant()},
                 {"signal", QVariantList{}}});
    w->show();
    w->startipythgon();
    ASSERT_TRUE(w->ipythonqt);
    auto *console = qobject_cast<console::QtConsoleWidget *>(w->ipythonqt->widget);
    ASSERT_TRUE(console);
    // The wait ends on either outcome, ready or unavailable, so a missing interpreter fails at
    // once with its reason in the next assertion instead of using up the full 60 seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return console->isReady() || !console->unavailableReason().isEmpty(); }, 60000));
    ASSERT_EQ(console->unavailableReason(), QString());

    // A script whose name has a quote: it reaches the interpreter as a name, never as code.
    QTemporaryDir dir;
    const QString script = dir.filePath("it's.py");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes to a relative path, so seen.txt appears beside the script only if the job
    // runs in that folder. Its text is the working folder, a bar and the length of the second item
    // of getrawdata().
    f.write("import os\nopen('seen.txt', 'w').write(os.getcwd() + '|' + str(len(getrawdata()[1])))\n");
    // Closing flushes the text to disk; the interpreter must not find an empty or partial script.
    f.close();
    w->lineEdit_ipcwd_2->setText(script);
    w->ipythonrunfile_2->click();
    // The job must already count as running when click() returns, otherwise the wait below would
    // pass before the script had started.
    EXPECT_TRUE(w->jobRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->jobRunning(); }, 30000));
    QFile seen(dir.filePath("seen.txt"));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    // The expected folder is canonical because os.getcwd() reports the path with symbolic links
    // resolved, and the temporary folder may be reached through one.
    EXPECT_EQ(QString::fromUtf8(seen.readAll()), QDir(dir.path()).canonicalPath() + "|2000");

    // The assistant's endless loop: Stop ends it and the console goes on.
    QString code = "while True:\n    pass\n";
    // The code getter captures `code` by reference, so changing the string later changes what the
    // next run sends without building the assistant again. The string therefore has to outlive its
    // use by the window.
    w->assistantFactory = [&](RaridovuVuzuRed &win) -> std::optional<ToolboxAssistant> {
        return ToolboxAssistant{new QWidget(&win), [&] { return code; }, nullptr};
    };
    w->startGPT();
    w->run_code_from_gpt();
    ASSERT_TRUE(w->jobRunning());
    // The wait keeps the event loop turning for 300 ms. A job still running after that shows the
    // loop was really entered and did not end at once with an error.
    QTest::qWait(300);
    EXPECT_TRUE(w->jobRunning());
    w->statusbar->stopbatch->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->jobRunning(); }, 30000));
    const QString after = dir.filePath("after.txt");  // a temporary folder's name has no quote
    // The raw string literal keeps backslashes in a Windows path from being read as escapes.
    code = QStringLiteral("open(r'%1', 'w').write('ok')").arg(after);
    w->run_code_from_gpt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->jobRunning(); }, 30000));
    EXPECT_TRUE(QFile::exists(after));
    w->close();
}

// A round trip: draw a summary, write its figure group to a file, build an empty window through
// the registered kind, load the group into it and compare the plotted columns with those of the
// original still in memory.
TEST(ToolboxCharts, AStoredEventSummaryIsRebuiltThroughItsKind)
{
    std::vector<Column> cols;
    cols.push_back(Column::fromDoubles(std::vector<double>{80, 60, 70, 65}));
    cols.push_back(Column::fromDoubles(std::vector<double>{1.5, 2.5, 4, 3}));
    DediridaDida summary;
    summary._plot(Frame(std::move(cols), QVariantList{"Current", "Time"}));
    summary.info.insert("itemname", "infofig_1");
    QTemporaryDir dir;
    const QString path = dir.filePath("summary.tvnfig");
    {
        // The inner scope closes the writing handle after the commit, before the same path is
        // opened for reading further down.
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(chartdoc::figversion()));
        // Settings, tag and info go into the group "fig", the same name that loadfig is given
        // below.
        chartdoc::writeFigureGroup(summary.settings(), summary.tag, summary.info,
                                   h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    const windowkinds::WindowKinds kinds = app::windowKinds();
    // value() on a missing key would give an empty factory, and calling that throws, so the key is
    // checked first.
    ASSERT_TRUE(kinds.figattrsnew.contains("dediridadida"));
    // The caller owns the window the factory returns; `rebuilt` is only a typed view of it and
    // must not be deleted separately.
    std::unique_ptr<windowkinds::ChartWindow> back(kinds.figattrsnew.value("dediridadida")());
    auto *rebuilt = dynamic_cast<DediridaDida *>(back.get());
    ASSERT_TRUE(rebuilt);
    h5::File file = h5::File::openRead(path);
    rebuilt->loadfig(file, file.root().openGroup("fig"));
    EXPECT_TRUE(rebuilt->document().loadProblems().isEmpty())
        << loadProblemTexts(rebuilt->document().loadProblems()).join("; ").toStdString();
    EXPECT_EQ(rebuilt->data().columnCount(), 0) << "a rebuilt summary keeps no table";
    const chartdoc::Chartsettings &s = rebuilt->settings();
    ASSERT_EQ(s.axs.keys(), (QStringList{"ax0", "ax1", "ax2"}));
    // Compares one element of each axes, the sc0 on ax0 and the hist0 on ax1 and ax2, by their y
    // columns.
    for (const auto &[ax, element] : {std::pair{"ax0", "sc0"}, std::pair{"ax1", "hist0"}, std::pair{"ax2", "hist0"}}) {
        auto a = std::dynamic_pointer_cast<chartdoc::Dataelement>(summary.settings().getartist(ax, element));
        auto b = std::dynamic_pointer_cast<chartdoc::Dataelement>(s.getartist(ax, element));
        // Both casts are checked before use, since a missing artist or one of another type gives a
        // null pointer.
        ASSERT_TRUE(a && b) << ax;
        EXPECT_EQ(*b->column("y"), *a->column("y")) << ax;
    }
}

// Follows the launcher from construction through loaddata and draw to takeWindow, then gives it
// data it must refuse, and last tries to register its key a second time.
TEST(ToolboxCharts, TheChartLauncherDrawsTheEventSummaryByItsKey)
{
    // Must come before the first launcher is built: the key "dediridadida" is looked up among the
    // rows installed here.
    const app::ChartRegistrations charts;  // the program's composition installs the launcher's rows
    std::vector<Column> cols;
    cols.push_back(Column::fromDoubles(std::vector<double>{80, 60, 70}));
    cols.push_back(Column::fromDoubles(std::vector<double>{1.5, 2.5, 4}));
    Dict info;
    info.insert("itemname", "infofig");
    chart::Visual2D launcher(info, "dediridadida");
    ASSERT_TRUE(launcher.window());
    // The window exists from construction, but there is no figure until draw() has run on loaded
    // data.
    EXPECT_EQ(launcher.figobj(), nullptr);
    launcher.loaddata(std::any(Frame(std::move(cols), QVariantList{"Current", "Time"})));
    const auto [ok, message] = launcher.draw();
    ASSERT_TRUE(ok) << message.toStdString();
    // Ownership passes from the launcher to the test here, so the window is freed by this pointer.
    std::unique_ptr<chart::Fig2DCore> window = launcher.takeWindow();
    auto *summary = dynamic_cast<DediridaDida *>(window.get());
    ASSERT_TRUE(summary);
    // The title ends in the figure's own number, so the expected text is built from that number
    // and does not depend on how many figures were opened earlier in the process.
    EXPECT_EQ(summary->windowTitle(), QStringLiteral("nanoporeinfo%1").arg(summary->fig()->number()));
    EXPECT_EQ(summary->info.value("itemname"), "infofig");
    EXPECT_EQ(summary->tag.value("figtype"), "dediridadida");
    EXPECT_EQ(summary->settings().axesItem("ax0").elements.keys(), QStringList{"sc0"});

    // data the summary cannot take, or none: the launcher closes the window and says why
    for (const std::any &bad :
         {std::any(), std::any(Frame({Column::fromDoubles(std::vector<double>{1})}, QVariantList{"Current"}))}) {
        // Two refusals are tried, an empty std::any and a frame with "Current" but no "Time"
        // column. A fresh launcher for each keeps the first failure from affecting the second.
        chart::Visual2D again({}, "dediridadida");
        again.loaddata(bad);
        const auto [drawn, why] = again.draw();
        EXPECT_FALSE(drawn);
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(again.window(), nullptr);
    }
    // a key installed twice is refused
    EXPECT_THROW(chart::installLauncherKind(
                     chart::launcherKind<DediridaDida>("dediridadida", [](DediridaDida &, const std::any &) {})),
                 ValueError);
}

// The record passed in has no project folder, so the test drives a result through the whole chain,
// from picked points to steps to table, and then searches the project for where it was put.
TEST(ToolboxResults, AResultOfAToolboxOpenedWithoutAFolderIsKept)
{
    Tarvena main;
    auto answers = std::make_unique<Discarding>();
    // The dialogs are replaced before the wiring is built and any toolbox opened, so no real box
    // can appear.
    main.setDialogs(std::move(answers));
    const app::Wiring wiring(main);
    NdArray samples = NdArray::allocate(DType::Float64, {2000});
    auto s = samples.mutableSpan<double>();
    // A flat trace at 100 with a dip to 60 at samples 600 to 699, which is 100 samples or 10 ms at
    // 10 kHz. The signal range 500 to 800 passed below encloses the dip.
    for (std::int64_t i = 0; i < 2000; ++i)
        s[size_t(i)] = (i >= 600 && i < 700) ? 60.0 : 100.0;
    // a toolbox record without "rootitem"
    main.nanoporeanalysis({{"rawdata", QVariant::fromValue(samples)},
                           {"fs", 10000.0},
                           {"filename", "trace01"},
                           {"unit", "pA"},
                           {"attrinfo", Dict().toVariant()},
                           {"signal", QVariantList{QVariantList{500, 800}}}},
                          {});
    ASSERT_EQ(main.windows.nptbContain.size(), 1);
    auto *w = qobject_cast<RaridovuVuzuRed *>(main.windows.nptbContain.first()->widget());
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->info.contains("rootitem"));
    w->dialogs = std::make_shared<Discarding>();
    // Both points must be picked before generatesteps(). The later position, 399, is clicked
    // first, so the points arrive in descending order.
    w->pointdbclicked(399);
    w->pointdbclicked(299);
    w->generatesteps();
    w->tableapply(w->builtresult());
    QStringList stored;
    // Searches the tables of every folder, because the test does not assume which folder received
    // the result.
    for (auto folder = main.projecttree->project.begin(); folder != main.projecttree->project.end(); ++folder)
        for (const QString &name : folder.value()["Table"].keys())
            stored << folder.key() + "/" + name;
    // Exactly one entry: the result is neither lost nor stored twice.
    ASSERT_EQ(stored.size(), 1);
    // The slash comes from joining folder and table name, so this checks that the table's name
    // starts with the record's filename and an underscore.
    EXPECT_TRUE(stored.front().contains("/trace01_")) << stored.front().toStdString();
    w->close();
}
