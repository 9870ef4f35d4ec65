/*
 * Wraps the settings store for the shell: reads and changes go to the root of the base
 * configuration's document, and writeSettings asks that configuration to write itself.
 */
#include "shell/shellsettings.h"

#include "config/prefstore.h"

namespace tvn::shell {

QVariant setting(const config::SettingKey &key)
{
    return config::readSetting(config::baseconfig().document().root(), key);
}

QVariant storedSetting(const config::SettingKey &key)
{
    // The config function shares this wrapper's name, so the qualified call states which of the
    // two is meant.
    return tvn::config::storedSetting(config::baseconfig().document().root(), key);
}

void setSetting(const config::SettingKey &key, const QVariant &value)
{
    config::writeSetting(config::baseconfig().document().root(), key, value);
}

void writeSettings()
{
    config::baseconfig().write();
}

QString settingsNotKept()
{
    return config::baseconfig().unkept();
}

QString updateIndexUrl()
{
    return setting(config::settingkeys::updateurl).toString();
}

QString installPageUrl()
{
    return setting(config::settingkeys::installurl).toString();
}

QString websiteUrl()
{
    return setting(config::settingkeys::website).toString();
}

}  // namespace tvn::shell
