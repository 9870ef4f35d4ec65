#include "sheet/sheetcommand.h"

#include <algorithm>
#include <utility>

#include "base/errorboundary.h"
#include "base/errors.h"

Q_LOGGING_CATEGORY(lcSheetCommands, "tvn.sheet.commands")

namespace tvn {

SheetCommand::SheetCommand(SheetCommandHost &host, const char *context, const char *text)
    : QUndoCommand(QCoreApplication::translate(context, text)), m_host(host)
{
}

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

TvnTbModel &SheetCommand::workbook() const
{
    const std::shared_ptr<TvnTbModel> book = m_host.workbook();
    if (!book)
        throw Error(QStringLiteral("the sheet window holds no workbook"));
    return *book;
}

std::shared_ptr<Sheetgrid> SheetCommand::viewSheet() const
{
    return workbook().viewdfPtr();
}

bool SheetCommand::perform()
{
    redo();
    if (m_flag)
        m_skipRedo = true;
    return m_flag;
}

void SheetCommand::redo()
{
    if (std::exchange(m_skipRedo, false))
        return;
    m_message.clear();
    const bool completed = guarded(text(), [&] { doRedo(); });
    // a redo that threw changed nothing: the records check before they write
    m_inEffect = completed && m_flag;
    // a step that did not take place leaves the history (the stack deletes it)
    if (!m_flag)
        setObsolete(true);
}

void SheetCommand::undo()
{
    // Qt's stack may undo an obsolete command (setIndex): one not in effect changes nothing
    if (!m_inEffect)
        return;
    if (guarded(text(), [&] { doUndo(); }))
        m_inEffect = false;
}

// ---------------------------------------------------------------------------------------------

void SheetEditCommand::checkSheet(const Sheetgrid &sheet) const
{
    if (&sheet != m_record->sheet().get())
        throw Error(QStringLiteral("the sheet list was changed outside the undo history; the step cannot be applied"));
}

void SheetEditCommand::revertEdit()
{
    if (!m_record)
        return;
    checkSheet(*viewSheet());
    m_record->swap();
}

// ---------------------------------------------------------------------------------------------

void AddedSheetCommand::readd(const std::optional<QString> &proposal)
{
    const TvnTbModel::AddResult result = workbook().addsheet(proposal, m_added);
    m_flag = result.first;
    m_newsheetname = result.second;
}

void AddedSheetCommand::removeAdded()
{
    if (!m_newsheetname)
        return;
    TvnTbModel &book = workbook();
    m_added = book.at(*m_newsheetname);
    book.deletesheet(*m_newsheetname);
}

qint64 AddedSheetCommand::heldBytes() const
{
    if (!m_added)
        return 0;
    const std::shared_ptr<TvnTbModel> book = m_host.workbook();
    if (book && std::any_of(book->begin(), book->end(), [&](const auto &item) { return item.second == m_added; }))
        return 0;
    qint64 bytes = 0;
    for (const std::shared_ptr<Frame> &f : {m_added->dataPtr(), m_added->htinfoPtr()})
        if (f)
            for (const Column &c : f->columnList())
                bytes += columnBytes(c);
    return bytes;
}

// ---------------------------------------------------------------------------------------------

bool pushCommand(QUndoStack &stack, std::unique_ptr<SheetCommand> command)
{
    if (!command->perform())
        return false;
    stack.push(command.release());
    return true;
}

}  // namespace tvn
