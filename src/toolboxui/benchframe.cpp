/*
 * Builds the toolbox main window around one action table and gives it tools for drawing on a trace
 * plot. Construction goes from theme to menus, actions, tool bars and plot, with object names as
 * the keys that link the steps through two containers. Connecting actions to slots is a separate,
 * later call, because the slots belong to a derived class. The plot tools derive positions from
 * the visible range and read the trace through virtual accessors, which are empty in this class.
 */
#include "toolboxui/benchframe.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMessageBox>
#include <QToolBar>
#include <QToolButton>

#include <qcustomplot.h>

#include "base/errors.h"
#include "widgets/actionbinder.h"
#include "windowkinds/tvntheme.h"

namespace tvn::toolboxui {

QString formTr(const char *text, const char *disambiguation)
{
    return QCoreApplication::translate("nanoporeMain", text, disambiguation);
}

namespace {
// Lookup key for the action, menu and dock texts. tr() would search under the namespace-qualified
// class name instead, and a key the catalogue lacks makes the texts fall back to their source
// wording.
constexpr const char *kContext = "RaridovuVuzuRedUi";
}

// Fields are positional: name, text, menu, checkable, slot, icon, shortcut. The first row thus
// gives an action "actionloadmodel" shown as "Load", run by the slot loadmodel and by Ctrl+O. The
// name is the key in actioncontainer, so renaming a row also means changing placeActions,
// toolboxBatchActions and listviewMenu where they use it. The pointers refer to string literals,
// so copied rows stay valid.
const std::vector<ToolboxActionRow> &toolboxActionTable()
{
    static const std::vector<ToolboxActionRow> rows = {
        {"actionloadmodel", "Load", nullptr, false, "loadmodel", "import", "ctrl+O"},
        {"actionsavemodel", "Save", nullptr, false, "savemodel", "save-file-option", "ctrl+S"},
        {"actionplotrawdata", "RawPlot", nullptr, false, "plotrawdata", "lineview", nullptr},
        {"actionplotfitdata", "FitPlot", nullptr, false, "plotrawdatawithfitdata", "corr", nullptr},
        {"actionautoscale", "autoscale", nullptr, false, "autorange", "scale", nullptr},
        {"actionSigExtraction", "Analysis", nullptr, false, "alysisDialog", "extract", nullptr},
        {"actionManualAdd", "Manual", nullptr, true, "entrymanualsplit", "manual", nullptr},
        {"actionBringCurose", "ShowCursor", nullptr, false, "bringcursors", "cursor", nullptr},
        {"actionaddsignal", "addsignal", nullptr, false, "addsignal", "new", nullptr},
        {"actionresetallsignal", "ResetAll", nullptr, false, "resetallsignal", "reset", nullptr},
        {"actionclearallsignal", "ClearAll", nullptr, false, "deleteallsignal", "clear", nullptr},
        {"actionquerymarksig", "query", nullptr, false, "querymarksignal", "query", nullptr},
        {"actionunmarksig", "Unmark", nullptr, false, "unmarksignalall", nullptr, nullptr},
        {"actionResult", "Result", "menuExport", false, "exportTableResult", "show-table", nullptr},
        {"actionexportmarkerSinal", "ExportMS", nullptr, false, "exportmarkersignal", nullptr, nullptr},
        {"actionExportRawData", "ExportRawData", "menuExport", false, "exportRawData", nullptr, nullptr},
        {"actionShowGPT", "GPT", nullptr, false, "startGPT", nullptr, nullptr},
        {"actionShowIPY", "ShowIPY", nullptr, false, "startipythgon", "iPython", nullptr},
        {"actionInfoFig", "InfoFig", nullptr, false, "buildstaticsFigure", "infochart", nullptr},
        {"actionHistFig", "Hist", nullptr, false, "allpointhist", "histogram", nullptr},
        {"actionSTFT", "STFT", nullptr, false, "stftallsignal", "stft", nullptr},
        {"actionPSD", "PSD", nullptr, false, "signalPSD", "psd", nullptr},
        {"actionSuperlets", "Superlets", nullptr, false, "superletsanalysis", "splets", nullptr},
        {"actionRCplots", "rcplots", nullptr, false, "rcplotallsignal", nullptr, nullptr},
        {"actiondelsignal", "del signal", nullptr, false, "deletesignal", "delete", nullptr},
    };
    // Name, text and slot are required because later steps use them without a null test; menu,
    // icon and shortcut may be null and are tested where they are used. The loop stands outside
    // the static's initialiser, so it runs on each call.
    for (const ToolboxActionRow &r : rows)
        if (!r.name || !r.text || !r.slot)
            throw ValueError(QStringLiteral("an action row lacks its name, text or slot"));
    return rows;
}

const QStringList &toolboxBatchActions()
{
    // The recurrence plot stays enabled during a job: a request then meets JobSlot::start's
    // refusal, as the window runs one job at a time.
    static const QStringList names{"actionSTFT", "actionPSD", "actionSuperlets", "actionSigExtraction",
                                   "actionExportRawData"};
    return names;
}

// ---------------------------------------------------------------------------------------------
// small classes

namespace benchframe {

TVNMenu::TVNMenu(QWidget *parent) : QMenu(parent)
{
    // Starts from the application's default font, so the family follows the application and just
    // the size is fixed.
    QFont f;
    f.setPointSize(10);
    setFont(f);
}

DataStatusbar::DataStatusbar(QWidget *parent) : QStatusBar(parent)
{
    setMinimumHeight(25);
    // One container holds the three controls, so they take a single permanent place in the bar.
    // They are its children and Qt deletes them with it; the member pointers do not own them.
    corwidget = new QWidget(this);
    addPermanentWidget(corwidget);
    hbox = new QHBoxLayout(corwidget);
    // Without margins the 25-pixel controls need a container no taller than the bar's minimum
    // height; default margins would make it grow.
    hbox->setContentsMargins(0, 0, 0, 0);
    valuelabe = new QLabel(QString(), corwidget);
    progressbar = new QProgressBar(corwidget);
    progressbar->setMinimumHeight(25);
    progressbar->setMaximumHeight(25);
    progressbar->setValue(0);
    stopbatch = new QPushButton(QStringLiteral("x"), corwidget);
    stopbatch->setMinimumHeight(25);
    stopbatch->setMaximumHeight(25);
    hbox->addWidget(valuelabe);
    hbox->addWidget(progressbar);
    hbox->addWidget(stopbatch);
}

void DataStatusbar::updateprogress(int value)
{
    progressbar->setValue(value);
}

LinearRegionLabled::LinearRegionLabled(fastview::TracePlot *plot, const QString &labelame, double a, double b)
    : fastview::LinearRegion(plot, Qt::Vertical, a, b), m_label(labelame)
{
    // The band marks a result, so unlike the region selector it cannot be dragged.
    setMovable(false);
}

void LinearRegionLabled::draw(QCPPainter *painter)
{
    // The band is painted first so that the text lies on top of it.
    fastview::LinearRegion::draw(painter);
    if (m_label.isEmpty())
        return;
    // on the first edge, near the top of the visible span
    const QRect rect = clipAxisRect()->rect();
    const double x = pixelOf(region().first);
    // Pixel y grows downwards, so 97% of the height is taken off the bottom. With a top of 0 and a
    // height of 200, bottom() is 199 and y is 199 - 194 = 5. drawText places the baseline, hence
    // the added ascent in the next step, which keeps the letters below y.
    const double y = rect.bottom() - 0.97 * rect.height();
    painter->setPen(Qt::black);
    painter->drawText(QPointF(x + 3, y + painter->fontMetrics().ascent()), m_label);
}

}  // namespace benchframe

// ---------------------------------------------------------------------------------------------
// the frame

RaridovuVuzuRedUi::RaridovuVuzuRedUi(QWidget *, Dict info_) : QMainWindow(nullptr)
{
    // Has to come first: it creates the form's widgets, which the rest of the constructor uses.
    setupUi(this);
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AnimatedDocks |
                   QMainWindow::GroupedDragging);
    theme = &windowkinds::tvntheme();
    // Both theme and skinstyle must be set before the calls below: setqss reads the theme, and
    // setIcon, used while menus and actions are built, puts skinstyle into its paths.
    skinstyle = theme->icostyle();
    setqss();
    setWindowIcon(QIcon(QStringLiteral(":/blue/nanopore_blue.svg")));
    // winId() creates the native window if there is none yet. closeEvent sends the same kind of
    // id, so a listener can tell which window has closed.
    setWindowTitle(QStringLiteral("Vazizude Toolbox ID:") + QString::number(quintptr(winId())));
    // Must be assigned before retitleDocks, addmenu and createtoolbaraction, since calling an
    // empty std::function throws.
    translate = [](const char *context, const char *text) { return QCoreApplication::translate(context, text); };
    retitleDocks();
    resize(1344, 768);
    // Closing deletes the window, so it must be created with new, and plain pointers to it dangle
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::NonModal);

    statusbar = new benchframe::DataStatusbar(this);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    setStatusBar(statusbar);  // deletes the form's own
    statusbar->progressbar->hide();
    statusbar->stopbatch->hide();

    info = std::move(info_);
    workfolder = QDir::currentPath();

    listView->setDragEnabled(false);
    listView->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt emits customContextMenuRequested just under this policy. The position it carries is
    // dropped, as the menus open at the cursor.
    listView->setContextMenuPolicy(Qt::CustomContextMenu);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(listView, &QWidget::customContextMenuRequested, this, [this] { listviewMenu(); });

    tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    tableView->verticalHeader()->setFixedWidth(50);
    tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(tableView, &QWidget::customContextMenuRequested, this, [this] { tbmenu(); });

    connect(pbt_editermode, &QPushButton::clicked, this, [this] { changeeidtmode(); });

    // The order matters: createtoolbaraction looks up the menus made by addmenu, and placeActions
    // looks up the entries both of them stored.
    addmenu();
    createtoolbaraction();
    placeActions();

    // pw has no value before this point, so the range helpers and plot tools, which dereference
    // it, may be used from here on.
    pw = new fastview::TracePlot(this);
    // antialiased, and no background fill of its own over the widget's
    pw->setAntialiasedElements(QCP::aeAll);
    pw->setBackground(pw->palette().window());
    verticalLayout->addWidget(pw);
}

RaridovuVuzuRedUi::~RaridovuVuzuRedUi() = default;

// Builds a resource path from skin and icon name: with skinstyle "blue", "stft" gives
// ":/blue/stft_blue.svg". The item may be an action, a menu or a button; another type of object is
// left as it is, without an error.
void RaridovuVuzuRedUi::setIcon(QObject *item, const QString &ico) const
{
    QIcon icon;
    icon.addFile(QStringLiteral(":/%1/%2_%1.svg").arg(skinstyle, ico), QSize(), QIcon::Normal, QIcon::Off);
    if (auto *a = qobject_cast<QAction *>(item))
        a->setIcon(icon);
    else if (auto *m = qobject_cast<QMenu *>(item))
        m->setIcon(icon);
    else if (auto *b = qobject_cast<QAbstractButton *>(item))
        b->setIcon(icon);
}

namespace {

struct MenuRow {
    const char *name, *title, *icon;
};
// The name links a menu to the rest: action rows refer to it in their menu field and placeActions
// uses it to put the menu on a bar.
constexpr MenuRow toolboxMenus[] = {{"menuExport", "Export", "export"}};

}  // namespace

void RaridovuVuzuRedUi::addmenu()
{
    for (const MenuRow &m : toolboxMenus) {
        auto *menu = new benchframe::TVNMenu(this);
        menu->setObjectName(QString::fromLatin1(m.name));
        menu->setTitle(translate(kContext, m.title));
        if (m.icon)
            setIcon(menu, QString::fromLatin1(m.icon));
        menuContainer.insert(menu->objectName(), menu);
        // The menu's own action is stored beside the ordinary ones under the menu's name, so
        // placeActions can put "menuExport" on a tool bar like any other entry.
        menu->menuAction()->setObjectName(menu->objectName());
        actioncontainer.insert(menu->objectName(), menu->menuAction());
    }
}

// Makes one action per table row and stores it by name. It connects no slots: until bindActions
// has run, triggering an action does nothing.
void RaridovuVuzuRedUi::createtoolbaraction()
{
    for (const ToolboxActionRow &row : toolboxActionTable()) {
        actionRows.append(row);
        auto *action = new QAction(this);
        const QString text = translate(kContext, row.text);
        action->setObjectName(QString::fromLatin1(row.name));
        action->setToolTip(text);
        action->setCheckable(row.checkable);
        action->setText(text);
        if (row.menu) {
            QMenu *const *menu = menuContainer.find(QString::fromLatin1(row.menu));
            // A menu name missing from toolboxMenus stops construction here instead of leaving the
            // action out of its menu unnoticed.
            if (!menu)
                throw KeyError(QStringLiteral("'%1'").arg(QLatin1String(row.menu)));
            (*menu)->addAction(action);
        }
        if (row.icon)
            setIcon(action, QString::fromLatin1(row.icon));
        if (row.shortcut)
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        addAction(action);  // its shortcut works anywhere in the window
        actioncontainer.insert(action->objectName(), action);
    }
}

// A table row does not reach a tool bar by itself; its name has to be listed here. The order of
// the names is the order of the buttons.
void RaridovuVuzuRedUi::placeActions()
{
    batchaction = toolboxBatchActions();
    auto fill = [this](QToolBar *bar, std::initializer_list<const char *> names) {
        if (!bar)
            throw KeyError(QStringLiteral("the form lacks a tool bar"));
        // Accepts table rows and menus alike, since both are in actioncontainer.
        for (const char *n : names)
            bar->addAction(actioncontainer.at(QString::fromLatin1(n)));
    };
    fill(maintoolBar, {"actionloadmodel", "actionsavemodel", "menuExport", "actionplotrawdata", "actionplotfitdata",
                       "actionautoscale"});
    // the Export button opens its menu as soon as it is pressed
    for (QToolButton *b : maintoolBar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly))
        b->setPopupMode(QToolButton::InstantPopup);
    fill(toolBar_autosignal, {"actionSigExtraction", "actionManualAdd", "actionBringCurose", "actionaddsignal",
                              "actionresetallsignal", "actionclearallsignal"});
    fill(toolBar_analysis, {"actionShowIPY", "actionInfoFig", "actionHistFig", "actionPSD", "actionSTFT",
                            "actionSuperlets", "actionRCplots"});
    fill(toolBar_data, {"actionquerymarksig", "actionunmarksig", "actionShowGPT"});
}

// Relies on metaObject() being virtual: it describes the final class once that class's constructor
// body runs, whereas in this class's constructor it would not know the derived slots.
void RaridovuVuzuRedUi::bindActions()
{
    // A second round of connections would make one click run its slot twice.
    if (m_bound)
        return;
    // The context menus' slots are checked here too, so a missing one fails at construction.
    for (const char *slot : {"marksignal", "unmarksignal"})
        widgets::requireActionSlot(metaObject(), slot);
    QList<widgets::ActionBinding> bindings;
    // The row's untranslated text is passed on, so what the binder receives does not depend on the
    // language.
    for (const ToolboxActionRow &row : toolboxActionTable())
        bindings.append({actioncontainer.at(QString::fromLatin1(row.name)), row.slot, QString::fromLatin1(row.text)});
    widgets::bindActionSlots(this, bindings);
    // Set last, so after an exception the flag is still false and another call tries again.
    m_bound = true;
}

void RaridovuVuzuRedUi::updatewindowTitle()
{
    // Until a file name is set, the title with the window id stays.
    if (savefilename)
        setWindowTitle(QStringLiteral("Vazizude Toolbox    ") + *savefilename);
}

bool RaridovuVuzuRedUi::editermode() const
{
    return pbt_editermode->isChecked();
}

// Brings the button's text and colour in line with its state. A checkable button emits clicked
// after it has toggled, so isChecked() is already the new mode. setChecked() from code does not
// emit clicked, so code that switches the mode that way must call this too.
void RaridovuVuzuRedUi::changeeidtmode()
{
    if (pbt_editermode->isChecked()) {
        pbt_editermode->setText(translate(kContext, "Edit Mode"));
        pbt_editermode->setStyleSheet(QStringLiteral("background-color:#d62728"));
    } else {
        pbt_editermode->setText(translate(kContext, "View Mode"));
        pbt_editermode->setStyleSheet(QStringLiteral("background-color:#ffffff"));
    }
}

// Looks the texts up anew on each call, so calling it after a language change renews the titles.
void RaridovuVuzuRedUi::retitleDocks()
{
    dockWidget_GPT->setWindowTitle(translate(kContext, "GPTCoder"));
    dockWidget->setWindowTitle(translate(kContext, "IPYConsole"));
}

void RaridovuVuzuRedUi::updateprogress(int index)
{
    statusbar->progressbar->setValue(index);
    // Exactly 100 counts as the end, which is also QProgressBar's default maximum; 99 just moves
    // the bar. The bar is hidden before the notice appears, and the stop button keeps its state.
    if (index != 100)
        return;
    statusbar->progressbar->hide();
    // Opened without a nested event loop: the job's end may be delivered while the box is up.
    dialogs->notice(this, {QMessageBox::Information, QCoreApplication::translate("RaridovuVuzuRed", "Notice"),
                           QStringLiteral("finished!")});
}

void RaridovuVuzuRedUi::closeEvent(QCloseEvent *event)
{
    // Emitted before the event is accepted, while the window still exists; deletion follows the
    // close. A derived class that may refuse to close has to decide before it calls this version,
    // because listeners have been told by then.
    emit closesignal(QString::number(quintptr(winId())));
    event->accept();
}

void RaridovuVuzuRedUi::keyPressEvent(QKeyEvent *event)
{
    // Returning leaves the event accepted, so Escape goes no further from here. A focused child
    // widget still sees the key first.
    if (event->key() == Qt::Key_Escape)
        return;
    QMainWindow::keyPressEvent(event);
}

void RaridovuVuzuRedUi::setqss()
{
    // Reads the theme's file again and replaces the window's whole style sheet, so it can be
    // called once more to apply changed styles. The mode button's own sheet is separate and stays.
    setStyleSheet(windowkinds::CommonHelper::readQss(theme->qssfile()));
}

// ---- context menus ----

void RaridovuVuzuRedUi::tbmenu()
{
    // A new menu is made for each request and deletes itself on closing; the QPointer then turns
    // null, so it does not dangle.
    tbcontextMenu = new QMenu(this);
    tbcontextMenu->setAttribute(Qt::WA_DeleteOnClose);
    struct Entry {
        const char *name, *text, *slot;
    };
    for (const Entry &e :
         {Entry{"marksig", "Mark Signal", "marksignal"}, Entry{"unmarksig", "UnMark Signal", "unmarksignal"}}) {
        // Owned by the menu, so the action and its connection disappear with it.
        auto *a = new QAction(tbcontextMenu);
        a->setObjectName(QString::fromLatin1(e.name));
        const QString text = QString::fromLatin1(e.text);  // the same in every language
        a->setToolTip(text);
        a->setCheckable(false);
        a->setText(text);
        // These actions are new each time the menu opens and so need binding here, apart from the
        // one-time binding in bindActions, which has already checked that both slots exist.
        widgets::bindActionSlots(this, {{a, e.slot, QString::fromLatin1(e.slot)}});
        tbcontextMenu->addAction(a);
    }
    tbcontextMenu->exec(QCursor::pos());
}

void RaridovuVuzuRedUi::listviewMenu()
{
    listcontextMenu = new QMenu(this);
    listcontextMenu->setAttribute(Qt::WA_DeleteOnClose);
    // This is the shared action from the table. Adding it to a menu does not pass on ownership, so
    // it outlives the menu, which is deleted on closing.
    listcontextMenu->addAction(actioncontainer.at(QStringLiteral("actiondelsignal")));
    listcontextMenu->exec(QCursor::pos());
}

// ---- the visible range and the item views ----

double RaridovuVuzuRedUi::viewdx() const
{
    return pw->visibleRange().width();
}

double RaridovuVuzuRedUi::viewdy() const
{
    return pw->visibleRange().height();
}

// Gives the visible ends rather than start and width: x 2 with width 3 returns {2, 5}.
std::pair<double, double> RaridovuVuzuRedUi::xaxisrange() const
{
    const QRectF r = pw->visibleRange();
    return {r.x(), r.x() + r.width()};
}

std::pair<double, double> RaridovuVuzuRedUi::yaxisrange() const
{
    const QRectF r = pw->visibleRange();
    return {r.y(), r.y() + r.height()};
}

QList<int> RaridovuVuzuRedUi::tbselrows() const
{
    QList<int> rows;
    // An item view has no selection model until a model is set; the result is then empty.
    if (!tableView->selectionModel())
        return rows;
    // Selecting whole rows yields one index per column, so two rows of three columns give six
    // indexes, which are reduced to two row numbers. They keep the order the selection reports and
    // are not sorted.
    for (const QModelIndex &i : tableView->selectionModel()->selection().indexes())
        if (!rows.contains(i.row()))
            rows.append(i.row());
    return rows;
}

// Returns -1 when no entry is current, because an invalid index has row -1; test for it before
// using the result as an index.
int RaridovuVuzuRedUi::currentsignalindex() const
{
    return listView->currentIndex().row();
}

// ---- plot tools ----

std::pair<double, double> RaridovuVuzuRedUi::traceSpan() const
{
    // front() and back() are undefined on an empty span, hence the test. The NaN pair goes on to
    // setBounds unchanged in addselecter and addcurose.
    const auto t = rawtime();
    if (t.empty())
        return {std::nan(""), std::nan("")};
    return {t.front(), t.back()};
}

// Places a draggable region from 2/5 to 4/5 of the view: with a left edge of 10 and a width of 5
// it spans 12 to 14. Its bounds are the trace's first and last times. lr refers to the region made
// last.
void RaridovuVuzuRedUi::addselecter()
{
    const double L = xaxisrange().first, W = viewdx();
    lr = new fastview::LinearRegion(pw, Qt::Vertical, L + (W / 5) * 2, L + (W / 5) * 4);
    lr->setPen(QPen(QColor(QStringLiteral("#2ca02c")), 5));
    const auto [t0, t1] = traceSpan();
    lr->setBounds(t0, t1);
    pw->replot();
}

// Brings an existing region back into view at the same fractions addselecter uses, which helps
// after scrolling or zooming. It does nothing while there is no region.
void RaridovuVuzuRedUi::bringcursors()
{
    if (!lr)
        return;
    const double L = xaxisrange().first, W = viewdx();
    lr->setRegion(L + (W / 5) * 2, L + (W / 5) * 4);
    pw->replot();
}

// Adds two cursors at one and two thirds of the view: a left edge of 10 and a width of 6 put them
// at 12 and 14. Both are limited to the trace's time span.
void RaridovuVuzuRedUi::addcurose()
{
    const double L = xaxisrange().first, W = viewdx();
    const QPen pen(QColor(QStringLiteral("#DAA520")), 3);
    const auto [t0, t1] = traceSpan();
    auto make = [&](const QString &name, double at) {
        auto *line = new fastview::InfiniteLine(pw, Qt::Vertical, at);
        line->setMovable(true);
        line->setPen(pen);
        line->setName(name);
        line->setLabelText(name);
        line->setLabelPosition(0.97);
        line->setBounds(t0, t1);
        line->setMarker(1.0, 15);
        return line;
    };
    cv1 = make(QStringLiteral("cv1"), L + W / 3);
    cv2 = make(QStringLiteral("cv2"), L + (W / 3) * 2);
    pw->replot();
}

// Moves the cursor to the middle of the view, so 10 to 16 gives 13. The second cursor goes to the
// same place, so calling both leaves them on top of each other.
void RaridovuVuzuRedUi::bringcursor1()
{
    if (!cv1)
        return;
    cv1->setValue(xaxisrange().first + viewdx() / 2);
    pw->replot();
}

void RaridovuVuzuRedUi::bringcursor2()
{
    if (!cv2)
        return;
    cv2->setValue(xaxisrange().first + viewdx() / 2);
    pw->replot();
}

// No pointer to the region is kept, as the plot owns its items. Labels from repeated calls
// therefore add up until they are removed through the plot.
void RaridovuVuzuRedUi::addsigLabel(const QString &labelame, std::pair<double, double> values)
{
    auto *region = new benchframe::LinearRegionLabled(pw, labelame, values.first, values.second);
    region->setPen(QPen(QColor(QStringLiteral("#2ca02c"))));
    pw->replot();
}

// Turns the first value, a time, into a sample index: 0.0126 at a rate of 1000 gives 12.6, cut to
// 12. The trace's start time is not subtracted, so times are counted from zero at sample 0.
std::optional<std::int64_t> RaridovuVuzuRedUi::sampleAt(std::span<const double> values) const
{
    if (values.empty())
        return std::nullopt;
    const double k = std::trunc(values.front() * fs());
    // a time before the trace or past its last sample marks nothing
    if (!(k >= 0) || k >= double(std::min(rawtime().size(), rawdata().size())))
        return std::nullopt;
    return std::int64_t(k);
}

// Uses just the first of the values; the label text is not drawn.
void RaridovuVuzuRedUi::addarrowlabel(const QString &, std::span<const double> values)
{
    const auto k = sampleAt(values);
    if (!k)
        return;
    auto *arrow = new QCPItemLine(pw);
    arrow->setLayer(pw->itemLayer());
    arrow->end->setCoords(rawtime()[size_t(*k)], rawdata()[size_t(*k)]);
    // Must come before the start's setCoords: anchoring to the tip changes those coordinates from
    // plot units to pixel offsets. The arrow thus keeps its length when the plot is zoomed.
    arrow->start->setParentAnchor(arrow->end);
    arrow->start->setCoords(0, -30);  // pixels above the tip: pointing down
    arrow->setPen(QPen(Qt::red));
    arrow->setHead(QCPLineEnding(QCPLineEnding::esSpikeArrow, 12, 14));
    pw->replot();
}

void RaridovuVuzuRedUi::addsigmarker(const QString &, std::span<const double> values)
{
    // s1 is null while there is no marker graph, and the call then leaves the plot unchanged.
    if (!s1)
        return;
    const auto k = sampleAt(values);
    if (!k)
        return;
    // Points are added to those already in the graph; marking an event again does not replace the
    // earlier point.
    s1->addData(rawtime()[size_t(*k)], rawdata()[size_t(*k)]);
    pw->replot();
}

void RaridovuVuzuRedUi::autorange()
{
    pw->autoRange(true);
    pw->replot();
}

// Both lines start at 0 and cannot be dragged; vLine and hLine are kept so that code can move
// them.
void RaridovuVuzuRedUi::crosshair()
{
    vLine = new fastview::InfiniteLine(pw, Qt::Vertical, 0);
    vLine->setMovable(false);
    hLine = new fastview::InfiniteLine(pw, Qt::Horizontal, 0);
    hLine->setMovable(false);
    pw->replot();
}

}  // namespace tvn::toolboxui
