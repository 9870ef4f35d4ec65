#pragma once
// The statistical figures as documents, without widgets: the pair, distribution, violin and
// regression figures drawn from a working copy of a sheet with their drawing settings, their
// settings store ("chartopts" read from the drawn figure, "initdrawparm" the settings drawn
// with), and their group of a figure file (the sheet's data and header tables and the store's
// records), read back strictly: a group that cannot be drawn again throws and builds nothing.
//
// A figure draws once from its settings; editing draws a new figure from new settings and keeps
// the old one until the new one is drawn, so a refused edit changes nothing.
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QVariantList>

#include "base/dict.h"
#include "core/sheetgrid.h"
#include "h5/hdf5.h"
#include "plot/figure.h"
#include "plot/statplot.h"

namespace tvn::chart {

// ---- kinds ----

// The figure kinds drawn on a statistical window, by the key the figure file and the chart-kind
// table use: "SNS_PAIR", "SNS_DIS", "SNS_Violin", "SNS_regplot". A StatFigure also draws the joint
// figure "SNS_JOINT", the pair figure's twin, which no table lists (made by tests and demos).
bool isStatFigureKind(const QString &figtype);
const QStringList &statFigureKinds();
// The window label of a kind ("pairplot", "displot", "fiddlechart", "Regplot", "jointplot"): the window title
// is the label followed by the figure's number. ValueError for another kind.
QString statFigureLabel(const QString &figtype);
// The settings a kind's dialog starts from for a new figure ("baseparm"); empty for the
// regression figure, which has no dialog. ValueError for another kind.
Dict statDefaultSettings(const QString &figtype);

// ---- column choices ----

// The labels the figures give the sheet's columns: the column's name, or its key where the name
// is empty; a label that two columns would share, or that is another column's key, becomes
// "label (key)" for every column that has it, so each label names one column and a sheet read
// back from a file gets the same labels.
QStringList statColumnLabels(const Sheetgrid &sheet);
// The choice lists of the settings dialogs: the labels followed by "None", and the column keys
// followed by None.
struct StatChoiceLists {
    QStringList labels;
    QVariantList keys;
};
StatChoiceLists statChoiceLists(const Sheetgrid &sheet);

// ---- the settings store ----

// The store of one statistical figure: "chartopts" (the figure-level record: size in cm, face
// colour, super title and labels, layout) and "initdrawparm" (the drawing settings) in `parm`.
class StatSettings {
public:
    // `relayout` is the figure's own tight layout (a grid's keeps its outside legend's room);
    // unset: the figure's.
    explicit StatSettings(plot::FigurePtr fig, std::function<void()> relayout = {});

    Dict parm;
    // Stores `value` under `key` in parm, replacing an earlier one.
    void addparm(const QString &key, const QVariant &value) { parm.insert(key, value); }
    // The figure-level record of the drawn figure (the chart windows' record: "figsize",
    // "facecolor", the super texts present, "autolayout" and the subplot parameters).
    Dict getchartopts() const;
    // Applies such a record (as read back from a file): size, face colour, super texts, then the
    // figure's own tight layout when "autolayout" is true, else the stored subplot parameters;
    // the record is merged into "chartopts". Checked whole first: a record with unknown keys,
    // values of the wrong kind or a size beyond the canvas limit throws and changes nothing.
    void setChartopts(const Dict &record);
    const plot::FigurePtr &figure() const { return m_fig; }

private:
    plot::FigurePtr m_fig;
    std::function<void()> m_relayout;
};

// ---- documents ----

// What a statistical window hosts: a drawn figure with its store and item record. A kind of
// document other than the seaborn figures (a free layout shown on this window) implements it too.
class StatDocument {
public:
    virtual ~StatDocument() = default;
    // "widgettype", "figtype", "fitenabled", "figlabel".
    Dict tag;
    // The project record (rootitem, childitem, itemname).
    Dict info;

    virtual plot::FigurePtr figure() const = 0;
    virtual StatSettings &settings() = 0;
    // The figure's own tight layout.
    virtual void relayout() = 0;
    // Writes the figure into a fresh group of a figure file, with `info` as its record.
    virtual void writeGroup(const h5::Group &group, const Dict &info) = 0;
    // The drawing settings an editor starts from, and a new drawing from edited ones (nothing
    // changes when it throws). A document without settings of its own has neither: its
    // drawSettings() is nullopt and redraw throws.
    virtual std::optional<Dict> drawSettings() const { return std::nullopt; }
    virtual void redraw(const Dict &settings);
    // The sheet the figure was drawn from (relabelled), or null.
    virtual std::shared_ptr<const Sheetgrid> data() const { return nullptr; }
};

// One of the seaborn figures (isStatFigureKind).
class StatFigure : public StatDocument {
public:
    // An empty figure of the kind; ValueError for another kind.
    explicit StatFigure(const QString &figtype);
    ~StatFigure() override;

    // Draws from a sheet (a working copy is kept, its columns relabelled by statColumnLabels) and
    // the settings the dialog gave or a file held (read strictly). The regression figure takes its
    // pairs from the sheet's columns by position (X0, Y0, X1, Y1, ...) and no settings. What the
    // drawing refuses throws, leaving the document as it was.
    void draw(const Sheetgrid &sheet, const std::optional<Dict> &settings);
    // The regression figure from its X and Y columns: a single X serves every Y, X columns beyond
    // the Y columns are not drawn; the pairs are kept as a sheet of columns X0, Y0, X1, Y1, ...
    // ValueError "one X and Y must be selected at least!" before anything is drawn.
    void drawRegression(const std::vector<TvnSeriers> &x, const std::vector<TvnSeriers> &y);

    plot::FigurePtr figure() const override;
    StatSettings &settings() override;
    void relayout() override;
    void writeGroup(const h5::Group &group, const Dict &info) override;
    std::optional<Dict> drawSettings() const override;
    void redraw(const Dict &settings) override;
    std::shared_ptr<const Sheetgrid> data() const override;
    bool drawn() const { return bool(m_drawing); }
    const QString &figtype() const { return m_figtype; }
    // The grid of a pair or distribution figure (null for the others or before drawing).
    const plot::stat::StatGrid *grid() const;

    // A figure of a file's group: its kind from the group's "figtype" (or `figtype` when given),
    // its sheet from "data" and "htinfo", drawn with the stored "initdrawparm", then the stored
    // "chartopts" applied. Throws, with a message naming what is wrong, for a group that lacks
    // any of them or whose records are refused.
    static std::unique_ptr<StatFigure> read(const h5::Group &group, const QString &figtype = {});

    // A new figure of the same kind and sheet drawn with other settings (this one unchanged).
    std::unique_ptr<StatFigure> redrawn(const Dict &settings) const;
    // Swaps the drawn state with another figure's of the same kind (an undo step's state).
    void swapDrawing(StatFigure &other);

private:
    struct Drawing;
    std::unique_ptr<Drawing> build(std::shared_ptr<Sheetgrid> sheet, const std::optional<Dict> &settings,
                                   bool relabel) const;

    QString m_figtype;
    std::unique_ptr<Drawing> m_drawing;
};

}  // namespace tvn::chart
