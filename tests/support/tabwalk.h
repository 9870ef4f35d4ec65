#pragma once
// Walks a dialog with the Tab key as a user does, from its first field: where focus passes shows
// whether every page and button can be reached from the keyboard. Needs Qt6::Test.
#include <algorithm>
#include <string>

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::testing {

// Tab from the dialog's first field, at most 40 presses: the widgets focus passes through.
inline QWidgetList tabFromTheFirstField(QWidget *dialog)
{
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
    QWidget *first = dialog->nextInFocusChain();
    while (first != dialog &&
           !(first->isVisible() && first->isEnabled() && (first->focusPolicy() & Qt::TabFocus) && !first->focusProxy()))
        first = first->nextInFocusChain();
    first->setFocus();
    QWidgetList seen;
    for (int i = 0; i < 40 && QApplication::focusWidget(); ++i) {
        seen << QApplication::focusWidget();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

inline bool anyWithin(const QWidgetList &seen, const QWidget *page)
{
    return std::any_of(seen.begin(), seen.end(), [page](QWidget *w) { return page->isAncestorOf(w); });
}

// The object names of the walked widgets, for a failure message.
inline std::string walkedNames(const QWidgetList &seen)
{
    QStringList out;
    for (QWidget *w : seen)
        out << w->objectName();
    return out.join(' ').toStdString();
}

}  // namespace tvn::testing
