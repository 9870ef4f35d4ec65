#pragma once
// The main window's looks: the theme menu and the theme it applies (style sheet and icons), the
// window style stored for the next start and the figure style.
#include <QVariant>

class QAction;
class QActionGroup;
class QMenu;

namespace tvn::shell {

class Shellframe;

class ThemeMenu {
public:
    explicit ThemeMenu(Shellframe &window);

    // One checkable entry per theme in `menu`, the first checked.
    void fill(QMenu *menu);
    // Without a theme the menu checks the window's theme; with one the checked entry becomes the
    // theme. Either way the theme is stored and applied.
    void apply(const QVariant &chosen);
    // The icons of the registry's actions and menus in the theme's icon style.
    void setIcons();
    void storeWindowStyle(const QAction *chosen);
    void choosePlotStyle();

    QMenu *menu = nullptr;

private:
    Shellframe &m_window;
    QActionGroup *m_group = nullptr;
};

}  // namespace tvn::shell
