// The statistical figures in the workbench: the Plot menu's entries open them from the sheet in
// view through their settings dialog (the regression figure from the selected X and Y columns),
// a kind without a dialog says so, and a saved project reopens them with equal records.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/wiring.h"
#include "chart/statwindow.h"
#include "sheet/ledgerdesk.h"

using namespace tvn;
using namespace tvn::shell;

namespace {

// Stands in for the message boxes and the save prompt, so the test never waits for a user. Only
// information and warning texts are recorded; a question is answered Yes and leaves no trace in
// texts.
class ScriptedDialogs : public tvn::widgets::UserDialogs {
public:
    QStringList texts;
    // Stays empty until a test sets it, so it has to be filled before any step that asks for a
    // file name.
    QString saveAnswer;
    int information(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        texts << text;
        return QMessageBox::Ok;
    }
    int question(QWidget *, const QString &, const QString &, int) override { return QMessageBox::Yes; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &, const QString &) override
    {
        return saveAnswer;
    }
};

// Looks at the widget inside each sub-window and keeps those that cast to the figure type, so the
// sheet's own window is not counted. The pointers are borrowed and valid only while their windows
// exist.
std::vector<chart::Fig2DCoreSNS *> statWindows(Tarvena &w)
{
    std::vector<chart::Fig2DCoreSNS *> out;
    for (QMdiSubWindow *sub : w.mdiMain->subWindowList())
        if (auto *c = dynamic_cast<chart::Fig2DCoreSNS *>(sub->widget()))
            out.push_back(c);
    return out;
}

// Member order matters: w is built first, install(w) then swaps in the scripted dialogs, and
// wiring is built last on a window that already has them. Destruction runs in reverse, so wiring
// goes before the window it refers to.
struct Bench {
    Tarvena w;
    // Borrowed pointer; ownership went to the window through setDialogs.
    ScriptedDialogs *dialogs;
    app::Wiring wiring;
    Bench() : dialogs(install(w)), wiring(w) {}
    static ScriptedDialogs *install(Tarvena &w)
    {
        auto owned = std::make_unique<ScriptedDialogs>();
        // The raw pointer is taken before the move, because owned is null afterwards.
        ScriptedDialogs *d = owned.get();
        w.setDialogs(std::move(owned));
        return d;
    }
};

}  // namespace

TEST(StatWindowMenu, EntriesOpenFiguresThatAProjectReopens)
{
    // Declared outside the inner block so the saved project file outlives the first bench and can
    // be read by the second.
    QTemporaryDir dir;
    Dict saved;
    QStringList items;
    {
        Bench b;
        std::vector<double> t, i;
        for (int k = 0; k < 300; ++k) {
            t.push_back(k * 0.01);
            // Gives repeatable scatter between 100 and 122: k = 0, 1, 2 yields 100, 114, 105,
            // since 37 % 23 is 14 and 74 % 23 is 5.
            i.push_back(100 + (k * 37 % 23));
        }
        auto sheet = std::make_shared<Sheetgrid>(
            SheetData(Frame({Column::fromDoubles(t), Column::fromDoubles(i)}, QVariantList{"A", "B"})));
        sheet->setNames(QVariantList{"Time", "Current"});
        sheet->setxylabel({"A", "B"}, QVariantList{"X", "Y"});
        auto book = std::make_shared<TvnTbModel>();
        book->insert("Sheet1", sheet);
        book->updateViewsheet("Sheet1");
        b.w.treeWidget_PE->setCurrentItem(b.w.treeRoot["Folder1"].subtree["Table"]);
        b.w.projecttree->addTableItem(book, QString("tb"));
        b.w.tableWidget_PE->selectRow(0);
        b.w.actionContainer["actionOpenDataTable"]->trigger();
        // value(0) yields null on an empty list, so a sheet that failed to open stops at the
        // assertion instead of an out-of-range access.
        QMdiSubWindow *sheetSub = b.w.mdiMain->subWindowList().value(0);
        ASSERT_TRUE(sheetSub);
        auto *desk = dynamic_cast<sheet::Ledgerdesk *>(sheetSub->widget());
        ASSERT_TRUE(desk);

        // without a settings dialog the entry says so and opens nothing
        chart::installStatSettingsDialog("SNS_DIS", {});
        b.w.mdiMain->setActiveSubWindow(sheetSub);
        b.w.actionContainer["actionsnsdisp"]->trigger();
        // The texts accumulate over the whole bench, so the exact count also proves that the entry
        // raised one box and no more.
        ASSERT_EQ(b.dialogs->texts.size(), 1);
        EXPECT_EQ(b.dialogs->texts.last(), "The settings dialog of this figure is not available.");
        EXPECT_TRUE(statWindows(b.w).empty());

        // the user's Cancel: no figure, and an "Alert" box that says so
        chart::installStatSettingsDialog("SNS_DIS",
                                         [](QWidget *, const chart::StatSettingsRequest &) { return std::nullopt; });
        b.w.mdiMain->setActiveSubWindow(sheetSub);
        b.w.actionContainer["actionsnsdisp"]->trigger();
        ASSERT_EQ(b.dialogs->texts.size(), 2);
        EXPECT_EQ(b.dialogs->texts.last(), "Cancel plot");
        EXPECT_TRUE(statWindows(b.w).empty());

        // Plays a user who accepts: the offered settings are copied, x is set to the second label
        // and bins to 30, and the filled optional means go ahead, where nullopt meant Cancel.
        chart::installStatSettingsDialog("SNS_DIS", [](QWidget *, const chart::StatSettingsRequest &r) {
            Dict s = r.settings;
            s.insert("x", r.datalist.labels.value(1));
            s.insert("bins", 30);
            return std::optional<Dict>(s);
        });
        b.w.mdiMain->setActiveSubWindow(sheetSub);
        b.w.actionContainer["actionsnsdisp"]->trigger();
        ASSERT_EQ(statWindows(b.w).size(), 1u) << b.dialogs->texts.join("\n").toStdString();

        // the regression figure from the selected X and Y columns
        for (int c = 0; c < 2; ++c)
            desk->htview->selectionModel()->select(desk->htview->model()->index(0, c),
                                                   QItemSelectionModel::Select | QItemSelectionModel::Columns);
        // Select without Clear adds each column to the selection, so both are selected here. The
        // sheet is activated again because the figure just opened may have become the active
        // window.
        b.w.mdiMain->setActiveSubWindow(sheetSub);
        b.w.actionContainer["actiontrendfitfig"]->trigger();
        ASSERT_EQ(statWindows(b.w).size(), 2u) << b.dialogs->texts.join("\n").toStdString();

        items = b.w.projecttree->project.at("Folder1").at("Figure").keys();
        ASSERT_EQ(items.size(), 2);
        for (chart::Fig2DCoreSNS *s : statWindows(b.w)) {
            EXPECT_EQ(s->info.value("rootitem").toString(), "Folder1");
            EXPECT_EQ(s->info.value("childitem").toString(), "Figure");
            EXPECT_TRUE(items.contains(s->info.value("itemname").toString()));
            // Records are keyed by item name and copied out while the first window is alive, since
            // the figures are gone once this block ends.
            saved.insert(s->info.value("itemname").toString(), s->document()->settings().parm.toVariant());
        }
        b.dialogs->saveAnswer = dir.filePath("p.tvn");
        b.w.saveproject();
        // The installed dialog is not tied to a bench, so it would outlast this block. Emptying it
        // also means the project below must reopen its figures without that dialog.
        chart::installStatSettingsDialog("SNS_DIS", {});
    }
    // A fresh window, built after the first was destroyed, so the figures found in it come from
    // the project file and not from leftover state.
    Bench other;
    other.w.dragloadfilewntrance({dir.filePath("p.tvn")});
    EXPECT_EQ(other.w.projecttree->project.at("Folder1").at("Figure").keys(), items);
    const std::vector<chart::Fig2DCoreSNS *> back = statWindows(other.w);
    ASSERT_EQ(back.size(), 2u) << other.dialogs->texts.join("\n").toStdString();
    // Matching by name keeps the comparison independent of the order in which the windows reopen.
    for (chart::Fig2DCoreSNS *s : back) {
        const QString name = s->info.value("itemname").toString();
        EXPECT_EQ(s->document()->settings().parm, saved.dict(name)) << name.toStdString();
        EXPECT_EQ(s->windowTitle(), name);
    }
}
