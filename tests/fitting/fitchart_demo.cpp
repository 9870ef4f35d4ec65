// Opens the workbench with a line chart of a noisy peak (10^4 points), fits a Gaussian to the
// chart's curve, applies the fit and saves a picture of the workbench with the fitted chart:
// fitchart_demo [file].
#include <cmath>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "fittingtest.h"

using namespace tvn;
using namespace tvn::shell;

// Drives the path from chart to fit to applied result without a user. It plots two generated
// columns through the workbench, hands the chart's curves to the fitting tool, then presses Fit
// and Apply from timers. Once the event loop runs, each stage starts the next: the first timer
// clicks Fit, the end of the run leads to Apply, and nested timers raise the fitted chart, save
// the picture and quit. Both callbacks must therefore be set before the loop starts. Exit code 1
// means that the chart or the tool did not come up.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QString shot = argc > 1 ? QString(argv[1]) : QStringLiteral("fitchart.png");
    Tarvena window;
    const app::Wiring wiring(window);
    window.resize(1500, 950);
    window.show();
    const int n = 10000;
    std::vector<double> t(n), v(n);
    for (int k = 0; k < n; ++k) {
        // Runs from -5 at k = 0 to 4.999 at k = 9999, so the peak at -0.7 lies well inside.
        t[std::size_t(k)] = -5 + 10.0 * k / n;
        // The ripple is a sine of the index, not a random number, so each run fits the same data.
        v[std::size_t(k)] =
            2.0 * std::exp(-(t[std::size_t(k)] + 0.7) * (t[std::size_t(k)] + 0.7) / 0.9) + 0.15 * std::sin(37.0 * k);
    }
    auto column = [](const QString &name, const std::vector<double> &values) {
        return TvnSeriers(Series(Column::fromDoubles(std::span<const double>(values)), Index(), name),
                          QVariantList{name, "None", "", "float64"});
    };
    window.genepsdfig(Dict{{"rootitem", "Folder1"}},
                      Dict{{"X", QVariant::fromValue(QList<TvnSeriers>{column("time", t)})},
                           {"Y", QVariant::fromValue(QList<TvnSeriers>{column("current", v)})}});
    const auto source = window.projecttree->findItem({"Folder1", "Figure", "Folder1Figurepsd"}).figure();
    auto *chart = source ? dynamic_cast<chart::Plotchart *>(source->window()) : nullptr;
    if (!chart)
        return 1;
    // the tool on the chart's curve, as the controller hands it over
    windowkinds::CurveFitRequest request;
    // Column 0 supplies the x name and values, column 1 those of y.
    for (const auto &[key, columns] : chart->fittingColumns())
        request.figobjs.insert(
            key, windowkinds::FitSeries{columns[0].name, columns[1].name, columns[0].data, columns[1].data});
    request.info = chart->info;
    request.info.insert("figname", chart->windowTitle());
    request.info.insert("figtype", chart->tag.value("figtype"));
    request.tag = chart->tag;
    windowkinds::CurveFitTool *tool = window.windows.curvefit(&window, request);
    if (!tool)
        return 1;
    tool->applysignal = [&window](const windowkinds::CurveFitApply &result) { window.curvefitapply(result); };
    auto *fit = qobject_cast<fitting::NonlinearFitting *>(tool->widget());
    fit->comboBox_model->setCurrentText("Gaussian");
    // Capturing by reference holds through the nested timers because main's locals live until
    // exec() returns.
    fit->runEnded = [&] {
        QTimer::singleShot(500, [&] {
            fit->pbt_apply->click();
            QTimer::singleShot(1000, [&] {
                // the fitted chart in front of the result workbook
                const QStringList figures = window.projecttree->project.at("Folder1").at("Figure").keys();
                if (const auto fitted = window.projecttree->findItem({"Folder1", "Figure", figures.last()}).figure())
                    window.mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(fitted->formID.data()));
                // The pause lets the newly activated subwindow paint before the grab.
                QTimer::singleShot(1000, [&] {
                    window.grab().save(shot);
                    // charts ask before they close; this run leaves without asking
                    for (const QString &name : window.projecttree->project.at("Folder1").at("Figure").keys())
                        if (const auto item = window.projecttree->findItem({"Folder1", "Figure", name}).figure())
                            if (auto *c = dynamic_cast<chart::Plotchart *>(item->window()))
                                c->closewithoutconfirm = true;
                    QTimer::singleShot(3000, &app, [] { QCoreApplication::exit(0); });
                });
            });
        });
    };
    // With fit as context, the click is dropped if the tool is destroyed first.
    QTimer::singleShot(500, fit, [fit] { fit->pbt_fit->click(); });
    return app.exec();
}
