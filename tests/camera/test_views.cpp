#include <gtest/gtest.h>

#include <algorithm>

#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "camera/camerastate.h"
#include "camera/crosscutdialog.h"
#include "camera/imageview.h"
#include "camera/roicheckview.h"
#include "camerafixture.h"
#include "fastview/levelhistogram.h"

using namespace tvn;
using namespace tvn::camera;
using camera::testing::makeStack;

namespace {

// A[r, c] = r + 1000 c in every frame, plus 10^6 per frame.
std::shared_ptr<FramestackData> rampStack(int frames = 2, long long rows = 100, long long cols = 1024)
{
    return makeStack(frames, {{"ROI1", rows, cols}}, DType::Float64,
                     [](int f, long long r, long long c) { return 1e6 * f + r + 1000.0 * c; });
}

std::vector<double> curveY(const Imageview &v)
{
    std::vector<double> y;
    for (auto it = v.lineDataitem->data()->constBegin(); it != v.lineDataitem->data()->constEnd(); ++it)
        y.push_back(it->value);
    return y;
}

}  // namespace

TEST(Camerastate, HoldsTheItemAndHandsOutItsOwnRegions)
{
    auto item = makeStack(2, {{"R1", 3, 4}, {"R2", 3, 4}}, DType::UInt16, [](int, long long, long long) { return 1; });
    Camerastate s(item);
    EXPECT_EQ(s.frames(), QStringList({"Frame1", "Frame2"}));
    EXPECT_FALSE(s.currentviewframe);
    EXPECT_FALSE(s.currentviewroi);
    EXPECT_TRUE(s.mask[0].isNull() && s.mask[1].isNull());
    EXPECT_THROW(s.viewdata(), KeyError);
    QStringList frames = s.frames();
    frames << "X";
    EXPECT_EQ(item->nframes(), 2);

    QSignalSpy spy(&s, &Camerastate::viewchanged);
    s.updateview("Frame2", "R2");
    s.updateview("Frame2", "R2");
    ASSERT_EQ(spy.size(), 2);
    EXPECT_TRUE(spy[0][0].toBool());
    EXPECT_EQ(s.currentviewframe, "Frame2");
    EXPECT_EQ(s.currentviewroi, "R2");
    EXPECT_EQ(s.viewdata(), (*item->at("Frame2")->roiMap())["R2"]);  // the record's own object
    EXPECT_EQ(&s.fileinfo(), &item->fileinfo());

    s.currentviewroi = "R9";
    EXPECT_THROW(s.viewdata(), KeyError);
    EXPECT_EQ(s.currentviewroi, "R9");  // a failed read changes nothing
    s.model = makeStack(1, {{"R2", 2, 2}}, DType::UInt16, [](int, long long, long long) { return 0; });
    s.currentviewroi = "R2";
    EXPECT_THROW(s.viewdata(), KeyError);  // the new item has no Frame2
    s.currentviewframe = "Frame1";
    EXPECT_EQ(s.viewdata()->dim(), (std::vector<long long>{2, 2}));
    EXPECT_TRUE(Camerastate(std::make_shared<FramestackData>()).frames().isEmpty());
}

TEST(ROICheckview, OneButtonPerNameAndTwoAnnouncementsPerChange)
{
    ROICheckview view;
    QSignalSpy spy(&view, &ROICheckview::updatesignal);
    view.setmodel({"A", "B & C", "D"});
    ASSERT_EQ(view.checklist.size(), 3u);
    EXPECT_EQ(view.checklist[1].second->objectName(), "B & C");
    EXPECT_EQ(view.checklist[1].second->text(), "B && C");
    EXPECT_EQ(view.checklist[0].second->height(), 25);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toString(), "A");
    view.checklist[2].second->click();
    ASSERT_EQ(spy.size(), 3);
    EXPECT_EQ(spy[1][0].toString(), "D");
    EXPECT_EQ(spy[2][0].toString(), "D");
    view.checklist[2].second->click();  // already on
    EXPECT_EQ(spy.size(), 3);
    // A refill replaces the buttons; an empty list leaves none and announces nothing.
    view.setmodel({});
    EXPECT_EQ(view.findChildren<QRadioButton *>().size(), 0);
    EXPECT_FALSE(view.currentroi());
    EXPECT_EQ(spy.size(), 3);
}

TEST(CrossSectionTool, FormDefaultsAndTheReturnedRecord)
{
    CrossSectionTool d;
    EXPECT_EQ(d.objectName(), "DialogSpectrumpickform");
    EXPECT_EQ(d.windowTitle(), "Extract Spectrum");
    EXPECT_EQ(d.minimumSize(), QSize(300, 210));
    EXPECT_EQ(d.maximumSize(), QSize(310, 250));
    EXPECT_EQ(d.formLayout->rowCount(), 6);
    EXPECT_EQ(d.comboBox->count(), 3);
    EXPECT_EQ(d.doubleSpinBox->maximum(), 5000.0);
    EXPECT_FALSE(d.doubleSpinBox->isEnabled());
    const Dict want{
        {"sectionrange", "roi"}, {"framerange", "current"}, {"xunit", QVariantList{qlonglong(0), "wavelength / nm"}},
        {"laser", 785.0},        {"method", "mean"},        {"removerf", false}};
    EXPECT_EQ(d.value().keys(), want.keys());
    EXPECT_TRUE(pyEqual(d.value().toVariant(), want.toVariant()));

    d.comboBox->setCurrentIndex(1);
    EXPECT_TRUE(d.doubleSpinBox->isEnabled());
    d.doubleSpinBox->setValue(532);
    d.comboBox->setCurrentIndex(2);
    EXPECT_FALSE(d.doubleSpinBox->isEnabled());
    d.radioButton->setChecked(true);
    EXPECT_FALSE(d.radioButton_2->isChecked());
    EXPECT_TRUE(d.radioButton_4->isChecked());  // the two groups are independent
    d.radioButton_3->setChecked(true);
    d.comboBox_2->setCurrentIndex(1);
    d.checkBox_rf->setChecked(true);
    QTimer::singleShot(0, &d, [&] { d.buttonBox->button(QDialogButtonBox::Ok)->click(); });
    const auto got = d.getValue();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("sectionrange").toString(), "full");
    EXPECT_EQ(got->value("framerange").toString(), "all");
    EXPECT_EQ(got->value("xunit").toList()[0].toLongLong(), 2);
    EXPECT_EQ(got->value("laser").toDouble(), 532);
    EXPECT_EQ(got->value("method").toString(), "sum");
    EXPECT_TRUE(got->value("removerf").toBool());
    EXPECT_EQ(d.windowModality(), Qt::NonModal);
    // Cancel gives nothing; the next run starts from the last choices.
    QTimer::singleShot(0, &d, [&] { d.buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_FALSE(d.getValue());
    EXPECT_TRUE(d.radioButton->isChecked());
}

TEST(Imageview, FreshState)
{
    Imageview v;
    EXPECT_TRUE(v.rbt_rectroi->isChecked());
    EXPECT_EQ(v.roitype, "rectROI");
    EXPECT_FALSE(v.cbt_rfroi->isChecked());
    EXPECT_FALSE(v.rfoffset->isEnabled());
    EXPECT_EQ(v.rfoffset->value(), 5);
    EXPECT_EQ(v.rfoffset->minimum(), -20);
    EXPECT_EQ(v.rfoffset->maximum(), 20);
    EXPECT_EQ(v.splitter->count(), 2);
    EXPECT_EQ(v.curvechart->xAxis->label(), "Wavelength/nm");
    EXPECT_EQ(v.roi, nullptr);
    v.autoscale();  // nothing to fit: no error
    v.update_crosshair(QPointF(10, 10));
    v.rbt_lineroi->setChecked(true);  // before a frame: only recorded
    EXPECT_EQ(v.roitype, "lineROI");
    EXPECT_EQ(v.roi, nullptr);
    EXPECT_THROW(v.getroidata(), ValueError);
}

// Beside the image stands its level control with the colour gradient, 100 wide; choosing a
// gradient from its context menu recolours the image. The tool column holds its five controls
// alone, spread down the column.
TEST(Imageview, GradientBesideTheImageColoursIt)
{
    const auto item = rampStack();
    Imageview v;
    v.resize(900, 600);
    v.show();
    v.setimage(item->at("Frame1")->roiMap()->at("ROI1"));
    ASSERT_EQ(v.horizontalLayout_image->count(), 2);
    EXPECT_EQ(v.horizontalLayout_image->itemAt(0)->widget(), v.imageplot);
    EXPECT_EQ(v.horizontalLayout_image->itemAt(1)->widget(), v.countchart);
    EXPECT_EQ(v.countchart->width(), 100);
    ASSERT_EQ(v.vbox_toolwidget->count(), 5);
    for (int i = 0; i < v.vbox_toolwidget->count(); ++i)
        EXPECT_EQ(v.vbox_toolwidget->itemAt(i)->spacerItem(), nullptr) << i;
    // the lowest pixel (0 at row 0, column 0) takes the gradient's bottom colour
    EXPECT_EQ(QColor(v.imgitem->coloured().pixel(0, 0)), QColor(Qt::black));

    v.countchart->replot();
    const QPoint onBar = v.countchart->gradientRect().center().toPoint();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onBar, v.countchart->mapToGlobal(onBar));
    QCoreApplication::sendEvent(v.countchart, &menuEvent);
    QMenu *menu = v.countchart->gradientMenu();
    ASSERT_TRUE(menu->isVisible());
    QAction *viridis = menu->findChild<QAction *>("viridis");
    ASSERT_TRUE(viridis);
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(viridis).center());
    EXPECT_EQ(QColor(v.imgitem->coloured().pixel(0, 0)), QColor(68, 1, 84));
}

// The regions' places on a 100 x 1024 frame and the spectrum under them.
TEST(Imageview, RegionsAndLiveSpectrum)
{
    const auto item = rampStack();
    Imageview v;
    v.resize(900, 600);
    v.setimage(item->at("Frame1")->roiMap()->at("ROI1"));
    ASSERT_TRUE(v.roi);
    EXPECT_EQ(v.roi->boundingBox(), QRectF(0, 0, 1024, 10));
    EXPECT_EQ(v.roi->dim, std::make_pair(100LL, 1024LL));
    EXPECT_EQ(v.roi->maxBounds, QRectF(0, 0, 1024, 100));
    EXPECT_EQ(v.imageplot->xLimits()->lower, -102.4);
    EXPECT_EQ(v.curvechart->xLimits()->upper, 1024 + 102.4);
    EXPECT_EQ(v.imgitem->levels(), std::make_pair(0.0, 99 + 1023000.0));
    // the level histogram counts on a plain linear axis from 0, along x: it stands upright
    EXPECT_EQ(v.countchart->xAxis->scaleType(), QCPAxis::stLinear);
    EXPECT_EQ(v.countchart->xAxis->range().lower, 0);
    double most = 0;
    for (const QCPGraphData &bin : *v.countchart->histogram()->data())
        most = std::max(most, bin.value);
    EXPECT_GT(most, 0);
    EXPECT_GE(v.countchart->xAxis->range().upper, most);
    std::vector<double> y = curveY(v);
    ASSERT_EQ(y.size(), 1024u);
    EXPECT_DOUBLE_EQ(y[0], 4.5);
    EXPECT_DOUBLE_EQ(y[1023], 4.5 + 1023000);
    EXPECT_EQ(v.vertical_line->bounds(), std::make_pair(0.0, 1023.0));

    // The reference region: made at rows 90..100, drawn at once at the main region + 5 rows.
    v.cbt_rfroi->setChecked(true);
    ASSERT_TRUE(v.rfroi);
    EXPECT_TRUE(v.rfoffset->isEnabled());
    EXPECT_EQ(v.rfroi->boundingBox(), QRectF(0, 5, 1024, 10));
    for (double yi : curveY(v))
        EXPECT_DOUBLE_EQ(yi, -5);  // mean of rows 0..9 minus mean of rows 5..14
    v.rfoffset->setValue(-3);
    EXPECT_EQ(v.rfroi->boundingBox(), QRectF(0, -3, 1024, 10));
    EXPECT_DOUBLE_EQ(curveY(v)[7], 1.5);  // rows 0..9 against the rows 0..6 it covers
    EXPECT_EQ(v.backgrounddata(nullptr, "sum").size(), 1024u);
    EXPECT_DOUBLE_EQ(v.backgrounddata(nullptr, "median")[0], 21);  // rows 0..6 summed
    EXPECT_EQ(v.backgrounddata(), v.backgrounddata(&item->at("Frame1")->roiMap()->at("ROI1")->data()));
    // Dragging the reference changes no curve.
    const auto before = curveY(v);
    v.rfroi->translateTo(QPointF(0, 50));
    EXPECT_EQ(curveY(v), before);
    v.cbt_rfroi->setChecked(false);
    EXPECT_FALSE(v.rfroi);
    EXPECT_FALSE(v.rfoffset->isEnabled());
    EXPECT_DOUBLE_EQ(curveY(v)[0], 4.5);

    // A moved region stays on a frame of the same size and is made anew on another size.
    v.roi->translateTo(QPointF(0, 20));
    EXPECT_DOUBLE_EQ(curveY(v)[0], 24.5);
    v.setimage(item->at("Frame2")->roiMap()->at("ROI1"));
    EXPECT_EQ(v.roi->boundingBox(), QRectF(0, 20, 1024, 10));
    EXPECT_DOUBLE_EQ(curveY(v)[0], 1e6 + 24.5);
    const auto small =
        makeStack(1, {{"ROI1", 7, 15}}, DType::UInt16, [](int, long long r, long long c) { return r + 10 * c; });
    v.setimage(small->at("Frame1")->roiMap()->at("ROI1"));
    EXPECT_EQ(v.roi->boundingBox(), QRectF(0, 0, 15, 7));
    EXPECT_EQ(v.imageplot->xLimits()->lower, -1.5);
    EXPECT_EQ(v.imageplot->xLimits()->upper, 16.5);

    // A band on 7 rows: h = 7, along y = 3.5.
    v.rbt_lineroi->setChecked(true);
    ASSERT_TRUE(v.roi);
    EXPECT_EQ(v.roitype, "lineROI");
    EXPECT_NEAR(v.roi->handlePoint(0).y(), 3.5, 1e-12);
    EXPECT_NEAR(v.roi->state().size.height(), 7, 1e-12);
    EXPECT_DOUBLE_EQ(curveY(v)[2], 3 + 20);
    v.rbt_lineroi->setChecked(true);  // the same shape again: nothing happens
    v.roitype = "circleROI";
    EXPECT_THROW(v.getroidata(), ValueError);
    EXPECT_THROW(v.backgrounddata(), ValueError);
}

// A 4-row frame puts the reference region wholly outside the image: nothing is subtracted and the
// status says so, where a lookup clipped to the corner pixel would subtract a[0, 0] silently.
TEST(Imageview, ReferenceOutsideTheImageSubtractsNothing)
{
    const auto item =
        makeStack(1, {{"ROI1", 4, 20}}, DType::Float32, [](int, long long r, long long c) { return 5 + r + c; });
    Imageview v;
    v.cbt_rfroi->setChecked(true);  // before the first frame: made with it
    v.setimage(item->at("Frame1")->roiMap()->at("ROI1"));
    ASSERT_TRUE(v.rfroi);
    EXPECT_DOUBLE_EQ(curveY(v)[0], 6.5);
    EXPECT_FALSE(v.notice().isEmpty());
}

TEST(Imageview, HandsOutTheRegionAndFollowsTheCrosshair)
{
    const auto item = rampStack(1, 100, 1340);
    Imageview v;
    v.resize(900, 600);
    v.show();
    v.setimage(item->at("Frame1")->roiMap()->at("ROI1"));
    v.roi->setState({QPointF(200, 0), QSizeF(100, 10), 0});
    RegionPair p = v.getroidata();
    ASSERT_EQ(p.x.size(), 100u);
    EXPECT_DOUBLE_EQ(p.x[0], 500 + 200.0 * 200 / 1339);
    EXPECT_EQ(p.rows, 10u);
    EXPECT_EQ(p.cols, 100u);
    EXPECT_EQ(p.values[0], 200000.0);
    EXPECT_EQ(p.values[std::size_t(9 * 100 + 99)], 9 + 299000.0);
    EXPECT_EQ(v.getArrayRegion(item->at("Frame1")->roiMap()->at("ROI1")->data()).values, p.values);

    // The wavelength line of the shown region runs through its first and last wavelengths.
    const WavelengthLine f = v.wavelengthfunc();
    EXPECT_DOUBLE_EQ(f(0), 500);
    EXPECT_NEAR(f(1339), 700, 1e-12);

    // The crosshair snaps to the curve's columns, half to even, never at the last x.
    v.roi->setState({QPointF(0, 0), QSizeF(1340, 10), 0});
    auto at = [&](double x) { v.crosshairAt(x); };
    for (const auto &[x, col] : {std::pair{2.5, 2.0}, std::pair{3.5, 4.0}, std::pair{1338.7, 1339.0}}) {
        at(x);
        EXPECT_NEAR(v.vertical_line->value(), col, 1e-9) << x;
        EXPECT_NEAR(v.horizontal_line->value(), 4.5 + 1000 * col, 1e-6) << x;
    }
    at(1339.4);  // beyond the last x: stays
    EXPECT_NEAR(v.vertical_line->value(), 1339, 1e-9);
    at(0);
    EXPECT_EQ(v.vertical_line->labelText(),
              QString::asprintf("<span style='font-size: 12pt'>x=%.1f,<span style='font-size: 12pt'>y=%.1f</span>",
                                500.0, 4.5));
}

// The two layout forms as the windows rely on them: names, panes, margins and sizes.
TEST(CameraForms, LayoutFormsKeepTheirPlaces)
{
    QMainWindow window;
    cameralayoutform::Ui_Cameralayoutform form;
    form.setupUi(&window);
    EXPECT_EQ(window.objectName(), "Cameralayoutform");
    EXPECT_EQ(window.size(), QSize(800, 596));
    EXPECT_EQ(window.windowTitle(), "MainWindow");
    EXPECT_EQ(form.splitter->count(), 2);
    EXPECT_EQ(form.splitter->widget(0), form.widget);
    EXPECT_EQ(form.widget->minimumWidth(), 50);
    EXPECT_EQ(form.widget->maximumWidth(), 100);
    EXPECT_EQ(form.label->text(), "Frame");
    EXPECT_EQ(form.label_2->text(), "Roi");
    const QMargins m = form.verticalLayout_roiview->contentsMargins();
    EXPECT_EQ(m.left(), 2);
    EXPECT_EQ(m.top(), 2);
    EXPECT_EQ(m.right(), 0);
    EXPECT_EQ(form.verticalLayout_roiview->spacing(), 2);
    EXPECT_EQ(form.toolBar->minimumSize(), QSize(40, 40));
    EXPECT_EQ(window.toolBarArea(form.toolBar), Qt::TopToolBarArea);
    EXPECT_EQ(window.statusBar(), form.statusbar);
    QMainWindow named;
    named.setObjectName("mine");
    cameralayoutform::Ui_Cameralayoutform().setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");

    QWidget pane;
    pixelsplitform::Ui_Form split;
    split.setupUi(&pane);
    EXPECT_EQ(pane.objectName(), "Form");
    EXPECT_EQ(pane.size(), QSize(707, 661));
    EXPECT_EQ(split.splitter->orientation(), Qt::Vertical);
    EXPECT_EQ(split.splitter->widget(0), split.horizontalLayoutWidget);
    EXPECT_EQ(split.splitter->widget(1), split.horizontalLayoutWidget_2);
    EXPECT_EQ(split.horizontalLayout_image->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(split.horizontalLayout_plot->count(), 0);
}
