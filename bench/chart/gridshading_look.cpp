// Under a display: the start dialog, plain and transposed; a colour mesh of a 1000 x 1000 sheet in a chart window
// (start parameters answered as the dialog's defaults), then its colour-mesh editor opened from the object tree, edited
// and accepted, then a 12 x 8 sheet with its column keys along x and the first column along y. Each stage shot to
// <folder>/<stage>.png. Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>

#include "chart/chartcore.h"
#include "chart/colormeshdialog.h"
#include "chart/elementeditors.h"
#include "chart/meshpaintform.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/gridshading.h"
#include "core/sheetgrid.h"
#include "firstanswers.h"
#include "lookeditor.h"
#include "lookshot.h"

using namespace tvn;

namespace {

void shoot(const QDir &out, const QString &stage)
{
    look::shoot(out, stage, 800);
}

Sheetgrid field(qsizetype rows, qsizetype cols)
{
    std::vector<double> v(size_t(rows * cols));
    for (qsizetype r = 0; r < rows; ++r)
        for (qsizetype k = 0; k < cols; ++k)
            v[size_t(r * cols + k)] =
                std::sin(double(k) / 90.0) * std::cos(double(r) / 70.0) + double(k) / double(cols);
    return Sheetgrid(SheetData::fromArray(rows, cols, v));
}

std::unique_ptr<chart::Fig2DCore> meshWindow(const Sheetgrid &sheet, const Dict &start)
{
    auto w = std::make_unique<chart::Fig2DCore>();
    w->buildgridspec(1, 1, true);
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    chart::bench::FirstAnswers answer(start);
    chartdoc::ElementPtr el = chartdoc::Artistobj::createpcolor(sheet, ax, "mesh1", &answer);
    w->settings().addartist("ax0", el->name(), el);
    // what the colour-mesh chart does to its axes after the element
    ax->setXlabel("column");
    ax->setYlabel("row index");
    ax->setMargins(0, 0);
    w->treeInit();
    w->resize(900, 700);
    w->show();
    return w;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    {
        chart::Coloemeshparm dialog;
        dialog.show();
        shoot(out, "start_dialog");
        dialog.transpose()->setChecked(true);
        shoot(out, "start_dialog_transposed");
    }
    Dict start;
    start.insert("xlabel", "None");
    start.insert("ylabel", "RowIndex");
    start.insert("annot", false);
    start.insert("fmt", ".2g");
    start.insert("trs", false);
    QElapsedTimer t;
    t.start();
    auto w = meshWindow(field(1000, 1000), start);
    QApplication::processEvents();
    std::printf("1000 x 1000 mesh window in %lld ms\n", t.elapsed());
    shoot(out, "colormesh_1000");
    auto *editor = look::openEditor(*w, "mesh1");
    if (!editor)
        return 1;
    editor->move(920, 0);
    shoot(out, "colormesh_editor");
    auto *form = static_cast<chart::Meshpaintform *>(editor->setwidget());
    form->comboBox_cmap->setCurrentText("viridis");
    form->lut->setValue(16);
    editor->okButton()->click();
    shoot(out, "colormesh_edited");
    w->closewithoutconfirm = true;
    w->close();

    start.insert("xlabel", "Header");
    start.insert("ylabel", "First Column");
    // the first column of the small sheet is its row position (a time in s, say)
    Sheetgrid timed = field(12, 8);
    for (qsizetype r = 0; r < 12; ++r)
        timed.setCell(r, 0, 0.5 * double(r));
    auto small = meshWindow(timed, start);
    shoot(out, "colormesh_keys");
    small->closewithoutconfirm = true;
    small->close();
    return 0;
}
