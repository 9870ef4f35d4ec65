// The colour chooser, the font dialog and the pickers the chart editors share.
#include <cmath>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include "base/errors.h"
#include "plot/colors.h"
#include "widgets/colorbutton.h"
#include "widgets/huechooser.h"
#include "widgets/typefacechooser.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;

namespace {

// Runs `act` on the dialog of type D once it is open and modal.
template <class D, class F> void whenOpen(F act)
{
    QTimer::singleShot(0, [act] {
        auto *d = qobject_cast<D *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        act(d);
    });
}

QTableWidgetItem *cellWithText(QTableWidget *t, const QString &text)
{
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (t->item(r, c) && t->item(r, c)->text() == text)
                return t->item(r, c);
    return nullptr;
}

// Keeps the warnings it is asked to show instead of opening boxes.
class NotedDialogs : public UserDialogs {
public:
    int warning(QWidget *, const QString &, const QString &text, int) override
    {
        warnings << text;
        return QMessageBox::Ok;
    }
    QStringList warnings;
};

}  // namespace

TEST(Huechooser, ShowsTheInitialColourAndBuildsThePaletteTables)
{
    HuechooserSel d("#00800029");
    EXPECT_EQ(d.lineEdit->text(), "#00800029");
    EXPECT_EQ(d.color, "#00800029");
    EXPECT_EQ(d.horizontalSlider->value(), 16);  // 41/255 = 0.1608, cut
    EXPECT_EQ(d.label_5->text(), "16");          // the label follows the slider
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_EQ(d.windowTitle(), "Color Selector");

    EXPECT_EQ(d.bctw->columnCount(), 8);
    EXPECT_EQ(d.bctw->width(), 202);
    EXPECT_EQ(d.tctw->columnCount(), 10);
    EXPECT_EQ(d.tctw->width(), 252);
    EXPECT_EQ(d.bctw->item(0, 0)->text(), "#0000ff");
    EXPECT_EQ(d.bctw->item(0, 0)->toolTip(), "b");
    EXPECT_EQ(d.tctw->item(0, 9)->toolTip(), "tab:cyan");

    const int n = int(plot::css4XkcdByHue().size());
    const int rows = (n + 14) / 15;
    ASSERT_EQ(d.csstw->rowCount(), rows);
    ASSERT_EQ(d.csstw->columnCount(), 15);
    int fillers = 0;
    for (int c = 0; c < 15; ++c) {
        const QTableWidgetItem *it = d.csstw->item(rows - 1, c);
        if (it->text().isEmpty()) {
            ++fillers;
            EXPECT_FALSE(it->flags() & Qt::ItemIsEnabled);
        }
    }
    EXPECT_EQ(fillers, rows * 15 - n);
    // cells hold the hue-ordered palette row by row; two names of one colour stand side by side
    EXPECT_EQ(d.csstw->item(0, 1)->toolTip(), plot::css4XkcdByHue()[1].name);
    const QTableWidgetItem *gray = cellWithText(d.csstw, "#808080");
    ASSERT_NE(gray, nullptr);
    EXPECT_FALSE(gray->flags() & Qt::ItemIsEditable);

    EXPECT_THROW(HuechooserSel("not a colour"), ValueError);
}

TEST(Huechooser, PicksSliderTypingAndCancel)
{
    HuechooserSel d("red");
    auto noted = std::make_shared<NotedDialogs>();
    d.dialogs = noted;
    EXPECT_EQ(d.horizontalSlider->value(), 100);
    d.bctw->setCurrentCell(0, 0);
    EXPECT_EQ(d.color, "#0000ffff");
    EXPECT_EQ(d.lineEdit->text(), "#0000ffff");
    d.horizontalSlider->setValue(50);
    EXPECT_EQ(d.color, "#0000ff80");  // 127.5 rounds to 128
    EXPECT_EQ(d.label_5->text(), "50");

    d.lineEdit->setText("xkcd:sky blue");
    QTest::keyClick(d.lineEdit, Qt::Key_Return);
    EXPECT_EQ(d.color, "xkcd:sky blue");  // kept exactly as typed
    EXPECT_EQ(d.horizontalSlider->value(), 50);
    d.lineEdit->setText("no such colour");
    QTest::keyClick(d.lineEdit, Qt::Key_Return);
    EXPECT_EQ(d.lineEdit->text(), "xkcd:sky blue");
    EXPECT_EQ(noted->warnings.size(), 1);
    d.horizontalSlider->setValue(20);
    EXPECT_EQ(d.color, "#75bbfd33");  // the typed colour's alpha gives way to the slider's

    whenOpen<HuechooserSel>([](HuechooserSel *dlg) { dlg->reject(); });
    EXPECT_EQ(d.getValue(), "red");
    whenOpen<HuechooserSel>([](HuechooserSel *dlg) { dlg->accept(); });
    EXPECT_EQ(d.getValue(), "#75bbfd33");  // showing the dialog and its tables' focus pick nothing
}

TEST(Huechooser, AClickOnACellPicksItsColourEveryTimeAndAKeyMovesThePick)
{
    HuechooserSel d("red");
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto click = [](QTableWidget *t, int column) {
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->item(0, column)).center());
    };
    click(d.bctw, 0);
    EXPECT_EQ(d.color, "#0000ffff");
    EXPECT_EQ(d.lineEdit->text(), "#0000ffff");
    click(d.tctw, 2);
    EXPECT_EQ(d.color, "#2ca02cff");
    // back to the cell still current in the first table, and again after a typed colour
    click(d.bctw, 0);
    EXPECT_EQ(d.color, "#0000ffff");
    d.lineEdit->setText("orange");
    QTest::keyClick(d.lineEdit, Qt::Key_Return);
    EXPECT_EQ(d.color, "orange");
    click(d.bctw, 0);
    EXPECT_EQ(d.color, "#0000ffff");
    click(d.csstw, 0);
    EXPECT_EQ(d.color, d.csstw->item(0, 0)->text() + "ff");

    // the arrow keys move the pick in the table that has the focus
    d.bctw->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.bctw, Qt::Key_Right);
    EXPECT_EQ(d.color, "#008000ff");

    // a table that only takes the focus picks nothing
    HuechooserSel fresh("red");
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    fresh.tctw->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(fresh.color, "red");
}

// A colour typed into the field and taken by OK, without Return; a text that is no colour is
// refused with a word and the dialog stays open, by OK and by Return alike.
TEST(Huechooser, OKTakesATypedColourAndRefusesATextThatIsNone)
{
    HuechooserSel d("#1f77b4");
    auto noted = std::make_shared<NotedDialogs>();
    d.dialogs = noted;
    auto *ok = d.buttonBox->button(QDialogButtonBox::Ok);
    auto typeOver = [&](const char *text) {
        d.lineEdit->setFocus();
        QTest::keyClick(d.lineEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.lineEdit, QString::fromLatin1(text));
    };
    QStringList seen;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &d);
        // a typo: OK keeps the dialog open with the text to mend
        typeOver("#d6272");
        QTest::mouseClick(ok, Qt::LeftButton);
        seen << (d.isVisible() ? "open" : "closed") << d.lineEdit->text();
        // Return on a text that is no colour: the word, the field back to the colour, still open
        QTest::keyClick(d.lineEdit, Qt::Key_Return);
        seen << (d.isVisible() ? "open" : "closed") << d.lineEdit->text();
        typeOver("#d62728");
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(d.getValue(), "#d62728");
    EXPECT_EQ(seen, (QStringList{"open", "#d6272", "open", "#1f77b4"}));
    ASSERT_EQ(noted->warnings.size(), 2);
    EXPECT_TRUE(noted->warnings[0].contains("#d6272"));
    EXPECT_TRUE(noted->warnings[0].contains("not a colour"));

    // a name typed and OK pressed; Cancel still gives back the colour the dialog opened with
    HuechooserSel named("red");
    QTimer::singleShot(0, [&] {
        named.lineEdit->setFocus();
        QTest::keyClick(named.lineEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(named.lineEdit, "xkcd:sky blue");
        QTest::mouseClick(named.buttonBox->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    EXPECT_EQ(named.getValue(), "xkcd:sky blue");
    QTimer::singleShot(0, [&] {
        QTest::keyClicks(named.lineEdit, "green");
        QTest::mouseClick(named.buttonBox->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    EXPECT_EQ(named.getValue(), "red");
}

TEST(FontDialog, OpensOnTheFontAndHandsBackPicksOnlyWhenAccepted)
{
    const QStringList families = MplFont::fontname();
    ASSERT_FALSE(families.isEmpty());
    for (int i = 1; i < families.size(); ++i)
        EXPECT_LE(families[i - 1].toLower(), families[i].toLower());
    ASSERT_TRUE(MplFont::fontsize().contains(12) && MplFont::fontsize().contains(14));

    const Dict start{
        {"family", families.back()}, {"style", "italic"}, {"weight", "bold"}, {"size", 12.0}, {"color", "red"}};
    MplFont d(nullptr, start);
    EXPECT_EQ(d.listView_FN->currentIndex().row(), families.size() - 1);
    EXPECT_EQ(d.listView_FSY->currentIndex().row(), 1);
    EXPECT_EQ(d.listView_FW->currentIndex().row(), 10);
    EXPECT_EQ(d.lineEdit_FS->text(), "12.0");
    EXPECT_EQ(d.font, start);

    d.listView_FW->setCurrentIndex(d.fontweightmodel->index(1, 0));
    d.listView_FS->setCurrentIndex(d.fontsizemodel->index(int(MplFont::fontsize().indexOf(14)), 0));
    EXPECT_EQ(d.lineEdit_FW->text(), "light");
    EXPECT_EQ(d.lineEdit_FS->text(), "14");
    d.lineEdit_FSY->setText("oblique");  // typed text is never read
    whenOpen<MplFont>([](MplFont *dlg) { dlg->reject(); });
    EXPECT_EQ(d.getValue(), start);
    whenOpen<MplFont>([](MplFont *dlg) { dlg->accept(); });
    const Dict got = d.getValue();
    EXPECT_EQ(got.value("weight").toString(), "light");
    EXPECT_EQ(got.value("size").typeId(), QMetaType::Int);
    EXPECT_EQ(got.value("size").toInt(), 14);
    EXPECT_EQ(got.value("style").toString(), "italic");
    EXPECT_EQ(got.value("color").toString(), "red");

    // a family not installed opens on the first name and is kept
    MplFont missing(nullptr,
                    {{"family", "No Such Family 1234"}, {"style", "normal"}, {"weight", "normal"}, {"size", 10}});
    EXPECT_EQ(missing.listView_FN->currentIndex().row(), 0);
    EXPECT_EQ(missing.lineEdit_fontname->text(), "No Such Family 1234");
    EXPECT_EQ(missing.font.value("family").toString(), "No Such Family 1234");
}

TEST(FontDialog, RefusesAFontItCannotShow)
{
    const Dict good{{"family", "x"}, {"style", "normal"}, {"weight", "normal"}, {"size", 10}};
    auto without = [&](const char *key) {
        Dict d = good;
        d.remove(key);
        return d;
    };
    auto with = [&](const char *key, const QVariant &v) {
        Dict d = good;
        d.insert(key, v);
        return d;
    };
    struct Case {
        Dict font;
        bool keyError;
        const char *message;
    } cases[] = {
        {Dict(), true, "'family'"},
        {without("weight"), true, "'weight'"},
        {with("size", 10.5), false, "10.5 is not in list"},
        {with("size", "medium"), false, "'medium' is not in list"},
        {with("weight", "fat"), false, "'fat' is not in list"},
        {with("style", "Italic"), false, "'Italic' is not in list"},
    };
    for (const Case &c : cases) {
        try {
            MplFont d(nullptr, c.font);
            ADD_FAILURE() << c.message;
        } catch (const KeyError &e) {
            EXPECT_TRUE(c.keyError);
            EXPECT_EQ(QString(e.what()), c.message);
        } catch (const ValueError &e) {
            EXPECT_FALSE(c.keyError);
            EXPECT_EQ(QString(e.what()), c.message);
        }
    }
}

// The font form: captions over text fields over lists, family to size from left to right, in a
// window fixed at 600 x 360; the lists show their items but open no editor on a double click.
TEST(FontDialog, TheFormStacksCaptionsFieldsAndListsInGridRowsTwoToFour)
{
    QDialog bare;
    Ui_Typefaceform form;
    form.setupUi(&bare);
    EXPECT_EQ(bare.objectName(), "Typefaceform");
    EXPECT_EQ(bare.size(), QSize(600, 360));
    EXPECT_EQ(bare.minimumSize(), QSize(600, 360));
    EXPECT_EQ(bare.maximumSize(), QSize(600, 360));
    EXPECT_EQ(bare.windowTitle(), "Font Selector");
    ASSERT_EQ(bare.layout(), form.verticalLayout);
    ASSERT_EQ(form.verticalLayout->count(), 2);
    EXPECT_EQ(form.verticalLayout->itemAt(0)->layout(), form.gridLayout);
    EXPECT_EQ(form.verticalLayout->itemAt(1)->layout(), form.horizontalLayout);
    // rows 0 and 1 hold nothing: the captions stand in row 2, the fields in 3, the lists in 4
    EXPECT_EQ(form.gridLayout->rowCount(), 5);
    EXPECT_EQ(form.gridLayout->columnCount(), 4);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(form.gridLayout->itemAtPosition(r, c), nullptr) << r << "," << c;
    const QWidget *cells[3][4] = {
        {form.label, form.label_2, form.label_3, form.label_4},
        {form.lineEdit_fontname, form.lineEdit_FSY, form.lineEdit_FW, form.lineEdit_FS},
        {form.listView_FN, form.listView_FSY, form.listView_FW, form.listView_FS},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) {
            const QLayoutItem *item = form.gridLayout->itemAtPosition(r + 2, c);
            ASSERT_TRUE(item) << r + 2 << "," << c;
            EXPECT_EQ(item->widget(), cells[r][c]) << r + 2 << "," << c;
        }
    const std::pair<QLabel *, const char *> captions[] = {{form.label, "FontName"},
                                                          {form.label_2, "FontStyle"},
                                                          {form.label_3, "FontWeight"},
                                                          {form.label_4, "FontSize"}};
    for (const auto &[label, text] : captions) {
        EXPECT_EQ(label->text(), text);
        EXPECT_EQ(label->alignment(), Qt::AlignCenter) << text;
    }
    for (const QWidget *w :
         {static_cast<QWidget *>(form.lineEdit_fontname), static_cast<QWidget *>(form.listView_FN)}) {
        EXPECT_EQ(w->minimumWidth(), 200) << qPrintable(w->objectName());
        EXPECT_EQ(w->maximumWidth(), 200) << qPrintable(w->objectName());
    }
    for (const QLineEdit *e : {form.lineEdit_fontname, form.lineEdit_FSY, form.lineEdit_FW, form.lineEdit_FS})
        EXPECT_FALSE(e->isReadOnly()) << qPrintable(e->objectName());
    EXPECT_EQ(form.buttonBox->standardButtons(), QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_TRUE(form.buttonBox->centerButtons());
    QDialog named;
    named.setObjectName("mine");
    Ui_Typefaceform other;
    other.setupUi(&named);
    EXPECT_EQ(named.objectName(), "mine");

    // the dialog on that form: a double click on a weight picks it and opens no editor
    MplFont d(nullptr, {{"family", "x"}, {"style", "normal"}, {"weight", "normal"}, {"size", 12}});
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QModelIndex bold = d.fontweightmodel->index(10, 0);
    d.listView_FW->scrollTo(bold);
    const QPoint at = d.listView_FW->visualRect(bold).center();
    ASSERT_TRUE(d.listView_FW->viewport()->rect().contains(at));
    QTest::mouseClick(d.listView_FW->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(d.listView_FW->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(d.lineEdit_FW->text(), "bold");
    EXPECT_EQ(d.font.value("weight").toString(), "bold");
    EXPECT_EQ(d.listView_FW->viewport()->findChild<QLineEdit *>(), nullptr);
}

// Several font files of one family (the URW fonts come as OpenType and as Type 1) make one entry
// under the family's own name, and a font of that family opens on it.
TEST(FontDialog, AFamilyOfSeveralFontFilesIsListedOnceAndOpensOnItsRow)
{
    const QStringList families = MplFont::fontname();
    QStringList tagged;
    for (const QString &f : families)
        if (f.endsWith(']'))
            tagged << f;
    EXPECT_EQ(tagged.join(", ").toStdString(), "");
    EXPECT_EQ(QSet<QString>(families.begin(), families.end()).size(), families.size());
    QString shared;
    for (const QString &f : QFontDatabase::families())
        if (f.endsWith(']'))
            shared = f.left(f.lastIndexOf(" ["));
    if (shared.isEmpty())
        GTEST_SKIP() << "no family here comes from several font files of different foundries";
    const qsizetype row = families.indexOf(shared);
    ASSERT_GT(row, 0) << shared.toStdString();
    MplFont d(nullptr, {{"family", shared}, {"style", "normal"}, {"weight", "normal"}, {"size", 12}});
    EXPECT_EQ(d.listView_FN->currentIndex().row(), row);
    EXPECT_EQ(d.lineEdit_fontname->text(), shared);
}

TEST(Pickers, AColourFieldShowsATypedTextThatIsNoColour)
{
    // each typed key is judged as the text then stands: "re" is no colour, "red" is one
    ColorLayout c;
    c.initsetcolor("C0");
    const QColor normal = c.lineedit()->palette().color(QPalette::Text);
    c.lineedit()->clear();
    const struct {
        const char *typed;
        bool colour;
    } steps[] = {{"re", false}, {"d", true}, {"dish", false}};
    for (const auto &step : steps) {
        QTest::keyClicks(c.lineedit(), step.typed);
        EXPECT_EQ(c.showsColor(), step.colour) << c.lineedit()->text().toStdString();
        EXPECT_EQ(c.lineedit()->palette().color(QPalette::Text) == normal, step.colour);
    }
    c.initsetcolor(QVariantList{0.0, 0.5, 1.0});
    EXPECT_TRUE(c.showsColor());
    c.lineedit()->setText("#12");  // set from code, shown the same way
    EXPECT_FALSE(c.showsColor());
}

TEST(Pickers, GiveBackWhatTheyWereGivenUntilAPick)
{
    QWidget owner;
    ColorLayout c(&owner);
    EXPECT_EQ(c.parentWidget(), &owner);
    c.initsetcolor("#1f77b4ff");
    EXPECT_EQ(c.lineedit()->text(), "#1f77b4ff");
    EXPECT_EQ(c.color().toString(), "#1f77b4ff");
    const QVariantList tuple{0.0, 0.5, 1.0, 0.25};
    c.setColor(tuple);
    EXPECT_EQ(c.color(), QVariant(tuple));
    EXPECT_EQ(c.lineedit()->text(), "#0080ff40");
    c.setColor("#ff000080");
    EXPECT_DOUBLE_EQ(plot::toRgba(c.color()).a, 128 / 255.0);
    QTest::keyClicks(c.lineedit(), "x");  // typing makes the text the current colour
    EXPECT_EQ(c.color().toString(), "#ff000080x");

    c.setColor("C1");
    whenOpen<HuechooserSel>([](HuechooserSel *dlg) {
        dlg->tctw->setCurrentCell(0, 2);
        dlg->accept();
    });
    c.button()->click();
    EXPECT_EQ(c.lineedit()->text(), "#2ca02cff");
    EXPECT_EQ(c.color().toString(), "#2ca02cff");
    whenOpen<HuechooserSel>([](HuechooserSel *dlg) {
        dlg->tctw->setCurrentCell(0, 3);
        dlg->reject();
    });
    c.button()->click();
    EXPECT_EQ(c.lineedit()->text(), "#2ca02cff");

    ColorListLayout list(&owner);
    list.setColor({"#ff0000ff", tuple, "k"});
    ASSERT_EQ(list.rows().size(), 3u);
    EXPECT_EQ(list.color(), (QVariantList{"#ff0000ff", tuple, "k"}));
    list.setColor({"b"});
    EXPECT_EQ(list.rows().size(), 1u);
    EXPECT_EQ(list.color(), QVariantList{"b"});

    Fontlayout f;
    const Dict font{{"family", "No Such Family 1234"}, {"style", "oblique"}, {"weight", 700}, {"size", 10.5}};
    f.setfont(font);
    EXPECT_EQ(f.font(), font);
    EXPECT_EQ(f.font().value("weight").typeId(), QMetaType::Int);
    EXPECT_EQ(f.fontValue(), font);
    f.initFont("A", "normal", "600", 9);
    EXPECT_EQ(f.font(), (Dict{{"family", "A"}, {"style", "normal"}, {"weight", 600}, {"size", 9.0}}));
    EXPECT_THROW(f.setfont({{"family", "B"}, {"style", "normal"}, {"weight", "bold"}}), KeyError);
    EXPECT_THROW(f.initFont("B", "normal", "bold", "big"), TypeError);
    EXPECT_EQ(f.font().value("family").toString(), "A");  // a refused font changes nothing

    // a pick of the family keeps the unlisted size and the numeric weight
    f.setfont(font);
    const QStringList families = MplFont::fontname();
    ASSERT_GE(families.size(), 2);
    const QString family = families.back();
    whenOpen<MplFont>([](MplFont *dlg) {
        dlg->listView_FN->setCurrentIndex(dlg->fontnamemodel->index(dlg->fontnamemodel->rowCount() - 1, 0));
        dlg->accept();
    });
    f.button()->click();
    Dict want = font;
    want.insert("family", family);
    EXPECT_EQ(f.font(), want);
}
