#pragma once
// The models of the sheet window's three views and the data grid's delegate.
//
// Gridsource shows one page of 500 rows of the sheet in view. A reset caches the page's offset and
// row count, each column's storage and the type recorded for it, so data() reads one cell of typed
// storage and formats it by the recorded type, whatever the length of the sheet. The models follow the workbook's
// change notifications: edited cells repaint in place, anything that moves rows or columns resets.
#include <memory>
#include <utility>
#include <vector>

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QStringList>
#include <QStyledItemDelegate>

#include "core/workbook.h"

namespace tvn::sheet {

// A tool tip renders text that looks like markup (and loads the images it names); texts of cells
// and sheets come from other people's files, so such a text is handed over escaped, as the plain
// text it is. Other texts pass unchanged.
QString plainToolTip(const QString &text);

class Gridsource : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr qsizetype ROW_BATCH_COUNT = 500;

    explicit Gridsource(std::shared_ptr<TvnTbModel> workbook, QObject *parent = nullptr);

    const std::shared_ptr<TvnTbModel> &model() const { return m_book; }
    // The page in view; set it, then reset().
    int currentgroup = 0;
    // Pages of the sheet in view (0 for a sheet without rows).
    qsizetype groups() const;
    // Rows of the sheet in view (0 when there is none).
    qsizetype sheetRows() const;
    // The sheet position (row, column) of a grid cell.
    std::pair<qsizetype, qsizetype> realindex(int row, int col) const
    {
        return {qsizetype(currentgroup) * ROW_BATCH_COUNT + row, col};
    }
    // The first sheet row of the page in view.
    qsizetype pageOffset() const { return m_offset; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Reads the sheet in view again; brings currentgroup back into 0..groups-1 first.
    void reset();

signals:
    void viewdatachanged(const QString &sheet, bool changed);

private:
    void cache();
    void changed(const SheetChange &change);

    std::shared_ptr<TvnTbModel> m_book;
    ChangeNotifier::Subscription m_subscription;
    const Frame *m_frame = nullptr;
    QString m_sheet;
    qsizetype m_offset = 0, m_rows = 0, m_sheetRows = 0;
    std::vector<const Column *> m_columns;
    // the type each column is recorded as (the header's type row), which the grid formats by
    QStringList m_types;
};

// The column-information grid: rows Name, Unit, Type, Func of every column of the sheet in view.
class HeadeTBModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HeadeTBModel(std::shared_ptr<TvnTbModel> workbook, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Vets a value and announces it by datachanged([grid row, column, value]) on EditRole; the
    // model writes nothing itself (the window's commands write the workbook). A value with ',' or
    // '+', a name another column bears or another role is refused (logged); the shown value is
    // taken without a signal.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    void reset();

    // The header-table row a grid row shows (Name, Unit, dtype), -1 for the formula row.
    static int headerRow(int gridRow) { return gridRow == 0 ? 0 : gridRow == 1 ? 2 : gridRow == 2 ? 3 : -1; }
    const QStringList &columns() const { return m_keys; }

signals:
    void datachanged(const QVariantList &values);

private:
    std::shared_ptr<TvnTbModel> m_book;
    ChangeNotifier::Subscription m_subscription;
    QStringList m_keys;
    std::vector<QStringList> m_rows;  // Name, Label, Unit, dtype
};

// The sheet list: the workbook's sheet names in order, renamed in place.
class ListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ListModel(std::shared_ptr<TvnTbModel> workbook, QObject *parent = nullptr);
    const QStringList &datalist() const { return m_names; }
    const std::shared_ptr<TvnTbModel> &workbook() const { return m_book; }
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Refuses a name that another sheet has or that is not an identifier; otherwise tells
    // editsignal and leaves the renaming to the window's undoable command.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    void reset();

signals:
    void editsignal(const QString &oldname, const QString &newname);

private:
    std::shared_ptr<TvnTbModel> m_book;
    ChangeNotifier::Subscription m_subscription;
    QStringList m_names;
};

// One frame shown whole, without paging: cells as their plain text, headers as the frame's labels.
class Testmodel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit Testmodel(Frame df, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    Frame df;
};

// A Testmodel over 256 x 256 standard-normal numbers keyed A, B, ..., in a table view.
QWidget *testmodelDemo();

// The sheet list's delegate: the editor takes only identifier-like names (a letter or "_", then
// letters, digits or "_") and starts with the name of the sheet in view.
class ListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;

signals:
    // declared like the grids' delegates; a rename reaches the window through the model instead
    void editeredSignal(const QVariantList &valueinfo);
};

// The data grid's delegate. It paints a missing cell as a grey field and an empty text as a tan
// one, gives each edit a typed editor chosen by the type the sheet records for the column
// (celleditors.h), and turns a committed change into editeredSignal [old value, new value,
// [sheet row, column], "data"]; the model itself is never written.
class EditDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

    // The typed editor of a cell, filled with the cell's value; none for a column recorded as
    // "category" whose data is not categorical (the plain editor serves it).
    static QWidget *editorFor(const Gridsource &model, const QModelIndex &index, QWidget *parent);
    static void fillEditor(QWidget *editor, const Gridsource &model, const QModelIndex &index);
    // What committing the editor emits, or an empty list when the cell keeps its value or the
    // editor's text does not convert.
    static QVariantList commitOf(const QWidget *editor);
    // The same for a text typed into the cell's editor (a combo box picks the item of that text).
    static QVariantList editOf(const Gridsource &model, const QModelIndex &index, const QString &typed);
    // Why the text of a typed editor cannot be committed, named by the column's key ("A: could not
    // convert string to float: '1,5'"), or empty when it can.
    static QString refusalOf(const QWidget *editor);

signals:
    void editeredSignal(const QVariantList &valueinfo);
    // Enter, Tab or leaving the editor met a text that does not convert: the editor keeps it (or,
    // left, drops it) and the cell keeps its value.
    void refusedSignal(const QString &reason);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
    // Cells are drawn centred both ways; the model gives no alignment.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

// The column-information grid's delegate: name and unit edits (editeredSignal with "info"), the
// type chosen from the list (updatetypesignal [column, old, new]), the formula row (funcsignal).
class HeaderviewDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static const QStringList &datatype();
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    // What a committed text of grid row `row` emits, as (signal number 0 edit / 1 type / 2 func,
    // payload); (-1, {}) when nothing changed or the name is refused.
    static std::pair<int, QVariantList> commitOf(const HeadeTBModel &model, const QModelIndex &index,
                                                 const QString &typed);

protected:
    // Its own fills, centred text: "#946134" under the name, unit and type, "#caa0ff" under the
    // formula row.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

signals:
    void editeredSignal(const QVariantList &valueinfo);
    void updatetypesignal(const QVariantList &event);
    void funcsignal(const QVariantList &func);
};

}  // namespace tvn::sheet
