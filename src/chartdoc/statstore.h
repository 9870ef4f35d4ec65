#pragma once
// The statistical figures as documents, without widgets: the pair, distribution, violin and
// regression figures drawn from a working copy of a sheet with their drawing settings, their
// settings store ("chartopts" read from the drawn figure, "initdrawparm" the settings drawn
// with), and their group of a figure file (the sheet's data and header tables and the store's
// records), read back strictly: a group that cannot be drawn again throws and builds nothing.
//
// A figure draws once from its settings. A document holds the undo history of its edits: an edit
// of the drawing settings draws a new figure aside and swaps it in as one undo step (undo and redo
// are the same swap), an edit of the figure record applies it as one step; a refused edit throws
// and leaves neither a step nor a change, an unchanged one adds no step. drawingChanged tells the
// views, for the first run, undo and redo alike. Nothing here needs a window: a document is built,
// edited, undone, saved and drawn to a file on its own; a statistical window is a view of one.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <QVariantList>

#include "base/dict.h"
#include "core/sheetgrid.h"
#include "h5/hdf5.h"
#include "plot/figure.h"
#include "plot/statplot.h"

namespace tvn::chartdoc {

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

// The two records of a statistical figure: its drawing settings ("initdrawparm") and its
// figure-level record ("chartopts").
enum class StatRecord { Drawing, Figure };

// What a statistical window hosts: a drawn figure with its store, item record and undo history.
class StatDocument : public QObject {
    Q_OBJECT
public:
    StatDocument();
    ~StatDocument() override;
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
    // The drawing settings an editor starts from; nullopt for a document without settings of its
    // own (it cannot be drawn again).
    virtual std::optional<Dict> drawSettings() const { return std::nullopt; }
    // The sheet the figure was drawn from (relabelled), or null.
    virtual std::shared_ptr<const Sheetgrid> data() const { return nullptr; }

    QUndoStack &undoStack() { return m_undo; }
    // The record of `which` as it stands (the figure record read from the drawn figure);
    // ValueError for drawing settings of a document that has none.
    Dict record(StatRecord which);
    // One undo step putting `record` in place: new drawing settings draw a new figure, a figure
    // record is applied as StatSettings::setChartopts does. False, with no step, when it equals
    // the record in place; a refused record throws and leaves neither a step nor a change.
    // `text` names the step (a default when empty).
    bool setRecord(StatRecord which, const Dict &record, const QString &text = {});

    // Writes a figure file holding this figure alone, in the group "/" + `title` (a title with "/"
    // gives nested groups, the figure's the innermost); written beside the target and moved into
    // place, so a failure leaves the old file. Returns the path written.
    QString exportFile(const QString &path, const QString &title, const Dict &info);
    QString exportFile(const QString &path, const QString &title) { return exportFile(path, title, info); }
    // The figure as an image; the format follows the file's extension.
    void savefig(const QString &path, double dpi, bool transparent);

signals:
    // The figure was drawn again or its record changed (first run, undo or redo of an edit): a
    // view shows figure() anew.
    void drawingChanged();

protected:
    // A new drawing made aside (this document unchanged) from `settings` (nullopt: the settings
    // drawn now), with the figure record `chartopts` applied over it when given, and the function
    // that swaps it with the one in place: the step and its undo. A refused drawing throws. By
    // default a document cannot be drawn again (ValueError).
    virtual std::function<void()> drawingExchange(const std::optional<Dict> &settings,
                                                  const std::optional<Dict> &chartopts);

private:
    QUndoStack m_undo;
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
    // read in two halves: the figure of the group, not drawn yet, and its drawing. The group is
    // read and checked now (all that touches the file; it throws what read throws); the drawing
    // draws the stored sheet into the figure and applies "chartopts", touching no file, so a long
    // one can run in a drawing job.
    struct Staged {
        std::unique_ptr<StatFigure> figure;
        std::function<void()> draw;
    };
    static Staged stage(const h5::Group &group, const QString &figtype = {});

    // A new figure of the same kind and sheet drawn with other settings (this one unchanged).
    std::unique_ptr<StatFigure> redrawn(const Dict &settings) const;
    // Swaps the drawn state with another figure's of the same kind (an undo step's state).
    void swapDrawing(StatFigure &other);

protected:
    std::function<void()> drawingExchange(const std::optional<Dict> &settings,
                                          const std::optional<Dict> &chartopts) override;

private:
    struct Drawing;
    std::unique_ptr<Drawing> build(std::shared_ptr<Sheetgrid> sheet, const std::optional<Dict> &settings,
                                   bool relabel) const;

    QString m_figtype;
    std::unique_ptr<Drawing> m_drawing;
};

}  // namespace tvn::chartdoc
