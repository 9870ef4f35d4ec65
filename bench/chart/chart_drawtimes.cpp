// One chart kind's draw from n rows, timed by stage: the document's build and the first picture
// (written to the PNG file a third argument names).
#include <chrono>
#include <cmath>
#include <cstdio>

#include <QApplication>

#include "chart/plotcharts.h"
#include "chartdoc/chartclasses.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/statstore.h"
#include "firstanswers.h"
#include "gaussnoise.h"

using namespace tvn;
using namespace tvn::chartdoc;

using tvn::chart::bench::noise;

namespace {
// Times one chart kind, named on the command line, in two stages: building the figure and
// rendering its first picture. main() prepares the test columns, wraps them through col(), and
// lets either a StatFigure or a FigureDocument produce the figure, depending on the kind. Both
// routes end in the same fig pointer, so the rendering and the printed row are shared.
TvnSeriers col(const QString &name, const QString &role, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "pA", "float64"});
}
// Gives seconds as a double; the steady clock does not jump when the system time is changed.
double since(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
}  // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The kind and the row count are required arguments; the picture's path is optional.
    const QString kind = QString::fromLatin1(argv[1]);
    const std::int64_t n = std::atoll(argv[2]);
    std::vector<double> t(static_cast<size_t>(n));
    for (std::int64_t i = 0; i < n; ++i)
        t[size_t(i)] = double(i) * 1e-4;
    std::vector<double> a = noise(n, 3, 100, 8), b = noise(n, 5, 60, 4);
    std::vector<double> lab(static_cast<size_t>(n));
    // Labels cycle through 0 to 9, so row 10 gets label 0 again.
    for (std::int64_t i = 0; i < n; ++i)
        lab[size_t(i)] = double(i % 10);
    // a and b are passed without std::move because the chart branch below reads them again.
    auto sheet =
        std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles(a), Column::fromDoubles(b)}, {"A", "B"})));
    // The sheet and the basic columns are ready by now and are not counted; series wrapped further
    // down, and the noise for errors and weights, fall into the build time.
    const auto t0 = std::chrono::steady_clock::now();
    plot::FigurePtr fig;
    // Both owners are declared outside the try block so that they are still alive when the figure
    // is rendered after it.
    std::unique_ptr<FigureDocument> doc;
    std::unique_ptr<StatFigure> stat;
    try {
        if (isStatFigureKind(kind)) {
            stat = std::make_unique<StatFigure>(kind);
            // The regression takes its two columns directly, while the other statistical kinds
            // read the sheet with their default settings.
            if (kind == "SNS_regplot")
                stat->drawRegression({col("t", "X", t)}, {col("A", "Y", a)});
            else {
                Dict settings = statDefaultSettings(kind);
                settings.remove("hue_order");
                settings.remove("markers");
                stat->draw(*sheet, settings);
            }
            fig = stat->figure();
        } else {
            // Each chart kind is offered the same roles; only Y differs, with one column for
            // Scatterkdehist and two for the rest.
            PlotInput in;
            in.data.set("X", {col("t", "X", t)});
            if (kind == "Scatterkdehist")
                in.data.set("Y", {col("A", "Y", a)});
            else
                in.data.set("Y", {col("A", "Y", a), col("B", "Y", b)});
            in.data.set("Z", {col("B", "Z", b)});
            in.data.set("xerr", {col("E", "xerr", noise(n, 7, 0.5, 0.1))});
            in.data.set("yerr", {col("E", "yerr", noise(n, 7, 0.5, 0.1))});
            in.data.set("label", {col("L", "label", lab)});
            in.data.set("weights", {col("W", "weights", noise(n, 9, 1, 0.2))});
            in.sheet = sheet;
            doc = std::make_unique<FigureDocument>();
            tvn::chart::bench::FirstAnswers answers;
            buildChart(*doc, kind, in, answers);
            fig = doc->figurePtr();
        }
    } catch (const std::exception &e) {
        // An exception is reported as a result, with the time passed until then, and the exit code
        // stays 0.
        std::printf("%-18s %9lld refused after %.2f s: %s\n", argv[1], (long long)n, since(t0), e.what());
        return 0;
    }
    // Taken before rendering starts, so the two printed times do not overlap.
    const double build = since(t0);
    const auto t1 = std::chrono::steady_clock::now();
    const QImage picture = fig->renderImage(100);
    std::printf("%-18s %9lld build %7.2f s  first picture %7.2f s\n", argv[1], (long long)n, build, since(t1));
    // Saving comes after the row is printed, so writing the PNG counts in neither time.
    if (argc > 3)
        picture.save(QString::fromLocal8Bit(argv[3]));
    return 0;
}
