// The recording window's processing dialogs answer the same record in English and in Chinese: each
// choice is made from the keyboard on the dialog's own box (a filter band by a click on its
// button), and what the processing receives must not depend on the language the dialog shows.
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "trace/processdialogs.h"

using namespace tvn;
using namespace tvn::trace;
using namespace tvn::testing;

namespace {

// The baseline record with `family` and `method` picked by their place in the boxes.
Dict baseline(Flatteningform &f, int family, int method)
{
    // The family has to be chosen first, since that refills comboBox_2 with the family's own
    // methods; a method picked earlier would be lost.
    chooseItem(f.comboBox, family);
    chooseItem(f.comboBox_2, method);
    return f.getValue().value<Dict>();
}

// The method is found by the name the box shows, so this works in both languages only while method
// names stay untranslated. A name that is not in the box gives -1.
int placeOf(const QComboBox *box, const char *text)
{
    return box->findText(QString::fromLatin1(text));
}

}  // namespace

TEST(ProcessDialogsInBothLanguages, SameChoiceSameRecord)
{
    // A row gives a title, the record key to compare ("parm/mode" reaches into the nested record),
    // the expected values in the order of the box's items, and a function that picks item i and
    // returns the record. Each function builds a new dialog, so nothing carries over from one
    // choice to the next.
    expectSameRecordsInBothLanguages({
        {"baseline, family",
         "method",
         {"poly", "whittaker", "morphological", "spline", "smooth", "classification"},
         [](int i) {
             Flatteningform f;
             // The family is what the record stores under "method"; the method itself goes under
             // "func".
             return baseline(f, i, 0);
         }},
        {"baseline, ria side",
         "side",
         {"both", "left", "right"},
         [](int i) {
             Flatteningform f;
             // The side belongs to the record of the ria method alone, so family and method are
             // set before it.
             chooseItem(f.comboBox, placeOf(f.comboBox, "smooth"));
             chooseItem(f.comboBox_2, placeOf(f.comboBox_2, "ria"));
             chooseItem(f.comboBox_ria_side, i);
             return f.getValue().value<Dict>();
         }},
        {"baseline, penalized poly cost",
         "cost_function",
         {"asymmetric_truncated_quadratic", "symmetric_truncated_quadratic", "asymmetric_huber", "symmetric_huber",
          "asymmetric_indec", "symmetric_indec"},
         [](int i) {
             Flatteningform f;
             chooseItem(f.comboBox, placeOf(f.comboBox, "poly"));
             chooseItem(f.comboBox_2, placeOf(f.comboBox_2, "penalized_poly"));
             chooseItem(f.comboBox_penalized_poly_cost_function, i);
             return f.getValue().value<Dict>();
         }},
        {"baseline, snip filter order",
         "filter_order",
         {2, 4, 6, 8},
         [](int i) {
             Flatteningform f;
             chooseItem(f.comboBox, placeOf(f.comboBox, "smooth"));
             chooseItem(f.comboBox_2, placeOf(f.comboBox_2, "snip"));
             chooseItem(f.comboBox_snip_filter_order, i);
             return f.getValue().value<Dict>();
         }},
        {"denoise, method",
         "method",
         {"savgol_filter", "wavelets", "lowess", "medfilt", "nlm"},
         [](int i) {
             Denoise d;
             chooseItem(d.comboBox_method, i);
             return d.getValue();
         }},
        {"denoise, Savitzky-Golay mode",
         "parm/mode",
         {"interp", "constant", "wrap", "nearest", "mirror"},
         [](int i) {
             // Savitzky-Golay is the method a new dialog starts with, so its mode box counts
             // without a method being chosen.
             Denoise d;
             chooseItem(d.comboBox_sfmode, i);
             return d.getValue();
         }},
        {"filter, type",
         "filtertype",
         {"butter", "bessel"},
         [](int i) {
             DataFilter d;
             chooseItem(d.comboBox_filtertype, i);
             return d.getValue();
         }},
        {"filter, padding",
         "padmethod",
         {"pad", "gust"},
         [](int i) {
             DataFilter d;
             chooseItem(d.comboBox_method, i);
             return d.getValue();
         }},
        {"filter, band",
         "btype",
         {"lowpass", "highpass", "bandpass", "bandstop"},
         [](int i) {
             DataFilter d;
             // The click is aimed at the middle of the button, so the dialog is shown first to
             // have its layout in place.
             d.show();
             // The buttons stand in the order of the expected values: the first is lowpass, the
             // fourth bandstop.
             QRadioButton *band[] = {d.radioButton, d.radioButton_2, d.radioButton_3, d.radioButton_4};
             QTest::mouseClick(band[i], Qt::LeftButton);
             return d.getValue();
         }},
    });
}
