#include "chart/numberrow.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>

#include "base/pyrepr.h"

namespace tvn::chart {

namespace {

// kTouched: the user typed or stepped; kUnreported: and has not finished that edit yet.
constexpr char kTouched[] = "tvnTouched";
constexpr char kUnreported[] = "tvnUnreported";

// Marks itself when the user types or steps: a value clamped at opening (120 shows 99.99) can
// equal what the user then enters, so the value alone cannot tell an edit from none.
class CellSpinBox : public QDoubleSpinBox {
public:
    explicit CellSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
    {
        connect(lineEdit(), &QLineEdit::textEdited, this, &CellSpinBox::touched);
    }
    void stepBy(int steps) override
    {
        touched();
        QDoubleSpinBox::stepBy(steps);
    }

private:
    void touched()
    {
        setProperty(kTouched, true);
        setProperty(kUnreported, true);
    }
};

}  // namespace

QWidget *DoubleDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    auto *edit = new CellSpinBox(parent);
    const int column = index.column();
    // signals are emitted from a const editor factory: the delegate itself does not change
    auto *self = const_cast<DoubleDelegate *>(this);
    connect(edit, &QDoubleSpinBox::editingFinished, self, [self, edit, column] {
        // the closing editor finishes once more when it loses the focus, maybe after the owner
        // set a new list: only a new edit counts then
        if (!edit->property(kUnreported).toBool())
            return;
        edit->setProperty(kUnreported, false);
        emit self->dataChanged(column, edit->value());
    });
    return edit;
}

bool DoubleDelegate::changedByUser(const QWidget *editor)
{
    const auto *spin = qobject_cast<const QDoubleSpinBox *>(editor);
    return !spin || spin->property(kTouched).toBool();
}

void DoubleDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (changedByUser(editor))
        QItemDelegate::setModelData(editor, model, index);
}

Numberrow::Numberrow(QWidget *parent)
    : QWidget(parent), m_htb(new QTableWidget(this)), m_delegate(new DoubleDelegate(this))
{
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    m_htb->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_htb->setMinimumSize(0, 25);
    m_htb->setFrameShape(QFrame::Panel);
    m_htb->setFrameShadow(QFrame::Plain);
    m_htb->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_htb->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_htb->setDragDropOverwriteMode(false);
    m_htb->setSelectionMode(QAbstractItemView::SingleSelection);
    m_htb->setGridStyle(Qt::SolidLine);
    m_htb->setRowCount(1);
    m_htb->horizontalHeader()->setVisible(false);
    m_htb->verticalHeader()->setVisible(false);
    m_htb->setItemDelegate(m_delegate);
    m_htb->setMaximumSize(16777215, 50);
    connect(m_delegate, &DoubleDelegate::dataChanged, this, &Numberrow::updatedata);
    layout->addWidget(m_htb);
    setLayout(layout);
}

void Numberrow::setDatalist(QVariantList values)
{
    m_data = std::move(values);
    buildui();
}

void Numberrow::buildui()
{
    m_htb->clearContents();
    m_htb->setColumnCount(int(m_data.size()));
    for (qsizetype i = 0; i < m_data.size(); ++i) {
        const QVariant &v = m_data[i];
        // the value's own text: integers without a point, other numbers in their shortest form
        // that reads back, anything else as it prints
        auto *item = new QTableWidgetItem(pyStr(v));
        item->setTextAlignment(Qt::AlignCenter);
        m_htb->setItem(0, int(i), item);
    }
    m_htb->setItemDelegate(m_delegate);
}

void Numberrow::updatedata(int column, double value)
{
    if (column < 0 || column >= m_data.size())
        return;
    // a new list, so one the owner handed in stays as it was
    QVariantList edited = m_data;
    edited[column] = value;
    m_data = std::move(edited);
    // the cell alone is rewritten: the editor that reported the value is still open on it
    if (QTableWidgetItem *item = m_htb->item(0, column))
        item->setText(pyFloatRepr(value));
}

}  // namespace tvn::chart
