/*
 * Gathers the changes made to a sheet and tells its observers once, when the outermost scope ends.
 * A notifier and its scopes share one Hub: each ChangeScope raises the hub's depth, collects its
 * commits and merges them into the hub's pending change when destroyed. The scope that brings the
 * depth back to zero delivers that change in subscription order. A Subscription does not keep the
 * hub alive, so it may outlive the notifier.
 */
#include "core/sheetchange.h"

#include <algorithm>
#include <exception>

#include "base/errorboundary.h"
#include "core/sheetgrid.h"

namespace tvn {

SheetChange SheetChange::cells(qsizetype firstRow, qsizetype lastRow, qsizetype firstColumn, qsizetype lastColumn)
{
    SheetChange c(Cells);
    c.firstRow = firstRow;
    c.lastRow = lastRow;
    c.firstColumn = firstColumn;
    c.lastColumn = lastColumn;
    return c;
}

SheetChange SheetChange::columnsAt(QList<qsizetype> positions, unsigned moreParts)
{
    SheetChange c(Columns | moreParts);
    // std::unique drops only adjacent duplicates, hence the sort first: {3, 1, 3} becomes {1, 3}.
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    c.columns = std::move(positions);
    return c;
}

void SheetChange::merge(const SheetChange &other)
{
    if (other.isEmpty())
        return;
    if (isEmpty()) {
        *this = other;
        return;
    }
    // A change merged from different sources or sheets names neither of them.
    if (source != other.source || sheet != other.sheet) {
        source = nullptr;
        sheet.clear();
    }
    // The earliest old name wins: renames A to B and then B to C merge into one change whose
    // oldName is A.
    if (other.has(Name) && !has(Name))
        oldName = other.oldName;
    if (other.has(Cells)) {
        if (has(Cells)) {
            // The result is the bounding box: rows 0 to 2 merged with rows 5 to 6 give 0 to 6, so
            // untouched rows can lie inside.
            firstRow = std::min(firstRow, other.firstRow);
            lastRow = std::max(lastRow, other.lastRow);
            firstColumn = std::min(firstColumn, other.firstColumn);
            lastColumn = std::max(lastColumn, other.lastColumn);
        } else {
            firstRow = other.firstRow;
            lastRow = other.lastRow;
            firstColumn = other.firstColumn;
            lastColumn = other.lastColumn;
        }
    }
    if (other.has(Columns)) {
        columns.append(other.columns);
        std::sort(columns.begin(), columns.end());
        columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    }
    // Comes last because the tests above ask which parts this change had before the merge.
    parts |= other.parts;
}

// ---------------------------------------------------------------------------------------------

struct ChangeNotifier::Hub {
    const Sheetgrid *sheet = nullptr;
    std::vector<std::pair<std::uint64_t, Observer>> observers;
    // Starts at 1 because 0 is the id of a subscription that was moved from or reset.
    std::uint64_t nextId = 1;
    int depth = 0;
    std::optional<SheetChange> pending;
    RowTrace *trace = nullptr;
};

ChangeNotifier::ChangeNotifier(const Sheetgrid *sheet) : m_hub(std::make_shared<Hub>())
{
    m_hub->sheet = sheet;
}

// A copy gets a hub of its own, so observers, pending change and row trace stay with the original.
ChangeNotifier::ChangeNotifier(const ChangeNotifier &) : m_hub(std::make_shared<Hub>()) {}

ChangeNotifier::~ChangeNotifier() = default;

ChangeNotifier::Subscription ChangeNotifier::subscribe(Observer observer) const
{
    Subscription s;
    s.m_hub = m_hub;
    s.m_id = m_hub->nextId++;
    m_hub->observers.emplace_back(s.m_id, std::move(observer));
    return s;
}

qsizetype ChangeNotifier::observerCount() const
{
    return qsizetype(m_hub->observers.size());
}

RowTrace *ChangeNotifier::rowTrace() const
{
    return m_hub->trace;
}

void ChangeNotifier::setRowTrace(RowTrace *trace) const
{
    m_hub->trace = trace;
}

ChangeNotifier::Subscription::Subscription(Subscription &&other) noexcept
    : m_hub(std::move(other.m_hub)), m_id(std::exchange(other.m_id, 0))
{
}

ChangeNotifier::Subscription &ChangeNotifier::Subscription::operator=(Subscription &&other) noexcept
{
    if (this != &other) {
        reset();
        m_hub = std::move(other.m_hub);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ChangeNotifier::Subscription::reset()
{
    // The lock fails once the hub is gone; then there is nothing to remove.
    if (auto hub = m_hub.lock()) {
        auto &list = hub->observers;
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto &o) { return o.first == m_id; }),
                   list.end());
    }
    m_hub.reset();
    m_id = 0;
}

// ---------------------------------------------------------------------------------------------

ChangeScope::ChangeScope(std::shared_ptr<ChangeNotifier::Hub> hub) : m_hub(std::move(hub))
{
    ++m_hub->depth;
}

void ChangeScope::commit(const SheetChange &change)
{
    if (!m_change)
        m_change = change;
    else
        m_change->merge(change);
}

ChangeScope::~ChangeScope()
{
    ChangeNotifier::Hub &hub = *m_hub;
    if (m_change) {
        if (!hub.pending)
            hub.pending = std::move(m_change);
        else
            hub.pending->merge(*m_change);
    }
    // An inner scope stops here, leaving its change in pending for the outermost one.
    if (--hub.depth > 0 || !hub.pending)
        return;
    // Pending is emptied before the observers run, so a scope opened by an observer collects and
    // delivers a change of its own.
    SheetChange change = std::move(*hub.pending);
    hub.pending.reset();
    if (hub.sheet) {
        change.source = hub.sheet;
        if (change.sheet.isEmpty())
            change.sheet = hub.sheet->sheetname();
    }
    // A copy: an observer may subscribe or unsubscribe while it is told.
    const auto observers = hub.observers;
    for (const auto &[id, observer] : observers) {
        // An observer told earlier in this loop may have removed this one, so the live list is
        // checked again; one added meanwhile waits for the next change.
        const bool subscribed = std::any_of(hub.observers.begin(), hub.observers.end(),
                                            [&, id = id](const auto &o) { return o.first == id; });
        if (!subscribed)
            continue;
        guarded(QStringLiteral("change observer"), [&] { observer(change); });
    }
}

}  // namespace tvn
