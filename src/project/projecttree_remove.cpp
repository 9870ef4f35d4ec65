// Removing items (closing their windows) and whole folders.
#include <QPointer>
#include <QWidget>

#include "base/errors.h"
#include "project/projecttree.h"

namespace tvn {

void Projecttree::deletDataItems(const QString &rootitem, const QString &childitem, const QString &item)
{
    emit projectchanged(true);
    ProjectKind &node = project.at(rootitem).at(childitem);
    if (childitem != QLatin1String("Figure")) {
        const ProjectItem found = node.at(item);
        if (found.viewed())
            if (auto *form = qobject_cast<QWidget *>(found.form()))
                form->close();
        node.remove(item);
        return;
    }
    // Closing a figure's window makes the controller remove the item already (re-entering this
    // model); whatever is left is removed here, and an item already gone is no failure.
    const ProjectItem *found = node.find(item);
    if (!found)
        return;
    if (auto fig = found->figure())
        if (QPointer<QMdiSubWindow> form = fig->formID)
            form->close();
    if (ProjectFolder *folder = project.find(rootitem))
        if (ProjectKind *figures = folder->find(childitem))
            figures->remove(item);
}

void Projecttree::dropitem(const QString &rootitem, const QString &childitem, int itemrow)
{
    // The controller passes -1 when no row is selected: that removes nothing.
    checkRow(itemrow);
    beginReset();
    const QString name = viewitem.takeAt(itemrow).at(0).toString();
    checklist.removeAt(itemrow);
    try {
        deletDataItems(rootitem, childitem, name);
    } catch (...) {
        endReset();
        throw;
    }
    emit projectchanged(true);
    endReset();
}

void Projecttree::dropitemwithname(const QString &rootitem, const QString &childitem, const QString &itemrname)
{
    beginReset();
    try {
        deletDataItems(rootitem, childitem, itemrname);
    } catch (...) {
        endReset();
        throw;
    }
    emit projectchanged(true);
    endReset();
}

void Projecttree::dropallitenms(const QString &rootitem, const QString &childitem)
{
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
    beginReset();
    workbook->at(QStringLiteral("result"))->resetfitdata();
    emit projectchanged(true);
    endReset();
}

void Projecttree::deletefolder(const QString &foldername)
{
    for (const QString &kind : kKinds) {
        const ProjectFolder *folder = project.find(foldername);
        const ProjectKind *node = folder ? folder->find(kind) : nullptr;
        const QStringList names = node ? node->keys() : QStringList();
        for (const QString &name : names)
            if (ProjectFolder *f = project.find(foldername); f && f->at(kind).contains(name))
                deletDataItems(foldername, kind, name);
    }
    project.remove(foldername);
    m_currentRoot.reset();
    m_currentChild.reset();
    emit projectchanged(true);
    emit folderchanged(currentfoldertree());
    initviewfolder();
    currentviewupdate();
}

}  // namespace tvn
