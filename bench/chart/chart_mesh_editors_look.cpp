// Under a display: the time-frequency chart of a 10^5-sample signal with the image's colour-mesh
// editor opened from the object tree, edited and accepted; then a bar chart with error bars and
// its bar-set editor on the error-bar page. Each stage shot to <folder>/<stage>.png. Not a test.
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
#include <QSpinBox>
#include <QTabWidget>

#include "chart/bareditors.h"
#include "chart/elementeditors.h"
#include "chart/meshpaintform.h"
#include "chart/plotcharts.h"
#include "chart/uncertaintyform.h"
#include "chart/visual2d.h"
#include "chartdoc/rasterimage.h"
#include "lookeditor.h"
#include "lookshot.h"

using namespace tvn;

namespace {

// Takes two charts through their editors: a time-frequency image whose colour-mesh editor is
// changed and accepted, and a bar chart whose editor is only turned to another page and shot. Both
// are drawn without a sheet, from data that main builds and passes through drawn(). main gives up
// with 1 as soon as a chart or an editor is missing, so the later stages can use their pointers
// unchecked.
void shoot(const QDir &out, const QString &stage)
{
    look::shoot(out, stage, 600);
}

std::unique_ptr<chart::Plotchart> drawn(const QString &figtype, const chartdoc::PlotInput &in)
{
    // The launcher lives only in this function, so take() hands the chart over to the caller. On
    // failure its text is printed and null returned, which callers have to test.
    chart::Visual2D launcher({}, figtype);
    launcher.loaddata(in);
    const auto [ok, text] = launcher.draw();
    if (!ok)
        std::printf("%s: %s\n", qPrintable(figtype), qPrintable(text));
    return ok ? launcher.take() : nullptr;
}

TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v, const QString &role)
{
    // The list wants name, role, unit and type, which is not the order of the parameters:
    // series("I1", "pA", a, "Y") becomes {"I1", "Y", "pA", "float64"}.
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, unit, "float64"});
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    // 10^5 samples at 10 kHz, two tones; 125 frequencies by 800 times
    chartdoc::TimeFreqData tf;
    tf.fs = 10000;
    const size_t n = 100000, nf = 125, nt = 800;
    for (size_t i = 0; i < n; ++i) {
        const double t = double(i) / tf.fs;
        // The second tone sweeps: its phase 1500 t + 1000 t² has the slope 1500 + 2000 t, so it is
        // at 1500 Hz at the start and 3500 Hz after one second. The amplitude table below is built
        // around the same line.
        tf.y.push_back(std::sin(6.2832 * 800 * t) + 0.5 * std::sin(6.2832 * (1500 + 1000 * t) * t));
    }
    for (size_t f = 0; f < nf; ++f) {
        std::vector<double> row(nt);
        for (size_t k = 0; k < nt; ++k) {
            const double freq = double(f) * 40, t = double(k) * 10.0 / double(nt);
            // Computed from a formula, not from tf.y. Row 20 is 800 Hz and holds the steady tone
            // at height 1; the sweep reaches 5000 Hz, the top of the table, at 1.75 s, which is
            // column 140.
            row[k] =
                std::exp(-std::pow((freq - 800) / 60, 2)) + 0.5 * std::exp(-std::pow((freq - 1500 - 2000 * t) / 80, 2));
        }
        tf.ampls.push_back(std::move(row));
    }
    // Has to agree with the grid above: 800 columns of 0.0125 s make 10 s, and 125 rows of 40 Hz
    // make 5000 Hz.
    tf.extent = {0, 10, 0, 5000};
    auto c = drawn("TimeFreq", chartdoc::PlotInput{{}, tf});
    if (!c)
        return 1;
    c->resize(900, 700);
    c->show();
    QApplication::processEvents();
    auto *editor = look::openEditor(*c, "image1");
    if (!editor)
        return 1;
    editor->move(920, 0);
    shoot(out, "mesh_editor_open");
    // The cast is unchecked, so "image1" has to be an element whose editor is the colour-mesh
    // form.
    auto *form = static_cast<chart::Meshpaintform *>(editor->setwidget());
    form->comboBox_cmap->setCurrentText("viridis");
    form->lut->setValue(12);
    form->barpos->setCurrentText("left");
    form->baryl->setText("amplitude");
    editor->okButton()->click();
    const auto image = std::dynamic_pointer_cast<chartdoc::Rasterimage>(c->settings().getartist("ax1", "image1"));
    std::printf("after OK: cmap %s/%d, bar %s, undo steps %d\n", qPrintable(image->image()->cmap()->name()),
                image->image()->cmap()->N(), qPrintable(image->plotparm().value("location").toString()),
                c->undoStack().count());
    shoot(out, "mesh_editor_applied");
    c->closewithoutconfirm = true;
    c->close();

    std::vector<double> x, a, b, e;
    for (int i = 0; i < 12; ++i) {
        x.push_back(i);
        a.push_back(3 + std::sin(i * 0.7) * 2);
        b.push_back(2 + std::cos(i * 0.5));
        // The errors grow from 0.2 to 0.75, so the error bars differ visibly along the chart.
        e.push_back(0.2 + 0.05 * i);
    }
    chartdoc::PlotData bars;
    bars.set("X", {series("site", "", x, "X")});
    bars.set("Y", {series("I1", "pA", a, "Y"), series("I2", "pA", b, "Y")});
    bars.set("yerr", {series("E", "pA", e, "yerr")});
    auto bc = drawn("BarPlot1ax", chartdoc::PlotInput{bars, std::nullopt});
    if (!bc)
        return 1;
    bc->resize(900, 700);
    bc->show();
    QApplication::processEvents();
    QString name;
    // The key of the bar set is not known here, so it is looked up by element type over all axes;
    // a later match replaces an earlier one.
    for (auto it = bc->settings().axs.begin(); it != bc->settings().axs.end(); ++it)
        for (auto el = it.value()->elements.begin(); el != it.value()->elements.end(); ++el)
            if (el.value()->artisttype() == "barpatchsets")
                name = el.key();
    auto *barsEditor = look::openEditor(*bc, name);
    if (!barsEditor)
        return 1;
    barsEditor->move(920, 0);
    auto *sets = static_cast<chart::BarPatchSetsEditer *>(barsEditor->setwidget());
    sets->tabwidget->setCurrentIndex(1);
    shoot(out, "errorbar_page");
    bc->closewithoutconfirm = true;
    bc->close();
    return 0;
}
