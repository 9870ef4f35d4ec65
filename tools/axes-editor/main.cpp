// The axes editor on its own. Without arguments it opens over a record with empty face, x and y
// sections and no z section (so its z tab is disabled), shown until it is closed; the exit code is
// the event loop's. `--chart KIND` (linear, log, 3d or polar) opens it instead in its host dialog
// over the record of a chart of that kind drawn from 10^5 samples; `--zh` installs the Chinese
// catalogue first; `--shots DIR` then saves each of the five tabs to DIR/axes_<kind>_<n>.png and
// ends.
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>

#include <QApplication>
#include <QDir>
#include <QTranslator>

#include "base/dict.h"
#include "chart/axesedit.h"
#include "chart/hostdialogs.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/xycurve.h"
#include "config/translationpack.h"
#include "plot/axes3d.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// A current trace of 10^5 samples (a 1 kHz sine with noise) on one axes of the kind; the record
// the chart window would offer its axes editor.
Dict chartRecord(FigureDocument &doc, const QString &kind)
{
    const size_t n = 100000;
    std::mt19937 gen(5);
    std::normal_distribution<double> noise(0, 4);
    std::vector<double> t(n), i(n);
    for (size_t k = 0; k < n; ++k) {
        t[k] = double(k + 1) * 1e-5;
        i[k] = 120 + 60 * std::sin(2 * M_PI * 1000 * t[k]) + noise(gen);
    }
    Chartsettings &s = doc.settings();
    auto *fig = doc.figure();
    s.gs = fig->addGridspec(1, 1);
    const Dict cell{{"row", QVariantList{0, 0}}, {"col", QVariantList{0, 0}}};
    if (kind == "3d") {
        auto *ax = dynamic_cast<plot::Axes3D *>(fig->addSubplot(s.gs->cell(0, 0), "3d"));
        s.addaxs(ax, "ax0", "3d", cell);
        std::vector<double> z(t.size());
        for (size_t k = 0; k < n; ++k)
            z[k] = std::cos(2 * M_PI * 300 * t[k]);
        ax->plot3D(t, i, z);
    } else {
        plot::Axes *ax = fig->addSubplot(s.gs->cell(0, 0), kind == "polar" ? "polar" : "");
        s.addaxs(ax, "ax0", kind == "polar" ? "polar" : "default", cell);
        if (kind == "polar") {
            for (double &v : t)
                v *= 2 * M_PI;
        }
        s.addartist("ax0", "line0", Xycurve::create(ax, t, i, {}));
        ax->setXlabel(kind == "polar" ? "phase" : "time (s)");
        ax->setYlabel("current (pA)");
        if (kind == "log")
            ax->setYscale("log");
    }
    s.get_axparm("ax0", true);
    return doc.record(RecordTarget::ofAxes("ax0"));
}

}  // namespace

int main(int argc, char **argv)
{
    // the running application when there is one, else one made from the process arguments
    std::unique_ptr<QApplication> own;
    if (!QApplication::instance())
        own = std::make_unique<QApplication>(argc, argv);
    const QStringList args = QApplication::arguments();
    QTranslator zh;
    if (args.contains(QStringLiteral("--zh")) && !translationpack::install(zh))
        std::fprintf(stderr, "the Chinese catalogue could not be loaded\n");
    const qsizetype chartAt = args.indexOf(QStringLiteral("--chart"));
    if (chartAt < 0 || chartAt + 1 >= args.size()) {
        Dict flatruler;
        for (const char *section : {"faceparm", "xaxisparm", "yaxisparm"})
            flatruler.insert(section, Dict().toVariant());
        AxesEdit editor(flatruler);
        editor.show();
        return QApplication::exec();
    }
    const QString kind = args[chartAt + 1];
    FigureDocument doc;
    AxesParmSetter host(chartRecord(doc, kind), QStringLiteral("ax0"));
    host.writesetting();
    host.show();
    const qsizetype shots = args.indexOf(QStringLiteral("--shots"));
    auto *editor = qobject_cast<AxesEdit *>(host.setwidget());
    if (shots > 0 && shots + 1 < args.size() && editor) {
        const QDir out(args[shots + 1]);
        for (int tab = 0; tab < editor->tabWidget->count(); ++tab) {
            editor->tabWidget->setCurrentIndex(tab);
            QApplication::processEvents();
            const QString file = out.filePath(QStringLiteral("axes_%1_%2.png").arg(kind).arg(tab));
            host.grab().save(file);
            std::printf("%s\n", qPrintable(file));
        }
        return 0;
    }
    return QApplication::exec();
}
