#pragma once
// The look tools' sheet window: a workbook filed under Folder1's tables and opened as a user
// would, from the item table.
#include <memory>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>

#include "core/workbook.h"
#include "sheet/ledgerdesk.h"
#include "shell/workbench.h"

namespace tvn::look {

// The sheet window of `book`, or null when none opened.
inline sheet::Ledgerdesk *openSheetWindow(shell::Tarvena &w, std::shared_ptr<TvnTbModel> book, const QString &name)
{
    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    w.projecttree->addTableItem(std::move(book), name);
    w.tableWidget_PE->selectRow(0);
    w.actionContainer["actionOpenDataTable"]->trigger();
    QMdiSubWindow *sub = w.mdiMain->subWindowList().value(0);
    return sub ? dynamic_cast<sheet::Ledgerdesk *>(sub->widget()) : nullptr;
}

}  // namespace tvn::look
