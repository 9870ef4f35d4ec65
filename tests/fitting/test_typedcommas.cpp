// A comma typed into an end of the fit range under a German system stays in view and Fit refuses
// it by name with no run, where the box read "5,5" as 55 (or dropped the keys past its maximum);
// the dot form fits the range as typed.
#include <QDoubleSpinBox>
#include <QTextBrowser>

#include "fittingtest.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::fitting;
using namespace tvn::fitting::testing;
using namespace tvn::testing;

TEST(TypedCommas, FitRefusesACommaInTheFitRange)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<double> x = range(20), y;
    for (double v : x)
        y.push_back(2 * v + 1);
    inEnglishAndChinese([&] {
        for (auto end : {&NonlinearFitting::rangeFrom, &NonlinearFitting::RangeTo}) {
            NonlinearFitting w(nullptr, sheetRequest(makeSheet({x, y}, {"x", "y"})));
            w.comboBox_model->setCurrentText("Linear");
            w.checkBox_setrange->setChecked(true);
            w.rangeFrom->setValue(2);
            w.RangeTo->setValue(12);
            QDoubleSpinBox *box = w.*end;
            typeIntoBox(box, "5,5");
            EXPECT_EQ(box->text(), "5,5");
            ASSERT_TRUE(runFit(w));
            EXPECT_EQ(w.labelmsg->text(), "Fitting Error!");
            EXPECT_TRUE(w.textBrowser->toPlainText().contains("could not convert string to float: '5,5'"))
                << w.textBrowser->toPlainText().toStdString();

            typeIntoBox(box, "5.5");
            EXPECT_EQ(box->value(), 5.5);
            ASSERT_TRUE(runFit(w));
            EXPECT_NE(w.labelmsg->text(), "Fitting Error!") << w.textBrowser->toPlainText().toStdString();
        }
    });
}
