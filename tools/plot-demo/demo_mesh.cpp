// The mesh and distribution pages of plot-demo: meshes in each shading, a 2-D histogram,
// contours with labels, filled contours and an annotated heat map; box plots, violins, a pie,
// event rows and every hatch. Written as <base>-mesh.{png,svg,pdf} and <base>-dist.{png,svg,pdf};
// demo_mesh_reference.py draws the same figures with the reference library for comparison.
#include <cmath>
#include <cstdio>

#include <QString>

#include "plot/colorbar.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

// Draws a page of gridded data and a page of distributions, both from closed formulas without
// random numbers, so each run plots the same data. meshFigure samples fieldAt at the cell centres
// of an uneven mesh and at the points of a regular grid, whose values also feed both contour
// panels. distFigure makes four groups of values that the box plots and the violins share.
// writeMeshDemo passes each figure to write, finishing the files of the first before it builds the
// second.
double fieldAt(double x, double y)
{
    // A hill of height 1 at (1, 0) minus a narrower dip at (-1.2, 0.5). The field is about 1 at
    // the first point and -0.79 at the second, so it has both signs.
    return std::exp(-((x - 1) * (x - 1) + y * y)) -
           0.8 * std::exp(-((x + 1.2) * (x + 1.2) + (y - 0.5) * (y - 0.5)) / 0.5);
}

FigurePtr meshFigure()
{
    FigurePtr fig = figure(QSizeF(13, 8), 100);
    std::vector<Axes *> ax = fig->subplots(2, 3);

    // a coarse mesh on an uneven grid, flat and gouraud
    std::vector<double> xe, ye, c;
    // Thirteen edges for twelve columns. The power 1.3 widens them to the right, from about 0.24
    // for the first to 0.64 for the last.
    for (int k = 0; k <= 12; ++k)
        xe.push_back(-3 + 6 * std::pow(k / 12.0, 1.3));
    for (int r = 0; r <= 8; ++r)
        ye.push_back(-2 + 4.0 * r / 8);
    // Stores the rows one after another, 96 values in all, each taken at the middle of its cell.
    // Reading edge k + 1 is in range because there is one more edge than cells.
    for (int r = 0; r < 8; ++r)
        for (int k = 0; k < 12; ++k)
            c.push_back(fieldAt(0.5 * (xe[k] + xe[k + 1]), 0.5 * (ye[r] + ye[r + 1])));
    MeshOptions flat;
    flat.shading = "flat";
    flat.cmap = "RdBu_r";
    flat.edgecolors = "k";
    flat.linewidths = {0.3};
    auto m0 = ax[0]->pcolormesh(c, 8, 12, {xe, ye, 0, 0}, flat);
    fig->colorbar(m0, ax[0]);
    ax[0]->setTitle("pcolormesh, flat, uneven grid");

    std::vector<double> gx, gy, gz;
    // Dividing by 39 puts the 40 points on both ends, -3 and 3.
    for (int k = 0; k < 40; ++k)
        gx.push_back(-3 + 6.0 * k / 39);
    for (int r = 0; r < 30; ++r)
        gy.push_back(-2 + 4.0 * r / 29);
    // y must be the outer loop: the value for row r and column k then sits at r * 40 + k, matching
    // the 30 rows and 40 columns passed below. Swapping the loops would scramble the picture
    // without changing the size.
    for (double y : gy)
        for (double x : gx)
            gz.push_back(fieldAt(x, y));
    MeshOptions gouraud;
    // The colours sit on the grid points and blend between them, so gx and gy have as many entries
    // as columns and rows, not one more.
    gouraud.shading = "gouraud";
    gouraud.cmap = "viridis";
    ax[1]->pcolormesh(gz, 30, 40, {gx, gy, 0, 0}, gouraud);
    ax[1]->setTitle("pcolormesh, gouraud");

    // a 2-D histogram of event depth against dwell time
    std::vector<double> hx, hy;
    for (int i = 0; i < 200000; ++i) {
        hx.push_back(std::sin(i * 0.37) + 0.3 * std::cos(i * 0.0013));
        hy.push_back(std::cos(i * 0.21) * (1 + 0.5 * std::sin(i * 0.05)));
    }
    Hist2dOptions ho;
    ho.nx = 60;
    ho.ny = 40;
    // Bins with a count below 1, the empty ones, stay blank instead of taking the lowest colour.
    ho.cmin = 1;
    ho.mesh.cmap = "magma";
    auto h = ax[2]->hist2d(hx, hy, ho);
    fig->colorbar(h.mesh, ax[2]);
    ax[2]->setTitle("hist2d, 60 x 40 bins");

    // contours with labels, filled contours extended both ways
    ContourOptions lines;
    lines.colors = "k";
    auto cs = ax[3]->contour(gz, 30, 40, {gx, gy, 0, 0}, lines);
    ClabelOptions lo;
    lo.fmt = "%1.2f";
    // Labels are placed on the lines of an existing contour set, so contour has to run first.
    ax[3]->clabel(*cs, lo);
    ax[3]->setTitle("contour + clabel");
    ContourOptions bands;
    bands.nlevels = 10;
    bands.extend = "both";
    bands.cmap = "coolwarm";
    auto cf = ax[4]->contourf(gz, 30, 40, {gx, gy, 0, 0}, bands);
    fig->colorbar(cf, ax[4]);
    ax[4]->setTitle("contourf, extend both");

    // an annotated heat map
    std::vector<double> hm;
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 6; ++k)
            hm.push_back(std::sin(0.9 * k + 0.4 * r) * (r + 1));
    HeatmapOptions hmo;
    hmo.annot = true;
    hmo.cmap = "viridis";
    hmo.linewidths = 1;
    ax[5]->heatmap(hm, 5, 6, hmo);
    ax[5]->setTitle("heat map with annotations");
    fig->tightLayout();
    return fig;
}

FigurePtr distFigure()
{
    FigurePtr fig = figure(QSizeF(13, 8), 100);
    std::vector<Axes *> ax = fig->subplots(2, 3);

    std::vector<std::vector<double>> groups(4);
    // The exponential factor lies between exp(-0.6) and exp(0.6) and is scaled by g + 2. The
    // samples at i = 0, 97, 194, 291 and 388 are raised by 3 * (g + 1) to give the boxes outliers.
    for (int g = 0; g < 4; ++g)
        for (int i = 0; i < 400; ++i)
            groups[std::size_t(g)].push_back(
                std::exp(0.35 * std::sin(i * 0.37 + g) + 0.25 * std::cos(i * 0.011 * (g + 1))) * (g + 2) +
                (i % 97 == 0 ? 3.0 * (g + 1) : 0.0));
    std::vector<Values> sets(groups.begin(), groups.end());
    BoxplotOptions bo;
    bo.notch = true;
    bo.showmeans = true;
    bo.patchArtist = true;
    bo.labels = {"A", "B", "C", "D"};
    const BoxplotResult boxes = ax[0]->boxplot(sets, bo);
    const QStringList hatches = {"/", "o", "x", "."};
    // The cast relies on patchArtist being set above, which makes the boxes patches. The hatch
    // list has one entry per group, so another group needs another hatch.
    for (std::size_t i = 0; i < boxes.boxes.size(); ++i)
        std::static_pointer_cast<Patch>(boxes.boxes[i])->setHatch(hatches[qsizetype(i)]);
    ax[0]->setTitle("boxplot: notches, means, hatches");

    ViolinOptions vo;
    vo.showmeans = vo.showmedians = true;
    // One list per violin, in the order of the groups; the empty third list asks for no quantile
    // lines.
    vo.quantiles = {{0.1, 0.9}, {0.25}, {}, {0.5}};
    ax[1]->violinplot(sets, vo);
    ax[1]->setTitle("violinplot with quantiles");

    PieOptions po;
    po.labels = {"single", "double", "folded", "clogged"};
    po.explode = {0, 0.08, 0, 0.15};
    // The doubled percent sign prints one, so the wedge of 45 out of 100 reads "45.0%".
    po.autopct = "%1.1f%%";
    po.shadow = true;
    po.startangle = 90;
    ax[2]->pie({45, 25, 20, 10}, po);
    ax[2]->setTitle("pie");

    std::vector<std::vector<double>> events(5);
    // The remainder keeps positions below 100: row 0, i = 28 gives about 102.4, which becomes 2.4.
    for (int row = 0; row < 5; ++row)
        for (int i = 0; i < 30; ++i)
            events[std::size_t(row)].push_back(std::fmod(i * 3.7 + row * 1.3 + std::sin(i * 1.1) * 2, 100));
    EventplotOptions eo;
    eo.colors = {"C0", "C1", "C2", "C3", "C4"};
    eo.linelengths = {0.8};
    ax[3]->eventplot(events, eo);
    ax[3]->setTitle("eventplot");

    // every hatch on its own bar
    const QStringList all = {"/",   "\\", "|",   "-",  "+",  "x",  "o",  "O",  ".",  "*", "/o",
                             "\\|", "|*", "-\\", "+o", "x*", "o-", "O|", "O.", "*-", "//"};
    // Positions come from the indices of the hatch list, so bar, pattern and tick label stay
    // matched for all 21 entries.
    std::vector<double> pos, height;
    for (qsizetype i = 0; i < all.size(); ++i) {
        pos.push_back(double(i));
        height.push_back(1.0);
    }
    BarOptions bar;
    bar.color = QStringLiteral("white");
    bar.edgecolor = QStringLiteral("k");
    bar.hatch = all;
    ax[4]->bar(pos, height, bar);
    ax[4]->setXticks(pos, all);
    ax[4]->setTitle("hatches");

    BoxplotOptions hb;
    hb.vert = false;
    // The percentile pair sets the whiskers here, in place of the 1.5 factor.
    hb.whis = {1.5, {{5, 95}}};
    hb.showmeans = true;
    hb.meanline = true;
    ax[5]->boxplot(sets, hb);
    ax[5]->setTitle("horizontal, whiskers at 5-95 %");
    fig->tightLayout();
    return fig;
}

void write(const FigurePtr &fig, const QString &base, const char *page)
{
    for (const char *ext : {"png", "svg", "pdf"}) {
        const QString path = QStringLiteral("%1-%2.%3").arg(base, QLatin1String(page), QLatin1String(ext));
        fig->savefig(path);
        std::printf("wrote %s\n", path.toLocal8Bit().constData());
    }
}

}  // namespace

// Kept outside the unnamed namespace because plot-demo's main.cpp declares it by hand; a changed
// signature must be changed there too.
void writeMeshDemo(const QString &base)
{
    write(meshFigure(), base, "mesh");
    write(distFigure(), base, "dist");
}
