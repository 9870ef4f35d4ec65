#pragma once
// The chart window: a figure canvas with its tool bar, the object tree (Figure, its axes, their
// elements) over a figure document. Every edit (elements added, removed or copied, axes and
// twins added or removed, figure texts, records applied, drags, zoom, pan and legend moves) is a
// step of the document's record or structural command; the tree follows the document's
// signals and the canvas redraws through the figure's stale chain. Editors of elements, axes and the whole figure are
// reached through an EditorHost, and modal questions through the window's UserDialogs seam, so tests
// answer both without a user.
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QWidget>

#include "chart/chartwindowbase.h"
#include "chart/editorhost.h"
#include "chart/figdialog.h"
#include "chart/figtoolbar.h"
#include "chartdoc/chartsettings.h"
#include "chartdoc/figuredocument.h"
#include "chartdoc/xycurve.h"
#include "plotcanvas/canvas.h"
#include "widgets/chromekit.h"
#include "windowkinds/windowkinds.h"

class QScrollArea;
class QMenu;

namespace tvn::chart {

class Fig2DCore;

// An endless run of names made one after another: prefix + 1, prefix + 2, ... Each run counts on
// its own and does not check whether a name is in use.
class NameRun {
public:
    explicit NameRun(QString prefix) : m_prefix(std::move(prefix)) {}
    QString next() { return m_prefix + QString::number(m_count++); }

private:
    QString m_prefix;
    qlonglong m_count = 1;
};
inline NameRun geneItemname(const QString &item = QStringLiteral("vline"))
{
    return NameRun(item);
}

// The atoms of a nested collection, depth first in order: lists are descended into to any depth,
// a dictionary gives its keys, texts are atoms. TypeError when `items` itself is no collection.
QVariantList flatten(const QVariant &items);

// The object tree: drags an element node ("axes,element" as text) onto an axes node or onto an
// element node, which stands for its axes.
class ChartTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit ChartTree(QWidget *parent = nullptr);
    // The payload of an element node; empty for other nodes.
    static QString payloadOf(const QTreeWidgetItem *item);
    // A drop of `payload` (the dragged node's "axes,element") from `source`: a chart tree's
    // element, taken at its drag start, goes to the current node's axes (stopcopyrtist with that
    // node's record); onto its own axes, or from any other source, it is refused.
    void acceptDrop(QObject *source, const QString &payload);
    // {"rootitem", "childitem"} of a node: (axes, element) for an element, (axes, None) for an
    // axes with elements, ("Figure", axes) for one without, ("Figure", None) for the figure node.
    static Dict recordOf(const QTreeWidgetItem *item);

signals:
    // The record of the element whose drag starts, before the drag runs.
    void startcopyrtist(const tvn::Dict &item);
    // The record of the node a chart tree's element was dropped on.
    void stopcopyrtist(const tvn::Dict &aimax);

protected:
    void startDrag(Qt::DropActions supported) override;
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dragMoveEvent(QDragMoveEvent *e) override;
    void dragLeaveEvent(QDragLeaveEvent *e) override;
    void dropEvent(QDropEvent *e) override;
};

// The window of one figure document: its canvas, tree and menus. Record edits go through the
// document's one record command; the window follows the document's changes.
class Fig2DCore : public ChartWindowBase {
    Q_OBJECT
public:
    // figsize in centimetres; the figure is made at `dpi`. What is not given the settings give
    // (chartdoc::configuredFigure; ValueError when they are no numbers, and no window is made).
    explicit Fig2DCore(QWidget *parent = nullptr);
    Fig2DCore(QWidget *parent, std::pair<double, double> figsizeCm, std::optional<double> dpi = std::nullopt);
    // The document such a window is made over.
    static std::shared_ptr<chartdoc::FigureDocument>
    newDocument(std::optional<std::pair<double, double>> figsizeCm = std::nullopt,
                std::optional<double> dpi = std::nullopt);
    // A window on a document made elsewhere (built, loaded or edited without a window).
    explicit Fig2DCore(std::shared_ptr<chartdoc::FigureDocument> document, QWidget *parent = nullptr);
    ~Fig2DCore() override;

    static constexpr const char *widgettype = "figure";
    static constexpr const char *figobjtype = "2D";
    static constexpr const char *figbackend = "mpl";

    // Fonts kept as fonts in PDF, PostScript (type 42) and SVG output.
    static void defautrcparm() { chartdoc::FigureDocument::defautrcparm(); }

    // ---- the chart's item: entries of info and tag ----
    QString rootitem() const { return info.value("rootitem").toString(); }
    QString childitem() const { return info.value("childitem").toString(); }
    QString itemname() const { return info.value("itemname").toString(); }
    QString figtype() const { return tag.value("figtype").toString(); }
    // The stored records as one map (Chartsettings::parm), and its writers (the document's).
    Dict parm() const { return m_doc->settings().parm(); }
    void setParm(const Dict &parm) { m_doc->setParm(parm); }
    void addparm(const QString &level, const Dict &parmitem) { m_doc->addparm(level, parmitem); }
    // The axes registered under `name` (KeyError for another name).
    plot::Axes *getaxobject(const QString &name) const { return m_doc->settings().axesItem(name).ax; }
    // Empties the figure, its records and its undo history; the tree shows "Figure" alone.
    void clear() { m_doc->clear(); }
    // The leaves of a nested collection, depth first (flatten).
    static QVariantList pylangs_flatten(const QVariant &a) { return flatten(a); }

    // ---- the parts ----
    chartdoc::FigureDocument &document() { return *m_doc; }
    const std::shared_ptr<chartdoc::FigureDocument> &documentPtr() const { return m_doc; }
    chartdoc::Chartsettings &settings() { return m_doc->settings(); }
    QUndoStack &undoStack() { return m_doc->undoStack(); }
    plotcanvas::FigureCanvas *canvas() const { return m_canvas; }
    QMenu *treemenu() const { return m_treemenu; }
    // The in-place text box while one is open.
    widgets::TVNTextBox *textbox() const { return m_textbox; }
    // The settings dialog once "Plot Setup" has made it; null before.
    FigWholefigtreeer *parmsetdialog() const { return m_parmsetdialog; }
    ChartTree *tree() const { return m_tree; }
    void setEditorHost(std::shared_ptr<EditorHost> host) { m_editors = std::move(host); }

    // ---- construction ----
    // The document's buildgridspec, then the tree shows what it built.
    void buildgridspec(int rows, int cols, bool build, std::optional<int> num = std::nullopt,
                       const chartdoc::FigureDocument::GridOptions &options = {});
    void buildgridspec(int, int, int) = delete;

    // ---- undoable edits (false when the edit did not take place; the reason goes to the error
    // boundary's reporter) ----
    // Registers a drawn element; returns the name it got (empty on failure).
    QString addartist(const QString &axobname, const QString &objname, chartdoc::ElementPtr obj);
    // An element `make` draws into the axes; undone, the axes gets its view back.
    QString addartist(const QString &axobname, const QString &objname,
                      const std::function<chartdoc::ElementPtr(plot::Axes *)> &make);
    bool deleteartist(const QString &axobname, const QString &objname);
    bool deleteaxes(const QString &axobname);
    // Adds the twin of an axes ("x" or "y"); its name, or empty when it exists already.
    QString addTwin(const QString &axobname, const QString &letter);
    bool applyAxesRecord(const Dict &record, const QString &axobname);
    bool applyElementRecord(const QString &axobname, const QString &objname, const Dict &record);
    bool applyChartopts(const Dict &record);
    // A copy of an element drawn into another axes; the name of the copy.
    QString copyElementTo(const QString &axobname, const QString &objname, const QString &target);

    // ---- copy and paste of elements (drag and drop in the tree uses the same path) ----
    // Takes an element as the one to paste, here and in every other chart window (the
    // process-wide element holder).
    void copyartist(const QString &axobname, const QString &objname);
    void copyartist(const Dict &item);  // {"rootitem": axes, "childitem": element}
    // Pastes the element taken last, from whichever chart it came, onto an axes of this one
    // (axes kinds must match); the holder is emptied. The copy's name, empty when none.
    QString pasteartist(const QString &target);
    QString pasteartist(const Dict &aimax);  // the axes is "rootitem", or "childitem" under "Figure"
    // Copies "axes,element" onto the axes `target`, as a drag of that node onto it does.
    QString dropElement(const QString &payload, const QString &target);

    // ---- reference lines and spans ----
    // Adds one to the axes (the axes under the mouse when empty); its name, empty when none.
    QString addGuide(const QString &kind, const QString &axobname = {});
    // The axes the mouse is over (or was over when the canvas menu opened), or empty.
    QString currentAxes() const { return m_currentAxes; }

    // ---- figure texts ----
    // Adds a figure text under a free name "text0" ... "text100" (drawn at random; past them when
    // all are taken); the name, empty on failure.
    QString addFigureText(const Dict &record);
    bool deletetext(const QString &name);
    // A double click at figure fractions (fx, fy) on an empty spot: the text dialog, then the text.
    QString addtextandnote(double fx, double fy);

    // ---- tree ----
    void treeInit();
    struct Selection {
        QString rootitem, childitem;  // axes and element of the current node ("Figure" for the root)
    };
    Selection selection() const;
    void selectElement(const QString &axobname, const QString &objname);

    // ---- data for a curve fit: "axes_element" -> the element's columns (elements without any
    // are left out) ----
    OrderedDict<QString, std::vector<chartdoc::FitColumn>> fittingColumns() const;
    // The same as the curve-fitting tool takes it: each element's first two columns as x and y.
    OrderedDict<QString, windowkinds::FitSeries> getfittingdata() override;

    // ---- records ----
    // The record an axes shows (the document's record): reading it stores nothing.
    Dict getaxparm(const QString &axobname);
    Dict getchartopts();

    // ---- ChartWindow ----
    void savefig(const QString &path, double dpi, bool transparent) override;
    QString exporttvnfig(const QString &fname) override;
    void getsavefigIO(h5::File &store, const h5::Group &figgroup) override;
    // The window is a view of its document, which the project holds.
    std::shared_ptr<project::FigureContent> content() override;
    void loadfig(h5::File &hf, const h5::Group &figgroup) override;
    plot::Figure *fig() override { return m_doc->figure(); }

    // The settings dialog, made without showing it; while shown it follows the document.
    void buildsetup();
    // The parameters the settings dialog shows: chartopts, axesparm, and artristparm keyed
    // "axes/element".
    Dict dialogParm();
    // What the settings dialog hands back: the figure record, each axes record and each element
    // record that differs from what is drawn, applied as one step; false when nothing changed
    // or a record was refused (then nothing of it stays applied).
    bool applyWholeParm(const Dict &parm);

public slots:
    // Bound by name from the action tables (a missing slot fails construction).
    void copytoAi();
    void copyasbitmap();
    void reset();
    void copyallchartopts();
    void pasteallfigsetup();
    void exportfig();
    void addinfline();
    void addinfspan();
    void openParmSetDialog();
    void autoscale();
    void expandall();
    void collapseAll();
    void clickdeleteartist();
    void clickdeleteaxes();
    void add_twinxaxis();
    void add_twinyaxis();
    void figtreecustomMenu();

protected:
    void closing() override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void addtreeaction();
    // A twin along "x" or "y" for the axes of the tree's current node, whose node is then
    // current; an axes of another kind or one twinned along that axis already is refused with a
    // warning.
    void twinFromTree(const QString &letter);
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onPick(const plotcanvas::PickEvent &e);
    void onKey(const plotcanvas::MouseEvent &e);
    void onMove(const plotcanvas::MouseEvent &e);
    void onPress(const plotcanvas::MouseEvent &e);
    void onRelease(const plotcanvas::MouseEvent &e);
    QString freeTextName(const QString &axobname = {}) const;
    class BoxText;
    void opentextbox(const QString &axobname, const QString &name);
    void updatetext(const QString &name, const BoxText &target, const Dict &before, const QString &text);
    // The figure menu at the cursor, for a single right-button press (not while panning or
    // zooming).
    void figcustomMenu(const plotcanvas::MouseEvent &e);
    QString copyInto(const chartdoc::ElementPtr &el, const QString &fromAxtype, const QString &target);
    // The limits and legend place of every axes when a press or a view change starts, and the
    // step of what moved since.
    struct ViewMark {
        QString axes;
        std::pair<double, double> xlim, ylim;
        QVariant legendLoc;
    };
    std::vector<ViewMark> markView() const;
    void recordView(const std::vector<ViewMark> &marks);
    void setUp();
    // One record edit as one step of the document; false (reported) when refused.
    bool applyRecords(const std::vector<std::pair<chartdoc::RecordTarget, Dict>> &records, const QString &text,
                      const QString &where);

    std::shared_ptr<chartdoc::FigureDocument> m_doc;
    plotcanvas::FigureCanvas *m_canvas = nullptr;
    ChartTree *m_tree = nullptr;
    QScrollArea *m_scroll = nullptr;
    QMenu *m_treemenu = nullptr;
    QPointer<FigWholefigtreeer> m_parmsetdialog;
    std::shared_ptr<EditorHost> m_editors;
    struct Drag {
        QString axes, element;  // no axes: a figure text
        Dict before;
    };
    // a reference line, span, note or figure text under the left button (Delete acts on it)
    std::optional<Drag> m_drag;
    bool m_legendHeld = false;                        // the press under way holds a legend
    std::shared_ptr<BoxText> m_textElement;           // what the open text box edits
    QPointer<widgets::TVNTextBox> m_textbox;          // the in-place text box while it is open
    bool m_pressPicked = false;                       // the press under way picked something
    std::optional<std::vector<ViewMark>> m_viewMark;  // the view when the press under way started
    QString m_currentAxes;
    NameRun m_nextline = geneItemname("infline"), m_nextspan = geneItemname("infspan");
};

// A document as the project keeps a figure without a window (FigureRecord::content): it draws and
// writes itself with its own item record (tag, info).
std::shared_ptr<project::FigureContent> documentContent(std::shared_ptr<chartdoc::FigureDocument> document);

// The element copied last in any chart window, with the kind of the axes it was drawn in; held by
// the process-wide element holder, so it outlives its window.
struct CopiedElement {
    chartdoc::ElementPtr element;
    QString axtype;
};

// The chart whose settings were copied last: its document, read at each paste, so a paste takes
// what the source shows then (closing its window keeps the document).
std::shared_ptr<chartdoc::FigureDocument> &copiedSettings();

}  // namespace tvn::chart
