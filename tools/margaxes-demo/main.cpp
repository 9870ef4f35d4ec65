// The marginal-axes editor on its own. Without arguments it opens empty, holding no records.
// `--chart` fills it from a scatter of 20000 event pairs with its two marginal histograms;
// `--shots DIR` then saves every page to DIR/margaxes_<page>.png and ends.
#include <cmath>
#include <cstdio>
#include <random>
#include <span>

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include "chart/margaxes.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "core/sheetgrid.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Runs the marginal-axes editor alone, either empty or on records taken from a generated chart.
// chartRecords draws seeded samples, has buildChart lay them out in a temporary document and turns
// three of its axis parameter sets into the list the editor is constructed from. NoQuestions
// answers both kinds of prompt with nullopt, so the build gets no user input. main then enters the
// event loop, or grabs five tabs as pictures and returns.
class NoQuestions : public ChartPrompter {
public:
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int, int) override
    {
        return std::nullopt;
    }
};

// The records of a dwell-time against blockade-depth scatter with its marginal histograms.
QVariantList chartRecords()
{
    std::mt19937 gen(11);
    // The median is exp(-0.5), about 0.61 ms, with a long tail to the right.
    std::lognormal_distribution<double> dwell(-0.5, 0.6);
    std::normal_distribution<double> depth(-180, 25);
    std::vector<double> x(20000), y(20000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = dwell(gen);
        y[i] = depth(gen);
    }
    PlotData data;
    data.set("X", {TvnSeriers(Column::fromDoubles(std::span<const double>(x)),
                              QVariantList{"dwell time", "X", "ms", "float64"})});
    data.set("Y", {TvnSeriers(Column::fromDoubles(std::span<const double>(y)),
                              QVariantList{"blockade depth", "Y", "pA", "float64"})});
    FigureDocument doc;
    NoQuestions prompter;
    buildChart(doc, "Dotsmargins", PlotInput{data, {}}, prompter);
    // The settings belong to the local document, so the records are gathered before it goes out of
    // scope.
    Chartsettings &s = doc.settings();
    return marginalRecords(s.get_axparm("ax0"), s.get_axparm("ax_twinx"), s.get_axparm("ax_twiny"));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const bool chart = args.contains(QStringLiteral("--chart"));
    const qsizetype shots = args.indexOf(QStringLiteral("--shots"));
    AxesmarginalEdit mainWindow{chart ? QVariant(chartRecords()) : QVariant()};
    if (chart)
        mainWindow.writesetting();
    mainWindow.show();
    // A `--shots` without a directory after it is ignored and the window opens as usual.
    if (shots > 0 && shots + 1 < args.size()) {
        const QDir out(args[shots + 1]);
        // These names must follow the order of the tabs, since the loop index selects both.
        const char *pages[] = {"frame", "xaxis", "yaxis", "marginX", "marginY"};
        for (int i = 0; i < 5; ++i) {
            mainWindow.tabWidget->setCurrentIndex(i);
            // Lets pending layout and paint events run before the tab is grabbed.
            QApplication::processEvents();
            const QString file = out.filePath(QStringLiteral("margaxes_%1.png").arg(pages[i]));
            mainWindow.grab().save(file);
            std::printf("%s\n", qPrintable(file));
        }
        return 0;
    }
    return QApplication::exec();
}
