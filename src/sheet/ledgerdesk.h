#pragma once
// Ledgerdesk: the sheet window of one workbook. The data grid pages 500 rows at a time over the
// sheet in view, the column-information grid above it names and types the columns, the sheet list
// below chooses the sheet, and the log panel shows the workbook's Markdown log. Every change the
// window makes is one sheet command pushed on its undo stack (limit 10); the views follow the
// workbook's change notifications.
#include <map>
#include <memory>
#include <optional>

#include <QAction>
#include <QCompleter>
#include <QHeaderView>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QToolBar>
#include <QUndoStack>
#include <QWidget>

#include "sheet/ledgerform.h"
#include "sheet/ribbontabs.h"
#include "sheet/sheetcommand.h"
#include "sheet/sheetmodels.h"
#include "sheet/sheetplotdata.h"
#include "sheet/sheetsteps.h"
#include "widgets/userdialogs.h"
#include "windowkinds/windowkinds.h"

namespace tvn::sheet {

// One row of the window's action table: the action's object name, its text (context
// "Ledgerdesk"), the tool bar that shows it ("toolbar", "toolbar_eval", "toolbar_sheet",
// "toolbar2", "tabtoolbar", "window" or null), the window slot it triggers, its icon and shortcut.
struct LedgerActionRow {
    const char *name;
    const char *text;
    const char *container;
    const char *slot;
    const char *icon;
    const char *shortcut;
};
const QList<LedgerActionRow> &ledgerActionTable();

// The window's tool bars: docked only at the top or the bottom, no margins.
class TableToolBar : public QToolBar {
    Q_OBJECT
public:
    explicit TableToolBar(QWidget *parent = nullptr);
};

// A 25 x 25 button held at the lower right of its parent's viewport (of the parent itself when it
// has none): paddingLeft from the right edge (negative: beyond it), paddingBottom from the bottom.
class FloatingButtonWidget : public QPushButton {
    Q_OBJECT
public:
    explicit FloatingButtonWidget(QWidget *parent = nullptr, int paddingLeft = -15, int paddingBottom = 2);
    void update_position();

    int paddingLeft;
    int paddingBottom;
};

// The data grid: one page of the sheet, fixed 100-pixel columns, no scroll bars of its own.
// Keyboard moves past either end of the page, and Ctrl+Home/Ctrl+End, cross pages through
// pageTurn (page, grid row or -1 for the page's last, column), which answers the new current cell.
class DataViewWidget : public QTableView {
    Q_OBJECT
public:
    using QTableView::edit;
    explicit DataViewWidget(QWidget *parent = nullptr);
    void setmodel(Gridsource *model);
    // Wholly selected grid rows, or nullopt.
    std::optional<QList<qsizetype>> selectedRows() const;
    // The distinct rows and columns of the selected cells, ascending, or nullopt.
    std::optional<std::pair<QList<qsizetype>, QList<qsizetype>>> selectedrect() const;
    bool navigating() const { return m_navigating; }
    // The selection is the one Select all made (Ctrl+A) and nothing changed it since: the user
    // chose every row of the sheet, of which the grid holds one page.
    bool sheetSelected() const;

    std::function<QModelIndex(int page, int row, int column)> pageTurn;
    FloatingButtonWidget *floating_button_down;
    FloatingButtonWidget *floating_button_up;

signals:
    // declared for listeners of column drags, edits and merges; the data grid sends none of them
    // (columns move in the column grid, edits go through the delegate)
    void dragdropsignal(const QList<qsizetype> &selectedcolumn, qsizetype aimcolumn);
    void datachangedsignal(const QVariantList &values);
    void joinformsignal(const QVariantList &values);

public slots:
    void selectAll() override;

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Enter commits the edit and moves one row down, as spreadsheets do.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

private:
    // where the open editor sits: committing can reset the grid, which forgets the current cell
    QPoint m_editAt{-1, -1};
    bool m_navigating = false;
    bool m_allSelected = false, m_selectingAll = false;
};

// The column-information grid; whole columns selected here are the column operations' input.
class HeaderViewWidget : public QTableView {
    Q_OBJECT
public:
    explicit HeaderViewWidget(QWidget *parent = nullptr);
    void setmodel(const std::shared_ptr<TvnTbModel> &workbook);
    // Wholly selected columns in the order they were selected, or nullopt.
    std::optional<QList<qsizetype>> selectedCols() const;
    // Where the selected columns (ascending) go when dropped before column `aim` (-1: after the
    // last) of n columns: the positions in their new order, or nullopt when nothing would move.
    static std::optional<QList<qsizetype>> movedOrder(qsizetype n, const QList<qsizetype> &selected, qsizetype aim);
    HeadeTBModel *htmodel = nullptr;
    HeaderviewDelegate *htvdelegate = nullptr;

signals:
    void dragdropsignal(const QList<qsizetype> &selectedcolumn, qsizetype aimcolumn);
    // declared for listeners of edits; the grid edits through its delegate and never sends it
    void datachangedsignal(const QVariantList &values);

protected:
    void dropEvent(QDropEvent *event) override;
};

// A horizontal header whose sections can be clicked and which keeps its layout when resized.
class MyHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit MyHeader(QWidget *parent = nullptr);

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// Draws an item view's drop indicator across the whole width of the view, so a drop between rows
// reads as a line under the whole row.
class MyStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};

// The sheet list. A sheet dragged out travels as the text "folder,kind,workbook,sheet"; a drop
// from another sheet window's list tells dropsignal, anything else dropped here is ignored.
class MyListview : public QListView {
    Q_OBJECT
public:
    explicit MyListview(QWidget *parent = nullptr);
    // The drag text of `sheet` for the window's item, or empty while the item is unknown.
    static QString dragText(const project::ItemAddress &item, const QString &sheet);
    // The window's item address (read at every drag, so a renamed item drags its new name).
    std::function<project::ItemAddress()> sheetinfo;

signals:
    void dropsignal(const QString &sheetsource);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    // The list has no scroll bars (it is one row high): the wheel scrolls it sideways.
    void wheelEvent(QWheelEvent *event) override;

private:
    void startDrag();
    bool m_pressed = false;
};

// The log viewer. Links and images of a log come from project files of other people: it follows
// no link itself and loads only built-in and inline images.
class MarkdownViewer : public QTextBrowser {
    Q_OBJECT
public:
    explicit MarkdownViewer(QWidget *parent = nullptr);
    QVariant loadResource(int type, const QUrl &name) override;
    // The log's look: the viewer's own rule, then the rules for what the Markdown renders to.
    static QString default_style();
    // Renders Markdown (tables, fenced code, raw HTML) with those rules.
    void set_markdown(const QString &markdown);
    static bool isOpenable(const QUrl &url);
};

// Built on its form: the ribbon, the two grids, their scroll bars and the sheet list go into the
// form's named layouts, the log viewer into its right-hand frame.
class Ledgerdesk : public QWidget, public ledgerform::Ui::Ledgerdraft, public windowkinds::SheetWindow {
    Q_OBJECT
public:
    // Throws std::logic_error when a row of the action table names a slot the window lacks.
    explicit Ledgerdesk(QWidget *parent = nullptr);
    ~Ledgerdesk() override;

    // windowkinds::SheetWindow
    QWidget *widget() override { return this; }
    void setinfo(const project::ItemAddress &info) override;
    void _initdataset(const std::shared_ptr<TvnTbModel> &workbook) override;
    void addsheetfromIPython(const SheetData &data) override;
    SheetSteps *sheetSteps() override { return m_steps ? &steps() : nullptr; }
    // The chart data of a Plot-menu row: the selection in the shape the row's kind takes, handed
    // on as the extraction gives it (no roles selected reaches the chart as no data).
    std::any plotData(const windowkinds::PlotRow &row) override;

    std::shared_ptr<TvnTbModel> workbook() const { return m_book; }
    // The workbook with this window's undo stack, its place set to where the data grid stands:
    // what a command is made on. Error while the window has no workbook.
    SheetSteps &steps();
    // Makes `row` of the sheet list current and shows its sheet from the first page, both bars
    // at 0, even when it was current already.
    void setselect(qsizetype row);
    void setVerticalScrollValue(int value);
    int currentgroup() const { return tbmodel ? tbmodel->currentgroup : 0; }
    void setCurrentgroup(int page);
    // reset: the sheet list and every view of the sheet in view; resetview: the views only.
    void reset();
    void resetview();
    // Appends `info`, then `log`, each when given, to the workbook's log and shows the log.
    void updatelog(const std::optional<QString> &log, const std::optional<QString> &info = std::nullopt);

    // Pushes a command; false (and nothing on the stack) when it did not take place.
    bool runCommand(std::unique_ptr<SheetCommand> command);
    QString currentsheet() const;
    // The keys of column positions.
    static QStringList mapcolindextocolname(const QList<qsizetype> &positions);
    // A chart's data from the selected columns of the sheet in view, in the shape its data kind
    // takes (the variants are the four shapes); a copy, nothing goes on the undo stack.
    PlotData getplotdata(const PlotRequest &figobj) const;
    RoleColumns get1dData(const QString &label) const;
    std::shared_ptr<Sheetgrid> getmeshplotdata() const;
    std::optional<RoleColumns> getbaseplotdata(const PlotRequest &figobj) const;
    std::shared_ptr<Sheetgrid> getsnsplotdata() const;
    // The sheet in view for the plot data; ValueError without one.
    const Sheetgrid &plotSheet() const;

    QString skinstyle;
    Dict tag;
    project::ItemAddress info;
    ToolTabwidget *tabtool;
    QToolBar *toolbar, *toolbar_eval, *toolbar_sheet, *toolbar2, *tabtoolbar, *redotolbar;
    HeaderViewWidget *htview;
    DataViewWidget *tb;
    QScrollBar *verticalScrollBar, *horizontalScrollBar;
    MyListview *sheetlistview;
    MarkdownViewer *preview;
    QUndoStack *undoStack;
    QAction *undoAction = nullptr, *redoAction = nullptr;
    Gridsource *tbmodel = nullptr;
    ListModel *listmodel = nullptr;
    EditDelegate *myDelegate = nullptr;
    std::map<QString, QAction *> actioncontainer;
    // The two column submenus (roles, then types): texts translated once, when the window is built.
    struct ColumnMenuRow {
        QString name, text, value;  // object name, text shown, what choosing it sets
    };
    struct ColumnMenu {
        QString name, title;
        QList<ColumnMenuRow> rows;
        void (Ledgerdesk::*slot)();
    };
    QList<ColumnMenu> menus;
    // The expression dialogs' completer: the function words, then every accepted expression once.
    QStandardItemModel *compModel;
    QCompleter *linecompleter;
    // The window's questions: the separator, method, value and log text asked and the log's file.
    std::shared_ptr<widgets::UserDialogs> dialogs = std::make_shared<widgets::UserDialogs>();

public slots:
    void dataviewupdate();
    void scrolltotop();
    void scrolltobottom();
    void updategroup();
    // the action table's slots
    void addsheet();
    void deletesheet();
    void copysheet();
    void sortbycolumn();
    void insertColumn();
    void deleteColumns();
    void deleteRows();
    void deletenanrows();
    void transcope();
    void valuecount();
    void splitColumn();
    void datadestribe();
    void evalCov();
    void evalCorr();
    void timesum();
    void copydata();
    void pastedata();
    void manualaddlog();
    void clearlog();
    void showlog();
    void exporttvnlog();
    // the parameter dialogs' slots
    void dataeval();
    void exprform();
    void seekswapform();
    void autofill();
    void simplestatics();
    void normalization();
    void statehopformgroup();
    void sheetpivot();
    void sheetunpivot();
    void smOLSfit();
    void retitleform();
    void stackform();
    void joinform();
    void generatesheet();
    // the views' edits
    void edittablevalue(const QVariantList &valueinfo);
    void updatetype(const QVariantList &event);
    void columndataeval(const QVariantList &event);
    void resizecolumn(int index, int oldSize, int newSize);
    void editsheetname(const QString &oldname, const QString &newname);
    void dragdropsheet(const QString &sheetsource);
    void movecolumn(const QList<qsizetype> &selectedcolumn, qsizetype aimcolumn);
    void allmenu(const QPoint &pos);
    void listviewmenu(const QPoint &pos);
    void setaslabel();
    void settypeas();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createtoolbaraction();
    void buildmenus();
    // Shows the sheet of list row `row` from its first page, both bars at 0.
    void showListRow(qsizetype row);
    // Highlights list row `row` (without showing its sheet again).
    void markListRow(qsizetype row);
    // Highlights the row of the sheet in view.
    void markShownSheet();
    // DelSheet is enabled while the workbook holds more than one sheet.
    void updateSheetActions();
    void setIcon(QAction *action, const QString &name);
    // Moves the vertical bar without turning a page.
    void setBarQuietly(int value);
    QModelIndex turnPage(int page, int row, int column);
    // Covariance or correlation of the selected columns as a new sheet named after the sheet in view.
    void addStatisticSheet(bool correlation, const QString &method);
    // The pasted text as a command; false when the text makes no table.
    bool pasteText(const QString &text);
    // The query or evaluation expression dialog, then its command.
    void askExpression(bool eval);
    QStringList columnNames() const;

    // What a step asks of this view once it has changed the workbook.
    void showStep(const SheetViewStep &step);

    std::shared_ptr<TvnTbModel> m_book;
    std::unique_ptr<SheetSteps> m_steps;
    ChangeNotifier::Subscription m_logSubscription;
    QMenu *m_contextMenu = nullptr;
    void renderlog();
    void showLogPanel(bool show);
    bool m_pagingBusy = false;
    bool m_markingList = false;
    bool m_closed = false;
};

}  // namespace tvn::sheet
