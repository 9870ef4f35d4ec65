/*
 * Presents a Frame through Qt's table model interface, with cells and headers turned into text by
 * pyStr, and builds a demo view on a 256 x 256 frame of random numbers. The model holds its own
 * Frame member and checks indexes against its size before reading.
 */
#include <mutex>

#include <QTableView>

#include "base/pyrepr.h"
#include "core/sheetgrid.h"
#include "datasets/legacyrandom.h"
#include "sheet/sheetmodels.h"

namespace tvn::sheet {

Testmodel::Testmodel(Frame frame, QObject *parent) : QAbstractTableModel(parent), df(std::move(frame)) {}

// A cell has nothing under it: only the root has rows and columns.
int Testmodel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(df.rowCount());
}

int Testmodel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(df.columnCount());
}

QVariant Testmodel::data(const QModelIndex &index, int role) const
{
    // The edit role gets the same string as the display role, so an editor starts from text, not
    // from a number.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ToolTipRole)
        return {};
    if (!index.isValid() || index.row() >= df.rowCount() || index.column() >= df.columnCount())
        return {};
    const QString text = pyStr(df.at(index.row(), index.column()));
    return role == Qt::ToolTipRole ? plainToolTip(text) : text;
}

Qt::ItemFlags Testmodel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant Testmodel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < df.columnCount() ? QVariant(pyStr(df.columns().at(section))) : QVariant();
    return section < df.rowCount() ? QVariant(pyStr(df.index().at(section))) : QVariant();
}

QWidget *testmodelDemo()
{
    constexpr qsizetype n = 256;
    // The outer vector holds columns while the draws run along rows, so the first 256 numbers
    // become row 0, one in each column.
    std::vector<std::vector<double>> values(n, std::vector<double>(n));
    {
        auto &stream = datasets::globalRandom();
        // Held for the whole fill, so others that take this lock cannot draw from the shared
        // stream in between.
        std::lock_guard lock(stream.lock);
        // row by row, as a row-major array fills
        for (qsizetype r = 0; r < n; ++r)
            for (auto &column : values)
                column[std::size_t(r)] = stream.random.gauss();
    }
    std::vector<Column> columns;
    for (const auto &column : values)
        columns.push_back(Column::fromDoubles(std::span<const double>(column)));
    QVariantList keys;
    for (const QString &key : iter_all_strings(n).toList())
        keys << key;
    auto *view = new QTableView;
    // setModel takes no ownership, so the view is made the model's parent and deletes it. The view
    // itself has no parent and belongs to the caller.
    view->setModel(new Testmodel(Frame(std::move(columns), keys), view));
    return view;
}

}  // namespace tvn::sheet
