/*
 * Fills the theme menu and carries a chosen theme through the settings, the style sheet and the
 * icons; the window style and the plot style are chosen here too. add_menu_theme has to run before
 * update_theme_event, which walks the menu stored there. A theme change ends in setqss, which
 * gives the registry's actions and menus their icons anew from the theme object.
 */
#include <QActionGroup>
#include <QInputDialog>
#include <QMessageBox>

#include "base/errors.h"
#include "config/settingkeys.h"
#include "plot/rcparams.h"
#include "shell/shellframe.h"
#include "shell/shellsettings.h"

namespace settingkeys = tvn::settingkeys;

namespace tvn::shell {

void Shellframe::add_menu_theme(QMenu *menu)
{
    menu_theme_ = menu;
    m_themeGroup = new QActionGroup(menu);
    m_themeGroup->setExclusive(true);
    int count = 0;
    for (const tvn::windowkinds::ThemeEntry &entry : tvn::windowkinds::stylelist()) {
        auto *action = new tvn::widgets::TVNAction(this);
        connect(action, &QAction::triggered, this, [this](bool checked) { update_theme_event(checked); });
        action->setText(entry.name);
        action->setCheckable(true);
        // The first entry gets a provisional check mark; update_theme_event without an argument
        // moves it to the theme in force.
        action->setChecked(count == 0);
        action->setActionGroup(m_themeGroup);
        menu->addAction(action);
        m_themeGroup->addAction(action);
        ++count;
    }
}

void Shellframe::update_theme_event(const QVariant &themeArg)
{
    // Just the validity of the argument counts. A menu click passes a bool, valid even when false,
    // and makes the checked entry the new theme; a call without argument checks the entry of the
    // current theme instead. setChecked does not emit triggered, so this method is not entered
    // again.
    if (!themeArg.isValid()) {
        for (QAction *action : menu_theme_->actions()) {
            if (action->text() == theme->style()) {
                action->setChecked(true);
                break;
            }
        }
    } else {
        for (QAction *action : menu_theme_->actions()) {
            if (action->isChecked()) {
                theme->setStyle(action->text());
                break;
            }
        }
    }
    setSetting(settingkeys::theme, theme->style());
    setSetting(settingkeys::iconstyle, theme->icostyle());
    writeSettings();
    setStyleSheet(tvn::windowkinds::CommonHelper::readQss(theme->qssfile()));
    // Comes after setStyle because setIcon takes the icon style from the theme object, not from
    // this argument.
    setqss(theme->icostyle());
}

void Shellframe::setqss(const QString &)
{
    for (const ActionRow &row : allActionRows()) {
        if (row.icon && row.objectName)
            if (tvn::widgets::TVNAction *action = actionContainer.value(QLatin1String(row.objectName)))
                setIcon(action, QLatin1String(row.icon));
    }
    // menuBarmenu is left out, as its rows have no icon.
    for (const auto *table : {&menuBarsubmenus(), &menufiggroupmenu()}) {
        for (const MenuRow &row : *table)
            if (row.icon)
                if (tvn::widgets::TVNMenu *menu = menuContainer.value(QLatin1String(row.objectName)))
                    setIcon(menu, QLatin1String(row.icon));
    }
}

void Shellframe::setwindowstle()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action)
        return;
    const QString chosen = action->text();
    const QVariant stored = storedSetting(settingkeys::windowstyle);
    if (!stored.isValid() || stored.toString() != chosen) {
        setSetting(settingkeys::windowstyle, chosen);
        writeSettings();
    }
}

void Shellframe::setpltstyle()
{
    QStringList choices = {QStringLiteral("default")};
    for (const QString &style : tvn::plot::RcParams::availableStyles())
        if (!choices.contains(style))
            choices << style;
    bool ok = false;
    const QString chosen =
        dialogs().item(this, QStringLiteral("Set Plot Style"), QStringLiteral("Style:"), choices, true, &ok);
    if (!ok || chosen.isEmpty())
        return;
    tvn::plot::RcParams &rc = tvn::plot::rc();
    // Back to the defaults first, so that the new style does not mix with what the previous one
    // set.
    rc.useStyle(QStringLiteral("default"));
    try {
        rc.useStyle(chosen);
    } catch (const tvn::Error &e) {
        // Drops whatever the failed style had set; pltstyle and the stored setting keep their
        // values.
        rc.useStyle(QStringLiteral("default"));
        dialogs().information(this, translate("Tarvena", "Alert"), e.message(), QMessageBox::Ok);
        return;
    }
    pltstyle = QStringList{chosen};
    setSetting(settingkeys::pltstyle, QStringList{chosen});
}

}  // namespace tvn::shell
