/*
 * Keeps the table of chart kinds and builds elements from it. A row ties a kind's name to a maker
 * of an empty element and, for kinds drawn from data, to a factory and the columns it needs; the
 * table is built and checked on first use. The typed create methods pack their arguments into an
 * ElementInput and go through Artistobj::create, which checks kind, axes and columns before the
 * factory runs. makeElement is the other way in and returns an empty element to be filled
 * afterwards. The helpers ahead of the table adapt the common input to what each class's own
 * create takes.
 */
#include "chartdoc/elementcatalogue.h"

#include <stdexcept>

#include "base/dictread.h"
#include "base/errors.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/bandedcurve.h"
#include "chartdoc/barsartist.h"
#include "chartdoc/binnedgrid.h"
#include "chartdoc/columnbins.h"
#include "chartdoc/countbars.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/densityridge.h"
#include "chartdoc/fiddleshape.h"
#include "chartdoc/gridshading.h"
#include "chartdoc/guides.h"
#include "chartdoc/isobands.h"
#include "chartdoc/isolines.h"
#include "chartdoc/layeredarea.h"
#include "chartdoc/lollipops.h"
#include "chartdoc/pointcloud.h"
#include "chartdoc/quartilebox.h"
#include "chartdoc/rasterimage.h"
#include "chartdoc/reliefsheet.h"
#include "chartdoc/sectorwheel.h"
#include "chartdoc/spacecurve.h"
#include "chartdoc/spiketrain.h"
#include "chartdoc/tvnellipse.h"
#include "chartdoc/tvnheatmap.h"
#include "chartdoc/xycurve.h"

namespace tvn::chartdoc {

namespace {

using Source = Artistobj::Source;

// Gives an element that is built but not drawn, which is why the type needs a constructor without
// arguments. buildTable also uses it to ask each class for its kind.
template <class E> ElementPtr make()
{
    return std::make_shared<E>();
}

// The column under `key`, moved out of the input (checked present before any build runs).
std::vector<double> take(Dataelement::Columns &data, const QString &key)
{
    for (Dataelement::Column &c : data)
        if (c.key == key)
            return c.values.toVector();
    return {};
}

// Unlike take, this tells a missing column from an empty one: no value means the data brought no
// colours or sizes of their own, and without colours Densitydots estimates the density.
std::optional<std::vector<double>> takeOptional(Dataelement::Columns &data, const QString &key)
{
    for (Dataelement::Column &c : data)
        if (c.key == key)
            return c.values.toVector();
    return std::nullopt;
}

// The kinds over columns: named first, so the drawn artists carry the name from the start.
template <class E> ElementPtr drawn(ElementInput in)
{
    auto el = std::make_shared<E>();
    if (!in.name.isEmpty())
        el->setName(in.name);
    el->create(in.ax, std::move(in.plotdata), std::move(in.longnames), std::move(in.units), in.options);
    return el;
}

// Xycurve::create is given the name along with the data, so the rule for an empty one sits here:
// it becomes "line0". The axis labels are taken from the finished element, which is why they are
// set last.
ElementPtr curve(ElementInput in)
{
    std::vector<double> x = take(in.plotdata, "x"), y = take(in.plotdata, "y");
    auto el = Xycurve::create(in.ax, std::move(x), std::move(y), in.longnames,
                              in.name.isEmpty() ? QStringLiteral("line0") : in.name, in.units);
    in.ax->setXlabel(el->xlabel());
    in.ax->setYlabel(el->ylabel());
    return el;
}

// Colours and sizes are picked up if the input has them; the table asks for x and y alone. An
// empty name becomes "sckde0", not the name the class's constructor sets.
ElementPtr densityCloud(ElementInput in)
{
    Densitydots::Data d;
    d.x = take(in.plotdata, "x");
    d.y = take(in.plotdata, "y");
    d.color = takeOptional(in.plotdata, "color");
    d.size = takeOptional(in.plotdata, "size");
    return Densitydots::create(in.ax, std::move(d), in.longnames, in.units,
                               in.name.isEmpty() ? QStringLiteral("sckde0") : in.name);
}

// The "z" columns, moved out of the input.
Dataelement::Columns zColumnsOf(Dataelement::Columns &data)
{
    Dataelement::Columns z;
    for (Dataelement::Column &c : data)
        if (c.key == QLatin1String("z"))
            z.push_back(std::move(c));
    return z;
}

// The distribution kinds take their samples as one vector per "z" column.
std::vector<std::vector<double>> samples(Dataelement::Columns &data)
{
    std::vector<std::vector<double>> z;
    for (Dataelement::Column &c : data)
        if (c.key == QLatin1String("z"))
            z.push_back(c.values.toVector());
    return z;
}

// An empty name keeps what the constructor chose, "kde1" for Densityridges for instance. The name
// is set before the caller draws, so it is already there when the artists are made.
template <class E> std::shared_ptr<E> named(const QString &name)
{
    auto el = std::make_shared<E>();
    if (!name.isEmpty())
        el->setName(name);
    return el;
}

ElementPtr boxes(ElementInput in)
{
    auto el = named<QuartileboxPatch>(in.name);
    el->create(in.ax, samples(in.plotdata), in.longnames, in.options, in.prompter, in.dialogParent);
    return el;
}

ElementPtr violins(ElementInput in)
{
    auto el = named<Fiddleshape>(in.name);
    el->create(in.ax, samples(in.plotdata), in.longnames);
    return el;
}

// Options are not passed on, so a new element starts from the default record its constructor sets.
ElementPtr densityPolygons(ElementInput in)
{
    auto el = named<Densityridges>(in.name);
    el->create(in.ax, samples(in.plotdata), in.longnames, in.units);
    return el;
}

// The wedges' labels are the long names: the columns hold numbers only.
ElementPtr wedges(ElementInput in)
{
    auto el = named<Sectorwheel>(in.name);
    el->create(in.ax, in.longnames, take(in.plotdata, "y"), in.options);
    return el;
}

// The table of a colour mesh from its input: what the options carry of the table replaces the
// numbers of the bare columns.
ElementPtr colourMesh(ElementInput in)
{
    // The bare columns give a table first; each of the three option keys then replaces its own
    // list if present and leaves it alone if not, so the order of the two steps matters.
    MeshTable table = meshTableOf(zColumnsOf(in.plotdata), in.longnames);
    for (const auto &[key, list] : {std::pair{"rowlabels", &table.rowLabels}, std::pair{"firstrow", &table.firstRow},
                                    std::pair{"firstcolumn", &table.firstColumn}})
        if (const QVariant *v = in.options.find(QString::fromLatin1(key)))
            *list = requireList(*v, key);
    const auto start = recordArg(in.options.value("initparm"), "initparm");
    auto el = named<Gridshading>(in.name);
    el->create(in.ax, table, start.value_or(Dict()), in.prompter, in.dialogParent);
    return el;
}

// The 3-D grid kinds take their table as the colour mesh does.
// `unnamed`: the name the kind's factory gives (a stored element starts from another, its own).
template <class E> ElementPtr gridSheet(ElementInput in, const QString &unnamed)
{
    // A temporary element is made just to ask for its kind's name. The check comes first, so
    // unsuitable axes are refused before the table is put together.
    requireAxes3d(in.ax, E().artisttype());
    MeshTable table = meshTableOf(zColumnsOf(in.plotdata), in.longnames);
    for (const auto &[key, list] : {std::pair{"rowlabels", &table.rowLabels}, std::pair{"firstrow", &table.firstRow},
                                    std::pair{"firstcolumn", &table.firstColumn}})
        if (const QVariant *v = in.options.find(QString::fromLatin1(key)))
            *list = requireList(*v, key);
    const auto start = recordArg(in.options.value("initparm"), "initparm");
    auto el = named<E>(in.name.isEmpty() ? unnamed : in.name);
    el->create3d(in.ax, table, start.value_or(Dict()), in.prompter, in.dialogParent);
    return el;
}

// The 3-D line kinds over their "x", "y" and "z" columns.
template <class E> ElementPtr spaceLine(ElementInput in)
{
    requireAxes3d(in.ax, E().artisttype());
    auto el = named<E>(in.name);
    el->create(in.ax, take(in.plotdata, "x"), take(in.plotdata, "y"), take(in.plotdata, "z"), in.longnames, in.units);
    return el;
}

ElementPtr heatMap(ElementInput in)
{
    auto el = named<TvnHeatmap>(in.name);
    el->create(in.ax, zColumnsOf(in.plotdata), in.longnames);
    return el;
}

// The raster takes its "z" columns; its name is fixed, whatever the input says.
ElementPtr eventRaster(ElementInput in)
{
    auto el = std::make_shared<TvnEvent>();
    el->create(in.ax, zColumnsOf(in.plotdata), in.longnames, {}, in.prompter, in.dialogParent);
    return el;
}

// These lists are initialised at program start, and buildTable copies them into the rows. The
// first call of obj() has to come after that: a static initialiser in another source file could
// run before they exist.
const QStringList xy = {QStringLiteral("x"), QStringLiteral("y")};
const QStringList xyz = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};

// Lists the kinds and checks each row before it enters the table, so a slip in a new row shows on
// first use of the catalogue and not when that kind is first drawn. The errors are
// std::logic_error because they come from the rows written here, not from user data.
OrderedDict<QString, Artistobj::Row> buildTable()
{
    // A row reads: kind, maker of an empty element, factory for data, source, needed columns and,
    // for the figure text alone, its separate maker. create looks for the needed columns before it
    // calls the factory, so a factory may take those without testing for them.
    const std::vector<Artistobj::Row> rows = {
        // obj() lists the kinds in this order
        {"barpatchsets", make<Barsartist>, drawn<Barsartist>, Source::Data, xy},
        {"box", make<QuartileboxPatch>, boxes, Source::Data, {"z"}},
        {"QuadContourSetfill", make<Isobands>, drawn<Isobands>, Source::Data, {"z"}},
        {"QuadContourSet", make<Isolines>, drawn<Isolines>, Source::Data, {"z"}},
        {"ellipse", make<TvnEllipse>, drawn<TvnEllipse>, Source::Data, xy},
        {"ev", make<TvnEvent>, eventRaster, Source::Data, {"z"}},
        {"histmesh", make<TvnFrmeHist>, drawn<TvnFrmeHist>, Source::Data, {"z"}},
        {"heatmesh", make<TvnHeatmap>, heatMap, Source::Data, {"z"}},
        {"Hist2d", make<Binnedgrid>, drawn<Binnedgrid>, Source::Data, xy},
        {"Line2d", make<Xycurve>, curve, Source::Data, xy},
        {"histpatch", make<Countbars>, drawn<Countbars>, Source::Data, {"y"}},
        {"quadmesh", make<Rasterimage>, drawn<Rasterimage>, Source::Data, {"z"}},
        {"kdePolygon", make<Densityridges>, densityPolygons, Source::Data, {"z"}},
        {"Line2d_fill", make<Xycurvefill>, drawn<Xycurvefill>, Source::Data, xy},
        {"colormesh", make<Gridshading>, colourMesh, Source::Data, {"z"}},
        {"pie", make<Sectorwheel>, wedges, Source::Data, {"y"}},
        {"scatterkde2", make<Densitydots>, densityCloud, Source::Data, xy},
        {"scatter", make<Pointcloud>, drawn<Pointcloud>, Source::Data, xy},
        {"stackpolygon", make<Layeredarea>, drawn<Layeredarea>, Source::Data, xy},
        {"stem", make<Lollipops>, drawn<Lollipops>, Source::Data, xy},
        {"violin", make<Fiddleshape>, violins, Source::Data, {"z"}},
        {"InfLine", make<Guiderule>, nullptr, Source::Annotation, {}},
        {"InfSpan", make<Guideband>, nullptr, Source::Annotation, {}},
        {Canvascaption::kind, nullptr, nullptr, Source::Figure, {}, [] { return std::make_shared<Canvascaption>(); }},
        {"TextNote", make<Arrowcallout>, nullptr, Source::Annotation, {}},
        {"scatter3d", make<Spacedots>, spaceLine<Spacedots>, Source::Data, xyz},
        {"line3d", make<Spacecurve>, spaceLine<Spacecurve>, Source::Data, xyz},
        {"surface3d",
         make<Reliefsheet>,
         [](ElementInput in) { return gridSheet<Reliefsheet>(std::move(in), "surface0"); },
         Source::Data,
         {"z"}},
        {"wireframe3d",
         make<Meshcage>,
         [](ElementInput in) { return gridSheet<Meshcage>(std::move(in), "wf0"); },
         Source::Data,
         {"z"}},
    };
    OrderedDict<QString, Artistobj::Row> table;
    for (const Artistobj::Row &row : rows) {
        const std::string kind = row.kind.toStdString();
        const bool onFigure = row.source == Source::Figure;
        // A figure row must have makeText and no make, any other row the reverse. For "box",
        // onFigure is false, make is set and makeText is not, so neither comparison holds and the
        // row passes.
        if (row.kind.isEmpty() || bool(row.make) == onFigure || bool(row.makeText) != onFigure)
            throw std::logic_error("element catalogue: the row of '" + kind + "' has no kind or not its one maker");
        // create calls build without testing it and relies on this check. "InfLine" has no factory
        // and is an annotation, so both sides are false and it passes, while a data row without a
        // factory throws.
        if (bool(row.build) != (row.source == Source::Data))
            throw std::logic_error("element catalogue: '" + kind +
                                   "' must have a factory exactly when drawn from data");
        if (table.contains(row.kind))
            throw std::logic_error("element catalogue: '" + kind + "' is listed twice");
        // Each class is constructed once here to compare its own kind name with the row's, so the
        // constructors must work without axes. An element is stored under artisttype(), as in
        // Densityridges::save, and makeElement looks it up by such a name; a mismatch would lead
        // to another class or to none.
        if ((onFigure ? row.makeText()->artisttype() : row.make()->artisttype()) != row.kind)
            throw std::logic_error("element catalogue: the class of '" + kind + "' names another kind");
        table.insert(row.kind, row);
    }
    return table;
}

}  // namespace

const OrderedDict<QString, Artistobj::Row> &Artistobj::obj()
{
    // Built on the first call and kept to the end of the program. C++ lets one thread do this
    // while others wait; if buildTable throws, nothing is kept and the next call tries again.
    static const OrderedDict<QString, Row> table = buildTable();
    return table;
}

const Artistobj::Row &Artistobj::get(const QString &kind)
{
    const Row *row = obj().find(kind);
    if (!row)
        throw KeyError(QStringLiteral("'%1'").arg(kind));
    return *row;
}

// The order of the checks decides the message: an unknown kind, then a kind not drawn from data,
// then missing axes, then the first missing column. No element has been built or drawn when one of
// them throws.
ElementPtr Artistobj::create(const QString &kind, ElementInput in)
{
    const Row &row = get(kind);
    if (row.source != Source::Data)
        throw ValueError(QStringLiteral("'%1' elements are placed on a chart, not built from data").arg(kind));
    if (!in.ax)
        throw ValueError(QStringLiteral("a '%1' element needs the axes to draw on").arg(kind));
    // Only the presence of a key is tested, not the length of the column. "Line2d" data holding y
    // alone fail at "x", the first key of the row.
    for (const QString &key : row.needs)
        if (std::none_of(in.plotdata.begin(), in.plotdata.end(),
                         [&](const Dataelement::Column &c) { return c.key == key; }))
            throw ValueError(QStringLiteral("the data of a '%1' element have no '%2' column").arg(kind, key));
    return row.build(std::move(in));
}

// ElementInput is filled by position: columns, axes, long names, units, name, options, prompter,
// dialog parent. The units are left empty for a box, and initparm takes the place of the options.
ElementPtr Artistobj::createbox(Columns plotdata, plot::Axes *ax, const QStringList &longnames, const QString &name,
                                const Dict &initparm, ChartPrompter *prompter, QWidget *dialogParent)
{
    return create("box", {std::move(plotdata), ax, longnames, {}, name, initparm, prompter, dialogParent});
}

ElementPtr Artistobj::createbarpatch(Columns plotdata, plot::Axes *ax, const QStringList &xnames,
                                     const QStringList &ynames, const QString &name, bool stacked,
                                     const QString &orientation)
{
    // The options carry both name lists in full, while the long names take only the first x name:
    // {"Day"} and {"A", "B"} give {"Day", "A", "B"}. With no x names value(0) gives an empty
    // string, so the y names still start at the second place.
    Dict o;
    o.insert("stacked", stacked);
    o.insert("orientation", orientation);
    o.insert("xnames", xnames);
    o.insert("ynames", ynames);
    // the category axis is named by the x names, the bar sets by the y names
    return create("barpatchsets",
                  {std::move(plotdata), ax, QStringList{xnames.value(0)} + ynames, {}, name, std::move(o)});
}

ElementPtr Artistobj::createllipse(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name)
{
    return create("ellipse", {std::move(plotdata), ax, longnames, units, name, {}});
}

ElementPtr Artistobj::createline2d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name)
{
    return create("Line2d", {std::move(plotdata), ax, longnames, units, name, {}});
}

// Needs a "y" column. The orientation has no place of its own in the input, so it goes in as the
// option of that name.
ElementPtr Artistobj::createhistpatch(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &orientation, const QString &name)
{
    return create("histpatch", {std::move(plotdata), ax, longnames, units, name, Dict{{"orientation", orientation}}});
}

ElementPtr Artistobj::createimshow(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("quadmesh", {std::move(plotdata), ax, {}, {}, name, {}});
}

ElementPtr Artistobj::createkde(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                const QStringList &units, const QString &name)
{
    return create("kdePolygon", {std::move(plotdata), ax, longnames, units, name, {}});
}

// The row asks for x and y alone, so the presence of any further column is not checked before the
// class gets the data.
ElementPtr Artistobj::createerrorband(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &name)
{
    return create("Line2d_fill", {std::move(plotdata), ax, longnames, units, name, {}});
}

// The wedge labels ride in the place of the long names, where wedges picks them up, and initparm
// goes in as the options.
ElementPtr Artistobj::createpie(Columns plotdata, plot::Axes *ax, const QStringList &labels, const Dict &initparm,
                                const QString &name)
{
    return create("pie", {std::move(plotdata), ax, labels, {}, name, initparm});
}

// Columns keyed "color" and "size" may be added to plotdata; densityCloud finds them by key, and
// without "color" the density is estimated.
ElementPtr Artistobj::createkdescatter(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                       const QStringList &units, const QString &name)
{
    return create("scatterkde2", {std::move(plotdata), ax, longnames, units, name, {}});
}

ElementPtr Artistobj::createscatter(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                    const QStringList &units, const QString &name)
{
    return create("scatter", {std::move(plotdata), ax, longnames, units, name, {}});
}

// The long names start with a y name here, unlike those of the bar sets, where an x name comes
// first.
ElementPtr Artistobj::createstack(Columns plotdata, plot::Axes *ax, const QStringList &ynames, const QString &name)
{
    return create("stackpolygon", {std::move(plotdata), ax, ynames, {}, name, {}});
}

ElementPtr Artistobj::createstem(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                 const QStringList &units, const QString &linefmt, const QString &name)
{
    return create("stem", {std::move(plotdata), ax, longnames, units, name, Dict{{"linefmt", linefmt}}});
}

ElementPtr Artistobj::createviolin(Columns plotdata, plot::Axes *ax, const QStringList &longnames, const QString &name)
{
    return create("violin", {std::move(plotdata), ax, longnames, {}, name, {}});
}

ElementPtr Artistobj::createhist2d(Columns plotdata, plot::Axes *ax, const QStringList &longnames, const QString &name)
{
    return create("Hist2d", {std::move(plotdata), ax, longnames, {}, name, {}});
}

ElementPtr Artistobj::createcolumnbinchart(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("histmesh", {std::move(plotdata), ax, {}, {}, name, {}});
}

// The input is the same as in createcontour; the kind string alone picks Isobands here and
// Isolines there.
ElementPtr Artistobj::createcontourfill(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("QuadContourSetfill", {std::move(plotdata), ax, {}, {}, name, {}});
}

ElementPtr Artistobj::createcontour(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("QuadContourSet", {std::move(plotdata), ax, {}, {}, name, {}});
}

// Takes the sheet apart into columns and the labels and cells that go beside them. The latter
// travel in the options, from which colourMesh puts the table together again, so the option keys
// here and there must stay the same.
ElementPtr Artistobj::createpcolor(const Sheetgrid &plotdata, plot::Axes *ax, const QString &name,
                                   ChartPrompter *prompter, QWidget *dialogParent, const Dict &initparm)
{
    MeshTable t = meshTableOf(plotdata);
    Dict o;
    if (!initparm.isEmpty())
        o.insert("initparm", initparm.toVariant());
    o.insert("firstrow", t.firstRow);
    // a long sheet hands over row labels and first cells only where numbers would not say them
    if (!t.rowLabels.isEmpty())
        o.insert("rowlabels", t.rowLabels);
    if (!t.firstColumn.isEmpty())
        o.insert("firstcolumn", t.firstColumn);
    QStringList names = t.names;
    return create("colormesh", {std::move(t.z), ax, std::move(names), {}, name, std::move(o), prompter, dialogParent});
}

ElementPtr Artistobj::createheatmap(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("heatmesh", {std::move(plotdata), ax, {}, {}, name, {}});
}

// There is no name to give: eventRaster does not read it, so its place stays empty.
ElementPtr Artistobj::createevent(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                  ChartPrompter *prompter, QWidget *dialogParent)
{
    return create("ev", {std::move(plotdata), ax, longnames, {}, {}, {}, prompter, dialogParent});
}

// A hand-kept list beside the table: a new 3-D kind has to be added here as well as to buildTable.
// An unknown kind gives false, where get would throw.
bool Artistobj::isThreeDimensional(const QString &kind)
{
    static const QStringList kinds = {"scatter3d", "line3d", "surface3d", "wireframe3d"};
    return kinds.contains(kind);
}

ElementPtr Artistobj::createscatter3d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &name)
{
    return create("scatter3d", {std::move(plotdata), ax, longnames, units, name, {}});
}

ElementPtr Artistobj::createline3d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name)
{
    return create("line3d", {std::move(plotdata), ax, longnames, units, name, {}});
}

// With an empty name gridSheet uses "surface0". No options go in, so nothing replaces what
// meshTableOf makes of the columns.
ElementPtr Artistobj::createsurface(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("surface3d", {std::move(plotdata), ax, {}, {}, name, {}});
}

// Takes the same path as the surface, with "wf0" as the name when none is given.
ElementPtr Artistobj::createwireframe(Columns plotdata, plot::Axes *ax, const QString &name)
{
    return create("wireframe3d", {std::move(plotdata), ax, {}, {}, name, {}});
}

// Makes the empty element that a stored one is loaded into, for Densityridges through stage().
// buildTable guarantees that only figure rows lack make, so the test below singles them out.
ElementPtr makeElement(const QString &artisttype)
{
    const Artistobj::Row &row = Artistobj::get(artisttype);
    if (!row.make)
        throw ValueError(
            QStringLiteral("'%1' is a figure text: its figure keeps it, no axes holds it").arg(artisttype));
    return row.make();
}

}  // namespace tvn::chartdoc
