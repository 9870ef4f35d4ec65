/*
 * Supplies Qt views with a frame, a list of events and a list of query filters, and turns a query
 * into the events to show. FilterListModel joins its checked filters into one text of the kind
 * ManualListModel::apply_filter takes. That method runs the query over stage rows, reduces the
 * matches to event keys, keeps them in m_rows and publishes them to the shared SignalModel. Rows
 * hold only keys, and each request looks its event up again, so check marks and tables come from
 * the document. After events are added or removed, ManualListModel::resetmodel has to run to
 * rebuild the keys.
 */
#include "toolbox/itemmodels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>

#include "base/executor.h"
#include "base/pyrepr.h"
#include "expr/expression.h"
#include "frame/buffer.h"
#include "frame/ops_eval.h"

Q_LOGGING_CATEGORY(lcToolboxLists, "tvn.toolbox.lists")

namespace tvn::toolbox {

QColor markedColor()
{
    // Eight digits put alpha first: ff is opaque, then red 228, green 181, blue 255.
    return QColor(QStringLiteral("#ffe4b5ff"));
}

namespace {

// The result columns a query reads and the event labels, gathered from the events' tables without
// joining whole tables (a filter reads two or three of their seventeen columns). Null when a table
// is not of the usual shape (other columns, other types) or the query names no column of them;
// the caller then joins the whole tables.
std::optional<Frame> queryColumns(const SignalModel &model, const QString &query)
{
    QStringList names = expr::Expression::parse(query).columnNames();
    const QString label = resultColumnName(&ResultRow::signalLabel);
    // apply_filter reads the label column from the matching rows, so it must be there even when
    // the query does not mention it.
    if (!names.contains(label))
        names.append(label);
    std::vector<const Frame *> tables;
    tables.reserve(std::size_t(model.events().size()));
    // Events without a table add no rows, so a filter can never match them. The raw pointers are
    // borrowed from the events and hold only while the document stays unchanged during this call.
    for (const auto &item : model.events())
        if (const std::shared_ptr<Frame> &t = item.second.signal())
            tables.push_back(t.get());
    if (tables.empty())
        return std::nullopt;
    const Frame &first = *tables.front();
    std::vector<qsizetype> positions;
    std::vector<QVariant> wanted;
    for (const QString &name : names) {
        wanted.emplace_back(name);
        const qsizetype c = first.columnPosition(name);
        // a name that is no column (a constant) or a column of another type: the general path
        if (c < 0 || first.column(c).dtype() != DType::Float64)
            return std::nullopt;
        positions.push_back(c);
    }
    std::vector<qsizetype> offsets(tables.size() + 1, 0);
    // The flag only lets workers stop early and carries no other data, so relaxed order is enough.
    // Each worker writes its own elements of offsets.
    std::atomic<bool> same = true;
    parallelFor(tables.size(), 1024, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e && same.load(std::memory_order_relaxed); ++i) {
            const Frame &t = *tables[i];
            // Only the columns read must sit where the first table has them, as float columns.
            const Index &own = t.columns();
            bool ok = own.nlevels() == 1;
            // The position is compared with the column count before the column is touched, because
            // a later table may be narrower than the first.
            for (std::size_t k = 0; k < positions.size() && ok; ++k)
                ok = positions[k] < t.columnCount() && t.column(positions[k]).dtype() == DType::Float64 &&
                     own.at(positions[k]) == wanted[k];
            if (!ok)
                same = false;
            offsets[i + 1] = t.rowCount();
        }
    });
    if (!same)
        return std::nullopt;
    // Row counts become start positions: tables of 3, 0 and 2 rows give offsets 0, 3, 3, 5, so the
    // third table starts at row 3 and the total is 5.
    for (std::size_t i = 0; i < tables.size(); ++i)
        offsets[i + 1] += offsets[i];
    const qsizetype rows = offsets.back();
    std::vector<ColumnVector<double>> values;
    for (std::size_t k = 0; k < positions.size(); ++k)
        values.push_back(uninitialisedCells<double>(rows));
    // Table i fills only the cells from offsets[i] up to offsets[i + 1], so the workers need no
    // lock. The cells start uninitialised and are all written here, since the ranges cover every
    // row.
    parallelFor(tables.size(), 1024, [&](std::size_t b, std::size_t e) {
        for (std::size_t i = b; i < e; ++i)
            for (std::size_t k = 0; k < positions.size(); ++k) {
                const auto src = tables[i]->column(positions[k]).doubles();
                std::copy(src.begin(), src.end(), values[k].data() + offsets[i]);
            }
    });
    std::vector<Column> columns;
    QVariantList keys;
    for (std::size_t k = 0; k < positions.size(); ++k) {
        columns.push_back(Column::fromDoubles(std::move(values[k])));
        keys << names[qsizetype(k)];
    }
    return Frame(std::move(columns), keys);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Eventgrid

Eventgrid::Eventgrid() : QAbstractTableModel(nullptr), m_view(std::make_shared<Frame>()) {}

// m_view is never null: a null argument becomes an empty frame, and the other methods dereference
// it unchecked. The swap sits inside the reset so that views drop their old indexes.
void Eventgrid::updatedata(std::shared_ptr<const Frame> data)
{
    beginResetModel();
    m_view = data ? std::move(data) : std::make_shared<Frame>();
    endResetModel();
}

int Eventgrid::rowCount(const QModelIndex &parent) const
{
    // Items have no children.
    return parent.isValid() ? 0 : int(m_view->rowCount());
}

int Eventgrid::columnCount(const QModelIndex &parent) const
{
    // Items have no children.
    return parent.isValid() ? 0 : int(m_view->columnCount());
}

QVariant Eventgrid::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal && section >= 0 && section < m_view->columnCount())
        return m_view->columnLabel(section);
    if (orientation == Qt::Vertical && section >= 0 && section < m_view->rowCount())
        return m_view->index().at(section);
    return {};
}

QString Eventgrid::cellText(const QVariant &value, bool toolTip)
{
    switch (pyKind(value)) {
    case PyKind::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case PyKind::None:
        return QString();
    case PyKind::Float: {
        const double d = value.toDouble();
        // A missing number shows as blank in tool tips too, so this test comes before the tool tip
        // branch. One third reads 0.3333 in the cell and 0.3333333333333333 in its tool tip.
        if (std::isnan(d))
            return QString();
        if (toolTip)
            return pyFloatRepr(d);
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
        return QString::asprintf("%.4f", d);
    }
    default:
        return pyStr(value);
    }
}

QVariant Eventgrid::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_view->rowCount() || index.column() >= m_view->columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(m_view->at(index.row(), index.column()), role == Qt::ToolTipRole);
    case Qt::TextAlignmentRole:
        return QVariant(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // The last column decides the colour of the whole row, whichever cell is asked for. The
        // range check above guarantees at least one column here.
        if (pyEqual(m_view->at(index.row(), m_view->columnCount() - 1), 1))
            return markedColor();
        return {};
    default:
        return {};
    }
}

Qt::ItemFlags Eventgrid::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

// ---------------------------------------------------------------------------------------------
// ManualListModel

namespace {

const QFont &boldFont()
{
    // Built on the first call rather than at program start, when no application object exists yet.
    // A later change of the application font is not picked up.
    static const QFont font = [] {
        QFont f = QGuiApplication::font();
        f.setBold(true);
        return f;
    }();
    return font;
}

}  // namespace

ManualListModel::ManualListModel(SignalModel *signalmodel)
    : QAbstractListModel(nullptr), m_model(signalmodel), m_rows(signalmodel->datalist())
{
}

int ManualListModel::rowCount(const QModelIndex &parent) const
{
    // Items have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

SignalArray ManualListModel::eventAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    // A key whose event has left the document gives a null SignalArray, which data() and setData()
    // treat as nothing to show or change.
    const SignalArray *ev = m_model->events().find(m_rows[row]);
    return ev ? *ev : SignalArray();
}

QVariant ManualListModel::data(const QModelIndex &index, int role) const
{
    const SignalArray ev = eventAt(index.row());
    if (ev.isNull())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_rows[index.row()];
    case Qt::BackgroundRole:
        return ev.signal() ? QVariant(markedColor()) : QVariant();
    case Qt::FontRole:
        return ev.signal() ? QVariant(boldFont()) : QVariant();
    case Qt::CheckStateRole:
        return ev.checked() != 0 ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool ManualListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole)
        return false;
    SignalArray ev = eventAt(index.row());
    if (ev.isNull())
        return false;
    // ev is a local copy, so the mark reaches the document only as long as copies of a SignalArray
    // share one event. A partially checked value counts as unchecked.
    ev.setChecked(value.toInt() == Qt::Checked);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags ManualListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

void ManualListModel::update()
{
    // Inside resetmodel the one outer reset covers this one.
    if (m_resetDepth > 0)
        return;
    beginResetModel();
    endResetModel();
}

bool ManualListModel::apply_filter(const QString &query)
{
    qCDebug(lcToolboxLists) << "apply filter" << query;
    // With at most one event there is nothing to narrow. The filter is cleared before the signal,
    // so slots already see the full list.
    if (query.isEmpty() || m_model->size() <= 1) {
        remove_filter();
        emit filterressig(false);
        return false;
    }
    try {
        std::optional<Frame> table = queryColumns(*m_model, query);
        if (!table)
            table = m_model->builtresult(0);
        const Frame rows = frame::query(*table, query);
        // Each row is one stage, so an event appears here once for every stage that matched.
        const Column &labels = rows.column(QVariant(resultColumnName(&ResultRow::signalLabel)));
        std::vector<std::int64_t> numbers;
        numbers.reserve(std::size_t(labels.size()));
        const auto refuse = [](const QVariant &v) {
            return ValueError(QStringLiteral("cannot convert the event label %1 to an integer").arg(pyStr(v)));
        };
        if (labels.dtype() == DType::Float64) {
            for (double d : labels.doubles()) {
                // NaN and infinity have no integer value and converting them is undefined, so one
                // such label fails the whole filter instead of dropping a row.
                if (!std::isfinite(d))
                    throw refuse(d);
                numbers.push_back(std::int64_t(std::trunc(d)));
            }
        } else {
            // Labels of another type go through QVariant, and one that does not convert to a
            // number is refused as well. Fractions are cut off as above: 7.9 becomes 7.
            for (qsizetype r = 0; r < labels.size(); ++r) {
                const QVariant v = labels.at(r);
                bool ok = false;
                const double d = v.toDouble(&ok);
                if (!ok || !std::isfinite(d))
                    throw refuse(v);
                numbers.push_back(std::int64_t(std::trunc(d)));
            }
        }
        // each event once, in label order
        std::sort(numbers.begin(), numbers.end());
        // unique() drops only neighbouring repeats, hence the sort first: 12, 3, 12 becomes 3, 12.
        // Sorting numbers rather than keys keeps 9 ahead of 10.
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        QStringList keys;
        keys.reserve(qsizetype(numbers.size()));
        for (std::int64_t n : numbers)
            keys.append(eventKey(n));
        m_rows = keys;
        // Replaced whole, never edited: a job may hold the previous list.
        m_model->setFileredlist(std::make_shared<const QStringList>(keys));
        m_active = query;
        // The rows, the published list and m_active are all set by now, so a slot that reads them
        // gets the new state.
        emit filterressig(true);
        update();
        return true;
    } catch (const std::exception &e) {
        qCWarning(lcToolboxLists) << "the event filter failed:" << e.what();
        // When resetmodel() is the caller, `query` refers to the text inside m_active, which this
        // call destroys. Do not read `query` after it.
        remove_filter();
        emit filterressig(false);
        update();
        return false;
    }
}

void ManualListModel::remove_filter()
{
    m_active.reset();
    // Null means that no filter is set, unlike an empty list, which means that nothing matched.
    // filterressig is left to the callers.
    m_model->setFileredlist(nullptr);
    m_rows = m_model->datalist();
    update();
}

void ManualListModel::resetmodel()
{
    beginResetModel();
    // Raised before the filter runs again, so that the update() calls inside it do not start a
    // nested reset. A filter that now fails clears itself and leaves the full list.
    ++m_resetDepth;
    if (m_active)
        apply_filter(*m_active);
    else
        m_rows = m_model->datalist();
    // Lowered before endResetModel(), so a slot on the reset signal that calls update() gets a
    // real reset.
    --m_resetDepth;
    endResetModel();
}

// A filter that matched nothing also leaves m_rows empty, so it yields the whole document just as
// no filter does.
std::unique_ptr<SignalModel> ManualListModel::get_filtered_signals() const
{
    auto c = m_model->clone();
    // No row shown: every event, as the document holds them.
    const QStringList keys = m_rows.isEmpty() ? m_model->datalist() : m_rows;
    for (const QString &key : keys)
        c->putEvent(key, m_model->event(key));
    return c;
}

// ---------------------------------------------------------------------------------------------
// FilterListModel

FilterListModel::FilterListModel() : QAbstractListModel(nullptr) {}

int FilterListModel::rowCount(const QModelIndex &parent) const
{
    // Items have no children.
    return parent.isValid() ? 0 : int(m_filters.size());
}

QVariant FilterListModel::data(const QModelIndex &index, int role) const
{
    // An invalid index has row -1, so the range check covers it too.
    const int row = index.row();
    if (row < 0 || row >= m_filters.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_filters[row];
    case Qt::CheckStateRole:
        return m_checked[row] ? Qt::Checked : Qt::Unchecked;
    default:
        return {};
    }
}

bool FilterListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const int row = index.row();
    if (role != Qt::CheckStateRole || row < 0 || row >= m_filters.size())
        return false;
    m_checked[row] = value.toInt() == Qt::Checked;
    emit dataChanged(index, index, {Qt::CheckStateRole});
    get_active_filters();
    return true;
}

Qt::ItemFlags FilterListModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void FilterListModel::addnewfilter(const QString &filter)
{
    m_filters.append(filter);
    // m_checked runs parallel to m_filters, and every change must keep their lengths equal, since
    // rows are checked against m_filters alone. A new filter starts checked and takes part in the
    // query at once.
    m_checked.append(true);
    get_active_filters();
    resetmodel();
}

void FilterListModel::removefilter(int row)
{
    if (row < 0 || row >= m_filters.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_filters.removeAt(row);
    m_checked.removeAt(row);
    endRemoveRows();
    // Sent after endRemoveRows(), when both lists and the views agree again. Removing an unchecked
    // filter sends the same query once more.
    get_active_filters();
}

void FilterListModel::initflter(const QStringList &filters)
{
    m_filters = filters;
    // All filters start unchecked and no query is sent, so loading a set does not change the event
    // list by itself.
    m_checked = QList<bool>(filters.size(), false);
    resetmodel();
}

void FilterListModel::resetmodel()
{
    beginResetModel();
    endResetModel();
}

void FilterListModel::get_active_filters()
{
    QStringList active;
    for (qsizetype i = 0; i < m_filters.size(); ++i)
        if (m_checked[i])
            active.append(m_filters[i]);
    qCDebug(lcToolboxLists) << "active filters" << active;
    if (active.isEmpty()) {
        // The empty text is what apply_filter takes as clearing the filter.
        emit filtersignal(QString());
    } else if (active.size() == 1) {
        emit filtersignal(active.first());
    } else {
        // Brackets keep each filter whole, because `and` binds tighter than `or`. "a > 1 or b > 2"
        // with "c < 3" gives "(a > 1 or b > 2) and (c < 3)"; without them c would restrict only b.
        for (QString &t : active)
            t = QLatin1Char('(') + t + QLatin1Char(')');
        emit filtersignal(active.join(QStringLiteral(" and ")));
    }
}

}  // namespace tvn::toolbox
