#pragma once
// What scripted code in the console reaches of the project: getpj, getfig, addtb, addsheet,
// addfig. The console shows the errors these raise; none shows a message box.
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include <QString>
#include <QVariant>

#include "plot/figure.h"
#include "shell/shellservices.h"
#include "windowkinds/windowkinds.h"

namespace tvn::project {
class Projecttree;
}  // namespace tvn::project

namespace tvn::shell {

class ItemWindowController;

// What the console's getpj gives back: a workbook, the live data of one of its sheets, or nothing.
using ConsoleTable = std::variant<std::monostate, std::shared_ptr<TvnTbModel>, std::shared_ptr<Frame>>;

// What the console's functions call, by the names of the operations (loadtabletoip, ...); each
// is called on the GUI thread. They outlive the window that made them harmlessly: once it is gone
// each raises ValueError "the main window is closed".
struct ConsoleOperations {
    std::function<ConsoleTable(const QString &address)> loadtabletoip;
    std::function<plot::Figure *(const QString &address)> loadfigtoip;
    std::function<void(const SheetData &data, const std::optional<QString> &tablename)> addDataTablefromIpython;
    std::function<void(const SheetData &data, const std::optional<QString> &tablename)> addDataSheetfromIpython;
};

// The main window's console bridge; the window's functions of these names forward here.
class ConsoleController {
public:
    ConsoleController(const ShellServices &shell, project::Projecttree &tree, ItemWindowController &items)
        : m_shell(shell), m_tree(tree), m_items(items)
    {
    }
    ConsoleController(const ConsoleController &) = delete;
    ConsoleController &operator=(const ConsoleController &) = delete;

    ConsoleTable loadtabletoip(const QString &text);
    plot::Figure *loadfigtoip(const QString &text);
    void addDataTablefromIpython(const SheetData &data, const std::optional<QString> &tablename);
    void addDataSheetfromIpython(const SheetData &data, const std::optional<QString> &tablename);

    // The four operations over this controller, for the console.
    ConsoleOperations operations() const;

private:
    ShellServices m_shell;
    project::Projecttree &m_tree;
    ItemWindowController &m_items;
    // What the operations hold: it ends with the controller, which tells them the window is gone.
    std::shared_ptr<ConsoleController *> m_self = std::make_shared<ConsoleController *>(this);
};

}  // namespace tvn::shell
