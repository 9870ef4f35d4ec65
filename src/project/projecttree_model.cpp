// The item table: rows of the current node, titles, cells, flags and in-place edits.
#include <cstdio>

#include <QLoggingCategory>
#include <QWidget>

#include "base/errors.h"
#include "project/projecttree.h"

Q_DECLARE_LOGGING_CATEGORY(lcProjecttree)

namespace tvn::project {

// The first title is empty because column 0 is the check box. Rows in viewitem hold no cell for
// it, so column n shows cell n - 1 throughout the model.
QStringList Projecttree::headerinfo() const
{
    if (!m_currentChild)
        return {};
    const QString &kind = *m_currentChild;
    if (kind == QLatin1String("Data"))
        return {QString(), QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Sweeps"),
                QStringLiteral("Comments")};
    if (kind == QLatin1String("Table"))
        return {QString(), QStringLiteral("Name"), QStringLiteral("Model"), QStringLiteral("Events"),
                QStringLiteral("Comments")};
    if (kind == QLatin1String("Figure"))
        return {QString(), QStringLiteral("Name"), QStringLiteral("figType")};
    throw KeyError(QStringLiteral("'%1'").arg(kind));
}

// Both halves of the node are set before the rebuild, so the rows never come from a new folder
// paired with the old kind.
void Projecttree::updateviewfolder(const std::optional<QString> &root, const std::optional<QString> &child)
{
    m_currentRoot = root;
    m_currentChild = child;
    currentviewupdate();
}

// Fills viewitem and checklist in step, one entry per item of the current node. It starts no reset
// itself, so callers wrap it in beginResetModel and endResetModel. Every rebuild also clears the
// user's checks.
void Projecttree::buildRows()
{
    viewitem.clear();
    checklist.clear();
    if (!m_currentRoot || !m_currentChild)
        return;
    // A node whose folder or kind does not exist gives an empty table, not an exception.
    const ProjectFolder *folder = project.find(*m_currentRoot);
    const ProjectKind *node = folder ? folder->find(*m_currentChild) : nullptr;
    if (!node)
        return;
    for (const auto &[name, item] : *node) {
        // Cell 0 must stay the item's name: renaming, editing and removal all read it back as the
        // key into the project.
        QVariantList row{name};
        if (auto rec = item.recording()) {
            QVariant filename;
            try {
                filename = rec->filename();
            } catch (const Error &) {
                // A recording without a file name shows an empty comment.
            }
            row << rec->memusage() << rec->sweepcounts() << filename;
        } else if (auto cam = item.camera()) {
            QVariant filename;
            try {
                filename = cam->filename();
            } catch (const Error &) {
            }
            row << cam->memusage() << cam->sweepcounts() << filename;
        } else if (auto wb = item.workbook()) {
            // A workbook without sheets shows empty cells rather than failing the whole table.
            const QStringList sheets = wb->datalist();
            if (sheets.isEmpty()) {
                row << QVariant() << 0 << QVariant();
            } else {
                // Only the first sheet stands for the workbook; further sheets do not show in the
                // table.
                const Sheetgrid &first = *wb->at(sheets.first());
                row << first.attrinfo().value(QStringLiteral("model")) << qlonglong(first.shape().first)
                    << first.attrinfo().value(QStringLiteral("comments"));
            }
        } else if (auto fig = item.figure()) {
            row << fig->figtype;
        }
        viewitem << row;
        checklist << false;
    }
}

void Projecttree::currentviewupdate()
{
    beginResetModel();
    buildRows();
    endResetModel();
}

int Projecttree::rowCount(const QModelIndex &parent) const
{
    // The table is flat: Qt asks for the children of a valid index too, and a cell has none.
    return parent.isValid() ? 0 : int(viewitem.size());
}

int Projecttree::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Figures have check box, name and figType. The other kinds have five columns, and so does the
    // state with no kind chosen, where headerData returns no titles.
    return m_currentChild && *m_currentChild == QLatin1String("Figure") ? 3 : 5;
}

QVariant Projecttree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_currentChild || role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    const QStringList titles = headerinfo();
    if (section < 0 || section >= titles.size())
        return {};
    return titles.at(section);
}

// Guards row numbers that come from callers as plain ints; a negative one, such as -1 for no
// selection, throws like one past the end.
void Projecttree::checkRow(int row) const
{
    if (row < 0 || row >= viewitem.size())
        throw IndexError(QStringLiteral("list index out of range"));
}

QVariant Projecttree::data(const QModelIndex &index, int role) const
{
    if (viewitem.isEmpty() || !index.isValid() || index.row() >= viewitem.size())
        return {};
    const QVariantList &row = viewitem.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::ToolTipRole:
        // Rows can be shorter than the column count: an item with none of the four payloads has
        // only its name, so column 2 would ask for cell 1 of a one-cell row.
        if (column == 0 || column - 1 >= row.size())
            return {};
        return row.at(column - 1).toString();
    case Qt::CheckStateRole:
        if (column != 0)
            return {};
        // value() falls back to false, so a row without a checklist entry reads as unchecked.
        return checklist.value(index.row()) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    default:
        return {};
    }
}

// Decides what the user can edit in a view: names of tables and figures in column 1, and the file
// name of Data items in column 4. setData itself also accepts a new name for a Data item when code
// calls it directly.
Qt::ItemFlags Projecttree::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const QString kind = m_currentChild.value_or(QString());
    switch (index.column()) {
    case 0:
        return base | Qt::ItemIsUserCheckable;
    case 1:
        return kind == QLatin1String("Table") || kind == QLatin1String("Figure") ? base | Qt::ItemIsEditable : base;
    case 4:
        return kind == QLatin1String("Data") ? base | Qt::ItemIsEditable : base;
    default:
        return base;
    }
}

// Carries a new name to whatever already displays the item. Figures are handled first and return
// early, since their titles live on the content, window and form of the figure; other items are
// touched only once they have been viewed.
void Projecttree::retitle(const ProjectItem &item, const QString &name)
{
    if (auto fig = item.figure()) {
        if (fig->content)
            fig->content->setItemname(name);
        if (FigureWindow *window = fig->window())
            window->figureWidget()->setWindowTitle(name);
        if (fig->formID)
            fig->formID->setWindowTitle(name);
        return;
    }
    if (!item.viewed())
        return;
    if (auto *widget = qobject_cast<QWidget *>(item.widget())) {
        widget->setWindowTitle(name);
        // The window keeps the name as the "itemname" entry of its info.
        widget->setProperty("itemname", name);
    }
    if (auto *form = qobject_cast<QWidget *>(item.form()))
        form->setWindowTitle(name);
}

// Handles three kinds of edit by column: 1 renames the item, 0 sets its check, and the rest write
// a recording's file name. A return of false leaves the project's items as they were.
bool Projecttree::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= viewitem.size() || !m_currentRoot || !m_currentChild)
        return false;
    const int column = index.column();
    if (column == 1) {
        // Names of workbooks and figures become file names on export: they are filtered like
        // given names, and "." and ".." are refused.
        // Recording names only lose what the project file cannot hold.
        QString newname = value.toString();
        newname = *m_currentChild != QLatin1String("Data") ? filtername(newname) : storableName(newname);
        ProjectKind &node = project.at(*m_currentRoot).at(*m_currentChild);
        // All refusals come before the reset begins, so none can leave it open. An unchanged name
        // is refused too, because the node already contains it.
        if (node.contains(newname) || isKeptName(*m_currentChild, newname) || !value.isValid() || newname.isEmpty() ||
            newname == QLatin1String(".") || newname == QLatin1String("..") || role != Qt::EditRole)
            return false;
        beginResetModel();
        // The old name has to be read before the row is overwritten, as it is the key that take()
        // needs.
        const QString oldname = viewitem[index.row()].at(0).toString();
        ProjectItem item = node.take(oldname);
        node.insert(newname, item);
        viewitem[index.row()][0] = newname;
        buildRows();
        endResetModel();
        // The window titles and signals wait until the reset has ended, so a listener that calls
        // back into the model finds the new name and finished rows.
        retitle(item, newname);
        emit itemRenamed(ItemAddress{*m_currentRoot, *m_currentChild, newname}, item);
        emit projectchanged(true);
        return true;
    }
    if (column == 0) {
        if (role != Qt::CheckStateRole)
            return false;
        beginResetModel();
        // Any nonzero state counts as checked: Qt::Checked is 2 and Qt::PartiallyChecked is 1.
        checklist[index.row()] = value.toInt() != 0;
        endResetModel();
        return true;
    }
    if (role != Qt::EditRole)
        return false;
    beginResetModel();
    try {
        const QString name = viewitem[index.row()].at(0).toString();
        ProjectItem item = project.at(*m_currentRoot).at(*m_currentChild).at(name);
        if (auto rec = item.recording())
            rec->fileinfo().insert(QStringLiteral("filename"), value);
        else if (auto cam = item.camera())
            cam->fileinfo().insert(QStringLiteral("filename"), value);
        else
            throw TypeError(QStringLiteral("only a recording's file name can be edited"));
        // For a Data row, column 4 maps to cell 3, the file name. The rebuild that follows reads
        // the cell again from the recording, so the table shows what was stored.
        if (column - 1 < viewitem[index.row()].size())
            viewitem[index.row()][column - 1] = value;
        buildRows();
    } catch (const Error &e) {
        qCDebug(lcProjecttree).noquote() << e.message();
        // The failure path must close the reset as well, or attached views would keep waiting for
        // its end.
        endResetModel();
        return false;
    }
    endResetModel();
    emit projectchanged(true);
    return true;
}

}  // namespace tvn::project
