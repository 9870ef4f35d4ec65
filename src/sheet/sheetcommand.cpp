#include "sheet/sheetcommand.h"

#include <algorithm>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "core/sheetfailures.h"

Q_LOGGING_CATEGORY(lcSheetCommands, "tvn.sheet.commands")

namespace tvn::sheet {

void SheetCommand::recordSheet()
{
    const TvnTbModel &book = workbook();
    m_sheetname = book.currentdataindex();
    m_sheetindex = book.datalist().indexOf(m_sheetname);
}

void SheetCommand::recordBars(Bars bars)
{
    m_bars = bars;
    m_vscroll = m_steps.place.vertical;
    m_hscroll = m_steps.place.horizontal;
    m_page = m_steps.place.page;
}

void SheetCommand::pageback()
{
    // the bar values are offsets within the page they were recorded on: set on another page they
    // would show other rows than the user saw (a view clamps a page gone)
    if (m_bars == Bars::Both)
        m_steps.setPage(m_page);
}

void SheetCommand::reselect()
{
    m_steps.select(m_sheetindex);
}

void SheetCommand::scroolback()
{
    if (m_bars != Bars::None)
        m_steps.setBars(m_bars == Bars::Both ? std::optional<int>(m_vscroll) : std::nullopt, m_hscroll);
}

std::shared_ptr<TvnTbModel> SheetCommand::workbookOf(const SheetSteps &steps)
{
    return steps.workbookPtr();
}

std::shared_ptr<Sheetgrid> SheetCommand::viewOf(const SheetSteps &steps)
{
    return workbookOf(steps)->viewdfPtr();
}

TvnTbModel &SheetCommand::workbook() const
{
    return m_steps.workbook();
}

// ---------------------------------------------------------------------------------------------

SheetEditCommand::SheetEditCommand(SheetSteps &steps, const char *context, const char *text, Bars bars)
    : SheetStepCommand(steps, SheetRecord(viewOf(steps)), context, text)
{
    recordSheet();
    recordBars(bars);
}

void SheetEditCommand::beforeRun(bool)
{
    reselect();
    // the sheet list only changes through the history, so the row holds the recorded sheet
    if (workbook().viewdfPtr() != state().sheet())
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
}

void SheetEditCommand::afterRun(bool, bool)
{
    pageback();
    m_steps.resetview();
    scroolback();
}

// ---------------------------------------------------------------------------------------------

void AddedSheet::swap()
{
    if (m_applied) {
        m_workbook->deletesheet(*m_name);
    } else {
        const TvnTbModel::AddResult result = m_workbook->addsheet(m_name, m_sheet);
        m_name = result.second;
    }
    m_applied = !m_applied;
}

qint64 AddedSheet::heldBytes() const
{
    if (!m_sheet ||
        std::any_of(m_workbook->begin(), m_workbook->end(), [&](const auto &item) { return item.second == m_sheet; }))
        return 0;
    qint64 bytes = 0;
    for (const std::shared_ptr<Frame> &f : {m_sheet->dataPtr(), m_sheet->htinfoPtr()})
        if (f)
            for (const Column &c : f->columnList())
                bytes += columnBytes(c);
    return bytes;
}

AddedSheetCommand::AddedSheetCommand(SheetSteps &steps, const char *context, const char *text, bool reselects)
    : SheetStepCommand(steps, AddedSheet(workbookOf(steps)), context, text), m_reselects(reselects)
{
    if (reselects)
        recordSheet();
}

void AddedSheetCommand::beforeRun(bool redo)
{
    if (redo && m_reselects)
        reselect();
}

void AddedSheetCommand::afterRun(bool, bool)
{
    m_steps.reset();
}

void AddedSheetCommand::selectAdded()
{
    m_steps.select(workbook().datalist().indexOf(*newsheetname()));
}

// ---------------------------------------------------------------------------------------------

bool pushCommand(QUndoStack &stack, std::unique_ptr<SheetCommand> command, QString *message)
{
    bool done = false;
    const QString text = command->undoCommand().text();
    SheetFailures failures;
    const bool returned = guarded(text, [&] { done = command->perform(); });
    if (!returned && command->flag()) {
        // the change was made and only the window's refresh failed: a change the stack does not
        // hold could never be undone, so it is taken back here (the failure is reported)
        command->undoCommand().undo();
    }
    if (!done) {
        // an exception has been reported by the boundary already; an operation that answered
        // false has only logged why
        if (message)
            *message = !command->message().isEmpty() ? command->message()
                       : returned                    ? failures.texts().join(QLatin1Char('\n'))
                                                     : QString();
        return false;
    }
    QUndoCommand *step = &command->undoCommand();
    (void)command.release();  // the stack owns it now
    stack.push(step);
    return true;
}

}  // namespace tvn::sheet
