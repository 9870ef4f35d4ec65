/*
 * Joins a workbook and its undo stack for the sheet commands. Where a request changes the
 * workbook, that happens before the SheetViewStep is emitted, so listeners find the new state in
 * place. No result comes back from the views, so it works with none connected.
 */
#include "sheet/sheetsteps.h"

#include "base/errors.h"
#include "core/workbook.h"
#include "sheet/sheetcommand.h"

namespace tvn::sheet {

SheetSteps::SheetSteps(std::shared_ptr<TvnTbModel> workbook, QUndoStack &stack, QObject *parent)
    : QObject(parent), m_book(std::move(workbook)), m_stack(stack)
{
    // workbook() dereferences m_book without a check, so null is refused here.
    if (!m_book)
        throw Error(QStringLiteral("sheet commands need a workbook"));
}

bool SheetSteps::push(std::unique_ptr<SheetCommand> command, QString *message)
{
    return pushCommand(m_stack, std::move(command), message);
}

void SheetSteps::select(qsizetype row)
{
    const QStringList names = m_book->datalist();
    // Tested before anything changes: a bad row leaves the sheet in view as it was and emits
    // nothing.
    if (row < 0 || row >= names.size())
        throw IndexError(QStringLiteral("no row %1 in the sheet list").arg(row));
    m_book->updateViewsheet(names[row]);
    SheetViewStep step(SheetViewStep::Kind::Select);
    step.row = row;
    tell(step);
}

void SheetSteps::setPage(int page)
{
    SheetViewStep step(SheetViewStep::Kind::Page);
    step.page = page;
    tell(step);
}

void SheetSteps::setBars(std::optional<int> vertical, std::optional<int> horizontal)
{
    SheetViewStep step(SheetViewStep::Kind::Bars);
    step.vertical = vertical;
    step.horizontal = horizontal;
    tell(step);
}

void SheetSteps::updatelog(const std::optional<QString> &log, const std::optional<QString> &info)
{
    if (info)
        m_book->appendlog(*info);
    if (log)
        m_book->appendlog(*log);
    tell(SheetViewStep(SheetViewStep::Kind::ShowLog));
}

}  // namespace tvn::sheet
