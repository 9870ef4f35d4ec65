// What a chart gets from a sheet's selection: the four shapes, role order, missing values and
// that the sheet itself is left as it was.
#include <cmath>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "sheet/sheetplotdata.h"

using namespace tvn;
using namespace tvn::sheet;

namespace {

const double NaN = std::nan("");

// A = 1, 2, NaN, 4 (X), B = 5, NaN, 7, 8 (Y), C = 9..12 (Y), D = 0..3 (Z)
Sheetgrid rolesSheet()
{
    std::vector<Column> cols;
    cols.push_back(Column::fromValues({1.0, 2.0, NaN, 4.0}));
    cols.push_back(Column::fromValues({5.0, NaN, 7.0, 8.0}));
    cols.push_back(Column::fromValues({9.0, 10.0, 11.0, 12.0}));
    cols.push_back(Column::fromValues({0.0, 1.0, 2.0, 3.0}));
    Sheetgrid s{SheetData(Frame(std::move(cols), QVariantList{"a", "b", "c", "d"}))};
    s.setxylabel({"A", "B", "C", "D"}, QVariantList{"X", "Y", "Y", "Z"});
    return s;
}

QStringList valuesOf(const TvnSeriers &s)
{
    QStringList out;
    for (qsizetype i = 0; i < s.values().size(); ++i)
        out << pyStr(s.values().at(i));
    return out;
}

QStringList rowsOf(const TvnSeriers &s)
{
    QStringList out;
    for (const QVariant &v : s.data().index.toList())
        out << pyStr(v);
    return out;
}

}  // namespace

TEST(SheetPlotData, PerRoleKeepsRoleOrderSelectionOrderAndCompleteRows)
{
    const Sheetgrid sheet = rolesSheet();
    const QStringList line{"X", "Y"};
    // C, A, B selected (and D, whose role the line chart does not draw)
    const auto r = basePlotData(sheet, QList<qsizetype>{2, 0, 1, 3}, line);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->keys(), (QList<QString>{"X", "Y"}));
    ASSERT_EQ(r->at("X").size(), 1);
    ASSERT_EQ(r->at("Y").size(), 2);
    EXPECT_EQ(pyStr(r->at("Y")[0].longname()), "c");
    EXPECT_EQ(pyStr(r->at("Y")[1].longname()), "b");
    // rows 1 and 2 have a missing value in a kept column: two rows left, numbered 0 and 1
    EXPECT_EQ(valuesOf(r->at("X")[0]), (QStringList{"1.0", "4.0"}));
    EXPECT_EQ(valuesOf(r->at("Y")[1]), (QStringList{"5.0", "8.0"}));
    EXPECT_EQ(rowsOf(r->at("X")[0]), (QStringList{"0", "1"}));

    // only Y columns selected: the map has Y alone; no role of the kind: an empty map
    EXPECT_EQ(basePlotData(sheet, QList<qsizetype>{1, 2}, line)->keys(), QList<QString>{"Y"});
    EXPECT_TRUE(basePlotData(sheet, QList<qsizetype>{3}, line)->isEmpty());
    // nothing selected: null, no error
    EXPECT_FALSE(basePlotData(sheet, std::nullopt, line));
}

TEST(SheetPlotData, ColumnsSubSheetAndWholeSheet)
{
    Sheetgrid sheet = rolesSheet();
    const QList<qsizetype> ab{0, 1};
    PlotData hist = extractPlotData(sheet, ab, {"1DHist", {}, PlotDataKind::Columns});
    const auto &cols = std::get<std::optional<RoleColumns>>(hist);
    ASSERT_TRUE(cols);
    ASSERT_EQ(cols->keys(), QList<QString>{"Y"});
    // each column loses its own missing values and keeps the sheet's row numbers
    EXPECT_EQ(valuesOf(cols->at("Y")[0]), (QStringList{"1.0", "2.0", "4.0"}));
    EXPECT_EQ(rowsOf(cols->at("Y")[0]), (QStringList{"0", "1", "3"}));
    EXPECT_EQ(rowsOf(cols->at("Y")[1]), (QStringList{"0", "2", "3"}));

    auto mesh =
        std::get<std::shared_ptr<Sheetgrid>>(extractPlotData(sheet, ab, {"Heatmap", {}, PlotDataKind::SubSheet}));
    EXPECT_EQ(mesh->shape(), std::make_pair(qsizetype(4), qsizetype(2)));
    EXPECT_TRUE(std::isnan(mesh->data().column(0).at(2).toDouble()));

    auto whole = std::get<std::shared_ptr<Sheetgrid>>(
        extractPlotData(sheet, std::nullopt, {"SNS_PAIR", {}, PlotDataKind::WholeSheet}));
    EXPECT_EQ(whole->shape(), sheet.shape());
    // copies: writing into what a chart got leaves the sheet alone
    whole->setCell(0, 0, -1.0);
    mesh->setCell(0, 0, -1.0);
    EXPECT_EQ(sheet.data().column(0).at(0).toDouble(), 1.0);
    EXPECT_EQ(sheet.rowcount(), 4);

    for (PlotDataKind kind : {PlotDataKind::Columns, PlotDataKind::SubSheet}) {
        try {
            extractPlotData(sheet, std::nullopt, {"k", {}, kind});
            ADD_FAILURE() << "no error without a selection";
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("no data selected"));
        }
    }
}

// Rows with a missing value are dropped, so a column with no value at all would empty every other
// column: the per-role extraction names it (by role, in the kind's order) and hands out nothing.
TEST(SheetPlotData, PerRoleNamesTheColumnsWithNoValueAtAll)
{
    std::vector<Column> cols;
    cols.push_back(Column::fromValues({0.0, 1.0, 2.0}));
    cols.push_back(Column::fromValues({5.0, 6.0, 7.0}));
    cols.push_back(Column::fromValues({NaN, NaN, NaN}));
    cols.push_back(Column::fromValues({NaN, NaN, NaN}));
    cols.push_back(Column::fromValues({NaN, NaN, NaN}));
    cols.push_back(Column::fromValues({NaN, 1.0, NaN}));
    Sheetgrid s{SheetData(Frame(std::move(cols), QVariantList{"t", "y", "blank", "gap", "nox", "part"}))};
    s.setxylabel({"A", "B", "C", "D", "E", "F"}, QVariantList{"X", "Y", "Y", "Y", "X", "Y"});
    const QStringList line{"X", "Y"};
    const std::pair<QList<qsizetype>, QString> refused[] = {
        {{0, 1, 2}, "Y column 'blank' holds no values to draw"},
        {{0, 2, 1, 3}, "Y columns 'blank', 'gap' hold no values to draw"},
        {{2, 4}, "X column 'nox' and Y column 'blank' hold no values to draw"},
    };
    for (const auto &[selected, says] : refused) {
        SCOPED_TRACE(says.toStdString());
        try {
            basePlotData(s, selected, line);
            ADD_FAILURE() << "handed out";
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), says);
        }
    }
    // a column with one value, or an empty one the kind does not draw, is no refusal
    const auto partly = basePlotData(s, QList<qsizetype>{0, 5}, line);
    ASSERT_TRUE(partly);
    EXPECT_EQ(valuesOf(partly->at("Y")[0]), QStringList{"1.0"});
    const auto xOnly = basePlotData(s, QList<qsizetype>{0, 2}, QStringList{"X"});
    ASSERT_TRUE(xOnly);
    EXPECT_EQ(xOnly->keys(), QList<QString>{"X"});
    EXPECT_EQ(s.rowcount(), 3) << "the sheet itself is only read";
}
