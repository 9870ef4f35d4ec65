#pragma once
// One figure as a document: the engine's Figure, the settings store that names its axes and
// elements and holds their records, the figure's item record (tag, info) and the undo stack of
// its edits. Nothing here needs a window: a document is built, edited, saved, drawn to a file and
// read back on its own; a chart window is a view of one.
//
// Every record edit (an element's, an axes' or the figure's record) goes through setRecord /
// setRecords: one undo command (StepCommand<RecordSwap>) that swaps the records with the ones
// they replace, so undo and redo are the same swap. A record that is refused leaves no step and
// changes nothing; a record equal to the one in place adds no step either. recordChanged tells
// the views what changed, for the first run, undo and redo alike.
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include "base/dict.h"
#include "base/loadproblem.h"
#include "chartdoc/chartsettings.h"
#include "h5/hdf5.h"
#include "plot/figure.h"

namespace tvn::chartdoc {

// What a record belongs to: the figure (no axes), an axes (no element), an element of an axes
// or a figure text (no axes, its name in `text`).
struct RecordTarget {
    QString axes;
    QString element;
    QString text;

    static RecordTarget figure() { return {}; }
    static RecordTarget ofAxes(const QString &axes) { return {axes, {}, {}}; }
    static RecordTarget ofElement(const QString &axes, const QString &element) { return {axes, element, {}}; }
    static RecordTarget ofText(const QString &name) { return {{}, {}, name}; }
    bool isFigure() const { return axes.isEmpty() && text.isEmpty(); }
    bool isAxes() const { return !axes.isEmpty() && element.isEmpty(); }
    bool isElement() const { return !element.isEmpty(); }
    bool isText() const { return !text.isEmpty(); }
    bool operator==(const RecordTarget &) const = default;
};

// Everything that makes one target look as it does, so that putting it back restores the record
// exactly: the figure's live record with the stored one, an axes' stored record (or None) with
// the record it shows, an element's record.
struct RecordSnapshot {
    Dict shown;
    QVariant stored;            // the figure's and axes' stored record; unused for elements
    UnappliedRecord unapplied;  // the figure's and axes' record of the file kept as stored
};

class FigureDocument;

// The state of one record command: for each target, the records to swap in next.
class RecordSwap {
public:
    // With `elementsKeepTheirOwn`, an element that refuses its record keeps its own look and the
    // other records are still applied (a paste of a whole chart's settings); the refusals are
    // listed in `refused`, one "axes/element: reason" each.
    RecordSwap(FigureDocument *doc, std::vector<std::pair<RecordTarget, Dict>> records,
               bool elementsKeepTheirOwn = false, QStringList *refused = nullptr)
        : m_doc(doc), m_pending(std::move(records)), m_elementsKeepTheirOwn(elementsKeepTheirOwn), m_refused(refused)
    {
    }
    // A change already made in place (a drag, a zoom): what each target looked like before it.
    RecordSwap(FigureDocument *doc, std::vector<std::pair<RecordTarget, RecordSnapshot>> before)
        : m_doc(doc), m_other(std::move(before))
    {
    }
    // Applies the new records in order, keeping what each replaces; a refused one puts the
    // earlier ones back and passes its exception on.
    bool applyNew();
    void swap();
    qint64 heldBytes() const { return 0; }
    std::vector<RecordTarget> targets() const;

private:
    FigureDocument *m_doc;
    std::vector<std::pair<RecordTarget, Dict>> m_pending;
    std::vector<std::pair<RecordTarget, RecordSnapshot>> m_other;
    bool m_elementsKeepTheirOwn = false;
    QStringList *m_refused = nullptr;  // only read while the first run lasts
};

// Everything an axes is rebuilt from after its removal: its place, grid cells, twin, record and
// elements.
struct AxesSnapshot {
    QString name, axtype;
    Dict gsindexing;
    std::optional<std::pair<QString, QString>> twinedax;
    Dict shown;                 // the record it showed
    QVariant record;            // its stored record, or None
    UnappliedRecord unapplied;  // its record of the file kept as stored
    qsizetype position = 0;
    std::vector<ElementPtr> elements;
    std::vector<KeptElement> kept;  // the elements of the file kept as stored
};

// One change of what a figure holds; running it gives the change that takes it back.
struct StructureOp {
    enum class Kind {
        ElementIn,   // `element` into `axes` at `position` (-1: a new element, drawn, named on the way in)
        ElementOut,  // element `name` out of `axes`
        TwinIn,      // a twin of `axes` sharing the axis `name` ("x" or "y")
        AxesIn,      // the axes of `snapshot` rebuilt
        AxesOut,     // axes `axes` with its elements removed
        TextIn,      // figure text `caption` as `name` (`drawn`: on the figure already)
        TextOut,     // figure text `name` removed
    };
    Kind kind;
    QString axes, name;
    ElementPtr element;
    CaptionPtr caption;
    qsizetype position = -1;
    bool drawn = false;
    std::shared_ptr<AxesSnapshot> snapshot;
    // ElementIn, ElementOut: the limits and autoscale switches `axes` gets back after the change
    // (a new element's ElementIn: the view before it was drawn)
    // (adding an element widens an autoscaled view; taking it out again does not narrow it).
    struct View {
        std::pair<double, double> xlim, ylim;
        bool autoX = true, autoY = true;
    };
    std::optional<View> view;
    // ElementOut of an element added drawn already: an autoscaled view is fitted to what stays.
    bool rescale = false;
};

// The state of one structural command: the changes to run next, in order. A change that fails
// takes back the ones run before it and passes its exception on, so a refused edit leaves no step.
class StructureSwap {
public:
    StructureSwap(FigureDocument *doc, std::vector<StructureOp> ops) : m_doc(doc), m_ops(std::move(ops)) {}
    bool applyNew()
    {
        swap();
        return true;
    }
    void swap();
    qint64 heldBytes() const { return 0; }
    // The name the first change gave (an added element, twin or text), after the first run.
    const QString &firstName() const { return m_firstName; }

private:
    FigureDocument *m_doc;
    std::vector<StructureOp> m_ops;
    QString m_firstName;
};

// The size in centimetres and the resolution a new chart's figure takes from the settings
// ("matplotlib"/"figwidth", "figheight", "figdpi", the resolution read as a whole number);
// ValueError when one of them is no positive number.
struct FigureSetting {
    std::pair<double, double> sizeCm;
    double dpi;
};
FigureSetting configuredFigure();

class FigureDocument : public QObject {
    Q_OBJECT
public:
    // A document over a figure of `figsizeCm` centimetres at `dpi`, made after the process-wide
    // plotting settings (applyPlotSettings).
    explicit FigureDocument(std::pair<double, double> figsizeCm = {12, 10}, double dpi = 100);
    explicit FigureDocument(plot::FigurePtr fig);
    ~FigureDocument() override;

    // The process-wide plotting settings a new figure starts from: the configured style
    // ("matplotlib"/"pltstyle"), the configured rc file ("mplrcpath") over it, then the output
    // font types of defautrcparm. A style or file that fails is logged and construction goes on.
    static void applyPlotSettings();
    // Fonts kept as fonts in PDF, PostScript (type 42) and SVG output.
    static void defautrcparm();

    plot::Figure *figure() const { return m_fig.get(); }
    const plot::FigurePtr &figurePtr() const { return m_fig; }
    Chartsettings &settings() { return m_settings; }
    const Chartsettings &settings() const { return m_settings; }
    QUndoStack &undoStack() { return m_undo; }

    // The figure's item record when no window carries it: "figtype" in tag, the chart's own
    // entries in info (written as the file's "charttypes").
    Dict tag, info;

    // The grid-spec options buildgridspec hands to the figure: spacing and ratios.
    struct GridOptions {
        plot::GridLayoutParams layout;
        std::vector<double> widthRatios, heightRatios;
    };
    // Stores a rows x cols grid (replacing the one before; axes on it stay) and, with `build`,
    // builds its axes with buildaxs. Every call says whether it builds; the deleted overload
    // refuses a count given where `build` goes.
    void buildgridspec(int rows, int cols, bool build, std::optional<int> num = std::nullopt,
                       const GridOptions &options = {});
    void buildgridspec(int, int, int) = delete;
    // One axes per cell of the stored grid, row by row, "ax0", ...: the first `num` of them when
    // a count is given (one at least, as the count is tested after each axes).
    void buildaxs(int rows, int cols, std::optional<int> num = std::nullopt);

    // ---- records ----
    // The record a target shows, read from what is drawn and stored, changing neither: the
    // figure's live record with the stored entries it lacks, an axes' stored record with the
    // limits as drawn (or, without one, the record read from the axes), an element's record.
    // KeyError for a target that is not there.
    Dict record(const RecordTarget &target);
    // One undo step that puts `record` in place of the target's record; `text` names the step
    // (a default naming the target when empty). False, with no step, when the record equals the
    // one shown (for an element: each of its keys holds what is stored); a refused record throws
    // and leaves neither a step nor a change.
    bool setRecord(const RecordTarget &target, const Dict &record, const QString &text = {});
    // Several records as one step (the whole-figure editor); records equal to the ones shown are
    // left out, and false without a step when none is left. An axes record replaces the keys it
    // holds and keeps the others (an editor gives back only the sections it shows).
    bool setRecords(const std::vector<std::pair<RecordTarget, Dict>> &records, const QString &text);
    // Whether `record` would change what the target shows.
    bool changes(const RecordTarget &target, const Dict &record);
    // The records that change what their targets show, axes records completed as setRecords does.
    std::vector<std::pair<RecordTarget, Dict>>
    changedRecords(const std::vector<std::pair<RecordTarget, Dict>> &records);

    // Used by the record command: what makes the target look as it does, and putting it back.
    RecordSnapshot snapshot(const RecordTarget &target);
    void restore(const RecordTarget &target, const RecordSnapshot &snap);
    // Applies a new record (checked whole first, as the settings store does).
    void applyRecord(const RecordTarget &target, const Dict &record);
    // Emits recordChanged for each target (the record command, after each of its runs).
    void announce(const std::vector<RecordTarget> &targets);
    // One undo step for targets changed in place (a drag, a zoom, a typed text): `before` holds
    // the record each had. Targets whose record is `before` still are left out; false without a
    // step when none is left.
    bool recordInPlace(const std::vector<std::pair<RecordTarget, Dict>> &before, const QString &text);
    // The settings copied from another chart (Chartsettings::copyparm) as one record step: element
    // records between elements of the same kind by position, axes records between axes of the
    // same kind, the figure record as far as it fits. False without a step when the two charts
    // hold different numbers of axes or nothing changes. An element that refuses the record it is
    // given keeps its own and is listed in `kept` ("axes/element: reason"), as is a text note,
    // which takes none; the rest is pasted.
    bool pasteSettings(const Chartsettings::Copy &source, const QString &text, QStringList *kept = nullptr);

    // ---- the stored records as one map (Chartsettings::parm) ----
    // Stores the entries of `parm` as the figure's and the axes' stored records, as they are,
    // without drawing them ("chartopts": the figure record; "axesparm": records or None by
    // registered axes name; "artristparm" and "initdrawparm" empty, as parm() gives them, since
    // element records are kept by their elements). Everything is checked before anything is
    // stored: KeyError for another key or an axes not registered, ValueError for a value of
    // another kind. No undo step: nothing drawn changes.
    void setParm(const Dict &parm);
    // Merges `item` into the entry `level` of that map: its keys replace those of the figure
    // record ("chartopts") or the records of the axes it names ("axesparm"), the rest stays;
    // checked as setParm.
    void addparm(const QString &level, const Dict &item);
    // An empty figure: every axes, element and text leaves it and the records are emptied; the
    // undo history goes too, since no step of it has anything left to act on.
    void clear();

    // ---- structure ----
    // Each is one undo step, and one that fails throws and leaves neither a step nor a change.
    // An element drawn into an axes, registered under the first free name from `name`; the name
    // it got. On failure the element is taken off its axes again.
    QString addElement(const QString &axes, const QString &name, ElementPtr element, const QString &text = {});
    // An element `make` draws into the axes now; undone, the axes gets back the view it had
    // before (an element drawn earlier leaves its limits in the view, which undo can only refit).
    // An empty `name` registers it from the name the element gave itself.
    QString addElement(const QString &axes, const QString &name, const std::function<ElementPtr(plot::Axes *)> &make,
                       const QString &text = {});
    void removeElement(const QString &axes, const QString &name, const QString &text = {});
    // The twin of an axes sharing `letter`'s axis ("x" or "y"); its name. ValueError when it
    // exists already.
    QString addTwin(const QString &axes, const QString &letter, const QString &text = {});
    // An axes with its elements (ValueError for the only axes and for an axes with a twin).
    void removeAxes(const QString &axes, const QString &text = {});
    // A figure text drawn on this figure, registered as `name` (ValueError for a name in use).
    void addText(const QString &name, CaptionPtr caption, const QString &text = {});
    void removeText(const QString &name, const QString &text = {});
    // Used by the structural command: runs one change and returns the change that takes it back.
    StructureOp runStructure(const StructureOp &op);
    AxesSnapshot snapshotAxes(const QString &axes);

    // ---- files ----
    // Writes the figure into its (fresh, empty) group of a figure file, with the given item
    // record or the document's own.
    void writeGroup(const h5::Group &group, const Dict &tag, const Dict &info);
    void writeGroup(const h5::Group &group) { writeGroup(group, tag, info); }
    // Writes a .tvnfig holding this figure in a group named after `title`; written beside the
    // target and moved into place, so a failure leaves the old file.
    void exportFile(const QString &path, const QString &title, const Dict &tag, const Dict &info);
    void exportFile(const QString &path, const QString &title) { exportFile(path, title, tag, info); }
    // Builds the figure of a group into this empty document (ValueError when it holds axes);
    // what had to be kept as stored or left out is returned and kept in loadProblems().
    LoadProblems load(const h5::Group &group);
    // load in two halves (figfile.h stageFigureGroup): reads the group now; the drawing it returns
    // builds the figure without touching the file (in a drawing job, say) and keeps the problems.
    std::function<void()> stageLoad(const h5::Group &group);
    const LoadProblems &loadProblems() const { return m_loadProblems; }
    // After a stageLoad drawing, with the group it was staged from: the elements it could not draw
    // are kept as stored (figfile.h keepUndrawn), and their records say so.
    void keepUndrawn(const h5::Group &group);
    // The figure as an image; the format follows the file's extension.
    void savefig(const QString &path, double dpi, bool transparent);

signals:
    // A target's record changed (first run, undo or redo of a record command).
    void recordChanged(const tvn::chartdoc::RecordTarget &target);
    // Axes, elements or figure texts came or went (first run, undo or redo of a structural
    // command).
    void structureChanged();

private:
    QString pushStructure(std::vector<StructureOp> ops, const QString &text);
    void rebuildAxes(const AxesSnapshot &snap);

    // What every axes shows now goes into the records, labels and limits set outside a record too.
    void takeRecords();

    plot::FigurePtr m_fig;
    Chartsettings m_settings;
    QUndoStack m_undo;
    LoadProblems m_loadProblems;
};

// The one rule of an unchanged element or figure record: each key of `edited` holds what `shown`
// holds (an editor page gives back its own keys in its own order). An axes record is compared
// whole.
bool keepsRecord(const Dict &shown, const Dict &edited);

// The name of the group a figure titled `title` gets in its file: what HDF5 and PyTables take as
// a child name.
QString safeGroupName(const QString &title);

}  // namespace tvn::chartdoc
