/*
 * Serves a table whose height comes from the check states and whose width comes from the first
 * item. Ticks come in one row at a time through setData or for all rows through headerClick, and
 * data hands them back in column 0. The constructor and update set items and check states
 * together, one state per item; the row bounds tests rely on the states alone.
 */
#include "sheet/tickgrid.h"

#include <QTableView>

namespace tvn::sheet {

ItemModel::ItemModel(const QList<QVariantList> &items, QObject *parent)
    : QAbstractTableModel(parent), iteminfo(items), checkList(items.size(), true)
{
}

// A cell has no rows or columns under it: a table answers only for its root.
int ItemModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(checkList.size());
}

int ItemModel::columnCount(const QModelIndex &parent) const
{
    // no first item, nothing to take a width from
    return parent.isValid() || iteminfo.isEmpty() ? 0 : int(iteminfo.front().size());
}

QVariant ItemModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= checkList.size())
        return {};
    const bool first = index.column() == 0;
    switch (role) {
    case Qt::DisplayRole:
        // Counts from 1 for the reader: row 0, column 2 shows "Row 1, Column 3".
        return QStringLiteral("Row %1, Column %2").arg(index.row() + 1).arg(index.column() + 1);
    case Qt::CheckStateRole:
        // An empty value, unlike Qt::Unchecked, gives the other columns no box at all.
        return first ? QVariant(checkList[index.row()] ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::ToolTipRole:
        return first ? QVariant(checkList[index.row()]) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

bool ItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::CheckStateRole && index.column() == 0 && index.isValid() && index.row() < checkList.size()) {
        // Qt::Unchecked is 0, so Qt::PartiallyChecked (1) and Qt::Checked (2) both store true.
        checkList[index.row()] = value.toInt() != 0;
        // a view shows the new state only when told
        emit dataChanged(index, index, {Qt::CheckStateRole, Qt::ToolTipRole});
    }
    return true;
}

Qt::ItemFlags ItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;  // the root is no cell
    if (index.column() == 0)
        return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    return Qt::ItemIsEnabled;
}

QVariant ItemModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0)
        return QStringLiteral("Title 1");
    if (section == 1)
        return QStringLiteral("Title 2");
    return {};
}

void ItemModel::update(const QList<QVariantList> &items)
{
    // Both the row and the column count may change, so the two lists are swapped inside one reset
    // and views drop their old indexes.
    beginResetModel();
    iteminfo = items;
    checkList = QList<bool>(items.size(), true);
    endResetModel();
}

void ItemModel::headerClick(bool isOn)
{
    beginResetModel();
    // rowCount() still reads the old list here, so the number of rows stays the same.
    checkList = QList<bool>(rowCount(), isOn);
    endResetModel();
}

QWidget *tickgridDemo()
{
    auto *view = new QTableView;
    // One inner list of four values makes one row and four columns. The view is the parent because
    // setModel takes no ownership.
    auto *model = new ItemModel({QVariantList{1, 2, 3, 4}}, view);
    view->setModel(model);
    auto *header = new project::CheckBoxHeader;
    view->setHorizontalHeader(header);
    QObject::connect(header, &project::CheckBoxHeader::clicked, model, &ItemModel::headerClick);
    return view;
}

}  // namespace tvn::sheet
