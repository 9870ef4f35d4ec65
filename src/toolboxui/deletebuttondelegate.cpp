/*
 * Painting and click handling both take the button's place from buttonRect, so the red circle a
 * row shows is the same area that answers the mouse.
 */
#include "toolboxui/deletebuttondelegate.h"

#include <QMouseEvent>
#include <QPainter>

namespace tvn::toolboxui {

DeleteButtonDelegate::DeleteButtonDelegate(QObject *parent, std::function<void(int)> on_delete_callback)
    : QStyledItemDelegate(parent), m_onDelete(std::move(on_delete_callback))
{
}

QRect DeleteButtonDelegate::buttonRect(const QRect &item)
{
    // For an item spanning x 0 to 199, right() is 199, so the button covers 179 to 192 and leaves
    // a small gap at the edge.
    return QRect(item.right() - 20, item.center().y() - 7, 14, 14);
}

void DeleteButtonDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The standard drawing comes first, otherwise the row's background could cover the button.
    QStyledItemDelegate::paint(painter, option, index);
    const QRect r = buttonRect(option.rect);
    painter->save();
    painter->setBrush(QColor(255, 0, 0));
    painter->setPen(Qt::NoPen);
    painter->drawEllipse(r);
    painter->setPen(Qt::white);
    painter->drawText(r, Qt::AlignCenter, QStringLiteral("\u00d7"));
    painter->restore();
}

bool DeleteButtonDelegate::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                       const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (buttonRect(option.rect).contains(mouse->position().toPoint())) {
            // The callback may remove the row: the index is not used afterwards.
            if (m_onDelete)
                m_onDelete(index.row());
            // Returning true marks the release as handled; the standard delegate does not see it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace tvn::toolboxui
