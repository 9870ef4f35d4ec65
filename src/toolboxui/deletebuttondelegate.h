#pragma once
// A list delegate that draws a round red delete button at each row's right end and reports a
// click on it with the row number; everything else is the standard delegate.
#include <functional>

#include <QStyledItemDelegate>

namespace tvn::toolboxui {

class DeleteButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DeleteButtonDelegate(QObject *parent = nullptr, std::function<void(int)> on_delete_callback = {});

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    // The button: 14 x 14 pixels, its left edge 20 pixels before the item's right edge, centred.
    static QRect buttonRect(const QRect &item);

private:
    std::function<void(int)> m_onDelete;
};

}  // namespace tvn::toolboxui
