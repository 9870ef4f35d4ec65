#pragma once
// Walks a dialog with the Tab key as a user does: where focus passes shows whether every page,
// field and button can be reached from the keyboard. Needs Qt6::Test.
#include <algorithm>
#include <string>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tvn::testing {

// A widget the Tab key can stop on as it stands.
inline bool takesTab(const QWidget *w)
{
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The field before `w` in the focus chain (`w` itself when there is none).
inline QWidget *fieldBefore(QWidget *w)
{
    QWidget *before = w->previousInFocusChain();
    while (before != w && !takesTab(before))
        before = before->previousInFocusChain();
    return before;
}

// The widget a focus stands for: a spin box's editor stands for its box.
inline QWidget *standsFor(QWidget *w)
{
    return w && w->parentWidget() && qobject_cast<QAbstractSpinBox *>(w->parentWidget()) ? w->parentWidget() : w;
}

// Shows and activates the window, puts focus on `first` and presses Tab at most `presses` times:
// the widgets focus stands on, in order, until focus is lost or comes round to `first` again.
inline QWidgetList tabWalkFrom(QWidget *window, QWidget *first, int presses)
{
    window->show();
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    first->setFocus();
    QWidgetList seen;
    for (int i = 0; i < presses && QApplication::focusWidget(); ++i) {
        QWidget *now = standsFor(QApplication::focusWidget());
        if (!seen.isEmpty() && now == seen.front())
            break;
        seen << now;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return seen;
}

// The walk from the dialog's first field, at most 40 presses.
inline QWidgetList tabFromTheFirstField(QWidget *dialog)
{
    dialog->show();
    QWidget *first = dialog->nextInFocusChain();
    while (first != dialog && !takesTab(first))
        first = first->nextInFocusChain();
    return tabWalkFrom(dialog, first, 40);
}

inline bool anyWithin(const QWidgetList &seen, const QWidget *page)
{
    return std::any_of(seen.begin(), seen.end(), [page](QWidget *w) { return page->isAncestorOf(w); });
}

inline QStringList objectNames(const QWidgetList &seen)
{
    QStringList out;
    for (QWidget *w : seen)
        out << w->objectName();
    return out;
}

// The object names of a walk from `first`, as a test compares them.
inline QStringList tabNames(QWidget *window, QWidget *first, int presses = 60)
{
    return objectNames(tabWalkFrom(window, first, presses));
}

// The object names of the walked widgets, for a failure message.
inline std::string walkedNames(const QWidgetList &seen)
{
    return objectNames(seen).join(' ').toStdString();
}

}  // namespace tvn::testing
