// The earlier axes editor and the earlier figure-editor form, which no window opens, each shown
// alone; the process ends with the event loop's return code.
// Usage: earlyaxes-demo [axes | record | figform]
//   axes     the editor with no record, as built (default)
//   record   the editor showing a record of a logarithmic current axis over time; "Apply to all
//            axes" prints the record it sends
//   figform  the earlier figure-editor form on a plain widget
#include <cstdio>

#include "widgets/guardedapplication.h"

#include "base/pyrepr.h"
#include "chart/earlyaxes.h"
#include "chart/earlyfigform.h"

using namespace tvn;
using namespace tvn::widgets;

namespace {

Dict sampleRecord()
{
    Dict d = chart::flatruler::AxesEdit(std::nullopt).readsetting();
    auto set = [&d](const char *key, const QVariant &value) { d.insert(QString::fromLatin1(key), value); };
    Dict logArgs;
    logArgs.insert("numticks", qlonglong(6));
    logArgs.insert("base", qlonglong(10));
    Dict baseArg;
    baseArg.insert("base", qlonglong(10));
    Dict bins;
    bins.insert("nbins", qlonglong(6));
    set("title", "Blockade depth over time");
    set("titleColor", "#1f77b4ff");
    set("fontsize_tl", 14.0);
    set("aspecttype", "auto");
    set("bottomVis", true);
    set("leftVis", true);
    set("leftwidth", 1.5);
    set("lengedShow", true);
    set("lengedloc", qlonglong(1));
    set("gridshow", true);
    set("gridls", "--");
    set("gridlw", 0.5);
    set("xlabel", "Time (s)");
    set("xlim", QVariantList{0.0, 120.0});
    set("xlocator", "MaxNLocator");
    set("xlctvalue", bins.toVariant());
    set("direction_majorxt", "out");
    set("length_majorxt", 3.5);
    set("length_minorxt", 2.0);
    set("ylabel", "Blockade (pA)");
    set("ylim", QVariantList{1.0, 1000.0});
    set("yaxisPos", "left");
    set("ylocator", "LogLocator");
    set("ylctvalue", logArgs.toVariant());
    set("ymlocator", "LogLocator");
    set("yfmt", "LogFormatterMathtext");
    set("yfmtvalue", baseArg.toVariant());
    return d;
}

}  // namespace

int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("axes");
    if (mode == QLatin1String("figform")) {
        QWidget window;
        chart::Ui_FigEditerForm form;
        form.setupUi(&window);
        window.show();
        return app.exec();
    }
    if (mode != QLatin1String("axes") && mode != QLatin1String("record")) {
        std::fprintf(stderr, "usage: earlyaxes-demo [axes | record | figform]\n");
        return 2;
    }
    chart::flatruler::AxesEdit mainWindow(mode == QLatin1String("record") ? std::optional<Dict>(sampleRecord())
                                                                          : std::nullopt);
    if (mainWindow.flatruler())
        mainWindow.writesetting();
    QObject::connect(&mainWindow, &chart::flatruler::AxesEdit::applyall, [](const Dict &record) {
        std::printf("%s\n", qPrintable(pyRepr(record.toVariant())));
        std::fflush(stdout);
    });
    mainWindow.show();
    return app.exec();
}
