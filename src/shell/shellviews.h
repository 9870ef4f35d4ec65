#pragma once
// The project tree, the item table and the item table's header with its check-all box.
#include <functional>

#include <QHeaderView>
#include <QMap>
#include <QStringList>
#include <QTableView>
#include <QTreeWidget>

// The item table's horizontal header: a check box in section 0 that checks or unchecks all rows.
class CheckBoxHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int _x_offset = 0;
    static constexpr int _width = 20;
    static constexpr int _height = 20;

    explicit CheckBoxHeader(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);

    bool isOn = false;
    int _y_offset = 0;

    // The vertical offset of the box in a section of the given height (truncated toward zero).
    static int yOffsetFor(int sectionHeight) { return static_cast<int>((sectionHeight - _width) / 2.0); }

signals:
    void checksignal(bool on);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void mousePressEvent(QMouseEvent *event) override;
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
