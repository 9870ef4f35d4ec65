// The toolbox's event query dialog, offscreen: the menus and what their entries insert, the
// completer on the word being typed, and the expressions it accepts.
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QCompleter>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "drive.h"
#include "toolboxdlg/querydialog.h"
#include "toolboxdlg/toolboxdialogs.h"

using namespace tvn;
using namespace tvn::toolboxdlg::optionboxes;

namespace {

// Keeps the texts in menu order, so comparing the result with a list checks the order of the
// entries as well as their wording.
QStringList actionTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

// Finds an entry by its object name, which can differ from the text it shows. A missing name marks
// the test failed without stopping it, and the callers use the result at once, so the name must
// exist in the menu.
QAction *entry(const QMenu *menu, const QString &objectName)
{
    for (QAction *a : menu->actions())
        if (a->objectName() == objectName)
            return a;
    ADD_FAILURE() << "no entry " << objectName.toStdString();
    return nullptr;
}

// Returns what the completer's pop-up lists after the text has been typed, or an empty list when
// no pop-up is showing. The text goes in as key events because QLineEdit emits textEdited for
// those and not for setText().
QStringList offered(Exprformdailog &d, const QString &typed)
{
    // Clearing first lets one dialog serve several calls without their texts adding up.
    d.lineEdit->clear();
    d.lineEdit->setFocus();
    QTest::keyClicks(d.lineEdit, typed);
    QStringList names;
    QAbstractItemModel *m = d.linecompleter->completionModel();
    // The pop-up's visibility decides, not the row count: a completion model can hold rows while
    // nothing is on screen.
    if (!d.linecompleter->popup()->isVisible())
        return names;
    for (int i = 0; i < m->rowCount(); ++i)
        names << m->index(i, 0).data().toString();
    return names;
}

}  // namespace

TEST(Exprformdailog, MenusInsertTheirTextAtTheCursor)
{
    Exprformdailog d(nullptr, "Data Query");
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Data Query"));
    EXPECT_EQ(d.lineEdit->objectName(), QStringLiteral("querylineEdit"));
    EXPECT_TRUE(d.lineEdit->isClearButtonEnabled());
    EXPECT_EQ(d.pbt_func->menu(), d.funmenu);
    EXPECT_EQ(actionTexts(d.varmenu), Exprformdailog::columns());
    EXPECT_EQ(d.funmenu->actions().size(), 19);
    EXPECT_EQ(entry(d.funmenu, "arctan2")->toolTip(), QStringLiteral("arctan2()"));
    // One completion row for each of the 19 entries counted in the function menu above.
    EXPECT_EQ(d.compModel->rowCount(), 19);

    d.lineEdit->setText("Time > ");
    // The insertion adds 5 characters to the 7 of "Time > ", so the cursor must stand at 12, after
    // the closing bracket and not between the two.
    entry(d.funmenu, "sin")->trigger();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("Time > sin()"));
    EXPECT_EQ(d.lineEdit->cursorPosition(), d.lineEdit->text().size());

    d.lineEdit->setText("Current > 3");
    // Selects the 7 letters of "Current", so the entry replaces them and " > 3" stays as it was.
    d.lineEdit->setSelection(0, 7);
    entry(d.varmenu, "DeltaI")->trigger();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("DeltaI > 3"));

    d.lineEdit->setText("Time");
    d.lineEdit->end(false);
    // The object name starts with a space. The menu puts no separator of its own between entries,
    // so " /" followed by "and" gives "Time /and".
    entry(d.opmenu, " /")->trigger();
    entry(d.opmenu, "and")->trigger();
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("Time /and"));
}

TEST(Exprformdailog, CompleterOffersFunctionNamesForTheWordBeingTyped)
{
    Exprformdailog d(nullptr, "Q");
    d.show();
    // A name matches when it contains the typed letters anywhere, which is how "cos" brings up
    // "arccos". The next check shows that case matters.
    EXPECT_EQ(offered(d, "cos"), (QStringList{"cos", "cosh", "arccos", "arccosh"}));
    EXPECT_TRUE(offered(d, "COS").isEmpty());
    EXPECT_TRUE(offered(d, "Curr").isEmpty());  // column names are never offered
    // Only the last word, "co", is matched; the text before it plays no part.
    EXPECT_EQ(offered(d, "Time > 1 and co"), (QStringList{"cos", "cosh", "arccos", "arccosh"}));
    // choosing one completes that word and keeps what was typed before it
    emit d.linecompleter->activated(QStringLiteral("cosh"));
    // The chosen name takes the place of "co" and is not added after it.
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("Time > 1 and cosh"));
    // After the trailing space there is no word to complete, and that must offer nothing, not the
    // whole list.
    EXPECT_TRUE(offered(d, "Time > ").isEmpty());

    // Return in the pop-up picks the name; the dialog stays open for the argument
    offered(d, "Time > 1 and arcc");
    // "arcc" matches both "arccos" and "arccosh"; Down moves to the first, which Return then
    // picks.
    QTest::keyClick(d.linecompleter->popup(), Qt::Key_Down);
    QTest::keyClick(d.linecompleter->popup(), Qt::Key_Return);
    EXPECT_EQ(d.lineEdit->text(), QStringLiteral("Time > 1 and arccos"));
    EXPECT_TRUE(d.isVisible());
    // Had Return gone on to the dialog's OK, the dialog would have closed or a refusal box would
    // hang below it.
    EXPECT_EQ(d.findChild<QMessageBox *>(), nullptr);
}

TEST(Exprformdailog, AcceptsWhatTheEngineParsesOverAnyColumn)
{
    struct Case {
        const char *text;
        bool accepted;
        const char *reason = "";
    };
    const std::vector<Case> cases{
        {"", true},
        {"Current > 3 and marker == 1", true},
        {"abs(DeltaI_I0) < 0.5", true},
        {"signalLabel == 3 or stageCount >= 2", true},
        // every column of the events' tables, not only the ten the Variables menu offers
        {"Charge > 1", true},
        {"Baseline_std < 2 and std > 0.1", true},
        {"InitialTime > 5 or timediff < 3", true},
        {"tau1 + tau2 < 0.01", true},
        {"level1 > 30", true},
        {"Current >", false},
        {"Current = 3", false, "=="},
        {"((Time > 1)", false},
    };
    for (const Case &c : cases) {
        // A new dialog for each case, so a refusal box from one expression cannot be found under
        // the next.
        Exprformdailog d(nullptr, "Q");
        d.lineEdit->setText(QString::fromLatin1(c.text));
        d.accept();
        EXPECT_EQ(d.result() == QDialog::Accepted, c.accepted) << c.text;
        auto *box = d.findChild<QMessageBox *>();
        EXPECT_EQ(box != nullptr, !c.accepted) << c.text;
        if (box) {
            EXPECT_TRUE(box->text().contains(QString::fromLatin1(c.reason))) << c.text;
        }
    }
    Exprformdailog d(nullptr, "Q");
    // The blanks alone are one character over the limit, and the query behind them is valid by
    // itself, so the length is what gets it refused.
    d.lineEdit->setText(QString(kMaxQueryLength + 1, QLatin1Char(' ')) + "Time > 1");
    EXPECT_FALSE(d.invalidReason().isEmpty());
}

TEST(Exprformdailog, GetValueAndTheHook)
{
    Exprformdailog d(nullptr, "Q");
    drive::acceptNext();
    // Accepting an untouched field gives an optional that holds an empty string, which differs
    // from the empty optional of a rejected dialog.
    EXPECT_EQ(d.getValue(), std::optional<QString>(QString()));
    d.lineEdit->setText("Time > 1");
    // The field still holds a valid query here, yet rejecting must return nothing.
    drive::rejectNext();
    EXPECT_FALSE(d.getValue());
    EXPECT_EQ(d.windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());  // no icon given

    // Return in the field accepts a valid query
    drive::whenModal([&d](QDialog *) {
        // getValue() blocks while the dialog is open, so the typing has to happen in this
        // callback.
        d.lineEdit->setText("stageCount > 2");
        QTest::keyClick(d.lineEdit, Qt::Key_Return);
    });
    EXPECT_EQ(d.getValue(), std::optional<QString>("stageCount > 2"));

    QString title;
    // runQueryDialog() makes the dialog itself, so the callback is where the test can reach it,
    // and the title has to be copied out before the dialog is gone.
    drive::whenModal([&title](QDialog *dialog) {
        title = dialog->windowTitle();
        dialog->findChild<QLineEdit *>("querylineEdit")->setText("marker == 1");
        dialog->accept();
    });
    EXPECT_EQ(toolboxdlg::runQueryDialog(nullptr, {}), std::optional<QString>("marker == 1"));
    EXPECT_EQ(title, QStringLiteral("Data Query"));
}

// The refusals are the dialog's own texts, which have no catalogue entries: under Chinese they
// read in English.
TEST(Exprformdailog, RefusalsStayEnglishUnderChinese)
{
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    // Installed before the dialog is built, so both its construction and its refusal run under
    // Chinese.
    QCoreApplication::installTranslator(&zh);
    Exprformdailog d(nullptr, "Q");
    d.lineEdit->setText("Current = 3");
    EXPECT_EQ(d.invalidReason().toStdString(), "A query compares values; use == to test for equality.");
    QCoreApplication::removeTranslator(&zh);
    EXPECT_EQ(d.invalidReason(), "A query compares values; use == to test for equality.");
}
