// The curve-fitting window offscreen: its form, the selectors filled from a sheet or a chart, the
// model assembly, runs on the executor with their report, failures and Stop, the result sheet of
// Apply, and the parameter table with its dialog.
#include <gtest/gtest.h>

#include <cmath>

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QTranslator>

#include "base/pyrepr.h"
#include "fit/fitreport.h"
#include "fit/formula.h"
#include "fitting/parametertable.h"
#include "fittingtest.h"
#include "germannumbers.h"
#include "stylemargins.h"
#include "widgets/typednumber.h"

using namespace tvn;
using namespace tvn::fitting;
using namespace tvn::fitting::testing;

namespace {

std::shared_ptr<Sheetgrid> lineSheet()
{
    std::vector<double> x = range(10), y(10), v(10, 1.0);
    for (int i = 0; i < 10; ++i)
        y[std::size_t(i)] = 2 * i + 1 + 0.1 * (i % 2 ? -1 : 1);
    return makeSheet({x, y, v}, {"t", "I", "V"});
}

std::vector<double> columnValues(const Sheetgrid &s, const char *key)
{
    const Column &c = s.data().column(QVariant(QString(key)));
    std::vector<double> out;
    for (qsizetype i = 0; i < c.size(); ++i)
        out.push_back(c.number(i));
    return out;
}

}  // namespace

TEST(FittingForm, BuildsTheTreeTextsAndRangeLimits)
{
    QWidget bare;
    regressionpage::Ui_Regressionpage ui;
    ui.setupUi(&bare);
    EXPECT_EQ(bare.objectName(), "Regressionpage");
    EXPECT_EQ(bare.size(), QSize(906, 729));
    EXPECT_EQ(bare.windowTitle(), "Curve Fit Tools");
    // The right pane's layout keeps the style's margins.
    EXPECT_EQ(ui.verticalLayout_9->contentsMargins(), tvn::testing::styleLayoutMargins(ui.widget_2));
    EXPECT_NE(ui.verticalLayout_9->contentsMargins(), QMargins());
    const std::pair<QAbstractButton *, const char *> buttons[] = {
        {ui.pbt1, "Build-in Model"}, {ui.pbt2, "Multi Model"},    {ui.pbt3, "Customed Model"},
        {ui.pushButton_4, "..."},    {ui.checkBox, "Auto Parms"}, {ui.checkBox_setrange, "FitRange:"},
        {ui.pbt_apply, "Apply"},     {ui.pbt_fit, "Fit"},         {ui.pbt_cancel, "Cancel"}};
    for (const auto &[b, text] : buttons)
        EXPECT_EQ(b->text(), text);
    EXPECT_EQ(ui.labelmsg->text(), "idle...");
    EXPECT_EQ(ui.label_8->text(), "Method");
    EXPECT_EQ(ui.tabWidget->tabText(2), "Tab3");
    EXPECT_EQ(ui.tabWidget->currentIndex(), 0);
    EXPECT_TRUE(ui.label_6->text().contains("Customed Model need set the initial value!"));
    EXPECT_TRUE(ui.pbt1->isCheckable() && !ui.pbt2->autoExclusive());
    ui.checkBox->setChecked(true);
    EXPECT_FALSE(ui.pushButton_4->isEnabled());
    ui.checkBox->setChecked(false);
    EXPECT_TRUE(ui.pushButton_4->isEnabled());
    EXPECT_EQ(ui.rangeFrom->minimum(), -1e10);
    EXPECT_EQ(ui.rangeFrom->maximum(), 1e12);
    EXPECT_EQ(ui.RangeTo->maximum(), 1e33);
    EXPECT_EQ(ui.RangeTo->decimals(), 4);
    EXPECT_EQ(ui.widget->maximumWidth(), 500);
}

TEST(FittingWindow, SheetSourceSelectorsRangeAndPlot)
{
    NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
    EXPECT_EQ(w.windowTitle(), "Curve Fitting Tools");
    EXPECT_EQ(w.lineEdit_datasource->text(), "Folder1_Table_wb1");
    EXPECT_EQ(w.datasource, "Table");
    EXPECT_FALSE(w.comboBox_figobj->isEnabled());
    EXPECT_EQ(w.comboBox_xdata->count(), 3);
    EXPECT_EQ(w.comboBox_xdata->currentText(), "A");
    EXPECT_EQ(w.comboBox_ydata->currentText(), "B");
    EXPECT_EQ(w.fitdata[0].name, "t");  // the axis labels are the header names, not the keys
    EXPECT_EQ(w.fitdata[1].name, "I");
    EXPECT_EQ(w.comboBox_model->currentText(), "Gaussian");
    EXPECT_EQ(w.comboBox_mm1->currentText(), "Gaussian");
    EXPECT_EQ(w.comboBox_mm2->currentIndex(), -1);
    EXPECT_EQ(w.comboBox_degree->currentText(), "1");
    EXPECT_EQ(w.comboBox_methods->currentText(), "leastsq");
    EXPECT_EQ(w.labelmsg->text(), "idle...");
    EXPECT_FALSE(w.pbt_apply->isEnabled());
    ASSERT_TRUE(w.line1);
    EXPECT_EQ(w.line1->xdata().size(), 10u);

    struct Range {
        bool on;
        double from, to;
        std::vector<double> x;
    };
    const Range ranges[] = {{false, 2, 5, range(10)},
                            {true, 2, 5, {2, 3, 4, 5}},  // both ends inclusive
                            {true, 5, 5, range(10)},     // From not below To: everything
                            {true, 20, 30, {}}};
    for (const Range &r : ranges) {
        w.checkBox_setrange->setChecked(r.on);
        w.rangeFrom->setValue(r.from);
        w.RangeTo->setValue(r.to);
        const auto [x, y] = w.updatefitdata();
        EXPECT_EQ(x, r.x) << r.from << " " << r.to;
        ASSERT_EQ(y.size(), x.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            EXPECT_NEAR(y[i], 2 * x[i] + 1, 0.11);
    }
    w.checkBox_setrange->setChecked(false);
    w.comboBox_ydata->setCurrentIndex(0);  // the same column twice is accepted
    EXPECT_EQ(w.fitdata[1].name, "t");
}

TEST(FittingWindow, ModelAssembly)
{
    NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
    int prompts = 0;
    w.parameterPrompt = [&](fit::Parameters &set) {
        ++prompts;
        return std::pair<bool, fit::Parameters>(false, set);
    };
    struct Case {
        const char *kind, *model;
        int degree;
        std::vector<std::string> names;
        std::string repr;
    };
    const Case cases[] = {
        {"buildinmodel", "Polynomial", 2, {"c0", "c1", "c2", "c3"}, "Model(polynomial)"},
        {"buildinmodel", "Linear", 4, {"slope", "intercept"}, "Model(linear)"},
        {"buildinmodel",
         "Lorentzian",
         1,
         {"comp1_amplitude", "comp1_center", "comp1_sigma", "comp1_fwhm", "comp1_height", "comp2_amplitude",
          "comp2_center", "comp2_sigma", "comp2_fwhm", "comp2_height"},
         "(Model(lorentzian, prefix='comp1_') + Model(lorentzian, prefix='comp2_'))"},
        {"buildinmodel", "ExpDec1", 0, {"y0", "a", "t", "k", "thalf"}, "Model(expdec1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        w.comboBox_model->setCurrentText(c.model);
        w.comboBox_degree->setCurrentIndex(c.degree);
        w.buildmodel();
        EXPECT_EQ(w.parms.names(), c.names);
        EXPECT_EQ(w.fitmodelRepr, c.repr);
    }
    // copies of a summed peak start apart, even on data of one peak, and the formula repeats
    EXPECT_EQ(w.mathText->text(), "y0+a*exp(-x/t)");
    w.comboBox_model->setCurrentText("Gaussian");
    w.comboBox_degree->setCurrentIndex(2);
    EXPECT_NE(w.parms.value("comp1_center"), w.parms.value("comp2_center"));
    EXPECT_NE(w.parms.value("comp1_center"), w.parms.value("comp3_center"));
    EXPECT_NE(w.parms.value("comp2_center"), w.parms.value("comp3_center"));
    EXPECT_EQ(w.mathText->text().count("exp("), 3);

    // two models: the second must be chosen; then comp1_ then comp2_ parameters
    w.tabWidget->setCurrentIndex(1);
    EXPECT_EQ(w.modeltype, "multimodel");
    EXPECT_THROW(w.buildmodel(), ValueError);
    w.comboBox_mm2->setCurrentText("Linear");
    EXPECT_EQ(w.parms.names().front(), "comp1_amplitude");
    EXPECT_EQ(w.parms.names().back(), "comp2_intercept");

    // a typed formula: its names in order, the dialog asked once, no start value guessed
    w.pbt3->click();
    EXPECT_EQ(w.modeltype, "customedmodel");
    w.lineEdit_func->setText("a*exp(-x/t) + c");
    prompts = 0;
    w.buildmodel();
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(w.parms.names(), (std::vector<std::string>{"a", "t", "c"}));
    EXPECT_TRUE(std::isinf(w.parms.value("a")));
    EXPECT_EQ(w.mathText->text(), "a*exp(-x/t) + c");
    // a refused formula leaves the model as it was
    w.lineEdit_func->setText("a*b");
    EXPECT_THROW(w.buildmodel(), ValueError);
    EXPECT_EQ(w.parms.names(), (std::vector<std::string>{"a", "t", "c"}));
}

// A straight line of the reference case: values, errors, r-squared, the report, the clipboard
// and two Applies onto the sheet.
TEST(FittingWindow, FitReportAndResultSheet)
{
    NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
    std::vector<windowkinds::CurveFitApply> applied;
    w.applysignal = [&](const windowkinds::CurveFitApply &a) { applied.push_back(a); };
    w.comboBox_model->setCurrentText("Linear");
    w.pbt_apply->click();  // nothing to apply yet
    EXPECT_TRUE(applied.empty());
    ASSERT_TRUE(runFit(w));
    EXPECT_EQ(w.labelmsg->text(), "fitting success!");
    EXPECT_TRUE(w.pbt_apply->isEnabled());
    ASSERT_TRUE(w.result);
    const fit::Parameters &p = w.result->result.params;
    EXPECT_NEAR(p.value("slope"), 1.99393939, 1e-8);
    EXPECT_NEAR(*p["slope"].stderror, 0.01212121, 1e-8);
    EXPECT_NEAR(p.value("intercept"), 1.02727273, 1e-8);
    EXPECT_NEAR(*p["intercept"].stderror, 0.06470956, 1e-8);
    EXPECT_NEAR(w.result->rsquared, 0.999704450786438, 1e-15);
    const QString report = w.textBrowser->toPlainText();
    EXPECT_TRUE(report.startsWith("[[Model]]\n    Model(linear)\n[[Fit Statistics]]")) << report.toStdString();
    EXPECT_TRUE(report.contains("rsquared: 0.9997044507864"));
    EXPECT_TRUE(report.contains("intercept")) << "the parameter table follows the report";
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith("\tname\tvalue\tstderr\n0\tslope\t1.99393939")) << clip.toStdString();
    EXPECT_TRUE(clip.endsWith("\n2\trsquared\t" + pyFloatRepr(w.result->rsquared) + "\t0.0\n"));
    ASSERT_TRUE(w.line2);
    EXPECT_EQ(w.line2->xdata().size(), 10u);

    const QString log = w.buildlog();
    EXPECT_TRUE(log.startsWith("## Fitting Report (col:A_B)\n<h2> Model</h2> Model(linear) "));
    EXPECT_TRUE(log.contains("\nrsquared: " + pyFloatRepr(w.result->rsquared) + "\n\n|    | name "));
    EXPECT_FALSE(log.endsWith('\n'));

    // edits after the run never reach what Apply hands over
    w.comboBox_ydata->setCurrentIndex(2);
    w.parms["slope"].value = 100;
    w.pbt_apply->click();
    w.pbt_apply->click();
    ASSERT_EQ(applied.size(), 2u);
    EXPECT_EQ(applied[0].datasource, "Table");
    EXPECT_EQ(applied[0].sheetname, "Sheet1_fit0");
    EXPECT_EQ(applied[1].sheetname, "Sheet1_fit1");
    EXPECT_EQ(applied[0].info.value("itemname").toString(), "wb1");
    const Sheetgrid &s = *applied[0].sheet;
    EXPECT_EQ(s.columns(), QStringList({"A", "B", "C", "D", "E", "F", "G", "H"}));
    QStringList names;
    for (const QVariant &n : s.names())
        names << n.toString();
    EXPECT_EQ(names, QStringList({"x", "y", "x_fit", "y_fit", "residual", "parmname", "value", "stderr"}));
    EXPECT_NEAR(columnValues(s, "B")[3], 6.9, 1e-12);  // the fitted y, not the column chosen later
    EXPECT_NEAR(columnValues(s, "G")[0], 1.99393939, 1e-8);
    // "residual" is the confidence band of the fit
    EXPECT_NEAR(columnValues(s, "E")[0], 0.0690146, 1e-7);
    EXPECT_NEAR(columnValues(s, "E")[4], 0.0376902, 1e-7);
    EXPECT_TRUE(std::isnan(columnValues(s, "G")[3])) << "parameter rows end in missing values";
    EXPECT_EQ(columnValues(s, "H")[2], 0.0);
    EXPECT_EQ(s.data().column(QVariant("F")).at(2).toString(), "rsquared");
    EXPECT_TRUE(applied[0].report.startsWith("## Fitting Report (col:A_B)"));
}

// Constant data: r-squared is not finite, which is shown, tabled and applied as it is.
TEST(FittingWindow, ConstantDataGiveANonFiniteRSquared)
{
    NonlinearFitting w(nullptr, sheetRequest(makeSheet({range(6), std::vector<double>(6, 2.5)}, {"x", "y"})));
    std::vector<windowkinds::CurveFitApply> applied;
    w.applysignal = [&](const windowkinds::CurveFitApply &a) { applied.push_back(a); };
    w.comboBox_model->setCurrentText("Constant");
    ASSERT_TRUE(runFit(w));
    EXPECT_EQ(w.labelmsg->text(), "fitting success!");
    ASSERT_TRUE(w.result);
    EXPECT_FALSE(std::isfinite(w.result->rsquared));
    const QString shown = pyFloatRepr(w.result->rsquared);
    EXPECT_TRUE(shown == "nan" || shown == "-inf") << shown.toStdString();
    EXPECT_TRUE(w.textBrowser->toPlainText().contains("rsquared: " + shown + "\n"));
    w.pbt_apply->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied[0].report.contains("rsquared: " + shown + "\n"));
}

TEST(FittingWindow, CutRangeAndChartSource)
{
    windowkinds::CurveFitRequest r;
    windowkinds::FitSeries first{"time", "current", range(20), {}}, second{"t2", "i2", range(5), {}};
    for (double x : first.x)
        first.y.push_back(3 * x - 2);
    for (double x : second.x)
        second.y.push_back(x);
    r.figobjs.insert("ax1_line0", first);
    r.figobjs.insert("ax2_a&b <i>", second);  // an element named by the user
    r.info = Dict{{"rootitem", "Folder1"}, {"childitem", "Figure"}, {"itemname", "fig"}, {"figtype", "Line"}};
    r.tag = Dict{{"widgettype", "figure"}, {"fitenabled", true}};
    NonlinearFitting w(nullptr, r);
    EXPECT_EQ(w.datasource, "Figure");
    EXPECT_EQ(w.comboBox_figobj->count(), 2);
    EXPECT_EQ(w.comboBox_xdata->count(), 0);
    EXPECT_FALSE(w.comboBox_xdata->isEnabled());
    EXPECT_EQ(w.fitdata[0].name, "time");
    std::vector<windowkinds::CurveFitApply> applied;
    w.applysignal = [&](const windowkinds::CurveFitApply &a) { applied.push_back(a); };
    w.comboBox_model->setCurrentText("Linear");
    w.checkBox_setrange->setChecked(true);
    w.rangeFrom->setValue(5);
    w.RangeTo->setValue(9);
    ASSERT_TRUE(runFit(w));
    w.pbt_apply->click();
    ASSERT_EQ(applied.size(), 1u);
    const windowkinds::CurveFitApply &a = applied[0];
    EXPECT_EQ(w.applycount, 0);
    ASSERT_TRUE(a.workbook);
    EXPECT_EQ(a.workbook->datalist(), QStringList({"sheet1"}));
    EXPECT_EQ(a.workbook->tvnlog, "\n\n" + a.report);
    EXPECT_TRUE(a.report.startsWith("## Fitting Report (ax1_line0)\n"));
    const Sheetgrid &s = *a.workbook->at("sheet1");
    EXPECT_EQ(columnValues(s, "A").size(), 20u);
    EXPECT_TRUE(std::isnan(columnValues(s, "C")[5])) << "the fitted columns are padded";
    ASSERT_EQ(a.plotX.size(), 2);
    EXPECT_EQ(a.plotX[1].values().size(), 5) << "the plot data drop the padding";
    EXPECT_EQ(a.plotY[0].values().size(), 20);
    // the chart's columns are the result sheet's, named as its header names them
    QStringList names;
    for (const TvnSeriers &c : {a.plotX[0], a.plotX[1], a.plotY[0], a.plotY[1]})
        names << c.longname().toString();
    EXPECT_EQ(names, QStringList({"x", "x_fit", "y", "y_fit"}));
    EXPECT_EQ(s.getcolitem("D").longname().toString(), "y_fit");
    // the report names its source as it is named
    w.comboBox_figobj->setCurrentIndex(1);
    w.checkBox_setrange->setChecked(false);
    ASSERT_TRUE(runFit(w));
    EXPECT_TRUE(w.buildlog().startsWith("## Fitting Report (ax2_a&b <i>)\n")) << w.buildlog().left(60).toStdString();
}

TEST(FittingWindow, FailuresAreReportedNeverAsSuccess)
{
    // a Beta width of 1 divides by zero in the model
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.comboBox_model->setCurrentText("Beta");
        w.parameterPrompt = [](fit::Parameters &set) {
            set["w2"].value = 1.0;
            return std::pair<bool, fit::Parameters>(true, set);
        };
        w.pushButton_4->click();
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.textBrowser->toPlainText(), "float division by zero");
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        EXPECT_FALSE(w.pbt_apply->isEnabled());
        EXPECT_FALSE(w.result);
    }
    // a typed formula left without start values is refused before it runs
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.parameterPrompt = [](fit::Parameters &set) { return std::pair<bool, fit::Parameters>(false, set); };
        w.pbt3->click();
        w.lineEdit_func->setText("a*x + b");
        ASSERT_TRUE(runFit(w));
        EXPECT_TRUE(w.textBrowser->toPlainText().contains("'a'"));
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        // given start values, the same formula fits without asking again
        w.parameterPrompt = [](fit::Parameters &set) {
            set["a"].value = 1;
            set["b"].value = 0;
            return std::pair<bool, fit::Parameters>(true, set);
        };
        w.pushButton_4->click();
        w.comboBox_model->blockSignals(true);  // a choice on another page does not touch this one
        w.comboBox_model->setCurrentText("Step");
        w.comboBox_model->blockSignals(false);
        int asked = 0;
        w.parameterPrompt = [&](fit::Parameters &set) {
            ++asked;
            return std::pair<bool, fit::Parameters>(false, set);
        };
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(asked, 0);
        EXPECT_EQ(w.labelmsg->text(), "fitting success!");
        EXPECT_NEAR(w.result->result.params.value("a"), 1.99393939, 1e-7);
        EXPECT_EQ(w.result->result.params["a"].initValue, 1.0) << "the given start value reached the fit";
    }
    // a range of fewer points than parameters is refused, not reported as a fit of its start values
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.comboBox_model->setCurrentText("Gaussian");
        w.show();
        w.checkBox_setrange->click();
        for (const auto &[box, text] : {std::pair{w.rangeFrom, "2"}, std::pair{w.RangeTo, "3"}}) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Tab);
        }
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.textBrowser->toPlainText().toStdString(),
                  "2 points cannot determine 3 parameters: widen the fit range or choose a model with fewer "
                  "parameters.");
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        EXPECT_FALSE(w.pbt_apply->isEnabled());
        EXPECT_FALSE(w.result);
        // three points determine them
        w.RangeTo->setFocus();
        w.RangeTo->selectAll();
        QTest::keyClicks(w.RangeTo, "4");
        QTest::keyClick(w.RangeTo, Qt::Key_Tab);
        ASSERT_TRUE(runFit(w));
        EXPECT_NE(w.labelmsg->text(), "Fitting Error!") << w.textBrowser->toPlainText().toStdString();
    }
    // nothing to fit: a ticked range that holds no point, or columns without one finite row
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.comboBox_model->setCurrentText("Linear");
        w.show();
        w.checkBox_setrange->click();
        for (const auto &[box, text] : {std::pair{w.RangeTo, "200"}, std::pair{w.rangeFrom, "100"}}) {
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
            QTest::keyClick(box, Qt::Key_Tab);
        }
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.textBrowser->toPlainText(), "No row with a finite x and y lies in the fit range 100.0 to 200.0.");
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        EXPECT_FALSE(w.result);
        const std::vector<double> nan(10, std::nan(""));
        NonlinearFitting empty(nullptr, sheetRequest(makeSheet({range(10), nan}, {"x", "y"})));
        empty.pbt3->click();  // a typed formula needs no guess: the run itself says so
        empty.lineEdit_func->setText("a*x");
        empty.parameterPrompt = [](fit::Parameters &set) {
            set["a"].value = 1;
            return std::pair<bool, fit::Parameters>(true, set);
        };
        QTest::keyClick(empty.lineEdit_func, Qt::Key_Return);
        ASSERT_TRUE(runFit(empty));
        EXPECT_EQ(empty.textBrowser->toPlainText(), "The chosen columns hold no row with a finite x and y.");
        EXPECT_EQ(empty.labelmsg->text(), "Fitting Error!");
    }
    // a fit whose Jacobian would not fit the memory budget is refused before it starts
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.comboBox_model->setCurrentText("Linear");
        w.jacobianBudget = 100;  // 10 points x 2 parameters x 8 bytes
        ASSERT_TRUE(runFit(w));
        EXPECT_TRUE(w.textBrowser->toPlainText().startsWith("10 points with 2 parameters need more memory"));
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
    }
    // a fit that runs out of evaluations is still a result, with the solver's message in the report
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        w.maxNfev = 3;
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.labelmsg->text(), "fitting success!");
        const QString report = w.textBrowser->toPlainText();
        EXPECT_TRUE(report.contains("[[Fit Statistics]]"));
        EXPECT_TRUE(report.contains("Fit aborted: number of function evaluations > 3.")) << report.toStdString();
        EXPECT_TRUE(w.pbt_apply->isEnabled());
        ASSERT_TRUE(w.result);
        EXPECT_FALSE(w.result->result.success);
    }
    // finite parameters whose chi-square is not finite are no result
    {
        std::vector<double> x = range(10), y(10);
        for (std::size_t i = 0; i < y.size(); ++i)
            y[i] = i % 2 ? 1e300 : -1e300;
        NonlinearFitting w(nullptr, sheetRequest(makeSheet({x, y}, {"x", "y"})));
        w.comboBox_model->setCurrentText("Linear");
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        EXPECT_FALSE(w.pbt_apply->isEnabled());
        EXPECT_FALSE(w.result);
    }
    // rows without a finite x and y are left out and counted
    {
        std::vector<double> x = range(12), y(12);
        for (int i = 0; i < 12; ++i)
            y[std::size_t(i)] = 0.5 * i + 2;
        x[3] = std::nan("");
        y[7] = INFINITY;
        NonlinearFitting w(nullptr, sheetRequest(makeSheet({x, y}, {"x", "y"})));
        w.comboBox_model->setCurrentText("Linear");
        ASSERT_TRUE(runFit(w));
        EXPECT_EQ(w.labelmsg->text(), "fitting success!");
        EXPECT_TRUE(w.textBrowser->toPlainText().contains("10 of 12 points used"));
        EXPECT_NEAR(w.result->result.params.value("slope"), 0.5, 1e-10);
    }
}

// Two Gaussians on a histogram of two modes: Auto Parms starts them at the two modes and the fit
// separates them; the same sum started from one place cancels itself, which the run reports.
TEST(FittingWindow, TwoPeakSumFindsBothModesAndADegenerateFitSaysSo)
{
    std::vector<double> x, y;
    for (int k = 0; k < 60; ++k) {
        const double c = 1.5 * k + 0.75;
        x.push_back(c);
        // counts of 3000 draws about 30 (sd 5) and 2000 about 55 (sd 6) in bins of 1.5, with a ripple
        y.push_back(std::round(3000 * 1.5 / (5 * std::sqrt(2 * M_PI)) * std::exp(-0.5 * std::pow((c - 30) / 5, 2)) +
                               2000 * 1.5 / (6 * std::sqrt(2 * M_PI)) * std::exp(-0.5 * std::pow((c - 55) / 6, 2)) +
                               4 * std::sin(c)));
    }
    NonlinearFitting w(nullptr, sheetRequest(makeSheet({x, y}, {"x", "y"})));
    w.comboBox_model->setCurrentText("Gaussian");
    w.comboBox_degree->setCurrentIndex(1);
    w.checkBox->setChecked(true);
    ASSERT_TRUE(runFit(w));
    EXPECT_EQ(w.labelmsg->text(), "fitting success!");
    ASSERT_TRUE(w.result);
    EXPECT_NEAR(w.result->result.params.value("comp1_center"), 30, 0.3);
    EXPECT_NEAR(w.result->result.params.value("comp2_center"), 55, 0.3);
    EXPECT_FALSE(w.textBrowser->toPlainText().contains("Warning"));

    // both copies from the same start, as given in the parameter dialog
    w.checkBox->setChecked(false);
    w.parameterPrompt = [](fit::Parameters &set) {
        for (const char *name : {"amplitude", "center", "sigma"})
            set[std::string("comp2_") + name].value = set.value(std::string("comp1_") + name);
        return std::pair<bool, fit::Parameters>(true, set);
    };
    w.buildmodel();
    w.pushButton_4->click();
    ASSERT_TRUE(runFit(w));
    EXPECT_TRUE(w.labelmsg->text().startsWith("fitting success! "));
    EXPECT_TRUE(w.labelmsg->text().contains("undetermined"));
    EXPECT_TRUE(w.textBrowser->toPlainText().contains("Warning: the standard errors of comp1_amplitude"));
}

TEST(FittingWindow, StopEndsARunAndClosingMidRunIsSafe)
{
    const int n = 1000000;
    std::vector<double> x(n), y(n);
    for (int i = 0; i < n; ++i) {
        x[std::size_t(i)] = -5 + 10.0 * i / n;
        y[std::size_t(i)] = 3 * std::exp(-x[std::size_t(i)] * x[std::size_t(i)]) + 0.01 * std::sin(7.0 * i);
    }
    auto sheet = makeSheet({x, y}, {"x", "y"});
    {
        NonlinearFitting w(nullptr, sheetRequest(sheet));
        w.comboBox_degree->setCurrentIndex(2);  // three Gaussians: a long fit
        w.pbt_fit->click();
        EXPECT_TRUE(w.running());
        EXPECT_EQ(w.pbt_fit->text(), "Stop");
        EXPECT_EQ(w.labelmsg->text(), "run fitting...");
        w.pbt_fit->click();
        ASSERT_TRUE(waitForRun(w));
        EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
        EXPECT_EQ(w.textBrowser->toPlainText(), "The fit was stopped.");
        EXPECT_EQ(w.pbt_fit->text(), "Fit");
        EXPECT_FALSE(w.pbt_apply->isEnabled());
    }
    {
        auto *w = new NonlinearFitting(nullptr, sheetRequest(sheet));
        bool ended = false;
        w->runEnded = [&] { ended = true; };
        w->comboBox_degree->setCurrentIndex(2);
        w->pbt_fit->click();
        delete w;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_FALSE(ended);
    }
}

TEST(FittingParameters, TableShowsAndEditsTheSet)
{
    fit::Parameters set;
    set.add("a", 1.23456789);
    set.add("b", 5.0, true, 0.0, 10.0);
    fit::addFormulaParameter(set, "c", "2*a");
    LMFPModel model(set);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "start Point");
    EXPECT_EQ(model.headerData(2, Qt::Vertical, Qt::DisplayRole).toInt(), 2);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "1.2346");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::EditRole).toString(), "1.2346");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::ToolTipRole).toString(), "1.23456789");
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), "-inf");
    EXPECT_EQ(model.data(model.index(2, 0), Qt::ToolTipRole).toString(), "2*a");

    struct Edit {
        int row, col;
        QVariant value;
        int role;
        bool accepted;
        double a, bValue, bMin, bMax;
    };
    const Edit edits[] = {
        {0, 1, "abc", Qt::EditRole, false, 1.23456789, 5, 0, 10},  // not a number
        {0, 1, "2.5", Qt::DisplayRole, false, 1.23456789, 5, 0, 10},
        {0, 2, "-inf", Qt::EditRole, true, 1.23456789, 5, 0, 10},  // the shown text kept as it reads
        {0, 0, "x", Qt::EditRole, true, 1.23456789, 5, 0, 10},     // names do not change
        {0, 1, " 1e1 ", Qt::EditRole, true, 10, 5, 0, 10},
        {1, 1, 20.0, Qt::EditRole, true, 10, 10, 0, 10},   // a value is held inside its bounds
        {1, 2, "12", Qt::EditRole, false, 10, 10, 0, 10},  // min above max is refused
        {1, 3, "4", Qt::EditRole, true, 10, 4, 0, 4},      // a bound moves the value in
        {2, 1, "7", Qt::EditRole, false, 10, 4, 0, 4},     // derived values are computed
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.value.toString().toStdString());
        EXPECT_EQ(model.setData(model.index(e.row, e.col), e.value, e.role), e.accepted);
        EXPECT_EQ(set.value("a"), e.a);
        EXPECT_EQ(set["b"].value, e.bValue);
        EXPECT_EQ(set["b"].min, e.bMin);
        EXPECT_EQ(set["b"].max, e.bMax);
    }
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model.flags(model.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.flags(model.index(2, 1)) & Qt::ItemIsEditable);

    // the dialog: Cancel hands back the set from before its edits
    LMFitParmsWidget dialog(set);
    EXPECT_EQ(dialog.windowTitle(), "Curve Parms Setting");
    dialog.model->setData(dialog.model->index(0, 1), "3", Qt::EditRole);
    EXPECT_EQ(set.value("a"), 3.0);
    QMetaObject::invokeMethod(&dialog, "reject", Qt::QueuedConnection);
    const auto [ok, back] = dialog.getValue();
    EXPECT_FALSE(ok);
    EXPECT_EQ(back.value("a"), 10.0);
    LMFitParmsWidget again(set);
    QMetaObject::invokeMethod(&again, "accept", Qt::QueuedConnection);
    const auto [ok2, kept] = again.getValue();
    EXPECT_TRUE(ok2);
    EXPECT_EQ(kept.value("a"), 3.0);
    EXPECT_FALSE(parsePyFloat("1.5.2"));
    EXPECT_EQ(*parsePyFloat("-Infinity"), -INFINITY);
}

namespace {

// Opens the editor of a cell of the parameter dialog as a user does (a click on the cell, then F2)
// and hands back the line edit that took the focus.
QLineEdit *openCellEditor(LMFitParmsWidget &dialog, int row, int col)
{
    QTableView *view = dialog.view;
    const QModelIndex index = dialog.model->index(row, col);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
    QTest::keyClick(view, Qt::Key_F2);
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// Return in the editor: the view takes the text in once the events are processed.
void confirmEditor(QLineEdit *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
}

void showActive(QWidget &w)
{
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

}  // namespace

// The table shows four decimals: a microsecond time constant reads 0.0000. Opening its cell and
// confirming it unchanged, as a user does walking through the table, must not store that zero.
TEST(FittingParameters, ACellConfirmedUnchangedKeepsTheWholeNumber)
{
    fit::Parameters set;
    set.add("tau", 3.2e-6, true, 1e-9, INFINITY);
    set.add("a", 1.23456789);
    LMFitParmsWidget dialog(set);
    showActive(dialog);
    for (const auto &[row, col] : {std::pair{0, 1}, {0, 2}, {1, 1}}) {
        QLineEdit *editor = openCellEditor(dialog, row, col);
        ASSERT_TRUE(editor) << row << "," << col;
        confirmEditor(editor);
    }
    EXPECT_EQ(set["tau"].value, 3.2e-6);
    EXPECT_EQ(set["tau"].min, 1e-9);
    EXPECT_EQ(set.value("a"), 1.23456789);
    EXPECT_EQ(dialog.model->data(dialog.model->index(0, 1)).toString(), "0.0000");

    // a number typed there is stored as typed
    QLineEdit *editor = openCellEditor(dialog, 0, 1);
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "2.5e-6");
    confirmEditor(editor);
    EXPECT_EQ(set["tau"].value, 2.5e-6);
}

// On a German system Qt hands the C library decimal commas; the program writes and reads its
// numbers with a dot everywhere, from the start (the application's own first step) on.
TEST(FittingWindow, AGermanSystemShowsTheReportAndTheTableWithTheProgramsNumbers)
{
    tvn::testing::GermanNumbers german;
    if (!german.active())
        GTEST_SKIP() << "this system has no German C-library locale";
    widgets::useNumberLocale();  // what the application does at start-up

    NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
    w.comboBox_model->setCurrentText("Linear");
    ASSERT_TRUE(runFit(w));
    const QString report = w.textBrowser->toPlainText();
    EXPECT_TRUE(report.contains(QRegularExpression("slope: +1\\.99393939 \\+/- 0\\.01212121"))) << report.toStdString();
    EXPECT_FALSE(report.contains(QRegularExpression("[0-9],[0-9]"))) << report.toStdString();

    fit::Parameters set;
    set.add("a", 1.23456789, true, 0.5, 2.0);
    LMFitParmsWidget dialog(set);
    EXPECT_EQ(dialog.model->data(dialog.model->index(0, 1)).toString(), "1.2346");
    EXPECT_EQ(dialog.model->data(dialog.model->index(0, 2)).toString(), "0.5000");
    // the bound typed with the program's dot is taken
    showActive(dialog);
    QLineEdit *editor = openCellEditor(dialog, 0, 2);
    ASSERT_TRUE(editor);
    editor->selectAll();
    QTest::keyClicks(editor, "0.25");
    confirmEditor(editor);
    EXPECT_EQ(set["a"].min, 0.25);
}

// Under Chinese only the window's own figure menu reads in Chinese; the form and the run button,
// which have no catalogue entries, stay English.
TEST(FittingWindow, ChineseCatalogueLeavesTheFormEnglish)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    {
        NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
        EXPECT_EQ(w.pbt1->text(), "Build-in Model");
        EXPECT_EQ(w.figmenu->actions().at(2)->text(), "复制拟合结果参数");
        w.comboBox_model->setCurrentText("Linear");
        w.pbt_fit->click();
        EXPECT_EQ(w.pbt_fit->text(), "Stop");
        ASSERT_TRUE(waitForRun(w));
    }
    QCoreApplication::removeTranslator(&zh);
}
