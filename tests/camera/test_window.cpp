#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTranslator>

#include "app/wiring.h"
#include "camera/camerawindow.h"
#include "camera/crosscutdialog.h"
#include "camerafixture.h"
#include "config/translationpack.h"
#include "core/workbook.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::project;
using namespace tvn::shell;
using namespace tvn::camera;
using camera::testing::makeStack;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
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

// Three frames A, B, C of two regions; pixel = 1000 f + r + 10 c.
std::shared_ptr<FramestackData> threeFrames()
{
    auto item = makeStack(3, {{"ROI1", 20, 50}, {"ROI2", 12, 50}}, DType::UInt16,
                          [](int f, long long r, long long c) { return 1000.0 * f + r + 10.0 * c; });
    auto renamed = std::make_shared<FramestackData>();
    renamed->setFileinfo(item->fileinfo());
    renamed->setWavelength(item->wavelength());
    const char *names[] = {"A", "B", "C"};
    int k = 0;
    for (const auto &[name, frame] : *item)
        renamed->insert(names[k++], frame);
    return renamed;
}

int frameRows(const Camerawindow &w)
{
    return w.framelistview->model()->rowCount();
}

void chooseRow(Camerawindow &w, int row)
{
    w.framelistview->setCurrentIndex(w.framelistview->model()->index(row, 0));
}

double shownFirstValue(Camerawindow &w)
{
    return w.imv->lineDataitem->data()->constBegin()->value;
}

}  // namespace

TEST(Camerawindow, ActionsIconsAndTheSubWindowProtocol)
{
    Camerawindow plain;
    EXPECT_EQ(plain.skinstyle, "blue");
    EXPECT_EQ(plain.iconPath("scale"), ":/blue/scale_blue.svg");
    EXPECT_EQ(plain.widgettype(), "SpeDataFigure");
    EXPECT_EQ(plain.size(), QSize(600, 420));
    EXPECT_TRUE(plain.testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_FALSE(plain.statusbar->progressbar->isVisibleTo(&plain));
    const auto actions = plain.toolBar->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Extract Spectrum");
    EXPECT_EQ(actions[1]->text(), "autoscale");
    EXPECT_EQ(actions[0]->toolTip(), "Extract Spectrum");
    EXPECT_TRUE(actions[0]->icon().isNull());
    EXPECT_TRUE(QFile::exists(plain.iconPath("scale")));  // the shared icon set, not the recording window's
    EXPECT_FALSE(actions[1]->icon().pixmap(24, 24).isNull());
    for (QAction *a : actions) {
        EXPECT_FALSE(a->isCheckable());
        EXPECT_TRUE(a->shortcut().isEmpty());
    }
    EXPECT_EQ(plain.actioncontainer.at("actionreset"), actions[0]);
    EXPECT_EQ(plain.actioncontainer.at("actionautoscale"), actions[1]);
    EXPECT_EQ(plain.QMainWindow::actions(), actions);
    QWidget styled;
    styled.setProperty("skinstyle", "dark");
    auto *child = new Camerawindow(&styled);
    EXPECT_EQ(child->iconPath("scale"), ":/dark/scale_dark.svg");
    QToolBar *tools = plain.addnewtoolbar("Tools");
    EXPECT_EQ(tools->windowTitle(), "Tools");
    EXPECT_EQ(plain.toolBarArea(tools), Qt::TopToolBarArea);
    EXPECT_EQ(plain.toolBarArea(plain.addnewtoolbar("Low", Qt::BottomToolBarArea)), Qt::BottomToolBarArea);
}

TEST(Camerawindow, FramesRegionsResetAndClose)
{
    const auto item = threeFrames();
    auto *w = new Camerawindow;
    w->setinfo({"Folder1", "Data", "cam"});
    w->setWindowTitle("cam");
    w->setmodel(item);
    ASSERT_EQ(frameRows(*w), 3);
    EXPECT_EQ(w->framelistview->currentIndex().row(), 0);
    EXPECT_EQ(w->model->currentviewframe, "A");
    EXPECT_EQ(w->model->currentviewroi, "ROI1");
    EXPECT_EQ(w->model->model, item);  // the item itself, not a copy
    EXPECT_EQ(w->statusbar->currentMessage(), "idle");
    EXPECT_DOUBLE_EQ(shownFirstValue(*w), 4.5);
    chooseRow(*w, 2);
    EXPECT_EQ(w->model->currentviewframe, "C");
    EXPECT_DOUBLE_EQ(shownFirstValue(*w), 2004.5);
    w->roicheckview->checklist[1].second->click();
    EXPECT_EQ(w->imv->data(), item->at("C")->roiMap()->at("ROI2"));

    // The backup shares the pixels but is its own structure; a change to the item leaves it.
    EXPECT_EQ(w->backupdata->at("A")->roiMap()->at("ROI1")->data().buffer(),
              item->at("A")->roiMap()->at("ROI1")->data().buffer());
    item->remove("B");
    EXPECT_EQ(w->backupdata->nframes(), 3);
    w->reset();
    w->reset();
    EXPECT_EQ(frameRows(*w), 3);  // filled anew, not appended
    EXPECT_NE(w->model->model, item);
    EXPECT_EQ(w->model->frames(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(w->model->currentviewframe, "A");

    // A frame without the chosen region keeps the view and says why.
    w->model->model->at("B")->roiMap()->remove("ROI2");
    chooseRow(*w, 1);
    EXPECT_TRUE(w->statusbar->currentMessage().contains("has no region ROI2"));

    int closes = 0;
    ItemAddress closedWith;
    w->closeSignal = [&](const ItemAddress &a, const QString &title) {
        ++closes;
        closedWith = a;
        EXPECT_EQ(title, "cam");
    };
    w->close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(closedWith.itemname, "cam");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The left pane: the frame list takes the height the region selector, alone in its frame, leaves.
TEST(Camerawindow, TheRegionSelectorAloneInItsFrame)
{
    Camerawindow w;
    w.setmodel(threeFrames());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_EQ(w.verticalLayout_roiview->count(), 1);
    EXPECT_EQ(w.verticalLayout_roiview->itemAt(0)->widget(), w.roicheckview);
    EXPECT_EQ(w.size(), QSize(600, 420));
    EXPECT_EQ(w.framelistview->height(), 214);
}

TEST(Camerawindow, EmptyDataGiveAnEmptyView)
{
    Camerawindow w;
    w.setmodel(std::make_shared<FramestackData>());
    EXPECT_EQ(frameRows(w), 0);
    EXPECT_FALSE(w.imv->data());
    EXPECT_FALSE(w.statusbar->currentMessage().isEmpty());
}

// Extract Spectrum hands a table to the project: an x column in the chosen unit, then one column
// per frame; choices that cannot be met are refused with a message and hand nothing on.
TEST(Camerawindow, ExtractSpectrumHandsATableOn)
{
    const auto item = threeFrames();
    Camerawindow w;
    w.setmodel(item);
    std::vector<std::shared_ptr<TvnTbModel>> handed;
    w.transdatasignal = [&](const ItemAddress &, const std::shared_ptr<TvnTbModel> &wb) { handed.push_back(wb); };
    Dict choices{
        {"sectionrange", "roi"}, {"framerange", "all"}, {"xunit", QVariantList{qlonglong(0), "wavelength / nm"}},
        {"laser", 785.0},        {"method", "mean"},    {"removerf", false}};
    w.askExtraction = [&](QWidget *) { return std::optional<Dict>(choices); };
    w.actioncontainer.at("actionreset")->trigger();
    ASSERT_EQ(handed.size(), 1u);
    const auto sheet = handed[0]->at("Spectrum");
    const Frame &f = sheet->data();
    ASSERT_EQ(f.columnCount(), 4);
    ASSERT_EQ(f.rowCount(), 50);
    EXPECT_DOUBLE_EQ(f.column(0).doubles()[0], 500);
    EXPECT_DOUBLE_EQ(f.column(1).doubles()[3], 4.5 + 30);
    EXPECT_DOUBLE_EQ(f.column(3).doubles()[3], 2000 + 4.5 + 30);

    // Sum over the whole image of the current frame, in wavenumbers.
    choices.insert("sectionrange", "full");
    choices.insert("framerange", "current");
    choices.insert("method", "sum");
    choices.insert("xunit", QVariantList{qlonglong(2), "Wavenumber / cm^{-1}"});
    const auto wb = w.extract(choices);
    const Frame &g = wb->at("Spectrum")->data();
    ASSERT_EQ(g.columnCount(), 2);
    EXPECT_DOUBLE_EQ(g.column(0).doubles()[0], 1e7 / 500);
    EXPECT_DOUBLE_EQ(g.column(1).doubles()[0], 190);  // rows 0..19 summed at column 0

    // Bad input: a Raman shift without a laser line, background removal without a reference.
    choices.insert("xunit", QVariantList{qlonglong(1), "Raman shift / cm^{-1}"});
    choices.insert("laser", 0.0);
    w.actioncontainer.at("actionreset")->trigger();
    EXPECT_EQ(handed.size(), 1u);
    EXPECT_TRUE(w.statusbar->currentMessage().contains("laser"));
    choices.insert("laser", 785.0);
    choices.insert("removerf", true);
    EXPECT_THROW(w.extract(choices), ValueError);
    w.imv->cbt_rfroi->setChecked(true);
    choices.insert("sectionrange", "roi");
    const auto removed = w.extract(choices);
    const Frame &h = removed->at("Spectrum")->data();
    EXPECT_DOUBLE_EQ(h.column(1).doubles()[0], (0 + 9) * 10 / 2.0 - (5 + 14) * 10 / 2.0);
    EXPECT_NEAR(h.column(0).doubles()[0], 1e7 / 785 - 1e7 / 500, 1e-9);
}

// A language switch leaves an open window's texts as they were; a window opened after it takes
// the new language in its extract action and its autoscale (the recording window's text), while
// its other texts have no catalogue entries and stay English; a sum chosen in the dialog under
// Chinese still sums.
TEST(Camerawindow, KeepsItsLanguageThroughASwitch)
{
    Camerawindow before;
    before.setWindowTitle("cam");
    before.setmodel(threeFrames());
    translationpack::qInitResources();
    QTranslator zh;
    ASSERT_TRUE(translationpack::install(zh));
    QCoreApplication::processEvents();
    Camerawindow after;
    after.setWindowTitle("cam");
    after.setmodel(threeFrames());
    const struct {
        QString english, chinese;
        std::function<QString(const Camerawindow &)> shown;
    } texts[] = {
        {"idle", "idle", [](const Camerawindow &w) { return w.statusbar->currentMessage(); }},
        {"Extract Spectrum", "提取光谱",
         [](const Camerawindow &w) { return w.actioncontainer.at("actionreset")->text(); }},
        {"autoscale", "自动缩放",
         [](const Camerawindow &w) { return w.actioncontainer.at("actionautoscale")->toolTip(); }},
        {"Rect ROI", "Rect ROI", [](const Camerawindow &w) { return w.imv->rbt_rectroi->text(); }},
        {"rfOffset", "rfOffset", [](const Camerawindow &w) { return w.imv->rfoffsetlabel->text(); }},
        {"Wavelength/nm", "Wavelength/nm", [](const Camerawindow &w) { return w.imv->curvechart->xAxis->label(); }},
        {"cam", "cam", [](const Camerawindow &w) { return w.windowTitle(); }},
        {"Frame", "Frame", [](const Camerawindow &w) { return w.label->text(); }},  // the form's captions
        {"Roi", "Roi", [](const Camerawindow &w) { return w.label_2->text(); }},
    };
    for (const auto &t : texts) {
        EXPECT_EQ(t.shown(before), t.english) << t.english.toStdString();
        EXPECT_EQ(t.shown(after), t.chinese) << t.english.toStdString();
    }

    CrossSectionTool dialog;
    dialog.radioButton->setChecked(true);    // full image
    dialog.radioButton_4->setChecked(true);  // current frame
    dialog.comboBox_2->setCurrentIndex(1);
    const Dict choices = dialog.value();
    EXPECT_EQ(choices.value("method").toString(), "sum");  // the value, whatever the box shows
    EXPECT_DOUBLE_EQ(after.extract(choices)->at("Spectrum")->data().column(1).doubles()[0], 190);

    translationpack::remove(zh);
    QCoreApplication::processEvents();
    for (const auto &t : texts) {
        EXPECT_EQ(t.shown(before), t.english) << t.english.toStdString();
        EXPECT_EQ(t.shown(after), t.chinese) << t.english.toStdString();
    }
}

// Opened from the project tree through the application's wiring, the window closes itself when
// its item leaves the project.
TEST(Camerawindow, OpensFromTheProjectAndClosesWithItsItem)
{
    Tarvena win;
    auto d = std::make_unique<ScriptedDialogs>();
    win.setDialogs(std::move(d));
    const app::Wiring wiring(win);
    win.treeWidget_PE->setCurrentItem(win.treeRoot["Folder1"].subtree["Data"]);
    win.projecttree->addDataItem(threeFrames(), QString("cam"));
    win.tableWidget_PE->setCurrentIndex(win.projecttree->index(0, 0));
    win.allentranceOfrawdatafig();
    ASSERT_EQ(win.mdiMain->subWindowList().size(), 1);
    auto *view = qobject_cast<Camerawindow *>(win.mdiMain->subWindowList()[0]->widget());
    ASSERT_TRUE(view);
    EXPECT_EQ(frameRows(*view), 3);
    EXPECT_EQ(view->info.itemname, "cam");
    QPointer<Camerawindow> alive(view);
    win.projecttree->deletDataItems("Folder1", "Data", "cam");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_TRUE(win.mdiMain->subWindowList().isEmpty());
    EXPECT_FALSE(alive);
}
