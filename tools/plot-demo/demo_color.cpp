// The colour pages of plot-demo: a scatter of events coloured by their dwell time with a colour
// bar, a heat map drawn nearest and bilinear with bars on two sides, and the named colour maps
// through four norms. Written next to the main figure as <base>-color.{png,svg,pdf}.
#include <cmath>
#include <cstdio>

#include <QString>

#include "plot/colorbar.h"
#include "plot/figure.h"

using namespace tvn::plot;

namespace {

FigurePtr colorFigure()
{
    FigurePtr fig = figure(QSizeF(11, 8), 100);
    std::vector<Axes *> ax = fig->subplots(2, 2);

    // events: blockade depth against dwell time, coloured by the event's order in the recording
    std::vector<double> dwell, depth, order, size;
    uint64_t s = 11;
    auto next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(s >> 11) / double(1ULL << 53);
    };
    for (int i = 0; i < 4000; ++i) {
        const double d = -std::log(1 - next()) * 0.4;
        dwell.push_back(d);
        depth.push_back(60 + 25 * std::tanh(3 * d) + 6 * (next() - 0.5));
        order.push_back(i);
        size.push_back(6 + 30 * next());
    }
    ScatterOptions so;
    so.cValues = order;
    so.s = size;
    so.cmap = "plasma";
    so.alpha = 0.6;
    so.label = "events";
    auto sc = ax[0]->scatter(dwell, depth, so);
    ax[0]->setXlabel("dwell (ms)");
    ax[0]->setYlabel("$\\Delta I$ (pA)");
    ax[0]->setTitle("Events by order");
    ColorbarOptions right;
    right.label = "event number";
    fig->colorbar(sc, ax[0], right);

    // a current heat map: nearest with a bar on the right, bilinear with a bar below
    std::vector<double> z(30 * 40);
    for (int r = 0; r < 30; ++r)
        for (int c = 0; c < 40; ++c)
            z[std::size_t(r * 40 + c)] = std::sin(c / 6.0) * std::cos(r / 5.0) * 40 + c;
    for (int k = 0; k < 2; ++k) {
        ImshowOptions io;
        io.cmap = k == 0 ? "viridis" : "RdBu_r";
        io.interpolation = k == 0 ? "nearest" : "bilinear";
        io.origin = "lower";
        io.aspect = QStringLiteral("auto");
        if (k == 1)
            io.norm = std::make_shared<TwoSlopeNorm>(20.0);
        auto im = ax[1 + k]->imshow(z, 30, 40, io);
        ax[1 + k]->setTitle(k == 0 ? "nearest, Normalize" : "bilinear, TwoSlopeNorm at 20");
        ColorbarOptions co;
        co.location = k == 0 ? "right" : "bottom";
        co.label = "current (pA)";
        fig->colorbar(im, ax[1 + k], co);
    }

    // colour maps through the norms: one row per norm over the same ramp
    const char *maps[] = {"viridis", "magma", "coolwarm", "tab10"};
    std::vector<NormalizePtr> norms = {std::make_shared<Normalize>(), std::make_shared<LogNorm>(),
                                       std::make_shared<PowerNorm>(0.4), std::make_shared<CenteredNorm>(50.0)};
    for (int k = 0; k < 4; ++k) {
        std::vector<double> ramp(100);
        for (int i = 0; i < 100; ++i)
            ramp[std::size_t(i)] = 1 + i;
        ImshowOptions io;
        io.cmap = maps[k];
        io.norm = norms[std::size_t(k)];
        io.aspect = QStringLiteral("auto");
        io.extent = std::array<double, 4>{1, 100, k + 0.1, k + 0.9};
        ax[3]->imshow(ramp, 1, 100, io);
    }
    ax[3]->setYlim(0, 4);
    ax[3]->setYticks({0.5, 1.5, 2.5, 3.5}, {"viridis, linear", "magma, log", "coolwarm, power 0.4", "tab10, centred"});
    ax[3]->setXlabel("value");
    ax[3]->setTitle("Colour maps through norms");
    fig->suptitle("Colour: scatter, images, colour bars, norms");
    fig->tightLayout();
    return fig;
}

}  // namespace

void writeColorDemo(const QString &base)
{
    FigurePtr fig = colorFigure();
    for (const char *ext : {"png", "svg", "pdf"}) {
        const QString path = QStringLiteral("%1-color.%2").arg(base, QLatin1String(ext));
        fig->savefig(path);
        std::printf("wrote %s\n", path.toLocal8Bit().constData());
    }
    SaveOptions tight;
    tight.bboxInches = "tight";
    const QString path = QStringLiteral("%1-color-tight.png").arg(base);
    fig->savefig(path, tight);
    std::printf("wrote %s\n", path.toLocal8Bit().constData());
}
