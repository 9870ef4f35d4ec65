#include "chart/chartcore.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDrag>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "base/executor.h"
#include "base/textcontext.h"
#include "chart/documentcontent.h"
#include "chart/figeditors.h"
#include "chart/figtextdialog.h"
#include "chart/guidedialogs.h"
#include "chartdoc/arrowcallout.h"
#include "chartdoc/densitydots.h"
#include "chartdoc/figfile.h"
#include "chartdoc/guides.h"
#include "chartdoc/recordkeys.h"
#include "config/prefstore.h"
#include "config/settingkeys.h"
#include "config/sharedparams.h"
#include "core/sheetundo.h"
#include "h5/pytables.h"
#include "plot/legend.h"
#include "plot/rcparams.h"
#include "widgets/chromekit.h"
#include "windowkinds/tvntheme.h"

Q_LOGGING_CATEGORY(lcChartcore, "chartcore")

namespace tvn::chart {

namespace {

// The window's texts stand in the catalogue under the bare class name, which the class's own tr
// (qualified by the namespace) would miss.
constexpr TextContext tr_{"Fig2DCore"};

// Where a user adding a text looks first (the status bar over the figure); the program's own
// words, the same in every language.
const char *const textHint = "Double-click an empty place of the figure to add a text or a note; double-click a "
                             "text to rewrite it, drag it to move it.";

constexpr int PayloadRole = Qt::UserRole + 1;
constexpr int AxesRole = Qt::UserRole + 2;

using ActionRow = FigureActionRow;

// The canvas menu.
const std::vector<ActionRow> &figTable()
{
    static const std::vector<ActionRow> rows = {
        {"actioncopytoAi", QT_TRANSLATE_NOOP("Fig2DCore", "Copy To Ai"), false, "copytoAi", nullptr},
        {"actioncopyasbitmap", QT_TRANSLATE_NOOP("Fig2DCore", "Copy as Bitmap"), false, "copyasbitmap", nullptr},
        {"actionrefreash", QT_TRANSLATE_NOOP("Fig2DCore", "refreash"), false, "reset", "reflash"},
        {"actioncopyallchartopts", QT_TRANSLATE_NOOP("Fig2DCore", "copy all setup"), false, "copyallchartopts",
         nullptr},
        {"actionpasteallsetup", QT_TRANSLATE_NOOP("Fig2DCore", "paste all setup"), false, "pasteallfigsetup", nullptr},
        {"actionexporttvnfig", QT_TRANSLATE_NOOP("Fig2DCore", "export fig"), false, "exportfig", nullptr},
        {"actionaddinfline", QT_TRANSLATE_NOOP("Fig2DCore", "Add infinity line"), false, "addinfline", nullptr},
        {"actionaddinfspan", QT_TRANSLATE_NOOP("Fig2DCore", "Add infinity span"), false, "addinfspan", nullptr},
    };
    return rows;
}

// The tree menu; the twin rows show the twin-axes icons.
const std::vector<ActionRow> &treeTable()
{
    static const std::vector<ActionRow> rows = {
        {"actionExpandAall", QT_TRANSLATE_NOOP("Fig2DCore", "ExpandAall"), false, "expandall", "expand"},
        {"actionCollapseAll", QT_TRANSLATE_NOOP("Fig2DCore", "CollapseAll"), false, "collapseAll", "collapse"},
        {"actiondeleteartist", QT_TRANSLATE_NOOP("Fig2DCore", "delete artist"), false, "clickdeleteartist", "delete"},
        {"actiondeleteaxes", QT_TRANSLATE_NOOP("Fig2DCore", "delete Axes"), false, "clickdeleteaxes", "delete"},
        {"actiontwinxaxis", QT_TRANSLATE_NOOP("Fig2DCore", "Add twin Xaxis"), false, "add_twinxaxis", "twinx"},
        {"actiontwinyaxis", QT_TRANSLATE_NOOP("Fig2DCore", "Add twin Yaxis"), false, "add_twinyaxis", "twiny"},
    };
    return rows;
}

// Where the legend of an axes stands, as its axes record reads it; invalid without a legend.
QVariant legendLocOf(plot::Axes *ax)
{
    const plot::Legend *lg = ax->getLegend();
    return lg ? chartdoc::legendPlace(*lg) : QVariant();
}

}  // namespace

ChartTree::ChartTree(QWidget *parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDragEnabled(true);
    setAcceptDrops(true);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setMaximumWidth(150);
}

QString ChartTree::payloadOf(const QTreeWidgetItem *item)
{
    return item ? item->data(0, PayloadRole).toString() : QString();
}

void ChartTree::startDrag(Qt::DropActions)
{
    const QString payload = payloadOf(currentItem());
    if (payload.isEmpty())
        return;  // only element nodes are dragged
    // the window takes the element first, so a drop in another chart finds it
    emit startcopyrtist(recordOf(currentItem()));
    auto *mime = new QMimeData;
    mime->setText(payload);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void ChartTree::dragEnterEvent(QDragEnterEvent *e)
{
    // element payloads are plain text, which the item view's own check would refuse
    if (e->mimeData()->hasText())
        e->acceptProposedAction();
    else
        e->ignore();
}

void ChartTree::dragMoveEvent(QDragMoveEvent *e)
{
    // the acceptance stays as the enter set it, so a drop over empty space or the figure node
    // still lands, on the node made current last; the top node is the figure's
    QTreeWidgetItem *over = itemAt(e->position().toPoint());
    if (!over || !over->parent() || !e->mimeData()->hasText())
        return;
    // left red until the next rebuild: the trail shows every node the drag went over
    over->setBackground(0, QBrush(Qt::red));
    clearSelection();
    over->setSelected(true);
    setCurrentItem(over);
}

void ChartTree::dragLeaveEvent(QDragLeaveEvent *) {}

void ChartTree::dropEvent(QDropEvent *e)
{
    acceptDrop(e->source(), e->mimeData()->text());
}

Dict ChartTree::recordOf(const QTreeWidgetItem *item)
{
    if (!item)
        return Dict{{"rootitem", QVariant()}, {"childitem", QVariant()}};
    // a node with children names itself; a childless one its parent and itself
    if (item->childCount() > 0 || !item->parent())
        return Dict{{"rootitem", item->text(0)}, {"childitem", QVariant()}};
    return Dict{{"rootitem", item->parent()->text(0)}, {"childitem", item->text(0)}};
}

void ChartTree::acceptDrop(QObject *source, const QString &payload)
{
    // only a chart tree's drag took an element at its start; from any other source a paste
    // would bring back whatever an earlier drag left in the holder
    if (!qobject_cast<ChartTree *>(source)) {
        qCWarning(lcChartcore) << "not accepted drag source";
        return;
    }
    const Dict target = recordOf(currentItem());
    if (source == this && target.value("rootitem").toString() == payload.section(QLatin1Char(','), 0, 0)) {
        qCWarning(lcChartcore) << "reject copy to self source";
        return;
    }
    emit stopcopyrtist(target);
}

// ---- the window ----

namespace {

void flattenInto(const QVariant &items, QVariantList &out)
{
    auto member = [&](const QVariant &m) {
        const PyKind k = pyKind(m);
        if (k == PyKind::List || k == PyKind::Dict)
            flattenInto(m, out);
        else
            out.append(m);
    };
    if (Dict::isDict(items)) {
        for (const QString &key : items.value<Dict>().keys())
            out.append(key);
        return;
    }
    for (const QVariant &m : items.toList())
        member(m);
}

}  // namespace

QVariantList flatten(const QVariant &items)
{
    const PyKind k = pyKind(items);
    if (k != PyKind::List && k != PyKind::Dict)
        throw TypeError(QStringLiteral("'%1' object is not iterable").arg(pyTypeName(items)));
    QVariantList out;
    flattenInto(items, out);
    return out;
}

std::shared_ptr<chartdoc::FigureDocument> &copiedSettings()
{
    static std::shared_ptr<chartdoc::FigureDocument> held;
    return held;
}

std::shared_ptr<chartdoc::FigureDocument> Fig2DCore::newDocument(std::optional<std::pair<double, double>> figsizeCm,
                                                                 std::optional<double> dpi)
{
    if (!figsizeCm || !dpi) {
        const chartdoc::FigureSetting set = chartdoc::configuredFigure();
        if (!figsizeCm)
            figsizeCm = set.sizeCm;
        if (!dpi)
            dpi = set.dpi;
    }
    return std::make_shared<chartdoc::FigureDocument>(*figsizeCm, *dpi);
}

Fig2DCore::Fig2DCore(QWidget *parent) : Fig2DCore(newDocument(std::nullopt, std::nullopt), parent) {}

Fig2DCore::Fig2DCore(QWidget *parent, std::pair<double, double> figsizeCm, std::optional<double> dpi)
    : Fig2DCore(newDocument(figsizeCm, dpi), parent)
{
}

Fig2DCore::Fig2DCore(std::shared_ptr<chartdoc::FigureDocument> document, QWidget *parent)
    : ChartWindowBase(parent, document->tag, document->info), m_doc(std::move(document)),
      m_editors(std::make_shared<EditorHost>())
{
    setProperty("widgettype", QString::fromLatin1(widgettype));
    tag.insert("widgettype", QString::fromLatin1(widgettype));
    // every edit, undo and redo of the document is a change of the project holding the figure
    connect(&m_doc->undoStack(), &QUndoStack::indexChanged, this, [this] {
        if (contentChanged)
            contentChanged();
    });
    m_canvas = new plotcanvas::FigureCanvas(m_doc->figurePtr());
    m_canvas->setFocusPolicy(Qt::ClickFocus);
    // the window shows the figure at 100 logical pixels per inch whatever the figure dpi, at
    // every size the figure takes
    m_canvas->followFigureSize(100);
    buildFigureChrome(m_canvas, figTable(), {QStringLiteral("actionrefreash")});
    m_tree = new ChartTree(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(false);
    auto *body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addWidget(m_scroll, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_toolbar);
    layout->addLayout(body, 1);
    // the tree follows every run of a step, undo and redo included
    connect(m_doc.get(), &chartdoc::FigureDocument::recordChanged, this, [this] { treeInit(); });
    connect(m_doc.get(), &chartdoc::FigureDocument::structureChanged, this, [this] { treeInit(); });
    connect(m_toolbar, &FigToolbar::viewChanging, this, [this] { m_viewMark = markView(); });
    connect(m_toolbar, &FigToolbar::viewChanged, this, [this] {
        if (const auto mark = std::exchange(m_viewMark, std::nullopt))
            guarded("view", [&] { recordView(*mark); });
    });

    m_canvas->mplConnectPick([this](const plotcanvas::PickEvent &e) { guarded("pick", [&] { onPick(e); }); });
    m_canvas->mplConnect("key_press_event",
                         [this](const plotcanvas::MouseEvent &e) { guarded("key", [&] { onKey(e); }); });
    m_canvas->mplConnect("button_press_event",
                         [this](const plotcanvas::MouseEvent &e) { guarded("press", [&] { onPress(e); }); });
    m_canvas->mplConnect("motion_notify_event",
                         [this](const plotcanvas::MouseEvent &e) { guarded("move", [&] { onMove(e); }); });
    m_canvas->mplConnect("button_release_event",
                         [this](const plotcanvas::MouseEvent &e) { guarded("release", [&] { onRelease(e); }); });
    // the figure menu opens from the right-button press itself (figcustomMenu), so Qt's own
    // context-menu request must not open a second one
    m_canvas->setContextMenuPolicy(Qt::PreventContextMenu);
    // adding a text or note has no menu entry: the status bar names the way in when the mouse
    // comes over the figure
    m_canvas->setStatusTip(QString::fromLatin1(textHint));
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item, int col) { guarded("tree", [&] { onItemDoubleClicked(item, col); }); });
    connect(m_tree, &ChartTree::startcopyrtist, this,
            [this](const Dict &item) { guarded("drag", [&] { copyartist(item); }); });
    connect(m_tree, &ChartTree::stopcopyrtist, this,
            [this](const Dict &aimax) { guarded("drop", [&] { pasteartist(aimax); }); });
    m_treemenu = new QMenu(m_tree);
    m_treemenu->setObjectName("treemenu");
    addtreeaction();
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint &) { figtreecustomMenu(); });
}

Fig2DCore::~Fig2DCore()
{
    // the box edits a member and reports to this window: it goes first
    if (m_textbox) {
        m_textbox->disconnect(this);
        delete m_textbox.data();
    }
    // an element taken for pasting points into this figure's axes, which go now
    if (const auto *held = std::any_cast<CopiedElement>(&config::copyobject().copyfunc()))
        if (held->element && !m_doc->settings().axesName(held->element->ax()).isEmpty())
            config::copyobject().setCopyfunc(std::any());
}

void Fig2DCore::addtreeaction()
{
    for (const ActionRow &row : treeTable())
        m_treemenu->addAction(tableAction(row, this));
}

void Fig2DCore::buildgridspec(int rows, int cols, bool build, std::optional<int> num,
                              const chartdoc::FigureDocument::GridOptions &options)
{
    m_doc->buildgridspec(rows, cols, build, num, options);
    treeInit();
}

// ---- edits ----

QString Fig2DCore::addartist(const QString &axobname, const QString &objname, chartdoc::ElementPtr obj)
{
    try {
        const QString name = m_doc->addElement(axobname, objname, std::move(obj), tr_("Add %1").arg(objname));
        selectElement(axobname, name);
        return name;
    } catch (const std::exception &) {
        reportCurrentException(tr_("Add %1").arg(objname));
        return {};
    }
}

QString Fig2DCore::addartist(const QString &axobname, const QString &objname,
                             const std::function<chartdoc::ElementPtr(plot::Axes *)> &make)
{
    try {
        const QString name = m_doc->addElement(axobname, objname, make, tr_("Add %1").arg(objname));
        selectElement(axobname, name);
        return name;
    } catch (const std::exception &) {
        reportCurrentException(tr_("Add %1").arg(objname));
        return {};
    }
}

bool Fig2DCore::deleteartist(const QString &axobname, const QString &objname)
{
    try {
        m_doc->removeElement(axobname, objname, tr_("Delete %1").arg(objname));
    } catch (const std::exception &) {
        reportCurrentException(tr_("delete artist"));
        return false;
    }
    m_tree->expandAll();
    return true;
}

bool Fig2DCore::deleteaxes(const QString &axobname)
{
    try {
        // the only axes stays, with a box saying why: a figure left without axes could not be
        // edited or drawn again
        if (m_doc->settings().axcount() <= 1)
            throw ValueError(tr_("Only one ax exists, you could delete this figure directly!"));
        m_doc->removeAxes(axobname, tr_("Delete %1").arg(axobname));
        return true;
    } catch (const std::exception &) {
        reportCurrentException(tr_("delete Axes"));
        return false;
    }
}

QString Fig2DCore::addTwin(const QString &axobname, const QString &letter)
{
    const QString name = axobname + "_twin" + letter;
    if (m_doc->settings().axs.contains(name) || !m_doc->settings().axs.contains(axobname))
        return {};
    try {
        return m_doc->addTwin(axobname, letter, tr_("Add twin %1").arg(name));
    } catch (const std::exception &) {
        reportCurrentException(tr_("Add twin %1").arg(name));
        return {};
    }
}

bool Fig2DCore::applyRecords(const std::vector<std::pair<chartdoc::RecordTarget, Dict>> &records, const QString &text,
                             const QString &where)
{
    try {
        return m_doc->setRecords(records, text);
    } catch (const std::exception &) {
        reportCurrentException(where);
        return false;
    }
}

bool Fig2DCore::applyAxesRecord(const Dict &record, const QString &axobname)
{
    return applyRecords({{chartdoc::RecordTarget::ofAxes(axobname), record}}, tr_("Axes settings of %1").arg(axobname),
                        tr_("Figure Options"));
}

bool Fig2DCore::applyElementRecord(const QString &axobname, const QString &objname, const Dict &record)
{
    return applyRecords({{chartdoc::RecordTarget::ofElement(axobname, objname), record}},
                        tr_("Settings of %1").arg(objname), editorTitle(objname));
}

bool Fig2DCore::applyChartopts(const Dict &record)
{
    return applyRecords({{chartdoc::RecordTarget::figure(), record}}, tr_("Figure settings"), tr_("Figure settings"));
}

QString Fig2DCore::copyElementTo(const QString &axobname, const QString &objname, const QString &target)
{
    try {
        return copyInto(m_doc->settings().getartist(axobname, objname), m_doc->settings().axesItem(axobname).axtype,
                        target);
    } catch (const std::exception &) {
        // a copy that fails goes to the error reporter's box, so a paste that did nothing is not
        // taken for one that worked
        reportCurrentException(tr_("paste artist"));
        return {};
    }
}

QString Fig2DCore::copyInto(const chartdoc::ElementPtr &el, const QString &fromAxtype, const QString &target)
{
    try {
        const chartdoc::AxesItem &to = m_doc->settings().axesItem(target);
        if (to.axtype != fromAxtype) {
            qCCritical(lcChartcore) << "can't paste artist to different ax type'";
            return {};
        }
        // a copy is registered under the name it gives itself (a curve's copy is "line0", most
        // kinds keep their source's), or the next free one
        const QString name = m_doc->addElement(
            target, QString(), [&el](plot::Axes *ax) { return el->copy(ax); },
            tr_("Copy %1 to %2").arg(el->name(), target));
        selectElement(target, name);
        return name;
    } catch (const std::exception &) {
        reportCurrentException(tr_("paste artist"));
        return {};
    }
}

void Fig2DCore::copyartist(const QString &axobname, const QString &objname)
{
    const chartdoc::AxesItem &from = m_doc->settings().axesItem(axobname);
    config::copyobject().setCopyfunc(CopiedElement{m_doc->settings().getartist(axobname, objname), from.axtype});
}

void Fig2DCore::copyartist(const Dict &item)
{
    const QString axes = item.value("rootitem").toString();
    const QString element = item.value("childitem").toString();
    // A drag that carries no element of this chart empties the holder: its drop must not paste
    // an element an earlier drag left behind.
    if (!m_doc->settings().axs.contains(axes) || !m_doc->settings().axesItem(axes).elements.contains(element)) {
        config::copyobject().setCopyfunc(std::any());
        return;
    }
    copyartist(axes, element);
}

QString Fig2DCore::pasteartist(const QString &target)
{
    const auto *held = std::any_cast<CopiedElement>(&config::copyobject().copyfunc());
    if (!held || !held->element || !m_doc->settings().axs.contains(target))
        return {};
    const CopiedElement copied = *held;
    const QString name = copyInto(copied.element, copied.axtype, target);
    // a refused or failed paste keeps the element for the next drop
    if (!name.isEmpty())
        config::copyobject().setCopyfunc(std::any());
    return name;
}

QString Fig2DCore::pasteartist(const Dict &aimax)
{
    const QString root = aimax.value("rootitem").toString();
    return pasteartist(root == QLatin1String("Figure") ? aimax.value("childitem").toString() : root);
}

QString Fig2DCore::dropElement(const QString &payload, const QString &target)
{
    const qsizetype comma = payload.indexOf(QLatin1Char(','));
    if (comma <= 0 || target.isEmpty() || !m_doc->settings().axs.contains(target)) {
        qCWarning(lcChartcore) << "not accepted drag source";
        return {};
    }
    const QString from = payload.left(comma), element = payload.mid(comma + 1);
    if (from == target) {
        qCWarning(lcChartcore) << "reject copy to self source";
        return {};
    }
    if (!m_doc->settings().axs.contains(from) || !m_doc->settings().axesItem(from).elements.contains(element)) {
        qCWarning(lcChartcore) << "not accepted drag source";
        return {};
    }
    copyartist(from, element);
    return pasteartist(target);
}

// ---- tree ----

void Fig2DCore::treeInit()
{
    const Selection before = selection();
    m_tree->clear();
    // the registry's key as it is, in every language
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("Figure")});
    QTreeWidgetItem *current = root;
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a) {
        auto *axItem = new QTreeWidgetItem(root, {a.key()});
        axItem->setData(0, AxesRole, a.key());
        if (before.rootitem == a.key() && before.childitem.isEmpty())
            current = axItem;
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e) {
            auto *elItem = new QTreeWidgetItem(axItem, {e.key()});
            elItem->setData(0, PayloadRole, a.key() + "," + e.key());
            if (before.rootitem == a.key() && before.childitem == e.key())
                current = elItem;
        }
    }
    m_tree->expandAll();
    m_tree->setCurrentItem(current);
}

Fig2DCore::Selection Fig2DCore::selection() const
{
    const QTreeWidgetItem *item = m_tree ? m_tree->currentItem() : nullptr;
    if (!item)
        return {};
    const QString payload = ChartTree::payloadOf(item);
    if (!payload.isEmpty()) {
        const qsizetype comma = payload.indexOf(QLatin1Char(','));
        return {payload.left(comma), payload.mid(comma + 1)};
    }
    const QString ax = item->data(0, AxesRole).toString();
    if (!ax.isEmpty())
        return {ax, {}};
    return {QStringLiteral("Figure"), {}};
}

void Fig2DCore::selectElement(const QString &axobname, const QString &objname)
{
    const QString payload = axobname + "," + objname;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if (ChartTree::payloadOf(*it) == payload) {
            m_tree->setCurrentItem(*it);
            return;
        }
}

OrderedDict<QString, windowkinds::FitSeries> Fig2DCore::getfittingdata()
{
    OrderedDict<QString, windowkinds::FitSeries> out;
    for (auto &[key, columns] : fittingColumns())
        if (columns.size() >= 2)
            out.insert(key, windowkinds::FitSeries{columns[0].name, columns[1].name, std::move(columns[0].data),
                                                   std::move(columns[1].data)});
    return out;
}

OrderedDict<QString, std::vector<chartdoc::FitColumn>> Fig2DCore::fittingColumns() const
{
    OrderedDict<QString, std::vector<chartdoc::FitColumn>> out;
    // elements without fit data (3-D lines and points among them) stay out of the list: an entry
    // with nothing to fit would hand the fitting window data it cannot fit
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a)
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e)
            if (auto data = e.value()->fitobjdata(); !data.empty())
                out.insert(a.key() + "_" + e.key(), std::move(data));
    return out;
}

// ---- records ----

// A reading stores nothing and adds no undo step: storing a fresh reading would drop `alignedx`/
// `alignedy` and change the source chart outside undo during a paste of all settings.
Dict Fig2DCore::getaxparm(const QString &axobname)
{
    return m_doc->record(chartdoc::RecordTarget::ofAxes(axobname));
}

Dict Fig2DCore::getchartopts()
{
    return m_doc->record(chartdoc::RecordTarget::figure());
}

// ---- editing from the tree and the canvas ----

void Fig2DCore::onItemDoubleClicked(QTreeWidgetItem *item, int)
{
    m_tree->setCurrentItem(item);
    const Selection sel = selection();
    if (!sel.childitem.isEmpty()) {
        m_editors->editElement(this, {m_doc.get(), chartdoc::RecordTarget::ofElement(sel.rootitem, sel.childitem),
                                      tr_("Settings of %1").arg(sel.childitem), editorTitle(sel.childitem)});
    } else if (sel.rootitem != "Figure" && !m_doc->settings().axesItem(sel.rootitem).elements.isEmpty()) {
        m_editors->editAxes(this, {m_doc.get(), chartdoc::RecordTarget::ofAxes(sel.rootitem),
                                   tr_("Axes settings of %1").arg(sel.rootitem), tr_("Figure Options")});
    } else if (!sel.rootitem.isEmpty()) {
        m_editors->editCanvas(
            this, {m_doc.get(), chartdoc::RecordTarget::figure(), tr_("Figure settings"), tr_("Figure settings")},
            m_doc->settings().isgrid());
    }
}

void Fig2DCore::onPick(const plotcanvas::PickEvent &e)
{
    if (e.mouseevent.button != 1 || !e.artist)
        return;
    m_pressPicked = true;
    // of what one press hits, the last that can be held is held (picks come parents first)
    if (dynamic_cast<const plot::Legend *>(e.artist.get())) {
        // the canvas drags it; held, it is nothing to delete or to write in
        m_drag.reset();
        m_legendHeld = true;
        return;
    }
    for (auto t = m_doc->settings().text.begin(); t != m_doc->settings().text.end(); ++t)
        if (t.value()->artist() == e.artist) {
            m_drag = Drag{QString(), t.key(), t.value()->plotparm()};
            m_legendHeld = false;
            return;
        }
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a)
        for (auto el = a.value()->elements.begin(); el != a.value()->elements.end(); ++el)
            for (const plot::ArtistPtr &drawn : el.value()->artists())
                if (drawn == e.artist) {
                    const QString kind = el.value()->artisttype();
                    if (kind == "InfLine" || kind == "InfSpan" || kind == "TextNote") {
                        m_drag = Drag{a.key(), el.key(), el.value()->plotparm()};
                        m_legendHeld = false;
                    }
                    return;
                }
}

void Fig2DCore::onPress(const plotcanvas::MouseEvent &e)
{
    // picks of this press ran before it; an ordinary line's pick starts no drag
    const bool picked = std::exchange(m_pressPicked, false);
    if (!e.dblclick)
        m_viewMark = markView();
    if (e.button == 3 && !e.dblclick) {
        figcustomMenu(e);
        return;
    }
    if (e.button != 1 || !e.dblclick)
        return;
    if (m_legendHeld)
        return;  // a legend takes no text
    if (!picked || !m_drag) {
        const QPointF f = m_doc->figure()->transFigure()->inverted()->map(QPointF(e.x, e.y));
        addtextandnote(f.x(), f.y());
    } else if (!m_textbox) {
        opentextbox(m_drag->axes, m_drag->element);
    }
}

// What a text box edits: a figure text or a note, read and written through its record.
class Fig2DCore::BoxText : public tvn::widgets::TextElement {
public:
    std::function<QString()> read;
    std::function<void(const QString &)> write;
    chartdoc::RecordTarget where;
    plot::TextPtr artist;
    QString get_text() const override { return read(); }
};

void Fig2DCore::opentextbox(const QString &axobname, const QString &name)
{
    auto target = std::make_shared<BoxText>();
    if (axobname.isEmpty()) {
        const chartdoc::CaptionPtr *found = m_doc->settings().text.find(name);
        if (!found)
            return;
        const chartdoc::CaptionPtr caption = *found;
        target->read = [caption] { return caption->text(); };
        target->write = [caption](const QString &t) { caption->updatetext(t); };
        target->where = chartdoc::RecordTarget::ofText(name);
        target->artist = caption->artist();
    } else {
        auto note = std::dynamic_pointer_cast<chartdoc::Arrowcallout>(m_doc->settings().getartist(axobname, name));
        if (!note)
            return;  // a reference line or span has no text
        target->read = [note] { return note->text(); };
        target->write = [note](const QString &t) { note->updatetext(t); };
        target->where = chartdoc::RecordTarget::ofElement(axobname, name);
        target->artist = note->artist();
    }
    const Dict before = m_doc->record(target->where);
    m_textElement = target;
    // a window of its own (no parent), with its top left at the text's top left on the screen:
    // over the text and under the pointer, wherever the chart stands, so leaving it ends the edit
    const plot::Bbox extent = target->artist->windowExtent();
    const QPoint at = m_canvas->mapToGlobal(m_canvas->toWidget(QPointF(extent.x0, extent.y1))).toPoint();
    auto *box = new widgets::TVNTextBox(nullptr, target.get());
    box->setObjectName("textbox");
    m_textbox = box;
    connect(box, &widgets::TVNTextBox::finished, this,
            [this, target, before, name](tvn::widgets::TextElement *, const QString &text) {
                guarded("text", [&] { updatetext(name, *target, before, text); });
            });
    // closed by the window system without a result: back to idle, the text stays as it was
    connect(box, &QObject::destroyed, this, [this] {
        m_drag.reset();
        m_textElement.reset();
    });
    box->move(at);
    box->show();
    // typing goes to the box at once
    box->activateWindow();
    box->edit->setFocus();
}

void Fig2DCore::updatetext(const QString &name, const BoxText &target, const Dict &before, const QString &text)
{
    m_drag.reset();
    target.write(text);
    m_doc->recordInPlace({{target.where, before}}, tr_("Text of %1").arg(name));
    m_doc->figure()->markStale();
    m_canvas->drawIdle();
}

void Fig2DCore::onMove(const plotcanvas::MouseEvent &e)
{
    if (e.dblclick)
        return;
    m_currentAxes = e.inaxes ? m_doc->settings().axesName(e.inaxes) : QString();
    if (m_textbox)
        return;  // the text stays where it is while its box is open
    if (m_drag && m_drag->axes.isEmpty()) {
        // a figure text goes anywhere on the figure
        if (const chartdoc::CaptionPtr *t = m_doc->settings().text.find(m_drag->element)) {
            const QPointF f = m_doc->figure()->transFigure()->inverted()->map(QPointF(e.x, e.y));
            (*t)->updatepos(f.x(), f.y());
        }
        return;
    }
    if (!m_drag || !e.xdata || !e.ydata || m_currentAxes != m_drag->axes)
        return;  // a guide follows the mouse only inside its own axes
    const chartdoc::ElementPtr el = m_doc->settings().getartist(m_drag->axes, m_drag->element);
    if (auto *note = dynamic_cast<chartdoc::Arrowcallout *>(el.get())) {
        // a note stands in figure fractions but moves only while the pointer is in its axes
        const QPointF f = m_doc->figure()->transFigure()->inverted()->map(QPointF(e.x, e.y));
        note->updatepos(f.x(), f.y());
    } else if (auto *line = dynamic_cast<chartdoc::Guiderule *>(el.get())) {
        // a line drawn in axes fractions follows the pointer in them; a two-point line keeps
        // data points, in which it is drawn
        const QPointF p = line->inAxesFractions() ? e.inaxes->transAxes()->inverted()->map(QPointF(e.x, e.y))
                                                  : QPointF(*e.xdata, *e.ydata);
        line->updatepos(p.x(), p.y());
    } else if (auto *band = dynamic_cast<chartdoc::Guideband *>(el.get()))
        band->updatepos(*e.xdata, *e.ydata);
}

void Fig2DCore::onRelease(const plotcanvas::MouseEvent &)
{
    const std::optional<std::vector<ViewMark>> mark = std::exchange(m_viewMark, std::nullopt);
    if (m_textbox)
        return;
    m_legendHeld = false;
    // a legend dragged stands where it was dropped: the records read its place, and the step of
    // the view change keeps where it stood
    if (mark)
        recordView(*mark);
    if (!m_drag)
        return;
    const Drag drag = *std::exchange(m_drag, std::nullopt);
    // the drag moved it already: the step keeps where it was
    const chartdoc::RecordTarget where = drag.axes.isEmpty()
                                             ? chartdoc::RecordTarget::ofText(drag.element)
                                             : chartdoc::RecordTarget::ofElement(drag.axes, drag.element);
    if (drag.axes.isEmpty() ? m_doc->settings().text.contains(drag.element)
                            : m_doc->settings().axs.contains(drag.axes) &&
                                  m_doc->settings().axesItem(drag.axes).elements.contains(drag.element))
        m_doc->recordInPlace({{where, drag.before}}, tr_("Move %1").arg(drag.element));
}

std::vector<Fig2DCore::ViewMark> Fig2DCore::markView() const
{
    std::vector<ViewMark> marks;
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a)
        marks.push_back({a.key(), a.value()->ax->xlim(), a.value()->ax->ylim(), legendLocOf(a.value()->ax)});
    return marks;
}

void Fig2DCore::recordView(const std::vector<ViewMark> &marks)
{
    // what a zoom, a pan, a view change or a legend drag moved becomes one step; the records
    // before it are the ones now with the limits and legend place of the mark
    std::vector<std::pair<chartdoc::RecordTarget, Dict>> before;
    for (const ViewMark &m : marks) {
        if (!m_doc->settings().axs.contains(m.axes))
            continue;
        plot::Axes *ax = m_doc->settings().axesItem(m.axes).ax;
        const QVariant loc = legendLocOf(ax);
        const bool limits = ax->xlim() != m.xlim || ax->ylim() != m.ylim;
        const bool legend = m.legendLoc.isValid() && loc.isValid() && !pyEqual(loc, m.legendLoc);
        if (!limits && !legend)
            continue;
        Dict rec = chartdoc::recordWithLimits(m_doc->record(chartdoc::RecordTarget::ofAxes(m.axes)), m.xlim, m.ylim);
        if (legend && Dict::isDict(rec.value(chartdoc::recordkeys::faceparm))) {
            Dict face = rec.dict(chartdoc::recordkeys::faceparm);
            face.insert(chartdoc::recordkeys::lengedloc, m.legendLoc);
            rec.insert(chartdoc::recordkeys::faceparm, face.toVariant());
        }
        before.emplace_back(chartdoc::RecordTarget::ofAxes(m.axes), std::move(rec));
    }
    if (!before.empty())
        m_doc->recordInPlace(before, tr_("Axes settings of %1").arg(before.front().first.axes));
}

QString Fig2DCore::addGuide(const QString &kind, const QString &axobname)
{
    const QString axes = axobname.isEmpty() ? m_currentAxes : axobname;
    const bool line = kind == "line";
    const QString title = line ? tr_("Add infinity line") : tr_("Add infinity span");
    if (axes.isEmpty() || !m_doc->settings().axs.contains(axes))
        return {};
    // the lines and spans are drawn in 2-D data coordinates: say why a 3-D axes gets none (a text
    // of this program's own, so it has no translation)
    if (m_doc->settings().axesItem(axes).axtype == QLatin1String("3d")) {
        dialogs().information(
            this, title,
            QStringLiteral("Infinity lines and spans are drawn on 2-D axes; this axes is three-dimensional."),
            QMessageBox::Ok);
        return {};
    }
    plot::Axes *ax = m_doc->settings().axesItem(axes).ax;
    const std::optional<Dict> parm = m_editors->guideParameters(
        this, kind, line ? chartdoc::Guiderule::defaultRecord(ax) : chartdoc::Guideband::defaultRecord(ax));
    if (!parm)
        return {};
    // one endless sequence per window, past the names the axes holds
    const QStringList taken = m_doc->settings().ax_artistlist(axes);
    QString name;
    do
        name = line ? m_nextline.next() : m_nextspan.next();
    while (taken.contains(name));
    try {
        chartdoc::ElementPtr el = line ? chartdoc::ElementPtr(chartdoc::Guiderule::create(ax, *parm, name))
                                       : chartdoc::ElementPtr(chartdoc::Guideband::create(ax, *parm, name));
        return addartist(axes, name, el);
    } catch (const std::exception &) {
        reportCurrentException(title);
        return {};
    }
}

QString Fig2DCore::freeTextName(const QString &axobname) const
{
    // a note's name is free in its axes too, so its label stays the key it is found under
    auto taken = [&](const QString &name) {
        return name.isEmpty() || m_doc->settings().takesText(name) ||
               (!axobname.isEmpty() && m_doc->settings().axesItem(axobname).takes(name));
    };
    QString name;
    for (int tries = 0; tries < 1000 && taken(name); ++tries)
        name = QStringLiteral("text%1").arg(QRandomGenerator::global()->bounded(101));
    // all 101 names may be taken: go on past them
    for (int n = 101; taken(name); ++n)
        name = QStringLiteral("text%1").arg(n);
    return name;
}

QString Fig2DCore::addFigureText(const Dict &record)
{
    const QString name = freeTextName();
    chartdoc::CaptionPtr caption;
    try {
        caption = chartdoc::Canvascaption::create(m_doc->figure(), record, name);
        m_doc->addText(name, caption, tr_("Add %1").arg(name));
        return name;
    } catch (const std::exception &) {
        if (caption)
            caption->remove();
        // a refused text is shown in the error box, not passed over
        reportCurrentException(tr_("Add %1").arg(name));
        return {};
    }
}

bool Fig2DCore::deletetext(const QString &name)
{
    if (!m_doc->settings().text.contains(name))
        return false;
    try {
        m_doc->removeText(name, tr_("Delete %1").arg(name));
        return true;
    } catch (const std::exception &) {
        reportCurrentException(tr_("Delete %1").arg(name));
        return false;
    }
}

QString Fig2DCore::addtextandnote(double fx, double fy)
{
    Dict initial;
    initial.insert("model", QVariant());
    initial.insert("eventsite", QVariantList{fx, fy});
    const std::optional<Dict> rec = m_editors->textParameters(this, initial);
    m_doc->figure()->markStale();
    if (!rec)
        return {};
    if (rec->value("model").toString() == "text")
        return addFigureText(*rec);
    // a note belongs to the axes under the mouse; outside every axes there is none to take it
    if (m_currentAxes.isEmpty() || !m_doc->settings().axs.contains(m_currentAxes))
        return {};
    try {
        const QString name = freeTextName(m_currentAxes);
        auto note = chartdoc::Arrowcallout::create(m_doc->settings().axesItem(m_currentAxes).ax, *rec, name);
        return addartist(m_currentAxes, name, note);
    } catch (const std::exception &e) {
        qCWarning(lcChartcore).noquote() << "note:" << e.what();
        return {};
    }
}

void Fig2DCore::onKey(const plotcanvas::MouseEvent &e)
{
    if (m_textbox)
        return;  // the text it edits stays held until the box ends
    // any key ends the hold; Delete removes what was held: only what the button holds down now
    // (the release empties it), never something picked before
    const std::optional<Drag> held = std::exchange(m_drag, std::nullopt);
    m_legendHeld = false;
    if (e.key != "delete" || !held)
        return;
    if (held->axes.isEmpty())
        deletetext(held->element);
    else
        deleteartist(held->axes, held->element);
}

void Fig2DCore::keyPressEvent(QKeyEvent *e)
{
    if (e->matches(QKeySequence::Undo)) {
        m_doc->undoStack().undo();
        return;
    }
    if (e->matches(QKeySequence::Redo)) {
        m_doc->undoStack().redo();
        return;
    }
    if (e->key() == Qt::Key_Delete && m_tree->hasFocus()) {
        clickdeleteartist();
        return;
    }
    QWidget::keyPressEvent(e);
}

void Fig2DCore::figcustomMenu(const plotcanvas::MouseEvent &e)
{
    // pan and zoom own the right button
    if (actioncontainer.value("Pan")->isChecked() || actioncontainer.value("Zoom")->isChecked())
        return;
    // the menu's entries act on the axes it was opened over
    m_currentAxes = e.inaxes ? m_doc->settings().axesName(e.inaxes) : QString();
    m_figmenu->exec(QCursor::pos());
}

// ---- slots of the action tables ----

// a long figure's copies are drawn as its renders are, as jobs the user can cancel
void Fig2DCore::copytoAi()
{
    QString svg;
    if (m_canvas->drawCopy([&](plot::Figure &f) { svg = f.svgText(); }))
        QGuiApplication::clipboard()->setText(svg);
}

void Fig2DCore::copyasbitmap()
{
    QImage image;
    if (m_canvas->drawCopy([&](plot::Figure &f) { image = f.renderImage(600); }))
        QGuiApplication::clipboard()->setImage(image);
}

void Fig2DCore::reset()
{
    m_canvas->draw();
}

void Fig2DCore::copyallchartopts()
{
    // the source itself is held: a paste takes what it shows then, and outlives its window
    copiedSettings() = m_doc;
}

void Fig2DCore::pasteallfigsetup()
{
    const std::shared_ptr<chartdoc::FigureDocument> source = copiedSettings();
    if (!source) {
        tell(tr_("Paste Error"), tr_("Not parm have in copy."));
        return;
    }
    chartdoc::Chartsettings &from = source->settings();
    if (from.axs.size() != m_doc->settings().axs.size())
        return;
    // the stored records: an axes that holds none passes nothing, and its partner keeps its own
    chartdoc::Chartsettings::Copy incoming = from.copyparm();
    incoming.chartopts = source->record(chartdoc::RecordTarget::figure());
    QStringList kept;
    try {
        m_doc->pasteSettings(incoming, tr_("paste all setup"), &kept);
    } catch (const std::exception &) {
        reportCurrentException(tr_("paste all setup"));
    }
    // a paste that stopped at the first refusal would leave half of it applied: each refusal is
    // named here and the rest was pasted as one step
    if (!kept.isEmpty())
        tell(tr_("paste all setup"),
             QStringLiteral("These elements kept their own settings:\n%1").arg(kept.join('\n')));
    m_doc->figure()->markStale();
}

void Fig2DCore::exportfig()
{
    exporttvnfig(QString());
}

void Fig2DCore::addinfline()
{
    addGuide("line");
}

void Fig2DCore::addinfspan()
{
    addGuide("span");
}

Dict Fig2DCore::dialogParm()
{
    Dict axesparm;
    Dict artists;
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a) {
        axesparm.insert(a.key(), getaxparm(a.key()).toVariant());
        // element names repeat across axes, so the key carries the axes (whose names have no "/")
        for (auto e = a.value()->elements.begin(); e != a.value()->elements.end(); ++e) {
            Dict entry;
            entry.insert("artristtype", e.value()->artisttype());
            entry.insert("axname", a.key());
            entry.insert("parm", e.value()->plotparm().toVariant());
            artists.insert(a.key() + QLatin1Char('/') + e.key(), entry.toVariant());
        }
    }
    Dict parm;
    parm.insert("chartopts", getchartopts().toVariant());
    parm.insert("axesparm", axesparm.toVariant());
    parm.insert("artristparm", artists.toVariant());
    return parm;
}

void Fig2DCore::buildsetup()
{
    if (m_parmsetdialog)
        return;
    m_parmsetdialog = new FigWholefigtreeer(this, dialogParm(), m_doc->settings().isgrid());
    m_parmsetdialog->setWindowTitle(tr_("Figure Options"));
    connect(m_parmsetdialog, &FigWholefigtreeer::parmSignal, this,
            [this](const Dict &parm, bool) { guarded("Figure Options", [&] { applyWholeParm(parm); }); });
    // open, it follows the chart as the other editors do: a step of its own, an undo, a redo or
    // another editor's step shows on its pages at once (hidden, opening it again refills it)
    auto follow = [this] {
        if (m_parmsetdialog && m_parmsetdialog->isVisible())
            guarded("Figure Options", [&] { m_parmsetdialog->rebuild(dialogParm()); });
    };
    connect(m_doc.get(), &chartdoc::FigureDocument::recordChanged, m_parmsetdialog, follow);
    connect(m_doc.get(), &chartdoc::FigureDocument::structureChanged, m_parmsetdialog, follow);
}

void Fig2DCore::openParmSetDialog()
{
    if (m_parmsetdialog)
        m_parmsetdialog->rebuild(dialogParm());
    else
        buildsetup();
    m_parmsetdialog->show();
}

bool Fig2DCore::applyWholeParm(const Dict &parm)
{
    std::vector<std::pair<chartdoc::RecordTarget, Dict>> records;
    const Dict chartopts = parm.dict("chartopts");
    if (!chartopts.isEmpty())
        records.emplace_back(chartdoc::RecordTarget::figure(), chartopts);
    const Dict axesparm = parm.dict("axesparm");
    for (auto it = axesparm.begin(); it != axesparm.end(); ++it) {
        if (!m_doc->settings().axs.contains(it.key()) || !Dict::isDict(it.value()))
            continue;  // the axes went away while the dialog was open
        records.emplace_back(chartdoc::RecordTarget::ofAxes(it.key()), it.value().value<Dict>());
    }
    const Dict artists = parm.dict("artristparm");
    for (auto it = artists.begin(); it != artists.end(); ++it) {
        const Dict entry = it.value().value<Dict>();
        const QString axname = entry.value("axname").toString();
        const QString objname = it.key().section(QLatin1Char('/'), 1);
        if (!m_doc->settings().axs.contains(axname) || !m_doc->settings().axesItem(axname).elements.contains(objname))
            continue;
        records.emplace_back(chartdoc::RecordTarget::ofElement(axname, objname), entry.dict("parm"));
    }
    const bool ok = applyRecords(records, tr_("Figure Options"), tr_("Figure Options"));
    m_doc->figure()->markStale();
    return ok;
}

void Fig2DCore::figtreecustomMenu()
{
    m_treemenu->exec(QCursor::pos());
}

void Fig2DCore::autoscale()
{
    const std::vector<ViewMark> mark = markView();
    for (auto a = m_doc->settings().axs.begin(); a != m_doc->settings().axs.end(); ++a) {
        a.value()->ax->relim();
        a.value()->ax->autoscale(true);
        a.value()->ax->autoscaleView();
    }
    recordView(mark);
    m_doc->figure()->markStale();
}

void Fig2DCore::expandall()
{
    m_tree->expandAll();
}
void Fig2DCore::collapseAll()
{
    m_tree->collapseAll();
}

void Fig2DCore::clickdeleteartist()
{
    const Selection sel = selection();
    if (!sel.childitem.isEmpty())
        deleteartist(sel.rootitem, sel.childitem);
}

void Fig2DCore::clickdeleteaxes()
{
    const Selection sel = selection();
    if (!sel.rootitem.isEmpty() && sel.rootitem != "Figure")
        deleteaxes(sel.rootitem);
}

void Fig2DCore::add_twinxaxis()
{
    twinFromTree(QStringLiteral("x"));
}

void Fig2DCore::add_twinyaxis()
{
    twinFromTree(QStringLiteral("y"));
}

void Fig2DCore::twinFromTree(const QString &letter)
{
    const Selection sel = selection();
    if (sel.rootitem.isEmpty() || sel.rootitem == "Figure")
        return;
    if (m_doc->settings().axesItem(sel.rootitem).axtype != "default") {
        dialogs().warning(this, tr_("Error"), tr_("This type axes don't support twin axis!"), QMessageBox::Yes);
        return;
    }
    if (m_doc->settings().axs.contains(sel.rootitem + "_twin" + letter)) {
        dialogs().warning(this, tr_("Waraing"),
                          letter == u"x" ? tr_("It seems have already a twinx exist")
                                         : tr_("It seems have already a twiny exist"),
                          QMessageBox::Yes);
        return;
    }
    const QString twin = addTwin(sel.rootitem, letter);
    if (twin.isEmpty())
        return;
    // the tree was rebuilt with the twin: its node becomes the one the user works on
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, AxesRole).toString() == twin && ChartTree::payloadOf(*it).isEmpty()) {
            m_tree->setCurrentItem(*it);
            (*it)->setSelected(true);
            return;
        }
}

// ---- files ----

void Fig2DCore::savefig(const QString &path, double dpi, bool transparent)
{
    // a long figure is written by its canvas's job, as its renders are drawn: an export of the
    // project's figures never holds the windows, and the user's Cancel ends it with no file
    if (m_canvas && m_canvas->figure() == m_doc->figurePtr()) {
        if (!m_canvas->saveFigure(path, dpi, transparent))
            throw JobCancelled();
        return;
    }
    m_doc->savefig(path, dpi, transparent);
}

QString Fig2DCore::exporttvnfig(const QString &fname)
{
    const QString path = exportPath(fname, info.value("itemname", windowTitle()).toString());
    if (path.isEmpty())
        return {};
    // a failure goes to the caller (the menu action's boundary reports it)
    m_doc->exportFile(path, info.value("itemname", windowTitle()).toString(), tag, info);
    return path;
}

void Fig2DCore::getsavefigIO(h5::File &, const h5::Group &figgroup)
{
    m_doc->writeGroup(figgroup);
}

std::shared_ptr<project::FigureContent> Fig2DCore::content()
{
    return documentContent(m_doc);
}

void Fig2DCore::loadfig(h5::File &, const h5::Group &figgroup)
{
    m_doc->load(figgroup);
    treeInit();
}

std::shared_ptr<project::FigureContent> documentContent(std::shared_ptr<chartdoc::FigureDocument> document)
{
    if (!document)
        throw ValueError(QStringLiteral("no figure document"));
    return std::make_shared<DocumentContent<chartdoc::FigureDocument>>(std::move(document));
}

// ---- closing ----

void Fig2DCore::closing()
{
    m_doc->undoStack().clear();
}

}  // namespace tvn::chart
