#include "sheet/sheetcommand.h"

#include <algorithm>

#include "base/errorboundary.h"
#include "base/errors.h"

Q_LOGGING_CATEGORY(lcSheetCommands, "tvn.sheet.commands")

namespace tvn {

void SheetCommand::recordSheet()
{
    const TvnTbModel &book = workbook();
    m_sheetname = book.currentdataindex();
    m_sheetindex = book.datalist().indexOf(m_sheetname);
}

void SheetCommand::recordBars(Bars bars)
{
    m_bars = bars;
    m_vscroll = m_host.verticalScrollValue();
    m_hscroll = m_host.horizontalScrollValue();
    m_page = m_host.currentgroup();
}

void SheetCommand::pageback()
{
    // the pixel offsets belong to the page they were taken on (the window clamps a page gone)
    if (m_bars == Bars::Both)
        m_host.setCurrentgroup(m_page);
}

void SheetCommand::reselect()
{
    m_host.setselect(m_sheetindex);
}

void SheetCommand::scroolback()
{
    if (m_bars == Bars::Both)
        m_host.setVerticalScrollValue(m_vscroll);
    if (m_bars != Bars::None)
        m_host.setHorizontalScrollValue(m_hscroll);
}

std::shared_ptr<TvnTbModel> SheetCommand::workbookOf(const SheetCommandHost &host)
{
    std::shared_ptr<TvnTbModel> book = host.workbook();
    if (!book)
        throw Error(QStringLiteral("the sheet window holds no workbook"));
    return book;
}

std::shared_ptr<Sheetgrid> SheetCommand::viewOf(const SheetCommandHost &host)
{
    return workbookOf(host)->viewdfPtr();
}

TvnTbModel &SheetCommand::workbook() const
{
    return *workbookOf(m_host);
}

// ---------------------------------------------------------------------------------------------

SheetEditCommand::SheetEditCommand(SheetCommandHost &host, const char *context, const char *text, Bars bars)
    : SheetStepCommand(host, SheetRecord(viewOf(host)), context, text)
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
    m_host.resetview();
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

AddedSheetCommand::AddedSheetCommand(SheetCommandHost &host, const char *context, const char *text, bool reselects)
    : SheetStepCommand(host, AddedSheet(workbookOf(host)), context, text), m_reselects(reselects)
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
    m_host.reset();
}

void AddedSheetCommand::selectAdded()
{
    m_host.setselect(workbook().datalist().indexOf(*newsheetname()));
}

// ---------------------------------------------------------------------------------------------

bool pushCommand(QUndoStack &stack, std::unique_ptr<SheetCommand> command, QString *message)
{
    bool done = false;
    guarded(command->undoCommand().text(), [&] { done = command->perform(); });
    if (!done) {
        if (message)
            *message = command->message();
        return false;
    }
    QUndoCommand *step = &command->undoCommand();
    (void)command.release();  // the stack owns it now
    stack.push(step);
    return true;
}

}  // namespace tvn
