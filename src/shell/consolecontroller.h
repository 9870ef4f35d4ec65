#pragma once
// What scripted code in the console reaches of the project: getpj, getfig, addtb, addsheet,
// addfig. The console shows the errors these raise; none shows a message box.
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

// The main window's console bridge; the window's functions of these names forward here.
class ConsoleController {
public:
    ConsoleController(const ShellServices &shell, project::Projecttree &tree, ItemWindowController &items)
        : m_shell(shell), m_tree(tree), m_items(items)
    {
    }

    ConsoleTable loadtabletoip(const QString &text);
    plot::Figure *loadfigtoip(const QString &text);
    void addDataTablefromIpython(const SheetData &data, const std::optional<QString> &tablename);
    void addDataSheetfromIpython(const SheetData &data, const std::optional<QString> &tablename);

private:
    ShellServices m_shell;
    project::Projecttree &m_tree;
    ItemWindowController &m_items;
};

}  // namespace tvn::shell
