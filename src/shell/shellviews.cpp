#include "shell/shellviews.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QSysInfo>

QString tvnSystemName()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("Darwin");
    return kernel;
}

CheckBoxHeader::CheckBoxHeader(Qt::Orientation orientation, QWidget *parent) : QHeaderView(orientation, parent)
{
}

void CheckBoxHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    painter->save();
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
    // paintSection is const in Qt; the offset is the header's last painted state.
    const_cast<CheckBoxHeader *>(this)->_y_offset = yOffsetFor(rect.height());
    if (logicalIndex == 0) {
        QStyleOptionButton option;
        option.rect = QRect(rect.x() + _x_offset, rect.y() + _y_offset, _width, _height);
        option.state = QStyle::State_Enabled | QStyle::State_Active | (isOn ? QStyle::State_On : QStyle::State_Off);
        style()->drawControl(QStyle::CE_CheckBox, &option, painter, this);
    }
}

void CheckBoxHeader::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const int index = logicalIndexAt(pos);
    if (index == 0) {
        const int x0 = sectionPosition(index);
        if (x0 + _x_offset < pos.x() && pos.x() < x0 + _x_offset + _width && _y_offset < pos.y() &&
            pos.y() < _y_offset + _height) {
            isOn = !isOn;
            emit checksignal(isOn);
            updateSection(0);
        }
    }
    QHeaderView::mousePressEvent(event);
}

myTreeWidget::myTreeWidget(QWidget *) : QTreeWidget(nullptr)
{
    setAcceptDrops(true);
    setHeaderHidden(true);
}

QStringList myTreeWidget::dropPaths(const QString &text, const QString &system)
{
    QString cleaned = text;
    if (system == QLatin1String("Windows")) {
        cleaned.remove(QStringLiteral("file:///"));
    } else if (system == QLatin1String("Linux")) {
        cleaned.replace(QStringLiteral("file:///"), QStringLiteral("/"));
        cleaned.remove(QLatin1Char('\r'));
    } else {
        return {};
    }
    QStringList pieces = cleaned.split(QLatin1Char('\n'));
    if (pieces.size() >= 2)
        pieces.removeLast();
    return pieces;
}

void myTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void myTreeWidget::dragMoveEvent(QDragMoveEvent *) {}

void myTreeWidget::dragLeaveEvent(QDragLeaveEvent *) {}

void myTreeWidget::dropEvent(QDropEvent *event)
{
    const QStringList paths = dropPaths(event->mimeData()->text(), tvnSystemName());
    if (!paths.isEmpty())
        emit dargsignal(paths);
}

myTableView::myTableView(QWidget *) : QTableView(nullptr)
{
    setObjectName(QStringLiteral("itemtable"));
    setDragEnabled(true);
}

int myTableView::currentRow() const
{
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return indexes.isEmpty() ? -1 : indexes.first().row();
}

QString myTableView::dragText(const QMap<QString, QString> &info)
{
    static const char *keys[] = {"rootItem", "childItem", "ItemName"};
    QStringList parts;
    for (const char *key : keys) {
        auto it = info.constFind(QLatin1String(key));
        if (it == info.constEnd())
            return {};
        parts << *it;
    }
    return parts.join(QLatin1Char(','));
}

void myTableView::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

void myTableView::dragMoveEvent(QDragMoveEvent *) {}

void myTableView::dragLeaveEvent(QDragLeaveEvent *) {}

void myTableView::startDrag(Qt::DropActions)
{
    if (!getinfo)
        return;
    const QString text = dragText(getinfo());
    if (text.isEmpty())
        return;
    auto *mime = new QMimeData;
    mime->setText(text);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}
