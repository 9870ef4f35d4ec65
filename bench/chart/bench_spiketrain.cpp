// The event raster over 10^6 events (four series of 2.5 * 10^5): building and drawing it, applying
// a new look and drawing again, and writing its figure-file group and rebuilding the raster from
// it, beside matplotlib's eventplot drawn the same way (pandas writing and reading the frame and
// eventplot rebuilding the raster from it).
#include <cstdint>
#include <vector>

#include <QApplication>
#include <QTemporaryDir>

#include "chartdoc/elementcatalogue.h"
#include "chartdoc/spiketrain.h"
#include "guimain.h"
#include "h5/pytables.h"
#include "peer.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chartdoc;

namespace {

// Times three uses of a four-series event raster against the same work in matplotlib: first
// drawing, restyling, and a round trip through a file. trains() makes the columns and figure() a
// canvas with one axes; each BM_ function joins them into an artist, loops over its stage and then
// hands its state to the shared kPeer with the key of the matching Python call. peerSetup() writes
// that Python program with the two sizes below put in, so both sides handle equal numbers of
// events. kPeer reads those sizes while it is being initialised, so they have to stay defined
// above it.
const std::int64_t kEvents = tvn::bench::scaled(250000, 1000);  // per series
constexpr int kSeries = 4;

// Event times: cumulative intervals of a fixed random sequence, shuffled series by series.
Dataelement::Columns trains()
{
    Dataelement::Columns out;
    uint64_t s = 7;
    for (int i = 0; i < kSeries; ++i) {
        std::vector<double> v(static_cast<size_t>(kEvents));
        double t = 0;
        for (double &x : v) {
            // The unsigned product wraps modulo 2^64, which this generator relies on; with the
            // fixed start value each run gets the same sequence.
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            // The top 53 bits divided by 2^53 give a number in [0, 1), stretched by 1 for the
            // first series and 1.9 for the last. The sum is kept in t and stored at once, so v
            // ascends until the shuffle.
            x = t += double(s >> 11) / double(1ULL << 53) * (1 + 0.3 * i);
        }
        // Swaps from the end downwards, each time with a place from 0 to k, k itself included. The
        // low 11 bits are dropped because they are the least random ones in a generator of this
        // type. v must hold at least one value, as size() - 1 is unsigned.
        for (size_t k = v.size() - 1; k > 0; --k) {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            std::swap(v[k], v[(s >> 11) % (k + 1)]);
        }
        out.push_back({"z", std::move(v)});
    }
    return out;
}

plot::FigurePtr figure()
{
    // Inches from 12 x 10 cm; at 100 dpi that is about 472 x 394 pixels, the size new() uses on
    // the Python side.
    auto fig = std::make_shared<plot::Figure>(QSizeF(12 / 2.54, 10 / 2.54), 100);
    fig->addSubplot(1, 1, 1);
    return fig;
}

Dict edited()
{
    // Has to stay equal to edit() in the Python text: offsets 1, 3, 5, 7 are its 2 * i + 1, and
    // the colours, length 1.5 and width 0.5 are repeated there.
    Dict d;
    d.insert("linestyles", "solid");
    d.insert("colors", QVariantList{"#d62728ff", "#9467bdff", "#8c564bff", "#e377c2ff"});
    d.insert("lineoffsets", QVariantList{1, 3, 5, 7});
    d.insert("linelengths", QVariantList{1.5, 1.5, 1.5, 1.5});
    d.insert("linewidths", 0.5);
    return d;
}

QString peerSetup()
{
    // arg() replaces a percent sign followed by a digit, so %1 becomes the events per series and
    // %2 the number of series, while Python's own 'C%d' passes through untouched.
    return QStringLiteral(R"(
import os, tempfile
import numpy as np
import pandas as pd
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
import matplotlib.colors as mc
N, S = %1, %2
rng = np.random.default_rng(7)
Z = np.column_stack([rng.permutation(np.cumsum(rng.random(N) * (1 + 0.3 * i))) for i in range(S)])
TMP = tempfile.mkdtemp()
state = {}
def new():
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100); return fig, fig.add_subplot(1, 1, 1)
def raster(ax, z):
    return ax.eventplot(z.T, orientation='horizontal', linestyles='solid',
                        colors=[mc.to_hex('C%d' % i, keep_alpha=True) for i in range(S)],
                        lineoffsets=[2 * (i + 1) for i in range(S)], linelengths=[1] * S, linewidths=1.5)
def open_():
    if 'fig' in state: plt.close(state['fig'])
    fig, ax = new()
    art = raster(ax, Z)
    ax.set_xlabel('Values'); ax.set_ylabel('Items'); fig.canvas.draw()
    state.update(fig=fig, art=art)
def edit():
    if 'fig' not in state: open_()
    colors = ['#d62728ff', '#9467bdff', '#8c564bff', '#e377c2ff']
    for i, e in enumerate(state['art']):
        e.set_linestyle('solid'); e.set_linewidth(0.5); e.set_linelength(1.5); e.set_lineoffset(2 * i + 1); e.set_color(colors[i])
    state['fig'].canvas.draw()
def store():
    path = os.path.join(TMP, 'ev.h5')
    pd.DataFrame(Z).to_hdf(path, '/fig/ax0/ev1/zdata', mode='w')
    fig, ax = new(); raster(ax, pd.read_hdf(path, '/fig/ax0/ev1/zdata').values); plt.close(fig)
)")
        .arg(kEvents)
        .arg(kSeries);
}

// The keys here are the strings the benchmarks give to report(), so the two must change together.
const tvn::bench::Peer kPeer({"matplotlib", "numpy", "pandas", "tables"}, peerSetup(),
                             {{"open", "open_()"}, {"edit", "edit()"}, {"store", "store()"}});

void BM_Open(benchmark::State &state)
{
    // no one to ask in a benchmark: drawn horizontally
    const Dataelement::Columns z = trains();
    state.SetLabel(QStringLiteral("%1 events").arg(kEvents * kSeries).toStdString());
    // The data is made before the loop; a pass covers a new figure, its artist, the drawing and
    // the release of both at the end of the body.
    for (auto _ : state) {
        plot::FigurePtr fig = figure();
        ElementPtr el = Artistobj::createevent(z, fig->axes().front(), {"a", "b", "c", "d"});
        benchmark::DoNotOptimize(fig->saveToBuffer({}));
    }
    kPeer.report(state, QStringLiteral("open"));
}

void BM_Edit(benchmark::State &state)
{
    plot::FigurePtr fig = figure();
    ElementPtr el = Artistobj::createevent(trains(), fig->axes().front(), {"a", "b", "c", "d"});
    // One drawing before the loop keeps the cost of the first picture out of the restyling times.
    fig->saveToBuffer({});
    const Dict look = edited();
    for (auto _ : state) {
        el->setPlotparm(look);
        benchmark::DoNotOptimize(fig->saveToBuffer({}));
    }
    kPeer.report(state, QStringLiteral("edit"));
}

void BM_Store(benchmark::State &state)
{
    // back receives the loaded rasters and is reused by all passes; neither figure is drawn here,
    // just as the peer's store() draws nothing.
    plot::FigurePtr fig = figure(), back = figure();
    ElementPtr el = Artistobj::createevent(trains(), fig->axes().front(), {"a", "b", "c", "d"});
    QTemporaryDir dir;
    const QString path = dir.filePath("ev.h5");
    for (auto _ : state) {
        {
            // The inner scope destroys the writing handle before the same path is opened for
            // reading, and commit() comes last in it, when the group already holds the element.
            h5::File file = h5::createPyTablesFile(path);
            el->save(h5::createPyGroup(file.root(), "ev1"));
            file.commit();
        }
        h5::File file = h5::File::openRead(path);
        TvnEvent loaded;
        loaded.load(back->axes().front(), file.root().openGroup("ev1"));
        // Takes the raster off the shared axes again; otherwise each pass would leave another 10^6
        // events on it at full size.
        loaded.remove();
    }
    kPeer.report(state, QStringLiteral("store"));
}

}  // namespace

TVN_PEER_BENCHMARK(BM_Open);
TVN_PEER_BENCHMARK(BM_Edit);
TVN_PEER_BENCHMARK(BM_Store);

TVN_BENCH_GUI_MAIN()
