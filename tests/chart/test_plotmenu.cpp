// The chart kinds in the workbench: a Plot menu entry draws from the sheet's selected columns by
// their roles, an empty selection gets the chart's message, and the recording view's plot data
// open charts through the installed factory (kinds without a class answer null).
#include <functional>

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTranslator>

#include <gtest/gtest.h>

#include "app/wiring.h"
#include "chart/plotcharts.h"
#include "chartdoc/bandedcurve.h"
#include "chartdoc/barsartist.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
};

std::vector<chart::Plotchart *> charts(Tarvena &w)
{
    std::vector<chart::Plotchart *> out;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Plotchart *>(sub->widget()))
            out.push_back(c);
    return out;
}

TvnSeriers series(const QString &name, const QString &role, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, "", "float64"});
}

// Files the sheet as a workbook of Folder1 and opens it through the item table, as a user does;
// its window is the active one.
sheet::Ledgerdesk *openSheet(Tarvena &w, const std::shared_ptr<Sheetgrid> &sheet)
{
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", sheet);
    book->updateViewsheet("Sheet1");
    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    w.projecttree->addTableItem(book, QString("tb"));
    w.tableWidget_PE->selectRow(0);
    w.actionContainer["actionOpenDataTable"]->trigger();
    QMdiSubWindow *sheetSub = w.mdiMain->subWindowList().value(0);
    if (!sheetSub)
        return nullptr;
    w.mdiMain->setActiveSubWindow(sheetSub);
    return dynamic_cast<sheet::Ledgerdesk *>(sheetSub->widget());
}

}  // namespace

TEST(PlotMenu, EntriesDrawFromTheSelectionByRole)
{
    Tarvena w;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);

    // columns out of role order, one without a role and one row with a missing value
    auto sheet = std::make_shared<Sheetgrid>(
        SheetData(Frame({Column::fromDoubles({1, 2, 3, 4}), Column::fromDoubles({0, 1, 2, 3}),
                         Column::fromDoubles({9, 9, 9, 9}), Column::fromDoubles({0.1, NAN, 0.3, 0.4})},
                        QVariantList{"y", "t", "note", "e"})));
    sheet->setxylabel({"A", "B", "D"}, QVariantList{"Y", "X", "yerr"});
    sheet::Ledgerdesk *desk = openSheet(w, sheet);
    ASSERT_TRUE(desk);

    // nothing selected: the chart's own message, no window
    w.actionContainer["actionBandchart"]->trigger();
    ASSERT_EQ(dialogs->texts.size(), 1);
    EXPECT_TRUE(dialogs->texts.last().contains("one X and Y must be selected at least!"))
        << dialogs->texts.last().toStdString();
    EXPECT_TRUE(charts(w).empty());

    for (int c = 0; c < 4; ++c)
        desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                               QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionBandchart"]->trigger();
    ASSERT_EQ(charts(w).size(), 1u) << dialogs->texts.join("\n").toStdString();
    chart::Plotchart *band = charts(w).front();
    EXPECT_EQ(band->tag.value("figtype").toString(), "Bandchart1ax");
    EXPECT_EQ(band->windowTitle(), QStringLiteral("Linefillerr%1").arg(band->fig()->number()));
    auto el = std::dynamic_pointer_cast<chartdoc::Xycurvefill>(band->settings().getartist("ax0", "errfill0"));
    ASSERT_TRUE(el);
    // X is the column of role X wherever it stands; the row with a missing error is left out
    EXPECT_EQ(*el->column("x"), (std::vector<double>{0, 2, 3}));
    EXPECT_EQ(*el->column("y"), (std::vector<double>{1, 3, 4}));
    EXPECT_EQ(*el->column("yerr"), (std::vector<double>{0.1, 0.3, 0.4}));
    EXPECT_EQ(w.projecttree->project.at("Folder1").at("Figure").keys().size(), 1);
    band->closewithoutconfirm = true;

    // the histogram of one selected column, whatever its role, in one cell without a question
    desk->htview->selectionModel()->clearSelection();
    desk->htview->selectionModel()->select(desk->htview->model()->index(0, 3),
                                           QItemSelectionModel::Select | QItemSelectionModel::Columns);
    w.actionContainer["actionCountchart"]->trigger();
    ASSERT_EQ(charts(w).size(), 2u) << dialogs->texts.join("\n").toStdString();
    chart::Plotchart *hist = charts(w).back();
    EXPECT_EQ(hist->tag.value("figtype").toString(), "1DHist");
    EXPECT_EQ(hist->windowTitle(), QStringLiteral("Hist%1").arg(hist->fig()->number()));
    EXPECT_EQ(hist->settings().axesItem("ax0").elements.keys(), QStringList{"hist0"});
    EXPECT_EQ(hist->axesOf("ax0")->ylabel(), "Density");
    hist->closewithoutconfirm = true;
}

// A chart's refusal of the selection says why; its texts have no catalogue entries, so under
// Chinese they read as in English.
TEST(PlotMenu, AChartRefusingTheSelectionSaysWhyUnderChinese)
{
    Tarvena w;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);
    auto sheet = std::make_shared<Sheetgrid>(SheetData(
        Frame({Column::fromDoubles({1, 2, 3}), Column::fromDoubles({0, 1, 2}), Column::fromDoubles({5, 6, 7})},
              QVariantList{"y", "t", "z"})));
    sheet->setxylabel({"A", "B", "C"}, QVariantList{"Y", "X", "X"});
    sheet::Ledgerdesk *desk = openSheet(w, sheet);
    ASSERT_TRUE(desk);
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    auto selectColumns = [&](std::initializer_list<int> cols) {
        desk->htview->clearSelection();
        for (int c : cols)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
    };
    struct Case {
        const char *action;
        std::initializer_list<int> columns;
        QString says;
    };
    const Case cases[] = {
        {"actionBandchart", {}, "one X and Y must be selected at least!"},
        {"actionLayerchart", {0, 1}, "one X and more than two Y column must be selected at least!"},
        {"actionBarPlot", {0, 1, 2}, "one group bar plots can only have one X column!"},
        {"actionScatterDist", {0, 1, 2}, "This scatter plot only support one group of data!"},
        // a column with no weights role beside it, and 3-D point kinds without a Z column
        {"actionHistweightsPlot", {0}, "one Y and one weights column must be selected at least!"},
        {"action3dScatter", {0, 1}, "one X, Y and Z must be selected at least!"},
        {"action3dLine", {0, 1}, "one X, Y and Z must be selected at least!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        selectColumns(c.columns);
        dialogs->texts.clear();
        w.actionContainer[c.action]->trigger();
        ASSERT_EQ(dialogs->texts.size(), 1);
        EXPECT_TRUE(dialogs->texts.last().contains(c.says)) << dialogs->texts.last().toStdString();
        EXPECT_TRUE(charts(w).empty());
    }
    QCoreApplication::removeTranslator(&zh);
}

// The Plot entry hands the chart what the selection holds of the kind's roles and nothing else: a
// cell selection in the data grid, or whole columns none of which has a role the kind draws, get
// the chart's own message and no chart.
TEST(PlotMenu, WithoutAColumnOfTheKindsRolesTheChartSaysWhatItNeeds)
{
    Tarvena w;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);
    auto sheet =
        std::make_shared<Sheetgrid>(SheetData(Frame({Column::fromDoubles({0, 1, 2}), Column::fromDoubles({5, 6, 7}),
                                                     Column::fromDoubles({1, 2, 3}), Column::fromDoubles({4, 5, 6})},
                                                    QVariantList{"t", "y", "u", "v"})));
    sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
    sheet::Ledgerdesk *desk = openSheet(w, sheet);
    ASSERT_TRUE(desk);
    const std::function<void()> selections[] = {
        // cells of the X and Y columns, no whole column
        [&] {
            desk->htview->clearSelection();
            desk->tb->selectionModel()->select(
                QItemSelection(desk->tb->model()->index(0, 0), desk->tb->model()->index(2, 1)),
                QItemSelectionModel::Select);
            EXPECT_TRUE(desk->tb->selectedrect());
            EXPECT_FALSE(desk->htview->selectedCols());
        },
        // whole columns without a role
        [&] {
            desk->tb->clearSelection();
            for (int c : {2, 3})
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
        },
    };
    for (const auto &select : selections) {
        select();
        dialogs->texts.clear();
        w.actionContainer["actionCurvechart"]->trigger();
        ASSERT_EQ(dialogs->texts.size(), 1);
        EXPECT_TRUE(dialogs->texts.last().contains("one X and Y must be selected at least!"))
            << dialogs->texts.last().toStdString();
        EXPECT_TRUE(charts(w).empty());
        for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
            if (sub->widget() != desk)
                sub->close();
    }
}

// The offset line chart rescales each Y column by its range: an empty column has none, and the
// chart says which column it is instead of opening a window; its text has no catalogue entry.
TEST(PlotMenu, TheOffsetLineChartRefusesAnEmptyColumnByName)
{
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "zh-CN" : "en");
        Tarvena w;
        auto owned = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *dialogs = owned.get();
        w.setDialogs(std::move(owned));
        const app::Wiring wiring(w);
        auto sheet = std::make_shared<Sheetgrid>(
            SheetData(Frame({Column::fromDoubles({0, 1, 2}), Column::fromDoubles({NAN, NAN, NAN}),
                             Column::fromDoubles({5, 6, 7}), Column::fromDoubles({NAN, NAN, NAN})},
                            QVariantList{"t", "blank", "y", "gap"})));
        sheet->setxylabel({"A", "B", "C", "D"}, QVariantList{"X", "Y", "Y", "Y"});
        sheet::Ledgerdesk *desk = openSheet(w, sheet);
        ASSERT_TRUE(desk);
        QTranslator zh;
        if (chinese) {
            ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
            QCoreApplication::installTranslator(&zh);
        }
        const std::pair<std::vector<int>, QString> cases[] = {
            {{0, 1}, "Y column 'blank' holds no values to draw"},
            // 'y' holds values: only the columns without any are named
            {{0, 1, 2}, "Y column 'blank' holds no values to draw"},
            {{0, 1, 2, 3}, "Y columns 'blank', 'gap' hold no values to draw"},
        };
        for (const auto &[columns, says] : cases) {
            desk->htview->clearSelection();
            for (int c : columns)
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
            dialogs->texts.clear();
            w.actionContainer["actionLineyoffset"]->trigger();
            ASSERT_EQ(dialogs->texts.size(), 1);
            EXPECT_TRUE(dialogs->texts.last().contains(says)) << dialogs->texts.last().toStdString();
            EXPECT_TRUE(charts(w).empty());
        }
        // the same columns with values draw
        desk->htview->clearSelection();
        for (int c : {0, 2})
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        dialogs->texts.clear();
        w.actionContainer["actionLineyoffset"]->trigger();
        ASSERT_EQ(charts(w).size(), 1u) << dialogs->texts.join("\n").toStdString();
        charts(w).front()->closewithoutconfirm = true;
        if (chinese)
            QCoreApplication::removeTranslator(&zh);
    }
}

// A column of texts or date-times in a role a chart draws as numbers is refused by its name before
// any chart opens, for every kind the Plot menus draw from the sheet: the texts and times would be
// drawn as NaN, an empty chart reported as drawn.
TEST(PlotMenu, EveryKindRefusesTextsAndDateTimesInANumberRoleByName)
{
    Tarvena w;
    auto owned = std::make_unique<ScriptedDialogs>();
    ScriptedDialogs *dialogs = owned.get();
    w.setDialogs(std::move(owned));
    const app::Wiring wiring(w);

    // good columns of every number role, then a text ("w") and a date-time ("d") column of each;
    // the first cell of each bad column reads as a number or is missing, so that every kind names
    // the same cell whether it reads the first row or not
    struct Good {
        const char *name, *role;
    };
    const Good goods[] = {{"t", "X"},    {"y", "Y"},     {"y2", "Y"},   {"z", "Z"},
                          {"e", "yerr"}, {"c", "color"}, {"s", "size"}, {"w", "weights"}};
    const std::vector<int64_t> times = {Column::kNaT, 1704103200000000000LL, 1704103200000000000LL,
                                        1704103200000000000LL};
    std::vector<Column> cells;
    QStringList names;
    QVariantList roles;
    for (const Good &g : goods) {
        cells.push_back(Column::fromDoubles({1, 2, 3, 5}));
        names << g.name;
        roles << g.role;
    }
    for (const Good &g : goods) {
        if (QLatin1String(g.name) == QLatin1String("y2"))
            continue;
        cells.push_back(Column::fromStrings({"1", "b", "b", "b"}));
        names << QStringLiteral("w%1").arg(g.role);
        roles << g.role;
        cells.push_back(Column::fromDateTimes(std::span<const int64_t>(times)));
        names << QStringLiteral("d%1").arg(g.role);
        roles << g.role;
    }
    auto sheet =
        std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cells), QVariantList(names.begin(), names.end()))));
    sheet->setxylabel(sheet->columns(), roles);
    sheet::Ledgerdesk *desk = openSheet(w, sheet);
    ASSERT_TRUE(desk);

    // each case selects its kind's columns; "?R" stands for the bad column of role R
    struct Case {
        const char *action;
        QStringList columns;
    };
    std::vector<Case> cases;
    auto each = [&](std::initializer_list<const char *> actions, std::initializer_list<QStringList> selections) {
        for (const char *a : actions)
            for (const QStringList &sel : selections)
                cases.push_back({a, sel});
    };
    each({"actionCurvechart", "actionLollipopchart", "actionLineyoffset", "actionConfidenceconfidenceoval",
          "actionScattering", "actionScatterlabel", "actionScHist", "actionHist2d", "actiontrendfitfig"},
         {{"?X", "y"}, {"t", "?Y"}});
    each({"actionLayerchart"}, {{"?X", "y", "y2"}, {"t", "y", "?Y"}});
    each({"actionBandchart", "actionLinetwinxy", "actionStackedpanels", "actionTracemarginal"},
         {{"?X", "y", "e"}, {"t", "?Y", "e"}, {"t", "y", "?yerr"}});
    // texts and times on the category axis of bars, and as a pie's labels, stay
    each({"actionBarPlot", "actionColumnchart", "actionBarlayerchart", "actionBarhlayerchart"},
         {{"t", "?Y", "e"}, {"t", "y", "?yerr"}});
    each({"actionWedgechart"}, {{"t", "?Y"}});
    each({"actionScatterkde"},
         {{"?X", "y", "c", "s"}, {"t", "?Y", "c", "s"}, {"t", "y", "?color", "s"}, {"t", "y", "c", "?size"}});
    each({"actionScatterDist"}, {{"?X", "y", "c"}, {"t", "?Y", "c"}, {"t", "y", "?color"}});
    each({"actionHistweightsPlot"}, {{"?Y", "w"}, {"y", "?weights"}});
    each({"action3dLine", "action3dScatter"}, {{"?X", "y", "z"}, {"t", "?Y", "z"}, {"t", "y", "?Z"}});
    // kinds that draw every selected column, whatever its role
    each({"actionCountchart", "actionSmoothdensity", "actionPcolorMesh", "actionHeatmap", "actionColumnbinchart",
          "actionContour", "actionContourfill", "actionImshow", "actionFiddlechart", "actionQuartilechart",
          "actionSpikechart", "action3dwireframe", "action3dsurface"},
         {{"y", "?Y"}});

    for (const bool text : {true, false}) {
        for (const Case &c : cases) {
            QString bad;
            QList<int> positions;
            for (const QString &col : c.columns) {
                const QString name = col.startsWith('?') ? (text ? "w" : "d") + col.mid(1) : col;
                if (col.startsWith('?'))
                    bad = name;
                positions << int(names.indexOf(name));
            }
            const QString says =
                text ? QStringLiteral("column '%1' holds 'b', which is no number: only numeric columns can be drawn")
                           .arg(bad)
                     : QStringLiteral("column '%1' holds date-times ('2024-01-01 10:00:00'), which are no numbers: "
                                      "only numeric columns can be drawn")
                           .arg(bad);
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.action, bad).toStdString());
            desk->htview->clearSelection();
            for (int col : positions)
                desk->htview->selectionModel()->select(desk->htview->model()->index(0, col),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Columns);
            dialogs->texts.clear();
            ASSERT_TRUE(w.actionContainer.contains(c.action));
            w.actionContainer[c.action]->trigger();
            EXPECT_EQ(dialogs->texts.size(), 1);
            EXPECT_TRUE(dialogs->texts.join("\n").contains(says)) << dialogs->texts.join("\n").toStdString();
            EXPECT_TRUE(charts(w).empty());
            for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
                if (sub->widget() != desk)
                    sub->close();
        }
    }

    // the recording view's histogram with its line takes its columns the same way
    const windowkinds::WindowKinds kinds = app::windowKinds();
    const TvnSeriers words(Column::fromStrings({"1", "b"}), QVariantList{"Level", "X", "", "object"});
    const TvnSeriers density = series("Density", "Y", {0.2, 0.5});
    const Dict hist{{"X", QVariant::fromValue(QList<TvnSeriers>{words, words})},
                    {"Y", QVariant::fromValue(QList<TvnSeriers>{density, density})}};
    try {
        kinds.visual2D("Histfitline1ax", Dict(), hist);
        ADD_FAILURE() << "a text X column was drawn";
    } catch (const ValueError &e) {
        EXPECT_TRUE(e.message().contains("column 'Level' holds 'b', which is no number")) << e.what();
    }
}

TEST(PlotMenu, RecordingViewDataOpenChartsThroughTheFactory)
{
    const windowkinds::WindowKinds kinds = app::windowKinds();
    ASSERT_TRUE(kinds.visual2D);
    const Dict psd{{"X", QVariant::fromValue(QList<TvnSeriers>{series("f", "X", {1, 2, 3})})},
                   {"Y", QVariant::fromValue(QList<TvnSeriers>{series("PSD", "Y", {3, 1, 2})})}};
    std::unique_ptr<windowkinds::ChartWindow> line(kinds.visual2D("Curvechart1ax", Dict(), psd));
    ASSERT_TRUE(line);
    EXPECT_EQ(dynamic_cast<chart::Plotchart *>(line.get())->settings().axesItem("ax0").elements.keys(),
              QStringList{"line0"});
    dynamic_cast<chart::Plotchart *>(line.get())->closewithoutconfirm = true;

    QVariantList rows;
    for (int f = 0; f < 4; ++f)
        rows << QVariant(QVariantList{f, f + 1.0, f + 2.0});
    const Dict tf{{"image", rows}, {"extent", QVariantList{0, 1, 0, 50}}, {"fs", 100.0}};
    std::unique_ptr<windowkinds::ChartWindow> map(kinds.visual2D("TimeFreq", Dict(), tf));
    ASSERT_TRUE(map);
    auto *spectrogram = dynamic_cast<chart::Plotchart *>(map.get());
    EXPECT_EQ(spectrogram->settings().axs.keys(), (QStringList{"ax0", "ax1"}));
    EXPECT_EQ(spectrogram->settings().axesItem("ax1").elements.keys(), QStringList{"image1"});
    spectrogram->closewithoutconfirm = true;

    // a rate that is no rate is refused with a message before anything is built
    Dict bad = tf;
    bad.insert("fs", 0.0);
    EXPECT_THROW(kinds.visual2D("TimeFreq", Dict(), bad), ValueError);
    // the recording view's histogram: bars of the first pair, the line of the second over them
    const TvnSeriers edges = series("Current", "X", {1, 2, 3}), density = series("Density", "Y", {0.2, 0.5, 0.3});
    const Dict hist{{"X", QVariant::fromValue(QList<TvnSeriers>{edges, edges})},
                    {"Y", QVariant::fromValue(QList<TvnSeriers>{density, density})}};
    std::unique_ptr<windowkinds::ChartWindow> fitted(kinds.visual2D("Histfitline1ax", Dict(), hist));
    ASSERT_TRUE(fitted);
    auto *histchart = dynamic_cast<chart::Plotchart *>(fitted.get());
    EXPECT_EQ(histchart->settings().axesItem("ax0").elements.keys(), (QStringList{"barpatch1", "line1"}));
    EXPECT_EQ(histchart->tag.value("fitenabled"), QVariant(true));
    EXPECT_EQ(histchart->windowTitle(), QStringLiteral("Histfit%1").arg(histchart->fig()->number()));
    histchart->closewithoutconfirm = true;
    // a histogram of one bin draws its one bar (a category's width) and the line over it
    const TvnSeriers edge = series("Current", "X", {2}), peak = series("Density", "Y", {0.7});
    const Dict single{{"X", QVariant::fromValue(QList<TvnSeriers>{edge, edges})},
                      {"Y", QVariant::fromValue(QList<TvnSeriers>{peak, density})}};
    std::unique_ptr<windowkinds::ChartWindow> oneBin(kinds.visual2D("Histfitline1ax", Dict(), single));
    ASSERT_TRUE(oneBin);
    auto *oneBinChart = dynamic_cast<chart::Plotchart *>(oneBin.get());
    EXPECT_EQ(oneBinChart->settings().axesItem("ax0").elements.keys(), (QStringList{"barpatch1", "line1"}));
    auto bars = std::dynamic_pointer_cast<chartdoc::Barsartist>(oneBinChart->settings().getartist("ax0", "barpatch1"));
    ASSERT_TRUE(bars);
    ASSERT_EQ(bars->bars().size(), 1u);
    ASSERT_EQ(bars->bars()[0]->patches().size(), 1u);
    const auto bar = bars->bars()[0]->patches()[0];
    EXPECT_DOUBLE_EQ(bar->x() + bar->width() / 2, 2.0);
    EXPECT_DOUBLE_EQ(bar->height(), 0.7);
    oneBinChart->closewithoutconfirm = true;
    // one Y column cannot give both: refused with the chart's message
    Dict half = hist;
    half.insert("Y", QVariant::fromValue(QList<TvnSeriers>{density}));
    EXPECT_THROW(kinds.visual2D("Histfitline1ax", Dict(), half), ValueError);
    // a kind without a class in this build
    EXPECT_EQ(kinds.visual2D("SNS_DIS", Dict(), psd), nullptr);

    // every chart class's window icon is a resource
    for (const chartdoc::ChartClass &c : chartdoc::chartClasses())
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/blue/%1_blue.svg").arg(c.icon))) << c.icon.toStdString();
}
