// The histogram chart: its grid and colours from the number of columns and the answer to the
// column question, its labels, samples shared with their owner, and the count over samples of
// another element type, which must draw exactly the bars of the same values as float64.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/plotcharts.h"
#include "chartdoc/countbars.h"
#include "chartdoc/countchart.h"
#include "chartfixture.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v)
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, "Y", unit, "float64"});
}

class Answer : public ChartPrompter {
public:
    explicit Answer(std::optional<int> a) : m_a(a) {}
    int asked = 0;
    int minimum = -1;
    std::optional<QString> getItem(QWidget *, const QString &, const QString &, const QStringList &, int) override
    {
        return std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &, const QString &, int, int min, int) override
    {
        ++asked;
        minimum = min;
        return m_a;
    }

private:
    std::optional<int> m_a;
};

std::vector<double> wave(int n, double phase)
{
    std::vector<double> v;
    for (int i = 0; i < n; ++i)
        v.push_back(std::sin(i * 0.37 + phase) * 4 + phase);
    return v;
}

std::shared_ptr<Countbars> histOf(const Plotchart &c, const QString &ax, const QString &name)
{
    return std::dynamic_pointer_cast<Countbars>(c.settings().getartist(ax, name));
}

NdArray floats(const std::vector<double> &v)
{
    NdArray a = NdArray::allocate(DType::Float32, {std::int64_t(v.size())});
    auto s = a.mutableSpan<float>();
    for (size_t i = 0; i < v.size(); ++i)
        s[i] = float(v[i]);
    return a;
}

std::vector<double> asDoubles(const NdArray &a)
{
    std::vector<double> out;
    for (std::int64_t i = 0; i < a.size(); ++i)
        out.push_back(a.value(i));
    return out;
}

}  // namespace

TEST(Countchart, ColumnsAndAnswerGiveTheGridAndTheColours)
{
    struct Row {
        int columns;
        std::optional<int> answer;
        bool asks;
        QStringList axes;
        QString lastAxes;  // where the last column's histogram sits
        QString firstColour, lastColour;
    };
    const std::vector<Row> rows = {
        {1, 3, false, {"ax0"}, "ax0", "#1f77b47d", "#1f77b47d"},
        {3, std::nullopt, true, {"ax0", "ax1", "ax2"}, "ax2", "#1f77b4ff", "#1f77b4ff"},  // Cancel: 2x2
        {4, 4, true, {"ax0", "ax1", "ax2", "ax3"}, "ax3", "#1f77b4ff", "#1f77b4ff"},      // 1x4 is no single cell
        {5, 2, true, {"ax0", "ax1", "ax2", "ax3", "ax4"}, "ax4", "#1f77b4ff", "#1f77b4ff"},
        {11, 0, true, {"ax0"}, "ax0", "#1f77b47d", "#1f77b47d"},  // all overlaid; the 11th wraps
        {3, 0, true, {"ax0"}, "ax0", "#1f77b47d", "#2ca02c7d"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(QStringLiteral("%1 columns, answer %2").arg(r.columns).arg(r.answer.value_or(-1)).toStdString());
        QList<TvnSeriers> ys;
        for (int i = 0; i < r.columns; ++i)
            ys << series(QStringLiteral("I%1").arg(i), "pA", wave(40, i));
        auto chart = makeChart("1DHist");
        ASSERT_TRUE(chart);
        auto answer = std::make_shared<Answer>(r.answer);
        chart->setPrompter(answer);
        PlotData d;
        d.set("Y", ys);
        chart->plot(d);
        EXPECT_EQ(answer->asked, r.asks ? 1 : 0);
        if (r.asks) {
            EXPECT_EQ(answer->minimum, 0) << "0 columns is the way to overlay";
        }
        const Chartsettings &s = chart->settings();
        EXPECT_EQ(s.axs.keys(), r.axes);
        const QString last = QStringLiteral("hist%1").arg(r.columns - 1);
        auto first = histOf(*chart, "ax0", "hist0"), lastEl = histOf(*chart, r.lastAxes, last);
        ASSERT_TRUE(first && lastEl);
        EXPECT_EQ(first->plotparm().value("facecolor").toString(), r.firstColour);
        EXPECT_EQ(lastEl->plotparm().value("edgecolor").toString(), r.lastColour);
        EXPECT_EQ(lastEl->plotparm().value("label").toString(), last);
        // every axes is recorded, and each carries the name of its (last) column
        for (const QString &ax : r.axes)
            EXPECT_TRUE(Dict::isDict(s.axesparm().value(ax))) << ax.toStdString();
        EXPECT_EQ(s.axesItem(r.lastAxes).ax->xlabel(), QStringLiteral("I%1/pA").arg(r.columns - 1));
        EXPECT_EQ(s.axesItem(r.lastAxes).ax->ylabel(), "Density");
    }
}

TEST(Countchart, LabelsRefusalsAndTheClassRow)
{
    auto chart = makeChart("1DHist");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->tag.value("widgettype"), "figure");
    EXPECT_EQ(chart->tag.value("fitenabled"), true);
    EXPECT_EQ(chart->tag.value("figlabel"), "Hist");
    PlotData d;
    d.set("Y", {series("Current", "", {1, 2, 2, 3})});
    chart->plot(d);
    EXPECT_EQ(chart->axesOf("ax0")->xlabel(), "Current") << "no unit: the name alone";
    // the fit data are the bar centres and densities
    const auto fit = histOf(*chart, "ax0", "hist0")->fitobjdata();
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_EQ(fit[0].data.size(), 2u);  // sqrt(4) bins

    auto none = makeChart("1DHist");
    EXPECT_THROW(none->plot(PlotData{}), ValueError);
    EXPECT_TRUE(none->settings().axs.isEmpty());
    // texts that are no numbers cannot be binned: nothing is drawn
    auto texts = makeChart("1DHist");
    PlotData t;
    t.set("Y", {TvnSeriers(Column::fromStrings({"a", "b"}), QVariantList{"T", "Y", "", "object"})});
    EXPECT_THROW(texts->plot(t), ValueError);
}

TEST(Countchart, SamplesAreSharedNotCopied)
{
    // a float64 sheet column: the histogram reads the column's own cells
    const Column col = Column::fromDoubles(wave(1000, 0));
    auto chart = makeChart("1DHist");
    PlotData d;
    d.set("Y", {TvnSeriers(col, QVariantList{"I", "Y", "pA", "float64"})});
    chart->plot(d);
    auto hist = histOf(*chart, "ax0", "hist0");
    ASSERT_TRUE(hist);
    EXPECT_EQ(reinterpret_cast<const double *>(hist->values().bytes()), col.doubles().data());

    // a recording's array: the element holds that very buffer
    ChartFixture f;
    const NdArray trace = floats(wave(5000, 1));
    Countbars el;
    el.createShared(f.ax(), trace, {"current"}, {"pA"});
    EXPECT_EQ(el.values().buffer().get(), trace.buffer().get());
    EXPECT_EQ(el.sampleCount(), 5000);
    // a copy onto other axes shares it too, and draws the same bins
    ChartFixture g;
    auto copy = std::dynamic_pointer_cast<Countbars>(el.copy(g.ax()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->values().buffer().get(), trace.buffer().get());
    EXPECT_EQ(copy->hist().bins, el.hist().bins);
    EXPECT_EQ(copy->hist().n, el.hist().n);

    EXPECT_THROW(el.createShared(f.ax(), NdArray::allocate(DType::Float64, {2, 3})), ValueError);
}

TEST(Countchart, TypedSamplesDrawTheBarsOfTheSameValuesAsFloat64)
{
    // NaN and a value on the last edge among them; the float32 values converted are the reference
    std::vector<double> v = wave(3000, 0.5);
    v[17] = NAN;
    v[99] = 20;
    const NdArray f32 = floats(v);
    const std::vector<double> ref = asDoubles(f32);
    // the same values every second element of a float64 block
    NdArray block = NdArray::allocate(DType::Float64, {std::int64_t(2 * ref.size())});
    for (size_t i = 0; i < ref.size(); ++i)
        block.mutableSpan<double>()[2 * i] = ref[i];
    const NdArray strided = NdArray::strided(DType::Float64, std::int64_t(ref.size()), block.buffer(), 0, 16);

    auto record = [](std::initializer_list<std::pair<const char *, QVariant>> kv) {
        Dict d;
        d.insert("density", true);
        d.insert("histtype", "barstacked");
        for (const auto &[k, v] : kv)
            d.insert(k, v);
        return d;
    };
    const std::vector<std::pair<const char *, Dict>> records = {
        {"sqrt", record({{"bins", "sqrt"}})},
        {"sturges over a range", record({{"bins", "sturges"}, {"range", QVariantList{-2, 3}}})},
        {"rice", record({{"bins", "rice"}})},
        {"fd", record({{"bins", "fd"}})},
        {"count", record({{"bins", 7}, {"density", false}})},
        {"edges", record({{"bins", QVariantList{-5, -1, 0, 0.5, 4, 20}}})},
        {"cumulative steps", record({{"bins", 12}, {"histtype", "step"}, {"cumulative", 1}})},
        {"library default", Dict()},
    };
    for (const auto &[what, rec] : records) {
        SCOPED_TRACE(what);
        ChartFixture a, b, c;
        Dataelement::Columns cols{{"y", ref}};
        auto want = std::make_shared<Countbars>();
        want->create(a.ax(), std::move(cols));
        want->setPlotparm(rec);
        for (const auto &[array, ax] : {std::pair{f32, b.ax()}, std::pair{strided, c.ax()}}) {
            Countbars got;
            got.createShared(ax, array);
            got.setPlotparm(rec);
            EXPECT_EQ(got.hist().bins, want->hist().bins);
            EXPECT_EQ(got.hist().n, want->hist().n);
            EXPECT_TRUE(pyEqual(got.plotparm().value("range"), want->plotparm().value("range")));
            ASSERT_EQ(got.artists().size(), want->artists().size());
            EXPECT_EQ(got.fitobjdata().size(), want->fitobjdata().size());
        }
    }
    // samples that are all NaN have no range to bin, as with float64 values
    ChartFixture z;
    Countbars nan;
    EXPECT_THROW(nan.createShared(z.ax(), floats({NAN, NAN})), ValueError);
}
