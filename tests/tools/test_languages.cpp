// The partition and drift dialogs answer the same choices in English and in Chinese, each made from
// the keyboard on the dialog's own box; under Chinese the small dialogs' titles read in Chinese.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTranslator>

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

// Under Chinese the three dialogs' titles read in Chinese, and of their forms only the reference
// caption does; the parameter captions have no catalogue entries and stay English.
TEST(SmallToolsInBothLanguages, TitlesAndTheReferenceCaptionReadInChinese)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    Partitionformpramget partition;
    Driftform drift;
    Sheetchoiceform chooser({"result"});
    QCoreApplication::removeTranslator(&zh);
    const std::pair<QString, const char *> seen[] = {
        {partition.windowTitle(), "聚类参数"}, {partition.label->text(), "Methods"},  {drift.windowTitle(), "基线校正"},
        {drift.label->text(), "lamp"},         {chooser.windowTitle(), "设置参考表"}, {chooser.label->text(), "参考表"},
    };
    for (const auto &[text, want] : seen)
        EXPECT_EQ(text, QString::fromUtf8(want));
}
