// The statistical figure window offscreen: each figure opens from a sheet through its settings
// dialog, saves into a figure file and a project's figure group and reopens with equal records,
// copies to the clipboard, refuses bad stored records without changing anything, asks before it
// closes, and edits its settings as one undo step.
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"
#include "chart/chartcore.h"
#include "chart/drawjob.h"
#include "chart/figtoolbar.h"
#include "chart/statwindow.h"
#include "config/prefstore.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "markingtranslator.h"
#include "plot/legend.h"
#include "project/projecttree.h"
#include "widgets/userdialogs.h"
#include "widgets/windowplace.h"

using namespace tvn;
using namespace tvn::project;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Answers the window's message boxes and file dialogs without showing them, and records their
// texts. A test sets the answers first and reads the lists afterwards; without it a modal box
// would wait for a user.
class ScriptedDialogs : public UserDialogs {
public:
    // Used by question() alone; information() returns Yes whatever is set here.
    bool answer = true;
    // What the save dialog returns. Left empty it is the user's Cancel.
    QString path;
    // Questions and save dialogs go to asked, plain messages to told, so a test can check that a
    // failure was reported and not merely asked about.
    QStringList asked, told;
    int question(QWidget *, const QString &title, const QString &text, int) override
    {
        // Title and text are joined by a slash into one entry. The close question is therefore
        // recorded as "Close/Delete the current figure!", with "Close" as its title.
        asked << title + "/" + text;
        return answer ? QMessageBox::Yes : QMessageBox::No;
    }
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        told << title + "/" + text;
        return QMessageBox::Yes;
    }
    QString saveFileName(QWidget *, const QString &caption, const QString &proposed, const QString &filter,
                         const QString &) override
    {
        // Three parts joined by slashes. The proposed name may hold slashes itself, so the entry
        // can be compared as a whole but not split again.
        asked << caption + "/" + proposed + "/" + filter;
        return path;
    }
};

// Keys A, B, C, D named "Time", "", "Current", "state": numbers, numbers, numbers, texts.
Sheetgrid testSheet(int rows = 200)
{
    std::vector<double> time, b, current;
    QStringList state;
    for (int i = 0; i < rows; ++i) {
        time.push_back(1 + (i * 37 % 101) / 10.0);
        // Thirds from 0 to 28 / 3, about 9.33. This is the column without a name, which the
        // figures must call by its key B.
        b.push_back((i * 13 % 29) / 3.0);
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        state << (i % 3 == 0 ? "open" : i % 3 == 1 ? "blocked" : "partial");
    }
    Frame f(
        {Column::fromDoubles(time), Column::fromDoubles(b), Column::fromDoubles(current), Column::fromStrings(state)},
        QVariantList{"A", "B", "C", "D"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"A", "B", "C", "D"});
    // The names differ from the keys set just above, so a test can tell whether a figure used the
    // one or the other. The empty name makes the label fall back to the key.
    s.setNames(QVariantList{"Time", "", "Current", "state"});
    s.setUnits(QVariantList{"s", "", "pA", ""});
    return s;
}

// What each kind's dialog answers in these tests (labels, as the dialogs give them).
Dict settingsOf(const QString &kind)
{
    // Starts from the kind's defaults, so the distribution and the violin change a few keys and
    // keep the rest; SNS_regplot matches no branch and returns its defaults as they are.
    Dict d = statDefaultSettings(kind);
    if (kind == "SNS_PAIR") {
        // The pair's settings are written out whole in place of the defaults. Two variables keep
        // the grid at 2 x 2, and the text column as hue gives it a legend.
        d = Dict{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariantList{"Time", "Current"}},
                 {"hue", "state"},       {"palette", "tab10"},   {"kind", "scatter"},
                 {"diag_kind", "auto"},  {"height", 2.0},        {"aspect", 1.0},
                 {"corner", false},      {"dropna", false}};
    } else if (kind == "SNS_DIS") {
        d.insert("x", "Time");
        d.insert("hue", "state");
        d.insert("bins", 20);
        d.insert("stat", "count");
        d.insert("kde", false);
    } else if (kind == "SNS_Violin") {
        d.insert("x", "state");
        d.insert("y", "Current");
    }
    return d;
}

// Installs a dialog per kind that records what it was asked and answers `answer` (nullopt: the
// user's Cancel); removes them again when it goes.
struct Dialogs {
    // Every request in the order it came, so a test can count the dialogs that were opened and
    // look at what the last one was given.
    std::vector<StatSettingsRequest> asked;
    std::optional<Dict> answer;
    // While this is false the dialog answers settingsOf(kind). Setting it to true without setting
    // answer is a Cancel, as answer starts out empty.
    bool useAnswer = false;
    Dialogs()
    {
        for (const char *name : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
            installStatSettingsDialog(name, [this, kind = QString(name)](QWidget *, const StatSettingsRequest &r) {
                asked.push_back(r);
                return useAnswer ? answer : std::optional<Dict>(settingsOf(kind));
            });
    }
    ~Dialogs()
    {
        // An empty function uninstalls the dialog. This must happen before the object is gone, or
        // the functions would write into a dead one.
        for (const char *name : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
            installStatSettingsDialog(name, {});
    }
};

// The input shares ownership of a const copy, so the figure can't change the caller's sheet and
// the sheet need not outlive the call.
PlotInput inputOf(const Sheetgrid &s)
{
    PlotInput in;
    in.sheet = std::make_shared<const Sheetgrid>(s);
    return in;
}

// The regression takes picked columns and not a sheet: one X and two Y, so that the tests see the
// X repeated.
PlotInput regressionInput(const Sheetgrid &s)
{
    PlotInput in;
    in.data.set("X", {s.getcolitem("A", true, false)});
    in.data.set("Y", {s.getcolitem("B", true, false), s.getcolitem("C", true, false)});
    return in;
}

// Goes the way a user's command goes, through the settings dialog for the three sheet figures, so
// a Dialogs object must exist first; the regression opens without one. The itemname "f" and
// rootitem "Folder1" are what later tests find in the window's info.
std::unique_ptr<Fig2DCoreSNS> open(const QString &kind, const Sheetgrid &s = testSheet())
{
    return launchStatFigure(kind, Dict{{"rootitem", "Folder1"}, {"itemname", "f"}},
                            kind == "SNS_regplot" ? regressionInput(s) : inputOf(s));
}

QStringList menuTexts(QMenu *menu)
{
    QStringList out;
    for (QAction *a : menu->actions())
        out << a->text();
    return out;
}

// Reads the stored record back as a Dict that can be edited; a test that spoils it has to write it
// back to the attribute itself.
Dict plotparmOf(const h5::Group &g)
{
    return h5::toVariant(h5::readAttribute(g.id(), "plotparm")).value<Dict>();
}

// A figure file holding one good group "g" of a kind; the file stays open for writing.
struct GoodGroup {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // group and the file are closed before the directory is deleted from under them.
    QTemporaryDir dir;
    h5::File file;
    h5::Group group;
    explicit GoodGroup(const QString &kind)
    {
        // The window lives only as long as the constructor. What remains is what it wrote to the
        // group, and its figure does not count among those open in the test.
        auto w = open(kind);
        file = h5::createPyTablesFile(dir.filePath("x.tvnfig"));
        group = h5::createPyGroup(file.root(), "g");
        w->getsavefigIO(file, group);
    }
};

const QStringList kKinds = {"SNS_PAIR", "SNS_DIS", "SNS_Violin", "SNS_regplot"};

}  // namespace

TEST(StatWindow, ColumnLabelsNameOneColumnEach)
{
    struct Case {
        QVariantList names;
        QStringList labels;
    };
    // The name is the label where it is unique, and the key stands in for an empty one. A name
    // that is shared or equals another column's key gets its own key in brackets. In the last row
    // that makes "Time (A)" for column 0, which is column 2's name already, so both get their
    // position: [0] and [2].
    const std::vector<Case> cases = {
        {{"Time", "", "Current", "state"}, {"Time", "B", "Current", "state"}},
        // a shared name, and a name that is another column's key
        {{"Time", "Time", "A", ""}, {"Time (A)", "Time (B)", "A (C)", "D"}},
        {{"", "", "", ""}, {"A", "B", "C", "D"}},
        // a name that reads like a made label: positions settle it
        {{"Time", "Time", "Time (A)", ""}, {"Time (A) [0]", "Time (B)", "Time (A) [2]", "D"}},
    };
    for (const Case &c : cases) {
        Sheetgrid s = testSheet(5);
        s.setNames(c.names);
        EXPECT_EQ(statColumnLabels(s), c.labels) << c.labels.join(",").toStdString();
        const StatChoiceLists lists = statChoiceLists(s);
        // The choices end with "None", whose key is a null QVariant. The two lists run side by
        // side, so the label at an index belongs to the key at the same index.
        EXPECT_EQ(lists.labels, c.labels + QStringList{"None"});
        EXPECT_EQ(lists.keys, (QVariantList{"A", "B", "C", "D", QVariant()}));
        // Making the labels must leave the sheet's own keys as they were.
        EXPECT_EQ(s.columns(), (QStringList{"A", "B", "C", "D"}));
    }
    // A sheet without columns still offers None, so a dialog's list is not empty.
    const StatChoiceLists none = statChoiceLists(Sheetgrid());
    EXPECT_EQ(none.labels, QStringList{"None"});
    EXPECT_EQ(none.keys, QVariantList{QVariant()});
}

// The canvas is the figure's own pixels: its configured inches at its configured dpi.
TEST(StatWindow, TheCanvasKeepsTheFiguresPixelSizeAtItsDpi)
{
    Dialogs dialogs;
    config::IniSection *mpl = config::baseconfig()[QStringLiteral("matplotlib")];
    ASSERT_TRUE(mpl);
    // The configuration is shared by the whole process, so the old values are kept here and put
    // back at the end for the tests that follow.
    const QVariant w0 = mpl->get("figwidth"), h0 = mpl->get("figheight"), d0 = mpl->get("figdpi");
    mpl->set("figwidth", "8");
    mpl->set("figheight", "6");
    mpl->set("figdpi", "150");
    {
        auto w = open("SNS_Violin");
        ASSERT_TRUE(w->fig());
        EXPECT_EQ(w->fig()->dpi(), 150);
        // 8 / 2.54 * 150 = 472.4 and 6 / 2.54 * 150 = 354.3, rounded to whole pixels.
        EXPECT_EQ(w->canvas()->size(), QSize(472, 354));  // 8 x 6 cm at 150 dpi
        // Lets the window go at the end of the block without the close question. The block also
        // ends the window before the settings are put back.
        w->closewithoutconfirm = true;
    }
    mpl->set("figwidth", w0);
    mpl->set("figheight", h0);
    mpl->set("figdpi", d0);
}

TEST(StatWindow, EachFigureOpensFromASheetThroughItsDialog)
{
    Dialogs dialogs;
    struct Case {
        QString kind, label;
        std::size_t axes;
        bool legend;
    };
    // pair: 2 x 2 grid plus the two diagonal twins; regression: one axes, three lines
    const std::vector<Case> cases = {{"SNS_PAIR", "pairplot", 6, true},
                                     {"SNS_DIS", "displot", 1, true},
                                     {"SNS_Violin", "fiddlechart", 1, false},
                                     {"SNS_regplot", "Regplot", 1, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind.toStdString());
        const Sheetgrid s = testSheet();
        // The number of dialogs so far; the difference afterwards tells whether this kind asked,
        // which the regression must not do.
        const std::size_t before = dialogs.asked.size();
        auto w = open(c.kind, s);
        ASSERT_TRUE(w->fig());
        // The title is the kind's word followed directly by the figure's number, so it can't be a
        // fixed text here.
        EXPECT_EQ(w->windowTitle(), c.label + QString::number(w->fig()->number()));
        EXPECT_EQ(w->tag.value("figtype").toString(), c.kind);
        EXPECT_EQ(w->tag.value("fitenabled"), QVariant(false));
        EXPECT_EQ(w->info.value("rootitem").toString(), "Folder1");
        EXPECT_EQ(w->fig()->axes().size(), c.axes);
        // The record has these two parts for every kind; for the regression initdrawparm is there
        // too, but holds None.
        EXPECT_EQ(w->document()->settings().parm.keys(), (QStringList{"chartopts", "initdrawparm"}));
        // the figure keeps its pixel size and scrolls
        EXPECT_EQ(w->canvas()->size(), QSize(int(std::lround(w->fig()->sizeInches().width() * w->fig()->dpi())),
                                             int(std::lround(w->fig()->sizeInches().height() * w->fig()->dpi()))));
        // the caller's sheet keeps its keys; the figure's copy takes the labels
        EXPECT_EQ(s.columns(), (QStringList{"A", "B", "C", "D"}));
        if (c.kind == "SNS_regplot") {
            EXPECT_EQ(dialogs.asked.size(), before);
            EXPECT_TRUE(isNone(w->document()->settings().parm.value("initdrawparm")));
            // One X against B and C gives two lines.
            EXPECT_EQ(w->fig()->axes()[0]->lines().size(), 2u);
            // the pairs side by side, the single X repeated
            EXPECT_EQ(w->document()->data()->names(), (QVariantList{"Time", "", "Time", "Current"}));
            continue;
        }
        // Asserted, since back() just below needs an entry; one more than before means that the
        // dialog came up once.
        ASSERT_EQ(dialogs.asked.size(), before + 1);
        const StatSettingsRequest &r = dialogs.asked.back();
        EXPECT_EQ(r.figtype, c.kind);
        EXPECT_FALSE(r.edit);
        // The dialog is given labels and not keys. The column without a name appears as "B", and
        // None comes last.
        EXPECT_EQ(r.datalist.labels, (QStringList{"Time", "B", "Current", "state", "None"}));
        EXPECT_EQ(r.settings, statDefaultSettings(c.kind));
        EXPECT_EQ(w->document()->data()->columns(), (QStringList{"Time", "B", "Current", "state"}));
        // What the dialog answered is stored as it stands, which is what lets a saved figure be
        // drawn again without asking.
        EXPECT_EQ(w->document()->settings().parm.dict("initdrawparm"), settingsOf(c.kind));
        // a hue legend stands beside the panels, not over them
        const auto *fig = dynamic_cast<StatFigure *>(w->document().get());
        if (c.legend && fig->grid()) {
            ASSERT_TRUE(fig->grid()->legend);
            for (plot::Axes *ax : fig->grid()->axes) {
                // An entry in the grid's axes may be null, so it is skipped. Otherwise the panel's
                // right edge must not pass that of the rectangle kept for the panels; 1e-9 allows
                // for rounding.
                if (ax) {
                    EXPECT_LE(ax->position().x1, fig->grid()->rect.x1 + 1e-9);
                }
            }
        }
    }
    // the violin starts with no y and no hue
    EXPECT_TRUE(isNone(statDefaultSettings("SNS_Violin").value("y")));
    EXPECT_TRUE(isNone(statDefaultSettings("SNS_Violin").value("hue")));
}

TEST(StatWindow, CancelAndRefusedSettingsLeaveNoFigure)
{
    Dialogs dialogs;
    const std::vector<int> before = plot::figureNumbers();
    // No answer is set yet, so this is the user's Cancel. It arrives as PlotCancelled, a type of
    // its own, so that a caller can tell it from an error.
    dialogs.useAnswer = true;
    EXPECT_THROW(open("SNS_PAIR"), PlotCancelled);
    // a label that names no column is refused before anything is drawn
    Dict bad = settingsOf("SNS_DIS");
    bad.insert("x", "Voltage");
    dialogs.answer = bad;
    EXPECT_THROW(open("SNS_DIS"), ValueError);
    EXPECT_EQ(plot::figureNumbers(), before);
    // regression without a Y column
    PlotInput in;
    // X alone is given. The regression has no dialog to ask for the missing column, so the launch
    // itself must refuse.
    in.data.set("X", {testSheet().getcolitem("A")});
    try {
        launchStatFigure("SNS_regplot", {}, in);
        ADD_FAILURE();
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "one X and Y must be selected at least!");
    }
    // a kind without an installed dialog says so
    installStatSettingsDialog("SNS_DIS", {});
    EXPECT_THROW(open("SNS_DIS"), ValueError);
    EXPECT_EQ(plot::figureNumbers(), before);
}

// A statistical figure of a large input is drawn as a job, once: the settings dialog's OK draws
// the figure the window then shows, the same picture as one drawn on the GUI thread. The progress
// dialog's Cancel leaves no figure: the regression opens none, and a dialog whose drawing was
// stopped hears so and stays open.
TEST(StatWindow, ALongFigureIsDrawnOnceAsAJobAndItsCancelLeavesNone)
{
    // Counts calls of the job's test hook. The dialogs are installed here and not through Dialogs
    // because this test needs the request's draw function.
    int jobs = 0;
    std::vector<QString> refusals;
    for (const char *name : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
        installStatSettingsDialog(name, [&, kind = QString(name)](QWidget *, const StatSettingsRequest &r) {
            // as the dialog's OK: the settings are drawn, and a refusal keeps the dialog open
            EXPECT_TRUE(r.draw);
            // An empty text means the settings were drawn; otherwise it is the reason for the
            // refusal. The handler then answers with no settings, as a dialog that stayed open and
            // was cancelled would.
            const QString why = r.draw ? r.draw(settingsOf(kind)) : QString();
            refusals.push_back(why);
            return why.isEmpty() ? std::optional<Dict>(settingsOf(kind)) : std::nullopt;
        });
    const std::size_t threshold = drawJobThreshold();
    const std::vector<int> figures = plot::figureNumbers();
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        // The reference picture, drawn before the threshold is lowered. The window is a temporary
        // and goes at the end of the statement, leaving the image.
        const QImage direct = open(kind)->fig()->renderImage();
        // With a threshold of 1 even the 200 rows of the test sheet are enough for a job.
        setDrawJobThreshold(1);
        setDrawJobStepForTests([&] { ++jobs; });
        const int before = jobs;
        auto w = open(kind);
        // Hook and threshold are put back before the assertions, so an assertion that ends the
        // test early doesn't leave them changed for others.
        setDrawJobStepForTests(nullptr);
        setDrawJobThreshold(threshold);
        ASSERT_TRUE(w);
        // One job for a figure that both the dialog and the window need: the window must take over
        // the drawing made on OK. Drawing again would count two.
        EXPECT_EQ(jobs, before + 1) << "drawn other than once as a job";
        EXPECT_TRUE(w->fig()->renderImage() == direct) << "the pictures differ";
        // The first drawing is not an edit, so there is nothing to undo.
        EXPECT_EQ(w->undoStack().count(), 0);
    }
    // a job lets go of its figure when it is deleted, once control is back in the event loop
    const auto settle = [&] {
        // Waits in the event loop, 500 times 10 ms or about five seconds at most, and stops as
        // soon as the figures match. The caller checks the result, since the loop also ends when
        // the time is up.
        for (int i = 0; i < 500 && plot::figureNumbers() != figures; ++i)
            QTest::qWait(10);
    };
    settle();
    EXPECT_EQ(plot::figureNumbers(), figures);

    // the job waits for the cancel, which a timer presses on the progress dialog's button
    setDrawJobThreshold(1);
    // Waits up to 2000 times 10 ms, about 20 seconds, so a cancel that doesn't arrive ends in a
    // failed check and not in a test that hangs.
    setDrawJobStepForTests([] {
        for (int i = 0; i < 2000 && !tvn::cancelRequested(); ++i)
            QThread::msleep(10);
    });
    QTimer press;
    press.setInterval(20);
    // Runs every 20 ms from the event loop, as the call that opens the figure doesn't return while
    // its dialog is up. Before the progress dialog is visible a tick does nothing and the next one
    // looks again.
    QObject::connect(&press, &QTimer::timeout, [] {
        if (auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget()))
            if (progress->isVisible())
                QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    });
    press.start();
    // The regression has no settings dialog to go back to, so a stopped drawing comes back as a
    // null window and not as an exception.
    EXPECT_FALSE(open("SNS_regplot"));
    refusals.clear();
    // Here the settings dialog hears the refusal first. Its handler then answers with no settings,
    // and that is what ends as PlotCancelled.
    EXPECT_THROW(open("SNS_DIS"), PlotCancelled);
    EXPECT_EQ(refusals, std::vector<QString>{"The drawing was stopped."});
    press.stop();
    setDrawJobStepForTests(nullptr);
    setDrawJobThreshold(threshold);
    // the stopped jobs end, and their figures go with them
    settle();
    EXPECT_EQ(plot::figureNumbers(), figures);
    // The handlers hold references to this test's local variables, so they must be removed before
    // it returns.
    for (const char *name : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
        installStatSettingsDialog(name, {});
}

TEST(StatWindow, FiguresReopenFromTheirFileWithEqualRecords)
{
    Dialogs dialogs;
    for (const QString &kind : kKinds) {
        SCOPED_TRACE(kind.toStdString());
        QTemporaryDir dir;
        auto w = open(kind);
        // an edit of the figure record travels with the file
        Dict opts = w->document()->settings().parm.dict("chartopts");
        opts.insert("facecolor", "#eeeeeeff");
        opts.insert("suptitle", QVariant::fromValue(Dict{{"label", "Events"}}));
        // The record is copied, changed and set as a whole; a change to the copy alone would not
        // reach the document.
        w->document()->settings().setChartopts(opts);
        w->setWindowTitle("a/b");
        auto scripted = std::make_shared<ScriptedDialogs>();
        w->setDialogs(scripted);
        // With no path given the window asks for one, and the scripted empty path is the Cancel.
        // The empty return value tells the caller that nothing was exported.
        EXPECT_EQ(w->exporttvnfig({}), QString());  // cancelled: nothing written
        EXPECT_EQ(scripted->asked, QStringList{"Export TVN Figure/a/b.tvnfig/Tarvena Figure File (*.tvnfig)"});
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
        const QString path = dir.filePath("fig.tvnfig");
        // A given path is used without asking and comes back as the result.
        EXPECT_EQ(w->exporttvnfig(path), path);

        // the title's "/" makes nested groups, the figure's the innermost
        h5::File file = h5::File::openRead(path);
        EXPECT_EQ(file.root().children(), QStringList{"a"});
        EXPECT_EQ(file.root().openGroup("a").children(), QStringList{"b"});
        EXPECT_EQ(h5::toVariant(h5::readAttribute(file.root().id(), "version")).toString(), "3.1.0");
        const h5::Group g = file.root().openGroup("a").openGroup("b");
        // The three attributes by which a reader can tell the kind of figure before it opens the
        // data.
        for (const auto &[attr, value] : std::vector<std::pair<const char *, QString>>{
                 {"figtype", kind}, {"figbackend", "sns"}, {"figobjtype", "2D"}})
            EXPECT_EQ(h5::toVariant(h5::readAttribute(g.id(), attr)).toString(), value) << attr;
        EXPECT_TRUE(g.hasChild("data"));
        EXPECT_TRUE(g.hasChild("htinfo"));

        Fig2DCoreSNS back(kind);
        back.info = Dict{{"itemname", "a/b"}};
        const std::size_t asked = dialogs.asked.size();
        back.loadfig(file, g);
        EXPECT_EQ(dialogs.asked.size(), asked);  // drawn without a dialog
        // Both records are compared as read back through the file, so the drawing settings and the
        // edited figure record must survive storing without a change of type.
        const Dict was = w->document()->settings().parm, is = back.document()->settings().parm;
        EXPECT_EQ(is.value("initdrawparm"), was.value("initdrawparm"));
        EXPECT_EQ(is.dict("chartopts"), was.dict("chartopts"));
        EXPECT_EQ(back.fig()->axes().size(), w->fig()->axes().size());
        EXPECT_EQ(back.fig()->sizeInches(), w->fig()->sizeInches());
        // The title was set in the record and not drawn in the first window by this test, so
        // finding it here shows that loading applies the record to the new figure.
        ASSERT_TRUE(back.fig()->suptitleText());
        EXPECT_EQ(back.fig()->suptitleText()->text(), "Events");
        EXPECT_EQ(back.document()->data()->names(), w->document()->data()->names());
        EXPECT_EQ(back.document()->data()->columns(), w->document()->data()->columns());
        EXPECT_EQ(back.info.value("itemname").toString(), "a/b");
        // a window holds one figure
        EXPECT_THROW(back.loadfig(file, g), ValueError);
    }
}

TEST(StatWindow, AFailedExportGoesToTheCallerAndFromTheMenuToTheBoundary)
{
    Dialogs dialogs;
    QStringList reports;
    // The reporter is global and writes into a local list, so it is cleared at the end of the
    // test, before that list goes.
    setErrorReporter([&](const ErrorReport &r) { reports << r.where + "/" + r.text; });
    QTemporaryDir dir;
    auto w = open("SNS_DIS");
    auto scripted = std::make_shared<ScriptedDialogs>();
    w->setDialogs(scripted);
    scripted->path = dir.filePath("no/such/folder/f.tvnfig");

    // asked for a name that cannot be written: the caller hears of it, nothing is shown
    EXPECT_ANY_THROW(w->exporttvnfig({}));
    EXPECT_ANY_THROW(w->exporttvnfig(scripted->path));
    EXPECT_TRUE(reports.isEmpty());
    // the menu action reports it through the boundary, no message box; the window goes on
    w->actioncontainer.value("actionexporttvnfig")->trigger();
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first().startsWith("export fig/"));
    EXPECT_TRUE(scripted->told.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(scripted->path));
    scripted->path = dir.filePath("f.tvnfig");
    // The same action again with a path that can be written: the earlier failure must leave
    // nothing behind that blocks it, and no second report comes.
    w->actioncontainer.value("actionexporttvnfig")->trigger();
    EXPECT_EQ(reports.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(scripted->path));
    setErrorReporter({});
}

TEST(StatWindow, AProjectSavesExportsAndReopensItsFiguresWithNoWindow)
{
    QTemporaryDir dir;
    Projecttree model("3.1.0");
    model.projectInit();
    model.initviewfolder();
    const Sheetgrid s = testSheet();
    // The documents are drawn and stored directly, without a window or a dialog, so the settings
    // are passed in where a dialog would have given them.
    auto violin = std::make_shared<StatFigure>("SNS_Violin");
    violin->draw(s, settingsOf("SNS_Violin"));
    auto reg = std::make_shared<StatFigure>("SNS_regplot");
    reg->drawRegression({s.getcolitem("A", true, false)}, {s.getcolitem("B", true, false)});
    for (const auto &[name, doc] :
         std::vector<std::pair<QString, std::shared_ptr<StatFigure>>>{{"v", violin}, {"r", reg}}) {
        auto record = std::make_shared<FigureRecord>();
        record->content = statContent(doc);
        model.addFigureItem(record, name);
        // Adding the item writes its name into the document's info; the test didn't set it.
        EXPECT_EQ(doc->info.value("itemname").toString(), name);
    }
    // an edit made on the document is what the project writes
    Dict edited = violin->record(StatRecord::Drawing);
    edited.insert("inner", "quartile");
    ASSERT_TRUE(violin->setRecord(StatRecord::Drawing, edited));

    const QString path = dir.filePath("Figure.tvnfigz");
    EXPECT_EQ(model.saveonefigfolderv2(path, *model.currentRoot()), QStringList());
    {
        h5::File file = h5::File::openRead(path);
        const auto back = StatFigure::read(file.root().openGroup("v"));
        EXPECT_EQ(back->record(StatRecord::Drawing), edited);
        EXPECT_EQ(back->data()->columns(), violin->data()->columns());
        EXPECT_EQ(StatFigure::read(file.root().openGroup("r"))->figtype(), "SNS_regplot");
    }
    model.updateviewfolder(model.currentRoot(), QStringLiteral("Figure"));
    // The item is exported by its name, which also becomes the file's: v.png at 50 dpi, and
    // v.tvnfig below, whose group is again called "v".
    model.exportonefig("v", Dict{{"path", dir.path()}, {"format", ".png"}, {"dpi", 50}}, false);
    EXPECT_GT(QFileInfo(dir.filePath("v.png")).size(), 0);
    model.exportonefig("v", Dict{{"path", dir.path()}, {"format", ".tvnfig"}}, false);
    h5::File one = h5::File::openRead(dir.filePath("v.tvnfig"));
    EXPECT_EQ(StatFigure::read(one.root().openGroup("v"))->record(StatRecord::Drawing), edited);
}

TEST(StatWindow, ProjectGroupsOfSeveralFiguresReopenEach)
{
    Dialogs dialogs;
    QTemporaryDir dir;
    const QString path = dir.filePath("p.tvnfigz");
    std::vector<Dict> records;
    {
        h5::File file = h5::createPyTablesFile(path);
        for (const QString &kind : kKinds) {
            auto w = open(kind);
            w->getsavefigIO(file, h5::createPyGroup(file.root(), kind));
            // The windows are gone by the time the file is read, so their records are kept for the
            // comparison, in the order of kKinds.
            records.push_back(w->document()->settings().parm);
        }
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    for (qsizetype i = 0; i < kKinds.size(); ++i) {
        Fig2DCoreSNS back(kKinds[i]);
        back.loadfig(file, file.root().openGroup(kKinds[i]));
        EXPECT_EQ(back.document()->settings().parm, records[std::size_t(i)]) << kKinds[i].toStdString();
    }
}

TEST(StatWindow, BadStoredRecordsAreRefusedAndChangeNothing)
{
    Dialogs dialogs;
    struct Case {
        const char *what;
        QString kind;
        // Changes one thing in a group that was written correctly, so that a refusal can be put
        // down to that change.
        std::function<void(const h5::Group &)> spoil;
    };
    // Reads the record, lets the caller edit it and writes it back whole, as the attribute holds
    // all the settings in one value.
    auto setParm = [](const h5::Group &g, const std::function<void(Dict &)> &edit) {
        Dict p = plotparmOf(g);
        edit(p);
        h5::writeAttribute(g.id(), "plotparm", h5::fromVariant(p.toVariant()));
    };
    auto setDraw = [setParm](const QString &key, const QVariant &value) {
        // The returned function runs later, when key and value of this call are gone, so it holds
        // copies. The inner one runs at once inside it and can use references.
        return [=](const h5::Group &g) {
            setParm(g, [&](Dict &p) {
                Dict d = p.dict("initdrawparm");
                d.insert(key, value);
                p.insert("initdrawparm", d.toVariant());
            });
        };
    };
    // The same for the figure record: the size, title and colours kept in chartopts, and not the
    // settings of the drawing.
    auto setOpts = [setParm](const QString &key, const QVariant &value) {
        return [=](const h5::Group &g) {
            setParm(g, [&](Dict &p) {
                Dict d = p.dict("chartopts");
                d.insert(key, value);
                p.insert("chartopts", d.toVariant());
            });
        };
    };
    // The rows go from single values through whole parts of the record to the attribute and the
    // tables. Each needs a file of its own, since the damage stays in it.
    const std::vector<Case> cases = {
        {"unknown setting", "SNS_DIS", setDraw("exec", "os.system")},
        {"label of no column", "SNS_Violin", setDraw("y", "Voltage")},
        {"wrong type", "SNS_PAIR", setDraw("height", "tall")},
        {"out of bounds", "SNS_Violin", setDraw("gridsize", 1e9)},
        {"settings on the regression", "SNS_regplot",
         [setParm](const h5::Group &g) {
             setParm(g, [](Dict &p) { p.insert("initdrawparm", Dict{{"x", "A"}}.toVariant()); });
         }},
        {"no drawing settings", "SNS_PAIR",
         [setParm](const h5::Group &g) { setParm(g, [](Dict &p) { p.insert("initdrawparm", QVariant()); }); }},
        {"no chartopts", "SNS_DIS",
         [setParm](const h5::Group &g) { setParm(g, [](Dict &p) { p.remove("chartopts"); }); }},
        {"unknown figure key", "SNS_DIS", setOpts("dpi", 1000)},
        {"huge canvas", "SNS_Violin", setOpts("figsize", QVariantList{10000.0, 10.0})},
        {"no plotparm", "SNS_PAIR", [](const h5::Group &g) { H5Adelete(g.id(), "plotparm"); }},
        {"no header table", "SNS_DIS", [](const h5::Group &g) { g.removeChild("htinfo"); }},
        {"no data table", "SNS_regplot", [](const h5::Group &g) { g.removeChild("data"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GoodGroup good(c.kind);
        c.spoil(good.group);
        // Taken after the good group was written, whose window has closed, so any number that is
        // added later comes from the load.
        const std::vector<int> before = plot::figureNumbers();
        Fig2DCoreSNS back(c.kind);
        // A failed load must leave the window as it was made: no figure, document or canvas, and
        // none registered either.
        EXPECT_THROW(back.loadfig(good.file, good.group), Error);
        EXPECT_FALSE(back.fig());
        EXPECT_FALSE(back.document());
        EXPECT_FALSE(back.canvas());
        EXPECT_EQ(plot::figureNumbers(), before);
    }
}

TEST(StatWindow, ClipboardHoldsTheFigureAsSvgTextAndA600DpiImage)
{
    Dialogs dialogs;
    auto w = open("SNS_Violin");
    w->copytoAi();
    const QString svg = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(svg.startsWith("<?xml"));
    // The labels are text elements, so they stay text that can be edited in a drawing program and
    // are not turned into outlines.
    EXPECT_TRUE(svg.contains("<text"));
    w->copyasbitmap();
    const QImage image = QGuiApplication::clipboard()->image();
    const QSizeF in = w->fig()->sizeInches();
    // The size follows the figure's inches at 600 dpi, whatever its own dpi is. The product is cut
    // off and not rounded: 3.15 x 600 = 1890, while 1889.8 gives 1889.
    EXPECT_EQ(image.size(), QSize(int(in.width() * 600), int(in.height() * 600)));
}

TEST(StatWindow, MenuAndToolBarComeFromTheirTables)
{
    Dialogs dialogs;
    auto w = open("SNS_DIS");
    EXPECT_EQ(menuTexts(w->figmenu()),
              (QStringList{"Copy To Ai", "Copy as Bitmap", "refreash", "export fig", "Plot Setup"}));
    for (QAction *a : w->figmenu()->actions())
        EXPECT_EQ(a->toolTip(), a->text());
    // The tool bar holds other actions too, so each is kept only if barActions() has that very
    // action under its object name. The order is that of the bar.
    QStringList bar, checkable;
    for (QAction *a : static_cast<QWidget *>(w->toolbar())->actions())
        if (w->toolbar()->barActions().value(a->objectName()) == a) {
            bar << a->objectName();
            if (a->isCheckable())
                checkable << a->objectName();
        }
    EXPECT_EQ(bar, (QStringList{"Home", "Back", "Forward", "Pan", "Zoom", "Subplots", "actionSetup",
                                "actionsave_figure", "actionautoscale"}));
    EXPECT_EQ(checkable, (QStringList{"Pan", "Zoom"}));
    // Menu and bar list 5 and 9 actions above, 14 together, while the container has 13.
    EXPECT_EQ(w->actioncontainer.size(), 4 + 9);

    // a single right press opens the menu; not while panning
    w->resize(700, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    auto menuOpened = [&](Qt::MouseButton button) {
        bool opened = false, looked = false;
        // A menu opened by the press may hold up the code in its own event loop, so the look is
        // queued beforehand. It runs inside that loop, closes the menu and lets the press return.
        QTimer::singleShot(0, [&] {
            looked = true;
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                opened = true;
                menu->close();
            }
        });
        const QPoint at(canvas->width() / 2, canvas->height() / 2);
        QMouseEvent e(QEvent::MouseButtonPress, at, canvas->mapToGlobal(at), button, button, {});
        QApplication::sendEvent(canvas, &e);
        QMouseEvent up(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), button, Qt::NoButton, {});
        QApplication::sendEvent(canvas, &up);
        // Where no menu opened, the queued look has not run yet. It must run before the function
        // returns, since it writes to the variables of this call.
        while (!looked)
            QCoreApplication::processEvents();
        return opened;
    };
    EXPECT_TRUE(menuOpened(Qt::RightButton));
    EXPECT_FALSE(menuOpened(Qt::LeftButton));
    // Pan uses the right button to zoom, so the menu has to stay away while it is on. The second
    // trigger turns it off again.
    w->actioncontainer.value("Pan")->trigger();
    EXPECT_FALSE(menuOpened(Qt::RightButton));
    w->actioncontainer.value("Pan")->trigger();
    w->closewithoutconfirm = true;
}

TEST(StatWindow, ClosingAsksAndSignalsOnce)
{
    Dialogs dialogs;
    auto w = open("SNS_Violin");
    w->setWindowTitle("fiddlechart7");
    auto scripted = std::make_shared<ScriptedDialogs>();
    w->setDialogs(scripted);
    int closes = 0;
    // Called with the window's info and its title at that moment, by which the owner can find the
    // item; the count shows how often.
    w->closeSignal = [&](const Dict &info, const QString &title) {
        ++closes;
        EXPECT_EQ(info.value("itemname").toString(), "f");
        EXPECT_EQ(title, "fiddlechart7");
    };
    w->show();
    const int number = w->fig()->number();
    scripted->answer = false;
    // The answer No keeps the window open: close() reports false and no signal goes out.
    EXPECT_FALSE(w->close());
    EXPECT_EQ(scripted->asked, QStringList{"Close/Delete the current figure!"});
    EXPECT_EQ(closes, 0);
    scripted->answer = true;
    EXPECT_TRUE(w->close());
    EXPECT_EQ(closes, 1);
    // This local list hides the helper open() for the rest of the test. Closing must also take the
    // figure's number out of the registry.
    const std::vector<int> open = plot::figureNumbers();
    EXPECT_EQ(std::find(open.begin(), open.end(), number), open.end());
    // Closing a window that is already closed succeeds, but must neither signal again nor count as
    // a second close.
    EXPECT_TRUE(w->close());
    EXPECT_EQ(closes, 1);
}

TEST(StatWindow, EditingDrawsNewSettingsAsOneUndoStep)
{
    Dialogs dialogs;
    auto w = open("SNS_Violin");
    auto scripted = std::make_shared<ScriptedDialogs>();
    w->setDialogs(scripted);
    // A copy, since the document's settings change with the edit and this is what undo is compared
    // with.
    const Dict first = *w->document()->drawSettings();
    plot::Figure *firstFig = w->fig();

    // the same settings, or Cancel: nothing
    EXPECT_FALSE(w->editfigure());
    dialogs.useAnswer = true;
    // Now answer is in use but empty, which is Cancel.
    EXPECT_FALSE(w->editfigure());
    EXPECT_EQ(w->undoStack().count(), 0);
    ASSERT_FALSE(dialogs.asked.empty());
    // Unlike on opening, the request is marked as an edit and starts from the figure's present
    // settings, not from the defaults.
    EXPECT_TRUE(dialogs.asked.back().edit);
    EXPECT_EQ(dialogs.asked.back().settings, first);

    Dict edited = first;
    // x goes from a column to None, so the edit changes which data is drawn as well as how it
    // looks.
    edited.insert("x", QVariant());
    edited.insert("inner", "quartile");
    dialogs.answer = edited;
    EXPECT_TRUE(w->editfigure());
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_EQ(*w->document()->drawSettings(), edited);
    EXPECT_EQ(w->document()->settings().parm.dict("initdrawparm"), edited);
    // An edit draws a new figure and does not change the old one. Undo brings back the very same
    // object, so the step has to keep it alive in the meantime.
    EXPECT_NE(w->fig(), firstFig);
    w->undoStack().undo();
    EXPECT_EQ(*w->document()->drawSettings(), first);
    EXPECT_EQ(w->fig(), firstFig);
    w->undoStack().redo();
    EXPECT_EQ(*w->document()->drawSettings(), edited);
    // each drawing is shown anew in the host form's box: its tool bar over its scroll area, the
    // actions of the one before gone with it
    EXPECT_EQ(w->objectName(), "BaseForm");
    // Two entries after an edit, an undo and a redo: each drawing replaced the bar and the scroll
    // area of the one before it.
    ASSERT_EQ(w->verticalLayout->count(), 2);
    EXPECT_EQ(w->verticalLayout->itemAt(0)->widget(), static_cast<QWidget *>(w->toolbar()));
    EXPECT_EQ(w->verticalLayout->itemAt(1)->widget(), static_cast<QWidget *>(w->scrollArea()));
    EXPECT_EQ(w->actioncontainer.size(), 4 + 9);
    EXPECT_EQ(w->findChildren<QAction *>("actioncopytoAi").size(), 1);

    // settings the drawing refuses: a message, no step, the figure stays
    Dict refused = edited;
    // A value the violin doesn't know. The refusal comes from the drawing, after the dialog has
    // answered, so the old figure must still be there to show.
    refused.insert("scale", "volume");
    dialogs.answer = refused;
    plot::Figure *kept = w->fig();
    EXPECT_FALSE(w->editfigure());
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_EQ(w->fig(), kept);
    // This test's first message; the same list grows to two and three below, so the order of these
    // parts matters.
    ASSERT_EQ(scripted->told.size(), 1);

    // no dialog for the kind: the editor is not available
    installStatSettingsDialog("SNS_Violin", {});
    EXPECT_FALSE(w->editfigure());
    EXPECT_EQ(scripted->told.size(), 2);
    EXPECT_TRUE(scripted->told.last().contains("not available"));
    // the regression figure has no settings to edit
    auto r = open("SNS_regplot");
    r->setDialogs(scripted);
    EXPECT_FALSE(r->editfigure());
    EXPECT_EQ(scripted->told.size(), 3);
}

// The window's actions are made once: an edit, its undo and redo draw a new canvas and tool bar,
// but the actions stay, in the language they were made in, and Pan stays on.
TEST(StatWindow, EditsKeepTheActionsTheirTextsAndPanThroughALanguageSwitch)
{
    Dialogs dialogs;
    auto w = open("SNS_Violin");
    w->resize(700, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Menu texts and the text and tool tip of each visible bar action in one list, so that a
    // single comparison covers them all. The tool bar is fetched at each call because an edit
    // replaces it.
    auto shown = [&] {
        QStringList out = menuTexts(w->figmenu());
        for (QAction *a : static_cast<QWidget *>(w->toolbar())->actions())
            if (a->isVisible())
                out << a->text() + "|" + a->toolTip();
        return out;
    };
    const QStringList texts = shown();
    // Checks the starting point: without the original texts in the list, the comparisons below
    // would say little about the language.
    ASSERT_TRUE(texts.contains("Left button pans, Right button zooms|Left button pans, Right button zooms"));
    QAction *pan = w->actioncontainer.value("Pan");
    ASSERT_TRUE(pan);
    // A click on the button and not a trigger of the action, so that the button's link to the
    // action is tested too.
    QTest::mouseClick(w->toolbar()->widgetForAction(pan), Qt::LeftButton);
    ASSERT_TRUE(pan->isChecked());
    ASSERT_EQ(w->toolbar()->mode(), "pan/zoom");

    tvn::testing::MarkingTranslator chinese({"Fig2DCore"});
    QCoreApplication::installTranslator(&chinese);
    // A language change reaches the windows as an event, so the queue is run before the edit.
    QCoreApplication::processEvents();
    Dict edited = *w->document()->drawSettings();
    edited.insert("inner", "quartile");
    dialogs.useAnswer = true;
    dialogs.answer = edited;
    ASSERT_TRUE(w->editfigure());
    // Taken after the edit, so undo and redo are held to the same action objects; pan was fetched
    // before it and covers the edit itself.
    const QList<QAction *> actions = w->actioncontainer.values();
    // The edit was made above, so its turn only runs the checks; the other two first move the undo
    // stack.
    for (const char *step : {"edit", "undo", "redo"}) {
        SCOPED_TRACE(step);
        if (QLatin1String(step) == "undo")
            w->undoStack().undo();
        else if (QLatin1String(step) == "redo")
            w->undoStack().redo();
        QCoreApplication::processEvents();
        EXPECT_EQ(shown(), texts);
        EXPECT_EQ(w->actioncontainer.values(), actions);
        EXPECT_TRUE(pan->isChecked());
        EXPECT_EQ(w->toolbar()->mode(), "pan/zoom");
        // The new bar must hold the old Pan action itself. A second one would have its own checked
        // state and text.
        EXPECT_EQ(w->toolbar()->barActions().value("Pan"), pan);
    }
    QCoreApplication::removeTranslator(&chinese);
    // the new tool bar's Pan runs: a click turns the mode off again
    QTest::mouseClick(w->toolbar()->widgetForAction(pan), Qt::LeftButton);
    // One click turns Pan off, so the action drives the new bar once; if it were connected twice,
    // the mode would switch twice and end where it began.
    EXPECT_FALSE(pan->isChecked());
    EXPECT_EQ(w->toolbar()->mode(), "");
    w->closewithoutconfirm = true;
}

// Opened into a document area whose windows are shown maximised, a statistical window fills the
// area's viewport as a chart window does, whether the area is smaller or larger than its figure.
TEST(StatWindow, OpenedWhileAnotherIsMaximisedItFillsTheDocumentArea)
{
    Dialogs dialogs;
    // One area smaller and one larger than the figures, since a figure keeps its own pixel size
    // and the window must fit the area and not the figure.
    for (const QSize room : {QSize(500, 400), QSize(1800, 1300)}) {
        QMdiArea area;
        area.resize(room);
        area.show();
        std::vector<std::pair<QString, QWidget *>> windows;
        // The windows are handed over as plain pointers: once in the area, each belongs to its
        // subwindow and goes with it when the area ends.
        for (const QString &kind : kKinds)
            windows.emplace_back(kind, open(kind).release());
        auto chart = std::make_unique<Fig2DCore>();
        chart->buildgridspec(1, 1, true);
        windows.emplace_back("chart", chart.release());
        // The windows stay open, so from the second on each one is added while the one before it
        // is maximised.
        for (const auto &[name, widget] : windows) {
            // as the workbench opens a window: added, shown, placed, then maximised by the user
            QMdiSubWindow *sub = area.addSubWindow(widget);
            widget->show();
            placeSubWindow(sub);
            sub->showMaximized();
            // Maximising takes effect through queued events, so they are run before the geometry
            // is read.
            QApplication::processEvents();
            EXPECT_TRUE(sub->isMaximized()) << name.toStdString();
            EXPECT_EQ(sub->geometry(), area.viewport()->rect()) << name.toStdString() << " in " << room.width();
        }
    }
}
