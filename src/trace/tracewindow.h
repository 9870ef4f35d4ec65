#pragma once
// The window of one recording: a tree of its sweeps and channels, a fast trace view of the chosen
// channel with two time cursors and a baseline and a threshold line, a playback bar, two tool bars
// and a status bar. It is the base of the recording viewer: the tool bar's actions are bound by
// slot name on the final class (bindActions), so the viewer's own operations sit in one table
// with the window's.
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "data/tracestore.h"
#include "fastview/lineitems.h"
#include "fastview/tracecurve.h"
#include "fastview/traceplot.h"
#include "trace/tracestate.h"
#ifndef Q_MOC_RUN
#include "ui_tracebench.h"
#endif
#include "widgets/databars.h"
#include "widgets/userdialogs.h"
#include "windowkinds/windowkinds.h"

namespace tvn::trace {

// One tool bar action: object name, text (also its tool tip, translated in "Tracewindow"), the
// tool bar it goes into ("toolBar" or "Analysis"), the slot it calls, its icon name (null: none)
// and its shortcut (null: none).
struct TraceActionRow {
    const char *name;
    const char *text;
    const char *bar;
    const char *slot;
    const char *icon;
    const char *shortcut;
};
const QList<TraceActionRow> &traceActionTable();

// A recording with every sweep, channel, sample array and record copied: it shares nothing with
// `source`.
std::shared_ptr<TvnSamData> deepCopy(const TvnSamData &source);
// Whether two recordings hold the same sweeps and channels, in order, with equal records and
// samples equal to the bit.
bool sameRecording(const TvnSamData &a, const TvnSamData &b);

// The cursor difference text: "{:.2f} ms" of d * 1000 up to one second, else "{:.2f} s".
QString cursorDifferenceText(double seconds);

using SweepChannel = std::pair<std::optional<QString>, std::optional<QString>>;

class Tracewindow : public QMainWindow, public windowkinds::RecordingWindow, public Ui::Tracebench {
    Q_OBJECT
    Q_PROPERTY(QString widgettype READ widgettype)
    Q_PROPERTY(QString rootitem READ rootitem)
    Q_PROPERTY(QString childitem READ childitem)
    Q_PROPERTY(QString itemname READ itemname WRITE setItemname)
public:
    explicit Tracewindow(QWidget *parent = nullptr);
    ~Tracewindow() override;

    // ---- the controller's interface -----------------------------------------------------------
    QWidget *widget() override { return this; }
    void setinfo(const project::ItemAddress &address) override;
    // Shows `datas` (the project's recording itself): a deep copy is kept for reset, the tree is
    // rebuilt, the first channel of the first sweep is drawn and the cursors are placed.
    void setmodel(const std::shared_ptr<TvnSamData> &datas) override;

    // ---- sub-window protocol -------------------------------------------------------------------
    QString widgettype() const { return tag.value(QStringLiteral("widgettype")).toString(); }
    // KeyError while the controller has not given the item's record.
    QString rootitem() const;
    QString childitem() const;
    QString itemname() const;
    // The controller renames the item through this property.
    void setItemname(const QString &name) { info.insert(QStringLiteral("itemname"), name); }

    // The visible range of the plot, in seconds and in the channel's unit.
    std::pair<double, double> xaxisrange() const;
    std::pair<double, double> yaxisrange() const;
    double viewdx() const;
    double viewdy() const;

    // A new tool bar named and titled `obname`, at least 40 x 40.
    QToolBar *addnewtoolbar(const QString &obname, Qt::ToolBarArea area = Qt::TopToolBarArea);

    // Draws the channel in view: curve, limits, labels, level lines, optionally the auto-range,
    // "idle", and a refresh of the cursor read-out and the mask.
    void updateplot(bool autoscale = true);
    void buildtree();
    // (sweep, channel) of the selected item; the channel is none for a sweep item.
    SweepChannel getcurrentTreeSelected() const;

    QString cursortext(const QString &name, const QString &pos) const;
    void addcurose();
    void updatecurosebound();
    void addlevelline(double baseline, double signalstep);
    void guessbaselineandsignal();
    // Puts the upper level line's label above it and the lower one's below, so they never overlap.
    void placeLevelLabels();

    // Whether a channel with samples is in view (actions that need data answer with a notice).
    bool hasViewData() const;

    const QList<TraceActionRow> &actionTable() const { return traceActionTable(); }

    QString skinstyle;
    Dict tag;
    Dict info;
    widgets::DataStatusbar *statusbar = nullptr;
    QToolBar *toolBarAnalysis = nullptr;
    OrderedDict<QString, QAction *> actioncontainer;
    fastview::TracePlot *pw = nullptr;
    fastview::TraceCurve *plotDataitem = nullptr;
    fastview::InfiniteLine *cv1 = nullptr;
    fastview::InfiniteLine *cv2 = nullptr;
    fastview::InfiniteLine *baselinecurose = nullptr;
    fastview::InfiniteLine *levelcurose = nullptr;

    QPushButton *btn_start = nullptr;
    QPushButton *btn_pause = nullptr;
    QLabel *s_label = nullptr;
    QComboBox *speed_Combox = nullptr;
    QList<double> speed_base{2, 1, 0.5, 0.2, 0.1, 0.05};
    QSlider *slider = nullptr;
    QTimer *timer = nullptr;
    double ptr = 0;

    std::shared_ptr<TvnSamData> backupdata;
    std::unique_ptr<Tracestate> model;
    SweepChannel currentview;

    // The message boxes of the window (tests answer them).
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    void viewstart();
    void viewpause();
    // The slider holds whole seconds; the view's left edge goes a tenth of its width past there.
    void slider_changed(int value);
    void update_view_range();
    void updateview();
    void updatecurose(tvn::fastview::InfiniteLine *ev);
    void updatelevelline(tvn::fastview::InfiniteLine *ev);
    void bringcursors();
    void extendcursor();
    void bringcursor1();
    void bringcursor2();
    void autoscale();
    void reset();

signals:
    void closeSignal(const tvn::Dict &info, const QString &title);
    void extrateSignal(const QString &name, const std::shared_ptr<tvn::TvnTbModel> &workbook, const QString &kind);
    void psdsignal(const tvn::Dict &info, const tvn::Dict &data);
    void manualSignal(const tvn::Dict &info, const tvn::Dict &data);
    void sigVisualanalysis(const tvn::Dict &figure);
    void transdatasignal(const tvn::Dict &info, const std::shared_ptr<tvn::TvnTbModel> &workbook);
    // Current-voltage results for listeners outside the window; the window itself sends its
    // current-voltage figures through sigVisualanalysis.
    void sigIVcurve(const tvn::Dict &figure);

protected:
    // The status text of a window at rest: "idle" in every interface language.
    static QString idleText();
    void showIdle();
    // Connects every action of the table to its slot on the final class. Call it once at the end
    // of the final class's constructor: a slot the class lacks is a KeyError naming it.
    void bindActions();
    void closeEvent(QCloseEvent *event) override;
    void notice(const QString &text);
    // Counts the redraws of the trace: every change of the samples in view is redrawn.
    std::uint64_t samplesVersion() const { return m_version; }

private:
    void createtoolbaraction();
    void setIcon(QAction *item, const QString &ico);
    // The tool-bar actions' texts and tooltips, in the language active when the window is built.
    void setActionTexts();
    TvnChannel *viewChannel() const;
    double lastTime() const;
    void removeCursors();
    void showMovedCursors();
    void setStatusReadout(double t1);
    bool requireData();

    std::uint64_t m_version = 0;
    bool m_bound = false;
};

}  // namespace tvn::trace
