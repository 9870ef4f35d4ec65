#pragma once
// The statistical figure window: one figure of a StatDocument on a canvas in a scroll area (the
// figure keeps its size and scrolls), the figure tool bar above it, both in the canvas host
// form's vertical box, and a context menu on a single right-button press (copy as SVG text or as
// a 600-dpi bitmap, refresh, export the figure file, edit). Actions, tool bar, dialogs and the
// close question are the chart windows' own (ChartWindowBase).
//
// The figure's settings dialog is asked for by figure kind through installStatSettingsDialog:
// the same dialog starts a new figure (with the kind's defaults) and edits a drawn one (with its
// settings); a kind without an installed dialog says that its editor is not available.
#include <functional>
#include <memory>
#include <optional>

#include <QMap>
#include <QPointer>
#include <QUndoStack>
#include <QWidget>

#include "base/dict.h"
#include "chart/chartwindowbase.h"
#include "chart/figtoolbar.h"
#include "chartdoc/plotdata.h"
#include "chartdoc/statstore.h"
#include "plotcanvas/canvas.h"
#include "widgets/plotholder.h"
#include "windowkinds/windowkinds.h"

class QMenu;
class QScrollArea;

namespace tvn::chart {

// ---- the settings dialogs, by figure kind ----

// What a settings dialog is opened on.
struct StatSettingsRequest {
    QString figtype;  // "SNS_PAIR", "SNS_DIS", "SNS_Violin"
    // The column choices: labels (then "None") and keys (then None).
    chartdoc::StatChoiceLists datalist;
    // A new figure: the kind's defaults (statDefaultSettings); an edit: the settings drawn.
    Dict settings;
    bool edit = false;
    // The sheet drawn from, its columns keyed by their labels (for a dialog that tries settings).
    std::shared_ptr<const Sheetgrid> sheet;
    // The new figure drawn from the settings on OK, which says why it refuses them (empty: drawn);
    // a dialog given one tries the settings through it alone. Null for an edit.
    std::function<QString(const Dict &settings)> draw;
};
// Runs the dialog modally; the settings the user accepted, nullopt on Cancel.
using StatSettingsDialog = std::function<std::optional<Dict>(QWidget *parent, const StatSettingsRequest &request)>;
// Installs (or, with an empty function, removes) the dialog of a kind.
void installStatSettingsDialog(const QString &figtype, StatSettingsDialog dialog);
// The installed dialog of a kind, or null.
const StatSettingsDialog *findStatSettingsDialog(const QString &figtype);

// ---- the window ----

class Fig2DCoreSNS : public ChartWindowBase, public Ui_BaseForm {
    Q_OBJECT
public:
    static constexpr const char *widgettype = "figure";
    static constexpr const char *figobjtype = "2D";
    static constexpr const char *figbackend = "sns";

    // An empty window of a kind, filled by loadfig; it keeps its own tag and info.
    explicit Fig2DCoreSNS(const QString &figtype = {}, QWidget *parent = nullptr);
    // A window on a drawn document (ValueError for none or an undrawn one); its tag and info are
    // the document's, so the project holds the document and the document writes what the window
    // shows.
    explicit Fig2DCoreSNS(std::shared_ptr<chartdoc::StatDocument> document, QWidget *parent = nullptr);
    ~Fig2DCoreSNS() override;

    // ---- the item ----
    QVariant rootitem() const { return info.value("rootitem"); }
    QVariant childitem() const { return info.value("childitem"); }
    QVariant itemname() const { return info.value("itemname"); }
    // KeyError when the tag has no "figtype".
    QString figtype() const;

    // ---- the parts (null before a figure is hosted) ----
    const std::shared_ptr<chartdoc::StatDocument> &document() const { return m_doc; }
    plotcanvas::FigureCanvas *canvas() const { return m_canvas; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The document's history (ValueError before a figure is hosted).
    QUndoStack &undoStack();

    // Hosts a drawn document in the window (canvas, menu, tool bar, scroll area), replacing the
    // one before; a window of its own tag and info takes the document's entries. A window over a
    // document hosts that document only (ValueError for another).
    void buildui(std::shared_ptr<chartdoc::StatDocument> document);

    // ---- ChartWindow ----
    plot::Figure *fig() override;
    void savefig(const QString &path, double dpi, bool transparent) override;
    // Writes the window alone into a figure file, in the group "/" + the window title (asks for
    // the name when empty); the path written, or empty when the dialog was cancelled. The file is
    // written beside its place and renamed, so a failed write leaves the old file; a failure
    // passes on to the caller.
    QString exporttvnfig(const QString &fname) override;
    void getsavefigIO(h5::File &store, const h5::Group &figgroup) override;
    // A window over a document is a view of it, which the project then holds; one of its own
    // records stands for its content itself.
    std::shared_ptr<project::FigureContent> content() override;
    // Draws the figure of a stored group again (no dialog); a group that cannot be drawn throws
    // and leaves the window empty.
    void loadfig(h5::File &hf, const h5::Group &figgroup) override;

    // Edits the figure's settings through its kind's dialog and draws them as one undo step of the
    // document;
    // false when nothing changed (Cancel, the same settings, a refused drawing: its message is
    // shown, the figure stays).
    bool editfigure();

public slots:
    // Bound by name from the action tables.
    void copytoAi();
    void copyasbitmap();
    void reset();
    void exportfig();
    void autoscale();
    void openParmSetDialog();

signals:
    void setsignal(bool);

protected:
    void closing() override;

private:
    void teardown();
    // Shows the document's figure anew (canvas, menu, tool bar).
    void showFigure();
    void figcustomMenu();

    void setUp();

    std::shared_ptr<chartdoc::StatDocument> m_doc;
    bool m_documentRecords = false;  // tag and info are m_doc's own
    plotcanvas::FigureCanvas *m_canvas = nullptr;
    QScrollArea *m_scroll = nullptr;
};

// A statistical figure held by the project without a window: the figure item's content writes,
// exports and draws the document itself (its "itemname" names the exported group).
std::shared_ptr<project::FigureContent> statContent(std::shared_ptr<chartdoc::StatDocument> document);
// A stored statistical figure of a kind read into a document with no window, with `info` as its
// item record (StatFigure::read: throws for a group that cannot be drawn again).
std::shared_ptr<chartdoc::StatFigure> loadStatDocument(const QString &figtype, const h5::Group &figgroup,
                                                       const Dict &info);
// loadStatDocument in two halves: the document of the group, read now, and its drawing
// (StatFigure::stage), which touches no file.
std::pair<std::shared_ptr<chartdoc::StatFigure>, std::function<void()>>
stageStatDocument(const QString &figtype, const h5::Group &figgroup, const Dict &info);

// Opens a statistical window on a ready (drawn) document; the window is titled with the tag's
// "figlabel" followed by the figure's number. The caller owns and shows it.
std::unique_ptr<Fig2DCoreSNS> openStatWindow(std::shared_ptr<chartdoc::StatDocument> document,
                                             QWidget *parent = nullptr);

// The Plot menu's road for a statistical kind: the pair, distribution and violin figures take
// `input.sheet` (the sheet in view) and ask their settings dialog, whose OK draws the figure; the
// regression figure takes the "X" and "Y" columns of `input.data`. A large drawing runs as a job
// (chart/drawjob.h): null when the user stopped it. PlotCancelled when the user cancels the
// dialog; what the drawing refuses throws with its message; nothing is left behind either way.
std::unique_ptr<Fig2DCoreSNS> launchStatFigure(const QString &figtype, const Dict &info,
                                               const chartdoc::PlotInput &input, QWidget *parent = nullptr);

}  // namespace tvn::chart
