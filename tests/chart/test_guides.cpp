// Reference lines and spans: what their dialogs return for each choice, the records the elements
// keep, undo and redo of adding one, and figure files of the earlier flat records.
#include <functional>

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include "chart/chartcore.h"
#include "chart/endlessbandform.h"
#include "chart/endlessruleform.h"
#include "chart/guidedialogs.h"
#include "chartdoc/guides.h"
#include "config/prefstore.h"
#include "h5/hdf5.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "plot/colors.h"
#include "plot/patches.h"
#include "plot/rcparams.h"
#include "tabwalk.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::testing;

namespace {

// Gives the shape that xy1 and xy2 have in a slope line's record, a list of two doubles, so that
// pyEqual can compare whole records without taking the points apart.
QVariantList pt(double x, double y)
{
    return {x, y};
}

// Answers the line and span dialogs with fixed records.
class FixedGuides : public EditorHost {
public:
    // Both must be filled before addGuide is called, since the host hands them out as they stand.
    // It ignores the record it is passed, and the optional holds a value each time, so this host
    // cannot play a cancelled dialog.
    Dict line, span;
    std::optional<Dict> guideParameters(QWidget *, const QString &kind, const Dict &) override
    {
        return kind == "line" ? line : span;
    }
};

// The plot style the settings name while it lives, as the style menu leaves it; new charts take it.
struct ConfiguredStyle {
    // The order of these two members matters: before is initialised by reading through mpl, so mpl
    // has to be declared first. Both are ready before the constructor's body runs, which is why
    // before holds the earlier setting and not the new one.
    config::IniSection *mpl = config::baseconfig()[QStringLiteral("matplotlib")];
    QVariant before = mpl->get("pltstyle");
    explicit ConfiguredStyle(const QString &style) { mpl->set("pltstyle", style); }
    // Putting the setting back is not enough, because the parameters reached through plot::rc()
    // could still hold the style used here. Resetting them as well keeps a later test from
    // starting with this style's colours.
    ~ConfiguredStyle()
    {
        mpl->set("pltstyle", before);
        plot::rc().resetToDefaults();
    }
};

}  // namespace

// One dialog goes through all the cases in turn, each acting on what the one before it left in the
// fields. The cases therefore cannot be reordered or run alone: the last one expects values that
// the second one entered.
TEST(InfinityLineDialog, ReturnsTheRecordOfEachChoice)
{
    InfinityLineparm dialog;
    auto &f = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Infinity Line");
    // The dialog is never shown in this test, so isVisible() would be false for every widget in it
    // and prove nothing. isVisibleTo() tells whether the widget would show if the dialog did.
    EXPECT_FALSE(f.tabWidget->tabBar()->isVisibleTo(&dialog));
    struct Case {
        const char *what;
        std::function<void()> act;
        Dict expected;
        int page;
    };
    // Values outlive a change of page. The 2.25 and 0.75 entered for the horizontal line come back
    // in the final vertical record, although the three cases between them work on the other page.
    // In the same way the 2 entered as second x returns as slope 2.0, because parm_x2 serves both
    // meanings, while the 3 in parm_y2 is left out of a slope record.
    const std::vector<Case> cases = {
        {"as it opens", [] {}, Dict{{"linetype", "VLine"}, {"pos", 0.5}, {"min", 0.0}, {"max", 1.0}}, 0},
        {"horizontal, values kept",
         [&] {
             f.comboBox_linetype->setCurrentIndex(1);
             f.parmpos->setValue(2.25);
             f.parmmax->setValue(0.75);
         },
         Dict{{"linetype", "HLine"}, {"pos", 2.25}, {"min", 0.0}, {"max", 0.75}}, 0},
        {"sloped by a slope", [&] { f.comboBox_linetype->setCurrentIndex(2); },
         Dict{{"linetype", "slopeline"}, {"tansform", "axes"}, {"by", "slope"}, {"xy1", pt(0.5, 0.5)}, {"slope", 0.5}},
         1},
        {"through two points",
         [&] {
             f.comboBox_by->setCurrentIndex(1);
             f.parm_x2->setValue(2);
             f.parm_y2->setValue(3);
         },
         Dict{{"linetype", "slopeline"},
              {"tansform", "axes"},
              {"by", "coord"},
              {"xy1", pt(0.5, 0.5)},
              {"xy2", pt(2, 3)}},
         1},
        {"back to a slope in data: the second x is now the slope",
         [&] {
             f.comboBox_by->setCurrentIndex(0);
             f.comboBox_trans->setCurrentIndex(1);
         },
         Dict{{"linetype", "slopeline"}, {"tansform", "data"}, {"by", "slope"}, {"xy1", pt(0.5, 0.5)}, {"slope", 2.0}},
         1},
        {"vertical again with what page one held", [&] { f.comboBox_linetype->setCurrentIndex(0); },
         Dict{{"linetype", "VLine"}, {"pos", 2.25}, {"min", 0.0}, {"max", 0.75}}, 0},
    };
    for (const Case &c : cases) {
        c.act();
        const Dict got = dialog.getparm();
        // keys() gives a list, so this check also fixes the order of the keys, and a record with
        // the right values in another order fails here. The next check compares the values.
        EXPECT_EQ(got.keys(), c.expected.keys()) << c.what;
        EXPECT_TRUE(pyEqual(got.toVariant(), c.expected.toVariant())) << c.what;
        // Page 0 serves the vertical and horizontal lines, page 1 both forms of the sloped line,
        // so going from slope to two points must not turn the page.
        EXPECT_EQ(f.tabWidget->currentIndex(), c.page) << c.what;
    }
    // the second point's y shows only while a second point is asked for
    f.comboBox_linetype->setCurrentIndex(2);
    // The last case left the vertical line chosen, so the sloped type has to be picked again
    // first. With its page hidden, parm_y2 would count as not visible whatever this list says, and
    // the checks could not tell the two choices apart.
    f.comboBox_by->setCurrentIndex(1);
    EXPECT_EQ(f.label_7->text(), "x2");
    EXPECT_TRUE(f.parm_y2->isVisibleTo(&dialog));
    f.comboBox_by->setCurrentIndex(0);
    EXPECT_EQ(f.label_7->text(), "slope");
    EXPECT_FALSE(f.parm_y2->isVisibleTo(&dialog));
    EXPECT_FALSE(f.label_10->isVisibleTo(&dialog));
    // two decimals, and the steps of each field
    f.parmpos->setValue(1.234);
    // The spin box rounds to its decimals when the value is set, so 1.234 is already 1.23 when a
    // record is built from it.
    EXPECT_DOUBLE_EQ(f.parmpos->value(), 1.23);
    EXPECT_DOUBLE_EQ(f.parmmin->singleStep(), 0.01);
    EXPECT_DOUBLE_EQ(f.parm_x1->singleStep(), 1);
}

// The line dialog's rows as the user sees them: widened, the labels of the first page widen and stay
// 25 pixels high while the fields and the line type row keep 100 x 25 (the spacer takes the rest);
// on the second page the labels and choices have a floor only; Tab walks the second page in the
// order its fields are made.
TEST(InfinityLineDialog, RowsKeepTheirSizesAndTabWalksTheSecondPage)
{
    InfinityLineparm dialog;
    auto &f = dialog.form();
    dialog.show();
    dialog.resize(900, 216);
    // Showing and resizing leave layout work in the event queue. Sizes read before it is processed
    // could still be those from before the resize.
    QApplication::processEvents();
    const QSize fixed(100, 25);
    // The list type is spelled out because the braces hold a label, a combo box and spin boxes,
    // and no common type can be deduced from pointers of different classes.
    for (QWidget *w : std::initializer_list<QWidget *>{f.label, f.comboBox_linetype, f.parmpos, f.parmmin, f.parmmax})
        EXPECT_EQ(w->size(), fixed) << w->objectName().toStdString();
    // A freshly made label supplies the expected value, so the check says that this label keeps
    // Qt's default alignment without naming the flags.
    EXPECT_EQ(f.label->alignment(), QLabel().alignment());
    for (QLabel *l : {f.label_2, f.label_3, f.label_4}) {
        EXPECT_EQ(l->height(), 25) << l->objectName().toStdString();
        EXPECT_GT(l->width(), 100) << l->objectName().toStdString();
    }
    EXPECT_EQ(f.buttonBox->height(), 25);
    // the top row's spacer, not the label or the list, takes the width
    EXPECT_LT(f.comboBox_linetype->geometry().right(), dialog.width() / 2);
    // These labels are on the page that is not current, so their actual sizes need not have been
    // laid out yet. Their limits are read instead; QWIDGETSIZE_MAX is Qt's own default and means
    // no upper limit.
    for (QWidget *w :
         std::initializer_list<QWidget *>{f.label_5, f.label_6, f.label_7, f.label_8, f.label_9, f.label_10}) {
        EXPECT_EQ(w->minimumSize(), QSize(60, 25)) << w->objectName().toStdString();
        EXPECT_EQ(w->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)) << w->objectName().toStdString();
    }
    EXPECT_EQ(f.comboBox_by->minimumSize(), fixed);
    EXPECT_EQ(f.comboBox_trans->minimumSize(), fixed);

    // Both choices come before the walk, because Tab skips hidden widgets: the first brings up the
    // second page, the second makes parm_y2 visible, which is where the walk starts.
    f.comboBox_linetype->setCurrentIndex(2);
    f.comboBox_by->setCurrentIndex(1);
    // The starting field is the first name in the expected list, so six names stand for five
    // moves.
    const QStringList seen = tabNames(&dialog, f.parm_y2, 6);
    EXPECT_EQ(seen, (QStringList{"parm_y2", "parm_x1", "parm_y1", "comboBox_trans", "parm_x2", "comboBox_by"}));
}

// From the kind list Tab goes on into the page its choice shows (the page widget's bar is hidden
// and holds no stop of its own), through the fields of that page.
TEST(InfinityLineDialog, TabGoesFromTheKindListIntoItsPage)
{
    InfinityLineparm dialog;
    auto &f = dialog.form();
    // The dialog is left as it opens, on the vertical line, so the stops expected after the list
    // are those of the first page.
    const QStringList seen = tabNames(&dialog, f.comboBox_linetype, 4);
    EXPECT_EQ(seen, (QStringList{"comboBox_linetype", "parmpos", "parmmin", "parmmax"}))
        << seen.join(' ').toStdString();
}

// The pair across the band is in data units and the pair along it is a fraction of the axes, so
// choosing the other orientation swaps the roles of x and y. As in the line dialog, the cases
// share one dialog and depend on their order.
TEST(InfinitySpanDialog, ReturnsTheRecordOfEachChoiceWithTheFractionPairHeldToTheAxes)
{
    InfinitySpanparm dialog;
    auto &f = dialog.form();
    EXPECT_EQ(dialog.windowTitle(), "Infinity Span");
    // The arguments are the x pair and then the y pair for either orientation. Taking them as
    // doubles turns whole numbers such as 0 and 1 into the type the spin boxes return.
    auto spans = [](double a, double b, double c, double d, const char *type) {
        return Dict{{"spantype", type}, {"xmin", a}, {"xmax", b}, {"ymin", c}, {"ymax", d}};
    };
    struct Case {
        const char *what;
        std::function<void()> act;
        Dict expected;
        QDoubleSpinBox *fraction;  // one box of the pair held to [0, 1]
        QDoubleSpinBox *data;      // one box of the pair on the wide range
    };
    // The numbers tell a reset from a clamp. Held to [0, 1], the x pair 2.5 and 7.25 would become
    // 1 and 1, but 0 and 1 are expected. On the way back, 9 and -3 would clamp to 1 and 0, and
    // again 0 and 1 are expected. The pair that turns into data limits keeps its values, here 0.25
    // and 1.
    const std::vector<Case> cases = {
        {"as it opens", [] {}, spans(0, 1, 0, 1, "vspan"), f.ymax, f.xmax},
        {"a vertical band", [&] { f.xmin->setValue(2.5), f.xmax->setValue(7.25); }, spans(2.5, 7.25, 0, 1, "vspan"),
         f.ymax, f.xmax},
        {"horizontal: the x pair goes back to the whole width", [&] { f.rb_h->setChecked(true); },
         spans(0, 1, 0, 1, "hspan"), f.xmax, f.ymax},
        {"a horizontal band, limits reversed as entered",
         [&] { f.ymin->setValue(9), f.ymax->setValue(-3), f.xmin->setValue(0.25); }, spans(0.25, 1, 9, -3, "hspan"),
         f.xmax, f.ymax},
        {"vertical again: the fractions stay as data limits", [&] { f.rb_v->setChecked(true); },
         spans(0.25, 1, 0, 1, "vspan"), f.ymin, f.xmin},
    };
    for (const Case &c : cases) {
        c.act();
        const Dict got = dialog.getparm();
        EXPECT_EQ(got.keys(), c.expected.keys()) << c.what;
        EXPECT_TRUE(pyEqual(got.toVariant(), c.expected.toVariant())) << c.what;
        // The ranges are checked after every case, since each switch has to narrow one pair and
        // widen the other again. A pair left narrow would cut later data limits down to 1.
        EXPECT_EQ(c.fraction->minimum(), 0) << c.what;
        EXPECT_EQ(c.fraction->maximum(), 1) << c.what;
        EXPECT_EQ(c.data->minimum(), -1e49) << c.what;
        EXPECT_EQ(c.data->maximum(), 1e56) << c.what;
    }
    // The cases end on a vertical band, so ymax is a fraction here and the spin box itself cuts 5
    // down to 1.
    f.ymax->setValue(5);
    EXPECT_EQ(f.ymax->value(), 1) << "a fraction cannot leave the axes";
}

TEST(InfinityDialogs, OnlyOkReturnsARecord)
{
    for (bool ok : {true, false}) {
        InfinityLineparm line;
        // The timer has to be set before getValue(), which returns only after the dialog has been
        // answered. The shot waits for the event loop and then accepts or rejects from inside it.
        QTimer::singleShot(0, &line, [&] { ok ? line.accept() : line.reject(); });
        EXPECT_EQ(line.getValue().has_value(), ok);
        InfinitySpanparm span;
        QTimer::singleShot(0, &span, [&] { ok ? span.accept() : span.reject(); });
        const auto got = span.getValue();
        // This one must stop the test, because the record is read through the optional below, and
        // doing that on an empty one is undefined.
        ASSERT_EQ(got.has_value(), ok);
        if (ok) {
            EXPECT_EQ(got->value("spantype"), "vspan");
        }
    }
}

TEST(Guides, AddingOneIsAStepThatUndoAndRedoReplayExactly)
{
    // Each case pairs a line with a span. The second span runs from 4.0 down to 2.0, so reversed
    // limits go through adding, undo and redo as well.
    const std::vector<std::pair<Dict, Dict>> cases = {
        {Dict{{"linetype", "HLine"}, {"pos", 1.5}, {"min", 0.25}, {"max", 0.75}},
         Dict{{"spantype", "hspan"}, {"xmin", 0.0}, {"xmax", 0.5}, {"ymin", 1.0}, {"ymax", 3.0}}},
        {Dict{{"linetype", "slopeline"}, {"tansform", "data"}, {"by", "coord"}, {"xy1", pt(0, 0)}, {"xy2", pt(1, 2)}},
         Dict{{"spantype", "vspan"}, {"xmin", 4.0}, {"xmax", 2.0}, {"ymin", 0.1}, {"ymax", 0.9}}},
    };
    // a new span takes the style's patch face colour, half opaque, as a plain span does
    const std::vector<std::pair<QString, QString>> styles = {{"default", "#1f77b480"}, {"classic", "#0000ff80"}};
    for (const auto &[style, face] : styles) {
        for (const auto &[lineRec, spanRec] : cases) {
            SCOPED_TRACE(style.toStdString());
            // Has to come before the chart, which takes its style when it is made. Being declared
            // first, it is also destroyed last, so the setting goes back only after the chart is
            // gone.
            const ConfiguredStyle configured(style);
            Fig2DCore w;
            w.buildgridspec(1, 1, true);
            auto host = std::make_shared<FixedGuides>();
            host->line = lineRec;
            host->span = spanRec;
            w.setEditorHost(host);
            // The names are asserted because the lines below look the elements up by them and use
            // the result without a null check.
            ASSERT_EQ(w.addGuide("line", "ax0"), "infline1");
            ASSERT_EQ(w.addGuide("span", "ax0"), "infspan1");
            // Both records are held as values here, since undo takes the elements away and redo
            // has to be measured against what they held before.
            const Dict line = w.settings().getartist("ax0", "infline1")->plotparm();
            const Dict span = w.settings().getartist("ax0", "infspan1")->plotparm();
            // the dialog's record first, in its order, then the look
            EXPECT_EQ(line.keys().mid(0, lineRec.size()), lineRec.keys());
            EXPECT_EQ(line.value("linecolor"), "#ff0000ff");
            EXPECT_EQ(span.keys(), (QStringList{"spantype", "xmin", "xmax", "ymin", "ymax", "fc", "alpha"}));
            // The record holds the opacity twice: as the last two digits of fc and as alpha. Half
            // of 255 is 127.5, which rounds to 128, or 80 in hex, while alpha stays exactly 0.5.
            EXPECT_EQ(span.value("fc"), face);
            EXPECT_EQ(span.value("alpha"), 0.5);
            const auto band =
                std::dynamic_pointer_cast<plot::Polygon>(w.settings().getartist("ax0", "infspan1")->artists().at(0));
            // The cast gives null if the first artist is not a polygon, so this has to hold before
            // its colour is read. The colour is compared on the drawn shape as well, since a
            // correct record alone would not show that it was applied.
            ASSERT_TRUE(band);
            EXPECT_EQ(plot::toHex(band->facecolor(), true), face);
            // Each addGuide call is one step, so two undos must empty the axes: the span goes
            // first, then the line. Redo brings them back in the order they were added.
            w.undoStack().undo();
            w.undoStack().undo();
            EXPECT_TRUE(w.settings().axesItem("ax0").elements.isEmpty());
            w.undoStack().redo();
            w.undoStack().redo();
            // The elements are looked up again by name, so this also shows that redo gives them
            // the names they had before.
            EXPECT_TRUE(pyEqual(w.settings().getartist("ax0", "infline1")->plotparm().toVariant(), line.toVariant()));
            EXPECT_TRUE(pyEqual(w.settings().getartist("ax0", "infspan1")->plotparm().toVariant(), span.toVariant()));
            w.closewithoutconfirm = true;
        }
    }
}

// A new span under the classic style would be #0000ff80. Finding #1f77b480 after loading therefore
// shows that the colour came from the file and was not taken afresh from the style in force.
TEST(Guides, AStoredSpanKeepsItsColourUnderAnotherStyle)
{
    // Declared outside the inner block because the file must outlast the figure that wrote it; the
    // folder and its content are deleted when this object ends.
    QTemporaryDir dir;
    {
        Fig2DCore w;
        w.buildgridspec(1, 1, true);
        auto host = std::make_shared<FixedGuides>();
        host->span = Dict{{"spantype", "vspan"}, {"xmin", 0.2}, {"xmax", 0.4}, {"ymin", 0.0}, {"ymax", 1.0}};
        w.setEditorHost(host);
        ASSERT_EQ(w.addGuide("span", "ax0"), "infspan1");
        ASSERT_EQ(w.settings().getartist("ax0", "infspan1")->plotparm().value("fc"), "#1f77b480");
        // The itemname becomes the name of the group the figure is stored in, which is why the
        // same word is passed to openGroup below.
        w.info.insert("itemname", "spans");
        w.exporttvnfig(dir.filePath("spans.tvnfig"));
        w.closewithoutconfirm = true;
    }
    const ConfiguredStyle configured("classic");
    h5::File file = h5::File::openRead(dir.filePath("spans.tvnfig"));
    Fig2DCore back;
    back.loadfig(file, file.root().openGroup("spans"));
    const ElementPtr span = back.settings().getartist("ax0", "infspan1");
    EXPECT_EQ(span->plotparm().value("fc"), "#1f77b480");
    const auto band = std::dynamic_pointer_cast<plot::Polygon>(span->artists().at(0));
    ASSERT_TRUE(band);
    EXPECT_EQ(plot::toHex(band->facecolor(), true), "#1f77b480");
    back.closewithoutconfirm = true;
}

// Keys of a stored line's or span's records that this build does not draw (a later version's,
// say) come back at the next save with the values the file held, beside the drawn keys.
TEST(Guides, StoredKeysTheyDoNotDrawAreWrittenBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("guides.tvnfig");
    {
        Fig2DCore w;
        w.buildgridspec(1, 1, true);
        auto host = std::make_shared<FixedGuides>();
        host->line = Dict{{"linetype", "VLine"}, {"pos", 0.5}, {"min", 0.0}, {"max", 1.0}};
        host->span = Dict{{"spantype", "vspan"}, {"xmin", 0.2}, {"xmax", 0.4}, {"ymin", 0.0}, {"ymax", 1.0}};
        w.setEditorHost(host);
        ASSERT_EQ(w.addGuide("line", "ax0"), "infline1");
        ASSERT_EQ(w.addGuide("span", "ax0"), "infspan1");
        w.info.insert("itemname", "guides");
        w.exporttvnfig(path);
        w.closewithoutconfirm = true;
    }
    // Changes one element's stored record in place: the artistinfo attribute is read whole,
    // altered by the callback and written back whole. It goes to the file directly because the
    // keys wanted here are ones the elements themselves would not produce.
    const auto edit = [&](const char *element, const std::function<void(Dict &)> &change) {
        const hid_t id = H5Fopen(path.toUtf8().constData(), H5F_ACC_RDWR, H5P_DEFAULT);
        // An ASSERT leaves only the function it stands in, here the lambda, and needs that
        // function to return void. After a failure the test goes on, already marked as failed.
        ASSERT_GE(id, 0);
        {
            // The path follows the stored layout: the group named by itemname, then the axes, then
            // the element. The block around it ends the group's life before H5Fclose, since HDF5
            // by default keeps a file open as long as an object in it is open.
            const QString at = QStringLiteral("/guides/ax0/") + element;
            const h5::Group g(h5::Handle(H5Gopen2(id, at.toUtf8().constData(), H5P_DEFAULT)), at);
            Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
            change(info);
            h5::writeAttribute(g.id(), "artistinfo", h5::fromVariant(info.toVariant()));
        }
        ASSERT_GE(H5Fclose(id), 0);
    };
    const auto withKey = [](Dict &info, const char *record, const char *key, const QVariant &value) {
        // The inner record comes out as a copy, so inserting the key is not enough; the copy has
        // to be put back into info or the change is lost.
        Dict r = info.value(record).value<Dict>();
        r.insert(key, value);
        info.insert(record, r.toVariant());
    };
    // Both stored records of the line get a key of their own, as do those of the span below,
    // because place and look are held apart and either could lose what it does not know.
    edit("infline1", [&](Dict &info) {
        withKey(info, "plotparm", "anchor", "left");
        withKey(info, "lineparm", "glow", 0.25);
    });
    edit("infspan1", [&](Dict &info) {
        withKey(info, "plotparm", "snap", true);
        withKey(info, "spanparm", "hatch", "//");
    });
    // A second path is needed because the first file is still open for reading when the loaded
    // figure is exported.
    const QString again = dir.filePath("again.tvnfig");
    {
        h5::File file = h5::File::openRead(path);
        Fig2DCore back;
        back.loadfig(file, file.root().openGroup("guides"));
        // Unknown keys must not be reported as load problems either.
        ASSERT_TRUE(back.document().loadProblems().isEmpty());
        back.info.insert("itemname", "guides");
        back.exporttvnfig(again);
        back.closewithoutconfirm = true;
    }
    h5::File file = h5::File::openRead(again);
    // Reads the attribute straight from the new file and not through a loaded element, so the
    // checks show what was written.
    const auto stored = [&](const char *element, const char *record) {
        const h5::Group g = file.root().openGroup("guides").openGroup("ax0").openGroup(element);
        return h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>().value(record).value<Dict>();
    };
    EXPECT_EQ(stored("infline1", "plotparm").value("anchor"), "left");
    EXPECT_EQ(stored("infline1", "plotparm").value("pos"), 0.5);
    EXPECT_EQ(stored("infline1", "lineparm").value("glow"), 0.25);
    EXPECT_EQ(stored("infspan1", "plotparm").value("snap"), true);
    EXPECT_EQ(stored("infspan1", "spanparm").value("hatch"), "//");
    // In the file the colour belongs to spanparm, although plotparm() of a live span lists fc
    // together with the place.
    EXPECT_EQ(stored("infspan1", "spanparm").value("fc"), "#1f77b480");
}

TEST(Guides, RefuseAPlaceOrLookTheyCannotDrawAndChangeNothing)
{
    Fig2DCore w;
    w.buildgridspec(1, 1, true);
    plot::Axes *ax = w.settings().axesItem("ax0").ax;
    // Made straight on the axes and not through addGuide, so no dialog host is needed and
    // setPlotparm can be called on the elements directly.
    auto line = Guiderule::create(ax, Guiderule::defaultRecord(ax), "l");
    auto band = Guideband::create(ax, Guideband::defaultRecord(ax), "s");
    const Dict lineBefore = line->plotparm(), bandBefore = band->plotparm();
    // Counted once both guides exist, so that a refused record which adds or drops a drawn line
    // shows up as a difference.
    const std::size_t drawn = ax->lines().size();
    // The first four hold an unknown transform, an unknown line type, a place that is text and a
    // colour that cannot be read. The last has a known type and a numeric place but no min or max,
    // and must be refused too.
    for (const Dict &bad : {Dict{{"linetype", "slopeline"}, {"tansform", "polar"}, {"by", "slope"}},
                            Dict{{"linetype", "Diagonal"}}, Dict{{"linetype", "VLine"}, {"pos", "left"}},
                            Dict{{"linecolor", "notacolour"}}, Dict{{"linetype", "HLine"}, {"pos", 1.0}}})
        EXPECT_ANY_THROW(line->setPlotparm(bad));
    // VSpan differs from the accepted vspan only in its capitals, so the type is matched by case.
    // An alpha of 2.0 lies outside 0 to 1, and xmin has to be one number, not a list.
    for (const Dict &bad : {Dict{{"spantype", "VSpan"}}, Dict{{"fc", "notacolour"}}, Dict{{"alpha", 2.0}},
                            Dict{{"xmin", QVariantList{1, 2}}}})
        EXPECT_ANY_THROW(band->setPlotparm(bad));
    // The records are compared whole, so a key applied before a later one was refused would be
    // found here.
    EXPECT_TRUE(pyEqual(line->plotparm().toVariant(), lineBefore.toVariant()));
    EXPECT_TRUE(pyEqual(band->plotparm().toVariant(), bandBefore.toVariant()));
    EXPECT_EQ(ax->lines().size(), drawn);
    w.closewithoutconfirm = true;
}

TEST(Guides, FigureFilesOfTheEarlierFlatRecordsOpenInTheNewRecords)
{
    // written before the records were split: flat lines and spans of each kind
    h5::File file = h5::File::openRead(QStringLiteral(TVN_TEST_DATA_DIR "/guides_flat.tvnfig"));
    Fig2DCore w;
    w.loadfig(file, file.root().openGroup("guides"));
    // Stops the test at once if the file did not load cleanly, and prints the problems, since the
    // lookups below would otherwise fail with less to go on.
    ASSERT_TRUE(w.document().loadProblems().isEmpty())
        << loadProblemTexts(w.document().loadProblems()).join("; ").toStdString();
    // place holds the complete set of keys that position the guide, while the look is sampled by a
    // single key, a different one from case to case where possible.
    struct Case {
        const char *ax, *name;
        Dict place;
        const char *lookKey;
        QVariant look;
    };
    const std::vector<Case> cases = {
        {"ax0", "infline1", Dict{{"linetype", "VLine"}, {"pos", 3.0}, {"min", 0.0}, {"max", 1.0}}, "linecolor",
         "#0000ffff"},
        {"ax0", "infline2", Dict{{"linetype", "HLine"}, {"pos", 1.0}, {"min", 0.0}, {"max", 1.0}}, "linewidth", 2.5},
        {"ax0", "infline3",
         Dict{{"linetype", "slopeline"}, {"tansform", "axes"}, {"by", "slope"}, {"xy1", pt(0.2, 0.3)}, {"slope", 2.0}},
         "linestyle", ":"},
        {"ax0", "infline4",
         Dict{{"linetype", "slopeline"}, {"tansform", "data"}, {"by", "coord"}, {"xy1", pt(1, 1)}, {"xy2", pt(2, 1.5)}},
         "linestyle", "--"},
        {"ax0", "infline5",
         Dict{{"linetype", "slopeline"}, {"tansform", "data"}, {"by", "slope"}, {"xy1", pt(1, 0)}, {"slope", -0.5}},
         "linecolor", "#000000ff"},
        {"ax1", "infspan1", Dict{{"spantype", "vspan"}, {"xmin", 1.0}, {"xmax", 2.0}, {"ymin", 0.0}, {"ymax", 1.0}},
         "fc", "#00800040"},
        {"ax1", "infspan2", Dict{{"spantype", "hspan"}, {"xmin", 0.0}, {"xmax", 1.0}, {"ymin", 3.0}, {"ymax", 5.0}},
         "alpha", 0.3},
    };
    // Declared before the file opened from it, so that file is closed before the folder is
    // deleted.
    QTemporaryDir dir;
    w.info.insert("itemname", "guides");
    w.exporttvnfig(dir.filePath("again.tvnfig"));
    h5::File again = h5::File::openRead(dir.filePath("again.tvnfig"));
    Fig2DCore back;
    back.loadfig(again, again.root().openGroup("guides"));
    for (const Case &c : cases) {
        const Dict rec = w.settings().getartist(c.ax, c.name)->plotparm();
        // The record also holds look keys, so only the keys named in the case are picked out
        // before comparing. A key the record lacks would come out as an empty value and fail the
        // comparison.
        Dict place;
        for (const QString &key : c.place.keys())
            place.insert(key, rec.value(key));
        // The place keys must also come first in the record and in this order, just as they do for
        // a guide newly added from its dialog.
        EXPECT_EQ(rec.keys().mid(0, c.place.size()), c.place.keys()) << c.name;
        EXPECT_TRUE(pyEqual(place.toVariant(), c.place.toVariant())) << c.name;
        EXPECT_TRUE(pyEqual(rec.value(c.lookKey), c.look)) << c.name << " " << c.lookKey;
        // written again, it is held in the new groups and reads back the same
        EXPECT_TRUE(pyEqual(back.settings().getartist(c.ax, c.name)->plotparm().toVariant(), rec.toVariant()))
            << c.name;
    }
    w.closewithoutconfirm = true;
    back.closewithoutconfirm = true;
}
