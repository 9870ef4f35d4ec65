// Under a display: a figure document built without a window (a stem element of 2000 events), then
// a window opened on it, the stem editor opened from the object tree, its marker rows edited and
// accepted, undone and redone; each stage shot to <folder>/<stage>.png. Not a test.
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

#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chart/elementeditors.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/figuredocument.h"
#include "lookeditor.h"
#include "lookshot.h"

using namespace tvn;

namespace {

using look::shoot;

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    // event amplitudes at their times, as a detector lists blockades
    const size_t n = 2000;
    std::vector<double> t(n), depth(n);
    for (size_t i = 0; i < n; ++i) {
        t[i] = double(i) * 0.05;
        depth[i] = 40.0 + 25.0 * std::fabs(std::sin(double(i) * 0.731)) + 5.0 * std::cos(double(i) * 0.097);
    }
    auto doc = std::make_shared<chartdoc::FigureDocument>(std::pair{24.0, 14.0});
    doc->buildgridspec(1, 1, true);
    auto stem = std::dynamic_pointer_cast<chartdoc::Dataelement>(chartdoc::makeElement("stem"));
    stem->create(doc->settings().axesItem("ax0").ax, {{"x", t}, {"y", depth}}, {"time (s)", "depth (pA)"});
    doc->settings().addartist("ax0", "stem0", stem);

    chart::Fig2DCore window(doc);
    window.resize(1000, 700);
    window.show();
    window.treeInit();
    shoot(out, "stem_window");
    auto *editor = look::openEditor(window, "stem0");
    if (!editor)
        return 1;
    editor->move(1020, 40);
    shoot(out, "stem_editor_open");
    auto *form = static_cast<chart::Stalkform *>(editor->setwidget());
    form->markerRows.marker->setCurrentIndex(form->markerRows.marker->findText("diamond"));
    form->markerRows.markersize->setValue(9);
    form->markerRows.facecolor->lineedit()->setText("#d62728ff");
    editor->okButton()->click();
    std::printf("after OK: %s, undo steps %d\n",
                qPrintable(pyRepr(doc->record(chartdoc::RecordTarget::ofElement("ax0", "stem0")).toVariant())),
                doc->undoStack().count());
    shoot(out, "stem_editor_applied");
    doc->undoStack().undo();
    shoot(out, "stem_undone");
    doc->undoStack().redo();
    shoot(out, "stem_redone");
    window.closewithoutconfirm = true;
    window.close();
    return 0;
}
