// The spectrum options answer the same record in English and in Chinese, each choice made from the
// keyboard on the dialog's own box.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "dspui/spectrumoptions.h"

using namespace tvn;
using namespace tvn::dspui;
using namespace tvn::testing;

namespace {

Dict optionsWith(QComboBox *(*box)(Spectrumformparm &), int i)
{
    Spectrumformparm d;
    d.lineEdit_nfft->setText("256");
    chooseItem(box(d), i);
    return d.getparm();
}

}  // namespace

TEST(SpectrumOptionsInBothLanguages, SameChoiceSameRecord)
{
    expectSameRecordsInBothLanguages({
        {"sides",
         "return_onesided",
         {true, true, false},
         [](int i) { return optionsWith([](Spectrumformparm &d) { return d.comboBox_side; }, i); }},
        {"detrend",
         "detrend",
         {"none", "default", "mean", "linear"},
         [](int i) { return optionsWith([](Spectrumformparm &d) { return d.comboBox_detrend; }, i); }},
        {"scaling",
         "scaling",
         {"density", "spectrum"},
         [](int i) { return optionsWith([](Spectrumformparm &d) { return d.comboBox; }, i); }},
    });
}
