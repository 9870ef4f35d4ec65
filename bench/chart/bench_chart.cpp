// A chart window of a 10^6-point line chart: opening it (build and first drawing), redrawing after
// a curve edit, and writing and reading its figure file, beside matplotlib drawing the same
// figure (the file has no peer: the plotting library keeps no figure files).
#include <cstdint>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "chart/chartcore.h"
#include "guimain.h"
#include "h5/pytables.h"
#include "peer.h"
#include "plottedchart.h"

using namespace tvn;
using namespace tvn::chart;

namespace {

// Used by columns() and by the peer's script, so both draw curves of the same length.
const std::int64_t kPoints = tvn::bench::scaled(1000000, 10000);

struct Columns {
    std::vector<double> x, y;
};

// Builds the two columns on the first call and hands out the same ones afterwards, so the
// benchmarks share one set of data and none of them times its making.
const Columns &columns()
{
    static const Columns c = [] {
        Columns c;
        c.x.resize(std::size_t(kPoints));
        c.y.resize(std::size_t(kPoints));
        uint64_t s = 7;
        for (std::size_t i = 0; i < c.y.size(); ++i) {
            // A linear congruential step; the unsigned product wraps modulo 2^64 by design. Below,
            // the shift keeps the top 53 bits, which a double holds exactly, and dividing by 2^53
            // gives a value in [0, 1), so y lies between 96 and 104.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            c.x[i] = double(i) * 1e-5;
            c.y[i] = 100.0 + 8.0 * (double(s >> 11) / double(1ULL << 53) - 0.5);
        }
        return c;
    }();
    return c;
}

// Two separate cases: open_chart() makes and closes a figure each time, while edit() recolours a
// line in one figure that was drawn during setup. arg() fills in only %1; the "% 2" in edit() has
// a space before its digit and so is left alone.
const tvn::bench::Peer kPeer({"matplotlib", "numpy"},
                             QStringLiteral("import numpy as np\n"
                                            "import matplotlib\n"
                                            "matplotlib.use('Agg')\n"
                                            "import matplotlib.pyplot as plt\n"
                                            "n = %1\n"
                                            "x = np.arange(n) * 1e-5\n"
                                            "y = 100.0 + 8.0 * (np.random.default_rng(7).random(n) - 0.5)\n"
                                            "def open_chart():\n"
                                            "    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)\n"
                                            "    ax = fig.add_subplot(1, 1, 1)\n"
                                            "    ax.plot(x, y)\n"
                                            "    fig.canvas.draw()\n"
                                            "    plt.close(fig)\n"
                                            "fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)\n"
                                            "line, = fig.add_subplot(1, 1, 1).plot(x, y)\n"
                                            "fig.canvas.draw()\n"
                                            "k = [0]\n"
                                            "def edit():\n"
                                            "    k[0] += 1\n"
                                            "    line.set_color('red' if k[0] % 2 else 'blue')\n"
                                            "    fig.canvas.draw()\n")
                                 .arg(kPoints),
                             {{"open", "open_chart()"}, {"redraw", "edit()"}});

void BM_OpenChart(benchmark::State &state)
{
    const Columns &c = columns();
    for (auto _ : state) {
        // The window lives for one round, so its construction, first drawing and destruction are
        // all timed.
        auto w = tvn::chart::testing::plottedChart("Curvechart1ax", {{"X", "X", c.x}, {"Y", "Y", c.y}});
        benchmark::DoNotOptimize(w->canvas()->draw());
    }
    kPeer.report(state, "open");
}

void BM_RedrawAfterEdit(benchmark::State &state)
{
    const Columns &c = columns();
    auto w = tvn::chart::testing::plottedChart("Curvechart1ax", {{"X", "X", c.x}, {"Y", "Y", c.y}});
    // The first drawing is done here, which leaves only the edit and the redraw in the loop.
    w->canvas()->draw();
    int k = 0;
    for (auto _ : state) {
        // k is raised before the test: round 1 gives red, round 2 blue, round 3 red. The colour
        // thus differs from the previous round's, and no round applies an edit that changes
        // nothing.
        w->applyElementRecord("ax0", "line0", Dict{{"color", ++k % 2 ? "red" : "blue"}});
        benchmark::DoNotOptimize(w->canvas()->draw());
    }
    kPeer.report(state, "redraw");
}

void BM_WriteAndReadFigureFile(benchmark::State &state)
{
    const Columns &c = columns();
    // Declared before the window and the file, so the directory is removed after both are gone.
    QTemporaryDir dir;
    auto w = tvn::chart::testing::plottedChart("Curvechart1ax", {{"X", "X", c.x}, {"Y", "Y", c.y}});
    // The name must match the group that the loop opens when it reads the file back.
    w->info.insert("itemname", "bench");
    const QString path = dir.filePath("bench.tvnfig");
    for (auto _ : state) {
        w->exporttvnfig(path);
        // The file object ends with the round, so it is released before the next round writes to
        // the same path.
        h5::File file = h5::File::openRead(path);
        Fig2DCore back;
        back.loadfig(file, file.root().openGroup("bench"));
        // Using a value from the loaded figure keeps the read from counting as unused work.
        benchmark::DoNotOptimize(back.settings().axcount());
    }
}

}  // namespace

TVN_PEER_BENCHMARK(BM_OpenChart);
TVN_PEER_BENCHMARK(BM_RedrawAfterEdit);
TVN_PEER_BENCHMARK(BM_WriteAndReadFigureFile);

TVN_BENCH_GUI_MAIN()
