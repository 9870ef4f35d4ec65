/*
 * Shows one chart's settings as a tree beside a set of pages and turns the pages back into a
 * dictionary. rebuild() brings the pages up to date and then builds the tree from the pages that
 * exist. Each fill is noted in m_shown as the record given and the reading it produced: stale()
 * compares the record to decide on a refill, changedByUser() the reading to decide what to send.
 * OK and Apply both go through emitSettings(), which reads the changed pages and sends them in one
 * signal, or shows a notice when a page fails to read.
 */
#include "chart/figdialog.h"

#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

#include "base/errormessage.h"
#include "chart/axeseditor.h"
#include "chart/canvaseditor.h"
#include "chart/figeditors.h"
#include "chart/hostdialogs.h"
#include "widgets/pagetabs.h"

Q_LOGGING_CATEGORY(lcFigureOptions, "tvn.figureoptions")

namespace tvn::chart {

namespace {

// The key of the node's page: "Figure", an axes name or "axes/element". currentNode() and
// pageWidget() work with this key, since the shown text drops the axes part.
constexpr int NodeRole = Qt::UserRole + 1;
// What a node stands for ("Canvas", "axes" or the element's kind): kept apart from the shown text.
constexpr int KindRole = Qt::UserRole + 2;

QTreeWidgetItem *treeNode(QTreeWidgetItem *parent, const QString &text, const QString &node, const QString &kind)
{
    // Constructed on its parent, the item belongs to the tree, so the pointer is good only until
    // the next clear().
    auto *item = new QTreeWidgetItem(parent, QStringList{text});
    item->setData(0, NodeRole, node);
    item->setData(0, KindRole, kind);
    return item;
}

QString elementName(const QString &node)
{
    // Everything after the first slash: "ax1/line/2" gives "line/2", and a node without a slash
    // gives an empty string.
    return node.section(QLatin1Char('/'), 1);
}

}  // namespace

FigWholefigtreeer::FigWholefigtreeer(QWidget *parent, const Dict &parm, bool isgrid)
    : QDialog(parent), m_parm(parm), m_isgrid(isgrid)
{
    setupUi(this);
    connect(treeWidget, &QTreeWidget::itemSelectionChanged, this, &FigWholefigtreeer::updateItemView);
    setWindowModality(Qt::WindowModal);
    treeWidget->setLineWidth(1);
    treeWidget->setColumnCount(1);
    widgets::hidePageTabs(tabWidget);
    // the canvas page is the whole-figure twin of the canvas settings editor, in the form's scroll area
    m_canvas =
        new CanvasWholefigtreeer(m_parm.dict("chartopts"), isgrid, nullptr, CanvasWholefigtreeer::Role::WholeFigure);
    auto *canvasLayout = new QVBoxLayout(scrollAreaWidgetContents);
    canvasLayout->setContentsMargins(0, 0, 0, 0);
    // The canvas page lies in the form's own first tab. updateItemView() and pageWidget() reach it
    // as index 0, so other pages must be added behind it.
    canvasLayout->addWidget(m_canvas);
    connect(bt_ok, &QPushButton::clicked, this, &FigWholefigtreeer::accept);
    connect(bt_apply, &QPushButton::clicked, this, &FigWholefigtreeer::apply);
    connect(bt_cancel, &QPushButton::clicked, this, &FigWholefigtreeer::reject);
    // The dialog filters its own events: eventFilter() sees a key press before QDialog would
    // accept or reject on it.
    installEventFilter(this);
    // Comes last because it fills m_canvas. The dialog is not visible yet, so every page counts as
    // stale.
    rebuild(m_parm);
}

FigWholefigtreeer::~FigWholefigtreeer() = default;

void FigWholefigtreeer::rebuild(const Dict &parm)
{
    // hidden, the dialog holds no edit (Cancel dropped it): every page shows the chart anew
    const bool all = !isVisible();
    // open, the pages follow the chart and the page in view stays: left as edited, an undone edit came back at Apply
    const QString keep = all ? QString() : currentNode();
    // Set before the sync steps, which read m_parm and not the argument.
    m_parm = parm;
    {
        // Clearing and refilling the tree changes the selection several times. With the signals
        // blocked, the view is switched once, by the updateItemView() call at the end.
        const QSignalBlocker block(treeWidget);
        // Axes go before elements, because an element gets a page only if its axes already has one
        // in m_axEditer.
        syncAxesPages(all);
        syncElementPages(all);
        syncCanvasPage(all);
        // after the pages: a node stands only for a page there is to show
        buildtreemodel();
        // The fresh tree has the root as its current item. If the kept node went away, nothing
        // matches and the canvas page comes up.
        for (QTreeWidgetItemIterator it(treeWidget); *it && !keep.isEmpty(); ++it)
            if ((*it)->data(0, NodeRole).toString() == keep) {
                treeWidget->setCurrentItem(*it);
                break;
            }
    }
    updateItemView();
}

QString FigWholefigtreeer::currentNode() const
{
    const QTreeWidgetItem *item = treeWidget->currentItem();
    return item ? item->data(0, NodeRole).toString() : QString();
}

template <class Page> void FigWholefigtreeer::noteShown(const Page *page, const Dict &record)
{
    Shown s{record.toVariant(), {}};
    try {
        s.reading = page->readsetting().toVariant();
    } catch (const std::exception &) {
        // a record its page cannot read back: any later reading counts as the user's
    }
    m_shown.insert(page, s);
}

bool FigWholefigtreeer::stale(const QObject *page, const Dict &record, bool all) const
{
    const auto it = m_shown.constFind(page);
    // Only the chart's record counts here, not the state of the widgets: a page with unsent edits
    // is left alone as long as its record stays the same.
    return all || it == m_shown.cend() || !pyEqual(it->record, record.toVariant());
}

bool FigWholefigtreeer::changedByUser(const QObject *page, const Dict &reading) const
{
    const auto it = m_shown.constFind(page);
    // Without a baseline to compare with, the reading counts as changed, so an edit is sent rather
    // than dropped.
    return it == m_shown.cend() || !it->reading.isValid() || !pyEqual(it->reading, reading.toVariant());
}

void FigWholefigtreeer::syncCanvasPage(bool all)
{
    const Dict record = m_parm.dict("chartopts");
    if (!stale(m_canvas, record, all))
        return;
    // The order is the same for every kind of page: hand over the record, fill the widgets from
    // it, then note the reading as the new baseline.
    m_canvas->setSettingparm(record);
    m_canvas->writesetting();
    noteShown(m_canvas, record);
}

void FigWholefigtreeer::buildtreemodel()
{
    // Deletes all items, which is why rebuild() remembers the current node by its key and not by a
    // pointer.
    treeWidget->clear();
    // the root and the canvas heading are fixed English texts, not looked up in a catalogue
    auto *root = new QTreeWidgetItem(treeWidget, QStringList{QStringLiteral("Figure")});
    root->setData(0, NodeRole, QStringLiteral("Figure"));
    root->setData(0, KindRole, QStringLiteral("Canvas"));
    // Finds the parent item by axes name: the element "ax1/line1" with "axname" "ax1" is hung
    // under "ax1" and shown as "line1".
    QMap<QString, QTreeWidgetItem *> axesNodes;
    const Dict axesparm = m_parm.dict("axesparm");
    for (auto it = axesparm.begin(); it != axesparm.end(); ++it) {
        axesNodes.insert(it.key(), treeNode(root, it.key(), it.key(), QStringLiteral("axes")));
    }
    const Dict artists = m_parm.dict("artristparm");
    for (auto it = artists.begin(); it != artists.end(); ++it) {
        const Dict entry = it.value().value<Dict>();
        const QString kind = entry.value("artristtype").toString();
        // Null when the element names an axes that "axesparm" does not have; such an element is
        // skipped below.
        QTreeWidgetItem *under = axesNodes.value(entry.value("axname").toString());
        // an element its editor cannot show (see syncElementPages) has no page, so no node either:
        // selecting it would head another page with its name
        if (!under || !m_artristEditer.contains(it.key()))
            continue;
        treeNode(under, elementName(it.key()), it.key(), kind);
    }
    treeWidget->setCurrentItem(root);
    treeWidget->expandAll();
}

void FigWholefigtreeer::syncAxesPages(bool all)
{
    const Dict axesparm = m_parm.dict("axesparm");
    // The loop has no step of its own, since erase() already returns the next entry.
    for (auto it = m_axEditer.begin(); it != m_axEditer.end();) {
        if (axesparm.contains(it.key())) {
            ++it;
            continue;
        }
        // the axes went away: so does its page
        tabWidget->removeTab(tabWidget->indexOf(it->page));
        // m_shown is keyed by address. An entry left behind could be taken for that of a new page
        // created at the same address.
        m_shown.remove(it->editor);
        // removeTab() only takes the page out of the tabs, so it has to be deleted here. The
        // editor is the same object and goes with it.
        delete it->page;
        it = m_axEditer.erase(it);
    }
    for (auto it = axesparm.begin(); it != axesparm.end(); ++it) {
        // A value that is not a dictionary is shown as an empty record.
        const Dict record = Dict::isDict(it.value()) ? it.value().value<Dict>() : Dict();
        if (m_axEditer.contains(it.key())) {
            AxesEditor *editor = m_axEditer.value(it.key()).editor;
            if (editor && stale(editor, record, all)) {
                editor->setFlatruler(record);
                editor->writesetting();
                noteShown(editor, record);
            }
            continue;
        }
        AxesPage page;
        // The raw pointer is owned by the tab widget once addTab() takes the page; m_axEditer only
        // refers to it.
        page.editor = makeAxesEditor(record, it.key()).release();
        page.page = page.editor;
        connect(page.editor, &AxesEditor::applyall, this, &FigWholefigtreeer::applyallaxsetting);
        page.editor->writesetting();
        noteShown(page.editor, record);
        tabWidget->addTab(page.page, it.key());
        m_axEditer.insert(it.key(), page);
    }
}

void FigWholefigtreeer::syncElementPages(bool all)
{
    const Dict artists = m_parm.dict("artristparm");
    // An element keeps or gets a page while it is in the record, its axes has a page and its kind
    // has an editor. The removal and the creation below share this test, so they cannot disagree.
    auto shown = [&](const QString &name) {
        if (!artists.contains(name))
            return false;
        const Dict entry = artists.dict(name);
        return m_axEditer.contains(entry.value("axname").toString()) &&
               hasFigEditor(entry.value("artristtype").toString());
    };
    for (auto it = m_artristEditer.begin(); it != m_artristEditer.end();) {
        if (shown(it.key())) {
            ++it;
            continue;
        }
        // The scroll area owns the editor, so deleting the area ends both. The m_shown entry is
        // removed first, while the editor's pointer is still at hand.
        QWidget *area = m_artristqsa.take(it.key());
        tabWidget->removeTab(tabWidget->indexOf(area));
        m_shown.remove(it.value());
        delete area;
        it = m_artristEditer.erase(it);
    }
    for (auto it = artists.begin(); it != artists.end(); ++it) {
        if (!shown(it.key()))
            continue;
        const Dict entry = it.value().value<Dict>();
        const Dict record = entry.dict("parm");
        // Null for an element without a page, which then falls through to the creation below.
        if (ElementEditor *editor = m_artristEditer.value(it.key())) {
            // edited elsewhere since (its own dialog, an undo): the page shows what is drawn
            if (stale(editor, record, all)) {
                editor->setSettingparm(record);
                editor->writesetting();
                noteShown(editor, record);
            }
            continue;
        }
        std::unique_ptr<ElementEditor> made = makeFigEditor(entry.value("artristtype").toString(), record);
        made->setObjectName(it.key());
        // Filled before it is entered anywhere: on failure the unique_ptr destroys the editor,
        // tabs and maps stay as they were, and the next rebuild() tries again.
        try {
            made->writesetting();
        } catch (const std::exception &e) {
            // a record its editor cannot show gets no page; the element keeps it as it is
            qCWarning(lcFigureOptions).noquote() << it.key() << e.what();
            continue;
        }
        ElementEditor *editor = made.release();
        noteShown(editor, record);
        connect(editor, &ElementEditor::applyall, this, &FigWholefigtreeer::applyallartrist);
        auto *area = new QScrollArea(this);
        // The scroll area takes ownership of the editor here, and addTab() then takes the area.
        area->setWidget(editor);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        tabWidget->addTab(area, it.key());
        m_artristEditer.insert(it.key(), editor);
        m_artristqsa.insert(it.key(), area);
    }
}

void FigWholefigtreeer::updateItemView()
{
    const QTreeWidgetItem *item = treeWidget->currentItem();
    // Without a current item, the page and the heading stay as they are.
    if (!item)
        return;
    const QString node = item->data(0, NodeRole).toString();
    const QString role = item->data(0, KindRole).toString();
    if (role == QLatin1String("Canvas")) {
        tabWidget->setCurrentIndex(0);
        label_4->setText(item->text(0) + QStringLiteral("_Canvas"));
        return;
    }
    QWidget *page = pageWidget(node);
    if (page)
        tabWidget->setCurrentWidget(page);
    // Joins kind and shown text: the axes "ax1" is headed "axes_ax1", an element "ax1/line1" of
    // kind "line" is headed "line_line1".
    label_4->setText(role + QLatin1Char('_') + item->text(0));
}

QWidget *FigWholefigtreeer::pageWidget(const QString &node) const
{
    if (node == QLatin1String("Figure"))
        return tabWidget->widget(0);
    if (m_axEditer.contains(node))
        return m_axEditer.value(node).page;
    // Gives the scroll area around the editor, which is what the tab widget holds; editorPage()
    // gives the editor itself.
    return m_artristqsa.value(node);
}

ElementEditor *FigWholefigtreeer::editorPage(const QString &node) const
{
    return m_artristEditer.value(node);
}

AxesEditor *FigWholefigtreeer::axesPage(const QString &node) const
{
    // An unknown name yields a default AxesPage, whose editor is null.
    return m_axEditer.value(node).editor;
}

Dict FigWholefigtreeer::readallparm() const
{
    Dict out = m_parm;
    out.insert("chartopts", m_canvas->readsetting().toVariant());
    // Starts from the records given, so an axes without an editor keeps its own; the elements
    // below are handled the same way.
    Dict axesparm = m_parm.dict("axesparm");
    for (auto it = m_axEditer.begin(); it != m_axEditer.end(); ++it)
        if (it->editor)
            axesparm.insert(it.key(), it->editor->readsetting().toVariant());
    out.insert("axesparm", axesparm.toVariant());
    Dict artists = m_parm.dict("artristparm");
    for (auto it = m_artristEditer.begin(); it != m_artristEditer.end(); ++it) {
        Dict entry = artists.dict(it.key());
        entry.insert("parm", it.value()->readsetting().toVariant());
        artists.insert(it.key(), entry.toVariant());
    }
    out.insert("artristparm", artists.toVariant());
    return out;
}

Dict FigWholefigtreeer::readchangedparm() const
{
    // The copy carries the keys no page edits. An unchanged canvas removes "chartopts" altogether,
    // while "axesparm" and "artristparm" are present even when empty: with one of three axes
    // edited, "axesparm" holds that one entry.
    Dict out = m_parm;
    if (const Dict canvas = m_canvas->readsetting(); changedByUser(m_canvas, canvas))
        out.insert("chartopts", canvas.toVariant());
    else
        out.remove("chartopts");
    Dict axesparm;
    for (auto it = m_axEditer.begin(); it != m_axEditer.end(); ++it)
        if (it->editor)
            if (const Dict read = it->editor->readsetting(); changedByUser(it->editor, read))
                axesparm.insert(it.key(), read.toVariant());
    out.insert("axesparm", axesparm.toVariant());
    const Dict given = m_parm.dict("artristparm");
    Dict artists;
    for (auto it = m_artristEditer.begin(); it != m_artristEditer.end(); ++it)
        if (const Dict read = it.value()->readsetting(); changedByUser(it.value(), read)) {
            // Keeps the element's "artristtype" and "axname" beside the new "parm".
            Dict entry = given.dict(it.key());
            entry.insert("parm", read.toVariant());
            artists.insert(it.key(), entry.toVariant());
        }
    out.insert("artristparm", artists.toVariant());
    return out;
}

void FigWholefigtreeer::applyallaxsetting(const QString &obname, const Dict &axparm)
{
    for (auto it = m_axEditer.begin(); it != m_axEditer.end(); ++it) {
        if (it.key() == obname || !it->editor)
            continue;
        // each part the sender has replaces the receiver's whole: titles, labels, limits and ticks too
        Dict record = it->editor->flatruler();
        // Parts are replaced whole, not merged inside; parts the sender lacks stay. A receiver {a:
        // 1, b: 2} given {b: 3} becomes {a: 1, b: 3}.
        for (auto part = axparm.begin(); part != axparm.end(); ++part)
            record.insert(part.key(), part.value());
        it->editor->setFlatruler(record);
        // noteShown() is left out on purpose of the baseline: the receiver now reads differently
        // from what the chart last gave it, so the next OK or Apply sends it as a change.
        it->editor->writesetting();
    }
}

void FigWholefigtreeer::applyallartrist(const QString &obname, const Dict &artristparm)
{
    const Dict artists = m_parm.dict("artristparm");
    // The kind comes from the chart's dictionary, and only pages of the same kind are touched,
    // since records of other kinds have other keys.
    const QString kind = artists.dict(obname).value("artristtype").toString();
    for (auto it = m_artristEditer.begin(); it != m_artristEditer.end(); ++it) {
        if (it.key() == obname || artists.dict(it.key()).value("artristtype").toString() != kind)
            continue;
        // every key the sender reads overwrites the receiver's, its label included
        Dict record = it.value()->settingparm();
        for (auto k = artristparm.begin(); k != artristparm.end(); ++k)
            record.insert(k.key(), k.value());
        it.value()->setSettingparm(record);
        // As with the axes, no new baseline is noted, so the altered receivers are sent along with
        // the sender.
        it.value()->writesetting();
    }
}

bool FigWholefigtreeer::emitSettings(bool ok)
{
    Dict parm;
    try {
        // All pages are read before anything is sent, so one failing page means that no part of
        // the edit goes out.
        parm = readchangedparm();
    } catch (const std::exception &e) {
        // a reading that fails would end the edit and lose the entries; they stay to be mended (the
        // box is not modal, so the dialog stays usable)
        dialogs->notice(this, {QMessageBox::Warning, windowTitle(), errorMessage(e)});
        return false;
    }
    emit parmSignal(parm, ok);
    return true;
}

void FigWholefigtreeer::accept()
{
    // The settings go out before the dialog closes; after a failed reading it stays open.
    if (emitSettings(true))
        QDialog::accept();
}

void FigWholefigtreeer::apply()
{
    // The result does not matter here, as the dialog stays open either way. The baselines are not
    // renewed by sending: that happens when rebuild() refills a page from a changed record.
    emitSettings(false);
}

bool FigWholefigtreeer::eventFilter(QObject *obj, QEvent *event)
{
    // only the buttons close or apply: Return, Enter and Escape do nothing anywhere in the dialog
    if (obj == this && event->type() == QEvent::KeyPress) {
        // The cast is valid because the event type was checked just above.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape)
            return true;
    }
    return QDialog::eventFilter(obj, event);
}

}  // namespace tvn::chart
