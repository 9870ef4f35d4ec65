// The editor hosts (element, axes, canvas) on their shared frame, the canvas settings editor and
// "Figure Options": what each shows, what it sends, and that an untouched OK leaves the chart and
// its undo stack as they were while a change is one step that undoes and redoes exactly.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTranslator>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/axesedit.h"
#include "chart/axeseditor.h"
#include "chart/canvaseditor.h"
#include "chart/chartcore.h"
#include "chart/chartoptsform.h"
#include "chart/elementeditors.h"
#include "chart/figdialog.h"
#include "chart/hostdialogs.h"
#include "chartdoc/xycurve.h"
#include "stylemargins.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::testing;

namespace {

// Builds the chart the tests work on: a grid of rows by cols axes, of which ax0 alone gets an
// element, the curve line0 through (0, 0), (1, 1) and (2, 4). In a 1 x 2 grid ax1 therefore stays
// empty. The curve is put in through the settings, so treeInit() has to follow it: the tests find
// their nodes by name in that tree.
std::unique_ptr<Fig2DCore> gridChart(int rows, int cols)
{
    auto w = std::make_unique<Fig2DCore>();
    w->buildgridspec(rows, cols, true);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1, 2}, {0, 1, 4}, {"X", "Y"});
    w->settings().addartist("ax0", "line0", c);
    w->treeInit();
    w->closewithoutconfirm = true;
    return w;
}

// Every record of the chart, as the document shows it.
std::vector<Dict> allRecords(Fig2DCore &w)
{
    // The order is fixed: the figure's record, then for each axes its own record followed by those
    // of its elements. A 1 x 2 grid from gridChart gives four: figure, ax0, line0, ax1. Two
    // snapshots are compared place by place, so a removed or added axes shows as a different
    // length.
    std::vector<Dict> out{w.document().record(RecordTarget::figure())};
    for (const QString &ax : w.settings().axs.keys()) {
        out.push_back(w.document().record(RecordTarget::ofAxes(ax)));
        for (const QString &el : w.settings().axesItem(ax).elements.keys())
            out.push_back(w.document().record(RecordTarget::ofElement(ax, el)));
    }
    return out;
}

// Compares two snapshots taken by allRecords. The sizes are asserted first because the loop
// indexes both lists with the length of the first. The ASSERT leaves this helper and not the test
// that called it, so the caller runs on after a mismatch in length.
void expectSameRecords(const std::vector<Dict> &a, const std::vector<Dict> &b)
{
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // The joined key lists are compared as text, so a record that comes back from an undo with
        // the same keys in another order fails here.
        EXPECT_EQ(a[i].keys().join(","), b[i].keys().join(",")) << i;
        EXPECT_TRUE(pyEqual(a[i].toVariant(), b[i].toVariant())) << i;
    }
}

// The dialog's reading against the chart's dictionary: the canvas reading holds the figure
// record's values for its own keys (an alignment switch the record does not set reads checked),
// everything else is the chart's.
void expectReadsAsChart(const Dict &read, const Dict &parm)
{
    // The walk goes over the keys of the reading, not over those of the chart. A key that the
    // canvas page leaves out, such as the title or the alignment in Figure Options, is thus no
    // failure, while a key it returns with another value is one.
    const Dict opts = read.dict("chartopts");
    for (const QString &key : opts.keys()) {
        const QVariant unset = key.startsWith("aligned") ? QVariant(true) : QVariant();
        EXPECT_TRUE(pyEqual(opts.value(key), parm.dict("chartopts").value(key, unset))) << key.toStdString();
    }
    // an axes editor gives back the sections it shows; the chart's record keeps its other keys
    const Dict readAxes = read.dict("axesparm"), chartAxes = parm.dict("axesparm");
    // The names of the axes must agree on both sides before the sections are compared: the loop
    // below looks up each of the reading's axes in the chart's dictionary, and an axes that the
    // reading lacked would otherwise go unnoticed.
    EXPECT_EQ(readAxes.keys(), chartAxes.keys());
    for (const QString &ax : readAxes.keys()) {
        const Dict mine = readAxes.dict(ax), theirs = chartAxes.dict(ax);
        for (const QString &key : mine.keys())
            EXPECT_TRUE(pyEqual(mine.value(key), theirs.value(key))) << ax.toStdString() << " " << key.toStdString();
    }
    // The two sections compared loosely above are taken out of copies, and what remains, the
    // elements' entries among it, has to be equal as a whole, with no key missing on either side.
    Dict a = read, b = parm;
    for (const char *k : {"chartopts", "axesparm"}) {
        a.remove(k);
        b.remove(k);
    }
    EXPECT_TRUE(pyEqual(a.toVariant(), b.toVariant()));
}

// Walks the tree from the top, parents before their children, and returns the first item with this
// text, or null when there is none. Names can repeat: with a line0 under both ax0 and ax1 the one
// under ax0 is found, so the other has to be reached through its parent.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &text)
{
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->text(0) == text)
            return *it;
    return nullptr;
}

// Makes the item current and emits the tree's signal itself instead of sending mouse events, so it
// works on a chart window that was never shown. A missing item ends this helper alone, which is
// why the callers assert afterwards that their dialog exists.
void doubleClick(Fig2DCore &w, const QString &text)
{
    QTreeWidgetItem *item = node(w.tree(), text);
    ASSERT_TRUE(item) << text.toStdString();
    w.tree()->setCurrentItem(item);
    emit w.tree()->itemDoubleClicked(item, 0);
}

// The figure record of a 1 x 3 grid without alignment keys, as the settings store writes it.
Dict gridRecord()
{
    Dict r;
    // The width has three decimals while the form's size box keeps two and shows 19.81. A reading
    // taken from the box alone would change the record, so an untouched page can pass only by
    // handing back the stored 19.812.
    r.insert("figsize", QVariantList{19.812, 7.0});
    r.insert("facecolor", "#ffffffff");
    r.insert("autolayout", false);
    r.insert("top", 0.88);
    r.insert("bottom", 0.11);
    // A left margin below 0 lies outside the margin box's range of 0 to 1, so the box cannot show
    // it. As with the width, the untouched reading still has to return -0.0546.
    r.insert("left", -0.0546);
    r.insert("right", 0.9);
    r.insert("hspace", 0.2);
    r.insert("wspace", 0.2);
    r.insert("height_ratios", QVariantList{1});
    // Three columns with an int, a fraction and a very small number: they show that a cell's text
    // and the reading keep 1e-05 instead of rounding it to 0.
    r.insert("width_ratios", QVariantList{1, 0.5, 1e-05});
    return r;
}

}  // namespace

// The dialogs are built and shown here but not filled, so an empty record is enough for the axes
// host. They are children of owner, which deletes them at the end of the test: none of them is
// closed, so their delete-on-close attribute does not come into play.
TEST(HostDialogs, TheThreeHostsShareOneFrame)
{
    QWidget owner;
    auto w = gridChart(1, 1);
    const Dict line = w->settings().getartist("ax0", "line0")->plotparm();
    std::vector<std::pair<const char *, QDialog *>> hosts = {
        {"element", new ArtistParmSetter(line, "Line2d", &owner)},
        {"axes", new AxesParmSetter(Dict{}, "ax0", &owner)},
        {"canvas", new CanvasParmSetter(gridRecord(), true, &owner)},
    };
    for (auto &[what, dialog] : hosts) {
        SCOPED_TRACE(what);
        EXPECT_EQ(dialog->objectName(), "StylehostformForm");
        EXPECT_EQ(dialog->size(), QSize(463, 562));
        EXPECT_EQ(dialog->windowTitle(), "Form");
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
        auto *ok = dialog->findChild<QPushButton *>("bt_ok");
        auto *apply = dialog->findChild<QPushButton *>("bt_apply");
        auto *cancel = dialog->findChild<QPushButton *>("bt_cancel");
        ASSERT_TRUE(ok && apply && cancel);
        EXPECT_EQ(QStringList({cancel->text(), ok->text(), apply->text()}), QStringList({"Cancel", "OK", "Apply"}));
        EXPECT_TRUE(ok->autoDefault());
        EXPECT_FALSE(ok->isDefault());
        // Equal minimum and maximum sizes mean that OK and Apply have a fixed size. Cancel is
        // checked for its minimum height alone.
        for (QPushButton *b : {ok, apply})
            EXPECT_EQ(b->minimumSize(), b->maximumSize());
        EXPECT_EQ(cancel->minimumSize(), QSize(0, 30));
        dialog->show();
        // Cancel, OK and Apply have to stand in this order from left to right. The layout gives
        // the buttons their places when the dialog is shown, so the x positions can be compared
        // only after show().
        EXPECT_LT(cancel->x(), ok->x());
        EXPECT_LT(ok->x(), apply->x());
        // the editor is the one item above the buttons
        auto *vbox = dialog->findChild<QVBoxLayout *>("vbox");
        ASSERT_TRUE(vbox);
        EXPECT_EQ(vbox->count(), 1);
    }
    // an existing name stays
    QDialog named;
    named.setObjectName("mine");
    Ui_StylehostformForm form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
}

// Presses one button per round on a fresh host and checks two results: how many readings went out
// through parmSignal, and whether the dialog is still alive afterwards.
TEST(HostDialogs, OkSendsOnceAndClosesApplySendsAndStaysCancelSendsNothing)
{
    QWidget owner;
    struct Case {
        const char *button;
        int sent;
        bool stays;
    };
    for (const Case &k : {Case{"bt_ok", 1, false}, Case{"bt_apply", 1, true}, Case{"bt_cancel", 0, false}}) {
        SCOPED_TRACE(k.button);
        // The QPointer turns null when the dialog is deleted, which makes its truth value the test
        // for "closed". A plain pointer would be left dangling after OK or Cancel.
        QPointer<CanvasParmSetter> host = new CanvasParmSetter(gridRecord(), true, &owner);
        std::vector<Dict> sent;
        QObject::connect(host, &CanvasParmSetter::parmSignal, [&](const Dict &d) { sent.push_back(d); });
        host->writesetting();
        host->show();
        host->findChild<QPushButton *>(k.button)->click();
        // Closing a dialog with the delete-on-close attribute only posts its deletion. No event
        // loop runs in the test, so the posted DeferredDelete events are delivered by hand;
        // without this the host would still exist after OK and look as if it had stayed open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(int(sent.size()), k.sent);
        EXPECT_EQ(bool(host), k.stays);
        if (!sent.empty()) {
            // The size sent is the stored 19.812 by 7, although the width box shows 19.81:
            // pressing a button without an edit does not round the record.
            EXPECT_TRUE(pyEqual(sent[0].value("figsize"), gridRecord().value("figsize")));
        }
        // Needed for the Apply round, where the host is still open and its signal is connected to
        // a lambda that refers to this round's list. After OK and Cancel the pointer is already
        // null, and deleting null does nothing.
        delete host;
    }
}

TEST(CanvasForm, RangesDefaultsAndTypedNumbersOfItsFields)
{
    QWidget named, unnamed;
    named.setObjectName("mine");
    Ui_ChartoptsForm a, ui;
    a.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
    ui.setupUi(&unnamed);
    EXPECT_EQ(unnamed.objectName(), "ChartoptsForm");
    EXPECT_EQ(unnamed.size(), QSize(527, 541));
    EXPECT_EQ(unnamed.maximumSize(), QSize(800, 16777215));

    // the figure size keeps the spin box's own range, decimals and step
    const QDoubleSpinBox plain;
    // The reference is a spin box fresh from Qt and not a set of literals. Its defaults are two
    // decimals, a range of 0 to 99.99 and a step of 1, which is what limits the figure size that
    // can be typed in cm.
    for (QDoubleSpinBox *box : {ui.figwidth, ui.figheight}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->decimals(), plain.decimals());
        EXPECT_EQ(box->minimum(), plain.minimum());
        EXPECT_EQ(box->maximum(), plain.maximum());
        EXPECT_EQ(box->singleStep(), plain.singleStep());
    }
    EXPECT_EQ(ui.figwidth->minimumSize(), QSize(100, 25));
    EXPECT_EQ(ui.figheight->maximumSize(), QSize(100, 25));
    // margins and spacings lie between 0 and 1
    for (QDoubleSpinBox *box : {ui.sub_top, ui.sub_bottom, ui.sub_left, ui.sub_right, ui.sub_hspace, ui.sub_wspace}) {
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->decimals(), 3);
        EXPECT_EQ(box->minimum(), 0.0);
        EXPECT_EQ(box->maximum(), 1.0);
        EXPECT_EQ(box->singleStep(), 0.01);
        EXPECT_EQ(box->value(), 0.0);
        EXPECT_EQ(box->minimumHeight(), 25);
        EXPECT_EQ(box->maximumSize(), QSize(150, 25));
    }
    const struct {
        QDoubleSpinBox *box;
        const char *prefix;
        double value;
    } positions[] = {{ui.title_x, "x", 0.5}, {ui.title_y, "y", 0.98}, {ui.xl_x, "x", 0.5},
                     {ui.xl_y, "y", 0.01},   {ui.yl_x, "x", 0.02},    {ui.yl_y, "y", 0.5}};
    // The prefix is shown in front of the number and is not part of value(), so the title's x box
    // reads "x0.5" and gives 0.5. The title's 0.5 and 0.98 are also the position that a newly
    // typed title gets when the page is read.
    for (const auto &p : positions) {
        SCOPED_TRACE(p.box->objectName().toStdString());
        EXPECT_EQ(p.box->prefix(), p.prefix);
        EXPECT_EQ(p.box->value(), p.value);
        EXPECT_EQ(p.box->minimum(), 0.0);
        EXPECT_EQ(p.box->maximum(), 1.0);
        EXPECT_EQ(p.box->buttonSymbols(), QAbstractSpinBox::NoButtons);
        EXPECT_EQ(p.box->minimumSize(), QSize(35, 25));
        EXPECT_EQ(p.box->maximumSize(), QSize(100, 25));
    }
    const std::pair<QComboBox *, const char *> combos[] = {
        {ui.comboBox_sizemodel, "Customed"}, {ui.comboBox_titleha, "center"}, {ui.comboBox_xha, "center"},
        {ui.comboBox_yha, "left"},           {ui.comboBox_titleva, "top"},    {ui.comboBox_xva, "bottom"},
        {ui.comboBox_yva, "center"}};
    for (const auto &[box, text] : combos)
        EXPECT_EQ(box->currentText(), text) << box->objectName().toStdString();
    EXPECT_TRUE(ui.checkBox_x->isChecked());
    EXPECT_TRUE(ui.checkBox_y->isChecked());
    EXPECT_FALSE(ui.checkBox_2->isChecked());
    EXPECT_TRUE(ui.label_27->text().isEmpty());
    // Before a record is written each ratio table has its single row and no column; the columns
    // come with the ratios. The scroll bars and headers are off because the table is one line of
    // at most 25 pixels.
    for (QTableWidget *t : {ui.htb, ui.wtb}) {
        EXPECT_EQ(t->rowCount(), 1);
        EXPECT_EQ(t->columnCount(), 0);
        EXPECT_EQ(t->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_TRUE(t->horizontalHeader()->isHidden());
        EXPECT_TRUE(t->verticalHeader()->isHidden());
        EXPECT_EQ(t->maximumHeight(), 25);
    }

    // typed under a decimal-comma locale: a margin above 1 or below 0 is not taken
    const QLocale before;
    // The default locale has to change before the form below is built, since widgets take their
    // locale on creation. It holds for the whole process and has to be put back at the end: other
    // tests type their numbers with a decimal point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QWidget host;
    Ui_ChartoptsForm de;
    de.setupUi(&host);
    host.show();
    // Selects the old text so that the typed one replaces it, then presses Return to end the edit
    // and have the box turn the text into its value.
    auto type = [](QAbstractSpinBox *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
        QTest::keyClick(box, Qt::Key_Return);
    };
    type(de.sub_top, "0,875");
    EXPECT_DOUBLE_EQ(de.sub_top->value(), 0.875);
    // Only the limit is checked here and for the negative number below, not an exact value: what
    // stays in the box depends on which keys its validator lets through. The rule is that value()
    // keeps within 0 and 1.
    type(de.sub_left, "5");
    EXPECT_LE(de.sub_left->value(), 1.0);
    type(de.sub_wspace, "-0,5");
    EXPECT_GE(de.sub_wspace->value(), 0.0);
    type(de.figwidth, "15,24");
    EXPECT_DOUBLE_EQ(de.figwidth->value(), 15.24);
    // Reached even when a check above fails, because from the switch of the locale to this line
    // there are only EXPECTs and no ASSERT that could leave the test early.
    QLocale::setDefault(before);
}

TEST(CanvasEditor, AnUntouchedReadingIsTheRecordAndGridPartsShowOnlyForGrids)
{
    // One round of the table: the record given to the page, whether the page belongs to a grid,
    // and the keys that come back when nothing is touched. The order of the keys counts, since
    // both lists are compared as joined text.
    struct Case {
        const char *what;
        bool grid;
        Dict record;
        QStringList keys;  // what the untouched reading holds, in order
    };
    // A figure with a single axes has no ratios to store, so its record is the grid's without the
    // two lists. The titled and the oversized records are made from it.
    Dict single = gridRecord();
    single.remove("height_ratios");
    single.remove("width_ratios");
    // The title's values are given in forms that fields could easily replace by their own: an
    // alignment of "middle", a position of 0.5123 by 0.987 and a colour as four floats. For a grid
    // the untouched reading must return them as they stand.
    Dict titled = single;
    titled.insert(
        "suptitle",
        Dict{
            {"label", "Run 4"},
            {"font", Dict{{"family", "DejaVu Sans"}, {"style", "italic"}, {"weight", 700}, {"size", 13.0}}.toVariant()},
            {"ha", "middle"},
            {"va", "baseline"},
            {"pos", QVariantList{0.5123, 0.987}},
            {"color", QVariantList{0.1, 0.2, 0.3, 1.0}}}
            .toVariant());
    Dict aligned = gridRecord();
    aligned.insert("alignedx", true);
    aligned.insert("alignedy", false);
    Dict big = single;
    // The width of 600 lies above the size box's maximum of 99.99, so the box cannot hold it. The
    // reading still has to return 600, since nobody changed the field.
    big.insert("figsize", QVariantList{600.0, 0.5});
    const QStringList base = {"figsize", "facecolor", "autolayout", "top",   "bottom",
                              "left",    "right",     "hspace",     "wspace"};
    Dict titledGrid = gridRecord();
    titledGrid.insert("suptitle", titled.value("suptitle"));
    // For a grid the ratios and then the two alignment switches follow the common keys, and a
    // title, if there is one, comes last.
    const QStringList grid = base + QStringList{"height_ratios", "width_ratios", "alignedx", "alignedy"};
    const std::vector<Case> cases = {
        {"single axes", false, single, base},
        // a single axes shows no title area and reads none
        {"single axes with a title", false, titled, base},
        {"size beyond the boxes", false, big, base},
        // the switches stay checked without a stored choice
        {"1 x 3 grid without alignment", true, gridRecord(), grid},
        {"grid with alignment", true, aligned, grid},
        {"grid with a title", true, titledGrid, grid + QStringList{"suptitle"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        CanvasWholefigtreeer page(k.record, k.grid);
        // The constructor receives the record, but the fields take their values in writesetting();
        // readsetting() is meaningful only after it. The hosts' tests call writesetting() before
        // they use a reading for the same reason.
        page.writesetting();
        const Dict read = page.readsetting();
        EXPECT_EQ(read.keys().join(","), k.keys.join(","));
        // The fallback of true stands in for a key the record lacks. For the grid without
        // alignment keys this demands that both switches read as checked; a different key that the
        // record did not have would be compared with true as well, and fail.
        for (const QString &key : read.keys())
            EXPECT_TRUE(pyEqual(read.value(key), k.record.value(key, true))) << key.toStdString();
        // isHidden() tells whether a widget itself was hidden, whatever its parents are. The page
        // is never shown in this test, so isVisible() would be false for each of these widgets and
        // could not tell a grid from a single axes.
        EXPECT_FALSE(page.checkBox_x->isHidden());
        EXPECT_FALSE(page.checkBox_y->isHidden());
        EXPECT_EQ(page.widget->isHidden(), !k.grid);
        EXPECT_EQ(page.verticalFrame->isHidden(), !k.grid);
    }
}

// Follows one page from its filled state through four edits to the reading, then checks what
// happens to a ratio that is no number and to a record that lacks a key.
TEST(CanvasEditor, EditsReadBackAsTheFieldsShowThem)
{
    CanvasWholefigtreeer page(gridRecord(), true);
    page.writesetting();
    // the title group has no top margin and the style's other three
    const QMargins style = tvn::testing::styleLayoutMargins(page.widget);
    EXPECT_EQ(page.gridLayout_8->contentsMargins(), QMargins(style.left(), 0, style.right(), style.bottom()));
    // Guards the comparison above: if the style's margin were 0, a layout that had lost its
    // margins would look the same as one that keeps them.
    EXPECT_NE(style.left(), 0);
    // a one-entry list hides its table, the other shows one centred cell per ratio
    EXPECT_TRUE(page.htb->isHidden());
    EXPECT_TRUE(page.label_19->isHidden());
    // Asserted and not just expected, because the lines below use the items of three columns, and
    // item() gives null for a cell that does not exist.
    ASSERT_EQ(page.wtb->columnCount(), 3);
    EXPECT_EQ(page.wtb->item(0, 1)->text(), "0.5");
    EXPECT_EQ(page.wtb->item(0, 2)->text(), "1e-05");
    EXPECT_EQ(page.wtb->item(0, 0)->textAlignment(), int(Qt::AlignCenter));
    EXPECT_TRUE(qobject_cast<DoubleDelegate *>(page.wtb->itemDelegate()));
    // the alignment switches start checked without a stored choice
    EXPECT_TRUE(page.checkBox_x->isChecked());
    EXPECT_TRUE(page.checkBox_y->isChecked());

    page.figwidth->setValue(12.5);
    // One changed cell must not disturb its neighbours: the list 1, 0.5, 1e-05 has to become 2,
    // 0.5, 1e-05, with the last value neither rounded nor lost.
    page.wtb->item(0, 0)->setText("2");
    page.checkBox_x->setChecked(false);
    page.suptitleedit->setText("T");
    const Dict read = page.readsetting();
    EXPECT_TRUE(pyEqual(read.value("figsize"), QVariantList{12.5, 7.0}));
    EXPECT_TRUE(pyEqual(read.value("width_ratios"), QVariantList{2.0, 0.5, 1e-05}));
    EXPECT_TRUE(pyEqual(read.value("height_ratios"), QVariantList{1}));  // its table is hidden
    // Both switches are in the reading even though the record had neither: x is false because it
    // was unticked, y is true because it starts checked.
    EXPECT_EQ(read.value("alignedx"), QVariant(false));
    EXPECT_EQ(read.value("alignedy"), QVariant(true));
    const Dict title = read.dict("suptitle");
    // Typing a text is enough for a whole title record to appear. The parts that were not touched
    // come from the form's own defaults: center, top and the position 0.5 by 0.98.
    EXPECT_EQ(title.keys(), (QStringList{"label", "font", "ha", "va", "pos", "color"}));
    EXPECT_EQ(title.value("label"), "T");
    EXPECT_EQ(title.value("ha"), "center");
    EXPECT_EQ(title.value("va"), "top");
    EXPECT_TRUE(pyEqual(title.value("pos"), QVariantList{0.5, 0.98}));
    // a new title takes the colour widget's own default colour
    EXPECT_EQ(title.value("color").toString(), widgets::ColorLayout().color().toString());

    // A text that is no number makes the whole reading fail with a ValueError; the cell is not
    // skipped and no ratio is put in its place. A caller of readsetting() has to expect the
    // exception.
    page.wtb->item(0, 1)->setText("abc");
    EXPECT_THROW(page.readsetting(), ValueError);

    // A record without its face colour is refused with a KeyError. The fields are filled one after
    // the other, so those written before the missing key keep their new values: the width box
    // already shows 19.812 rounded to 19.81, and a failed writesetting() leaves a partly filled
    // page.
    Dict broken = gridRecord();
    broken.remove("facecolor");
    CanvasWholefigtreeer bad(broken, true);
    EXPECT_THROW(bad.writesetting(), KeyError);
    // the size set before the missing key stays
    EXPECT_DOUBLE_EQ(bad.figwidth->value(), 19.81);
}

TEST(CanvasEditor, ARefillThatBringsRatiosShowsTheirTableForTheUserToEdit)
{
    QWidget owner;
    auto *host = new CanvasParmSetter(gridRecord(), true, &owner);
    std::vector<Dict> sent;
    QObject::connect(host, &CanvasParmSetter::parmSignal, [&](const Dict &d) { sent.push_back(d); });
    host->writesetting();
    host->show();
    // The cell's rectangle and the double click below need a table that is laid out on screen, so
    // the test waits until the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host));
    QTableWidget *heights = host->setwidget()->htb;
    ASSERT_TRUE(heights->isHidden());  // one row: no ratio to set
    Dict twoRows = gridRecord();
    twoRows.insert("height_ratios", QVariantList{1, 2});
    // Replaces the record of a host that is already open. The table of the heights was hidden for
    // the single ratio, and with two ratios it has to appear together with its caption, or there
    // would be no place to edit them.
    host->refill(twoRows);
    ASSERT_TRUE(heights->isVisible());
    EXPECT_TRUE(host->setwidget()->label_19->isVisible());
    ASSERT_EQ(heights->columnCount(), 2);

    // the user double-clicks the second ratio and types a new one
    const QRect cell = heights->visualItemRect(heights->item(0, 1)).intersected(heights->viewport()->rect());
    ASSERT_FALSE(cell.isEmpty());
    // a double click as the window system gives it: press and release, then the double click
    QTest::mouseClick(heights->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(heights->viewport(), Qt::LeftButton, {}, cell.center());
    // An item view creates a cell's editor as a child of its viewport, so finding a spin box there
    // proves that the double click opened the delegate's editor.
    auto *box = heights->viewport()->findChild<QDoubleSpinBox *>();
    ASSERT_TRUE(box);
    box->selectAll();
    QTest::keyClicks(box, "3");
    QTest::keyClick(box, Qt::Key_Return);
    QCoreApplication::processEvents();  // the view commits the editor's value queued
    host->bt_apply->click();
    // One Apply sends one reading. In it the first ratio is still the stored 1 and the second is
    // the 3 typed into the spin box.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(pyEqual(sent[0].value("height_ratios"), QVariantList{1, 3.0}));
}

TEST(CanvasEditor, TheRatioDelegateEditsInAPlainSpinBox)
{
    CanvasWholefigtreeer page(gridRecord(), true);
    page.writesetting();
    QWidget parent;
    // The test asks the delegate for an editor directly, without a view, and so has to own it. The
    // parent is declared earlier and is destroyed later, so the editor is deleted just once.
    std::unique_ptr<QWidget> editor(
        page.wtb->itemDelegate()->createEditor(&parent, QStyleOptionViewItem(), page.wtb->model()->index(0, 0)));
    auto *box = qobject_cast<QDoubleSpinBox *>(editor.get());
    ASSERT_TRUE(box);
    EXPECT_EQ(box->minimum(), 0.0);
    EXPECT_EQ(box->maximum(), 99.99);
    EXPECT_EQ(box->decimals(), 2);
    EXPECT_EQ(box->singleStep(), 1.0);
    // Each pair is a number set and the number the box keeps: 0.333 is rounded to two decimals and
    // becomes 0.33, 150 is cut to the maximum 99.99, and -1 is raised to the minimum 0.
    for (auto [in, out] : {std::pair{0.333, 0.33}, std::pair{150.0, 99.99}, std::pair{-1.0, 0.0}}) {
        box->setValue(in);
        EXPECT_DOUBLE_EQ(box->value(), out);
    }
}

TEST(ChartHosts, DoubleClicksOpenTheCanvasAndAxesHostsAndAnUntouchedOkChangesNothing)
{
    // Runs once on a single axes and once on a 1 x 2 grid, because an untouched OK differs between
    // them: on the single axes it is no step, on the grid it stores the alignment.
    for (auto [rows, cols] : {std::pair{1, 1}, std::pair{1, 2}}) {
        SCOPED_TRACE(cols);
        auto w = gridChart(rows, cols);
        // Whatever building the chart put on the stack is dropped, so the counts below are those
        // of the dialogs alone.
        w->undoStack().clear();
        const std::vector<Dict> before = allRecords(*w);
        doubleClick(*w, "Figure");
        auto *canvas = w->findChild<CanvasParmSetter *>();
        ASSERT_TRUE(canvas);
        EXPECT_TRUE(canvas->isVisible());
        EXPECT_EQ(canvas->setwidget()->isgrid(), cols > 1);
        canvas->bt_ok->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(w->findChild<CanvasParmSetter *>());
        if (cols > 1) {
            // a grid's switches start checked: the first OK stores the labels aligned
            EXPECT_EQ(w->undoStack().count(), 1);
            EXPECT_EQ(w->settings().chartopts().value("alignedx"), QVariant(true));
            EXPECT_EQ(w->settings().chartopts().value("alignedy"), QVariant(true));
            w->undoStack().undo();
            // undo() moves the stack's index back but leaves the undone command on it, so count()
            // would still be 1. Clearing makes the common check for 0 below hold for the grid too.
            w->undoStack().clear();
        }
        EXPECT_EQ(w->undoStack().count(), 0);
        expectSameRecords(allRecords(*w), before);

        doubleClick(*w, "ax0");
        auto *axes = w->findChild<AxesParmSetter *>();
        ASSERT_TRUE(axes);
        EXPECT_EQ(axes->axobname(), "ax0");
        axes->bt_cancel->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(w->undoStack().count(), 0);
    }
}

// The canvas page of a single axes reads no titles: an OK or an Apply there keeps the title the
// figure has.
TEST(ChartHosts, ASingleAxesFigureKeepsItsTitleThroughTheCanvasPage)
{
    auto w = gridChart(1, 1);
    // The title is put on through the chart's own options and not through the page, which shows no
    // title area for a single axes. The stack is cleared afterwards, so this setup is not counted
    // as a step.
    Dict titled = w->getchartopts();
    titled.insert("suptitle", Dict{{"label", "Run 3"}}.toVariant());
    ASSERT_TRUE(w->applyChartopts(titled));
    ASSERT_TRUE(w->fig()->suptitleText());
    w->undoStack().clear();
    doubleClick(*w, "Figure");
    auto *host = w->findChild<CanvasParmSetter *>();
    ASSERT_TRUE(host);
    EXPECT_TRUE(host->setwidget()->widget->isHidden());
    host->setwidget()->figwidth->setValue(15);
    host->bt_apply->click();
    EXPECT_EQ(w->undoStack().count(), 1);
    // OK sends the same reading that Apply has just sent. It equals what the figure now holds, so
    // the count stays at 1.
    host->bt_ok->click();
    EXPECT_EQ(w->undoStack().count(), 1);
    ASSERT_TRUE(w->fig()->suptitleText());
    EXPECT_EQ(w->fig()->suptitleText()->text(), "Run 3");
    // The page's width is in centimetres and the figure's in inches: 15 cm are 15 / 2.54, about
    // 5.91 inches.
    EXPECT_NEAR(w->fig()->sizeInches().width(), 15 / 2.54, 1e-9);
}

TEST(ChartHosts, ACanvasChangeIsOneStepThatUndoesAndRedoesExactly)
{
    // A case pairs an edit on the page with a test on the chart that is true once the edit has
    // arrived. The same test has to be false after an undo, so it must not hold for the figure as
    // it was at the start.
    struct Case {
        const char *what;
        std::function<void(CanvasWholefigtreeer &)> edit;
        std::function<bool(Fig2DCore &)> shows;
    };
    const std::vector<Case> cases = {
        {"size", [](CanvasWholefigtreeer &p) { p.figwidth->setValue(15); },
         [](Fig2DCore &w) { return std::abs(w.fig()->sizeInches().width() - 15 / 2.54) < 1e-9; }},
        {"margin", [](CanvasWholefigtreeer &p) { p.sub_left->setValue(0.3); },
         [](Fig2DCore &w) { return std::abs(w.fig()->subplotpars().left - 0.3) < 1e-12; }},
        {"title", [](CanvasWholefigtreeer &p) { p.suptitleedit->setText("Run 7"); },
         [](Fig2DCore &w) { return w.fig()->suptitleText() && w.fig()->suptitleText()->text() == "Run 7"; }},
        {"ratios", [](CanvasWholefigtreeer &p) { p.wtb->item(0, 1)->setText("3"); },
         [](Fig2DCore &w) {
             // Typing 3 into the second cell of a two-column grid has to give exactly 1 and 3: the
             // first ratio stays as it was, and the comparison allows no rounding.
             return w.settings().gs->widthRatios() == std::vector<double>{1, 3};
         }},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        auto w = gridChart(1, 2);
        // The title is set on the figure directly and the stack is cleared after it, so "Run 1"
        // belongs to the starting state. The title case therefore replaces a title, and its undo
        // has to bring "Run 1" back instead of leaving none.
        w->fig()->suptitle("Run 1");
        w->undoStack().clear();
        const std::vector<Dict> before = allRecords(*w);
        doubleClick(*w, "Figure");
        auto *host = w->findChild<CanvasParmSetter *>();
        ASSERT_TRUE(host);
        k.edit(*host->setwidget());
        host->bt_apply->click();
        // The grid's alignment switches start checked, so the first Apply also stores the
        // alignment along with the edit. Both belong to the one step, and undoing it has to take
        // both back to reach the earlier records.
        EXPECT_EQ(w->undoStack().count(), 1);
        EXPECT_TRUE(k.shows(*w));
        // the same reading again is no step
        host->bt_ok->click();
        EXPECT_EQ(w->undoStack().count(), 1);
        const std::vector<Dict> after = allRecords(*w);
        // The second round starts from a redone state. It fails if a redo rebuilds the chart
        // slightly differently from the first Apply, which a single undo and redo could miss.
        for (int round = 0; round < 2; ++round) {
            w->undoStack().undo();
            EXPECT_FALSE(k.shows(*w));
            expectSameRecords(allRecords(*w), before);
            w->undoStack().redo();
            EXPECT_TRUE(k.shows(*w));
            expectSameRecords(allRecords(*w), after);
        }
    }
}

// Where the y labels of a two-row grid stand once drawn (pixels from the left): the lower axes'
// wide tick labels push its label further out than the upper one's.
std::pair<double, double> ylabelPlaces(Fig2DCore &w)
{
    // The labels get their places while the figure is drawn. Without this rendering the positions
    // read below would be those of the last drawing, before the latest edit or undo.
    w.fig()->renderImage();
    return {w.settings().axesItem("ax0").ax->yaxis().label().position().x(),
            w.settings().axesItem("ax1").ax->yaxis().label().position().x()};
}

TEST(ChartHosts, UntickingAlignmentTakesItAwayAClearedTitleStaysAndUndoBringsThemBack)
{
    auto w = gridChart(2, 1);
    for (const char *ax : {"ax0", "ax1"})
        w->settings().axesItem(ax).ax->setYlabel("Current");
    // The large upper limit gives ax1 much wider tick labels than ax0, which pushes its y label
    // outwards. With equal limits the two labels could line up by themselves and alignment would
    // change nothing.
    w->settings().axesItem("ax1").ax->setYlim(0, 123456789);
    w->undoStack().clear();
    const auto own = ylabelPlaces(*w);
    // Makes sure that the labels really stand apart at the start. Without a gap of more than 5
    // pixels the later check for equal places would pass even if the switch had no effect.
    ASSERT_GT(std::abs(own.first - own.second), 5.0);
    const std::vector<Dict> before = allRecords(*w);

    doubleClick(*w, "Figure");
    auto *host = w->findChild<CanvasParmSetter *>();
    ASSERT_TRUE(host);
    host->setwidget()->checkBox_y->setChecked(true);
    host->setwidget()->suptitleedit->setText("Run 7");
    host->bt_apply->click();
    ASSERT_EQ(w->undoStack().count(), 1);
    const auto aligned = ylabelPlaces(*w);
    EXPECT_NEAR(aligned.first, aligned.second, 1e-9);
    ASSERT_TRUE(w->fig()->suptitleText());
    const std::vector<Dict> titled = allRecords(*w);

    // a second edit on the same page: the switch off and the title's text cleared, which leaves
    // the title out of the reading, so the figure keeps it
    host->setwidget()->checkBox_y->setChecked(false);
    host->setwidget()->suptitleedit->clear();
    host->bt_apply->click();
    ASSERT_EQ(w->undoStack().count(), 2);
    ASSERT_TRUE(w->fig()->suptitleText());
    EXPECT_EQ(w->fig()->suptitleText()->text(), "Run 7");
    const auto unaligned = ylabelPlaces(*w);
    EXPECT_NEAR(unaligned.first, own.first, 1e-9);
    EXPECT_NEAR(unaligned.second, own.second, 1e-9);
    host->bt_cancel->click();

    for (int round = 0; round < 2; ++round) {
        // This undoes the second Apply, which had only switched the alignment off. The labels line
        // up again and the title is untouched, since clearing its text had not removed it.
        w->undoStack().undo();
        ASSERT_TRUE(w->fig()->suptitleText());
        EXPECT_EQ(w->fig()->suptitleText()->text(), "Run 7");
        const auto back = ylabelPlaces(*w);
        EXPECT_NEAR(back.first, back.second, 1e-9);
        expectSameRecords(allRecords(*w), titled);
        // This undoes the first Apply, which brought both the alignment and the title: the title
        // is gone and each label is back at the place measured before any edit.
        w->undoStack().undo();
        EXPECT_FALSE(w->fig()->suptitleText());
        const auto first = ylabelPlaces(*w);
        EXPECT_NEAR(first.first, own.first, 1e-9);
        EXPECT_NEAR(first.second, own.second, 1e-9);
        expectSameRecords(allRecords(*w), before);
        // Both steps are redone, which ends with the title present and the alignment off, the
        // state from which the second round starts its undos.
        w->undoStack().redo();
        w->undoStack().redo();
        ASSERT_TRUE(w->fig()->suptitleText());
        EXPECT_EQ(w->fig()->suptitleText()->text(), "Run 7");
    }
}

TEST(FigureOptions, TheTreeListsFigureAxesAndEditableElementsWithTheirPages)
{
    auto w = gridChart(1, 2);
    // ax1 gets an element with the same name as the one in ax0. This shows that pages are kept by
    // path, such as "ax1/line0", and not by the element's name alone.
    auto c = Xycurve::create(w->settings().axesItem("ax1").ax, {0, 1}, {1, 0}, {"X", "Y"});
    w->settings().addartist("ax1", "line0", c);
    w->treeInit();
    w->undoStack().clear();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), "Figure Options");
    EXPECT_EQ(dialog->objectName(), "wholefigtree");
    EXPECT_EQ(dialog->maximumSize(), QSize(670, 580));
    EXPECT_EQ(dialog->verticalLayout_2->contentsMargins(), tvn::testing::styleLayoutMargins(dialog->widget));
    EXPECT_NE(dialog->verticalLayout_2->contentsMargins(), QMargins());
    QStringList texts;
    // Beside its text an item carries the kind of its page in a data role of its own. The walk
    // collects both as "text:kind", so one list checks the names, the kinds and the order, with
    // each element right after its axes.
    for (QTreeWidgetItemIterator it(dialog->figtree()); *it; ++it)
        texts << (*it)->text(0) + ":" + (*it)->data(0, Qt::UserRole + 2).toString();
    EXPECT_EQ(texts, (QStringList{"Figure:Canvas", "ax0:axes", "line0:Line2d", "ax1:axes", "line0:Line2d"}));
    EXPECT_EQ(dialog->figtree()->columnCount(), 1);
    EXPECT_TRUE(dialog->tabWidget->tabBar()->isHidden());
    EXPECT_EQ(dialog->label_4->text(), "Figure_Canvas");
    EXPECT_EQ(dialog->tabWidget->currentIndex(), 0);
    // The figure is the single top item and the axes are its children, so child(1) is ax1 and its
    // child(0) is the second line0. A search by text would stop at the one under ax0.
    QTreeWidgetItem *second = dialog->figtree()->topLevelItem(0)->child(1)->child(0);
    dialog->figtree()->setCurrentItem(second);
    EXPECT_EQ(dialog->label_4->text(), "Line2d_line0");
    EXPECT_EQ(dialog->tabWidget->currentWidget(), dialog->pageWidget("ax1/line0"));
    dialog->figtree()->setCurrentItem(dialog->figtree()->topLevelItem(0)->child(1));
    EXPECT_EQ(dialog->label_4->text(), "axes_ax1");

    expectReadsAsChart(dialog->readallparm(), w->dialogParm());
    // untouched: Apply and OK leave every record as it was and add no step
    const std::vector<Dict> before = allRecords(*w);
    // On this 1 x 2 grid an untouched OK in the canvas host stores the alignment as a step. Here
    // there is no step, because the canvas page of Figure Options does not send the alignment
    // keys.
    dialog->apply();
    dialog->accept();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(w->undoStack().count(), 0);
    expectSameRecords(allRecords(*w), before);

    // a kind without an editor: no node and no page, and its entry comes back as it was
    Dict parm = w->dialogParm();
    // dict() fills a separate copy, so the changed dictionary has to be inserted into parm again.
    // The dialog is then built straight from this dictionary, without a chart that would have to
    // know the invented kind.
    Dict artists = parm.dict("artristparm");
    const Dict odd{{"artristtype", "wireframe3d"}, {"axname", "ax1"}, {"parm", Dict{{"rstride", 3}}.toVariant()}};
    artists.insert("ax1/wire0", odd.toVariant());
    parm.insert("artristparm", artists.toVariant());
    FigWholefigtreeer other(nullptr, parm, true);
    EXPECT_FALSE(node(other.figtree(), "wire0"));
    EXPECT_FALSE(other.pageWidget("ax1/wire0"));
    EXPECT_TRUE(pyEqual(other.readallparm().dict("artristparm").value("ax1/wire0"), odd.toVariant()));
}

// Figure Options' canvas page is the whole-figure twin of the canvas settings: it shows and sends
// the size, colour, layout, spacing and ratios only. The chart's title and its label alignment
// are neither shown there nor sent back, so a size edit keeps them as they are.
TEST(FigureOptions, TheCanvasPageEditsSizeLayoutAndRatiosButNeitherTitlesNorAlignment)
{
    auto w = gridChart(1, 2);
    w->fig()->suptitle("Run 7");
    Dict opts = w->getchartopts();
    // A stored false is the telling value: the form's switch starts checked, so a page that sent
    // its own state would turn this into true.
    opts.insert("alignedx", false);
    ASSERT_TRUE(w->applyChartopts(opts));
    w->undoStack().clear();
    w->resize(900, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QTest::mouseClick(w->toolbar()->widgetForAction(w->actioncontainer.value("actionSetup")), Qt::LeftButton);
    FigWholefigtreeer *dialog = w->parmsetdialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    CanvasWholefigtreeer *page = dialog->canvasPage();
    EXPECT_EQ(page->suptitleedit->text(), "");
    EXPECT_TRUE(page->checkBox_x->isChecked());  // the form's own state, not the chart's
    EXPECT_FALSE(page->widget->isHidden());
    EXPECT_FALSE(page->verticalFrame->isHidden());
    // one row: its table and caption hidden; two columns: shown
    EXPECT_TRUE(page->htb->isHidden());
    EXPECT_TRUE(page->label_19->isHidden());
    EXPECT_FALSE(page->wtb->isHidden());
    const QStringList keys{"figsize", "facecolor", "autolayout", "top",           "bottom",      "left",
                           "right",   "hspace",    "wspace",     "height_ratios", "width_ratios"};
    // The list has neither a title nor an alignment key. Since they are absent from the reading,
    // applying it cannot change them, whatever the fields on the page hold.
    EXPECT_EQ(page->readsetting().keys(), keys);

    // a new width and a typed title, then OK
    page->suptitleedit->setFocus();
    QTest::keyClicks(page->suptitleedit, "Other");
    page->figwidth->setFocus();
    page->figwidth->selectAll();
    QTest::keyClicks(page->figwidth, "15.24");
    EXPECT_EQ(page->readsetting().keys(), keys);
    QTest::mouseClick(dialog->bt_ok, Qt::LeftButton);
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_TRUE(pyEqual(w->getchartopts().value("figsize").toList().value(0), 15.24));
    ASSERT_TRUE(w->fig()->suptitleText());
    EXPECT_EQ(w->fig()->suptitleText()->text(), "Run 7");
    // The stored record is checked as well as the drawn title: the typed "Other" must have reached
    // neither, and alignedx must still be the false set at the start.
    const Dict stored = w->document().record(RecordTarget::figure());
    EXPECT_EQ(stored.dict("suptitle").value("label"), "Run 7");
    EXPECT_EQ(stored.value("alignedx"), false);
}

TEST(FigureOptions, EditsOfSeveralPagesAreOneStepAndCancelKeepsThemFromTheChart)
{
    auto w = gridChart(1, 2);
    w->undoStack().clear();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    auto *line = qobject_cast<Traceform *>(dialog->editorPage("ax0/line0"));
    ASSERT_TRUE(line);
    const ElementPtr el = w->settings().getartist("ax0", "line0");
    const double widthBefore = el->plotparm().value("linewidth").toDouble();
    const std::vector<Dict> before = allRecords(*w);
    // The two edits lie on different pages, one on the line's and one on the canvas'. This way the
    // test can tell a single common step from one step per page.
    line->controls().width->setValue(3.5);
    dialog->canvasPage()->sub_top->setValue(0.7);
    // Cancel: nothing reaches the chart, and the dialog opens again on the chart as it is
    dialog->reject();
    EXPECT_EQ(w->undoStack().count(), 0);
    expectSameRecords(allRecords(*w), before);
    w->actioncontainer.value("actionSetup")->trigger();
    // The pointer to the line's page was taken before the dialog was closed and is used again
    // here, so reopening has to refill the existing page. The discarded 3.5 must be gone from its
    // field, or the next Apply would send it.
    EXPECT_DOUBLE_EQ(line->controls().width->value(), widthBefore);
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 0);
    line->controls().width->setValue(3.5);
    dialog->canvasPage()->sub_top->setValue(0.7);
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 1);
    // Both edits arrive with one Apply and count as one step, so the single undo below has to take
    // back the line's width and the top margin together.
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(w->fig()->subplotpars().top, 0.7);
    const std::vector<Dict> after = allRecords(*w);
    w->undoStack().undo();
    expectSameRecords(allRecords(*w), before);
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), widthBefore);
    w->undoStack().redo();
    expectSameRecords(allRecords(*w), after);
}

// A line whose stored marker is null (as a file from elsewhere may hold it) gets no page and no
// node, and an untouched OK leaves its marker as it was, not the tick-left mark of code 0.
TEST(FigureOptions, AStoredNullMarkerIsKeptByAnUntouchedOk)
{
    {
        const QVariant marker;
        auto w = gridChart(1, 1);
        const ElementPtr el = w->settings().getartist("ax0", "line0");
        // The record is written to the element directly, not through an editor or an undo step,
        // since the null marker is meant to be part of the chart before any dialog opens.
        Dict rec = el->plotparm();
        rec.insert("markerstyle", marker);
        el->setPlotparm(rec);
        w->undoStack().clear();
        w->actioncontainer.value("actionSetup")->trigger();
        FigWholefigtreeer *dialog = w->parmsetdialog();
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->editorPage("ax0/line0"), nullptr) << "a record its editor cannot show gets no page";
        // and no node: selecting one would head the page shown (the canvas) with the line's name
        QStringList texts;
        for (QTreeWidgetItemIterator it(dialog->figtree()); *it; ++it)
            texts << (*it)->text(0);
        EXPECT_EQ(texts, (QStringList{"Figure", "ax0"}));
        dialog->bt_ok->click();
        // The kinds are compared and not just the values, so a null that had come back as the
        // number 0 is caught.
        EXPECT_EQ(pyKind(el->plotparm().value("markerstyle")), pyKind(marker));
        EXPECT_EQ(w->undoStack().count(), 0);
        // the line's own editor refuses to open on it rather than show "tickleft"
        ElementEditorHost host;
        EXPECT_THROW(host.editElement(nullptr, *el, [](const Dict &) {}), ValueError);
    }
}

TEST(FigureOptions, AnUndoneEditStaysUndoneAndApplySendsOnlyWhatTheUserChanged)
{
    auto w = gridChart(1, 2);
    w->undoStack().clear();
    w->resize(900, 600);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QWidget *setup = w->toolbar()->widgetForAction(w->actioncontainer.value("actionSetup"));
    ASSERT_TRUE(setup);
    // Sends no Return, unlike the helper in the test of the form's ranges: with Qt's default
    // keyboard tracking a spin box updates its value at each key, so the button click that follows
    // already finds the new number.
    auto type = [](QAbstractSpinBox *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    const ElementPtr el = w->settings().getartist("ax0", "line0");
    const double widthBefore = el->plotparm().value("linewidth").toDouble();
    const QVariant sizeBefore = w->getchartopts().value("figsize");

    // Plot Setup, the line's page, a new width, Apply; then Cancel and Ctrl+Z in the chart
    QTest::mouseClick(setup, Qt::LeftButton);
    FigWholefigtreeer *dialog = w->parmsetdialog();
    ASSERT_TRUE(dialog && dialog->isVisible());
    QTreeWidget *tree = dialog->figtree();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node(tree, "line0")).center());
    auto *line = qobject_cast<Traceform *>(dialog->editorPage("ax0/line0"));
    ASSERT_TRUE(line);
    ASSERT_EQ(dialog->tabWidget->currentWidget(), dialog->pageWidget("ax0/line0"));
    type(line->controls().width, "3.5");
    dialog->bt_apply->click();
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), 3.5);
    EXPECT_EQ(dialog->tabWidget->currentWidget(), dialog->pageWidget("ax0/line0"));  // it stays on the page
    dialog->bt_cancel->click();
    // The keys go to the chart window and not to the dialog, so it is the window's own undo that
    // takes the width back while the dialog is closed.
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), widthBefore);

    // opened again it shows the chart, and a new figure width brings back no undone width
    QTest::mouseClick(setup, Qt::LeftButton);
    // The reopened page has to show the width after the undo. If it still held 3.5, the Apply
    // below, meant for the figure size alone, would bring the undone width back.
    EXPECT_DOUBLE_EQ(line->controls().width->value(), widthBefore);
    type(dialog->canvasPage()->figwidth, "15.24");
    dialog->bt_apply->click();
    EXPECT_TRUE(pyEqual(w->getchartopts().value("figsize").toList().value(0), 15.24));
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), widthBefore);
    // The count is 1 and not 2: the undone width was still on the stack, and pushing the new
    // figure size dropped it, as an undo stack does with undone commands.
    EXPECT_EQ(w->undoStack().count(), 1);

    // open, it follows an undo reached from elsewhere at once (the document is the project's)
    w->undoStack().undo();
    EXPECT_TRUE(pyEqual(w->getchartopts().value("figsize"), sizeBefore));
    // The dialog is open during this undo and is not told of it by the test, yet its field has to
    // show the old size. Otherwise the next Apply, for the line's width, would send the undone
    // size as well.
    EXPECT_DOUBLE_EQ(dialog->canvasPage()->figwidth->value(), sizeBefore.toList().value(0).toDouble());
    type(line->controls().width, "2.5");
    dialog->bt_apply->click();
    EXPECT_DOUBLE_EQ(el->plotparm().value("linewidth").toDouble(), 2.5);
    EXPECT_TRUE(pyEqual(w->getchartopts().value("figsize"), sizeBefore));
    // untouched since, Apply sends nothing new
    dialog->bt_apply->click();
    EXPECT_EQ(w->undoStack().count(), 1);
    // The count alone would also be 1 if the step had been undone. The index of 1 shows that the
    // step is in force.
    EXPECT_EQ(w->undoStack().index(), 1);
    dialog->bt_cancel->click();
}

TEST(FigureOptions, PagesFollowTheChartWhenItIsOpenedAgain)
{
    auto w = gridChart(1, 2);
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    // Kept to be compared later: an axes that survives the changes must keep the same page object,
    // while pages of axes that are gone or new are removed or added around it.
    QWidget *ax0Page = dialog->pageWidget("ax0");
    dialog->reject();
    // a twin comes, an axes goes, an element is added, the figure record moves on elsewhere
    ASSERT_FALSE(w->addTwin("ax0", "x").isEmpty());
    ASSERT_TRUE(w->deleteaxes("ax1"));
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1}, {2, 3}, {"X", "Y"});
    ASSERT_FALSE(w->addartist("ax0", "line1", c).isEmpty());
    Dict opts = w->getchartopts();
    opts.insert("top", 0.75);
    ASSERT_TRUE(w->applyChartopts(opts));
    w->actioncontainer.value("actionSetup")->trigger();
    EXPECT_EQ(w->parmsetdialog(), dialog);
    EXPECT_EQ(dialog->pageWidget("ax0"), ax0Page);
    EXPECT_TRUE(dialog->pageWidget("ax0_twinx"));
    EXPECT_FALSE(dialog->pageWidget("ax1"));
    EXPECT_TRUE(dialog->editorPage("ax0/line1"));
    EXPECT_DOUBLE_EQ(dialog->canvasPage()->sub_top->value(), 0.75);
    // Five pages in all: the canvas, then ax0 and its twin ax0_twinx, then line0 and line1. The
    // page of the deleted ax1 must not be left over in the count.
    EXPECT_EQ(dialog->tabWidget->count(), 1 + 2 + 2);  // canvas, two axes, two elements
    EXPECT_TRUE(node(dialog->figtree(), "ax0_twinx"));
    EXPECT_FALSE(node(dialog->figtree(), "ax1"));
    expectReadsAsChart(dialog->readallparm(), w->dialogParm());
}

TEST(FigureOptions, ApplyToAllHandsEveryElementOfTheKindTheSendersWholeReading)
{
    auto w = gridChart(1, 1);
    auto c = Xycurve::create(w->settings().axesItem("ax0").ax, {0, 1}, {2, 3}, {"X", "Y"});
    ASSERT_FALSE(w->addartist("ax0", "line1", c).isEmpty());
    w->undoStack().clear();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    auto *first = qobject_cast<Traceform *>(dialog->editorPage("ax0/line0"));
    auto *second = qobject_cast<Traceform *>(dialog->editorPage("ax0/line1"));
    ASSERT_TRUE(first && second);
    // The button is asserted before use because it is reached through a pointer that could be
    // null; a click on null would end the whole test run.
    ASSERT_TRUE(first->applyToAllButton());
    first->controls().label->setText("sent label");
    first->controls().width->setValue(4.25);
    // The button copies the sender's whole reading into the other page of the same kind. The label
    // goes along with the width, so both lines end up with the same label text.
    first->applyToAllButton()->click();
    EXPECT_DOUBLE_EQ(second->controls().width->value(), 4.25);
    EXPECT_EQ(second->controls().label->text(), "sent label");
    EXPECT_EQ(first->controls().label->text(), "sent label");
    // the copies stay in the pages until Apply, which is one step
    EXPECT_EQ(w->undoStack().count(), 0);
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 1);
    const Dict taken = w->settings().getartist("ax0", "line1")->plotparm();
    EXPECT_DOUBLE_EQ(taken.value("linewidth").toDouble(), 4.25);
    EXPECT_EQ(taken.value("linelabel").toString(), "sent label");
}

// An axes page's apply-to-all replaces each part of every other axes with the sender's, title,
// labels and limits included.
TEST(FigureOptions, ApplyToAllHandsEveryOtherAxesTheSendersWholeParts)
{
    auto w = gridChart(1, 2);
    // The nested parts are taken out as copies, changed and inserted again; a change to the copy
    // alone would not reach rec. The record is applied to the chart before the dialog opens, so
    // the sender's page is filled with it.
    Dict rec = w->getaxparm("ax0");
    Dict face = rec.dict("faceparm");
    face.insert("title", "sent title");
    rec.insert("faceparm", face.toVariant());
    Dict x = rec.dict("xaxisparm");
    x.insert("xlabel", "sent x");
    x.insert("xlim", QVariantList{-3.0, 7.0});
    rec.insert("xaxisparm", x.toVariant());
    ASSERT_TRUE(w->applyAxesRecord(rec, "ax0"));
    w->undoStack().clear();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    auto *sender = dynamic_cast<AxesEdit *>(dialog->axesPage("ax0"));
    ASSERT_TRUE(sender);
    sender->applyaxset->click();
    // Read from the page of ax1 before Apply: the parts have already passed from page to page,
    // while the chart gets them through apply() as a single step.
    const Dict got = dialog->axesPage("ax1")->flatruler();
    EXPECT_EQ(got.dict("faceparm").value("title").toString(), "sent title");
    EXPECT_EQ(got.dict("xaxisparm").value("xlabel").toString(), "sent x");
    dialog->apply();
    EXPECT_EQ(w->undoStack().count(), 1);
    plot::Axes *other = w->settings().axesItem("ax1").ax;
    EXPECT_EQ(other->titleText(), "sent title");
    EXPECT_EQ(other->xlabel(), "sent x");
    EXPECT_EQ(other->xlim(), (std::pair<double, double>{-3.0, 7.0}));
}

TEST(FigureOptions, ApplyToAllFromABandedLineGivesALineWithoutABandNoBandColourToEdit)
{
    auto w = gridChart(1, 1);
    const Dict line = w->settings().getartist("ax0", "line0")->plotparm();
    // Makes one dialog entry for a line with a band: the record of a real line under lineparm, and
    // under fillparm the switch exist with the band's colour and opacity. The two entries differ
    // in that switch, which decides whether the colour field can be used.
    auto banded = [&](bool exist, const char *fc) {
        const Dict pg{{"fc", fc}, {"alpha", exist ? 0.5 : 0.2}};
        const Dict fill{{"exist", exist}, {"pgparm", pg.toVariant()}};
        const Dict rec{{"lineparm", line.toVariant()}, {"fillparm", fill.toVariant()}};
        return Dict{{"artristtype", "Line2d_fill"}, {"axname", "ax0"}, {"parm", rec.toVariant()}}.toVariant();
    };
    Dict parm = w->dialogParm();
    Dict artists = parm.dict("artristparm");
    artists.insert("ax0/band0", banded(true, "#ff000080"));
    artists.insert("ax0/band1", banded(false, "#1f77b4ff"));
    parm.insert("artristparm", artists.toVariant());
    FigWholefigtreeer dialog(nullptr, parm, true);
    auto *withBand = qobject_cast<Shadedtraceform *>(dialog.editorPage("ax0/band0"));
    auto *without = qobject_cast<Shadedtraceform *>(dialog.editorPage("ax0/band1"));
    ASSERT_TRUE(withBand && without);
    EXPECT_TRUE(withBand->pgfc->isEnabled());
    EXPECT_FALSE(without->pgfc->isEnabled());
    withBand->pgfc->initsetcolor("#00ff0080");
    withBand->pbt_applytoall->click();
    // the page took the sent band colour, but its line still draws no band to colour
    EXPECT_EQ(without->pgfc->lineedit()->text(), "#00ff0080");
    // Taking over the sender's colour text must not enable the field along with it, as what
    // decides is the receiving line's own lack of a band.
    EXPECT_FALSE(without->pgfc->isEnabled());
}

// The pages' tab bar is hidden and holds no stop: Tab from the field before the pages goes on into
// the page shown (it once stayed on that field).
TEST(FigureOptions, TabPassesFromTheTreeSideIntoThePage)
{
    auto w = gridChart(1, 1);
    w->show();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    dialog->activateWindow();
    // Keyboard focus is given only inside the active window, so the test waits for it;
    // focusWidget() could be null before.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTabWidget *pages = dialog->tabWidget;
    QWidget *before = fieldBefore(pages);
    ASSERT_NE(before, pages);
    before->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), before);
    QTest::keyClick(before, Qt::Key_Tab);
    QWidget *now = QApplication::focusWidget();
    EXPECT_NE(now, before) << before->objectName().toStdString();
    // It is not enough that the focus moved: it has to be on a widget inside the page on view, not
    // on the tab widget itself or on a button below it.
    EXPECT_TRUE(now && pages->currentWidget()->isAncestorOf(now)) << (now ? now->objectName().toStdString() : "none");
    w->closewithoutconfirm = true;
}

TEST(FigureOptions, ReturnEnterAndEscapeNeitherCloseNorApply)
{
    auto w = gridChart(1, 1);
    w->show();
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    int sent = 0;
    QObject::connect(dialog, &FigWholefigtreeer::parmSignal, [&] { ++sent; });
    for (int key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        // The list's type is written out because a dialog and a line edit are different pointer
        // types, from which the braces alone could not be deduced. The line edit matters since
        // keys it does not use pass on to its parents and so reach the dialog.
        for (QWidget *target : std::initializer_list<QWidget *>{dialog, dialog->canvasPage()->suptitleedit}) {
            // A plain QDialog would close on Escape and press its default button on Return or
            // Enter. The events are sent straight to the target, so this dialog must stay open and
            // send nothing.
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(target, &press);
        }
        EXPECT_TRUE(dialog->isVisible());
    }
    EXPECT_EQ(sent, 0);
    dialog->bt_apply->click();
    // Apply emits its signal even though nothing was edited; that an untouched Apply adds no undo
    // step is checked on the stack in other tests.
    EXPECT_EQ(sent, 1);
    EXPECT_TRUE(dialog->isVisible());
    dialog->bt_cancel->click();
    EXPECT_EQ(sent, 1);
    EXPECT_FALSE(dialog->isVisible());
}

// The settings dialogs have no catalogue entries: under Chinese and back they read in English.
TEST(FigureOptions, TheDialogsStayEnglishAcrossALanguageSwitch)
{
    auto w = gridChart(1, 2);
    w->actioncontainer.value("actionSetup")->trigger();
    FigWholefigtreeer *dialog = w->parmsetdialog();
    QWidget owner;
    auto *host = new ArtistParmSetter(w->settings().getartist("ax0", "line0")->plotparm(), "Line2d", &owner);
    host->setWindowTitle("line0 Parameter Setting");
    auto *canvas = new CanvasParmSetter(gridRecord(), true, &owner);
    canvas->writesetting();
    // The third entry is "right", while the form starts at "left". The text read later therefore
    // also shows that a switch of language does not reset the choice.
    canvas->setwidget()->comboBox_yha->setCurrentIndex(2);
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    // The change of language reaches the widgets as posted events. They are delivered here by
    // hand, or the texts below would be read before the widgets had a chance to change.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    // The texts are copied while the Chinese translator is installed and compared after it has
    // been removed, so a failing check cannot leave the next tests in another language.
    const std::vector<std::pair<QString, QString>> seen = {
        {dialog->windowTitle(), QStringLiteral("Figure Options")},
        {dialog->bt_apply->text(), QStringLiteral("Apply")},
        {dialog->canvasPage()->label_2->text(), QStringLiteral("Width(cm)")},
        {host->bt_cancel->text(), QStringLiteral("Cancel")},
        {host->windowTitle(), QStringLiteral("line0 Parameter Setting")},
        {canvas->windowTitle(), QStringLiteral("Form")},
        // the alignment values are read back by their text: never translated
        {canvas->setwidget()->comboBox_yha->currentText(), QStringLiteral("right")},
    };
    const int columns = dialog->figtree()->columnCount();
    // the tree's root and the canvas page's caption are fixed English texts; the page under them
    // is still the canvas
    const QString rootText = dialog->figtree()->topLevelItem(0)->text(0), caption = dialog->label_4->text();
    const int page = dialog->tabWidget->currentIndex();
    QCoreApplication::removeTranslator(&zh);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    for (const auto &[text, want] : seen)
        EXPECT_EQ(text.toStdString(), want.toStdString());
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rootText.toStdString(), "Figure");
    EXPECT_EQ(caption.toStdString(), "Figure_Canvas");
    EXPECT_EQ(page, 0);
    // The dialogs are read a second time after the translator is gone, so the way back to English
    // is covered as well as the time under Chinese.
    EXPECT_EQ(dialog->bt_apply->text(), "Apply");
    EXPECT_EQ(dialog->figtree()->topLevelItem(0)->text(0), "Figure");
    EXPECT_EQ(dialog->label_4->text(), "Figure_Canvas");
    EXPECT_EQ(canvas->setwidget()->label_2->text(), "Width(cm)");
}
