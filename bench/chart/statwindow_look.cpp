// The statistical figure windows in the workbench under a display: a sheet of 10^6 rows (or the
// count given second) drawn as the pair, distribution, violin and regression figures through the
// Plot menu (settings answered as a user would), each window shot; the violins edited through
// their settings dialog and the edit undone, each shot; the project saved and opened again and
// the reopened windows shot. An event summary of the same events is filed and reopened with them.
// Screenshots go to the folder given (default: the current folder).
#include <algorithm>
#include <any>
#include <cmath>
#include <cstdio>
#include <string>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/wiring.h"
#include "chart/statwindow.h"
#include "chart/visual2d.h"
#include "looksheet.h"
#include "lookshot.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    QString savePath;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        std::printf("told: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return savePath;
    }
};

// What a user would pick in each dialog for this sheet.
std::optional<Dict> answer(const chart::StatSettingsRequest &r)
{
    Dict s = r.settings;
    if (r.figtype == "SNS_PAIR") {
        s = Dict{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariantList{"Time", "Current", "Voltage"}},
                 {"hue", "state"},       {"palette", "tab10"},   {"kind", "scatter"},
                 {"diag_kind", "auto"},  {"height", 2.2},        {"aspect", 1.0},
                 {"corner", false},      {"dropna", false}};
    } else if (r.figtype == "SNS_DIS") {
        s.insert("x", "Current");
        s.insert("hue", "state");
        s.insert("kind", "hist");
        s.insert("bins", 60);
        s.insert("stat", "count");
        s.insert("kde", true);
    } else if (r.figtype == "SNS_Violin") {
        s.insert("x", "state");
        s.insert("y", "Current");
        // an edit shows the quartiles inside violins of one width
        if (r.edit) {
            s.insert("inner", "quartile");
            s.insert("scale", "width");
        }
    }
    return s;
}

// The workbench's settings dialogs answered by script: installed over those the wiring put in,
// which it puts back when it ends.
void answerByScript()
{
    for (const char *kind : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
        chart::installStatSettingsDialog(kind,
                                         [](QWidget *, const chart::StatSettingsRequest &r) { return answer(r); });
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    const std::size_t n = argc > 2 ? std::size_t(std::stoull(argv[2])) : 1000000;
    const QString project = out.filePath("statwindow_look.tvn");
    QStringList titles;
    {
        Tarvena w;
        auto dialogs = std::make_unique<QuietDialogs>();
        dialogs->savePath = project;
        w.setDialogs(std::move(dialogs));
        const app::Wiring wiring(w);
        answerByScript();
        w.resize(1500, 1000);
        w.show();

        std::vector<double> t(n), current(n), voltage(n);
        QStringList state;
        unsigned s = 12345;
        auto uniform = [&s] {
            s = s * 1103515245u + 12345u;
            return ((s >> 8) & 0xffff) / 65536.0;
        };
        for (std::size_t i = 0; i < n; ++i) {
            const int level = int(uniform() * 3);
            state << (level == 0 ? "open" : level == 1 ? "blocked" : "partial");
            const double noise = std::sqrt(-2 * std::log(uniform() + 1e-12)) * std::cos(6.2831853 * uniform());
            t[i] = 0.2 + 3 * uniform() * (1 + level);
            current[i] = 120 - 35 * level + 6 * noise;
            voltage[i] = 100 + 0.05 * current[i] + 2 * noise;
        }
        // the first events again as a result table, for an event summary beside the figures
        const std::size_t summarised = std::min<std::size_t>(n, 20000);
        Frame events({Column::fromDoubles(std::vector<double>(current.begin(), current.begin() + long(summarised))),
                      Column::fromDoubles(std::vector<double>(t.begin(), t.begin() + long(summarised)))},
                     QVariantList{"Current", "Time"});
        auto sheet = std::make_shared<Sheetgrid>(
            SheetData(Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(current)),
                             Column::fromStrings(state), Column::fromDoubles(std::move(voltage))},
                            QVariantList{"A", "B", "C", "D"})));
        sheet->setNames(QVariantList{"Time", "Current", "state", "Voltage"});
        sheet->setUnits(QVariantList{"ms", "pA", "", "mV"});
        sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
        auto book = std::make_shared<TvnTbModel>();
        book->insert("Sheet1", sheet);
        book->updateViewsheet("Sheet1");
        auto *desk = look::openSheetWindow(w, book, QString("events"));
        QMdiSubWindow *sheetSub = w.mdiMain->subWindowList().value(0);
        if (!desk)
            return 1;
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        for (const char *action : {"actionsnspair", "actionsnsdisp", "actionsnsviolin", "actiontrendfitfig"}) {
            w.mdiMain->setActiveSubWindow(sheetSub);
            QElapsedTimer timer;
            timer.start();
            w.actionContainer[action]->trigger();
            QMdiSubWindow *sub = w.mdiMain->activeSubWindow();
            if (sub && sub != sheetSub) {
                sub->showMaximized();
                std::printf("%s: %s drawn in %lld ms\n", action, qPrintable(sub->widget()->windowTitle()),
                            qlonglong(timer.elapsed()));
                titles << sub->widget()->windowTitle();
            }
            look::shoot(out, QStringLiteral("statwindow_%1").arg(QLatin1String(action)), 800);
            auto *violins = sub ? dynamic_cast<chart::Fig2DCoreSNS *>(sub->widget()) : nullptr;
            if (violins && violins->figtype() == "SNS_Violin") {
                timer.restart();
                const bool edited = violins->editfigure();
                std::printf("violins edited (%s) in %lld ms, %d undo step(s)\n", edited ? "drawn" : "unchanged",
                            qlonglong(timer.elapsed()), violins->undoStack().count());
                look::shoot(out, QStringLiteral("statwindow_violins_edited"), 800);
                timer.restart();
                violins->undoStack().undo();
                std::printf("edit undone in %lld ms, inner %s\n", qlonglong(timer.elapsed()),
                            qPrintable(violins->document()->drawSettings().value_or(Dict()).value("inner").toString()));
                look::shoot(out, QStringLiteral("statwindow_violins_undone"), 800);
                violins->undoStack().redo();
            }
        }
        // the event summary, drawn by its launcher kind and filed with the figures
        chart::Visual2D summary(Dict{{"rootitem", w.projecttree->currentRoot().value_or(QString())}},
                                QStringLiteral("dediridadida"));
        summary.loaddata(std::any(events));
        if (const auto [drawn, why] = summary.draw(); drawn) {
            chart::Fig2DCore *window = summary.takeWindow().release();
            w.adoptChart(window, window->windowTitle());
            window->parentWidget()->showMaximized();
            look::shoot(out, QStringLiteral("statwindow_eventsummary"), 800);
        } else {
            std::printf("event summary not drawn: %s\n", qPrintable(why));
        }
        w.saveproject();
        // the program's window closes before it goes, as quitting does
        w.hide();
    }
    Tarvena again;
    auto dialogs = std::make_unique<QuietDialogs>();
    again.setDialogs(std::move(dialogs));
    const app::Wiring wiring(again);
    answerByScript();
    again.resize(1500, 1000);
    again.show();
    QElapsedTimer timer;
    timer.start();
    again.dragloadfilewntrance({project});
    std::printf("project reopened in %lld ms, %lld figure windows still to make\n", qlonglong(timer.elapsed()),
                qlonglong(again.windows.pendingCount()));
    settle(300);
    for (QMdiSubWindow *sub : again.mdiMain->subWindowList()) {
        if (!dynamic_cast<chart::ChartWindowBase *>(sub->widget()))
            continue;
        again.mdiMain->setActiveSubWindow(sub);
        sub->showMaximized();
        look::shoot(out, QStringLiteral("statwindow_reopened_%1").arg(sub->widget()->windowTitle()), 800);
    }
    again.hide();
    return 0;
}
