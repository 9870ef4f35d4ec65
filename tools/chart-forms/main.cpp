// The chart dialogs nothing in the program opens yet, shown one at a time:
//   chart-forms psd [fs]    "PSD Parm" (the sampling rate shown, default 256)
//   chart-forms save        "Figure Save"
// The parameters chosen are printed as a Python dictionary.
#include <cstdio>

#include <QApplication>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/figsavedialog.h"
#include "chart/psddialog.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    const QString which = args.value(0, QStringLiteral("psd"));
    auto print = [](const tvn::Dict &parm) {
        std::printf("%s\n", qPrintable(tvn::pyRepr(parm.toVariant())));
        std::fflush(stdout);
    };
    if (which == QLatin1String("psd")) {
        tvn::chart::Spectrumsetup dialog(nullptr, args.value(1, QStringLiteral("256")).toLongLong());
        try {
            if (const std::optional<tvn::Dict> parm = dialog.getValue())
                print(*parm);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (which == QLatin1String("save")) {
        tvn::chart::Sheetstoreform dialog;
        QObject::connect(&dialog, &tvn::chart::Sheetstoreform::saveSignal, [&](bool accepted, const tvn::Dict &parm) {
            if (accepted)
                print(parm);
        });
        dialog.show();
        return QApplication::exec();
    }
    std::fprintf(stderr, "usage: chart-forms psd [fs] | save\n");
    return 2;
}
