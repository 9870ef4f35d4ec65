#include "chartdoc/charts3d.h"

#include "base/errors.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/kindcharts.h"
#include "chartdoc/reliefsheet.h"
#include "plot/axes3d.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

namespace {

// The one 3-D axes of a chart, registered as "ax0" in grid cell (0, 0).
plot::Axes3D *axes3d(ChartBuilder &c)
{
    c.newGrid(1, 1);
    auto *ax = static_cast<plot::Axes3D *>(c.fig()->addSubplot(c.settings().gs->cell(0, 0), QStringLiteral("3d")));
    Dict gsi;
    gsi.insert("row", QVariantList{0, 0});
    gsi.insert("col", QVariantList{0, 0});
    c.settings().addaxs(ax, QStringLiteral("ax0"), QStringLiteral("3d"), gsi);
    return ax;
}

void recordAxes(ChartBuilder &c)
{
    c.settings().addaxparm(QStringLiteral("ax0"), std::nullopt, false, true, true, true, true);
}

// Group k: the k-th X, Y and Z columns; columns beyond the shortest role are left out.
void groups3d(ChartBuilder &c, const PlotInput &in, bool line)
{
    // a missing role, groups of unequal length and texts are refused by name before any axes,
    // where they would fail with a missing key or inside the drawing
    for (const char *role : {"X", "Y", "Z"})
        if (!in.data.has(QString::fromLatin1(role)))
            throw ValueError(chartText("one X, Y and Z must be selected at least!"));
    const QList<TvnSeriers> X = in.data.get("X"), Y = in.data.get("Y"), Z = in.data.get("Z");
    const qsizetype n = std::min({X.size(), Y.size(), Z.size()});
    for (qsizetype k = 0; k < n; ++k) {
        if (X[k].shape() != Y[k].shape() || X[k].shape() != Z[k].shape())
            throw ValueError(QStringLiteral("the X, Y and Z columns of group %1 differ in length").arg(k));
        for (const TvnSeriers *s : {&X[k], &Y[k], &Z[k]})
            refuseNonNumberColumn(s->values(), longnameOf(*s));
    }
    plot::Axes3D *ax = axes3d(c);
    for (qsizetype k = 0; k < n; ++k) {
        const Dataelement::Columns data = {
            {"x", sharedValuesOf(X[k])}, {"y", sharedValuesOf(Y[k])}, {"z", sharedValuesOf(Z[k])}};
        const QStringList names = {longnameOf(X[k]), longnameOf(Y[k]), longnameOf(Z[k])};
        const QStringList units = {unitOf(X[k]), unitOf(Y[k]), unitOf(Z[k])};
        const ElementPtr el = line
                                  ? Artistobj::createline3d(data, ax, names, units, QStringLiteral("line3d%1").arg(k))
                                  : Artistobj::createscatter3d(data, ax, names, units, QStringLiteral("sc3d%1").arg(k));
        c.addElement(QStringLiteral("ax0"), el->name(), el);
    }
    recordAxes(c);
    if (line)
        c.fig()->setConstrainedLayout(std::nullopt);
    else
        c.fig()->tightLayout();
}

void line3d(ChartBuilder &c, const PlotInput &in)
{
    groups3d(c, in, true);
}

void scattering3d(ChartBuilder &c, const PlotInput &in)
{
    groups3d(c, in, false);
}

// The table of the selection: the sheet handed over, or else the Z columns.
MeshTable tableOf(const PlotInput &in)
{
    if (in.sheet)
        return meshTableOf(*in.sheet);
    Dataelement::Columns z;
    QStringList names;
    for (const TvnSeriers &s : in.data.get("Z")) {
        refuseNonNumberColumn(s.values(), longnameOf(s));
        z.push_back({"z", sharedValuesOf(s)});
        names << longnameOf(s);
    }
    if (z.empty())
        throw ValueError(chartText("one Z must be selected at least!"));
    return meshTableOf(std::move(z), names);
}

template <class E> void gridChart(ChartBuilder &c, const PlotInput &in, const QString &name)
{
    const MeshTable table = tableOf(in);
    // the start is asked here for a sheet, whose cells are checked around it as the colour mesh's
    const Dict start = in.sheet ? checkedMeshStart(*in.sheet, c.prompter(), c.dialogParent()) : Dict();
    plot::Axes3D *ax = axes3d(c);
    auto el = std::make_shared<E>();
    el->setName(name);
    el->create3d(ax, table, start, &c.prompter(), c.dialogParent());
    c.addElement(QStringLiteral("ax0"), el->name(), el);
    // the chart's labels and margins win over the element's
    ax->setXlabel(QStringLiteral("X"));
    ax->setYlabel(QStringLiteral("Y"));
    ax->setZlabel(QStringLiteral("Z"));
    ax->setMargins3d(0.0, 0.0, 0.0);
    recordAxes(c);
}

void reliefchart(ChartBuilder &c, const PlotInput &in)
{
    gridChart<Reliefsheet>(c, in, QStringLiteral("surface0"));
}

void cagechart(ChartBuilder &c, const PlotInput &in)
{
    gridChart<Meshcage>(c, in, QStringLiteral("wf0"));
}

}  // namespace

std::vector<ChartClass> chartClasses3d()
{
    return {
        {"Line3D", "3DLine", "Scatter3D", "scatter3d", false, line3d},
        {"Scattering3D", "3DScattering", "Scatter3D", "scatter3d", false, scattering3d},
        {"Reliefchart", "Surface3D", "Surface3D", "surface3d", false, reliefchart},
        {"Cagechart", "Wireframe3D", "Surface3D", "wireframe", false, cagechart},
    };
}

}  // namespace tvn::chartdoc
