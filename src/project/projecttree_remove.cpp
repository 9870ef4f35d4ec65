// Removing items and whole folders. The model closes no window: each operation takes its items
// out, ends its reset, and then announces what went (itemsRemoved); the windows that show those
// items close themselves. A window's close handler may use the model again, but never in the
// middle of an operation.
#include "base/errors.h"
#include "project/projecttree.h"

namespace tvn::project {

std::optional<RemovedItem> Projecttree::takeItem(const QString &rootitem, const QString &childitem, const QString &item)
{
    ProjectKind &node = project.at(rootitem).at(childitem);
    if (childitem == QLatin1String("Figure") && !node.contains(item))
        return std::nullopt;
    return RemovedItem{{rootitem, childitem, item}, node.take(item)};
}

void Projecttree::announce(const QList<RemovedItem> &removed)
{
    for (const RemovedItem &gone : removed)
        unfollow(gone.item);
    if (!removed.isEmpty())
        emit itemsRemoved(removed);
}

void Projecttree::deletDataItems(const QString &rootitem, const QString &childitem, const QString &item)
{
    emit projectchanged(true);
    if (const auto gone = takeItem(rootitem, childitem, item))
        announce({*gone});
}

void Projecttree::dropitem(const QString &rootitem, const QString &childitem, int itemrow)
{
    // The controller passes -1 when no row is selected: that removes nothing.
    checkRow(itemrow);
    const QString name = viewitem.at(itemrow).at(0).toString();
    std::optional<RemovedItem> gone;
    beginResetModel();
    try {
        gone = takeItem(rootitem, childitem, name);
    } catch (...) {
        endResetModel();
        throw;
    }
    viewitem.removeAt(itemrow);
    checklist.removeAt(itemrow);
    endResetModel();
    emit projectchanged(true);  // the item
    emit projectchanged(true);  // its row
    if (gone)
        announce({*gone});
}

void Projecttree::dropitemwithname(const QString &rootitem, const QString &childitem, const QString &itemrname)
{
    std::optional<RemovedItem> gone;
    beginResetModel();
    try {
        gone = takeItem(rootitem, childitem, itemrname);
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    emit projectchanged(true);
    emit projectchanged(true);
    if (gone)
        announce({*gone});
}

void Projecttree::dropallitenms(const QString &rootitem, const QString &childitem)
{
    // A listener of an announcement may change the rows: each row is checked before it goes.
    for (int row = int(viewitem.size()) - 1; row >= 0; --row)
        if (row < viewitem.size())
            dropitem(rootitem, childitem, row);
}

void Projecttree::dropcheckedItem(const QString &rootitem, const QString &childitem)
{
    const QList<int> rows = checkitemindexs();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        if (*it < viewitem.size())
            dropitem(rootitem, childitem, *it);
    emit projectchanged(true);
}

void Projecttree::dropfitdata(const QString &rootitem, const QString &childitem, int itemrow)
{
    checkRow(itemrow);
    const QString name = viewitem.at(itemrow).at(0).toString();
    const auto workbook = project.at(rootitem).at(childitem).at(name).workbook();
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(name));
    beginResetModel();
    try {
        workbook->at(QStringLiteral("result"))->resetfitdata();
    } catch (...) {
        endResetModel();
        throw;
    }
    endResetModel();
    emit projectchanged(true);
}

void Projecttree::deletefolder(const QString &foldername)
{
    QList<RemovedItem> removed;
    int changes = 1;  // one per removed item, as each removal marks the project changed, and the folder
    if (ProjectFolder *folder = project.find(foldername)) {
        for (const QString &kind : kKinds) {
            const ProjectKind *node = folder->find(kind);
            for (const QString &name : node ? node->keys() : QStringList()) {
                ++changes;
                if (auto gone = takeItem(foldername, kind, name))
                    removed.append(std::move(*gone));
            }
        }
    }
    project.remove(foldername);
    m_kept.remove(foldername);
    dropCarried(foldername);
    m_currentRoot.reset();
    m_currentChild.reset();
    for (int k = 0; k < changes; ++k)
        emit projectchanged(true);
    emit folderchanged(currentfoldertree());
    initviewfolder();
    currentviewupdate();
    announce(removed);
}

void followItem(Projecttree &model, const ProjectItem &item, ItemView &view)
{
    QWidget *widget = view.viewWidget();
    if (!widget || item.isNull())
        return;
    QObject::connect(&model, &Projecttree::itemsRemoved, widget,
                     [item, view = &view](const QList<RemovedItem> &removed) {
                         for (const RemovedItem &gone : removed)
                             if (gone.item == item) {
                                 view->itemRemoved();
                                 return;
                             }
                     });
    QObject::connect(&model, &Projecttree::itemRenamed, widget,
                     [item, view = &view](const ItemAddress &address, const ProjectItem &renamed) {
                         if (renamed == item)
                             view->itemRenamed(address);
                     });
}

}  // namespace tvn::project
