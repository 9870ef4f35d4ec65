#pragma once
// The project tree, the item table and the item table's header with its check-all box.
#include <functional>

#include <QHeaderView>
#include <QMap>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>

#include "project/projectviews.h"

namespace tvn::shell {

// The item table's horizontal header: a 20-pixel check box at the very left of section 0 that
// checks or unchecks all rows, reported through checksignal(bool).
class CheckBoxHeader : public tvn::project::CheckBoxHeader {
    Q_OBJECT
public:
    explicit CheckBoxHeader(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    // The vertical offset of the box in a section of the given height (truncated toward zero).
    static int yOffsetFor(int sectionHeight) { return static_cast<int>((sectionHeight - 20) / 2.0); }

signals:
    void checksignal(bool on);
};

// The project tree: folder nodes with their Data, Table and Figure nodes; it turns dropped file
// addresses into a list of paths.
class myTreeWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit myTreeWidget(QWidget *parent = nullptr);

    // The paths of one drop's text on the named operating system ("Windows", "Linux", ...);
    // empty when the system is neither.
    static QStringList dropPaths(const QString &text, const QString &system);

signals:
    void dargsignal(const QStringList &paths);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};

// The item table: one row per item of the chosen folder and kind.
class myTableView : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int currentRow READ currentRow)
public:
    explicit myTableView(QWidget *parent = nullptr);

    // The row of the current selection, or -1.
    int currentRow() const;

    // Supplies the record of the dragged item (rootItem, childItem, ItemName); unset: no drag.
    std::function<QMap<QString, QString>()> getinfo;

    // The drag text of a record, or an empty text when an entry is missing.
    static QString dragText(const QMap<QString, QString> &info);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
};

// The operating system's name as the shell uses it: "Windows", "Linux", "Darwin" or another.
QString tvnSystemName();

}  // namespace tvn::shell
