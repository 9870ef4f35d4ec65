#pragma once
// Change notification of sheets and workbooks.
//
// Every change of a Sheetgrid or a TvnTbModel runs inside a ChangeScope on the object's
// ChangeNotifier. Scopes nest (an operation built from other operations), and only the outermost
// one tells the observers, once, with the merged SheetChange. An operation commits its change only
// when it succeeded, so a failing operation, which changes nothing, tells nothing. A workbook
// forwards the changes of its sheets with the sheet's key, so a window subscribes to its workbook
// alone and refreshes from what the notification names. Observers are called on the thread that
// made the change (a sheet is changed on the GUI thread; a worker changes its own snapshot).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QString>

#include "frame/column.h"

namespace tvn {

class Sheetgrid;

// What one operation changed. Positions count from 0 in the order after the change.
struct SheetChange {
    enum Part : unsigned {
        Cells = 1u << 0,      // the cells of the range below, in place
        Columns = 1u << 1,    // the columns at `columns`, replaced in place (values and dtype)
        ColumnSet = 1u << 2,  // columns inserted, removed, moved or re-keyed
        Rows = 1u << 3,       // rows inserted, removed, reordered or relabelled
        Header = 1u << 4,     // header table cells (names, labels, units, dtype texts)
        Info = 1u << 5,       // attrinfo or fit data
        Name = 1u << 6,       // the sheet's name (oldName holds the previous one)
        SheetList = 1u << 7,  // workbook: sheets added, removed, replaced, renamed or reordered
        Current = 1u << 8,    // workbook: the sheet in view
        Log = 1u << 9,        // workbook: the analysis log
    };
    static constexpr unsigned Data = ColumnSet | Rows;  // the whole data frame
    static constexpr unsigned Everything = Data | Header | Info | Name;

    unsigned parts = 0;
    // The sheet's key in the workbook that tells (its sheetname when the sheet tells itself);
    // empty when the change concerns the workbook or several sheets.
    QString sheet;
    QString oldName;
    const Sheetgrid *source = nullptr;  // null for workbook changes and for several sheets
    // Cells: rows firstRow..lastRow and columns firstColumn..lastColumn, both ends included.
    qsizetype firstRow = -1, lastRow = -1, firstColumn = -1, lastColumn = -1;
    QList<qsizetype> columns;  // Columns: ascending positions

    SheetChange() = default;
    explicit SheetChange(unsigned p) : parts(p) {}
    static SheetChange cells(qsizetype firstRow, qsizetype lastRow, qsizetype firstColumn, qsizetype lastColumn);
    static SheetChange columnsAt(QList<qsizetype> positions, unsigned moreParts = 0);

    bool has(Part p) const { return (parts & p) != 0; }
    bool isEmpty() const { return parts == 0; }
    // True when rows or columns moved: cell ranges and column positions no longer locate anything,
    // so a view reloads the sheet.
    bool reshaped() const { return (parts & Data) != 0; }
    // The change of both operations together (the union of what either changed).
    void merge(const SheetChange &other);
};

// What a row operation tells a recording undo step: the row order it produced or the rows it
// kept, with the frame's columns before and after, so the step can check that nothing else
// changed the frame.
struct RowTrace {
    enum class Kind { None, Permuted, Filtered, Ambiguous } kind = Kind::None;
    std::vector<qsizetype> order;    // Permuted: row r of the result is row order[r] before
    std::vector<std::uint8_t> keep;  // Filtered: 1 for every row before that was kept
    std::vector<Column> before, after;
};

class ChangeScope;

// The observers of one sheet or workbook. Observers never travel with a value: a copied or moved
// sheet starts without observers, and assigning to a sheet keeps the target's.
class ChangeNotifier {
public:
    using Observer = std::function<void(const SheetChange &)>;
    struct Hub;

    // Keeps an observer subscribed while it lives; safe to outlive the notifier.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(Subscription &&other) noexcept;
        Subscription &operator=(Subscription &&other) noexcept;
        Subscription(const Subscription &) = delete;
        Subscription &operator=(const Subscription &) = delete;
        ~Subscription() { reset(); }
        void reset();
        bool isActive() const { return !m_hub.expired(); }

    private:
        friend class ChangeNotifier;
        std::weak_ptr<Hub> m_hub;
        std::uint64_t m_id = 0;
    };

    explicit ChangeNotifier(const Sheetgrid *sheet = nullptr);
    ChangeNotifier(const ChangeNotifier &);
    ChangeNotifier &operator=(const ChangeNotifier &) { return *this; }
    ~ChangeNotifier();

    [[nodiscard]] Subscription subscribe(Observer observer) const;
    qsizetype observerCount() const;

    // The row trace of the undo step recording now, or null.
    RowTrace *rowTrace() const;
    void setRowTrace(RowTrace *trace) const;

    const std::shared_ptr<Hub> &hub() const { return m_hub; }

private:
    std::shared_ptr<Hub> m_hub;
};

// One operation on a notifier. commit() records what changed (it may be called several times);
// when the outermost scope ends, the observers hear the merged change once. A scope that ends
// without a commit adds nothing. Observers must not throw: what escapes one goes to the error
// boundary (base/errorboundary.h) and the others are still told, because the change is made.
class ChangeScope {
public:
    explicit ChangeScope(const ChangeNotifier &notifier) : ChangeScope(notifier.hub()) {}
    explicit ChangeScope(std::shared_ptr<ChangeNotifier::Hub> hub);
    ChangeScope(const ChangeScope &) = delete;
    ChangeScope &operator=(const ChangeScope &) = delete;
    ~ChangeScope();
    void commit(const SheetChange &change);

private:
    std::shared_ptr<ChangeNotifier::Hub> m_hub;
    std::optional<SheetChange> m_change;
};

}  // namespace tvn
