#include "chartdoc/chartclasses.h"

#include "chartdoc/chartsettings.h"
#include "chartdoc/xycurve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include <QCoreApplication>
#include <QDateTime>
#include <QLoggingCategory>
#include <QTimeZone>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/bandedcurve.h"
#include "chartdoc/barsartist.h"
#include "chartdoc/chartkinds.h"
#include "chartdoc/charts3d.h"
#include "chartdoc/countbars.h"
#include "chartdoc/countchart.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/freelayout.h"
#include "chartdoc/kindcharts.h"
#include "chartdoc/layeredarea.h"
#include "chartdoc/lollipops.h"
#include "chartdoc/pointcloud.h"
#include "chartdoc/rasterimage.h"
#include "chartdoc/tvnellipse.h"
#include "config/func.h"
#include "plot/rcparams.h"

Q_LOGGING_CATEGORY(lcTaggeddots, "tvn.taggeddots")

namespace tvn::chartdoc {

namespace {

// One column of plot data as the charts use it.
struct Col {
    QString name, unit;
    plot::SharedValues v;  // the sheet's own cells where the column is float64
    QString label() const { return Dataelement::axisLabel(name, unit); }
};

Col colOf(const TvnSeriers &s)
{
    return {longnameOf(s), unitOf(s), sharedValuesOf(s)};
}

std::vector<Col> colsOf(const PlotInput &in, const QString &role)
{
    std::vector<Col> out;
    for (const TvnSeriers &s : in.data.get(role))
        out.push_back(colOf(s));
    return out;
}

// X and Y, X padded with its last column to the number of Y (a local list: the caller's data
// stay as given), lengths of each pair checked before anything is drawn.
struct Pairs {
    std::vector<Col> x, y;
    size_t size() const { return y.size(); }
};

// The columns of a role placed on a number axis: texts that are no numbers and date-times are
// refused rather than drawn as an empty chart.
std::vector<Col> numberColsOf(const PlotInput &in, const QString &role)
{
    std::vector<Col> out;
    for (const TvnSeriers &s : in.data.get(role)) {
        out.push_back(colOf(s));
        refuseNonNumbers(s.values(), out.back().v, out.back().name);
    }
    return out;
}

Pairs pairsOf(const PlotInput &in)
{
    Pairs p{numberColsOf(in, "X"), numberColsOf(in, "Y")};
    if (p.x.empty() || p.y.empty())
        throw ValueError(chartText(kNeedXY));
    while (p.x.size() < p.y.size())
        p.x.push_back(p.x.back());
    for (size_t i = 0; i < p.y.size(); ++i)
        if (p.x[i].v.size() != p.y[i].v.size())
            throw ValueError(chartText("X column '%1' holds %2 values where Y column '%3' holds %4")
                                 .arg(p.x[i].name)
                                 .arg(p.x[i].v.size())
                                 .arg(p.y[i].name)
                                 .arg(p.y[i].v.size()));
    return p;
}

// The columns of an optional role, each as long as its pair's y (only the first `n` are used):
// another length, or texts that cannot be added to y, would fail the band at drawing.
std::vector<Col> sideCols(const PlotInput &in, const QString &role, const Pairs &p)
{
    std::vector<Col> out = numberColsOf(in, role);
    if (out.size() > p.size())
        out.resize(p.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].v.size() != p.y[i].v.size())
            throw ValueError(QStringLiteral("%1 column '%2' holds %3 values where Y column '%4' holds %5")
                                 .arg(role, out[i].name)
                                 .arg(out[i].v.size())
                                 .arg(p.y[i].name)
                                 .arg(p.y[i].v.size()));
    return out;
}

std::int64_t &budget()
{
    static std::int64_t bytes = std::int64_t(4) << 30;
    return bytes;
}

// Refuses a chart whose columns, read and then copied `copies` times into the chart's own
// arrays, would take more than the budget: the chart would exhaust memory and end the program.
void checkBudget(const PlotInput &in, int copies)
{
    std::int64_t cells = 0;
    for (auto it = in.data.roles.begin(); it != in.data.roles.end(); ++it)
        for (const TvnSeriers &s : it.value())
            cells += std::int64_t(s.shape());
    if (in.timefreq) {
        for (const auto &row : in.timefreq->ampls)
            cells += std::int64_t(row.size());
        cells += std::int64_t(in.timefreq->y.size());
    }
    const double bytes = double(cells) * 8.0 * double(1 + copies);
    if (bytes > double(budget()))
        throw ValueError(QStringLiteral("the chart needs about %1 MB for its data, more than the %2 MB one chart may "
                                        "take: select fewer rows or columns")
                             .arg(std::ceil(bytes / 1048576.0))
                             .arg(double(budget()) / 1048576.0));
}

void checkPanels(size_t n)
{
    if (n > size_t(kMaxChartPanels))
        throw ValueError(
            QStringLiteral("%1 panels are more than one chart draws (at most %2)").arg(n).arg(kMaxChartPanels));
}

QStringList cycle()
{
    return plot::rc().cycleColors();
}

template <class E>
std::shared_ptr<E> element(ChartBuilder &c, const QString &axes, const QString &name, Dataelement::Columns data,
                           QStringList longnames, QStringList units, const Dict &options = {})
{
    auto el = std::make_shared<E>();
    el->setName(c.freeName(axes, name));
    el->create(c.axesOf(axes), std::move(data), std::move(longnames), std::move(units), options);
    c.addElement(axes, name, el);
    return el;
}

// ---- one axes of x/y pairs ----

void oneAxes(ChartBuilder &c)
{
    c.newGrid(1, 1);
    c.cellAxes("ax0", 0, 0);
}

void curvechart(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    oneAxes(c);
    plot::Axes *ax = c.axesOf("ax0");
    for (size_t i = 0; i < p.size(); ++i) {
        auto curve = Xycurve::create(ax, p.x[i].v, p.y[i].v, {p.x[i].name, p.y[i].name},
                                     QStringLiteral("line%1").arg(i), {p.x[i].unit, p.y[i].unit});
        ax->setXlabel(p.x[i].label());
        ax->setYlabel(p.y[i].label());
        c.addElement("ax0", curve->name(), curve);
    }
    c.addaxparm("ax0");
}

void lollipopchart(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    oneAxes(c);
    for (size_t i = 0; i < p.size(); ++i) {
        Dict o;
        // the cycle reference is not wrapped here: C10 is the engine's to read (the first colour)
        o.insert("linefmt", QStringLiteral("C%1-").arg(i));
        element<Lollipops>(c, "ax0", QStringLiteral("stem%1").arg(i), {{"x", p.x[i].v}, {"y", p.y[i].v}},
                           {p.x[i].name, p.y[i].name}, {p.x[i].unit, p.y[i].unit}, o);
    }
    c.addaxparm("ax0");
}

void lineyoffset(ChartBuilder &c, const PlotInput &in)
{
    checkBudget(in, 2);  // the normalised curves and the lines' own copies
    const Pairs p = pairsOf(in);
    // an empty column has no range to rescale by: refused by name, not failed later without one
    QStringList empty;
    for (const Col &y : p.y)
        if (y.v.empty())
            empty << y.name;
    if (empty.size() == 1)
        throw ValueError(chartText("Y column '%1' holds no values to draw").arg(empty[0]));
    if (!empty.isEmpty())
        throw ValueError(chartText("Y columns '%1' hold no values to draw").arg(empty.join("', '")));
    // range per column with numpy's NaN propagation; the step is twice the largest finite range
    // of the normalised curves (1 for any column that varies), 2 when none is finite
    std::vector<std::pair<double, double>> mm;
    double step = -1;
    for (const Col &y : p.y) {
        double lo = INFINITY, hi = -INFINITY;
        bool nan = false;
        for (double v : y.v) {
            if (std::isnan(v))
                nan = true;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (nan)
            lo = hi = NAN;
        mm.emplace_back(lo, hi);
        if (std::isfinite(hi - lo) && hi > lo)
            step = std::max(step, 2.0);
    }
    if (!(step > 0))
        step = 2.0;
    oneAxes(c);
    plot::Axes *ax = c.axesOf("ax0");
    std::vector<double> ticks;
    QStringList ticklabels;
    for (size_t k = 0; k < p.size(); ++k) {
        const auto [lo, hi] = mm[k];
        std::vector<double> y(p.y[k].v.size());
        double sum = 0;
        for (size_t i = 0; i < y.size(); ++i) {
            y[i] = (p.y[k].v[i] - lo) / (hi - lo) + double(k) * step;
            sum += y[i];
        }
        auto curve = Xycurve::create(ax, p.x[k].v, y, {p.x[k].name, p.y[k].name}, QStringLiteral("line%1").arg(k),
                                     {p.x[k].unit, p.y[k].unit});
        // every curve titles the axes as it comes: the last one's names stand
        ax->setXlabel(p.x[k].label());
        ax->setYlabel(p.y[k].label());
        c.addElement("ax0", curve->name(), curve);
        const double mean = y.empty() ? NAN : sum / double(y.size());
        if (std::isfinite(mean)) {
            ticks.push_back(mean);
            ticklabels << p.y[k].name;
        }
    }
    ax->setMargins(0, 0.05);
    ax->setYticks(ticks, ticklabels);
    c.addaxparm("ax0");
}

void layerchart(ChartBuilder &c, const PlotInput &in)
{
    checkBudget(in, 2);  // the element's columns and its stacked n x k layers
    const std::vector<Col> x = numberColsOf(in, "X"), y = numberColsOf(in, "Y");
    if (x.empty() || y.size() < 2)
        throw ValueError(chartText("one X and more than two Y column must be selected at least!"));
    if (x.size() > 1)
        throw ValueError(chartText("Only one X column is supported for this plot!"));
    Dataelement::Columns data{{"x", x[0].v}};
    QStringList names;
    for (const Col &col : y) {
        if (col.v.size() != x[0].v.size())
            throw ValueError(chartText("Y column '%1' holds %2 values where X column '%3' holds %4")
                                 .arg(col.name)
                                 .arg(col.v.size())
                                 .arg(x[0].name)
                                 .arg(x[0].v.size()));
        data.push_back({"y", col.v});
        names << col.name;
    }
    oneAxes(c);
    element<Layeredarea>(c, "ax0", "stack0", std::move(data), names, {});
    c.axesOf("ax0")->setXlabel(x[0].label());
    c.axesOf("ax0")->setYlabel(y[0].label());
    c.addaxparm("ax0");
}

Dataelement::Columns bandColumns(const Pairs &p, const std::vector<Col> &yerr, size_t i)
{
    Dataelement::Columns d{{"x", p.x[i].v}, {"y", p.y[i].v}};
    if (i < yerr.size())
        d.push_back({"yerr", yerr[i].v});
    return d;
}

void bandchart(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> yerr = sideCols(in, "yerr", p);
    oneAxes(c);
    for (size_t i = 0; i < p.size(); ++i)
        element<Xycurvefill>(c, "ax0", QStringLiteral("errfill%1").arg(i), bandColumns(p, yerr, i),
                             {p.x[i].name, p.y[i].name}, {p.x[i].unit, p.y[i].unit});
    c.addaxparm("ax0");
}

void linetwinxy(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> yerr = sideCols(in, "yerr", p);
    // asked before any axes exists; Cancel keeps a twin x. The items cannot be edited: a typed
    // answer other than exactly "x" would draw a twin y
    const QString answer = c.prompter()
                               .getItem(c.dialogParent(), QCoreApplication::translate("Plotchart", "Set twin x or y"),
                                        QCoreApplication::translate("Plotchart", "twin:"), {"x", "y"}, 0)
                               .value_or("x");
    const QString letter = answer == QLatin1String("y") ? QStringLiteral("y") : QStringLiteral("x");
    oneAxes(c);
    plot::Axes *ax0 = c.axesOf("ax0");
    plot::Axes *twin = letter == QLatin1String("x") ? ax0->twinx() : ax0->twiny();
    Chartsettings &s = c.settings();
    s.addaxs(twin, "ax1", "default", s.axesItem("ax0").gsindexing);
    s.axesItem("ax1").twinedax = std::pair{QStringLiteral("ax0"), letter};
    const QStringList colors = cycle();
    for (size_t i = 0; i < p.size(); ++i) {
        Dict o;
        // the twin starts a cycle of its own: series i keeps colour i across both axes
        if (i > 0 && !colors.isEmpty())
            o.insert("color", colors[qsizetype(i) % colors.size()]);
        element<Xycurvefill>(c, i == 0 ? "ax0" : "ax1", QStringLiteral("line%1").arg(i), bandColumns(p, yerr, i),
                             {p.x[i].name, p.y[i].name}, {p.x[i].unit, p.y[i].unit}, o);
    }
    c.addaxparm("ax0");
    // the twin's own axis only (y of a twin x, x of a twin y): a record of the shared axis would be
    // applied over the main axes' own
    c.addaxparm("ax1", false, letter == QLatin1String("y"), letter == QLatin1String("x"));
}

void stackedpanels(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> yerr = sideCols(in, "yerr", p);
    const int n = int(p.size());
    checkPanels(size_t(n));
    c.newGrid(n, 1);
    plot::Axes *bottom = c.cellAxes(QStringLiteral("ax%1").arg(n - 1), n - 1, 0);
    for (int r = n - 2; r >= 0; --r)
        c.cellAxes(QStringLiteral("ax%1").arg(r), r, 0, bottom);
    c.fig()->subplotsAdjust({}, {}, {}, {}, {}, 0.0);
    const QStringList order = c.settings().axs.keys();
    for (int k = 0; k < n; ++k) {
        const QString axes = order[k];
        element<Xycurvefill>(c, axes, QStringLiteral("errfill%1").arg(k), bandColumns(p, yerr, size_t(k)),
                             {p.x[size_t(k)].name, p.y[size_t(k)].name}, {p.x[size_t(k)].unit, p.y[size_t(k)].unit});
        plot::Axes *ax = c.axesOf(axes);
        ax->setMargins(0, 0);
        if (k > 0) {
            ChartBuilder::hideTickLabels(ax, true);
            // an upper panel's x label would sit on the panel below
            ax->setXlabel(QString());
            c.addaxparm(axes, true, false, true);
        } else {
            c.addaxparm(axes);
        }
    }
}

void spectrogram(ChartBuilder &c, const PlotInput &in)
{
    checkBudget(in, 2);  // the time axis and the image's columns
    if (!in.timefreq)
        throw ValueError(QStringLiteral("the time-frequency chart takes (ampls, extent, y, fs)"));
    const TimeFreqData &tf = *in.timefreq;
    // an empty image or a rate that is not positive cannot be drawn: refused before any axes
    if (tf.ampls.empty() || tf.ampls.front().empty() || !(tf.fs > 0))
        throw ValueError(QStringLiteral("the time-frequency chart takes a non-empty image and a positive rate"));
    c.newGrid(2, 1, {}, {1, 3});
    Chartsettings &s = c.settings();
    plot::Axes *lower = c.fig()->addSubplot(s.gs->cell(1, 0));
    plot::Axes *upper = c.fig()->addSubplot(s.gs->cell(0, 0));
    upper->sharex(lower);
    auto gsi = [](int r) {
        Dict d;
        d.insert("row", QVariantList{r, r});
        d.insert("col", QVariantList{0, 0});
        return d;
    };
    s.addaxs(upper, "ax0", "default", gsi(0));
    s.addaxs(lower, "ax1", "default", gsi(1));
    // without a signal the upper panel stays empty: there is no curve to draw
    if (!tf.y.empty()) {
        std::vector<double> t(tf.y.size());
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = double(i) / tf.fs;
        auto curve = Xycurve::create(upper, std::move(t), tf.y, {"time", "signal (a.u.)"}, "line0", {"s", ""});
        upper->setXlabel("time/s");
        upper->setYlabel("signal (a.u.)");
        c.addElement("ax0", "line0", curve);
    }
    Dataelement::Columns z;
    const size_t cols = tf.ampls.front().size();
    for (size_t j = 0; j < cols; ++j) {
        std::vector<double> col(tf.ampls.size());
        for (size_t i = 0; i < tf.ampls.size(); ++i)
            col[i] = tf.ampls[i].at(j);
        z.push_back({"z", std::move(col)});
    }
    Dict o;
    o.insert("extent", QVariantList{tf.extent[0], tf.extent[1], tf.extent[2], tf.extent[3]});
    element<Rasterimage>(c, "ax1", "image1", std::move(z), {}, {}, o);
    lower->setXlabel("time (s)");
    lower->setYlabel("frequency (Hz)");
    lower->setMargins(0, 0);
    ChartBuilder::hideTickLabels(upper, true);
    // an upper panel's x label would sit on the panel below
    upper->setXlabel(QString());
    c.addaxparm("ax0", true, false, true);
    c.addaxparm("ax1");
    // The image's frequencies and its colour bar leave the default side margins too narrow for
    // the labels on a figure of the default size: the sides are laid out to fit them, the default
    // heights already hold everything.
    const plot::SubplotParams heights = c.fig()->subplotpars();
    c.fig()->tightLayout();
    const plot::SubplotParams sides = c.fig()->subplotpars();
    c.fig()->subplotsAdjust(sides.left, heights.bottom, sides.right, heights.top, {}, heights.hspace);
}

void tracemarginal(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> yerr = sideCols(in, "yerr", p);
    const int n = int(p.size());
    checkPanels(size_t(2 * n));
    c.newGrid(n, 2, {5, 2});
    for (int i = 0; i < n; ++i) {
        const int r = n - 1 - i;
        const QString line = QStringLiteral("ax%1%2").arg(r).arg(0), hist = QStringLiteral("ax%1%2").arg(r).arg(1);
        plot::Axes *lax = c.cellAxes(line, r, 0);
        plot::Axes *hax = c.cellAxes(hist, r, 1, nullptr, lax);
        const Col &x = p.x[size_t(i)], &y = p.y[size_t(i)];
        element<Xycurvefill>(c, line, QStringLiteral("line%1").arg(i), bandColumns(p, yerr, size_t(i)),
                             {x.name, y.name}, {x.unit, y.unit});
        Dict o;
        o.insert("orientation", QStringLiteral("horizontal"));
        element<Countbars>(c, hist, QStringLiteral("histmesh%1").arg(i), {{"y", y.v}}, {y.name}, {y.unit}, o);
        ChartBuilder::hideTickLabels(hax, false);
        c.addaxparm(line);
        c.addaxparm(hist, true, true, false);
    }
}

// The texts of the categories a column of other than numbers holds: each value's text (texts as
// they are, booleans True and False, times as numpy writes them); none for a number column.
std::optional<QStringList> categoryTexts(const Column &col)
{
    if (col.dtype() == DType::Float64 || col.dtype() == DType::Int64)
        return std::nullopt;
    QStringList out;
    out.reserve(col.size());
    for (qsizetype i = 0; i < col.size(); ++i) {
        out << (col.dtype() == DType::DateTime64 ? datetime64Text(col.datetimes()[size_t(i)])
                                                 : categoryText(col.at(i)));
    }
    return out;
}

// Every bar is a patch of its own: 10^6 of them took 6 s to make, 7 s to draw on the GUI thread at
// every redraw and 3 GB, for more bars than the canvas has pixels. A chart draws at most 10^5.
constexpr std::size_t kMaxChartBars = 100'000;

void checkBarCount(std::size_t rows, std::size_t columns)
{
    if (rows * columns > kMaxChartBars)
        throw ValueError(chartText("a bar chart draws at most %1 bars; the selection holds %2 rows x %3 columns: "
                                   "select fewer rows")
                             .arg(kMaxChartBars)
                             .arg(rows)
                             .arg(columns));
}

void barplot(ChartBuilder &c, const PlotInput &in)
{
    checkBudget(in, 2);  // the element's columns and the bars' stacked bases
    // X may hold texts, times or truth values (bars at categories); heights and errors are numbers
    const std::vector<Col> x = colsOf(in, "X"), y = numberColsOf(in, "Y");
    if (x.empty() || y.empty())
        throw ValueError(chartText(kNeedXY));
    if (x.size() != 1)
        throw ValueError(chartText("one group bar plots can only have one X column!"));
    Pairs p{{x[0]}, y};
    while (p.x.size() < p.y.size())
        p.x.push_back(p.x.back());
    for (const Col &col : y)
        if (col.v.size() != x[0].v.size())
            throw ValueError(chartText("Y column '%1' holds %2 values where X column '%3' holds %4")
                                 .arg(col.name)
                                 .arg(col.v.size())
                                 .arg(x[0].name)
                                 .arg(x[0].v.size()));
    checkBarCount(x[0].v.size(), y.size());
    // every error column goes into the element (it draws those it has series for), so the
    // figure file keeps them all
    const std::vector<Col> yerr = numberColsOf(in, "yerr");
    for (const Col &col : yerr)
        if (col.v.size() != x[0].v.size())
            throw ValueError(chartText("yerr column '%1' holds %2 values where X column '%3' holds %4")
                                 .arg(col.name)
                                 .arg(col.v.size())
                                 .arg(x[0].name)
                                 .arg(x[0].v.size()));
    const QString kind = c.tag.value("figtype").toString();
    Dict o;
    o.insert("orientation", kind == "BarPlot1ax" || kind == "Barlayerchart1ax" ? "vertical" : "horizontal");
    o.insert("stacked", kind == "Barlayerchart1ax" || kind == "Barhlayerchart1ax");
    QStringList xnames, ynames;
    // bars over texts, times or truth values stand at the categories 0 .. n-1
    const std::optional<QStringList> categories = categoryTexts(in.data.get("X").front().values());
    plot::SharedValues positions = x[0].v;
    if (categories) {
        std::vector<double> at(x[0].v.size());
        for (size_t i = 0; i < at.size(); ++i)
            at[i] = double(i);
        positions = std::move(at);
        o.insert("categories", *categories);
    }
    Dataelement::Columns data{{"x", std::move(positions)}};
    for (const Col &col : y) {
        data.push_back({"y", col.v});
        xnames << x[0].name;
        ynames << col.name;
    }
    for (const Col &col : yerr)
        data.push_back({"yerr", col.v});
    o.insert("xnames", xnames);
    o.insert("ynames", ynames);
    oneAxes(c);
    // the element labels the category axis with the X name and the value axis "Value"
    element<Barsartist>(c, "ax0", "barpatch1", std::move(data), QStringList{x[0].name} + ynames, {}, o);
    c.addaxparm("ax0");
}

Dataelement::Columns cloudColumns(const Pairs &p, size_t i, const std::vector<Col> &color, const std::vector<Col> &size,
                                  bool firstOnly)
{
    Dataelement::Columns d{{"x", p.x[i].v}, {"y", p.y[i].v}};
    const size_t j = firstOnly ? 0 : i;
    if (j < color.size())
        d.push_back({"color", color[j].v});
    if (j < size.size())
        d.push_back({"size", size[j].v});
    return d;
}

// Colour and size columns as long as each pair they go with (the first goes with every pair).
// Another length, or a role with no column, is refused here rather than failing the drawing.
std::vector<Col> sharedSide(const PlotInput &in, const QString &role, const Pairs &p, bool firstOnly)
{
    std::vector<Col> out = numberColsOf(in, role);
    if (in.data.has(role) && out.empty())
        throw ValueError(QStringLiteral("the %1 role holds no column").arg(role));
    for (size_t i = 0; i < out.size() && i < p.size(); ++i)
        for (size_t k = firstOnly ? 0 : i; k < (firstOnly ? p.size() : i + 1); ++k)
            if (out[i].v.size() != p.y[k].v.size())
                throw ValueError(QStringLiteral("%1 column '%2' holds %3 values where Y column '%4' holds %5")
                                     .arg(role, out[i].name)
                                     .arg(out[i].v.size())
                                     .arg(p.y[k].name)
                                     .arg(p.y[k].v.size()));
    if (firstOnly && out.size() > 1)
        out.resize(1);
    return out;
}

// A distribution as bars and, over the same axes, a line (the curve fitted to it): the first
// X/Y pair gives the bars, the second the line; further columns are not drawn.
void fittedcounts(ChartBuilder &c, const PlotInput &in)
{
    const std::vector<Col> x = numberColsOf(in, "X"), y = numberColsOf(in, "Y");
    // refused with what it needs, where a missing line column would fail the chart on an index
    if (x.size() < 2 || y.size() < 2)
        throw ValueError(QStringLiteral("a histogram with its line needs two X and two Y columns (bars, then line), "
                                        "not %1 and %2")
                             .arg(x.size())
                             .arg(y.size()));
    // a pair of unequal lengths would fail inside the drawing with a shape error naming no column
    for (size_t i = 0; i < 2; ++i)
        if (x[i].v.size() != y[i].v.size())
            throw ValueError(chartText("Y column '%1' holds %2 values where X column '%3' holds %4")
                                 .arg(y[i].name)
                                 .arg(y[i].v.size())
                                 .arg(x[i].name)
                                 .arg(x[i].v.size()));
    checkBarCount(x[0].v.size(), 1);
    oneAxes(c);
    Dict o;
    o.insert("orientation", "vertical");
    o.insert("stacked", false);
    o.insert("xnames", QStringList{x[0].name});
    o.insert("ynames", QStringList{y[0].name});
    element<Barsartist>(c, "ax0", "barpatch1", {{"x", x[0].v}, {"y", y[0].v}}, {x[0].name, y[0].name}, {}, o);
    plot::Axes *ax = c.axesOf("ax0");
    auto line =
        Xycurve::create(ax, x[1].v, y[1].v, {x[1].name, y[1].name}, c.freeName("ax0", "line1"), {x[1].unit, y[1].unit});
    // Bars and lines cycle their colours apart, so the line would start in the bars' own colour and
    // vanish into them: it takes the cycle's next colour instead.
    if (const QStringList colours = cycle(); colours.size() > 1)
        line->setPlotparm(Dict{{"color", colours.at(1)}});
    // the line's labels replace the bars'
    ax->setXlabel(line->xlabel());
    ax->setYlabel(line->ylabel());
    c.addElement("ax0", line->name(), line);
    c.addaxparm("ax0");
}

void scattering(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> color = sharedSide(in, "color", p, true), size = sharedSide(in, "size", p, true);
    oneAxes(c);
    for (size_t i = 0; i < p.size(); ++i)
        element<Pointcloud>(c, "ax0", "sc0", cloudColumns(p, i, color, size, true), {p.x[i].name, p.y[i].name},
                            {p.x[i].unit, p.y[i].unit});
    c.addaxparm("ax0");
}

// Python's text of a label value as the column holds it.
QString labelText(const Column &col, qsizetype row)
{
    const QVariant v = col.at(row);
    const QString dtype = col.dtypeName();
    if (dtype.startsWith("float")) {
        const double d = v.toDouble();
        return std::isnan(d) ? QStringLiteral("nan") : pyFloatRepr(d);
    }
    if (dtype == "bool")
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    if (!v.isValid() || v.isNull())
        return QStringLiteral("nan");
    // a category's value as Python writes it (1.0, True; a missing code is NaN, "nan")
    if (col.dtype() == DType::Category)
        return pyStr(v);
    return v.toString();
}

// Rows grouped by label value: numbers ascending, then texts, then one group of missing values.
std::vector<std::pair<QString, std::vector<size_t>>> labelGroups(const TvnSeriers &label)
{
    const Column col = label.values();
    // a category column groups by its values as an object column does: read as numbers, its texts
    // would all be NaN and fall into one group
    const bool numeric = col.dtype() != DType::Object && col.dtype() != DType::Category;
    const std::vector<double> num = numeric ? valuesOf(label) : std::vector<double>{};
    struct Key {
        int rank;  // 0 number, 1 text, 2 missing
        double number;
        QString text;
        bool operator<(const Key &o) const
        {
            if (rank != o.rank)
                return rank < o.rank;
            return rank == 0 ? number < o.number : text < o.text;
        }
    };
    std::map<Key, std::pair<QString, std::vector<size_t>>> groups;
    for (qsizetype i = 0; i < col.size(); ++i) {
        const QString text = labelText(col, i);
        Key k;
        if (text == QLatin1String("nan"))
            k = {2, 0, {}};
        else if (numeric)
            k = {0, num[size_t(i)], {}};
        else {
            bool ok = false;
            const double d = col.at(i).toDouble(&ok);
            k = ok && col.at(i).typeId() != QMetaType::QString ? Key{0, d, {}} : Key{1, 0, text};
        }
        auto &g = groups[k];
        if (g.second.empty())
            g.first = text;
        g.second.push_back(size_t(i));
        // thousands of marker sets draw nothing readable and hold the window while they are built
        if (groups.size() > size_t(kMaxLabelGroups))
            throw ValueError(
                QStringLiteral("the label column holds more than %1 distinct values").arg(kMaxLabelGroups));
    }
    std::vector<std::pair<QString, std::vector<size_t>>> out;
    for (auto &[k, g] : groups)
        out.push_back(std::move(g));
    return out;
}

// Element names made from label values become group names in the figure file.
QString safeLabelName(QString text)
{
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.replace(QStringLiteral(".."), QStringLiteral("__"));
    return QStringLiteral("label_") + text;
}

std::vector<double> gather(const plot::SharedValues &v, const std::vector<size_t> &rows)
{
    std::vector<double> out(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        out[i] = v[rows[i]];
    return out;
}

void scatternlabel(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const QList<TvnSeriers> labels = in.data.get("label");
    // a label column of another length fails the masking midway, leaving panels drawn: refused first
    for (qsizetype k = 0; k < labels.size() && size_t(k) < p.size(); ++k)
        if (size_t(labels[k].shape()) != p.y[size_t(k)].v.size())
            throw ValueError(QStringLiteral("label column '%1' holds %2 values where Y column '%3' holds %4")
                                 .arg(longnameOf(labels[k]))
                                 .arg(labels[k].shape())
                                 .arg(p.y[size_t(k)].name)
                                 .arg(p.y[size_t(k)].v.size()));
    std::vector<std::vector<std::pair<QString, std::vector<size_t>>>> groups;
    for (qsizetype k = 0; k < labels.size() && size_t(k) < p.size(); ++k)
        groups.push_back(labelGroups(labels[k]));
    checkPanels(p.size());
    if (labels.isEmpty())
        qCWarning(lcTaggeddots) << "no label data is selected! Maybe you could use scatter to plot this datasets.";
    const auto [rows, cols] = c.setaxesgrid(int(p.size()));
    c.buildgridspec(rows, cols, true, int(p.size()));
    const QStringList axes = c.settings().axs.keys();
    for (size_t k = 0; k < p.size() && k < size_t(axes.size()); ++k) {
        const QString ax = axes[qsizetype(k)];
        if (k < groups.size()) {
            for (const auto &[text, rowsOf] : groups[k])
                element<Pointcloud>(c, ax, safeLabelName(text),
                                    {{"x", gather(p.x[k].v, rowsOf)}, {"y", gather(p.y[k].v, rowsOf)}},
                                    {p.x[k].name, p.y[k].name}, {p.x[k].unit, p.y[k].unit});
        } else {
            element<Pointcloud>(c, ax, QStringLiteral("sc%1").arg(k), {{"x", p.x[k].v}, {"y", p.y[k].v}},
                                {p.x[k].name, p.y[k].name}, {p.x[k].unit, p.y[k].unit});
            c.axesOf(ax)->legend();
        }
        c.addaxparm(ax);
    }
}

void scatteringkde(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> color = sharedSide(in, "color", p, false), size = sharedSide(in, "size", p, false);
    checkPanels(p.size());
    const auto [rows, cols] = c.setaxesgrid(int(p.size()));
    c.buildgridspec(rows, cols, true, int(p.size()));
    const QStringList axes = c.settings().axs.keys();
    for (size_t k = 0; k < p.size() && k < size_t(axes.size()); ++k) {
        Densitydots::Data d{p.x[k].v.toVector(), p.y[k].v.toVector(), {}, {}};
        if (k < color.size())
            d.color = color[k].v.toVector();
        if (k < size.size())
            d.size = size[k].v.toVector();
        const QString ax = axes[qsizetype(k)];
        auto dots = Densitydots::create(c.axesOf(ax), std::move(d), {p.x[k].name, p.y[k].name},
                                        {p.x[k].unit, p.y[k].unit}, "sckde0");
        c.addElement(ax, "sckde0", dots);
        c.addaxparm(ax);
    }
}

// The scatter with its two marginal histograms: main axes lower left, x histogram above it,
// y histogram at its right.
void marginsGrid(ChartBuilder &c)
{
    c.newGrid(2, 2, {7, 2}, {2, 7});
    plot::Axes *main = c.cellAxes("ax0", 1, 0);
    plot::Axes *top = c.cellAxes("ax_twinx", 0, 0, main);
    plot::Axes *right = c.cellAxes("ax_twiny", 1, 1, nullptr, main);
    ChartBuilder::hideTickLabels(top, true);
    ChartBuilder::hideTickLabels(right, false);
}

void scatterkdehist(ChartBuilder &c, const PlotInput &in)
{
    // a second X column would be dropped without a word, as a second Y would
    const qsizetype xs = in.data.get("X").size(), ys = in.data.get("Y").size();
    if (xs > 1 && ys > 0)
        throw ValueError(chartText("This scatter plot only support one group of data!"));
    const Pairs p = pairsOf(in);
    if (p.size() != 1)
        throw ValueError(chartText("This scatter plot only support one group of data!"));
    const std::vector<Col> color = sharedSide(in, "color", p, true), size = sharedSide(in, "size", p, true);
    marginsGrid(c);
    Densitydots::Data d{p.x[0].v.toVector(), p.y[0].v.toVector(), {}, {}};
    if (!color.empty())
        d.color = color[0].v.toVector();
    if (!size.empty())
        d.size = size[0].v.toVector();
    auto dots = Densitydots::create(c.axesOf("ax0"), std::move(d), {p.x[0].name, p.y[0].name},
                                    {p.x[0].unit, p.y[0].unit}, "sckde0");
    c.addElement("ax0", "sckde0", dots);
    Dict vertical, horizontal;
    vertical.insert("orientation", QStringLiteral("vertical"));
    horizontal.insert("orientation", QStringLiteral("horizontal"));
    element<Countbars>(c, "ax_twinx", "histx", {{"y", p.x[0].v}}, {p.x[0].name}, {p.x[0].unit}, vertical);
    element<Countbars>(c, "ax_twiny", "histy", {{"y", p.y[0].v}}, {p.y[0].name}, {p.y[0].unit}, horizontal);
    // The colour bar stands between the scatter and the right histogram: at the default spacing
    // its tick labels ran into that histogram's "Density". Laid out tight, as the figure record
    // (autolayout) has it and a reopen lays it out, the two stand apart.
    c.fig()->tightLayout();
    c.addaxparm("ax0");
    c.addaxparm("ax_twinx", true, false, true);
    c.addaxparm("ax_twiny", true, true, false);
}

void dotsmargins(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    const std::vector<Col> color = sharedSide(in, "color", p, true), size = sharedSide(in, "size", p, true);
    marginsGrid(c);
    const QStringList colors = cycle();
    for (size_t i = 0; i < p.size(); ++i) {
        element<Pointcloud>(c, "ax0", "sc0", cloudColumns(p, i, color, size, true), {p.x[i].name, p.y[i].name},
                            {p.x[i].unit, p.y[i].unit});
        Dict vertical, horizontal;
        // past the cycle the colours start over: a pair beyond it would otherwise fail after its
        // point cloud was drawn, leaving the chart half made
        const QString colour = colors.isEmpty() ? QStringLiteral("#1f77b4") : colors[qsizetype(i) % colors.size()];
        vertical.insert("orientation", QStringLiteral("vertical"));
        vertical.insert("initcolor", colour);
        horizontal.insert("orientation", QStringLiteral("horizontal"));
        horizontal.insert("initcolor", colour);
        element<Countbars>(c, "ax_twinx", "histx", {{"y", p.x[i].v}}, {p.x[i].name}, {p.x[i].unit}, vertical);
        element<Countbars>(c, "ax_twiny", "histy", {{"y", p.y[i].v}}, {p.y[i].name}, {p.y[i].unit}, horizontal);
    }
    c.addaxparm("ax0");
    c.addaxparm("ax_twinx", true, false, true);
    c.addaxparm("ax_twiny", true, true, false);
}

void confidenceellipse(ChartBuilder &c, const PlotInput &in)
{
    const Pairs p = pairsOf(in);
    oneAxes(c);
    for (size_t i = 0; i < p.size(); ++i)
        element<TvnEllipse>(c, "ax0", QStringLiteral("ellipse%1").arg(i), {{"x", p.x[i].v}, {"y", p.y[i].v}},
                            {p.x[i].name, p.y[i].name}, {p.x[i].unit, p.y[i].unit});
    c.addaxparm("ax0");
}

// ---- tick labels hidden on shared panels, after a load ----

void panelsRelayout(ChartBuilder &c)
{
    const QStringList axes = c.settings().axs.keys();
    for (qsizetype k = 1; k < axes.size(); ++k)
        ChartBuilder::hideTickLabels(c.axesOf(axes[k]), true);
}

void spectrogramRelayout(ChartBuilder &c)
{
    if (c.settings().axs.contains("ax0"))
        ChartBuilder::hideTickLabels(c.axesOf("ax0"), true);
}

void marginalRelayout(ChartBuilder &c)
{
    for (const QString &name : c.settings().axs.keys())
        if (name.endsWith(QLatin1Char('1')))
            ChartBuilder::hideTickLabels(c.axesOf(name), false);
}

void marginsRelayout(ChartBuilder &c)
{
    if (c.settings().axs.contains("ax_twinx"))
        ChartBuilder::hideTickLabels(c.axesOf("ax_twinx"), true);
    if (c.settings().axs.contains("ax_twiny"))
        ChartBuilder::hideTickLabels(c.axesOf("ax_twiny"), false);
}

std::vector<ChartClass> buildClasses()
{
    std::vector<ChartClass> rows = {
        {"Curvechart", "Curvechart1ax", "Curvechart", "line", true, curvechart},
        {"Lollipopchart", "Lollipopchart1ax", "Lollipopchart", "lollipopchart", true, lollipopchart},
        {"LineYoffsetplot", "LineYoffset", "LineYoffset", "line", false, lineyoffset},
        {"Layerchart", "Layerchart", "Layerchart", "layerchart", true, layerchart},
        {"Bandchart", "Bandchart1ax", "Linefillerr", "lineerror", true, bandchart},
        {"Linetwinxy", "Linetwinxy", "LineTwin", "lineerror", true, linetwinxy},
        {"Stackedpanels", "Stackedpanels", "Stackedpanels", "lineerror", true, stackedpanels, panelsRelayout},
        {"Spectrogramchart", "TimeFreq", "TimeFreq", "hist2d", false, spectrogram, spectrogramRelayout},
        {"Tracemarginal", "Tracemarginal", "Stackedpanels", "lineerror", true, tracemarginal, marginalRelayout},
        {"Barplot", "Columnchart1ax", "Barplot", "bar", std::nullopt, barplot},
        {"Scattering", "2DScattering1ax", "Scatter", "scatter", false, scattering},
        {"ScatterNlabel", "Scatternlabel", "ScatterN", "sclabel", false, scatternlabel},
        {"Scatteringkde", "Scatteringkde", "ScatterKDE", "scdensity", false, scatteringkde},
        {"Scatterkdecountchart", "Scatterkdehist", "ScatterDist", "schist", false, scatterkdehist, marginsRelayout},
        {"Dotsmargins", "Dotsmargins", "ScatterDist", "schist", false, dotsmargins, marginsRelayout},
        {"Confidenceconfidenceoval", "ConfidenceEllipse", "Correlation", "corrplot", false, confidenceellipse, nullptr,
         true},
        {"Fittedcounts", "Histfitline1ax", "Histfit", "bar", true, fittedcounts},
        {"Countchart", "1DHist", "Hist", "histogram", true, countchart},
        {"Scaledcounts", "1DHistweighted", "HistWeighted", "histogram", true, scaledcounts},
        {"Gridcountchart", "Hist2d", "Hist2d", "hist2d", false, gridcountchart},
        {"Smoothdensity", "Smoothdensity", "smoothdensity", "histogram", false, smoothdensity},
        {"Fiddlechart", "Violin", "Violin", "histogram", false, fiddlechart},
        {"Quartilechart", "Box", "Box", "quartilechart", false, quartilechart},
        {"Spikechart", "Event", "Spikechart", "spikechart", false, spikechart},
        {"Isolinechart", "Isolinechart", "contour", "hist2d", false, isolinechart},
        {"Isobandchart", "Isobandchart", "contourf", "hist2d", false, isobandchart},
        {"Rasterchart", "Imshow", "imageshow", "hist2d", false, rasterchart},
        {"Shadedgridchart", "Shadedgridchart", "colormesh", "hist2d", false, shadedgridchart},
        {"Columnbinchart", "Columnbinchart", "Columnbinchart", "hist2d", false, columnbinchart},
        {"Thermalmap", "Heatmap", "colormesh", "hist2d", false, thermalmap},
        // a pie offers no data to the curve fit
        {"Wedgechart", "Pie", "Wedgechart", "Wedgechart", false, wedgechart},
    };
    for (ChartClass &r : chartClasses3d())
        rows.push_back(std::move(r));
    rows.push_back(freeLayoutClass());
    std::set<QString> seen;
    for (const ChartClass &r : rows) {
        if (!r.plot || r.className.isEmpty() || r.figtype.isEmpty() || r.figlabel.isEmpty())
            throw std::logic_error("chart class row without a drawing: " + r.className.toStdString());
        if (!seen.insert(r.className).second)
            throw std::logic_error("chart class named twice: " + r.className.toStdString());
    }
    return rows;
}

}  // namespace

std::int64_t chartMemoryBudget()
{
    return budget();
}

void setChartMemoryBudget(std::int64_t bytes)
{
    budget() = std::max<std::int64_t>(bytes, 0);
}

const std::vector<ChartClass> &chartClasses()
{
    static const std::vector<ChartClass> rows = buildClasses();
    return rows;
}

const ChartClass *findChartClass(const QString &className)
{
    for (const ChartClass &r : chartClasses())
        if (r.className == className)
            return &r;
    return nullptr;
}

const ChartClass *chartClassForKind(const QString &figtype)
{
    for (const KindClass &k : figattrsnew())
        if (k.figtype == figtype)
            return findChartClass(k.className);
    return nullptr;
}

PlotData labelledScatterData(const TvnSeriers &x, const TvnSeriers &y, std::optional<TvnSeriers> label)
{
    PlotData d;
    d.set("X", {x});
    d.set("Y", {y});
    if (label)
        d.set("label", {*label});
    return d;
}

void buildChart(FigureDocument &doc, const QString &figtype, const PlotInput &input, ChartPrompter &prompter)
{
    const ChartClass *cls = findChartClass(chartClassOf(figtype));
    if (!cls)
        throw ValueError(QStringLiteral("no chart class draws '%1' in this build").arg(figtype));
    doc.tag.insert("widgettype", QStringLiteral("figure"));
    doc.tag.insert("figtype", figtype);
    if (cls->fitenabled)
        doc.tag.insert("fitenabled", *cls->fitenabled);
    doc.tag.insert("figlabel", cls->figlabel);
    ChartBuilder builder(doc, doc.tag, prompter);
    cls->plot(builder, input);
}

}  // namespace tvn::chartdoc
