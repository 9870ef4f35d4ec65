// The chart base's colour-bar utilities: a record read from a styled bar styles a new bar the
// same way, a bad record changes nothing, and the contour readers' line and label entries.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "chartdoc/chartutils.h"
#include "plot/figure.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

std::vector<double> field(int rows, int cols)
{
    std::vector<double> z;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            z.push_back(std::sin(c / 4.0) * std::cos(r / 3.0));
    return z;
}

// The keys a reader gives for the bar itself (the element's own keys left out).
Dict barPart(Dict d)
{
    for (const char *k : {"legend", "barvis", "clim"})
        d.remove(QString::fromLatin1(k));
    return d;
}

}  // namespace

TEST(ChartUtils, ABarsRecordStylesANewBarTheSameWay)
{
    plot::rc().resetToDefaults();
    plot::Figure fig;
    plot::Axes *ax = fig.addSubplot(1, 1, 1);
    auto im = ax->imshow(field(12, 16), 12, 16);
    im->setLabel("blockade");
    auto bar = fig.colorbar(im, ax);
    Dict style;
    style.insert("ylabel", QStringLiteral("depth (pA)"));
    style.insert("blloc", QStringLiteral("top"));
    style.insert("pad_yl", 7.0);
    style.insert("fontsize_yl", 13.0);
    style.insert("fontweight_yl", QStringLiteral("bold"));
    style.insert("fontcolor_yl", QStringLiteral("#aa0000"));
    style.insert("ylocator", QStringLiteral("MaxNLocator"));
    Dict lct;
    lct.insert("nbins", qlonglong(4));
    style.insert("ylctvalue", lct.toVariant());
    style.insert("yfmt", QStringLiteral("FormatStrFormatter"));
    Dict fmt;
    fmt.insert("fmt", QStringLiteral("%.2f"));
    style.insert("yfmtvalue", fmt.toVariant());
    style.insert("color_yt", QStringLiteral("#0000ff"));
    style.insert("length_yt", 6.0);
    style.insert("width_yt", 1.5);
    style.insert("pad_yt", 2.0);
    style.insert("fontsize_ytl", 8.0);
    style.insert("color_ytl", QStringLiteral("#00aa00"));
    utils::setcolorbarparm(*bar, style);
    fig.renderImage();
    const Dict read = utils::getcolumnbinchartparm(*im, bar.get());
    EXPECT_EQ(read.value("legend").toString(), "blockade");
    EXPECT_TRUE(read.value("barvis").toBool());
    EXPECT_EQ(read.value("clim").toList().size(), 2);
    for (const auto &kv : style)
        if (kv.first != "ylctvalue") {  // read back with the locator's other parameters
            EXPECT_TRUE(pyEqual(read.value(kv.first), kv.second)) << kv.first.toStdString();
        }
    EXPECT_EQ(read.dict("ylctvalue").value("nbins").toInt(), 4);
    EXPECT_EQ(bar->longAxis().tickLabels().front()->text(), "-1.00");

    // a new bar styled from the record reads back the same, as a copied element's does
    bar->remove();
    auto again = fig.colorbar(im, ax);
    utils::setcolorbarparm(*again, read);
    fig.renderImage();
    EXPECT_EQ(barPart(utils::getcolumnbinchartparm(*im, again.get())), barPart(read));

    // a record the engine cannot take changes nothing
    Dict bad = read;
    bad.insert("ylabel", QStringLiteral("other"));
    bad.insert("ylocator", QStringLiteral("NoSuchLocator"));
    EXPECT_THROW(utils::setcolorbarparm(*again, bad), KeyError);
    EXPECT_EQ(again->label(), "depth (pA)");

    // without a bar the record still holds every bar key, and says none is shown
    const Dict none = utils::getcolumnbinchartparm(*im, nullptr);
    EXPECT_FALSE(none.value("barvis").toBool());
    for (const char *k : {"ylabel", "ylocator", "ylctvalue", "yfmt", "yfmtvalue", "color_yt", "length_yt"})
        EXPECT_TRUE(none.contains(QString::fromLatin1(k))) << k;
}

TEST(ChartUtils, ContourReadersGiveLinesAndLabels)
{
    plot::rc().resetToDefaults();
    plot::Figure fig;
    plot::Axes *ax = fig.addSubplot(1, 1, 1);
    plot::ContourOptions o;
    o.levels = {-0.5, 0, 0.5};
    o.colors = QStringLiteral("k");
    o.linestyles = {"--"};
    o.linewidths = {2.5};
    auto cs = ax->contour(field(12, 16), 12, 16, {}, o);
    auto bar = fig.colorbar(cs, ax);
    plot::ClabelOptions lo;
    lo.fmt = "%1.2f";
    const auto labels = ax->clabel(*cs, lo);
    ASSERT_FALSE(labels.empty());
    const Dict lines = utils::getQuadContourSetparm(*cs, bar.get(), &labels);
    const Dict cline = lines.dict("clineparm");
    EXPECT_EQ(cline.value("linewidth").toDouble(), 2.5);
    EXPECT_EQ(cline.value("linestyle").toString(), "--");
    const Dict clabel = lines.dict("clabelparm");
    EXPECT_EQ(clabel.value("fmt").toString(), "%1.2f");
    EXPECT_EQ(clabel.dict("font").value("size").toDouble(), 10.0);
    EXPECT_EQ(lines.value("ylocator").toString(), "FixedLocator");
    EXPECT_FALSE(utils::getQuadContourSetparm(*cs, bar.get(), nullptr).contains("clabelparm"));

    auto bands = ax->contourf(field(12, 16), 12, 16);
    const Dict filled = utils::getQuadContourSetfillparm(*bands, nullptr, nullptr);
    EXPECT_FALSE(filled.contains("clineparm"));
    EXPECT_FALSE(filled.contains("clabelparm"));
    EXPECT_FALSE(filled.value("barvis").toBool());
}
