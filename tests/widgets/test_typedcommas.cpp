// A comma typed into any spin box of the program under a German system is never read as a group
// separator ("1,5" as 15): a box applied as it changes refuses it when the focus leaves and gets
// back the value it had; a box its form reads at OK keeps it in view for OK to refuse.
#include <QDialog>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include "base/errorboundary.h"
#include "base/errors.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::testing;

// Each case types a text with a comma, sends the box a FocusOut and then checks three things: one
// report with the refusal, the old value 3 back in view, and the values sent through valueChanged
// along the way.
TEST(TypedCommas, ABoxAppliedAsItChangesRefusesACommaAndKeepsItsValue)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    // The reporter holds a reference to the local vector, so it is reset at the end of the test,
    // before the vector goes. A failing ASSERT in the lambda below leaves only that lambda, so the
    // reset is still reached.
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    inEnglishAndChinese([&] {
        struct Case {
            bool whole;
            const char *typed, *refusal;
        };
        // Read with the comma as a group separator, "1,5" would be 15, which lies inside 0 to 100
        // and would pass unnoticed, while "99,5" would be 995 and beyond the range. "2," has
        // nothing after the comma and must be refused as well.
        for (const Case &c : {Case{false, "1,5", "could not convert string to float: '1,5'"},
                              Case{true, "1,5", "invalid literal for int() with base 10: '1,5'"},
                              Case{false, "2,", "could not convert string to float: '2,'"},
                              // past the box's maximum of 100 the keys after the comma were dropped
                              Case{false, "99,5", "could not convert string to float: '99,5'"}}) {
            SCOPED_TRACE(c.typed);
            QDialog dialog;
            auto *layout = new QVBoxLayout(&dialog);
            QAbstractSpinBox *box = nullptr;
            // Collects what a form applying each change would receive. The signal is connected
            // after setValue(3), so the starting value is not recorded.
            QList<double> applied;
            if (c.whole) {
                auto *b = new QSpinBox(&dialog);
                b->setRange(0, 100);
                b->setValue(3);
                QObject::connect(b, &QSpinBox::valueChanged, &dialog, [&](int v) { applied << v; });
                box = b;
            } else {
                auto *b = new QDoubleSpinBox(&dialog);
                b->setRange(0, 100);
                b->setValue(3);
                QObject::connect(b, &QDoubleSpinBox::valueChanged, &dialog, [&](double v) { applied << v; });
                box = b;
            }
            layout->addWidget(box);
            reports.clear();
            typeIntoBox(box, c.typed, false);
            EXPECT_EQ(box->text().toStdString(), c.typed) << "the comma was dropped";
            // The event goes straight to the box, so the result does not depend on the window
            // system really moving the focus.
            QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
            QCoreApplication::sendEvent(box, &out);
            // front() on an empty vector is undefined, so the count must hold before it is read.
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports.front().text.toStdString(), c.refusal);
            EXPECT_EQ(box->text(), c.whole ? "3" : "3.00");
            ASSERT_FALSE(applied.isEmpty());
            // Typing may send intermediate values such as 1, so the restored 3 has to be sent too,
            // or the receiver would stay on a value the box no longer shows.
            EXPECT_EQ(applied.last(), 3.0);
            EXPECT_FALSE(applied.contains(15.0));
        }
    });
    setErrorReporter({});
}

// The dialog is switched to keeping commas, so nothing is reported while typing. The refusal is
// then available in two ways: as a text for the whole dialog and as a ValueError for a single box.
TEST(TypedCommas, ABoxReadAtOkKeepsTheCommaForOkToRefuse)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    inEnglishAndChinese([&] {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *box = new QDoubleSpinBox(&dialog);
        box->setRange(0, 100);
        layout->addWidget(box);
        widgets::keepTypedCommas(&dialog);
        reports.clear();
        typeIntoBox(box, "1,5");
        // Return makes a spin box interpret and normally rewrite its text; the comma has to
        // survive that too.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(box->text(), "1,5");
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(widgets::typedCommaRefusal(&dialog), "could not convert string to float: '1,5'");
        EXPECT_THROW(widgets::refuseTypedCommas(box), ValueError);
        // The same box is corrected with a point: the value becomes 1.5 and the refusal
        // disappears, so it follows the present text and not an earlier failure.
        typeIntoBox(box, "1.5");
        EXPECT_EQ(box->value(), 1.5);
        EXPECT_TRUE(widgets::typedCommaRefusal(&dialog).isEmpty());
    });
    setErrorReporter({});
}
