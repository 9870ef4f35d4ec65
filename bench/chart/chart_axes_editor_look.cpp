// Under a display: a chart window over a curve of 10^5 points, the axes editor opened on its axes
// (each of its tabs shot in English, then in Chinese), an edit of limits, locator, formatter,
// tick marks, spines, grid and legend accepted through the document, undone and redone; each
// stage shot to <folder>/<stage>.png. Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTranslator>
#include <QVBoxLayout>

#include "base/pyrepr.h"
#include "chart/axesedit.h"
#include "chart/chartcore.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/xycurve.h"
#include "config/translationpack.h"
#include "lookshot.h"

using namespace tvn;
using namespace tvn::config;

// Shows a chart beside its axes editor and shoots each stage of one edit. The axes record goes
// from the document into the editor, main() changes the widgets directly, and readsetting()
// collects them into a record that setRecord() puts back into the document. The window was built
// on that same document, so the shots after setRecord(), undo() and redo() show the chart
// following it. The dialog is merely a frame round the editor; no button in it is pressed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const size_t n = 100000;
    std::vector<double> t(n), current(n);
    for (size_t i = 0; i < n; ++i) {
        t[i] = double(i) * 1e-4;
        // The comparison counts as 0 or 1: where the slow sine exceeds 0.95 the level falls from
        // 120 to 80, elsewhere it stays, and a ripple of 3 either way lies on top.
        current[i] = 120.0 - 40.0 * (std::sin(double(i) * 0.0007) > 0.95) + 3.0 * std::sin(double(i) * 0.31);
    }
    auto doc = std::make_shared<chartdoc::FigureDocument>(std::pair{24.0, 14.0});
    doc->buildgridspec(1, 1, true);
    chartdoc::Chartsettings &s = doc->settings();
    s.addartist("ax0", "line0", chartdoc::Xycurve::create(s.axesItem("ax0").ax, t, current, {"time (s)", "I (pA)"}));
    s.get_axparm("ax0", true);

    chart::Fig2DCore window(doc);
    window.resize(1000, 650);
    window.show();
    window.treeInit();
    look::shoot(out, "axes_window");

    const chartdoc::RecordTarget target = chartdoc::RecordTarget::ofAxes("ax0");
    // Read before the editor exists, as the editor is constructed from it.
    const Dict stored = doc->record(target);
    QDialog dialog;
    dialog.setWindowTitle("ax0");
    auto *layout = new QVBoxLayout(&dialog);
    auto *editor = new chart::AxesEdit(stored, "ax0", &dialog);
    layout->addWidget(editor);
    editor->writesetting();
    dialog.resize(520, 720);
    // The chart window is 1000 wide, so this puts the dialog to its right instead of over it.
    dialog.move(1010, 0);
    // show() returns at once, unlike exec(), so the code below can work the editor while it is
    // visible.
    dialog.show();
    const char *tabs[] = {"frame", "xaxis", "yaxis", "zaxis", "common"};
    QTranslator zh;
    // English has to come first, because the translator is installed on entering the second round
    // and stays until it is removed after the loop.
    for (const char *lang : {"en", "zh"}) {
        if (QLatin1String(lang) == "zh")
            translationpack::install(zh);
        // The bound equals the number of names in tabs, and their order must follow the editor's
        // tab order: index 1 is shot as xaxis.
        for (int i = 0; i < 5; ++i) {
            editor->tabWidget->setCurrentIndex(i);
            look::shoot(out, QStringLiteral("axes_editor_%1_%2").arg(QString::fromLatin1(lang), tabs[i]));
        }
    }
    translationpack::remove(zh);

    // With limits 0 to 8 and a base of 1.5, the major ticks fall on 0, 1.5, 3, 4.5, 6 and 7.5; the
    // data itself runs on to 10.
    editor->xlimmin->setText("0");
    editor->xlimmax->setText("8");
    editor->xmajorlocator->setCurrentText("MultipleLocator");
    editor->lineEdit_xMultipleLocatorbase->setText("1.5");
    editor->ytformatter->setCurrentText("EngFormatter");
    editor->ytlunit->setText("A");
    editor->xtickstyle->setCurrentText("in");
    editor->xticklength->setValue(8);
    editor->checkBox_spTop->setChecked(false);
    editor->checkBox_spRight->setChecked(false);
    editor->gridshow->setChecked(true);
    editor->gridls->setCurrentIndex(1);
    editor->legendshow->setChecked(true);
    editor->comboBox_legendloc->setCurrentIndex(1);
    editor->tabWidget->setCurrentIndex(1);
    look::shoot(out, "axes_editor_edited");
    // All the widget changes above reach the document in this one call; until here they exist in
    // the editor alone.
    const bool stepped = doc->setRecord(target, editor->readsetting());
    std::printf("applied: %d, undo steps %d\n", int(stepped), doc->undoStack().count());
    look::shoot(out, "axes_applied");
    doc->undoStack().undo();
    look::shoot(out, "axes_undone");
    doc->undoStack().redo();
    look::shoot(out, "axes_redone");
    dialog.close();
    // Must precede close(), which would otherwise ask for confirmation.
    window.closewithoutconfirm = true;
    window.close();
    return 0;
}
