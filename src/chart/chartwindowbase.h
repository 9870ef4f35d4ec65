#pragma once
// What the chart window and the statistical window share: the action tables (bound by name
// through the action binder, texts in the catalogue context "Fig2DCore", made and translated once
// for the window's life), the figure tool bar over a canvas, the one dialog seam, the export-path question and
// the close question (closing deletes the figure from the project, so it asks first).
#include <memory>
#include <vector>

#include <QMap>
#include <QWidget>

#include "widgets/actionbinder.h"
#include "widgets/userdialogs.h"
#include "windowkinds/windowkinds.h"

class QAction;
class QMenu;

namespace tvn::plotcanvas {
class FigureCanvas;
}  // namespace tvn::plotcanvas

namespace tvn::chart {

class FigToolbar;

// One row of a window's action table: object name, text (catalogue context "Fig2DCore"), whether
// it checks, the operation it runs and its icon's base name (none: no icon).
struct FigureActionRow {
    const char *object;
    const char *text;
    bool checkable;
    const char *slot;
    const char *icon;
};
// The figure tool bar's rows: the tool bar's operation of the name, else the window's.
const std::vector<FigureActionRow> &figureToolbarTable();

class ChartWindowBase : public QWidget, public windowkinds::ChartWindow {
    Q_OBJECT
public:
    explicit ChartWindowBase(QWidget *parent = nullptr);
    // A window whose item record (tag, info) is its document's.
    ChartWindowBase(QWidget *parent, Dict &documentTag, Dict &documentInfo);
    ~ChartWindowBase() override;

    QWidget *figureWidget() override { return this; }
    // The figure left the project: the window closes without asking.
    void itemRemoved() override;

    FigToolbar *toolbar() const { return m_toolbar; }
    QMenu *figmenu() const { return m_figmenu; }
    void setDialogs(std::shared_ptr<widgets::UserDialogs> dialogs);
    widgets::UserDialogs &dialogs() { return *m_dialogs; }

    bool closewithoutconfirm = false;
    // Every action of the window's tables by object name.
    QMap<QString, QAction *> actioncontainer;
    // The icon style the actions were made in (the resource folder and the icons' suffix).
    QString skinstyle;

protected:
    // An action of a table row that runs the window's slot of its name, registered in
    // actioncontainer and parented to `parent` (null: held by the window). KeyError when the window
    // has no such slot.
    QAction *tableAction(const FigureActionRow &row, QObject *parent);
    // The canvas menu (parented to the canvas) and the figure tool bar over `canvas`, showing the
    // actions of `menuRows` and of the tool-bar table; then "Plot Setup" at the menu's end,
    // `extraOnBar` (object names) on the tool bar and the coordinate read-out behind them. The
    // actions are made at the first call and kept for the window's life: a later call (a new
    // canvas) shows the same actions, Pan or Zoom still on when it was. KeyError for a row whose
    // slot neither the tool bar nor the window has.
    void buildFigureChrome(plotcanvas::FigureCanvas *canvas, const std::vector<FigureActionRow> &menuRows,
                           const QStringList &extraOnBar = {});
    // Removes the menu and the tool bar (the canvas goes with its own owner); the actions stay.
    void dropFigureChrome();

    // A message of the window's seam.
    void tell(const QString &title, const QString &text);
    // The path of a figure-file export: `fname`, else asked with `title` proposed; empty when the
    // question is cancelled.
    QString exportPath(const QString &fname, const QString &title);

    // Asks "Delete the current figure!" unless told not to; a yes runs closing() and closeSignal
    // once and accepts.
    void closeEvent(QCloseEvent *e) override;
    // What a window lets go of when it really closes (its history, its figure's number).
    virtual void closing() {}

    FigToolbar *m_toolbar = nullptr;
    QMenu *m_figmenu = nullptr;

private:
    // One action of the tables, with the tool bar's slot it runs (invalid: it runs the window's).
    struct TableAction {
        QAction *action;
        widgets::ActionSlot barSlot;
        bool onMenu;
    };
    void makeTableActions(const std::vector<FigureActionRow> &menuRows);
    // The row's action, registered, with no operation bound yet.
    QAction *newAction(const FigureActionRow &row, QObject *parent);

    std::shared_ptr<widgets::UserDialogs> m_dialogs;
    std::vector<TableAction> m_tableActions;               // in table order, menu rows first
    std::vector<std::unique_ptr<QAction>> m_ownedActions;  // the tool bar's, which have no parent
    bool m_closed = false;
};

}  // namespace tvn::chart
