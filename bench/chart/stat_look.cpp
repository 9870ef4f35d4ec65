// The statistical figures of a 10^5-row table written as PNG files, one per figure kind, to set
// beside seaborn's drawings of the same data (not a test).
#include <cmath>
#include <random>

#include <QGuiApplication>

#include "plot/statplot.h"

using namespace tvn::plot;
using namespace tvn::plot::stat;

// Fills three columns of random numbers and one of labels, puts them in one table and hands that
// table to a plot call per picture, each with its own options. Eight PNG files go to the folder
// given as the first argument, or to the current one. The regression alone takes plain vectors
// instead of the table, and the table gains its twelve-group column only just before the violins
// that need it.
int main(int argc, char **argv)
{
    // Qt picks its platform plugin while the application object is built, so this has to come
    // first; with offscreen no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const int n = 100000;
    std::mt19937_64 gen(5);
    std::normal_distribution<double> z;
    std::vector<double> time(n), current(n), grp(n);
    QStringList cat;
    const QStringList names = {"open", "blocked", "partial"};
    for (int i = 0; i < n; ++i) {
        // 7 leaves 1 modulo 3, so c runs 0, 1, 2 with the row. Row 5 gives 35 % 3 = 2: partial,
        // times scaled by 3, currents around 60.
        const int c = (i * 7) % 3;
        cat << names[c];
        time[std::size_t(i)] = std::exp(0.5 * z(gen)) * (1 + c);
        current[std::size_t(i)] = 100 - 20 * c + 8 * z(gen);
        // Parity against the three-row cycle: each label meets both groups, and the pattern
        // repeats after six rows.
        grp[std::size_t(i)] = double(1 + i % 2);
    }
    StatTable t;
    t.addNumbers("Time", time);
    t.addNumbers("Current", current);
    t.addTexts("cat", cat);
    t.addNumbers("grp", grp, true);

    DisplotOptions d;
    d.x = "Current";
    d.hue = "cat";
    d.col = "grp";
    d.palette = "tab10";
    d.kde = true;
    displot(t, d).figure->savefig(dir + "/ours_displot.png");

    PairplotOptions p;
    p.vars = {"Time", "Current", "grp"};
    p.hue = "cat";
    p.palette = "Set2";
    pairplot(t, p).figure->savefig(dir + "/ours_pairplot.png");

    FigurePtr f = figure();
    ViolinplotOptions v;
    v.x = "cat";
    v.y = "Current";
    v.hue = "grp";
    v.palette = "tab10";
    violinplot(*f->addSubplot(1, 1, 1), t, v);
    f->savefig(dir + "/ours_violin.png");

    // two variables: a histogram per hue level in each column, and a pair grid of histograms
    DisplotOptions b;
    b.x = "Time";
    b.y = "Current";
    b.hue = "cat";
    b.col = "grp";
    b.palette = "Set2";
    displot(t, b).figure->savefig(dir + "/ours_displot2d.png");

    DisplotOptions k;
    k.x = "Time";
    k.y = "Current";
    k.hue = "cat";
    k.kind = "kde";
    k.palette = "Set2";
    displot(t, k).figure->savefig(dir + "/ours_displotkde2d.png");

    PairplotOptions ph;
    ph.vars = {"Time", "Current"};
    ph.hue = "cat";
    ph.kind = "hist";
    ph.palette = "tab10";
    pairplot(t, ph).figure->savefig(dir + "/ours_pairhist.png");

    // twelve groups without a palette take the husl colours
    QStringList twelve;
    for (int i = 0; i < n; ++i)
        twelve << QStringLiteral("g%1").arg(i % 12);
    t.addTexts("g12", twelve);
    FigurePtr h = figure();
    ViolinplotOptions vh;
    vh.x = "g12";
    vh.y = "Current";
    violinplot(*h->addSubplot(1, 1, 1), t, vh);
    h->savefig(dir + "/ours_violin12.png");

    FigurePtr r = figure();
    Axes *ax = r->addSubplot(1, 1, 1);
    // The regression gets the first 2000 rows, so n must not fall below that.
    std::vector<double> xs(time.begin(), time.begin() + 2000), ys(current.begin(), current.begin() + 2000);
    RegplotOptions ro;
    ro.label = "Current";
    regplot(*ax, xs, ys, ro);
    r->savefig(dir + "/ours_regplot.png");
    return 0;
}
