/*
 * Runs the window for one workbook: a header grid above a paged data grid, a sheet list, tool bars
 * and a Markdown log. A slot gathers the selection or asks a dialog, builds a command around
 * steps() and passes it to runCommand, which pushes it on the undo stack; view changes come back
 * as viewStep signals that showStep carries out. _initdataset has to run before commands can, as
 * it supplies the workbook and the step object. Both grids read that workbook and stay aligned
 * through linked bars and equal widths. m_pagingBusy and m_markingList keep the window's own
 * scrolling and highlighting from being taken for the user's.
 */
#include "sheet/ledgerdesk.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "base/errors.h"
#include "base/fileops.h"
#include "base/pyrepr.h"
#include "base/textcontext.h"
#include "expr/expression.h"
#include "sheet/sheetclipboard.h"
#include "sheet/sheetcommands.h"
#include "sheet/sheetdescribe.h"
#include "sheet/sheetdialogs.h"
#include "widgets/actionbinder.h"
#include "widgets/chromekit.h"

namespace tvn::sheet {

namespace {

// Minimum, maximum and default section size of both grids are set to this one value, so a column
// of the header grid stands exactly over the same column of the data grid.
constexpr int kColumnWidth = 100;
// The row header's starting width in both grids, and the lower bound when resetview widens it for
// long row numbers.
constexpr int kRowHeader = 50;

// Looks texts up in the same context name that the QT_TRANSLATE_NOOP entries below are marked
// with; a different name here would leave the table's texts untranslated.
constexpr tvn::TextContext tr_{"Ledgerdesk"};

}  // namespace

// Each row gives, in order, the action's object name, its text, the container it is added to, the
// slot it calls, its icon and its shortcut. A null container, icon or shortcut means the action
// has none. The object name is also the key by which the context menus find the action, and the
// container has to be one of the names mapped in createtoolbaraction.
const QList<LedgerActionRow> &ledgerActionTable()
{
    // Built once, on the first call, and then shared by reference. QT_TRANSLATE_NOOP only marks a
    // text for extraction, so the table holds source texts and the translation is made when
    // createtoolbaraction reads them.
    static const QList<LedgerActionRow> rows = {
        {"actionAddSheet", QT_TRANSLATE_NOOP("Ledgerdesk", "NewSheet"), "toolbar2", "addsheet", "newsheet", nullptr},
        {"actionDelSheet", QT_TRANSLATE_NOOP("Ledgerdesk", "DelSheet"), "toolbar2", "deletesheet", "delete", nullptr},
        {"actionAscending", QT_TRANSLATE_NOOP("Ledgerdesk", "Ascending"), "toolbar", "sortbycolumn", "ascending",
         nullptr},
        {"actionDescending", QT_TRANSLATE_NOOP("Ledgerdesk", "Descending"), "toolbar", "sortbycolumn", "descending",
         nullptr},
        {"actioninsertcol", QT_TRANSLATE_NOOP("Ledgerdesk", "NewCol"), "toolbar", "insertColumn", "insertcolumn",
         "Ctrl+i"},
        {"actionDelCols", QT_TRANSLATE_NOOP("Ledgerdesk", "DelCols"), "toolbar", "deleteColumns", "deletecolumn",
         nullptr},
        {"actionDelRows", QT_TRANSLATE_NOOP("Ledgerdesk", "DelRows"), "toolbar", "deleteRows", "deleterow", nullptr},
        {"actionDropNanRows", QT_TRANSLATE_NOOP("Ledgerdesk", "DropNanRows"), "toolbar", "deletenanrows", "dropnan",
         nullptr},
        {"actionEval", QT_TRANSLATE_NOOP("Ledgerdesk", "Eval"), "toolbar_eval", "dataeval", "eval", nullptr},
        {"actionexprform", QT_TRANSLATE_NOOP("Ledgerdesk", "Exprform"), "toolbar", "exprform", "query", nullptr},
        {"actionfindreplace", QT_TRANSLATE_NOOP("Ledgerdesk", "Replace"), "toolbar", "seekswapform", "replace",
         nullptr},
        {"actionAutoFill", QT_TRANSLATE_NOOP("Ledgerdesk", "AutoFill"), "toolbar", "autofill", "autofill", nullptr},
        {"actionCopydata", QT_TRANSLATE_NOOP("Ledgerdesk", "CopyData"), "toolbar", "copydata", "copy", "Ctrl+C"},
        {"actionPastedata", QT_TRANSLATE_NOOP("Ledgerdesk", "Patse"), "window", "pastedata", nullptr, "Ctrl+V"},
        {"actionsimplestatics", QT_TRANSLATE_NOOP("Ledgerdesk", "Statics"), "toolbar_eval", "simplestatics", "statics",
         nullptr},
        {"actionstandard", QT_TRANSLATE_NOOP("Ledgerdesk", "Normalization"), "toolbar_eval", "normalization", "norm",
         nullptr},
        {"actionCov", QT_TRANSLATE_NOOP("Ledgerdesk", "Cov"), "toolbar_eval", "evalCov", "cov", nullptr},
        {"actionCorr", QT_TRANSLATE_NOOP("Ledgerdesk", "Corr"), "toolbar_eval", "evalCorr", "corr", nullptr},
        {"actionStatehopform", QT_TRANSLATE_NOOP("Ledgerdesk", "Statehopform"), "toolbar_eval", "statehopformgroup",
         "chain", nullptr},
        {"actionValuecount", QT_TRANSLATE_NOOP("Ledgerdesk", "Counts"), "toolbar_eval", "valuecount", "count", nullptr},
        {"actionSplitCol", QT_TRANSLATE_NOOP("Ledgerdesk", "Split"), "toolbar", "splitColumn", "split", nullptr},
        {"actionpivot", QT_TRANSLATE_NOOP("Ledgerdesk", "Pivot"), "toolbar_sheet", "sheetpivot", "pivot", nullptr},
        {"actionunpivot", QT_TRANSLATE_NOOP("Ledgerdesk", "UnPivot"), "toolbar_sheet", "sheetunpivot", "unpivot",
         nullptr},
        {"actiondestribe", QT_TRANSLATE_NOOP("Ledgerdesk", "Des"), "toolbar_eval", "datadestribe", "des", nullptr},
        {"actionolsfit", QT_TRANSLATE_NOOP("Ledgerdesk", "OLSFit"), "toolbar_eval", "smOLSfit", "ols", nullptr},
        {"actionmanualaddlog", QT_TRANSLATE_NOOP("Ledgerdesk", "Addlog"), "tabtoolbar", "manualaddlog", "log",
         "Ctrl+d"},
        {"actionclearlog", QT_TRANSLATE_NOOP("Ledgerdesk", "clearlog"), "tabtoolbar", "clearlog", "clear", nullptr},
        {"actionshowlog", QT_TRANSLATE_NOOP("Ledgerdesk", "showlog"), "tabtoolbar", "showlog", "show", nullptr},
        {"actionexportlog", QT_TRANSLATE_NOOP("Ledgerdesk", "exportlog"), "tabtoolbar", "exporttvnlog", "export",
         nullptr},
        {"actioncopysheet", QT_TRANSLATE_NOOP("Ledgerdesk", "copy sheet"), "toolbar_sheet", "copysheet", "copy",
         nullptr},
        {"actiontranscope", QT_TRANSLATE_NOOP("Ledgerdesk", "transcope"), nullptr, "transcope", nullptr, nullptr},
        {"actionretitleform", QT_TRANSLATE_NOOP("Ledgerdesk", "retitleform"), nullptr, "retitleform", nullptr, nullptr},
        {"actionconcat", QT_TRANSLATE_NOOP("Ledgerdesk", "Concat"), "toolbar_sheet", "stackform", "concat", nullptr},
        {"actionjoinform", QT_TRANSLATE_NOOP("Ledgerdesk", "Merge"), "toolbar_sheet", "joinform", "merge", nullptr},
        {"actionsynthsheetform", QT_TRANSLATE_NOOP("Ledgerdesk", "DataSheet"), "toolbar_sheet", "generatesheet",
         "createDT", nullptr},
        {"actiontimesum", QT_TRANSLATE_NOOP("Ledgerdesk", "TimeSum"), "window", "timesum", nullptr, "Alt+Q"},
    };
    return rows;
}

// --- DataViewWidget ------------------------------------------------------------------------------

DataViewWidget::DataViewWidget(QWidget *parent) : QTableView(parent)
{
    // The view lays out no bars itself: Ledgerdesk hands it bars of its own, which stand elsewhere
    // in the window's layout but still scroll this view.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Bar values count pixels here and in the header grid alike, which lets the window pass a
    // horizontal value from one grid to the other unchanged.
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setSortingEnabled(false);
    setSelectionMode(ExtendedSelection);
    setAlternatingRowColors(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setFixedWidth(kRowHeader);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setFixedHeight(30);
    // Column headings are shown by the separate header grid above, so this view's own header would
    // repeat them.
    horizontalHeader()->hide();
    setAcceptDrops(true);
    setWordWrap(true);
    // The negative padding pushes the button 20 pixels further right than the plain right-aligned
    // place; update_position shows the sum.
    floating_button_down = new FloatingButtonWidget(this, -20);
    floating_button_down->setText(QStringLiteral("\u2193"));
    floating_button_up = new FloatingButtonWidget(this, -20, 28);
    floating_button_up->setText(QStringLiteral("\u2191"));
}

// Sets the model and fixes the section sizes. The order matters: QTableView creates a new
// selection model inside setModel, so the connection to selectionChanged has to follow it, and
// callers that connect to the selection model have to do so after this call.
void DataViewWidget::setmodel(Gridsource *model)
{
    setModel(model);
    QHeaderView *h = horizontalHeader();
    h->setMinimumSectionSize(kColumnWidth);
    h->setMaximumSectionSize(kColumnWidth);
    h->setDefaultSectionSize(kColumnWidth);
    h->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A selection change made outside selectAll ends the "whole sheet" state, for instance a click
    // on one cell after Ctrl+A.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selectingAll)
            m_allSelected = false;
    });
}

// Records that the whole sheet is meant, although the view can select just the page it holds. The
// base call raises selectionChanged, whose handler would clear m_allSelected, so m_selectingAll
// shields that call and the flag is set after it.
void DataViewWidget::selectAll()
{
    m_selectingAll = true;
    QTableView::selectAll();
    m_selectingAll = false;
    m_allSelected = true;
}

// Lets copydata tell Ctrl+A from a block of cells that happens to cover the page; it asks this
// before selectedrect.
bool DataViewWidget::sheetSelected() const
{
    // a page turn resets the model, which clears the selection without a signal
    return m_allSelected && selectionModel() && selectionModel()->hasSelection();
}

// Reports the rows in which the whole row is selected, as row numbers of the page in view and in
// the selection's own order. Callers have to map them with realindex before using them on the
// sheet. With none selected the result is nullopt, never an empty list.
std::optional<QList<qsizetype>> DataViewWidget::selectedRows() const
{
    if (!selectionModel())
        return std::nullopt;
    QList<qsizetype> rows;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        rows << i.row();
    if (rows.isEmpty())
        return std::nullopt;
    return rows;
}

// Gives the rows and the columns touched by the selected cells, each list sorted and without
// repeats, so front() of both is the top left corner. Cells (2,1), (2,3) and (0,1) give rows 0, 2
// and columns 1, 3. The rows count within the page in view. With nothing selected the result is
// nullopt, so neither list is ever empty.
std::optional<std::pair<QList<qsizetype>, QList<qsizetype>>> DataViewWidget::selectedrect() const
{
    if (!selectionModel())
        return std::nullopt;
    QList<qsizetype> rows, cols;
    for (const QModelIndex &i : selectionModel()->selectedIndexes()) {
        rows << i.row();
        cols << i.column();
    }
    if (rows.isEmpty())
        return std::nullopt;
    // One selected row contributes an index for each of its cells, so both lists hold repeats
    // until they are sorted and thinned; std::unique removes only neighbours and needs the sort
    // first.
    for (QList<qsizetype> *l : {&rows, &cols}) {
        std::sort(l->begin(), l->end());
        l->erase(std::unique(l->begin(), l->end()), l->end());
    }
    return std::pair{rows, cols};
}

// The keys turn the page themselves: a turn at the bar's end would put the next typed value in a row not chosen.
QModelIndex DataViewWidget::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The index returned from here becomes the current cell, so a page turn has to hand back an
    // index of the new page, which pageTurn does. Without a Gridsource, a pageTurn callback or any
    // column, the keys act as in a plain table.
    auto *grid = qobject_cast<Gridsource *>(model());
    const QModelIndex current = currentIndex();
    if (grid && pageTurn && grid->columnCount() > 0) {
        const int page = grid->currentgroup, last = int(grid->groups()) - 1, rows = grid->rowCount();
        const int col = std::max(current.column(), 0);
        const bool ctrl = modifiers & Qt::ControlModifier;
        // Ctrl+Home goes to the first cell of the sheet, not of the page.
        if (ctrl && action == MoveHome)
            return pageTurn(0, 0, 0);
        // Row -1 stands for the last row of the target page. It is left to turnPage to resolve,
        // since that page may have another number of rows than the one in view.
        if (ctrl && action == MoveEnd)
            return pageTurn(std::max(last, 0), -1, grid->columnCount() - 1);
        // The page turns only when the current cell is already on the edge row. With 3 pages, Down
        // on the last row of page 0 asks for page 1, row 0, same column; Up from there asks for
        // page 0, row -1. On the first and the last page of the sheet the base class handles the
        // edge.
        const bool atBottom = current.isValid() && current.row() == rows - 1;
        const bool atTop = current.isValid() && current.row() == 0;
        if ((action == MoveDown || action == MovePageDown) && atBottom && page < last)
            return pageTurn(page + 1, 0, col);
        if ((action == MoveUp || action == MovePageUp) && atTop && page > 0)
            return pageTurn(page - 1, -1, col);
    }
    return QTableView::moveCursor(action, modifiers);
}

// The flag spans the whole base call, in which the view moves the current cell and scrolls to it.
// updategroup checks it and leaves the page alone, while the turns asked for in moveCursor go
// through pageTurn and still take place.
void DataViewWidget::keyPressEvent(QKeyEvent *event)
{
    // scrolling to the key's cell turns no page: a turn would put the next typed value on another sheet row
    m_navigating = true;
    QTableView::keyPressEvent(event);
    m_navigating = false;
}

// Makes Enter in an editor move one row down. Qt's delegate reports Enter with the
// SubmitModelCache hint; other hints, such as those for Tab, go to the base class unchanged. For
// Enter the base class gets NoHint and only closes the editor, after which the move is made here.
void DataViewWidget::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    const bool enter = hint == QAbstractItemDelegate::SubmitModelCache;
    QTableView::closeEditor(editor, enter ? QAbstractItemDelegate::NoHint : hint);
    if (enter && model() && m_editAt.y() >= 0) {
        // The cell is found again by its stored position, with x as the column and y as the row.
        // Committing the value may have reset the model, which makes an index kept from before the
        // edit invalid.
        const QModelIndex at = model()->index(m_editAt.y(), m_editAt.x());
        if (at.isValid())
            setCurrentIndex(at);
        // through the key path, so the last row of a page turns to the next page with the current
        // cell on the row below the edit, where the next typed value belongs
        QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
        keyPressEvent(&down);
    }
}

// Qt calls this for many events that open no editor, and then it returns false. Recording the
// position only on success keeps m_editAt on the cell really being edited, which closeEditor
// needs.
bool DataViewWidget::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool opened = QTableView::edit(index, trigger, event);
    if (opened)
        m_editAt = QPoint(index.column(), index.row());
    return opened;
}

// The base class goes first, so that the viewport has its new size when the buttons are placed by
// it.
void DataViewWidget::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    floating_button_down->update_position();
    floating_button_up->update_position();
}

MyHeader::MyHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
}

void MyHeader::resizeEvent(QResizeEvent *) {}

// Draws the drop marker of an item view across the full width of the widget instead of one cell.
// The option is const and shared with the caller, so a copy is widened. A null rectangle, which
// means there is no marker to show, and the other elements pass through as they are.
void MyStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                            const QWidget *widget) const
{
    if (element == PE_IndicatorItemViewItemDrop && !option->rect.isNull()) {
        QStyleOption wide(*option);
        wide.rect.setLeft(0);
        if (widget)
            wide.rect.setRight(widget->width());
        QProxyStyle::drawPrimitive(element, &wide, painter, widget);
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

TableToolBar::TableToolBar(QWidget *parent) : QToolBar(parent)
{
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    setContentsMargins(0, 0, 0, 0);
}

// Both paddings are distances inward from the right and the bottom edge, despite the first one's
// name; a negative value moves the button outward. The button stays unplaced until update_position
// is called.
FloatingButtonWidget::FloatingButtonWidget(QWidget *parent, int left, int bottom)
    : QPushButton(parent), paddingLeft(left), paddingBottom(bottom)
{
    setFixedSize(25, 25);
}

// Places the button at the lower right. For a viewport 800 wide and a left padding of -20, x is
// 800 - 25 + 20 = 795. This is in the parent's coordinates, where a 50-pixel row header shifts the
// viewport to 50 through 850, so the button covers 795 to 820 and stays over the cells.
void FloatingButtonWidget::update_position()
{
    QWidget *owner = parentWidget();
    if (!owner)
        return;
    // taken from the viewport's size alone, in the parent's coordinates
    const auto *area = qobject_cast<QAbstractScrollArea *>(owner);
    const QRect ref = area ? area->viewport()->rect() : owner->rect();
    // Before the parent has a size there is nothing to align to, so the button stays where it is
    // until the next resize.
    if (ref.isNull())
        return;
    setGeometry(ref.width() - width() - paddingLeft, ref.height() - height() - paddingBottom, width(), height());
}

// --- HeaderViewWidget ----------------------------------------------------------------------------

HeaderViewWidget::HeaderViewWidget(QWidget *parent) : QTableView(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionMode(ExtendedSelection);
    // Whole columns are selected from any header cell. selectedCols depends on this, as it reports
    // just the columns that are selected completely.
    setSelectionBehavior(SelectColumns);
    setContextMenuPolicy(Qt::CustomContextMenu);
    verticalHeader()->setFixedWidth(kRowHeader);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setFixedHeight(30);
    setObjectName(QStringLiteral("headertableview"));
    setSortingEnabled(false);
    // The view starts the drag itself, but dropEvent does not call the base class, so Qt moves no
    // data in the model; the move becomes an undoable command in Ledgerdesk::movecolumn.
    setDragDropMode(InternalMove);
    setDragDropOverwriteMode(false);
}

// Turns a drop into a request with the dragged columns and the column under the pointer. Drags
// from other widgets are ignored. A drop to the right of the last column finds no index, so its
// column is -1, which movedOrder takes as "to the end".
void HeaderViewWidget::dropEvent(QDropEvent *event)
{
    if (event->source() != this || !selectionModel())
        return;
    QList<qsizetype> cols;
    for (const QModelIndex &i : selectionModel()->selectedIndexes())
        cols << i.column();
    // Each header row of a selected column yields an index, so a column appears several times.
    // Sorting also makes the dragged columns keep their order from left to right, whatever order
    // they were clicked in.
    std::sort(cols.begin(), cols.end());
    cols.erase(std::unique(cols.begin(), cols.end()), cols.end());
    if (cols.isEmpty())
        return;
    emit dragdropsignal(cols, indexAt(event->position().toPoint()).column());
}

// Works out the new column order, where entry k is the old position of the column that ends up at
// k. The selected columns are taken out and put back as one group in front of aim. With n = 5,
// selected {1, 2} and aim 4, rest is {0, 3, 4} and the result {0, 3, 1, 2, 4}; with aim -1 it is
// {0, 3, 4, 1, 2}. The result is nullopt when nothing would move.
std::optional<QList<qsizetype>> HeaderViewWidget::movedOrder(qsizetype n, const QList<qsizetype> &selected,
                                                             qsizetype aim)
{
    // A drop onto one of the dragged columns names no new place, and aim would not be found in
    // rest below.
    if (selected.isEmpty() || aim == selected.front() || selected.contains(aim))
        return std::nullopt;
    QList<qsizetype> rest, order;
    for (qsizetype c = 0; c < n; ++c)
        if (!selected.contains(c))
            rest << c;
    if (aim < 0) {
        order = rest + selected;
    } else {
        const qsizetype i = rest.indexOf(aim);
        // An aim at or beyond n is not in rest, so the drop is refused rather than guessed at.
        if (i < 0)
            return std::nullopt;
        order = rest.mid(0, i) + selected + rest.mid(i);
    }
    // An order equal to the present one is reported as no move, so that no empty step lands on the
    // undo stack. Dragging column 1 in front of column 2 gives 0, 1, 2 and so on, which ends in
    // nullopt.
    for (qsizetype c = 0; c < order.size(); ++c)
        if (order[c] != c)
            return order;
    return std::nullopt;
}

// Creates the header model and its delegate as children of this view and keeps both pointers,
// because the window resets the model and connects to the delegate's signals. Those connections
// can therefore be made only after this call.
void HeaderViewWidget::setmodel(const std::shared_ptr<TvnTbModel> &workbook)
{
    htmodel = new HeadeTBModel(workbook, this);
    setModel(htmodel);
    htvdelegate = new HeaderviewDelegate(this);
    setItemDelegate(htvdelegate);
    QHeaderView *h = horizontalHeader();
    h->setMinimumSectionSize(kColumnWidth);
    h->setMaximumSectionSize(kColumnWidth);
    h->setDefaultSectionSize(kColumnWidth);
    h->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(28);
}

// Reports the fully selected columns in the selection's own order, which need not run from left to
// right. The result is nullopt when none is selected, so a caller that has a value may use front()
// without checking for an empty list.
std::optional<QList<qsizetype>> HeaderViewWidget::selectedCols() const
{
    if (!selectionModel())
        return std::nullopt;
    QList<qsizetype> cols;
    for (const QModelIndex &i : selectionModel()->selectedColumns())
        cols << i.column();
    if (cols.isEmpty())
        return std::nullopt;
    return cols;
}

// --- MyListview ----------------------------------------------------------------------------------

MyListview::MyListview(QWidget *parent) : QListView(parent)
{
    // The default name of a list. Ledgerdesk gives its own list the name "sheetlistview", and
    // dropEvent accepts drags only from a source that carries that name.
    setObjectName(QStringLiteral("sheetlist"));
    setDragDropMode(DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setSelectionMode(SingleSelection);
    // a name is renamed by a double click only: a key typed on the list never opens its editor
    setEditTriggers(DoubleClicked);
}

// Builds the address of a sheet as four fields joined by commas: root item, child item, item and
// sheet. Ledgerdesk::dragdropsheet splits the text at the commas and takes exactly four fields.
// Without an item name or a sheet name the text is empty, and startDrag then starts nothing.
QString MyListview::dragText(const project::ItemAddress &item, const QString &sheet)
{
    if (item.itemname.isEmpty() || sheet.isEmpty())
        return {};
    return QStringList{item.rootitem, item.childitem, item.itemname, sheet}.join(u',');
}

// The base class goes first, because it makes the pressed row the current one and startDrag reads
// the sheet's name from the current row.
void MyListview::mousePressEvent(QMouseEvent *event)
{
    QListView::mousePressEvent(event);
    m_pressed = event->button() == Qt::LeftButton;
}

// Starts one drag per press. m_pressed is cleared before startDrag, since the drag runs its own
// event loop and a further move must not start a second one. The base handler is not called, so
// the view's own drag does not compete with this one.
void MyListview::mouseMoveEvent(QMouseEvent *event)
{
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        m_pressed = false;
        startDrag();
    }
}

// The sheet's address is asked for through the sheetinfo callback at the moment of the drag, so it
// reflects an address set after the list was built. Without the callback or a current row no drag
// starts.
void MyListview::startDrag()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !sheetinfo)
        return;
    const QString text = dragText(sheetinfo(), current.data().toString());
    if (text.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setText(text);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // The outcome is not read and nothing is removed afterwards: the sheet stays in its own
    // workbook, and the receiving window adds a copy. The drag object owns the mime data, and Qt
    // disposes of the drag once it is finished.
    drag->exec(Qt::MoveAction);
}

// Text is all that is checked here; whether the drag comes from another sheet list is decided on
// the drop.
void MyListview::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// The base handler would ask the list's model whether it takes a drop at this place. Leaving it
// out lets the answer given in dragEnterEvent stand while the pointer moves.
void MyListview::dragMoveEvent(QDragMoveEvent *) {}

// Scrolls the one-row list sideways with an ordinary wheel; a sideways delta is preferred when
// there is one. Multiplying before dividing keeps small deltas: 40 units with 3 lines and a single
// step of 10 give 40 * 3 * 10 / 120 = 10 pixels, where 40 / 120 alone would be 0.
void MyListview::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int steps = delta.x() != 0 ? delta.x() : delta.y();
    QScrollBar *bar = horizontalScrollBar();
    // the wheel reaches sheets beyond the bar; one notch (120) moves as many steps as the desktop's wheel setting
    bar->setValue(bar->value() - steps * QApplication::wheelScrollLines() * bar->singleStep() / 120);
    event->accept();
}

// A drag from another program has no source object, so the cast gives null and the drop is
// ignored, as is a drop on the list it came from. The text is passed on unread; dragdropsheet
// takes it apart.
void MyListview::dropEvent(QDropEvent *event)
{
    const auto *source = qobject_cast<const MyListview *>(event->source());
    if (!source || source == this || source->objectName() != u"sheetlistview")
        return;
    emit dropsignal(event->mimeData()->text());
}

// --- MarkdownViewer ------------------------------------------------------------------------------

namespace {

// These rules style the viewer as a widget, while kDocumentRules below style the elements of the
// text in it; set_markdown applies the second set to the document.
const char kViewerRule[] = "QTextBrowser { font-family: Consolas, 'Courier New', monospace; font-size: 12pt; "
                           "background-color: #fdfdfd; padding: 10px; border: 1px solid #ccc; }";
const char kDocumentRules[] = "h1 { color: #2c3e50; }\n"
                              "h2 { color: #34495e; }\n"
                              "code { background-color: #f2f2f2; padding: 2px 4px; border-radius: 4px; }\n"
                              "pre { background-color: #f8f8f8; padding: 10px; border-radius: 4px; }\n"
                              "table { border-collapse: collapse; width: 100%; }\n"
                              "th, td { border: 1px solid #aaa; padding: 6px; }\n";

// A fitting report's title carries the names of its data as they are ("## Fitting Report (a&b)");
// rendered as markup, a name could open a tag or an entity and hide the rest of the log, so its
// punctuation is escaped and the name reads as written.
QString literalReportTitles(const QString &markdown)
{
    // The multiline option makes ^ and $ match at each line of the log. The greedy group runs to
    // the last closing bracket of the line, so a data name with brackets of its own is captured
    // whole.
    static const QRegularExpression title(QStringLiteral("^## Fitting Report \\((.*)\\)$"),
                                          QRegularExpression::MultilineOption);
    QString out;
    qsizetype done = 0;
    // Copies the text between titles unchanged and rewrites just the captured names. done marks
    // the end of what has been copied, so a title's closing bracket comes with the next piece. "##
    // Fitting Report (a&b)" becomes "## Fitting Report (a\&b)".
    for (auto it = title.globalMatch(markdown); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += markdown.mid(done, m.capturedStart(1) - done);
        for (const QChar c : m.capturedView(1)) {
            // Markdown lets a backslash escape ASCII punctuation only; in front of any other
            // character the backslash itself would be displayed. Qt sorts signs such as < and |
            // under symbols, so both classes are tested.
            if (c.unicode() < 128 && (c.isPunct() || c.isSymbol()))
                out += QLatin1Char('\\');
            out += c;
        }
        done = m.capturedEnd(1);
    }
    return out + markdown.mid(done);
}

}  // namespace

MarkdownViewer::MarkdownViewer(QWidget *parent) : QTextBrowser(parent)
{
    // With links opened by the browser itself, a click would replace the log with the link's
    // target. Turned off, a click just emits anchorClicked, and the handler below passes on the
    // schemes isOpenable accepts.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setReadOnly(true);
    setStyleSheet(QString::fromLatin1(kViewerRule));
    connect(this, &QTextBrowser::anchorClicked, this, [](const QUrl &url) {
        if (isOpenable(url))
            QDesktopServices::openUrl(url);
    });
}

QString MarkdownViewer::default_style()
{
    return QString::fromLatin1(kViewerRule) + QLatin1Char('\n') + QString::fromLatin1(kDocumentRules);
}

// Converts the log in two passes, from Markdown to HTML in a scratch document and from HTML into
// the viewer. The whole log is rendered again on each call.
void MarkdownViewer::set_markdown(const QString &markdown)
{
    // widget style sheets do not reach rich text: the element rules go to the document, which
    // applies them to the HTML the Markdown becomes (no resource is loaded on the way)
    QTextDocument rendered;
    rendered.setMarkdown(literalReportTitles(markdown));
    // This has to come before setHtml, as a default style sheet affects only HTML that is set
    // after it.
    document()->setDefaultStyleSheet(QString::fromLatin1(kDocumentRules));
    setHtml(rendered.toHtml());
}

// Decides which clicked links leave the program: web and mail addresses. A relative link has an
// empty scheme and a local file has "file", so clicking either does nothing.
bool MarkdownViewer::isOpenable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// Limits what rendering the log may load to built-in resources and data embedded in the text. For
// any other scheme an empty value is returned, so an image that names a file or a web address is
// not fetched.
QVariant MarkdownViewer::loadResource(int type, const QUrl &name)
{
    const QString scheme = name.scheme().toLower();
    if (scheme == u"qrc" || scheme == u"data")
        return QTextBrowser::loadResource(type, name);
    return {};
}

// --- Ledgerdesk ----------------------------------------------------------------------------------

Ledgerdesk::Ledgerdesk(QWidget *parent) : QWidget(parent)
{
    if (const QString icon = QStringLiteral(":/blue/data_sheet_blue.svg"); QFile::exists(icon))
        setWindowIcon(QIcon(icon));
    // Read before the first call of setIcon, which builds its file names from it. Without a
    // parent, or with a parent that lacks the property, the blue set is used.
    skinstyle = parent ? parent->property("skinstyle").toString() : QString();
    if (skinstyle.isEmpty())
        skinstyle = QStringLiteral("blue");

    // Creates the layouts, the splitter and the frame that the rest of the constructor fills, so
    // it has to come first.
    setupUi(this);

    tabtool = new ToolTabwidget;
    toolbar = new TableToolBar;
    toolbar_eval = new TableToolBar;
    toolbar_sheet = new TableToolBar;
    for (QToolBar *bar : {toolbar, toolbar_eval, toolbar_sheet}) {
        bar->setMinimumHeight(40);
        bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    tabtool->addtoolbar(toolbar, tr_("Data"));
    tabtool->addtoolbar(toolbar_eval, tr_("Eval"));
    tabtool->addtoolbar(toolbar_sheet, tr_("Sheet"));
    // These two bars belong to tabtool; the window keeps pointers to them so that the undo actions
    // and the action table can add to them.
    redotolbar = tabtool->redotolbar;
    tabtoolbar = tabtool->tabtoolbar;
    verticalLayout_toolbar->addWidget(tabtool);

    htview = new HeaderViewWidget(this);
    htview->setFixedHeight(152);
    verticalLayout_table->addWidget(htview);
    tb = new DataViewWidget(this);
    tb->setObjectName(QStringLiteral("DataTable"));
    verticalLayout_table->addWidget(tb);
    verticalScrollBar = new QScrollBar(Qt::Vertical, this);
    verticalScrollBar->setObjectName(QStringLiteral("verticalScrollBar"));
    verticalScrollBar->setFixedWidth(15);
    // The view takes this bar as its own, setting its range and following its value, and the next
    // line places it in a separate layout. The same is done with the horizontal bar further down.
    tb->setVerticalScrollBar(verticalScrollBar);
    verticalLayout_scrool->addWidget(verticalScrollBar);

    auto *viewvbox = new QHBoxLayout;
    viewvbox->setSpacing(5);
    viewvbox->setContentsMargins(0, 0, 0, 0);
    sheetlistview = new MyListview(this);
    // Replaces the list's default name. MyListview::dropEvent in other windows recognises the
    // source of a drag by exactly this name.
    sheetlistview->setObjectName(QStringLiteral("sheetlistview"));
    sheetlistview->setFlow(QListView::LeftToRight);
    sheetlistview->setFixedHeight(25);
    sheetlistview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheetlistview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sheetlistview->setContextMenuPolicy(Qt::CustomContextMenu);
    sheetlistview->setTextElideMode(Qt::ElideRight);
    sheetlistview->setItemDelegate(new ListDelegate(sheetlistview));
    viewvbox->addWidget(sheetlistview, 1);
    toolbar2 = new TableToolBar(this);
    toolbar2->setMinimumHeight(25);
    toolbar2->setContentsMargins(0, 0, 0, 0);
    viewvbox->addWidget(toolbar2);
    horizontalScrollBar = new QScrollBar(Qt::Horizontal, this);
    horizontalScrollBar->setMinimumWidth(200);
    horizontalScrollBar->setMaximumWidth(300);
    tb->setHorizontalScrollBar(horizontalScrollBar);
    viewvbox->addWidget(horizontalScrollBar);
    verticalLayoutHS->addLayout(viewvbox);

    preview = new MarkdownViewer(frame);
    horizontalLayout_3->addWidget(preview);
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);

    tag.insert(QStringLiteral("widgettype"), QStringLiteral("Table"));
    tag.insert(QStringLiteral("fitenabled"), true);

    undoStack = new QUndoStack(this);
    // Ten steps can be undone. Qt accepts a limit only while the stack is empty, so it is set
    // before any command can be pushed.
    undoStack->setUndoLimit(10);
    QAction *undo = undoAction = undoStack->createUndoAction(this, QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    setIcon(undo, QStringLiteral("undo"));
    QAction *redo = redoAction = undoStack->createRedoAction(this, QStringLiteral("Redo"));
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));
    setIcon(redo, QStringLiteral("redo"));
    // A shortcut with this context works only within the widgets the action is added to. The tool
    // bar alone would confine it to the bar, so each action is added to the window as well.
    for (QAction *a : {undo, redo}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        redotolbar->addAction(a);
        addAction(a);
    }

    connect(htview, &QWidget::customContextMenuRequested, this, &Ledgerdesk::allmenu);
    connect(htview, &HeaderViewWidget::dragdropsignal, this, &Ledgerdesk::movecolumn);
    connect(tb, &QWidget::customContextMenuRequested, this, &Ledgerdesk::allmenu);
    connect(sheetlistview, &QWidget::customContextMenuRequested, this, &Ledgerdesk::listviewmenu);
    connect(sheetlistview, &MyListview::dropsignal, this, &Ledgerdesk::dragdropsheet);
    // Both callbacks capture this window. The address is read when a drag starts, so a later
    // setinfo is respected, and pageTurn gives the grid its way to turn pages without knowing the
    // window.
    sheetlistview->sheetinfo = [this] { return info; };
    tb->pageTurn = [this](int page, int row, int column) { return turnPage(page, row, column); };
    compModel = new QStandardItemModel(this);
    // The completion list starts with the function names the expression code offers; askExpression
    // adds the expressions the user enters.
    for (const QString &name : expr::offeredFunctionNames())
        compModel->appendRow(new QStandardItem(name));
    linecompleter = new QCompleter(compModel, this);
    linecompleter->setFilterMode(Qt::MatchContains);
    linecompleter->setCompletionMode(QCompleter::PopupCompletion);
    // Needs the tool bars made above, which it fills. The context menus later take their actions
    // from the container it builds.
    createtoolbaraction();
    buildmenus();
}

// Stores descriptions of the two column submenus, not the menus themselves; allmenu builds widgets
// from them each time it opens. Each row holds an object name, the text shown and the value the
// slot receives, so a label's text can be translated while its value stays fixed.
void Ledgerdesk::buildmenus()
{
    ColumnMenu labels{QStringLiteral("menuSetlabel"), tr_("Set Label As"), {}, &Ledgerdesk::setaslabel};
    for (const char *role : {"X", "Y", "Z", "yerr", "xerr", "color", "size", "label", "weights"})
        labels.rows.append(
            {QStringLiteral("actionsetas%1").arg(QLatin1StringView(role)), tr_(role), QString::fromLatin1(role)});
    // type names read the same in every language
    ColumnMenu types{QStringLiteral("menuSettype"), tr_("Set Type As"), {}, &Ledgerdesk::settypeas};
    for (const auto &[name, type] : {std::pair{"actionsettypeobject", "object"},
                                     {"actionsettypeint", "int64"},
                                     {"actionsettypefloat", "float64"},
                                     {"actionsettypetime", "datetime64"},
                                     {"actionsettypebool", "bool"}})
        types.rows.append({QString::fromLatin1(name), QString::fromLatin1(type), QString::fromLatin1(type)});
    menus = {labels, types};
}

Ledgerdesk::~Ledgerdesk()
{
    // the stack empties itself as it goes, after the list it would highlight in
    disconnect(undoStack, nullptr, this, nullptr);
}

// Looks for the icon under the current skin's name, which appears twice in the path: skin "blue"
// and name "undo" give ":/blue/undo_blue.svg".
void Ledgerdesk::setIcon(QAction *action, const QString &name)
{
    // icon sets without this name leave the action text-only
    const QString path = QStringLiteral(":/%1/%2_%1.svg").arg(skinstyle, name);
    if (QFile::exists(path))
        action->setIcon(QIcon(path));
}

// Builds one action per table row, binds it to the slot named there, and files it by object name
// in actioncontainer. The context menus and updateSheetActions look actions up by that name, so
// renaming a row means changing those lookups too.
void Ledgerdesk::createtoolbaraction()
{
    // Translates the container names of the table into widgets. "window" adds the action to this
    // widget itself, which gives it a working shortcut without a button on a bar.
    const std::map<QByteArray, QWidget *> containers = {
        {"toolbar", toolbar},   {"toolbar_eval", toolbar_eval}, {"toolbar_sheet", toolbar_sheet},
        {"toolbar2", toolbar2}, {"tabtoolbar", tabtoolbar},     {"window", this}};
    for (const LedgerActionRow &row : ledgerActionTable()) {
        const widgets::ActionSlot slot = widgets::requireActionSlot(metaObject(), row.slot);
        auto *action = new widgets::TVNAction(this);
        action->setObjectName(QString::fromLatin1(row.name));
        const QString text = tr_(row.text);
        action->setText(text);
        action->setToolTip(text);
        if (row.icon)
            setIcon(action, QString::fromLatin1(row.icon));
        if (row.shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        widgets::bindAction(action, this, slot, QString::fromLatin1(row.slot));
        if (row.container) {
            const auto found = containers.find(QByteArray(row.container));
            // A container name with no entry in the map stops the construction of the window, so a
            // misspelt table row shows up at once and not as a missing button.
            if (found == containers.end())
                throw std::logic_error(std::string("the sheet window has no tool bar ") + row.container);
            found->second->addAction(action);
        }
        // a shortcut works wherever the focus is in this window (the grid, the sheet list), and
        // only there, so two sheet windows of one area do not claim the same keys
        if (row.shortcut && action->associatedObjects().indexOf(this) < 0)
            addAction(action);
        // emplace keeps the first entry for a name, so object names in the table have to be unique
        // for the lookups to find each action.
        actioncontainer.emplace(action->objectName(), action);
    }
}

void Ledgerdesk::setinfo(const project::ItemAddress &address)
{
    info = address;
}

// Gives an empty string when there is no workbook or no sheet is current, so titles and names can
// be built without a check.
QString Ledgerdesk::currentsheet() const
{
    return m_book && m_book->hasCurrentdataindex() ? m_book->currentdataindex() : QString();
}

// The key follows from the position alone and not from the column list of the sheet, so the
// positions have to be those of the sheet in view.
QStringList Ledgerdesk::mapcolindextocolname(const QList<qsizetype> &positions)
{
    QStringList keys;
    for (const qsizetype p : positions)
        keys << iter_all_strings::keyAt(p);
    return keys;
}

// Attaches the workbook and wires up the window. It is meant to run once per window: the undo
// stack and the bars outlive the call, so a second one would add a second set of connections to
// them. Within it the models come before the connections, because the selection models and the
// header's delegate exist only once the models are set.
void Ledgerdesk::_initdataset(const std::shared_ptr<TvnTbModel> &data)
{
    m_book = data;
    // Commands are built around this object. It knows the workbook and the undo stack but not the
    // widgets; what a step wants shown arrives at showStep as a signal.
    m_steps = std::make_unique<SheetSteps>(data, *undoStack);
    connect(m_steps.get(), &SheetSteps::viewStep, this, &Ledgerdesk::showStep);
    htview->setmodel(data);
    tbmodel = new Gridsource(data, this);
    myDelegate = new EditDelegate(this);
    connect(myDelegate, &EditDelegate::editeredSignal, this, &Ledgerdesk::edittablevalue);
    // a cell's refused text is told where the window tells its notes, the status bar
    connect(myDelegate, &EditDelegate::refusedSignal, this, [this](const QString &reason) {
        QStatusTipEvent note(reason);
        QCoreApplication::sendEvent(this, &note);
    });
    tb->setItemDelegate(myDelegate);
    tb->setmodel(tbmodel);
    // Edits in the header grid and in the data grid end in the same slot, so both become the same
    // kind of undoable step.
    connect(htview->htvdelegate, &HeaderviewDelegate::editeredSignal, this, &Ledgerdesk::edittablevalue);
    connect(htview->htvdelegate, &HeaderviewDelegate::updatetypesignal, this, &Ledgerdesk::updatetype);
    connect(htview->htvdelegate, &HeaderviewDelegate::funcsignal, this, &Ledgerdesk::columndataeval);
    connect(htview->horizontalHeader(), &QHeaderView::sectionResized, this, &Ledgerdesk::resizecolumn);
    listmodel = new ListModel(data, this);
    sheetlistview->setModel(listmodel);
    connect(listmodel, &ListModel::editsignal, this, &Ledgerdesk::editsheetname);
    // the list follows every change of the workbook's sheets, the window's steps or not
    connect(listmodel, &QAbstractItemModel::modelReset, this, &Ledgerdesk::updateSheetActions);
    connect(sheetlistview->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Ledgerdesk::dataviewupdate);
    // whatever a step, its undo or its redo did to the sheets, the list highlights the sheet shown
    connect(undoStack, &QUndoStack::indexChanged, this, &Ledgerdesk::markShownSheet);
    connect(verticalScrollBar, &QScrollBar::valueChanged, this, &Ledgerdesk::updategroup);
    // the two grids show the same columns
    connect(horizontalScrollBar, &QScrollBar::valueChanged, htview->horizontalScrollBar(), &QScrollBar::setValue);
    // The two connections do not run in circles: setValue emits nothing when the value stays the
    // same, so the echo from the second bar ends there.
    connect(htview->horizontalScrollBar(), &QScrollBar::valueChanged, horizontalScrollBar, &QScrollBar::setValue);
    // selecting in one grid clears the other
    connect(tb->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Clearing the other grid changes its selection too and calls its handler. That handler
        // finds no selection and stops; without this test the two grids would clear each other's
        // selection in turn.
        if (tb->selectionModel()->hasSelection())
            htview->clearSelection();
    });
    connect(htview->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (htview->selectionModel()->hasSelection())
            tb->clearSelection();
    });
    connect(tb->floating_button_down, &QPushButton::clicked, this, &Ledgerdesk::scrolltobottom);
    connect(tb->floating_button_up, &QPushButton::clicked, this, &Ledgerdesk::scrolltotop);
    // A log change that the workbook reports redraws the panel from here, so the code that caused
    // it does not have to ask. The panel is not opened by this.
    m_logSubscription = data->changes().subscribe([this](const SheetChange &change) {
        if (change.has(SheetChange::Log))
            renderlog();
    });
    // Shows the workbook's current sheet if it is in the list, else the first one. setCurrentIndex
    // acts here like a user's click and reaches the grids through dataviewupdate. A workbook
    // without sheets leaves the list unmarked.
    const QStringList names = data->datalist();
    if (data->hasCurrentdataindex() && names.contains(data->currentdataindex()))
        sheetlistview->setCurrentIndex(listmodel->index(int(names.indexOf(data->currentdataindex()))));
    else if (!names.isEmpty())
        setselect(0);
    updateSheetActions();
    renderlog();
    showLogPanel(false);
}

// Adds a sheet handed over by code as the same kind of undoable step a user's action makes. A
// workbook has to be attached, or steps() throws.
void Ledgerdesk::addsheetfromIPython(const SheetData &data)
{
    runCommand(std::make_unique<AddDataSheet>(steps(), data));
}

// --- refreshes and paging ------------------------------------------------------------------------

SheetSteps &Ledgerdesk::steps()
{
    // Slots that check m_book first do not get here without a workbook; the check serves the
    // callers that do not.
    if (!m_steps)
        throw Error(QStringLiteral("the sheet window holds no workbook"));
    m_steps->place = {currentgroup(), verticalScrollBar->value(), horizontalScrollBar->value()};
    return *m_steps;
}

// Carries out what a step asks of the view. The kinds are small on purpose, and a command that
// needs several sends several, so their order is the sender's: Page, for example, stores the
// number without refreshing the grids.
void Ledgerdesk::showStep(const SheetViewStep &step)
{
    switch (step.kind) {
    case SheetViewStep::Kind::Select:
        setselect(step.row);
        break;
    case SheetViewStep::Kind::Reset:
        reset();
        break;
    case SheetViewStep::Kind::ResetView:
        resetview();
        break;
    case SheetViewStep::Kind::Page:
        setCurrentgroup(step.page);
        break;
    case SheetViewStep::Kind::Bars:
        // An unset position leaves that bar where it is. The vertical bar is moved quietly, since
        // a restored value at either end would otherwise turn the page; the horizontal one has no
        // pages and needs no such care.
        if (step.vertical)
            setVerticalScrollValue(*step.vertical);
        if (step.horizontal)
            horizontalScrollBar->setValue(*step.horizontal);
        break;
    case SheetViewStep::Kind::ShowLog:
        renderlog();
        showLogPanel(true);
        break;
    }
}

// Selects and shows a sheet by its row in the list. Marking the row does not trigger
// dataviewupdate, so the sheet is shown once, by the second call. A row outside the list is an
// error of the caller and throws IndexError.
void Ledgerdesk::setselect(qsizetype row)
{
    if (!listmodel || row < 0 || row >= listmodel->rowCount())
        throw IndexError(QStringLiteral("no row %1 in the sheet list").arg(row));
    markListRow(row);
    showListRow(row);
}

// Reacts to the user choosing another sheet in the list.
void Ledgerdesk::dataviewupdate()
{
    // the window's own choice of row is shown already
    if (!listmodel || m_markingList)
        return;
    const QModelIndex current = sheetlistview->currentIndex();
    if (current.isValid())
        showListRow(current.row());
}

// Puts the sheet of a list row in the grids, at the first page with both bars at the start. A row
// outside the list yields an empty name and changes nothing.
void Ledgerdesk::showListRow(qsizetype row)
{
    const QString name = listmodel->datalist().value(row);
    if (name.isEmpty())
        return;
    // the page first, then the bars, so moving the bars turns no page
    tbmodel->currentgroup = 0;
    // The former value is kept and put back, not simply set to false, so a call made while paging
    // is already held does not release it early.
    const bool busy = std::exchange(m_pagingBusy, true);
    m_book->updateViewsheet(name);
    verticalScrollBar->setValue(0);
    horizontalScrollBar->setValue(0);
    m_pagingBusy = busy;
    // Refreshes after the bars have been moved, and sets its own hold on paging.
    resetview();
    tb->clearSelection();
}

// Highlights a row without showing its sheet again. Current row and selection are compared
// separately, because they can differ, and the early return avoids a needless change only when
// both are right.
void Ledgerdesk::markListRow(qsizetype row)
{
    const QModelIndex at = listmodel->index(int(row));
    const QItemSelectionModel *selection = sheetlistview->selectionModel();
    if (sheetlistview->currentIndex() == at && selection->selectedIndexes() == QModelIndexList{at})
        return;
    // the list hears the change, so it repaints the row it highlighted before (with its signals
    // blocked, that row stayed painted as the one shown)
    const bool marking = std::exchange(m_markingList, true);
    sheetlistview->setCurrentIndex(at);
    m_markingList = marking;
}

void Ledgerdesk::markShownSheet()
{
    // a reloaded list has no current row: the sheet in view is highlighted again, as the sheet it
    // now shows (an added one after a merge), never the row that was highlighted before
    if (!listmodel || !m_book || !m_book->hasCurrentdataindex())
        return;
    // A name that is no longer in the list gives -1, and the highlight is left alone.
    if (const qsizetype row = listmodel->datalist().indexOf(m_book->currentdataindex()); row >= 0)
        markListRow(row);
}

// Refreshes the sheet list as well as the grids, for steps that change the sheets themselves;
// resetview is enough when only the content changed. The list loses its current row in the reset,
// so the highlight is set again straight after.
void Ledgerdesk::reset()
{
    if (listmodel) {
        listmodel->reset();
        markShownSheet();
    }
    resetview();
}

// Allows deleting only while more than one sheet is left, the same rule that deletesheet and
// listviewmenu apply. It runs on each reset of the list model, so sheets added or removed by undo
// are covered as well.
void Ledgerdesk::updateSheetActions()
{
    if (const auto del = actioncontainer.find(QStringLiteral("actionDelSheet")); del != actioncontainer.end())
        del->second->setEnabled(listmodel && listmodel->rowCount() > 1);
}

// Redraws both grids from the workbook after a change of content, page or sheet, and updates the
// row header width and the size label. Before the models exist it does nothing.
void Ledgerdesk::resetview()
{
    if (!tbmodel)
        return;
    // Resetting the models can change the bar's range and with it the value, which updategroup
    // would read as the user reaching the end of a page.
    const bool busy = std::exchange(m_pagingBusy, true);
    tbmodel->reset();
    htview->htmodel->reset();
    // held to 50 pixels, the row numbers of a long sheet lose digits and name the wrong row; both grids widen alike
    const int digits =
        int(QString::number(std::max<qsizetype>(tbmodel->groups() * Gridsource::ROW_BATCH_COUNT, 1)).size());
    const int width = std::max(kRowHeader, tb->fontMetrics().horizontalAdvance(QString(digits, u'0')) + 12);
    tb->verticalHeader()->setFixedWidth(width);
    htview->verticalHeader()->setFixedWidth(width);
    if (m_book && m_book->hasCurrentdataindex()) {
        const auto [rows, cols] = m_book->viewdf().shape();
        tabtool->updatelabel(rows, cols);
    }
    m_pagingBusy = busy;
}

void Ledgerdesk::setVerticalScrollValue(int value)
{
    setBarQuietly(value);
}

// Moves the vertical bar without a page turn. The grid still scrolls, as it listens to the bar
// itself; just updategroup is held off.
void Ledgerdesk::setBarQuietly(int value)
{
    const bool busy = std::exchange(m_pagingBusy, true);
    verticalScrollBar->setValue(value);
    m_pagingBusy = busy;
}

// Stores the page without a refresh; the grids have to be reset by the caller for the new rows to
// be drawn.
void Ledgerdesk::setCurrentgroup(int page)
{
    if (tbmodel)
        tbmodel->currentgroup = page;
}

// Makes the vertical bar run on over the pages: reaching its top end goes one page back and
// reaching its bottom end one page on. On the first or the last page nothing happens at that end.
void Ledgerdesk::updategroup()
{
    // no turn while a key is handled: a second turn would put the next typed value on a row not chosen
    if (!tbmodel || m_pagingBusy || tb->navigating())
        return;
    const int max = verticalScrollBar->maximum(), value = verticalScrollBar->value();
    if (value == 0) {
        if (tbmodel->currentgroup > 0) {
            --tbmodel->currentgroup;
            resetview();
            setBarQuietly(max);
        }
    } else if (value == max) {
        if (tbmodel->currentgroup < tbmodel->groups() - 1) {
            // With 3 pages, dragging the bar to its end on page 0 shows page 1 with the bar back
            // at 0. That new value would itself read as "go back a page", so the bar is moved
            // quietly here and in the branch above.
            ++tbmodel->currentgroup;
            resetview();
            setBarQuietly(0);
        }
    }
}

void Ledgerdesk::scrolltotop()
{
    if (!tbmodel)
        return;
    // The first page and the bar's start are set before the refresh, so the grids are redrawn
    // once, in their final place.
    tbmodel->currentgroup = 0;
    setBarQuietly(0);
    resetview();
}

void Ledgerdesk::scrolltobottom()
{
    if (!tbmodel)
        return;
    // The last page is groups() - 1, held at 0 for a sheet without pages. The bar's maximum is
    // read after the refresh, as the last page may hold fewer rows than the one before.
    tbmodel->currentgroup = int(std::max<qsizetype>(tbmodel->groups() - 1, 0));
    resetview();
    setBarQuietly(verticalScrollBar->maximum());
}

// Shows a page and returns the index of a cell on it, for moveCursor to make current. Row -1 means
// the last row and a row past the end is pulled back: on a page of 10 rows, -1 and 12 both give
// row 9. A page without rows gives an invalid index.
QModelIndex Ledgerdesk::turnPage(int page, int row, int column)
{
    // Asking for the page already in view skips the reset, which would clear the selection.
    if (page != tbmodel->currentgroup) {
        tbmodel->currentgroup = page;
        resetview();
    }
    const int rows = tbmodel->rowCount();
    if (rows == 0)
        return {};
    return tbmodel->index(row < 0 ? rows - 1 : std::min(row, rows - 1), std::min(column, tbmodel->columnCount() - 1));
}

// --- commands ------------------------------------------------------------------------------------

bool Ledgerdesk::runCommand(std::unique_ptr<SheetCommand> command)
{
    // Runs a command through the undo stack and reports whether it took effect. The wait cursor is
    // restored before a warning opens, since the box waits for the user and would otherwise show
    // the busy cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString message;
    // Read now because the command is moved away in the next line; the text also serves as the
    // title of the warning box.
    const QString title = command->undoCommand().text();
    const bool ok = pushCommand(*undoStack, std::move(command), &message);
    QApplication::restoreOverrideCursor();
    // a step refused for the user's input (an expression that does not parse, a column that does
    // not convert) changed nothing; the box says why
    if (!ok && !message.isEmpty()) {
        qCWarning(lcSheetCommands).noquote() << message;
        dialogs->warning(this, title, tr_("Nothing was changed: %1").arg(message), QMessageBox::Ok);
    }
    return ok;
}

void Ledgerdesk::addsheet()
{
    runCommand(std::make_unique<AddEmptysheetcommand>(steps()));
}

// The row comes from the list's highlight, and the name is taken from the same row, so both
// describe one sheet.
void Ledgerdesk::deletesheet()
{
    const QModelIndex current = sheetlistview->currentIndex();
    // the last sheet of a workbook cannot be deleted
    if (!m_book || !current.isValid() || listmodel->rowCount() <= 1)
        return;
    runCommand(
        std::make_unique<Deletesheetcommand>(steps(), current.row(), listmodel->datalist().value(current.row())));
}

void Ledgerdesk::copysheet()
{
    // The command class has the same name as this method. Inside the class the plain name means
    // the method, so the namespace has to be written out.
    if (m_book && m_book->hasCurrentdataindex())
        runCommand(std::make_unique<tvn::sheet::copysheet>(steps()));
}

void Ledgerdesk::sortbycolumn()
{
    const auto cols = htview->selectedCols();
    if (!m_book || !cols)
        return;
    // Both sort actions are bound to this slot, and the name of the sender tells them apart. A
    // direct call from code has no sender and sorts ascending.
    const bool ascending = !sender() || sender()->objectName() != u"actionDescending";
    runCommand(std::make_unique<Sortbycolumncommand>(steps(), mapcolindextocolname(*cols), ascending));
}

void Ledgerdesk::insertColumn()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const auto cols = htview->selectedCols();
    // at the first column the selection reports; after the last column with none selected
    const qsizetype at = cols && !cols->isEmpty() ? cols->first() : tbmodel->columnCount();
    runCommand(std::make_unique<InsertColumncommand>(steps(), at));
}

void Ledgerdesk::deleteColumns()
{
    if (const auto cols = htview->selectedCols(); m_book && cols)
        runCommand(std::make_unique<DeleteColumnscommand>(steps(), *cols));
}

void Ledgerdesk::deleteRows()
{
    const auto rows = tb->selectedRows();
    if (!m_book || !rows)
        return;
    // The grid numbers its rows from 0 on each page, while the command works on the whole sheet,
    // so realindex adds the page's place. Passing the grid's rows on as they are would delete rows
    // of the first page.
    QList<qsizetype> sheetRows;
    for (const qsizetype r : *rows)
        sheetRows << tbmodel->realindex(int(r), 0).first;
    runCommand(std::make_unique<DeleteRowscommand>(steps(), sheetRows));
}

void Ledgerdesk::deletenanrows()
{
    if (m_book && m_book->hasCurrentdataindex())
        runCommand(std::make_unique<Deletenanrowscommand>(steps()));
}

void Ledgerdesk::transcope()
{
    if (m_book && m_book->hasCurrentdataindex())
        runCommand(std::make_unique<Transcopecommand>(steps()));
}

// The common entry of the five plot getters below: it throws ValueError when there is nothing to
// plot, so they need no check of their own. The reference is to the workbook's sheet in view, not
// to a copy.
const Sheetgrid &Ledgerdesk::plotSheet() const
{
    if (!m_book || !m_book->hasCurrentdataindex())
        throw ValueError(QStringLiteral("no data selected"));
    return m_book->viewdf();
}

// The selection is passed on as it is, nullopt included, so what "no column selected" means is
// settled by the extraction function and not here.
PlotData Ledgerdesk::getplotdata(const PlotRequest &figobj) const
{
    return extractPlotData(plotSheet(), htview->selectedCols(), figobj);
}

RoleColumns Ledgerdesk::get1dData(const QString &label) const
{
    return columnPlotData(plotSheet(), htview->selectedCols(), label);
}

std::shared_ptr<Sheetgrid> Ledgerdesk::getmeshplotdata() const
{
    return meshPlotData(plotSheet(), htview->selectedCols());
}

std::optional<RoleColumns> Ledgerdesk::getbaseplotdata(const PlotRequest &figobj) const
{
    return basePlotData(plotSheet(), htview->selectedCols(), figobj.datalabel);
}

// Takes the whole sheet and disregards the selected columns, unlike the other plot getters.
std::shared_ptr<Sheetgrid> Ledgerdesk::getsnsplotdata() const
{
    return wholeSheetPlotData(plotSheet());
}

void Ledgerdesk::splitColumn()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const auto cols = htview->selectedCols();
    if (!cols || cols->isEmpty())
        return;
    // Cancelling and an empty answer both give an empty text; only ok tells them apart, so it
    // decides whether to go on. Only the first selected column is split.
    bool ok = false;
    // the separator is kept exactly as typed, blanks included
    const QString separator = dialogs->text(this, tr_("Split Column by"), tr_("text"), QString(), &ok);
    if (!ok)
        return;
    runCommand(std::make_unique<SplitColumncommand>(steps(), cols->first(), separator));
}

// Writes descriptive statistics of the whole sheet to the log as a table. The sheet is not
// changed, so no command is run and there is nothing to undo.
void Ledgerdesk::datadestribe()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const QString title = QStringLiteral("### sheetname: %1, event: descriptive statistics\n").arg(currentsheet());
    // The title is passed second but appears first, as updatelog appends the extra text before the
    // log text.
    updatelog(pipeTable(describeFrame(m_book->viewdf().data())) + QLatin1Char('\n'), title);
}

// Counts the values of the first column the selection reports. selectedCols never returns an empty
// list, so front() is valid here.
void Ledgerdesk::valuecount()
{
    if (const auto cols = htview->selectedCols(); m_book && cols)
        runCommand(std::make_unique<ValueCountcommand>(steps(), cols->front()));
}

// Computes a covariance or correlation matrix of the selected columns and adds it as a new sheet.
// The method is used for correlation only. When the calculation reports failure, nothing is added.
void Ledgerdesk::addStatisticSheet(bool correlation, const QString &method)
{
    const auto cols = htview->selectedCols();
    if (!m_book || !cols)
        return;
    QVariantList keys;
    for (const QString &key : mapcolindextocolname(*cols))
        keys << key;
    const Sheetgrid part = m_book->viewdf().getitem(keys);
    const Sheetgrid::NamedSheet result = correlation ? part.correlation(method) : part.covariance();
    if (!result.ok || !result.sheet)
        return;
    // named after the sheet it came from, not after the column selection's default name
    const QString proposal = currentsheet() + (correlation ? QStringLiteral("_corr") : QStringLiteral("_cov"));
    auto command = std::make_unique<Covcommand>(steps(), *result.sheet, proposal);
    // Covcommand serves both statistics, so its text is set here. This has to precede runCommand,
    // which takes the title of a warning box from it.
    command->undoCommand().setText(correlation ? tr_("Correlation") : tr_("Covariance"));
    runCommand(std::move(command));
}

void Ledgerdesk::evalCov()
{
    addStatisticSheet(false, {});
}

void Ledgerdesk::evalCorr()
{
    // Checked before the question, so the user is not asked for a method that would have no
    // columns to work on.
    if (!htview->selectedCols())
        return;
    bool ok = false;
    const QString method =
        dialogs->item(this, tr_("Correlation method"), tr_("Method:"),
                      {QStringLiteral("pearson"), QStringLiteral("kendall"), QStringLiteral("spearman")}, false, &ok);
    if (ok)
        addStatisticSheet(true, method);
}

void Ledgerdesk::timesum()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    bool ok = false;
    // six decimals: one (the default) would refuse 0.25
    const double value = dialogs->number(this, tr_("spit value"), tr_("ref value"), 0, -2147483647, 2147483647, 6, &ok);
    if (ok)
        runCommand(std::make_unique<TimeSumcommand>(steps(), value));
}

// Receives the edits of both grids; the list is handed to the command as the delegate filled it.
void Ledgerdesk::edittablevalue(const QVariantList &valueinfo)
{
    runCommand(std::make_unique<Edittablevaluecommand>(steps(), valueinfo));
}

void Ledgerdesk::updatetype(const QVariantList &event)
{
    runCommand(std::make_unique<Updatetypecommand>(steps(), event));
}

void Ledgerdesk::editsheetname(const QString &oldname, const QString &newname)
{
    runCommand(std::make_unique<Updatesheetnamecommand>(steps(), oldname, newname));
}

// The menu action that was clicked brings the role in its data(), as allmenu stored it. The slot
// therefore works only when called by such an action; a direct call has no sender and does
// nothing.
void Ledgerdesk::setaslabel()
{
    auto *action = qobject_cast<QAction *>(sender());
    const auto cols = htview->selectedCols();
    if (!action || !cols)
        return;
    runCommand(std::make_unique<Setaslabelcommand>(steps(), action->data().toString(), mapcolindextocolname(*cols)));
}

void Ledgerdesk::settypeas()
{
    auto *action = qobject_cast<QAction *>(sender());
    const auto cols = htview->selectedCols();
    if (!action || !cols)
        return;
    // The command gets the selected columns twice, as keys and as positions, both in the same
    // order.
    runCommand(
        std::make_unique<Settypeascommand>(steps(), mapcolindextocolname(*cols), *cols, action->data().toString()));
}

// Turns a drop in the header grid into a command. A drop that would leave the order as it is gives
// no order, and no step is made.
void Ledgerdesk::movecolumn(const QList<qsizetype> &selectedcolumn, qsizetype aimcolumn)
{
    if (!tbmodel)
        return;
    const auto order = HeaderViewWidget::movedOrder(tbmodel->columnCount(), selectedcolumn, aimcolumn);
    if (!order)
        return;
    // Entry k of the new key list is the key now at order[k]. Keys A, B, C, D, E with the order 0,
    // 3, 1, 2, 4 become A, D, B, C, E.
    const QStringList keys = m_book->columns();
    QStringList newkeys;
    for (const qsizetype p : *order)
        newkeys << keys.value(p);
    runCommand(std::make_unique<Movecolumncommand>(steps(), *order, newkeys));
}

// Adds a copy of a sheet dragged from another window. The text is resolved by the getpj callback;
// without it, or when it finds no sheet, the drop has no effect. The last field, the sheet's name,
// is proposed for the copy.
void Ledgerdesk::dragdropsheet(const QString &sheetsource)
{
    if (!m_book || !getpj)
        return;
    // only the four fields of a sheet address are looked up
    const QStringList fields = sheetsource.split(u',');
    if (fields.size() != 4)
        return;
    std::shared_ptr<Sheetgrid> sheet;
    try {
        sheet = getpj(sheetsource);
    } catch (const Error &e) {
        // the dragged sheet (or its workbook or folder) went away before the drop: nothing to copy
        qCWarning(lcSheetCommands).noquote() << "dropped sheet" << sheetsource << "not found:" << e.message();
        return;
    }
    if (!sheet)
        return;
    // the command adds its own copy; the source workbook stays as it is
    runCommand(std::make_unique<Addsheetwithallinfocommand>(steps(), fields.last(), *sheet));
}

// --- clipboard -----------------------------------------------------------------------------------

void Ledgerdesk::copydata()
{
    // Looks for something to copy in a fixed order: columns chosen in the header grid, then the
    // whole sheet, then a block of cells. The whole sheet has to be tested before the block, since
    // Ctrl+A also leaves selected cells that selectedrect would report as one page.
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const Frame &data = m_book->viewdata();
    QString text;
    if (const auto cols = htview->selectedCols()) {
        text = sheet::sheetclip::copyColumns(data, *cols);
    } else if (tb->sheetSelected()) {
        // every row of the sheet, not the page in view: a paste elsewhere would silently lack the rest
        std::vector<qsizetype> all(size_t(data.columnCount()));
        std::iota(all.begin(), all.end(), qsizetype(0));
        text = sheet::sheetclip::copyColumns(data, all);
    } else if (const auto rect = tb->selectedrect()) {
        QList<qsizetype> rows = rect->first;
        // Only rows are divided into pages, so the rows are mapped to the sheet and the columns
        // are used as they are.
        for (qsizetype &r : rows)
            r = tbmodel->realindex(int(r), 0).first;
        text = sheet::sheetclip::copyBlock(data, rows, rect->second);
        // cells are chosen on the page in view; a user pasting elsewhere would not see the rest is missing
        if (tbmodel->groups() > 1) {
            QStatusTipEvent note(tr_("Copied %1 rows from page %2 of %3, the page in view; press Ctrl+A in the grid "
                                     "to copy all %4 rows")
                                     .arg(rows.size())
                                     .arg(tbmodel->currentgroup + 1)
                                     .arg(tbmodel->groups())
                                     .arg(tbmodel->sheetRows()));
            QCoreApplication::sendEvent(this, &note);
        }
    } else {
        // With nothing selected the clipboard keeps what it holds.
        return;
    }
    QGuiApplication::clipboard()->setText(text);
}

void Ledgerdesk::pastedata()
{
    if (m_book && m_book->hasCurrentdataindex())
        pasteText(QGuiApplication::clipboard()->text());
}

// Parses the text into fields and pastes them as a block whose top left corner is that of the
// selected cells, or the first cell of the page in view without a selection. Returns false when
// the text cannot be parsed or the command is refused.
bool Ledgerdesk::pasteText(const QString &text)
{
    QString error;
    const auto rows = sheet::sheetclip::parseFields(text, &error);
    if (!rows) {
        qCWarning(lcSheetCommands).noquote() << "paste:" << error;
        return false;
    }
    qsizetype row = 0, col = 0;
    if (const auto rect = tb->selectedrect()) {
        row = rect->first.front();
        col = rect->second.front();
    }
    // The anchor row is turned into a row of the sheet, so a paste on a later page lands in the
    // rows being shown.
    const qsizetype r0 = tbmodel->realindex(int(row), 0).first;
    Frame block = sheet::sheetclip::blockFrame(*rows, r0, col);
    // True when the block reaches past the sheet's last row or column. On a sheet of 100 rows, 3
    // rows pasted at row 97 end exactly at 100 and fit; at row 98 they reach 101 and the flag is
    // set.
    const bool combine =
        r0 + block.rowCount() > tbmodel->sheetRows() || col + block.columnCount() > tbmodel->columnCount();
    // the block carries grid positions; the step pastes by position on a sheet with stored labels
    return runCommand(std::make_unique<Pastecommand>(steps(), std::move(block), combine));
}

// --- log -----------------------------------------------------------------------------------------

void Ledgerdesk::updatelog(const std::optional<QString> &log, const std::optional<QString> &extra)
{
    if (!m_book)
        return;
    // The extra text is a heading for the log text, so it goes in first.
    if (extra)
        m_book->appendlog(*extra);
    if (log)
        m_book->appendlog(*log);
    renderlog();
    showLogPanel(true);
}

void Ledgerdesk::renderlog()
{
    if (m_book)
        preview->set_markdown(m_book->tvnlog);
}

void Ledgerdesk::showLogPanel(bool show)
{
    // isHidden tells whether the panel itself was hidden. isVisible would also be false while the
    // whole window is not shown yet, and the panel would be taken for closed.
    if (show && frame->isHidden()) {
        frame->show();
        // a panel squeezed to a sliver wraps every table cell: give it a readable width
        if (frame->width() < 360) {
            const int total = splitter->width();
            // The panel gets 420 pixels but never more than half the splitter. At a width of 1600
            // the parts are 1180 and 420, at 600 they are 300 and 300.
            splitter->setSizes({std::max(total - 420, total / 2), std::min(420, total / 2)});
        }
    } else if (!show) {
        frame->hide();
    }
}

// Toggles the panel. The log is rendered before it appears, so it opens with the present text.
void Ledgerdesk::showlog()
{
    if (frame->isHidden())
        renderlog();
    showLogPanel(frame->isHidden());
}

void Ledgerdesk::manualaddlog()
{
    bool ok = false;
    const QString text = dialogs->text(this, QStringLiteral("Customed log"), QStringLiteral("text"), QString(), &ok);
    if (ok && !text.isEmpty())
        updatelog(text);
}

void Ledgerdesk::clearlog()
{
    if (!m_book)
        return;
    m_book->clearlog();
    // The fresh log starts with its heading instead of being empty. The text is assigned directly,
    // and updatelog with nothing to append then redraws and opens the panel.
    m_book->tvnlog = QStringLiteral("## <center>Analysis report</center>\n");
    updatelog(std::nullopt);
}

// Saves the log as UTF-8 Markdown under a name the user confirms. Cancelling gives an empty path
// and writes nothing.
void Ledgerdesk::exporttvnlog()
{
    if (!m_book)
        return;
    // in the project's folder: the window had none and proposed "/name_log", the filesystem root
    const QString folder = workfolder ? workfolder() : QString();
    const QString path =
        dialogs->saveFileName(this, tr_("Export TVNLog"), QDir(folder).filePath(windowTitle() + QStringLiteral("_log")),
                              QStringLiteral("Markdown file (*.md)"));
    if (path.isEmpty())
        return;
    try {
        writeWholeFile(path, m_book->tvnlog.toUtf8());
    } catch (const IOError &e) {
        qCWarning(lcSheetCommands).noquote() << "the log could not be written to" << path << e.message();
        // said in a box too: the export shows nothing on success, so silence would read as one
        dialogs->warning(this, tr_("Export TVNLog"),
                         tr_("The log could not be written to %1: %2").arg(path, e.message()), QMessageBox::Ok);
    }
}

// --- context menus -------------------------------------------------------------------------------

void Ledgerdesk::allmenu(const QPoint &)
{
    // popup returns while the menu is still open, so the menu has to outlive this call and is
    // released when the next one opens. deleteLater is used because an action of the old menu may
    // still be running.
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new widgets::TVNMenu(this);
    // Both grids are connected to this slot, and the sender tells which one was clicked; the
    // header grid gets the column entries in addition.
    const bool columns = sender() == htview;
    // Adds one of the window's shared actions, so its enabled state, icon and shortcut match the
    // tool bar. The menu does not own it and leaves it alive when released. A name that is not in
    // the container is skipped.
    auto add = [this](const char *name) {
        if (const auto found = actioncontainer.find(QString::fromLatin1(name)); found != actioncontainer.end())
            m_contextMenu->addAction(found->second);
    };
    if (columns) {
        // the submenus and their entries wear the window's menu look, as the shared actions do
        for (const ColumnMenu &description : menus) {
            auto *menu = new widgets::TVNMenu(m_contextMenu);  // released with the menu that shows it
            menu->setObjectName(description.name);
            menu->setTitle(description.title);
            m_contextMenu->addMenu(menu);
            for (const ColumnMenuRow &row : description.rows) {
                auto *a = new widgets::TVNAction(menu);
                a->setObjectName(row.name);
                a->setText(row.text);
                a->setToolTip(row.text);
                // the value travels in data(): a translated text must not change what is set
                a->setData(row.value);
                // description.slot is setaslabel or settypeas; both find the clicked action
                // through sender() and read the value stored above.
                connect(a, &QAction::triggered, this, description.slot);
                menu->addAction(a);
            }
        }
        for (const char *name : {"actionAscending", "actionDescending", "actioninsertcol", "actionDelCols",
                                 "actionCopydata", "actionAutoFill", "actionretitleform", "actionDelRows",
                                 "actionDropNanRows", "actionPastedata", "actiontranscope"})
            add(name);
    } else {
        for (const char *name :
             {"actionCopydata", "actionDelRows", "actionDropNanRows", "actionPastedata", "actiontranscope"})
            add(name);
    }
    m_contextMenu->popup(QCursor::pos());
}

// Shares m_contextMenu with allmenu, so opening a menu in either place releases the one opened
// before.
void Ledgerdesk::listviewmenu(const QPoint &)
{
    if (m_contextMenu)
        m_contextMenu->deleteLater();
    m_contextMenu = new widgets::TVNMenu(this);
    // the last sheet cannot be deleted from here
    const bool several = m_book && m_book->datalist().size() > 1;
    QList<const char *> names{"actionAddSheet"};
    if (several)
        names << "actionDelSheet";
    names << "actioncopysheet"
          << "actionsynthsheetform";
    for (const char *name : names)
        if (const auto found = actioncontainer.find(QString::fromLatin1(name)); found != actioncontainer.end())
            m_contextMenu->addAction(found->second);
    m_contextMenu->popup(QCursor::pos());
}

void Ledgerdesk::closeEvent(QCloseEvent *event)
{
    // A window can receive more than one close event; closeSignal is called for the first one
    // only. The address and title are passed so that the receiver knows which window closed.
    if (!m_closed) {
        m_closed = true;
        if (closeSignal)
            closeSignal(info, windowTitle());
    }
    event->accept();
}

// --- The parameter dialogs -----------------------------------------------------------------------

QStringList Ledgerdesk::columnNames() const
{
    // These are the names a user reads, while columns() gives the keys. Both follow the column
    // order, which lets the dialogs' callers use a position chosen from this list to look up the
    // key. A sheet has to be current.
    QStringList names;
    for (const QVariant &v : m_book->viewdf().names())
        names << pyStr(v);
    return names;
}

// Asks for an expression and runs it as an evaluation or as a query, depending on the flag. Both
// share one completion list, so an expression entered for one is offered for the other as well. A
// cancelled or empty answer runs nothing.
void Ledgerdesk::askExpression(bool eval)
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    Exprformdailog dialog(this, linecompleter, eval ? tr_("Data Eval") : tr_("Data Query"), windowIcon(),
                          m_book->columns());
    const std::optional<QString> text = dialog.getValue();
    if (!text || text->isEmpty())
        return;
    // no repeated entries in the completion list
    if (compModel->findItems(*text, Qt::MatchExactly).isEmpty())
        compModel->appendRow(new QStandardItem(*text));
    if (eval)
        runCommand(std::make_unique<Dataevalcommand>(steps(), *text));
    else
        runCommand(std::make_unique<Exprformcommand>(steps(), *text));
}

// Runs a formula typed into the header grid. The event holds the column's position and the
// formula; with another number of entries, or an empty formula, nothing is done.
void Ledgerdesk::columndataeval(const QVariantList &event)
{
    if (!m_book || !m_book->hasCurrentdataindex() || event.size() != 2)
        return;
    const QString formula = event.at(1).toString();
    if (formula.isEmpty())
        return;
    const QStringList keys = m_book->columns();
    const qsizetype column = event.at(0).toLongLong();
    // keys.at requires a valid position, so one outside the sheet ends the call here.
    if (column < 0 || column >= keys.size())
        return;
    // a formula typed for column C reads "A*2" and runs as the evaluation "C=A*2"
    runCommand(std::make_unique<Dataevalcommand>(steps(), QStringLiteral("%1=%2").arg(keys.at(column), formula)));
}

// Connected to the header grid's resize signal, and gives both grids the same width. Setting a
// width a section already has emits no new signal, so this does not call itself again.
void Ledgerdesk::resizecolumn(int index, int, int newSize)
{
    tb->setColumnWidth(index, newSize);
    htview->setColumnWidth(index, newSize);
}

void Ledgerdesk::dataeval()
{
    askExpression(true);
}

void Ledgerdesk::exprform()
{
    askExpression(false);
}

void Ledgerdesk::seekswapform()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const Frame &df = m_book->viewdf().data();
    const QStringList all = m_book->columns();
    // the types the header records, by which the dialog groups the columns
    const QVariantList recorded = m_book->dtypes();
    // Works on the selected columns, or on the whole sheet when none is selected.
    QList<qsizetype> positions;
    if (const auto cols = htview->selectedCols())
        positions = *cols;
    else
        for (qsizetype i = 0; i < df.columnCount(); ++i)
            positions << i;
    QStringList keys, types;
    for (qsizetype p : positions) {
        keys << all.value(p);
        // The recorded list may be shorter than the number of columns. Beyond its end the type is
        // taken from the column's own data, so keys and types stay equally long.
        types << (p < recorded.size() ? pyStr(recorded.at(p)) : df.column(p).dtypeName());
    }
    SeekswapformDialog dialog(this, keys, types, windowIcon());
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<Seekswapformcommand>(steps(), *parm));
}

void Ledgerdesk::autofill()
{
    const auto cols = htview->selectedCols();
    if (!m_book || !cols)
        return;
    const QStringList keys = mapcolindextocolname(*cols);
    Rampform dialog(this);
    // The dialog is told the shape to fill, the sheet's row count by the number of selected
    // columns, so that the block matches the keys passed with it.
    auto block = dialog.getValue(m_book->viewdf().rowcount(), keys.size());
    if (!block)
        return;
    runCommand(std::make_unique<Autofillcommand>(steps(), keys, std::move(block)));
}

// Applies a simple statistic to the selected columns, or to the whole sheet. Where the result goes
// depends on its axis: with one value per row it becomes a new column, with one value per column
// it is written to the log as a table row.
void Ledgerdesk::simplestatics()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    const Sheetgrid &sheet = m_book->viewdf();
    Frame data = sheet.data();
    if (const auto cols = htview->selectedCols()) {
        QVariantList keys;
        for (const QString &key : mapcolindextocolname(*cols))
            keys << key;
        data = sheet.getitem(keys, false).data();
    }
    SimpleEval dialog(data, this);
    std::optional<StatResult> result = dialog.getvalue();
    // a statistic over every cell has no place: neither a column nor a row of the log
    if (!result || !result->axis)
        return;
    // Axis 1 has one value for each row, so it fits the sheet as a column. It is added after the
    // last one, under the statistic's name, and can be undone like other steps.
    if (result->axis && *result->axis == 1) {
        runCommand(std::make_unique<InsertColumncommand>(steps(), tbmodel->columnCount(), result->name,
                                                         Column::fromDoubles(std::move(result->values))));
        return;
    }
    // one row of the statistic, headed by the column keys
    const QStringList &heads = result->keys;
    // For heads A and B, the name "mean" and the values 1.5 and 2.5, the lines are "| |A|B|",
    // "|---|---|---|" and "|mean|1.5|2.5|". The extra first column holds the statistic's name,
    // which is why the rule line starts with one cell more than there are heads.
    QString table = QStringLiteral("| |") + heads.join(QLatin1Char('|')) + QStringLiteral("|\n|---|");
    for (qsizetype i = 0; i < heads.size(); ++i)
        table += QStringLiteral("---|");
    table += QStringLiteral("\n|") + result->name + QLatin1Char('|');
    for (double v : result->values)
        table += pyFloatRepr(v) + QLatin1Char('|');
    table += QLatin1Char('\n');
    updatelog(table, QStringLiteral("### sheetname: %1, function: %2\n").arg(currentsheet(), result->name));
}

void Ledgerdesk::normalization()
{
    if (!m_book)
        return;
    DataNorm dialog(this, windowIcon());
    const auto ref = dialog.getValue();
    if (!ref)
        return;
    if (const auto cols = htview->selectedCols())
        runCommand(std::make_unique<StandNormcommand>(steps(), mapcolindextocolname(*cols), *ref));
}

void Ledgerdesk::statehopformgroup()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    MarkvchainInput dialog(this, columnNames());
    const auto [index, cuts] = dialog.getValue();
    // The dialog has to return a chosen column and at least two cuts. The column is a position in
    // columnNames() and is looked up in columns(), which has the same order.
    if (!index || !cuts || cuts->size() < 2 || *index < 0)
        return;
    runCommand(std::make_unique<Statehopformcommand>(steps(), m_book->columns().value(*index), *cuts));
}

void Ledgerdesk::sheetpivot()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    PivotDialog dialog(this, columnNames(), windowIcon());
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<Pivotcommand>(steps(), *parm));
}

void Ledgerdesk::sheetunpivot()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    UnPivotDialog dialog(this, columnNames(), windowIcon());
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<UnPivotcommand>(steps(), *parm));
}

void Ledgerdesk::smOLSfit()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    OLSdailog dialog(this, columnNames());
    const auto pick = dialog.getValue();
    // A negative position means that no column was picked for that axis.
    if (!pick || pick->x < 0 || pick->y < 0)
        return;
    const QStringList keys = m_book->columns();
    // The order counts: the key of x comes first, then that of y.
    runCommand(std::make_unique<SMOLScommand>(steps(), QStringList{keys.value(pick->x), keys.value(pick->y)}));
}

void Ledgerdesk::retitleform()
{
    if (!m_book || !m_book->hasCurrentdataindex())
        return;
    Retitleform dialog(this);
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<Retitleformcommand>(steps(), *parm));
}

// Joins sheets chosen from the whole workbook, so unlike the column actions it needs no current
// sheet, only a workbook.
void Ledgerdesk::stackform()
{
    if (!m_book)
        return;
    Stackform dialog(this, m_book->datalist(), windowIcon());
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<Concatcommand>(steps(), *parm));
}

void Ledgerdesk::joinform()
{
    if (!m_book)
        return;
    // Collects the columns of each sheet in advance, because the dialog lets the user choose among
    // the sheets and has to offer the matching columns. Keys and names are stored in the same
    // order, so one position serves for both.
    std::map<QString, SheetColumns> colinfo;
    const QStringList sheets = m_book->datalist();
    for (const QString &name : sheets) {
        const Sheetgrid &sheet = *m_book->at(name);
        SheetColumns c{sheet.columns(), {}};
        for (const QVariant &v : sheet.names())
            c.names << pyStr(v);
        colinfo.emplace(name, std::move(c));
    }
    Joinform dialog(this, sheets, colinfo, windowIcon());
    if (const auto parm = dialog.getValue())
        runCommand(std::make_unique<Mergecommand>(steps(), *parm));
}

// Adds a sheet from the dialog's settings. The mode "empty" uses just the numbers of columns and
// rows; the other modes bring finished data, and without data no sheet is added.
void Ledgerdesk::generatesheet()
{
    if (!m_book)
        return;
    Synthsheetform dialog(this);
    const std::optional<SynthResult> result = dialog.getValue();
    if (!result)
        return;
    if (result->mode == QLatin1String("empty"))
        runCommand(std::make_unique<AddEmptysheetcommand>(steps(), result->cols, result->rows));
    else if (result->data)
        runCommand(std::make_unique<AddDataSheet>(steps(), SheetData(*result->data)));
}

}  // namespace tvn::sheet
