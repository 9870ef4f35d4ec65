// The charts whose drawing takes long, from 10^6 rows of two float columns (a label column where
// the kind takes one; TVN_BENCH_SCALE=10 gives 10^7): drawn as the Plot menu draws them, as a job
// of the executor while the GUI thread waits in its event loop, and the first picture the canvas
// shows, beside matplotlib and seaborn building and drawing the same figure (Agg). The counters
// say where the time goes: "build_ms" in the job, "picture_ms" the first picture, which the
// canvas renders on the GUI thread; "direct_ms" is the same build on the GUI thread, so the job
// costs what it adds to it.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <QApplication>

#include "chart/drawjob.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/statstore.h"
#include "firstanswers.h"
#include "gaussnoise.h"
#include "guimain.h"
#include "peer.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using tvn::chart::bench::FirstAnswers;

using tvn::chart::bench::noise;

namespace {

const std::int64_t kRows = tvn::bench::scaled(1000000, 10000);

TvnSeriers column(const QString &name, const QString &role, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}

struct Data {
    std::vector<double> t, a, b, label;
    std::shared_ptr<const Sheetgrid> sheet;
    Data()
        : t(static_cast<size_t>(kRows)), a(noise(kRows, 3, 100, 8)), b(noise(kRows, 5, 60, 4)),
          label(static_cast<size_t>(kRows))
    {
        for (std::int64_t i = 0; i < kRows; ++i) {
            t[size_t(i)] = double(i) * 1e-4;
            label[size_t(i)] = double(i % 10);
        }
        sheet =
            std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles(a), Column::fromDoubles(b)}, {"A", "B"})));
    }
};

const Data &data()
{
    static const Data d;
    return d;
}

struct Kind {
    const char *figtype, *peer;
};

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k = {
        {"Scatteringkde", "density"}, {"Scatternlabel", "labelled"},
        {"Smoothdensity", "kde"},     {"Violin", "violin"},
        {"Event", "event"},           {"Lollipopchart1ax", "stem"},
        {"Layerchart", "stack"},      {"SNS_Violin", "snsviolin"},
        {"SNS_regplot", "regplot"},
    };
    return k;
}

PlotInput input(const Kind &k)
{
    const Data &d = data();
    const QString kind = QString::fromLatin1(k.figtype);
    PlotInput in;
    if (kind == "Smoothdensity" || kind == "Violin" || kind == "Event" || kind == "SNS_Violin") {
        in.sheet = d.sheet;
        return in;
    }
    in.data.set("X", {column("t", "X", d.t)});
    if (kind == "Scatternlabel" || kind == "SNS_regplot") {
        in.data.set("Y", {column("A", "Y", d.a)});
        if (kind == "Scatternlabel")
            in.data.set("label", {column("L", "label", d.label)});
    } else {
        in.data.set("Y", {column("A", "Y", d.a), column("B", "Y", d.b)});
    }
    return in;
}

// The peer: the same figures built and drawn by matplotlib and seaborn.
QString peerSetup()
{
    return QStringLiteral(R"(
import numpy as np, pandas as pd
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
import seaborn as sns
from scipy.stats import gaussian_kde
from scipy.ndimage import gaussian_filter, map_coordinates
matplotlib.rcParams['agg.path.chunksize'] = 20000
N = %1
rng = np.random.default_rng(11)
t = np.arange(N) * 1e-4
A, B = rng.normal(100, 8, N), rng.normal(60, 4, N)
L = np.arange(N) % 10
def new(): return plt.figure(figsize=(12 / 2.54, 10 / 2.54), dpi=100)
def one(): f = new(); return f, f.add_subplot(1, 1, 1)
def binned_density(x, y):
    # a kernel density of the pairs on a 200 x 200 grid, read back at each point
    h, xe, ye = np.histogram2d(x, y, bins=200)
    h = gaussian_filter(h, 2)
    i = (x - xe[0]) / (xe[-1] - xe[0]) * 199; j = (y - ye[0]) / (ye[-1] - ye[0]) * 199
    return map_coordinates(h, [i, j], order=1)
def density():
    f = new(); gs = f.add_gridspec(1, 2)
    for i, y in enumerate((A, B)):
        a = f.add_subplot(gs[0, i]); sc = a.scatter(t, y, c=binned_density(t, y), s=3); f.colorbar(sc, ax=a)
    return f
def labelled():
    f, ax = one()
    for v in range(10): m = L == v; ax.plot(t[m], A[m], ls='None', marker='o')
    return f
def kde():
    f, ax = one()
    for c in (A, B):
        g = np.linspace(c.min(), c.max(), 200); ax.fill_between(g, gaussian_kde(c).pdf(g), alpha=0.5)
    return f
def violin():
    f, ax = one(); ax.violinplot([A, B], positions=[0, 1], widths=0.8, showextrema=False, points=100); return f
def event():
    f, ax = one(); ax.eventplot([A, B], colors=['C0', 'C1'], lineoffsets=[2, 4], linelengths=1, linewidths=1.5); return f
def stem():
    f, ax = one()
    for i, y in enumerate((A, B)): ax.stem(t, y, linefmt='C%d-' % i)
    return f
def stack():
    f, ax = one(); ax.stackplot(t, np.vstack([A, B]), alpha=0.8); return f
def snsviolin():
    f, ax = one(); sns.violinplot(data=pd.DataFrame({'A': A, 'B': B}), ax=ax); return f
def regplot():
    f, ax = one(); sns.regplot(x=t, y=A, ax=ax, n_boot=1000, seed=0); return f
def draw(name):
    f = globals()[name](); f.canvas.draw(); plt.close(f)
)")
        .arg(kRows);
}

tvn::bench::Peer::Statements peerStatements()
{
    tvn::bench::Peer::Statements s;
    for (const Kind &k : kinds())
        s.emplace_back(QString::fromLatin1(k.peer), QStringLiteral("draw('%1')").arg(k.peer));
    return s;
}

// one round each: the slowest of them take a minute at 10^6 rows
const tvn::bench::Peer kPeer({"matplotlib", "numpy", "scipy", "seaborn", "pandas"}, peerSetup(), peerStatements(), {},
                             1);

double msSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The kind drawn through the drawing job, as the Plot menu draws it; the figure it gave.
plot::FigurePtr drawnAsJob(const Kind &k, const PlotInput &in, std::shared_ptr<void> &keep)
{
    const QString kind = QString::fromLatin1(k.figtype);
    FirstAnswers answers;
    if (!isStatFigureKind(kind)) {
        auto doc = drawChartDocument(kind, in, {}, answers);
        keep = doc;
        return doc->figurePtr();
    }
    auto fig = std::make_shared<StatFigure>(kind);
    Drawing d;
    d.values = inputValues(in);
    d.keep = fig;
    d.build = [raw = fig.get(), kind, in](ChartPrompter &) {
        if (kind == "SNS_regplot")
            raw->drawRegression({in.data.get("X").front()}, {in.data.get("Y").front()});
        else
            raw->draw(*in.sheet, statDefaultSettings(kind));
    };
    runDrawing(std::move(d));
    keep = fig;
    return fig->figure();
}

void BM_DrawnAsAJob(benchmark::State &state)
{
    const Kind &k = kinds()[size_t(state.range(0))];
    state.SetLabel(k.figtype);
    const PlotInput in = input(k);
    const std::size_t threshold = drawJobThreshold();
    setDrawJobThreshold(1);
    double build = 0, picture = 0;
    for (auto _ : state) {
        std::shared_ptr<void> keep;
        auto t0 = std::chrono::steady_clock::now();
        const plot::FigurePtr fig = drawnAsJob(k, in, keep);
        build += msSince(t0);
        t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(fig->renderImage(100).width());
        picture += msSince(t0);
    }
    setDrawJobThreshold(threshold);
    // the same build with no job, for what the job adds
    setDrawJobThreshold(std::size_t(-1));
    std::shared_ptr<void> keep;
    const auto t0 = std::chrono::steady_clock::now();
    drawnAsJob(k, in, keep);
    const double direct = msSince(t0);
    setDrawJobThreshold(threshold);
    const double rounds = double(state.iterations());
    state.counters["build_ms"] = build / rounds;
    state.counters["picture_ms"] = picture / rounds;
    state.counters["direct_ms"] = direct;
    kPeer.report(state, QString::fromLatin1(k.peer));
}

}  // namespace

TVN_PEER_BENCHMARK(BM_DrawnAsAJob)->DenseRange(0, 8);

TVN_BENCH_GUI_MAIN()
