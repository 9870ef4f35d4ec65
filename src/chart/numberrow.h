#pragma once
// A list of numbers shown as one table row, one cell per number, each edited in place with a
// spin box (0.00 to 99.99, two decimals). The owner reads datalist() when it needs the values.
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

signals:
    // (column, new value) once an edit is finished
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
