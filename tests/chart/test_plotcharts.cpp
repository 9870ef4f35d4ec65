// The line, scatter and bar chart kinds, driven by one table: plot data in, axes laid out in
// order, elements made under their names, axes records equal to the plotting library's for the
// same figure, and a figure file that gives the same chart back.
#include <atomic>
#include <cmath>
#include <functional>
#include <numbers>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include "base/errors.h"
#include "chart/axesedit.h"
#include "chart/drawjob.h"
#include "chart/figdensityeditor.h"
#include "chart/hostdialogs.h"
#include "chart/visual2d.h"
#include "chartdoc/bandedcurve.h"
#include "chartdoc/barsartist.h"
#include "chartdoc/countbars.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/figfile.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/gridshading.h"
#include "chartdoc/kindcharts.h"
#include "chartdoc/lollipops.h"
#include "chartdoc/pointcloud.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/spiketrain.h"
#include "chartdoc/tvnellipse.h"
#include "chartdoc/xycurve.h"
#include "chartfixture.h"
#include "frame/column.h"
#include "h5/frame.h"
#include "h5/pytables.h"
#include "h5/pyvariant.h"
#include "oracle.h"
#include "plot/colors.h"
#include "plot/legend.h"
#include "plot/rcparams.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;
using namespace tvn::chart::testing;

namespace {

// The attribute list goes in as name, role, unit, dtype text, and the date, text and category
// columns further down keep the same order. The dtype is fixed to float64 because the values are
// doubles; a column of another type must be built by hand with its own dtype text.
TvnSeriers series(const QString &name, const QString &unit, std::vector<double> v, const QString &role = "Y")
{
    return TvnSeriers(Column::fromDoubles(std::move(v)), QVariantList{name, role, unit, "float64"});
}

// The columns of the checks: A time 0..9 s, B..D currents, E, F error sizes, L labels.
struct Columns {
    // Six data columns and one label column, ten values long in each. The tests lean on particular
    // values of these vectors, so changing a formula below can break a refusal or a group name far
    // down in this document.
    std::vector<double> a, b, c, d, e, f, l;
    Columns()
    {
        for (int i = 0; i < 10; ++i) {
            a.push_back(i);
            // This column dips below zero: at i = 6, sin(4.2) * 3 + 1 is about -1.61. The pie
            // refusal of negative wedge sizes depends on that, so the formula must keep at least
            // one negative value.
            b.push_back(std::sin(i * 0.7) * 3 + 1);
            // The product i * i is an int, but dividing by 10.0 makes the result a double, so
            // nothing is cut off: the values run from -2 to 6.1 in uneven steps.
            c.push_back(i * i / 10.0 - 2);
            d.push_back(std::cos(i * 1.3) * 5);
            // The values run from 0.2 to 0.65 and add up to 4.25. The sum has to stay above 1,
            // since the pie that is told not to normalise is expected to refuse exactly this
            // column.
            e.push_back(0.2 + 0.05 * i);
            f.push_back(0.5);
            // The labels cycle 0, 1, 2, giving groups of 4, 3 and 3 rows. They are doubles, which
            // is why the labelled scatter is expected to name its elements label_0.0, label_1.0
            // and label_2.0.
            l.push_back(i % 3);
        }
    }
    TvnSeriers A() const { return series("Time", "s", a, "X"); }
    TvnSeriers B() const { return series("I1", "pA", b); }
    TvnSeriers C() const { return series("I2", "pA", c); }
    // No unit on purpose: the axis label of this column is then the bare "I3", while the others
    // read name, slash, unit, such as "I1/pA". The label list handed to the plotting library below
    // follows the same rule.
    TvnSeriers D() const { return series("I3", "", d); }
    TvnSeriers E() const { return series("E", "pA", e, "yerr"); }
    TvnSeriers F() const { return series("F", "pA", f, "yerr"); }
    TvnSeriers L() const { return series("L", "", l, "label"); }
};

const Columns &cols()
{
    // A function-local static is built once, on the first call, and lives until the program ends,
    // so the references the tests and the case table take to it stay valid.
    static const Columns c;
    return c;
}

// The selected columns as one sheet (the table form), every row kept.
std::shared_ptr<const Sheetgrid> sheetOf(const std::vector<TvnSeriers> &columns)
{
    std::vector<Column> cells;
    QVariantList keys, names, units;
    for (const TvnSeriers &s : columns) {
        cells.push_back(s.values());
        // The frame is keyed c0, c1 and so on by position, so two columns of the same long name do
        // not clash. The names and units a chart shows travel beside it in lists that must stay
        // parallel to the cells.
        keys << QStringLiteral("c%1").arg(keys.size());
        names << longnameOf(s);
        units << unitOf(s);
    }
    // The cells are moved into the frame, so the loop above has to be finished and the vector must
    // not be read after this point.
    auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame(std::move(cells), keys)));
    sheet->setNames(names);
    sheet->setUnits(units);
    return sheet;
}

PlotInput table(const std::vector<TvnSeriers> &columns)
{
    // Only the sheet is filled; the role lists and the time-frequency part stay as a new PlotInput
    // has them. Kinds that read a whole table are fed this way, kinds that tell X from Y are fed
    // through data().
    PlotInput in;
    in.sheet = sheetOf(columns);
    return in;
}

PlotData data(std::initializer_list<std::pair<const char *, QList<TvnSeriers>>> roles)
{
    // A role given with an empty list is still set, which differs from leaving the role out. The
    // refusal tests use both forms: a missing "X" and a "color" role that holds no column.
    PlotData d;
    for (const auto &[role, list] : roles)
        d.set(QString::fromLatin1(role), list);
    return d;
}

TimeFreqData timefreq()
{
    // Six rows of eight values make the map. The signal has 100 samples at 100 per second, which
    // is one second and so covers the same time as the extent's 0 to 1.0; the two panels share x,
    // so the two numbers belong together.
    TimeFreqData tf;
    for (int f = 0; f < 6; ++f) {
        std::vector<double> row;
        for (int t = 0; t < 8; ++t)
            row.push_back(std::sin(f + t * 0.3) + f);
        tf.ampls.push_back(row);
    }
    tf.extent = {0, 1.0, 0, 500};
    for (int i = 0; i < 100; ++i)
        tf.y.push_back(std::sin(i * 0.2));
    tf.fs = 100;
    return tf;
}

// Answers the chart's questions from a script; an invalid entry is Cancel.
class ScriptedPrompter : public ChartPrompter {
public:
    // Answers are used up in order, one a question, whether it asks for an item or a number. The
    // second argument is not an answer but the smallest column count the chart is expected to
    // offer, 1 unless the caller says otherwise.
    explicit ScriptedPrompter(QVariantList answers, int lowest = 1) : m_answers(std::move(answers)), m_lowest(lowest) {}
    QStringList asked;
    std::optional<QString> getItem(QWidget *, const QString &title, const QString &, const QStringList &, int) override
    {
        // The title is noted before the answer is looked up, so a cancelled question still counts
        // as asked.
        asked << title;
        // An exhausted script gives an invalid value, the same as an explicit QVariant(). A chart
        // that asks more than was scripted therefore sees Cancel rather than a failure; tests that
        // care about the number of questions check the recorded titles.
        const QVariant a = m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
        return a.isValid() ? std::optional<QString>(a.toString()) : std::nullopt;
    }
    std::optional<int> getInt(QWidget *, const QString &title, const QString &, int, int minimum, int maximum) override
    {
        asked << title;
        // only the histogram charts take 0 columns (one cell for all); none takes fewer
        EXPECT_EQ(minimum, m_lowest) << "a grid of no columns loses panels";
        const QVariant a = m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
        // The answer is held within the limits the chart states, as a number field would do. With
        // a minimum of 1 a scripted 0 becomes 1, and with a minimum of 0 it stays 0, the one cell
        // for all histograms.
        return a.isValid() ? std::optional<int>(std::clamp(a.toInt(), minimum, maximum)) : std::nullopt;
    }
    // a colour mesh on the cell positions
    std::optional<Dict> meshStart(QWidget *) override
    {
        return Dict{{"xlabel", "None"}, {"ylabel", "RowIndex"}, {"annot", false}, {"fmt", ".2g"}, {"trs", false}};
    }

private:
    QVariantList m_answers;
    // Compared with the minimum in getInt, so the check runs inside whichever test puts the column
    // question.
    int m_lowest;
};

// The fewest columns a chart's column prompt takes: the histogram kinds take 0 (one cell for
// all), no kind fewer.
int lowestColumns(const char *figtype)
{
    // The list compares whole strings, so "1DHist" and "1DHistweighted" each need their own entry.
    return QStringList{"1DHist", "1DHistweighted", "Hist2d"}.contains(QLatin1String(figtype)) ? 0 : 1;
}

// One row of the table behind the loops over every kind. A new chart kind is covered by adding a
// row, and its expected axes must then be produced again, since the comparison with the plotting
// library fails for a kind without them.
struct KindCase {
    const char *figtype;
    // A function instead of a value, so each drawing gets freshly built input and nothing one
    // chart does to its data can reach the next one.
    std::function<PlotInput()> input;
    // Copied into a new prompter for each drawing, so the script starts from its first answer
    // every time. An empty list and a single QVariant() both end in Cancel; the second only makes
    // it visible that a question is expected.
    QVariantList answers;
    QStringList axes;      // registration order
    QStringList elements;  // "axes/name:kind", axes in registration order
    QJsonObject oracle;    // the same figure for the plotting library
    // relative tolerance of the limits (0: the library's own to 1e-12)
    double tolerance = 0;
};

QJsonArray arr(const std::vector<double> &v)
{
    QJsonArray a;
    for (double x : v)
        a.append(x);
    return a;
}

std::vector<KindCase> kindCases()
{
    // The JSON below repeats, for the plotting library, the data that the input functions build
    // for the chart. The two halves of a row have to be changed together, or the limits and labels
    // are compared for two different figures.
    const Columns &k = cols();
    const QJsonObject abc{{"X", QJsonArray{arr(k.a)}}, {"Y", QJsonArray{arr(k.b), arr(k.c), arr(k.d)}}};
    const QJsonObject ab{{"X", QJsonArray{arr(k.a)}}, {"Y", QJsonArray{arr(k.b)}}};
    const QJsonObject abc2{{"X", QJsonArray{arr(k.a)}}, {"Y", QJsonArray{arr(k.b), arr(k.c)}}};
    // The object is taken by value, so the shared abc, abc2 and ab stay as they are and calls can
    // be nested: with(with(abc2, ...), ...) adds two keys to a copy.
    auto with = [](QJsonObject o, const char *key, QJsonValue v) {
        o.insert(key, v);
        return o;
    };
    // The four labels go along with each record made by oracle(), even where a case draws fewer
    // columns. They stand in the order of A, B, C, D, with the unit after a slash where there is
    // one.
    const QJsonArray names{"Time/s", "I1/pA", "I2/pA", "I3"};
    auto oracle = [&](const char *kind, QJsonObject o) {
        o.insert("kind", kind);
        o.insert("labels", names);
        return o;
    };
    // The input function of the TimeFreq row calls timefreq() again. That gives the same numbers
    // because the generator has no random or stored state.
    const TimeFreqData tf = timefreq();
    QJsonArray ampls;
    for (const auto &row : tf.ampls)
        ampls.append(arr(row));
    return {
        {"Curvechart1ax",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/line0:Line2d", "ax0/line1:Line2d", "ax0/line2:Line2d"},
         oracle("line", abc)},
        {"Lollipopchart1ax",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/stem0:stem", "ax0/stem1:stem"},
         oracle("stem", abc2)},
        {"LineYoffset",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/line0:Line2d", "ax0/line1:Line2d"},
         oracle("offset", abc2)},
        {"Layerchart",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/stack0:stackpolygon"},
         oracle("stack", abc2)},
        {"Bandchart1ax",
         [] {
             // One error column stands against two Y columns here, and two Line2d_fill elements
             // are still expected, one a series.
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}, {"yerr", {cols().E()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/errfill0:Line2d_fill", "ax0/errfill1:Line2d_fill"},
         oracle("band", with(abc2, "yerr", QJsonArray{arr(k.e)}))},
        {"Linetwinxy",
         [] {
             // The axis question is cancelled. The first Y column stays on ax0 and the remaining
             // two go to ax1, with the element numbers running on across both axes: line0, then
             // line1 and line2.
             return PlotInput{
                 data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}, {"yerr", {cols().E()}}}), {}};
         },
         {QVariant()},
         {"ax0", "ax1"},
         {"ax0/line0:Line2d_fill", "ax1/line1:Line2d_fill", "ax1/line2:Line2d_fill"},
         oracle("twin", with(abc, "yerr", QJsonArray{arr(k.e)}))},
        {"Stackedpanels",
         [] {
             // The axes are registered from ax2 down to ax0, so the first Y column sits in ax2. No
             // error column is given, and the elements are of the band kind all the same.
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}}), {}};
         },
         {},
         {"ax2", "ax1", "ax0"},
         {"ax2/errfill0:Line2d_fill", "ax1/errfill1:Line2d_fill", "ax0/errfill2:Line2d_fill"},
         oracle("panels", abc)},
        {"TimeFreq",
         [] {
             // The role lists are left empty and the second member carries the data. The reverse,
             // X and Y roles without a time-frequency part, is among the refused inputs further
             // down.
             return PlotInput{{}, timefreq()};
         },
         {},
         {"ax0", "ax1"},
         {"ax0/line0:Line2d", "ax1/image1:quadmesh"},
         QJsonObject{{"kind", "timefreq"},
                     {"ampls", ampls},
                     {"extent", QJsonArray{0, 1.0, 0, 500}},
                     {"y", arr(tf.y)},
                     {"fs", tf.fs}}},
        {"Tracemarginal",
         [] {
             // Each Y column takes a pair of axes, the trace and its histogram. The first column
             // is in ax10 and ax11, the second in ax00 and ax01, and the registration order
             // follows the columns.
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax10", "ax11", "ax00", "ax01"},
         {"ax10/line0:Line2d_fill", "ax11/histmesh0:histpatch", "ax00/line1:Line2d_fill", "ax01/histmesh1:histpatch"},
         oracle("marginal", abc2)},
        {"BarPlot1ax",
         [] {
             // Both series share a single element whose name is numbered from 1, unlike the lines.
             // The two error columns match the two Y columns one to one.
             return PlotInput{
                 data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}, {"yerr", {cols().E(), cols().F()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/barpatch1:barpatchsets"},
         oracle("bar", with(with(abc2, "yerr", QJsonArray{arr(k.e), arr(k.f)}), "orientation", "vertical"))},
        {"Barhlayerchart1ax",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/barpatch1:barpatchsets"},
         oracle("bar", with(with(abc2, "orientation", "horizontal"), "stacked", true))},
        {"2DScattering1ax",
         [] {
             // A colour column is handed over, yet the library's figure is drawn without it: the
             // clouds keep only x and y, so neither the elements nor the limits may change because
             // of it.
             return PlotInput{
                 data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}, {"color", {cols().E()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/sc0:scatter", "ax0/sc1:scatter", "ax0/sc2:scatter"},
         oracle("scatter", abc)},
        {"Scatternlabel",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B()}}, {"label", {cols().L()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/label_0.0:scatter", "ax0/label_1.0:scatter", "ax0/label_2.0:scatter"},
         oracle("labelled", with(ab, "label", arr(k.l)))},
        {"Scatteringkde",
         [] {
             // Two panels with the answer 2 stand in one row. The element number starts again in
             // each axes, so both are called sckde0, and only the axes name tells them apart.
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {2},
         {"ax0", "ax1"},
         {"ax0/sckde0:scatterkde2", "ax1/sckde0:scatterkde2"},
         oracle("density", abc2)},
        {"Scatterkdehist",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B()}}}), {}};
         },
         {},
         {"ax0", "ax_twinx", "ax_twiny"},
         {"ax0/sckde0:scatterkde2", "ax_twinx/histx:histpatch", "ax_twiny/histy:histpatch"},
         oracle("kdemargins", ab)},
        {"Dotsmargins",
         [] {
             // The first marginal histogram has no number and the second is numbered 0, so the
             // numbers trail the clouds by one: sc1 goes with histx0. A later test relies on this
             // when it looks for histx9 as the histogram of the eleventh series.
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0", "ax_twinx", "ax_twiny"},
         {"ax0/sc0:scatter", "ax0/sc1:scatter", "ax_twinx/histx:histpatch", "ax_twinx/histx0:histpatch",
          "ax_twiny/histy:histpatch", "ax_twiny/histy0:histpatch"},
         oracle("dotmargins", abc2)},
        {"ConfidenceEllipse",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/ellipse0:ellipse", "ax0/ellipse1:ellipse"},
         oracle("ellipse", abc2),
         // the engine builds an ellipse's outline from other curve pieces than the library
         1e-4},
        {"Histfitline1ax",
         [] {
             // Three Y columns are given, but the chart uses two pairs: the first becomes the bars
             // and the second the line. The third column appears neither in the elements nor in
             // the library's data.
             return PlotInput{data({{"X", {cols().A(), cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}}), {}};
         },
         {},
         {"ax0"},
         {"ax0/barpatch1:barpatchsets", "ax0/line1:Line2d"},
         oracle("histfit", QJsonObject{{"X", QJsonArray{arr(k.a), arr(k.a)}}, {"Y", QJsonArray{arr(k.b), arr(k.c)}}})},
        // value columns weighted by their partners, one panel each; the second has none
        {"1DHistweighted",
         [] {
             return PlotInput{
                 data({{"Y", {cols().B(), cols().C()}}, {"weights", {series("W", "", cols().e, "weights")}}}), {}};
         },
         {2},
         {"ax0", "ax1"},
         {"ax0/histmesh0:histpatch", "ax1/histmesh1:histpatch"},
         oracle("counts", with(with(abc2, "grid", QJsonArray{1, 2}), "weights", QJsonArray{arr(k.e)}))},
        // three pairs side by side in two columns without asking, the X column reused; the
        // fourth cell keeps an empty axes
        {"Hist2d",
         [] {
             return PlotInput{data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C(), cols().D()}}}), {}};
         },
         {},
         {"ax0", "ax1", "ax2", "ax3"},
         {"ax0/histmesh0:Hist2d", "ax1/histmesh1:Hist2d", "ax2/histmesh2:Hist2d"},
         oracle("hist2d", abc)},
        {"Smoothdensity",
         [] {
             // From this row to Heatmap the input is a whole sheet instead of X and Y roles. The
             // three columns end up in one element.
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/kde1:kdePolygon"},
         oracle("kde", abc)},
        {"Violin",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/violin0:violin"},
         oracle("violin", abc)},
        {"Box",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/box1:box"},
         oracle("box", abc)},
        {"Event",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/ev1:ev"},
         oracle("event", abc)},
        {"Isolinechart",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/qcs1:QuadContourSet"},
         oracle("contour", abc)},
        {"Isobandchart",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/qscf1:QuadContourSetfill"},
         oracle("contourf", abc)},
        {"Imshow",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/image1:quadmesh"},
         oracle("imshow", abc)},
        {"Shadedgridchart",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/mesh1:colormesh"},
         oracle("pcolor", abc)},
        {"Columnbinchart",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/qm1:histmesh"},
         oracle("columnbins", abc)},
        {"Heatmap",
         [] {
             return table({cols().B(), cols().C(), cols().D()});
         },
         {},
         {"ax0"},
         {"ax0/qm1:heatmesh"},
         oracle("heatmap", abc)},
        // three pies in a grid of two columns (the prompt cancelled); the fourth cell keeps an
        // empty axes
        {"Pie",
         [] {
             // Wedge values must not be negative, so E, F and A are used here in place of B, C and
             // D, which dip below zero. The zero at the start of A is accepted.
             return PlotInput{data({{"X", {cols().L()}}, {"Y", {cols().E(), cols().F(), cols().A()}}}), {}};
         },
         {QVariant()},
         {"ax0", "ax1", "ax2", "ax3"},
         {"ax0/pie0:pie", "ax1/pie1:pie", "ax2/pie2:pie"},
         oracle("pie", QJsonObject{{"X", QJsonArray{arr(k.l)}},
                                   {"Y", QJsonArray{arr(k.e), arr(k.f), arr(k.a)}},
                                   {"grid", QJsonArray{2, 2}}})},
        // three columns in one cell (the answer 0): overlaid, the last column's name on x
        {"1DHist",
         [] {
             return PlotInput{data({{"Y", {cols().B(), cols().C(), cols().D()}}}), {}};
         },
         {0},
         {"ax0"},
         {"ax0/hist0:histpatch", "ax0/hist1:histpatch", "ax0/hist2:histpatch"},
         oracle("counts", with(abc, "grid", QJsonArray{1, 1}))},
    };
}

QStringList elementsOf(const Chartsettings &s)
{
    // The list follows the containers' own order, axes first and then their elements. Comparing
    // two such lists therefore checks names, kinds and order at once.
    QStringList out;
    for (auto it = s.axs.begin(); it != s.axs.end(); ++it)
        for (auto el = it.value()->elements.begin(); el != it.value()->elements.end(); ++el)
            out << QStringLiteral("%1/%2:%3").arg(it.key(), el.key(), el.value()->artisttype());
    return out;
}

// The chart written to a figure file at `path` and opened again in a new chart of its kind.
std::unique_ptr<Plotchart> throughFile(Plotchart &chart, const QString &path)
{
    {
        // The inner block ends the writing file object before the same path is opened for reading
        // below. Taking the block away would leave two file objects on one path.
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(chart.settings(), chart.tag, chart.info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    // The kind is read from the chart's own tag, so the caller need not pass it, and the chart
    // that comes back is of the class that wrote the file.
    auto back = makeChart(chart.tag.value("figtype").toString());
    h5::File file = h5::File::openRead(path);
    // The group name has to be the "fig" used for writing above; tests that look into the file by
    // path, such as the pandas one, rely on it too.
    back->loadfig(file, file.root().openGroup("fig"));
    return back;
}

std::unique_ptr<Plotchart> drawn(const KindCase &c)
{
    // the element questions: an event raster drawn horizontally (its question cancelled), boxes
    // as a cancelled start draws them, a colour mesh on the cell positions
    Visual2D launcher({}, c.figtype);
    // The ASSERT macros return without a value and so cannot be used in a function that returns a
    // pointer. The failure is recorded here, null is returned, and the callers stop at their own
    // ASSERT_TRUE.
    EXPECT_TRUE(launcher.figobj()) << c.figtype;
    if (!launcher.figobj())
        return nullptr;
    // The prompter has to be in place before draw(), which is where the questions are put. It is
    // made anew from the case, so the answers are complete for every drawing.
    launcher.figobj()->setPrompter(std::make_shared<ScriptedPrompter>(c.answers, lowestColumns(c.figtype)));
    launcher.loaddata(c.input());
    const auto [ok, text] = launcher.draw();
    EXPECT_TRUE(ok) << text.toStdString();
    // take() passes the chart to the caller, so it outlives the launcher, which ends with this
    // function.
    return ok ? launcher.take() : nullptr;
}

// The library's axes of every case, keyed by chart kind: charts_expected.json, which
// charts_oracle_all.py writes from the cases this file dumps (TVN_WRITE_CHART_CASES=<path>).
QJsonObject expectedAxes()
{
    QFile file(QStringLiteral(TVN_TEST_DATA_DIR "/charts_expected.json"));
    // With the file missing the test goes on with an empty object. The comparison then stops at
    // its check that the kind is contained, whose message tells how to produce the data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << "charts_expected.json is missing";
    return QJsonDocument::fromJson(file.readAll()).object();
}

QVariantList limits(const plot::Axes *ax, bool x)
{
    const auto [lo, hi] = x ? ax->xlim() : ax->ylim();
    return QVariantList{lo, hi};
}

}  // namespace

TEST(PlotCharts, EveryKindLaysOutItsAxesAndElements)
{
    for (const KindCase &c : kindCases()) {
        SCOPED_TRACE(c.figtype);
        auto chart = drawn(c);
        ASSERT_TRUE(chart);
        const Chartsettings &s = chart->settings();
        // The keys come back in registration order and are compared as a list, so axes made in
        // another order fail even when their names are right.
        EXPECT_EQ(s.axs.keys(), c.axes);
        EXPECT_EQ(elementsOf(s), c.elements);
        EXPECT_EQ(chart->tag.value("figtype").toString(), c.figtype);
        EXPECT_EQ(chart->windowTitle(), chart->chartClass().figlabel + QString::number(chart->fig()->number()));
        // every axes with elements carries its record, an empty one none; and the chart draws
        for (const QString &ax : c.axes)
            EXPECT_EQ(Dict::isDict(s.axesparm().value(ax)), !s.axesItem(ax).elements.isEmpty()) << ax.toStdString();
        EXPECT_FALSE(chart->fig()->renderImage().isNull());
    }
}

// A chart kind draws on a figure document alone: with no window made, every kind lays out the
// same axes, elements and records as in its window, draws, and saves a figure its window reopens.
TEST(PlotCharts, EveryKindBuildsOnADocumentWithoutAWindow)
{
    QTemporaryDir dir;
    for (const KindCase &c : kindCases()) {
        SCOPED_TRACE(c.figtype);
        // The chart in a window is the reference for the document built below. It stays alive
        // through the whole round, since its settings are read after the file has been opened
        // again too.
        auto chart = drawn(c);  // also sets the element questions' answers
        ASSERT_TRUE(chart);
        // Counted once the reference chart stands and checked right after buildChart. Any widget
        // made between the two points, or closed there, shows up as a changed number; code that
        // makes widgets must stay out of that gap.
        const qsizetype widgets = QApplication::allWidgets().size();
        FigureDocument doc;
        // A second prompter with the same script: the one used by drawn() has already given its
        // answers away.
        ScriptedPrompter prompter(c.answers, lowestColumns(c.figtype));
        buildChart(doc, c.figtype, c.input(), prompter);
        EXPECT_EQ(QApplication::allWidgets().size(), widgets) << "a widget was made";
        EXPECT_EQ(doc.tag.value("figtype").toString(), c.figtype);
        const Chartsettings &s = chart->settings(), &t = doc.settings();
        EXPECT_EQ(t.axs.keys(), s.axs.keys());
        EXPECT_EQ(elementsOf(t), elementsOf(s));
        for (const QString &name : s.axs.keys()) {
            // The loop runs over the names of the windowed chart. It cannot miss axes of the
            // document, because the two lists of names were compared just before.
            EXPECT_TRUE(pyEqual(t.axesparm().value(name), s.axesparm().value(name))) << name.toStdString();
            const AxesItem &a = s.axesItem(name), &b = t.axesItem(name);
            for (auto el = a.elements.begin(); el != a.elements.end(); ++el) {
                const ElementPtr other = b.elements.value(el.key());
                ASSERT_TRUE(other) << el.key().toStdString();
                // The result is a list of texts, one for a difference, and an empty list means
                // equal records. The texts go into the failure message, so a failing kind names
                // the entries that differ.
                const QStringList diff = recordDifferences(other->plotparm(), el.value()->plotparm());
                EXPECT_TRUE(diff.isEmpty()) << el.key().toStdString() << ": " << diff.join("; ").toStdString();
            }
        }
        EXPECT_FALSE(doc.figure()->renderImage().isNull());

        const QString path = dir.filePath(QStringLiteral("%1.tvnfig").arg(c.figtype));
        {
            // The file object is gone at the end of this block, before the path is opened for
            // reading a few lines below.
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
            doc.writeGroup(h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        auto back = makeChart(c.figtype);
        ASSERT_TRUE(back);
        h5::File file = h5::File::openRead(path);
        back->loadfig(file, file.root().openGroup("fig"));
        EXPECT_TRUE(back->document().loadProblems().isEmpty())
            << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
        // The reopened chart is compared with the one drawn in a window, not with the document
        // that wrote the file, which closes the circle between the three.
        EXPECT_EQ(elementsOf(back->settings()), elementsOf(s));
    }
    FigureDocument doc;
    ScriptedPrompter none({});
    // An unknown kind is found out before the document is touched: the error is a KeyError and no
    // axes are left behind.
    EXPECT_THROW(buildChart(doc, "no such kind", PlotInput{}, none), KeyError);
    EXPECT_TRUE(doc.settings().axs.isEmpty());
}

// A drawing long enough to run as a job gives the chart the GUI thread draws: for every kind the
// same axes, elements, records, questions and picture, the questions put from the job to the
// prompter of the chart, on the GUI thread.
TEST(PlotCharts, EveryKindDrawnAsAJobIsTheChartDrawnDirectly)
{
    // Both values are atomic because the step function changes them on the job's thread while the
    // test reads them on its own.
    std::atomic<int> jobs = 0;
    // Starts true and is only ever combined with "and", so a single step on the GUI thread turns
    // it false for the rest of the loop, whichever kind caused it. It is checked once, after the
    // last kind.
    std::atomic<bool> offTheGuiThread = true;
    QThread *gui = QThread::currentThread();
    for (const KindCase &c : kindCases()) {
        SCOPED_TRACE(c.figtype);
        auto direct = drawn(c);
        ASSERT_TRUE(direct);
        // Only the picture and the figure's record are kept from the direct drawing, and the chart
        // is freed before the job is drawn. The later comparison of axes and elements uses a third
        // chart, drawn after the threshold is put back.
        const QImage picture = direct->fig()->renderImage();
        const Dict record = direct->document().record(RecordTarget::figure());
        direct.reset();

        // The threshold belongs to the program and not to the chart, so it is saved, lowered to 1
        // to make even these ten-row inputs run as jobs, and put back right after the drawing.
        const std::size_t threshold = drawJobThreshold();
        setDrawJobThreshold(1);
        setDrawJobStepForTests([&] {
            ++jobs;
            offTheGuiThread = offTheGuiThread && QThread::currentThread() != gui;
        });
        const int before = jobs;
        auto job = drawn(c);
        // The step function and the threshold are reset before the chart is asserted. A failing
        // ASSERT leaves the test at once, and the step function holds references to local
        // variables that would then be gone.
        setDrawJobStepForTests(nullptr);
        setDrawJobThreshold(threshold);
        ASSERT_TRUE(job);
        // Exactly one more step is expected, so a drawing that stayed on the GUI thread (none) and
        // one that ran twice (two) both fail.
        EXPECT_EQ(jobs, before + 1) << "not drawn as a job";
        auto again = drawn(c);
        ASSERT_TRUE(again);
        const Chartsettings &s = again->settings(), &t = job->settings();
        EXPECT_EQ(t.axs.keys(), s.axs.keys());
        EXPECT_EQ(elementsOf(t), elementsOf(s));
        for (const QString &name : s.axs.keys()) {
            EXPECT_TRUE(pyEqual(t.axesparm().value(name), s.axesparm().value(name))) << name.toStdString();
            const AxesItem &a = s.axesItem(name), &b = t.axesItem(name);
            for (auto el = a.elements.begin(); el != a.elements.end(); ++el) {
                const ElementPtr other = b.elements.value(el.key());
                ASSERT_TRUE(other) << el.key().toStdString();
                const QStringList diff = recordDifferences(other->plotparm(), el.value()->plotparm());
                EXPECT_TRUE(diff.isEmpty()) << el.key().toStdString() << ": " << diff.join("; ").toStdString();
            }
        }
        EXPECT_TRUE(pyEqual(job->document().record(RecordTarget::figure()).toVariant(), record.toVariant()));
        EXPECT_EQ(job->tag.value("figtype").toString(), c.figtype);
        EXPECT_EQ(job->windowTitle(), job->chartClass().figlabel + QString::number(job->fig()->number()));
        // A chart handed over from a job has to start like a new one: building it must leave no
        // step that the user could undo.
        EXPECT_EQ(job->document().undoStack().count(), 0);
        // QImage compares size and pixels, so the two drawings have to agree exactly, with no
        // tolerance.
        EXPECT_TRUE(job->fig()->renderImage() == picture) << "the pictures differ";
    }
    EXPECT_TRUE(offTheGuiThread);
}

TEST(PlotCharts, AxesEqualTheLibrarysForTheSameFigure)
{
    // With the variable set, the test only writes the library's inputs and skips the comparison,
    // since the expected axes belonging to them may not exist yet. Without it, the stored axes are
    // compared.
    if (const QByteArray out = qgetenv("TVN_WRITE_CHART_CASES"); !out.isEmpty()) {
        QJsonObject cases;
        for (const KindCase &c : kindCases())
            cases.insert(c.figtype, c.oracle);
        QFile file(QString::fromLocal8Bit(out));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(cases).toJson());
        GTEST_SKIP() << "cases written to " << out.constData();
    }
    const QJsonObject expected = expectedAxes();
    for (const KindCase &c : kindCases()) {
        SCOPED_TRACE(c.figtype);
        auto chart = drawn(c);
        ASSERT_TRUE(chart);
        // Drawn first, so that limits, labels and positions are read as they stand after a drawing
        // and not as the chart left them while it was being built.
        chart->fig()->renderImage();
        ASSERT_TRUE(expected.contains(c.figtype)) << "no expected axes: dump the cases and run charts_oracle_all.py";
        const QJsonObject theirs = expected.value(c.figtype).toObject();
        const Chartsettings &s = chart->settings();
        // With the number of axes equal, the loop over the case's names leaves no axes of the
        // library's figure unlooked at.
        ASSERT_EQ(theirs.keys().size(), c.axes.size());
        for (const QString &name : c.axes) {
            SCOPED_TRACE(name.toStdString());
            const Dict want = fromJson(theirs.value(name)).value<Dict>();
            const plot::Axes *ax = s.axesItem(name).ax;
            Dict ours;
            ours.insert("xlim", limits(ax, true));
            ours.insert("ylim", limits(ax, false));
            // For a case with its own tolerance the limits are compared here, each against its own
            // size: a limit of 12 may be off by 0.0012 at 1e-4, while a limit of 0 may not be off
            // at all.
            if (c.tolerance > 0) {
                for (const char *lim : {"xlim", "ylim"}) {
                    const QVariantList a = ours.value(lim).toList(), b = want.value(lim).toList();
                    ASSERT_EQ(b.size(), 2);
                    for (int i = 0; i < 2; ++i)
                        EXPECT_NEAR(a[i].toDouble(), b[i].toDouble(), c.tolerance * std::abs(b[i].toDouble())) << lim;
                    // The library's limits take the place of ours once they have passed, so the
                    // stricter comparison of the whole record below does not refuse them a second
                    // time.
                    ours.insert(lim, b);
                }
            }
            ours.insert("xlabel", ax->xlabel());
            ours.insert("ylabel", ax->ylabel());
            // where the axes stand in the figure (a colour bar takes its room from its own axes)
            const plot::Bbox pos = ax->position();
            // Positions are fractions of the figure, compared at an absolute 1e-9. The name theirs
            // inside this statement hides the JSON object of the outer loop.
            const QVariantList bounds{pos.x0, pos.y0, pos.width(), pos.height()},
                theirs = want.value("position").toList();
            ASSERT_EQ(theirs.size(), 4);
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(bounds[i].toDouble(), theirs[i].toDouble(), 1e-9) << "position " << i;
            ours.insert("position", theirs);
            // What is left to compare here are the two labels and, for cases without a tolerance,
            // the limits. The position, and limits already checked, hold the library's own values
            // by now.
            const QStringList diff = recordDifferences(ours, want);
            EXPECT_TRUE(diff.isEmpty()) << diff.join("\n").toStdString();
        }
    }
}

TEST(PlotCharts, FigureFileGivesTheSameChartBack)
{
    QTemporaryDir dir;
    for (const KindCase &c : kindCases()) {
        SCOPED_TRACE(c.figtype);
        auto chart = drawn(c);
        ASSERT_TRUE(chart);
        const QString path = dir.filePath(QStringLiteral("%1.tvnfig").arg(c.figtype));
        {
            h5::File file = h5::createPyTablesFile(path);
            h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
            writeFigureGroup(chart->settings(), chart->tag, chart->info, h5::createPyGroup(file.root(), "fig"));
            file.commit();
        }
        auto back = makeChart(c.figtype);
        ASSERT_TRUE(back);
        h5::File file = h5::File::openRead(path);
        back->loadfig(file, file.root().openGroup("fig"));
        // A figure can open and still report elements or settings that could not be read. The list
        // has to be empty, or the comparisons below would be made on a chart that is only partly
        // restored.
        EXPECT_TRUE(back->document().loadProblems().isEmpty())
            << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
        const Chartsettings &s = chart->settings(), &t = back->settings();
        EXPECT_EQ(t.axs.keys(), s.axs.keys());
        EXPECT_EQ(elementsOf(t), elementsOf(s));
        for (const QString &name : s.axs.keys()) {
            SCOPED_TRACE(name.toStdString());
            const AxesItem &a = s.axesItem(name), &b = t.axesItem(name);
            // The place in the grid, the twin relation and the sharing are not part of the element
            // records, so they are compared one by one here. A chart could otherwise come back
            // with the right curves in the wrong cell.
            EXPECT_TRUE(pyEqual(a.gsindexing.toVariant(), b.gsindexing.toVariant()));
            EXPECT_EQ(a.twinedax, b.twinedax);
            // Only the number of axes sharing x is compared, since the two figures hold different
            // axes objects and the pointers can never be equal.
            EXPECT_EQ(a.ax->sharedX().size(), b.ax->sharedX().size()) << "x sharing";
            EXPECT_EQ(a.ax->sharedY().size(), b.ax->sharedY().size()) << "y sharing";
            for (const bool x : {true, false}) {
                // The four combinations of x or y axis and major or minor ticks are looked at,
                // because shared axes show their labels on one panel and hide them on another, and
                // that choice has to survive the file.
                const plot::Axis &axis = x ? a.ax->xaxis() : a.ax->yaxis(), &again = x ? b.ax->xaxis() : b.ax->yaxis();
                for (const bool major : {true, false})
                    EXPECT_EQ(again.tickStyle(major).label1On, axis.tickStyle(major).label1On)
                        << (x ? "x" : "y") << " tick labels";
            }
            for (auto el = a.elements.begin(); el != a.elements.end(); ++el) {
                const ElementPtr other = b.elements.value(el.key());
                ASSERT_TRUE(other) << el.key().toStdString();
                const QStringList diff = recordDifferences(other->plotparm(), el.value()->plotparm());
                EXPECT_TRUE(diff.isEmpty()) << el.key().toStdString() << ": " << diff.join("; ").toStdString();
                // A histogram without stored columns is compared by what it computes: the sample
                // count, the bins and the counts. A histogram that does hold columns falls through
                // to the column comparison below.
                if (auto hist = std::dynamic_pointer_cast<Countbars>(el.value()); hist && hist->data().empty()) {
                    // samples held as the caller's array come back as a column: the same bars
                    auto again = std::dynamic_pointer_cast<Countbars>(other);
                    ASSERT_TRUE(again);
                    EXPECT_EQ(again->sampleCount(), hist->sampleCount());
                    EXPECT_EQ(again->hist().bins, hist->hist().bins);
                    EXPECT_EQ(again->hist().n, hist->hist().n);
                } else if (auto de = std::dynamic_pointer_cast<Dataelement>(el.value())) {
                    auto db = std::dynamic_pointer_cast<Dataelement>(other);
                    ASSERT_TRUE(db);
                    // a marker cloud keeps its x and y alone, the colour column it was handed not
                    const size_t kept = de->artisttype() == "scatter" ? 2 : de->data().size();
                    ASSERT_EQ(db->data().size(), kept);
                    for (size_t i = 0; i < kept; ++i) {
                        // Columns are compared by position, key and values, so a file that returns
                        // the right columns in another order fails as well.
                        EXPECT_EQ(db->data()[i].key, de->data()[i].key);
                        EXPECT_EQ(db->data()[i].values, de->data()[i].values);
                    }
                    // a histogram keeps no names (its fit data are bins and density)
                    if (de->artisttype() != "histpatch") {
                        EXPECT_EQ(db->longnames(), de->longnames());
                    }
                }
            }
        }
    }
}

// The time-frequency chart's two panels share x: their ticks are counted on the map, the axes
// the signal was shared onto, as the library counts them on the shared one, so the map's labels
// stand apart; the ticks are the same as those of a lone axes in the map's place, and again after
// the figure is saved and opened.
TEST(PlotCharts, TheTimeFrequencyMapCountsItsTicksOnTheSharedAxis)
{
    TimeFreqData tf = timefreq();
    // the map, narrowed by its colour bar, takes 7 ticks a side where the signal above would take 8:
    // over 0-0.0149 s that is 0.002 s apart on the map alone, 0.0025 s counted on the signal
    tf.extent = {0, 0.0149, 0, 500};
    tf.fs = 100 / 0.0149;  // the signal's 100 samples over the same time
    auto chart = makeChart("TimeFreq");
    chart->plot(PlotInput{{}, tf});
    // One set of checks for two charts, the drawn one and the reopened one. It returns the ticks
    // of the map, so the two can also be compared with each other.
    const auto ticksOf = [](Plotchart &c) {
        c.fig()->renderImage();
        plot::Axes *map = c.settings().axesItem("ax1").ax, *signal = c.settings().axesItem("ax0").ax;
        // The ticks are read after the drawing at the top of this function, and they must agree
        // exactly: both panels ask the same locator, so no rounding difference is possible.
        EXPECT_EQ(signal->xticks(), map->xticks()) << "one locator for both";
        // a lone axes of the map's size and limits
        plot::Figure alone(c.fig()->sizeInches(), c.fig()->dpi());
        // The reference has the map's place, figure size, resolution and x limits but shares
        // nothing. Its ticks are therefore the ones the map's own width allows.
        plot::Axes *ref = alone.addAxes(map->position());
        ref->setXlim(map->xlim().first, map->xlim().second);
        alone.renderImage();
        EXPECT_EQ(map->xticks(), ref->xticks());
        // and the map's labels apart from each other
        std::vector<plot::Bbox> boxes;
        // Hidden labels, empty texts and labels without an extent are skipped. They take no room,
        // and a null box would spoil the comparison of neighbours below.
        for (const auto &t : map->xaxis().tickLabels())
            if (t->visible() && !t->text().isEmpty() && !t->windowExtent().isNull())
                boxes.push_back(t->windowExtent());
        // Starts at 1 because each box is compared with the one before it; with no label or a
        // single one the loop does not run.
        for (std::size_t i = 1; i < boxes.size(); ++i)
            EXPECT_LT(boxes[i - 1].xmax(), boxes[i].xmin()) << "labels " << i - 1 << " and " << i << " overlap";
        return map->xticks();
    };
    const std::vector<double> drawnTicks = ticksOf(*chart);
    QTemporaryDir dir;
    const QString path = dir.filePath("timefreq.tvnfig");
    {
        h5::File file = h5::createPyTablesFile(path);
        h5::writeAttribute(file.root().id(), "version", h5::PyValue(figversion()));
        writeFigureGroup(chart->settings(), chart->tag, chart->info, h5::createPyGroup(file.root(), "fig"));
        file.commit();
    }
    auto back = makeChart("TimeFreq");
    h5::File file = h5::File::openRead(path);
    back->loadfig(file, file.root().openGroup("fig"));
    EXPECT_EQ(ticksOf(*back), drawnTicks) << "the same ticks after a reopen";
}

TEST(PlotCharts, UnsuitableDataAreRefusedBeforeAnyAxes)
{
    const Columns &k = cols();
    // The first time is 2024-01-01 10:00:00, which the expected messages quote, and the second is
    // a missing time. The refusal names the first value, so the order of the two matters.
    const std::vector<int64_t> times = {1704103200000000000LL, Column::kNaT};
    const TvnSeriers days(Column::fromDateTimes(std::span<const int64_t>(times)),
                          QVariantList{"Day", "X", "", "datetime64[ns]"});
    const TvnSeriers sites(Column::fromStrings({"pore A", "pore B"}), QVariantList{"Site", "X", "", "object"});
    struct Row {
        const char *figtype;
        PlotData data;
        const char *message;
    };
    // one bar a row and Y column: two columns of 50001 rows are one bar more than a chart draws
    std::vector<double> ramp(50001);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = double(i);
    const TvnSeriers at = series("N", "", ramp, "X"), tall = series("H", "", ramp);
    std::vector<double> more(100001, 1.0);
    // One row more than a bar chart draws, with a single Y column: 100001 x 1. In the fitted
    // histogram only the bar pair counts towards the limit; the line's pair of ten rows beside it
    // does not appear in the message.
    const TvnSeriers wide = series("W", "", more, "X"), heights = series("V", "", more);
    // Each row is meant to have a single reason for refusal. The date-time and text columns hold
    // two values, so their partners are two long as well; otherwise a message about lengths could
    // come in place of the one about types.
    const std::vector<Row> rows = {
        {"BarPlot1ax", data({{"X", {at}}, {"Y", {tall, tall}}}),
         "a bar chart draws at most 100000 bars; the selection holds 50001 rows x 2 columns: select fewer rows"},
        {"Barhlayerchart1ax", data({{"X", {at}}, {"Y", {tall, tall}}}),
         "a bar chart draws at most 100000 bars; the selection holds 50001 rows x 2 columns: select fewer rows"},
        {"Histfitline1ax", data({{"X", {wide, k.A()}}, {"Y", {heights, k.B()}}}),
         "a bar chart draws at most 100000 bars; the selection holds 100001 rows x 1 columns: select fewer rows"},
        {"Curvechart1ax", data({{"Y", {k.B()}}}), "one X and Y must be selected at least!"},
        {"Lollipopchart1ax", data({{"X", {k.A()}}, {"Y", {}}}), "one X and Y must be selected at least!"},
        {"2DScattering1ax", PlotData{}, "one X and Y must be selected at least!"},
        {"Layerchart", data({{"X", {k.A()}}, {"Y", {k.B()}}}),
         "one X and more than two Y column must be selected at least!"},
        {"Layerchart", data({{"X", {k.A(), k.B()}}, {"Y", {k.C(), k.D()}}}),
         "Only one X column is supported for this plot!"},
        {"BarPlot1ax", data({{"X", {k.A(), k.B()}}, {"Y", {k.C()}}}),
         "one group bar plots can only have one X column!"},
        {"Scatterkdehist", data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}),
         "This scatter plot only support one group of data!"},
        {"Scatterkdehist", data({{"X", {k.A(), k.C()}}, {"Y", {k.B()}}}),
         "This scatter plot only support one group of data!"},
        {"Scatterkdehist", data({{"X", {k.A(), k.C()}}}), "one X and Y must be selected at least!"},
        {"Scatterkdehist", data({{"X", {k.A()}}, {"Y", {k.B()}}, {"color", {}}}), "the color role holds no column"},
        {"Bandchart1ax", data({{"X", {k.A()}}, {"Y", {k.B()}}, {"yerr", {series("E", "", {1, 2})}}}),
         "yerr column 'E' holds 2 values where Y column 'I1' holds 10"},
        {"Scatternlabel", data({{"X", {k.A()}}, {"Y", {k.B()}}, {"label", {series("L", "", {1, 2, 3})}}}),
         "label column 'L' holds 3 values where Y column 'I1' holds 10"},
        {"Curvechart1ax", data({{"X", {series("T", "", {1, 2, 3})}}, {"Y", {k.B()}}}),
         "X column 'T' holds 3 values where Y column 'I1' holds 10"},
        {"TimeFreq", data({{"X", {k.A()}}, {"Y", {k.B()}}}), "the time-frequency chart takes (ampls, extent, y, fs)"},
        {"Histfitline1ax", data({{"X", {k.A(), k.A()}}, {"Y", {k.B()}}}),
         "a histogram with its line needs two X and two Y columns (bars, then line), not 2 and 1"},
        {"Histfitline1ax", data({{"X", {k.A(), k.A()}}, {"Y", {k.B(), series("S", "", {1, 2})}}}),
         "Y column 'S' holds 2 values where X column 'Time' holds 10"},
        // a number axis cannot place date-times or texts: refused by name, not drawn empty
        {"Curvechart1ax", data({{"X", {days}}, {"Y", {series("I", "", {1, 2})}}}),
         "column 'Day' holds date-times ('2024-01-01 10:00:00'), which are no numbers: only numeric columns can be "
         "drawn"},
        {"2DScattering1ax", data({{"X", {series("T", "", {1, 2})}}, {"Y", {days}}}),
         "column 'Day' holds date-times ('2024-01-01 10:00:00'), which are no numbers: only numeric columns can be "
         "drawn"},
        {"Layerchart", data({{"X", {days}}, {"Y", {series("I", "", {1, 2}), series("J", "", {1, 2})}}}),
         "column 'Day' holds date-times ('2024-01-01 10:00:00'), which are no numbers: only numeric columns can be "
         "drawn"},
        {"Curvechart1ax", data({{"X", {sites}}, {"Y", {series("I", "", {1, 2})}}}),
         "column 'Site' holds 'pore A', which is no number: only numeric columns can be drawn"},
    };
    // the log line names the error's type as written, not its mangled name
    static QStringList logged;
    // A message handler is a plain function pointer, so the lambda can capture nothing; that is
    // why the list it fills is static. The handler that was there before is kept and put back
    // after the loop.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &msg) { logged << msg; });
    for (const Row &r : rows) {
        SCOPED_TRACE(r.figtype);
        Visual2D launcher({}, r.figtype);
        ASSERT_TRUE(launcher.figobj());
        launcher.loaddata(r.data);
        // Emptied just before draw(), so that messages from building the launcher or from earlier
        // rows cannot satisfy the check below.
        logged.clear();
        const auto [ok, text] = launcher.draw();
        EXPECT_TRUE(logged.join('\n').contains("not drawn: tvn::")) << logged.join('\n').toStdString();
        EXPECT_FALSE(ok);
        EXPECT_EQ(text, QString::fromLatin1(r.message));
        EXPECT_FALSE(launcher.take()) << "a failed chart is not handed out";
        // The same refusal by the other way in: the launcher turns the error into a false and a
        // text, while plot() called directly lets the ValueError through. Both have to carry it
        // out before any axes exist.
        auto direct = makeChart(r.figtype);
        EXPECT_THROW(direct->plot(r.data), ValueError);
        EXPECT_TRUE(direct->settings().axs.isEmpty()) << "checked before the first axes";
    }
    qInstallMessageHandler(previous);
    // a key the tables have no class for, and one they do not know
    Visual2D none({}, "SNS_DIS");
    // "SNS_DIS" is a known key without a chart class: the launcher can be made but has no chart,
    // and draw() answers with a text. A key that is not known at all already throws in the
    // constructor.
    EXPECT_FALSE(none.figobj());
    EXPECT_EQ(none.draw(), (std::pair<bool, QString>{false, "Unsupported Fig!"}));
    EXPECT_THROW(Visual2D({}, "nosuchkind"), KeyError);
}

// A pie's start settings from a script; null: Cancel.
class PieAnswer : public ScriptedPrompter {
public:
    // The base class gets an empty script, so a question about columns is answered with Cancel;
    // only the pie's start comes from this class.
    explicit PieAnswer(std::optional<Dict> start) : ScriptedPrompter({}), m_start(std::move(start)) {}
    // Hides the list of titles of the same name in the base class. Through a PieAnswer pointer
    // this is the number of start dialogs, not the questions asked.
    int asked = 0;
    std::optional<Dict> pieStart(QWidget *, int) override
    {
        ++asked;
        return m_start;
    }

private:
    std::optional<Dict> m_start;
};

TEST(PlotCharts, DistributionAndGridKindsRefuseWhatTheyCannotDrawBeforeAnyAxes)
{
    const Columns &k = cols();
    // One value more than the 1000 wedges a pie draws.
    std::vector<double> many(1001, 1.0);
    // Used twice in one sheet: 500001 x 2 is 1000002 cells, just past the 1000000 a contour takes.
    // One column alone would stay below the limit.
    std::vector<double> tall(500001);
    for (std::size_t i = 0; i < tall.size(); ++i)
        tall[i] = double(i % 7);
    // Built in a lambda that is called at once so that the result can be const. It changes one
    // entry of the default start and leaves the others, so the refusal can only come from
    // normalize.
    const Dict unnormalised = [] {
        Dict d = defaultPieStart();
        d.insert("normalize", false);
        return d;
    }();
    struct Row {
        const char *figtype;
        PlotInput input;
        const char *message;
        // The defaults of these last two members let most rows leave them out. Only the pies that
        // get as far as the dialog give their own.
        std::optional<Dict> pieStart = defaultPieStart();
        int pieAsked = 0;  // how often the pie's start dialog was shown
    };
    // The first value reads as a number and the second does not, so the message has to name 'x':
    // the check looks past the first cell.
    const TvnSeriers text(Column::fromStrings({"1", "x", "3"}), QVariantList{"Notes", "Y", "", "object"});
    const std::vector<Row> rows = {
        {"1DHistweighted", PlotInput{data({{"Y", {k.B()}}}), {}},
         "one Y and one weights column must be selected at least!"},
        {"1DHistweighted", PlotInput{data({{"Y", {k.B()}}, {"weights", {series("W", "", {1, 2})}}}), {}},
         "weights column 'W' holds 2 values where Y column 'I1' holds 10"},
        {"Hist2d", PlotInput{data({{"Y", {k.B()}}}), {}}, "one X and Y must be selected at least!"},
        {"Violin", PlotInput{}, "no data selected"},
        {"Heatmap", table({text}), "column 'Notes' holds 'x', which is no number: only numeric columns can be drawn"},
        // two columns of 500,001 rows: past the cells a contour traces in a moment, both kinds
        {"Isolinechart", table({series("A", "", tall), series("B", "", tall)}),
         "a contour takes at most 1000000 cells; the selection holds 500001 rows x 2 columns: select fewer rows or "
         "resample the grid"},
        {"Isobandchart", table({series("A", "", tall), series("B", "", tall)}),
         "a contour takes at most 1000000 cells; the selection holds 500001 rows x 2 columns: select fewer rows or "
         "resample the grid"},
        {"Smoothdensity", table({series("Flat", "", std::vector<double>(10, 2.0))}),
         "no selected column holds two distinct numbers: there is no density to draw"},
        {"Pie", PlotInput{data({{"Y", {k.B()}}}), {}}, "one X and Y must be selected at least!"},
        // the values are checked before the start dialog, with the plotting library's words
        {"Pie", PlotInput{data({{"X", {k.L()}}, {"Y", {k.B()}}}), {}}, "Wedge sizes 'x' must be non negative values"},
        {"Pie", PlotInput{data({{"X", {k.L()}}, {"Y", {series("Z", "", std::vector<double>(10, 0.0))}}}), {}},
         "cannot convert float NaN to integer"},
        {"Pie", PlotInput{data({{"X", {series("M", "", many)}}, {"Y", {series("N", "", many)}}}), {}},
         "Y column 'N' holds 1001 values: a pie draws at most 1000 wedges"},
        {"Pie", PlotInput{data({{"X", {k.L()}}, {"Y", {k.E()}}}), {}},
         "Cannot plot an unnormalized pie with sum(x) > 1", unnormalised, 1},
        {"Pie", PlotInput{data({{"X", {k.L()}}, {"Y", {k.E()}}}), {}}, "Cancel plot", std::nullopt, 1},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.message);
        auto chart = makeChart(r.figtype);
        ASSERT_TRUE(chart);
        auto prompter = std::make_shared<PieAnswer>(r.pieStart);
        chart->setPrompter(prompter);
        // Only a ValueError is caught. A drawing that succeeds is reported by ADD_FAILURE, and an
        // error of another type ends the test as a failure.
        try {
            chart->plot(r.input);
            ADD_FAILURE() << "drawn";
        } catch (const ValueError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.message));
        }
        // This is how the order of checks is pinned down: 0 means the data were refused before the
        // dialog, and 1 means the refusal or the Cancel came from the dialog's answer.
        EXPECT_EQ(prompter->asked, r.pieAsked);
        EXPECT_TRUE(chart->settings().axs.isEmpty()) << "checked before the first axes";
    }
    // the user's Cancel closes the chart, with "Cancel plot" for the caller to show
    Visual2D launcher({}, "Pie");
    launcher.figobj()->setPrompter(std::make_shared<PieAnswer>(std::nullopt));
    launcher.loaddata(PlotInput{data({{"X", {k.L()}}, {"Y", {k.E()}}}), {}});
    // Through the launcher, Cancel comes back as a false with the text "Cancel plot". cancelled()
    // is what tells this from a refusal of the data.
    EXPECT_EQ(launcher.draw(), (std::pair<bool, QString>{false, "Cancel plot"}));
    EXPECT_TRUE(launcher.cancelled());
    EXPECT_FALSE(launcher.take());
}

// A colour mesh's start from a script, counted.
class MeshAnswer : public ScriptedPrompter {
public:
    // The two names say where the ticks come from: "First Row", "First Column", "RowIndex" or
    // "None". The other entries stay fixed, so a row of the test varies the ticks alone.
    MeshAnswer(const char *xlabel, const char *ylabel) : ScriptedPrompter({}), m_x(xlabel), m_y(ylabel) {}
    int asked = 0;
    std::optional<Dict> meshStart(QWidget *) override
    {
        ++asked;
        return Dict{{"xlabel", m_x}, {"ylabel", m_y}, {"annot", false}, {"fmt", ".2g"}, {"trs", false}};
    }

private:
    QString m_x, m_y;
};

TEST(PlotCharts, AColourMeshTakesTextTicksFromItsFirstRowOrColumn)
{
    // row labels in the first column, column labels in the first row: the mesh draws the cells
    // the start names, and only a text among those is refused
    const TvnSeriers labels(Column::fromStrings({"site", "a", "b", "c"}), QVariantList{"Label", "Y", "", "object"});
    // Numbers held as texts: the first cell serves as a column label and the other three as mesh
    // values. Such texts are read as numbers, and only one like 'a' or 'x' is refused.
    const TvnSeriers left(Column::fromStrings({"0.5", "1", "2", "3"}), QVariantList{"L", "Y", "", "object"});
    const TvnSeriers right(Column::fromStrings({"1.5", "4", "5", "6"}), QVariantList{"R", "Y", "", "object"});
    const TvnSeriers note(Column::fromStrings({"2.5", "4", "x", "6"}), QVariantList{"N", "Y", "", "object"});
    struct Row {
        std::vector<TvnSeriers> columns;
        const char *xlabel, *ylabel;
        QStringList yticks;  // empty: refused with `message`
        const char *message = "";
        int asked = 1;
    };
    // With "First Row" the corner cell "site" falls away and the y ticks are a, b, c; with "None"
    // the first row belongs to the data and "site" is a tick too. With "RowIndex" the label column
    // counts as cells and 'a' is refused. In the last row 'x' lies inside the cells, where no
    // choice could leave it out, so nothing is asked.
    const std::vector<Row> rows = {
        {{labels, left, right}, "First Row", "First Column", {"a", "b", "c"}},
        {{labels, left, right}, "None", "First Column", {"site", "a", "b", "c"}},
        {{labels, left, right},
         "First Row",
         "RowIndex",
         {},
         "column 'Label' holds 'a', which is no number: only numeric columns can be drawn"},
        {{left, right}, "None", "RowIndex", {}},
        {{labels, note},
         "First Row",
         "First Column",
         {},
         "column 'N' holds 'x', which is no number: only numeric columns can be drawn",
         0},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.xlabel) + " / " + r.ylabel + " " + r.message);
        auto chart = makeChart("Shadedgridchart");
        auto prompter = std::make_shared<MeshAnswer>(r.xlabel, r.ylabel);
        chart->setPrompter(prompter);
        // An empty message marks a row that has to be drawn. The row with neither ticks nor
        // message is such a case: it draws, and only the text ticks go unchecked.
        if (!*r.message) {
            ASSERT_NO_THROW(chart->plot(table(r.columns)));
            auto mesh = std::dynamic_pointer_cast<Gridshading>(chart->settings().getartist("ax0", "mesh1"));
            ASSERT_TRUE(mesh);
            if (!r.yticks.isEmpty()) {
                EXPECT_TRUE(mesh->ydata().text);
                EXPECT_EQ(mesh->ydata().texts, r.yticks);
            }
            EXPECT_FALSE(chart->fig()->renderImage().isNull());
        } else {
            try {
                chart->plot(table(r.columns));
                ADD_FAILURE() << "drawn";
            } catch (const ValueError &e) {
                EXPECT_EQ(e.message(), QString::fromLatin1(r.message));
            }
            EXPECT_TRUE(chart->settings().axs.isEmpty());
        }
        EXPECT_EQ(prompter->asked, r.asked) << "a text inside the cells is refused before the start is asked";
    }
}

TEST(PlotCharts, AColumnCountOfZeroDrawsTheHistogramsInOneCell)
{
    const Columns &k = cols();
    // weighted: every value column in the one cell; two-dimensional: the first pair alone
    const TvnSeriers w = series("W", "", k.e, "weights");
    const struct {
        const char *figtype;
        PlotInput input;
        QStringList elements;
    } cases[] = {
        {"1DHistweighted",
         PlotInput{data({{"Y", {k.B(), k.C(), k.D()}}, {"weights", {w, w, w}}}), {}},
         {"ax0/histmesh0:histpatch", "ax0/histmesh1:histpatch", "ax0/histmesh2:histpatch"}},
        {"Hist2d",
         PlotInput{data({{"X", {k.A()}}, {"Y", {k.B(), k.C(), k.D(), k.E(), k.F()}}}), {}},
         {"ax0/histmesh0:Hist2d"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.figtype);
        auto chart = makeChart(c.figtype);
        // The second argument is the smallest column count these kinds must offer. With the usual
        // 1 the scripted 0 would be raised to 1 and the one-cell layout would not be reached.
        auto prompter = std::make_shared<ScriptedPrompter>(QVariantList{0}, 0);
        chart->setPrompter(prompter);
        chart->plot(c.input);
        // The whole list is compared, so the question has to be put exactly once, with this title.
        EXPECT_EQ(prompter->asked, QStringList{"Set columns"});
        EXPECT_EQ(chart->settings().axs.keys(), QStringList{"ax0"});
        EXPECT_EQ(elementsOf(chart->settings()), c.elements);
    }
}

TEST(PlotCharts, TheDensityScatterWithMarginsTakesItsSizeColumn)
{
    const Columns &k = cols();
    std::vector<double> sizes;
    for (int i = 0; i < 10; ++i)
        sizes.push_back(5.0 + i);
    auto chart = makeChart("Scatterkdehist");
    // Two size columns of different values are handed over. Had the second been used, the sizes
    // would lie between 0.2 and 0.65 and not between 5 and 14.
    chart->plot(PlotInput{
        data({{"X", {k.A()}}, {"Y", {k.B()}}, {"size", {series("S", "", sizes, "size"), series("T", "", k.e)}}}), {}});
    auto dots = std::dynamic_pointer_cast<Densitydots>(chart->settings().getartist("ax0", "sckde0"));
    ASSERT_TRUE(dots);
    ASSERT_TRUE(dots->data().size.has_value());
    // A sorted copy is compared, so the test does not depend on the order in which the dots are
    // drawn. The expected sizes are rising already and need no sorting.
    std::vector<double> drawn = *dots->data().size;
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, sizes) << "the first size column gives the sizes";
}

// The marker clouds neither draw nor keep the colour and size columns a chart hands them: the
// figure file holds x and y alone, and reads back as the same cloud.
TEST(PlotCharts, AMarkerCloudSavesOnlyItsXAndY)
{
    QTemporaryDir dir;
    const Columns &k = cols();
    for (const char *figtype : {"2DScattering1ax", "Dotsmargins"}) {
        SCOPED_TRACE(figtype);
        auto chart = makeChart(figtype);
        chart->plot(PlotInput{data({{"X", {k.A()}},
                                    {"Y", {k.B()}},
                                    {"color", {series("C", "", k.e, "color")}},
                                    {"size", {series("S", "", k.e, "size")}}}),
                              {}});
        // In memory the cloud does hold the four columns x, y, colour and size. This makes sure
        // the file checks below show columns left out on saving, not columns that were never
        // there.
        ASSERT_EQ(std::dynamic_pointer_cast<Dataelement>(chart->settings().getartist("ax0", "sc0"))->data().size(), 4u);
        const QString path = dir.filePath(QStringLiteral("%1.tvnfig").arg(figtype));
        auto back = throughFile(*chart, path);
        {
            h5::File file = h5::File::openRead(path);
            const h5::Group g = file.root().openGroup("fig").openGroup("ax0").openGroup("sc0");
            // The frame and the list of names in the element's attribute are checked separately:
            // both have to speak of two columns, or the reader would look for data that is not in
            // the frame.
            EXPECT_EQ(h5::getFrame(g, "xydata").cols(), 2u);
            const Dict info = h5::toVariant(h5::readAttribute(g.id(), "artistinfo")).value<Dict>();
            EXPECT_EQ(info.value("datalabel").toStringList(), (QStringList{"x", "y"}));
        }
        EXPECT_TRUE(back->document().loadProblems().isEmpty());
        auto cloud = std::dynamic_pointer_cast<Pointcloud>(back->settings().getartist("ax0", "sc0"));
        ASSERT_TRUE(cloud);
        EXPECT_EQ(*cloud->column("x"), k.a);
        EXPECT_EQ(*cloud->column("y"), k.b);
        EXPECT_FALSE(cloud->column("color"));
    }
}

// The colour bar stands between the scatter and the right histogram: its tick labels and the
// histogram's "Density" each keep their own room on the drawn figure and in the saved picture.
TEST(PlotCharts, TheDensityScatterWithMarginsKeepsItsColourBarClearOfTheRightHistogram)
{
    const Columns &k = cols();
    Visual2D launcher({}, "Scatterkdehist");
    ASSERT_TRUE(launcher.figobj());
    launcher.loaddata(data({{"X", {k.A()}}, {"Y", {k.B()}}}));
    ASSERT_TRUE(launcher.draw().first);
    std::unique_ptr<Plotchart> chart = launcher.take();
    plot::Figure *fig = chart->fig();
    QTemporaryDir dir;
    // Saving draws the figure, and the boxes measured below are taken after that drawing.
    // Measuring before it could give places that are not yet final.
    fig->savefig(dir.filePath("margins.png"));
    ASSERT_EQ(fig->colorbars().size(), 1u);
    // The tight box of the bar's axes takes in its tick labels, not just the coloured strip. It is
    // asked for at the figure's resolution, so it is in the same pixels as the label's box below.
    const plot::Bbox bar = fig->colorbars().front()->ax()->tightBbox(fig->dpi());
    const plot::Axes *right = chart->settings().axesItem("ax_twiny").ax;
    ASSERT_EQ(right->ylabel(), "Density");
    const plot::Bbox label = right->yaxis().label().windowExtent(fig->dpi());
    EXPECT_LT(bar.x1, label.x0) << "the colour bar's ticks reach into the right histogram's label";
    // and the label stays beside the histogram, inside the figure
    EXPECT_LT(label.x1, right->position().x0 * fig->widthPx());
}

// A marginal histogram shares one axis with the scatter and labels it all the same (the top one's
// x with the column's name, the right one's y "Density"); the axes record leaves the shared axis
// out, and with it those labels. Exported and opened again, every label comes back, the one the
// user typed into the right histogram's x axis too.
TEST(PlotCharts, TheMarginalHistogramsKeepTheirLabelsThroughAFigureFile)
{
    const Columns &k = cols();
    Visual2D launcher({}, "Scatterkdehist");
    ASSERT_TRUE(launcher.figobj());
    launcher.loaddata(data({{"X", {k.A()}}, {"Y", {k.B()}}}));
    ASSERT_TRUE(launcher.draw().first);
    std::unique_ptr<Plotchart> chart = launcher.take();
    // Fills the object tree; without it the loop below finds no entry to double-click and no
    // editor is made.
    chart->treeInit();
    for (QTreeWidgetItemIterator it(chart->tree()); *it; ++it)
        if ((*it)->text(0) == "ax_twiny")
            emit chart->tree()->itemDoubleClicked(*it, 0);
    // The double-click opens the editor as a child of the chart window, so it is found by type and
    // not returned by a call. The editing form itself sits inside this host.
    auto *host = chart->findChild<AxesParmSetter *>();
    ASSERT_NE(host, nullptr);
    auto *editor = qobject_cast<AxesEdit *>(host->setwidget());
    ASSERT_NE(editor, nullptr);
    host->show();
    // The page is brought to the front before its field gets the focus. The text already there is
    // then selected, so that what is typed replaces it instead of being added to it.
    editor->tabWidget->setCurrentIndex(1);
    editor->xlabeledit->setFocus();
    editor->xlabeledit->selectAll();
    QTest::keyClicks(editor->xlabeledit, "counts per bin");
    host->bt_ok->click();
    // Deletions put off with deleteLater() wait for an event loop, which this test does not run.
    // They are carried out here so that the closed editor is gone before the chart is read and
    // saved.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const Chartsettings &s = chart->settings();
    const std::map<QString, std::pair<QString, QString>> labels = {
        {"ax0", {"Time/s", "I1/pA"}}, {"ax_twinx", {"Time/s", "Density"}}, {"ax_twiny", {"counts per bin", "Density"}}};
    // Checked before the export as well, so that a failure tells whether a label was lost while
    // drawing and editing or in the file.
    for (const auto &[name, xy] : labels) {
        EXPECT_EQ(s.axesItem(name).ax->xlabel(), xy.first) << name.toStdString();
        EXPECT_EQ(s.axesItem(name).ax->ylabel(), xy.second) << name.toStdString();
    }
    QTemporaryDir dir;
    const QString path = chart->exporttvnfig(dir.filePath("margins.tvnfig"));
    ASSERT_FALSE(path.isEmpty());
    h5::File file = h5::File::openRead(path);
    // The export chooses the group's name itself, so the only child of the root is taken instead
    // of a fixed "fig".
    const QStringList groups = file.root().children();
    ASSERT_EQ(groups.size(), 1);
    auto back =
        makeChartOn("Scatterkdehist", loadChartDocument("Scatterkdehist", file.root().openGroup(groups[0]), {}));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->document().loadProblems().isEmpty())
        << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
    for (const auto &[name, xy] : labels) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(back->settings().axesItem(name).ax->xlabel(), xy.first);
        EXPECT_EQ(back->settings().axesItem(name).ax->ylabel(), xy.second);
    }
    chart->closewithoutconfirm = true;
}

TEST(PlotCharts, BarsOverTextsTimesAndTruthValuesStandAtTheirCategories)
{
    const Columns &k = cols();
    const std::vector<double> y1 = {3, 1, 2}, y2 = {1, 2, 2.5};
    // Midnight of 1, 2 and 3 January 2024 in nanoseconds, the last with half a second more. The
    // expected text ends in .500000000, which shows that the fraction is not cut off.
    const std::vector<int64_t> days = {1704067200000000000LL, 1704153600000000000LL, 1704240000500000000LL};
    const struct {
        const char *why;
        TvnSeriers x;
        QStringList texts;
    } cases[] = {
        {"texts",
         TvnSeriers(Column::fromStrings({"pore A", "pore B", "pore C"}), QVariantList{"Site", "X", "", "object"}),
         {"pore A", "pore B", "pore C"}},
        {"times",
         TvnSeriers(Column::fromDateTimes(std::span<const int64_t>(days)),
                    QVariantList{"Day", "X", "", "datetime64[ns]"}),
         {"2024-01-01T00:00:00.000000000", "2024-01-02T00:00:00.000000000", "2024-01-03T00:00:00.500000000"}},
        {"truth values",
         TvnSeriers(Column::fromBools(std::vector<uint8_t>{1, 0, 1}), QVariantList{"Open", "X", "", "bool"}),
         {"True", "False", "True"}},
    };
    // One directory serves the three cases. The file names are told apart by the length of the
    // first text, 6, 29 and 4 characters; a further case needs a first text of another length, or
    // it writes to the same path.
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.why);
        auto chart = makeChart("BarPlot1ax");
        chart->plot(PlotInput{data({{"X", {c.x}}, {"Y", {series("I1", "", y1), series("I2", "", y2)}}}), {}});
        auto bars = std::dynamic_pointer_cast<Barsartist>(chart->settings().getartist("ax0", "barpatch1"));
        ASSERT_TRUE(bars);
        // False means that the x values are no number sequence: the bars stand at 0, 1, 2 and the
        // values become the tick texts.
        EXPECT_FALSE(bars->layout().isseq);
        ASSERT_EQ(bars->bars().size(), 2u);
        // two series: 0.4 wide, centred 0.2 either side of the categories 0, 1, 2
        for (size_t j = 0; j < 2; ++j)
            for (size_t i = 0; i < 3; ++i) {
                // Bars are addressed by series first and row second. For j = 1 and i = 2 the
                // centre is 2 + 0.2 = 2.2.
                const plot::Rectangle &r = *bars->bars()[j]->patches()[i];
                EXPECT_NEAR(r.width(), 0.4, 1e-12);
                EXPECT_NEAR(r.x() + r.width() / 2, double(i) + (j == 0 ? -0.2 : 0.2), 1e-12);
            }
        // The tick labels are read only after a drawing, as their texts belong to the ticks of the
        // drawn axis.
        chart->fig()->renderImage();
        QStringList labels;
        for (const auto &t : chart->settings().axesItem("ax0").ax->xaxis().tickLabels())
            labels << t->text();
        EXPECT_EQ(labels, c.texts);
        // stored as texts, back as texts
        const QString path = dir.filePath(QStringLiteral("bars%1.tvnfig").arg(c.texts.first().size()));
        auto back = throughFile(*chart, path);
        EXPECT_TRUE(back->document().loadProblems().isEmpty())
            << loadProblemTexts(back->document().loadProblems()).join("\n").toStdString();
        auto again = std::dynamic_pointer_cast<Barsartist>(back->settings().getartist("ax0", "barpatch1"));
        ASSERT_TRUE(again);
        // The stored categories are texts for times and truth values too. The original type does
        // not come back, and the reopened chart has to treat them as categories again.
        EXPECT_EQ(again->options().value("categories").toStringList(), c.texts);
        EXPECT_FALSE(again->layout().isseq);
        // pandas reads the x of the group as a series of those texts
        const tvn::testing::PythonResult r =
            tvn::testing::runPython("import sys, json, pandas as pd\n"
                                    "s = pd.read_hdf(sys.argv[1], '/fig/ax0/barpatch1/xdata')\n"
                                    "print(json.dumps([type(s).__name__, list(s)]))\n",
                                    {path});
        ASSERT_TRUE(r.ok()) << r.err.toStdString();
        const QJsonArray got = QJsonDocument::fromJson(r.out.toUtf8()).array();
        // The script prints a list of two, the type's name and the values. Checking the type as
        // well makes sure that other programs get a series and not a table with one column.
        EXPECT_EQ(got[0].toString(), "Series");
        EXPECT_EQ(got[1].toVariant().toStringList(), c.texts);
    }
    // one row draws its one bar, numbers or category
    for (const TvnSeriers &x : {series("T", "s", {4.0}, "X"),
                                TvnSeriers(Column::fromStrings({"only"}), QVariantList{"S", "X", "", "object"})}) {
        auto chart = makeChart("BarPlot1ax");
        ASSERT_NO_THROW(chart->plot(PlotInput{data({{"X", {x}}, {"Y", {series("I", "", {2.0})}}}), {}}));
        auto bars = std::dynamic_pointer_cast<Barsartist>(chart->settings().getartist("ax0", "barpatch1"));
        ASSERT_TRUE(bars);
        ASSERT_EQ(bars->bars().front()->patches().size(), 1u);
        // A single series takes the whole 0.8 of its place, where two series above have 0.4 each.
        // One row gives no distance between neighbours to derive a width from, so this case needs
        // its own check.
        EXPECT_NEAR(bars->bars().front()->patches().front()->width(), 0.8, 1e-12);
        EXPECT_EQ(bars->bars().front()->patches().front()->height(), 2.0);
    }
    (void)k;
}

TEST(PlotCharts, BarsOverCategoriesSpanTheLibrarysLimits)
{
    TVN_REQUIRE_PYTHON_MODULES("matplotlib");
    // the same bars drawn by the library as the layout gives them: sites, width, tick texts
    const QString script = R"(
import json, sys
import matplotlib
matplotlib.use('Agg')
import matplotlib.pyplot as plt
import numpy as np
out = {}
for kind, horizontal, stacked in (('BarPlot1ax', False, False), ('Barhlayerchart1ax', True, True)):
    fig, ax = plt.subplots()
    ys = [np.array([3, 1, 2.0]), np.array([1, 2, 2.5])]
    base = np.zeros(3)
    for j, y in enumerate(ys):
        if stacked:
            sites, w = np.arange(3), 0.8
        else:
            w = 0.4
            sites = np.arange(3) - (w) / 2 - (2 / 2 - 1) * w + w * j
        f = ax.barh if horizontal else ax.bar
        kw = {'height' if horizontal else 'width': w, ('left' if horizontal else 'bottom'): base if stacked else None}
        f(sites, y, linewidth=0, **kw)
        if stacked:
            base = base + y
    axis = ax.yaxis if horizontal else ax.xaxis
    axis.set_ticks(np.arange(3))
    axis.set_ticklabels(['pore A', 'pore B', 'pore C'])
    if horizontal:
        ax.invert_yaxis()
    ax.margins(0.05)
    out[kind] = {'xlim': list(ax.get_xlim()), 'ylim': list(ax.get_ylim())}
print(json.dumps(out))
)";
    // The library's limits are computed while the test runs, not read from the stored file,
    // because these bars over texts are not among the dumped cases.
    const tvn::testing::PythonResult r = tvn::testing::runPython(script);
    ASSERT_TRUE(r.ok()) << r.err.toStdString();
    const QJsonObject want = QJsonDocument::fromJson(r.out.toUtf8()).object();
    const TvnSeriers x(Column::fromStrings({"pore A", "pore B", "pore C"}), QVariantList{"Site", "X", "", "object"});
    for (const char *kind : {"BarPlot1ax", "Barhlayerchart1ax"}) {
        SCOPED_TRACE(kind);
        auto chart = makeChart(kind);
        chart->plot(
            PlotInput{data({{"X", {x}}, {"Y", {series("I1", "", {3, 1, 2}), series("I2", "", {1, 2, 2.5})}}}), {}});
        const plot::Axes *ax = chart->settings().axesItem("ax0").ax;
        const QJsonObject w = want.value(QLatin1String(kind)).toObject();
        for (const bool xs : {true, false}) {
            // The limits come in the direction of the axis, not sorted by size. The horizontal
            // bars span -0.4 to 2.4 on y; 5 percent of 2.8 is 0.14, and since that axis is turned
            // round, the first limit is 2.54 and the second -0.54.
            const auto [lo, hi] = xs ? ax->xlim() : ax->ylim();
            const QJsonArray lim = w.value(xs ? "xlim" : "ylim").toArray();
            EXPECT_NEAR(lo, lim[0].toDouble(), 1e-9) << (xs ? "x" : "y");
            EXPECT_NEAR(hi, lim[1].toDouble(), 1e-9) << (xs ? "x" : "y");
        }
    }
}

TEST(PlotCharts, AHeatMapNamesItsColumnsWhileTheNamesFit)
{
    // a name under each of a few columns; a wide table is ticked by position
    for (const int columns : {3, 60}) {
        SCOPED_TRACE(columns);
        std::vector<TvnSeriers> cs;
        for (int i = 0; i < columns; ++i)
            cs.push_back(series(QStringLiteral("I%1").arg(i), "pA", {double(i), 1.0, 2.0}));
        auto chart = makeChart("Heatmap");
        chart->plot(table(cs));
        auto map = std::dynamic_pointer_cast<Gridshading>(chart->settings().getartist("ax0", "qm1"));
        ASSERT_TRUE(map);
        // The expectation follows the constant, so it stays right when the constant changes. Both
        // outcomes are covered only while the limit lies between 3 and 59.
        EXPECT_EQ(map->xdata().text, columns <= kMaxHeatmapNames);
        EXPECT_EQ(map->xdata().size(), size_t(columns));
        EXPECT_EQ(chart->tag.value("fitenabled"), false);
    }
}

// Records each start question and the window its dialog would stand over.
class StartRecorder : public ScriptedPrompter {
public:
    // The script is passed on to the base class, which still answers the item and mesh questions.
    // This class adds a note of what was asked and over which window, before the answer is given.
    explicit StartRecorder(QVariantList answers = {}) : ScriptedPrompter(std::move(answers)) {}
    QStringList starts;
    QList<QWidget *> parents;
    std::optional<QString> getItem(QWidget *parent, const QString &title, const QString &label,
                                   const QStringList &items, int current) override
    {
        starts << title;
        parents << parent;
        return ScriptedPrompter::getItem(parent, title, label, items, current);
    }
    std::optional<Dict> boxStart(QWidget *parent) override
    {
        starts << "box";
        parents << parent;
        // Boxes lying down, without notches or means. This differs from the start a cancelled
        // question gives, so the test can tell an answer that was used from one that was ignored.
        return Dict{{"notch", false}, {"showmeans", false}, {"vert", false}};
    }
    std::optional<Dict> meshStart(QWidget *parent) override
    {
        starts << "mesh";
        parents << parent;
        return ScriptedPrompter::meshStart(parent);
    }
};

TEST(PlotCharts, StartQuestionsGoToTheChartsOwnPrompterOverItsWindow)
{
    // each chart asks its start once, through the prompter it was given, over its own window;
    // the answer shapes that chart only
    const PlotInput in = table({cols().B(), cols().C(), cols().D()});
    // Each row names the kind, the note expected from the recorder and a check that the answer
    // reached the element. The check is a function because each kind keeps its start in another
    // class.
    const struct {
        const char *figtype, *asked;
        std::function<void(Plotchart &)> check;
    } cases[] = {
        {"Box", "box",
         [](Plotchart &c) {
             auto box = std::dynamic_pointer_cast<QuartileboxPatch>(c.settings().getartist("ax0", "box1"));
             ASSERT_TRUE(box);
             EXPECT_FALSE(box->initparm().value("vert").toBool());
         }},
        {"Event", "Set Plot orientation",
         [](Plotchart &c) {
             auto ev = std::dynamic_pointer_cast<TvnEvent>(c.settings().getartist("ax0", "ev1"));
             ASSERT_TRUE(ev);
             EXPECT_EQ(ev->orientation(), "vertical");
         }},
        {"Shadedgridchart", "mesh",
         [](Plotchart &c) {
             auto mesh = std::dynamic_pointer_cast<Gridshading>(c.settings().getartist("ax0", "mesh1"));
             ASSERT_TRUE(mesh);
             EXPECT_EQ(mesh->initparm().value("xlabel").toString(), "None");
         }},
        {"Surface3D", "mesh", [](Plotchart &c) { EXPECT_EQ(c.settings().axesItem("ax0").elements.size(), 1); }},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.figtype);
        // The second chart is never drawn. It is there only to hold another prompter of its own,
        // which has to stay unasked while the first chart draws.
        auto chart = makeChart(k.figtype), other = makeChart(k.figtype);
        // The text is used by the event raster's orientation question alone; the box and mesh
        // questions have their own answers and leave the script untouched.
        auto asked = std::make_shared<StartRecorder>(QVariantList{"vertical"});
        auto quiet = std::make_shared<StartRecorder>();
        chart->setPrompter(asked);
        other->setPrompter(quiet);
        chart->plot(in);
        EXPECT_EQ(asked->starts, QStringList{k.asked});
        EXPECT_EQ(asked->parents, QList<QWidget *>{chart.get()});
        k.check(*chart);
        EXPECT_TRUE(quiet->starts.isEmpty()) << "one chart's question went to another's prompter";
    }
    // a box chart whose start is cancelled draws notched, upright boxes with their means
    auto cancelled = makeChart("Box");
    // The plain scripted prompter has no answer of its own for the box start, so the question
    // falls back to the base prompter, and the chart draws as it does after a Cancel.
    cancelled->setPrompter(std::make_shared<ScriptedPrompter>(QVariantList{}));
    cancelled->plot(in);
    auto box = std::dynamic_pointer_cast<QuartileboxPatch>(cancelled->settings().getartist("ax0", "box1"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(pyEqual(box->initparm().toVariant(), QuartileboxPatch::cancelledStart().toVariant()));
}

TEST(PlotCharts, DistributionKindsLeaveOutTheMissingValuesOfEachColumn)
{
    // a shorter column is padded with missing values in the sheet: its box, violin, event row,
    // density and column bins are those of its own values
    std::vector<double> shorter = cols().c;
    // Six values of its own against the same six followed by four missing ones: the second form is
    // what a sheet makes of a short column beside a longer one.
    shorter.resize(6);
    std::vector<double> padded = shorter;
    padded.resize(10, NAN);
    for (const char *kind : {"Box", "Violin", "Event", "Smoothdensity", "Columnbinchart"}) {
        SCOPED_TRACE(kind);
        auto withGap = makeChart(kind), own = makeChart(kind);
        // the start questions cancelled: horizontal events, boxes as a cancel draws them
        withGap->setPrompter(std::make_shared<ScriptedPrompter>(QVariantList{}));
        own->setPrompter(std::make_shared<ScriptedPrompter>(QVariantList{}));
        // Both columns carry the same name, so the limits cannot differ for any reason other than
        // the missing values.
        withGap->plot(table({series("Short", "", padded)}));
        own->plot(table({series("Short", "", shorter)}));
        withGap->fig()->renderImage();
        own->fig()->renderImage();
        const plot::Axes *a = withGap->axesOf("ax0"), *b = own->axesOf("ax0");
        // Compared exactly: the same six numbers must go through the same calculation. A missing
        // value counted as a row or as a sample would move at least one limit.
        EXPECT_EQ(a->xlim(), b->xlim());
        EXPECT_EQ(a->ylim(), b->ylim());
    }
}

TEST(PlotCharts, PromptsDecideTheLayoutAndAreAskedOnce)
{
    const Columns &k = cols();
    // columns asked for 5 panels: answer -> grid
    struct Grid {
        QVariant answer;
        std::pair<int, int> grid;
    };
    // The pair is rows and columns, with the rows rounded up: 5 panels in 2 columns need 3 rows,
    // in 3 columns 2 rows. Cancel gives two columns. The answer 0 is raised to the minimum of 1 by
    // the prompter and so gives 5 rows of one column.
    for (const Grid &g : std::vector<Grid>{{2, {3, 2}}, {QVariant(), {3, 2}}, {5, {1, 5}}, {3, {2, 3}}, {0, {5, 1}}}) {
        auto chart = makeChart("Scatternlabel");
        auto prompter = std::make_shared<ScriptedPrompter>(QVariantList{g.answer});
        chart->setPrompter(prompter);
        EXPECT_EQ(chart->builder().setaxesgrid(5), g.grid) << g.answer.toString().toStdString();
        EXPECT_EQ(prompter->asked, QStringList{"Set columns"});
    }
    auto single = makeChart("Scatteringkde");
    auto quiet = std::make_shared<ScriptedPrompter>(QVariantList{});
    single->setPrompter(quiet);
    // A single panel leaves nothing to choose, so the layout is fixed without a question.
    EXPECT_EQ(single->builder().setaxesgrid(1), (std::pair{1, 1}));
    EXPECT_TRUE(quiet->asked.isEmpty());

    // the twin: "y" makes a twin y; series keep their cycle colours across both axes
    auto twin = makeChart("Linetwinxy");
    twin->setPrompter(std::make_shared<ScriptedPrompter>(QVariantList{"y"}));
    twin->plot(data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}));
    const AxesItem &ax1 = twin->settings().axesItem("ax1");
    ASSERT_TRUE(ax1.twinedax);
    EXPECT_EQ(*ax1.twinedax, (std::pair<QString, QString>{"ax0", "y"}));
    // A twin lies over its parent, so both must hold the same place in the grid; only the axes'
    // names and the twin entry tell them apart.
    EXPECT_EQ(ax1.gsindexing.toVariant(), twin->settings().axesItem("ax0").gsindexing.toVariant());
    auto line1 = std::dynamic_pointer_cast<Xycurvefill>(twin->settings().getartist("ax1", "line1"));
    ASSERT_TRUE(line1);
    // The second colour of the cycle: the series is counted across both axes. Counted within ax1
    // alone it would be the first, and the two lines would look the same.
    EXPECT_EQ(line1->plotparm().dict("lineparm").value("linecolor").toString(), "#ff7f0eff");
    // a twin y records its own x axis, not the shared y
    const Dict rec = twin->settings().axesparm().value("ax1").value<Dict>();
    // The record of a twin holds only what is its own. With y shared, the y axis and the
    // background belong to the parent and are left out, so that applying the twin's record cannot
    // overwrite them.
    EXPECT_TRUE(rec.contains("xaxisparm"));
    EXPECT_FALSE(rec.contains("yaxisparm"));
    EXPECT_FALSE(rec.contains("faceparm"));
}

TEST(PlotCharts, SeriesPastTheColourCycleStartItOver)
{
    // The cycle has ten colours, so the eleventh series, index 10, is the first that has to start
    // it over. They share one data column, as only names and colours matter here.
    QList<TvnSeriers> y;
    for (int i = 0; i < 11; ++i)
        y << series(QStringLiteral("Y%1").arg(i), "", cols().b);
    auto stems = makeChart("Lollipopchart1ax");
    stems->plot(data({{"X", {cols().A()}}, {"Y", y}}));
    auto stem10 = std::dynamic_pointer_cast<Lollipops>(stems->settings().getartist("ax0", "stem10"));
    ASSERT_TRUE(stem10);
    // the 11th series refers to colour 10 of the cycle, which the engine reads as the first
    EXPECT_EQ(stem10->options().value("linefmt").toString(), "C10-");
    EXPECT_EQ(stem10->plotparm().dict("markerparm").value("markerfacecolor").toString(), "#1f77b4ff");
    auto stem2 = stems->settings().getartist("ax0", "stem2");
    // The third stem, well inside the cycle, shows that the colours do move on and are not simply
    // all the first one.
    EXPECT_EQ(stem2->plotparm().dict("stemlineparm").value("linecolor").toString(), "#2ca02cff");

    auto dots = makeChart("Dotsmargins");
    dots->plot(data({{"X", {cols().A()}}, {"Y", y}}));
    const Chartsettings &s = dots->settings();
    // The elements keep the order in which they were added. Sorted as texts, sc10 would stand
    // right after sc1 and the last key would be sc9.
    EXPECT_EQ(s.axesItem("ax0").elements.keys().last(), "sc10");
    // The first histogram has no number, so histx9 belongs to the eleventh series. Its colour is
    // the first of the cycle again, the same as that of its cloud sc10.
    auto histx9 = std::dynamic_pointer_cast<Countbars>(s.getartist("ax_twinx", "histx9"));
    ASSERT_TRUE(histx9);
    EXPECT_EQ(histx9->options().value("initcolor").toString(), "#1f77b4");
    // each cloud carries its own name as its label
    for (const QString &name : s.axesItem("ax0").elements.keys())
        EXPECT_EQ(std::dynamic_pointer_cast<Pointcloud>(s.getartist("ax0", name))->line()->label(), name);
}

// A legend of a line or band chart names each series by its element, the name the tree shows.
TEST(PlotCharts, LinesAndBandsEnterTheLegendUnderTheirElementNames)
{
    const struct {
        const char *figtype;
        PlotData data;
        QStringList entries;
    } cases[] = {
        {"Curvechart1ax", data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}}), {"line0", "line1"}},
        {"Bandchart1ax",
         data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}, {"yerr", {cols().E()}}}),
         {"errfill0", "errfill1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.figtype);
        auto chart = makeChart(c.figtype);
        chart->plot(c.data);
        // The legend is read straight after plotting, without a drawing: the chart makes it while
        // it is built.
        const plot::Legend *legend = chart->settings().axesItem("ax0").ax->legend();
        ASSERT_TRUE(legend);
        QStringList texts;
        for (const auto &t : legend->texts())
            texts << t->text();
        EXPECT_EQ(texts, c.entries);
    }
}

// Error columns beyond the Y columns still go into the bars' element, and so into the figure
// file; the element draws bars for the Y columns it has.
TEST(PlotCharts, ABarChartKeepsEveryErrorColumn)
{
    QTemporaryDir dir;
    auto chart = makeChart("BarPlot1ax");
    // The third error column has the values of the second Y column, some of them negative. They
    // are only kept here, since there is no third group of bars to draw them on.
    const TvnSeriers g = series("G", "pA", cols().c, "yerr");
    chart->plot(data({{"X", {cols().A()}}, {"Y", {cols().B(), cols().C()}}, {"yerr", {cols().E(), cols().F(), g}}}));
    auto bars = std::dynamic_pointer_cast<Barsartist>(chart->settings().getartist("ax0", "barpatch1"));
    ASSERT_TRUE(bars);
    // The error columns share the one key yerr, so they cannot be looked up by name; they are
    // gathered in stored order, which is also the order of the Y columns they belong to.
    auto errors = [](const Dataelement &el) {
        std::vector<std::vector<double>> out;
        for (const Dataelement::Column &c : el.data())
            if (c.key == "yerr")
                out.push_back(c.values.toVector());
        return out;
    };
    EXPECT_EQ(errors(*bars), (std::vector<std::vector<double>>{cols().e, cols().f, cols().c}));
    auto back = throughFile(*chart, dir.filePath("bars.tvnfig"));
    auto again = std::dynamic_pointer_cast<Barsartist>(back->settings().getartist("ax0", "barpatch1"));
    ASSERT_TRUE(again);
    EXPECT_EQ(errors(*again), errors(*bars));

    // an error column of another length than X is refused before any axes
    auto refused = makeChart("BarPlot1ax");
    // Two values against ten rows. The refusal has to come before any axes, so the chart is still
    // empty after the error.
    const TvnSeriers shortErrors = series("S", "pA", {0.1, 0.2}, "yerr");
    EXPECT_THROW(refused->plot(data({{"X", {cols().A()}}, {"Y", {cols().B()}}, {"yerr", {shortErrors}}})), ValueError);
    EXPECT_TRUE(refused->settings().axs.isEmpty());
}

TEST(PlotCharts, LabelGroupsComeSortedWithOneGroupOfMissingValues)
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    struct Row {
        TvnSeriers label;
        QStringList names;
    };
    // Whole numbers keep their form without a decimal point, doubles keep theirs. The two missing
    // values form one group, placed last. The slash in "a/x" becomes an underscore, because
    // element names are also group names in the figure file, where a slash separates path steps.
    const std::vector<Row> rows = {
        {TvnSeriers(Column::fromInt64(ColumnVector<int64_t>{2, 0, 1, 0, 2, 1}),
                    QVariantList{"L", "label", "", "int64"}),
         {"label_0", "label_1", "label_2"}},
        {series("L", "", {1.5, 1.0, NAN, 1.5, NAN, 1.0}), {"label_1.0", "label_1.5", "label_nan"}},
        {TvnSeriers(Column::fromObjects(
                        {QString("b"), QString("a/x"), QString("b"), QString("a/x"), QString("b"), QString("b")}),
                    QVariantList{"L", "label", "", "object"}),
         {"label_a_x", "label_b"}},
    };
    for (const Row &r : rows) {
        auto chart = makeChart("Scatternlabel");
        chart->plot(labelledScatterData(series("x", "", x, "X"), series("y", "", x), r.label));
        EXPECT_EQ(chart->settings().axesItem("ax0").elements.keys(), r.names);
        EXPECT_FALSE(chart->settings().axesItem("ax0").ax->getLegend()) << "grouped clouds have no legend";
    }
    // The chart is made inside the lambda and is gone when it returns. The shared pointer keeps
    // the cloud alive, and its data are read after that.
    auto first = std::dynamic_pointer_cast<Pointcloud>([&] {
        auto chart = makeChart("Scatternlabel");
        chart->plot(labelledScatterData(series("x", "", x, "X"), series("y", "", x), rows[0].label));
        return chart->settings().getartist("ax0", "label_0");
    }());
    ASSERT_TRUE(first);
    // The label 0 stands in rows 1 and 3 of {2, 0, 1, 0, 2, 1}, and x holds the row numbers, so
    // the x values show which rows went into the cloud.
    EXPECT_EQ(*first->column("x"), (std::vector<double>{1, 3}));
    // without a label column: one cloud and a legend
    auto plain = makeChart("Scatternlabel");
    // Without labels there is one group and nothing to name it by, so the element falls back to
    // the plain scatter's sc0.
    plain->plot(labelledScatterData(series("x", "", x, "X"), series("y", "", x), std::nullopt));
    EXPECT_EQ(plain->settings().axesItem("ax0").elements.keys(), QStringList{"sc0"});
    EXPECT_TRUE(plain->settings().axesItem("ax0").ax->getLegend());
}

// A category column (what Counts and Pivot make) groups the labelled scatter by its values as a
// text column does: one cloud per pore, each in the next colour of the cycle.
TEST(PlotCharts, ACategoryLabelColumnGivesOneCloudPerValue)
{
    const std::vector<double> x = {0, 1, 2, 3, 4, 5};
    const Column pores = Column::fromStrings({"P2", "P1", "P3", "P1", "P2", "P1"}).astype(DType::Category);
    // A precondition of the test: if the conversion left a text column, the rest would pass
    // without touching the category case.
    ASSERT_EQ(pores.dtype(), DType::Category);
    auto chart = makeChart("Scatternlabel");
    chart->plot(labelledScatterData(series("x", "", x, "X"), series("y", "", x),
                                    TvnSeriers(pores, QVariantList{"pore", "label", "", "category"})));
    const QStringList names = {"label_P1", "label_P2", "label_P3"};
    ASSERT_EQ(chart->settings().axesItem("ax0").elements.keys(), names);
    // Row numbers by value: P1 stands in rows 1, 3 and 5, P2 in 0 and 4, P3 in 2. The groups are
    // sorted by value, though P2 comes first in the data.
    const std::vector<std::vector<double>> rows = {{1, 3, 5}, {0, 4}, {2}};
    const QStringList colours = plot::rc().cycleColors();
    for (int i = 0; i < 3; ++i) {
        auto cloud = std::dynamic_pointer_cast<Pointcloud>(chart->settings().getartist("ax0", names[i]));
        ASSERT_TRUE(cloud);
        EXPECT_EQ(*cloud->column("x"), rows[size_t(i)]);
        // Both colours go through toHex, so that two ways of writing the same colour count as
        // equal.
        EXPECT_EQ(plot::toHex(cloud->line()->color()).toStdString(), plot::toHex(colours.at(i)).toStdString());
    }
    // numbers held as categories keep Python's text and come in the order of their values
    const Column levels = Column::fromDoubles({2.5, 1.0, 2.5, 10.0, 1.0, 1.0}).astype(DType::Category);
    auto numbered = makeChart("Scatternlabel");
    numbered->plot(labelledScatterData(series("x", "", x, "X"), series("y", "", x),
                                       TvnSeriers(levels, QVariantList{"level", "label", "", "category"})));
    // Sorted as texts, "10.0" would come before "2.5". The expected order shows that the numbers
    // behind the categories decide.
    EXPECT_EQ(numbered->settings().axesItem("ax0").elements.keys(),
              (QStringList{"label_1.0", "label_2.5", "label_10.0"}));
}

TEST(PlotCharts, OffsetLinesNormaliseAndTickAtTheirMeans)
{
    // The first curve runs from 0 to 1000 and the second from -5 to 5. Only after each is scaled
    // to its own range can they stand above each other in equal steps.
    std::vector<double> x, y1, y2;
    for (int i = 0; i <= 10; ++i) {
        x.push_back(i);
        y1.push_back(100.0 * i);
        y2.push_back(i - 5.0);
    }
    auto chart = makeChart("LineYoffset");
    chart->plot(data({{"X", {series("X", "", x, "X")}}, {"Y", {series("Y1", "", y1), series("Y2", "", y2)}}}));
    plot::Axes *ax = chart->settings().axesItem("ax0").ax;
    auto line1 = std::dynamic_pointer_cast<Xycurve>(chart->settings().getartist("ax0", "line1"));
    ASSERT_TRUE(line1);
    // The last value of the second curve is its highest: scaled to 1 and lifted by the step of 2,
    // it stands at 3.0.
    EXPECT_DOUBLE_EQ(line1->line()->ydata()[10], 3.0);
    // Both curves are straight lines, so their scaled mean is 0.5; the ticks are that mean plus
    // the lift, 0.5 + 0 and 0.5 + 2.
    EXPECT_EQ(ax->yticks(), (std::vector<double>{0.5, 2.5}));
    chart->fig()->renderImage();
    EXPECT_EQ(ax->xlim(), (std::pair<double, double>{0.0, 10.0}));
    // The curves fill 0 to 3, and 5 percent of that, 0.15, is added on both sides, while x gets no
    // margin. The long lower limit is the exact double the calculation gives, so the order of the
    // operations matters.
    EXPECT_EQ(ax->ylim(), (std::pair<double, double>{-0.15000000000000002, 3.15}));
    // a constant column leaves the step finite: the other curves keep their places
    auto flat = makeChart("LineYoffset");
    // The first column has no range, and dividing by it would give no usable number. The second
    // curve still has to start at the step of 2, its lowest value being scaled to 0.
    flat->plot(data({{"X", {series("X", "", x, "X")}},
                     {"Y", {series("c", "", std::vector<double>(11, 4.0)), series("Y2", "", y2)}}}));
    auto second = std::dynamic_pointer_cast<Xycurve>(flat->settings().getartist("ax0", "line1"));
    EXPECT_DOUBLE_EQ(second->line()->ydata()[0], 2.0);
}

TEST(PlotCharts, ConfidenceEllipseFollowsTheSampleCovariance)
{
    // The means are 1.5 and 12.5 / 4 = 3.125; they are the centre of the ellipse and enter the
    // covariance written out by hand below.
    const std::vector<double> x = {0, 1, 2, 3}, y = {0, 2, 4, 6.5};
    const auto g = TvnEllipse::geometry(x, y, 2.0);
    ASSERT_TRUE(g);
    // the sample covariance (divisor n - 1) of the points
    const double sxx = 5.0 / 3, sxy = (0 * 0 + 1 * 2 + 2 * 4 + 3 * 6.5 - 4 * 1.5 * 3.125) / 3,
                 syy = (0 + 4 + 16 + 42.25 - 4 * 3.125 * 3.125) / 3;
    // The eigenvalues of a two by two matrix from its trace and determinant. The larger gives the
    // long axis, the smaller the short one.
    const double tr = sxx + syy, det = sxx * syy - sxy * sxy;
    const double l1 = tr / 2 + std::sqrt(tr * tr / 4 - det), l2 = tr / 2 - std::sqrt(tr * tr / 4 - det);
    EXPECT_DOUBLE_EQ((*g)[0], 1.5);
    EXPECT_DOUBLE_EQ((*g)[1], 3.125);
    // The full axis is twice the half axis, and a half axis is 2.0 standard deviations, the third
    // argument above: 2 * 2 * sqrt(l1).
    EXPECT_NEAR((*g)[2], 4 * std::sqrt(l1), 1e-12);
    EXPECT_NEAR((*g)[3], 4 * std::sqrt(l2), 1e-12);
    // the major axis points along the first eigenvector (sxy, l1 - sxx)
    EXPECT_NEAR((*g)[4], std::atan2(l1 - sxx, sxy) * 180 / std::numbers::pi, 1e-9);
    // too few points or points on a line: no ellipse
    EXPECT_FALSE(TvnEllipse::geometry({0, 1}, {0, 1}, 2.0));
    // With y = 2x the covariance matrix has the determinant 0, so the short axis would have no
    // length. In the line below, the missing value leaves only two points, again too few.
    EXPECT_FALSE(TvnEllipse::geometry({0, 1, 2}, {0, 2, 4}, 2.0));
    EXPECT_FALSE(TvnEllipse::geometry({0, 1, NAN}, {0, 2, 1}, 2.0));
}

TEST(PlotCharts, ElementRecordsApplyWholeOrNotAtAll)
{
    ChartFixture f;
    // band: fresh record, then a bad one leaves the look as it was
    auto band = std::make_shared<Xycurvefill>();
    band->setName("errfill0");
    band->create(f.ax(), {{"x", {0, 1, 2}}, {"y", {1, 2, 3}}, {"yerr", {0.5, 0.5, 0.5}}}, {"x", "y"}, {"s", "pA"});
    const Dict fresh = band->plotparm();
    EXPECT_EQ(fresh.dict("fillparm").value("exist").toBool(), true);
    // The last two digits are the alpha: hex 33 is 51 of 255, which is 0.2. The band takes the
    // line's colour and differs from it in this part alone.
    EXPECT_EQ(fresh.dict("fillparm").dict("pgparm").value("fc").toString(), "#1f77b433");
    EXPECT_EQ(fresh.dict("lineparm").value("linecolor").toString(), "#1f77b4ff");
    EXPECT_EQ(f.ax()->xlabel(), "x/s");
    Dict bad = fresh;
    // The nested record is taken out as a copy, changed and put back. Changing the copy alone
    // would leave the outer record as it was, and nothing would be refused.
    Dict line = fresh.dict("lineparm");
    line.insert("linestyle", "~~");
    bad.insert("lineparm", line.toVariant());
    EXPECT_ANY_THROW(band->setPlotparm(bad));
    // The record is read back from the element and compared with the one taken before the failed
    // call, so a setting applied before the bad line style was found would show up here.
    EXPECT_TRUE(pyEqual(band->plotparm().toVariant(), fresh.toVariant()));
    EXPECT_EQ(band->line()->linestyle(), "-");
    // a second band on the axes takes the second series' colour for line and band alike
    auto next = std::make_shared<Xycurvefill>();
    next->create(f.ax(), {{"x", {0, 1, 2}}, {"y", {1, 2, 3}}, {"yerr", {0.5, 0.5, 0.5}}});
    EXPECT_EQ(next->plotparm().dict("fillparm").dict("pgparm").value("fc").toString(), "#ff7f0e33");

    // marker cloud: an oversized marker from a file is refused
    auto cloud = std::make_shared<Pointcloud>();
    cloud->create(f.ax(), {{"x", {0, 1}}, {"y", {1, 0}}});
    Dict big = cloud->plotparm();
    // A huge but finite number, so a check that merely asks for finite values would let it
    // through.
    big.insert("markersize", 1e308);
    EXPECT_ANY_THROW(cloud->setPlotparm(big));
    EXPECT_EQ(cloud->line()->markersize(), 6.0);
    EXPECT_EQ(cloud->line()->linestyle(), "None");
}

// The fitted line over a histogram stands out from the bars: it takes the colour after theirs.
TEST(PlotCharts, AFittedLineIsDrawnInTheNextColour)
{
    auto chart = makeChart("Histfitline1ax");
    chart->plot(data({{"X", {cols().A(), cols().A()}}, {"Y", {cols().B(), cols().C()}}}));
    const Chartsettings &s = chart->settings();
    auto line = std::dynamic_pointer_cast<Xycurve>(s.getartist("ax0", "line1"));
    ASSERT_TRUE(line);
    const QStringList colours = plot::rc().cycleColors();
    ASSERT_GT(colours.size(), 1);
    // The bars have the first colour of the cycle, so the line is expected at index 1. The check
    // below says outright that it is not the bars' colour.
    EXPECT_EQ(plot::toHex(line->line()->color()).toStdString(), plot::toHex(colours.at(1)).toStdString());
    EXPECT_NE(plot::toHex(line->line()->color()).toStdString(), plot::toHex(colours.at(0)).toStdString());
    // a refit fits the drawn bars (where they stand, how high), not the line of the last fit
    const ElementPtr bars = s.getartist("ax0", "barpatch1");
    ASSERT_TRUE(bars);
    // Two columns are expected, the places of the bars and their heights. They are compared with
    // the first pair handed to the chart; the second pair is the old line, which must not be
    // fitted again.
    const std::vector<FitColumn> fit = bars->fitobjdata();
    ASSERT_EQ(fit.size(), 2u);
    EXPECT_EQ(fit[0].data, cols().a);
    EXPECT_EQ(fit[1].data, cols().b);
    EXPECT_EQ(fit[1].name, "I1");
}

TEST(PlotCharts, BandsAreDrawnInTheirLinesColour)
{
    // A flat line at 0 with an error of 1 everywhere gives a band from -1 to 1 along the whole x
    // range, large enough to be counted in the picture.
    std::vector<double> x, y, e;
    for (int i = 0; i < 50; ++i) {
        x.push_back(i);
        y.push_back(0);
        e.push_back(1);
    }
    auto chart = makeChart("Bandchart1ax");
    chart->plot(data({{"X", {series("x", "", x, "X")}}, {"Y", {series("y", "", y)}}, {"yerr", {series("e", "", e)}}}));
    const QImage img = chart->fig()->renderImage();
    // #1f77b4 at alpha 0.2 over white
    const QColor band(210, 228, 240);
    qsizetype covered = 0;
    for (int r = 0; r < img.height(); ++r)
        for (int c = 0; c < img.width(); ++c) {
            const QColor p = img.pixelColor(c, r);
            // A fifth of the colour over white: 0.2 * 31 + 0.8 * 255 is 210 for red, and in the
            // same way 228 for green and 240 for blue. Three steps either way allow for rounding
            // when the colours are mixed.
            if (std::abs(p.red() - band.red()) <= 3 && std::abs(p.green() - band.green()) <= 3 &&
                std::abs(p.blue() - band.blue()) <= 3)
                ++covered;
        }
    EXPECT_GT(covered, img.width() * img.height() / 20) << "the band covers a good part of the axes";
}

TEST(PlotCharts, TheEllipseChartKeepsASelectionHandedToIt)
{
    const Columns &k = cols();
    auto chart = makeChart("ConfidenceEllipse");
    ASSERT_TRUE(chart);
    try {
        chart->loaddata(data({{"X", {}}, {"Y", {k.B()}}}));
        ADD_FAILURE() << "an empty X list was kept";
    } catch (const ValueError &e) {
        EXPECT_STREQ(e.what(), "one X and Y must be selected at least!");
    }
    // The selection is checked before it is stored, so after a refusal the chart is as empty as
    // before and not left with half a selection.
    EXPECT_TRUE(chart->loadedData().roles.isEmpty()) << "a refused selection is not kept";
    chart->loaddata(data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}));
    // One X column was given for two Y columns; the kept selection has it twice, so that X and Y
    // form pairs.
    EXPECT_EQ(chart->loadedData().get("X").size(), 2);
    chart->plot(chart->loadedData());
    EXPECT_EQ(elementsOf(chart->settings()), (QStringList{"ax0/ellipse0:ellipse", "ax0/ellipse1:ellipse"}));
    // Only some kinds take a selection in advance. The others refuse the call with a TypeError,
    // whatever the data, so the error differs from the ValueError of a bad selection.
    EXPECT_THROW(makeChart("Curvechart1ax")->loaddata(data({{"X", {k.A()}}, {"Y", {k.B()}}})), TypeError);
}

TEST(PlotCharts, KindsThatCopyTheirColumnsRefuseDataBeyondTheBudget)
{
    const Columns &k = cols();
    const std::vector<std::pair<const char *, PlotInput>> rows = {
        {"BarPlot1ax", PlotInput{data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}), {}}},
        {"LineYoffset", PlotInput{data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}), {}}},
        {"Layerchart", PlotInput{data({{"X", {k.A()}}, {"Y", {k.B(), k.C()}}}), {}}},
        {"TimeFreq", PlotInput{{}, timefreq()}},
    };
    // The budget holds for the whole program, so the old value is kept here and put back before
    // the second loop. Leaving it at 700 bytes would make later tests refuse their charts.
    const std::int64_t saved = chartMemoryBudget();
    // 3 columns of 10 rows, read and copied twice: 720 bytes
    setChartMemoryBudget(700);
    for (const auto &[kind, in] : rows) {
        SCOPED_TRACE(kind);
        auto chart = makeChart(kind);
        try {
            chart->plot(in);
            ADD_FAILURE() << "drawn beyond the budget";
        } catch (const ValueError &e) {
            // Only the fixed end of the message is compared, as the sizes named before it depend
            // on the kind.
            EXPECT_TRUE(QString(e.what()).contains("MB one chart may take: select fewer rows or columns")) << e.what();
        }
        EXPECT_TRUE(chart->settings().axs.isEmpty()) << "refused before any axes";
    }
    setChartMemoryBudget(saved);
    // The same inputs draw once the budget is back, which shows that the budget was the only
    // reason for the refusals above.
    for (const auto &[kind, in] : rows) {
        auto chart = makeChart(kind);
        EXPECT_NO_THROW(chart->plot(in)) << kind;
    }
}

// A plot-kind chart opens an element's editor from its object tree with the same lookup as
// the charts the core builds, so the density scatter's own editor opens instead of a key error.
TEST(PlotCharts, TheTreeOpensTheDensityScatterEditor)
{
    const Columns &k = cols();
    Visual2D launcher({}, "Scatterkdehist");
    ASSERT_TRUE(launcher.figobj());
    launcher.loaddata(data({{"X", {k.A()}}, {"Y", {k.B()}}}));
    const auto [ok, text] = launcher.draw();
    ASSERT_TRUE(ok) << text.toStdString();
    auto chart = launcher.take();
    // The tree has to be filled before an element can be selected in it, and the double-click
    // below is sent for the tree's current item, which selectElement sets. The order of these
    // calls therefore matters.
    chart->treeInit();
    chart->expandall();
    chart->selectElement("ax0", "sckde0");
    emit chart->tree()->itemDoubleClicked(chart->tree()->currentItem(), 0);
    auto *editor = chart->findChild<SCEditer2 *>();
    ASSERT_TRUE(editor);
    // The editor is a part of a larger window, so it is that window which is closed, before the
    // chart itself goes.
    qobject_cast<QWidget *>(editor->window())->close();
    chart->closewithoutconfirm = true;
}
