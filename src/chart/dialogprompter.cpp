/*
 * Passes a chart's questions on to modal input dialogs and hands each answer back as an optional.
 * Item and number questions go through the shared m_dialogs, while each start question builds its
 * own dialog for the one call.
 */
#include "chart/dialogprompter.h"

#include "chart/boxstartdialog.h"
#include "chart/colormeshdialog.h"
#include "chart/piestartdialog.h"

namespace tvn::chart {

std::optional<QString> DialogPrompter::getItem(QWidget *parent, const QString &title, const QString &label,
                                               const QStringList &items, int current)
{
    bool ok = false;
    // not editable: the answer becomes file content and must be one of the items
    const QString answer = m_dialogs->item(parent, title, label, items, false, &ok, current);
    return ok ? std::optional<QString>(answer) : std::nullopt;
}

std::optional<int> DialogPrompter::getInt(QWidget *parent, const QString &title, const QString &label, int value,
                                          int minimum, int maximum)
{
    bool ok = false;
    const int answer = m_dialogs->whole(parent, title, label, value, minimum, maximum, &ok);
    // The flag and not the number decides: 0 may be a real answer, so it cannot stand for a
    // cancel.
    return ok ? std::optional<int>(answer) : std::nullopt;
}

std::optional<Dict> DialogPrompter::pieStart(QWidget *parent, int wedges)
{
    // The dialog is a temporary, gone once the return value has been made.
    return GetPieInitParm(parent, wedges).getValue();
}

std::optional<Dict> DialogPrompter::boxStart(QWidget *parent)
{
    return GetboxInitParm(parent).getValue();
}

std::optional<Dict> DialogPrompter::meshStart(QWidget *parent)
{
    return Coloemeshparm(parent).getValue();
}

}  // namespace tvn::chart
