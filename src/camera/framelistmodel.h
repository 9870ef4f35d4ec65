#pragma once
// The camera window's frame list: the names of a camera item's frames, made when the view asks
// for a row. A block of 10^6 frames costs nothing per frame here; frames inserted one by one cost
// one shared name each.
#include <memory>

#include <QAbstractListModel>
#include <QStringList>

#include "data/framestack.h"

namespace tvn::camera {

class FrameListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // Lists the frames of `item` as they are now (null: none); views are told to start over.
    void setStack(const std::shared_ptr<const FramestackData> &item);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The name of frame `row`; empty outside the list.
    QString frameName(int row) const;

private:
    // A block's frames are named by their place; other items' names are kept.
    bool m_block = false;
    int m_count = 0;
    QStringList m_names;
};

}  // namespace tvn::camera
