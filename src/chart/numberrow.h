#pragma once
// A list of numbers shown as one table row, one cell per number, each edited in place with a
// spin box (0.00 to 99.99, two decimals); a cell opened and left untouched keeps its number. The
// owner reads datalist() when it needs the values.
#include <QItemDelegate>
#include <QVariantList>
#include <QWidget>

class QDoubleSpinBox;
class QTableWidget;

namespace tvn::chart {

class DoubleDelegate : public QItemDelegate {
    Q_OBJECT
public:
    explicit DoubleDelegate(QObject *parent = nullptr) : QItemDelegate(parent) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // An editor opened and left untouched stores nothing: the spin box shows a cell beyond its
    // range or decimals clamped, and that must not replace the cell's own value.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // False for a cell editor the user neither typed in nor stepped.
    static bool changedByUser(const QWidget *editor);

signals:
    // (column, new value) once an edit the user typed or stepped is finished
    void dataChanged(int column, double value);
};

class Numberrow : public QWidget {
    Q_OBJECT
public:
    explicit Numberrow(QWidget *parent = nullptr);

    const QVariantList &datalist() const { return m_data; }
    void setDatalist(QVariantList values);
    QTableWidget *htb() const { return m_htb; }

private:
    void buildui();
    void updatedata(int column, double value);

    QVariantList m_data;
    QTableWidget *m_htb;
    DoubleDelegate *m_delegate;
};

}  // namespace tvn::chart
