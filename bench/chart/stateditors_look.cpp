// The distribution, pair and violin settings dialogs on figures of a 10^5-row sheet: each figure
// drawn from its dialog's untouched OK, its dialog opened on the drawn settings, a few controls
// changed, and the figure drawn again from what the dialog gives back; the dialogs are shot
// stage by stage and the figures written as PNG files (run under a display; not a test).
#include <cmath>
#include <cstdio>
#include <random>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "chart/stateditors.h"
#include "chart/statwindow.h"
#include "chartdoc/statfigures.h"
#include "lookshot.h"
#include "plot/figure.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Exercises three settings dialogs on a sheet built in memory. Each dialog's untouched settings
// first draw a figure; an editor opened on them is then compared, changed and read back, and the
// result is drawn again. After that the violin dialog is reached through a figure window, where a
// timer set beforehand accepts it. Settings travel as Dict values between dialogs and drawing
// calls, and the sheet comes first because its column names fill the dialogs' lists.
Sheetgrid bigSheet(int n)
{
    std::mt19937_64 gen(5);
    std::normal_distribution<double> z;
    const auto rows = std::size_t(n);
    std::vector<double> time(rows), current(rows);
    std::vector<int64_t> grp(rows);
    QStringList state;
    const QStringList names = {"open", "blocked", "partial"};
    for (int i = 0; i < n; ++i) {
        const int c = (i * 7) % 3;
        state << names[c];
        time[std::size_t(i)] = std::exp(0.5 * z(gen)) * (1 + c);
        current[std::size_t(i)] = 100 - 20 * c + 8 * z(gen);
        grp[std::size_t(i)] = 1 + i % 2;
    }
    Frame f(
        {Column::fromDoubles(time), Column::fromDoubles(current), Column::fromStrings(state), Column::fromInt64(grp)},
        QVariantList{"Time", "Current", "state", "grp"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"Time", "Current", "state", "grp"});
    return s;
}

// Draws a figure of `kind` from the settings into a PNG file; the drawing time in ms.
double drawTo(const QString &kind, const Sheetgrid &sheet, const Dict &settings, const QString &path)
{
    // Covers the drawing alone: both branches read the clock before savefig, so writing the PNG
    // does not count.
    QElapsedTimer t;
    t.start();
    if (kind == QLatin1String("SNS_Violin")) {
        plot::FigurePtr f = plot::figure();
        drawViolinFigure(*f->addSubplot(1, 1, 1), sheet, settings);
        const double ms = double(t.nsecsElapsed()) / 1e6;
        f->savefig(path);
        // The figure is closed by its number, and only after it has been saved; main draws six
        // figures through this function.
        plot::closeFigure(f->number());
        return ms;
    }
    // A kind other than SNS_Violin and SNS_DIS ends up as a pair figure, without a check.
    plot::stat::StatGrid g =
        kind == QLatin1String("SNS_DIS") ? drawDistributionFigure(sheet, settings) : drawPairFigure(sheet, settings);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    g.figure->savefig(path);
    plot::closeFigure(g.figure->number());
    return ms;
}

// Sets each box either way, so a column left out of the list is unticked rather than kept. A name
// that matches no box's text is passed over silently.
void tick(CheckCombox *box, const QStringList &ticked)
{
    for (QCheckBox *b : box->box_list())
        b->setChecked(ticked.contains(b->text()));
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    const Sheetgrid sheet = bigSheet(100000);
    const QStringList labels = sheet.columns();
    const QVariantList datalist = statColumnList(labels);

    // the new figures' untouched OK
    Dict base{{"x", "Time"},        {"y", QVariant()},        {"hue", QVariant()},
              {"kind", "hist"},     {"hue_norm", QVariant()}, {"palette", "tab10"},
              {"log_scale", false}, {"rug", false},           {"col", QVariant()},
              {"row", QVariant()},  {"color", "#1f77b4ff"}};
    base.insert("hue_norm",
                Dict{{"normtype", "Normalize"}, {"value", Dict{{"vmax", 0}, {"vmin", 1}}.toVariant()}}.toVariant());
    // Made without a parent, never shown and read in the same statement: what it returns stands
    // for pressing OK with nothing touched.
    const Dict dis = SNSDISEditer(nullptr, Dict{{"baseparm", base.toVariant()}, {"datalist", datalist}}).readsetting();
    Dict pair = Matrixplotform(nullptr, Dict{{"datalist", datalist},
                                             {"baseparm", Dict{{"kind", "scatter"}, {"palette", "tab10"}}.toVariant()}})
                    .readsetting();
    // The first pair drawing has two variables; its change step later ticks grp as a third.
    pair.insert("vars", QVariantList{"Time", "Current"});
    const Dict violin = Fiddleplotform(nullptr, datalist).readsetting();

    // The casts in the change functions hold only if makeStatEditor returns, for each kind, the
    // class named in that entry; static_cast checks nothing at run time.
    const struct {
        const char *kind;
        Dict drawn;
        std::function<void(StatEditor &)> change;
    } figures[] = {
        {"SNS_DIS", dis,
         [](StatEditor &ed) {
             auto &e = static_cast<SNSDISEditer &>(ed);
             e.combox_xdata->setCurrentText("Current");
             e.combox_hue->setCurrentText("state");
             e.comboBox_cmap->setCurrentText("Set2");
             e.binnum->setValue(60);
             e.checkBox_kdeshow->setChecked(true);
         }},
        {"SNS_PAIR", pair,
         [](StatEditor &ed) {
             auto &e = static_cast<Matrixplotform &>(ed);
             tick(e.combox_vars, {"Time", "Current", "grp"});
             tick(e.combox_hue, {"state"});
             e.comboBox_cmap->setCurrentText("Dark2");
             e.checkBox_corner->setChecked(true);
             // Opened last, so that the list with its ticked columns is in the shot taken after
             // the changes.
             e.combox_vars->showPopup();
         }},
        {"SNS_Violin", violin,
         [](StatEditor &ed) {
             auto &e = static_cast<Fiddleplotform &>(ed);
             e.combox_xdata->setCurrentText("state");
             e.combox_ydata->setCurrentText("Current");
             e.combox_hue->setCurrentText("grp");
             e.combox_inner->setCurrentText("quartile");
             e.comboBox_cmap->setCurrentText("Pastel1");
         }},
    };
    for (const auto &f : figures) {
        const QString kind = QString::fromLatin1(f.kind);
        std::printf("%s: drawn in %.0f ms\n", f.kind, drawTo(kind, sheet, f.drawn, out.filePath(kind + "_before.png")));
        std::unique_ptr<StatEditor> editor = makeStatEditor(kind, datalist, f.drawn);
        editor->move(40, 40);
        editor->show();
        look::shoot(out, kind + "_editor_open");
        // Has to run before the change step: it asks whether a dialog opened on drawn settings
        // hands the same ones back.
        std::printf("%s: untouched gives the drawn settings: %s\n", f.kind,
                    editor->readsetting() == f.drawn ? "yes" : "NO");
        f.change(*editor);
        look::shoot(out, kind + "_editor_changed");
        const Dict edited = editor->readsetting();
        editor->close();
        std::printf("%s: redrawn in %.0f ms\n", f.kind, drawTo(kind, sheet, edited, out.filePath(kind + "_after.png")));
    }

    // through the window: a violin figure opened as the Plot menu does, then edited from the window
    installStatEditors();
    // Call this before the code that opens the dialog: the timer fires from whichever event loop
    // is running about 200 ms later, while the caller still waits for the dialog's answer.
    const auto whenOpen = [&out](const QString &stage, std::function<void(StatEditor &)> act) {
        // The stage name and the action are copied because the timer runs after this call has
        // returned; out is held by reference and lives until main ends.
        QTimer::singleShot(200, [&out, stage, act] {
            // The dialog is created inside the window's own code, so no pointer to it is at hand;
            // the first visible StatEditor among the top-level widgets is taken.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<StatEditor *>(top); e && e->isVisible()) {
                    // Clear of the figure window, which is placed at x 20 with a width of 900 and
                    // so ends near 920.
                    e->move(960, 40);
                    act(*e);
                    look::shoot(out, stage);
                    // Accepting comes after the shot, since the dialog must still be on screen
                    // when the screen is grabbed.
                    e->accept();
                    return;
                }
        });
    };
    PlotInput in;
    // The window works on its own shared copy, apart from the sheet used for the direct drawings.
    in.sheet = std::make_shared<const Sheetgrid>(sheet);
    whenOpen("window_new_dialog", [](StatEditor &) {});
    std::unique_ptr<Fig2DCoreSNS> w = launchStatFigure("SNS_Violin", Dict{{"rootitem", "Folder1"}}, in);
    w->move(20, 20);
    w->resize(900, 640);
    w->show();
    look::shoot(out, "window_drawn");
    whenOpen("window_edit_dialog", [](StatEditor &ed) {
        auto &e = static_cast<Fiddleplotform &>(ed);
        e.combox_xdata->setCurrentText("state");
        e.combox_ydata->setCurrentText("Current");
        e.combox_hue->setCurrentText("grp");
        // grp holds just the values 1 and 2, so a split violin has one half for each.
        e.checkBox_split_3->setChecked(true);
    });
    const bool edited = w->editfigure();
    look::shoot(out, "window_edited");
    std::printf("window: edited %s, undo steps %d\n", edited ? "yes" : "no", int(w->undoStack().count()));
    // The undo count printed after this can be set against the one above, to see whether accepting
    // an unchanged dialog adds a step.
    whenOpen("window_untouched_dialog", [](StatEditor &) {});
    const bool again = w->editfigure();
    std::printf("window: untouched edit redraws %s, undo steps %d\n", again ? "yes" : "no",
                int(w->undoStack().count()));
    return 0;
}
