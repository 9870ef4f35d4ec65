// A comma typed into a box of the small tools' dialogs under a German system stays in view and OK
// refuses it by name with the dialog left open, where the box read "0,5" as 5; the dot form goes
// out as typed.
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include "base/errorboundary.h"
#include "tools/smalltools.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::tools;
using namespace tvn::testing;

namespace {

// Types into the box once the dialog shows and presses OK (Cancel when OK left it open).
template <class D, class Run>
auto typedAndOk(D &d, QAbstractSpinBox *box, const char *typed, bool &openAfterOk, Run run)
{
    QTimer::singleShot(0, &d, [&d, box, typed, &openAfterOk] {
        typeIntoBox(box, typed);
        d.buttonBox->button(QDialogButtonBox::Ok)->click();
        openAfterOk = d.isVisible();
        if (openAfterOk)
            d.buttonBox->button(QDialogButtonBox::Cancel)->click();
    });
    return run();
}

}  // namespace

TEST(TypedCommas, TheSmallToolsDialogsRefuseACommaAtOk)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    inEnglishAndChinese([&] {
        for (const bool comma : {true, false}) {
            SCOPED_TRACE(comma ? "comma" : "dot");
            const char *typed = comma ? "0,5" : "0.5";
            // named by the field's label
            const auto refused = [&](bool openAfterOk, const char *label, const char *text) {
                EXPECT_EQ(openAfterOk, comma);
                ASSERT_EQ(reports.size(), comma ? 1u : 0u);
                if (comma) {
                    EXPECT_EQ(reports.front().text.toStdString(),
                              std::string(label) + ": could not convert string to float: '" + text + "'");
                }
            };
            {
                reports.clear();
                Partitionformpramget d;
                d.comboBox_method->setCurrentIndex(1);  // the method that reads eps
                bool open = false;
                const Dict got = typedAndOk(d, d.eps, typed, open, [&] { return d.getValue(); });
                refused(open, "eps", typed);
                if (!comma) {
                    EXPECT_EQ(got.value("eps").toDouble(), 0.5);
                }
            }
            {
                reports.clear();
                Driftform d;
                bool open = false;
                // the box ends at 0.01: the keys after the comma were dropped past it
                const char *small = comma ? "0,005" : "0.005";
                const auto got = typedAndOk(d, d.doubleSpinBox, small, open, [&] { return d.getValue(); });
                refused(open, "p", small);
                EXPECT_EQ(got.has_value(), !comma);
                if (got) {
                    EXPECT_EQ(std::get<1>(*got), 0.005);
                }
            }
        }
    });
    setErrorReporter({});
}
