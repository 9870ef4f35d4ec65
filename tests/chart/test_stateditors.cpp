// The statistical figures' settings dialogs: the multi-check combo box's selection rules; each
// dialog's untouched OK on a new figure; on a drawn figure's stored settings an untouched OK
// gives them back whole, each control changed once gives the stored settings with that change
// only and they draw; bad values are refused with a message and the dialog stays open.
#include <functional>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chart/lineeditors.h"
#include "chart/stateditors.h"
#include "chart/statwindow.h"
#include "chartdoc/statfigures.h"
#include "plot/figure.h"
#include "statfixture.h"
#include "tabwalk.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::testing;
using namespace tvn::chart::testing;

namespace {

// Keeps the messages instead of showing them.
class Messages : public UserDialogs {
public:
    QStringList shown;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        shown << title + ": " + text;
        return QMessageBox::Ok;
    }
};

// Columns keyed by their labels, as a drawn figure's sheet: two numeric columns and one of texts.
Sheetgrid testSheet(int rows = 90)
{
    std::vector<double> time, current;
    QStringList state;
    for (int i = 0; i < rows; ++i) {
        time.push_back(1 + (i * 37 % 101) / 10.0);
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        state << (i % 3 == 0 ? "open" : i % 3 == 1 ? "blocked" : "partial");
    }
    Frame f({Column::fromDoubles(time), Column::fromDoubles(current), Column::fromStrings(state)},
            QVariantList{"Time", "Current", "state"});
    Sheetgrid s{SheetData(std::move(f))};
    s.setColumns({"Time", "Current", "state"});
    return s;
}

const QStringList kLabels{"Time", "Current", "state"};

// One control changed, and the entries the settings then hold in place of the stored ones
// (a null QVariant in `gone` marks a key that leaves).
template <typename Editor> struct Change {
    const char *what;
    std::function<void(Editor &)> act;
    Dict changed;
    QStringList gone = {};
};

// The stored settings with a change applied: changed keys take their new value in place, new keys
// go last, gone keys leave.
Dict withChange(const Dict &stored, const Dict &changed, const QStringList &gone)
{
    Dict out = stored;
    for (auto it = changed.begin(); it != changed.end(); ++it)
        out.insert(it.key(), it.value());
    for (const QString &k : gone)
        out.remove(k);
    return out;
}

void expectSameOrder(const Dict &got, const Dict &want, const char *what)
{
    EXPECT_EQ(got, want) << what;
    EXPECT_EQ(got.keys(), want.keys()) << what;
}

// Presses OK once the dialog runs, then Cancel if OK was refused; the messages shown.
template <typename Editor> std::optional<Dict> pressOk(Editor &editor, Messages &messages)
{
    editor.setDialogs(&messages);
    QTimer::singleShot(0, &editor, [&editor] {
        editor.buttonBox->button(QDialogButtonBox::Ok)->click();
        if (editor.isVisible())
            editor.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    return editor.getValue();
}

void tick(CheckCombox *box, const QStringList &ticked)
{
    for (QCheckBox *b : box->box_list())
        b->setChecked(ticked.contains(b->text()));
}

}  // namespace

// ---- multi-check combo box ----

TEST(CheckCombox, SelectionFollowsTheTicks)
{
    struct Case {
        const char *what;
        QStringList items;
        QStringList ticked;  // null: as loaded
        bool asLoaded;
        QVariant selected;
        QString field;
    } cases[] = {
        {"as loaded, None ticked", {"Time", "Current", "None"}, {}, true, QVariant(), "None"},
        {"a column beside None", {"Time", "Current", "None"}, {"Time", "None"}, false, QVariant(), "None"},
        {"one column", {"Time", "Current", "None"}, {"Current"}, false, QVariant("Current"), "Current"},
        {"two in item order",
         {"Time", "Current", "state", "None"},
         {"state", "Time"},
         false,
         QVariantList{"Time", "state"},
         "Time; state"},
        {"nothing", {"Time", "None"}, {}, false, QVariantList{}, ""},
        {"no items", {}, {}, true, QVariantList{}, ""},
        {"None only by exact text", {"none", "None ", "Time"}, {}, true, QVariantList{}, ""},
        {"case of None is a column", {"none", "Time"}, {"none"}, false, QVariant("none"), "none"},
        {"any None suppresses", {"None", "Time", "None"}, {"Time", "None"}, false, QVariant(), "None"},
        {"duplicates each count",
         {"Time", "Time", "None"},
         {"Time"},
         false,
         QVariantList{"Time", "Time"},
         "Time; Time"},
    };
    for (const Case &c : cases) {
        QWidget host;
        CheckCombox box(&host, c.items);
        ASSERT_EQ(int(box.box_list().size()), int(c.items.size())) << c.what;
        EXPECT_EQ(box.listWidget()->count(), c.items.size()) << c.what;
        if (!c.asLoaded)
            tick(&box, c.ticked);
        EXPECT_TRUE(pyEqual(box.get_selected(), c.selected) && box.get_selected().isNull() == c.selected.isNull())
            << c.what;
        EXPECT_EQ(box.text()->text(), c.field) << c.what;
        EXPECT_EQ(box.lineEdit(), box.text()) << c.what;
        EXPECT_TRUE(box.text()->isReadOnly()) << c.what;
    }
}

TEST(CheckCombox, FillingLaterOrAgainStartsFromTheNewList)
{
    QWidget host;
    CheckCombox box(&host);
    EXPECT_EQ(box.count(), 0);
    EXPECT_TRUE(box.box_list().empty());
    box.additems({"Time", "None"});
    tick(&box, {"Time"});
    EXPECT_EQ(box.get_selected(), QVariant("Time"));
    box.additems({"Current", "state", "None"});
    ASSERT_EQ(box.box_list().size(), 3u);
    EXPECT_EQ(box.box_list()[0]->text(), "Current");
    EXPECT_TRUE(box.get_selected().isNull());
    EXPECT_EQ(box.text()->text(), "None");
    // choosing a row of the list keeps the field on the ticks
    box.setCurrentIndex(1);
    EXPECT_EQ(box.lineEdit()->text(), "None");
}

// ---- the forms ----

TEST(StatEditorForms, RangesRowsAndStartingStates)
{
    SNSDISEditer dis(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
    Matrixplotform pair(nullptr, Dict{{"datalist", keyedColumns()},
                                      {"baseparm", Dict{{"kind", "scatter"}, {"palette", "tab10"}}.toVariant()}});
    Fiddleplotform violin(nullptr, keyedColumns());
    EXPECT_EQ(dis.formLayout->rowCount(), 11);
    EXPECT_EQ(pair.formLayout->rowCount(), 10);
    EXPECT_EQ(violin.formLayout->rowCount(), 13);
    EXPECT_EQ(violin.formLayout->itemAt(6, QFormLayout::LabelRole), nullptr);
    EXPECT_EQ(dis.formLayout->itemAt(6, QFormLayout::LabelRole), nullptr);
    const struct {
        const char *name;
        QAbstractSpinBox *box;
        double lo, hi, value;
        int decimals;
    } ranges[] = {
        {"lut", dis.lut, 1, 1000, 256, 0},
        {"binnum", dis.binnum, 1, 5000, 100, 0},
        {"binwidth", dis.binwidth, -1, 1e33, -1, 6},
        {"binmin", dis.binmin, -1e52, 1e39, 0, 3},
        {"binmax", dis.binmax, -1e43, 1e39, 0, 3},
        {"pair lut", pair.lut, 1, 1000, 256, 0},
        {"facet_height", pair.facet_height, 0.1, 99.99, 2.5, 2},
        {"facet_aspect", pair.facet_aspect, 0.1, 99.99, 1.0, 2},
        {"alpha", violin.alpha, 0, 1, 0.75, 2},
    };
    for (const auto &r : ranges) {
        if (auto *d = qobject_cast<QDoubleSpinBox *>(r.box)) {
            EXPECT_DOUBLE_EQ(d->minimum(), r.lo) << r.name;
            EXPECT_DOUBLE_EQ(d->maximum(), r.hi) << r.name;
            EXPECT_DOUBLE_EQ(d->value(), r.value) << r.name;
            EXPECT_EQ(d->decimals(), r.decimals) << r.name;
        } else {
            auto *i = qobject_cast<QSpinBox *>(r.box);
            ASSERT_NE(i, nullptr) << r.name;
            EXPECT_EQ(i->minimum(), int(r.lo)) << r.name;
            EXPECT_EQ(i->maximum(), int(r.hi)) << r.name;
            EXPECT_EQ(i->value(), int(r.value)) << r.name;
        }
    }
    EXPECT_DOUBLE_EQ(violin.alpha->singleStep(), 0.1);
    EXPECT_EQ(dis.combox_state_ecdf->geometry(), QRect(62, 10, 313, 25));
    EXPECT_EQ(dis.label_21->geometry(), QRect(10, 10, 28, 25));
    EXPECT_EQ(dis.norm_pbt->minimumSize(), QSize(25, 25));
    EXPECT_EQ(dis.label_26->maximumSize(), QSize(60, 25));
    EXPECT_EQ(violin.lineEdit_cut->maximumSize(), QSize(16777215, 16777215));
    EXPECT_EQ(violin.lineEdit_gridsize->maximumSize(), QSize(16777215, 25));
    // item lists as the forms give them
    const auto items = [](const QComboBox *b) {
        QStringList out;
        for (int i = 0; i < b->count(); ++i)
            out << b->itemText(i);
        return out;
    };
    EXPECT_EQ(items(dis.combox_histstate), (QStringList{"count", "frequency", "probability", "percent", "density"}));
    EXPECT_EQ(items(dis.combox_multiple_kde), (QStringList{"layer", "dodge", "stack", "fill"}));
    EXPECT_EQ(items(pair.combox_kind), (QStringList{"scatter", "kde", "hist", "reg"}));
    EXPECT_EQ(items(pair.combox_diagkind), (QStringList{"auto", "hist", "kde", "None"}));
    EXPECT_EQ(items(violin.combox_scale), (QStringList{"area", "count", "width"}));
    EXPECT_EQ(items(violin.combox_inner), (QStringList{"box", "quartile", "point", "stick", "None"}));
    // choosing the kind turns the page; turning the page leaves the kind
    dis.tabWidget->setCurrentIndex(2);
    EXPECT_EQ(dis.combox_kind->currentText(), "hist");
    // a host with a name keeps it
    QDialog named;
    named.setObjectName("mine");
    Ui_snsviolinedit form;
    form.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");
    EXPECT_EQ(named.windowTitle(), "Dialog");
}

// The forms set no tab order: Tab walks each in the order its fields are created, the
// distribution form's log-scale box after the facet rows and its read-only bin width before the bin
// count; it passes disabled fields and hidden pages over and goes on past the page widget whose tab
// bar the dialog hides (which once held it on the field before).
TEST(StatEditorForms, TabWalksEachFormInCreationOrder)
{
    SNSDISEditer dis(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
    Fiddleplotform violin(nullptr, keyedColumns());
    const auto walk = [](QDialog &d, QWidget *first) { return tabNames(&d, first, 30); };
    const QStringList disOrder{"combox_xdata",     "combox_ydata",     "combox_kind",     "combox_hue", "comboBox_cmap",
                               "checkBox_rugshow", "combox_col",       "combox_row",      "checkBox",   "binwidth",
                               "binnum",           "combox_histstate", "checkBox_kdeshow"};
    const QStringList disWalk = walk(dis, dis.combox_xdata);
    ASSERT_GE(disWalk.size(), disOrder.size());
    EXPECT_EQ(disWalk.mid(0, disOrder.size()), disOrder) << disWalk.join(' ').toStdString();
    const QStringList violinOrder{
        "combox_xdata",   "combox_ydata",       "combox_hue",       "combox_bw",      "lineEdit_cut",
        "combox_scale",   "checkBox_scale_hue", "checkBox_split_3", "checkBox_dodge", "lineEdit_gridsize",
        "lineEdit_width", "combox_inner",       "comboBox_cmap",    "alpha"};
    const QStringList violinWalk = walk(violin, violin.combox_xdata);
    ASSERT_GE(violinWalk.size(), violinOrder.size());
    EXPECT_EQ(violinWalk.mid(0, violinOrder.size()), violinOrder) << violinWalk.join(' ').toStdString();
}

// ---- distribution ----

TEST(DistributionEditor, NewFigureOpensOnItsDefaults)
{
    SNSDISEditer e(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
    EXPECT_EQ(e.windowTitle(), "Displot Editer");
    EXPECT_EQ(e.objectName(), "snsdispedit");
    EXPECT_EQ(e.parent(), nullptr);
    EXPECT_TRUE(e.tabWidget->tabBar()->isHidden());
    EXPECT_EQ(e.tabWidget->currentIndex(), 0);
    for (QComboBox *b : {e.combox_ydata, e.combox_hue, e.combox_col, e.combox_row})
        EXPECT_EQ(b->currentText(), "None");
    EXPECT_EQ(e.normlineEdit->text(), "Normalize");
    EXPECT_TRUE(e.comboBox_cmap->isEnabled());
    for (QWidget *w : std::initializer_list<QWidget *>{e.norm_pbt, e.normlineEdit, e.label_15, e.label_16, e.lut,
                                                       e.binmin, e.binmax})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    ASSERT_EQ(e.comboBox_cmap->count(), 12);
    EXPECT_EQ(e.comboBox_cmap->itemText(0), "Pastel1");
    EXPECT_EQ(e.comboBox_cmap->itemText(11), "tab20c");
    EXPECT_FALSE(e.comboBox_cmap->itemIcon(4).isNull());
    EXPECT_EQ(e.comboBox_cmap->iconSize(), QSize(150, 40));
    EXPECT_EQ(e.formLayout->itemAt(10, QFormLayout::FieldRole)->widget(), e.color);

    // the fourteen entries of an untouched OK, the norm as its description
    const Dict want{{"x", "Time"},        {"y", QVariant()},      {"hue", QVariant()},
                    {"row", QVariant()},  {"col", QVariant()},    {"kind", "hist"},
                    {"rug", false},       {"color", "#1f77b4ff"}, {"hue_norm", normDescription()},
                    {"palette", "tab10"}, {"log_scale", false},   {"bins", 100},
                    {"stat", "count"},    {"kde", false}};
    expectSameOrder(e.readsetting(), want, "untouched");

    // the kind picks the page and the kind's own keys
    const struct {
        const char *kind;
        int page;
        QStringList tail;
    } kinds[] = {{"kde", 1, {"cumulative", "fill"}}, {"ecdf", 2, {}}, {"hist", 0, {"bins", "stat", "kde"}}};
    for (const auto &k : kinds) {
        e.combox_kind->setCurrentText(k.kind);
        EXPECT_EQ(e.tabWidget->currentIndex(), k.page) << k.kind;
        EXPECT_EQ(e.readsetting().keys().mid(11), k.tail) << k.kind;
    }
    // kde only with one of x and y
    e.combox_ydata->setCurrentText("Current");
    EXPECT_FALSE(e.readsetting().contains("kde"));
    e.combox_xdata->setCurrentText("None");
    EXPECT_TRUE(e.readsetting().contains("kde"));

    // the width box shows -1 until the bin count first changes
    EXPECT_DOUBLE_EQ(e.binwidth->value(), -1.0);
    e.binnum->setValue(50);
    EXPECT_DOUBLE_EQ(e.binwidth->value(), 0.0);
}

TEST(DistributionEditor, MissingOrUnknownStoredColumns)
{
    // the default x of a sheet without that column opens on the first column; any other stored
    // column the list does not hold fails
    Dict base = distributionDefaults();
    base.insert("x", "Z");
    EXPECT_EQ(SNSDISEditer(nullptr, Dict{{"baseparm", base.toVariant()}, {"datalist", keyedColumns()}})
                  .readsetting()
                  .value("x"),
              QVariant("Time"));
    base.insert("hue", "Z");
    EXPECT_THROW(SNSDISEditer(nullptr, Dict{{"baseparm", base.toVariant()}, {"datalist", keyedColumns()}}), ValueError);
    base = distributionDefaults();
    base.remove("rug");
    EXPECT_THROW(SNSDISEditer(nullptr, Dict{{"baseparm", base.toVariant()}, {"datalist", keyedColumns()}}), KeyError);
    EXPECT_THROW(SNSDISEditer(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}}), KeyError);
}

TEST(DistributionEditor, StoredSettingsComeBackWithEachChangeAlone)
{
    // stored as a file may hold them: bins as a rule, an integer cut of the norm
    const Dict stored{{"x", "Time"},        {"y", QVariant()},      {"hue", QVariant()},
                      {"row", QVariant()},  {"col", QVariant()},    {"kind", "hist"},
                      {"rug", false},       {"color", "#1f77b4ff"}, {"hue_norm", normDescription()},
                      {"palette", "tab10"}, {"log_scale", false},   {"bins", "auto"},
                      {"stat", "count"},    {"kde", false}};
    using E = SNSDISEditer;
    const Change<E> changes[] = {
        {"x", [](E &e) { e.combox_xdata->setCurrentText("Current"); }, {{"x", "Current"}}},
        {"hue", [](E &e) { e.combox_hue->setCurrentText("state"); }, {{"hue", "state"}}},
        {"col", [](E &e) { e.combox_col->setCurrentText("state"); }, {{"col", "state"}}},
        {"row", [](E &e) { e.combox_row->setCurrentText("state"); }, {{"row", "state"}}},
        {"y in place of x",
         [](E &e) {
             e.combox_xdata->setCurrentText("None");
             e.combox_ydata->setCurrentText("Current");
         },
         {{"x", QVariant()}, {"y", "Current"}}},
        {"kind kde",
         [](E &e) { e.combox_kind->setCurrentText("kde"); },
         {{"kind", "kde"}, {"cumulative", false}, {"fill", false}},
         {"bins", "stat", "kde"}},
        {"kind ecdf", [](E &e) { e.combox_kind->setCurrentText("ecdf"); }, {{"kind", "ecdf"}}, {"bins", "stat", "kde"}},
        {"rug", [](E &e) { e.checkBox_rugshow->setChecked(true); }, {{"rug", true}}},
        {"log scale", [](E &e) { e.checkBox->setChecked(true); }, {{"log_scale", true}}},
        {"palette", [](E &e) { e.comboBox_cmap->setCurrentText("Set2"); }, {{"palette", "Set2"}}},
        {"colour", [](E &e) { e.color->initsetcolor(QStringLiteral("#ff7f0eff")); }, {{"color", "#ff7f0eff"}}},
        {"bins", [](E &e) { e.binnum->setValue(30); }, {{"bins", 30}}},
        {"stat", [](E &e) { e.combox_histstate->setCurrentText("density"); }, {{"stat", "density"}}},
        {"kde curve", [](E &e) { e.checkBox_kdeshow->setChecked(true); }, {{"kde", true}}},
    };
    const Sheetgrid s = testSheet();
    {
        std::unique_ptr<StatEditor> e = makeStatEditor("SNS_DIS", statColumnList(kLabels), stored);
        expectSameOrder(e->readsetting(), stored, "untouched");
    }
    for (const Change<E> &c : changes) {
        std::unique_ptr<StatEditor> base = makeStatEditor("SNS_DIS", statColumnList(kLabels), stored);
        auto &e = static_cast<E &>(*base);
        c.act(e);
        const Dict got = e.readsetting();
        expectSameOrder(got, withChange(stored, c.changed, c.gone), c.what);
        plot::stat::StatGrid g;
        ASSERT_NO_THROW(g = drawDistributionFigure(s, got)) << c.what;
        EXPECT_FALSE(g.axes.empty()) << c.what;
        plot::closeFigure(g.figure->number());
    }
    // the kde page's own switches, once on that page
    Dict kde = stored;
    kde.insert("kind", "kde");
    kde.remove("bins");
    kde.remove("stat");
    kde.remove("kde");
    kde.insert("cumulative", false);
    kde.insert("fill", true);
    std::unique_ptr<StatEditor> base = makeStatEditor("SNS_DIS", statColumnList(kLabels), kde);
    auto &e = static_cast<E &>(*base);
    EXPECT_EQ(e.tabWidget->currentIndex(), 1);
    EXPECT_TRUE(e.checkBox_kdefill->isChecked());
    e.checkBox_kdecum->setChecked(true);
    expectSameOrder(e.readsetting(), withChange(kde, {{"cumulative", true}}, {}), "cumulative");
}

TEST(DistributionEditor, BadValuesAreRefusedWithAMessage)
{
    Messages messages;
    const Dict stored{{"x", "Time"}, {"kind", "ecdf"}, {"hue_norm", normDescription()}, {"color", "#1f77b4ff"}};
    std::unique_ptr<StatEditor> base = makeStatEditor("SNS_DIS", statColumnList(kLabels), stored);
    auto &e = static_cast<SNSDISEditer &>(*base);
    e.color->lineedit()->setText("blueish");
    EXPECT_EQ(pressOk(e, messages), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("blueish")) << messages.shown[0].toStdString();

    // a stored norm the engine does not know
    Dict badNorm = stored;
    badNorm.insert("hue_norm", Dict{{"normtype", "Wobbly"}, {"value", Dict{}.toVariant()}}.toVariant());
    std::unique_ptr<StatEditor> other = makeStatEditor("SNS_DIS", statColumnList(kLabels), badNorm);
    messages.shown.clear();
    EXPECT_EQ(pressOk(static_cast<SNSDISEditer &>(*other), messages), std::nullopt);
    EXPECT_EQ(messages.shown.size(), 1);

    // a label of no column, or a wrong type, fails before the dialog opens
    EXPECT_THROW(makeStatEditor("SNS_DIS", statColumnList(kLabels), Dict{{"x", "Voltage"}}), ValueError);
    EXPECT_THROW(makeStatEditor("SNS_DIS", statColumnList(kLabels), Dict{{"x", "Time"}, {"rug", "yes"}}), TypeError);
    EXPECT_THROW(makeStatEditor("SNS_bars", statColumnList(kLabels), stored), KeyError);
}

TEST(DistributionEditor, WhatTheFigureRefusesKeepsTheDialogOpen)
{
    const Sheetgrid s = testSheet();
    const Dict stored{{"x", "Time"}, {"y", QVariant()}, {"kind", "hist"}, {"bins", 20}};
    std::unique_ptr<StatEditor> base = makeStatEditor("SNS_DIS", statColumnList(kLabels), stored);
    auto &e = static_cast<SNSDISEditer &>(*base);
    int checked = 0;
    const StatEditor::Check draws = statDrawCheck("SNS_DIS", s);
    e.setCheck([&](const Dict &settings) {
        ++checked;
        return draws(settings);
    });
    Messages messages;
    // untouched: nothing to check
    EXPECT_EQ(pressOk(e, messages), std::optional<Dict>(stored));
    EXPECT_EQ(checked, 0);
    // an empirical distribution of two data columns is not drawn: said, and the dialog stays
    e.combox_ydata->setCurrentText("Current");
    e.combox_kind->setCurrentText("ecdf");
    EXPECT_EQ(pressOk(e, messages), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("Bivariate ECDF")) << messages.shown[0].toStdString();
    e.combox_kind->setCurrentText("hist");
    e.combox_ydata->setCurrentText("None");
    e.binnum->setValue(40);
    const std::optional<Dict> got = pressOk(e, messages);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("bins"), 40);
    EXPECT_EQ(checked, 2);
    EXPECT_THROW(statDrawCheck("SNS_bars", s), KeyError);
    // the pair and violin checks draw too
    EXPECT_EQ(statDrawCheck("SNS_PAIR", s)(Dict{{"vars", QVariantList{"Time"}}}), QString());
    EXPECT_EQ(statDrawCheck("SNS_PAIR", s)(Dict{{"kind", "hist"}}), QString());
    EXPECT_EQ(statDrawCheck("SNS_PAIR", s)(Dict{{"kind", "kde"}, {"vars", QVariantList{"Time", "Current"}}}),
              QString());
    EXPECT_FALSE(statDrawCheck("SNS_PAIR", s)(Dict{{"kind", "box"}}).isEmpty());
    EXPECT_EQ(statDrawCheck("SNS_Violin", s)(Dict{{"x", "Time"}}), QString());
}

TEST(DistributionEditor, OkAndCancel)
{
    Messages messages;
    SNSDISEditer e(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
    e.checkBox_rugshow->setChecked(true);
    const std::optional<Dict> got = pressOk(e, messages);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("rug"), true);
    EXPECT_TRUE(messages.shown.isEmpty());
    QTimer::singleShot(0, &e, [&e] { e.buttonBox->button(QDialogButtonBox::Cancel)->click(); });
    EXPECT_EQ(e.getValue(), std::nullopt);

    // both columns None: the alert, and x back on its first column
    e.setDialogs(&messages);
    e.combox_xdata->setCurrentText("None");
    e.combox_ydata->setCurrentText("None");
    EXPECT_FALSE(e.isunivariate());
    e.updateunivariate();
    EXPECT_EQ(messages.shown, QStringList{"Alert: Please Set xdata or ydata at least One!"});
    EXPECT_EQ(e.combox_xdata->currentIndex(), 0);

    // apply to all sends what OK would give
    std::vector<std::pair<QString, Dict>> sent;
    QObject::connect(&e, &SNSDISEditer::applyall, [&](const QString &n, const Dict &d) { sent.emplace_back(n, d); });
    e.applytoall();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, "snsdispedit");
    EXPECT_EQ(sent[0].second, e.readsetting());
}

TEST(DistributionEditor, LineSettingsDialogsKeepOrReplaceTheirRecord)
{
    SNSDISEditer e(nullptr, Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
    const Dict before = e.kdelineparm();
    EXPECT_EQ(before, SNSDISEditer::linebaseparm());
    const auto answer = [](bool ok) {
        QTimer::singleShot(0, [ok] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *p = qobject_cast<FigTracepanel *>(top); p && p->isVisible()) {
                    ok ? p->accept() : p->reject();
                    return;
                }
            ADD_FAILURE() << "no line settings dialog open";
        });
    };
    answer(false);
    e.getkdelineparm();
    EXPECT_EQ(e.kdelineparm(), before);
    answer(true);
    e.gethist_kdelineparm();
    EXPECT_EQ(e.hist_kdelineparm().keys(), before.keys());
    EXPECT_EQ(SNSDISEditer::hatchstyle().size(), 21);
    EXPECT_TRUE(SNSDISEditer::hatchstyle().front().isNull());
    EXPECT_EQ(SNSDISEditer::linestyle().first.size(), 5);
}

// ---- pair ----

TEST(PairEditor, NewFigureOpensOnItsDefaults)
{
    const Dict base{{"hue", QVariant()}, {"kind", "reg"}, {"palette", "Nope"}, {"diag_kind", "kde"}};
    Matrixplotform e(nullptr, Dict{{"datalist", keyedColumns()}, {"baseparm", base.toVariant()}});
    EXPECT_EQ(e.windowTitle(), "PairPlot Editer");
    EXPECT_EQ(e.windowModality(), Qt::NonModal);
    for (const auto &[row, box] :
         {std::pair{0, e.combox_vars}, {1, e.combox_xdata}, {2, e.combox_ydata}, {4, e.combox_hue}})
        EXPECT_EQ(e.formLayout->itemAt(row, QFormLayout::FieldRole)->widget(), box) << row;
    EXPECT_EQ(e.combox_vars->objectName(), "combox_vars");
    EXPECT_TRUE(e.comboBox_cmap->isEnabled());
    EXPECT_FALSE(e.lut->isEnabled());
    // only the kind and the palette are shown; a palette of no item leaves the first
    const Dict want{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariant()},  {"hue", QVariant()},
                    {"palette", "Pastel1"}, {"kind", "reg"},        {"diag_kind", "auto"}, {"height", 2.5},
                    {"aspect", 1.0},        {"corner", false},      {"dropna", false}};
    expectSameOrder(e.readsetting(), want, "untouched");
    EXPECT_THROW(Matrixplotform(nullptr, Dict{{"datalist", keyedColumns()}}), KeyError);
}

TEST(PairEditor, StoredSettingsComeBackWithEachChangeAlone)
{
    const Dict stored{{"x_vars", QVariant()}, {"y_vars", QVariant()}, {"vars", QVariantList{"Time", "Current"}},
                      {"hue", QVariant()},    {"palette", "tab10"},   {"kind", "scatter"},
                      {"diag_kind", "auto"},  {"height", 2},          {"aspect", 1},
                      {"corner", false},      {"dropna", false}};
    using E = Matrixplotform;
    const Change<E> changes[] = {
        {"one variable is its column's name", [](E &e) { tick(e.combox_vars, {"Current"}); }, {{"vars", "Current"}}},
        {"x and y variables",
         [](E &e) {
             tick(e.combox_xdata, {"Time", "Current"});
             tick(e.combox_ydata, {"Current"});
         },
         {{"x_vars", QVariantList{"Time", "Current"}}, {"y_vars", "Current"}}},
        {"hue", [](E &e) { tick(e.combox_hue, {"state"}); }, {{"hue", "state"}}},
        {"palette", [](E &e) { e.comboBox_cmap->setCurrentText("Dark2"); }, {{"palette", "Dark2"}}},
        {"kind", [](E &e) { e.combox_kind->setCurrentText("reg"); }, {{"kind", "reg"}}},
        {"diagonal None is a text", [](E &e) { e.combox_diagkind->setCurrentText("None"); }, {{"diag_kind", "None"}}},
        {"height", [](E &e) { e.facet_height->setValue(1.5); }, {{"height", 1.5}}},
        {"aspect", [](E &e) { e.facet_aspect->setValue(1.25); }, {{"aspect", 1.25}}},
        {"corner", [](E &e) { e.checkBox_corner->setChecked(true); }, {{"corner", true}}},
        {"drop nan", [](E &e) { e.checkBox_dropna->setChecked(true); }, {{"dropna", true}}},
    };
    const Sheetgrid s = testSheet(40);
    {
        std::unique_ptr<StatEditor> e = makeStatEditor("SNS_PAIR", statColumnList(kLabels), stored);
        expectSameOrder(e->readsetting(), stored, "untouched");
        EXPECT_EQ(static_cast<E &>(*e).combox_vars->text()->text(), "Time; Current");
    }
    for (const Change<E> &c : changes) {
        std::unique_ptr<StatEditor> base = makeStatEditor("SNS_PAIR", statColumnList(kLabels), stored);
        auto &e = static_cast<E &>(*base);
        c.act(e);
        const Dict got = e.readsetting();
        expectSameOrder(got, withChange(stored, c.changed, c.gone), c.what);
        plot::stat::StatGrid g;
        ASSERT_NO_THROW(g = drawPairFigure(s, got)) << c.what;
        EXPECT_FALSE(g.axes.empty()) << c.what;
        plot::closeFigure(g.figure->number());
    }
}

TEST(PairEditor, BadValuesAreRefusedWithAMessage)
{
    Messages messages;
    std::unique_ptr<StatEditor> base = makeStatEditor("SNS_PAIR", statColumnList(kLabels), Dict{});
    auto &e = static_cast<Matrixplotform &>(*base);
    tick(e.combox_hue, {"Time", "state"});
    EXPECT_EQ(pressOk(e, messages), std::nullopt);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].contains("hue")) << messages.shown[0].toStdString();
    tick(e.combox_hue, {"state"});
    messages.shown.clear();
    const std::optional<Dict> got = pressOk(e, messages);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("hue"), QVariant("state"));
    EXPECT_TRUE(messages.shown.isEmpty());
    EXPECT_THROW(makeStatEditor("SNS_PAIR", statColumnList(kLabels), Dict{{"vars", QVariantList{"Time", "Z"}}}),
                 ValueError);
}

// ---- violin ----

TEST(ViolinEditor, NewFigureOpensOnItsDefaults)
{
    Fiddleplotform e(nullptr, keyedColumns());
    EXPECT_EQ(e.windowTitle(), "Fiddlechart Editer");
    EXPECT_EQ(e.formLayout->itemAt(10, QFormLayout::FieldRole)->widget(), e.color);
    const Dict want{{"x", "Time"},          {"y", QVariant()},    {"hue", QVariant()}, {"bw", "scott"},
                    {"cut", 2.0},           {"scale", "area"},    {"scale_hue", true}, {"gridsize", 100},
                    {"width", 0.8},         {"inner", "box"},     {"split", false},    {"dodge", true},
                    {"color", "#1f77b4ff"}, {"palette", "tab10"}, {"saturation", 0.75}};
    expectSameOrder(e.readsetting(), want, "untouched");
    EXPECT_EQ(e.getcolumn("Current"), QVariant("B"));
    EXPECT_TRUE(e.getcolumn("None").isNull());
    EXPECT_THROW(e.getcolumn("Voltage"), KeyError);
    e.combox_inner->setCurrentText("None");
    EXPECT_TRUE(e.readsetting().value("inner").isNull());
    EXPECT_TRUE(e.readsetting().contains("inner"));
}

TEST(ViolinEditor, StoredSettingsComeBackWithEachChangeAlone)
{
    const Dict stored{
        {"x", "state"},    {"y", "Time"},       {"hue", QVariant()},    {"bw", "scott"},      {"cut", 2},
        {"scale", "area"}, {"scale_hue", true}, {"gridsize", 100},      {"width", 0.8},       {"inner", "box"},
        {"split", false},  {"dodge", true},     {"color", "#1f77b4ff"}, {"palette", "tab10"}, {"saturation", 0.75}};
    using E = Fiddleplotform;
    const Change<E> changes[] = {
        {"x", [](E &e) { e.combox_xdata->setCurrentText("None"); }, {{"x", QVariant()}}},
        {"y", [](E &e) { e.combox_ydata->setCurrentText("Current"); }, {{"y", "Current"}}},
        {"bw", [](E &e) { e.combox_bw->setCurrentText("silverman"); }, {{"bw", "silverman"}}},
        {"cut", [](E &e) { e.lineEdit_cut->setText("0.5"); }, {{"cut", 0.5}}},
        {"scale", [](E &e) { e.combox_scale->setCurrentText("width"); }, {{"scale", "width"}}},
        {"scale hue", [](E &e) { e.checkBox_scale_hue->setChecked(false); }, {{"scale_hue", false}}},
        {"gridsize", [](E &e) { e.lineEdit_gridsize->setText("64"); }, {{"gridsize", 64}}},
        {"width", [](E &e) { e.lineEdit_width->setText("0.5"); }, {{"width", 0.5}}},
        {"inner", [](E &e) { e.combox_inner->setCurrentText("quartile"); }, {{"inner", "quartile"}}},
        {"no inner", [](E &e) { e.combox_inner->setCurrentText("None"); }, {{"inner", QVariant()}}},
        {"split", [](E &e) { e.checkBox_split_3->setChecked(true); }, {{"split", true}}},
        {"dodge", [](E &e) { e.checkBox_dodge->setChecked(false); }, {{"dodge", false}}},
        {"colour", [](E &e) { e.color->initsetcolor(QStringLiteral("#2ca02cff")); }, {{"color", "#2ca02cff"}}},
        {"palette", [](E &e) { e.comboBox_cmap->setCurrentText("Set1"); }, {{"palette", "Set1"}}},
        {"saturation", [](E &e) { e.alpha->setValue(0.5); }, {{"saturation", 0.5}}},
    };
    const Sheetgrid s = testSheet();
    {
        std::unique_ptr<StatEditor> e = makeStatEditor("SNS_Violin", statColumnList(kLabels), stored);
        expectSameOrder(e->readsetting(), stored, "untouched");
        EXPECT_EQ(static_cast<E &>(*e).lineEdit_cut->text(), "2");
    }
    for (const Change<E> &c : changes) {
        std::unique_ptr<StatEditor> base = makeStatEditor("SNS_Violin", statColumnList(kLabels), stored);
        auto &e = static_cast<E &>(*base);
        c.act(e);
        const Dict got = e.readsetting();
        expectSameOrder(got, withChange(stored, c.changed, c.gone), c.what);
        plot::FigurePtr f = plot::figure();
        ASSERT_NO_THROW(drawViolinFigure(*f->addSubplot(1, 1, 1), s, got)) << c.what;
        plot::closeFigure(f->number());
    }
}

TEST(ViolinEditor, BadValuesAreRefusedWithAMessage)
{
    const struct {
        const char *what;
        std::function<void(Fiddleplotform &)> act;
        const char *says;
    } cases[] = {
        {"emptied cut", [](Fiddleplotform &e) { e.lineEdit_cut->setText(""); }, "cut"},
        {"gridsize no number", [](Fiddleplotform &e) { e.lineEdit_gridsize->setText(""); }, "gridsize"},
        {"colour", [](Fiddleplotform &e) { e.color->lineedit()->setText("#12"); }, "#12"},
    };
    for (const auto &c : cases) {
        Messages messages;
        Fiddleplotform e(nullptr, keyedColumns());
        c.act(e);
        EXPECT_EQ(pressOk(e, messages), std::nullopt) << c.what;
        ASSERT_EQ(messages.shown.size(), 1) << c.what;
        EXPECT_TRUE(messages.shown[0].contains(c.says)) << c.what << ": " << messages.shown[0].toStdString();
    }
    Messages messages;
    Fiddleplotform e(nullptr, keyedColumns());
    e.combox_xdata->setCurrentText("None");
    e.combox_ydata->setCurrentText("None");
    e.setDialogs(&messages);
    e.updateunivariate();
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(e.combox_xdata->currentText(), "Time");
}

// The validators let a number outside their range stand while typing; OK delivers it as typed.
TEST(ViolinEditor, ANumberOutsideTheFieldsRangeIsDeliveredAsTyped)
{
    const struct {
        const char *field, *typed;
        const char *key;
        QVariant want;
    } cases[] = {
        {"lineEdit_gridsize", "5", "gridsize", qlonglong(5)},
        {"lineEdit_width", "20", "width", 20.0},
        {"lineEdit_cut", "150", "cut", 150.0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.field);
        Messages messages;
        Fiddleplotform e(nullptr, keyedColumns());
        auto *edit = e.findChild<QLineEdit *>(c.field);
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, c.typed);
        EXPECT_EQ(edit->text(), c.typed) << "the validator lets it stand";
        const std::optional<Dict> got = pressOk(e, messages);
        EXPECT_TRUE(messages.shown.isEmpty()) << messages.shown.value(0).toStdString();
        ASSERT_TRUE(got);
        EXPECT_TRUE(pyEqual(got->value(c.key), c.want) && pyKind(got->value(c.key)) == pyKind(c.want))
            << pyRepr(got->value(c.key)).toStdString();
    }
}

TEST(StatEditors, ApplyToAllSendsOnlyWhatOkWouldTake)
{
    // apply to all reads through the same check as OK: refused fields say why and send nothing,
    // and a number field's text that is no number is never read as 0
    const struct {
        const char *what;
        bool violin;
        const char *field;  // the violin's number field, or none for the colour
        const char *text;
    } cases[] = {
        {"distribution colour", false, nullptr, "blueish"},
        {"violin colour", true, nullptr, "#12"},
        {"violin cut", true, "lineEdit_cut", "abc"},
        {"violin gridsize", true, "lineEdit_gridsize", ""},
    };
    for (const auto &c : cases) {
        Messages messages;
        SNSDISEditer dist(nullptr,
                          Dict{{"baseparm", distributionDefaults().toVariant()}, {"datalist", keyedColumns()}});
        Fiddleplotform violin(nullptr, keyedColumns());
        int sent = 0;
        QObject::connect(&dist, &SNSDISEditer::applyall, [&](const QString &, const Dict &) { ++sent; });
        QObject::connect(&violin, &Fiddleplotform::applyall, [&](const Dict &) { ++sent; });
        StatEditor &editor = c.violin ? static_cast<StatEditor &>(violin) : dist;
        editor.setDialogs(&messages);
        QLineEdit *edit = c.field ? violin.findChild<QLineEdit *>(c.field)
                                  : (c.violin ? violin.color->lineedit() : dist.color->lineedit());
        ASSERT_TRUE(edit) << c.what;
        edit->setText(c.text);
        c.violin ? violin.applytoall() : dist.applytoall();
        EXPECT_EQ(sent, 0) << c.what;
        ASSERT_EQ(messages.shown.size(), 1) << c.what;
        const QString says = c.field ? QString(c.field).mid(9) : QString(c.text);
        EXPECT_TRUE(messages.shown[0].contains(says)) << c.what << ": " << messages.shown[0].toStdString();
        if (c.field) {
            EXPECT_THROW(violin.readform(), ValueError) << c.what;
        }
    }
}

// Neither the form nor its refusals have catalogue entries: under Chinese they read in English.
TEST(ViolinEditor, FormTextsAndRefusalsStayEnglishUnderChinese)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    Messages messages;
    Fiddleplotform e(nullptr, keyedColumns());
    e.lineEdit_cut->setText("");
    const std::optional<Dict> got = pressOk(e, messages);
    const QString title = e.windowTitle(), label = e.label_30->text();
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(got, std::nullopt);
    EXPECT_EQ(title, "Fiddlechart Editer");
    EXPECT_EQ(label, "gridsize");
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].startsWith("Alert: cut must be a number, not ''")) << messages.shown[0].toStdString();
}

// ---- by kind ----

TEST(StatEditors, RunByKindForNewAndDrawnFigures)
{
    const QStringList labels{"Time", "Current", "state", "None"};
    const QVariantList keys{"A", "B", "C", QVariant()};
    const Dict pairBase{{"hue", QVariant()}, {"palette", "Set3"}, {"kind", "scatter"}, {"height", 2.5}};
    const Dict drawn{{"x", "Current"}, {"y", QVariant()}, {"kind", "ecdf"}, {"palette", "tab20"}};
    const struct {
        const char *kind;
        Dict settings;
        bool edit;
        const char *title;
        Dict expect;  // entries the result holds
        int size;
    } cases[] = {
        {"SNS_DIS", distributionDefaults(), false, "Displot Editer", {{"x", "Time"}, {"bins", 100}}, 14},
        {"SNS_PAIR", pairBase, false, "PairPlot Editer", {{"palette", "Set3"}, {"vars", QVariant()}}, 11},
        {"SNS_Violin", Dict{{"x", QVariant()}}, false, "Fiddlechart Editer", {{"x", "Time"}, {"y", QVariant()}}, 15},
        {"SNS_DIS", drawn, true, "Displot Editer", drawn, 4},
    };
    for (const auto &c : cases) {
        QString title;
        QTimer::singleShot(0, [&title] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<StatEditor *>(top); e && e->isVisible()) {
                    title = e->windowTitle();
                    e->accept();
                    return;
                }
            ADD_FAILURE() << "no settings dialog open";
        });
        const std::optional<Dict> got = runStatEditor(nullptr, c.kind, labels, keys, c.settings, c.edit);
        ASSERT_TRUE(got) << c.kind;
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(got->size(), c.size) << c.kind;
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it)
            EXPECT_TRUE(pyEqual(got->value(it.key()), it.value()) &&
                        got->value(it.key()).isNull() == it.value().isNull())
                << c.kind << " " << it.key().toStdString();
    }
    EXPECT_THROW(runStatEditor(nullptr, "SNS_regplot", labels, keys, {}, false), KeyError);
}

// ---- on the statistical window ----

namespace {

// A sheet keyed A, B, C under the labels Time, Current and state (of `states` values), as the
// Plot menu hands it over.
PlotInput keyedInput(int states)
{
    std::vector<double> time, current;
    QStringList state;
    const QStringList names{"open", "blocked", "partial"};
    for (int i = 0; i < 60; ++i) {
        time.push_back(1 + (i * 37 % 101) / 10.0);
        current.push_back(100 - (i % 3) * 20 + (i * 53 % 17) / 4.0);
        state << names[i % 3 % states];
    }
    Sheetgrid keyed{
        SheetData(Frame({Column::fromDoubles(time), Column::fromDoubles(current), Column::fromStrings(state)},
                        QVariantList{"A", "B", "C"}))};
    keyed.setColumns({"A", "B", "C"});
    keyed.setNames(QVariantList{"Time", "Current", "state"});
    PlotInput in;
    in.sheet = std::make_shared<const Sheetgrid>(keyed);
    return in;
}

}  // namespace

TEST(StatEditors, TheWindowOpensAndEditsFiguresThroughThem)
{
    installStatEditors();
    const PlotInput in = keyedInput(3);
    // answers the dialog once it runs
    const auto answer = [](std::function<void(StatEditor &)> act) {
        QTimer::singleShot(0, [act] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<StatEditor *>(top); e && e->isVisible())
                    return act(*e);
            ADD_FAILURE() << "no settings dialog open";
        });
    };
    answer([](StatEditor &e) { e.accept(); });
    std::unique_ptr<Fig2DCoreSNS> w = launchStatFigure("SNS_Violin", Dict{{"rootitem", "Folder1"}}, in);
    ASSERT_TRUE(w && w->fig());
    const Dict first = *w->document()->drawSettings();
    EXPECT_EQ(first.value("x"), QVariant("Time"));

    // untouched: no redraw, no step
    plot::Figure *firstFig = w->fig();
    answer([](StatEditor &e) { e.accept(); });
    EXPECT_FALSE(w->editfigure());
    EXPECT_EQ(w->undoStack().count(), 0);
    EXPECT_EQ(w->fig(), firstFig);

    // an edit: drawn again as one step, undone to the first settings
    answer([](StatEditor &e) {
        auto &v = static_cast<Fiddleplotform &>(e);
        v.combox_xdata->setCurrentText("state");
        v.combox_ydata->setCurrentText("Current");
        v.combox_inner->setCurrentText("quartile");
        e.accept();
    });
    EXPECT_TRUE(w->editfigure());
    EXPECT_EQ(w->undoStack().count(), 1);
    EXPECT_EQ(w->document()->drawSettings()->value("inner"), QVariant("quartile"));
    EXPECT_EQ(w->document()->drawSettings()->value("x"), QVariant("state"));
    w->undoStack().undo();
    EXPECT_EQ(*w->document()->drawSettings(), first);

    // settings the figure cannot draw (split violins need two hue levels, "state" has three):
    // OK says why and the dialog stays open; closing it then leaves figure and steps as they were
    QString said;
    bool stayedOpen = false;
    answer([&](StatEditor &e) {
        auto &v = static_cast<Fiddleplotform &>(e);
        v.combox_xdata->setCurrentText("state");
        v.combox_ydata->setCurrentText("Current");
        v.combox_hue->setCurrentText("state");
        v.checkBox_split_3->setChecked(true);
        QTimer::singleShot(0, [&] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(top); box && box->isVisible()) {
                    said = box->text();
                    box->accept();
                }
        });
        e.accept();
        stayedOpen = e.isVisible();
        e.reject();
    });
    const std::size_t steps = std::size_t(w->undoStack().count());
    plot::Figure *shownFig = w->fig();
    EXPECT_FALSE(w->editfigure());
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(said.contains("two hue levels")) << said.toStdString();
    EXPECT_EQ(std::size_t(w->undoStack().count()), steps);
    EXPECT_EQ(w->fig(), shownFig);
    EXPECT_EQ(*w->document()->drawSettings(), first);
    for (const char *kind : {"SNS_PAIR", "SNS_DIS", "SNS_Violin"})
        installStatSettingsDialog(kind, {});
}

TEST(StatEditors, TheJointFigureOpensAndEditsThroughThePairDialog)
{
    installStatEditors();
    const PlotInput in = keyedInput(2);
    const auto answer = [](std::function<void(Matrixplotform &)> act) {
        QTimer::singleShot(0, [act] {
            for (QWidget *top : QApplication::topLevelWidgets())
                if (auto *e = qobject_cast<Matrixplotform *>(top); e && e->isVisible())
                    return act(*e);
            ADD_FAILURE() << "no pair dialog open";
        });
    };
    // a new joint figure: the pair dialog, Current over Time
    QString title;
    answer([&](Matrixplotform &e) {
        title = e.windowTitle();
        e.combox_xdata->box_list()[0]->click();
        e.combox_ydata->box_list()[1]->click();
        QTest::mouseClick(e.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    std::unique_ptr<Fig2DCoreSNS> w = launchStatFigure("SNS_JOINT", Dict{{"rootitem", "Folder1"}}, in);
    ASSERT_TRUE(w && w->fig());
    EXPECT_EQ(title, "PairPlot Editer");
    EXPECT_EQ(w->windowTitle().left(9), "jointplot");
    std::vector<plot::Axes *> axes = w->fig()->axes();
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[0]->xlabel(), "Time");
    EXPECT_EQ(axes[0]->ylabel(), "Current");

    // a stored figure's joint settings stay through an edit of the pair settings
    Dict stored = *w->document()->drawSettings();
    stored.insert("ratio", 3);
    stored.insert("xlim", QVariantList{0.0, 8.0});
    ASSERT_TRUE(w->document()->setRecord(chartdoc::StatRecord::Drawing, stored, "stored"));
    const int steps = w->undoStack().count();
    answer([](Matrixplotform &e) {
        e.combox_kind->setCurrentText("hist");
        QTest::mouseClick(e.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    // the tool bar's and the canvas menu's Plot Setup
    w->actioncontainer.value("actionSetup")->trigger();
    EXPECT_EQ(w->undoStack().count(), steps + 1);
    const Dict edited = *w->document()->drawSettings();
    EXPECT_EQ(edited.value("kind"), QVariant("hist"));
    EXPECT_EQ(edited.value("ratio"), QVariant(3));
    EXPECT_TRUE(pyEqual(edited.value("xlim"), QVariantList{0.0, 8.0}));
    axes = w->fig()->axes();
    ASSERT_EQ(axes.size(), 3u);
    EXPECT_EQ(axes[0]->xlim(), std::make_pair(0.0, 8.0));
    // the joint panel takes three of the four rows (and the spaces between them)
    const double tall = axes[0]->position().height() / axes[1]->position().height();
    EXPECT_GT(tall, 3.0);
    EXPECT_LT(tall, 5.0);  // ratio 5 would be past 6
    for (const char *kind : {"SNS_PAIR", "SNS_DIS", "SNS_Violin", "SNS_JOINT"})
        installStatSettingsDialog(kind, {});
}
