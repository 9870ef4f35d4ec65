// Shows the curve-fitting window on a sheet of real size (10^5 rows of a noisy peak on a level), fits
// a Gaussian plus a constant and keeps the window open for a look; with --shot FILE it saves the window after
// the fit and quits; with --formula it shows the start-value dialog of a typed formula instead; with --powerlaw
// it fits a power law to a million points.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QTimer>

#include "fittingtest.h"

using namespace tvn;
using namespace tvn::fitting;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype shotAt = args.indexOf("--shot");
    const QString shot = shotAt > 0 && shotAt + 1 < args.size() ? args[shotAt + 1] : QString();
    const int n = args.contains("--powerlaw") ? 1000000 : 100000;
    std::vector<double> t(n), i(n);
    for (int k = 0; k < n; ++k) {
        const double x = -5 + 10.0 * k / n;
        t[std::size_t(k)] = x;
        i[std::size_t(k)] = 2.0 * std::exp(-(x + 0.7) * (x + 0.7) / 0.9) + 0.05 * std::sin(37.0 * k) + 0.4;
        if (args.contains("--powerlaw")) {
            // a million points of a power law over (0.1, 10]
            t[std::size_t(k)] = 0.1 + 9.9 * (k + 1.0) / n;
            i[std::size_t(k)] = 2.0 * std::pow(t[std::size_t(k)], 1.5) + 0.3 * std::sin(37.0 * k);
        }
    }
    auto *w = new NonlinearFitting(nullptr, testing::sheetRequest(testing::makeSheet({t, i}, {"time", "current"})));
    if (args.contains("--powerlaw")) {
        w->pbt1->click();
        w->comboBox_model->setCurrentText("PowerLaw");
    } else {
        // a peak on a level: a Gaussian plus a constant
        w->pbt2->click();
        w->comboBox_mm2->setCurrentText("Constant");
    }
    w->resize(1400, 900);
    w->show();
    w->runEnded = [w, shot] {
        if (shot.isEmpty())
            return;
        QTimer::singleShot(500, [w, shot] {
            w->grab().save(shot);
            std::printf("%s\n", w->labelmsg->text().toUtf8().constData());
            QApplication::quit();
        });
    };
    if (args.contains("--formula")) {
        // the typed-formula page: the start-value dialog opens on Enter; the shot shows it
        w->pbt3->click();
        w->lineEdit_func->setText("A*exp(-(x-c)**2/(2*s**2)) + y0");
        QTimer::singleShot(300, [w] { emit w->lineEdit_func->returnPressed(); });
        QTimer::singleShot(1200, [shot] {
            if (QWidget *dialog = QApplication::activeModalWidget()) {
                if (!shot.isEmpty())
                    dialog->grab().save(shot);
                dialog->close();
            }
            if (!shot.isEmpty())
                QApplication::quit();
        });
        return app.exec();
    }
    QTimer::singleShot(300, [w] { w->pbt_fit->click(); });
    return app.exec();
}
