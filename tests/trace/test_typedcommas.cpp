// A comma typed into a spin box of the baseline, denoise and filter dialogs under a German system
// stays in view and Preview and Apply refuse it by name, nothing sent and the dialog open, where
// the box read "1,5" as 15; the dot form goes out as typed.
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>

#include "trace/processdialogs.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::testing;
using namespace tvn::trace;

namespace {

class Notices : public widgets::UserDialogs {
public:
    QStringList shown;
    void notice(QWidget *, const Notice &n) override { shown << n.text; }
};

}  // namespace

TEST(TypedCommas, TheTraceDialogsRefuseACommaInABoxTheyRead)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    struct Case {
        const char *dialog;
        std::function<ModelessDialog *()> make;
        const char *box, *key;
        const char *label[2];  // the field's label, English and Chinese (no catalogue entries: the same)
    };
    const Case cases[] = {
        {"baseline",
         [] {
             auto *f = new Flatteningform;
             f->comboBox->setCurrentText("poly");
             return f;
         },
         "spinBox_poly_order",
         "poly_order",
         {"poly_order", "poly_order"}},
        {"denoise", [] { return new Denoise; }, "spinBox_wl", "window_length", {"window_length", "window_length"}},
        {"filter", [] { return new DataFilter; }, "spinBox_order", "order", {"order", "order"}},
    };
    int language = 0;
    inEnglishAndChinese([&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.dialog);
            QPointer<ModelessDialog> d = c.make();
            auto notices = std::make_shared<Notices>();
            d->dialogs = notices;
            QSignalSpy sent(d.data(), &ModelessDialog::applysignal);
            auto *box = d->findChild<QSpinBox *>(c.box);
            ASSERT_NE(box, nullptr);
            typeIntoBox(box, "1,5");
            EXPECT_EQ(box->text(), "1,5") << "the comma was dropped";
            auto *buttons = d->findChild<QDialogButtonBox *>("buttonBox");
            for (auto which : {QDialogButtonBox::Apply, QDialogButtonBox::Ok}) {
                notices->shown.clear();
                buttons->button(which)->click();
                ASSERT_EQ(notices->shown.size(), 1);
                EXPECT_EQ(notices->shown.front().toStdString(),
                          std::string(c.label[language]) + ": invalid literal for int() with base 10: '1,5'");
            }
            EXPECT_EQ(sent.size(), 0);
            EXPECT_TRUE(d->isVisible());

            typeIntoBox(box, "5");
            buttons->button(QDialogButtonBox::Apply)->click();
            ASSERT_EQ(sent.size(), 1);
            const Dict record = sent[0][1].value<Dict>();
            const QVariant value = record.contains(c.key) ? record.value(c.key) : record.dict("parm").value(c.key);
            EXPECT_EQ(value.toInt(), 5);
            delete d;
        }
        ++language;
    });
}
