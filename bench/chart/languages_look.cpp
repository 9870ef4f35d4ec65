// Under a display: the workbench with a 10^6-row sheet, its console, charts of several kinds made
// from the sheet with their dialogs, the clustering window and the assistant window, in English,
// then switched to Chinese through View > Language, then back. A switch re-texts the main window
// alone: every other window keeps the language it was opened in, so after the switch to Chinese
// a second sheet window, charts, clustering window and assistant are opened as well. Each window
// and dialog is shot to <folder>/<language>_<stage>.png, and every text shown in a language other
// than the one the window was opened in is printed: in English any text with Chinese characters,
// in Chinese any text of Latin words without a Chinese character (names and numbers among them,
// and the texts outside the catalogue, to be read by eye). Not a test.
#include <cmath>
#include <cstdio>
#include <functional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include "app/wiring.h"
#include "assistant/gptassistant.h"
#include "chart/chartcore.h"
#include "looksheet.h"
#include "lookshot.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// Stands in for the message boxes, so that none waits for a click. Information and warning texts
// go to the printed output, where their language can be read by eye, as Audit does not see them.
class QuietDialogs : public tvn::widgets::UserDialogs {
public:
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        std::printf("  (information: %s)\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        std::printf("  (warning: %s)\n", qPrintable(text));
        return QMessageBox::Ok;
    }
    // Agrees to whatever is asked and, unlike the two above, prints nothing.
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
};

// True from the first character that is a common ideograph, CJK punctuation or a full-width form,
// so a Latin word followed by a full-width colon counts as Chinese. The test goes by UTF-16 unit,
// so rarer ideographs stored as surrogate pairs do not match.
bool hasChinese(const QString &s)
{
    for (const QChar c : s) {
        const auto u = c.unicode();
        if ((u >= 0x4e00 && u <= 0x9fff) || (u >= 0x3000 && u <= 0x303f) || (u >= 0xff00 && u <= 0xffef))
            return true;
    }
    return false;
}

// Two Latin letters in a row make a word: "pA" and "Save" count, while "X", "10" and "1e5" do not.
// The pattern is static, so it is built once for the many texts tested.
bool hasWords(const QString &s)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    return word.match(s).hasMatch();
}

// Prints the texts of `root` and its children that are in the wrong language, once each.
class Audit {
public:
    // The language expected of the next texts. Callers set it before each audit of a window that
    // may have kept another language, and put it back afterwards.
    bool chinese = false;
    // Findings already printed, as place and text joined by a bar.
    QSet<QString> seen;

    void text(const QString &where, const QString &t)
    {
        const QString s = t.trimmed();
        if (s.isEmpty())
            return;
        // The two tests are not mirror images. For Chinese, "Save" is wrong but a Chinese text
        // holding "PDF" passes, as does a bare number. For English, one Chinese character is
        // enough to be wrong.
        const bool wrong = chinese ? (hasWords(s) && !hasChinese(s)) : hasChinese(s);
        if (!wrong)
            return;
        // The place is part of the key, so the same text in another widget or stage is printed
        // again, while a second look at the same widget stays quiet.
        const QString key = where + QLatin1Char('|') + s;
        if (seen.contains(key))
            return;
        seen.insert(key);
        // Line breaks are written as \n to keep a finding on one line. The cut to 120 characters
        // comes first, so the printed text can be a little longer.
        std::printf("  [%s] %s: \"%s\"\n", chinese ? "zh" : "en", qPrintable(where),
                    qPrintable(s.left(120).replace(QLatin1Char('\n'), QStringLiteral("\\n"))));
    }

    // Reads the fixed texts of a window by widget type. One widget can pass several of the tests
    // below, so they are separate ifs, not a chain.
    void widget(QWidget *root, const QString &stage)
    {
        QList<QWidget *> all = root->findChildren<QWidget *>();
        // findChildren leaves out the root itself, whose title and actions are wanted too.
        all.prepend(root);
        for (QWidget *w : all) {
            // isVisibleTo asks whether the widget would show if root did, so pages behind another
            // tab are skipped even when root is on screen. Menus are let through because a closed
            // menu is hidden, yet its texts matter.
            if (w != root && !w->isVisibleTo(root) && !qobject_cast<QMenu *>(w))
                continue;
            const QString where = stage + QLatin1Char(' ') + QString::fromLatin1(w->metaObject()->className()) +
                                  QLatin1Char('#') + w->objectName();
            // Other widgets may carry a window title too, but it is not displayed.
            if (w->isWindow() || qobject_cast<QDockWidget *>(w) || qobject_cast<QMdiSubWindow *>(w))
                text(where + QStringLiteral(" title"), w->windowTitle());
            text(where + QStringLiteral(" tip"), w->toolTip());
            if (auto *l = qobject_cast<QLabel *>(w))
                text(where, l->text());
            if (auto *b = qobject_cast<QAbstractButton *>(w))
                text(where, b->text());
            if (auto *g = qobject_cast<QGroupBox *>(w))
                text(where, g->title());
            if (auto *m = qobject_cast<QMenu *>(w))
                text(where, m->title());
            if (auto *c = qobject_cast<QComboBox *>(w))
                for (int i = 0; i < c->count(); ++i)
                    text(where + QStringLiteral(" item"), c->itemText(i));
            if (auto *t = qobject_cast<QTabWidget *>(w))
                for (int i = 0; i < t->count(); ++i)
                    text(where + QStringLiteral(" tab"), t->tabText(i));
            // For the text fields just the placeholder is read; what is typed in them is content
            // and not a translated text.
            if (auto *e = qobject_cast<QLineEdit *>(w))
                text(where + QStringLiteral(" placeholder"), e->placeholderText());
            if (auto *e = qobject_cast<QTextEdit *>(w))
                text(where + QStringLiteral(" placeholder"), e->placeholderText());
            if (auto *e = qobject_cast<QPlainTextEdit *>(w))
                text(where + QStringLiteral(" placeholder"), e->placeholderText());
            // Must come before the general item view, because a QTreeWidget is one as well. Items
            // are read two levels deep in their first column, which in a chart's object tree
            // reaches the axes and their elements.
            if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
                for (int c = 0; c < tree->columnCount(); ++c)
                    text(where + QStringLiteral(" header"), tree->headerItem()->text(c));
                for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                    const QTreeWidgetItem *top = tree->topLevelItem(i);
                    text(where + QStringLiteral(" item"), top->text(0));
                    for (int k = 0; k < top->childCount(); ++k)
                        text(where + QStringLiteral(" item"), top->child(k)->text(0));
                }
            } else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
                const QAbstractItemModel *m = view->model();
                // At most 12 headers are read, and no cells, so a wide sheet does not flood the
                // output with its own column names.
                for (int c = 0; c < std::min(m->columnCount(), 12); ++c)
                    text(where + QStringLiteral(" header"), m->headerData(c, Qt::Horizontal).toString());
            }
            for (QAction *a : w->actions()) {
                text(where + QStringLiteral(" action"), a->text());
                // One level of submenu is followed here. Menus that are children of root also pass
                // through the loop as widgets, with their own actions.
                if (a->menu())
                    for (QAction *sub : a->menu()->actions())
                        text(where + QStringLiteral(" action"), sub->text());
            }
        }
    }
};

// Makes a name fit for a file: each run of other characters becomes one underscore, so "Line chart
// (2)" gives "Line_chart_2_". A name wholly in Chinese shrinks to "_", and an empty one stays
// empty.
QString slug(const QString &s)
{
    QString out = s;
    out.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    return out;
}

}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    Tarvena w;
    w.setDialogs(std::make_unique<QuietDialogs>());
    const app::Wiring wiring(w);
    w.resize(1500, 950);
    w.show();
    Audit audit;
    // Serves as the prefix of the picture names and as the language noted for newly opened
    // windows. It takes the values en, zh and en2. Just zh is compared for, so en2 counts as
    // English while its pictures do not overwrite those of the first round.
    QString language = QStringLiteral("en");

    // Dialogs that open modally are audited, shot and answered by this timer: `answer` says
    // whether the next one is accepted (a chart's start dialog) or refused (a settings dialog).
    bool acceptNext = true;
    // Names the pictures of a modal dialog. It has to be set before the action that opens the
    // dialog, because the timer reads it while that action is still running.
    QString modalStage;
    QTimer answer;
    // A modal dialog's exec does not return until the dialog ends, so the code that opened it
    // cannot answer it. The timer keeps firing in the dialog's own event loop and does so from
    // there.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped while a dialog is handled, since processEvents below could otherwise fire the
        // timer again and enter this handler a second time for the same dialog. It starts again at
        // the end.
        answer.stop();
        const QString stage = modalStage + QLatin1Char('_') + slug(dialog->objectName());
        audit.widget(dialog, stage);
        app.processEvents();
        dialog->grab().save(out.filePath(language + QLatin1Char('_') + stage + QStringLiteral(".png")));
        // The flag is not reset here, so it holds for further dialogs until makeCharts or round
        // sets it again.
        if (acceptNext)
            dialog->accept();
        else
            dialog->reject();
        answer.start(200);
    });
    answer.start(200);
    // non-modal windows that `act` opened are audited, shot and closed
    auto openedBy = [&](const QString &stage, const std::function<void()> &act) {
        // Windows missing from this list after act() are taken as opened by it. Modal dialogs are
        // already gone by then, answered by the timer during act().
        const QWidgetList before = QApplication::topLevelWidgets();
        modalStage = stage;
        act();
        look::shoot(out, language + QLatin1Char('_') + stage, 300);
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top != &w) {
                audit.widget(top, stage + QLatin1Char('_') + slug(top->objectName()));
                top->grab().save(out.filePath(language + QLatin1Char('_') + stage + QLatin1Char('_') +
                                              slug(top->objectName()) + QStringLiteral(".png")));
                top->close();
            }
    };

    const std::size_t n = 1000000;
    std::vector<double> t(n), a(n), b(n);
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = double(i) * 1e-5;
        // Repeatable noise without a generator: the fraction of a large sine. Subtracting the
        // floor keeps r in 0 to 1 for negative values too, as -0.3 gives 0.7. Column a thus strays
        // by at most 5 from its sine.
        const double noise = std::sin(double(i) * 12.9898) * 43758.5453;
        const double r = noise - std::floor(noise);
        a[i] = 100.0 * std::sin(t[i]) + 10.0 * (r - 0.5);
        b[i] = 40.0 + 20.0 * std::cos(0.5 * t[i]) + 5.0 * r;
    }
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", std::make_shared<Sheetgrid>(
                               SheetData(Frame({Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(a)),
                                                Column::fromDoubles(std::move(b))},
                                               QVariantList{"time", "current", "depth"}))));
    book->updateViewsheet("Sheet1");
    auto *desk = look::openSheetWindow(w, book, QString("recording"));
    // Kept for the whole run, because the charts and clustering windows of both languages are made
    // from this first sheet. value(0) gives null on an empty list, so the check of desk can come
    // after it.
    QMdiSubWindow *sheetSub = w.mdiMain->subWindowList().value(0);
    if (!desk)
        return 1;
    // the language each window was opened in, which it keeps through a switch
    QHash<QWidget *, QString> openedIn;
    // A window already noted keeps its first entry. This must therefore run after windows are
    // opened and before language changes, or they would be noted under the wrong language.
    const auto noteOpened = [&] {
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            if (!openedIn.contains(sub))
                openedIn.insert(sub, language);
    };
    w.startipythgon();

    // charts of several kinds; the box and distribution charts ask first (their start dialogs)
    auto makeCharts = [&](const QStringList &kinds) {
        for (const QString &name : kinds) {
            // Repeated for each kind, since the chart made in the pass before may have become the
            // active window, and the plot actions are meant for the sheet.
            sheetSub->showNormal();
            w.mdiMain->setActiveSubWindow(sheetSub);
            desk->htview->clearSelection();
            // These three kinds get one column, "current"; the others get "current" and "depth".
            // The c + 1 below steps over the time column.
            const bool one = name == QLatin1String("actionCountchart") || name == QLatin1String("actionsnsdisp") ||
                             name == QLatin1String("actionQuartilechart");
            for (int c = 0; c < (one ? 1 : 2); ++c)
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, c + 1),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
            // Set afresh because round leaves it false, and a refused start dialog would give no
            // chart.
            acceptNext = true;
            modalStage = name;
            // value() gives null for an unknown name, so that kind is passed over.
            if (QAction *action = w.actionContainer.value(name))
                action->trigger();
            app.processEvents();
        }
    };
    makeCharts({QStringLiteral("actionCurvechart"), QStringLiteral("actionScattering"),
                QStringLiteral("actionCountchart"), QStringLiteral("actionQuartilechart"),
                QStringLiteral("actionsnsdisp")});
    noteOpened();
    std::printf("windows: %lld\n", static_cast<long long>(w.mdiMain->subWindowList().size()));
    // the assistant and clustering windows (top-level windows of their own), each with its language
    std::vector<std::pair<QWidget *, QString>> tools;
    // Windows opened here stay hidden until round shows them. The language goes into the object
    // name, which round uses as the stage, so the English and Chinese ones get separate pictures.
    const auto openTools = [&] {
        auto *assistant = new assistant::GPTAssistantGUI;
        assistant->setObjectName(QStringLiteral("assistant_") + language);
        assistant->resize(900, 700);
        tools.emplace_back(assistant, language);
        // Taken after the assistant is made, so that the new window found below is the clustering
        // one.
        const QWidgetList before = QApplication::topLevelWidgets();
        sheetSub->showNormal();
        w.mdiMain->setActiveSubWindow(sheetSub);
        if (QAction *cluster = w.actionContainer.value(QStringLiteral("actioncluster")))
            cluster->trigger();
        for (QWidget *top : QApplication::topLevelWidgets())
            if (!before.contains(top) && top->isVisible() && top != &w && !qobject_cast<QMenu *>(top)) {
                top->setObjectName(QStringLiteral("clustering_") + language);
                top->hide();
                tools.emplace_back(top, language);
            }
    };
    openTools();

    // every window and dialog: a window in the language it was opened in, a dialog in the current one
    auto round = [&] {
        std::printf("== %s\n", qPrintable(language));
        const bool chineseNow = language == QLatin1String("zh");
        audit.chinese = chineseNow;
        look::shoot(out, language + QStringLiteral("_main"), 500);
        audit.widget(&w, QStringLiteral("main"));
        for (const auto &[tool, opened] : tools) {
            const QString stage = tool->objectName();
            tool->show();
            // A tool window is judged by the language it was opened in, but the settings dialog it
            // opens is new and speaks the current one, hence the switch back before the click.
            audit.chinese = opened == QLatin1String("zh");
            look::shoot(out, language + QLatin1Char('_') + stage, 300);
            audit.widget(tool, stage);
            tool->grab().save(out.filePath(language + QLatin1Char('_') + stage + QStringLiteral(".png")));
            audit.chinese = chineseNow;
            if (auto *assistant = qobject_cast<assistant::GPTAssistantGUI *>(tool)) {
                // The settings dialog is refused, so its settings are not accepted. The flag stays
                // false for the rest of the round, so modal dialogs of the charts below are
                // refused as well.
                acceptNext = false;
                openedBy(stage + QStringLiteral("_config"), [&] { assistant->pbt_config->click(); });
            }
            tool->hide();
        }
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList()) {
            // Built from the object name, or the class name when that is empty, then the position
            // in the window list and the language of opening. The position tells apart several
            // windows of one class.
            const QString stage = slug(sub->widget()->objectName().isEmpty()
                                           ? QString::fromLatin1(sub->widget()->metaObject()->className())
                                           : sub->widget()->objectName()) +
                                  QString::number(w.mdiMain->subWindowList().indexOf(sub)) + QLatin1Char('_') +
                                  openedIn.value(sub);
            sub->showMaximized();
            w.mdiMain->setActiveSubWindow(sub);
            look::shoot(out, language + QLatin1Char('_') + stage, 400);
            audit.chinese = openedIn.value(sub) == QLatin1String("zh");
            audit.widget(sub, stage);
            // Put back before the menu, dialogs and editors are opened, as openedBy and the timer
            // audit with whatever is set here.
            audit.chinese = chineseNow;
            auto *chart = dynamic_cast<chart::Fig2DCore *>(sub->widget());
            if (!chart) {
                sub->showNormal();
                continue;
            }
            // the canvas menu, whose texts show which language the window speaks
            if (QMenu *menu = chart->figmenu()) {
                // popup returns at once, where exec would wait for a choice, so the open menu can
                // be shot and then closed.
                menu->popup(sub->mapToGlobal(sub->rect().center()));
                look::shoot(out, language + QLatin1Char('_') + stage + QStringLiteral("_menu"), 300);
                menu->close();
            }
            for (const char *act : {"actionSetup", "Subplots", "actionsave_figure", "actionexporttvnfig"})
                if (QAction *action = chart->actioncontainer.value(QString::fromLatin1(act)))
                    openedBy(stage + QLatin1Char('_') + QString::fromLatin1(act), [&] { action->trigger(); });
            // the editors of the first axes and of its first element, as a double click opens them
            if (auto *tree = chart->findChild<QTreeWidget *>(); tree && tree->topLevelItemCount() > 0) {
                QTreeWidgetItem *axes = tree->topLevelItem(0);
                // Emitting the signal runs directly connected slots before it returns, so no mouse
                // position over the item has to be worked out.
                openedBy(stage + QStringLiteral("_axeseditor"), [&] { emit tree->itemDoubleClicked(axes, 0); });
                if (axes->childCount() > 0)
                    openedBy(stage + QStringLiteral("_elementeditor"),
                             [&] { emit tree->itemDoubleClicked(axes->child(0), 0); });
            }
            sub->showNormal();
        }
    };
    // The rounds start once app.exec is running, 800 ms in, and the whole language sequence runs
    // inside this one call.
    QTimer::singleShot(800, [&] {
        round();
        // Changed before anything is opened, since noteOpened and openTools record its value, and
        // before the trigger, which switches the workbench itself.
        language = QStringLiteral("zh");
        w.actionContainer["actionChinese"]->trigger();
        // a second sheet window, charts, clustering window and assistant opened while Chinese is on
        auto later = std::make_shared<TvnTbModel>();
        later->insert("Sheet1",
                      std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles(std::vector<double>{0, 1, 2}),
                                                                   Column::fromDoubles(std::vector<double>{3, 4, 5})},
                                                                  QVariantList{"time", "current"}))));
        later->updateViewsheet("Sheet1");
        w.projecttree->addTableItem(later, QStringLiteral("later"));
        const QAbstractItemModel *items = w.tableWidget_PE->model();
        // The table is searched cell by cell for the name just added, and its row is selected for
        // the open action that follows.
        for (int r = 0; r < items->rowCount(); ++r)
            for (int c = 0; c < items->columnCount(); ++c)
                if (items->index(r, c).data().toString() == QLatin1String("later"))
                    w.tableWidget_PE->selectRow(r);
        w.actionContainer["actionOpenDataTable"]->trigger();
        // Notes the second sheet window; the call after makeCharts notes the charts. The earlier
        // windows keep their English entry in both calls.
        noteOpened();
        makeCharts({QStringLiteral("actionCurvechart"), QStringLiteral("actionQuartilechart"),
                    QStringLiteral("actionsnsdisp")});
        noteOpened();
        openTools();
        round();
        language = QStringLiteral("en2");
        w.actionContainer["actionEnglish"]->trigger();
        // Forgets the earlier findings, so that a text still wrong after the switch back is
        // printed again and not taken as already reported.
        audit.seen.clear();
        round();
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
                c->closewithoutconfirm = true;
        // The assistants were made without a parent, so nothing else deletes them. This has to
        // happen while the application object still lives.
        for (const auto &[tool, opened] : tools)
            delete tool;
        app.quit();
    });
    return app.exec();
}
