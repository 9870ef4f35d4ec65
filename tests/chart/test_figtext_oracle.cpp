// Figure texts drawn from the text dialog's records stand where the plotting library draws the
// same fig.text call, and notes where it draws the same annotate call: the text's extent on the
// canvas over a table of alignments, rotations, sizes and weights.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include "chartdoc/arrowcallout.h"
#include "chartdoc/figtext.h"
#include "chartdoc/recordkeys.h"
#include "oracle.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

// Runs one table of texts through matplotlib and through the chart code and compares the edges of
// the drawn text in pixels. The cases go to a Python script as JSON on its standard input, and it
// prints one row of eight numbers per case: the edges of a fig.text, then those of an annotate
// text without its arrow. Rows come back in the order sent, so the two sides are matched by index.
// Here each case gets its own figure, holding the caption and the note, which is rendered before
// the extents are read.
TEST(FigureTextOracle, TextsStandWhereTheLibraryPutsThem)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    struct Case {
        const char *text;
        double x, y;
        const char *ha, *va;
        int rotation;
        double size;
        const char *weight;
    };
    const std::vector<Case> cases = {
        {"peak", 0.2, 0.8, "left", "center", 0, 10, "normal"},
        {"Run 7, 200 mV", 0.5, 0.5, "center", "top", 0, 14, "bold"},
        {"-80 pA", 0.9, 0.1, "right", "bottom", 0, 12, "normal"},
        {"rotated", 0.4, 0.4, "left", "bottom", 30, 10, "normal"},
        {"upright", 0.7, 0.6, "center", "center", 90, 16, "bold"},
    };
    QJsonArray in;
    // The script unpacks each row by position, so this order has to match its loop, with size
    // before weight.
    for (const Case &c : cases)
        in << QJsonArray{c.text, c.x, c.y, c.ha, c.va, c.rotation, c.size, c.weight};
    const auto r = tvn::testing::runPython(
        "import json, sys\nimport matplotlib, matplotlib.text\nmatplotlib.use('Agg')\nimport matplotlib.pyplot as plt\n"
        "out = []\n"
        "for s, x, y, ha, va, rot, size, weight in json.load(sys.stdin):\n"
        "    fig = plt.figure(figsize=(6.4, 4.8), dpi=100)\n"
        "    fd = {'family': 'DejaVu Sans', 'style': 'normal', 'weight': weight, 'size': size}\n"
        "    t = fig.text(x=x, y=y, s='{}'.format(s), color='#000000ff', fontdict=fd, rotation=rot, ha=ha,\n"
        "                 bbox=None, va=va, transform=fig.transFigure)\n"
        "    fig.canvas.draw()\n"
        "    e = t.get_window_extent()\n"
        "    ax = fig.add_subplot(1, 1, 1)\n"
        "    a = ax.annotate(text='{}'.format(s), xy=(0.5, 0.5), textcoords='figure fraction', xytext=(x, y),\n"
        "                    color='#000000ff', rotation=rot, ha=ha, va=va, xycoords='figure fraction',\n"
        "                    arrowprops={'facecolor': 'k', 'edgecolor': 'k', 'arrowstyle': '->',\n"
        "                                'connectionstyle': 'arc3,rad=0.', 'shrinkA': 5, 'shrinkB': 5}, **fd)\n"
        "    fig.canvas.draw()\n"
        "    n = matplotlib.text.Text.get_window_extent(a)  # the text alone, not its arrow\n"
        "    out.append([e.x0, e.y0, e.x1, e.y1, n.x0, n.y0, n.x1, n.y1])\n"
        "    plt.close(fig)\n"
        "print(json.dumps(out))\n",
        {}, QJsonDocument(in).toJson(QJsonDocument::Compact));
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(r.out.toUtf8()).array();
    // Asserted because the loop below reads one row per case by index.
    ASSERT_EQ(expected.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        // Size and resolution must equal the script's figsize and dpi, as the edges are compared
        // in pixels: 640 by 480 here, so x = 0.2 lies at pixel 128.
        plot::Figure fig(QSizeF(6.4, 4.8), 100);
        Dict value = recordkeys::defaults(recordkeys::textValue);
        value.insert("text", c.text);
        value.insert("xy", QVariantList{c.x, c.y});
        value.insert(
            "fontdict",
            Dict{{"family", "DejaVu Sans"}, {"style", "normal"}, {"weight", c.weight}, {"size", c.size}}.toVariant());
        value.insert("rotation", c.rotation);
        value.insert("ha", c.ha);
        value.insert("va", c.va);
        const Dict rec{{"model", "text"}, {"eventsite", QVariantList{c.x, c.y}}, {"value", value.toVariant()}};
        const CaptionPtr caption = Canvascaption::create(&fig, rec, "t");
        // the same text as a note pointing at the figure's centre
        Dict note = Arrowcallout::defaultRecord(c.x, c.y, c.text);
        Dict noteValue = note.dict("value");
        for (const QString &key : value.keys())
            if (key != "xy")
                noteValue.insert(key, value.value(key));
        // In the note's record xytext takes the centre pointed at, and xy keeps the text's place
        // from defaultRecord(), which is why the loop above skips xy. The annotate call in the
        // script has the two the other way round.
        noteValue.insert("xytext", QVariantList{0.5, 0.5});
        note.insert("value", noteValue.toVariant());
        const auto arrow = Arrowcallout::create(fig.addSubplot(1, 1, 1), note, "n");
        // The extents are read only after a drawing, just as the script draws its canvas before
        // asking for them.
        fig.renderImage(100);
        const plot::Bbox t = caption->artist()->windowExtent(), n = arrow->artist()->windowExtent();
        const QJsonArray want = expected[qsizetype(i)].toArray();
        const double g[8] = {t.x0, t.y0, t.x1, t.y1, n.x0, n.y0, n.x1, n.y1};
        // Edges 0 to 3 are the text's x0, y0, x1 and y1, and 4 to 7 the note's, so k = 6 is
        // reported as note edge 2, its x1. Each may be off by 1.5 pixels.
        for (int k = 0; k < 8; ++k)
            EXPECT_NEAR(g[k], want[k].toDouble(), 1.5) << c.text << (k < 4 ? " text edge " : " note edge ") << k % 4;
    }
}
