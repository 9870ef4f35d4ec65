#pragma once
// The frame every sheet command shares: the workbook it edits (through SheetSteps, never a
// window), the sheet and row it records, the scroll bars it puts back, and the push protocol.
//
// Every command is a StepCommand (core/sheetundo.h) over a state that keeps what its change
// replaced: the first redo runs the operation while the state watches, every later undo and redo
// swaps the state with the workbook. So taking a command's record costs O(columns) and copies no
// cell, a step holds the cells it replaced, and what undo gives back equals a deep copy of the
// sheet taken before. Around every run the command brings its sheet into view and
// refreshes its views (StepCommand's beforeRun/afterRun, told through SheetSteps). Commands that add a sheet keep that
// very sheet object while undone and add it again, so later steps recorded on it still find it.
//
// Failure: a first redo whose operation fails leaves `flag` false and the command obsolete, and it
// changes nothing (a record puts back what a failing operation wrote). pushCommand() runs the first
// redo before the stack sees the command, so a failure also leaves the redo history and the undo
// limit alone. An exception inside redo or undo goes to the error boundary; it never reaches the
// stack.
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUndoCommand>
#include <QUndoStack>

#include "core/sheetundo.h"
#include "sheet/sheetsteps.h"

Q_DECLARE_LOGGING_CATEGORY(lcSheetCommands)

namespace tvn::sheet {

// What the window and the tests see of any sheet command.
class SheetCommand {
public:
    virtual ~SheetCommand() = default;
    SheetCommand(const SheetCommand &) = delete;
    SheetCommand &operator=(const SheetCommand &) = delete;

    // The command as the undo stack takes it.
    virtual QUndoCommand &undoCommand() = 0;
    // Whether the step took place (false when its first run failed).
    virtual bool flag() const = 0;
    // Bytes of cells this command holds that no sheet of the workbook holds now.
    virtual qint64 heldBytes() const = 0;
    // Runs the first redo now; false when it failed (then nothing changed). Exceptions pass on.
    virtual bool perform() = 0;

    const QString &sheetname() const { return m_sheetname; }
    qsizetype sheetindex() const { return m_sheetindex; }
    int vscrollvalue() const { return m_vscroll; }
    int hscrollvalue() const { return m_hscroll; }
    // Why the first run failed when the operation said so itself (empty otherwise); the window
    // may show it, the command shows nothing.
    const QString &message() const { return m_message; }

protected:
    enum class Bars { None, Horizontal, Both };

    explicit SheetCommand(SheetSteps &steps) : m_steps(steps) {}

    // The sheet in view and its row in the sheet list; the view's scroll bars as they stand.
    void recordSheet();
    void recordBars(Bars bars);
    // Brings the recorded sheet into view (first page, bars at 0).
    void reselect();
    // Puts back the recorded page (Bars::Both), before the views are refreshed.
    void pageback();
    // Puts back the recorded bars.
    void scroolback();
    TvnTbModel &workbook() const;
    static std::shared_ptr<TvnTbModel> workbookOf(const SheetSteps &steps);
    static std::shared_ptr<Sheetgrid> viewOf(const SheetSteps &steps);

    SheetSteps &m_steps;
    QString m_sheetname;
    qsizetype m_sheetindex = -1;
    int m_vscroll = 0, m_hscroll = 0, m_page = 0;
    Bars m_bars = Bars::None;
    QString m_message;
};

// A sheet command over the undo template: run() is the first redo's operation on the state.
template <typename State> class SheetStepCommand : public StepCommand<State>, public SheetCommand {
public:
    QUndoCommand &undoCommand() override { return *this; }
    bool flag() const override { return StepCommand<State>::flag(); }
    qint64 heldBytes() const override { return StepCommand<State>::heldBytes(); }
    bool perform() override { return StepCommand<State>::perform(); }

protected:
    // text: the undo text in English, translated in the command's class context.
    SheetStepCommand(SheetSteps &steps, State state, const char *context, const char *text)
        : StepCommand<State>(
              std::move(state), [this](State &s) { return run(s); }, QCoreApplication::translate(context, text)),
          SheetCommand(steps)
    {
    }
    virtual bool run(State &state) = 0;
};

// A command that changes the sheet in view in place. Around every run: re-select the sheet, then
// refresh the views and put the bars back.
class SheetEditCommand : public SheetStepCommand<SheetRecord> {
protected:
    SheetEditCommand(SheetSteps &steps, const char *context, const char *text, Bars bars);
    void beforeRun(bool redo) override;
    void afterRun(bool redo, bool ok) override;
};

// A sheet the step added: the first run lets the workbook make it (add()); later runs delete it by
// its name, keeping it, and add the same object again.
class AddedSheet {
public:
    explicit AddedSheet(std::shared_ptr<TvnTbModel> workbook) : m_workbook(std::move(workbook)) {}

    // make() adds the sheet and answers (ok, name).
    template <typename Make> bool add(Make &&make)
    {
        const TvnTbModel::AddResult result = make();
        if (!result.first)
            return false;
        m_name = result.second;
        m_sheet = m_workbook->at(result.second);
        return true;
    }
    // Takes the sheet out, or puts it back under its last name.
    void swap();
    qint64 heldBytes() const;
    const std::optional<QString> &name() const { return m_name; }

private:
    std::shared_ptr<TvnTbModel> m_workbook;
    std::optional<QString> m_name;
    std::shared_ptr<Sheetgrid> m_sheet;
    bool m_applied = true;
};

// A command that adds one sheet; refreshes the sheet list around every run.
class AddedSheetCommand : public SheetStepCommand<AddedSheet> {
public:
    // The name under which the last redo stored the sheet.
    const std::optional<QString> &newsheetname() const { return state().name(); }

protected:
    // reselects: the command works on the sheet in view, which it records and re-selects.
    AddedSheetCommand(SheetSteps &steps, const char *context, const char *text, bool reselects);
    void beforeRun(bool redo) override;
    void afterRun(bool redo, bool ok) override;
    // Selects the added sheet in the sheet list.
    void selectAdded();

private:
    bool m_reselects;
};

// Pushes a command: runs its first redo, and hands it to the stack only when it took place, so a
// failing command leaves the stack and its redo history as they were. An exception of the first
// run goes to the error boundary; a change that was made before the window's refresh threw is
// undone, so a change is either on the stack or taken back. Returns the command's flag; *message gets the reason
// for a failure: the command's own, else what the sheet operations reported while it ran (empty after an
// exception, which the boundary has reported).
bool pushCommand(QUndoStack &stack, std::unique_ptr<SheetCommand> command, QString *message = nullptr);

}  // namespace tvn::sheet
