// Checked rows, the starting node, and items and sheets by their addresses.
#include "base/errors.h"
#include "project/projecttree.h"

namespace tvn::project {

// Replaces every check at once. The list is sized from rowCount() so it stays parallel to
// viewitem, and the reset makes attached views read all boxes again.
void Projecttree::headerClick(bool isOn)
{
    beginResetModel();
    checklist = QList<bool>(rowCount(), isOn);
    endResetModel();
}

// Row numbers come out ascending; dropcheckedItem walks them backwards, so a removal never shifts
// a row that is still to be dropped.
QList<int> Projecttree::checkitemindexs() const
{
    QList<int> out;
    for (int i = 0; i < checklist.size(); ++i)
        if (checklist.at(i))
            out << i;
    return out;
}

QStringList Projecttree::checkitemnames() const
{
    QStringList out;
    for (int i : checkitemindexs())
        out << viewitem.at(i).at(0).toString();
    return out;
}

QStringList Projecttree::vieweditemnames() const
{
    QStringList out;
    for (const QVariantList &row : viewitem)
        out << row.at(0).toString();
    return out;
}

// Sets only the starting node and rebuilds no rows. deletefolder calls currentviewupdate() right
// after it, which leaves the table empty because no child is chosen.
void Projecttree::initviewfolder()
{
    m_currentRoot = project.isEmpty() ? std::nullopt : std::optional<QString>(project.keys().first());
    m_currentChild.reset();
}

ProjectItem Projecttree::getitem(const ItemAddress &info) const
{
    return project.at(info.rootitem).at(info.childitem).at(info.itemname);
}

// Unlike getitem, this tests each level before going deeper and answers a missing one with a
// default-constructed item.
ProjectItem Projecttree::findItem(const ItemAddress &info) const
{
    const ProjectFolder *folder = project.find(info.rootitem);
    const ProjectKind *kind = folder ? folder->find(info.childitem) : nullptr;
    const ProjectItem *item = kind ? kind->find(info.itemname) : nullptr;
    return item ? *item : ProjectItem();
}

ProjectItem Projecttree::getcurrentitem(int selrow) const
{
    checkRow(selrow);
    if (!m_currentRoot || !m_currentChild)
        throw KeyError(QStringLiteral("None"));
    return project.at(*m_currentRoot).at(*m_currentChild).at(viewitem.at(selrow).at(0).toString());
}

std::shared_ptr<Sheetgrid> Projecttree::getsheet(const QString &sheetsource) const
{
    // The parts are folder, kind, item and sheet, as in "Folder1,Table,Events,Events". A comma
    // inside a name gives more than four parts and throws.
    const QStringList parts = sheetsource.split(QLatin1Char(','));
    if (parts.size() != 4)
        throw ValueError(QStringLiteral("not enough values to unpack (expected 4, got %1)").arg(parts.size()));
    const ProjectItem item = project.at(parts[0]).at(parts[1]).at(parts[2]);
    const auto workbook = item.workbook();
    if (!workbook)
        throw KeyError(QStringLiteral("'%1'").arg(parts[3]));
    return workbook->at(parts[3]);
}

}  // namespace tvn::project
