/*
 * Folds a content area under a header button by animating heights. The constructor creates three
 * animations: the box's minimum and maximum height and the area's maximum height. setContentLayout
 * then gives them their values, and on_pressed runs the group forward to open or backward to
 * close.
 */
#include "widgets/foldbox.h"

#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace tvn::widgets {

CollapsibleBox::CollapsibleBox(const QString &title, QWidget *parent) : QWidget(parent)
{
    toggle_button = new QToolButton(this);
    toggle_button->setText(title);
    toggle_button->setCheckable(true);
    toggle_button->setChecked(false);
    toggle_button->setStyleSheet(QStringLiteral("QToolButton { border: none; }"));
    toggle_button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_button->setArrowType(Qt::RightArrow);
    connect(toggle_button, &QToolButton::pressed, this, &CollapsibleBox::on_pressed);

    toggle_animation = new QParallelAnimationGroup(this);

    content_area = new QScrollArea(this);
    content_area->setMaximumHeight(0);
    content_area->setMinimumHeight(0);
    content_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    content_area->setFrameShape(QFrame::NoFrame);

    auto *lay = new QVBoxLayout(this);
    lay->setSpacing(0);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(toggle_button);
    lay->addWidget(content_area);

    toggle_animation->addAnimation(new QPropertyAnimation(this, "minimumHeight"));
    toggle_animation->addAnimation(new QPropertyAnimation(this, "maximumHeight"));
    // Has to stay the last one added: setContentLayout gives the last animation the area's range
    // and the others the box's.
    toggle_animation->addAnimation(new QPropertyAnimation(content_area, "maximumHeight"));
}

void CollapsibleBox::on_pressed()
{
    // `pressed` comes before the button toggles, so this is still the old state: checked means
    // open, and this press closes the box.
    const bool checked = toggle_button->isChecked();
    toggle_button->setArrowType(checked ? Qt::RightArrow : Qt::DownArrow);
    toggle_animation->setDirection(checked ? QAbstractAnimation::Backward : QAbstractAnimation::Forward);
    toggle_animation->start();
}

void CollapsibleBox::setContentLayout(QLayout *layout)
{
    // A widget takes one layout only: a second call keeps the first content.
    if (!content_area->layout())
        content_area->setLayout(layout);
    const int collapsedHeight = sizeHint().height() - content_area->maximumHeight();
    const int contentHeight = layout->sizeHint().height();
    const int count = toggle_animation->animationCount();
    // With a header of 20 and content of 100, the box runs from 20 to 120. The last animation gets
    // the same values here and is then set to run from 0 to 100.
    for (int i = 0; i < count; ++i) {
        auto *anim = static_cast<QPropertyAnimation *>(toggle_animation->animationAt(i));
        anim->setDuration(10);
        anim->setStartValue(collapsedHeight);
        anim->setEndValue(collapsedHeight + contentHeight);
    }
    if (count > 0) {
        auto *last = static_cast<QPropertyAnimation *>(toggle_animation->animationAt(count - 1));
        last->setDuration(10);
        last->setStartValue(0);
        last->setEndValue(contentHeight);
    }
}

}  // namespace tvn::widgets
