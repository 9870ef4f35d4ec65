// The offset-line, line-with-error-bars, labelled-scatter, marginal-histogram scatter,
// histogram-with-fitted-line and first density scatter editors, and the earlier bar form: what each
// form holds, one table of edits (each control changed once, the record that comes back), and the
// rules each editor keeps beyond its rows (offset bounds, pages by flags, bin widths, the size
// factor).
#include <functional>

#include <QApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/chartcore.h"
#include "chart/densdotfirst.h"
#include "chart/errlineeditor.h"
#include "chart/fitbareditor.h"
#include "chart/hostdialogs.h"
#include "chart/labelscattereditor.h"
#include "chart/lineeditors.h"
#include "chart/margscattereditor.h"
#include "chart/offsetlineeditor.h"
#include "chart/stylebook.h"
#include "chart/uncertaintyform.h"
#include "chartdoc/densitydots.h"
#include "stylemargins.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Records the context of every lookup, and answers none.
class ContextSpy : public QTranslator {
public:
    // Being const, this can write to the map only because that member is mutable. The null string
    // returned tells Qt that this translator has no entry, so the lookup goes on and the source
    // text ends up on the form.
    QString translate(const char *context, const char *source, const char *, int) const override
    {
        // A multimap, because one text can be looked up under several contexts: "Form" is the
        // title both of an outer form and of the pages nested in it. A plain map would keep just
        // the last context.
        seen.insert(QString::fromLatin1(source), QString::fromLatin1(context));
        return {};
    }
    // A QTranslator with no loaded catalogue counts as empty. Answering false makes Qt treat this
    // one as a real translator although it has loaded nothing.
    bool isEmpty() const override { return false; }
    mutable QMultiMap<QString, QString> seen;
};

// Nested records have to be passed through toVariant() by the caller, since each value is stored
// as a QVariant.
Dict rec(std::initializer_list<std::pair<QString, QVariant>> kv)
{
    Dict d;
    for (const auto &[k, v] : kv)
        d.insert(k, v);
    return d;
}

// The eleven keys shared by the line editors. Line style, draw style, marker and fill style differ
// from what a fresh fitted-line form reads back ("-", "default", ".", "full"), so a row that is
// never written shows up as a difference in the round trip.
Dict lineRecord()
{
    return rec({{"linelabel", "fit"},
                {"linewidth", 1.5},
                {"linestyle", "--"},
                {"drawstyle", "steps-mid"},
                {"linecolor", "#1f77b4"},
                {"markerstyle", "o"},
                {"markersize", 6.0},
                {"markeredgewidth", 1.0},
                {"markeredgecolor", "#ff7f0e"},
                {"markerfacecolor", "#2ca02c"},
                {"fillstyle", "left"}});
}

// Serves both as one group of the labelled scatter and as the scatter page of the marginal form.
// The label is a parameter so that tests can tell which page received which record.
Dict markerRecord(const QString &label)
{
    return rec({{"linelabel", label},
                {"markerstyle", "s"},
                {"markersize", 4.0},
                {"markeredgewidth", 0.5},
                {"markeredgecolor", "#d62728"},
                {"markerfacecolor", "#9467bd"},
                {"fillstyle", "full"}});
}

// Both sub-records are filled even when `exist` is false. An axis without bars therefore still has
// contents that must pass through the editor unchanged.
Dict errorRecord(bool exist)
{
    return rec({{"exist", exist},
                {"errorline", rec({{"linewidth", 1.0}, {"linestyle", "-"}, {"linecolor", "#7f7f7f"}}).toVariant()},
                {"errormarker", rec({{"markerstyle", "_"},
                                     {"markersize", 8.0},
                                     {"markeredgewidth", 1.0},
                                     {"markeredgecolor", "#7f7f7f"},
                                     {"markerfacecolor", "#7f7f7f"},
                                     {"fillstyle", "full"}})
                                    .toVariant()}});
}

// A line record plus a twelfth key. 12.5 fits the offset box's two decimals and its bounds, so it
// survives the round trip without rounding.
Dict offsetRecord()
{
    Dict d = lineRecord();
    d.insert("yoffset", 12.5);
    return d;
}

// `x` and `y` set only the `exist` flags of the two axes. The flags decide which error pages
// LineXYerrEditer builds; the line record is the same in all four combinations.
Dict errLineRecord(bool x, bool y)
{
    return rec(
        {{"lineparm", lineRecord().toVariant()},
         {"errorparm", rec({{"xerr", errorRecord(x).toVariant()}, {"yerr", errorRecord(y).toVariant()}}).toVariant()}});
}

// `bins` is a QVariant because it may be a count or the name of a strategy. The range of 0 to 3
// goes with a count of 30 to give a width of 0.1, and an rwidth of 0.8 lands on a whole slider
// step, 8.
Dict histRecord(const QVariant &bins)
{
    return rec({{"bins", bins},
                {"range", QVariantList{0.0, 3.0}},
                {"density", true},
                {"histtype", "step"},
                {"facecolor", "#1f77b4"},
                {"edgecolor", "#000000"},
                {"linewidth", 1.5},
                {"label", "dwell"},
                {"stacked", false},
                {"orientation", "horizontal"},
                {"rwidth", 0.8}});
}

// The x histogram holds a count and the y histogram a strategy, so one record exercises both the
// number box and the Auto branch of the form.
Dict marginRecord()
{
    return rec({{"scaterparm", markerRecord("events").toVariant()},
                {"histxparm", histRecord(30).toVariant()},
                {"histyparm", histRecord("fd").toVariant()}});
}

// The bar and line records use different line styles ("-." and "--"), so mixing up the two
// sections' style lists would be noticed.
Dict fitBarRecord()
{
    return rec({{"barparm", rec({{"label", "counts"},
                                 {"linewidth", 0.5},
                                 {"linestyle", "-."},
                                 {"fccolor", "#17becf"},
                                 {"egcolor", "#000000"},
                                 {"hatch", "/o"},
                                 {"fill", true}})
                                .toVariant()},
                {"lineparm", lineRecord().toVariant()}});
}

// A drawn density scatter's record with the editor's keys; kind "scatterkde" keeps "s" as a size
// and a size factor.
Dict densityRecord(const QVariant &s)
{
    // Built on the first call and then reused, so the figure is drawn once per run. The figure
    // goes away when the lambda returns and just the record is kept. The points come from fixed
    // sine and cosine formulas, which makes the record the same in each run.
    static const Dict base = [] {
        auto w = std::make_unique<Fig2DCore>();
        w->buildgridspec(1, 1, true);
        Densitydots::Data data;
        for (int i = 0; i < 300; ++i) {
            data.x.push_back(std::sin(i * 0.37) * 3 + i * 0.01);
            data.y.push_back(std::cos(i * 0.11) * 2 - i * 0.02);
        }
        auto el = Densitydots::create(w->settings().axesItem("ax0").ax, data, {"X", "Y"});
        Dict d = el->plotparm();
        d.remove("ishc");  // the drawn element's own flag, no key of the editor
        return d;
    }();
    // A copy, so that replacing "s" for one caller leaves the shared base as it was. Callers pass
    // a list of size and factor for SCEditer and a plain number for SCEditer2.
    Dict d = base;
    d.insert("s", s);
    return d;
}

// Comparing this text is stricter than comparing numbers: an integer 0 is written "0" and a double
// "0.0", so a value that changed its type on the way through an editor is caught.
std::string repr(const QVariant &v)
{
    return pyRepr(v).toStdString();
}

std::string repr(const Dict &d)
{
    return repr(d.toVariant());
}

// Searches the whole tree below `w`, not only its direct children. A miss is recorded with EXPECT
// because an ASSERT cannot be used in a function that returns a value; the caller still gets null
// and has to test for it before use.
template <typename T> T *child(QWidget *w, const char *name)
{
    auto *c = w->findChild<T *>(QString::fromLatin1(name));
    EXPECT_TRUE(c) << name;
    return c;
}

// `path` is "key" or "outer/key" (or "outer/mid/key").
QVariant at(const Dict &d, const QString &path)
{
    // The parts before the last one are walked as nested records and the last is read as a plain
    // value. For "errorparm/yerr/errorline/linewidth" the loop steps into three records; for
    // "yoffset" it does not run.
    const QStringList parts = path.split('/');
    Dict cur = d;
    for (int i = 0; i + 1 < parts.size(); ++i)
        cur = cur.dict(parts[i]);
    return cur.value(parts.last());
}

// Replaces the value at a nested path by recursion. Each level works on its own `inner` record, so
// the changed one must be stored back on the way out. For "histxparm/bins" the inner call sets
// "bins", then the outer one puts the changed histogram record back under "histxparm".
void setAt(Dict &d, const QStringList &parts, const QVariant &v)
{
    if (parts.size() == 1) {
        d.insert(parts.first(), v);
        return;
    }
    Dict inner = d.dict(parts.first());
    // mid(1) drops the part just entered, so the path shrinks by one for each level until the
    // single-part case above ends the recursion. An empty path must not be passed in.
    setAt(inner, parts.mid(1), v);
    d.insert(parts.first(), inner.toVariant());
}

void selectName(QComboBox *box, const QString &name)
{
    // findText returns -1 for a name the list lacks, and setting that index would silently clear
    // the selection. The ASSERT leaves just this helper, so the calling test runs on and reports
    // its own mismatch as well.
    const int i = box->findText(name);
    ASSERT_GE(i, 0) << name.toStdString();
    box->setCurrentIndex(i);
}

// One editor of the table: how it is made on its record, written and read back as a record.
struct Subject {
    QString name;
    // A function rather than a stored record, so a test can build a second copy later and check
    // that the first was not altered.
    std::function<Dict()> record;
    // The four functions belong together: `write` and `read` cast the widget to the type `make`
    // created, so a widget must be handed back to the same Subject it came from.
    std::function<std::unique_ptr<QWidget>(const Dict &)> make;
    std::function<void(QWidget *)> write;
    std::function<Dict(QWidget *)> read;
};

// Works for an editor class that has a constructor from Dict, a writesetting() and a readsetting()
// returning a Dict. The static_cast is unchecked and relies on the widget having come from this
// subject's own `make`.
template <class E> Subject editorSubject(const QString &name, std::function<Dict()> record)
{
    return {name, std::move(record), [](const Dict &d) { return std::unique_ptr<QWidget>(new E(d)); },
            [](QWidget *w) { static_cast<E *>(w)->writesetting(); },
            [](QWidget *w) { return static_cast<E *>(w)->readsetting(); }};
}

// The labelled scatter edits a list of records; the table sees it as {"groups": [...]}.
Subject labelledSubject()
{
    // Taggeddotform takes and returns QList<Dict>, which does not fit the Dict signatures of
    // Subject. The lambdas unwrap "groups" on the way in and wrap the list again on the way out,
    // so the shared tests need no special case.
    return {"Taggeddotform",
            [] {
                return rec({{"groups", QVariantList{markerRecord("a").toVariant(), markerRecord("b").toVariant()}}});
            },
            [](const Dict &d) {
                QList<Dict> groups;
                for (const QVariant &g : d.value("groups").toList())
                    groups << g.value<Dict>();
                return std::unique_ptr<QWidget>(new Taggeddotform(groups));
            },
            [](QWidget *w) { static_cast<Taggeddotform *>(w)->writesetting(); },
            [](QWidget *w) {
                QVariantList out;
                for (const Dict &g : static_cast<Taggeddotform *>(w)->readsetting())
                    out << g.toVariant();
                return rec({{"groups", out}});
            }};
}

const std::vector<Subject> &subjects()
{
    // Holds functions only, so building the table creates no widget and draws no figure. Editors
    // and the density record come into being when a test calls `make` or `record`.
    static const std::vector<Subject> s = {
        editorSubject<Shiftedtraceform>("Shiftedtraceform", offsetRecord),
        editorSubject<LineXYerrEditer>("LineXYerrEditer", [] { return errLineRecord(true, true); }),
        labelledSubject(),
        editorSubject<Dotmarginform>("Dotmarginform", marginRecord),
        editorSubject<Bincurveform>("Bincurveform", fitBarRecord),
        {"SCEditer",
         [] {
             // A factor of 0 means there is none, so the size box shows 4 itself and a read gives
             // it back. With a nonzero factor the box would show the multiplier 1, and the plain
             // round trip of the shared tests would not hold.
             return densityRecord(QVariantList{4.0, 0});
         },
         [](const Dict &d) { return std::unique_ptr<QWidget>(new SCEditer(d)); },
         [](QWidget *w) { static_cast<SCEditer *>(w)->writesetting(); },
         [](QWidget *w) { return static_cast<SCEditer *>(w)->readsetting(); }},
    };
    return s;
}

// The reference points into the static table and stays valid for the whole run. An unknown name
// throws, so a misspelt editor in a test table fails that test instead of being skipped.
const Subject &subject(const QString &name)
{
    for (const Subject &s : subjects())
        if (s.name == name)
            return s;
    throw KeyError(name);
}

}  // namespace

TEST(MoreEditorForms, EachFormHasItsNameSizeButtonAndOwnContext)
{
    const struct {
        QString name;
        // Forms are made inside the loop, not in the table, because their texts have to be looked
        // up while the spy is installed.
        std::function<std::unique_ptr<QWidget>()> make;
        QSize size, maxSize;
        QString button;  // empty: the form has none
    } forms[] = {
        {"ShiftedtraceformForm",
         [] { return std::make_unique<Shiftedtraceform>(); },
         {400, 463},
         {450, 469},
         "Applied to all Lines"},
        {"TraceuncertformForm",
         [] { return std::make_unique<LineXYerrEditer>(errLineRecord(false, false)); },
         {400, 480},
         {450, 480},
         "Applied to all Linexyerror"},
        {"TaggeddotformForm",
         [] { return std::make_unique<Taggeddotform>(); },
         {400, 480},
         {450, 480},
         "Applied to all labellines"},
        {"DotmarginformForm", [] { return std::make_unique<Dotmarginform>(); }, {400, 469}, {450, 469}, ""},
        {"bincurveformForm",
         [] { return std::make_unique<Bincurveform>(); },
         {400, 671},
         {450, 671},
         "Applied to all hist"},
        {"columnformForm",
         [] {
             // This row has no editor class: the form is laid out on a bare QWidget, and that
             // widget's size, title and button are what gets checked.
             auto w = std::make_unique<QWidget>();
             static Ui_columnformForm ui;
             ui.setupUi(w.get());
             return w;
         },
         {400, 648},
         {450, 648},
         "Applied to all hist"},
        {"sckdeedit", [] { return std::make_unique<SCEditer>(Dict{}); }, {400, 703}, {450, 703}, "Applied to all"},
    };
    for (const auto &f : forms) {
        SCOPED_TRACE(f.name.toStdString());
        ContextSpy spy;
        // Qt asks the most recently installed translator first, so the spy sees each lookup before
        // any other translator could answer it.
        QCoreApplication::installTranslator(&spy);
        const std::unique_ptr<QWidget> w = f.make();
        // Taken out again as soon as the form exists, so the map holds the lookups of this one
        // form and nothing is asked of the spy after it goes out of scope.
        QCoreApplication::removeTranslator(&spy);
        EXPECT_EQ(w->objectName(), f.name);
        EXPECT_EQ(w->size(), f.size);
        // The width has a lower bound of 400 while the height is left free, so a host can shrink
        // the form vertically.
        EXPECT_EQ(w->minimumSize(), QSize(400, 0));
        EXPECT_EQ(w->maximumSize(), f.maxSize);
        EXPECT_EQ(w->windowTitle(), "Form");
        // Limited to direct children because nested pages carry a button with the same name. A
        // deep search could return a page's hidden button instead of the form's own.
        auto *button = w->findChild<QPushButton *>("pbt_applytoall", Qt::FindDirectChildrenOnly);
        if (f.button.isEmpty()) {
            EXPECT_FALSE(button);
        } else {
            ASSERT_TRUE(button);
            EXPECT_TRUE(button->text().startsWith(f.button)) << button->text().toStdString();
            EXPECT_EQ(button->minimumHeight(), 25);
            EXPECT_EQ(button->maximumHeight(), 25);
        }
        // every text of the form is looked up under the form's own name, and no entry answers it
        // (these forms show English in both languages)
        EXPECT_TRUE(spy.seen.values("Form").contains(f.name));
        if (!f.button.isEmpty()) {
            // The shown text can serve as the lookup key only because nothing translated it: what
            // stands on the button is still the source string.
            EXPECT_TRUE(spy.seen.values(button->text()).contains(f.name));
        }
    }
    // a host that has a name keeps it
    QWidget named;
    named.setObjectName("mine");
    Ui_TraceuncertformForm ui;
    ui.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
    // The bare form has no pages, hence the index of -1. LineXYerrEditer adds them itself, as many
    // as the record's flags call for.
    EXPECT_EQ(ui.tabWidget->count(), 0);
    EXPECT_EQ(ui.tabWidget->currentIndex(), -1);
    EXPECT_EQ(ui.tabWidget->tabPosition(), QTabWidget::South);
}

TEST(MoreEditorForms, RowsTheEditorsFillAndTheFormsFixedLists)
{
    // the colour cells are empty on the form and hold a picker once the editor is built
    const struct {
        QString editor;
        QString layout;
        std::vector<int> colourRows;
        // Row counts include spanning rows such as the button. The offset form has 15 rows,
        // numbered 0 to 14, with the button in row 14.
        int rows;
    } cells[] = {
        {"Shiftedtraceform", "formLayout", {5, 10, 11}, 15}, {"Dotmarginform", "formLayout", {5, 6}, 8},
        {"Dotmarginform", "formLayout_2", {6, 7}, 11},       {"Dotmarginform", "formLayout_3", {6, 7}, 11},
        {"Bincurveform", "formLayout_2", {4, 5}, 7},         {"Bincurveform", "formLayout", {5, 10, 11}, 13},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE((c.editor + " " + c.layout).toStdString());
        // An empty record is enough here, because these three editors do not read it while they
        // are being built; the values are first needed in writesetting(). The widget must outlive
        // `form`, which it owns.
        const auto w = subject(c.editor).make({});
        auto *form = child<QFormLayout>(w.get(), c.layout.toLatin1());
        // child() has already noted a miss, but the test must stop here because the next lines
        // dereference the pointer.
        ASSERT_TRUE(form);
        EXPECT_EQ(form->rowCount(), c.rows);
        for (int row : c.colourRows) {
            QLayoutItem *item = form->itemAt(row, QFormLayout::FieldRole);
            // An unfilled cell has a null item, so the item is tested before its widget. Either
            // one missing means the editor did not put a picker into that row.
            ASSERT_TRUE(item && item->widget()) << row;
            EXPECT_TRUE(qobject_cast<ColorLayout *>(item->widget())) << row;
        }
    }
    // the bar and fitted-line sections keep the style's margins
    Bincurveform bin;
    EXPECT_EQ(bin.formLayout_2->contentsMargins(), tvn::testing::styleLayoutMargins(bin.barwidget));
    EXPECT_EQ(bin.formLayout->contentsMargins(), tvn::testing::styleLayoutMargins(bin.errlinewidget));
    // Without this line the two equalities above could pass with all margins at zero, which would
    // prove nothing about the style's values being used.
    EXPECT_NE(bin.formLayout->contentsMargins(), QMargins());

    // the offset row sits below the fill style, the button below it
    Shiftedtraceform off;
    EXPECT_EQ(off.formLayout->itemAt(13, QFormLayout::LabelRole)->widget(), off.label_12);
    EXPECT_EQ(off.label_12->text(), "offset");
    EXPECT_EQ(off.formLayout->itemAt(13, QFormLayout::FieldRole)->widget(), off.yoffset);
    EXPECT_EQ(off.formLayout->itemAt(14, QFormLayout::SpanningRole)->widget(), off.pbt_applytoall);
    // The two bounds differ in size, -1e40 against 1e47. The clamping cases in the offset test
    // depend on exactly these limits and on the two decimals.
    EXPECT_EQ(off.yoffset->minimum(), -1e40);
    EXPECT_EQ(off.yoffset->maximum(), 1e47);
    EXPECT_EQ(off.yoffset->decimals(), 2);

    Dotmarginform m;
    EXPECT_EQ(m.tabWidget->count(), 3);
    EXPECT_EQ(m.tabWidget->tabText(0), "Scatter");
    EXPECT_EQ(m.tabWidget->tabText(2), "HistY");
    EXPECT_EQ(m.tabWidget->currentIndex(), 0);
    EXPECT_EQ(m.histxbinstg->count(), 8);
    EXPECT_EQ(m.histxbinstg->itemText(1), "fd");
    EXPECT_EQ(m.histytype->itemText(3), "stepfilled");
    EXPECT_EQ(m.comboBox_histyfs->itemText(1), "horizontal");
    // The lower limits of the two range boxes are not the same, -1e52 for the minimum and -1e43
    // for the maximum, so neither can stand in for the other.
    EXPECT_EQ(m.histxbinmin->minimum(), -1e52);
    EXPECT_EQ(m.histxbinmax->minimum(), -1e43);
    // The width is an output: it is worked out from range and count, and -1 means that no width
    // applies. The user changes the other boxes, never this one.
    EXPECT_TRUE(m.histybinwidth->isReadOnly());
    EXPECT_EQ(m.histybinwidth->value(), -1);
    EXPECT_EQ(m.histxbinnum->value(), 1);
    // With tracking off, a drag reports one value when the slider is released instead of one for
    // each step it passes.
    EXPECT_FALSE(m.histxrwSlider->hasTracking());
    EXPECT_EQ(m.comboBox_markerstyle->count(), 38);

    QWidget host;
    Ui_columnformForm col;
    // `col` holds plain pointers to widgets that belong to `host`, so it can be used only while
    // `host` is alive.
    col.setupUi(&host);
    EXPECT_EQ(col.bltype->count(), 2);
    EXPECT_EQ(col.bltype->currentText(), "edge");
    EXPECT_EQ(col.bltype->itemText(1), "center");
    // A second call must replace the texts of the two entries and not append them again, so the
    // count is checked before and after.
    col.retranslateUi(&host);
    EXPECT_EQ(col.bltype->count(), 2);
    EXPECT_EQ(col.blpad->maximum(), 50);
    // These lists have no entries on the form itself, unlike `bltype`, whose two entries are part
    // of the form.
    for (QComboBox *box : {col.barls, col.barhatch, col.errls, col.comboBox_markerstyle, col.comboBox_fs})
        EXPECT_EQ(box->count(), 0);
    // itemAt gives null for a cell with nothing in it, so this fixes which field cells the form
    // leaves open in the bar section; the next loop does the same for the error-line section.
    for (int row : {4, 5, 8, 9})
        EXPECT_FALSE(col.formLayout_2->itemAt(row, QFormLayout::FieldRole)) << row;
    for (int row : {3, 8, 9})
        EXPECT_FALSE(col.formLayout->itemAt(row, QFormLayout::FieldRole)) << row;
    EXPECT_EQ(col.barhatch->maximumWidth(), 200);
    // The trailing spaces are part of the text, so an exact comparison fails if they are trimmed.
    EXPECT_EQ(col.label->text(), "BarPatch     ");
    // The bar and error-line sections keep the style's margins inside the form's bare outer layout.
    EXPECT_EQ(col.formLayout_2->contentsMargins(), tvn::testing::styleLayoutMargins(col.barwidget));
    EXPECT_EQ(col.formLayout->contentsMargins(), tvn::testing::styleLayoutMargins(col.errlinewidget));
    EXPECT_NE(col.formLayout->contentsMargins(), QMargins());
    EXPECT_EQ(col.verticalLayout->contentsMargins(), QMargins());
}

TEST(MoreEditors, UntouchedReadGivesTheWrittenRecordAndLeavesItAlone)
{
    for (const Subject &s : subjects()) {
        SCOPED_TRACE(s.name.toStdString());
        const Dict given = s.record();
        const auto w = s.make(given);
        // Nothing reaches the controls until writesetting() is called; making the editor only
        // hands over the record.
        s.write(w.get());
        // equal as records (a stored record may keep its keys in another order)
        const Dict first = s.read(w.get());
        EXPECT_TRUE(first == given) << repr(first) << "\n" << repr(given);
        // Reading twice matters because a read may have side effects: the density editor resets
        // its box and its held factor when one is in use. Here the second result must equal the
        // first.
        const Dict second = s.read(w.get());
        EXPECT_TRUE(second == given) << repr(second);
        // Compares `given` with a newly built record, to show that neither writing nor reading
        // changed the caller's copy through shared data.
        EXPECT_EQ(repr(s.record()), repr(given));
    }
}

TEST(MoreEditors, EachControlChangedOnceGivesItsKey)
{
    using W = QWidget;
    const struct {
        QString editor;
        const char *what;
        std::function<void(W *)> change;
        // Uses the slash form understood by at() and setAt(). The same path picks the value out of
        // the result and places the expected value in the comparison record.
        QString path;
        // The type counts as well as the value, because the first check compares repr text: a line
        // width must be 3.0, a bin count the integer 64, and the "tickright" marker the integer 1.
        QVariant expected;
    } edits[] = {
        {"Shiftedtraceform", "offset", [](W *w) { static_cast<Shiftedtraceform *>(w)->yoffset->setValue(-3.25); },
         "yoffset", -3.25},
        {"Shiftedtraceform", "line style",
         [](W *w) { selectName(static_cast<Shiftedtraceform *>(w)->comboBox_linestyle, "Dotted"); }, "linestyle", ":"},
        {"Shiftedtraceform", "marker",
         [](W *w) { selectName(static_cast<Shiftedtraceform *>(w)->comboBox_markerstyle, "tickright"); }, "markerstyle",
         1},
        {"LineXYerrEditer", "line width",
         [](W *w) { static_cast<LineXYerrEditer *>(w)->traceform->linewidth->setValue(3); }, "lineparm/linewidth", 3.0},
        {"LineXYerrEditer", "y error width",
         [](W *w) { static_cast<LineXYerrEditer *>(w)->yerrediter->linewidth->setValue(2.5); },
         "errorparm/yerr/errorline/linewidth", 2.5},
        {"LineXYerrEditer", "x error cap size",
         [](W *w) { static_cast<LineXYerrEditer *>(w)->xerrediter->markersize->setValue(11); },
         "errorparm/xerr/errormarker/markersize", 11.0},
        {"Dotmarginform", "scatter label",
         [](W *w) { static_cast<Dotmarginform *>(w)->linelabeledit->setText("pores"); }, "scaterparm/linelabel",
         "pores"},
        {"Dotmarginform", "x bins", [](W *w) { static_cast<Dotmarginform *>(w)->histxbinnum->setValue(64); },
         "histxparm/bins", 64},
        {"Dotmarginform", "x to auto", [](W *w) { static_cast<Dotmarginform *>(w)->histxbincheck->setChecked(true); },
         "histxparm/bins", "auto"},
        {"Dotmarginform", "y strategy", [](W *w) { selectName(static_cast<Dotmarginform *>(w)->histybinstg, "sqrt"); },
         "histyparm/bins", "sqrt"},
        {"Dotmarginform", "y range", [](W *w) { static_cast<Dotmarginform *>(w)->histybinmax->setValue(7.125); },
         "histyparm/range", QVariantList{0.0, 7.125}},
        {"Dotmarginform", "x gap", [](W *w) { static_cast<Dotmarginform *>(w)->histxrwSlider->setValue(3); },
         "histxparm/rwidth", 0.3},
        {"Dotmarginform", "y density", [](W *w) { static_cast<Dotmarginform *>(w)->histydensity->setChecked(false); },
         "histyparm/density", false},
        {"Dotmarginform", "x type", [](W *w) { selectName(static_cast<Dotmarginform *>(w)->histxtype, "bar"); },
         "histxparm/histtype", "bar"},
        {"Dotmarginform", "y orientation",
         [](W *w) { selectName(static_cast<Dotmarginform *>(w)->comboBox_histyfs, "vertical"); },
         "histyparm/orientation", "vertical"},
        {"Dotmarginform", "x edge width", [](W *w) { static_cast<Dotmarginform *>(w)->histxedgewidth->setValue(2.5); },
         "histxparm/linewidth", 2.5},
        {"Dotmarginform", "y label", [](W *w) { static_cast<Dotmarginform *>(w)->histylabeledit->setText("depth"); },
         "histyparm/label", "depth"},
        {"Bincurveform", "bar line style", [](W *w) { selectName(static_cast<Bincurveform *>(w)->barls, "Solid"); },
         "barparm/linestyle", "-"},
        {"Bincurveform", "bar hatch", [](W *w) { selectName(static_cast<Bincurveform *>(w)->barhatch, "x"); },
         "barparm/hatch", "x"},
        {"Bincurveform", "bar fill", [](W *w) { static_cast<Bincurveform *>(w)->checkBox->setChecked(false); },
         "barparm/fill", false},
        {"Bincurveform", "bar label", [](W *w) { static_cast<Bincurveform *>(w)->barlabel->setText("n"); },
         "barparm/label", "n"},
        {"Bincurveform", "bar edge width", [](W *w) { static_cast<Bincurveform *>(w)->barlw->setValue(2); },
         "barparm/linewidth", 2.0},
        {"Bincurveform", "line draw style",
         [](W *w) { selectName(static_cast<Bincurveform *>(w)->comboBox_drawstyle, "default"); }, "lineparm/drawstyle",
         "default"},
        {"Bincurveform", "line label", [](W *w) { static_cast<Bincurveform *>(w)->linelabeledit->setText("gauss"); },
         "lineparm/linelabel", "gauss"},
        {"Bincurveform", "marker fill", [](W *w) { selectName(static_cast<Bincurveform *>(w)->comboBox_fs, "none"); },
         "lineparm/fillstyle", "none"},
        {"SCEditer", "size (no factor)", [](W *w) { static_cast<SCEditer *>(w)->mksize->setValue(6); }, "s",
         QVariantList{6.0, 0.0}},
        {"SCEditer", "alpha", [](W *w) { static_cast<SCEditer *>(w)->coloralpha->setValue(0.5); }, "alpha", 0.5},
        {"SCEditer", "marker", [](W *w) { selectName(static_cast<SCEditer *>(w)->mkstyle, "diamond"); }, "marker", "D"},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE((e.editor + ": " + e.what).toStdString());
        const Subject &s = subject(e.editor);
        const Dict given = s.record();
        // A new editor for each row, so an edit cannot leak into the next one and the order of the
        // table does not matter.
        const auto w = s.make(given);
        s.write(w.get());
        e.change(w.get());
        const Dict got = s.read(w.get());
        // Starts from the given record and replaces the one edited key, so the last comparison
        // also catches a control that changes a second key as a side effect.
        Dict expected = given;
        setAt(expected, e.path.split('/'), e.expected);
        EXPECT_EQ(repr(at(got, e.path)), repr(e.expected));
        // nothing else moved
        EXPECT_TRUE(got == expected) << repr(got) << "\n" << repr(expected);
    }
}

TEST(OffsetLineEditor, OffsetBoundsAndTheTwelfthKey)
{
    const struct {
        QVariant in;
        double out;
    } offsets[] = {{2.5, 2.5}, {1.234, 1.23}, {1e50, 1e47}, {-1e45, -1e40}, {3, 3.0}};
    Shiftedtraceform ed(offsetRecord());
    for (const auto &o : offsets) {
        Dict d = offsetRecord();
        d.insert("yoffset", o.in);
        // Replacing the record does not touch the controls. writesetting() has to follow, or the
        // read would still give the offset of the previous case.
        ed.setSettingparm(d);
        ed.writesetting();
        const QVariant got = ed.readsetting().value("yoffset");
        EXPECT_EQ(got.typeId(), QMetaType::Double);
        EXPECT_DOUBLE_EQ(got.toDouble(), o.out) << pyRepr(o.in).toStdString();
    }
    EXPECT_EQ(ed.readsetting().keys().last(), "yoffset");
    // The eleven line keys plus the offset, which comes last.
    EXPECT_EQ(ed.readsetting().size(), 12);
    EXPECT_EQ(Shiftedtraceform().readsetting().value("yoffset").toDouble(), 0.0);

    // a plain line's record fills the line rows, then fails at the offset, which keeps its value
    ed.setSettingparm(offsetRecord());
    ed.writesetting();
    Dict plain = lineRecord();
    plain.insert("linelabel", "plain");
    ed.setSettingparm(plain);
    EXPECT_THROW(ed.writesetting(), KeyError);
    EXPECT_EQ(ed.linelabeledit->text(), "plain");
    EXPECT_EQ(ed.yoffset->value(), 12.5);
    // The key is present now but holds text, so the error changes from KeyError for a missing key
    // to TypeError for a wrong kind.
    plain.insert("yoffset", "up");
    ed.setSettingparm(plain);
    EXPECT_THROW(ed.writesetting(), TypeError);

    QSignalSpy spy(&ed, &ElementEditor::applyall);
    // The offset row still holds its last good value, so the button can send a complete record
    // even though the write before it failed.
    ed.pbt_applytoall->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "ShiftedtraceformForm");
    EXPECT_EQ(spy[0][1].value<Dict>().keys().last(), "yoffset");
}

TEST(ErrorLineEditor, PagesFollowTheFlagsAndAxesWithoutBarsPassThrough)
{
    const struct {
        bool x, y;
        // The y page comes before the x page, although the record and its flags name x first.
        QStringList tabs;
    } cases[] = {{true, true, {"Line", "yError", "xError"}},
                 {false, true, {"Line", "yError"}},
                 {true, false, {"Line", "xError"}},
                 {false, false, {"Line"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("x %1 y %2").arg(c.x).arg(c.y).toStdString());
        Dict given = errLineRecord(c.x, c.y);
        // an axis without bars comes back exactly as given, whatever it holds
        if (!c.x) {
            // Each dict() call yields a separate record, so the added "note" has to be stored back
            // level by level: into "xerr", then "errorparm", then the whole record.
            Dict err = given.dict("errorparm");
            Dict x = err.dict("xerr");
            x.insert("note", "kept");
            err.insert("xerr", x.toVariant());
            given.insert("errorparm", err.toVariant());
        }
        // A key the editor does not know. The exact key list checked after the read shows that it
        // is dropped at the top level, whereas "note" inside an axis without bars is kept.
        given.insert("extra", 1);
        LineXYerrEditer ed(given);
        QStringList tabs;
        for (int i = 0; i < ed.tabWidget->count(); ++i)
            tabs << ed.tabWidget->tabText(i);
        EXPECT_EQ(tabs, c.tabs);
        EXPECT_EQ(ed.tabWidget->currentIndex(), 0);
        // The line page has an apply button of its own, which is hidden so that the outer button
        // is the one that speaks for the whole record.
        EXPECT_TRUE(ed.traceform->pbt_applytoall->isHidden());
        // Without bars on an axis its page pointer is null, so code using `xerrediter` or
        // `yerrediter` has to test it first.
        EXPECT_EQ(bool(ed.xerrediter), c.x);
        EXPECT_EQ(bool(ed.yerrediter), c.y);
        ed.writesetting();
        const Dict out = ed.readsetting();
        EXPECT_EQ(out.keys(), QStringList({"lineparm", "errorparm"}));
        EXPECT_EQ(out.dict("errorparm").keys(), QStringList({"xerr", "yerr"}));
        if (!c.x) {
            // Compared as text, so the extra "note" and the type of each value have to survive,
            // not just the keys the editor knows.
            EXPECT_EQ(repr(at(out, "errorparm/xerr")), repr(at(given, "errorparm/xerr")));
        }
        // what comes back builds an editor with the same pages
        LineXYerrEditer again(out);
        EXPECT_EQ(again.tabWidget->count(), c.tabs.size());
    }
    // a record it cannot page is refused before any editor exists
    Dict noErr = errLineRecord(true, true);
    noErr.remove("errorparm");
    // The braces are needed: with round brackets the statement would declare a variable called
    // noErr and not build an editor from it.
    EXPECT_THROW(LineXYerrEditer{noErr}, KeyError);
    Dict noExist = errLineRecord(true, true);
    Dict err = noExist.dict("errorparm");
    Dict y = err.dict("yerr");
    // Only the flag of one axis is removed, and the copies are put back as above. The constructor
    // needs `exist` for both axes before it can choose the pages.
    y.remove("exist");
    err.insert("yerr", y.toVariant());
    noExist.insert("errorparm", err.toVariant());
    EXPECT_THROW(LineXYerrEditer{noExist}, KeyError);

    LineXYerrEditer ed(errLineRecord(true, false));
    ed.writesetting();
    QSignalSpy spy(&ed, &ElementEditor::applyall);
    ed.pbt_applytoall->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "TraceuncertformForm");
    // The signal carries what a read returns at that moment, including the x-only layout of this
    // editor and the untouched y record.
    EXPECT_EQ(repr(spy[0][1].value<Dict>().toVariant()), repr(ed.readsetting().toVariant()));
}

TEST(LabelledScatterEditor, OneTabPerGroupAndOneButtonForAll)
{
    const QList<Dict> groups = {markerRecord("a"), markerRecord("b"), markerRecord("c")};
    Taggeddotform ed(groups);
    ASSERT_EQ(ed.tabWidget->count(), 3);
    // Tab names count from zero and ignore the records' own labels: the third tab is "label2"
    // although its group is labelled "c".
    EXPECT_EQ(ed.tabWidget->tabText(2), "label2");
    EXPECT_EQ(ed.tabWidget->currentIndex(), 0);
    for (Dotform *page : ed.sclabelEditer)
        EXPECT_TRUE(page->pbt_applytoall->isHidden());
    ed.writesetting();
    // One control on the middle page is changed, and the pages on either side are compared as text
    // to show that they do not share state.
    ed.sclabelEditer[1]->markersize->setValue(9);
    const QList<Dict> out = ed.readsetting();
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[1].value("markersize").toDouble(), 9.0);
    EXPECT_EQ(repr(out[0].toVariant()), repr(groups[0].toVariant()));
    EXPECT_EQ(repr(out[2].toVariant()), repr(groups[2].toVariant()));

    QSignalSpy spy(&ed, &Taggeddotform::applyall);
    ed.pbt_applytoall->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "TaggeddotformForm");
    // This signal carries a list of records, one per tab, where the other editors send a single
    // Dict. A receiver has to unpack it as QList<Dict>.
    EXPECT_EQ(spy[0][1].value<QList<Dict>>().size(), 3);

    // more records than tabs: the extra is ignored; fewer: an error at the first missing one, the
    // tabs before it refreshed
    ed.setSettingparm({markerRecord("x"), markerRecord("y"), markerRecord("z"), markerRecord("w")});
    ed.writesetting();
    EXPECT_EQ(ed.readsetting().size(), 3);
    ed.setSettingparm({markerRecord("p")});
    EXPECT_THROW(ed.writesetting(), IndexError);
    EXPECT_EQ(ed.sclabelEditer[0]->linelabeledit->text(), "p");
    // "y" is left from the four-record write above. The failure came at index 1, before that page
    // was touched.
    EXPECT_EQ(ed.sclabelEditer[1]->linelabeledit->text(), "y");
}

TEST(MarginalScatterEditor, BinsWidthAndGapRules)
{
    const struct {
        const char *what;
        QVariant bins;
        QVariantList range;
        bool autoChecked;
        // The width is (max - min) / count. 30 bins over 0 to 3 give 0.1; 9000 bins are held at
        // 5000, and over 0 to 5000 that gives 1.0. A strategy or a reversed range has no width and
        // shows -1.
        double width;
        // An unknown strategy falls back to "auto", while a reversed range keeps its count of 5:
        // only the width shown is affected, not the value read back.
        QVariant binsBack;
    } cases[] = {
        {"strategy", "fd", {0.0, 3.0}, true, -1.0, "fd"},
        {"number", 30, {0.0, 3.0}, false, 0.1, 30},
        {"unknown strategy", "bogus", {0.0, 3.0}, true, -1.0, "auto"},
        {"reversed range", 5, {10.0, 0.0}, false, -1.0, 5},
        {"too many bins", 9000, {0.0, 5000.0}, false, 1.0, 5000},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Dotmarginform ed;
        Dict hist = histRecord(c.bins);
        hist.insert("range", c.range);
        // Writes one page from its own record, without going through the editor's held record or
        // the other two pages.
        ed.writehistxsetting(hist);
        EXPECT_EQ(ed.histxbincheck->isChecked(), c.autoChecked);
        EXPECT_NEAR(ed.histxbinwidth->value(), c.width, 1e-9);
        EXPECT_EQ(repr(ed.readhistxsetting().value("bins")), repr(c.binsBack));
    }

    Dotmarginform ed(marginRecord());
    ed.writesetting();
    // unchecking Auto shows the width of the number and range at once; checking shows -1
    ed.histybincheck->setChecked(false);
    EXPECT_NEAR(ed.histybinwidth->value(), 3.0 / ed.histybinnum->value(), 1e-6);
    ed.histybincheck->setChecked(true);
    EXPECT_EQ(ed.histybinwidth->value(), -1);

    const struct {
        double rwidth;
        int slider;
        // The slider works in tenths from 0 to 10. 0.8 becomes step 8 and reads back as 0.8; 1.5
        // stops at step 10 and reads back as 1.0; -2.0 stops at 0.
        double back;
    } gaps[] = {{0.8, 8, 0.8}, {1.5, 10, 1.0}, {0.0, 0, 0.0}, {-2.0, 0, 0.0}};
    for (const auto &g : gaps) {
        Dict hist = histRecord(10);
        hist.insert("rwidth", g.rwidth);
        ed.writehistysetting(hist);
        EXPECT_EQ(ed.histyrwSlider->value(), g.slider) << g.rwidth;
        EXPECT_DOUBLE_EQ(ed.readhistysetting().value("rwidth").toDouble(), g.back) << g.rwidth;
    }

    // stacked always reads false and keys beyond the table are dropped; marker codes keep their type
    Dict hist = histRecord(10);
    hist.insert("stacked", true);
    hist.insert("hatch", "//");
    ed.writehistxsetting(hist);
    EXPECT_FALSE(ed.readhistxsetting().value("stacked").toBool());
    EXPECT_FALSE(ed.readhistxsetting().contains("hatch"));
    Dict sc = markerRecord("m");
    // The integer 1 and the text "1" are two different markers, "tickright" and "tri_down".
    // Turning the code into text anywhere on the way would swap one for the other.
    sc.insert("markerstyle", 1);
    ed.writescsetting(sc);
    EXPECT_EQ(ed.comboBox_markerstyle->currentText(), "tickright");
    EXPECT_EQ(ed.readscsetting().value("markerstyle").typeId(), QMetaType::Int);
    sc.insert("markerstyle", "1");
    ed.writescsetting(sc);
    EXPECT_EQ(ed.comboBox_markerstyle->currentText(), "tri_down");

    // values of the wrong kind stop the write at that key
    for (const auto &[key, bad] : {std::pair<QString, QVariant>{"bins", QVariantList{0.0, 1.0, 2.0}},
                                   {"range", QVariantList{1.0}},
                                   {"rwidth", "wide"}}) {
        // Each round starts from a valid record and spoils one key, so the TypeError can come from
        // that key alone: a list of edges as bins, a range with one end, or text as the gap.
        Dict h = histRecord(10);
        h.insert(key, bad);
        EXPECT_THROW(ed.writehistxsetting(h), TypeError) << key.toStdString();
    }

    // without the y histogram: the first two pages are written, then the error
    Dict partial = marginRecord();
    Dict sc2 = markerRecord("new");
    partial.insert("scaterparm", sc2.toVariant());
    Dict hx = histRecord(12);
    partial.insert("histxparm", hx.toVariant());
    partial.remove("histyparm");
    // Typed in by hand as a marker: if the y page were written or cleared before the error, this
    // text would be gone.
    ed.histylabeledit->setText("kept");
    ed.setSettingparm(partial);
    EXPECT_THROW(ed.writesetting(), KeyError);
    EXPECT_EQ(ed.linelabeledit->text(), "new");
    EXPECT_EQ(ed.histxbinnum->value(), 12);
    EXPECT_EQ(ed.histylabeledit->text(), "kept");

    // a fresh editor's record, sent by a host's call
    Dotmarginform fresh;
    QSignalSpy spy(&fresh, &ElementEditor::applyall);
    // This form has no apply button, so the host calls the method directly. The signal has the
    // same shape as that of the editors with a button.
    fresh.applytoall();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "DotmarginformForm");
    const Dict sent = spy[0][1].value<Dict>();
    EXPECT_EQ(at(sent, "scaterparm/markerstyle").toString(), ".");
    EXPECT_EQ(at(sent, "scaterparm/fillstyle").toString(), "full");
    // Controls that were never written still give a complete record: one bin, a range of [0.0,
    // 0.0] and the slider at full width, 1.0.
    EXPECT_EQ(repr(at(sent, "histxparm/bins")), "1");
    EXPECT_EQ(repr(at(sent, "histyparm/range")), "[0.0, 0.0]");
    EXPECT_EQ(at(sent, "histyparm/histtype").toString(), "bar");
    EXPECT_EQ(at(sent, "histyparm/rwidth").toDouble(), 1.0);
}

TEST(FittedBarEditor, FreshStateNullHatchAndFailures)
{
    Bincurveform fresh;
    const Dict f = fresh.readsetting();
    EXPECT_EQ(at(f, "barparm/linestyle").toString(), "-");
    EXPECT_EQ(at(f, "lineparm/linestyle").toString(), "-");
    EXPECT_EQ(at(f, "barparm/hatch").toString(), "");
    EXPECT_FALSE(at(f, "barparm/fill").toBool());
    EXPECT_EQ(at(f, "lineparm/drawstyle").toString(), "default");
    EXPECT_EQ(at(f, "lineparm/markerstyle").toString(), ".");
    EXPECT_EQ(at(f, "lineparm/fillstyle").toString(), "full");
    EXPECT_EQ(at(f, "barparm/linewidth").toDouble(), 0.0);
    // Fixes the order of the keys as well as their names, because the lists are compared element
    // by element.
    EXPECT_EQ(f.dict("barparm").keys(),
              QStringList({"label", "linewidth", "linestyle", "fccolor", "egcolor", "hatch", "fill"}));
    QSignalSpy spy(&fresh, &ElementEditor::applyall);
    // Clicking on an editor that was never given a record must still send one, built from the
    // controls' starting values.
    fresh.pbt_applytoall->click();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "bincurveformForm");

    Dict d = fitBarRecord();
    Dict bar = d.dict("barparm");
    // A null hatch is accepted and comes back as an empty string, so this value does not return in
    // the form it was given.
    bar.insert("hatch", QVariant());
    // This is the text "None", a line style in the list, not a null value. It has to come back as
    // the same text.
    bar.insert("linestyle", "None");
    d.insert("barparm", bar.toVariant());
    Bincurveform ed(d);
    ed.writesetting();
    EXPECT_EQ(at(ed.readsetting(), "barparm/hatch").toString(), "");
    EXPECT_EQ(at(ed.readsetting(), "barparm/linestyle").toString(), "None");
    // the bar colours come back as stored, the line's as the text their pickers show
    const QVariantList rgba{0.1, 0.2, 0.3, 1.0};
    // The same RGBA list goes into both sections. The bar returns the list itself, but the line
    // section returns a string, so a line colour given as a list changes its type in one round
    // trip.
    Dict colours = fitBarRecord();
    Dict cbar = colours.dict("barparm");
    cbar.insert("fccolor", rgba);
    colours.insert("barparm", cbar.toVariant());
    Dict cline = colours.dict("lineparm");
    cline.insert("linecolor", rgba);
    colours.insert("lineparm", cline.toVariant());
    Bincurveform coloured(colours);
    coloured.writesetting();
    const Dict back = coloured.readsetting();
    EXPECT_EQ(repr(at(back, "barparm/fccolor")), repr(rgba));
    EXPECT_EQ(at(back, "lineparm/linecolor").typeId(), QMetaType::QString);
    EXPECT_EQ(at(back, "lineparm/linecolor").toString(), coloured.linecolor->lineedit()->text());
    // a line style the list lacks stops the write; the bar rows before it keep their values
    bar.insert("label", "first");
    bar.insert("linestyle", "wavy");
    d.insert("barparm", bar.toVariant());
    ed.setSettingparm(d);
    EXPECT_THROW(ed.writesetting(), ValueError);
    EXPECT_EQ(ed.barlabel->text(), "first");
    d.remove("lineparm");
    // The bad style is replaced by a valid one first. Otherwise the bar section would throw
    // ValueError again and the missing line record would never be reached.
    bar.insert("linestyle", "-");
    d.insert("barparm", bar.toVariant());
    ed.setSettingparm(d);
    EXPECT_THROW(ed.writesetting(), KeyError);
}

TEST(FirstDensityScatterEditor, SizeFactorIsAMultiplierSpentAtEachRead)
{
    // with a factor the box shows 1; 3 entered gives [3, 7.5], the held record takes the factor
    // 7.5 and the box shows 1 again, so a second read without edits keeps the factor
    SCEditer ed(densityRecord(QVariantList{4.0, 2.5}));
    ed.writesetting();
    EXPECT_EQ(ed.mksize->value(), 1.0);
    ed.mksize->setValue(3);
    // The first entry is what the box held, 3, and the second is the old factor times that, 2.5 *
    // 3 = 7.5.
    EXPECT_EQ(repr(ed.readsetting().value("s")), "[3.0, 7.5]");
    EXPECT_EQ(repr(ed.settingparm().value("s")), "[4.0, 7.5]");
    // The reset to 1 keeps the edit from being applied twice. With 3 left in the box, the next
    // read would multiply again and give 22.5.
    EXPECT_EQ(ed.mksize->value(), 1.0);
    EXPECT_EQ(repr(ed.readsetting().value("s")), "[1.0, 7.5]");
    EXPECT_EQ(repr(ed.settingparm().value("s")), "[4.0, 7.5]");

    // without a factor the box is the size and nothing held changes
    SCEditer plain(densityRecord(QVariantList{4.0, 0}));
    plain.writesetting();
    EXPECT_EQ(plain.mksize->value(), 4.0);
    plain.mksize->setValue(6);
    EXPECT_EQ(repr(plain.readsetting().value("s")), "[6.0, 0.0]");
    // The held list still ends in the integer 0, while the read above gave 0.0. That difference
    // shows that the held record was not rewritten.
    EXPECT_EQ(repr(plain.settingparm().value("s")), "[4.0, 0]");
    EXPECT_EQ(plain.mksize->value(), 6.0);

    // the two editors differ in "s" only
    SCEditer2 second(densityRecord(4.0));
    second.writesetting();
    Dict a = plain.readsetting(), b = second.readsetting();
    a.remove("s");
    b.remove("s");
    plain.mksize->setValue(4);
    EXPECT_EQ(repr(a.toVariant()), repr(b.toVariant()));

    // a plain number is refused at the size row, the rows before it shown
    Dict wrong = densityRecord(2.5);
    // The legend text is changed so that its appearance in the box proves the rows before the size
    // were written before the error.
    wrong.insert("legend", "shown");
    SCEditer bad(wrong);
    EXPECT_THROW(bad.writesetting(), TypeError);
    EXPECT_EQ(bad.sclabeledit->text(), "shown");
}

TEST(FirstDensityScatterEditor, TheElementsRecordTakesTheSpentFactor)
{
    // the creator's record (the element's) follows each spent factor, not only the editor's copy
    Dict element = densityRecord(QVariantList{4.0, 2.5});
    SCEditer ed(element);
    // The lambda writes into `element` by reference. That variable is declared before the editor
    // and so outlives it and the connection.
    QObject::connect(&ed, &ElementEditor::settingparmChanged, [&](const Dict &held) { element = held; });
    ed.writesetting();
    ed.mksize->setValue(3);
    // The return value is not needed. The read is made for its side effect: it spends the 3 in the
    // box and emits settingparmChanged with the new held record.
    ed.readsetting();
    EXPECT_EQ(repr(element.value("s")), "[4.0, 7.5]");
    // Created after the first read, so it counts later signals only. The box is back at 1, and a
    // multiplier of 1 changes nothing, so no signal may follow.
    QSignalSpy again(&ed, &ElementEditor::settingparmChanged);
    ed.readsetting();  // nothing spent: the element is left alone
    EXPECT_EQ(again.count(), 0);
    EXPECT_EQ(repr(element.value("s")), "[4.0, 7.5]");
    // without a factor nothing of the element changes
    SCEditer plain(densityRecord(QVariantList{4.0, 0}));
    QSignalSpy none(&plain, &ElementEditor::settingparmChanged);
    plain.writesetting();
    plain.mksize->setValue(6);
    plain.readsetting();
    EXPECT_EQ(none.count(), 0);
}

TEST(FirstDensityScatterEditor, ReachedByItsRegistryRowInTheHost)
{
    EXPECT_TRUE(hasEditor("scatterkde"));
    const Dict given = densityRecord(QVariantList{4.0, 2.5});
    ArtistParmSetter host(given, "scatterkde");
    // Checks the concrete class, since the host picks the editor by the kind string and hands it
    // out through a more general pointer.
    ASSERT_TRUE(dynamic_cast<SCEditer *>(host.setwidget()));
    EXPECT_EQ(host.setwidget()->parent(), &host);
    // Needed before apply(): the controls have to be filled from the record first, or the starting
    // values would be sent.
    host.writesetting();
    QSignalSpy spy(&host, &ArtistParmSetter::parmSignal);
    host.apply();
    ASSERT_EQ(spy.count(), 1);
    // an untouched Apply sends the record as it was given
    const Dict sent = spy[0][0].value<Dict>();
    // The original size 4.0 must reach the receiver, even though the size box shows the multiplier
    // 1 while a factor is in use.
    EXPECT_TRUE(sent == given) << repr(sent);
    EXPECT_FALSE(spy[0][1].toBool());
    // The kind with a "2" at the end must not lead to this editor, because its record holds "s" as
    // a plain number, which SCEditer refuses.
    EXPECT_FALSE(dynamic_cast<SCEditer *>(makeEditor("scatterkde2", given).get()));
}

TEST(MoreEditorForms, ShowEnglishUnderTheChineseCatalogue)
{
    QTranslator zh;
    // If the catalogue failed to load, all texts would be English anyway and the test would pass
    // without checking anything, so it stops here.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the forms below are made, because they look up their texts while being
    // built.
    QCoreApplication::installTranslator(&zh);
    Shiftedtraceform off;
    LineXYerrEditer xy(errLineRecord(true, true));
    Taggeddotform tagged({markerRecord("a")});
    Dotmarginform margin;
    Bincurveform fitted;
    Stalkform stem(Dict{});
    QWidget host;
    Ui_columnformForm col;
    col.setupUi(&host);
    // Removed before the checks, so a failing one cannot leave the Chinese catalogue active for
    // the tests that follow.
    QCoreApplication::removeTranslator(&zh);
    const std::vector<std::pair<QString, QString>> seen = {
        {off.windowTitle(), "Form"},
        {off.label_12->text(), "offset"},
        {off.pbt_applytoall->text(), "Applied to all Lines"},
        {xy.pbt_applytoall->text(), "Applied to all Linexyerror"},
        {xy.tabWidget->tabText(1), "yError"},
        {xy.traceform->splinesLabel_4->text(), "Line"},
        {xy.yerrediter->windowTitle(), "Form"},
        {xy.yerrediter->splinesLabel_4->text(), "ErrorLine"},
        {xy.xerrediter->label_5->text(), "color"},
        {xy.xerrediter->label_11->text(), "fillstyle"},
        {stem.splinesLabel_6->text(), "stemline"},
        {stem.pbt_applytoall->text(), "Applied to all stem"},
        {tagged.pbt_applytoall->text(), "Applied to all labellines"},
        {margin.tabWidget->tabText(1), "HistX"},
        {margin.label_14->text(), "Bin Width"},
        {margin.histxbincheck->text(), "Auto"},
        {fitted.checkBox->text(), "barfill"},
        {fitted.splinesLabel_5->text(), "Marker        "},
        {col.bltype->itemText(1), "center"},
        {host.windowTitle(), "Form"},
    };
    // Converted to std::string so that a mismatch is printed as readable text.
    for (const auto &[shown, english] : seen)
        EXPECT_EQ(shown.toStdString(), english.toStdString());
}
