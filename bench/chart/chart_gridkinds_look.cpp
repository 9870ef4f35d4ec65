// The workbench under a display with a sheet of 10^5 rows (time, two currents, weights, labels)
// and a field of 10^3 x 10^3 cells: every distribution and grid kind opened through the Plot menu,
// each start dialog answered with its OK as the user would, the project saved and opened again.
// Each chart is shot before (<kind>.png) and after the reopening (<kind>_reopened.png) into the
// folder given (default: the current folder). Not a test.
#include <cmath>
#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "gaussnoise.h"
#include "sheet/ledgerdesk.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::shell;
using namespace tvn::widgets;

using tvn::chart::bench::noise;

namespace {

// Drives the workbench through its Plot menu and shoots the charts before and after the project is
// saved and loaded again. Three sheets go into the project tree and are opened as windows; a table
// of kinds then says which sheet and columns to select before each action is triggered. Nobody has
// to answer: message, question and save-name calls are met by the dialogs object handed to the
// window, and a timer presses OK on modal dialogs. main does not call exec(), so that timer gets
// its turns from nested loops, such as a modal dialog's own, and from processEvents().
class QuietDialogs : public UserDialogs {
public:
    // Must be set before the object is moved into the window, since main keeps no pointer to it;
    // each request for a save name gets this same path.
    QString savePath;
    // Returning at once keeps a message box from stopping the run, and the printed text lands
    // under the name of the kind that raised it.
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        std::printf("message: %s\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return savePath;
    }
};

std::shared_ptr<TvnTbModel> book(std::shared_ptr<Sheetgrid> sheet)
{
    auto b = std::make_shared<TvnTbModel>();
    b->insert("Sheet1", std::move(sheet));
    b->updateViewsheet("Sheet1");
    return b;
}

std::shared_ptr<Sheetgrid> distributions()
{
    const std::size_t n = 100000;
    std::vector<double> t(n), i1 = noise(n, 3, 100, 8), i2 = noise(n, 5, 60, 4), w = noise(n, 9, 1, 0.3), l(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Time runs from 0 to 9.9999 in steps of 1e-4. Rows 0, 3, 6 and so on, 33334 in all, have
        // I1 lowered by 40, which gives the distribution its second hump.
        t[i] = double(i) * 1e-4;
        // two levels of current, as a pore opens and closes
        if (i % 3 == 0)
            i1[i] -= 40;
        l[i] = double(i % 5);
    }
    // the pie takes its labels and sizes from the first five rows
    auto s = std::make_shared<Sheetgrid>(SheetData(Frame(
        {Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(i1)), Column::fromDoubles(std::move(i2)),
         Column::fromDoubles(std::move(w)), Column::fromDoubles(std::move(l))},
        QVariantList{"t", "I1", "I2", "W", "L"})));
    // One letter and one role per column, in the order of the frame above. The kinds table in main
    // picks columns by position, so {1, 3} means I1 with its weights; moving a column means
    // changing both places.
    s->setxylabel({"A", "B", "C", "D", "E"}, QVariantList{"X", "Y", "Y", "weights", "X"});
    s->setNames(QVariantList{"Time", "I1", "I2", "Weight", "Level"});
    s->setUnits(QVariantList{"s", "pA", "pA", "", ""});
    return s;
}

std::shared_ptr<Sheetgrid> pieSheet()
{
    // The three columns are read row by row, so they need equal lengths. Both number columns add
    // up to 100, which makes the expected shares easy to check by eye: "open" is 52% in n1 and 40%
    // in n2.
    auto s = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromStrings({"open", "blocked", "partial", "noise"}),
                         Column::fromDoubles({52, 23, 17, 8}), Column::fromDoubles({40, 30, 20, 10})},
                        QVariantList{"state", "n1", "n2"})));
    s->setxylabel({"A", "B", "C"}, QVariantList{"X", "Y", "Y"});
    return s;
}

std::shared_ptr<Sheetgrid> field()
{
    const int side = 1000;
    std::vector<Column> cols;
    QVariantList keys;
    for (int c = 0; c < side; ++c) {
        std::vector<double> v(side);
        for (int r = 0; r < side; ++r) {
            const double x = double(c) / side, y = double(r) / side;
            // Two bumps on a gentle ramp, with x from the column and y from the row. Column 300,
            // row 600 sits on the higher bump and gives 1 + 0.0004 + 0.06, about 1.06; the lower
            // one is at column 700, row 300.
            v[size_t(r)] = std::exp(-((x - 0.3) * (x - 0.3) + (y - 0.6) * (y - 0.6)) * 20) +
                           0.7 * std::exp(-((x - 0.7) * (x - 0.7) + (y - 0.3) * (y - 0.3)) * 30) + 0.2 * x;
        }
        cols.push_back(Column::fromDoubles(std::move(v)));
        keys << QStringLiteral("c%1").arg(c);
    }
    return std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cols), keys)));
}

// Presses OK on whatever modal dialog is up: the start dialogs and the column prompt.
void answerDialogs(const QDir &out)
{
    // Parented to the application so that it outlives this function; for the same reason the
    // lambda holds its own copy of the folder.
    auto *timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [out] {
        // With no modal widget up this is null, the cast gives null too, and the tick does
        // nothing.
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *d = qobject_cast<QDialog *>(modal)) {
            // Numbers the dialogs through the whole run, not per chart kind.
            static int shot = 0;
            d->grab().save(out.filePath(QStringLiteral("dialog%1.png").arg(++shot)));
            std::printf("  dialog \"%s\" answered with OK\n", qPrintable(d->windowTitle()));
            if (auto *box = d->findChild<QDialogButtonBox *>())
                if (QPushButton *ok = box->button(QDialogButtonBox::Ok)) {
                    // Clicking the button runs whatever the dialog has tied to it, as a user's
                    // click would; accept() below is for dialogs without an OK button. The return
                    // keeps one tick from doing both.
                    ok->click();
                    return;
                }
            d->accept();
        }
    });
    timer->start(50);
}

struct Kind {
    const char *action, *name;
    int sheet;  // 0 distributions, 1 pie, 2 field
    // Selected in this order; an empty list stands for the whole sheet.
    std::vector<int> columns;
};

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Tarvena w;
    auto dialogs = std::make_unique<QuietDialogs>();
    dialogs->savePath = out.filePath("gridkinds.tvn");
    w.setDialogs(std::move(dialogs));
    const app::Wiring wiring(w);
    w.resize(1500, 950);
    w.show();
    // Has to run before the first action is triggered: a modal dialog holds up trigger() until it
    // is answered, so nothing after that call could start the timer.
    answerDialogs(out);

    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    // The order of these three calls must match Kind::sheet, which later serves as an index into
    // desks.
    w.projecttree->addTableItem(book(distributions()), QString("recording"));
    w.projecttree->addTableItem(book(pieSheet()), QString("states"));
    w.projecttree->addTableItem(book(field()), QString("field"));
    std::vector<sheet::Ledgerdesk *> desks;
    for (int row = 0; row < 3; ++row) {
        w.tableWidget_PE->selectRow(row);
        w.actionContainer["actionOpenDataTable"]->trigger();
    }
    // The list comes in creation order by default, so desks follows the order in which the tables
    // were opened.
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *d = dynamic_cast<sheet::Ledgerdesk *>(sub->widget()))
            desks.push_back(d);
    if (desks.size() != 3)
        return 1;
    const std::vector<Kind> kinds = {
        {"actionHistweightsPlot", "weighted", 0, {1, 3}},
        {"actionHist2d", "hist2d", 0, {0, 1, 2}},
        {"actionSmoothdensity", "kde", 0, {1, 2}},
        {"actionFiddlechart", "violin", 0, {1, 2}},
        {"actionQuartilechart", "box", 0, {1, 2}},
        {"actionSpikechart", "event", 0, {1, 2}},
        {"actionWedgechart", "pie", 1, {0, 1, 2}},
        {"actionContour", "contour", 2, {}},
        {"actionContourfill", "contourf", 2, {}},
        {"actionImshow", "imshow", 2, {}},
        {"actionPcolorMesh", "mesh", 2, {}},
        {"actionColumnbinchart", "columnbins", 2, {}},
        {"actionHeatmap", "heatmap", 2, {}},
    };
    // The chart pointers are not followed after the project is loaded again; only the count is
    // read then.
    std::vector<std::pair<QString, chart::Fig2DCore *>> made;
    for (const Kind &k : kinds) {
        sheet::Ledgerdesk *desk = desks[size_t(k.sheet)];
        // The chart opened in the previous round may have become the active window, so the sheet
        // is made active again.
        w.mdiMain->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(desk->parentWidget()));
        // The selections below add to what is there, so columns of the previous kind would
        // otherwise stay selected.
        desk->htview->clearSelection();
        if (k.columns.empty()) {
            desk->htview->selectAll();
        } else {
            for (int c : k.columns)
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
        }
        const qsizetype before = w.mdiMain->subWindowList().size();
        QElapsedTimer clock;
        // The time includes the start dialog, with its wait of up to 50 ms for the timer and its
        // screenshot.
        clock.start();
        std::printf("%s:\n", k.name);
        w.actionContainer[k.action]->trigger();
        const qsizetype after = w.mdiMain->subWindowList().size();
        // A refused chart leaves the window count unchanged; without that test the last window, a
        // chart from an earlier round, would be taken for the new one.
        auto *c =
            after > before ? dynamic_cast<chart::Fig2DCore *>(w.mdiMain->subWindowList().last()->widget()) : nullptr;
        std::printf("  %s in %lld ms\n", c ? "opened" : "NOT opened", static_cast<long long>(clock.elapsed()));
        if (!c)
            continue;
        c->parentWidget()->resize(900, 700);
        made.emplace_back(QString::fromLatin1(k.name), c);
        app.processEvents();
        c->grab().save(out.filePath(QString::fromLatin1(k.name) + ".png"));
    }
    w.actionContainer["actionSave"]->trigger();
    std::printf("saved %s\n", qPrintable(out.filePath("gridkinds.tvn")));
    // This must be the path given to the dialogs object as savePath.
    w.loadproject(QVariant(out.filePath("gridkinds.tvn")));
    app.processEvents();
    int reopened = 0;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget())) {
            ++reopened;
            c->parentWidget()->resize(900, 700);
            app.processEvents();
            // The reopened windows are not tied to the kinds table, so the file name comes from
            // the figtype each chart carries in its tag.
            const QString kind = c->tag.value("figtype").toString();
            c->grab().save(out.filePath(kind + "_reopened.png"));
            std::printf("reopened %s: %s\n", qPrintable(kind),
                        qPrintable(c->settings().axs.isEmpty()
                                       ? QString("no axes")
                                       : c->settings().axs.values().first()->elements.keys().join(",")));
        }
    std::printf("%d charts reopened of %zu\n", reopened, made.size());
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *ch = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            ch->closewithoutconfirm = true;
    return 0;
}
