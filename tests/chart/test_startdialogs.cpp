// The start dialogs of the pie and box charts on their forms, and the number row of the pie's
// explode values.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "chart/boxstartdialog.h"
#include "chart/colormeshdialog.h"
#include "chart/numberrow.h"
#include "chart/piestartdialog.h"
#include "chart/quartilestartform.h"
#include "chart/wedgestartform.h"
#include "chartdoc/plotdata.h"
#include "widgets/typednumber.h"
#include "windowkinds/tvntheme.h"

using namespace tvn;
using namespace tvn::chart;
using namespace tvn::chartdoc;

namespace {

// Answers the dialog's exec loop once it runs: `act` on the dialog, then a click on OK.
template <class D, class F> void whenShown(D &dialog, F act)
{
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        act(dialog);
        auto *buttons = dialog.template findChild<QDialogButtonBox *>();
        EXPECT_TRUE(buttons && buttons->button(QDialogButtonBox::Ok));
        if (buttons && buttons->button(QDialogButtonBox::Ok))
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        // a refused OK leaves the dialog open: close it so the test goes on
        if (dialog.isVisible())
            dialog.reject();
    });
}

// The user's keys in the field: all its text selected and deleted, then `keys` typed.
void typeInto(QLineEdit *field, const QString &keys)
{
    field->window()->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(field->window()));
    field->setFocus();
    EXPECT_EQ(QApplication::focusWidget(), field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, keys);
    EXPECT_EQ(field->text(), keys);
}

}  // namespace

TEST(PieStartDialog, FormStartsAtThePiesDefaultsAndTheExplodeListFollowsTheCheckBox)
{
    GetPieInitParm dialog(nullptr, 4);
    EXPECT_EQ(dialog.windowTitle(), "Set Plot InitParm");
    const Dict start = dialog.value();
    EXPECT_EQ(start.keys(), defaultPieStart().keys());
    for (const QString &k : start.keys())
        EXPECT_EQ(start.value(k), defaultPieStart().value(k)) << k.toStdString();
    EXPECT_FALSE(dialog.explodlist()->isEnabled());
    EXPECT_EQ(dialog.explodlist()->datalist(), QVariantList(4, 0));
    dialog.form().checkBox->setChecked(false);
    EXPECT_TRUE(dialog.explodlist()->isEnabled());
    EXPECT_EQ(dialog.value().value("explode").toList(), QVariantList(4, 0));
    dialog.form().checkBox->setChecked(true);
    EXPECT_FALSE(dialog.explodlist()->isEnabled());
    EXPECT_FALSE(dialog.value().value("explode").isValid());

    // the ranges the form gives its spin boxes
    struct Range {
        QDoubleSpinBox *box;
        double lo, hi;
    };
    const wedgestartform::Ui_Dialog &f = dialog.form();
    for (const Range &r : {Range{f.doubleSpinBox, 0, 99.99}, Range{f.doubleSpinBox_2, 0, 99.99},
                           Range{f.doubleSpinBox_3, 0, 360}, Range{f.doubleSpinBox_4, 0.1, 10}}) {
        SCOPED_TRACE(r.box->objectName().toStdString());
        EXPECT_DOUBLE_EQ(r.box->minimum(), r.lo);
        EXPECT_DOUBLE_EQ(r.box->maximum(), r.hi);
        EXPECT_EQ(r.box->decimals(), 2);
    }
    // "%1.1f%%" lives in the translated texts: a second retranslation resets a typed format
    f.lineEdit->setText("%d");
    dialog.form().retranslateUi(&dialog);
    EXPECT_EQ(f.lineEdit->text(), "%1.1f%%");
}

TEST(PieStartDialog, AFormatThePieCannotWriteKeepsTheDialogOpen)
{
    struct Case {
        const char *format;
        bool accepted;
    };
    for (const Case c :
         {Case{"%1.1f%%", true}, Case{"%d%%", true}, Case{"", false}, Case{"%", false}, Case{"%s%s", false}}) {
        SCOPED_TRACE(c.format);
        GetPieInitParm dialog(nullptr, 2);
        whenShown(dialog, [&c](GetPieInitParm &d) { typeInto(d.form().lineEdit, QString::fromLatin1(c.format)); });
        const std::optional<Dict> got = dialog.getValue();
        ASSERT_EQ(got.has_value(), c.accepted);
        if (got) {
            EXPECT_EQ(got->value("autopct").toString(), QString::fromLatin1(c.format));
        }
    }
    // the refusal names the format's fault in the field's tool tip, in English under Chinese too
    QTranslator zh;
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    GetPieInitParm dialog(nullptr, 2);
    whenShown(dialog, [](GetPieInitParm &d) { typeInto(d.form().lineEdit, "%"); });
    EXPECT_FALSE(dialog.getValue());
    QCoreApplication::removeTranslator(&zh);
    EXPECT_TRUE(dialog.form().lineEdit->toolTip().startsWith("autopct cannot be used: "))
        << dialog.form().lineEdit->toolTip().toStdString();
}

TEST(Numberrow, ShowsTheListAndAnEditGivesANewList)
{
    Numberrow row;
    EXPECT_EQ(row.htb()->columnCount(), 0);
    const QVariantList given{1, 2, 3};
    row.setDatalist(given);
    ASSERT_EQ(row.htb()->columnCount(), 3);
    EXPECT_EQ(row.htb()->rowCount(), 1);
    EXPECT_EQ(row.htb()->item(0, 0)->text(), "1");
    EXPECT_EQ(row.htb()->item(0, 2)->text(), "3");
    // an edit through the cell's spin box
    auto *delegate = qobject_cast<DoubleDelegate *>(row.htb()->itemDelegate());
    ASSERT_TRUE(delegate);
    QWidget *editor = delegate->createEditor(row.htb()->viewport(), {}, row.htb()->model()->index(0, 1));
    auto *spin = qobject_cast<QDoubleSpinBox *>(editor);
    ASSERT_TRUE(spin);
    EXPECT_DOUBLE_EQ(spin->maximum(), 99.99);
    QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(spin, "2.5");
    QTest::keyClick(spin, Qt::Key_Return);
    EXPECT_EQ(row.datalist(), (QVariantList{1, 2.5, 3}));
    EXPECT_EQ(given, (QVariantList{1, 2, 3})) << "the list handed in stays as it was";
    EXPECT_EQ(row.htb()->item(0, 1)->text(), "2.5");
    delete editor;
    // a stored row may hold other numbers and values: each cell shows the value's own text
    row.setDatalist({QVariant(1.5f), QVariant(0.25), QVariant(qlonglong(7)), QVariant("wide"), QVariant(true)});
    QStringList shown;
    for (int i = 0; i < row.htb()->columnCount(); ++i)
        shown << row.htb()->item(0, i)->text();
    EXPECT_EQ(shown, QStringList({"1.5", "0.25", "7", "wide", "True"}));
}

// Opening a cell and leaving it stores nothing, though the spin box shows the value clamped to
// its range and decimals; a number typed or stepped on a decimal-comma system is stored, even one
// equal to the clamped value shown.
TEST(Numberrow, ACellOpenedAndLeftKeepsItsNumberAndATypedOneIsStored)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    widgets::useNumberLocale();  // what the application does at start-up
    Numberrow row;
    row.resize(400, 40);
    row.show();
    row.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    QTableWidget *table = row.htb();
    auto openCell = [&](int column) -> QWidget * {
        const QRect cell = table->visualItemRect(table->item(0, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        return QApplication::focusWidget();
    };
    const QVariantList given{120, 0.1234, -1.5, 2};
    row.setDatalist(given);
    for (int column = 0; column < int(given.size()); ++column) {
        SCOPED_TRACE(column);
        QWidget *editor = openCell(column);
        ASSERT_TRUE(qobject_cast<QDoubleSpinBox *>(editor)) << (editor ? editor->metaObject()->className() : "none");
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(row.datalist(), given);
        EXPECT_EQ(row.datalist().at(column).typeId(), given.at(column).typeId());
        EXPECT_EQ(table->item(0, column)->text(), QStringList({"120", "0.1234", "-1.5", "2"}).at(column));
    }
    // A typed or stepped value is stored, also where it equals what the box showed clamped.
    const struct {
        int column;
        const char *typed;  // nullptr: one step down and one up with the arrow keys
        double stored;
    } edits[] = {{3, "2.5", 2.5}, {0, "99.99", 99.99}, {1, "0.12", 0.12}, {0, nullptr, 99.99}};
    QVariantList want = given;
    for (const auto &e : edits) {
        SCOPED_TRACE(e.typed ? e.typed : "down and up");
        if (e.column == 0 && !e.typed)
            row.setDatalist(given);  // 120 again, shown as 99.99
        QWidget *editor = openCell(e.column);
        ASSERT_TRUE(qobject_cast<QDoubleSpinBox *>(editor));
        if (e.typed) {
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, e.typed);
        } else {
            want = given;
            QTest::keyClick(editor, Qt::Key_Down);
            QTest::keyClick(editor, Qt::Key_Up);
        }
        QTest::keyClick(editor, Qt::Key_Return);
        want[e.column] = e.stored;
        EXPECT_EQ(row.datalist(), want);
    }
    EXPECT_EQ(given, (QVariantList{120, 0.1234, -1.5, 2})) << "the list handed in stays as it was";
    QLocale::setDefault(before);
}

TEST(BoxStartDialog, AnswersNotchMeansAndOrientation)
{
    {
        GetboxInitParm dialog;
        EXPECT_EQ(dialog.windowTitle(), "Set Plot InitParm");
        EXPECT_EQ(dialog.minimumWidth(), 400);
        EXPECT_EQ(dialog.maximumSize(), QSize(450, 120));
        whenShown(dialog, [](GetboxInitParm &) {});
        const std::optional<Dict> got = dialog.getValue();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->keys(), (QStringList{"notch", "showmeans", "vert"}));
        EXPECT_EQ(got->value("notch"), QVariant(false));
        EXPECT_EQ(got->value("showmeans"), QVariant(false));
        EXPECT_EQ(got->value("vert"), QVariant(true));
    }
    GetboxInitParm dialog;
    whenShown(dialog, [](GetboxInitParm &d) {
        d.form().radioButton_2->setChecked(true);
        d.form().checkBox_2->setChecked(true);
    });
    const std::optional<Dict> got = dialog.getValue();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->value("vert"), QVariant(false));
    EXPECT_EQ(got->value("showmeans"), QVariant(true));
    EXPECT_FALSE(dialog.form().radioButton->isChecked());
}

TEST(GridStartDialog, TheHeatMapsTwinAsksTheSameWithoutTranspose)
{
    // both wear the theme and keep their English titles under the Chinese interface
    {
        QTranslator zh;
        ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
        QCoreApplication::installTranslator(&zh);
        Warmgridstart heat;
        Coloemeshparm mesh;
        QCoreApplication::removeTranslator(&zh);
        EXPECT_EQ(heat.windowTitle(), "Heatmap Init");
        EXPECT_EQ(mesh.windowTitle(), "Colormesh Init");
        const QString theme = windowkinds::CommonHelper::readQss(windowkinds::tvntheme().qssfile());
        ASSERT_FALSE(theme.isEmpty());
        EXPECT_EQ(heat.styleSheet(), theme);
        EXPECT_EQ(mesh.styleSheet(), theme);
    }
    Warmgridstart heat;
    EXPECT_EQ(heat.windowTitle(), "Heatmap Init");
    EXPECT_EQ(heat.size(), QSize(267, 185));
    const Dict start = heat.value();
    EXPECT_EQ(start.keys(), (QStringList{"xlabel", "ylabel", "annot", "fmt"}));
    EXPECT_EQ(start.value("xlabel").toString(), "Header");
    EXPECT_EQ(start.value("ylabel").toString(), "RowIndex");
    EXPECT_EQ(start.value("fmt").toString(), ".2g");
    // the colour mesh's starts on "None" and adds the transpose answer
    Coloemeshparm mesh;
    EXPECT_EQ(mesh.value().value("xlabel").toString(), "None");
    EXPECT_EQ(mesh.value().keys().last(), "trs");
    EXPECT_EQ(mesh.xChoice()->count(), 4);
    EXPECT_EQ(mesh.yChoice()->itemText(1), "First Column");
    // the button row keeps the form's row height
    const auto *buttons = mesh.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    ASSERT_TRUE(buttons);
    EXPECT_EQ(buttons->minimumHeight(), 25);
    EXPECT_EQ(buttons->maximumHeight(), 25);
}
