// A chart's legend shows its elements as they are drawn now: after an element's colour or label
// is edited (and the edit undone), after an element is deleted, read from the drawn figure.
#include <cmath>
#include <functional>
#include <map>

#include <QImage>

#include <gtest/gtest.h>

#include "chart/plotcharts.h"
#include "chartdoc/recordkeys.h"
#include "plot/legend.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// The drawn legend's pixels, the figure drawn anew.
std::vector<QColor> legendPixels(Plotchart &chart)
{
    plot::Figure &fig = *chart.fig();
    const QImage image = fig.renderImage().convertToFormat(QImage::Format_ARGB32);
    plot::Legend *legend = chart.settings().axesItem("ax0").ax->getLegend();
    std::vector<QColor> out;
    if (!legend)
        return out;
    // The extent is taken after the render, so the box fits the layout that the pixels show.
    const plot::Bbox box = legend->extent(fig.dpi());
    // Box coordinates grow upwards and image rows downwards, so y is flipped: in an image 400
    // high, a box from y0 300 to y1 380 covers rows 20 to 99. Rounding the start up and the end
    // down leaves out pixels that the box covers only in part.
    for (int y = int(std::ceil(image.height() - box.y1)); y < int(image.height() - box.y0); ++y)
        for (int x = int(std::ceil(box.x0)); x < int(box.x1); ++x)
            out.push_back(image.pixelColor(x, y));
    return out;
}

// The swatch's colour: the most frequent coloured (not grey) pixel of the legend.
QColor swatch(Plotchart &chart)
{
    std::map<QRgb, int> counts;
    // Saturation runs from 0 to 255, so black text, the white ground and their grey blends score
    // near 0 and drop out, while #d62728 scores about 208.
    for (const QColor &c : legendPixels(chart))
        if (c.hsvSaturation() > 80)
            ++counts[c.rgb()];
    QRgb best = 0;
    int most = 0;
    // The map is ordered by colour value and the comparison is strict, so of two equally frequent
    // colours the one with the lower value wins.
    for (const auto &[rgb, n] : counts)
        if (n > most) {
            most = n;
            best = rgb;
        }
    // More than 20 pixels are required, so a few stray coloured ones do not pass for a swatch. A
    // missing legend gives no pixels and ends here too, as an invalid colour.
    return most > 20 ? QColor(best) : QColor();
}

QStringList legendTexts(Plotchart &chart)
{
    QStringList out;
    // A missing legend and a legend without entries both give an empty list.
    if (const plot::Legend *l = chart.settings().axesItem("ax0").ax->getLegend())
        for (const auto &t : l->texts())
            out << t->text();
    return out;
}

void showLegend(Plotchart &chart)
{
    FigureDocument &doc = chart.document();
    Dict axes = doc.record(RecordTarget::ofAxes("ax0"));
    // The nested face record is a copy: it has to be put back into the axes record, or the change
    // would be lost. The other settings of both records stay as they were.
    Dict face = axes.dict(recordkeys::faceparm);
    face.insert(recordkeys::lengedShow, true);
    axes.insert(recordkeys::faceparm, face.toVariant());
    ASSERT_TRUE(doc.setRecord(RecordTarget::ofAxes("ax0"), axes));
}

const QColor red("#d62728"), green("#2ca02c");

}  // namespace

TEST(LegendFollowsItsElements, AnEditedColourShowsInTheSwatchAndAnUndoTakesItBack)
{
    struct Case {
        const char *figtype, *element;
        // the element's record with its face colour replaced
        std::function<Dict(Dict, const QString &)> recolour;
    };
    const std::vector<Case> cases = {
        {"BarPlot1ax", "barpatch1",
         [](Dict r, const QString &c) {
             // Both nested records are copies, so the new colour is put back from the inside out:
             // bar into set, set into record.
             Dict set = r.dict("rect0");
             Dict bar = set.dict(recordkeys::barparm);
             bar.insert("fccolor", c);
             set.insert(recordkeys::barparm, bar.toVariant());
             r.insert("rect0", set.toVariant());
             return r;
         }},
        // a histogram draws its bars anew for every record
        {"1DHist", "hist0",
         [](Dict r, const QString &c) {
             r.insert(recordkeys::facecolor, c);
             return r;
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.figtype);
        std::vector<RoleColumn> columns = {{"Y", "I", {1, 3, 2, 5, 4, 4, 3, 2, 2, 1}}};
        // The bar chart needs its X column ahead of Y; the histogram is drawn from Y alone.
        if (QLatin1String(c.figtype) == QLatin1String("BarPlot1ax"))
            columns.insert(columns.begin(), RoleColumn{"X", "X", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}});
        auto chart = plottedChart(c.figtype, columns);
        showLegend(*chart);
        const QColor before = swatch(*chart);
        ASSERT_TRUE(before.isValid());
        // Only the hue is compared here, so the bars may be drawn with another lightness or
        // saturation of the default blue.
        EXPECT_EQ(before.hue(), QColor("#1f77b4").hue());

        FigureDocument &doc = chart->document();
        const RecordTarget el = RecordTarget::ofElement("ax0", c.element);
        // The record's colour carries its alpha as the last two digits; ff is opaque, so the
        // swatch must equal plain red exactly.
        ASSERT_TRUE(doc.setRecord(el, c.recolour(doc.record(el), "#d62728ff")));
        EXPECT_EQ(swatch(*chart), red);

        doc.undoStack().undo();
        EXPECT_EQ(swatch(*chart), before);
        doc.undoStack().redo();
        EXPECT_EQ(swatch(*chart), red);
    }
}

TEST(LegendFollowsItsElements, ALabelEditAndADeletedElementShowInTheLegend)
{
    auto chart =
        plottedChart("Curvechart1ax",
                     {{"X", "X", {0, 1, 2}}, {"Y", "up", {0, 1, 4}}, {"X", "X", {0, 1, 2}}, {"Y", "down", {4, 1, 0}}});
    showLegend(*chart);
    // the legend names the elements, as the tree does
    EXPECT_EQ(legendTexts(*chart), (QStringList{"line0", "line1"}));
    FigureDocument &doc = chart->document();
    const QStringList names = chart->settings().ax_artistlist("ax0");
    ASSERT_EQ(names.size(), 2);
    const RecordTarget first = RecordTarget::ofElement("ax0", names[0]);
    Dict r = doc.record(first);
    r.insert("linelabel", "rising");
    // name() gives six digits without alpha, so this edit also covers a colour stored in the short
    // form.
    r.insert("linecolor", green.name());
    ASSERT_TRUE(doc.setRecord(first, r));
    EXPECT_EQ(legendTexts(*chart), (QStringList{"rising", "line1"}));
    EXPECT_EQ(swatch(*chart), green);

    doc.removeElement("ax0", names[1]);
    EXPECT_EQ(legendTexts(*chart), QStringList{"rising"});
    // One undo brings back only the deleted curve, in its old place; the label edit below it on
    // the stack stays.
    doc.undoStack().undo();
    EXPECT_EQ(legendTexts(*chart), (QStringList{"rising", "line1"}));
}
