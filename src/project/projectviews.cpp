/*
 * Supplies the cell editors of the item table and paints a clickable check box into the first
 * header section. The delegate casts the index's model to Projecttree to learn the current kind
 * and to fetch the cell text, and leaves other models to QItemDelegate. The header computes the
 * box's vertical place while painting and uses the same place to test mouse presses, so painting
 * comes before a reliable hit.
 */
#include "project/projectviews.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyleOptionButton>

#include "project/projecttree.h"

namespace tvn::project {

const QRegularExpression &TVNDelegate::namePattern()
{
    // Compiled once and shared by all editors. "Events_2" matches; "2events" and "my sheet" do
    // not.
    static const QRegularExpression pattern(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));
    return pattern;
}

QWidget *TVNDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const Projecttree *>(index.model());
    if (model && model->childitem().toString() == QLatin1String("Table") && index.column() == 1) {
        auto *edit = new QLineEdit(parent);
        // The editor is the validator's parent, so both are deleted together.
        edit->setValidator(new QRegularExpressionValidator(namePattern(), edit));
        return edit;
    }
    return QItemDelegate::createEditor(parent, option, index);
}

void TVNDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const auto *model = qobject_cast<const Projecttree *>(index.model());
    // Check-box cells and rows beyond the table go to the base class; without the column test,
    // column 0 would ask for cell -1.
    if (!model || index.row() >= model->viewitem.size() || index.column() < 1) {
        QItemDelegate::setEditorData(editor, index);
        return;
    }
    const QString text = model->viewitem.at(index.row()).value(index.column() - 1).toString();
    if (auto *edit = qobject_cast<QLineEdit *>(editor))
        edit->setText(text);
    else
        editor->setProperty("text", text);
}

void CheckBoxHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // The offset uses the box's width, as the layout always did (width and height are equal).
    const_cast<CheckBoxHeader *>(this)->_y_offset = static_cast<int>((rect.height() - _width) / 2.0);
    if (logicalIndex != 0)
        return;
    QStyleOptionButton option;
    // The header's palette carries the theme's colours, so the box follows a dark theme.
    option.initFrom(this);
    option.rect = QRect(rect.x() + _x_offset, rect.y() + _y_offset, _width, _height);
    option.state = QStyle::State_Enabled | QStyle::State_Active | (isOn ? QStyle::State_On : QStyle::State_Off);
    style()->drawControl(QStyle::CE_CheckBox, &option, painter, this);
}

void CheckBoxHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (logicalIndexAt(pos) == 0) {
        const int x = sectionPosition(0);
        // The edges themselves do not count: with the default offset and width and a section at 0,
        // x must lie from 4 to 27.
        if (x + _x_offset < pos.x() && pos.x() < x + _x_offset + _width && _y_offset < pos.y() &&
            pos.y() < _y_offset + _height) {
            isOn = !isOn;
            emit clicked(isOn);
            viewport()->update();
        }
    }
    QHeaderView::mousePressEvent(event);
}

}  // namespace tvn::project
