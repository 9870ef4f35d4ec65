// Under a display: the histogram with its line from the density of 10^5 samples in 120 bins, and
// a 10^5-point curve chart whose curve editor is opened from the object tree, edited and
// accepted; each stage shot to <folder>/<stage>.png. Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "chart/elementeditors.h"
#include "chart/plotcharts.h"
#include "chart/visual2d.h"
#include "chartdoc/xycurve.h"
#include "lookeditor.h"
#include "lookshot.h"

using namespace tvn;

namespace {

using look::shoot;

// Takes the vector by value and moves it on, so a caller that passes a temporary or a moved vector
// avoids a copy.
TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, "", unit, "float64"});
}

// Runs the launcher for one chart type and hands its window to the caller. On failure it prints
// the launcher's message and returns null, which main() turns into exit code 1.
std::unique_ptr<chart::Plotchart> drawn(const QString &figtype, const chartdoc::PlotData &data)
{
    chart::Visual2D launcher({}, figtype);
    launcher.loaddata(chartdoc::PlotInput{data, std::nullopt});
    const auto [ok, text] = launcher.draw();
    if (!ok)
        std::printf("%s: %s\n", qPrintable(figtype), qPrintable(text));
    return ok ? launcher.take() : nullptr;
}

}  // namespace

int main(int argc, char **argv)
{
    // Must exist before any widget. The chart windows are declared later in main(), so they are
    // destroyed before it.
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const size_t n = 100000, bins = 120;
    std::vector<double> x(n);
    for (size_t i = 0; i < n; ++i) {
        // fmod keeps the sign of its argument, so u and v lie between -1 and 1; hence the abs()
        // before the logarithm. The small term avoids log(0), which would occur at i = 0, where u
        // is 0.
        const double u = std::fmod(std::sin(double(i) * 12.9898) * 43758.5453, 1.0);
        const double v = std::fmod(std::sin(double(i) * 78.233) * 12345.6789, 1.0);
        // two levels of current, as a pore opens and closes
        x[i] = (i % 3 ? 80.0 : 20.0) + 6.0 * std::sqrt(-2 * std::log(std::abs(u) + 1e-12)) * std::cos(6.2832 * v);
    }
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double width = (*hi - *lo) / double(bins);
    std::vector<double> edges(bins), density(bins, 0.0);
    // The largest sample divides out to about 120, one past the last bin, so min() puts it in bin
    // 119. Each sample adds 1 / (n * width), which makes the bars' total area 1.
    for (double v : x)
        density[std::min(bins - 1, size_t((v - *lo) / width))] += 1.0 / (double(n) * width);
    // Holds the right edge of each bin: the first is one width above the minimum, the last is the
    // maximum.
    for (size_t b = 0; b < bins; ++b)
        edges[b] = *lo + width * double(b + 1);
    chartdoc::PlotData hist;
    const TvnSeriers a = series("Current", "pA", edges), d = series("Density", "", density);
    // The same pair is given twice, so the bars and the line show the same density.
    hist.set("X", {a, a});
    hist.set("Y", {d, d});
    auto h = drawn("Histfitline1ax", hist);
    if (!h)
        return 1;
    h->resize(900, 700);
    h->show();
    shoot(out, "histfit");
    // Set before close(), as there is nobody to answer a question in this run.
    h->closewithoutconfirm = true;
    h->close();

    std::vector<double> t(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        // Time runs from 0 to about 10 s, some 1.6 turns of the large sine; the small one repeats
        // about every 17 samples.
        t[i] = double(i) * 1e-4;
        y[i] = 100.0 * std::sin(t[i]) + 5.0 * std::sin(double(i) * 0.37);
    }
    chartdoc::PlotData line;
    line.set("X", {series("time", "s", t)});
    line.set("Y", {series("I1", "pA", y)});
    auto c = drawn("Curvechart1ax", line);
    if (!c)
        return 1;
    c->resize(900, 700);
    c->show();
    // Lets the window handle its pending events before the editor is opened from its tree.
    QApplication::processEvents();
    auto *editor = look::openEditor(*c, "line0");
    if (!editor)
        return 1;
    editor->move(950, 50);
    shoot(out, "editor_open");
    // The cast is unchecked: it relies on "line0" being a curve, whose editor holds this form.
    auto *form = static_cast<chart::Traceform *>(editor->setwidget());
    // findText() gives -1 for an unknown text, which would clear the selection instead of choosing
    // a style.
    form->controls().style->setCurrentIndex(form->controls().style->findText("dashed"));
    form->controls().width->setValue(3);
    form->controls().color->lineedit()->setText("#d62728ff");
    editor->okButton()->click();
    // Read from the chart, not from the form, so the printed line shows what OK really applied.
    const auto el = std::dynamic_pointer_cast<chartdoc::Xycurve>(c->settings().getartist("ax0", "line0"));
    std::printf("after OK: style %s, width %g, undo steps %d\n", qPrintable(el->line()->linestyle()),
                el->line()->linewidth(), c->undoStack().count());
    shoot(out, "editor_applied");
    c->closewithoutconfirm = true;
    c->close();
    return 0;
}
