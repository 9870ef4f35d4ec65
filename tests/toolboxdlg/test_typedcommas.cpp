// A comma typed into a spin box of the event-detection and superlets dialogs under a German
// system stays in view and OK refuses it by name with the dialog left open, where the box read
// "1,5" as 15; the dot form goes out as typed.
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include "base/errorboundary.h"
#include "toolboxdlg/extractdialog.h"
#include "toolboxdlg/spectraldialogs.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::testing;

namespace {

class Notices : public widgets::UserDialogs {
public:
    QStringList shown;
    void notice(QWidget *, const Notice &n) override { shown << n.text; }
};

// Types into the box once the dialog shows and presses OK; whether OK left it open (then Cancel).
template <class Run> bool typedAndOk(QDialog &d, QAbstractSpinBox *box, const QString &typed, Run run)
{
    bool open = false;
    auto *buttons = d.findChild<QDialogButtonBox *>("buttonBox");
    QTimer::singleShot(0, &d, [&] {
        typeIntoBox(box, typed);
        buttons->button(QDialogButtonBox::Ok)->click();
        open = d.isVisible();
        if (open)
            buttons->button(QDialogButtonBox::Cancel)->click();
    });
    run();
    return open;
}

}  // namespace

TEST(TypedCommas, TheToolboxDialogsRefuseACommaAtOk)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    inEnglishAndChinese([&] {
        for (const bool comma : {true, false}) {
            SCOPED_TRACE(comma ? "comma" : "dot");
            {
                reports.clear();
                toolboxdlg::Extractdialog d;
                auto *box = d.findChild<QDoubleSpinBox *>("doubleSpinBox_Threhold");
                ASSERT_NE(box, nullptr);
                std::optional<Dict> got;
                const bool open = typedAndOk(d, box, comma ? "1,5" : "1.5", [&] { got = d.getValue(); });
                EXPECT_EQ(open, comma);
                EXPECT_EQ(got.has_value(), !comma);
                ASSERT_EQ(reports.size(), comma ? 1u : 0u);
                if (comma)
                    // the form's label has no catalogue entry: the same in both languages
                    EXPECT_EQ(reports.front().text.toStdString(), "Threhold: could not convert string to float: '1,5'");
                else
                    EXPECT_EQ(got->value("stepThrehold").toDouble(), 1.5);
            }
            {
                toolboxdlg::optionboxes::SuperletswholefigtreeerDialog d(nullptr, "/wf");
                auto notices = std::make_shared<Notices>();
                d.dialogs = notices;
                d.spinBox_order_max->setValue(40);
                std::optional<Dict> got;
                const bool open = typedAndOk(d, d.spinBox_order_max, comma ? "3,0" : "30", [&] { got = d.getValue(); });
                EXPECT_EQ(open, comma);
                EXPECT_EQ(got.has_value(), !comma);
                if (comma) {
                    ASSERT_EQ(notices->shown.size(), 1);
                    EXPECT_EQ(notices->shown.front().toStdString(),
                              "order_max: invalid literal for int() with base 10: '3,0'");
                } else {
                    EXPECT_TRUE(notices->shown.isEmpty()) << notices->shown.join('\n').toStdString();
                }
            }
        }
    });
    setErrorReporter({});
}
