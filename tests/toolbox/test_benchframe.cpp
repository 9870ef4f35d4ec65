// The toolbox window frame offscreen: construction, progress display, title, edit switch,
// Escape and close, the action table bound by slot name, tool bars and menus, the trace plot
// tools on a synthetic trace, and the event-detection form.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTranslator>

#include <qcustomplot.h>

#include "fastview/samplesource.h"
#include "fastview/tracecurve.h"
#include "stylemargins.h"
#include "toolboxui/benchframe.h"
#include "toolboxui/detectsetup.h"

using namespace tvn;
using namespace tvn::toolboxui;

namespace {

// A stand-in controller: every slot the action table names, counting calls; a 20 s trace at
// 10 kHz unless given another.
class FrameHost : public RaridovuVuzuRedUi {
    Q_OBJECT
public:
    // Binding is done in this constructor body because during the base constructor the object is
    // not yet a FrameHost, so metaObject() would not show the slots declared below.
    explicit FrameHost(QWidget *parent = nullptr, double seconds = 20, double rate = 1e4)
        : RaridovuVuzuRedUi(parent), m_rate(rate)
    {
        // The count is truncated to whole samples. The defaults give 20 * 10000 = 200000 samples
        // with the last at 19.9999 s, one period short of the nominal length, so a test that needs
        // the end of the trace reads rawtime().back().
        const auto n = std::size_t(seconds * rate);
        m_time.resize(n);
        m_data.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            m_time[i] = double(i) / rate;
            // The phase moves 0.01 rad per sample, so one cycle takes about 628 samples, or 63 ms
            // at 10 kHz. A trace of a few seconds therefore comes very close to both -1 and 1,
            // which the autoscale check relies on.
            m_data[i] = std::sin(double(i) * 0.01);
        }
        bindActions();
    }
    // The spans point into the host's own vectors. They stay valid as long as the host lives,
    // because the vectors are sized once in the constructor and not touched again.
    std::span<const double> rawtime() const override { return m_time; }
    std::span<const double> rawdata() const override { return m_data; }
    double fs() const override { return m_rate; }

    // Slot names in the order they ran. Tests clear it before a trigger to see which slot that one
    // trigger reached.
    QStringList calls;
    // Holds the check state seen from inside entrymanualsplit(), not the state after the trigger
    // has finished.
    bool manualCheckedWhenCalled = false;

public Q_SLOTS:
    // Each slot records its own name, and the action table test compares that string with the slot
    // name in the row. Renaming a slot means changing its string and the table row together.
    void loadmodel() { calls << "loadmodel"; }
    void savemodel() { calls << "savemodel"; }
    void plotrawdata() { calls << "plotrawdata"; }
    void plotrawdatawithfitdata() { calls << "plotrawdatawithfitdata"; }
    void alysisDialog() { calls << "alysisDialog"; }
    void entrymanualsplit()
    {
        calls << "entrymanualsplit";
        // QAction flips a checkable action before it emits triggered, so the slot already sees the
        // new state. Reading it here proves that order, which a check after trigger() could not.
        manualCheckedWhenCalled = actioncontainer.at("actionManualAdd")->isChecked();
    }
    void addsignal() { calls << "addsignal"; }
    void resetallsignal() { calls << "resetallsignal"; }
    void deleteallsignal() { calls << "deleteallsignal"; }
    void querymarksignal() { calls << "querymarksignal"; }
    void unmarksignalall() { calls << "unmarksignalall"; }
    void exportTableResult() { calls << "exportTableResult"; }
    void exportmarkersignal() { calls << "exportmarkersignal"; }
    void exportRawData() { calls << "exportRawData"; }
    void startGPT() { calls << "startGPT"; }
    void startipythgon() { calls << "startipythgon"; }
    void buildstaticsFigure() { calls << "buildstaticsFigure"; }
    void allpointhist() { calls << "allpointhist"; }
    void stftallsignal() { calls << "stftallsignal"; }
    void signalPSD() { calls << "signalPSD"; }
    void superletsanalysis() { calls << "superletsanalysis"; }
    void rcplotallsignal() { calls << "rcplotallsignal"; }
    void deletesignal() { calls << "deletesignal"; }
    void marksignal() { calls << "marksignal"; }
    void unmarksignal() { calls << "unmarksignal"; }

private:
    double m_rate;
    std::vector<double> m_time, m_data;
};

// Lacks `signalPSD`.
class IncompleteHost : public RaridovuVuzuRedUi {
    Q_OBJECT
public:
    // With loadmodel as the one slot declared here, binding meets a row it cannot resolve and
    // KeyError leaves the constructor. No usable object comes out of it.
    IncompleteHost() { bindActions(); }
public Q_SLOTS:
    void loadmodel() {}
};

// Lists the message boxes currently open under a window. The visibility test matters because a
// closed box can remain a child until it is deleted. The result is a copy, so a caller may close
// boxes while looping over it.
QList<QMessageBox *> boxes(QWidget *w)
{
    QList<QMessageBox *> out;
    for (QMessageBox *b : w->findChildren<QMessageBox *>())
        if (b->isVisible())
            out << b;
    return out;
}

// Reduces actions to their object names, in order, so that one list comparison checks both the
// content and the sequence of a bar or menu. A separator or unnamed action would show up as an
// empty entry.
QStringList names(const QList<QAction *> &actions)
{
    QStringList out;
    for (const QAction *a : actions)
        out << a->objectName();
    return out;
}

}  // namespace

// Follows one window from construction to deletion. It is made with new because WA_DeleteOnClose
// makes it delete itself, and the steps build on each other: the notices opened by the progress
// part are closed before the window is.
TEST(ToolboxFrame, ConstructionStatusBarAndTitle)
{
    QWidget parent;
    auto *w = new FrameHost(&parent);
    // The given parent does not become the Qt parent, so the QWidget above does not own the frame.
    // Its lifetime ends with close() at the bottom of the test.
    EXPECT_EQ(w->parentWidget(), nullptr);  // always top-level
    EXPECT_EQ(w->windowTitle(), "Vazizude Toolbox ID:" + QString::number(quintptr(w->winId())));
    EXPECT_EQ(w->size(), QSize(1344, 768));
    EXPECT_TRUE(w->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_TRUE(w->dockOptions() & QMainWindow::GroupedDragging);
    // QMainWindow::statusBar() makes a new bar when none is installed, so equality shows that the
    // frame installed its own.
    EXPECT_EQ(w->statusBar(), w->statusbar);
    // the right pane and the plot box under the event table keep the style's margins
    EXPECT_EQ(w->verticalLayout_4->contentsMargins(), tvn::testing::styleLayoutMargins(w->widget_2));
    EXPECT_EQ(w->gridLayout->contentsMargins(), tvn::testing::styleLayoutMargins(w->widget_3));
    // Guards the comparison above, which would also hold if both sides were zero.
    EXPECT_NE(w->gridLayout->contentsMargins(), QMargins());
    EXPECT_GE(w->statusbar->minimumHeight(), 25);
    // A child of a hidden window always reports itself as not visible. Only after show() do the
    // next two checks tell that the bar and the button were hidden on purpose.
    w->show();
    EXPECT_FALSE(w->statusbar->progressbar->isVisible());
    EXPECT_FALSE(w->statusbar->stopbatch->isVisible());
    EXPECT_EQ(w->get_folder(), QDir::currentPath());
    EXPECT_EQ(w->workmodel, "signalmode");

    // the title follows the model file once there is one
    const QString before = w->windowTitle();
    // No model file is set yet, so this call must leave the title with the window id alone.
    w->updatewindowTitle();
    EXPECT_EQ(w->windowTitle(), before);
    w->savefilename = "/d/m.tvnmd";
    w->updatewindowTitle();
    EXPECT_EQ(w->windowTitle(), "Vazizude Toolbox    /d/m.tvnmd");

    // progress: only 100 hides the bar and opens one notice; the stop button is left alone
    w->statusbar->progressbar->show();
    // Both widgets start hidden, so they are shown first. Otherwise the later checks could not
    // tell what updateprogress(100) hides from what it leaves.
    w->statusbar->stopbatch->show();
    for (int v : {99, 101})
        w->updateprogress(v);
    // QProgressBar ignores a value outside its range, so after 99 and then 101 it still reads 99.
    // Neither value may count as finished, hence no box.
    EXPECT_EQ(w->statusbar->progressbar->value(), 99);  // 101 lies outside the bar's range
    EXPECT_TRUE(boxes(w).isEmpty());
    // Reaching 100 sets the value as well as hiding the bar, so the value can still be read
    // afterwards.
    w->updateprogress(100);
    EXPECT_EQ(w->statusbar->progressbar->value(), 100);
    EXPECT_FALSE(w->statusbar->progressbar->isVisible());
    EXPECT_TRUE(w->statusbar->stopbatch->isVisible());
    ASSERT_EQ(boxes(w).size(), 1);
    EXPECT_EQ(boxes(w)[0]->windowTitle(), "Notice");
    EXPECT_EQ(boxes(w)[0]->text(), "finished!");
    {
        // the box text is the same under the Chinese interface
        QTranslator zh;
        ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
        // The translator is active only around the one call that opens the second box, so its text
        // is built under Chinese while the rest of the test runs without it.
        QCoreApplication::installTranslator(&zh);
        w->updateprogress(100);
        QCoreApplication::removeTranslator(&zh);
    }
    // The first box was not closed, so a second notice makes two. The newer one is expected at
    // index 1.
    ASSERT_EQ(boxes(w).size(), 2);
    EXPECT_EQ(boxes(w)[1]->text(), "finished!");
    for (QMessageBox *b : boxes(w))
        b->close();

    // close: one signal with the id the title shows, then the window is gone
    const QString id = QString::number(quintptr(w->winId()));
    QPointer<FrameHost> guard(w);
    QSignalSpy closed(w, &RaridovuVuzuRedUi::closesignal);
    w->close();
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed[0][0].toString(), id);
    // Closing only schedules the deletion. No event loop runs here and processEvents() would not
    // carry out deferred deletes, so they are sent explicitly before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST(ToolboxFrame, EditSwitchAndKeys)
{
    FrameHost w;
    // The window lives on the stack here. With the attribute left on, closing it would make Qt
    // delete an object that was not allocated with new.
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    EXPECT_FALSE(w.editermode());
    w.pbt_editermode->click();
    EXPECT_TRUE(w.editermode());
    EXPECT_EQ(w.pbt_editermode->text(), "Edit Mode");
    EXPECT_EQ(w.pbt_editermode->styleSheet(), "background-color:#d62728");
    w.pbt_editermode->click();
    EXPECT_FALSE(w.editermode());
    EXPECT_EQ(w.pbt_editermode->text(), "View Mode");
    EXPECT_EQ(w.pbt_editermode->styleSheet(), "background-color:#ffffff");

    // Escape is dropped: the window stays open and nothing runs
    QTest::keyClick(&w, Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    // The recorder is still empty, so neither the two mode clicks nor the Escape key ran a host
    // slot.
    EXPECT_TRUE(w.calls.isEmpty());
}

// A language switch leaves an open toolbox window as it was, and a window opened after it takes
// the new language for the table's actions and the Export menu; the form's own labels and buttons,
// the docks and the mode button stay English, and the numbers shown stay as they are.
TEST(ToolboxFrame, AnOpenWindowKeepsItsTextsAndALaterOneTakesTheLanguage)
{
    // Collects twelve texts in a fixed order, and the expected lists below must keep the same
    // order. Five of them follow the language: the text and tool tip of Load, ShowCursor, PSD and
    // the Export title. The other seven must read the same in both languages.
    const auto seen = [](FrameHost &w) {
        QAction *load = w.actioncontainer.at("actionloadmodel");
        return QStringList{w.label_4->text(),
                           w.pbt_autofind->text(),
                           w.ipythonrunfile->text(),
                           load->text(),
                           load->toolTip(),
                           w.actioncontainer.at("actionBringCurose")->text(),
                           w.actioncontainer.at("actionPSD")->text(),
                           w.menuContainer.at("menuExport")->title(),
                           w.pbt_editermode->text(),
                           w.lineEdit_model->text(),
                           w.dockWidget->windowTitle(),
                           w.dockWidget_GPT->windowTitle()};
    };
    // Puts a window in a state that differs from its defaults, so that a text being reset during a
    // language switch would show up. It leaves the window in edit mode.
    const auto prepared = [](FrameHost &w) {
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        w.lineEdit_model->setText("2 stages");
        w.pbt_editermode->click();  // edit mode: the switch must keep saying so
    };
    const QStringList english{"Signalstatus:", "Auto Search", "RunScript", "Load",     "Load",       "ShowCursor",
                              "PSD",           "Export",      "Edit Mode", "2 stages", "IPYConsole", "GPTCoder"};
    // Built before the translator is installed, so its texts are the English ones.
    FrameHost open;
    prepared(open);
    const QString title = open.windowTitle();
    ASSERT_EQ(seen(open), english);
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // Installing a translator generates LanguageChange events. Pending events are run first, so
    // that unchanged texts mean the window kept them and not that nothing had been delivered yet.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(open), english) << "the open window keeps its texts";
    EXPECT_EQ(open.windowTitle(), title);
    {
        // This window is created and destroyed while the translator is installed, so its texts
        // come from the Chinese interface throughout.
        FrameHost later;
        prepared(later);
        EXPECT_EQ(seen(later), (QStringList{"Signalstatus:", "Auto Search", "RunScript", "加载", "加载", "显示游标",
                                            "功率谱", "导出", "Edit Mode", "2 stages", "IPYConsole", "GPTCoder"}));
        // The button text is set again at each switch, so the other mode's text needs its own
        // check under Chinese.
        later.pbt_editermode->click();
        EXPECT_EQ(later.pbt_editermode->text(), "View Mode");
    }
    // Goes from edit to view mode while Chinese is active. The text set by this click must be
    // English even though the window predates the switch.
    open.pbt_editermode->click();
    EXPECT_EQ(open.pbt_editermode->text(), "View Mode");
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::processEvents();
    // Back to edit mode, because the expected list contains "Edit Mode". The order is edit from
    // prepared(), view from the click above, then edit again.
    open.pbt_editermode->click();
    EXPECT_EQ(seen(open), english);
    EXPECT_EQ(open.windowTitle(), title);
}

TEST(ToolboxFrame, ActionTableMenusAndToolBars)
{
    FrameHost w;
    EXPECT_EQ(w.actioncontainer.size(), 26);
    for (const ToolboxActionRow &row : toolboxActionTable()) {
        QAction *a = w.actioncontainer.at(row.name);
        SCOPED_TRACE(row.name);
        // Holds for a tool tip that was never set too, since QAction then derives it from the
        // text.
        EXPECT_EQ(a->toolTip(), a->text());
        EXPECT_EQ(a->isCheckable(), QString(row.name) == "actionManualAdd");
        // A row without a shortcut has a null entry, and its action must then have an empty key
        // sequence.
        EXPECT_EQ(a->shortcut().isEmpty(), !row.shortcut);
        // A shortcut works only when its action is attached to a widget. Attaching each one to the
        // window covers those that sit in no bar or menu.
        EXPECT_TRUE(w.QWidget::actions().contains(a));
        // every action reaches the slot of its row (the frame's own two move plot items)
        w.calls.clear();
        // The two exceptions are handled by the frame itself and leave nothing in calls, so they
        // are tested through the plot in PlotToolsPlaceItemsInTheView.
        if (QString(row.slot) != "autorange" && QString(row.slot) != "bringcursors") {
            a->trigger();
            // value(0) gives an empty string when no slot ran, so a missing connection fails the
            // comparison instead of reading past the end of the list.
            EXPECT_EQ(w.calls.value(0), row.slot);
        }
    }
    EXPECT_EQ(w.actioncontainer.at("actionloadmodel")->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(w.actioncontainer.at("actionsavemodel")->shortcut(), QKeySequence("Ctrl+S"));
    EXPECT_EQ(names(w.maintoolBar->actions()),
              (QStringList{"actionloadmodel", "actionsavemodel", "menuExport", "actionplotrawdata", "actionplotfitdata",
                           "actionautoscale"}));
    EXPECT_EQ(names(w.toolBar_analysis->actions()),
              (QStringList{"actionShowIPY", "actionInfoFig", "actionHistFig", "actionPSD", "actionSTFT",
                           "actionSuperlets", "actionRCplots"}));
    EXPECT_EQ(names(w.toolBar_data->actions()),
              (QStringList{"actionquerymarksig", "actionunmarksig", "actionShowGPT"}));
    QMenu *exportMenu = w.menuContainer.at("menuExport");
    EXPECT_EQ(exportMenu->title(), "Export");
    EXPECT_EQ(names(exportMenu->actions()), (QStringList{"actionResult", "actionExportRawData"}));
    // A tool bar represents a menu by the menu's own action, and the button made for that action
    // holds the popup mode. InstantPopup opens the menu on a plain click.
    auto *exportButton = qobject_cast<QToolButton *>(w.maintoolBar->widgetForAction(exportMenu->menuAction()));
    ASSERT_TRUE(exportButton);
    EXPECT_EQ(exportButton->popupMode(), QToolButton::InstantPopup);
    // in no bar or menu
    QAction *ms = w.actioncontainer.at("actionexportmarkerSinal");
    // Goes through all tool bars found under the window, so a bar added later is covered as well.
    for (QToolBar *bar : w.findChildren<QToolBar *>())
        EXPECT_FALSE(bar->actions().contains(ms));
    EXPECT_FALSE(exportMenu->actions().contains(ms));

    // Manual is checked by the time its slot runs (the loop above triggered it once); again: not
    EXPECT_TRUE(w.manualCheckedWhenCalled);
    // The second trigger unchecks the action: the loop took it from off to on, this takes it from
    // on to off, and the slot must see false.
    w.actioncontainer.at("actionManualAdd")->trigger();
    EXPECT_FALSE(w.manualCheckedWhenCalled);

    // icons come from the style's resource folder
    EXPECT_EQ(w.skinstyle, "blue");
    EXPECT_FALSE(w.actioncontainer.at("actionloadmodel")->icon().isNull());
    EXPECT_FALSE(exportMenu->icon().isNull());
    // An action may go without an icon, and a null icon is the expected result for this one.
    EXPECT_TRUE(w.actioncontainer.at("actionRCplots")->icon().isNull());

    // the batch actions switch off as a group; the others stay
    EXPECT_EQ(w.batchaction, (QStringList{"actionSTFT", "actionPSD", "actionSuperlets", "actionSigExtraction",
                                          "actionExportRawData"}));
    // The group does not follow the menus: actionExportRawData is switched off while actionResult,
    // its neighbour in the Export menu, stays enabled.
    for (const QString &n : w.batchaction)
        w.actioncontainer.at(n)->setEnabled(false);
    EXPECT_FALSE(w.actioncontainer.at("actionExportRawData")->isEnabled());
    EXPECT_TRUE(w.actioncontainer.at("actionRCplots")->isEnabled());
    EXPECT_TRUE(w.actioncontainer.at("actionResult")->isEnabled());
    EXPECT_TRUE(w.actioncontainer.at("actionplotrawdata")->isEnabled());

    EXPECT_THROW(IncompleteHost(), KeyError);
}

TEST(ToolboxFrame, ContextMenus)
{
    // the result table's entries are the same in every language: shown under the Chinese interface
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // Runs on each way out, including an early return from a failed ASSERT. It is declared after
    // the translator and before the window, so the window is destroyed first, then the translator
    // is removed, then destroyed.
    const auto restore = qScopeGuard([&] { QCoreApplication::removeTranslator(&zh); });
    FrameHost w;
    w.show();
    // the menus run modally: look at each while it is open, pick or close it
    QStringList tableEntries, tableTexts;
    // Has to be queued before tbmenu() is called, because that call does not return while the menu
    // is open. The timer then fires inside the menu's own event loop. An ASSERT failing in here
    // leaves only the lambda.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(w.tbcontextMenu);
        for (QAction *a : w.tbcontextMenu->actions()) {
            tableEntries << a->objectName();
            tableTexts << a->text();
        }
        // Index 1 is unmarksig, so the recorder must later hold exactly "unmarksignal". Closing
        // the menu afterwards is what lets tbmenu() return.
        w.tbcontextMenu->actions().at(1)->trigger();
        w.tbcontextMenu->close();
    });
    w.tbmenu();
    EXPECT_EQ(tableEntries, (QStringList{"marksig", "unmarksig"}));
    EXPECT_EQ(tableTexts, (QStringList{"Mark Signal", "UnMark Signal"}));
    EXPECT_EQ(w.calls, QStringList{"unmarksignal"});
    QList<QAction *> listEntries;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(w.listcontextMenu);
        listEntries = w.listcontextMenu->actions();
        w.listcontextMenu->close();
    });
    w.listviewMenu();
    // Compares pointers, not names: the list menu must offer the action from the table itself, so
    // its enabled state and connection are shared.
    EXPECT_EQ(listEntries, QList<QAction *>{w.actioncontainer.at("actiondelsignal")});
}

TEST(ToolboxFrame, PlotToolsPlaceItemsInTheView)
{
    FrameHost w;  // 20 s at 10 kHz
    w.show();
    w.pw->xAxis->setRange(0, 10);
    w.pw->yAxis->setRange(-1, 1);
    EXPECT_EQ(w.xaxisrange(), (std::pair<double, double>{0, 10}));
    EXPECT_EQ(w.viewdx(), 10);
    EXPECT_EQ(w.viewdy(), 2);

    // Called before addselecter() and addcurose() on purpose: with no selector or cursors there is
    // nothing to move, and the calls must simply return.
    w.bringcursors();  // no selector yet: nothing happens
    w.bringcursor1();
    w.addselecter();
    ASSERT_TRUE(w.lr);
    // The selector covers 0.4 to 0.8 of the visible width, so a view of 0 to 10 gives 4 to 8.
    EXPECT_EQ(w.lr->region(), (std::pair<double, double>{4, 8}));
    w.addcurose();
    // The two cursors start at one third and two thirds of the view: 10 / 3 and 20 / 3.
    EXPECT_EQ(w.cv1->value(), 3.3333333333333335);
    EXPECT_EQ(w.cv2->value(), 6.666666666666667);
    w.bringcursor1();
    w.bringcursor2();
    // Each cursor is brought to the middle of the view, so both land on 5 and may coincide.
    EXPECT_EQ(w.cv1->value(), 5.0);
    EXPECT_EQ(w.cv2->value(), 5.0);
    w.pw->xAxis->setRange(10, 14);
    w.bringcursors();
    // The same fractions apply to the moved view: 10 + 0.4 * 4 = 11.6 and 10 + 0.8 * 4 = 13.2.
    EXPECT_EQ(w.lr->region(), (std::pair<double, double>{11.6, 13.2}));

    // markers: the sample at the truncated time x rate, nothing past the ends or without s1
    const double t0[] = {0.00025};
    // Here s1 is not set yet, so the call adds nothing. The same time is used again once the graph
    // exists.
    w.addsigmarker("", t0);
    w.s1 = w.pw->addGraph();
    w.addsigmarker("", t0);
    // Times outside the trace: 25 s gives index 250000 of 200000 samples, and -0.5 s gives -5000.
    const double late[] = {25.0}, early[] = {-0.5};
    w.addsigmarker("", late);
    w.addsigmarker("", early);
    // Of the four calls only the second leaves a point. Its time 0.00025 s times 10000 is 2.5,
    // truncated to sample 2, so the key is 0.0002 s and not the time passed in.
    ASSERT_EQ(w.s1->dataCount(), 1);
    EXPECT_EQ(w.s1->data()->at(0)->key, 2 / 1e4);
    const int items = w.pw->itemCount();
    w.addarrowlabel("", t0);
    w.addarrowlabel("", late);
    // One label for the time inside the trace and none for the one past its end.
    EXPECT_EQ(w.pw->itemCount(), items + 1);
    const std::pair<double, double> band{1.0, 2.0};
    w.addsigLabel("ev", band);
    w.crosshair();
    // The band label and the crosshair add three items between them, on top of the one arrow
    // label.
    EXPECT_EQ(w.pw->itemCount(), items + 4);
    EXPECT_FALSE(w.vLine->movable());

    // the tool bar's autoscale after a zoom shows the whole trace and everything drawn over it
    // (a graph reaching above the trace), redrawn at once
    w.pw->addTrace()->setSamples(fastview::SampleSource(w.rawdata(), nullptr), w.fs());
    // The point at height 3 lies above the sine, whose peak is 1. Scaling to the trace alone would
    // leave it out of view.
    QCPGraph *above = w.pw->addGraph();
    above->addData(5.0, 3.0);
    w.pw->xAxis->setRange(1, 2);
    w.pw->yAxis->setRange(0, 0.5);
    // Created after the zoom, so the count covers the replot caused by the trigger and must be
    // exactly one.
    QSignalSpy drawn(w.pw, &QCustomPlot::afterReplot);
    w.actioncontainer.at("actionautoscale")->trigger();
    EXPECT_TRUE(w.pw->isAutoRange());
    EXPECT_LE(w.pw->xAxis->range().lower, 0.0);
    EXPECT_GE(w.pw->xAxis->range().upper, w.rawtime().back());
    EXPECT_LT(w.pw->yAxis->range().lower, -0.99);
    EXPECT_GT(w.pw->yAxis->range().upper, 3.0);
    EXPECT_EQ(drawn.count(), 1);

    // item-view queries
    EXPECT_EQ(w.currentsignalindex(), -1);
    QStandardItemModel model(5, 17);
    w.tableView->setModel(&model);
    EXPECT_TRUE(w.tbselrows().isEmpty());
    // Rows are selected out of order, and each selection spans all 17 columns. The result must
    // still name each row once.
    for (int r : {4, 1, 3})
        w.tableView->selectionModel()->select(model.index(r, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QList<int> rows = w.tbselrows();
    // Sorted first so that the check does not depend on the order in which tbselrows() returns the
    // rows.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (QList<int>{1, 3, 4}));
}

TEST(ToolboxFrame, BandsStayOnTheTrace)
{
    FrameHost shortTrace(nullptr, 6.0001, 1e4);  // last sample at 6 s
    shortTrace.show();
    shortTrace.pw->xAxis->setRange(0, 10);
    shortTrace.addselecter();
    // The selector would cover 4 to 8 s, but the trace ends near 6 s. The start stays where it is
    // and only the end is pulled back to the last sample.
    EXPECT_EQ(shortTrace.lr->region().first, 4);
    EXPECT_DOUBLE_EQ(shortTrace.lr->region().second, shortTrace.rawtime().back());
    // A view wholly past the data: 0.4 and 0.8 of it are 34 and 38 s. Both edges are held at the
    // last sample, so the band shrinks to zero width.
    shortTrace.pw->xAxis->setRange(30, 40);
    shortTrace.bringcursors();
    EXPECT_EQ(shortTrace.lr->region().first, shortTrace.rawtime().back());
    EXPECT_EQ(shortTrace.lr->region().second, shortTrace.rawtime().back());
}

TEST(DetectionForm, DefaultsSizesAndFocusOrder)
{
    QDialog d;
    detectsetup::Ui_Dialog ui;
    ui.setupUi(&d);
    // The form supplies no model names. The caller fills this box, as is done further down.
    EXPECT_EQ(ui.comboBox_model->count(), 0);
    EXPECT_EQ(ui.comboBox_filterNum->currentIndex(), -1);
    EXPECT_EQ(ui.comboBox_signalDirection->currentText(), "Downward");
    EXPECT_TRUE(ui.checkBox_wavelets->isChecked());
    EXPECT_TRUE(ui.checkBox_issavgolfilter->isChecked());
    EXPECT_FALSE(ui.checkBox_isFilter->isChecked());
    EXPECT_FALSE(ui.checkBox_resampling->isChecked());
    EXPECT_EQ(d.size(), QSize(350, 570));
    EXPECT_EQ(d.minimumSize(), QSize(350, 450));
    EXPECT_EQ(d.maximumSize(), QSize(350, 600));
    EXPECT_EQ(ui.sf_wl->value(), 21);
    EXPECT_EQ(ui.sf_po->value(), 3);
    EXPECT_EQ(ui.doubleSpinBox_baseline->decimals(), 4);
    EXPECT_EQ(ui.doubleSpinBox_baseline->minimum(), -1e31);
    EXPECT_EQ(ui.doubleSpinBox_baseline->stepType(), QAbstractSpinBox::AdaptiveDecimalStepType);
    EXPECT_EQ(ui.doubleSpinBox_fluctuation->decimals(), 2);
    EXPECT_EQ(ui.doubleSpinBox_StopDiff->value(), 2.0);
    EXPECT_EQ(ui.spinBox_KernelSize->maximum(), 2000);
    EXPECT_EQ(ui.spinBox_Sigma->maximum(), 99);
    // The style sheet is tied to the frame's object name, so renaming the frame would leave its
    // style without a target.
    EXPECT_TRUE(ui.frameS1->styleSheet().startsWith("#frameS1 {"));

    ui.comboBox_model->addItems({"singleStepOriginal", "IDMS"});
    ui.comboBox_model->setCurrentIndex(1);
    ui.comboBox_signalDirection->setCurrentIndex(1);
    // Run a second time, after the choices are made: setting the texts again must not lose the
    // entry picked in the model box.
    ui.retranslateUi(&d);
    EXPECT_EQ(ui.comboBox_model->currentIndex(), 1);
    EXPECT_EQ(ui.comboBox_signalDirection->currentText(), "Downward");

    d.show();
    // Forces the layout to compute its geometry now, so the widths compared next are final without
    // waiting for events.
    d.layout()->activate();
    EXPECT_EQ(ui.sf_wl->width(), ui.sf_po->width());
    // keyboard focus follows creation order
    const QStringList expected{"checkBox_wavelets",
                               "checkBox_issavgolfilter",
                               "checkBox_isFilter",
                               "checkBox_resampling",
                               "comboBox_filterNum",
                               "sf_wl",
                               "sf_po",
                               "doubleSpinBox_fluctuation",
                               "comboBox_model",
                               "doubleSpinBox_baseline",
                               "doubleSpinBox_fluctuation2",
                               "doubleSpinBox_Threhold",
                               "comboBox_signalDirection",
                               "doubleSpinBox_ignortime",
                               "spinBox_StopNum",
                               "spinBox_BaseNum",
                               "spinBox_Sigma",
                               "spinBox_KernelSize",
                               "doubleSpinBox_StopDiff",
                               "spinBox_ClusterNum"};
    QStringList order;
    // The walk starts at the first expected widget, so this one has to stay the first stop for the
    // list to line up.
    QWidget *wdg = ui.checkBox_wavelets;
    for (int i = 0; i < expected.size(); ++i) {
        order << wdg->objectName();
        // Steps at least once, since the current widget is itself a stop. It then passes over
        // widgets that take no focus and Qt's internal children, such as the line edit inside a
        // spin box, whose names begin with "qt_". The chain is a ring, so after the last entry the
        // search wraps round and ends.
        do
            wdg = wdg->nextInFocusChain();
        while (wdg->focusPolicy() == Qt::NoFocus || wdg->objectName().startsWith("qt_"));
    }
    EXPECT_EQ(order, expected);
}

#include "test_benchframe.moc"
