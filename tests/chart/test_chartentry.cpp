// The chart window in the workbench: the Plot menu's line chart of a sheet's selected columns
// opens a chart window with its Figure item, and a saved project opens the chart again.
#include <atomic>

#include <QApplication>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/executor.h"
#include "chart/boxstartdialog.h"
#include "chart/drawjob.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/freelayout.h"
#include "config/translationpack.h"
#include "plot/figure.h"
#include "progresscancel.h"
#include "workbenchfixture.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::testing;

TEST(ChartEntry, LineChartOfSelectedColumnsSurvivesSaveAndReopen)
{
    QTemporaryDir dir;
    WiredWindow w;

    // without a window in view the line chart says what it needs
    w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(w.dialogs->texts.size(), 1);
    EXPECT_EQ(w.dialogs->texts[0], "Open the sheet window of the data to plot first.");

    QMdiSubWindow *sheetSub = openNewSheet(w, 5000);
    ASSERT_EQ(w.mdiMain->subWindowList().size(), 1);
    ASSERT_TRUE(sheetSub);
    auto *desk = static_cast<sheet::Ledgerdesk *>(sheetSub->widget());
    desk->htview->selectColumn(0);
    w.actionContainer["actionCurvechart"]->trigger();
    EXPECT_EQ(w.dialogs->texts.size(), 2) << "one column is not a chart";
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionCurvechart"]->trigger();
    ASSERT_EQ(chartWindows(w).size(), 1u) << w.dialogs->texts.join("\n").toStdString();
    chart::Fig2DCore *chart = chartWindows(w)[0];
    const QString itemname = chart->info.value("itemname").toString();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{itemname});
    // the item holds the window's document, whose record is the window's
    const auto held = w.projecttree->project.at("Folder1").at("Figure").at(itemname).figure();
    ASSERT_TRUE(held && held->content);
    EXPECT_EQ(held->content->figure(), chart->fig());
    EXPECT_EQ(&chart->info, &chart->document().info);
    EXPECT_EQ(chart->document().info.value("rootitem").toString(), "Folder1");
    auto curve = std::dynamic_pointer_cast<chartdoc::Xycurve>(chart->settings().getartist("ax0", "line0"));
    ASSERT_TRUE(curve);
    EXPECT_EQ(curve->line()->xdata().size(), 5000u);
    // the legend names the element, as the tree does
    EXPECT_EQ(curve->line()->label(), "line0");
    EXPECT_EQ(chart->settings().axesItem("ax0").ax->xlabel(), "time");
    chart->applyElementRecord("ax0", "line0", Dict{{"color", "red"}});
    // the density scatter of the same columns
    w.mdiMain->setActiveSubWindow(sheetSub);
    w.actionContainer["actionScatterkde"]->trigger();
    ASSERT_EQ(chartWindows(w).size(), 2u) << w.dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(chartWindows(w)[1]->settings().getartist("ax0", "sckde0")->artisttype(), "scatterkde2");

    w.dialogs->savePath = dir.filePath("p.tvn");
    w.actionContainer["actionSave"]->trigger();
    ASSERT_TRUE(QFileInfo::exists(w.dialogs->savePath));

    w.loadproject(QVariant(w.dialogs->savePath));
    const auto reopened = chartWindows(w);
    ASSERT_EQ(reopened.size(), 2u) << w.project.loadFailures.join("\n").toStdString();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys().size(), 2);
    EXPECT_TRUE(w.projecttree->project.at("Folder1").at("Figure").keys().contains(itemname));
    auto back = std::dynamic_pointer_cast<chartdoc::Xycurve>(reopened[0]->settings().getartist("ax0", "line0"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->line()->ydata(), curve->line()->ydata());
    EXPECT_EQ(back->plotparm().value("linecolor").toString(), "#ff0000ff");
    EXPECT_EQ(reopened[0]->settings().axesItem("ax0").ax->xlabel(), "time");

    // closing a chart removes its item, once
    reopened[1]->closewithoutconfirm = true;
    reopened[1]->parentWidget()->close();
    QApplication::processEvents();
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys(), QStringList{itemname});
}

// A long drawing through the Plot menu runs as a job: the event loop keeps turning while it draws
// (a timer fires, the progress dialog comes up with its Cancel), and the Cancel pressed there ends
// it with nothing left: no chart window, no Figure item, no message to click away; the next
// drawing is drawn. In English and in Chinese.
TEST(ChartEntry, ALongDrawingIsCancelledFromItsProgress)
{
    WiredWindow w;
    QMdiSubWindow *sheetSub = openNewSheet(w, 5000);
    ASSERT_TRUE(sheetSub);
    auto *desk = static_cast<sheet::Ledgerdesk *>(sheetSub->widget());
    desk->htview->selectColumn(0);
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 1),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);

    // 10^4 values count as long here; the job's first step waits for the cancel (20 s at most)
    const std::size_t threshold = chart::drawJobThreshold();
    chart::setDrawJobThreshold(1000);
    chart::setDrawJobStepForTests([] {
        for (int i = 0; i < 2000 && !tvn::cancelRequested(); ++i)
            QThread::msleep(10);
    });
    using Seen = tvn::testing::SeenProgress;
    const auto cancelFromProgress = [&] {
        tvn::testing::ProgressCanceller canceller;
        w.mdiMain->setActiveSubWindow(sheetSub);
        w.actionContainer["actionScatterkde"]->trigger();
        EXPECT_FALSE(canceller.waiting()) << "the drawing ended without its Cancel";
        return canceller.seen();
    };

    // the cancelled drawings take no figure number: the next chart is numbered as if they had
    // never been started
    const std::vector<int> numbersBefore = plot::figureNumbers();
    const int nextNumber = numbersBefore.empty() ? 1 : numbersBefore.back() + 1;
    const Seen english = cancelFromProgress();
    EXPECT_GT(english.ticks, 1) << "the event loop stood still while the chart was drawn";
    EXPECT_EQ(english.title, "Drawing");
    EXPECT_EQ(english.label, "Drawing the chart of 10000 values ...");
    EXPECT_EQ(english.button, "Cancel");
    EXPECT_TRUE(chartWindows(w).empty());
    EXPECT_TRUE(w.projecttree->project.at("Folder1").at("Figure").keys().isEmpty());
    EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();
    EXPECT_FALSE(QApplication::activeModalWidget());

    QTranslator zh;
    ASSERT_TRUE(config::translationpack::install(zh));
    const Seen chinese = cancelFromProgress();
    config::translationpack::remove(zh);
    // the progress has no catalogue entries: it reads the same under Chinese
    EXPECT_EQ(chinese.title, "Drawing");
    EXPECT_EQ(chinese.label, "Drawing the chart of 10000 values ...");
    EXPECT_EQ(chinese.button, "Cancel");
    EXPECT_TRUE(chartWindows(w).empty());
    EXPECT_TRUE(w.dialogs->texts.isEmpty()) << w.dialogs->texts.join("\n").toStdString();

    // the next drawing, long as well, is drawn as a job and gets its chart and item
    chart::setDrawJobStepForTests(nullptr);
    w.mdiMain->setActiveSubWindow(sheetSub);
    w.actionContainer["actionScatterkde"]->trigger();
    chart::setDrawJobThreshold(threshold);
    ASSERT_EQ(chartWindows(w).size(), 1u) << w.dialogs->texts.join("\n").toStdString();
    EXPECT_EQ(chartWindows(w)[0]->settings().getartist("ax0", "sckde0")->artisttype(), "scatterkde2");
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys().size(), 1);
    EXPECT_EQ(chartWindows(w)[0]->windowTitle(), "ScatterKDE" + QString::number(nextNumber));
}

// A chart's questions finish before another chart starts: while the box plot's start dialog over
// a sheet column of 10^6 values is open (its drawing runs as a job), a histogram or a second box
// plot chosen from the Plot menu is refused with a message and starts no drawing. The job's first
// step holds it until the drawing's progress stands over the window, or lets it ask at once: the
// progress never stands over the open dialog (where nothing could then answer it), and the box
// dialog's OK draws the box chart.
TEST(ChartEntry, AnotherChartWaitsForTheQuestionsOfTheChartBeingDrawn)
{
    const struct {
        const char *other;
        bool progressFirst;  // the progress shows before the question is asked
    } cases[] = {{"actionCountchart", true}, {"actionQuartilechart", true}, {"actionCountchart", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.other << (c.progressFirst ? ", progress first" : ", question first"));
        WiredWindow w;
        QMdiSubWindow *sheetSub = openNewSheet(w, 1000000);
        ASSERT_TRUE(sheetSub);
        auto *desk = static_cast<sheet::Ledgerdesk *>(sheetSub->widget());
        desk->htview->selectColumn(1);

        std::atomic<bool> go{!c.progressFirst};
        // (20 s at most, so a drawing whose progress never shows still ends)
        chart::setDrawJobStepForTests([&go] {
            for (int i = 0; i < 2000 && !go && !tvn::cancelRequested(); ++i)
                QThread::msleep(10);
        });
        const auto visibleProgress = [] {
            for (QWidget *widget : QApplication::allWidgets())
                if (qobject_cast<QProgressDialog *>(widget) && widget->isVisible())
                    return true;
            return false;
        };
        int boxDialogs = 0;
        bool progressSeen = false, otherChosen = false, overTheBox = false;
        QPointer<chart::GetboxInitParm> openBox;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (auto *box = qobject_cast<chart::GetboxInitParm *>(modal)) {
                openBox = box;
                overTheBox = overTheBox || visibleProgress();
                if (!otherChosen) {
                    // the dialog is left open while the menu is used
                    otherChosen = true;
                    ++boxDialogs;
                    QTimer::singleShot(0, &w, [&] {
                        w.mdiMain->setActiveSubWindow(sheetSub);
                        w.actionContainer[c.other]->trigger();
                    });
                } else if (box->isVisible() && !w.dialogs->texts.isEmpty()) {
                    ++boxDialogs;
                    box->accept();
                }
            } else if (auto *progress = qobject_cast<QProgressDialog *>(modal)) {
                if (openBox && openBox->isVisible()) {
                    // a drawing's progress standing over the box dialog: nothing could answer it
                    overTheBox = true;
                    progress->cancel();
                } else if (!otherChosen) {
                    progressSeen = true;
                    go = true;  // the job goes on to its question
                }
            }
        });
        poll.start(10);
        w.mdiMain->setActiveSubWindow(sheetSub);
        w.actionContainer["actionQuartilechart"]->trigger();
        poll.stop();
        chart::setDrawJobStepForTests(nullptr);
        EXPECT_FALSE(overTheBox) << "a progress stood over the box dialog";
        EXPECT_EQ(progressSeen, c.progressFirst);
        EXPECT_TRUE(otherChosen);
        EXPECT_EQ(boxDialogs, 2) << "the box dialog stays open through the refusal and is answered";
        ASSERT_EQ(w.dialogs->texts.size(), 1) << w.dialogs->texts.join("\n").toStdString();
        EXPECT_EQ(w.dialogs->titles, QStringList({"Alert"}));
        EXPECT_TRUE(w.dialogs->texts[0].startsWith("Another chart is being drawn"))
            << w.dialogs->texts[0].toStdString();
        const auto charts = chartWindows(w);
        ASSERT_EQ(charts.size(), 1u) << "the other chart is not drawn";
        EXPECT_EQ(charts[0]->tag.value("figtype").toString(), "Box");
        EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys().size(), 1);
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
}

// Cancelling the layout wizard of a free layout leaves no chart and says so in an "Alert" box.
TEST(ChartEntry, ACancelledLayoutLeavesNoChartAndSaysSo)
{
    WiredWindow w;
    chartdoc::setLayoutPrompter([](QWidget *) { return std::optional<chartdoc::FreeLayout>(); });
    w.actionContainer["actioncustomplot"]->trigger();
    chartdoc::setLayoutPrompter(nullptr);
    EXPECT_EQ(w.dialogs->titles, QStringList{"Alert"});
    EXPECT_EQ(w.dialogs->texts, QStringList{"Cancel plot"});
    EXPECT_TRUE(chartWindows(w).empty());
    EXPECT_TRUE(w.projecttree->project.at("Folder1").at("Figure").keys().isEmpty());
}
