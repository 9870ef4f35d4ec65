#include "chartdoc/kindcharts.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QLoggingCategory>

#include "base/errors.h"
#include "base/pyrepr.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/countbars.h"
#include "chartdoc/elementcatalogue.h"
#include "chartdoc/gridshading.h"
#include "chartdoc/sectorwheel.h"
#include "frame/column.h"
#include "frame/ops_convert.h"

Q_LOGGING_CATEGORY(lcKindCharts, "tvn.kindcharts")

namespace tvn::chartdoc {

namespace {

// A column's numbers shared with the sheet where it holds float64; a text cell that is no
// number is refused with the column's name, so nothing is drawn from it.
plot::SharedValues numbersOf(const Column &col, const QString &name)
{
    auto owner = std::make_shared<const Column>(frame::toFloat64Coerce(col));
    const std::span<const double> v = owner->doubles();
    refuseNonNumbers(col, v, name);
    return plot::SharedValues(std::move(owner), v);
}

// The cells of a sheet a colour mesh draws, checked to be numbers: every column from `column0`
// on, every row from `row0` on.
void checkDrawnCells(const Sheetgrid &sheet, qsizetype row0, qsizetype column0)
{
    const QVariantList names = sheet.names();
    for (qsizetype i = column0; i < sheet.colcount(); ++i)
        refuseNonNumberColumn(sheet.data().column(i), names.value(i).toString(), row0);
}

plot::SharedValues numbersOf(const TvnSeriers &s)
{
    return numbersOf(s.values(), longnameOf(s));
}

// The selected columns as one table: "z" columns of numbers, with names and units.
struct Table {
    Dataelement::Columns z;
    QStringList names, units;
};

// The selected sheet, refused when there is none or it is beyond what one chart may hold.
const Sheetgrid &selectedSheet(const PlotInput &in)
{
    if (!in.sheet || !in.sheet->hasData() || in.sheet->colcount() == 0)
        throw ValueError(QStringLiteral("no data selected"));
    const Sheetgrid &sheet = *in.sheet;
    const std::int64_t cells = std::int64_t(sheet.rowcount()) * std::int64_t(sheet.colcount());
    // the chart holds the numbers once beside the sheet's cells (float64 columns are shared)
    if (double(cells) * 8.0 > double(chartMemoryBudget()))
        throw ValueError(QStringLiteral("the chart needs about %1 MB for its data, more than the %2 MB one chart may "
                                        "take: select fewer rows or columns")
                             .arg(std::ceil(double(cells) * 8.0 / 1048576.0))
                             .arg(double(chartMemoryBudget()) / 1048576.0));
    return sheet;
}

Table tableOf(const PlotInput &in)
{
    const Sheetgrid &sheet = selectedSheet(in);
    const QVariantList names = sheet.names(), units = sheet.units();
    Table t;
    for (qsizetype i = 0; i < sheet.colcount(); ++i) {
        const QString name = names.value(i).toString();
        t.names << name;
        t.units << units.value(i).toString();
        t.z.push_back({QStringLiteral("z"), numbersOf(sheet.data().column(i), name)});
    }
    return t;
}

// Columns of a role as numbers, with their names and units.
struct RoleCol {
    QString name, unit;
    plot::SharedValues v;
};

std::vector<RoleCol> roleCols(const PlotInput &in, const QString &role)
{
    std::vector<RoleCol> out;
    for (const TvnSeriers &s : in.data.get(role))
        out.push_back({longnameOf(s), unitOf(s), numbersOf(s)});
    return out;
}

void checkPanelCount(qsizetype n)
{
    if (n > kMaxChartPanels)
        throw ValueError(
            QStringLiteral("%1 panels are more than one chart draws (at most %2)").arg(n).arg(kMaxChartPanels));
}

QString registered(ChartBuilder &c, const QString &axes, const QString &name, ElementPtr el)
{
    return c.addElement(axes, name, std::move(el));
}

// The one axes of the single-axes kinds.
QString oneAxes(ChartBuilder &c)
{
    c.buildgridspec(1, 1, true, 1);
    return c.settings().axs.keys().front();
}

}  // namespace

QStringList pieLabels(const TvnSeriers &labels)
{
    const Column col = labels.values();
    QStringList out;
    const QString dtype = col.dtypeName();
    for (qsizetype i = 0; i < col.size(); ++i) {
        const QVariant v = col.at(i);
        if (dtype.startsWith(QLatin1String("float"))) {
            const double d = v.toDouble();
            out << (std::isnan(d) ? QStringLiteral("nan") : pyFloatRepr(d));
        } else if (dtype == QLatin1String("bool")) {
            out << (v.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
        } else if (!v.isValid() || v.isNull()) {
            out << QStringLiteral("nan");
        } else {
            out << v.toString();
        }
    }
    return out;
}

// ---- histograms ----

void scaledcounts(ChartBuilder &c, const PlotInput &in)
{
    const std::vector<RoleCol> ys = roleCols(in, "Y"), ws = roleCols(in, "weights");
    // a clear refusal in place of the missing-key error the drawing would raise
    if (ys.empty() || ws.empty())
        throw ValueError(chartText("one Y and one weights column must be selected at least!"));
    for (size_t i = 0; i < ys.size() && i < ws.size(); ++i)
        if (ys[i].v.size() != ws[i].v.size())
            throw ValueError(QStringLiteral("weights column '%1' holds %2 values where Y column '%3' holds %4")
                                 .arg(ws[i].name)
                                 .arg(ws[i].v.size())
                                 .arg(ys[i].name)
                                 .arg(ys[i].v.size()));
    const int n = int(ys.size());
    checkPanelCount(n);
    // 0 columns: one cell, every histogram overlaid in it
    const auto [rows, cols] = c.setaxesgrid(n, 0);
    c.buildgridspec(rows, cols, true, n);
    const QStringList axes = c.settings().axs.keys();
    for (int i = 0; i < n; ++i) {
        const QString ax = axes[std::min<qsizetype>(i, axes.size() - 1)];
        const RoleCol &y = ys[size_t(i)];
        // a value and its weight go together: a pair with either not finite is left out
        std::vector<double> yv, wv;
        const bool weighted = size_t(i) < ws.size();
        for (size_t r = 0; r < y.v.size(); ++r) {
            const double w = weighted ? ws[size_t(i)].v[r] : 0.0;
            if (std::isfinite(y.v[r]) && std::isfinite(w)) {
                yv.push_back(y.v[r]);
                if (weighted)
                    wv.push_back(w);
            }
        }
        Dataelement::Columns data;
        data.reserve(2);
        data.push_back({QStringLiteral("y"), std::move(yv)});
        if (weighted)
            data.push_back({QStringLiteral("weight"), std::move(wv)});
        Dict options;
        options.insert("orientation", QStringLiteral("vertical"));
        auto el = std::make_shared<Countbars>();
        const QString name = QStringLiteral("histmesh%1").arg(i);
        el->setName(c.freeName(ax, name));
        el->create(c.axesOf(ax), std::move(data), {y.name}, {y.unit}, options);
        registered(c, ax, name, el);
    }
    // each axes once, after its last histogram
    for (qsizetype k = 0; k < std::min<qsizetype>(axes.size(), n); ++k)
        c.addaxparm(axes[k]);
}

void gridcountchart(ChartBuilder &c, const PlotInput &in)
{
    std::vector<RoleCol> xs = roleCols(in, "X");
    const std::vector<RoleCol> ys = roleCols(in, "Y");
    if (xs.empty() || ys.empty())
        throw ValueError(chartText(kNeedXY));
    while (xs.size() < ys.size())
        xs.push_back(xs.back());
    for (size_t i = 0; i < ys.size(); ++i)
        if (xs[i].v.size() != ys[i].v.size())
            throw ValueError(QStringLiteral("X column '%1' holds %2 values where Y column '%3' holds %4")
                                 .arg(xs[i].name)
                                 .arg(xs[i].v.size())
                                 .arg(ys[i].name)
                                 .arg(ys[i].v.size()));
    const int n = int(ys.size());
    checkPanelCount(n);
    // two or three pairs side by side without asking
    // (0 columns: one cell, which shows the first pair only)
    const auto [rows, cols] = n > 1 && n < 4 ? std::pair{(n + 1) / 2, 2} : c.setaxesgrid(n, 0);
    // every cell gets its axes; those after the last pair stay empty, with no record
    c.buildgridspec(rows, cols, true);
    const QStringList axes = c.settings().axs.keys();
    for (int k = 0; k < n && k < axes.size(); ++k) {
        const RoleCol &x = xs[size_t(k)], &y = ys[size_t(k)];
        std::vector<double> xv, yv;
        for (size_t r = 0; r < y.v.size(); ++r)
            if (std::isfinite(x.v[r]) && std::isfinite(y.v[r])) {
                xv.push_back(x.v[r]);
                yv.push_back(y.v[r]);
            }
        const QString name = QStringLiteral("histmesh%1").arg(k);
        registered(c, axes[k], name,
                   Artistobj::createhist2d({{"x", std::move(xv)}, {"y", std::move(yv)}}, c.axesOf(axes[k]),
                                           {x.name, y.name}, c.freeName(axes[k], name)));
        c.addaxparm(axes[k]);
    }
}

// ---- one axes over the table ----

void smoothdensity(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    // a column without two distinct finite values has no density: it is left out, the others drawn
    // (one flat column would otherwise fail the whole chart)
    Table drawn;
    for (size_t i = 0; i < t.z.size(); ++i) {
        std::set<double> distinct;
        for (double v : t.z[i].values)
            if (std::isfinite(v) && distinct.insert(v).second && distinct.size() > 1)
                break;
        if (distinct.size() < 2) {
            qCWarning(lcKindCharts).noquote()
                << "column" << t.names.value(qsizetype(i)) << "has no density: it holds fewer than two distinct values";
            continue;
        }
        drawn.z.push_back(std::move(t.z[i]));
        drawn.names << t.names.value(qsizetype(i));
        drawn.units << t.units.value(qsizetype(i));
    }
    if (drawn.z.empty())
        throw ValueError(QStringLiteral("no selected column holds two distinct numbers: there is no density to draw"));
    const QString ax = oneAxes(c);
    registered(c, ax, "kde1", Artistobj::createkde(std::move(drawn.z), c.axesOf(ax), drawn.names, drawn.units, "kde1"));
    c.addaxparm(ax);
}

void fiddlechart(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    registered(c, ax, "violin0", Artistobj::createviolin(std::move(t.z), c.axesOf(ax), t.names, "violin0"));
    c.addaxparm(ax);
}

void quartilechart(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    registered(
        c, ax, "box1",
        Artistobj::createbox(std::move(t.z), c.axesOf(ax), t.names, "box1", {}, &c.prompter(), c.dialogParent()));
    c.addaxparm(ax);
}

void spikechart(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    registered(c, ax, "ev1",
               Artistobj::createevent(std::move(t.z), c.axesOf(ax), t.names, &c.prompter(), c.dialogParent()));
    c.addaxparm(ax);
}

namespace {

// Beyond this many cells a contour's lines take minutes to trace and to draw (two columns of
// 10^6 rows held every window for five), so the kinds refuse the grid by its size.
constexpr std::int64_t kMaxContourCells = 1'000'000;

void contours(ChartBuilder &c, const PlotInput &in, bool filled)
{
    const Sheetgrid &sheet = selectedSheet(in);
    const std::int64_t cells = std::int64_t(sheet.rowcount()) * std::int64_t(sheet.colcount());
    if (cells > kMaxContourCells)
        throw ValueError(chartText("a contour takes at most %1 cells; the selection holds %2 rows x %3 columns: "
                                   "select fewer rows or resample the grid")
                             .arg(kMaxContourCells)
                             .arg(sheet.rowcount())
                             .arg(sheet.colcount()));
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    plot::Axes *a = c.axesOf(ax);
    const QString name = filled ? QStringLiteral("qscf1") : QStringLiteral("qcs1");
    registered(c, ax, name,
               filled ? Artistobj::createcontourfill(std::move(t.z), a, name)
                      : Artistobj::createcontour(std::move(t.z), a, name));
    a->setXlabel("X");
    a->setYlabel("Y");
    a->setMargins(0, 0);
    c.addaxparm(ax);
}

}  // namespace

void isolinechart(ChartBuilder &c, const PlotInput &in)
{
    contours(c, in, false);
}

void isobandchart(ChartBuilder &c, const PlotInput &in)
{
    contours(c, in, true);
}

void rasterchart(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    registered(c, ax, "image1", Artistobj::createimshow(std::move(t.z), c.axesOf(ax), "image1"));
    c.addaxparm(ax);
}

Dict checkedMeshStart(const Sheetgrid &sheet, ChartPrompter &prompter, QWidget *dialogParent)
{
    // The first row and column may hold the tick texts ("First Row", "First Column"): the cells
    // drawn under every start are checked before the start dialog, those two after it.
    checkDrawnCells(sheet, 1, 1);
    const Dict start = Gridshading::askedStart({}, &prompter, dialogParent);
    const bool rowTicks = start.value("xlabel").toString() == QLatin1String("First Row");
    const bool columnTicks = start.value("ylabel").toString() != QLatin1String("RowIndex");
    // (a sheet of one column keeps it as the cells)
    const qsizetype row0 = rowTicks ? 1 : 0, column0 = columnTicks && sheet.colcount() > 1 ? 1 : 0;
    if (row0 == 0 || column0 == 0)
        checkDrawnCells(sheet, row0, column0);
    return start;
}

void shadedgridchart(ChartBuilder &c, const PlotInput &in)
{
    const Sheetgrid &sheet = selectedSheet(in);
    const Dict start = checkedMeshStart(sheet, c.prompter(), c.dialogParent());
    const QString ax = oneAxes(c);
    plot::Axes *a = c.axesOf(ax);
    registered(c, ax, "mesh1", Artistobj::createpcolor(sheet, a, "mesh1", &c.prompter(), c.dialogParent(), start));
    a->setXlabel("column");
    a->setYlabel("row index");
    a->setMargins(0, 0);
    c.addaxparm(ax);
}

void columnbinchart(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    registered(c, ax, "qm1", Artistobj::createcolumnbinchart(std::move(t.z), c.axesOf(ax), "qm1"));
    c.addaxparm(ax);
}

void thermalmap(ChartBuilder &c, const PlotInput &in)
{
    Table t = tableOf(in);
    const QString ax = oneAxes(c);
    // a name under each column while they fit; a wide table keeps the column positions, whose
    // ticks the locator thins (a thousand names would print over each other)
    const QStringList names = t.names.size() <= kMaxHeatmapNames ? t.names : QStringList{};
    registered(c, ax, "qm1", Artistobj::create("heatmesh", {std::move(t.z), c.axesOf(ax), names, {}, "qm1", {}}));
    c.addaxparm(ax);
}

// ---- pies ----

void wedgechart(ChartBuilder &c, const PlotInput &in)
{
    QList<TvnSeriers> xs = in.data.get("X");
    const QList<TvnSeriers> ys = in.data.get("Y");
    if (xs.isEmpty() || ys.isEmpty())
        throw ValueError(chartText(kNeedXY));
    while (xs.size() < ys.size())
        xs.append(xs.last());
    const int n = int(ys.size());
    checkPanelCount(n);
    // every pie is checked before the start dialog, so a refusal costs the user no answers
    std::vector<QStringList> labels;
    std::vector<std::vector<double>> values;
    for (int k = 0; k < n; ++k) {
        const plot::SharedValues v = numbersOf(ys[k]);
        const QString name = longnameOf(ys[k]);
        if (v.empty())
            throw ValueError(QStringLiteral("Y column '%1' holds no values for a pie").arg(name));
        if (v.size() > size_t(kMaxPieWedges))
            throw ValueError(QStringLiteral("Y column '%1' holds %2 values: a pie draws at most %3 wedges")
                                 .arg(name)
                                 .arg(v.size())
                                 .arg(kMaxPieWedges));
        double sum = 0;
        for (double x : v) {
            if (!std::isfinite(x))
                throw ValueError(QStringLiteral("cannot convert float NaN to integer"));
            if (x < 0)
                throw ValueError(QStringLiteral("Wedge sizes 'x' must be non negative values"));
            sum += x;
        }
        if (!(sum > 0))
            throw ValueError(QStringLiteral("cannot convert float NaN to integer"));
        QStringList l = pieLabels(xs[k]);
        if (size_t(l.size()) != v.size())
            throw ValueError(QStringLiteral("'label' must be of length 'x'"));
        labels.push_back(std::move(l));
        values.push_back(v.toVector());
    }
    const std::optional<Dict> start = c.prompter().pieStart(c.dialogParent(), int(values.front().size()));
    if (!start)
        throw PlotCancelled();
    if (!start->value("normalize", true).toBool())
        for (int k = 0; k < n; ++k) {
            double sum = 0;
            for (double x : values[size_t(k)])
                sum += x;
            if (sum > 1)
                throw ValueError(QStringLiteral("Cannot plot an unnormalized pie with sum(x) > 1"));
        }
    const auto [rows, cols] = c.setaxesgrid(n);
    // every cell gets its axes; those after the last pie stay empty, with no record
    c.buildgridspec(rows, cols, true);
    const QStringList axes = c.settings().axs.keys();
    for (int k = 0; k < n && k < axes.size(); ++k) {
        Dict initparm = *start;
        // one explode entry per wedge of the first pie: the others take it where they fit
        const QVariant explode = initparm.value("explode");
        if (explode.isValid() && !explode.isNull() && explode.toList().size() != qsizetype(values[size_t(k)].size()))
            throw ValueError(QStringLiteral("'explode' must be of length 'x'"));
        auto pie = std::make_shared<Sectorwheel>();
        const QString name = QStringLiteral("pie%1").arg(k);
        pie->setName(c.freeName(axes[k], name));
        pie->create(c.axesOf(axes[k]), labels[size_t(k)], std::move(values[size_t(k)]), initparm);
        registered(c, axes[k], name, pie);
        c.addaxparm(axes[k], true, false, false);
    }
}

}  // namespace tvn::chartdoc
