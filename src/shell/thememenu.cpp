/*
 * Builds the theme menu and carries a theme into the settings, the style sheet and the icons; the
 * window style and the plot style are handled beside it. fill must run before apply, which walks
 * the menu that fill stored. The current theme is held by the window: apply may change it first,
 * then reads the names and the style sheet file back from it.
 */
#include "shell/thememenu.h"

#include "shell/shellframe.h"

#include <QActionGroup>
#include <QMessageBox>

#include "base/errors.h"
#include "config/settingkeys.h"
#include "plot/rcparams.h"
#include "shell/shellsettings.h"

namespace settingkeys = tvn::config::settingkeys;

namespace tvn::shell {

ThemeMenu::ThemeMenu(Shellframe &window) : m_window(window) {}

void ThemeMenu::fill(QMenu *themes)
{
    menu = themes;
    m_group = new QActionGroup(themes);
    m_group->setExclusive(true);
    int count = 0;
    for (const tvn::windowkinds::ThemeEntry &entry : tvn::windowkinds::stylelist()) {
        auto *action = new tvn::widgets::TVNAction(&m_window);
        QObject::connect(action, &QAction::triggered, &m_window,
                         [this](bool checked) { m_window.update_theme_event(checked); });
        action->setText(entry.name);
        action->setCheckable(true);
        // Only the first entry starts checked; apply with an invalid value later moves the mark to
        // the window's actual theme.
        action->setChecked(count == 0);
        action->setActionGroup(m_group);
        themes->addAction(action);
        m_group->addAction(action);
        ++count;
    }
}

// Only the validity of `chosen` counts, not its content: the new theme's name comes from the
// checked entry's text. Entry texts must therefore stay equal to the style names.
void ThemeMenu::apply(const QVariant &chosen)
{
    tvn::windowkinds::TvnTheme *theme = m_window.theme;
    if (!chosen.isValid()) {
        for (QAction *action : menu->actions()) {
            if (action->text() == theme->style()) {
                // The exclusive group unchecks the previous entry. setChecked does not emit
                // triggered, so update_theme_event is not entered from here.
                action->setChecked(true);
                break;
            }
        }
    } else {
        for (QAction *action : menu->actions()) {
            if (action->isChecked()) {
                theme->setStyle(action->text());
                break;
            }
        }
    }
    // Read from the theme after setStyle, so that both stored values describe the same, new theme.
    setSetting(config::settingkeys::theme, theme->style());
    setSetting(config::settingkeys::iconstyle, theme->icostyle());
    writeSettings();
    m_window.setStyleSheet(tvn::windowkinds::CommonHelper::readQss(theme->qssfile()));
    m_window.setqss(theme->icostyle());
}

void ThemeMenu::setIcons()
{
    for (const ActionRow &row : allActionRows()) {
        // Separators and rows without an icon are passed over, as are names for which the window's
        // container holds no action.
        if (row.icon && row.objectName)
            if (tvn::widgets::TVNAction *action = m_window.actionContainer.value(QLatin1String(row.objectName)))
                m_window.setIcon(action, QLatin1String(row.icon));
    }
    for (const auto *table : {&menuBarsubmenus(), &menufiggroupmenu()}) {
        for (const MenuRow &row : *table)
            if (row.icon)
                if (tvn::widgets::TVNMenu *m = m_window.menuContainer.value(QLatin1String(row.objectName)))
                    m_window.setIcon(m, QLatin1String(row.icon));
    }
}

void ThemeMenu::storeWindowStyle(const QAction *chosenAction)
{
    if (!chosenAction)
        return;
    const QString chosen = chosenAction->text();
    const QVariant stored = storedSetting(config::settingkeys::windowstyle);
    // Uses the stored value rather than setting(), which would fill in a default: a missing key is
    // written even when the choice equals that default. An unchanged choice causes no file write.
    if (!stored.isValid() || stored.toString() != chosen) {
        setSetting(config::settingkeys::windowstyle, chosen);
        writeSettings();
    }
}

void ThemeMenu::choosePlotStyle()
{
    QStringList choices = {QStringLiteral("default")};
    // "default" stands first whatever the style list holds, and the check keeps it from appearing
    // twice.
    for (const QString &style : tvn::plot::RcParams::availableStyles())
        if (!choices.contains(style))
            choices << style;
    bool ok = false;
    const QString chosen = m_window.dialogs().item(&m_window, QStringLiteral("Set Plot Style"),
                                                   QStringLiteral("Style:"), choices, true, &ok);
    if (!ok || chosen.isEmpty())
        return;
    tvn::plot::RcParams &rc = tvn::plot::rc();
    // Starting from the default keeps parameters of the previous style from showing through where
    // the chosen one does not set them.
    rc.useStyle(QStringLiteral("default"));
    try {
        rc.useStyle(chosen);
    } catch (const tvn::Error &e) {
        // A style that fails midway could leave some parameters changed; the default clears them
        // before the notice opens.
        rc.useStyle(QStringLiteral("default"));
        m_window.dialogs().information(&m_window, m_window.translate("Tarvena", "Alert"), e.message(), QMessageBox::Ok);
        return;
    }
    m_window.pltstyle = QStringList{chosen};
    setSetting(config::settingkeys::pltstyle, QStringList{chosen});
}

}  // namespace tvn::shell
