#include "widgets/wheelguard.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QWidget>

namespace tvn::widgets {

namespace {

// Passes a wheel event over a box without the focus on to the box's parents (the scroll area).
class WheelGuard : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        const auto *box = qobject_cast<const QWidget *>(watched);
        if (!box || box->hasFocus())
            return false;
        event->ignore();
        return true;
    }
};

}  // namespace

void wheelOnlyWhenFocused(QWidget *root)
{
    // one filter for every form; it holds no state, so it lives as long as the program
    static auto *const guard = new WheelGuard;
    const auto guardBox = [](QWidget *box) {
        // the wheel gives no focus either: a click or Tab does
        box->setFocusPolicy(Qt::StrongFocus);
        box->installEventFilter(guard);
    };
    for (QComboBox *box : root->findChildren<QComboBox *>())
        guardBox(box);
    for (QAbstractSpinBox *box : root->findChildren<QAbstractSpinBox *>())
        guardBox(box);
}

}  // namespace tvn::widgets
