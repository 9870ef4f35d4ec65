/*
 * Holds the fixed tables that link Plot menu actions to chart kinds and chart kinds to the classes
 * that draw them. The kind key, such as "Violin", joins them: a pool row names the key an action
 * starts, chartClassOf scans figattrsnew to turn that key into a class name, and gallerysettype
 * lists keys by the data set they accept. Each table is a function-local static, built on the
 * first call and handed out by const reference, so no other static depends on its place in the
 * initialisation order. Keys are compared as exact strings, and nothing here checks one table
 * against another.
 */
#include "chartdoc/chartkinds.h"

#include "base/errors.h"

namespace tvn::chartdoc {

namespace {

// The label list is taken by value so that it can be moved into the row. The braces fill PoolRow
// in member order, so reordering action and figtype in the struct would swap them here without a
// compile error, both being QString.
PoolRow row(const char *action, const char *figtype, QStringList labels, const char *grid)
{
    return {QString::fromLatin1(action), QString::fromLatin1(figtype), std::move(labels), QString::fromLatin1(grid)};
}

}  // namespace

// Row order matters, since it is the menu order. The label lists name the roles a kind can use,
// not the ones it must have: the bar kinds list "yerr" beside "X" and "Y".
const std::vector<PoolRow> &fig2Dpool()
{
    // Built once, under the language's guarantee for local statics, so two threads making the
    // first call still get one table.
    static const std::vector<PoolRow> rows = {
        row("actionCurvechart", "Curvechart1ax", {"X", "Y"}, "s"),
        row("actionLollipopchart", "Lollipopchart1ax", {"X", "Y"}, "s"),
        row("actionLayerchart", "Layerchart", {"X", "Y"}, "s"),
        row("actionLineyoffset", "LineYoffset", {"X", "Y"}, "s"),
        row("actionConfidenceconfidenceoval", "ConfidenceEllipse", {"X", "Y"}, "s"),
        row("actionFiddlechart", "Violin", {"Y"}, "s"),
        row("actionQuartilechart", "Box", {"Y"}, "s"),
        row("actionSpikechart", "Event", {"Y"}, "s"),
        row("actionScattering", "2DScattering1ax", {"X", "Y"}, "s"),
        row("actionCountchart", "1DHist", {"Y"}, "m"),
        row("actionHistweightsPlot", "1DHistweighted", {"Y", "weights"}, "m"),
        row("actionWedgechart", "Pie", {"X", "Y"}, "m"),
        row("actionBarPlot", "BarPlot1ax", {"X", "Y", "yerr"}, "s"),
        row("actionColumnchart", "Columnchart1ax", {"X", "Y", "yerr"}, "s"),
        row("actionBarlayerchart", "Barlayerchart1ax", {"X", "Y", "yerr"}, "s"),
        row("actionBarhlayerchart", "Barhlayerchart1ax", {"X", "Y", "yerr"}, "s"),
        row("actionScatterkde", "Scatteringkde", {"X", "Y", "color", "size"}, "m"),
        row("actionScatterlabel", "Scatternlabel", {"X", "Y", "label"}, "m"),
        row("actionLineXYerror", "Linexyerror1ax", {"X", "Y", "xerr", "yerr"}, "s"),
        row("actionBandchart", "Bandchart1ax", {"X", "Y", "yerr"}, "s"),
        row("actionLinetwinxy", "Linetwinxy", {"X", "Y", "yerr"}, "s"),
        row("actionStackedpanels", "Stackedpanels", {"X", "Y", "yerr"}, "m"),
        row("actionTracemarginal", "Tracemarginal", {"X", "Y", "yerr"}, "s"),
        row("actionScatterDist", "Scatterkdehist", {"X", "Y", "color"}, "s"),
        row("actionScHist", "Dotsmargins", {"X", "Y"}, "s"),
        row("actionHist2d", "Hist2d", {"X", "Y"}, "m"),
        row("actionSmoothdensity", "Smoothdensity", {"Z"}, "s"),
        row("actionPcolorMesh", "Shadedgridchart", {"Z"}, "s"),
        row("actionHeatmap", "Heatmap", {"Z"}, "s"),
        row("actionColumnbinchart", "Columnbinchart", {"Z"}, "s"),
        row("actionContour", "Isolinechart", {"Z"}, "s"),
        row("actionContourfill", "Isobandchart", {"Z"}, "s"),
        row("actionImshow", "Imshow", {"Z"}, "s"),
        row("actionsnsdisp", "SNS_DIS", {"Y"}, "s"),
        row("actionsnspair", "SNS_PAIR", {"Y"}, "m"),
        row("actionsnsviolin", "SNS_Violin", {"X", "Y"}, "s"),
        row("actiontrendfitfig", "SNS_regplot", {"X", "Y"}, "s"),
        row("actionpowerspecform", "psdplot", {"Y"}, "s"),
        row("actioncustomplot", "customplot", {"Y"}, "s"),
    };
    return rows;
}

// Kept apart from the flat kinds but with the same row form, so one reader can handle both pools.
// "Wireframe3D" and "Surface3D" take a "Z" table alone, while the line and scatter kinds need
// three columns.
const std::vector<PoolRow> &fig3Dpool()
{
    static const std::vector<PoolRow> rows = {
        row("action3dLine", "3DLine", {"X", "Y", "Z"}, "s"),
        row("action3dScatter", "3DScattering", {"X", "Y", "Z"}, "s"),
        row("action3dwireframe", "Wireframe3D", {"Z"}, "s"),
        row("action3dsurface", "Surface3D", {"Z"}, "s"),
        row("actionBar3D", "Bar3D", {"X", "Y"}, "s"),
    };
    return rows;
}

// Several keys may share one class: "BarPlot1ax", "Columnchart1ax", "Barlayerchart1ax" and
// "Barhlayerchart1ax" all map to "Barplot", so a class name does not lead back to a single key.
// The pools and this table do not cover the same keys either: "psdplot" and "Bar3D" have a menu
// row but no class, "TimeFreq" a class but no menu row.
const std::vector<KindClass> &figattrsnew()
{
    static const std::vector<KindClass> rows = {
        {"Curvechart1ax", "Curvechart"},
        {"LineYoffset", "LineYoffsetplot"},
        {"2DScattering1ax", "Scattering"},
        {"ConfidenceEllipse", "Confidenceconfidenceoval"},
        {"1DHist", "Countchart"},
        {"1DHistweighted", "Scaledcounts"},
        {"Layerchart", "Layerchart"},
        {"Lollipopchart1ax", "Lollipopchart"},
        {"Pie", "Wedgechart"},
        {"BarPlot1ax", "Barplot"},
        {"Columnchart1ax", "Barplot"},
        {"Barlayerchart1ax", "Barplot"},
        {"Barhlayerchart1ax", "Barplot"},
        {"Scatteringkde", "Scatteringkde"},
        {"Bandchart1ax", "Bandchart"},
        {"Linetwinxy", "Linetwinxy"},
        {"Stackedpanels", "Stackedpanels"},
        {"Tracemarginal", "Tracemarginal"},
        {"Dotsmargins", "Dotsmargins"},
        {"Scatternlabel", "ScatterNlabel"},
        {"Columnbinchart", "Columnbinchart"},
        {"Hist2d", "Gridcountchart"},
        {"Histfitline1ax", "Fittedcounts"},
        {"Shadedgridchart", "Shadedgridchart"},
        {"Heatmap", "Thermalmap"},
        {"Isolinechart", "Isolinechart"},
        {"Isobandchart", "Isobandchart"},
        {"Imshow", "Rasterchart"},
        {"Violin", "Fiddlechart"},
        {"Box", "Quartilechart"},
        {"Event", "Spikechart"},
        {"SNS_DIS", "Displot"},
        {"SNS_PAIR", "Pairplot"},
        {"SNS_Violin", "Fiddlefig"},
        {"SNS_regplot", "Trendfitfig"},
        {"Scatterkdehist", "Scatterkdecountchart"},
        {"Smoothdensity", "Smoothdensity"},
        {"TimeFreq", "Spectrogramchart"},
        {"3DScattering", "Scattering3D"},
        {"3DLine", "Line3D"},
        {"Wireframe3D", "Cagechart"},
        {"Surface3D", "Reliefchart"},
        {"dediridadida", "DediridaDida"},
        {"customplot", "CustomPlot"},
    };
    return rows;
}

// A linear scan that returns the first match; with a few dozen rows an index would gain nothing.
// "Heatmap" gives "Thermalmap", and the match is case sensitive, so "heatmap" throws.
QString chartClassOf(const QString &figtype)
{
    for (const KindClass &k : figattrsnew())
        if (k.figtype == figtype)
            return k.className;
    // The key is quoted inside the message, so "psdplot" is reported as 'psdplot' with its quotes.
    throw KeyError(QStringLiteral("'%1'").arg(figtype));
}

// The lists hold kind keys, not class names: "Heatmap" stands here, although its class is
// "Thermalmap". A kind in none of the lists, such as "Pie", has no gallery data set.
const std::vector<std::pair<QString, QStringList>> &gallerysettype()
{
    static const std::vector<std::pair<QString, QStringList>> rows = {
        {"meshdata",
         {"Shadedgridchart", "Isolinechart", "Isobandchart", "Imshow", "Columnbinchart", "Heatmap", "Smoothdensity",
          "Violin", "Box", "Wireframe3D", "Surface3D", "Event"}},
        {"colData", {"1DHist"}},
        {"snsdata", {"SNS_DIS", "SNS_PAIR", "SNS_Violin"}},
    };
    return rows;
}

}  // namespace tvn::chartdoc
