// "Figure Save": the form as built, the parameters {fname, dpi, transparent} for each way the
// fields stand, the two buttons' one signal each, closing without one, and the folder chooser.
#include <QDialogButtonBox>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include "chart/figsavedialog.h"
#include "plot/figure.h"
#include "widgets/userdialogs.h"

using namespace tvn;
using namespace tvn::widgets;
using namespace tvn::chart;

namespace {

// Drives the Sheetstoreform save form through its own widgets and checks what comes back from
// getsaveparm() and saveSignal. FolderAnswer takes the place of the user dialogs through
// setDialogs(), so that a click on the folder button gets a scripted answer with no chooser on
// screen. The tests build their own forms, and expectParm() compares the parameters, whether they
// were returned directly or carried by the signal.
class FolderAnswer : public UserDialogs {
public:
    // Used up from the front, one per call; an empty string plays a cancelled chooser, and so does
    // a list that has run out.
    QStringList answers;
    QString existingDirectory(QWidget *, const QString &, const QString &) override
    {
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

void expectParm(const Dict &got, const QString &fname, int dpi, bool transparent)
{
    // The key order counts here too, not just which keys are present.
    EXPECT_EQ(got.keys(), (QStringList{"fname", "dpi", "transparent"}));
    EXPECT_EQ(got.value("fname").toString(), fname);
    EXPECT_EQ(got.value("dpi").toInt(), dpi);
    EXPECT_EQ(got.value("transparent").toBool(), transparent);
}

}  // namespace

TEST(Sheetstoreform, FormStartsAsBuiltWithTheFiguresFormatsInExtensionOrder)
{
    Sheetstoreform d;
    EXPECT_EQ(d.objectName(), "SheetstoreformForm");
    EXPECT_EQ(d.windowTitle(), "Figure Save");
    EXPECT_EQ(d.size(), QSize(340, 211));
    EXPECT_EQ(d.minimumSize(), QSize(340, 210));
    EXPECT_EQ(d.maximumSize(), QSize(340, 215));
    EXPECT_EQ(d.windowModality(), Qt::WindowModal);
    EXPECT_TRUE(d.path->isReadOnly());
    EXPECT_TRUE(d.fn->isClearButtonEnabled());
    EXPECT_EQ(d.pbt_path->minimumSize(), QSize(25, 25));
    EXPECT_EQ(d.pbt_path->maximumSize(), QSize(25, 25));
    EXPECT_EQ(d.label_4->text(), "");
    // the resolution's range and steps
    EXPECT_EQ(d.dpi->value(), 300);
    // One step is 10 and both ends clamp: 80 - 10 would be 70 but stops at 72, 72 + 10 gives 82,
    // and 3995 + 10 stops at 4000.
    for (const auto &[from, step, to] : {std::tuple{80, -1, 72}, {72, 1, 82}, {3995, 1, 4000}}) {
        d.dpi->setValue(from);
        d.dpi->stepBy(step);
        EXPECT_EQ(d.dpi->value(), to) << from;
    }
    // The loop leaves 4000 behind, and the check of the start fields at the end expects 300.
    d.dpi->setValue(300);
    QStringList suffixes, items;
    for (const auto &[ext, desc] : plot::Figure::fileTypes()) {
        suffixes << "." + ext;
        items << desc + " (*." + ext + ")";
    }
    EXPECT_EQ(d.format(), suffixes);  // the engine's table is in extension order already
    ASSERT_EQ(d.figformat->count(), items.size());
    for (int i = 0; i < items.size(); ++i)
        EXPECT_EQ(d.figformat->itemText(i), items[i]);
    EXPECT_EQ(d.getfigformat(), suffixes.first());
    // untouched: the start fields as they stand
    expectParm(d.getsaveparm(), "", 300, false);
}

TEST(Sheetstoreform, TheFileNameJoinsFolderNameAndSuffixAsTheyStand)
{
    struct Case {
        const char *folder, *name;
        const char *format;
        const char *fname;
    };
    // With both fields empty the name is empty too, but an empty folder alone still leaves the
    // slash, and a suffix already typed is not recognised, so trace.pdf becomes trace.pdf.pdf.
    const std::vector<Case> cases = {
        {"", "", ".png", ""},
        {"", "fig", ".png", "/fig.png"},
        {"/data/run7", "", ".png", "/data/run7/.png"},
        {"/data/run7", "trace", ".svg", "/data/run7/trace.svg"},
        {"/data/run7", "trace.pdf", ".pdf", "/data/run7/trace.pdf.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fname);
        Sheetstoreform d;
        d.fn->setText(c.name);
        d.path->setText(c.folder);
        // The position in format() serves as the combo box index, which works because both lists
        // run in the same order.
        d.figformat->setCurrentIndex(int(d.format().indexOf(c.format)));
        d.dpi->setValue(600);
        expectParm(d.getsaveparm(), c.fname, 600, false);
    }
    Sheetstoreform d;
    // Unticked first, so that the check below passes only if init() ticks it.
    d.alpha->setChecked(false);
    d.init("trace", "/data");
    EXPECT_TRUE(d.alpha->isChecked());
    EXPECT_EQ(d.fn->text(), "trace");
    EXPECT_EQ(d.path->text(), "/data");
}

TEST(Sheetstoreform, EachButtonSendsOneSignalAndClosesOtherWaysSendNone)
{
    struct Case {
        const char *what;
        std::function<void(Sheetstoreform &)> act;
        int emitted;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"OK", [](Sheetstoreform &d) { d.buttonBox->button(QDialogButtonBox::Ok)->click(); }, 1, true},
        {"Cancel", [](Sheetstoreform &d) { d.buttonBox->button(QDialogButtonBox::Cancel)->click(); }, 1, false},
        {"Escape", [](Sheetstoreform &d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0, false},
        {"close", [](Sheetstoreform &d) { d.close(); }, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sheetstoreform d;
        d.init("trace", "/data");
        QSignalSpy spy(&d, &Sheetstoreform::saveSignal);
        // Shown first, since a form never shown would pass the isVisible() check whatever the
        // action did.
        d.show();
        c.act(d);
        EXPECT_FALSE(d.isVisible());
        ASSERT_EQ(spy.count(), c.emitted);
        // Without an emission there is no spy[0] to read. Cancel sends the full parameters too,
        // only with false as the first argument.
        if (c.emitted) {
            EXPECT_EQ(spy[0][0].toBool(), c.accepted);
            expectParm(spy[0][1].value<Dict>(), "/data/trace" + d.format().first(), 300, true);
        }
    }
}

TEST(Sheetstoreform, TheFolderComesOnlyFromTheChooserAndACancelKeepsIt)
{
    Sheetstoreform d;
    auto answers = std::make_unique<FolderAnswer>();
    // Filled before the move, as the form owns the object afterwards; the second entry is the
    // cancel.
    answers->answers = {"/data/a", ""};
    d.setDialogs(std::move(answers));
    QTest::keyClicks(d.path, "typed");
    EXPECT_EQ(d.path->text(), "");
    d.pbt_path->click();
    EXPECT_EQ(d.path->text(), "/data/a");
    d.pbt_path->click();  // cancelled
    EXPECT_EQ(d.path->text(), "/data/a");
}

TEST(Sheetstoreform, TextsStayEnglishInChinese)
{
    QTranslator zh;
    // A failed load would leave the texts English and let the test pass without testing anything.
    ASSERT_TRUE(zh.load(QStringLiteral(":/lang/zh-CN.qm")));
    QCoreApplication::installTranslator(&zh);
    Sheetstoreform d;
    EXPECT_EQ(d.windowTitle(), "Figure Save");
    EXPECT_EQ(d.alpha->text(), "Transparent");
    EXPECT_EQ(d.label->text(), "Filename");
    QCoreApplication::removeTranslator(&zh);
}
