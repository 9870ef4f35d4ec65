/*
 * Feeds a list view with frame names on demand: setStack takes the row count once, from a block's
 * count or the length of a copied name list, and every later read goes through frameName, which
 * answers only inside that count.
 */
#include "camera/framelistmodel.h"

#include <limits>

namespace tvn::camera {

void FrameListModel::setStack(const std::shared_ptr<const FramestackData> &item)
{
    beginResetModel();
    m_names.clear();
    m_block = item && item->block();
    if (m_block) {
        // A list view counts its rows in int.
        m_count = int(std::min<std::int64_t>(item->block()->count, std::numeric_limits<int>::max()));
    } else {
        if (item)
            m_names = item->frames();
        m_count = int(m_names.size());
    }
    endResetModel();
}

int FrameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_count;
}

QString FrameListModel::frameName(int row) const
{
    if (row < 0 || row >= m_count)
        return {};
    // The range check above keeps m_names[row] valid; a block leaves m_names empty.
    return m_block ? FramestackData::blockFrameName(row) : m_names[row];
}

QVariant FrameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.column() != 0 || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    return frameName(index.row());
}

}  // namespace tvn::camera
