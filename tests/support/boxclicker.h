#pragma once
// Answers the message boxes a test brings up as a user does, by a mouse click on one of their
// buttons: every box that comes up while a BoxClicker lives is recorded (title, text, buttons)
// and the button its script names for it is clicked. Needs Qt6::Test.
#include <functional>
#include <utility>

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

namespace tvn::testing {

struct SeenBox {
    QString title, text;
    QMessageBox::StandardButtons buttons;
};

class BoxClicker {
public:
    using Script = std::function<QMessageBox::StandardButton(const SeenBox &)>;
    explicit BoxClicker(Script script) : m_script(std::move(script))
    {
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start(5);
    }
    // Every box gets the same button.
    explicit BoxClicker(QMessageBox::StandardButton always) : BoxClicker([always](const SeenBox &) { return always; })
    {
    }

    QList<SeenBox> seen;

private:
    void poll()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_answered)
            return;
        m_answered = box;
        seen << SeenBox{box->windowTitle(), box->text(), box->standardButtons()};
        if (QAbstractButton *button = box->button(m_script(seen.last())))
            QTest::mouseClick(button, Qt::LeftButton);
        else
            box->reject();  // the script named a button the box does not have
    }

    Script m_script;
    QTimer m_poll;
    QPointer<QMessageBox> m_answered;  // a box answered and not yet gone
};

}  // namespace tvn::testing
