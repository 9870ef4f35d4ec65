// A chart window of four axes on a 2 x 2 grid: a long curve, a histogram, a weighted histogram
// and an image, with the current theme's style sheet.
#include <cmath>
#include <random>

#include <QApplication>

#include "chart/chartcore.h"
#include "chart/countbars.h"
#include "chart/rasterimage.h"
#include "chart/xycurve.h"
#include "shell/tvntheme.h"

using namespace tvn;
using namespace tvn::chart;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Fig2DCore window(nullptr, {24, 18});
    window.setStyleSheet(shell::CommonHelper::readQss(shell::tvntheme().qssfile()));
    window.buildgridspec(2, 2);
    std::mt19937 gen(7);
    std::normal_distribution<double> normal;
    Chartsettings &s = window.settings();

    // a curve of a million points
    std::vector<double> t(1'000'000), v(t.size());
    for (std::size_t i = 0; i < t.size(); ++i) {
        t[i] = double(i) * 1e-5;
        v[i] = std::sin(t[i]) + 0.1 * normal(gen);
    }
    s.addartist("ax0", "line0", Xycurve::create(s.axesItem("ax0").ax, std::move(t), std::move(v), {"Time", "Current"}));

    auto normals = [&](std::size_t n, bool absolute) {
        std::vector<double> out(n);
        for (double &x : out)
            x = absolute ? std::abs(normal(gen)) : normal(gen);
        return out;
    };
    auto hist = std::make_shared<Countbars>();
    hist->create(s.axesItem("ax1").ax, {{"y", normals(1000, false)}}, {"x"});
    s.addartist("ax1", "hist2d", hist);
    auto weighted = std::make_shared<Countbars>();
    // weighted by the magnitudes of another normal sample
    weighted->create(s.axesItem("ax2").ax, {{"y", normals(1000, false)}, {"weight", normals(1000, true)}}, {"x"});
    s.addartist("ax2", "hist2d", weighted);
    Dataelement::Columns z;
    for (int c = 0; c < 100; ++c)
        z.push_back({"z", normals(100, false)});
    auto image = std::make_shared<Rasterimage>();
    image->create(s.axesItem("ax3").ax, std::move(z));
    s.addartist("ax3", "quadmesh", image);

    for (const QString &name : s.axs.keys())
        s.get_axparm(name, true);
    window.treeInit();
    window.expandall();
    window.getchartopts();
    window.resize(1200, 900);
    window.show();
    return app.exec();
}
