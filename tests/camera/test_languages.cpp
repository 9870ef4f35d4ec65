// The extract-spectrum options answer the same choices in English and in Chinese, picked from the
// keyboard on the dialog's own boxes. The unit's text is the label the spectrum is drawn with and
// shows in the interface's language; its index is the choice.
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "camera/crosscutdialog.h"

using namespace tvn;
using namespace tvn::camera;
using namespace tvn::testing;

namespace {

Dict choicesWithoutTheUnitLabel(const CrossSectionTool &d)
{
    Dict out = d.value();
    out.insert("xunit", out.value("xunit").toList().value(0));
    return out;
}

}  // namespace

TEST(CameraDialogsInBothLanguages, SameChoiceSameRecord)
{
    expectSameRecordsInBothLanguages({
        {"extract spectrum, method",
         "method",
         {"mean", "sum"},
         [](int i) {
             CrossSectionTool d;
             chooseItem(d.comboBox_2, i);
             return choicesWithoutTheUnitLabel(d);
         }},
        {"extract spectrum, unit",
         "xunit",
         {0, 1, 2},
         [](int i) {
             CrossSectionTool d;
             chooseItem(d.comboBox, i);
             return choicesWithoutTheUnitLabel(d);
         }},
    });
}
