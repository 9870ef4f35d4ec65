// Text extents against Debian's matplotlib (data/text_extents.py): the height and vertical place
// of a line follow the hinted outlines of the reference, to the pixel; widths follow the
// advances, whose kerning differs by up to 2 %.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn::plot;

TEST(TextOracle, WindowExtentsMatchTheReference)
{
    rc().resetToDefaults();
    QFile f(QStringLiteral(TVN_TEST_DATA_DIR "/text_extents.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject ref = QJsonDocument::fromJson(f.readAll()).object();
    ASSERT_GE(ref.size(), 8);
    for (auto it = ref.begin(); it != ref.end(); ++it) {
        const QJsonObject c = it.value().toObject();
        const std::string name = it.key().toStdString();
        const double dpi = c["dpi"].toDouble();
        Figure fig(QSizeF(4, 3), dpi);
        const TextPtr t = fig.text(0.5, 0.5, c["text"].toString());
        t->font().setSize(c["size"].toDouble());
        t->font().setWeight(c["weight"].toString());
        t->setRotation(c["rotation"].toDouble());
        t->setHa(c["ha"].toString());
        t->setVa(c["va"].toString());
        const Bbox b = t->windowExtent(dpi);
        const QJsonArray want = c["extent"].toArray();
        // across the line: exact but for rounding; along it: the advances of two shapers
        const bool vertical = c["rotation"].toDouble() == 90;
        const double across = 0.51, along = 0.02 * (vertical ? want[3] : want[2]).toDouble() + 1.0;
        EXPECT_NEAR(b.x0, want[0].toDouble(), vertical ? across : along) << name << " x0";
        EXPECT_NEAR(b.y0, want[1].toDouble(), vertical ? along : across) << name << " y0";
        EXPECT_NEAR(b.width(), want[2].toDouble(), vertical ? across : along) << name << " width";
        EXPECT_NEAR(b.height(), want[3].toDouble(), vertical ? along : across) << name << " height";
    }
}
