#pragma once
// The main window as the launcher wires it, with its message boxes and file choosers scripted, and
// the sheet a user opens in it to plot from. Header-only: a test that includes it links the app,
// sheet and chart layers.
#include <memory>
#include <vector>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStringList>

#include "app/wiring.h"
#include "chart/chartcore.h"
#include "sheet/ledgerdesk.h"
#include "shell/workbench.h"
#include "widgets/userdialogs.h"

namespace tvn::testing {

// Dialogs that keep what they were shown and asked, answer every question with `answer` and every
// file chooser with `savePath`.
class ScriptedDialogs : public widgets::UserDialogs {
public:
    int answer = QMessageBox::Yes;
    QString savePath;
    QStringList texts, titles, questions;
    int information(QWidget *, const QString &title, const QString &text, int) override
    {
        titles << title;
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &text, int) override
    {
        questions << text;
        return answer;
    }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return savePath;
    }
};

// The workbench with its scripted dialogs installed before the wiring, as the launcher orders it;
// the wiring's process-wide hooks go with the window.
class WiredWindow : public shell::Tarvena {
public:
    WiredWindow() : dialogs(install(*this)), m_wiring(*this) {}

    ScriptedDialogs *const dialogs;  // owned by the window

private:
    static ScriptedDialogs *install(shell::Tarvena &w)
    {
        auto owned = std::make_unique<ScriptedDialogs>();
        ScriptedDialogs *kept = owned.get();
        w.setDialogs(std::move(owned));
        return kept;
    }
    const app::Wiring m_wiring;
};

// A workbook of one sheet "Sheet1" of `rows` rows: "time" in steps of 0.01 as X, "current" as Y.
inline std::shared_ptr<TvnTbModel> sheetBook(qsizetype rows)
{
    std::vector<double> t(static_cast<size_t>(rows)), y(static_cast<size_t>(rows));
    for (qsizetype i = 0; i < rows; ++i) {
        t[size_t(i)] = double(i) * 0.01;
        y[size_t(i)] = double(i % 17) - 8.0;
    }
    auto sheet = std::make_shared<Sheetgrid>(SheetData(Frame(
        {Column::fromDoubles(std::move(t)), Column::fromDoubles(std::move(y))}, QVariantList{"time", "current"})));
    // the Plot menu draws only the columns that carry the kind's roles
    sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
    auto book = std::make_shared<TvnTbModel>();
    book->insert("Sheet1", sheet);
    book->updateViewsheet("Sheet1");
    return book;
}

inline std::vector<chart::Fig2DCore *> chartWindows(shell::Tarvena &w)
{
    std::vector<chart::Fig2DCore *> out;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCore *>(sub->widget()))
            out.push_back(c);
    return out;
}

// Files a sheet of `rows` rows under Folder1's Table node and opens it from the item table, as
// the user does; its sub-window, made the active one (null where no sheet window opened).
inline QMdiSubWindow *openNewSheet(shell::Tarvena &w, qsizetype rows)
{
    w.treeWidget_PE->setCurrentItem(w.treeRoot["Folder1"].subtree["Table"]);
    w.projecttree->addTableItem(sheetBook(rows), QString("tb"));
    w.tableWidget_PE->selectRow(0);
    w.actionContainer["actionOpenDataTable"]->trigger();
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (dynamic_cast<sheet::Ledgerdesk *>(sub->widget())) {
            w.mdiMain->setActiveSubWindow(sub);
            return sub;
        }
    return nullptr;
}

}  // namespace tvn::testing
