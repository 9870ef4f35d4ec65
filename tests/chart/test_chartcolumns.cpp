// The line, scatter and marginal charts hold the sheet's own float64 cells: the drawn lines and
// the elements' columns point at the column's buffer, a later edit of the sheet leaves the drawn
// data as they were, and a copied or saved chart keeps the values.
#include <gtest/gtest.h>

#include "chart/plotcharts.h"
#include "chartdoc/bandedcurve.h"
#include "chartdoc/countbars.h"
#include "chartdoc/pointcloud.h"
#include "chartdoc/xycurve.h"
#include "chartfixture.h"
#include "core/sheetgrid.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

constexpr qsizetype kRows = 200;

// A sheet of three float64 columns: x, then two y.
Sheetgrid xyySheet()
{
    std::vector<Column> cols;
    for (int c = 0; c < 3; ++c) {
        std::vector<double> v(kRows);
        for (qsizetype i = 0; i < kRows; ++i)
            v[size_t(i)] = c == 0 ? double(i) : std::sin(double(i) * 0.1 * c) * 3;
        cols.push_back(Column::fromDoubles(std::span<const double>(v)));
    }
    Sheetgrid s{SheetData(Frame(std::move(cols), QVariantList{"A", "B", "C"}, Index()))};
    return s;
}

// The sheet's column under a role (its record, the cells shared).
TvnSeriers handed(const Sheetgrid &s, const char *key, const char *role)
{
    const TvnSeriers col = s.getcolitem(QString::fromLatin1(key), false, false);
    return TvnSeriers(col.values(), QVariantList{QString::fromLatin1(key), QString::fromLatin1(role), "pA", "float64"});
}

const double *cells(const Sheetgrid &s, const char *key)
{
    return s.getcolitem(QString::fromLatin1(key), false, false).values().doubles().data();
}

// Every array a chart draws or keeps, with where it points.
std::vector<std::pair<QString, const double *>> heldArrays(const Plotchart &c)
{
    std::vector<std::pair<QString, const double *>> out;
    const Chartsettings &s = c.settings();
    for (auto a = s.axs.begin(); a != s.axs.end(); ++a)
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e) {
            const QString at = a.key() + "/" + e.key();
            if (auto curve = std::dynamic_pointer_cast<Xycurve>(e.value())) {
                out.emplace_back(at + " line x", curve->line()->xdata().data());
                out.emplace_back(at + " line y", curve->line()->ydata().data());
            }
            if (auto de = std::dynamic_pointer_cast<Dataelement>(e.value()))
                for (const Dataelement::Column &col : de->data())
                    out.emplace_back(at + " " + col.key, col.values.data());
            for (const plot::ArtistPtr &artist : e.value()->artists())
                if (auto line = std::dynamic_pointer_cast<plot::Line2D>(artist); line && !line->xdata().empty()) {
                    out.emplace_back(at + " drawn x", line->xdata().data());
                    out.emplace_back(at + " drawn y", line->ydata().data());
                }
        }
    return out;
}

}  // namespace

TEST(ChartColumns, LineScatterAndMarginalChartsHoldTheSheetsCells)
{
    for (const char *figtype : {"Curvechart1ax", "Bandchart1ax", "2DScattering1ax", "Tracemarginal", "Dotsmargins"}) {
        SCOPED_TRACE(figtype);
        Sheetgrid sheet = xyySheet();
        const double *a = cells(sheet, "A"), *b = cells(sheet, "B"), *cc = cells(sheet, "C");
        PlotData data;
        data.set("X", {handed(sheet, "A", "X")});
        data.set("Y", {handed(sheet, "B", "Y"), handed(sheet, "C", "Y")});
        auto chart = makeChart(figtype);
        ASSERT_TRUE(chart);
        chart->plot(PlotInput{data, {}});
        const auto held = heldArrays(*chart);
        ASSERT_FALSE(held.empty());
        for (const auto &[what, ptr] : held)
            EXPECT_TRUE(ptr == a || ptr == b || ptr == cc) << what.toStdString() << " holds a copy";

        // an edit of the sheet: its cells are copied out, the chart keeps the values it drew
        std::vector<double> before;
        for (const auto &[what, ptr] : held)
            before.push_back(ptr[5]);
        sheet.setCell(5, 1, 1234.5);
        sheet.setCell(5, 0, -99.0);
        EXPECT_EQ(sheet.getcolitem("B", false, false).values().doubles()[5], 1234.5);
        const auto after = heldArrays(*chart);
        ASSERT_EQ(after.size(), held.size());
        for (size_t i = 0; i < after.size(); ++i) {
            EXPECT_EQ(after[i].second, held[i].second) << after[i].first.toStdString();
            EXPECT_EQ(after[i].second[5], before[i]) << after[i].first.toStdString();
        }
        EXPECT_NE(cells(sheet, "B"), b) << "the sheet wrote into its own copy";
    }
}

TEST(ChartColumns, ACopiedCurveSharesAndAnotherTypeIsConvertedOnce)
{
    ChartFixture f(1, 2);
    std::vector<double> x = {0, 1, 2, 3}, y = {3, 1, 4, 1};
    auto curve = f.curve("ax0", x, y);
    auto other = std::dynamic_pointer_cast<Xycurve>(curve->copy(f.ax("ax1")));
    ASSERT_TRUE(other);
    EXPECT_EQ(other->line()->xdata().data(), curve->line()->xdata().data());
    EXPECT_EQ(other->line()->ydata(), y);

    // an integer column is read as numbers once; the chart holds that reading
    const TvnSeriers ints(Column::fromInt64(std::span<const int64_t>(std::vector<int64_t>{4, 5, 6})),
                          QVariantList{"n", "X", "", "int64"});
    const plot::SharedValues v = sharedValuesOf(ints);
    EXPECT_EQ(v, (std::vector<double>{4, 5, 6}));
    const TvnSeriers doubles(Column::fromDoubles(std::span<const double>(std::vector<double>{1.5, 2.5})),
                             QVariantList{"d", "Y", "", "float64"});
    EXPECT_EQ(sharedValuesOf(doubles).data(), doubles.values().doubles().data());
}
