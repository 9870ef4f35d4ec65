// A chart window of four axes on a 2 x 2 grid, each element built through the catalogue: the
// per-column histograms of 1000 x 100 normals, the two-dimensional histogram of 1000 normal
// pairs, a weighted histogram and an image, with the current theme's style sheet.
// Usage: chart-demo [pairs]: the two-dimensional histogram bins that many pairs (default 1000).
//        chart-demo joint [scatter|kde|hist|reg] [hue]: the joint figure, which no menu opens,
//        on a statistical window over 2000 rows of two dwell-time and current groups.
#include <cmath>
#include <random>

#include <QApplication>

#include "chart/chartcore.h"
#include "chart/statwindow.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/statstore.h"
#include "windowkinds/tvntheme.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

int jointDemo(QApplication &app, const QString &kind, bool hue)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> normal;
    std::vector<double> dwell, current;
    QStringList state;
    for (int i = 0; i < 2000; ++i) {
        const bool deep = i % 3 == 0;
        dwell.push_back(std::exp(0.4 * normal(gen)) * (deep ? 2.0 : 1.0));
        current.push_back((deep ? 60.0 : 90.0) + 6.0 * normal(gen));
        state << (deep ? "deep" : "shallow");
    }
    Frame f({Column::fromDoubles(dwell), Column::fromDoubles(current), Column::fromStrings(state)},
            QVariantList{"A", "B", "C"});
    Sheetgrid sheet{SheetData(std::move(f))};
    sheet.setColumns({"A", "B", "C"});
    sheet.setNames(QVariantList{"dwell_ms", "depth_pA", "state"});
    Dict settings = statDefaultSettings("SNS_JOINT");
    for (const char *key : {"hue_order", "markers"})
        settings.remove(QLatin1String(key));
    settings.insert("x_vars", "dwell_ms");
    settings.insert("y_vars", "depth_pA");
    settings.insert("kind", kind);
    settings.insert("height", 6.0);
    if (hue)
        settings.insert("hue", "state");
    auto doc = std::make_shared<StatFigure>("SNS_JOINT");
    doc->draw(sheet, settings);
    std::unique_ptr<Fig2DCoreSNS> window = openStatWindow(doc, nullptr);
    window->setStyleSheet(windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile()));
    window->resize(900, 800);
    window->show();
    return app.exec();
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc > 1 && QString::fromLocal8Bit(argv[1]) == QLatin1String("joint"))
        return jointDemo(app, argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("scatter"),
                         argc > 3 && QString::fromLocal8Bit(argv[3]) == QLatin1String("hue"));
    const long long pairs = argc > 1 ? std::max(1LL, QString::fromLocal8Bit(argv[1]).toLongLong()) : 1000;
    Fig2DCore window(nullptr, {24, 18});
    window.setStyleSheet(windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile()));
    window.buildgridspec(2, 2, true);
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
