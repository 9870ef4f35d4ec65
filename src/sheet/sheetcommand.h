#pragma once
// The frame every sheet command shares: the window it came from, the sheet and row it records,
// the scroll bars it puts back, its flag, and the push protocol.
//
// A command takes its change through the one mutation path and keeps what the change replaced
// (core/sheetundo.h): the first redo runs the operation while a SheetRecord watches, every later
// undo and redo swaps the record with the sheet. So a snapshot costs O(columns) and no cell copy,
// and a step holds the cells it replaced; what undo gives back equals a deep copy of the sheet
// taken before. Commands that add a sheet keep that very sheet object while undone, and re-add it,
// so later steps that recorded changes of that sheet still find it.
//
// Failure: a redo whose operation fails leaves `flag` false and the command obsolete, and it
// changes nothing (a record puts back what a failing operation wrote). pushCommand() runs the first
// redo before the stack sees the command, so a failure also leaves the redo history and the undo
// limit alone. An exception inside redo or undo stops there and goes to the error boundary; it
// never reaches the stack.
#include <memory>

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QUndoCommand>
#include <QUndoStack>

#include "core/sheetundo.h"
#include "sheet/sheethost.h"

Q_DECLARE_LOGGING_CATEGORY(lcSheetCommands)

namespace tvn {

class SheetCommand : public QUndoCommand {
public:
    // Whether the last redo (or undo, for a rename) took place.
    bool flag() const { return m_flag; }
    const QString &sheetname() const { return m_sheetname; }
    qsizetype sheetindex() const { return m_sheetindex; }
    int vscrollvalue() const { return m_vscroll; }
    int hscrollvalue() const { return m_hscroll; }
    // Why the last redo failed when the operation said so itself (empty otherwise); the window may
    // show it, the command shows nothing.
    const QString &message() const { return m_message; }
    // Bytes of cells this command holds that no sheet of the workbook holds now.
    virtual qint64 heldBytes() const { return 0; }

    // Runs the first redo now; false when it failed (then nothing changed). The stack's own
    // redo inside push() is then skipped.
    bool perform();

    void redo() final;
    void undo() final;

protected:
    enum class Bars { None, Horizontal, Both };

    // text: the undo text in English, translated in the command's class context.
    SheetCommand(SheetCommandHost &host, const char *context, const char *text);

    // The sheet in view and its row in the sheet list; the scroll bars as they stand.
    void recordSheet();
    void recordBars(Bars bars);
    // Brings the recorded sheet into view (first page, bars at 0).
    void reselect();
    // Puts back the recorded bars.
    void scroolback();

    TvnTbModel &workbook() const;
    std::shared_ptr<Sheetgrid> viewSheet() const;

    // Each sets m_flag; doUndo runs only while the change is in effect.
    virtual void doRedo() = 0;
    virtual void doUndo() = 0;

    SheetCommandHost &m_host;
    bool m_flag = false;
    QString m_sheetname;
    qsizetype m_sheetindex = -1;
    int m_vscroll = 0, m_hscroll = 0;
    Bars m_bars = Bars::None;
    QString m_message;

private:
    bool m_inEffect = false;
    bool m_skipRedo = false;
};

// A command that changes the sheet in view in place: the first run records the operation, later
// runs swap the record.
class SheetEditCommand : public SheetCommand {
public:
    qint64 heldBytes() const override { return m_record ? m_record->heldBytes() : 0; }
    const SheetRecord *record() const { return m_record ? &*m_record : nullptr; }

protected:
    using SheetCommand::SheetCommand;

    // op(sheet) on the sheet in view at the first run (its result tells success); the recorded
    // change again at later runs. False when the operation failed: nothing changed.
    template <typename Op> bool applyEdit(Op &&op)
    {
        std::shared_ptr<Sheetgrid> sheet = viewSheet();
        if (m_record) {
            checkSheet(*sheet);
            m_record->swap();
            return true;
        }
        SheetRecord record(sheet);
        if (!record.record(std::forward<Op>(op)))
            return false;
        m_record.emplace(std::move(record));
        return true;
    }
    // Takes the recorded change back (the sheet in view must be the recorded one).
    void revertEdit();

private:
    void checkSheet(const Sheetgrid &sheet) const;
    std::optional<SheetRecord> m_record;
};

// A command that adds one sheet: the first run lets the workbook make it, later runs add the same
// sheet object again under the name it had; undo deletes it and keeps it.
class AddedSheetCommand : public SheetCommand {
public:
    const std::optional<QString> &newsheetname() const { return m_newsheetname; }
    qint64 heldBytes() const override;

protected:
    using SheetCommand::SheetCommand;

    // First run: make() adds the sheet and answers (ok, name); later runs: the kept sheet is added
    // again under `proposal` (the recorded name unless given). Sets m_flag and m_newsheetname.
    template <typename Make> void addSheet(Make &&make, const std::optional<QString> &proposal = std::nullopt)
    {
        if (!m_added) {
            const TvnTbModel::AddResult result = make();
            m_flag = result.first;
            if (m_flag) {
                m_newsheetname = result.second;
                m_added = workbook().at(result.second);
            }
            return;
        }
        readd(proposal ? proposal : m_newsheetname);
    }
    void readd(const std::optional<QString> &proposal);
    // Deletes the added sheet by its name and keeps it for a later redo.
    void removeAdded();

    std::optional<QString> m_newsheetname;
    std::shared_ptr<Sheetgrid> m_added;
};

// Pushes a command: runs its first redo, and hands it to the stack only when it took place, so a
// failing command leaves the stack and its redo history as they were. Returns the command's flag.
bool pushCommand(QUndoStack &stack, std::unique_ptr<SheetCommand> command);

}  // namespace tvn
