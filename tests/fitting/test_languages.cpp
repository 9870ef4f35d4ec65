// The fitting window fits the same model and reports the same result in English and in Chinese:
// the model is picked from the keyboard on the window's own box.
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "fittingtest.h"

using namespace tvn;
using namespace tvn::fitting;
using namespace tvn::fitting::testing;
using namespace tvn::testing;

namespace {

std::shared_ptr<Sheetgrid> lineSheet()
{
    std::vector<double> x = range(10), y(10);
    for (int i = 0; i < 10; ++i)
        y[std::size_t(i)] = 2 * i + 1 + 0.1 * (i % 2 ? -1 : 1);
    return makeSheet({x, y}, {"t", "I"});
}

}  // namespace

TEST(FittingInBothLanguages, SameModelSameResult)
{
    static const QStringList models = {"Linear", "Quadratic", "Polynomial"};
    expectSameRecordsInBothLanguages({
        {"built-in model",
         "model",
         {"Linear", "Quadratic", "Polynomial"},
         [](int i) {
             NonlinearFitting w(nullptr, sheetRequest(lineSheet()));
             chooseItem(w.comboBox_model, w.comboBox_model->findText(models[i]));
             EXPECT_TRUE(runFit(w));
             Dict r{{"model", w.comboBox_model->currentText()}, {"method", w.comboBox_methods->currentText()}};
             if (w.result) {
                 r.insert("repr", QString::fromStdString(w.result->repr));
                 r.insert("title", w.result->title);
                 r.insert("rsquared", w.result->rsquared);
             }
             return r;
         }},
    });
}
