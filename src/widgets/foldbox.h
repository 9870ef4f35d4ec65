#pragma once
// A header button with an arrow over a content area that opens and closes with a short animation.
#include <QParallelAnimationGroup>
#include <QScrollArea>
#include <QToolButton>
#include <QWidget>

namespace tvn::widgets {

class CollapsibleBox : public QWidget {
    Q_OBJECT
public:
    explicit CollapsibleBox(const QString &title = QString(), QWidget *parent = nullptr);

    // Hands the content to the box once; the animated heights are measured here.
    void setContentLayout(QLayout *layout);

    QToolButton *toggle_button = nullptr;
    QParallelAnimationGroup *toggle_animation = nullptr;
    QScrollArea *content_area = nullptr;

public slots:
    void on_pressed();
};

}  // namespace tvn::widgets
