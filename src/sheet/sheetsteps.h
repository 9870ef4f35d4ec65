#pragma once
// SheetSteps: a workbook as the sheet commands edit it, with the undo stack its steps go on. A
// command acts on the workbook alone; the views of the workbook (a sheet window, a test's
// stand-in, or none) follow its change notifications to redraw and hear from here where a step
// leaves them: which row of the sheet list it brings into view, the page and scroll bars it puts
// back, and when it shows the log. So commands and their undo run with no window at all.
#include <memory>
#include <optional>

#include <QObject>
#include <QString>
#include <QUndoStack>

namespace tvn {
class TvnTbModel;
}  // namespace tvn

namespace tvn::sheet {

class SheetCommand;

// The page (500 rows each, from 0) and scroll bar values of the data grid of a view.
struct SheetPlace {
    int page = 0;
    int vertical = 0;
    int horizontal = 0;
};

// One thing a step asks of the views after changing the workbook, in the order it asks.
struct SheetViewStep {
    enum class Kind {
        Select,     // sheet-list row `row` (whose sheet is in view now) from its first page, bars at 0
        Reset,      // reload the sheet list and every view of the sheet in view
        ResetView,  // reload the views of the sheet in view
        Page,       // turn the data grid to `page` (no reload)
        Bars,       // the vertical bar (when given), then the horizontal bar (when given)
        ShowLog,    // show the log panel
    };
    explicit SheetViewStep(Kind k) : kind(k) {}
    Kind kind;
    qsizetype row = -1;
    int page = 0;
    std::optional<int> vertical, horizontal;
};

class SheetSteps : public QObject {
    Q_OBJECT
public:
    // The workbook must not be null; the stack outlives this object.
    SheetSteps(std::shared_ptr<TvnTbModel> workbook, QUndoStack &stack, QObject *parent = nullptr);

    const std::shared_ptr<TvnTbModel> &workbookPtr() const { return m_book; }
    TvnTbModel &workbook() const { return *m_book; }
    QUndoStack &stack() const { return m_stack; }

    // Where the view that makes the next command stands; scroll-keeping commands record it when
    // they are made. A window keeps it current before it makes a command.
    SheetPlace place;

    // Runs the command's first redo and puts it on the stack only when it took place (see
    // pushCommand in sheet/sheetcommand.h).
    bool push(std::unique_ptr<SheetCommand> command, QString *message = nullptr);

    // --- what commands call -------------------------------------------------------------------
    // Brings the sheet of list row `row` into view (IndexError without such a row) and tells the
    // views to show it from its first page even when it was in view already.
    void select(qsizetype row);
    void reset() { tell(SheetViewStep(SheetViewStep::Kind::Reset)); }
    void resetview() { tell(SheetViewStep(SheetViewStep::Kind::ResetView)); }
    void setPage(int page);
    void setBars(std::optional<int> vertical, std::optional<int> horizontal);
    // Appends `info`, then `log`, each when given, to the workbook's log, and shows the log.
    void updatelog(const std::optional<QString> &log, const std::optional<QString> &info = std::nullopt);

signals:
    void viewStep(const tvn::sheet::SheetViewStep &step);

private:
    void tell(const SheetViewStep &step) { emit viewStep(step); }

    std::shared_ptr<TvnTbModel> m_book;
    QUndoStack &m_stack;
};

}  // namespace tvn::sheet
