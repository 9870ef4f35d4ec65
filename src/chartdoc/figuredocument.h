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
#include <memory>
#include <utility>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>

#include "base/dict.h"
#include "chartdoc/chartsettings.h"
#include "h5/hdf5.h"
#include "plot/figure.h"

namespace tvn::chart {

// What a record belongs to: the figure (no axes), an axes (no element) or an element of an axes.
struct RecordTarget {
    QString axes;
    QString element;

    static RecordTarget figure() { return {}; }
    static RecordTarget ofAxes(const QString &axes) { return {axes, {}}; }
    static RecordTarget ofElement(const QString &axes, const QString &element) { return {axes, element}; }
    bool isFigure() const { return axes.isEmpty(); }
    bool isAxes() const { return !axes.isEmpty() && element.isEmpty(); }
    bool isElement() const { return !element.isEmpty(); }
    bool operator==(const RecordTarget &) const = default;
};

// Everything that makes one target look as it does, so that putting it back restores the record
// exactly: the figure's live record with the stored one, an axes' stored record (or None) with
// the record it shows, an element's record.
struct RecordSnapshot {
    Dict shown;
    QVariant stored;  // the figure's and axes' stored record; unused for elements
};

class FigureDocument;

// The state of one record command: for each target, the records to swap in next.
class RecordSwap {
public:
    RecordSwap(FigureDocument *doc, std::vector<std::pair<RecordTarget, Dict>> records)
        : m_doc(doc), m_pending(std::move(records))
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
};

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

    // A rows x cols grid with one axes per cell (the first `num` cells when num > 0): "ax0", ...
    void buildgridspec(int rows = 1, int cols = 1, int num = 0);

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
    // left out, and false without a step when none is left.
    bool setRecords(const std::vector<std::pair<RecordTarget, Dict>> &records, const QString &text);
    // Whether `record` would change what the target shows.
    bool changes(const RecordTarget &target, const Dict &record);

    // Used by the record command: what makes the target look as it does, and putting it back.
    RecordSnapshot snapshot(const RecordTarget &target);
    void restore(const RecordTarget &target, const RecordSnapshot &snap);
    // Applies a new record (checked whole first, as the settings store does).
    void applyRecord(const RecordTarget &target, const Dict &record);
    // Emits recordChanged for each target (the record command, after each of its runs).
    void announce(const std::vector<RecordTarget> &targets);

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
    // what had to be left out is returned and kept in loadProblems().
    QStringList load(const h5::Group &group);
    QStringList loadProblems() const { return m_loadProblems; }
    // The figure as an image; the format follows the file's extension.
    void savefig(const QString &path, double dpi, bool transparent);

signals:
    // A target's record changed (first run, undo or redo of a record command).
    void recordChanged(const tvn::chart::RecordTarget &target);

private:
    // What every axes shows now goes into the records, labels and limits set outside a record too.
    void takeRecords();

    plot::FigurePtr m_fig;
    Chartsettings m_settings;
    QUndoStack m_undo;
    QStringList m_loadProblems;
};

// The name of the group a figure titled `title` gets in its file: what HDF5 and PyTables take as
// a child name.
QString safeGroupName(const QString &title);

}  // namespace tvn::chart
