// A chart window of four axes on a 2 x 2 grid, each element built through the catalogue: the
// per-column histograms of 1000 x 100 normals, the two-dimensional histogram of 1000 normal
// pairs, a weighted histogram and an image, with the current theme's style sheet.
// Usage: chart-demo [pairs]: the two-dimensional histogram bins that many pairs (default 1000).
#include <cmath>
#include <random>

#include <QApplication>

#include "chart/chartcore.h"
#include "chartdoc/elementcatalogue.h"
#include "windowkinds/tvntheme.h"

using namespace tvn;
using namespace tvn::chart;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const long long pairs = argc > 1 ? std::max(1LL, QString::fromLocal8Bit(argv[1]).toLongLong()) : 1000;
    Fig2DCore window(nullptr, {24, 18});
    window.setStyleSheet(shell::CommonHelper::readQss(shell::tvntheme().qssfile()));
    window.buildgridspec(2, 2);
    std::mt19937 gen(7);
    std::normal_distribution<double> normal;
    Chartsettings &s = window.settings();
    auto normals = [&](std::size_t n, bool absolute) {
        std::vector<double> out(n);
        for (double &x : out)
            x = absolute ? std::abs(normal(gen)) : normal(gen);
        return out;
    };
    auto place = [&](const QString &axes, const ElementPtr &el) { s.addartist(axes, el->name(), el); };

    Dataelement::Columns frames;
    for (int c = 0; c < 100; ++c)
        frames.push_back({"z", normals(1000, false)});
    place("ax0", Artistobj::createcolumnbinchart(std::move(frames), s.axesItem("ax0").ax, "histmesh"));
    place("ax1", Artistobj::createhist2d(
                     {{"x", normals(std::size_t(pairs), false)}, {"y", normals(std::size_t(pairs), false)}},
                     s.axesItem("ax1").ax, {"X", "Y"}, "hist2d"));
    // weighted by the magnitudes of another normal sample
    place("ax2", Artistobj::createhistpatch({{"y", normals(1000, false)}, {"weight", normals(1000, true)}},
                                            s.axesItem("ax2").ax, {"x"}, {""}, "vertical", "hist2d"));
    Dataelement::Columns z;
    for (int c = 0; c < 100; ++c)
        z.push_back({"z", normals(100, false)});
    place("ax3", Artistobj::createimshow(std::move(z), s.axesItem("ax3").ax, "quadmesh"));

    for (const QString &name : s.axs.keys())
        s.get_axparm(name, true);
    window.treeInit();
    window.expandall();
    window.getchartopts();
    window.resize(1200, 900);
    window.show();
    return app.exec();
}
