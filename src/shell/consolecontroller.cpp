// The console bridge: what scripted code reaches of the project (getpj, getfig, addtb, addsheet,
// addfig). The console shows the errors these raise; the bridge shows no message box.
#include <cstdio>

#include <QLoggingCategory>
#include <QMdiSubWindow>

#include "base/errors.h"
#include "project/projecttree.h"
#include "shell/consolecontroller.h"
#include "shell/itemwindows.h"

Q_DECLARE_LOGGING_CATEGORY(lcWorkbench)

using namespace tvn;

namespace tvn::shell {

namespace {

// "folder,kind,item[,...]": split at every comma, parts not trimmed.
tvn::project::ItemAddress addressOf(const QStringList &parts)
{
    if (parts.size() < 3)
        throw IndexError(QStringLiteral("an item address needs a folder, a kind and an item name"));
    return {parts.at(0), parts.at(1), parts.at(2)};
}

void printLine(const QString &text)
{
    // Diagnostics go to the log, not to the terminal the user started us from.
    qCDebug(lcWorkbench).noquote() << text;
}

}  // namespace

ConsoleTable ConsoleController::loadtabletoip(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    const tvn::project::ItemAddress record = addressOf(parts);
    if (record.childitem != QLatin1String("Table")) {
        printLine(QStringLiteral("Not a TVN table"));
        return std::monostate{};
    }
    const auto workbook = m_tree.getitem(record).workbook();
    if (!workbook)
        throw KeyError(QStringLiteral("'%1'").arg(record.itemname));
    if (parts.size() == 4) {
        const QString &sheetname = parts.at(3);
        if (!workbook->contains(sheetname))
            throw KeyError(QStringLiteral("'%1'").arg(sheetname));
        const std::shared_ptr<Sheetgrid> sheet = workbook->value(sheetname);
        // The sheet's own frame, kept alive by the sheet: a change to it changes the sheet.
        return std::shared_ptr<Frame>(sheet, &sheet->data());
    }
    return workbook;
}

plot::Figure *ConsoleController::loadfigtoip(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() < 2 || parts.at(1) != QLatin1String("Figure"))
        return nullptr;
    const auto figure = m_tree.getitem(addressOf(parts)).figure();
    if (!figure)
        return nullptr;
    // the figure of the item's document, with or without a window
    return figure->content ? figure->content->figure() : nullptr;
}

void ConsoleController::addDataTablefromIpython(const SheetData &data, const std::optional<QString> &tablename)
{
    const tvn::project::ItemAddress record = m_tree.addnewTablewithdata(data, tablename);
    printLine(QStringLiteral("{'rootitem': '%1', 'childitem': '%2', 'itemname': '%3'}")
                  .arg(record.rootitem, record.childitem, record.itemname));
    m_items.createtvntable(record);
}

void ConsoleController::addDataSheetfromIpython(const SheetData &data, const std::optional<QString> &tablename)
{
    const TreeSelection node = m_shell.currentNode();
    const int row = m_shell.currentRow();
    // Without a name the selected row names the workbook: with none there is nothing to look up,
    // whatever node is current, and the user is told what to give.
    if (!tablename && (row == -1 || row >= m_tree.viewitem.size())) {
        qCCritical(lcWorkbench) << "please set the tablename or select a exist table";
        return;
    }
    if (node.rootitem.isNull() || node.childitem.isNull())
        throw KeyError(QStringLiteral("no folder and kind is selected in the project tree"));
    tvn::project::ItemAddress info{node.rootitem, node.childitem, QString()};
    if (!tablename) {
        info.itemname = m_tree.viewitem.at(row).at(0).toString();
    } else if (m_tree.project.at(node.rootitem).at(node.childitem).contains(*tablename)) {
        info.itemname = *tablename;
    } else {
        m_items.createtvntable(m_tree.addnewTablewithdata(data, tablename));
        return;
    }
    const auto workbook = m_tree.getitem(info).workbook();
    if (!workbook)
        throw TypeError(QStringLiteral("'%1' is not a workbook").arg(info.itemname));
    tvn::windowkinds::SheetWindow *window = m_items.windows.sheetOf(workbook.get());
    if (window) {
        // Through the window, so the new sheet can be undone there.
        window->addsheetfromIPython(data);
        if (auto *sub = qobject_cast<QMdiSubWindow *>(workbook->form()))
            sub->show();
    } else {
        workbook->newsheetwithdata(data);
        m_items.createtvntable(info);
    }
}

ConsoleOperations ConsoleController::operations() const
{
    // The console keeps its functions as long as it runs, which can be longer than the window.
    auto with = [self = std::weak_ptr<ConsoleController *>(m_self)](auto call) {
        return [self, call](auto &&...args) {
            const std::shared_ptr<ConsoleController *> alive = self.lock();
            if (!alive)
                throw ValueError(QStringLiteral("the main window is closed"));
            return call(**alive, std::forward<decltype(args)>(args)...);
        };
    };
    return {
        with([](ConsoleController &c, const QString &address) { return c.loadtabletoip(address); }),
        with([](ConsoleController &c, const QString &address) { return c.loadfigtoip(address); }),
        with([](ConsoleController &c, const SheetData &data, const std::optional<QString> &tablename) {
            c.addDataTablefromIpython(data, tablename);
        }),
        with([](ConsoleController &c, const SheetData &data, const std::optional<QString> &tablename) {
            c.addDataSheetfromIpython(data, tablename);
        }),
    };
}

}  // namespace tvn::shell
