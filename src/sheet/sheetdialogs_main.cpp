// A sheet window over a large generated sheet that opens one of its parameter dialogs by action
// name and saves a picture of the screen: sheetdialogs [rows] [action] [picture.png]. With the
// picture "accept" the dialog is accepted as it opens and the time the action took is printed.
#include <cstdio>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include "core/workbook.h"
#include "sheet/ledgerdesk.h"
#include "sheet/sheetdialogs.h"

// Builds a four-column sheet and a small second one, shows them in a window, and drives one action
// through timers once the event loop runs. The timers for the dialog are armed before the action
// is triggered, because a modal dialog blocks trigger() in its own event loop, which still
// delivers them. One path accepts the dialog and reports the time on stderr; the other grabs the
// screen while the dialog is open. Both end the program themselves.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The default applies only when the argument is absent; text that is not a number gives 0
    // rows.
    const qsizetype rows = args.value(1, QStringLiteral("10000000")).toLongLong();
    const QString action = args.value(2, QStringLiteral("actionfindreplace"));
    const QString picture = args.value(3);

    std::vector<tvn::Column> cols;
    for (int c = 0; c < 3; ++c) {
        tvn::ColumnVector<double> v = tvn::uninitialisedCells<double>(std::size_t(rows));
        // The values repeat every 1000 rows and scale with the column: row 1234 of the second
        // column holds 234 * 2 + 0.25 = 468.25.
        for (qsizetype r = 0; r < rows; ++r)
            v[std::size_t(r)] = double(r % 1000) * (c + 1) + 0.25;
        cols.push_back(tvn::Column::fromDoubles(std::move(v)));
    }
    tvn::ColumnVector<int64_t> k = tvn::uninitialisedCells<int64_t>(std::size_t(rows));
    for (qsizetype r = 0; r < rows; ++r)
        k[std::size_t(r)] = r % 7;
    cols.push_back(tvn::Column::fromInt64(std::move(k)));
    auto book = std::make_shared<tvn::TvnTbModel>();
    book->insert(QStringLiteral("Events"),
                 std::make_shared<tvn::Sheetgrid>(tvn::SheetData(
                     tvn::Frame(std::move(cols), QVariantList{QStringLiteral("current"), QStringLiteral("dwell"),
                                                              QStringLiteral("area"), QStringLiteral("level")}))));
    book->insert(QStringLiteral("Small"), std::make_shared<tvn::Sheetgrid>(tvn::SheetData(tvn::Frame::fromDict(
                                              tvn::Dict{{QStringLiteral("current"), QVariantList{1.0, 2.0}}}))));
    book->updateViewsheet(QStringLiteral("Events"));

    tvn::sheet::Ledgerdesk window;
    window.resize(1400, 900);
    window._initdataset(book);
    window.show();
    window.htview->selectColumn(0);
    QTimer::singleShot(800, &window, [&] {
        if (picture == QLatin1String("accept")) {
            QElapsedTimer clock;
            QTimer::singleShot(300, &app, [&] {
                if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                    dialog->accept();
                // Started after accept() returns, so the clock measures the work the action does
                // once its dialog has closed, not the opening or the 300 ms wait.
                clock.start();
            });
            if (auto found = window.actioncontainer.find(action); found != window.actioncontainer.end())
                found->second->trigger();
            // If the action returns before the timer fires, or its name is unknown, the clock was
            // never started and -1 is printed.
            std::fprintf(stderr, "%s: %lld ms after accepting, %d undo steps\n", qPrintable(action),
                         clock.isValid() ? clock.elapsed() : -1LL, window.undoStack->count());
            QCoreApplication::exit(0);
            return;
        }
        if (!picture.isEmpty())
            QTimer::singleShot(1500, &app, [&] {
                // a picker, if the dialog has one, shown open with its second entry checked
                if (QWidget *dialog = QApplication::activeModalWidget())
                    if (auto *picker = dialog->findChild<tvn::sheet::CheckList *>(); picker && picker->isEnabled()) {
                        if (picker->entryCount() > 1)
                            picker->setChecked(1, true);
                        picker->showPopup();
                    }
            });
        // Fires 500 ms after the picker is opened, leaving it time to be drawn. Window 0 is the
        // whole screen, so the dialog and its popup are in the picture.
        QTimer::singleShot(2000, &app, [&] {
            QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
            QCoreApplication::exit(0);
        });
        if (auto found = window.actioncontainer.find(action); found != window.actioncontainer.end())
            found->second->trigger();
    });
    return app.exec();
}
