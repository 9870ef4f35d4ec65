#include "chart/figdialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "base/errors.h"
#include "chart/figeditors.h"

namespace tvn::chart {

namespace {

constexpr int ValueRole = Qt::UserRole + 1;
constexpr int NodeRole = Qt::UserRole + 2;

QString tr(const char *text)
{
    return QCoreApplication::translate("FigWholefigtreeer", text);
}

bool isLeafKind(PyKind k)
{
    return k == PyKind::Bool || k == PyKind::Int || k == PyKind::Float || k == PyKind::Str;
}

QString shownText(const QVariant &v)
{
    switch (pyKind(v)) {
    case PyKind::None:
        return QStringLiteral("None");
    case PyKind::Float:
        return QLocale::c().toString(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

void fill(QTreeWidgetItem *parent, const QString &key, const QVariant &value);

void fillChildren(QTreeWidgetItem *item, const QVariant &value)
{
    if (Dict::isDict(value)) {
        const Dict d = value.value<Dict>();
        for (auto it = d.begin(); it != d.end(); ++it)
            fill(item, it.key(), it.value());
    } else {
        const QVariantList list = value.toList();
        for (qsizetype i = 0; i < list.size(); ++i)
            fill(item, QString::number(i), list[i]);
    }
}

void fill(QTreeWidgetItem *parent, const QString &key, const QVariant &value)
{
    auto *item = new QTreeWidgetItem(parent, QStringList{key});
    item->setData(0, ValueRole, value);
    const PyKind kind = pyKind(value);
    if (kind == PyKind::Dict || kind == PyKind::List) {
        fillChildren(item, value);
        return;
    }
    if (kind == PyKind::Bool) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(1, value.toBool() ? Qt::Checked : Qt::Unchecked);
        return;
    }
    item->setText(1, shownText(value));
    if (isLeafKind(kind))
        item->setFlags(item->flags() | Qt::ItemIsEditable);
}

QString pathOf(const QTreeWidgetItem *item)
{
    QStringList parts;
    for (; item; item = item->parent())
        parts.prepend(item->text(0));
    return parts.join(QLatin1Char('.'));
}

QVariant readItem(const QTreeWidgetItem *item)
{
    const QVariant original = item->data(0, ValueRole);
    const QString text = item->text(1).trimmed();
    bool ok = true;
    switch (pyKind(original)) {
    case PyKind::Dict: {
        Dict d;
        for (int i = 0; i < item->childCount(); ++i)
            d.insert(item->child(i)->text(0), readItem(item->child(i)));
        return d.toVariant();
    }
    case PyKind::List: {
        QVariantList list;
        for (int i = 0; i < item->childCount(); ++i)
            list.append(readItem(item->child(i)));
        return list;
    }
    case PyKind::Bool:
        return item->checkState(1) == Qt::Checked;
    case PyKind::Int: {
        const qlonglong v = QLocale::c().toLongLong(text, &ok);
        if (!ok)
            throw ValueError(tr("%1: '%2' is not a whole number").arg(pathOf(item), text));
        return v;
    }
    case PyKind::Float: {
        const double v = QLocale::c().toDouble(text, &ok);
        if (!ok)
            throw ValueError(tr("%1: '%2' is not a number").arg(pathOf(item), text));
        return v;
    }
    case PyKind::Str:
        return item->text(1);
    default:
        return original;  // shown only
    }
}

RecordPage *makePage(const QVariant &record, QWidget *parent)
{
    return new RecordPage(Dict::isDict(record) ? record.value<Dict>() : Dict(), parent);
}

// An element's page: the editor of its kind, filled; the generic page for a kind without one or
// a record the editor cannot show (the record is still there to edit).
QWidget *makeElementPage(const QString &kind, const QVariant &record, QWidget *parent)
{
    const Dict parm = Dict::isDict(record) ? record.value<Dict>() : Dict();
    if (hasFigEditor(kind)) {
        try {
            std::unique_ptr<ElementEditor> editor = makeFigEditor(kind, parm, parent);
            editor->writesetting();
            return editor.release();
        } catch (const std::exception &) {
        }
    }
    return makePage(record, parent);
}

}  // namespace

RecordPage::RecordPage(const Dict &record, QWidget *parent) : QTreeWidget(parent), m_record(record)
{
    setColumnCount(2);
    setHeaderLabels({tr("Name"), tr("Value")});
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::SelectedClicked);
    for (auto it = record.begin(); it != record.end(); ++it)
        fill(invisibleRootItem(), it.key(), it.value());
    expandAll();
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

Dict RecordPage::record() const
{
    Dict out;
    for (int i = 0; i < topLevelItemCount(); ++i)
        out.insert(topLevelItem(i)->text(0), readItem(topLevelItem(i)));
    return out;
}

FigWholefigtreeer::FigWholefigtreeer(QWidget *parent, const Dict &parm, bool isgrid) : QDialog(parent), m_isgrid(isgrid)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMaximumWidth(220);
    m_pages = new QStackedWidget(this);
    auto *buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("bt_ok");
    buttons->button(QDialogButtonBox::Apply)->setObjectName("bt_apply");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("bt_cancel");
    connect(buttons, &QDialogButtonBox::accepted, this, &FigWholefigtreeer::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &FigWholefigtreeer::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, &FigWholefigtreeer::apply);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            m_pages->setCurrentIndex(item->data(0, ValueRole).toInt());
    });
    auto *body = new QHBoxLayout;
    body->addWidget(m_tree);
    body->addWidget(m_pages, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(buttons);
    resize(760, 560);
    rebuild(parm);
}

void FigWholefigtreeer::rebuild(const Dict &parm)
{
    const QTreeWidgetItem *current = m_tree->currentItem();
    const QString keep = current ? current->data(0, NodeRole).toString() : QString();
    m_parm = parm;
    m_tree->clear();
    while (m_pages->count() > 0) {
        QWidget *w = m_pages->widget(0);
        m_pages->removeWidget(w);
        delete w;
    }
    auto addNode = [this](QTreeWidgetItem *parent, const QString &text, const QString &node, const QVariant &record,
                          const QString &kind = {}) {
        auto *item = parent ? new QTreeWidgetItem(parent, QStringList{text}) : new QTreeWidgetItem(m_tree, {text});
        item->setData(0, NodeRole, node);
        QWidget *page = kind.isEmpty() ? makePage(record, m_pages) : makeElementPage(kind, record, m_pages);
        item->setData(0, ValueRole, m_pages->addWidget(page));
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        return item;
    };
    QTreeWidgetItem *root =
        addNode(nullptr, QStringLiteral("Figure"), QStringLiteral("Figure"), parm.value("chartopts"));
    const Dict axesparm = parm.dict("axesparm");
    const Dict artists = parm.dict("artristparm");
    QMap<QString, QTreeWidgetItem *> axesNodes;
    for (auto it = axesparm.begin(); it != axesparm.end(); ++it)
        axesNodes.insert(it.key(), addNode(root, it.key(), it.key(), it.value()));
    for (auto it = artists.begin(); it != artists.end(); ++it) {
        const Dict entry = it.value().value<Dict>();
        QTreeWidgetItem *under = axesNodes.value(entry.value("axname").toString(), root);
        addNode(under, it.key().section(QLatin1Char('/'), 1), it.key(), entry.value("parm"),
                entry.value("artristtype").toString());
    }
    m_tree->expandAll();
    QTreeWidgetItem *select = root;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, NodeRole).toString() == keep)
            select = *it;
    m_tree->setCurrentItem(select);
}

QWidget *FigWholefigtreeer::pageWidget(const QString &node) const
{
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, NodeRole).toString() == node)
            return m_pages->widget((*it)->data(0, ValueRole).toInt());
    return nullptr;
}

RecordPage *FigWholefigtreeer::page(const QString &node) const
{
    return qobject_cast<RecordPage *>(pageWidget(node));
}

ElementEditor *FigWholefigtreeer::editorPage(const QString &node) const
{
    return qobject_cast<ElementEditor *>(pageWidget(node));
}

Dict FigWholefigtreeer::readsetting() const
{
    Dict out;
    out.insert("chartopts", page("Figure")->record().toVariant());
    Dict axesparm;
    const Dict inAxes = m_parm.dict("axesparm");
    for (auto it = inAxes.begin(); it != inAxes.end(); ++it)
        axesparm.insert(it.key(), isNone(it.value()) ? QVariant() : page(it.key())->record().toVariant());
    out.insert("axesparm", axesparm.toVariant());
    Dict artists;
    const Dict inArtists = m_parm.dict("artristparm");
    for (auto it = inArtists.begin(); it != inArtists.end(); ++it) {
        Dict entry = it.value().value<Dict>();
        const ElementEditor *editor = editorPage(it.key());
        entry.insert("parm", (editor ? editor->readsetting() : page(it.key())->record()).toVariant());
        artists.insert(it.key(), entry.toVariant());
    }
    out.insert("artristparm", artists.toVariant());
    return out;
}

bool FigWholefigtreeer::emitSettings(bool ok)
{
    Dict parm;
    try {
        parm = readsetting();
    } catch (const std::exception &e) {
        // not modal: the dialog stays usable to mend the entry
        auto *box = new QMessageBox(QMessageBox::Warning, tr("Figure Options"), QString::fromUtf8(e.what()),
                                    QMessageBox::Ok, this);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
        return false;
    }
    emit parmSignal(parm, ok);
    return true;
}

void FigWholefigtreeer::accept()
{
    if (emitSettings(true))
        QDialog::accept();
}

void FigWholefigtreeer::apply()
{
    emitSettings(false);
}

}  // namespace tvn::chart
