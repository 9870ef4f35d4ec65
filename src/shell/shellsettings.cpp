#include "shell/shellsettings.h"

#include "config/prefstore.h"

namespace tvn::shell {

QVariant setting(const SettingKey &key)
{
    return readSetting(baseconfig().document().root(), key);
}

QVariant storedSetting(const SettingKey &key)
{
    return tvn::storedSetting(baseconfig().document().root(), key);
}

void setSetting(const SettingKey &key, const QVariant &value)
{
    writeSetting(baseconfig().document().root(), key, value);
}

void writeSettings()
{
    baseconfig().write();
}

QString updateIndexUrl()
{
    return setting(settingkeys::updateurl).toString();
}

QString installPageUrl()
{
    return setting(settingkeys::installurl).toString();
}

QString websiteUrl()
{
    return setting(settingkeys::website).toString();
}

}  // namespace tvn::shell
