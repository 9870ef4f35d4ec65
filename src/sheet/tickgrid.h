#pragma once
// A table of checkable rows, for a view whose horizontal header is the check-all header: a click on
// the header's box checks or unchecks every row through headerClick. Only the first item's length is
// read (the column count); cells show their position, not the items' values.
#include <QAbstractTableModel>
#include <QList>
#include <QVariant>

#include "project/projectviews.h"

namespace tvn::sheet {

using tvn::project::CheckBoxHeader;

class ItemModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ItemModel(const QList<QVariantList> &iteminfo, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // New items; every row starts checked again.
    void update(const QList<QVariantList> &iteminfo);

    QList<QVariantList> iteminfo;
    QList<bool> checkList;

public slots:
    // Every row checked (isOn) or unchecked, as the header's box reports.
    void headerClick(bool isOn);
};

// The table view with the check-all header wired to the model, over one row of four values.
QWidget *tickgridDemo();

}  // namespace tvn::sheet
