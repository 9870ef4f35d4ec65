#pragma once
// The sheet window's tool ribbon: a tab widget whose tabs each hold one tool bar, with the sheet's
// size, a small tool bar and a collapse button in the right corner and another tool bar in the
// left. The button folds the ribbon to its tab row in 150 ms and opens it again.
#include <optional>

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>

namespace tvn::sheet {

class ToolTabwidget : public QTabWidget {
    Q_OBJECT
public:
    static constexpr int kTabRowHeight = 25;
    explicit ToolTabwidget(QWidget *parent = nullptr);
    // A tab labelled `name` (already translated) holding `widget`.
    void addtoolbar(QWidget *widget, const QString &name);
    // "Rows: <row>, Columns:<columns>"
    void updatelabel(qsizetype row, qsizetype columns);
    // The height the ribbon opens to, once the button was first clicked on an open ribbon.
    std::optional<int> expandedHeight() const { return m_expanded; }

    QWidget *cornertoolbar;
    QLabel *sheetinfolabel;
    QToolBar *tabtoolbar;
    QPushButton *toggleButton;
    QToolBar *redotolbar;
    QPropertyAnimation *animation;

public slots:
    void start_animation();

private:
    std::optional<int> m_expanded;
};

// A tab bar of fixed height 30, for a ribbon with taller tabs (the ribbon keeps its own at 25).
class ToolTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit ToolTabBar(QWidget *parent = nullptr);
};

}  // namespace tvn::sheet
