// The colour mesh of a 2000 x 2000 sheet: building the element (table, start parameters, mesh
// and bar) and drawing it to PNG, beside matplotlib's pcolormesh of the same table with one tick
// value per cell and the same bar. TVN_BENCH_SCALE bounds the side.
#include <cmath>
#include <vector>

#include <QBuffer>
#include <QGuiApplication>

#include "chartdoc/gridshading.h"
#include "core/sheetgrid.h"
#include "peer.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// Times the whole way from a ready sheet to PNG bytes in memory: a new figure, the mesh table, the
// element with its bar, and the encoding. The application object and the sheet are function-local
// statics, made on first use before the timed loop. The peer computes the same formula at the same
// side and saves to memory as well.
const std::int64_t kSide = tvn::bench::scaled(2000, 50);

// Qt keeps referring to argc and argv for as long as the application lives, so they are static too
// and declared before it.
QGuiApplication &app()
{
    static int argc = 1;
    static char name[] = "bench_gridshading";
    static char *argv[] = {name, nullptr};
    static QGuiApplication a(argc, argv);
    return a;
}

const Sheetgrid &sheet()
{
    static const Sheetgrid s = [] {
        const std::size_t n = std::size_t(kSide);
        // Row-major: at n = 2000, row 1 and column 5 land at index 2005. The full side takes 4
        // million doubles, 32 MB.
        std::vector<double> v(n * n);
        for (std::size_t r = 0; r < n; ++r)
            for (std::size_t k = 0; k < n; ++k)
                v[r * n + k] = std::sin(double(k) / 90.0) * std::cos(double(r) / 70.0) + double(k) / double(n);
        return Sheetgrid(SheetData::fromArray(qsizetype(n), qsizetype(n), v));
    }();
    return s;
}

const tvn::bench::Peer
    kPeer({"matplotlib", "numpy"},
          QStringLiteral("import io, numpy as np\n"
                         "import matplotlib\n"
                         "matplotlib.use('Agg')\n"
                         "import matplotlib.pyplot as plt, matplotlib.colors as mc\n"
                         "m = %1\n"
                         "r, k = np.mgrid[0:m, 0:m]\n"
                         "z = np.sin(k / 90.0) * np.cos(r / 70.0) + k / m\n"
                         "def mesh():\n"
                         "    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)\n"
                         "    ax = fig.add_subplot()\n"
                         "    q = ax.pcolormesh(np.arange(m), np.arange(m), z, norm=mc.Normalize(),\n"
                         "                      cmap=plt.get_cmap('jet', 256))\n"
                         "    fig.colorbar(q, ax=ax, label='Value', pad=0.05, fraction=0.1, aspect=20)\n"
                         "    fig.savefig(io.BytesIO(), format='png')\n"
                         "    plt.close(fig)\n")
              .arg(kSide),
          {{"mesh", "mesh()"}});

void BM_ColourMeshOfASheet(benchmark::State &state)
{
    app();
    Dict start;
    start.insert("xlabel", "None");
    start.insert("ylabel", "RowIndex");
    const Sheetgrid &s = sheet();
    for (auto _ : state) {
        // QSizeF is in inches, so 12 x 10 cm at 100 dpi comes to about 472 x 394 pixels, as for
        // the peer.
        auto fig = std::make_shared<plot::Figure>(QSizeF(12 / 2.54, 10 / 2.54), 100);
        Gridshading el;
        // meshTableOf() is called inside the loop, so turning the sheet into a table is timed too.
        el.create(fig->addSubplot(1, 1, 1), meshTableOf(s), start);
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        fig->savefig(&buf, "png");
        benchmark::DoNotOptimize(buf.size());
    }
    kPeer.report(state, "mesh");
}

}  // namespace

TVN_PEER_BENCHMARK(BM_ColourMeshOfASheet);

TVN_BENCH_MAIN();
