// Edits applied from the colour-mapped element editors in a chart window: the bin counts of a
// two-dimensional histogram of 10^6 pairs changed in its editor (binned again, coloured, bar
// made, drawn), and the contour lines of a 1000 x 1000 table taken off their labels in the
// contour editor (levels picked again from the table, traced, bar made, drawn). Beside them
// matplotlib doing the same redraw: hist2d with the new bins, contour anew, colour bar, draw.
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <QCheckBox>
#include <QSpinBox>

#include "chart/binmesheditor.h"
#include "chart/chartcore.h"
#include "chart/isolineeditor.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/isolines.h"
#include "guimain.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

const std::int64_t kPairs = tvn::bench::scaled(1000000, 10000);
const std::int64_t kSide = tvn::bench::scaled(1000, 50);

std::vector<double> normals(std::int64_t n, unsigned seed)
{
    std::mt19937_64 gen(seed);
    std::normal_distribution<double> d;
    std::vector<double> v(static_cast<size_t>(n));
    for (double &x : v)
        x = d(gen);
    return v;
}

// The table: a hill with ripples, kSide x kSide; one column per table column.
Dataelement::Columns table()
{
    Dataelement::Columns cols;
    for (std::int64_t c = 0; c < kSide; ++c) {
        std::vector<double> col(static_cast<size_t>(kSide));
        for (std::int64_t r = 0; r < kSide; ++r) {
            const double x = -3 + 6.0 * double(c) / double(kSide - 1), y = -3 + 6.0 * double(r) / double(kSide - 1);
            col[size_t(r)] = std::exp(-(x * x + y * y) / 2) + 0.1 * std::sin(3 * x) * std::cos(2 * y);
        }
        cols.push_back({"z", std::move(col)});
    }
    return cols;
}

QString peerSetup()
{
    return QStringLiteral(R"(
import numpy as np
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
import matplotlib.colors as mc
rng = np.random.default_rng(7)
X = rng.standard_normal(%1); Y = rng.standard_normal(%1)
s = np.linspace(-3, 3, %2)
gx, gy = np.meshgrid(s, s)
Z = np.exp(-(gx**2 + gy**2) / 2) + 0.1 * np.sin(3 * gx) * np.cos(2 * gy)
def figure():
    fig = plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
    return fig, fig.add_subplot(1, 1, 1)
hf, hax = figure()
h = hax.hist2d(X, Y, bins=[100, 100], density=True, norm=mc.Normalize(), cmap=plt.get_cmap('jet', 256))
hcb = hf.colorbar(h[3], ax=hax, label='Density', pad=0.05, fraction=0.1, aspect=20)
hf.canvas.draw()
hbins = [100]
def rebin():
    global h, hcb
    hbins[0] = 150 if hbins[0] == 100 else 100
    hcb.remove(); h[3].remove()
    h = hax.hist2d(X, Y, bins=[hbins[0], 100], density=True, norm=mc.Normalize(), cmap=plt.get_cmap('jet', 256))
    hcb = hf.colorbar(h[3], ax=hax, label='Density', pad=0.05, fraction=0.1, aspect=20)
    hf.canvas.draw()
cf, cax = figure()
cs = cax.contour(Z, norm=mc.Normalize(), cmap=plt.get_cmap('jet', 256))
ccb = cf.colorbar(cs, ax=cax, label='Value', pad=0.05, fraction=0.1, aspect=20)
cf.canvas.draw()
def relevel():
    global cs, ccb
    ccb.remove()
    for c in cs.collections[::-1]:
        c.remove()
    cs = cax.contour(Z, norm=mc.Normalize(vmin=Z.min(), vmax=Z.max()), cmap=plt.get_cmap('jet', 256))
    ccb = cf.colorbar(cs, ax=cax, label='Value', pad=0.05, fraction=0.1, aspect=20)
    cf.canvas.draw()
)")
        .arg(kPairs)
        .arg(kSide);
}

const tvn::bench::Peer kPeer({"matplotlib", "numpy"}, peerSetup(), {{"rebin", "rebin()"}, {"relevel", "relevel()"}});

std::unique_ptr<Fig2DCore> window(const std::function<ElementPtr(plot::Axes *)> &make)
{
    auto w = std::make_unique<Fig2DCore>();
    w->closewithoutconfirm = true;
    w->buildgridspec(1, 1, true);
    const ElementPtr el = make(w->settings().axesItem("ax0").ax);
    w->settings().addartist("ax0", el->name(), el);
    w->treeInit();
    return w;
}

ElementPtr elementOf(Fig2DCore &w)
{
    return w.settings().getartist("ax0", w.settings().ax_artistlist("ax0").first());
}

// What OK in the element's editor does: the editor's record applied as one step, then drawn.
template <class E> void applyFromEditor(Fig2DCore &w, const std::function<void(E &)> &edit)
{
    const ElementPtr el = elementOf(w);
    E editor(el->plotparm());
    editor.writesetting();
    edit(editor);
    if (!w.applyElementRecord("ax0", el->name(), editor.readsetting()))
        std::abort();
    benchmark::DoNotOptimize(w.fig()->renderImage());
}

void BM_RebinFromEditor(benchmark::State &state)
{
    const std::vector<double> x = normals(kPairs, 1), y = normals(kPairs, 2);
    auto w = window([&](plot::Axes *ax) {
        return std::dynamic_pointer_cast<ChartElement>(Artistobj::createhist2d({{"x", x}, {"y", y}}, ax, {"x", "y"}));
    });
    state.SetLabel(QStringLiteral("%1 pairs").arg(kPairs).toStdString());
    int bins = 100;
    for (auto _ : state) {
        bins = bins == 100 ? 150 : 100;
        applyFromEditor<Binmeshform>(*w, [bins](Binmeshform &e) { e.xbins->setValue(bins); });
    }
    kPeer.report(state, QStringLiteral("rebin"));
}

void BM_RelevelFromEditor(benchmark::State &state)
{
    auto w = window([](plot::Axes *ax) {
        auto l = std::make_shared<Isolines>();
        l->create(ax, table());
        return std::static_pointer_cast<ChartElement>(l);
    });
    state.SetLabel(QStringLiteral("%1 x %1 table").arg(kSide).toStdString());
    for (auto _ : state) {
        // labels off: the set is traced anew at the levels the record's norm picks
        applyFromEditor<ContourEditer>(*w, [](ContourEditer &e) { e.checkBox_clabelexist->setChecked(false); });
        state.PauseTiming();
        w->undoStack().undo();
        state.ResumeTiming();
    }
    kPeer.report(state, QStringLiteral("relevel"));
}

}  // namespace

TVN_PEER_BENCHMARK(BM_RebinFromEditor);
TVN_PEER_BENCHMARK(BM_RelevelFromEditor);

TVN_BENCH_GUI_MAIN();
