// The partition and drift dialogs answer the same choices in English and in Chinese, each made from
// the keyboard on the dialog's own box.
#include <gtest/gtest.h>

#include "bothlanguages.h"
#include "tools/smalltools.h"

using namespace tvn;
using namespace tvn::tools;
using namespace tvn::testing;

TEST(SmallToolsInBothLanguages, SameChoiceSameRecord)
{
    expectSameRecordsInBothLanguages({
        {"partition, method",
         "methods",
         {"Kmeans", "DBSCAN"},
         [](int i) {
             Partitionformpramget d;
             chooseItem(d.comboBox_method, i);
             return d.valueFor(true);
         }},
        {"drift, direction",
         "direction",
         {0, 1},
         [](int i) {
             Driftform d;
             chooseItem(d.comboBox, i);
             return Dict{{"direction", std::get<3>(d.values())}};
         }},
    });
}
