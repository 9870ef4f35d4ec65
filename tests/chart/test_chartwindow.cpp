// The chart window offscreen: every edit is one undo step that undo and redo replay exactly, a
// failing edit leaves no step, drops follow their rules, the canvas picks what Delete removes,
// closing asks through the dialog seam, and a written figure file opens in a new window.
#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errorboundary.h"

#include "base/errors.h"
#include "base/executor.h"
#include "base/pyrepr.h"
#include "chart/canvaseditor.h"
#include "chart/chartcore.h"
#include "chart/elementeditors.h"
#include "chart/figeditors.h"
#include "chart/figtextdialog.h"
#include "chart/hostdialogs.h"
#include "chart/plotcharts.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/guides.h"
#include "config/prefstore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "loggedwarnings.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "plotcanvas/canvas.h"
#include "plottedchart.h"
#include "progresscancel.h"

using namespace tvn;
using namespace tvn::config;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// What reaches the error boundary's reporter while it lives ("where/text").
struct ReportsTold {
    QStringList reports;
    ReportsTold()
    {
        setErrorReporter([this](const ErrorReport &r) { reports << r.where + "/" + r.text; });
    }
    ~ReportsTold() { setErrorReporter({}); }
};

// Answers the window's questions without a user and remembers what it was told.
class ScriptedDialogs : public UserDialogs {
public:
    bool answer = true;
    QString path;
    QStringList asked, told;
    int question(QWidget *, const QString &title, const QString &text, int) override
    {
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
        asked << caption + "/" + proposed + "/" + filter;
        return path;
    }
};

// Everything an edit may change, as text: axes, their elements with records, titles, limits.
std::string describe(Fig2DCore &w)
{
    QStringList out;
    Chartsettings &s = w.settings();
    for (auto a = s.axs.begin(); a != s.axs.end(); ++a) {
        plot::Axes *ax = a.value()->ax;
        QStringList els;
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e)
            els << e.key() + "=" + e.value()->plotparm().value("linecolor").toString() + "/" +
                       QString::number(e.value()->plotparm().value("linewidth").toDouble());
        out << QStringLiteral("%1[%2] title=%3 lines=%4 figaxes=%5 lim=%6,%7,%8,%9")
                   .arg(a.key(), els.join(","), ax->titleText())
                   .arg(ax->lines().size())
                   .arg(w.fig()->axes().size())
                   .arg(ax->xlim().first)
                   .arg(ax->xlim().second)
                   .arg(ax->ylim().first)
                   .arg(ax->ylim().second);
    }
    return out.join(";\n").toStdString();
}

// The window's editors, with new reference lines and spans placed where the window proposes
// instead of asking through their dialogs.
class AnswersGuides : public FigEditorHost {
public:
    std::optional<Dict> guideParameters(QWidget *, const QString &, const Dict &record) override { return record; }
};

std::unique_ptr<Fig2DCore> twoAxesChart()
{
    auto w = std::make_unique<Fig2DCore>();
    w->setEditorHost(std::make_shared<AnswersGuides>());
    w->buildgridspec(1, 2, true);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    w->settings().addartist("ax0", "line0", c);
    w->treeInit();
    return w;
}

QStringList treeTexts(QTreeWidget *tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << (*it)->text(0);
    return out;
}

// A double click on a tree node as the window system gives it: press and release, then the
// double click.
void doubleClickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    const QPoint at = tree->visualItemRect(item).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
}

}  // namespace

TEST(ChartWindow, EveryEditIsOneStepThatUndoAndRedoReplay)
{
    using Edit = std::function<bool(Fig2DCore &)>;
    const std::vector<std::pair<const char *, Edit>> edits = {
        {"add element",
         [](Fig2DCore &w) {
             return !w.addartist("ax1", "line0", [](plot::Axes *ax) {
                          return Xycurve::create(ax, {0, 1}, {1, 0}, {});
                      }).isEmpty();
         }},
        // drawn before it came: the undone view is fitted to the curve that stays
        {"add drawn element",
         [](Fig2DCore &w) {
             return !w.addartist("ax0", "line1", Xycurve::create(w.settings().axesItem("ax0").ax, {0, 5}, {1, -2}, {}))
                         .isEmpty();
         }},
        {"delete element", [](Fig2DCore &w) { return w.deleteartist("ax0", "line0"); }},
        {"drop copy", [](Fig2DCore &w) { return !w.dropElement("ax0,line0", "ax1").isEmpty(); }},
        {"twin", [](Fig2DCore &w) { return !w.addTwin("ax0", "y").isEmpty(); }},
        {"delete axes", [](Fig2DCore &w) { return w.deleteaxes("ax0"); }},
        {"axes record",
         [](Fig2DCore &w) {
             Dict rec = w.getaxparm("ax0");
             Dict face = rec.dict("faceparm");
             face.insert("title", "edited");
             rec.insert("faceparm", face.toVariant());
             return w.applyAxesRecord(rec, "ax0");
         }},
        {"element record",
         [](Fig2DCore &w) {
             return w.applyElementRecord("ax0", "line0", Dict{{"color", "red"}, {"linewidth", 4.0}});
         }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        auto w = twoAxesChart();
        const std::string before = describe(*w);
        ASSERT_TRUE(edit(*w));
        const std::string after = describe(*w);
        EXPECT_NE(before, after);
        EXPECT_EQ(w->undoStack().count(), 1);
        for (int round = 0; round < 2; ++round) {
            w->undoStack().undo();
            EXPECT_EQ(describe(*w), before);
            w->undoStack().redo();
            EXPECT_EQ(describe(*w), after);
        }
        // the tree follows the registry after every step
        QStringList nodes = {"Figure"};
        for (auto a = w->settings().axs.begin(); a != w->settings().axs.end(); ++a)
            nodes << a.key() << a.value()->elements.keys();
        EXPECT_EQ(treeTexts(w->tree()), nodes);
    }
}

TEST(ChartWindow, FailingEditsLeaveNoStepAndSayWhy)
{
    auto w = twoAxesChart();
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    ReportsTold told;
    const std::string before = describe(*w);
    EXPECT_FALSE(w->applyElementRecord("ax0", "line0", Dict{{"color", "red"}, {"linestyle", "wiggly"}}));
    EXPECT_FALSE(w->deleteartist("ax0", "nope"));
    Dict rec = w->getaxparm("ax0");
    Dict x = rec.dict("xaxisparm");
    x.insert("xlocator", "NoLocator");
    rec.insert("xaxisparm", x.toVariant());
    EXPECT_FALSE(w->applyAxesRecord(rec, "ax0"));
    EXPECT_FALSE(w->deleteaxes("ax0") && w->deleteaxes("ax1"));
    w->undoStack().undo();
    EXPECT_EQ(describe(*w), before);
    EXPECT_EQ(w->undoStack().count(), 1);  // only the first axes removal took place
    EXPECT_EQ(told.reports.size(), 4);
    EXPECT_TRUE(told.reports.last().contains("Only one ax exists, you could delete this figure directly!"));
}

TEST(ChartWindow, DropsFollowTheirRules)
{
    auto w = twoAxesChart();
    EXPECT_EQ(w->dropElement("ax0,line0", "ax0"), "");  // onto its own axes
    EXPECT_EQ(w->dropElement("ax0", "ax1"), "");        // not an element
    EXPECT_EQ(w->dropElement("ax0,line9", "ax1"), "");
    EXPECT_EQ(w->dropElement("ax0,line0", "ax7"), "");
    EXPECT_EQ(w->undoStack().count(), 0);
    // a copy of a copy keeps going: the holder is emptied after each paste
    EXPECT_EQ(w->dropElement("ax0,line0", "ax1"), "line0");
    EXPECT_EQ(w->dropElement("ax0,line0", "ax1"), "line1");
    EXPECT_EQ(w->pasteartist("ax1"), "");
    EXPECT_EQ(w->settings().axesItem("ax1").ax->lines().size(), 2u);
    EXPECT_EQ(w->selection().childitem, "line1");
    // the tree's own drop pastes the element its drag start took, into the current node's axes
    emit w->tree()->startcopyrtist(Dict{{"rootitem", "ax1"}, {"childitem", "line1"}});
    w->tree()->setCurrentItem(w->tree()->findItems("ax0", Qt::MatchExactly | Qt::MatchRecursive).value(0));
    w->tree()->acceptDrop(w->tree(), "ax1,line1");
    EXPECT_EQ(w->settings().axesItem("ax0").elements.keys(), (QStringList{"line0", "line1"}));
}

TEST(ChartWindow, ANewFigureSizeResizesTheCanvasAndAnUndoPutsItBack)
{
    auto w = twoAxesChart();
    w->undoStack().clear();
    w->resize(1000, 700);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    plotcanvas::FigureCanvas *canvas = w->canvas();
    const QSize before = canvas->size();
    EXPECT_EQ(before, QSize(472, 394));  // 12 x 10 cm at 100 pixels per inch

    // the canvas editor from the tree: the user types a width of 6 inches and applies it
    doubleClickNode(w->tree(), w->tree()->topLevelItem(0));
    auto *host = w->findChild<CanvasParmSetter *>();
    ASSERT_TRUE(host);
    QDoubleSpinBox *width = host->setwidget()->figwidth;
    width->setFocus();
    width->selectAll();
    QTest::keyClicks(width, "15.24");
    host->bt_apply->click();
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_EQ(canvas->size(), QSize(600, 394));

    // a click where the resized figure shows the curve picks it (the image is drawn one pixel
    // per figure pixel at 100 dpi)
    ASSERT_TRUE(canvas->draw());
    ASSERT_EQ(w->fig()->dpi(), 100);
    const QPointF display = w->settings().axesItem("ax0").ax->transData()->map(QPointF(2, 4));
    const QPoint shown(int(std::lround(display.x())), int(std::lround(w->fig()->heightPx() - display.y())));
    std::vector<plot::ArtistPtr> picked;
    canvas->mplConnectPick([&](const plotcanvas::PickEvent &p) { picked.push_back(p.artist); });
    QTest::mouseClick(canvas, Qt::LeftButton, {}, shown);
    const std::vector<plot::ArtistPtr> curve = w->settings().getartist("ax0", "line0")->artists();
    ASSERT_FALSE(curve.empty());
    EXPECT_NE(std::find(picked.begin(), picked.end(), curve[0]), picked.end());

    // Ctrl+Z in the window gives the old size back to figure and canvas alike
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(w->undoStack().index(), 0);
    EXPECT_EQ(canvas->size(), before);
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, ClosingAsksOnceAndSignalsOnce)
{
    for (const bool confirmed : {false, true}) {
        auto w = twoAxesChart();
        auto dialogs = std::make_shared<ScriptedDialogs>();
        dialogs->answer = confirmed;
        w->setDialogs(dialogs);
        w->info.insert("itemname", "chart1");
        int emitted = 0;
        w->closeSignal = [&](const Dict &info, const QString &) {
            ++emitted;
            EXPECT_EQ(info.value("itemname").toString(), "chart1");
        };
        w->show();
        EXPECT_EQ(w->close(), confirmed);
        EXPECT_EQ(dialogs->asked, QStringList{"Close/Delete the current figure!"});
        EXPECT_EQ(emitted, confirmed ? 1 : 0);
        w->closewithoutconfirm = true;
        w->close();
        EXPECT_EQ(emitted, 1);
        EXPECT_EQ(dialogs->asked.size(), 1);
    }
    // the workspace closing every window (a new project) marks charts so, and nothing is asked;
    // neither is it for a chart whose window is no longer shown (the program ending)
    for (const bool marked : {true, false}) {
        auto w = twoAxesChart();
        auto dialogs = std::make_shared<ScriptedDialogs>();
        dialogs->answer = false;
        w->setDialogs(dialogs);
        if (marked) {
            w->show();
            w->setProperty("closewithoutconfirm", true);
        }
        EXPECT_TRUE(w->close());
        EXPECT_TRUE(dialogs->asked.isEmpty());
    }
}

TEST(ChartWindow, ActionsComeFromOneTable)
{
    auto w = twoAxesChart();
    const QList<QAction *> canvasMenu = w->findChild<QMenu *>("figmenu")->actions();
    ASSERT_EQ(canvasMenu.size(), 9);
    EXPECT_EQ(canvasMenu.first()->text(), "Copy To Ai");
    EXPECT_EQ(canvasMenu.last()->text(), "Plot Setup");
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    // paste before any copy says so; copy then paste onto a chart of the same shape works
    copiedSettings().reset();
    w->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(dialogs->told, QStringList{"Paste Error/Not parm have in copy."});
    Dict titled = w->getaxparm("ax1");
    Dict face = titled.dict("faceparm");
    face.insert("title", "source");
    titled.insert("faceparm", face.toVariant());
    ASSERT_TRUE(w->applyAxesRecord(titled, "ax1"));
    w->findChild<QAction *>("actioncopyallchartopts")->trigger();
    auto other = twoAxesChart();
    other->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(other->settings().axesItem("ax1").ax->titleText(), "source");
    other->undoStack().undo();
    EXPECT_EQ(other->settings().axesItem("ax1").ax->titleText(), "");
}

TEST(ChartWindow, PasteAllSetupTakesWhatTheSourceShowsAtThePaste)
{
    auto source = twoAxesChart();
    const auto retitle = [&](const QString &title) {
        Dict rec = source->getaxparm("ax1");
        Dict face = rec.dict("faceparm");
        face.insert("title", title);
        rec.insert("faceparm", face.toVariant());
        ASSERT_TRUE(source->applyAxesRecord(rec, "ax1"));
    };
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();
    // changed after the copy, then closed: the paste still takes the change
    retitle("after the copy");
    auto target = twoAxesChart();
    target->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(target->settings().axesItem("ax1").ax->titleText(), "after the copy");
    retitle("as it closed");
    source->setProperty("closewithoutconfirm", true);
    source.reset();
    auto third = twoAxesChart();
    third->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(third->settings().axesItem("ax1").ax->titleText(), "as it closed");
    copiedSettings().reset();
}

// "paste all setup" hands over the records the source stores: an axes the user never set up
// passes nothing, however it is titled on screen; a reference line or span takes the source's
// look and stays where the target has it.
TEST(ChartWindow, PasteAllSetupTakesStoredAxesRecordsAndOnlyTheLookOfGuides)
{
    auto make = [](double at, const char *colour, double from, const char *fill) {
        auto w = twoAxesChart();
        const QString line = w->addGuide("line", "ax0"), span = w->addGuide("span", "ax0");
        EXPECT_TRUE(w->applyElementRecord("ax0", line, Dict{{"pos", at}, {"linecolor", colour}}));
        EXPECT_TRUE(w->applyElementRecord("ax0", span, Dict{{"xmin", from}, {"xmax", from + 0.5}, {"fc", fill}}));
        w->closewithoutconfirm = true;
        return w;
    };
    auto source = make(0.5, "#0000ffff", 0.25, "#00ff0080");
    Dict titled = source->getaxparm("ax0");
    Dict face = titled.dict("faceparm");
    face.insert("title", "stored");
    titled.insert("faceparm", face.toVariant());
    ASSERT_TRUE(source->applyAxesRecord(titled, "ax0"));
    source->settings().axesItem("ax1").ax->setTitle("on screen only");
    ASSERT_TRUE(isNone(source->settings().axesparm("ax1")));
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();

    auto target = make(1.5, "#ff0000ff", 1.0, "#ffa50080");
    const Dict lineBefore = target->settings().getartist("ax0", "infline1")->plotparm();
    target->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(target->settings().axesItem("ax0").ax->titleText(), "stored");
    EXPECT_EQ(target->settings().axesItem("ax1").ax->titleText(), "");
    EXPECT_TRUE(isNone(target->settings().axesparm("ax1")));
    const Dict line = target->settings().getartist("ax0", "infline1")->plotparm();
    EXPECT_EQ(line.value("pos").toDouble(), 1.5);
    EXPECT_EQ(line.value("linecolor").toString(), "#0000ffff");
    const Dict span = target->settings().getartist("ax0", "infspan1")->plotparm();
    EXPECT_EQ(span.value("xmin").toDouble(), 1.0);
    EXPECT_EQ(span.value("xmax").toDouble(), 1.5);
    EXPECT_EQ(span.value("fc").toString(), "#00ff0080");
    // the paste is one step, which takes the look back
    target->undoStack().undo();
    EXPECT_TRUE(
        pyEqual(target->settings().getartist("ax0", "infline1")->plotparm().toVariant(), lineBefore.toVariant()));
    copiedSettings().reset();
}

// A chart whose stored figure record holds little (the toolbox's spectrum and event charts hold
// only "autolayout") takes the source's whole figure record from "paste all setup" when the grids
// agree; across grids of other shapes it takes size, face colour and spacing, and the keys it
// already holds, but not the source's grid ratios, which fit only the source's grid.
TEST(ChartWindow, PasteAllSetupGivesTheFigureRecordToAChartThatHoldsFewKeys)
{
    auto source = twoAxesChart();
    source->settings().setChartopts(
        Dict{{"facecolor", "#ffeeddff"}, {"figsize", QVariantList{25.4, 12.7}}, {"wspace", 0.4}});
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();

    auto spectrum = twoAxesChart();
    spectrum->settings().setSubplotsparm(Dict{{"autolayout", true}});
    ASSERT_EQ(spectrum->settings().chartopts().keys(), QStringList{"autolayout"});
    const QSizeF before = spectrum->fig()->sizeInches();
    spectrum->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(spectrum->fig()->facecolor().toString(), "#ffeeddff");
    EXPECT_EQ(spectrum->fig()->sizeInches(), QSizeF(10, 5));
    EXPECT_EQ(spectrum->settings().chartopts().value("facecolor").toString(), "#ffeeddff");
    EXPECT_FALSE(spectrum->settings().chartopts().value("autolayout").toBool());
    spectrum->undoStack().undo();
    EXPECT_EQ(spectrum->fig()->sizeInches(), before);
    EXPECT_NE(spectrum->fig()->facecolor().toString(), "#ffeeddff");

    // one column of two rows, with ratios and a title of its own
    auto tall = std::make_unique<Fig2DCore>();
    tall->buildgridspec(2, 1, true);
    tall->treeInit();
    tall->settings().setChartopts(
        Dict{{"height_ratios", QVariantList{1, 2}}, {"suptitle", Dict{{"label", "mine"}}.toVariant()}});
    Dict titled = source->settings().getfigureparm();
    titled.insert("suptitle", Dict{{"label", "theirs"}}.toVariant());
    titled.insert("width_ratios", QVariantList{1, 3});
    source->settings().setChartopts(titled);
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();
    tall->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(tall->fig()->facecolor().toString(), "#ffeeddff");
    EXPECT_EQ(tall->fig()->sizeInches(), QSizeF(10, 5));
    EXPECT_NEAR(tall->fig()->subplotpars().wspace, 0.4, 1e-12);
    EXPECT_EQ(tall->settings().gs->heightRatios(), (std::vector<double>{1, 2}));
    EXPECT_EQ(tall->fig()->suptitleText()->text(), "theirs");
    EXPECT_FALSE(tall->settings().chartopts().contains("width_ratios"));
    EXPECT_EQ(tall->undoStack().count(), 1);
    copiedSettings().reset();
}

TEST(ChartWindow, PasteAllSetupPastesTheRestWhenAViolinRefusesItsRecord)
{
    // a chart of two violins and a line pasted onto one of three violins and a line: the violins
    // need a face colour each, so the target's keep theirs; the line, axes and figure take the
    // source's, in one step
    auto chart = [](int violins, double linewidth) {
        auto w = std::make_unique<Fig2DCore>();
        w->buildgridspec(1, 1, true);
        plot::Axes *ax = w->settings().axesItem("ax0").ax;
        Dataelement::Columns z;
        QStringList names;
        for (int i = 0; i < violins; ++i) {
            z.push_back({"z", std::vector<double>{1.0 + i, 2, 3, 4, 6, 2.5}});
            names << QStringLiteral("V%1").arg(i);
        }
        w->settings().addartist("ax0", "violin0", Artistobj::createviolin(std::move(z), ax, names, "violin0"));
        auto line = Xycurve::create(ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
        w->settings().addartist("ax0", "line0", line);
        Dict look = line->plotparm();
        look.insert("linewidth", linewidth);
        line->setPlotparm(look);
        w->treeInit();
        w->closewithoutconfirm = true;
        return w;
    };
    auto source = chart(2, 4.5);
    Dict titled = source->getaxparm("ax0");
    Dict face = titled.dict("faceparm");
    face.insert("title", "source");
    titled.insert("faceparm", face.toVariant());
    ASSERT_TRUE(source->applyAxesRecord(titled, "ax0"));
    Dict srcViolin = source->settings().getartist("ax0", "violin0")->plotparm();
    srcViolin.insert("edgewidth", 3.0);
    source->settings().getartist("ax0", "violin0")->setPlotparm(srcViolin);
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();

    auto target = chart(3, 1.0);
    auto dialogs = std::make_shared<ScriptedDialogs>();
    target->setDialogs(dialogs);
    const ElementPtr violin = target->settings().getartist("ax0", "violin0");
    const Dict ownViolin = violin->plotparm();
    target->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_TRUE(pyEqual(violin->plotparm().toVariant(), ownViolin.toVariant())) << "the violin keeps its own";
    EXPECT_EQ(target->settings().getartist("ax0", "line0")->plotparm().value("linewidth").toDouble(), 4.5);
    EXPECT_EQ(target->settings().axesItem("ax0").ax->titleText(), "source");
    ASSERT_EQ(dialogs->told.size(), 1);
    EXPECT_TRUE(
        dialogs->told.front().startsWith("paste all setup/These elements kept their own settings:\nax0/violin0: "))
        << dialogs->told.front().toStdString();
    EXPECT_EQ(target->undoStack().count(), 1);
    target->undoStack().undo();
    EXPECT_EQ(target->settings().getartist("ax0", "line0")->plotparm().value("linewidth").toDouble(), 1.0);
    EXPECT_EQ(target->settings().axesItem("ax0").ax->titleText(), "");
    EXPECT_TRUE(pyEqual(violin->plotparm().toVariant(), ownViolin.toVariant()));
    target->undoStack().redo();
    EXPECT_EQ(target->settings().axesItem("ax0").ax->titleText(), "source");
    EXPECT_TRUE(pyEqual(violin->plotparm().toVariant(), ownViolin.toVariant()));
    copiedSettings().reset();
}

// A language switch leaves an open chart window as it was (the canvas menu, the tool bar and the
// tree menu), and a chart opened after it speaks the new language; the tree's top node, axes and
// element names are names and stay as they are, also when the tree is built again.
TEST(ChartWindow, AnOpenWindowKeepsItsTextsAndALaterOneTakesTheLanguage)
{
    const auto seen = [](Fig2DCore &w) {
        QStringList out = treeTexts(w.tree());
        for (const char *name : {"actioncopytoAi", "Zoom", "actiondeleteartist", "actionrefreash"}) {
            const QAction *action = w.actioncontainer.value(QString::fromLatin1(name));
            out << (action ? action->text() + "|" + action->toolTip() : QStringLiteral("missing %1").arg(name));
        }
        return out;
    };
    const QStringList english{"Figure",
                              "ax0",
                              "line0",
                              "ax1",
                              "Copy To Ai|Copy To Ai",
                              "Zoom to rectangl|Zoom to rectangl",
                              "delete artist|delete artist",
                              "refreash|refreash"};
    const QStringList chinese{
        "Figure",   "ax0", "line0", "ax1", "复制为矢量图|复制为矢量图", "矩形缩放|矩形缩放", "删除元素|删除元素",
        "刷新|刷新"};
    auto open = twoAxesChart();
    ASSERT_EQ(seen(*open), english);
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(*open), english) << "the open window keeps its texts";
    auto later = twoAxesChart();
    EXPECT_EQ(seen(*later), chinese);
    later->treeInit();
    EXPECT_EQ(seen(*later), chinese);
    // the top node is told apart by place, not by its text
    EXPECT_EQ(later->selection().rootitem, "Figure");
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::processEvents();
    EXPECT_EQ(seen(*later), chinese) << "the switch back leaves it Chinese";
    EXPECT_EQ(seen(*open), english);
    EXPECT_EQ(seen(*twoAxesChart()), english);
}

TEST(ChartWindow, ExportedFigureOpensInANewWindow)
{
    QTemporaryDir dir;
    auto w = twoAxesChart();
    w->tag.insert("figtype", "Curvechart1ax");
    w->info.insert("itemname", "a/b");
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    w->exportfig();  // cancelled
    EXPECT_EQ(dialogs->asked, QStringList{"Export TVN Figure/a/b.tvnfig/Tarvena Figure File (*.tvnfig)"});
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    dialogs->path = dir.filePath("out.tvnfig");
    w->dropElement("ax0,line0", "ax1");
    w->exportfig();
    h5::File file = h5::File::openRead(dialogs->path);
    // a name with a path separator is stored under a safe group name
    EXPECT_EQ(file.root().children(), QStringList{"a_b"});
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("a_b"));
    EXPECT_EQ(treeTexts(back.tree()), (QStringList{"Figure", "ax0", "line0", "ax1", "line0"}));
    EXPECT_EQ(describe(back), describe(*w));
    Fig2DCore again;
    again.buildgridspec(1, 1, true);
    EXPECT_THROW(again.loadfig(file, file.root().openGroup("a_b")), ValueError);
}

TEST(ChartWindow, AFailedExportGoesToTheCallerAndFromTheMenuToTheBoundaryOnce)
{
    QTemporaryDir dir;
    auto w = twoAxesChart();
    w->info.insert("itemname", "f");
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    dialogs->path = dir.filePath("no/such/folder/f.tvnfig");
    {
        // asked or given, a path that cannot be written reaches the caller and nobody else
        ReportsTold told;
        EXPECT_ANY_THROW(w->exporttvnfig({}));
        EXPECT_ANY_THROW(w->exporttvnfig(dialogs->path));
        EXPECT_TRUE(told.reports.isEmpty());
    }
    ReportsTold told;
    w->actioncontainer.value("actionexporttvnfig")->trigger();
    ASSERT_EQ(told.reports.size(), 1);
    EXPECT_TRUE(told.reports.first().startsWith("export fig/"));
    EXPECT_TRUE(dialogs->told.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(dialogs->path));
    dialogs->path = dir.filePath("f.tvnfig");
    w->actioncontainer.value("actionexporttvnfig")->trigger();
    EXPECT_EQ(told.reports.size(), 1);
    EXPECT_TRUE(QFileInfo::exists(dialogs->path));
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, ReferenceLinesOnThreeDimensionalAxesSayWhyNotAndAddNothing)
{
    auto w = std::make_unique<Fig2DCore>();
    w->setEditorHost(std::make_shared<AnswersGuides>());
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    plot::Axes *ax = w->fig()->addSubplot(1, 1, 1, "3d");
    w->settings().addaxs(ax, "ax0", "3d");
    const std::size_t children = ax->children().size();
    for (const char *kind : {"line", "span"})
        EXPECT_EQ(w->addGuide(kind, "ax0"), "") << kind;
    EXPECT_EQ(dialogs->told.size(), 2);
    EXPECT_TRUE(dialogs->told.value(0).startsWith("Add infinity line/Infinity lines and spans are drawn on 2-D axes"));
    EXPECT_TRUE(dialogs->told.value(1).startsWith("Add infinity span/"));
    EXPECT_EQ(ax->children().size(), children);
    EXPECT_EQ(w->undoStack().count(), 0);
    // the reason is the program's own text: English in the Chinese interface too
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    EXPECT_EQ(w->addGuide("line", "ax0"), "");
    QCoreApplication::removeTranslator(&zh);
    ASSERT_EQ(dialogs->told.size(), 3);
    EXPECT_TRUE(dialogs->told.value(2).endsWith(
        "/Infinity lines and spans are drawn on 2-D axes; this axes is three-dimensional."))
        << dialogs->told.value(2).toStdString();
    // the way to add a text is named where the status bar shows it, in the program's own words
    EXPECT_EQ(w->canvas()->statusTip(), "Double-click an empty place of the figure to add a text or a note; "
                                        "double-click a text to rewrite it, drag it to move it.");
}

TEST(ChartWindow, ReferenceLinesAreNamedOnceAndFollowTheMouseInTheirAxes)
{
    auto w = twoAxesChart();
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    EXPECT_EQ(w->addGuide("line"), "") << "no axes under the mouse";
    EXPECT_TRUE(dialogs->told.isEmpty());
    EXPECT_EQ(w->addGuide("line", "ax0"), "infline1");
    EXPECT_EQ(w->addGuide("line", "ax1"), "infline2");  // one sequence for the window
    EXPECT_EQ(w->addGuide("span", "ax1"), "infspan1");
    w->undoStack().undo();
    EXPECT_EQ(w->addGuide("span", "ax1"), "infspan2");  // names are not handed out twice

    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    plot::Axes *ax = w->settings().axesItem("ax0").ax, *other = w->settings().axesItem("ax1").ax;
    const auto line = std::dynamic_pointer_cast<Guiderule>(w->settings().getartist("ax0", "infline1"));
    ASSERT_TRUE(line);
    // labelled with its name, in the drawing and in its record, so legends and the editor show it
    EXPECT_EQ(line->line()->label(), "infline1");
    EXPECT_EQ(line->plotparm().value("linelabel").toString(), "infline1");
    const double x0 = line->line()->xdata()[0];
    const auto [ylo, yhi] = ax->ylim();
    auto widget = [&](plot::Axes *a, double x, double y) {
        return canvas->toWidget(a->transData()->map({x, y})).toPoint();
    };
    const int steps = w->undoStack().count();
    // pressed on the line, moved diagonally: only x follows
    const QString selectedBefore = w->selection().childitem;
    QTest::mousePress(canvas, Qt::LeftButton, {}, widget(ax, x0, (ylo + yhi) / 2));
    EXPECT_EQ(w->selection().childitem, selectedBefore) << "a pick leaves the tree where it was";
    QTest::mouseMove(canvas, widget(ax, 0.5, ylo + (yhi - ylo) * 0.9));
    EXPECT_NEAR(line->line()->xdata()[0], 0.5, 0.02);
    // over another axes it stays
    QTest::mouseMove(canvas, widget(other, 0.5, 0.5));
    EXPECT_NEAR(line->line()->xdata()[0], 0.5, 0.02);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widget(other, 0.5, 0.5));
    EXPECT_EQ(w->undoStack().count(), steps + 1);
    w->undoStack().undo();
    EXPECT_DOUBLE_EQ(line->line()->xdata()[0], x0);
    // a copy dropped where its name is taken is renamed, and its label follows the new name
    ASSERT_EQ(w->dropElement("ax0,infline1", "ax1"), "infline1");
    const QString renamed = w->dropElement("ax0,infline1", "ax1");
    ASSERT_NE(renamed, "infline1");
    const auto copy = std::dynamic_pointer_cast<Guiderule>(w->settings().getartist("ax1", renamed));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->line()->label(), renamed);
    EXPECT_EQ(copy->plotparm().value("linelabel").toString(), renamed);
    w->closewithoutconfirm = true;
    w->close();
}

TEST(ChartWindow, GuidesAndFitDataGoThroughTheFigureFile)
{
    QTemporaryDir dir;
    auto w = twoAxesChart();
    w->info.insert("itemname", "g");
    w->addGuide("line", "ax0");
    Dict hline = Guiderule::defaultRecord(w->settings().axesItem("ax1").ax);
    hline.insert("linetype", "HLine");
    hline.insert("linecolor", "#0000ffff");
    w->settings().addartist("ax1", "infline2", Guiderule::create(w->settings().axesItem("ax1").ax, hline, "infline2"));
    w->addGuide("span", "ax1");
    const QString path = dir.filePath("g.tvnfig");
    w->exporttvnfig(path);
    h5::File file = h5::File::openRead(path);
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("g"));
    EXPECT_TRUE(back.document().loadProblems().isEmpty())
        << loadProblemTexts(back.document().loadProblems()).join("; ").toStdString();
    EXPECT_EQ(back.settings().axesItem("ax1").elements.keys(), (QStringList{"infline2", "infspan1"}));
    for (const char *ax : {"ax0", "ax1"})
        for (const QString &el : w->settings().axesItem(ax).elements.keys())
            EXPECT_TRUE(pyEqual(back.settings().getartist(ax, el)->plotparm().toVariant(),
                                w->settings().getartist(ax, el)->plotparm().toVariant()))
                << ax << "/" << el.toStdString();
    // a new line added to a read axes goes past the names it holds
    back.setEditorHost(std::make_shared<AnswersGuides>());
    EXPECT_EQ(back.addGuide("line", "ax1"), "infline1");
    EXPECT_EQ(back.addGuide("line", "ax1"), "infline3");

    // only the curve offers fit data: x then y under their column names
    const auto fit = w->fittingColumns();
    ASSERT_EQ(fit.keys(), QStringList{"ax0_line0"});
    ASSERT_EQ(fit.at("ax0_line0").size(), 2u);
    EXPECT_EQ(fit.at("ax0_line0")[0].name, "X");
    EXPECT_EQ(fit.at("ax0_line0")[1].data, (std::vector<double>{0, 1, 4}));
}

namespace {

// Answers the text dialog with a fixed text, or cancels.
class TextHost : public EditorHost {
public:
    QString text = "note";
    QList<Dict> seen;
    std::optional<Dict> textParameters(QWidget *, const Dict &initial) override
    {
        seen << initial;
        if (text.isEmpty())
            return std::nullopt;
        Dict r = initial;
        r.insert("model", "text");
        r.insert("text", text);
        return r;
    }
};

}  // namespace

TEST(ChartWindow, DeleteActsOnWhatTheButtonHoldsAndADoubleClickOnALegendOpensNothing)
{
    auto w = twoAxesChart();
    ASSERT_EQ(w->addGuide("line", "ax0"), "infline1");
    auto host = std::make_shared<TextHost>();
    w->setEditorHost(host);
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    ax->legend()->setDraggable(true);
    w->undoStack().clear();
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    auto at = [&](double x, double y) { return canvas->toWidget(ax->transData()->map(QPointF(x, y))).toPoint(); };
    const double lineX =
        std::dynamic_pointer_cast<Guiderule>(w->settings().getartist("ax0", "infline1"))->line()->xdata()[0];
    const QPoint onGuide = at(lineX, (ax->ylim().first + ax->ylim().second) / 2);
    const QPoint empty = canvas->toWidget(w->fig()->transFigure()->map(QPointF(0.5, 0.02))).toPoint();
    auto elements = [&] { return w->settings().axesItem("ax0").elements.keys(); };
    const QStringList both = {"line0", "infline1"};

    // a click on the curve holds nothing for Delete on the canvas
    ASSERT_NE(lineX, 0.5);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at(0.5, 0.5));
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(elements(), both);
    // nor after the guide was clicked and released, then empty canvas
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onGuide);
    QTest::keyClick(canvas, Qt::Key_Delete);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, empty);
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_EQ(elements(), both);
    EXPECT_EQ(w->undoStack().count(), 0);
    // held down, the guide goes with Delete, as one step
    QTest::mousePress(canvas, Qt::LeftButton, {}, onGuide);
    QTest::keyClick(canvas, Qt::Key_Delete);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, onGuide);
    EXPECT_EQ(elements(), QStringList{"line0"});
    EXPECT_EQ(w->undoStack().count(), 1);

    // a double click on the legend asks for no text and opens no box; a held legend is no
    // element to delete
    ASSERT_TRUE(canvas->draw());
    const plot::Bbox legend = ax->getLegend()->extent(w->fig()->dpi());
    const QPoint onLegend =
        canvas->toWidget(QPointF((legend.x0 + legend.x1) / 2, (legend.y0 + legend.y1) / 2)).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, onLegend);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, onLegend);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, onLegend);
    EXPECT_TRUE(host->seen.isEmpty());
    EXPECT_FALSE(w->textbox());
    QTest::mousePress(canvas, Qt::LeftButton, {}, onLegend);
    QTest::keyClick(canvas, Qt::Key_Delete);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, onLegend);
    EXPECT_EQ(elements(), QStringList{"line0"});
    EXPECT_EQ(w->undoStack().count(), 1);
    // beside it, the same double click asks for a new text
    QTest::mouseClick(canvas, Qt::LeftButton, {}, empty);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, empty);
    EXPECT_EQ(host->seen.size(), 1);
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, FigureTextsAreAddedDraggedDeletedAndStored)
{
    QTemporaryDir dir;
    auto w = twoAxesChart();
    auto host = std::make_shared<TextHost>();
    w->setEditorHost(host);
    host->text.clear();
    EXPECT_EQ(w->addtextandnote(0.25, 0.75), "");  // cancelled
    ASSERT_EQ(host->seen.size(), 1);
    EXPECT_TRUE(isNone(host->seen[0].value("model")));
    EXPECT_TRUE(pyEqual(host->seen[0].value("eventsite"), QVariantList{0.25, 0.75}));
    EXPECT_TRUE(w->settings().text.isEmpty());
    host->text = "T<&>";
    const QString first = w->addtextandnote(0.25, 0.75);
    const QString second = w->addtextandnote(0.5, 0.5);
    EXPECT_TRUE(first.startsWith("text"));
    EXPECT_NE(first, second);
    EXPECT_EQ(w->fig()->texts().size(), 2u);
    EXPECT_TRUE(w->fig()->svgText().contains("T&lt;&amp;&gt;"));

    // every name of the range taken: the next goes past it instead of drawing for ever
    Chartsettings &s = w->settings();
    for (int i = 0; i <= 100; ++i)
        if (!s.text.contains(QStringLiteral("text%1").arg(i)))
            s.text.insert(QStringLiteral("text%1").arg(i), Canvascaption::create(w->fig(), {}, "x"));
    EXPECT_EQ(w->addFigureText(Dict{{"text", "more"}}), "text101");
    for (int i = 0; i <= 101; ++i)
        if (QStringLiteral("text%1").arg(i) != first && QStringLiteral("text%1").arg(i) != second)
            s.text.take(QStringLiteral("text%1").arg(i))->remove();

    // held down and dragged with the mouse, then deleted with the key while held
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    const plot::TextPtr t = s.text.at(first)->artist();
    const plot::Bbox box = t->windowExtent();
    const QPoint at = canvas->toWidget(QPointF((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, at);
    QTest::mouseMove(canvas, canvas->toWidget(w->fig()->transFigure()->map(QPointF(0.6, 0.3))).toPoint());
    QTest::mouseRelease(canvas, Qt::LeftButton, {},
                        canvas->toWidget(w->fig()->transFigure()->map(QPointF(0.6, 0.3))).toPoint());
    const QVariantList site = s.text.at(first)->plotparm().dict("value").value("xy").toList();
    EXPECT_NEAR(site[0].toDouble(), 0.6, 0.01);
    EXPECT_NEAR(site[1].toDouble(), 0.3, 0.01);
    const QString exported = dir.filePath("t.tvnfig");
    w->info.insert("itemname", "t");
    w->exporttvnfig(exported);

    ASSERT_TRUE(canvas->draw());
    const plot::Bbox moved = s.text.at(first)->artist()->windowExtent();
    QTest::mousePress(canvas, Qt::LeftButton, {},
                      canvas->toWidget(QPointF((moved.x0 + moved.x1) / 2, (moved.y0 + moved.y1) / 2)).toPoint());
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_FALSE(s.text.contains(first));
    EXPECT_EQ(w->fig()->texts().size(), 1u);
    w->undoStack().undo();
    EXPECT_TRUE(s.text.contains(first));
    EXPECT_EQ(w->fig()->texts().size(), 2u);

    h5::File file = h5::File::openRead(exported);
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("t"));
    QStringList stored = back.settings().text.keys(), live = s.text.keys();
    stored.sort();
    live.sort();
    EXPECT_EQ(stored, live);
    EXPECT_TRUE(
        pyEqual(back.settings().text.at(first)->plotparm().toVariant(), s.text.at(first)->plotparm().toVariant()));
    w->closewithoutconfirm = true;
    w->close();
}

TEST(ChartWindow, ClipboardHoldsTheFigureAsVectorTextAndBitmap)
{
    auto w = twoAxesChart();
    w->settings().axesItem("ax0").ax->setTitle("T<&>");
    w->findChild<QAction *>("actioncopytoAi")->trigger();
    const QString svg = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(svg.startsWith("<?xml"));
    EXPECT_TRUE(svg.contains("T&lt;&amp;&gt;"));
    w->findChild<QAction *>("actioncopyasbitmap")->trigger();
    const QImage image = QGuiApplication::clipboard()->image();
    EXPECT_EQ(image.size(), QSize(2834, 2362));  // 12 x 10 cm at 600 dpi
}

// A long figure's copies are drawn as its renders are, as jobs: the Cancel in their progress
// leaves the clipboard as it was, and says nothing; left to end, they copy the figure.
TEST(ChartWindow, CopiesOfALongFigureAreJobsTheUserCanCancel)
{
    auto w = twoAxesChart();
    w->show();
    QTest::qWait(20);
    const std::size_t threshold = plotcanvas::renderJobThreshold();
    plotcanvas::setRenderJobThreshold(1);
    plotcanvas::setRenderJobStepForTests([] {
        for (int i = 0; i < 2000 && !tvn::cancelRequested(); ++i)
            QThread::msleep(10);
    });
    QStringList labels;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *progress = qobject_cast<QProgressDialog *>(QApplication::activeModalWidget());
        if (!progress || !progress->isVisible())
            return;
        labels << progress->labelText();
        QTest::mouseClick(progress->findChild<QPushButton *>(), Qt::LeftButton);
    });
    poll.start();
    QGuiApplication::clipboard()->setText("before");
    w->findChild<QAction *>("actioncopyasbitmap")->trigger();
    w->findChild<QAction *>("actioncopytoAi")->trigger();
    EXPECT_EQ(labels, QStringList({"Drawing the figure ...", "Drawing the figure ..."}));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());

    plotcanvas::setRenderJobStepForTests(nullptr);
    w->findChild<QAction *>("actioncopyasbitmap")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(2834, 2362));
    w->findChild<QAction *>("actioncopytoAi")->trigger();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith("<?xml"));
    plotcanvas::setRenderJobThreshold(threshold);
    EXPECT_EQ(labels.size(), 2);
    w->closewithoutconfirm = true;
    w->close();
}

// The project's export writes each checked figure through its window: a long one is written by
// the canvas's job, and its Cancel leaves no file and tells the export to stop.
TEST(ChartWindow, AnExportOfALongFigureIsAJobTheUserCanCancel)
{
    auto w = twoAxesChart();
    w->show();
    QTest::qWait(20);
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.png");
    const std::size_t threshold = plotcanvas::renderJobThreshold();
    plotcanvas::setRenderJobThreshold(1);
    plotcanvas::setRenderJobStepForTests([] {
        for (int i = 0; i < 2000 && !tvn::cancelRequested(); ++i)
            QThread::msleep(10);
    });
    {
        tvn::testing::ProgressCanceller canceller;
        windowkinds::ChartWindow &content = *w;
        EXPECT_THROW(content.savefig(path, 100, false), JobCancelled);
        EXPECT_EQ(canceller.seen().label, "Saving the figure ...");
        EXPECT_TRUE(canceller.seen().clicked);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "a temporary file was left";

    plotcanvas::setRenderJobStepForTests(nullptr);
    windowkinds::ChartWindow &content = *w;
    content.savefig(path, 100, false);
    EXPECT_FALSE(QImage(path).isNull());
    plotcanvas::setRenderJobThreshold(threshold);
    w->closewithoutconfirm = true;
    w->close();
}

TEST(ChartWindow, ActionTablesRegisterEveryActionOnceWithTheStyleIcons)
{
    auto w = twoAxesChart();
    const QStringList expected = {"actioncopytoAi",
                                  "actioncopyasbitmap",
                                  "actionrefreash",
                                  "actioncopyallchartopts",
                                  "actionpasteallsetup",
                                  "actionexporttvnfig",
                                  "actionaddinfline",
                                  "actionaddinfspan",
                                  "Home",
                                  "Back",
                                  "Forward",
                                  "Pan",
                                  "Zoom",
                                  "Subplots",
                                  "actionSetup",
                                  "actionsave_figure",
                                  "actionautoscale",
                                  "actionExpandAall",
                                  "actionCollapseAll",
                                  "actiondeleteartist",
                                  "actiondeleteaxes",
                                  "actiontwinxaxis",
                                  "actiontwinyaxis"};
    QStringList names = w->actioncontainer.keys();
    QStringList sorted = expected;
    names.sort();
    sorted.sort();
    EXPECT_EQ(names, sorted);
    QStringList bar = w->toolbar()->barActions().keys();
    bar.sort();
    EXPECT_EQ(bar, (QStringList{"Back", "Forward", "Home", "Pan", "Subplots", "Zoom", "actionSetup", "actionautoscale",
                                "actionsave_figure"}));
    // the two shared actions are one object in both places; the tree menu holds its six
    QAction *setup = w->actioncontainer.value("actionSetup");
    QAction *refresh = w->actioncontainer.value("actionrefreash");
    EXPECT_EQ(w->figmenu()->actions().last(), setup);
    EXPECT_TRUE(w->toolbar()->QWidget::actions().contains(setup));
    EXPECT_TRUE(w->toolbar()->QWidget::actions().contains(refresh));
    EXPECT_EQ(w->treemenu()->actions().size(), 6);
    EXPECT_EQ(setup->toolTip(), "Plot Setup");
    EXPECT_EQ(setup->font().pointSize(), 10);
    // every icon comes from the style folder with the style suffix, and exists there
    for (const QString &name : QStringList{"Home", "Zoom", "actionSetup", "actionautoscale", "actionrefreash",
                                           "actionExpandAall", "actiontwinxaxis"}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(w->actioncontainer.value(name)->icon().pixmap(16).isNull());
    }
    EXPECT_TRUE(w->actioncontainer.value("actioncopytoAi")->icon().isNull());
    EXPECT_FALSE(QIcon(QStringLiteral(":/%1/fighome_%1.svg").arg(w->skinstyle)).pixmap(16).isNull());
}

TEST(ChartWindow, PanAndZoomActionsFollowTheNavigationModeAndToolbarRowsFallBackToTheWindow)
{
    auto w = twoAxesChart();
    QAction *pan = w->actioncontainer.value("Pan");
    QAction *zoom = w->actioncontainer.value("Zoom");
    pan->trigger();
    EXPECT_EQ(w->toolbar()->mode(), "pan/zoom");
    EXPECT_TRUE(pan->isChecked());
    zoom->trigger();
    EXPECT_EQ(w->toolbar()->mode(), "zoom rect");
    EXPECT_FALSE(pan->isChecked());
    EXPECT_TRUE(zoom->isChecked());
    zoom->trigger();
    EXPECT_EQ(w->toolbar()->mode(), "");
    EXPECT_FALSE(zoom->isChecked());

    // the tool bar has no autoscale: the row runs the window's, which brings the data back into
    // view and writes the limits into the axes records that exist; a record not taken stays None
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    w->settings().addaxparm("ax0", std::nullopt, true);
    ax->setXlim(10, 20);
    ax->setYlim(-5, -4);
    w->actioncontainer.value("actionautoscale")->trigger();
    const auto [x0, x1] = ax->xlim();
    const auto [y0, y1] = ax->ylim();
    EXPECT_LE(x0, 0.0);
    EXPECT_GE(x1, 2.0);
    EXPECT_LE(y0, 0.0);
    EXPECT_GE(y1, 4.0);
    const Dict rec = w->settings().axesparm().value("ax0").value<Dict>();
    EXPECT_EQ(rec.dict("xaxisparm").value("xlim").toList(), (QVariantList{x0, x1}));
    EXPECT_EQ(rec.dict("yaxisparm").value("ylim").toList(), (QVariantList{y0, y1}));
    EXPECT_TRUE(isNone(w->settings().axesparm().value("ax1")));
}

TEST(ChartWindow, SettingsDialogIsOneDialogThatShowsTheChartAsItIsNow)
{
    auto w = twoAxesChart();
    QAction *setup = w->actioncontainer.value("actionSetup");
    setup->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Figure Options");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_NE(dialog->canvasPage()->sub_top->value(), 0.7);
    // a layout change in between: the same dialog, showing the new figure record
    w->fig()->subplotsAdjust(std::nullopt, std::nullopt, std::nullopt, 0.7, std::nullopt, std::nullopt);
    setup->trigger();
    EXPECT_EQ(w->parmsetdialog(), dialog);
    EXPECT_EQ(w->findChildren<FigWholefigtreeer *>().size(), 1);
    EXPECT_DOUBLE_EQ(dialog->canvasPage()->sub_top->value(), 0.7);
    EXPECT_TRUE(dialog->pageWidget("ax0/line0"));
    EXPECT_TRUE(w->undoStack().count() == 0);
}

TEST(ChartWindow, SettingsDialogAppliesWhatChangedAsOneStepAndRefusesBadEntries)
{
    auto w = twoAxesChart();
    // an element of the same name in the other axes is a page of its own
    auto c = Xycurve::create(w->settings().axesItem("ax1").ax, {0, 1}, {1, 0}, {"X", "Y"});
    w->settings().addartist("ax1", "line0", c);
    // a kind without an editor of its own has no page: reference lines and spans are edited from
    // the canvas
    ASSERT_EQ(w->addGuide("line", "ax1"), "infline1");
    ASSERT_EQ(w->addGuide("span", "ax1"), "infspan1");
    w->undoStack().clear();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    EXPECT_FALSE(dialog->pageWidget("ax1/infline1"));
    EXPECT_FALSE(dialog->pageWidget("ax1/infspan1"));
    for (QTreeWidgetItemIterator it(dialog->figtree()); *it; ++it)
        EXPECT_FALSE((*it)->text(0).startsWith("inf")) << (*it)->text(0).toStdString();
    auto *firstPage = qobject_cast<Traceform *>(dialog->editorPage("ax0/line0"));
    auto *secondPage = qobject_cast<Traceform *>(dialog->editorPage("ax1/line0"));
    ASSERT_TRUE(firstPage && secondPage);
    const ElementPtr first = w->settings().getartist("ax0", "line0");
    const ElementPtr second = w->settings().getartist("ax1", "line0");
    const double widthBefore = first->plotparm().value("linewidth").toDouble();
    const double leftBefore = w->fig()->subplotpars().left;

    // nothing edited: Apply changes nothing and leaves no step
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 0);

    secondPage->controls().width->setValue(3.5);
    dialog->canvasPage()->sub_left->setValue(0.25);
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_DOUBLE_EQ(second->plotparm().value("linewidth").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(first->plotparm().value("linewidth").toDouble(), widthBefore);
    EXPECT_DOUBLE_EQ(w->fig()->subplotpars().left, 0.25);
    w->undoStack().undo();
    EXPECT_DOUBLE_EQ(second->plotparm().value("linewidth").toDouble(), widthBefore);
    EXPECT_DOUBLE_EQ(w->fig()->subplotpars().left, leftBefore);

    // a ratio that does not read: said, nothing handed on, the dialog stays open
    int handedOn = 0;
    QObject::connect(dialog, &FigWholefigtreeer::parmSignal, [&] { ++handedOn; });
    w->actioncontainer.value("actionSetup")->trigger();
    firstPage = qobject_cast<Traceform *>(dialog->editorPage("ax0/line0"));
    ASSERT_TRUE(firstPage);
    firstPage->controls().width->setValue(2);
    QTableWidget *widths = dialog->canvasPage()->wtb;
    ASSERT_EQ(widths->columnCount(), 2);
    widths->item(0, 0)->setText("wide");
    EXPECT_THROW(dialog->readallparm(), ValueError);
    dialog->accept();
    EXPECT_EQ(handedOn, 0);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(w->undoStack().count(), 1);
    widths->item(0, 0)->setText("2");
    dialog->accept();
    EXPECT_EQ(handedOn, 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_DOUBLE_EQ(first->plotparm().value("linewidth").toDouble(), 2.0);
    EXPECT_EQ(w->settings().gs->widthRatios(), (std::vector<double>{2, 1}));
}

TEST(ChartWindow, DoubleClickEditsAFigureTextInPlaceAndElsewhereAddsOne)
{
    auto w = twoAxesChart();
    auto host = std::make_shared<TextHost>();
    w->setEditorHost(host);
    host->text.clear();  // the new-text dialog is cancelled whenever it is asked
    const QString name = w->addFigureText(Dict{{"text", "old words"}, {"eventsite", QVariantList{0.3, 0.6}}});
    w->undoStack().clear();
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    const CaptionPtr caption = w->settings().text.at(name);
    const plot::Bbox box = caption->artist()->windowExtent();
    const QPoint at = canvas->toWidget(QPointF((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)).toPoint();

    // a double click on an ordinary curve asks for a new text like one on empty space
    const QPointF onCurve = w->settings().axesItem("ax0").ax->transData()->map(QPointF(1, 1));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, canvas->toWidget(onCurve).toPoint());
    EXPECT_EQ(host->seen.size(), 1);
    EXPECT_FALSE(w->textbox());

    QCursor::setPos(canvas->mapToGlobal(at));
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
    EXPECT_EQ(host->seen.size(), 1);
    TVNTextBox *textbox = w->textbox();
    ASSERT_TRUE(textbox);
    EXPECT_EQ(textbox->edit->toPlainText(), "old words");
    ASSERT_EQ(QCursor::pos(), canvas->mapToGlobal(at));
    // its left edge at the text's left edge
    const QPoint left = canvas->mapToGlobal(canvas->toWidget(QPointF(box.x0, box.y0)).toPoint());
    EXPECT_NEAR(textbox->pos().x(), left.x(), 1);
    // while the box is open the text does not follow the pointer
    const QPoint away = canvas->toWidget(w->fig()->transFigure()->map(QPointF(0.8, 0.2))).toPoint();
    QTest::mouseMove(canvas, away);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, away);
    EXPECT_TRUE(pyEqual(caption->plotparm().dict("value").value("xy"), QVariantList{0.3, 0.6}));

    // leaving the box writes the string as one step; then the window is idle again
    textbox->edit->setPlainText("new words");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(textbox, &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->textbox());
    EXPECT_EQ(caption->plotparm().dict("value").value("text").toString(), "new words");
    EXPECT_EQ(w->undoStack().count(), 1);
    QTest::mouseMove(canvas, away);
    EXPECT_TRUE(pyEqual(caption->plotparm().dict("value").value("xy"), QVariantList{0.3, 0.6}));
    w->undoStack().undo();
    EXPECT_EQ(caption->plotparm().dict("value").value("text").toString(), "old words");

    // a box still open when the window goes is closed with it
    ASSERT_TRUE(canvas->draw());
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
    ASSERT_TRUE(w->textbox());
    w->closewithoutconfirm = true;
    w.reset();
}

TEST(ChartWindow, TheInPlaceTextBoxIsAWindowOverTheTextWhereverTheChartStands)
{
    auto w = twoAxesChart();
    auto host = std::make_shared<TextHost>();
    w->setEditorHost(host);
    const QString name = w->addFigureText(Dict{{"text", "old words"}, {"eventsite", QVariantList{0.3, 0.6}}});
    w->undoStack().clear();
    w->resize(800, 600);
    w->move(300, 200);  // away from the screen's corner, where a child's offset would show
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    const CaptionPtr caption = w->settings().text.at(name);
    const plot::Bbox box = caption->artist()->windowExtent();
    const QPoint at = canvas->toWidget(QPointF((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)).toPoint();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, at);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, at);
    TVNTextBox *textbox = w->textbox();
    ASSERT_TRUE(textbox);
    EXPECT_TRUE(host->seen.isEmpty());
    EXPECT_TRUE(textbox->isWindow());
    EXPECT_FALSE(textbox->parentWidget());
    // over the text on the screen, its top left at the text's, under the pointer
    const QPoint topLeft = canvas->mapToGlobal(canvas->toWidget(QPointF(box.x0, box.y1))).toPoint();
    EXPECT_NEAR(textbox->geometry().left(), topLeft.x(), 1);
    EXPECT_NEAR(textbox->geometry().top(), topLeft.y(), 1);
    EXPECT_TRUE(textbox->geometry().contains(canvas->mapToGlobal(at)));

    // typed keys go on from the text's end; the pointer leaving the box ends the edit
    QTest::keyClicks(textbox->edit, " too");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(textbox, &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->textbox());
    EXPECT_EQ(caption->plotparm().dict("value").value("text").toString(), "old words too");
    EXPECT_EQ(w->undoStack().count(), 1);
    w->closewithoutconfirm = true;
}

// A drag over the tree, by the events the window system sends its viewport: each node passed
// over (not the figure's) turns red and becomes the one current node, and stays red; the drop
// lands on the node made current last, even over empty space.
TEST(ChartWindow, ADragPaintsItsTrailRedAndDropsOnTheNodeMadeCurrentLast)
{
    auto w = twoAxesChart();
    w->resize(800, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    ChartTree *tree = w->tree();
    w->expandall();
    auto nodeAt = [&](const QString &text) {
        return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    auto centre = [&](QTreeWidgetItem *item) { return tree->visualItemRect(item).center(); };
    auto redNodes = [&] {
        QStringList out;
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->background(0).color() == QColor(Qt::red))
                out << (*it)->text(0);
        return out;
    };
    const QPoint empty(5, tree->viewport()->height() - 5);
    QMimeData text;
    text.setText("ax0,line0");
    QMimeData image;
    image.setImageData(QImage(2, 2, QImage::Format_RGB32));
    auto enter = [&](QPoint at, QMimeData *mime) {
        QDragEnterEvent e(at, Qt::MoveAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &e);
        return e.isAccepted();
    };
    // a move arrives accepted when the enter was, as the window system sends it
    auto move = [&](QPoint at, QMimeData *mime = nullptr) {
        QDragMoveEvent e(at, Qt::MoveAction, mime ? mime : &text, Qt::LeftButton, {});
        e.setAccepted(true);
        QApplication::sendEvent(tree->viewport(), &e);
        return e.isAccepted();
    };
    QTreeWidgetItem *ax0 = nodeAt("ax0"), *ax1 = nodeAt("ax1"), *line = nodeAt("line0");
    ASSERT_TRUE(ax0 && ax1 && line);
    ASSERT_EQ(tree->itemAt(empty), nullptr);

    // a drag without text is not taken at all
    EXPECT_FALSE(enter(centre(ax0), &image));
    ASSERT_TRUE(enter(centre(ax0), &text));
    move(centre(ax0));
    EXPECT_EQ(redNodes(), QStringList{"ax0"});
    EXPECT_EQ(tree->currentItem(), ax0);
    move(centre(line));
    move(centre(ax1));
    EXPECT_EQ(redNodes(), (QStringList{"ax0", "line0", "ax1"}));
    EXPECT_EQ(tree->currentItem(), ax1);
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem *>{ax1});
    // over the figure node or empty space nothing changes, and the move stays accepted
    EXPECT_TRUE(move(centre(nodeAt("Figure"))));
    EXPECT_TRUE(move(empty));
    EXPECT_EQ(tree->currentItem(), ax1);
    EXPECT_EQ(redNodes(), (QStringList{"ax0", "line0", "ax1"}));
    // leaving the tree keeps the trail
    QDragLeaveEvent leave;
    QApplication::sendEvent(tree->viewport(), &leave);
    EXPECT_EQ(redNodes(), (QStringList{"ax0", "line0", "ax1"}));

    // text from outside the program, back in and dropped over empty space, names no element of a
    // chart: refused, nothing changes
    ASSERT_TRUE(enter(empty, &text));
    move(empty);
    {
        tvn::testing::LoggedWarnings log;
        QDropEvent drop(QPointF(empty), Qt::MoveAction, &text, Qt::LeftButton, {});
        QApplication::sendEvent(tree->viewport(), &drop);
        EXPECT_EQ(log.lines, QStringList{"not accepted drag source"});
    }
    EXPECT_TRUE(w->settings().axesItem("ax1").elements.isEmpty());
    EXPECT_EQ(tree->currentItem(), ax1);
    EXPECT_EQ(redNodes(), (QStringList{"ax0", "line0", "ax1"}));

    // the tree's own drag, released over empty space: the offscreen platform gives a drop no
    // source, so the drop's call stands in for it, after the drag start the user's press makes
    const QPoint start = centre(line);
    tree->setCurrentItem(line);
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, start);
    for (const QPoint to : {start + QPoint(2, 0), start + QPoint(QApplication::startDragDistance() + 10, 10)}) {
        QMouseEvent drag(QEvent::MouseMove, to, tree->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(tree->viewport(), &drag);
    }
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, start);
    // dropped where it came from: over its own axes, or before the pointer reached another node
    {
        tvn::testing::LoggedWarnings log;
        tree->acceptDrop(tree, text.text());
        EXPECT_EQ(log.lines, QStringList{"reject copy to self source"});
    }
    enter(centre(ax1), &text);
    move(centre(ax1));
    move(empty);
    QSignalSpy dropped(tree, &ChartTree::stopcopyrtist);
    tree->acceptDrop(tree, text.text());
    ASSERT_EQ(dropped.count(), 1);  // an axes node without elements names itself under the figure
    EXPECT_EQ(dropped[0][0].value<Dict>(), (Dict{{"rootitem", "Figure"}, {"childitem", "ax1"}}));
    EXPECT_EQ(w->settings().axesItem("ax1").elements.keys(), QStringList{"line0"});
    // the rebuild after the paste makes new nodes, none of them red
    EXPECT_EQ(redNodes(), QStringList{});
    w->closewithoutconfirm = true;
}

namespace {

// Answers the reference-line dialog with a fixed record.
class LineHost : public EditorHost {
public:
    Dict record;
    std::optional<Dict> guideParameters(QWidget *, const QString &, const Dict &initial) override
    {
        Dict r = initial;
        for (auto it = record.begin(); it != record.end(); ++it)
            r.insert(it.key(), it.value());
        return r;
    }
};

}  // namespace

TEST(ChartWindow, SlopedLinesAreDrawnAndDraggedInTheirOwnCoordinates)
{
    struct Case {
        const char *what;
        Dict record;
        bool fractions;  // xy1 follows the pointer in axes fractions
    };
    const std::vector<Case> cases = {
        {"slope in axes fractions",
         Dict{{"linetype", "slopeline"},
              {"by", "slope"},
              {"tansform", "axes"},
              {"xy1", QVariantList{0.2, 0.2}},
              {"slope", 1.0}},
         true},
        {"slope in data",
         Dict{{"linetype", "slopeline"},
              {"by", "slope"},
              {"tansform", "data"},
              {"xy1", QVariantList{0.5, 1.0}},
              {"slope", 2.0}},
         false},
        {"two data points, axes asked for",
         Dict{{"linetype", "slopeline"},
              {"by", "coord"},
              {"tansform", "axes"},
              {"xy1", QVariantList{0.5, 1.0}},
              {"xy2", QVariantList{1.5, 3.0}}},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = twoAxesChart();
        auto host = std::make_shared<LineHost>();
        host->record = c.record;
        w->setEditorHost(host);
        plot::Axes *ax = w->settings().axesItem("ax0").ax;
        ax->setXlim(0, 2);
        ax->setYlim(0, 4);
        ASSERT_EQ(w->addGuide("line", "ax0"), "infline1");
        w->resize(800, 600);
        w->show();
        plotcanvas::FigureCanvas *canvas = w->canvas();
        ASSERT_TRUE(canvas->draw());
        const auto line = std::dynamic_pointer_cast<Guiderule>(w->settings().getartist("ax0", "infline1"));
        const QVariantList xy1 = line->plotparm().value("xy1").toList();
        const QPointF start = c.fractions ? ax->transAxes()->map(QPointF(xy1[0].toDouble(), xy1[1].toDouble()))
                                          : ax->transData()->map(QPointF(xy1[0].toDouble(), xy1[1].toDouble()));
        // the middle of the axes box is data (1, 2) and fractions (0.5, 0.5)
        const QPointF middle = ax->transAxes()->map(QPointF(0.5, 0.5));
        QTest::mousePress(canvas, Qt::LeftButton, {}, canvas->toWidget(start).toPoint());
        QTest::mouseMove(canvas, canvas->toWidget(middle).toPoint());
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, canvas->toWidget(middle).toPoint());
        const QVariantList moved = line->plotparm().value("xy1").toList();
        const double tol = c.fractions ? 0.01 : 0.03;
        EXPECT_NEAR(moved[0].toDouble(), c.fractions ? 0.5 : 1.0, tol);
        EXPECT_NEAR(moved[1].toDouble(), c.fractions ? 0.5 : 2.0, 2 * tol);
        if (c.record.contains("xy2")) {
            EXPECT_TRUE(pyEqual(line->plotparm().value("xy2"), c.record.value("xy2")));
        }
        // stored and read back, the line is drawn the same way
        QTemporaryDir dir;
        w->info.insert("itemname", "s");
        w->exporttvnfig(dir.filePath("s.tvnfig"));
        h5::File file = h5::File::openRead(dir.filePath("s.tvnfig"));
        Fig2DCore back;
        back.loadfig(file, file.root().openGroup("s"));
        EXPECT_TRUE(pyEqual(back.settings().getartist("ax0", "infline1")->plotparm().toVariant(),
                            line->plotparm().toVariant()));
        w->closewithoutconfirm = true;
    }
    // a sloped line in coordinates it does not know is refused whole
    auto w = twoAxesChart();
    ASSERT_EQ(w->addGuide("line", "ax0"), "infline1");
    const ElementPtr line = w->settings().getartist("ax0", "infline1");
    const Dict before = line->plotparm();
    for (const Dict &bad :
         {Dict{{"linetype", "slopeline"}, {"tansform", "polar"}}, Dict{{"linetype", "slopeline"}, {"by", "angle"}},
          Dict{{"linetype", "slopeline"}, {"by", "coord"}}}) {
        EXPECT_ANY_THROW(line->setPlotparm(bad));
        EXPECT_TRUE(pyEqual(line->plotparm().toVariant(), before.toVariant()));
    }
}

namespace {

// Answers the text dialog with a note of the given text.
class NoteHost : public EditorHost {
public:
    QString text = "peak";
    std::optional<Dict> textParameters(QWidget *, const Dict &initial) override
    {
        const QVariantList site = initial.value("eventsite").toList();
        return Arrowcallout::defaultRecord(site[0].toDouble(), site[1].toDouble(), text);
    }
};

}  // namespace

TEST(ChartWindow, NotesAreAddedInTheirAxesDraggedEditedDeletedAndStored)
{
    QTemporaryDir dir;
    auto w = twoAxesChart();
    w->setEditorHost(std::make_shared<NoteHost>());
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    plot::Axes *ax0 = w->settings().axesItem("ax0").ax;
    plot::Axes *ax1 = w->settings().axesItem("ax1").ax;
    auto widgetAt = [&](plot::Axes *a, double fx, double fy) {
        return canvas->toWidget(a->transAxes()->map(QPointF(fx, fy))).toPoint();
    };
    // outside every axes a note has nowhere to go
    QTest::mouseMove(canvas, canvas->toWidget(w->fig()->transFigure()->map(QPointF(0.01, 0.01))).toPoint());
    EXPECT_EQ(w->addtextandnote(0.01, 0.01), "");
    EXPECT_EQ(w->undoStack().count(), 0);

    // a double click in ax0 adds one there, named like a text and in the tree
    const QPoint spot = widgetAt(ax0, 0.8, 0.2);
    QTest::mouseMove(canvas, spot);
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, spot);
    ASSERT_EQ(w->settings().axesItem("ax0").elements.size(), 2);
    const QString name = w->settings().axesItem("ax0").elements.keys().last();
    EXPECT_TRUE(name.startsWith("text"));
    EXPECT_EQ(w->selection().childitem, name);
    const auto note = std::dynamic_pointer_cast<Arrowcallout>(w->settings().getartist("ax0", name));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->artist()->label(), name);
    const QPointF placed = w->fig()->transFigure()->inverted()->map(canvas->toDisplay(spot));
    const QVariantList xy = note->plotparm().dict("value").value("xy").toList();
    EXPECT_NEAR(xy[0].toDouble(), placed.x(), 1e-9);
    EXPECT_NEAR(xy[1].toDouble(), placed.y(), 1e-9);

    // dragged inside its axes it follows in figure fractions; over the other axes it stays
    ASSERT_TRUE(canvas->draw());
    const plot::Bbox box = note->artist()->windowExtent();
    const QPoint on = canvas->toWidget(QPointF((box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2)).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, on);
    const QPoint to = widgetAt(ax0, 0.5, 0.5);
    QTest::mouseMove(canvas, to);
    const QPointF there = w->fig()->transFigure()->inverted()->map(canvas->toDisplay(to));
    QTest::mouseMove(canvas, widgetAt(ax1, 0.5, 0.5));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widgetAt(ax1, 0.5, 0.5));
    const QVariantList moved = note->plotparm().dict("value").value("xy").toList();
    EXPECT_NEAR(moved[0].toDouble(), there.x(), 1e-9);
    EXPECT_NEAR(moved[1].toDouble(), there.y(), 1e-9);
    // the arrow tip stays where it was
    EXPECT_TRUE(pyEqual(note->plotparm().dict("value").value("xytext"), QVariantList{placed.x(), placed.y()}));

    // a double click on it edits its text in place
    ASSERT_TRUE(canvas->draw());
    const plot::Bbox b2 = note->artist()->windowExtent();
    const QPoint on2 = canvas->toWidget(QPointF((b2.x0 + b2.x1) / 2, (b2.y0 + b2.y1) / 2)).toPoint();
    QTest::mouseDClick(canvas, Qt::LeftButton, {}, on2);
    ASSERT_TRUE(w->textbox());
    EXPECT_EQ(w->textbox()->edit->toPlainText(), "peak");
    w->textbox()->edit->setPlainText("second peak");
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->textbox(), &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(note->text(), "second peak");
    EXPECT_EQ(note->artist()->text(), "second peak");

    // stored and read back as it is
    w->info.insert("itemname", "n");
    w->exporttvnfig(dir.filePath("n.tvnfig"));
    h5::File file = h5::File::openRead(dir.filePath("n.tvnfig"));
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("n"));
    const auto reread = std::dynamic_pointer_cast<Arrowcallout>(back.settings().getartist("ax0", name));
    ASSERT_TRUE(reread);
    EXPECT_TRUE(pyEqual(reread->plotparm().toVariant(), note->plotparm().toVariant()));
    EXPECT_EQ(reread->artist()->text(), "second peak");

    // Delete while the button holds it removes it from its own axes, wherever the pointer went
    ASSERT_TRUE(canvas->draw());
    const plot::Bbox b3 = note->artist()->windowExtent();
    QTest::mousePress(canvas, Qt::LeftButton, {},
                      canvas->toWidget(QPointF((b3.x0 + b3.x1) / 2, (b3.y0 + b3.y1) / 2)).toPoint());
    QTest::mouseMove(canvas, widgetAt(ax1, 0.5, 0.5));
    QTest::keyClick(canvas, Qt::Key_Delete);
    EXPECT_FALSE(w->settings().axesItem("ax0").elements.contains(name));
    w->undoStack().undo();
    EXPECT_TRUE(w->settings().axesItem("ax0").elements.contains(name));
    // copied onto the other axes under its own name, at the same place
    EXPECT_EQ(w->copyElementTo("ax0", name, "ax1"), name);
    EXPECT_TRUE(pyEqual(w->settings().getartist("ax1", name)->plotparm().toVariant(), note->plotparm().toVariant()));
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, NoteRecordsAreCheckedWholeBeforeAnythingIsDrawn)
{
    auto w = twoAxesChart();
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    const Dict good = Arrowcallout::defaultRecord(0.2, 0.8, "n");
    auto withValue = [&](const char *key, const QVariant &v) {
        Dict rec = good;
        Dict value = rec.dict("value");
        if (v.isValid())
            value.insert(key, v);
        else
            value.remove(key);
        rec.insert("value", value.toVariant());
        return rec;
    };
    const std::vector<std::pair<const char *, Dict>> bad = {
        {"no value", Dict{{"model", "annotation"}}},
        {"no arrow", withValue("arrowprops", QVariant())},
        {"text position short", withValue("xy", QVariantList{0.5})},
        {"bad colour", withValue("color", "not-a-colour")},
        {"bad alignment", withValue("ha", "middle")},
        {"font not a dictionary", withValue("fontdict", 12)},
        {"bad box style", withValue("bbox", Dict{{"boxstyle", "cloud"}}.toVariant())},
    };
    const std::size_t before = ax->texts().size();
    for (const auto &[what, rec] : bad) {
        SCOPED_TRACE(what);
        EXPECT_ANY_THROW(Arrowcallout::create(ax, rec, "n"));
        EXPECT_EQ(ax->texts().size(), before);
    }
    // a good one stands in figure fractions whatever the limits; a box is drawn only when asked
    const auto note = Arrowcallout::create(ax, good, "n");
    EXPECT_FALSE(note->artist()->bbox());
    const auto boxed =
        Arrowcallout::create(ax, withValue("bbox", Dict{{"boxstyle", "round"}, {"fc", "yellow"}}.toVariant()), "m");
    ASSERT_TRUE(boxed->artist()->bbox());
    EXPECT_EQ(boxed->artist()->bbox()->boxstyle, "round");
    EXPECT_EQ(note->artist()->xyann(), QPointF(0.2, 0.8));
    ax->setXlim(100, 200);
    EXPECT_EQ(note->artist()->xyann(), QPointF(0.2, 0.8));
    EXPECT_EQ(note->artist()->xycoords(), "figure fraction");
    EXPECT_EQ(ax->texts().size(), before + 2);
    // a refused record leaves the drawn note as it was
    EXPECT_ANY_THROW(note->setPlotparm(withValue("va", "sideways")));
    EXPECT_TRUE(pyEqual(note->plotparm().toVariant(), good.toVariant()));
    EXPECT_EQ(ax->texts().size(), before + 2);
}

TEST(ChartWindow, NameRunsCountOnTheirOwnAndFlattenDescendsToAtoms)
{
    NameRun spans = geneItemname("infspan");
    EXPECT_EQ(spans.next(), "infspan1");
    EXPECT_EQ(spans.next(), "infspan2");
    NameRun other = geneItemname("infspan");
    EXPECT_EQ(other.next(), "infspan1");  // a run of its own
    EXPECT_EQ(spans.next(), "infspan3");
    EXPECT_EQ(geneItemname().next(), "vline1");
    NameRun digits = geneItemname("ax2");
    EXPECT_EQ(digits.next(), "ax21");  // the prefix is not parsed

    struct Case {
        const char *what;
        QVariant in;
        QVariantList out;
    };
    const std::vector<Case> cases = {
        {"nested lists and a text", QVariantList{1, QVariantList{2, QVariantList{3, 4}}, "ab"},
         QVariantList{1, 2, 3, 4, "ab"}},
        {"empty", QVariantList{}, QVariantList{}},
        {"only empty lists", QVariantList{QVariantList{}, QVariantList{QVariantList{}}}, QVariantList{}},
        {"a dictionary gives its keys", QVariantList{Dict{{"a", 1}, {"b", QVariantList{2}}}.toVariant(), 3},
         QVariantList{"a", "b", 3}},
        {"texts of a text list are atoms", QVariant(QStringList{"xy", "z"}), QVariantList{"xy", "z"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(pyEqual(flatten(c.in), c.out)) << flatten(c.in).size();
    }
    EXPECT_THROW(flatten(7), TypeError);
}

TEST(ChartWindow, EveryNewChartStartsFromTheConfiguredStyleAndRcFileWithFontsKept)
{
    QTemporaryDir dir;
    const QString rcfile = dir.filePath("chart.rc");
    {
        QFile f(rcfile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("lines.linewidth : 3.25\npdf.fonttype : 3\nnot.a.key : 1\n");
    }
    IniSection *mpl = baseconfig()[QStringLiteral("matplotlib")];
    ASSERT_TRUE(mpl);
    const QVariant style = mpl->get("pltstyle"), path = mpl->get("mplrcpath");
    plot::rc().set("savefig.directory", dir.path());
    plot::rc().set("font.size", 17.0);
    mpl->set("pltstyle", "default");
    mpl->set("mplrcpath", rcfile);
    {
        Fig2DCore w;
        // the style put the rest back, the file goes over it, the font types over both
        EXPECT_DOUBLE_EQ(plot::rc().value("font.size").toDouble(), 10.0);
        EXPECT_DOUBLE_EQ(plot::rc().value("lines.linewidth").toDouble(), 3.25);
        EXPECT_EQ(plot::rc().value("pdf.fonttype").toInt(), 42);
        EXPECT_EQ(plot::rc().value("ps.fonttype").toInt(), 42);
        EXPECT_EQ(plot::rc().value("svg.fonttype").toString(), "none");
        EXPECT_EQ(plot::rc().value("savefig.directory").toString(), dir.path());
        w.buildgridspec(1, 1, true);
        EXPECT_DOUBLE_EQ(w.settings().axesItem("ax0").ax->plot({0, 1}, {0, 1})->linewidth(), 3.25);
    }
    // a style that does not exist and a file that cannot be read leave the window usable
    mpl->set("pltstyle", "no-such-style");
    mpl->set("mplrcpath", dir.filePath("missing.rc"));
    {
        Fig2DCore w;
        w.buildgridspec(1, 1, true);
        EXPECT_EQ(w.settings().axs.size(), 1);
        EXPECT_EQ(plot::rc().value("pdf.fonttype").toInt(), 42);
    }
    mpl->set("pltstyle", style);
    mpl->set("mplrcpath", path);
    plot::rc().resetToDefaults();
}

TEST(ChartWindow, ANewChartTakesTheConfiguredFigureSizeAndResolution)
{
    IniSection *mpl = baseconfig()[QStringLiteral("matplotlib")];
    ASSERT_TRUE(mpl);
    const QVariant w0 = mpl->get("figwidth"), h0 = mpl->get("figheight"), d0 = mpl->get("figdpi");
    mpl->set("figwidth", "8");
    mpl->set("figheight", "6");
    mpl->set("figdpi", "150");
    {
        Fig2DCore plain;
        auto chart = makeChart("Curvechart1ax");
        for (const plot::Figure *fig : {plain.fig(), chart->fig()}) {
            EXPECT_NEAR(fig->sizeInches().width(), 8 / 2.54, 1e-12);
            EXPECT_NEAR(fig->sizeInches().height(), 6 / 2.54, 1e-12);
            EXPECT_EQ(fig->dpi(), 150);
        }
        // the window shows the whole figure at 100 pixels per inch, not its top left corner
        plain.buildgridspec(1, 1, true);
        plain.canvas()->draw();
        EXPECT_EQ(plain.canvas()->size(), QSize(315, 236));
        const QImage shown = plain.canvas()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage whole = plain.fig()->renderImage(100).convertToFormat(QImage::Format_RGB32);
        // (the image is the figure's whole pixels, the widget rounds them)
        ASSERT_LE(std::abs(shown.width() - whole.width()) + std::abs(shown.height() - whole.height()), 2);
        int differ = 0;
        for (int y = 0; y < std::min(shown.height(), whole.height()); ++y)
            for (int x = 0; x < std::min(shown.width(), whole.width()); ++x)
                differ += shown.pixel(x, y) != whole.pixel(x, y);
        EXPECT_EQ(differ, 0);
        // an explicit size still wins
        Fig2DCore sized(nullptr, std::pair<double, double>{12, 10}, 100.0);
        EXPECT_NEAR(sized.fig()->sizeInches().width(), 12 / 2.54, 1e-12);
    }
    mpl->set("figdpi", "sharp");
    EXPECT_THROW(Fig2DCore(), ValueError);
    mpl->set("figwidth", w0);
    mpl->set("figheight", h0);
    mpl->set("figdpi", d0);
    Fig2DCore back;
    EXPECT_NEAR(back.fig()->sizeInches().width(), 12 / 2.54, 1e-12);
    EXPECT_EQ(back.fig()->dpi(), 100);
}

TEST(ChartWindow, ItsRecordsMapIsWrittenThroughTheDocument)
{
    auto w = twoAxesChart();
    EXPECT_EQ(w->getaxobject("ax1"), w->settings().axesItem("ax1").ax);
    EXPECT_THROW(w->getaxobject("ax9"), KeyError);
    // addparm merges into one entry of the map; the rest stays
    Dict rec = w->getaxparm("ax1");
    w->addparm("axesparm", Dict{{"ax1", rec.toVariant()}});
    EXPECT_TRUE(Dict::isDict(w->parm().dict("axesparm").value("ax1")));
    w->addparm("chartopts", Dict{{"suptitle", "kept"}});
    w->addparm("chartopts", Dict{{"facecolor", "#ffffff"}});
    EXPECT_EQ(w->parm().dict("chartopts").value("suptitle").toString(), "kept");
    // a level, axes or value it cannot hold changes nothing
    const Dict before = w->parm();
    EXPECT_THROW(w->addparm("plotparm", {}), KeyError);
    EXPECT_THROW(w->addparm("axesparm", Dict{{"ax9", rec.toVariant()}}), KeyError);
    EXPECT_THROW(w->setParm(Dict{{"chartopts", Dict{}.toVariant()}, {"artristparm", Dict{{"line0", 1}}.toVariant()}}),
                 ValueError);
    EXPECT_TRUE(pyEqual(w->parm().toVariant(), before.toVariant()));
    // the map given back is taken whole
    Dict parm = before;
    parm.insert("chartopts", Dict{{"suptitle", "again"}}.toVariant());
    w->setParm(parm);
    EXPECT_EQ(w->parm().dict("chartopts").value("suptitle").toString(), "again");
    // clear leaves an empty figure, tree and history
    w->deleteartist("ax0", "line0");
    ASSERT_TRUE(w->undoStack().canUndo());
    w->clear();
    EXPECT_TRUE(w->settings().axs.isEmpty());
    EXPECT_TRUE(w->fig()->axes().empty());
    EXPECT_FALSE(w->undoStack().canUndo());
    EXPECT_EQ(treeTexts(w->tree()), QStringList{"Figure"});
    EXPECT_TRUE(
        pyEqual(Fig2DCore::pylangs_flatten(QVariantList{1, QVariantList{2, 3}, "ab"}), QVariantList{1, 2, 3, "ab"}));
}

TEST(ChartWindow, ItsItemAndKindAreReadFromInfoAndTag)
{
    Fig2DCore w;
    EXPECT_EQ(w.tag.value("widgettype").toString(), "figure");
    EXPECT_EQ(w.property("widgettype").toString(), "figure");
    EXPECT_STREQ(Fig2DCore::figobjtype, "2D");
    EXPECT_STREQ(Fig2DCore::figbackend, "mpl");
    w.info.insert("rootitem", "Run1");
    w.info.insert("childitem", "Figure");
    w.setItemname("trace");
    w.tag.insert("figtype", "Curvechart1ax");
    EXPECT_EQ(w.rootitem(), "Run1");
    EXPECT_EQ(w.childitem(), "Figure");
    EXPECT_EQ(w.itemname(), "trace");
    EXPECT_EQ(w.figtype(), "Curvechart1ax");
}

namespace {

// What one right-button event on the canvas opens: the entries of the menu, empty when none.
QStringList menuOpenedBy(QWidget *canvas, QEvent::Type type, QPoint at)
{
    QStringList entries;
    bool looked = false;
    QTimer::singleShot(0, [&] {
        looked = true;
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                entries << a->text();
            menu->close();
        }
    });
    QMouseEvent e(type, at, canvas->mapToGlobal(at), Qt::RightButton, Qt::RightButton, {});
    QApplication::sendEvent(canvas, &e);
    QMouseEvent up(QEvent::MouseButtonRelease, at, canvas->mapToGlobal(at), Qt::RightButton, Qt::NoButton, {});
    QApplication::sendEvent(canvas, &up);
    while (!looked)
        QCoreApplication::processEvents();
    return entries;
}

}  // namespace

TEST(ChartWindow, CanvasMenuOpensOnASingleRightPressOverTheAxesItActsOn)
{
    auto w = twoAxesChart();
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    const QPoint inAx1 =
        canvas->toWidget(w->settings().axesItem("ax1").ax->transAxes()->map(QPointF(0.5, 0.5))).toPoint();
    const QStringList entries = menuOpenedBy(canvas, QEvent::MouseButtonPress, inAx1);
    ASSERT_EQ(entries.size(), 9);
    EXPECT_EQ(entries.last(), "Plot Setup");
    // its entries act on the axes it was opened over
    EXPECT_EQ(w->currentAxes(), "ax1");
    EXPECT_EQ(w->addGuide("line"), "infline1");
    EXPECT_TRUE(w->settings().axesItem("ax1").elements.contains("infline1"));

    // Qt's own context-menu request opens nothing more
    QContextMenuEvent request(QContextMenuEvent::Mouse, inAx1, canvas->mapToGlobal(inAx1));
    QApplication::sendEvent(canvas, &request);
    EXPECT_FALSE(QApplication::activePopupWidget());

    // a double click's press, and any press while panning or zooming, opens nothing
    EXPECT_TRUE(menuOpenedBy(canvas, QEvent::MouseButtonDblClick, inAx1).isEmpty());
    for (const char *mode : {"Pan", "Zoom"}) {
        w->actioncontainer.value(mode)->trigger();
        EXPECT_TRUE(menuOpenedBy(canvas, QEvent::MouseButtonPress, inAx1).isEmpty()) << mode;
        w->actioncontainer.value(mode)->trigger();
    }
    EXPECT_EQ(menuOpenedBy(canvas, QEvent::MouseButtonPress, inAx1).size(), 9);
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, TextDialogMakesAFigureTextOrANoteWhereTheDoubleClickWas)
{
    struct Case {
        bool note;
        const char *words;
    };
    for (const Case &c : {Case{false, "run 7"}, Case{true, "peak"}}) {
        auto w = twoAxesChart();
        w->resize(800, 600);
        w->show();
        plotcanvas::FigureCanvas *canvas = w->canvas();
        ASSERT_TRUE(canvas->draw());
        plot::Axes *ax0 = w->settings().axesItem("ax0").ax;
        const QPoint spot = canvas->toWidget(ax0->transAxes()->map(QPointF(0.8, 0.2))).toPoint();
        const QPointF site = w->fig()->transFigure()->inverted()->map(canvas->toDisplay(spot));
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<MpltextEditer *>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            EXPECT_EQ(dialog->windowTitle(), "Text Editer");
            QPushButton *ok = dialog->buttonBox->button(QDialogButtonBox::Ok);
            EXPECT_FALSE(ok->isEnabled());  // nothing to draw yet
            (c.note ? dialog->rbnote : dialog->rbtext)->setChecked(true);
            dialog->lineEdittext->setText(c.words);
            dialog->arrowX->setValue(0.1);
            dialog->arrowY->setValue(0.2);
            ok->click();
            answered = true;
        });
        QTest::mouseMove(canvas, spot);
        QTest::mouseDClick(canvas, Qt::LeftButton, {}, spot);
        ASSERT_TRUE(answered);
        EXPECT_EQ(w->undoStack().count(), 1);
        if (c.note) {
            EXPECT_TRUE(w->settings().text.isEmpty());
            ASSERT_EQ(w->settings().axesItem("ax0").elements.size(), 2);
            const QString name = w->settings().axesItem("ax0").elements.keys().last();
            const auto note = std::dynamic_pointer_cast<Arrowcallout>(w->settings().getartist("ax0", name));
            ASSERT_TRUE(note);
            EXPECT_EQ(note->text(), c.words);
            EXPECT_EQ(w->selection().childitem, name);
            const QVariantList xy = note->plotparm().dict("value").value("xy").toList();
            // the dialog's place boxes show three decimals
            EXPECT_NEAR(xy[0].toDouble(), site.x(), 5e-4);
            EXPECT_NEAR(xy[1].toDouble(), site.y(), 5e-4);
            EXPECT_TRUE(pyEqual(note->plotparm().dict("value").value("xytext"), QVariantList{0.1, 0.2}));
        } else {
            ASSERT_EQ(w->settings().text.size(), 1);
            const CaptionPtr caption = w->settings().text.values().first();
            EXPECT_EQ(caption->plotparm().dict("value").value("text").toString(), c.words);
            const QVariantList at = caption->plotparm().dict("value").value("xy").toList();
            EXPECT_NEAR(at[0].toDouble(), site.x(), 5e-4);
            EXPECT_EQ(w->settings().axesItem("ax0").elements.size(), 1);
        }
        w->closewithoutconfirm = true;
    }
}

TEST(ChartWindow, ChartsTheCoreBuildsOpenTheElementEditorsFromTheTree)
{
    auto w = tvn::chart::testing::plottedChart("Curvechart1ax", {{"X", "X", {0, 1, 2}}, {"Y", "Y", {0, 1, 4}}});
    w->setEditorHost(std::make_shared<AnswersGuides>());
    w->treeInit();
    w->expandall();
    const QString curve = w->settings().ax_artistlist("ax0").first();
    w->selectElement("ax0", curve);
    QTreeWidgetItem *node = w->tree()->currentItem();
    ASSERT_TRUE(node);
    // the editor's title is the element's name and an English suffix in every language
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    emit w->tree()->itemDoubleClicked(node, 0);
    QCoreApplication::removeTranslator(&zh);
    ArtistParmSetter *setter = w->findChild<ArtistParmSetter *>();
    ASSERT_TRUE(setter);
    EXPECT_EQ(setter->windowTitle(), curve + " Parameter Setting");
    auto *form = qobject_cast<Traceform *>(setter->setwidget());
    ASSERT_TRUE(form);
    form->controls().width->setValue(4);
    setter->applyButton()->click();
    EXPECT_DOUBLE_EQ(w->settings().getartist("ax0", curve)->plotparm().value("linewidth").toDouble(), 4.0);
    EXPECT_EQ(w->undoStack().count(), 1);
    setter->close();

    // a reference line opens the line editor on its look, and keeps its place
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(w->addGuide("line", "ax0").isEmpty());
    const int steps = w->undoStack().count();
    w->selectElement("ax0", "infline1");
    emit w->tree()->itemDoubleClicked(w->tree()->currentItem(), 0);
    setter = w->findChild<ArtistParmSetter *>();
    ASSERT_TRUE(setter);
    form = qobject_cast<Traceform *>(setter->setwidget());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->controls().label->text(), "infline1");
    const Dict place = w->settings().getartist("ax0", "infline1")->plotparm();
    form->controls().width->setValue(3);
    setter->okButton()->click();
    const Dict edited = w->settings().getartist("ax0", "infline1")->plotparm();
    EXPECT_DOUBLE_EQ(edited.value("linewidth").toDouble(), 3.0);
    EXPECT_TRUE(pyEqual(edited.value("pos"), place.value("pos")));
    EXPECT_EQ(w->undoStack().count(), steps + 1);
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, AnElementDraggedFromOneChartIsPastedIntoAnotherWithItsOwnData)
{
    auto a = twoAxesChart();
    auto b = std::make_unique<Fig2DCore>();
    b->buildgridspec(1, 2, true);
    // the same names as in the source chart, other data: a drop must not copy this one
    b->settings().addartist("ax0", "line0",
                            Xycurve::create(b->settings().axesItem("ax0").ax, {0, 1}, {7, 8}, {"X", "Y"}));
    b->treeInit();
    b->expandall();
    auto yOf = [](const ElementPtr &el) { return el->fitobjdata().at(1).data; };
    const std::vector<double> sourceY{0, 1, 4};
    auto node = [](Fig2DCore &w, const QString &text) {
        return w.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // the drag start in the source takes its element for every chart
    emit a->tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", "line0"}});
    QWidget stranger;
    b->tree()->setCurrentItem(node(*b, "ax1"));
    b->tree()->acceptDrop(&stranger, "ax0,line0");
    EXPECT_TRUE(b->settings().axesItem("ax1").elements.isEmpty());  // not from a chart tree
    b->tree()->acceptDrop(a->tree(), "ax0,line0");
    ASSERT_EQ(b->settings().ax_artistlist("ax1"), QStringList{"line0"});
    EXPECT_EQ(yOf(b->settings().getartist("ax1", "line0")), sourceY);
    EXPECT_EQ(b->undoStack().count(), 1);
    EXPECT_EQ(b->selection().childitem, "line0");
    // the holder is emptied by the paste
    b->tree()->setCurrentItem(node(*b, "ax1"));
    b->tree()->acceptDrop(a->tree(), "ax0,line0");
    EXPECT_EQ(b->settings().ax_artistlist("ax1").size(), 1);
    // a drop on an axes node without elements names the axes under the figure
    emit a->tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", "line0"}});
    EXPECT_EQ(b->pasteartist(Dict{{"rootitem", "Figure"}, {"childitem", "ax0"}}), "line1");
    EXPECT_EQ(yOf(b->settings().getartist("ax0", "line1")), sourceY);

    // an element taken from a chart that closed is not pasted from its dead axes
    emit a->tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", "line0"}});
    a->closewithoutconfirm = true;
    a.reset();
    EXPECT_EQ(b->pasteartist("ax1"), "");
    EXPECT_EQ(b->settings().ax_artistlist("ax1").size(), 1);
    b->closewithoutconfirm = true;
}

// The user's drag: press on an element node of one chart's tree and move past the drag distance;
// the drag start carries that element; the pointer then goes over an element node of another
// chart and the drop lands there, in that node's axes.
TEST(ChartWindow, AnElementDraggedOntoAnElementNodeOfAnotherChartIsPastedIntoItsAxes)
{
    auto a = twoAxesChart();
    a->expandall();
    a->show();
    Fig2DCore b;
    b.buildgridspec(1, 2, true);
    b.settings().addartist("ax1", "line0",
                           Xycurve::create(b.settings().axesItem("ax1").ax, {0, 1}, {7, 8}, {"X", "Y"}));
    b.treeInit();
    b.expandall();
    b.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(a.get()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    auto node = [](Fig2DCore &w, const QString &text) {
        return w.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    // an element copied before: the drag must carry its own, not this one
    b.copyartist("ax1", "line0");

    QTreeWidgetItem *source = node(*a, "line0");
    QTreeWidgetItem *onto = node(b, "line0");
    ASSERT_TRUE(source && onto);
    QSignalSpy started(a->tree(), &ChartTree::startcopyrtist);
    const QPoint start = a->tree()->visualItemRect(source).center();
    QTest::mousePress(a->tree()->viewport(), Qt::LeftButton, {}, start);
    // moves with the button held, as the window system sends them: the first arms the drag, the
    // one past the drag distance starts it
    for (const QPoint to : {start + QPoint(2, 0), start + QPoint(QApplication::startDragDistance() + 10, 10)}) {
        QMouseEvent drag(QEvent::MouseMove, to, a->tree()->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(a->tree()->viewport(), &drag);
    }
    QTest::mouseRelease(a->tree()->viewport(), Qt::LeftButton, {}, start);
    ASSERT_EQ(started.count(), 1);
    const Dict record = started[0][0].value<Dict>();
    EXPECT_EQ(record.value("rootitem"), "ax0");
    EXPECT_EQ(record.value("childitem"), "line0");

    QMimeData mime;
    mime.setText("ax0,line0");
    const QPoint over = b.tree()->visualItemRect(onto).center();
    QDragEnterEvent enter(over, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b.tree()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(over, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
    move.setAccepted(true);  // as the window system sends it after an accepted enter
    QApplication::sendEvent(b.tree()->viewport(), &move);
    EXPECT_EQ(b.tree()->currentItem(), onto);
    b.tree()->acceptDrop(a->tree(), mime.text());
    ASSERT_EQ(b.settings().ax_artistlist("ax1"), (QStringList{"line0", "line1"}));
    EXPECT_EQ(b.settings().getartist("ax1", "line1")->fitobjdata().at(1).data, (std::vector<double>{0, 1, 4}));
    EXPECT_EQ(b.selection().childitem, "line1");
    EXPECT_TRUE(b.settings().axesItem("ax0").elements.isEmpty());
    a->closewithoutconfirm = b.closewithoutconfirm = true;
}

// The holder keeps its element through a refused paste (another kind of axes) for the next drop;
// a drag start that names no element empties it.
TEST(ChartWindow, ARefusedPasteKeepsTheElementAndADragOfNoElementPastesNothing)
{
    auto a = twoAxesChart();
    Fig2DCore b;
    b.buildgridspec(1, 1, true);
    b.settings().addaxs(b.fig()->addSubplot(1, 2, 2, "3d"), "ax1", "3d");
    b.treeInit();
    const QStringList axes = b.settings().axs.keys();
    ASSERT_EQ(axes, (QStringList{"ax0", "ax1"}));
    emit a->tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", "line0"}});
    EXPECT_EQ(b.pasteartist(axes.at(1)), "");  // a 3-D axes takes no 2-D curve
    EXPECT_EQ(b.pasteartist(axes.at(0)), "line0");
    EXPECT_EQ(b.pasteartist(axes.at(0)), "");  // consumed
    emit a->tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", "line0"}});
    emit a->tree()->startcopyrtist(Dict{});
    EXPECT_EQ(b.pasteartist(axes.at(0)), "");
    EXPECT_EQ(b.settings().ax_artistlist(axes.at(0)), QStringList{"line0"});
    a->closewithoutconfirm = b.closewithoutconfirm = true;
}

TEST(ChartWindow, APastedCurveStartsAsLine0WhileOtherKindsKeepTheirSourcesName)
{
    Fig2DCore a;
    a.buildgridspec(1, 1, true);
    plot::Axes *ax = a.settings().axesItem("ax0").ax;
    auto curve = Xycurve::create(ax, {0, 1, 2}, {0, 1, 4}, {"Time", "Current"}, "line2", {"s", "pA"});
    a.settings().addartist("ax0", "line2", curve);
    a.settings().addartist("ax0", "sc4",
                           Artistobj::createscatter({{"x", {0, 1}}, {"y", {2, 3}}}, ax, {"a", "b"}, {"", ""}, "sc4"));
    a.treeInit();
    Fig2DCore b;
    b.buildgridspec(1, 1, true);
    b.treeInit();
    auto node = [](Fig2DCore &w, const QString &text) {
        return w.tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    struct Case {
        const char *source, *pasted;
    };
    // dragged from one chart's tree onto the other's axes node, twice each
    for (const Case &c : {Case{"line2", "line0"}, Case{"line2", "line1"}, Case{"sc4", "sc4"}, Case{"sc4", "sc5"}}) {
        SCOPED_TRACE(c.pasted);
        emit a.tree()->startcopyrtist(Dict{{"rootitem", "ax0"}, {"childitem", c.source}});
        b.tree()->setCurrentItem(node(b, "ax0"));
        b.tree()->acceptDrop(a.tree(), QStringLiteral("ax0,") + c.source);
        ASSERT_TRUE(b.settings().ax_artistlist("ax0").contains(c.pasted));
        EXPECT_EQ(b.settings().getartist("ax0", c.pasted)->name(), c.pasted);
    }
    EXPECT_EQ(b.settings().ax_artistlist("ax0"), (QStringList{"line0", "line1", "sc4", "sc5"}));
    // the curve shows its source's legend text and look; its columns go by the default names
    const auto pasted = std::dynamic_pointer_cast<Xycurve>(b.settings().getartist("ax0", "line0"));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->line()->label(), "line2");
    EXPECT_EQ(pasted->plotparm().value("linecolor"), curve->plotparm().value("linecolor"));
    EXPECT_EQ(pasted->fitobjdata().at(0).name, "X");
    EXPECT_EQ(pasted->fitobjdata().at(1).data, (std::vector<double>{0, 1, 4}));
    a.closewithoutconfirm = b.closewithoutconfirm = true;
}

TEST(ChartWindow, APastedOrReloadedDensityScatterKeepsItsAxesLabelsAndMargins)
{
    // a density chart labels its axes and zeroes their margins when it is made, not when an
    // element comes onto axes that have their own
    auto a = std::make_unique<Fig2DCore>();
    a->buildgridspec(1, 1, true);
    a->settings().addartist("ax0", "sckde0",
                            Densitydots::create(a->settings().axesItem("ax0").ax,
                                                {{0, 1, 2, 3, 4}, {0, 1, 0, 1, 5}, {}, {}}, {"SrcX", "SrcY"}));
    a->treeInit();
    EXPECT_EQ(a->settings().axesItem("ax0").ax->margins(), (std::pair{0.0, 0.0}));
    auto b = std::make_unique<Fig2DCore>();
    b->buildgridspec(1, 1, true);
    plot::Axes *target = b->settings().axesItem("ax0").ax;
    target->setXlabel("Target X/pA");
    target->setYlabel("Target Y/nA");
    target->setMargins(0.05, 0.1);
    b->treeInit();
    a->copyartist("ax0", "sckde0");
    ASSERT_EQ(b->pasteartist("ax0"), "sckde0");
    EXPECT_EQ(target->xlabel(), "Target X/pA");
    EXPECT_EQ(target->ylabel(), "Target Y/nA");
    EXPECT_EQ(target->margins(), (std::pair{0.05, 0.1}));

    QTemporaryDir dir;
    const QString path = dir.filePath("d.tvnfig");
    {
        h5::File file = h5::createPyTablesFile(path);
        b->getsavefigIO(file, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    h5::File file = h5::File::openRead(path);
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("fig"));
    plot::Axes *rebuilt = back.settings().axesItem("ax0").ax;
    EXPECT_EQ(rebuilt->xlabel(), "Target X/pA");
    // margins are no part of the axes record: the rebuilt axes keeps the defaults it was made with
    EXPECT_EQ(rebuilt->margins(), (std::pair{0.05, 0.05}));
    ASSERT_TRUE(back.settings().getartist("ax0", "sckde0"));
    a->closewithoutconfirm = b->closewithoutconfirm = back.closewithoutconfirm = true;
}

TEST(ChartWindow, ViewChangesAndFigureTextsAreStepsThatUndoPutBack)
{
    auto w = twoAxesChart();
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    plot::Axes *ax = w->settings().axesItem("ax0").ax;
    using View = std::pair<std::pair<double, double>, std::pair<double, double>>;
    auto view = [&] { return View{ax->xlim(), ax->ylim()}; };
    auto widget = [&](double x, double y) { return canvas->toWidget(ax->transData()->map({x, y})).toPoint(); };
    const View start = view();

    // a pan with the mouse: one step; a click that moves nothing adds none
    w->actioncontainer.value("Pan")->trigger();
    QTest::mousePress(canvas, Qt::LeftButton, {}, widget(1, 2));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widget(1, 2));
    EXPECT_EQ(w->undoStack().count(), 0);
    QTest::mousePress(canvas, Qt::LeftButton, {}, widget(1, 2));
    QTest::mouseMove(canvas, widget(1.5, 3));
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, widget(1.5, 3));
    const View panned = view();
    ASSERT_NE(panned, start);
    ASSERT_EQ(w->undoStack().count(), 1);
    w->undoStack().undo();
    EXPECT_EQ(view(), start);
    w->undoStack().redo();
    EXPECT_EQ(view(), panned);
    w->actioncontainer.value("Pan")->trigger();

    // the tool bar's views and the autoscale action likewise
    w->actioncontainer.value("Home")->trigger();
    EXPECT_EQ(view(), start);
    ASSERT_EQ(w->undoStack().count(), 2);
    w->undoStack().undo();
    EXPECT_EQ(view(), panned);
    w->actioncontainer.value("actionautoscale")->trigger();
    const View fitted = view();
    EXPECT_NE(fitted, panned);
    ASSERT_EQ(w->undoStack().count(), 2);  // the undone Home step gave way
    w->undoStack().undo();
    EXPECT_EQ(view(), panned);

    // a figure text added, typed over and deleted: a step each, undone in turn
    const qsizetype texts = qsizetype(w->fig()->texts().size());
    const int before = w->undoStack().index();
    const QString name = w->addFigureText(Dict{{"text", "first"}});
    ASSERT_FALSE(name.isEmpty());
    const Dict typed = w->document().record(RecordTarget::ofText(name));
    Dict changed = typed;
    Dict words = typed.dict("value");
    words.insert("text", "second");
    changed.insert("value", words.toVariant());
    ASSERT_TRUE(w->document().setRecord(RecordTarget::ofText(name), changed));
    ASSERT_TRUE(w->deletetext(name));
    EXPECT_EQ(w->undoStack().index(), before + 3);
    EXPECT_EQ(qsizetype(w->fig()->texts().size()), texts);
    w->undoStack().undo();
    EXPECT_EQ(w->document().record(RecordTarget::ofText(name)).dict("value").value("text").toString(), "second");
    w->undoStack().undo();
    EXPECT_EQ(w->document().record(RecordTarget::ofText(name)).dict("value").value("text").toString(), "first");
    w->undoStack().undo();
    EXPECT_FALSE(w->settings().text.contains(name));
    EXPECT_EQ(qsizetype(w->fig()->texts().size()), texts);
    w->undoStack().redo();
    EXPECT_EQ(qsizetype(w->fig()->texts().size()), texts + 1);
    w->closewithoutconfirm = true;
    w->close();
}

namespace {

// Remembers every text dialog asked for and every element editor opened, and opens the editors
// the window would.
class RecordingHost : public EditorHost {
public:
    QList<Dict> seen;
    QStringList edited;
    QList<QDialog *> opened;
    std::optional<Dict> textParameters(QWidget *, const Dict &initial) override
    {
        seen << initial;
        return std::nullopt;
    }
    QDialog *editElement(QWidget *parent, const EditTarget &target) override
    {
        edited << target.target.axes + "/" + target.target.element;
        opened << EditorHost::editElement(parent, target);
        return opened.last();
    }
};

}  // namespace

TEST(ChartWindow, CanvasTextsAreEditedInPlaceAndANoteInTheTreeOpensNoDialog)
{
    auto w = twoAxesChart();
    auto host = std::make_shared<RecordingHost>();
    auto dialogs = std::make_shared<ScriptedDialogs>();
    w->setDialogs(dialogs);
    w->setEditorHost(host);
    Chartsettings &s = w->settings();
    Dict shown = MpltextEditer::textinitparm();
    shown.insert("text", "run 7");
    shown.insert("xy", QVariantList{0.3, 0.6});
    const QString text =
        w->addFigureText(Dict{{"model", "text"}, {"eventsite", QVariantList{0.3, 0.6}}, {"value", shown.toVariant()}});
    ASSERT_FALSE(text.isEmpty());
    auto note = Arrowcallout::create(s.axesItem("ax0").ax, Arrowcallout::defaultRecord(0.2, 0.3, "peak"), "text200");
    w->addartist("ax0", "text200", note);
    w->undoStack().clear();
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    auto centre = [&](const plot::TextPtr &t) {
        EXPECT_TRUE(canvas->draw());
        const plot::Bbox b = t->windowExtent();
        return canvas->toWidget(QPointF((b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2)).toPoint();
    };

    // a double click on the drawn text edits it in place whatever modifier is held: no dialog, and a
    // pick leaves the tree where it was
    const Dict before = s.text.at(text)->plotparm();
    QTreeWidgetItem *const current = w->tree()->currentItem();
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre(s.text.at(text)->artist()));
    EXPECT_TRUE(host->seen.isEmpty());
    ASSERT_TRUE(w->textbox());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->textbox(), &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->textbox());
    QTest::mouseDClick(canvas, Qt::LeftButton, Qt::ControlModifier, centre(note->artist()));
    EXPECT_TRUE(host->seen.isEmpty());
    ASSERT_TRUE(w->textbox());
    EXPECT_EQ(w->tree()->currentItem(), current) << "the note's pick selects no tree node";
    QApplication::sendEvent(w->textbox(), &leave);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->undoStack().count(), 0) << "boxes left unchanged write nothing";
    EXPECT_TRUE(pyEqual(s.text.at(text)->plotparm().toVariant(), before.toVariant()));

    // a double click on the note's tree item: a note has no editor, so nothing opens and the
    // note stays as it was
    const Dict noteBefore = note->plotparm();
    QTreeWidgetItem *noteItem = nullptr;
    for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
        if (ChartTree::payloadOf(*it) == "ax0,text200")
            noteItem = *it;
    ASSERT_TRUE(noteItem);
    w->tree()->scrollToItem(noteItem);
    doubleClickNode(w->tree(), noteItem);
    EXPECT_EQ(w->tree()->currentItem(), noteItem);
    EXPECT_EQ(host->edited, QStringList{"ax0/text200"});
    EXPECT_EQ(host->opened, QList<QDialog *>{nullptr});
    EXPECT_TRUE(host->seen.isEmpty()) << "no text dialog";
    EXPECT_TRUE(dialogs->asked.isEmpty() && dialogs->told.isEmpty()) << dialogs->told.join("\n").toStdString();
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QDialog *>(top) && top->isVisible()) << top->metaObject()->className();
    EXPECT_EQ(w->undoStack().count(), 0);
    EXPECT_TRUE(pyEqual(note->plotparm().toVariant(), noteBefore.toVariant()));
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, ALegendDraggedOnTheCanvasIsAStepThatUndoBringsBackAndRedoMovesAgain)
{
    // a legend shown through its axes record (which stores one), and one on an axes that has
    // none stored yet
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "record taken" : "no record");
        auto w = twoAxesChart();
        plot::Axes *ax = w->settings().axesItem("ax0").ax;
        if (taken) {
            Dict rec = w->getaxparm("ax0");
            Dict face = rec.dict("faceparm");
            face.insert("lengedShow", true);
            rec.insert("faceparm", face.toVariant());
            ASSERT_TRUE(w->applyAxesRecord(rec, "ax0"));
        } else {
            ax->legend()->setDraggable(true);
        }
        const int steps = w->undoStack().count();
        const QVariant stored = w->settings().axesparm("ax0");
        ASSERT_EQ(isNone(stored), !taken);
        w->resize(800, 600);
        w->show();
        plotcanvas::FigureCanvas *canvas = w->canvas();
        ASSERT_TRUE(canvas->draw());
        const QVariant start = ax->getLegend()->loc();
        auto place = [&] {
            return w->document().record(RecordTarget::ofAxes("ax0")).dict("faceparm").value("lengedloc");
        };
        const QVariant startPlace = place();
        const plot::Bbox legend = ax->getLegend()->extent(w->fig()->dpi());
        const QPoint from =
            canvas->toWidget(QPointF((legend.x0 + legend.x1) / 2, (legend.y0 + legend.y1) / 2)).toPoint();
        const QPoint to = from + QPoint(-120, 90);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QTest::mouseMove(canvas, from + QPoint(-60, 45));
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        const QVariant dropped = ax->getLegend()->loc();
        ASSERT_EQ(dropped.typeId(), QMetaType::QVariantList) << "the drag leaves an anchor in axes fractions";
        ASSERT_EQ(w->undoStack().count(), steps + 1);
        EXPECT_TRUE(pyEqual(place(), dropped));
        // the step puts the legend and its record back, and the stored record (or None) with them
        w->undoStack().undo();
        EXPECT_TRUE(pyEqual(ax->getLegend()->loc(), start));
        EXPECT_TRUE(pyEqual(place(), startPlace));
        EXPECT_TRUE(pyEqual(w->settings().axesparm("ax0"), stored));
        w->undoStack().redo();
        EXPECT_TRUE(pyEqual(ax->getLegend()->loc(), dropped));
        EXPECT_TRUE(pyEqual(place(), dropped));
        // and the place dropped is the one a figure file keeps
        QTemporaryDir dir;
        const QString path = dir.filePath("legend.tvnfig");
        w->document().exportFile(path, "legend");
        FigureDocument back;
        {
            h5::File file = h5::File::openRead(path);
            back.load(file.root().openGroup("legend"));
        }
        EXPECT_TRUE(pyEqual(back.settings().axesItem("ax0").ax->getLegend()->loc(), dropped));
        w->closewithoutconfirm = true;
    }
}

// A legend without entries (an axes with no labelled element) dragged on the canvas keeps no
// place: its record reads "best", 0.
TEST(ChartWindow, AnEmptyLegendReleasedAfterADragStoresTheBestPlace)
{
    auto w = twoAxesChart();
    Dict rec = w->getaxparm("ax1");
    Dict face = rec.dict("faceparm");
    face.insert("lengedShow", true);
    face.insert("lengedloc", 2);
    rec.insert("faceparm", face.toVariant());
    ASSERT_TRUE(w->applyAxesRecord(rec, "ax1"));
    plot::Axes *ax = w->settings().axesItem("ax1").ax;
    ASSERT_TRUE(ax->getLegend());
    ASSERT_TRUE(ax->getLegend()->texts().empty());
    w->resize(800, 600);
    w->show();
    plotcanvas::FigureCanvas *canvas = w->canvas();
    ASSERT_TRUE(canvas->draw());
    const plot::Bbox legend = ax->getLegend()->extent(w->fig()->dpi());
    const QPoint from = canvas->toWidget(QPointF((legend.x0 + legend.x1) / 2, (legend.y0 + legend.y1) / 2)).toPoint();
    const QPoint to = from + QPoint(-120, 90);
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, from + QPoint(-60, 45));
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_EQ(w->document().record(RecordTarget::ofAxes("ax1")).dict("faceparm").value("lengedloc").toInt(), 0);
    EXPECT_EQ(w->getaxparm("ax1").dict("faceparm").value("lengedloc").toInt(), 0);
    w->closewithoutconfirm = true;
}

TEST(ChartWindow, ReadingRecordsStoresNothingAndAddsNoStep)
{
    // ax0 with a stored record, ax1 without one
    auto w = twoAxesChart();
    w->settings().addaxparm("ax0", std::nullopt, true);
    auto source = twoAxesChart();
    const auto stored = [](Fig2DCore &c) {
        return (pyRepr(c.settings().parm().toVariant()) + " " + QString::number(c.undoStack().count())).toStdString();
    };
    const std::string before = stored(*w), sourceBefore = stored(*source);
    const std::vector<std::pair<const char *, std::function<void()>>> reads = {
        {"window axes record",
         [&] {
             w->getaxparm("ax0");
             w->getaxparm("ax1");
         }},
        {"document axes record", [&] { w->document().record(RecordTarget::ofAxes("ax1")); }},
        {"figure record", [&] { w->getchartopts(); }},
        {"settings dialog's records", [&] { w->dialogParm(); }},
        {"would a record change", [&] { w->document().changes(RecordTarget::ofAxes("ax1"), Dict()); }},
        {"snapshot of an axes", [&] { w->document().snapshotAxes("ax1"); }},
    };
    for (const auto &[name, read] : reads) {
        read();
        EXPECT_EQ(stored(*w), before) << name;
    }
    EXPECT_TRUE(isNone(w->settings().axesparm("ax1")));
    // a paste of all settings reads the source and leaves it as it was
    source->findChild<QAction *>("actioncopyallchartopts")->trigger();
    w->findChild<QAction *>("actionpasteallsetup")->trigger();
    EXPECT_EQ(stored(*source), sourceBefore);
    copiedSettings().reset();
}

// A twin from the tree's menu: made for the axes of the node the user chose (an element's axes,
// an axes without elements, a twin itself), with its node then current; a second twin on the
// same axis and a twin of another kind of axes are refused with a warning box and add nothing.
TEST(ChartWindow, TwinsComeFromTheTreeSelectionAndRefusalsWarn)
{
    class Warned : public ScriptedDialogs {
    public:
        QStringList warned;
        int warning(QWidget *, const QString &title, const QString &text, int) override
        {
            warned << title + "/" + text;
            return QMessageBox::Yes;
        }
    };
    auto w = twoAxesChart();
    auto dialogs = std::make_shared<Warned>();
    w->setDialogs(dialogs);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    auto choose = [&](const QString &text) {
        for (QTreeWidgetItemIterator it(w->tree()); *it; ++it)
            if ((*it)->text(0) == text) {
                QTest::mouseClick(w->tree()->viewport(), Qt::LeftButton, {}, w->tree()->visualItemRect(*it).center());
                return;
            }
        ADD_FAILURE() << "no node " << text.toStdString();
    };
    auto twin = [&](const char *action) { w->actioncontainer.value(QString::fromLatin1(action))->trigger(); };
    const struct {
        const char *node, *action, *added, *warning;
    } steps[] = {
        {"line0", "actiontwinxaxis", "ax0_twinx", nullptr},
        {"ax0", "actiontwinxaxis", nullptr, "Waraing/It seems have already a twinx exist"},
        {"ax0", "actiontwinyaxis", "ax0_twiny", nullptr},
        {"ax1", "actiontwinyaxis", "ax1_twiny", nullptr},
        {"ax0_twinx", "actiontwinxaxis", "ax0_twinx_twinx", nullptr},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(std::string(s.node) + " " + s.action);
        w->tree()->expandAll();
        choose(QString::fromLatin1(s.node));
        const QStringList before = w->settings().axs.keys();
        dialogs->warned.clear();
        dialogs->told.clear();
        twin(s.action);
        if (s.added) {
            EXPECT_EQ(w->settings().axs.keys(), before + QStringList{QString::fromLatin1(s.added)});
            EXPECT_EQ(w->settings().axesItem(s.added).axtype, "default");
            ASSERT_NE(w->tree()->currentItem(), nullptr);
            EXPECT_EQ(w->tree()->currentItem()->text(0), QString::fromLatin1(s.added));
            EXPECT_TRUE(w->tree()->currentItem()->isSelected());
        } else {
            EXPECT_EQ(w->settings().axs.keys(), before);
            EXPECT_EQ(dialogs->warned, QStringList{QString::fromLatin1(s.warning)});
            EXPECT_TRUE(dialogs->told.isEmpty());
        }
    }
    EXPECT_EQ(w->settings().axesItem("ax0_twinx").gsindexing, w->settings().axesItem("ax0").gsindexing);
}
