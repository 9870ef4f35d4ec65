#pragma once
// A German system as the program starts on one (the C library's and Qt's numbers write "1,5",
// then the program's start-up puts its own number rule in force), the two interfaces, and a comma
// typed into a spin box as a user types it. Needs tvn_config and Qt6::Test.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QFocusEvent>
#include <QLocale>
#include <QTest>
#include <QTranslator>
#include <gtest/gtest.h>

#include "config/translationpack.h"
#include "germannumbers.h"
#include "widgets/typednumber.h"

namespace tvn::testing {

class GermanSystem {
public:
    GermanSystem() : m_before(QLocale())
    {
        QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
        widgets::useNumberLocale();  // what the application does at start-up
    }
    ~GermanSystem() { QLocale::setDefault(m_before); }
    GermanSystem(const GermanSystem &) = delete;
    GermanSystem &operator=(const GermanSystem &) = delete;
    bool active() const { return m_numbers.active(); }

private:
    GermanNumbers m_numbers;
    QLocale m_before;
};

// Runs `run` under the English interface and then the Chinese one.
template <class Run> void inEnglishAndChinese(Run run)
{
    {
        SCOPED_TRACE("English");
        run();
    }
    QTranslator zh;
    ASSERT_TRUE(config::translationpack::install(zh)) << "the Chinese catalogue does not load";
    {
        SCOPED_TRACE("Chinese");
        run();
    }
    config::translationpack::remove(zh);
}

// The box's window comes up, the box takes the focus, its text is replaced by `keys` typed one
// by one; with `leave` the focus then goes (a click elsewhere, on OK).
inline void typeIntoBox(QAbstractSpinBox *box, const QString &keys, bool leave = true)
{
    QWidget *window = box->window();
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClicks(box, keys);
    if (leave) {
        QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }
}

}  // namespace tvn::testing
