/*
 * Turns mouse gestures on the project views into signals and drag texts. A drop on the tree passes
 * through dropPaths, with the system name deciding how file addresses are cut, and leaves as
 * dargsignal. A drag from the table starts with getinfo's record, which dragText joins into one
 * plain text. The header relays its base class's click as checksignal.
 */
#include "shell/shellviews.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

namespace tvn::shell {

QString tvnSystemName()
{
    const QString kernel = QSysInfo::kernelType();
    if (kernel == QLatin1String("winnt"))
        return QStringLiteral("Windows");
    if (kernel == QLatin1String("linux"))
        return QStringLiteral("Linux");
    if (kernel == QLatin1String("darwin"))
        return QStringLiteral("Darwin");
    // Other kernels keep Qt's own name, and dropPaths answers those, like Darwin, with an empty
    // list.
    return kernel;
}

CheckBoxHeader::CheckBoxHeader(Qt::Orientation orientation, QWidget *parent)
    : tvn::project::CheckBoxHeader(orientation, parent)
{
    _x_offset = 0;
    _width = 20;
    _height = 20;
    connect(this, &tvn::project::CheckBoxHeader::clicked, this, &CheckBoxHeader::checksignal);
}

// The parent argument is not passed on: the tree starts without a parent, so Qt deletes it only
// once a layout or container has adopted it.
myTreeWidget::myTreeWidget(QWidget *) : QTreeWidget(nullptr)
{
    setAcceptDrops(true);
    setHeaderHidden(true);
}

QStringList myTreeWidget::dropPaths(const QString &text, const QString &system)
{
    const bool windows = system == QLatin1String("Windows");
    if (!windows && system != QLatin1String("Linux"))
        return {};
    QString cleaned = text;
    if (!windows)
        cleaned.remove(QLatin1Char('\r'));
    QStringList pieces = cleaned.split(QLatin1Char('\n'));
    // A list that ends in a line break splits into one empty piece too many: "a\nb\n" gives "a",
    // "b" and "", and the last goes. A single piece without a break stays.
    if (pieces.size() >= 2)
        pieces.removeLast();
    static const QString scheme = QStringLiteral("file:///");
    for (QString &piece : pieces) {
        if (!piece.contains(scheme))
            continue;
        piece.replace(scheme, windows ? QString() : QStringLiteral("/"));
        // A file address escapes blanks and every non-ASCII byte ("run%201.abf"); the file's own
        // name is the decoded text.
        piece = QUrl::fromPercentEncoding(piece.toUtf8());
    }
    return pieces;
}

void myTreeWidget::dragEnterEvent(QDragEnterEvent *event)
{
    if (event->mimeData()->hasText())
        event->acceptProposedAction();
}

// The item view's own handler, which judges each position under the mouse, is not called here.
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
    // A double click opens the item's window; renaming starts with F2 or a click on the selected row,
    // so a double click never leaves a name in edit mode behind the window or its notice.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
}

int myTableView::currentRow() const
{
    // A table without a model has no selection model yet, hence the null check. With several cells
    // selected, the first index decides the row.
    const QModelIndexList indexes = selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
    return indexes.isEmpty() ? -1 : indexes.first().row();
}

QString myTableView::dragText(const QMap<QString, QString> &info)
{
    static const char *keys[] = {"rootItem", "childItem", "ItemName"};
    QStringList parts;
    for (const char *key : keys) {
        auto it = info.constFind(QLatin1String(key));
        // One missing key voids the whole record, so a drag text has its three parts in the fixed
        // order of the keys.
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
    // exec returns when the drag is over. The drag object owns the mime data, and Qt disposes of
    // the drag itself.
    drag->exec(Qt::MoveAction);
}

}  // namespace tvn::shell
