#pragma once
// The frame of the nanopore toolbox window: the form, the status bar with its progress bar and
// stop button, the view/edit switch, the 25 actions built from one table and bound by slot name,
// the Export menu, the four tool bars, the context menus of the event list and the result table,
// and the tools of the trace plot (region selector, cursors, markers, labelled regions, arrows,
// crosshair, auto-range). The toolbox controller derives from it, supplies the slots the table
// names and the trace values the plot tools read, and calls bindActions() at the end of its
// constructor: a slot the final class lacks fails construction there.
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>

#include "base/dict.h"
#include "base/ordereddict.h"
#include "fastview/lineitems.h"
#include "fastview/traceplot.h"
#include "widgets/userdialogs.h"

class QHBoxLayout;
class QCPGraph;

namespace tvn {
class TvnTbModel;
}
namespace tvn::windowkinds {
class TvnTheme;
}  // namespace tvn::windowkinds

// The form's texts keep the context the catalogue knows them by.
namespace tvn::toolboxui {
QString formTr(const char *text, const char *disambiguation = nullptr);
}
#ifndef Q_MOC_RUN
#include "ui_toolboxmain.h"
#endif

namespace tvn::toolboxui::benchframe {

// The Export menu's class: a 10-point font, a signal nothing uses yet.
class TVNMenu : public QMenu {
    Q_OBJECT
public:
    explicit TVNMenu(QWidget *parent = nullptr);
Q_SIGNALS:
    void myMenusignal(const QString &text);
};

// The window's status bar: an empty label, the progress bar and the stop button "x" at its right
// end, never covered by temporary messages.
class DataStatusbar : public QStatusBar {
    Q_OBJECT
public:
    explicit DataStatusbar(QWidget *parent = nullptr);
    QWidget *corwidget;
    QHBoxLayout *hbox;
    QLabel *valuelabe;
    QProgressBar *progressbar;
    QPushButton *stopbatch;
public Q_SLOTS:
    void updateprogress(int value);
};

// A fixed band with a label on its first edge.
class LinearRegionLabled : public fastview::LinearRegion {
    Q_OBJECT
public:
    LinearRegionLabled(fastview::TracePlot *plot, const QString &labelame, double a, double b);
    const QString &label() const { return m_label; }

protected:
    void draw(QCPPainter *painter) override;

private:
    QString m_label;
};

}  // namespace tvn::toolboxui::benchframe

namespace tvn::toolboxui {

// One row of the action table.
struct ToolboxActionRow {
    const char *name;
    const char *text;
    const char *menu;  // object name of the menu that also holds the action, or null
    bool checkable;
    const char *slot;
    const char *icon;      // null: no icon
    const char *shortcut;  // null: none
};
const std::vector<ToolboxActionRow> &toolboxActionTable();
// The actions that start background jobs; disabled while one runs.
const QStringList &toolboxBatchActions();

class RaridovuVuzuRedUi : public QMainWindow, public Ui::nanoporeMain {
    Q_OBJECT
public:
    // `parent` is ignored: the toolbox window is always a top-level window.
    explicit RaridovuVuzuRedUi(QWidget *parent = nullptr, Dict info = {});
    ~RaridovuVuzuRedUi() override;

    // Connects every action and context-menu entry to the slot of its name on the most derived
    // class; KeyError naming the first missing slot, and nothing bound then. Called once by the
    // final class's constructor.
    void bindActions();

    // ---- state the controller uses ----
    windowkinds::TvnTheme *theme;
    QString skinstyle;
    std::function<QString(const char *context, const char *text)> translate;
    // The window's questions, file choices and notices.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();
    benchframe::DataStatusbar *statusbar = nullptr;  // replaces the form's
    QString workmodel = QStringLiteral("signalmode");
    Dict info;
    std::optional<QString> savefilename;
    QString workfolder;
    OrderedDict<QString, QMenu *> menuContainer;
    OrderedDict<QString, QAction *> actioncontainer;
    QStringList batchaction;
    QList<ToolboxActionRow> actionRows;  // the table the actions were built from
    fastview::TracePlot *pw;
    // plot tools, made by their creating calls
    QPointer<fastview::LinearRegion> lr;
    QPointer<fastview::InfiniteLine> cv1, cv2, vLine, hLine;
    QPointer<QMenu> tbcontextMenu, listcontextMenu;
    // the event-marker scatter graph the controller owns while manual splitting is on
    QPointer<QCPGraph> s1;

    QString get_folder() const { return workfolder; }
    void updatewindowTitle();
    bool editermode() const;
    void setIcon(QObject *item, const QString &ico) const;

    // ---- the visible range and item views ----
    double viewdx() const;
    double viewdy() const;
    std::pair<double, double> xaxisrange() const;
    std::pair<double, double> yaxisrange() const;
    QList<int> tbselrows() const;
    int currentsignalindex() const;

    // ---- plot tools ----
    void addselecter();
    void addcurose();
    void bringcursor1();
    void bringcursor2();
    void addsigLabel(const QString &labelame, std::pair<double, double> values);
    void addarrowlabel(const QString &labelame, std::span<const double> values);
    void addsigmarker(const QString &labelame, std::span<const double> values);
    void crosshair();

    // The trace the plot tools place items on: the controller's sample times, samples and rate.
    virtual std::span<const double> rawtime() const { return {}; }
    virtual std::span<const double> rawdata() const { return {}; }
    virtual double fs() const { return 0; }

public Q_SLOTS:
    void changeeidtmode();
    void updateprogress(int index);
    void setqss();
    void autorange();
    void bringcursors();
    void tbmenu();
    void listviewMenu();

Q_SIGNALS:
    void applytable(tvn::TvnTbModel *book, const QString &name, const tvn::Dict &info);
    void closesignal(const QString &windowId);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The titles of the console and assistant docks, in the current language.
    void retitleDocks();

private:
    void addmenu();
    void createtoolbaraction();
    void placeActions();
    std::pair<double, double> traceSpan() const;
    std::optional<std::int64_t> sampleAt(std::span<const double> values) const;

    bool m_bound = false;
};

}  // namespace tvn::toolboxui
