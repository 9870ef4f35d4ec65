#pragma once
// The element catalogue: every element kind a chart or a figure file may hold, one row each, with
// how to make an empty element of it (the figure-file reader then lets it load itself) and, for
// the kinds drawn from data, the factory that builds one from its data, lets it draw itself into
// its axes and returns it. A factory never registers the element: its caller does (addartist).
// The table is checked when it is first used; a row without its slots, a kind listed twice or a
// class whose own kind differs from its row fails there, so no chart runs on a broken table.
#include <QStringList>

#include "base/ordereddict.h"
#include "chartdoc/dataelement.h"
#include "chartdoc/figtext.h"

namespace tvn {
class Sheetgrid;
}

class QWidget;

namespace tvn::chartdoc {

class ChartPrompter;

// What a factory builds an element from.
struct ElementInput {
    Dataelement::Columns plotdata;  // the element's columns under their data labels ("x", "y", ...)
    plot::Axes *ax = nullptr;       // where it draws
    QStringList longnames, units;   // of the columns, for the legend and the axis labels
    QString name;                   // empty: the kind's own default name
    Dict options;                   // the kind's own: stacked, orientation, xnames, ynames, linefmt ...
    // Who answers the start questions of the kinds that ask them (box, colour mesh, raster, 3-D
    // grids) when the options give no answer, and the window its dialogs stand over; none: such
    // a start is taken as cancelled.
    ChartPrompter *prompter = nullptr;
    QWidget *dialogParent = nullptr;
};

class Artistobj {
public:
    using Make = std::function<ElementPtr()>;
    using Build = std::function<ElementPtr(ElementInput)>;
    using MakeText = std::function<CaptionPtr()>;
    // Annotation kinds (reference lines and spans, notes) are placed by the chart window, not
    // drawn from data, so their rows have no factory. The figure text stands on the figure, in
    // no axes: its row makes a Canvascaption and no axes element.
    enum class Source { Data, Annotation, Figure };
    struct Row {
        QString kind;
        Make make;    // null exactly for the figure text
        Build build;  // null exactly for an annotation kind and the figure text
        Source source;
        QStringList needs;            // the data labels a factory call must give
        MakeText makeText = nullptr;  // set exactly for the figure text
    };

    // The kinds in table order.
    static const OrderedDict<QString, Row> &obj();
    // The row of a kind; KeyError "'kind'" for a kind the catalogue has not (kinds are exact
    // texts: "Line2d", not "line2d").
    static const Row &get(const QString &kind);
    // Builds, draws and returns an element of a data kind from `in`. KeyError for an unknown
    // kind, ValueError for an annotation kind, for no axes or for data without a column the kind
    // needs; nothing is drawn then. Errors of the element itself reach the caller unchanged.
    static ElementPtr create(const QString &kind, ElementInput in);

    // The factories, one per data kind.
    using Columns = Dataelement::Columns;
    // The boxes of the "z" columns; `initparm` {notch, showmeans, vert}, empty: asked at drawing.
    static ElementPtr createbox(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                const QString &name = QStringLiteral("box1"), const Dict &initparm = {},
                                ChartPrompter *prompter = nullptr, QWidget *dialogParent = nullptr);
    static ElementPtr createbarpatch(Columns plotdata, plot::Axes *ax, const QStringList &xnames,
                                     const QStringList &ynames, const QString &name = QStringLiteral("barpatch1"),
                                     bool stacked = false, const QString &orientation = QStringLiteral("vertical"));
    static ElementPtr createllipse(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name);
    static ElementPtr createline2d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name = QStringLiteral("line0"));
    static ElementPtr createhistpatch(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &orientation = QStringLiteral("vertical"),
                                      const QString &name = QStringLiteral("hist0"));
    static ElementPtr createimshow(Columns plotdata, plot::Axes *ax, const QString &name = QStringLiteral("image1"));
    // The density polygon of each "z" column.
    static ElementPtr createkde(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                const QStringList &units, const QString &name = QStringLiteral("kde1"));
    static ElementPtr createerrorband(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &name = QStringLiteral("errfill0"));
    // The wedges of the "y" values; the columns hold numbers only, so the labels come beside them.
    static ElementPtr createpie(Columns plotdata, plot::Axes *ax, const QStringList &labels, const Dict &initparm,
                                const QString &name = QStringLiteral("pie0"));
    static ElementPtr createkdescatter(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                       const QStringList &units, const QString &name = QStringLiteral("sckde0"));
    static ElementPtr createscatter(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                    const QStringList &units, const QString &name = QStringLiteral("sc0"));
    // The layers take the y names as their long names.
    static ElementPtr createstack(Columns plotdata, plot::Axes *ax, const QStringList &ynames,
                                  const QString &name = QStringLiteral("stack0"));
    static ElementPtr createstem(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                 const QStringList &units, const QString &linefmt,
                                 const QString &name = QStringLiteral("stem"));
    // One violin per "z" column.
    static ElementPtr createviolin(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QString &name = QStringLiteral("violin0"));
    // The two-dimensional histogram of the "x" and "y" columns; the long names label the axes.
    static ElementPtr createhist2d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QString &name = QStringLiteral("histmesh0"));
    // Every "z" column binned over one common range, drawn as one mesh.
    static ElementPtr createcolumnbinchart(Columns plotdata, plot::Axes *ax,
                                           const QString &name = QStringLiteral("qm1"));
    // Filled contour bands and contour lines of the table the "z" columns make (one per column).
    static ElementPtr createcontourfill(Columns plotdata, plot::Axes *ax,
                                        const QString &name = QStringLiteral("qscf1"));
    static ElementPtr createcontour(Columns plotdata, plot::Axes *ax, const QString &name = QStringLiteral("qcs1"));
    // The colour mesh of a sheet; its start parameters are `initparm`, or, without, asked when it
    // draws (ValueError "Cancel plot" on a cancel, and nothing is drawn). Through create(): the
    // "z" columns, named by the long names, with options "rowlabels", "firstrow", "firstcolumn"
    // (the cells as the table holds them) and "initparm" where the caller has them.
    static ElementPtr createpcolor(const Sheetgrid &plotdata, plot::Axes *ax,
                                   const QString &name = QStringLiteral("mesh1"), ChartPrompter *prompter = nullptr,
                                   QWidget *dialogParent = nullptr, const Dict &initparm = {});
    // The heat map of the "z" columns, named along x by the long names where given.
    static ElementPtr createheatmap(Columns plotdata, plot::Axes *ax, const QString &name = QStringLiteral("qm1"));

    // The event raster of the "z" columns, one series each, always named "ev1".
    static ElementPtr createevent(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                  ChartPrompter *prompter = nullptr, QWidget *dialogParent = nullptr);
    // The three-dimensional kinds, drawn on three-dimensional axes only (ValueError naming the
    // kind otherwise, nothing drawn). The grid kinds take their "z" columns as the colour mesh
    // does (options "rowlabels", "firstrow", "firstcolumn", "initparm").
    static ElementPtr createscatter3d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                      const QStringList &units, const QString &name = QStringLiteral("sc3d0"));
    static ElementPtr createline3d(Columns plotdata, plot::Axes *ax, const QStringList &longnames,
                                   const QStringList &units, const QString &name = QStringLiteral("line3d0"));
    static ElementPtr createsurface(Columns plotdata, plot::Axes *ax, const QString &name = QStringLiteral("surface0"));
    static ElementPtr createwireframe(Columns plotdata, plot::Axes *ax, const QString &name = QStringLiteral("wf0"));
    static bool isThreeDimensional(const QString &kind);
};

// The catalogue for callers that hold it as a value; it has no state of its own.
inline constexpr Artistobj artistobj{};

}  // namespace tvn::chartdoc
