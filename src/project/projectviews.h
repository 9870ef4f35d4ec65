#pragma once
// The item table's name editor delegate, and the project model's own check-box header.
#include <QHeaderView>
#include <QItemDelegate>
#include <QRegularExpression>

namespace tvn::project {

// Editors of the item table: workbook names accept identifiers only; every editor opens with the
// text the cell shows.
class TVNDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit TVNDelegate(QObject *parent = nullptr) : QItemDelegate(parent) {}

    static const QRegularExpression &namePattern();

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

signals:
    void editeredSignal(const QVariantList &values);
};

// A header with a check box in section 0 whose clicks report the new state through clicked(bool).
class CheckBoxHeader : public QHeaderView {
    Q_OBJECT
public:
    int _x_offset = 3;
    int _y_offset = 0;
    int _width = 25;
    int _height = 25;
    bool isOn = false;

    explicit CheckBoxHeader(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr)
        : QHeaderView(orientation, parent)
    {
    }

signals:
    void clicked(bool on);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
};

}  // namespace tvn::project
