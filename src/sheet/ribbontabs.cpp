/*
 * Builds a tabbed ribbon that folds to its tab row and opens again by animating its own maximum
 * height. The constructor makes the corner widgets, the height limits and the animation, and
 * addtoolbar then fills the tabs one by one. Each click of the corner button runs start_animation,
 * which picks its direction from the ribbon's current height.
 */
#include "sheet/ribbontabs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QTabBar>

namespace tvn::sheet {

ToolTabwidget::ToolTabwidget(QWidget *parent) : QTabWidget(parent)
{
    cornertoolbar = new QWidget(this);
    cornertoolbar->setFixedHeight(30);
    auto *cornlayout = new QHBoxLayout(cornertoolbar);
    cornlayout->setContentsMargins(0, 0, 0, 0);
    sheetinfolabel = new QLabel(cornertoolbar);
    cornlayout->addWidget(sheetinfolabel);
    tabtoolbar = new QToolBar(cornertoolbar);
    cornlayout->addWidget(tabtoolbar);
    toggleButton = new QPushButton(QStringLiteral("\u2191"), cornertoolbar);
    toggleButton->setFixedSize(25, 25);
    cornlayout->addWidget(toggleButton);
    setCornerWidget(cornertoolbar, Qt::TopRightCorner);
    redotolbar = new QToolBar(this);
    setCornerWidget(redotolbar, Qt::TopLeftCorner);
    tabBar()->setFixedHeight(kTabRowHeight);
    // The animation lowers the maximum height to this same value, so a folded ribbon still shows
    // its tabs and the button that opens it.
    setMinimumHeight(kTabRowHeight);
    setMaximumHeight(95);
    const QString pane = QStringLiteral("QTabWidget::pane { border: 0; }");
    tabBar()->setStyleSheet(pane);
    setStyleSheet(pane);
    animation = new QPropertyAnimation(this, "maximumHeight", this);
    connect(toggleButton, &QPushButton::clicked, this, &ToolTabwidget::start_animation);
}

// The page is made without a parent; addTab hands it to the tab widget, which then owns it with
// its layout and the widget inside.
void ToolTabwidget::addtoolbar(QWidget *widget, const QString &name)
{
    auto *page = new QWidget;
    page->setObjectName(name);
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setObjectName(QStringLiteral("verticalLayout") + name);
    layout->addWidget(widget);
    page->setLayout(layout);
    addTab(page, name);
}

void ToolTabwidget::updatelabel(qsizetype row, qsizetype columns)
{
    sheetinfolabel->setText(QStringLiteral("Rows: %1, Columns:%2").arg(row).arg(columns));
}

void ToolTabwidget::start_animation()
{
    const int now = height();
    // only an open ribbon tells how high it opens: a ribbon clicked while folded must not learn
    // the tab row's height and stay shut for good
    if (now > kTabRowHeight && !m_expanded)
        m_expanded = now;
    // 95 is the maximum the constructor sets, used while no open height is known. A ribbon first
    // clicked at height 80 folds, then opens to 80 again.
    const int open = m_expanded.value_or(95);
    const bool folded = now <= kTabRowHeight;
    animation->stop();
    animation->setDuration(150);
    // start from where the ribbon is, so a click during a run turns it back without a jump
    animation->setStartValue(now);
    animation->setEndValue(folded ? open : kTabRowHeight);
    toggleButton->setText(folded ? QStringLiteral("\u2191") : QStringLiteral("\u2193"));
    animation->start();
}

ToolTabBar::ToolTabBar(QWidget *parent) : QTabBar(parent)
{
    setFixedHeight(30);
}

}  // namespace tvn::sheet
