// A comma typed into the laser wavelength of the extract-spectrum dialog under a German system
// stays in view and OK refuses it by name with the dialog left open, where the box read "532,5"
// as 5325; the dot form goes out as typed.
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTimer>

#include "base/errorboundary.h"
#include "camera/crosscutdialog.h"
#include "typedcomma.h"

using namespace tvn;
using namespace tvn::camera;
using namespace tvn::testing;

TEST(TypedCommas, TheLaserWavelengthRefusesAComma)
{
    GermanSystem german;
    if (!german.active())
        GTEST_SKIP() << "no de_DE locale on this system";
    std::vector<ErrorReport> reports;
    setErrorReporter([&](const ErrorReport &r) { reports.push_back(r); });
    // the field's label, English then Chinese: the form has no catalogue entries
    const char *const label[] = {"laser wavelength", "laser wavelength"};
    int language = 0;
    inEnglishAndChinese([&] {
        for (const char *typed : {"532,5", "532.5"}) {
            SCOPED_TRACE(typed);
            const bool comma = QByteArray(typed).contains(',');
            CrossSectionTool d;
            d.comboBox->setCurrentIndex(1);  // the Raman shift reads the wavelength
            ASSERT_TRUE(d.doubleSpinBox->isEnabled());
            reports.clear();
            bool openAfterOk = false;
            QString shown;
            QTimer::singleShot(0, &d, [&] {
                typeIntoBox(d.doubleSpinBox, typed);
                shown = d.doubleSpinBox->text();
                d.buttonBox->button(QDialogButtonBox::Ok)->click();
                openAfterOk = d.isVisible();
                if (openAfterOk)
                    d.buttonBox->button(QDialogButtonBox::Cancel)->click();
            });
            const std::optional<Dict> got = d.getValue();
            EXPECT_EQ(shown.toStdString().substr(0, 5), typed);
            if (comma) {
                EXPECT_TRUE(openAfterOk);
                EXPECT_FALSE(got);
                ASSERT_EQ(reports.size(), 1u);
                EXPECT_EQ(reports.front().text.toStdString(),
                          std::string(label[language]) + ": could not convert string to float: '532,5'");
            } else {
                EXPECT_TRUE(reports.empty());
                ASSERT_TRUE(got);
                EXPECT_EQ(got->value("laser").toDouble(), 532.5);
            }
        }
        ++language;
    });
    setErrorReporter({});
}
