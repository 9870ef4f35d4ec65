// The element editors that no element kind opens (offset line, line with error bars, labelled
// scatter, scatter with marginal histograms, histogram with a fitted line), the first density
// scatter editor and the earlier bar form, each in a window of its own and filled from the records
// of elements drawn from 10^5 points (a noisy trace, its event depths and dwell times; the density
// scatter from 2 x 10^5).
// Usage: editor-demo [folder]: with a folder, each window is saved there as <editor>.png and the
// program ends.
#include <cmath>
#include <random>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include "chart/densdotfirst.h"
#include "chart/errlineeditor.h"
#include "chart/fitbareditor.h"
#include "chart/labelscattereditor.h"
#include "chart/margscattereditor.h"
#include "chart/offsetlineeditor.h"
#include "chartdoc/chartelement.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/figuredocument.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

constexpr std::size_t kPoints = 100000;

plot::Axes *axes(FigureDocument &doc)
{
    return doc.settings().axesItem("ax0").ax;
}

Dict errorbars(const QString &colour)
{
    Dict line, marker, err;
    line.insert("linewidth", 1.0);
    line.insert("linestyle", "-");
    line.insert("linecolor", colour);
    marker.insert("markerstyle", "_");
    marker.insert("markersize", 6.0);
    marker.insert("markeredgewidth", 1.0);
    marker.insert("markeredgecolor", colour);
    marker.insert("markerfacecolor", colour);
    marker.insert("fillstyle", "full");
    err.insert("exist", true);
    err.insert("errorline", line.toVariant());
    err.insert("errormarker", marker.toVariant());
    return err;
}

// The seven marker keys of a scatter element's record.
Dict markerKeys(const Dict &scatter)
{
    Dict d;
    for (const char *key : {"linelabel", "markerstyle", "markersize", "markeredgewidth", "markeredgecolor",
                            "markerfacecolor", "fillstyle"})
        d.insert(key, scatter.value(key));
    return d;
}

// A histogram element's record as the marginal histograms keep it (no hatch).
Dict marginal(Dict hist)
{
    hist.remove("hatch");
    return hist;
}

void settle(int ms)
{
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();

    std::mt19937 gen(11);
    std::normal_distribution<double> noise(0, 4);
    std::exponential_distribution<double> dwell(0.8);
    std::vector<double> t(kPoints), current(kPoints), dwells(kPoints), depths(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i) {
        t[i] = double(i) * 1e-5;
        current[i] = 120 + noise(gen) - (std::sin(double(i) * 3e-4) > 0.95 ? 45 : 0);
        dwells[i] = dwell(gen);
        depths[i] = 40 + 8 * std::tanh(dwells[i]) + noise(gen);
    }
    FigureDocument doc({24, 16});
    doc.buildgridspec(1, 1, true);
    const QStringList names = {"dwell (ms)", "depth (pA)"};
    const Dict trace =
        Artistobj::createline2d({{"x", t}, {"y", current}}, axes(doc), {"time (s)", "current (pA)"}, {})->plotparm();
    const Dict cloud = Artistobj::createscatter({{"x", dwells}, {"y", depths}}, axes(doc), names, {})->plotparm();
    const Dict histDwell = Artistobj::createhistpatch({{"y", dwells}}, axes(doc), {"dwell (ms)"}, {})->plotparm();
    const Dict histDepth =
        Artistobj::createhistpatch({{"y", depths}}, axes(doc), {"depth (pA)"}, {}, "horizontal")->plotparm();
    // the density of more points than the exact sum takes (its n^2 cost would dwarf the demo)
    Densitydots::Data dd;
    for (std::size_t i = 0; i < 2 * kPoints; ++i) {
        dd.x.push_back(dwell(gen));
        dd.y.push_back(40 + 8 * std::tanh(dd.x.back()) + noise(gen));
    }
    Dict density = Densitydots::create(axes(doc), dd, {"dwell", "depth"})->plotparm();
    density.insert("s", QVariantList{density.value("s"), 0});

    Dict offset = trace;
    offset.insert("yoffset", -120.0);

    Dict errs;
    errs.insert("xerr", errorbars("#7f7f7f").toVariant());
    errs.insert("yerr", errorbars("#d62728").toVariant());
    Dict xy;
    xy.insert("lineparm", trace.toVariant());
    xy.insert("errorparm", errs.toVariant());

    QList<Dict> groups;
    for (const char *label : {"short", "medium", "long"}) {
        Dict g = markerKeys(cloud);
        g.insert("linelabel", label);
        groups << g;
    }

    Dict margins;
    margins.insert("scaterparm", markerKeys(cloud).toVariant());
    margins.insert("histxparm", marginal(histDwell).toVariant());
    margins.insert("histyparm", marginal(histDepth).toVariant());

    Dict bars;
    bars.insert("label", histDwell.value("label"));
    bars.insert("linewidth", histDwell.value("linewidth"));
    bars.insert("linestyle", "-");
    bars.insert("fccolor", histDwell.value("facecolor"));
    bars.insert("egcolor", histDwell.value("edgecolor"));
    bars.insert("hatch", QVariant());
    bars.insert("fill", true);
    Dict fitted;
    fitted.insert("barparm", bars.toVariant());
    fitted.insert("lineparm", trace.toVariant());

    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    auto show = [&](const QString &name, std::unique_ptr<QWidget> w) {
        w->setWindowTitle(name);
        w->move(40 + 30 * int(windows.size()), 40 + 20 * int(windows.size()));
        w->show();
        windows.emplace_back(name, std::move(w));
    };
    {
        auto w = std::make_unique<Shiftedtraceform>(offset);
        w->writesetting();
        show("Shiftedtraceform", std::move(w));
    }
    {
        auto w = std::make_unique<LineXYerrEditer>(xy);
        w->writesetting();
        show("LineXYerrEditer", std::move(w));
    }
    {
        auto w = std::make_unique<Taggeddotform>(groups);
        w->writesetting();
        show("Taggeddotform", std::move(w));
    }
    {
        auto w = std::make_unique<Dotmarginform>(margins);
        w->writesetting();
        show("Dotmarginform", std::move(w));
    }
    {
        auto w = std::make_unique<Bincurveform>(fitted);
        w->writesetting();
        show("Bincurveform", std::move(w));
    }
    {
        auto w = std::make_unique<SCEditer>(density);
        w->writesetting();
        show("SCEditer", std::move(w));
    }
    {
        // no editor sets this form up: it shows its rows and texts only
        auto w = std::make_unique<QWidget>();
        static Ui_columnformForm form;
        form.setupUi(w.get());
        show("columnform", std::move(w));
    }

    if (folder.isEmpty())
        return app.exec();
    const QDir out(folder);
    for (auto &[name, w] : windows) {
        w->raise();
        settle(300);
        w->grab().save(out.filePath(name + ".png"));
    }
    // the other pages of the tabbed editors
    auto *margin = static_cast<Dotmarginform *>(windows[3].second.get());
    for (int page : {1, 2}) {
        margin->tabWidget->setCurrentIndex(page);
        settle(200);
        margin->grab().save(out.filePath(QStringLiteral("Dotmarginform_%1.png").arg(page)));
    }
    auto *xyed = static_cast<LineXYerrEditer *>(windows[1].second.get());
    xyed->tabWidget->setCurrentIndex(1);
    settle(200);
    xyed->grab().save(out.filePath("LineXYerrEditer_1.png"));
    return 0;
}
